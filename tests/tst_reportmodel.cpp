// The report document: a new document, clearing, placing data, picture and
// block objects at view points, sizes, rotation, moving and page limits.
#include <QApplication>
#include <QPainterPath>
#include <QtTest>

#include <cmath>

#include "collection/background.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "report/style.h"
#include "reportfixture.h"
#include "testenv.h"

namespace {

// The view point that shows page point p.
QPoint viewPointOf(CReportPE &doc, QPointF p)
{
    // toPoint() rounds to whole pixels, so mapping the result back can miss p by up to half a
    // pixel on each axis.
    return doc.calcDocViewTransform().map(p).toPoint();
}

// The place on the page is kept in the transform of the owning frame, not in the content, so the
// content must have an owner.
QPointF positionOf(const CREPageItem *content)
{
    return QPointF(content->owner->transform.dx(), content->owner->transform.dy());
}

} // namespace

// Tests the document CReportPE and, below it, pages and items without any mouse input.
// Whole-document tests place objects through the add functions, which take view points, while the
// page tests build a bare CREPage and put content on it at page coordinates with placeContent. In
// both cases content sits inside a frame item, its owner, which carries the position; checks
// therefore go from the content to its owner. The fixture is shared by all tests, but each one
// makes its own document, page or item.
class TestReportModel : public QObject
{
    Q_OBJECT
private slots:
    void newDocument();
    void clearAndNewReport();
    void pagesAndBlocksKeepTheCurrentPage();
    void pictureObjects_data();
    void pictureObjects();
    void dataObjectPlacement_data();
    void dataObjectPlacement();
    void blockObjects_data();
    void blockObjects();
    void blockReferenceOrderAndSlot();
    void boundSize_data();
    void boundSize();
    void rotation_data();
    void rotation();
    void rotationTurnsTheOutlineAboutItsCentre();
    void moveWithZeroScaleStaysFinite();
    void moveToPage_data();
    void moveToPage();
    void setPageSizePullsItemsInside();
    void hitTestingAndSelection();
    void backgroundRecordRoundTrip();

private:
    // Documents, pages and items get plain pointers into it, so it has to outlive them; they are
    // all locals of the test functions.
    CReportFixture m_fx;
};

void TestReportModel::newDocument()
{
    CReportPE doc(m_fx.data.get(), &m_fx.settings);
    QCOMPARE(doc.reportName, QStringLiteral("New report"));
    QCOMPARE(doc.fileName, QStringLiteral("untitled.pkr"));
    QCOMPARE(doc.reports.size(), 1);
    QCOMPARE(doc.reports.first()->pages.size(), 1);
    CREPage *page = doc.reports.first()->pages.first();
    QCOMPARE(doc.currentPage, page);
    QCOMPARE(page->width, 840.0);
    QCOMPARE(page->height, 1188.0);
    QCOMPARE(page->name, QStringLiteral("Untitled"));
    QCOMPARE(int(page->backgroundMode), -1);
    QCOMPARE(page->backgroundColor, QColor(255, 255, 255));
    QVERIFY(page->items.isEmpty());
    QVERIFY(doc.blocks.isEmpty());
    QCOMPARE(doc.gridOn, 1);
    QCOMPARE(doc.snapOn, 1);
    QCOMPARE(doc.gridStepX, 10.0);
    QCOMPARE(doc.gridStepY, 10.0);
    QCOMPARE(doc.zoom, 0.75);
    QCOMPARE(doc.dropPoint, QPointF(0, 0));
    QVERIFY(doc.drawMode->boundaries);
    QVERIFY(!doc.drawMode->preview);
    QVERIFY(!doc.drawMode->withData);
    // The document draws from the very data it was given and not from a copy.
    QCOMPARE(doc.drawMode->file, m_fx.data.get());
    QCOMPARE(doc.style->page.boundaryColor, QColor(180, 180, 180));
    // The pictures come from the program data as shipped.
    QVERIFY(!doc.style->page.dataFieldIcon.isNull());
    QVERIFY(!doc.style->page.dataFieldTitleIcon.isNull());
    QVERIFY(!doc.style->page.picturePlaceholder.isNull());
    QVERIFY(!doc.style->page.rotateImage.isNull());
    QCOMPARE(page->placeholderPictures.size(), 1);
    QVERIFY(!page->placeholderPictures.first().isNull());

    // A new item has the documented defaults.
    CREPageItem item(m_fx.data.get());
    QCOMPARE(item.font.family(), QStringLiteral("Times"));
    QCOMPARE(item.font.pointSize(), 16);
    QCOMPARE(item.font.weight(), int(QFont::Normal));
    QCOMPARE(item.alignment, 1);
    QCOMPARE(item.fit, 1);
    QCOMPARE(item.pictureId, -1);
    QCOMPARE(item.recordIndex, -1);
    QCOMPARE(item.penWidth, 1.0);
    QVERIFY(item.reservedFlag);
    QCOMPARE(item.recordMark, 0);
}

