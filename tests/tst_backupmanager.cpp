// The backup manager: the backups of a folder listed for all collections and
// for one, unreadable ones left out, another folder chosen, the restore and
// its answers; on the main window, the save question, the reload after a
// restore and the automatic backup of the open road; a restore over a
// collection another program has open; and the chooser's button that opens
// the manager.

#include "testenv.h"

#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QScopedPointer>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>

#include "settings/appsettings.h"
#include "collection/collectionlock.h"
#include "collectionchild.h"
#include "collectionfiles.h"
#include "picturecollection.h"
#include "collections/backupmanagerdlg.h"
#include "collections/backupmanagerdlgwin.h"
#include "collection/datafile.h"
#include "widgets/elistwidget.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "collections/openfiledlg.h"
#include "collections/openfiledlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "collection/storage.h"
#include "widgets/toolbutton.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

// In the scripts below Answer(0) accepts a box and Answer(-1) declines it. A list as second
// argument gives the texts typed into the box's fields, and Answer::Closed is a box shut without
// an answer.
typedef CInfoDlgWin::sAnswer Answer;

namespace {
// Items carry the static ids 1, 2, ...
bool writeCollection(const QString &path, const QString &title, const QString &identity, int items)
{
    // Built without storage or settings, so the files the tests write do not depend on the state
    // of m_storage, m_settings or an open window.
    CDataFile data(nullptr, nullptr, false);
    fillTitleCollection(data, title, identity, items);
    for (int i = 0; i < items; ++i)
        data.doc.items[i]->staticId = i + 1;
    return saveCollection(data, path);
}

// Entries in the order shown. Tests compare the whole list, so the order of the collections and
// the place of "All" at the end are checked too.
QStringList comboTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Titles of the shown backups (the text up to its "(").
QStringList shownTitles(const QListWidget *list)
{
    QStringList titles;
    for (int i = 0; i < list->count(); ++i) {
        // "Veruz 1(...)" becomes "Veruz 1". A text without "(" gives -1 from indexOf, and left(-1)
        // keeps it whole, so a badly formed row shows up in the comparison instead of vanishing.
        const QString text = list->item(i)->text();
        titles << text.left(text.indexOf(QLatin1Char('(')));
    }
    // Sorted because the callers check which backups are listed, not the order of the rows.
    titles.sort();
    return titles;
}

} // namespace

