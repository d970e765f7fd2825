/*
 * Answers a cloud storage client over HTTP on a local port, mostly from memory. onReadyRead
 * gathers bytes per socket until a request is complete; handle then logs it, checks its OAuth
 * parameters and chooses the answer by path. Short answers leave through reply, file bodies
 * through sendFile and pump. Signing in runs through request_token, authorize and access_token,
 * and the storage routes accept only the access token that the last of these hands out. Tests
 * steer the server through members such as delivery, failStatus and files, and read requests and
 * oauthFaults afterwards.
 */
#include "fakecloudserver.h"

#include <QFile>
#include <QLocale>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// One download in progress, found in m_streams by its socket. The body comes from source when that
// is set and from bytes otherwise; sent counts what the socket has been given out of total. The
// destructor frees source but not timer, which has the socket as its parent.
struct CFakeCloudServer::sStream
{
    QIODevice *source = nullptr;
    QByteArray bytes;
    qint64 sent = 0;
    qint64 total = 0;
    QTimer *timer = nullptr;
    ~sStream() { delete source; }
};

namespace {

// Limits both one piece and the amount waiting: pump adds a piece only while less than this is
// queued, so under 512 KiB wait in the socket however large the file is.
const qint64 kSlice = 256 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 507: return "Insufficient Storage";
    // Lets a test inject a status that is not listed here and still get a well-formed status line.
    default: return "Status";
    }
}

// JSON string with every character outside ASCII as "\uXXXX", as the service writes it.
QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += '\\' + QByteArray(1, char(c.unicode()));
        else if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
        else
            out += char(c.unicode());
    }
    return out + '"';
}

QString pct(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

CFakeCloudServer::CFakeCloudServer(const QString &appKey, const QString &appSecret, QObject *parent)
    : QObject(parent)
{
    // Kept as dynamic properties, which checkOAuth reads back by the same names.
    setProperty("appKey", appKey);
    setProperty("appSecret", appSecret);
    // Port 0 lets the system pick a free port, so servers running side by side do not collide;
    // base() tells which one it was.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, hence the loop.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                // take removes the entry before the stream is deleted, so a later pump for this
                // socket finds nothing.
                if (sStream *stream = m_streams.take(socket)) {
                    // Its timer would outlive it until the socket goes.
                    delete stream->timer;
                    delete stream;
                }
                socket->deleteLater();
            });
        }
    });
}

CFakeCloudServer::~CFakeCloudServer()
{
    // The sockets go with the listening server, after the members they
    // would touch when they report their disconnection.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->disconnect(this);
    // The streams' timers are left alone here, since they are children of the sockets and go with
    // them.
    qDeleteAll(m_streams);
}

QString CFakeCloudServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

qint64 CFakeCloudServer::usedBytes() const
{
    qint64 used = 0;
    for (const QByteArray &bytes : files)
        used += bytes.size();
    return used;
}

void CFakeCloudServer::onReadyRead(QTcpSocket *socket)
{
    // A request may arrive in several pieces, so the bytes are kept per socket and looked at again
    // on each arrival.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Stays 0 for a request without the header, such as a plain GET, which is then complete at the
    // blank line.
    qint64 length = 0;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with end at 120 and a body of 50 bytes, 174 bytes must
    // have arrived.
    if (buffer.size() < end + 4 + length)
        return;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    sRequest request;
    request.method = first.value(0);
    request.target = first.value(1);
    request.body = buffer.mid(end + 4, int(length));
    // The request holds its own copies by now. One connection carries one request, as the answers
    // announce "Connection: close".
    buffer.clear();
    handle(socket, request);
}

