#ifndef PREVIEWVIEW_H
#define PREVIEWVIEW_H

#include <QPointer>
#include <QUrl>
#include <QWebView>

class CAppSettings;
class CDataFile;
class QWebPage;

// The web view of the item pane. The page shows collection data, so scripts,
// plugins, Java and new windows are off, and every link click is handed to
// the program (see openLink) instead of navigating. Give it a fresh page
// through clearPage(), never through setPage(): a plain page would run with
// the engine's defaults.
class CPreviewView : public QWebView
{
    Q_OBJECT
public:
    CPreviewView(CDataFile *collection, QWidget *parent = nullptr);

    CDataFile *m_collection; // not owned

    // Replaces the page by a new empty one with the settings above (keeps
    // the page when it is such a one, still empty).
    void clearPage();
    // Gives a page the settings of this view: no scripts, plugins, Java or
    // window opening; pictures load; all links delegated.
    static void configurePage(QWebPage *page);

    // Whether a clicked link may be handed to the desktop: web pages (http,
    // https, ftp), mail addresses, and local files that exist and are neither
    // folders nor programs. Everything else is dropped.
    static bool isOpenableLink(const QUrl &url);
    // Hands an openable link to the desktop; false (nothing handed on)
    // otherwise. When no program takes it, a box (over parent) says so.
    static bool openLink(const QUrl &url, CAppSettings *settings = nullptr, QWidget *parent = nullptr);

    // Opens the full picture behind the preview picture at pos; false when
    // there is no picture there or its file does not exist.
    bool openPictureAt(const QPoint &pos);

private:
    // The last page clearPage made, and whether a load began in it since.
    QPointer<QWebPage> m_emptyPage;
    bool m_emptyPageLoaded = false;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

#endif // PREVIEWVIEW_H
