// The report file: round trips, the stored form, older versions, and damaged
// or hostile files (each refused with a new document, nothing crashing).
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "collectionfiles.h"
#include "hangguard.h"
#include "hostilereports.h"
#include "report/carddrawing.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reportfixture.h"
#include "testenv.h"

namespace {

// Checks how a CReportPE writes itself to a QDataStream and reads itself back. Most tests follow
// one path: build a document, turn it into bytes with saved, perhaps patch or cut those bytes at a
// computed offset, and feed them to loaded, then look at the return code and the resulting pages.
// An external Python script acts as a second implementation: fixture gets files of a chosen
// version from it, and pythonRead has it parse what the C++ side wrote. The documents are built on
// the data object of the per-test fixture in m_fx, so they must not outlive the test function.
const QString kGenerator = QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/gen_pkr.py");

// Saves into memory and hands back the bytes. The return code of save goes to result when a
// pointer is given, so a caller can tell a refused save from an empty one.
QByteArray saved(CReportPE &doc, int *result = nullptr)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    // The stream version decides how Qt types such as QFont and QColor are encoded. It must be the
    // same here, in loaded and wherever a record is written by hand, or the byte searches in the
    // tests would miss.
    out.setVersion(QDataStream::Qt_4_6);
    const int r = doc.save(out);
    if (result)
        *result = r;
    return bytes;
}

// Runs load over a byte array with the stream version that saved uses. The tests expect 0 for a
// file that was read and -1 for one that was refused.
int loaded(CReportPE &doc, const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    return doc.load(in);
}

// Runs the script synchronously and returns its standard output. A timeout or a non-zero exit code
// is only logged here; the calling test then fails on its own comparisons because the output is
// not what it expects.
QByteArray runGenerator(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList() << kGenerator << args);
    if (!p.waitForFinished(pkWorkCeilingMs()) || p.exitCode() != 0)
        qWarning() << p.readAllStandardError();
    return p.readAllStandardOutput();
}

// Has the script write a report file of the given version into a temporary directory and returns
// its bytes. The directory goes away with the function, so nothing but the returned array remains.
// Extra arguments follow the path on the command line, as with --nan-shape.
QByteArray fixture(int version, const QStringList &extra = {})
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/f.pkr");
    runGenerator(QStringList() << QStringLiteral("write") << QString::number(version) << path << extra);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Stores the bytes in a temporary file and returns the JSON object the script prints for it.
// Output that is not a JSON object gives an empty QJsonObject, whose missing values then fail the
// comparisons.
QJsonObject pythonRead(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/r.pkr");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // Closing flushes QFile's buffer. Without it the script, being another process, could read a
    // short file.
    f.close();
    return QJsonDocument::fromJson(runGenerator(QStringList() << QStringLiteral("read") << path)).object();
}

// Overwrites four bytes in big-endian order, which is QDataStream's default. For example 263 is
// 0x107 and becomes 00 00 01 07. The cast to quint32 makes the shifts well defined for negative
// values, so -3 is stored as FF FF FF FD. The array must already reach to at + 3.
void putInt(QByteArray &bytes, int at, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((quint32(value) >> (24 - 8 * i)) & 0xFF);
}

// Overwrites eight bytes with the big-endian bit pattern of the double, the form QDataStream uses
// at double precision. Copying the bits with memcpy keeps a NaN intact and avoids an aliasing
// violation.
void putDouble(QByteArray &bytes, int at, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = char((bits >> (56 - 8 * i)) & 0xFF);
}

// Describes the state a refused file must leave: one report with one empty page named Untitled,
// which is also the current page, and no blocks. The size checks come first, so the calls to
// first() run only when there is an element to return.
bool isNewDocument(CReportPE &doc)
{
    return doc.reports.size() == 1 && doc.reports.first()->pages.size() == 1 && doc.blocks.isEmpty()
           && doc.currentPage == doc.reports.first()->pages.first()
           && doc.currentPage->name == QStringLiteral("Untitled") && doc.currentPage->items.isEmpty();
}

} // namespace

class TestReportFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyFieldRoundTrips();
    void storedForm();
    void pictureFreeWritesAreIdentical();
    void pythonReaderParsesTheHead();
    void olderVersions_data();
    void olderVersions();
    void newerVersionGivesANewDocument();
    void emptyFirstReportKeepsTheRest();
    void nanShapeIsDamage();
    void referenceToADeletedBlockIsWrittenUnlinked();
    void slotPastTheBlocksStaysUnlinked();
    void fieldItemsShowTheCurrentTitle();
    void writeToAFailingDeviceIsAnError();
    void nothingToWrite();
    void truncatedAtEveryBoundary();
    void damagedFiles_data();
    void damagedFiles();
    void wrongMarker_data();
    void wrongMarker();
    void cardTemplateBytes();
    void hostileOutlinesAndFonts_data();
    void hostileOutlinesAndFonts();
    void hostileCardTemplatesInACollection_data();
    void hostileCardTemplatesInACollection();
    void unlinkedReferencesAreWrittenAsNoBlock_data();
    void unlinkedReferencesAreWrittenAsNoBlock();

private:
    // A document with every kind of object, two blocks and two reports.
    void fill(CReportPE &doc);
    // Owned by the test object. It is valid between init and cleanup, which Qt Test runs around
    // every test function and every data row.
    CReportFixture *m_fx = nullptr;
};

// A new fixture per run keeps changes local. Some tests rename a field title or add card templates
// in the fixture's data, and a shared fixture would carry that into the next test.
void TestReportFile::init()
{
    m_fx = new CReportFixture;
}

void TestReportFile::cleanup()
{
    delete m_fx;
    m_fx = nullptr;
}

