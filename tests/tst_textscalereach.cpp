// The windows the main window opens, at text scale "Normal" and "Big", on
// the screens users have: 1600 x 1000 and 1024 x 600 (each on a virtual X
// display of that size, where the program started as a child of this test
// runs these checks again), and the test platform's own screen. Preferences,
// opened from the menu on the shipped sample collection, keep Ok and Cancel
// whole on the screen without scrolling, also where their content scrolls
// (sideways only where the screen is too narrow for it);
// a real click on Ok takes the choice, Escape closes the window as Cancel
// does and keeps nothing; their check boxes grow with their text. A message
// box lies on the screen and answers Return and Escape. The tool
// bar's buttons, pictures, search box and sliders grow with the scale.
// Screenshots go to PK_SCREENSHOT_DIR.
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolBar>
#include <QToolButton>
#include <QTemporaryDir>

#include "shellcase.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "dialogs/settingsdlgwin.h"
#include "widgets/fastsearch.h"
#include "scaledtext.h"
#include "screenshot.h"
#include "virtualscreen.h"

using namespace shellcase;

namespace {

// Set in the programs this test starts on a virtual display: the screen
// size ("1600x1000") the display was made with.
const char kScreenVariable[] = "PK_REACH_SCREEN";

// Where a widget lies on the screen, and how much of it shows (not cut by
// a scrolling area around it).
struct sPlace
{
    QRect onScreen;
    bool whole = false;
};

sPlace placeOf(const QWidget *widget)
{
    sPlace place;
    place.onScreen = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    place.whole = widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    return place;
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestTextScaleReach : public QObject, public CShellCase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    void openSampleAt(double scale)
    {
        m_dir.reset(new QTemporaryDir);
        openShippedSampleAt(scale, 2, m_dir->path());
    }

    // Opens Preferences from the menu as a real modal window and runs
    // act on it.
    void runPreferences(const std::function<void(CSettingsDlgWin *)> &act, QStringList *errors)
    {
        CUiSeam::setDialogHandler([](QDialog *dialog) { return !qobject_cast<CSettingsDlgWin *>(dialog); });
        CModalDriver driver;
        driver.act([&act](QWidget *w) { act(qobject_cast<CSettingsDlgWin *>(w)); }, QStringLiteral("Preferences"));
        driver.start(pkWorkCeilingMs());
        c()->m_actPreferences->trigger();
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        *errors << driver.errors();
        if (!driver.done())
            *errors << QStringLiteral("Preferences did not open");
    }

private slots:
    void initTestCase()
    {
        const QByteArray asked = qgetenv(kScreenVariable);
        if (asked.isEmpty())
            return;
        // A child on its virtual display: the screen must be the one asked for.
        const QSize size = QGuiApplication::primaryScreen()->size();
        QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QString::fromLatin1(asked));
    }
    void init() { startEach(); }
    void cleanup()
    {
        endEach();
        m_dir.reset();
    }

