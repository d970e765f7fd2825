// Drawing report pages and their objects into pictures, checked by pixel
// probes: background, grid, fitting into a target, record pictures, icons,
// alignment, outlines, bound texts, thumbnails, barcodes read back by
// zbarimg, escaped values, search marks and damaged documents.
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QtTest>

#include <climits>
#include <cmath>
#include <limits>

#include "barcode/barcodeimage.h"
#include "platform/systemsources.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportmath.h"
#include "report/reportpe.h"
#include "report/style.h"
#include "reportfixture.h"
#include "testenv.h"
#include "zbarread.h"

namespace {

// Magenta does not occur in what these tests draw, so a pixel that still has exactly this value
// was never painted. A white fill could not show that, because a white sheet and an untouched
// picture would look alike.
const QColor kSentinel(255, 0, 255);

// The draw modes in use.
CDrawMode editorMode(CDataFile *file) { return CDrawMode(false, false, true, file); }
// Only the second flag differs from editorMode. It separates output from the design look: with it
// set, the tests expect no slot numbers, no grey boundary round unframed items and no placeholder
// for a lost picture.
CDrawMode printMode(CDataFile *file) { return CDrawMode(false, true, true, file); }
// Like printMode with the first flag set as well. Tests that probe a single card use it, and
// badDocuments draws in both modes because a damaged page must come out empty in either.
CDrawMode cardMode(CDataFile *file) { return CDrawMode(true, true, true, file); }

// The page drawn in page units at one pixel per unit over a sentinel colour.
QImage render(CREPage &page, CDrawMode mode, CStyle *style, bool whiteSheet = true)
{
    // Sizes are rounded up, so a page 99.2 units wide gets 100 columns and its last part is kept.
    // The lower bound of 1 matters because QPainter cannot paint on a QImage without pixels.
    QImage image(qMax(1, int(std::ceil(page.width))), qMax(1, int(std::ceil(page.height))), QImage::Format_RGB32);
    image.fill(kSentinel);
    QPainter painter(&image);
    // The mode came in by value, so the address passed on is that of a local copy, and whatever
    // drawing does to it cannot reach the caller.
    page.draw(&painter, &mode, style, whiteSheet);
    return image;
}

// The page drawn into a whole picture of the given size (the target-rectangle way).
QImage renderInto(CREPage &page, QSize size, CDrawMode mode, CStyle *style, const QColor &fill = Qt::white)
{
    // The page is scaled to fit this picture, so the caller picks the pixels per unit through the
    // size: a 200 x 200 page in an 800 x 800 picture has four. Whatever the page does not cover
    // keeps the fill colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    page.draw(&painter, QRectF(QPointF(0, 0), size), &mode, style, true);
    return image;
}

// Compares channel by channel, each within the tolerance, for pixels that scaling or antialiasing
// may have shifted a little. With the default of 40, (220, 30, 0) still passes as red, while (210,
// 0, 0) does not, as 255 - 210 = 45.
bool near(QRgb pixel, const QColor &color, int tolerance = 40)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance
           && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// Pixels of a colour (exactly) along one row / column.
int countInRow(const QImage &image, int y, const QColor &color)
{
    // The match is exact, so blended edge pixels are not counted. A result equal to the image
    // width therefore means that nothing at all was drawn across that row.
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += image.pixelColor(x, y) == color ? 1 : 0;
    return n;
}

int countInColumn(const QImage &image, int x, const QColor &color)
{
    // The counterpart for columns. The grid test needs both, since a row only crosses the vertical
    // lines and a column only the horizontal ones.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        n += image.pixelColor(x, y) == color ? 1 : 0;
    return n;
}

// Bounding box of the pixels that are not white.
QRect inkBox(const QImage &image)
{
    // Ink means a qGray value below 200, not simply any colour but white. Red (87), green (127)
    // and blue (39) count, while pure yellow (215) and faint antialiasing fringes do not. The box
    // starts null and stays null when no pixel qualifies, which callers use as the sign for an
    // empty picture.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Most tests follow one pattern: build a page, place items, set recordIndex, call prefillData to
// bind the values, render, then probe pixels. The order matters, since binding reads the record
// index and drawing uses what binding stored in the items. Qt Test runs init and cleanup round
// each data row, so no row sees what another one changed.
class TestReportDraw : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void whiteSheet();
    void grid_data();
    void grid();
    void background_data();
    void background();
    void fitIntoTarget();
    void imageListSlots_data();
    void imageListSlots();
    void imageListDesignAndMissingPictures();
    void iconPictures_data();
    void iconPictures();
    void pictureAlignment_data();
    void pictureAlignment();
    void shapeOutline_data();
    void shapeOutline();
    void frameOutlines_data();
    void frameOutlines();
    void designPlaceholders();
    void blockReferenceMarker();
    void bindingTexts_data();
    void bindingTexts();
    void bindingNeedsAValidRecord();
    void blockDrawnWithItsRecord();
    void thumbnails();
    void degenerateThumbnails_data();
    void degenerateThumbnails();
    void boundBarcodeDecodes_data();
    void boundBarcodeDecodes();
    void valuesPrintAsTyped();
    void searchMarkOnlyWhenHighlighting();
    void badDocuments_data();
    void badDocuments();
    void shippedDataCard();

private:
    // Created in init and deleted in cleanup. Pages built in a test keep pointers into the
    // fixture's data, which works because they are locals and are gone before cleanup runs.
    CReportFixture *m_fx = nullptr;
    // A style of its own for each row, so a test may alter it, as the one that blanks the
    // placeholder picture does.
    CStyle *m_style = nullptr;
    // Working folder for the barcode reader. It lives as long as the test object and is removed
    // with it.
    QTemporaryDir m_dir;
};

void TestReportDraw::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the remaining test functions. A machine without
    // the barcode reader thus gives one clear message instead of a row of failed decodings.
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(),
             "zbarimg is missing: install the packages of packages.txt");
}

void TestReportDraw::init()
{
    m_fx = new CReportFixture;
    m_style = new CStyle(m_fx->settings.style);
    // Record 0 has two pictures, red and green, and a code of capitals, digits and a hyphen. Slot
    // and barcode tests rely on exactly these values and on this order.
    m_fx->addItem(QStringLiteral("Dune"), QStringLiteral("CODE-39"), {Qt::red, Qt::green});
    // Record 1 has no pictures, markup characters in its title and a code that is a complete
    // EAN-13 number. With two records in all, index 2 is the first one past the end.
    m_fx->addItem(QStringLiteral("Tom & <b>Jerry</b>"), QStringLiteral("4006381333931"));
}

void TestReportDraw::cleanup()
{
    // The style goes before the fixture whose settings it was built from.
    delete m_style;
    delete m_fx;
    // Drops the fixed clock that the date tests set. Qt Test calls cleanup after a failed test
    // too, so a frozen time cannot leak into the next row.
    CSystemSources::reset();
}

