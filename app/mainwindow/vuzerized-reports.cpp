// Reports from the item list: the report hub and its outputs (the PDF table,
// the HTML site, item pages, the report manager and the wizard route).

#include "mainwindow/vuzerized.h"

#include <QHeaderView>

#include "browse/datagrid.h"
#include "browse/listwidget.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"
#include "seams/uiseam.h"

// ---- Report wizard route ----

void CVuzerized::slotOnContentList(int mode)
{
    stopTmr();
    CWizardContentListWin wizard(m_dataFile, m_settings, mode, this);
    pkExecDialog(&wizard);
    if (wizard.m_dlg->m_result == 0) {
        CCustomReportWin manager(m_dataFile, m_settings, this);
        QList<int> positions;
        // A row whose item is gone ends the route; the report stays saved and
        // listed for the next run of the manager.
        if (shownRowPositions(positions)) {
            manager.m_dlg->m_records = positions;
            manager.show();
            manager.m_dlg->setCurentToPath(wizard.m_dlg->m_reportPath);
            manager.m_dlg->OnEdit();
            pkExecDialog(&manager);
        }
    }
    startTmr();
}

bool CVuzerized::shownRowPositions(QList<int> &positions) const
{
    positions.clear();
    const CDataGrid *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!table)
        return true;
    const QHeaderView *rows = table->verticalHeader();
    const int count = table->model()->rowCount();
    for (int visual = 0; visual < count; ++visual) {
        const int row = rows->logicalIndex(visual);
        if (row < 0 || table->isRowHidden(row))
            continue;
        const int position = rowItemPosition(row);
        if (position < 0)
            return false;
        positions.append(position);
    }
    return true;
}
// ---- end of report wizard route ----
