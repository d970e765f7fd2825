/*
 * Runs the row commands in a fixed order: marking step, question if there is one, record hook,
 * then the row itself. The hook thus gets its index while rows and records still match.
 */
#include "widgets/listrowcommands.h"

#include <QListWidget>

#include "widgets/massedit.h"

CListRowCommands::CListRowCommands(QWidget *editor, bool *ctrlFlag)
    : m_editor(editor), m_ctrlFlag(ctrlFlag)
{
}

bool CListRowCommands::goesOn()
{
    return massEditActionStep(m_editor, m_ctrlFlag);
}

int CListRowCommands::currentRecordRow() const
{
    const int row = list->currentRow();
    const int records = recordCount ? recordCount() : list->count();
    // With 5 rows and 3 records, row 3 gives -1; so does a list without a current row.
    return row >= 0 && row < records && row < list->count() ? row : -1;
}

void CListRowCommands::removeCurrent(const std::function<bool()> &ask)
{
    if (!goesOn())
        return;
    // The row is read after the question, so a change of the current row while it is open counts.
    const int row = ask() ? currentRecordRow() : -1;
    if (row >= 0) {
        if (removeRecord)
            removeRecord(row);
        // takeItem hands ownership to the caller, so the item has to be deleted here.
        delete list->takeItem(row);
    }
    if (refresh)
        refresh();
}

void CListRowCommands::moveCurrentFirst()
{
    if (!goesOn())
        return;
    const int row = currentRecordRow();
    if (row >= 1) {
        if (moveRecordFirst)
            moveRecordFirst(row);
        list->insertItem(0, list->takeItem(row));
    }
    if (firstBecomesCurrent && list->count() > 0)
        list->setCurrentRow(0);
}

void CListRowCommands::clear(const std::function<bool()> &ask,
                             const std::function<void()> &clearAll)
{
    if (!goesOn())
        return;
    if (ask())
        clearAll();
}
