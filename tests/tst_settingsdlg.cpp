// The Preferences, the currency and date settings and the end-user agreement:
// every control against its setting, OK / Cancel / close, swallowed keys,
// geometry, a screenshot of the Preferences, and a new text scale applied at
// once on the main window.

#include "testenv.h"
#include "screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScopedPointer>
#include <QScrollArea>

#include "settings/appsettings.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
#include "dialogs/cursettingsdlg.h"
#include "dialogs/cursettingsdlgwin.h"
#include "collection/datafile.h"
#include "dialogs/euladlg.h"
#include "dialogs/euladlgwin.h"
#include "dialogs/infodlgwin.h"
#include "settings/serviceaddresses.h"
#include "sync/cloudsettings.h"
#include "seams/modaldriver.h"
#include "dialogs/settingsdlg.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/settingsdlgwin.h"
#include "settings/translate.h"
#include "seams/uiseam.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"

#include <QMenu>
#include <QToolButton>

// One entry of the script given to CInfoDlgWin::setScriptedAnswers(). A test queues one entry per
// message box it expects; Answer(0) is the single reply used here, because each expected box is a
// plain message and no choice is checked.
typedef CInfoDlgWin::sAnswer Answer;

// The tests work in two ways. Where only controls and stored values matter, the window is built
// and OnOk() is called directly, without an event loop. Where buttons, keys or closing matter, the
// steps are queued in a CModalDriver first and the window then runs with exec(). All tests share
// one settings object and one data file, so a test that changes a field init() does not reset must
// put it back itself.
class TestSettingsDlg : public QObject
{
    Q_OBJECT

private:
    // Declared before m_file because the data file is constructed with this pointer. Members are
    // destroyed in reverse order, so the data file goes first while the settings it was given
    // still exist.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_file;

    // Queues the last steps of a window that must have stayed open: notes
    // whether it still is, then ends it with the button end ("" for the close
    // button); starts the driver.
    static void endAndStart(CModalDriver &driver, const QString &end, bool &stillOpen)
    {
        // The step runs later, inside the caller's exec(), and writes through the reference. The
        // caller's flag must therefore outlive exec(), and must start as false so that a step that
        // never ran is noticed.
        driver.act([&stillOpen](QWidget *w) { stillOpen = w->isVisible(); });
        if (end.isEmpty())
            driver.close();
        else
            driver.click(end);
        // Starting comes last here, yet before the caller's exec(), because exec() blocks until
        // the window is closed. Anything queued after exec() would come too late to close the
        // window.
        driver.start();
    }

    // Opens the Preferences, lets change() edit the controls, presses OK.
    void preferencesOk(const std::function<void(CSettingsDlg *)> &change = nullptr)
    {
        // The constructor fills the controls from the settings and the document, so a test has to
        // set its stored values before calling this helper. The window is gone when the helper
        // returns; results must then be read from the settings or the document, not through a
        // saved dialog pointer.
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        // The default nullptr makes an empty std::function, and calling an empty one throws
        // std::bad_function_call. Without a change the effect is opening the window and pressing
        // OK untouched.
        if (change)
            change(win.m_dlg);
        win.m_dlg->OnOk();
    }

private slots:
    void initTestCase()
    {
        // Built once for the whole class. init() resets values inside these two objects and does
        // not replace them, so pointers to them stay valid across the tests.
        m_settings.reset(new CAppSettings(nullptr));
        m_file.reset(new CDataFile(nullptr, m_settings.data()));
    }

    // Qt Test runs this before each test function and again before each data row. The values are
    // also the reference for the refusal and cancel tests: 3 minutes and "/home/user/Backup/" must
    // still be there when nothing was stored. The lastFolders map is not reset here, so the web
    // service tests clear it themselves.
    void init()
    {
        CAppSettings &s = *m_settings;
        s.autoSaveMinutes = 3;
        s.backupsKept = 0;
        s.backupFolder = "/home/user/Backup/";
        s.updateInterval = 1;
        s.savePosition = false;
        s.hideDatabasePath = false;
        s.languageNames = QStringList({"English", "Deutsch", "Français"});
        s.language = "English";
        s.textScale = 1.0;
        s.dropFileMode = 0;
        s.translate->entries.clear();
        m_file->doc.properties.clear();
        m_file->doc.docSettings = CDataFile::sDocSettings();
        // Tests use the existence of this file to tell whether OK wrote the settings. A file left
        // by an earlier test would make the "nothing written" checks fail and the "was written"
        // check pass for no reason.
        QFile::remove(s.settingsFilePath());
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::clear();
    }

    // A failing comparison returns at once and skips the two clearing calls below it. The next
    // test still starts with an empty script and a cleared seam, because init() sets up both
    // again.
    void cleanup()
    {
        // No box may have been asked that the test did not expect.
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- Preferences: choices against settings ----

    void autoSave_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("saved");
        // Each row is stored minutes, shown index, and minutes after an untouched OK. The rows pin
        // the borders between choices: 44 shows index 4 and becomes 30, while 45 shows index 5 and
        // becomes 60. It is not rounding to the nearest choice: 20 is closer to 15 but becomes 30.
        // Zero is the last entry, and -5 becomes 1 minute instead of switching the timer off.
        const int rows[][3] = {{0, 7, 0},    {1, 0, 1},    {2, 0, 1},     {-5, 0, 1},
                               {3, 1, 3},    {4, 1, 3},    {5, 2, 5},     {9, 2, 5},
                               {10, 3, 15},  {15, 3, 15},  {19, 3, 15},   {20, 4, 30},
                               {44, 4, 30},  {45, 5, 60},  {89, 5, 60},   {90, 6, 120},
                               {120, 6, 120}, {240, 6, 120}};
        for (const auto &row : rows)
            QTest::addRow("%d min", row[0]) << row[0] << row[1] << row[2];
    }