void TestReportDraw::whiteSheet()
{
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(100, 80));
    const QImage white = render(page, editorMode(m_fx->data.get()), m_style, true);
    // Rows 0 and 79 are the first and last of the 80, so the sheet has to reach both edges, over
    // the full 100 columns.
    QCOMPARE(countInRow(white, 0, Qt::white), 100);
    QCOMPARE(countInRow(white, 79, Qt::white), 100);
    const QImage bare = render(page, editorMode(m_fx->data.get()), m_style, false);
    // Without the sheet the magenta must survive in all 100 columns: a page with no background of
    // its own leaves the surface below it alone.
    QCOMPARE(countInRow(bare, 40, kSentinel), 100);
}

void TestReportDraw::grid_data()
{
    QTest::addColumn<double>("stepX");
    QTest::addColumn<double>("stepY");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("horizontal");
    // The default page is 840 x 1188 units. Lines stand inside the page and not on its edges: 840
    // / 20 = 42 gives lines at 20 to 820, which is 41, and 1188 / 20 = 59.4 gives 59.
    QTest::newRow("20 x 20") << 20.0 << 20.0 << 41 << 59;
    // With a line at every unit the grid would be a solid grey area, so none is drawn.
    QTest::newRow("step 1") << 1.0 << 1.0 << 0 << 0;
    // One step of 0 switches off both directions, hence no vertical lines either, although stepX
    // is a usable 20. A loop advancing by 0 would never end.
    QTest::newRow("one step 0") << 20.0 << 0.0 << 0 << 0;
    // The steps are independent: 840 / 100 = 8.4 gives 8 vertical lines and 1188 / 300 = 3.96
    // gives 3 horizontal ones.
    QTest::newRow("100 x 300") << 100.0 << 300.0 << 8 << 3;
}

void TestReportDraw::grid()
{
    QFETCH(double, stepX);
    QFETCH(double, stepY);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);
    CREPage page(m_style, m_fx->data.get());
    CDrawMode mode = editorMode(m_fx->data.get());
    mode.gridStepX = stepX;
    mode.gridStepY = stepY;
    const QImage image = render(page, mode, m_style);
    const QColor grey(222, 222, 222);
    // Row 5 and column 5 cross no line of the other direction.
    QCOMPARE(countInRow(image, 5, grey), vertical);
    // Each line is one pixel wide in exactly this grey, so the number of matching pixels equals
    // the number of lines.
    QCOMPARE(countInColumn(image, 5, grey), horizontal);
}

void TestReportDraw::background_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<QColor>("nearCorner");
    QTest::addColumn<QColor>("farCorner");
    // Mode -1 ignores both colour and picture, even though the test sets both, and the white sheet
    // shows.
    QTest::newRow("-1 none") << -1 << true << QColor(Qt::white) << QColor(Qt::white);
    QTest::newRow("0 colour") << 0 << true << QColor(Qt::blue) << QColor(Qt::blue);
    // The red square is 50 wide on a 200 x 100 page, so (10, 10) falls inside it and (190, 90)
    // outside. The rest stays white: the background colour is not painted round the picture in
    // this mode.
    QTest::newRow("1 picture at its size") << 1 << true << QColor(Qt::red) << QColor(Qt::white);
    // Modes 1 and 2 fall back to the colour when the page has no background picture.
    QTest::newRow("1 without picture: colour") << 1 << false << QColor(Qt::blue) << QColor(Qt::blue);
    QTest::newRow("2 stretched") << 2 << true << QColor(Qt::red) << QColor(Qt::red);
    QTest::newRow("2 without picture: colour") << 2 << false << QColor(Qt::blue) << QColor(Qt::blue);
    // Modes 3 and 4 ignore the picture and fill with the colour, just as mode 0 does.
    QTest::newRow("3 colour") << 3 << true << QColor(Qt::blue) << QColor(Qt::blue);
    QTest::newRow("4 colour") << 4 << true << QColor(Qt::blue) << QColor(Qt::blue);
}

void TestReportDraw::background()
{
    QFETCH(int, mode);
    QFETCH(bool, withPicture);
    QFETCH(QColor, nearCorner);
    QFETCH(QColor, farCorner);
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(200, 100));
    page.backgroundMode = qint8(mode);
    page.backgroundColor = Qt::blue;
    if (withPicture)
        page.backgroundImage = colourSquare(Qt::red, 50);
    const QImage image = render(page, printMode(m_fx->data.get()), m_style);
    QCOMPARE(image.pixelColor(10, 10), nearCorner);
    QCOMPARE(image.pixelColor(190, 90), farCorner);
}

void TestReportDraw::fitIntoTarget()
{
    bool ok = false;
    const QTransform mapping = CREPage::targetTransform(840, 1188, QRectF(0, 0, 1000, 1000), &ok);
    QVERIFY(ok);
    // The smaller of the two ratios wins, so the page fits whole: 1000 / 1188 = 0.8418 for the
    // height against 1000 / 840 = 1.19 for the width.
    QCOMPARE(mapping.m11(), 1000.0 / 1188.0);
    // The page becomes 840 x 0.8418 = 707.07 wide, and half of the remaining 292.93 goes to each
    // side, which gives 146.46. The height fills the target, so dy is 0.
    QCOMPARE(mapping.dx(), 146.46465);
    QCOMPARE(mapping.dy(), 0.0);
    const QTransform shifted = CREPage::targetTransform(840, 1188, QRectF(10, 20, 1000, 1000), &ok);
    // The target's own corner is added after centring: 146.46 + 10 across, and 0 + 20 down.
    QCOMPARE(shifted.dx(), 156.46465);
    QCOMPARE(shifted.dy(), 20.0);

    CREPage page(m_style, m_fx->data.get());
    page.backgroundMode = 0;
    page.backgroundColor = Qt::blue;
    const QImage image = renderInto(page, QSize(1000, 1000), printMode(m_fx->data.get()), m_style, Qt::black);
    // The page covers x from 146.46 to 853.54. Columns 145 and 855 lie just outside and must keep
    // the black fill, while 147 and 852 lie just inside. The edge columns themselves may be
    // blended and are not probed.
    QCOMPARE(image.pixelColor(145, 500), QColor(Qt::black));
    QCOMPARE(image.pixelColor(147, 500), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(852, 0), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(852, 999), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(855, 500), QColor(Qt::black));
}

void TestReportDraw::imageListSlots_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("slot 0: first picture") << 0 << QColor(Qt::red);
    QTest::newRow("slot 1: second picture") << 1 << QColor(Qt::green);
    QTest::newRow("slot 2 of two: nothing") << 2 << QColor(Qt::white);
    QTest::newRow("negative slot: nothing") << -1 << QColor(Qt::white);
}

