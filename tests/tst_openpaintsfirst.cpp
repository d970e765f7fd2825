// The open shows the list before the check of the picture and cache
// folders ends: the items the window shows meanwhile are registered by
// themselves (rows, rows scrolled in, the item's thumbnails), the check's
// registration never replaces what was learnt since (a picture changed, an
// item edited or removed), closing or another open gives the check up, and
// the thumbnails still to be made are made in the background, the rows
// shown first, giving way to the work of the program's pool. The category tree's titles are made
// after the list was drawn.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "browse/icondelegate.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
#include "categories/categorymodel.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "collection/thumbcheck.h"
#include "collection/thumbmaker.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "platform/workertask.h"
#include "platform/workpool.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "browsefixture.h"
#include "collectionfiles.h"
#include "coveredbooks.h"
#include "testenv.h"
#include "workgate.h"

namespace {

// Holds the open's check at one stage (the first `checks` checks that come
// there) until the test lets it go or, unless told to hold regardless, the
// store gives the check up. A check given up goes on on its own thread
// while the test goes on: what the hook shares lives as long as the hook.
class CCheckHold
{
public:
    enum EGivingUp { kLetsGoWhenGivenUp, kHoldsRegardless };
    explicit CCheckHold(CThumbCheck::EStage at, int checks = 1, EGivingUp givingUp = kLetsGoWhenGivenUp)
        : m_state(std::make_shared<SState>())
    {
        m_state->at = at;
        m_state->checks = checks;
        m_state->regardless = givingUp == kHoldsRegardless;
        CThumbCheck::setHook([state = m_state](CThumbCheck::EStage stage, const std::atomic<bool> &canceled) {
            state->hold(stage, canceled);
        });
    }
    ~CCheckHold()
    {
        release();
        CThumbCheck::setHook(nullptr);
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }
    // Waits (with a generous ceiling) until n checks came to the stage.
    bool awaitHeld(int n = 1) { return m_state->await([n](const SState &s) { return s.came >= n; }); }
    // Waits (the same) until n held checks noticed they were given up.
    bool awaitGaveUp(int n = 1) { return m_state->await([n](const SState &s) { return s.gaveUp >= n; }); }
    // Waits (the same) until n held checks went on from the stage.
    bool awaitLeft(int n = 1) { return m_state->await([n](const SState &s) { return s.left >= n; }); }
    // Checks that came to the stage so far, and that went on from it.
    int came() const { return m_state->read(&SState::came); }
    int left() const { return m_state->read(&SState::left); }
    int gaveUp() const { return m_state->read(&SState::gaveUp); }

private:
    struct SState
    {
        CThumbCheck::EStage at = CThumbCheck::kBeforeListing;
        int checks = 1;
        bool regardless = false;
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        int came = 0;
        int left = 0;
        int gaveUp = 0;

        void hold(CThumbCheck::EStage stage, const std::atomic<bool> &canceled)
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (stage != at || came >= checks)
                return;
            ++came;
            changed.notify_all();
            // The check looks at its flag itself: polled, as nothing wakes
            // this wait when it turns.
            while (!released && (regardless || !canceled))
                changed.wait_for(lock, std::chrono::milliseconds(5));
            if (canceled)
                ++gaveUp;
            ++left;
            changed.notify_all();
        }
        bool await(const std::function<bool(const SState &)> &done)
        {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::milliseconds(kPkEventCeilingMs),
                                    [this, &done] { return done(*this); });
        }
        int read(int SState::*count) const
        {
            std::lock_guard<std::mutex> lock(mutex);
            return this->*count;
        }
    };
    const std::shared_ptr<SState> m_state;
};

// Calls onPaint at each paint of the widget it watches.
struct CPaintWatch : QObject
{
    std::function<void()> onPaint;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && onPaint)
            onPaint();
        return false;
    }
};

void waitForThumbnails(CStorage *store)
{
    PK_TRY_VERIFY(!store->thumbnailsPending());
}

// The pixels of the picture cell of a row as the list draws it now.
QImage pictureCell(CItemTable *table, int row)
{
    table->viewport()->repaint();
    return table->viewport()->grab(table->visualRect(table->model()->index(row, 1))).toImage();
}

} // namespace

