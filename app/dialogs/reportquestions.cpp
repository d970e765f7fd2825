#include "dialogs/reportquestions.h"

#include "dialogs/infodlgwin.h"
#include "report/reportpe.h"

void installReportQuestions()
{
    CReportPE::setAsker([](const QString &title, const QString &text, CAppSettings *settings, QWidget *parent) {
        // No "Do not ask me again" box: the deletion is asked every time.
        return CInfoDlgWin::showAskMessageBox(title, text, settings, parent, nullptr) == 0;
    });
}
