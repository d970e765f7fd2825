#ifndef LOADTEMPLATEDLG_H
#define LOADTEMPLATEDLG_H

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "collections/creationhost.h"

class CAppSettings;
class CDataFile;
class CDownload;
class CProgressDialog;
class CTranslate;
class QNetworkAccessManager;
class QPushButton;
class QResizeEvent;
class QWebView;

// The on-line template gallery: the maker's gallery page in an embedded
// browser. A link to a template (".qvd?" followed by its picture list)
// downloads the pictures, then the template collection file, and hands both
// to the new-collection command. Only links to the gallery's own server are
// followed, and nothing reaches the template store unless every download
// succeeded.
class CLoadTemplateDlg : public QWidget
{
    Q_OBJECT
public:
    CLoadTemplateDlg(CDataFile *dataFile, CAppSettings *settings, CCreationHost *host,
                     QWidget *parent);

    // The gallery folder ("<gallery server>/qvdtemplates/"); empty when the
    // gallery server is not configured.
    static QUrl galleryFolder(const CAppSettings *settings);
    // A link to a template: ".qvd" directly followed by "?", in any case.
    static bool isTemplateLink(const QUrl &url);
    // The picture entries after the first template marker, empty ones kept.
    static QStringList pictureEntries(const QUrl &url);
    // The name a picture entry is stored under: from the "img" of its first
    // "/img" on, or the whole entry.
    static QString storedPictureName(const QString &entry);
    // Whether a link stays on the gallery's server (scheme, host and port).
    bool isGalleryLink(const QUrl &url) const;

    CAppSettings *m_settings;
    CTranslate *m_translate;
    CDataFile *m_dataFile;
    CCreationHost *m_host;
    QStringList m_imageList;
    CProgressDialog *m_progress;
    QPushButton *m_cancelButton;
    QWebView *m_webView;
    QNetworkAccessManager *m_network;

public slots:
    void downloadTeplate(QUrl url);
    void loadPage(QUrl url);
    void slotLoadFinished();
    void slotExit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fail();

    QUrl m_gallery;
    QList<sTemplateDownload> m_pictures;
    // The picture download being waited for, and the template file's.
    CDownload *m_download = nullptr;
    CDownload *m_templateDownload = nullptr;
    bool m_cancelled = false;
};

#endif // LOADTEMPLATEDLG_H
