// Backups from the main window as a user meets them: "Restore from custom
// path" after the save question of a modified collection opens its chooser
// on the first click and lists that folder's backups; "Backup Now" opens its
// chooser in the backup folder Preferences shows and says where the backup
// was made.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

#include "collections/backupmanagerdlg.h"
#include "collections/backupmanagerdlgwin.h"
#include "itemcommandsfixture.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer A;
} // namespace

class TestBackupFlow : public QObject
{
    Q_OBJECT

    F f;

    // A backup of the open collection made in folder, through the class.
    void backupInto(const QString &folder)
    {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(CVuzerized::manualBackup(f.data(), folder));
    }

private slots:
    void init()
    {
        f.setUp();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get(), kPkEventCeilingMs));
    }
    void cleanup() { f.tearDown(); }

    // The save question of a modified collection answered with the real
    // box; the first click on "Restore from custom path" opens the chooser
    // and the folder's backups are listed.
    void restoreFromCustomPathAfterTheSaveQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Yes") << QStringLiteral("Yes");
        QTest::newRow("No") << QStringLiteral("No");
    }
    void restoreFromCustomPathAfterTheSaveQuestion()
    {
        QFETCH(QString, answer);
        f.writeAndOpen(3);
        const QString custom = f.path(QStringLiteral("elsewhere"));
        backupInto(custom);
        f.c()->m_settings->backupFolder = f.path(QStringLiteral("backups/"));
        f.c()->m_localRes->modified = true;
        CInfoDlgWin::clearScript(); // the real boxes
        CUiSeam::setScriptedPaths({QStringList(custom)});
        QStringList listed;
        // Pressed with the mouse, as a user does.
        const auto press = [](const QString &text) {
            return [text](QWidget *w) {
                for (QPushButton *button : w->findChildren<QPushButton *>()) {
                    if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text) {
                        QTest::mouseClick(button, Qt::LeftButton);
                        return;
                    }
                }
                QFAIL(qPrintable("no button " + text));
            };
        };
        CModalDriver driver;
        driver.act(press(answer), QStringLiteral("Warning"));
        driver.act(press(QStringLiteral("Restore from custom path")), QStringLiteral("Backup Manager"));
        driver.act(
            [&listed](QWidget *w) {
                const QListWidget *list = w->findChild<CBackupManagerDlg *>()->m_list;
                for (int i = 0; i < list->count(); ++i)
                    listed << list->item(i)->text();
                pkSaveShot(w, QStringLiteral("backupmanager-restore-custom-path.png"));
            },
            QStringLiteral("Backup Manager"));
        driver.close(QStringLiteral("Backup Manager"));
        driver.start(kPkEventCeilingMs);
        f.c()->OnBackupManager();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QCOMPARE(CUiSeam::calls().size(), 1);
        QCOMPARE(CUiSeam::calls().first().caption, QStringLiteral("Restore from custom path"));
        QCOMPARE(listed.size(), 1);
        QVERIFY2(listed.first().startsWith(QStringLiteral("Veruz(")), qPrintable(listed.first()));
        QCOMPARE(f.c()->m_localRes->modified, answer == QLatin1String("No"));
    }

    // "Backup Now": the chooser starts in the backup folder Preferences
    // shows (made when missing, as on a fresh home), and a box says where
    // the backup went; with unsaved changes left out it says so as well.
    void backupNowStartsInTheBackupFolder_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::newRow("saved collection") << false;
        QTest::newRow("changes left out") << true;
    }
    void backupNowStartsInTheBackupFolder()
    {
        QFETCH(bool, modified);
        f.writeAndOpen(2);
        const QString backups = f.path(QStringLiteral("Docs/Backup/"));
        f.c()->m_settings->backupFolder = backups;
        QVERIFY(!QFileInfo::exists(backups));
        f.c()->m_localRes->modified = modified;
        const QString chosen = f.path(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(chosen));
        // "No" to saving first: the backup holds the saved file.
        CInfoDlgWin::setScriptedAnswers(modified ? QList<A>{A(-1), A(0)} : QList<A>{A(0)});
        CUiSeam::setScriptedPaths({QStringList(chosen)});
        QVERIFY(f.c()->m_actBackupNow->isEnabled());
        f.c()->m_actBackupNow->trigger();
        QCOMPARE(CUiSeam::calls().size(), 1);
        QCOMPARE(CUiSeam::calls().first().dir, backups);
        QVERIFY(QFileInfo(backups).isDir());
        const QStringList made = QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        const QString backup = chosen + QLatin1Char('/') + made.first();
        QCOMPARE(QDir(backup).entryList({QStringLiteral("*.qvd")}, QDir::Files).size(), 1);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), modified ? 2 : 1);
        QCOMPARE(asked.last().title, QStringLiteral("Backup"));
        QString said = QStringLiteral("The backup was made in:\r\n") + QDir::toNativeSeparators(backup);
        if (modified)
            said += QStringLiteral("\r\nThe backup holds the last saved version, without the unsaved changes");
        QCOMPARE(asked.last().text, said);
    }

    // A cancelled chooser makes nothing and says nothing more.
    void backupNowCancelled()
    {
        f.writeAndOpen(1);
        f.c()->m_settings->backupFolder = f.path(QStringLiteral("Backup/"));
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({QStringList()});
        f.c()->m_actBackupNow->trigger();
        QCOMPARE(CUiSeam::calls().size(), 1);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        QVERIFY(QDir(f.path(QStringLiteral("Backup"))).isEmpty());
    }
};

PK_TEST_MAIN(TestBackupFlow)
#include "tst_backupflow.moc"
