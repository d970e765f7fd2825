/*
 * Places the designer in a dialog as a child, so both are destroyed together. Keys that
 * CDialogKeyGuard swallows are accepted here before QDialog could act on them; others take the
 * normal path.
 */
#include "designer/tmpleditorwin.h"

#include <QKeyEvent>

#include "designer/tmpleditor.h"
#include "dialogs/dialogkeyguard.h"
#include "settings/appwindow.h"

CTmplEditorWin::CTmplEditorWin(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QDialog(parent), m_content(nullptr)
{
    ASCreateWindow(this);
    new CDialogKeyGuard(this);
    m_content = new CTmplEditor(dataFile, settings, this);
}

void CTmplEditorWin::keyPressEvent(QKeyEvent *event)
{
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
