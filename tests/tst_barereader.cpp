// The floor the open benchmark measures against (bench/barereader.h) keeps
// every value the program's reader reads, so that it is not a floor only
// because it reads less: compared value by value with the reader's draft of
// collections holding every field type, persons and filters, the reference
// collection of the benchmarks and the shipped sample. A file it cannot
// walk to its exact end fails, so a benchmark run on such a file fails too.
#include "collectionfilecase.h"
#include "collectionfiles.h"

#include <QTest>

#include <cstring>
#include <memory>

#include "../bench/barereader.h"
#include "../bench/referencecollection.h"
#include "collection/parsedcollection.h"

using namespace collectionfilecase;

namespace {

// Takes the floor's values in file order and compares each with the value
// the reader read.
class CFloorWalk
{
public:
    explicit CFloorWalk(const CBareReader &floor) : m_v(floor.values) {}

    // From where the items start.
    void startAtItems(const CBareReader::sMark &mark)
    {
        m_ints = mark.ints;
        m_longs = mark.longs;
        m_numbers = mark.numbers;
        m_bytes = mark.bytes;
        m_texts = mark.texts;
        m_chars = mark.chars;
    }

    bool integer(qint64 expected, const QString &where)
    {
        return check(m_ints < m_v.ints.size() && m_v.ints.at(m_ints++) == expected, where);
    }
    bool longValue(qint64 expected, const QString &where)
    {
        return check(m_longs < m_v.longs.size() && m_v.longs.at(m_longs++) == expected, where);
    }
    bool number(double expected, const QString &where)
    {
        if (m_numbers >= m_v.numbers.size())
            return check(false, where);
        const double got = m_v.numbers.at(m_numbers++);
        return check(std::memcmp(&got, &expected, sizeof got) == 0, where);
    }
    bool text(const QString &expected, const QString &where)
    {
        if (m_texts >= m_v.textSizes.size())
            return check(false, where + " (no text left)");
        const qint32 size = m_v.textSizes.at(m_texts++);
        if (size < 0)
            return check(expected.isNull(), where + " (null)");
        const QString got = QString::fromUtf16(m_v.chars.data() + m_chars, size);
        m_chars += size_t(size);
        return check(!expected.isNull() && got == expected, where + ": \"" + got + "\" for \"" + expected + "\"");
    }
    bool pictures(const QList<idNameImg> &list, const QString &where)
    {
        if (!integer(list.size(), where + " picture count"))
            return false;
        for (const idNameImg &p : list) {
            if (!integer(p.id, where + " picture id") || !text(p.name, where + " picture name"))
                return false;
        }
        return true;
    }

    bool item(const CDataFile::slinedata &item, const QVector<CDataFile::sdtype> &fields, const QString &where)
    {
        // As the stream stores a time: Julian day (0: none), milliseconds
        // of the day (all ones: none), zone (2 UTC, 3 an offset, else local).
        const QDateTime stamp = item.stamp;
        const qint64 day = stamp.date().isValid() ? stamp.date().toJulianDay() : 0;
        const qint64 ms = stamp.time().isValid() ? stamp.time().msecsSinceStartOfDay() : -1;
        if (!integer(day, where + " stamp day") || !integer(ms, where + " stamp time"))
            return false;
        const size_t zoneAt = m_bytes;
        if (!check(zoneAt < m_v.bytes.size(), where + " stamp zone"))
            return false;
        const int zone = m_v.bytes.at(m_bytes++);
        const int expectedZone = stamp.timeSpec() == Qt::UTC ? 2 : stamp.timeSpec() == Qt::OffsetFromUTC ? 3 : -1;
        if (!check(expectedZone >= 0 ? zone == expectedZone : zone != 2 && zone != 3, where + " stamp zone")
            || !longValue(item.staticId, where + " static id"))
            return false;
        for (int f = 0; f < fields.size(); ++f) {
            const QString at = where + " field " + fields.at(f).fieldId;
            const CFieldValue &v = item.values.at(f);
            bool same = true;
            // The value holds the kind its type asks for (the reader
            // guarantees it), so each accessor below is not null.
            if (!check(v.kind() == CFieldValue::kindOfType(fields.at(f).type), at + " kind"))
                return false;
            switch (v.kind()) {
            case CFieldValue::Number:
                same = number(*v.number(), at);
                break;
            case CFieldValue::Integer:
                same = integer(*v.integer(), at);
                break;
            case CFieldValue::Text:
                same = text(*v.text(), at);
                break;
            case CFieldValue::ImageList:
                same = pictures(v.imageList()->images, at);
                break;
            case CFieldValue::CategorySet:
                same = integer(v.categorySet()->indexes.size(), at + " count");
                for (int index : v.categorySet()->indexes)
                    same = same && integer(index, at);
                break;
            case CFieldValue::Icon:
                same = integer(v.icon()->pictureId, at) && longValue(v.icon()->changeKey, at);
                break;
            case CFieldValue::StringList:
                same = integer(v.stringList()->names.size(), at + " count");
                for (const QString &name : v.stringList()->names)
                    same = same && text(name, at);
                break;
            case CFieldValue::Formula:
                same = number(v.formula()->number, at) && text(v.formula()->textResult, at)
                       && text(v.formula()->formula, at) && integer(v.formula()->reservedInt, at)
                       && text(v.formula()->reservedText, at);
                break;
            case CFieldValue::Location:
                same = number(v.location()->latitude, at) && number(v.location()->longitude, at);
                break;
            case CFieldValue::Null: // stores nothing
                break;
            }
            if (!same)
                return false;
        }
        return true;
    }

