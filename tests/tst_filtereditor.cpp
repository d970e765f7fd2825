// The filter editor: the filter list ("None", "Search", saved filters), New,
// Rename and Delete, conditions added, applied and deleted, codes out of
// range, conditions on missing fields, and the choice the main window takes
// from it (a filter built here admits what the collection's evaluator does).
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "browsefixture.h"
#include "collection/datafile.h"
#include "dialogs/datafilterdlg.h"
#include "dialogs/datafilterdlgwin.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "testbuilders.h"
#include "testenv.h"
#include "windowtakeover.h"

typedef CInfoDlgWin::sAnswer Answer;
// addColumn and QFETCH carry values in a QVariant, so the type has to be declared to Qt. Declaring
// the element is enough for the QList<Answer> column of newFilter_data, because Qt derives the
// list type from it.
Q_DECLARE_METATYPE(CInfoDlgWin::sAnswer)

namespace {
// The expected lists of this class rest on these four items: two novels, one verse and one item
// with an empty kind. Their order matters as well, because builtFilterMatchesEvaluator compares
// titles in collection order.
QList<sBrowseItem> library()
{
    QList<sBrowseItem> items;
    auto add = [&items](const char *title, int year, const char *kind) {
        sBrowseItem item;
        item.title = QString::fromLatin1(title);
        item.year = year;
        item.kind = QString::fromLatin1(kind);
        items << item;
    };
    add("Dune", 1965, "Novel");
    add("Emma", 1815, "Novel");
    add("Odes", 1819, "Verse");
    add("Mixed", 2001, "");
    return items;
}

QStringList texts(const QTreeWidget *tree)
{
    QStringList list;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        list << tree->topLevelItem(i)->text(0);
    return list;
}

QStringList rows(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

// Join, operator and field are plain ints, so swapped arguments compile unnoticed. condition(1, 7,
// field("year"), "1900") is join 1, operator 7 (less than), on the year field. caseSensitive keeps
// its default.
CDataFile::sFormulaElement condition(int join, int op, int field, const QString &value)
{
    CDataFile::sFormulaElement c;
    c.join = join;
    c.op = op;
    c.field = field;
    c.value = value;
    return c;
}

// One condition as the user sets it: join, field, operator, value.
struct sTyped
{
    // Join and operator codes count from 1 but the combo boxes from 0, so the tests select code -
    // 1: join 4 is entry 3 of joinCombo.
    int join;
    QString field;
    int op;
    QString value;
};
}
Q_DECLARE_METATYPE(QList<sTyped>)

class TestFilterEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    // These shortcuts go through m_window, so they work only between init() and cleanup().
    // noFields does without them and builds its own file.
    CVuzerized *c() const { return m_window->m_controller; }
    CDataFile *data() const { return c()->m_dataFile; }
    QStringList titles() const { return pkColumnTexts(c(), 0); }
    // Conditions store a field's index, not its id. Looking it up here keeps the tests independent
    // of the order of the fields.
    int field(const char *id) const { return data()->indexByFieldID(QString::fromLatin1(id)); }

    // The editor works directly on the collection: a click in it shows in data()->doc.filters at
    // once, with no accept step between. The caller owns the window, which has no parent.
    CDataFilterDlgWin *newEditor()
    {
        return new CDataFilterDlgWin(data(), c()->m_settings, nullptr);
    }

    // Puts a filter straight into the document, before the editor is made. The filter at index i
    // then stands in row i + 2 of the editor's list, behind "None" and "Search".
    void addFilter(const QString &name, const QVector<CDataFile::sFormulaElement> &conditions)
    {
        CDataFile::sFilter filter;
        filter.name = name;
        filter.conditions = conditions;
        data()->doc.filters << filter;
    }

