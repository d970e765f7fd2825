#ifndef LOOKUPPAGE_H
#define LOOKUPPAGE_H

#include <QWebPage>

// The off-screen page a look-up reads a site's page in. Its own scripts do
// not run: this WebKit never asks shouldInterruptJavaScript, so an endless
// script would hold the window's thread for good. Should scripts run after
// all, dialogs show nothing and answer no, no window opens and print() does
// nothing. The page has its main frame from the start: before any page of
// the process opens a dialog the engine walks every page's frames, and a
// page without one crashed it. Java, plug-ins, clipboard access and the
// pictures the page names are off too: the parser scripts read the
// document, and the pictures they want are fetched once, by the look-up.
class CLookupPage : public QWebPage
{
    Q_OBJECT
public:
    explicit CLookupPage(QObject *parent = nullptr);

public slots:
    bool shouldInterruptJavaScript() override { return true; }

protected:
    void javaScriptAlert(QWebFrame *, const QString &) override {}
    bool javaScriptConfirm(QWebFrame *, const QString &) override { return false; }
    bool javaScriptPrompt(QWebFrame *, const QString &, const QString &, QString *) override
    {
        return false;
    }
    QWebPage *createWindow(WebWindowType) override { return nullptr; }
};

#endif // LOOKUPPAGE_H