    // Ok and Cancel lie whole inside the window and the screen's free area,
    // where a click reaches them without scrolling; the real click on Ok
    // takes the choice made.
    void preferencesEndButtons_data() { pkAddScaleRows({1.0, 2.0}); }
    void preferencesEndButtons()
    {
        QFETCH(double, scale);
        openSampleAt(scale);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QStringList problems;
        runPreferences(
            [&](CSettingsDlgWin *window) {
                if (!window || !QTest::qWaitForWindowExposed(window, kPkEventCeilingMs)) {
                    problems << QStringLiteral("no window shown");
                    return;
                }
                CSettingsDlg *p = window->m_dlg;
                const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
                // Its title bar on the screen (a window as wide as the screen
                // may have its side frame just past the edge).
                if (!area.contains(window->frameGeometry().topLeft()) || window->height() > area.height())
                    problems << QStringLiteral("window %1 outside %2").arg(describe(frame), describe(area));
                for (QWidget *button : {static_cast<QWidget *>(p->m_okButton), static_cast<QWidget *>(p->m_cancelButton)}) {
                    const sPlace place = placeOf(button);
                    const QString name = qobject_cast<QPushButton *>(button)->text();
                    if (!place.whole)
                        problems << name + QStringLiteral(" cut or hidden");
                    if (!frame.contains(place.onScreen) || !area.contains(place.onScreen))
                        problems << QStringLiteral("%1 at %2, window %3, screen %4")
                                        .arg(name, describe(place.onScreen), describe(frame), describe(area));
                    if (pkDrawnPixels(button) != pkDrawnPixels(p->m_autoSaveCombo))
                        problems << name + QStringLiteral(" text not at the window's size");
                }
                // Content that scrolls up and down only, where the screen
                // is wide enough for it and its scroll bar, never sideways.
                QScrollArea *scroll = window->findChild<QScrollArea *>();
                if (scroll && scroll->widget() == p && scroll->horizontalScrollBar()->isVisible()
                    && p->width() + scroll->verticalScrollBar()->width() <= area.width())
                    problems << QStringLiteral("scrolls sideways: content %1 px wide, %2 px shown, window %3")
                                    .arg(p->width())
                                    .arg(scroll->viewport()->width())
                                    .arg(describe(frame));
                pkSaveShot(window, QStringLiteral("reach-preferences-%1-%2.png")
                                       .arg(pkScaleName(scale), QString::fromLatin1(qgetenv(kScreenVariable))));
                p->m_autoSaveCombo->setCurrentIndex(6);
                QTest::mouseClick(p->m_okButton, Qt::LeftButton);
                if (window->isVisible())
                    problems << QStringLiteral("Ok did not close the window");
            },
            &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QCOMPARE(c()->m_settings->autoSaveMinutes, 120);
        QCOMPARE(c()->m_settings->textScale, scale);
    }

    // Escape, typed where the focus is, closes Preferences as Cancel does:
    // the choice made in them is not kept.
    void preferencesEscape_data() { pkAddScaleRows({1.0, 2.0}); }
    void preferencesEscape()
    {
        QFETCH(double, scale);
        openSampleAt(scale);
        const int minutes = c()->m_settings->autoSaveMinutes;
        QStringList problems;
        bool closed = false;
        runPreferences(
            [&](CSettingsDlgWin *window) {
                CSettingsDlg *p = window->m_dlg;
                p->m_autoSaveCombo->setCurrentIndex(p->m_autoSaveCombo->currentIndex() == 6 ? 0 : 6);
                p->m_backupFolderEdit->setFocus();
                QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
                closed = !window->isVisible();
                if (!closed)
                    window->close();
            },
            &problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QVERIFY(closed);
        QCOMPARE(c()->m_settings->autoSaveMinutes, minutes);
    }

    // A message box of the main window (Delete's question) has its title
    // bar and its buttons on the screen; Return answers it with its default
    // answer (the item goes), Escape closes it as its close button does
    // (the item stays).
    void messageBoxKeys_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("deleted");
        for (double scale : {1.0, 2.0}) {
            const char *name = scale > 1 ? "Big" : "Normal";
            QTest::addRow("%s, Return: Yes", name) << scale << int(Qt::Key_Return) << true;
            QTest::addRow("%s, Escape: closed", name) << scale << int(Qt::Key_Escape) << false;
        }
    }
    void messageBoxKeys()
    {
        QFETCH(double, scale);
        QFETCH(int, key);
        QFETCH(bool, deleted);
        openSampleAt(scale);
        QVERIFY(c()->selectFirsItem());
        const int before = c()->m_listWidget->m_table->rowCount();
        QVERIFY(before > 1);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        CInfoDlgWin::clearScript();
        QStringList problems;
        bool closed = false;
        CModalDriver driver;
        driver.act(
            [&](QWidget *window) {
                if (!QTest::qWaitForWindowExposed(window, kPkEventCeilingMs))
                    problems << QStringLiteral("the box was not shown");
                // Its title bar on the screen, its buttons whole in the box
                // and on the screen.
                const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
                if (!area.contains(window->frameGeometry().topLeft()) || window->height() > area.height())
                    problems << QStringLiteral("box %1 outside %2").arg(describe(frame), describe(area));
                for (QPushButton *button : window->findChildren<QPushButton *>()) {
                    if (!button->isVisibleTo(window))
                        continue;
                    const sPlace place = placeOf(button);
                    if (!place.whole || !frame.contains(place.onScreen) || !area.contains(place.onScreen))
                        problems << QStringLiteral("%1 at %2, box %3, screen %4")
                                        .arg(button->text(), describe(place.onScreen), describe(frame), describe(area));
                }
                pkSaveShot(window, QStringLiteral("reach-question-%1-%2.png")
                                       .arg(pkScaleName(scale), QString::fromLatin1(qgetenv(kScreenVariable))));
                QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key(key));
                closed = !window->isVisible();
                // A box the key left open would hold the test.
                if (!closed)
                    window->close();
            },
            QStringLiteral("Question"));
        driver.start(pkWorkCeilingMs());
        c()->m_btnDelete->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QVERIFY(driver.done());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QVERIFY(closed);
        QCOMPARE(c()->m_listWidget->m_table->rowCount(), deleted ? before - 1 : before);
    }

