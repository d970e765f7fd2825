#ifndef CSVTRANSFERDLG_H
#define CSVTRANSFERDLG_H

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QLabel;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// The two settings of a CSV transfer: delimiter and text encoding. Content
// of CCSVTransferDlgWin. Mode 0 (export) offers ",", ";" and "Tab"; mode 1
// (import) offers "Auto" first. The opener reads m_accepted and the item
// data (user role) of the two boxes: "Auto", ",", ";" or a tab, and the
// codec name.
class CCSVTransferDlg : public QWidget
{
    Q_OBJECT
public:
    CCSVTransferDlg(CDataFile *data, CAppSettings *settings, QWidget *parent, int mode);

    int m_mode;
    QComboBox *m_delimiterBox;
    QComboBox *m_encodingBox;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QLabel *m_delimiterLabel;
    QLabel *m_encodingLabel;
    CAppSettings *m_settings; // not owned
    CTranslate *m_translate;  // not owned
    CDataFile *m_data;        // not owned
    int m_accepted;
    double m_scale; // the text scale the window is shown at

    void initStyle();
    // The chosen delimiter and codec name (item data).
    QString delimiter() const;
    QString encoding() const;

public slots:
    void OnOk();
    void OnExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

#endif // CSVTRANSFERDLG_H
