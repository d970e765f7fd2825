#include <QApplication>
#include <QMainWindow>

#include "appinfo.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(PK_APP_NAME));
    QApplication::setApplicationDisplayName(QStringLiteral(PK_APP_DISPLAY_NAME));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral(PK_APP_DISPLAY_NAME));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
