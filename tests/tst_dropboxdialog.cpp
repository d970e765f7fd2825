// The cloud sync dialog against the fake cloud service: the listing with
// the open collection's packet in cyan, Import and delete without a row,
// messages, the progress window, log out and the authorisation box, the
// new-collection wizard for an unknown packet; and the two commands on the
// main window (send asks to save, import replaces and reopens, import over a
// collection another program has open asks first).
#include "testenv.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

#include "browse/datagrid.h"
#include "cloud/dropboxauthbox.h"
#include "cloud/dropboxmanagerdlg.h"
#include "cloud/dropboxmanagerdlgwin.h"
#include "collection/collectionlock.h"
#include "collection/collectionsavelock.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "collectionchild.h"
#include "collectionfiles.h"
#include "picturecollection.h"
#include "collections/newfiledlg.h"
#include "collections/newfiledlgwin.h"
#include "dialogs/infodlgwin.h"
#include "fakecloudserver.h"
#include "heldsavelock.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "sync/cloudsettings.h"
#include "sync/dropboxmanager.h"
#include "syncfixture.h"
#include "widgets/progressdialog.h"

typedef CInfoDlgWin::sAnswer Answer;

namespace {

const QString kKey = QStringLiteral("k3y4pp0000000ab");
const QString kSecret = QStringLiteral("s3cr3t&=+ 00ab");
const QString kFolder = QStringLiteral("dropbox/Pellinorkavest/");

void configure(CAppSettings *settings, CFakeCloudServer *fake)
{
    CCloudSettings::setAddress(settings, fake->base() + QStringLiteral("/"));
    CCloudSettings::setAppKey(settings, kKey);
    CCloudSettings::setAppSecret(settings, kSecret);
    settings->cloudToken = fake->accessToken;
    settings->cloudTokenSecret = fake->accessSecret;
}

} // namespace

