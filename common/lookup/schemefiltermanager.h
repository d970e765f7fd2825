#ifndef SCHEMEFILTERMANAGER_H
#define SCHEMEFILTERMANAGER_H

#include <QNetworkAccessManager>
#include <QStringList>

// A network access manager that serves only the URL schemes it was given.
// Addresses that scripts, replies and pages choose would otherwise reach
// file:, qrc:, data: or ftp: as well; a request for any other scheme gets an
// error reply with no content.
class CSchemeFilterManager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit CSchemeFilterManager(const QStringList &schemes, QObject *parent = nullptr);

    // The web: "http" and "https".
    static QStringList webSchemes();

    bool allows(const QUrl &url) const;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    QStringList m_schemes;
};

#endif // SCHEMEFILTERMANAGER_H
