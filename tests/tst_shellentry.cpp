// Program entry and main window: the settings-file path, the end-user
// agreement at the first start, desktop open requests (CURIEventFilter) and
// the frame PK around the controller.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolBar>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "mainwindow/pk.h"
#include "platform/systemsources.h"
#include "testenv.h"
#include "seams/uiseam.h"
#include "mainwindow/urieventfilter.h"
#include "mainwindow/vuzerized.h"
#include "shellcase.h"

// Runs the static functions of PK, its window and CURIEventFilter under Qt Test, with the clock,
// the dialog answers and the file paths supplied by the test instead of the desktop. Most
// data-driven cases take their rows from the slot with the same name plus "_data". The agreement
// cases turn on whether the settings file exists, so they delete or write it first, and cleanup
// deletes it again. The filter cases hand events straight to eventFilter, while one case posts a
// request through the application to the controller. The window cases build a real PK and inspect
// its layout, shortcut and state.
class TestShellEntry : public QObject
{
    Q_OBJECT

    static void removeSettingsFile() { QFile::remove(PK::settingsFilePath()); }

    // Feeds one file-open event to the filter at clock time ms.
    static bool feed(CURIEventFilter &filter, qint64 ms, const QString &path)
    {
        CSystemSources::setFixedTime(ms);
        QFileOpenEvent event(path);
        // The filter is called directly, without an event loop. In Qt a true result would stop the
        // event from reaching its receiver.
        return filter.eventFilter(qApp, &event);
    }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
    }
    // Qt Test runs this after each data row, also when the row has failed, so a fixed clock or a
    // written settings file cannot leak into the next one.
    void cleanup()
    {
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        CSystemSources::reset();
        removeSettingsFile();
    }

    // ---- Settings-file path ----

    void settingsPathRules_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QString>("expected");
        // The last folder equals the application name and is dropped: ".../share/App" gives
        // ".../share/qvdset.cfg".
        QTest::newRow("own folder removed") << "/home/u/.local/share/App" << "App"
                                           << "/home/u/.local/share/qvdset.cfg";
        QTest::newRow("other last folder kept") << "/home/u/.local/share/Other" << "App"
                                               << "/home/u/.local/share/Other/qvdset.cfg";
        QTest::newRow("case-sensitive") << "/home/u/.local/share/app" << "App"
                                        << "/home/u/.local/share/app/qvdset.cfg";
        // "MyApp" ends in "App" but is another folder; comparing just the end of the path would
        // cut it wrongly.
        QTest::newRow("whole name only") << "/home/u/.local/share/MyApp" << "App"
                                         << "/home/u/.local/share/MyApp/qvdset.cfg";
        QTest::newRow("no application name") << "/home/u/data" << ""
                                             << "/home/u/data/qvdset.cfg";
    }
    void settingsPathRules()
    {
        QFETCH(QString, location);
        QFETCH(QString, appName);
        QFETCH(QString, expected);
        // Location and name are passed in as arguments, so the rules are checked without touching
        // the application's real name or data folder.
        QCOMPARE(PK::settingsFilePathFor(location, appName), expected);
    }

    // The entry and the settings object must look at the same file, or the
    // agreement would be shown at every start.
    void settingsPathIsTheSettingsObjectsFile()
    {
        CAppSettings settings;
        QCOMPARE(PK::settingsFilePath(), settings.settingsFilePath());
        // The comparison above would still hold if both sides moved together, so the path itself
        // is pinned too.
        QCOMPARE(PK::settingsFilePath(),
                 QDir::homePath() + QStringLiteral("/.local/share/qvdset.cfg"));
    }

    // ---- End-user agreement ----

    void agreementRejectedWritesNothing_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("Reject") << false;
        QTest::newRow("window closed") << true;
    }
    void agreementRejectedWritesNothing()
    {
        QFETCH(bool, closeWindow);
        // The question appears only while there is no settings file; a leftover one would make
        // confirmAgreement return true at once.
        removeSettingsFile();
        CModalDriver driver;
        if (closeWindow)
            driver.close();
        else
            driver.click(QStringLiteral("Reject"));
        // The driver has to be started first, because confirmAgreement blocks in its dialog until
        // the driver has acted on it.
        driver.start();
        QVERIFY(!PK::confirmAgreement());
        // Checked before done(), so that a failure prints the driver's own messages.
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QVERIFY(!QFile::exists(PK::settingsFilePath()));
        QVERIFY(!QDir(QFileInfo(PK::settingsFilePath()).path() + QStringLiteral("/OstrelPK")).exists());
    }

    void agreementAcceptedGoesOn()
    {
        removeSettingsFile();
        CModalDriver driver;
        driver.click(QStringLiteral("Accept"));
        driver.start();
        QVERIFY(PK::confirmAgreement());
        QVERIFY(driver.done());
        QVERIFY(driver.errors().isEmpty());
    }

    void agreementNotShownWithSettingsFile()
    {
        CAppSettings settings;
        settings.saveSettings();
        QVERIFY(QFile::exists(PK::settingsFilePath()));
        // Any window that shows up would be closed and counted here.
        int shown = 0;
        // The timer ticks only while an event loop runs. Without a dialog confirmAgreement starts
        // none, so shown stays 0; with one, the nested loop lets the timer fire.
        QTimer guard;
        connect(&guard, &QTimer::timeout, [&shown]() {
            if (QWidget *modal = CModalDriver::activeModal()) {
                ++shown;
                // Closing the dialog ends its loop, so a wrongly shown agreement fails the count
                // below instead of hanging the test.
                modal->close();
            }
        });
        guard.start(20);
        QVERIFY(PK::confirmAgreement());
        QCOMPARE(shown, 0);
    }

    // ---- Desktop open requests ----

    void debounce_data()
    {
        // Clock times in milliseconds; entry i of "passed" tells whether request i must be
        // signalled.
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<bool>>("passed");
        QTest::newRow("second within 3 s dropped")
            << QList<qint64>{1000, 4000} << QList<bool>{true, false};
        // 4999 is still inside the window opened at 0, while 5000 passes and opens a new one. 8000
        // is 3000 later and dropped; 10000 is 5000 later and passes.
        QTest::newRow("window counts from the last passed request")
            << QList<qint64>{0, 4999, 5000, 8000, 10000}
            << QList<bool>{true, false, true, false, true};
        // 5001 comes just 1001 after the dropped request at 4000, yet passes, because the distance
        // is measured from 0.
        QTest::newRow("dropped requests do not extend the window")
            << QList<qint64>{0, 1000, 2000, 3000, 4000, 5001}
            << QList<bool>{true, false, false, false, false, true};
        // The difference is -8000. Such a request passes, otherwise opening would stay blocked
        // until the clock had caught up.
        QTest::newRow("clock set back") << QList<qint64>{10000, 2000} << QList<bool>{true, true};
    }
    void debounce()
    {
        QFETCH(QList<qint64>, times);
        QFETCH(QList<bool>, passed);
        CURIEventFilter filter;
        QSignalSpy spy(&filter, &CURIEventFilter::uriOpened);
        int expectedSignals = 0;
        for (int i = 0; i < times.size(); ++i) {
            // Each request has its own path, so the last signal shows which request got through.
            const QString path = QStringLiteral("/tmp/c%1.qvd").arg(i);
            QVERIFY(!feed(filter, times.at(i), path)); // never consumed
            if (passed.at(i)) {
                ++expectedSignals;
                QCOMPARE(spy.count(), expectedSignals);
                QCOMPARE(spy.last().at(0).toString(), path);
                QCOMPARE(filter.lastUrl, path);
            }
            // Reached for dropped requests as well, where the count must not have moved.
            QCOMPARE(spy.count(), expectedSignals);
        }
    }

    // A request without a path emits nothing but still counts as the last one: 3000 is dropped and
    // 5000 passes.
    void emptyRequestStillOpensTheWindow()
    {
        CURIEventFilter filter;
        QSignalSpy spy(&filter, &CURIEventFilter::uriOpened);
        QVERIFY(!feed(filter, 0, QString()));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!feed(filter, 3000, QStringLiteral("/tmp/a.qvd")));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!feed(filter, 5000, QStringLiteral("/tmp/a.qvd")));
        QCOMPARE(spy.count(), 1);
    }

    void otherEventsPassUntouched()
    {
        CURIEventFilter filter;
        QSignalSpy spy(&filter, &CURIEventFilter::uriOpened);
        QEvent event(QEvent::User);
        QVERIFY(!filter.eventFilter(qApp, &event));
        QCOMPARE(spy.count(), 0);
        // And they do not open the time window.
        QVERIFY(!feed(filter, 0, QStringLiteral("/tmp/a.qvd")));
        QCOMPARE(spy.count(), 1);
    }

    void pathsKeepUrlCharacters_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hash") << QUrl::fromLocalFile(QStringLiteral("/tmp/Coins #2.qvd"))
                              << "/tmp/Coins #2.qvd";
        // The name holds a literal "%20"; decoding it a second time would turn that into a space.
        QTest::newRow("percent") << QUrl::fromLocalFile(QStringLiteral("/tmp/50% off%20.qvd"))
                                 << "/tmp/50% off%20.qvd";
        // Decoded exactly once: %23 becomes "#", %25 becomes "%" and %20 a space.
        QTest::newRow("encoded file url")
            << QUrl(QStringLiteral("file:///tmp/a%23b%25c%20d.qvd")) << "/tmp/a#b%c d.qvd";
        // This is no local file, so the whole address is expected instead of a path.
        QTest::newRow("web address") << QUrl(QStringLiteral("http://127.0.0.1/x.qvd"))
                                     << "http://127.0.0.1/x.qvd";
    }
    void pathsKeepUrlCharacters()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, expected);
        CURIEventFilter filter;
        QSignalSpy spy(&filter, &CURIEventFilter::uriOpened);
        CSystemSources::setFixedTime(0);
        QFileOpenEvent event(url);
        QVERIFY(!filter.eventFilter(qApp, &event));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), expected);
    }

    // The whole road as the program wires it: a posted file-open event on the
    // application reaches the controller, and a file name with "#" opens.
    void postedRequestReachesTheController()
    {
        QTemporaryDir dir;
        // The folder and the collection file in it share one name. The event carries just the
        // folder, and the controller has to find the file inside.
        const QString folder = dir.path() + QStringLiteral("/My #1 50%.qvd");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/My #1 50%.qvd");
        // A collection file, as the program writes it: the request opens it.
        shellcase::writeCollectionFile(file);
        // A failed check inside a helper function leaves only that helper, so the failure has to
        // be tested for here.
        if (QTest::currentTestFailed())
            return;

        PK window;
        CURIEventFilter filter;
        qApp->installEventFilter(&filter);
        connect(&filter, &CURIEventFilter::uriOpened, window.m_controller,
                &CVuzerized::listenUPDParam);
        CSystemSources::setFixedTime(100000);
        // The event is on the heap because postEvent takes ownership of it; sendPostedEvents then
        // delivers it before returning.
        QCoreApplication::postEvent(qApp, new QFileOpenEvent(QUrl::fromLocalFile(folder)));
        QCoreApplication::sendPostedEvents(qApp);
        qApp->removeEventFilter(&filter);

        QCOMPARE(window.m_controller->m_dataFile->fileName, QStringLiteral("My #1 50%.qvd"));
        QCOMPARE(window.m_controller->m_dataFile->folder, folder);
        QVERIFY(window.m_controller->m_settings->knownCollections.contains(file));
    }

    // ---- The main window ----

    void controllerFillsTheWindowBelowTheBars()
    {
        PK window;
        CVuzerized *controller = window.m_controller;
        QCOMPARE(window.centralWidget(), controller);
        QCOMPARE(controller->parentWidget(), &window);
        window.show();
        window.resize(1200, 800);
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPkEventCeilingMs));
        QCoreApplication::processEvents();
        // The geometry is relative to the parent window, as is that of the menu bar, so the
        // rectangles can be compared directly.
        const QRect area = controller->geometry();
        QVERIFY(!area.intersects(window.menuBar()->geometry()));
        QVERIFY(!area.intersects(controller->m_toolBar->geometry()));
        QCOMPARE(area.width(), window.width());
        // QRect::bottom() is top + height - 1, hence 899 for the height of 900 below.
        QCOMPARE(area.bottom(), window.height() - 1);
        window.resize(1300, 900);
        QCoreApplication::processEvents();
        QCOMPARE(controller->width(), 1300);
        QCOMPARE(controller->geometry().bottom(), 899);
    }

    void ctrlMMinimises()
    {
        PK window;
        QShortcut *minimise = nullptr;
        for (QShortcut *shortcut : window.findChildren<QShortcut *>()) {
            if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+M")))
                minimise = shortcut;
        }
        QVERIFY(minimise);
        QCOMPARE(minimise->context(), Qt::WindowShortcut);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPkEventCeilingMs));
        // The signal is emitted directly, so the test does not depend on the window having the
        // keyboard focus.
        emit minimise->activated();
        QVERIFY(window.isMinimized());
    }

    // A hide that the program itself causes changes nothing.
    void programHideKeepsState()
    {
        PK window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPkEventCeilingMs));
        window.hide();
        // Hidden and minimised are separate states in Qt; hide() must set the first without the
        // second.
        QVERIFY(!window.isMinimized());
        QVERIFY(window.isHidden());
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not in a header.
PK_TEST_MAIN(TestShellEntry)
#include "tst_shellentry.moc"
