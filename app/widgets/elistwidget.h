#ifndef ELISTWIDGET_H
#define ELISTWIDGET_H

#include <QAbstractItemView>
#include <QListWidget>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QMouseEvent;

// The list widget of the list-shaped editors (pictures, strings, tags) and of
// the open-collection chooser.
//
// signalEdited() follows every layout request and the end of every in-place
// edit (a rename); signalMoved() follows every removed child (among others
// the drag object at the end of a drag) and every internal drop. Both may
// come when nothing changed: receivers compare and change nothing then.
//
// An internal drop never moves or removes rows by itself: it leaves the
// dragged row where it was and puts a copy of it (all its roles) onto the
// row it was dropped on, or inserts the copy before or after that row when
// it was dropped within 2 pixels of the row's top or bottom edge. The
// receivers of signalMoved() turn the duplicate into a move. dropRow() does
// the same without a drag (tests, keyboard moves). Rows dragged from another
// list are refused (the other list would lose its row, this one would gain a
// row its owner doesn't know); dropped files go on to the owner.
class CEListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit CEListWidget(QWidget *parent = nullptr);

    // The drop places (protected in the base), for callers of dropRow().
    using QAbstractItemView::DropIndicatorPosition;
    using QAbstractItemView::OnItem;
    using QAbstractItemView::AboveItem;
    using QAbstractItemView::BelowItem;
    using QAbstractItemView::OnViewport;

    // The Ctrl flag of the owning form (may be null) and the editor whose
    // "isMassEdit" property a click marks (may be null). With either null a
    // press does no marking.
    bool *ctrlFlag;
    QWidget *owner;

    // Drops row `from` at row `to`: OnItem copies it onto that row, AboveItem
    // inserts the copy before it, BelowItem after it; `to` equal to count()
    // (or negative) with AboveItem or BelowItem appends the copy. OnViewport,
    // an invalid `from` or an invalid target changes nothing. Emits
    // signalMoved() when a row was written and returns the row that took the
    // copy, else -1.
    int dropRow(int from, int to, QAbstractItemView::DropIndicatorPosition where);

    // Where a drop at pos (viewport coordinates) lands: the target row
    // (-1 for empty space) and the position relative to it.
    QAbstractItemView::DropIndicatorPosition dropPlace(const QPoint &pos, int *row) const;

    // The room the row's delegate asks for, as the view lays the row out.
    QSize rowSizeHint(int row) const;

signals:
    void signalEdited();
    void signalMoved();

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
};

#endif // ELISTWIDGET_H
