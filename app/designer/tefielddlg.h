#ifndef TEFIELDDLG_H
#define TEFIELDDLG_H

#include <QList>
#include <QString>
#include <QVector>
#include <QWidget>

#include "collection/datafile.h"

class CAppSettings;
class CTranslate;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// One field definition of the template designer's working copy: title, ID
// (new fields only), type, values, currency flag, formula and the look of
// the field's title and editor on the entry form, with a live preview. The
// user may start from a blank field ("Custom") or from a predefined one.
//
// Opener: set m_typeCodes, m_field and m_designFields; for a new field also
// m_usedIds; init(); for a new field enable m_idEdit and call
// setFieldsData(); run the window; take m_field back when m_result is 0.
class CTEFieldDlg : public QWidget
{
    Q_OBJECT
public:
    CTEFieldDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CDataFile *m_dataFile;
    CAppSettings *m_settings;
    CTranslate *m_translate;
    int m_result;                      // 0 after a successful OK, else -1
    QList<int> m_typeCodes;            // the types offered, in the order shown
    CDataFile::sdtype m_field;         // the working definition
    QVector<CDataFile::sdtype> m_predefinedFields;
    QList<QString> m_usedIds;          // IDs a new field may not take
    const QVector<CDataFile::sdtype> *m_designFields;  // offered to the formula dialog

    QLineEdit *m_titleEdit;
    QLineEdit *m_idEdit;
    QComboBox *m_typeCombo;
    QComboBox *m_titleAlignCombo;
    QComboBox *m_editAlignCombo;
    QPlainTextEdit *m_valuesEdit;
    QCheckBox *m_currencyCheck;
    QPushButton *m_formulaButton;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QPushButton *m_titleFontButton;
    QPushButton *m_titleColorButton;
    QPushButton *m_editFontButton;
    QPushButton *m_editColorButton;
    QLabel *m_previewCaption;
    QLabel *m_previewLabel;
    QListWidget *m_predefinedList;

    void init();
    void setFieldsData();
    void initVal();
    void initFields();

    // candidate when it is free, else its stem (digits removed) followed by
    // the first free number of 2..999; candidate again when all are taken.
    static QString uniqueId(const QString &candidate, const QList<QString> &used);
    // The ID a typed text gives: lower-case ASCII letters and digits only,
    // at most 32 of them.
    static QString filterId(const QString &text);
    // The message that refuses a typed ID, or an empty text when id (the
    // filtered text) may be stored.
    static QString idProblem(const QString &text, const QList<QString> &used, QString *id);
    // The values a values-box text gives: one per non-empty line, trimmed.
    static QVector<QString> valuesFromText(const QString &text);

public slots:
    void OnOk();
    void OnCancel();
    void OnFieldChanged();
    void updateStyle();
    void OnItemTypeChanged(int);
    void OnCurrentAlignTitle(int val);
    void OnCurrentAlignField(int val);
    void OnEditFormula();

private slots:
    void onTitleFont();
    void onTitleColor();
    void onEditFont();
    void onEditColor();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int currentType() const;
    void chooseFont(const QString &key);
    void chooseColor(const QString &key);
    void storeAlign(const QString &key, int index);
    void refuse(const QString &message, QWidget *focus);
    void closeWindow();

    QList<QLabel *> m_captions;        // placed by resizeEvent with their positions
    QList<QPoint> m_captionPos;
};

#endif // TEFIELDDLG_H
