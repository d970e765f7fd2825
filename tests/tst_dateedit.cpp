// The partial-date editor: display formats, partial and negative dates,
// typing (accepted, tolerated and refused input), Up/Down stepping and its
// bounds, the calendar with its current-date choice, the edit marking and
// the packed form its callers store.

#include "testenv.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTimer>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "widgets/dateedit.h"
#include "widgets/massedit.h"

namespace {

// The packed value the entry form stores.
int packed(const CDateEdit &edit)
{
    const QDate d = edit.date();
    return (edit.yearUnknown ? 0 : d.year()) * 65536 + (edit.monthUnknown ? 0 : d.month()) * 256
           + (edit.dayUnknown ? 0 : d.day());
}

// Loads a packed value as the entry form does (arithmetic shift).
void loadPacked(CDateEdit &edit, int value)
{
    // The shift rounds down, so -785151 gives back year -12, and the two masks give month 5 and
    // day 1. A division by 65536 would round towards zero and give -11.
    edit.setDate(value >> 16, (value >> 8) & 255, value & 255);
}

// Puts the cursor at pos the way the user does (a Right key), so that the
// editor handles it.
void cursorTo(CDateEdit &edit, int pos)
{
    // Stops one place short, so that the Right key ends at pos. For pos 0 no key is sent, and the
    // editor sees just the position set by the program.
    edit.setCursorPosition(qMax(0, pos - 1));
    if (pos > 0)
        QTest::keyClick(&edit, Qt::Key_Right);
}

// Runs a key script: digits, letters, "/" and "-" are typed; "<" Backspace,
// ">" Delete, "L" Left, "R" Right, "U" Up, "D" Down.
void play(CDateEdit &edit, const QString &script)
{
    // Capital L, R, U and D are keys here, so a script cannot type those four letters; small
    // letters are typed as they are.
    for (const QChar c : script) {
        switch (c.unicode()) {
        case '<': QTest::keyClick(&edit, Qt::Key_Backspace); break;
        case '>': QTest::keyClick(&edit, Qt::Key_Delete); break;
        case 'L': QTest::keyClick(&edit, Qt::Key_Left); break;
        case 'R': QTest::keyClick(&edit, Qt::Key_Right); break;
        case 'U': QTest::keyClick(&edit, Qt::Key_Up); break;
        case 'D': QTest::keyClick(&edit, Qt::Key_Down); break;
        default: QTest::keyClicks(&edit, QString(c)); break;
        }
    }
}

// One letter each for year, month and day, with a capital for an unknown part: "yMD" means that
// just the year is known.
QString flags(const CDateEdit &edit)
{
    return QString("%1%2%3")
        .arg(edit.yearUnknown ? "Y" : "y")
        .arg(edit.monthUnknown ? "M" : "m")
        .arg(edit.dayUnknown ? "D" : "d");
}

}

// Drives the editor through key, mouse and focus events and reads back text, date and flags. These
// can differ on purpose: while a part is half typed, the text shows the input and the date keeps
// the last value that was accepted.
class TestDateEdit : public QObject
{
    Q_OBJECT

private:
    // Made once for the whole class; it supplies the data folder and the style that the marking
    // test paints with.
    QScopedPointer<CAppSettings> m_settings;
    // Stands for the state of the Ctrl key. Editors get its address, so a test changes the state
    // by writing here and not by sending a modifier.
    bool m_ctrl = false;

