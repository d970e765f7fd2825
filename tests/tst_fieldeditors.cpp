// The field editors of the entry form and their edit marking while several
// items are edited: for every editor a table of event, Ctrl flag, starting
// mark, resulting mark and look (grey "#C0C0C0" exactly for "true"); then
// the rating mapping and its safe limits, the string list's trimming and
// limit, the location edits, number texts that survive a fill and save, and
// bad input.

#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "dialogs/categorymanager.h"
#include "widgets/combobox.h"
#include "collection/datafile.h"
#include "widgets/elistwidget.h"
#include "dialogs/formuladlg.h"
#include "fieldeditors/formulawidget.h"
#include "dialogs/infodlgwin.h"
#include "widgets/lineedit.h"
#include "fieldeditors/locationwidget.h"
#include "widgets/massedit.h"
#include "seams/modaldriver.h"
#include "fieldeditors/ratingwidget.h"
#include "dialogs/slmanager.h"
#include "fieldeditors/textedit.h"
#include "fieldeditors/timeedit.h"
#include "seams/uiseam.h"

// Sends synthesised key and mouse events to the entry form's editors, or calls their slots
// directly, and checks the mark, values and geometry left behind. A marking test builds an editor
// in a shown host, fills it, names its mark with setMark, and only then sets the shared flag
// m_ctrl and sends the event; markOf and colourAt read the result. That order matters, since
// filling an editor can itself set the mark. The flag, the settings and the data file belong to
// the test object and are lent to editors by pointer, while scripted answers and recorded calls
// are cleared around each test run.
typedef CInfoDlgWin::sAnswer Answer;

namespace {

// Compared for exact equality with one grabbed pixel, so each sample point has to lie on plain
// background, clear of text, frames and buttons.
const QColor kGrey(0xC0, 0xC0, 0xC0);

// The mark text a table row names: "-" stands for no property at all.
void setMark(QWidget *widget, const QString &mark)
{
    // An invalid QVariant removes a dynamic property in Qt. That differs from an empty string,
    // which would remain as a valid value.
    if (mark == QLatin1String("-"))
        widget->setProperty(kMassEditProperty, QVariant());
    else
        widget->setProperty(kMassEditProperty, mark);
    // Qt does not evaluate property selectors of a style sheet again when a dynamic property
    // changes, so without this step the widget would keep the colour of its former mark.
    restyleWidget(widget);
}

// Inverse of setMark: a property that was never set, or was removed, reads as "-", so tables can
// tell "no mark" from the mark "false".
QString markOf(const QWidget *widget)
{
    const QVariant value = widget->property(kMassEditProperty);
    return value.isValid() ? value.toString() : QStringLiteral("-");
}

// The colour the widget shows at a point (style sheets applied).
QColor colourAt(QWidget *widget, const QPoint &at)
{
    // Renders the widget itself with its children instead of reading the screen, so other windows
    // cannot disturb the colour. The point is in the widget's own coordinates.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(at);
}

// Sends a full click without keyboard modifiers. Ctrl is told to the editors through the flag
// m_ctrl, not through the event, so a "ctrl-click" row differs from a plain one just in that flag.
void press(QWidget *widget, Qt::MouseButton button, const QPoint &at)
{
    QTest::mousePress(widget, button, Qt::NoModifier, at);
    QTest::mouseRelease(widget, button, Qt::NoModifier, at);
}

}

// QtTest runs the private slots in the order they are declared. A slot named like a test plus
// "_data" supplies its rows, and init and cleanup run around each row, so rows do not share a
// host.
class TestFieldEditors : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order: the host with its editors first, then the file, then
    // the settings. The file and several editors are given a pointer to the settings, so keep the
    // settings declared first.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_file;
    QScopedPointer<QWidget> m_host;
    // The Ctrl state as the editors see it. They get its address, so they both read it and may
    // clear it: a key release in CTextEdit does, and so does an action that opens a dialog.
    bool m_ctrl = false;

    CAppStyle *style() { return m_settings->style; }

    // A shown, empty host: each test puts its editor into it.
    QWidget *host()
    {
        // The reset deletes the former host together with the editors in it, so a test should call
        // this once and keep no pointer from an earlier call.
        m_host.reset(new QWidget);
        m_host->resize(400, 300);
        m_host->show();
        return m_host.data();
    }

    void showAndWait(QWidget *widget)
    {
        // A child added to a parent that is already visible stays hidden until it is shown itself,
        // hence the explicit show. The wait is on the top-level window, because only that one is
        // exposed by the window system. On a timeout QVERIFY leaves just this helper, so the
        // caller runs on with the failure recorded.
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget->window()));
    }

    // Adds the common columns of every marking table.
    static void markingColumns()
    {
        // The values of a row are streamed in the order the columns were added. Tables with
        // further columns add them after this call, so their values come last in each row.
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
    }

