// The progress window: per-cent text, bar value, texts, window kind, layout
// and the two ways a cancel reaches the caller.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include "widgets/progressdialog.h"
#include "testenv.h"

// Drives CProgressDialog directly and reads the result from its label, bar, button and m_canceled
// flag. Every test builds its own dialogs, so nothing carries over between tests. The range is set
// before the value because the per-cent text is the value divided by the maximum. A cancel, by
// button or by a call of cancel(), sets the flag and emits canceled(), so a caller can either poll
// through CProgressSink or connect to the signal.
class TestProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void valueAndPercentText_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<QString>("text");
        QTest::newRow("third") << 100 << 33.33 << 33 << QStringLiteral("33.3%");
        // The bar holds the raw value while the text is a share of the maximum: 50 of 200 gives 50
        // and "25.0%".
        QTest::newRow("quarter of 200") << 200 << 50.0 << 50 << QStringLiteral("25.0%");
        // The bar takes the whole part and does not round: 12.9 gives 12, and 37.5 below gives 37,
        // while the text keeps one decimal.
        QTest::newRow("unrounded text") << 100 << 12.9 << 12 << QStringLiteral("12.9%");
        QTest::newRow("half step") << 100 << 37.5 << 37 << QStringLiteral("37.5%");
        QTest::newRow("full") << 100 << 100.0 << 100 << QStringLiteral("100.0%");
        QTest::newRow("zero") << 100 << 0.0 << 0 << QStringLiteral("0.0%");
        // Outside the range the bar keeps its value (7, set first) but the
        // text is still written.
        QTest::newRow("above range") << 100 << 150.0 << 7 << QStringLiteral("150.0%");
        QTest::newRow("below range") << 100 << -5.0 << 7 << QStringLiteral("-5.0%");
        // Comparisons with NaN are false, so a range check has to be written in a way that does
        // not let it through to the bar.
        QTest::newRow("not a number") << 100 << qQNaN() << 7 << QStringLiteral("0.0%");
        // 3e9 is above the largest int, 2147483647, and converting such a double is undefined in
        // C++, so the range has to be checked on the double.
        QTest::newRow("beyond int") << 100 << 3e9 << 7 << QStringLiteral("3000000000.0%");
    }
    void valueAndPercentText()
    {
        QFETCH(int, maximum);
        QFETCH(double, value);
        QFETCH(int, barValue);
        QFETCH(QString, text);
        CProgressDialog dialog;
        dialog.setRange(0, maximum);
        // 7 lies inside the ranges of 100 and 200 and equals none of the values expected inside
        // the range, so a bar that kept it can be told from one that took the new value.
        dialog.setValue(7);
        dialog.setValue(value);
        QCOMPARE(dialog.value(), barValue);
        QCOMPARE(dialog.m_bar->value(), barValue);
        QCOMPARE(dialog.m_bar->format(), text);
        // NaN fails both comparisons, so its row skips this check like the rows outside the range.
        if (value >= 0 && value <= maximum) // what the bar shows is exactly that text
            QCOMPARE(dialog.m_bar->text(), text);
    }

    void zeroMaximumShowsZeroPercent()
    {
        CProgressDialog dialog;
        // A plain division would be 0 / 0 here. The format is checked and not text(), because
        // QProgressBar treats the range 0 to 0 as a busy bar and returns an empty text.
        dialog.setRange(0, 0);
        dialog.setValue(0);
        QCOMPARE(dialog.m_bar->format(), QStringLiteral("0.0%"));
    }

    void rangeSetters()
    {
        CProgressDialog dialog;
        QCOMPARE(dialog.m_bar->minimum(), 0); // the toolkit's default range
        QCOMPARE(dialog.m_bar->maximum(), 100);
        dialog.setMaximum(400);
        dialog.setMinimum(10);
        QCOMPARE(dialog.m_bar->minimum(), 10);
        QCOMPARE(dialog.m_bar->maximum(), 400);
        dialog.setValue(100);
        // The minimum does not enter the per cent: 100 / 400 is 25.0%, while counting from 10
        // would give 90 / 390, about 23.1%.
        QCOMPARE(dialog.m_bar->format(), QStringLiteral("25.0%"));
    }

    void textsOfTheConstructors()
    {
        CProgressDialog plain;
        QVERIFY(plain.m_label->text().isEmpty());
        QVERIFY(plain.m_cancelButton->text().isEmpty());
        QVERIFY(!plain.m_canceled);
        QCOMPARE(plain.size(), QSize(200, 90));

        // The first argument serves as both window title and label text; setLabelText() further
        // down changes the label alone.
        CProgressDialog dialog(QStringLiteral("Loading database..."), QStringLiteral("Cancel"), 5, 50);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading database..."));
        QCOMPARE(dialog.m_label->text(), QStringLiteral("Loading database..."));
        QCOMPARE(dialog.m_cancelButton->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog.m_bar->minimum(), 5);
        QCOMPARE(dialog.m_bar->maximum(), 50);
        QVERIFY(dialog.m_label->alignment() & Qt::AlignHCenter);
        QVERIFY(dialog.m_label->alignment() & Qt::AlignVCenter);

        dialog.setLabelText(QStringLiteral("Saving database..."));
        dialog.setCancelButtonText(QStringLiteral("Stop"));
        QCOMPARE(dialog.m_label->text(), QStringLiteral("Saving database..."));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Loading database..."));
        QCOMPARE(dialog.m_cancelButton->text(), QStringLiteral("Stop"));
    }

    void windowKindIgnoresFlags()
    {
        QWidget owner;
        const Qt::WindowFlags expected = Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
        // The flags passed in contradict the expected ones on purpose, and the comparison is
        // exact, so a single flag that came through would fail it.
        CProgressDialog first(&owner, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
        CProgressDialog second(QStringLiteral("x"), QString(), 0, 10, &owner, Qt::FramelessWindowHint);
        for (CProgressDialog *dialog : {&first, &second}) {
            QCOMPARE(dialog->windowFlags(), expected);
            QCOMPARE(dialog->windowModality(), Qt::WindowModal);
            QCOMPARE(dialog->parentWidget(), &owner);
        }
    }

    void layout()
    {
        CProgressDialog dialog;
        dialog.show();
        // The child geometry is read only once the window is up, when its first resize has been
        // delivered. The later resize() of the visible window takes effect at once and needs no
        // wait.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kPkEventCeilingMs));
        QCOMPARE(dialog.m_label->geometry(), QRect(5, 5, 190, 20));
        QCOMPARE(dialog.m_bar->geometry(), QRect(5, 30, 190, 25));
        // The window is 200 x 90 with a margin of 5: the button's left is 200 - 60 - 5 = 135 and
        // its top 90 - 25 - 5 = 60.
        QCOMPARE(dialog.m_cancelButton->geometry(), QRect(135, 60, 60, 25));

        dialog.resize(250, 110);
        QCOMPARE(dialog.m_label->geometry(), QRect(5, 5, 240, 20));
        QCOMPARE(dialog.m_bar->geometry(), QRect(5, 30, 240, 25));
        // The button follows the bottom right corner, 250 - 65 = 185 and 110 - 30 = 80, while
        // label and bar keep their top and only grow wider.
        QCOMPARE(dialog.m_cancelButton->geometry(), QRect(185, 80, 60, 25));
    }

    void cancelSetsFlagAndSignals()
    {
        CProgressDialog dialog(QStringLiteral("Export..."), QStringLiteral("Cancel"), 0, 100);
        QSignalSpy spy(&dialog, &CProgressDialog::canceled);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kPkEventCeilingMs));
        QTest::mouseClick(dialog.m_cancelButton, Qt::LeftButton);
        QVERIFY(dialog.m_canceled);
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(dialog.m_cancelButton, Qt::LeftButton);
        QCOMPARE(spy.count(), 2); // once per press; the flag just stays set
        QVERIFY(dialog.m_canceled);
        QVERIFY(dialog.isVisible()); // it never closes itself
    }

    void hiddenCancelButton()
    {
        CProgressDialog dialog;
        QSignalSpy spy(&dialog, &CProgressDialog::canceled);
        dialog.show();
        dialog.hideCancelButton();
        // isHidden() tells that the button itself was hidden; isVisible() would also be false in a
        // window that is not shown.
        QVERIFY(dialog.m_cancelButton->isHidden());
        QVERIFY(!dialog.m_cancelButton->isVisible());
        dialog.cancel(); // other connections may still cancel
        QCOMPARE(spy.count(), 1);
        dialog.showCancelButton();
        QVERIFY(!dialog.m_cancelButton->isHidden());
    }

    // The collection code sees the window through its progress interface.
    void progressSink()
    {
        CProgressDialog dialog;
        // The calls below go through the base pointer, so they test what code that knows only the
        // interface gets.
        CProgressSink *sink = &dialog;
        sink->setProgressValue(40);
        QCOMPARE(sink->progressValue(), 40);
        QCOMPARE(dialog.m_bar->format(), QStringLiteral("40.0%"));
        QVERIFY(!sink->progressCanceled());
        dialog.cancel();
        QVERIFY(sink->progressCanceled());
    }
};

PK_TEST_MAIN(TestProgressDialog)
#include "tst_progressdialog.moc"
