// The item pane: applying layouts and user HTML templates, the Layout menu,
// the page and quick-edit views and their geometry, link and picture clicks
// in the web view, and one item page rendered off screen.
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include <functional>
#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "itempane/fastedit.h"
#include "itempane/itempreview.h"
#include "fieldeditors/locationwidget.h"
#include "itempane/previewview.h"
#include "collection/storage.h"
#include "testenv.h"
#include "testbuilders.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {

// Makes a block with both fonts and colours set, so a page built from it does not depend on the
// layout defaults. Titles are bold in every case; the bold argument changes the value font only,
// while the point size goes to both.
CDataFile::layoutBlock block(int zone, const char *id, int pointSize = 12, bool bold = false)
{
    CDataFile::layoutBlock b = makeBlock(zone, QLatin1String(id));
    b.titleColor = QColor(QStringLiteral("#555577"));
    b.valueColor = QColor(QStringLiteral("#202020"));
    b.titleFont = QFont(QStringLiteral("Liberation Sans"), pointSize);
    b.titleFont.setBold(true);
    b.valueFont = QFont(QStringLiteral("Liberation Sans"), pointSize);
    b.valueFont.setBold(bold);
    b.picturePos = QStringLiteral("bottom");
    return b;
}

// One pane over a real storage and data file in a temporary folder. The order of the members
// matters: each later one holds a plain pointer to an earlier one, and C++ destroys them in
// reverse, so the pane goes first, then the data, the storage, the settings and last the folder on
// disk.
struct Fixture
{
    QTemporaryDir dir;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;
    std::unique_ptr<CItemPreview> pane;
    CDataFile::slinedata *item = nullptr;

    // Without fields the item stays null too, so set() must not be called on such a fixture.
    explicit Fixture(bool withFields = true)
    {
        // Comes first because templateFolder() builds its path from it.
        settings.userFolder = dir.path() + QStringLiteral("/user");
        QDir().mkpath(templateFolder());
        CStorageSettings ss;
        ss.imageFolder = dir.path() + QStringLiteral("/books/");
        ss.thumbFolder = dir.path() + QStringLiteral("/cache/");
        ss.previewQuality = 1;
        ss.previewPictures = 5;
        QDir().mkpath(ss.imageFolder);
        QDir().mkpath(ss.thumbFolder);
        storage.reset(new CStorage(nullptr, ss));
        data.reset(new CDataFile(storage.get(), &settings));
        data->folder = dir.path();
        data->fileName = QStringLiteral("books.qvd");
        if (withFields) {
            addField(3, "title", "Title");
            addField(13, "auth", "Authors");
            addField(4, "notes", "Notes");
            addField(0, "price", "Price", 1);
            addField(2, "date", "Bought");
            addField(10, "rate", "Rating");
            addField(6, "pics", "Pictures");
            addField(15, "loc", "Where");
            // set() assigns into the item's values at a field's index, so the line is constructed
            // after all eight fields are in the document.
            item = new CDataFile::slinedata;
            data->construcDataLine(item);
            data->doc.items.append(item);
        }
        pane.reset(new CItemPreview(data.get(), nullptr));
    }

    // The path ends in a slash so that writeTemplate() and the tests can append a bare file name.
    QString templateFolder() const
    {
        return settings.userFolder + QStringLiteral("/OstrelPK/templatePreview.qvd/");
    }

    // Price is the one field the constructor gives a flag; the others keep 0.
    void addField(int type, const char *id, const char *title, int flags = 0)
    {
        CDataFile::sdtype f;
        f.type = type;
        f.fieldId = QLatin1String(id);
        f.title = QLatin1String(title);
        f.flags = flags;
        data->doc.fields.append(f);
    }

    // The id must be one the constructor added and the item must exist; neither is checked here.
    void set(const char *id, const CFieldValue &value)
    {
        item->values[data->indexByFieldID(QLatin1String(id))] = value;
    }