    // The check boxes' boxes grow with their text: at "Big" twice as large
    // as at "Normal" (Preferences' four check boxes, as their style lays
    // them out).
    void checkBoxesFollowScale()
    {
        QMap<double, QList<QSize>> boxes;
        for (double scale : {1.0, 2.0}) {
            openSampleAt(scale);
            QStringList problems;
            runPreferences(
                [&](CSettingsDlgWin *window) {
                    CSettingsDlg *p = window->m_dlg;
                    for (QCheckBox *check : {p->m_savePositionCheck, p->m_hidePathCheck, p->m_askDeleteItemsCheck,
                                             p->m_askDeleteImageCheck}) {
                        QStyleOptionButton option;
                        option.initFrom(check);
                        option.text = check->text();
                        boxes[scale] << check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check).size();
                    }
                    window->show();
                    pkSaveShot(window, QStringLiteral("reach-checkboxes-%1.png").arg(pkScaleName(scale)));
                    QTest::mouseClick(p->m_cancelButton, Qt::LeftButton);
                },
                &problems);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
            endEach();
            startEach();
        }
        QCOMPARE(boxes[1.0].size(), 4);
        QCOMPARE(boxes[2.0].size(), 4);
        for (int i = 0; i < 4; ++i) {
            const QSize normal = boxes[1.0].at(i);
            const QSize big = boxes[2.0].at(i);
            QVERIFY2(big.width() >= 2 * normal.width() - 2 && big.height() >= 2 * normal.height() - 2,
                     qPrintable(QStringLiteral("check box %1: %2x%3 at Normal, %4x%5 at Big")
                                    .arg(i).arg(normal.width()).arg(normal.height()).arg(big.width()).arg(big.height())));
        }
    }

    // The tool bar at "Big": every button, its picture, the search box and
    // the zoom sliders twice their size at "Normal", and the pictures drawn
    // at that size.
    void toolBarFollowsScale()
    {
        QMap<double, QMap<QString, QSize>> sizes;
        for (double scale : {1.0, 2.0}) {
            openSampleAt(scale);
            QToolBar *bar = c()->m_toolBar;
            QVERIFY(bar);
            QMap<QString, QSize> &shown = sizes[scale];
            int n = 0;
            for (QToolButton *tool : bar->findChildren<QToolButton *>()) {
                if (tool->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                const QString name = QStringLiteral("%1 %2").arg(++n).arg(tool->toolTip());
                shown.insert(name + QStringLiteral(" button"), tool->size());
                shown.insert(name + QStringLiteral(" picture"), tool->iconSize());
                // The picture is drawn at the size it is shown (a picture
                // never grows by itself).
                if (!tool->icon().isNull() && tool->property("picture").isValid())
                    shown.insert(name + QStringLiteral(" drawn"), tool->icon().actualSize(tool->iconSize()));
            }
            shown.insert(QStringLiteral("search box"), c()->m_fastSearch->searchEdit->size());
            shown.insert(QStringLiteral("zoom"), c()->m_listWidget->m_zoomPanel->size());
            QVERIFY(shown.size() > 10);
            pkSaveShot(bar, QStringLiteral("reach-toolbar-%1.png").arg(pkScaleName(scale)));
            endEach();
            startEach();
        }
        QCOMPARE(sizes[2.0].keys(), sizes[1.0].keys());
        QStringList wrong;
        for (auto it = sizes[1.0].constBegin(); it != sizes[1.0].constEnd(); ++it) {
            const QSize big = sizes[2.0].value(it.key());
            if (big != it.value() * 2)
                wrong << QStringLiteral("%1: %2x%3 -> %4x%5")
                             .arg(it.key())
                             .arg(it.value().width())
                             .arg(it.value().height())
                             .arg(big.width())
                             .arg(big.height());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    }

    // The same checks on a virtual X display of each screen size users
    // have, in a program of this test started there.
    void onScreens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("1600x1000") << QStringLiteral("1600x1000");
        QTest::newRow("1024x600") << QStringLiteral("1024x600");
    }
    void onScreens()
    {
        QFETCH(QString, screen);
        if (qEnvironmentVariableIsSet(kScreenVariable))
            QSKIP("already on a virtual display");
        const QString why = CVirtualScreen::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QString failed = CVirtualScreen::run(
            screen, kScreenVariable,
            {QStringLiteral("preferencesEndButtons"), QStringLiteral("preferencesEscape"), QStringLiteral("messageBoxKeys")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};

PK_TEST_MAIN(TestTextScaleReach)
#include "tst_textscalereach.moc"
