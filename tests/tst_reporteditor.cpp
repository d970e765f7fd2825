// The page editor: view geometry, zoom, trackers and their fades, deleting,
// drawing order, drops, and moving, panning, rotating, scaling and resizing
// objects with the mouse.
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <cmath>

#include "dialogs/infodlgwin.h"
#include "dialogs/reportquestions.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "report/style.h"
#include "reportfixture.h"
#include "screenshot.h"
#include "settings/appstyle.h"
#include "testenv.h"

namespace {

// Bounding box of a frame in page units. The shape goes through the transform first, so a
// stretched frame shows its stretched size and a turned one the upright box around its turned
// outline, which is the box the trackers are built from.
QRectF boundOf(const CREPageItem *frame)
{
    return frame->transform.map(frame->shape).boundingRect();
}

// The editor shown with a viewport of exactly size.
void showWithViewport(CReportPE &doc, QSize size)
{
    // The frame and both scroll bars would take pixels from the viewport, and the size check at
    // the end would then fail. Hidden bars still keep their range and value, which geometry()
    // reads.
    doc.setFrameStyle(QFrame::NoFrame);
    doc.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    doc.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    doc.resize(size);
    doc.show();
    // The check macros return from this helper, not from the test that called it. After a failure
    // here the test goes on, with the failure already recorded.
    QVERIFY(QTest::qWaitForWindowExposed(&doc, kPkEventCeilingMs));
    QCOMPARE(doc.viewport()->size(), size);
}

// Takes the point in page units and maps it with the transform in force at that moment, so tests
// need not care about zoom, margins or scrolling. sendEvent delivers synchronously, so the caller
// can check the editor's state on the next line.
void sendMouse(CReportPE &doc, QEvent::Type type, QPointF pagePoint, Qt::MouseButtons buttons,
               Qt::MouseButton button = Qt::NoButton)
{
    const QPointF view = doc.calcDocViewTransform().map(pagePoint);
    // The local position keeps its fractions and just the global one is rounded to whole pixels.
    // At zoom 0.75 most page points fall between pixels, and rounding them would spoil the exact
    // comparisons in the drag tests.
    QMouseEvent event(type, view, view, doc.viewport()->mapToGlobal(view.toPoint()), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(doc.viewport(), &event);
}

// The four helpers fill button and buttons the way Qt does. A press has the left button in both, a
// move has it in buttons alone, and a release names it in button while buttons is already empty.
void press(CReportPE &doc, QPointF p) { sendMouse(doc, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
void drag(CReportPE &doc, QPointF p) { sendMouse(doc, QEvent::MouseMove, p, Qt::LeftButton); }
void hover(CReportPE &doc, QPointF p) { sendMouse(doc, QEvent::MouseMove, p, Qt::NoButton); }
void release(CReportPE &doc, QPointF p) { sendMouse(doc, QEvent::MouseButtonRelease, p, Qt::NoButton, Qt::LeftButton); }

// Paints the view into an image of the viewport's size. This is not a neutral probe: each call
// also uses up one frame of every running fade, which fadesStepWithTheTimer relies on.
QImage render(CReportPE &doc)
{
    QImage image(doc.viewport()->size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    doc.renderView(painter);
    return image;
}

} // namespace

// QtTest runs init() and cleanup() around every test function and every data row, so each row
// starts with a new editor on a new fixture. The _data functions run before init() and must not
// touch m_doc or m_fx.
class TestReportEditor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void geometry_data();
    void geometry();
    void zoomSteps();
    void gridAndSwitches();
    void trackerRectangles_data();
    void trackerRectangles();
    void trackerDrawing();
    void fadesStepWithTheTimer();
    void deleteKeysOnlyWhenIdle_data();
    void deleteKeysOnlyWhenIdle();
    void deletingRenumbersReferences();
    void deleteAsksWithTheCommonBox();
    void frontAndBack();
    void drops();
    void moveSnapsToTheGrid();
    void moveStopsAtTheRightEdge_data();
    void moveStopsAtTheRightEdge();
    void cornerScaleKeepsAspect();
    void resizeBoxStopsAt15();
    void boxResizeSnapsTheTurn();
    void rotateDrag();
    void contentPans();
    void leavingEndsTheDrag();
    void hoverCursors_data();
    void hoverCursors();
    void screenshot();

private:
    // Both objects are created in init() and deleted in cleanup(). The editor holds pointers into
    // the fixture.
    CReportFixture *m_fx = nullptr;
    CReportPE *m_doc = nullptr;
    // What the asker from init() returns once the question's wording has matched.
    bool m_answer = true;
    // Number of times the asker was called, counting calls whose wording did not match.
    int m_asked = 0;
};

void TestReportEditor::init()
{
    m_fx = new CReportFixture;
    m_doc = new CReportPE(m_fx->data.get(), &m_fx->settings);
    m_asked = 0;
    m_answer = true;
    // The asker is static, shared by all editors, and this one captures the test object. cleanup()
    // therefore has to take it out again.
    CReportPE::setAsker([this](const QString &title, const QString &text, CAppSettings *, QWidget *) {
        ++m_asked;
        // A wrong title or text counts as a refusal. A change in the wording then shows up as an
        // item that was not deleted in the tests that expect a deletion.
        if (title != QStringLiteral("Question")
            || text != QStringLiteral("Are You sure?\r\nDo You want to delete selected item?"))
            return false;
        return m_answer;
    });
}

void TestReportEditor::cleanup()
{
    CReportPE::setAsker(CReportPE::Asker());
    // The editor goes first, because it was built with raw pointers to the fixture's data and
    // settings.
    delete m_doc;
    delete m_fx;
}

// The page is 840 x 1188 units, at zoom 0.75 that is 630 x 891 pixels, and with a margin of 10 on
// each side 650 x 911. A 600 x 800 viewport leaves 50 and 111 to scroll. At 1000 x 1000 everything
// fits and the page is centred: (1000 - 630) / 2 = 185, and (1000 - 891) / 2 = 54.5, which becomes
// 54.
void TestReportEditor::geometry_data()
{
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("hMax");
    QTest::addColumn<int>("vMax");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("600 x 800") << QSize(600, 800) << 50 << 111 << QPointF(10, 10);
    QTest::newRow("1000 x 1000") << QSize(1000, 1000) << 0 << 0 << QPointF(185, 54);
}

void TestReportEditor::geometry()
{
    QFETCH(QSize, viewport);
    QFETCH(int, hMax);
    QFETCH(int, vMax);
    QFETCH(QPointF, offset);
    showWithViewport(*m_doc, viewport);
    m_doc->updateView();
    QCOMPARE(m_doc->horizontalScrollBar()->minimum(), 0);
    QCOMPARE(m_doc->horizontalScrollBar()->maximum(), hMax);
    QCOMPARE(m_doc->verticalScrollBar()->maximum(), vMax);
    QCOMPARE(m_doc->horizontalScrollBar()->pageStep(), viewport.width() / 2);
    QCOMPARE(m_doc->verticalScrollBar()->singleStep(), 8);
    QCOMPARE(m_doc->calcDocViewTranslate(), offset);
    // zoomed page plus margins: 650 x 911
    const QRectF page = m_doc->calcDocViewTransform().mapRect(QRectF(0, 0, 840, 1188));
    QCOMPARE(qRound(page.width() + 20), 650);
    QCOMPARE(qRound(page.height() + 20), 911);
    // With a maximum of 0 the bar would clamp 30 back to 0, so the row that fits skips this part.
    // Scrolling by 30 moves the page from its margin at 10 to -20.
    if (hMax > 0) {
        m_doc->horizontalScrollBar()->setValue(30);
        QCOMPARE(m_doc->calcDocViewTranslate(), QPointF(-20, 10));
    }
}

void TestReportEditor::zoomSteps()
{
    for (int i = 0; i < 10; ++i)
        m_doc->OnZoomIn();
    QVERIFY(std::fabs(m_doc->zoom - 1.9453068) < 1e-7);
    m_doc->OnZoomIn();
    QCOMPARE(m_doc->zoom, 2.0);
    m_doc->OnZoomIn();
    QCOMPARE(m_doc->zoom, 2.0);
    m_doc->OnZoomNormal();
    QCOMPARE(m_doc->zoom, 0.75);
    for (int i = 0; i < 13; ++i)
        m_doc->OnZoomOut();
    QVERIFY(std::fabs(m_doc->zoom - 0.2172482) < 1e-7);
    m_doc->OnZoomOut();
    QCOMPARE(m_doc->zoom, 0.2);
}

void TestReportEditor::gridAndSwitches()
{
    m_doc->updateView();
    QCOMPARE(m_doc->drawMode->gridStepX, 20.0);
    QCOMPARE(m_doc->drawMode->gridStepY, 20.0);
    // The switches toggle, and all three start switched on. Turning the grid off shows in the draw
    // mode as a step of 0.
    m_doc->OnGrid();
    QCOMPARE(m_doc->gridOn, 0);
    QCOMPARE(m_doc->drawMode->gridStepX, 0.0);
    m_doc->OnSnap();
    QCOMPARE(m_doc->snapOn, 0);
    m_doc->OnBoundaries();
    QCOMPARE(m_doc->drawMode->boundaries, false);
    // The second argument decides about snapping, not the snapOn switch, which is already 0 here.
    // Points snap to multiples of 10, half the step of the drawn grid, so (14, 16) becomes (10,
    // 20).
    QCOMPARE(m_doc->snapPoint(QPointF(14, 16), 1), QPointF(10, 20));
    QCOMPARE(m_doc->snapPoint(QPointF(14, 16), 0), QPointF(14, 16));
}

// Tracker sizes are pixels divided by the zoom, so they keep their size on screen while the
// rectangles are in page units. The outline lies 2 pixels outside the frame at the left and top
// and is 3 pixels larger, which puts it 1 pixel outside at the right and bottom. Here X = 97.33, W
// = 204 and a = 10.67, so the top-left handle starts at 86.67 and is 21.33 wide, or 16 pixels.
void TestReportEditor::trackerRectangles_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QRectF>("expected");
    // bound (100, 100, 200, 80) at zoom 0.75: s = 0.75, a = 8/s
    const double s = 0.75;
    const double X = 100 - 2 / s, Y = 100 - 2 / s, W = 200 + 3 / s, H = 80 + 3 / s, a = 8 / s;
    QTest::newRow("top-left") << 0 << QRectF(X - a, Y - a, 2 * a, 2 * a);
    QTest::newRow("bottom-right") << 3 << QRectF(X + W - a, Y + H - a, 2 * a, 2 * a);
    QTest::newRow("bottom") << 6 << QRectF(X + W / 2 - a, Y + H - a, 2 * a, 2 * a);
    QTest::newRow("move bar") << 7 << QRectF(X + a, Y, W - 2 * a, 3 * a);
    QTest::newRow("rotate") << 8 << QRectF(X + W + 3 / s, Y + H - 15 / s, 15 / s, 15 / s);
}

void TestReportEditor::trackerRectangles()
{
    QFETCH(int, index);
    QFETCH(QRectF, expected);
    // placeContent returns the content item, and the frame around it is its owner. Trackers,
    // selection and the outer bounds belong to the frame, which is why the tests keep going
    // through owner.
    CREPageItem *content = placeContent(m_doc->currentPage, CREPageItem::KindText, 100, 100, 200, 80);
    CREPageItem::STracker tracker;
    content->owner->genTrackers(&tracker, boundOf(content->owner), m_doc->calcDocViewTransform(), m_doc->style);
    const QRectF got = tracker.rects[index];
    QVERIFY2(std::fabs(got.x() - expected.x()) < 1e-9 && std::fabs(got.y() - expected.y()) < 1e-9
                 && std::fabs(got.width() - expected.width()) < 1e-9
                 && std::fabs(got.height() - expected.height()) < 1e-9,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    // Indexes below 7 are the round handles of one common size. 7 is the move bar and 8 the rotate
    // button, which have their own sizes.
    if (index < 7)
        QCOMPARE(qRound(got.width() * 0.75), 16); // 16 pixels on screen
}

void TestReportEditor::trackerDrawing()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    m_doc->OnGrid(); // no grid lines to confuse the probes
    CREPageItem *big = placeContent(m_doc->currentPage, CREPageItem::KindText, 100, 100, 200, 80);
    CREPageItem *small = placeContent(m_doc->currentPage, CREPageItem::KindText, 400, 400, 20, 20);
    // Setting the flag directly allows two selected frames at once. A plain press on one would
    // deselect the other, as fadesStepWithTheTimer shows.
    big->owner->selected = true;
    small->owner->selected = true;
    const QImage image = render(*m_doc);
    const QRgb edge = m_doc->style->page.boundaryColor.rgb();
    const QTransform view = m_doc->calcDocViewTransform();
    // The big frame: its left side ellipse and bottom ellipse exist.
    const QRectF b = view.mapRect(boundOf(big->owner));
    // The same outline as in trackerRectangles_data, but in pixels, since the bound is already
    // mapped to the view. The big frame is 150 x 60 pixels on screen, so its outline is 153 x 63.
    const double bx = b.x() - 2, by = b.y() - 2, bw = b.width() + 3, bh = b.height() + 3;
    QCOMPARE(image.pixel(int(bx), int(by + 20)), edge);            // left side of the rectangle
    QCOMPARE(image.pixel(int(bx + 50), int(by - 2)), edge);        // the line above
    QCOMPARE(image.pixel(int(bx - 3), int(by + bh / 2)), edge);    // left ellipse
    QCOMPARE(image.pixel(int(bx + bw / 2), int(by + bh + 2)), edge); // bottom ellipse
    // The small frame (enlarged to 18 pixels): no ellipses.
    const QRectF s = view.mapRect(boundOf(small->owner));
    const double sx = s.x() - 2, sy = s.y() - 2, sh = s.height() + 3;
    // Makes sure the frame really counts as small before the missing ellipse is checked: 20 units
    // are 15 pixels, plus 3 gives 18.
    QVERIFY(sh <= 27);
    QVERIFY(image.pixel(int(sx - 3), int(sy + sh / 2)) != edge);
}

// A press queues a fade, and each render takes one frame off it and drops it when none are left.
// The timer's part is to ask for the next frame, so calling OnFadeTimer by hand replaces waiting
// for its 30 ms interval.
void TestReportEditor::fadesStepWithTheTimer()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *a = placeContent(m_doc->currentPage, CREPageItem::KindText, 100, 100, 200, 80);
    CREPageItem *b = placeContent(m_doc->currentPage, CREPageItem::KindText, 100, 400, 200, 80);
    press(*m_doc, QPointF(150, 140));
    release(*m_doc, QPointF(150, 140));
    QVERIFY(a->owner->selected);
    QCOMPARE(m_doc->fades.list.size(), 1);
    QCOMPARE(m_doc->fades.list.first()->remaining, 5);
    QCOMPARE(m_doc->fades.list.first()->fadeIn, true);
    QTimer *timer = m_doc->findChild<QTimer *>();
    QVERIFY(timer);
    for (int frame = 4; frame >= 0; --frame) {
        render(*m_doc);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 30);
        // In the last round the render has used up the final frame and the entry may be gone, so
        // first() must not be called.
        if (frame > 0)
            QCOMPARE(m_doc->fades.list.first()->remaining, frame);
        m_doc->OnFadeTimer();
    }
    QVERIFY(m_doc->fades.list.isEmpty());

