#include "itempane/previewview.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>
#include <QWebSettings>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/desktophandoff.h"

namespace {

// File kinds that desktop openers start as programs even without an
// executable bit.
bool isLauncherFile(const QFileInfo &info)
{
    static const char *const suffixes[] = {"desktop", "command", "app",  "exe", "bat", "cmd",
                                           "com",     "msi",     "jar",  "sh",  "appimage"};
    const QString suffix = info.suffix().toLower();
    for (const char *s : suffixes) {
        if (suffix == QLatin1String(s))
            return true;
    }
    return false;
}

} // namespace

CPreviewView::CPreviewView(CDataFile *collection, QWidget *parent)
    : QWebView(parent)
    , m_collection(collection)
{
    clearPage();
}

void CPreviewView::configurePage(QWebPage *page)
{
    if (!page)
        return;
    QWebSettings *s = page->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::AutoLoadImages, true);
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    // The engine walks every page of the program before any page's script
    // dialog; a page still without its main frame then brings it down.
    page->mainFrame();
}

void CPreviewView::clearPage()
{
    // An empty page made here that nothing was loaded into since stays:
    // a new page costs the engine a page and its frame, and an open clears
    // the pane several times.
    if (m_emptyPage && page() == m_emptyPage && !m_emptyPageLoaded)
        return;
    // The old page is a child of this view and goes with setPage.
    QWebPage *page = new QWebPage(this);
    configurePage(page);
    m_emptyPage = page;
    m_emptyPageLoaded = false;
    // Every way of giving the page content (setHtml, setContent, load)
    // starts a load, at once.
    connect(page, &QWebPage::loadStarted, this, [this, page] {
        if (page == m_emptyPage)
            m_emptyPageLoaded = true;
    });
    setPage(page);
}

bool CPreviewView::isOpenableLink(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    if (scheme != QLatin1String("file"))
        return false;

    // Only files on this machine.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return false;
    const QString path = url.path();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    // Judge what a link points at, not the link.
    const QFileInfo target(info.canonicalFilePath());
    if (!target.isFile())
        return false;
    const QFileDevice::Permissions exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther
                                          | QFileDevice::ExeUser;
    if (target.permissions() & exec)
        return false;
    if (isLauncherFile(info) || isLauncherFile(target))
        return false;
    return true;
}

bool CPreviewView::openLink(const QUrl &url, CAppSettings *settings, QWidget *parent)
{
    if (!isOpenableLink(url))
        return false;
    const bool file = url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
    CDesktopHandOff::open(file ? QUrl::fromLocalFile(url.path()) : url, QString(), settings, parent);
    return true;
}

bool CPreviewView::openPictureAt(const QPoint &pos)
{
    if (!page() || !page()->mainFrame() || !m_collection || !m_collection->storage)
        return false;
    const QUrl picture = page()->mainFrame()->hitTestContent(pos).imageUrl();
    if (picture.isEmpty())
        return false;
    // The page shows preview files; open the picture they were made from.
    const QString path = m_collection->storage->getNamebyPreview(picture.path());
    return openLink(QUrl::fromLocalFile(path), m_collection->settings, this);
}

void CPreviewView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // No word selection: a double-click only opens pictures.
    openPictureAt(event->pos());
    event->accept();
}

void CPreviewView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}
