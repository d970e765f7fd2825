/*
 * Edits a date as three parts joined by slashes and holds it as a QDate plus three unknown flags.
 * Typing, arrow keys and left clicks run through calcInput(), which reads the text and then stores
 * a new date, leaves unfinished text standing, or puts back m_lastText and m_lastCursor. Dates
 * from the program or the calendar go the other way: setDate() fills the state, updateDisplay()
 * writes the text and acceptProgramDate() records it as the new fallback. setText() does not emit
 * textEdited, so neither way re-enters calcInput(). With a Ctrl flag present, edits also mark the
 * owner through slotEditText().
 */
#include "widgets/dateedit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QWidgetAction>

#include <cstdlib>

#include "widgets/massedit.h"
#include "settings/translate.h"

namespace {
// One typed part read as a decimal integer with an optional sign; an empty
// part reads as 0. Too many digits for 64 bits is not a number.
bool readPart(const QString &part, qint64 &value)
{
    value = 0;
    if (part.isEmpty())
        return true;
    // The pattern goes first because toLongLong() would ignore surrounding spaces.
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    if (!number.match(part).hasMatch())
        return false;
    bool ok = false;
    value = part.toLongLong(&ok);
    return ok;
}

// 5 with width 2 gives "05"; a longer number is kept whole. Callers take the sign off first, since
// -44 with width 4 would give "0-44".
QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}
}

CDateEdit::CDateEdit(const QString &dataFolder, bool *ctrlFlag, QWidget *parent, QWidget *owner)
    : QLineEdit(parent),
      m_dataFolder(dataFolder),
      m_ctrlFlag(ctrlFlag),
      m_owner(owner ? owner : this)
{
    // Slots run in the order of connection, so the text is checked, and perhaps put back, before
    // the owner is marked.
    connect(this, &QLineEdit::textEdited, this, &CDateEdit::calcInput);
    connect(this, &QLineEdit::textEdited, this, &CDateEdit::slotEditText);
    initial();
    // The format is still empty here, so this falls back to settingDefault() and the field starts
    // as 2000/01/01.
    updateDisplay();
}

// The null flag keeps markingOn() false, so the slotEditText() calls from calcInput() and the
// calendar return at once.
CDateEdit::CDateEdit(const QString &dataFolder, QWidget *parent)
    : QLineEdit(parent),
      m_dataFolder(dataFolder),
      m_ctrlFlag(nullptr),
      m_owner(nullptr)
{
    connect(this, &QLineEdit::textEdited, this, &CDateEdit::calcInput);
    initial();
    updateDisplay();
}

void CDateEdit::initial()
{
    m_dropButton = new QPushButton(this);
    // Taking the focus would run focusOutEvent(), which forgets the part the cursor stood in.
    m_dropButton->setFocusPolicy(Qt::NoFocus);
    const QString images = m_dataFolder + QStringLiteral("images/");
    m_dropButton->setStyleSheet(
        QStringLiteral("QPushButton { background: #EEEEEE; border: 0px solid #B0B0B0; "
                       "border-top-left-radius: 0px; border-bottom-left-radius: 0px; "
                       "border-top-right-radius: 4px; border-bottom-right-radius: 4px; "
                       "border-left-width: 1px; border-left-style: solid; "
                       "subcontrol-origin: padding; subcontrol-position: top right; width: 15px; "
                       "image: url(")
        + images + QStringLiteral("darrow.png); }\nQPushButton:hover { image: url(") + images
        + QStringLiteral("darrowh.png); }\n"));
    connect(m_dropButton, &QPushButton::clicked, this, &CDateEdit::onShowCalendar);
}

void CDateEdit::setDisplayFormat(const QString &format)
{
    m_displayFormat = format.toUpper();
    // Counting as a first display lets settingDefault() replace an unusable format. That also
    // resets the date to 2000/01/01, so set the format before the date.
    m_firstDisplay = true;
    updateDisplay();
}

