/*
 * Stands in for the book site of the shipped parsers on a local canned server and drives the Add
 * window against it. The site object swaps in a temporary parser bundle and generous waits, both
 * shared by the whole program, and puts the former ones back when it goes, so it has to live as
 * long as the look-ups do. The address in the settings is what leads a window to the server.
 */
#include "shippedlookup.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QtTest>

#include "cannedserver.h"
#include "collection/constructbasefile.h"
#include "itemcommandsfixture.h"
#include "lookupcollection.h"
#include "lookup/parsermapping.h"
#include "online/adddlg.h"
#include "online/adddlgwin.h"
#include "settings/serviceaddresses.h"
#include "generouslimits.h"
#include "testenv.h"

namespace {
// The hit links to /title/4711, which serveSearch does not serve; a test that follows the hit
// serves bookPage there itself.
const char *kSearch =
    "<html><body><main><ol>"
    "<li data-testid='search-result-1'><a href='/title/4711?ref=s'><img src='{THUMB}'>"
    "<h2>Dune</h2></a><span data-testid='author-1'>Frank Herbert</span></li>"
    "</ol></main>{EXTRA}</body></html>";
const char *kBook =
    "<html><body><main>"
    "<h1 data-testid='title'>Dune</h1>"
    "<span data-testid='author-1'>Frank Herbert</span>"
    "<span data-testid='isbn'>9780000000002</span>"
    "<span data-testid='publisher'>Chilton Books</span>"
    "<ul data-testid='subjects'><li>Fiction</li><li>Space opera</li><li>history</li></ul>"
    "<img data-testid='cover' src='{COVER}'>"
    "</main>{EXTRA}</body></html>";
} // namespace

// Both former values are taken in the initialiser list, before the body replaces them; read later
// they would already be the test's own.
CShippedLookupSite::CShippedLookupSite(CCannedServer *s)
    : server(s), m_kept(CParserMapping::bundleFolderPath()), m_limits(CLookupLimits::current())
{
    QFile::copy(pkTestDataFolder() + "templates/parsers/parser.prb", m_dir.filePath("parser.prb"));
    CParserMapping::setBundleFolder(m_dir.path() + "/");
    // Waits that must not run out on a busy machine; a test of a time-out
    // shortens the one it runs into.
    pkGenerousLookupLimits();
}

CShippedLookupSite::~CShippedLookupSite()
{
    // The bundle folder is set back before m_dir, a member, is destroyed and removes its files, so
    // the mapping is not left pointing at a deleted folder.
    CParserMapping::setBundleFolder(m_kept);
    CLookupLimits::current() = m_limits;
}

QByteArray CShippedLookupSite::bookPage(const QByteArray &cover, const QByteArray &extra)
{
    return QByteArray(kBook).replace("{COVER}", cover).replace("{EXTRA}", extra);
}

void CShippedLookupSite::serveSearch(const QByteArray &extra, const QByteArray &thumbnail)
{
    // extra goes in before the thumbnail, so a {THUMB} inside extra is filled in as well.
    server->page("/search", QByteArray(kSearch).replace("{EXTRA}", extra).replace("{THUMB}", thumbnail));
    server->page("/covers/thumb.png", CCannedServer::png(Qt::yellow), "image/png");
}

CShippedAddWindow::CShippedAddWindow(CCannedServer *server)
{
    collection = new CLookupCollection(true);
    collection->settings.lastFolders.insert(CServiceAddresses::kBookLookUpSite, server->base() + "/");
    win = new CAddDlgWin(collection->data.get(), &collection->settings, nullptr);
    win->show();
    dlg = win->m_dlg;
}

CShippedAddWindow::~CShippedAddWindow()
{
    // The window was built on pointers into the collection, so it has to go first.
    delete win;
    delete collection;
}

bool CShippedAddWindow::searchDune()
{
    // No button is pressed: the text alone sets off the search. A second hit or another wording in
    // the list keeps the condition false until the ceiling.
    dlg->m_codeEdit->setText("9780000000002");
    // A look-up through the shipped parser scripts: long work.
    return QTest::qWaitFor(
        [this] { return entries() == QStringList({"Dune / Frank Herbert"}) && !dlg->m_filling; }, pkWorkCeilingMs());
}

void CShippedAddWindow::autoAdd()
{
    // Row 0 exists only once searchDune has returned true.
    dlg->m_hitList->setCurrentRow(0);
    dlg->m_btnAdd->click();
}

QStringList CShippedAddWindow::entries() const
{
    QStringList out;
    for (int i = 0; i < dlg->m_hitList->count(); ++i)
        out << dlg->m_hitList->item(i)->text();
    return out;
}

void pkOpenBooksForLookUp(CItemCommandsFixture &f, CCannedServer *server)
{
    f.setUp();
    f.writeAndOpen(0, [](CDataFile *data) {
        constructBaseFile(data, QStringLiteral("Books"), QImage(), QString());
    });
    f.c()->m_settings->lastFolders.insert(CServiceAddresses::kBookLookUpSite, server->base());
}