class TestOpenPaintsFirst : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;

    QString folder() const { return m_dir->path() + QStringLiteral("/Books/"); }
    QString file() const { return folder() + QStringLiteral("Books.qvd"); }
    QString pictures() const { return folder() + QStringLiteral("Books/"); }
    QString picture(int id) const { return pictures() + QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0')); }

    // Books.qvd with items items, item i showing picture i + 1 (dark red
    // covers); the titles run backwards when reversed.
    void writeBooks(int items, bool reversed = false)
    {
        CDataFile data(nullptr, nullptr, false);
        pkBuildBooks(data, items, true);
        if (reversed) {
            const int title = data.indexByFieldID(QStringLiteral("title"));
            for (int i = 0; i < items; ++i)
                *data.doc.items[i]->values[title].text() =
                    QStringLiteral("Book %1").arg(items - 1 - i, 4, 10, QLatin1Char('0'));
        }
        QVERIFY(saveCollection(data, file()));
        QVERIFY(pkWriteCovers(pictures(), items));
    }

    // Loads Books.qvd into data (whose store is store) as the open does
    // without the window; the load returns with the check started.
    void load(CDataFile &data)
    {
        QFile in(file());
        QVERIFY(in.open(QIODevice::ReadOnly));
        QDataStream stream(&in);
        stream.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(data.load(stream, folder(), QStringLiteral("Books.qvd"), nullptr), int(CDataFile::kLoadOk));
    }

    // Opens Books.qvd in the shown window.
    void open(CVuzerized *c)
    {
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = QDir::cleanPath(folder());
        c->OnOpenDoc(true);
    }

    // The shown window with Books.qvd opened once and its thumbnails made:
    // the open a test makes then finds the cache complete.
    std::unique_ptr<PK> windowWithCache()
    {
        std::unique_ptr<PK> window = pkShowBrowseWindow();
        if (window) {
            open(window->m_controller);
            waitForThumbnails(window->m_controller->m_storage);
        }
        return window;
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
        CThumbMaker::setMadeHook(nullptr);
        delete m_dir;
        m_dir = nullptr;
    }

    // The load returns while the check is held back: an item asked about
    // meanwhile is registered by itself (its cache file as the picture is
    // now, a missing one made first, while the check still waits); the
    // others wait for the check, whose registration gives each its own.
    void itemsAskedAboutWhileTheCheckRunsAreRegisteredByThemselves()
    {
        writeBooks(40);
        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        CStorage store(nullptr, CStorageSettings());
        CDataFile data(&store, &settings, false);
        load(data);
        waitForThumbnails(&store);
        const QString thumbs = store.settings.thumbFolder;
        QCOMPARE(pkCacheFiles(thumbs).size(), 40);
        for (int id = 6; id <= 9; ++id)
            QVERIFY(QFile::remove(store.genNamebyID(id)));

        CCheckHold hold(CThumbCheck::kBeforeListing);
        load(data);
        QVERIFY(hold.awaitHeld());
        QVERIFY(store.isThumbCheckPending());
        QVERIFY(store.thumbnailsPending());
        QVERIFY(store.thumbFileNames.isEmpty());
        QCOMPARE(store.thumbFilesOf(0), QList<QString>{store.genNamebyID(1)});
        QCOMPARE(store.thumbPaths(2), QStringList{store.genNamebyID(3)});
        QVERIFY(!store.getThumbImage(1).first().isNull());
        // A row whose cache file is gone shows a stand-in until it is made,
        // before the check lists anything.
        QSignalSpy made(&store, &CStorage::thumbnailsMade);
        {
            // The program's pool busy: the maker gives way, the file waits.
            CWorkGate poolWork;
            CPoolTask busy = CWorkPool::instance().start([&poolWork] { poolWork.pass(); });
            poolWork.awaitWaiting(1);
            const auto openPoolWork = qScopeGuard([&poolWork] { poolWork.open(); });
            QVERIFY(store.getThumbImage(5).first().isNull());
            // Its piece waits for the pool; a maker that did not give way
            // would make the file now.
            PK_TRY_VERIFY(CWorkPool::background().givingWay() > 0 || QFileInfo::exists(store.genNamebyID(6)));
            QVERIFY(!QFileInfo::exists(store.genNamebyID(6)));
            QCOMPARE(made.count(), 0);
        }
        PK_TRY_VERIFY(made.count() > 0);
        QVERIFY(QFileInfo::exists(store.genNamebyID(6)));
        QVERIFY(!store.getThumbImage(5).first().isNull());
        QVERIFY(!QFileInfo::exists(store.genNamebyID(7)));
        QVERIFY(store.isThumbCheckPending());
        QCOMPARE(store.thumbFileNames.size(), 4);

        hold.release();
        waitForThumbnails(&store);
        QCOMPARE(store.thumbFileNames.size(), 40);
        for (int i = 0; i < 40; ++i)
            QCOMPARE(store.thumbFileNames.values(i), QList<QString>{store.genNamebyID(i + 1)});
        QCOMPARE(pkCacheFiles(thumbs).size(), 40);
    }

    // A picture replaced while the check runs: an item asked about before
    // the check read the pictures' times is asked again when the check is
    // taken over (its old thumbnail goes); one asked about after keeps
    // what it learnt, and the cache file made for it then stays; a cache
    // file the check listed as stale that fits its picture when the check
    // removes files stays too.
    void aPictureReplacedWhileTheCheckRunsIsShownAsItIsNow()
    {
        writeBooks(20);
        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        CStorage store(nullptr, CStorageSettings());
        CDataFile data(&store, &settings, false);
        load(data);
        waitForThumbnails(&store);
        const QString thumbs = store.settings.thumbFolder;
        const QDateTime later = QFileInfo(picture(1)).lastModified().addDays(2);

        // Replaced before the check lists the folders.
        {
            CCheckHold hold(CThumbCheck::kBeforeListing);
            load(data);
            QVERIFY(hold.awaitHeld());
            const QString before = store.genNamebyID(1);
            const QImage red = store.getThumbImage(0).first();
            QVERIFY(pkDarkRedPixels(red) > red.width() * red.height() / 2);
            QVERIFY(pkWriteCover(pictures(), 1, Qt::blue, later));
            QVERIFY(store.genNamebyID(1) != before);
            QSignalSpy changed(&store, &CStorage::thumbnailsMade);
            hold.release();
            waitForThumbnails(&store);
            QVERIFY(changed.count() > 0);
            QCOMPARE(store.thumbFileNames.values(0), QList<QString>{store.genNamebyID(1)});
            QVERIFY(!QFileInfo::exists(before));
            const QImage shown = store.getThumbImage(0).first();
            QVERIFY(pkPixelsNear(shown, Qt::blue) > shown.width() * shown.height() / 2);
        }

        // Replaced after the check read the times, before it removes files.
        // Picture 5 has a cache file of a later time already, which the
        // listing finds stale: the picture gets that time meanwhile.
        const QDateTime time5 = QFileInfo(picture(5)).lastModified();
        QVERIFY(pkWriteCover(pictures(), 5, Qt::darkRed, later.addDays(1)));
        const QString valid5 = store.genNamebyID(5);
        CStorage::makeCacheFile(picture(5), valid5, QSize(256, 256));
        QVERIFY(pkWriteCover(pictures(), 5, Qt::darkRed, time5));
        {
            CCheckHold hold(CThumbCheck::kBeforeRemoval);
            load(data);
            QVERIFY(hold.awaitHeld());
            QVERIFY(pkWriteCover(pictures(), 3, Qt::blue, later));
            QFile touch(picture(5));
            QVERIFY(touch.open(QIODevice::ReadWrite));
            QVERIFY(touch.setFileTime(later.addDays(1), QFileDevice::FileModificationTime));
            touch.close();
            QCOMPARE(store.genNamebyID(5), valid5);
            const QString made3 = store.genNamebyID(3);
            QSignalSpy made(&store, &CStorage::thumbnailsMade);
            QCOMPARE(store.thumbFilesOf(2), QList<QString>{made3});
            QCOMPARE(store.thumbFilesOf(4), QList<QString>{valid5});
            PK_TRY_VERIFY(made.count() > 0 && QFileInfo::exists(made3));
            hold.release();
            waitForThumbnails(&store);
            QCOMPARE(store.thumbFileNames.values(2), QList<QString>{made3});
            QCOMPARE(store.thumbFileNames.values(4), QList<QString>{valid5});
            QVERIFY(QFileInfo::exists(made3));
            QVERIFY(QFileInfo::exists(valid5));
            const QImage shown = store.getThumbImage(2).first();
            QVERIFY(pkPixelsNear(shown, Qt::blue) > shown.width() * shown.height() / 2);
        }
        // Every item as the pictures are now.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(store.thumbFileNames.values(i), QList<QString>{store.genNamebyID(i + 1)});
    }

    // An item edited and one removed while the check runs: the edited item
    // keeps its new pictures, the items after the removed one take their
    // new places, and an item asked about after the removal is the right
    // one.
    void itemsEditedOrRemovedWhileTheCheckRunsKeepTheirPlaces()
    {
        writeBooks(40);
        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        CStorage store(nullptr, CStorageSettings());
        CDataFile data(&store, &settings, false);
        load(data);
        waitForThumbnails(&store);

        CCheckHold hold(CThumbCheck::kBeforeListing);
        load(data);
        QVERIFY(hold.awaitHeld());
        QCOMPARE(store.thumbFilesOf(12), QList<QString>{store.genNamebyID(13)});
        store.loadThumbIcon(10, {}, 0, {idNameImg(30, QString(""))}, true, false);
        store.delImageId(3);
        delete data.doc.items.takeAt(3);
        // Item 6 was the eighth as read.
        QCOMPARE(store.thumbFilesOf(6), QList<QString>{store.genNamebyID(8)});
        QCOMPARE(store.thumbFilesOf(11), QList<QString>{store.genNamebyID(13)});
        hold.release();
        store.waitForThumbCheck();
        QVERIFY(!store.isThumbCheckPending());
        QCOMPARE(store.thumbFileNames.size(), 39);
        for (int i = 0; i < 39; ++i) {
            const int shown = i < 3 ? i + 1 : (i == 9 ? 30 : i + 2);
            QCOMPARE(store.thumbFileNames.values(i), QList<QString>{store.genNamebyID(shown)});
        }
    }

    // Closing (the store forgets its tables) or another open while the
    // check is held gives it up: the call returns, the check removes and
    // registers nothing, and the other open's check is the one taken over.
    // A store that goes while its check runs leaves it.
    void closingOrAnotherOpenGivesTheCheckUp()
    {
        writeBooks(30);
        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        {
            CStorage store(nullptr, CStorageSettings());
            CDataFile data(&store, &settings, false);
            load(data);
            waitForThumbnails(&store);
        }
        // A stale file the check would remove.
        const auto plantStale = [](const QString &folder) {
            const QString name = folder + QStringLiteral("ij%1%2").arg(QString(32, QLatin1Char('0'))).arg(7, 16, 16, QLatin1Char('0'));
            QFile stale(name);
            return stale.open(QIODevice::WriteOnly) && stale.write("x") == 1 ? name : QString();
        };

        CStorage store(nullptr, CStorageSettings());
        CDataFile data(&store, &settings, false);
        {
            CCheckHold hold(CThumbCheck::kBeforeListing);
            load(data);
            QVERIFY(hold.awaitHeld());
            const QString stale = plantStale(store.settings.thumbFolder);
            QVERIFY(!stale.isEmpty());
            QCOMPARE(store.thumbFilesOf(0).size(), 1);
            store.clearThumbImage();
            QVERIFY(hold.awaitGaveUp());
            QVERIFY(!store.isThumbCheckPending());
            QVERIFY(!store.thumbnailsPending());
            QVERIFY(store.thumbFileNames.isEmpty());
            QCoreApplication::processEvents();
            QVERIFY(store.thumbFileNames.isEmpty());
            QVERIFY(QFileInfo::exists(stale));
        }
        {
            // Another collection (its own cache folder) opened over it.
            CDataFile other(nullptr, nullptr, false);
            pkBuildBooks(other, 5, true);
            const int images = other.indexByFieldID(QStringLiteral("images"));
            for (int i = 0; i < 5; ++i)
                other.doc.items[i]->values[images].imageList()->images = {idNameImg(5 - i, QString(""))};
            other.doc.identity = QStringLiteral("0ther");
            const QString otherFile = folder() + QStringLiteral("Other.qvd");
            QVERIFY(saveCollection(other, otherFile));
            QVERIFY(pkWriteCovers(folder() + QStringLiteral("Other/"), 5));

            CCheckHold hold(CThumbCheck::kBeforeListing);
            load(data);
            QVERIFY(hold.awaitHeld());
            const QString stale = plantStale(store.settings.thumbFolder);
            QFile in(otherFile);
            QVERIFY(in.open(QIODevice::ReadOnly));
            QDataStream stream(&in);
            stream.setVersion(QDataStream::Qt_4_6);
            QCOMPARE(data.load(stream, folder(), QStringLiteral("Other.qvd"), nullptr), int(CDataFile::kLoadOk));
            QVERIFY(hold.awaitGaveUp());
            QVERIFY(QFileInfo::exists(stale));
            waitForThumbnails(&store);
            QCOMPARE(store.thumbFileNames.size(), 5);
            for (int i = 0; i < 5; ++i)
                QCOMPARE(store.thumbFileNames.values(i), QList<QString>{store.genNamebyID(5 - i)});
            QVERIFY(store.genNamebyID(1).startsWith(store.settings.thumbFolder));
            QVERIFY(!stale.startsWith(store.settings.thumbFolder));
        }
        {
            CCheckHold hold(CThumbCheck::kBeforeListing);
            {
                CStorage going(nullptr, CStorageSettings());
                CDataFile goingData(&going, &settings, false);
                load(goingData);
                QVERIFY(hold.awaitHeld());
            }
            QVERIFY(hold.awaitGaveUp());
        }
    }

    // Giving a check up never waits for it, whatever it is doing: a check
    // held in the middle of its work (its folders listed, the stale cache
    // files not yet removed) is left to go on by itself while the store
    // clears, opens another collection or goes. Let go afterwards, it
    // removes nothing, registers nothing and reports to nobody.
    void givingTheCheckUpNeverWaitsForIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cleared") << QStringLiteral("clear");
        QTest::newRow("another open") << QStringLiteral("open");
        QTest::newRow("the store goes") << QStringLiteral("goes");
    }
    void givingTheCheckUpNeverWaitsForIt()
    {
        QFETCH(QString, how);
        writeBooks(30);
        CAppSettings settings;
        settings.userFolder = m_dir->path() + QStringLiteral("/user");
        QString thumbFolder;
        {
            CStorage store(nullptr, CStorageSettings());
            CDataFile data(&store, &settings, false);
            load(data);
            waitForThumbnails(&store);
            thumbFolder = store.settings.thumbFolder;
        }
        const QString stale = thumbFolder
                              + QStringLiteral("ij%1%2").arg(QString(32, QLatin1Char('0'))).arg(7, 16, 16, QLatin1Char('0'));
        {
            QFile file(stale);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        }

        CCheckHold hold(CThumbCheck::kBeforeRemoval, 1, CCheckHold::kHoldsRegardless);
        auto store = std::make_unique<CStorage>(nullptr, CStorageSettings());
        auto data = std::make_unique<CDataFile>(store.get(), &settings, false);
        load(*data);
        QVERIFY(hold.awaitHeld());
        if (how == QLatin1String("clear")) {
            store->clearThumbImage();
        } else if (how == QLatin1String("open")) {
            // Its own check comes to the stage after the held one: it is
            // let through.
            load(*data);
        } else {
            data.reset();
            store.reset();
        }
        // Back here while the check is still held.
        QCOMPARE(hold.left(), 0);
        if (store && how != QLatin1String("open"))
            QVERIFY(!store->isThumbCheckPending());

        hold.release();
        QVERIFY(hold.awaitLeft());
        // Whatever the check's end posted is delivered (to nobody).
        QCoreApplication::processEvents();
        QCOMPARE(hold.gaveUp(), 1);
        // (The other open's own check finds the file stale too.)
        if (how != QLatin1String("open"))
            QVERIFY(QFileInfo::exists(stale));
        if (how == QLatin1String("clear")) {
            QVERIFY(store->thumbFileNames.isEmpty());
        } else if (how == QLatin1String("open")) {
            waitForThumbnails(store.get());
            QCOMPARE(store->thumbFileNames.size(), 30);
        }
    }

    // Through the main window, the check held back: the open returns and
    // the list is drawn with every shown row's cover, rows scrolled in too;
    // only the rows drawn are registered until the check ends.
    void theWindowIsPaintedBeforeTheCheckEnds()
    {
        writeBooks(120);
        std::unique_ptr<PK> window = windowWithCache();
        QVERIFY(window);
        CVuzerized *c = window->m_controller;
        CItemTable *table = c->m_listWidget->m_table;

        CCheckHold hold(CThumbCheck::kBeforeListing);
        open(c);
        // The window starts it once the list was drawn.
        PK_TRY_VERIFY(hold.came() >= 1);
        QCOMPARE(table->rowCount(), 120);
        QVERIFY(c->m_storage->isThumbCheckPending());
        QCoreApplication::processEvents();
        const int shownRows = table->rowAt(table->viewport()->height() - 1) + 1;
        QVERIFY2(shownRows > 2 && shownRows < 60, qPrintable(QString::number(shownRows)));
        for (const int row : {0, shownRows - 1}) {
            const int red = pkDarkRedPixels(pictureCell(table, row));
            QVERIFY2(red > 20, qPrintable(QStringLiteral("row %1: %2").arg(row).arg(red)));
        }
        QVERIFY(c->m_storage->thumbFileNames.size() <= shownRows + 2);
        QVERIFY(!c->m_storage->thumbFileNames.contains(119));
        table->scrollToBottom();
        QCoreApplication::processEvents();
        const int red = pkDarkRedPixels(pictureCell(table, 119));
        QVERIFY2(red > 20, qPrintable(QString::number(red)));
        QVERIFY(c->m_storage->isThumbCheckPending());

        hold.release();
        waitForThumbnails(c->m_storage);
        QCOMPARE(c->m_storage->thumbFileNames.size(), 120);
    }

    // The open leaves the check of the picture cache for after the list's
    // paint: it does not compete with the first drawing of the window.
    void theCheckStartsAfterTheListPaints()
    {
        writeBooks(120);
        std::unique_ptr<PK> window = windowWithCache();
        QVERIFY(window);
        CVuzerized *c = window->m_controller;
        CItemTable *table = c->m_listWidget->m_table;
        CCheckHold hold(CThumbCheck::kBeforeListing);
        // The checks started when the list was first drawn with the items.
        int checksAtPaint = -1;
        CPaintWatch listPaint;
        listPaint.onPaint = [&] {
            if (checksAtPaint < 0 && table->rowCount() == 120)
                checksAtPaint = hold.came();
        };
        table->viewport()->installEventFilter(&listPaint);
        open(c);
        QCOMPARE(table->rowCount(), 120);
        QVERIFY(c->m_storage->isThumbCheckPending());
        // The open drew the list before it returned, and left the check
        // for the event loop's next turn.
        QCOMPARE(checksAtPaint, 0);
        QCOMPARE(hold.came(), 0);
        table->viewport()->removeEventFilter(&listPaint);
        // Then it starts by itself, and registers every item.
        PK_TRY_VERIFY(hold.came() >= 1);
        hold.release();
        waitForThumbnails(c->m_storage);
        QCOMPARE(c->m_storage->thumbFileNames.size(), 120);
    }

    // A first open (no cache), the check held back: the rows shown get
    // their thumbnails made first, on the background pool, and are drawn
    // with them; the rest follow once the check is taken over.
    void theShownRowsAreMadeFirstInTheBackground()
    {
        writeBooks(120);
        std::unique_ptr<PK> window = pkShowBrowseWindow();
        QVERIFY(window);
        CVuzerized *c = window->m_controller;
        CItemTable *table = c->m_listWidget->m_table;
        std::mutex lock;
        QStringList made;
        int offTheBackground = 0;
        CThumbMaker::setMadeHook([&](const QString &path) {
            const bool background = CWorkPool::background().isPoolThread();
            std::lock_guard<std::mutex> locked(lock);
            made << QFileInfo(path).fileName();
            offTheBackground += background ? 0 : 1;
        });

        CCheckHold hold(CThumbCheck::kBeforeListing);
        open(c);
        // The window starts it once the list was drawn.
        PK_TRY_VERIFY(hold.came() >= 1);
        QCoreApplication::processEvents();
        const int shownRows = table->rowAt(table->viewport()->height() - 1) + 1;
        QVERIFY(shownRows > 2 && shownRows < 60);
        QSet<QString> shown;
        for (int id = 1; id <= shownRows; ++id)
            shown.insert(QFileInfo(c->m_storage->genNamebyID(id)).fileName());
        const auto madeCount = [&] {
            std::lock_guard<std::mutex> locked(lock);
            return made.size();
        };
        PK_TRY_VERIFY(madeCount() >= shown.size());
        {
            std::lock_guard<std::mutex> locked(lock);
            QCOMPARE(QSet<QString>(made.cbegin(), made.cend()), shown);
        }
        PK_TRY_VERIFY(pkDarkRedPixels(pictureCell(table, shownRows - 1)) > 20);
        PK_TRY_VERIFY(pkDarkRedPixels(pictureCell(table, 0)) > 20);
        QVERIFY(c->m_storage->isThumbCheckPending());

        hold.release();
        waitForThumbnails(c->m_storage);
        CThumbMaker::setMadeHook(nullptr);
        QCOMPARE(pkCacheFiles(c->m_storage->settings.thumbFolder).size(), 120);
        QCOMPARE(made.size(), 120);
        QCOMPARE(offTheBackground, 0);
    }

    // While the cache is made, a report of the maker draws again only the
    // picture cells that showed a stand-in for a file it made, each once;
    // the cells drawn with their covers are kept, and a report of files no
    // shown cell waits for draws nothing at all.
    void theMakersReportsDrawOnlyTheCellsThatWaited()
    {
        writeBooks(120);
        std::unique_ptr<PK> window = pkShowBrowseWindow();
        QVERIFY(window);
        CVuzerized *c = window->m_controller;
        CItemTable *table = c->m_listWidget->m_table;
        iconDelegate *pictures = c->m_listWidget->m_iconDelegate;
        // The program's pool busy: the maker and the check give way, and
        // the shown rows are drawn with stand-ins.
        CWorkGate poolWork;
        CPoolTask busy = CWorkPool::instance().start([&poolWork] { poolWork.pass(); });
        const auto openPoolWork = qScopeGuard([&poolWork] { poolWork.open(); });
        poolWork.awaitWaiting(1);
        open(c);
        table->viewport()->repaint();
        const int shownRows = table->rowAt(table->viewport()->height() - 1) + 1;
        QVERIFY(shownRows > 2 && shownRows < 60);
        QCOMPARE(pkCacheFiles(c->m_storage->settings.thumbFolder).size(), 0);
        QCOMPARE(pictures->waitingCells(), shownRows);
        const int drawnWithStandIns = pictures->cellsDrawn();

        poolWork.open();
        busy.wait();
        waitForThumbnails(c->m_storage);
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        QCOMPARE(pictures->waitingCells(), 0);
        QCOMPARE(pictures->cellsDrawn() - drawnWithStandIns, shownRows);
        QVERIFY(pkDarkRedPixels(pictureCell(table, 0)) > 20);
        QVERIFY(pkDarkRedPixels(pictureCell(table, shownRows - 1)) > 20);

        const int drawn = pictures->cellsDrawn();
        const int kept = pictures->cachedCells();
        int paints = 0;
        CPaintWatch listPaint;
        listPaint.onPaint = [&paints] { ++paints; };
        table->viewport()->installEventFilter(&listPaint);
        emit c->m_storage->thumbnailsMade({c->m_storage->genNamebyID(1), c->m_storage->genNamebyID(120)});
        QCoreApplication::processEvents();
        table->viewport()->removeEventFilter(&listPaint);
        QCOMPARE(paints, 0);
        QCOMPARE(pictures->cellsDrawn(), drawn);
        QCOMPARE(pictures->cachedCells(), kept);
    }

    // The maker gives way to the window: while a command's work runs on
    // the program's pool, no cache file is begun (the maker's pieces wait,
    // counted as waiting); once it ends they are made.
    void theMakerGivesWayToTheWindowsWork()
    {
        const QString thumbs = m_dir->path() + QStringLiteral("/cache.cch/");
        QVERIFY(QDir().mkpath(thumbs));
        QVERIFY(pkWriteCovers(pictures(), 12));
        CStorageSettings storeSettings;
        storeSettings.imageFolder = pictures();
        storeSettings.thumbFolder = thumbs;
        storeSettings.previewPictures = 1;
        storeSettings.previewQuality = 1;
        CStorage store(nullptr, storeSettings);
        std::atomic<int> made{0};
        CThumbMaker::setMadeHook([&made](const QString &) { ++made; });
        CWorkPool::instance().waitForIdle();

        CWorkGate command;
        CPoolTask windowWork = CWorkPool::instance().start([&command] { command.pass(); });
        // A failed check below returns: the gate opens on the way out.
        const auto openCommand = qScopeGuard([&command] { command.open(); });
        command.awaitWaiting(1);
        QList<int> ids;
        for (int id = 1; id <= 12; ++id)
            ids << id;
        store.makeMissingThumbs(ids);
        QVERIFY(store.thumbnailsPending());
        PK_TRY_VERIFY(CWorkPool::background().givingWay() > 0);
        QCOMPARE(made.load(), 0);
        QVERIFY(pkCacheFiles(thumbs).isEmpty());
        command.open();
        windowWork.wait();
        waitForThumbnails(&store);
        QCOMPARE(made.load(), 12);
        QCOMPARE(pkCacheFiles(thumbs).size(), 12);
    }

    // Through the main window: a picture replaced while the check is held
    // shows as it is now once the check is taken over; a save meanwhile
    // changes nothing of that.
    void aPictureReplacedOrASaveDuringTheCheckInTheWindow()
    {
        writeBooks(60);
        std::unique_ptr<PK> window = windowWithCache();
        QVERIFY(window);
        CVuzerized *c = window->m_controller;
        CItemTable *table = c->m_listWidget->m_table;

        CCheckHold hold(CThumbCheck::kBeforeListing);
        open(c);
        // The window starts it once the list was drawn.
        PK_TRY_VERIFY(hold.came() >= 1);
        QCoreApplication::processEvents();
        QVERIFY(pkDarkRedPixels(pictureCell(table, 0)) > 20);
        const QString before = c->m_storage->genNamebyID(1);
        QVERIFY(pkWriteCover(pictures(), 1, Qt::blue, QFileInfo(picture(1)).lastModified().addDays(3)));
        c->m_localRes->modified = true;
        c->m_actSave->trigger();
        PK_TRY_VERIFY(!c->m_localRes->modified && !c->m_saveRunning);
        QVERIFY(c->m_storage->isThumbCheckPending());

        hold.release();
        waitForThumbnails(c->m_storage);
        QCoreApplication::processEvents();
        const QImage cell = pictureCell(table, 0);
        QVERIFY2(pkPixelsNear(cell, Qt::blue) > 20, qPrintable(QString::number(pkPixelsNear(cell, Qt::blue))));
        QCOMPARE(pkDarkRedPixels(cell), 0);
        QVERIFY(!QFileInfo::exists(before));
        QVERIFY(pkDarkRedPixels(pictureCell(table, 1)) > 20);
        QCOMPARE(pkCacheFiles(c->m_storage->settings.thumbFolder).size(), 60);
    }

    // A site export while the check runs waits for it (the window goes on
    // meanwhile) and gives every row its thumbnail, drawn from its cover.
    void aSiteExportWaitsForTheCheck()
    {
        writeBooks(30);
        std::unique_ptr<PK> window = windowWithCache();
        QVERIFY(window);
        CVuzerized *c = window->m_controller;

        CCheckHold hold(CThumbCheck::kBeforeListing);
        open(c);
        // The window starts it once the list was drawn.
        PK_TRY_VERIFY(hold.came() >= 1);
        QVERIFY(c->m_storage->isThumbCheckPending());
        const QString site = m_dir->path() + QStringLiteral("/site");
        QVERIFY(QDir().mkpath(site));
        CUiSeam::setScriptedPaths({{site}});
        // No row chosen: every row goes, without a question.
        c->m_listWidget->m_table->clearSelection();
        // The check goes on once the export waits for it (its wait is on
        // the pool, under the check's name): an export that went on without
        // waiting would end with the check still held.
        std::atomic<bool> released{false};
        CWorkerTask::setWorkHook([&hold, &released](const QString &name) {
            if (name == QLatin1String("picture cache check")) {
                released = true;
                hold.release();
            }
        });
        auto unhook = qScopeGuard([] { CWorkerTask::setWorkHook(nullptr); });
        c->genHTMLReport(false);
        CWorkerTask::setWorkHook(nullptr);
        QVERIFY2(released, CInfoDlgWin::askedBoxes().isEmpty() ? "" : qPrintable(CInfoDlgWin::askedBoxes().first().text));
        QVERIFY(!c->m_storage->isThumbCheckPending());
        QCOMPARE(c->m_storage->thumbFileNames.size(), 30);
        const QString images = site + QStringLiteral("/items/images/");
        PK_TRY_VERIFY(QFileInfo::exists(images + QStringLiteral("thumb290.jpg")));
        for (int position = 0; position < 30; ++position) {
            const QImage thumb(images + QStringLiteral("thumb%1%2.jpg").arg(position).arg(0));
            QVERIFY2(pkDarkRedPixels(thumb) > thumb.width() * thumb.height() / 2, qPrintable(QString::number(position)));
        }
        // No row stands for an item without thumbnails.
        QFile index(site + QStringLiteral("/index.html"));
        QVERIFY(index.open(QIODevice::ReadOnly));
        QVERIFY(!index.readAll().contains("thumb-noimage"));
    }

    // The category tree's titles are made once the list was drawn: when
    // the list first paints, no title order is made for the new items; the
    // tree comes after, in title order. A grouping chosen while the titles
    // are being made waits for them.
    void theTreesTitlesAreMadeAfterTheListPaints()
    {
        writeBooks(80, true);
        std::unique_ptr<PK> window = pkShowBrowseWindow();
        QVERIFY(window);
        CVuzerized *c = window->m_controller;
        CItemTable *table = c->m_listWidget->m_table;
        CCategoryList *tree = c->m_categoryList;
        bool titlesAtPaint = true;
        bool painted = false;
        CPaintWatch firstPaint;
        open(c);
        QCOMPARE(table->rowCount(), 80);
        // The open made no title order for the new items, nor started one.
        QCOMPARE(tree->orderedTitleCount(), 0);
        QVERIFY(tree->isUpdatePending());
        QVERIFY(!tree->isWaitingForTitles());
        // The window's next paint of the list comes before they are begun.
        firstPaint.onPaint = [&] {
            if (painted)
                return;
            painted = true;
            titlesAtPaint = tree->isWaitingForTitles() || tree->orderedTitleCount() > 0;
        };
        table->viewport()->installEventFilter(&firstPaint);
        table->viewport()->update();
        PK_TRY_VERIFY(painted);
        QVERIFY(!titlesAtPaint);
        // The grouping is chosen again as soon as the titles are being made.
        PK_TRY_VERIFY(tree->isWaitingForTitles() || tree->orderedTitleCount() == 80);
        tree->OnCatChange();
        QCOMPARE(tree->orderedTitleCount(), 80);
        PK_TRY_VERIFY(!c->hasPendingOpenWork());
        QVERIFY(tree->categoryModel->nodeCount() >= 1);
        // Leaves in title order: the items backwards.
        const QVector<int> leaves = tree->categoryModel->node(0).leaves;
        QVERIFY(!leaves.isEmpty());
        for (int k = 1; k < leaves.size(); ++k)
            QVERIFY(leaves.at(k) < leaves.at(k - 1));
    }
};

PK_TEST_MAIN(TestOpenPaintsFirst)
#include "tst_openpaintsfirst.moc"
