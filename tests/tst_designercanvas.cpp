// The template designer's canvas: grid, sample editors of every field type,
// handle placement and resizing by handle.
#include "testenv.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "designer/tepage.h"
#include "designer/tepageitem.h"
#include "designer/tepageitemhandle.h"
#include "entryformfixture.h"
#include "screenshot.h"

namespace {
typedef CTEPageItemHandle H;

// Compares the three colour channels exactly and ignores alpha, so a grid line blended with its
// surroundings by antialiasing would not count as grey.
bool isGrey(QRgb pixel)
{
    return qRed(pixel) == 180 && qGreen(pixel) == 180 && qBlue(pixel) == 180;
}

// Draws the page into an image of its own size. With only DrawChildren passed, the widget's window
// background is left out, so pixels that nothing paints keep the white fill, which isGrey tells
// apart from the grid lines.
QImage renderCanvas(CTEPage *page)
{
    QImage picture(page->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    page->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

// Presses handle at its centre and moves the cursor by offset, with the left
// button held, as a user drags it.
void dragHandle(CTEPageItemHandle *handle, const QPoint &offset)
{
    // Both points of the drag are held in the canvas's coordinates, because the handle itself may
    // move during the drag. Its parent has to be the canvas for geometry() and mapFrom() to agree.
    QWidget *canvas = handle->parentWidget();
    const QPoint start = handle->geometry().center();
    const QPoint end = start + offset;
    QMouseEvent press(QEvent::MouseButtonPress, handle->mapFrom(canvas, start),
                      canvas->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &press);
    // A move is caused by no button, hence NoButton, while the held left button is given in the
    // buttons state. sendEvent delivers synchronously, so the handle has finished with each event
    // before the next one is built.
    QMouseEvent move(QEvent::MouseMove, handle->mapFrom(canvas, end), canvas->mapToGlobal(end),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    // Built only after the move was delivered, so mapFrom uses the place the handle has by then.
    // The button is named as the cause but is no longer in the buttons state.
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFrom(canvas, end),
                        canvas->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &release);
}
}

// Checks the canvas by looking at rendered pixels, at the state an item keeps after setType, and
// at the geometry that results from synthetic mouse drags. Each test builds its own CTEPage and
// mostly gets its items from newItem, which needs the fixture that init creates. Tests that need
// handles select the item first or reach into m_handles, which is indexed by the values of
// H::Type.
class TestDesignerCanvas : public QObject
{
    Q_OBJECT

private:
    // Lives for one test function or one data row: QtTest calls init and cleanup around each of
    // them, so no settings or data carry over through it.
    CEntryFormFixture *f = nullptr;

    // Makes a shown item with the size limits the tests rely on. The limits are set before the
    // geometry because QWidget clamps setGeometry to them.
    CTEPageItem *newItem(CTEPage *canvas, bool title, const QRect &geometry)
    {
        CTEPageItem *item = new CTEPageItem(canvas, f->settings, f->data, title);
        item->setMinimumSize(16, 8);
        // On the 657 x 530 canvas this allows a width of 649, and a height of 64 for a title or
        // 514 for an editor. The refused and clamped resizes further down depend on these numbers.
        item->setMaximumSize(canvas->width() - 8, title ? 64 : canvas->height() - 16);
        item->setGeometry(geometry);
        item->show();
        // Resize events reach shown widgets only.
        canvas->show();
        return item;
    }

private slots:
    void init() { f = new CEntryFormFixture; }
    void cleanup()
    {
        delete f;
        f = nullptr;
    }

    void gridLines()
    {
        CTEPage canvas(nullptr);
        QCOMPARE(canvas.size(), QSize(657, 530));
        const QImage picture = renderCanvas(&canvas);
        // Vertical lines along a row between the horizontal ones.
        for (int x = 0; x < 657; ++x)
            QVERIFY2(isGrey(picture.pixel(x, 4)) == (x % 8 == 0), qPrintable(QString::number(x)));
        // Column 4 lies between the vertical lines at 0 and 8, so only horizontal lines can be
        // grey there. The last one is at 528, which is 66 cells of 8.
        for (int y = 0; y < 530; ++y)
            QVERIFY2(isGrey(picture.pixel(4, y)) == (y % 8 == 0 && y <= 528),
                     qPrintable(QString::number(y)));
        // The lines stop at the last full cell.
        QVERIFY(isGrey(picture.pixel(656, 528)));
        QVERIFY(!isGrey(picture.pixel(656, 529)));
    }

    void sampleOfEveryType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("sampleClass");
        // The position in the list is the type code, and an empty name marks a type without a
        // sample: 5, 11 and 12. The loop below reads indexes 0 to 16, so the list and the bound
        // have to change together.
        const QStringList classes = {
            "QLineEdit",       "QLineEdit", "CDateEdit",      "QLineEdit",     "QPlainTextEdit",
            "",                "CImageManager", "CComboBox",  "CComboBox",     "CCategoryManager",
            "CRatingWidget",   "",          "",               "CSLManager",    "CFormulaWidget",
            "CLocationWidget", "QTimeEdit"};
        for (int type = 0; type <= 16; ++type)
            QTest::addRow("type %d", type) << type << classes.at(type);
        // Codes outside 0 to 16 are still stored in m_type but yield neither a sample nor a
        // picture.
        QTest::newRow("below the codes") << -7 << QString();
        QTest::newRow("past the codes") << 17 << QString();
        QTest::newRow("far past the codes") << 1000 << QString();
    }
    void sampleOfEveryType()
    {
        QFETCH(int, type);
        QFETCH(QString, sampleClass);
        CTEPage canvas(nullptr);
        CTEPageItem *item = newItem(&canvas, false, QRect(16, 16, 200, 64));
        // Style and text are set before setType, since that call builds the sample and its
        // picture, and repeating it with the same type would not rebuild them.
        item->m_styleMod = QStringLiteral("color:#123456; font-size:11px; font-family:Arial;");
        item->m_text = QStringLiteral("Short");
        item->setType(type);
        QCOMPARE(item->m_type, type);
        QCOMPARE(item->m_preview.isNull(), sampleClass.isEmpty());
        QCOMPARE(item->m_sample == nullptr, sampleClass.isEmpty());
        if (sampleClass.isEmpty())
            return;
        QCOMPARE(QString(item->m_sample->metaObject()->className()), sampleClass);
        // The sample is a hidden widget without a parent, so it never appears on the canvas
        // itself; m_preview holds its picture at the item's size.
        QCOMPARE(item->m_sample->parentWidget(), nullptr);
        QVERIFY(!item->m_sample->isVisible());
        QCOMPARE(item->m_preview.size(), QSize(200, 64));
        QCOMPARE(item->m_preview.format(), QImage::Format_ARGB32);
        // The field's style took the marker's place in the role's sheet.
        QVERIFY(!item->m_sample->styleSheet().contains(QLatin1String("/*STYLE_MOD*/")));
        QVERIFY(item->m_sample->styleSheet().contains(item->m_styleMod));
        // The editor drew something.
        bool drawn = false;
        // One pixel that is not fully transparent is enough, and both loops stop at the first one
        // found.
        for (int y = 0; y < 64 && !drawn; ++y)
            for (int x = 0; x < 200 && !drawn; ++x)
                drawn = qAlpha(item->m_preview.pixel(x, y)) != 0;
        QVERIFY(drawn);
    }

    // Calls createWidgetFromType directly, without setType, so the widgets made here are given
    // back through deleteWidgetByType with the same type code they were made from.
    void sampleContents()
    {
        CTEPage canvas(nullptr);
        CTEPageItem *item = newItem(&canvas, false, QRect(0, 0, 160, 24));
        item->m_align = Qt::AlignRight;
        const QList<QPair<int, QString>> lines = {{0, "1.1"}, {1, "1"}, {3, "Text"}};
        for (const auto &line : lines) {
            QWidget *sample = item->createWidgetFromType(line.first);
            QLineEdit *edit = qobject_cast<QLineEdit *>(sample);
            QVERIFY(edit);
            QCOMPARE(edit->text(), line.second);
            // The mask drops the vertical flag that a QLineEdit's alignment also carries.
            QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            QCOMPARE(sample->size(), QSize(160, 24));
            CTEPageItem::deleteWidgetByType(sample, line.first);
        }
        QWidget *text = item->createWidgetFromType(4);
        QCOMPARE(qobject_cast<QPlainTextEdit *>(text)->toPlainText(),
                 QStringLiteral("Multiline text\nWith external hyperlinks"));
        CTEPageItem::deleteWidgetByType(text, 4);
        QCOMPARE(item->createWidgetFromType(5), nullptr);
        QCOMPARE(item->createWidgetFromType(11), nullptr);
    }

    void sameTypeChangesNothing()
    {
        CTEPage canvas(nullptr);
        CTEPageItem *item = newItem(&canvas, false, QRect(8, 8, 120, 24));
        item->setType(3);
        QWidget *sample = item->m_sample;
        // A QImage's cache key changes when its contents are modified or replaced, so an equal key
        // later means that the picture was not redrawn.
        const qint64 picture = item->m_preview.cacheKey();
        // A changed style would give a rebuilt sample a reason to differ, yet the second
        // setType(3) has to keep both the widget and the picture.
        item->m_styleMod = QStringLiteral("color:#ff0000;");
        item->setType(3);
        QCOMPARE(item->m_sample, sample);
        QCOMPARE(item->m_preview.cacheKey(), picture);
        // Another type makes another sample.
        item->setType(16);
        QVERIFY(item->m_preview.cacheKey() != picture);
        QCOMPARE(QString(item->m_sample->metaObject()->className()), QStringLiteral("QTimeEdit"));
    }

    void selectionShowsHandlesOnTheFrame()
    {
        CTEPage canvas(nullptr);
        CTEPageItem *item = newItem(&canvas, false, QRect(40, 80, 120, 24));
        item->updateGeometry();
        for (CTEPageItemHandle *handle : item->m_handles) {
            QVERIFY(handle->isHidden());
            QCOMPARE(handle->parentWidget(), &canvas);
            QCOMPARE(handle->size(), QSize(8, 8));
        }
        item->setSelected(true);
        // Clockwise from the top left, in the order of H::Type. Each 8 x 8 handle is centred on a
        // point of the frame, so 4 is subtracted: the item's right edge is 40 + 120 = 160, giving
        // 156, and its middle is at 100, giving 96.
        const QPoint places[8] = {{36, 76},  {96, 76},  {156, 76}, {156, 88},
                                  {156, 100}, {96, 100}, {36, 100}, {36, 88}};
        for (int i = 0; i < 8; ++i) {
            QVERIFY(!item->m_handles[i]->isHidden());
            QCOMPARE(item->m_handles[i]->pos(), places[i]);
            QCOMPARE(item->m_handles[i]->m_type, H::Type(i));
        }
        item->setSelected(false);
        for (CTEPageItemHandle *handle : item->m_handles)
            QVERIFY(handle->isHidden());
        // A resize moves them along.
        item->resize(64, 32);
        // The handles are hidden by now but still follow. The corner is at 40 + 64 = 104 and 80 +
        // 32 = 112, less 4 each.
        QCOMPARE(item->m_handles[H::BottomRight]->pos(), QPoint(100, 108));
    }

    // Dragged edges land on multiples of 8, rounded down: the right edge 208 moved by 13 is 221
    // and lands on 216, so the width becomes 136, while a move by 5 gives 213 and falls back to
    // 208.
    void handleResizes_data()
    {
        QTest::addColumn<bool>("title");
        QTest::addColumn<QRect>("start");
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QRect>("result");
        const QRect item(80, 80, 128, 24);
        QTest::newRow("Right +13") << false << item << int(H::Right) << QPoint(13, 0)
                                   << QRect(80, 80, 136, 24);
        QTest::newRow("Right +5") << false << item << int(H::Right) << QPoint(5, 0)
                                  << QRect(80, 80, 128, 24);
        QTest::newRow("Right -120 stays 16") << false << item << int(H::Right) << QPoint(-120, 0)
                                             << QRect(80, 80, 16, 24);
        // The left edge would pass the right one at 208, so the width stops at 16 and the right
        // edge stays: 208 - 16 = 192.
        QTest::newRow("Left past the right edge") << false << item << int(H::Left) << QPoint(200, 0)
                                                  << QRect(192, 80, 16, 24);
        QTest::newRow("Left -16") << false << item << int(H::Left) << QPoint(-16, 0)
                                  << QRect(64, 80, 144, 24);
        QTest::newRow("TopLeft -8 -8") << false << item << int(H::TopLeft) << QPoint(-8, -8)
                                       << QRect(72, 72, 136, 32);
        // Here and in the next row the dragged corner would pass the opposite edge, 560 + 95 = 655
        // against 624, and the item is expected to stay unchanged instead of shrinking to 16.
        QTest::newRow("TopLeft near the right edge")
            << false << QRect(560, 80, 64, 24) << int(H::TopLeft) << QPoint(95, 0)
            << QRect(560, 80, 64, 24);
        QTest::newRow("TopLeft near the bottom edge")
            << false << QRect(80, 480, 64, 24) << int(H::TopLeft) << QPoint(0, 40)
            << QRect(80, 480, 64, 24);
        QTest::newRow("TopRight") << false << item << int(H::TopRight) << QPoint(16, -16)
                                  << QRect(80, 64, 144, 40);
        QTest::newRow("BottomRight") << false << item << int(H::BottomRight) << QPoint(20, 20)
                                     << QRect(80, 80, 144, 40);
        QTest::newRow("Bottom") << false << item << int(H::Bottom) << QPoint(0, 9)
                                << QRect(80, 80, 128, 32);
        QTest::newRow("BottomLeft") << false << item << int(H::BottomLeft) << QPoint(-8, 8)
                                    << QRect(72, 80, 136, 32);
        QTest::newRow("Top") << false << item << int(H::Top) << QPoint(0, -8)
                             << QRect(80, 72, 128, 32);
        // Resizing by a handle raises the height to at least 16, although the widget's own minimum
        // is 8. The next row shows that a drag of zero length does so too.
        QTest::newRow("8 high by Right") << false << QRect(80, 80, 128, 8) << int(H::Right)
                                         << QPoint(3, 0) << QRect(80, 80, 128, 16);
        QTest::newRow("8 high by Left") << false << QRect(80, 80, 128, 8) << int(H::Left)
                                        << QPoint(0, 0) << QRect(80, 80, 128, 16);
        QTest::newRow("title by Bottom stops at 64") << true << QRect(80, 80, 128, 24)
                                                     << int(H::Bottom) << QPoint(0, 100)
                                                     << QRect(80, 80, 128, 64);
        // Moving the top up by 100 would need a height beyond 64. Unlike the Bottom row, which
        // stops at the limit, the whole change is dropped.
        QTest::newRow("title by Top is refused") << true << QRect(80, 200, 128, 24) << int(H::Top)
                                                 << QPoint(0, -100) << QRect(80, 200, 128, 24);
        // The right edge would reach 656 from x 0, wider than the maximum of 649, so nothing
        // changes.
        QTest::newRow("editor past its maximum width")
            << false << QRect(0, 80, 640, 24) << int(H::TopRight) << QPoint(16, 0)
            << QRect(0, 80, 640, 24);
    }
    void handleResizes()
    {
        QFETCH(bool, title);
        QFETCH(QRect, start);
        QFETCH(int, handle);
        QFETCH(QPoint, offset);
        QFETCH(QRect, result);
        CTEPage canvas(nullptr);
        CTEPageItem *item = newItem(&canvas, title, start);
        if (!title)
            item->setType(3);
        item->updateGeometry();
        item->setSelected(true);
        dragHandle(item->m_handles[handle], offset);
        QCOMPARE(item->geometry(), result);
        // The handles follow the item, and an editor's picture its size.
        QCOMPARE(item->m_handles[H::BottomRight]->pos(),
                 QPoint(result.x() + result.width() - 4, result.y() + result.height() - 4));
        // This also holds for the rows where the resize is refused, as the result is then the
        // starting size.
        if (!title)
            QCOMPARE(item->m_preview.size(), result.size());
    }

    // The three calls build on each other, each starting from the geometry the previous one left.
    // The first asks for right edge 140 + 4 = 144, and widening to 16 moves x to 128; the second
    // repeats that x, so only the size is raised to 16 x 16.
    void trySetGeometryKeepsTheRequestedEdge()
    {
        CTEPage canvas(nullptr);
        CTEPageItem *item = newItem(&canvas, false, QRect(80, 80, 64, 24));
        CTEPageItemHandle *handle = item->m_handles[H::Left];
        // Too narrow, at another x: the request's right edge stays.
        handle->trySetGeometry(item, 140, 80, 4, 24);
        QCOMPARE(item->geometry(), QRect(128, 80, 16, 24));
        // Too narrow at the same x: x stays.
        handle->trySetGeometry(item, 128, 80, 0, 0);
        QCOMPARE(item->geometry(), QRect(128, 80, 16, 16));
        // Past the maximum: nothing.
        handle->trySetGeometry(item, 0, 0, 700, 24);
        QCOMPARE(item->geometry(), QRect(128, 80, 16, 16));
    }

    void titleAndEditorPaint()
    {
        CTEPage canvas(nullptr);
        CTEPageItem *title = newItem(&canvas, true, QRect(8, 8, 160, 16));
        title->m_text = QStringLiteral("Title");
        CTEPageItem *editor = newItem(&canvas, false, QRect(8, 32, 160, 24));
        editor->m_text = QStringLiteral("Short");
        editor->setType(5);
        editor->setSelected(true);
        // A type without sample still shows its rounded label and its frame.
        QImage picture(160, 24, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            // The inner scope ends the painter before the pixels are read.
            QPainter painter(&picture);
            editor->drawItem(&painter, true, false);
        }
        QCOMPARE(QColor(picture.pixel(0, 10)), QColor(255, 50, 50));
        const int tw = QFontMetrics(QFont()).horizontalAdvance(QStringLiteral("Short"));
        // Two pixels left of the centred text, halfway down the box, so the pixel belongs to the
        // label's background and not to a letter. With a text width of 30 that would be x 63. On
        // bare white, blue and red would be equal and the check would fail.
        const QColor label(picture.pixel((160 - tw) / 2 - 2, 12));
        QVERIFY(label.blue() > label.red());
        // A title drawn for a drag picture fills its whole box white.
        QImage drag(160, 16, QImage::Format_ARGB32);
        // Starts transparent, so white in the far corner can only come from drawItem; the
        // comparison with qRgb also requires full opacity.
        drag.fill(Qt::transparent);
        {
            QPainter painter(&drag);
            title->drawItem(&painter, false, true);
        }
        QCOMPARE(drag.pixel(159, 15), qRgb(255, 255, 255));
        // Shrinks the canvas around both items, which reach to x 168 and y 56, before the picture
        // is saved.
        canvas.resize(200, 80);
        pkSaveShot(&canvas, QStringLiteral("designer-items.png"));
    }
};

PK_TEST_MAIN(TestDesignerCanvas)
#include "tst_designercanvas.moc"
