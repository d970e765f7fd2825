#ifndef FORMULAWIDGET_H
#define FORMULAWIDGET_H

#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CLineEdit;
class CTranslate;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// Editor of Formula fields: a read-only line with the computed number and a
// button "f" that opens the formula editor on the item's formula. The editor
// keeps only the formula text; an empty text stands for the field's default
// formula (the first entry of the field definition's value list).
class CFormulaWidget : public QWidget
{
    Q_OBJECT
public:
    // field: the Formula field's position in the collection's field
    // definitions (-1 for the template designer's sample).
    CFormulaWidget(bool *ctrlFlag, CDataFile *file, CAppSettings *settings, QWidget *parent,
                   int field);

    QPushButton *m_formulaButton;
    CLineEdit *m_resultLine;
    QString m_formula;
    CAppSettings *m_settings;
    CTranslate *m_translate;
    CDataFile *m_file;
    int m_field;
    // The entry form's Ctrl flag, or m_ownCtrlFlag when none was given.
    bool *m_ctrlFlag;
    bool m_ownCtrlFlag;

signals:
    // The user accepted a formula in the formula editor.
    void formulaUpdated();

public slots:
    void OnEditFormula();
    void slotEditedEvent();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

#endif // FORMULAWIDGET_H
