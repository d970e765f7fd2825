#ifndef CANNEDSERVER_H
#define CANNEDSERVER_H

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A web server on 127.0.0.1 with canned answers by path. "{HOST}" in a page
// becomes the server's host and port. Paths not known get 404; the modes
// "silent" (never answers) and "drop" (closes at once) stand for broken sites.
// A path may also get a shaped answer: any status, a redirect, a delay, an
// answer held until the test releases it, a stall after the headers, a body
// dripped in pieces (at a pace, or one piece each time the test says) or cut
// off mid-way, or a body without end.
// The cloud service has a fake of its own beside it (fakecloudserver.h).
class CCannedServer : public QObject
{
public:
    enum Mode { Serve, Silent, Drop };

    struct Answer
    {
        int status = 200;
        QByteArray type = "text/html";
        QByteArray body;
        QByteArray location;     // sent as "Location" when not empty
        int delayMs = 0;         // wait this long before answering at all
        bool held = false;       // answer only once the test calls release()
        bool stall = false;      // send the headers, then nothing more
        int dripBytes = 0;       // send the body in pieces of this size ...
        int dripIntervalMs = 0;  // ... this far apart
        bool dripOnRelease = false; // ... or each after the first once the test calls nextPiece()
        int closeAfter = -1;     // close after this many body bytes (the length promises all)
        bool endless = false;    // no length: the body repeats without end, as fast as it is read
    };

    CCannedServer();

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    QString base() const { return QStringLiteral("http://") + host(); }

    void page(const QString &path, const QByteArray &body, const QByteArray &type = "text/html");
    // A page from tests/fixtures.
    void fixture(const QString &path, const QString &file);
    void answer(const QString &path, const Answer &answer);
    // A plain answer with this status (and a "Location" when given).
    void answer(const QString &path, const QByteArray &body, int status,
                const QByteArray &location = QByteArray());
    // Answers the requests of path whose answer is held, those waiting and
    // those to come.
    void release(const QString &path);
    // Sends the next piece of every body dripped on release that waits.
    void nextPiece();
    // A port on 127.0.0.1 where nothing listens, held for the life of the
    // process: a site that cannot be reached.
    static quint16 closedPort();
    // A small PNG of one colour, to serve as a picture.
    static QByteArray png(const QColor &colour, const QSize &size = QSize(4, 4));
    // The text of a fixture file with "{HOST}" replaced.
    QByteArray fixtureText(const QString &file) const;

    Mode mode = Serve;
    QStringList requests; // request targets, as sent
    QList<QByteArray> rawRequests; // request line and headers, as sent
    int closedConnections = 0;     // connections that have ended, by either side
    // Called with each request's path the moment it arrives, before it is
    // answered: a test can change what the client will do next.
    std::function<void(const QString &path)> onRequest;

private:
    void respond(QTcpSocket *socket);
    void send(QTcpSocket *socket, const Answer &answer);
    void drip(QTcpSocket *socket, const QByteArray &rest, const Answer &answer);
    void pour(QTcpSocket *socket, const QByteArray &piece);

    QTcpServer m_server;
    QHash<QString, Answer> m_pages;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QString, QList<QPointer<QTcpSocket>>> m_held; // by path, waiting for release()
    QStringList m_released;
    struct Piece
    {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
        Answer answer;
    };
    QList<Piece> m_pieces; // waiting for nextPiece()
};

#endif // CANNEDSERVER_H