// Returns an empty string when the parameters follow the protocol, otherwise a short name of the
// fault. A stale or absent token is no fault here; the caller refuses it by comparing token with
// the one it expects.
QString CFakeCloudServer::checkOAuth(const QList<QPair<QString, QString>> &items, bool needNonce,
                                     bool needToken, QString *token) const
{
    QStringList order;
    QHash<QString, QString> values;
    for (const auto &item : items) {
        if (item.first.startsWith(QLatin1String("oauth_"))) {
            order << item.first;
            values.insert(item.first, item.second);
        }
    }
    QStringList expected{QStringLiteral("oauth_consumer_key")};
    if (needNonce)
        expected << QStringLiteral("oauth_nonce");
    expected << QStringLiteral("oauth_signature_method");
    if (needNonce)
        expected << QStringLiteral("oauth_timestamp");
    // A resource request without a token is no fault of the protocol: it
    // is refused like a stale token.
    if (needToken && values.contains(QStringLiteral("oauth_token")))
        expected << QStringLiteral("oauth_token");
    expected << QStringLiteral("oauth_version") << QStringLiteral("oauth_signature");
    // Comparing the whole list catches a missing, repeated, unexpected or misplaced oauth_
    // parameter at once. Other parameters may stand between them, but not after the signature.
    if (order != expected)
        return QStringLiteral("order: ") + order.join(QLatin1Char(','));
    if (items.last().first != QLatin1String("oauth_signature"))
        return QStringLiteral("signature not last");
    if (values.value(QStringLiteral("oauth_consumer_key")) != property("appKey").toString())
        return QStringLiteral("consumer key");
    if (values.value(QStringLiteral("oauth_signature_method")) != QLatin1String("PLAINTEXT")
        || values.value(QStringLiteral("oauth_version")) != QLatin1String("1.0"))
        return QStringLiteral("method or version");
    if (needNonce && values.value(QStringLiteral("oauth_nonce")).size() < 8)
        return QStringLiteral("nonce");
    *token = values.value(QStringLiteral("oauth_token"));
    QString secret;
    if (token->isEmpty())
        secret.clear();
    else if (*token == requestToken)
        secret = requestSecret;
    else if (*token == accessToken)
        secret = accessSecret;
    else
        return QString(); // a stale token: refused below, no protocol fault
    // handle has decoded the value once, so each secret is still percent-encoded here and the '&'
    // between them is plain. Secrets "a/b" and "c" give "a%2Fb&c"; without a token the signature
    // ends in '&'.
    if (values.value(QStringLiteral("oauth_signature"))
        != pct(property("appSecret").toString()) + QLatin1Char('&') + pct(secret))
        return QStringLiteral("signature");
    return QString();
}