void TestReportModel::clearAndNewReport()
{
    CReportPE doc(m_fx.data.get(), &m_fx.settings);
    doc.addBlock(QSizeF(100, 100), QStringLiteral("Card"));
    doc.addPage(QSizeF(840, 1188), QStringLiteral("Second"));
    doc.addDataItem(QStringLiteral("Title"), QPoint(50, 50), QSize(100, 20));
    // These three differ from the defaults 0.75, 1 and "New report", so the checks can tell a
    // value that was kept from one that was reset.
    doc.zoom = 1.5;
    doc.gridOn = 0;
    doc.reportName = QStringLiteral("Mine");
    doc.clear();
    QVERIFY(doc.reports.isEmpty());
    QVERIFY(doc.blocks.isEmpty());
    QVERIFY(!doc.currentPage);
    // Names and view settings stay until a new report is made.
    QCOMPARE(doc.reportName, QStringLiteral("Mine"));
    QCOMPARE(doc.zoom, 1.5);
    // Nothing can be placed without a current page.
    QVERIFY(!doc.addDataItem(QStringLiteral("x"), QPoint(0, 0), QSize(10, 10)));
    // A page needs a report to go into, and clear() has removed the last one.
    QVERIFY(!doc.addPage(QSizeF(10, 10), QStringLiteral("x")));

    // Brings back one report with one page, makes that page current and resets what clear() had
    // left alone.
    doc.newReport();
    QCOMPARE(doc.reports.size(), 1);
    QCOMPARE(doc.reports.first()->pages.size(), 1);
    QCOMPARE(doc.currentPage, doc.reports.first()->pages.first());
    QCOMPARE(doc.reportName, QStringLiteral("New report"));
    QCOMPARE(doc.zoom, 0.75);
    QCOMPARE(doc.gridOn, 1);
}

void TestReportModel::pagesAndBlocksKeepTheCurrentPage()
{
    CReportPE doc(m_fx.data.get(), &m_fx.settings);
    CREPage *first = doc.currentPage;
    CREPage *block = doc.addBlock(QSizeF(300, 200), QStringLiteral("Card"));
    CREPage *page = doc.addPage(QSizeF(600, 400), QStringLiteral("Wide"));
    // Adding hands back the new page but does not switch to it; the caller decides what is shown.
    QCOMPARE(doc.currentPage, first);
    QCOMPARE(doc.blocks, QVector<CREPage *>{block});
    QCOMPARE(doc.reports.first()->pages.last(), page);
    QCOMPARE(block->width, 300.0);
    QCOMPARE(block->name, QStringLiteral("Card"));
    QCOMPARE(page->height, 400.0);
    // The style is shared by pointer, not copied for each page.
    QCOMPARE(page->style, doc.style);
    // The key tells two pages apart and stays the same when asked for again.
    QVERIFY(CReportPE::blockKey(block) != CReportPE::blockKey(first));
    QCOMPARE(CReportPE::blockKey(block), CReportPE::blockKey(block));
}

