#include "realdrag.h"

#include <QPoint>
#include <QTimer>
#include <QWindow>
#include <QtTest>

bool pkRealDragWanted()
{
    return qgetenv("PK_XVFB_DRAG_TEST") == "1" && !qEnvironmentVariableIsEmpty("DISPLAY");
}

void pkRealDragAndDrop(QWindow *window, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint start = from + QPoint(0, 20);
    QTimer::singleShot(150, window, [window, start]() { QTest::mouseMove(window, start + QPoint(5, 0)); });
    QTimer::singleShot(300, window, [window, to]() { QTest::mouseMove(window, to - QPoint(3, 0)); });
    QTimer::singleShot(450, window, [window, to]() { QTest::mouseMove(window, to); });
    QTimer::singleShot(600, window,
                       [window, to]() { QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to); });
    QTimer::singleShot(8000, window, [window]() { QTest::keyClick(window, Qt::Key_Escape); });
    // This move starts the drag and returns when the drag is over.
    QTest::mouseMove(window, start);
}
