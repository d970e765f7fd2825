#ifndef REPORTCREATOR_H
#define REPORTCREATOR_H

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QSizeF>
#include <QStringList>
#include <QVector>
#include <QWidget>

#include "collection/background.h"

class CAppSettings;
class CDataFile;
class CILItem;
class CPropertiesWidget;
class CPWItem;
class CREPage;
class CREPageItem;
class CReportPEPages;
class CReportCreatorW1;
class CReportCreatorW2;
class CReportCreatorW3;
class CReportPE;
class QLabel;
class QKeyEvent;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

// The report designer: edits one report document in its page editor and
// saves it as a report file of the collection (mode 0) or as one of the
// collection's card templates (mode 1). Content of CReportCreatorWin.
class CReportCreator : public QWidget
{
    Q_OBJECT
public:
    CReportCreator(CDataFile *file, CAppSettings *settings, QWidget *parent, int mode);

    // Called by the opener once the document is in place: what is there now
    // counts as unchanged.
    void init();
    void updateStates();
    // Whether the document differs from what was last saved or opened.
    bool isModified();
    // The document has a place it was read from or saved to: its report
    // file exists, or its card is one of the collection's templates.
    bool isStored() const;
    // Asks about unsaved work when there is any: true when the window may
    // close (saved, or the user chose not to save).
    bool mayClose();

    int m_mode;
    int m_cardIndex;
    int m_result;
    CDataFile *m_file;        // not owned
    CAppSettings *m_settings; // not owned
    CReportPE *m_pageEditor;
    QSplitter *m_splitter;
    CReportCreatorW1 *m_pane1;
    CReportCreatorW2 *m_pane2;
    CReportCreatorW3 *m_pane3;
    QPushButton *m_saveButton;
    QPushButton *m_closeButton;
    QList<QPushButton *> m_toolButtons; // in the order of the tool row
    QPushButton *m_propsButton;
    QPushButton *m_deleteButton;
    QLabel *m_fieldsLabel;
    QLabel *m_propertiesLabel;
    CPropertiesWidget *m_propertyGrid;
    CReportPEPages *m_pagesPanel;

    // The object tree: fields, variables and free objects to drag onto the
    // page. Each entry below a top-level entry carries its id in Qt::UserRole.
    QTreeWidget *m_fieldTree;
    QList<QTreeWidgetItem *> m_treeEntries; // every entry below the top level
    QStringList m_textFields;    // field IDs a text object may show
    QStringList m_barcodeFields; // field IDs a barcode may encode
    bool m_addTitle;             // Alt is held: a dropped field brings its title

    // The card background chosen last; mode 255 while none was chosen.
    background m_background;

    // Pages and blocks.
    void updatePagesList();
    void setPageOrderFromPagesList();
    void setBlockOrderFromBlocksList();
    // Applies the choice of grid row `row` as the content's field binding;
    // sets *changed when the field ID changed.
    void itemConverter(CREPageItem *content, CPropertiesWidget *grid, int row, bool *changed);

public slots:
    void OnOk();
    void OnCancel();
    void OnDelete();
    void OnUpdateWidgetGeometry();
    void OnPageSelectionChanged();
    void OnPropertyChanged();
    void OnAddField(QPoint pos);
    void OnPageSelected(CILItem *item);
    void OnBlockItemDropped(CILItem *item, QPoint globalPos);
    void OnListDrop();
    void OnBlockDrop();
    void OnAddPage();
    void OnDelPage();
    void OnAddBlock();
    void OnDelBlock();
    void OnProperties();
    void slotOnBackground();
    void OnBlockProp();
    void OnPageProp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildFieldTree();
    // The first report's pages (empty when the document has none).
    QVector<CREPage *> *reportPages();
    // Makes page current in the editor and in both lists.
    void selectInLists(void *page);
    // Removes every reference to block from every report of the document.
    void removeBlockReferences(CREPage *block);
    // Block references on the current page, renumbered 0, 1, 2... in order.
    QList<CREPageItem *> renumberBlockReferences();
    void moveBlockReference(CREPageItem *content, int chosen);
    QVector<CPWItem *> sheetFor(CREPageItem *content);
    // The size dialog for a page (with its sequence) or a block, and its
    // outcome written back to the page and its list tile.
    void editPageOrBlock(CREPage *page, CILItem *item, bool withSequence);
    // After a block changed size: its references follow it (and the user is
    // told where they now overlap), and they show its new look.
    void fitBlockReferences(CREPage *block, QSizeF oldSize);
    // The one selected frame's content on the current page, or null.
    CREPageItem *selectedContent();
    QByteArray documentBytes(bool *ok = nullptr);
    bool saveToFile();
    // The report file's path; empty when the name or folder is unusable.
    QString reportPath() const;
    QPushButton *newToolButton(const QString &picture, const QString &tip);
    void initStyle();

    QByteArray m_savedBytes; // the document as last opened or saved
    bool m_closeDecided = false;
};

#endif // REPORTCREATOR_H
