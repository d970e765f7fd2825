// What the main window's controller tests share: a window made with its
// start-up timer held, and the maker's site set through the service addresses.
#pragma once

#include <QDialog>
#include <QAction>
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QScreen>
#include <QSplitter>
#include <QTcpServer>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/serviceaddresses.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include <QComboBox>
#include "mainwindow/pk.h"
#include "widgets/progressdialog.h"
#include "settingsfile.h"
#include "shippedsample.h"
#include "mainwindow/statuswidget.h"
#include "collection/storage.h"
#include "testenv.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "itempane/templatemenu.h"
#include "mainwindow/vuzerized.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"

namespace shellcase {

// Texts of a menu's entries; "-" for a separator.
inline QStringList entries(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Makes the controller's collection look open: one field, items, a file.
inline void openCollection(CVuzerized *controller, int items, const QString &folder = QStringLiteral("/tmp"))
{
    CDataFile *data = controller->m_dataFile;
    data->doc.fields.append(titleField());
    addItems(*data, items);
    data->fileName = QStringLiteral("veruz.qvd");
    data->folder = folder;
    QVERIFY(!data->isDocEmpty());
}

// A small collection file, as the program writes it.
inline void writeCollectionFile(const QString &path)
{
    CDataFile data(nullptr, nullptr, false);
    CDataFile::sdtype field;
    field.type = CDataFile::DT_STRING;
    field.fieldId = QStringLiteral("title");
    data.doc.fields.append(field);
    data.construcDataLine(data.doc.defaultLine);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    QVERIFY(data.save(out, QFileInfo(path).path() + QLatin1Char('/'), QFileInfo(path).fileName(),
                      false, true));
}

inline QList<QUrl> openedUrls()
{
    QList<QUrl> urls;
    for (const CUiSeam::sCall &call : CUiSeam::calls()) {
        if (call.function == QLatin1String("openUrl"))
            urls << call.url;
    }
    return urls;
}

inline CAppSettings *loadedSettings()
{
    CAppSettings *settings = new CAppSettings;
    settings->loadSettings();
    return settings;
}

struct CShellCase
{

    std::unique_ptr<PK> m_window;
    CVuzerized *c() const { return m_window->m_controller; }

    void makeWindow()
    {
        m_window.reset(new PK);
        // Keep the start-up timer from running on its own while a test steps it.
        if (c()->m_startupTimer)
            c()->m_startupTimer->stop();
    }

    // The program as a user starts it with the settings change made, a
    // 1400 x 900 window, the shipped sample collection copied into folder
    // and open.
    void openShippedSampleWith(const std::function<void(CAppSettings &)> &change, const QString &folder)
    {
        writeSettings(change);
        makeWindow();
        m_window->setWindowState(Qt::WindowNoState);
        m_window->resize(1400, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
        QVERIFY(!pkOpenShippedSample(c(), folder).isEmpty());
        QVERIFY(c()->m_listWidget->m_table->rowCount() > 0);
        QApplication::processEvents();
    }

    // The same at a text scale and pane layout; the scale is checked taken.
    void openShippedSampleAt(double scale, int paneLayout, const QString &folder)
    {
        openShippedSampleWith(
            [scale, paneLayout](CAppSettings &s) {
                s.textScale = scale;
                s.paneLayout = paneLayout;
            },
            folder);
        QCOMPARE(c()->m_settings->textScale, scale);
    }

    // Settings > Preferences > Scale Text, as the user picks it.
    void pickScaleInPreferences(const QString &entry)
    {
        int shown = 0;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CSettingsDlg *preferences = dialog->findChild<CSettingsDlg *>();
            if (!preferences)
                return true;
            ++shown;
            const int index = preferences->m_textScaleCombo->findText(entry);
            if (index >= 0)
                preferences->m_textScaleCombo->setCurrentIndex(index);
            preferences->OnOk();
            return true;
        });
        c()->m_actPreferences->trigger();
        QCOMPARE(shown, 1);
        QApplication::processEvents();
    }

    static void setMakerSite(CVuzerized *ctl, const QString &address)
    {
        CServiceAddresses::setAddress(ctl->m_settings, QLatin1String(CServiceAddresses::kMakerSite), address);
        ctl->applyServiceAddresses();
    }


    // The set-up and tear-down every test program of this family runs.
    void startEach()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        // The program's own choosers (open, create, backups) are answered
        // as closed, so no window waits for a click.
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        QFile::remove(PK::settingsFilePath());
    }

    void endEach()
    {
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }
};

} // namespace shellcase