    // Selecting the other one: a fade-out (3 frames) and a fade-in (5).
    press(*m_doc, QPointF(150, 440));
    release(*m_doc, QPointF(150, 440));
    QVERIFY(b->owner->selected && !a->owner->selected);
    QCOMPARE(m_doc->fades.list.size(), 2);
    QCOMPARE(m_doc->fades.list.at(0)->item, a->owner);
    QCOMPARE(m_doc->fades.list.at(0)->frames, 3);
    QCOMPARE(m_doc->fades.list.at(1)->frames, 5);
    // Three renders finish the fade-out with its 3 frames, while the fade-in of 5 still has 2 to
    // go. OnFadeTimer is not called here, so the render itself removes the finished entry.
    for (int i = 0; i < 3; ++i)
        render(*m_doc);
    QCOMPARE(m_doc->fades.list.size(), 1);
    // Deleting the item drops its fade.
    QTest::keyClick(m_doc, Qt::Key_Delete);
    QVERIFY(m_doc->fades.list.isEmpty());
    // Pressing outside clears the selection with a fade-out only when something was selected.
    press(*m_doc, QPointF(700, 1100));
    QVERIFY(m_doc->fades.list.isEmpty());
}

void TestReportEditor::deleteKeysOnlyWhenIdle_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Delete") << int(Qt::Key_Delete);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
}