void TestReportModel::pictureObjects_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSizeF>("object");

    // Two steps: the longer side of the picture is first cut to 1024, then the stored picture is
    // fitted into 210 x 297, a quarter of the page each way. Here 210 * 500 / 1024 = 102.5, cut to
    // 102.
    QTest::newRow("2048 x 1000 halved") << QSize(2048, 1000) << QSize(1024, 500) << QSizeF(210, 102);
    QTest::newRow("1024 x 1024 kept") << QSize(1024, 1024) << QSize(1024, 1024) << QSizeF(210, 210);
    // One pixel too wide is enough to scale: 10 * 1024 / 1025 = 9.99 is cut to 9, and the object
    // height 1.85 to 1.
    QTest::newRow("1025 wide scaled") << QSize(1025, 10) << QSize(1024, 9) << QSizeF(210, 1);
    // The limit of 1024 only shrinks the stored picture, but the object on the page is also
    // enlarged to its box.
    QTest::newRow("100 x 100 enlarged") << QSize(100, 100) << QSize(100, 100) << QSizeF(210, 210);
    QTest::newRow("tall") << QSize(1000, 2048) << QSize(500, 1024) << QSizeF(145, 297);
    // Both heights would be cut to 0, so each is kept at 1 or more.
    QTest::newRow("one pixel line") << QSize(3000, 1) << QSize(1024, 1) << QSizeF(210, 1);
}

void TestReportModel::pictureObjects()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, stored);
    QFETCH(QSizeF, object);
    CReportPE doc(m_fx.data.get(), &m_fx.settings);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::red);
    CREPageItem *content = doc.addImageItem(image, viewPointOf(doc, QPointF(10, 10)));
    QVERIFY(content);
    QCOMPARE(content->kind, int(CREPageItem::KindPicture));
    QCOMPARE(content->image.size(), stored);
    QCOMPARE(image.size(), stored); // the caller's picture is replaced too
    QCOMPARE(content->size, object);
    QCOMPARE(content->owner->size, object);
    // The frame and its content point at each other and have the same size; code that changes one
    // has to keep the other in step.
    QCOMPARE(content->owner->kind, int(CREPageItem::KindFrame));
    QCOMPARE(content->owner->child, content);
    QVERIFY(content->owner->noScaleHandles);
    QCOMPARE(content->owner->shape.boundingRect(), QRectF(QPointF(0, 0), object));

    // A null picture gives a null result and leaves the page as it was, with the one object from
    // above.
    QImage none;
    QVERIFY(!doc.addImageItem(none, QPoint(0, 0)));
    QCOMPARE(doc.currentPage->items.size(), 1);
}

void TestReportModel::dataObjectPlacement_data()
{
    QTest::addColumn<QPointF>("pagePoint");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPointF>("expected");

    // New objects stay within 839 x 1187, one less than the page each way: 839 - 150 = 689, and in
    // the third row 1187 - 25 = 1162.
    QTest::newRow("past the right edge") << QPointF(800, 100) << QSize(150, 25) << QPointF(689, 100);
    QTest::newRow("negative position") << QPointF(-50, -30) << QSize(150, 25) << QPointF(0, 0);
    QTest::newRow("past the bottom") << QPointF(100, 1180) << QSize(150, 25) << QPointF(100, 1162);
    QTest::newRow("inside") << QPointF(300, 400) << QSize(150, 25) << QPointF(300, 400);
    // The right limit would be 839 - 900 = -61. The left edge takes precedence, so x is 0 and the
    // object sticks out on the right.
    QTest::newRow("wider than the page") << QPointF(10, 10) << QSize(900, 25) << QPointF(0, 10);
}

void TestReportModel::dataObjectPlacement()
{
    QFETCH(QPointF, pagePoint);
    QFETCH(QSize, size);
    QFETCH(QPointF, expected);
    CReportPE doc(m_fx.data.get(), &m_fx.settings);
    doc.resize(900, 700);
    CREPageItem *content = doc.addDataItem(QStringLiteral("Title"), viewPointOf(doc, pagePoint), size);
    QVERIFY(content);
    QCOMPARE(content->kind, int(CREPageItem::KindRecordField));
    QCOMPARE(content->text, QStringLiteral("Title"));
    QCOMPARE(content->size, QSizeF(size));
    // The view point is whole pixels: a page position within one pixel.
    const QPointF at = positionOf(content);
    // One pixel is 1 / 0.75 = 1.33 page units at the default zoom, which is the most the rounded
    // view point may cost.
    QVERIFY2(std::fabs(at.x() - expected.x()) < 1.0 / doc.zoom + 1e-9, qPrintable(QString::number(at.x())));
    QVERIFY2(std::fabs(at.y() - expected.y()) < 1.0 / doc.zoom + 1e-9, qPrintable(QString::number(at.y())));
    // A position that was pushed to a limit no longer depends on the rounded view point, so it has
    // to match exactly.
    if (expected.x() == 689 || expected.x() == 0)
        QCOMPARE(at.x(), expected.x());
    if (expected.y() == 1162 || expected.y() == 0)
        QCOMPARE(at.y(), expected.y());
    // New objects go to the end of the list, which is the front of the page.
    QCOMPARE(doc.currentPage->items.last(), content->owner);
}