// Tests of the manager alone use m_data and m_settings, while those of the main window use
// m_window and its controller's own settings and data file. Boxes and path choosers are answered
// from scripts, and modal windows are worked by a CModalDriver that has to be started before the
// call that opens them. Everything on disk lies under m_dir, which is new for each test.
class TestBackupManager : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> m_dir;
    // Lent to m_data as a raw pointer, as m_storage is, so both must outlive it. PK is built
    // without it: a test on the main window changes c->m_settings instead.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CStorage> m_storage;
    QScopedPointer<CDataFile> m_data;
    // Null unless the test opens a main window. It keeps files under m_dir open, so it has to go
    // before that folder does.
    std::unique_ptr<PK> m_window;

    // The relative part is appended unchanged, so a closing slash survives. The tests of
    // backupFolder compare with it.
    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }

    // A backup folder: automatic backups 0 to 2 and one manual backup of
    // "Veruz", one of "Other", and two folders named like backups whose
    // collection file is damaged or missing.
    void makeBackups()
    {
        // The title and the item count both tell which backup was read: "Veruz 0" has one item,
        // "Veruz 1" two and "Veruz 2" three.
        for (int k = 0; k < 3; ++k)
            QVERIFY(writeCollection(path("backups/veruz.qvd%1/veruz.qvd").arg(k),
                                    QStringLiteral("Veruz %1").arg(k), "1d", k + 1));
        // Same identity as the automatic backups but another file name, which is what keeps it out
        // of the list for "Veruz" alone.
        QVERIFY(writeCollection(path("backups/veruz_5fee6600.qvd0/veruz_5fee6600.qvd"), "Veruz manual",
                                "1d", 1));
        QVERIFY(writeCollection(path("backups/other.qvd0/other.qvd"), "Other 0", "2e", 1));
        // With this one and the empty folder there are seven backup folders, of which three
        // automatic, one manual and one of "Other" can be read. That is the five the listing tests
        // expect.
        QVERIFY(writeFile(path("backups/broken.qvd0/broken.qvd"), "not a collection"));
        QVERIFY(QDir().mkpath(path("backups/empty.qvd0")));
        // Nine items, more than any backup has, so a collection still in memory cannot be mistaken
        // for a restored one.
        QVERIFY(writeCollection(path("c/veruz.qvd"), "Veruz", "1d", 9));
        QVERIFY(writeCollection(path("o/other.qvd"), "Other", "2e", 1));
    }

    // Window with its list filled but not shown. It has no parent, so the caller owns it.
    // knownCollections and the backup folder must be set before the call, since the entries are
    // read from them here.
    CBackupManagerDlgWin *newManager()
    {
        CBackupManagerDlgWin *window =
            new CBackupManagerDlgWin(m_data.data(), m_settings.data(), nullptr);
        window->m_pDlg->checkDir(QString());
        return window;
    }

    // A main window with c/veruz.qvd open, the backups of "backups/" and no
    // automatic ones, knowing the collections known.
    CVuzerized *openMainWindow(const QStringList &known)
    {
        // The startup timer is stopped at once, so that it cannot fire later while a modal window
        // runs the event loop and disturb what the test has set up.
        m_window.reset(new PK);
        CVuzerized *c = m_window->m_controller;
        if (c->m_startupTimer)
            c->m_startupTimer->stop();
        // All settings are in place before OnOpenDoc, which opens the file named by fileName and
        // folder. Zero backups kept means the opening adds nothing to the five backups the tests
        // count.
        c->m_settings->backupFolder = path("backups/");
        c->m_settings->backupsKept = 0;
        c->m_settings->knownCollections = known;
        c->m_dataFile->fileName = QStringLiteral("veruz.qvd");
        c->m_dataFile->folder = path("c");
        c->OnOpenDoc(true);
        return c;
    }

    // Chooses the backup titled title in the manager's window.
    static void selectBackup(QWidget *window, const QString &title)
    {
        // window must hold a CBackupManagerDlg, as the pointer is used unchecked. Without a
        // matching row the current one stays as it was, and with several the last one wins.
        CBackupManagerDlg *dlg = window->findChild<CBackupManagerDlg *>();
        for (int i = 0; i < dlg->m_list->count(); ++i) {
            // The "(" ends the title, so "Veruz" does not match "Veruz 2(...)" and "Veruz 1" would
            // not match "Veruz 10(...)".
            if (dlg->m_list->item(i)->text().startsWith(title + QLatin1Char('(')))
                dlg->m_list->setCurrentRow(i);
        }
    }

    // file (three items naming pictures 1 to 3) and its backup (two items
    // naming pictures 1 and 2), with their pictures.
    void writeCollectionAndBackup(const QString &file)
    {
        writePictureCollection(file, 3, 5, {{1}, {2}, {3}});
        writePictureCollection(path("backups/veruz.qvd0/veruz.qvd"), 2, 5, {{1}, {2}});
        // The contents differ, so a picture shows which side it came from. Picture 3 exists only
        // beside the collection: for id 3 the test "id > 2" is already true and no backup file is
        // written.
        for (int id = 1; id <= 3; ++id) {
            QVERIFY(writeFile(path("c/veruz/") + pictureName(id), "current"));
            QVERIFY(id > 2 || writeFile(path("backups/veruz.qvd0/veruz/") + pictureName(id), "backup"));
        }
    }

