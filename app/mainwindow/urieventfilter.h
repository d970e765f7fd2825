#ifndef URIEVENTFILTER_H
#define URIEVENTFILTER_H

#include <QObject>
#include <QString>

class QEvent;

// Turns the desktop's requests to open a file with the program (file-open
// events) into the signal uriOpened. Installed on the application object; it
// passes on at most one request per kDebounceMs and never consumes an event.
class CURIEventFilter : public QObject
{
    Q_OBJECT
public:
    // A request is passed on only when this long has gone by since the last
    // one that was let through (including one with an empty address).
    static const qint64 kDebounceMs = 5000;

    CURIEventFilter();

    bool eventFilter(QObject *obj, QEvent *event) override;

    // The last request passed on: a local path for a local file, otherwise
    // the address as text.
    QString lastUrl;

signals:
    void uriOpened(const QString &lastUrl);

private:
    // Clock reading (CSystemSources) of the last request let through.
    qint64 m_acceptedAt;
    bool m_windowOpen;
};

#endif // URIEVENTFILTER_H