// Gives the fields distinct values, so that a field that is skipped, swapped or left at its
// default shows up as a difference after reading. The numbers are repeated in
// everyFieldRoundTrips, so a change here must be made there as well.
void TestReportFile::fill(CReportPE &doc)
{
    doc.reportName = QStringLiteral("Everything");
    doc.gridOn = 0;
    doc.snapOn = 1;
    doc.drawMode->boundaries = false;
    doc.gridStepX = 7.5;
    doc.gridStepY = 12.25;
    CREPage *blockA = doc.addBlock(QSizeF(300, 200), QStringLiteral("Block A"));
    CREPage *blockB = doc.addBlock(QSizeF(200, 100), QStringLiteral("Block B"));
    placeContent(blockA, CREPageItem::KindText, 5, 5, 100, 30)->text = QStringLiteral("inside A");
    placeContent(blockB, CREPageItem::KindLabel, 5, 5, 80, 30, QStringLiteral("code"));

    CREPage *page = doc.currentPage;
    page->name = QStringLiteral("Front");
    page->sequence = 3;
    page->reserved = 9;
    page->backgroundColor = QColor(10, 20, 30);
    page->backgroundMode = 2;
    // Adds one content item of each kind in the range, with its fields derived from the kind
    // number. A kind of 3, for instance, sits at (110, 190) and has penWidth 1.5, rotation 37.5, a
    // 14 point italic font, fixedBinding false and staticText true. Changing the formulas is
    // harmless as long as neighbouring fields stay distinguishable.
    for (int kind = CREPageItem::KindPicture; kind <= CREPageItem::KindBarcode; ++kind) {
        // References need a target block, so they are placed separately after the loop.
        if (kind == CREPageItem::KindBlock)
            continue;
        CREPageItem *c = placeContent(page, kind, 20 + kind * 30, 40 + kind * 50, 90, 45,
                                      kind == CREPageItem::KindRecordField ? QStringLiteral("title") : QString());
        c->fixedBinding = kind % 2 == 0;
        c->staticText = kind % 3 == 0;
        c->reservedText = QStringLiteral("r%1").arg(kind);
        c->color = QColor(kind * 20, 40, 60, 128);
        c->reservedSize = QSizeF(kind, kind * 2);
        c->reservedFlag = kind % 2 == 1;
        c->noScaleHandles = kind % 4 == 0;
        c->text = QStringLiteral("text %1").arg(kind);
        c->font = QFont(QStringLiteral("Liberation Sans"), 11 + kind, QFont::Bold, kind % 2);
        c->alignment = int(Qt::AlignRight | Qt::AlignVCenter);
        c->penStyle = kind % 6;
        c->penWidth = 0.5 * kind;
        c->penColor = QColor(1, 2, kind);
        c->slot = kind;
        c->frame = kind % 2;
        c->frameColor = QColor(kind, 9, 8);
        c->fit = kind % 3;
        c->order = kind;
        c->pictureNumber = kind + 1;
        c->barcodeType = kind % 5;
        c->rotation = 12.5 * kind;
        c->transform = QTransform().rotate(kind * 10);
        c->owner->rotation = 12.5 * kind;
        if (kind == CREPageItem::KindPicture)
            c->image = colourSquare(Qt::red, 16);
    }
    // Block B is referenced before block A, the reverse of their order in doc.blocks. The first
    // reference therefore belongs to index 1 and the second to index 0, and a reader that linked
    // references in the order it met them would fail the round trip.
    for (CREPage *target : {blockB, blockA}) {
        CREPageItem *ref = placeContent(page, CREPageItem::KindBlock, 500, 900, 100, 60);
        ref->blockPage = target;
        ref->fieldId = CReportPE::blockKey(target);
    }
    // A frame without content covers the branch where no content record follows the frame.
    CREPageItem *bare = new CREPageItem(m_fx->data.get());
    bare->kind = CREPageItem::KindFrame;
    bare->size = QSizeF(10, 10);
    page->items.append(bare);
    doc.addPage(QSizeF(500, 700), QStringLiteral("Back"));
    // The second report is built by hand and appended directly to the list, so the file holds more
    // than one report record.
    CReportPE::SPReport *second = new CReportPE::SPReport;
    second->pages.append(new CREPage(doc.style, m_fx->data.get()));
    second->pages.first()->name = QStringLiteral("Second report");
    doc.reports.append(second);
}

