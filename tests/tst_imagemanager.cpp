// The picture list editor and the picture adjustment dialog: adding files up
// to the maximum, unreadable files, deleting with and without the question,
// move to first, renaming, reordering by drops (without a real drag), editing
// through the dialog; in the dialog crop limits, selection dragging, turns,
// slider preview, pages and opaque results.
#include <QDir>
#include <memory>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "widgets/elistwidget.h"
#include "pictures/imagemanager.h"
#include "pictures/imgadj.h"
#include "pictures/imgadjwin.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "collection/storage.h"
#include "infoboxshot.h"
#include "settings/appinfo.h"
#include "smalldisk.h"
#include "testenv.h"
#include "seams/uiseam.h"

namespace {

// A scripted reply to a message box: 0 agrees, -1 says no and Answer::Closed closes the box
// without a choice. The third argument is the state of the tick box.
typedef CInfoDlgWin::sAnswer Answer;

// A picture whose pixels all differ, with a half-transparent corner.
QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    // 7 and 5 share no factor with 256, so red repeats only after 256 columns and green only after
    // 256 rows. Within that size a pixel's colour tells where it came from: (20, 10) is red 140,
    // green 50, blue 30.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 7) % 256, (y * 5) % 256, (x + y) % 256, 255));
    // Alpha 128 here and 0 in the next pixel let the tests see whether the dialog really forces
    // pixels to be opaque.
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    image.setPixel(1, 0, qRgba(10, 20, 30, 0));
    return image;
}

QImage rawToImage(const CRAWImage &raw)
{
    // The image returned by toQImage() is owned and freed here. The deep copy lets a test keep a
    // result and compare it after the dialog has changed its raw picture; a null pointer becomes a
    // null image.
    QScopedPointer<QImage> shared(raw.toQImage());
    return shared ? shared->copy() : QImage();
}

void mouse(QWidget *widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::NoButton)
{
    // The held buttons are those after the event: none for a release, none for a hover, and the
    // given button for a press or a drag move.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || button == Qt::NoButton
                                         ? Qt::MouseButtons(Qt::NoButton)
                                         : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // sendEvent() delivers at once, so the dialog's state can be checked on the next line.
    QCoreApplication::sendEvent(widget, &event);
}

// Screen position of a picture pixel in the dialog.
QPoint screenOf(CImgAdj *dlg, double px, double py)
{
    QPoint origin;
    const double s = dlg->displayScale(&origin);
    // Callers pass the middle of a pixel, such as 100.5, so that rounding to whole screen points
    // does not slip into the neighbour. With origin 10 and scale 0.5 that gives 10 + 50.25 + 0.5,
    // cut to 60, which maps back to pixel 100.
    return QPoint(int(origin.x() + px * s + 0.5), int(origin.y() + py * s + 0.5)); // px, py: pixel + 0.5
}

// The names come from the references and not from the rows of the widget, so the tests pair this
// with inStep() to cover both sides.
QStringList refNames(CImageManager &editor)
{
    QStringList names;
    for (const idNameImg &ref : qAsConst(editor.pictureRefs))
        names << ref.name;
    return names;
}

// Rows and references agree: same count, row i has id and name of ref i.
bool inStep(CImageManager &editor)
{
    // The counts are compared first because item(i) is null for a row that does not exist.
    if (editor.listWidget->count() != editor.pictureRefs.size())
        return false;
    for (int i = 0; i < editor.pictureRefs.size(); ++i) {
        const QListWidgetItem *row = editor.listWidget->item(i);
        if (row->text() != editor.pictureRefs.at(i).name
            || row->data(Qt::UserRole).toInt() != editor.pictureRefs.at(i).id)
            return false;
    }
    return true;
}

} // namespace

