// The save writes on a worker thread: the window's events keep running while
// the file is written, nothing changes the collection meanwhile (the quick
// search's pause waits), Cancel stops the save without touching the file, and
// the template designer's Ok with a save that fails shows the new fields
// from memory and keeps the collection marked modified.
#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>

#include <atomic>

#include "categories/categorylist.h"
#include "collection/collectionwritetask.h"
#include "collection/storage.h"
#include "collectionfiles.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "itemcommandsfixture.h"
#include "platform/filereplace.h"
#include "platform/progresssink.h"
#include "testenv.h"
#include "widgets/progressdialog.h"

namespace {

typedef CItemCommandsFixture F;

// What the window's thread did while the worker waited in its hook.
std::atomic<bool> g_windowTurned{false};
std::atomic<bool> g_turnSeenByWorker{false};

// The worker waits until the window's thread has run an event of its own:
// only then does the exchange go on. The turn decides; the event ceiling
// only ends a wait for a turn that never comes.
void waitForWindowTurn(int step)
{
    if (step != 0)
        return;
    QElapsedTimer waited;
    waited.start();
    while (!g_windowTurned.load() && waited.elapsed() < kPkEventCeilingMs)
        QThread::msleep(1);
    g_turnSeenByWorker.store(g_windowTurned.load());
}

// The worker waits until the shown progress's Cancel reached it (the event
// ceiling only ends a wait for a Cancel that never comes).
void waitForCancel(CProgressSink &progress)
{
    QElapsedTimer waited;
    waited.start();
    while (!progress.progressCanceled() && waited.elapsed() < kPkEventCeilingMs)
        QThread::msleep(1);
}

QStringList titlesIn(const QString &path)
{
    CDataFile data(nullptr, nullptr, false);
    if (!loadCollection(data, path))
        return {QStringLiteral("<unreadable>")};
    QStringList titles;
    for (const CDataFile::slinedata *item : qAsConst(data.doc.items))
        titles << *item->values.at(F::FTitle).text();
    return titles;
}

QStringList headerTitles(CItemTable *table)
{
    QStringList titles;
    const QHeaderView *header = table->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            titles << table->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

int columnTitled(CItemTable *table, const QString &title)
{
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        if (table->model()->headerData(c, Qt::Horizontal).toString() == title)
            return c;
    }
    return -1;
}

} // namespace

class TestSaveWriter : public QObject
{
    Q_OBJECT

    F m;

private slots:
    void init()
    {
        g_windowTurned.store(false);
        g_turnSeenByWorker.store(false);
        m.setUp();
        m.writeAndOpen(3);
    }
    void cleanup()
    {
        duSetReplaceHook(nullptr);
        CCollectionWriteTask::setWrittenHook(nullptr);
        m.tearDown();
    }

    // The Save command: the worker holds the exchange until the window's
    // thread ran a timer of its own, so the save ends only if the window
    // kept answering. Every step of the safe save still happens.
    void windowAnswersDuringSave()
    {
        CVuzerized *c = m.c();
        *m.data()->doc.items.at(0)->values[F::FTitle].text() = QStringLiteral("Changed");
        c->m_localRes->modified = true;
        bool busyMeanwhile = false;
        // Posted: it runs at the first turn of the window's loop during the
        // save, whenever that comes; no clock is involved.
        QTimer::singleShot(0, c, [&] {
            busyMeanwhile = c->m_busy && c->m_saveRunning;
            g_windowTurned.store(true);
        });
        duSetReplaceHook(waitForWindowTurn);
        c->m_actSave->trigger();

        QVERIFY(g_turnSeenByWorker.load());
        QVERIFY(busyMeanwhile);
        QVERIFY(!c->m_busy);
        QVERIFY(!c->m_localRes->modified);
        QVERIFY(askedTexts().isEmpty());
        QCOMPARE(titlesIn(m.file()), QStringList({"Changed", "Item 02", "Item 03"}));
        // The previous version is kept beside it; no temporary file is left.
        QCOMPARE(titlesIn(m.file() + QStringLiteral(".000")),
                 QStringList({"Item 01", "Item 02", "Item 03"}));
        QVERIFY(!QFileInfo::exists(m.file() + QStringLiteral(".tmp")));
        QCOMPARE(c->m_statusWidget->m_messages.first().text,
                 QStringLiteral("Saving database...done"));
    }

