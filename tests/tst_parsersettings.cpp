// The parser mapping (which field receives each reported label): its stored
// form, reconciliation with the labels a parser declares, and the window
// that shows it.

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "dialogs/parsersettings.h"
#include "lookup/parsermapping.h"
#include "lookupcollection.h"
#include "parserbundles.h"
#include "screenshot.h"
#include "testenv.h"

namespace {

// Keeps list order and repeats, so a test can compare the order of the rows and count a label that
// occurs twice.
QStringList names(const QList<dataType> &rows)
{
    QStringList out;
    for (const dataType &d : rows)
        out.append(d.name);
    return out;
}

// Hidden rows stay in the list itself and are passed over here, so the result can be shorter than
// that of names() for the same rows.
QStringList shownNames(const QList<dataType> &rows)
{
    QStringList out;
    for (const dataType &d : rows) {
        if (!d.isHide)
            out.append(d.name);
    }
    return out;
}

// The pointer leads into dlg.boxes, so it is good only while the dialog lives. A label without a
// box gives null, and the tests dereference the result at once: pass only labels the dialog has.
const CParserSettings::boxName *boxOf(const CParserSettings &dlg, const QString &label)
{
    for (const CParserSettings::boxName &b : dlg.boxes) {
        if (b.label == label)
            return &b;
    }
    return nullptr;
}

} // namespace

class TestParserSettings : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole class. It holds no bundle until declaredLabels() writes
    // parser.prb into it.
    QTemporaryDir m_bundleDir;

    // A bundle whose "Init" script 1 declares these fields.
    bool writeBundle(const QString &declaration)
    {
        QJsonObject spec;
        // The section is a pair of name and script list; the declaration goes second in that list,
        // which makes it script 1 counted from 0.
        spec.insert("sections",
                    QJsonArray{QJsonArray{"Init", QJsonArray{"", "PTools.setFieldsSetTmp(" + declaration + ");"}}});
        return pkWriteParserBundle(m_bundleDir.filePath("parser.prb"), spec);
    }

