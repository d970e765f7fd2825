#ifndef SETTINGSDLG_H
#define SETTINGSDLG_H

#include <QRect>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// The Preferences: per-user settings and the open collection's two delete
// confirmations. Content of CSettingsDlgWin; keeps no result, the opener
// refreshes after it whatever the user did.
class CSettingsDlg : public QWidget
{
    Q_OBJECT
public:
    CSettingsDlg(CAppSettings *settings, CDataFile *file, QWidget *parent);

    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QComboBox *m_autoSaveCombo;
    QComboBox *m_backupCountCombo;
    QLineEdit *m_backupFolderEdit;
    QCheckBox *m_savePositionCheck;
    QComboBox *m_updateCheckCombo;
    QComboBox *m_languageCombo;
    QPushButton *m_browseButton;
    QCheckBox *m_hidePathCheck;
    QComboBox *m_textScaleCombo;
    QComboBox *m_userFilesCombo;
    QCheckBox *m_askDeleteItemsCheck;
    QCheckBox *m_askDeleteImageCheck;
    // "Web services": one address box per outside service, in the order of
    // CServiceAddresses::all().
    QGroupBox *m_servicesGroup;
    QList<QLineEdit *> m_serviceEdits;
    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    double m_scale;             // the text scale the window is shown at

    void initStyle();
    // Where the caption whose top is y at scale 1 is drawn.
    QRect captionRect(int y) const;

    // Choice <-> stored value.
    static int autoSaveIndex(int minutes);
    static int autoSaveMinutes(int index);
    static int backupIndex(int count);
    static int backupCount(int index);
    static int updateIndex(int code);
    static int updateCode(int index);
    // Whether an address may be stored for the service key: empty, a
    // plain host name for picture hosts, a command naming an existing
    // program for the update installer, else an http or https address.
    static bool isValidServiceAddress(const QString &key, const QString &address);

    // Centres a dialog window of size w x h over its opener's own parent (the
    // main window when the controller opens it), or on the desktop without an
    // opener; negative coordinates become 0.
    static void placeWindow(QWidget *window, int w, int h);

public slots:
    void OnOk();
    void OnCancel();
    void OnBrowse();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeWindow();
    void buildServicesGroup();
};

#endif // SETTINGSDLG_H
