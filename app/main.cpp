#include <QApplication>

#include "collections/openfiledlgwin.h"
#include "settings/appinfo.h"
#include "settings/indicatorstyle.h"
#include "mainwindow/pk.h"
#include "mainwindow/urieventfilter.h"
#include "mainwindow/vuzerized.h"
#include "seams/chooserpaintexit.h"

int main(int argc, char *argv[])
{
    // No window of the program draws with OpenGL (the web views paint in
    // software): plain raster windows keep the xcb platform from loading its
    // OpenGL integration, and with it the driver stack, for the first window.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(PK_APP_NAME));
    QApplication::setApplicationDisplayName(QStringLiteral(PK_APP_DISPLAY_NAME));
    CIndicatorStyle::install();
    CChooserPaintExit::installIfAsked(&COpenFileDlgWin::staticMetaObject);

    // A declined agreement ends the program before anything is written, so it
    // is asked again at the next start.
    if (!PK::confirmAgreement())
        return 0;

    // Outlives the window: requests arrive until the event loop ends.
    CURIEventFilter filter;
    PK window;
    app.installEventFilter(&filter);
    QObject::connect(&filter, &CURIEventFilter::uriOpened, window.m_controller,
                     &CVuzerized::listenUPDParam);

    window.show();
    return app.exec();
}