void TestReportFile::everyFieldRoundTrips()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    fill(doc);
    // Starts at a value other than 0, so the 0 checked below has to come from save.
    int result = 1;
    const QByteArray bytes = saved(doc, &result);
    QCOMPARE(result, 0);

    CReportPE back(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(back, bytes), 0);
    QCOMPARE(back.reportName, doc.reportName);
    QCOMPARE(back.gridOn, 0);
    QCOMPARE(back.snapOn, 1);
    QCOMPARE(back.drawMode->boundaries, false);
    QCOMPARE(back.gridStepX, 7.5);
    QCOMPARE(back.gridStepY, 12.25);
    // fill does not touch the zoom, so this is the value a document has after loading rather than
    // one taken from fill.
    QCOMPARE(back.zoom, 0.75);
    QCOMPARE(back.blocks.size(), 2);
    QCOMPARE(back.reports.size(), 2);
    QCOMPARE(back.reports.at(0)->pages.size(), 2);
    QCOMPARE(back.reports.at(1)->pages.first()->name, QStringLiteral("Second report"));
    // After a load the first page of the first report is the current one, whichever page was
    // current when the file was saved.
    QCOMPARE(back.currentPage, back.reports.first()->pages.first());
    QCOMPARE(back.blocks.at(1)->items.first()->child->kind, int(CREPageItem::KindLabel));

    CREPage *a = doc.reports.first()->pages.first();
    CREPage *b = back.currentPage;
    QCOMPARE(b->name, QStringLiteral("Front"));
    QCOMPARE(b->sequence, 3);
    QCOMPARE(b->reserved, 9);
    QCOMPARE(b->backgroundColor, QColor(10, 20, 30));
    QCOMPARE(int(b->backgroundMode), 2);
    QCOMPARE(b->items.size(), a->items.size());
    // The page thumbnail has to exist straight after loading, before anything draws the page.
    QVERIFY(!b->thumbnail->isNull());
    // Frames are compared by position, so the order of items on the page is part of what must
    // survive. Each frame is compared first, then its content.
    for (int i = 0; i < a->items.size(); ++i) {
        const CREPageItem *fa = a->items.at(i);
        const CREPageItem *fb = b->items.at(i);
        QCOMPARE(fb->transform, fa->transform);
        QCOMPARE(fb->shape, fa->shape);
        QCOMPARE(fb->rotation, fa->rotation);
        QCOMPARE(bool(fb->child), bool(fa->child));
        // The bare frame from fill has no content on either side, which the line above has just
        // established.
        if (!fa->child)
            continue;
        const CREPageItem *x = fa->child;
        const CREPageItem *y = fb->child;
        // The back pointer from content to frame has to be set up again for the new objects, since
        // a pointer from the old document would mean nothing here.
        QCOMPARE(y->owner, fb);
        QCOMPARE(y->kind, x->kind);
        QCOMPARE(y->fixedBinding, x->fixedBinding);
        QCOMPARE(y->staticText, x->staticText);
        QCOMPARE(y->reservedText, x->reservedText);
        QCOMPARE(y->transform, x->transform);
        QCOMPARE(y->rotation, x->rotation);
        QCOMPARE(y->size, x->size);
        QCOMPARE(y->color, x->color);
        QCOMPARE(y->reservedSize, x->reservedSize);
        QCOMPARE(y->image.isNull(), x->image.isNull());
        // QImage comparison also looks at the pixel format, which can change when a picture is
        // stored and decoded. Converting both to RGB32 leaves only the pixels to compare.
        if (!x->image.isNull())
            QCOMPARE(y->image.convertToFormat(QImage::Format_RGB32), x->image.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(y->reservedFlag, x->reservedFlag);
        QCOMPARE(y->noScaleHandles, x->noScaleHandles);
        QCOMPARE(y->font.family(), x->font.family());
        QCOMPARE(y->font.pointSize(), x->font.pointSize());
        QCOMPARE(y->font.bold(), x->font.bold());
        QCOMPARE(y->font.italic(), x->font.italic());
        QCOMPARE(y->alignment, x->alignment);
        QCOMPARE(y->penStyle, x->penStyle);
        QCOMPARE(y->penWidth, x->penWidth);
        QCOMPARE(y->penColor, x->penColor);
        QCOMPARE(y->frame, x->frame);
        QCOMPARE(y->frameColor, x->frameColor);
        QCOMPARE(y->fit, x->fit);
        QCOMPARE(y->order, x->order);
        QCOMPARE(y->pictureNumber, x->pictureNumber);
        QCOMPARE(y->barcodeType, x->barcodeType);
        if (x->kind == CREPageItem::KindBlock) {
            // Same block by index, a key of the new document's block.
            const int index = doc.blocks.indexOf(x->blockPage);
            QCOMPARE(y->slot, index);
            QCOMPARE(y->blockPage, back.blocks.at(index));
            QCOMPARE(y->fieldId, CReportPE::blockKey(back.blocks.at(index)));
            QCOMPARE(y->blockThumbnail, back.blocks.at(index)->thumbnail);
        } else {
            QCOMPARE(y->slot, x->slot);
            // The item bound to the title field was saved with a text such as "text 5" but reads
            // back as "Title", because loading replaces the stored text with the field's current
            // title. Items without that binding keep their text.
            QCOMPARE(y->text, x->fieldId == QStringLiteral("title") ? QStringLiteral("Title") : x->text);
        }
    }
}

// Pins the layout byte by byte, because a reader and a writer that were changed together would
// still pass a round trip. The length 0x1b is 27 and counts the marker's closing zero byte, so the
// version starts at 4 + 27 = 31, where 0x106 stands for 262.
void TestReportFile::storedForm()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    CREPageItem *c = placeContent(doc.currentPage, CREPageItem::KindText, 10, 10, 50, 50);
    c->fixedBinding = true;
    c->staticText = false;
    c->alignment = -2; // sign-extended into 64 bits
    const QByteArray bytes = saved(doc);
    QCOMPARE(bytes.left(4), QByteArray("\0\0\0\x1b", 4));
    QCOMPARE(bytes.mid(4, 27), QByteArray("PellinorkavestReportFile->\0", 27));
    QCOMPARE(bytes.mid(31, 4), QByteArray("\0\0\x01\x06", 4));

    const QJsonObject parsed = pythonRead(bytes);
    QCOMPARE(parsed.value(QStringLiteral("rest")).toInt(), 0);
    const QJsonObject content = parsed.value(QStringLiteral("reports")).toArray().at(0).toArray().at(0)
                                    .toObject().value(QStringLiteral("items")).toArray().at(0).toObject()
                                    .value(QStringLiteral("content")).toObject();
    // Both flags are stored inverted: fixedBinding is true in memory and 0 in the file, staticText
    // is false and 1. A reader that took the bytes at face value would swap their meaning.
    QCOMPARE(content.value(QStringLiteral("fixedBinding")).toInt(), 0);
    QCOMPARE(content.value(QStringLiteral("staticText")).toInt(), 1);
    QCOMPARE(content.value(QStringLiteral("alignment")).toDouble(), -2.0);

    // A flag byte of 2 reads as false.
    QByteArray changed = bytes;
    CReportPE probe(m_fx->data.get(), &m_fx->settings);
    // Loads the unpatched bytes first, to show that the value is true before the byte is altered
    // below.
    QCOMPARE(loaded(probe, changed), 0);
    QCOMPARE(probe.currentPage->items.first()->child->fixedBinding, true);
    const int itemsAt = bytes.indexOf(QByteArray("\0\0\0\x01\0\0\0\x01", 8)); // item count 1, frame kind 1
    QVERIFY(itemsAt > 0);
    // Starting at itemsAt skips chance matches in the head. The match is one flag byte and a
    // four-byte kind, so the fixedBinding byte lies five bytes further on.
    const int contentKindAt = bytes.indexOf(QByteArray("\x01\0\0\0\x03", 5), itemsAt); // flag 1, kind 3
    QVERIFY(contentKindAt > itemsAt);
    QCOMPARE(bytes.at(contentKindAt + 5), char(0)); // fixedBinding true stored as 0
    changed[contentKindAt + 5] = 2;
    QCOMPARE(loaded(probe, changed), 0);
    QCOMPARE(probe.currentPage->items.first()->child->fixedBinding, false);
    // The alignment is stored after the patched byte. That it still reads as -2 shows the odd flag
    // value did not shift the reading position.
    QCOMPARE(probe.currentPage->items.first()->child->alignment, -2);
}

// save also writes into the document, since it sets the slot of block references. Two saves in a
// row giving equal bytes shows that these updates take effect before the first write and do not
// leak into the next one.
void TestReportFile::pictureFreeWritesAreIdentical()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    fill(doc);
    // The loop in fill starts with KindPicture, so the first item is the one that holds an image.
    // It must have content, or the child pointer would be null.
    doc.currentPage->items.first()->child->image = QImage();
    const QByteArray first = saved(doc);
    const QByteArray second = saved(doc);
    QCOMPARE(first, second);
    // Block references store their in-memory key, so only the same
    // document writes the same bytes; a read-back one differs in those keys.
}

