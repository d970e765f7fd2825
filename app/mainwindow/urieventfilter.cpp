#include "mainwindow/urieventfilter.h"

#include <QFileOpenEvent>
#include <QUrl>

#include "platform/systemsources.h"

CURIEventFilter::CURIEventFilter()
    : QObject(nullptr)
    , m_acceptedAt(0)
    , m_windowOpen(false)
{
}

bool CURIEventFilter::eventFilter(QObject *obj, QEvent *event)
{
    if (event->type() != QEvent::FileOpen)
        return QObject::eventFilter(obj, event);

    // The Finder tends to send the same request several times in a row.
    const qint64 now = CSystemSources::currentMSecsSinceEpoch();
    if (m_windowOpen && now >= m_acceptedAt && now - m_acceptedAt < kDebounceMs)
        return false;
    // The window starts before the address is looked at, so an empty request
    // blocks the next ones too.
    m_windowOpen = true;
    m_acceptedAt = now;

    QFileOpenEvent *openEvent = static_cast<QFileOpenEvent *>(event);
    // A local file is handed on as a path: "#" and "%" in a file name would be
    // read as URL syntax in the address text.
    QString text = openEvent->file();
    if (text.isEmpty() && !openEvent->url().isEmpty())
        text = openEvent->url().isLocalFile() ? openEvent->url().toLocalFile()
                                              : openEvent->url().toString();
    if (text.isEmpty())
        return false;

    lastUrl = text;
    emit uriOpened(lastUrl);
    return false;
}