void TestReportModel::blockObjects_data()
{
    QTest::addColumn<QSizeF>("block");
    QTest::addColumn<QSizeF>("object");

    // Scale 0.839 gives 839 x 419.5; sizes are cut to whole units, as in the third row, where
    // nothing is scaled.
    QTest::newRow("1000 x 500 fitted") << QSizeF(1000, 500) << QSizeF(839, 419);
    QTest::newRow("839 wide takes the fit step") << QSizeF(839, 100) << QSizeF(839, 100);
    QTest::newRow("small block kept") << QSizeF(400.7, 300.2) << QSizeF(400, 300);
    // The height decides: 1187 / 2374 = 0.5.
    QTest::newRow("tall block fitted") << QSizeF(100, 2374) << QSizeF(50, 1187);
}

void TestReportModel::blockObjects()
{
    QFETCH(QSizeF, block);
    QFETCH(QSizeF, object);
    CReportPE doc(m_fx.data.get(), &m_fx.settings);
    CREPage *card = doc.addBlock(block, QStringLiteral("Card"));
    CREPageItem *content = doc.addBlockItem(card, QPoint(20, 20));
    QVERIFY(content);
    QCOMPARE(content->kind, int(CREPageItem::KindBlock));
    QCOMPARE(content->size, object);
    // Linking is the caller's work.
    QVERIFY(!content->blockPage);
    QVERIFY(!content->blockThumbnail);
    QVERIFY(content->fieldId.isEmpty());
}

void TestReportModel::blockReferenceOrderAndSlot()
{
    CReportPE doc(m_fx.data.get(), &m_fx.settings);
    CREPage *a = doc.addBlock(QSizeF(100, 100), QStringLiteral("A"));
    CREPage *b = doc.addBlock(QSizeF(100, 100), QStringLiteral("B"));
    doc.addDataItem(QStringLiteral("x"), QPoint(30, 30), QSize(10, 10));
    CREPageItem *first = doc.addBlockItem(a, QPoint(30, 30));
    CREPageItem *second = doc.addBlockItem(b, QPoint(30, 30));
    CREPageItem *third = doc.addBlockItem(b, QPoint(30, 30));
    // The order counts only the block objects on the page; the data object placed before them does
    // not use up a number.
    QCOMPARE(first->order, 0);
    QCOMPARE(second->order, 1);
    QCOMPARE(third->order, 2);
    // The slot is the index of the block in doc.blocks, A at 0 and B at 1, so two objects of the
    // same block share it.
    QCOMPARE(first->slot, 0);
    QCOMPARE(third->slot, 1);

    CREPage stray(doc.style, m_fx.data.get());
    // A page that is not among the blocks also gets slot 0, the same as A, so the slot alone does
    // not prove that a block belongs to the document.
    CREPageItem *outside = doc.addBlockItem(&stray, QPoint(30, 30));
    QCOMPARE(outside->slot, 0);
    QVERIFY(!doc.addBlockItem(nullptr, QPoint(30, 30)));
    // One data object and four block objects; the call with a null block added nothing.
    QCOMPARE(doc.currentPage->items.size(), 5);
}

void TestReportModel::boundSize_data()
{
    QTest::addColumn<QSizeF>("given");
    QTest::addColumn<QSizeF>("stored");
    // A side of 0 takes over the length of the other, giving a square; only when both are 0 does
    // the size stay empty.
    QTest::newRow("(0, 5)") << QSizeF(0, 5) << QSizeF(5, 5);
    QTest::newRow("(3, 0)") << QSizeF(3, 0) << QSizeF(3, 3);
    QTest::newRow("(0, 0)") << QSizeF(0, 0) << QSizeF(0, 0);
    QTest::newRow("(7, 9)") << QSizeF(7, 9) << QSizeF(7, 9);
}

