#ifndef STATSDLG_H
#define STATSDLG_H

#include <QPoint>
#include <QPointer>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CSDLContainer;
class CSDLItem;
class CStats;
class CTranslate;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QSpinBox;
struct itemStats;

// Content of the "Statistic Manager": edits the statistics settings of the
// open collection live on the panel. The current setting's items are the
// chips of "Field order"; "Available fields" holds one catalogue chip per
// statistic kind and "Trash" what was dragged out. Every edit and drop
// rewrites the panel's current setting and recomputes it. "Ok" stores the
// settings in the collection; every way out reloads them from it, so edits
// without "Ok" are gone.
//
// Names and scripts are stored inside separator-joined strings: a setting
// or chip name holding "[NAM]", "[|]" or "[,]" is refused with a message.
class CStatsDlg : public QWidget
{
    Q_OBJECT
public:
    CStatsDlg(CDataFile *file, CAppSettings *settings, CStats *stats, QWidget *parent);
    ~CStatsDlg() override;

    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    CStats *m_stats;            // not owned
    QPointer<CSDLItem> m_current; // of "Field order" or "Trash", or none
    bool m_dragging;
    QPoint m_pressPos;
    QString m_defaultQuantity;  // ID of the numeric field titled "Quantity"
    CSDLContainer *m_fieldOrder;
    CSDLContainer *m_available;
    CSDLContainer *m_trash;
    QListWidget *m_settingsList;
    QPushButton *m_btnNew;
    QPushButton *m_btnDelete;
    QLineEdit *m_nameEdit;
    QSpinBox *m_widthSpin;
    QComboBox *m_styleCombo;
    QComboBox *m_colourCombo;
    QComboBox *m_dataSetCombo;
    QComboBox *m_sourceCombo;
    QComboBox *m_quantityCombo;
    QComboBox *m_formatCombo;
    QComboBox *m_sortCombo;
    QLineEdit *m_scriptEdit;
    QPushButton *m_btnEdit;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
    QList<QLabel *> m_listPictures;

    void loadField();
    void updateFields();
    void initStyle();
    void clearSel();

public slots:
    void OnOk();
    void OnExit();
    void slotAddSetting();
    void slotDelSetting();
    void slotSelectSetting(int row);
    void OnItemSelected(void *item);
    void slotEnterTxt(const QString &text);
    void slotSetSpinBox(int value);
    void slotChangedStyle(int index);
    void OnCurrentIndex1Changed(int index);
    void slotOnComboSet1(int index);
    void slotOnComboSet2(int index);
    void slotOnComboSet3(int index);
    void slotOnComboSet4(int index);
    void slotOnSort(int index);
    void slotOnScriptEdit();
    void slotPress();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildControls();
    void connectDataCombos(bool on);
    CSDLItem *addChip(CSDLContainer *list, const itemStats &item);
    void closeWindow();
};

#endif // STATSDLG_H
