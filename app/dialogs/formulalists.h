#ifndef FORMULALISTS_H
#define FORMULALISTS_H

class CAppStyle;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QWidget;

// The two lists under the formula and script boxes, each under its label:
// the fields a formula may read (a double-click inserts the reference the
// entry carries) and the operators and functions (a double-click inserts the
// entry as shown), both at the box's text cursor. Blank entries insert
// nothing. The formula editor and the statistic script editor share them.
struct SFormulaLists
{
    QLabel *fieldsLabel = nullptr;
    QListWidget *fieldsList = nullptr;
    QLabel *functionsLabel = nullptr;
    QListWidget *functionsList = nullptr;

    // Makes them on parent for edit, the functions list filled;
    // withScriptHost adds the statistic script host's functions.
    void create(QWidget *parent, QPlainTextEdit *edit, bool withScriptHost);
    // Side by side: the labels at top, the lists of the given height below.
    void place(int top, int listHeight) const;
    void applyStyle(CAppStyle *style) const;
};

#endif // FORMULALISTS_H
