// Item values: the holder, defaults by type code, copying and freeing.
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "testenv.h"

namespace {

// Keeps a null string apart from an empty one: empty gives two quote marks, null gives the word
// null in angle brackets. The expected default formula, with '' for its three texts, therefore
// also demands strings that are not null.
QString quoted(const QString &s)
{
    return s.isNull() ? QStringLiteral("<null>") : QLatin1Char('\'') + s + QLatin1Char('\'');
}

// A readable picture of what a holder keeps, so tables can compare whole values.
QString describe(const CFieldValue &v)
{
    // Switches on the held kind, so an accessor is dereferenced just where it matches and is not
    // null. There is no default label: a kind without a case leaves the switch and comes out as
    // "?", which matches no expected value in the tables.
    switch (v.kind()) {
    case CFieldValue::Null:
        return QStringLiteral("null");
    case CFieldValue::Number:
        // arg() prints a double with six significant digits, so numbers that differ further down
        // look equal here. The sample coordinates 48.8566 and 2.35222 fit within that.
        return QStringLiteral("number:%1").arg(*v.number());
    case CFieldValue::Integer:
        return QStringLiteral("int:%1").arg(*v.integer());
    case CFieldValue::Text:
        return QStringLiteral("text:") + quoted(*v.text());
    case CFieldValue::ImageList: {
        QStringList parts;
        for (const idNameImg &e : v.imageList()->images)
            parts << QStringLiteral("%1=%2").arg(e.id).arg(e.name);
        return QStringLiteral("images:[") + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case CFieldValue::CategorySet: {
        QStringList parts;
        // Keeps the stored order, so a copy that sorted or regrouped the indexes would read
        // differently.
        for (int i : v.categorySet()->indexes)
            parts << QString::number(i);
        return QStringLiteral("tags:[") + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case CFieldValue::StringList:
        // Names are joined without quotes, so a comma inside a name looks like a separator: the
        // two sample authors come out as "Herbert, Frank,Anderson, Kevin".
        return QStringLiteral("names:[") + v.stringList()->names.join(QLatin1Char(',')) + QLatin1Char(']');
    case CFieldValue::Icon:
        // Thumbnails enter as a count; their pixels are not compared.
        return QStringLiteral("icon:%1,%2,%3")
            .arg(v.icon()->pictureId)
            .arg(v.icon()->changeKey)
            .arg(v.icon()->thumbnails.size());
    case CFieldValue::Formula: {
        const SDTFormula *f = v.formula();
        // The number fills %1, the two-string arg() fills %2 and %3 in one step, then the reserved
        // fields take %4 and %5. Changing the order of the calls would shift the values.
        return QStringLiteral("formula:%1,%2,%3,%4,%5")
            .arg(f->number)
            .arg(quoted(f->textResult), quoted(f->formula))
            .arg(f->reservedInt)
            .arg(quoted(f->reservedText));
    }
    case CFieldValue::Location:
        return QStringLiteral("location:%1,%2").arg(v.location()->latitude).arg(v.location()->longitude);
    }
    return QStringLiteral("?");
}

// A value of the type's form that differs from the type's default.
CFieldValue sampleValue(int type)
{
    // Codes that share a form share a case. Codes 5 and 6 and the unknown ones reach the default
    // and give a null value; an image list needs a picture store, so its tests build their own.
    switch (type) {
    case 0:
        return CFieldValue(12.5);
    case 1:
    case 10:
    case 12:
        // 42 differs from the defaults of the three codes, which are 0, 1 and -1.
        return CFieldValue(42);
    case 2:
        // Packed as year, month, day from the high bits down: 1999 * 65536 + 12 * 256 + 31 =
        // 131009567.
        return CFieldValue((1999 << 16) | (12 << 8) | 31);
    case 16:
        // The same packing with 23, 59 and 58, which gives 1522490.
        return CFieldValue((23 << 16) | (59 << 8) | 58);
    case 3:
    case 4:
    case 7:
    case 8:
        return CFieldValue(QStringLiteral("Dune"));
    case 9: {
        SDTCategorySet s;
        // Deliberately out of order, so a change of order shows up in the description.
        s.indexes = {2, 0, 5};
        return CFieldValue(s);
    }
    case 11: {
        SDTIcon icon;
        icon.pictureId = 17;
        // Needs more than 32 bits; a copy that went through a 32-bit int would lose the leading 1
        // and no longer match.
        icon.changeKey = 0x123456789LL;
        // The pixels are left unset, which does no harm because the description takes just the
        // number of thumbnails.
        icon.thumbnails << QImage(2, 2, QImage::Format_RGB32);
        return CFieldValue(icon);
    }
    case 13: {
        SDTStringList s;
        s.names = QStringList({"Herbert, Frank", "Anderson, Kevin"});
        return CFieldValue(s);
    }
    case 14: {
        SDTFormula f;
        f.number = 3.25;
        f.textResult = QStringLiteral("3.25");
        f.formula = QStringLiteral("f_price*2");
        f.reservedInt = 9;
        f.reservedText = QStringLiteral("r");
        return CFieldValue(f);
    }
    case 15: {
        SDTLocation l;
        l.latitude = 48.8566;
        l.longitude = 2.35222;
        return CFieldValue(l);
    }
    default:
        return CFieldValue();
    }
}

// Builds a field with just a type and an id made from it, such as "f3" for type 3. Two fields of
// the same type in one document would therefore share an id.
CDataFile::sdtype field(int type)
{
    CDataFile::sdtype f;
    f.type = type;
    f.fieldId = QStringLiteral("f%1").arg(type);
    return f;
}

QImage solid(QColor c)
{
    // The tests read pixel (12, 8), the middle of this 24 by 16 area, well away from the borders.
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Allows a difference of up to 15 in each colour channel, because JPEG does not give back exact
// colours. Against a green of 255, 240 passes and 239 fails.
bool isClose(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 && qAbs(a.blue() - b.blue()) < 16;
}

} // namespace

// Checks values at two levels: the holder by itself, then whole items whose values line up with
// the fields of a CDataFile. Most checks compare descriptions, so a value and its expected form
// can be read side by side when a row fails.
class TestDataFileValues : public QObject
{
    Q_OBJECT
private slots:
    void holderAccessorsMatchKind()
    {
        // Asking for another form than the one held must give a null pointer, not a converted
        // value. Callers can therefore use an accessor as a test of the kind, as the copy test
        // below does.
        CFieldValue v(QStringLiteral("x"));
        QVERIFY(v.text());
        QVERIFY(!v.number());
        QVERIFY(!v.integer());
        QVERIFY(!v.imageList());
        QVERIFY(!v.formula());
        QVERIFY(!v.icon());
        QVERIFY(!v.location());
        *v.text() += QStringLiteral("y"); // written in place
        QCOMPARE(*v.text(), QStringLiteral("xy"));

        CFieldValue n;
        QVERIFY(n.isNull());
        QVERIFY(!n.text() && !n.integer() && !n.number() && !n.categorySet() && !n.stringList());
        // Pins the size of the holder. A formula with its number and three strings cannot fit in
        // 16 bytes, so a new large form has to be kept outside the holder too.
        QCOMPARE(sizeof(CFieldValue), size_t(16));
    }

    void holderCopiesDeeplyAndMovesOut()
    {
        // One code for each form that has parts of its own to copy, apart from the image list. For
        // each of them just one of the accessor branches below applies.
        for (int type : {9, 11, 13, 14, 15, 3}) {
            const CFieldValue original = sampleValue(type);
            CFieldValue copy = original;
            QCOMPARE(describe(copy), describe(original));
            // Change the copy through its accessor; the original stays.
            if (copy.formula())
                copy.formula()->formula = QStringLiteral("changed");
            if (copy.icon())
                copy.icon()->pictureId = 99;
            if (copy.location())
                copy.location()->latitude = -1;
            if (copy.categorySet())
                copy.categorySet()->indexes.append(7);
            if (copy.stringList())
                copy.stringList()->names.clear();
            if (copy.text())
                copy.text()->append(QLatin1Char('!'));
            // Proves that a branch ran and that the accessor gave the stored value, not a
            // temporary. Without it, the check on the original would pass even if nothing had been
            // changed.
            QVERIFY2(describe(copy) != describe(original), qPrintable(describe(copy)));
            QCOMPARE(describe(original), describe(sampleValue(type)));

            CFieldValue assigned;
            assigned = original;
            assigned = assigned; // self-assignment keeps the value
            QCOMPARE(describe(assigned), describe(original));

            CFieldValue moved(std::move(assigned));
            QCOMPARE(describe(moved), describe(original));
            // Reading a moved-from holder is intended here: a move must leave it null, so that the
            // value has one owner.
            QVERIFY(assigned.isNull());
            // Starts with a number, so the move has to replace a value of another kind and not
            // just fill an empty holder.
            CFieldValue target(1.0);
            target = std::move(moved);
            QCOMPARE(describe(target), describe(original));
            QVERIFY(moved.isNull());
        }
    }

    // Rows give the code, the description of a new value and the type name. Codes with no form
    // expect null and the name "-".
    void newFieldDefaults_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("name");
        QTest::newRow("-1 unknown") << -1 << "null" << "-";
        QTest::newRow("0 Number") << 0 << "number:0" << "Number";
        QTest::newRow("1 Integer") << 1 << "int:0" << "Integer";
        // 131072257 is 2000 * 65536 + 1 * 256 + 1, the packed form of 2000/01/01.
        QTest::newRow("2 Date") << 2 << "int:131072257" << "Date";
        QTest::newRow("3 String") << 3 << "text:''" << "String";
        QTest::newRow("4 Text") << 4 << "text:''" << "Text";
        QTest::newRow("5 none") << 5 << "null" << "-";
        QTest::newRow("6 Image List") << 6 << "images:[]" << "Image List";
        QTest::newRow("7 Category") << 7 << "text:''" << "Category";
        QTest::newRow("8 Fixed Category") << 8 << "text:''" << "Fixed Category";
        QTest::newRow("9 Tags") << 9 << "tags:[]" << "Tags";
        QTest::newRow("10 Rating") << 10 << "int:1" << "Rating";
        QTest::newRow("11 Icon") << 11 << "icon:0,0,0" << "Icon";
        // Code 12 has a value, -1, but no name of its own, so a name of "-" does not imply a null
        // value.
        QTest::newRow("12 reserved") << 12 << "int:-1" << "-";
        QTest::newRow("13 Authors") << 13 << "names:[]" << "Authors";
        QTest::newRow("14 Formula") << 14 << "formula:0,'','',0,''" << "Formula";
        QTest::newRow("15 Location") << 15 << "location:0,0" << "Location";
        QTest::newRow("16 Time") << 16 << "int:0" << "Time";
        QTest::newRow("17 unknown") << 17 << "null" << "-";
        QTest::newRow("99 unknown") << 99 << "null" << "-";
    }

    void newFieldDefaults()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(QString, name);
        QCOMPARE(describe(CDataFile::newField(type)), value);
        QCOMPARE(CDataFile::dtypeName(type), name);
        // The overload for the enumeration must agree with the one for int, also for codes such as
        // 99 that are cast in from outside the named types.
        QCOMPARE(CDataFile::dtypeName(static_cast<CDataFile::EntryTypes>(type)), name);
    }

    void copyAndFreeByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("copied");
        // Runs one step past both ends of the range 0 to 16. Code 5 stays in as a row that must
        // copy nothing.
        for (int t = -1; t <= 17; ++t) {
            const bool copied = t >= 0 && t <= 16 && t != 5 && t != 6; // 6 has its own test
            if (t != 6)
                QTest::newRow(qPrintable(QString::number(t))) << t << copied;
        }
        QTest::newRow("99") << 99 << false;
    }

