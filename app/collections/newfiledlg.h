#ifndef NEWFILEDLG_H
#define NEWFILEDLG_H

#include <QImage>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QByteArray;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// The new-collection wizard "New Collection", content of CNewFileDlgWin.
//
// Modes: 0 a collection of the standard book schema, 1 a collection made from
// the template bytes handed in, 2 a place and name for a collection received
// from the cloud (the opener sets and disables the title).
//
// The opener writes m_folderEdit (and m_fileNameEdit, m_titleEdit in mode 2),
// calls initDBName, runs the window and reads the members afterwards. On a
// successful "Create" m_result is 0, m_resultPath the new collection file
// (folder F + name + ".qvd" + "/" + name + ".qvd"), m_folderEdit in modes 0
// and 1 the new collection's folder, and the collection object holds the
// standard book collection. The wizard writes nothing on disk; the opener
// makes the folder and the files (its picture folder: see
// CCollectionPaths::pictureFolder of m_resultPath).
class CNewFileDlg : public QWidget
{
    Q_OBJECT
public:
    CNewFileDlg(CDataFile *dataFile, CAppSettings *settings, int mode, QByteArray *templateBytes,
                QWidget *parent);
    ~CNewFileDlg() override;

    QLineEdit *m_folderEdit;     // read-only; ends with "/"
    QLineEdit *m_fileNameEdit;   // the file name, normally without ".qvd"
    QLineEdit *m_titleEdit;      // the collection name
    QListWidget *m_iconList;     // its current item is the collection icon
    QComboBox *m_previewCountCombo;   // "1", "2", "3"
    QComboBox *m_previewQualityCombo; // "Low", "Medium", "High"
    QPushButton *m_customIconButton;
    QPushButton *m_showAllButton;
    QPushButton *m_browseButton;
    QPushButton *m_createButton;
    QPushButton *m_cancelButton;
    QWidget *m_stepOnePage;
    QImage m_iconMask;           // alpha of "aimg.png", laid over every stock and custom icon
    QByteArray *m_templateBytes; // not owned; mode 1 only
    CDataFile *m_dataFile;       // not owned
    CAppSettings *m_settings;    // not owned
    CTranslate *m_translate;     // not owned
    int m_mode;
    int m_result;                // -1, or 0 after a successful "Create"
    QString m_resultPath;

    // Proposes a free file name in the folder of m_folderEdit.
    void initDBName();
    // The checks of "Create"; on success sets m_resultPath and, in modes 0
    // and 1, m_folderEdit.
    bool validateDB();
    // Builds the standard book collection into m_dataFile from m_titleEdit
    // and the current icon.
    void constructBaseFile();
    void initStyle();
    // Fills the icon list; the argument is not used.
    void OnColTypeChanged(int unused);

    // The sixteen stock icon names "ctbook01.png" .. "ctbook16.png".
    static QString stockIconName(int number);
    // A picture made 96 x 96 (stretched when it has another size) and given
    // the mask's alpha channel (only when the mask is 96 x 96 as well).
    static QImage maskedIcon(const QImage &picture, const QImage &mask);
    // The alpha channel of a picture as an 8-bit grey image (null for a null
    // picture).
    static QImage alphaMask(const QImage &picture);
    // Appends the stock icons of folder that load, masked, to list; each is
    // labelled with its 1-based row: "Custom n", or "Veruz n" translated.
    static void appendStockIcons(QListWidget *list, const QString &folder, const QImage &mask,
                                 bool customTexts);

public slots:
    void OnOk();
    void OnCancel();
    void OnBrowse();
    void OnCustomIcon();
    void slotShowAllIcon();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString imagesFolder() const;
    void showError(const QString &text);
    void closeWindow();
};

#endif // NEWFILEDLG_H
