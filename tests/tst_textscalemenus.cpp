// The main window at text scale "Normal" and "Big", on the shipped sample
// collection: the menu bar and every menu, the bottom buttons and the status
// line say their text at the list's scale (measured with the font each really
// draws with), the status line shows a message whole, descenders too, and the
// category tree is wide enough for its groups ("Uncategorized (n)") and keeps
// its width at scale 1 in the collection. Screenshots go to PK_SCREENSHOT_DIR.
#include <QFontMetrics>
#include <QStyle>
#include <QTemporaryDir>
#include <QTreeView>

#include "shellcase.h"
#include "categories/categorylist.h"
#include "categories/categorymodel.h"
#include "itempane/itempreview.h"
#include "scaledtext.h"
#include "screenshot.h"

using namespace shellcase;

namespace {

// The entries of a menu whose text its rows do not hold, in the menu's font.
QStringList cutEntries(QMenu *menu)
{
    const QFontMetrics metrics(menu->font());
    QStringList cut;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        const QString text = action->text().remove(QLatin1Char('&'));
        const QRect row = menu->actionGeometry(action);
        if (row.width() < metrics.horizontalAdvance(text) || row.height() < metrics.height())
            cut << text;
    }
    return cut;
}

} // namespace

class TestTextScaleMenus : public QObject, public CShellCase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    void openSampleAt(double scale, int paneLayout = 0)
    {
        m_dir.reset(new QTemporaryDir);
        openShippedSampleAt(scale, paneLayout, m_dir->path());
    }

    // The size of the list's text: what every other text follows.
    int listPixels() const { return pkDrawnPixels(c()->m_listWidget->m_table); }

    // Every menu of the main window, by name (the list header's menus are
    // made, at the scale, when asked for).
    QMap<QString, QMenu *> menus() const
    {
        CVuzerized *w = c();
        return {{QStringLiteral("File"), w->m_fileMenu},
                {QStringLiteral("Export"), w->m_exportMenu},
                {QStringLiteral("Import"), w->m_importMenu},
                {QStringLiteral("Tools"), w->m_toolsMenu},
                {QStringLiteral("Settings"), w->m_settingsMenu},
                {QStringLiteral("Layout"), w->m_layoutMenu},
                {QStringLiteral("Style"), w->m_styleMenu},
                {QStringLiteral("Help"), w->m_helpMenu},
                {QStringLiteral("Item"), w->m_itemMenu},
                {QStringLiteral("Find on eBay"), w->m_ebayMenu},
                {QStringLiteral("Sorting Menu"), w->m_sortingMenu},
                {QStringLiteral("Sorting"), w->m_sortMenu},
                {QStringLiteral("Sub Sorting"), w->m_subSortMenu},
                {QStringLiteral("Cards"), w->m_cardsMenu},
                {QStringLiteral("Templates"), w->m_templateMenu},
                {QStringLiteral("Category"), w->m_categoryList->fieldMenu},
                {QStringLiteral("Item pane layouts"), w->m_itemPreview->m_layoutMenu},
                {QStringLiteral("Statistics"), w->m_itemPreview->m_statsMenu}};
    }

    // Pops the menu up, grabs it and gives the ink height of its first
    // entry's text.
    int firstEntryInk(QMenu *menu, const QString &shot)
    {
        menu->popup(c()->mapToGlobal(QPoint(20, 20)));
        [&] { QVERIFY(QTest::qWaitForWindowExposed(menu, kPkEventCeilingMs)); }();
        const QImage image = pkSaveShot(menu, shot);
        QAction *first = nullptr;
        for (QAction *action : menu->actions())
            if (!first && !action->isSeparator())
                first = action;
        const int ink = first ? pkInkRows(image, menu->actionGeometry(first)) : 0;
        menu->hide();
        return ink;
    }

    // The ink height of a menu bar's title.
    int barTitleInk(const QString &title, const QString &shot)
    {
        QMenuBar *bar = m_window->menuBar();
        const QImage image = pkSaveShot(bar, shot);
        for (QAction *action : bar->actions())
            if (action->text() == title)
                return pkInkRows(image, bar->actionGeometry(action));
        return 0;
    }

    // The category tree built and shown as the open left it.
    void waitForTree()
    {
        CCategoryList *tree = c()->m_categoryList;
        PK_TRY_VERIFY(!tree->isUpdatePending() && tree->categoryModel->rowCount() > 0);
        tree->categoryTree->expandAll();
        QApplication::processEvents();
        QVERIFY(tree->categoryTree->isVisible());
    }

    // The groups of the tree (rows with rows below them) whose text the tree
    // cuts: the text in the tree's font against the room its row gives.
    QStringList cutGroups() const
    {
        const QTreeView *view = c()->m_categoryList->categoryTree;
        const QFontMetrics metrics(view->font());
        // The item view's margin on each side of a row's text.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        QStringList cut;
        for (QModelIndex index = view->indexAt(QPoint(5, 2)); index.isValid(); index = view->indexBelow(index)) {
            if (!view->model()->hasChildren(index))
                continue;
            const QString text = index.data().toString();
            const QRect row = view->visualRect(index);
            const int right = qMin(row.right(), view->viewport()->width() - 1);
            if (metrics.horizontalAdvance(text) > right - row.left() + 1 - 2 * margin)
                cut << QStringLiteral("%1 in %2 px").arg(text).arg(right - row.left() + 1);
        }
        return cut;
    }

    int shownTreeWidth() const { return c()->m_outerSplitter->sizes().value(0); }