void TestReportModel::boundSize()
{
    QFETCH(QSizeF, given);
    QFETCH(QSizeF, stored);
    CREPageItem item(m_fx.data.get());
    item.setBoundSize(given);
    QCOMPARE(item.size, stored);
}

void TestReportModel::rotation_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("record");
    QTest::addColumn<double>("expected");
    // Sums are brought back into one turn: 380 becomes 20 and, in the next row, -20 becomes 340.
    QTest::newRow("350 + 30") << 350.0 << 30.0 << true << 20.0;
    QTest::newRow("10 - 30") << 10.0 << -30.0 << true << 340.0;
    // Only values above 360 wrap, so 360 and 0 can both stand for an unturned object.
    QTest::newRow("exactly 360 stays") << 330.0 << 30.0 << true << 360.0;
    QTest::newRow("not recorded") << 10.0 << 45.0 << false << 10.0;
}

void TestReportModel::rotation()
{
    QFETCH(double, start);
    QFETCH(double, angle);
    QFETCH(bool, record);
    QFETCH(double, expected);
    CReportPE doc(m_fx.data.get(), &m_fx.settings);
    CREPageItem *content = doc.addDataItem(QStringLiteral("x"), QPoint(30, 30), QSize(100, 50));
    CREPageItem *frame = content->owner;
    // Set directly to have a starting angle without turning the outline. Frame and content get the
    // same value, because rotate() on the frame updates both.
    frame->rotation = start;
    content->rotation = start;
    const QTransform before = frame->transform;
    frame->rotate(angle, record);
    QCOMPARE(frame->rotation, expected);
    QCOMPARE(content->rotation, expected);
    // Turning changes the outline and the stored angle; the transform, and with it the position,
    // stays untouched.
    QCOMPARE(frame->transform, before);
}

void TestReportModel::rotationTurnsTheOutlineAboutItsCentre()
{
    CREPageItem frame(m_fx.data.get());
    QPainterPath outline;
    outline.addRect(QRectF(0, 0, 100, 50));
    frame.setShape(outline);
    // The centre (50, 25) stays in place while the sides swap to 50 x 100, so the box now starts
    // at (50 - 25, 25 - 50) = (25, -25). The outline turns even though the angle is not recorded.
    frame.rotate(90, false);
    const QRectF turned = frame.shape.boundingRect();
    QVERIFY(std::fabs(turned.x() - 25) < 1e-9);
    QVERIFY(std::fabs(turned.y() + 25) < 1e-9);
    QVERIFY(std::fabs(turned.width() - 50) < 1e-9);
    QVERIFY(std::fabs(turned.height() - 100) < 1e-9);
}

void TestReportModel::moveWithZeroScaleStaysFinite()
{
    CREPageItem frame(m_fx.data.get());
    // The horizontal scale is 0 and the offset (5, 5). A move that divides by the scale would give
    // infinity or NaN on that axis.
    frame.transform = QTransform(0, 0, 0, 2, 5, 5);
    frame.move(10, 10);
    QVERIFY(std::isfinite(frame.transform.dx()));
    QVERIFY(std::isfinite(frame.transform.dy()));
    QCOMPARE(frame.transform.dx(), 5.0); // the flat axis stays put
    QCOMPARE(frame.transform.dy(), 15.0);

    CREPageItem scaled(m_fx.data.get());
    scaled.transform = QTransform::fromScale(2, -4);
    scaled.move(10, 20);
    // The distance is in page units whatever the size of the scale: 10 stays 10 at scale 2, and 20
    // becomes -20 at scale -4.
    QCOMPARE(scaled.transform.dx(), 10.0);
    QCOMPARE(scaled.transform.dy(), -20.0); // the mirrored axis follows the sign of the scale
}

void TestReportModel::moveToPage_data()
{
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("inside stays") << QPointF(10, 10) << QSizeF(100, 100) << QPointF(10, 10);
    QTest::newRow("left and top") << QPointF(-20, -30) << QSizeF(100, 100) << QPointF(0, 0);
    // The limit here is the full page, 840 - 100 = 740 and 1188 - 100 = 1088, not one unit less as
    // when an object is newly placed.
    QTest::newRow("right and bottom") << QPointF(800, 1150) << QSizeF(100, 100) << QPointF(740, 1088);
    // It reaches from -10 to 850 and so past both edges. No shift could bring it inside, and it is
    // left where it is.
    QTest::newRow("wider than the page, both sides") << QPointF(-10, 0) << QSizeF(860, 10) << QPointF(-10, 0);
}

