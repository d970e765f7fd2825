#ifndef DBSTRUCTUREDLG_H
#define DBSTRUCTUREDLG_H

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QTableWidget;

// The collection structure dialog "Database Settings", content of
// CDBStructureDlgWin: a two-step wizard over the open collection. Step 1
// holds the name, the maximum picture size, the preview settings, the
// author-name order, the localize request and the icon; step 2 the short
// titles of the fields placed on an entry-form page.
//
// "Finish" writes the name, icon, maximum picture size, author-name order
// and field titles into the collection, sets m_result to 0 and closes. A
// blank name is refused: the dialog stays open and nothing is written. The
// preview combos and the localize box are read by the opener after the run.
class CDBStructureDlg : public QWidget
{
    Q_OBJECT
public:
    CDBStructureDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);

    QLineEdit *m_titleEdit;
    QComboBox *m_maxImageSizeCombo;
    QCheckBox *m_authorOrderCheck;
    QCheckBox *m_localizeCheck;
    QComboBox *m_previewCountCombo;
    QComboBox *m_previewQualityCombo;
    QListWidget *m_iconList;
    QPushButton *m_customIconButton;
    QPushButton *m_showAllButton;
    QTableWidget *m_fieldTable;
    QPushButton *m_finishButton;
    QPushButton *m_backButton;
    QPushButton *m_nextButton;
    QPushButton *m_cancelButton;
    QWidget *m_stepOnePage;
    QWidget *m_stepTwoPage;
    CAppSettings *m_settings;
    CTranslate *m_translate;
    int m_result;                 // -1, or 0 once "Finish" applied the settings
    bool m_authorOrderChanged;    // set by "Finish"
    CDataFile *m_dataFile;

    // The longest short title a table cell gives.
    static const int kMaxTitleLength = 128;
    // The sides of the maximum picture size entries, in offered order.
    static QList<int> maxImageSides();

    void initStyle();
    void genTableList();
    // The name check; when it passes, the icon, maximum picture size and
    // name. False (nothing written) for a name of spaces only.
    bool updateBaseFile();
    void updateDataFromTable();

public slots:
    void OnStep1();
    void OnStep2();
    void OnCurLang(bool isChecked);
    void OnCustomIcon();
    void OnShowAll();
    void OnOk();
    void OnCancel();
    void OnExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString imagesFolder() const;
    bool localizeOffered();
    void closeWindow();
};

#endif // DBSTRUCTUREDLG_H
