// What a new owner meets first, through the main window: every offered
// command does something, the language, the views, the item-view template
// menu and the picture column.
#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "browse/listview.h"
#include "collections/openfiledlg.h"
#include "collections/openfiledlgwin.h"
#include "mainwindow/statuswidget.h"
#include "widgets/elistwidget.h"
#include "collection/storage.h"
#include "settings/appsettings.h"
#include "dialogs/settingsdlg.h"
#include "dialogs/settingsdlgwin.h"
#include "fieldeditors/locationwidget.h"
#include "settings/serviceaddresses.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "itempane/templatemenu.h"
#include "settings/appstyle.h"
#include "settings/translate.h"
#include "screenshot.h"
#include "testenv.h"

namespace {
// The receivers of an object's signals as dumpObjectInfo lists them: one
// "signal -> slot" line per connection.
QStringList g_dump;
void collectDump(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_dump << text;
}

// The connections of the given signals that lead to program code: the
// toolkit's own bookkeeping slots (named "_q_...", such as a menu's or an
// action group's) do no work of a command.
int commandReceivers(QObject *object, const QStringList &signalNames)
{
    g_dump.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDump);
    object->dumpObjectInfo();
    qInstallMessageHandler(previous);
    int count = 0;
    bool inSignal = false;
    for (const QString &line : qAsConst(g_dump)) {
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1String("signal: "))) {
            inSignal = signalNames.contains(text.mid(8));
        } else if (text.startsWith(QLatin1String("SIGNALS IN")) || text.startsWith(QLatin1String("OBJECT"))) {
            inSignal = false;
        } else if (inSignal && text.startsWith(QLatin1String("-->"))) {
            const QString slot = text.section(QLatin1Char(' '), 2);
            if (!slot.startsWith(QLatin1String("_q_")))
                ++count;
        } else if (inSignal && text == QLatin1String("<functor or function pointer>")) {
            ++count; // a lambda or a member function connected by address
        }
    }
    return count;
}

bool actionHasWork(QAction *action)
{
    if (action->menu())
        return true;
    if (commandReceivers(action, {QStringLiteral("triggered(bool)"), QStringLiteral("toggled(bool)")}) > 0)
        return true;
    QActionGroup *group = action->actionGroup();
    return group && commandReceivers(group, {QStringLiteral("triggered(QAction*)")}) > 0;
}

bool buttonHasWork(QAbstractButton *button)
{
    if (QToolButton *tool = qobject_cast<QToolButton *>(button)) {
        if (tool->menu())
            return true;
        if (tool->defaultAction())
            return actionHasWork(tool->defaultAction());
    }
    return commandReceivers(button, {QStringLiteral("clicked(bool)"), QStringLiteral("pressed()"),
                                     QStringLiteral("released()"), QStringLiteral("toggled(bool)")})
           > 0;
}

// Pixels clearly green: the cover of the sample's first book.
int greenPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qGreen(p) > qRed(p) + 25 && qGreen(p) > qBlue(p) + 25;
        }
    }
    return count;
}

QString describe(QObject *object)
{
    QString text = QString::fromLatin1(object->metaObject()->className());
    if (QAction *action = qobject_cast<QAction *>(object))
        return text + QStringLiteral(" \"") + action->text() + QLatin1Char('"');
    if (QAbstractButton *button = qobject_cast<QAbstractButton *>(object))
        return text + QStringLiteral(" \"") + button->text() + QStringLiteral("\" (")
               + button->toolTip() + QLatin1Char(')');
    return text;
}
}

