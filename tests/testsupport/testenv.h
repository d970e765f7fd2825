#ifndef TESTENV_H
#define TESTENV_H

#include <QString>
#include <QtTest>

// Prepares a headless, reproducible environment before the application object
// exists: offscreen platform, UTC, C.UTF-8, a fresh temporary HOME (removed at
// exit) and the application name the program uses. The test's main() does it;
// a later call changes nothing.
void pkPrepareTestEnvironment();
// After the application object exists: pins the application font.
void pkFinishTestEnvironment();
// The temporary HOME of this test process.
QString pkTestHome();
// The program data folder of the build tree (ends with "/").
QString pkTestDataFolder();

// How long a test waits for an event (a signal, a file, a state) before it
// fails: generous, because CI machines are busy. Tests wait for the event,
// never for a fixed time, so a fast machine does not wait this long.
constexpr int kPkEventCeilingMs = 60000;
#define PK_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kPkEventCeilingMs)
#define PK_TRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kPkEventCeilingMs)

#define PK_TEST_MAIN(TestObject)                                   \
    int main(int argc, char *argv[])                               \
    {                                                              \
        pkPrepareTestEnvironment();                                \
        QApplication app(argc, argv);                              \
        pkFinishTestEnvironment();                                 \
        TestObject tc;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                 \
        return QTest::qExec(&tc, argc, argv);                      \
    }

#endif // TESTENV_H
