#ifndef STORAGE_H
#define STORAGE_H

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "collection/idnameimg.h"
#include "collection/storagesettings.h"

// ---- Thumbnail cache includes (storage-thumbs.cpp) ----
#include <QMultiHash>
#include <QSize>

#include "collection/cashthumbimages.h"
#include "collection/idtable.h"
#include "collection/thumbmaker.h"
#include "collection/thumbnames.h"
#include "collection/thumbprefetch.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>

#include <memory>
#include <mutex>
#include <vector>

class CProgressSink;
class CThumbCheck;
// ---- end of thumbnail cache includes ----

// One decoded-picture cell of the store: picture id (-1 when empty), the
// decoded picture, and its age (0 newest, at most 16384; 16384 also marks a
// cell that was never used).
struct CStorageImage32Cell
{
    int id = -1;
    QImage image;
    int age = 16384;
};

// The picture store of the open collection: keeps every picture as a JPEG file
// "img" + 8 hex digits + ".jpg" in the collection's companion folder, gives new
// pictures unique ids and hands out decoded pictures by id. One store lives for
// the whole run; GUI thread only. A new picture file is written whole before
// it gets its name, which it takes only where nothing has it: a picture name
// never stands for a piece of a file, nor for other bytes than its first.
class CStorage : public QObject
{
    Q_OBJECT
public:
    // Cells never age beyond this; it also marks a cell that was never used.
    static constexpr int kMaxCellAge = 16384;
    // Outside picture files larger than this many pixels are refused: decoding
    // them would take gigabytes.
    static constexpr qint64 kMaxPicturePixels = 100000000;

    CStorage(QObject *parent, CStorageSettings settings);
    ~CStorage() override;

    // Forgets the run-time state of the collection: the lowest number goes
    // back to 1 (a folder still never gives a number twice) and the cells
    // hold nothing. The thumbnail tables are left alone.
    void Clear();

    // Picture file path of an id; with folderOnly just the picture folder.
    QString getNamebyID(int id, bool folderOnly) const;
    // First free file path for a name pattern ("img.jpg"), counting from
    // number; number becomes the id used. Empty when none is free. (New
    // pictures take numbers the folder never gave instead.)
    QString getUniqueNameID(QString name, int &number) const;

    // Store a picture read from a file / held in memory. The result's id is -1
    // when nothing was stored (notStoredMessage says why).
    idNameImg addImage(QString path);
    idNameImg addImage(const QImage *picture, QString name);
    // Why the last addImage stored nothing, as the user reads it: the file
    // (source, its name as the user knows it; may be empty) is damaged or
    // too large, or the picture could not be stored, with the reason (the
    // folder's numbers used up, a folder that cannot be written, a full
    // disk). Empty after a picture was stored.
    QString notStoredMessage(const QString &source) const;

    // The decoded picture of an id (a copy the caller keeps); a null image when
    // the id is negative or its file is missing, unreadable or too large.
    QImage getImage(int id);

    // Reads an outside picture file, refusing undecodable files and pictures
    // above kMaxPicturePixels; a null image on failure.
    static QImage readPictureFile(const QString &path);
    // The same for a picture that arrives as bytes (a download).
    static QImage readPicture(const QByteArray &bytes);

    // The lowest number a new picture may get. It gets one the folder never
    // gave before (see CPictureFolderUse), at least this one.
    int nextImageId;
    CStorageSettings settings; // the store's own copy; owners set folders in place

    // The ids of the picture files this store wrote into folder during this
    // run: those no saved version named may go with the clean-up after a
    // save at once (no other program can show them).
    QSet<int> picturesMadeIn(const QString &folder) const;
    // Of those, the ones a version this program saved named (another program
    // may have read that version): noted after each save with the ids the
    // saved collection names.
    void picturesSaved(const QString &folder, const QSet<int> &named);
    QSet<int> picturesSavedIn(const QString &folder) const;
    // The picture files written into folder that are not synced to the disk
    // yet (a picture is written without a sync: the save that names it
    // syncs them all at once, on its worker). picturesSynced forgets those
    // a save synced.
    QStringList unsyncedPictures(const QString &folder) const;
    void picturesSynced(const QString &folder, const QStringList &paths);

private:
    void putIntoCell(int id, const QImage &picture);
    idNameImg storeScratch(idNameImg result);

