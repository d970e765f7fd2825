// Opening large collections: the reader on a worker thread with Cancel,
// thumbnails made after the open while the list shows, the cache checks
// answered from one listing per folder, and the list's cells for hidden
// columns and its one sort per open.
#include <QAbstractItemModel>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QSet>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <ctime>

#include "browse/icondelegate.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "collection/collectionreadtask.h"
#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "collection/parsedcollection.h"
#include "collection/storage.h"
#include "collection/thumbcheck.h"
#include "collection/thumbmaker.h"
#include "settings/appsettings.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "platform/fileidentity.h"
#include "platform/progresssink.h"
#include "platform/workertask.h"
#include "seams/uiseam.h"
#include "browsefixture.h"
#include "collectionfiles.h"
#include "coveredbooks.h"
#include "testenv.h"
#include "workgate.h"
#include "widgets/progressdialog.h"

#include <QApplication>
#include <QPushButton>

namespace {

// Counts the paints of a widget, and those made while check() is false.
class CPaintWatch : public QObject
{
public:
    explicit CPaintWatch(std::function<bool()> check) : m_check(std::move(check)) {}
    int paints = 0;
    int failed = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (!m_check())
                ++failed;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> m_check;
};

// A progress that asks to stop once the value passes a mark.
class CStoppingSink : public CProgressSink
{
public:
    explicit CStoppingSink(int mark) : m_mark(mark) {}
    void setProgressValue(int value) override { m_value = value; }
    int progressValue() const override { return m_value; }
    bool progressCanceled() const override { return m_value >= m_mark; }

private:
    int m_mark;
    int m_value = 0;
};

int fieldIndex(const CDataFile &data, const QString &id)
{
    return data.indexByFieldID(id);
}

void waitForThumbnails(CStorage *store)
{
    // Pending until the workers' last batch of made files has been reported.
    PK_TRY_WORK_VERIFY(!store->thumbnailsPending());
}

} // namespace