    // While the file is written, the quick search's pause does not rebuild
    // the list (that would change the collection's stored view state under
    // the writer); it comes once the save is done.
    void searchPauseWaitsForTheSave()
    {
        CVuzerized *c = m.c();
        c->m_localRes->modified = true;
        int rowsMeanwhile = -1;
        bool pausePending = false;
        // Posted: it runs at the first turn of the window's loop during the
        // save; no clock is involved.
        QTimer::singleShot(0, c, [&] {
            c->slotOnSearch(QStringLiteral("Item 02"));
            QTimerEvent pause(c->m_searchTimerId);
            QCoreApplication::sendEvent(c, &pause);
            rowsMeanwhile = m.table()->rowCount();
            pausePending = c->m_searchTimerId != -1;
            g_windowTurned.store(true);
        });
        duSetReplaceHook(waitForWindowTurn);
        QVERIFY(c->saveDocument(false));
        QVERIFY(g_turnSeenByWorker.load());
        QCOMPARE(rowsMeanwhile, 3);
        QVERIFY(pausePending);
        PK_TRY_COMPARE(m.table()->rowCount(), 1);
        QCOMPARE(m.titleAt(0), QStringLiteral("Item 02"));
    }

    // Cancel in the save's progress window: no message box, the collection
    // stays marked modified and its file, with no previous version made and
    // no temporary file left.
    void cancelKeepsEverything()
    {
        CVuzerized *c = m.c();
        *m.data()->doc.items.at(1)->values[F::FTitle].text() = QStringLiteral("Unsaved");
        c->m_localRes->modified = true;
        const QByteArray before = readFile(m.file());
        QTimer clicker;
        clicker.setInterval(20);
        connect(&clicker, &QTimer::timeout, c, [&] {
            // The save's progress window once it shows (the main window
            // itself is not shown in this test).
            for (CProgressDialog *progress : c->findChildren<CProgressDialog *>()) {
                if (!progress->isHidden()) {
                    clicker.stop();
                    // The window as the user sees it, for a person to look at.
                    const QByteArray shots = qgetenv("PK_SCREENSHOT_DIR");
                    if (!shots.isEmpty())
                        progress->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/save-progress.png"));
                    QTest::mouseClick(progress->m_cancelButton, Qt::LeftButton);
                    return;
                }
            }
        });
        clicker.start();
        CCollectionWriteTask::setWrittenHook(waitForCancel);
        c->m_actSave->trigger();

        QVERIFY(!clicker.isActive());
        QVERIFY(askedTexts().isEmpty());
        QVERIFY(c->m_localRes->modified);
        QVERIFY(!c->m_busy);
        QCOMPARE(readFile(m.file()), before);
        QVERIFY(!QFileInfo::exists(m.file() + QStringLiteral(".000")));
        QVERIFY(!QFileInfo::exists(m.file() + QStringLiteral(".tmp")));
        QCOMPARE(c->m_statusWidget->m_messages.first().text, QStringLiteral("Saving canceled"));
        // A later save writes the changes.
        CCollectionWriteTask::setWrittenHook(nullptr);
        QVERIFY(c->saveDocument(false));
        QCOMPARE(titlesIn(m.file()), QStringList({"Item 01", "Unsaved", "Item 03"}));
    }