private slots:
    void init()
    {
        // Setting the answers also starts the list of asked boxes afresh. Tests rely on this when
        // they count the boxes after each new script.
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        // Removed before and after each test, so that no window starts from settings another test
        // left behind.
        QFile::remove(PK::settingsFilePath());
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // Settings and storage first, because CDataFile takes pointers to both.
        m_settings.reset(new CAppSettings);
        m_settings->knownCollections.clear();
        m_settings->backupFolder = path("backups/");
        m_settings->backupsKept = 3;
        m_storage.reset(new CStorage(nullptr, CStorageSettings()));
        m_data.reset(new CDataFile(m_storage.data(), m_settings.data(), false));
    }
    void cleanup()
    {
        // The reverse of the order in init: the window and m_data go before what they use, and the
        // folder after everything that may have files in it. The scripts stay until the window is
        // gone, so a box asked on closing would still be a scripted one.
        m_window.reset();
        m_data.reset();
        m_storage.reset();
        m_settings.reset();
        m_dir.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    // ---- Listing ----

    void allAndOneCollection()
    {
        makeBackups();
        // missing.qvd does not exist and must get no entry in the combo box: three known
        // collections give "Veruz", "Other" and "All".
        m_settings->knownCollections = QStringList{path("c/veruz.qvd"), path("missing.qvd"),
                                                   path("o/other.qvd")};
        QScopedPointer<CBackupManagerDlgWin> window(newManager());
        CBackupManagerDlg *dlg = window->m_pDlg;
        QCOMPARE(window->windowTitle(), QStringLiteral("Backup Manager"));
        QCOMPARE(window->size(), QSize(400, 500));
        QCOMPARE(dlg->m_restoreButton->geometry(), QRect(10, 470, 185, 20));
        QCOMPARE(dlg->m_restorePathButton->geometry(), QRect(205, 470, 185, 20));

        QCOMPARE(comboTexts(dlg->m_combo), QStringList({"Veruz", "Other", "All"}));
        QCOMPARE(dlg->m_combo->currentIndex(), 2);
        // "All" is marked by the value 1000 instead of its own index, here 2.
        QCOMPARE(dlg->m_combo->itemData(2).toInt(), 1000);
        QCOMPARE(dlg->m_backups.size(), 5);
        QCOMPARE(shownTitles(dlg->m_list),
                 QStringList({"Other 0", "Veruz 0", "Veruz 1", "Veruz 2", "Veruz manual"}));
        const QListWidgetItem *item = dlg->m_list->item(0);
        QVERIFY(item->text().endsWith(QLatin1Char(')')));
        QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Each row carries its index in m_backups. The row number cannot serve for that, since
        // choosing one collection leaves rows out.
        const int position = item->data(Qt::UserRole).toInt();
        QVERIFY(item->text().startsWith(dlg->m_backups.at(position).title + QLatin1Char('(')));

        // One collection: its automatic backups only (a manual one has another name).
        dlg->m_combo->setCurrentIndex(0);
        QCOMPARE(shownTitles(dlg->m_list), QStringList({"Veruz 0", "Veruz 1", "Veruz 2"}));
        dlg->m_combo->setCurrentIndex(1);
        QCOMPARE(shownTitles(dlg->m_list), QStringList({"Other 0"}));
        dlg->m_combo->setCurrentIndex(2);
        QCOMPARE(dlg->m_list->count(), 5);
    }

    void withoutKnownCollections()
    {
        // knownCollections is empty after init. The backups are found by reading the folder, so
        // all five are listed although no collection is known for them.
        makeBackups();
        QScopedPointer<CBackupManagerDlgWin> window(newManager());
        QCOMPARE(comboTexts(window->m_pDlg->m_combo), QStringList({"All"}));
        QCOMPARE(window->m_pDlg->m_list->count(), 5);
    }

    void restoreFromCustomPath()
    {
        makeBackups();
        QVERIFY(writeCollection(path("elsewhere/book.qvd0/book.qvd"), "Book 0", "3f", 1));
        m_settings->knownCollections = QStringList{path("c/veruz.qvd")};
        QScopedPointer<CBackupManagerDlgWin> window(newManager());
        CBackupManagerDlg *dlg = window->m_pDlg;
        // Starting from the list of one collection, with three rows, shows whether a chooser left
        // without a folder changes the choice or the list.
        dlg->m_combo->setCurrentIndex(0);

        CUiSeam::addScriptedPath(QString());
        dlg->OnRestoreFromPath();
        QCOMPARE(dlg->m_list->count(), 3);
        QCOMPARE(CUiSeam::calls().last().caption, QStringLiteral("Restore from custom path"));
        QCOMPARE(CUiSeam::calls().last().dir, path("backups/"));

        CUiSeam::addScriptedPath(path("elsewhere"));
        dlg->OnRestoreFromPath();
        QCOMPARE(shownTitles(dlg->m_list), QStringList({"Book 0"}));
        // Choosing a folder moves the combo box to its last entry, "All". "Book" belongs to no
        // known collection, so it would not be listed under "Veruz".
        QCOMPARE(dlg->m_combo->currentIndex(), dlg->m_combo->count() - 1);
    }

    // ---- Restoring ----

    void restoreAnswers()
    {
        makeBackups();
        m_settings->knownCollections = QStringList{path("c/veruz.qvd")};
        QScopedPointer<CBackupManagerDlgWin> window(newManager());
        CBackupManagerDlg *dlg = window->m_pDlg;

        // Nothing chosen: nothing happens.
        dlg->OnRestore();
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());

        dlg->m_combo->setCurrentIndex(0);
        QListWidgetItem *chosen = nullptr;
        // Looked up by title, as the order of the rows is not something this test fixes.
        for (int i = 0; i < dlg->m_list->count(); ++i) {
            if (dlg->m_list->item(i)->text().startsWith(QStringLiteral("Veruz 1(")))
                chosen = dlg->m_list->item(i);
        }
        QVERIFY(chosen);
        dlg->m_list->setCurrentItem(chosen);

        // Declined: the file keeps its title and m_result stays 0, so the same choice can be
        // restored in the next step.
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        dlg->OnRestore();
        QCOMPARE(askedTexts(), QStringList({"Warning: Your current database will be overwritten!\r\n"
                                            "Would you like to proceed with previous DB restoration?"}));
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Veruz"));
        QCOMPARE(dlg->m_result, 0);

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        // Shown first, because a window never shown would pass the check below without OnRestore
        // having closed it.
        window->show();
        dlg->OnRestore();
        QCOMPARE(dlg->m_result, 1);
        QVERIFY(!window->isVisible());
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Veruz 1"));
    }

    void multipleCopies()
    {
        makeBackups();
        // Same file name and identity as c/veruz.qvd, so the backup fits two known collections and
        // does not tell which one to replace.
        QVERIFY(writeCollection(path("d/veruz.qvd"), "Veruz copy", "1d", 2));
        m_settings->knownCollections = QStringList{path("c/veruz.qvd"), path("d/veruz.qvd")};
        QScopedPointer<CBackupManagerDlgWin> window(newManager());
        CBackupManagerDlg *dlg = window->m_pDlg;
        dlg->m_combo->setCurrentIndex(0);
        dlg->m_list->setCurrentRow(0);
        window->show();
        // The first answer agrees to the overwriting, the second dismisses the information box.
        // The window closes as after a restore, but m_result stays 0 and neither copy is touched.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        dlg->OnRestore();
        QCOMPARE(askedTexts().last(), QStringLiteral("Information: Multiple Copies of same database "
                                                     "detected!\nSelect/Open your database before "
                                                     "restoring DB!"));
        QCOMPARE(dlg->m_result, 0);
        QVERIFY(!window->isVisible());
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Veruz"));
        QCOMPARE(titleOf(path("d/veruz.qvd")), QStringLiteral("Veruz copy"));
    }

    // ---- On the main window ----

    void mainWindowReloadsAfterRestore()
    {
        makeBackups();
        CVuzerized *c = openMainWindow(QStringList{path("c/veruz.qvd")});
        QCOMPARE(c->m_doc->title, QStringLiteral("Veruz"));
        QCOMPARE(c->m_doc->items.size(), 9);
        // Without unsaved changes there would be no save question, and the first scripted answer
        // would go to the wrong box.
        c->m_localRes->modified = true;

        CInfoDlgWin::setScriptedAnswers({Answer(-1), Answer(0)}); // don't save; restore
        bool busyMeanwhile = false;
        // OnBackupManager does not return until the manager is closed, so the steps are queued and
        // the driver started beforehand. m_busy can only be seen set from within such a step.
        CModalDriver driver;
        driver.act(
                  [&busyMeanwhile, c](QWidget *w) {
                      busyMeanwhile = c->m_busy;
                      selectBackup(w, QStringLiteral("Veruz 2"));
                  },
                  "Backup Manager")
            .click("Restore DB", "Backup Manager");
        driver.start();
        c->OnBackupManager();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(busyMeanwhile);
        QCOMPARE(askedTexts().first(), QStringLiteral("Warning: All unsaved data will be lost!\r\n"
                                                      "Would you like to save changes?"));
        // Restored on disk and read again.
        QCOMPARE(titleOf(path("c/veruz.qvd")), QStringLiteral("Veruz 2"));
        QCOMPARE(c->m_doc->title, QStringLiteral("Veruz 2"));
        // Three items are those of "Veruz 2"; nine would mean that the window still shows the
        // collection it had before.
        QCOMPARE(c->m_doc->items.size(), 3);
        QCOMPARE(c->m_statusWidget->m_messages.first().text, QStringLiteral("Backup database restored!"));
        QVERIFY(!c->m_busy);
    }

    void restoreOverACollectionOpenedAnyway_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << -1;
        QTest::newRow("Yes") << 0;
    }
    // The window holds the collection's lock; another program (of another
    // home) opened it anyway and holds only the use of its picture folder,
    // where it gave two new pictures numbers. A restore over the collection
    // asks about replacing it first; No leaves everything as it was. Yes
    // restores, and the restored folder gives neither of those numbers
    // again.
    void restoreOverACollectionOpenedAnyway()
    {
        QFETCH(int, answer);
        const QString file = path("c/veruz.qvd");
        writeCollectionAndBackup(file);
        CVuzerized *c = openMainWindow(QStringList{file});
        // The window opened the collection first and so holds the lock. The child started next
        // gets only the use of the picture folder, which its answer "not held" confirms.
        QVERIFY(c->m_collectionLock && c->m_collectionLock->held());
        CCollectionChild other;
        QVERIFY(other.start(file, QString(), m_dir->path(), path("other-home")));
        QVERIFY(other.waitReady());
        other.send("lock");
        QCOMPARE(other.nextLine(), QByteArray("not held"));
        int highest = 0;
        // Items 0 and 1 get a new picture each. The answer is "covered " and the picture's name,
        // so mid(8) leaves the name, from which the number is taken.
        for (int item : {0, 1}) {
            other.send("cover " + QByteArray::number(item));
            const QByteArray covered = other.nextLine();
            QVERIFY2(covered.startsWith("covered "), covered.constData());
            highest = qMax(highest, pictureIdOf(QString::fromUtf8(covered.mid(8))));
        }
        // Numbers 1 to 3 are taken by the collection's own pictures, so the new ones must lie
        // above them. Otherwise the last check of this test would prove nothing.
        QVERIFY(highest > 3);
        // Taken after the other program has added its pictures, so that a declined restore is
        // compared with the folder as it was just before.
        const QStringList files = fileTree(path("c"));
        const QByteArray before = readFile(file);

        CInfoDlgWin::setScriptedAnswers({Answer(answer)});
        // Called directly, without the manager, so its question about overwriting does not come
        // and one answer is enough. The result is 0 for a restore and -1 when declined.
        const int restored = CVuzerized::restoreBackup(c->m_dataFile, path("backups/veruz.qvd0/veruz.qvd"));
        QCOMPARE(askedTexts(), QStringList({QStringLiteral("Warning: This collection is already open in another program.\r\n"
                                                           "Its picture folder is in use there.\r\n"
                                                           "Changes saved in one program will replace those saved in the other.\r\n")
                                                           + pkReplaceAnswers() + QStringLiteral("\r\nWould you like to replace it anyway?")}));
        if (answer != 0) {
            QCOMPARE(restored, -1);
            QCOMPARE(fileTree(path("c")), files);
            QCOMPARE(readFile(file), before);
        } else {
            QCOMPARE(restored, 0);
            // Two items from the backup; the collection had three.
            QCOMPARE(readBack(file).itemPictures.size(), 2);
            // Read again (as the manager does), the window's next picture
            // gets a number neither folder gave.
            c->OnOpenDoc(true);
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::yellow);
            const idNameImg added = c->m_storage->addImage(&image, QStringLiteral("new"));
            QVERIFY2(added.id > highest, qPrintable(QString::number(added.id)));
        }
        other.send("quit");
        QVERIFY(other.finish());
    }

    void restoreOverAUseThatCannotBeTold_data()
    {
        QTest::addColumn<bool>("pipes");
        QTest::newRow("folders") << false;
        QTest::newRow("pipes") << true;
    }
    // The window holds the collection's lock, but its picture folder's note
    // and lock file are no plain files: whether another program opened the
    // collection anyway cannot be told. A restore over it asks first,
    // saying so; No leaves everything as it was.
    void restoreOverAUseThatCannotBeTold()
    {
        QFETCH(bool, pipes);
        const QString file = path("c/veruz.qvd");
        writeCollectionAndBackup(file);
        // Made before the window opens, so that it meets them from the start.
        // writeCollectionAndBackup has already created c/veruz, which mkfifo needs. Opening a pipe
        // normally waits for its other end, so the "pipes" row also shows that nothing here hangs
        // on one.
        for (const char *name : {".pknumbers", ".pknumbers-lock"}) {
            const QString at = path("c/veruz/") + QLatin1String(name);
            QVERIFY(pipes ? ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0 : QDir().mkpath(at));
        }
        CVuzerized *c = openMainWindow(QStringList{file});
        // The collection's own lock does not depend on the two blocked names. Only the state of
        // the picture folder is unknown, and that is what the question must be about.
        QVERIFY(c->m_collectionLock && c->m_collectionLock->held());
        const QStringList files = fileTree(path("c"));
        const QByteArray before = readFile(file);

        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        QCOMPARE(CVuzerized::restoreBackup(c->m_dataFile, path("backups/veruz.qvd0/veruz.qvd")), -1);
        QCOMPARE(askedTexts(),
                 QStringList({QStringLiteral("Warning: Whether another program has this collection open cannot be "
                                             "told: the lock files of its picture folder cannot be used.\r\n"
                                             "Changes saved in one program will replace those saved in the other.\r\n")
                              + pkReplaceAnswers() + QStringLiteral("\r\nWould you like to replace it anyway?")}));
        QCOMPARE(fileTree(path("c")), files);
        QCOMPARE(readFile(file), before);
    }

    void restoreOverACollectionOpenElsewhere_data()
    {
        QTest::addColumn<bool>("fromChooser");
        QTest::addColumn<int>("answer");
        QTest::newRow("main window, No") << false << -1;
        // A box closed without an answer must count as No, never as consent.
        QTest::newRow("main window, box closed") << false << int(Answer::Closed);
        QTest::newRow("main window, Yes") << false << 0;
        QTest::newRow("open chooser, No") << true << -1;
        QTest::newRow("open chooser, Yes") << true << 0;
    }
    // A restore (the backup manager of the main window or of the open
    // chooser) over a known collection that another running program has
    // open asks the open's question (about replacing it) before anything is
    // touched. No, or the
    // box closed, leaves the collection, its pictures and the other
    // program's lock as they were, and that program saves as before; Yes
    // restores.
    void restoreOverACollectionOpenElsewhere()
    {
        QFETCH(bool, fromChooser);
        QFETCH(int, answer);
        makeBackups();
        QVERIFY(writeFile(path("o/other/img00000001.jpg"), "picture"));
        CCollectionChild program;
        // The other program opens the collection before the main window exists, so it is the one
        // that holds the lock. The lock file is read here to be compared byte for byte after a
        // declined restore.
        QVERIFY(program.start(path("o/other.qvd"), QString(), m_dir->path()));
        QVERIFY(program.waitReady());
        const QString otherLock = CCollectionLock::lockPath(path("o/other.qvd"));
        const QByteArray otherLockBytes = readFile(otherLock);
        QVERIFY(!otherLockBytes.isEmpty());

        // The window has veruz.qvd open and only knows other.qvd, so the restore replaces a
        // collection that is not the one shown.
        CVuzerized *c = openMainWindow(QStringList{path("c/veruz.qvd"), path("o/other.qvd")});
        QCOMPARE(c->m_doc->title, QStringLiteral("Veruz"));
        const QString openQuestion = pkOpenQuestion(c, path("o/other.qvd"));
        QVERIFY(!openQuestion.isEmpty());
        // Asking for the text of the open question must not have switched the window to the other
        // collection.
        QCOMPARE(c->m_loadedFileName, QStringLiteral("veruz.qvd"));
        const QStringList files = fileTree(path("o"));
        const QByteArray otherFile = readFile(path("o/other.qvd"));

        // The first answer is for the manager's own warning, the second for the question about the
        // collection being open elsewhere.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(answer)});
        CModalDriver driver;
        driver.act([](QWidget *w) { selectBackup(w, QStringLiteral("Other 0")); }, "Backup Manager")
            .click("Restore DB", "Backup Manager");
        // Nothing restored: the manager stays until closed.
        if (answer != 0)
            driver.close("Backup Manager");
        driver.start();
        if (fromChooser) {
            QScopedPointer<COpenFileDlgWin> chooser(new COpenFileDlgWin(c->m_dataFile, c->m_settings, c));
            chooser->m_pDlg->OnBckManager();
        } else {
            c->OnBackupManager();
        }
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        // The open's question, about replacing the collection.
        QCOMPARE(askedTexts(), QStringList({QStringLiteral("Warning: Your current database will be overwritten!\r\n"
                                                           "Would you like to proceed with previous DB restoration?"),
                                            pkReplaceQuestion(openQuestion)}));
        // The window's own collection stays loaded whatever the answer, since only other.qvd was
        // to be restored.
        QCOMPARE(c->m_doc->title, QStringLiteral("Veruz"));
        if (answer == 0) {
            QCOMPARE(titleOf(path("o/other.qvd")), QStringLiteral("Other 0"));
        } else {
            QCOMPARE(fileTree(path("o")), files);
            QCOMPARE(readFile(path("o/other.qvd")), otherFile);
            QCOMPARE(readFile(otherLock), otherLockBytes);
            // The list is checked for being empty first, because first() must not be called on an
            // empty list.
            QVERIFY(c->m_statusWidget->m_messages.isEmpty()
                    || c->m_statusWidget->m_messages.first().text != QStringLiteral("Backup database restored!"));
            // The other program goes on with every file it has.
            program.send("save");
            // Saving still works for the other program, so the declined restore has not taken its
            // lock away.
            QCOMPARE(program.nextLine(), QByteArray("saved"));
        }
        program.send("quit");
        QVERIFY(program.finish());
    }

    void automaticBackupOnTheOpenRoad()
    {
        m_window.reset(new PK);
        CVuzerized *c = m_window->m_controller;
        if (c->m_startupTimer)
            c->m_startupTimer->stop();
        QVERIFY(writeCollection(path("c/veruz.qvd"), "Veruz", "1d", 2));
        QVERIFY(writeFile(path("c/veruz/img00000001.jpg"), "picture"));
        // No backup while opening: the attempts are made below by direct calls, one for each case.
        c->m_settings->backupsKept = 0;
        c->m_dataFile->fileName = QStringLiteral("veruz.qvd");
        c->m_dataFile->folder = path("c");
        c->OnOpenDoc(true);
        QCOMPARE(c->m_doc->items.size(), 2);

        // A backup folder inside the picture folder is refused; the user is
        // asked for another one until a backup is made.
        c->m_settings->backupsKept = 2;
        c->m_settings->backupFolder = path("c/veruz/backups/");
        // The first answer dismisses the error, the second accepts the folder box with "backups"
        // typed in. The folder is stored with a closing slash, as the check of backupFolder shows.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0, {path("backups")})});
        c->runAutomaticBackup();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 2);
        QCOMPARE(askedTexts().first(), QStringLiteral("Error: Wrong backup folder!"));
        QCOMPARE(CInfoDlgWin::askedBoxes().at(1).title, QStringLiteral("Backup folder"));
        QCOMPARE(c->m_settings->backupFolder, path("backups/"));
        QVERIFY(QFile::exists(path("backups/veruz.qvd0/veruz.qvd")));
        QVERIFY(QFile::exists(path("backups/veruz.qvd0/veruz/img00000001.jpg")));
        QVERIFY(!QFileInfo::exists(path("c/veruz/backups")));

        // Made today: the next opening makes none.
        CInfoDlgWin::setScriptedAnswers({});
        c->runAutomaticBackup();
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        QVERIFY(!QFileInfo::exists(path("backups/veruz.qvd1")));

        // Declining the folder box ends the attempts.
        QVERIFY(QDir(path("backups/veruz.qvd0")).removeRecursively());
        c->m_settings->backupFolder = path("c/veruz/backups/");
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(-1)});
        c->runAutomaticBackup();
        // Two boxes, the error and the folder box. A further attempt after the refusal would have
        // asked again.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 2);
        QVERIFY(!QFileInfo::exists(path("backups/veruz.qvd0")));
    }

    void chooserButtonOpensTheManager()
    {
        makeBackups();
        m_settings->knownCollections = QStringList{path("c/veruz.qvd"), path("o/other.qvd")};
        QScopedPointer<COpenFileDlgWin> chooser(new COpenFileDlgWin(m_data.data(), m_settings.data(), nullptr));
        // Starts at -1, so that a step that never ran differs from an empty list.
        int listed = -1;
        CModalDriver driver;
        driver.act(
                  [&listed](QWidget *w) {
                      listed = w->findChild<CBackupManagerDlg *>()->m_list->count();
                      // The list grows while the manager runs: the chooser reads it again.
                  },
                  "Backup Manager")
            .close("Backup Manager");
        driver.start();
        // Added after the chooser has built its list of two entries, so a third row can only come
        // from reading the list again when the manager closes.
        m_settings->knownCollections.append(path("missing.qvd"));
        chooser->m_pDlg->OnBckManager();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QCOMPARE(listed, 5);
        // Read again: the entry added meanwhile is listed, marked unreadable.
        QCOMPARE(chooser->m_pDlg->m_pList->count(), 3);
        QCOMPARE(chooser->m_pDlg->m_pList->item(2)->text(),
                 QStringLiteral("missing.qvd\nUnreadable"));
        // An entry that cannot be read is marked in the list but stays among the known
        // collections.
        QCOMPARE(m_settings->knownCollections.size(), 3);
    }
};

// Two of the tests start a CCollectionChild as the other running program, hence this main in place
// of the plain PK_TEST_MAIN.
PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestBackupManager)
#include "tst_backupmanager.moc"
