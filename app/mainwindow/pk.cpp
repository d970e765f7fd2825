#include "mainwindow/pk.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QHideEvent>
#include <QShortcut>
#include <QStandardPaths>

#include "dialogs/euladlg.h"
#include "dialogs/euladlgwin.h"
#include "dialogs/reportquestions.h"
#include "mainwindow/platformwindow.h"
#include "mainwindow/vuzerized.h"

PK::PK(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_controller(nullptr)
{
    pkUnifyTitleAndToolBar(this);
    setFullScreenIcon(this);
    QShortcut *minimise = new QShortcut(QKeySequence(QStringLiteral("Ctrl+M")), this);
    minimise->setContext(Qt::WindowShortcut);
    connect(minimise, &QShortcut::activated, this, &QWidget::showMinimized);

    installReportQuestions();
    m_controller = new CVuzerized(this);
    // The controller fills the space between the tool bar and the window's
    // bottom edge, so the menu bar and the tool bar never cover a pane.
    setCentralWidget(m_controller);
}

PK::~PK() = default;

QString PK::settingsFilePathFor(const QString &dataLocation, const QString &appName)
{
    QString location = dataLocation;
    // The per-application location ends with the application's own folder;
    // the settings file lives one level up.
    if (!appName.isEmpty() && location.endsWith(QLatin1Char('/') + appName))
        location.chop(appName.length() + 1);
    return location + QStringLiteral("/qvdset.cfg");
}

QString PK::settingsFilePath()
{
    return settingsFilePathFor(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                               QCoreApplication::applicationName());
}

bool PK::confirmAgreement()
{
    if (QFile::exists(settingsFilePath()))
        return true;
    CEulaDlgWin *window = new CEulaDlgWin(nullptr);
    window->exec();
    const bool accepted = window->m_dlg->result == 0;
    delete window;
    return accepted;
}

void PK::closeEvent(QCloseEvent *event)
{
    // A failed save of changes the user wanted kept leaves the window open.
    if (m_controller->OnExit())
        event->accept();
    else
        event->ignore();
}

void PK::hideEvent(QHideEvent *event)
{
    if (event->spontaneous())
        pkWindowHiddenBySystem(this);
    QMainWindow::hideEvent(event);
}
