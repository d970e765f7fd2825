/*
 * Gives each test a temporary folder and a main window of its own, and opens collections through
 * the program's open command. startEach has to succeed before c(), path() or open() is used,
 * because these go through the window and folder it creates; endEach takes both down again.
 */
#include "collectionwindowcase.h"

#include <QDialog>
#include <QFile>
#include <QTimer>

#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "seams/uiseam.h"

CCollectionWindowCase::CCollectionWindowCase() = default;
CCollectionWindowCase::~CCollectionWindowCase() = default;

CVuzerized *CCollectionWindowCase::c() const
{
    return m_window->m_controller;
}

bool CCollectionWindowCase::open(const QString &file)
{
    const QFileInfo info(file);
    c()->m_dataFile->fileName = info.fileName();
    c()->m_dataFile->folder = info.absolutePath();
    c()->OnOpenDoc(true);
    // fileName and folder were set by hand above, so only the loaded name and folder tell whether
    // the command did its work.
    return c()->m_loadedFileName == info.fileName() && c()->m_loadedFolder == info.absolutePath()
           && !c()->m_dataFile->isDocEmpty();
}

void CCollectionWindowCase::newWindow()
{
    m_window.reset(new PK);
    if (c()->m_startupTimer)
        c()->m_startupTimer->stop();
    c()->m_statusWidget->m_timer->stop();
}

bool CCollectionWindowCase::startEach()
{
    CInfoDlgWin::setScriptedAnswers({});
    CUiSeam::setDialogHandler([](QDialog *) { return true; });
    QFile::remove(PK::settingsFilePath());
    m_dir.reset(new QTemporaryDir);
    if (!m_dir->isValid())
        return false;
    newWindow();
    return true;
}

void CCollectionWindowCase::endEach()
{
    // The window goes first, while the folder with its files still exists.
    m_window.reset();
    m_dir.reset();
    CInfoDlgWin::clearScript();
    CUiSeam::clear();
    QFile::remove(PK::settingsFilePath());
}
