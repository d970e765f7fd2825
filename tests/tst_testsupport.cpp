// The test programs' own environment and measures, which every other test
// trusts: every test program, whatever its main, has a temporary home and
// temporary folder of its own, made once and gone when it ends, each test function may run as long as the build lets a test
// program run (under ctest and started by hand alike), and the memory
// measure sees what the code holds, in the ordinary build and under the
// address sanitizer alike.
#include "peakmemory.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Set in the copy of this program that prepares its environment again.
const char kChildPreparesTwice[] = "PK_TEST_PREPARE_TWICE_CHILD";
// Set in the copy of this program that says the ceiling of its test
// functions.
const char kChildSaysCeiling[] = "PK_TEST_SAYS_CEILING_CHILD";
const char kFunctionCeiling[] = "QTEST_FUNCTION_TIMEOUT";

// What a test that prepares again in initTestCase does: says its home before
// and after, one line each.
int runPrepareTwiceChild()
{
    const QByteArray before = qgetenv("HOME");
    pkPrepareTestEnvironment();
    const QByteArray after = qgetenv("HOME");
    std::fputs((before + '\n' + after + '\n').constData(), stdout);
    return 0;
}

constexpr int kMB = 1024 * 1024;

// This process's environment with its temporary folder set to tmp and the
// variable set.
QProcessEnvironment environmentWith(const QString &tmp, const char *variable)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    return env;
}

// Runs a copy of this program with env until it ends; false unless it ended
// well (status 0). What it printed goes to said.
bool runCopy(const QProcessEnvironment &env, QByteArray *said)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    if (!child.waitForFinished(pkWorkCeilingMs()) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0)
        return false;
    *said = child.readAllStandardOutput();
    return true;
}

// The time-out of a test program in this build, as ctest and test.sh take
// it (seconds); -1 when the build does not say.
qint64 buildTimeoutSeconds()
{
    QFile file(QStringLiteral(PK_TESTS_BINARY_DIR "/timeout-seconds"));
    bool ok = false;
    const qint64 seconds = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong(&ok) : -1;
    return ok ? seconds : -1;
}
} // namespace

