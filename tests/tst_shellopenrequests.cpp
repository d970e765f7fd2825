// Desktop open requests reaching the main window, and the Help menu's
// addresses and About box.
#include "shellcase.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>

#include "dialogs/settingsdlg.h"
#include "dialogs/settingsdlgwin.h"
#include "fakelauncher.h"
#include "infoboxshot.h"
#include "screenshot.h"
#include "seams/urllauncher.h"

using namespace shellcase;

namespace {
// This is the test address. CServiceAddresses::kSupportMail has the same name but is the key under
// which the address is stored, so the two must not be swapped.
const QString kSupportMail = QStringLiteral("desk@maker.example.org");

// Stores the address in the settings and then applies it, because the Help commands use the
// applied value. An empty address puts the program in the "not configured" state.
void setSupportMail(CVuzerized *ctl, const QString &address)
{
    CServiceAddresses::setAddress(ctl->m_settings, QLatin1String(CServiceAddresses::kSupportMail), address);
    ctl->applyServiceAddresses();
}
} // namespace

// Answers to message boxes are scripted before the command that raises them, and the boxes asked
// and the addresses opened are read afterwards. A box that should not appear is therefore found by
// checking the record, not by the test hanging.
class TestShellOpenRequests : public QObject, public CShellCase
{
    Q_OBJECT

private slots:
    void init() { startEach(); }
    void cleanup() { endEach(); }

    // ---- Desktop open requests ----

