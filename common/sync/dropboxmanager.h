#ifndef DROPBOXMANAGER_H
#define DROPBOXMANAGER_H

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "sync/qdropboxfileinfo.h"
#include "sync/syncpacketreader.h"

#include <functional>
#include <memory>

class CCollectionLock;
class CDataFile;

// The cloud sync engine behind the cloud dialog and the send command: keeps
// the access token pair in the settings, runs the authorisation sequence,
// lists the packets of the cloud folder, deletes a packet, turns time-outs
// and transfer failures into one message, maps transfer progress onto one
// per-cent signal and feeds a streamed download to the packet reader.
//
// Nothing is sent while the service address is not configured; every call
// then reports that instead.
class CDropBoxManager : public QObject
{
    Q_OBJECT
public:
    explicit CDropBoxManager(QObject *parent = nullptr);
    ~CDropBoxManager() override;

    // The cloud folder that holds the packets.
    static QString cloudFolder() { return QStringLiteral("dropbox/Pellinorkavest"); }

    // A refusal of the token starts a new authorisation only while set.
    bool reauthorize = true;
    // Set while an authorisation link is out.
    bool linkIssued = false;

    Q_INVOKABLE void init(CDataFile *dat);
    Q_INVOKABLE void getDataList();
    Q_INVOKABLE QString getLink();
    Q_INVOKABLE void requestAccessToken();
    Q_INVOKABLE void removePath(QString path);
    Q_INVOKABLE void logOut();

    // Sends the attached collection as one packet (dropboxmanager-upload.cpp).
    void msterSyncCyrBD();
    // Reads a packet's header and places it over the one known collection of
    // the same identity, or asks for a place through requestPath; true when
    // placed or handed to the user (dropboxmanager-download.cpp).
    Q_INVOKABLE bool sync(QString path);
    // Downloads the packet of the last sync into folder path under dbName;
    // foolPath is the known collection it replaces, empty for a new place.
    // A known collection is replaced only once replaceQuestion said so,
    // asked before anything is downloaded.
    Q_INVOKABLE bool syncNewDB(QString path, QString dbName, QString foolPath = QString());

    // Before a download replaces a known collection: true when it may (the
    // host asks when another program has the collection open or uses its
    // picture folder); a free lock is taken into held and kept until the
    // download is in place. Unset, a collection another program has open is
    // not replaced.
    std::function<bool(const QString &collectionFile, std::unique_ptr<CCollectionLock> &held)>
        replaceQuestion;

    // A chunk is handed over once the send buffer holds more than this.
    static constexpr qint64 kChunkBytes = 10000000;

    void updateList();
    void pause(int ms);
    // Every file below path, sub-folders included, links left out.
    QList<QFileInfo> search(QString path);

    // Milliseconds a cloud request may wait for its answer (30000).
    void setTimeout(int ms) { m_timeoutMs = ms; }
    int timeout() const { return m_timeoutMs; }

    QDropbox *client() const { return m_client; }
    QDropboxFile *cloudFile() const { return m_file; }
    CSyncPacketReader &reader() { return m_reader; }
    const QList<QDropboxFileInfo> &folderListing() const { return m_listing; }

    // Progress mapping of the upload (set by the upload before use).
    double progressBase = 0;
    double progressStart = 0;
    double progressEnd = 0;

signals:
    void clear();
    void addData(QString name, QString date);
    void signalTokenExpired(QString link);
    void error(QString mes);
    // Why the last "Connection ERROR" came (translated), emitted just
    // before it: for the status line.
    void errorReason(QString reason);
    void requestPath(QString dbName, QString fileName);
    void openDoc(QString path);
    void addDB(QString path);
    void complite(QString message);
    void progress(double val);
    void setProgresTitle(QString title);
    void lock();
    void enabled();

public slots:
    void cancelConnect();

private slots:
    void requestToken();
    void tokenExpired(QString k, QString s);
    void getData(QByteArray dat);
    void calcProgressUpload(double val);
    void calcProgressDownloadBase(double val);
    void calcProgressDownloadPacket(double val);
    void connectError();
    void connectDropBox(QString);

private:
    // The translated text through the collection's settings.
    QString tr2(const QString &text) const;
    // Reports "Connection ERROR", with reason (may be empty) before it.
    void connectionFailed(const QString &reason);
    // False (and the reason reported) while the service is not configured.
    bool configured();
    // The token pair in the settings.
    void storeTokens(const QString &token, const QString &secret);
    // Upload steps; false when the upload stops there.
    bool prepareCloudFolder();
    bool checkFreeSpace(qint64 total);
    bool sendChunk(QByteArray &buffer, bool first);
    void endUpload();
    // Download steps.
    bool downloadInto(const QString &target, const QString &baseName);
    void dropTarget(const QString &target);
    // "Synchronization successful", and the placement's notice on a line of
    // its own (told once).
    QString successText();
    // replaceQuestion, or without one: false while another program holds
    // the collection's lock or uses its picture folder (or may: its use
    // cannot be told).
    bool mayReplace(const QString &file, std::unique_ptr<CCollectionLock> &held);

    QPointer<QDropbox> m_client;
    QPointer<QDropboxFile> m_file;
    CDataFile *m_collection = nullptr;
    QString m_configError;
    QList<QDropboxFileInfo> m_listing;
    QTimer m_timer;
    int m_timeoutMs = 30000;
    CSyncPacketReader m_reader;
    // The cloud path given to the last sync().
    QString m_packetPath;
    // Set when sync() hands the placement to the user: syncNewDB then
    // announces the placed collection itself.
    bool m_userPlacement = false;
    // The collection to open after a plain-layout replacement.
    QString m_pathToOpen;
    // What the last placement of a download has to tell beside its success
    // (it went on without the save lock another program held); empty: none.
    QString m_placedNotice;
};

#endif // DROPBOXMANAGER_H
