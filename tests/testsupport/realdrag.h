#ifndef REALDRAG_H
#define REALDRAG_H

class QPoint;
class QWindow;

// Real drags through the window system need an X display (Xvfb): the tests
// that make them run only when PK_XVFB_DRAG_TEST=1 is set and a display is there.
bool pkRealDragWanted();

// Presses on from, moves to to and releases there (window coordinates); every
// step after the first runs from a timer inside the drag's own event loop.
// Escape cancels a drag still running long after (a generous ceiling), so
// it never hangs.
void pkRealDragAndDrop(QWindow *window, const QPoint &from, const QPoint &to);

// The main() of a real-drag test: the test environment runs headless
// (offscreen); a real drag needs the X display, so the test switches to it
// when asked to.
#define PK_REAL_DRAG_TEST_MAIN(TestObject)                         \
    int main(int argc, char *argv[])                               \
    {                                                              \
        pkPrepareTestEnvironment();                                \
        if (pkRealDragWanted())                                    \
            qputenv("QT_QPA_PLATFORM", "xcb");                     \
        QApplication app(argc, argv);                              \
        pkFinishTestEnvironment();                                 \
        TestObject tc;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                 \
        return QTest::qExec(&tc, argc, argv);                      \
    }

#endif // REALDRAG_H
