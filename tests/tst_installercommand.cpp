// The "Update installer command" of Preferences > Web services is a command,
// not a web address: it is taken when it names an existing program file
// (its arguments split as the update splits them, no shell), refused with
// the command's own rule otherwise, and what is taken is what the update
// runs.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollArea>
#include <QGroupBox>
#include <QTemporaryDir>
#include <QtTest>

#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "dialogs/settingsdlgwin.h"
#include "infoboxshot.h"
#include "online/updatecheck.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "testenv.h"

namespace {

const QString kKey = QLatin1String(CServiceAddresses::kUpdateInstaller);

bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
           && file.setPermissions(permissions);
}

} // namespace

class TestInstallerCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tools;
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_file;

    QString tool(const QString &name) const { return m_tools.filePath(name); }

    QLineEdit *installerEdit(CSettingsDlg *dlg) const
    {
        for (QLineEdit *edit : qAsConst(dlg->m_serviceEdits)) {
            if (edit->property("serviceKey").toString() == kKey)
                return edit;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        const QFile::Permissions runnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QVERIFY(writeFile(tool("install-pk"), "#!/bin/sh\nexit 0\n", runnable));
        QVERIFY(writeFile(tool("with blank"), "#!/bin/sh\nexit 0\n", runnable));
        QVERIFY(writeFile(tool("plain.txt"), "not a program\n", QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(QDir().mkpath(tool("folder.d")));
        m_settings.reset(new CAppSettings(nullptr));
        m_file.reset(new CDataFile(nullptr, m_settings.data()));
    }

    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        m_settings->lastFolders.clear();
        QFile::remove(m_settings->settingsFilePath());
    }

    void cleanup() { CInfoDlgWin::clearScript(); }

    // What the setting may hold, and which program the update would run.
    void commandIsChecked_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("program"); // the file that would run
        const QString install = tool("install-pk");
        QTest::newRow("empty") << "   " << true << "";
        QTest::newRow("a program") << install << true << install;
        QTest::newRow("with arguments") << install + " --quiet \"two words\"" << true << install;
        QTest::newRow("a path with a blank, quoted") << "\"" + tool("with blank") + "\" -y" << true
                                                     << tool("with blank");
        QTest::newRow("a name on the search path") << "sh -c true" << true
                                                   << QStandardPaths::findExecutable("sh");
        QTest::newRow("a web address") << "https://updates.example.test/install" << false << "";
        QTest::newRow("a missing file") << tool("no-such-installer") << false << "";
        QTest::newRow("a file that cannot run") << tool("plain.txt") << false << "";
        QTest::newRow("a folder") << tool("folder.d") << false << "";
        QTest::newRow("a relative path") << "./install-pk" << false << "";
        QTest::newRow("a blank path unquoted") << tool("with blank") << false << "";
        QTest::newRow("a name nowhere on the path") << "no-such-installer-xyz --go" << false << "";
    }
    void commandIsChecked()
    {
        QFETCH(QString, command);
        QFETCH(bool, valid);
        QFETCH(QString, program);
        QCOMPARE(CServiceAddresses::kindOf(kKey), CServiceAddresses::Command);
        QCOMPARE(CSettingsDlg::isValidServiceAddress(kKey, command), valid);
        QCOMPARE(CServiceAddresses::commandProgram(command), program);
        if (valid && !program.isEmpty()) {
            // The update splits it the same way: program, arguments, package.
            QString run;
            QStringList arguments;
            QVERIFY(CUpdateCheck::installerCommand(command, "/tmp/p.pkg", run, arguments));
            QCOMPARE(QStandardPaths::findExecutable(run).isEmpty() ? run : QStandardPaths::findExecutable(run),
                     program);
            QCOMPARE(arguments.last(), QString("/tmp/p.pkg"));
        }
    }

    // Through Preferences: a program path is stored with the settings file
    // and shown again; the other web services keep their address rule.
    void programIsStoredThroughPreferences()
    {
        const QString command = tool("install-pk") + " --quiet";
        {
            CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
            QLineEdit *edit = installerEdit(win.m_dlg);
            QVERIFY(edit);
            edit->setText(command);
            win.m_dlg->OnOk();
        }
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
        CAppSettings back(nullptr);
        back.loadSettings();
        QCOMPARE(CServiceAddresses::address(&back, kKey), command);
        CSettingsDlgWin again(&back, m_file.data(), nullptr);
        QCOMPARE(installerEdit(again.m_dlg)->text(), command);
    }

    // A command that names no program is refused with the command's rule,
    // not the web-address one, and nothing is stored. The real box and the
    // Preferences row, for a person to look at.
    void wrongCommandIsRefusedWithItsRule()
    {
        CInfoDlgWin::clearScript();
        CSettingsDlgWin win(m_settings.data(), m_file.data(), nullptr);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        QLineEdit *edit = installerEdit(win.m_dlg);
        QVERIFY(edit);
        const QString missing = tool("no-such-installer") + " --quiet";
        edit->setText(missing);
        QScrollArea *scroll = win.m_dlg->m_servicesGroup->findChild<QScrollArea *>();
        QVERIFY(scroll);
        scroll->ensureWidgetVisible(edit);
        QCoreApplication::processEvents();
        pkSaveShot(&win, "preferences-installer-command.png");

        CModalDriver driver;
        sInfoBoxShot box;
        pkShootNextInfoBox(driver, &box, "Error", "preferences-installer-refused.png", kPkEventCeilingMs);
        win.m_dlg->OnOk();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains("This command is not valid:"), qPrintable(box.text));
        QVERIFY2(box.text.contains("Update installer command: " + missing), qPrintable(box.text));
        QVERIFY2(box.text.contains("existing program file"), qPrintable(box.text));
        QVERIFY2(!box.text.contains("web address"), qPrintable(box.text));
        QVERIFY(m_settings->lastFolders.isEmpty());
        QVERIFY(!QFile::exists(m_settings->settingsFilePath()));
        // The window stays open on the row to mend.
        QVERIFY(win.isVisible());
        QCOMPARE(win.focusWidget(), edit);
    }
};

PK_TEST_MAIN(TestInstallerCommand)
#include "tst_installercommand.moc"
