#ifndef WIZARDCONTENTLIST_H
#define WIZARDCONTENTLIST_H

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CREPage;
class CREPageItem;
class CReportPE;
class CTranslate;
class CWCLContainer;
class CWCLItem;
class QCheckBox;
class QComboBox;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QSpinBox;

// The report wizard: the user picks and orders fields, sets columns, rows,
// line height, a title line and the page, and OK builds a whole report (one
// page, one block repeated for each item, references to the block over the
// page) and saves it as a new "wizard_reportN.pkr" of the collection.
// Mode 0 is the checklist (one line per item), mode 1 the cards (one card
// with pictures per item). Content of CWizardContentListWin.
class CWizardContentList : public QWidget
{
    Q_OBJECT
public:
    CWizardContentList(CDataFile *file, CAppSettings *settings, int mode, QWidget *parent);

    // One object of the repeated block: a field, or (cards) a picture slot.
    struct sEntry
    {
        int field;
        int type;
        QString text;
    };

    int m_mode;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
    QComboBox *m_titleCombo;
    QSpinBox *m_columnsSpin;
    QSpinBox *m_rowsSpin;         // cards only; null in the checklist
    QCheckBox *m_dateCheck;
    QCheckBox *m_pageNumberCheck;
    QPushButton *m_pageSettingsButton;
    QSpinBox *m_lineHeightSpin;
    QComboBox *m_layoutCombo;     // cards only (hidden in the checklist)
    QSpinBox *m_imagesSpin;       // cards only (hidden in the checklist)
    CWCLContainer *m_fieldOrder;  // keeping list: the chosen fields
    CWCLContainer *m_available;   // pool list: every eligible field
    CWCLItem *m_current;          // highlighted chip, null when none
    CAppSettings *m_settings;     // not owned
    CTranslate *m_translate;      // not owned
    CDataFile *m_file;            // not owned
    int m_result;                 // 0 once a report was saved, else -1
    QString m_reportPath;         // the saved report file (when m_result is 0)
    int m_imageField;             // the cards' Image List field; -1 when the collection has none
    double m_gridX;
    double m_gridY;
    double m_stepX;
    double m_stepY;
    double m_pageWidth;           // quarter millimetres
    double m_pageHeight;
    QString m_reportName;
    double m_scale;               // the text scale the wizard is shown at

    // Whether a field type may be placed by the wizard in this mode.
    bool isEligibleType(int type) const;
    // The field entries of "Field order" followed, in the cards, by the
    // picture slots of the images box.
    QList<sEntry> layoutEntries() const;
    // Builds the report document of the current choices; null with a
    // message in error when the page is too small for them.
    CReportPE *buildReport(QString &error) const;

public slots:
    void OnOk();
    void OnExit();
    void slotOnTitle(int index);
    void slotOnListSetting();
    void OnItemSelected(void *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void buildLists();
    void loadField();
    void initStyle();
    void closeWindow();
    void showError(const QString &text);

    // The page point of a layout point of the editor's standard view.
    static QPointF toPagePoint(double x, double y);
    // Moves frame to the page point of the layout point and keeps it inside
    // a container of w x h (the page or the block).
    static void placeFrame(CREPageItem *frame, double x, double y, double w, double h);
    // A field object of entry in block at a layout point.
    void addField(CREPage *block, const sEntry &entry, double x, double y, double w, double h,
                  int slot) const;
    // A label of the title line on the page: kind 6 with key; its content.
    // It is at least 160 x h and large enough for each of shown (the texts it
    // will show) on one line.
    CREPageItem *addTitleLabel(CReportPE *doc, const QString &text, const QString &key, double x,
                               double y, double h, bool caption, const QStringList &shown) const;
};

#endif // WIZARDCONTENTLIST_H