void TestReportFile::pythonReaderParsesTheHead()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    doc.reportName = QStringLiteral("Head ünïcode");
    // The stored thumbnail keeps the page's proportions: 500 x 1000 is scaled so that the height
    // is 256, which makes the width 500 * 256 / 1000 = 128.
    doc.currentPage->width = 500;
    doc.currentPage->height = 1000;
    const QJsonObject head = pythonRead(saved(doc));
    QCOMPARE(head.value(QStringLiteral("markerLength")).toInt(), 27);
    QCOMPARE(QByteArray::fromHex(head.value(QStringLiteral("marker")).toString().toLatin1()),
             QByteArray("PellinorkavestReportFile->\0", 27));
    QCOMPARE(head.value(QStringLiteral("version")).toInt(), 262);
    QCOMPARE(head.value(QStringLiteral("name")).toString(), doc.reportName);
    QCOMPARE(head.value(QStringLiteral("constant")).toInt(), 1);
    const QJsonArray thumb = head.value(QStringLiteral("thumbnail")).toArray();
    QCOMPARE(thumb.at(0).toInt(), 128);
    QCOMPARE(thumb.at(1).toInt(), 256);
}

// There is no row for 260. The picture number, which the test expects from 260 on, is therefore
// covered by 259 without it and 261 with it.
void TestReportFile::olderVersions_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("256") << 256;
    QTest::newRow("257") << 257;
    QTest::newRow("258") << 258;
    QTest::newRow("259") << 259;
    QTest::newRow("261") << 261;
    QTest::newRow("262") << 262;
}

// Each version comparison below names the first version that carries a field; files older than
// that must leave the default. When a field is added in a new version, it needs a row, a
// comparison here and support in the script.
void TestReportFile::olderVersions()
{
    QFETCH(int, version);
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    // Set to true because the 262 file stores false. Files up to 261 carry no such setting and
    // must leave the document's value alone, so the check below can tell the two cases apart.
    doc.drawMode->boundaries = true;
    QCOMPARE(loaded(doc, fixture(version)), 0);
    QCOMPARE(doc.reportName, QStringLiteral("Old report"));
    QCOMPARE(doc.reports.size(), 1);
    QCOMPARE(doc.reports.first()->pages.size(), 2);
    CREPage *first = doc.currentPage;
    QCOMPARE(first, doc.reports.first()->pages.first());
    QCOMPARE(first->name, version <= 257 ? QStringLiteral("Pages") : QStringLiteral("First"));
    QCOMPARE(doc.reports.first()->pages.at(1)->name, version < 258 ? QString() : QStringLiteral("Page 2"));
    // grid settings from 257, boundaries from 262
    QCOMPARE(doc.gridOn, version >= 257 ? 0 : 1);
    QCOMPARE(doc.gridStepX, version >= 257 ? 5.0 : 10.0);
    QCOMPARE(doc.gridStepY, version >= 257 ? 8.0 : 10.0);
    QCOMPARE(doc.drawMode->boundaries, version < 262);
    QCOMPARE(doc.blocks.size(), version >= 258 ? 1 : 0);
    QCOMPARE(first->sequence, version >= 258 ? 7 : 0);
    QCOMPARE(first->backgroundColor, version >= 259 ? QColor(200, 220, 240) : QColor(Qt::white));
    QCOMPARE(int(first->backgroundMode), version >= 259 ? 0 : -1);

    // The fourth item is a block reference, which can exist only from 258 on, where the file also
    // has blocks.
    QCOMPARE(first->items.size(), version >= 258 ? 4 : 3);
    QCOMPARE(first->items.at(0)->child->text, QStringLiteral("Hello"));
    QCOMPARE(first->items.at(0)->transform.dx(), 20.0);
    const CREPageItem *barcode = first->items.at(1)->child;
    QCOMPARE(barcode->kind, int(CREPageItem::KindBarcode));
    QCOMPARE(barcode->barcodeType, version >= 261 ? 2 : 0);
    QCOMPARE(barcode->pictureNumber, version >= 260 ? 3 : 0);
    // The third frame has no content in any of the versions.
    QVERIFY(!first->items.at(2)->child);
    if (version >= 258) {
        const CREPageItem *ref = first->items.at(3)->child;
        QCOMPARE(ref->blockPage, doc.blocks.first());
        QCOMPARE(ref->fieldId, CReportPE::blockKey(doc.blocks.first()));
        QCOMPARE(doc.blocks.first()->items.first()->child->text, QStringLiteral("In block"));
    }
    // What was read writes back in the current version and reads the same.
    CReportPE again(m_fx->data.get(), &m_fx->settings);
    // save takes no version, so an old file is upgraded by being saved. Reading the result back
    // shows that the defaults filled in for missing fields can be written as well.
    QCOMPARE(loaded(again, saved(doc)), 0);
    QCOMPARE(again.currentPage->items.size(), first->items.size());
    QCOMPARE(again.currentPage->name, first->name);
}

void TestReportFile::newerVersionGivesANewDocument()
{
    QByteArray bytes = fixture(262);
    // Offset 31 is the version field, after the four length bytes and the 27 marker bytes. The
    // rest stays a valid 262 file, so only the number can cause the refusal.
    putInt(bytes, 31, 263);
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    // Filling the document first shows that a refusal also discards what was open before, blocks
    // and second report included.
    fill(doc);
    QCOMPARE(loaded(doc, bytes), -1);
    QVERIFY(isNewDocument(doc));
}

