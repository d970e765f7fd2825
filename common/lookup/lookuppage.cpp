/*
 * Sets up the look-up's page: the constructor turns off active content and image loading, then
 * asks for the main frame so that it exists from the start.
 */
#include "lookup/lookuppage.h"

#include <QWebFrame>
#include <QWebSettings>

CLookupPage::CLookupPage(QObject *parent) : QWebPage(parent)
{
    // These settings belong to this page; other pages keep theirs.
    QWebSettings *s = settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, false);
    s->setAttribute(QWebSettings::JavaEnabled, false);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanCloseWindows, false);
    s->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebSettings::AutoLoadImages, false);
    // printRequested stays unconnected: a page's print() does nothing.
    mainFrame();
}
