/*
 * Marks a time field as edited or untouched while several items are edited, from changes of the
 * time and from clicks.
 */
#include "fieldeditors/timeedit.h"

#include <QMouseEvent>

#include "widgets/lineedit.h"
#include "widgets/massedit.h"

CTimeEdit::CTimeEdit(bool *ctrlFlag, QWidget *parent)
    : QTimeEdit(parent), m_ctrlFlag(ctrlFlag), m_line(nullptr)
{
    m_line = new CLineEdit(this);
    m_line->m_ctrlFlag = ctrlFlag;
    m_line->m_owner = this;
    connect(m_line, &QLineEdit::textEdited, m_line, &CLineEdit::slotEditText);
    setLineEdit(m_line);
    // This also fires when code sets a different time, so ready() has to come after filling.
    connect(this, &QDateTimeEdit::dateTimeChanged, this, &CTimeEdit::slotDataSet);
}

void CTimeEdit::slotDataSet()
{
    if (isSeveralItemEdit(this) && !ctrlHeld())
        setMassEdit(this, massEditEdited());
}

void CTimeEdit::ready()
{
    resetMassEdit(this);
}

void CTimeEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isSeveralItemEdit(this) && ctrlHeld())
        setMassEdit(this, massEditTrue());
    QTimeEdit::mousePressEvent(event);
}