    // Why the last addImage stored nothing.
    enum EStoreFailure {
        kStored,
        kUnreadable,     // the source is no picture, is damaged or too large
        kNoFolder,       // no picture folder, or it cannot be made (m_failureError)
        kNotEncoded,     // the picture could not be written in the store's format
        kNumbersUsedUp,  // the folder gave its last number
        kNotWritten      // the file could not be written (m_failureError)
    };
    EStoreFailure m_failure = kStored;
    int m_failureError = 0;
    // "The picture (source) could not be stored."
    static QString notStoredText(const QString &source);

    QHash<QString, QSet<int>> m_made; // picture folder -> ids written there
    QHash<QString, QSet<int>> m_saved; // of those, the ids a saved version named
    QHash<QString, QStringList> m_unsynced; // picture folder -> files not synced yet

    QList<CStorageImage32Cell> m_cells;
    QImage m_scratch; // every decoded file goes through here

public:
    // ---- Thumbnail cache (storage-thumbs.cpp) ----
    // The cache holds one JPEG per picture in settings.thumbFolder, named
    // "ij" + MD5(folder + picture file time) + the id as 16 hex digits, so a
    // changed picture file gets a new name and its old cache file goes stale.

    // Item position -> cache files of its first previewPictures pictures,
    // most recently inserted first.
    CThumbNames thumbFileNames;
    // Decoded thumbnails of recently shown items (bounded).
    CCashThumbImages thumbImages;

    // Cache folder of a collection: userFolder + "/OstrelPK/" + identity +
    // baseName + ".cch/". The identity comes from the collection file: one
    // that is not 1 to 64 hex digits is replaced by its MD5 in hex here (the
    // stored identity stays as it is).
    static QString thumbFolderFor(const QString &userFolder, const QString &identity,
                                  const QString &baseName);
    // Square the thumbnails fit in: 256, 384, 512 for previewQuality 1, 2, 3;
    // (-1, -1) otherwise, which gives empty thumbnails.
    QSize getImageSize() const;
    // The largest side a cache file can have (the square of quality 3): a
    // file that claims more was not written by the cache and is not decoded.
    static constexpr int kMaxThumbSide = 512;
    // One cache file decoded whole; null when it is empty, unreadable or
    // claims a size above kMaxThumbSide (the cache then makes it again).
    static QImage readThumbFile(const QString &cachePath);

