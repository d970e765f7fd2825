#ifndef SHIPPEDLOOKUP_H
#define SHIPPEDLOOKUP_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include "lookup/lookuplimits.h"

class CAddDlg;
class CAddDlgWin;
class CCannedServer;
class CItemCommandsFixture;
struct CLookupCollection;

// The look-up site of the shipped parsers on a local server: a search page
// with one hit ("Dune") at /search and that book's page at /title/4711
// ("{COVER}" in the page replaced by the cover's address; subjects Fiction,
// Space opera and History). The shipped bundle is installed in a temporary
// folder for as long as this lives.
class CShippedLookupSite
{
public:
    explicit CShippedLookupSite(CCannedServer *server);
    ~CShippedLookupSite();

    // The book page with cover as its picture's address and extra just
    // before the end of its body.
    static QByteArray bookPage(const QByteArray &cover, const QByteArray &extra = QByteArray());
    // Serves the search page (with extra before the end of its body) and a
    // small thumbnail; the hit's picture is thumbnail, served by the caller
    // when it is not the default.
    void serveSearch(const QByteArray &extra = QByteArray(),
                     const QByteArray &thumbnail = QByteArrayLiteral("/covers/thumb.png"));

    CCannedServer *server;

private:
    QTemporaryDir m_dir;
    QString m_kept;
    CLookupLimits m_limits;
};

// Sets f up with an empty book collection (the standard base) open in its
// main window, the look-up site setting pointing at server.
void pkOpenBooksForLookUp(CItemCommandsFixture &f, CCannedServer *server);

// The Add window on the standard book collection, its site setting pointing
// at the server.
struct CShippedAddWindow
{
    explicit CShippedAddWindow(CCannedServer *server);
    ~CShippedAddWindow();
    // Types the code of the one hit and waits until it is listed; false
    // when it never is.
    bool searchDune();
    // Auto-Add on the listed hit.
    void autoAdd();
    QStringList entries() const;

    CLookupCollection *collection;
    CAddDlgWin *win;
    CAddDlg *dlg;
};

#endif // SHIPPEDLOOKUP_H
