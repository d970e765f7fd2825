#ifndef LISTVIEW_H
#define LISTVIEW_H

#include <QListView>

// The cards view of the item list: a plain list view whose select-all is
// bracketed like the item table's.
class CListView : public QListView
{
    Q_OBJECT
public:
    using QListView::QListView;

signals:
    void signalSelectAllStart();
    void signalSelectAllEnd();

public slots:
    void selectAll() override;
};

#endif // LISTVIEW_H