// Each test gets its own temporary folder, settings and store, built in init() and torn down in
// cleanup(). Message boxes and file choosers are answered from scripts set before the call that
// opens them, since those calls return only when the box is answered; the tests that need a real
// window use CModalDriver instead. The dialog tests work on CImgAdj inside a CImgAdjWin, the
// editor tests on a CImageManager over the store.
class TestImageManager : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    CAppSettings *m_settings = nullptr;
    CStorage *m_storage = nullptr;

    // Source pictures live here, apart from the store's own folder. The closing slash matters,
    // because the tests compare this text with the remembered folder.
    QString folder() const { return m_dir->path() + QStringLiteral("/files/"); }

    // Writes a picture file; its colour tells it apart.
    QString pictureFile(const QString &name, QSize size = QSize(40, 30), QColor colour = Qt::red)
    {
        // Makes the folder on first use and succeeds when it is already there, so tests need no
        // setup of their own.
        QDir().mkpath(folder());
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder() + name;
        // Names without a picture ending are written as PNG.
        const QString ending = name.contains('.') ? name.section('.', -1).toLower() : QString();
        // With a known ending Qt picks the format from the name. "readme.txt" and "nodotjpg" have
        // none and get real PNG data, so a test that drops them checks how names are judged, not
        // whether the content can be read.
        const bool known = ending == "png" || ending == "jpg" || ending == "jpeg" || ending == "bmp";
        if (!image.save(path, known ? nullptr : "PNG"))
            qWarning("can't write %s", qPrintable(path));
        return path;
    }

    // An editor filled with pictures named a, b, c, ... stored in the store.
    void fill(CImageManager &editor, int count)
    {
        for (int i = 0; i < count; ++i) {
            // The widths 20, 21, 22 and so on tell the stored pictures apart by size.
            QImage image(20 + i, 10, QImage::Format_RGB32);
            // fromHsv() takes hues below 360, so with steps of 40 the index can go up to 8, which
            // means nine pictures at most.
            image.fill(QColor::fromHsv(i * 40, 255, 255));
            const idNameImg stored = m_storage->addImage(&image, QString(QChar('a' + i)));
            // A failure here leaves fill() but not the calling test, which goes on with fewer
            // pictures; the first failure reported is the one to look at.
            QVERIFY(stored.id >= 0);
            editor.addImage(stored, false);
        }
        editor.updateStates();
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_settings = new CAppSettings(nullptr);
        CStorageSettings s;
        s.imageFolder = m_dir->path() + QStringLiteral("/Coins/");
        s.thumbFolder = m_dir->path() + QStringLiteral("/cache/");
        s.cacheCells = 4;
        m_storage = new CStorage(nullptr, s);
        // Unexpected boxes and choosers answer as closed instead of waiting.
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
    }
    void cleanup()
    {
        // No box and no chooser may have come unanswered.
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        QCOMPARE(CUiSeam::missingAnswers(), 0);
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        // The store goes first and the temporary folder last, because deleting the QTemporaryDir
        // removes the files the store works on.
        delete m_storage;
        delete m_settings;
        delete m_dir;
        m_storage = nullptr;
        m_settings = nullptr;
        m_dir = nullptr;
    }

    // ---- Adjustment dialog ----

    void okMakesPixelsOpaque()
    {
        CImgAdjWin win(nullptr, m_storage, m_settings);
        CImgAdj *dlg = win.m_dlg;
        // -1 stands for "not accepted" and is there from the start; OnOk() turns it into 0, and
        // cancelling leaves it alone.
        QCOMPARE(dlg->m_result, -1);
        const QImage picture = pattern(30, 20);
        QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        dlg->setImage(&premultiplied);
        dlg->changePage(dlg->cropItem, dlg->cropItem);
        QCOMPARE(dlg->mode, int(CImgAdj::ModeCrop));
        dlg->OnOk();
        QCOMPARE(dlg->m_result, 0);
        const QImage result = rawToImage(dlg->resultImage);
        QCOMPARE(result.size(), picture.size());
        // The expected colours come from the premultiplied copy, not from the pattern, because
        // premultiplying loses colour under transparency. Pixel (1, 0) has alpha 0, so its 10, 20,
        // 30 is gone and it comes back as black.
        const QImage reference = premultiplied.convertToFormat(QImage::Format_ARGB32);
        // Setting the top byte raises alpha to 255 and leaves the colour bits alone, so this asks
        // for the same colours made opaque and not for a blend with some background.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                QCOMPARE(result.pixel(x, y), reference.pixel(x, y) | 0xff000000u);
        QCOMPARE(qAlpha(result.pixel(1, 0)), 255);

        // Grey, 1-bit and palette pictures load too.
        for (QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Mono,
                                      QImage::Format_Indexed8}) {
            CImgAdjWin other(nullptr, m_storage, m_settings);
            QImage converted = picture.convertToFormat(format);
            other.m_dlg->setImage(&converted);
            const QImage back = rawToImage(other.m_dlg->resultImage);
            QCOMPARE(back.size(), picture.size());
            // The reference is the reduced picture, since grey, 1-bit and palette formats change
            // the colours. Pixel (5, 5) is opaque in the pattern, so no alpha has to be forced.
            QCOMPARE(back.pixel(5, 5), converted.convertToFormat(QImage::Format_ARGB32).pixel(5, 5));
        }
    }

    void cancelAndKeys()
    {
        CImgAdjWin win(nullptr, m_storage, m_settings);
        QImage picture = pattern(20, 20);
        win.m_dlg->setImage(&picture);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        QCOMPARE(win.windowTitle(), QStringLiteral("Edit Image"));
        QCOMPARE(win.size(), QSize(800, 640));
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            // The keys go to the window and to the OK button, since a button with the focus gets
            // the key first. Neither way may close the dialog.
            QTest::keyClick(&win, Qt::Key(key));
            QTest::keyClick(win.m_dlg->okButton, Qt::Key(key));
            QVERIFY(win.isVisible());
        }
        QCOMPARE(win.m_dlg->m_result, -1);
        win.m_dlg->OnCancel();
        QVERIFY(!win.isVisible());
        // The result stays -1 after a cancel, which is how a caller tells it from an accepted
        // edit.
        QCOMPARE(win.m_dlg->m_result, -1);
    }

    void cropLimits_data()
    {
        QTest::addColumn<QRect>("selection"); // x1, y1 and x2, y2 as the two corners
        QTest::addColumn<QSize>("size");      // expected picture size afterwards
        QTest::addColumn<QPoint>("corner");   // source pixel of the new top left
        // The second corner is not part of the picture, so the width is x2 - x1: 26 - 10 = 16, one
        // too small.
        QTest::newRow("16 wide refused") << QRect(QPoint(10, 10), QPoint(26, 50)) << QSize(120, 90) << QPoint(0, 0);
        QTest::newRow("16 high refused") << QRect(QPoint(10, 10), QPoint(50, 26)) << QSize(120, 90) << QPoint(0, 0);
        // 27 - 10 = 17 and 29 - 12 = 17 give the smallest selection these rows see accepted.
        QTest::newRow("17 x 17 accepted") << QRect(QPoint(10, 12), QPoint(27, 29)) << QSize(17, 17) << QPoint(10, 12);
        // The corners are put in order before cutting: 60 to 20 and 70 to 30 become a 40 x 40 cut
        // that starts at (20, 30).
        QTest::newRow("drawn backwards") << QRect(QPoint(60, 70), QPoint(20, 30)) << QSize(40, 40) << QPoint(20, 30);
        // x2 may equal the picture width and y2 its height, because both lie one past the last
        // pixel.
        QTest::newRow("to the right edge") << QRect(QPoint(100, 0), QPoint(120, 90)) << QSize(20, 90) << QPoint(100, 0);
        // x1 = -1 alone marks that there is no selection, even with the other three values in
        // range.
        QTest::newRow("no selection") << QRect(QPoint(-1, 5), QPoint(40, 40)) << QSize(120, 90) << QPoint(0, 0);
    }
    void cropLimits()
    {
        QFETCH(QRect, selection);
        QFETCH(QSize, size);
        QFETCH(QPoint, corner);
        CImgAdjWin win(nullptr, m_storage, m_settings);
        CImgAdj *dlg = win.m_dlg;
        const QImage picture = pattern(120, 90);
        QImage copy = picture;
        dlg->setImage(&copy);
        dlg->changePage(dlg->cropItem, dlg->cropItem);
        // A QRect made from two points gives back exactly those points, also when they are
        // reversed. The backwards row therefore really sets x1 to 60 and x2 to 20.
        dlg->x1 = selection.left();
        dlg->y1 = selection.top();
        dlg->x2 = selection.right();
        dlg->y2 = selection.bottom();
        // Cuts the picture to the selection, or leaves it as it is when the selection is refused.
        dlg->OnBut61();
        const QImage result = rawToImage(dlg->resultImage);
        QCOMPARE(result.size(), size);
        QCOMPARE(QSize(dlg->baseImage.width, dlg->baseImage.height), size);
        // A changed size marks the rows whose cut is accepted; the refused rows end with the size
        // checks above.
        if (size != picture.size()) {
            QCOMPARE(dlg->x1, -1); // the selection goes
            QCOMPARE(dlg->x2, -1);
            QCOMPARE(result.pixel(0, 0), picture.pixel(corner) | 0xff000000u);
            // The last pixel kept is corner plus size minus one. For the 17 x 17 cut that is (26,
            // 28), so column 27 and row 29 are already outside.
            QCOMPARE(result.pixel(size.width() - 1, size.height() - 1),
                     picture.pixel(corner + QPoint(size.width() - 1, size.height() - 1)) | 0xff000000u);
            // The cut has to renew the preview too, or the dialog would go on showing the old
            // picture.
            QVERIFY(dlg->resultPreview.width > 0 && dlg->resultPreview.width <= 800);
        }
    }

    // A selection drawn with the mouse, moved against the left edge (it
    // stops there and keeps its size) and widened by its right edge.
    void cropSelectionByMouse()
    {
        CImgAdjWin win(nullptr, m_storage, m_settings);
        CImgAdj *dlg = win.m_dlg;
        QImage picture = pattern(400, 300);
        dlg->setImage(&picture);
        dlg->changePage(dlg->cropItem, dlg->cropItem);

        mouse(dlg, QEvent::MouseButtonPress, screenOf(dlg, 100.5, 100.5), Qt::LeftButton);
        QVERIFY(dlg->cropDragging);
        QCOMPARE(dlg->x1, 100);
        QCOMPARE(dlg->y1, 100);
        // The press fixes the first corner alone; x2 stays -1 until the mouse moves, so a mere
        // click leaves no complete selection.
        QCOMPARE(dlg->x2, -1);
        mouse(dlg, QEvent::MouseMove, screenOf(dlg, 200.5, 180.5), Qt::LeftButton);
        mouse(dlg, QEvent::MouseButtonRelease, screenOf(dlg, 200.5, 180.5), Qt::LeftButton);
        QVERIFY(!dlg->cropDragging);
        QCOMPARE(QRect(QPoint(dlg->x1, dlg->y1), QPoint(dlg->x2, dlg->y2)),
                 QRect(QPoint(100, 100), QPoint(200, 180)));
        // grab() paints the dialog at once, without it being shown, so the label can be read after
        // a paint. The size is 200 - 100 by 180 - 100.
        dlg->grab();
        QCOMPARE(dlg->sizeLabel->text(), QStringLiteral("Size: 100x80"));

        // Grab the middle and drag far past the left edge.
        mouse(dlg, QEvent::MouseMove, screenOf(dlg, 150.5, 140.5));
        QVERIFY(dlg->insideSel);
        QCOMPARE(dlg->cursor().shape(), Qt::OpenHandCursor);
        mouse(dlg, QEvent::MouseButtonPress, screenOf(dlg, 150.5, 140.5), Qt::LeftButton);
        // Screen column 0 is at or left of the picture's edge, at least 150 pixels left of the
        // grabbed point. Unlimited, x1 would become -50 or less. It stops at 0, and x2 follows to
        // 100 so that the width of 100 is kept. The screen row is unchanged, so y1 and y2 stay.
        mouse(dlg, QEvent::MouseMove, QPoint(0, screenOf(dlg, 150.5, 140.5).y()), Qt::LeftButton);
        mouse(dlg, QEvent::MouseButtonRelease, QPoint(0, screenOf(dlg, 150.5, 140.5).y()), Qt::LeftButton);
        QCOMPARE(dlg->x1, 0);
        QCOMPARE(dlg->x2, 100);
        QCOMPARE(dlg->y1, 100);
        QCOMPARE(dlg->y2, 180);

        // The right edge: hover, press, pull.
        mouse(dlg, QEvent::MouseMove, screenOf(dlg, 100.5, 140.5));
        QVERIFY(dlg->nearX2);
        QCOMPARE(dlg->cursor().shape(), Qt::SizeHorCursor);
        mouse(dlg, QEvent::MouseButtonPress, screenOf(dlg, 100.5, 140.5), Qt::LeftButton);
        // The pointer also goes up to row 10, but a drag of the right edge changes x2 alone, so y1
        // must still be 100.
        mouse(dlg, QEvent::MouseMove, screenOf(dlg, 250.5, 10), Qt::LeftButton);
        mouse(dlg, QEvent::MouseButtonRelease, screenOf(dlg, 250.5, 10), Qt::LeftButton);
        QCOMPARE(dlg->x2, 250);
        QCOMPARE(dlg->y1, 100);
        dlg->OnBut61();
        // The selection is now 0 to 250 by 100 to 180, and the cut starts at source pixel (0,
        // 100).
        QCOMPARE(QSize(dlg->resultImage.width, dlg->resultImage.height), QSize(250, 80));
        QCOMPARE(rawToImage(dlg->resultImage).pixel(0, 0), picture.pixel(0, 100) | 0xff000000u);
    }

    void rotationSwapsTheSize()
    {
        CImgAdjWin win(nullptr, m_storage, m_settings);
        CImgAdj *dlg = win.m_dlg;
        const QImage picture = pattern(400, 300);
        QImage copy = picture;
        dlg->setImage(&copy);
        // changePage() must also work without a previous page, which the null stands for.
        dlg->changePage(dlg->rotateItem, nullptr);
        dlg->OnBut54();
        // A turn goes into the base picture at once, unlike a slider change, which stays in the
        // result until the page changes.
        for (CRAWImage *raw : {&dlg->baseImage, &dlg->resultImage})
            QCOMPARE(QSize(raw->width, raw->height), QSize(300, 400));
        QCOMPARE(QSize(dlg->resultPreview.width, dlg->resultPreview.height),
                 QSize(dlg->basePreview.width, dlg->basePreview.height));
        // The preview has to be turned as well: an upright picture needs an upright preview.
        QVERIFY(dlg->resultPreview.height > dlg->resultPreview.width);
        dlg->grab();
        QCOMPARE(dlg->sizeLabel->text(), QStringLiteral("Size: 300x400"));
        // Clockwise: the top-left pixel goes to the top right.
        QCOMPARE(rawToImage(dlg->resultImage).pixel(299, 0), picture.pixel(0, 0) | 0xff000000u);

        // The opposite turn: the picture is back in its first position, so pixel (1, 1), opaque
        // from the start, has its old place and colour.
        dlg->OnBut55();
        QCOMPARE(rawToImage(dlg->resultImage).pixel(1, 1), picture.pixel(1, 1));
        // Mirrors left to right: column 0 moves to column 399 and the row stays.
        dlg->OnBut51();
        QCOMPARE(rawToImage(dlg->resultImage).pixel(399, 1), picture.pixel(0, 1) | 0xff000000u);
        // Mirrors top to bottom on top of the mirror before, so (0, 0) has gone over (399, 0) to
        // (399, 299).
        dlg->OnBut52();
        QCOMPARE(rawToImage(dlg->baseImage).pixel(399, 299), picture.pixel(0, 0) | 0xff000000u);
    }

    // While a slider is held only the preview follows; the full picture
    // catches up on release. Another page keeps the change and resets the
    // sliders.
    void sliderPreviewAndPages()
    {
        CImgAdjWin win(nullptr, m_storage, m_settings);
        CImgAdj *dlg = win.m_dlg;
        QImage picture = pattern(60, 40);
        dlg->setImage(&picture);
        dlg->changePage(dlg->cropItem, dlg->cropItem);
        // Here the page is changed through the list itself, so the test also covers the link from
        // the list's selection to changePage().
        dlg->pageList->setCurrentItem(dlg->brightnessItem);
        QCOMPARE(dlg->mode, int(CImgAdj::ModeBrightness));
        const QImage before = rawToImage(dlg->resultImage);

        // setSliderDown() emits the pressed and released signals just as the mouse does, so a held
        // slider can be played without mouse events.
        dlg->brightnessSlider->setSliderDown(true);
        QVERIFY(dlg->sliderHeld);
        dlg->brightnessSlider->setValue(40);
        QCOMPARE(rawToImage(dlg->resultImage), before);
        QVERIFY(rawToImage(dlg->resultPreview) != rawToImage(dlg->basePreview));
        // Letting go brings the full picture up to date. Without this step it would stay behind
        // the preview.
        dlg->brightnessSlider->setSliderDown(false);
        QVERIFY(!dlg->sliderHeld);
        const QImage brighter = rawToImage(dlg->resultImage);
        QVERIFY(brighter != before);
        // Brightness 40 with contrast 200 adds 40, capped.
        QCOMPARE(qRed(brighter.pixel(10, 10)), qMin(255, qRed(before.pixel(10, 10)) + 40));

        // A key step updates both at once.
        dlg->contrastSlider->setValue(10);
        QVERIFY(rawToImage(dlg->resultImage) != brighter);
        // The result is worked out from the base picture each time, not from the last result, so
        // going back to 0 gives exactly the earlier picture with no rounding left behind.
        dlg->contrastSlider->setValue(0);
        QCOMPARE(rawToImage(dlg->resultImage), brighter);

        dlg->pageList->setCurrentItem(dlg->rgbItem);
        QCOMPARE(dlg->mode, int(CImgAdj::ModeRGB));
        QCOMPARE(dlg->brightnessSlider->value(), 0);
        // Leaving the page makes the result the new base. The sliders then return to 0 without the
        // change being applied a second time: red 70 became 110 and must not become 150.
        QCOMPARE(rawToImage(dlg->baseImage), brighter);
        QCOMPARE(rawToImage(dlg->resultImage), brighter);

        dlg->redSlider->setValue(-100);
        QCOMPARE(qRed(rawToImage(dlg->resultImage).pixel(10, 10)), 0);
        dlg->pageList->setCurrentItem(dlg->hsvItem);
        QCOMPARE(dlg->redSlider->value(), 0);
        // The red taken out on the RGB page is now part of the base, although its slider stands at
        // 0 again.
        QCOMPARE(qRed(rawToImage(dlg->baseImage).pixel(10, 10)), 0);
    }

    void greyscaleAndSepia()
    {
        CImgAdjWin win(nullptr, m_storage, m_settings);
        CImgAdj *dlg = win.m_dlg;
        QImage picture = pattern(30, 20);
        dlg->setImage(&picture);
        dlg->changePage(dlg->hsvItem, nullptr);
        // Grey is reached through the saturation slider at its low end. Hue and colourise are
        // locked meanwhile, and the free button below unlocks hue again.
        dlg->greyButton->click();
        QCOMPARE(dlg->saturationSlider->value(), -100);
        QVERIFY(!dlg->hueSlider->isEnabled());
        QVERIFY(!dlg->colorizeBox->isEnabled());
        const QImage grey = rawToImage(dlg->resultImage);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const QRgb p = grey.pixel(x, y);
                QVERIFY(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
            }
        dlg->freeButton->click();
        QVERIFY(dlg->hueSlider->isEnabled());

        dlg->sepiaButton->click();
        QVERIFY(dlg->colorizeBox->isChecked());
        // The sepia button is a preset: it ticks colourise and moves the sliders, so the user can
        // go on from there.
        QCOMPARE(dlg->hueSlider->value(), 5);
        QCOMPARE(dlg->saturationSlider->value(), -10);
        // Pure colour pixels take hue 9 degrees: red is the largest channel.
        const QImage sepia = rawToImage(dlg->resultImage);
        const QRgb p = sepia.pixel(20, 10);
        // A hue between 0 and 60 degrees puts the channels in the order red, green, blue; equal
        // values are allowed for pixels without colour.
        QVERIFY(qRed(p) >= qGreen(p) && qGreen(p) >= qBlue(p));
    }

    // ---- Editor ----

    void maximumOfOne()
    {
        CImageManager editor(nullptr, nullptr, 1, m_storage, m_settings, nullptr, 1.0);
        editor.resize(300, 120);
        // isHidden() is asked because the editor is never shown here: isVisible() would be false
        // for all its buttons, while isHidden() tells the ones hidden on purpose.
        QVERIFY(editor.clearButton->isHidden());
        QVERIFY(editor.firstButton->isHidden());
        QVERIFY(!editor.addButton->isHidden());
        QVERIFY(!editor.delButton->isHidden());
        QVERIFY(!editor.editButton->isHidden());
        QVERIFY(editor.addButton->isEnabled());
        QVERIFY(!editor.delButton->isEnabled());
        QVERIFY(editor.addImage(pictureFile("one.png")));
        QVERIFY(!editor.addButton->isEnabled());
        QVERIFY(editor.delButton->isEnabled());

        // Full: the message (parented to the message parent) and false.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        // The disabled button is not the only guard; addImage() checks the maximum itself, so
        // other ways in are stopped too.
        QVERIFY(!editor.addImage(pictureFile("two.png")));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text, QStringLiteral("You have added max number of images!"));
        QCOMPARE(editor.pictureRefs.size(), 1);
    }

    // The picture chooser starts where the last pictures came from while
    // that folder is there, else in the user's home: never in the program's
    // working folder.
    void chooserStartFolder_data()
    {
        // The rows are built before init() makes the temporary folder, so they hold the word
        // "files" and the test puts the real path in.
        QTest::addColumn<QString>("stored"); // "files": the test's folder of pictures
        QTest::addColumn<bool>("home");
        QTest::newRow("last folder") << "files" << false;
        QTest::newRow("last folder gone") << "/no/such/folder/" << true;
        QTest::newRow("none yet") << "" << true;
    }
    void chooserStartFolder()
    {
        QFETCH(QString, stored);
        QFETCH(bool, home);
        CImageManager editor(nullptr, nullptr, 3, m_storage, m_settings, nullptr, 1.0);
        if (stored == QLatin1String("files")) {
            stored = folder();
            // The folder must exist, or this row would fall back to the home folder like the one
            // with a folder that is gone.
            QVERIFY(QDir().mkpath(stored));
        }
        m_settings->lastFolders.remove("openImage");
        if (!stored.isEmpty())
            m_settings->lastFolders["openImage"] = stored;
        // One answer that is an empty list: the user closes the chooser without picking a file. An
        // empty outer list would mean that no answer was prepared.
        CUiSeam::setScriptedPaths({QStringList()});
        editor.OnAddImage();
        QCOMPARE(CUiSeam::calls().size(), 1);
        QCOMPARE(CUiSeam::calls().at(0).dir, home ? QDir::homePath() : stored);
        QVERIFY(CUiSeam::calls().at(0).dir != QDir::currentPath());
        QVERIFY(editor.pictureRefs.isEmpty());
    }

    void addMoreFilesThanRoom()
    {
        CImageManager editor(nullptr, nullptr, 3, m_storage, m_settings, nullptr, 1.0);
        QStringList files;
        // The widths 30 to 34 identify the files later. The names have two dots because the
        // picture name ends at the first one: "pic0.v2.png" becomes "pic0".
        for (int i = 0; i < 5; ++i)
            files << pictureFile(QStringLiteral("pic%1.v2.png").arg(i), QSize(30 + i, 20));
        m_settings->lastFolders["openImage"] = m_dir->path() + QStringLiteral("/");
        CUiSeam::setScriptedPaths({files});
        // Two answers are ready although one message is expected, so a second message would show
        // in the count of boxes below.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        editor.OnAddImage();
        QCOMPARE(CUiSeam::calls().size(), 1);
        QCOMPARE(CUiSeam::calls().at(0).dir, m_dir->path() + QStringLiteral("/"));
        QCOMPARE(CUiSeam::calls().at(0).caption, QStringLiteral("Open Image"));
        QVERIFY(CUiSeam::calls().at(0).filter.endsWith("(*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff)"));
        // The folder of the chosen files is remembered, not the one the chooser started in.
        QCOMPARE(m_settings->lastFolders.value("openImage"), folder());

        QCOMPARE(editor.pictureRefs.size(), 3);
        QCOMPARE(refNames(editor), QStringList({"pic0", "pic1", "pic2"}));
        QVERIFY(inStep(editor));
        // One message, then the loop stopped.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).title, QStringLiteral("Error"));
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text, QStringLiteral("You have added max number of images!"));
        // Each picture went to the store under its own id.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_storage->getImage(editor.pictureRefs.at(i).id).width(), 30 + i);
        // The picture added last becomes the current row.
        QCOMPARE(editor.listWidget->currentRow(), 2);
        QVERIFY(!editor.addButton->isEnabled());

        // Add with a full list shows the message without a dialog.
        CUiSeam::clear();
        CUiSeam::setScriptedPaths({});
        // Setting new answers also starts the list of asked boxes anew, which is why one box is
        // expected and not two.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        editor.OnAddImage();
        QCOMPARE(CUiSeam::calls().size(), 0);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
    }

    void unreadableAndRefusedFiles()
    {
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        // The name has a picture ending but the content is text, so the refusal has to come from
        // reading the file.
        const QString text = folder() + "notes.png";
        QDir().mkpath(folder());
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QVERIFY(!editor.addImage(text));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text,
                 QStringLiteral("The file %1 corrupted or is too large!").arg(text));
        QVERIFY(editor.pictureRefs.isEmpty());
        // Short paths are passed over as success.
        QVERIFY(editor.addImage("a.b"));
        QVERIFY(editor.pictureRefs.isEmpty());

        // A store without a picture folder refuses a good picture: the
        // message says why, and nothing is appended.
        CStorage noFolder(nullptr, CStorageSettings());
        CImageManager other(nullptr, nullptr, 50, &noFolder, m_settings, nullptr, 1.0);
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        const QString good = pictureFile("good.png");
        QVERIFY(!other.addImage(good));
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text,
                 QStringLiteral("The picture %1 could not be stored.\r\nThe folder does not exist.").arg(good));
        QCOMPARE(other.listWidget->count(), 0);
    }

    void pictureNotStoredSaysWhy_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a read-only picture folder") << "read-only" << "The folder cannot be written.";
    }
    // A good picture the store cannot take is not called damaged: the
    // picture list says why it was not stored, and appends nothing.
    void pictureNotStoredSaysWhy()
    {
        QFETCH(QString, why);
        QFETCH(QString, reason);
        const QString good = pictureFile("good.png");
        Q_UNUSED(why)
        CSmallDisk disk;
        disk.mount(m_dir->path() + QStringLiteral("/disk"), 256);
        PK_SMALL_DISK_OR_SKIP(disk);
        CStorageSettings s = m_storage->settings;
        s.imageFolder = disk.path() + QStringLiteral("/Coins/");
        // The folder has to be made while the disk can still be written; once it is read-only,
        // mkpath() would fail.
        QVERIFY(QDir().mkpath(s.imageFolder));
        QVERIFY(disk.setReadOnly(true));
        // Locals are destroyed in reverse order: the editor goes before the store it points to,
        // and the store before the disk that holds its folder.
        std::unique_ptr<CStorage> onDisk(new CStorage(nullptr, s));
        CStorage *store = onDisk.get();
        CImageManager editor(nullptr, nullptr, 50, store, m_settings, nullptr, 1.0);
        // The outer list holds one entry per chooser call, the inner one the files picked in that
        // call.
        CUiSeam::setScriptedPaths({QStringList({good})});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        editor.OnAddImage();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text,
                 QStringLiteral("The picture %1 could not be stored.").arg(good) + QStringLiteral("\r\n") + reason);
        QCOMPARE(editor.listWidget->count(), 0);
        QVERIFY(editor.pictureRefs.isEmpty());
    }

    // The box as the user sees it: the reason on a line of its own, drawn.
    void pictureNotStoredBoxAsShown()
    {
        CSmallDisk disk;
        disk.mount(m_dir->path() + QStringLiteral("/disk"), 256);
        PK_SMALL_DISK_OR_SKIP(disk);
        CStorageSettings settings = m_storage->settings;
        settings.imageFolder = disk.path() + QStringLiteral("/Coins/");
        QVERIFY(QDir().mkpath(settings.imageFolder));
        QVERIFY(disk.setReadOnly(true));
        CStorage onDisk(nullptr, settings);
        CImageManager editor(nullptr, nullptr, 50, &onDisk, m_settings, nullptr, 1.0);
        // init() has set an empty script, under which a box answers as closed without appearing.
        // Clearing the script lets the real box open so that it can be drawn.
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        // This has to be set up before addImage(), which does not return until the box is closed.
        pkShootNextInfoBox(driver, &box, QStringLiteral(PK_APP_DISPLAY_NAME), QStringLiteral("picture-not-stored.png"),
                           kPkEventCeilingMs);
        QVERIFY(!editor.addImage(pictureFile("good.png")));
        // Errors met while the box was open are collected by the driver and have to be asked for
        // here, or they would go unnoticed.
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(QStringLiteral("could not be stored"))
                     && box.text.contains(QStringLiteral("The folder cannot be written.")),
                 qPrintable(box.text));
        QCOMPARE(editor.listWidget->count(), 0);
    }

    // A folder whose note names the last number, its picture there too,
    // still takes a new picture under a free number below it.
    void lastNumberGivenStillStores()
    {
        QDir().mkpath(m_storage->settings.imageFolder);
        // The number in the file name is hexadecimal: 7fffffff is 2147483647, the largest 32-bit
        // int, so counting one further would overflow.
        for (const char *name : {"img7fffffff.jpg", ".pknumbers"}) {
            QFile file(m_storage->settings.imageFolder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The leading dot tells the note from the picture. The picture holds a single letter,
            // as it is there to occupy the number and not to be read.
            file.write(name[0] == '.' ? "last-given 7fffffff\n" : "x");
        }
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        CUiSeam::setScriptedPaths({QStringList({pictureFile("good.png")})});
        CInfoDlgWin::setScriptedAnswers({});
        editor.OnAddImage();
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        QCOMPARE(editor.listWidget->count(), 1);
        QCOMPARE(editor.pictureRefs.size(), 1);
        // The new number has to be found below the last one, and the check after this makes sure
        // its file was really written.
        QVERIFY(editor.pictureRefs.at(0).id < 0x7fffffff);
        QVERIFY(QFile::exists(m_storage->getNamebyID(editor.pictureRefs.at(0).id, false)));
    }

    void iconPicturesAreFitted()
    {
        CImageManager editor(nullptr, nullptr, 1, m_storage, m_settings, nullptr, 1.0);
        editor.fitNewPictures = true;
        editor.newPictureBox = QSize(64, 64);
        QVERIFY(editor.addImage(pictureFile("wide.png", QSize(200, 100))));
        // The picture keeps its shape inside the box: the smaller of 64 / 200 and 64 / 100 is
        // 0.32, which makes 200 x 100 into 64 x 32.
        QCOMPARE(m_storage->getImage(editor.pictureRefs.at(0).id).size(), QSize(64, 32));
    }

    void droppedFiles()
    {
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        QMimeData data;
        // The names decide: capitals in the ending do not matter, "readme.txt" is passed over
        // although it holds a PNG, and "nodotjpg" is taken for its last letters even without a
        // dot. With no dot to cut at, its name stays whole.
        data.setUrls({QUrl::fromLocalFile(pictureFile("upper.JPEG")),
                      QUrl::fromLocalFile(pictureFile("readme.txt")),
                      QUrl::fromLocalFile(pictureFile("plain.png")),
                      QUrl::fromLocalFile(pictureFile("nodotjpg"))});
        editor.dropFiles(&data);
        QCOMPARE(refNames(editor), QStringList({"upper", "plain", "nodotjpg"}));
        QVERIFY(inStep(editor));
    }

    void deleteAsks_data()
    {
        QTest::addColumn<bool>("withCollection");
        QTest::addColumn<QString>("stored");   // askDeleteImage before
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("after");
        // The stored value "skip_ask" leaves no question to answer, and it stays stored after the
        // delete.
        QTest::newRow("skip_ask deletes at once") << true << "skip_ask" << 0 << false << 0 << true << "skip_ask";
        QTest::newRow("yes, don't ask again") << true << "" << 0 << true << 1 << true << "skip_ask";
        // A value other than "skip_ask" does not suppress the question. A yes without the tick
        // then stores an empty value in its place.
        QTest::newRow("yes") << true << "skip" << 0 << false << 1 << true << "";
        // The tick counts only together with a yes. Otherwise a refused delete would make the next
        // one happen without a question.
        QTest::newRow("no keeps it") << true << "" << -1 << true << 1 << false << "";
        // Without a collection there is nowhere to keep the choice, so the question comes without
        // a tick box.
        QTest::newRow("no collection, yes") << false << "" << 0 << false << 1 << true << "";
        QTest::newRow("no collection, closed") << false << "" << int(Answer::Closed) << false << 1 << false << "";
    }
    void deleteAsks()
    {
        QFETCH(bool, withCollection);
        QFETCH(QString, stored);
        QFETCH(int, answer);
        QFETCH(bool, ticked);
        QFETCH(int, questions);
        QFETCH(bool, deleted);
        QFETCH(QString, after);
        CDataFile collection(m_storage, m_settings);
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        if (withCollection) {
            editor.collection = &collection;
            if (!stored.isEmpty())
                collection.doc.properties["askDeleteImage"] = stored;
        }
        fill(editor, 3);
        editor.listWidget->setCurrentRow(1);
        // In the row that asks nothing this answer stays unused, which is no failure: cleanup()
        // checks for questions without an answer, not for answers left over.
        CInfoDlgWin::setScriptedAnswers({Answer(answer, {}, ticked)});
        editor.OnDeleteImage();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), questions);
        if (questions) {
            QCOMPARE(CInfoDlgWin::askedBoxes().at(0).title, QStringLiteral("Question"));
            QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text,
                     QStringLiteral("Are You sure?\r\nDo You want to Delete selected Image?"));
            QCOMPARE(CInfoDlgWin::askedBoxes().at(0).checkBox, withCollection);
        }
        QCOMPARE(refNames(editor), deleted ? QStringList({"a", "c"}) : QStringList({"a", "b", "c"}));
        QVERIFY(inStep(editor));
        if (withCollection) {
            // The key is checked by itself because value() gives an empty string for an absent key
            // too, which would pass as the expected "".
            QVERIFY(collection.doc.properties.contains("askDeleteImage"));
            QCOMPARE(collection.doc.properties.value("askDeleteImage"), after);
        }
    }

    void clearAsks()
    {
        // Declared before the editor, so it outlives the editor that holds a pointer to it.
        QWidget messageParent;
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, &messageParent, 1.0);
        fill(editor, 2);
        // The first question is refused and the second agreed to, so one test covers both
        // outcomes.
        CInfoDlgWin::setScriptedAnswers({Answer(-1), Answer(0)});
        editor.OnClearAll();
        QCOMPARE(editor.pictureRefs.size(), 2);
        editor.OnClearAll();
        QCOMPARE(CInfoDlgWin::askedBoxes().at(1).text,
                 QStringLiteral("Are You sure?\r\nDo You want to Delete All Images?"));
        QVERIFY(editor.pictureRefs.isEmpty());
        QCOMPARE(editor.listWidget->count(), 0);
        QVERIFY(!editor.clearButton->isEnabled());
    }

    void moveToFirst()
    {
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        fill(editor, 4);
        editor.listWidget->setCurrentRow(0);
        editor.OnMoveFirst();
        QCOMPARE(refNames(editor), QStringList({"a", "b", "c", "d"}));
        // With no row selected the button has to do nothing, just as for the row that is already
        // first.
        editor.listWidget->setCurrentRow(-1);
        editor.OnMoveFirst();
        QCOMPARE(refNames(editor), QStringList({"a", "b", "c", "d"}));
        editor.listWidget->setCurrentRow(2);
        editor.OnMoveFirst();
        // The picture is taken out and put in front; it does not change places with the first, so
        // a and b keep their order.
        QCOMPARE(refNames(editor), QStringList({"c", "a", "b", "d"}));
        QVERIFY(inStep(editor));
    }

    void renameInPlace()
    {
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        editor.resize(400, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor, kPkEventCeilingMs));
        fill(editor, 3);
        const QList<idNameImg> before = editor.pictureRefs;
        // Calling this alone must not change a name; the names change when an edit is finished.
        editor.OnEditImageName();
        QCOMPARE(refNames(editor), QStringList({"a", "b", "c"}));
        // An in-place edit, as a click on the selected thumbnail starts it.
        editor.listWidget->editItem(editor.listWidget->item(2));
        // Qt's item views make the line edit a child of the viewport, so it is looked for there
        // and not in the list itself.
        QLineEdit *line = editor.listWidget->viewport()->findChild<QLineEdit *>();
        QVERIFY(line);
        line->setText(QStringLiteral("Front cover"));
        QTest::keyClick(line, Qt::Key_Return);
        // The delegate commits a Return through the event loop, so the new name arrives a little
        // later and has to be waited for.
        PK_TRY_COMPARE(editor.pictureRefs.at(2).name, QStringLiteral("Front cover"));
        QCOMPARE(refNames(editor), QStringList({"a", "b", "Front cover"}));
        // A rename changes the text alone; a new id would make the entry point to another stored
        // picture.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(editor.pictureRefs.at(i).id, before.at(i).id);
        QVERIFY(inStep(editor));
    }

    // Dropping a thumbnail on another row (or between rows) moves it; rows
    // and references stay in step.
    void reorderByDrop_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("order");
        // The positions are kept as int because the test column is an int; the test casts them
        // back.
        const int on = CEListWidget::OnItem;
        const int above = CEListWidget::AboveItem;
        const int below = CEListWidget::BelowItem;
        // Dropped on a row, the picture ends up at that row's number: a goes from 0 to 2, and b
        // and c move up.
        QTest::newRow("first onto third") << 0 << 2 << on << "b c a d";
        QTest::newRow("last onto first") << 3 << 0 << on << "d a b c";
        QTest::newRow("onto itself") << 1 << 1 << on << "a b c d";
        // The place above row 3 becomes row 2 once a has left row 0, so the result equals a drop
        // on the third.
        QTest::newRow("above the last") << 0 << 3 << above << "b c a d";
        QTest::newRow("below the last") << 1 << 3 << below << "a c d b";
        QTest::newRow("above the first") << 2 << 0 << above << "c a b d";
        QTest::newRow("below itself") << 1 << 1 << below << "a b c d";
        // Row -1 together with "below" means behind the last row, while in the next row -1 on the
        // empty area moves nothing.
        QTest::newRow("past the end") << 0 << -1 << below << "b c d a";
        QTest::newRow("empty space") << 0 << -1 << int(CEListWidget::OnViewport) << "a b c d";
    }
    void reorderByDrop()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, where);
        QFETCH(QString, order);
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        fill(editor, 4);
        QMap<QString, int> ids;
        for (const idNameImg &ref : qAsConst(editor.pictureRefs))
            ids[ref.name] = ref.id;
        // The press that starts the drag.
        editor.listWidget->setCurrentRow(from);
        // The signal is emitted by hand to set pressedRow, the row the drag started from.
        emit editor.listWidget->itemPressed(editor.listWidget->item(from));
        QCOMPARE(editor.pressedRow, from);
        editor.listWidget->dropRow(from, to, CEListWidget::DropIndicatorPosition(where));
        // The drag object goes when the drag ends.
        QObject *dragObject = new QObject(editor.listWidget);
        delete dragObject;

        QCOMPARE(refNames(editor).join(' '), order);
        QVERIFY(inStep(editor));
        // Each name still has its first id, so the pairs moved as a whole and not just the texts.
        for (const idNameImg &ref : qAsConst(editor.pictureRefs))
            QCOMPARE(ref.id, ids.value(ref.name));
        QCOMPARE(editor.pressedRow, -1);
    }

    // Where a drop on the list lands; rows dragged from elsewhere are refused.
    void dropPlacesAndForeignRows()
    {
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        editor.resize(600, 300);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor, kPkEventCeilingMs));
        fill(editor, 3);
        CEListWidget *list = editor.listWidget;
        const QRect target = list->visualItemRect(list->item(2));
        int row = -1;
        // The middle of a thumbnail means onto it, while its first and last pixel rows mean above
        // and below it.
        QCOMPARE(list->dropPlace(target.center(), &row), CEListWidget::OnItem);
        QCOMPARE(row, 2);
        QCOMPARE(list->dropPlace(QPoint(target.center().x(), target.top()), &row),
                 CEListWidget::AboveItem);
        QCOMPARE(list->dropPlace(QPoint(target.center().x(), target.bottom()), &row),
                 CEListWidget::BelowItem);
        // This point is far from the three thumbnails, so it belongs to no row and row is set to
        // -1.
        QCOMPARE(list->dropPlace(QPoint(590, 290), &row), CEListWidget::OnViewport);
        QCOMPARE(row, -1);

        // Outside a drag of its own the source is not the list.
        QScopedPointer<QMimeData> rows(list->model()->mimeData({list->model()->index(0, 0)}));
        QDragEnterEvent enter(target.center(), Qt::MoveAction, rows.data(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(target.center(), Qt::MoveAction, rows.data(), Qt::LeftButton, Qt::NoModifier);
        // The drop is sent although the enter was refused, to show that the drop by itself changes
        // nothing either.
        QCoreApplication::sendEvent(list->viewport(), &drop);
        QCOMPARE(refNames(editor), QStringList({"a", "b", "c"}));
        QVERIFY(inStep(editor));
    }

    void editImage()
    {
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        fill(editor, 2);
        editor.listWidget->setCurrentRow(1);
        const idNameImg before = editor.pictureRefs.at(1);
        const QSize size = m_storage->getImage(before.id).size();

        // Cancelled: nothing changes.
        {
            CModalDriver driver;
            // The steps are prepared and started before OnChangeImage(), because that call blocks
            // until the dialog closes. The turn before Cancel gives the dialog a change that has
            // to be thrown away.
            driver.act([](QWidget *window) {
                      CImgAdj *dlg = window->findChild<CImgAdj *>();
                      QVERIFY(dlg);
                      QCOMPARE(dlg->mode, int(CImgAdj::ModeCrop));
                      dlg->OnBut54();
                  })
                .click("Cancel");
            driver.start();
            editor.OnChangeImage();
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        }
        QCOMPARE(editor.pictureRefs.at(1).id, before.id);

        // Accepted: a new picture under a new id, the name kept.
        {
            CModalDriver driver;
            driver.act([](QWidget *window) { window->findChild<CImgAdj *>()->OnBut54(); })
                .click("Ok");
            driver.start();
            editor.OnChangeImage();
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        }
        const idNameImg after = editor.pictureRefs.at(1);
        // An edit is stored as a new picture, so the entry gets another id; a negative one would
        // mean that storing failed.
        QVERIFY(after.id != before.id && after.id >= 0);
        QCOMPARE(after.name, before.name);
        QVERIFY(inStep(editor));
        // The second picture of fill() is 21 x 10, so after a quarter turn 10 x 21 is expected.
        QCOMPARE(m_storage->getImage(after.id).size(), size.transposed());
        // The old picture stays in the store.
        QCOMPARE(m_storage->getImage(before.id).size(), size);
    }

    void layouts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << QSize(300, 100) << 1.0 << true;
        QTest::newRow("square is tall") << QSize(200, 200) << 1.0 << false;
        // Being wider than high is not enough: at 1.4 to 1 the buttons still stand in a row above
        // the list.
        QTest::newRow("just not wide") << QSize(140, 100) << 1.0 << false;
        QTest::newRow("wide at 1.5") << QSize(400, 100) << 1.5 << true;
    }
    void layouts()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, wide);
        CImageManager editor(nullptr, nullptr, 50, m_storage, m_settings, nullptr, scale);
        editor.resize(size);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor, kPkEventCeilingMs));
        // The distance from one button to the next, cut to whole pixels: 25 * 1.5 = 37.5 gives 37.
        const int v = int(25 * scale);
        if (wide) {
            QCOMPARE(editor.delButton->pos(), QPoint(4, v + 4));
            // The scale enters twice here: at 1.5 it is (6 + 35) * 1.5 = 61.5, cut to 61, and at
            // 1.0 it is 39. Buttons stand in a column on the left, with the list beside them.
            QCOMPARE(editor.listWidget->pos(), QPoint(int((4 * scale + 35) * scale), 4));
            QCOMPARE(editor.separator->size(), QSize(1, size.height() - 9));
        } else {
            QCOMPARE(editor.delButton->pos(), QPoint(v + 4, 4));
            // In the tall layout the buttons form a row, and the list starts below it at the left
            // edge.
            QCOMPARE(editor.listWidget->pos(), QPoint(4, int(39 * scale)));
            QCOMPARE(editor.separator->size(), QSize(size.width() - 9, 1));
        }
        QCOMPARE(editor.addButton->size(), QSize(int(20 * scale), int(20 * scale)));
        QCOMPARE(editor.listWidget->iconSize(), QSize(int(80 * scale), int(80 * scale)));
        QVERIFY(editor.separator->styleSheet().startsWith("background: #"));
    }

    // With a Ctrl flag, actions while several items are edited first mark
    // the editor; a Ctrl-click only takes the mark back.
    void editMarking()
    {
        // The editor keeps a pointer to this flag, so the test can change it later, and the flag
        // has to outlive the editor.
        bool ctrl = false;
        CImageManager editor(&ctrl, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        fill(editor, 2);
        editor.setProperty("isMassEdit", "true");
        ctrl = true;
        editor.listWidget->setCurrentRow(1);
        // With the flag set the action stops before it moves anything, so the order stays a, b and
        // the property keeps its plain value.
        editor.OnMoveFirst();
        QCOMPARE(editor.property("isMassEdit").toString(), QStringLiteral("true"));
        QCOMPARE(refNames(editor), QStringList({"a", "b"}));
        // The editor reads the flag but must not reset it.
        QVERIFY(ctrl);
        ctrl = false;
        editor.OnMoveFirst();
        // The mark is added behind the old value, and this time the move itself is carried out.
        QCOMPARE(editor.property("isMassEdit").toString(), QStringLiteral("true|edited"));
        QCOMPARE(refNames(editor), QStringList({"b", "a"}));

        // A click on the list marks too; without a flag nothing is marked.
        editor.setProperty("isMassEdit", "true");
        QTest::mouseClick(editor.listWidget->viewport(), Qt::LeftButton);
        QCOMPARE(editor.property("isMassEdit").toString(), QStringLiteral("true|edited"));
        CImageManager plain(nullptr, nullptr, 50, m_storage, m_settings, nullptr, 1.0);
        plain.setProperty("isMassEdit", "true");
        // The null pointer given to this editor switches the marking off, so the property stays as
        // it was.
        plain.slotEditedEvent();
        QCOMPARE(plain.property("isMassEdit").toString(), QStringLiteral("true"));
    }
};

PK_TEST_MAIN(TestImageManager)
#include "tst_imagemanager.moc"
