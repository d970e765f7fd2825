/*
 * Keeps a widget's editing state as text in a dynamic property, where style sheets can select on
 * it. markMassEdit and resetMassEdit act only in several-item editing, while setMassEdit writes
 * whatever value it is given.
 */
#include "widgets/massedit.h"

#include <QVariant>
#include <QWidget>

const char *const kMassEditProperty = "isMassEdit";

QString massEditFalse()
{
    return QStringLiteral("false");
}

QString massEditTrue()
{
    return QStringLiteral("true");
}

QString massEditEdited()
{
    return QStringLiteral("true|edited");
}

QString massEditValue(const QWidget *widget)
{
    if (!widget)
        return QString();
    return widget->property(kMassEditProperty).toString();
}

bool isSeveralItemEdit(const QWidget *widget)
{
    const QString value = massEditValue(widget);
    return value == massEditTrue() || value == massEditEdited();
}

bool isMassEditUntouched(const QWidget *widget)
{
    return massEditValue(widget) == massEditTrue();
}

void restyleWidget(QWidget *widget)
{
    if (!widget)
        return;
    // Qt does not re-evaluate property selectors when a dynamic property changes. Setting the
    // sheet again forces it, so the property must be written before this runs.
    widget->setStyleSheet(widget->styleSheet());
    widget->update();
}

void setMassEdit(QWidget *widget, const QString &value)
{
    if (!widget)
        return;
    widget->setProperty(kMassEditProperty, value);
    restyleWidget(widget);
}

void markMassEdit(QWidget *widget, const bool *ctrlFlag)
{
    if (!isSeveralItemEdit(widget))
        return;
    setMassEdit(widget, (ctrlFlag && *ctrlFlag) ? massEditTrue() : massEditEdited());
}

bool massEditActionStep(QWidget *widget, bool *ctrlFlag)
{
    if (!ctrlFlag)
        return true;
    markMassEdit(widget, ctrlFlag);
    // After the marking step, "true" can only come from a held Ctrl: "true|edited" with Ctrl
    // becomes "true" and stops here with the flag still set, while without Ctrl it stays edited
    // and goes on.
    if (isMassEditUntouched(widget))
        return false;
    *ctrlFlag = false;
    return true;
}

void resetMassEdit(QWidget *widget)
{
    if (isSeveralItemEdit(widget))
        setMassEdit(widget, massEditTrue());
}
