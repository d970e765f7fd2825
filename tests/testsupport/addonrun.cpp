/*
 * Sets up and drives one add-on refresh at a time. The server address goes into the settings file
 * before the window is built, and the menu action is then triggered on that window's controller.
 * Both waits watch the controller's m_addOnRunning flag, so they end only when the run itself
 * clears it.
 */
#include "addonrun.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

#include "dialogs/infodlgwin.h"
#include "generouslimits.h"
#include "infoboxshot.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/serviceaddresses.h"
#include "settingsfile.h"
#include "testenv.h"

void pkStartAddOnCase()
{
    pkGenerousOnlineLimits();
    CInfoDlgWin::clearScript();
    CUiSeam::setDialogHandler([](QDialog *) { return true; });
    QFile::remove(PK::settingsFilePath());
}

void pkEndAddOnCase()
{
    CInfoDlgWin::clearScript();
    CUiSeam::clear();
    QDir(pkTestHome()).removeRecursively();
    QDir().mkpath(pkTestHome());
}

bool pkOpenAddOnWindow(std::unique_ptr<PK> &window, const QString &address)
{
    writeSettings([&](CAppSettings &s) {
        CServiceAddresses::setAddress(&s, QLatin1String(CServiceAddresses::kAddOnServer), address);
    });
    window.reset(new PK);
    CVuzerized *c = window->m_controller;
    if (c->m_startupTimer)
        c->m_startupTimer->stop();
    // True at once when no start-up run was begun, since the flag is then already down.
    return QTest::qWaitFor([c]() { return !c->m_addOnRunning; }, pkWorkCeilingMs());
}

QString pkUpdateAddOnsFromMenu(CVuzerized *controller, const QString &shot, QString *text)
{
    CModalDriver driver;
    sInfoBoxShot box;
    // The box comes at the end of the run: long work.
    pkShootNextInfoBox(driver, &box, "Update Add-ons", shot, pkWorkCeilingMs());
    // The driver is armed before this, because a modal box may open while the run is going on.
    controller->m_actUpdateAddOns->trigger();
    if (!QTest::qWaitFor([controller]() { return !controller->m_addOnRunning; }, pkWorkCeilingMs()))
        return QStringLiteral("the add-on run did not end");
    if (!QTest::qWaitFor([&box]() { return box.drawn; }, kPkEventCeilingMs))
        return QStringLiteral("the report box was not drawn");
    // On this and the earlier error returns *text keeps the caller's value.
    if (!driver.errors().isEmpty())
        return driver.errors().join(QStringLiteral("; "));
    *text = box.text;
    return QString();
}
