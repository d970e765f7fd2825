#ifndef INFOBOXSHOT_H
#define INFOBOXSHOT_H

#include <QString>

class CModalDriver;
class QWidget;

// What a shown message box (a CInfoDlgWin) put before the user: its text,
// whether the text was really drawn in the grabbed window, and the contrast
// of the drawn text against the box's panel behind it (see pkContrast).
struct sInfoBoxShot
{
    QString text;
    bool drawn = false;
    double contrast = 1;
};

// Grabs the box window (saved as name, see pkSaveShot) and reads its message.
sInfoBoxShot pkShootInfoBox(QWidget *window, const QString &name);

// Starts driver on the next box titled title: it is grabbed into *box
// (saved as shot) and acknowledged with "Ok"; the driver gives up after
// timeoutMs.
void pkShootNextInfoBox(CModalDriver &driver, sInfoBoxShot *box, const QString &title, const QString &shot,
                        int timeoutMs);

#endif // INFOBOXSHOT_H
