#ifndef CURSETTINGSDLG_H
#define CURSETTINGSDLG_H

#include <QStringList>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QLabel;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// The collection's number, currency and date display settings
// (doc.docSettings). Content of CCurSettingsDlgWin. m_result is 1 after OK
// (changed or not), 0 otherwise; the opener refreshes and marks the
// collection modified on 1.
class CCurSettingsDlg : public QWidget
{
    Q_OBJECT
public:
    CCurSettingsDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);

    QComboBox *m_positionCombo;
    QComboBox *m_formatCombo;
    QComboBox *m_currencyCombo;
    QComboBox *m_dateCombo;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QLabel *m_positionLabel;
    QLabel *m_formatLabel;
    QLabel *m_currencyLabel;
    QLabel *m_dateLabel;
    QStringList m_dateFormats;      // as stored
    QStringList m_dateFormatTitles; // as shown
    CAppSettings *m_settings;       // not owned
    CTranslate *m_translate;        // not owned
    CDataFile *m_file;              // not owned
    int m_result;

    void initStyle();

    // Longest currency symbol kept.
    enum { MaxCurrencyLength = 16 };

public slots:
    void OnOk();
    void OnExit();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeWindow();
};

#endif // CURSETTINGSDLG_H
