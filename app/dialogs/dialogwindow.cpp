#include "dialogs/dialogwindow.h"

#include <QString>
#include <QWidget>

void fixDialogWindow(QWidget *window, const QString &title, int w, int h)
{
    window->setWindowTitle(title);
    window->resize(w, h);
    window->setFixedSize(w, h);
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                           | Qt::WindowCloseButtonHint);
}