void TestReportDraw::imageListSlots()
{
    QFETCH(int, slot);
    QFETCH(QColor, expected);
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(200, 200));
    CREPageItem *pictures = placeContent(&page, CREPageItem::KindImageList, 50, 50, 100, 100, QStringLiteral("pics"));
    pictures->slot = slot;
    page.recordIndex = 0;
    page.pageNumber = 1;
    page.prefillData();
    // Binding stores a picture id only when the slot exists in the record. For slot 2 of two
    // pictures and for slot -1 the id must stay negative, so that drawing has nothing to look up.
    QCOMPARE(pictures->pictureId >= 0, slot == 0 || slot == 1);
    const QImage image = render(page, printMode(m_fx->data.get()), m_style);
    QVERIFY2(near(image.pixel(100, 100), expected), qPrintable(image.pixelColor(100, 100).name()));
    // No slot number when printed.
    QVERIFY(near(image.pixel(55, 55), expected));
}

void TestReportDraw::imageListDesignAndMissingPictures()
{
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(300, 300));
    CREPageItem *pictures = placeContent(&page, CREPageItem::KindImageList, 0, 0, 300, 300, QStringLiteral("pics"));
    pictures->slot = 0;

    // Design look: the placeholder picture fills the box, the slot number is written on it.
    const QImage design = render(page, editorMode(m_fx->data.get()), m_style);
    // Only a rough lower limit: a slot number alone would not be 100 pixels wide, so the
    // placeholder picture must be there too.
    QVERIFY(inkBox(design).width() > 100);

    // Bound, but the picture file is gone: nothing, no placeholder.
    page.recordIndex = 0;
    page.prefillData();
    QVERIFY(pictures->pictureId >= 0);
    // The removal is itself checked, because with the file still in place the picture would be
    // drawn and the case would not be tested. The id stays valid here and only the file behind it
    // is gone.
    QVERIFY(QFile::remove(m_fx->storage->getNamebyID(pictures->pictureId, false)));
    m_fx->storage->Clear();
    const QImage printed = render(page, printMode(m_fx->data.get()), m_style);
    QCOMPARE(countInRow(printed, 150, Qt::white), 300);

    // A null placeholder picture draws nothing either.
    m_style->page.picturePlaceholder = QImage();
    // The second flag is off here to get the design look, in which the placeholder would normally
    // appear. With a null image in the style the row has to stay fully white.
    const QImage bare = render(page, CDrawMode(true, false, false, m_fx->data.get()), m_style);
    QCOMPARE(countInRow(bare, 150, Qt::white), 300);
}

void TestReportDraw::iconPictures_data()
{
    QTest::addColumn<int>("pictureNumber");
    QTest::addColumn<QList<QColor>>("probes"); // at x = 42, 124, 206 of a 250-wide box
    // A number beyond the last picture is held to the last one, so 5 of 3 shows the third. Numbers
    // count from 1.
    QTest::newRow("5 of 3: the third") << 5 << QList<QColor>{Qt::blue, Qt::blue, Qt::blue};
    QTest::newRow("2: the second") << 2 << QList<QColor>{Qt::green, Qt::green, Qt::green};
    // 0 stands for all pictures in a row. The centres 42, 124 and 206 are 82 apart, which fits
    // 40-pixel pictures with a one-pixel gap, doubled to fill the box height: 2 x 41 = 82.
    QTest::newRow("0: all side by side") << 0 << QList<QColor>{Qt::red, Qt::green, Qt::blue};
}

void TestReportDraw::iconPictures()
{
    QFETCH(int, pictureNumber);
    QFETCH(QList<QColor>, probes);
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(250, 84));
    CREPageItem *icons = placeContent(&page, CREPageItem::KindIcon, 0, 0, 250, 84, QStringLiteral("icon"));
    icons->pictureNumber = pictureNumber;
    // The page is handed pointers to these images, so they must outlive the drawing below. As
    // locals of the test they do.
    QImage red = colourSquare(Qt::red, 40);
    QImage green = colourSquare(Qt::green, 40);
    QImage blue = colourSquare(Qt::blue, 40);
    page.setThumbImg({&red, &green, &blue});
    page.recordIndex = 1;
    page.prefillData();
    // Binding passes the record number on to the item and points it at the page's own pictures.
    // shippedDataCard covers the other case, where no pictures were given and the placeholders are
    // used instead.
    QCOMPARE(icons->recordIndex, 1);
    QCOMPARE(icons->iconSource, &page.iconPictures);
    const QImage image = render(page, cardMode(m_fx->data.get()), m_style);
    // A single picture is fitted to the box height (84) at the left.
    const int xs[3] = {pictureNumber == 0 ? 42 : 10, pictureNumber == 0 ? 124 : 40, pictureNumber == 0 ? 206 : 70};
    for (int i = 0; i < 3; ++i)
        QVERIFY2(near(image.pixel(xs[i], 42), probes.at(i)), qPrintable(QString::number(i)));
}

void TestReportDraw::pictureAlignment_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("left"); // first picture column; -1 no picture
    QTest::addColumn<int>("top");
    // The square picture is scaled to the box height of 100 in a box 200 wide, which leaves 100
    // units free: left puts it at 0, right at 100 and centre at 100 / 2 = 50.
    QTest::newRow("Image List left") << int(CREPageItem::KindImageList) << 1 << 0 << 0;
    QTest::newRow("Image List right") << int(CREPageItem::KindImageList) << 2 << 100 << 0;
    QTest::newRow("Image List centre") << int(CREPageItem::KindImageList) << 4 << 50 << 0;
    // The values are Qt alignment flags, and 0x84 is Qt::AlignCenter, which joins 0x04 and 0x80.
    // The joined value is not treated like a plain 4: no picture appears, and the rows pin this
    // down for all three kinds.
    QTest::newRow("Image List 0x84") << int(CREPageItem::KindImageList) << 0x84 << -1 << 0;
    // The icon strip has a 1-pixel transparent rim and centres on its tallest picture.
    QTest::newRow("Icon centre") << int(CREPageItem::KindIcon) << 4 << 50 << 2;
    QTest::newRow("Icon 0x84") << int(CREPageItem::KindIcon) << 0x84 << -1 << 0;
    QTest::newRow("barcode centre") << int(CREPageItem::KindBarcode) << 4 << 50 << 0;
    QTest::newRow("barcode 0x84") << int(CREPageItem::KindBarcode) << 0x84 << -1 << 0;
}

