// Narrowing the list of a large collection through the main window: the
// quick search and the tag filter window, each from the command to the
// painted list and category tree, with the longest pause of the event loop.
//
//   bench_search [items] [--runs N] [--dir FOLDER]
//
// items defaults to 20000 (the reference collection, opened from its file as
// a user opens it; --dir keeps the file for later runs). Medians of N runs
// (default 5) in one process, each beside a same-run baseline:
//   quick search "e"   from the end of the typing pause until the list and
//                      the tree show the hits; baseline: one contains-pass
//                      over the titles
//   search emptied     the same back to every item
//   tag window shown   from the command until the window shows its counts;
//                      baseline: one counting pass over the items
//   after Done         from Done (two genres checked) until the list and the
//                      tree show the filtered items
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>

#include "benchwindow.h"
#include "browse/itemtable.h"
#include "childruns.h"
#include "browse/itemtablemodel.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
#include "categories/categorymodel.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/tagsdlg.h"
#include "dialogs/tagsdlgwin.h"
#include "measure.h"
#include "pausemeter.h"
#include "referencecollection.h"
#include "seams/uiseam.h"

namespace {

void endTypingPause(CVuzerized *c)
{
    QTimerEvent event(c->m_searchTimerId);
    QCoreApplication::sendEvent(c, &event);
}

struct sTimed
{
    QVector<double> seconds;
    QVector<double> pauses;
    void print(const char *what, double baseline, int rows) const
    {
        std::printf("%-34s %8.3f s  (%5.1f x baseline)  longest pause %.3f s  %d rows\n", what,
                    pkbench::median(seconds), baseline > 0 ? pkbench::median(seconds) / baseline : 0.0,
                    pkbench::median(pauses), rows);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!pkbench::prepareHome(home))
        return 1;
    QApplication app(argc, argv);
    int items = 20000;
    int runs = 5;
    QString folder;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            folder = args.at(++i);
        else if (args.at(i).toInt() > 0)
            items = args.at(i).toInt();
    }
    if (folder.isEmpty())
        folder = home.path() + QStringLiteral("/collections");
    const QString name = QStringLiteral("reference%1").arg(items);
    QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    if (!QFileInfo::exists(path))
        path = reference::write(folder, name, items, false);
    if (path.isEmpty()) {
        std::printf("could not write the reference collection\n");
        return 1;
    }
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setScriptedPaths({});

    PK window;
    window.resize(1200, 800);
    CVuzerized *c = pkbench::openInWindow(window, path);
    pkbench::settle(c);
    CItemTable *table = c->m_listWidget->m_table;
    std::printf("items %d, %d rows shown, %d runs (medians)\n", items, table->rowCount(), runs);
    if (table->rowCount() != items)
        return 1;


    CPauseMeter meter;
    const QVector<CDataFile::slinedata *> &all = c->m_doc->items;
    const int title = c->m_dataFile->indexByFieldID(QStringLiteral("title"));

    // ---- Quick search ----
    QVector<double> containsPass;
    sTimed search;
    sTimed emptied;
    int hits = 0;
    for (int r = 0; r < runs; ++r) {
        CMeasure bare;
        int found = 0;
        const QString e = QStringLiteral("e");
        for (const CDataFile::slinedata *item : all) {
            const QString *text = item->values.at(title).text();
            found += text && text->contains(e, Qt::CaseInsensitive) ? 1 : 0;
        }
        containsPass << bare.seconds();

        c->slotOnSearch(QStringLiteral("e"));
        meter.start();
        CMeasure m;
        endTypingPause(c);
        pkbench::settle(c);
        search.seconds << m.seconds();
        search.pauses << meter.stop();
        hits = table->rowCount();
        if (hits != found)
            std::printf("quick search shows %d rows, %d titles hold \"e\"\n", hits, found);

        c->slotOnSearch(QString());
        meter.start();
        CMeasure back;
        endTypingPause(c);
        pkbench::settle(c);
        emptied.seconds << back.seconds();
        emptied.pauses << meter.stop();
    }
    std::printf("%-34s %8.3f s\n", "baseline: contains-pass, titles", pkbench::median(containsPass));
    search.print("quick search \"e\"", pkbench::median(containsPass), hits);
    emptied.print("quick search emptied", pkbench::median(containsPass), table->rowCount());

    // ---- Tag filter window ----
    const int genre = c->m_dataFile->indexByFieldID(QStringLiteral("genre"));
    QVector<double> countPass;
    sTimed shown;
    sTimed done;
    int filtered = 0;
    for (int r = 0; r < runs; ++r) {
        // Baseline: every classification field counted in one pass.
        CMeasure bare;
        const QVector<CDataFile::sdtype> &fields = c->m_doc->fields;
        QVector<QHash<QString, int>> byText(fields.size());
        QVector<QVector<int>> byIndex(fields.size());
        for (int f = 0; f < fields.size(); ++f)
            byIndex[f].fill(0, fields.at(f).values.size() + 1);
        for (const CDataFile::slinedata *item : all) {
            for (int f = 0; f < fields.size(); ++f) {
                const int type = fields.at(f).type;
                if (type == CDataFile::DT_TAGS) {
                    const SDTCategorySet *set = item->values.at(f).categorySet();
                    for (int k : set->indexes)
                        if (k >= 0 && k < byIndex.at(f).size())
                            ++byIndex[f][k];
                } else if (type == CDataFile::DT_CATEGORY || type == CDataFile::DT_FIXEDCATEGORY) {
                    ++byText[f][*item->values.at(f).text()];
                }
            }
        }
        countPass << bare.seconds();

        double shownAt = 0;
        double shownPause = 0;
        QElapsedTimer sinceDone;
        // The window shows its counts, two genres are checked and Done is
        // pressed; the time from Done on is measured on its own.
        CMeasure open;
        meter.start();
        CTagsDlgWin *win = nullptr;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            win = qobject_cast<CTagsDlgWin *>(dialog);
            if (!win)
                return false;
            win->show();
            while (!win->m_dlg->countsShown())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::processEvents();
            win->repaint();
            shownAt = open.seconds();
            shownPause = meter.stop();
            QTreeWidget *tree = win->m_dlg->tagTree;
            for (int n = 0; n < tree->topLevelItemCount(); ++n) {
                QTreeWidgetItem *node = tree->topLevelItem(n);
                if (node->data(0, Qt::UserRole).toInt() != genre)
                    continue;
                for (int k = 0; k < node->childCount() && k < 2; ++k)
                    node->child(k)->setCheckState(0, Qt::Checked);
            }
            meter.start();
            sinceDone.start();
            win->m_dlg->m_doneButton->click();
            return true;
        });
        c->OnTagsTrig();
        pkbench::settle(c);
        done.seconds << sinceDone.nsecsElapsed() / 1e9;
        done.pauses << meter.stop();
        shown.seconds << shownAt;
        shown.pauses << shownPause;
        filtered = table->rowCount();

        // Every tag back for the next run.
        c->m_doc->tagFilterOn = false;
        for (CDataFile::sdtype &field : c->m_doc->fields) {
            field.tagFilterOn = false;
            field.tagFilterValues.clear();
        }
        c->applyFilterChoice(0);
        pkbench::settle(c);
    }
    CUiSeam::clear();
    std::printf("%-34s %8.3f s\n", "baseline: one counting pass", pkbench::median(countPass));
    shown.print("tag window shown with its counts", pkbench::median(countPass), items);
    done.print("tag window Done: list and tree", pkbench::median(countPass), filtered);
    return 0;
}
