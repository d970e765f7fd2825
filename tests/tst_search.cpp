// Narrowing the item list: which items each filter state admits, the quick
// search with its pause (one rebuild per pause) and its settings box, the
// filter switch, the tag filter, the category choice and the Category
// Manager.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimerEvent>
#include <QToolButton>
#include <QTreeView>
#include <QWebView>

#include <algorithm>
#include <memory>

#include "browsefixture.h"
#include "categories/categorylist.h"
#include "categories/categorymodel.h"
#include "collection/datafile.h"
#include "browse/itemtable.h"
#include "dialogs/catmanagerdlg.h"
#include "dialogs/catmanagerdlgwin.h"
#include "dialogs/datafilterdlgwin.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/tagsdlgwin.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "browse/listwidget.h"
#include "seams/modaldriver.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "testenv.h"
#include "windowtakeover.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

namespace {
// Expected result of an unnarrowed list. Lists are compared in order, so expected subsets
// elsewhere have to keep this order too. It is built during static initialisation, so
// pkTagLibraryTitles() must work without an application object.
const QStringList kAll = pkTagLibraryTitles();
}

// Drives the controller of a real main window through its slots and then compares its state, the
// stored properties and the table with what is expected. init() gives each test function run, and
// so each data row, a new window with the small tag library and two saved filters, so nothing
// carries over between runs. Typing in the search box goes through slotOnSearch(), which changes
// the filter state at once but leaves the list alone until firePause() delivers the timer event. A
// test that reads the table after a search therefore has to fire the pause first.
class TestSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    // Looked up on each call instead of being cached, because init() replaces the window. The
    // pointer is valid between init() and cleanup().
    CVuzerized *c() const { return m_window->m_controller; }
    CItemTable *table() const { return c()->m_listWidget->m_table; }
    QStringList titles() const { return pkColumnTexts(c(), 0); }
    // Position of a field in the collection, which also indexes m_doc->fields and an item's
    // values. It is not a table column: those come from pkColumnOf().
    int field(const char *id) const { return c()->m_dataFile->indexByFieldID(QString::fromLatin1(id)); }

    // Sends the pending quick-search timer's event, as the event loop would
    // after the pause.
    void firePause()
    {
        // The ID comes from the controller, so a search must be pending: without one it is -1 and
        // the check below fails. A QVERIFY in a helper leaves just the helper; the calling test is
        // marked as failed but runs on.
        const int id = c()->m_searchTimerId;
        QVERIFY(id != -1);
        QTimerEvent event(id);
        // sendEvent() delivers synchronously, so the rebuild has happened when this returns and no
        // test has to wait for the real pause.
        QCoreApplication::sendEvent(c(), &event);
    }

    void addSavedFilters()
    {
        // Filter numbers are 0 for none and 1 for the quick search, so saved filters start at 2:
        // "novels" becomes number 2 and "empty" number 3.
        CDataFile::sFilter novels;
        novels.name = QStringLiteral("novels");
        CDataFile::sFormulaElement cond;
        cond.join = 1;
        cond.op = CDataFile::FOP_EQUAL;
        cond.field = field("kind");
        // Lower case on purpose: the items hold "Novel", and the "saved filter" row of admission
        // expects Dune and Emma, so this comparison has to ignore case.
        cond.value = QStringLiteral("novel");
        novels.conditions << cond;
        CDataFile::sFilter empty;
        empty.name = QStringLiteral("empty");
        c()->m_doc->filters << novels << empty;
    }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        // The tag filter window and the filter editor are closed unchanged,
        // as by their title bars.
        CUiSeam::setDialogHandler([](QDialog *dialog) {
            // True marks a dialog as dealt with here. Other dialogs, such as the Category Manager,
            // get false and are driven by the tests that open them.
            return qobject_cast<CTagsDlgWin *>(dialog) || qobject_cast<CDataFilterDlgWin *>(dialog);
        });
        // Settings left by an earlier run would otherwise be there when the window is created on
        // the next line.
        QFile::remove(PK::settingsFilePath());
        m_window.reset(pkMakeBrowseWindow());
        pkBuildBrowseCollection(c()->m_dataFile, pkTagLibrary());
        // After the collection is built, since the condition looks up the position of "kind", and
        // before UpdateList(), so that the first list is made with the filters in place.
        addSavedFilters();
        c()->UpdateList(false);
        // Setting up must not count as a change: several tests check whether an action marks the
        // collection as modified, and they need to start from false.
        c()->m_localRes->modified = false;
    }
    void cleanup()
    {
        // The window goes first, while the scripted answers and the dialog handler are still set,
        // so that nothing it does while closing meets a cleared script. The settings file goes
        // last, so that anything written on closing is removed as well.
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    // ---- Admission ----

    void admission_data()
    {
        QTest::addColumn<int>("activeFilter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("tagFilter");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QString>("categoryField");
        QTest::addColumn<QString>("categoryValue");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        QTest::newRow("nothing narrows") << 0 << "" << false << none << "" << "" << kAll;
        // Looks for the text anywhere in the title and in either case: "d" is found at the start
        // of Dune, inside Odes and at the end of Mixed.
        QTest::newRow("quick search") << 1 << "d" << false << none << "" << ""
                                      << QStringList({"Dune", "Odes", "Mixed"});
        QTest::newRow("quick search ignores case") << 1 << "DU" << false << none << "" << ""
                                                   << QStringList({"Dune"});
        QTest::newRow("saved filter") << 2 << "" << false << none << "" << ""
                                      << QStringList({"Dune", "Emma"});
        // A filter with no conditions rejects nothing, so "empty" lists the whole library instead
        // of an empty list.
        QTest::newRow("saved filter without conditions") << 3 << "" << false << none << "" << "" << kAll;
        // Only numbers 2 and 3 exist as saved filters. Numbers that point at no filter, here 9 and
        // below -3, have to behave like no filter and must not index the filter list.
        QTest::newRow("filter beyond the saved ones") << 9 << "" << false << none << "" << "" << kAll;
        QTest::newRow("negative filter") << -3 << "" << false << none << "" << "" << kAll;
        QTest::newRow("tag filter") << 0 << "" << true << QStringList({"Fiction"}) << "" << ""
                                    << QStringList({"Emma", "Mixed"});
        // The tag filter names items without tags by the literal word "Uncategorized", whereas a
        // category choice stands for them with an empty value, as the "tags uncategorized" row
        // does.
        QTest::newRow("tag filter, uncategorized") << 0 << "" << true << QStringList({"Uncategorized"})
                                                   << "" << "" << QStringList({"Bare"});
        // The test switches on the filter of the Tags field itself here, because a value is given.
        // The collection-wide switch is off, and that alone has to disable it.
        QTest::newRow("tag filter switched off") << 0 << "" << false << QStringList({"Fiction"}) << ""
                                                 << "" << kAll;
        // Tags match whole values: "Science Fiction" is not under "Fiction".
        QTest::newRow("tag category, whole values only")
            << 0 << "" << false << none << "tags" << "Fiction"
            << QStringList({"Emma", "Mixed"});
        QTest::newRow("tag category") << 0 << "" << false << none << "tags" << "Science Fiction"
                                      << QStringList({"Dune"});
        QTest::newRow("tags uncategorized") << 0 << "" << false << none << "tags" << ""
                                            << QStringList({"Bare"});
        QTest::newRow("category value") << 0 << "" << false << none << "kind" << "Novel"
                                        << QStringList({"Dune", "Emma"});
        // The category value must equal the whole field value, unlike the quick search, so "Nov"
        // does not find "Novel".
        QTest::newRow("category, part of a value") << 0 << "" << false << none << "kind" << "Nov"
                                                   << QStringList();
        // An empty value with a field set means items that have no value there. No category at all
        // is told apart by the field being -1, not by the value being empty.
        QTest::newRow("category uncategorized") << 0 << "" << false << none << "kind" << ""
                                                << QStringList({"Mixed", "Bare"});
        // The conditions are joined by "and": "e" occurs in all five titles, Novel leaves Dune and
        // Emma, and of these only Emma has one of the two tags. Dune is tagged "Science Fiction",
        // which is neither. Within the tag filter one matching value is enough.
        QTest::newRow("all at once") << 1 << "e" << true << QStringList({"Fiction", "Poetry"}) << "kind"
                                     << "Novel" << QStringList({"Emma"});
    }
    void admission()
    {
        QFETCH(int, activeFilter);
        QFETCH(QString, search);
        QFETCH(bool, tagFilter);
        QFETCH(QStringList, allowed);
        QFETCH(QString, categoryField);
        QFETCH(QString, categoryValue);
        QFETCH(QStringList, expected);
        CVuzerized *ctl = c();
        // Typing sets the filter number to 1 itself, so the number of the data row has to be
        // assigned after this call. The pause is not fired; UpdateList() below builds the list
        // directly.
        if (!search.isEmpty())
            ctl->slotOnSearch(search);
        ctl->m_localRes->activeFilter = activeFilter;
        ctl->m_doc->tagFilterOn = tagFilter;
        ctl->m_doc->fields[field("tags")].tagFilterOn = !allowed.isEmpty();
        ctl->m_doc->fields[field("tags")].tagFilterValues = allowed;
        // -1 stands for no category. A data row with an empty field name must not be looked up,
        // since an empty value together with a real field means "Uncategorized".
        ctl->m_treeCategoryField = categoryField.isEmpty() ? -1 : field(qPrintable(categoryField));
        ctl->m_treeCategoryValue = categoryValue;
        ctl->UpdateList(true);
        QCOMPARE(titles(), expected);
        // checkItemFilter() answers true for an item to be left out, hence the negation. It is
        // asked about every item, so the predicate and the finished list cannot drift apart.
        for (CDataFile::slinedata *item : qAsConst(ctl->m_doc->items))
            QCOMPARE(ctl->checkItemFilter(item), !expected.contains(*item->values.at(0).text()));
    }

    // ---- Quick search ----

    void oneRebuildPerPause()
    {
        CVuzerized *ctl = c();
        // Rebuilds are counted by the columns the model inserts; each one is expected to raise
        // this signal exactly once.
        QSignalSpy rebuilds(table()->model(), &QAbstractItemModel::columnsInserted);
        ctl->slotOnSearch(QStringLiteral("D"));
        ctl->slotOnSearch(QStringLiteral("Du"));
        ctl->slotOnSearch(QStringLiteral("Dun"));
        // Three keystrokes have already replaced the condition, leaving one with the last text
        // "Dun", but the table still shows the whole library. Typing does not mark the collection
        // as modified either.
        QCOMPARE(rebuilds.count(), 0);
        QCOMPARE(titles(), kAll);
        QCOMPARE(ctl->m_localRes->activeFilter, 1);
        QCOMPARE(ctl->m_localRes->search.conditions.size(), 1);
        QCOMPARE(ctl->m_localRes->search.conditions.first().value, QStringLiteral("Dun"));
        QVERIFY(!ctl->m_localRes->modified);
        // Another timer of the controller is not the pause.
        QTimerEvent other(ctl->m_searchTimerId + 1000);
        // The ID lies 1000 above the pending one, so it cannot be equal to it. The handler has to
        // compare IDs and not take just any timer event as the end of the pause.
        QCoreApplication::sendEvent(ctl, &other);
        QCOMPARE(rebuilds.count(), 0);

        firePause();
        QCOMPARE(rebuilds.count(), 1);
        QCOMPARE(titles(), QStringList({"Dune"}));
        QCOMPARE(ctl->m_searchTimerId, -1);
        // Its event, should one still arrive, rebuilds nothing.
        QTimerEvent late(ctl->startTimer(1000));
        // Starting and killing a timer yields a genuine ID that no longer belongs to anything. The
        // controller holds -1 by now, so the event matches no pending search.
        ctl->killTimer(late.timerId());
        QCoreApplication::sendEvent(ctl, &late);
        QCOMPARE(rebuilds.count(), 1);
        for (int r = 0; r < table()->rowCount(); ++r)
            QVERIFY(!table()->isRowHidden(r));
        QVERIFY(ctl->m_btnFilterOnOff->isChecked());

        // Emptying the box: no filter, the conditions stay.
        ctl->slotOnSearch(QString());
        // Emptying the box turns the filter off by its number alone. lastFilter stays 0 because a
        // typed search is not recorded there, so the filter switch has no search to bring back.
        QCOMPARE(ctl->m_localRes->activeFilter, 0);
        QCOMPARE(ctl->m_localRes->search.conditions.size(), 1);
        QCOMPARE(ctl->m_localRes->lastFilter, 0);
        firePause();
        // Clearing the text goes through the pause as well and costs exactly one more rebuild,
        // which makes two in total.
        QCOMPARE(rebuilds.count(), 2);
        QCOMPARE(titles(), kAll);
        QVERIFY(!ctl->m_localRes->modified);
    }

    // The item pane's page is made once per search: for the item the
    // rebuild brings into the pane, or again (with the new marks) for the
    // item it keeps.
    void searchMakesTheItemPageOnce()
    {
        CVuzerized *ctl = c();
        CItemPreview *pane = ctl->m_itemPreview;
        QVERIFY(pane);
        const int emma = titles().indexOf(QStringLiteral("Emma"));
        QVERIFY(emma >= 0);
        table()->setCurrentCell(emma, 0);
        // Makes the page that selecting Emma has queued. Without this, its load could fall into
        // the count below and be taken for one caused by the search.
        pane->showPendingPage();
        QVERIFY(pane->m_item);
        QSignalSpy loads(pane->m_webView, &QWebView::loadStarted);

        ctl->slotOnSearch(QStringLiteral("Dun"));
        firePause();
        QCOMPARE(titles(), QStringList({"Dune"}));
        QVERIFY(pane->m_item);
        // Emma is filtered out, so the pane must move on to an item that is still listed. One load
        // shows that no intermediate page was made on the way.
        QCOMPARE(ctl->m_dataFile->fieldToText(pane->m_item, field("title"), false), QStringLiteral("Dune"));
        QCOMPARE(loads.count(), 1);

        loads.clear();
        ctl->slotOnSearch(QStringLiteral("Du"));
        firePause();
        QCOMPARE(ctl->m_dataFile->fieldToText(pane->m_item, field("title"), false), QStringLiteral("Dune"));
        // Dune stays in the pane, yet its page is loaded again, because the marked text shrinks
        // from "Dun" to "Du". Skipping the load for an unchanged item would leave the old marks.
        QCOMPARE(loads.count(), 1);
    }

    void searchDropsAChosenCategoryWithoutMatches()
    {
        CVuzerized *ctl = c();
        ctl->m_treeCategoryField = field("kind");
        ctl->m_treeCategoryValue = QStringLiteral("Verse");
        // The tree's choice is put into the m_treeCategory members first, and this call makes the
        // list follow it. -1 means that a category was chosen and not a particular item in it.
        ctl->OnCatItemSelected(-1);
        QCOMPARE(titles(), QStringList({"Odes"}));
        ctl->slotOnSearch(QStringLiteral("Dune"));
        firePause();
        // Dune is not in Verse, so keeping the category would give an empty list although the
        // search has a match. The choice is dropped both in the tree's members and in the pair the
        // list was built with.
        QCOMPARE(ctl->m_treeCategoryField, -1);
        QCOMPARE(ctl->m_categoryField, -1);
        QCOMPARE(titles(), QStringList({"Dune"}));
        // Nothing anywhere: the list stays empty.
        ctl->slotOnSearch(QStringLiteral("zzz"));
        firePause();
        QCOMPARE(table()->rowCount(), 0);
    }

    void searchedFields_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("op");
        QTest::addColumn<QList<int>>("fields");
        QTest::addColumn<int>("expectedOp");
        // With no IDs given, the position alone names the field.
        QTest::newRow("one field") << QStringList() << 6 << 1 << QList<int>({6}) << 1;
        QTest::newRow("several fields") << QStringList({"title", "kind"}) << 0 << 9
                                        << QList<int>({0, 6}) << 9;
        // The position 3 is ignored as soon as one ID is known. The result holds 4 once, although
        // "TAGS" and "tags" are both in the input, so the item is not tested twice for one field.
        QTest::newRow("unknown IDs dropped") << QStringList({"gone", "title", "", "TAGS", "tags"})
                                             << 3 << 3 << QList<int>({0, 4}) << 3;
        QTest::newRow("no known ID: the field position") << QStringList({"gone"}) << 2 << 3
                                                         << QList<int>({2}) << 3;
        // The library has 14 fields, so a position of 99 is brought down to the last one, 13; the
        // next row brings -5 up to 0.
        QTest::newRow("position beyond the fields") << QStringList() << 99 << 3
                                                    << QList<int>({13}) << 3;
        QTest::newRow("negative position") << QStringList() << -5 << 3 << QList<int>({0}) << 3;
        // Operator 9 is accepted further up, while 11 falls back to 3. The settings box treats the
        // same stored value differently: it shows Equal, which is 1.
        QTest::newRow("operator out of range") << QStringList() << 0 << 11 << QList<int>({0}) << 3;
    }
    void searchedFields()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, position);
        QFETCH(int, op);
        QFETCH(QList<int>, fields);
        QFETCH(int, expectedOp);
        CVuzerized *ctl = c();
        ctl->m_searchCondition.texts = ids;
        ctl->m_searchCondition.field = position;
        ctl->m_searchCondition.op = op;
        // The conditions are built at once, one per searched field with the same text, so they can
        // be read before the pause has passed.
        ctl->slotOnSearch(QStringLiteral("x"));
        const QVector<CDataFile::sFormulaElement> &conditions = ctl->m_localRes->search.conditions;
        QList<int> actual;
        for (const CDataFile::sFormulaElement &cond : conditions) {
            actual << cond.field;
            QCOMPARE(cond.join, 1);
            QCOMPARE(cond.op, expectedOp);
            QCOMPARE(cond.value, QStringLiteral("x"));
            QVERIFY(!cond.caseSensitive);
        }
        QCOMPARE(actual, fields);
        firePause();
    }


    // ---- Order and tree after a search ----

    void searchKeepsTheSortOrder_data()
    {
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("typed");
        // Mixes the cases: "e", "ea", "eat" narrow step by step, the empty text widens back to
        // everything, "o" narrows the full list, "zz" empties it and the next empty text has to
        // refill it from nothing.
        const QStringList narrowing = {"e", "ea", "eat", "", "o", "zz", "", "ri"};
        QTest::newRow("title A-Z") << "title" << false << narrowing;
        QTest::newRow("title Z-A") << "title" << true << narrowing;
        QTest::newRow("year, many equal, 0-9") << "year" << false << narrowing;
        QTest::newRow("year, many equal, 9-0") << "year" << true << narrowing;
        QTest::newRow("kind (category)") << "kind" << false << QStringList({"r", "", "e", "ea"});
    }
    // After every pause the list holds exactly the matching items in the
    // order of the sort column; a narrower search keeps the remaining rows
    // in the order they had. The category tree, once it has followed, counts
    // what the list shows.
    void searchKeepsTheSortOrder()
    {
        QFETCH(QString, sortField);
        QFETCH(bool, descending);
        QFETCH(QStringList, typed);
        const QStringList words = {"river", "eat", "stone", "area", "ember", "north", "ash",
                                   "pear", "quiet", "ore"};
        QList<sBrowseItem> items;
        for (int i = 0; i < 60; ++i) {
            sBrowseItem item;
            // The trailing number makes each title unique, which the lookup by title below needs.
            // Item 1, for example, is "eat river 1".
            item.title = words.at(i % words.size()) + QLatin1Char(' ') + words.at((i * 7 + 3) % words.size())
                         + QLatin1Char(' ') + QString::number(i);
            // Takes just five values, 1990 to 1994, with 12 items each, so a sort by year is full
            // of equal rows.
            item.year = 1990 + (i * 13) % 5;
            item.kind = i % 4 == 0 ? QString("") : words.at((i * 3) % words.size());
            // The 12 items whose number is divisible by 5 stay untagged and the others get two
            // neighbouring tags: item 1 gets 1 and 2, item 2 gets 2 and 0.
            if (i % 5 != 0)
                item.tags = {i % 3, (i + 1) % 3};
            items << item;
        }
        pkLoadBrowseItems(c(), items);
        const int sortColumn = pkColumnOf(c(), sortField);
        QVERIFY(sortColumn >= 0);
        // The sort state packs the column into the low bits and the descending order into 0x10000:
        // column 3 descending is 0x10003.
        c()->applySortState(sortColumn | (descending ? 0x10000 : 0));
        const int sortPosition = field(sortField.toLatin1().constData());
        // Holds pointers to the collection's own items, so nothing in this test may reload the
        // items after this point.
        QHash<QString, const CDataFile::slinedata *> byTitle;
        for (const CDataFile::slinedata *item : qAsConst(c()->m_doc->items))
            byTitle.insert(*item->values.at(0).text(), item);
        auto sortValue = [&](const QString &title) -> QVariant {
            const CDataFile::slinedata *item = byTitle.value(title);
            if (sortField == QLatin1String("year"))
                return *item->values.at(sortPosition).integer();
            return *item->values.at(sortPosition).text();
        };
        // Equal values pass in either order, so this checks the column's order and not how ties
        // are broken; widerSearchListsAsAFreshSort() checks the ties. Years have to be compared as
        // numbers, texts as strings.
        auto inOrder = [&](const QVariant &a, const QVariant &b) {
            if (a == b)
                return true;
            const bool less = a.type() == QVariant::Int ? a.toInt() < b.toInt() : a.toString() < b.toString();
            return descending ? !less : less;
        };

        QStringList shown = titles();
        for (const QString &text : typed) {
            const QStringList before = shown;
            c()->slotOnSearch(text);
            firePause();
            shown = titles();
            // Exactly the items whose title holds the text.
            QStringList expected;
            for (const sBrowseItem &item : qAsConst(items)) {
                if (item.title.contains(text, Qt::CaseInsensitive))
                    expected << item.title;
            }
            QStringList sortedShown = shown;
            sortedShown.sort();
            expected.sort();
            // Both sides are sorted copies, so this compares just which items are listed. It also
            // protects the order check after it: a title that is not in the collection would give
            // a null pointer there.
            QCOMPARE(sortedShown, expected);
            // In the column's order.
            for (int r = 1; r < shown.size(); ++r)
                QVERIFY2(inOrder(sortValue(shown.at(r - 1)), sortValue(shown.at(r))),
                         qPrintable(text + ": " + shown.at(r - 1) + " / " + shown.at(r)));
            // Narrowing keeps the relative order.
            QStringList kept;
            for (const QString &title : before) {
                if (shown.contains(title))
                    kept << title;
            }
            // Equal sizes mean that each shown row was there before, so the list has narrowed and
            // must keep its order. From "eat" to the empty text fewer rows are kept than shown,
            // and the comparison does not apply.
            if (kept.size() == shown.size())
                QCOMPARE(shown, kept);

            // The tree: "All" and every Tags node count the shown items.
            CCategoryList *tree = c()->m_categoryList;
            // The tree follows the list in work that is still pending after the rebuild, so its
            // counts may be read only once that work is done.
            PK_TRY_WORK_VERIFY(!c()->hasPendingListWork());
            const QAbstractItemModel *model = tree->categoryTree->model();
            const QModelIndex all = model->index(0, 0);
            QCOMPARE(all.data().toString(), QStringLiteral("All (%1)").arg(shown.size()));
            QMap<QString, int> expectedNodes;
            for (const QString &title : qAsConst(shown)) {
                const QList<int> &tags = byTitle.value(title)->values.at(field("tags")).categorySet()->indexes;
                // Builds the expected groups: an item counts under each of its tags and an
                // untagged one under "Uncategorized". The node counts can therefore add up to more
                // than the number behind "All".
                if (tags.isEmpty())
                    ++expectedNodes[QStringLiteral("Uncategorized")];
                for (int k : tags)
                    ++expectedNodes[c()->m_doc->fields.at(field("tags")).values.at(k)];
            }
            QMap<QString, int> nodes;
            for (int n = 0; n < model->rowCount(all); ++n) {
                const QModelIndex node = model->index(n, 0, all);
                nodes.insert(node.data(CCategoryModel::kEntryRole).toString(), model->rowCount(node));
                QCOMPARE(node.data().toString(), node.data(CCategoryModel::kEntryRole).toString()
                                                     + QStringLiteral(" (%1)").arg(model->rowCount(node)));
            }
            // Comparing whole maps also catches nodes that should be gone: a tag without shown
            // items is not in the expected map, so the tree must not keep it with a count of 0.
            // After "zz" both maps are empty.
            QCOMPARE(nodes, expectedNodes);
        }
    }

    void widerSearchListsAsAFreshSort_data()
    {
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("resorted");
        QTest::newRow("title A-Z") << "title" << false << QString() << false;
        QTest::newRow("title Z-A, category") << "title" << true << "pear" << false;
        QTest::newRow("year 0-9, many equal") << "year" << false << QString() << false;
        QTest::newRow("year 9-0, category") << "year" << true << "ore" << false;
        QTest::newRow("year 0-9, sorted by title between") << "year" << false << QString() << true;
        QTest::newRow("year 9-0, category, sorted by title between") << "year" << true << "ore" << true;
        QTest::newRow("kind (category) A-Z, sorted by year between") << "kind" << false << QString() << true;
    }
    // Searching, sorting, searching again and emptying the search, with a
    // category chosen or not: whatever the list showed before, once the
    // search widens it lists exactly the admitted items as a sort of them
    // in collection order would (equal rows in collection order), and the
    // tree counts what the list shows.
    void widerSearchListsAsAFreshSort()
    {
        QFETCH(QString, sortField);
        QFETCH(bool, descending);
        QFETCH(QString, category);
        QFETCH(bool, resorted);
        const QStringList words = {"river", "eat", "stone", "area", "ember", "north", "ash",
                                   "pear", "quiet", "ore"};
        QList<sBrowseItem> items;
        for (int i = 0; i < 80; ++i) {
            sBrowseItem item;
            // Equal titles too, so that ties show.
            item.title = words.at((i * 3) % words.size()) + QLatin1Char(' ') + words.at((i * 7 + 3) % 4);
            item.year = 1990 + (i * 13) % 4;
            // Decides whether the category survives the searches. "pear" belongs to items 2, 12,
            // 22 and so on, titled "ash eat" or "ash area"; "ore" to items 6, 16, 26 and so on,
            // titled "quiet eat" or "quiet area". Each of the texts searched below still finds
            // some of them, so the search has no reason to drop the chosen category.
            item.kind = i % 5 == 0 ? QString("") : words.at((i * 3 + 1) % words.size());
            if (i % 6 != 0)
                item.tags = {i % 3};
            items << item;
        }
        pkLoadBrowseItems(c(), items);
        const int sortColumn = pkColumnOf(c(), sortField);
        // The column sorted by in between: the year when the list is sorted by title, and the
        // title for the other sort fields, "kind" included.
        const int otherColumn = pkColumnOf(c(), sortField == QLatin1String("title") ? "year" : "title");
        QVERIFY(sortColumn >= 0 && otherColumn >= 0);
        const int sortState = sortColumn | (descending ? 0x10000 : 0);
        c()->applySortState(sortState);
        const int kind = field("kind");
        if (!category.isEmpty()) {
            c()->m_treeCategoryField = kind;
            c()->m_treeCategoryValue = category;
            // Chosen after sorting and before the first search, so the list is already narrowed by
            // the category when the searches start.
            c()->OnCatItemSelected(-1);
        }

        // What a fresh sort lists: the admitted items in collection order,
        // stably sorted by the column. Titles repeat: rows are compared by
        // line number.
        const int sortPosition = field(sortField.toLatin1().constData());
        auto shownLines = [&]() {
            QStringList lines;
            for (int r = 0; r < table()->rowCount(); ++r)
                lines << QString::number(c()->m_doc->items.at(c()->rowItemPosition(r))->lineNo);
            return lines;
        };
        auto expectedLines = [&](const QString &text) {
            QVector<const CDataFile::slinedata *> admitted;
            for (const CDataFile::slinedata *item : qAsConst(c()->m_doc->items)) {
                const bool inCategory = category.isEmpty() || *item->values.at(kind).text() == category;
                if (inCategory && item->values.at(0).text()->contains(text, Qt::CaseInsensitive))
                    admitted << item;
            }
            std::stable_sort(admitted.begin(), admitted.end(), [&](const CDataFile::slinedata *a,
                                                                   const CDataFile::slinedata *b) {
                // Descending order swaps the operands and does not reverse the finished list. Of
                // the years 1993 and 1990 the larger still comes first, but two items from 1993
                // stay in collection order, where a reversal would turn them round.
                const CDataFile::slinedata *x = descending ? b : a;
                const CDataFile::slinedata *y = descending ? a : b;
                if (sortField == QLatin1String("year"))
                    return *x->values.at(sortPosition).integer() < *y->values.at(sortPosition).integer();
                return *x->values.at(sortPosition).text() < *y->values.at(sortPosition).text();
            });
            QStringList lines;
            for (const CDataFile::slinedata *item : qAsConst(admitted))
                lines << QString::number(item->lineNo);
            return lines;
        };
        // The tree groups every item the search admits, whichever category
        // is chosen.
        auto checkTree = [&](const QString &text) {
            PK_TRY_WORK_VERIFY(!c()->hasPendingListWork());
            // Counts the search's matches without looking at the category, so with "pear" chosen
            // the number behind "All" is larger than the number of rows in the table.
            int found = 0;
            for (const sBrowseItem &item : qAsConst(items))
                found += item.title.contains(text, Qt::CaseInsensitive) ? 1 : 0;
            const QAbstractItemModel *model = c()->m_categoryList->categoryTree->model();
            QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("All (%1)").arg(found));
        };

        c()->slotOnSearch(QStringLiteral("e"));
        firePause();
        QCOMPARE(shownLines(), expectedLines(QStringLiteral("e")));
        checkTree(QStringLiteral("e"));
        if (resorted) {
            // Another column, then the list's column again: equal rows now
            // stand in the other column's order.
            c()->applySortState(otherColumn);
            c()->applySortState(sortState);
            // Makes sure the list really is back on its own column, since the checks that follow
            // depend on it.
            QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(), sortColumn);
        }
        // Narrower: the rows keep the order they had.
        QStringList before = shownLines();
        // A title with "ea" also has "e", so no row is added and the list can be made by dropping
        // rows from the one shown.
        c()->slotOnSearch(QStringLiteral("ea"));
        firePause();
        const QStringList narrower = shownLines();
        QStringList kept;
        for (const QString &line : qAsConst(before)) {
            if (narrower.contains(line))
                kept << line;
        }
        QCOMPARE(narrower, kept);
        // Without the sorting in between, equal rows are still in collection order, so the
        // narrowed list also equals a fresh sort. With it they stand in the other column's order,
        // and just the kept order may be required.
        if (!resorted)
            QCOMPARE(narrower, expectedLines(QStringLiteral("ea")));
        checkTree(QStringLiteral("ea"));
        // Not a narrowing of "ea": with no category, "north stone" comes back in, as it has "r"
        // but not "ea". Rows that return have to be placed among equal ones, so the list must
        // equal a fresh sort here even if it was resorted before.
        c()->slotOnSearch(QStringLiteral("r"));
        firePause();
        QCOMPARE(shownLines(), expectedLines(QStringLiteral("r")));
        checkTree(QStringLiteral("r"));
        c()->slotOnSearch(QString());
        firePause();
        QCOMPARE(shownLines(), expectedLines(QString()));
        checkTree(QString());
        // The tree's choice has to outlast the whole sequence; losing it would show here even if
        // the rows happened to agree.
        if (!category.isEmpty())
            QCOMPARE(c()->m_treeCategoryValue, category);
    }

    // ---- Search settings box ----

    void searchSettings_data()
    {
        QTest::addColumn<QString>("storedFields");
        QTest::addColumn<QString>("storedOp");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("opIndex");
        QTest::addColumn<QString>("fieldKey");
        QTest::addColumn<QString>("opKey");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("position");
        // The box lists the operators from 0 while the stored numbers start at 1, so choosing
        // index 8 stores "9". An index of -1 leaves the operator the box came up with.
        QTest::newRow("two fields, starts with")
            << "title[,]authors" << "3" << 0 << 8 << "title[,]authors" << "9"
            << QStringList({"title", "authors"}) << 0;
        QTest::newRow("the field at position 5")
            << "5" << "3" << 0 << -1 << "5" << "3" << QStringList() << 5;
        // Field 1 is one the box does not offer, so nothing is selected and the answer falls back
        // to field 0.
        QTest::newRow("a field not searchable: the first")
            << "1" << "4" << 0 << -1 << "0" << "4" << QStringList() << 0;
        QTest::newRow("stored operator out of range shows Equal")
            << "0" << "11" << 0 << -1 << "0" << "1" << QStringList() << 0;
        // The empty and unknown parts are dropped and one field remains. A single field is stored
        // by its position, here "6" for kind, and just a choice of several is stored as IDs joined
        // by "[,]".
        QTest::newRow("hostile stored values")
            << "[,]gone[,]kind[,][,]" << "-2147483648" << 0 << -1 << "6" << "1"
            << QStringList() << 6;
        // The operator chosen in the box is index 2, but cancelling discards it. The stored values
        // are still read into the search condition, which is why the fields are expected there.
        QTest::newRow("cancelled") << "title[,]authors" << "9" << -1 << 2 << "title[,]authors" << "9"
                                   << QStringList({"title", "authors"}) << 0;
    }
    void searchSettings()
    {
        QFETCH(QString, storedFields);
        QFETCH(QString, storedOp);
        QFETCH(int, answer);
        QFETCH(int, opIndex);
        QFETCH(QString, fieldKey);
        QFETCH(QString, opKey);
        QFETCH(QStringList, texts);
        QFETCH(int, position);
        CVuzerized *ctl = c();
        QMap<QString, QString> &props = ctl->m_doc->properties;
        props["fastSearchParam.fieldid"] = storedFields;
        props["fastSearchParam.op"] = storedOp;
        ctl->slotOnSearch(QStringLiteral("e"));
        // Gives the answer for the one box that is about to open: the button, and the operator
        // index to choose in it. Without it slotOnSearchSetting() would have nothing to answer the
        // box.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer, {}, false, opIndex)});
        ctl->m_localRes->modified = false;
        ctl->slotOnSearchSetting();
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Search Settings"));
        QCOMPARE(asked.first().text, QStringLiteral("Field (s):"));
        // The list widget belongs to the box, so the controller's pointer to it has to be null
        // again once the box has closed.
        QVERIFY(!ctl->m_searchFieldList);
        QCOMPARE(props.value("fastSearchParam.fieldid"), fieldKey);
        QCOMPARE(props.value("fastSearchParam.op"), opKey);
        QCOMPARE(ctl->m_searchCondition.texts, texts);
        QCOMPARE(ctl->m_searchCondition.field, position);
        QCOMPARE(ctl->m_localRes->modified, answer == 0);
        QVERIFY(!ctl->m_busy);
        if (answer == 0) {
            // The search runs again with the new settings.
            QCOMPARE(ctl->m_localRes->search.conditions.first().op, opKey.toInt());
            QCOMPARE(ctl->m_localRes->search.conditions.first().value, QStringLiteral("e"));
        }
    }

    void searchSettingsButtons()
    {
        CVuzerized *ctl = c();
        // This test needs the real box with its buttons, so the script set by init() has to go
        // before the driver can operate the window.
        CInfoDlgWin::clearScript();
        ctl->m_doc->properties["fastSearchParam.fieldid"] = QStringLiteral("0");
        // Outside the operators' range, so the box is expected to come up with Equal.
        ctl->m_doc->properties["fastSearchParam.op"] = QStringLiteral("0");
        QString shownOp;
        QStringList listed;
        CModalDriver all;
        all.act([&](QWidget *window) {
               shownOp = window->findChild<QComboBox *>()->currentText();
               // Read while the box is open, because the controller holds this pointer just for
               // that time.
               QListWidget *list = ctl->m_searchFieldList;
               for (int i = 0; i < list->count(); ++i)
                   listed << list->item(i)->text();
           })
            .click("All")
            .click("Ok");
        // Has to be started before the slot is called: the slot returns only when the box has
        // closed, so nothing after it could press a button.
        all.start();
        ctl->slotOnSearchSetting();
        QVERIFY2(all.errors().isEmpty(), qPrintable(all.errors().join("; ")));
        QCOMPARE(shownOp, QStringLiteral("Equal"));
        // Icon and Image List fields are not offered.
        QCOMPARE(listed, QStringList({"Title", "Authors", "Year", "Tags", "Rating", "Kind", "Date",
                                      "Price", "Place", "Time", "Calc", "Notes"}));
        QCOMPARE(ctl->m_doc->properties.value("fastSearchParam.fieldid"),
                 QStringLiteral("title[,]authors[,]year[,]tags[,]rating[,]kind[,]date[,]price[,]"
                                "place[,]time[,]calc[,]notes"));

        CModalDriver none;
        none.click("None").click("Ok");
        none.start();
        ctl->slotOnSearchSetting();
        QVERIFY2(none.errors().isEmpty(), qPrintable(none.errors().join("; ")));
        // An empty selection is stored as position 0, the first field, so a search still has a
        // field to look in.
        QCOMPARE(ctl->m_doc->properties.value("fastSearchParam.fieldid"), QStringLiteral("0"));
        QVERIFY(ctl->m_searchCondition.texts.isEmpty());
        QCOMPARE(ctl->m_searchCondition.field, 0);
        // Both buttons do nothing while no box is open.
        ctl->OnClearSelSearchFiled();
        ctl->OnSelAllSearchFiled();
    }

    // ---- Filters ----

    void filterSwitch()
    {
        CVuzerized *ctl = c();
        QMap<QString, QString> &props = ctl->m_doc->properties;
        QSignalSpy rebuilds(table()->model(), &QAbstractItemModel::columnsInserted);

        // Both 0: nothing changes, nothing is written, the list is rebuilt.
        ctl->OnFilterTrig();
        QCOMPARE(ctl->m_localRes->activeFilter, 0);
        QVERIFY(!props.contains("filterId") && !props.contains("lastFilterId"));
        QCOMPARE(rebuilds.count(), 1);

        // Choosing a filter sets both numbers: the active one and the one the switch returns to.
        // It also marks the collection as modified, which the switch itself does not do, as the
        // check after the two toggles shows.
        ctl->applyFilterChoice(2);
        QCOMPARE(ctl->m_localRes->activeFilter, 2);
        QCOMPARE(ctl->m_localRes->lastFilter, 2);
        QCOMPARE(props.value("filterId"), QStringLiteral("2"));
        QCOMPARE(props.value("lastFilterId"), QStringLiteral("2"));
        QVERIFY(ctl->m_localRes->modified);
        QCOMPARE(titles(), QStringList({"Dune", "Emma"}));
        QVERIFY(ctl->m_btnFilterOnOff->isChecked());

        ctl->m_localRes->modified = false;
        ctl->OnFilterTrig();
        // Switching off clears just the active number. Were lastFilter cleared as well, the next
        // press could not bring filter 2 back.
        QCOMPARE(ctl->m_localRes->activeFilter, 0);
        QCOMPARE(ctl->m_localRes->lastFilter, 2);
        QCOMPARE(props.value("filterId"), QStringLiteral("0"));
        QCOMPARE(props.value("lastFilterId"), QStringLiteral("2"));
        QCOMPARE(titles(), kAll);
        QVERIFY(!ctl->m_btnFilterOnOff->isChecked());
        ctl->OnFilterTrig();
        QCOMPARE(ctl->m_localRes->activeFilter, 2);
        QCOMPARE(props.value("filterId"), QStringLiteral("2"));
        QCOMPARE(titles(), QStringList({"Dune", "Emma"}));
        QVERIFY(!ctl->m_localRes->modified);
        QVERIFY(!ctl->m_busy);

        // Typing replaces the saved filter; the switch brings it back.
        ctl->slotOnSearch(QStringLiteral("o"));
        QCOMPARE(ctl->m_localRes->activeFilter, 1);
        // A search takes over the active number but leaves lastFilter at 2, so after emptying the
        // box the switch returns to the saved filter and not to the search.
        QCOMPARE(ctl->m_localRes->lastFilter, 2);
        ctl->slotOnSearch(QString());
        QCOMPARE(ctl->m_localRes->activeFilter, 0);
        ctl->OnFilterTrig();
        QCOMPARE(ctl->m_localRes->activeFilter, 2);
        // A typed search is not what the stored filter number says.
        ctl->slotOnSearch(QStringLiteral("o"));
        // The property keeps 2 although the active number is 1, so a typed search does not find
        // its way into the saved state.
        QCOMPARE(props.value("filterId"), QStringLiteral("2"));
        firePause();

        // The editor's choice: no row means no filter.
        ctl->applyFilterChoice(-4);
        QCOMPARE(ctl->m_localRes->activeFilter, 0);
        QCOMPARE(ctl->m_localRes->lastFilter, 0);
        QCOMPARE(props.value("filterId"), QStringLiteral("0"));
        // Set directly, past applyFilterChoice(), so lastFilter is still 0. OnFilter() opens the
        // editor, which the handler from init() closes unchanged, and the active number 3 must
        // then have become the last one too.
        ctl->m_localRes->activeFilter = 3;
        ctl->OnFilter();
        QCOMPARE(ctl->m_localRes->lastFilter, 3);
        QVERIFY(!ctl->m_busy);
    }

    void tagFilter()
    {
        CVuzerized *ctl = c();
        CDataFile::sdoc *doc = ctl->m_doc;
        doc->tagFilterOn = true;
        doc->fields[field("tags")].tagFilterOn = true;
        doc->fields[field("tags")].tagFilterValues = QStringList({"Fiction", "Poetry"});
        // The value is given but this field's own switch stays off, so it must be stored and yet
        // not filter: Odes and Mixed are no novels and are still listed below.
        doc->fields[field("kind")].tagFilterValues = QStringList({"Novel"});
        ctl->OnTagsTrig();
        QCOMPARE(doc->properties.value("tagFilterEna"), QStringLiteral("true"));
        QStringList parts;
        // One part per field in field order, also for fields without a filter: the switch, "[|]",
        // then the values joined by "[,]". The parts are joined by "#", so the position in the
        // text says which field a part belongs to.
        for (int f = 0; f < doc->fields.size(); ++f)
            parts << (f == field("tags") ? "true[|]Fiction[,]Poetry"
                                         : f == field("kind") ? "false[|]Novel" : "false[|]");
        QCOMPARE(doc->properties.value("filterEnaAndVal"), parts.join('#'));
        QCOMPARE(titles(), QStringList({"Emma", "Odes", "Mixed"}));
        QVERIFY(ctl->m_btnTagsFilter->isChecked());
        QVERIFY(!ctl->m_localRes->modified);
        QVERIFY(!ctl->m_busy);

        doc->tagFilterOn = false;
        ctl->OnTagsTrig();
        QCOMPARE(doc->properties.value("tagFilterEna"), QStringLiteral("false"));
        QCOMPARE(titles(), kAll);
        QVERIFY(!ctl->m_btnTagsFilter->isChecked());
    }

    // The switches' state is kept with the collection and read back.
    void switchesSurviveReopening()
    {
        QTemporaryDir dir;
        CVuzerized *ctl = c();
        ctl->m_dataFile->folder = dir.path();
        ctl->applyFilterChoice(2);
        // Leaves the active filter at 0 and the last one at 2, two different numbers, so mixing
        // them up on saving or loading would show.
        ctl->OnFilterTrig();
        ctl->m_doc->tagFilterOn = true;
        ctl->m_doc->fields[field("tags")].tagFilterOn = true;
        ctl->m_doc->fields[field("tags")].tagFilterValues = QStringList({"Poetry"});
        ctl->OnTagsTrig();
        QVERIFY(ctl->OnSaveDoc());
        ctl->OnOpenDoc(true);
        // m_doc is read again from the controller and not kept from before, because opening may
        // have replaced it.
        QCOMPARE(ctl->m_doc->items.size(), 5);
        QCOMPARE(ctl->m_localRes->activeFilter, 0);
        QCOMPARE(ctl->m_localRes->lastFilter, 2);
        QVERIFY(ctl->m_doc->tagFilterOn);
        QCOMPARE(titles(), QStringList({"Odes", "Mixed"}));
        ctl->OnFilterTrig();
        // Filter 2 admits Dune and Emma, the tag filter Odes and Mixed, so together they list
        // nothing. This also shows that the saved filter itself was read back: a number without a
        // filter would have rejected nothing and left Odes and Mixed.
        QCOMPARE(titles(), QStringList());
    }

    // ---- Categories ----

    void categoryChoice()
    {
        CVuzerized *ctl = c();
        QSignalSpy rebuilds(table()->model(), &QAbstractItemModel::columnsInserted);
        ctl->m_treeCategoryField = field("kind");
        ctl->m_treeCategoryValue = QStringLiteral("Novel");
        ctl->OnCatItemSelected(-1);
        QCOMPARE(rebuilds.count(), 1);
        QCOMPARE(titles(), QStringList({"Dune", "Emma"}));
        QCOMPARE(ctl->m_categoryField, field("kind"));
        QCOMPARE(ctl->m_categoryValue, QStringLiteral("Novel"));
        // The item pane shows a listed item: the first row.
        QCOMPARE(table()->currentRow(), 0);
        // currentItem is a position in the collection and not a row, hence the translation.
        QCOMPARE(ctl->m_localRes->currentItem, ctl->rowItemPosition(0));

        // The same choice again, now for an item: no rebuild, the item is current.
        const int emma = ctl->m_doc->items.at(1)->lineNo;
        ctl->OnCatItemSelected(emma);
        // The category is the one the list was built with, so the list is kept and just the
        // current row moves to Emma.
        QCOMPARE(rebuilds.count(), 1);
        QCOMPARE(table()->currentRow(), 1);
        QCOMPARE(ctl->m_localRes->currentItem, 1);
        // An item the list does not show: nothing more.
        ctl->OnCatItemSelected(ctl->m_doc->items.at(2)->lineNo);
        QCOMPARE(table()->currentRow(), 1);

        // The tree drops its choice: all items again.
        ctl->forgetCategoryChoice();
        QCOMPARE(rebuilds.count(), 2);
        QCOMPARE(titles(), kAll);

        // A chosen field the collection does not have lists only items
        // without a value there, i.e. all of them for "Uncategorized".
        ctl->m_treeCategoryField = 500;
        ctl->m_treeCategoryValue = QString();
        ctl->OnCatItemSelected(-1);
        QCOMPARE(titles(), kAll);
        ctl->m_treeCategoryValue = QStringLiteral("Novel");
        ctl->OnCatItemSelected(-1);
        QCOMPARE(titles(), QStringList());
    }

    void categoryManager()
    {
        CVuzerized *ctl = c();
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        // Runs while the manager is open, the only time the busy state can be seen; it has to be
        // cleared again once the slot returns.
        driver.act([&](QWidget *) { QVERIFY(ctl->m_busy); }).close();
        driver.start();
        ctl->OnCategoryManager();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        // Closing the manager counts as a change even though nothing was edited in it.
        QVERIFY(ctl->m_localRes->modified);
        QVERIFY(!ctl->m_busy);
        QCOMPARE(ctl->m_statusWidget->m_messages.first().text, QStringLiteral("Categories updated"));
        QCOMPARE(titles(), kAll);
    }

    // Moves and sorts in the manager show at once in the table: every item
    // keeps the tag names it had. Renaming a value the tag filter accepts
    // keeps its items listed.
    void categoryManagerKeepsTableAndTagFilter_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Up") << "up";
        QTest::newRow("A-Z") << "az";
        QTest::newRow("Z-A") << "za";
    }

    void categoryManagerKeepsTableAndTagFilter()
    {
        QFETCH(QString, command);
        CVuzerized *ctl = c();
        const int column = pkColumnOf(ctl, "tags");
        QVERIFY(column >= 0);
        const QStringList before = pkColumnTexts(ctl, column);
        // The first item is Dune. Tag names are listed with "; " after each one, the last
        // included.
        QCOMPARE(before.at(0), QString("Science Fiction; "));
        // Set up before the manager is opened. The function gets the window and works its dialog
        // by calling the slots directly.
        pkTakeOverWindows<CCatManagerDlgWin>([&](CCatManagerDlgWin *win) {
            CCatManagerDlg *dlg = win->m_dlg;
            dlg->setCurrentCat(field("tags"));
            // Row 1 is "Science Fiction". "Up" moves it before "Fiction", A-Z gives Fiction,
            // Poetry, Science Fiction, and Z-A the reverse. All three differ from the starting
            // order, so each command really moves something.
            dlg->valueList->setCurrentRow(1);
            dlg->slotUpdateButtons();
            if (command == "up")
                dlg->OnUpSelCat(false);
            else
                dlg->OnAZSelCat(command == "za");
        });
        ctl->OnCategoryManager();
        // Guards the next comparison, which would pass as well if the command had done nothing.
        // Items hold their tags as indexes into this list, so after a move those have to be
        // renumbered: with "Up", Dune's tag goes from 1 to 0.
        QVERIFY(ctl->m_doc->fields[field("tags")].values != QVector<QString>({"Fiction", "Science Fiction", "Poetry"}));
        QCOMPARE(pkColumnTexts(ctl, column), before);

        // With the tag filter on Poetry, rename Poetry.
        ctl->m_doc->tagFilterOn = true;
        ctl->m_doc->fields[field("tags")].tagFilterOn = true;
        ctl->m_doc->fields[field("tags")].tagFilterValues = QStringList({"Poetry"});
        ctl->UpdateList(true);
        QCOMPARE(titles(), QStringList({"Odes", "Mixed"}));
        pkTakeOverWindows<CCatManagerDlgWin>([&](CCatManagerDlgWin *win) {
            CCatManagerDlg *dlg = win->m_dlg;
            dlg->setCurrentCat(field("tags"));
            // Looked up by name, since the row depends on the command before: Poetry is at 2 after
            // "Up" and at 1 after either sort.
            const int row = ctl->m_doc->fields[field("tags")].values.indexOf("Poetry");
            dlg->valueList->setCurrentRow(row);
            dlg->slotUpdateButtons();
            dlg->nameBox->setText("Poems");
            dlg->OnReplaceSelCat();
        });
        ctl->OnCategoryManager();
        // The tag filter holds names, not indexes, so the rename has to reach its values as well.
        // Were "Poetry" left there, no item would match and the list would be empty.
        QCOMPARE(titles(), QStringList({"Odes", "Mixed"}));
        QVERIFY(ctl->m_doc->properties.value("filterEnaAndVal").contains("true[|]Poems"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// below it; without that the test slots could not be found.
PK_TEST_MAIN(TestSearch)
#include "tst_search.moc"
