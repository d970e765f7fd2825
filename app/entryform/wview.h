#ifndef WVIEW_H
#define WVIEW_H

#include <QGraphicsWebView>

class CWebSearchPage;
class QGraphicsSceneContextMenuEvent;
class QGraphicsSceneMouseEvent;

// The browser of the entry form's web search page, shown through a graphics
// view at reduced scale. It reports presses and double-clicks to the form
// (which adds the picture under the pointer) and never shows a context menu,
// so a right-click is free for adding pictures too. A click on a linked
// picture, or on a link laid over one, follows the link only when no
// second click makes it a double-click (CWebSearchPage holds the link for
// that long).
class CWView : public QGraphicsWebView
{
    Q_OBJECT
public:
    using QGraphicsWebView::QGraphicsWebView;

    // Base zoom factor: "Open URL" shows pages at it, searches at 1.13 times it.
    double m_zoom = 1.0;

signals:
    void mouseDoubleClickEventSignal(QGraphicsSceneMouseEvent *event);
    void mousePressEventSignal(QGraphicsSceneMouseEvent *event);
    void mouseReleaseEventSignal(QGraphicsSceneMouseEvent *event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private:
    // The page as the browser's own page (null for any other).
    CWebSearchPage *searchPage() const;
};

#endif // WVIEW_H
