/*
 * Accepts connections on the loopback interface, gathers each one's bytes until the request
 * headers are complete, logs the request and answers from a table keyed by path without its query.
 * respond() decides whether an answer goes out now, later or not at all; send() writes the headers
 * and passes the body on whole, in pieces or without end. Everything runs on signals and timers,
 * so the thread that owns the server must keep its event loop running. Each connection serves one
 * request.
 */
#include "cannedserver.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

CCannedServer::CCannedServer()
{
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { respond(socket); });
            // The socket deletes itself once closed, which is why waiting answers hold it through
            // a QPointer.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++closedConnections; });
        }
    });
}

void CCannedServer::page(const QString &path, const QByteArray &body, const QByteArray &type)
{
    Answer plain;
    plain.type = type;
    plain.body = body;
    answer(path, plain);
}

void CCannedServer::answer(const QString &path, const Answer &answer)
{
    // Requests already held for this path stay waiting and get the new answer, since release()
    // looks it up only then.
    m_pages.insert(path, answer);
    // A new answer is held anew.
    m_released.removeAll(path);
}

void CCannedServer::answer(const QString &path, const QByteArray &body, int status,
                           const QByteArray &location)
{
    Answer plain;
    plain.body = body;
    plain.status = status;
    plain.location = location;
    answer(path, plain);
}

quint16 CCannedServer::closedPort()
{
    // A port picked and let go at once may be picked again by a test running
    // beside this one, whose server would then answer. One port is bound,
    // never listening, until the process ends: a connection to it is refused
    // and nobody else can take it.
    static const quint16 port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            qFatal("closedPort: no socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        // The system picks the port during bind, so it has to be read back.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            qFatal("closedPort: cannot bind");
        return ntohs(address.sin_port);
    }();
    return port;
}

QByteArray CCannedServer::png(const QColor &colour, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A missing file gives a warning and an empty text, not a failure.
QByteArray CCannedServer::fixtureText(const QString &file) const
{
    QFile in(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/") + file);
    if (!in.open(QIODevice::ReadOnly))
        qWarning("fixture %s missing", qPrintable(file));
    return in.readAll().replace("{HOST}", host().toLatin1());
}

void CCannedServer::fixture(const QString &path, const QString &file)
{
    // QVERIFY returns from this function when it fails: the test is marked failed and the path
    // stays unregistered, but the caller runs on.
    QVERIFY(QFile::exists(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/") + file));
    page(path, fixtureText(file));
}

void CCannedServer::respond(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    // Headers may arrive in several parts; the rest comes with a later readyRead.
    if (end < 0)
        return;
    rawRequests << buffer.left(end);
    const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QString target = QString::fromLatin1(line.value(1));
    // This ends the life of the buffer reference, so all that is needed from it is copied out
    // above.
    m_buffers.remove(socket);
    requests << target;
    // Runs before the mode and the table are read, so the callback can still change the answer to
    // this very request.
    if (onRequest)
        onRequest(target.section(QLatin1Char('?'), 0, 0));
    if (mode == Silent)
        return;
    if (mode == Drop) {
        socket->abort();
        return;
    }
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    Answer reply;
    if (m_pages.contains(path)) {
        reply = m_pages.value(path);
    } else {
        reply.status = 404;
        reply.type.clear();
    }
    if (reply.held && !m_released.contains(path)) {
        m_held[path] << socket;
        return;
    }
    if (reply.delayMs > 0) {
        // The server's pace, as the case asks for it: a remote site that is
        // slow or never answers. No verdict rests on this clock: each case
        // that gives a delay says why.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply] {
            if (guard)
                send(guard, reply);
        });
        return;
    }
    send(socket, reply);
}

void CCannedServer::release(const QString &path)
{
    // Noted first, so requests that arrive later pass too. Those waiting are sent at once, without
    // the answer's delay.
    m_released << path;
    for (const QPointer<QTcpSocket> &socket : m_held.take(path)) {
        // A connection the client ended meanwhile is left alone.
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            send(socket, m_pages.value(path));
    }
}

void CCannedServer::nextPiece()
{
    // drip() may queue the following piece in m_pieces, so the list is copied and emptied first;
    // each call then moves every body on by one piece.
    const QList<Piece> waiting = m_pieces;
    m_pieces.clear();
    for (const Piece &piece : waiting) {
        if (piece.socket && piece.socket->state() == QAbstractSocket::ConnectedState)
            drip(piece.socket, piece.rest, piece.answer);
    }
}

void CCannedServer::send(QTcpSocket *socket, const Answer &answer)
{
    static const QHash<int, QByteArray> reasons = {
        {200, "OK"}, {301, "Moved Permanently"}, {302, "Found"}, {404, "Not Found"},
        {500, "Internal Server Error"}};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' '
                      + reasons.value(answer.status, "Status") + "\r\n";
    if (!answer.type.isEmpty())
        head += "Content-Type: " + answer.type + "\r\n";
    if (!answer.location.isEmpty())
        head += "Location: " + answer.location + "\r\n";
    // The length is that of the full body even when it will be cut: with 10 bytes and closeAfter 4
    // the client is promised 10 and gets 4.
    if (!answer.endless)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (answer.stall)
        return;
    if (answer.endless) {
        // An empty body must be replaced, because pour() would loop forever on a piece that adds
        // nothing to the queue.
        pour(socket, answer.body.isEmpty() ? QByteArray(64 * 1024, 'e') : answer.body);
        return;
    }
    QByteArray body = answer.body;
    const bool cut = answer.closeAfter >= 0 && answer.closeAfter < body.size();
    if (cut)
        body.truncate(answer.closeAfter);
    if (answer.dripBytes > 0) {
        drip(socket, body, answer);
        return;
    }
    socket->write(body);
    if (cut) {
        // abort() discards unsent data, so the shortened body is pushed out first.
        socket->flush();
        socket->abort();
        return;
    }
    socket->disconnectFromHost();
}

void CCannedServer::drip(QTcpSocket *socket, const QByteArray &rest, const Answer &answer)
{
    socket->write(rest.left(answer.dripBytes));
    // Ten bytes in pieces of 4 go out as 4, 4 and 2; the connection closes right after the last
    // piece.
    if (rest.size() <= answer.dripBytes) {
        socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    const QByteArray next = rest.mid(answer.dripBytes);
    if (answer.dripOnRelease) {
        m_pieces << Piece{guard, next, answer};
        return;
    }
    // The server's pace, as the case asks for it (see the delay above).
    QTimer::singleShot(answer.dripIntervalMs, this, [this, guard, next, answer] {
        if (guard)
            drip(guard, next, answer);
    });
}

void CCannedServer::pour(QTcpSocket *socket, const QByteArray &piece)
{
    // Only a little is queued at a time: the server itself stays small,
    // however much the client takes.
    auto refill = [socket, piece]() {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 512 * 1024)
            socket->write(piece);
    };
    // Each time queued bytes leave, the queue is topped up to about 512 KB. With the socket as
    // context, this ends when the socket is deleted.
    connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    refill();
}
