#ifndef FORMULADLG_H
#define FORMULADLG_H

#include <QVector>
#include <QWidget>

#include "collection/datafile.h"
#include "dialogs/formulalists.h"

class CAppSettings;
class CTranslate;
class QLabel;
class QPaintEvent;
class QPlainTextEdit;
class QPushButton;
class QResizeEvent;

// Content of the "Edit Formula" window: a formula box and two lists (the
// fields a formula may read, and operators and functions) whose entries a
// double-click inserts at the cursor. The editor does not evaluate the
// formula. The opener fills m_formulaEdit before the run and reads it after
// it when m_result is 1 (OK); every other way out leaves m_result 0.
class CFormulaDlg : public QWidget
{
    Q_OBJECT
public:
    CFormulaDlg(CDataFile *file, CAppSettings *settings, int field, QWidget *parent);

    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    // Position of the edited Formula field, -1 for none.
    int m_field;
    int m_result;
    QPlainTextEdit *m_formulaEdit;
    QLabel *m_instructionLabel;
    SFormulaLists m_lists;
    QPushButton *m_clearButton;
    QPushButton *m_defaultButton;
    QPushButton *m_setDefaultButton;
    QPushButton *m_cancelButton;
    QPushButton *m_okButton;

    // Refills the fields list from field definitions (the template designer
    // passes the definitions it is editing).
    void updateFieldsList(const QVector<CDataFile::sdtype> &fields);
    void initStyle();

    // The Formula field m_field names, or null.
    CDataFile::sdtype *formulaField() const;

public slots:
    void OnOk();
    void OnExit();
    void OnClear();
    void OnDefaultBut();
    void OnApplyToDB();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void closeWindow();
};

#endif // FORMULADLG_H
