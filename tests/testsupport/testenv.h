#ifndef TESTENV_H
#define TESTENV_H

#include <QString>
#include <QtTest>

// Prepares a headless, reproducible environment before the application object
// exists: offscreen platform, UTC, C.UTF-8, a fresh temporary HOME (removed at
// exit) and the application name the program uses.
void pkPrepareTestEnvironment();
// After the application object exists: pins the application font.
void pkFinishTestEnvironment();
// The temporary HOME of this test process.
QString pkTestHome();
// The program data folder of the build tree (ends with "/").
QString pkTestDataFolder();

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
