/*
 * Scans a choice list in order for its first checked action.
 */
#include "mainwindow/mainmenus.h"

#include <QAction>

int CMainMenus::checkedIndex(const QList<QAction *> &actions)
{
    for (int i = 0; i < actions.size(); ++i) {
        if (actions.at(i)->isChecked())
            return i;
    }
    return -1;
}
