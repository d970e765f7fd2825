#ifndef WEBSEARCHNETWORK_H
#define WEBSEARCHNETWORK_H

#include <QNetworkAccessManager>

// The network access of the entry form's browser, where the user opens any
// site. What one opening brings is bounded, so that no page (an endless
// body, a flood of pictures) eats the memory or holds the window of the
// program that keeps the user's unsaved work: a picture reply is cut off
// past maxPictureBytes, any other reply (pages, frames, style sheets) past
// maxDocumentBytes (the engine lays a page out again as it grows, so a long
// one costs ever more of the window's time), and all replies since the last
// restart together past maxPageBytes. Replies are read in small pieces, so
// that the limits act while the page still arrives.
class CWebSearchNetwork : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit CWebSearchNetwork(QObject *parent = nullptr);

    qint64 maxDocumentBytes = 4 * 1024 * 1024;
    qint64 maxPictureBytes = 16 * 1024 * 1024;
    qint64 maxPageBytes = 64 * 1024 * 1024;

    // A new opening: its replies start from nothing.
    void restartBudget() { m_taken = 0; }
    // What the replies since the last restart brought, all told.
    qint64 bytesTaken() const { return m_taken; }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    qint64 m_taken = 0;
};

#endif // WEBSEARCHNETWORK_H
