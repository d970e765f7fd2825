#ifndef MASSEDIT_H
#define MASSEDIT_H

#include <QString>

class QWidget;

// Edit marking while the entry form edits several items at once. Every field
// editor carries the dynamic property "isMassEdit" on its owner widget:
//   "false"        one item edited (or the default-values item); normal look
//   "true"         several items, field untouched; grey look, not applied
//   "true|edited"  several items, field changed by the user; applied on save
// Any other value (or none) means one-item editing, and no marking rule
// changes it.

// The property's name and its three values.
extern const char *const kMassEditProperty;
QString massEditFalse();
QString massEditTrue();
QString massEditEdited();

// The property text of widget (empty when unset or widget is null).
QString massEditValue(const QWidget *widget);
// True when the property reads exactly "true" or "true|edited".
bool isSeveralItemEdit(const QWidget *widget);
// True when the property reads exactly "true".
bool isMassEditUntouched(const QWidget *widget);
// Sets the property and re-styles the widget so that the style sheet rules
// that select on it apply at once.
void setMassEdit(QWidget *widget, const QString &value);
// Sets the widget's style sheet again to its own text (re-evaluates the
// property rules) and schedules a repaint.
void restyleWidget(QWidget *widget);
// "true" with the Ctrl flag set, "true|edited" otherwise: the common marking
// step of a click or an action while several items are edited. Does nothing
// unless widget is in several-item editing. ctrlFlag may be null (clear).
void markMassEdit(QWidget *widget, const bool *ctrlFlag);
// The marking step an editor's action begins with: marks widget as
// markMassEdit does and tells whether the action goes on. A Ctrl-click while
// several items are edited only takes the mark back (false); otherwise the
// Ctrl flag is cleared, as its key release may not be seen while the action
// runs. A null ctrlFlag (no edit marking) marks nothing and goes on.
bool massEditActionStep(QWidget *widget, bool *ctrlFlag);
// The form's "ready" step: a widget in several-item editing goes back to
// "true"; anything else is left alone.
void resetMassEdit(QWidget *widget);

#endif // MASSEDIT_H