class TestTestSupport : public QObject
{
    Q_OBJECT

private slots:
    // A second call keeps the first home; when the program ends, neither
    // its home nor its own temporary folder is left in the temporary folder.
    void homeMadeOnceAndRemoved()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QByteArray said;
        QVERIFY(runCopy(environmentWith(tmp.path(), kChildPreparesTwice), &said));
        const QStringList homes = QString::fromLocal8Bit(said).split('\n');
        QCOMPARE(homes.size(), 3);
        // The home lies in the program's own temporary folder, itself in
        // the one it was given.
        const QFileInfo home(homes.at(0));
        QVERIFY2(home.fileName().startsWith(QStringLiteral("pktest-home-")), qPrintable(homes.at(0)));
        QVERIFY2(home.path().startsWith(tmp.path() + QStringLiteral("/pktest-tmp-")), qPrintable(homes.at(0)));
        QCOMPARE(QFileInfo(home.path()).path(), tmp.path());
        QCOMPARE(homes.at(1), homes.at(0));
        const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }

    // Every test program of the build (one per tst_*.cpp) makes its home
    // and temporary folder inside the temporary folder it was given, before
    // its first test, and leaves neither behind: programs running side by
    // side never share the suite's.
    void everyProgramHasItsOwnHome()
    {
        const QStringList sources = QDir(QStringLiteral(PK_TESTS_SOURCE_DIR))
                                        .entryList({QStringLiteral("tst_*.cpp")}, QDir::Files, QDir::Name);
        QVERIFY(sources.contains(QStringLiteral("tst_testsupport.cpp")));
        QStringList faults;
        for (const QString &source : sources) {
            const QString program = QFileInfo(source).completeBaseName();
            QTemporaryDir tmp;
            QVERIFY(tmp.isValid());
            QProcess child;
            child.setProcessEnvironment(environmentWith(tmp.path(), kPkSayEnvironment));
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // A program that does not prepare its environment lists its
            // test functions and ends instead of running them.
            child.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program,
                        {QStringLiteral("-functions")});
            if (!child.waitForFinished(pkWorkCeilingMs()) || child.exitStatus() != QProcess::NormalExit
                || child.exitCode() != 0) {
                faults << program + QStringLiteral(": did not end well (") + child.errorString() + ')';
                continue;
            }
            const QStringList said = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
            const QString home = said.value(0).mid(5);
            const QString ownTmp = said.value(1).mid(4);
            const QStringList left =
                QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            const bool ownHome = said.value(0).startsWith(QStringLiteral("home "))
                                 && said.value(1).startsWith(QStringLiteral("tmp "))
                                 && QFileInfo(ownTmp).path() == tmp.path()
                                 && QFileInfo(ownTmp).fileName().startsWith(QStringLiteral("pktest-tmp-"))
                                 && QFileInfo(home).path() == ownTmp
                                 && QFileInfo(home).fileName().startsWith(QStringLiteral("pktest-home-"));
            if (!ownHome || !left.isEmpty())
                faults << program + QStringLiteral(": said \"") + said.mid(0, 2).join(QStringLiteral("\", \""))
                              + QStringLiteral("\", left ") + left.join(' ');
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The toolkit ends a test function after QTEST_FUNCTION_TIMEOUT (five
    // minutes without it): here it is the time the build gives a test
    // program, in this run and in a copy started without the variable (as
    // test.sh starts the display tests); a value given from outside stays.
    void eachFunctionMayRunAsLongAsItsProgram()
    {
        const qint64 seconds = buildTimeoutSeconds();
        QVERIFY2(seconds > 0, "the build folder does not say its test time-out");
        QCOMPARE(qgetenv(kFunctionCeiling).toLongLong(), seconds * 1000);

        for (const QString &given : {QString(), QStringLiteral("1234000")}) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QString::fromLatin1(kFunctionCeiling));
            if (!given.isEmpty())
                env.insert(QString::fromLatin1(kFunctionCeiling), given);
            env.insert(QString::fromLatin1(kChildSaysCeiling), QStringLiteral("1"));
            QByteArray said;
            QVERIFY(runCopy(env, &said));
            QCOMPARE(said.trimmed(), given.isEmpty() ? QByteArray::number(seconds * 1000) : given.toLatin1());
        }
    }

    // A peak the code held for a moment counts; blocks freed and made again
    // count once, though the sanitizer keeps freed blocks aside for a while.
    void peakMemorySeesWhatIsHeld_data()
    {
        QTest::addColumn<int>("blockMB");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<double>("atLeastMB");
        QTest::addColumn<double>("belowMB");
        QTest::newRow("one short peak") << 120 << 1 << 110.0 << 200.0;
        QTest::newRow("one block freed and made again") << 8 << 20 << 6.0 << 100.0;
    }
    void peakMemorySeesWhatIsHeld()
    {
        QFETCH(int, blockMB);
        QFETCH(int, rounds);
        QFETCH(double, atLeastMB);
        QFETCH(double, belowMB);
        CPeakMemory memory;
        // Filled, so that every page is resident while it lives.
        for (int i = 0; i < rounds; ++i)
            QVERIFY(QByteArray(blockMB * kMB, 'x').size() == blockMB * kMB);
        const double grown = memory.growthMB();
        QVERIFY2(grown >= atLeastMB && grown < belowMB, qPrintable(QString::number(grown)));
    }
};

int main(int argc, char *argv[])
{
    pkPrepareTestEnvironment();
    QApplication app(argc, argv);
    pkFinishTestEnvironment();
    if (qEnvironmentVariableIsSet(kChildPreparesTwice))
        return runPrepareTwiceChild();
    if (qEnvironmentVariableIsSet(kChildSaysCeiling)) {
        std::fputs((qgetenv(kFunctionCeiling) + '\n').constData(), stdout);
        return 0;
    }
    TestTestSupport tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_testsupport.moc"
