// The entry form's CLocationWidget (marking, values, layout, the map
// address) and CFormulaWidget's marking; the formula dialog is in
// tst_formulaeditor.
#include "fieldeditorscase.h"

using namespace fieldeditorscase;

// Sends key and mouse events to the latitude/longitude editor and the formula editor and checks
// how the edit mark travels between the outer widget and its inner lines, then checks values,
// layout and the map address. The marking slots run once per row of their _data slot: they build
// the widget, set the starting mark, set m_ctrl, send one event and compare marks and colour.
// Marks are compared as text: "false" for one item, "true" for several untouched items,
// "true|edited" after a change, "-" for no mark. The map base address is static, so it is reset to
// empty after use.
class TestFieldEditorsLocation : public QObject, public CFieldEditorsCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }

    // Qt Test finds these hooks by slot name in this class, hence the forwarding. It calls init()
    // and cleanup() around each data row, not once per slot.
    void init() { startEach(); }

    void cleanup() { endEach(); }

    // ---- CLocationWidget ----

    void locationMarking_data()
    {
        // Adds the columns event, ctrl, start and end, in the order the rows below fill them.
        markingColumns();
        QTest::newRow("one item: typing") << "type" << false << "false" << "false";
        QTest::newRow("typing in the longitude marks all") << "type" << false << "true" << "true|edited";
        QTest::newRow("ctrl-click in the longitude takes all back") << "click" << true << "true|edited" << "true";
        QTest::newRow("plain click keeps") << "click" << false << "true" << "true";
        QTest::newRow("backspace marks all") << "backspace" << false << "true" << "true|edited";
    }

    // The event goes to the longitude line only, yet the widget and both lines must end with the
    // same mark. That shows the change reaching the owner and coming back down to the line that
    // was not touched.
    void locationMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);

        CLocationWidget *location = new CLocationWidget(&m_ctrl, m_settings.data(), host());
        location->setGeometry(10, 10, 300, 24);
        location->setLocation(48.858844, 2.294351);
        showAndWait(location);
        // Only the outer widget is marked here; ready() then passes the mark down. The order
        // matters, since ready() works from the mark it finds.
        setMark(location, start);
        location->ready();
        // ready() gives the lines a fresh state without "edited". In the ctrl-click row the widget
        // starts as "true|edited" while both lines read "true" before the event.
        const QString filled = start == "false" ? start : QString("true");
        QCOMPARE(markOf(location->m_latitudeEdit), filled);
        QCOMPARE(markOf(location->m_longitudeEdit), filled);

        // The widget holds a pointer to m_ctrl, so a change made after construction still counts.
        // The events themselves are sent without a modifier; Ctrl exists here only as this flag.
        m_ctrl = ctrl;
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
        // Samples near the right edge, clear of the short number at the left. Both sides are
        // booleans, so the row also fails if a line is grey for "false" or "true|edited".
        for (QWidget *e : {static_cast<QWidget *>(location->m_latitudeEdit),
                           static_cast<QWidget *>(location->m_longitudeEdit)})
            QCOMPARE(colourAt(e, QPoint(e->width() - 8, 12)) == kGrey, end == "true");
    }

    // The second column is what both lines must hold after ready(). A widget without a mark gives
    // its lines "false", not "-".
    void locationReady_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("edits");
        QTest::newRow("several, edited") << "true|edited" << "true";
        QTest::newRow("several, untouched") << "true" << "true";
        QTest::newRow("one item") << "false" << "false";
        QTest::newRow("no mark") << "-" << "false";
    }

    // The lines start with leftover marks, one of them meaningless, to prove that ready()
    // overwrites them instead of merging. The widget's own mark must stay as it was, "edited"
    // included.
    void locationReady()
    {
        QFETCH(QString, start);
        QFETCH(QString, edits);
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        setMark(location.m_latitudeEdit, "true|edited");
        setMark(location.m_longitudeEdit, "junk");
        setMark(&location, start);
        location.ready();
        QCOMPARE(markOf(location.m_latitudeEdit), edits);
        QCOMPARE(markOf(location.m_longitudeEdit), edits);
        QCOMPARE(markOf(&location), start);
    }

    void locationOwnFlag()
    {
        // Without the form's flag the editor's own flag stays false: a click
        // never takes the mark back, typing still marks.
        CLocationWidget location(nullptr, m_settings.data(), nullptr);
        QCOMPARE(location.m_ctrlFlag, &location.m_ownCtrlFlag);
        // The inner line shares the widget's fallback flag by address, so both see the same Ctrl
        // state.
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
        QTest::newRow("long fraction") << 12.345678901234567 << -98.76543210987654;
    }

    // The value passes through the text of the lines. A text cut to six digits, such as 48.8588
    // for 48.858844, would fail here, although that is the form genLocationURL() gives.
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

    // Text that is not a number, or no text, reads as 0.0, so a caller can't tell it from a typed
    // zero. Blanks around a valid number are accepted.
    void locationBadInput()
    {
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        location.m_latitudeEdit->setText("north");
        location.m_longitudeEdit->setText("");
        QCOMPARE(location.latitude(), 0.0);
        QCOMPARE(location.longitude(), 0.0);
        location.m_latitudeEdit->setText(" 48.5 ");
        QCOMPARE(location.latitude(), 48.5);
    }

    // The parts add up to the full width: 100 + 3 + 100 + 3 + 16 = 222. Showing the widget comes
    // first because Qt holds back the resize event of a hidden widget.
    void locationLayout()
    {
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        location.resize(222, 24);
        showAndWait(&location);
        QCOMPARE(location.m_latitudeEdit->geometry(), QRect(0, 0, 100, 24));
        QCOMPARE(location.m_longitudeEdit->geometry(), QRect(103, 0, 100, 24));
        QCOMPARE(location.m_mapButton->geometry(), QRect(206, 0, 16, 24));
        QCOMPARE(location.m_mapButton->text(), QString("m"));
        QCOMPARE(location.m_mapButton->toolTip(), QString("Show Map"));
        // Too narrow for two edits: nothing negative.
        location.resize(10, 24);
        // The button and the two gaps alone need 22 pixels, so a width of 10 leaves less than
        // nothing for the edits.
        QCOMPARE(location.m_latitudeEdit->width(), 0);
    }

    // Coordinates appear with six significant digits: 151.213108 becomes 151.213, and 0.0000001
    // becomes 1e-07.
    void locationMapAddress_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("query");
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
        CLocationWidget::setMapBaseAddress("https://maps.example.test/");
        QCOMPARE(CLocationWidget::genLocationURL(latitude, longitude),
                 "https://maps.example.test/" + query);
        // The static address outlives this row, and locationShowMap() begins by expecting none.
        CLocationWidget::setMapBaseAddress(QString());
    }

    // Covers both ways in: the button's click and a direct call of OnViewLocation(). The first
    // part depends on an empty base address.
    void locationShowMap()
    {
        CLocationWidget location(&m_ctrl, m_settings.data(), nullptr);
        CUiSeam::setScriptedPaths({});
        // Not configured: a message, nothing opened.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        location.OnViewLocation();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QVERIFY(CUiSeam::calls().isEmpty());

        // The texts as typed, trailing zeros included; empty edits too.
        CLocationWidget::setMapBaseAddress("https://maps.example.test/");
        // The address takes the line texts themselves, not the parsed numbers: genLocationURL()
        // would shorten this latitude to 48.8588.
        location.m_latitudeEdit->setText("48.85884400");
        location.m_longitudeEdit->setText("-2.5");
        location.m_mapButton->click();
        location.m_latitudeEdit->clear();
        location.m_longitudeEdit->clear();
        location.OnViewLocation();
        // Reset before the checks, because a failing QCOMPARE leaves the slot at once and would
        // skip it.
        CLocationWidget::setMapBaseAddress(QString());
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.at(0).function, QString("openUrl"));
        QCOMPARE(calls.at(0).url.toString(),
                 QString("https://maps.example.test/maps?f=q&q=48.85884400,-2.5"));
        QCOMPARE(calls.at(1).url.toString(), QString("https://maps.example.test/maps?f=q&q=,"));
    }

    // ---- CFormulaWidget (marking; the editor's dialog is in tst_formulaeditor) ----

    void formulaMarking_data()
    {
        markingColumns();
        // Added after the shared columns, so it is the last value in each row.
        QTest::addColumn<bool>("opens");
        QTest::newRow("one item opens") << "f" << false << "false" << "false" << true;
        QTest::newRow("plain click marks and opens") << "f" << false << "true" << "true|edited" << true;
        QTest::newRow("ctrl-click takes back, no dialog") << "f" << true << "true|edited" << "true" << false;
        QTest::newRow("ctrl-click on untouched, no dialog") << "f" << true << "true" << "true" << false;
        QTest::newRow("ctrl-click on the line takes back") << "line" << true << "true|edited" << "true" << false;
        QTest::newRow("typing into the read-only line does nothing") << "type" << false << "true" << "true" << false;
    }

    // A plain click on the button marks the widget and opens the dialog; with the Ctrl flag set it
    // only takes the mark back. The dialog is closed with Cancel, and the expected "true|edited"
    // shows that cancelling does not undo the mark.
    void formulaMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, opens);

        CFormulaWidget *formula =
            new CFormulaWidget(&m_ctrl, m_file.data(), m_settings.data(), host(), -1);
        formula->setGeometry(10, 10, 200, 25);
        showAndWait(formula);
        setMark(formula, start);

        // The driver must be running before the click, since the modal dialog holds up click()
        // until it closes. That is also why done() can be checked straight afterwards.
        CModalDriver driver;
        driver.click("Cancel", "Edit Formula");
        if (opens)
            driver.start(kPkEventCeilingMs);
        m_ctrl = ctrl;
        if (event == "f")
            formula->m_formulaButton->click();
        else if (event == "line")
            press(formula->m_resultLine, Qt::LeftButton, QPoint(3, 3));
        else if (event == "type")
            QTest::keyClicks(formula->m_resultLine, "12");
        if (opens) {
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
            QVERIFY(driver.done());
            // The dialog clears the flag: the key release is not seen meanwhile.
            QVERIFY(!m_ctrl);
        }
        QCOMPARE(markOf(formula), end);
        QVERIFY(formula->m_resultLine->text().isEmpty());

        // Painting hands the mark on to the line.
        formula->grab();
        // grab() forces a paint at once. Here painting passes the mark to the inner line, where
        // CLocationWidget does it in ready().
        QCOMPARE(markOf(formula->m_resultLine), end);
        QCOMPARE(colourAt(formula->m_resultLine, QPoint(5, 12)) == kGrey, end == "true");
    }

    // The line ends at 181, the button starts two pixels later and ends at 199, one short of the
    // width. With no flag passed in, the widget falls back to its own.
    void formulaLayout()
    {
        CFormulaWidget formula(nullptr, m_file.data(), m_settings.data(), nullptr, -1);
        formula.resize(200, 25);
        showAndWait(&formula);
        QCOMPARE(formula.m_resultLine->geometry(), QRect(0, 0, 181, 24));
        QCOMPARE(formula.m_formulaButton->geometry(), QRect(183, 0, 16, 24));
        QVERIFY(formula.m_resultLine->isReadOnly());
        QCOMPARE(formula.m_formulaButton->text(), QString("f"));
        QCOMPARE(formula.m_formulaButton->toolTip(), QString("Edit Formula"));
        QCOMPARE(formula.m_ctrlFlag, &formula.m_ownCtrlFlag);
        // Tells an empty string from a null QString: a new widget's formula must be the former.
        QVERIFY(formula.m_formula.isEmpty() && !formula.m_formula.isNull());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output has to be included here or
// the program won't link.
PK_TEST_MAIN(TestFieldEditorsLocation)
#include "tst_fieldeditorslocation.moc"