class TestOpenScale : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;

    QString folder() const { return m_dir->path() + QStringLiteral("/Books/"); }
    QString file() const { return folder() + QStringLiteral("Books.qvd"); }
    QString pictures() const { return folder() + QStringLiteral("Books/"); }

    // The store's settings for the picture folder and a cache folder; one
    // picture per item is listed.
    CStorageSettings storeSettings(const QString &thumbs, int quality) const
    {
        CStorageSettings settings;
        settings.imageFolder = pictures();
        settings.thumbFolder = thumbs;
        settings.previewPictures = 1;
        settings.previewQuality = quality;
        return settings;
    }

    void writeBooks(int items, bool withPictures)
    {
        CDataFile data(nullptr, nullptr, false);
        pkBuildBooks(data, items, withPictures);
        QVERIFY(saveCollection(data, file()));
        if (withPictures)
            QVERIFY(pkWriteCovers(pictures(), items));
    }

    // Loads Books.qvd into data, whose store is store, and waits for its
    // thumbnails; the cache folder.
    QString loadBooksWithThumbnails(CDataFile &data, CStorage *store)
    {
        QFile in(file());
        if (!in.open(QIODevice::ReadOnly)) {
            QTest::qFail("Books.qvd cannot be opened", __FILE__, __LINE__);
            return QString();
        }
        QDataStream stream(&in);
        stream.setVersion(QDataStream::Qt_4_6);
        if (data.load(stream, folder(), QStringLiteral("Books.qvd"), nullptr) != CDataFile::kLoadOk) {
            QTest::qFail("Books.qvd does not load", __FILE__, __LINE__);
            return QString();
        }
        waitForThumbnails(store);
        return store->settings.thumbFolder;
    }

    // Removes the cache files of pictures first to last, then reads Books.qvd
    // for data as the open does, on this thread; null when the read fails.
    std::unique_ptr<CParsedCollection> readBooksWithoutCacheFiles(CDataFile &data, CStorage *store,
                                                                  int first, int last)
    {
        for (int id = first; id <= last; ++id) {
            if (!QFile::remove(store->genNamebyID(id)))
                return nullptr;
        }
        store->clearThumbImage();
        QFile in(file());
        std::unique_ptr<CParsedCollection> draft;
        if (!in.open(QIODevice::ReadOnly)
            || CCollectionReadTask::run(data, &in, folder(), QStringLiteral("Books.qvd"), nullptr, draft)
                   != CDataFile::kLoadOk)
            draft.reset();
        return draft;
    }

    // Shows the window and opens Books.qvd in it, its thumbnails made.
    void showAndOpenBooks(PK *window)
    {
        CVuzerized *c = window->m_controller;
        window->resize(1000, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, kPkEventCeilingMs));
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = QDir::cleanPath(folder());
        c->OnOpenDoc(true);
        waitForThumbnails(c->m_storage);
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
    }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    // Reading alone changes nothing; a cancel stops it; adopting gives what
    // load gives.
    void readingIsSeparateFromTakingOver()
    {
        writeBooks(40, false);
        CDataFile data(nullptr, nullptr, false);
        fillTitleCollection(data, QStringLiteral("Open one"), QStringLiteral("abc"), 3);

        QFile in(file());
        QVERIFY(in.open(QIODevice::ReadOnly));
        std::unique_ptr<CParsedCollection> draft;
        {
            QDataStream stream(&in);
            stream.setVersion(QDataStream::Qt_4_6);
            CStoppingSink stopAt(50);
            QCOMPARE(data.readCollection(stream, folder(), QStringLiteral("Books.qvd"), &stopAt, draft),
                     CDataFile::kLoadCanceled);
            QVERIFY(stopAt.progressValue() < 60);
        }
        QCOMPARE(data.doc.title, QStringLiteral("Open one"));
        QCOMPARE(data.doc.items.size(), 3);
        // The shown progress's Cancel reaches the worker.
        QVERIFY(in.seek(0));
        CStoppingSink stopped(0);
        QCOMPARE(CCollectionReadTask::run(data, &in, folder(), QStringLiteral("Books.qvd"), &stopped,
                                          draft),
                 CDataFile::kLoadCanceled);
        QCOMPARE(data.doc.items.size(), 3);
        // A Cancel the reader never looked at (no items to step over) still
        // stops the open.
        {
            CDataFile empty(nullptr, nullptr, false);
            pkBuildBooks(empty, 0, false);
            const QString emptyFile = folder() + QStringLiteral("Empty.qvd");
            QVERIFY(saveCollection(empty, emptyFile));
            QFile emptyIn(emptyFile);
            QVERIFY(emptyIn.open(QIODevice::ReadOnly));
            CStoppingSink canceled(0);
            QCOMPARE(CCollectionReadTask::run(data, &emptyIn, folder(), QStringLiteral("Empty.qvd"),
                                              &canceled, draft),
                     CDataFile::kLoadCanceled);
            QVERIFY(!draft);
            QCOMPARE(data.doc.items.size(), 3);
        }

        QVERIFY(in.seek(0));
        const int status = CCollectionReadTask::run(data, &in, folder(), QStringLiteral("Books.qvd"),
                                                    nullptr, draft);
        QCOMPARE(status, CDataFile::kLoadOk);
        QCOMPARE(data.doc.items.size(), 3); // still the open one
        data.adoptCollection(std::move(draft));
        QCOMPARE(data.doc.title, QStringLiteral("Books"));
        QCOMPARE(data.doc.items.size(), 40);
        QCOMPARE(data.fileName, QStringLiteral("Books.qvd"));

        // A damaged file is refused by the worker the same way.
        QFile cut(folder() + QStringLiteral("Cut.qvd"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(readFile(file()).left(int(QFileInfo(file()).size() / 2)));
        cut.close();
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QCOMPARE(CCollectionReadTask::run(data, &cut, folder(), QStringLiteral("Cut.qvd"), nullptr,
                                          draft),
                 CDataFile::kLoadDamaged);
        QCOMPARE(data.doc.items.size(), 40);
    }

    // Registering while a collection opens asks the disk nothing per picture:
    // missing cache files are made afterwards on the worker, existing ones
    // are left alone, and decoded stand-ins are replaced.
    void missingThumbnailsAreMadeAfterTheOpen()
    {
        const QString thumbs = m_dir->path() + QStringLiteral("/cache.cch/");
        QVERIFY(QDir().mkpath(thumbs));
        QVERIFY(pkWriteCovers(pictures(), 30));
        CStorage store(nullptr, storeSettings(thumbs, 1));
        // Picture 1 has its cache file already.
        store.loadThumbIcon(0, {}, 0, {idNameImg(1, QString(""))}, false, false);
        const QString made1 = store.genNamebyID(1);
        // Made again, it would be another file (or the same with another
        // time or size): its identity tells, with no clock to wait for.
        const CFileIdentity madeFirst = CFileIdentity::of(made1);
        const QByteArray madeBytes = readFile(made1);

        QSignalSpy ready(&store, &CStorage::thumbnailsMade);
        store.beginOpenScan();
        store.syncThumbsFolderImage(nullptr);
        for (int i = 0; i < 30; ++i)
            store.loadThumbIcon(i, {}, 0, {idNameImg(i + 1, QString(""))}, false, true);
        // Nothing is made while the items register.
        QCOMPARE(pkCacheFiles(thumbs).size(), 1);
        QCOMPARE(store.thumbFileNames.values(7), QList<QString>{store.genNamebyID(8)});
        // A row painted now gets a stand-in.
        QVERIFY(store.getThumbImage(29).first().isNull());
        store.endOpenScan();
        waitForThumbnails(&store);
        QVERIFY(ready.count() >= 1);

        QCOMPARE(pkCacheFiles(thumbs).size(), 30);
        QVERIFY(CFileIdentity::of(made1) == madeFirst);
        QCOMPARE(readFile(made1), madeBytes);
        QCOMPARE(QImageReader(store.genNamebyID(30), "jpeg").size(),
                 QSize(300, 200).scaled(256, 256, Qt::KeepAspectRatio));
        const QList<QImage> shown = store.getThumbImage(29);
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.first().isNull());
        QVERIFY(QDir(thumbs).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());
    }

    // The read leaves the store and the folders alone; the take-over starts
    // the check of the folders in the background, whose registration gives
    // each item the cache file registering it alone gives, and which has
    // only the missing ones made.
    void checkRegistersThePicturesAfterTheTakeOver()
    {
        writeBooks(50, true);
        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        CStorage store(nullptr, CStorageSettings());
        CDataFile data(&store, &settings, false);
        const QString thumbs = loadBooksWithThumbnails(data, &store);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!thumbs.isEmpty());
        QCOMPARE(pkCacheFiles(thumbs).size(), 50);
        // Pictures 41 to 50 lose their cache files.
        std::unique_ptr<CParsedCollection> draft = readBooksWithoutCacheFiles(data, &store, 41, 50);
        QVERIFY(draft);
        QVERIFY(draft->checkFolders);
        QVERIFY(store.thumbFileNames.isEmpty());
        QVERIFY(!store.thumbnailsPending());
        QCOMPARE(pkCacheFiles(thumbs).size(), 40);

        QStringList made;
        CThumbMaker::setMadeHook([&made](const QString &path) { made << QFileInfo(path).fileName(); });
        data.adoptCollection(std::move(draft));
        QVERIFY(store.isThumbCheckPending());
        store.waitForThumbCheck();
        QVERIFY(!store.isThumbCheckPending());
        QCOMPARE(store.thumbFileNames.size(), 50);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(store.thumbFileNames.values(i), QList<QString>{store.genNamebyID(i + 1)});
        waitForThumbnails(&store);
        CThumbMaker::setMadeHook(nullptr);
        QCOMPARE(pkCacheFiles(thumbs).size(), 50);
        made.sort();
        QStringList missing;
        for (int id = 41; id <= 50; ++id)
            missing << QFileInfo(store.genNamebyID(id)).fileName();
        missing.sort();
        QCOMPARE(made, missing);
        QVERIFY(!store.getThumbImage(49).first().isNull());
    }

    // A large collection is checked and registered in parts: its pictures
    // saved over hundreds of seconds (as many keys), a few of them changed
    // since their cache files were made, some cache files gone, an item
    // with two pictures, one naming a picture that is gone and the highest
    // id in the middle. Each item gets the cache file registering it alone
    // gives, the changed pictures' files go, only the missing ones are
    // queued, each once, in item order, and new pictures are numbered
    // above the highest.
    void aLargeFolderIsCheckedInParts()
    {
        const int items = 5000;
        CDataFile source(nullptr, nullptr, false);
        pkBuildBooks(source, items, true);
        const int images = fieldIndex(source, QStringLiteral("images"));
        source.doc.items[7]->values[images].imageList()->images = {idNameImg(8, QString("")),
                                                                   idNameImg(4999, QString(""))};
        source.doc.items[2500]->values[images].imageList()->images = {idNameImg(90000, QString(""))};
        QVERIFY(saveCollection(source, file()));
        // Pictures the cache never decodes: small files, each second shared
        // by 16 of them.
        QVERIFY(QDir().mkpath(pictures()));
        const QDateTime base(QDate(2021, 3, 1), QTime(8, 0), Qt::UTC);
        const auto picturePath = [this](int id) {
            return pictures() + QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
        };
        const auto writePicture = [&](int id, const QDateTime &time) {
            QFile f(picturePath(id));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write("not a picture"), qint64(13));
            // Written out first: the time is set last.
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        };
        for (int id = 1; id <= items; ++id)
            writePicture(id, base.addSecs(id / 16));

        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        CStorage store(nullptr, CStorageSettings());
        CDataFile data(&store, &settings, false);
        const QString thumbs = loadBooksWithThumbnails(data, &store);
        if (QTest::currentTestFailed())
            return;
        // Picture 2501 is named by no item; 90000 gets the empty file of a
        // picture that cannot be read.
        QCOMPARE(pkCacheFiles(thumbs).size(), items);
        // Pictures 1 to 40 change; 4001 to 4100 lose their cache files.
        QStringList stale;
        for (int id = 1; id <= 40; ++id) {
            stale << QFileInfo(store.genNamebyID(id)).fileName();
            writePicture(id, base.addDays(1));
        }
        std::unique_ptr<CParsedCollection> draft = readBooksWithoutCacheFiles(data, &store, 4001, 4100);
        QVERIFY(draft);
        {
            // The check alone, on what the read noted.
            const auto check = std::make_shared<CThumbCheck>(pictures(), thumbs, draft->notedPictures, items);
            check->start(nullptr, nullptr);
            check->wait();
            QVERIFY(check->completed());
            const CThumbMaker::Batch missing = check->missingBatch();
            // A key per second the pictures were saved in.
            QVERIFY(missing.keys.size() > 300);
            QCOMPARE(missing.files.size(), 140);
            QSet<quint64> queued(missing.files.cbegin(), missing.files.cend());
            QCOMPARE(queued.size(), 140);
            // Queued in item order, whichever part of the read met them
            // first: the rows at the top are made first.
            QVector<quint32> queuedIds;
            for (const quint64 f : missing.files)
                queuedIds << quint32(f & 0xffffffffu);
            QVector<quint32> inItemOrder;
            for (quint32 id = 1; id <= 40; ++id)
                inItemOrder << id;
            for (quint32 id = 4001; id <= 4100; ++id)
                inItemOrder << id;
            QCOMPARE(queuedIds, inItemOrder);
            // The file of picture 90000, which the listing does not name, is
            // the one a picture that is gone has now: it stays.
            const QStringList left = pkCacheFiles(thumbs);
            QCOMPARE(left.size(), items - 140);
            for (const QString &name : qAsConst(stale))
                QVERIFY(!left.contains(name));
            QVERIFY(left.contains(QFileInfo(store.genNamebyID(90000)).fileName()));
        }

        data.adoptCollection(std::move(draft));
        QCOMPARE(store.nextImageId, 90001);
        store.waitForThumbCheck();
        QCOMPARE(store.thumbFileNames.size(), items);
        for (int i = 0; i < items; ++i) {
            const int shown = i == 2500 ? 90000 : i + 1;
            QCOMPARE(store.thumbFileNames.values(i), QList<QString>{store.genNamebyID(shown)});
        }
        waitForThumbnails(&store);
        QCOMPARE(pkCacheFiles(thumbs).size(), items);
        for (int id = 1; id <= 40; ++id)
            QVERIFY(QFileInfo::exists(store.genNamebyID(id)));
    }

    // Reading runs no check of the folders: a read that stops early
    // (cancelled, or a damaged file) leaves the cache folder as it was and
    // the open collection stays; the check comes with the take-over of a
    // whole read, and then the stale files go.
    void aStoppedReadLeavesTheFoldersAlone()
    {
        writeBooks(400, true);
        QFile cut(folder() + QStringLiteral("Cut.qvd"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Cut inside the items (after them come only a few settings).
        cut.write(readFile(file()).left(int(QFileInfo(file()).size() - 3000)));
        cut.close();
        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        CStorage store(nullptr, CStorageSettings());
        CDataFile data(&store, &settings, false);
        fillTitleCollection(data, QStringLiteral("Open one"), QStringLiteral("abc"), 3);
        QString identity;
        {
            QFile in(file());
            QVERIFY(in.open(QIODevice::ReadOnly));
            QDataStream stream(&in);
            stream.setVersion(QDataStream::Qt_4_6);
            std::unique_ptr<CParsedCollection> draft;
            QCOMPARE(data.readCollection(stream, folder(), QStringLiteral("Books.qvd"), nullptr, draft),
                     int(CDataFile::kLoadOk));
            identity = draft->identity;
        }

        struct Case
        {
            const char *name;
            QString fileName;
            int stopAt;
            int expected;
        };
        const Case cases[] = {
            {"cancelled at once", QStringLiteral("Books.qvd"), 0, CDataFile::kLoadCanceled},
            {"cancelled in the items", QStringLiteral("Books.qvd"), 30, CDataFile::kLoadCanceled},
            {"damaged", QStringLiteral("Cut.qvd"), 1000, CDataFile::kLoadDamaged},
        };
        QStringList planted;
        for (const Case &c : cases) {
            const QString thumbs = CStorage::thumbFolderFor(settings.userFolder, identity,
                                                            QFileInfo(c.fileName).baseName());
            QVERIFY2(QDir().mkpath(thumbs), c.name);
            for (int i = 0; i < 200; ++i) {
                const QString name =
                    QStringLiteral("ij%1%2").arg(QString(32, QLatin1Char('0'))).arg(i + 1, 16, 16, QLatin1Char('0'));
                QFile stale(thumbs + name);
                QVERIFY(stale.open(QIODevice::WriteOnly));
                stale.write("x");
            }
            planted = pkCacheFiles(thumbs);
            QCOMPARE(planted.size(), 200);

            QFile in(folder() + c.fileName);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QDataStream stream(&in);
            stream.setVersion(QDataStream::Qt_4_6);
            CStoppingSink stopAt(c.stopAt);
            std::unique_ptr<CParsedCollection> draft;
            QVERIFY2(data.readCollection(stream, folder(), c.fileName, &stopAt, draft) == c.expected,
                     c.name);
            draft.reset();
            QVERIFY2(!store.thumbnailsPending(), c.name);
            QCOMPARE(pkCacheFiles(thumbs), planted);
            QCOMPARE(data.doc.title, QStringLiteral("Open one"));
            QCOMPARE(data.doc.items.size(), 3);
            QVERIFY(store.thumbFileNames.isEmpty());
        }

        // A whole read taken over: the planted files are stale.
        const QString thumbs = loadBooksWithThumbnails(data, &store);
        if (QTest::currentTestFailed())
            return;
        const QStringList left = pkCacheFiles(thumbs);
        QCOMPARE(left.size(), 400);
        for (const QString &name : qAsConst(planted))
            QVERIFY(!left.contains(name));
    }

    // A check made for folders the store no longer shows (the collection
    // saved elsewhere meanwhile) gives nothing: what the store registered
    // for the folders of now stays.
    void aCheckForOtherFoldersIsNotTaken()
    {
        writeBooks(30, true);
        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        CStorage store(nullptr, CStorageSettings());
        CDataFile data(&store, &settings, false);
        const QString thumbs = loadBooksWithThumbnails(data, &store);
        if (QTest::currentTestFailed())
            return;
        CWorkGate gate;
        CThumbCheck::setHook([&gate](CThumbCheck::EStage stage, const std::atomic<bool> &) {
            if (stage == CThumbCheck::kBeforeListing)
                gate.pass();
        });
        QFile in(file());
        QVERIFY(in.open(QIODevice::ReadOnly));
        std::unique_ptr<CParsedCollection> draft;
        QCOMPARE(CCollectionReadTask::run(data, &in, folder(), QStringLiteral("Books.qvd"), nullptr, draft),
                 int(CDataFile::kLoadOk));
        data.adoptCollection(std::move(draft));
        QVERIFY(store.isThumbCheckPending());
        gate.awaitWaiting(1);
        const QString elsewhere = m_dir->path() + QStringLiteral("/elsewhere.cch/");
        QVERIFY(QDir().mkpath(elsewhere));
        store.settings.thumbFolder = elsewhere;
        // Asked about meanwhile, an item is not registered for folders the
        // check is not for.
        QVERIFY(store.thumbFilesOf(3).isEmpty());
        store.loadThumbIcon(3, {}, 0, {idNameImg(4, QString(""))}, false, false);
        gate.open();
        store.waitForThumbCheck();
        CThumbCheck::setHook(nullptr);
        QVERIFY(!store.isThumbCheckPending());
        QCOMPARE(store.thumbFileNames.size(), 1);
        QCOMPARE(store.thumbFileNames.values(3), QList<QString>{store.genNamebyID(4)});
        QVERIFY(store.genNamebyID(4).startsWith(elsewhere));
        QCOMPARE(pkCacheFiles(elsewhere).size(), 1);
        QCOMPARE(pkCacheFiles(thumbs).size(), 30);
    }

    // The cache key takes the picture's time in UTC seconds whatever the
    // local zone: names made before stay valid.
    void cacheKeyIgnoresTheTimeZone()
    {
        const QString thumbs = m_dir->path() + QStringLiteral("/cache.cch/");
        QVERIFY(QDir().mkpath(thumbs));
        QVERIFY(pkWriteCovers(pictures(), 1));
        const QString picture = pictures() + QStringLiteral("img00000001.jpg");
        QFile touch(picture);
        QVERIFY(touch.open(QIODevice::ReadWrite));
        const QDateTime when(QDate(2019, 3, 31), QTime(1, 30), Qt::UTC);
        QVERIFY(touch.setFileTime(when, QFileDevice::FileModificationTime));
        touch.close();
        CStorage store(nullptr, storeSettings(thumbs, 1));
        const QByteArray key = QCryptographicHash::hash(
                                   (thumbs + QString::number(when.toSecsSinceEpoch())).toUtf8(),
                                   QCryptographicHash::Md5)
                                   .toHex();
        const QString expected = thumbs + QStringLiteral("ij") + QString::fromLatin1(key)
                                 + QStringLiteral("0000000000000001");
        QCOMPARE(store.genNamebyID(1), expected);
        qputenv("TZ", "Pacific/Chatham");
        tzset();
        QCOMPARE(store.genNamebyID(1), expected);
        qputenv("TZ", "UTC");
        tzset();
    }

    // Pictures saved within the same second share a key: each keeps its own
    // cache file, and only a changed one loses it.
    void picturesOfOneSecondKeepTheirCacheFiles()
    {
        const QString thumbs = m_dir->path() + QStringLiteral("/cache.cch/");
        QVERIFY(QDir().mkpath(thumbs));
        QVERIFY(pkWriteCovers(pictures(), 60));
        const QDateTime when(QDate(2022, 5, 5), QTime(10, 0), Qt::UTC);
        for (int id = 1; id <= 60; ++id) {
            QFile f(pictures() + QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0')));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        }
        CStorage store(nullptr, storeSettings(thumbs, 1));
        for (int id = 1; id <= 60; ++id)
            store.loadThumbIcon(id - 1, {}, 0, {idNameImg(id, QString(""))}, false, false);
        QCOMPARE(pkCacheFiles(thumbs).size(), 60);
        const QString changed = store.genNamebyID(0x2a);
        QFile f(pictures() + QStringLiteral("img0000002a.jpg"));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when.addSecs(5), QFileDevice::FileModificationTime));
        f.close();

        store.syncThumbsFolderImage(nullptr);
        const QStringList left = pkCacheFiles(thumbs);
        QCOMPARE(left.size(), 59);
        QVERIFY(!left.contains(QFileInfo(changed).fileName()));
        QVERIFY(left.contains(QFileInfo(store.genNamebyID(0x2b)).fileName()));
    }

    // A store that drops its tables (a new open, a full cache removal)
    // stops the worker: nothing is written afterwards.
    void clearingStopsTheWorker()
    {
        const QString thumbs = m_dir->path() + QStringLiteral("/cache.cch/");
        QVERIFY(QDir().mkpath(thumbs));
        QVERIFY(pkWriteCovers(pictures(), 200));
        CStorage store(nullptr, storeSettings(thumbs, 3));
        store.beginOpenScan();
        store.syncThumbsFolderImage(nullptr);
        for (int i = 0; i < 200; ++i)
            store.loadThumbIcon(i, {}, 0, {idNameImg(i + 1, QString(""))}, false, true);
        store.endOpenScan();
        store.fullRemoveCahce();
        QVERIFY(!store.thumbnailsPending());
        const QStringList left = pkCacheFiles(thumbs);
        // Nothing more is made: a sound store passes at any pace; the pause
        // only gives a file a fault would still make the time to show.
        QTest::qWait(200);
        QCOMPARE(pkCacheFiles(thumbs), left);
        QVERIFY(left.isEmpty());
    }

    // Through the main window: the list shows every book at once while the
    // thumbnails are still being made, and can be sorted meanwhile.
    void firstOpenShowsTheListBeforeTheThumbnails()
    {
        writeBooks(120, true);
        std::unique_ptr<PK> window(pkMakeBrowseWindow());
        CVuzerized *c = window->m_controller;
        window->show();
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = QDir::cleanPath(folder());
        c->OnOpenDoc(true);
        CItemTable *table = c->m_listWidget->m_table;
        QCOMPARE(table->rowCount(), 120);
        const QString thumbs = c->m_storage->settings.thumbFolder;

        const int title = pkColumnOf(c, QStringLiteral("title"));
        c->OnGridMouseClicked(title, Qt::DescendingOrder);
        QCOMPARE(pkColumnTexts(c, title).first(), QStringLiteral("Book 0119"));
        table->viewport()->repaint();

        // A report that names no file (items registered anew) drops what
        // the picture column drew (perhaps the placeholder, under the same
        // cache file name).
        iconDelegate *pictures = c->m_listWidget->m_iconDelegate;
        QVERIFY(pictures->cachedCells() > 0);
        emit c->m_storage->thumbnailsMade(QStringList());
        QCOMPARE(pictures->cachedCells(), 0);

        waitForThumbnails(c->m_storage);
        QCOMPARE(pkCacheFiles(thumbs).size(), 120);
        const QList<QImage> icons = c->m_storage->getThumbImage(0);
        QCOMPARE(icons.size(), 1);
        QVERIFY(!icons.first().isNull());

        // The shown row draws its cover (dark red), not the placeholder.
        table->viewport()->repaint();
        const QImage cell = table->viewport()
                                ->grab(table->visualRect(table->model()->index(0, 1)))
                                .toImage();
        const int red = pkDarkRedPixels(cell);
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
    }

    // A list fill (an open's, a search's) with the thumbnail cache made has
    // the rows the list shows decoded on the pool before the window paints,
    // and fitted to the list's cells there: the paint takes exactly those,
    // and draws what a decode at paint time draws.
    void openDecodesTheShownRowsAhead()
    {
        writeBooks(120, true);
        std::unique_ptr<PK> window(pkMakeBrowseWindow());
        CVuzerized *c = window->m_controller;
        showAndOpenBooks(window.get());
        if (QTest::currentTestFailed())
            return;
        CItemTable *table = c->m_listWidget->m_table;

        c->OnOpenDoc(true);
        QCOMPARE(table->rowCount(), 120);
        const int shownRows = table->rowAt(table->viewport()->height() - 1) + 1;
        QVERIFY2(shownRows > 2 && shownRows < 120, qPrintable(QString::number(shownRows)));
        // The rows drawn anew take what the open decoded ahead (whatever
        // its own paint took); then the list is filled again over a store
        // that holds none decoded.
        c->m_listWidget->m_iconDelegate->clearCache();
        table->viewport()->repaint();
        QCOMPARE(c->m_storage->prefetchedItems(), 0);
        QVERIFY(c->m_storage->thumbImages.contains(0));
        c->m_storage->thumbImages.delAllImage();
        c->m_listWidget->m_iconDelegate->clearCache();
        c->UpdateList(true);
        QCOMPARE(c->m_storage->prefetchedItems(), shownRows);
        // Each row's cover was fitted to the list's cells with its decode.
        const int fittedBefore = c->m_listWidget->m_iconDelegate->fittedAheadDrawn();
        table->viewport()->repaint();
        QCOMPARE(c->m_storage->prefetchedItems(), 0);
        QCOMPARE(c->m_listWidget->m_iconDelegate->fittedAheadDrawn() - fittedBefore, shownRows);
        const QImage ahead = table->viewport()->grab().toImage();

        // The same rows decoded at paint time.
        c->m_storage->thumbImages.delAllImage();
        c->m_listWidget->m_iconDelegate->clearCache();
        table->viewport()->repaint();
        QVERIFY(ahead == table->viewport()->grab().toImage());
        // The covers are drawn, not the placeholder.
        const QImage cell = table->viewport()->grab(table->visualRect(table->model()->index(0, 1))).toImage();
        const int red = pkDarkRedPixels(cell);
        QVERIFY2(red > 20, qPrintable(QString::number(red)));

        // A page scrolled in has its rows decoded and fitted ahead the same
        // way, before the paint that takes them.
        c->m_storage->thumbImages.delAllImage();
        c->m_listWidget->m_iconDelegate->clearCache();
        table->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const int top = table->rowAt(0);
        QVERIFY(top > 0);
        const int bottom = table->rowAt(table->viewport()->height() - 1);
        const int scrolledIn = (bottom >= 0 ? bottom : table->rowCount() - 1) - top + 1;
        QCOMPARE(c->m_storage->prefetchedItems(), scrolledIn);
        const int fittedBeforeScroll = c->m_listWidget->m_iconDelegate->fittedAheadDrawn();
        table->viewport()->repaint();
        QCOMPARE(c->m_storage->prefetchedItems(), 0);
        QCOMPARE(c->m_listWidget->m_iconDelegate->fittedAheadDrawn() - fittedBeforeScroll, scrolledIn);
        QVERIFY(pkDarkRedPixels(table->viewport()->grab(table->visualRect(table->model()->index(top, 1))).toImage())
                > 20);
    }

    // An open over an open collection draws no list until the list holds
    // the new collection's rows. Before the fill its rows are the last
    // collection's: drawn, they would show the new items in their places
    // and decode their pictures on the window thread, only to be drawn
    // again from the pictures decoded ahead.
    void listIsNotDrawnWithTheLastCollectionsRows()
    {
        writeBooks(120, true);
        {
            CDataFile fewer(nullptr, nullptr, false);
            pkBuildBooks(fewer, 50, true);
            QVERIFY(saveCollection(fewer, folder() + QStringLiteral("Fewer.qvd")));
            QVERIFY(pkWriteCovers(folder() + QStringLiteral("Fewer/"), 50));
        }
        std::unique_ptr<PK> window(pkMakeBrowseWindow());
        CVuzerized *c = window->m_controller;
        showAndOpenBooks(window.get());
        if (QTest::currentTestFailed())
            return;
        CItemTable *table = c->m_listWidget->m_table;
        QCOMPARE(table->rowCount(), 120);

        CPaintWatch watch([&] { return table->rowCount() == c->m_doc->items.size(); });
        table->viewport()->installEventFilter(&watch);
        c->m_dataFile->fileName = QStringLiteral("Fewer.qvd");
        c->OnOpenDoc(true);
        table->viewport()->repaint();
        table->viewport()->removeEventFilter(&watch);
        QCOMPARE(table->rowCount(), 50);
        QVERIFY(watch.paints > 0);
        QCOMPARE(watch.failed, 0);
    }

    // Hidden columns hold nothing yet read their items when asked; the sort
    // by a hidden column is the same as by a shown one.
    void hiddenColumnsReadTheirItems()
    {
        writeBooks(25, false);
        std::unique_ptr<PK> window(pkMakeBrowseWindow());
        CVuzerized *c = window->m_controller;
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = QDir::cleanPath(folder());
        c->OnOpenDoc(true);
        CItemTable *table = c->m_listWidget->m_table;
        const int pages = pkColumnOf(c, QStringLiteral("pages"));
        const int title = pkColumnOf(c, QStringLiteral("title"));
        QVERIFY(pages > 0 && title >= 0);
        QVERIFY(table->isColumnHidden(pages));
        QCOMPARE(pkColumnTexts(c, pages).count(QStringLiteral("<none>")), 0);

        c->OnGridMouseClicked(pages, Qt::AscendingOrder);
        const QStringList counts = pkColumnTexts(c, pages);
        QCOMPARE(counts.first(), QStringLiteral("976"));
        QCOMPARE(counts.last(), QStringLiteral("1000"));
        QCOMPARE(pkColumnTexts(c, title).first(), QStringLiteral("Book 0024"));

        // A rebuild keeps the sort by the hidden column.
        c->UpdateList(true);
        QCOMPARE(pkColumnTexts(c, pages).first(), QStringLiteral("976"));
    }

    // Opening over an open collection hands the old items to a worker: the
    // new collection is complete at once, an open right after waits for the
    // previous worker, and the collection object waits for it when it goes.
    void reopeningFreesTheOldItemsAside()
    {
        writeBooks(3000, false);
        std::unique_ptr<PK> window(pkMakeBrowseWindow());
        CVuzerized *c = window->m_controller;
        for (int round = 0; round < 3; ++round) {
            c->m_dataFile->fileName = QStringLiteral("Books.qvd");
            c->m_dataFile->folder = QDir::cleanPath(folder());
            c->OnOpenDoc(true);
            QCOMPARE(c->m_dataFile->doc.items.size(), 3000);
            QCOMPARE(c->m_listWidget->m_table->rowCount(), 3000);
            const int title = pkColumnOf(c, QStringLiteral("title"));
            c->OnGridMouseClicked(title, Qt::AscendingOrder);
            QCOMPARE(pkColumnTexts(c, title).first(), QStringLiteral("Book 0000"));
        }
        window.reset();
    }

    // The progress window's Cancel during the read keeps the open collection
    // as it was, list included: also when the reader is already past its
    // last item (a collection without items never reaches a step that looks
    // at Cancel), however the click and the reader's end fall in time.
    void cancelDuringTheReadKeepsTheOpenCollection_data()
    {
        QTest::addColumn<int>("items");
        QTest::newRow("20000 items") << 20000;
        QTest::newRow("no items") << 0;
    }
    void cancelDuringTheReadKeepsTheOpenCollection()
    {
        QFETCH(int, items);
        writeBooks(items, false);
        const QString small = m_dir->path() + QStringLiteral("/Small/Small.qvd");
        QVERIFY(writeTitleCollection(small, QStringLiteral("Small"), QStringLiteral("5a"), 3));
        std::unique_ptr<PK> window(pkMakeBrowseWindow());
        CVuzerized *c = window->m_controller;
        window->show();
        c->m_dataFile->fileName = QStringLiteral("Small.qvd");
        c->m_dataFile->folder = QFileInfo(small).absolutePath();
        c->OnOpenDoc(true);
        QCOMPARE(c->m_listWidget->m_table->rowCount(), 3);

        // The reader waits on its worker until Cancel is clicked, however
        // fast the machine reads: a collection without items is read before
        // the window's first turn otherwise.
        CWorkGate readGate;
        CWorkerTask::setWorkHook([&readGate](const QString &name) {
            if (name == QLatin1String("collection reader"))
                readGate.pass();
        });
        bool clicked = false;
        // The event ceiling only ends a wait for a progress window that
        // never shows.
        QElapsedTimer waited;
        waited.start();
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                CProgressDialog *progress = qobject_cast<CProgressDialog *>(w);
                if (!clicked && progress && progress->isVisible() && progress->m_cancelButton->isVisible()) {
                    progress->m_cancelButton->click();
                    clicked = true;
                }
            }
            if (clicked || waited.elapsed() > kPkEventCeilingMs) {
                watch.stop();
                readGate.open();
            }
        });
        watch.start();
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = QDir::cleanPath(folder());
        c->OnOpenDoc(true);
        readGate.open();
        CWorkerTask::setWorkHook(nullptr);
        QVERIFY(clicked);
        QCOMPARE(c->m_dataFile->fileName, QStringLiteral("Small.qvd"));
        QCOMPARE(c->m_dataFile->doc.title, QStringLiteral("Small"));
        QCOMPARE(c->m_dataFile->doc.items.size(), 3);
        QCOMPARE(c->m_listWidget->m_table->rowCount(), 3);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // An open fills the list in the stored sort and does not sort again.
    void openSortsOnce()
    {
        {
            CDataFile data(nullptr, nullptr, false);
            pkBuildBooks(data, 30, false);
            data.doc.sortState = 0x10000 | 0; // first column, descending
            QVERIFY(saveCollection(data, file()));
        }
        std::unique_ptr<PK> window(pkMakeBrowseWindow());
        CVuzerized *c = window->m_controller;
        CItemTable *table = c->m_listWidget->m_table;
        int sorts = 0;
        // Only sorts of the new rows count (the old, empty list may be rebuilt
        // when the open forgets the category choice).
        connect(table->model(), &QAbstractItemModel::layoutChanged, this, [&sorts, table] {
            if (table->rowCount() > 0)
                ++sorts;
        });
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = QDir::cleanPath(folder());
        c->OnOpenDoc(true);
        QCOMPARE(table->rowCount(), 30);
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(sorts, 1);
        // In that order: the sort worked out while the window got ready.
        for (int r = 1; r < table->rowCount(); ++r) {
            const QString above = table->model()->index(r - 1, 0).data().toString();
            const QString below = table->model()->index(r, 0).data().toString();
            QVERIFY2(!(above < below), qPrintable(above + QLatin1String(" / ") + below));
        }
    }
};

PK_TEST_MAIN(TestOpenScale)
#include "tst_openscale.moc"