class TestDropBoxDialog : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<CFakeCloudServer> m_fake;
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CStorage> m_storage;
    QScopedPointer<CDataFile> m_data;
    std::unique_ptr<PK> m_window;

    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }

    // A packet of a fixture collection with this title and identity.
    QByteArray fixturePacket(const QString &folder, const QString &title, const QString &identity)
    {
        if (!writeSyncFixture(path(folder), QStringLiteral("Books"), title, identity))
            return QByteArray();
        return packetOf(path(folder + QStringLiteral("/Books.qvd")), path(folder + QStringLiteral("/Books")));
    }

    // The main window with the cloud service configured and the collection
    // folder/Books.qvd open; knownCollections holds it.
    CVuzerized *openMainWindow(const QString &folder)
    {
        m_window.reset(new PK);
        CVuzerized *c = m_window->m_controller;
        if (c->m_startupTimer)
            c->m_startupTimer->stop();
        configure(c->m_settings, m_fake.data());
        c->m_settings->knownCollections = QStringList{path(folder + QStringLiteral("/Books.qvd"))};
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = path(folder + QLatin1Char('/'));
        c->OnOpenDoc(true);
        return c;
    }

    int rowOf(CDataGrid *table, const QString &text) const
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0) && table->item(row, 0)->text().contains(text))
                return row;
        return -1;
    }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        QFile::remove(PK::settingsFilePath());
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_fake.reset(new CFakeCloudServer(kKey, kSecret));
        m_settings.reset(new CAppSettings);
        m_settings->knownCollections.clear();
        configure(m_settings.data(), m_fake.data());
        m_storage.reset(new CStorage(nullptr, CStorageSettings()));
        m_data.reset(new CDataFile(m_storage.data(), m_settings.data(), false));
        fillTitleCollection(*m_data, QStringLiteral("Open One"), QStringLiteral("abc123"), 2);
        m_data->fileName = QStringLiteral("Open.qvd");
        m_data->folder = path("open/");
        m_fake->files.insert(kFolder + QStringLiteral("Other_Other_999.qvdsync"), "x");
    }

    void cleanup()
    {
        m_window.reset();
        m_data.reset();
        m_storage.reset();
        m_settings.reset();
        m_fake.reset();
        m_dir.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    // The open collection's packet is cyan, current, and enables Import.
    void ownPacketIsCyanAndCurrent()
    {
        m_fake->files.insert(kFolder + QStringLiteral("Books_T_abc123.qvdsync"), "y");
        CDropBoxManagerDlgWin window(m_data.data(), m_settings.data(), nullptr);
        CDropBoxManagerDlg *dlg = window.m_pDlg;
        QCOMPARE(window.windowTitle(), QStringLiteral("Dropbox Manager"));
        QCOMPARE(dlg->m_table->rowCount(), 2);
        const int own = rowOf(dlg->m_table, QStringLiteral("abc123"));
        const int other = rowOf(dlg->m_table, QStringLiteral("Other_"));
        QVERIFY(own >= 0 && other >= 0);
        QCOMPARE(dlg->m_table->item(own, 0)->background().color(), QColor(Qt::cyan));
        QCOMPARE(dlg->m_table->item(own, 1)->background().color(), QColor(Qt::cyan));
        QCOMPARE(dlg->m_table->item(other, 0)->background().color(), QColor(Qt::white));
        QCOMPARE(dlg->m_table->item(own, 1)->text(), QStringLiteral("12/01/2026 10:20:30"));
        QCOMPARE(dlg->m_table->currentRow(), own);
        QVERIFY(dlg->m_importButton->isEnabled());
        window.show();
        pkSaveShot(&window, QStringLiteral("dropboxmanager.png"));
    }

    // A collection without identity has no packet of its own.
    void noIdentityNoOwnPacket()
    {
        m_data->doc.identity = QString();
        CDropBoxManagerDlgWin window(m_data.data(), m_settings.data(), nullptr);
        QCOMPARE(window.m_pDlg->m_table->item(0, 0)->background().color(), QColor(Qt::white));
        QCOMPARE(window.m_pDlg->m_table->currentRow(), -1);
        QVERIFY(!window.m_pDlg->m_importButton->isEnabled());
    }

    // Without a current row Import and Delete do nothing; no key closes
    // the window.
    void noRowDoesNothing()
    {
        CDropBoxManagerDlgWin window(m_data.data(), m_settings.data(), nullptr);
        CDropBoxManagerDlg *dlg = window.m_pDlg;
        QCOMPARE(dlg->m_table->rowCount(), 1);
        QCOMPARE(dlg->m_table->currentRow(), -1);
        QVERIFY(!dlg->m_importButton->isEnabled());
        const int requests = m_fake->requests.size();
        dlg->OnSync();
        QTest::keyClick(&window, Qt::Key_Delete);
        QCOMPARE(m_fake->requests.size(), requests);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        window.show();
        QTest::keyClick(&window, Qt::Key_Escape);
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(window.isVisible());
        // A click on a row enables Import.
        QTest::mouseClick(dlg->m_table->viewport(), Qt::LeftButton, Qt::KeyboardModifiers(),
                          dlg->m_table->visualItemRect(dlg->m_table->item(0, 0)).center());
        QVERIFY(dlg->m_importButton->isEnabled());
        // Delete asks; a declined question deletes nothing, an accepted one does.
        CInfoDlgWin::setScriptedAnswers({Answer(-1), Answer(0)});
        QTest::keyClick(&window, Qt::Key_Delete);
        QVERIFY(m_fake->files.contains(kFolder + QStringLiteral("Other_Other_999.qvdsync")));
        QTest::keyClick(&window, Qt::Key_Backspace);
        QVERIFY(!m_fake->files.contains(kFolder + QStringLiteral("Other_Other_999.qvdsync")));
        QCOMPARE(CInfoDlgWin::askedBoxes().at(0).text, QStringLiteral("Are You sure?\r\nDo You want to delete?"));
        QVERIFY(!dlg->m_importButton->isEnabled());
    }

    // "Synchronization successful" closes the dialog, "Connection ERROR"
    // keeps it; progress 100 hides the bar, 99.5 keeps it.
    void messagesAndProgress()
    {
        CDropBoxManagerDlgWin window(m_data.data(), m_settings.data(), nullptr);
        CDropBoxManagerDlg *dlg = window.m_pDlg;
        window.show();
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        QMetaObject::invokeMethod(dlg, "progress", Q_ARG(double, 99.5));
        QVERIFY(dlg->m_progress && dlg->m_progress->isVisible());
        QMetaObject::invokeMethod(dlg, "progress", Q_ARG(double, 100.0));
        QVERIFY(!dlg->m_progress->isVisible());
        QMetaObject::invokeMethod(dlg, "OnMessage", Q_ARG(QString, QStringLiteral("Connection ERROR")));
        QVERIFY(window.isVisible());
        QMetaObject::invokeMethod(dlg, "OnMessage", Q_ARG(QString, QStringLiteral("Synchronization successful")));
        QVERIFY(!window.isVisible());
        QCOMPARE(askedTexts(), (QStringList{QStringLiteral("Message: Connection ERROR"),
                                            QStringLiteral("Message: Synchronization successful")}));
    }

    // Log out lists again, which ends in the authorisation box; cancelling
    // it leaves the token empty.
    void logOutAsksForAccess()
    {
        CDropBoxManagerDlgWin window(m_data.data(), m_settings.data(), nullptr);
        QString shown;
        QString title;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CDropBoxAuthBox *box = qobject_cast<CDropBoxAuthBox *>(dialog)) {
                shown = box->labelText();
                title = box->windowTitle();
                pkSaveShot(box, QStringLiteral("dropboxauth.png"));
            }
            return true; // not accepted: Cancel
        });
        window.m_pDlg->OnLogOut();
        PK_TRY_VERIFY(!shown.isEmpty());
        QCOMPARE(title, QStringLiteral("Dropbox"));
        QVERIFY(shown.startsWith(QStringLiteral("<font size=\"4\"><p>Allow access to your Dropbox<br>"
                                                "Click or open this link: </p><a href=\"")));
        QVERIFY(shown.contains(QStringLiteral("/1/oauth/authorize")));
        QVERIFY(m_settings->cloudToken.isEmpty());
        QVERIFY(m_settings->cloudTokenSecret.isEmpty());
    }

    // A packet no known collection carries, or one without identity while a
    // known collection has none, opens the wizard with a unique name; Cancel
    // keeps the open collection.
    void unknownPacketOpensWizard_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::newRow("unknown identity") << "feed42";
        QTest::newRow("empty identity, a known one without") << "";
    }
    void unknownPacketOpensWizard()
    {
        QFETCH(QString, identity);
        m_fake->files.insert(kFolder + QStringLiteral("Books_Cloud_x.qvdsync"),
                             fixturePacket(QStringLiteral("src"), QStringLiteral("Cloud Books"), identity));
        QVERIFY(writeTitleCollection(path("known/None.qvd"), QStringLiteral("None"), QString(), 1));
        m_settings->knownCollections = QStringList{path("known/None.qvd")};
        const QString docs = CAppSettings::getDefaultDocFolder(QString());
        QVERIFY(QDir().mkpath(docs + QStringLiteral("Books.qvd")));
        const QMap<QString, QByteArray> before = treeDigest(m_dir->path());

        CDropBoxManagerDlgWin window(m_data.data(), m_settings.data(), nullptr);
        CDropBoxManagerDlg *dlg = window.m_pDlg;
        QString name, folder, title;
        bool titleEnabled = true;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CNewFileDlgWin *wizard = qobject_cast<CNewFileDlgWin *>(dialog)) {
                name = wizard->m_content->m_fileNameEdit->text();
                folder = wizard->m_content->m_folderEdit->text();
                title = wizard->m_content->m_titleEdit->text();
                titleEnabled = wizard->m_content->m_titleEdit->isEnabled();
            }
            return true; // Cancel
        });
        dlg->m_table->setCurrentCell(rowOf(dlg->m_table, QStringLiteral("Books_Cloud")), 0);
        dlg->OnSync();
        QCOMPARE(name, QStringLiteral("Books1"));
        QCOMPARE(folder, docs);
        QCOMPARE(title, QStringLiteral("Cloud Books"));
        QVERIFY(!titleEnabled);
        QCOMPARE(m_data->doc.title, QStringLiteral("Open One"));
        QCOMPARE(m_data->doc.items.size(), 2);
        QCOMPARE(m_data->fileName, QStringLiteral("Open.qvd"));
        QCOMPARE(treeDigest(m_dir->path()), before);
        QVERIFY(QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{QStringLiteral("Books.qvd")});
    }

    // Accepting the wizard places the packet there, adds it and names it
    // for opening; the open collection object is not emptied on the way.
    void acceptedWizardPlaces()
    {
        m_fake->files.insert(kFolder + QStringLiteral("Books_Cloud_x.qvdsync"),
                             fixturePacket(QStringLiteral("src"), QStringLiteral(""), QStringLiteral("77aa")));
        CDropBoxManagerDlgWin window(m_data.data(), m_settings.data(), nullptr);
        CDropBoxManagerDlg *dlg = window.m_pDlg;
        QStringList opened;
        connect(dlg, &CDropBoxManagerDlg::openCollection, this, [&]() {
            opened << m_data->folder + m_data->fileName;
            QCOMPARE(m_data->doc.title, QStringLiteral("Open One"));
        });
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CNewFileDlgWin *wizard = qobject_cast<CNewFileDlgWin *>(dialog)) {
                wizard->m_content->m_folderEdit->setText(path("chosen/"));
                wizard->m_content->m_fileNameEdit->setText(QStringLiteral("Books"));
                wizard->m_content->OnOk(); // a blank title does not block it
            }
            return true;
        });
        QVERIFY(QDir().mkpath(path("chosen")));
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        dlg->m_table->setCurrentCell(rowOf(dlg->m_table, QStringLiteral("Books_Cloud")), 0);
        dlg->OnSync();
        QCOMPARE(askedTexts(), QStringList{QStringLiteral("Message: Synchronization successful")});
        const QString placed = path("chosen/Books.qvd/Books.qvd");
        QCOMPARE(opened, QStringList{placed});
        QVERIFY(m_settings->knownCollections.contains(placed));
        QCOMPARE(compareTrees(path("chosen/Books.qvd"), path("src")), QString());
    }

    // ---- On the main window ----

    void sendAsksToSaveFirst()
    {
        QVERIFY(writeSyncFixture(path("c/Books.qvd"), QStringLiteral("Books"), QStringLiteral("Sent"), QStringLiteral("5e17")));
        CVuzerized *c = openMainWindow(QStringLiteral("c/Books.qvd"));
        QCOMPARE(c->m_doc->title, QStringLiteral("Sent"));
        QVERIFY(c->m_actSendDropbox->isEnabled());
        const QByteArray saved = readFile(path("c/Books.qvd/Books.qvd"));
        c->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({Answer(-1), Answer(0)}); // send as saved
        c->m_actSendDropbox->trigger();
        QCOMPARE(askedTexts(), (QStringList{QStringLiteral("Warning: Would you like to save changes before sending?"),
                                            QStringLiteral("Message: Synchronization successful")}));
        const QByteArray packet = m_fake->files.value(kFolder + QStringLiteral("Books_Sent_5e17.qvdsync"));
        QCOMPARE(packet, packetOf(path("c/Books.qvd/Books.qvd"), path("c/Books.qvd/Books")));
        QCOMPARE(readFile(path("c/Books.qvd/Books.qvd")), saved);
        QVERIFY(c->m_localRes->modified);
        QVERIFY(!c->m_busy);
    }

    // A question closed without an answer cancels the send, and so does a
    // save that failed: nothing reaches the cloud.
    void sendStopsWhenTheQuestionIsClosedOrTheSaveFails_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("box closed") << "closed";
        QTest::newRow("save failed") << "failed";
    }
    void sendStopsWhenTheQuestionIsClosedOrTheSaveFails()
    {
        QFETCH(QString, situation);
        QVERIFY(writeSyncFixture(path("c/Books.qvd"), QStringLiteral("Books"), QStringLiteral("Sent"), QStringLiteral("5e17")));
        CVuzerized *c = openMainWindow(QStringLiteral("c/Books.qvd"));
        c->m_localRes->modified = true;
        const int before = m_fake->requests.size();
        if (situation == "closed") {
            CInfoDlgWin::setScriptedAnswers({Answer::closed()});
        } else {
            // The file on disk no longer reads: the save stops and offers
            // another name, which the user declines.
            QVERIFY(writeFile(path("c/Books.qvd/Books.qvd"), "overwritten by something else"));
            CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(-1)});
        }
        c->m_actSendDropbox->trigger();
        const QStringList texts = askedTexts();
        QCOMPARE(texts.first(), QStringLiteral("Warning: Would you like to save changes before sending?"));
        QCOMPARE(texts.size(), situation == "closed" ? 1 : 2);
        QCOMPARE(m_fake->requests.size(), before);
        QVERIFY(!m_fake->files.contains(kFolder + QStringLiteral("Books_Sent_5e17.qvdsync")));
        QVERIFY(c->m_localRes->modified);
        QVERIFY(!c->m_busy);
    }

    // With nothing configured both commands say so first, and where to set
    // it: no warning about the open collection, no save question, no request.
    void notConfiguredSaysSoFirst_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("missing");
        QTest::newRow("import, no address") << "import" << "address";
        QTest::newRow("send, no address") << "send" << "address";
        QTest::newRow("import, no secret") << "import" << "secret";
    }
    void notConfiguredSaysSoFirst()
    {
        QFETCH(QString, command);
        QFETCH(QString, missing);
        QVERIFY(writeSyncFixture(path("c/Books.qvd"), QStringLiteral("Books"), QStringLiteral("Sent"), QStringLiteral("5e17")));
        CVuzerized *c = openMainWindow(QStringLiteral("c/Books.qvd"));
        if (missing == "address")
            CCloudSettings::setAddress(c->m_settings, QString());
        else
            CCloudSettings::setAppSecret(c->m_settings, QString());
        c->m_localRes->modified = true;
        CUiSeam::setDialogHandler([](QDialog *) {
            qWarning("no window may open");
            return false;
        });
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        (command == "import" ? c->m_actImportDropbox : c->m_actSendDropbox)->trigger();
        const QStringList texts = askedTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("is not configured.")), qPrintable(texts.first()));
        QVERIFY2(texts.first().contains(QStringLiteral("in Preferences, under Web services.")),
                 qPrintable(texts.first()));
        QVERIFY(m_fake->requests.isEmpty());
        QVERIFY(c->m_localRes->modified);
        QVERIFY(!c->m_busy);
    }

    // A server that answers with an error keeps the message users know, and
    // the status line says why: for the send command and in the dialog
    // (whose first listing runs before the window is shown).
    void connectionErrorNamesItsReason_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("status");
        QTest::newRow("send, 404") << "send" << 404;
        QTest::newRow("import, 500") << "import" << 500;
    }
    void connectionErrorNamesItsReason()
    {
        QFETCH(QString, command);
        QFETCH(int, status);
        QVERIFY(writeSyncFixture(path("c/Books.qvd"), QStringLiteral("Books"), QStringLiteral("Sent"), QStringLiteral("5e17")));
        CVuzerized *c = openMainWindow(QStringLiteral("c/Books.qvd"));
        m_fake->failStatus = status;
        m_fake->failCount = -1;
        m_fake->failPath = QStringLiteral("/metadata/");
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        (command == "import" ? c->m_actImportDropbox : c->m_actSendDropbox)->trigger();
        QVERIFY2(askedTexts().contains(QStringLiteral("Message: Connection ERROR")),
                 qPrintable(askedTexts().join(QLatin1Char('|'))));
        QStringList lines;
        for (const auto &message : c->m_statusWidget->m_messages)
            lines << message.text;
        const QString expected = QStringLiteral("Cloud storage: The server answered: %1").arg(status);
        QVERIFY2(!lines.filter(expected).isEmpty(), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(!c->m_busy);
    }

    void importOwnPacketReplacesAndReopens_data()
    {
        QTest::addColumn<bool>("saveLockHeld");
        QTest::newRow("alone") << false;
        QTest::newRow("another program holds the save lock") << true;
    }
    // Import over the open collection replaces and reopens it; a save lock
    // another program holds and never lets go (as "flock -x" does) holds it
    // up a few seconds only, and the closing message says it went on
    // without it.
    void importOwnPacketReplacesAndReopens()
    {
        QFETCH(bool, saveLockHeld);
        m_fake->files.insert(kFolder + QStringLiteral("Books_Cloud_abc123.qvdsync"),
                             fixturePacket(QStringLiteral("src"), QStringLiteral("Cloud Books"), QStringLiteral("abc123")));
        QVERIFY(writeTitleCollection(path("home/Books.qvd/Books.qvd"), QStringLiteral("Local"), QStringLiteral("abc123"), 7));
        CVuzerized *c = openMainWindow(QStringLiteral("home/Books.qvd"));
        QVERIFY(c->m_actImportDropbox->isEnabled());
        QCOMPARE(c->m_doc->title, QStringLiteral("Local"));

        bool busyMeanwhile = false;
        bool importReady = false;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CDropBoxManagerDlgWin *window = qobject_cast<CDropBoxManagerDlgWin *>(dialog)) {
                busyMeanwhile = c->m_busy;
                importReady = window->m_pDlg->m_importButton->isEnabled();
                window->m_pDlg->OnSync();
            }
            return true;
        });
        CHeldSaveLock held;
        QString said = QStringLiteral("Message: Synchronization successful");
        if (saveLockHeld) {
            // The holder never lets go: the import goes on at once, not
            // after the seconds a save under way would be given.
            QVERIFY(held.hold(path("home/Books.qvd/Books.qvd")));
            said += QStringLiteral("\r\nPlaced without the save lock %1, which another program holds.")
                        .arg(QDir::toNativeSeparators(held.lockPath()));
        }
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        c->m_actImportDropbox->trigger();
        QCOMPARE(askedTexts(), (QStringList{QStringLiteral("Warning: Your current database will be overwritten!\r\n"
                                                           "Would you like to proceed with previous DB restoration?"),
                                            said}));
        QVERIFY(busyMeanwhile);
        QVERIFY(importReady);
        QCOMPARE(c->m_doc->title, QStringLiteral("Cloud Books"));
        QCOMPARE(c->m_doc->items.size(), 3);
        QCOMPARE(readFile(path("home/Books.qvd/Books.qvd")), readFile(path("src/Books.qvd")));
        QVERIFY(!QFile::exists(path("home/Books.qvd/backUp")));
        QVERIFY(!c->m_busy);
    }

    void importOverACollectionOpenElsewhere_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << -1;
        QTest::newRow("box closed") << int(Answer::Closed);
        QTest::newRow("Yes") << 0;
    }
    // The import of a packet whose known collection another running program
    // has open asks the open's question (about replacing it) before
    // anything is downloaded or moved. No, or the box closed, leaves that collection's folder exactly
    // as it was (no download beside it, no safety folder) and the window's
    // collection open; Yes puts the download in place.
    void importOverACollectionOpenElsewhere()
    {
        QFETCH(int, answer);
        m_fake->files.insert(kFolder + QStringLiteral("Books_Cloud_abc123.qvdsync"),
                             fixturePacket(QStringLiteral("src"), QStringLiteral("Cloud Books"), QStringLiteral("abc123")));
        const QString other = path("home/Books.qvd/Books.qvd");
        QVERIFY(writeTitleCollection(other, QStringLiteral("Local"), QStringLiteral("abc123"), 7));
        QVERIFY(writeFile(path("home/Books.qvd/Books/img00000001.jpg"), "picture"));
        CCollectionChild program;
        QVERIFY(program.start(other, QString(), m_dir->path()));
        QVERIFY(program.waitReady());
        const QByteArray otherLock = readFile(CCollectionLock::lockPath(other));
        QVERIFY(!otherLock.isEmpty());

        QVERIFY(writeTitleCollection(path("mine/Books.qvd"), QStringLiteral("Mine"), QStringLiteral("m1"), 2));
        CVuzerized *c = openMainWindow(QStringLiteral("mine"));
        QCOMPARE(c->m_doc->title, QStringLiteral("Mine"));
        c->m_settings->knownCollections.append(other);
        const QString openQuestion = pkOpenQuestion(c, other);
        QVERIFY(!openQuestion.isEmpty());
        QCOMPARE(c->m_doc->title, QStringLiteral("Mine"));
        const QStringList files = fileTree(path("home"));
        const QByteArray otherFile = readFile(other);

        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CDropBoxManagerDlgWin *window = qobject_cast<CDropBoxManagerDlgWin *>(dialog)) {
                CDataGrid *table = window->m_pDlg->m_table;
                table->setCurrentCell(rowOf(table, QStringLiteral("Books_Cloud_")), 0);
                window->m_pDlg->OnSync();
            }
            return true;
        });
        // Proceed; the open's question; (after Yes) the placed collection
        // opens, asking it again, and the success message.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(answer), Answer(-1), Answer(0)});
        c->m_actImportDropbox->trigger();
        const QString proceed = QStringLiteral("Warning: Your current database will be overwritten!\r\n"
                                               "Would you like to proceed with previous DB restoration?");
        // The open's question, about replacing the collection; then the
        // open's own when the placed collection opens.
        const QString replaceQuestion = pkReplaceQuestion(openQuestion);
        if (answer == 0) {
            QCOMPARE(askedTexts(), (QStringList{proceed, replaceQuestion, openQuestion,
                                                QStringLiteral("Message: Synchronization successful")}));
            QCOMPARE(readFile(other), readFile(path("src/Books.qvd")));
            QVERIFY(!QFile::exists(path("home/Books.qvd/backUp")));
        } else {
            QCOMPARE(askedTexts(), (QStringList{proceed, replaceQuestion}));
            QCOMPARE(fileTree(path("home")), files);
            QCOMPARE(readFile(other), otherFile);
            QCOMPARE(readFile(CCollectionLock::lockPath(other)), otherLock);
            program.send("save");
            QCOMPARE(program.nextLine(), QByteArray("saved"));
        }
        QCOMPARE(c->m_doc->title, QStringLiteral("Mine"));
        QVERIFY(!c->m_busy);
        program.send("quit");
        QVERIFY(program.finish());
    }

    void importOverACollectionOpenedAnyway_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << -1;
        QTest::newRow("Yes") << 0;
    }
    // Another program (of another home) opened the known collection anyway
    // while the window held its lock, and stays without the lock once the
    // window opened another one; it gave a new picture a number. The
    // import of a packet of that collection asks about replacing it first;
    // No leaves its folder as it was, Yes puts the download in place, whose
    // picture folder then gives no number the replaced one gave.
    void importOverACollectionOpenedAnyway()
    {
        QFETCH(int, answer);
        m_fake->files.insert(kFolder + QStringLiteral("Books_Cloud_5a4e5a4e.qvdsync"),
                             fixturePacket(QStringLiteral("src"), QStringLiteral("Cloud Books"), QStringLiteral("5a4e5a4e")));
        const QString other = path("home/Books.qvd/Books.qvd");
        writePictureCollection(other, 3, 5, {{1}, {2}, {3}});
        for (int id = 1; id <= 3; ++id)
            QVERIFY(writeFile(path("home/Books.qvd/Books/") + pictureName(id), "picture"));
        CVuzerized *c = openMainWindow(QStringLiteral("home/Books.qvd"));
        QVERIFY(c->m_collectionLock && c->m_collectionLock->held());
        CCollectionChild program;
        QVERIFY(program.start(other, QString(), m_dir->path(), path("other-home")));
        QVERIFY(program.waitReady());
        program.send("no-retry");
        QCOMPARE(program.nextLine(), QByteArray("not held"));
        program.send("cover 0");
        const QByteArray covered = program.nextLine();
        QVERIFY2(covered.startsWith("covered "), covered.constData());
        const int given = pictureIdOf(QString::fromUtf8(covered.mid(8)));

        QVERIFY(writeTitleCollection(path("mine/Books.qvd"), QStringLiteral("Mine"), QStringLiteral("m1"), 2));
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = path("mine/");
        c->OnOpenDoc(true);
        QCOMPARE(c->m_doc->title, QStringLiteral("Mine"));
        c->m_settings->knownCollections = QStringList{path("mine/Books.qvd"), other};
        const QStringList files = fileTree(path("home"));

        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CDropBoxManagerDlgWin *window = qobject_cast<CDropBoxManagerDlgWin *>(dialog)) {
                CDataGrid *table = window->m_pDlg->m_table;
                table->setCurrentCell(rowOf(table, QStringLiteral("Books_Cloud_")), 0);
                window->m_pDlg->OnSync();
            }
            return true;
        });
        // Proceed; the question about replacing it; the success message.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(answer), Answer(0)});
        c->m_actImportDropbox->trigger();
        const QString proceed = QStringLiteral("Warning: Your current database will be overwritten!\r\n"
                                               "Would you like to proceed with previous DB restoration?");
        const QString question = QStringLiteral("Warning: This collection is already open in another program.\r\n"
                                                "Its picture folder is in use there.\r\n"
                                                "Changes saved in one program will replace those saved in the other.\r\n")
                                                + pkReplaceAnswers() + QStringLiteral("\r\nWould you like to replace it anyway?");
        if (answer == 0) {
            QCOMPARE(askedTexts(), (QStringList{proceed, question, QStringLiteral("Message: Synchronization successful")}));
            QCOMPARE(readFile(other), readFile(path("src/Books.qvd")));
            // The placed collection is open in the window now.
            QCOMPARE(c->m_storage->settings.imageFolder, path("home/Books.qvd/Books/"));
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::yellow);
            const idNameImg added = c->m_storage->addImage(&image, QStringLiteral("new"));
            QVERIFY2(added.id > given, qPrintable(QString::number(added.id)));
        } else {
            QCOMPARE(askedTexts(), (QStringList{proceed, question}));
            QCOMPARE(fileTree(path("home")), files);
        }
        program.send("quit");
        QVERIFY(program.finish());
    }

    // A received collection with a password asks for it before it opens;
    // cancelled, the previous collection stays open.
    void receivedPasswordAsksFirst()
    {
        CDataFile locked(nullptr, nullptr, false);
        fillTitleCollection(locked, QStringLiteral("Locked"), QStringLiteral("10c4"), 1);
        locked.folder = path("src/");
        locked.fileName = QStringLiteral("Locked.qvd");
        QVERIFY(locked.setPassword(QStringLiteral("pw")));
        QVERIFY(saveCollection(locked, path("src/Locked.qvd")));
        m_fake->files.insert(kFolder + QStringLiteral("Locked_Locked_10c4.qvdsync"),
                             packetOf(path("src/Locked.qvd"), path("src/Locked")));
        QVERIFY(writeTitleCollection(path("home/Books.qvd/Books.qvd"), QStringLiteral("Local"), QStringLiteral("abc123"), 2));
        CVuzerized *c = openMainWindow(QStringLiteral("home/Books.qvd"));
        QCOMPARE(c->m_doc->title, QStringLiteral("Local"));
        QVERIFY(QDir().mkpath(path("chosen")));
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CDropBoxManagerDlgWin *window = qobject_cast<CDropBoxManagerDlgWin *>(dialog)) {
                CDataGrid *table = window->m_pDlg->m_table;
                table->setCurrentCell(rowOf(table, QStringLiteral("Locked_")), 0);
                window->m_pDlg->OnSync();
            } else if (CNewFileDlgWin *wizard = qobject_cast<CNewFileDlgWin *>(dialog)) {
                wizard->m_content->m_folderEdit->setText(path("chosen/"));
                wizard->m_content->OnOk();
            }
            return true;
        });
        // Proceed; cancel the password; the success message.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(-1), Answer(0)});
        c->m_actImportDropbox->trigger();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 3);
        QCOMPARE(askedTexts().last(), QStringLiteral("Message: Synchronization successful"));
        QVERIFY(QFile::exists(path("chosen/Locked.qvd/Locked.qvd")));
        QCOMPARE(c->m_doc->title, QStringLiteral("Local"));
        QCOMPARE(c->m_dataFile->fileName, QStringLiteral("Books.qvd"));
        QCOMPARE(c->m_doc->items.size(), 2);

        // With the password it opens.
        CInfoDlgWin::setScriptedAnswers({Answer(0, {QStringLiteral("pw")})});
        c->m_dataFile->fileName = QStringLiteral("Locked.qvd");
        c->m_dataFile->folder = path("chosen/Locked.qvd/");
        c->OnOpenDoc(true);
        QCOMPARE(c->m_doc->title, QStringLiteral("Locked"));
    }
};

PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestDropBoxDialog)
#include "tst_dropboxdialog.moc"