void TestReportDraw::pictureAlignment()
{
    QFETCH(int, kind);
    QFETCH(int, alignment);
    QFETCH(int, left);
    QFETCH(int, top);
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(200, 100));
    const QString field = kind == CREPageItem::KindIcon ? QStringLiteral("icon") : QStringLiteral("pics");
    CREPageItem *item = placeContent(&page, kind, 0, 0, 200, 100, field);
    item->alignment = alignment;
    QImage black = colourSquare(Qt::black, 40);
    page.setThumbImg({&black});
    page.recordIndex = 0;
    page.prefillData();
    if (kind == CREPageItem::KindBarcode) {
        // Set after prefillData, because binding writes the text of a barcode item and would
        // replace a text given earlier. Type 0 is a QR code.
        item->barcodeType = 0;
        item->text = QStringLiteral("x");
        item->color = Qt::black;
    }
    const QImage image = render(page, cardMode(m_fx->data.get()), m_style);
    const QRect ink = inkBox(image);
    // A negative left edge marks the rows where nothing may be drawn. The position checks below
    // would mean nothing for a null box, so the test ends here.
    if (left < 0) {
        QVERIFY2(ink.isNull(), "no picture expected");
        return;
    }
    QVERIFY(!ink.isNull());
    // Two pixels of play, because the icon's rim is scaled as well: one pixel times 100 / 42 is
    // about 2.4, so its ink starts at about 52 instead of 50.
    QVERIFY2(std::abs(ink.left() - left) <= 2, qPrintable(QString::number(ink.left())));
    QVERIFY2(std::abs(ink.top() - top) <= 1, qPrintable(QString::number(ink.top())));
}

void TestReportDraw::shapeOutline_data()
{
    QTest::addColumn<double>("penWidth");
    QTest::addColumn<int>("minDark");
    QTest::addColumn<int>("maxDark");
    // Width 0 means no outline at all. This differs from a QPen of width 0, which draws a hairline
    // one pixel wide.
    QTest::newRow("0: filled only") << 0.0 << 0 << 0;
    QTest::newRow("0.5: one device pixel") << 0.5 << 1 << 2;
    // At four pixels per unit the outline is 3 x 4 = 12 pixels wide. The limits leave room for
    // antialiased columns at both sides.
    QTest::newRow("3: three units at 4x") << 3.0 << 11 << 14;
}

void TestReportDraw::shapeOutline()
{
    QFETCH(double, penWidth);
    QFETCH(int, minDark);
    QFETCH(int, maxDark);
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(100, 100));
    CREPageItem *shape = placeContent(&page, CREPageItem::KindShape, 0, 0, 100, 100);
    QPainterPath path;
    path.addRect(QRectF(20, 20, 60, 60));
    shape->setShape(path);
    shape->color = Qt::yellow;
    shape->penWidth = penWidth;
    shape->penColor = Qt::black;
    const QImage image = renderInto(page, QSize(400, 400), printMode(m_fx->data.get()), m_style, Qt::white);
    int dark = 0;
    // Row 200 crosses the left edge of the square, which lies at 20 x 4 = 80. Columns 60 to 109
    // take in the widest outline, 74 to 86, and stop long before the right edge. Yellow has a grey
    // value of 215, so the filling is not counted.
    for (int x = 60; x < 110; ++x)
        dark += qGray(image.pixel(x, 200)) < 160 ? 1 : 0;
    QVERIFY2(dark >= minDark && dark <= maxDark, qPrintable(QString::number(dark)));
    QVERIFY(near(image.pixel(200, 200), Qt::yellow));
}

void TestReportDraw::frameOutlines_data()
{
    QTest::addColumn<bool>("printed");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QColor>("edge");
    // In the editor an item without a border still gets a light boundary so that it can be seen
    // and grasped. In print the same item must leave no trace.
    QTest::newRow("editor, no border: grey boundary") << false << 0 << QColor(180, 180, 180);
    QTest::newRow("printed, no border: nothing") << true << 0 << QColor(Qt::white);
    QTest::newRow("editor, border") << false << 1 << QColor(Qt::red);
    QTest::newRow("printed, border") << true << 1 << QColor(Qt::red);
}

void TestReportDraw::frameOutlines()
{
    QFETCH(bool, printed);
    QFETCH(int, frame);
    QFETCH(QColor, edge);
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(200, 200));
    CREPageItem *label = placeContent(&page, CREPageItem::KindLabel, 50, 50, 100, 100, QStringLiteral("#text"));
    // Static text keeps binding and placeholders out of the picture, so that only the outline
    // decides the probed pixels.
    label->staticText = true;
    label->frame = frame;
    label->frameColor = Qt::red;
    CDrawMode mode = printed ? printMode(m_fx->data.get()) : editorMode(m_fx->data.get());
    // Four pixels per unit, so the one-unit outline has a solid middle.
    const QImage image = renderInto(page, QSize(800, 800), mode, m_style, Qt::white);
    // The label starts at 50 units, which is pixel 200, and its middle is at 100 units, pixel 400.
    // The probes thus hit the middle of the top edge and of the left edge, away from the corners
    // and the text. The tolerance is 20 so that grey 180 cannot pass for another shade.
    QVERIFY2(near(image.pixel(400, 200), edge, 20), qPrintable(image.pixelColor(400, 200).name()));
    QVERIFY2(near(image.pixel(200, 400), edge, 20), qPrintable(image.pixelColor(200, 400).name()));
}

void TestReportDraw::designPlaceholders()
{
    // A record field in the editor shows the field icon at its top left.
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(200, 100));
    CREPageItem *field = placeContent(&page, CREPageItem::KindRecordField, 0, 0, 200, 100, QStringLiteral("title"));
    field->text = QStringLiteral("Title");
    field->owner->renderScale = 1;
    const QImage image = render(page, CDrawMode(false, false, false, m_fx->data.get()), m_style);
    const QImage &icon = m_style->page.dataFieldIcon;
    QVERIFY(!icon.isNull());
    int same = 0;
    int opaque = 0;
    for (int y = 0; y < qMin(icon.height(), 100); ++y)
        for (int x = 0; x < qMin(icon.width(), 200); ++x)
            if (qAlpha(icon.pixel(x, y)) == 255) {
                // Only fully opaque icon pixels are compared, since others blend with the sheet.
                // Counting them also guards against an icon without such pixels, for which the
                // comparison would succeed without testing anything.
                ++opaque;
                same += near(image.pixel(x, y), icon.pixelColor(x, y), 8) ? 1 : 0;
            }
    QVERIFY(opaque > 0);
    QCOMPARE(same, opaque);
    // Printing lays the field out at 6 times the resolution.
    page.recordIndex = 0;
    page.prefillData();
    render(page, printMode(m_fx->data.get()), m_style);
    // Drawing in print mode itself sets the scale on the field; nothing in the test does.
    // valuesPrintAsTyped depends on the same factor of 6 for its comparison.
    QCOMPARE(field->renderScale, 6.0);
}