void TestReportFile::emptyFirstReportKeepsTheRest()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    doc.reportName = QStringLiteral("Kept");
    doc.gridStepX = 4;
    doc.addBlock(QSizeF(100, 100), QStringLiteral("one"));
    doc.addBlock(QSizeF(100, 100), QStringLiteral("two"));
    CReportPE::SPReport *second = new CReportPE::SPReport;
    second->pages.append(new CREPage(doc.style, m_fx->data.get()));
    second->pages.first()->name = QStringLiteral("Second");
    doc.reports.append(second);
    // Write with a page, then make the first report empty.
    QByteArray bytes = saved(doc);
    const QJsonObject parsed = pythonRead(bytes);
    QCOMPARE(parsed.value(QStringLiteral("reports")).toArray().size(), 2);

    // Rebuild the tail by hand: the report count, an empty report, the second report.
    QByteArray secondReport;
    {
        QDataStream out(&secondReport, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        // A report record is its page count followed by its pages. Writing that record alone gives
        // the byte string to look for in the whole file.
        out << qint32(1);
        second->pages.first()->save(out);
    }
    // The second report is the last record of the file, hence the search from the end.
    const int secondAt = bytes.lastIndexOf(secondReport);
    QVERIFY(secondAt > 0);
    // The first report's record sits between the report count and the second report.
    QByteArray firstReport;
    {
        QDataStream out(&firstReport, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        out << qint32(1);
        doc.reports.first()->pages.first()->save(out);
    }
    const int firstAt = secondAt - firstReport.size();
    // Confirms that the computed start is right. If the layout between the two reports ever
    // changes, the test stops here instead of cutting at a wrong place.
    QCOMPARE(bytes.mid(firstAt, firstReport.size()), firstReport);
    // Replaces the first report by four zero bytes, a page count of 0. The report count before it
    // is untouched and still says 2, so the reader must go on to the second report.
    QByteArray cut = bytes.left(firstAt) + QByteArray("\0\0\0\0", 4) + bytes.mid(secondAt);

    CReportPE back(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(back, cut), 0);
    QCOMPARE(back.reportName, QStringLiteral("Kept"));
    QCOMPARE(back.gridStepX, 4.0);
    QCOMPARE(back.blocks.size(), 2);
    QCOMPARE(back.reports.size(), 2);
    // The empty report is given a fresh page, so the document has a current page to show, while
    // name, grid, blocks and second report come from the file.
    QCOMPARE(back.reports.first()->pages.size(), 1);
    QCOMPARE(back.currentPage->name, QStringLiteral("Untitled"));
    QCOMPARE(back.reports.at(1)->pages.first()->name, QStringLiteral("Second"));
}

void TestReportFile::nanShapeIsDamage()
{
    // The independent writer's file whose last frame has a NaN outline: the
    // file is damaged (a new document), while the same file with its
    // rectangle outline reads whole.
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(doc, fixture(262, {QStringLiteral("--nan-shape")})), -1);
    QVERIFY(isNewDocument(doc));

    CReportPE sound(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(sound, fixture(262)), 0);
    QCOMPARE(sound.reports.first()->pages.size(), 2);
    // A rectangle is stored as five path elements, one MoveTo and four LineTo.
    QCOMPARE(sound.currentPage->items.first()->shape.elementCount(), 5);
}

void TestReportFile::referenceToADeletedBlockIsWrittenUnlinked()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    CREPage *gone = doc.addBlock(QSizeF(100, 100), QStringLiteral("gone"));
    CREPage *kept = doc.addBlock(QSizeF(100, 100), QStringLiteral("kept"));
    CREPageItem *stale = placeContent(doc.currentPage, CREPageItem::KindBlock, 10, 10, 50, 50);
    stale->blockPage = gone;
    stale->slot = 0;
    CREPageItem *live = placeContent(doc.currentPage, CREPageItem::KindBlock, 100, 10, 50, 50);
    live->blockPage = kept;
    live->slot = 1;
    // The page is only taken out of the list and stays allocated, so stale->blockPage still points
    // to a live object while save runs.
    doc.blocks.removeOne(gone); // the designer deletes the block; the reference stays
    const QByteArray bytes = saved(doc);
    // save recomputes the slots from the position in doc.blocks. The deleted block is not found
    // and gives -1. The kept one moved from index 1 to 0, so writing its old slot would have
    // pointed past the end of the list.
    QCOMPARE(stale->slot, -1);
    QCOMPARE(live->slot, 0);
    // The document no longer lists the page, so the test frees it, and then clears the reference
    // so that no dangling pointer remains when the document is destroyed.
    delete gone;
    stale->blockPage = nullptr;

    CReportPE back(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(back, bytes), 0);
    QCOMPARE(back.currentPage->items.at(0)->child->blockPage, nullptr);
    QCOMPARE(back.currentPage->items.at(0)->child->fieldId, QString(""));
    QCOMPARE(back.currentPage->items.at(1)->child->blockPage, back.blocks.first());
}

void TestReportFile::slotPastTheBlocksStaysUnlinked()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    doc.addBlock(QSizeF(100, 100), QStringLiteral("only"));
    CREPageItem *ref = placeContent(doc.currentPage, CREPageItem::KindBlock, 10, 10, 50, 50);
    // Only the slot and the key are set, while blockPage is left alone. Neither value may produce
    // a link by itself when there is just one block.
    ref->slot = 5;
    ref->fieldId = QStringLiteral("12345");
    const QByteArray bytes = saved(doc);
    CReportPE back(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(back, bytes), 0);
    const CREPageItem *read = back.currentPage->items.first()->child;
    QCOMPARE(read->blockPage, nullptr);
    QCOMPARE(read->blockThumbnail, nullptr);
    QCOMPARE(read->fieldId, QString(""));
    // Drawing it draws nothing and does not crash.
    QImage canvas(300, 300, QImage::Format_ARGB32);
    // Declared after the canvas, so the painter is destroyed first; a QPainter must not outlive
    // the image it paints on.
    QPainter painter(&canvas);
    CDrawMode mode(true, false, true, m_fx->data.get());
    back.currentPage->draw(&painter, QRectF(0, 0, 300, 300), &mode, back.style, true);
}

void TestReportFile::fieldItemsShowTheCurrentTitle()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    placeContent(doc.currentPage, CREPageItem::KindLabel, 10, 10, 80, 30, QStringLiteral("code"))->text =
        QStringLiteral("Old title");
    placeContent(doc.currentPage, CREPageItem::KindLabel, 10, 50, 80, 30, QStringLiteral("nosuch"))->text =
        QStringLiteral("Stored");
    const QByteArray bytes = saved(doc);
    // Renamed after saving, so the bytes hold "Old title" and the new name can only come from the
    // collection at load time. The item bound to "nosuch" matches no field and falls back to its
    // stored text.
    m_fx->data->doc.fields[m_fx->field(QStringLiteral("code"))].title = QStringLiteral("Barcode");
    CReportPE back(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(back, bytes), 0);
    QCOMPARE(back.currentPage->items.at(0)->child->text, QStringLiteral("Barcode"));
    QCOMPARE(back.currentPage->items.at(1)->child->text, QStringLiteral("Stored"));
}

