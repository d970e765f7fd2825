// The page size window: paper matching and the round trip of page sizes in
// quarter millimetres, units, the orientation rule on screen, the limits of
// OK, the page sequence, and the three looks.

#include "testenv.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>

#include "reports/papersizedlg.h"
#include "reports/papersizedlgwin.h"
#include "screenshot.h"
#include "settings/appsettings.h"

// A data column read inside an expression.
#define FETCHED(Type, name) (*static_cast<Type *>(QTest::qData(#name, ::qMetaTypeId<Type>())))

// Drives the page size window through its fields, combos and buttons, then checks what it shows
// and what it hands back. Each test builds its own window with newWindow over the one settings
// object that initTestCase makes beforehand. Sizes pass through different units on the way:
// callers give and read quarter millimetres, the fields hold text in inches or millimetres, and
// OnOk leaves inches in m_width and m_height. So 840 is shown as 210.00 and stored as about
// 8.2677. A test with a _data twin runs once per row of that table.
class TestPaperSize : public QObject
{
    Q_OBJECT

private:
    // Every window gets this as a raw pointer, so it has to outlive them; the windows are scoped
    // to single test functions, this to the whole test object.
    QScopedPointer<CAppSettings> m_settings;

    // The caller owns the window and puts it in a QScopedPointer. The defaults give the report
    // look, block = true the block look, and mode 1 the card look.
    CPaperSizeDlgWin *newWindow(bool block = false, int mode = -5)
    {
        return new CPaperSizeDlgWin(m_settings.data(), nullptr, block, mode);
    }

private slots:
    // Qt Test runs this once before the first test function, so newWindow never sees an empty
    // m_settings.
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
    }

    // Width, height and the two back columns are quarter millimetres; paper and orientation are
    // combo indexes. Values in a row must follow the order and types of the columns.
    void roundTrip_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QString>("widthText");
        QTest::addColumn<QString>("heightText");
        QTest::addColumn<double>("backWidth");
        QTest::addColumn<double>("backHeight");
        QTest::newRow("A4") << 840.0 << 1188.0 << 9 << 0 << "210.00" << "297.00" << 840.0 << 1188.0;
        QTest::newRow("A4 landscape stays landscape")
            << 1188.0 << 840.0 << 9 << 1 << "297.00" << "210.00" << 1188.0 << 840.0;
        QTest::newRow("Letter") << 863.6 << 1117.6 << 2 << 0 << "8.50" << "11.00" << 863.6 << 1117.6;
        QTest::newRow("Letter landscape")
            << 1117.6 << 863.6 << 2 << 1 << "11.00" << "8.50" << 1117.6 << 863.6;
        // This paper is itself wider than tall, so 17 x 11 matches with orientation 0: being wide
        // does not by itself mean landscape.
        QTest::newRow("Ledger as stored") << 1727.2 << 1117.6 << 5 << 0 << "17.00" << "11.00"
                                          << 1727.2 << 1117.6;
        // Without a match the two-decimal text costs precision: 500 / 101.6 is 4.9213 inches,
        // shown as 4.92, and 4.92 * 101.6 gives 499.872. Height likewise goes from 700 to 6.89 and
        // back to 700.024.
        QTest::newRow("no paper") << 500.0 << 700.0 << 0 << 0 << "4.92" << "6.89" << 499.872
                                  << 700.024;
    }

    // What an opener does: quarter millimetres in, match, unchanged OK, back.
    void roundTrip()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QScopedPointer<CPaperSizeDlgWin> win(newWindow());
        CPaperSizeDlg *dlg = win->m_dlg;
        // The size goes in first, because selPaperCombo picks paper and orientation from it.
        dlg->setPageSize(width, height);
        dlg->selPaperCombo();
        QCOMPARE(dlg->m_paperCombo->currentIndex(), FETCHED(int, paper));
        QCOMPARE(dlg->m_orientationCombo->currentIndex(), FETCHED(int, orientation));
        QCOMPARE(dlg->m_widthEdit->text(), FETCHED(QString, widthText));
        QCOMPARE(dlg->m_heightEdit->text(), FETCHED(QString, heightText));
        // A listed paper fixes the size; "Custom" leaves it editable.
        const bool custom = dlg->m_paperCombo->currentIndex() == 0;
        QCOMPARE(dlg->m_widthEdit->isEnabled(), custom);
        QCOMPARE(dlg->m_unitsCombo->isEnabled(), custom);

        // Shown before OK, so the rule that reorders the fields on screen is active too; the wide
        // rows must still come back with their width and height unswapped.
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.data(), kPkEventCeilingMs));
        QTest::mouseClick(dlg->m_okButton, Qt::LeftButton);
        QCOMPARE(dlg->m_result, 0);
        QVERIFY(!win->isVisible());
        QVERIFY(qAbs(dlg->pageWidthQmm() - FETCHED(double, backWidth)) < 1e-9);
        QVERIFY(qAbs(dlg->pageHeightQmm() - FETCHED(double, backHeight)) < 1e-9);
    }

    void paperChoiceAndUnits()
    {
        QScopedPointer<CPaperSizeDlgWin> win(newWindow());
        CPaperSizeDlg *dlg = win->m_dlg;
        // The tests address papers by combo index, so list and combo must keep the same length and
        // order: 0 is "Custom", 7 the blank line, 9 is A4.
        QCOMPARE(dlg->m_pageSizes.size(), 12);
        QCOMPARE(dlg->m_paperCombo->count(), 12);
        QCOMPARE(dlg->m_paperCombo->itemText(4), QStringLiteral("Junior Legal (8\" x 5\")"));

        dlg->m_paperCombo->setCurrentIndex(9);
        QCOMPARE(dlg->m_unitsCombo->currentIndex(), 1);
        QCOMPARE(dlg->m_widthEdit->text(), QStringLiteral("210.00"));
        QCOMPARE(dlg->m_heightEdit->text(), QStringLiteral("297.00"));
        QVERIFY(!dlg->m_widthEdit->isEnabled());
        dlg->OnOk();
        // Stored in inches although the fields show millimetres: 210 / 25.4 = 8.2677 and 297 /
        // 25.4 = 11.6929.
        QVERIFY(qAbs(dlg->m_width - 8.2677) < 1e-4);
        QVERIFY(qAbs(dlg->m_height - 11.6929) < 1e-4);

        // A blank line goes back to "Custom" and frees the fields.
        dlg->m_paperCombo->setCurrentIndex(7);
        QCOMPARE(dlg->m_paperCombo->currentIndex(), 0);
        QVERIFY(dlg->m_widthEdit->isEnabled());
        QCOMPARE(dlg->m_widthEdit->text(), QStringLiteral("210.00"));

        // Units are switched before typing, since a switch converts whatever the fields hold.
        dlg->m_unitsCombo->setCurrentIndex(0);
        dlg->m_widthEdit->setText("8.5");
        dlg->m_heightEdit->setText("11");
        dlg->m_unitsCombo->setCurrentIndex(1);
        // 8.5 * 25.4 = 215.90 and 11 * 25.4 = 279.40; switching back divides again and shows two
        // decimals, so "11" returns as "11.00".
        QCOMPARE(dlg->m_widthEdit->text(), QStringLiteral("215.90"));
        QCOMPARE(dlg->m_heightEdit->text(), QStringLiteral("279.40"));
        dlg->m_unitsCombo->setCurrentIndex(0);
        QCOMPARE(dlg->m_widthEdit->text(), QStringLiteral("8.50"));
        QCOMPARE(dlg->m_heightEdit->text(), QStringLiteral("11.00"));
    }

    // Only on screen: the fields follow the chosen orientation.
    void orientationOnScreen()
    {
        QScopedPointer<CPaperSizeDlgWin> win(newWindow());
        CPaperSizeDlg *dlg = win->m_dlg;
        dlg->m_widthEdit->setText("12");
        dlg->m_heightEdit->setText("10");
        // Emitted by hand, because setText does not make a QLineEdit send editingFinished.
        emit dlg->m_widthEdit->editingFinished();
        QCOMPARE(dlg->m_widthEdit->text(), QStringLiteral("12")); // not shown yet

        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.data(), kPkEventCeilingMs));
        emit dlg->m_widthEdit->editingFinished();
        // The orientation combo is still on portrait, so the larger number moves to the height: 12
        // x 10 becomes 10 x 12. Choosing index 1 below swaps them back.
        QCOMPARE(dlg->m_widthEdit->text(), QStringLiteral("10"));
        QCOMPARE(dlg->m_heightEdit->text(), QStringLiteral("12"));
        dlg->m_orientationCombo->setCurrentIndex(1);
        QCOMPARE(dlg->m_widthEdit->text(), QStringLiteral("12"));
        QCOMPARE(dlg->m_heightEdit->text(), QStringLiteral("10"));
        pkSaveShot(win.data(), "papersize-report.png");
    }

    // Widths end up between 0.1 and 50 inches. Text that gives no finite number, "inf" included,
    // falls to the lower limit; 2000 mm is about 78.7 inches and is cut to 50, while 254 mm is
    // exactly 10 and passes.
    void limits_data()
    {
        QTest::addColumn<QString>("widthText");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("inches");
        QTest::newRow("no digits") << "abc" << 0 << 0.1;
        QTest::newRow("empty") << "" << 0 << 0.1;
        QTest::newRow("zero") << "0" << 0 << 0.1;
        QTest::newRow("negative") << "-4" << 0 << 0.1;
        QTest::newRow("75 in") << "75" << 0 << 50.0;
        QTest::newRow("2000 mm") << "2000" << 1 << 50.0;
        QTest::newRow("nan") << "nan" << 0 << 0.1;
        QTest::newRow("inf") << "inf" << 0 << 0.1;
        QTest::newRow("254 mm") << "254" << 1 << 10.0;
    }

    void limits()
    {
        QScopedPointer<CPaperSizeDlgWin> win(newWindow());
        CPaperSizeDlg *dlg = win->m_dlg;
        // The unit comes before the text, or the switch would convert the typed number.
        dlg->m_unitsCombo->setCurrentIndex(FETCHED(int, unit));
        dlg->m_widthEdit->setText(FETCHED(QString, widthText));
        dlg->OnOk();
        QVERIFY(qAbs(dlg->m_width - FETCHED(double, inches)) < 1e-9);
        // The height is never typed, so it must stay 11 inches, also in the rows where the unit
        // switch has rewritten its text.
        QCOMPARE(dlg->m_height, 11.0);
    }

    // 0 stands for "All". Negative numbers and words end as 0, numbers above 100000 end as 100000,
    // even one too long for an int.
    void sequence_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sequence");
        QTest::newRow("All") << 0 << "All" << "All" << 0;
        QTest::newRow("7") << 7 << "7" << "7" << 7;
        QTest::newRow("100000") << 3 << "3" << "100000" << 100000;
        QTest::newRow("above") << 3 << "3" << "100001" << 100000;
        QTest::newRow("beyond int") << 3 << "3" << "99999999999999999999" << 100000;
        QTest::newRow("-3") << -3 << "All" << "-3" << 0;
        QTest::newRow("words") << 2 << "2" << "two" << 0;
    }

    void sequence()
    {
        QScopedPointer<CPaperSizeDlgWin> win(newWindow(true));
        CPaperSizeDlg *dlg = win->m_dlg;
        // Set before addSeqCombo, which selects its entry from this value; -3 is shown as "All".
        dlg->m_sequence = FETCHED(int, before);
        dlg->addSeqCombo();
        QVERIFY(dlg->m_seqCombo);
        QCOMPARE(dlg->m_seqCombo->count(), 11);
        QCOMPARE(dlg->m_seqCombo->currentText(), FETCHED(QString, shown));
        QCOMPARE(dlg->m_sizeLabel->text(), QStringLiteral("Pages"));
        // Children of a hidden window are never visible, so without this the two checks below
        // would pass whatever the look hides.
        win->show();
        QVERIFY(!dlg->m_widthEdit->isVisible());
        QVERIFY(!dlg->m_unitsCombo->isVisible());
        dlg->m_seqCombo->setEditText(FETCHED(QString, typed));
        dlg->OnOk();
        QCOMPARE(dlg->m_sequence, FETCHED(int, sequence));
        QCOMPARE(dlg->m_width, 3.0); // the hidden fields are still read
    }

    void looks()
    {
        QScopedPointer<CPaperSizeDlgWin> report(newWindow());
        QCOMPARE(report->windowTitle(), QStringLiteral("Report Properties"));
        QCOMPARE(report->m_dlg->size(), QSize(400, 230));
        QCOMPARE(report->m_dlg->m_okButton->pos(), QPoint(210, 200));
        QCOMPARE(report->m_dlg->m_cancelButton->pos(), QPoint(110, 200));

        // Block look: a block as big as a paper keeps its size editable.
        QScopedPointer<CPaperSizeDlgWin> block(newWindow(true));
        CPaperSizeDlg *dlg = block->m_dlg;
        QCOMPARE(block->windowTitle(), QStringLiteral("Properties"));
        QCOMPARE(dlg->m_widthEdit->text(), QStringLiteral("3"));
        dlg->setPageSize(840, 1188);
        dlg->selPaperCombo();
        // In the report look 840 x 1188 selects A4 and locks these fields; here they must stay
        // enabled.
        QVERIFY(dlg->m_widthEdit->isEnabled());
        QVERIFY(dlg->m_unitsCombo->isEnabled());
        block->show();
        QVERIFY(QTest::qWaitForWindowExposed(block.data(), kPkEventCeilingMs));
        QVERIFY(!dlg->m_paperCombo->isVisible());
        QVERIFY(!dlg->m_orientationCombo->isVisible());
        pkSaveShot(block.data(), "papersize-block.png");

        QScopedPointer<CPaperSizeDlgWin> card(newWindow(false, 1));
        QCOMPARE(card->windowTitle(), QStringLiteral("Card Properties"));
        QCOMPARE(card->m_dlg->size(), QSize(400, 200));
        QCOMPARE(card->m_dlg->m_sizeLabel->text(), QStringLiteral("Card Size"));
        QCOMPARE(card->m_dlg->m_unitsCombo->currentIndex(), 1);
        card->m_dlg->m_widthEdit->setText("54");
        card->m_dlg->m_unitsCombo->setCurrentIndex(0); // no conversion in the card look
        // A conversion from millimetres to inches would have turned 54 into 2.13.
        QCOMPARE(card->m_dlg->m_widthEdit->text(), QStringLiteral("54"));
    }

    void cancelAndKeys()
    {
        QScopedPointer<CPaperSizeDlgWin> win(newWindow());
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.data(), kPkEventCeilingMs));
        // Neither Escape nor Return in the name field may close the window; only the Cancel click
        // below does, with result -1 and the starting width of 8.5 kept.
        QTest::keyClick(win.data(), Qt::Key_Escape);
        QTest::keyClick(win->m_dlg->m_nameEdit, Qt::Key_Return);
        QVERIFY(win->isVisible());
        QTest::mouseClick(win->m_dlg->m_cancelButton, Qt::LeftButton);
        QVERIFY(!win->isVisible());
        QCOMPARE(win->m_dlg->m_result, -1);
        QCOMPARE(win->m_dlg->m_width, 8.5);
    }
};

PK_TEST_MAIN(TestPaperSize)
#include "tst_papersize.moc"
