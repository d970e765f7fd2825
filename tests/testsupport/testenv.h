#ifndef TESTENV_H
#define TESTENV_H

#include <QString>
#include <QtTest>

// Prepares a headless, reproducible environment before the application object
// exists: offscreen platform, UTC, C.UTF-8, a fresh temporary HOME (removed at
// exit) and the application name the program uses. The test's main() does it;
// a later call changes nothing.
void pkPrepareTestEnvironment();
// Set in a test program's environment, it makes the program say the home
// and temporary folder it was given ("home <path>", "tmp <path>") and end
// before any test runs.
constexpr char kPkSayEnvironment[] = "PK_TEST_SAY_ENVIRONMENT";
// Test programs run the work that gives way to the window (the thumbnail
// maker's) at the system's priority; set in a test program's environment,
// this variable keeps the program's own (see threadsched.h).
constexpr char kPkProgramPriorities[] = "PK_TEST_PROGRAM_PRIORITIES";
// After the application object exists: pins the application font.
void pkFinishTestEnvironment();
// The temporary HOME of this test process.
QString pkTestHome();
// The program data folder of the build tree (ends with "/").
QString pkTestDataFolder();

// How long a test waits before it fails. Tests wait for the event (a
// signal, a file, a state), never for a fixed time, so a fast machine does
// not wait this long; a ceiling only ends a wait that would never end. There
// are two kinds of wait:
// - for one event that follows at once what the test did (a window shown, a
//   box a click opens, a signal a finished step sends, a request a local
//   server sees): the event ceiling, generous because CI machines are busy,
//   and short enough that a fault fails with its case named while the
//   program's other cases still run;
// - for long work (a child program's run, an open, a save, an export, a
//   look-up, a page loaded, thumbnails made, a soak round): the work ceiling,
//   the program's own (the build's test time-out, which each test function
//   takes as its ceiling): a crowded machine may slow such work any amount,
//   and only the program's time-out ends the wait.
constexpr int kPkEventCeilingMs = 60000;
int pkWorkCeilingMs();
// The toolkit's waits for a check to hold, with one of the two ceilings: the
// check decides, the ceiling only ends a wait that would never end.
#define PK_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kPkEventCeilingMs)
#define PK_TRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, kPkEventCeilingMs)
#define PK_TRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kPkEventCeilingMs)
#define PK_TRY_WORK_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, pkWorkCeilingMs())
#define PK_TRY_WORK_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, pkWorkCeilingMs())
#define PK_TRY_WORK_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, pkWorkCeilingMs())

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