void TestReportEditor::deleteKeysOnlyWhenIdle()
{
    QFETCH(int, key);
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *a = placeContent(m_doc->currentPage, CREPageItem::KindPicture, 100, 100, 200, 80);
    // In these tests a press inside a picture frame with this flag starts MoveFrame. contentPans
    // presses a picture without it and gets PanContent instead.
    a->owner->noScaleHandles = true;
    press(*m_doc, QPointF(150, 140)); // selects and starts a move
    QCOMPARE(m_doc->mouseState(), int(CReportPE::MoveFrame));
    QTest::keyClick(m_doc, Qt::Key(key));
    // While a drag is running the key is ignored without a question. Deleting now would remove the
    // item the drag is still working on.
    QCOMPARE(m_asked, 0);
    QCOMPARE(m_doc->currentPage->items.size(), 1);
    release(*m_doc, QPointF(150, 140));
    // Refusing keeps the item and its selection, which is why the next key press can ask again
    // without another click.
    m_answer = false;
    QTest::keyClick(m_doc, Qt::Key(key));
    QCOMPARE(m_asked, 1);
    QCOMPARE(m_doc->currentPage->items.size(), 1);
    // The spy is created after the press, so the selection made by the press is not counted and
    // the deletion alone has to give exactly one signal.
    QSignalSpy changed(m_doc, &CReportPE::selectionChanged);
    m_answer = true;
    QTest::keyClick(m_doc, Qt::Key(key));
    QCOMPARE(m_asked, 2);
    QVERIFY(m_doc->currentPage->items.isEmpty());
    QCOMPARE(changed.count(), 1);
    // Nothing selected: nothing asked.
    QTest::keyClick(m_doc, Qt::Key(key));
    QCOMPARE(m_asked, 2);
}