    void openRequest_data()
    {
        QTest::addColumn<QString>("request");  // relative to the temporary folder
        QTest::addColumn<QString>("fileName"); // empty: nothing happens
        QTest::addColumn<QString>("folder");   // relative
        // A folder named like a collection stands for the file of the same name inside it, so
        // "Coins.qvd" leads to "Coins.qvd/Coins.qvd" and the folder column names the collection's
        // own folder.
        QTest::newRow("collection folder opens the file inside")
            << "Coins.qvd" << "Coins.qvd" << "Coins.qvd";
        QTest::newRow("the file inside stays as it is")
            << "Coins.qvd/Coins.qvd" << "Coins.qvd" << "Coins.qvd";
        QTest::newRow("plain file") << "loose.qvd" << "loose.qvd" << "";
        QTest::newRow("hash and percent") << "A #1 50%.qvd" << "A #1 50%.qvd" << "";
        // This file is never created. The path is still accepted as a collection by its ending,
        // and only the open command finds that it is missing.
        QTest::newRow("missing file still handed on") << "gone.qvd" << "gone.qvd" << "";
        // The "@" marks the spot where the test puts the temporary folder, which is not known
        // until the row runs.
        QTest::newRow("file address") << "file://@/loose.qvd" << "loose.qvd" << "";
        QTest::newRow("not a collection") << "notes.txt" << "" << "";
        // The ending is matched on the text as given: the slash after ".qvd" hides it, and in the
        // next row the upper-case letters do not match.
        QTest::newRow("folder with a trailing slash") << "Coins.qvd/" << "" << "";
        QTest::newRow("upper-case ending") << "LOUD.QVD" << "" << "";
    }
    void openRequest()
    {
        QFETCH(QString, request);
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString root = dir.path();
        // The folder has to exist before the loop writes the file of the same name into it.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/Coins.qvd")));
        for (const QString &name : {QStringLiteral("Coins.qvd/Coins.qvd"), QStringLiteral("loose.qvd"),
                                    QStringLiteral("A #1 50%.qvd"), QStringLiteral("notes.txt"),
                                    QStringLiteral("LOUD.QVD")}) {
            // endsWith is case-sensitive here as well, so "LOUD.QVD" takes the other branch and,
            // like "notes.txt", is created as an empty file.
            if (name.endsWith(QLatin1String(".qvd"))) {
                writeCollectionFile(root + QLatin1Char('/') + name);
            } else {
                QFile file(root + QLatin1Char('/') + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        makeWindow();
        CVuzerized *ctl = c();
        // The answer is there for the one row that raises a box, the missing file. For the other
        // rows the check at the end makes sure that it was not needed.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        const QStringList knownBefore = ctl->m_settings->knownCollections;
        QString path = request.startsWith(QLatin1String("file://@"))
                           ? QUrl::fromLocalFile(root + request.mid(8)).toString()
                           : root + QLatin1Char('/') + request;
        ctl->listenUPDParam(path);
        // A request that is not a collection must leave no trace: no file name, no folder and no
        // new entry in the known list.
        if (fileName.isEmpty()) {
            QVERIFY(ctl->m_dataFile->fileName.isEmpty());
            QVERIFY(ctl->m_dataFile->folder.isEmpty());
            QCOMPARE(ctl->m_settings->knownCollections, knownBefore);
            return;
        }
        // An empty folder column means the temporary folder itself. For the first row the full
        // path becomes the folder, then "Coins.qvd/Coins.qvd".
        const QString expectedFolder = folder.isEmpty() ? root : root + QLatin1Char('/') + folder;
        const QString full = expectedFolder + QLatin1Char('/') + fileName;
        QVERIFY(ctl->m_settings->knownCollections.contains(full));
        // The known list is saved at once.
        std::unique_ptr<CAppSettings> saved(loadedSettings());
        QVERIFY(saved->knownCollections.contains(full));
        // Being in the known list does not mean that a file could be opened: the missing one has
        // already passed the two checks above and stays listed.
        if (!QFileInfo::exists(full)) {
            // The open command reports the missing file; nothing is open.
            QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
            QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QStringLiteral("Can't open file!"));
            QVERIFY(ctl->m_dataFile->isDocEmpty());
            return;
        }
        QCOMPARE(ctl->m_dataFile->fileName, fileName);
        QCOMPARE(ctl->m_dataFile->folder, expectedFolder);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void openRequestWhileBusyIsIgnored()
    {
        QTemporaryDir dir;
        makeWindow();
        c()->m_busy = true;
        c()->listenUPDParam(dir.path() + QStringLiteral("/x.qvd"));
        QVERIFY(c()->m_dataFile->fileName.isEmpty());
        // The file does not exist, but openRequest shows that even a missing file is added to the
        // known list when the window is idle. Its absence here is thus due to the busy flag.
        QVERIFY(!c()->m_settings->knownCollections.contains(dir.path() + QStringLiteral("/x.qvd")));
    }

    void openRequestAsksToSaveAModifiedCollection_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        // -1 answers no and 0 answers yes. In the last row no box is asked, so its answer has no
        // effect.
        QTest::newRow("modified, no") << true << -1;
        QTest::newRow("modified, yes") << true << 0;
        QTest::newRow("unmodified") << false << 0;
    }
    void openRequestAsksToSaveAModifiedCollection()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QTemporaryDir dir;
        makeWindow();
        CVuzerized *ctl = c();
        openCollection(ctl, 2, dir.path());
        writeCollectionFile(dir.path() + QStringLiteral("/next.qvd"));
        // Set after the collection is open, so that the row's value decides and not the state the
        // opening left behind.
        ctl->m_localRes->modified = modified;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        ctl->listenUPDParam(dir.path() + QStringLiteral("/next.qvd"));
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        if (modified) {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().title, QStringLiteral("Warning"));
            QCOMPARE(asked.first().text, QStringLiteral("Would you like to save changes?"));
            QVERIFY(!asked.first().checkBox);
        } else {
            QVERIFY(asked.isEmpty());
        }
        // Whatever the answer, the requested collection is the one to open.
        QCOMPARE(ctl->m_dataFile->fileName, QStringLiteral("next.qvd"));
    }

    // ---- Help ----

