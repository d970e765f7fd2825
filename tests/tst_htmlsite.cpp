// "Save to HTML": the site's index page (byte for byte), the rows and
// columns it takes, the item pages' token filler, pictures and thumbnails,
// the template picture folder, and the safety of names, cancel and full
// disks. Pages are checked with xmllint and with a small link checker.
#include <QAction>
#include <QDirIterator>
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <sys/stat.h>

#include "browsefixture.h"
#include "collection/storage.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "itempane/templatemenu.h"
#include "platform/diskutils.h"
#include "platform/pooltask.h"
#include "platform/workpool.h"
#include "infoboxshot.h"
#include "reports/siteitempage.h"
#include "reports/sitemanifest.h"
#include "seams/modaldriver.h"
#include "reports/sitewriter.h"
#include "settings/failurereason.h"
#include "sitecheck.h"
#include "smalldisk.h"
#include "testenv.h"
#include "widgets/progressdialog.h"
#include "workgate.h"

namespace {
// Short name for what belongs to the fixture's class and not to one fixture: the field positions
// such as F::FTitle, which index an item's values, and the static helpers addField() and
// askedTexts(). The fixture object the tests work with is the member f of the test class.
typedef CItemCommandsFixture F;

// A file that cannot be opened reads as a marker word and not as empty bytes, so a comparison with
// expected content fails visibly, and a file that exists but is empty can still be told from one
// that is not there.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The folders come first because opening a QFile for writing does not make them. A QVERIFY
    // that fails here marks the test as failed but returns from this helper alone, so the caller
    // still runs on. The file is closed, and so written out, when the helper returns.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file below folder, as relative paths, sorted.
QStringList filesBelow(const QString &folder)
{
    // Only files are listed, so a folder left empty does not show here and tests that care about
    // folders ask for them separately. Hidden files are included, so that a leftover with a
    // leading dot cannot go unnoticed. The iterator promises no order, hence the sort. A folder
    // that does not exist gives an empty list.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Every file below folder with its bytes.
QMap<QString, QByteArray> contents(const QString &folder)
{
    // The map is ordered by relative path, so the keys() of two snapshots can be compared directly
    // to see whether a file was added or lost between them.
    QMap<QString, QByteArray> files;
    for (const QString &name : filesBelow(folder))
        files.insert(name, readAll(folder + QLatin1Char('/') + name));
    return files;
}

// What xmllint says about a page: nothing when it is well formed. The index
// page (XHTML) is read as XML with a local stand-in for the XHTML DTD's
// entities; the item pages follow the user's template, which may be plain
// HTML, and are read with the HTML parser, which still rejects a bare "&".
QString xmllint(const QString &page, bool xhtml)
{
    return pkXmllint(page, {xhtml ? QStringLiteral("--loaddtd") : QStringLiteral("--html")}, true);
}

// Both checks over every page of a site.
void checkPages(const QString &site)
{
    // Only index.html at the top of the site is read as XHTML: the comparison is with the relative
    // path, so a page of that name in a subfolder would go through the HTML parser. The first bad
    // page ends the helper, and the links are then not checked.
    for (const QString &file : filesBelow(site)) {
        if (!file.endsWith(QLatin1String(".html")))
            continue;
        const QString errors = xmllint(site + QLatin1Char('/') + file, file == QLatin1String("index.html"));
        QVERIFY2(errors.isEmpty(), qPrintable(file + QStringLiteral(": ") + errors));
    }
    const QString broken = pkBrokenSiteLinks(site);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// One plain colour, so that a test can still recognise the picture after it was scaled and
// compressed, by looking at a single pixel in the middle.
QImage testPicture(QColor color, int width = 160, int height = 120)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The index page up to and including the opening of its header row. A test appends the header
// cells, then the body rows, then kIndexTail. The tabs, the spaces before line ends and the CR LF
// pairs are part of what is compared, so reformatting this text changes the expectation.
const char *const kIndexHead =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"> \t\t\t\r\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"> \t\t\t\r\n"
    "<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
    "<title>Browse</title>\r\n"
    "<style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\n"
    "padding: 4px 4px 4px 4px; } </style></head>\r\n<body>\r\n"
    "<table rules=\"all\" border=\"1\" align=\"center\"><thead>\r\n<tr>";
// Closes what kIndexHead and the rows opened. The page ends right at its last tag, with no line
// break after it.
const char *const kIndexTail = "\r\n</tbody></table>\r\n</body>\r\n</html>";
} // namespace

// The tests run the export on two separate windows: the browse window, built by openBrowse() with
// two known items for the index page's exact bytes, and the item commands' fixture, filled by
// openWithPictures() or writeAndOpen(), for pages, pictures and failures. init() and cleanup()
// renew the temporary folder and the fixture around each test, so no site or scripted state kept
// in them is carried from one data row to the next.
class TestHtmlSite : public QObject
{
    Q_OBJECT
    CItemCommandsFixture f;
    // Made new by init() for each test and each data row, and deleted with its content by
    // cleanup(). The sites are written below it, and so are the files that tests plant beside
    // them.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Null until openBrowse() is called, so b(), which goes through it, may be used only after
    // that. Tests that work on the fixture f leave it null.
    std::unique_ptr<PK> m_browse;

    CVuzerized *b() const { return m_browse->m_controller; }

    // The browse fixture's two items, with only the title, thumb, year and
    // rating columns listed.
    void openBrowse()
    {
        // The window comes first because the collection is built into the data file its controller
        // already owns. The fields' list settings are then changed, the layouts loaded, and the
        // list refreshed last, so that the grid shows the final columns.
        m_browse.reset(pkMakeBrowseWindow());
        QList<sBrowseItem> items;
        sBrowseItem dune;
        dune.title = QStringLiteral("Dune");
        dune.year = 1965;
        dune.rating = 3;
        sBrowseItem emma;
        // The title holds an ampersand and markup, so the index page has to escape it. This item
        // is given no rating, unlike the other one, and its rating cell is expected as a no-break
        // space.
        emma.title = QStringLiteral("Emma & <b>Co</b>");
        emma.year = 1815;
        items << dune << emma;
        CDataFile *data = b()->m_dataFile;
        pkBuildBrowseCollection(data, items, m_dir->path());
        int position = 1;
        // Listed fields are numbered from 1 in the order the collection holds them and the others
        // get 0; the counter moves on for listed fields only. With four listed fields the
        // positions are 1 to 4, which gives the column order the index tests expect: title, thumb,
        // year, rating.
        for (CDataFile::sdtype &field : data->doc.fields) {
            const bool listed = QStringList({"title", "thumb", "year", "rating"}).contains(field.fieldId);
            field.listAvailable = listed ? 1 : 0;
            field.listPos = listed ? position++ : 0;
        }
        data->genLocalData();
        // The legacy "Default" layout, as opening a collection makes it.
        data->checkOldSetLay();
        QVERIFY(CDataFile::loadLayTemplList(data, &data->layouts));
        b()->m_itemPreview->loadMenuTemplates();
        b()->UpdateList(false);
    }

    // Gives the path only and creates nothing, so a test decides for itself whether the chosen
    // folder exists before the export. Another name gives a second site beside the first in the
    // same temporary folder.
    QString site(const QString &name = QStringLiteral("site")) const
    {
        return m_dir->path() + QLatin1Char('/') + name;
    }

    void selectBrowseRows(const QList<int> &rows)
    {
        // The old selection is cleared first, so an empty list leaves nothing selected, which one
        // row of rowsChosen() relies on. Each index names column 0, and the Rows flag widens it to
        // the whole row. The numbers are rows of the grid, counted from 0.
        CItemTable *grid = b()->m_listWidget->m_table;
        grid->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(grid->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The collection of the item commands' fixture with its thumb column
    // listed, two pictures on the first item (the first one also on the
    // second item) and their thumbnails.
    void openWithPictures(const QString &title = QStringLiteral("Item 01"))
    {
        // The change is made through the callback, on the data the fixture writes, and so is
        // already part of the collection when it opens. The title is captured by value, so the
        // callback does not depend on the caller's string.
        f.writeAndOpen(2, [title](CDataFile *data) {
            data->doc.fields[F::FThumb].listAvailable = 1;
            data->doc.fields[F::FThumb].listPos = 5;
            *data->doc.items[0]->values[F::FTitle].text() = title;
        });
        CStorage *storage = f.c()->m_storage;
        // The red picture is 200 x 100, twice as wide as high, so fitted into an 80 pixel box it
        // becomes 80 x 40. Tests use that size to tell a correctly scaled thumbnail.
        const QImage red = testPicture(Qt::red, 200, 100), green = testPicture(Qt::green);
        // The name given here is the picture's display name, with characters that must be escaped
        // where a page shows it. The file in the site is expected under the storage's own file
        // name instead, which storeName() gives.
        const idNameImg first = storage->addImage(&red, QStringLiteral("red <1>.png"));
        const idNameImg second = storage->addImage(&green, QStringLiteral("g.png"));
        QVERIFY(first.id >= 0 && second.id >= 0);
        f.data()->doc.items[0]->values[F::FImages].imageList()->images << first << second;
        // The same picture on both items: the site must hold it as one file that two pages refer
        // to.
        f.data()->doc.items[1]->values[F::FImages].imageList()->images << first;
        // Only the first item gets a thumbnail, so the index page needs both a made thumbnail and
        // the placeholder picture. The item's thumbnails are reloaded after this, and the list
        // refreshed after them.
        f.data()->doc.items[0]->values[F::FThumb].icon()->pictureId = first.id;
        f.c()->reloadItemThumbs(0, false);
        f.c()->UpdateList(false);
    }

    void exportSelected(CVuzerized *controller, const QString &folder)
    {
        // The answer to the folder chooser has to be in place before the action is triggered,
        // because the export runs to its end inside trigger(). No answer left over shows that the
        // chooser really was opened. Boxes the export may show are scripted by the caller
        // beforehand. A check that fails here ends this helper, not the calling test.
        CUiSeam::setScriptedPaths({{folder}});
        QVERIFY(controller->m_actItemSaveHtml->isEnabled());
        controller->m_actItemSaveHtml->trigger();
        QCOMPARE(CUiSeam::pendingAnswers(), 0);
    }

    // The file name, without its folder, under which the storage keeps a picture. The exported
    // site is expected to use the same name unless a different file already has it.
    QString storeName(int id) const
    {
        return QFileInfo(f.c()->m_storage->getNamebyID(id, false)).fileName();
    }

private slots:
    // Without xmllint the page checks could not run. A failure here keeps Qt Test from running the
    // other test functions, so a machine that lacks the tool reports a failure and not a pass.
    void initTestCase() { QVERIFY(QStandardPaths::findExecutable(QStringLiteral("xmllint")).size() > 0); }

    void init()
    {
        f.setUp();
        m_dir.reset(new QTemporaryDir);
    }

    void cleanup()
    {
        // The browse window goes first and the temporary folder last, since the browse collection
        // was built with that folder's path and the folder should outlast what uses it.
        m_browse.reset();
        f.tearDown();
        m_dir.reset();
    }

    // ---- Index page ----

    void indexPageByteExact()
    {
        openBrowse();
        selectBrowseRows({0, 1});
        exportSelected(b(), site());

        QByteArray expected = kIndexHead;
        // The four header cells stand in the order openBrowse() numbered the fields, and the
        // captions are the fields' titles and not their identifiers.
        expected += "<th>Title</th><th>Thumb</th><th>Year</th><th>Rating</th></tr></thead>\r\n<tbody>";
        // The first cell of a row carries the link to the item's page, with a path relative to the
        // index. A rating of 3 becomes three star references, and an item without a picture shows
        // the shared placeholder.
        expected += "<tr><td><a href=\"items/item1.html\">Dune</a></td>"
                    "<td><img src=\"items/images/thumb-noimage.png\" hspace=\"1\" vspace=\"1\" /></td>"
                    "<td>1965</td><td>&#9734;&#9734;&#9734;</td></tr>";
        expected += "<tr><td><a href=\"items/item2.html\">Emma &amp; &lt;b&gt;Co&lt;/b&gt;</a></td>"
                    "<td><img src=\"items/images/thumb-noimage.png\" hspace=\"1\" vspace=\"1\" /></td>"
                    "<td>1815</td><td>&#160;</td></tr>";
        expected += kIndexTail;
        const QByteArray index = readAll(site() + QStringLiteral("/index.html"));
        QCOMPARE(index, expected);
        QVERIFY(!index.startsWith("\xEF\xBB\xBF"));

        // The complete list, so a temporary file left behind would fail the test too. Neither item
        // has a picture, and the placeholder is therefore the one file in the images folder.
        QCOMPARE(filesBelow(site()), QStringList({CSiteManifest::kFileName, "index.html", "items/images/thumb-noimage.png",
                                                  "items/item1.html", "items/item2.html"}));
        const QImage placeholder(site() + QStringLiteral("/items/images/thumb-noimage.png"));
        QVERIFY(!placeholder.isNull());
        // The two checks together say that the placeholder fills the 80 pixel box: neither side is
        // longer than 80, and the longer one is exactly 80.
        QVERIFY(placeholder.width() <= 80 && placeholder.height() <= 80);
        QVERIFY(qMax(placeholder.width(), placeholder.height()) == 80);
        checkPages(site());
        QVERIFY(!b()->m_busy);
    }

    void rowsChosen_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("answer"); // the print question's answer; 99: not asked
        QTest::addColumn<QStringList>("pages");
        // Row 1 is the second item. Answer 0 takes the selection and -1 all visible rows. A page
        // is named after its item and not after its place in the export, so the selection alone
        // gives item2.html and no item1.html.
        QTest::newRow("selected") << QList<int>({1}) << 0 << QStringList({"item2.html"});
        QTest::newRow("visible") << QList<int>({1}) << -1 << QStringList({"item1.html", "item2.html"});
        QTest::newRow("closed") << QList<int>({1}) << int(CInfoDlgWin::sAnswer::Closed) << QStringList();
        QTest::newRow("nothing selected") << QList<int>() << 99 << QStringList({"item1.html", "item2.html"});
    }

    void rowsChosen()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, answer);
        QFETCH(QStringList, pages);
        openBrowse();
        selectBrowseRows(selected);
        if (answer != 99)
            CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        CUiSeam::setScriptedPaths({{site()}});
        // Called directly, because the tests that go through the action select rows and meet no
        // print question, while here the question and its answers are what is tested.
        b()->genHTMLReport(false);

        // The print question when asked, and the closing message unless it was closed.
        const bool closed = answer == int(CInfoDlgWin::sAnswer::Closed);
        // Worked through: answer 0 or -1 gives the question and the closing message, two boxes; 99
        // gives the closing message alone, one; a closed question ends the export there, also one.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), (answer == 99 ? 0 : 1) + (closed ? 0 : 1));
        // The filter takes files only, so the images folder beside the pages is not counted. For
        // the closed question the expected list is empty.
        QCOMPARE(QDir(site() + QStringLiteral("/items")).entryList(QDir::Files), pages);
        if (answer == int(CInfoDlgWin::sAnswer::Closed)) {
            // The folders stay, nothing is written.
            QVERIFY(QFileInfo(site() + QStringLiteral("/items/images")).isDir());
            QCOMPARE(filesBelow(site()), QStringList());
            return;
        }
        const QByteArray index = readAll(site() + QStringLiteral("/index.html"));
        // Counts body rows alone: the header row opens with a header cell and does not match this
        // text.
        QCOMPARE(index.count("<tr><td>"), pages.size());
        for (const QString &page : pages)
            QVERIFY(index.contains("href=\"items/" + page.toLatin1() + "\""));
        QVERIFY(!b()->m_progress->isVisible());
    }

    void cancelledChooserWritesNothing()
    {
        openBrowse();
        selectBrowseRows({0});
        // One scripted answer that holds no path, which stands for a chooser the user cancelled.
        // An empty outer list would mean that no answer was prepared.
        CUiSeam::setScriptedPaths({{}});
        b()->m_actItemSaveHtml->trigger();
        QVERIFY(!QFileInfo::exists(site()));
        QVERIFY(!b()->m_progress->isVisible());
        QCOMPARE(CUiSeam::calls().value(0).function, QStringLiteral("getExistingDirectory"));
        QCOMPARE(CUiSeam::calls().value(0).caption, QStringLiteral("Save folder"));
    }

    void movedAndHiddenColumns()
    {
        openBrowse();
        CItemTable *grid = b()->m_listWidget->m_table;
        QHeaderView *header = grid->horizontalHeader();
        // The columns are looked up by field identifier because these are the model's column
        // numbers, and they stay the same when the header's sections are moved or hidden.
        const int title = pkColumnOf(b(), QStringLiteral("title"));
        const int year = pkColumnOf(b(), QStringLiteral("year"));
        const int rating = pkColumnOf(b(), QStringLiteral("rating"));
        const int thumb = pkColumnOf(b(), QStringLiteral("thumb"));
        // moveSection() takes visual positions, not model columns, so the rating column is
        // translated first. Moving it to position 0 makes it the first column the page writes.
        header->moveSection(header->visualIndex(rating), 0); // rating, title, thumb, year
        header->setSectionHidden(thumb, true);
        QCOMPARE(grid->model()->index(0, title).data().toString(), QStringLiteral("Dune"));
        selectBrowseRows({0, 1});
        exportSelected(b(), site());

        QByteArray expected = kIndexHead;
        // The site follows the header as the user arranged it: the hidden thumb column is missing
        // altogether, and the link has moved to the rating, which is now the first visible cell,
        // while the title is plain text.
        expected += "<th>Rating</th><th>Title</th><th>Year</th></tr></thead>\r\n<tbody>";
        expected += "<tr><td><a href=\"items/item1.html\">&#9734;&#9734;&#9734;</a></td><td>Dune</td>"
                    "<td>1965</td></tr>";
        // An empty cell is a filled cell: it carries the link.
        expected += "<tr><td><a href=\"items/item2.html\">&#160;</a></td>"
                    "<td>Emma &amp; &lt;b&gt;Co&lt;/b&gt;</td><td>1815</td></tr>";
        expected += kIndexTail;
        const QByteArray index = readAll(site() + QStringLiteral("/index.html"));
        // The head is checked by itself first. Cutting its length off both sides below then
        // compares the same part of each page.
        QVERIFY(index.startsWith(kIndexHead));
        // The rows alone, so that a difference shows in the message.
        QCOMPARE(index.mid(int(qstrlen(kIndexHead))), expected.mid(int(qstrlen(kIndexHead))));
        Q_UNUSED(year);
    }

    // ---- Item pages ----

    void itemPageTokens_data()
    {
        // A token stands between two groups of three percent signs: VAR, the field's identifier, a
        // comma and a mode. Mode 1 gives the value and mode 0 the field's title. With an unknown
        // field, a missing mode or a mode not known for it, a text field's token loses its marks
        // and its inner text stays. The picture list differs: without a usable mode it leaves
        // nothing.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tags") << "[%%%VARtags,1%%%]" << "" << "[red; blue; ]";
        QTest::newRow("title mode 0") << "%%%VARtitle,0%%%" << "" << "title";
        QTest::newRow("token without mode") << "a%%%VARtitle%%%b" << "" << "aVARtitleb";
        QTest::newRow("another mode") << "%%%VARtitle,7%%%" << "" << "VARtitle,7";
        // The identifier idx begins with id. The filler must match the whole name, since a match
        // on the beginning would put the first field's value in both places.
        QTest::newRow("id prefix of another") << "%%%VARid,1%%%|%%%VARidx,1%%%" << "" << "ID-1|longer";
        QTest::newRow("unknown field") << "%%%VARnope,1%%%" << "" << "VARnope,1";
        QTest::newRow("picture list ,2") << "<br>%%%VARimages,2%%%" << "" << "<br>";
        QTest::newRow("picture list without mode") << "%%%VARimages%%%" << "" << "";
        QTest::newRow("rating") << "%%%VARrating,1%%%" << "" << "***";
        QTest::newRow("escaped value") << "%%%VARtitle,1%%%" << ""
                                       << "&lt;script&gt;x&lt;/script&gt; a&amp;b &quot;q&quot;";
        // The address ends at the first space, and the space itself stays outside the link.
        QTest::newRow("address then space") << "%%%VARnotes,1%%%" << "see http://a.example/c d"
                                            << "see <a href=\"http://a.example/c\">http://a.example/c</a> d";
        QTest::newRow("address at the end") << "%%%VARnotes,1%%%" << "go ftp://a.example/f"
                                            << "go <a href=\"ftp://a.example/f\">ftp://a.example/f</a>";
        // Here no text follows the space, and the row expects it to be taken into the address:
        // encoded as %20 in the link's target and left as a space in the visible text.
        QTest::newRow("address ends the text with a space")
            << "%%%VARnotes,1%%%" << "https://a.example/x "
            << "<a href=\"https://a.example/x%20\">https://a.example/x </a>";
        // The same characters are written differently in the two places: in the target the quote
        // is percent-encoded, in the visible text it becomes an entity. The ampersand is an entity
        // in both.
        QTest::newRow("address with & and quote")
            << "%%%VARnotes,1%%%" << "http://a.example/?a=1&b=\"2\" x"
            << "<a href=\"http://a.example/?a=1&amp;b=%222%22\">http://a.example/?a=1&amp;b=&quot;2&quot;</a> x";
        // For a link to a file the page shows just the file's name, decoded and in square
        // brackets, while the target keeps the encoded path.
        QTest::newRow("file link") << "%%%VARnotes,1%%%" << "open file:///tmp/My%20Doc.pdf now"
                                   << "open <a href=\"file:///tmp/My%20Doc.pdf\">[My Doc.pdf]</a> now";
        // Only the line feed is turned into a break tag. Of a CR LF pair the carriage return stays
        // in front of it.
        QTest::newRow("line feeds") << "%%%VARnotes,1%%%" << "a\nb <i>\r\nc"
                                    << "a<br />b &lt;i&gt;\r<br />c";
        QTest::newRow("attached file stays plain") << "%%%VARnotes,1%%%" << "custom-files:///a b.pdf"
                                                   << "custom-files:///a b.pdf";
    }

    void itemPageTokens()
    {
        QFETCH(QString, page);
        QFETCH(QString, notes);
        QFETCH(QString, expected);
        f.writeAndOpen(1, [notes](CDataFile *data) {
            // The added field takes the position after the fixture's own fields, which is
            // F::FFieldCount. The default line and the item are built again before values are set,
            // because the item needs an entry at that position.
            F::addField(data, QStringLiteral("idx"), CDataFile::DT_STRING, 1, 40);
            data->construcDataLine(data->doc.defaultLine);
            CDataFile::slinedata *item = data->doc.items[0];
            data->construcDataLine(item);
            *item->values[F::FTitle].text() = QStringLiteral("<script>x</script> a&b \"q\"");
            *item->values[F::FId].text() = QStringLiteral("ID-1");
            *item->values[F::FFieldCount].text() = QStringLiteral("longer");
            *item->values[F::FNotes].text() = notes;
            *item->values[F::FRating].integer() = 3;
            // Index 7 matches no tag, and the expected text simply leaves it out: 0 gives red and
            // 2 gives blue. Each name is followed by a semicolon and a space, the last one too.
            item->values[F::FTags].categorySet()->indexes = {0, 7, 2};
        });
        // The writer is needed because picture tokens may copy files into the site. None of the
        // tokens in these rows does, so its list of written files stays empty.
        CSiteWriter writer(site());
        QCOMPARE(CSiteItemPage::genSiteItemPage(page, f.data(), f.data()->doc.items.at(0), writer), expected);
        QCOMPARE(writer.m_written, QStringList());
    }

    void picturesAndThumbnails()
    {
        openWithPictures(QStringLiteral("<script>alert(1)</script> a&b \"q\""));
        *f.data()->doc.items[1]->values[F::FNotes].text() = QStringLiteral("x < y & \"z\" http://a.example/?q=1&r=2");
        f.selectRows({0, 1});
        exportSelected(f.c(), site());

        const QList<idNameImg> pictures = f.data()->doc.items.at(0)->values.at(F::FImages).imageList()->images;
        const QString red = storeName(pictures.at(0).id), green = storeName(pictures.at(1).id);
        // The grid's row order need not be the order of the items, so the item's position is asked
        // for. It is part of the thumbnail's file name: position 0 gives thumb00.jpg, the last 0
        // being fixed.
        const int first = f.c()->rowItemPosition(0);
        const QString thumb = QStringLiteral("thumb") + QString::number(first) + QStringLiteral("0.jpg");
        QStringList expected = {CSiteManifest::kFileName, "index.html", "items/images/" + green, "items/images/" + red,
                                "items/images/thumb-noimage.png", "items/images/" + thumb,
                                "items/item1.html", "items/item2.html"};
        // The storage's file names are known only at run time, so their place in the list cannot
        // be written down in advance. filesBelow() sorts, and the expected list has to be sorted
        // the same way.
        expected.sort();
        QCOMPARE(filesBelow(site()), expected);

        const QImage small(site() + QStringLiteral("/items/images/") + thumb);
        QVERIFY(!small.isNull());
        QVERIFY(small.width() <= 80 && small.height() <= 80);
        const QByteArray index = readAll(site() + QStringLiteral("/index.html"));
        QVERIFY(index.contains("<img src=\"items/images/" + thumb.toLatin1() + "\" hspace=\"1\" vspace=\"1\" />"));
        QVERIFY(index.contains("<img src=\"items/images/thumb-noimage.png\""));
        QVERIFY(!index.contains("<script>"));

        // The shared picture is one file that both pages name.
        for (const char *page : {"/items/item1.html", "/items/item2.html"}) {
            const QByteArray html = readAll(site() + QLatin1String(page));
            QVERIFY2(html.contains("src=\"images/" + red.toLatin1() + "\""), page);
            QVERIFY(!html.contains("<script>"));
        }
        checkPages(site());

        // A gallery token with every part: names above, prefix, separator,
        // sizes as written; the picture already in the site is not copied again.
        CSiteWriter writer(site());
        // In this token 90 and 60 are the largest width and height of the small picture, P is the
        // prefix, top puts the name above the picture and the bar is the separator after it. The
        // prefix is expected twice, in front of the outer block and again inside it.
        const QString gallery = CSiteItemPage::genSiteItemPage(
            QStringLiteral("%%%VARimages,1,x,90,60,P,top,|%%%"), f.data(), f.data()->doc.items.at(1), writer);
        // The path is relative to the items folder, where the pages are. It stands three times in
        // the expected text, and the single arg() call replaces all three places.
        const QString src = QStringLiteral("images/") + red;
        QCOMPARE(gallery, QStringLiteral("red &lt;1&gt;.png<br />P<div class=\"thumbnail\">P<span><img style=\"max-width: "
                                         "550px; max-height: 350px;\" src=\"%1\" /></span><a target=\"_blank\" "
                                         "href=\"%1\"><img style=\"max-width: 90px; max-height: 60px;\" src=\"%1\" "
                                         "/></a></div>|").arg(src));
        // This is a new writer on a site that is already there. It finds the same picture under
        // the same name and refers to it, so nothing was written in its run.
        QCOMPARE(writer.m_written, QStringList());
    }

    void secondCollectionKeepsOtherPicture()
    {
        openWithPictures();
        const QString red = storeName(f.data()->doc.items.at(0)->values.at(F::FImages).imageList()->images.at(0).id);
        // A picture of that name from another collection's export.
        writeFile(site() + QStringLiteral("/items/images/") + red, "another picture");
        f.selectRows({0});
        exportSelected(f.c(), site());
        QCOMPARE(readAll(site() + QStringLiteral("/items/images/") + red), QByteArray("another picture"));
        // The name in use holds other bytes, so the item's picture gets the same base name with _1
        // added. The page must name the new file, otherwise it would show the other collection's
        // picture.
        const QString fresh = QFileInfo(red).completeBaseName() + QStringLiteral("_1.jpg");
        QVERIFY(QFileInfo::exists(site() + QStringLiteral("/items/images/") + fresh));
        QVERIFY(readAll(site() + QStringLiteral("/items/item1.html")).contains("src=\"images/" + fresh.toLatin1() + "\""));
        checkPages(site());
    }

    // ---- The shipped template and its picture folder ----

    void shippedTemplateFolderIsCopied()
    {
        f.writeAndOpen(1);
        const QString root = CTemplateMenu::templateFolder(f.c()->m_settings);
        copyFolder(pkTestDataFolder() + QStringLiteral("templates/templatePreview"), root);
        QVERIFY(QFileInfo::exists(root + QStringLiteral("Classic.html")));
        // Setting the name alone loads nothing; the preview reads the template when it is told of
        // the change. The check that follows makes sure that the shipped template is the one in
        // use before the site is written.
        f.data()->layouts[f.data()->doc.currentLayout].templateName = QStringLiteral("Classic.html");
        f.c()->m_itemPreview->OnTemplateChange();
        QVERIFY(f.c()->m_itemPreview->m_template.contains(QStringLiteral("Classic/banner.png")));
        f.selectRows({0});
        exportSelected(f.c(), site());

        // The template's pictures are in a folder named like the template without its suffix:
        // Classic.html goes with Classic. It is copied next to the item pages, so the relative
        // paths in the template hold there too.
        QCOMPARE(readAll(site() + QStringLiteral("/items/Classic/banner.png")),
                 readAll(root + QStringLiteral("Classic/banner.png")));
        const QByteArray page = readAll(site() + QStringLiteral("/items/item1.html"));
        QVERIFY(page.contains("src=\"Classic/banner.png\""));
        // A path to the user's own disk would work on this machine and nowhere else, so the pages
        // may not contain one.
        QVERIFY(!page.contains("file://"));
        QVERIFY(page.contains("Item 01"));
        checkPages(site());
    }

    void templateNameStaysInsideItems_data()
    {
        QTest::addColumn<QString>("name");
        // What is left of each name without its suffix, if used as a folder, would be: the x
        // beside the template folder, the template folder itself (an empty name), an absolute
        // folder elsewhere, and again the template folder (a single dot).
        QTest::newRow("parent") << "../x.html";
        QTest::newRow("only the suffix") << ".html";
        QTest::newRow("absolute") << "ABS/x.html";
        QTest::newRow("dot") << "..html";
    }

    void templateNameStaysInsideItems()
    {
        QFETCH(QString, name);
        f.writeAndOpen(1);
        const QString root = CTemplateMenu::templateFolder(f.c()->m_settings);
        // Folders the names could reach if they were taken as paths.
        const QString outside = m_dir->path() + QStringLiteral("/outside");
        // One file in each place the names could lead to, so that a folder wrongly taken as the
        // template's picture folder would bring a file into the site, or beside it, and be seen.
        writeFile(root + QStringLiteral("../x/secret.txt"), "not for the site");
        writeFile(outside + QStringLiteral("/x/secret.txt"), "not for the site");
        writeFile(root + QStringLiteral("x/secret.txt"), "not for the site");
        // The absolute path is filled in here because the data function runs before init() has
        // made the temporary folder.
        name.replace(QStringLiteral("ABS"), outside);
        f.data()->layouts[f.data()->doc.currentLayout].templateName = name;
        f.selectRows({0});
        exportSelected(f.c(), site());

        QCOMPARE(filesBelow(site()), QStringList({CSiteManifest::kFileName, "index.html", "items/images/thumb-noimage.png",
                                                  "items/item1.html"}));
        // The parent name could lead out on the writing side as well: seen from the site it means
        // an x beside the site, and seen from the items folder an x inside the site. Neither may
        // be there.
        QCOMPARE(filesBelow(m_dir->path() + QStringLiteral("/x")), QStringList());
        QVERIFY(!QFileInfo::exists(site() + QStringLiteral("/x")));
    }

    // ---- Cancel and failures ----

    void cancelRemovesOnlyThisRun_data()
    {
        QTest::addColumn<bool>("folderExisted");
        QTest::newRow("chosen folder existed") << true;
        QTest::newRow("new folder") << false;
    }

    void cancelRemovesOnlyThisRun()
    {
        QFETCH(bool, folderExisted);
        openWithPictures();
        if (folderExisted) {
            writeFile(site() + QStringLiteral("/keep.txt"), "mine");
            writeFile(site() + QStringLiteral("/items/images/mine.png"), "mine too");
        }
        // Cancel as soon as the first item page is there.
        QTimer watch;
        // With an interval of 0 the timer fires each time the event loop has nothing else to do,
        // so it gets its turn whenever the export lets events through.
        watch.setInterval(0);
        bool busyDuring = false;
        connect(&watch, &QTimer::timeout, this, [this, &watch, &busyDuring]() {
            // Set again at each tick, so the value that remains is the one from the tick that
            // found the first page and stopped the timer, in the middle of the export.
            busyDuring = f.c()->m_busy;
            if (QFileInfo::exists(site() + QStringLiteral("/items/item1.html"))) {
                // The progress window's own "Cancel" button, as a user clicks it.
                for (QPushButton *button : f.c()->m_progress->findChildren<QPushButton *>()) {
                    if (button->isVisible() && button->text() == QLatin1String("Cancel"))
                        button->click();
                }
                watch.stop();
            }
        });
        watch.start();
        f.selectRows({0, 1});
        exportSelected(f.c(), site());
        // A stopped timer shows that the first page was seen while the export ran. Were it still
        // active, the export would have ended without the cancel being tried.
        QVERIFY(!watch.isActive());
        QVERIFY(f.c()->m_stopReport);
        // Auto-save waited while the export ran, and runs again after it.
        QVERIFY(busyDuring);

        if (folderExisted)
            QCOMPARE(filesBelow(site()), QStringList({"items/images/mine.png", "keep.txt"}));
        else
            QVERIFY(!QFileInfo::exists(site()));
        // A cancel is the user's own decision, so no message is expected after it, neither a
        // failure nor a success.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
        QVERIFY(!f.c()->m_busy);
    }

    void fullDiskIsReported()
    {
        CSmallDisk disk(m_dir->path() + QStringLiteral("/full"), 64);
        PK_SMALL_DISK_OR_SKIP(disk);
        const QString mount = disk.path();
        // Fill it up, leaving room for the folders only.
        QFile filler(mount + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // The flush belongs to the condition: QFile collects writes in a buffer, so write() alone
        // can report success after the disk is full. The loop ends at the first block that does
        // not reach the disk.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();

        openWithPictures();
        f.selectRows({0, 1});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        exportSelected(f.c(), mount + QStringLiteral("/site"));
        const QStringList asked = F::askedTexts();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("Error: Can't create file!")), qPrintable(asked.first()));
        QVERIFY(!f.c()->m_busy);
    }