// Block references carry a number of their own, and a deletion must close the gap without changing
// their sequence. With refs 0 and 2 left and numbered 2 and 0, the result is 1 and 0. Renumbering
// by position in the page's list would give 0 and 1, the wrong way round.
void TestReportEditor::deletingRenumbersReferences()
{
    CREPage *block = m_doc->addBlock(QSizeF(100, 100), QStringLiteral("b"));
    QList<CREPageItem *> refs;
    for (int i = 0; i < 3; ++i) {
        CREPageItem *ref = m_doc->addBlockItem(block, QPoint(50 + 100 * i, 50));
        QVERIFY(ref);
        refs << ref;
    }
    refs.at(0)->order = 2; // page order and number order differ
    refs.at(2)->order = 0;
    refs.at(1)->owner->selected = true;
    m_doc->deleteSelectedItems();
    QCOMPARE(m_doc->currentPage->items.size(), 2);
    QCOMPARE(refs.at(2)->order, 0);
    QCOMPARE(refs.at(0)->order, 1);

    // Without the window layer's question nothing is deleted.
    CReportPE::setAsker(CReportPE::Asker());
    refs.at(0)->owner->selected = true;
    m_doc->deleteSelectedItems();
    QCOMPARE(m_doc->currentPage->items.size(), 2);
}