    void helpEntriesOpenTheirAddresses()
    {
        makeWindow();
        CVuzerized *ctl = c();
        setMakerSite(ctl, QStringLiteral("http://127.0.0.1:9/maker/"));
        setSupportMail(ctl, kSupportMail);
        ctl->m_actUserGuide->trigger();
        ctl->m_actSupport->trigger();
        ctl->m_actFeatureRequest->trigger();
        const QList<QUrl> urls = openedUrls();
        // The addresses are recorded in the order of the three triggers. The count is checked
        // first because at() must not be called past the end.
        QCOMPARE(urls.size(), 3);

        QCOMPARE(urls.at(0), QUrl(CVuzerized::userGuideUrl()));
        // The guide's address is built on the maker site, so changing that one setting moves the
        // guide along with it.
        QVERIFY(urls.at(0).toString().startsWith(CVuzerized::makerSiteUrl()));
        QVERIFY(urls.at(0).path().endsWith(QLatin1String("/veruz-collecting-software-manual.html")));

        QCOMPARE(urls.at(1).scheme(), QStringLiteral("mailto"));
        QCOMPARE(urls.at(1).path(), kSupportMail);
        const QUrlQuery support(urls.at(1));
        // The query values are percent-encoded in the address. FullyDecoded turns every sequence
        // back, including the line break in the request's body, which Qt's default decoding would
        // leave encoded.
        QCOMPARE(support.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
                 QStringLiteral("Support request for Ostrel Veruz Pellinor Kavest for Linux"));
        QVERIFY(!support.hasQueryItem(QStringLiteral("body")));

        QCOMPARE(urls.at(2).scheme(), QStringLiteral("mailto"));
        QCOMPARE(urls.at(2).path(), kSupportMail);
        const QUrlQuery request(urls.at(2));
        QCOMPARE(request.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
                 QStringLiteral("New feature request for Ostrel Veruz Pellinor Kavest for Linux"));
        QCOMPARE(request.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("Hello,\nI would like to request new features:"));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // A Help command that cannot reach the user's mail program or browser
    // says why, and what to write to or open instead; without a support
    // address it says where to set one.
    void helpEntriesThatCannotOpen_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("mail");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("told");
        // The expected texts have the form "title: text" in which askedTexts() returns a box, with
        // the box's own \r\n line breaks.
        const QString notConfigured = QStringLiteral(
            "Information: The support mail address is not configured.\r\n"
            "Set its address in Preferences, under Web services.");
        const QString noMailProgram =
            QStringLiteral("Information: No mail program was found.\r\nPlease write to: ") + kSupportMail;
        // Without an address the command stops before opening anything, so 0 addresses are
        // recorded. With one, the attempt is recorded even though it is refused, which gives 1.
        QTest::newRow("support, no address") << "support" << QString() << false << 0 << notConfigured;
        QTest::newRow("request, no address") << "request" << QString() << false << 0 << notConfigured;
        QTest::newRow("support, no mail program") << "support" << kSupportMail << true << 1 << noMailProgram;
        QTest::newRow("request, no mail program") << "request" << kSupportMail << true << 1 << noMailProgram;
        QTest::newRow("user guide, no browser")
            << "guide" << kSupportMail << true << 1
            << "Information: No web browser was found.\r\nThe address is: "
               "http://127.0.0.1:9/maker/veruz-collecting-software-manual.html";
    }
    void helpEntriesThatCannotOpen()
    {
        QFETCH(QString, entry);
        QFETCH(QString, mail);
        QFETCH(bool, refused);
        QFETCH(int, opened);
        QFETCH(QString, told);
        makeWindow();
        CVuzerized *ctl = c();
        setMakerSite(ctl, QStringLiteral("http://127.0.0.1:9/maker/"));
        setSupportMail(ctl, mail);
        CUiSeam::setOpenUrlFails(refused);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        // Any entry other than "support" and "request" selects the user guide, so a new kind of
        // row needs its own branch here.
        QAction *action = entry == QLatin1String("support")   ? ctl->m_actSupport
                          : entry == QLatin1String("request") ? ctl->m_actFeatureRequest
                                                              : ctl->m_actUserGuide;
        action->trigger();
        QCOMPARE(openedUrls().size(), opened);
        QCOMPARE(askedTexts(), QStringList({told}));
    }

