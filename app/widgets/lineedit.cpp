/*
 * Converts between numbers and text and turns user input into edit marks on the owner widget.
 * setNumber goes through setText, which does not emit textEdited, so filling the line from code
 * marks nothing.
 */
#include "widgets/lineedit.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>

#include "widgets/massedit.h"

QString CLineEdit::numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void CLineEdit::setNumber(double value)
{
    setText(numberText(value));
}

double CLineEdit::number() const
{
    bool ok = false;
    const double value = text().toDouble(&ok);
    return ok ? value : 0.0;
}

void CLineEdit::slotEditText()
{
    if (!isSeveralItemEdit(m_owner))
        return;
    setMassEdit(m_owner, massEditEdited());
    emit signalMouseClickEv();
}

void CLineEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isSeveralItemEdit(m_owner) && ctrlHeld()) {
        setMassEdit(m_owner, massEditTrue());
        emit signalMouseClickEv();
    }
    emit signalPopup();
    QLineEdit::mousePressEvent(event);
}

void CLineEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Marked here as well because Delete in an already empty line changes no text and so emits no
    // textEdited.
    if (!isReadOnly() && isSeveralItemEdit(m_owner)
        && (key == Qt::Key_Delete || key == Qt::Key_Backspace) && !ctrlHeld()) {
        setMassEdit(m_owner, massEditEdited());
        emit signalMouseClickEv();
    }
    QLineEdit::keyPressEvent(event);
}
