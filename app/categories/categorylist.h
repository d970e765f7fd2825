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

class CAppSettings;
class QAction;
class QActionGroup;
class QMenu;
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
    void fillTree(const CDataFile::sdtype &field, int fieldIndex);
    void restoreExpandState();

    QActionGroup *m_fieldGroup = nullptr;
    // Sort keys of the titles last shown, made for m_keysLocale.
    QHash<QString, QCollatorSortKey> m_titleKeys;
    QLocale m_keysLocale;
};