void TestReportFile::writeToAFailingDeviceIsAnError()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    QFile full(QStringLiteral("/dev/full"));
    // Every write to /dev/full fails as if the disk were full. Unbuffered mode matters: otherwise
    // QFile would accept the bytes into its buffer and the error would appear only at a later
    // flush, after save had returned.
    QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    QDataStream out(&full);
    out.setVersion(QDataStream::Qt_4_6);
    QCOMPARE(doc.save(out), -1);

    // A device opened for reading refuses writes outright, which is a second way to fail.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QDataStream ro(&readOnly);
    QCOMPARE(doc.save(ro), -1);
}

void TestReportFile::nothingToWrite()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    // The page is deleted, removed from the list and dropped as the current page, so nothing in
    // the document points to freed memory when save looks at it.
    qDeleteAll(doc.reports.first()->pages);
    doc.reports.first()->pages.clear();
    doc.currentPage = nullptr;
    int result = 0;
    QVERIFY(saved(doc, &result).isEmpty());
    QCOMPARE(result, -1);
    doc.clear();
    QVERIFY(saved(doc, &result).isEmpty());
    QCOMPARE(result, -1);
}

// Loads the file cut short at many places and expects each prefix to be refused. The cuts sit
// where a reader is most likely to take a short file for a complete one: at the start of a record,
// one byte into it and one byte before its end.
void TestReportFile::truncatedAtEveryBoundary()
{
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    fill(doc);
    const QByteArray bytes = saved(doc);
    // Cut points: every record start the writer produces (found by writing
    // the parts alone), plus every byte of the head and a sweep.
    QList<int> cuts;
    // The first 64 bytes cover the marker and version, which end at 35, and the start of the
    // fields after them.
    for (int i = 0; i < 64; ++i)
        cuts << i;
    for (int i = 64; i < bytes.size(); i += 97)
        cuts << i;
    auto recordOf = [](const std::function<void(QDataStream &)> &write) {
        QByteArray record;
        QDataStream out(&record, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        write(out);
        return record;
    };
    // Each record as the writer makes it, found in order in the file.
    qint64 at = 35;
    // Moves at to the next place where the record occurs and adds three cuts there. Searching from
    // the previous position keeps the marks in file order, so a record that looks like an earlier
    // one is not matched to the earlier place.
    auto mark = [&](const QByteArray &record) {
        at = bytes.indexOf(record, at);
        QVERIFY(at > 0);
        cuts << int(at) << int(at + 1) << int(at + record.size() - 1);
    };
    // Blocks come before reports in the file. The list must follow that order, because mark only
    // searches forwards.
    QList<CREPage *> pages = QList<CREPage *>::fromVector(doc.blocks);
    for (const CReportPE::SPReport *report : doc.reports)
        pages += QList<CREPage *>::fromVector(report->pages);
    for (const CREPage *page : pages) {
        mark(recordOf([page](QDataStream &out) { page->save(out); }));
        const qint64 pageAt = at;
        for (const CREPageItem *frame : page->items) {
            mark(recordOf([frame](QDataStream &out) { frame->save(out); }));
            if (frame->child)
                mark(recordOf([frame](QDataStream &out) { frame->child->save(out); }));
        }
        // Steps just past the start of this page. The next search then cannot find the same page
        // again, which matters when two pages have identical bytes.
        at = pageAt + 1;
    }
    cuts << bytes.size() - 1;
    for (int cut : cuts) {
        // A new object for each cut, so that the outcome does not depend on what the previous load
        // left behind.
        CReportPE back(m_fx->data.get(), &m_fx->settings);
        const int r = loaded(back, bytes.left(cut));
        QVERIFY2(r == -1, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        // Past the marker a damaged file leaves a new document; before it, no page.
        if (cut >= 35)
            QVERIFY2(isNewDocument(back), qPrintable(QStringLiteral("cut at %1").arg(cut)));
        else
            QVERIFY(!back.currentPage || isNewDocument(back));
    }
}

// The strings select a branch in damagedFiles. A row without a matching branch would load the
// fixture unpatched, get 0 and fail.
void TestReportFile::damagedFiles_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("block count") << "blocks";
    QTest::newRow("report count") << "reports";
    QTest::newRow("page count") << "pages";
    QTest::newRow("item count") << "items";
    QTest::newRow("shape count") << "shape";
    QTest::newRow("string length") << "string";
    QTest::newRow("content flag 2") << "flag";
    QTest::newRow("page 0 x 0") << "size0";
    QTest::newRow("page NaN x 1188") << "sizeNaN";
    QTest::newRow("page 1e300 x 1188") << "sizeHuge";
}

void TestReportFile::damagedFiles()
{
    QFETCH(QString, what);
    // The generator's 262 fixture: head, grid (28 bytes), then the block count.
    QByteArray bytes = fixture(262);
    // Matches the three four-byte values 0, 1 and 0 that open the grid settings, starting after
    // the version at 35. Another 16 bytes complete the 28, and the block count follows.
    const int gridAt = bytes.indexOf(QByteArray("\0\0\0\0\0\0\0\x01\0\0\0\0", 12), 35);
    QVERIFY(gridAt > 0);
    const int blockCountAt = gridAt + 12 + 16;
    // Finds the name of the first page, "First" in big-endian UTF-16. In front of it are four
    // bytes of string length and 16 bytes of page width and height, and before those the report
    // count and the page count with four bytes each.
    const int firstPageMarker = bytes.indexOf(QByteArray("\0F\0i\0r\0s\0t", 10));
    QVERIFY(firstPageMarker > 0);
    const int pageAt = firstPageMarker - 4 - 16;
    const int reportCountAt = pageAt - 8;
    // Patches one field and leaves the rest valid. The item count lies 10 + 8 + 11 + 1 + 4 = 34
    // bytes after the start of the name, the 11 being a streamed QColor. The shape is found as a
    // count of 5 followed by element type 0, a MoveTo. The string length 0x7FFFFFF0 is even on
    // purpose of the format: QString lengths are byte counts of 16-bit units, so an odd one would
    // be rejected for its parity rather than its size.
    if (what == "blocks")
        putInt(bytes, blockCountAt, 0x7FFFFFFF);
    else if (what == "reports")
        putInt(bytes, reportCountAt, 0x7FFFFFFF);
    else if (what == "pages")
        putInt(bytes, reportCountAt + 4, 0x7FFFFFFF);
    else if (what == "items")
        putInt(bytes, firstPageMarker + 10 + 8 + 11 + 1 + 4, 0x7FFFFFFF);
    else if (what == "shape")
        putInt(bytes, bytes.indexOf(QByteArray("\0\0\0\x05\0\0\0\0", 8), pageAt), 0x7FFFFFFF);
    else if (what == "string")
        putInt(bytes, firstPageMarker - 4, 0x7FFFFFF0);
    else if (what == "flag") {
        // The first frame's content flag follows its record; find "Hello"'s kind 3 after flag 1.
        const int at = bytes.indexOf(QByteArray("\x01\0\0\0\x03", 5), pageAt);
        QVERIFY(at > 0);
        // The flag says whether content follows, so a value other than 0 or 1 leaves it unclear
        // what comes next and the file is damaged. That is stricter than for fixedBinding, where
        // storedForm shows a 2 reading as false.
        bytes[at] = 2;
    } else if (what == "size0") {
        // Width and height are the first two doubles of the page record, eight bytes each.
        putDouble(bytes, pageAt, 0);
        putDouble(bytes, pageAt + 8, 0);
    } else if (what == "sizeNaN") {
        putDouble(bytes, pageAt, std::numeric_limits<double>::quiet_NaN());
    } else if (what == "sizeHuge") {
        putDouble(bytes, pageAt, 1e300);
    }
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(doc, bytes), -1);
    QVERIFY(isNewDocument(doc));
    // The same bytes through a file device.
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(bytes);
    // Writing left the position at the end of the file, where load would find nothing to read.
    file.seek(0);
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    CReportPE viaFile(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(viaFile.load(in), -1);
    QVERIFY(isNewDocument(viaFile));
}

void TestReportFile::wrongMarker_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray good = fixture(262);
    QByteArray noZero = good;
    // Index 30 is the last marker byte: four length bytes and then 26 characters come before it.
    noZero[30] = 'X';
    QTest::newRow("27th byte not 0") << noZero;
    QByteArray other = good;
    other[10] = 'q';
    QTest::newRow("other text") << other;
    // Ends one byte before the marker is complete, so the length field promises more than there
    // is.
    QTest::newRow("30 bytes") << good.left(30);
    QTest::newRow("empty") << QByteArray();
}