    // Runs the editor through the "Filter" button.
    void runEditor(const std::function<void(CDataFilterDlg *)> &act)
    {
        // Checked to be exactly 1 below, because act holds checks of its own: if the editor did
        // not open, they would be skipped without any failure.
        int runs = 0;
        pkTakeOverWindows<CDataFilterDlgWin>([act](CDataFilterDlgWin *win) { act(win->m_dlg); },
                                             &runs);
        // A failing check returns only from the function it stands in, here runEditor or the
        // lambda given to it. The calling test runs on, although it is already marked as failed.
        QVERIFY(c()->m_btnFilter->isEnabled());
        c()->m_btnFilter->click();
        QCOMPARE(runs, 1);
        QVERIFY(!c()->m_busy);
    }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        QFile::remove(PK::settingsFilePath());
        m_window.reset(pkMakeBrowseWindow());
        pkBuildBrowseCollection(data(), library());
        c()->UpdateList(false);
        c()->updateControlStatus(false);
        // Cleared last, since building and refreshing the collection could set it. Tests read this
        // flag to see whether their own steps changed something.
        c()->m_localRes->modified = false;
    }
    void cleanup()
    {
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    void newFilter_data()
    {
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("named") << QList<Answer>{Answer(0, {"Old books"})}
                               << QStringList({"None", "Search", "Old books"});
        QTest::newRow("empty name") << QList<Answer>{Answer(0, {""})}
                                    << QStringList({"None", "Search"});
        // An Answer of 0 accepts the box and -1 cancels it. The text "x" must be dropped here
        // although it was entered.
        QTest::newRow("cancelled") << QList<Answer>{Answer(-1, {"x"})}
                                   << QStringList({"None", "Search"});
    }

    void newFilter()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, listed);
        QScopedPointer<CDataFilterDlgWin> win(newEditor());
        CDataFilterDlg *dlg = win->m_dlg;
        QCOMPARE(rows(dlg->filterList), QStringList({"None", "Search"}));
        QVERIFY(!dlg->m_addButton->isEnabled());
        CInfoDlgWin::setScriptedAnswers(answers);
        dlg->m_newButton->click();
        QCOMPARE(rows(dlg->filterList), listed);
        // A new filter is the current one; without one "None" stays.
        QCOMPARE(dlg->filterList->currentRow(), listed.size() > 2 ? listed.size() - 1 : 0);
        // "None" and "Search" have no entry in doc.filters, hence the 2. "Old books" gives 3 rows,
        // current row 2 and 1 saved filter; the other cases give 2 rows, row 0 and no filter.
        QCOMPARE(data()->doc.filters.size(), listed.size() - 2);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QString("New Filter"));
    }

    // The current row of the tree decides where a condition goes: with none it is appended,
    // otherwise it lands right behind that row. Here a, b and c are appended, then "new" follows
    // row 1, giving a, b, new, c.
    void addAppendsOrInserts()
    {
        addFilter("f", {});
        QScopedPointer<CDataFilterDlgWin> win(newEditor());
        CDataFilterDlg *dlg = win->m_dlg;
        dlg->filterList->setCurrentRow(2);
        QCOMPARE(dlg->conditionTree->topLevelItemCount(), 0);
        QVERIFY(dlg->m_addButton->isEnabled());
        QVERIFY(!dlg->m_applyButton->isEnabled());
        QVERIFY(!dlg->m_delElemButton->isEnabled());
        for (const char *value : {"a", "b", "c"}) {
            dlg->valueEdit->setText(value);
            dlg->m_addButton->click();
            // Add must leave no current row, or the next Add would insert instead of append. Were
            // "a" to stay current, "b" and "c" would each go right behind it and the order would
            // be a, c, b.
            QVERIFY(!dlg->conditionTree->currentItem());
        }
        dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(1));
        QVERIFY(dlg->m_applyButton->isEnabled());
        dlg->valueEdit->setText("new");
        // Entry 2 is join code 3, checked below. No step here sets the operator, so the condition
        // carries Contains, which the editor starts with.
        dlg->joinCombo->setCurrentIndex(2);
        dlg->m_addButton->click();
        QStringList values;
        for (const CDataFile::sFormulaElement &e : data()->doc.filters.at(0).conditions)
            values << e.value;
        QCOMPARE(values, QStringList({"a", "b", "new", "c"}));
        QCOMPARE(data()->doc.filters.at(0).conditions.at(2).join, 3);
        QCOMPARE(data()->doc.filters.at(0).conditions.at(2).op, int(CDataFile::FOP_CONTAINS));
        QVERIFY(!dlg->conditionTree->currentItem());

        // Apply overwrites the current one; Delete asks first.
        dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
        dlg->valueEdit->setText("A");
        dlg->caseCheck->setChecked(true);
        dlg->m_applyButton->click();
        QCOMPARE(data()->doc.filters.at(0).conditions.at(0).value, QString("A"));
        QVERIFY(data()->doc.filters.at(0).conditions.at(0).caseSensitive);
        dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(3));
        // The first answer refuses and leaves four conditions, the second agrees and leaves three.
        // The current row has to survive the refusal, since the second click follows without a new
        // selection.
        CInfoDlgWin::setScriptedAnswers({Answer(-1), Answer(0)});
        dlg->m_delElemButton->click();
        QCOMPARE(data()->doc.filters.at(0).conditions.size(), 4);
        dlg->m_delElemButton->click();
        QCOMPARE(data()->doc.filters.at(0).conditions.size(), 3);
        QCOMPARE(CInfoDlgWin::askedBoxes().last().text,
                 QString("Do you want to delete selected Equation?"));
        win->resize(800, 600);
        pkSaveShot(win.data(), "filtereditor.png");
    }

    // No join word on the first row; codes out of range read as the first
    // entries; a removed field shows an empty title.
    void treeTexts()
    {
        addFilter("f", {condition(4, 1, field("title"), "Dune"),
                        condition(9, 42, field("kind"), "Novel"),
                        condition(3, 5, 99, "x")});
        QScopedPointer<CDataFilterDlgWin> win(newEditor());
        CDataFilterDlg *dlg = win->m_dlg;
        dlg->filterList->setCurrentRow(2);
        QCOMPARE(texts(dlg->conditionTree),
                 QStringList({"\"Title\" Equal \"Dune\"", "OR \"Kind\" Equal \"Novel\"",
                              "AND \"\" > \"x\""}));
        // Moves both boxes off their first entries. Otherwise "Equal" and "OR" below could be left
        // over from the start and would not show that selecting the row set them.
        dlg->opCombo->setCurrentIndex(4);
        dlg->joinCombo->setCurrentIndex(3);
        dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(1));
        QCOMPARE(dlg->opCombo->currentText(), QString("Equal"));
        QCOMPARE(dlg->joinCombo->currentText(), QString("OR"));
        QCOMPARE(dlg->fieldCombo->currentData().toInt(), field("kind"));
        // The dead field leaves the field combo where it was.
        dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(2));
        QCOMPARE(dlg->fieldCombo->currentData().toInt(), field("kind"));
        QCOMPARE(dlg->valueEdit->text(), QString("x"));
        // ... and matches nothing.
        CDataFile::sFilter dead;
        // Operator 2, not equal, is the telling choice: if the missing field were read as an empty
        // text, it would differ from "x" and the items would pass.
        dead.conditions << condition(1, 2, 99, "x");
        for (const CDataFile::slinedata *item : qAsConst(data()->doc.items))
            QVERIFY(!data()->checkFilter(item, &dead));
    }

    void renameAndDelete()
    {
        addFilter("a", {});
        addFilter("b", {});
        addFilter("c", {});
        // Choice 3 is "b", the filter at index 1, because 0 is "None", 1 is "Search" and the saved
        // filters begin at 2.
        c()->applyFilterChoice(3);
        runEditor([](CDataFilterDlg *dlg) {
            QCOMPARE(dlg->filterList->currentRow(), 3);
            CInfoDlgWin::setScriptedAnswers({Answer(0, {"bee"})});
            dlg->m_renameButton->click();
            QCOMPARE(rows(dlg->filterList), QStringList({"None", "Search", "a", "bee", "c"}));
            QCOMPARE(dlg->filterList->currentRow(), 3);
        });
        QCOMPARE(c()->m_localRes->activeFilter, 3);
        QCOMPARE(data()->doc.filters.at(1).name, QString("bee"));
        runEditor([](CDataFilterDlg *dlg) {
            // The first Delete is refused, so five rows remain. Once the filter in use is gone the
            // list goes back to row 0; "c", which moves up into row 3, must not become the filter
            // in use in its place.
            CInfoDlgWin::setScriptedAnswers({Answer(-1), Answer(0)});
            dlg->m_deleteButton->click();
            QCOMPARE(dlg->filterList->count(), 5);
            dlg->m_deleteButton->click();
            QCOMPARE(rows(dlg->filterList), QStringList({"None", "Search", "a", "c"}));
            QCOMPARE(dlg->filterList->currentRow(), 0);
        });
        QCOMPARE(c()->m_localRes->activeFilter, 0);
        QCOMPARE(c()->m_doc->properties.value("filterId"), QString("0"));
        QVERIFY(c()->m_localRes->modified);
        QCOMPARE(titles().size(), 4);
    }

    // The editor closed by its window button marks the collection modified
    // only when the filters or the filter in use changed.
    void closedEditorMarksOnlyChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("modified");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("the filter in use chosen again") << "same" << false;
        QTest::newRow("a condition applied unchanged") << "reapply" << false;
        QTest::newRow("another filter chosen") << "choose" << true;
        QTest::newRow("a condition added") << "add" << true;
        QTest::newRow("a filter renamed") << "rename" << true;
    }
    void closedEditorMarksOnlyChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, modified);
        addFilter("Novels", {condition(1, 1, field("kind"), "Novel")});
        addFilter("Old", {condition(1, 7, field("year"), "1900")});
        c()->applyFilterChoice(2);
        // Choosing the filter may itself mark the collection, so the flag is cleared after it and
        // before the editor opens.
        c()->m_localRes->modified = false;
        // The steps are queued and the driver started before the click, because the click returns
        // only after the editor has closed. That also lets the lambda capture the test's locals by
        // reference.
        CModalDriver driver;
        driver.act(
            [&](QWidget *w) {
                CDataFilterDlg *dlg = qobject_cast<CDataFilterDlgWin *>(w)->m_dlg;
                if (change == QLatin1String("same")) {
                    // Leaves the filter and comes back to it: the flag has to follow the state at
                    // the end, not the changes on the way.
                    dlg->filterList->setCurrentRow(3);
                    dlg->filterList->setCurrentRow(2);
                } else if (change == QLatin1String("reapply")) {
                    // Selecting the condition loads it into the entry fields, so Apply writes back
                    // the same values.
                    dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
                    dlg->m_applyButton->click();
                } else if (change == QLatin1String("choose")) {
                    dlg->filterList->setCurrentRow(3);
                } else if (change == QLatin1String("add")) {
                    dlg->valueEdit->setText(QStringLiteral("Verse"));
                    dlg->m_addButton->click();
                } else if (change == QLatin1String("rename")) {
                    CInfoDlgWin::setScriptedAnswers({Answer(0, {"Novel list"})});
                    dlg->m_renameButton->click();
                }
            },
            QStringLiteral("Filter Editor"));
        driver.close(QStringLiteral("Filter Editor"));
        driver.start(kPkEventCeilingMs);
        c()->m_btnFilter->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QCOMPARE(c()->m_localRes->modified, modified);
        QCOMPARE(c()->m_localRes->activeFilter, change == QLatin1String("choose") ? 3 : 2);
    }

    // New Filter asks for the name in a box that takes typing at once: the
    // name typed as keys (a space among them) becomes the filter's name.
    void newFilterNameTypedAtOnce()
    {
        CInfoDlgWin::clearScript(); // the real box
        CModalDriver driver;
        driver.click(QStringLiteral("New"), QStringLiteral("Filter Editor"));
        driver.act(
            [](QWidget *box) {
                // What gets the keys once the window system activates the box.
                QLineEdit *focused = qobject_cast<QLineEdit *>(box->focusWidget());
                QVERIFY(focused);
                // Keys arrive one at a time, unlike with setText, so a space taken by another
                // widget would be missing from the name.
                QTest::keyClicks(focused, QStringLiteral("My list"));
            },
            QStringLiteral("New Filter"));
        driver.click(QStringLiteral("Ok"), QStringLiteral("New Filter"));
        driver.close(QStringLiteral("Filter Editor"));
        driver.start(kPkEventCeilingMs);
        c()->m_btnFilter->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QCOMPARE(data()->doc.filters.size(), 1);
        QCOMPARE(data()->doc.filters.at(0).name, QStringLiteral("My list"));
        QVERIFY(c()->m_localRes->modified);
    }

    // A filter built in the editor lists exactly the items the evaluator
    // admits.
    void builtFilterMatchesEvaluator_data()
    {
        QTest::addColumn<QList<sTyped>>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("kind is Novel") << QList<sTyped>{{1, "kind", 1, "novel"}}
                                       << QStringList({"Dune", "Emma"});
        QTest::newRow("title contains m") << QList<sTyped>{{1, "title", 3, "m"}}
                                          << QStringList({"Emma", "Mixed"});
        // Emma (1815) and Odes (1819) pass by year, Odes also by kind. Dune (1965, Novel) and
        // Mixed (2001, no kind) meet neither condition.
        QTest::newRow("year before 1900 or Verse")
            << QList<sTyped>{{1, "year", 7, "1900"}, {1, "kind", 1, "Verse"}}
            << QStringList({"Emma", "Odes"});
        // Join 4 is AND NOT: Dune and Emma are novels, and Dune drops out because its title starts
        // with "D".
        QTest::newRow("Novel and not starting with D")
            << QList<sTyped>{{1, "kind", 1, "Novel"}, {4, "title", 9, "D"}}
            << QStringList({"Emma"});
    }

    void builtFilterMatchesEvaluator()
    {
        QFETCH(QList<sTyped>, typed);
        QFETCH(QStringList, listed);
        runEditor([&](CDataFilterDlg *dlg) {
            CInfoDlgWin::setScriptedAnswers({Answer(0, {"built"})});
            dlg->m_newButton->click();
            dlg->filterList->setCurrentRow(2);
            for (const sTyped &t : typed) {
                dlg->joinCombo->setCurrentIndex(t.join - 1);
                // The combo box keeps the field's index as item data, so the entry is found by
                // that and not by position. An unknown field gives -1, which the next check
                // catches.
                dlg->fieldCombo->setCurrentIndex(dlg->fieldCombo->findData(field(qPrintable(t.field))));
                QVERIFY(dlg->fieldCombo->currentIndex() >= 0);
                dlg->opCombo->setCurrentIndex(t.op - 1);
                dlg->valueEdit->setText(t.value);
                dlg->m_addButton->click();
            }
        });
        QCOMPARE(c()->m_localRes->activeFilter, 2);
        QCOMPARE(data()->doc.filters.size(), 1);
        QStringList admitted;
        for (const CDataFile::slinedata *item : qAsConst(data()->doc.items)) {
            if (data()->checkFilter(item, &data()->doc.filters[0]))
                admitted << *item->values.at(0).text();
        }
        // The evaluator's answer, item by item, and the main window's own list must both equal the
        // expected titles.
        QCOMPARE(admitted, listed);
        QCOMPARE(titles(), listed);
    }

    void noFields()
    {
        CAppSettings settings(nullptr);
        CDataFile file(nullptr, &settings);
        CDataFile::sFilter filter;
        filter.name = "f";
        filter.conditions << condition(1, 1, 0, "x");
        file.doc.filters << filter;
        // Declared after file and settings, so it is destroyed before the objects it points to.
        CDataFilterDlgWin win(&file, &settings, nullptr);
        CDataFilterDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->fieldCombo->count(), 0);
        dlg->filterList->setCurrentRow(2);
        QCOMPARE(texts(dlg->conditionTree), QStringList({"\"\" Equal \"x\""}));
        QVERIFY(!dlg->m_addButton->isEnabled());
        // The button is disabled, so the handler is called directly: it has to refuse by itself,
        // or a condition without a field would be stored. The same goes for OnUpdateElem below.
        dlg->OnAddElem();
        dlg->conditionTree->setCurrentItem(dlg->conditionTree->topLevelItem(0));
        QVERIFY(!dlg->m_applyButton->isEnabled());
        dlg->OnUpdateElem();
        QCOMPARE(file.doc.filters.at(0).conditions.size(), 1);
        QCOMPARE(file.doc.filters.at(0).conditions.at(0).value, QString("x"));
        // No collection at all.
        CDataFilterDlgWin none(nullptr, &settings, nullptr);
        QCOMPARE(none.m_dlg->filterList->count(), 2);
        // Getting through both calls without a crash is the check: with no data file there is no
        // place for a filter or a condition.
        none.m_dlg->OnNew();
        none.m_dlg->OnAddElem();
    }
};

PK_TEST_MAIN(TestFilterEditor)
#include "tst_filtereditor.moc"
