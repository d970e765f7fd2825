#ifndef FOLDERPROGRESS_H
#define FOLDERPROGRESS_H

#include <QString>

class CAppSettings;
class QWidget;

// The progress window of the folder operations of CDataFile (copying and
// removing trees), which live below the windows and build it through this
// factory: a modal tool window without window buttons, styled as a dialog
// with the progress bar sheet, range 0 to 101, no cancel button.
QWidget *pkCreateFolderProgress(const QString &label, CAppSettings *settings, QWidget *parent);
// Hands the factory to CDataFile; the controller does it at construction.
void pkInstallFolderProgress();

#endif // FOLDERPROGRESS_H