// A file that is not a report at all is handled differently from a damaged one. load returns -1
// and clears the current page, but the document's name, reports and items stay as they were.
void TestReportFile::wrongMarker()
{
    QFETCH(QByteArray, bytes);
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    doc.reportName = QStringLiteral("Mine");
    placeContent(doc.currentPage, CREPageItem::KindText, 10, 10, 50, 50);
    QCOMPARE(loaded(doc, bytes), -1);
    QCOMPARE(doc.currentPage, nullptr);
    QCOMPARE(doc.reportName, QStringLiteral("Mine"));
    QCOMPARE(doc.reports.first()->pages.first()->items.size(), 1);
    // The editor paints, takes keys and the mouse without a page.
    doc.resize(400, 400);
    QImage canvas(400, 400, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    doc.renderView(painter);
    QTest::keyClick(&doc, Qt::Key_Delete);
    // The point lies inside the text item placed above, so a handler that still searched the old
    // page would find something to act on. The calls from here on have no checks of their own;
    // they pass by not crashing on the null page.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(doc.viewport(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 60), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(doc.viewport(), &move);
    doc.OnZoomIn();
    doc.moveToFrontSelItems();
    doc.deleteSelectedItems();
}

void TestReportFile::cardTemplateBytes()
{
    // A card template kept in the collection goes through the same reader.
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    placeContent(doc.currentPage, CREPageItem::KindRecordField, 10, 10, 200, 40, QStringLiteral("title"));
    m_fx->data->doc.cardTemplates.append(saved(doc));
    CReportPE card(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(card, m_fx->data->doc.cardTemplates.first()), 0);
    // The title is filled in from the collection's field, just as for a report read from a file.
    QCOMPARE(card.currentPage->items.first()->child->text, QStringLiteral("Title"));
}

void TestReportFile::hostileOutlinesAndFonts_data()
{
    // The rows come from a shared helper, so this test and the collection test below run the same
    // set of damages with the same expected outcome.
    pkAddHostileReportRows();
}

// An outline or font the toolkit cannot draw makes the file damaged: a new
// document, no drawing of it ever. What loads draws, writes and reads back.
void TestReportFile::hostileOutlinesAndFonts()
{
    QFETCH(QString, damage);
    QFETCH(bool, loads);
    const QByteArray bytes = pkHostileReport(m_fx->data.get(), &m_fx->settings, damage);
    QVERIFY(!bytes.isEmpty());

    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    {
        // Reading draws the page thumbnail; the page is drawn once more at
        // full size with the frames' outlines.
        CHangGuard guard(damage);
        QCOMPARE(loaded(doc, bytes), loads ? 0 : -1);
        QImage canvas(800, 600, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        CDrawMode mode(true, false, true, m_fx->data.get());
        // Runs for refused files too, since they leave a new document whose current page can be
        // drawn.
        doc.currentPage->draw(&painter, QRectF(0, 0, 800, 600), &mode, doc.style, true);
    }
    if (!loads) {
        QVERIFY(isNewDocument(doc));
        return;
    }
    QCOMPARE(doc.reportName, QStringLiteral("Hostile"));
    const CREPageItem *frame = doc.currentPage->items.first();
    CReportPE back(m_fx->data.get(), &m_fx->settings);
    // Writes the accepted document and reads it again, so whatever the reader lets through must
    // also pass its own checks after being saved.
    QCOMPARE(loaded(back, saved(doc)), 0);
    const CREPageItem *again = back.currentPage->items.first();
    // A lone MoveTo is an empty outline, written as no elements.
    QCOMPARE(again->shape, frame->shape.isEmpty() ? QPainterPath() : frame->shape);
    QCOMPARE(again->child->font, frame->child->font);
}

void TestReportFile::hostileCardTemplatesInACollection_data()
{
    pkAddHostileReportRows();
}

// The same bytes as a card template kept in a collection: the collection
// saves and opens with the template as it was, and the template loads or is
// refused as a report file is; a card is drawn either way.
void TestReportFile::hostileCardTemplatesInACollection()
{
    QFETCH(QString, damage);
    QFETCH(bool, loads);
    // drawCard is asked for record 0 below, so the collection needs at least one item.
    m_fx->addItem(QStringLiteral("Dune"), QStringLiteral("D-1"));
    const QByteArray bytes = pkHostileReport(m_fx->data.get(), &m_fx->settings, damage);
    QVERIFY(!bytes.isEmpty());
    m_fx->data->doc.cardTemplates = {bytes};
    m_fx->data->doc.cardSettings = QStringList({QStringLiteral("0")});
    const QString path = m_fx->dir.path() + QStringLiteral("/cards.qvd");
    QVERIFY(saveCollection(*m_fx->data, path));

    CDataFile opened(nullptr, &m_fx->settings);
    QVERIFY(loadCollection(opened, path));
    // The template must come back byte for byte, refused or not. Saving and opening a collection
    // may not parse, repair or drop it.
    QCOMPARE(opened.doc.cardTemplates, QList<QByteArray>({bytes}));
    CReportPE card(&opened, &m_fx->settings);
    QImage picture;
    {
        CHangGuard guard(damage);
        QDataStream in(opened.doc.cardTemplates.first());
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(card.load(in), loads ? 0 : -1);
        // After a refusal the card holds the new document's page, and that is what gets drawn. The
        // picture is therefore expected in both cases, and only its size depends on the template.
        picture = CCardDrawing::drawCard(0, &opened, &card, 1.0, false);
    }
    QVERIFY(!picture.isNull());
    if (loads)
        QCOMPARE(picture.size(), CCardDrawing::cardSize(card.currentPage, 1.0));
    else
        QVERIFY(isNewDocument(card));
}

void TestReportFile::unlinkedReferencesAreWrittenAsNoBlock_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("slot");
    // Six blocks are added later, so slots 2, 5 and 0 would then name existing blocks if the old
    // number were kept. The negative and extreme values check the range test at both ends.
    QTest::newRow("slot 2, one block") << 1 << 2;
    QTest::newRow("slot 5, one block") << 1 << 5;
    QTest::newRow("slot -3, one block") << 1 << -3;
    QTest::newRow("slot 2^31-1, one block") << 1 << std::numeric_limits<int>::max();
    QTest::newRow("slot -2^31, one block") << 1 << std::numeric_limits<int>::min();
    QTest::newRow("slot 0, no blocks") << 0 << 0;
}

// A reference whose stored slot names no block reads unlinked and is
// written as -1, so blocks added later are never taken for its block.
void TestReportFile::unlinkedReferencesAreWrittenAsNoBlock()
{
    QFETCH(int, blocks);
    QFETCH(int, slot);
    CReportPE doc(m_fx->data.get(), &m_fx->settings);
    for (int i = 0; i < blocks; ++i)
        doc.addBlock(QSizeF(100, 100), QStringLiteral("block %1").arg(i));
    CREPageItem *ref = placeContent(doc.currentPage, CREPageItem::KindBlock, 10, 10, 50, 50);
    if (blocks > 0) {
        // Starts from a properly linked reference with slot 0, so the patched slot is the one
        // thing wrong in the file.
        ref->blockPage = doc.blocks.first();
        ref->fieldId = CReportPE::blockKey(ref->blockPage);
    }
    QByteArray bytes = saved(doc);
    // The reference's record ends with slot, frame, frame colour, fit,
    // order, picture number and barcode type: its slot is 35 bytes before
    // the end of the record.
    QByteArray record;
    {
        QDataStream out(&record, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        // Must come after saved(doc), because saving updates ref->slot. A record made earlier
        // could hold another slot and would not be found in the bytes.
        ref->save(out);
    }
    const int at = bytes.lastIndexOf(record);
    QVERIFY(at > 0);
    // The 35 bytes are six four-byte integers, slot, frame, fit, order, picture number and barcode
    // type, and the 11 bytes of the frame colour: 6 * 4 + 11 = 35. A field added to the end of the
    // record changes this distance.
    putInt(bytes, at + record.size() - 35, slot);
    // The slot of the first page's first content, as the independent reader sees it.
    auto storedSlot = [](const QJsonObject &parsed) {
        const QJsonObject page = parsed.value(QStringLiteral("reports")).toArray().at(0).toArray().at(0).toObject();
        const QJsonObject content = page.value(QStringLiteral("items")).toArray().at(0).toObject()
                                        .value(QStringLiteral("content")).toObject();
        return content.value(QStringLiteral("slot")).toInt();
    };
    // Shows that the patch hit the slot and not a neighbouring field, before anything is concluded
    // from loading the file.
    QCOMPARE(storedSlot(pythonRead(bytes)), slot);

    CReportPE read(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(read, bytes), 0);
    QCOMPARE(read.currentPage->items.first()->child->blockPage, nullptr);
    // The user adds blocks until the stale slot would name one, and saves.
    for (int i = 0; i < 6; ++i)
        read.addBlock(QSizeF(100, 100), QStringLiteral("added %1").arg(i));
    const QByteArray written = saved(read);
    const QJsonObject parsed = pythonRead(written);
    QCOMPARE(parsed.value(QStringLiteral("rest")).toInt(), 0);
    QCOMPARE(parsed.value(QStringLiteral("blocks")).toArray().size(), blocks + 6);
    // Had the stale number been kept, a slot of 2 would now point at the second added block, since
    // the one original block and six new ones take the indexes 0 to 6.
    QCOMPARE(storedSlot(parsed), -1);
    CReportPE again(m_fx->data.get(), &m_fx->settings);
    QCOMPARE(loaded(again, written), 0);
    QCOMPARE(again.currentPage->items.first()->child->blockPage, nullptr);
    QCOMPARE(again.currentPage->items.first()->child->fieldId, QString(""));
}

// The moc output is included below because the Q_OBJECT class is defined in a source file rather
// than in a header.
PK_TEST_MAIN(TestReportFile)
#include "tst_reportfile.moc"