void TestReportDraw::blockReferenceMarker()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    doc.currentPage->setPageSize(QSizeF(300, 300));
    CREPage *card = doc.addBlock(QSizeF(100, 100), QStringLiteral("Card"));
    doc.addBlockItem(card, QPoint(0, 0));
    doc.addBlockItem(card, QPoint(0, 0));
    CREPageItem *third = doc.addBlockItem(card, QPoint(0, 0));
    // The order counts from 0 and the marker from 1, so the third reference has order 2 and shows
    // "#3".
    QCOMPARE(third->order, 2);
    third->frame = 1; // no plain outline, so only the number is drawn
    third->frameColor = Qt::white;
    CREPage page(doc.style, m_fx->data.get());
    page.setPageSize(QSizeF(100, 100));
    // takeLast moves the reference to a bare page, so it is in the list of one page only. Its
    // transform is then reset to put it at the origin, where the number written by hand stands as
    // well.
    page.items.append(doc.currentPage->items.takeLast());
    page.items.first()->transform = QTransform();
    const QImage drawn = render(page, CDrawMode(false, false, false, m_fx->data.get()), doc.style);

    // The same number written by hand.
    QImage expected(100, 100, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(50, 50, 50));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(24);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 100, 100), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("#3"));
    painter.end();
    // One pixel is cut off on each side to leave out any frame. The boxes round the ink are
    // compared, not the pixels, as glyph edges may be smoothed differently.
    const QRect a = inkBox(drawn.copy(1, 1, 98, 98));
    const QRect b = inkBox(expected.copy(1, 1, 98, 98));
    QVERIFY(!a.isNull());
    QVERIFY2(std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1
                 && std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1,
             qPrintable(QString("%1,%2 %3x%4").arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())));
}

void TestReportDraw::bindingTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("fieldId");
    QTest::addColumn<QString>("expected");
    // The 5th of February reads differently in the two orders, so a swapped day and month is
    // noticed: 05/02/2025 here against 02/05/2025 in the default format.
    QTest::newRow("#date in the collection's format") << int(CREPageItem::KindLabel) << "#date" << "05/02/2025";
    QTest::newRow("#pagenumber") << int(CREPageItem::KindLabel) << "#pagenumber" << "7";
    QTest::newRow("#dbname") << int(CREPageItem::KindLabel) << "#dbname" << "My Books";
    QTest::newRow("#text kept") << int(CREPageItem::KindLabel) << "#text" << "design text";
    QTest::newRow("field title") << int(CREPageItem::KindLabel) << "price" << "Price";
    // A field id that matches nothing leaves the design text in place instead of clearing it. The
    // same holds for a record field.
    QTest::newRow("unknown field kept") << int(CREPageItem::KindLabel) << "nope" << "design text";
    QTest::newRow("record field") << int(CREPageItem::KindRecordField) << "title" << "Dune";
    QTest::newRow("record date") << int(CREPageItem::KindRecordField) << "bought" << "09/03/2024";
    QTest::newRow("record field, unknown") << int(CREPageItem::KindRecordField) << "nope" << "design text";
    QTest::newRow("barcode") << int(CREPageItem::KindBarcode) << "code" << "CODE-39";
}

