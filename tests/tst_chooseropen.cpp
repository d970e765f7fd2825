// Opening a collection from the collection chooser through the real window,
// as a user does: the chooser the start shows (or File > Open with a
// collection open) runs modally, the test double-clicks a tile or selects it
// and clicks Open, and the chosen collection opens, at text scale Normal and
// Big. On the way it looks at the window: Open, Remove and Create New lie
// whole on the screen, the right panel's labels ("Backup Manager") are not
// cut, and two tiles of one title read differently.
//
// The checks run on the screen the program has (offscreen under ctest), and
// again in child runs of this program on virtual X displays of 1600x1000 and
// 1024x600 (xvfb-run; skipped, saying why, where it is missing).
// Screenshots go to PK_SCREENSHOT_DIR.
#include <QAbstractButton>
#include <QListWidgetItem>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>

#include "shellcase.h"
#include "collections/openfiledlg.h"
#include "collections/openfiledlgwin.h"
#include "widgets/elistwidget.h"
#include "widgets/toolbutton.h"
#include "scaledtext.h"
#include "screenshot.h"
#include "virtualscreen.h"

using namespace shellcase;

namespace {

// Set in a child run: the virtual screen it runs on ("1600x1000").
const char kScreenVariable[] = "PK_CHOOSER_SCREEN";

QString screenName()
{
    return qEnvironmentVariableIsSet(kScreenVariable) ? qEnvironmentVariable(kScreenVariable)
                                                      : QStringLiteral("offscreen");
}

// The width of what a button draws (the chooser's panel buttons draw no
// frame or fill: their picture and label).
int drawnWidth(QWidget *button)
{
    const QImage drawn = button->grab().toImage();
    return pkInkColumns(drawn, drawn.rect());
}

// Whether a button's label is drawn whole: what it draws is as wide as when
// the button has ample room (the style cuts a label longer than its button
// with "...").
bool labelDrawnWhole(QWidget *button)
{
    const QSize size = button->size();
    const int shown = drawnWidth(button);
    button->resize(size.width() * 3, size.height());
    const int ample = drawnWidth(button);
    button->resize(size);
    return shown > 0 && shown == ample;
}

// What in the chooser's window is out of the user's reach: each button that
// ends or starts its work lies whole inside the window, the window inside
// the screen's free area, and nothing covers the button; the right panel's
// buttons lie across the panel (which may scroll up and down) and show
// their labels whole.
QStringList outOfReach(COpenFileDlgWin *window)
{
    QStringList problems;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // The window (the frame's edges aside) inside the screen's free area.
    const QRect client = window->geometry();
    if (client.width() > area.width() || client.height() > area.height()
        || !area.contains(window->frameGeometry().topLeft()))
        problems << QStringLiteral("window %1,%2 %3x%4 beyond the screen's %5x%6")
                        .arg(client.x())
                        .arg(client.y())
                        .arg(client.width())
                        .arg(client.height())
                        .arg(area.width())
                        .arg(area.height());
    COpenFileDlg *chooser = window->m_pDlg;
    const QList<QAbstractButton *> buttons{chooser->m_pOpen, chooser->m_pDelete, chooser->m_pNew};
    for (QAbstractButton *button : buttons) {
        const QRect inWindow(button->mapTo(window, QPoint()), button->size());
        if (!button->isVisible() || !window->rect().contains(inWindow)
            || button->visibleRegion().boundingRect() != button->rect())
            problems << button->text() + QStringLiteral(" not whole in the window");
    }
    const QRect panel = chooser->m_pRightPanel->rect();
    for (QAbstractButton *button : {chooser->m_pNew, chooser->m_pBrowse, chooser->m_pBckManager,
                                    chooser->m_pBackupNow, chooser->m_pHelp}) {
        const QRect place = button->geometry();
        if (place.left() < panel.left() || place.right() > panel.right())
            problems << QStringLiteral("%1 at %2..%3 across the panel's %4..%5")
                            .arg(button->text())
                            .arg(place.left())
                            .arg(place.right())
                            .arg(panel.left())
                            .arg(panel.right());
        if (!labelDrawnWhole(button))
            problems << button->text() + QStringLiteral(" cut");
    }
    return problems;
}

// The picture of a tile as the grid draws it.
QImage tilePicture(CEListWidget *grid, int row)
{
    const QRect rect = grid->visualRect(grid->model()->index(row, 0));
    return grid->viewport()->grab(rect).toImage();
}

} // namespace

