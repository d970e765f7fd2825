#ifndef PWITEM_H
#define PWITEM_H

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QPushButton;

// One row of the property grid: a label and a value of one kind.
class CPWItem : public QObject
{
    Q_OBJECT
public:
    enum Kind { KindText = 0, KindColor = 1, KindFont = 2, KindAlign = 3, KindChoice = 5 };

    CPWItem(QString label, QString text);
    CPWItem(QString label, QColor color);
    CPWItem(QString label, QFont font);
    // A row of any kind; the caller sets m_align, or m_index and m_choices.
    CPWItem(QString label, int kind);

    QColor m_color;
    QString m_text;     // a text row's value; a font row's sample text
    QFont m_font;
    int m_align;        // Qt alignment flags: 1 left, 4 centre, 2 right
    int m_kind;
    QString m_label;
    int m_index;        // a choice row's value
    QStringList m_choices;
    QPushButton *m_button; // the "..." of a colour or font row; owned by the grid's table
    QComboBox *m_combo;    // the box of an alignment or choice row; owned by the grid's table

signals:
    void itemButtonClicked(CPWItem *item);

public slots:
    void OnItemButton();
    void OnItemCombo(int index);
};

#endif // PWITEM_H
