/*
 * Turns cursor moves, Ctrl-clicks and deleting keys into the field's mass-edit mark before
 * QPlainTextEdit handles the event.
 */
#include "fieldeditors/textedit.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "widgets/massedit.h"

CTextEdit::CTextEdit(bool *ctrlFlag, QWidget *parent, CDataFile *file)
    : QPlainTextEdit(parent), m_ctrlFlag(ctrlFlag), m_file(file)
{
    setAcceptDrops(true);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CTextEdit::slotEditText);
}

void CTextEdit::ready()
{
    resetMassEdit(this);
}

void CTextEdit::slotEditText()
{
    markMassEdit(this, m_ctrlFlag);
}

void CTextEdit::mousePressEvent(QMouseEvent *event)
{
    // Marked here as well, since a click that leaves the cursor in place sends no
    // cursorPositionChanged.
    if (event->button() == Qt::LeftButton && isSeveralItemEdit(this) && ctrlHeld())
        setMassEdit(this, massEditTrue());
    QPlainTextEdit::mousePressEvent(event);
}

void CTextEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Delete removes text after the cursor without moving it, so the cursor signal alone could
    // miss the change.
    if (!isReadOnly() && isSeveralItemEdit(this)
        && (key == Qt::Key_Delete || key == Qt::Key_Backspace) && !ctrlHeld())
        setMassEdit(this, massEditEdited());
    QPlainTextEdit::keyPressEvent(event);
}

void CTextEdit::keyReleaseEvent(QKeyEvent *event)
{
    // The form does not see key releases while this editor has the focus.
    if (m_ctrlFlag)
        *m_ctrlFlag = false;
    QPlainTextEdit::keyReleaseEvent(event);
}
