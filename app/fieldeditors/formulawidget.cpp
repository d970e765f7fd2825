/*
 * Shows a formula's result in a read-only line and lets the button edit the formula text in a
 * modal dialog. The constructor ties line and button to the widget, OnEditFormula() moves the text
 * into the dialog and back into m_formula, and formulaUpdated() tells listeners. The number itself
 * is not computed here, so whoever handles the signal has to refresh m_resultLine.
 */
#include "fieldeditors/formulawidget.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collection/datafile.h"
#include "dialogs/formuladlg.h"
#include "dialogs/formuladlgwin.h"
#include "widgets/lineedit.h"
#include "widgets/massedit.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

CFormulaWidget::CFormulaWidget(bool *ctrlFlag, CDataFile *file, CAppSettings *settings,
                               QWidget *parent, int field)
    : QWidget(parent),
      m_formulaButton(nullptr),
      m_resultLine(nullptr),
      m_formula(QString("")),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_file(file),
      m_field(field),
      m_ctrlFlag(nullptr),
      m_ownCtrlFlag(false)
{
    // Falling back to the member keeps m_ctrlFlag non-null, so it can be read without a check.
    m_ctrlFlag = ctrlFlag ? ctrlFlag : &m_ownCtrlFlag;

    m_formulaButton = new QPushButton(QStringLiteral("f"), this);
    m_formulaButton->setToolTip(CTranslate::t("Edit Formula"));
    connect(m_formulaButton, &QPushButton::clicked, this, &CFormulaWidget::OnEditFormula);

    m_resultLine = new CLineEdit(this);
    m_resultLine->m_ctrlFlag = m_ctrlFlag;
    m_resultLine->m_owner = this;
    m_resultLine->setReadOnly(true);

    if (m_settings && m_settings->style) {
        m_settings->style->setWidgetStyle(m_formulaButton, 5, 1);
        m_settings->style->setWidgetStyle(m_resultLine, 5, 10);
    }
}

void CFormulaWidget::slotEditedEvent()
{
    markMassEdit(this, m_ctrlFlag);
}

void CFormulaWidget::OnEditFormula()
{
    if (!massEditActionStep(this, m_ctrlFlag))
        return;

    // In the entry form: editor, page, stacked pages, form, form window, and
    // the window's parent.
    QWidget *owner = this;
    // Stops early when the chain is shorter: with two ancestors the third step gives null, and the
    // dialog opens without an owner.
    for (int level = 0; level < 5 && owner; ++level)
        owner = owner->parentWidget();

    CFormulaDlgWin *window = new CFormulaDlgWin(m_file, m_settings, m_field, owner);
    CFormulaDlg *dlg = window->m_dlg;
    if (!m_formula.isEmpty()) {
        dlg->m_formulaEdit->setPlainText(m_formula);
    } else if (const CDataFile::sdtype *field = dlg->formulaField()) {
        // With no formula of its own the item starts from the field's default, and from a cleared
        // dialog if the field has none.
        if (field->values.isEmpty())
            dlg->OnClear();
        else
            dlg->m_formulaEdit->setPlainText(field->values.first());
    }
    pkExecDialog(window);
    if (dlg->m_result == 1) {
        // A formula of blanks alone is trimmed to empty and so falls back to the default.
        m_formula = dlg->m_formulaEdit->toPlainText().trimmed();
        if (m_formula.isEmpty())
            m_formula = QString(""); // empty, not null, when stored
        emit formulaUpdated();
    }
    delete window;
}

void CFormulaWidget::paintEvent(QPaintEvent *)
{
    // The line shows the editor's marking.
    const QString value = massEditValue(this);
    // Copied only on a difference, so an ordinary repaint does not set the line's mark again.
    if (massEditValue(m_resultLine) != value)
        setMassEdit(m_resultLine, value);
}

void CFormulaWidget::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    // At 200 by 22 the line is 181 wide and the button starts at 183, both 21 high; qMax keeps
    // sizes from going negative in a tiny widget.
    m_resultLine->setGeometry(0, 0, qMax(0, w - 19), qMax(0, h - 1));
    m_formulaButton->setGeometry(w - 17, 0, 16, qMax(0, h - 1));
}
