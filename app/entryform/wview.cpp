#include "entryform/wview.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>

#include "entryform/websearchpage.h"
#include "entryform/websearchpicture.h"

CWebSearchPage *CWView::searchPage() const
{
    return qobject_cast<CWebSearchPage *>(page());
}

void CWView::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (CWebSearchPage *searchPage = this->searchPage()) {
        QUrl link;
        if (event->button() == Qt::LeftButton) {
            const QWebHitTestResult hit = searchPage->mainFrame()->hitTestContent(event->pos().toPoint());
            if (CWebSearchPicture(hit).found())
                link = hit.linkUrl();
        }
        searchPage->pressedOn(link);
    }
    QGraphicsWebView::mousePressEvent(event);
    emit mousePressEventSignal(event);
}

void CWView::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsWebView::mouseDoubleClickEvent(event);
    // The engine selects the word under a double-click, also on a picture
    // that carries words: a double-click on a picture takes the picture and
    // selects nothing.
    if (QWebPage *page = this->page()) {
        const CWebSearchPicture hit(page->mainFrame()->hitTestContent(event->pos().toPoint()));
        if (hit.found() || hit.onPictureElement())
            page->findText(QString());
    }
    // Before the form adds the picture: a box it shows must not let the
    // held link go.
    if (CWebSearchPage *searchPage = this->searchPage()) {
        if (event->button() == Qt::LeftButton)
            searchPage->doubleClicked();
    }
    emit mouseDoubleClickEventSignal(event);
}

void CWView::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsWebView::mouseReleaseEvent(event);
    if (CWebSearchPage *searchPage = this->searchPage())
        searchPage->released();
    emit mouseReleaseEventSignal(event);
}

void CWView::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    // The right button adds the picture under the pointer instead.
    event->accept();
}