void TestReportEditor::deleteAsksWithTheCommonBox()
{
    // Replaces the asker from init() with the real one, so m_answer and m_asked play no part in
    // this test. cleanup() removes it as usual.
    installReportQuestions();
    CREPageItem *a = placeContent(m_doc->currentPage, CREPageItem::KindText, 10, 10, 50, 50);
    a->owner->selected = true;
    // The answers are used up in this order, one for each deleteSelectedItems() call below. The
    // item stays selected after the first two, so each call asks again.
    CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1), CInfoDlgWin::sAnswer::closed(),
                                     CInfoDlgWin::sAnswer(0)});
    m_doc->deleteSelectedItems(); // "No"
    m_doc->deleteSelectedItems(); // closed: cancels
    QCOMPARE(m_doc->currentPage->items.size(), 1);
    m_doc->deleteSelectedItems(); // "Yes"
    QVERIFY(m_doc->currentPage->items.isEmpty());
    // A copy by value, so it stays readable after the script is cleared.
    const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
    CInfoDlgWin::clearScript();
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.first().title, QStringLiteral("Question"));
    QVERIFY(asked.first().text.contains(QStringLiteral("Do You want to delete selected item?")));
    QVERIFY(!asked.first().checkBox);
}

// The end of the item list is the front. Frames 0 and 2 moved to the front keep their order,
// giving 1 3 0 2. Moved to the back they swap, giving 2 0 1 3, the same as putting 0 at the start
// and then 2 before it.
void TestReportEditor::frontAndBack()
{
    QList<CREPageItem *> frames;
    for (int i = 0; i < 4; ++i)
        frames << placeContent(m_doc->currentPage, CREPageItem::KindText, 10 * i, 10, 50, 50)->owner;
    frames.at(0)->selected = true;
    frames.at(2)->selected = true;
    m_doc->moveToFrontSelItems();
    QCOMPARE(m_doc->currentPage->items, QVector<CREPageItem *>({frames[1], frames[3], frames[0], frames[2]}));
    m_doc->moveToBackSelItems();
    QCOMPARE(m_doc->currentPage->items, QVector<CREPageItem *>({frames[2], frames[0], frames[1], frames[3]}));
}

// A drop needs both the item-model format and a source widget in this process. The payload bytes
// are a dummy, and a bare QWidget is enough as the source. The signal carries the drop position
// unchanged.
void TestReportEditor::drops()
{
    QSignalSpy dropped(m_doc, &CReportPE::itemDropped);
    QMimeData rows;
    rows.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
    QWidget tree;
    QVERIFY(m_doc->dropPayload(&rows, QPoint(40, 50), &tree));
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.first().first().toPoint(), QPoint(40, 50));
    // From another program (no source here), or a file from the desktop.
    QVERIFY(!m_doc->dropPayload(&rows, QPoint(40, 50), nullptr));
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/evil.png"))});
    QVERIFY(!m_doc->dropPayload(&file, QPoint(40, 50), &tree));
    QCOMPARE(dropped.count(), 1);

    QDragEnterEvent enterFile(QPoint(5, 5), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_doc->viewport(), &enterFile);
    QVERIFY(!enterFile.isAccepted());
    QDragEnterEvent enterForeign(QPoint(5, 5), Qt::CopyAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_doc->viewport(), &enterForeign);
    QVERIFY(!enterForeign.isAccepted()); // a real drag event here has no source in this process
    // The same rows that were taken with a source above are now sent as a real event without one,
    // and the signal count must stay at 1.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &rows, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_doc->viewport(), &drop);
    QCOMPARE(dropped.count(), 1);
}

