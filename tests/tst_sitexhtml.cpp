// The HTML site of the shipped sample is well-formed XHTML that a reader
// without the XHTML DTD takes (plain `xmllint --noout`), with the built-in
// page and with the shipped template, also when the texts hold &, <,
// quotes and accents; the folder is chosen with a folder chooser, the end
// says where the site is, and every item page links back to the index.
#include <QAction>
#include <QDirIterator>
#include <QProcess>

#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "itempane/templatemenu.h"
#include "platform/diskutils.h"
#include "reports/siteitempage.h"
#include "seams/modaldriver.h"
#include "shippedsample.h"
#include "sitecheck.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

// A file that cannot be opened reads as the marker text, so a later check for expected markup
// fails on it by an ordinary comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Paths come back relative to the folder, so the start page is plain index.html and pages in
// subfolders keep their folder part. QDirIterator promises no order, hence the sort.
QStringList pagesBelow(const QString &folder)
{
    QStringList pages;
    QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        pages << QDir(folder).relativeFilePath(it.next());
    pages.sort();
    return pages;
}

// toHtmlEscaped changes the ampersand, both angle brackets and the double quotes, but leaves the
// single quotes and the accented letters as they are. The checks below build the expected bytes
// the same way and then encode them as UTF-8.
const QString kHostile = QStringLiteral("Émile & <Zola> \"quoted\" 'single' ñ");
} // namespace

