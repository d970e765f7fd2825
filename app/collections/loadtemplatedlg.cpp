/*
 * Shows the gallery page and turns a click on a template link into a new collection. loadPage
 * sorts the clicked links: template links go to downloadTeplate, other links of the gallery server
 * open in the view, the rest are dropped. downloadTeplate fetches the pictures one after another,
 * waiting for each, then starts the template file and returns; slotLoadFinished passes both to the
 * host. Success, failure and Cancel all end in slotExit, which sets m_cancelled, so code that
 * resumes after a wait must test that flag before it goes on.
 */
#include "collections/loadtemplatedlg.h"

#include <QNetworkAccessManager>
#include <QPushButton>
#include <QResizeEvent>
#include <QWebView>

#include "dialogs/infodlgwin.h"
#include "itempane/previewview.h"
#include "net/download.h"
#include "online/addonindex.h"
#include "online/onlinelimits.h"
#include "platform/plainname.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

namespace {
const QLatin1String kTemplateMarker(".qvd?");
const QLatin1String kGalleryFolder("qvdtemplates/");
// The progress bar runs to 101, so the pictures never fill it.
const int kProgressMaximum = 101;

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// A picture entry that stays inside the gallery folder: a relative path
// without "..", backslashes or a scheme.
bool isSafeEntry(const QString &entry)
{
    if (entry.isEmpty() || entry.startsWith(QLatin1Char('/')) || entry.contains(QLatin1Char('\\'))
        || entry.contains(QLatin1Char(':')) || entry.contains(QLatin1Char('?'))
        || entry.contains(QLatin1Char('#')))
        return false;
    // Whole path parts are compared, so "a/../b" is refused while a name such as "a..b.png"
    // passes.
    for (const QString &part : entry.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    return true;
}
} // namespace

CLoadTemplateDlg::CLoadTemplateDlg(CDataFile *dataFile, CAppSettings *settings, CCreationHost *host,
                                   QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_translate(settings ? settings->translate : nullptr)
    , m_dataFile(dataFile)
    , m_host(host)
    , m_progress(nullptr)
    , m_cancelButton(nullptr)
    , m_webView(nullptr)
    , m_network(nullptr)
    , m_gallery(galleryFolder(settings))
{
    m_progress = new CProgressDialog(this);
    m_progress->setModal(true);
    m_progress->setRange(0, kProgressMaximum);
    m_progress->setLabelText(CTranslate::t(QStringLiteral("Loading Template...")));
    connect(m_progress, &CProgressDialog::canceled, this, &CLoadTemplateDlg::slotExit);
    // The built-in cancel button gives way to an own one with a fixed size and place, which calls
    // cancel() on the same dialog.
    m_progress->hideCancelButton();
    m_progress->setFixedSize(250, 110);
    m_cancelButton = new QPushButton(CTranslate::t(QStringLiteral("Cancel")), m_progress);
    m_cancelButton->setFixedSize(80, 23);
    m_cancelButton->move(160, 82);
    connect(m_cancelButton, &QPushButton::clicked, m_progress, &CProgressDialog::cancel);
    if (m_settings && m_settings->style) {
        m_progress->setStyleSheet(m_settings->style->progressBarSheet);
        m_settings->style->setWidgetStyle(m_cancelButton, 0, 24);
    }

    if (QWidget *window = parentWidget()) {
        window->setWindowTitle(CTranslate::t(QStringLiteral("Load Template")));
        window->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        window->setMinimumSize(800, 570);
        window->resize(1000, 820);
    }
    resize(1000, 820);

    m_webView = new QWebView(this);
    // No scripts, plug-ins or windows; every link comes to loadPage.
    CPreviewView::configurePage(m_webView->page());
    connect(m_webView, &QWebView::linkClicked, this, &CLoadTemplateDlg::loadPage);
    m_webView->setHtml(CTranslate::t(QStringLiteral("Loading Page...")));
    // The explanation for a missing address is plain text and setHtml reads markup, hence the
    // escaping.
    if (m_gallery.isValid())
        m_webView->load(m_gallery);
    else
        m_webView->setHtml(CServiceAddresses::notConfiguredText(CTranslate::t(QStringLiteral("The template gallery")))
                               .toHtmlEscaped());

    m_network = new QNetworkAccessManager(this);
}

QUrl CLoadTemplateDlg::galleryFolder(const CAppSettings *settings)
{
    QString server =
        CServiceAddresses::address(settings, QLatin1String(CServiceAddresses::kTemplateGallery));
    if (server.isEmpty())
        return QUrl();
    // The closing slash matters: picture entries are resolved against this address, and without it
    // the last path part would be replaced instead of extended.
    if (!server.endsWith(QLatin1Char('/')))
        server += QLatin1Char('/');
    const QUrl url(server + kGalleryFolder);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

bool CLoadTemplateDlg::isTemplateLink(const QUrl &url)
{
    return url.toString().contains(kTemplateMarker, Qt::CaseInsensitive);
}

QStringList CLoadTemplateDlg::pictureEntries(const QUrl &url)
{
    const QString text = url.toString();
    const int marker = text.indexOf(kTemplateMarker, 0, Qt::CaseInsensitive);
    if (marker < 0)
        return QStringList();
    // For "x/book.qvd?book/img1.png,book/img2.png" this gives "book/img1.png" and "book/img2.png".
    // With nothing after the marker the list holds one empty entry, not none.
    return text.mid(marker + kTemplateMarker.size()).split(QLatin1Char(','));
}

QString CLoadTemplateDlg::storedPictureName(const QString &entry)
{
    // "book/img1.png" has "/img" at 4, so the name starts at 5 and becomes "img1.png".
    const int at = entry.indexOf(QLatin1String("/img"), 0, Qt::CaseInsensitive);
    return at < 0 ? entry : entry.mid(at + 1);
}

bool CLoadTemplateDlg::isGalleryLink(const QUrl &url) const
{
    if (!m_gallery.isValid() || !url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return scheme == m_gallery.scheme().toLower()
           && url.host().compare(m_gallery.host(), Qt::CaseInsensitive) == 0
           && defaultPort(url) == defaultPort(m_gallery);
}

void CLoadTemplateDlg::loadPage(QUrl url)
{
    // Tested first, because a template link normally lies on the gallery server too and would
    // otherwise be opened as a page.
    if (isTemplateLink(url)) {
        downloadTeplate(url);
        return;
    }
    // Browsing stays on the gallery's server.
    if (isGalleryLink(url))
        m_webView->load(url);
}

void CLoadTemplateDlg::downloadTeplate(QUrl url)
{
    // Either pointer being set means that a download is running; a further template link is then
    // ignored, so two runs cannot mix their pictures.
    if (!isTemplateLink(url) || m_download || m_templateDownload)
        return;
    // Unlike an ordinary foreign link, which loadPage drops silently, a foreign template link
    // reports the error and closes the window.
    if (!isGalleryLink(url)) {
        fail();
        return;
    }
    // slotExit leaves the flag set after every run, even a successful one, so each run has to
    // clear it before the first wait.
    m_cancelled = false;
    m_pictures.clear();
    m_progress->setValue(0);
    m_imageList = pictureEntries(url);
    m_progress->show();

    // One share per picture entry and one for the template file: three entries give a step of 25,
    // and the bar stands at 75 when the template starts.
    const double step = 100.0 / (m_imageList.size() + 1);
    double running = 0.0;
    for (const QString &entry : qAsConst(m_imageList)) {
        if (m_cancelled)
            return;
        const QString name = storedPictureName(entry);
        // Names become files of the new collection and entries paths on the
        // server: neither may leave its folder.
        if (isSafeEntry(entry) && isPlainFileName(name)) {
            // The download lives on the stack for this one pass. m_download lends it to slotExit
            // for cancelling and must be null again before the object goes out of scope.
            CDownload download(m_network, COnlineLimits::current().galleryPicture);
            m_download = &download;
            download.start(m_gallery.resolved(QUrl(entry)));
            const CDownload::Result result = download.wait();
            m_download = nullptr;
            if (m_cancelled)
                return;
            // An empty answer is no picture.
            if (!result.ok() || result.body.isEmpty()) {
                fail();
                return;
            }
            m_pictures.append({name, result.body});
        }
        // An entry refused by the name checks is left out without failing the run, but still moves
        // the bar by its share.
        running += step;
        m_progress->setValue(running);
    }
    if (m_cancelled)
        return;

    // Not waited for, unlike the pictures: it must outlive this method, so it is on the heap and
    // slotLoadFinished or slotExit disposes of it.
    m_templateDownload = new CDownload(m_network, COnlineLimits::current().galleryTemplate, this);
    connect(m_templateDownload, &CDownload::finished, this, &CLoadTemplateDlg::slotLoadFinished);
    m_templateDownload->start(url);
}

void CLoadTemplateDlg::slotLoadFinished()
{
    CDownload *download = m_templateDownload;
    if (!download)
        return;
    // Cleared first, so that the slotExit call below does not cancel a finished download. The
    // object itself is sending the signal that runs this slot, so it may only be deleted later;
    // this also keeps the result reference below valid.
    m_templateDownload = nullptr;
    download->deleteLater();
    if (m_cancelled)
        return;
    const CDownload::Result &result = download->result();
    if (!result.ok() || result.body.isEmpty()) {
        fail();
        return;
    }
    m_progress->setValue(99);
    m_progress->hide();
    if (QWidget *window = parentWidget())
        window->hide();
    if (m_host) {
        // The data goes over before the command, because OnNewDoc receives only a flag. The window
        // is merely hidden meanwhile; slotExit closes it after OnNewDoc has returned.
        m_host->setDownloadedTemplate(result.body, m_pictures);
        m_host->OnNewDoc(true);
    }
    slotExit();
}

void CLoadTemplateDlg::fail()
{
    m_progress->hide();
    CInfoDlgWin::showInfoMessageBox(CTranslate::t(QStringLiteral("Error")),
                                    CTranslate::t(QStringLiteral("Template load ERROR!")), m_settings, this);
    slotExit();
}

void CLoadTemplateDlg::slotExit()
{
    // Cancel ends every download at once and sends nothing more.
    m_cancelled = true;
    // Only cancelled, not deleted: it belongs to the stack of downloadTeplate, which returns once
    // it sees m_cancelled.
    if (m_download)
        m_download->cancel();
    if (m_templateDownload) {
        CDownload *download = m_templateDownload;
        m_templateDownload = nullptr;
        // Disconnected before the cancel, so a finished signal sent by cancel() cannot enter
        // slotLoadFinished.
        download->disconnect(this);
        download->cancel();
        download->deleteLater();
    }
    m_progress->hide();
    if (QWidget *window = parentWidget())
        window->close();
}

void CLoadTemplateDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_webView)
        m_webView->resize(event->size());
}
