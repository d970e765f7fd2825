#ifndef BROWSESTATE_H
#define BROWSESTATE_H

#include <QString>
#include <QVector>

class CCategoryList;
class CItemPreview;
class CListWidget;
class QSplitter;

// What the browsing commands (item list, cards, category tree, columns and
// selection) keep between events. The controller holds it as a base, so
// every command group reaches it by its member names.
struct CBrowseState
{
    // Category tree | inner splitter; item list | item pane.
    QSplitter *m_outerSplitter = nullptr;
    QSplitter *m_innerSplitter = nullptr;

    // The item list (table and cards) and the item pane, in the inner
    // splitter.
    CListWidget *m_listWidget = nullptr;
    CItemPreview *m_itemPreview = nullptr;

    // The category tree's choice, which the list applies: a field position
    // (-1 none) and a value (empty: "Uncategorized" or none), as the tree
    // (m_categoryList) published it.
    CCategoryList *m_categoryList = nullptr;
    int m_treeCategoryField = -1;
    QString m_treeCategoryValue;
    // The choice the list was last built for (field -2: no collection open).
    QString m_categoryValue;
    int m_categoryField = 0;

    // The table's row height.
    int m_rowHeight = 64;
    // Set while the controller itself changes the header (rebuild, shown
    // columns): those are no user moves or resizes.
    bool m_ownHeaderChange = false;
    // The items that passed the filter at the last list rebuild (positions
    // in collection order, before the category tree's choice).
    QVector<int> m_passingItems;
    // Set by an open to the stored sort, so the list's fill sorts by it
    // once; -1 otherwise.
    int m_fillSortState = -1;
    // The sort the last fill left the rows in (section | 0x10000 for
    // descending), -1 once anything may have moved them: asking for the same
    // sort again right away costs nothing.
    int m_freshSortState = -1;
};

#endif // BROWSESTATE_H
