/*
 * Builds a progress window for CDataFile and registers the builder there as a function pointer, so
 * the caller needs no widget class.
 */
#include "collections/folderprogress.h"

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collection/datafile.h"
#include "widgets/progressdialog.h"

QWidget *pkCreateFolderProgress(const QString &label, CAppSettings *settings, QWidget *parent)
{
    CProgressDialog *window = new CProgressDialog(
        parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    window->setModal(true);
    // Both sheets go in as one string, since a second setStyleSheet call would replace the first.
    if (settings && settings->style)
        window->setStyleSheet(settings->style->currentSheet(CAppStyle::PanelSlot)
                              + settings->style->progressBarSheet);
    window->setRange(0, 101);
    window->hideCancelButton();
    window->setLabelText(label);
    return window;
}

void pkInstallFolderProgress()
{
    CDataFile::setFolderProgressFactory(&pkCreateFolderProgress);
}