    // Cache file path of a picture (the stamp is not used).
    QString genNamebyID(int id, qint64 stamp = 0) const;
    // The same for a picture id in given folders (thread-safe: one stat of
    // the picture).
    static QString currentCachePath(const QString &imageFolder, const QString &thumbFolder, int id);
    // The key of a picture file's cache file in a cache folder as the
    // picture is now (one stat), and whether it is a file.
    static QString cacheKeyOf(const QString &thumbFolder, const QString &picturePath, bool *pictureExists);
    // Cache file the item preview links for a picture; folderOnly: the cache folder.
    QString getNamePreviewbyID(int id, bool folderOnly) const;
    // Lists a cache folder for getNamePreviewbyID before the first item is
    // shown (thread-safe): an open does it beside the read.
    void prepareCacheNames(const QString &thumbFolder) const;
    // Picture file path of a cache file path.
    QString getNamebyPreview(const QString &cachePath) const;
    // Writes the cache file of id: the pictures as JPEGs one after another
    // (an empty list leaves an empty file). The stamp is not used.
    void saveThumbIcon(const QList<QImage> &pictures, qint64 stamp, int id);
    // Registers an item's pictures: makes missing cache files and lists the
    // first previewPictures of them. icons and stamp are not used. dropDecoded
    // forgets the item's decoded thumbnails; checkOnly takes an existing cache
    // file as good without decoding it (used while loading).
    void loadThumbIcon(int itemIndex, const QList<QImage> &icons, qint64 stamp,
                       const QList<idNameImg> &pictures, bool dropDecoded, bool checkOnly);
    // The item's registered cache files, newest first (as thumbFileNames
    // lists them); while the open's check runs, an item not registered yet
    // is registered by itself first (see checkInBackground).
    QList<QString> thumbFilesOf(int itemIndex);
    // The item's decoded thumbnails in picture order (copies); empty when none
    // is registered. When they come from prefetchThumbs, *finished is what
    // its finish with that tag made of them (else a null picture).
    QList<QImage> getThumbImage(int itemIndex, const QString &finishTag = QString(), QImage *finished = nullptr);
    // Starts decoding the thumbnails of the items a list is about to show
    // (in that order) on the work pool, so that its first paint finds them
    // decoded; as many as the decoded table holds, what was started before
    // is dropped. Items held already or without thumbnails are skipped.
    void prefetchThumbs(const QVector<int> &itemIndexes,
                        const CThumbPrefetch::SFinish &finish = CThumbPrefetch::SFinish());
    // Items whose decode prefetchThumbs started and getThumbImage did not
    // take yet.
    int prefetchedItems() const { return m_prefetch.count(); }
    // The cache files of the item's thumbnails in picture order, for a
    // reader that decodes them at its own size (an empty file stands for a
    // picture that could not be read).
    QStringList thumbPaths(int itemIndex);
    // A thumbnail cache file's size fitted into a square of side (aspect
    // kept), read from the file's head; empty when it can't be read or
    // claims an implausible size.
    static QSize fittedThumbSize(const QString &cachePath, int side);
    // A thumbnail cache file decoded at size: the decoder scales while it
    // reads, which costs a fraction of decoding it whole. Null when it can't
    // be read. Safe on any thread.
    static QImage readThumbAt(const QString &cachePath, const QSize &size);
    // Decoded fitted into a square of side, the size taken from the header
    // in the same read of the file.
    static QImage readThumbFitted(const QString &cachePath, int side);
    // A picture file decoded fitted into a square of side, as a thumbnail is
    // made (its size read first, scaled while it is read); null when it
    // cannot be read or claims more than kMaxPicturePixels.
    static QImage readPictureFitted(const QString &picturePath, int side);
    // Thumbnail of one picture fitted into width x height; null when the
    // picture cannot be read. The second argument is not used.
    QImage getScaledThumbImage(int id, int, int width, int height);
    // Forgets every registered item and decoded thumbnail; a check of the
    // open collection's folders still running is given up.
    void clearThumbImage();
    // clearThumbImage, then deletes every cache file of the cache folder.
    void fullRemoveCahce();
    // Deletes the cache files whose picture file changed or is gone; moves
    // the progress (may be null) from 0 to 10.
    void syncThumbsFolderImage(CProgressSink *progress);
    // Forgets a deleted item; later items move down by one.
    void delImageId(int itemIndex);
    // Moves every registered item above itemIndex down by one.
    void updateFileNameHash(int itemIndex);

    // Whether a file name (without folder) has the form of a cache file.
    static bool isThumbFileName(const QString &fileName);
    // Whether a file name (without folder) is the usual picture name, "img"
    // + the id as 8 lowercase hex digits + ".jpg" (the only form an item
    // names); the id goes to id.
    static bool pictureIdOfName(const QString &name, quint32 *id);

    // Opening a collection: from beginOpenScan to endOpenScan the folder
    // check (syncThumbsFolderImage) keeps what it listed (each picture's key,
    // the cache files that stay), and registering with checkOnly takes its
    // answers from there instead of asking the disk per picture. Missing
    // cache files are not made then but queued; endOpenScan forgets the lists
    // and hands the queue to a worker thread, which makes them while the list
    // paints placeholders. Rows asked for by getThumbImage go first.
    // What the folder check listed while a collection opens.
    struct OpenScan
    {
        bool active = false;
        QString imageFolder;
        QString thumbFolder;
        // The keys met, each once (pictures saved in one second share
        // theirs), and the number of each in that list.
        QVector<QString> keys;
        QHash<QString, int> keyNumbers;
        // Picture id -> key number, for the pictures with the usual name
        // (the only ones an item names).
        CIdTable keyOfPicture;
        int picturesListed = 0;
        // The cache files present, or queued, each a key number and a
        // picture id: by id the key number of the first met, and any other
        // of the same id (key number << 32 | picture id) apart.
        CIdTable cacheKeyOf;
        QSet<quint64> moreCacheFiles;
        // Whether thumbFolder may be written, asked once per scan (-1: not
        // yet): every picture without a cache file would ask it again.
        int cacheFolderUsable = -1;
        // The cache files to make: key number << 32 | picture id.
        QVector<quint64> missing;