private slots:
    // Runs once before the first test. The settings must exist before the file, which is handed a
    // pointer to them. Both then live through all tests, so a test that depends on a state in them
    // has to set it first, as tagsMarking does with the modified flag.
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
        // A fixed scale keeps sizes that derive from it the same in each run.
        m_settings->textScale = 1.0;
        m_file.reset(new CDataFile(nullptr, m_settings.data()));
    }

    // Runs before each row. A flag left set by the former row, such as a Ctrl-click that stopped
    // an action, would otherwise turn the next plain click into a Ctrl-click.
    void init()
    {
        m_ctrl = false;
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // Runs after each row, after a failed one too. The host goes first, so the editors are deleted
    // while the flag, the file and the settings they point to still exist.
    void cleanup()
    {
        m_host.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- CLineEdit ----

    void lineEditMarking_data()
    {
        markingColumns();
        QTest::addColumn<bool>("readOnly");
        // Counts signalMouseClickEv for one event. For "type" it is the count for each character,
        // and the test doubles it because two are typed.
        QTest::addColumn<int>("emits");
        // event, ctrl, start, end, read-only, signalMouseClickEv count
        QTest::newRow("one item: typing") << "type" << false << "false" << "false" << false << 0;
        // The mark "false" belongs to a single edited item: neither typing, Ctrl-click nor Delete
        // may change it or send the signal.
        QTest::newRow("one item: ctrl-click") << "click" << true << "false" << "false" << false << 0;
        QTest::newRow("one item: delete") << "delete" << false << "false" << "false" << false << 0;
        QTest::newRow("no mark: typing") << "type" << false << "-" << "-" << false << 0;
        QTest::newRow("typing marks") << "type" << false << "true" << "true|edited" << false << 1;
        QTest::newRow("typing with ctrl marks") << "type" << true << "true" << "true|edited" << false << 1;
        QTest::newRow("ctrl-click takes back") << "click" << true << "true|edited" << "true" << false << 1;
        // The signal reports the Ctrl-click itself, not a change of mark: it comes once even
        // though the mark is "true" before and after.
        QTest::newRow("ctrl-click on untouched") << "click" << true << "true" << "true" << false << 1;
        QTest::newRow("plain click keeps untouched") << "click" << false << "true" << "true" << false << 0;
        QTest::newRow("plain click keeps edited") << "click" << false << "true|edited" << "true|edited" << false << 0;
        QTest::newRow("right ctrl-click does nothing") << "rightclick" << true << "true|edited" << "true|edited" << false << 0;
        // Nothing can be deleted in an empty field, so QLineEdit reports no edit. The mark must
        // therefore come from the key press itself; that is how a user empties a field for several
        // items at once.
        QTest::newRow("backspace in empty field") << "backspace" << false << "true" << "true|edited" << false << 1;
        QTest::newRow("delete in empty field") << "delete" << false << "true" << "true|edited" << false << 1;
        // With the Ctrl flag set the key is not taken as an edit. Typed characters differ: in the
        // row "typing with ctrl marks" they mark in spite of the flag.
        QTest::newRow("ctrl+backspace: no mark") << "backspace" << true << "true" << "true" << false << 0;
        // A read-only line cannot be edited, so the key that marks an empty writable field has to
        // leave this one alone.
        QTest::newRow("delete on read-only line") << "delete" << false << "true" << "true" << true << 0;
        QTest::newRow("other key does not mark") << "left" << false << "true" << "true" << false << 0;
    }

    void lineEditMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, readOnly);
        QFETCH(int, emits);

        CLineEdit *edit = new CLineEdit(host());
        // The line does not own the flag. It keeps the address, so a later change of m_ctrl is
        // seen by the next event without another call.
        edit->m_ctrlFlag = &m_ctrl;
        // The owner is the widget that carries the mark. Here the line is its own owner;
        // lineEditOwnerElsewhere covers the other case.
        edit->m_owner = edit;
        // Typing reaches the mark through this connection. Qt sends textEdited for input by the
        // user but not for setText, so filling the line by code does not mark it this way.
        connect(edit, &QLineEdit::textEdited, edit, &CLineEdit::slotEditText);
        // The width of 200 leaves the sample point (190, 12) near the right end free of the few
        // characters typed at the left.
        edit->setGeometry(10, 10, 200, 24);
        edit->setReadOnly(readOnly);
        style()->setWidgetStyle(edit, 5, 10);
        showAndWait(edit);
        setMark(edit, start);
        // The spies are made after the mark is set, so they count what the event causes and
        // nothing from the preparation.
        QSignalSpy marked(edit, &CLineEdit::signalMouseClickEv);
        QSignalSpy popup(edit, &CLineEdit::signalPopup);

        m_ctrl = ctrl;
        if (event == "type")
            QTest::keyClicks(edit, "ab");
        else if (event == "click")
            press(edit, Qt::LeftButton, QPoint(20, 12));
        else if (event == "rightclick")
            press(edit, Qt::RightButton, QPoint(20, 12));
        else if (event == "delete")
            QTest::keyClick(edit, Qt::Key_Delete);
        else if (event == "backspace")
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (event == "left")
            QTest::keyClick(edit, Qt::Key_Left);

        QCOMPARE(markOf(edit), end);
        // Typing "ab" is two edits with one signal each: emits 1 gives min(2, 2) = 2, and emits 0
        // gives 0. The other events happen once, so their count is taken as it stands.
        QCOMPARE(marked.count(), event == "type" ? qMin(emits * 2, 2) : emits);
        // Matches "click" and "rightclick" alike: signalPopup comes once for each, whatever the
        // button, the Ctrl flag or the mark.
        if (event.endsWith("click"))
            QCOMPARE(popup.count(), 1);
        // The look follows the mark at once.
        QCOMPARE(colourAt(edit, QPoint(190, 12)) == kGrey, end == "true");
    }

    void lineEditOwnerElsewhere()
    {
        // The line marks its owner, not itself.
        QWidget *owner = host();
        CLineEdit *edit = new CLineEdit(owner);
        edit->m_ctrlFlag = &m_ctrl;
        edit->m_owner = owner;
        connect(edit, &QLineEdit::textEdited, edit, &CLineEdit::slotEditText);
        // Just the owner gets a mark. The line's own property stays unset, so a mark written to
        // the wrong widget fails both checks below.
        setMark(owner, "true");
        QTest::keyClicks(edit, "x");
        QCOMPARE(markOf(owner), QString("true|edited"));
        QCOMPARE(markOf(edit), QString("-"));
    }

    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.5") << 12.5 << "12.5";
        QTest::newRow("3") << 3.0 << "3";
        QTest::newRow("100") << 100.0 << "100";
        // The exponent is written with at least two digits, so 1e-7 becomes "1e-07".
        QTest::newRow("1e-7") << 1e-7 << "1e-07";
        QTest::newRow("negative") << -33.8567844 << "-33.8567844";
        // The sum of 0.1 and 0.2 is not the double nearest to 0.3. It takes 17 significant digits
        // to name it, so a shorter text such as "0.3" would read back as another number.
        QTest::newRow("many digits") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large") << 123456789.125 << "123456789.125";
        QTest::newRow("zero") << 0.0 << "0";
    }

    void numberTexts()
    {
        // Filling with the shortest exact text and reading back keeps the value.
        QFETCH(double, value);
        QFETCH(QString, text);
        CLineEdit edit;
        edit.setNumber(value);
        QCOMPARE(edit.text(), text);
        // QCOMPARE allows doubles a tiny relative difference, so it would accept 0.3 for
        // 0.30000000000000004. The text check above is what pins down the last digits.
        QCOMPARE(edit.number(), value);
    }

    void numberBadInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("letters") << "abc" << 0.0;
        // The whole text must be a number: leading digits are not taken, so the result is 0 and
        // not 12.
        QTest::newRow("letters after digits") << "12abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blank") << "   " << 0.0;
        // A comma is not accepted as the decimal sign, nor skipped as a group sign: the result is
        // 0, neither 1.5 nor 15.
        QTest::newRow("comma decimal") << "1,5" << 0.0;
        QTest::newRow("plain") << "42" << 42.0;
    }

    void numberBadInput()
    {
        QFETCH(QString, typed);
        QFETCH(double, value);
        CLineEdit edit;
        edit.setText(typed);
        // A text that is no number reads as 0, so a caller cannot tell it from a typed "0" by the
        // value alone.
        QCOMPARE(edit.number(), value);
    }

    // ---- CTextEdit ----

    void textEditMarking_data()
    {
        markingColumns();
        QTest::newRow("one item: typing") << "type" << false << "false" << "false";
        QTest::newRow("typing marks") << "type" << false << "true" << "true|edited";
        // The text stays the same here; the moved cursor alone is enough to mark. So any code that
        // moves the cursor after the mark is set can mark the editor too.
        QTest::newRow("click moving the cursor marks") << "click" << false << "true" << "true|edited";
        QTest::newRow("ctrl-click keeps untouched") << "click" << true << "true" << "true";
        QTest::newRow("ctrl-click takes back") << "click" << true << "true|edited" << "true";
        // The cursor cannot move and no text goes, so the mark has to come from the key press, as
        // with the empty CLineEdit.
        QTest::newRow("backspace at start marks") << "backspace" << false << "true" << "true|edited";
        QTest::newRow("ctrl+backspace at start: no mark") << "backspace" << true << "true" << "true";
        // Unlike CLineEdit, where the left arrow leaves the mark alone, this editor takes the
        // cursor movement as an edit.
        QTest::newRow("arrow key marks") << "left" << false << "true" << "true|edited";
        QTest::newRow("no mark: typing") << "type" << false << "-" << "-";
    }

    void textEditMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);

        CTextEdit *edit = new CTextEdit(&m_ctrl, host(), m_file.data());
        edit->setGeometry(10, 10, 300, 120);
        style()->setWidgetStyle(edit, 5, 10);
        edit->setPlainText("Hello world");
        QTextCursor cursor = edit->textCursor();
        // Backspace needs the start, where it has nothing to delete. The other events begin at the
        // end, so that a click near the first letter or the left arrow really moves the cursor.
        cursor.movePosition(event == "backspace" ? QTextCursor::Start : QTextCursor::End);
        edit->setTextCursor(cursor);
        showAndWait(edit);
        // Set after the text and the cursor are in place, as a cursor move under the mark "true"
        // would already give "true|edited".
        setMark(edit, start);

        m_ctrl = ctrl;
        if (event == "type") {
            QTest::keyClicks(edit, "ab");
        } else if (event == "click") {
            // In a scroll area the viewport receives the mouse, not the frame around it. The point
            // (8, 8) is near the start of the text while the cursor stands at its end.
            press(edit->viewport(), Qt::LeftButton, QPoint(8, 8));
        } else if (event == "backspace") {
            // Press without release: a key release clears m_ctrl, as textEditKeyReleaseClearsCtrl
            // shows, and the row with Ctrl is about the press alone.
            QTest::keyPress(edit, Qt::Key_Backspace);
        } else if (event == "left") {
            QTest::keyPress(edit, Qt::Key_Left);
        }

        QCOMPARE(markOf(edit), end);
        // The point (280, 100) of the 300 by 120 editor lies below and to the right of the single
        // line of text.
        QCOMPARE(colourAt(edit, QPoint(280, 100)) == kGrey, end == "true");
    }

    void textEditKeyReleaseClearsCtrl()
    {
        CTextEdit edit(&m_ctrl, nullptr, m_file.data());
        m_ctrl = true;
        // The release of an ordinary key clears the flag too, not just that of Ctrl. A flag whose
        // own key release went to another window is thus not left set after the next key.
        QTest::keyRelease(&edit, Qt::Key_A);
        QVERIFY(!m_ctrl);
        // Without a flag nothing breaks.
        CTextEdit bare(nullptr, nullptr, nullptr);
        // The typed letter must still arrive with a null flag, so the key handling has to pass the
        // event on and test the pointer before using it.
        QTest::keyClick(&bare, Qt::Key_A);
        QCOMPARE(bare.toPlainText(), QString("a"));
    }

    void textEditReady_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("edited") << "true|edited" << "true";
        QTest::newRow("untouched") << "true" << "true";
        QTest::newRow("one item") << "false" << "false";
        QTest::newRow("none") << "-" << "-";
    }

    void textEditReady()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        CTextEdit edit(&m_ctrl, nullptr, nullptr);
        setMark(&edit, start);
        // Called once the form has filled the editor: it turns "true|edited" back into "true" and
        // leaves the others, an absent mark included, as they are.
        edit.ready();
        QCOMPARE(markOf(&edit), end);
        // CTimeEdit has to keep the same rule, so it runs through the same four rows.
        CTimeEdit time(&m_ctrl, nullptr);
        setMark(&time, start);
        time.ready();
        QCOMPARE(markOf(&time), end);
    }

    // ---- CTimeEdit ----

    void timeEditMarking_data()
    {
        markingColumns();
        QTest::newRow("one item: time set") << "settime" << false << "false" << "false";
        // Changing the time by code marks as well, not just input by the user. A form therefore
        // has to call ready after it has filled the editor.
        QTest::newRow("time change marks") << "settime" << false << "true" << "true|edited";
        // The time does change to 11:45 in this row; the Ctrl flag just keeps that change from
        // marking.
        QTest::newRow("time change with ctrl: no mark") << "settime" << true << "true" << "true";
        QTest::newRow("stepping marks") << "up" << false << "true" << "true|edited";
        QTest::newRow("ctrl-click takes back") << "click" << true << "true|edited" << "true";
        QTest::newRow("plain click keeps") << "click" << false << "true" << "true";
        // A click on the inner line has to act for the whole editor, since the line covers most of
        // its face.
        QTest::newRow("ctrl-click on the line") << "lineclick" << true << "true|edited" << "true";
        QTest::newRow("delete in the line marks") << "delete" << false << "true" << "true|edited";
    }

    void timeEditMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);

        CTimeEdit *edit = new CTimeEdit(&m_ctrl, host());
        edit->setDisplayFormat("HH:mm");
        edit->setTime(QTime(10, 30));
        edit->setGeometry(10, 10, 120, 24);
        style()->setWidgetStyle(edit, 5, 10);
        showAndWait(edit);
        // Marked after setTime above, because the first setTime would otherwise count as an edit.
        setMark(edit, start);
        // The line edit found inside the control must be m_line itself. With any other line in
        // place, events sent to m_line would not be those a user causes.
        QCOMPARE(edit->findChild<QLineEdit *>(), static_cast<QLineEdit *>(edit->m_line));

        m_ctrl = ctrl;
        if (event == "settime")
            edit->setTime(QTime(11, 45));
        else if (event == "up")
            QTest::keyClick(edit, Qt::Key_Up);
        else if (event == "click")
            press(edit, Qt::LeftButton, QPoint(60, 12));
        else if (event == "lineclick")
            press(edit->m_line, Qt::LeftButton, QPoint(5, 5));
        else if (event == "delete")
            QTest::keyClick(edit->m_line, Qt::Key_Delete);

        QCOMPARE(markOf(edit), end);
        // The inner line reports to the time edit and never carries a mark of its own in these
        // rows.
        QCOMPARE(markOf(edit->m_line), QString("-"));
    }

    // ---- CComboBox ----

    void comboMarking_data()
    {
        markingColumns();
        QTest::addColumn<bool>("writable");
        QTest::newRow("one item: highlight") << "highlight" << false << "false" << "false" << false;
        // Moving over an entry of the open list marks already; no choice needs to be made.
        QTest::newRow("highlight marks a fixed list") << "highlight" << false << "true" << "true|edited" << false;
        // A fixed list has a read-only line, so Delete changes nothing and may not mark. The same
        // key in a writable category does, two rows below.
        QTest::newRow("delete in a fixed list: no mark") << "delete" << false << "true" << "true" << false;
        QTest::newRow("typing in a category marks") << "type" << false << "true" << "true|edited" << true;
        QTest::newRow("delete in a category marks") << "delete" << false << "true" << "true|edited" << true;
        QTest::newRow("ctrl-click takes back") << "click" << true << "true|edited" << "true" << false;
        QTest::newRow("ctrl-click on the line") << "lineclick" << true << "true|edited" << "true" << true;
        QTest::newRow("plain click keeps") << "click" << false << "true" << "true" << false;
    }

    void comboMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, writable);

        CComboBox *box = new CComboBox(&m_ctrl, host(), nullptr);
        // With a null owner given, the box is its own owner and carries the mark itself.
        QCOMPARE(box->m_owner, static_cast<QWidget *>(box));
        // The box is editable even for a fixed list; its read-only line is what forbids typing. A
        // form opens it for free text by clearing that state, as done below for writable rows.
        QVERIFY(box->isEditable());
        QVERIFY(box->m_line->isReadOnly());
        box->addItems({"Alpha", "Beta", "Gamma"});
        box->m_line->setReadOnly(!writable);
        box->setGeometry(10, 10, 200, 24);
        style()->setWidgetStyle(box, 5, 14);
        showAndWait(box);
        setMark(box, start);

        m_ctrl = ctrl;
        // Emitted by hand, so the rule is tested without opening the list and moving a mouse over
        // it.
        if (event == "highlight")
            emit box->highlighted(1);
        else if (event == "type")
            QTest::keyClicks(box->m_line, "x");
        else if (event == "delete")
            QTest::keyClick(box->m_line, Qt::Key_Delete);
        else if (event == "click")
            press(box, Qt::LeftButton, QPoint(190, 12));
        else if (event == "lineclick")
            press(box->m_line, Qt::LeftButton, QPoint(5, 5));
        // A click at the right end of the box can open its list. An open popup takes the input of
        // the application, so it is closed before the checks and the next row.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();

        QCOMPARE(markOf(box), end);
        // Sampled at the left edge, as the arrow sits at the other end of the box.
        QCOMPARE(colourAt(box, QPoint(2, 12)) == kGrey, end == "true");
    }

    void comboMarksItsOwner()
    {
        QWidget *owner = host();
        // The box is a child of its owner here, so the mark goes to the owner while the box stays
        // without one.
        CComboBox *box = new CComboBox(&m_ctrl, owner, owner);
        box->addItems({"A", "B"});
        setMark(owner, "true");
        emit box->highlighted(0);
        QCOMPARE(markOf(owner), QString("true|edited"));
        QCOMPARE(markOf(box), QString("-"));
        // Without a Ctrl flag (template designer's sample) nothing is marked.
        CComboBox sample(nullptr, nullptr, nullptr);
        sample.addItems({"A", "B"});
        // A null flag means there is no multi-item editing to follow: the signal arrives, yet no
        // mark is made and the pointer is not used.
        emit sample.highlighted(1);
        QCOMPARE(markOf(&sample), QString("-"));
    }

    // ---- CRatingWidget ----

    void ratingMarking_data()
    {
        markingColumns();
        QTest::addColumn<int>("stars");
        QTest::newRow("one item: click") << "click" << false << "false" << "false" << 2;
        QTest::newRow("click marks") << "click" << false << "true" << "true|edited" << 2;
        // Ctrl takes the mark back but does not stop the rating: the stars still move from 5 to 2.
        // In the string list a Ctrl-click on a button stops the action instead.
        QTest::newRow("ctrl-click takes back, stars move") << "click" << true << "true|edited" << "true" << 2;
        // The right button sets the stars as the left one does, but it neither marks nor takes a
        // mark back.
        QTest::newRow("right click: rating only") << "rightclick" << false << "true" << "true" << 2;
        QTest::newRow("right ctrl-click: rating only") << "rightclick" << true << "true|edited" << "true|edited" << 2;
        QTest::newRow("no mark") << "click" << false << "-" << "-" << 2;
    }

    void ratingMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, stars);

        CRatingWidget *rating = new CRatingWidget(&m_ctrl, host());
        rating->setGeometry(10, 10, 200, 24);
        rating->m_editable = true;
        // Starts at 5, so that the 2 stars expected from the click prove a change.
        rating->m_starCount = 5;
        style()->setWidgetStyle(rating, 1, 11);
        showAndWait(rating);
        setMark(rating, start);

        m_ctrl = ctrl;
        // At height 24 the position 30 lies in the band from 28 to 43, which stands for two stars;
        // see ratingMapping.
        press(rating, event == "click" ? Qt::LeftButton : Qt::RightButton, QPoint(30, 12));
        QCOMPARE(markOf(rating), end);
        QCOMPARE(rating->m_starCount, stars);
        // Five stars of 16 pixels starting at 6 end at 86, so x = 180 shows background.
        QCOMPARE(colourAt(rating, QPoint(180, 12)) == kGrey, end == "true");
    }

    void ratingMapping_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("stars");
        // Height 24: stars of 16 pixels.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("11") << 11 << 0;
        // The first star counts from 12, and each further 16 pixels add one: 12, 28, 44, 60, 76.
        // The rows test both sides of each border, for example 27 gives 1 and 28 gives 2.
        QTest::newRow("12") << 12 << 1;
        QTest::newRow("27") << 27 << 1;
        QTest::newRow("28") << 28 << 2;
        QTest::newRow("43") << 43 << 2;
        QTest::newRow("44") << 44 << 3;
        QTest::newRow("59") << 59 << 3;
        QTest::newRow("60") << 60 << 4;
        QTest::newRow("75") << 75 << 4;
        QTest::newRow("76") << 76 << 5;
        // Far to the right of the last star the result stays at the maximum of 5.
        QTest::newRow("190") << 190 << 5;
    }

    void ratingMapping()
    {
        QFETCH(int, x);
        QFETCH(int, stars);
        CRatingWidget rating(nullptr, nullptr);
        // The height sets the star size and with it the borders in the table; the width just has
        // to hold the positions used.
        rating.resize(200, 24);
        rating.m_editable = true;
        QCOMPARE(rating.hoverPosition(x), stars);
        // A move shows the markers up to x, a click takes that many stars.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 12), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The event is sent straight to the widget, so the test depends neither on the real
        // pointer nor on mouse tracking.
        QApplication::sendEvent(&rating, &move);
        QCOMPARE(rating.m_hoverPos, stars);
        press(&rating, Qt::LeftButton, QPoint(x, 12));
        QCOMPARE(rating.m_starCount, stars);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&rating, &leave);
        // Leaving the widget takes the hover markers away; otherwise they would stay drawn after
        // the pointer has gone.
        QCOMPARE(rating.m_hoverPos, 0);
    }

    void ratingNotEditable()
    {
        CRatingWidget rating(&m_ctrl, nullptr);
        rating.resize(200, 24);
        setMark(&rating, "true");
        // A new widget starts with 3 stars and is not editable until m_editable is set, which this
        // test leaves out on purpose.
        QCOMPARE(rating.m_starCount, 3);
        // Position 80 would mean 5 stars at this height, so an accepted click could not go
        // unnoticed behind the 3 already there.
        press(&rating, Qt::LeftButton, QPoint(80, 12));
        QCOMPARE(rating.m_starCount, 3);
        QCOMPARE(markOf(&rating), QString("true"));
    }

    void ratingPainting_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("filled");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("five") << 5 << 5;
        QTest::newRow("ten drawn as five") << 10 << 5;
        QTest::newRow("negative drawn as none") << -4 << 0;
    }

    void ratingPainting()
    {
        QFETCH(int, count);
        QFETCH(int, filled);
        CRatingWidget rating(nullptr, nullptr);
        rating.resize(200, 24);
        rating.m_starCount = count;
        const QImage image = rating.grab().toImage();
        for (int i = 0; i < 5; ++i) {
            // The centre of star i (its square starts at 6 + i * 16, 4).
            const QColor c = image.pixelColor(6 + i * 16 + 8, 4 + 8);
            // The centre of a star tells whether it is filled. With filled = 3 the stars 0, 1 and
            // 2 must be green, while 3 and 4 must not.
            QCOMPARE(c == QColor(144, 186, 36), i < filled);
        }
        // Limits apply to the drawing alone: a count of 10 or -4 stays as it was, so showing a
        // strange value does not alter the data.
        QCOMPARE(rating.m_starCount, count);

        // The star colour counts only while m_fixedGreen is off; the first image above was drawn
        // in the fixed green.
        rating.m_fixedGreen = false;
        rating.m_starColor = QColor(20, 40, 200);
        const QImage coloured = rating.grab().toImage();
        // The point (14, 12) is the centre of the first star, 6 + 8 and 4 + 8. With no star filled
        // there is nothing to compare.
        if (filled > 0)
            QCOMPARE(coloured.pixelColor(14, 12), QColor(20, 40, 200));
    }

    void ratingWithoutRoom_data()
    {
        QTest::addColumn<int>("height");
        // A height of 24 gives stars of 16, that is 4 pixels above and below. Height 8 leaves 0,
        // and 5 or 0 would give a negative size.
        QTest::newRow("8") << 8;
        QTest::newRow("5") << 5;
        QTest::newRow("0") << 0;
    }

    void ratingWithoutRoom()
    {
        // No room for stars: no division by zero, no change by the mouse.
        QFETCH(int, height);
        CRatingWidget rating(&m_ctrl, nullptr);
        rating.resize(200, height);
        rating.m_editable = true;
        rating.m_starCount = 4;
        setMark(&rating, "true");
        QCOMPARE(rating.hoverPosition(100), 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 0), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&rating, &move);
        press(&rating, Qt::LeftButton, QPoint(100, 0));
        // The widget is editable, so the click is refused for lack of room: position 100 would
        // mean 0 stars and would wipe the rating of 4. The mark stays untouched as well.
        QCOMPARE(rating.m_starCount, 4);
        QCOMPARE(markOf(&rating), QString("true"));
        // A widget without height gives an empty picture, so painting is checked just for the
        // other heights.
        if (height > 0)
            QVERIFY(!rating.grab().isNull());
    }

    void ratingOddCounts()
    {
        // A maximum of 0 or a negative one maps every position to 0.
        CRatingWidget rating(nullptr, nullptr);
        rating.resize(200, 24);
        rating.m_maxStarCount = 0;
        QCOMPARE(rating.hoverPosition(150), 0);
        rating.m_maxStarCount = -3;
        QCOMPARE(rating.hoverPosition(150), 0);
        // A position left of the widget, as a drag can give, must not produce a negative count
        // even together with a negative maximum.
        QCOMPARE(rating.hoverPosition(-40), 0);
        QVERIFY(!rating.grab().isNull());
    }

    // ---- CLocationWidget ----

    void locationMarking_data()
    {
        markingColumns();
        QTest::newRow("one item: typing") << "type" << false << "false" << "false";
        // One mark serves both coordinates: an edit in either line marks the widget and the other
        // line, because a position is saved as a pair.
        QTest::newRow("typing in the longitude marks all") << "type" << false << "true" << "true|edited";
        QTest::newRow("ctrl-click in the longitude takes all back") << "click" << true << "true|edited" << "true";
        QTest::newRow("plain click keeps") << "click" << false << "true" << "true";
        QTest::newRow("backspace marks all") << "backspace" << false << "true" << "true|edited";
    }

    void locationMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);

        CLocationWidget *location = new CLocationWidget(&m_ctrl, m_settings.data(), host());
        location->setGeometry(10, 10, 300, 24);
        // Filled before the mark is set, as a form does it, so the values do not count as an edit.
        location->setLocation(48.858844, 2.294351);
        showAndWait(location);
        setMark(location, start);
        location->ready();
        // ready gives the two lines "true" for a start of "true" or "true|edited", and "false" for
        // "false". The widget keeps its own mark, so in the take-back row it still says
        // "true|edited" when the click comes.
        const QString filled = start == "false" ? start : QString("true");
        QCOMPARE(markOf(location->m_latitudeEdit), filled);
        QCOMPARE(markOf(location->m_longitudeEdit), filled);

        m_ctrl = ctrl;
        // Events go to the longitude; the checks on the latitude below show that the mark reaches
        // the line that was not touched.
        CLineEdit *edit = location->m_longitudeEdit;
        if (event == "type")
            QTest::keyClicks(edit, "1");
        else if (event == "click")
            press(edit, Qt::LeftButton, QPoint(5, 5));
        else if (event == "backspace")
            QTest::keyClick(edit, Qt::Key_Backspace);

        QCOMPARE(markOf(location), end);
        QCOMPARE(markOf(location->m_latitudeEdit), end);
        QCOMPARE(markOf(location->m_longitudeEdit), end);
        // Both lines are sampled 8 pixels from their right end, beyond the short number texts.
        for (QWidget *e : {static_cast<QWidget *>(location->m_latitudeEdit),
                           static_cast<QWidget *>(location->m_longitudeEdit)})
            QCOMPARE(colourAt(e, QPoint(e->width() - 8, 12)) == kGrey, end == "true");
    }

    void locationReady_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("edits");
        QTest::newRow("several, edited") << "true|edited" << "true";
        QTest::newRow("several, untouched") << "true" << "true";
        QTest::newRow("one item") << "false" << "false";
        // Without a mark on the widget the lines are treated like those of a single item.
        QTest::newRow("no mark") << "-" << "false";
    }

    void locationReady()
    {
        QFETCH(QString, start);
        QFETCH(QString, edits);
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        // Leftover marks, even a text that is no known mark, must be overwritten and not merged.
        setMark(location.m_latitudeEdit, "true|edited");
        setMark(location.m_longitudeEdit, "junk");
        setMark(&location, start);
        location.ready();
        QCOMPARE(markOf(location.m_latitudeEdit), edits);
        QCOMPARE(markOf(location.m_longitudeEdit), edits);
        // Here ready only hands a mark down and leaves the widget's own as it is. That is unlike
        // CTextEdit and CTimeEdit, whose ready removes the edited state from themselves.
        QCOMPARE(markOf(&location), start);
    }

    void locationOwnFlag()
    {
        // Without the form's flag the editor's own flag stays false: a click
        // never takes the mark back, typing still marks.
        CLocationWidget location(nullptr, m_settings.data(), nullptr);
        // With a null pointer the widget points to a flag of its own and shares it with its lines,
        // so the code behind needs no null test.
        QCOMPARE(location.m_ctrlFlag, &location.m_ownCtrlFlag);
        QCOMPARE(location.m_latitudeEdit->m_ctrlFlag, &location.m_ownCtrlFlag);
        setMark(&location, "true");
        location.ready();
        QTest::keyClicks(location.m_latitudeEdit, "5");
        QCOMPARE(markOf(&location), QString("true|edited"));
        press(location.m_latitudeEdit, Qt::LeftButton, QPoint(3, 3));
        QCOMPARE(markOf(&location), QString("true|edited"));
    }

    void locationValues_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("Paris") << 48.858844 << 2.294351;
        QTest::newRow("Sydney, many digits") << -33.8567844 << 151.213108;
        QTest::newRow("tiny") << 1e-7 << -1e-7;
        QTest::newRow("zero") << 0.0 << 0.0;
        // These fractions need 16 or 17 significant digits, more than the six that the map address
        // keeps.
        QTest::newRow("long fraction") << 12.345678901234567 << -98.76543210987654;
    }

    void locationValues()
    {
        // Filled and read back without rounding.
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        location.setLocation(latitude, longitude);
        QCOMPARE(location.latitude(), latitude);
        QCOMPARE(location.longitude(), longitude);
    }

    void locationBadInput()
    {
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        location.m_latitudeEdit->setText("north");
        // Text that is no number and an empty line both read as 0, and neither coordinate disturbs
        // the other.
        location.m_longitudeEdit->setText("");
        QCOMPARE(location.latitude(), 0.0);
        QCOMPARE(location.longitude(), 0.0);
        // Blanks around a number are ignored, unlike stray letters, so a pasted value still
        // counts.
        location.m_latitudeEdit->setText(" 48.5 ");
        QCOMPARE(location.latitude(), 48.5);
    }

    void locationLayout()
    {
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        // The width is chosen to come out even: 100 + 3 + 100 + 3 + 16 = 222, two lines, two gaps
        // and the button.
        location.resize(222, 24);
        showAndWait(&location);
        QCOMPARE(location.m_latitudeEdit->geometry(), QRect(0, 0, 100, 24));
        QCOMPARE(location.m_longitudeEdit->geometry(), QRect(103, 0, 100, 24));
        QCOMPARE(location.m_mapButton->geometry(), QRect(206, 0, 16, 24));
        QCOMPARE(location.m_mapButton->text(), QString("m"));
        QCOMPARE(location.m_mapButton->toolTip(), QString("Show Map"));
        // Too narrow for two edits: nothing negative.
        location.resize(10, 24);
        // Gaps and button take 22 pixels, so a width of 10 would leave each line (10 - 22) / 2 =
        // -6; the result is held at 0.
        QCOMPARE(location.m_latitudeEdit->width(), 0);
    }

    void locationMapAddress_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("query");
        // The numbers are written with six significant digits: 48.858844 becomes 48.8588 and
        // 2.294351 becomes 2.29435. This address is coarser than the values the widget stores.
        QTest::newRow("Paris") << 48.858844 << 2.294351 << "maps?f=q&q=48.8588,2.29435";
        QTest::newRow("zero") << 0.0 << 0.0 << "maps?f=q&q=0,0";
        QTest::newRow("Sydney") << -33.8567844 << 151.213108 << "maps?f=q&q=-33.8568,151.213";
        QTest::newRow("tiny") << 0.0000001 << 1.0 << "maps?f=q&q=1e-07,1";
    }

    void locationMapAddress()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, query);
        // The base address is set on the class, not on one widget, so it stays in force for later
        // tests until it is taken back below. locationShowMap starts by expecting none.
        CLocationWidget::setMapBaseAddress("https://maps.example.test/");
        QCOMPARE(CLocationWidget::genLocationURL(latitude, longitude),
                 "https://maps.example.test/" + query);
        CLocationWidget::setMapBaseAddress(QString());
    }

    void locationShowMap()
    {
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        CUiSeam::setScriptedPaths({});
        // Not configured: a message, nothing opened.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        location.OnViewLocation();
        // The missing address is reported in one box and the function returns without an attempt
        // to open anything.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QVERIFY(CUiSeam::calls().isEmpty());

        // The texts as typed, trailing zeros included; empty edits too.
        CLocationWidget::setMapBaseAddress("https://maps.example.test/");
        location.m_latitudeEdit->setText("48.85884400");
        location.m_longitudeEdit->setText("-2.5");
        // Goes through the button, while the second call below uses the slot directly; both have
        // to lead to one opened address.
        location.m_mapButton->click();
        location.m_latitudeEdit->clear();
        location.m_longitudeEdit->clear();
        location.OnViewLocation();
        // Taken back before the first check, because a failing QCOMPARE returns at once and would
        // leave the address set for later tests.
        CLocationWidget::setMapBaseAddress(QString());
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).function, QString("openUrl"));
        // The text of the lines goes into the address unchanged. Through numbers it would lose its
        // trailing zeros and be cut to six digits, as in locationMapAddress.
        QCOMPARE(calls.at(0).url.toString(),
                 QString("https://maps.example.test/maps?f=q&q=48.85884400,-2.5"));
        // Empty lines are not turned into 0: the address then ends in a bare comma.
        QCOMPARE(calls.at(1).url.toString(), QString("https://maps.example.test/maps?f=q&q=,"));
    }

    // ---- CFormulaWidget (marking; the editor's dialog is in tst_formulaeditor) ----

    void formulaMarking_data()
    {
        markingColumns();
        QTest::addColumn<bool>("opens");
        QTest::newRow("one item opens") << "f" << false << "false" << "false" << true;
        QTest::newRow("plain click marks and opens") << "f" << false << "true" << "true|edited" << true;
        QTest::newRow("ctrl-click takes back, no dialog") << "f" << true << "true|edited" << "true" << false;
        // Ctrl stops the dialog even when there is no edit to take back.
        QTest::newRow("ctrl-click on untouched, no dialog") << "f" << true << "true" << "true" << false;
        QTest::newRow("ctrl-click on the line takes back") << "line" << true << "true|edited" << "true" << false;
        QTest::newRow("typing into the read-only line does nothing") << "type" << false << "true" << "true" << false;
    }

    void formulaMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, opens);

        CFormulaWidget *formula =
            new CFormulaWidget(&m_ctrl, m_file.data(), m_settings.data(), host(), -1);
        // The widget must be shown with room for the line, as the clicks and the colour are taken
        // at points inside it.
        formula->setGeometry(10, 10, 200, 25);
        showAndWait(formula);
        setMark(formula, start);

        // The click on the button returns only when the modal dialog has closed, so whatever
        // presses Cancel has to be prepared and started beforehand.
        CModalDriver driver;
        driver.click("Cancel", "Edit Formula");
        if (opens)
            driver.start(3000);
        m_ctrl = ctrl;
        if (event == "f")
            formula->m_formulaButton->click();
        else if (event == "line")
            press(formula->m_resultLine, Qt::LeftButton, QPoint(3, 3));
        else if (event == "type")
            QTest::keyClicks(formula->m_resultLine, "12");
        if (opens) {
            // The driver works inside the dialog's event loop, where it cannot end this test. It
            // collects its errors instead, and they are reported here.
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
            QVERIFY(driver.done());
            // The dialog clears the flag: the key release is not seen meanwhile.
            QVERIFY(!m_ctrl);
        }
        // The mark is set although the dialog was cancelled: opening the editor counts as the
        // edit, not the accepted formula.
        QCOMPARE(markOf(formula), end);
        QVERIFY(formula->m_resultLine->text().isEmpty());

        // Painting hands the mark on to the line.
        formula->grab();
        // The line takes over the mark while the widget is painted, so its property is up to date
        // only after the grab above.
        QCOMPARE(markOf(formula->m_resultLine), end);
        QCOMPARE(colourAt(formula->m_resultLine, QPoint(5, 12)) == kGrey, end == "true");
    }

    void formulaLayout()
    {
        CFormulaWidget formula(nullptr, m_file.data(), m_settings.data(), nullptr, -1);
        formula.resize(200, 25);
        showAndWait(&formula);
        // The parts fill the 200 pixels as 181 + 2 + 16 + 1, and the height stays one pixel short
        // of 25.
        QCOMPARE(formula.m_resultLine->geometry(), QRect(0, 0, 181, 24));
        QCOMPARE(formula.m_formulaButton->geometry(), QRect(183, 0, 16, 24));
        QVERIFY(formula.m_resultLine->isReadOnly());
        QCOMPARE(formula.m_formulaButton->text(), QString("f"));
        QCOMPARE(formula.m_formulaButton->toolTip(), QString("Edit Formula"));
        QCOMPARE(formula.m_ctrlFlag, &formula.m_ownCtrlFlag);
        // The formula of a new widget is an empty string but not a null one, a difference that
        // QString keeps and isNull reports.
        QVERIFY(formula.m_formula.isEmpty() && !formula.m_formula.isNull());
    }

    // ---- CSLManager ----

    void stringListMarking_data()
    {
        markingColumns();
        QTest::addColumn<int>("count");
        // Starting with one name; the combo holds "Ann Lee".
        QTest::newRow("one item: add") << "add" << false << "false" << "false" << 2;
        QTest::newRow("add marks") << "add" << false << "true" << "true|edited" << 2;
        // With Ctrl the click on a button only takes the mark back; the count of 1 shows that the
        // action did not run.
        QTest::newRow("ctrl add takes back, adds nothing") << "add" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl del takes back, asks nothing") << "del" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl clear takes back") << "clear" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl first takes back") << "first" << true << "true|edited" << "true" << 1;
        // Pressing Del is the edit, whatever the answer: the entry stays and the mark is set all
        // the same.
        QTest::newRow("del answered No still marks") << "del" << false << "true" << "true|edited" << 1;
        QTest::newRow("background click marks") << "click" << false << "true" << "true|edited" << 1;
        QTest::newRow("ctrl background click takes back") << "click" << true << "true|edited" << "true" << 1;
        QTest::newRow("list click marks") << "listclick" << false << "true" << "true|edited" << 1;
        QTest::newRow("ctrl list click takes back") << "listclick" << true << "true|edited" << "true" << 1;
        QTest::newRow("combo highlight marks") << "highlight" << false << "true" << "true|edited" << 1;
        QTest::newRow("typing in the combo marks") << "type" << false << "true" << "true|edited" << 1;
    }

    void stringListMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, count);

        CSLManager *list = new CSLManager(&m_ctrl, host(), 16, nullptr, m_settings.data(),
                                          nullptr, 1.0);
        list->setGeometry(10, 10, 300, 200);
        style()->setWidgetStyle(list, 1, 13);
        list->m_combo->addItems({"Lee, Ann", "Roe, Bo"});
        list->m_list->addItem("First Name");
        list->m_list->setCurrentRow(0);
        list->m_combo->setEditText("Ann Lee");
        // The entry was put into the list directly, past the editor's own slots. The buttons have
        // to be refreshed, because click() on a disabled button does nothing in Qt.
        list->updateStates();
        showAndWait(list);
        setMark(list, start);
        // Answer -1 stands for No and 0 for Yes in these boxes. Rows that ask nothing leave it
        // unused, and cleanup drops it.
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});

        m_ctrl = ctrl;
        if (event == "add")
            list->m_addButton->click();
        else if (event == "del")
            list->m_delButton->click();
        else if (event == "clear")
            list->m_clearButton->click();
        else if (event == "first")
            list->m_moveFirstButton->click();
        else if (event == "click")
            press(list, Qt::LeftButton, QPoint(10, 190));
        else if (event == "listclick")
            press(list->m_list->viewport(), Qt::LeftButton, QPoint(150, 100));
        else if (event == "highlight")
            emit list->m_combo->highlighted(1);
        else if (event == "type")
            QTest::keyClicks(list->m_combo->m_line, "x");

        QCOMPARE(markOf(list), end);
        // The count separates an action that ran from one that was merely marked or stopped: after
        // "add" it is 2, after "add" with Ctrl still 1.
        QCOMPARE(list->m_list->count(), count);
        // A Ctrl-click asks nothing; a plain Del asks once.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), (event == "del" && !ctrl) ? 1 : 0);
        if (event == "add" || event == "del" || event == "clear" || event == "first") {
            // A Ctrl-click stops the action with the flag still set; an action
            // that runs clears it (the key release is not seen meanwhile).
            QCOMPARE(m_ctrl, ctrl && end == "true");
        }
        // Painting copies the mark to the combo box and the list.
        list->grab();
        // As with the formula line, the parts receive the mark during painting, so the grab has to
        // come first.
        QCOMPARE(markOf(list->m_combo), end);
        QCOMPARE(markOf(list->m_list), end);
        QCOMPARE(colourAt(list->m_list, QPoint(250, 150)) == kGrey, end == "true");
    }

    void stringListAdd()
    {
        // The third argument is the limit, 3 entries here, and no Ctrl flag is given.
        CSLManager list(nullptr, nullptr, 3, nullptr, m_settings.data(), nullptr, 1.0);
        QVERIFY(list.m_addButton->isEnabled());
        QVERIFY(!list.m_delButton->isEnabled());
        // Trimmed, inner blanks joined; blank texts add nothing.
        list.m_combo->setEditText("  Ann    Lee  ");
        list.OnAdd();
        list.m_combo->setEditText("   ");
        list.OnAdd();
        list.m_combo->setEditText("");
        list.OnAdd();
        QCOMPARE(list.m_list->count(), 1);
        QCOMPARE(list.m_list->item(0)->text(), QString("Ann Lee"));
        // A new entry becomes the current one, so Del and Update act on it next.
        QCOMPARE(list.m_list->currentRow(), 0);
        // Duplicates are allowed, up to the limit.
        list.m_combo->setEditText("Ann Lee");
        list.OnAdd();
        list.m_combo->setEditText("Bo\tRoe");
        list.OnAdd();
        QCOMPARE(list.m_list->count(), 3);
        // A tab counts as a blank, so it becomes a single space between the names.
        QCOMPARE(list.m_list->item(2)->text(), QString("Bo Roe"));
        QCOMPARE(list.m_list->currentRow(), 2);
        // Reaching the limit disables the button at once, not just at the next attempt.
        QVERIFY(!list.m_addButton->isEnabled());
        // Past the limit: the error box, nothing added.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        list.m_combo->setEditText("Cy Poe");
        // The slot is called directly because the disabled button would swallow a click. This
        // proves that OnAdd checks the limit itself and does not rely on the button.
        list.OnAdd();
        QCOMPARE(list.m_list->count(), 3);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QString("Error"));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                 QString("You have added max number of strings!"));
        // Del (Yes) enables Add again.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        list.m_list->setCurrentRow(1);
        list.OnDelete();
        QCOMPARE(list.m_list->count(), 2);
        QVERIFY(list.m_addButton->isEnabled());
        // The first box is now the question about deleting, not the error above: setting new
        // answers has to start the record of boxes afresh.
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                 QString("Are You sure?\r\nDo You want to Delete selected string?"));
    }

    void stringListSixteen()
    {
        CSLManager list(&m_ctrl, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.0);
        for (int i = 0; i < 20; ++i) {
            list.m_combo->setEditText(QString("Name %1").arg(i));
            // The sixteenth name, at i = 15, fills the list and disables the button, so the rounds
            // 16 to 19 change nothing.
            if (list.m_addButton->isEnabled())
                list.m_addButton->click();
        }
        QCOMPARE(list.m_list->count(), 16);
        QVERIFY(!list.m_addButton->isEnabled());
    }

    void stringListActions()
    {
        CSLManager list(&m_ctrl, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.0);
        for (const char *name : {"A", "B", "C"})
            list.m_list->addItem(name);
        // Move to First on the first entry moves nothing.
        list.m_list->setCurrentRow(0);
        list.OnMoveFirst();
        QCOMPARE(list.m_list->item(0)->text(), QString("A"));
        QCOMPARE(list.m_list->currentRow(), 0);
        list.m_list->setCurrentRow(2);
        // The last entry moves up and the others keep their order, A, B, C to C, A, B, with the
        // moved entry current.
        list.OnMoveFirst();
        QCOMPARE(list.m_list->item(0)->text(), QString("C"));
        QCOMPARE(list.m_list->item(1)->text(), QString("A"));
        QCOMPARE(list.m_list->currentRow(), 0);
        // Update replaces the current entry with the simplified text.
        list.m_combo->setEditText(" Zed  Two ");
        list.OnChange();
        QCOMPARE(list.m_list->item(0)->text(), QString("Zed Two"));
        list.m_combo->setEditText("  ");
        list.OnChange();
        // A blank text is refused here as in OnAdd, so the entry keeps its old name.
        QCOMPARE(list.m_list->item(0)->text(), QString("Zed Two"));
        // Del with no current entry asks and removes nothing.
        list.m_list->setCurrentRow(-1);
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        list.OnDelete();
        // The question comes even though no entry is chosen; the Yes then finds nothing to remove.
        QCOMPARE(list.m_list->count(), 3);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        // Clear: No keeps the list, Yes empties it.
        CInfoDlgWin::setScriptedAnswers({Answer(-1), Answer(0)});
        list.OnClearAll();
        // The answers are used up in order, so the first call gets No and the second gets Yes.
        QCOMPARE(list.m_list->count(), 3);
        list.OnClearAll();
        QCOMPARE(list.m_list->count(), 0);
        QCOMPARE(CInfoDlgWin::askedBoxes().last().text,
                 QString("Are You sure?\r\nDo You want to Clear List?"));
        // OnClearAll refreshes the buttons itself: an empty list leaves nothing to delete, clear,
        // move or update.
        QVERIFY(!list.m_delButton->isEnabled());
        QVERIFY(!list.m_clearButton->isEnabled());
        QVERIFY(!list.m_moveFirstButton->isEnabled());
        QVERIFY(!list.m_updateButton->isEnabled());
    }

    void stringListLayout()
    {
        CSLManager one(nullptr, nullptr, 1, nullptr, m_settings.data(), nullptr, 1.0);
        // The editor is never shown here, so isVisible would be false for each button. isVisibleTo
        // tells whether it would appear together with its parent.
        QVERIFY(one.m_addButton->isVisibleTo(&one));
        QVERIFY(one.m_delButton->isVisibleTo(&one));
        // With room for one entry the buttons for clearing, moving and updating are left out.
        QVERIFY(!one.m_clearButton->isVisibleTo(&one));
        QVERIFY(!one.m_moveFirstButton->isVisibleTo(&one));
        QVERIFY(!one.m_updateButton->isVisibleTo(&one));

        CSLManager big(nullptr, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.5);
        big.resize(300, 200);
        showAndWait(&big);
        QCOMPARE(big.m_addButton->geometry(), QRect(4, 4, 30, 30));
        QCOMPARE(big.m_delButton->geometry(), QRect(4, 41, 30, 30));
        // Combo box and list share the column from 43 to 289 of 300. The list begins at 41, level
        // with the Del button, and ends at 188 of 200.
        QCOMPARE(big.m_combo->geometry(), QRect(43, 4, 246, 33));
        QCOMPARE(big.m_list->geometry(), QRect(43, 41, 246, 147));
        QVERIFY(big.m_clearButton->isVisibleTo(&big));
        // A tiny editor gets no negative sizes.
        big.resize(10, 10);
        // At height 200 the list takes 147, that is 53 less. A height of 10 would give -43, so the
        // size is held at 0.
        QCOMPARE(big.m_list->height(), 0);
    }

    void stringListReady()
    {
        CSLManager list(&m_ctrl, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.0);
        setMark(&list, "true");
        // The form's fill: clearAll marks, ready takes it back.
        list.clearAll();
        QCOMPARE(markOf(&list), QString("true|edited"));
        // The mark is judged by what the user does after the fill, so a form must call ready last.
        list.ready();
        QCOMPARE(markOf(&list), QString("true"));
        // Without a Ctrl flag the actions run and nothing is marked.
        CSLManager sample(nullptr, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.0);
        sample.m_combo->setEditText("X");
        sample.OnAdd();
        QCOMPARE(sample.m_list->count(), 1);
        QCOMPARE(markOf(&sample), QString("-"));
    }

    // ---- CCategoryManager (the manager dialog itself: tst_categorymanager) ----

    void tagsMarking_data()
    {
        markingColumns();
        QTest::addColumn<int>("checked");
        // Values A, B, C; B checked at the start.
        QTest::newRow("one item: select all") << "all" << false << "false" << "false" << 3;
        QTest::newRow("select all marks") << "all" << false << "true" << "true|edited" << 3;
        QTest::newRow("select none marks") << "none" << false << "true" << "true|edited" << 0;
        // One value stays checked, the B from the start, because Ctrl stops the button's action
        // before it touches the list.
        QTest::newRow("ctrl select all takes back") << "all" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl select none takes back") << "none" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl manager takes back, no dialog") << "manager" << true << "true|edited" << "true" << 1;
        QTest::newRow("hidden add marks") << "add" << false << "true" << "true|edited" << 1;
        QTest::newRow("background click marks") << "click" << false << "true" << "true|edited" << 1;
        QTest::newRow("ctrl background click takes back") << "click" << true << "true|edited" << "true" << 1;
        QTest::newRow("list click marks") << "listclick" << false << "true" << "true|edited" << 1;
        QTest::newRow("ctrl list click takes back") << "listclick" << true << "true|edited" << "true" << 1;
        // Ctrl has a meaning only where there is a mark: without one the button acts as usual in
        // spite of the set flag.
        QTest::newRow("no mark: select all acts") << "all" << true << "-" << "-" << 3;
    }

    void tagsMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, checked);

        CCategoryManager *tags =
            new CCategoryManager(&m_ctrl, m_file.data(), m_settings.data(), -1, host(), 1.0);
        tags->setGeometry(10, 10, 200, 150);
        style()->setWidgetStyle(tags, 1, 12);
        // The first list holds the values and the second the rows to check, so {1} checks B.
        tags->setCategories({"A", "B", "C"}, {1});
        showAndWait(tags);
        setMark(tags, start);
        // The file is shared by all rows, so a change left by a former row would spoil the check
        // below.
        m_file->local.modified = false;

        m_ctrl = ctrl;
        if (event == "all")
            tags->m_selAllButton->click();
        else if (event == "none")
            tags->m_selNoneButton->click();
        else if (event == "manager")
            tags->m_managerButton->click();
        else if (event == "add")
            tags->OnAddCat();
        else if (event == "click")
            press(tags, Qt::LeftButton, QPoint(100, 140));
        else if (event == "listclick")
            press(tags->m_list->viewport(), Qt::LeftButton, QPoint(150, 100));

        QCOMPARE(markOf(tags), end);
        // The list passes its clicks to the editor and gets no mark, unlike the list in
        // CSLManager.
        QCOMPARE(markOf(tags->m_list), QString("-"));
        // m_checked is not kept up to date while boxes are ticked. This call reads the boxes into
        // it and has to precede any look at it.
        tags->updateCatList();
        QCOMPARE(tags->m_checked.size(), checked);
        // Adding a value changes the file itself, so it is noted at once. Selecting values for an
        // item does not touch this flag.
        QCOMPARE(m_file->local.modified, event == "add");
        // At this size the list ends at y = 124 and the buttons leave the stretch from x = 46 to
        // 176 free, so the point shows background; see tagsLayout.
        QCOMPARE(colourAt(tags, QPoint(100, 140)) == kGrey, end == "true");
    }

    void tagsFill()
    {
        CCategoryManager tags(nullptr, m_file.data(), m_settings.data(), -1, nullptr, 1.5);
        // Without a flag from the form the editor uses its own and hands the same address to its
        // list, so both agree about Ctrl.
        QCOMPARE(tags.m_ctrlFlag, &tags.m_ownCtrlFlag);
        QCOMPARE(tags.m_list->ctrlFlag, &tags.m_ownCtrlFlag);
        QCOMPARE(tags.m_list->owner, static_cast<QWidget *>(&tags));
        // Indexes that match no row are ignored.
        tags.setCategories({"A", "B", "C"}, {2, 7});
        QCOMPARE(tags.m_list->count(), 3);
        QCOMPARE(tags.m_list->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(tags.m_list->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(tags.m_list->item(2)->checkState(), Qt::Checked);
        // The entries can be ticked but not selected, so there is no highlighted row beside the
        // check marks.
        QCOMPARE(tags.m_list->item(2)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QCOMPARE(tags.m_list->item(2)->font().pixelSize(), 18);
        tags.updateCatList();
        QCOMPARE(tags.m_checked, QList<int>({2}));
        tags.clearAll();
        tags.updateCatList();
        QVERIFY(tags.m_checked.isEmpty());
        // An empty value list: an empty editor whose buttons act on nothing.
        tags.setCategories({}, {0, 1});
        tags.OnSelAll();
        tags.updateCatList();
        // Select all on no entries and indexes without rows must both pass without effect.
        QCOMPARE(tags.m_list->count(), 0);
        QVERIFY(tags.m_checked.isEmpty());
        // The designer's picture (field -1): Manager opens nothing.
        tags.OnDeleteCat();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void tagsLayout()
    {
        CCategoryManager tags(nullptr, m_file.data(), m_settings.data(), -1, nullptr, 1.0);
        tags.resize(200, 150);
        showAndWait(&tags);
        // At 200 by 150 the list keeps 4 pixels on three sides and leaves 26 below for the
        // buttons, which are 18 high and start 2 under it.
        QCOMPARE(tags.m_list->geometry(), QRect(4, 4, 192, 120));
        QCOMPARE(tags.m_selAllButton->geometry(), QRect(6, 126, 18, 18));
        QCOMPARE(tags.m_selNoneButton->geometry(), QRect(28, 126, 18, 18));
        // 176 + 18 = 194, so the button ends 6 pixels before the right edge, as far in as the
        // first one begins at the left.
        QCOMPARE(tags.m_managerButton->geometry(), QRect(176, 126, 18, 18));
        // The button stays hidden, though its slot OnAddCat still works; tagsMarking calls it
        // directly.
        QVERIFY(!tags.m_addButton->isVisibleTo(&tags));
        QCOMPARE(tags.m_managerButton->toolTip(), QString("Manager"));
        tags.resize(4, 4);
        // The margins of 8 across and 30 down would give -4 and -26 for a size of 4, so both are
        // held at 0.
        QCOMPARE(tags.m_list->width(), 0);
        QCOMPARE(tags.m_list->height(), 0);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the moc output
// has to be included after it, as the last line does.
PK_TEST_MAIN(TestFieldEditors)
#include "tst_fieldeditors.moc"