    // Copies an item of one field of each type into a fresh item, then frees
    // the source: the copy must stand on its own.
    void copyAndFreeByType()
    {
        QFETCH(int, type);
        QFETCH(bool, copied);
        // With no picture store passed in, this works because the table leaves out the image list.
        CDataFile df(nullptr, nullptr);
        df.doc.fields = {field(type)};
        CDataFile::slinedata source, target;
        df.construcDataLine(&source);
        df.construcDataLine(&target);
        // Taken before the copy, so rows that copy nothing can show that the target was left
        // alone.
        const QString targetDefault = describe(target.values[0]);
        if (copied)
            source.values[0] = sampleValue(type);
        else
            QVERIFY(source.values[0].isNull()); // value-less types hold nothing
        // These item fields differ from the source's, so the checks after the copy show that
        // copyDataLine moves values and leaves stamp, id, line number and default mark to the
        // target.
        target.stamp = QDateTime(QDate(2001, 2, 3), QTime(4, 5), Qt::UTC);
        target.staticId = 777;
        target.lineNo = 55;
        target.isDefaultLine = true;

        df.copyDataLine(&source, &target);
        QCOMPARE(describe(target.values[0]), copied ? describe(sampleValue(type)) : targetDefault);
        QCOMPARE(target.staticId, qint64(777));
        QCOMPARE(target.lineNo, 55);
        QVERIFY(target.isDefaultLine);
        QCOMPARE(target.stamp, QDateTime(QDate(2001, 2, 3), QTime(4, 5), Qt::UTC));

        df.freeDataLine(&source);
        QVERIFY(source.values.isEmpty());
        // The same comparison as before the source was freed; a value shared between the two items
        // would fail here.
        QCOMPARE(describe(target.values[0]), copied ? describe(sampleValue(type)) : targetDefault);

        CDataFile::deleteField(target.values[0], type);
        QVERIFY(target.values[0].isNull());
        CDataFile::deleteField(target.values[0], type); // twice is harmless
        QVERIFY(target.values[0].isNull());
    }

