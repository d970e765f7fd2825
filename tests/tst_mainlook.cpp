// The main window's look: placement of the bottom row and the panes, the
// four pane layouts, the colour styles applied to the window's widgets, the
// text scale, the window title and the preferences command.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSplitter>
#include <QToolButton>

#include <memory>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collectionfiles.h"
#include "shellcase.h"
#include "browse/itemtable.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "browse/listwidget.h"
#include "mainwindow/pk.h"
#include "itempane/previewview.h"
#include "widgets/progressdialog.h"
#include "dialogs/settingsdlgwin.h"
#include "settingsfile.h"
#include "mainwindow/statuswidget.h"
#include "testenv.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

namespace {
// The expected sheet is compared character by character, so the runs of spaces inside the literals
// are part of it and must not be tidied up.
const char kBottomSheet[] =
    "QToolButton { background: transparent; border: none; color: #111111; font-size: 12px; }"
    "            QToolButton:disabled {color: #888888;}"
    "            QToolButton:hover {color: #dddddd;}";

// Makes the controller's collection look open: one field, a few items.
void openCollection(CVuzerized *controller, const QString &title, int items = 2)
{
    // Fills the document in memory; no file is read. The name and folder are there because an open
    // collection has them.
    CDataFile *data = controller->m_dataFile;
    CDataFile::sdtype field = titleField();
    field.listAvailable = 1;
    field.listPos = 1;
    data->doc.fields.append(field);
    addItems(*data, items);
    data->doc.title = title;
    data->fileName = QStringLiteral("veruz.qvd");
    data->folder = QStringLiteral("/tmp");
    // Comes after the fields, items and title, as it works on what the document holds by then.
    data->genLocalData();
    // In a helper a failed QVERIFY leaves the helper only. The test is marked as failed, but the
    // caller goes on.
    QVERIFY(!data->isDocEmpty());
}

// The "Cancel" buttons of a window that are shown with it.
QList<QPushButton *> shownCancelButtons(QWidget *window)
{
    QList<QPushButton *> buttons;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        // isVisibleTo() asks whether the button would show if the window did, so this also works
        // for a window that is not on the screen. A button hidden by itself is left out.
        if (button->text() == QLatin1String("Cancel") && button->isVisibleTo(window))
            buttons << button;
    }
    return buttons;
}
}

// The start-up sequence (and its chooser) is not part of these tests: the
// shell case's window holds its start-up timer.
class TestMainLook : public QObject, public shellcase::CShellCase
{
    Q_OBJECT

    void showWindow(int width, int height)
    {
        // A maximised window would not take the size asked for, so its state is set back first.
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(width, height);
        m_window->show();
        // Geometry and painting can be relied on only after the window system has exposed the
        // window; the events still waiting are then handled before the test looks.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
        QApplication::processEvents();
    }

    // Chooses a layout as the user does, through the Settings menu entry.
    void chooseLayout(int index)
    {
        QAction *action = c()->m_layoutActions.at(index);
        action->trigger();
        QVERIFY(action->isChecked());
        QApplication::processEvents();
    }

private slots:
    void init() { startEach(); }
    void cleanup() { endEach(); }

    // ---- Size markers of the style sheets ----