void CDateEdit::settingDefault()
{
    yearUnknown = false;
    monthUnknown = false;
    dayUnknown = false;
    if (!m_firstDisplay)
        return;
    // The recursion through updateDisplay() ends after one round, because this format passes its
    // check.
    m_displayFormat = QStringLiteral("YYYY/MM/DD");
    m_date = QDate(2000, 1, 1);
    updateDisplay();
}

void CDateEdit::updateDisplay()
{
    const QStringList parts = m_displayFormat.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    // Each of the three parts exactly once; a format that names a part twice
    // could never be read back.
    if (parts.size() != 3 || !parts.contains(QStringLiteral("YYYY"))
        || !parts.contains(QStringLiteral("MM")) || !parts.contains(QStringLiteral("DD"))) {
        settingDefault();
        return;
    }
    QString shown;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            shown += QLatin1Char('/');
        const QString &part = parts.at(i);
        if (part == QLatin1String("YYYY")) {
            if (yearUnknown) {
                shown += QLatin1Char('-');
            } else {
                const int year = m_date.year();
                // The sign is written apart from the digits: year -44 shows as "-0044", which
                // readPart() reads back as -44, while a lone "-" means unknown.
                if (year < 0)
                    shown += QLatin1Char('-');
                shown += padded(std::abs(year), 4);
            }
        } else if (part == QLatin1String("MM")) {
            shown += monthUnknown ? QStringLiteral("-") : padded(m_date.month(), 2);
        } else {
            shown += dayUnknown ? QStringLiteral("-") : padded(m_date.day(), 2);
        }
    }
    setText(shown);
    m_formatParts = parts;
    if (m_firstDisplay) {
        m_lastText = shown;
        setCursorPosition(0);
        m_lastCursor = 0;
    }
    m_firstDisplay = false;
}

void CDateEdit::acceptProgramDate()
{
    updateDisplay();
    // A date set by the program is the text a refused keystroke returns to,
    // even while the editor has the focus (the form refills it on Previous
    // and Next).
    m_lastText = text();
    m_lastCursor = cursorPosition();
}

void CDateEdit::setDate(const QDate &date, bool setY, bool setM, bool setD)
{
    yearUnknown = !setY;
    monthUnknown = !setM;
    dayUnknown = !setD;
    // An invalid date makes all three parts unknown, whatever the switches say.
    if (!date.isValid()) {
        yearUnknown = monthUnknown = dayUnknown = true;
        m_date = QDate(2000, 1, 1);
    } else {
        const int y = yearUnknown ? 2000 : date.year();
        const int m = monthUnknown ? 1 : date.month();
        int d = dayUnknown ? 1 : date.day();
        // 29 February of a leap year with the year unknown is kept as such;
        // a day beyond the month's end in a known year becomes its last day.
        if (!QDate::isValid(y, m, d))
            d = QDate(y, m, 1).daysInMonth();
        m_date = QDate(y, m, d);
    }
    acceptProgramDate();
}

// Each unusable part is handled by itself: 2023, 2, 31 becomes 28 February 2023, and 0, 2, 29
// keeps its day because the filler year 2000 is a leap year.
void CDateEdit::setDate(int year, int month, int day)
{
    yearUnknown = year == 0;
    monthUnknown = month <= 0 || month > 12;
    dayUnknown = day <= 0;
    const int y = yearUnknown ? 2000 : year;
    const int m = monthUnknown ? 1 : month;
    int d = dayUnknown ? 1 : day;
    const QDate first(y, m, 1);
    if (!first.isValid()) {
        // A year the calendar cannot hold counts as unknown.
        yearUnknown = true;
        m_date = QDate(2000, m, qMin(d, QDate(2000, m, 1).daysInMonth()));
    } else {
        m_date = QDate(y, m, qMin(d, first.daysInMonth()));
    }
    acceptProgramDate();
}

void CDateEdit::revertInput()
{
    setText(m_lastText);
    // After setText(), which leaves the cursor at the end.
    setCursorPosition(m_lastCursor);
}