// The new corner is snapped, not the distance moved. From (33, 47) the drag leads to (45.3, 68.7),
// which snaps to (50, 70). Snapping the distance would have given (43, 67).
void TestReportEditor::moveSnapsToTheGrid()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindPicture, 33, 47, 100, 80);
    c->owner->noScaleHandles = true;
    press(*m_doc, QPointF(60, 80));
    QCOMPARE(m_doc->mouseState(), int(CReportPE::MoveFrame));
    drag(*m_doc, QPointF(60 + 12.3, 80 + 21.7));
    QCOMPARE(boundOf(c->owner), QRectF(50, 70, 100, 80));
    release(*m_doc, QPointF(60 + 12.3, 80 + 21.7));
    QCOMPARE(m_doc->mouseState(), int(CReportPE::Idle));
    // The move bar of the selected frame moves it too, without snapping when off.
    m_doc->OnSnap();
    // y = 69 is above the frame's top edge at 70 but inside the move bar, which begins 2 pixels,
    // or 2.67 units, higher. The bar is there because the first press left the frame selected.
    press(*m_doc, QPointF(100, 70 - 1)); // on the move bar
    QCOMPARE(m_doc->mouseState(), int(CReportPE::MoveFrame));
    drag(*m_doc, QPointF(103, 69 + 4.5));
    QCOMPARE(boundOf(c->owner), QRectF(53, 74.5, 100, 80));
    release(*m_doc, QPointF(103, 73.5));
}

// The limit applies to the right edge, not the left one: 840 - 100 = 740, and for a frame wider
// than the page 840 - 900 = -60, so a negative x is correct there.
void TestReportEditor::moveStopsAtTheRightEdge_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("expectedX");
    QTest::newRow("narrow") << 100.0 << 740.0;
    QTest::newRow("wider than the page") << 900.0 << -60.0;
}

void TestReportEditor::moveStopsAtTheRightEdge()
{
    QFETCH(double, width);
    QFETCH(double, expectedX);
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindPicture, 0, 100, width, 80);
    c->owner->noScaleHandles = true;
    press(*m_doc, QPointF(10, 120));
    drag(*m_doc, QPointF(80, 120)); // +70: past the right edge
    // The second move of the same drag starts from wherever the first one left the frame, so the
    // limit has to hold across several steps and not just for one jump.
    drag(*m_doc, QPointF(2000, 120));
    const QRectF r = boundOf(c->owner);
    QCOMPARE(r.x(), width > 840 ? expectedX : expectedX);
    QCOMPARE(r.x() + r.width(), width > 840 ? expectedX + width : 840.0);
    release(*m_doc, QPointF(2000, 120));
}

// Pulling a corner of a picture changes the frame's transform and leaves its shape alone. The
// width follows the mouse, 200 + 40 = 240, and the height comes from the 2:1 aspect, 120, so the 3
// units of vertical movement have no effect.
void TestReportEditor::cornerScaleKeepsAspect()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindPicture, 100, 100, 200, 100);
    c->image = colourSquare(Qt::blue, 20);
    c->owner->selected = true;
    const double s = 0.75;
    const QPointF handle(300 + 1 / s, 200 + 1 / s); // bottom-right handle centre
    press(*m_doc, handle);
    QCOMPARE(m_doc->mouseState(), int(CReportPE::Scale));
    drag(*m_doc, handle + QPointF(40, 3)); // the vertical delta follows the aspect
    QRectF r = boundOf(c->owner);
    QCOMPARE(r, QRectF(100, 100, 240, 120));
    // Past the page's right edge the aspect would break: the frame stays.
    drag(*m_doc, handle + QPointF(900, 0));
    r = boundOf(c->owner);
    QCOMPARE(r.width() / r.height(), 2.0);
    release(*m_doc, handle);
    QCOMPARE(m_doc->mouseState(), int(CReportPE::Idle));
    QCOMPARE(c->owner->shape.boundingRect(), QRectF(0, 0, 200, 100)); // stretched, not reshaped
}

// A record field is resized as a box: shape and content size change, where a picture would be
// stretched. Dragging the top-left handle keeps the bottom-right corner at (300, 200), so moving
// by (50, 20) leaves 150 x 80. Going far past that corner stops at 15 x 15, which puts the
// top-left at (285, 185).
void TestReportEditor::resizeBoxStopsAt15()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    // Snapping is turned off so that the edges follow the mouse exactly. The handle itself does
    // not lie on a multiple of 10.
    m_doc->OnSnap();
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindRecordField, 100, 100, 200, 100,
                                  QStringLiteral("title"));
    c->owner->selected = true;
    const QPointF handle(100 - 2 / 0.75, 100 - 2 / 0.75);
    press(*m_doc, handle);
    QCOMPARE(m_doc->mouseState(), int(CReportPE::ResizeBox));
    drag(*m_doc, handle + QPointF(50, 20));
    QRectF r = boundOf(c->owner);
    QVERIFY(std::fabs(r.x() - 150) < 1e-9 && std::fabs(r.y() - 120) < 1e-9);
    QCOMPARE(c->owner->shape.boundingRect().size(), QSizeF(150, 80)); // the box, not a stretch
    QCOMPARE(c->size, QSizeF(150, 80));
    drag(*m_doc, handle + QPointF(500, 500));
    r = boundOf(c->owner);
    QVERIFY2(std::fabs(r.x() - 285) < 1e-9 && std::fabs(r.y() - 185) < 1e-9 && std::fabs(r.width() - 15) < 1e-9
                 && std::fabs(r.height() - 15) < 1e-9,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())));
    release(*m_doc, handle + QPointF(500, 500));
}

