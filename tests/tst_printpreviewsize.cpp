// The print preview of the selected items opens wide enough to show its
// whole tool bar (Print included, no extension button), within the screen;
// drawing its pages again (Landscape) while it shows them does not crash.
#include <QLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "itemcommandsfixture.h"
#include "screenshot.h"
#include "testenv.h"
#include "windowtakeover.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer A;

// What the preview window showed.
struct sPreviewSeen
{
    QSize size;
    QSize barHint;
    bool extensionShown = true;
    bool printShown = false;
    int pages = -1;
    bool landscape = false;
};
} // namespace

class TestPrintPreviewSize : public QObject
{
    Q_OBJECT

    F f;

private slots:
    void init()
    {
        f.setUp();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get(), kPkEventCeilingMs));
    }
    void cleanup() { f.tearDown(); }

    void previewShowsItsToolBar()
    {
        f.writeAndOpen(2);
        f.selectRows({0, 1});
        QVERIFY(f.c()->m_btnPrint->isEnabled());
        sPreviewSeen seen;
        int runs = 0;
        pkTakeOverWindows<QPrintPreviewDialog>(
            [&seen](QPrintPreviewDialog *preview) {
                preview->show();
                QVERIFY(QTest::qWaitForWindowExposed(preview, kPkEventCeilingMs));
                QToolBar *bar = preview->findChild<QToolBar *>();
                QVERIFY(bar);
                seen.size = preview->size();
                seen.barHint = bar->sizeHint();
                // The bar's ">>" button appears only when buttons do not fit.
                QToolButton *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
                seen.extensionShown = extension && extension->isVisible();
                for (QAction *action : bar->actions()) {
                    QWidget *button = bar->widgetForAction(action);
                    if (action->text().contains(QStringLiteral("Print"), Qt::CaseInsensitive) && button
                        && !action->text().contains(QStringLiteral("Setup"), Qt::CaseInsensitive))
                        seen.printShown = button->isVisible()
                                          && bar->rect().contains(button->geometry());
                }
                pkSaveShot(preview, QStringLiteral("print-preview-window.png"));
                // Landscape draws the pages again while the window shows the
                // old ones (which the new drawing drops at once).
                QAction *landscape = nullptr;
                for (QAction *action : bar->actions()) {
                    if (action->text() == QLatin1String("Landscape"))
                        landscape = action;
                }
                QVERIFY(landscape);
                landscape->trigger();
                QCoreApplication::processEvents();
                QPrintPreviewWidget *widget = preview->findChild<QPrintPreviewWidget *>();
                seen.pages = widget->pageCount();
                seen.landscape = widget->orientation() == QPrinter::Landscape;
                preview->close();
            },
            &runs);
        // The margins box first.
        CInfoDlgWin::setScriptedAnswers({A(0)});
        f.c()->m_btnPrint->click();
        QCOMPARE(runs, 1);
        QCOMPARE(seen.pages, 2);
        QVERIFY(seen.landscape);
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY(seen.size.width() <= screen.width() && seen.size.height() <= screen.height());
        if (seen.barHint.width() + 40 <= screen.width()) {
            QVERIFY2(seen.size.width() >= seen.barHint.width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(seen.size.width()).arg(seen.barHint.width())));
            QVERIFY(!seen.extensionShown);
            QVERIFY(seen.printShown);
        }
        QVERIFY(seen.size.height() >= 480);
    }

    // The size rule on its own: never below the old size, never beyond the
    // screen.
    void sizeFollowsTheToolBar()
    {
        QPrinter printer;
        QPrintPreviewDialog preview(&printer);
        const QSize size = CVuzerized::printPreviewSize(&preview);
        const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY(size.width() >= qMin(350, screen.width()));
        QVERIFY(size.height() >= qMin(480, screen.height()));
        QVERIFY(size.width() <= screen.width() && size.height() <= screen.height());
        const int hint = preview.findChild<QToolBar *>()->sizeHint().width();
        QCOMPARE(size.width(), qMin(screen.width(), qMax(350, hint + preview.layout()->contentsMargins().left()
                                                                  + preview.layout()->contentsMargins().right())));
        QCOMPARE(CVuzerized::printPreviewSize(nullptr), QSize(350, 480));
    }
};

PK_TEST_MAIN(TestPrintPreviewSize)
#include "tst_printpreviewsize.moc"
