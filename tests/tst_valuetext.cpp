// Values as text: every field type with the collection's number, currency and
// date settings; dates with open parts; "\u" escapes; styled HTML fragments.
#include <QPointF>

#include <memory>

#include "collection/datafile.h"
#include "testenv.h"
#include "testbuilders.h"

// Lets the data tables hold a CFieldValue, as addColumn and QFETCH need a known meta type. It has
// to stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(CFieldValue)

namespace {

// Makes a formula result whose text differs from its number, so a row fails if the text ever gets
// into the output.
CFieldValue formulaNumber(double n)
{
    SDTFormula f;
    f.number = n;
    f.textResult = QStringLiteral("ignored");
    return CFieldValue(f);
}

// Hour from bit 16 up, minute in bits 8 to 15, second in the low byte: 9:05:30 becomes 0x09051E,
// which is 591134. Ranges are not checked, so that a row can pack hour 25 on purpose.
int packTime(int h, int m, int s)
{
    return (h << 16) | (m << 8) | s;
}

const QString star(1, QChar(0x2605));

} // namespace

// Checks the text functions of CDataFile without a window or a file. Where a field is needed, a
// test fills in a bare document by hand: a field, the settings that shape its text, and an item
// whose values match the fields by position.
class TestValueText : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a type code with its flags and value, then the collection's settings, then
    // the text. fieldToText below also expects success in each row, so an empty text here means
    // "nothing to show" and not "does not fit".
    void fieldToText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("flags");
        QTest::addColumn<CFieldValue>("value");
        QTest::addColumn<int>("currencyPos");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<int>("numberFormat");
        QTest::addColumn<bool>("currencySwitch");
        QTest::addColumn<QString>("expected");

        const QString none;
        // Numbers: general rendering, six significant digits, "." always.
        QTest::newRow("number plain") << 0 << 0 << CFieldValue(12.3) << 0 << none << 0 << true << "12.3";
        // Six significant digits round 1234567 to 1.23457e+06. The integer type further down keeps
        // the same value whole.
        QTest::newRow("number big") << 0 << 0 << CFieldValue(1234567.0) << 0 << none << 0 << true << "1.23457e+06";
        // The smallest power of ten that the general format still writes without an exponent.
        QTest::newRow("number small") << 0 << 0 << CFieldValue(0.0001) << 0 << none << 0 << true << "0.0001";
        QTest::newRow("number negative") << 0 << 0 << CFieldValue(-2.5) << 0 << none << 0 << true << "-2.5";
        // Currency before and after, fixed and general.
        QTest::newRow("currency before fixed") << 0 << 1 << CFieldValue(1234.5) << 1 << "$" << 1 << true << "$1234.50";
        // The caller's switch takes away the fixed decimals together with the symbol, so the plain
        // number is left.
        QTest::newRow("currency switch off") << 0 << 1 << CFieldValue(1234.5) << 1 << "$" << 1 << false << "1234.5";
        // Position 0 drops just the symbol; the two decimals stay.
        QTest::newRow("currency position 0") << 0 << 1 << CFieldValue(1234.5) << 0 << "$" << 1 << true << "1234.50";
        QTest::newRow("currency flag clear") << 0 << 0 << CFieldValue(1234.5) << 1 << "$" << 1 << true << "1234.5";
        QTest::newRow("currency after general") << 0 << 1 << CFieldValue(12.3) << 2 << "EUR" << 0 << true << "12.3EUR";
        // The flags are tested by bit: 3 contains 1, so the field still counts as currency.
        QTest::newRow("currency flag with other bits") << 0 << 3 << CFieldValue(2.0) << 2 << "kr" << 1 << true << "2.00kr";
        QTest::newRow("integer currency after") << 1 << 1 << CFieldValue(7) << 2 << "EUR" << 0 << true << "7EUR";
        QTest::newRow("integer fixed") << 1 << 1 << CFieldValue(12) << 1 << "$" << 1 << true << "$12.00";
        QTest::newRow("integer negative") << 1 << 0 << CFieldValue(-5) << 0 << none << 0 << true << "-5";
        QTest::newRow("integer large") << 1 << 0 << CFieldValue(1234567) << 0 << none << 0 << true << "1234567";
        // Formula results: a failed formula is "nan", an infinite one "inf".
        QTest::newRow("formula nan") << 14 << 0 << formulaNumber(qQNaN()) << 0 << none << 0 << true << "nan";
        QTest::newRow("formula inf") << 14 << 0 << formulaNumber(qInf()) << 0 << none << 0 << true << "inf";
        QTest::newRow("formula -inf") << 14 << 0 << formulaNumber(-qInf()) << 0 << none << 0 << true << "-inf";
        QTest::newRow("formula currency") << 14 << 1 << formulaNumber(3) << 1 << "$" << 1 << true << "$3.00";
        // Flag 2 does not contain the currency bit, and it does not bring the formula's text into
        // play either.
        QTest::newRow("formula text result unused") << 14 << 2 << formulaNumber(4) << 0 << none << 0 << true << "4";
        // Dates: a date with an open part shows nothing here.
        QTest::newRow("date") << 2 << 0 << CFieldValue(packDate(2012, 3, 5)) << 0 << none << 0 << true << "03/05/2012";
        // Day 0 stands for an open day. dateToString writes "-" for such a part, while fieldToText
        // leaves the whole date empty.
        QTest::newRow("date open day") << 2 << 0 << CFieldValue(packDate(2012, 3, 0)) << 0 << none << 0 << true << "";
        QTest::newRow("date year only") << 2 << 0 << CFieldValue(packDate(2012, 0, 0)) << 0 << none << 0 << true << "";
        QTest::newRow("date unset") << 2 << 0 << CFieldValue(-1) << 0 << none << 0 << true << "";
        // 2011 is no leap year, so 29 February does not exist and gives an empty text, as an unset
        // date does.
        QTest::newRow("date invalid day") << 2 << 0 << CFieldValue(packDate(2011, 2, 29)) << 0 << none << 0 << true << "";
        // Times: hour and minute only.
        QTest::newRow("time") << 16 << 0 << CFieldValue(packTime(9, 5, 30)) << 0 << none << 0 << true << "09:05";
        // Zero is a real time, midnight, and must not be taken for an unset value.
        QTest::newRow("time midnight") << 16 << 0 << CFieldValue(0) << 0 << none << 0 << true << "00:00";
        QTest::newRow("time invalid") << 16 << 0 << CFieldValue(packTime(25, 0, 0)) << 0 << none << 0 << true << "";
        // Texts are taken as they are (escaping is the HTML side's job).
        QTest::newRow("string") << 3 << 0 << CFieldValue(QStringLiteral("Tom & Jerry <1>")) << 0 << none << 0 << true
                                << "Tom & Jerry <1>";
        QTest::newRow("text lines") << 4 << 0 << CFieldValue(QStringLiteral("a\nb")) << 0 << none << 0 << true << "a\nb";
        QTest::newRow("category") << 7 << 0 << CFieldValue(QStringLiteral("Novel")) << 0 << none << 0 << true << "Novel";
        QTest::newRow("fixed category") << 8 << 0 << CFieldValue(QStringLiteral("Used")) << 0 << none << 0 << true << "Used";
        // Tags over the values a, b, c.
        QTest::newRow("tags") << 9 << 0 << tags({2, 0}) << 0 << none << 0 << true << "c; a; ";
        // Positions 5 and -1 lie outside the three values and are skipped without spoiling the
        // rest.
        QTest::newRow("tags skip bad index") << 9 << 0 << tags({5, 1, -1}) << 0 << none << 0 << true << "b; ";
        QTest::newRow("tags empty") << 9 << 0 << tags({}) << 0 << none << 0 << true << "";
        // Rating as stars.
        QTest::newRow("rating 3") << 10 << 0 << CFieldValue(3) << 0 << none << 0 << true << star + star + star;
        QTest::newRow("rating 0") << 10 << 0 << CFieldValue(0) << 0 << none << 0 << true << "";
        QTest::newRow("rating negative") << 10 << 0 << CFieldValue(-2) << 0 << none << 0 << true << "";
        // Location: two general numbers.
        QTest::newRow("location") << 15 << 0 << location(48.8566, 2.352222) << 0 << none << 0 << true
                                  << "48.8566; 2.35222";
        QTest::newRow("location negative") << 15 << 0 << location(-33.5, -70.25) << 0 << none << 0 << true
                                           << "-33.5; -70.25";
        // Types without text.
        QTest::newRow("type 5") << 5 << 0 << CFieldValue() << 0 << none << 0 << true << "";
        QTest::newRow("type 12") << 12 << 0 << CFieldValue(-1) << 0 << none << 0 << true << "";
        QTest::newRow("image list") << 6 << 0 << CFieldValue(SDTImageList()) << 0 << none << 0 << true << "";
        QTest::newRow("icon") << 11 << 0 << CFieldValue(SDTIcon()) << 0 << none << 0 << true << "";
    }

    void fieldToText()
    {
        QFETCH(int, type);
        QFETCH(int, flags);
        QFETCH(CFieldValue, value);
        QFETCH(int, currencyPos);
        QFETCH(QString, currency);
        QFETCH(int, numberFormat);
        QFETCH(bool, currencySwitch);
        QFETCH(QString, expected);

        CDataFile df(nullptr, nullptr);
        CDataFile::sdtype f = makeField(type, QStringLiteral("x"), flags);
        // Given to the field in each row, but only the tags rows turn positions into these names.
        f.values = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        df.doc.fields.append(f);
        df.doc.docSettings.currencyPos = currencyPos;
        df.doc.docSettings.currency = currency;
        df.doc.docSettings.numberFormat = numberFormat;
        CDataFile::slinedata item;
        // The value sits at position 0, just like the field, because fieldToText uses one position
        // for both.
        item.values.append(value);

        // Starts as false, so the check below passes only if the call really sets it.
        bool ok = false;
        QCOMPARE(df.fieldToText(&item, 0, currencySwitch, &ok), expected);
        QVERIFY(ok);
    }

    // One date, 5 March 2012, in four orders. Day and month differ, so a swap of the two shows up.
    void dateFollowsCollectionFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("MM/dd/yyyy") << "MM/dd/yyyy" << "03/05/2012";
        QTest::newRow("dd/MM/yyyy") << "dd/MM/yyyy" << "05/03/2012";
        QTest::newRow("yyyy/MM/dd") << "yyyy/MM/dd" << "2012/03/05";
        QTest::newRow("yyyy/dd/MM") << "yyyy/dd/MM" << "2012/05/03";
    }

    void dateFollowsCollectionFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        CDataFile df(nullptr, nullptr);
        df.doc.fields.append(makeField(2, QStringLiteral("d")));
        df.doc.docSettings.dateFormat = format;
        CDataFile::slinedata item;
        item.values.append(CFieldValue(packDate(2012, 3, 5)));
        QCOMPARE(df.fieldToText(&item, 0, false), expected);
    }

    // With the property set to exactly "true", the last word of a name moves to the front: "Anna
    // Maria Berg" becomes "Berg Anna Maria". Names are joined by "; " with none after the last,
    // unlike tags.
    void authors_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("reverse");
        QTest::addColumn<QString>("expected");
        // Extra spaces at the front and between the words test the splitting. Both orders expect a
        // single space between the words.
        const QStringList spaced = {QStringLiteral("  John   Smith "), QStringLiteral("Anna")};
        QTest::newRow("reversed") << spaced << "true" << "Smith John; Anna";
        QTest::newRow("as stored") << spaced << QString() << "John Smith ; Anna";
        QTest::newRow("other property value") << spaced << "yes" << "John Smith ; Anna";
        QTest::newRow("three words") << QStringList{"Anna Maria Berg"} << "true" << "Berg Anna Maria";
        QTest::newRow("four words") << QStringList{"A B C D"} << "true" << "C A B";
        QTest::newRow("one word") << QStringList{"Homer"} << "true" << "Homer";
        // An empty name keeps its place in the list, so the separator after it remains.
        QTest::newRow("empty name") << QStringList{"", "Anna"} << "true" << "; Anna";
        QTest::newRow("none") << QStringList{} << "true" << "";
    }

    void authors()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, reverse);
        QFETCH(QString, expected);
        CDataFile df(nullptr, nullptr);
        df.doc.fields.append(makeField(13, QStringLiteral("authors")));
        // A null text means the property is absent, which is a different case from a present one
        // with another value such as "yes". Both must leave the order as stored.
        if (!reverse.isNull())
            df.doc.properties.insert(QStringLiteral("rew_author_name"), reverse);
        CDataFile::slinedata item;
        item.values.append(names(stored));
        QCOMPARE(df.fieldToText(&item, 0, true), expected);
    }

    // Positions and type codes come from files, stale structures and searches
    // kept across collections: anything that does not fit is an empty text.
    void outOfRangeGivesEmptyTextAndFalse_data()
    {
        // The document in the test has three fields and its item two values. Position 3 is
        // therefore the first past the fields, and position 2 is a field for which the item holds
        // nothing.
        QTest::addColumn<int>("position");
        QTest::newRow("negative") << -1;
        QTest::newRow("far negative") << -100000;
        QTest::newRow("one past the fields") << 3;
        QTest::newRow("far beyond") << 30;
        QTest::newRow("item lacks the value") << 2;
        QTest::newRow("unknown type code") << 1;
        QTest::newRow("holder of another kind") << 0;
    }

    void outOfRangeGivesEmptyTextAndFalse()
    {
        QFETCH(int, position);
        CDataFile df(nullptr, nullptr);
        df.doc.fields.append(makeField(0, QStringLiteral("price")));   // holds a text: stale
        df.doc.fields.append(makeField(99, QStringLiteral("odd")));    // unknown code
        df.doc.fields.append(makeField(3, QStringLiteral("title")));   // item has no value here
        CDataFile::slinedata item;
        // The text looks like a number, but a number field needs a number in its holder. It must
        // be refused, not converted.
        item.values.append(CFieldValue(QStringLiteral("12.5")));
        item.values.append(CFieldValue(7));

        // Starts as true, the opposite of fieldToText, so the call has to clear it to report the
        // misfit.
        bool ok = true;
        const QString text = df.fieldToText(&item, position, true, &ok);
        QVERIFY(text.isEmpty());
        QVERIFY(!ok);
        // A missing item gives an empty text as well, and the result flag may be left out.
        QVERIFY(df.fieldToText(nullptr, 0, true).isEmpty());
    }

    // Stricter than the empty text asked for above: a null QString is also empty, but an empty one
    // need not be null.
    void negativePositionIsNullText()
    {
        CDataFile df(nullptr, nullptr);
        df.doc.fields.append(makeField(3, QStringLiteral("title")));
        CDataFile::slinedata item;
        item.values.append(CFieldValue(QStringLiteral("x")));
        QVERIFY(df.fieldToText(&item, -1, false).isNull());
    }

    // The value is the largest 32-bit int. One star for each point would take about 4 GB at two
    // bytes per character, so the length must be capped.
    void hugeRatingStaysBounded()
    {
        CDataFile df(nullptr, nullptr);
        df.doc.fields.append(makeField(10, QStringLiteral("rating")));
        CDataFile::slinedata item;
        item.values.append(CFieldValue(2147483647));
        QVERIFY(df.fieldToText(&item, 0, true).size() <= 1000);
    }

    // A part of 0 is open and written as "-". The mask is taken as pieces between slashes; when it
    // does not give three of them, the text falls back to year/month/day.
    void dateToString_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");
        QTest::newRow("full") << 2012 << 3 << 5 << "MM/dd/yyyy" << "03/05/2012";
        QTest::newRow("year only") << 2012 << 0 << 0 << "MM/dd/yyyy" << "-/-/2012";
        QTest::newRow("all open") << 0 << 0 << 0 << "MM/dd/yyyy" << "-/-/-";
        QTest::newRow("day open") << 2012 << 3 << 0 << "yyyy/MM/dd" << "2012/03/-";
        // The year is padded to four digits. In the next row the minus sign comes on top of these,
        // giving -0044.
        QTest::newRow("small year") << 44 << 1 << 2 << "yyyy/MM/dd" << "0044/01/02";
        QTest::newRow("negative year") << -44 << 3 << 15 << "dd/MM/yyyy" << "15/03/-0044";
        QTest::newRow("no slash mask") << 2012 << 3 << 5 << "dd-MM-yyyy" << "2012/03/05";
        // One slash makes two pieces, not three, so the fallback order is used.
        QTest::newRow("two slashes only") << 2012 << 3 << 5 << "MM/yyyy" << "2012/03/05";
        QTest::newRow("short pieces") << 2012 << 3 << 5 << "d/M/yy" << "/";
        // A two-letter year is not a known piece and adds nothing, while the slash before it
        // stays.
        QTest::newRow("yy piece") << 2012 << 3 << 5 << "dd/MM/yy" << "05/03/";
        // Lower case mm is accepted as the month too.
        QTest::newRow("lower case mask") << 2012 << 12 << 31 << "yyyy/mm/dd" << "2012/12/31";
        // The fallback treats open parts like any mask does, hence the two dashes.
        QTest::newRow("empty mask") << 1999 << 0 << 0 << "" << "1999/-/-";
    }

    void dateToString()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        QCOMPARE(CDataFile::dateToString(year, month, day, mask), expected);
    }

    void utf16ToString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one escape") << "x\\u00e9y" << QString::fromUtf8("x\xc3\xa9y");
        QTest::newRow("upper hex") << "\\u00C9" << QString::fromUtf8("\xc3\x89");
        QTest::newRow("two in a row") << "\\u0041\\u0042" << "AB";
        // With fewer than four digits left, the rest is consumed and one NUL character comes out.
        // The result has length 2, so it differs from a plain "a".
        QTest::newRow("short at end") << "a\\u12" << QStringLiteral("a") + QChar(0);
        QTest::newRow("not hex") << "\\uzzzz!" << QString(QChar(0)) + QStringLiteral("!");
        QTest::newRow("upper U untouched") << "\\U0041" << "\\U0041";
        // The first escape decodes to a backslash. Together with the following u0041 it forms a
        // new escape, which is decoded in turn to A.
        QTest::newRow("chain backslash") << "\\u005cu0041" << "A";
        // Here the decoded character is the u: the leading backslash, that u and 0041 join into an
        // escape that gives A.
        QTest::newRow("chain u") << "\\\\u0075" + QStringLiteral("0041") << "A";
        QTest::newRow("no escape") << "plain" << "plain";
        QTest::newRow("lone backslash u") << "\\u" << QString(QChar(0));
        QTest::newRow("empty") << "" << "";
    }

    void utf16ToString()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(CDataFile::utf16ToString(text), expected);
    }

    void utf16ToStringLongInputIsLinear()
    {
        // 50000 escapes of six characters make an input of 300000. A decoder that went back to the
        // start after each replacement would cross the text 50000 times.
        QString text;
        for (int i = 0; i < 50000; ++i)
            text += QStringLiteral("\\u0041");
        QCOMPARE(CDataFile::utf16ToString(text), QString(50000, QLatin1Char('A')));
    }

    // The alignment is a Qt value: 1 is left, 2 right and 4 centred. The expected fragments are
    // compared whole, so spacing, quotes and attribute order count as well.
    void styleToHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("align");
        QTest::addColumn<QString>("expected");

        QFont plain(QStringLiteral("Arial"));
        plain.setPointSize(12);
        QFont boldItalic = plain;
        boldItalic.setBold(true);
        boldItalic.setItalic(true);
        QFont all = boldItalic;
        all.setUnderline(true);
        QFont pixels(QStringLiteral("Verdana"));
        // Setting a pixel size leaves the font without a point size, so the style has to be
        // written in px.
        pixels.setPixelSize(15);
        QFont light = plain;
        // QFont counts weights above Medium as bold, so DemiBold is enough for the b tag.
        light.setWeight(QFont::DemiBold);

        QTest::newRow("plain left") << "Dune" << plain << QColor(255, 0, 0) << 1
                                    << "<div align=\"left\"><font color=\"#ff0000\" style=\"font-size: 12pt; "
                                       "font-family='Arial'\">Dune</font></div>";
        QTest::newRow("two lines right") << "one\ntwo" << plain << QColor(0, 0, 0) << 2
                                         << "<div align=\"right\"><font color=\"#000000\" style=\"font-size: 12pt; "
                                            "font-family='Arial'\">one<br>two</font></div>";
        QTest::newRow("bold italic centre") << "x" << boldItalic << QColor(0x12, 0xab, 0xcd) << 4
                                            << "<div align=\"center\"><font color=\"#12abcd\" style=\"font-size: "
                                               "12pt; font-family='Arial'\"><b><i>x</b></i></font></div>";
        QTest::newRow("underlined") << "x" << all << QColor(0, 0, 0) << 1
                                    << "<div align=\"left\"><font color=\"#000000\" style=\"font-size: 12pt; "
                                       "font-family='Arial'\"><b><i><u>x</b></i></u></font></div>";
        // 4 is centred, but the added vertical flag makes the value 0x84. The expected align stays
        // empty, so the value is compared as a whole and not bit by bit.
        QTest::newRow("pixel size, vertical flag") << "x" << pixels << QColor(0, 0, 0) << (0x4 | 0x80)
                                                   << "<div align=\"\"><font color=\"#000000\" style=\"font-size: "
                                                      "15px; font-family='Verdana'\">x</font></div>";
        QTest::newRow("demibold is bold") << "x" << light << QColor(0, 0, 0) << 0
                                          << "<div align=\"\"><font color=\"#000000\" style=\"font-size: 12pt; "
                                             "font-family='Arial'\"><b>x</b></font></div>";
        // Values are plain text: markup in them shows as typed.
        QTest::newRow("escaped") << "Tom & Jerry <1>\n<b>\"q\"</b>" << plain << QColor(0, 0, 0) << 1
                                 << "<div align=\"left\"><font color=\"#000000\" style=\"font-size: 12pt; "
                                    "font-family='Arial'\">Tom &amp; Jerry &lt;1&gt;<br>&lt;b&gt;&quot;q&quot;&lt;/b&gt;"
                                    "</font></div>";
    }

    void styleToHtml()
    {
        QFETCH(QString, text);
        QFETCH(QFont, font);
        QFETCH(QColor, color);
        QFETCH(int, align);
        QFETCH(QString, expected);
        QCOMPARE(CDataFile::styleToHtml(text, font, color, align), expected);
    }

    // The table's cell painter escapes a value, then highlights the search in
    // it: neither step may break the other.
    void escapedValueSurvivesHighlighting_data()
    {
        // Searches are meant for the text the user sees, "Tom & Jerry <1>", although the marking
        // works on the escaped HTML.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("expectedBody");
        const QString open = QStringLiteral("<span style=\"background-color: #F6CA29\">");
        const QString close = QStringLiteral("</span>");
        // These letters occur in the entity but not in the visible text, so nothing may be marked.
        // The next two rows do the same for a tag name and another entity.
        QTest::newRow("amp") << "amp" << "Tom &amp; Jerry &lt;1&gt;";
        QTest::newRow("font") << "font" << "Tom &amp; Jerry &lt;1&gt;";
        QTest::newRow("lt") << "lt" << "Tom &amp; Jerry &lt;1&gt;";
        // The one visible character is five in the HTML. The span has to enclose the entity whole,
        // since a cut inside it would break the text.
        QTest::newRow("ampersand") << "&" << "Tom " + open + "&amp;" + close + " Jerry &lt;1&gt;";
        QTest::newRow("angle") << "<1>" << "Tom &amp; Jerry " + open + "&lt;1&gt;" + close;
        // The match ignores case and runs across an entity: "m & j" finds "m & J", leaving "To"
        // before the span and "erry" after it.
        QTest::newRow("across entity") << "m & j" << "To" + open + "m &amp; J" + close + "erry &lt;1&gt;";
    }

    void escapedValueSurvivesHighlighting()
    {
        QFETCH(QString, search);
        QFETCH(QString, expectedBody);
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(12);
        const QString html = CDataFile::styleToHtml(QStringLiteral("Tom & Jerry <1>"), font, Qt::black, 1);
        // Works on the finished fragment with its tags, not on the bare value, so the tags have to
        // pass through unchanged. The fixed start and end of the expected text check that.
        const QString marked = CDataFile::addSelectBackground(html, search, QStringLiteral("#F6CA29"));
        QCOMPARE(marked, QStringLiteral("<div align=\"left\"><font color=\"#000000\" style=\"font-size: 12pt; "
                                        "font-family='Arial'\">")
                             + expectedBody + QStringLiteral("</font></div>"));
    }
};

// The moc include that follows belongs to the Q_OBJECT class above; without it the class's
// meta-object would be undefined at link time.
PK_TEST_MAIN(TestValueText)
#include "tst_valuetext.moc"
