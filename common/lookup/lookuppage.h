#ifndef LOOKUPPAGE_H
#define LOOKUPPAGE_H

#include <QWebPage>

// The off-screen page a look-up reads a site's page in. Nobody sees it, so
// nothing the page asks of a user may reach one: its own scripts do not run
// (this WebKit never asks shouldInterruptJavaScript, so an endless script
// could not be stopped and would hold the window's thread for good), and
// should they ever run, alert, confirm and prompt show nothing and answer
// no, no window opens and printing does nothing. Java, plug-ins, clipboard
// access and pictures the page names are off too: the parser scripts read
// the document, and the pictures they want are fetched once, by the look-up.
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