    // Must end in a separator, since "images/darrow.png" is appended to it directly.
    QString dataFolder() const { return m_settings->dataFolder; }

private slots:
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
    }

    void init()
    {
        // Runs before each test and each data row, so a Ctrl state set by one row cannot leak into
        // the next.
        m_ctrl = false;
    }

    void newEditor()
    {
        // The constructor without a Ctrl pointer gives a plain editor, which takes no part in
        // marking.
        CDateEdit edit(dataFolder(), nullptr);
        QCOMPARE(edit.text(), QString("2000/01/01"));
        QCOMPARE(edit.date(), QDate(2000, 1, 1));
        QCOMPARE(edit.displayFormat(), QString("YYYY/MM/DD"));
        QCOMPARE(flags(edit), QString("ymd"));
        QCOMPARE(edit.cursorPosition(), 0);
        QVERIFY(!edit.offerCurrentDate);
        QVERIFY(!edit.currentDateChecked);
        QVERIFY(edit.m_dropButton);
        QVERIFY(edit.m_dropButton->styleSheet().contains(dataFolder() + "images/darrow.png"));
        QVERIFY(edit.m_dropButton->styleSheet().contains(dataFolder() + "images/darrowh.png"));
    }

    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("unknown");
        QTest::newRow("MM/dd/yyyy") << "MM/dd/yyyy" << 2012 << 3 << 7 << "03/07/2012" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("dd/MM/yyyy") << "dd/MM/yyyy" << 2012 << 3 << 7 << "07/03/2012" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("yyyy/MM/dd") << "yyyy/MM/dd" << 2012 << 3 << 7 << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("yyyy/dd/MM") << "yyyy/dd/MM" << 2012 << 3 << 7 << "2012/07/03" << QDate(2012, 3, 7) << "ymd";
        // For date(), an unknown month or day counts as 1, so a partial date still gives a valid
        // QDate; just the flags tell it from a real 1 January.
        QTest::newRow("year only") << "YYYY/MM/DD" << 2012 << 0 << 0 << "2012/-/-" << QDate(2012, 1, 1) << "yMD";
        // An unknown year counts as 2000.
        QTest::newRow("month and day") << "MM/dd/yyyy" << 0 << 12 << 24 << "12/24/-" << QDate(2000, 12, 24) << "Ymd";
        QTest::newRow("nothing known") << "MM/dd/yyyy" << 0 << 0 << 0 << "-/-/-" << QDate(2000, 1, 1) << "YMD";
        QTest::newRow("year 12") << "YYYY/MM/DD" << 12 << 5 << 1 << "0012/05/01" << QDate(12, 5, 1) << "ymd";
        QTest::newRow("year -12") << "dd/MM/yyyy" << -12 << 5 << 1 << "01/05/-0012" << QDate(-12, 5, 1) << "ymd";
        QTest::newRow("29 Feb, year unknown") << "YYYY/MM/DD" << 0 << 2 << 29 << "-/02/29" << QDate(2000, 2, 29) << "Ymd";
        QTest::newRow("31 Jan, month unknown") << "YYYY/MM/DD" << 1999 << 0 << 31 << "1999/-/31" << QDate(1999, 1, 31) << "yMd";
        // A day past the end of the month is pulled back to the last one, here from 30 to 28, and
        // stays known. A month out of range, as in the next row, becomes unknown instead.
        QTest::newRow("damaged day: last of month") << "YYYY/MM/DD" << 2011 << 2 << 30 << "2011/02/28" << QDate(2011, 2, 28) << "ymd";
        QTest::newRow("damaged month: unknown") << "YYYY/MM/DD" << 2011 << 13 << 5 << "2011/-/05" << QDate(2011, 1, 5) << "yMd";
        // A format that is not three different full parts joined by slashes is dropped as a whole,
        // and the year-first order is used.
        QTest::newRow("bad format: dashes") << "MM-dd-yyyy" << 2012 << 3 << 7 << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("bad format: empty") << "" << 2012 << 3 << 7 << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("bad format: two parts") << "MM/yyyy" << 2012 << 3 << 7 << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("bad format: short parts") << "M/d/yyyy" << 2012 << 3 << 7 << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("bad format: a part twice") << "MM/MM/yyyy" << 2012 << 3 << 7 << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, unknown);
        CDateEdit edit(dataFolder(), nullptr);
        // The format goes first: a refused format puts the date back to 2000/01/01, so the other
        // order would lose the date of the row.
        edit.setDisplayFormat(format);
        edit.setDate(year, month, day);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.date(), date);
        QCOMPARE(flags(edit), unknown);
    }

    void badFormatResetsDate()
    {
        CDateEdit edit(dataFolder(), nullptr);
        edit.setDisplayFormat("dd/MM/yyyy");
        // The month is unknown here, so the check on the flags shows that the reset makes the
        // parts known again as well.
        edit.setDate(2012, 0, 7);
        edit.setDisplayFormat("dd.MM.yyyy");
        QCOMPARE(edit.text(), QString("2000/01/01"));
        QCOMPARE(edit.date(), QDate(2000, 1, 1));
        QCOMPARE(flags(edit), QString("ymd"));
    }

    void packedRoundTrip_data()
    {
        QTest::addColumn<int>("value");
        QTest::newRow("full") << (2012 << 16 | 3 << 8 | 7);
        QTest::newRow("year only") << 2012 * 65536;
        QTest::newRow("month and day") << (12 << 8 | 24);
        QTest::newRow("none") << 0;
        // Built by multiplication, as shifting a negative number to the left is not portable. The
        // row checks that the borrow from the high part does not disturb month and day.
        QTest::newRow("negative year") << (-12 * 65536 + 5 * 256 + 1);
        QTest::newRow("negative year only") << -44 * 65536;
        QTest::newRow("29 Feb, year unknown") << (2 << 8 | 29);
    }

    void packedRoundTrip()
    {
        QFETCH(int, value);
        CDateEdit edit(dataFolder(), nullptr);
        // Shown in another order than it is packed, since the display format must not affect the
        // stored value.
        edit.setDisplayFormat("MM/dd/yyyy");
        loadPacked(edit, value);
        QCOMPARE(packed(edit), value);
    }

    void setDateWithFlags()
    {
        CDateEdit edit(dataFolder(), nullptr);
        // The three arguments say that year, month and day are known, the reverse of the editor's
        // unknown flags. With false for the month, June is dropped and date() falls back to
        // January.
        edit.setDate(QDate(1987, 6, 15), true, false, true);
        QCOMPARE(edit.text(), QString("1987/-/15"));
        QCOMPARE(edit.date(), QDate(1987, 1, 15));
        edit.setDate(QDate(2012, 2, 29), false, true, true);
        QCOMPARE(edit.text(), QString("-/02/29"));
        QCOMPARE(edit.date(), QDate(2000, 2, 29));
        // An invalid QDate means that nothing is known, and it packs to 0.
        edit.setDate(QDate());
        QCOMPARE(edit.text(), QString("-/-/-"));
        QCOMPARE(packed(edit), 0);
    }

    // Typing. Format YYYY/MM/DD unless the row says otherwise; the script
    // starts with the cursor at the end of the text.
    void typing_data()
    {
        // Three outcomes are covered. Accepted input changes text and date; tolerated input stays
        // visible while date and flags keep the last accepted state; refused input is taken out of
        // the text again.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("unknown");
        const QString ymd = "YYYY/MM/DD";
        // accepted
        QTest::newRow("new day") << ymd << "2012/03/07" << "<<15" << "2012/03/15" << QDate(2012, 3, 15) << "ymd";
        QTest::newRow("dash marks the day unknown at once") << ymd << "2012/03/07" << "<<-" << "2012/03/-" << QDate(2012, 3, 1) << "ymD";
        // Three Left keys go from 10 to 7, just behind the month, and two Backspaces empty it
        // before the dash.
        QTest::newRow("dash for the month") << ymd << "2012/03/07" << "LLL<<-" << "2012/-/07" << QDate(2012, 1, 7) << "yMd";
        // "02012" has five characters but four digits that count, so it passes where "20121" is
        // refused.
        QTest::newRow("leading zeros do not count") << ymd << "2012/03/07" << "LLLLLLLLLL0" << "02012/03/07" << QDate(2012, 3, 7) << "ymd";
        // The Right keys carry the cursor over the slash; leaving the part is what rewrites the
        // text from the date and drops the extra zero.
        QTest::newRow("rebuilt when leaving the part") << ymd << "2012/03/07" << "LLLLLLLLLL0RRRRRR" << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        // Eight Left keys go from 10 to 2. The third Backspace finds nothing to delete, and the
        // single "3" is padded to "03" once the cursor crosses the slash.
        QTest::newRow("padding when leaving the month") << "MM/dd/yyyy" << "03/07/2012" << "LLLLLLLL<<<3R" << "03/07/2012" << QDate(2012, 3, 7) << "ymd";
        // The first "-" marks the year unknown, and the digits after it turn the same character
        // into a minus sign.
        QTest::newRow("negative year") << ymd << "2012/03/07" << "LLLLLL<<<<-12RRR" << "-0012/03/07" << QDate(-12, 3, 7) << "ymd";
        QTest::newRow("29 Feb with the year unknown") << ymd << "-/02/01" << "<<29" << "-/02/29" << QDate(2000, 2, 29) << "Ymd";
        // tolerated
        QTest::newRow("29 Feb 2011 kept while typing") << ymd << "2011/02/01" << "<<29" << "2011/02/29" << QDate(2011, 2, 2) << "ymd";
        // The "2" of "29" was accepted on its own as day 2; "29" then does not exist in 2011.
        // Leaving the part writes back the last accepted day, hence 02 and not 28 or 01.
        QTest::newRow("29 Feb 2011 rebuilt on leaving") << ymd << "2011/02/01" << "<<29LLL" << "2011/02/02" << QDate(2011, 2, 2) << "ymd";
        // The same mechanism with April: after Backspace the day reads "3" and is accepted, and
        // "31" is just tolerated, so the date stays on 3.
        QTest::newRow("31 April kept while typing") << ymd << "2012/04/30" << "<1" << "2012/04/31" << QDate(2012, 4, 3) << "ymd";
        // The first Backspace leaves "0" and the second leaves nothing. Neither is a day, so the 7
        // survives.
        QTest::newRow("empty part kept") << ymd << "2012/03/07" << "<<" << "2012/03/" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("month 0 kept") << ymd << "2012/03/07" << "LLL<0" << "2012/00/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("tolerated input keeps the flags") << ymd << "2012/03/-" << "<" << "2012/03/" << QDate(2012, 3, 1) << "ymD";
        // The dash and the digit together read as -5. That is no day, so the day stays unknown
        // while the text remains.
        QTest::newRow("tolerated -5 in an unknown day") << ymd << "2012/03/-" << "5" << "2012/03/-5" << QDate(2012, 3, 1) << "ymD";
        // refused
        QTest::newRow("letter") << ymd << "2012/03/07" << "a" << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("letter in the year") << ymd << "2012/03/07" << "LLLLLLx" << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("five-digit year") << ymd << "2012/03/07" << "LLLLLL1" << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("five-digit year, MM/dd/yyyy") << "MM/dd/yyyy" << "03/07/2012" << "9" << "03/07/2012" << QDate(2012, 3, 7) << "ymd";
        QTest::newRow("extra slash") << ymd << "2012/03/07" << "/" << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        // Two Left keys put the cursor at 8, right behind the second slash, so Backspace would
        // merge month and day.
        QTest::newRow("deleted slash") << ymd << "2012/03/07" << "LL<" << "2012/03/07" << QDate(2012, 3, 7) << "ymd";
        // "013" counts as 13 without its leading zero. It is refused at once, unlike 00 in the
        // month, which could still become valid.
        QTest::newRow("month 13") << ymd << "2012/01/07" << "LLL3" << "2012/01/07" << QDate(2012, 1, 7) << "ymd";
        // The first "3" is accepted and stays; just the second one is taken back, so the text ends
        // as the unpadded "3".
        QTest::newRow("day 33") << ymd << "2012/01/03" << "<<33" << "2012/01/3" << QDate(2012, 1, 3) << "ymd";
        // The limit for typing is 31 whatever the month: 32 is refused, while 31 in April is
        // tolerated.
        QTest::newRow("day 32 exactly") << ymd << "2012/01/03" << "<<32" << "2012/01/3" << QDate(2012, 1, 3) << "ymd";
        // Despite its name this row is accepted: "031" reads as 31, and the text keeps the zero
        // until the part is left.
        QTest::newRow("leading zero in the day") << ymd << "2012/01/03" << "1" << "2012/01/031" << QDate(2012, 1, 31) << "ymd";
        QTest::newRow("three-digit day") << ymd << "2012/01/13" << "1" << "2012/01/13" << QDate(2012, 1, 13) << "ymd";
        QTest::newRow("sign inside the day") << ymd << "2012/01/03" << "L+" << "2012/01/03" << QDate(2012, 1, 3) << "ymd";
        QTest::newRow("blank") << ymd << "2012/01/03" << " " << "2012/01/03" << QDate(2012, 1, 3) << "ymd";
    }

    void typing()
    {
        QFETCH(QString, format);
        QFETCH(QString, start);
        QFETCH(QString, script);
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, unknown);

        CDateEdit edit(dataFolder(), nullptr);
        edit.setDisplayFormat(format);
        // Load the start text the way the user would see it.
        const QStringList parts = start.split('/');
        // Upper case makes "yyyy" and "dd" comparable with the part names used below; whatever is
        // neither year nor month is taken as the day.
        const QStringList order = format.toUpper().split('/');
        int y = 0, m = 0, d = 0;
        for (int i = 0; i < 3; ++i) {
            // A lone dash becomes 0, the value that setDate takes as unknown.
            const int v = parts.at(i) == "-" ? 0 : parts.at(i).toInt();
            if (order.value(i) == "YYYY")
                y = v;
            else if (order.value(i) == "MM")
                m = v;
            else
                d = v;
        }
        edit.setDate(y, m, d);
        // Makes sure that the row starts from the text it names; otherwise the Left keys in the
        // script would count from a wrong place.
        QCOMPARE(edit.text(), start);
        // As the user does it: the editor sees the cursor arrive at the end.
        cursorTo(edit, edit.text().size());
        play(edit, script);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.date(), date);
        QCOMPARE(flags(edit), unknown);
    }

    void refusedKeepsCursor()
    {
        CDateEdit edit(dataFolder(), nullptr);
        edit.setDate(2012, 3, 7);
        // Position 6 lies inside the month. Putting the old text back with setText() would send
        // the cursor to the end, so the editor has to restore the position as well.
        cursorTo(edit, 6);
        QCOMPARE(edit.cursorPosition(), 6);
        QTest::keyClicks(&edit, "q");
        QCOMPARE(edit.text(), QString("2012/03/07"));
        QCOMPARE(edit.cursorPosition(), 6);
    }

    void emptyText()
    {
        // Selecting everything and deleting it leaves the editor empty while
        // the date keeps its value; the next character brings the text back.
        CDateEdit edit(dataFolder(), nullptr);
        edit.setDate(2012, 3, 7);
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        QCOMPARE(edit.text(), QString());
        QCOMPARE(edit.date(), QDate(2012, 3, 7));
        // With no text there is no part to step, so Up must leave both text and date alone.
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(edit.text(), QString());
        // The digit itself is not kept: it brings back the text of the remembered date.
        QTest::keyClicks(&edit, "5");
        QCOMPARE(edit.text(), QString("2012/03/07"));
        QCOMPARE(edit.date(), QDate(2012, 3, 7));
    }

    void programDateIsTheFallback()
    {
        // A date set while the editor has the focus is what a refused
        // keystroke returns to (not the text from before).
        CDateEdit edit(dataFolder(), nullptr);
        edit.setDate(2012, 3, 7);
        // Sent by hand because the editor is not shown and gets no real focus. The date then
        // changes after the focus event, so a text remembered at that event would be out of date.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &in);
        edit.setDate(1999, 12, 31);
        QTest::keyClicks(&edit, "x");
        QCOMPARE(edit.text(), QString("1999/12/31"));
        QTest::keyClick(&edit, Qt::Key_Left);
        QCOMPARE(edit.date(), QDate(1999, 12, 31));
    }

    // Up and Down on the part under the cursor.
    void stepping_data()
    {
        // The cursor column selects the part in year-first order: 2 is in the year, 6 in the month
        // and 9 in the day.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        // format YYYY/MM/DD
        QTest::newRow("day up") << "2012/01/30" << 9 << "U" << "2012/01/31";
        // A step past the limit does nothing: it neither wraps round to 1 nor carries into the
        // month.
        QTest::newRow("day 31 of January up") << "2012/01/31" << 9 << "U" << "2012/01/31";
        QTest::newRow("day 31 of January down") << "2012/01/31" << 9 << "D" << "2012/01/30";
        QTest::newRow("day 1 down") << "2012/01/01" << 9 << "D" << "2012/01/01";
        // The limit for the day follows month and year; in February 2011 it is 28.
        QTest::newRow("day 29 of February 2011 up") << "2011/02/28" << 9 << "U" << "2011/02/28";
        QTest::newRow("month 12 up") << "2012/12/05" << 6 << "U" << "2012/12/05";
        QTest::newRow("month 12 down") << "2012/12/05" << 6 << "D" << "2012/11/05";
        QTest::newRow("month 1 down") << "2012/01/05" << 6 << "D" << "2012/01/05";
        QTest::newRow("year 9999 up") << "9999/01/05" << 2 << "U" << "9999/01/05";
        QTest::newRow("year 9998 up") << "9998/01/05" << 2 << "U" << "9999/01/05";
        // Year 0 stands for unknown, so stepping down stops at 1 and does not cross into the
        // negative years.
        QTest::newRow("year 1 down") << "0001/01/05" << 2 << "D" << "0001/01/05";
        QTest::newRow("year 2 down") << "0002/01/05" << 2 << "D" << "0001/01/05";
        // For a negative year, down means further from zero: -5 becomes -6.
        QTest::newRow("negative year down") << "-0005/01/05" << 2 << "D" << "-0006/01/05";
        // An unknown part has no value to count from and stays a dash.
        QTest::newRow("unknown month up") << "2012/-/05" << 6 << "U" << "2012/-/05";
        QTest::newRow("unknown year down") << "-/03/05" << 1 << "D" << "-/03/05";
        // Three steps up and one down: 5 + 3 - 1 = 7.
        QTest::newRow("repeated") << "2012/03/05" << 9 << "UUUD" << "2012/03/07";
    }

    void stepping()
    {
        QFETCH(QString, start);
        QFETCH(int, cursor);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        CDateEdit edit(dataFolder(), nullptr);
        const QStringList parts = start.split('/');
        // toInt() accepts padded and signed text, so "0001" gives 1 and "-0005" gives -5; just a
        // dash alone means unknown.
        auto value = [](const QString &p) { return p == "-" ? 0 : p.toInt(); };
        edit.setDate(value(parts.at(0)), value(parts.at(1)), value(parts.at(2)));
        QCOMPARE(edit.text(), start);
        cursorTo(edit, cursor);
        play(edit, keys);
        QCOMPARE(edit.text(), text);
    }

    void focusOutStepsFirstPart()
    {
        CDateEdit edit(dataFolder(), nullptr);
        edit.setDisplayFormat("MM/dd/yyyy");
        edit.setDate(2012, 3, 7);
        // Position 8 is in the year, the last part in this format. Stepping it first shows that
        // the editor had remembered a part other than the first.
        cursorTo(edit, 8);
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(edit.text(), QString("03/07/2013"));
        // Losing the focus must make the editor forget the part under the cursor. sendEvent()
        // delivers at once, so the next key already meets the new state.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &out);
        // The first Up after focus comes back steps the first displayed part.
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(edit.text(), QString("04/07/2013"));
    }

    void readOnlyDoesNotStep()
    {
        CDateEdit edit(dataFolder(), nullptr);
        edit.setDate(2012, 3, 7);
        edit.setReadOnly(true);
        // Moving the cursor still works in a read-only editor, so the Up key does have a part it
        // could step.
        cursorTo(edit, 9);
        QTest::keyClick(&edit, Qt::Key_Up);
        QCOMPARE(edit.text(), QString("2012/03/07"));
    }

    // ---- marking ----

    void marking_data()
    {
        // The property reads "false" for one item, "true" for several items not yet changed, and
        // "true|edited" once marked. "emits" counts signalMouseClickEv, which comes with a mark
        // being set or taken back.
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("emits");
        QTest::newRow("one item: typing") << "type" << false << "false" << "false" << 0;
        QTest::newRow("typing marks") << "type" << false << "true" << "true|edited" << 1;
        QTest::newRow("a refused keystroke still marks") << "letter" << false << "true" << "true|edited" << 1;
        QTest::newRow("delete marks") << "delete" << false << "true" << "true|edited" << 1;
        // The cursor is at the end, so Delete has nothing to remove, and with Ctrl held it must
        // not mark either.
        QTest::newRow("ctrl+delete at the end: no mark") << "delete" << true << "true" << "true" << 0;
        QTest::newRow("ctrl-click takes back") << "click" << true << "true|edited" << "true" << 1;
        QTest::newRow("plain click keeps") << "click" << false << "true" << "true" << 0;
        QTest::newRow("stepping marks") << "up" << false << "true" << "true|edited" << 1;
        QTest::newRow("a refused step does not mark") << "upmax" << false << "true" << "true" << 0;
        QTest::newRow("picking a day marks") << "pick" << false << "true" << "true|edited" << 1;
        QTest::newRow("one item: pick") << "pick" << false << "false" << "false" << 0;
    }

    void marking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, emits);

        QWidget host;
        host.resize(300, 100);
        // The last argument can name another widget that carries the mark; null leaves the mark on
        // the editor itself.
        CDateEdit *edit = new CDateEdit(dataFolder(), &m_ctrl, &host, nullptr);
        edit->setGeometry(10, 10, 200, 24);
        m_settings->style->setWidgetStyle(edit, 5, 10);
        // "upmax" starts at year 9999, so its Up key is refused.
        edit->setDate(event == "upmax" ? 9999 : 2012, 3, 7);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host, kPkEventCeilingMs));
        edit->setProperty(kMassEditProperty, start);
        // Applies the look for the property just set; the colour check at the end reads the
        // painted editor.
        restyleWidget(edit);
        edit->setCursorPosition(edit->text().size());
        // Both spies are created after the setup, so they count just what the event itself causes.
        QSignalSpy marked(edit, &CDateEdit::signalMouseClickEv);
        QSignalSpy popup(edit, &CDateEdit::signalPopup);

        // The key and mouse events below carry no modifier even in the Ctrl rows, since the editor
        // learns about Ctrl through this variable.
        m_ctrl = ctrl;
        if (event == "type") {
            QTest::keyClick(edit, Qt::Key_Backspace, Qt::NoModifier);
            QTest::keyClicks(edit, "9");
        } else if (event == "letter") {
            QTest::keyClicks(edit, "k");
        } else if (event == "delete") {
            QTest::keyClick(edit, Qt::Key_Delete);
        } else if (event == "click") {
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
        } else if (event == "up" || event == "upmax") {
            cursorTo(*edit, 2);
            // cursorTo() sends a Right key of its own; clearing the spy leaves the count to the Up
            // key alone.
            marked.clear();
            QTest::keyClick(edit, Qt::Key_Up);
        } else if (event == "pick") {
            // Posted: it runs at the first turn of the calendar's own loop,
            // whenever that comes; no clock is involved.
            QTimer::singleShot(0, edit, [&]() {
                QWidget *menu = QApplication::activePopupWidget();
                QVERIFY(menu);
                QCalendarWidget *calendar = menu->findChild<QCalendarWidget *>();
                QVERIFY(calendar);
                // Emits the calendar's signal directly, which avoids working out where that day is
                // drawn.
                emit calendar->clicked(QDate(2015, 8, 9));
            });
            // Returns after the calendar has closed, so the picked date can be checked on the next
            // line.
            edit->m_dropButton->click();
            QCOMPARE(edit->text(), QString("2015/08/09"));
        }

        QCOMPARE(edit->property(kMassEditProperty).toString(), end);
        if (event == "type") // Backspace and the digit both mark
            QCOMPARE(marked.count() > 0, emits > 0);
        else
            QCOMPARE(marked.count(), emits);
        if (event == "click")
            QCOMPARE(popup.count(), 1);
        // Column 170 lies right of the text and left of the drop button, so it shows plain
        // background. Grey C0C0C0 must appear exactly when the property ends as "true": both
        // "false" and "true|edited" need another colour.
        const QColor colour = edit->grab().toImage().pixelColor(170, 12);
        QCOMPARE(colour == QColor(0xC0, 0xC0, 0xC0), end == "true");
    }

    void markingElsewhere()
    {
        // The owner carries the mark; the plain editor never marks.
        QWidget owner;
        owner.setProperty(kMassEditProperty, "true");
        CDateEdit edit(dataFolder(), &m_ctrl, nullptr, &owner);
        edit.setDate(2012, 3, 7);
        // The letter is refused as input but still marks, and the mark goes to the owner; the
        // editor must not gain the property itself.
        QTest::keyClicks(&edit, "x");
        QCOMPARE(owner.property(kMassEditProperty).toString(), QString("true|edited"));
        QVERIFY(!edit.property(kMassEditProperty).isValid());

        CDateEdit plain(dataFolder(), nullptr);
        // Even with the property set on it, an editor built without a Ctrl pointer must not mark,
        // and a click must not emit signalPopup.
        plain.setProperty(kMassEditProperty, "true");
        QSignalSpy popup(&plain, &CDateEdit::signalPopup);
        QTest::keyClicks(&plain, "x");
        QTest::keyClick(&plain, Qt::Key_Delete);
        QTest::mouseClick(&plain, Qt::LeftButton);
        QCOMPARE(plain.property(kMassEditProperty).toString(), QString("true"));
        QCOMPARE(popup.count(), 0);
    }

    // ---- calendar ----

    void calendarCurrentDate_data()
    {
        // "tick" is what the user leaves in the box, and "checkedAfter" is what the editor must
        // hold once the calendar has closed.
        QTest::addColumn<bool>("offer");
        QTest::addColumn<bool>("checkedBefore");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("checkedAfter");
        // Starts as checked although the choice is not offered: the hidden box must not overwrite
        // the stored state.
        QTest::newRow("not offered") << false << true << "" << false << true;
        QTest::newRow("untick") << true << true << "" << false << false;
        QTest::newRow("tick") << true << false << "Heute" << true << true;
        QTest::newRow("leave as it is") << true << true << "" << true << true;
    }

    void calendarCurrentDate()
    {
        QFETCH(bool, offer);
        QFETCH(bool, checkedBefore);
        QFETCH(QString, label);
        QFETCH(bool, tick);
        QFETCH(bool, checkedAfter);
        CDateEdit edit(dataFolder(), nullptr);
        edit.resize(200, 24);
        edit.setDate(2012, 3, 7);
        // These three are set before the click, because the calendar takes them over when it
        // opens.
        edit.offerCurrentDate = offer;
        edit.currentDateChecked = checkedBefore;
        edit.currentDateText = label;
        // Guards against a silent pass: if the callback did not reach its end, the checks in it
        // would prove nothing.
        bool seen = false;
        // Posted: it runs at the first turn of the calendar's own loop,
        // whenever that comes; no clock is involved.
        QTimer::singleShot(0, &edit, [&]() {
            QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QCalendarWidget *calendar = menu->findChild<QCalendarWidget *>();
            QCheckBox *check = menu->findChild<QCheckBox *>();
            QVERIFY(calendar && check);
            QCOMPARE(calendar->selectedDate(), QDate(2012, 3, 7));
            // The box exists in both cases and is just hidden when not offered, which is why it is
            // looked up unconditionally.
            QCOMPARE(check->isVisibleTo(menu), offer);
            if (offer) {
                QCOMPARE(check->isChecked(), checkedBefore);
                QCOMPARE(check->text(), label.isEmpty() ? QString("Current date") : label);
                // The box is a strip 20 pixels high below the calendar, indented by 5, and the
                // menu grows by the same 20.
                QCOMPARE(check->geometry(),
                         QRect(5, calendar->height(), calendar->width() - 5, 20));
                QCOMPARE(menu->height(), calendar->height() + 20);
                check->setChecked(tick);
            } else {
                QCOMPARE(menu->height(), calendar->height());
            }
            seen = true;
            // Closing the menu ends its loop, which lets the click() below return.
            menu->close();
        });
        edit.m_dropButton->click();
        QVERIFY(seen);
        // The state of the box comes back even though no day was picked.
        QCOMPARE(edit.currentDateChecked, checkedAfter);
        // Dismissed without a pick: the date is unchanged.
        QCOMPARE(edit.text(), QString("2012/03/07"));
    }

    void calendarPick()
    {
        CDateEdit edit(dataFolder(), nullptr);
        edit.setDisplayFormat("dd/MM/yyyy");
        edit.setDate(0, 0, 0);
        // Stored in the callback and compared later, when the calendar has closed.
        QDate shown;
        // Posted: it runs at the first turn of the calendar's own loop,
        // whenever that comes; no clock is involved.
        QTimer::singleShot(0, &edit, [&]() {
            QWidget *menu = QApplication::activePopupWidget();
            QVERIFY(menu);
            QCalendarWidget *calendar = menu->findChild<QCalendarWidget *>();
            QVERIFY(calendar);
            shown = calendar->selectedDate();
            emit calendar->clicked(QDate(1975, 11, 2));
        });
        edit.m_dropButton->click();
        // All parts unknown: the calendar keeps its own selection (today).
        QCOMPARE(shown, QDate::currentDate());
        // Picking a day must close the calendar by itself; the callback does not do it here.
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(edit.text(), QString("02/11/1975"));
        // A pick makes the three parts known, although they were all unknown before.
        QCOMPARE(flags(edit), QString("ymd"));
        QCOMPARE(packed(edit), 1975 * 65536 + 11 * 256 + 2);
    }

    void dropButtonGeometry()
    {
        CDateEdit edit(dataFolder(), nullptr);
        edit.resize(200, 24);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit, kPkEventCeilingMs));
        // The button is 16 wide at the right edge, 200 - 16 = 184, with one pixel left free above
        // and below: 24 - 2 = 22.
        QCOMPARE(edit.m_dropButton->geometry(), QRect(184, 1, 16, 22));
        // At height 1 the same sum would give -1, so the height has to stop at 0.
        edit.resize(10, 1);
        QCOMPARE(edit.m_dropButton->height(), 0);
    }
};

PK_TEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
