#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/workpool.h"
#include "settings/appinfo.h"
#include "settings/indicatorstyle.h"

namespace {
QTemporaryDir *g_home = nullptr;
QTemporaryDir *g_temp = nullptr;

void removeHome()
{
    delete g_home;
    g_home = nullptr;
    delete g_temp;
    g_temp = nullptr;
}
}

void pkPrepareTestEnvironment()
{
    // Once per process: a second home would take HOME away from what the
    // running test already made in the first.
    if (g_home)
        return;
    // Each test function may take as long as ctest lets its program run
    // (the build's test time-out), not the toolkit's five minutes: a busy
    // machine slows every function alike. A value given from outside stays.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(PK_TEST_SECONDS) * 1000));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    // A temporary folder of its own: the program keeps its run records and
    // work files in the temporary folder, and test programs running side by
    // side must not see (or break) each other's. Programs a test starts
    // share it, as one user's programs share the system's.
    g_temp = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/pktest-tmp-XXXXXX"));
    if (g_temp->isValid())
        qputenv("TMPDIR", QFile::encodeName(g_temp->path()));
    g_home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/pktest-home-XXXXXX"));
    const QByteArray home = QFile::encodeName(g_home->path());
    qputenv("HOME", home);
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    QDir(g_home->path()).mkpath(QStringLiteral("Documents"));
    std::atexit(removeHome);
    QCoreApplication::setApplicationName(QStringLiteral(PK_APP_NAME));
    // Tests wait for the thumbnail maker's work, which the program runs at
    // the lowest priority: on a machine whose processors other programs
    // keep busy it would get next to no processor time, and a wait of
    // moments would take minutes. Here it runs at the system's; the tests
    // of the priorities run in a process of their own at the program's.
    if (!qEnvironmentVariableIsSet(kPkProgramPriorities))
        CWorkPool::setGivingWayAtLowest(false);
    // The check that every test program prepares its own environment starts
    // each with this variable: the program says what it was given and ends.
    if (qEnvironmentVariableIsSet(kPkSayEnvironment)) {
        std::printf("home %s\ntmp %s\n", home.constData(), qgetenv("TMPDIR").constData());
        std::fflush(stdout);
        std::exit(0);
    }
}

int pkWorkCeilingMs()
{
    // The ceiling of the running test function, as the toolkit takes it.
    bool ok = false;
    const qint64 given = qEnvironmentVariable("QTEST_FUNCTION_TIMEOUT").toLongLong(&ok);
    const qint64 ms = ok && given > 0 ? given : qint64(PK_TEST_SECONDS) * 1000;
    // The toolkit's waits go on for twice their ceiling after a failed check.
    return int(qMin<qint64>(ms, std::numeric_limits<int>::max() / 2));
}

void pkFinishTestEnvironment()
{
    CIndicatorStyle::install();
    static const char *const fonts[] = {
        "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    };
    for (const char *path : fonts) {
        if (QFile::exists(QString::fromLatin1(path))
            && QFontDatabase::addApplicationFont(QString::fromLatin1(path)) >= 0)
            break;
    }
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
}

QString pkTestHome()
{
    return g_home ? g_home->path() : QDir::homePath();
}

QString pkTestDataFolder()
{
    return QStringLiteral(PK_RESOURCES_DIR "/pkdata/");
}
