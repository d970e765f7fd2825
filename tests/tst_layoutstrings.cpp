// Item-preview layout strings: parsing, writing, the upgrade of older block
// forms and synchronising the layouts with the field definitions.
#include <QFile>

#include "collection/datafile.h"
#include "testenv.h"

namespace {

// The zone and order given here come back in the strings: the conversion writes zone, style, ID
// and order into four-part blocks, and a block added for a missing field takes its zone and
// carried number from them.
CDataFile::sdtype makeField(int type, const QString &id, int zone = 0, int order = 100, int style = 0)
{
    CDataFile::sdtype f;
    f.type = type;
    f.fieldId = id;
    f.previewZone = zone;
    f.previewOrder = order;
    f.previewStyle = style;
    return f;
}

// The ten-field font description the strings hold.
QString fontText(const QFont &font)
{
    // QFont::toString() may return more than ten fields, depending on the Qt version and on
    // whether a style name is set. Cutting from the end keeps the leading ten. The commas do no
    // harm inside a block, which is split at '|'.
    QStringList fields = font.toString().split(QLatin1Char(','));
    while (fields.size() > 10)
        fields.removeLast();
    return fields.join(QLatin1Char(','));
}

QString font(const QString &family, int points, bool bold = false)
{
    QFont f(family);
    f.setPointSize(points);
    f.setBold(bold);
    return fontText(f);
}

// Parts in order: zone, title colour, field reference, carried number, title font, value font,
// title and value visibility, separator, value colour, alignment, picture position. A null picture
// leaves the last part out and gives an eleven-part block; an empty but non-null string would
// still add one.
QString block(const QString &zone, const QString &ref, const QString &picture = QStringLiteral("hide"))
{
    QStringList parts = {zone, "000000", ref, "100", font("Arial", 14), font("Arial", 14), "visible", "visible",
                         "none", "000000", "none"};
    if (!picture.isNull())
        parts << picture;
    return parts.join(QLatin1Char('|'));
}

// Blocks of the layout string at position i.
QStringList blocksOf(const CDataFile &df, int i)
{
    // The string must contain an '&', since at(1) requires a second section. A bare name can be
    // passed here only after synchronising has rewritten it.
    const QString middle = df.doc.layoutStrings.at(i).split(QLatin1Char('&')).at(1);
    // Splitting an empty string gives one empty element, not none, so a layout without blocks has
    // to be caught first.
    return middle.isEmpty() ? QStringList() : middle.split(QLatin1Char('#'));
}

QStringList refsOf(const CDataFile &df, int i)
{
    // The references keep their stored order, so a comparison checks order and duplicates as well
    // as presence. value(2) gives an empty string for a block that is too short.
    QStringList refs;
    for (const QString &b : blocksOf(df, i))
        refs << b.split(QLatin1Char('|')).value(2);
    return refs;
}

// A collection with a title, an author, an icon and a price.
void setUp(CDataFile &df)
{
    // The positions matter as much as the IDs: title is 0, authors 1, icon 2 and price 3. The
    // icon, of type 11, gets no block when layouts are synchronised, so three of the four fields
    // count as shown.
    df.doc.fields = {makeField(3, "title", 0, 1), makeField(13, "authors", 1, 2), makeField(11, "icon", 0, 3),
                     makeField(0, "price", 2, 4)};
}

QString fixture(const QString &name)
{
    QFile f(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/") + name);
    // The caller checks for an empty text, so a fixture that cannot be opened fails there and not
    // later as a wrong layout count.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Each test builds its own CDataFile, so no state passes from one to the next. The tests put
// strings into doc.layoutStrings, run the parser, the writer or the synchronisation on them, and
// compare the strings or the parsed layouts. A slot ending in _data supplies the rows for the slot
// of the same name.
class TestLayoutStrings : public QObject
{
    Q_OBJECT
private slots:
    // The last comparison is on text, so the writer has to reproduce the lower-case colours, the
    // ten-field fonts and the separators exactly as they were read.
    void parseAndWriteRoundTrip()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        const QString one = QStringLiteral("Default&") + block("0", "title") + QStringLiteral("&default");
        // Parts of the same kind get different values, so that mixing up two positions shows:
        // colours 12abef and ff0000, fonts Times New Roman and Verdana, visibilities hidden and
        // visible.
        QStringList parts = {"4", "12abef", "price", "7", font("Times New Roman", 18, true), font("Verdana", 9),
                             "hidden", "visible", "below", "ff0000", "right", "top"};
        const QString two = QStringLiteral("Shop&") + parts.join('|') + QLatin1Char('#') + block("1", "authors", "bottom")
                            + QStringLiteral("&shop.html");
        df.doc.layoutStrings = QStringList{one, two};

        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.size(), 2);
        QCOMPARE(layouts.at(0).name, QStringLiteral("Default"));
        QCOMPARE(layouts.at(0).templateName, QStringLiteral("default"));
        QCOMPARE(layouts.at(0).blocks.size(), 1);
        const CDataFile::layoutBlock &b = layouts.at(0).blocks.first();
        QCOMPARE(b.zone, 0);
        QCOMPARE(b.fieldId, QStringLiteral("title"));
        QCOMPARE(b.carried, 100);
        QCOMPARE(b.titleFont.family(), QStringLiteral("Arial"));
        QCOMPARE(b.titleFont.pointSize(), 14);
        QVERIFY(b.titleVisible && b.valueVisible);
        QCOMPARE(b.separator, QStringLiteral("none"));
        QCOMPARE(b.alignment, QStringLiteral("none"));
        QCOMPARE(b.picturePos, QStringLiteral("hide"));
        QCOMPARE(b.titleColor, QColor(0, 0, 0));

        const CDataFile::layoutBlock &s = layouts.at(1).blocks.first();
        QCOMPARE(layouts.at(1).templateName, QStringLiteral("shop.html"));
        QCOMPARE(s.zone, 4);
        QCOMPARE(s.titleColor, QColor(0x12, 0xab, 0xef));
        QCOMPARE(s.valueColor, QColor(255, 0, 0));
        QCOMPARE(s.carried, 7);
        QVERIFY(s.titleFont.bold());
        QCOMPARE(s.valueFont.family(), QStringLiteral("Verdana"));
        QVERIFY(!s.titleVisible);
        QVERIFY(s.valueVisible);
        QCOMPARE(s.separator, QStringLiteral("below"));
        QCOMPARE(s.alignment, QStringLiteral("right"));
        QCOMPARE(s.picturePos, QStringLiteral("top"));
        QCOMPARE(layouts.at(1).blocks.at(1).picturePos, QStringLiteral("bottom"));

        CDataFile::saveLayTemplList(&df, &layouts);
        QCOMPARE(df.doc.layoutStrings, QStringList({one, two}));
    }

    // A missing twelfth part reads as "hide", and writing adds it. This string therefore does not
    // come back unchanged: eleven parts go in and twelve come out.
    void elevenPartBlockReadsHide()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        df.doc.layoutStrings = QStringList{QStringLiteral("V&") + block("0", "title", QString()) + QStringLiteral("&default")};
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.at(0).blocks.at(0).picturePos, QStringLiteral("hide"));
        CDataFile::saveLayTemplList(&df, &layouts);
        QCOMPARE(df.doc.layoutStrings.at(0), QStringLiteral("V&") + block("0", "title") + QStringLiteral("&default"));
        QCOMPARE(blocksOf(df, 0).at(0).split('|').size(), 12);
    }

    void extraPartsAreIgnored()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        // Adds a thirteenth part to the block and a fourth section to the string. Both lie behind
        // the last position the parser reads, so the parts before them keep their meaning.
        df.doc.layoutStrings = QStringList{QStringLiteral("V&") + block("0", "title") + QStringLiteral("|extra&t.html&more")};
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.at(0).templateName, QStringLiteral("t.html"));
        QCOMPARE(layouts.at(0).blocks.at(0).picturePos, QStringLiteral("hide"));
    }

    // A layout without blocks is written as "name&&template" and read back as
    // a layout without blocks; it must not cost the other layouts.
    void layoutWithoutBlocksKeepsTheOthers()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        CDataFile::layoutType empty;
        empty.name = QStringLiteral("Empty");
        empty.templateName = QStringLiteral("default");
        df.doc.layoutStrings = QStringList{QStringLiteral("Default&") + block("0", "title") + QStringLiteral("&default")};
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        layouts.append(empty);
        CDataFile::saveLayTemplList(&df, &layouts);
        // The two ampersands hold the place of the empty block section. With one alone, the
        // template name would land in the section where the parser looks for blocks.
        QCOMPARE(df.doc.layoutStrings.at(1), QStringLiteral("Empty&&default"));

        QList<CDataFile::layoutType> again;
        QVERIFY(CDataFile::loadLayTemplList(&df, &again));
        QCOMPARE(again.size(), 2);
        QCOMPARE(again.at(0).blocks.size(), 1);
        QCOMPARE(again.at(1).name, QStringLiteral("Empty"));
        QVERIFY(again.at(1).blocks.isEmpty());

        // The opening sequence keeps both layouts (the empty one gets the fields).
        df.checkOldSetLay();
        // The list still holds two layouts from the call before. A size of two afterwards shows
        // that the parser replaces the contents of the list and does not append to them.
        QVERIFY(CDataFile::loadLayTemplList(&df, &again));
        QCOMPARE(again.size(), 2);
        QCOMPARE(refsOf(df, 0), QStringList({"title", "authors", "price"}));
        QCOMPARE(refsOf(df, 1), QStringList({"title", "authors", "price"}));
    }

    // A malformed string or block is left out, or repaired, on its own.
    void malformedPartsCostOnlyThemselves()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        const QString good = QStringLiteral("Default&")
                             + QStringList{block("0", "title"), block("1", "authors"), block("2", "price")}.join('#')
                             + QStringLiteral("&default");
        // The block section of the third string splits into title, "1|2|3", price and two empty
        // strings. The parser drops the second string altogether, and in the third the short block
        // and the empty ones, which leaves two layouts.
        df.doc.layoutStrings = QStringList{good, QStringLiteral("NoAmpersand"),
                                QStringLiteral("Broken&") + block("0", "title") + "#1|2|3#" + block("0", "price")
                                    + "##&default"};
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.size(), 2);
        QCOMPARE(layouts.at(0).name, QStringLiteral("Default"));
        QCOMPARE(layouts.at(1).name, QStringLiteral("Broken"));
        QCOMPARE(layouts.at(1).blocks.size(), 2);

        // Synchronising repairs the bare name and drops the unreadable blocks.
        df.convertAndSyncLaySet(false);
        QCOMPARE(df.doc.layoutStrings.size(), 3);
        // A layout that already has a block for each shown field comes through with its text
        // unchanged.
        QCOMPARE(df.doc.layoutStrings.at(0), good);
        QVERIFY(df.doc.layoutStrings.at(1).startsWith(QLatin1String("NoAmpersand&")));
        // The bare name had no blocks and receives one for each shown field. In the layout after
        // it, title and price survive in their old order and the missing authors is appended
        // behind them.
        QCOMPARE(refsOf(df, 1), QStringList({"title", "authors", "price"}));
        QCOMPARE(refsOf(df, 2), QStringList({"title", "price", "authors"}));
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.size(), 3);

        // Only when nothing at all can be read does the parser give up.
        df.doc.layoutStrings = QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // The list still held three layouts, so it has to be emptied on failure too. Having no
        // strings at all is a valid state and gives true with an empty list, while a null
        // collection or a null output list gives false.
        QVERIFY(!CDataFile::loadLayTemplList(&df, &layouts));
        QVERIFY(layouts.isEmpty());
        df.doc.layoutStrings.clear();
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QVERIFY(layouts.isEmpty());
        QVERIFY(!CDataFile::loadLayTemplList(nullptr, &layouts));
        QVERIFY(!CDataFile::loadLayTemplList(&df, nullptr));
    }

    void parserSkipsBlocksWithoutAShownField()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        df.doc.fields.append(makeField(12, "reserved"));
        // With the reserved field appended, positions run from 0 to 4. "icon" and "reserved" are
        // found by ID and "4" by position, but fields of types 11 and 12 are not shown; "5" and
        // "-1" are no positions. Of seven blocks two are left. The string has no template section,
        // which reads as "default".
        df.doc.layoutStrings = QStringList{QStringLiteral("V&") + QStringList{block("0", "icon"), block("0", "reserved"),
                                                                   block("0", "4"), block("0", "5"), block("0", "-1"),
                                                                   block("0", "3"), block("0", "unknownid")}
                                                           .join('#')};
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.at(0).templateName, QStringLiteral("default"));
        // Position 3 is the price; an ID no field has is kept for synchronising.
        QCOMPARE(layouts.at(0).blocks.size(), 2);
        QCOMPARE(layouts.at(0).blocks.at(0).fieldId, QStringLiteral("price"));
        QCOMPARE(layouts.at(0).blocks.at(1).fieldId, QStringLiteral("unknownid"));
    }

    // A field ID may consist of digits only: it names that field, not the
    // field at that position.
    void allDigitIdsAreIds()
    {
        CDataFile df(nullptr, nullptr);
        df.doc.fields = {makeField(3, "title", 0, 1), makeField(0, "2019", 1, 2), makeField(3, "0", 2, 3)};
        // As positions, "0" would be title and "2019" out of range; as IDs they name the third and
        // the second field. "1" matches no ID and so falls back to a position.
        df.doc.layoutStrings = QStringList{QStringLiteral("V&") + QStringList{block("0", "0"), block("0", "2019"), block("0", "1")}
                                                           .join('#') + QStringLiteral("&default")};
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.at(0).blocks.size(), 3);
        QCOMPARE(layouts.at(0).blocks.at(0).fieldId, QStringLiteral("0"));
        QCOMPARE(layouts.at(0).blocks.at(1).fieldId, QStringLiteral("2019"));
        QCOMPARE(layouts.at(0).blocks.at(2).fieldId, QStringLiteral("2019")); // position 1

        // Synchronising with force finds every field and adds nothing twice.
        df.doc.layoutStrings = QStringList{QStringLiteral("V&") + QStringList{block("0", "0"), block("0", "2019"), block("0", "title")}
                                                           .join('#') + QStringLiteral("&default")};
        df.convertAndSyncLaySet(true);
        QCOMPARE(refsOf(df, 0), QStringList({"0", "2019", "title"}));

        // Old blocks refer to the field with that ID too.
        df.doc.layoutStrings = QStringList{QStringLiteral("V&0|0|0|5#0|0|2|6")};
        df.convertAndSyncLaySet(false);
        // 0|0|0|5 names the field with ID "0"; 0|0|2|6 the field at position 2
        // (no field has the ID "2"), also "0"; the missing fields follow.
        QCOMPARE(refsOf(df, 0), QStringList({"0", "0", "title", "2019"}));
    }

    // Each row pairs one four-part block with the twelve-part text expected for it. The bits of
    // the style word select visibility, font styles, family, size, colour and separator; a word of
    // 0 gives Arial 14, black, title and value visible, no separator.
    void oldBlockUpgrade_data()
    {
        QTest::addColumn<QString>("oldBlock");
        QTest::addColumn<QString>("expected");
        const QString a14 = font("Arial", 14);
        // Bit 0 of the style word hides the title. The reference 0 is a position here, and the ID
        // of the field found there is what gets written.
        QTest::newRow("title hidden")
            << "0|1|0|100"
            << QStringList{"0", "000000", "title", "100", a14, a14, "hidden", "visible", "none", "000000", "none", "hide"}
                   .join('|');
        // Zone 1000000 turns into zone 2 with a bold title font. The style word is 1 as in the row
        // above, but here the title stays visible.
        QTest::newRow("zone 1000000")
            << "1000000|1|0|7"
            << QStringList{"2", "000000", "title", "7", font("Arial", 14, true), a14, "visible", "visible", "none",
                           "000000", "none", "hide"}
                   .join('|');
        // Zone 4 adds 10 points to both fonts: 14 + 10 = 24.
        QTest::newRow("header zone grows")
            << "4|0|title|1"
            << QStringList{"4", "000000", "title", "1", font("Arial", 24), font("Arial", 24), "visible", "visible",
                           "none", "000000", "none", "hide"}
                   .join('|');
        // The size index starts at bit 20, and index 7 means 36 points. Zone 5 adds 10 as zone 4
        // does, hence 46.
        QTest::newRow("header right zone")
            << "5|" + QString::number(7 << 20) + "|title|1"
            << QStringList{"5", "000000", "title", "1", font("Arial", 46), font("Arial", 46), "visible", "visible",
                           "none", "000000", "none", "hide"}
                   .join('|');
        // The colour index starts at bit 24 and the separator at bit 28. Colour 1 gives a0a0a4 for
        // title and value alike, and separator 2 gives "above".
        QTest::newRow("separator above, grey")
            << "0|" + QString::number((1 << 24) | (2 << 28)) + "|title|1"
            << QStringList{"0", "a0a0a4", "title", "1", a14, a14, "visible", "visible", "above", "a0a0a4", "none", "hide"}
                   .join('|');
        // The 9 in the top four bits sets the sign bit, so 0x92000000 is written as -1845493760.
        // The upgrade has to accept the minus sign and still find colour 2 and the separator
        // "below" in the same bits.
        QTest::newRow("separator below, red, negative word")
            << "0|" + QString::number(int((2u << 24) | (9u << 28))) + "|title|1"
            << QStringList{"0", "ff0000", "title", "1", a14, a14, "visible", "visible", "below", "ff0000", "none", "hide"}
                   .join('|');
        // Title and value take their styles from different bits but share family and size. 0xe0
        // makes the title bold, italic and underlined, 0x8000 makes the value bold, 2 at bit 16
        // selects Courier New and 2 at bit 20 selects 10 points. Zone 3 adds nothing to the size.
        QFont titleStyled(QStringLiteral("Courier New"));
        titleStyled.setPointSize(10);
        titleStyled.setBold(true);
        titleStyled.setItalic(true);
        titleStyled.setUnderline(true);
        QFont valueStyled(QStringLiteral("Courier New"));
        valueStyled.setPointSize(10);
        valueStyled.setBold(true);
        QTest::newRow("styles and family")
            << "3|" + QString::number(0xe0 | 0x8000 | (2 << 16) | (2 << 20)) + "|title|1"
            << QStringList{"3", "000000", "title", "1", fontText(titleStyled), fontText(valueStyled), "visible",
                           "visible", "none", "000000", "none", "hide"}
                   .join('|');
        // 0x100 hides the value, and its bold bit 0x8000 then has no effect. Family and size still
        // apply to both fonts: 4 is Verdana and 6 is 24 points.
        QTest::newRow("value hidden ignores value styles")
            << "0|" + QString::number(0x100 | 0x8000 | (4 << 16) | (6 << 20)) + "|title|1"
            << QStringList{"0", "000000", "title", "1", font("Verdana", 24), font("Verdana", 24), "visible", "hidden",
                           "none", "000000", "none", "hide"}
                   .join('|');
        // The block survives because one block against one shown field makes the counts equal, and
        // an unforced run does not remove it then.
        QTest::newRow("unknown id kept")
            << "1|0|nosuch|2"
            << QStringList{"1", "000000", "nosuch", "2", a14, a14, "visible", "visible", "none", "000000", "none", "hide"}
                   .join('|');
    }

    void oldBlockUpgrade()
    {
        QFETCH(QString, oldBlock);
        QFETCH(QString, expected);
        CDataFile df(nullptr, nullptr);
        // One field against one block keeps the counts equal, so the unforced call upgrades the
        // block and neither adds nor removes any.
        df.doc.fields = {makeField(3, "title")};
        df.doc.layoutStrings = QStringList{QStringLiteral("Default&") + oldBlock + QStringLiteral("&default")};
        df.convertAndSyncLaySet(false);
        QCOMPARE(df.doc.layoutStrings.at(0), QStringLiteral("Default&") + expected + QStringLiteral("&default"));
    }

    void oldFontBitsKeepDefaults()
    {
        CDataFile df(nullptr, nullptr);
        df.doc.fields = {makeField(3, "title")};
        // Family 9 and size 12 are not in the tables: the toolkit's defaults stay.
        df.doc.layoutStrings = QStringList{QStringLiteral("Default&0|") + QString::number((9 << 16) | (12 << 20)) + "|0|1"};
        df.convertAndSyncLaySet(false);
        const QStringList parts = blocksOf(df, 0).at(0).split('|');
        // The expected text comes from a default-constructed QFont, because the default family and
        // size depend on the platform.
        QCOMPARE(parts.at(4), fontText(QFont()));
    }

    // The conversion throws away the existing strings, here "Mine", and builds one Default layout
    // in the old four-part form from the field definitions. It does not filter, so the icon gets a
    // block as well; synchronising removes that later. The style 0x100 appears as decimal 256.
    void legacyConversion()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        df.doc.fields[1].previewStyle = 0x100;
        df.doc.layoutStrings = QStringList{QStringLiteral("Mine&") + block("0", "title")};
        df.convertOldLaySet();
        QCOMPARE(df.doc.layoutStrings,
                 QStringList{"Default&0|0|title|1#1|256|authors|2#0|0|icon|3#2|0|price|4"});

        // No fields: a layout without blocks.
        CDataFile empty(nullptr, nullptr);
        empty.convertOldLaySet();
        // The '&' is written even with nothing behind it, since the parser rejects a string
        // without one.
        QCOMPARE(empty.doc.layoutStrings, QStringList{"Default&"});
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&empty, &layouts));
        QCOMPARE(layouts.size(), 1);
        QVERIFY(layouts.at(0).blocks.isEmpty());
    }

    // Conversion runs unless the strings hold a layout named Default. Case does not matter and
    // neither does its place in the list, as "DEFAULT&&default" in second position shows. A lone
    // "default" has no ampersand and does not count.
    void upgradeCheck_data()
    {
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<bool>("converted");
        QTest::newRow("none") << QStringList{} << true;
        QTest::newRow("default present") << QStringList{"Mine&&x", "DEFAULT&&default"} << false;
        QTest::newRow("only MyView") << QStringList{"MyView&&default"} << true;
        QTest::newRow("default without ampersand") << QStringList{"default"} << true;
    }

    void upgradeCheck()
    {
        QFETCH(QStringList, strings);
        QFETCH(bool, converted);
        CDataFile df(nullptr, nullptr);
        setUp(df);
        df.doc.layoutStrings = strings;
        df.checkOldSetLay();
        if (converted) {
            QCOMPARE(df.doc.layoutStrings.size(), 1);
            QVERIFY(df.doc.layoutStrings.at(0).startsWith(QLatin1String("Default&")));
            // Converted strings have no template section. The search is case-sensitive, so the
            // leading "Default&" cannot match it by accident.
            QVERIFY(!df.doc.layoutStrings.at(0).contains(QLatin1String("&default")));
        } else {
            // Both layouts of this row start without blocks, so the loop below also shows that
            // they are filled from the fields.
            QCOMPARE(df.doc.layoutStrings.size(), strings.size());
        }
        // Either way every layout is synchronised and parses.
        for (int i = 0; i < df.doc.layoutStrings.size(); ++i)
            QCOMPARE(refsOf(df, i), QStringList({"title", "authors", "price"}));
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.size(), df.doc.layoutStrings.size());
    }

    void noTemplatePartStaysAbsent()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        df.doc.layoutStrings = QStringList{QStringLiteral("Default&0|0|title|1#1|0|authors|2#2|0|price|4")};
        df.convertAndSyncLaySet(true);
        // The blocks are upgraded, but no second '&' is added. The default template name comes
        // from the parser at reading time and is not stored.
        QCOMPARE(df.doc.layoutStrings.at(0).count(QLatin1Char('&')), 1);
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.at(0).templateName, QStringLiteral("default"));
    }

    void syncFollowsFieldChanges()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df);
        df.checkOldSetLay();
        df.doc.layoutStrings.append(QStringLiteral("Second&") + block("3", "price") + QStringLiteral("&s.html"));
        df.convertAndSyncLaySet(true);
        QCOMPARE(refsOf(df, 1), QStringList({"price", "title", "authors"}));

        // A field added by the template designer gets a block in every layout,
        // in its own zone, Arial 14, black; a removed field's blocks go.
        df.doc.fields.remove(1);
        df.doc.fields.append(makeField(4, "notes", 3, 9));
        // Force is needed here. One shown field goes and another comes, so three blocks still
        // stand against three shown fields, and an unforced run would see equal counts. The
        // removal also moves icon and price down one position, which does not disturb the blocks
        // because they hold IDs.
        df.convertAndSyncLaySet(true);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(refsOf(df, i).contains(QStringLiteral("notes")));
            QVERIFY(!refsOf(df, i).contains(QStringLiteral("authors")));
            const QString notes = blocksOf(df, i).last();
            QCOMPARE(notes, QStringList({"3", "000000", "notes", "9", font("Arial", 14), font("Arial", 14), "visible",
                                         "visible", "none", "000000", "none", "hide"})
                                .join('|'));
        }
        QVERIFY(df.doc.layoutStrings.at(1).endsWith(QLatin1String("&s.html")));
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.size(), 2);
        QCOMPARE(layouts.at(1).blocks.size(), 3);
    }

    void syncWithoutForceOnlyWhenCountsDiffer()
    {
        CDataFile df(nullptr, nullptr);
        setUp(df); // three shown fields and an icon
        // Three blocks: the counts match, so the icon block and the stale
        // position 9 are kept as they are ...
        const QString v = QStringLiteral("V&") + QStringList{block("0", "title"), block("0", "icon"), block("0", "9")}.join('#');
        df.doc.layoutStrings = QStringList{v};
        df.convertAndSyncLaySet(false);
        QCOMPARE(df.doc.layoutStrings.at(0), v);
        // ... and the parser skips them.
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        QCOMPARE(layouts.at(0).blocks.size(), 1);
        // Forced, they are replaced by the missing fields.
        df.convertAndSyncLaySet(true);
        QCOMPARE(refsOf(df, 0), QStringList({"title", "authors", "price"}));

        // A position in range is turned into the field's ID either way.
        df.doc.layoutStrings = QStringList{QStringLiteral("V&") + QStringList{block("0", "0"), block("0", "1"), block("0", "3")}.join('#')};
        df.convertAndSyncLaySet(false);
        QCOMPARE(refsOf(df, 0), QStringList({"title", "authors", "price"}));
    }

    // One block against no fields makes the counts differ, so the block goes even without force.
    // The name, the empty section and the template remain.
    void syncWithoutFieldsRemovesEveryBlock()
    {
        CDataFile df(nullptr, nullptr);
        df.doc.layoutStrings = QStringList{QStringLiteral("V&") + block("0", "title") + QStringLiteral("&default")};
        df.convertAndSyncLaySet(false);
        QCOMPARE(df.doc.layoutStrings.at(0), QStringLiteral("V&&default"));
    }

    // An older collection's strings, as the opening sequence meets them.
    void openingSequenceOnOldStrings()
    {
        const QString text = fixture(QStringLiteral("tst_layoutstrings-old.txt"));
        QVERIFY(!text.isEmpty());
        CDataFile df(nullptr, nullptr);
        df.doc.fields = {makeField(3, "title", 4, 1), makeField(13, "authors", 0, 2), makeField(11, "icon", 0, 3),
                         makeField(0, "price", 2, 4), makeField(7, "genre", 1, 5)};
        // Skipping empty parts keeps a line break at the end of the file from adding an empty
        // layout string.
        df.doc.layoutStrings = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        df.checkOldSetLay();
        QList<CDataFile::layoutType> layouts;
        QVERIFY(CDataFile::loadLayTemplList(&df, &layouts));
        // Three layouts show that the strings of the fixture were kept; a conversion would have
        // left one.
        QCOMPARE(layouts.size(), 3);
        QCOMPARE(layouts.at(0).name, QStringLiteral("Default"));
        QCOMPARE(layouts.at(0).templateName, QStringLiteral("default"));
        QCOMPARE(layouts.at(1).name, QStringLiteral("Compact"));
        QCOMPARE(layouts.at(1).templateName, QStringLiteral("compact.html"));
        QCOMPARE(layouts.at(2).name, QStringLiteral("Nothing yet"));
        for (const CDataFile::layoutType &l : qAsConst(layouts)) {
            QStringList ids;
            for (const CDataFile::layoutBlock &b : l.blocks)
                ids << b.fieldId;
            // Sorted because the blocks may stand in a different order in each layout, and what
            // counts here is that each shown field occurs exactly once.
            ids.sort();
            QCOMPARE(ids, QStringList({"authors", "genre", "price", "title"}));
        }
        const CDataFile::layoutBlock &title = layouts.at(0).blocks.at(0);
        QCOMPARE(title.fieldId, QStringLiteral("title"));
        QCOMPARE(title.zone, 4);
        QCOMPARE(title.titleFont.pointSize(), 26); // 16 + 10 in a header zone
        QVERIFY(title.valueFont.bold());
        QCOMPARE(title.separator, QStringLiteral("below"));
        QCOMPARE(title.titleColor, QColor(0, 0, 0x80));

        // Writing the parsed layouts and reading them again changes nothing.
        CDataFile::saveLayTemplList(&df, &layouts);
        // Keeps the text of the first write, since the second one overwrites doc.layoutStrings.
        const QStringList written = df.doc.layoutStrings;
        QList<CDataFile::layoutType> again;
        QVERIFY(CDataFile::loadLayTemplList(&df, &again));
        CDataFile::saveLayTemplList(&df, &again);
        QCOMPARE(df.doc.layoutStrings, written);
    }
};

PK_TEST_MAIN(TestLayoutStrings)
#include "tst_layoutstrings.moc"