        // The number of a key in keys, added when new.
        int keyNumber(const QString &key);
        // missing, as the thumbnail maker takes it.
        CThumbMaker::Batch missingBatch() const;
        bool hasCacheFile(int keyNumber, quint32 id) const;
        // Notes a cache file; false when it was known already.
        bool addCacheFile(int keyNumber, quint32 id);
        int cacheFileCount() const { return cacheKeyOf.size() + moreCacheFiles.size(); }
    };
    // scan: what checkThumbFolders listed already (reading may do that on a
    // worker thread).
    void beginOpenScan(OpenScan scan);
    void beginOpenScan() { beginOpenScan(OpenScan()); }
    void endOpenScan();
    // syncThumbsFolderImage for given folders, thread-safe (files only);
    // fills scan when it is not null. With stale, the stale cache files'
    // names go there and are not removed.
    static void checkThumbFolders(const QString &imageFolder, const QString &thumbFolder,
                                  CProgressSink *progress, OpenScan *scan, QStringList *stale = nullptr);
    // Registers one item's pictures from a scan alone (thread-safe: touches
    // no store): what loadThumbIcon does with checkOnly while a collection
    // opens. The item's cache files go into names (its earlier entries are
    // replaced), pictures without a cache file into missing, once each.
    static void registerScanned(OpenScan &scan, int previewPictures, int itemIndex,
                                const QList<idNameImg> &pictures, CThumbNames &names,
                                QVector<quint64> &missing);
    // registerScanned in two steps, so that many items may be looked at
    // on several threads at once, and before the scan is made:
    // notePictures only notes each picture of the item (no scan, no
    // store); registerNoted then registers what was noted from the scan,
    // in its order, replacing an item's earlier entries at its first
    // picture.
    struct NotedPicture
    {
        int item = 0;
        quint32 id = 0;
        bool first = false; // the first of the item's picture list
        bool shown = false; // among the pictures the list shows
    };
    static void notePictures(int previewPictures, int itemIndex, const QList<idNameImg> &pictures,
                             std::vector<NotedPicture> &noted);
    // keyPrefixes: names holds the prefixes of the scan's first
    // prefixedKeys keys, numbered from keyPrefixes (addKeyPrefixes).
    static void registerNoted(OpenScan &scan, const std::vector<NotedPicture> &noted,
                              CThumbNames &names, QVector<quint64> &missing, int keyPrefixes = -1,
                              int prefixedKeys = 0);
    // Opening a collection without waiting for the check of its folders:
    // the check (checkThumbFolders), the registration of every item from
    // what the read noted of its pictures (registerNoted) and the cache
    // files it finds missing run in the background, in the store's folders,
    // and the store takes them over once they end (thumbnailsMade follows
    // when that changes what an item shows). Until then an item asked
    // about (thumbFilesOf: a row painted, a card, the item's thumbnails) is
    // registered by itself: one stat of each shown picture and one of its
    // cache file, a missing cache file made first. The check's registration
    // never replaces what was learnt of an item since: an item registered
    // anew (an edit) or asked about once the check had read the pictures'
    // times keeps its own; one asked about earlier is asked again. A
    // removed item's place is taken into account.
    // The check starts at once, unless the store was asked to hold it
    // (holdNextThumbCheck): it then starts with startThumbCheckSoon, or
    // when something waits for it.
    void checkInBackground(std::vector<std::vector<NotedPicture>> noted, int items);
    // The window asks the store, before it reads a collection, to start
    // the check of the collection taken over next only once the list was
    // drawn: until then it would compete with the first paint. False
    // takes the request back (the read failed).
    void holdNextThumbCheck(bool hold = true) { m_holdNextCheck = hold; }
    // Starts a held check in the event loop's next turn (after the paint
    // the open asked for).
    void startThumbCheckSoon();
    // Whether that check is still to be taken over.
    bool isThumbCheckPending() const { return m_check != nullptr; }
    // Waits for the check (the calling thread's event loop runs meanwhile,
    // input waits) and takes it over; for what needs every item registered
    // at once (a site export). Returns at once when none runs.
    void waitForThumbCheck();
    // Picture file path of an id in a picture folder.
    static QString picturePathIn(const QString &imageFolder, int id);
    // Cache file path of a picture id with its key in a cache folder.
    static QString cachePathIn(const QString &thumbFolder, int id, const QString &key);
    // Whether the open's check is still to be taken over, or the worker
    // still has cache files to make, or made files it has not yet reported
    // (thumbnailsMade).
    bool thumbnailsPending() const;
    // The cache files of pictures being shown that are not there (the cache
    // folder is new, or the picture files were replaced since they were
    // registered, as after Save as made a copy the open collection): made on the
    // worker, first if it has them queued, and thumbnailsMade follows. Each
    // cache file is asked for once while the store shows one collection: a
    // file that cannot be made is not asked for again and again.
    void makeMissingThumbs(const QList<int> &ids);
    // Registers every item's pictures again, against the picture files and
    // cache folder of now: after Save as put another picture folder (and a
    // new cache folder) under the store. Missing cache files are made on
    // the worker, as after an open.
    void registerThumbsAgain(const QVector<QPair<int, QList<idNameImg>>> &itemPictures);
    // Makes the cache file of one picture (thread-safe: files only): the
    // picture scaled into square, or an empty file when it cannot be read.
    // Nothing is written when the cache folder is unusable or the cache path
    // is a link.
    static void makeCacheFile(const QString &picturePath, const QString &cachePath,
                              const QSize &square);

signals:
    // These cache files are ready (made by the worker, or registered anew
    // by the open's check): what showed a stand-in for one of them is to be
    // drawn again, and only that; decoded thumbnails that stood in for them
    // are forgotten already. An empty list: any item may show other
    // thumbnails now.
    void thumbnailsMade(const QStringList &cachePaths);
    // Storing a picture met something the user is to be told (see
    // CPictureFolderUse::takeNotices).
    void folderNoticesDue();

private:
    void onThumbsMade(const QStringList &cachePaths);
    QString cachePathFor(int id, const QString &key) const;

