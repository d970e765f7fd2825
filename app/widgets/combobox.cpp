/*
 * Puts a read-only CLineEdit into a combo box, so that highlighting an entry reaches its
 * slotEditText(), and calls setMassEdit() for the owner on a left press with ctrl held.
 */
#include "widgets/combobox.h"

#include <QMouseEvent>

#include "widgets/lineedit.h"
#include "widgets/massedit.h"

CComboBox::CComboBox(bool *ctrlFlag, QWidget *parent, QWidget *owner)
    : QComboBox(parent), m_line(nullptr), m_ctrlFlag(ctrlFlag), m_owner(owner ? owner : this)
{
    m_line = new CLineEdit(this);
    m_line->m_ctrlFlag = ctrlFlag;
    m_line->m_owner = m_owner;
    connect(m_line, &QLineEdit::textEdited, m_line, &CLineEdit::slotEditText);
    m_line->setReadOnly(true);
    setLineEdit(m_line);
    connect(this, QOverload<int>::of(&QComboBox::highlighted), m_line, [this]() {
        if (!m_openingPopup)
            m_line->slotEditText();
    });
}

void CComboBox::showPopup()
{
    // Opening the popup can itself highlight the current entry; the flag keeps that from being
    // reported as an edit.
    m_openingPopup = true;
    QComboBox::showPopup();
    m_openingPopup = false;
}

void CComboBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isSeveralItemEdit(m_owner) && ctrlHeld())
        setMassEdit(m_owner, massEditTrue());
    QComboBox::mousePressEvent(event);
}