void TestReportDraw::bindingTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, fieldId);
    QFETCH(QString, expected);
    // Noon UTC is the same calendar day in time zones from -12 up to just under +12 hours, so the
    // expected date does not hang on the machine's setting there.
    CSystemSources::setFixedTime(QDateTime(QDate(2025, 2, 5), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    m_fx->data->doc.docSettings.dateFormat = QStringLiteral("dd/MM/yyyy");
    CREPage page(m_style, m_fx->data.get());
    CREPageItem *item = placeContent(&page, kind, 0, 0, 100, 20, fieldId);
    item->text = QStringLiteral("design text");
    page.recordIndex = 0;
    page.pageNumber = 7;
    page.prefillData();
    QCOMPARE(item->text, expected);
}

void TestReportDraw::bindingNeedsAValidRecord()
{
    CREPage page(m_style, m_fx->data.get());
    CREPageItem *item = placeContent(&page, CREPageItem::KindRecordField, 0, 0, 100, 20, QStringLiteral("title"));
    CREPageItem *pictures = placeContent(&page, CREPageItem::KindImageList, 0, 0, 100, 20, QStringLiteral("pics"));
    // An arbitrary mark. If binding touched the item for an invalid record, the 77 would be
    // replaced.
    pictures->pictureId = 77;
    item->text = QStringLiteral("Title");
    // Below the first record, just past the last of the two, and far beyond. For all three
    // prefillData must leave texts and picture ids as they were.
    for (int index : {-1, 2, 1000}) {
        page.recordIndex = index;
        page.prefillData();
        QCOMPARE(item->text, QStringLiteral("Title"));
        QCOMPARE(pictures->pictureId, 77);
    }
    // The default date format of a collection.
    CSystemSources::setFixedTime(QDateTime(QDate(2025, 2, 5), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    CREPageItem *date = placeContent(&page, CREPageItem::KindLabel, 0, 0, 100, 20, QStringLiteral("#date"));
    page.recordIndex = 1;
    page.prefillData();
    QCOMPARE(date->text, QStringLiteral("02/05/2025"));
    // A valid record without pictures does reset the id, from 77 to -1. Otherwise the picture of
    // an earlier record would be drawn with the next one.
    QCOMPARE(pictures->pictureId, -1); // the second item has no pictures
}

void TestReportDraw::blockDrawnWithItsRecord()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    CREPage *card = doc.addBlock(QSizeF(100, 100), QStringLiteral("Card"));
    CREPageItem *pictures = placeContent(card, CREPageItem::KindImageList, 0, 0, 100, 100, QStringLiteral("pics"));
    pictures->slot = 1;
    CREPage *page = doc.currentPage;
    page->setPageSize(QSizeF(200, 100));
    // addBlockItem takes a position in view coordinates, so the wanted place on the page, (0, 0)
    // here and (100, 0) below, is mapped through the view transform first.
    CREPageItem *left = doc.addBlockItem(card, doc.calcDocViewTransform().map(QPointF(0, 0)).toPoint());
    left->blockPage = card;
    // The block is one shared page, so the record belongs to the reference. Drawing the reference
    // has to bring the block to this record before the block's own items can show its pictures.
    left->recordIndex = 0;
    CREPageItem *right = doc.addBlockItem(card, doc.calcDocViewTransform().map(QPointF(100, 0)).toPoint());
    right->blockPage = card;
    right->recordIndex = 0;
    right->recordMark = -1; // left empty by the print run
    const QImage image = render(*page, printMode(m_fx->data.get()), doc.style);
    // Slot 1 of record 0 is the green picture. The right half refers to the same block and record,
    // so only the mark of -1 can account for its staying white.
    QVERIFY(near(image.pixel(50, 50), Qt::green));
    QCOMPARE(image.pixelColor(150, 50), QColor(Qt::white));
    QCOMPARE(card->recordIndex, 0);

    // In the editor a reference shows its block's thumbnail.
    card->generateThumbnail(false);
    // Both pointers now refer to the same image, which the card made. The thumbnail has to be
    // generated first, since the pointer is copied as it stands at this moment.
    left->blockThumbnail = card->thumbnail;
    const QImage design = render(*page, editorMode(m_fx->data.get()), doc.style);
    QVERIFY(design.pixelColor(50, 50) != QColor(Qt::green));
}

void TestReportDraw::thumbnails()
{
    CREPage page(m_style, m_fx->data.get());
    page.backgroundMode = 0;
    page.backgroundColor = Qt::blue;
    page.generateThumbnail(true);
    QVERIFY(page.thumbnail);
    // The longer side becomes 256 and the other follows: 840 x 256 / 1188 = 181.01, so 181.
    QCOMPARE(page.thumbnail->size(), QSize(181, 256));
    // The argument true adds a black border on the outermost pixels, seen here in two opposite
    // corners. The call with false below must repaint the same image without it.
    QCOMPARE(page.thumbnail->pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(page.thumbnail->pixelColor(180, 255), QColor(Qt::black));
    QVERIFY(near(page.thumbnail->pixel(90, 128), Qt::blue, 2));
    QImage *first = page.thumbnail;
    page.generateThumbnail(false);
    QCOMPARE(page.thumbnail, first); // same size: reused
    QVERIFY(near(page.thumbnail->pixel(0, 128), Qt::blue, 2));
    page.setPageSize(QSizeF(400, 100));
    page.generateThumbnail(false);
    // A changed page shape needs a new image: 400 x 100 gives 256 x 64, now with the width as the
    // longer side.
    QCOMPARE(page.thumbnail->size(), QSize(256, 64));
}

void TestReportDraw::degenerateThumbnails_data()
{
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::newRow("0 x 0") << 0.0 << 0.0;
    // Positive and finite, but still too thin: 0.5 x 256 / 1188 is about 0.1 pixel. The row after
    // next has the same problem in the other direction, where 1e300 leaves nothing of the height.
    QTest::newRow("0.5 x 1188") << 0.5 << 1188.0;
    QTest::newRow("NaN x 1188") << std::numeric_limits<double>::quiet_NaN() << 1188.0;
    QTest::newRow("1e300 x 1188") << 1e300 << 1188.0;
    QTest::newRow("inf x inf") << std::numeric_limits<double>::infinity() << std::numeric_limits<double>::infinity();
    QTest::newRow("negative") << -840.0 << 1188.0;
}

void TestReportDraw::degenerateThumbnails()
{
    QFETCH(double, w);
    QFETCH(double, h);
    CREPage page(m_style, m_fx->data.get());
    placeContent(&page, CREPageItem::KindLabel, 0, 0, 10, 10, QStringLiteral("#text"))->staticText = true;
    // The fields are written directly, so the sizes reach the drawing code exactly as given, as
    // they might from a damaged file.
    page.width = w;
    page.height = h;
    page.generateThumbnail(true);
    QVERIFY(page.thumbnail);
    // Each such page gets a valid white image of one pixel, so code that shows thumbnails need not
    // deal with a missing or null one. The border is left out too, although it was asked for.
    QCOMPARE(page.thumbnail->size(), QSize(1, 1));
    QCOMPARE(page.thumbnail->pixelColor(0, 0), QColor(Qt::white));
    // Drawing such a page into a target draws nothing and stays finite.
    const QImage image = renderInto(page, QSize(50, 50), printMode(m_fx->data.get()), m_style, kSentinel);
    // Written as a negation so that NaN is included, since w > 0 is false for NaN. The rows 0.5 x
    // 1188 and 1e300 x 1188 have positive finite sides and are not checked here, as such a page
    // may legitimately leave marks in the target.
    if (!(w > 0 && std::isfinite(w)) || !(h > 0 && std::isfinite(h)))
        QCOMPARE(countInRow(image, 25, kSentinel), 50);
}

void TestReportDraw::boundBarcodeDecodes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("item");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Code 39") << 3 << 0 << QByteArray("CODE-39");
    QTest::newRow("QR Code") << 0 << 1 << QByteArray("4006381333931");
    // EAN-13 takes digits only, so this row uses record 1. Its last digit is the right check
    // digit: the first twelve, weighted 1 and 3 in turn, add up to 89, and 89 + 1 is a multiple of
    // 10.
    QTest::newRow("EAN-13") << 5 << 1 << QByteArray("4006381333931");
    QTest::newRow("Code 128") << 2 << 0 << QByteArray("CODE-39");
}

void TestReportDraw::boundBarcodeDecodes()
{
    QFETCH(int, type);
    QFETCH(int, item);
    QFETCH(QByteArray, expected);
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(400, 300));
    CREPageItem *barcode = placeContent(&page, CREPageItem::KindBarcode, 20, 20, 360, 260, QStringLiteral("code"));
    barcode->barcodeType = type;
    barcode->alignment = 4;
    page.recordIndex = item;
    page.prefillData();
    // Checked before decoding, so that a failure tells whether the binding or the drawing of the
    // bars went wrong.
    QCOMPARE(barcode->text.toUtf8(), expected);
    // Printed at four pixels per unit, like a page at about 400 dpi.
    const QImage image = renderInto(page, QSize(1600, 1200), printMode(m_fx->data.get()), m_style, Qt::white);
    // The reader sees only the picture, so this covers encoding, scaling and quiet space together,
    // independently of the program's own barcode code.
    QCOMPARE(pkZbarRead(image, m_dir.path()), expected);
}

void TestReportDraw::valuesPrintAsTyped()
{
    // A card picture of the second item, whose title carries markup.
    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(600, 60));
    CREPageItem *field = placeContent(&page, CREPageItem::KindRecordField, 0, 0, 600, 60, QStringLiteral("title"));
    field->font = QFont(QStringLiteral("Liberation Sans"));
    field->font.setPointSize(16);
    page.recordIndex = 1;
    page.prefillData();
    QCOMPARE(field->text, QStringLiteral("Tom & <b>Jerry</b>"));
    const QImage drawn = render(page, cardMode(m_fx->data.get()), m_style);

    // The same text laid out as plain text, nothing interpreted, at the
    // font's real size on the page (laid out six times larger).
    QImage plain(600, 60, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        QFont font = field->font;
        // A page unit is a quarter of a millimetre, 101.6 to the inch. 16 points are 16 x 101.6 /
        // 72 = 22.58 units, and six times that is rounded to 135 pixels. Rounding at the large
        // size keeps the error on the page small.
        font.setPixelSize(qRound(16 * 101.6 / 72 * 6));
        font.setStyleStrategy(QFont::PreferAntialias);
        doc.setDefaultFont(font);
        doc.setTextWidth(600 * 6);
        doc.setPlainText(field->text);
        QPainter painter(&plain);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(1 / 6.0, 1 / 6.0);
        // The scale is already set, so this shift counts in the large units: half of what the text
        // leaves free of 60 x 6 = 360, which centres it vertically.
        painter.translate(0, (60 * 6 - doc.size().height()) / 2);
        doc.drawContents(&painter);
    }
    const QRect a = inkBox(drawn);
    const QRect b = inkBox(plain);
    QVERIFY(!a.isNull());
    // The two layouts need only agree within a few pixels. The check that follows gives this its
    // weight, as interpreted tags would make the text narrower by far more than the tolerance.
    QVERIFY2(std::abs(a.width() - b.width()) <= 3 && std::abs(a.left() - b.left()) <= 2,
             qPrintable(QString("%1 vs %2").arg(a.width()).arg(b.width())));

    // Interpreted markup would have dropped the tags: much narrower.
    field->text = QStringLiteral("Tom & Jerry");
    const QRect c = inkBox(render(page, cardMode(m_fx->data.get()), m_style));
    QVERIFY(a.width() > c.width() + 40);
}