// Emptying the month of "2024/03/15" gives "2024//15": month 0 makes no date but is below 13, so
// the text stays and m_date keeps March. Once the cursor passes into the day, the text is rebuilt
// as "2024/03/15".
void CDateEdit::calcInput()
{
    const QString typedText = text();
    if (typedText.isEmpty() || m_formatParts.size() != 3)
        return;
    int cursor = cursorPosition();
    const QStringList typed = typedText.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (typed.size() != 3) {
        revertInput();
        return;
    }
    const int l0 = typed.at(0).size();
    const int l1 = typed.at(1).size();
    // In "2024/03/15" cursor 0 to 4 is part 0, 5 to 7 part 1 and 8 onwards part 2; right before a
    // slash the cursor still belongs to the part on its left.
    const int partUnderCursor = cursor <= l0 ? 0 : (cursor <= l0 + 1 + l1 ? 1 : 2);

    qint64 year = 0, month = 0, day = 0;
    bool yearReadable = false, monthReadable = false, dayReadable = false;
    bool newYearUnknown = false, newMonthUnknown = false, newDayUnknown = false;
    for (int i = 0; i < 3; ++i) {
        const QString &part = typed.at(i);
        const QString &format = m_formatParts.at(i);
        const bool unknown = part == QLatin1String("-");
        qint64 value = 0;
        bool readable = readPart(part, value);
        // The step goes to the part noted at the last handled input. An empty part counts from 0,
        // so Up makes it 1; on "-" a step has no effect, as the filler values below replace it.
        if (i == m_currentPart && m_heldArrow == Qt::Key_Down)
            value -= 1;
        else if (i == m_currentPart && m_heldArrow == Qt::Key_Up)
            value += 1;
        if (format == QLatin1String("YYYY")) {
            year = value;
            yearReadable = readable || unknown;
            newYearUnknown = unknown;
        } else if (format == QLatin1String("MM")) {
            month = value;
            monthReadable = readable;
            newMonthUnknown = unknown;
        } else {
            day = value;
            dayReadable = readable;
            newDayUnknown = unknown;
        }
    }
    if (newYearUnknown)
        year = 2000;
    if (newMonthUnknown)
        month = 1;
    if (newDayUnknown)
        day = 1;

    const bool partsRead = yearReadable && (monthReadable || newMonthUnknown)
                           && (dayReadable || newDayUnknown);
    // Tested before the casts to int, which could turn a huge number into a plausible one.
    const bool sizesFit = std::llabs(year) <= 9999 && std::llabs(month) <= 99
                          && std::llabs(day) <= 99;
    if (partsRead && sizesFit && QDate::isValid(int(year), int(month), int(day))) {
        m_date = QDate(int(year), int(month), int(day));
        yearUnknown = newYearUnknown;
        monthUnknown = newMonthUnknown;
        dayUnknown = newDayUnknown;
    } else if (!(partsRead && sizesFit && day < 32 && month < 13)) {
        revertInput();
        return;
    }
    // Otherwise the text may still become a date: it stays, and the date
    // and the unknown flags keep their last valid values.

    if (partUnderCursor != m_currentPart || m_heldArrow) {
        const int lastLength = m_lastText.size();
        // A step that gives no date, such as month 4 on "2024/03/31", has left m_date alone, so
        // the rebuild shows 31 March again.
        updateDisplay();
        // Moving right, the cursor must follow padding added on its left: passing the second slash
        // of "2024/3/15" puts it at 7, the rebuilt text is one character longer, and 8 is again
        // the start of the day.
        if (m_lastCursor < cursor)
            cursor += text().size() - lastLength;
        m_currentPart = partUnderCursor;
    }
    cursor = qBound(0, cursor, text().size());
    setCursorPosition(cursor);
    m_lastCursor = cursor;
    // Arrow steps emit no textEdited, so the marking is requested here. Refused input has returned
    // earlier, so m_lastText takes accepted text.
    if (text() != m_lastText) {
        slotEditText();
        m_lastText = text();
    }
}

