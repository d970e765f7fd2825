#ifndef CANNEDSERVER_H
#define CANNEDSERVER_H

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A web server on 127.0.0.1 with canned answers by path. "{HOST}" in a page
// becomes the server's host and port. Paths not known get 404; the modes
// "silent" (never answers) and "drop" (closes at once) stand for broken sites.
// The cloud service has a fake of its own beside it (fakecloudserver.h).
class CCannedServer : public QObject
{
public:
    enum Mode { Serve, Silent, Drop };

    CCannedServer();

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    QString base() const { return QStringLiteral("http://") + host(); }

    void page(const QString &path, const QByteArray &body, const QByteArray &type = "text/html");
    // A page from tests/fixtures.
    void fixture(const QString &path, const QString &file);

    Mode mode = Serve;
    QStringList requests; // request targets, as sent

private:
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, QPair<QByteArray, QByteArray>> m_pages;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

#endif // CANNEDSERVER_H
