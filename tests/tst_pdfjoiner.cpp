// Joining PDF files page range after page range: the parts are written by
// the toolkit's PDF writer here, the joined file is read back with
// poppler's pdfinfo, pdftotext and pdfimages, and parts that are not what
// the writer makes fail the join instead of making a broken file.
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "reports/pdfjoiner.h"
#include "reports/writtenpdf.h"
#include "testenv.h"

// Lets the test table carry functions as column values. The macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(std::function<QByteArray(QByteArray)>)

namespace {

// What a finished program wrote to standard output and standard error, kept apart because the
// tests want the second to be empty.
struct SRun
{
    QString out, err;
};

// Blocks until the program ends or the ceiling is reached. The exit code is not passed on, and a
// program that fails to start gives two empty strings, so callers must check the output as well as
// the absence of errors.
SRun run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(pkWorkCeilingMs());
    return {QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// A title with what looks like references and string delimiters in it.
const char kTitle[] = "Shelf (left) 1 0 R <x>";

// A part of pages first .. first + count - 1, each saying its number; the
// pages whose number is a multiple of three carry a picture.
void writePart(const QString &path, int first, int count)
{
    QPdfWriter writer(path);
    writer.setTitle(QString::fromLatin1(kTitle));
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    for (int page = first; page < first + count; ++page) {
        // The writer starts with a page of its own, so a new one is needed just between pages;
        // calling it for the first too would add a blank sheet and upset the count.
        if (page > first)
            writer.newPage();
        painter.drawText(QPointF(200, 400), QStringLiteral("sheet%1 (2 0 R) endstream").arg(page));
        if (page % 3 == 0) {
            // The width encodes the page number, 33 for page 3 and 42 for page 12, so a picture
            // that lands on the wrong page can be recognised in the joined file.
            QImage image(30 + page, 20, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((page * 40) % 360, 200, 200));
            painter.drawImage(QRectF(200, 600, 600, 400), image);
        }
    }
    // Ending the painter completes the document, so the file can be read as soon as this function
    // returns.
    painter.end();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Replaces the first match's captured group with text of the same length,
// so that every offset in the file stays right.
QByteArray replaceGroup(QByteArray bytes, const QString &pattern, const std::function<QByteArray(QByteArray)> &with)
{
    // Latin-1 maps every byte to one character, so match positions are also byte positions; UTF-8
    // would shift them in the binary streams. Passing the size keeps zero bytes from ending the
    // text early.
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(QString::fromLatin1(bytes.constData(), bytes.size()));
    if (!match.hasMatch())
        return QByteArray();
    const QByteArray old = match.captured(1).toLatin1();
    const QByteArray replaced = with(old);
    // A pattern that finds nothing or a replacement of another length gives an empty result, which
    // brokenPartFails catches as a row that broke nothing.
    if (replaced.size() != old.size())
        return QByteArray();
    bytes.replace(match.capturedStart(1), old.size(), replaced);
    return bytes;
}

} // namespace

// All rows write into one temporary folder, which is removed with the object. File names repeat
// from row to row, so each row writes its parts anew before using them.
class TestPdfJoiner : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Parts of these page counts joined: every page once and in order, each
    // picture kept, the document's title kept as the first part has it, and
    // a file poppler reads without a complaint.
    void joinsPagesInOrder_data()
    {
        QTest::addColumn<QList<int>>("parts");
        QTest::newRow("one part of one page") << QList<int>{1};
        QTest::newRow("one page each") << QList<int>{1, 1, 1};
        // The parts cover pages 1 to 4, 5 to 6 and 7 to 13, so the pictures on 3, 6, 9 and 12 come
        // from all three parts.
        QTest::newRow("ranges of pages") << QList<int>{4, 2, 7};
        QTest::newRow("many parts") << QList<int>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
    }
    void joinsPagesInOrder()
    {
        QFETCH(QList<int>, parts);
        const QString target = path(QStringLiteral("joined.pdf"));
        CPdfJoiner joiner;
        QVERIFY(joiner.open(target));
        int first = 1, pictures = 0;
        for (int i = 0; i < parts.size(); ++i) {
            const QString part = path(QStringLiteral("part%1.pdf").arg(i));
            writePart(part, first, parts.at(i));
            QVERIFY2(joiner.append(part, parts.at(i)), qPrintable(joiner.error()));
            // Counts multiples of three, the rule by which writePart places pictures; the two must
            // change together.
            for (int page = first; page < first + parts.at(i); ++page)
                pictures += page % 3 == 0;
            first += parts.at(i);
        }
        const int pages = first - 1;
        QVERIFY2(joiner.finish(), qPrintable(joiner.error()));
        QCOMPARE(joiner.pages(), pages);
        QVERIFY(CWrittenPdf::isComplete(target));

        const SRun info = run(QStringLiteral("pdfinfo"), {target});
        // Poppler can open a damaged file by rebuilding its table, so success alone proves little;
        // the complaint on standard error is what shows the damage.
        QVERIFY2(info.err.isEmpty(), qPrintable(info.err));
        // The line end in the pattern keeps an expected 1 from matching a count of 13.
        QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))), qPrintable(info.out));
        QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Title:\\s+")
                                                      + QRegularExpression::escape(QString::fromLatin1(kTitle)) + "\n")),
                 qPrintable(info.out));
        for (int page = 1; page <= pages; ++page) {
            // Each page is extracted alone, with "-" sending the text to standard output, so that
            // a page out of place shows up as a wrong number. simplified() drops the line end and
            // form feed that follow the text.
            const SRun text = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                                QStringLiteral("-l"), QString::number(page), target,
                                                                QStringLiteral("-")});
            QVERIFY2(text.err.isEmpty(), qPrintable(text.err));
            QCOMPARE(text.out.simplified(), QStringLiteral("sheet%1 (2 0 R) endstream").arg(page));
        }
        const SRun images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), target});
        QVERIFY2(images.err.isEmpty(), qPrintable(images.err));
        const QStringList lines = images.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The list starts with two heading lines, the column names and a rule, which are not
        // pictures.
        QCOMPARE(lines.size() - 2, pictures);
        // Each picture on its page, at its own width.
        for (int i = 2; i < lines.size(); ++i) {
            // Column 0 is the page and column 3 the width in pixels.
            const QStringList cells = lines.at(i).simplified().split(QLatin1Char(' '));
            const int page = cells.at(0).toInt();
            QCOMPARE(page % 3, 0);
            QCOMPARE(cells.at(3).toInt(), 30 + page);
        }
    }

    // A part that is not what the writer makes fails the join, whatever
    // came before it, and the target is never finished as a whole file.
    void brokenPartFails_data()
    {
        QTest::addColumn<std::function<QByteArray(QByteArray)>>("breaking");
        QTest::addColumn<int>("pagesOff"); // expected pages: the part's plus this
        // The table accepts a value just in the exact type of its column, so each lambda has to be
        // wrapped before it is streamed in.
        typedef std::function<QByteArray(QByteArray)> B;
        QTest::newRow("cut in half") << B([](QByteArray b) { return b.left(b.size() / 2); }) << 0;
        // Eight bytes are enough to take away the closing %%EOF marker while leaving nearly
        // everything else in place.
        QTest::newRow("end cut off") << B([](QByteArray b) { return b.left(b.size() - 8); }) << 0;
        QTest::newRow("empty") << B([](QByteArray) { return QByteArray(); }) << 0;
        QTest::newRow("not a PDF") << B([](QByteArray b) { return b.replace(0, 5, "%ZIP-"); }) << 0;
        QTest::newRow("startxref past the end") << B([](QByteArray b) {
            return replaceGroup(b, QStringLiteral("startxref\\n(\\d+)"), [](QByteArray n) { return QByteArray(n.size(), '9'); });
        }) << 0;
        QTest::newRow("startxref not at the table") << B([](QByteArray b) {
            // The line break in front keeps the pattern from matching the end of "startxref".
            return replaceGroup(b, QStringLiteral("\\n(xref)\\n"), [](QByteArray) { return QByteArray("xrex"); });
        }) << 0;
        QTest::newRow("table entry moved") << B([](QByteArray b) {
            // Shifts the last entry's offset by changing its final digit, 0000012345 to
            // 0000012346. A 9 turns into 1, as adding one would need a carry.
            return replaceGroup(b, QStringLiteral("(\\d) 00000 n \\ntrailer"),
                                [](QByteArray n) { return QByteArray(1, n.at(0) == '9' ? '1' : n.at(0) + 1); });
        }) << 0;
        QTest::newRow("table entry broken") << B([](QByteArray b) {
            // Skips the free entry of object 0 and damages the type letter of object 1.
            return replaceGroup(b, QStringLiteral("xref\\n0 \\d+\\n0000000000 65535 f \\n\\d{10} 00000 (n)"),
                                [](QByteArray) { return QByteArray("x"); });
        }) << 0;
        QTest::newRow("table longer than the file") << B([](QByteArray b) {
            return replaceGroup(b, QStringLiteral("xref\\n0 (\\d+)"), [](QByteArray n) { return QByteArray(n.size(), '9'); });
        }) << 0;
        QTest::newRow("trailer size") << B([](QByteArray b) {
            return replaceGroup(b, QStringLiteral("/Size (\\d+)"), [](QByteArray n) { return QByteArray(n.size(), '9'); });
        }) << 0;
        QTest::newRow("stream length too long") << B([](QByteArray b) {
            // The writer keeps a stream's length in an object of its own, a bare number. Here 412
            // becomes 999, and in the next row 100, with the same count of digits.
            return replaceGroup(b, QStringLiteral("\\d+ 0 obj\\n(\\d{3,})\\nendobj"),
                                [](QByteArray n) { return QByteArray(n.size(), '9'); });
        }) << 0;
        QTest::newRow("stream length too short") << B([](QByteArray b) {
            return replaceGroup(b, QStringLiteral("\\d+ 0 obj\\n(\\d{3,})\\nendobj"),
                                [](QByteArray n) { return QByteArray(n.size(), '0').replace(0, 1, "1"); });
        }) << 0;
        QTest::newRow("reference to a missing object") << B([](QByteArray b) {
            return replaceGroup(b, QStringLiteral("/Annots (\\d+) 0 R"), [](QByteArray n) { return QByteArray(n.size(), '9'); });
        }) << 0;
        QTest::newRow("page outside the tree") << B([](QByteArray b) {
            return replaceGroup(b, QStringLiteral("/Parent (\\d+) 0 R"), [](QByteArray n) {
                // Picks an object number other than the real parent and pads it to the old width:
                // 12 becomes 01.
                return QByteArray::number(n.toInt() == 1 ? 2 : 1).rightJustified(n.size(), '0');
            });
        }) << 0;
        QTest::newRow("unclosed string") << B([](QByteArray b) {
            // Parentheses nest inside PDF strings, so "((" opens two levels and closes neither.
            return replaceGroup(b, QStringLiteral("/Creator (\\(\\))"), [](QByteArray) { return QByteArray("(("); });
        }) << 0;
        QTest::newRow("no catalog") << B([](QByteArray b) {
            return replaceGroup(b, QStringLiteral("/(Root) \\d+ 0 R"), [](QByteArray) { return QByteArray("Roof"); });
        }) << 0;
        // The part stays intact with its 4 pages; the join must fail because 5 are asked for.
        QTest::newRow("one page more than drawn") << B([](QByteArray b) { return b; }) << 1;
    }
    void brokenPartFails()
    {
        QFETCH(std::function<QByteArray(QByteArray)>, breaking);
        QFETCH(int, pagesOff);
        const QString good = path(QStringLiteral("good.pdf")), bad = path(QStringLiteral("bad.pdf"));
        writePart(good, 1, 2);
        writePart(bad, 3, 4);
        const QByteArray broken = breaking(readAll(bad));
        // Guards the table itself: a row has to change the file or the expected count, and an
        // empty result is allowed for the "empty" row alone. Otherwise a pattern that no longer
        // matches the writer's output would pass as a detected fault.
        QVERIFY(broken.isEmpty() || broken != readAll(bad) || pagesOff != 0);
        QVERIFY(!broken.isEmpty() || QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("empty"));
        writeAll(bad, broken);

        const QString target = path(QStringLiteral("target.pdf"));
        CPdfJoiner joiner;
        QVERIFY(joiner.open(target));
        QVERIFY2(joiner.append(good, 2), qPrintable(joiner.error()));
        // The good part before it has already been accepted, so this shows that a late failure
        // spoils the whole join.
        QVERIFY(!joiner.append(bad, 4 + pagesOff));
        QVERIFY(!joiner.error().isEmpty());
        // Nothing goes on after a failure.
        QVERIFY(!joiner.append(good, 2));
        // finish has to fail too, since a caller may check just its result.
        QVERIFY(!joiner.finish());
        QVERIFY(!CWrittenPdf::isComplete(target));

        // A broken part first fails the same way.
        CPdfJoiner second;
        QVERIFY(second.open(target));
        QVERIFY(!second.append(bad, 4 + pagesOff));
        QVERIFY(!second.finish());
        QVERIFY(!CWrittenPdf::isComplete(target));
    }

    void missingPartsAndTargets()
    {
        CPdfJoiner unopened;
        QVERIFY(!unopened.open(path(QStringLiteral("no/such/folder/out.pdf"))));
        QVERIFY(!unopened.finish());

        CPdfJoiner joiner;
        QVERIFY(joiner.open(path(QStringLiteral("out.pdf"))));
        QVERIFY(!joiner.append(path(QStringLiteral("absent.pdf"))));
        QVERIFY(!joiner.finish());

        // Nothing appended: no file of no pages.
        CPdfJoiner empty;
        QVERIFY(empty.open(path(QStringLiteral("empty.pdf"))));
        QVERIFY(!empty.finish());
        QVERIFY(!CWrittenPdf::isComplete(path(QStringLiteral("empty.pdf"))));
    }
};

PK_TEST_MAIN(TestPdfJoiner)
#include "tst_pdfjoiner.moc"
