#ifndef TMPLEDITOR_H
#define TMPLEDITOR_H

#include <QList>
#include <QPoint>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

#include "collection/datafile.h"
#include "designer/tesamplecache.h"

class CAppSettings;
class CTEPage;
class CTEPageItem;
class CTranslate;
class QAction;
class QActionGroup;
class QComboBox;
class QDrag;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMimeData;
class QPushButton;

// The entry-form template designer: the pages and field definitions of one
// collection, edited as working copies; a page's fields stand on the canvas
// as title and editor items on an 8-pixel grid. Nothing reaches the
// collection until the template is applied; Cancel and the window's close
// button leave it untouched (m_result -1).
//
// Test seam: dropPayload() runs a drop without a drag; setDragRunner()
// replaces the modal QDrag::exec of startDrag() (a real drag needs a display).
class CTmplEditor : public QWidget
{
    Q_OBJECT
public:
    CTmplEditor(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);
    ~CTmplEditor() override;

    QMenu *m_contextMenu;
    QAction *m_deleteAction;
    QAction *m_editAction;
    QAction *m_copyAction;
    QMenu *m_moveToPageMenu;
    QList<QAction *> m_moveToPageActions;
    QActionGroup *m_moveToPageGroup;
    int m_result;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    CDataFile *m_dataFile;
    CAppSettings *m_settings;
    CTranslate *m_translate;
    QComboBox *m_pageCombo;
    QListWidget *m_fieldList;
    CTEPage *m_page;
    QPushButton *m_addPageButton;
    QPushButton *m_delPageButton;
    QPushButton *m_editPageButton;
    QPushButton *m_addFieldButton;
    QPushButton *m_delFieldButton;
    QPushButton *m_editFieldButton;
    QLabel *m_fieldsLabel;
    QLabel *m_pagesLabel;
    QList<int> m_fieldTypes;
    QList<QString> m_protectedIds;
    QList<int> m_dragItems;
    int m_currentPage;
    QPoint m_pressPos;
    QVector<CTEPageItem *> m_items;     // pairs: title item, then editor item
    QVector<CDataFile::sdtype> m_fields;
    QVector<CDataFile::sentryform> m_pages;
    QVector<CDataFile::sentryform> m_pageIcons;

    // What updateStates() finds each page and field command may do (the
    // constructor connects every command's button before that).
    struct sCommandStates
    {
        bool addPage = false;
        bool delPage = false;
        bool editPage = false;
        bool addField = false;
        bool delField = false;
        bool editField = false;
    };
    sCommandStates m_states;
    // Sample pictures of this run, shared by every page's items.
    CTESampleCache m_sampleCache;

    void init();
    void updatePagesList();
    void updateFields();
    QList<int> getSelected() const;
    void selItem(int index, bool updateList);
    void updateFieldsSel();
    bool isOnItem(int x, int y, int index) const;
    void startDrag();
    void setPageData(int page);
    void applyItems();
    void updateStates();

    // The topmost item under a canvas point, searching down from below
    // (exclusive); -1 when none.
    int itemAt(const QPoint &canvasPoint, int below = -1) const;
    // The drop of data at pos (designer coordinates), as dropEvent runs it;
    // true when it was taken (the data carries the designer's own drag).
    bool dropPayload(const QMimeData *data, const QPoint &pos);
    bool acceptsData(const QMimeData *data) const;

    typedef std::function<Qt::DropAction(QDrag *drag, CTmplEditor *source)> DragRunner;
    static void setDragRunner(const DragRunner &runner);

    // Page and field limits: "+" for pages stops at kMaxPages pages, "+" for
    // fields while the field list holds more than kMaxFieldRows rows.
    static constexpr int kMaxPages = 10;
    static constexpr int kMaxFieldRows = 100;

    // The private drag type of canvas items.
    static const char kMimeType[];

public slots:
    // Applies the working copies to the collection (after asking, unless the
    // collection is empty) and closes with the result 0.
    void OnOk();
    void OnCancel();
    void OnPageChanged(int index);
    void OnFieldChanged();
    void OnFieldDoubleClicked(QListWidgetItem *item);
    void OnLoadPagesMenuList();
    void OnMoveSelectedTopage();
    void OnAddPage();
    void OnEditPage();
    void OnDelPage();
    void OnAddField();
    void OnEditField();
    void OnCopyField();
    void OnDelField();

public:
    // Rectangles (x, y, width, height) that overlap; touching edges or an
    // empty size do not.
    static bool rectIntersects(int x1, int y1, int w1, int h1, int x2, int y2, int w2, int h2);
    // The first cell (row by row) where a new field's block of 16 x 5 cells
    // overlaps none of taken (in cells). On a full page: the first cell whose
    // block overlaps none of keepClear and the least of taken.
    static QPoint freeCell(const QVector<QRect> &taken, const QVector<QRect> &keepClear = {});
    // The first cell (row by row) whose block overlaps none of taken; false
    // when there is none.
    static bool findFreeCell(const QVector<QRect> &taken, QPoint *cell);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildWidgets();
    void clearItems();
    void addFieldItems(const CDataFile::sdtype &field);
    void connectFieldList(bool on);
    void setCurrentFieldRow(int row);
    int rowOfField(const QString &fieldId) const;
    QRect canvasRect() const;
    // items with the title item of every editor item among them.
    QList<int> withTheirTitles(const QList<int> &items) const;
    // The dragged items grouped by field, in drag order.
    QVector<QList<int>> dragGroups() const;
    void closeWindow();
    void connectCommands();
    void refresh();
    void selectLastField();
    // The cells of the canvas items (or of the protected fields' items only).
    QVector<QRect> canvasCells(bool protectedOnly = false) const;
    // The cells of the fields on a page (or of its protected fields only).
    QVector<QRect> fieldCells(int pageMember, bool protectedOnly = false) const;
    QList<QString> selectedIds() const;
    int fieldListIndex() const;
    // Runs the field dialog on field; true (and field updated) on OK.
    bool runFieldDialog(CDataFile::sdtype &field, bool newField);
    // Places field at the free spot of the page shown, runs the dialog on it
    // and appends it on OK (showing the page it went to).
    void addFromDialog(CDataFile::sdtype field);
    // A free spot for a new field: on the page shown, else on the next page
    // with room, else on a new page after the last (its page member changes;
    // addFromDialog makes that page), else where it covers the least.
    void placeNewField(CDataFile::sdtype &field);
    bool askToDelete(const QString &question);
};

#endif // TMPLEDITOR_H