private slots:
    void init() { startEach(); }
    void cleanup()
    {
        endEach();
        m_dir.reset();
    }

    // ---- Menus ----

    // The menu bar and every menu say their entries at the list's size, and
    // each entry's row holds its whole text.
    void menusFollowScale_data()
    {
        pkAddScaleRows();
    }
    void menusFollowScale()
    {
        QFETCH(double, scale);
        openSampleAt(scale);
        QCOMPARE(listPixels(), qRound(12 * scale));

        QMenuBar *bar = m_window->menuBar();
        QCOMPARE(pkDrawnPixels(bar), listPixels());
        QStringList barCut;
        for (QAction *action : bar->actions()) {
            const QString text = action->text().remove(QLatin1Char('&'));
            if (bar->actionGeometry(action).width() < QFontMetrics(bar->font()).horizontalAdvance(text))
                barCut << text;
        }
        QVERIFY2(barCut.isEmpty(), qPrintable(barCut.join(QStringLiteral(", "))));

        const QMap<QString, QMenu *> all = menus();
        for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
            QMenu *menu = it.value();
            QVERIFY2(menu, qPrintable(it.key()));
            menu->ensurePolished();
            QVERIFY2(pkDrawnPixels(menu) == listPixels(),
                     qPrintable(QStringLiteral("%1: %2 px").arg(it.key()).arg(pkDrawnPixels(menu))));
            const QStringList cut = cutEntries(menu);
            QVERIFY2(cut.isEmpty(), qPrintable(it.key() + QStringLiteral(": ") + cut.join(QStringLiteral(", "))));
        }
        firstEntryInk(c()->m_fileMenu, QStringLiteral("textscale-menu-file-%1.png").arg(pkScaleName(scale)));
        firstEntryInk(c()->m_itemMenu, QStringLiteral("textscale-menu-item-%1.png").arg(pkScaleName(scale)));
        pkSaveShot(m_window.get(), QStringLiteral("textscale-menubar-%1.png").arg(pkScaleName(scale)));
    }

    // The menus grabbed at "Normal", then at "Big" picked in Preferences
    // while the collection is open: their text is drawn about twice as tall,
    // in the menus made before the change and in those made after it.
    void menusGrabbedAtBig()
    {
        openSampleAt(1.0);
        const int barNormal = barTitleInk(QStringLiteral("File"), QStringLiteral("textscale-grab-menubar-normal.png"));
        const int fileNormal = firstEntryInk(c()->m_fileMenu, QStringLiteral("textscale-grab-file-normal.png"));
        const int toolsNormal = firstEntryInk(c()->m_toolsMenu, QStringLiteral("textscale-grab-tools-normal.png"));

        pickScaleInPreferences(QStringLiteral("Big"));
        QCOMPARE(c()->m_settings->textScale, 2.0);
        const int barBig = barTitleInk(QStringLiteral("File"), QStringLiteral("textscale-grab-menubar-big.png"));
        const int fileBig = firstEntryInk(c()->m_fileMenu, QStringLiteral("textscale-grab-file-big.png"));
        const int toolsBig = firstEntryInk(c()->m_toolsMenu, QStringLiteral("textscale-grab-tools-big.png"));
        QVERIFY2(pkAboutTwice(barNormal, barBig), qPrintable(QStringLiteral("bar %1 -> %2").arg(barNormal).arg(barBig)));
        QVERIFY2(pkAboutTwice(fileNormal, fileBig),
                 qPrintable(QStringLiteral("File %1 -> %2").arg(fileNormal).arg(fileBig)));
        QVERIFY2(pkAboutTwice(toolsNormal, toolsBig),
                 qPrintable(QStringLiteral("Tools %1 -> %2").arg(toolsNormal).arg(toolsBig)));

        // A menu made after the change follows it too.
        QMenu later(c());
        later.addAction(QStringLiteral("Made later"));
        later.ensurePolished();
        QCOMPARE(pkDrawnPixels(&later), listPixels());
    }

    // ---- The bottom row ----

    // The Add, Add (Web) and Delete buttons say their labels at the list's
    // size with their pictures grown alike; the row keeps them, the logo
    // and the status line below the panes and clear of one another.
    void bottomRowFollowsScale_data()
    {
        pkAddScaleRows({1.0, 2.0});
    }
    void bottomRowFollowsScale()
    {
        QFETCH(double, scale);
        openSampleAt(scale);
        CVuzerized *w = c();
        QStringList cut;
        for (QToolButton *button : {w->m_btnAdd, w->m_btnAddWeb, w->m_btnDelete}) {
            QCOMPARE(pkDrawnPixels(button), listPixels());
            QCOMPARE(button->iconSize(), QSize(qRound(32 * scale), qRound(32 * scale)));
            // The picture above the label, both inside the button.
            QVERIFY(button->iconSize().height() + QFontMetrics(button->font()).height() <= button->height());
            cut += pkCutLabelLines(button);
            QVERIFY(w->rect().contains(button->geometry()));
            QVERIFY(w->m_outerSplitter->geometry().bottom() < button->y());
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        QVERIFY(!w->m_btnLogo->geometry().intersects(w->m_btnDelete->geometry()));
        QVERIFY(!w->m_btnLogo->geometry().intersects(w->m_statusWidget->geometry()));
        QVERIFY(w->m_statusWidget->geometry().right() >= w->width() - 1);
        QVERIFY(w->m_outerSplitter->geometry().bottom() < w->m_statusWidget->y());
        QCOMPARE(w->m_statusWidget->height(), qRound(44 * scale));
        QVERIFY(w->m_statusWidget->geometry().bottom() < w->height());
        const QRect row(0, w->m_btnAdd->y() - 4, w->width(), w->height() - w->m_btnAdd->y() + 4);
        const QImage shot = pkSaveShot(w, QStringLiteral("textscale-bottom-%1.png").arg(pkScaleName(scale)));
        QVERIFY(pkHasInk(shot, w->m_btnAdd->geometry()));
        QVERIFY(row.contains(w->m_btnLogo->geometry()));
    }

    // ---- The status line ----

    // "Saving database...done" stands whole in the status line, its "g"
    // with its descender: the ink drawn there is as tall as the text's own,
    // drawn alone in the same font; the font follows the scale.
    void statusLineShowsMessageWhole_data()
    {
        pkAddScaleRows();
    }
    void statusLineShowsMessageWhole()
    {
        QFETCH(double, scale);
        openSampleAt(scale);
        CStatusWidget *status = c()->m_statusWidget;
        // The message stands still while the test looks at it.
        status->m_timer->stop();
        status->m_messages.clear();
        const QString text = QStringLiteral("Saving database...done");
        status->addStatus(text);
        QCOMPARE(QFontInfo(status->statusFont()).pixelSize(), qRound(13 * scale));

        const QImage shot = pkSaveShot(c(), QStringLiteral("textscale-status-%1.png").arg(pkScaleName(scale)));
        const QRect line = status->geometry().intersected(c()->rect());
        const int drawn = pkInkRows(shot, line);
        const int whole = pkTextInkRows(text, status->statusFont());
        QVERIFY2(qAbs(drawn - whole) <= 1, qPrintable(QStringLiteral("%1 of %2 rows").arg(drawn).arg(whole)));
        // The descender shows: more ink than the letters without one.
        const int noDescender = pkTextInkRows(QStringLiteral("Savin database...done"), status->statusFont());
        QVERIFY2(drawn > noDescender, qPrintable(QStringLiteral("%1 vs %2").arg(drawn).arg(noDescender)));
    }

    // ---- The category tree ----

    // Opened beside the list, the tree is wide enough for each group's text
    // at the scale; its width goes into the collection at scale 1.
    void categoryTreeFitsItsGroups_data()
    {
        pkAddScaleRows({1.0, 2.0});
    }
    void categoryTreeFitsItsGroups()
    {
        QFETCH(double, scale);
        openSampleAt(scale);
        waitForTree();
        const QStringList cut = cutGroups();
        pkSaveShot(c()->m_categoryList, QStringLiteral("textscale-tree-width-%1.png").arg(pkScaleName(scale)));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

        const int shown = shownTreeWidth();
        QVERIFY(shown > 0);
        QVERIFY(c()->OnSaveDoc());
        const QStringList stored = c()->m_doc->properties.value(QStringLiteral("Geometry")).split(QLatin1Char('#'));
        QCOMPARE(stored.size(), 4);
        QCOMPARE(stored.at(0).toInt(), qRound(shown / scale));
        const QList<int> outer = c()->m_outerSplitter->sizes();
        QCOMPARE(stored.at(0).toInt() + stored.at(1).toInt(), outer.value(0) + outer.value(1));
    }

    // Big picked in Preferences while the tree is shown: the tree grows with
    // its text and still holds each group; back at Normal it has its width
    // again.
    void categoryTreeGrowsWithThePreference()
    {
        openSampleAt(1.0);
        waitForTree();
        const int normal = shownTreeWidth();
        pickScaleInPreferences(QStringLiteral("Big"));
        waitForTree();
        QVERIFY2(qAbs(shownTreeWidth() - 2 * normal) <= 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(normal).arg(shownTreeWidth())));
        const QStringList cut = cutGroups();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        pickScaleInPreferences(QStringLiteral("Normal"));
        QVERIFY2(qAbs(shownTreeWidth() - normal) <= 1,
                 qPrintable(QStringLiteral("%1 -> %2").arg(normal).arg(shownTreeWidth())));
    }
};

PK_TEST_MAIN(TestTextScaleMenus)
#include "tst_textscalemenus.moc"
