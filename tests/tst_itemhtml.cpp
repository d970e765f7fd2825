// Item pages: filling the item template language with one item, the Text link
// rules, hiding empty fields, the built-in page, zone HTML from layout blocks
// and the web map address of a location.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QTemporaryDir>

#include <climits>
#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "fieldeditors/locationwidget.h"
#include "collection/storage.h"
#include "testenv.h"
#include "testbuilders.h"

// Checks the HTML that CItemPreview makes for one item, mostly by filling templates whose tokens
// stand between %%% marks and comparing the result with exact strings. Fixture builds a small
// collection in a temporary folder; set() stores a value in its item and fill() runs genItemHTML()
// on a given template. Further tests call removeHtmRow(), builtInPage() and genTemplateField()
// directly, or go from layout blocks through OnTemplateChange() to the finished page. The map base
// address is static state of CLocationWidget, so init() sets it again before each test.
// Registering CFieldValue as a metatype lets the data tables hold it in a column.
Q_DECLARE_METATYPE(CFieldValue)

namespace {

// Ends with a slash because the expected addresses are made by appending "maps?f=q..." directly.
const QString kMap = QStringLiteral("https://maps.example.test/");
const QString kStar = QString(QChar(0x2605));

// Wraps a bare number as a Formula value; the tables pass NaN through it to get a result that
// counts as empty.
CFieldValue formula(double n)
{
    SDTFormula f;
    f.number = n;
    return CFieldValue(f);
}

// Each entry pairs a picture ID, from which the storage derives the file path, with the name shown
// beside the picture.
CFieldValue pictures(const QList<idNameImg> &list)
{
    SDTImageList s;
    s.images = list;
    return CFieldValue(s);
}

// text("") is a value holding an empty string, which is not the same as a default-constructed
// CFieldValue; the tables use both.
CFieldValue text(const QString &s)
{
    return CFieldValue(s);
}

// A collection with one field of every type code and one item.
struct Fixture
{
    // Members are destroyed in reverse order, so the folder must stay declared first: the pane
    // goes before the collection it points to, the collection before its storage, and the folder
    // is removed last.
    QTemporaryDir dir;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;
    std::unique_ptr<CItemPreview> pane;
    // Plain pointer to the record that the constructor puts into doc.items; the fixture itself
    // does not delete it.
    CDataFile::slinedata *item = nullptr;

    Fixture()
    {
        CStorageSettings ss;
        ss.thumbFolder = dir.path() + QStringLiteral("/cache/");
        ss.imageFolder = dir.path() + QStringLiteral("/books/");
        storage.reset(new CStorage(nullptr, ss));
        data.reset(new CDataFile(storage.get(), &settings));
        // The space is deliberate: attachedFileLinks() needs a path in which percent-encoding
        // makes a visible difference.
        data->folder = dir.path() + QStringLiteral("/coll dir");
        // The name without its suffix, "books", is also the name of the companion folder that
        // attachedFileLinks() expects below the collection folder.
        data->fileName = QStringLiteral("books.qvd");
        // Together with the flag 1 of the "price" field, these settings turn 12.5 into "$12.50".
        data->doc.docSettings.currencyPos = 1;
        data->doc.docSettings.currency = QStringLiteral("$");
        data->doc.docSettings.numberFormat = 1;
        // The order of the fields matters: itemWithoutValues() expects the output of the first
        // four in this sequence. "price" also stands before "price2", so a search that compared
        // just the beginning of an ID would stop at the wrong field.
        addField(0, "price", "Price", 1);
        addField(3, "price2", "Price note");
        addField(1, "count", "Count");
        addField(2, "date", "Bought");
        // The title holds characters that are special in HTML, so the title rows also show that
        // titles are escaped.
        addField(3, "name", "Q&A <Name>");
        addField(4, "notes", "Notes");
        addField(6, "pics", "Pictures");
        addField(7, "cat", "Category");
        addField(8, "fcat", "State");
        addField(9, "tags", "Tags");
        // Must follow the addField() of "tags" directly, since it fills whichever field is last.
        // Valid tag indexes are therefore 0 to 2, and the "<" in the third shows the escaping.
        data->doc.fields.last().values = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c<")};
        addField(10, "rate", "Rating");
        addField(11, "icon", "Icon");
        addField(13, "auth", "Authors");
        addField(14, "calc", "Total");
        addField(15, "loc", "Where");
        addField(16, "time", "Time");
        // This type and the next two have no page output; their tokens are expected to stay in the
        // page as text.
        addField(5, "none5", "Nothing");
        addField(12, "res12", "Reserved");
        addField(99, "odd", "Odd");
        item = new CDataFile::slinedata;
        // Comes after all fields are added, because set() writes to item->values by field index
        // and needs the entries to match the field list.
        data->construcDataLine(item);
        data->doc.items.append(item);
        pane.reset(new CItemPreview(data.get(), nullptr));
    }

    // Appends at the end, so the order of the calls decides the field indexes. The title is read
    // as UTF-8, the ID as Latin-1.
    void addField(int type, const char *id, const char *title, int flags = 0)
    {
        CDataFile::sdtype f;
        f.type = type;
        f.fieldId = QLatin1String(id);
        f.title = QString::fromUtf8(title);
        f.flags = flags;
        data->doc.fields.append(f);
    }

    // Stores a value under a field ID by looking up its index first; the previous value is
    // replaced.
    void set(const QString &id, const CFieldValue &value)
    {
        const int f = data->indexByFieldID(id);
        // On an unknown ID this leaves set() before the write with index -1. The failure is
        // recorded, but the calling test function carries on.
        QVERIFY(f >= 0);
        item->values[f] = value;
    }

