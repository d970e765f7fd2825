#ifndef DATEEDIT_H
#define DATEEDIT_H

#include <QDate>
#include <QLineEdit>
#include <QString>
#include <QStringList>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPushButton;
class QResizeEvent;

// One-line editor of a date whose year, month and day may each be unknown
// (shown as "-"). It shows the three parts joined by "/" in the order of the
// collection's date format ("MM/dd/yyyy", "dd/MM/yyyy", "yyyy/MM/dd" or
// "yyyy/dd/MM"); the user types each part, steps the part under the cursor
// with Up and Down, types "-" for an unknown part, or picks a day from a
// calendar that drops down from the button at the right edge.
//
// The editor holds a QDate and the three unknown flags; an unknown part is
// held as year 2000, month 1 or day 1 so that the QDate stays valid (so 29
// February is accepted while the year is unknown). Callers pack the value
// as year << 16 | month << 8 | day with 0 for an unknown part.
//
// Typing is free inside a part; the text is rebuilt from the date (zero
// padding, "-" for unknown parts) when the cursor passes into another part
// or an arrow key steps a value. Text that cannot become a date (a letter,
// a fourth "/", more than four year digits, month 13, day 32) is refused and
// the last accepted text comes back; text that may still become one (an
// empty part, month 0, 31 April) is kept while the date keeps its last
// valid value.
class CDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    // With edit marking: ctrlFlag is the entry form's Ctrl flag; owner
    // carries "isMassEdit" (null: the editor itself).
    CDateEdit(const QString &dataFolder, bool *ctrlFlag, QWidget *parent, QWidget *owner);
    // Without edit marking (persons dialog, template designer).
    CDateEdit(const QString &dataFolder, QWidget *parent);

    QString m_dataFolder;
    bool monthUnknown = false;
    bool dayUnknown = false;
    bool yearUnknown = false;
    // The calendar's "Current date" check box (default-values item only).
    QString currentDateText;
    bool currentDateChecked = false;
    bool offerCurrentDate = false;
    QPushButton *m_dropButton = nullptr;
    bool *m_ctrlFlag;
    QWidget *m_owner;

    // Upper-cased; three parts "YYYY", "MM" and "DD" joined by "/". Any
    // other format shows as "YYYY/MM/DD".
    void setDisplayFormat(const QString &format);
    QString displayFormat() const { return m_displayFormat; }
    // The held date; unknown parts read as 2000, 1 and 1.
    QDate date() const { return m_date; }

public slots:
    void setDate(const QDate &date, bool setY = true, bool setM = true, bool setD = true);
    // A part given as 0 is unknown. Damaged values: a month outside 1..12
    // counts as unknown, a day beyond the month's end as its last day.
    void setDate(int year, int month, int day);

signals:
    // After each change of the owner's "isMassEdit" made here.
    void signalMouseClickEv();
    // On every mouse press while edit marking is on.
    void signalPopup();

protected slots:
    void calcInput();
    void onShowCalendar();
    void slotEditText();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void initial();
    void updateDisplay();
    void settingDefault();

private:
    bool markingOn() const { return m_ctrlFlag && m_owner; }
    bool ctrlHeld() const { return m_ctrlFlag && *m_ctrlFlag; }
    void revertInput();
    void acceptProgramDate();

    // Qt::Key_Up or Qt::Key_Down while held, else 0.
    int m_heldArrow = 0;
    bool m_firstDisplay = true;
    QDate m_date;
    // Display position (0..2) of the part the cursor stood in when input was
    // last handled.
    int m_currentPart = 0;
    QString m_lastText;
    int m_lastCursor = 0;
    QString m_displayFormat;
    QStringList m_formatParts;
};

#endif // DATEEDIT_H