private slots:
    // The folder is set through a static call and so holds for all tests; one that points it
    // elsewhere has to set it back, as declaredLabels() does.
    void initTestCase() { CParserMapping::setBundleFolder(m_bundleDir.path()); }

    // A stored row is type, label and field id joined by "[,]", and rows are joined by "[#]". The
    // field id may be empty, but its separator must be there: "0[,]Price[,]" is a row,
    // "0[,]Rating" is not.
    void storedForm_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("parsed");
        QTest::newRow("three rows") << "2[,]Title[,]title[#]3[,]Image[,]images[#]0[,]Price[,]"
                                    << "2[,]Title[,]title[#]3[,]Image[,]images[#]0[,]Price[,]";
        QTest::newRow("two pieces skipped") << "0[,]Rating[#]2[,]Title[,]t" << "2[,]Title[,]t";
        // The row survives an unreadable type, which becomes 0; a wrong number of pieces, by
        // contrast, drops the row.
        QTest::newRow("type not a number") << "x[,]Rating[,]rating" << "0[,]Rating[,]rating";
        QTest::newRow("four pieces skipped") << "0[,]a[,]b[,]c" << "";
        QTest::newRow("empty entries skipped") << "[#][#]2[,]T[,]t[#]" << "2[,]T[,]t";
        QTest::newRow("empty") << "" << "";
    }
    void storedForm()
    {
        QFETCH(QString, stored);
        QFETCH(QString, parsed);
        // Parsing and writing again shows what was understood: skipped rows and empty entries are
        // gone from the text, and good rows come back unchanged.
        QCOMPARE(CParserMapping::storedForm(CParserMapping::parseStored(stored)), parsed);
    }

    void reconcile()
    {
        // A label that changed its type falls back to the built-in row.
        QList<dataType> rows = CParserMapping::reconcile(
            CParserMapping::parseStored("2[,]Rating[,]price[#]9[,]Mine[,]x[#]0[,]Price[,]value[#]0[,]Price[,]y"),
            CParserMapping::builtInRows());
        // The 17 built-in rows plus "Mine", a label of the user's that no built-in row has. The
        // stored Rating and Price rows take the place of their built-in ones and add nothing to
        // the count.
        QCOMPARE(rows.size(), 18);
        // Title and Image are not in the stored text and come first; Rating and Mine follow in
        // their stored order.
        QCOMPARE(names(rows).mid(0, 4), (QStringList{"Title", "Image", "Rating", "Mine"}));
        // The stored Rating had type 2 and went to "price". Since the built-in type is 0, the
        // whole row is replaced, its field choice included.
        QCOMPARE(rows.at(2).type, 0);
        QCOMPARE(rows.at(2).idName, QString("rating"));
        // The first kept choice survives; the duplicate goes.
        QCOMPARE(names(rows).count("Price"), 1);
        QCOMPARE(rows.at(names(rows).indexOf("Price")).idName, QString("value"));
    }

    void hiddenRows_data()
    {
        QTest::addColumn<QString>("parserText");
        QTest::addColumn<QStringList>("shown");
        // Title, Image, Links and the two Input rows show in both cases though neither text names
        // them; the others show only when their setter occurs in the text.
        QTest::newRow("page script") << "PTools.setAddAuthor(a); PTools.setPrice(p);"
                                     << QStringList{"Title", "Image", "Price", "Authors", "Links",
                                                    "Input Title", "Input Code"};
        QTest::newRow("setter names") << "PTools.setIsbn(x); PTools.setDescr(d); PTools.setYear(y)"
                                      << QStringList{"Title", "Image", "Description", "ISBN / ID", "Year",
                                                     "Links", "Input Title", "Input Code"};
    }
    void hiddenRows()
    {
        QFETCH(QString, parserText);
        QFETCH(QStringList, shown);
        QList<dataType> rows = CParserMapping::builtInRows();
        // Changes the rows in place: it sets isHide and removes nothing, so the list can still be
        // written back in full.
        CParserMapping::markHidden(rows, parserText);
        QCOMPARE(shownNames(rows), shown);
        // The words of the label are run together with capitals, "Print run" giving setPrintRun.
        // Links has no setter, hence the empty text.
        QCOMPARE(CParserMapping::callText("Print run"), QString("PTools.setPrintRun"));
        QCOMPARE(CParserMapping::callText("Last issue date"), QString("PTools.setLastIssueDate"));
        QCOMPARE(CParserMapping::callText("Links"), QString());
    }

    void noMappingProposesFields()
    {
        CLookupCollection c(true);
        {
            // The block closes the dialog before the stored mapping is looked at, because the
            // tests rely on the property only once the window is gone.
            CParserSettings dlg(c.data.get(), QString(), nullptr, false);
            QCOMPARE(dlg.boxes.size(), 17);
            // With an empty parser text there is nothing to judge by, so no row is hidden.
            QCOMPARE(shownNames(dlg.rows).size(), 17);
            QCOMPARE(boxOf(dlg, "Title")->box->currentData().toString(), QString("title"));
            QCOMPARE(boxOf(dlg, "Image")->box->currentData().toString(), QString("images"));
            QCOMPARE(boxOf(dlg, "Authors")->box->currentData().toString(), QString("authors"));
            QCOMPARE(boxOf(dlg, "Rating")->box->currentData().toString(), QString("rating"));
            // A field the collection lacks shows "None".
            QCOMPARE(boxOf(dlg, "Input Code")->box->currentIndex(), 0);
            // 25 for each row and 65 around them: 25 * 17 + 65 = 490 high.
            QCOMPARE(dlg.frame->size(), QSize(275, 25 * 17 + 65));
            dlg.show();
            pkSaveShot(&dlg, "parsersettings.png");
        }
        // The last constructor argument was false, so the rows land in "parserSetting" and the
        // updater's property stays empty. Writing them does not mark the collection as modified.
        const QList<dataType> written = CParserMapping::parseStored(c.data->doc.properties.value("parserSetting"));
        QCOMPARE(names(written), names(CParserMapping::builtInRows()));
        QVERIFY(c.data->doc.properties.value("parserUpdaterSetting").isEmpty());
        QVERIFY(!c.data->local.modified);
    }

    void storedTextRoundTrips()
    {
        CLookupCollection c(true);
        QString stored;
        {
            // Opened and closed just to have the full default mapping written, which the test then
            // edits.
            CParserSettings dlg(c.data.get(), QString(), nullptr, false);
        }
        stored = c.data->doc.properties.value("parserSetting");
        // A user's choice, then byte for byte through the model and the window.
        stored.replace("2[,]Series[,]series", "2[,]Series[,]publ");
        c.data->doc.properties.insert("parserSetting", stored);
        QCOMPARE(CParserMapping::storedForm(CParserMapping::load(c.data.get(), QString(), false)), stored);
        {
            // This parser text names setTitle alone, so the Series row is hidden; its box still
            // exists and holds the user's choice.
            CParserSettings dlg(c.data.get(), "PTools.setTitle(t)", nullptr, false);
            QCOMPARE(boxOf(dlg, "Series")->box->currentData().toString(), QString("publ"));
            // isHidden() tells whether the box itself was hidden, which works here although the
            // dialog is not shown; isVisible() would be false for every box.
            QVERIFY(boxOf(dlg, "Series")->box->isHidden());
        }
        // Equal text proves that hidden rows are written too. If closing the window saved only the
        // visible rows, the choice for Series would be lost.
        QCOMPARE(c.data->doc.properties.value("parserSetting"), stored);
    }

    void updaterHasItsOwnMapping()
    {
        CLookupCollection c(true);
        const QString add = "2[,]Title[,]publ";
        c.data->doc.properties.insert("parserSetting", add);
        {
            CParserSettings dlg(c.data.get(), QString(), nullptr, true);
            // Starts from the add mapping.
            QCOMPARE(boxOf(dlg, "Title")->box->currentData().toString(), QString("publ"));
            // The index is looked up by field id, since the position of a field in the box depends
            // on the collection.
            boxOf(dlg, "Title")->box->setCurrentIndex(boxOf(dlg, "Title")->box->findData("title"));
        }
        QCOMPARE(c.data->doc.properties.value("parserSetting"), add);
        // The change went to the updater's own property, and the other mapping kept its single
        // row. The "[#]" after Title shows that the missing rows were added behind it.
        QVERIFY(c.data->doc.properties.value("parserUpdaterSetting").startsWith("2[,]Title[,]title[#]"));
    }

    // Which fields of the standard book collection each kind of row offers:
    // text rows also offer tags fields, whose own list the text is matched to.
    void offeredFields_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<bool>("offered");
        QTest::newRow("text row, tags") << "Format" << "subj" << true;
        QTest::newRow("text row, authors") << "Format" << "authors" << true;
        QTest::newRow("text row, category") << "Format" << "format" << true;
        // "price" and "stat" are refused to a text row, while "format", also a category, is
        // accepted.
        QTest::newRow("text row, number") << "Format" << "price" << false;
        QTest::newRow("text row, fixed category") << "Format" << "stat" << false;
        QTest::newRow("number row, tags") << "Price" << "subj" << false;
        QTest::newRow("number row, rating") << "Price" << "rating" << true;
        QTest::newRow("picture row, tags") << "Image" << "subj" << false;
        QTest::newRow("picture row, pictures") << "Image" << "images" << true;
    }
    void offeredFields()
    {
        QFETCH(QString, label);
        QFETCH(QString, fieldId);
        QFETCH(bool, offered);
        CLookupCollection c(true);
        CParserSettings dlg(c.data.get(), QString(), nullptr, false);
        // findData() gives -1 for an absent field id, so any index from 0 up means the field is
        // offered.
        QCOMPARE(boxOf(dlg, label)->box->findData(fieldId) >= 0, offered);
    }

    void badTargets()
    {
        CLookupCollection c(true);
        // Unknown field, picture field for a text label, text field for pictures.
        c.data->doc.properties.insert("parserSetting",
                                      "2[,]Title[,]nothere[#]2[,]Format[,]images[#]3[,]Image[,]title");
        {
            CParserSettings dlg(c.data.get(), QString(), nullptr, false);
            // Index 0 is "None": a target that does not exist or does not fit the row's type is
            // not selected.
            QCOMPARE(boxOf(dlg, "Title")->box->currentIndex(), 0);
            QCOMPARE(boxOf(dlg, "Format")->box->currentIndex(), 0);
            QCOMPARE(boxOf(dlg, "Image")->box->currentIndex(), 0);
            // Picture rows are offered Image List fields only.
            QCOMPARE(boxOf(dlg, "Image")->box->count(), 2);
        }
        // The rows keep type and label and lose only the field id, so "2[,]Title[,]nothere" is
        // written as "2[,]Title[,]".
        const QString written = c.data->doc.properties.value("parserSetting");
        for (const char *entry : {"2[,]Title[,][#]", "2[,]Format[,][#]", "3[,]Image[,][#]"})
            QVERIFY2(written.contains(entry), qPrintable(written));
    }

    void declaredLabels()
    {
        // Nine declarations, of which eight become rows. The label "a[,]b" holds the separator
        // itself and would split its stored row into four pieces, so it is left out.
        QVERIFY(writeBundle("[{name: 'Title', idName: 'title', type: 'TYPE_STRING'},"
                            " {name: 'Price', idName: 'price', type: 'TYPE_NUMBER'},"
                            " {name: 'Links', idName: 'links', type: 'TYPE_STRING'},"
                            " {name: 'Image', idName: 'images', type: 'TYPE_IMAGE'},"
                            " {name: 'Stars', idName: 'rating', type: 'TYPE_RATING'},"
                            " {name: 'When', idName: 'date', type: 'TYPE_DATE'},"
                            " {name: '<b>x</b>', idName: 'title', type: 'TYPE_STRING'},"
                            " {name: 'a[,]b', idName: 'title', type: 'TYPE_STRING'},"
                            " {name: 'Input Title', idName: 'title', type: 'TYPE_STRING'}]"));
        CLookupCollection c(true);
        // The counter is static, so the test compares with its value from before.
        const int reads = CParserMapping::bundleReads();
        const QString selection = "NEW_SCRIPT;Title;Price;";
        {
            CParserSettings dlg(c.data.get(), selection, nullptr, false);
            QCOMPARE(names(dlg.rows),
                     (QStringList{"Title", "Price", "Links", "Image", "Stars", "When", "<b>x</b>", "Input Title"}));
            // Links and Image show without being named in the selection. Input Title is hidden
            // here, unlike under a page script.
            QCOMPARE(shownNames(dlg.rows), (QStringList{"Title", "Price", "Links", "Image"}));
            // Rating and date declarations have no field to go to.
            QCOMPARE(boxOf(dlg, "Stars")->box->count(), 1);
            QCOMPARE(boxOf(dlg, "When")->box->count(), 1);
            bool escaped = false;
            // A label with tags in it would be drawn as rich text by QLabel; the escaped form in
            // one of the labels shows that the name is displayed as written.
            for (const QLabel *label : dlg.frame->findChildren<QLabel *>())
                escaped = escaped || label->text().contains("&lt;b&gt;x&lt;/b&gt;");
            QVERIFY(escaped);
        }
        const QString written = c.data->doc.properties.value("parserSetting");
        QVERIFY(!written.contains("a[,]b"));
        QCOMPARE(CParserMapping::parseStored(written).size(), 8);
        // The same parser again reads the bundle no more.
        CParserMapping::load(c.data.get(), selection, false);
        CParserMapping::load(c.data.get(), QString(), false);
        // One read in all, for the dialog and the two loads after it, the second of which has an
        // empty parser text.
        QCOMPARE(CParserMapping::bundleReads(), reads + 1);

        // A missing bundle declares nothing: stored rows alone, hidden unless named.
        CParserMapping::setBundleFolder(m_bundleDir.path() + "/none");
        const QList<dataType> rows = CParserMapping::load(c.data.get(), "NEW_SCRIPT;Price;", false);
        // The eight rows come from the text stored above; the built-in rows are not mixed in.
        QCOMPARE(rows.size(), 8);
        QCOMPARE(shownNames(rows), (QStringList{"Title", "Price", "Links", "Image"}));
        CParserMapping::setBundleFolder(m_bundleDir.path());
    }

    void windowSize_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("scrolls");
        // Rows take 25 each and the rest of the window 120, so 17 rows need 545. With 800
        // available the height stops at 690: 24 rows would need 25 * 24 + 120 = 720 and therefore
        // scroll.
        QTest::newRow("17 on 900") << 17 << 900 << QSize(285, 545) << false;
        QTest::newRow("40 on 800") << 40 << 800 << QSize(285, 690) << true;
        QTest::newRow("just too many") << 24 << 800 << QSize(285, 690) << true;
        QTest::newRow("none") << 0 << 800 << QSize(285, 120) << false;
    }
    void windowSize()
    {
        QFETCH(int, rows);
        QFETCH(int, available);
        QFETCH(QSize, size);
        QFETCH(bool, scrolls);
        // Starts as the opposite of the expected answer, so the test fails if windowSize() leaves
        // the flag unset in either case.
        bool scrolling = !scrolls;
        QCOMPARE(CParserSettings::windowSize(rows, available, &scrolling), size);
        QCOMPARE(scrolling, scrolls);
    }
};

PK_TEST_MAIN(TestParserSettings)
#include "tst_parsersettings.moc"