class TestChooserOpen : public QObject, public CShellCase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // The shipped sample copied into two folders: two collections of one
    // title and one file name, as two homes' first starts leave them.
    QStringList sampleInTwoFolders()
    {
        QStringList known;
        const QString source = pkTestDataFolder() + QStringLiteral("samples");
        for (const QString &folder : {QStringLiteral("home-1"), QStringLiteral("home-2")}) {
            const QString target = m_dir->path() + QLatin1Char('/') + folder;
            [&] { QVERIFY(QDir().mkpath(target + QStringLiteral("/Classic Books"))); }();
            known << target + QStringLiteral("/Classic Books.qvd");
            [&] { QVERIFY(QFile::copy(source + QStringLiteral("/Classic Books.qvd"), known.last())); }();
            for (const QString &picture : QDir(source + QStringLiteral("/Classic Books")).entryList(QDir::Files))
                QFile::copy(source + QStringLiteral("/Classic Books/") + picture,
                            target + QStringLiteral("/Classic Books/") + picture);
        }
        return known;
    }

private slots:
    void init() { startEach(); }
    void cleanup()
    {
        endEach();
        m_dir.reset();
    }

    // The chooser, at the start or from File > Open with the sample open,
    // at Normal and Big: the tile of the second copy opened by a
    // double-click, or selected and opened with the Open button.
    void openByClicks_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("fromMenu");
        // The desktop's font as wide as the tests' (100) or wider (a
        // desktop font wider than the one the layout was drawn with).
        QTest::addColumn<int>("stretch");
        QTest::newRow("Normal, double-click, at the start") << 1.0 << true << false << 100;
        QTest::newRow("Normal, Open, at the start") << 1.0 << false << false << 100;
        QTest::newRow("Big, double-click, at the start") << 2.0 << true << false << 100;
        QTest::newRow("Big, Open, at the start") << 2.0 << false << false << 100;
        QTest::newRow("Big, double-click, File > Open") << 2.0 << true << true << 100;
        QTest::newRow("Normal, Open, File > Open") << 1.0 << false << true << 100;
        QTest::newRow("Normal, wide font, Open, at the start") << 1.0 << false << false << 125;
        QTest::newRow("Big, wide font, Open, at the start") << 2.0 << false << false << 125;
    }
    void openByClicks()
    {
        QFETCH(double, scale);
        QFETCH(bool, doubleClick);
        QFETCH(bool, fromMenu);
        QFETCH(int, stretch);
        const QFont desktop = QApplication::font();
        QFont wide = desktop;
        wide.setStretch(stretch);
        QApplication::setFont(wide);
        const auto restore = qScopeGuard([desktop] { QApplication::setFont(desktop); });
        const QString wideName = stretch != 100 ? QStringLiteral("-wide") : QString();
        if (qEnvironmentVariableIsSet(kScreenVariable)) {
            const QStringList size = screenName().split(QLatin1Char('x'));
            QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(size.value(0).toInt(), size.value(1).toInt()));
        }
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        const QStringList known = sampleInTwoFolders();
        QCOMPARE(known.size(), 2);

        // Every window the program runs modally shows itself.
        CUiSeam::setDialogHandler({});
        QStringList problems;
        QStringList tiles;
        bool closed = false;
        CModalDriver driver;
        driver.act(
            [&](QWidget *shown) {
                COpenFileDlgWin *window = qobject_cast<COpenFileDlgWin *>(shown);
                if (!window) {
                    problems << QStringLiteral("the top window is no chooser");
                    shown->close();
                    return;
                }
                COpenFileDlg *chooser = window->m_pDlg;
                CEListWidget *grid = chooser->m_pList;
                // The start may add the sample it copied to the documents
                // folder: the copies are found by their paths.
                int target = -1;
                for (int entry = 0; entry < chooser->m_dbFiles.size(); ++entry) {
                    if (chooser->m_dbFiles.at(entry).path == known.at(1))
                        target = entry;
                }
                if (!QTest::qWaitForWindowExposed(window, kPkEventCeilingMs) || target < 0
                    || grid->count() != chooser->m_dbFiles.size()) {
                    problems << QStringLiteral("the chooser shows %1 tiles, not the copy").arg(grid->count());
                    window->close();
                    return;
                }
                problems << outOfReach(window);
                // Tiles of one title read differently, each held whole by its
                // cell.
                grid->clearSelection();
                grid->setCurrentRow(-1);
                const int last = grid->count() - 1;
                if (!QTest::qWaitFor([&] { return !grid->visualRect(grid->model()->index(last, 0)).isEmpty(); },
                                     kPkEventCeilingMs))
                    problems << QStringLiteral("the tiles were not laid out");
                QList<QImage> pictures;
                for (int row = 0; row < grid->count(); ++row) {
                    tiles << grid->item(row)->text();
                    const QSize room = grid->visualRect(grid->model()->index(row, 0)).size();
                    const QSize asked = grid->rowSizeHint(row);
                    if (room.width() < asked.width() || room.height() < asked.height())
                        problems << QStringLiteral("tile %1 cut: %2x%3 for %4x%5")
                                        .arg(row + 1)
                                        .arg(room.width())
                                        .arg(room.height())
                                        .arg(asked.width())
                                        .arg(asked.height());
                    grid->scrollToItem(grid->item(row));
                    if (!QTest::qWaitFor(
                            [&] { return grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 0))); },
                            kPkEventCeilingMs))
                        problems << QStringLiteral("tile %1 not scrolled to").arg(row + 1);
                    pictures << tilePicture(grid, row);
                    for (int other = 0; other < row; ++other) {
                        if (pictures.at(other) == pictures.last())
                            problems << QStringLiteral("tiles %1 and %2 are drawn alike").arg(other + 1).arg(row + 1);
                    }
                }
                grid->scrollToTop();
                pkSaveShot(window, QStringLiteral("chooseropen-%1-%2%3%4.png")
                                       .arg(screenName(), pkScaleName(scale),
                                            fromMenu ? QStringLiteral("-menu") : QString(), wideName));

                // The second copy's tile, as a user reaches it.
                QListWidgetItem *tile = grid->item(target);
                grid->scrollToItem(tile);
                if (!QTest::qWaitFor(
                        [&] { return grid->viewport()->rect().contains(grid->visualItemRect(tile).center()); },
                        kPkEventCeilingMs))
                    problems << QStringLiteral("the copy's tile not scrolled to");
                const QPoint centre = grid->visualItemRect(tile).center();
                if (doubleClick) {
                    // Not the current tile: the view alone would take the
                    // second click for a press.
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
                } else {
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
                    if (grid->currentRow() != target)
                        problems << QStringLiteral("the click chose row %1").arg(grid->currentRow());
                    // The strip below the grid shows the chosen collection.
                    pkSaveShot(window, QStringLiteral("chooseropen-%1-%2-chosen%3.png")
                                           .arg(screenName(), pkScaleName(scale), wideName));
                    QTest::mouseClick(chooser->m_pOpen, Qt::LeftButton, Qt::NoModifier,
                                      chooser->m_pOpen->rect().center());
                }
                closed = !window->isVisible();
                // A chooser that stayed would hold the test: it is closed.
                if (!closed)
                    window->close();
            },
            QStringLiteral("DataBase Manager"));

        if (fromMenu) {
            openShippedSampleAt(scale, 2, m_dir->path() + QStringLiteral("/open"));
            c()->m_settings->knownCollections = known;
            driver.start();
            c()->m_actOpen->trigger();
        } else {
            writeSettings([&](CAppSettings &s) {
                s.textScale = scale;
                s.knownCollections = known;
            });
            driver.start();
            // The start shows the chooser by itself.
            m_window.reset(new PK);
            m_window->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
            PK_TRY_WORK_VERIFY(driver.done());
        }
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QVERIFY2(driver.done(), "the chooser was not shown");
        QVERIFY2(closed, "the chooser stayed open after the tile was opened");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QVERIFY(tiles.size() >= 2);
        QCOMPARE(QSet<QString>(tiles.begin(), tiles.end()).size(), tiles.size());

        // The second copy is the open collection, its items listed.
        PK_TRY_WORK_VERIFY(!c()->hasPendingOpenWork());
        QCOMPARE(QDir(c()->m_dataFile->folder).absolutePath(), QFileInfo(known.at(1)).absolutePath());
        QCOMPARE(c()->m_dataFile->fileName, QStringLiteral("Classic Books.qvd"));
        QVERIFY(!c()->m_dataFile->isDocEmpty());
        QVERIFY(c()->m_listWidget->m_table->rowCount() > 0);
        QCOMPARE(c()->m_settings->textScale, scale);
    }

    // openByClicks again in a child run on a virtual display of each size.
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
            QSKIP("a child run checks only its own screen");
        const QString why = CVirtualScreen::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QString failed = CVirtualScreen::run(screen, kScreenVariable, {QStringLiteral("openByClicks")});
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
};

int main(int argc, char *argv[])
{
    pkPrepareTestEnvironment();
    // A child run on its virtual display.
    if (qEnvironmentVariableIsSet(kScreenVariable) && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    pkFinishTestEnvironment();
    TestChooserOpen tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_chooseropen.moc"
