// The entry form's choice editors: CComboBox's marking, and CRatingWidget's
// marking, mapping, painting and safe limits.
#include "fieldeditorscase.h"

using namespace fieldeditorscase;

// Sends clicks, keys and signals to a combo box and a star rating widget and checks what they
// leave behind. A change turns the mark "true" into "true|edited" and a Ctrl-click turns it back,
// while "false" and "-" stay as they are. The editors hold a pointer to m_ctrl, which stands for
// the Ctrl key, so a test sets it just before the event. The rating tests go on to the pixel
// mapping, the drawing, and heights and maxima that leave nothing to map.
class TestFieldEditorsChoice : public QObject, public CFieldEditorsCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }

    void init() { startEach(); }

    void cleanup() { endEach(); }

    // ---- CComboBox ----

    void comboMarking_data()
    {
        // Adds the event, ctrl, start and end columns. A row streams its values in column order,
        // so the extra column is added after this call and before the first row.
        markingColumns();
        QTest::addColumn<bool>("writable");
        QTest::newRow("one item: highlight") << "highlight" << false << "false" << "false" << false;
        QTest::newRow("highlight marks a fixed list") << "highlight" << false << "true" << "true|edited" << false;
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
        QCOMPARE(box->m_owner, static_cast<QWidget *>(box));
        QVERIFY(box->isEditable());
        // The box is editable to Qt, but its line starts read-only, which makes it a fixed list.
        // The category rows lift that with setReadOnly below.
        QVERIFY(box->m_line->isReadOnly());
        box->addItems({"Alpha", "Beta", "Gamma"});
        box->m_line->setReadOnly(!writable);
        box->setGeometry(10, 10, 200, 24);
        style()->setWidgetStyle(box, 5, 14);
        showAndWait(box);
        setMark(box, start);

        // Set after the box is shown and marked, so the flag changes for the event and not for the
        // setup.
        m_ctrl = ctrl;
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
        // A plain click can open the drop-down list, a window of its own, which must not stay open
        // for the colour check or the next row.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();

        QCOMPARE(markOf(box), end);
        QCOMPARE(colourAt(box, QPoint(2, 12)) == kGrey, end == "true");
    }

    // The third constructor argument names the widget that carries the mark. A highlight then
    // marks that owner and leaves the box without a mark; given null, the box is its own owner, as
    // comboMarking checks.
    void comboMarksItsOwner()
    {
        QWidget *owner = host();
        CComboBox *box = new CComboBox(&m_ctrl, owner, owner);
        box->addItems({"A", "B"});
        setMark(owner, "true");
        emit box->highlighted(0);
        QCOMPARE(markOf(owner), QString("true|edited"));
        QCOMPARE(markOf(box), QString("-"));
        // Without a Ctrl flag (template designer's sample) nothing is marked.
        CComboBox sample(nullptr, nullptr, nullptr);
        sample.addItems({"A", "B"});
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
        QTest::newRow("ctrl-click takes back, stars move") << "click" << true << "true|edited" << "true" << 2;
        QTest::newRow("right click: rating only") << "rightclick" << false << "true" << "true" << 2;
        QTest::newRow("right ctrl-click: rating only") << "rightclick" << true << "true|edited" << "true|edited" << 2;
        QTest::newRow("no mark") << "click" << false << "-" << "-" << 2;
    }

    // The click at x 30 falls in the span 28 to 43, which stands for 2 stars. Starting from 5, a
    // result of 2 shows that the click set the rating, even in the rows where the mark does not
    // change.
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
        rating->m_starCount = 5;
        style()->setWidgetStyle(rating, 1, 11);
        showAndWait(rating);
        setMark(rating, start);

        m_ctrl = ctrl;
        press(rating, event == "click" ? Qt::LeftButton : Qt::RightButton, QPoint(30, 12));
        QCOMPARE(markOf(rating), end);
        QCOMPARE(rating->m_starCount, stars);
        QCOMPARE(colourAt(rating, QPoint(180, 12)) == kGrey, end == "true");
    }

    // The count rises 6 pixels into a star, not at its edge: the squares start at 6, 22, 38, 54
    // and 70, the steps are at 12, 28, 44, 60 and 76. A click left of 12 clears the rating.
    void ratingMapping_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("stars");
        // Height 24: stars of 16 pixels.
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("11") << 11 << 0;
        QTest::newRow("12") << 12 << 1;
        QTest::newRow("27") << 27 << 1;
        QTest::newRow("28") << 28 << 2;
        QTest::newRow("43") << 43 << 2;
        QTest::newRow("44") << 44 << 3;
        QTest::newRow("59") << 59 << 3;
        QTest::newRow("60") << 60 << 4;
        QTest::newRow("75") << 75 << 4;
        QTest::newRow("76") << 76 << 5;
        QTest::newRow("190") << 190 << 5;
    }

    void ratingMapping()
    {
        QFETCH(int, x);
        QFETCH(int, stars);
        CRatingWidget rating(nullptr, nullptr);
        rating.resize(200, 24);
        rating.m_editable = true;
        QCOMPARE(rating.hoverPosition(x), stars);
        // A move shows the markers up to x, a click takes that many stars.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 12), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&rating, &move);
        QCOMPARE(rating.m_hoverPos, stars);
        press(&rating, Qt::LeftButton, QPoint(x, 12));
        QCOMPARE(rating.m_starCount, stars);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&rating, &leave);
        QCOMPARE(rating.m_hoverPos, 0);
    }

    // A new widget holds 3 stars and cannot be edited until m_editable is set. A click at x 80
    // would otherwise give 5, so 3 shows that it was ignored.
    void ratingNotEditable()
    {
        CRatingWidget rating(&m_ctrl, nullptr);
        rating.resize(200, 24);
        setMark(&rating, "true");
        QCOMPARE(rating.m_starCount, 3);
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
            QCOMPARE(c == QColor(144, 186, 36), i < filled);
        }
        // Painting limits what is drawn, not what is stored: 10 and -4 are still there after the
        // grab.
        QCOMPARE(rating.m_starCount, count);

        // With m_fixedGreen off, the stars take m_starColor. Pixel (14, 12) is the centre of star
        // 0: 6 + 8 and 4 + 8.
        rating.m_fixedGreen = false;
        rating.m_starColor = QColor(20, 40, 200);
        const QImage coloured = rating.grab().toImage();
        if (filled > 0)
            QCOMPARE(coloured.pixelColor(14, 12), QColor(20, 40, 200));
    }

    // At height 24 a star of 16 leaves 4 pixels above and below. Taking the same 8 from these
    // heights gives 0, -3 and -8: the exact limit and two values beyond it.
    void ratingWithoutRoom_data()
    {
        QTest::addColumn<int>("height");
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
        // Neither 0 nor the 5 that x 100 gives at height 24, so a click that still took effect
        // would show.
        rating.m_starCount = 4;
        setMark(&rating, "true");
        QCOMPARE(rating.hoverPosition(100), 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 0), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&rating, &move);
        press(&rating, Qt::LeftButton, QPoint(100, 0));
        QCOMPARE(rating.m_starCount, 4);
        QCOMPARE(markOf(&rating), QString("true"));
        // A widget of height 0 has no pixels, and its grab is null.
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
        // Limiting x 150 to the maximum alone would give -3, so the lower limit of 0 has to win.
        rating.m_maxStarCount = -3;
        QCOMPARE(rating.hoverPosition(150), 0);
        QCOMPARE(rating.hoverPosition(-40), 0);
        QVERIFY(!rating.grab().isNull());
    }
};

PK_TEST_MAIN(TestFieldEditorsChoice)
#include "tst_fieldeditorschoice.moc"
