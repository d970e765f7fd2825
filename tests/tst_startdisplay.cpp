// What the start loads and keeps running: the program started as a user
// starts it maps no OpenGL driver, sensor back-end or camera library by the
// time its collection chooser has painted; the camera library loads when a
// camera widget first asks for it (and a missing one is told); the idle
// chooser leaves no timer that wakes the window more than once a second; a
// web view draws its page, composited layers too, in raster windows as the
// program makes them.
// test.sh runs this program on a virtual X display too, where the OpenGL
// stack would load:
//     PK_XVFB_DISPLAY_TEST=1 xvfb-run -a ./bin/tst_startdisplay
#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QProcess>
#include <QScreen>
#include <QWebView>
#include <QtTest>

#include "collections/openfiledlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "pictures/cameralayer.h"
#include "pictures/camwidget.h"
#include "pictures/capturebridge.h"
#include "pictures/framesource.h"
#include "seams/chooserpaintexit.h"
#include "seams/modaldriver.h"
#include "settings/appsettings.h"
#include "mappedlibraries.h"
#include "settingsfile.h"
#include "testenv.h"

namespace {

bool displayWanted()
{
    return qgetenv("PK_XVFB_DISPLAY_TEST") == "1" && !qEnvironmentVariableIsEmpty("DISPLAY");
}

QString self()
{
    return QStringLiteral("self");
}

// Timers under the application's windows that come round within a second:
// "class (object name): interval".
QStringList shortTimers()
{
    QStringList found;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        QList<QObject *> objects = window->findChildren<QObject *>();
        objects.prepend(window);
        for (QObject *object : qAsConst(objects)) {
            const QList<QAbstractEventDispatcher::TimerInfo> timers = dispatcher->registeredTimers(object);
            for (const QAbstractEventDispatcher::TimerInfo &timer : timers) {
                if (timer.interval < 1000)
                    found.append(QStringLiteral("%1 (%2): %3 ms")
                                     .arg(QString::fromLatin1(object->metaObject()->className()),
                                          object->objectName(), QString::number(timer.interval)));
            }
        }
    }
    return found;
}

} // namespace

