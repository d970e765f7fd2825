#ifndef WEBSEARCHNETWORK_H
#define WEBSEARCHNETWORK_H

#include <QNetworkAccessManager>

// The network access of the entry form's browser, where the user opens any
// site. What one opening brings is bounded, so that no page (an endless
// body, a flood of pictures) eats the memory or holds the window of the
// program that keeps the user's unsaved work: a picture reply is given up
// past maxPictureBytes, any other reply (pages, frames, style sheets) is
// cut at maxDocumentBytes (the engine lays a page out again as it grows, so
// a long one costs ever more of the window's time), and all replies since
// the last restart together stop at maxPageBytes. Result pages of picture
// and shop sites are several megabytes: the limits leave them whole. Each
// reply (CWebSearchReply) is read in small pieces, so that the limits act
// while the page still arrives; a cut page keeps what arrived.
class CWebSearchNetwork : public QNetworkAccessManager
{
    Q_OBJECT
public:
    // What ended a reply early.
    enum Cut { NoCut = 0, DocumentCut, PictureCut, PageCut };

    explicit CWebSearchNetwork(QObject *parent = nullptr);
    ~CWebSearchNetwork() override;

    qint64 maxDocumentBytes = 32 * 1024 * 1024;
    qint64 maxPictureBytes = 16 * 1024 * 1024;
    qint64 maxPageBytes = 96 * 1024 * 1024;

    // A new opening: its replies start from nothing.
    void restartBudget()
    {
        m_taken = 0;
        m_firstCut = NoCut;
    }
    // The first limit that cut a reply since the last restart (NoCut: none).
    int firstCut() const { return m_firstCut; }
    // What the replies since the last restart brought, all told.
    qint64 bytesTaken() const { return m_taken; }
    // Replies that have neither ended nor been dropped.
    int runningReplies() const { return m_running; }

    // ---- For CWebSearchReply ----
    // How much of a piece of size bytes a reply that already took received
    // bytes may take; cut tells which limit stopped it (NoCut: none).
    qint64 admit(bool picture, qint64 received, qint64 size, int *cut);
    // Whether a picture of this promised length is refused before it comes.
    bool pictureTooLarge(qint64 promised) const { return promised > maxPictureBytes; }
    void tellCut(int cut)
    {
        if (m_firstCut == NoCut)
            m_firstCut = cut;
        emit cutOff(cut);
    }
    void replyStarted() { ++m_running; }
    void replyEnded() { --m_running; }

signals:
    // A reply was ended early by a limit (a Cut).
    void cutOff(int cut);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    qint64 m_taken = 0;
    int m_running = 0;
    int m_firstCut = NoCut;
};

#endif // WEBSEARCHNETWORK_H
