#ifndef INFOBOXSHOT_H
#define INFOBOXSHOT_H

#include <QString>

class QWidget;

// What a shown message box (a CInfoDlgWin) put before the user: its text,
// and whether the text was really drawn in the grabbed window.
struct sInfoBoxShot
{
    QString text;
    bool drawn = false;
};

// Grabs the box window (saved as name, see pkSaveShot) and reads its message.
sInfoBoxShot pkShootInfoBox(QWidget *window, const QString &name);

#endif // INFOBOXSHOT_H