    // A failed open marks the test as failed, but QVERIFY returns from this helper only, so the
    // calling test runs on. The file is flushed and closed when f goes out of scope, before the
    // pane reads it.
    void writeTemplate(const QString &name, const QByteArray &bytes)
    {
        QFile f(templateFolder() + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Shows the item and waits until the page is laid out.
    bool show(CDataFile::slinedata *it)
    {
        // The spy is in place before the item is set, because the load may finish inside that
        // call. For the same reason the count is looked at before waiting: wait() alone would miss
        // a signal that has already come and run into its time limit.
        QSignalSpy loaded(pane->m_webView, &QWebView::loadFinished);
        pane->setCurrentItem(data.get(), it);
        return loaded.count() > 0 || loaded.wait(pkWorkCeilingMs());
    }

    // This is the engine's own serialisation of the page, not the text that was put in. An
    // ampersand in an address reads back as &amp;, for example, so tests have to search for the
    // escaped form.
    QString pageHtml() const
    {
        return pane->m_webView->page()->mainFrame()->toHtml();
    }
};

// Picks the openUrl calls out of the seam's record, in the order they were made. The list grows
// through a test, so a second check in the same test sees the earlier addresses as well.
QStringList openedUrls()
{
    QStringList urls;
    const QList<CUiSeam::sCall> calls = CUiSeam::calls();
    for (const CUiSeam::sCall &c : calls) {
        if (c.function == QLatin1String("openUrl"))
            urls.append(c.url.toString());
    }
    return urls;
}

// Shows the fixture's item with the picture in a picture block above its
// title, the pane 700 x 600 on screen.
bool showWithPicture(Fixture &fx, const idNameImg &stored)
{
    SDTImageList list;
    list.images = {stored};
    fx.set("pics", CFieldValue(list));
    fx.data->layouts = {makeLayout(QStringLiteral("Default"), {block(0, "pics"), block(0, "title")})};
    // Reads the layouts at the time of the call, so it has to follow the assignment above. Without
    // it the item would be rendered with an empty template.
    fx.pane->OnTemplateChange();
    fx.pane->resize(700, 600);
    fx.pane->show();
    // The window is waited for first, since clicks and element geometry need a pane that is really
    // laid out. If it does not appear, the item is not shown and the result is false.
    return QTest::qWaitForWindowExposed(fx.pane.get(), kPkEventCeilingMs) && fx.show(fx.item);
}

} // namespace

// Qt Test runs each private slot as a test, with init() and cleanup() around every one and around
// every data row. A slot whose name ends in _data fills the rows for the test of the same name.
class TestItemPreview : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        CUiSeam::setScriptedPaths({});
        // renderItemPage() looks for this address in the link made from the location field.
        CLocationWidget::setMapBaseAddress(QStringLiteral("https://maps.example.test/"));
    }

    // Qt Test calls this after a failed test as well, so a QVERIFY that returned early does not
    // leave recorded calls to the next test.
    void cleanup()
    {
        CUiSeam::clear();
    }

    // A layout is present, so it is the lack of fields that stops the call. The marker text in
    // m_template shows that the old template is kept, not rebuilt to something equal.
    void noFieldsDoesNothing()
    {
        Fixture fx(false);
        fx.data->layouts = {makeLayout(QStringLiteral("Default"), {})};
        fx.pane->m_template = QStringLiteral("previous");
        QSignalSpy applied(fx.pane.get(), &CItemPreview::signalLoadTemplate);
        fx.pane->OnTemplateChange();
        QCOMPARE(applied.count(), 0);
        QCOMPARE(fx.pane->m_template, QStringLiteral("previous"));
    }

    // The counterpart of the test above: with fields but no layouts the call does go through. It
    // empties the template, resets the index from 3 to 0 and sends its signal once, yet leaves the
    // page in the view alone.
    void noLayoutsKeepsPage()
    {
        Fixture fx;
        fx.pane->setDefaulText();
        // Polled, as the page may be filled some time after setDefaulText() returns.
        PK_TRY_WORK_VERIFY(fx.pageHtml().contains(QStringLiteral("Welcome to Ostrel Veruz Pellinor Kavest!")));
        fx.pane->m_template = QStringLiteral("previous");
        fx.data->doc.currentLayout = 3;
        QSignalSpy applied(fx.pane.get(), &CItemPreview::signalLoadTemplate);
        fx.pane->OnTemplateChange();
        QCOMPARE(applied.count(), 1);
        QCOMPARE(fx.pane->m_template, QString());
        QCOMPARE(fx.data->doc.currentLayout, 0);
        QVERIFY(fx.pageHtml().contains(QStringLiteral("Welcome")));

        // No Layout menu entries, nothing applied.
        applied.clear();
        fx.pane->loadMenuTemplates();
        QVERIFY(fx.pane->m_layoutMenu->actions().isEmpty());
        QCOMPARE(applied.count(), 0);
    }

    // A user page keeps its pictures in a folder named like itself. For "Book Card.html" the src
    // and href values that begin with "Book Card/" get the template folder's address in front;
    // "other/x.png" stays as written.
    void userTemplate()
    {
        Fixture fx;
        // The page has all the parts under test: two pictures and a link, the mark for zone 0, a
        // character of two UTF-8 bytes (C3 A9) and a field variable written by hand.
        const QByteArray page = "<html><body><img src=\"Book Card/pic.png\"><img src=\"other/x.png\">"
                                "<a href=\"Book Card/more.html\">m</a>%%POS0%%<p>" + QString::fromUtf8("é").toUtf8()
                                + "</p>%%%VARtitle,1%%%</body></html>";
        fx.writeTemplate(QStringLiteral("Book Card.html"), page);
        fx.data->layouts = {makeLayout(QStringLiteral("Default"), {block(0, "title")}, QStringLiteral("Book Card.html"))};
        fx.set("title", CFieldValue(QStringLiteral("Dune")));
        fx.pane->OnTemplateChange();

        const QUrl base = QUrl::fromLocalFile(fx.templateFolder());
        QCOMPARE(fx.pane->m_baseUrl, base);
        const QString t = fx.pane->m_template;
        // The folder part is compared percent-encoded, while the space in "Book Card/" stays a
        // space: the prefix is put before the page's own text, which is not encoded again.
        const QString prefix = base.toString(QUrl::FullyEncoded);
        QVERIFY2(t.contains(QStringLiteral("<img src=\"") + prefix + QStringLiteral("Book Card/pic.png\">")), qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("<a href=\"") + prefix + QStringLiteral("Book Card/more.html\">")));
        QVERIFY(t.contains(QStringLiteral("<img src=\"other/x.png\">")));
        // Read as Latin-1: the UTF-8 pair shows as two characters.
        QVERIFY(t.contains(QStringLiteral("<p>\u00c3\u00a9</p>")));
        QVERIFY(!t.contains(QStringLiteral("%%POS0%%")));
        // The page was written with 1 after the comma; the finished template carries the title
        // variable with 0.
        QVERIFY(t.contains(QStringLiteral("%%%VARtitle,0%%%")));
        QString out;
        // Fills the template for the item directly, without the web view, so there is no load to
        // wait for.
        fx.pane->genItemHTML(out, fx.data.get(), fx.item);
        // Nothing stands between the value and the closing tags, so the hand-written variable
        // gives the bare value with no title or block markup around it.
        QVERIFY(out.endsWith(QStringLiteral("Dune</body></html>")));
    }

    // The second column tells whether the named page is used (true) or the built-in one takes its
    // place (false).
    void templateNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("user");

        QTest::newRow("present") << "Card.html" << true;
        QTest::newRow("upper case suffix") << "Loud.HTML" << true;
        QTest::newRow("missing") << "Missing.html" << false;
        QTest::newRow("parent folder") << "../outside.html" << false;
        QTest::newRow("nested parent") << "sub/../../outside.html" << false;
        // Only a marker: the temporary folder is not known yet, so the test puts the real path in.
        QTest::newRow("absolute") << "ABS" << false;
        QTest::newRow("backslash") << "..\\outside.html" << false;
        QTest::newRow("link out") << "link.html" << false;
        QTest::newRow("folder") << "folder.html" << false;
        QTest::newRow("not html") << "notes.txt" << false;
        QTest::newRow("suffix only") << ".html" << false;
        QTest::newRow("hash") << "a#b.html" << false;
        QTest::newRow("empty file") << "empty.html" << false;
        QTest::newRow("zero first") << "zero.html" << false;
        QTest::newRow("empty name") << "" << false;
        QTest::newRow("default") << "default" << false;
    }

    // Every file is made for every row. Names such as "a#b.html" or "notes.txt" are therefore
    // turned down although a good page stands under them, and not because nothing was found.
    void templateNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, user);

        Fixture fx;
        const QByteArray userPage = "<p>user %%POS0%%</p>";
        fx.writeTemplate(QStringLiteral("Card.html"), userPage);
        fx.writeTemplate(QStringLiteral("Loud.HTML"), userPage);
        fx.writeTemplate(QStringLiteral("notes.txt"), userPage);
        fx.writeTemplate(QStringLiteral("a#b.html"), userPage);
        fx.writeTemplate(QStringLiteral("empty.html"), QByteArray());
        // The length has to be given: without it QByteArray would stop at the leading zero and
        // write an empty file, which is already the row before this one.
        fx.writeTemplate(QStringLiteral("zero.html"), QByteArray("\0<p>%%POS0%%</p>", 15));
        // A folder whose name has the right suffix: it exists, but is not a file to read.
        QDir(fx.templateFolder()).mkdir(QStringLiteral("folder.html"));
        // Needed by "sub/../../outside.html". The path goes into sub, back to the template folder,
        // up once more and so ends at the real outside.html; without sub it would fail simply for
        // a missing folder.
        QDir(fx.templateFolder()).mkdir(QStringLiteral("sub"));
        // One level above the template folder, so "../outside.html" points at a page that exists.
        // The symbolic link made below leads to it as well.
        QFile outside(fx.settings.userFolder + QStringLiteral("/OstrelPK/outside.html"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write(userPage);
        // Closed here so that the bytes are on disk before the pane reads any template.
        outside.close();
        // An absolute path to a real page outside the folder.
        QFile abs(fx.dir.path() + QStringLiteral("/abs.html"));
        QVERIFY(abs.open(QIODevice::WriteOnly));
        abs.write(userPage);
        abs.close();
        if (name == QLatin1String("ABS"))
            name = abs.fileName();
        // The link's own name is fine and lies inside the folder; only its target is outside. The
        // row passes only if the place the link leads to counts.
        QVERIFY(QFile::link(outside.fileName(), fx.templateFolder() + QStringLiteral("link.html")));

        fx.data->layouts = {makeLayout(QStringLiteral("Default"), {block(0, "title")}, name)};
        fx.pane->OnTemplateChange();
        const QString t = fx.pane->m_template;
        if (user) {
            // The user's text is kept and the mark for zone 0 has turned into the block's div.
            QVERIFY2(t.startsWith(QStringLiteral("<p>user <div align=\"left\">")), qPrintable(t));
        } else {
            // The built-in page is told by its document type. The failure message is cut to 80
            // characters, as the whole page would flood the log.
            QVERIFY2(t.startsWith(QStringLiteral("<!DOCTYPE html PUBLIC")), qPrintable(t.left(80)));
            QVERIFY(t.contains(QStringLiteral("%%%VARtitle,1%%%")));
        }
    }

    void binaryTemplate()
    {
        // Read up to the first zero byte; the rest is ignored.
        Fixture fx;
        // The zero is the byte after the 15 characters of "<b>%%POS0%%</b>". The mark for zone 1
        // lies behind it but within the 28 bytes written, so reading past the zero would place the
        // second block.
        fx.writeTemplate(QStringLiteral("bin.html"), QByteArray("<b>%%POS0%%</b>\0%%POS1%%\xff\xfe junk", 28));
        fx.data->layouts = {makeLayout(QStringLiteral("Default"), {block(0, "title"), block(1, "auth")},
                                   QStringLiteral("bin.html"))};
        fx.pane->OnTemplateChange();
        QVERIFY(fx.pane->m_template.startsWith(QStringLiteral("<b><div align=\"left\">")));
        QVERIFY(fx.pane->m_template.endsWith(QStringLiteral("</div></b>")));
        // The layout does have an "auth" block in zone 1; its absence shows that the second mark
        // was not seen.
        QVERIFY(!fx.pane->m_template.contains(QStringLiteral("auth")));
    }

    void layoutMenu()
    {
        Fixture fx;
        // Two layouts share the translated name, so the test can tell translation by position from
        // translation by name: the first becomes "Kurz", the second stays "Short".
        fx.settings.translate->entries.append({QStringLiteral("Short"), QStringLiteral("Kurz")});
        CTranslate::setActive(fx.settings.translate);
        fx.data->layouts = {makeLayout(QStringLiteral("Short"), {block(0, "title")}),
                            makeLayout(QStringLiteral("Short"), {block(0, "auth")}),
                            makeLayout(QStringLiteral("Third"), {block(0, "notes")})};
        // Out of range on purpose: three layouts allow 0 to 2.
        fx.data->doc.currentLayout = 7;
        fx.set("title", CFieldValue(QStringLiteral("Dune")));
        // Makes the item current, so that choosing a layout further down has something to render
        // and a load to wait for.
        QVERIFY(fx.show(fx.item));

        QSignalSpy applied(fx.pane.get(), &CItemPreview::signalLoadTemplate);
        fx.pane->loadMenuTemplates();
        // Out-of-range index reset to 0, the first name translated only.
        QCOMPARE(fx.data->doc.currentLayout, 0);
        // Building the menu also applies the current layout, and does so once, not once per entry.
        QCOMPARE(applied.count(), 1);
        const QList<QAction *> entries = fx.pane->m_layoutMenu->actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0)->text(), QStringLiteral("Kurz"));
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Short"));
        QCOMPARE(entries.at(2)->text(), QStringLiteral("Third"));
        QVERIFY(entries.at(0)->isChecked());
        QVERIFY(fx.pane->m_template.contains(QStringLiteral("%%%VARtitle,1%%%")));

        // Choosing an entry changes the current layout and renders again.
        QSignalSpy loaded(fx.pane->m_webView, &QWebView::loadFinished);
        // The actions stand in the same order as the layouts, so action 1 selects layout 1.
        fx.pane->m_layoutActions.at(1)->trigger();
        QCOMPARE(fx.data->doc.currentLayout, 1);
        QVERIFY(fx.pane->m_template.contains(QStringLiteral("%%%VARauth,1%%%")));
        // The new layout replaces the old template; nothing of the title block is left over.
        QVERIFY(!fx.pane->m_template.contains(QStringLiteral("VARtitle")));
        QVERIFY(loaded.count() > 0 || loaded.wait(pkWorkCeilingMs()));
        QVERIFY(fx.pageHtml().contains(QStringLiteral("Authors")));

        // A live layout (layout manager) shows but does not become current.
        const CDataFile::layoutType live = makeLayout(QStringLiteral("Live"), {block(2, "price")});
        // A layout given by pointer goes into the template, but the document's index and the check
        // mark in the menu stay with layout 1.
        fx.pane->OnTemplateChange(&live);
        QCOMPARE(fx.data->doc.currentLayout, 1);
        QVERIFY(fx.pane->m_template.contains(QStringLiteral("%%%VARprice,1%%%")));
        QVERIFY(fx.pane->m_layoutActions.at(1)->isChecked());

        // Rebuilding replaces the entries.
        fx.data->layouts.removeLast();
        fx.pane->loadMenuTemplates();
        // Entries left from the first build would make this 5. The menu and the list of actions
        // must shrink together, or an index would pick the wrong action.
        QCOMPARE(fx.pane->m_layoutMenu->actions().size(), 2);
        QCOMPARE(fx.pane->m_layoutActions.size(), 2);
        // Index 1 is still valid with two layouts, so it is kept, unlike the 7 at the start.
        QCOMPARE(fx.data->doc.currentLayout, 1);
    }

    void viewsAndGeometry()
    {
        Fixture fx;
        CItemPreview &p = *fx.pane;
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p, kPkEventCeilingMs));
        p.resize(400, 300);
        p.m_viewTop = 7;
        p.m_viewHeightCut = 4;
        // Called by hand because changing the two fields does not resize anything. The view's
        // height is the pane's less the cut less 4: 300 - 4 - 4 = 292. The top offset moves the
        // view down but does not shorten it.
        p.updateSize();
        QCOMPARE(p.m_webView->geometry(), QRect(0, 7, 400, 292));
        QCOMPARE(p.m_backPanel->geometry(), QRect(0, 7, 400, 292));
        p.m_viewTop = 0;
        p.m_viewHeightCut = -3;
        // Here the resize itself brings the new geometry. A negative cut makes the view taller:
        // 310 + 3 - 4 = 309.
        p.resize(420, 310);
        QCOMPARE(p.m_webView->geometry(), QRect(0, 0, 420, 309));
        // The edge strips are 5 wide and follow the whole pane, so this one is 310 high where the
        // view is 309.
        QCOMPARE(p.m_leftEdge->geometry(), QRect(0, 0, 5, 310));
        QCOMPARE(p.m_topEdge->geometry(), QRect(0, 0, 420, 5));
        QCOMPARE(p.m_fastEditArea->size(), QSize(420, 310));

        QVERIFY(!p.isFastEditActive());
        // Quick edit can be entered without a form: the page and its back panel are hidden and
        // m_form stays null. OnDetails() undoes exactly this.
        p.OnFastEdit(nullptr);
        QVERIFY(p.isFastEditActive());
        QVERIFY(p.m_webView->isHidden());
        QVERIFY(p.m_backPanel->isHidden());
        QCOMPARE(p.m_form, static_cast<QWidget *>(nullptr));
        p.OnDetails();
        QVERIFY(!p.isFastEditActive());
        QVERIFY(!p.m_webView->isHidden());
        QVERIFY(!p.m_backPanel->isHidden());
    }

    void quickEdit()
    {
        Fixture fx;
        // Set before OnFastEdit(), which takes the label's size from it.
        fx.settings.textScale = 1.5;
        CItemPreview &p = *fx.pane;
        p.resize(600, 500);
        // Made without a parent. OnFastEdit() puts it under m_fastEdit, which by Qt's rules then
        // owns and deletes it, so the test must not.
        QWidget *form = new QWidget;
        form->setStyleSheet(QStringLiteral("background: #336699;"));
        QLabel *label = new QLabel(QStringLiteral("Entry form"), form);
        label->move(10, 10);
        p.OnFastEdit(form);
        QCOMPARE(p.m_form, form);
        QCOMPARE(form->parentWidget(), static_cast<QWidget *>(p.m_fastEdit));
        // isHidden() and not isVisible(): the pane itself is not shown in this test, so
        // isVisible() would be false for any child.
        QVERIFY(!form->isHidden());
        // At text scale 1.5 the label is at least 1200 wide and 855 high.
        QVERIFY(p.m_fastEdit->width() >= 1200);
        // More than the pane's own 500, so the height does not come from the pane; what does not
        // fit has to be scrolled.
        QCOMPARE(p.m_fastEdit->height(), 855);
        // The form must match the label, or the picture taken of it would not cover the label.
        QCOMPARE(form->size(), p.m_fastEdit->size());
        // The label shows a picture of the form.
        const QImage shot = p.m_fastEdit->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), p.m_fastEdit->size());
        // The point lies far from the text at (10, 10), so only the form's background can be
        // there.
        QCOMPARE(QColor(shot.pixel(300, 400)), QColor(QStringLiteral("#336699")));
    }

    // Inside a parent the holder may move left but not right of the edge: an x above 0 becomes 0,
    // so (30, 12) ends at (0, 12), while -40 stays. The y value is taken as given.
    void fastEditHolder()
    {
        QWidget parent;
        CFastEdit *holder = new CFastEdit(&parent);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent, kPkEventCeilingMs));
        holder->move(30, 12);
        QCOMPARE(holder->pos(), QPoint(0, 12));
        holder->move(-40, 3);
        QCOMPARE(holder->pos(), QPoint(-40, 3));
        // Without a parent it goes where it is put.
        CFastEdit alone;
        alone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alone, kPkEventCeilingMs));
        alone.move(30, 12);
        QCOMPARE(alone.pos(), QPoint(30, 12));
    }

    // "FILE:" and "FILE_LOCALHOST:" in capitals are marks of this test, replaced by the temporary
    // folder's path in links(). The rows that begin with "file:" in small letters are real
    // addresses and pass through as they are.
    void links_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");

        QTest::newRow("http") << "http://example.test/a?b=c" << true;
        QTest::newRow("https") << "https://example.test/" << true;
        QTest::newRow("ftp") << "ftp://files.example.test/x.zip" << true;
        QTest::newRow("mailto") << "mailto:someone@example.test" << true;
        QTest::newRow("upper case scheme") << "HTTPS://example.test/" << true;
        QTest::newRow("text file") << "FILE:notes.txt" << true;
        QTest::newRow("file via localhost") << "FILE_LOCALHOST:notes.txt" << true;
        QTest::newRow("missing file") << "FILE:missing.txt" << false;
        QTest::newRow("executable file") << "FILE:tool" << false;
        QTest::newRow("link to executable") << "FILE:tool-link.txt" << false;
        QTest::newRow("launcher") << "FILE:start.desktop" << false;
        // Nothing follows the mark, so the target is the temporary folder itself.
        QTest::newRow("folder") << "FILE:" << false;
        QTest::newRow("other host") << "file://elsewhere.example.test/etc/hosts" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("about") << "about:blank" << false;
        QTest::newRow("custom-files") << "custom-files:///manual.pdf" << false;
        QTest::newRow("qrc") << "qrc:/images/x.png" << false;
        QTest::newRow("smb") << "smb://server/share" << false;
        QTest::newRow("relative") << "other.html" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("http without host") << "http:///path" << false;
        QTest::newRow("mailto empty") << "mailto:" << false;
    }

    // Hands each address straight to OnLink(), with no page or click in between, and counts what
    // reaches the desktop: exactly one call, or none.
    void links()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);

        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        // Permissions are set after writing and closing. QVERIFY in here leaves the lambda only,
        // so the test goes on after a failure.
        auto make = [&](const QString &name, QFileDevice::Permissions perms) {
            QFile f(folder + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
            f.close();
            QVERIFY(f.setPermissions(perms));
        };
        make(QStringLiteral("notes.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        make(QStringLiteral("tool"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Has no execute permission, unlike tool, so it is the kind of file that decides here and
        // not its permissions.
        make(QStringLiteral("start.desktop"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The name looks like a text file; only following the link finds the executable.
        QVERIFY(QFile::link(folder + QStringLiteral("tool"), folder + QStringLiteral("tool-link.txt")));

        QUrl target;
        // The number passed to mid() is the length of the mark, 5 here and 15 below. The colon
        // keeps the two apart, so the order of the tests does not matter.
        if (url.startsWith(QLatin1String("FILE:")))
            target = QUrl::fromLocalFile(folder + url.mid(5));
        else if (url.startsWith(QLatin1String("FILE_LOCALHOST:")))
            target = QUrl(QStringLiteral("file://localhost") + folder + url.mid(15));
        else
            target = QUrl(url);

        Fixture fx;
        fx.pane->OnLink(target);
        const QStringList urls = openedUrls();
        QCOMPARE(urls.size(), opened ? 1 : 0);
        // Files are compared by path, because path() leaves out the host: the localhost row must
        // open the same plain local file as the row without a host.
        if (opened && target.isLocalFile())
            QCOMPARE(QUrl(urls.first()).toLocalFile(), QFileInfo(target.path()).filePath());
        else if (opened)
            QCOMPARE(QUrl(urls.first()), target);
    }

    // A link no program on the desktop takes is not dropped in silence: a
    // box says so and where the file is, or which address to use.
    void linksWithoutDesktopProgram_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("told"); // "FOLDER" stands for the file's folder
        QTest::newRow("file") << "FILE:notes.txt"
                              << "No program to show this file was found.\r\nThe file is: FOLDERnotes.txt";
        // The box shows the address in readable form, with %20 as a space.
        QTest::newRow("web page") << "http://127.0.0.1:9/a%20b?q=1"
                                  << "No web browser was found.\r\nThe address is: http://127.0.0.1:9/a b?q=1";
        // The scheme is dropped, leaving just the address to write to.
        QTest::newRow("mail") << "mailto:desk@maker.example.org"
                              << "No mail program was found.\r\nPlease write to: desk@maker.example.org";
    }
    void linksWithoutDesktopProgram()
    {
        QFETCH(QString, url);
        QFETCH(QString, told);
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        QFile notes(folder + QStringLiteral("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        const QUrl target = url.startsWith(QLatin1String("FILE:")) ? QUrl::fromLocalFile(folder + url.mid(5)) : QUrl(url);
        Fixture fx;
        // The call is still recorded when it fails, which is why one opened address is expected
        // below.
        CUiSeam::setOpenUrlFails(true);
        // The answer is queued first, as the box comes up inside OnLink() and would otherwise have
        // nobody to close it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        fx.pane->OnLink(target);
        QCOMPARE(openedUrls().size(), 1);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        // Cleared before the comparisons: a failing one returns at once and would leave the script
        // to the next test. The boxes were copied out above.
        CInfoDlgWin::clearScript();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().text, told.replace(QStringLiteral("FOLDER"), QDir::toNativeSeparators(folder)));
    }

    void clickedLinksDoNotNavigate()
    {
        // Clicks in the page reach the program, which opens web links and
        // drops the others; the page itself stays.
        Fixture fx;
        fx.data->layouts = {makeLayout(QStringLiteral("Default"), {block(0, "notes")})};
        fx.pane->OnTemplateChange();
        // Markup in the notes field reaches the page as markup, so both links are real elements
        // that can be found by id.
        fx.set("notes", CFieldValue(QStringLiteral("<a id=\"web\" href=\"http://example.test/x\">WEB LINK</a><br />"
                                                   "<a id=\"js\" href=\"javascript:document.title='ran'\">SCRIPT LINK</a>")));
        fx.pane->resize(700, 500);
        fx.pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.pane.get(), kPkEventCeilingMs));
        QVERIFY(fx.show(fx.item));
        QWebFrame *frame = fx.pane->m_webView->page()->mainFrame();
        const QUrl before = frame->url();

        // Positions are relative to the page and are used below as positions in the widget. That
        // holds as long as the page is not scrolled.
        const QRect web = frame->findFirstElement(QStringLiteral("#web")).geometry();
        const QRect js = frame->findFirstElement(QStringLiteral("#js")).geometry();
        QVERIFY(!web.isEmpty());
        QVERIFY(!js.isEmpty());
        // The script link is clicked first. When the web link's address has arrived, the earlier
        // click has been handled too, and the exact list shows that it opened nothing.
        QTest::mouseClick(fx.pane->m_webView, Qt::LeftButton, Qt::NoModifier, js.center());
        QTest::mouseClick(fx.pane->m_webView, Qt::LeftButton, Qt::NoModifier, web.center());
        PK_TRY_COMPARE(openedUrls(), QStringList(QStringLiteral("http://example.test/x")));
        QCOMPARE(frame->url(), before);
        QVERIFY(frame->title() != QLatin1String("ran"));
    }

    void pageSafety()
    {
        // Scripts, plugins, Java and window opening stay off on every page the
        // view gets; an item's markup cannot run code.
        Fixture fx;
        fx.data->layouts = {makeLayout(QStringLiteral("Default"), {block(0, "notes")})};
        fx.pane->OnTemplateChange();
        // Two ways to run code: a script element, which would run during the load, and an error
        // handler on a picture that cannot be found, which would run after it.
        fx.set("notes", CFieldValue(QStringLiteral("<script>document.title='ran';</script>"
                                                   "<img src=\"x\" onerror=\"document.title='ran2'\">")));
        // Asks the view for its page each time, because setCurrentItem() can put a new one in and
        // the settings belong to the page.
        auto checkSettings = [&]() {
            QWebPage *page = fx.pane->m_webView->page();
            QWebSettings *s = page->settings();
            QVERIFY(!s->testAttribute(QWebSettings::JavascriptEnabled));
            QVERIFY(!s->testAttribute(QWebSettings::PluginsEnabled));
            QVERIFY(!s->testAttribute(QWebSettings::JavaEnabled));
            QVERIFY(!s->testAttribute(QWebSettings::JavascriptCanOpenWindows));
            QVERIFY(s->testAttribute(QWebSettings::AutoLoadImages));
            // With this policy a click is reported by signal instead of followed, which is how
            // links reach the pane.
            QCOMPARE(page->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
        };
        // Checked before any item is shown, so the view's first page is covered as well.
        checkSettings();
        QVERIFY(fx.show(fx.item));
        checkSettings();
        // A sound page runs no script at any pace; the pause only gives a
        // script that would run after the load (the picture's error
        // handler) the time to show. No verdict of a sound program rests
        // on it.
        QTest::qWait(100);
        const QString title = fx.pane->m_webView->page()->mainFrame()->title();
        QVERIFY2(title != QLatin1String("ran") && title != QLatin1String("ran2"), qPrintable(title));

        // A null item gives a new, empty page with the same settings.
        QWebPage *old = fx.pane->m_webView->page();
        fx.pane->setCurrentItem(fx.data.get(), nullptr);
        // The old pointer is only compared and must not be used, since the page behind it may be
        // gone.
        QVERIFY(fx.pane->m_webView->page() != old);
        QCOMPARE(fx.pane->m_item, static_cast<CDataFile::slinedata *>(nullptr));
        QVERIFY(!fx.pageHtml().contains(QStringLiteral("script")));
        checkSettings();

        // That empty page stays while nothing is put in it; anything shown
        // since, by any road into the page, gives a new one again.
        QWebPage *empty = fx.pane->m_webView->page();
        fx.pane->setCurrentItem(fx.data.get(), nullptr);
        QCOMPARE(fx.pane->m_webView->page(), empty);
        // Each lambda has a type of its own, so the list can only be deduced with all of them
        // wrapped in the same std::function type.
        const auto fills = {
            std::function<void()>([&] { fx.pane->m_webView->setHtml(QStringLiteral("<p>shown</p>")); }),
            std::function<void()>([&] { fx.pane->m_webView->page()->mainFrame()->setHtml(QStringLiteral("<p>shown</p>")); }),
            std::function<void()>([&] { fx.pane->m_webView->setContent("<p>shown</p>", QStringLiteral("text/html")); }),
            std::function<void()>([&] { fx.pane->setDefaulText(); }),
        };
        // Each round starts from the empty page the round before it left, so filled is the page
        // the fill goes into.
        for (const std::function<void()> &fill : fills) {
            QWebPage *filled = fx.pane->m_webView->page();
            fill();
            fx.pane->setCurrentItem(fx.data.get(), nullptr);
            QVERIFY(fx.pane->m_webView->page() != filled);
            QVERIFY(!fx.pageHtml().contains(QStringLiteral("shown")));
            QVERIFY(!fx.pageHtml().contains(QStringLiteral("Welcome")));
            checkSettings();
        }
    }

    void doubleClickOpensPicture()
    {
        Fixture fx;
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(QStringLiteral("#2a6f97")));
        const idNameImg stored = fx.storage->addImage(&picture, QStringLiteral("Cover"));
        QVERIFY(stored.id > 0);
        // Makes the small preview file, so the page can show the picture at once.
        // pictureMadeAfterTheItemShows() covers the case without it.
        fx.storage->loadThumbIcon(0, {}, 0, {stored}, true, false);
        QVERIFY(QFileInfo::exists(fx.storage->getNamePreviewbyID(stored.id, false)));
        QVERIFY(showWithPicture(fx, stored));

        QWebFrame *frame = fx.pane->m_webView->page()->mainFrame();
        PK_TRY_WORK_VERIFY(!frame->findAllElements(QStringLiteral("div.thumbnail > img")).first().geometry().isEmpty());
        // Read again after the wait, as the picture has no size until it is laid out.
        const QRect shown = frame->findAllElements(QStringLiteral("div.thumbnail > img")).first().geometry();
        QVERIFY2(shown.width() > 100, qPrintable(QString::number(shown.width())));
        QTest::mouseDClick(fx.pane->m_webView, Qt::LeftButton, Qt::NoModifier, shown.center());
        // The full picture opens, not its preview.
        const QStringList urls = openedUrls();
        QCOMPARE(urls.size(), 1);
        // The page shows the preview file, but the address opened must be the stored original.
        QCOMPARE(QUrl(urls.first()).toLocalFile(), fx.storage->getNamebyID(stored.id, false));

        // Outside any picture nothing opens.
        QTest::mouseDClick(fx.pane->m_webView, Qt::LeftButton, Qt::NoModifier, QPoint(690, 590));
        // Still the one call from before. The point is 10 from the right and bottom edges of the
        // pane, yet inside the web view, which ends 4 above the pane's bottom.
        QCOMPARE(openedUrls().size(), 1);
    }

    // An item shown before its picture's cache file was made (a first open
    // makes them on a worker) is shown again, with the picture, once the
    // thumbnails are made.
    void pictureMadeAfterTheItemShows()
    {
        Fixture fx;
        // The fixture does not connect the two, so the storage's reports reach the pane through
        // this line.
        QObject::connect(fx.storage.get(), &CStorage::thumbnailsMade, fx.pane.get(),
                         &CItemPreview::OnThumbnailsMade);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(QColor(QStringLiteral("#2a6f97")));
        const idNameImg stored = fx.storage->addImage(&picture, QStringLiteral("Cover"));
        QVERIFY(stored.id > 0);
        const QString preview = fx.storage->getNamePreviewbyID(stored.id, false);
        // The result is ignored, because it is fine if no preview was there.
        QFile::remove(preview);
        // The picture's file stands aside meanwhile: the pane, which makes
        // a missing cache file itself, cannot make this one before the test
        // does, however fast the machine.
        const QString file = fx.storage->getNamebyID(stored.id, false);
        QVERIFY(QFile::rename(file, file + QStringLiteral(".aside")));
        QVERIFY(showWithPicture(fx, stored));
        // The pane remembers the ids of pictures it could not show; later reports are judged by
        // this set.
        QCOMPARE(fx.pane->m_picturesWaiting, QSet<quint32>{quint32(stored.id)});

        // Thumbnails of other items change nothing while this one's is
        // missing; a report of other files does not even show it again.
        int shown = 0;
        // Connected after the first load has finished, so only a repeated one counts.
        QObject::connect(fx.pane->m_webView, &QWebView::loadFinished, fx.pane.get(), [&shown] { ++shown; });
        emit fx.storage->thumbnailsMade({fx.storage->genNamebyID(stored.id + 1)});
        QCOMPARE(shown, 0);
        // An empty list names no files. Only the waiting set is checked after it, not the number
        // of loads.
        emit fx.storage->thumbnailsMade(QStringList());
        QCOMPARE(fx.pane->m_picturesWaiting, QSet<quint32>{quint32(stored.id)});

        // The original must be back in place before the next line, which makes the preview from
        // it.
        QVERIFY(QFile::rename(file + QStringLiteral(".aside"), file));
        fx.storage->loadThumbIcon(0, {}, 0, {stored}, true, false);
        QVERIFY(QFileInfo::exists(preview));
        // The maker's report names the file it made.
        emit fx.storage->thumbnailsMade({fx.storage->genNamebyID(stored.id)});
        // No waiting is needed: sender and pane live in the same thread, so the slot has run when
        // emit returns.
        QVERIFY(fx.pane->m_picturesWaiting.isEmpty());
        QCOMPARE(fx.pane->m_item, fx.item);
        // Fetched after the report, because showing the item again may have replaced the page.
        QWebFrame *frame = fx.pane->m_webView->page()->mainFrame();
        PK_TRY_WORK_VERIFY(frame->findAllElements(QStringLiteral("div.thumbnail > img")).first().geometry().width() > 100);
    }

    void autoSaveSuspendedAroundModalWindows()
    {
        // The pane asks the controller by signal; it never looks for the
        // controller among its ancestors, so any parent chain is fine.
        QWidget unrelated;
        CAppSettings settings;
        CStorage storage(nullptr, CStorageSettings());
        CDataFile data(&storage, &settings);
        CItemPreview *pane = new CItemPreview(&data, &unrelated);
        QStringList log;
        connect(pane, &CItemPreview::signalStopTmr, [&log]() { log << QStringLiteral("stop"); });
        connect(pane, &CItemPreview::signalStartTmr, [&log]() { log << QStringLiteral("start"); });
        QDialog window(pane);
        // Posted: it runs at the first turn of the window's own loop.
        QTimer::singleShot(0, &window, [&]() {
            log << QStringLiteral("running");
            window.done(7);
        });
        // The window's own result, 7 from done(), comes back through the pane.
        QCOMPARE(pane->execSuspended(&window), 7);
        // "running" stands in the middle, so the stop comes before the window's loop and the start
        // only after it has ended.
        QCOMPARE(log, (QStringList{"stop", "running", "start"}));
        // Without a window the result is -1 and neither signal is sent, so the log still has its
        // three entries.
        QCOMPARE(pane->execSuspended(nullptr), -1);
        QCOMPARE(log.size(), 3);
    }

    void welcomeAndNullItem()
    {
        Fixture fx;
        fx.pane->setDefaulText();
        PK_TRY_WORK_VERIFY(fx.pageHtml().contains(QStringLiteral("<h3>Welcome to Ostrel Veruz Pellinor Kavest!</h3>")));
        // Rendering before any layout was applied gives an empty page.
        QVERIFY(fx.show(fx.item));
        QVERIFY(!fx.pageHtml().contains(QStringLiteral("Welcome")));
        // Renders again and must keep the current item.
        fx.pane->updateDetails();
        QCOMPARE(fx.pane->m_item, fx.item);
    }

    void renderItemPage()
    {
        // One item page drawn by the web engine, saved for a look.
        Fixture fx;
        QImage cover(300, 420, QImage::Format_RGB32);
        cover.fill(QColor(QStringLiteral("#c8553d")));
        {
            // The braces end the painter before the image is stored; a painter must not be active
            // on an image that is then read.
            QPainter painter(&cover);
            // The two bands cover 14400 and 4800 of the 126000 pixels, so most of the cover keeps
            // the colour that is counted below.
            painter.fillRect(30, 40, 240, 60, QColor(QStringLiteral("#f4e8c1")));
            painter.fillRect(30, 300, 240, 20, QColor(QStringLiteral("#2d3047")));
        }
        const idNameImg stored = fx.storage->addImage(&cover, QStringLiteral("Front cover"));
        fx.storage->loadThumbIcon(0, {}, 0, {stored}, true, false);
        SDTImageList list;
        list.images = {stored};
        fx.set("pics", CFieldValue(list));
        // Holds the three characters that mean something in HTML; the check near the end expects
        // them escaped.
        fx.set("title", CFieldValue(QStringLiteral("Dune & Sons <1965>")));
        SDTStringList names;
        names.names = QStringList(QStringLiteral("Frank Herbert"));
        fx.set("auth", CFieldValue(names));
        fx.set("notes", CFieldValue(QStringLiteral("First edition.\nSee http://example.test/dune for more.")));
        fx.set("price", CFieldValue(24.5));
        // A date is packed into one number, with the year above bit 16, the month in the next byte
        // and the day in the lowest: 1 August 1965 gives 128780289.
        fx.set("date", CFieldValue((1965 << 16) | (8 << 8) | 1));
        fx.set("rate", CFieldValue(4));
        SDTLocation where;
        where.latitude = 48.858844;
        where.longitude = 2.294351;
        fx.set("loc", CFieldValue(where));
        fx.data->doc.docSettings.currencyPos = 1;
        fx.data->doc.docSettings.currency = QStringLiteral("$");
        fx.data->doc.docSettings.numberFormat = 1;

        CDataFile::layoutBlock head = block(4, "title", 18, true);
        // The heading stands alone, without the field's title beside it.
        head.titleVisible = false;
        CDataFile::layoutBlock stars = block(5, "rate", 14);
        stars.alignment = QStringLiteral("right");
        stars.valueColor = QColor(QStringLiteral("#cc8800"));
        fx.data->layouts = {makeLayout(QStringLiteral("Default"),
                                   {head, stars, block(3, "pics"), block(0, "auth"), block(0, "date"),
                                    block(0, "price"), block(0, "loc"), block(2, "notes")})};
        fx.pane->OnTemplateChange();
        fx.pane->resize(800, 560);
        fx.pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.pane.get(), kPkEventCeilingMs));
        QVERIFY(fx.show(fx.item));
        // The cover thumbnail and dark text are on the page, the cover once
        // its picture is decoded: the pixels of each in a picture of it.
        const auto pixelsOf = [](const QImage &image, bool dark) {
            int pixels = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c(image.pixel(x, y));
                    // Dark means a lightness under 80 of 255: the value colour #202020 has 32 and
                    // counts, the title colour #555577 has 102 and does not. Otherwise each
                    // channel must be within 11 of the cover's #c8553d, which allows for small
                    // shifts when the picture is scaled or compressed.
                    if (dark ? c.lightness() < 80
                             : qAbs(c.red() - 0xc8) < 12 && qAbs(c.green() - 0x55) < 12 && qAbs(c.blue() - 0x3d) < 12)
                        ++pixels;
                }
            }
            return pixels;
        };
        // Takes a new picture of the view on every try, as the end of the load does not promise
        // that the cover has been drawn.
        PK_TRY_WORK_VERIFY(pixelsOf(fx.pane->m_webView->grab().toImage(), false) > 5000);

        const QImage shot = fx.pane->m_webView->grab().toImage();
        // The pane is 560 high and the view ends 4 short of that, the same 4 as in
        // viewsAndGeometry().
        QCOMPARE(shot.size(), QSize(800, 556));
        const QString path = QStringLiteral(PK_TESTS_BINARY_DIR "/tst_itempreview-page.png");
        // Saved before the pixels are counted, so the picture is there to look at when a count
        // fails.
        QVERIFY(shot.save(path));
        qInfo("item page rendered to %s", qPrintable(path));

        // Counted again on the very picture that was saved, so the number in a failure message
        // belongs to that file.
        const int coverPixels = pixelsOf(shot, false);
        QVERIFY2(coverPixels > 5000, qPrintable(QString::number(coverPixels)));
        QVERIFY(pixelsOf(shot, true) > 500);
        const QString html = fx.pageHtml();
        QVERIFY(html.contains(QStringLiteral("Dune &amp; Sons &lt;1965&gt;")));
        // The coordinates appear with six significant digits: 48.858844 becomes 48.8588 and
        // 2.294351 becomes 2.29435. The ampersand is escaped because the page is read back as
        // HTML.
        QVERIFY(html.contains(QStringLiteral("https://maps.example.test/maps?f=q&amp;q=48.8588,2.29435")));
    }
};

// The test class is declared in a source file, so the code moc generates for it has to be included
// here, after the class.
PK_TEST_MAIN(TestItemPreview)
#include "tst_itempreview.moc"
