/*
 * Drives the main window through rounds of ordinary use and notes the heap in use after each step.
 * A step acts through the controller or its widgets, calls settle so that nothing is left running,
 * and answers with an empty text or the reason it failed; run stops at the first reason. The round
 * number sets the sort direction and the title typed in, so that each round has real work to do.
 */
#include "soakcycle.h"

#include "browsefixture.h"
#include "heapuse.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <functional>

#include "browse/itemtable.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "itempane/itempreview.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "platform/workpool.h"
#include "widgets/fastsearch.h"

namespace {
// What the window leaves for later is long work: a busy machine slows it as
// much as everything else. In a test the wait takes the work ceiling (the
// time the test function may run, QTEST_FUNCTION_TIMEOUT); the benchmark
// that shares these rounds, without one, waits two minutes.
int settleCeilingMs()
{
    // An unset variable, or one that is no number, reads as 0 and so takes the fallback.
    const int given = qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT");
    return given > 0 ? given : 120000;
}
} // namespace

CSoakCycle::CSoakCycle(CVuzerized *c, const QString &largeFile, const QString &smallFile)
    : m_c(c)
    , m_large(largeFile)
    , m_small(smallFile)
{
    // The status line's messages fade and go as in use (the fixtures hold
    // its timer still).
    m_c->m_statusWidget->m_timer->start();
}

bool CSoakCycle::settle()
{
    const bool settled = QTest::qWaitFor(
        [this] {
            // All three have to be over at the same moment: the work left by an opening, the
            // search timer (-1 when none runs) and the thumbnails, where there is a storage at
            // all.
            return !m_c->hasPendingOpenWork() && m_c->m_searchTimerId == -1
                   && !(m_c->m_storage && m_c->m_storage->thumbnailsPending());
        },
        settleCeilingMs());
    if (!settled)
        return false;
    // What the last events posted (repaints, deferred deletes) is done too,
    // and the work they left in the background (freeing an old collection).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Comes last, after the deletes that hand work to the pool. Without it an old collection could
    // still be half freed when run reads the heap.
    CWorkPool::instance().waitForIdle();
    return true;
}

QString CSoakCycle::open(const QString &file)
{
    const QFileInfo info(file);
    // OnOpenDoc(true) takes the file to open from these two members, so they are set first.
    m_c->m_dataFile->fileName = info.fileName();
    m_c->m_dataFile->folder = info.absolutePath();
    m_c->OnOpenDoc(true);
    // The loaded name and the items are checked as soon as the command returns; the list's rows
    // may come later and are compared only after settle. A collection without items counts as not
    // opened.
    if (m_c->m_loadedFileName != info.fileName() || m_c->m_dataFile->isDocEmpty())
        return QStringLiteral("%1 did not open").arg(info.fileName());
    if (!settle())
        return QStringLiteral("the window did not settle after opening %1").arg(info.fileName());
    if (m_c->m_listWidget->m_table->rowCount() != m_c->m_dataFile->doc.items.size())
        return QStringLiteral("%1: the list lacks items").arg(info.fileName());
    return QString();
}

QString CSoakCycle::searchAndClear()
{
    QLineEdit *edit = m_c->m_fastSearch->searchEdit;
    // The full count is taken before typing, as both later checks compare with it.
    const int all = m_c->m_listWidget->m_table->rowCount();
    QTest::keyClicks(edit, QStringLiteral("river"));
    if (!settle())
        return QStringLiteral("the search did not settle");
    const int found = m_c->m_listWidget->m_table->rowCount();
    // The search has to narrow the list: of 1000 items, 1 to 999 hits pass, while 0 or 1000 fail.
    // The large collection therefore needs "river" in some items but not in all of them.
    if (found <= 0 || found >= all)
        return QStringLiteral("the search found %1 of %2 items").arg(found).arg(all);
    m_c->m_fastSearch->clearButton->click();
    if (!settle())
        return QStringLiteral("the cleared search did not settle");
    if (m_c->m_listWidget->m_table->rowCount() != all)
        return QStringLiteral("the cleared search shows %1 of %2 items")
            .arg(m_c->m_listWidget->m_table->rowCount())
            .arg(all);
    return QString();
}

