// The main window's keys and its geometry: placement, maximised start,
// the screen, the layout index and the style entry.
#include "shellcase.h"

using namespace shellcase;

// Each table-driven case pairs a _data function with the test of the same name. Qt Test runs the
// test once per row, and QFETCH reads the columns back by name and exact type, so a renamed or
// retyped column has to change in both functions.
class TestShellGeometry : public QObject, public CShellCase
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row, not once per class, so each row gets
    // its own startEach() and endEach().
    void init() { startEach(); }
    void cleanup() { endEach(); }

    // ---- Keys ----

    void keys_data()
    {
        // Steps: "+Key" press, "-Key" release; expected: per step whether the
        // controller kept the key ("k") or passed it on ("p"), and the flags
        // after it ("alt", "a").
        QTest::addColumn<QStringList>("steps");
        // The three lists run in step, one entry per key event, and are read with at(i), so they
        // need equal lengths. The entry for a release only keeps the place: acceptance is compared
        // for presses alone.
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("flags");
        QTest::newRow("Delete") << QStringList{"+Delete"} << QStringList{"k"} << QStringList{""};
        QTest::newRow("Backspace") << QStringList{"+Backspace"} << QStringList{"k"}
                                   << QStringList{""};
        QTest::newRow("other key") << QStringList{"+B"} << QStringList{"p"} << QStringList{""};
        QTest::newRow("A alone") << QStringList{"+A", "-A"} << QStringList{"p", "p"}
                                 << QStringList{"a", ""};
        // The add command starts once and clears both flags: a further add
        // needs Alt and A pressed again.
        QTest::newRow("Alt then A adds")
            << QStringList{"+Alt", "+A"} << QStringList{"p", "k"} << QStringList{"alt", ""};
        QTest::newRow("A then Alt adds")
            << QStringList{"+A", "+Alt"} << QStringList{"p", "k"} << QStringList{"a", ""};
        // The add at the second step drops both flags although no key was released. The later A
        // press therefore finds Alt unset, is passed on and only sets "a", so holding Alt down is
        // not enough for a second add.
        QTest::newRow("after an add both keys are needed again")
            << QStringList{"+Alt", "+A", "-A", "+B", "+A"} << QStringList{"p", "k", "p", "p", "p"}
            << QStringList{"alt", "", "", "", "a"};
        QTest::newRow("Delete with Alt held still deletes")
            << QStringList{"+Alt", "+Delete", "-Alt"} << QStringList{"p", "k", "p"}
            << QStringList{"alt", "alt", ""};
    }
    void keys()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, flags);
        makeWindow();
        CVuzerized *ctl = c();
        const QMap<QString, int> keys = {{"Delete", Qt::Key_Delete}, {"Backspace", Qt::Key_Backspace},
                                         {"A", Qt::Key_A},           {"B", Qt::Key_B},
                                         {"Alt", Qt::Key_Alt}};
        for (int i = 0; i < steps.size(); ++i) {
            const bool press = steps.at(i).startsWith('+');
            const int key = keys.value(steps.at(i).mid(1));
            // The modifier is taken from the controller's flag before the event is sent. The Alt
            // press itself therefore carries none, while a Delete or an Alt release after it
            // carries AltModifier.
            QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key,
                            ctl->m_altDown ? Qt::AltModifier : Qt::NoModifier);
            QApplication::sendEvent(ctl, &event);
            if (press)
                QVERIFY2(event.isAccepted() == (kept.at(i) == QLatin1String("k")),
                         qPrintable(steps.at(i)));
            // An empty entry gives an empty list, so both flags are expected to be false.
            const QStringList expected = flags.at(i).split(' ', Qt::SkipEmptyParts);
            QCOMPARE(ctl->m_altDown, expected.contains(QStringLiteral("alt")));
            QCOMPARE(ctl->m_aDown, expected.contains(QStringLiteral("a")));
        }
    }

    // ---- Window geometry ----

    void placeWindow_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("savePosition");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("maximised");
        const QRect screen(0, 0, 1600, 1000);
        QTest::newRow("saved position used") << screen << true << QRect(100, 50, 1200, 800)
                                             << QRect(100, 50, 1200, 800) << false;
        QTest::newRow("not saved: centred, 80 % of the area")
            << screen << false << QRect(100, 50, 1200, 800) << QRect(160, 100, 1280, 800) << false;
        // 80 % of 1600 x 970 is 1280 x 776. Half the free space is added to the area's own origin:
        // x is 320 / 2 = 160 and y is 30 + 194 / 2 = 127.
        QTest::newRow("centred in the area's offset")
            << QRect(0, 30, 1600, 970) << false << QRect() << QRect(160, 127, 1280, 776) << false;
        QTest::newRow("larger than the area") << screen << true << QRect(10, 20, 2000, 1200)
                                              << QRect(0, 0, 1600, 1000) << false;
        // 1000 + 1024 passes 1600 and 700 + 650 passes 1000, so the window goes to the area's
        // origin with its size kept. It is not pushed back just far enough to fit, which would
        // give 576, 350.
        QTest::newRow("off the right and bottom edges")
            << screen << true << QRect(1000, 700, 1024, 650) << QRect(0, 0, 1024, 650) << false;
        QTest::newRow("off the left and top edges")
            << QRect(0, 30, 1600, 970) << true << QRect(-300, -40, 1024, 650)
            << QRect(0, 30, 1024, 650) << false;
        // 80 % of 800 is 640, the minimum width asks for 1024, and the area limits that to 800.
        // The area wins over the minimum.
        QTest::newRow("small screen: the minimum width, as far as it goes")
            << QRect(0, 0, 800, 600) << false << QRect() << QRect(0, 60, 800, 480) << false;
        // 80 % of 1100 is 880, which is raised to 1024. The remaining 76 pixels are split into 38
        // on either side.
        QTest::newRow("minimum width on a narrow screen")
            << QRect(0, 0, 1100, 900) << false << QRect() << QRect(38, 90, 1024, 720) << false;
        // A saved width of -5 stands for a maximised window. The rest of the saved rectangle is
        // then ignored, and the centred 80 % rectangle comes back along with the flag.
        QTest::newRow("maximised") << screen << true << QRect(100, 50, -5, 700)
                                   << QRect(160, 100, 1280, 800) << true;
    }
    void placeWindow()
    {
        QFETCH(QRect, available);
        QFETCH(bool, savePosition);
        QFETCH(QRect, saved);
        QFETCH(QRect, expected);
        QFETCH(bool, maximised);
        const CVuzerized::sWindowPlacement placement = CVuzerized::placeWindow(
            available, savePosition, saved.x(), saved.y(), saved.width(), saved.height());
        QCOMPARE(placement.rect, expected);
        QCOMPARE(placement.maximised, maximised);
    }

    void savedWidthMinusFiveOpensMaximised()
    {
        writeSettings([](CAppSettings &s) {
            s.savePosition = true;
            s.windowWidth = -5;
        });
        makeWindow();
        QVERIFY(m_window->isMaximized());
        const QRect area = m_window->screen()->availableGeometry();
        // placeWindow may return less than the window's minimum size on a small area, but the
        // window itself cannot shrink below it, hence the expandedTo.
        QCOMPARE(m_window->size(), CVuzerized::placeWindow(area, false, 0, 0, 0, 0)
                                       .rect.size()
                                       .expandedTo(m_window->minimumSize()));
    }

    void geometryFollowsTheScreen()
    {
        writeSettings([](CAppSettings &s) {
            s.savePosition = true;
            s.windowX = -500;
            s.windowY = 3;
            s.windowWidth = 1100;
            s.windowHeight = 420;
        });
        makeWindow();
        const QRect area = m_window->screen()->availableGeometry();
        const CVuzerized::sWindowPlacement expected =
            CVuzerized::placeWindow(area, true, -500, 3, 1100, 420);
        QVERIFY(!m_window->isMaximized());
        QCOMPARE(m_window->pos(), expected.rect.topLeft());
        // Checks the left edge without going through placeWindow: a saved x of -500 must end up on
        // the area's edge.
        QCOMPARE(m_window->pos().x(), area.left());
    }

    // The settings file may hold any layout index; the four entries are all
    // there is.
    void layoutIndexIsClamped_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("checked");
        QTest::newRow("default") << 2 << 2;
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 3 << 3;
        QTest::newRow("too large") << 7 << 3;
        QTest::newRow("negative") << -4 << 0;
        QTest::newRow("huge") << 2147483647 << 3;
    }
    void layoutIndexIsClamped()
    {
        QFETCH(int, stored);
        QFETCH(int, checked);
        // The index has to be stored before makeWindow(), because the checked entry is read right
        // after the window is built.
        writeSettings([stored](CAppSettings &s) { s.paneLayout = stored; });
        makeWindow();
        for (int i = 0; i < c()->m_layoutActions.size(); ++i)
            QCOMPARE(c()->m_layoutActions.at(i)->isChecked(), i == checked);
    }

    void styleEntryFollowsTheStyleService()
    {
        makeWindow();
        const int current = c()->m_settings->style->currentStyle;
        // The index must lie inside the list; otherwise the loop below would expect no entry to be
        // checked.
        QVERIFY(current >= 0 && current < c()->m_styleActions.size());
        for (int i = 0; i < c()->m_styleActions.size(); ++i)
            QCOMPARE(c()->m_styleActions.at(i)->isChecked(), i == current);
    }
};

PK_TEST_MAIN(TestShellGeometry)
#include "tst_shellgeometry.moc"