    void markers_data()
    {
        // The "tree" flag decides whether the item height marker is replaced; the font marker is
        // replaced either way.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("tree");
        QTest::addColumn<QString>("expected");

        QTest::newRow("font at 1") << "QTableWidget { /*FONT_SCALE_12PX*/ }" << 1.0 << false
                                   << "QTableWidget { font-size: 12px; }";
        QTest::newRow("font at 1.5") << "a { /*FONT_SCALE_12PX*/ }" << 1.5 << false
                                     << "a { font-size: 18px; }";
        // Each marker in the sheet is replaced, not just the first one.
        QTest::newRow("font at 2, twice") << "/*FONT_SCALE_12PX*/x/*FONT_SCALE_12PX*/" << 2.0
                                          << false << "font-size: 24px;xfont-size: 24px;";
        QTest::newRow("odd scale") << "/*FONT_SCALE_12PX*/" << 1.25 << false << "font-size: 15px;";
        // 12 x 1.3 is 15.6, and the fraction is kept. Rounding it to 16 would fail here.
        QTest::newRow("fraction") << "/*FONT_SCALE_12PX*/" << 1.3 << false << "font-size: 15.6px;";
        // The fixed height stays in front of the scaled one, 22 x 1.5 = 33. In a style sheet the
        // later declaration wins, so 33 takes effect.
        QTest::newRow("tree at 1.5")
            << "i { height: 22px; /*TREE_ITEM_HEIGHT_22PX*/ } t { /*FONT_SCALE_12PX*/ }" << 1.5
            << true << "i { height: 22px; height: 33px; } t { font-size: 18px; }";
        QTest::newRow("tree at 2") << "/*TREE_ITEM_HEIGHT_22PX*/" << 2.0 << true << "height: 44px;";
        // A marker that is not replaced is still a style sheet comment, so the sheet stays valid.
        QTest::newRow("tree marker kept outside trees")
            << "/*TREE_ITEM_HEIGHT_22PX*/" << 2.0 << false << "/*TREE_ITEM_HEIGHT_22PX*/";
        QTest::newRow("no marker") << "QWidget { color: red; }" << 2.0 << true
                                   << "QWidget { color: red; }";
        QTest::newRow("case-sensitive") << "/*font_scale_12px*/" << 2.0 << true
                                        << "/*font_scale_12px*/";
        QTest::newRow("empty") << "" << 1.5 << true << "";
    }
    void markers()
    {
        QFETCH(QString, sheet);
        QFETCH(double, scale);
        QFETCH(bool, tree);
        QFETCH(QString, expected);
        QCOMPARE(CVuzerized::scaleSheetMarkers(sheet, scale, tree), expected);
    }

    // ---- Placement of the bottom row and the panes ----

