#include "cannedserver.h"

#include <QFile>
#include <QTcpSocket>
#include <QtTest>

CCannedServer::CCannedServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void CCannedServer::page(const QString &path, const QByteArray &body, const QByteArray &type)
{
    m_pages.insert(path, qMakePair(type, body));
}

void CCannedServer::fixture(const QString &path, const QString &file)
{
    QFile in(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/") + file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    page(path, in.readAll().replace("{HOST}", host().toLatin1()));
}

void CCannedServer::answer(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QString target = QString::fromLatin1(line.value(1));
    m_buffers.remove(socket);
    requests << target;
    if (mode == Silent)
        return;
    if (mode == Drop) {
        socket->abort();
        return;
    }
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    QByteArray reply;
    if (m_pages.contains(path)) {
        const auto &content = m_pages.value(path);
        reply = "HTTP/1.1 200 OK\r\nContent-Type: " + content.first + "\r\nContent-Length: "
                + QByteArray::number(content.second.size()) + "\r\nConnection: close\r\n\r\n"
                + content.second;
    } else {
        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    socket->write(reply);
    socket->disconnectFromHost();
}
