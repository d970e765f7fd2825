#ifndef DROPBOXMANAGERDLG_H
#define DROPBOXMANAGERDLG_H

#include <QString>
#include <QStringList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CDataGrid;
class CDropBoxManager;
class CProgressDialog;
class CTranslate;
class QPushButton;

// The cloud sync dialog "Dropbox Manager", content of CDropBoxManagerDlgWin:
// the packets of the cloud folder (the open collection's own in cyan),
// Import, delete (Delete key), Logout and Close. It runs its own engine; an
// imported collection is opened through openCollection.
class CDropBoxManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CDropBoxManagerDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CDataFile *m_dataFile;
    CAppSettings *m_settings;
    CTranslate *m_translate;
    QPushButton *m_importButton;
    QPushButton *m_closeButton;
    QPushButton *m_logoutButton;
    CDataGrid *m_table;
    CDropBoxManager *m_engine;
    // True until the first Import: decides what follows an authorisation.
    bool m_listing = true;
    // Why each "Connection ERROR" came, in order (also those of the first
    // listing, which runs before anyone can connect to reasonFound).
    QStringList m_reasons;
    CProgressDialog *m_progress = nullptr;

    // The row background of a packet name: cyan for the open collection's own.
    QColor rowColor(const QString &name) const;
    void dellCurSync();
    void initStyle();

signals:
    // The collection object names the placed collection: open it.
    void openCollection();
    // The reason of a "Connection ERROR", for the status line.
    void reasonFound(QString reason);

public slots:
    void OnSync();
    void OnExit();
    void OnLogOut();

private slots:
    void OnAddRow(QString path, QString dataStr);
    void OnClear();
    void OnSelection();
    void OnMessage(QString mes);
    void OnAddDB(QString path);
    void openDoc(QString path);
    void setProgresTitle(QString title);
    void lock();
    void progress(double val);
    void tokenExpired(QString link);
    void regDropBox();
    void requestPath(QString dbName, QString fileName);

private:
    bool isOwnPacket(const QString &name) const;
};

#endif // DROPBOXMANAGERDLG_H
