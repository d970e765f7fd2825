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
        // A link over a picture (the transparent overlay of a result card,
        // too) waits for a possible double-click, which takes the picture;
        // so does one over a picture that has not loaded, which the
        // double-click tells about.
        QUrl link;
        const QPoint at = event->pos().toPoint();
        if (event->button() == Qt::LeftButton && !searchPage->mainFrame()->hitTestContent(at).linkUrl().isEmpty()) {
            const CWebSearchPicture picture(searchPage->mainFrame(), at);
            if (picture.found() || picture.onPictureElement())
                link = picture.link();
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
        const CWebSearchPicture hit(page->mainFrame(), event->pos().toPoint());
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