QString CSoakCycle::sortTwoColumns()
{
    CItemTable *table = m_c->m_listWidget->m_table;
    const int title = pkColumnOf(m_c, QStringLiteral("title"));
    int second = -1;
    // Takes the first visible column other than the title: with the title at 0 and column 1
    // hidden, that is column 2.
    for (int k = 0; k < m_c->m_localRes->listColumns.size() && second < 0; ++k) {
        if (k != title && !table->isColumnHidden(k))
            second = k;
    }
    if (title < 0 || second < 0)
        return QStringLiteral("no two columns to sort by");
    // Each round in the other direction, so that each sort has work to do.
    const Qt::SortOrder order = m_round % 2 ? Qt::DescendingOrder : Qt::AscendingOrder;
    // run raises m_round before the steps, so round 1 sorts descending and round 2 ascending.
    table->sortByColumn(title, order);
    if (!settle())
        return QStringLiteral("the first sort did not settle");
    table->sortByColumn(second, order);
    if (!settle())
        return QStringLiteral("the second sort did not settle");
    return QString();
}

QString CSoakCycle::cardsAndBack()
{
    m_c->m_btnCards->click();
    if (!settle() || !m_c->m_btnCards->isChecked())
        return QStringLiteral("the card view did not show");
    // repaint draws at once instead of at some later event, so the painting of the cards is surely
    // part of the round before the list returns.
    m_c->m_listWidget->m_cardsView->viewport()->repaint();
    m_c->m_btnList->click();
    if (!settle() || !m_c->m_btnList->isChecked())
        return QStringLiteral("the list did not come back");
    return QString();
}

QString CSoakCycle::editTitleAndSave()
{
    CItemTable *table = m_c->m_listWidget->m_table;
    // Cleared first, so that the quick edit starts from row 0 alone.
    table->clearSelection();
    table->selectRow(0);
    m_c->updateControlStatus(true);
    m_c->OnFastEdit();
    if (!m_c->m_itemPreview->isFastEditActive() || !m_c->m_entryForm)
        return QStringLiteral("no quick edit");
    CEntryDlg *form = m_c->m_entryForm->m_dlg;
    const int title = m_c->m_dataFile->indexByFieldID(QStringLiteral("title"));
    // The cast gives null both for a missing editor and for one that is not a line edit; the next
    // check catches either.
    QLineEdit *editor = qobject_cast<QLineEdit *>(form->editorOf(title));
    if (!editor || !form->m_item)
        return QStringLiteral("no title editor");
    // Kept for the check after the save, which reads the title through this pointer. It therefore
    // relies on a save keeping the item objects and not building them anew.
    const CDataFile::slinedata *item = form->m_item;
    // The round number makes the text differ from the one typed in the round before, so the save
    // has a change to write.
    const QString text = QStringLiteral("Edited title %1").arg(m_round);
    editor->setText(text);
    if (!m_c->OnSaveDoc())
        return QStringLiteral("the save failed");
    if (m_c->m_localRes->modified)
        return QStringLiteral("still modified after the save");
    if (*item->values.at(title).text() != text)
        return QStringLiteral("the title was not taken: %1").arg(*item->values.at(title).text());
    m_c->m_btnDetails->click();
    if (!settle())
        return QStringLiteral("the window did not settle after the save");
    return QString();
}

// Not a round: m_round and the noted steps stay as they are.
QString CSoakCycle::prepare()
{
    return open(m_large);
}

QString CSoakCycle::openSmall()
{
    return open(m_small);
}

QString CSoakCycle::run()
{
    ++m_round;
    // Emptied first, so after a failure lastSteps holds just the steps that this round completed.
    m_steps.clear();
    // The order matters: search, sort, cards and edit work on the large collection opened by the
    // first step, and the save comes before the small one is opened, so no unsaved change stands
    // in its way.
    const struct
    {
        const char *name;
        std::function<QString()> step;
    } steps[] = {{"open", [this] { return open(m_large); }},
                 {"search", [this] { return searchAndClear(); }},
                 {"sort", [this] { return sortTwoColumns(); }},
                 {"cards", [this] { return cardsAndBack(); }},
                 {"edit and save", [this] { return editTitleAndSave(); }},
                 {"open small", [this] { return open(m_small); }},
                 {"reopen", [this] { return open(m_large); }}};
    for (const auto &step : steps) {
        const QString why = step.step();
        if (!why.isEmpty())
            return why;
        // Read after the step has settled, so work still under way does not blur the figure.
        m_steps.append({QString::fromLatin1(step.name), pkHeapInUseMB()});
    }
    return QString();
}