    void deleteFieldWithWrongOrUnknownCodeFreesValue()
    {
        // The value is a formula, and none of these codes is 14. Code 3 is the telling one: it is
        // valid but names another form, so freeing has to follow what the holder keeps and not the
        // code passed in.
        for (int code : {-1, 5, 17, 99, 3}) {
            CFieldValue v = sampleValue(14);
            CDataFile::deleteField(v, code);
            QVERIFY(v.isNull());
        }
    }

    void copyDataLineOnIncompleteItems()
    {
        CDataFile df(nullptr, nullptr);
        // Field 5 holds no value but still takes a place, so places and fields keep the same
        // index: the number sits at 2, not 1.
        df.doc.fields = {field(3), field(5), field(0), field(13)};
        CDataFile::slinedata source, target;
        df.construcDataLine(&source);
        source.values[0] = sampleValue(3);
        source.values[2] = sampleValue(0);
        source.values[3] = sampleValue(13);

        // A freed target gets one place per field, then the values.
        df.copyDataLine(&source, &target);
        QCOMPARE(target.values.size(), 4);
        QCOMPARE(describe(target.values[0]), QStringLiteral("text:'Dune'"));
        QVERIFY(target.values[1].isNull());
        QCOMPARE(describe(target.values[2]), QStringLiteral("number:12.5"));
        QCOMPARE(describe(target.values[3]), QStringLiteral("names:[Herbert, Frank,Anderson, Kevin]"));

        // A freed source leaves the target as it was.
        CDataFile::slinedata empty;
        // The item has no places at all while the document has four fields, so the copy must not
        // index into it.
        df.copyDataLine(&empty, &target);
        QCOMPARE(describe(target.values[0]), QStringLiteral("text:'Dune'"));

        // A source value of the wrong form is not copied.
        CDataFile::slinedata odd;
        df.construcDataLine(&odd);
        // An integer in a text field. The other places of this item hold ordinary defaults, so
        // just place 0 is compared.
        odd.values[0] = CFieldValue(5);
        df.copyDataLine(&odd, &target);
        QCOMPARE(describe(target.values[0]), QStringLiteral("text:'Dune'"));

        // Null on either side, or for freeing, must simply return; the test passes by getting past
        // these calls.
        df.copyDataLine(nullptr, &target);
        df.copyDataLine(&source, nullptr);
        df.freeDataLine(nullptr);
    }