void TestReportDraw::searchMarkOnlyWhenHighlighting()
{
    CDataFile::sFormulaElement search;
    search.value = QStringLiteral("Dune");
    search.op = CDataFile::FOP_CONTAINS;
    // Marking needs two things in the local data, a condition and an active filter. The last check
    // of this test switches off only the filter and expects the marks to vanish although the
    // condition is still there.
    m_fx->data->local.search.conditions = {search};
    m_fx->data->local.activeFilter = 1;

    CREPage page(m_style, m_fx->data.get());
    page.setPageSize(QSizeF(300, 60));
    placeContent(&page, CREPageItem::KindRecordField, 0, 0, 300, 60, QStringLiteral("title"));
    page.recordIndex = 0;
    page.prefillData();
    const QColor mark(0xF6, 0xCA, 0x29);
    auto marked = [&](bool on, CDataFile::sFormulaElement *condition) {
        page.highlightOn = on;
        page.highlight = condition;
        const QImage image = render(page, cardMode(m_fx->data.get()), m_style);
        int n = 0;
        // Adds up the pixels of exactly the mark colour over the whole picture. Those under the
        // letters or blended at the edges are missed, so the tests ask for more than 50 and not
        // for a fixed number.
        for (int y = 0; y < image.height(); ++y)
            n += countInRow(image, y, mark);
        return n;
    };
    // A null condition sets no limit, so a field is marked wherever the search text occurs.
    QVERIFY(marked(true, nullptr) > 50);
    QCOMPARE(marked(false, nullptr), 0);

    // With a condition, only the fields it covers are marked.
    CDataFile::sFormulaElement covers;
    // A condition can name its fields by id in the text list, with field at -1, or by position in
    // the collection, as byPosition does. Either way alone must be enough.
    covers.texts = QStringList{QStringLiteral("title")};
    covers.field = -1;
    QVERIFY(marked(true, &covers) > 50);
    CDataFile::sFormulaElement byPosition;
    byPosition.field = m_fx->field(QStringLiteral("title"));
    QVERIFY(marked(true, &byPosition) > 50);
    CDataFile::sFormulaElement elsewhere;
    elsewhere.texts = QStringList{QStringLiteral("code")};
    elsewhere.field = m_fx->field(QStringLiteral("code"));
    // The title still contains the search text, but this condition covers only the code field, by
    // id and by position, so nothing may be marked.
    QCOMPARE(marked(true, &elsewhere), 0);

    // No active search: nothing to mark.
    m_fx->data->local.activeFilter = 0;
    // The null condition also takes the pointer to a local variable out of the page again.
    QCOMPARE(marked(true, nullptr), 0);
}

void TestReportDraw::badDocuments_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("block referencing itself") << "self";
    QTest::newRow("two blocks referencing each other") << "mutual";
    QTest::newRow("zero-size items and page") << "zero";
    QTest::newRow("reference naming no block") << "noblock";
    QTest::newRow("record index past the items") << "pastend";
    QTest::newRow("empty collection") << "empty";
    QTest::newRow("NaN and huge sizes") << "nan";
}

