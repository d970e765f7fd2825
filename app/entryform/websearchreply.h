#ifndef WEBSEARCHREPLY_H
#define WEBSEARCHREPLY_H

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>

class CWebSearchNetwork;

// One reply of the entry form's browser as the engine sees it: it passes on
// what the network reply brings, piece by piece, as far as the limits of
// CWebSearchNetwork let it. Past a limit the network reply is given up;
// a page (or frame, or style sheet) then ends as a page whose rest did not
// come, so that the engine shows what arrived and keeps the pictures it
// has, where an error would make it replace the page with its own error
// page. A picture past its limit ends with an error: half a picture is no
// picture.
class CWebSearchReply : public QNetworkReply
{
    Q_OBJECT
public:
    CWebSearchReply(QNetworkReply *inner, CWebSearchNetwork *network);
    ~CWebSearchReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    // The manager is going: its replies follow at once.
    void networkGone() { m_network = nullptr; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    void ignoreSslErrorsImplementation(const QList<QSslError> &errors) override;

private:
    void takeMetaData();
    void pull();
    void innerFinished();
    // Gives up the network reply; a picture fails, anything else ends with what arrived.
    void cutOff(int cut);
    // The engine's end of this reply: error set before, finished after.
    void end(QNetworkReply::NetworkError code, const QString &text);
    bool isPicture() const;

    QPointer<QNetworkReply> m_inner;
    CWebSearchNetwork *m_network;
    QByteArray m_buffer;  // what arrived and the engine has not read, from m_readFrom on
    int m_readFrom = 0;
    qint64 m_received = 0;
    bool m_metaData = false;
    bool m_ended = false;
};

#endif // WEBSEARCHREPLY_H