void CDateEdit::slotEditText()
{
    if (!markingOn() || !isSeveralItemEdit(m_owner))
        return;
    setMassEdit(m_owner, massEditEdited());
    emit signalMouseClickEv();
}

void CDateEdit::onShowCalendar()
{
    QMenu menu;
    QWidget *box = new QWidget(&menu);
    QCalendarWidget *calendar = new QCalendarWidget(box);
    QCheckBox *check = new QCheckBox(box);
    check->hide();
    // With at least one known part the calendar opens on the held date, fillers included; with
    // none it stays on its own default, today.
    if (!(yearUnknown && monthUnknown && dayUnknown))
        calendar->setSelectedDate(m_date);
    const QSize size = calendar->sizeHint();
    calendar->setGeometry(0, 0, size.width(), size.height());
    int height = size.height();
    if (offerCurrentDate) {
        check->setChecked(currentDateChecked);
        check->setText(currentDateText.isEmpty() ? CTranslate::t("Current date") : currentDateText);
        check->setGeometry(5, size.height(), size.width() - 5, 20);
        check->show();
        height += 20;
    }
    box->setFixedSize(size.width(), height);
    QWidgetAction *action = new QWidgetAction(&menu);
    action->setDefaultWidget(box);
    menu.addAction(action);
    menu.setFixedSize(size.width(), height);

    // The menu is captured by reference and is also the context of the connection, so the two end
    // together. setDate() runs with its default switches: a picked day makes all three parts
    // known.
    connect(calendar, &QCalendarWidget::clicked, &menu, [this, &menu](const QDate &day) {
        setDate(day);
        // Picking a day is an edit of the field like typing it.
        slotEditText();
        menu.close();
    });
    menu.exec(mapToGlobal(QPoint(0, 0)) + QPoint(0, this->height()));
    // Read while the check box still exists, as it goes with the menu on return. The state is
    // taken over even when no day was picked.
    if (offerCurrentDate)
        currentDateChecked = check->isChecked();
}

void CDateEdit::mousePressEvent(QMouseEvent *event)
{
    if (markingOn()) {
        if (event->button() == Qt::LeftButton && ctrlHeld() && isSeveralItemEdit(m_owner)) {
            setMassEdit(m_owner, massEditTrue());
            emit signalMouseClickEv();
        }
        emit signalPopup();
    }
    // The base class places the cursor first, so that calcInput() sees the part that was clicked.
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        calcInput();
}

void CDateEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Marked ahead of the key's normal handling: on an empty field these keys change no text, and
    // textEdited stays silent.
    if (markingOn() && !isReadOnly() && (key == Qt::Key_Delete || key == Qt::Key_Backspace)
        && !ctrlHeld() && isSeveralItemEdit(m_owner)) {
        setMassEdit(m_owner, massEditEdited());
        emit signalMouseClickEv();
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        event->accept();
        if (isReadOnly())
            return;
        // While this is set, calcInput() steps the value and rebuilds the text; keyReleaseEvent()
        // ends it.
        m_heldArrow = key;
        calcInput();
        return;
    }
    // Moving the cursor emits no textEdited, so a change of part is reported by hand once the base
    // class has moved it.
    QLineEdit::keyPressEvent(event);
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        calcInput();
}

void CDateEdit::keyReleaseEvent(QKeyEvent *event)
{
    // The release of another key ends the stepping too.
    m_heldArrow = 0;
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        event->accept();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CDateEdit::focusInEvent(QFocusEvent *event)
{
    m_lastText = text();
    QLineEdit::focusInEvent(event);
}

void CDateEdit::focusOutEvent(QFocusEvent *event)
{
    m_currentPart = 0;
    QLineEdit::focusOutEvent(event);
}

void CDateEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // At 120 by 24 pixels the button covers x 104 to 119 and y 1 to 22; qMax keeps the height from
    // going negative.
    m_dropButton->setGeometry(width() - 16, 1, 16, qMax(0, height() - 2));
}