    void imageListCopyStoresNewPictures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CStorageSettings ss;
        // Both folders end in a slash, as the store is given them as prefixes for file names.
        ss.imageFolder = dir.path() + QLatin1Char('/');
        ss.thumbFolder = dir.path() + QStringLiteral("/thumbs/");
        CStorage store(nullptr, ss);
        const QImage red = solid(Qt::red), green = solid(Qt::green);
        // One name has an extension and the other has none; both must reach the copy unchanged.
        const idNameImg a = store.addImage(&red, QStringLiteral("front.jpg"));
        const idNameImg b = store.addImage(&green, QStringLiteral("back"));
        QVERIFY(a.id >= 0 && b.id >= 0);

        CDataFile df(&store, nullptr);
        df.doc.fields = {field(3), field(6), field(11)};
        CDataFile::slinedata source, copy;
        df.construcDataLine(&source);
        df.construcDataLine(&copy);
        source.values[1].imageList()->images = {a, b};
        source.values[2] = sampleValue(11);

        df.copyDataLine(&source, &copy);

        const QList<idNameImg> &copied = copy.values[1].imageList()->images;
        QCOMPARE(copied.size(), 2);
        QCOMPARE(copied[0].name, QStringLiteral("front.jpg"));
        QCOMPARE(copied[1].name, QStringLiteral("back"));
        // A set drops duplicates, so a size of 4 means that no copied id equals another copied id
        // or a source id.
        QSet<int> ids = {a.id, b.id, copied[0].id, copied[1].id};
        QCOMPARE(ids.size(), 4); // new pictures, no shared files
        QVERIFY(copied[0].id >= 0 && copied[1].id >= 0);
        QVERIFY(QFile::exists(store.getNamebyID(copied[0].id, false)));
        QVERIFY(isClose(store.getImage(copied[1].id).pixelColor(12, 8), Qt::green)); // JPEG: close, not equal
        // The source still names its own pictures.
        QCOMPARE(source.values[1].imageList()->images[0].id, a.id);