    // The clean-up after a save: what it deletes is looked for while the
    // file is written, but nothing goes unless the new file took the old
    // one's place. A save removes the picture the replaced previous version
    // named and nothing names now, and its cache file, and keeps the
    // referenced ones; a cancelled save removes nothing.
    void cleanUpFollowsTheReplacedFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("saved") << false;
        QTest::newRow("canceled") << true;
    }
    void cleanUpFollowsTheReplacedFile()
    {
        QFETCH(bool, cancel);
        CVuzerized *c = m.c();
        CDataFile *data = m.data();
        SDTImageList *pictures = data->doc.items.at(0)->values[F::FImages].imageList();
        QVERIFY(pictures);
        pictures->images = {idNameImg(0x11, QString(""))};
        const QString pictureFolder = data->storage->settings.imageFolder;
        const QString cacheFolder = data->storage->settings.thumbFolder;
        QVERIFY(!pictureFolder.isEmpty() && QDir().mkpath(pictureFolder));
        QVERIFY(cacheFolder.endsWith(QStringLiteral(".cch/")) && QDir().mkpath(cacheFolder));
        const QString used = pictureFolder + QStringLiteral("img00000011.jpg");
        const QString unused = pictureFolder + QStringLiteral("img000000ff.jpg");
        auto cacheName = [&cacheFolder](int id) {
            return cacheFolder + QStringLiteral("ij") + QString(32, QLatin1Char('b'))
                   + QStringLiteral("%1").arg(id, 16, 16, QLatin1Char('0'));
        };
        for (const QString &file : {used, unused, cacheName(0x11), cacheName(0xff)})
            QVERIFY(writeFile(file, QByteArrayLiteral("x")));
        // The unused picture was named until the save before last: the
        // previous version this save replaces names it, and only a picture
        // a replaced version named may go.
        pictures->images.append(idNameImg(0xff, QString("")));
        QVERIFY(c->saveDocument(false));
        pictures->images = {idNameImg(0x11, QString(""))};
        QVERIFY(c->saveDocument(false));
        QVERIFY(QFileInfo::exists(unused));
        QVERIFY(writeFile(cacheName(0xff), QByteArrayLiteral("x")));
        c->m_localRes->modified = true;

        if (cancel) {
            QTimer clicker;
            clicker.setInterval(20);
            connect(&clicker, &QTimer::timeout, c, [&] {
                for (CProgressDialog *progress : c->findChildren<CProgressDialog *>()) {
                    if (!progress->isHidden()) {
                        clicker.stop();
                        QTest::mouseClick(progress->m_cancelButton, Qt::LeftButton);
                        return;
                    }
                }
            });
            clicker.start();
            CCollectionWriteTask::setWrittenHook(waitForCancel);
            QVERIFY(!c->OnSaveDoc());
            QVERIFY(!clicker.isActive());
        } else {
            QVERIFY(c->OnSaveDoc());
        }
        QCOMPARE(c->m_localRes->modified, cancel);
        QVERIFY(QFileInfo::exists(used));
        QVERIFY(QFileInfo::exists(cacheName(0x11)));
        // A picture no file names waits its week, saved or not; a cache
        // file goes with the save.
        QVERIFY(QFileInfo::exists(unused));
        QCOMPARE(QFileInfo::exists(cacheName(0xff)), cancel);
    }

    // The designer's Ok when the save fails (the collection's folder became a
    // plain file): the collection in memory has the new fields, so the list
    // columns, the entry form and the category tree show them, and the
    // collection stays marked modified; the file keeps the old template.
    void designerOkWithFailedSave()
    {
        CVuzerized *c = m.c();
        CItemTable *table = m.table();
        QCOMPARE(headerTitles(table), QStringList({"title", "price", "count", "id", "thumb"}));
        const QString plain = m.path(QStringLiteral("plain"));
        {
            QFile file(plain);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QByteArray before = readFile(m.file());
        m.data()->folder = plain;

        CUiSeam::setDialogHandler([](QDialog *dialog) {
            CTmplEditorWin *designer = qobject_cast<CTmplEditorWin *>(dialog);
            if (!designer)
                return false;
            QVector<CDataFile::sdtype> &fields = designer->m_content->m_fields;
            // "price" goes: "count" moves into its position.
            fields.remove(F::FPrice);
            CDataFile::sdtype shelf;
            shelf.type = CDataFile::DT_CATEGORY;
            shelf.fieldId = QStringLiteral("shelf");
            shelf.title = QStringLiteral("Shelf");
            shelf.page = 1;
            shelf.cellPos[0] = 1 | (33 << 8);
            shelf.cellSize[0] = 20 | (2 << 8);
            shelf.cellPos[1] = 1 | (35 << 8);
            shelf.cellSize[1] = 40 | (3 << 8);
            shelf.listAvailable = 1;
            shelf.listPos = 5;
            fields.append(shelf);
            designer->m_content->OnOk();
            return true;
        });
        // Change the template? Apply? Then the save's error box.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0),
                                         CInfoDlgWin::sAnswer(0)});
        c->m_actEditTemplate->trigger();
        CUiSeam::setDialogHandler(nullptr);

        QCOMPARE(askedTexts().last(), QStringLiteral("Error: Can't save DB!\r\nThe folder does not exist."));
        QVERIFY(c->m_localRes->modified);
        QCOMPARE(m.data()->indexByFieldID(QStringLiteral("price")), -1);
        QCOMPARE(readFile(m.file()), before);

        // The list: the new columns, each with its own field's values.
        QStringList shown = headerTitles(table);
        shown.sort();
        QCOMPARE(shown, QStringList({"Shelf", "count", "id", "thumb", "title"}));
        const int count = columnTitled(table, QStringLiteral("count"));
        QVERIFY(count >= 0);
        QStringList counts;
        for (int row = 0; row < table->rowCount(); ++row)
            counts << table->model()->index(row, count).data().toString();
        counts.sort();
        QCOMPARE(counts, QStringList({"0", "1", "2"}));
        // The entry form: one title label per field on a page.
        QStringList labels;
        for (const CEntryDlg::sfwidgets &placed : qAsConst(c->m_entryForm->m_dlg->m_fieldWidgets)) {
            if (QLabel *label = qobject_cast<QLabel *>(placed.widgets.value(0)))
                labels << label->text();
        }
        QVERIFY2(labels.contains(QStringLiteral("Shelf")), qPrintable(labels.join(", ")));
        QVERIFY2(!labels.contains(QStringLiteral("price")), qPrintable(labels.join(", ")));
        // The category tree offers the new Category field.
        PK_TRY_WORK_VERIFY(!c->hasPendingListWork());
        QVERIFY(c->m_categoryList->fieldTitles.contains(QStringLiteral("Shelf")));
    }
};

PK_TEST_MAIN(TestSaveWriter)
#include "tst_savewriter.moc"
