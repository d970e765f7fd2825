// The entry form's text editors and their edit marking while several items
// are edited: CLineEdit (numbers and bad input), CTextEdit and CTimeEdit;
// the mark's look is grey "#C0C0C0" exactly for "true".
#include "fieldeditorscase.h"

using namespace fieldeditorscase;

// Checks the single text, number and time editors: which events set or take back the edit mark,
// how number text is read, and what ready() resets. Each marking slot builds an editor, shows it,
// sets the starting mark, sets m_ctrl and only then sends the event named in its row, so that
// setting up is not counted as editing. The resulting mark is compared as text, and a pixel away
// from the text shows whether the look agrees. The three editors react differently to Ctrl and to
// keys that change nothing, so their tables are not interchangeable.
class TestFieldEditorsText : public QObject, public CFieldEditorsCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }

    void init() { startEach(); }

    void cleanup() { endEach(); }

    // ---- CLineEdit ----

    void lineEditMarking_data()
    {
        // Supplies event, ctrl, start and end; the two columns added below follow them in each
        // row.
        markingColumns();
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("emits");
        // event, ctrl, start, end, read-only, signalMouseClickEv count
        QTest::newRow("one item: typing") << "type" << false << "false" << "false" << false << 0;
        QTest::newRow("one item: ctrl-click") << "click" << true << "false" << "false" << false << 0;
        QTest::newRow("one item: delete") << "delete" << false << "false" << "false" << false << 0;
        QTest::newRow("no mark: typing") << "type" << false << "-" << "-" << false << 0;
        QTest::newRow("typing marks") << "type" << false << "true" << "true|edited" << false << 1;
        // Ctrl does not hold back typed text, but it does hold back Backspace, as the row further
        // down shows.
        QTest::newRow("typing with ctrl marks") << "type" << true << "true" << "true|edited" << false << 1;
        QTest::newRow("ctrl-click takes back") << "click" << true << "true|edited" << "true" << false << 1;
        QTest::newRow("ctrl-click on untouched") << "click" << true << "true" << "true" << false << 1;
        QTest::newRow("plain click keeps untouched") << "click" << false << "true" << "true" << false << 0;
        QTest::newRow("plain click keeps edited") << "click" << false << "true|edited" << "true|edited" << false << 0;
        QTest::newRow("right ctrl-click does nothing") << "rightclick" << true << "true|edited" << "true|edited" << false << 0;
        // Nothing is removed from an empty field, so QLineEdit emits no textEdited. The mark has
        // to come from handling the key itself, which lets a user say "empty this for all items".
        QTest::newRow("backspace in empty field") << "backspace" << false << "true" << "true|edited" << false << 1;
        QTest::newRow("delete in empty field") << "delete" << false << "true" << "true|edited" << false << 1;
        QTest::newRow("ctrl+backspace: no mark") << "backspace" << true << "true" << "true" << false << 0;
        // The same key on a read-only line must not mark, even though the start mark is "true".
        QTest::newRow("delete on read-only line") << "delete" << false << "true" << "true" << true << 0;
        QTest::newRow("other key does not mark") << "left" << false << "true" << "true" << false << 0;
    }

    // Sets up a bare CLineEdit by hand, with flag, owner and connection, then compares the mark,
    // the number of signals and the colour.
    void lineEditMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, readOnly);
        QFETCH(int, emits);

        CLineEdit *edit = new CLineEdit(host());
        edit->m_ctrlFlag = &m_ctrl;
        // The line is its own owner here, so the mark can be read from the line itself;
        // lineEditOwnerElsewhere() covers the other case.
        edit->m_owner = edit;
        // Typed characters reach the marking through this connection. Keys that leave the text
        // unchanged do not come this way.
        connect(edit, &QLineEdit::textEdited, edit, &CLineEdit::slotEditText);
        edit->setGeometry(10, 10, 200, 24);
        edit->setReadOnly(readOnly);
        style()->setWidgetStyle(edit, 5, 10);
        showAndWait(edit);
        setMark(edit, start);
        // The spies are created after the mark is set and the line is shown, so they count only
        // what the event causes.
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
        // "ab" is two key strokes and each emits once, also when the mark is already "edited". So
        // a typing row with emits 1 expects qMin(2, 2) = 2 signals, and one with 0 expects none.
        QCOMPARE(marked.count(), event == "type" ? qMin(emits * 2, 2) : emits);
        // Matches "click" and "rightclick" alike: signalPopup comes once for either button,
        // whatever the mark or Ctrl state.
        if (event.endsWith("click"))
            QCOMPARE(popup.count(), 1);
        // The look follows the mark at once.
        QCOMPARE(colourAt(edit, QPoint(190, 12)) == kGrey, end == "true");
    }

    // The owner starts with "true" and the line with no mark. After typing, only the owner has
    // changed, and the line must still read "-".
    void lineEditOwnerElsewhere()
    {
        // The line marks its owner, not itself.
        QWidget *owner = host();
        CLineEdit *edit = new CLineEdit(owner);
        edit->m_ctrlFlag = &m_ctrl;
        edit->m_owner = owner;
        connect(edit, &QLineEdit::textEdited, edit, &CLineEdit::slotEditText);
        setMark(owner, "true");
        QTest::keyClicks(edit, "x");
        QCOMPARE(markOf(owner), QString("true|edited"));
        QCOMPARE(markOf(edit), QString("-"));
    }

    // Whole values get no decimal point, so 3.0 gives "3", and very small ones use an exponent.
    // 0.1 + 0.2 needs 17 digits to be told from 0.3, so they must appear.
    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.5") << 12.5 << "12.5";
        QTest::newRow("3") << 3.0 << "3";
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("1e-7") << 1e-7 << "1e-07";
        QTest::newRow("negative") << -33.8567844 << "-33.8567844";
        QTest::newRow("many digits") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large") << 123456789.125 << "123456789.125";
        QTest::newRow("zero") << 0.0 << "0";
    }

    // number() has only the text to work from, so both halves matter: the text must be the
    // expected one and must lead back to the value.
    void numberTexts()
    {
        // Filling with the shortest exact text and reading back keeps the value.
        QFETCH(double, value);
        QFETCH(QString, text);
        CLineEdit edit;
        edit.setNumber(value);
        QCOMPARE(edit.text(), text);
        QCOMPARE(edit.number(), value);
    }

    // The whole text must be a number, or the result is 0.0. "12abc" does not give 12, and "1,5"
    // gives neither 1 nor 15, because the comma is not accepted as a decimal sign.
    void numberBadInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("letters after digits") << "12abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("blank") << "   " << 0.0;
        QTest::newRow("comma decimal") << "1,5" << 0.0;
        QTest::newRow("plain") << "42" << 42.0;
    }

    void numberBadInput()
    {
        QFETCH(QString, typed);
        QFETCH(double, value);
        CLineEdit edit;
        edit.setText(typed);
        QCOMPARE(edit.number(), value);
    }

    // ---- CTextEdit ----

    void textEditMarking_data()
    {
        // Compared with CLineEdit, moving the cursor is enough to mark: a plain click and an arrow
        // key both do it here, while neither does there.
        markingColumns();
        QTest::newRow("one item: typing") << "type" << false << "false" << "false";
        QTest::newRow("typing marks") << "type" << false << "true" << "true|edited";
        QTest::newRow("click moving the cursor marks") << "click" << false << "true" << "true|edited";
        QTest::newRow("ctrl-click keeps untouched") << "click" << true << "true" << "true";
        QTest::newRow("ctrl-click takes back") << "click" << true << "true|edited" << "true";
        // At the start of the text Backspace has nothing to delete and the cursor can't move, so
        // the key alone must set the mark.
        QTest::newRow("backspace at start marks") << "backspace" << false << "true" << "true|edited";
        QTest::newRow("ctrl+backspace at start: no mark") << "backspace" << true << "true" << "true";
        QTest::newRow("arrow key marks") << "left" << false << "true" << "true|edited";
        QTest::newRow("no mark: typing") << "type" << false << "-" << "-";
    }

    // The cursor position decides what an event can do, so it is chosen per row, and placed before
    // the mark is set because a cursor move would itself mark.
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
        // Backspace starts in front of the text. The other events start at the end, so a click
        // near the top left corner or a Left key really moves the cursor.
        cursor.movePosition(event == "backspace" ? QTextCursor::Start : QTextCursor::End);
        edit->setTextCursor(cursor);
        showAndWait(edit);
        setMark(edit, start);

        m_ctrl = ctrl;
        if (event == "type") {
            QTest::keyClicks(edit, "ab");
        } else if (event == "click") {
            // A QTextEdit gets its mouse events through the viewport, while keys go to the widget
            // itself.
            press(edit->viewport(), Qt::LeftButton, QPoint(8, 8));
        } else if (event == "backspace") {
            // Press only, without a release: releasing a key clears m_ctrl, and the row with Ctrl
            // needs the flag to stay as set.
            QTest::keyPress(edit, Qt::Key_Backspace);
        } else if (event == "left") {
            QTest::keyPress(edit, Qt::Key_Left);
        }

        QCOMPARE(markOf(edit), end);
        QCOMPARE(colourAt(edit, QPoint(280, 100)) == kGrey, end == "true");
    }

    // The released key is an ordinary letter, so the flag is cleared by any such release and not
    // just by that of Ctrl.
    void textEditKeyReleaseClearsCtrl()
    {
        CTextEdit edit(&m_ctrl, nullptr, m_file.data());
        m_ctrl = true;
        QTest::keyRelease(&edit, Qt::Key_A);
        QVERIFY(!m_ctrl);
        // Without a flag nothing breaks.
        CTextEdit bare(nullptr, nullptr, nullptr);
        QTest::keyClick(&bare, Qt::Key_A);
        QCOMPARE(bare.toPlainText(), QString("a"));
    }

    // ready() drops "edited" and leaves the rest alone. An editor without a mark stays without
    // one, unlike the inner lines of CLocationWidget, which then get "false".
    void textEditReady_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("edited") << "true|edited" << "true";
        QTest::newRow("untouched") << "true" << "true";
        QTest::newRow("one item") << "false" << "false";
        QTest::newRow("none") << "-" << "-";
    }

    // CTextEdit and CTimeEdit must treat the mark alike, so each row is run on both.
    void textEditReady()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        CTextEdit edit(&m_ctrl, nullptr, nullptr);
        setMark(&edit, start);
        edit.ready();
        QCOMPARE(markOf(&edit), end);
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
        QTest::newRow("time change marks") << "settime" << false << "true" << "true|edited";
        // A changed time is not marked while the flag is set, whereas typing in a CLineEdit is.
        QTest::newRow("time change with ctrl: no mark") << "settime" << true << "true" << "true";
        QTest::newRow("stepping marks") << "up" << false << "true" << "true|edited";
        QTest::newRow("ctrl-click takes back") << "click" << true << "true|edited" << "true";
        QTest::newRow("plain click keeps") << "click" << false << "true" << "true";
        QTest::newRow("ctrl-click on the line") << "lineclick" << true << "true|edited" << "true";
        QTest::newRow("delete in the line marks") << "delete" << false << "true" << "true|edited";
    }

    // Events go either to the time editor or to the line inside it, and in both cases the mark
    // must show on the time editor.
    void timeEditMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);

        CTimeEdit *edit = new CTimeEdit(&m_ctrl, host());
        edit->setDisplayFormat("HH:mm");
        // The "settime" rows later switch to 11:45. The two times have to differ, since Qt reports
        // no change when the same time is set again.
        edit->setTime(QTime(10, 30));
        edit->setGeometry(10, 10, 120, 24);
        style()->setWidgetStyle(edit, 5, 10);
        showAndWait(edit);
        setMark(edit, start);
        // The line edit Qt finds inside the widget must be m_line itself; otherwise the events
        // sent to m_line below would not reach the field in use.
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
        // The inner line never carries a mark of its own, whatever the event.
        QCOMPARE(markOf(edit->m_line), QString("-"));
    }
};

PK_TEST_MAIN(TestFieldEditorsText)
#include "tst_fieldeditorstext.moc"
