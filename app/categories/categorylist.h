#pragma once

#include "collection/datafile.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QModelIndex>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "platform/pooltask.h"

class CAppSettings;
class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class QPushButton;
class QToolButton;
class QTreeView;
class CCategoryModel;

// The left pane: the items that pass the filter grouped by the values of
// one Tags, Fixed Category or Category field. A click publishes the chosen
// field and value (and the clicked item's line number) to the main window.
class CCategoryList : public QWidget
{
    Q_OBJECT

public:
    CCategoryList(CAppSettings *settings, QWidget *parent);
    ~CCategoryList() override;

    // Takes the collection and rebuilds the field menu and the tree.
    void updateMenu(CDataFile *collection);
    // The same with the items that pass the filter known already (their
    // positions in collection order, as CDataFile::passingItems gives them).
    void updateMenu(CDataFile *collection, const QVector<int> &passing);
    // updateMenu(collection, passing) at the next turn of the event loop, so
    // that the list a filter changed shows first. Requests meanwhile make one
    // rebuild; a rebuild done meanwhile makes it unnecessary. Items added or
    // removed meanwhile are filtered again then.
    void updateMenuSoon(CDataFile *collection, const QVector<int> &passing);
    // For a collection just read: the field menu at once with grouping entry
    // entry chosen (out of range: the kept or first one), the tree emptied
    // and built at the next turn, after the list's first paint, with every
    // value node collapsed.
    void updateMenuSoon(CDataFile *collection, int entry);
    // Whether a rebuild asked for is still to come (also while the titles'
    // order it needs is made on the pool).
    bool isUpdatePending() const;
    // Whether that rebuild waits for the titles' order alone: the window has
    // nothing to do for it meanwhile.
    bool isWaitingForTitles() const;
    // How many items the titles' order taken over holds (0 before the
    // first).
    int orderedTitleCount() const { return m_titleOrder.size(); }
    // Sorts the items by title for the tree's leaves on a worker thread
    // while this thread's event loop runs (input waits): the next rebuild
    // finds the order made. The caller keeps the collection unchanged until it returns.
    void prepareTitleOrderOffThread(CDataFile *collection);
    // Starts that sort on a thread of its own, which reads the titles too,
    // so that it runs beside other work (the list's sort);
    // prepareTitleOrderOffThread then waits for it and takes it over. The
    // caller keeps the collection unchanged until then.
    void beginTitleOrder(CDataFile *collection);

    CAppSettings *settings;
    CDataFile *collection = nullptr;
    QTreeView *categoryTree;
    CCategoryModel *categoryModel;
    QPushButton *fieldButton;
    QToolButton *expandButton;
    QToolButton *collapseButton;
    QMenu *fieldMenu;
    QList<QAction *> fieldActions;
    QStringList fieldTitles;
    QStringList fieldIds;
    int checkedFieldPos = -1;
    QString chosenFieldId;
    int chosenFieldIndex = -1;
    QString chosenValue;
    QMap<QString, QString> expandState;

public slots:
    void OnCatChange();
    // An invalid entry stands for "All".
    void OnItemChanged(const QModelIndex &entry);
    void OnSort();
    void slotExpandAll();
    void slotCollapseAll();
    void slotSaveExpandState(const QModelIndex &entry);
    void slotSaveCollapseState(const QModelIndex &entry);
    void sizeUpdate();

signals:
    void itemSelected(int id);
    void signalItemDoubleClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Grouping for one rebuild: the chosen field, the passing items and,
    // per entry of the value list, the passing items under it.
    const CDataFile::sdtype *chosenField(int *index) const;
    void rebuildMenu(CDataFile *collection, const QVector<int> *passing);
    void rebuildFieldMenu(CDataFile *collection);
    // The button, the id and the position of the checked entry.
    void noteChosenField();
    void rebuildTree(const QVector<int> *passing);
    void fillTree(const CDataFile::sdtype &field, int fieldIndex, const QVector<int> &passing);
    // Makes m_titleOrder follow the collection's items and their titles.
    void updateTitleOrder();
    // Whether the titles' order the tree needs is made; when not, starts
    // making it (the titles read here, sorted on the pool) and returns
    // false: the pending rebuild comes again once it is made.
    bool titlesReady();
    // A title's sort key, and its number among the distinct titles of the
    // ordering that last met it.
    struct STitleKey
    {
        QCollatorSortKey key;
        quint32 pass;
        int distinct;
    };
    // The items' titles, their order and the titles' sort keys, worked out
    // away from the collection (on any thread) by orderTitles.
    struct TitleOrderJob
    {
        const CDataFile *collection = nullptr; // whose titles beginTitleOrder reads
        QVector<QString> titles; // per item in collection order
        QVector<int> lines;
        QHash<QString, STitleKey> keys;
        QLocale keysLocale;
        QVector<int> order; // item positions in title order
    };
    // Whether m_titleOrder fits the items and titles as they are now.
    bool titleOrderIsCurrent();
    // A job with the kept sort keys; readTitles fills in the titles.
    TitleOrderJob titleOrderJob();
    static void readTitles(const CDataFile &collection, TitleOrderJob &job);
    static void orderTitles(TitleOrderJob &job);
    void takeTitleOrder(TitleOrderJob &job);
    // The sort beginTitleOrder started, if any.
    std::shared_ptr<TitleOrderJob> m_startedTitleJob;
    CPoolTask m_startedTitleOrder;
    void restoreExpandState();

    QActionGroup *m_fieldGroup = nullptr;
    // The rebuild updateMenuSoon asked for: the passing items and the item
    // list they were found in.
    QTimer *m_pendingTimer = nullptr;
    QVector<int> m_pendingPassing;
    QVector<CDataFile::slinedata *> m_pendingItems;
    // The pending rebuild is a fresh collection's: no node stays expanded.
    bool m_pendingFresh = false;
    // Sort keys of titles, made for m_keysLocale.
    QHash<QString, STitleKey> m_titleKeys;
    QLocale m_keysLocale;
    // Every item's title and line number in collection order, and the item
    // positions in title order, kept while the titles stay: a rebuild then
    // takes the passing items in this order without sorting.
    QVector<QString> m_orderedTitles;
    QVector<int> m_orderedLines;
    QVector<int> m_titleOrder;
};
