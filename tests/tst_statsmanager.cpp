// The statistic manager: drops from the catalogue and to and from "Trash",
// the current chip, Ok and every other way out, new and deleted settings,
// the default quantity field, refused separator names, a collection without
// numeric fields, the panel's script running during a drop, the opener of
// the item pane, and the shipped standard collection.
#include "testenv.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QDataStream>
#include <QDrag>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScopedPointer>
#include <QSpinBox>
#include <QTimer>

#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "stats/interfacescriptdb.h"
#include "statistics/sdlcontainer.h"
#include "statistics/sdlcontainerwidget.h"
#include "statistics/sdlitem.h"
#include "statistics/stats.h"
#include "statistics/statsdlg.h"
#include "statistics/statsdlgwin.h"
#include "statsfixture.h"
#include "turnwatch.h"

namespace {
// The numbers and titles that the tests below expect, such as three data sets or a first item
// titled "One", come from this collection and change with it.
const QString kFixture = QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/stats-collection.json");

// The chip texts in the order of the list. Compared with settingNames this shows whether the chips
// on screen and the items of the setting agree in names and order.
QStringList names(const CSDLContainer *list)
{
    QStringList out;
    for (const CSDLItem *chip : list->m_area->sdlItems())
        out << chip->m_text;
    return out;
}

// Reads the setting itself, not the chips, so it also notices a change that reached the list but
// not the stored items.
QStringList settingNames(const statsSetting *setting)
{
    QStringList out;
    for (const itemStats &item : setting->items)
        out << item.name;
    return out;
}

// Drags chip out of its list and drops it on target at row (drop seam).
void moveChip(CSDLItem *chip, CSDLContainer *target, int row)
{
    // A row is 48 pixels high and the point lies 10 pixels into it: row 2 gives y = 106, within
    // the third place.
    const QPoint pos(20, row * 48 + 10);
    // The runner takes the place of the blocking system drag. It gets the real QDrag made by
    // startDrag, so the payload is the one a user's drag would carry. The place is prepared before
    // the drop, as the moves of a real drag would do.
    CChipContainerWidget::setDragRunner([target, pos](QDrag *drag, CChipContainerWidget *source) {
        target->m_area->prepareItemPlace(pos.x(), pos.y());
        return target->m_area->dropPayload(drag->mimeData(), pos, source) ? Qt::MoveAction
                                                                          : Qt::IgnoreAction;
    });
    CSDLContainerWidget *list = static_cast<CSDLContainerWidget *>(chip->parentWidget());
    // startDrag looks at the press position to find what is dragged, so it is set to the middle of
    // this chip. The cast needs the chip to sit directly in its list widget.
    list->m_pressPos = chip->geometry().center();
    list->startDrag();
    // The runner is static and the lambda holds a pointer to target, so it is taken out at once;
    // left in place, it would also serve later drags of other tests.
    CChipContainerWidget::setDragRunner(CChipContainerWidget::DragRunner());
}

// The main window at place with a small collection open; its boxes run for
// real (no scripted answers).
void openMainWindow(CItemCommandsFixture &f, const QRect &place)
{
    f.setUp();
    f.window->setGeometry(place);
    f.window->show();
    // A failed check in this helper returns from the helper only; the calling test goes on with a
    // window that may not be ready.
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get(), kPkEventCeilingMs));
    f.writeAndOpen(3);
    CInfoDlgWin::clearScript();
}

// Runs the manager from the item pane's command while driver acts on it.
void runManager(CItemCommandsFixture &f, CModalDriver &driver)
{
    // The driver starts before the command because slotStatsDialog returns only when the manager
    // is closed; started after it, nothing would act on the window.
    driver.start(kPkEventCeilingMs);
    f.c()->m_itemPreview->slotStatsDialog();
    QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
}