// Resizing a turned box first brings the turn to a quarter, here from 100 to 90 degrees, for both
// the frame and its content.
void TestReportEditor::boxResizeSnapsTheTurn()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindLabel, 200, 200, 200, 100);
    CREPageItem *frame = c->owner;
    frame->rotate(100, true);
    QCOMPARE(frame->rotation, 100.0);
    frame->selected = true;
    const QRectF b = boundOf(frame);
    // The handles sit on the upright bounding box, not on the turned outline, so the middle of the
    // right side is worked out from b.
    const QPointF handle(b.right() + 1 / 0.75, b.top() - 2 / 0.75 + (b.height() + 3 / 0.75) / 2); // right handle
    press(*m_doc, handle);
    QCOMPARE(m_doc->mouseState(), int(CReportPE::ResizeBox));
    drag(*m_doc, handle + QPointF(20, 0));
    release(*m_doc, handle + QPointF(20, 0));
    QCOMPARE(frame->rotation, 90.0);
    QCOMPARE(c->rotation, 90.0);
    const QRectF after = boundOf(frame);
    // Snapping is on, so the left edge must land on the multiple of 10 nearest to where it was
    // before. A left edge at 233.4, for example, would go to 230.
    QVERIFY(std::fabs(after.x() - std::floor(b.x() / 10 + 0.5) * 10) < 1e-6);
}

void TestReportEditor::rotateDrag()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindPicture, 200, 200, 200, 100);
    CREPageItem *frame = c->owner;
    frame->selected = true;
    const QRectF b = boundOf(frame);
    const double s = 0.75;
    // Centre of the rotate button: the outline ends 1 pixel outside the frame, the button starts 3
    // pixels further right, and half of its 15 pixels is 7.5. That is beyond the bottom-right
    // handle, which reaches 8 pixels past the corner and overlaps the button's left part.
    const QPointF button(b.right() + 1 / s + 3 / s + 7.5 / s, b.bottom() + 1 / s - 7.5 / s);
    press(*m_doc, button);
    QCOMPARE(m_doc->mouseState(), int(CReportPE::Rotate));
    const QPointF c0 = b.center();
    drag(*m_doc, QPointF(c0.x(), c0.y() + 200)); // straight below the centre
    QCOMPARE(frame->rotation, 0.0);                // stored only at the end
    release(*m_doc, QPointF(c0.x(), c0.y() + 200));
    QVERIFY(frame->rotation > 0 && frame->rotation < 360);
    QCOMPARE(c->rotation, frame->rotation);
    // The frame turns about its centre. The bounding box grows with the turn, so the centres are
    // compared and not the rectangles.
    const QRectF turned = boundOf(frame);
    QVERIFY(std::fabs(turned.center().x() - c0.x()) < 1e-6 && std::fabs(turned.center().y() - c0.y()) < 1e-6);
}

// Panning moves the content's transform inside a frame that stays put. The two moves add up to the
// distance from the press, 20 + 10 = 30 and -10 + 5 = -5. The -5 also shows that panning does not
// snap, although snapping is on.
void TestReportEditor::contentPans()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindPicture, 100, 100, 200, 100);
    c->image = colourSquare(Qt::red, 40);
    press(*m_doc, QPointF(150, 150));
    QCOMPARE(m_doc->mouseState(), int(CReportPE::PanContent));
    drag(*m_doc, QPointF(170, 140));
    drag(*m_doc, QPointF(180, 145));
    QCOMPARE(c->transform.dx(), 30.0);
    QCOMPARE(c->transform.dy(), -5.0);
    QCOMPARE(boundOf(c->owner), QRectF(100, 100, 200, 100)); // the frame stays
    release(*m_doc, QPointF(180, 145));
}

void TestReportEditor::leavingEndsTheDrag()
{
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindPicture, 100, 100, 100, 100);
    c->owner->noScaleHandles = true;
    press(*m_doc, QPointF(150, 150));
    drag(*m_doc, QPointF(190, 150));
    // Leaving the viewport ends the drag but does not undo it: the frame keeps its 40 units, from
    // 100 to 140.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_doc->viewport(), &leave);
    QCOMPARE(m_doc->mouseState(), int(CReportPE::Idle));
    QCOMPARE(boundOf(c->owner), QRectF(140, 100, 100, 100));
    // A move without the button also ends a drag whose release was lost.
    press(*m_doc, QPointF(150, 150));
    QCOMPARE(m_doc->mouseState(), int(CReportPE::MoveFrame));
    hover(*m_doc, QPointF(160, 150));
    QCOMPARE(m_doc->mouseState(), int(CReportPE::Idle));
}

