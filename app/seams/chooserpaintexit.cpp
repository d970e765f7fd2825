#include "seams/chooserpaintexit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>


const char *const CChooserPaintExit::kVariable = "PK_BENCH_EXIT_AT_CHOOSER";

namespace {
// Long enough for any idle measurement, short enough that a forgotten
// process goes by itself.
const int kMaxLingerSeconds = 600;
}

CChooserPaintExit::CChooserPaintExit(const QMetaObject *chooser, int lingerSeconds)
    : QObject(QCoreApplication::instance()), m_chooser(chooser), m_lingerSeconds(lingerSeconds)
{
}

void CChooserPaintExit::installIfAsked(const QMetaObject *chooser)
{
    if (!qEnvironmentVariableIsSet(kVariable) || !QCoreApplication::instance() || !chooser)
        return;
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(kVariable, &ok);
    QCoreApplication::instance()->installEventFilter(
        new CChooserPaintExit(chooser, ok ? qBound(0, seconds, kMaxLingerSeconds) : 0));
}

bool CChooserPaintExit::eventFilter(QObject *watched, QEvent *event)
{
    if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    if (!static_cast<QWidget *>(watched)->window()->metaObject()->inherits(m_chooser))
        return false;
    m_seen = true;
    // The paint reaches the screen when the whole window has painted, before
    // the event loop takes the next posted event.
    QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
    return false;
}

void CChooserPaintExit::report()
{
    std::fputs("chooser-painted\n", stdout);
    std::fflush(stdout);
    if (m_lingerSeconds <= 0)
        std::_Exit(0);
    QTimer::singleShot(m_lingerSeconds * 1000, [] { std::_Exit(0); });
}