class TestStartDisplay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (displayWanted() && QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("the X display was asked for but is not in use");
        // An accepted agreement: the start goes straight to the main window.
        writeSettings([](CAppSettings &) {});
    }

    // The program itself, in a process of its own, up to the chooser's first
    // paint: what it maps then.
    void startMapsNoDriverSensorOrCamera()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/pellinorkavest");
        QVERIFY2(QFileInfo::exists(program), qPrintable(program));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
        // Stays on the chooser until the test has looked (killed then).
        env.insert(QLatin1String(CChooserPaintExit::kVariable), QString::number(600));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(program, QStringList());
        QVERIFY2(child.waitForStarted(pkWorkCeilingMs()), qPrintable(child.errorString()));
        QByteArray out;
        while (!out.contains("chooser-painted\n") && child.state() == QProcess::Running) {
            child.waitForReadyRead(pkWorkCeilingMs());
            out += child.readAllStandardOutput();
        }
        const QStringList objects = pkmapped::sharedObjects(QString::number(child.processId()));
        child.kill();
        child.waitForFinished(kPkEventCeilingMs);
        QVERIFY2(out.contains("chooser-painted\n"), out.constData());
        // The map was read: the program's own library is in it.
        QVERIFY(!objects.filter(QStringLiteral("libpkapp")).isEmpty());
        QCOMPARE(pkmapped::ofKind(objects, pkmapped::Kind::OpenGl), QStringList());
        QCOMPARE(pkmapped::ofKind(objects, pkmapped::Kind::Sensors), QStringList());
        QCOMPARE(pkmapped::ofKind(objects, pkmapped::Kind::Camera), QStringList());
    }

    // The main window as it starts, its start message faded, with the
    // chooser shown: once the chooser's own first work is done no timer
    // under the windows comes round within a second. The entry form (and
    // its browser) is not made for a start: only for an open collection. Gated by the timers'
    // state, not by a clock: the wait ends when the last short one goes.
    void idleChooserHasNoShortTimers()
    {
        PK window;
        CVuzerized *c = window.m_controller;
        QVERIFY(c->m_startupTimer);
        c->m_startupTimer->stop();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, kPkEventCeilingMs));
        CStatusWidget *status = c->m_statusWidget;
        QVERIFY(status->isTicking());
        // The start's message, stepped to its end (2 s of 40 ms ticks).
        for (int tick = 0; tick < 100 && !status->m_messages.isEmpty(); ++tick)
            status->OnPTmr();
        QVERIFY(status->m_messages.isEmpty());
        QVERIFY(!status->isTicking());

        bool chooserSeen = false;
        bool formMade = true;
        QStringList remaining;
        CModalDriver driver;
        driver.act([&](QWidget *chooser) {
            chooserSeen = qobject_cast<COpenFileDlgWin *>(chooser) != nullptr;
            formMade = c->m_entryForm != nullptr;
            if (!QTest::qWaitFor([&] { return shortTimers().isEmpty(); }, kPkEventCeilingMs))
                remaining = shortTimers();
            chooser->close();
        });
        driver.start();
        for (int tick = 1; tick <= 5; ++tick) // the fifth tick opens the chooser
            c->OnLUTimer();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(chooserSeen);
        QVERIFY(!formMade);
        QVERIFY2(remaining.isEmpty(), qPrintable(remaining.join('\n')));
    }

    // The program's windows are plain raster ones (main.cpp), as this test
    // program's are: a page with a layer of its own (a 3D transform) is drawn
    // all the same, on the screen too, and no OpenGL driver is loaded for it.
    void webViewDrawsInRasterWindows()
    {
        QWebView view;
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        view.setHtml(QStringLiteral(
            "<html><body style='margin:0;background:#fff'>"
            "<div style='width:160px;height:120px;background:#00c000;transform:translateZ(0)'></div>"
            "</body></html>"));
        view.resize(320, 240);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, kPkEventCeilingMs));
        PK_TRY_COMPARE(loaded.count(), 1);
        QVERIFY(loaded.first().first().toBool());
        const auto green = [](const QImage &picture) {
            return !picture.isNull() && picture.pixelColor(80, 60) == QColor(0, 0xc0, 0)
                   && picture.pixelColor(240, 180) == QColor(Qt::white);
        };
        PK_TRY_VERIFY(green(view.grab().toImage()));
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            QScreen *screen = view.screen();
            PK_TRY_VERIFY(green(screen->grabWindow(view.winId()).toImage()));
        }
        const QStringList openGl = pkmapped::ofKind(pkmapped::sharedObjects(self()), pkmapped::Kind::OpenGl);
        QVERIFY2(openGl.isEmpty(), qPrintable(openGl.join(' ')));
    }

    // This test program maps no camera library until a camera widget asks
    // (the last case: the camera's media stack brings its own drivers);
    // a library that cannot be loaded leaves a camera widget with "none" and
    // says why; the real one is loaded then.
    void cameraLibraryLoadsOnDemand()
    {
        QCOMPARE(pkmapped::ofKind(pkmapped::sharedObjects(self()), pkmapped::Kind::Camera), QStringList());
        CAppSettings settings;
        setCaptureSource(nullptr);

        const QString missing = QDir::tempPath() + QStringLiteral("/no-such-folder/libpkcamera.so");
        CCameraLayer::setLibraryFile(missing);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[error\\] The cameras cannot be used: .*")));
        {
            CCamWidget photo(&settings, nullptr);
            QCOMPARE(photo.cameraList->count(), 1);
            QCOMPARE(photo.cameraList->itemText(0), QStringLiteral("none"));
        }
        QVERIFY2(CCameraLayer::error().contains(QStringLiteral("no-such-folder")),
                 qPrintable(CCameraLayer::error()));
        QCOMPARE(captureSource(), nullptr);
        QCOMPARE(camStart(0), 1);
        QCOMPARE(pkmapped::ofKind(pkmapped::sharedObjects(self()), pkmapped::Kind::Camera), QStringList());

        CCameraLayer::setLibraryFile(QString());
        {
            CCamWidget photo(&settings, nullptr);
            QVERIFY2(captureSource(), qPrintable(CCameraLayer::error()));
            QVERIFY(CCameraLayer::error().isEmpty());
            QStringList names;
            QVERIFY(captureSource()->listDevices(names));
            QCOMPARE(photo.cameraList->count(), names.size() + 1);
        }
        const QStringList camera = pkmapped::ofKind(pkmapped::sharedObjects(self()), pkmapped::Kind::Camera);
        QVERIFY2(!camera.filter(QStringLiteral("libpkcamera")).isEmpty(), qPrintable(camera.join(' ')));
        QVERIFY2(!camera.filter(QStringLiteral("libQt5Multimedia")).isEmpty(), qPrintable(camera.join(' ')));
    }
};

int main(int argc, char *argv[])
{
    pkPrepareTestEnvironment();
    if (displayWanted())
        qputenv("QT_QPA_PLATFORM", "xcb");
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    pkFinishTestEnvironment();
    TestStartDisplay tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_startdisplay.moc"