        // The Icon value shares its picture: nothing is stored for it.
        QCOMPARE(copy.values[2].icon()->pictureId, 17);
        QCOMPARE(copy.values[2].icon()->changeKey, 0x123456789LL);

        // Freeing the copy's value leaves the source's pictures usable.
        CDataFile::deleteField(copy.values[1], 6);
        // The image value is already null at this point, so freeing the item must cope with a
        // place that was emptied before.
        df.freeDataLine(&copy);
        QVERIFY(!store.getImage(a.id).isNull());
        QVERIFY(isClose(store.getImage(a.id).pixelColor(12, 8), Qt::red));
        QVERIFY(!store.getImage(b.id).isNull());
    }

    void imageListCopyOfMissingPicture()
    {
        QTemporaryDir dir;
        CStorageSettings ss;
        ss.imageFolder = dir.path() + QLatin1Char('/');
        CStorage store(nullptr, ss);
        const QImage blue = solid(Qt::blue);
        const idNameImg kept = store.addImage(&blue, QStringLiteral("kept"));
        QVERIFY(kept.id >= 0);

        CDataFile df(&store, nullptr);
        df.doc.fields = {field(6)};
        CDataFile::slinedata source, copy;
        df.construcDataLine(&source);
        df.construcDataLine(&copy);
        // An id that the store does not know, a good picture, and an entry that already has no
        // picture. The copy must keep three entries in this order with their names; a failed
        // picture becomes -1 and does not stop the next one.
        source.values[0].imageList()->images = {idNameImg(4711, QStringLiteral("gone")), kept,
                                                idNameImg(-1, QStringLiteral("never"))};
        df.copyDataLine(&source, &copy);
        const QList<idNameImg> &copied = copy.values[0].imageList()->images;
        QCOMPARE(copied.size(), 3);
        QCOMPARE(copied[0].id, -1);
        QCOMPARE(copied[0].name, QStringLiteral("gone"));
        QVERIFY(copied[1].id >= 0 && copied[1].id != kept.id);
        QCOMPARE(copied[2].id, -1);
        QCOMPARE(copied[2].name, QStringLiteral("never"));

        // Without a picture store nothing can be stored: every entry gets -1.
        CDataFile bare(nullptr, nullptr);
        bare.doc.fields = {field(6)};
        CDataFile::slinedata target;
        bare.construcDataLine(&target);
        // The document that copies decides where pictures come from. "kept" exists in the other
        // document's store, yet it too becomes -1 here.
        bare.copyDataLine(&source, &target);
        QCOMPARE(describe(target.values[0]), QStringLiteral("images:[-1=gone,-1=kept,-1=never]"));
    }

    void copyIntoItselfKeepsValues()
    {
        CDataFile df(nullptr, nullptr);
        df.doc.fields = {field(3), field(14), field(9)};
        CDataFile::slinedata item;
        df.construcDataLine(&item);
        item.values[0] = sampleValue(3);
        item.values[1] = sampleValue(14);
        item.values[2] = sampleValue(9);
        // With one item on both sides, a copy that cleared the target before reading the source
        // would wipe out the values. The three fields cover a text, a formula and a list.
        df.copyDataLine(&item, &item);
        QCOMPARE(describe(item.values[0]), describe(sampleValue(3)));
        QCOMPARE(describe(item.values[1]), describe(sampleValue(14)));
        QCOMPARE(describe(item.values[2]), describe(sampleValue(9)));
    }
};

PK_TEST_MAIN(TestDataFileValues)
#include "tst_datafile_values.moc"