// The points use the same outline as trackerRectangles_data. The middle of the top side has no
// resize handle, it belongs to the move bar. The rotate point is 10 pixels right of the outline,
// because up to 8 pixels the bottom-right handle lies over the button.
void TestReportEditor::hoverCursors_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("cursor");
    const double s = 0.75;
    const double X = 100 - 2 / s, Y = 100 - 2 / s, W = 200 + 3 / s, H = 80 + 3 / s;
    QTest::newRow("top-left") << QPointF(X, Y) << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << QPointF(X + W, Y) << int(Qt::SizeBDiagCursor);
    QTest::newRow("right") << QPointF(X + W, Y + H / 2) << int(Qt::SizeHorCursor);
    QTest::newRow("bottom") << QPointF(X + W / 2, Y + H) << int(Qt::SizeVerCursor);
    QTest::newRow("move bar") << QPointF(X + W / 2, Y + 2) << int(Qt::SizeAllCursor);
    QTest::newRow("rotate") << QPointF(X + W + 10 / s, Y + H - 7 / s) << int(Qt::OpenHandCursor);
    QTest::newRow("outside") << QPointF(600, 600) << int(Qt::ArrowCursor);
}

void TestReportEditor::hoverCursors()
{
    QFETCH(QPointF, point);
    QFETCH(int, cursor);
    showWithViewport(*m_doc, QSize(800, 1000));
    CREPageItem *c = placeContent(m_doc->currentPage, CREPageItem::KindText, 100, 100, 200, 80);
    c->owner->selected = true;
    // No button is held, so this changes the cursor without starting a drag.
    hover(*m_doc, point);
    QCOMPARE(int(m_doc->viewport()->cursor().shape()), cursor);
}

void TestReportEditor::screenshot()
{
    showWithViewport(*m_doc, QSize(700, 900));
    CREPage *page = m_doc->currentPage;
    CREPage *block = m_doc->addBlock(QSizeF(200, 120), QStringLiteral("Block"));
    placeContent(block, CREPageItem::KindText, 10, 10, 150, 40)->text = QStringLiteral("in the block");
    // The thumbnail has to be made after the block has its text and before the reference below
    // takes it over, or the reference would show an outdated or missing picture.
    block->generateThumbnail(false);
    CREPageItem *picture = placeContent(page, CREPageItem::KindPicture, 40, 40, 200, 150);
    picture->image = colourSquare(QColor(70, 130, 200), 64);
    placeContent(page, CREPageItem::KindText, 300, 40, 300, 80)->text = QStringLiteral("<b>Free</b> text");
    CREPageItem *shape = placeContent(page, CREPageItem::KindShape, 40, 260, 160, 100);
    shape->penWidth = 3;
    placeContent(page, CREPageItem::KindRecordField, 300, 260, 300, 50, QStringLiteral("title"));
    placeContent(page, CREPageItem::KindLabel, 300, 330, 300, 50, QStringLiteral("title"))->text = QStringLiteral("Title");
    placeContent(page, CREPageItem::KindImageList, 40, 420, 200, 150, QStringLiteral("pics"));
    CREPageItem *ref = placeContent(page, CREPageItem::KindBlock, 300, 420, 200, 120);
    ref->blockPage = block;
    ref->blockThumbnail = block->thumbnail;
    placeContent(page, CREPageItem::KindIcon, 40, 620, 80, 80, QStringLiteral("icon"));
    CREPageItem *code = placeContent(page, CREPageItem::KindBarcode, 300, 620, 200, 200, QStringLiteral("code"));
    code->text = QStringLiteral("12345");
    picture->owner->selected = true;
    code->owner->selected = true;
    m_doc->updateView();
    pkSaveShot(m_doc, QStringLiteral("reporteditor.png"));
    // The frame pictures surround the page: the corner colour fills the far corner.
    const QImage image = render(*m_doc);
    QCOMPARE(image.pixelColor(0, 0), m_fx->settings.style->page.clrLeftTop);
    // A point on the page below all the items, the lowest of which ends at 820. Both coordinates
    // also lie halfway between multiples of the 20-unit grid step, so plain white paper is
    // expected.
    const QPointF inside = m_doc->calcDocViewTransform().map(QPointF(810, 1150));
    QCOMPARE(image.pixelColor(inside.toPoint()), QColor(Qt::white));
}

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here at
// the end, after the declaration.
PK_TEST_MAIN(TestReportEditor)
#include "tst_reporteditor.moc"
