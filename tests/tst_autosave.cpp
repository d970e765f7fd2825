// Auto-save and the busy guard: ticks while a command runs are remembered and
// saved once when it ends, what a tick saves, and the timer's interval (a new
// one confirmed in the Preferences runs at once).
#include <QDialog>
#include <QAction>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "settings/appsettings.h"
#include "collectionfiles.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "dialogs/settingsdlgwin.h"
#include "mainwindow/pk.h"
#include "seams/modaldriver.h"
#include "settingsfile.h"
#include "mainwindow/statuswidget.h"
#include "testenv.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

class TestAutoSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;

    CVuzerized *c() const { return m_window->m_controller; }
    QString file() const { return m_dir->path() + QStringLiteral("/c.qvd"); }

    void makeWindow()
    {
        m_window.reset(new PK);
        if (c()->m_startupTimer)
            c()->m_startupTimer->stop();
        c()->m_statusWidget->m_timer->stop();
    }

    // The controller's collection: one String field, items, named c.qvd.
    void makeCollection(int items)
    {
        CDataFile *data = c()->m_dataFile;
        data->doc.fields.append(titleField());
        addItems(*data, items);
        data->OnChectDBToUStaticID();
        data->fileName = QStringLiteral("c.qvd");
        data->folder = m_dir->path();
    }

    void tick() { QMetaObject::invokeMethod(c()->m_autoSaveTimer, "timeout"); }

    // Completed auto-saves shown in the status line.
    int autoSaves() const
    {
        int n = 0;
        for (const CStatusWidget::stexts &message : c()->m_statusWidget->m_messages)
            n += message.text == QLatin1String("Auto saving...done") ? 1 : 0;
        return n;
    }

    // Files written: the collection, and ".000" after the second write.
    int filesWritten() const
    {
        return (QFileInfo::exists(file()) ? 1 : 0)
               + (QFileInfo::exists(file() + QStringLiteral(".000")) ? 1 : 0);
    }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        // The program's own choosers (open, create, backups) are answered
        // as closed, so no window waits for a click.
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        QFile::remove(PK::settingsFilePath());
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        m_window.reset();
        m_dir.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    void timerFollowsTheSettings_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("interval"); // 0: not running
        QTest::newRow("default three minutes") << -100 << 180000;
        QTest::newRow("one minute") << 1 << 60000;
        QTest::newRow("off") << 0 << 0;
        QTest::newRow("negative is off") << -1 << 0;
        QTest::newRow("beyond what a timer holds") << 40000 << 2147483647;
    }
    void timerFollowsTheSettings()
    {
        QFETCH(int, minutes);
        QFETCH(int, interval);
        if (minutes != -100)
            writeSettings([minutes](CAppSettings &s) { s.autoSaveMinutes = minutes; });
        makeWindow();
        QCOMPARE(c()->m_autoSaveTimer->isActive(), interval > 0);
        if (interval > 0)
            QCOMPARE(c()->m_autoSaveTimer->interval(), interval);
        QVERIFY(!c()->m_busy);
    }

    // A new interval confirmed in the Preferences (the real window on the
    // main window) runs at once, counted from the confirmation; "AutoSave
    // OFF" stops the timer; Cancel leaves the running one as it was.
    void preferencesApplyTheIntervalAtOnce_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("interval"); // 0: not running
        QTest::newRow("1 min") << 0 << "Ok" << 60000;
        QTest::newRow("15 min") << 3 << "Ok" << 900000;
        QTest::newRow("off") << 7 << "Ok" << 0;
        QTest::newRow("1 min, canceled") << 0 << "Cancel" << 180000;
    }
    void preferencesApplyTheIntervalAtOnce()
    {
        QFETCH(int, choice);
        QFETCH(QString, button);
        QFETCH(int, interval);
        makeWindow();
        makeCollection(2);
        QCOMPARE(c()->m_autoSaveTimer->interval(), 180000);
        QVERIFY(c()->m_autoSaveTimer->isActive());
        // The Preferences' own window, not taken over.
        CUiSeam::setDialogHandler(nullptr);
        CModalDriver driver;
        driver.act([choice](QWidget *w) {
                  CSettingsDlgWin *window = qobject_cast<CSettingsDlgWin *>(w);
                  QVERIFY(window);
                  window->m_dlg->m_autoSaveCombo->setCurrentIndex(choice);
              })
            .click(button);
        driver.start();
        c()->m_actPreferences->trigger();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(driver.done());

        QCOMPARE(c()->m_autoSaveTimer->isActive(), interval > 0);
        if (interval > 0) {
            QCOMPARE(c()->m_autoSaveTimer->interval(), interval);
            // (A coarse timer may wake up to 5% late.)
            QVERIFY(c()->m_autoSaveTimer->remainingTime() <= interval + interval / 20);
        }
        QVERIFY(!c()->m_busy);
        QCOMPARE(autoSaves(), 0);
    }

    // Ticks while a command runs: none saves then, the first resume saves once.
    void ticksWhileSuspended_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("saves");
        QTest::newRow("no tick") << 0 << 0;
        QTest::newRow("one tick") << 1 << 1;
        QTest::newRow("two ticks") << 2 << 1;
        QTest::newRow("five ticks") << 5 << 1;
    }
    void ticksWhileSuspended()
    {
        QFETCH(int, ticks);
        QFETCH(int, saves);
        makeWindow();
        makeCollection(2);
        CVuzerized *ctl = c();
        ctl->stopTmr();
        QVERIFY(ctl->m_busy);
        for (int i = 0; i < ticks; ++i)
            tick();
        QCOMPARE(filesWritten(), 0);
        QCOMPARE(autoSaves(), 0);
        QCOMPARE(ctl->m_dataFile->autoSavePending, ticks > 0);

        ctl->startTmr();
        QVERIFY(!ctl->m_busy);
        QVERIFY(!ctl->m_dataFile->autoSavePending);
        QCOMPARE(autoSaves(), saves);
        QCOMPARE(filesWritten(), saves);
        QVERIFY(ctl->m_autoSaveTimer->isActive());
        // The timer starts its full interval again.
        QCOMPARE(ctl->m_autoSaveTimer->remainingTime() > 170000, true);

        // A second resume saves nothing more.
        ctl->startTmr();
        QCOMPARE(autoSaves(), saves);
    }

    // Suspensions are not counted: the first resume ends them all.
    void nestedSuspension()
    {
        makeWindow();
        makeCollection(1);
        CVuzerized *ctl = c();
        ctl->stopTmr();
        ctl->stopTmr();
        tick();
        ctl->startTmr();
        QVERIFY(!ctl->m_busy);
        QCOMPARE(autoSaves(), 1);
        tick();
        QCOMPARE(autoSaves(), 2);
        QCOMPARE(filesWritten(), 2);
    }

    // What a tick that reaches the auto-save does.
    void tickSaves_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("written");
        QTest::newRow("modified") << 2 << true << true << true;
        QTest::newRow("unmodified is saved all the same") << 2 << false << true << true;
        QTest::newRow("no items") << 0 << true << true << false;
        QTest::newRow("no collection") << 0 << false << false << false;
    }
    void tickSaves()
    {
        QFETCH(int, items);
        QFETCH(bool, modified);
        QFETCH(bool, open);
        QFETCH(bool, written);
        makeWindow();
        if (open)
            makeCollection(items);
        c()->m_localRes->modified = modified;
        tick();
        QCOMPARE(QFileInfo::exists(file()), written);
        // The status line reports the auto-save in every case.
        QCOMPARE(autoSaves(), 1);
        QVERIFY(!c()->m_dataFile->autoSavePending);
        QVERIFY(!c()->m_localRes->modified || !written);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // A failed auto-save tells the user and keeps the changes marked.
    void failedAutoSave()
    {
        makeWindow();
        makeCollection(1);
        QFile plain(m_dir->path() + QStringLiteral("/file"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        c()->m_dataFile->folder = m_dir->path() + QStringLiteral("/file");
        c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        tick();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                 QStringLiteral("Can't save DB!\r\nThe folder does not exist."));
        QVERIFY(c()->m_localRes->modified);
        QCOMPARE(autoSaves(), 0);
        QCOMPARE(c()->m_statusWidget->m_messages.first().text, QStringLiteral("Can't save DB!"));
    }

    // A tick remembered while a collection is opened is saved into the
    // collection that was opened.
    void tickDuringOpenSavesTheNewCollection()
    {
        makeWindow();
        {
            CDataFile data(nullptr, nullptr, false);
            CDataFile::sdtype field;
            field.type = CDataFile::DT_STRING;
            field.fieldId = QStringLiteral("title");
            data.doc.fields.append(field);
            data.construcDataLine(data.doc.defaultLine);
            CDataFile::slinedata *item = new CDataFile::slinedata;
            data.construcDataLine(item);
            item->staticId = 42;
            data.doc.items.append(item);
            QFile out(file());
            QVERIFY(out.open(QIODevice::WriteOnly));
            QDataStream stream(&out);
            QVERIFY(data.save(stream, m_dir->path() + QLatin1Char('/'), QStringLiteral("c.qvd"), false,
                              true));
        }
        c()->m_dataFile->autoSavePending = true;
        c()->m_dataFile->fileName = QStringLiteral("c.qvd");
        c()->m_dataFile->folder = m_dir->path();
        c()->OnOpenDoc(true);
        QCOMPARE(c()->m_doc->items.size(), 1);
        QCOMPARE(autoSaves(), 1);
        QVERIFY(QFileInfo::exists(file() + QStringLiteral(".000")));
        QVERIFY(!c()->m_busy);
    }

    // The Open entry runs the open command (the guard is released after it).
    void openEntryReleasesTheGuard()
    {
        makeWindow();
        c()->m_actOpen->trigger();
        QVERIFY(!c()->m_busy);
        QVERIFY(c()->m_autoSaveTimer->isActive());
    }
};

PK_TEST_MAIN(TestAutoSave)
#include "tst_autosave.moc"