    // Puts the template straight into the pane, bypassing OnTemplateChange(), so a test sees just
    // its own text and no built-in page around it.
    QString fill(const QString &templ)
    {
        pane->m_template = templ;
        QString out;
        // genItemHTML() appends to its first argument, hence the fresh string for each call.
        pane->genItemHTML(out, data.get(), item);
        return out;
    }
};

// What a block around one token turns into.
QString blockTemplate(const QString &token)
{
    // The brackets make an empty value visible as "[]", and X and Y stand outside the div to show
    // that hiding removes the block and nothing around it.
    return QStringLiteral("<p>X<div align=\"left\">[%%%") + token + QStringLiteral("%%%]</div>Y</p>");
}

// Must repeat the surroundings of blockTemplate() exactly; a change to one needs the same change
// in the other and in kHidden.
QString filledBlock(const QString &inner)
{
    return QStringLiteral("<p>X<div align=\"left\">[") + inner + QStringLiteral("]</div>Y</p>");
}

// What is left of blockTemplate() when the block is hidden: the div is gone with its tags and
// brackets, X and Y have moved together.
const QString kHidden = QStringLiteral("<p>XY</p>");

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the slot of the same name ending
// in "_data", one call per row.
class TestItemHtml : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. It is needed because mapLinkTexts() changes the
    // static base address and finally empties it, which would otherwise carry over to the tests
    // after it.
    void init()
    {
        CLocationWidget::setMapBaseAddress(kMap);
    }

    // One token per row: field type x mode x hide-empty.
    void genItemHtml_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("field");
        QTest::addColumn<CFieldValue>("value");
        QTest::addColumn<bool>("hideEmpty");
        QTest::addColumn<QString>("expected");