void TestReportModel::moveToPage()
{
    QFETCH(QPointF, at);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, expected);
    CStyle style;
    CREPage page(&style, m_fx.data.get());
    CREPageItem *content = placeContent(&page, CREPageItem::KindShape, at.x(), at.y(), size.width(), size.height());
    page.moveToPage(content->owner);
    QCOMPARE(positionOf(content), expected);
}

void TestReportModel::setPageSizePullsItemsInside()
{
    CStyle style;
    CREPage page(&style, m_fx.data.get());
    CREPageItem *a = placeContent(&page, CREPageItem::KindShape, 700, 1000, 100, 100);
    CREPageItem *b = placeContent(&page, CREPageItem::KindShape, 10, 10, 50, 50);
    CREPageItem *c = placeContent(&page, CREPageItem::KindShape, 350, 20, 100, 100);
    // Each axis is handled on its own: a moves on both, c only across to 400 - 100 = 300, and b
    // already fits.
    page.setPageSize(QSizeF(400, 300));
    QCOMPARE(page.width, 400.0);
    QCOMPARE(page.height, 300.0);
    QCOMPARE(positionOf(a), QPointF(300, 200));
    QCOMPARE(positionOf(b), QPointF(10, 10));
    QCOMPARE(positionOf(c), QPointF(300, 20));
}

void TestReportModel::hitTestingAndSelection()
{
    // The page keeps a pointer to the style, so the style is declared first and destroyed last.
    CStyle style;
    CREPage page(&style, m_fx.data.get());
    CREPageItem *back = placeContent(&page, CREPageItem::KindShape, 0, 0, 100, 100)->owner;
    CREPageItem *front = placeContent(&page, CREPageItem::KindShape, 50, 50, 100, 100)->owner;
    QList<CREPageItem *> hits;
    QVERIFY(page.getObjectsList(QPointF(75, 75), hits));
    // Hits come front to back, the reverse of the order in which the objects were placed, so the
    // first one is what the user sees at that point.
    QCOMPARE(hits, (QList<CREPageItem *>{front, back}));
    QVERIFY(page.getObjectsList(QPointF(20, 20), hits));
    QCOMPARE(hits, QList<CREPageItem *>{back});
    QVERIFY(!page.getObjectsList(QPointF(500, 500), hits));
    // The list still held back from the call before; a miss has to empty it.
    QVERIFY(hits.isEmpty());

    front->selected = true;
    // Starts with an object that is not selected, to show that the call replaces the contents and
    // does not add to them.
    QList<CREPageItem *> selected{back};
    page.getSelected(selected, false);
    QCOMPARE(selected, QList<CREPageItem *>{front});
    // With true the selection is ignored: all objects come back in page order, back first, the
    // opposite of the hit list.
    page.getSelected(selected, true);
    QCOMPARE(selected, (QList<CREPageItem *>{back, front}));
}

void TestReportModel::backgroundRecordRoundTrip()
{
    CStyle style;
    CREPage page(&style, m_fx.data.get());
    background none = page.getBackground();
    // Without a background the page holds -1, which reads as 255 in the unsigned mode of the
    // record.
    QCOMPARE(int(none.mode), 255);
    background picture;
    picture.mode = 2;
    picture.color = Qt::blue;
    picture.image = colourSquare(Qt::red, 4);
    page.setBackground(picture);
    QCOMPARE(int(page.backgroundMode), 2);
    QCOMPARE(page.backgroundColor, QColor(Qt::blue));
    QCOMPARE(page.backgroundImage.size(), QSize(4, 4));
    // A newly made record means no background, so passing one on removes the picture mode set
    // before.
    background cancelled;
    page.setBackground(cancelled);
    QCOMPARE(int(page.backgroundMode), -1);
}

PK_TEST_MAIN(TestReportModel)
#include "tst_reportmodel.moc"