void TestReportDraw::badDocuments()
{
    QFETCH(QString, fault);
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    CREPage *page = doc.currentPage;
    page->setPageSize(QSizeF(200, 200));
    CREPage *a = doc.addBlock(QSizeF(200, 200), QStringLiteral("A"));
    CREPage *b = doc.addBlock(QSizeF(200, 200), QStringLiteral("B"));
    // Builds a reference by hand, with no check for cycles, so that a block can be put on itself.
    // The block pointer and the record are filled in as a print run would do.
    auto reference = [&](CREPage *on, CREPage *to, double x, double y, double size) {
        CREPageItem *ref = placeContent(on, CREPageItem::KindBlock, x, y, size, size, CReportPE::blockKey(to));
        ref->blockPage = to;
        ref->recordIndex = 0;
        return ref;
    };
    // The page to draw, which a fault may replace. In the self case it is the block, so that the
    // cycle shows at the first level.
    CREPage *drawn = page;
    bool outline = false; // the inner reference shows as an outline
    int record = 0;
    if (fault == QLatin1String("self")) {
        // The block contains itself at half size. Drawing it again inside itself would never end,
        // so the inner reference must come out as a plain outline 100 units square.
        reference(a, a, 50, 50, 100);
        reference(page, a, 0, 0, 200);
        drawn = a;
        outline = true;
    } else if (fault == QLatin1String("mutual")) {
        // Here the cycle closes one step later: the page draws A, A draws B, and B refers to A,
        // which is still being drawn. Only this last reference, 100 units square, becomes an
        // outline.
        reference(a, b, 0, 0, 200);
        reference(b, a, 50, 50, 100);
        reference(page, a, 0, 0, 200);
        outline = true;
    } else if (fault == QLatin1String("zero")) {
        placeContent(page, CREPageItem::KindRecordField, 10, 10, 0, 0, QStringLiteral("title"));
        placeContent(page, CREPageItem::KindImageList, 10, 10, 0, 0, QStringLiteral("pics"));
        placeContent(page, CREPageItem::KindBarcode, 10, 10, 0, 0, QStringLiteral("code"));
        placeContent(page, CREPageItem::KindIcon, 10, 10, 0, 0, QStringLiteral("icon"));
        reference(page, a, 10, 10, 0);
        // The block has no size either, so fitting it into its reference would divide zero by
        // zero.
        a->setPageSize(QSizeF(0, 0));
    } else if (fault == QLatin1String("noblock")) {
        CREPageItem *ref = placeContent(page, CREPageItem::KindBlock, 0, 0, 200, 200, QStringLiteral("123"));
        // The item has a key and a slot number, but no block page is set, so there is nothing to
        // draw.
        ref->slot = 9;
        ref->recordIndex = 0;
    } else if (fault == QLatin1String("pastend")) {
        record = 2;
        // The text is cleared because binding leaves it alone for an invalid record, and leftover
        // design text would count as ink further down.
        placeContent(page, CREPageItem::KindRecordField, 0, 0, 200, 200, QStringLiteral("title"))->text.clear();
        reference(page, a, 0, 0, 200)->recordIndex = 99;
        placeContent(a, CREPageItem::KindImageList, 0, 0, 200, 200, QStringLiteral("pics"));
    } else if (fault == QLatin1String("empty")) {
        // Removes the records, so even index 0 is now past the end.
        m_fx->data->clearDoc();
        placeContent(page, CREPageItem::KindRecordField, 0, 0, 200, 200, QStringLiteral("title"))->text.clear();
        placeContent(page, CREPageItem::KindImageList, 0, 0, 200, 200, QStringLiteral("pics"));
    } else if (fault == QLatin1String("nan")) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        CREPageItem *field = placeContent(page, CREPageItem::KindRecordField, 0, 0, 200, 200, QStringLiteral("title"));
        field->size = QSizeF(nan, 1e300);
        field->owner->renderScale = nan;
        CREPageItem *pictures = placeContent(page, CREPageItem::KindImageList, 0, 0, 200, 200, QStringLiteral("pics"));
        pictures->size = QSizeF(1e300, 1e300);
        CREPageItem *icons = placeContent(page, CREPageItem::KindIcon, 0, 0, 200, 200, QStringLiteral("icon"));
        icons->size = QSizeF(nan, nan);
        page->renderScale = nan;
        page->moveToPage(field->owner);
        page->moveToPage(pictures->owner);
        // Moving an item of impossible size onto the page must end in a usable position, because a
        // transform with NaN or infinity would spoil whatever is drawn with it.
        QVERIFY(std::isfinite(pictures->owner->transform.dx()));
        placeContent(page, CREPageItem::KindBarcode, 0, 0, 200, 200, QStringLiteral("code"))->size = QSizeF(-5, nan);
        // Numbers a damaged file may hold, shown in the editor.
        placeContent(page, CREPageItem::KindImageList, 0, 0, 200, 200, QStringLiteral("pics"))->slot = INT_MAX;
        // The editor shows the order plus one, as with order 2 and "#3", and INT_MAX + 1 does not
        // fit into an int.
        placeContent(page, CREPageItem::KindBlock, 0, 0, 200, 200)->order = INT_MAX;
    }
    drawn->recordIndex = record;
    drawn->pageNumber = 1;
    drawn->prefillData();
    const QImage printed = render(*drawn, printMode(m_fx->data.get()), doc.style);
    const QImage card = render(*drawn, cardMode(m_fx->data.get()), doc.style);
    const QImage design = render(*drawn, editorMode(m_fx->data.get()), doc.style);
    // The design picture is only required to exist. Placeholders, icons and boundaries are allowed
    // there, so its pixels are not counted as they are for print and card.
    QVERIFY(!design.isNull());
    for (const QImage &image : {printed, card}) {
        int marks = 0;
        int others = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (pixel == qRgb(255, 255, 255))
                    continue;
                // Neutral pixels with channels up to 50 + 110 = 160 are taken as part of an
                // outline. Anything else that is not white, such as a picture or a coloured field,
                // counts as content that should not be there.
                if (near(pixel, QColor(50, 50, 50), 110) && qRed(pixel) == qGreen(pixel))
                    ++marks;
                else
                    ++others;
            }
        QCOMPARE(others, 0);
        // An outline 100 units square has about 4 x 100 = 400 pixels at one pixel wide and about
        // 800 at two, so 300 to 900 allows for exactly one. A second nested outline or a filled
        // area would leave this range.
        if (outline)
            QVERIFY2(marks >= 300 && marks <= 900, qPrintable(QString::number(marks)));
        else
            QCOMPARE(marks, 0);
    }
    drawn->generateThumbnail(true);
    QVERIFY(drawn->thumbnail && !drawn->thumbnail->isNull());
    // Pages carry a mark while they are being drawn. It has to be cleared again on all three
    // pages, even where a cycle was cut short, or a finished page would still count as being
    // drawn.
    QVERIFY(!a->isDrawing() && !b->isDrawing() && !page->isDrawing());
}

void TestReportDraw::shippedDataCard()
{
    // A card with the pictures of the program data as shipped: a field in the
    // editor, its thumbnail and the bound picture.
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    CREPage *card = doc.addBlock(QSizeF(320, 200), QStringLiteral("Card"));
    // Set before the items are added, because the view transform used for their positions is taken
    // from the document as it stands then.
    doc.currentPage = card;
    CREPageItem *title = doc.addDataItem(QStringLiteral("Title"), doc.calcDocViewTransform().map(QPointF(10, 10)).toPoint(), QSize(300, 40));
    title->fieldId = QStringLiteral("title");
    CREPageItem *icon = doc.addDataItem(QStringLiteral("Icon"), doc.calcDocViewTransform().map(QPointF(10, 60)).toPoint(), QSize(120, 120));
    // The item is made as a plain data item and then turned into another kind. Kind and field id
    // have to be in place before prefillData, which binds by both.
    icon->kind = CREPageItem::KindIcon;
    icon->fieldId = QStringLiteral("icon");
    CREPageItem *qr = doc.addDataItem(QString(), doc.calcDocViewTransform().map(QPointF(190, 60)).toPoint(), QSize(120, 120));
    qr->kind = CREPageItem::KindBarcode;
    qr->fieldId = QStringLiteral("code");
    qr->alignment = 4;

    card->generateThumbnail(true);
    // 320 units become 256 pixels, a factor of 0.8, and 200 x 0.8 = 160.
    QCOMPARE(card->thumbnail->size(), QSize(256, 160));
    card->recordIndex = 0;
    card->pageNumber = 1;
    card->prefillData();
    // No icon pictures given: the placeholder of the program data.
    QCOMPARE(icon->iconSource, &card->placeholderPictures);
    // Two pixels per unit. The probes below use this factor: the icon at (10, 60) with size 120 is
    // the area from (20, 120) with size 240, and the title of 300 x 40 at (10, 10) becomes 600 x
    // 80 at (20, 20).
    const QImage image = renderInto(*card, QSize(640, 400), cardMode(m_fx->data.get()), doc.style, Qt::white);
    if (qEnvironmentVariableIsSet("PK_SCREENSHOT_DIR")) {
        image.save(qEnvironmentVariable("PK_SCREENSHOT_DIR") + QStringLiteral("/report-card.png"));
        card->thumbnail->save(qEnvironmentVariable("PK_SCREENSHOT_DIR") + QStringLiteral("/report-card-thumb.png"));
    }
    QCOMPARE(pkZbarRead(image, m_dir.path()), QByteArray("CODE-39"));
    QVERIFY(!inkBox(image.copy(20, 120, 240, 240)).isNull()); // the placeholder icon
    QVERIFY(!inkBox(image.copy(20, 20, 600, 80)).isNull());   // the title
}

PK_TEST_MAIN(TestReportDraw)
#include "tst_reportdraw.moc"