// A manager window over its own collection and panel, without a main window. Members are destroyed
// from last to first, so the window goes before the panel, the data and the settings it was given
// pointers to; keep that order when adding one.
struct Manager
{
    CAppSettings settings;
    CDataFile data;
    CStats panel;
    QScopedPointer<CStatsDlgWin> window;
    // With numeric set to false the fixture loses the fields that could be summed, which gives the
    // case of a collection with nothing to offer as a source.
    explicit Manager(bool numeric = true) : data(nullptr, &settings, false), panel(&data)
    {
        QJsonObject description = pkReadJson(kFixture);
        if (!numeric) {
            // Only text and grouping fields.
            QJsonArray fields;
            for (const QJsonValue &f : description.value("fields").toArray()) {
                const int type = f.toObject().value("type").toInt();
                // Fields of these four types are left out. withoutNumericFields relies on none
                // remaining that the source list would offer, so a new numeric type in the fixture
                // has to be added here.
                if (type != 0 && type != 1 && type != 14 && type != 16)
                    fields.append(f);
            }
            description.insert("fields", fields);
        }
        pkFillStatsCollection(data, description);
        // The panel is sized, shown and loaded before the manager is built, because the manager
        // shows and edits the settings held by the panel's calculator.
        panel.resize(400, 280);
        panel.show();
        panel.loadItemsDiagram();
        window.reset(new CStatsDlgWin(&data, &settings, &panel, nullptr));
        window->show();
    }
    // The pointer belongs to the window; after window.reset() a copy kept in a test must not be
    // used any more.
    CStatsDlg *dlg() { return window->m_dlg; }
    // The text in the document, which should change only on Ok. inPanel below gives the settings
    // being edited, which change with every drop.
    QString stored() const { return data.doc.statsSettings.join(QStringLiteral("\n")); }
    // Writes the number of the current setting followed by all settings as text, so comparing two
    // results also catches a switch to another setting.
    QString inPanel() const
    {
        QStringList out;
        for (const statsSetting &s : panel.calc.settings.settings)
            out << CStatsSettings::settingToString(s);
        return QString::number(panel.calc.settings.current) + out.join(QStringLiteral("\n"));
    }
};
} // namespace

