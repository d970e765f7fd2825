#ifndef TEPAGEDLG_H
#define TEPAGEDLG_H

#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The title and icon of one entry-form page. A passive form: the opener
// fills the title and the icon choices, runs it and reads them back when
// m_result is 0; the dialog checks nothing.
class CTEPageDlg : public QWidget
{
    Q_OBJECT
public:
    CTEPageDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CAppSettings *m_settings;
    CTranslate *m_translate;
    int m_result;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QLineEdit *m_titleEdit;
    QLabel *m_titleLabel;
    QLabel *m_iconLabel;
    QListWidget *m_iconList;

public slots:
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeWindow();
};

#endif // TEPAGEDLG_H