void CFakeCloudServer::handle(QTcpSocket *socket, const sRequest &request)
{
    const QString target = QString::fromLatin1(request.target);
    requests << QString::fromLatin1(request.method) + QLatin1Char(' ') + target;
    targets << target;
    // The request is logged first, so a test can see that it arrived although the connection stays
    // open without an answer.
    if (delivery == Stall)
        return;
    // The target is split before it is decoded, here and for the pairs below, so an encoded '?',
    // '&' or '=' inside a name does not cut it short.
    const QString path = QUrl::fromPercentEncoding(target.section(QLatin1Char('?'), 0, 0).toLatin1());
    QList<QPair<QString, QString>> items;
    const QStringList pairs = target.section(QLatin1Char('?'), 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &pair : pairs)
        items << qMakePair(QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 0, 0).toLatin1()),
                           QUrl::fromPercentEncoding(pair.section(QLatin1Char('='), 1).toLatin1()));
    // A missing parameter and an empty one both come back as an empty string.
    auto item = [&items](const char *name) {
        for (const auto &i : items)
            if (i.first == QLatin1String(name))
                return i.second;
        return QString();
    };

    // Stands before the injected failures and the OAuth check, because this request is judged by
    // its token alone and carries no signature.
    if (path == QLatin1String("/1/oauth/authorize")) {
        authorized = item("oauth_token") == requestToken;
        reply(socket, authorized ? 200 : 404, "<html>allowed</html>", "text/html");
        return;
    }
    // With failCount 2 the next two matching requests fail and the third goes through; a negative
    // count never runs out. The failure comes before the OAuth check, so it does not depend on a
    // valid signature.
    if (failStatus != 0 && failCount != 0 && path.contains(failPath)) {
        if (failCount > 0)
            --failCount;
        reply(socket, failStatus, "{\"error\": \"injected\"}");
        return;
    }
    const bool fileOps = path.startsWith(QLatin1String("/1/fileops/"));
    const bool tokenRequest = path == QLatin1String("/1/oauth/request_token");
    QString token;
    // File operations are expected without nonce and timestamp, and the request for a request
    // token without a token.
    const QString fault = checkOAuth(items, !fileOps, !tokenRequest, &token);
    if (!fault.isEmpty()) {
        oauthFaults << path + QStringLiteral(": ") + fault;
        reply(socket, 401, "{\"error\": \"oauth\"}");
        return;
    }
    if (tokenRequest) {
        // A new sign-in withdraws an earlier approval, so authorize has to be called again before
        // access_token succeeds.
        authorized = false;
        reply(socket, 200,
              ("oauth_token_secret=" + pct(requestSecret) + "&oauth_token=" + pct(requestToken)).toLatin1(),
              "text/plain");
        return;
    }
    if (path == QLatin1String("/1/oauth/access_token")) {
        if (token != requestToken || !authorized) {
            reply(socket, 401, "{\"error\": \"not allowed\"}");
            return;
        }
        reply(socket, 200,
              ("oauth_token_secret=" + pct(accessSecret) + "&oauth_token=" + pct(accessToken)
               + "&uid=7").toLatin1(),
              "text/plain");
        return;
    }
    if (token != accessToken) {
        reply(socket, 401, "{\"error\": \"token\"}");
        return;
    }
    if (path.startsWith(QLatin1String("/1/metadata/"))) {
        bool found = false;
        // The numbers passed to mid here and below are the lengths of the route prefixes: 9 for
        // "/1/files/" turns "/1/files/dropbox/a" into "dropbox/a", the form of the keys in files.
        const QByteArray json = metadataJson(path.mid(12), &found);
        reply(socket, found ? 200 : 404, found ? json : QByteArray("{\"error\": \"not found\"}"));
        return;
    }
    if (path == QLatin1String("/1/account/info")) {
        reply(socket, 200,
              "{\"uid\": 7, \"quota_info\": {\"quota\": " + QByteArray::number(quota)
                  + ", \"normal\": " + QByteArray::number(usedBytes()) + ", \"shared\": 0}}");
        return;
    }
    if (path.startsWith(QLatin1String("/1/files/"))) {
        sendFile(socket, path.mid(9));
        return;
    }
    if (path == QLatin1String("/1/chunked_upload")) {
        QString id = item("upload_id");
        if (id.isEmpty())
            id = QStringLiteral("up%1").arg(m_nextUpload++);
        QByteArray &upload = m_uploads[id];
        // The first piece comes without an id and is given one. A later piece must start where the
        // stored bytes end: after 100 bytes only offset 100 is taken, and any other leaves the
        // upload as it was.
        if (item("offset").toLongLong() != upload.size() && !item("upload_id").isEmpty()) {
            reply(socket, 400, "{\"error\": \"offset\"}");
            return;
        }
        upload += request.body;
        reply(socket, 200, "{\"upload_id\": \"" + id.toLatin1() + "\", \"offset\": "
                               + QByteArray::number(upload.size()) + "}");
        return;
    }
    const bool commit = path.startsWith(QLatin1String("/1/commit_chunked_upload/"));
    const bool put = path.startsWith(QLatin1String("/1/files_put/"));
    if (commit || put) {
        const QString cloudPath = path.mid(commit ? 25 : 13);
        const QByteArray bytes = commit ? m_uploads.value(item("upload_id")) : request.body;
        if (commit && !m_uploads.contains(item("upload_id"))) {
            reply(socket, 400, "{\"error\": \"upload\"}");
            return;
        }
        // A file about to be replaced does not count: with a quota of 100 and 90 used, 30 of them
        // by the old version, a new one of 40 bytes fits and one of 41 does not. A refused commit
        // keeps its upload, because that is removed only afterwards.
        if (usedBytes() - files.value(cloudPath).size() + bytes.size() > quota) {
            reply(socket, 507, "{\"error\": \"quota\"}");
            return;
        }
        m_uploads.remove(item("upload_id"));
        files.insert(cloudPath, bytes);
        reply(socket, 200, entryJson(cloudPath, false, bytes.size()));
        return;
    }
    if (fileOps) {
        // The path may come with or without its leading slash: root "dropbox" with "/a" or "a"
        // gives "dropbox/a".
        const QString cloudPath = item("root") + QLatin1Char('/') + item("path").mid(item("path").startsWith(QLatin1Char('/')) ? 1 : 0);
        if (path.endsWith(QLatin1String("/delete"))) {
            const bool found = files.remove(cloudPath) > 0;
            reply(socket, found ? 200 : 404, found ? entryJson(cloudPath, false, 0) : QByteArray("{}"));
        } else {
            folders.insert(cloudPath);
            reply(socket, 200, entryJson(cloudPath, true, 0));
        }
        return;
    }
    reply(socket, 404, "{\"error\": \"no route\"}");
}

