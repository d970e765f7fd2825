// The test programs' own environment and measures, which every other test
// trusts: the temporary home is made once per program and gone when it
// ends, and the memory measure sees what the code holds, in the ordinary
// build and under the address sanitizer alike.
#include "peakmemory.h"
#include "testenv.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {
// Set in the copy of this program that prepares its environment again.
const char kChildPreparesTwice[] = "PK_TEST_PREPARE_TWICE_CHILD";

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
} // namespace

class TestTestSupport : public QObject
{
    Q_OBJECT

private slots:
    // A second call keeps the first home; when the program ends, no home of
    // it is left in the temporary folder.
    void homeMadeOnceAndRemoved()
    {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QString::fromLatin1(kChildPreparesTwice), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(kPkEventCeilingMs));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QStringList homes = QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n');
        QCOMPARE(homes.size(), 3);
        QVERIFY2(homes.at(0).startsWith(tmp.path() + QStringLiteral("/pktest-home-")), qPrintable(homes.at(0)));
        QCOMPARE(homes.at(1), homes.at(0));
        const QStringList left = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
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
    TestTestSupport tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_testsupport.moc"
