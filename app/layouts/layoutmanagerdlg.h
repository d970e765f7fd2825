#ifndef LAYOUTMANAGERDLG_H
#define LAYOUTMANAGERDLG_H

#include <QList>
#include <QPointer>
#include <QWidget>

#include "collection/datafile.h"

class CAppSettings;
class CLMContainer;
class CLMItem;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// The layout manager (content of CLayoutManagerDlgWin): edits the item-preview
// layouts of the collection on a working copy. Six zone lists of field chips
// show the blocks of the selected layout; every change rebuilds that layout
// from the zones and emits previewData with it, so the item pane previews it
// live. OK writes the copy into the collection's layout strings and makes the
// selected layout current (result 1); any other way out leaves the layouts as
// they were (result 0). "Hide Empty Fields" changes the collection's flag at
// once; it returns to its value at opening unless OK was pressed.
//
// There is always at least one layout: a collection without any gets a
// "Default" one in the working copy first. The first layout cannot be deleted.
//
// Files: layoutmanagerdlg.cpp (construction, showing and rebuilding layouts,
// OK), layoutmanagerdlg-edit.cpp (selection, chip edits, new and delete,
// font sample, painting).
class CLayoutManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CLayoutManagerDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);
    ~CLayoutManagerDlg() override;

    // Zone pictures and places, by zone index (0 centre, 1 right, 2 bottom,
    // 3 left, 4 header, 5 header right).
    static const QRect kZoneRects[6];

    // ---- Members ----
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QComboBox *m_separatorBox = nullptr;
    QComboBox *m_templateBox = nullptr;
    QComboBox *m_alignBox = nullptr;
    QComboBox *m_imagePosBox = nullptr;
    QCheckBox *m_hiddenTitle = nullptr;
    QCheckBox *m_hiddenValue = nullptr;
    QCheckBox *m_hideEmpty = nullptr;
    QPushButton *m_fontTitle = nullptr;
    QPushButton *m_fontValue = nullptr;
    QPushButton *m_colorTitle = nullptr;
    QPushButton *m_colorValue = nullptr;
    QLabel *m_previewLabel = nullptr;
    QList<CLMContainer *> m_zones;      // in zone order
    QPointer<CLMItem> m_curItem;        // the selected chip; null when none
    CAppSettings *m_settings = nullptr; // not owned
    CTranslate *m_translate = nullptr;  // not owned
    CDataFile *m_file = nullptr;        // not owned
    int m_result;                       // 0; 1 after OK
    QListWidget *m_layoutList = nullptr; // one row per layout of the working copy
    QPushButton *m_newButton = nullptr;
    QPushButton *m_delButton = nullptr;
    QList<CDataFile::layoutType> m_layouts; // the working copy
    bool m_hideEmptyAtOpen;
    QList<QLabel *> m_zonePictures; // behind the zones, in zone order

    void initStyle();
    void updateFields();
    void paintViewerFont();
    void clearSel();
    void checkCurItem();
    // The layout at the list's current row, null when no row is current.
    CDataFile::layoutType *currentLayout();
    // Every chip of every zone, zone by zone.
    QList<CLMItem *> allChips() const;

    // Why a typed layout name cannot be used (an English message), or an
    // empty text; name is already trimmed and simplified.
    static QString checkLayoutName(const QString &name, const QList<CDataFile::layoutType> &layouts);
    // The "Default" layout a collection without layouts starts with: one
    // block per shown field, as an old collection is given when it is read.
    static CDataFile::layoutType defaultLayout(const CDataFile *file);

signals:
    void previewData(const CDataFile::layoutType *data);

public slots:
    void OnOk();
    void OnExit();
    void slotAddSetting();
    void slotDelSetting();
    void slotSelectSetting(int row);
    void OnItemSelected(void *item);
    void slotDroped();
    void slotFontTitle();
    void slotFontValue();
    void slotColor();
    void slotColorVal();
    void slotHiddenTitle(bool checked);
    void slotHiddenValue(bool checked);
    void slotHiddenEF(bool checked);
    void OnCurrentIndex5Changed(int index);
    void OnCurrentAlignChanged(int index);
    void OnCurrentAlignNameImage(int index);
    void OnCurrentIndexTemplate(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createZones();
    void fillChoices();
    void emptyZones();
    void chooseFont(bool title);
    void chooseColor(bool title);
    void closeWindow();
};

#endif // LAYOUTMANAGERDLG_H