    OpenScan m_scan;

    // The open's check in the background (checkInBackground), and what the
    // store learnt of items meanwhile: by position, when an item was asked
    // about by itself (CThumbCheck::now) or that it was registered anew
    // (kEdited); the positions removed, in order.
    std::shared_ptr<CThumbCheck> m_check;
    quint64 m_checkNumber = 0;
    bool m_checkStarted = false;
    bool m_holdNextCheck = false;
    void startThumbCheck();
    static constexpr qint64 kEdited = -1;
    QHash<int, qint64> m_learnt;
    QVector<int> m_removedSinceOpen;
    // The position an item had when the collection was read.
    int positionAsRead(int itemIndex) const;
    // Registers the item by itself into names from what the check's read
    // noted: the shown pictures' cache files as they are now; the missing
    // ones go to missing.
    void registerAsNow(const CThumbCheck &check, int itemIndex, CThumbNames &names,
                       CThumbMaker::Batch &missing) const;
    void learnItem(int itemIndex);
    void takeCheckOver(quint64 number);
    void giveCheckUp();
    // The cache files makeMissingThumbs asked for, and the cache folder
    // they are in.
    QSet<QString> m_askedThumbs;
    QString m_askedThumbsFolder;
    CThumbMaker *m_thumbMaker;
    CThumbPrefetch m_prefetch;

    // The cache folder's entries whose names are 17 characters longer than a
    // cache name, by the cache name they begin with (the first by name when
    // several do). Listing a folder of one file per picture for each shown
    // item would cost more than the item: the listing is kept while the
    // folder stays unchanged.
    // Shared with the open's check, which lists the folder for the store
    // on its own thread and may outlive the store once given up.
    struct SLongNames
    {
        QMutex lock;
        QString folder;
        QDateTime modified;
        QDateTime listedAt;
        QHash<QString, QString> byName;
    };
    QString longCacheName(const QString &folder, const QString &name) const;
    static QString longCacheNameIn(SLongNames &known, const QString &folder, const QString &name);
    const std::shared_ptr<SLongNames> m_longNames = std::make_shared<SLongNames>();
    // How a check's end reaches the store: the store leaves it when it gives
    // the check up or goes, so that the check never waits for the window's
    // thread nor the window for the check.
    struct SCheckLink
    {
        std::mutex mutex;
        CStorage *owner = nullptr;
    };
    std::shared_ptr<SCheckLink> m_checkLink;
    void leaveCheckLink();
    // ---- end of thumbnail cache ----
};

#endif // STORAGE_H
