#include "realdrag.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <QtTest>

#include "testenv.h"

bool pkRealDragWanted()
{
    return qgetenv("PK_XVFB_DRAG_TEST") == "1" && !qEnvironmentVariableIsEmpty("DISPLAY");
}

void pkRealDragAndDrop(QWindow *window, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint start = from + QPoint(0, 20);
    // Each step follows the one before by a pause in which the drag's own
    // loop runs, however late the steps come on a busy machine; the timers
    // belong to this drag and go with it.
    const QList<std::function<void()>> steps = {
        [window, start]() { QTest::mouseMove(window, start + QPoint(5, 0)); },
        [window, to]() { QTest::mouseMove(window, to - QPoint(3, 0)); },
        [window, to]() { QTest::mouseMove(window, to); },
        [window, to]() { QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to); },
    };
    int next = 0;
    QTimer step;
    step.setSingleShot(true);
    step.setInterval(150);
    QObject::connect(&step, &QTimer::timeout, [&]() {
        if (next >= steps.size())
            return;
        // The next step is timed first: this one may start the drag, whose
        // loop only returns when the drag is over.
        const int now = next++;
        if (next < steps.size())
            step.start();
        steps.at(now)();
    });
    step.start();
    // A drag still running long after its release never hangs the test.
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, [window]() { QTest::keyClick(window, Qt::Key_Escape); });
    cancel.start(kPkEventCeilingMs);
    // This move starts the drag and returns when the drag is over.
    QTest::mouseMove(window, start);
    // Where the drag began only with a later step, the steps end here (the
    // caller's check of the drop tells whether they did).
    if (!QTest::qWaitFor([&]() { return next >= steps.size(); }, kPkEventCeilingMs))
        qWarning("the drag's steps did not all run");
}