    void resizePlacesWidgets_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200x800 at 1") << 1.0 << QSize(1200, 800);
        QTest::newRow("1200x800 at 1.5") << 1.5 << QSize(1200, 800);
        // Here the row is wide enough to push the logo. The Delete button ends at 380 + 160 = 540,
        // and the logo moves from its centred place, 556, to 560.
        QTest::newRow("1200x800 at 2") << 2.0 << QSize(1200, 800);
        QTest::newRow("1024x590 at 1") << 1.0 << QSize(1024, 590);
        // Odd sizes bring out the rounding: (1501 - 88) / 2 is cut to 706. The logo then ends at
        // 794, so the status line starts 20 further on, at 814, and not at 1501 - 800 = 701.
        QTest::newRow("1501x977 at 2") << 2.0 << QSize(1501, 977);
    }
    void resizePlacesWidgets()
    {
        QFETCH(double, scale);
        QFETCH(QSize, size);
        // Has to be written before the window is made, since the scale is read from the settings
        // file at start; the check two lines on confirms that it was.
        writeSettings([scale](CAppSettings &s) { s.textScale = scale; });
        makeWindow();
        CVuzerized *ctl = c();
        QCOMPARE(ctl->m_settings->textScale, scale);

        // The event is sent straight to the controller without resizing it, so the placement has
        // to follow the size in the event and not the widget's own.
        QResizeEvent event(size, ctl->size());
        QApplication::sendEvent(ctl, &event);
        const int w = size.width();
        const int h = size.height();

        // The row is laid out at scale 1 and grows with the text scale; the
        // logo keeps its picture's size, centred in the row.
        const auto s = [scale](int value) { return qRound(value * scale); };
        // qRound() takes halves up: at scale 1.5 the offset 57 gives 85.5 and so 86, which puts
        // the buttons at 800 - 86 = 714. Cutting the fraction off would be one pixel out.
        QCOMPARE(ctl->m_btnAdd->geometry(), QRect(s(10), h - s(57), s(80), s(55)));
        QCOMPARE(ctl->m_btnAddWeb->geometry(), QRect(s(100), h - s(57), s(80), s(55)));
        QCOMPARE(ctl->m_btnDelete->geometry(), QRect(s(190), h - s(57), s(80), s(55)));
        const QRect logo(qMax((w - 88) / 2, s(280)), h - s(30) - 20, 88, 44);
        QCOMPARE(ctl->m_btnLogo->geometry(), logo);
        // The status line beside the logo, reaching the window's right edge.
        const int statusX = qMax(w - s(400), logo.right() + 1 + s(10));
        // For 1200 at scale 1.5 the start is the larger of 600 and 556 + 88 + 15 = 659, and the
        // width is the larger of 600 and 541.
        QCOMPARE(ctl->m_statusWidget->geometry(), QRect(statusX, h - s(50), qMax(w - 600, w - statusX), s(44)));
        // The splitter's side margins do not grow with the scale; only the height kept free for
        // the row does.
        QCOMPARE(ctl->m_outerSplitter->geometry(), QRect(7, 0, w - 17, h - s(60)));
    }

    // Repeats the placement with plain numbers, so that a mistake shared by the code and by the
    // formulas of resizePlacesWidgets() would still show.
    void resizeExample()
    {
        // The worked example: 1200 x 800.
        makeWindow();
        CVuzerized *ctl = c();
        QResizeEvent event(QSize(1200, 800), ctl->size());
        QApplication::sendEvent(ctl, &event);
        // 800 - 57 = 743. The splitter below is 800 - 60 = 740 high, which leaves three pixels
        // between the panes and the buttons.
        QCOMPARE(ctl->m_btnAdd->pos(), QPoint(10, 743));
        QCOMPARE(ctl->m_statusWidget->pos(), QPoint(800, 750));
        QCOMPARE(ctl->m_statusWidget->size(), QSize(600, 44));
        QCOMPARE(ctl->m_outerSplitter->pos(), QPoint(7, 0));
        QCOMPARE(ctl->m_outerSplitter->size(), QSize(1183, 740));
        QCOMPARE(ctl->m_btnLogo->pos(), QPoint(556, 750));
    }

    void shownWindowFollowsItsSize()
    {
        // In a shown window the controller fills the space below the tool
        // bar, and every resize of the window places the row again.
        makeWindow();
        showWindow(1300, 900);
        CVuzerized *ctl = c();
        QCOMPARE(m_window->centralWidget(), ctl);
        // The first size is the one the window already has, the second is a real change. Both must
        // give the same rules.
        for (const QSize &windowSize : {QSize(1300, 900), QSize(1100, 700)}) {
            m_window->resize(windowSize);
            QApplication::processEvents();
            const int w = ctl->width();
            const int h = ctl->height();
            // The tool bar takes part of the window's height, so the row has to be measured from
            // the controller's height and not from the window's.
            QVERIFY(h < windowSize.height());
            QCOMPARE(ctl->m_btnDelete->geometry(), QRect(190, h - 57, 80, 55));
            QCOMPARE(ctl->m_btnLogo->pos(), QPoint((w - 88) / 2, h - 50));
            // At both widths the logo ends well before w - 400, so the limit that keeps the status
            // line clear of it does not come into play.
            QCOMPARE(ctl->m_statusWidget->geometry(), QRect(w - 400, h - 50, w - 600, 44));
            QCOMPARE(ctl->m_outerSplitter->geometry(), QRect(7, 0, w - 17, h - 60));
            // The panes end above the bottom row.
            QVERIFY(ctl->m_outerSplitter->geometry().bottom() < ctl->m_btnAdd->y());
        }
    }

    // ---- The four pane layouts ----

    void layouts_data()
    {
        // The last two columns are the item page's top offset and what is cut from its height.
        // They go with the inner orientation: 7 and 4 side by side, 0 and -3 one above the other.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("treeShown");
        QTest::addColumn<int>("viewTop");
        QTest::addColumn<int>("viewCut");
        QTest::newRow("Vertical Split") << 0 << int(Qt::Horizontal) << true << 7 << 4;
        QTest::newRow("Combined layout") << 1 << int(Qt::Vertical) << true << 0 << -3;
        QTest::newRow("Vertical") << 2 << int(Qt::Horizontal) << false << 7 << 4;
        QTest::newRow("Horizontal") << 3 << int(Qt::Vertical) << false << 0 << -3;
    }
    void layouts()
    {
        QFETCH(int, index);
        QFETCH(int, orientation);
        QFETCH(bool, treeShown);
        QFETCH(int, viewTop);
        QFETCH(int, viewCut);

        makeWindow();
        showWindow(1400, 900);
        CVuzerized *ctl = c();
        // Start from another layout, so that the choice changes something.
        chooseLayout((index + 1) % 4);
        chooseLayout(index);

        QCOMPARE(ctl->m_settings->paneLayout, index);
        // The entries must exclude one another: with the new one checked, the previous one has to
        // be cleared.
        for (int i = 0; i < ctl->m_layoutActions.size(); ++i)
            QCOMPARE(ctl->m_layoutActions.at(i)->isChecked(), i == index);
        QCOMPARE(int(ctl->m_innerSplitter->orientation()), orientation);
        QCOMPARE(ctl->m_outerSplitter->orientation(), Qt::Horizontal);

        // Inner sizes 300 and 300: the list and the item pane share equally.
        const QList<int> inner = ctl->m_innerSplitter->sizes();
        QCOMPARE(inner.size(), 2);
        // An odd number of pixels cannot be halved, so a difference of one is allowed.
        QVERIFY2(qAbs(inner.at(0) - inner.at(1)) <= 1,
                 qPrintable(QStringLiteral("%1 %2").arg(inner.at(0)).arg(inner.at(1))));

        const QList<int> outer = ctl->m_outerSplitter->sizes();
        QCOMPARE(outer.size(), 2);
        // The sizes asked for are proportions, not pixels: 100 of 700 gives the tree a seventh,
        // 150 of 750 a fifth.
        if (treeShown) {
            // 100 : 600 and 150 : 600 of the splitter's width.
            const double share = index == 0 ? 100.0 / 700 : 150.0 / 750;
            // The sum of the two panes leaves out the splitter's handle, so the share is taken
            // from this and not from the window's width.
            const double total = outer.at(0) + outer.at(1);
            QVERIFY2(qAbs(outer.at(0) - share * total) <= 2,
                     qPrintable(QStringLiteral("%1 %2").arg(outer.at(0)).arg(outer.at(1))));
        } else {
            // Hiding the tree means giving it the size 0; it stays in the splitter as the first
            // entry.
            QCOMPARE(outer.at(0), 0);
            QVERIFY(outer.at(1) > 0);
        }

        CItemPreview *pane = ctl->m_itemPreview;
        QVERIFY(pane);
        QCOMPARE(pane->m_viewTop, viewTop);
        QCOMPARE(pane->m_viewHeightCut, viewCut);
        // The item page sits at the new offsets at once.
        QCOMPARE(pane->m_webView->y(), viewTop);
        // At the cut of 4 the page is 8 pixels lower than its pane, at -3 just 1.
        QCOMPARE(pane->m_webView->height(), pane->height() - 4 - viewCut);
    }

    void verticalTakesWholeWidth()
    {
        // "Vertical" gives the tree's share to the rest: the outer sizes
        // keep their sum.
        makeWindow();
        showWindow(1400, 900);
        CVuzerized *ctl = c();
        chooseLayout(1);
        // Gives the tree a known share before the switch, so there is width to hand over.
        ctl->m_outerSplitter->setSizes({150, 600});
        QApplication::processEvents();
        // Read back because the splitter stretches the numbers asked for to its real width; 150
        // and 600 themselves could not be compared with what follows.
        const QList<int> before = ctl->m_outerSplitter->sizes();
        chooseLayout(2);
        const QList<int> after = ctl->m_outerSplitter->sizes();
        QCOMPARE(after.at(0), 0);
        QCOMPARE(after.at(1), before.at(0) + before.at(1));
    }

    void layoutTableRows()
    {
        // Outer sizes of the table; -1 stands for the two panes' current sum.
        const int outer[4][2] = {{100, 600}, {150, 600}, {0, -1}, {0, 300}};
        for (int i = 0; i < 4; ++i) {
            const CVuzerized::sPaneLayout row = CVuzerized::paneLayout(i);
            QCOMPARE(row.innerSizes[0], 300);
            QCOMPARE(row.innerSizes[1], 300);
            QCOMPARE(row.outerSizes[0], outer[i][0]);
            // The table keeps the -1 as it is. The real sum is known only when the layout is
            // applied to a splitter, which verticalTakesWholeWidth() checks.
            QCOMPARE(row.outerSizes[1], outer[i][1]);
        }
    }

    // With no entry checked there is nothing to apply, so both the stored layout and the splitter
    // must stay at the last choice.
    void noCheckedLayoutChangesNothing()
    {
        makeWindow();
        CVuzerized *ctl = c();
        chooseLayout(1);
        // An exclusive group is meant to have one checked entry, so it is loosened before all of
        // them are cleared.
        ctl->m_layoutGroup->setExclusive(false);
        for (QAction *action : qAsConst(ctl->m_layoutActions))
            action->setChecked(false);
        // Called directly, because setChecked() does not emit the triggered signal that a choice
        // from the menu would.
        ctl->OnLayoutChange();
        QCOMPARE(ctl->m_settings->paneLayout, 1);
        QCOMPARE(ctl->m_innerSplitter->orientation(), Qt::Vertical);
    }

    void layoutKeptForNextStart()
    {
        makeWindow();
        chooseLayout(3);
        // Closing the program writes the settings file.
        m_window.reset();
        // The second window starts from the file the first one wrote. The stored number alone is
        // not enough: the menu, the splitter and the item pane must follow it at start.
        makeWindow();
        QCOMPARE(c()->m_settings->paneLayout, 3);
        QVERIFY(c()->m_layoutActions.at(3)->isChecked());
        QCOMPARE(c()->m_innerSplitter->orientation(), Qt::Vertical);
        QCOMPARE(c()->m_itemPreview->m_viewTop, 0);
    }

    // ---- Colour styles ----

    void styleAppliedToWidgets_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("scale");
        QTest::newRow("Silver at 1") << 0 << 1.0;
        QTest::newRow("Blue at 1.5") << 1 << 1.5;
        QTest::newRow("Beige at 2") << 6 << 2.0;
    }
    void styleAppliedToWidgets()
    {
        QFETCH(int, style);
        QFETCH(double, scale);
        writeSettings([scale](CAppSettings &s) { s.textScale = scale; });
        makeWindow();
        CVuzerized *ctl = c();
        openCollection(ctl, QStringLiteral("Veruz"));
        // Filling the collection may have marked it as changed. Cleared here, the flag can only be
        // set again by the choice of a style.
        ctl->m_localRes->modified = false;

        // Chosen from the Style menu.
        ctl->m_styleActions.at(style)->trigger();

        CAppStyle *service = ctl->m_settings->style;
        QCOMPARE(service->currentStyle, style);
        for (int i = 0; i < ctl->m_styleActions.size(); ++i)
            QCOMPARE(ctl->m_styleActions.at(i)->isChecked(), i == style);
        // Kept with the collection at the next save.
        QVERIFY(ctl->m_localRes->modified);

        // The window's own sheet goes through the marker replacement with the tree flag off; the
        // pane sheets below are applied just as the style service holds them.
        QCOMPARE(ctl->styleSheet(),
                 CVuzerized::scaleSheetMarkers(service->panelSheet, scale, false));
        QCOMPARE(ctl->m_outerSplitter->styleSheet(), service->paneSheet);
        QCOMPARE(ctl->m_innerSplitter->styleSheet(), service->paneSheet);
        QCOMPARE(ctl->m_listWidget->styleSheet(), service->paneSheet);
        QCOMPARE(ctl->m_itemPreview->styleSheet(), service->paneSheet);
        QCOMPARE(ctl->m_outerSplitter->widget(0)->styleSheet(), service->paneSheet);
        // The bottom buttons' own sheet, its text at the scale.
        for (QToolButton *button : {ctl->m_btnAdd, ctl->m_btnAddWeb, ctl->m_btnDelete})
            QCOMPARE(button->styleSheet(), CAppStyle::scaleSheet(QString::fromLatin1(kBottomSheet), scale));

        // Borderless variants of the pane sheets.
        for (QWidget *widget : {static_cast<QWidget *>(ctl->m_listWidget),
                                static_cast<QWidget *>(ctl->m_itemPreview),
                                ctl->m_itemPreview->m_backPanel,
                                static_cast<QWidget *>(ctl->m_listWidget->m_table),
                                ctl->m_listWidget->m_backdrop,
                                ctl->m_outerSplitter->widget(0)})
            QCOMPARE(widget->property("isPLayout").toBool(), true);
        // The two panels behind the item page and the list carry the general sheet, unlike the
        // panes around them.
        QCOMPARE(ctl->m_itemPreview->m_backPanel->styleSheet(), service->generalSheet);
        QCOMPARE(ctl->m_listWidget->m_backdrop->styleSheet(), service->generalSheet);

        // The table's text and header follow the text scale.
        QCOMPARE(ctl->m_listWidget->m_table->styleSheet(),
                 QStringLiteral("font-size: %1px;").arg(12 * scale));
        // The height is cut to a whole number: 25 x 1.5 = 37.5 gives 37.
        QCOMPARE(ctl->m_listWidget->m_table->horizontalHeader()->minimumHeight(),
                 int(25 * scale));

        QCOMPARE(ctl->m_itemPreview->m_fastEditArea->styleSheet(),
                 QStringLiteral("QScrollArea {background: ")
                     + service->updateColor(QStringLiteral("#9f9f9f")) + QStringLiteral(";}"));

        // The shared progress window and its one "Cancel" button.
        QCOMPARE(ctl->m_progress->styleSheet(), service->progressBarSheet);
        // With the smallest and the largest size equal the window cannot be resized, so the fixed
        // place of its button stays right.
        QCOMPARE(ctl->m_progress->size(), QSize(250, 110));
        QCOMPARE(ctl->m_progress->minimumSize(), QSize(250, 110));
        QCOMPARE(ctl->m_progress->maximumSize(), QSize(250, 110));
        const QList<QPushButton *> cancels = shownCancelButtons(ctl->m_progress);
        QCOMPARE(cancels.size(), 1);
        // The button ends at 240 and 105, inside the 250 x 110 window.
        QCOMPARE(cancels.first()->geometry(), QRect(160, 82, 80, 23));
        QCOMPARE(cancels.first()->styleSheet(), service->cancelButtonSheet);
    }

    void otherStylesRecolour()
    {
        // A tinted style gives the quick-edit area another grey than Silver.
        makeWindow();
        CVuzerized *ctl = c();
        ctl->OnApplyStyle(0);
        const QString silver = ctl->m_itemPreview->m_fastEditArea->styleSheet();
        // Silver leaves the base grey as it is, which gives the other style something to be
        // compared with.
        QCOMPARE(silver, QStringLiteral("QScrollArea {background: #9f9f9f;}"));
        ctl->OnApplyStyle(1);
        QVERIFY(ctl->m_itemPreview->m_fastEditArea->styleSheet() != silver);
        QVERIFY(ctl->styleSheet() != ctl->m_settings->style->styles.at(0).sheets[1]);
    }

    void styleOutOfRange()
    {
        makeWindow();
        CVuzerized *ctl = c();
        // Index 4 is within the list of style entries and still selects no style, so the current
        // one and its check mark stay. The next call goes past the end of the list, and -1 comes
        // before its start.
        ctl->OnApplyStyle(4);
        ctl->OnApplyStyle(ctl->m_styleActions.size() + 3);
        QCOMPARE(ctl->m_settings->style->currentStyle, 0);
        QVERIFY(ctl->m_styleActions.at(0)->isChecked());
        QVERIFY(!ctl->m_styleActions.at(4)->isChecked());
        ctl->OnApplyStyle(-1);
        QCOMPARE(ctl->m_settings->style->currentStyle, 0);
    }

    void progressCancelStaysOne()
    {
        // Restyling does not add buttons; the one button cancels.
        makeWindow();
        CVuzerized *ctl = c();
        for (int i = 0; i < 3; ++i)
            ctl->OnApplyStyle(i);
        QCOMPARE(shownCancelButtons(ctl->m_progress).size(), 1);
        QSignalSpy canceled(ctl->m_progress, &CProgressDialog::canceled);
        // Cleared first, so that the flag found set at the end comes from the click.
        ctl->m_progress->m_canceled = false;
        shownCancelButtons(ctl->m_progress).first()->click();
        QCOMPARE(canceled.count(), 1);
        QVERIFY(ctl->m_progress->m_canceled);
    }

    // A style change replaces the entry form by a new one instead of restyling it, so a pointer to
    // the form must not be kept across OnApplyStyle().
    void styleRebuildsEntryForm()
    {
        makeWindow();
        CVuzerized *ctl = c();
        openCollection(ctl, QStringLiteral("Veruz"));
        ctl->OnApplyStyle(2);
        QVERIFY(ctl->m_entryForm);
        // A QPointer turns null when its object is destroyed, which a plain pointer could not
        // tell.
        QPointer<CEntryDlgWin> old = ctl->m_entryForm;
        ctl->OnApplyStyle(3);
        // No events are processed in between, so the old form has to be gone when OnApplyStyle()
        // returns; one merely queued for deletion would still be here.
        QVERIFY(old.isNull());
        QVERIFY(ctl->m_entryForm);
        // As a child of the controller the new form is destroyed along with it.
        QCOMPARE(ctl->m_entryForm->parentWidget(), ctl);
    }

    // ---- Window title ----

    void titleFollowsModifiedFlag()
    {
        makeWindow();
        showWindow(1200, 800);
        CVuzerized *ctl = c();
        openCollection(ctl, QStringLiteral("Veruz"));
        ctl->m_localRes->modified = true;
        // The title is brought up to date while the controller paints. repaint() paints at once,
        // but only a visible widget, so the window is shown first.
        ctl->repaint();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Veruz Pellinor Kavest - Veruz*"));

        // After a save the next repaint drops the mark.
        ctl->m_localRes->modified = false;
        ctl->repaint();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Veruz Pellinor Kavest - Veruz"));
    }

    // Without an open collection a repaint leaves the title alone, even with the flag for unsaved
    // changes set.
    void titleWithoutCollection()
    {
        makeWindow();
        showWindow(1200, 800);
        // A title the program would not set by itself, so any write to it would be noticed.
        m_window->setWindowTitle(QStringLiteral("Something else"));
        c()->m_localRes->modified = true;
        c()->repaint();
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Something else"));
    }

    // ---- Preferences ----

    void preferencesRestyle()
    {
        makeWindow();
        CVuzerized *ctl = c();
        openCollection(ctl, QStringLiteral("Veruz"));
        bool busyMeanwhile = false;
        int shown = 0;
        // The handler runs while the command is still busy with its dialog, so it can look at the
        // state in between and change a setting as the user would.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (qobject_cast<CSettingsDlgWin *>(dialog)) {
                ++shown;
                // Read inside the handler because the flag is cleared again by the time the
                // command returns.
                busyMeanwhile = ctl->m_busy;
                // What the dialog writes: a larger text.
                ctl->m_settings->textScale = 2.0;
            }
            return true;
        });
        ctl->m_actPreferences->trigger();

        QCOMPARE(shown, 1);
        QVERIFY(busyMeanwhile);
        QVERIFY(!ctl->m_busy);
        // 12 x 2 = 24, and the header below 25 x 2 = 50: the command applies the style again after
        // the dialog, so the new scale shows without a restart.
        QCOMPARE(ctl->m_listWidget->m_table->styleSheet(), QStringLiteral("font-size: 24px;"));
        QCOMPARE(ctl->m_listWidget->m_table->horizontalHeader()->minimumHeight(), 50);
        QVERIFY(ctl->m_entryForm);
    }

    // Quick edit shows a part of the entry form inside the item pane, and a style change replaces
    // that form. The pane must move to the new one and stay in quick edit.
    void styleKeepsQuickEdit()
    {
        makeWindow();
        showWindow(1400, 900);
        CVuzerized *ctl = c();
        openCollection(ctl, QStringLiteral("Veruz"));
        ctl->OnApplyStyle(0);
        ctl->UpdateList(false);
        // Quick edit is switched on for a selected item, so the list is filled and its first item
        // chosen before the button is clicked.
        QVERIFY(ctl->selectFirsItem());
        ctl->m_btnFastEdit->click();
        QApplication::processEvents();
        QVERIFY(ctl->m_itemPreview->isFastEditActive());

        ctl->OnApplyStyle(5);
        QApplication::processEvents();
        QVERIFY(ctl->m_itemPreview->isFastEditActive());
        QVERIFY(ctl->m_entryForm);
        // The new form exists for the pane's sake; its own window must not pop up.
        QVERIFY(!ctl->m_entryForm->isVisible());
        // The pane has to hold the dialog of the new form. The old one went with its form, so a
        // pointer kept from before would lead to a destroyed object.
        QCOMPARE(ctl->m_itemPreview->m_form, static_cast<QWidget *>(ctl->m_entryForm->m_dlg));
    }
};

PK_TEST_MAIN(TestMainLook)
#include "tst_mainlook.moc"