// Most tests build a Manager, move chips with moveChip and then look at three places: the chip
// lists, the settings in the panel's calculator, which follow each edit at once, and the document,
// which is written on Ok. Boxes that would wait for a user get their answers beforehand through
// CInfoDlgWin, or run for real with a CModalDriver acting on them. The last tests open the manager
// from a main window or an item pane instead.
class TestStatsManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Scripted answers are static, so without this a test that fails half way would leave its
        // unused answers to the next one.
        CInfoDlgWin::clearScript();
    }

    void controlsAtStart()
    {
        Manager m;
        CStatsDlg *d = m.dlg();
        QCOMPARE(m.window->windowTitle(), QStringLiteral("Statistic Manager"));
        QCOMPARE(m.window->size(), QSize(580, 530));
        QCOMPARE(names(d->m_available).size(), 15);
        QCOMPARE(names(d->m_fieldOrder), settingNames(m.panel.calc.settings.currentSetting()));
        // The only setting there is may not be deleted, and with no chip chosen there is no name
        // to edit.
        QVERIFY(!d->m_btnDelete->isEnabled());
        QVERIFY(!d->m_nameEdit->isEnabled());
        QVERIFY(!d->m_styleCombo->isVisible());
        // Numeric fields of the fixture, in field order, after "None".
        QCOMPARE(d->m_quantityCombo->count(), 1 + d->m_sourceCombo->count());
        QCOMPARE(d->m_sourceCombo->itemData(0).toString(), QStringLiteral("quantity"));
        QCOMPARE(d->m_dataSetCombo->count(), 3);
        // The fixture's numeric field titled "quantity" is every catalogue chip's quantity.
        for (CSDLItem *chip : d->m_available->m_area->sdlItems()) {
            // A chip made from the catalogue brings this quantity with it, so new rows count
            // quantities without further choice. m_pool marks the chips that are copied on a drop
            // instead of moved.
            QCOMPARE(chip->m_quantityField, QStringLiteral("quantity"));
            QVERIFY(chip->m_pool);
            QCOMPARE(chip->m_carried2, 1);
        }
        pkSaveShot(m.window.data(), QStringLiteral("statsmanager.png"));
    }

    void pieChartDropShowsAtOnce()
    {
        Manager m;
        CStatsDlg *d = m.dlg();
        const int before = m.panel.calc.settings.currentSetting()->items.size();
        // The catalogue lists its chips in the order of the kinds, so the kind serves as the
        // index.
        CSDLItem *pie = d->m_available->m_area->sdlItems().at(CStatsSettings::PieChart);
        moveChip(pie, d->m_fieldOrder, 2);
        const statsSetting *setting = m.panel.calc.settings.currentSetting();
        QCOMPARE(setting->items.size(), before + 1);
        QCOMPARE(setting->items.at(2).kind, int(CStatsSettings::PieChart));
        // The catalogue still has all 15 chips: dragging out of it leaves the original in place.
        QCOMPARE(names(d->m_available).size(), 15);
        // Computed already: the panel's results include the pie.
        QCOMPARE(m.panel.calc.results.size(), before + 1);
        QCOMPARE(m.panel.calc.results.at(2).kind, int(CStatsSettings::PieChart));
        QVERIFY(!m.panel.calc.results.at(2).categories.isEmpty());
        // Nothing is stored yet.
        QVERIFY(!m.data.local.modified);
    }

    void trashAndBackKeepsEveryProperty()
    {
        Manager m;
        CStatsDlg *d = m.dlg();
        CSDLItem *sum = d->m_available->m_area->sdlItems().at(CStatsSettings::Summation);
        moveChip(sum, d->m_fieldOrder, 0);
        CSDLItem *chip = d->m_fieldOrder->m_area->sdlItems().at(0);
        // The property controls act on the chosen chip, so the chip has to be selected before any
        // of them is changed.
        d->OnItemSelected(chip);
        QCOMPARE(d->m_current.data(), chip);
        d->m_widthSpin->setValue(77);
        d->m_colourCombo->setCurrentIndex(13);
        d->m_formatCombo->setCurrentIndex(1);
        d->m_sourceCombo->setCurrentIndex(d->m_sourceCombo->findData(QStringLiteral("price")));
        d->m_nameEdit->setText(QStringLiteral("Prices"));
        // setText only fills the line; the slot that takes over an entered name is called by hand.
        d->slotEnterTxt(QStringLiteral("Prices"));
        const QString edited = CStatsSettings::itemToString(m.panel.calc.settings.currentSetting()->items.at(0));
        // The stored text begins with the name and the kind; the 13 is the colour index set above.
        // It serves as the full record of the chip's properties for the comparison after the way
        // back.
        QVERIFY(edited.startsWith(QStringLiteral("Prices[,]11[,]0[,]13[,]")));
        const int count = m.panel.calc.settings.currentSetting()->items.size();

        moveChip(chip, d->m_trash, 0);
        // Any drop clears the current chip.
        QVERIFY(d->m_current.isNull());
        // With the current chip gone, the name line must be off too, or typing would go to a chip
        // that now lies in the trash.
        QVERIFY(!d->m_nameEdit->isEnabled());
        QCOMPARE(m.panel.calc.settings.currentSetting()->items.size(), count - 1);
        QCOMPARE(names(d->m_trash), QStringList({"Prices"}));
        QVERIFY(!settingNames(m.panel.calc.settings.currentSetting()).contains("Prices"));

        // The chip is looked up again in the trash, since the pointer from before the drop may no
        // longer name it. It goes back to row 1 instead of 0, so its place comes from the drop and
        // not from memory.
        moveChip(d->m_trash->m_area->sdlItems().at(0), d->m_fieldOrder, 1);
        const statsSetting *setting = m.panel.calc.settings.currentSetting();
        QCOMPARE(setting->items.size(), count);
        // Equality of the whole text covers width, colour, format, source and name in one check.
        QCOMPARE(CStatsSettings::itemToString(setting->items.at(1)), edited);
        QVERIFY(names(d->m_trash).isEmpty());
    }

    void okStoresAndMarksModified()
    {
        Manager m;
        CStatsDlg *d = m.dlg();
        moveChip(d->m_available->m_area->sdlItems().at(CStatsSettings::BarChart), d->m_fieldOrder, 0);
        const QString edited = m.inPanel();
        d->m_btnOk->click();
        // Destroying the window normally undoes the edits, as the next test shows; after Ok it
        // must leave them alone.
        m.window.reset();
        QVERIFY(m.data.local.modified);
        QCOMPARE(m.inPanel(), edited);
        // The bar chart's kind, 10, has reached the text kept in the document and not only the
        // panel.
        QVERIFY(m.stored().contains(QStringLiteral("[,]10[,]1[,]")));
    }

    void everyOtherWayOutRestores_data()
    {
        QTest::addColumn<QString>("way");
        // Two ways end the window by a user's action; the third destroys it with no click or close
        // before, and must restore just the same.
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close button") << "close";
        QTest::newRow("window destroyed") << "destroy";
    }
    void everyOtherWayOutRestores()
    {
        QFETCH(QString, way);
        Manager m;
        const QString storedBefore = m.stored();
        const QString panelBefore = m.inPanel();
        CStatsDlg *d = m.dlg();
        // Three different edits, an added item, a removed one and a whole new setting that becomes
        // current, so that restoring only the item list would not be enough.
        moveChip(d->m_available->m_area->sdlItems().at(CStatsSettings::PieChart), d->m_fieldOrder, 0);
        moveChip(d->m_fieldOrder->m_area->sdlItems().at(3), d->m_trash, 0);
        // slotAddSetting asks for the name in a box; the answer is put in place first, or the box
        // would wait.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0, {"Second"})});
        d->slotAddSetting();
        // Makes sure that there is something to undo; otherwise the comparisons at the end would
        // prove nothing.
        QVERIFY(m.inPanel() != panelBefore);
        if (way == QLatin1String("cancel"))
            d->m_btnCancel->click();
        else if (way == QLatin1String("close"))
            m.window->close();
        // Runs after Cancel and close as well, so restoring and then destroying the window must
        // not change the settings a second time.
        m.window.reset();
        QCOMPARE(m.stored(), storedBefore);
        QCOMPARE(m.inPanel(), panelBefore);
        QVERIFY(!m.data.local.modified);
    }

    void newAndDeletedSettings()
    {
        Manager m;
        CStatsDlg *d = m.dlg();
        QVERIFY(!d->m_btnDelete->isEnabled());
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0, {"Empty one"})});
        d->m_btnNew->click();
        QCOMPARE(m.panel.calc.settings.settings.size(), 2);
        // The new setting becomes the current one, is marked in the list and starts without items.
        // Having two settings also turns Delete on.
        QCOMPARE(m.panel.calc.settings.current, 1);
        QCOMPARE(d->m_settingsList->currentRow(), 1);
        QVERIFY(m.panel.calc.settings.currentSetting()->items.isEmpty());
        QVERIFY(names(d->m_fieldOrder).isEmpty());
        QVERIFY(d->m_btnDelete->isEnabled());
        // A setting with no items computes nothing and fails nothing.
        d->slotPress();
        QVERIFY(m.panel.calc.results.isEmpty());

        // An empty name is refused.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0, {""}), CInfoDlgWin::sAnswer(0)});
        d->slotAddSetting();
        QCOMPARE(CInfoDlgWin::askedBoxes().last().text, QStringLiteral("Wrong name!"));
        QCOMPARE(m.panel.calc.settings.settings.size(), 2);

        // Delete asks before it acts; this is the answer to that question.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        d->m_btnDelete->click();
        QCOMPARE(m.panel.calc.settings.settings.size(), 1);
        // Removing the last one in the list moves the current index from 1 back to 0, and the
        // chips of the remaining setting return.
        QCOMPARE(m.panel.calc.settings.current, 0);
        QVERIFY(!d->m_btnDelete->isEnabled());
        QCOMPARE(names(d->m_fieldOrder), settingNames(m.panel.calc.settings.currentSetting()));
    }

    // New asks for the name in a box that takes typing at once: a space
    // typed goes into the name instead of pressing a button.
    void newSettingNameTypedAtOnce()
    {
        Manager m;
        CStatsDlg *d = m.dlg();
        CInfoDlgWin::clearScript(); // the real box
        CModalDriver driver;
        driver.act([](QWidget *box) {
            // What gets the keys once the window system activates the box
            // (the offscreen test platform leaves the manager active).
            QLineEdit *focused = qobject_cast<QLineEdit *>(box->focusWidget());
            QVERIFY(focused);
            // The text has a space on purpose: were a button focused, the space would press it and
            // end the box before the name is complete.
            QTest::keyClicks(focused, QStringLiteral("By year"));
        });
        driver.click(QStringLiteral("Ok"));
        // Started before the click, since the click does not return until the box is closed.
        driver.start(kPkEventCeilingMs);
        d->m_btnNew->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QCOMPARE(d->m_settingsList->count(), 2);
        QCOMPARE(d->m_settingsList->item(1)->text(), QStringLiteral("By year"));
    }

    void separatorTextIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        // These marks split the saved text into names, items and parts. A name containing one
        // would be read back as something else, so it has to be refused before it is stored.
        QTest::newRow("item separator") << "a[|]b";
        QTest::newRow("name mark") << "x[NAM]";
        QTest::newRow("part separator") << "[,]";
    }
    void separatorTextIsRefused()
    {
        QFETCH(QString, text);
        Manager m;
        const QString panelBefore = m.inPanel();
        CStatsDlg *d = m.dlg();
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0, {text}), CInfoDlgWin::sAnswer(0)});
        d->slotAddSetting();
        // One box for the name and one for the refusal; a third would mean that the question was
        // repeated.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 2);
        QVERIFY(CInfoDlgWin::askedBoxes().last().text.contains(QStringLiteral("may not contain")));
        QCOMPARE(m.inPanel(), panelBefore);
        QCOMPARE(d->m_settingsList->count(), 1);

        // A chip name: the chip keeps its name.
        CSDLItem *chip = d->m_fieldOrder->m_area->sdlItems().at(0);
        const QString name = chip->m_text;
        d->OnItemSelected(chip);
        // Selecting writes the chip back (an empty source becomes the first numeric field).
        const QString selected = m.inPanel();
        // Only the refusal is expected this time, as the name comes from the line in the manager.
        // Setting new answers also starts a new record of asked boxes, hence the size of 1 below.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        d->m_nameEdit->setText(text);
        d->slotEnterTxt(text);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(chip->m_text, name);
        // The refused text disappears from the line as well, so the line and the chip show the
        // same name again.
        QCOMPARE(d->m_nameEdit->text(), name);
        QCOMPARE(m.inPanel(), selected);
        // Ok must keep the state from after the selection; the refused name may not come back
        // through the final store.
        d->OnOk();
        m.window.reset();
        QCOMPARE(m.inPanel(), selected);
    }

    void withoutNumericFields()
    {
        Manager m(false);
        CStatsDlg *d = m.dlg();
        QCOMPARE(d->m_sourceCombo->count(), 0);
        // Only "None" is left, and its data is an empty field ID.
        QCOMPARE(d->m_quantityCombo->count(), 1);
        QCOMPARE(d->m_quantityCombo->itemData(0).toString(), QString());
        // An average needs a source field, and here the drop finds none. The chip must accept an
        // empty source, and selecting it must not fail on the empty list.
        moveChip(d->m_available->m_area->sdlItems().at(CStatsSettings::Average), d->m_fieldOrder, 0);
        CSDLItem *chip = d->m_fieldOrder->m_area->sdlItems().at(0);
        QVERIFY(chip->m_sourceField.isEmpty());
        d->OnItemSelected(chip);
        QVERIFY(d->m_sourceCombo->isVisible());
        QCOMPARE(m.panel.calc.settings.currentSetting()->items.at(0).sourceField, QString());
    }

    void propertyControlsFollowTheKind_data()
    {
        // The names have to stand in the order in which the test walks its controls, because the
        // two lists are compared as they are.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("value row") << 0 << QStringList({"style", "colour"});
        QTest::newRow("pie") << 8 << QStringList({"style", "dataset", "quantity"});
        QTest::newRow("bars") << 10 << QStringList({"style", "colour", "dataset", "quantity", "sort"});
        QTest::newRow("sum") << 11 << QStringList({"style", "colour", "source", "quantity", "format"});
        QTest::newRow("script") << 14 << QStringList({"style", "colour", "format", "script", "edit"});
    }
    void propertyControlsFollowTheKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, shown);
        Manager m;
        CStatsDlg *d = m.dlg();
        // The kind again serves as the index into the catalogue. The dropped chip is then
        // selected, since the controls show nothing for a chip that is only present.
        moveChip(d->m_available->m_area->sdlItems().at(kind), d->m_fieldOrder, 0);
        d->OnItemSelected(d->m_fieldOrder->m_area->sdlItems().at(0));
        // Every property control is listed, so a control left visible from another kind fails the
        // test just like a missing one.
        const QList<QPair<QString, QWidget *>> controls = {
            {"style", d->m_styleCombo}, {"colour", d->m_colourCombo}, {"dataset", d->m_dataSetCombo},
            {"source", d->m_sourceCombo}, {"quantity", d->m_quantityCombo}, {"format", d->m_formatCombo},
            {"sort", d->m_sortCombo}, {"script", d->m_scriptEdit}, {"edit", d->m_btnEdit}};
        QStringList visible;
        for (const auto &c : controls) {
            if (c.second->isVisible())
                visible << c.first;
        }
        QCOMPARE(visible, shown);
        QVERIFY(d->m_nameEdit->isEnabled());
        // For the pie the quantity list has a place of its own, so its position is checked along
        // with its visibility.
        if (kind == 8)
            QCOMPARE(d->m_quantityCombo->pos(), QPoint(400, 208));
    }

    // A drop while a script of the panel runs: the recomputation waits for
    // the run, and the panel then shows the setting with the dropped item.
    // The script runs until the test, called from the run's own event
    // processing, has dropped and changes what the script waits for.
    void dropWhileThePanelsScriptRuns()
    {
        Manager m;
        CStatsDlg *d = m.dlg();
        statsSetting *setting = m.panel.calc.settings.currentSetting();
        itemStats waiting = m.panel.calc.settings.catalogue.at(CStatsSettings::Script);
        // The loop keeps reading the first item's title and ends once it is no longer "One". The
        // script reports its 5 only then, so that text in the result proves it ran to its end and
        // was not stopped.
        waiting.script = QStringLiteral("while (DB.getItemString(f_title, 0) == 'One') {} DB.outRes(5);");
        setting->items.append(waiting);
        const int count = setting->items.size();
        // The item was added straight to the setting, past the manager. Selecting the setting
        // again builds the chips anew, so that later drops start from lists that match.
        d->slotSelectSetting(0);
        QCOMPARE(d->m_fieldOrder->m_area->sdlItems().size(), count);
        // Only the gate ends the script: its budget lies beyond the test.
        m.panel.calc.scriptHost->setBudgetMs(pkWorkCeilingMs());
        // At the first turn of the running script's loop: the drop, then the
        // gate.
        const CTurnWatch drop([&]() { return m.panel.calc.isRunning(); },
                              [&]() {
                                  // The drop changes the item list that the running computation is
                                  // working through. The title is changed only after it, so the
                                  // script cannot end before the drop is done.
                                  moveChip(d->m_available->m_area->sdlItems().at(CStatsSettings::LineChart),
                                           d->m_fieldOrder, 0);
                                  *m.data.doc.items[0]->values[m.data.indexByFieldID(QStringLiteral("title"))].text() =
                                      QStringLiteral("Gate");
                              });
        // With the cache emptied, the script has to run again instead of being answered from an
        // earlier result.
        m.panel.clearCache(true);
        m.panel.updateStat();
        QVERIFY(drop.fired());
        // By the time updateStat returns, the postponed computation is finished too, so the
        // results can be read without waiting.
        QVERIFY(!m.panel.calc.isRunning());
        // The setting is fetched again instead of using the pointer taken before the run.
        QCOMPARE(m.panel.calc.settings.currentSetting()->items.size(), count + 1);
        QCOMPARE(m.panel.calc.results.size(), count + 1);
        // The dropped line chart stands first and the script row is still last, so the results
        // follow the setting as it is after the drop.
        QCOMPARE(m.panel.calc.results.at(0).kind, int(CStatsSettings::LineChart));
        QCOMPARE(m.panel.calc.results.last().valueText, QStringLiteral("5"));
    }

    // Opened from the main window: centred on it and whole on the screen,
    // its lists whole in it, every chip whole beside the scroll bar, and the
    // lists' backgrounds without dark bars.
    void opensCentredWithWholeLists()
    {
        CItemCommandsFixture f;
        openMainWindow(f, QRect(40, 30, 1000, 700));
        QRect placed;
        QRect mainFrame;
        QRect area;
        // Findings are collected and not checked inside the step, so that the driver can go on to
        // Cancel and close the manager, and one run reports all of them.
        QStringList faults;
        QImage shot;
        CModalDriver driver;
        driver
            .act([&](QWidget *w) {
                CStatsDlgWin *manager = qobject_cast<CStatsDlgWin *>(w);
                QVERIFY(manager);
                placed = manager->frameGeometry();
                mainFrame = f.window->frameGeometry();
                area = manager->screen()->availableGeometry();
                CStatsDlg *d = manager->m_dlg;
                // A chip in "Trash"; "Field order" holds the setting's.
                moveChip(d->m_available->m_area->sdlItems().at(0), d->m_trash, 0);
                for (CSDLContainer *list : {d->m_fieldOrder, d->m_available, d->m_trash}) {
                    if (!d->rect().contains(list->geometry()))
                        faults << QStringLiteral("list outside the window");
                    const QRect view = list->viewport()->rect();
                    for (CSDLItem *chip : list->m_area->sdlItems()) {
                        // The chip's rectangle is moved into the coordinates of the visible part
                        // of its list, where the scroll bar is already left out; a chip reaching
                        // under the bar counts as cut.
                        const QRect onView(chip->mapTo(list->viewport(), QPoint(0, 0)), chip->size());
                        if (onView.right() > view.right())
                            faults << chip->m_text + QStringLiteral(" cut at the right");
                        if (chip->chipPicture().width() > chip->width()
                            || chip->chipPicture().height() > chip->height())
                            faults << chip->m_text + QStringLiteral(": picture larger than the chip");
                    }
                }
                // Chips glide to their places before the picture is taken.
                for (CSDLContainer *list : {d->m_fieldOrder, d->m_available, d->m_trash}) {
                    // Waits for each chip to reach its target; a picture taken earlier could show
                    // chips between places.
                    for (CSDLItem *chip : list->m_area->sdlItems())
                        PK_TRY_COMPARE(chip->pos(), QPoint(chip->m_targetX, chip->m_targetY));
                }
                shot = pkSaveShot(manager, QStringLiteral("statsmanager-mainwindow.png"));
                // The empty lower part of "Trash": no dark band across it.
                const QRect trash = d->m_trash->geometry();
                // Starts 8 pixels below the single 48 pixel chip row and keeps 4 pixels from the
                // other edges. The width comes from the viewport, so the scroll bar is not
                // searched.
                const QRect empty(trash.x() + 4, trash.y() + 48 + 8, d->m_trash->viewport()->width() - 8,
                                  trash.height() - 48 - 12);
                // With too few lines to look at, the search below would find nothing and pass
                // without having checked anything.
                if (empty.height() < 20)
                    faults << QStringLiteral("no empty part in Trash");
                for (int y = empty.top(); y <= empty.bottom(); ++y) {
                    int dark = 0;
                    // The picture shows the whole manager window, so each point of the dialog is
                    // mapped to it first. Pixels with a grey value under 120 count as dark, and a
                    // line is a band when more than half of it is dark.
                    for (int x = empty.left(); x <= empty.right(); ++x)
                        dark += qGray(shot.pixel(d->mapTo(manager, QPoint(x, y)))) < 120 ? 1 : 0;
                    if (dark > empty.width() / 2)
                        faults << QStringLiteral("dark band at y %1").arg(y);
                }
            }, QStringLiteral("Statistic Manager"))
            .click(QStringLiteral("Cancel"), QStringLiteral("Statistic Manager"));
        runManager(f, driver);
        QCOMPARE(faults, QStringList());
        QVERIFY(!shot.isNull());
        QVERIFY2(area.contains(placed), qPrintable(QString("%1,%2 %3x%4 in %5,%6 %7x%8")
                                                       .arg(placed.x()).arg(placed.y())
                                                       .arg(placed.width()).arg(placed.height())
                                                       .arg(area.x()).arg(area.y())
                                                       .arg(area.width()).arg(area.height())));
        // Centred on the main window, unless the screen's edge stopped it.
        const int x = qBound(area.left(), mainFrame.center().x() - placed.width() / 2,
                             area.right() + 1 - placed.width());
        const int y = qBound(area.top(), mainFrame.center().y() - placed.height() / 2,
                             area.bottom() + 1 - placed.height());
        // Two pixels of play cover the halving of odd widths and heights.
        QVERIFY2(qAbs(placed.x() - x) <= 2 && qAbs(placed.y() - y) <= 2,
                 qPrintable(QString("%1,%2 vs %3,%4").arg(placed.x()).arg(placed.y()).arg(x).arg(y)));
        f.tearDown();
    }

    // The "New" setting box's prompt reads clearly in every colour style.
    void newSettingPromptIsReadable_data()
    {
        QTest::addColumn<int>("style");
        // Each style is a row of its own, so a failure names the style whose prompt is hard to
        // read.
        for (int style = 0; style < 7; ++style)
            QTest::addRow("style %d", style) << style;
    }
    void newSettingPromptIsReadable()
    {
        QFETCH(int, style);
        CItemCommandsFixture f;
        openMainWindow(f, QRect(40, 30, 1000, 700));
        // The style is applied before the manager opens, so that the manager and the box are both
        // created under it.
        f.c()->OnApplyStyle(style);
        QImage shot;
        QRect prompt;
        CModalDriver driver;
        driver
            .act([&](QWidget *w) {
                CStatsDlgWin *manager = qobject_cast<CStatsDlgWin *>(w);
                QVERIFY(manager);
                // The box runs inside; the next steps act on it. Posted:
                // the click comes in the manager's next turn, no clock.
                QTimer::singleShot(0, manager->m_dlg->m_btnNew, &QPushButton::click);
            }, QStringLiteral("Statistic Manager"))
            .act([&](QWidget *w) {
                CInfoDlgWin *box = qobject_cast<CInfoDlgWin *>(w);
                QVERIFY(box);
                // The label's place is given in the coordinates of the box, since that is what the
                // picture shows and what pkContrast is to look at.
                prompt = QRect(box->m_dlg->m_label->mapTo(box, QPoint(0, 0)), box->m_dlg->m_label->size());
                shot = pkSaveShot(box, QStringLiteral("statsmanager-newsetting-%1.png").arg(style));
            }, QStringLiteral("Information"))
            .click(QStringLiteral("Cancel"), QStringLiteral("Information"))
            .click(QStringLiteral("Cancel"), QStringLiteral("Statistic Manager"));
        runManager(f, driver);
        // The fixture is taken down before the checks, because a failed check leaves the function
        // at once and would skip it.
        f.tearDown();
        QVERIFY(!shot.isNull());
        // The text against the box's most common shade there: a contrast of
        // at least 4.5 to 1 (the usual rule for body text).
        QCOMPARE(pkContrast(shot, prompt) >= 4.5, true);
    }

    // The item pane's command opens the real window; Cancel leaves all as it was.
    void openedFromTheItemPane()
    {
        CAppSettings settings;
        CDataFile data(nullptr, &settings, false);
        constructBaseFile(&data, QStringLiteral("Books"), QImage(), pkTestDataFolder() + QStringLiteral("images/"));
        CItemPreview pane(&data);
        pane.resize(500, 400);
        pane.show();
        // The pane's panel is loaded and computed first, so the manager opens over settings that
        // are in use, and the copy taken next is the state that Cancel must bring back.
        pane.m_stats->loadItemsDiagram();
        pane.OnStat();
        const QStringList before = data.doc.statsSettings;
        int stops = 0;
        int starts = 0;
        // The pane has to send one stop and one start around the manager. Counting both shows a
        // start that is missing after Cancel as well as a doubled one.
        connect(&pane, &CItemPreview::signalStopTmr, [&]() { ++stops; });
        connect(&pane, &CItemPreview::signalStartTmr, [&]() { ++starts; });
        QString quantity;
        int available = 0;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
                  CStatsDlg *d = qobject_cast<CStatsDlgWin *>(w)->m_dlg;
                  available = d->m_available->m_area->sdlItems().size();
                  // Read while the window is open, since the chips are gone once slotStatsDialog
                  // has returned.
                  quantity = d->m_available->m_area->sdlItems().at(0)->m_quantityField;
                  // A real edit before Cancel; without it, unchanged settings at the end would
                  // prove nothing.
                  moveChip(d->m_available->m_area->sdlItems().at(CStatsSettings::PieChart), d->m_fieldOrder, 0);
              }, QStringLiteral("Statistic Manager"))
            .click(QStringLiteral("Cancel"));
        driver.start();
        pane.slotStatsDialog();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QCOMPARE(stops, 1);
        QCOMPARE(starts, 1);
        QCOMPARE(available, 15);
        // The shipped Books collection has a numeric field titled "Quantity".
        QCOMPARE(quantity, QStringLiteral("quantity"));
        QCOMPARE(data.doc.statsSettings, before);
        QVERIFY(!data.local.modified);
    }
};

// As the class is declared in this .cpp file, its generated moc code must be included after it for
// the program to link.
PK_TEST_MAIN(TestStatsManager)
#include "tst_statsmanager.moc"
