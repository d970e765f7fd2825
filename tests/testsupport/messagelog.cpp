/*
 * Takes over Qt's process-wide message handler for the object's lifetime; the handler is a static
 * function without an object, so s_current leads it to the live log.
 */
#include "messagelog.h"

namespace {
PkMessageLog *s_current = nullptr;
}

PkMessageLog::PkMessageLog()
{
    s_current = this;
    m_previous = qInstallMessageHandler(&PkMessageLog::handle);
}

PkMessageLog::~PkMessageLog()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

int PkMessageLog::count(const QString &start) const
{
    int n = 0;
    for (const QString &line : lines)
        n += line.startsWith(start) ? 1 : 0;
    return n;
}

void PkMessageLog::handle(QtMsgType, const QMessageLogContext &, const QString &text)
{
    if (s_current)
        s_current->lines.append(text);
}