    void supportHandedToTheLauncher_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told"); // the box's first line; empty: no box
        QTest::newRow("no mail program (xdg-open ends with 3)") << 3 << "No mail program was found.";
        QTest::newRow("the mail program failed (4)") << 4 << "A mail program was found, but it failed.";
        // Status 0 means that the launcher succeeded, and the user must then see no box at all.
        QTest::newRow("a mail program took it (0)") << 0 << QString();
    }
    // Help > Support handed to the desktop's launcher: when it ends without
    // a mail program, or the one it found failed, the box says so and names
    // the address to write to.
    void supportHandedToTheLauncher()
    {
        QFETCH(int, status);
        QFETCH(QString, told);
        makeWindow();
        setSupportMail(c(), kSupportMail);
        CFakeLauncher launcher(status);
        QVERIFY(launcher.isReady());
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c()->m_actSupport->trigger();
        // The launcher runs alongside the program, so its result is not known when trigger()
        // returns. The box depends on the exit status, and the checks below have to wait until the
        // launcher object under the application is gone.
        PK_TRY_WORK_VERIFY(qApp->findChildren<CUrlLauncher *>().isEmpty());
        QCOMPARE(launcher.calls().size(), 1);
        QVERIFY2(launcher.arguments().first().startsWith(QStringLiteral("mailto:") + kSupportMail),
                 qPrintable(launcher.arguments().first()));
        QCOMPARE(askedTexts(), told.isEmpty() ? QStringList()
                                              : QStringList{QStringLiteral("Information: ") + told
                                                            + QStringLiteral("\r\nPlease write to: ") + kSupportMail});
    }

    // The box as the user sees it, the address readable in it.
    void noMailProgramAsShown()
    {
        makeWindow();
        setSupportMail(c(), kSupportMail);
        CUiSeam::setOpenUrlFails(true);
        // With the scripted answers cleared, the box is really shown and can be photographed
        // instead of being answered unseen.
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        // This has to be set up before the trigger, because a modal box keeps trigger() from
        // returning until it is closed. The result is written through the pointer, so the shot
        // variable must outlive that call.
        pkShootNextInfoBox(driver, &box, QStringLiteral("Information"), QStringLiteral("help-no-mail-program.png"),
                           kPkEventCeilingMs);
        c()->m_actSupport->trigger();
        // The driver's own errors are checked first, since they explain why a picture or text
        // might be missing below.
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(QStringLiteral("No mail program was found.")) && box.text.contains(kSupportMail),
                 qPrintable(box.text));
    }

    // The support address typed in Preferences is kept with the settings
    // and is where the Help mails go; a wrong one is refused there.
    void supportAddressFromThePreferences()
    {
        makeWindow();
        CVuzerized *ctl = c();
        // The handler captures this string by reference and is installed once for two passes. The
        // first enters an address with a query part, which must be refused, and the second enters
        // the plain one.
        QString typed = QStringLiteral("desk@maker.example.org?cc=other@example.org");
        QString shownEmpty;
        bool rowDrawn = false;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *window = qobject_cast<CSettingsDlgWin *>(dialog);
            if (!window)
                return true;
            // The edit fields stand in the same order as this list of services, so the position of
            // the key gives the matching field.
            const QList<CServiceAddresses::sService> services = CServiceAddresses::all();
            for (int i = 0; i < services.size(); ++i) {
                if (services.at(i).key == QLatin1String(CServiceAddresses::kSupportMail)) {
                    QLineEdit *edit = window->m_dlg->m_serviceEdits.at(i);
                    shownEmpty = edit->placeholderText();
                    edit->setText(typed);
                    // The picture is taken only in the pass with the valid address, which is why
                    // rowDrawn is not checked until after the second trigger.
                    if (typed == kSupportMail) {
                        // The row as the user finds it under "Web services".
                        window->show();
                        // The row may be scrolled out of view, and a hidden row leaves nothing to
                        // see in the picture. The events are then processed so that the scrolling
                        // and painting are done before the shot.
                        window->m_dlg->m_servicesGroup->findChild<QScrollArea *>()->ensureWidgetVisible(edit);
                        QCoreApplication::processEvents();
                        const QImage shot = pkSaveShot(window, QStringLiteral("preferences-support-mail.png"));
                        // mapTo converts the field's corner to window coordinates, the ones the
                        // picture of the whole window uses.
                        rowDrawn = pkHasInk(shot, QRect(edit->mapTo(window, QPoint(0, 0)), edit->size()));
                    }
                }
            }
            window->m_dlg->m_okButton->click();
            return true;
        });
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        ctl->m_actPreferences->trigger();
        QCOMPARE(shownEmpty, QStringLiteral("(not configured)"));
        // value(0) yields an empty string when no box was asked, so that case ends in a failed
        // check instead of an invalid list access.
        QVERIFY2(askedTexts().value(0).contains(QStringLiteral("This address is not valid:")),
                 qPrintable(askedTexts().join('\n')));
        QVERIFY(CVuzerized::supportMailAddress().isEmpty());

        // Setting an empty script also starts the record of asked boxes afresh. Without this the
        // refusal from the first pass would still be found by the last check for boxes.
        CInfoDlgWin::setScriptedAnswers({});
        typed = kSupportMail;
        ctl->m_actPreferences->trigger();
        QCOMPARE(CVuzerized::supportMailAddress(), kSupportMail);
        QVERIFY(rowDrawn);
        std::unique_ptr<CAppSettings> saved(loadedSettings());
        QCOMPARE(CServiceAddresses::address(saved.get(), QLatin1String(CServiceAddresses::kSupportMail)),
                 kSupportMail);
        ctl->m_actSupport->trigger();
        QCOMPARE(openedUrls().size(), 1);
        QCOMPARE(openedUrls().first().scheme(), QStringLiteral("mailto"));
        QCOMPARE(openedUrls().first().path(), kSupportMail);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        // Puts back the unset address that the test began with.
        setSupportMail(ctl, QString());
    }

    void aboutBox_data()
    {
        QTest::addColumn<bool>("viaLogo");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opensSite");
        // 0 presses the Visit button and -1 the Ok button. Closing the box has a value of its own
        // and, like Ok, opens nothing.
        QTest::newRow("Visit") << false << 0 << true;
        QTest::newRow("Ok") << false << -1 << false;
        QTest::newRow("closed") << false << int(CInfoDlgWin::sAnswer::Closed) << false;
        QTest::newRow("logo, Visit") << true << 0 << true;
        QTest::newRow("logo, Ok") << true << -1 << false;
    }
    void aboutBox()
    {
        QFETCH(bool, viaLogo);
        QFETCH(int, answer);
        QFETCH(bool, opensSite);
        makeWindow();
        setMakerSite(c(), QStringLiteral("http://127.0.0.1:9/maker/"));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        // The logo button and the About entry have to lead to the same box, so all checks below
        // are shared by both ways in.
        if (viaLogo)
            c()->m_btnLogo->click();
        else
            c()->m_actAbout->trigger();
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("About"));
        QVERIFY(asked.first().text.startsWith(QStringLiteral("Ostrel Veruz Pellinor Kavest for Linux")));
        // The version is written out here, so raising the program's version means changing this
        // line as well.
        QVERIFY(asked.first().text.contains(QStringLiteral("Version 5.12.11")));
        QVERIFY(asked.first().buttons.contains(QStringLiteral("Visit Ostrel")));
        QVERIFY(asked.first().buttons.contains(QStringLiteral("Ok")));
        const QList<QUrl> urls = openedUrls();
        if (opensSite) {
            QCOMPARE(urls.size(), 1);
            QCOMPARE(urls.first(), QUrl(CVuzerized::makerSiteUrl()));
        } else {
            QVERIFY(urls.isEmpty());
        }
    }
};

PK_TEST_MAIN(TestShellOpenRequests)
#include "tst_shellopenrequests.moc"
