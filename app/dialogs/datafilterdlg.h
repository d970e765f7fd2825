#ifndef DATAFILTERDLG_H
#define DATAFILTERDLG_H

#include <QByteArray>
#include <QWidget>

class CAppSettings;
class CDataFile;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QTreeWidget;
class QTreeWidgetItem;

// Content of the "Filter Editor" window: the saved filters of a collection
// (row 0 "None", row 1 "Search", then the filters) and the conditions of
// the chosen one. Every change goes into the collection at once; the opener
// reads the current row of filterList as the active filter afterwards.
class CDataFilterDlg : public QWidget
{
    Q_OBJECT
public:
    CDataFilterDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    // Rows carry the index of their condition (user role).
    QTreeWidget *conditionTree;
    QListWidget *filterList;
    QPushButton *m_newButton;
    QPushButton *m_deleteButton;
    QPushButton *m_renameButton;
    QPushButton *m_delElemButton;
    QPushButton *m_applyButton;
    QPushButton *m_addButton;
    QPushButton *m_doneButton;
    QComboBox *joinCombo;
    // Entries carry the index of their field (user role).
    QComboBox *fieldCombo;
    QComboBox *opCombo;
    QLineEdit *valueEdit;
    QCheckBox *caseCheck;

    // Whether the saved filters differ from what they were when the window
    // opened (as they would be written).
    bool filtersChanged() const;

    // Field types a condition (or the quick search) can compare.
    static bool isFilterable(int type);
    // Operator code 1..10 <-> combo index 0..9; out of range gives the
    // first entry.
    static int opToID(int code);
    static int idToOp(int index);
    // Join code 1..4 <-> combo index 0..3, likewise.
    int flopToID(int code) const;
    int idToFlop(int index) const;

    void updateList();
    void updateTree();
    void updateState();
    void initStyle();

public slots:
    void OnNew();
    void OnRenameFolter();
    void OnDelete();
    void OnAddElem();
    void OnUpdateElem();
    void OnDelElem();
    void OnExit();
    void OnFilterItemChanged();
    void OnItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QByteArray m_filtersAtStart;
    QByteArray savedFilters() const;
    // Index into the collection's filters of the current row, -1 for
    // "None", "Search" or no row.
    int currentFilter() const;
    int currentCondition() const;
    // The controls as a condition; false when no field is offered.
    bool readControls(int *field, int *op, int *join) const;
    QString fieldTitle(int field) const;
};

#endif // DATAFILTERDLG_H