    // ---- The user's files in the chosen folder ----

    // A folder that holds the user's own files under names the site uses:
    // the real command asks first. No (or the box closed) writes nothing
    // and leaves every file byte for byte; Yes replaces them.
    void usersFilesAreAskedAbout_data()
    {
        // Answers count the buttons: 0 is the first one, Yes, and -1 is No. Closing the box has a
        // value of its own, and must have the same effect as No.
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << -1;
        QTest::newRow("closed") << int(CInfoDlgWin::sAnswer::Closed);
        QTest::newRow("Yes") << 0;
    }
    void usersFilesAreAskedAbout()
    {
        QFETCH(int, answer);
        openWithPictures();
        const QByteArray home = "<html><body>my own home page</body></html>";
        const QByteArray page = "<html><body>my own page</body></html>";
        writeFile(site() + QStringLiteral("/index.html"), home);
        writeFile(site() + QStringLiteral("/items/item1.html"), page);
        writeFile(site() + QStringLiteral("/notes.txt"), "mine");
        const QStringList before = filesBelow(site());
        f.selectRows({0, 1});
        // Two answers are prepared, for the question and for the closing message. The second is
        // needed only after Yes, since the other answers end the export at the question.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer), CInfoDlgWin::sAnswer(0)});
        exportSelected(f.c(), site());

        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().title, QStringLiteral("Save to HTML"));
        QCOMPARE(asked.first().buttons, QStringList({"Yes", "No"}));
        // The question names just the files that are in the way. item2.html would be written but
        // does not exist yet, and notes.txt exists but is no name the site uses, so neither may
        // appear.
        const QString question = asked.first().text;
        QVERIFY2(question.contains(QStringLiteral("\r\nindex.html\r\n")) && question.contains(QStringLiteral("items/item1.html"))
                     && !question.contains(QStringLiteral("item2.html")) && !question.contains(QStringLiteral("notes.txt")),
                 qPrintable(question));
        QCOMPARE(readAll(site() + QStringLiteral("/notes.txt")), QByteArray("mine"));
        QVERIFY(!f.c()->m_progress->isVisible());
        QVERIFY(!f.c()->m_busy);
        // The missing images folder checked below shows that the question comes before the site's
        // folders are made, so a refusal leaves no empty folders either.
        if (answer != 0) {
            // Nothing written, nothing said after.
            QCOMPARE(asked.size(), 1);
            QCOMPARE(filesBelow(site()), before);
            QCOMPARE(readAll(site() + QStringLiteral("/index.html")), home);
            QCOMPARE(readAll(site() + QStringLiteral("/items/item1.html")), page);
            QVERIFY(!QFileInfo::exists(site() + QStringLiteral("/items/images")));
            return;
        }
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.at(1).text.startsWith(QStringLiteral("The site is saved")), qPrintable(asked.at(1).text));
        QVERIFY(readAll(site() + QStringLiteral("/index.html")).contains("items/item2.html"));
        QVERIFY(readAll(site() + QStringLiteral("/items/item1.html")).contains("Item 01"));
        QVERIFY(QFileInfo::exists(site() + QLatin1Char('/') + CSiteManifest::kFileName));
        checkPages(site());
    }

    // The question as the user sees it: the real box, its text drawn.
    void questionBoxIsShown()
    {
        openWithPictures();
        writeFile(site() + QStringLiteral("/index.html"), "<html><body>my own home page</body></html>");
        f.selectRows({0});
        // No scripted answers may be left, as the real box has to open for its picture to be
        // taken. The driver then presses its button.
        CInfoDlgWin::clearScript();
        QString shown;
        bool drawn = false;
        CModalDriver driver;
        // The steps run in order and each names the title of the window it is meant for: the box
        // is first captured, then answered with No. Captured afterwards, it would already be gone.
        driver
            .act(
                [&](QWidget *window) {
                    const sInfoBoxShot box = pkShootInfoBox(window, QStringLiteral("site-replace-question.png"));
                    shown = box.text;
                    drawn = box.drawn;
                },
                QStringLiteral("Save to HTML"))
            .click(QStringLiteral("No"), QStringLiteral("Save to HTML"));
        // Started before the export, because exportSelected() does not return while the modal box
        // is open.
        driver.start(kPkEventCeilingMs);
        exportSelected(f.c(), site());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(drawn);
        QVERIFY2(shown.contains(QStringLiteral("index.html")), qPrintable(shown));
        QCOMPARE(filesBelow(site()), QStringList({"index.html"}));
    }

    // A folder that holds only an earlier site of this program is written
    // over without a question; a page the user changed since is the user's
    // again, and asked about alone.
    void earlierSiteIsReplacedUnasked()
    {
        openWithPictures();
        // Only the closing message: no question.
        const auto exportUnasked = [this]() {
            // The selection is made again for every run, and one answer is prepared for the one
            // box expected. A second box would show in the count.
            f.selectRows({0, 1});
            CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
            exportSelected(f.c(), site());
            QCOMPARE(F::askedTexts().size(), 1);
            QVERIFY2(F::askedTexts().first().startsWith(QStringLiteral("Save to HTML: The site is saved")),
                     qPrintable(F::askedTexts().first()));
        };
        exportUnasked();
        *f.data()->doc.items[0]->values[F::FTitle].text() = QStringLiteral("Changed title");
        f.c()->UpdateList(false);
        exportUnasked();
        // A check that fails inside the lambda leaves the lambda only. Without this test the
        // function would go on and report further failures that follow from the first.
        if (QTest::currentTestFailed())
            return;
        // Pages are named after the item's line number, so the name is built from it and does not
        // assume that the first item is number 1.
        const QString changed = site() + QStringLiteral("/items/item") + QString::number(
                                    f.data()->doc.items[0]->lineNo) + QStringLiteral(".html");
        QVERIFY(readAll(changed).contains("Changed title"));

        // Edited by hand since: the user's.
        const QByteArray edited = "<html><body>edited by hand</body></html>";
        // Different bytes, and so a different size and time from those the site noted for this
        // page. index.html still matches its entry, which is why the question may not name it.
        writeFile(changed, edited);
        const QStringList before = filesBelow(site());
        f.selectRows({0, 1});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        exportSelected(f.c(), site());
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        const QString question = CInfoDlgWin::askedBoxes().first().text;
        QVERIFY2(question.contains(QFileInfo(changed).fileName()) && !question.contains(QStringLiteral("index.html")),
                 qPrintable(question));
        QCOMPARE(readAll(changed), edited);
        QCOMPARE(filesBelow(site()), before);
    }

    // The site's note of its files is outside input: only a clean name
    // inside the folder whose file is unchanged counts as the site's.
    void noteNamesAreChecked_data()
    {
        QTest::addColumn<QString>("line"); // {size}, {time}, {changed} and {inode}: the file's own
        QTest::addColumn<QString>("name"); // the file asked about
        QTest::addColumn<bool>("ours");
        // The four numbers as they really are. Rows that start with it can therefore be refused
        // only for their name, while the other rows have one wrong, missing or unreadable number
        // and a correct name.
        const QString file = "{size}\t{time}\t{changed}\t{inode}\t";
        QTest::newRow("the file as noted") << file + "index.html" << "index.html" << true;
        QTest::newRow("another size") << "1\t{time}\t{changed}\t{inode}\tindex.html" << "index.html" << false;
        QTest::newRow("another time") << "{size}\t12\t{changed}\t{inode}\tindex.html" << "index.html" << false;
        QTest::newRow("another change time") << "{size}\t{time}\t12\t{inode}\tindex.html" << "index.html" << false;
        QTest::newRow("leading out") << file + "../outside.html" << "../outside.html" << false;
        QTest::newRow("absolute") << file + "{abs}" << "{abs}" << false;
        QTest::newRow("dot part") << file + "items/./a.html" << "items/./a.html" << false;
        QTest::newRow("double slash") << file + "items//a.html" << "items//a.html" << false;
        QTest::newRow("missing field") << "{size}\t{time}\t{changed}\tindex.html" << "index.html" << false;
        QTest::newRow("not a number") << "x\t{time}\t{changed}\t{inode}\tindex.html" << "index.html" << false;
        // The tab is also what separates the parts of a line, so such a name cannot be told from
        // an additional part.
        QTest::newRow("a tab in the name") << file + "index.html\tx" << "index.html\tx" << false;
    }
    void noteNamesAreChecked()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(bool, ours);
        const QString root = site(QStringLiteral("n"));
        writeFile(m_dir->path() + QStringLiteral("/outside.html"), "outside");
        name.replace(QStringLiteral("{abs}"), m_dir->path() + QStringLiteral("/outside.html"));
        line.replace(QStringLiteral("{abs}"), m_dir->path() + QStringLiteral("/outside.html"));
        const QString file = QDir::cleanPath(root + QLatin1Char('/') + name);
        const QString target = QDir::isAbsolutePath(name) ? name : file;
        if (!QFileInfo::exists(target))
            writeFile(target, "a page");
        struct stat st;
        // Read after the last write to the file, since any later change would alter its times and
        // spoil the row meant to match. lstat() describes the name itself and does not follow a
        // symbolic link.
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &st), 0);
        line.replace(QStringLiteral("{size}"), QString::number(st.st_size));
        // Times are noted in whole nanoseconds: 5 seconds and 7 nanoseconds become 5000000007. The
        // seconds are widened to 64 bits before the multiplication so that it cannot overflow.
        line.replace(QStringLiteral("{time}"),
                     QString::number(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec));
        line.replace(QStringLiteral("{changed}"),
                     QString::number(qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec));
        line.replace(QStringLiteral("{inode}"), QString::number(quint64(st.st_ino)));
        writeFile(root + QLatin1Char('/') + CSiteManifest::kFileName, CSiteManifest::headLine() + line.toUtf8() + "\n");
        const CSiteManifest note(root);
        // isOurs() answers for one name. foreign() takes a list and gives back those that are not
        // the site's, so for a single name its result is empty exactly when isOurs() is true.
        QCOMPARE(note.isOurs(name), ours);
        // The program asks only about names inside the folder.
        if (!QDir::isAbsolutePath(name))
            QCOMPARE(note.foreign({name}).isEmpty(), ours);
        // A note of another kind counts for nothing.
        if (ours) {
            // The same entry under a different first line: the head line decides whether the rest
            // is read as the site's note.
            writeFile(root + QLatin1Char('/') + CSiteManifest::kFileName, "other 1\n" + line.toUtf8() + "\n");
            QVERIFY(!CSiteManifest(root).isOurs(name));
        }
    }

    // A site that fails part-way (the disk fills up among the item pages)
    // leaves the earlier site as it was, byte for byte, still known as the
    // site's, and says it failed.
    void failedSiteKeepsTheEarlierOne()
    {
        CSmallDisk disk(m_dir->path() + QStringLiteral("/small"), 4096);
        PK_SMALL_DISK_OR_SKIP(disk);
        // Long notes make every page larger than 4000 bytes, so that the space can run out among
        // the pages and not just at the index or at the end.
        f.writeAndOpen(40, [](CDataFile *data) {
            for (CDataFile::slinedata *item : qAsConst(data->doc.items))
                *item->values[F::FNotes].text() = QString(4000, QLatin1Char('n'));
        });
        f.table()->selectAll();
        const QString target = disk.path() + QStringLiteral("/site");
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        exportSelected(f.c(), target);
        QCOMPARE(F::askedTexts().size(), 1);
        QVERIFY2(F::askedTexts().first().startsWith(QStringLiteral("Save to HTML: The site is saved")),
                 qPrintable(F::askedTexts().first()));
        // Taken with all bytes, not just names, because the second run replaces these pages and
        // has to bring back their old content.
        const QMap<QString, QByteArray> earlier = contents(target);
        QCOMPARE(earlier.keys().filter(QRegularExpression(QStringLiteral("^items/item\\d+\\.html$"))).size(), 40);
        const qint64 pageSize = QFileInfo(target + QStringLiteral("/items/item1.html")).size();
        QVERIFY2(pageSize > 4000, qPrintable(QString::number(pageSize)));

        // Every page changes; the disk has room for the index and a few.
        for (CDataFile::slinedata *item : qAsConst(f.data()->doc.items))
            *item->values[F::FNotes].text() = QString(4000, QLatin1Char('m'));
        // The new notes are as long as the old ones, so the page size measured above holds for the
        // new pages too. Space for the index and six of the forty pages lets the run begin well
        // and fail in the middle.
        QVERIFY(disk.fill(QFileInfo(target + QStringLiteral("/index.html")).size() + 6 * pageSize));
        f.table()->selectAll();
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        exportSelected(f.c(), target);
        const QStringList asked = F::askedTexts();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("Error: Can't create file!"))
                     && asked.first().contains(QStringLiteral("The site is not saved")),
                 qPrintable(asked.first()));
        const QMap<QString, QByteArray> after = contents(target);
        // The same names before and after: no page is lost, and no half-written or set-aside file
        // is left over.
        QCOMPARE(after.keys(), earlier.keys());
        // The site's own note gives the pages put back with the change time
        // their names gave them again: it still knows every one of them.
        const CSiteManifest note(target);
        for (auto it = earlier.constBegin(); it != earlier.constEnd(); ++it) {
            if (it.key() == CSiteManifest::kFileName)
                continue;
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
            QVERIFY2(note.isOurs(it.key()), qPrintable(it.key()));
        }
        QVERIFY(!f.c()->m_busy);
    }

    // ---- Thumbnails not made yet; a failure names its file ----

    // A collection just opened on a busy machine: the thumbnail maker has
    // registered an item's cache file and not made it yet when the site is
    // written. The index thumbnail is then made from the picture itself,
    // and the site is whole.
    void thumbnailNotMadeYetComesFromThePicture()
    {
        openWithPictures();
        const int first = f.c()->rowItemPosition(0);
        const QStringList caches = f.c()->m_storage->thumbPaths(first);
        QCOMPARE(caches.size(), 1);
        // The maker gives way to other work of the program's pool: held
        // behind a piece of work at a gate, it makes nothing meanwhile.
        CWorkGate poolWork;
        CPoolTask busy = CWorkPool::instance().start([&poolWork] { poolWork.pass(); });
        // Opens the gate on every way out, including a check that fails. Being declared last, it
        // runs before the task and the gate are destroyed, so the waiting work can end first.
        const auto openPoolWork = qScopeGuard([&poolWork] { poolWork.open(); });
        // Waits until the work really stands at the gate. Before that the pool might still have a
        // free moment in which the cache file removed below is made again.
        poolWork.awaitWaiting(1);
        QVERIFY(QFile::remove(caches.first()));
        f.selectRows({0, 1});
        exportSelected(f.c(), site());
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Save to HTML: The site is saved; its first page is:\r\n")
                                              + QDir::toNativeSeparators(site() + QStringLiteral("/index.html"))});
        // Made from the picture (red, 200 x 100): the cache is still not there.
        QVERIFY(!QFileInfo::exists(caches.first()));
        // Opened only now, after the check that the cache file is still missing. Once the gate is
        // open the maker may create it at any moment.
        poolWork.open();
        busy.wait();
        const QImage thumb(site() + QStringLiteral("/items/images/thumb") + QString::number(first)
                           + QStringLiteral("0.jpg"));
        // 200 x 100 scaled to a longest side of 80 is a factor of 0.4, which gives 80 x 40. The
        // colour is then checked with wide limits, because JPEG does not keep exact values.
        QCOMPARE(thumb.size(), QSize(80, 40));
        const QColor middle = thumb.pixelColor(40, 20);
        QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
        checkPages(site());
    }

    // A file the site cannot write is named in the closing box with the
    // system's reason, or with the picture the thumbnail could not be made
    // from; the folder keeps what it held. Written on the window's thread
    // (the index) and on the workers (an item page, a thumbnail).
    void failedFileIsNamedWithItsReason_data()
    {
        // A folder planted under this name ("@": the first item's position).
        QTest::addColumn<QString>("inTheWay");
        // The first item's picture unreadable, its cache file not made yet.
        QTest::addColumn<bool>("badPicture");
        QTest::addColumn<QString>("failed"); // the file the box names
        QTest::newRow("index") << "index.html" << false << "index.html";
        QTest::newRow("item page") << "items/item2.html" << false << "items/item2.html";
        QTest::newRow("thumbnail") << "items/images/thumb@0.jpg" << false << "items/images/thumb@0.jpg";
        QTest::newRow("unreadable picture") << QString() << true << "items/images/thumb@0.jpg";
    }
    void failedFileIsNamedWithItsReason()
    {
        QFETCH(QString, inTheWay);
        QFETCH(bool, badPicture);
        QFETCH(QString, failed);
        openWithPictures();
        const int first = f.c()->rowItemPosition(0);
        inTheWay.replace(QLatin1Char('@'), QString::number(first));
        failed.replace(QLatin1Char('@'), QString::number(first));
        // The reason for the three rows with a folder in the way, where a file is to be written
        // under a folder's name. The row with the unreadable picture replaces it below.
        QString reason = CFailureReason::text(EISDIR);
        // The maker held as above.
        CWorkGate poolWork;
        CPoolTask busy = CWorkPool::instance().start([&poolWork] { poolWork.pass(); });
        const auto openPoolWork = qScopeGuard([&poolWork] { poolWork.open(); });
        poolWork.awaitWaiting(1);
        if (badPicture) {
            const QList<idNameImg> pictures = f.data()->doc.items.at(0)->values.at(F::FImages).imageList()->images;
            const QString picture = f.c()->m_storage->getNamebyID(pictures.at(0).id, false);
            // With the cache file gone the thumbnail has to come from the picture itself, which is
            // then overwritten with bytes no image reader accepts. Both steps are needed for the
            // thumbnail to fail.
            QVERIFY(QFile::remove(f.c()->m_storage->thumbPaths(first).value(0)));
            QFile::remove(picture);
            writeFile(picture, "not a picture");
            reason = QStringLiteral("The picture ") + QDir::toNativeSeparators(picture)
                     + QStringLiteral(" cannot be read.");
        }
        writeFile(site() + QStringLiteral("/mine.txt"), "mine");
        if (!inTheWay.isEmpty())
            QVERIFY(QDir().mkpath(site() + QLatin1Char('/') + inTheWay));
        // Taken after the folder was planted, but it lists files only, so the planted folder is
        // not in it. mine.txt is there in every row, which makes the comparison at the end say
        // something.
        const QStringList before = filesBelow(site());
        f.selectRows({0, 1});
        // Yes to the question about the folder in the way, then Ok.
        QList<CInfoDlgWin::sAnswer> answers{CInfoDlgWin::sAnswer(0)};
        // A planted folder brings up the question about replacing first, so two boxes are
        // expected. The unreadable picture is in nobody's way and gives the failure box alone.
        if (!inTheWay.isEmpty())
            answers.prepend(CInfoDlgWin::sAnswer(0));
        CInfoDlgWin::setScriptedAnswers(answers);
        exportSelected(f.c(), site());
        const QStringList asked = F::askedTexts();
        QCOMPARE(asked.size(), answers.size());
        // Compared in full: the file, the reason, the number of files and the state of the folder.
        // The count of 1 also says that the one obstacle made no other file fail.
        QCOMPARE(asked.last(), QStringLiteral("Error: Can't create file!\r\n")
                                   + QDir::toNativeSeparators(site() + QLatin1Char('/') + failed)
                                   + QStringLiteral("\r\n") + reason
                                   + QStringLiteral("\r\nFiles not written: 1\r\nThe site is not saved: the folder "
                                                    "holds what it held before."));
        QCOMPARE(filesBelow(site()), before);
        QVERIFY(!f.c()->m_busy);
        QVERIFY(!f.c()->m_progress->isVisible());
    }

    // The same as the user sees it: the real box, its text drawn.
    void failureBoxIsShown()
    {
        openWithPictures();
        QVERIFY(QDir().mkpath(site() + QStringLiteral("/items/item1.html")));
        f.selectRows({0});
        CInfoDlgWin::clearScript();
        sInfoBoxShot question, failure;
        CModalDriver driver;
        // Two boxes in turn, told apart by their titles: Yes to the question about the folder in
        // the way lets the export go on, and the write that then fails brings up the error box.
        driver
            .act([&](QWidget *window) { question = pkShootInfoBox(window, QStringLiteral("site-replace-folder.png")); },
                 QStringLiteral("Save to HTML"))
            .click(QStringLiteral("Yes"), QStringLiteral("Save to HTML"))
            .act([&](QWidget *window) { failure = pkShootInfoBox(window, QStringLiteral("site-failure-named.png")); },
                 QStringLiteral("Error"))
            .click(QStringLiteral("Ok"), QStringLiteral("Error"));
        driver.start(kPkEventCeilingMs);
        exportSelected(f.c(), site());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(question.drawn);
        QVERIFY(failure.drawn);
        QVERIFY2(failure.text.contains(QDir::toNativeSeparators(site() + QStringLiteral("/items/item1.html")))
                     && failure.text.contains(CFailureReason::text(EISDIR)),
                 qPrintable(failure.text));
        // The list is empty because the folder held no file before, only the planted folder, and
        // the pages and pictures of the failed run were taken away again.
        QCOMPARE(filesBelow(site()), QStringList());
    }

    void writerThumbnailsOnWorkers_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled") << true;
    }

    void writerThumbnailsOnWorkers()
    {
        // Index thumbnails are made on workers while item pictures are
        // copied: a picture of the same name as a thumbnail still being made
        // gets a fresh name, a broken cache file counts as a failure, and a
        // cancel removes the thumbnails along with everything else.
        QFETCH(bool, cancelled);
        const QString root = site(QStringLiteral("t"));
        writeFile(root + QStringLiteral("/items/images/mine.txt"), "mine");
        const QString cache = m_dir->path() + QStringLiteral("/cache.jpg");
        QVERIFY(testPicture(Qt::blue, 300, 150).save(cache, "JPG"));
        writeFile(m_dir->path() + QStringLiteral("/broken.jpg"), "not a picture");
        // Named like the thumbnail for k = 10 in the loop below, so that the two want the same
        // name in the same folder.
        const QString picture = m_dir->path() + QStringLiteral("/pictures/thumb10.jpg");
        writeFile(picture, "the item's own picture");

        CSiteWriter writer(root);
        QVERIFY(writer.makeFolder(QStringLiteral("items/images")));
        for (int k = 0; k < 20; ++k)
            writer.writeThumbLater(QStringLiteral("items/images/thumb%1.jpg").arg(k), cache, 80);
        writer.writeThumbLater(QStringLiteral("items/images/thumb-broken.jpg"),
                               m_dir->path() + QStringLiteral("/broken.jpg"), 80);
        // The thumbnail may not be on the disk yet at this moment, so looking for an existing file
        // would not be enough: the name has to count as taken from the time it was asked for.
        QCOMPARE(writer.copyPicture(picture, QStringLiteral("items/images")), QStringLiteral("thumb10_1.jpg"));
        if (cancelled) {
            // Called while thumbnails may still be in the making. None of them may turn up in the
            // folder afterwards, so the list is checked straight after it.
            writer.rollback();
            QCOMPARE(filesBelow(root), QStringList({"items/images/mine.txt"}));
            return;
        }
        // A run with a failure is not whole: the caller rolls it back.
        QVERIFY(!writer.finish());
        QCOMPARE(writer.m_failures, 1);
        // Named, with the cache file it could not be made from.
        QCOMPARE(writer.failureText(), QDir::toNativeSeparators(root + QStringLiteral("/items/images/thumb-broken.jpg"))
                                           + QStringLiteral("\r\nThe thumbnail ")
                                           + QDir::toNativeSeparators(m_dir->path() + QStringLiteral("/broken.jpg"))
                                           + QStringLiteral(" cannot be read."));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/items/images/thumb-broken.jpg")));
        QCOMPARE(readAll(root + QStringLiteral("/items/images/thumb10_1.jpg")), QByteArray("the item's own picture"));
        // The site's note knew each file as it was written.
        const CSiteManifest note(root);
        for (int k = 0; k < 20; ++k) {
            const QString thumb = root + QStringLiteral("/items/images/thumb%1.jpg").arg(k);
            QVERIFY(writer.m_written.contains(thumb));
            // 300 x 150 fitted into 80 gives 80 x 40.
            QCOMPARE(QImage(thumb).size(), QSize(80, 40));
            QVERIFY(note.isOurs(QStringLiteral("items/images/thumb%1.jpg").arg(k)));
        }
        QVERIFY(note.isOurs(QStringLiteral("items/images/thumb10_1.jpg")));
        QVERIFY(!note.isOurs(QStringLiteral("items/images/mine.txt")));
        // The thumbnails, the picture, mine.txt and the note.
        QCOMPARE(filesBelow(root).size(), 23);
        // The files are taken away even after finish() has run, the note among them, which is how
        // a caller can undo a run that turned out not to be whole.
        writer.rollback();
        QCOMPARE(filesBelow(root), QStringList({"items/images/mine.txt"}));
    }

    void writerRollbackKeepsForeignFiles()
    {
        // Folder clean-up goes innermost first and keeps folders that hold
        // anything the run did not write.
        const QString root = site(QStringLiteral("w"));
        // The folder a exists before the run, so of the path a/b/c only the two inner folders are
        // created and recorded. Those are the ones the run may remove again.
        writeFile(root + QStringLiteral("/a/old.txt"), "old");
        CSiteWriter writer(root);
        QVERIFY(writer.makeFolder(QStringLiteral("a/b/c")));
        QCOMPARE(writer.m_created.size(), 2);
        QVERIFY(writer.writeText(QStringLiteral("a/b/c/new.html"), QStringLiteral("é")));
        QCOMPARE(readAll(root + QStringLiteral("/a/b/c/new.html")), QByteArray("\xC3\xA9"));
        // A new file in a folder that was there before: the rollback has to delete the file and
        // still leave the folder a with old.txt in it.
        QVERIFY(writer.writeText(QStringLiteral("a/old2.txt"), QStringLiteral("x")));
        writer.rollback();
        QCOMPARE(filesBelow(root), QStringList({"a/old.txt"}));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/a/b")));
        QCOMPARE(writer.m_failures, 0);
        // writeText() does not make the folder it writes to; that is makeFolder()'s part and must
        // come first. The write returns false and is counted, whereas the rollback before it
        // counted nothing as a failure.
        QVERIFY(!writer.writeText(QStringLiteral("missing/x.html"), QStringLiteral("x")));
        QCOMPARE(writer.m_failures, 1);
    }
};

PK_TEST_MAIN(TestHtmlSite)
#include "tst_htmlsite.moc"