        // A value that was never set, used for types without page output and for the null rows at
        // the end.
        const CFieldValue none;
        // Numbers: money option on, never hidden, not even 0.
        QTest::newRow("number currency") << "VARprice,1" << "price" << CFieldValue(12.5) << false << filledBlock("$12.50");
        QTest::newRow("number 0 hidden mode") << "VARprice,1" << "price" << CFieldValue(0.0) << true << filledBlock("$0.00");
        QTest::newRow("integer") << "VARcount,1" << "count" << CFieldValue(7) << true << filledBlock("7");
        QTest::newRow("integer 0 kept") << "VARcount,1" << "count" << CFieldValue(0) << true << filledBlock("0");
        // Prefix-sharing IDs told apart by the comma.
        QTest::newRow("price2 not price") << "VARprice2,1" << "price2" << text("note") << false << filledBlock("note");
        // Dates through the date format with open parts.
        QTest::newRow("date") << "VARdate,1" << "date" << CFieldValue(packDate(2012, 3, 5)) << true << filledBlock("03/05/2012");
        // Zero stands for an open part, so a date with month 0 and day 0 prints "-" for both and
        // keeps its year.
        QTest::newRow("date year only") << "VARdate,1" << "date" << CFieldValue(packDate(2012, 0, 0)) << true << filledBlock("-/-/2012");
        // A packed value of 0 has all three parts open. It counts as an empty date, so this text
        // appears only while empty fields are shown; the next row hides the same value.
        QTest::newRow("date 0 shown") << "VARdate,1" << "date" << CFieldValue(0) << false << filledBlock("-/-/-");
        QTest::newRow("date 0 hidden") << "VARdate,1" << "date" << CFieldValue(0) << true << kHidden;
        // Texts are escaped.
        QTest::newRow("string escaped") << "VARname,1" << "name" << text("Tom & Jerry <1>") << false
                                        << filledBlock("Tom &amp; Jerry &lt;1&gt;");
        QTest::newRow("string empty shown") << "VARname,1" << "name" << text("") << false << filledBlock("");
        QTest::newRow("string empty hidden") << "VARname,1" << "name" << text("") << true << kHidden;
        QTest::newRow("category") << "VARcat,1" << "cat" << text("Novel") << true << filledBlock("Novel");
        QTest::newRow("category empty hidden") << "VARcat,1" << "cat" << text("") << true << kHidden;
        QTest::newRow("fixed category empty hidden") << "VARfcat,1" << "fcat" << text("") << true << kHidden;
        QTest::newRow("fixed category") << "VARfcat,1" << "fcat" << text("Used") << false << filledBlock("Used");
        // Tags in stored order, bad indexes skipped, values escaped.
        QTest::newRow("tags order") << "VARtags,1" << "tags" << tags({2, 0}) << false << filledBlock("c&lt;; a; ");
        // The field has tags 0 to 2, so 5, -1 and 3 are dropped, 3 being one past the end, and
        // index 1 gives "b". Each tag is followed by "; ", also the last, whereas authors have the
        // separator only between names.
        QTest::newRow("tags bad indexes") << "VARtags,1" << "tags" << tags({5, -1, 1, 3}) << false << filledBlock("b; ");
        // Emptiness is judged after the bad indexes are dropped: two stored entries, but no text,
        // so the block goes.
        QTest::newRow("tags only bad hidden") << "VARtags,1" << "tags" << tags({7, -2}) << true << kHidden;
        QTest::newRow("tags empty hidden") << "VARtags,1" << "tags" << tags({}) << true << kHidden;
        // Rating: stars, never hidden.
        QTest::newRow("rating 3") << "VARrate,1" << "rate" << CFieldValue(3) << true << filledBlock(kStar + kStar + kStar);
        // No stars means no text, yet the block stays although empty fields are hidden. A rating
        // of 0 is thus treated differently from an empty string.
        QTest::newRow("rating 0 not hidden") << "VARrate,1" << "rate" << CFieldValue(0) << true << filledBlock("");
        // A negative count must behave like 0 and not reach the string building as a length.
        QTest::newRow("rating negative") << "VARrate,1" << "rate" << CFieldValue(-4) << true << filledBlock("");
        // Authors, Formula, Location, Time.
        QTest::newRow("authors") << "VARauth,1" << "auth" << names({"Ann Lee", "Bo <B>"}) << true
                                 << filledBlock("Ann Lee; Bo &lt;B&gt;");
        QTest::newRow("authors empty hidden") << "VARauth,1" << "auth" << names({}) << true << kHidden;
        QTest::newRow("formula") << "VARcalc,1" << "calc" << formula(4) << true << filledBlock("4");
        // NaN is the empty value of a formula: printed as "nan" while empty fields are shown,
        // hidden with its block in the next row.
        QTest::newRow("formula nan shown") << "VARcalc,1" << "calc" << formula(qQNaN()) << false << filledBlock("nan");
        QTest::newRow("formula nan hidden") << "VARcalc,1" << "calc" << formula(qQNaN()) << true << kHidden;
        // Coordinates are cut to six significant digits, so 48.858844 becomes 48.8588 and 2.294351
        // becomes 2.29435. The address joins them with a comma, the visible text with "; ". Inside
        // the attribute the "&" is escaped, while genLocationURL() itself returns it bare.
        QTest::newRow("location") << "VARloc,1" << "loc" << location(48.858844, 2.294351) << true
                                  << filledBlock("<a href=\"" + kMap + "maps?f=q&amp;q=48.8588,2.29435\">48.8588; 2.29435</a>");
        // Latitude 0 and longitude 0 are a valid position and not a missing one, so the link is
        // still made.
        QTest::newRow("location 0 never hidden") << "VARloc,1" << "loc" << location(0, 0) << true
                                                 << filledBlock("<a href=\"" + kMap + "maps?f=q&amp;q=0,0\">0; 0</a>");
        // A time keeps the hour from bit 16 and the minute from bit 8: (9 << 16) | (5 << 8) is
        // 591104 and prints as "09:05", both parts padded to two digits.
        QTest::newRow("time") << "VARtime,1" << "time" << CFieldValue((9 << 16) | (5 << 8)) << true << filledBlock("09:05");
        // Text: lines joined by breaks; markup passes (its job is to carry it).
        QTest::newRow("text lines") << "VARnotes,1" << "notes" << text("one\ntwo") << true << filledBlock("one<br />two");
        QTest::newRow("text markup") << "VARnotes,1" << "notes" << text("<b>bold</b>") << true << filledBlock("<b>bold</b>");
        QTest::newRow("text empty hidden") << "VARnotes,1" << "notes" << text("") << true << kHidden;
        // Titles (mode 0): shown even for empty values, escaped.
        QTest::newRow("title of empty") << "VARname,0" << "name" << text("") << true << filledBlock("Q&amp;A &lt;Name&gt;");
        QTest::newRow("title of rating") << "VARrate,0" << "rate" << CFieldValue(2) << false << filledBlock("Rating");
        // An empty picture list does not matter here, since mode 0 asks for the title and leaves
        // the value aside.
        QTest::newRow("title of pictures") << "VARpics,0" << "pics" << pictures({}) << true << filledBlock("Pictures");
        // Tokens left as text: other modes, types without a page value, unknown IDs.
        QTest::newRow("string mode 2") << "VARname,2" << "name" << text("x") << true << filledBlock("VARname,2");
        QTest::newRow("string mode empty") << "VARname," << "name" << text("x") << true << filledBlock("VARname,");
        QTest::newRow("icon value") << "VARicon,1" << "icon" << none << true << filledBlock("VARicon,1");
        QTest::newRow("icon title") << "VARicon,0" << "icon" << none << true << filledBlock("VARicon,0");
        QTest::newRow("type 5") << "VARnone5,1" << "none5" << none << true << filledBlock("VARnone5,1");
        // The type alone decides: the token stays as text even though the item holds a value for
        // the field.
        QTest::newRow("type 12") << "VARres12,1" << "res12" << CFieldValue(3) << true << filledBlock("VARres12,1");
        QTest::newRow("type 99") << "VARodd,0" << "odd" << none << true << filledBlock("VARodd,0");
        // set() needs an existing field, so the value goes to "name" while the token asks for an
        // ID the collection lacks.
        QTest::newRow("unknown id") << "VARnosuch,1" << "name" << text("x") << true << filledBlock("VARnosuch,1");
        QTest::newRow("no comma") << "VARname" << "name" << text("x") << true << filledBlock("VARname");
        QTest::newRow("lower case var") << "varname,1" << "name" << text("x") << true << filledBlock("varname,1");
        // Image List with a token of the wrong length: nothing, never hidden.
        QTest::newRow("pictures two args") << "VARpics,1" << "pics" << pictures({{1, "a"}}) << true << filledBlock("");
        // The token expands with exactly eight comma-separated parts, counting the "VAR" part, as
        // in imageList(). This one has nine, the row above two, and both give nothing.
        QTest::newRow("pictures nine args") << "VARpics,1,1,2,2,,top,<br>,x" << "pics" << pictures({{1, "a"}}) << true
                                            << filledBlock("");
        // The token has the right length here; it is the empty list that gives no output, and the
        // block still stays.
        QTest::newRow("pictures empty list") << "VARpics,1,1,200,200,,top,<br>" << "pics" << pictures({}) << true
                                             << filledBlock("");
        // genTemplateField() writes this token for pictures with their names at the bottom, so it
        // has to vanish from the page instead of staying as text like mode 2 of a string.
        QTest::newRow("pictures mode 2") << "VARpics,2" << "pics" << pictures({{1, "a"}}) << true << filledBlock("");
        // Values of another kind (damaged or stale items) count as empty.
        QTest::newRow("string holding int") << "VARname,1" << "name" << CFieldValue(5) << true << kHidden;
        // A value of the wrong kind is read as date 0, which prints with all parts open because
        // empty fields are shown in this row.
        QTest::newRow("date holding text") << "VARdate,1" << "date" << text("x") << false << filledBlock("-/-/-");
        // A null number prints nothing, unlike a stored 0, which prints "$0.00". Its block stays,
        // as numbers are not subject to hiding.
        QTest::newRow("number null") << "VARprice,1" << "price" << none << true << filledBlock("");
        QTest::newRow("location null") << "VARloc,1" << "loc" << none << true << filledBlock("");
    }

    // Builds a new collection for each row, so no value or setting leaks from one row into the
    // next.
    void genItemHtml()
    {
        QFETCH(QString, token);
        QFETCH(QString, field);
        QFETCH(CFieldValue, value);
        QFETCH(bool, hideEmpty);
        QFETCH(QString, expected);

        Fixture fx;
        fx.set(field, value);
        // Has to be set before fill(), which decides about hiding while it writes the page.
        fx.data->hideEmptyFields = hideEmpty;
        QCOMPARE(fx.fill(blockTemplate(token)), expected);
    }

    void templatesWithoutTokens()
    {
        Fixture fx;
        // An empty template gives an empty page; fill() does not fall back to the built-in one.
        QCOMPARE(fx.fill(QString()), QString());
        // A single percent sign is ordinary text, and text outside the marks is passed on without
        // escaping.
        QCOMPARE(fx.fill(QStringLiteral("<b>100% & more</b>")), QStringLiteral("<b>100% & more</b>"));
        // The marks never reach the page, also when nothing is between them.
        QCOMPARE(fx.fill(QStringLiteral("a%%%%%%b%%%c")), QStringLiteral("abc"));
        // "VAR" without an ID and a comma is no valid token, so it loses its marks and stays as
        // text.
        QCOMPARE(fx.fill(QStringLiteral("%%%VAR%%%")), QStringLiteral("VAR"));

        // A null item or collection appends nothing; existing text stays.
        fx.pane->m_template = QStringLiteral("x%%%VARname,1%%%");
        // The template also holds a literal "x", so the comparisons below show that not even plain
        // template text is added for a null argument.
        QString out = QStringLiteral("kept");
        fx.pane->genItemHTML(out, fx.data.get(), nullptr);
        QCOMPARE(out, QStringLiteral("kept"));
        fx.pane->genItemHTML(out, nullptr, fx.item);
        QCOMPARE(out, QStringLiteral("kept"));
    }

    void itemWithoutValues()
    {
        // An item record with fewer values than fields (stale structure):
        // every token still yields text, none crashes.
        Fixture fx;
        // Cleared after the fixture has built a complete item, so the fields remain while the
        // values are gone.
        fx.item->values.clear();
        QString templ;
        // One bracketed token per field in field order, which lets the check below tie each pair
        // of brackets to its field.
        for (const CDataFile::sdtype &f : qAsConst(fx.data->doc.fields))
            templ += QStringLiteral("[%%%VAR") + f.fieldId + QStringLiteral(",1%%%]");
        const QString out = fx.fill(templ);
        // The four leading brackets belong to price, price2, count and date. The first three print
        // nothing for a missing value, the date prints its open form.
        QVERIFY2(out.startsWith(QStringLiteral("[][][][-/-/-]")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("[VARicon,1]")));
    }

    void hugeRating()
    {
        // A damaged count must not build a string of billions of stars.
        Fixture fx;
        // The largest int would ask for more than two billion characters if the rating were used
        // as the length unchecked.
        fx.set(QStringLiteral("rate"), CFieldValue(INT_MAX));
        const QString out = fx.fill(QStringLiteral("%%%VARrate,1%%%"));
        QVERIFY(!out.isEmpty());
        // An upper bound and not the exact limit, so the limit may change below it without
        // breaking this test.
        QVERIFY(out.size() <= 1000);
        // Compares with a string of the same length made of stars only, which rules out a
        // shortening mark or other text at the end.
        QCOMPARE(out, QString(out.size(), QChar(0x2605)));
        // The page and the item table show the same stars.
        QCOMPARE(out, fx.data->fieldToText(fx.item, fx.data->indexByFieldID(QStringLiteral("rate")), false));
    }

    // Checks where found words are marked when the quick search is active, and that marking does
    // not damage escaping, titles, links or stars.
    void highlight()
    {
        Fixture fx;
        fx.data->local.activeFilter = 1;
        CDataFile::sFormulaElement cond;
        // Lower case on purpose: the values contain "Jerry", so a match shows that letter case is
        // ignored and the text keeps its own spelling.
        cond.value = QStringLiteral("jerry");
        fx.data->local.search.conditions.append(cond);
        fx.set(QStringLiteral("name"), text("Tom & Jerry"));
        // The searched word is also part of the address. A mark inside the href would break the
        // link, while the plain word after it must still be marked.
        fx.set(QStringLiteral("notes"), text("see http://jerry.example/ and Jerry"));
        fx.set(QStringLiteral("rate"), CFieldValue(2));
        const QString span = QStringLiteral("<span style=\"background-color: #F6CA29\">");
        QCOMPARE(fx.fill(QStringLiteral("%%%VARname,1%%%")),
                 QStringLiteral("Tom &amp; ") + span + QStringLiteral("Jerry</span>"));
        // Titles are not highlighted; links keep their targets intact.
        QCOMPARE(fx.fill(QStringLiteral("%%%VARname,0%%%")), QStringLiteral("Q&amp;A &lt;Name&gt;"));
        // Just the opening tag and the end of the text are compared, which leaves open how the
        // visible text of the link is marked.
        const QString notes = fx.fill(QStringLiteral("%%%VARnotes,1%%%"));
        QVERIFY2(notes.contains(QStringLiteral("<a href=\"http://jerry.example/\">")), qPrintable(notes));
        QVERIFY2(notes.endsWith(QStringLiteral(" and ") + span + QStringLiteral("Jerry</span>")), qPrintable(notes));
        // Stars are never highlighted.
        cond.value = kStar;
        // The list holds its own copy of the condition, so the changed one must be written back.
        fx.data->local.search.conditions[0] = cond;
        QCOMPARE(fx.fill(QStringLiteral("%%%VARrate,1%%%")), kStar + kStar);
        // Without the quick search as the active filter, nothing is marked.
        fx.data->local.activeFilter = 0;
        QCOMPARE(fx.fill(QStringLiteral("%%%VARname,1%%%")), QStringLiteral("Tom &amp; Jerry"));
    }

    // A link starts at a known scheme and ends at a space, tab, line break or the end of the text.
    // An address directly after a quote is left as it is.
    void textLinks_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("url then space") << "see http://a.example/x more words"
                                        << "see <a href=\"http://a.example/x\">http://a.example/x</a> more words";
        QTest::newRow("url at end") << "go https://b.example" << "go <a href=\"https://b.example\">https://b.example</a>";
        QTest::newRow("url alone") << "ftp://f.example/p" << "<a href=\"ftp://f.example/p\">ftp://f.example/p</a>";
        // The scheme is recognised in any letter case, but the address goes into the page with the
        // letters as typed.
        QTest::newRow("letter case") << "HTTP://C.example/Y z" << "<a href=\"HTTP://C.example/Y\">HTTP://C.example/Y</a> z";
        QTest::newRow("url then line") << "a http://d.example\nb"
                                       << "a <a href=\"http://d.example\">http://d.example</a><br />b";
        // The tab ends the address and is itself kept in the page, not turned into a space.
        QTest::newRow("url then tab") << "http://e.example\tt" << "<a href=\"http://e.example\">http://e.example</a>\tt";
        QTest::newRow("trailing space") << "http://g.example " << "<a href=\"http://g.example\">http://g.example</a> ";
        QTest::newRow("two urls") << "http://x.example http://y.example"
                                  << "<a href=\"http://x.example\">http://x.example</a> <a href=\"http://y.example\">http://y.example</a>";
        // The quote before the address means that the user's own markup already makes the link; a
        // second anchor inside the attribute would destroy it. The three rows after this repeat it
        // for the other schemes.
        QTest::newRow("quoted http") << "<a href=\"http://q.example\">q</a>" << "<a href=\"http://q.example\">q</a>";
        QTest::newRow("quoted https") << "<a href=\"https://q.example\">q</a>" << "<a href=\"https://q.example\">q</a>";
        QTest::newRow("quoted ftp") << "<a href=\"ftp://q.example\">q</a>" << "<a href=\"ftp://q.example\">q</a>";
        QTest::newRow("quoted file") << "<a href=\"file:///tmp/q.txt\">q</a>" << "<a href=\"file:///tmp/q.txt\">q</a>";
        // The target keeps its encoding, while the visible text is the last part of the path,
        // decoded: "r%C3%A9sum%C3%A9.txt" shows as "résumé.txt" in brackets.
        QTest::newRow("local file") << "file:///tmp/some%20dir/r%C3%A9sum%C3%A9.txt x"
                                    << QString::fromUtf8("<a href=\"file:///tmp/some%20dir/r%C3%A9sum%C3%A9.txt\">[résumé.txt]</a> x");
        // Each line break gives one break tag, so an empty line between two texts gives two in a
        // row.
        QTest::newRow("lines only") << "one\ntwo\n\nthree" << "one<br />two<br /><br />three";
        QTest::newRow("no scheme") << "www.example.com mailto:a@b" << "www.example.com mailto:a@b";
    }

    // The value is the whole template output here, without a surrounding block, so leading and
    // trailing blanks are compared too.
    void textLinks()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        Fixture fx;
        fx.set(QStringLiteral("notes"), text(value));
        QCOMPARE(fx.fill(QStringLiteral("%%%VARnotes,1%%%")), expected);
    }

    void attachedFileLinks()
    {
        // Links written by a file drop point into the companion folder's
        // "custom-files" and show the decoded name in brackets.
        Fixture fx;
        fx.set(QStringLiteral("notes"), text("Manual: custom-files:///My%20Manual.pdf (copy)"));
        // The folder is made of the collection folder, the collection's file name without suffix
        // and "custom-files". Encoding it turns "coll dir" into "coll%20dir", the form expected in
        // the href.
        const QString folder = QString::fromLatin1(
            QUrl::fromLocalFile(fx.dir.path() + QStringLiteral("/coll dir/books/custom-files/")).toEncoded());
        // Checks the expectation itself: without an encoded space in it, the comparison below
        // would not show that the folder part is encoded.
        QVERIFY(folder.contains(QStringLiteral("coll%20dir")));
        QCOMPARE(fx.fill(QStringLiteral("%%%VARnotes,1%%%")),
                 QStringLiteral("Manual: <a href=\"") + folder + QStringLiteral("My%20Manual.pdf\">[My Manual.pdf]</a> (copy)"));
    }

    // The temporary folder is not known when the table is built, so "@SECRET@" and the run of
    // dot-dots are replaced with real paths inside the test.
    void attachedFileLinksStayInside_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");
        QTest::newRow("file inside") << "custom-files:///ok.txt" << true;
        QTest::newRow("dot-dot") << "custom-files:///../../../../outside/secret.txt" << false;
        // %2F is an encoded slash, so the path leaves the folder only once it is decoded; a check
        // on the raw text would see a plain file name.
        QTest::newRow("encoded dot-dot") << "custom-files:///..%2F..%2F..%2Foutside%2Fsecret.txt" << false;
        QTest::newRow("absolute path") << "custom-files:///@SECRET@" << false;
        // The name lies inside the folder, but on disk it is a link to the outside file, which
        // shows only after links are resolved.
        QTest::newRow("link inside pointing outside") << "custom-files:///evil.txt" << false;
    }
    // A "custom-files" link opens only what lies inside the folder, links
    // resolved; anything else stays an unexpanded link that opens nothing.
    void attachedFileLinksStayInside()
    {
        QFETCH(QString, link);
        QFETCH(bool, openable);
        Fixture fx;
        const QString folder = fx.dir.path() + QStringLiteral("/coll dir/books/custom-files/");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(fx.dir.path() + QStringLiteral("/outside")));
        const QString secret = fx.dir.path() + QStringLiteral("/outside/secret.txt");
        // Both files really exist, so a refused link is refused for its place and not because its
        // file is missing.
        for (const QString &file : {secret, folder + QStringLiteral("ok.txt")}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("text");
        }
        // The first argument is the file pointed to, the second the link that is created.
        QVERIFY(QFile::link(secret, folder + QStringLiteral("evil.txt")));
        // Deep enough for the dot-dots to reach the top and come down again.
        link.replace(QStringLiteral("../../../../outside"),
                     QStringLiteral("../../..") + fx.dir.path() + QStringLiteral("/../")
                         + QFileInfo(fx.dir.path()).fileName() + QStringLiteral("/outside"));
        // Does nothing in the rows without this mark.
        link.replace(QStringLiteral("@SECRET@"), secret);
        fx.set(QStringLiteral("notes"), text(QStringLiteral("See ") + link + QStringLiteral(" now")));
        const QString html = fx.fill(QStringLiteral("%%%VARnotes,1%%%"));

        // Captures the text between the quotes of an href, so the tests below see the targets as
        // they stand in the page.
        const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
        bool anyOpenable = false;
        for (QRegularExpressionMatchIterator it = href.globalMatch(html); it.hasNext();) {
            const QUrl url(it.next().captured(1));
            // Judged by whether a target can be opened and not by whether an anchor exists,
            // because a refused link may still be present in the page.
            if (CPreviewView::isOpenableLink(url)) {
                anyOpenable = true;
                // Both sides are made canonical, so a temporary folder that is itself reached
                // through a link does not cause a difference.
                QCOMPARE(QFileInfo(url.toLocalFile()).canonicalFilePath(),
                         QFileInfo(folder + QStringLiteral("ok.txt")).canonicalFilePath());
            }
        }
        // Without this the row "file inside" would pass on a page with no link at all, as the loop
        // would have nothing to compare.
        QCOMPARE(anyOpenable, openable);
        if (!openable)
            QVERIFY2(html.contains(link), qPrintable(html));
    }

    void imageList()
    {
        Fixture fx;
        // The picture sizes in the token are multiplied by the text scale: 200 times 1.5 gives the
        // 300px expected below.
        fx.settings.textScale = 1.5;
        fx.set(QStringLiteral("pics"), pictures({{3, QStringLiteral("Front")}, {12, QStringLiteral("B&ck")}}));
        // The eight parts include the two sizes, an empty prefix, the place of the name and the
        // text that closes each picture.
        const QString out = fx.fill(QStringLiteral("%%%VARpics,1,1,200,200,,bottom,<br>%%%"));
        QString expected;
        const QList<QPair<int, QString>> list = {{3, "Front"}, {12, "B&amp;ck"}};
        for (const auto &p : list) {
            const QString path = fx.storage->getNamePreviewbyID(p.first, false);
            // Shows that the preview path lies in the temporary folder, so the storage settings of
            // the fixture are in effect.
            QVERIFY(path.startsWith(fx.dir.path()));
            const QString src = QStringLiteral("file://localhost") + path;
            expected += QStringLiteral("<div class=\"thumbnail\" style=\"max-width: 300px;\"><span><img width = 1 src=\"")
                        + src + QStringLiteral("\" /></span><img style=\"max-width: 100%; max-height: 300px;\" src=\"") + src
                        + QStringLiteral("\" /></div>") + p.second + QStringLiteral("<br><br>");
        }
        QCOMPARE(out, expected);

        // Name on top, a prefix written twice, sizes that are no numbers.
        fx.settings.textScale = 1;
        fx.set(QStringLiteral("pics"), pictures({{3, QStringLiteral("Front")}}));
        const QString src = QStringLiteral("file://localhost") + fx.storage->getNamePreviewbyID(3, false);
        // "abc" counts as 0 and gives "max-width: 0px", while 50 at scale 1 stays 50. The prefix
        // stands once before the div and once inside it, and the name comes first with a break of
        // its own.
        QCOMPARE(fx.fill(QStringLiteral("%%%VARpics,1,1,abc,50,<i>,top,|%%%")),
                 QStringLiteral("Front<br><i><div class=\"thumbnail\" style=\"max-width: 0px;\"><i><span><img width = 1 src=\"")
                     + src + QStringLiteral("\" /></span><img style=\"max-width: 100%; max-height: 50px;\" src=\"") + src
                     + QStringLiteral("\" /></div>|"));
    }

    // The pieces are a template split at its %%% marks, so odd indexes hold tokens and even ones
    // the HTML between them. Removed pieces become empty strings and stay in the list, which keeps
    // the later indexes valid.
    void removeHtmRow_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("block") << QStringList{"a<div x>T", "VARf,0", ": </span>", "VARf,1", "<br /></div>b"} << 3
                               << QStringList{"a", "", "", "", "b"};
        // The cut runs from the last opening div before the token to the first closing one after
        // it, so the outer div keeps both of its tags.
        QTest::newRow("nearest div") << QStringList{"<div o><div i>", "VARf,1", "</div></div>"} << 1
                                     << QStringList{"<div o>", "", "</div>"};
        // No enclosing block: only the token goes, the page around it stays.
        QTest::newRow("no div before") << QStringList{"<h1>Head</h1>", "VARf,1", "</div>tail"} << 1
                                       << QStringList{"<h1>Head</h1>", "", "</div>tail"};
        QTest::newRow("no div after") << QStringList{"<div>", "VARf,1", "tail", "VARg,1", "end"} << 1
                                      << QStringList{"<div>", "", "tail", "VARg,1", "end"};
        // Indexes outside the list leave it unchanged: -1 here, 3 for a list of three in the next
        // row, and 0 for the empty list after that.
        QTest::newRow("index -1") << QStringList{"<div>", "VARf,1", "</div>"} << -1
                                  << QStringList{"<div>", "VARf,1", "</div>"};
        QTest::newRow("index at end") << QStringList{"<div>", "VARf,1", "</div>"} << 3
                                      << QStringList{"<div>", "VARf,1", "</div>"};
        QTest::newRow("empty list") << QStringList{} << 0 << QStringList{};
    }

    void removeHtmRow()
    {
        QFETCH(QStringList, pieces);
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        // Works on the list in place; "pieces" is a local copy of the row's data, so the table is
        // not affected.
        CItemPreview::removeHtmRow(pieces, index);
        QCOMPARE(pieces, expected);
    }

    void builtInPage_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("1") << 1.0 << "tst_itemhtml-builtin-1.html";
        QTest::newRow("1.5") << 1.5 << "tst_itemhtml-builtin-1.5.html";
        QTest::newRow("2") << 2.0 << "tst_itemhtml-builtin-2.html";
    }

    void builtInPage()
    {
        QFETCH(double, scale);
        QFETCH(QString, fixture);
        // The path comes from a build-time macro, so the files are found regardless of the
        // directory the test is started in.
        QFile file(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/") + fixture);
        // Opened without text mode, so line endings are compared byte for byte as well.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray expected = file.readAll();
        QCOMPARE(CItemPreview::builtInPage(scale).toUtf8(), expected);
        // Hiding empty fields relies on the page holding no block of its own.
        QVERIFY(!CItemPreview::builtInPage(scale).contains(QStringLiteral("<div")));
    }

    // Each expected text is put together from the same skeleton: "open" starts the block and the
    // title, "mid" switches to the value and "end" closes everything. The rows differ in what
    // stands between these parts.
    void zoneHtml_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("titleStyle");   // 1 bold, 2 italic, 4 underline
        QTest::addColumn<bool>("titleVisible");
        QTest::addColumn<bool>("valueVisible");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("picturePos");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("expected");

        // A title is kept whole and on one line with the value's start.
        const QString ts = "font-family: 'Arial'; font-size:12px; color:#112233; white-space: nowrap";
        const QString vs = "font-family: 'Arial'; font-size:10px; color:#445566";
        // The whole zone entry sits in one div that carries the alignment. That div is the unit
        // which genItemHTML() drops when the field is empty, so title and separators have to lie
        // inside it.
        const QString open = "<div align=\"left\"><span style=\"" + vs + "\"><span style=\"" + ts + "\">";
        const QString mid = "</span><span style=\"" + vs + "\">";
        const QString end = "</span></span></div>";

        QTest::newRow("string") << "name" << 0 << true << true << "none" << "hide" << 1.0
                                << open + "%%%VARname,0%%%:&#160;" + mid + "%%%VARname,1%%%<br />\r\n" + end;
        QTest::newRow("bold title") << "name" << 1 << true << true << "none" << "hide" << 1.0
                                    << open + "<b>%%%VARname,0%%%:&#160;</b>" + mid + "%%%VARname,1%%%<br />\r\n" + end;
        // 7 is 1 + 2 + 4, so all three styles apply. The value is hidden, but the line break that
        // ends the entry is still written because the title is visible.
        QTest::newRow("bold italic underline") << "name" << 7 << true << false << "none" << "hide" << 1.0
                                               << open + "<b><i><u>%%%VARname,0%%%:&#160;</b></i></u>" + mid + "<br />\r\n" + end;
        // With neither title nor value the closing line break is missing too; the empty skeleton
        // remains.
        QTest::newRow("both hidden") << "name" << 0 << false << false << "none" << "hide" << 1.0 << open + mid + end;
        // The separator adds one break before the value part; "below" in the next row adds it
        // after the break that ends the entry.
        QTest::newRow("above") << "name" << 0 << false << true << "above" << "hide" << 1.0
                               << open + "<br />\r\n" + mid + "%%%VARname,1%%%<br />\r\n" + end;
        QTest::newRow("below") << "name" << 0 << false << true << "below" << "hide" << 1.0
                               << open + mid + "%%%VARname,1%%%<br />\r\n<br />\r\n" + end;
        QTest::newRow("rating") << "rate" << 0 << true << true << "none" << "hide" << 1.0
                                << open + "%%%VARrate,0%%%:&#160;" + mid
                                       + "<span class=\"ratingstyle\">%%%VARrate,1%%%</span><br />\r\n" + end;
        // For names at the bottom a second token with mode 2 is written, which the filling step
        // turns into nothing; with "top" it is left out.
        QTest::newRow("pictures bottom") << "pics" << 0 << false << true << "none" << "bottom" << 1.0
                                         << open + mid + "%%%VARpics,1,1,200,200,,bottom,<br />%%%\r\n<br />%%%VARpics,2%%%<br />\r\n" + end;
        QTest::newRow("pictures top") << "pics" << 0 << false << true << "none" << "top" << 1.0
                                      << open + mid + "%%%VARpics,1,1,200,200,,top,<br />%%%\r\n<br />\r\n" + end;
        // An icon field gets no tokens and no value span, even with title and value both visible
        // and a bold title; the separator is what remains.
        QTest::newRow("icon") << "icon" << 1 << true << true << "below" << "hide" << 1.0
                              << "<div align=\"left\"><span style=\"" + vs + "\"><span style=\"" + ts + "\"><br />\r\n" + end;
        // Scale 2 doubles both font sizes, 12 to 24 and 10 to 20, and nothing else in this
        // expected text changes.
        QString ts2 = ts, vs2 = vs;
        ts2.replace("12px", "24px");
        vs2.replace("10px", "20px");
        QTest::newRow("scale 2") << "name" << 0 << true << false << "none" << "hide" << 2.0
                                 << "<div align=\"left\"><span style=\"" + vs2 + "\"><span style=\"" + ts2 + "\">%%%VARname,0%%%:&#160;</span><span style=\"" + vs2 + "\"><br />\r\n" + end;
    }

    void zoneHtml()
    {
        QFETCH(QString, field);
        QFETCH(int, titleStyle);
        QFETCH(bool, titleVisible);
        QFETCH(bool, valueVisible);
        QFETCH(QString, separator);
        QFETCH(QString, picturePos);
        QFETCH(double, scale);
        QFETCH(QString, expected);

        Fixture fx;
        fx.settings.textScale = scale;
        CDataFile::layoutBlock b;
        // Must be the zone asked for in the call of genTemplateField() below; a block of another
        // zone is skipped.
        b.zone = 3;
        b.fieldId = field;
        b.titleColor = QColor(QStringLiteral("#112233"));
        b.valueColor = QColor(QStringLiteral("#445566"));
        b.titleFont = QFont(QStringLiteral("Arial"), 12);
        // Takes the style number of the row apart bit by bit: 1, 2 and 4 switch bold, italic and
        // underline separately.
        b.titleFont.setBold(titleStyle & 1);
        b.titleFont.setItalic(titleStyle & 2);
        b.titleFont.setUnderline(titleStyle & 4);
        b.valueFont = QFont(QStringLiteral("Arial"), 10);
        b.titleVisible = titleVisible;
        b.valueVisible = valueVisible;
        b.separator = separator;
        b.alignment = QStringLiteral("left");
        b.picturePos = picturePos;
        CDataFile::layoutType layout = makeLayout(QStringLiteral("L"), {b});
        QCOMPARE(fx.pane->genTemplateField(3, &layout), expected);
        // Other zones and blocks of fields the collection lacks give nothing.
        QCOMPARE(fx.pane->genTemplateField(0, &layout), QString());
        layout.blocks[0].fieldId = QStringLiteral("gone");
        QCOMPARE(fx.pane->genTemplateField(3, &layout), QString());
    }

    void zoneZeroOnly()
    {
        // A layout with every block in the centre zone: the other five
        // placeholders become empty cells.
        Fixture fx;
        // The layout is stored in the collection because OnTemplateChange() is called without one
        // and has to find it there.
        fx.data->layouts = {makeLayout(QStringLiteral("Default"), {makeBlock(0, QStringLiteral("name"))})};
        fx.pane->OnTemplateChange();
        const QString t = fx.pane->m_template;
        // No placeholder may survive, including those of zones without blocks.
        QVERIFY(!t.contains(QStringLiteral("%%POS")));
        QVERIFY(t.contains(QStringLiteral("<td></td><td align=\"right\"></td></tr></table><hr />")));
        QVERIFY(t.contains(QStringLiteral("<tr valign=\"top\"><td></td><td width=\"50%\"><div align=\"left\">")));
        QVERIFY(t.contains(QStringLiteral("</div></td><td align=\"right\"></td></tr><tr><td colspan=\"3\"></td></tr>")));
    }

    void hideEmptyOnBuiltInPage()
    {
        // An empty String in the middle of the centre zone disappears with its
        // title and separators; the page equals the page without that block.
        Fixture fx;
        // Fixes the fonts and varies just the field and the separator, so the two pages compared
        // below can differ in the hidden block alone.
        auto block = [](const char *id, const char *sep) {
            CDataFile::layoutBlock b = makeBlock(0, QLatin1String(id));
            b.separator = QLatin1String(sep);
            b.titleFont = QFont(QStringLiteral("Arial"), 12);
            b.valueFont = QFont(QStringLiteral("Arial"), 12);
            return b;
        };
        const CDataFile::layoutType full = makeLayout(
            QStringLiteral("Default"),
            {block("cat", "below"), block("name", "above"), block("fcat", "below"), block("rate", "none")});
        // A copy of the layout without its second block, "name", the one whose value is left empty
        // below.
        CDataFile::layoutType without = full;
        without.blocks.removeAt(1);
        fx.set(QStringLiteral("cat"), text("Novel"));
        fx.set(QStringLiteral("name"), text(""));
        fx.set(QStringLiteral("fcat"), text("Used"));
        fx.set(QStringLiteral("rate"), CFieldValue(2));
        fx.data->hideEmptyFields = true;

        fx.pane->OnTemplateChange(&full);
        // A new string for each page, since genItemHTML() would add the second page to the first.
        QString withHidden;
        fx.pane->genItemHTML(withHidden, fx.data.get(), fx.item);
        fx.pane->OnTemplateChange(&without);
        QString reference;
        fx.pane->genItemHTML(reference, fx.data.get(), fx.item);
        QCOMPARE(withHidden, reference);
        // Guards the comparison above: two pages that were both empty would also be equal.
        QVERIFY(withHidden.contains(QStringLiteral("Novel")));
        QVERIFY(withHidden.contains(QStringLiteral("Used")));
        QVERIFY(!withHidden.contains(QStringLiteral("Q&amp;A")));

        // Shown when empty fields are not hidden.
        fx.data->hideEmptyFields = false;
        // The pane still holds the template without the "name" block, so it must be rebuilt from
        // the full layout first.
        fx.pane->OnTemplateChange(&full);
        QString shown;
        fx.pane->genItemHTML(shown, fx.data.get(), fx.item);
        // The title appears although the value is empty, with its own characters escaped and the
        // colon and fixed space from the layout.
        QVERIFY(shown.contains(QStringLiteral("Q&amp;A &lt;Name&gt;:&#160;")));
    }

    // Numbers are written with up to six significant digits, without trailing zeros. -33.8567844
    // becomes -33.8568, 151.213108 becomes 151.213, and very small values switch to exponent form
    // such as 1e-07.
    void mapLink_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("expected");
        QTest::newRow("paris") << 48.858844 << 2.294351 << "maps?f=q&q=48.8588,2.29435";
        QTest::newRow("zero") << 0.0 << 0.0 << "maps?f=q&q=0,0";
        QTest::newRow("sydney") << -33.8567844 << 151.213108 << "maps?f=q&q=-33.8568,151.213";
        QTest::newRow("tiny") << 0.0000001 << -0.5 << "maps?f=q&q=1e-07,-0.5";
        QTest::newRow("trailing zeros") << 10.5000 << -20.0 << "maps?f=q&q=10.5,-20";
    }

    void mapLink()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, expected);
        QCOMPARE(CLocationWidget::genLocationURL(lat, lon), kMap + expected);
    }

    void mapLinkTexts()
    {
        // Typed texts go in exactly as typed.
        QCOMPARE(CLocationWidget::genLocationURL(QString(), QString()), kMap + QStringLiteral("maps?f=q&q=,"));
        // The text overload does not reformat: the final zeros of "48.8500" stay, where the number
        // overload would give 48.85.
        QCOMPARE(CLocationWidget::genLocationURL(QStringLiteral("48.8500"), QStringLiteral("-2.10")),
                 kMap + QStringLiteral("maps?f=q&q=48.8500,-2.10"));
        // A base without its closing slash gets one.
        CLocationWidget::setMapBaseAddress(QStringLiteral("https://m.example.test/x"));
        QCOMPARE(CLocationWidget::genLocationURL(1.0, 2.0), QStringLiteral("https://m.example.test/x/maps?f=q&q=1,2"));

        // Not configured: no address, and the page shows the position unlinked.
        CLocationWidget::setMapBaseAddress(QString());
        // An empty base address switches the links off in both overloads, rather than giving an
        // address without a host.
        QCOMPARE(CLocationWidget::genLocationURL(1.0, 2.0), QString());
        QCOMPARE(CLocationWidget::genLocationURL(QStringLiteral("1"), QStringLiteral("2")), QString());
        Fixture fx;
        fx.set(QStringLiteral("loc"), location(1.5, -2));
        // The text between the anchor tags elsewhere is all that is left: both numbers with "; "
        // and no link.
        QCOMPARE(fx.fill(QStringLiteral("%%%VARloc,1%%%")), QStringLiteral("1.5; -2"));
    }
};

// The moc include after this is required because the Q_OBJECT class is defined in a source file
// and not in a header.
PK_TEST_MAIN(TestItemHtml)
#include "tst_itemhtml.moc"