    // The controls are left alone, so the test covers both directions of the mapping: which entry
    // a stored number selects, and which number that entry writes back. A stored value between two
    // choices is thus replaced by merely pressing OK.
    void autoSave()
    {
        QFETCH(int, stored);
        QFETCH(int, index);
        QFETCH(int, saved);
        m_settings->autoSaveMinutes = stored;
        // A failing QCOMPARE in the lambda returns from the lambda, not from the test. OnOk() and
        // the comparison after the helper still run, so one wrong index can be followed by a
        // second failure message. The same holds for the other tests that check inside a lambda.
        preferencesOk([&](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_autoSaveCombo->currentIndex(), index);
        });
        QCOMPARE(m_settings->autoSaveMinutes, saved);
    }

    void backups_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("saved");
        // The list runs downwards, from 10 at index 0 to 0 at index 6. Stored counts go to the
        // nearest choice and ties go up: 4 lies between 3 and 5 and becomes 5, 6 becomes 7, 8
        // becomes 7 and 9 becomes 10. Counts above the top, such as 100, become 10, and -1 becomes
        // 5.
        const int rows[][3] = {{0, 6, 0}, {1, 5, 1}, {2, 4, 2},  {3, 3, 3},   {4, 2, 5},
                               {5, 2, 5}, {-1, 2, 5}, {6, 1, 7}, {8, 1, 7},  {9, 0, 10},
                               {10, 0, 10}, {100, 0, 10}};
        for (const auto &row : rows)
            QTest::addRow("%d kept", row[0]) << row[0] << row[1] << row[2];
    }

    void backups()
    {
        QFETCH(int, stored);
        QFETCH(int, index);
        QFETCH(int, saved);
        m_settings->backupsKept = stored;
        preferencesOk([&](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_backupCountCombo->currentIndex(), index);
        });
        QCOMPARE(m_settings->backupsKept, saved);
    }

    void everyChoiceStoresItsValue()
    {
        // These lists are indexed by combo position, so their order must follow the order of the
        // entries in the dialog. "Off" and "never" are stored as 0 and stand last, which is why
        // the numbers are not simply ascending.
        const QList<int> minutes = {1, 3, 5, 15, 30, 60, 120, 0};
        const QList<int> counts = {10, 7, 5, 3, 2, 1, 0};
        const QList<int> codes = {1, 2, 3, 0};
        const QList<double> scales = {1, 1.5, 2};
        // Eight passes cover the longest list; the shorter ones are capped with qMin or wrapped
        // with a remainder so that the index stays valid. With i = 7 the expected results are 0
        // minutes, 0 backups (index 6), update code 0 (index 3), scale 1.5 and drop mode 1 (both
        // index 1).
        for (int i = 0; i < 8; ++i) {
            preferencesOk([i](CSettingsDlg *dlg) {
                dlg->m_autoSaveCombo->setCurrentIndex(i);
                dlg->m_backupCountCombo->setCurrentIndex(qMin(i, 6));
                dlg->m_updateCheckCombo->setCurrentIndex(i % 4);
                dlg->m_textScaleCombo->setCurrentIndex(i % 3);
                dlg->m_userFilesCombo->setCurrentIndex(i % 3);
            });
            QCOMPARE(m_settings->autoSaveMinutes, minutes[i]);
            QCOMPARE(m_settings->backupsKept, counts[qMin(i, 6)]);
            QCOMPARE(m_settings->updateInterval, codes[i % 4]);
            QCOMPARE(m_settings->textScale, scales[i % 3]);
            QCOMPARE(int(m_settings->dropFileMode), i % 3);
        }
    }

    void updateCheck_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("saved");
        QTest::newRow("every day") << 1 << 0 << 1;
        QTest::newRow("weekly") << 2 << 1 << 2;
        QTest::newRow("monthly") << 3 << 2 << 3;
        // Codes 1 to 3 sit at the index one below the code, but code 0 is the last entry. The
        // index can therefore not be stored directly as the code.
        QTest::newRow("never") << 0 << 3 << 0;
        // An unknown code is shown as "monthly", and OK then replaces it: 7 selects index 2 and is
        // saved as 3.
        QTest::newRow("unknown code") << 7 << 2 << 3;
    }

    void updateCheck()
    {
        QFETCH(int, stored);
        QFETCH(int, index);
        QFETCH(int, saved);
        m_settings->updateInterval = stored;
        preferencesOk([&](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_updateCheckCombo->currentIndex(), index);
            QCOMPARE(dlg->m_updateCheckCombo->count(), 4);
        });
        QCOMPARE(m_settings->updateInterval, saved);
    }

    void textScale_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("saved");
        QTest::newRow("normal") << 1.0 << 0 << 1.0;
        QTest::newRow("large") << 1.5 << 1 << 1.5;
        QTest::newRow("big") << 2.0 << 2 << 2.0;
        // A scale that is not one of the choices is not moved to the nearest one: both 1.25 and
        // 0.0 select the first entry, and OK saves 1.0.
        QTest::newRow("other") << 1.25 << 0 << 1.0;
        QTest::newRow("zero") << 0.0 << 0 << 1.0;
    }

    void textScale()
    {
        QFETCH(double, stored);
        QFETCH(int, index);
        QFETCH(double, saved);
        m_settings->textScale = stored;
        preferencesOk([&](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_textScaleCombo->currentIndex(), index);
            // The English words can be expected here because init() empties the translation
            // entries before each row.
            QCOMPARE(dlg->m_textScaleCombo->itemText(index),
                     QStringList({"Normal", "Large", "Big"}).at(index));
        });
        QCOMPARE(m_settings->textScale, saved);
    }

    // On the main window a new text scale confirmed in the Preferences lays
    // the panes out at once: the item list's font and rows, and the
    // category tree's buttons and field menu (which otherwise kept the old
    // scale until the window was resized).
    void textScaleAppliesAtOnceOnTheMainWindow()
    {
        // PK has its own settings, separate from m_settings. Removing the file first makes the
        // window start without values from an earlier run, which the check for a scale of 1.0
        // below relies on.
        QFile::remove(PK::settingsFilePath());
        PK window;
        CVuzerized *c = window.m_controller;
        // The timer is stopped so that its timeout cannot start work in the middle of the test,
        // for example while the modal Preferences are open.
        if (c->m_startupTimer)
            c->m_startupTimer->stop();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPkEventCeilingMs));
        QVERIFY(c->m_categoryList);
        QCOMPARE(c->m_settings->textScale, 1.0);
        QCOMPARE(c->m_categoryList->fieldButton->height(), 22);

        CModalDriver driver;
        driver.act([](QWidget *w) {
                  // The cast is checked because the driver hands over whatever modal window is
                  // open. If it were another window, the step would record a failure instead of
                  // using a wrong pointer.
                  CSettingsDlgWin *preferences = qobject_cast<CSettingsDlgWin *>(w);
                  QVERIFY(preferences);
                  preferences->m_dlg->m_textScaleCombo->setCurrentIndex(1);
              })
            .click("Ok");
        driver.start();
        // trigger() opens the Preferences modally and returns after the queued click on Ok has
        // closed them. The comparisons that follow run without a resize or a wait in between, and
        // that is how "at once" is tested.
        c->m_actPreferences->trigger();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QCOMPARE(c->m_settings->textScale, 1.5);
        QCOMPARE(c->m_listWidget->m_table->styleSheet(), QString("font-size: 18px;"));
        // The button was 22 pixels high at scale 1.0, and 22 × 1.5 = 33. The second button and the
        // field menu are checked too, since each has to be given the new scale.
        QCOMPARE(c->m_categoryList->fieldButton->height(), 33);
        QCOMPARE(c->m_categoryList->expandButton->height(), 33);
        QCOMPARE(c->m_categoryList->fieldMenu->styleSheet(), QString("font-size: 18px;"));
        // OK saved the scale 1.5 to this file. Removing it keeps the value from reaching a later
        // start of the main window; if a check above fails first, the removal at the start of the
        // test does that job in the next run.
        QFile::remove(PK::settingsFilePath());
    }

    void flagsAndDroppedFiles()
    {
        // The two flags start with opposite values and are both flipped in the dialog. If the
        // boxes were connected to each other's setting, either the checks on opening or those
        // after OK would fail.
        m_settings->savePosition = true;
        m_settings->hideDatabasePath = false;
        m_settings->dropFileMode = 2;
        preferencesOk([](CSettingsDlg *dlg) {
            QVERIFY(dlg->m_savePositionCheck->isChecked());
            QVERIFY(!dlg->m_hidePathCheck->isChecked());
            QCOMPARE(dlg->m_userFilesCombo->currentIndex(), 2);
            QCOMPARE(dlg->m_userFilesCombo->itemText(0), QString("Ask customer"));
            dlg->m_savePositionCheck->setChecked(false);
            dlg->m_hidePathCheck->setChecked(true);
            dlg->m_userFilesCombo->setCurrentIndex(1);
        });
        QVERIFY(!m_settings->savePosition);
        QVERIFY(m_settings->hideDatabasePath);
        QCOMPARE(int(m_settings->dropFileMode), 1);
        // OK writes the settings file.
        QVERIFY(QFile::exists(m_settings->settingsFilePath()));
    }

    void language_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen"); // empty: keep what is shown
        QTest::addColumn<int>("shownIndex");
        QTest::addColumn<bool>("message");
        QTest::addColumn<QString>("saved");
        // The rows show when the restart message is due: when the saved name differs from the
        // stored one, with an empty stored name counting as English. "Klingon" is not in the list,
        // so the first entry is shown, and since OK then saves "English" over it, the message
        // appears although the user chose nothing.
        QTest::newRow("same") << "English" << "" << 0 << false << "English";
        QTest::newRow("other") << "English" << "Deutsch" << 0 << true << "Deutsch";
        QTest::newRow("back to stored") << "Deutsch" << "" << 1 << false << "Deutsch";
        QTest::newRow("empty stored, English") << "" << "" << 0 << false << "English";
        QTest::newRow("empty stored, other") << "" << "Français" << 0 << true << "Français";
        QTest::newRow("unknown stored") << "Klingon" << "" << 0 << true << "English";
    }

    void language()
    {
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QFETCH(int, shownIndex);
        QFETCH(bool, message);
        QFETCH(QString, saved);
        m_settings->language = stored;
        // An answer is queued only when the row expects the message. In the other rows a box would
        // find no scripted answer and be caught twice, by the count below and by cleanup().
        if (message)
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
        preferencesOk([&](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_languageCombo->currentIndex(), shownIndex);
            if (!chosen.isEmpty())
                dlg->m_languageCombo->setCurrentText(chosen);
        });
        QCOMPARE(m_settings->language, saved);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), message ? 1 : 0);
        if (message) {
            QCOMPARE(asked.first().title, QString("Information"));
            QCOMPARE(asked.first().text, QString("Please RESTART to change Language"));
        }
    }

    void languageWithoutLanguageList()
    {
        // Nothing to choose from: no restart message, the stored name is kept.
        m_settings->languageNames.clear();
        m_settings->language = "Deutsch";
        preferencesOk();
        QCOMPARE(m_settings->language, QString("Deutsch"));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // The document property holds an empty text for "ask" and "skip_ask" for "do not ask". The
    // test goes through a full round: keys created on opening, one question switched off, the
    // window reopened to see that this was read back, and the question switched on again.
    void deleteConfirmations()
    {
        // Missing keys are added empty at construction: the questions are asked.
        {
            CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
            QVERIFY(win.m_dlg->m_askDeleteItemsCheck->isChecked());
            QVERIFY(win.m_dlg->m_askDeleteImageCheck->isChecked());
            // contains() is checked as well as the value, because value() returns an empty text
            // for a missing key too. The comparison with "" alone could not tell an added key from
            // an absent one.
            QVERIFY(m_file->doc.properties.contains("askDeleteItemDB"));
            QVERIFY(m_file->doc.properties.contains("askDeleteImage"));
            QCOMPARE(m_file->doc.properties.value("askDeleteItemDB"), QString(""));
        }
        // Cleared before OK so that the check below shows that changing a delete confirmation does
        // not mark the document as modified.
        m_file->local.modified = false;
        preferencesOk([](CSettingsDlg *dlg) { dlg->m_askDeleteImageCheck->setChecked(false); });
        QCOMPARE(m_file->doc.properties.value("askDeleteItemDB"), QString(""));
        QCOMPARE(m_file->doc.properties.value("askDeleteImage"), QString("skip_ask"));
        QVERIFY(!m_file->local.modified);

        preferencesOk([](CSettingsDlg *dlg) {
            QVERIFY(dlg->m_askDeleteItemsCheck->isChecked());
            QVERIFY(!dlg->m_askDeleteImageCheck->isChecked());
            dlg->m_askDeleteImageCheck->setChecked(true);
        });
        QCOMPARE(m_file->doc.properties.value("askDeleteImage"), QString(""));
        // Switching the question on again must store an empty text and keep the key; removing the
        // key would pass the value comparison above but fail here.
        QVERIFY(m_file->doc.properties.contains("askDeleteImage"));
    }

    void backupFolderNormalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("kept") << "/data/Backup/" << "/data/Backup/";
        QTest::newRow("slash added") << "/data/Backup" << "/data/Backup/";
        // Both corrections apply to this input: typed as D:\Backup, it is saved as D:/Backup/ with
        // the separators turned round and a slash at the end.
        QTest::newRow("backslashes") << "D:\\Backup" << "D:/Backup/";
    }

    void backupFolderNormalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        preferencesOk([&](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_backupFolderEdit->text(), QString("/home/user/Backup/"));
            dlg->m_backupFolderEdit->setText(typed);
        });
        QCOMPARE(m_settings->backupFolder, saved);
    }

    void emptyBackupFolderIsRefused()
    {
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        win.m_dlg->m_backupFolderEdit->setText("");
        // A second, valid change goes in along with the empty folder. Index 6 would be stored as
        // 120 minutes, so finding 3 afterwards shows that a refused OK stores nothing at all, not
        // just that it skips the bad field.
        win.m_dlg->m_autoSaveCombo->setCurrentIndex(6);
        win.m_dlg->OnOk();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QString("Please enter a backup folder."));
        // Nothing stored, nothing written.
        QCOMPARE(m_settings->backupFolder, QString("/home/user/Backup/"));
        QCOMPARE(m_settings->autoSaveMinutes, 3);
        QVERIFY(!QFile::exists(m_settings->settingsFilePath()));
        QVERIFY(m_file->doc.properties.value("askDeleteItemDB").isEmpty());
    }

    // ---- Web services ----

    // Every outside-service address has a box; what is typed is stored in
    // the settings file's string map, an emptied box removes the address.
    void webServicesStored()
    {
        CAppSettings &s = *m_settings;
        // init() leaves this map alone, so entries of an earlier test are cleared here before the
        // one old address is put in.
        s.lastFolders.clear();
        s.lastFolders.insert(QStringLiteral("lookUp/amazon"), QStringLiteral("https://old.example.test"));
        const QList<CServiceAddresses::sService> services = CServiceAddresses::all();
        QStringList keys;
        // The dialog creates its edit boxes in the order of CServiceAddresses::all(). The position
        // of a key in this list is therefore also the index of its box in m_serviceEdits, which
        // the lambda below depends on.
        for (const CServiceAddresses::sService &service : services)
            keys << service.key;
        QVERIFY(keys.contains(QStringLiteral("services/webMap")));
        QVERIFY(keys.contains(QStringLiteral("services/makerSite")));
        QVERIFY(keys.contains(QStringLiteral("webSearch/ebay")));
        QVERIFY(keys.contains(QStringLiteral("lookUp/delcampe")));
        preferencesOk([&](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_servicesGroup->title(), QStringLiteral("Web services"));
            QCOMPARE(dlg->m_serviceEdits.size(), services.size());
            const int amazon = keys.indexOf(QStringLiteral("lookUp/amazon"));
            QCOMPARE(dlg->m_serviceEdits.at(amazon)->text(), QStringLiteral("https://old.example.test"));
            dlg->m_serviceEdits.at(amazon)->clear();
            dlg->m_serviceEdits.at(keys.indexOf(QStringLiteral("services/webMap")))
                ->setText(QStringLiteral("  https://maps.example.test/ "));
            dlg->m_serviceEdits.at(keys.indexOf(QStringLiteral("webSearch/colnectPictureHost")))
                ->setText(QStringLiteral("pics.example.test"));
        });
        QCOMPARE(s.lastFolders.value(QStringLiteral("services/webMap")), QStringLiteral("https://maps.example.test/"));
        QCOMPARE(s.lastFolders.value(QStringLiteral("webSearch/colnectPictureHost")),
                 QStringLiteral("pics.example.test"));
        QVERIFY(!s.lastFolders.contains(QStringLiteral("lookUp/amazon")));
        // This box was left empty and had no address before. It must add no key to the map, not
        // even one with an empty value.
        QVERIFY(!s.lastFolders.contains(QStringLiteral("services/makerSite")));
        // Written with the settings file and read back.
        CAppSettings back(nullptr);
        back.loadSettings();
        QCOMPARE(CServiceAddresses::address(&back, QStringLiteral("services/webMap")),
                 QStringLiteral("https://maps.example.test/"));
        // The map outlives this test because init() does not reset it. A failed check above would
        // skip this line, so the other tests that depend on an empty map also clear it at their
        // start.
        s.lastFolders.clear();
    }

    void webServiceAddressChecked_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        // Blanks alone count as an empty box, and an empty box has to pass because it is the way
        // to remove an address.
        QTest::newRow("empty") << "services/webMap" << "  " << true;
        QTest::newRow("https") << "services/webMap" << "https://maps.example.test/" << true;
        QTest::newRow("http with port") << "lookUp/ebay.com" << "http://127.0.0.1:8080" << true;
        // The key decides which rule applies. A bare name like this is refused for a web page,
        // which needs http or https, while the same form passes below for a picture host.
        QTest::newRow("no scheme") << "services/webMap" << "maps.example.test" << false;
        QTest::newRow("file") << "services/makerSite" << "file:///etc/passwd" << false;
        QTest::newRow("script") << "services/makerSite" << "javascript:alert(1)" << false;
        QTest::newRow("blank inside") << "webSearch/ebay" << "http://a b.test" << false;
        // The picture host keys take a host name alone: the next two rows add a scheme and then a
        // path, and both are refused.
        QTest::newRow("host") << "webSearch/delcampePictureHost" << "img.example.test" << true;
        QTest::newRow("host with scheme") << "webSearch/delcampePictureHost" << "http://img.test" << false;
        QTest::newRow("host with path") << "webSearch/colnectPictureHost" << "img.test/x" << false;
        // Credentials travel to the cloud storage: https, or http to this machine.
        QTest::newRow("cloud https") << "cloud/address" << "https://cloud.example.test/api" << true;
        QTest::newRow("cloud http here") << "cloud/address" << "http://127.0.0.1:8080" << true;
        QTest::newRow("cloud http elsewhere") << "cloud/address" << "http://cloud.example.test" << false;
        QTest::newRow("cloud key is text") << "cloud/appKey" << "k3y with blanks?" << true;
        QTest::newRow("cloud secret is text") << "cloud/appSecret" << "s3cr3t&=+ 00ab" << true;
        // The support address goes into a mail link as it stands: a plain
        // name@host, nothing that adds recipients, a subject or a body.
        QTest::newRow("mail") << "services/supportMail" << "desk.help+pk@maker-1.example.org" << true;
        QTest::newRow("mail, no host") << "services/supportMail" << "desk@" << false;
        QTest::newRow("mail, no name") << "services/supportMail" << "@maker.example.org" << false;
        QTest::newRow("mail, web address") << "services/supportMail" << "https://maker.example.org" << false;
        QTest::newRow("mail link") << "services/supportMail" << "mailto:desk@maker.example.org" << false;
        QTest::newRow("mail with a copy") << "services/supportMail" << "desk@maker.example.org?cc=x@y.org" << false;
        QTest::newRow("mail with a body") << "services/supportMail" << "desk@maker.example.org&body=x" << false;
        // A comma separates recipients in a mail address list, so this text would send the message
        // to two people. It is refused even though each half would be a proper address.
        QTest::newRow("two mails") << "services/supportMail" << "a@b.org,c@d.org" << false;
        QTest::newRow("mail with a blank") << "services/supportMail" << "desk @maker.example.org" << false;
    }
    void webServiceAddressChecked()
    {
        QFETCH(QString, key);
        QFETCH(QString, address);
        QFETCH(bool, valid);
        // The check is a static function of key and text, so the rows need neither a window nor
        // any stored settings.
        QCOMPARE(CSettingsDlg::isValidServiceAddress(key, address), valid);
    }

    // A wrong address is refused with a message: nothing is stored.
    void wrongWebServiceAddressIsRefused()
    {
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        m_settings->lastFolders.clear();
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        // The first box is the "Web map" row, as the message checked below shows: it has to name
        // the row's caption and repeat the text that was typed.
        win.m_dlg->m_serviceEdits.first()->setText(QStringLiteral("maps.example.test"));
        // A valid change beside the wrong address. The stored 3 minutes must survive, which shows
        // that the addresses are checked before any setting is written.
        win.m_dlg->m_autoSaveCombo->setCurrentIndex(6);
        win.m_dlg->OnOk();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QVERIFY(CInfoDlgWin::askedBoxes().first().text.contains(QStringLiteral("Web map: maps.example.test")));
        QVERIFY(m_settings->lastFolders.isEmpty());
        QCOMPARE(m_settings->autoSaveMinutes, 3);
        QVERIFY(!QFile::exists(m_settings->settingsFilePath()));
    }

    // The cloud storage's address, application key and secret are set in
    // Preferences: the secret is typed into a password field, all three are
    // stored with the settings file and shown again next time.
    void cloudSettingsRoundTrip()
    {
        m_settings->lastFolders.clear();
        QStringList keys;
        for (const CServiceAddresses::sService &service : CServiceAddresses::all())
            keys << service.key;
        const int address = keys.indexOf(CCloudSettings::addressKey());
        const int key = keys.indexOf(CCloudSettings::appKeyKey());
        const int secret = keys.indexOf(CCloudSettings::appSecretKey());
        // indexOf() returns -1 for a missing key, and at(-1) would be out of range. The indexes
        // are checked here, before the lambda uses them.
        QVERIFY(address >= 0 && key >= 0 && secret >= 0);
        preferencesOk([&](CSettingsDlg *dlg) {
            QCOMPARE(dlg->m_serviceEdits.at(secret)->echoMode(), QLineEdit::Password);
            QCOMPARE(dlg->m_serviceEdits.at(key)->echoMode(), QLineEdit::Normal);
            dlg->m_serviceEdits.at(address)->setText(QStringLiteral("https://cloud.example.test/"));
            dlg->m_serviceEdits.at(key)->setText(QStringLiteral("k3y4pp"));
            // The text contains &, =, + and a blank. It compares equal after loading only if the
            // settings file keeps such characters exactly as typed.
            dlg->m_serviceEdits.at(secret)->setText(QStringLiteral("s3cr3t&=+ 00ab"));
        });
        CAppSettings back(nullptr);
        back.loadSettings();
        // The address was typed with a slash at the end and is returned without it.
        QCOMPARE(CCloudSettings::address(&back), QStringLiteral("https://cloud.example.test"));
        QCOMPARE(CCloudSettings::appKey(&back), QStringLiteral("k3y4pp"));
        QCOMPARE(CCloudSettings::appSecret(&back), QStringLiteral("s3cr3t&=+ 00ab"));
        QString error;
        QVERIFY(CCloudSettings::serviceUrl(&back, &error).isValid());
        // This window is built on the settings just read from the file, not on m_settings, so the
        // text it shows must have gone through the file. text() returns the real content even in
        // password mode; only the display is masked.
        CSettingsDlgWin again(&back, m_file.data(), nullptr);
        QCOMPARE(again.m_dlg->m_serviceEdits.at(secret)->text(), QStringLiteral("s3cr3t&=+ 00ab"));
        QCOMPARE(again.m_dlg->m_serviceEdits.at(secret)->echoMode(), QLineEdit::Password);
        m_settings->lastFolders.clear();
    }

    // A cloud address that would send the credentials in the clear to
    // another machine is refused, with the rule it breaks.
    void plainHttpCloudAddressIsRefused()
    {
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        m_settings->lastFolders.clear();
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        // The box is found by the "serviceKey" property that it carries, which does not depend on
        // the order of the rows. qAsConst keeps the loop from detaching the list.
        for (QLineEdit *edit : qAsConst(win.m_dlg->m_serviceEdits)) {
            if (edit->property("serviceKey").toString() == CCloudSettings::addressKey())
                edit->setText(QStringLiteral("http://cloud.example.test"));
        }
        win.m_dlg->OnOk();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        const QString text = CInfoDlgWin::askedBoxes().first().text;
        QVERIFY2(text.contains(QStringLiteral("Cloud storage: http://cloud.example.test")), qPrintable(text));
        // The general message is not enough for the cloud row: the rule about plain http has to be
        // in the same box, so that the user learns why an address with a valid form is refused.
        QVERIFY2(text.contains(CCloudSettings::addressRuleText()), qPrintable(text));
        QVERIFY(m_settings->lastFolders.isEmpty());
    }

    // The cloud rows of "Web services", for a person to look at.
    void cloudSettingsScreenshot()
    {
        m_settings->lastFolders.clear();
        // The values are set before the window is built, since its boxes are filled during
        // construction.
        CCloudSettings::setAddress(m_settings.data(), QStringLiteral("https://cloud.example.test/"));
        CCloudSettings::setAppKey(m_settings.data(), QStringLiteral("k3y4pp"));
        CCloudSettings::setAppSecret(m_settings.data(), QStringLiteral("s3cr3t"));
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        QLineEdit *secret = nullptr;
        for (QLineEdit *edit : qAsConst(win.m_dlg->m_serviceEdits)) {
            if (edit->property("serviceKey").toString() == CCloudSettings::appSecretKey())
                secret = edit;
        }
        QVERIFY(secret);
        QScrollArea *scroll = win.m_dlg->m_servicesGroup->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The rows sit in a scroll area and the secret's row may lie outside the visible part.
        // Without scrolling to it, the ink check below could look at a spot where the box is not
        // drawn.
        scroll->ensureWidgetVisible(secret);
        // Lets the scrolling and the repaint take effect before the picture is taken.
        QCoreApplication::processEvents();
        const QImage shot = pkSaveShot(&win, "preferences-cloud.png");
        // The box is nested inside the scroll area, so its geometry() is relative to an inner
        // widget. mapTo() converts its corner to window coordinates, which are those of the
        // picture.
        QVERIFY(pkHasInk(shot, QRect(secret->mapTo(&win, QPoint(0, 0)), secret->size())));
        // The secret never shows as typed.
        QVERIFY(secret->displayText() != secret->text());
        win.close();
        m_settings->lastFolders.clear();
    }

    void browseBackupFolder()
    {
        const QString chosen = QDir::tempPath() + "/pk-prefs-backup";
        QDir().mkpath(chosen);
        // One entry per expected folder dialog, in order: the empty list stands for a cancelled
        // dialog, the second returns the chosen folder. The real system dialog would block the
        // test.
        CUiSeam::setScriptedPaths({QStringList(), QStringList(chosen)});
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        QLineEdit *edit = win.m_dlg->m_backupFolderEdit;
        edit->setText("/typed");
        win.m_dlg->m_browseButton->click(); // cancelled
        QCOMPARE(edit->text(), QString("/typed"));
        win.m_dlg->m_browseButton->click();
        // The scripted folder has no slash at the end; the button's handler has to add it, in the
        // same form in which OK stores the folder.
        QCOMPARE(edit->text(), chosen + "/");
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].caption, QString("Backup folder"));
        // The dialog must open at the text now in the box, not at the stored folder. The cancelled
        // call is recorded too, which is why two calls are expected.
        QCOMPARE(calls[0].dir, QString("/typed"));
        QVERIFY(calls[0].options & QFileDialog::ShowDirsOnly);
        QVERIFY(calls[0].options & QFileDialog::DontResolveSymlinks);
        QDir(chosen).removeRecursively();
    }

    void preferencesCancelCloseAndKeys_data()
    {
        QTest::addColumn<QString>("end"); // "Cancel", "" for the close button, or "Escape"
        QTest::newRow("cancel") << "Cancel";
        QTest::newRow("close") << "";
        QTest::newRow("escape") << "Escape";
    }

    // Cancel, the close button and Escape store nothing; Return and Enter
    // (Ok focused, or in a field) do nothing.
    void preferencesCancelCloseAndKeys()
    {
        QFETCH(QString, end);
        bool stillOpen = false;
        CModalDriver driver;
        driver.act([](QWidget *w) {
            CSettingsDlg *dlg = static_cast<CSettingsDlgWin *>(w)->m_dlg;
            dlg->m_autoSaveCombo->setCurrentIndex(6);
            dlg->m_backupFolderEdit->setText("/else");
            // Storing this change would also bring up the restart message. No answer is queued for
            // it, and the check for asked boxes at the end would notice it.
            dlg->m_languageCombo->setCurrentIndex(1);
            dlg->m_askDeleteItemsCheck->setChecked(false);
            // With Ok focused, a Return that is not swallowed would press it and store the changes
            // above. The later step repeats this from a text field, where Return could reach a
            // default button.
            dlg->m_okButton->setFocus();
        });
        driver.key(Qt::Key_Return).key(Qt::Key_Enter);
        driver.act([&](QWidget *w) {
            static_cast<CSettingsDlgWin *>(w)->m_dlg->m_backupFolderEdit->setFocus();
        });
        driver.key(Qt::Key_Return);
        // endAndStart() ends a window by one of its buttons, so the Escape row queues its own last
        // steps. The visibility is still noted just before Escape, to show that the Return and
        // Enter keys had not closed the window.
        if (end == QLatin1String("Escape")) {
            driver.act([&stillOpen](QWidget *w) { stillOpen = w->isVisible(); });
            driver.key(Qt::Key_Escape);
            driver.start();
        } else {
            endAndStart(driver, end, stillOpen);
        }
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        win.exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(stillOpen);
        QCOMPARE(m_settings->autoSaveMinutes, 3);
        QCOMPARE(m_settings->backupFolder, QString("/home/user/Backup/"));
        QCOMPARE(m_settings->language, QString("English"));
        // The key exists because opening the window adds it, with an empty value. The unchecked
        // box would have stored "skip_ask".
        QCOMPARE(m_file->doc.properties.value("askDeleteItemDB"), QString(""));
        QVERIFY(!QFile::exists(m_settings->settingsFilePath()));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void preferencesOkThroughTheWindow()
    {
        CModalDriver driver;
        // This goes through the real Ok button, whereas preferencesOk() calls OnOk() itself. It
        // covers the connection from the button to the handler and the closing of the window;
        // without the latter exec() would not return. Index 3 is stored as 15 minutes.
        driver.act([](QWidget *w) {
            static_cast<CSettingsDlgWin *>(w)->m_dlg->m_autoSaveCombo->setCurrentIndex(3);
        });
        driver.click("Ok");
        driver.start();
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        win.exec();
        QVERIFY(driver.errors().isEmpty());
        QCOMPARE(m_settings->autoSaveMinutes, 15);
    }

    void preferencesGeometry()
    {
        QWidget main;
        main.setGeometry(100, 40, 1024, 700);
        // The parent passed in is a child of the main window, without a geometry of its own. The
        // expected position is computed from the top-level window, so the dialog has to look up
        // from its parent. The child is owned and deleted by main.
        QWidget *controller = new QWidget(&main);
        CSettingsDlgWin win(m_settings.data(), m_file.data(), controller);
        QCOMPARE(win.windowTitle(), QString("Preferences"));
        // The settings column and the "Web services" group beside it.
        QCOMPARE(win.size(), QSize(713, 560));
        QCOMPARE(win.minimumSize(), QSize(713, 560));
        QCOMPARE(win.maximumSize(), QSize(713, 560));
        // Centred over the main window, as far as the screen's free area
        // keeps the whole window (Ok and Cancel) and its title bar on it.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize room = dialogRoom(&win);
        // With whole-number division this gives x = 100 + 311 / 2 = 255 and y = 40 + 140 / 2 =
        // 110.
        const QPoint centred(100 + (1024 - 713) / 2, 40 + (700 - 560) / 2);
        // The right and bottom limits are applied first and the left and top limits last, so the
        // top-left corner wins if both cannot be met. For a free area starting at 0 with a room
        // 800 wide, the right limit is 800 - 713 = 87, so x becomes 87 instead of 255.
        QCOMPARE(win.pos(), QPoint(qMax(area.left(), qMin(centred.x(), area.left() + room.width() - 713)),
                                   qMax(area.top(), qMin(centred.y(), area.top() + room.height() - 560))));
        QVERIFY(win.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(win.windowFlags() & Qt::WindowMinimizeButtonHint));
        CSettingsDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_okButton->geometry(), QRect(366, 530, 80, 20));
        QCOMPARE(dlg->m_cancelButton->geometry(), QRect(266, 530, 80, 20));
        // The settings column ends at 316 (a box at 16 that is 300 wide), so a group starting at
        // 333 or later cannot cover it.
        QVERIFY(dlg->m_servicesGroup->geometry().left() >= 333);
        QCOMPARE(dlg->m_browseButton->geometry(), QRect(276, 128, 40, 20));
        QCOMPARE(dlg->m_browseButton->text(), QString("..."));
        QCOMPARE(dlg->m_backupFolderEdit->geometry(), QRect(16, 128, 250, 22));
        QCOMPARE(dlg->m_userFilesCombo->geometry(), QRect(16, 391, 300, 22));
        QCOMPARE(dlg->m_askDeleteImageCheck->geometry(), QRect(16, 450, 200, 22));
        QCOMPARE(dlg->m_autoSaveCombo->itemText(0), QString("1 min"));
        QCOMPARE(dlg->m_autoSaveCombo->itemText(7), QString("AutoSave OFF"));
        QCOMPARE(dlg->m_backupCountCombo->itemText(6), QString("Backup OFF"));

        // Centred on a window that would push it off the top-left: clamped to 0.
        QWidget tiny;
        // Centring on this window would give x = (50 - 713) / 2 = -331 and y = (50 - 560) / 2 =
        // -255, both outside the screen.
        tiny.setGeometry(0, 0, 50, 50);
        CSettingsDlgWin clamped(m_settings.data(), m_file.data(), &tiny);
        QCOMPARE(clamped.pos(), QPoint(0, 0));
    }

    void preferencesScreenshot()
    {
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        const QImage shot = pkSaveShot(&win, "preferences.png");
        CSettingsDlg *dlg = win.m_dlg;
        // The choices, the Web services group and the buttons are drawn.
        QVERIFY(pkHasInk(shot, dlg->m_languageCombo->geometry()));
        QVERIFY(pkHasInk(shot, dlg->m_servicesGroup->geometry()));
        QVERIFY(pkHasInk(shot, dlg->m_okButton->geometry()));
        // The captions are painted left of the controls: "Language" above its box.
        const QRect combo = dlg->m_languageCombo->geometry();
        // The strip starts 20 pixels above the box and is 18 high. The 2 rows left out keep the
        // frame of the box itself from counting as the caption.
        QVERIFY(pkHasInk(shot, QRect(combo.left(), combo.top() - 20, 100, 18)));
        win.close();
    }

    // ---- Currency and date ----

    void currencyChoices_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("positionIndex");
        QTest::addColumn<int>("formatIndex");
        QTest::addColumn<int>("dateIndex");
        QTest::addColumn<int>("savedPosition");
        QTest::addColumn<int>("savedFormat");
        QTest::addColumn<QString>("savedDate");
        QTest::newRow("defaults") << 0 << 0 << "MM/dd/yyyy" << 0 << 0 << 0 << 0 << 0
                                  << "MM/dd/yyyy";
        QTest::newRow("left fixed dd/MM") << 1 << 1 << "dd/MM/yyyy" << 1 << 1 << 1 << 1 << 1
                                          << "dd/MM/yyyy";
        QTest::newRow("right yyyy/MM/dd") << 2 << 0 << "yyyy/MM/dd" << 2 << 0 << 2 << 2 << 0
                                          << "yyyy/MM/dd";
        QTest::newRow("yyyy/dd/MM") << 0 << 1 << "yyyy/dd/MM" << 0 << 1 << 3 << 0 << 1
                                    << "yyyy/dd/MM";
        // Unknown values leave the lists without a selection (index -1), unlike the Preferences,
        // where an unknown number selects some entry. OK then stores the defaults: position 0,
        // format 0 and "MM/dd/yyyy".
        QTest::newRow("out of range") << 3 << 2 << "dd.MM.yyyy" << -1 << -1 << -1 << 0 << 0
                                      << "MM/dd/yyyy";
        QTest::newRow("negative") << -1 << -1 << "" << -1 << -1 << -1 << 0 << 0
                                  << "MM/dd/yyyy";
    }

    void currencyChoices()
    {
        QFETCH(int, position);
        QFETCH(int, format);
        QFETCH(QString, date);
        QFETCH(int, positionIndex);
        QFETCH(int, formatIndex);
        QFETCH(int, dateIndex);
        QFETCH(int, savedPosition);
        QFETCH(int, savedFormat);
        QFETCH(QString, savedDate);
        // A reference into the shared document, so the comparisons after OnOk() read what the
        // dialog has just stored there.
        CDataFile::sDocSettings &doc = m_file->doc.docSettings;
        doc.currencyPos = position;
        doc.numberFormat = format;
        doc.dateFormat = date;
        doc.currency = "EUR";
        CCurSettingsDlgWin win(m_file.data(), m_settings.data(), nullptr);
        CCurSettingsDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_positionCombo->currentIndex(), positionIndex);
        QCOMPARE(dlg->m_formatCombo->currentIndex(), formatIndex);
        QCOMPARE(dlg->m_dateCombo->currentIndex(), dateIndex);
        QCOMPARE(dlg->m_currencyCombo->currentText(), QString("EUR"));
        // m_result is 0 until OK sets it to 1; cancelling and closing leave it at 0. Together with
        // the stored values it tells whether the dialog was confirmed.
        QCOMPARE(dlg->m_result, 0);
        dlg->OnOk();
        QCOMPARE(dlg->m_result, 1);
        QCOMPARE(doc.currencyPos, savedPosition);
        QCOMPARE(doc.numberFormat, savedFormat);
        QCOMPARE(doc.dateFormat, savedDate);
        QCOMPARE(doc.currency, QString("EUR"));
    }

    void currencyEveryChoice()
    {
        const QStringList stored = {"MM/dd/yyyy", "dd/MM/yyyy", "yyyy/MM/dd", "yyyy/dd/MM"};
        for (int i = 0; i < 4; ++i) {
            CCurSettingsDlgWin win(m_file.data(), m_settings.data(), nullptr);
            win.m_dlg->m_dateCombo->setCurrentIndex(i);
            win.m_dlg->m_positionCombo->setCurrentIndex(i % 3);
            win.m_dlg->m_formatCombo->setCurrentIndex(i % 2);
            // Entry 0 is "$", so i + 1 picks the four entries after it, in the order of the list
            // compared below.
            win.m_dlg->m_currencyCombo->setCurrentIndex(i + 1);
            win.m_dlg->OnOk();
            QCOMPARE(m_file->doc.docSettings.dateFormat, stored[i]);
            QCOMPARE(m_file->doc.docSettings.currencyPos, i % 3);
            QCOMPARE(m_file->doc.docSettings.numberFormat, i % 2);
            QCOMPARE(m_file->doc.docSettings.currency,
                     QStringList({"\u20AC", "\u00A3", "\u00A5", "Fr"}).at(i));
        }
    }

    void currencySymbol_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("own symbol") << "kr" << "kr";
        QTest::newRow("16 kept") << "ABCDEFGHIJKLMNOP" << "ABCDEFGHIJKLMNOP";
        // The limit is 16 QChars, and longer text is cut without a message. The row above shows
        // that exactly 16 are kept.
        QTest::newRow("20 cut to 16") << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOP";
        QTest::newRow("empty") << "" << "";
        // Fifteen letters are followed by a character that takes two QChars, places 16 and 17.
        // Cutting at 16 would leave half of the pair, so the whole character has to go and 15
        // letters remain.
        QTest::newRow("pair not split")
            << QString("ABCDEFGHIJKLMNO") + QString::fromUtf8("\xF0\x9F\x92\xB0") + "X"
            << "ABCDEFGHIJKLMNO";
    }

    void currencySymbol()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        m_file->doc.docSettings.currency = "$";
        CCurSettingsDlgWin win(m_file.data(), m_settings.data(), nullptr);
        QCOMPARE(win.m_dlg->m_currencyCombo->currentText(), QString("$"));
        win.m_dlg->m_currencyCombo->setEditText(typed);
        win.m_dlg->OnOk();
        QCOMPARE(m_file->doc.docSettings.currency, saved);
        // A separate check because QCOMPARE treats a null QString and an empty one as equal. For
        // the "empty" row the stored text must be empty but not null.
        QVERIFY(!m_file->doc.docSettings.currency.isNull());
    }

    void currencyCancelCloseAndKeys_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("cancel") << "Cancel";
        QTest::newRow("close") << "";
    }

    void currencyCancelCloseAndKeys()
    {
        QFETCH(QString, end);
        m_file->doc.docSettings.currency = "$";
        bool stillOpen = false;
        CModalDriver driver;
        driver.act([](QWidget *w) {
            CCurSettingsDlg *dlg = static_cast<CCurSettingsDlgWin *>(w)->m_dlg;
            dlg->m_positionCombo->setCurrentIndex(2);
            dlg->m_currencyCombo->setEditText("GBP");
            dlg->m_currencyCombo->setFocus();
        });
        // The focus is in an editable combo box, where Return would by default add the typed text
        // to the list. The count at the end of the test shows that this did not happen.
        driver.key(Qt::Key_Return).key(Qt::Key_Enter);
        driver.act([](QWidget *w) {
            static_cast<CCurSettingsDlgWin *>(w)->m_dlg->m_okButton->setFocus();
        });
        // Here Escape is swallowed as well, unlike in the Preferences, where it closes the window.
        // That is why this test has no "escape" row and expects the window to be open still after
        // this key.
        driver.key(Qt::Key_Return).key(Qt::Key_Escape);
        endAndStart(driver, end, stillOpen);
        CCurSettingsDlgWin win(m_file.data(), m_settings.data(), nullptr);
        win.exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(stillOpen);
        QCOMPARE(win.m_dlg->m_result, 0);
        QCOMPARE(m_file->doc.docSettings.currency, QString("$"));
        QCOMPARE(m_file->doc.docSettings.currencyPos, 0);
        // Return in the editable box added nothing to its list.
        QCOMPARE(win.m_dlg->m_currencyCombo->count(), 12);
    }

    void currencyOkThroughTheWindow()
    {
        CModalDriver driver;
        driver.click("Ok");
        driver.start();
        CCurSettingsDlgWin win(m_file.data(), m_settings.data(), nullptr);
        win.exec();
        QVERIFY(driver.errors().isEmpty());
        QCOMPARE(win.m_dlg->m_result, 1);
    }

    void currencyLayoutAndTexts()
    {
        // The entries are added before the window is built, so that its texts can use them.
        // "Fixed" gets no entry and must therefore stay English. init() empties the list again
        // before the next test.
        m_settings->translate->entries.append(CTranslate::stext{"Float", "Flottant"});
        m_settings->translate->entries.append(CTranslate::stext{"Date Format", "Format de date"});
        m_settings->translate->entries.append(CTranslate::stext{"$", "dollar"}); // symbols are not translated
        CCurSettingsDlgWin win(m_file.data(), m_settings.data(), nullptr);
        CCurSettingsDlg *dlg = win.m_dlg;
        QCOMPARE(win.windowTitle(), QString("Currency, Date Settings"));
        QCOMPARE(win.size(), QSize(400, 190));
        QCOMPARE(win.maximumSize(), QSize(400, 190));
        QCOMPARE(dlg->m_okButton->geometry(), QRect(220, 160, 80, 20));
        QCOMPARE(dlg->m_cancelButton->geometry(), QRect(310, 160, 80, 20));
        QCOMPARE(dlg->m_positionCombo->geometry(), QRect(130, 15, 250, 22));
        QCOMPARE(dlg->m_dateCombo->geometry(), QRect(130, 105, 250, 22));
        QCOMPARE(dlg->m_dateLabel->geometry(), QRect(25, 105, 150, 22));
        QCOMPARE(dlg->m_dateLabel->text(), QString("Format de date"));
        // Only the word is looked up: the entry is "Float", and the sample "(12.3)" is added to
        // its translation.
        QCOMPARE(dlg->m_formatCombo->itemText(0), QString("Flottant (12.3)"));
        QCOMPARE(dlg->m_formatCombo->itemText(1), QString("Fixed (12.30)"));
        QCOMPARE(dlg->m_currencyCombo->itemText(0), QString("$"));
        QCOMPARE(dlg->m_currencyCombo->count(), 12);
        QVERIFY(dlg->m_currencyCombo->isEditable());
        QVERIFY(!dlg->m_dateCombo->isEditable());
        // The list shows the pattern in capitals while the document stores "dd/MM/yyyy". The shown
        // text must not be saved as the format; the stored text follows from the index.
        QCOMPARE(dlg->m_dateCombo->itemText(1), QString("DD/MM/YYYY"));
        QCOMPARE(dlg->m_positionCombo->itemText(0), QString("Hidden"));
    }

    // ---- End-user agreement ----

    void agreementAnswers_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("dialogCode");
        // Two codes are checked: the dialog's own result, where 0 means accepted and -1 not, and
        // the return value of exec(). Note that 0 is the good case here, whereas in the currency
        // dialog m_result is 0 when nothing was confirmed.
        QTest::newRow("accept") << "Accept" << 0 << int(QDialog::Accepted);
        QTest::newRow("reject") << "Reject" << -1 << int(QDialog::Rejected);
        QTest::newRow("close") << "" << -1 << int(QDialog::Rejected);
    }

    void agreementAnswers()
    {
        QFETCH(QString, end);
        QFETCH(int, result);
        QFETCH(int, dialogCode);
        bool stillOpen = false;
        CModalDriver driver;
        driver.act([](QWidget *w) {
            static_cast<CEulaDlgWin *>(w)->m_dlg->acceptButton->setFocus();
        });
        // Accept has the focus, so an unswallowed Return would agree to the text by accident.
        // Escape must not end the window either: the user has to choose a button or close it.
        driver.key(Qt::Key_Escape).key(Qt::Key_Return).key(Qt::Key_Enter);
        endAndStart(driver, end, stillOpen);
        CEulaDlgWin win;
        QCOMPARE(win.exec(), dialogCode);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(stillOpen);
        QCOMPARE(win.m_dlg->result, result);
    }

    void agreementLayoutAndText()
    {
        // Not translated: it runs before any language is loaded.
        m_settings->translate->entries.append(CTranslate::stext{"Accept", "Akzeptieren"});
        CEulaDlgWin win;
        CEulaDlg *dlg = win.m_dlg;
        // The result is "not accepted" from the start, so closing the window without an answer
        // cannot count as agreement.
        QCOMPARE(dlg->result, -1);
        QVERIFY(win.windowTitle().isEmpty());
        QCOMPARE(win.minimumSize(), QSize(400, 400));
        QCOMPARE(win.maximumSize(), QSize(400, 400));
        QVERIFY(win.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(win.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(dlg->textView->geometry(), QRect(10, 10, 380, 350));
        QCOMPARE(dlg->acceptButton->geometry(), QRect(210, 370, 80, 20));
        QCOMPARE(dlg->rejectButton->geometry(), QRect(110, 370, 80, 20));
        QCOMPARE(dlg->acceptButton->text(), QString("Accept"));
        QCOMPARE(dlg->rejectButton->text(), QString("Reject"));

        const QString text = CEulaDlg::agreementText();
        QVERIFY(text.contains("\r\n"));
        QVERIFY(text.contains("as is"));
        // The pattern finds a line feed that follows anything but a carriage return. Together with
        // the check above it shows that the line ends are uniform, which the split on "\r\n" below
        // needs to give the right line count.
        QVERIFY(!text.contains(QRegularExpression("[^\r]\n")));
        // Shown line for line, without stray carriage returns.
        QCOMPARE(dlg->textView->document()->blockCount(), text.split("\r\n").size());
        QVERIFY(!dlg->textView->toPlainText().contains('\r'));

        // Readable and selectable, not editable.
        QVERIFY(dlg->textView->isReadOnly());
        QVERIFY(dlg->textView->textInteractionFlags() & Qt::TextSelectableByMouse);
        win.show();
        dlg->textView->setFocus();
        // Typing, Delete and Backspace are sent to the focused view; the text compared afterwards
        // must be unchanged.
        QTest::keyClicks(dlg->textView, "typed");
        QTest::keyClick(dlg->textView, Qt::Key_Delete);
        QTest::keyClick(dlg->textView, Qt::Key_Backspace);
        // The view uses plain line feeds, so the line ends are converted before comparing. The
        // conversion works on a copy, because replace() changes the string it is called on and
        // text is const.
        QCOMPARE(dlg->textView->toPlainText(), QString(text).replace("\r\n", "\n"));
        dlg->textView->selectAll();
        QVERIFY(dlg->textView->textCursor().hasSelection());
        win.close();
    }
};

// The moc include after this line is needed because a Q_OBJECT class is defined in a source file.
// Without it the class's meta-object code would be missing, and Qt Test finds the test functions
// through that meta-object, as private slots.
PK_TEST_MAIN(TestSettingsDlg)
#include "tst_settingsdlg.moc"