QByteArray CFakeCloudServer::entryJson(const QString &path, bool dir, qint64 bytes) const
{
    // Paths are shown below the root ("dropbox/a" is "/a").
    const QString shown = path.section(QLatin1Char('/'), 1).prepend(QLatin1Char('/'));
    // The C locale keeps the day and month names English on every system. The offset is fixed
    // text, so modified has to hold UTC.
    const QString time = QLocale::c().toString(modified, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"))
                         + QStringLiteral(" +0000");
    return "{\"path\": " + jsonString(shown) + ", \"is_dir\": " + (dir ? "true" : "false")
           + ", \"bytes\": " + QByteArray::number(bytes) + ", \"modified\": " + jsonString(time) + "}";
}

QByteArray CFakeCloudServer::metadataJson(const QString &path, bool *found) const
{
    *found = false;
    if (files.contains(path) || diskFiles.contains(path)) {
        *found = true;
        return entryJson(path, false, files.value(path).size());
    }
    const QString prefix = path + QLatin1Char('/');
    QByteArray contents;
    auto add = [&](const QString &child, bool dir, qint64 bytes) {
        if (!contents.isEmpty())
            contents += ", ";
        contents += entryJson(child, dir, bytes);
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (it.key().startsWith(prefix) && !it.key().mid(prefix.size()).contains(QLatin1Char('/')))
            add(it.key(), false, it.value().size());
    for (auto it = diskFiles.cbegin(); it != diskFiles.cend(); ++it)
        if (it.key().startsWith(prefix))
            add(it.key(), false, QFile(it.value()).size());
    for (const QString &folder : folders)
        if (folder.startsWith(prefix) && !folder.mid(prefix.size()).contains(QLatin1Char('/')))
            add(folder, true, 0);
    // A folder exists when it was created or has something to list; the root exists even when
    // empty.
    if (!folders.contains(path) && contents.isEmpty() && path != QLatin1String("dropbox"))
        return QByteArray();
    *found = true;
    QByteArray json = entryJson(path, true, 0);
    // Drops the closing brace so that the contents become part of the same object.
    json.chop(1);
    return json + ", \"contents\": [" + contents + "]}";
}

void CFakeCloudServer::reply(QTcpSocket *socket, int status, const QByteArray &body,
                             const QByteArray &type)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status)
                  + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // Closes only after the queued bytes have been written, so the answer is not cut off.
    socket->disconnectFromHost();
}

void CFakeCloudServer::sendFile(QTcpSocket *socket, const QString &path)
{
    auto *stream = new sStream;
    if (diskFiles.contains(path)) {
        auto *file = new QFile(diskFiles.value(path));
        file->open(QIODevice::ReadOnly);
        stream->source = file;
        stream->total = file->size();
    } else if (files.contains(path)) {
        stream->bytes = files.value(path);
        stream->total = stream->bytes.size();
    } else {
        delete stream;
        reply(socket, 404, "{\"error\": \"File not found\"}");
        return;
    }
    // Entered before anything is written, so that pump finds the stream when bytesWritten reports
    // the header.
    m_streams.insert(socket, stream);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                  + QByteArray::number(stream->total) + "\r\nConnection: close\r\n\r\n");
    if (delivery == OneBytePieces) {
        // Once timer is set, pump leaves this stream alone and the timer alone sends the body and
        // closes the connection.
        stream->timer = new QTimer(socket);
        connect(stream->timer, &QTimer::timeout, socket, [stream, socket] {
            if (stream->sent >= stream->total) {
                stream->timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(stream->bytes.mid(int(stream->sent), 1));
            // Pushes the byte out at once instead of letting it gather with the next ones in the
            // socket's buffer.
            socket->flush();
            ++stream->sent;
        });
        stream->timer->start(1);
        return;
    }
    if (delivery == CloseMidBody)
        stream->total /= 2;
    pump(socket);
}

void CFakeCloudServer::pump(QTcpSocket *socket)
{
    sStream *stream = m_streams.value(socket);
    // bytesWritten also fires for the short answers of reply, which have no stream.
    if (!stream || stream->timer)
        return;
    while (stream->sent < stream->total && socket->bytesToWrite() < kSlice) {
        const qint64 size = qMin(kSlice, stream->total - stream->sent);
        const QByteArray piece = stream->source ? stream->source->read(size)
                                                : stream->bytes.mid(int(stream->sent), int(size));
        // The source gave no more bytes; without this exit sent would stand still and the loop
        // would not end.
        if (piece.isEmpty())
            break;
        socket->write(piece);
        stream->sent += piece.size();
    }
    // Waits for the queue to drain because abort throws away what is still in it, and the half
    // body must reach the network first. An empty file gets here when its header has gone out.
    if (stream->sent >= stream->total && socket->bytesToWrite() == 0) {
        if (delivery == CloseMidBody)
            socket->abort();
        else
            socket->disconnectFromHost();
    }
}