class TestFirstUse : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // Every action of the main window and its menus, and every button.
    QStringList deadCommands()
    {
        QSet<QAction *> actions;
        QList<QObject *> roots = {f.window.get(), f.c()};
        for (QObject *root : roots) {
            for (QAction *action : root->findChildren<QAction *>())
                actions.insert(action);
            for (QMenu *menu : root->findChildren<QMenu *>())
                for (QAction *action : menu->actions())
                    actions.insert(action);
        }
        for (QAction *action : f.window->menuBar()->actions())
            actions.insert(action);

        // The toolkit's own entries: a tool bar's show/hide switch and the
        // holders of the widgets placed on a tool bar.
        for (QToolBar *bar : f.window->findChildren<QToolBar *>())
            actions.remove(bar->toggleViewAction());

        QStringList dead;
        for (QAction *action : qAsConst(actions)) {
            if (action->isSeparator() || !action->isEnabled() || qobject_cast<QWidgetAction *>(action))
                continue;
            if (!actionHasWork(action))
                dead << describe(action);
        }
        for (QAbstractButton *button : f.window->findChildren<QAbstractButton *>()) {
            // "qt_..." names the toolkit's own buttons (a tool bar's extension).
            if (!button->isEnabled() || button->objectName().startsWith(QLatin1String("qt_")))
                continue;
            if (!buttonHasWork(button))
                dead << describe(button);
        }
        dead.sort();
        return dead;
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // An offered command always has its work behind it.
    void noEnabledCommandIsDead_data()
    {
        QTest::addColumn<int>("items"); // -1: no collection open
        QTest::newRow("no collection") << -1;
        QTest::newRow("collection with a chosen item") << 3;
    }
    void noEnabledCommandIsDead()
    {
        QFETCH(int, items);
        if (items >= 0) {
            f.writeAndOpen(items);
            f.selectRows({1});
            f.c()->updateControlStatus(true);
            QVERIFY(f.c()->m_btnDelete->isEnabled());
        }
        const QStringList dead = deadCommands();
        QVERIFY2(dead.isEmpty(), qPrintable(dead.join(QStringLiteral("\n"))));
    }

    // The walk does see a command without work.
    void walkFindsADeadCommand()
    {
        QAction *idle = new QAction(QStringLiteral("Idle"), f.c());
        QVERIFY(deadCommands().contains(QStringLiteral("QAction \"Idle\"")));
        f.c()->m_fileMenu->addAction(idle);
        connect(idle, &QAction::triggered, this, [] {});
        QVERIFY(!deadCommands().contains(QStringLiteral("QAction \"Idle\"")));
    }

    // A collection kept in cards mode opens in the cards: one card per row.
    void cardsModeOpensTheCards()
    {
        f.writeAndOpen(3, [](CDataFile *data) {
            data->doc.properties[QStringLiteral("dataViewer")] = QStringLiteral("Thumb");
        });
        CListWidget *list = f.c()->m_listWidget;
        QVERIFY(list->m_table->isHidden());
        QVERIFY(!list->m_cardsView->isHidden());
        QVERIFY(f.c()->m_btnCards->isChecked());
        QVERIFY(f.c()->m_btnCards->isEnabled());
        QCOMPARE(f.table()->rowCount(), 3);
        QCOMPARE(list->m_cardsView->model()->rowCount(), 3);
        QCOMPARE(list->m_cardWidth, 112);
    }

    // The item pane's Layout pop-up offers the item-view templates: the
    // built-in page and the user's template files.
    void templateMenuListsTheTemplates()
    {
        f.writeAndOpen(2);
        const QString folder = CTemplateMenu::templateFolder(f.c()->m_settings);
        QVERIFY(QDir().mkpath(folder));
        QFile page(folder + QStringLiteral("Plain.html"));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html><body>%title%</body></html>");
        page.close();
        // Applying the layout again fills the menu.
        f.c()->m_itemPreview->loadMenuTemplates();
        emit f.c()->m_itemPreview->signalLoadTemplate();

        f.c()->m_btnLayoutMenu->click();
        QMenu *popup = f.c()->m_itemPreview->m_layoutMenu;
        PK_TRY_VERIFY(popup->isVisible());
        QVERIFY(popup->actions().contains(f.c()->m_templateMenu->menuAction()));
        QVERIFY(f.c()->m_templateMenu->menuAction()->isEnabled());
        QStringList names;
        for (QAction *action : f.c()->m_templateMenu->actions())
            names << action->text();
        QVERIFY2(names.contains(QStringLiteral("Default")), qPrintable(names.join(',')));
        QVERIFY2(names.contains(QStringLiteral("Plain.html")) || names.contains(QStringLiteral("Plain")),
                 qPrintable(names.join(',')));
        popup->hide();
        QFile::remove(page.fileName());
    }

    // The program data as shipped: English comes first, needs no file, and a
    // new settings file chooses it; German stays a choice.
    void englishFirstWithTheShippedLanguages()
    {
        CAppSettings *settings = f.c()->m_settings;
        QVERIFY(settings->languageNames.size() >= 2);
        QCOMPARE(settings->languageNames.first(), QStringLiteral("English"));
        QVERIFY(settings->languageFiles.first().isEmpty());
        QVERIFY(settings->languageNames.contains(QStringLiteral("Deutsch")));
        QCOMPARE(settings->language, QStringLiteral("English"));
        QVERIFY(settings->translate->entries.isEmpty());

        // The Preferences show English, and Ok keeps it.
        CUiSeam::setDialogHandler([](QDialog *dialog) {
            CSettingsDlgWin *window = qobject_cast<CSettingsDlgWin *>(dialog);
            if (!window)
                return false;
            [&] { QCOMPARE(window->m_dlg->m_languageCombo->currentText(), QStringLiteral("English")); }();
            window->m_dlg->m_okButton->click();
            return true;
        });
        f.c()->m_actPreferences->trigger();
        QCOMPARE(settings->language, QStringLiteral("English"));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty()); // no "restart" notice

        // After a restart the program still speaks English.
        f.window.reset();
        f.window.reset(new PK);
        QCOMPARE(f.c()->m_settings->language, QStringLiteral("English"));
        QVERIFY(f.c()->m_settings->translate->entries.isEmpty());
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    }

    // Service addresses are set in the Preferences and reach the parts that
    // use them at once; a new settings file has none.
    void webServicesFromThePreferences()
    {
        QVERIFY(CLocationWidget::mapBaseAddress().isEmpty());
        QVERIFY(CVuzerized::makerSiteUrl().isEmpty());
        CUiSeam::setDialogHandler([](QDialog *dialog) {
            CSettingsDlgWin *window = qobject_cast<CSettingsDlgWin *>(dialog);
            if (!window)
                return false;
            const QList<CServiceAddresses::sService> services = CServiceAddresses::all();
            for (int i = 0; i < services.size(); ++i) {
                if (services.at(i).key == QLatin1String(CServiceAddresses::kWebMap))
                    window->m_dlg->m_serviceEdits.at(i)->setText(QStringLiteral("http://127.0.0.1:9/map"));
                if (services.at(i).key == QLatin1String(CServiceAddresses::kMakerSite))
                    window->m_dlg->m_serviceEdits.at(i)->setText(QStringLiteral("http://127.0.0.1:9/maker"));
            }
            window->m_dlg->m_okButton->click();
            return true;
        });
        f.c()->m_actPreferences->trigger();
        QCOMPARE(CLocationWidget::mapBaseAddress(), QStringLiteral("http://127.0.0.1:9/map/"));
        QCOMPARE(CVuzerized::userGuideUrl(),
                 QStringLiteral("http://127.0.0.1:9/maker/veruz-collecting-software-manual.html"));
        // Kept for the next start.
        f.window.reset();
        CLocationWidget::setMapBaseAddress(QString());
        f.window.reset(new PK);
        QCOMPARE(CLocationWidget::mapBaseAddress(), QStringLiteral("http://127.0.0.1:9/map/"));
    }

    // Under every colour style the highlighted row of a combo-box popup can
    // be read: its text stands out from its background.
    void comboPopupRowsReadable_data()
    {
        QTest::addColumn<int>("style");
        CAppSettings settings(nullptr);
        for (int i = 0; i < settings.style->styleNames.size(); ++i)
            QTest::addRow("%s", qPrintable(settings.style->styleNames.at(i))) << i;
    }
    void comboPopupRowsReadable()
    {
        QFETCH(int, style);
        f.c()->m_styleActions.at(style)->trigger();
        int spread = -1;
        bool popupShown = false;
        CUiSeam::setDialogHandler([&spread, &popupShown](QDialog *dialog) {
            CSettingsDlgWin *window = qobject_cast<CSettingsDlgWin *>(dialog);
            if (!window)
                return false;
            window->show();
            QComboBox *combo = window->m_dlg->m_autoSaveCombo;
            combo->showPopup();
            QAbstractItemView *view = combo->view();
            popupShown = QTest::qWaitForWindowExposed(view->window(), kPkEventCeilingMs);
            // The row as the popup shows it: its background is the colour
            // most of its pixels have; the text must stand out from it.
            const QRect row =
                view->visualRect(view->currentIndex()).intersected(view->viewport()->rect());
            const QImage shot = view->viewport()->grab(row).toImage();
            QMap<QRgb, int> counts;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    ++counts[shot.pixel(x, y)];
            QRgb background = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(background))
                    background = it.key();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    spread = qMax(spread, qAbs(qGray(shot.pixel(x, y)) - qGray(background)));
            pkSaveShot(view->window(), QStringLiteral("combo-popup.png"));
            combo->hidePopup();
            window->m_dlg->m_cancelButton->click();
            return true;
        });
        f.c()->m_actPreferences->trigger();
        QVERIFY(popupShown);
        QVERIFY2(spread > 120, qPrintable(QString::number(spread)));
    }

    // The toolkit's file chooser opened from a styled window takes none of
    // the program's style sheets and opens over that window.
    void fileChooserIsUnstyled()
    {
        CUiSeam::clear(); // the real chooser
        CSettingsDlgWin preferences(f.c()->m_settings, f.data(), f.c());
        preferences.show();
        QVERIFY(!preferences.m_dlg->styleSheet().isEmpty());
        bool seen = false;
        QStringList sheets;
        // Looks at each turn of the chooser's loop until the chooser shows.
        QTimer look;
        look.setInterval(20);
        connect(&look, &QTimer::timeout, &preferences, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                QFileDialog *chooser = qobject_cast<QFileDialog *>(top);
                if (!chooser || !chooser->isVisible())
                    continue;
                look.stop();
                seen = true;
                for (QWidget *w = chooser; w; w = w->parentWidget())
                    if (!w->styleSheet().isEmpty())
                        sheets << QString::fromLatin1(w->metaObject()->className());
                const QRect over = preferences.frameGeometry();
                if (!chooser->frameGeometry().intersects(over))
                    sheets << QStringLiteral("not over its window");
                chooser->reject();
                return;
            }
        });
        look.start();
        QCOMPARE(pkGetExistingDirectory(preferences.m_dlg, QStringLiteral("Backup folder"), pkTestHome()),
                 QString());
        QVERIFY(seen);
        QVERIFY2(sheets.isEmpty(), qPrintable(sheets.join(',')));
    }

    // A new owner whose home has no Documents folder: the first start makes
    // it with the shipped sample, the chooser lists the sample alone (nothing
    // marked unreadable, the sample chosen), and opening it leaves the
    // collection unmodified: nothing to save, nothing to ask at exit.
    void firstStartWithoutDocumentsFolder()
    {
        f.window.reset();
        const QString documents = pkTestHome() + QStringLiteral("/Documents");
        QVERIFY(QDir(documents).removeRecursively());
        {
            CAppSettings probe;
            QVERIFY(QDir(probe.userFolder + QStringLiteral("/OstrelPK")).removeRecursively());
        }
        QFile::remove(PK::settingsFilePath());
        f.window.reset(new PK);
        if (f.c()->m_startupTimer)
            f.c()->m_startupTimer->stop();
        f.c()->m_statusWidget->m_timer->stop();
        const QString sample = CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("Classic Books.qvd");
        QVERIFY2(QFileInfo(sample).isFile(), qPrintable(sample));
        QCOMPARE(f.c()->m_settings->knownCollections, QStringList{sample});

        QStringList listed;
        QStringList unreadable;
        int current = -1;
        bool preferences = false;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (qobject_cast<CSettingsDlgWin *>(dialog)) {
                preferences = true;
                return true;
            }
            COpenFileDlgWin *chooser = qobject_cast<COpenFileDlgWin *>(dialog);
            if (!chooser)
                return false;
            COpenFileDlg *dlg = chooser->m_pDlg;
            for (const CDataFile::sDBFile &entry : qAsConst(dlg->m_dbFiles))
                listed << entry.path;
            unreadable = dlg->m_unreadable;
            current = dlg->m_pList->currentRow();
            chooser->show();
            if (QTest::qWaitForWindowExposed(chooser, kPkEventCeilingMs))
                pkSaveShot(chooser, QStringLiteral("first-start-chooser.png"));
            dlg->OnOpen();
            return true;
        });
        // The start-up ticks: the Preferences of a first start, then the chooser.
        for (int tick = 0; tick < 5; ++tick)
            f.c()->OnLUTimer();
        QVERIFY(preferences);
        QCOMPARE(listed, QStringList{sample});
        QCOMPARE(unreadable, QStringList{QString()});
        QCOMPARE(current, 0);
        QCOMPARE(f.data()->fileName, QStringLiteral("Classic Books.qvd"));
        QCOMPARE(f.data()->doc.items.size(), 6);
        PK_TRY_WORK_VERIFY(!f.c()->m_storage->thumbnailsPending());
        QCoreApplication::processEvents();
        QVERIFY(!f.c()->m_localRes->modified);
        QVERIFY(f.c()->askToSaveChanges(QStringLiteral("Save changes?")));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());

        // The sample came once: removed, it does not come back at the next start.
        f.window.reset();
        QVERIFY(QFile::remove(sample));
        QVERIFY(QDir(CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("Classic Books")).removeRecursively());
        f.window.reset(new PK);
        if (f.c()->m_startupTimer)
            f.c()->m_startupTimer->stop();
        QVERIFY(!QFileInfo::exists(sample));
        // Later tests of this run start with the sample in place.
        f.window.reset();
        QVERIFY(QDir(documents).removeRecursively());
        QVERIFY(QDir(CAppSettings().userFolder + QStringLiteral("/OstrelPK")).removeRecursively());
        QFile::remove(PK::settingsFilePath());
        f.window.reset(new PK);
        if (f.c()->m_startupTimer)
            f.c()->m_startupTimer->stop();
        f.c()->m_statusWidget->m_timer->stop();
        QVERIFY(QFileInfo(sample).isFile());
    }

    // The first start copies the shipped sample collection into the user's
    // documents; it is listed and opens with its books and their covers.
    void sampleCollectionAtFirstStart()
    {
        // setUp started the program without a settings file: a first start.
        QString docs = CAppSettings::getDefaultDocFolder(QString());
        if (!docs.endsWith(QLatin1Char('/')))
            docs += QLatin1Char('/');
        const QString sample = docs + QStringLiteral("Classic Books.qvd");
        QVERIFY2(QFile::exists(sample), qPrintable(sample));
        bool listed = false;
        for (const QString &known : f.c()->m_settings->knownCollections)
            listed = listed || QFileInfo(known) == QFileInfo(sample);
        QVERIFY(listed);

        f.data()->fileName = QStringLiteral("Classic Books.qvd");
        f.data()->folder = QFileInfo(sample).absolutePath();
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.data()->doc.items.size(), 6);
        QCOMPARE(f.table()->rowCount(), 6);
        QStringList titles;
        for (const CDataFile::slinedata *item : f.data()->doc.items)
            titles << *item->values.at(0).text();
        QVERIFY2(titles.contains(QStringLiteral("Moby-Dick")), qPrintable(titles.join(',')));
        // The list reads the shipped books through its model: sorted by the
        // title column both ways, the first row is the first and last title.
        int titleColumn = -1;
        for (int c = 0; c < f.table()->columnCount(); ++c)
            if (f.data()->local.listColumns.at(c).fieldId == QLatin1String("title"))
                titleColumn = c;
        QVERIFY(titleColumn >= 0);
        QStringList sorted = titles;
        std::sort(sorted.begin(), sorted.end());
        f.c()->OnGridMouseClicked(titleColumn, Qt::DescendingOrder);
        QCOMPARE(f.table()->model()->index(0, titleColumn).data().toString(), sorted.last());
        f.c()->OnGridMouseClicked(titleColumn, Qt::AscendingOrder);
        QCOMPARE(f.table()->model()->index(0, titleColumn).data().toString(), sorted.first());
        QCOMPARE(*f.data()->doc.items.at(f.c()->rowItemPosition(0))->values.at(0).text(), sorted.first());
        // Every book has a cover the picture store can read.
        int images = -1;
        for (int i = 0; i < f.data()->doc.fields.size(); ++i)
            if (f.data()->doc.fields.at(i).fieldId == QLatin1String("images"))
                images = i;
        QVERIFY(images >= 0);
        for (const CDataFile::slinedata *item : f.data()->doc.items) {
            const SDTImageList *list = item->values.at(images).imageList();
            QVERIFY(list && list->images.size() == 1);
            const QImage picture = f.c()->m_storage->getImage(list->images.first().id);
            QCOMPARE(picture.size(), QSize(300, 450));
        }
        // The item pane shows the first book's cover (Alice: green).
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get(), kPkEventCeilingMs));
        PK_TRY_WORK_VERIFY(greenPixels(f.window->grab().toImage()) > 5000);
        pkSaveShot(f.window.get(), QStringLiteral("sample-collection.png"));
        QFile::remove(sample);
        QDir(docs + QStringLiteral("Classic Books")).removeRecursively();
    }

    // German, once chosen, is loaded at the next start.
    void germanStaysAChoice()
    {
        CAppSettings *settings = f.c()->m_settings;
        settings->language = QStringLiteral("Deutsch");
        settings->saveSettings();
        // The window stores its settings as it closes: one at a time.
        f.window.reset();
        f.window.reset(new PK);
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
        f.c()->m_settings->language = QStringLiteral("English");
        f.window.reset();
        f.window.reset(new PK);
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
    }
};

PK_TEST_MAIN(TestFirstUse)
#include "tst_firstuse.moc"