class TestSiteXhtml : public QObject
{
    Q_OBJECT
    CItemCommandsFixture f;

private slots:
    // A failure here keeps the whole class from running, so a machine without xmllint reports that
    // once and not as broken pages.
    void initTestCase() { QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Both page sources are crossed with plain and hostile texts. The name "default" stands for
    // the built-in page and needs no file; another name makes the test copy the templates first.
    void shippedSample_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<bool>("hostile");
        QTest::newRow("built-in page") << "default" << false;
        QTest::newRow("built-in page, hostile texts") << "default" << true;
        QTest::newRow("shipped template") << "Classic.html" << false;
        QTest::newRow("shipped template, hostile texts") << "Classic.html" << true;
    }
    void shippedSample()
    {
        QFETCH(QString, templateName);
        QFETCH(bool, hostile);
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs"))).isEmpty());
        CDataFile *data = f.data();
        QVERIFY(data->doc.items.size() >= 6);
        // indexByFieldID gives -1 for an unknown id, and the result is used as an index further
        // down.
        const int title = data->indexByFieldID(QStringLiteral("title"));
        QVERIFY(title >= 0);
        if (hostile) {
            // Every text field and the collection's own title, the table too.
            data->doc.title = kHostile;
            for (CDataFile::slinedata *item : data->doc.items) {
                for (int field = 0; field < data->doc.fields.size(); ++field) {
                    // text() is null for values that hold no text. The type check also leaves out
                    // category fields, which hold text as well. The added second line puts a web
                    // address with an ampersand and angle brackets into the pages.
                    const int type = data->doc.fields.at(field).type;
                    QString *text = item->values[field].text();
                    if (text && (type == CDataFile::DT_STRING || type == CDataFile::DT_TEXT))
                        *text = kHostile + QStringLiteral("\nhttp://a.example/?a=1&b=<2> x");
                }
                // Authors are a list of names and have no text(), so the loop above passes them
                // by.
                item->values[data->indexByFieldID(QStringLiteral("authors"))].stringList()->names
                    = QStringList{kHostile};
            }
            // The field's own caption turns hostile too. All these values were written straight
            // into the document, so the list is refreshed before rows are selected from it.
            data->doc.fields[title].title = kHostile;
            f.c()->UpdateList(false);
        }
        if (templateName != QLatin1String("default")) {
            // The template name is appended without a separator, so the folder must come with its
            // trailing slash.
            const QString root = CTemplateMenu::templateFolder(f.c()->m_settings);
            copyFolder(pkTestDataFolder() + QStringLiteral("templates/templatePreview"), root);
            QVERIFY(QFileInfo::exists(root + templateName));
        }
        // The name is set directly in the layout data, so the preview has to be told of the change
        // afterwards.
        data->layouts[data->doc.currentLayout].templateName = templateName;
        f.c()->m_itemPreview->OnTemplateChange();

        // Every row, through the menu command; the chooser picks a folder.
        QList<int> rows;
        for (int row = 0; row < f.table()->rowCount(); ++row)
            rows << row;
        f.selectRows(rows);
        // The space in the folder name runs through saving, xmllint and the link check.
        const QString site = f.path(QStringLiteral("my site"));
        QVERIFY(QDir().mkpath(site));
        // The answer must be queued before the trigger, because the chooser asks for it while the
        // command runs. No pending answer afterwards proves that the chooser was really opened.
        CUiSeam::setScriptedPaths({{site}});
        QVERIFY(f.c()->m_actItemSaveHtml->isEnabled());
        f.c()->m_actItemSaveHtml->trigger();
        QCOMPARE(CUiSeam::pendingAnswers(), 0);
        QCOMPARE(CUiSeam::calls().value(0).function, QStringLiteral("getExistingDirectory"));
        QCOMPARE(CUiSeam::calls().value(0).caption, QStringLiteral("Save folder"));
        QVERIFY(QFileInfo(CUiSeam::calls().value(0).dir).isDir());

        // The site is in the chosen folder itself, and the end says so.
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Save to HTML: The site is saved; its first page is:\r\n")
                                              + QDir::toNativeSeparators(site + QStringLiteral("/index.html"))});
        // One page for each item plus the index: six items give seven pages. This holds only
        // because every table row was selected.
        const QStringList pages = pagesBelow(site);
        QCOMPARE(pages.size(), data->doc.items.size() + 1);
        QVERIFY(pages.contains(QStringLiteral("index.html")));

        for (const QString &page : pages) {
            // Plain xmllint: no DTD.
            const QString errors = pkXmllint(site + QLatin1Char('/') + page);
            QVERIFY2(errors.isEmpty(), qPrintable(page + QStringLiteral(": ") + errors));
            const QByteArray html = readAll(site + QLatin1Char('/') + page);
            // The index is skipped after the title check, since it needs no link to itself. Item
            // pages lie one folder below it, as their link shows.
            QVERIFY2(html.contains("<title>"), qPrintable(page));
            if (page == QLatin1String("index.html"))
                continue;
            QVERIFY2(html.contains("<a href=\"../index.html\">Back to the index</a>"), qPrintable(page));
            // The text must be escaped exactly once: raw text would not match, and neither would
            // text escaped twice.
            if (hostile)
                QVERIFY2(html.contains(kHostile.toHtmlEscaped().toUtf8()), qPrintable(page));
        }
        const QByteArray index = readAll(site + QStringLiteral("/index.html"));
        // XML itself knows only five named entities, and the non-breaking space is not among them,
        // so without a DTD it would be undefined.
        QVERIFY(!index.contains("&nbsp;"));
        if (hostile)
            QVERIFY(index.contains("<title>" + kHostile.toHtmlEscaped().toUtf8() + "</title>"));
        const QString broken = pkBrokenSiteLinks(site);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }

    // An item page's title is its first field; a page with a title of its
    // own keeps it; pieces without head or body are left alone.
    void finishSitePage_data()
    {
        // The title goes just before the closing head tag and the link just before the closing
        // body tag. The second row shows that upper-case tags are found and keep their case, the
        // third that only a title inside the head counts.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        QTest::newRow("head and body") << "<html><head><meta /></head><body><p>x</p></body></html>"
                                       << "<html><head><meta /><title>A &amp; &lt;B&gt;</title></head><body><p>x</p>"
                                          "<p><a href=\"../index.html\">Back</a></p></body></html>";
        QTest::newRow("own title kept") << "<head><TITLE>t</TITLE></HEAD><BODY></BODY>"
                                        << "<head><TITLE>t</TITLE></HEAD><BODY><p><a href=\"../index.html\">Back</a></p></BODY>";
        QTest::newRow("title in the body only") << "<head></head><body><title>no</title></body>"
                                                << "<head><title>A &amp; &lt;B&gt;</title></head><body><title>no</title>"
                                                   "<p><a href=\"../index.html\">Back</a></p></body>";
        QTest::newRow("a piece") << "%%%VARtitle,1%%%" << "%%%VARtitle,1%%%";
    }
    void finishSitePage()
    {
        QFETCH(QString, page);
        QFETCH(QString, expected);
        // The page is changed in place. The title is passed raw and comes out escaped, as the
        // expected texts show.
        CSiteItemPage::finishSitePage(page, QStringLiteral("A & <B>"), QStringLiteral("Back"));
        QCOMPARE(page, expected);
    }
};

PK_TEST_MAIN(TestSiteXhtml)
#include "tst_sitexhtml.moc"