    bool person(const CDataFile::sPersonInfo &p, const QString &where)
    {
        return text(p.firstName, where) && text(p.lastName, where) && text(p.pseudonym, where)
               && text(p.links, where) && text(p.bio, where) && text(p.additionalInfo, where)
               && integer(p.born, where) && integer(p.died, where) && integer(p.gender, where)
               && text(p.extraText1, where) && text(p.extraText2, where) && text(p.country, where)
               && pictures(p.photos.images, where);
    }

    bool condition(const CDataFile::sFormulaElement &c, const QString &where)
    {
        if (!integer(c.join, where) || !integer(c.op, where) || !integer(c.field, where)
            || !integer(c.caseSensitive ? 0 : 1, where) || !text(c.value, where)
            || !integer(c.subConditions.size(), where))
            return false;
        for (const CDataFile::sFormulaElement &sub : c.subConditions) {
            if (!condition(sub, where + " sub"))
                return false;
        }
        return true;
    }

    // Every kind taken to its end: the floor kept nothing the walk did not
    // compare.
    bool atEnd() const
    {
        return m_ints == m_v.ints.size() && m_longs == m_v.longs.size() && m_numbers == m_v.numbers.size()
               && m_bytes == m_v.bytes.size() && m_texts == m_v.textSizes.size()
               && m_chars == m_v.chars.size();
    }

    QString failure;

private:
    bool check(bool ok, const QString &where)
    {
        if (!ok && failure.isEmpty())
            failure = where;
        return ok;
    }

    const CBareReader::sValues &m_v;
    size_t m_ints = 0, m_longs = 0, m_numbers = 0, m_bytes = 0, m_texts = 0, m_chars = 0;
};

// The program's reader's draft of the file at path.
std::unique_ptr<CParsedCollection> readDraft(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    CDataFile reader(nullptr, nullptr, false);
    std::unique_ptr<CParsedCollection> draft;
    if (reader.readCollection(in, QString(), QString(), nullptr, draft) != CDataFile::kLoadOk)
        return nullptr;
    return draft;
}

} // namespace

class TestBareReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The floor and the reader on the file at path, value by value, from
    // the items to the file's end.
    void compareWithReader(const QString &path)
    {
        const std::unique_ptr<CParsedCollection> draft = readDraft(path);
        QVERIFY(draft);
        CBareReader floor;
        QVERIFY(floor.read(path));
        QCOMPARE(floor.itemCount, draft->items.size());
        QVector<qint32> types;
        for (const CDataFile::sdtype &f : qAsConst(draft->fields))
            types << f.type;
        QCOMPARE(floor.fieldTypes, types);
        QCOMPARE(floor.itemValues, qint64(draft->items.size() + 1) * draft->fields.size());

        CFloorWalk walk(floor);
        walk.startAtItems(floor.itemsStart);
        bool same = walk.item(*draft->defaultLine, draft->fields, QStringLiteral("default item"));
        for (int i = 0; same && i < draft->items.size(); ++i)
            same = walk.item(*draft->items.at(i), draft->fields, QStringLiteral("item %1").arg(i));
        same = same && walk.integer(draft->persons.size(), QStringLiteral("persons"));
        for (int i = 0; same && i < draft->persons.size(); ++i)
            same = walk.person(draft->persons.at(i), QStringLiteral("person %1").arg(i));
        same = same && walk.integer(draft->filters.size(), QStringLiteral("filters"));
        for (int i = 0; same && i < draft->filters.size(); ++i) {
            const CDataFile::sFilter &f = draft->filters.at(i);
            same = walk.text(f.name, QStringLiteral("filter name"))
                   && walk.integer(f.conditions.size(), QStringLiteral("conditions"));
            for (int c = 0; same && c < f.conditions.size(); ++c)
                same = walk.condition(f.conditions.at(c), QStringLiteral("filter %1").arg(i));
        }
        const CDataFile::sDocSettings &s = draft->docSettings;
        same = same && walk.integer(draft->rowHeight, QStringLiteral("row height"))
               && walk.text(draft->reservedText, QStringLiteral("reserved text"))
               && walk.integer(s.numberFormat, QStringLiteral("number format"))
               && walk.integer(s.currencyPos, QStringLiteral("currency place"))
               && walk.text(s.currency, QStringLiteral("currency"))
               && walk.text(s.dateFormat, QStringLiteral("date format"))
               && walk.integer(draft->sortState, QStringLiteral("sort"))
               && walk.integer(draft->categoryField, QStringLiteral("category field"));
        QVERIFY2(same, qPrintable(walk.failure));
        QVERIFY2(walk.atEnd(), "the floor kept values the reader does not read");

        // The header's texts are kept as well.
        CFloorWalk header(floor);
        QVERIFY2(header.text(draft->title, QStringLiteral("title")), qPrintable(header.failure));
        QVERIFY2(header.text(draft->identity, QStringLiteral("identity")), qPrintable(header.failure));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Every field type (and one the program does not know), null and empty
    // texts, repeated and long category values, persons and nested filters.
    void everyFieldType()
    {
        CDataFile data(nullptr, nullptr, false);
        buildFixtureItems(data, 40);
        const QString path = m_dir.filePath(QStringLiteral("every/Every.qvd"));
        QVERIFY(saveCollection(data, path));
        compareWithReader(path);
    }

    // The collections the benchmarks open: the 30 fields, and every field
    // with the mostly empty values an import leaves.
    void referenceCollection_data()
    {
        QTest::addColumn<bool>("allFields");
        QTest::newRow("30 fields") << false;
        QTest::newRow("all fields, imported") << true;
    }

    void referenceCollection()
    {
        QFETCH(bool, allFields);
        const QString name = allFields ? QStringLiteral("ReferenceAll") : QStringLiteral("Reference");
        const QString path = reference::write(m_dir.filePath(QStringLiteral("reference")), name, 60,
                                              false, allFields);
        QVERIFY(!path.isEmpty());
        compareWithReader(path);
    }

    // As the program installs it: page icons with pictures, a picture list.
    void shippedSample()
    {
        compareWithReader(pkTestDataFolder() + QStringLiteral("samples/Classic Books.qvd"));
    }

    // A file the floor cannot walk to its end fails, so the benchmark's
    // bare step fails rather than timing less than the file.
    void damagedFilesFail()
    {
        CDataFile data(nullptr, nullptr, false);
        buildFixtureItems(data, 10);
        const QString path = m_dir.filePath(QStringLiteral("damaged/Whole.qvd"));
        QVERIFY(saveCollection(data, path));
        const QByteArray whole = readFile(path);
        CBareReader good;
        QVERIFY(good.read(path));

        const QString cut = m_dir.filePath(QStringLiteral("damaged/Cut.qvd"));
        for (const int keep : {40, whole.size() / 2, whole.size() - 1}) {
            QVERIFY(writeFile(cut, whole.left(keep)));
            CBareReader floor;
            QVERIFY2(!floor.read(cut), qPrintable(QStringLiteral("cut at %1").arg(keep)));
        }
        QVERIFY(writeFile(cut, whole + QByteArray("more")));
        CBareReader longer;
        QVERIFY(!longer.read(cut));
        CBareReader missing;
        QVERIFY(!missing.read(m_dir.filePath(QStringLiteral("damaged/None.qvd"))));
    }
};

PK_TEST_MAIN(TestBareReader)
#include "tst_barereader.moc"
