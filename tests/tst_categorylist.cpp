// The category tree beside the item list: grouping, counts, the published
// choice, the expand state and the chosen field, alone and in the window.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTimerEvent>
#include <QTreeView>
#include <QSignalSpy>
#include <QAbstractItemModelTester>
#include <QCollator>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <memory>
#include <numeric>
#include "browsefixture.h"
#include "browse/datagrid.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
#include "categories/categorymodel.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "platform/workpool.h"
#include "seams/uiseam.h"
#include "testenv.h"
#include "screenshot.h"
#include <QTemporaryDir>
#include <QSplitter>
#include "mainwindow/vuzerized.h"

namespace {

sBrowseItem item(const QString &title, QList<int> tags, const QString &kind = QString(""))
{
    sBrowseItem it;
    it.title = title;
    it.tags = tags;
    it.kind = kind;
    return it;
}

QModelIndex nodeNamed(const QTreeView *tree, const QString &entryText)
{
    const QAbstractItemModel *model = tree->model();
    const QModelIndex root = model->index(0, 0);
    for (int k = 0; k < model->rowCount(root); ++k) {
        const QModelIndex node = model->index(k, 0, root);
        if (node.data(CCategoryModel::kEntryRole).toString() == entryText)
            return node;
    }
    return QModelIndex();
}

QModelIndex rootOf(const QTreeView *tree)
{
    return tree->model()->index(0, 0);
}

} // namespace

Q_DECLARE_METATYPE(QList<sBrowseItem>)

class TestCategoryList : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    CVuzerized *c() const { return m_window->m_controller; }
    CCategoryList *tree() const { return c()->m_categoryList; }
    CDataFile *data() const { return c()->m_dataFile; }

    void load(const QList<sBrowseItem> &items)
    {
        pkBuildBrowseCollection(data(), items);
        c()->m_localRes->modified = false;
        c()->UpdateList(false);
        tree()->updateMenu(data());
    }
    // Chooses a category field by its position among the category fields.
    void choose(int position)
    {
        tree()->updateMenu(data());
        tree()->fieldActions.at(position)->setChecked(true);
        tree()->OnCatChange();
    }
    int fieldIndex(const char *id) const { return data()->indexByFieldID(QString::fromLatin1(id)); }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        m_window.reset(pkMakeBrowseWindow());
    }
    void cleanup()
    {
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- Grouping and counts ----

    void grouping_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QList<sBrowseItem>>("items");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("tags, one item under three nodes")
            << "tags"
            << QList<sBrowseItem>{item("Dune", {0, 1, 2}), item("Emma", {0}), item("Bare", {})}
            << QStringList{"All (3)", "Fiction (2): Dune, Emma", "Poetry (1): Dune",
                           "Science Fiction (1): Dune", "Uncategorized (1): Bare"};
        QTest::newRow("tags, dead position goes nowhere")
            << "tags" << QList<sBrowseItem>{item("Ghost", {7, -1}), item("Real", {2})}
            << QStringList{"All (2)", "Poetry (1): Real"};
        QTest::newRow("no uncategorized when every item has a value")
            << "tags" << QList<sBrowseItem>{item("A", {0}), item("B", {0})}
            << QStringList{"All (2)", "Fiction (2): A, B"};
        QTest::newRow("nothing passes")
            << "tags-filtered" << QList<sBrowseItem>{item("A", {0})} << QStringList{"All (0)"};
        // The tests run in the C locale: code-unit order.
        QTest::newRow("category, case kept apart")
            << "kind" << QList<sBrowseItem>{item("A", {}, "Poetry"), item("B", {}, "poetry"), item("C", {})}
            << QStringList{"All (3)", "Poetry (1): A", "Uncategorized (1): C", "poetry (1): B"};
        QTest::newRow("fixed, value off the list counted in the root only")
            << "fixed" << QList<sBrowseItem>{item("A", {}, "Novel"), item("B", {}, "Stray")}
            << QStringList{"All (2)", "Novel (1): A"};
    }
    void grouping()
    {
        QFETCH(QString, setup);
        QFETCH(QList<sBrowseItem>, items);
        QFETCH(QStringList, expected);
        load(items);
        int position = 0; // tags come before kind
        if (setup == "kind") {
            position = 1;
        } else if (setup == "fixed") {
            CDataFile::sdtype &kind = data()->doc.fields[fieldIndex("kind")];
            kind.type = CDataFile::DT_FIXEDCATEGORY;
            kind.values = {"Novel", "Essay"};
            position = 1;
        } else if (setup == "tags-filtered") {
            // A quick search that matches nothing, after its typing pause.
            c()->slotOnSearch(QStringLiteral("zzz-no-such-title"));
            PK_TRY_COMPARE(c()->m_searchTimerId, -1);
            QVERIFY(!c()->m_localRes->modified);
        }
        choose(position);
        QCOMPARE(pkTreeLines(tree()->categoryTree), expected);
    }

    // ---- Publishing a choice ----

    void clicks()
    {
        load({item("Dune", {0, 1}), item("Emma", {0})});
        choose(0);
        QSignalSpy spy(tree(), &CCategoryList::itemSelected);
        QTreeView *t = tree()->categoryTree;
        const QModelIndex fiction = nodeNamed(t, "Fiction");
        QVERIFY(fiction.isValid());
        tree()->OnItemChanged(fiction);
        QCOMPARE(spy.takeLast().at(0).toInt(), -1);
        QCOMPARE(tree()->chosenFieldIndex, fieldIndex("tags"));
        QCOMPARE(tree()->chosenValue, QStringLiteral("Fiction"));
        const QModelIndex leaf = t->model()->index(1, 0, fiction);
        QCOMPARE(leaf.data().toString(), QStringLiteral("Emma"));
        tree()->OnItemChanged(leaf);
        QCOMPARE(spy.takeLast().at(0).toInt(), data()->doc.items.at(1)->lineNo);
        QCOMPARE(tree()->chosenValue, QStringLiteral("Fiction"));
        tree()->OnItemChanged(rootOf(t));
        QCOMPARE(spy.takeLast().at(0).toInt(), -1);
        QCOMPARE(tree()->chosenFieldIndex, -1);
        QVERIFY(tree()->chosenValue.isNull());
    }

    // Real mouse clicks on the shown tree: the rows the view makes for a
    // node and a leaf publish what the node and the leaf stand for.
    void mouseClicksOnShownTree()
    {
        load({item("Dune", {0, 1}), item("Emma", {0}), item("Bare", {})});
        choose(0);
        m_window->resize(1000, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
        c()->m_outerSplitter->setSizes({220, 780});
        QTreeView *t = tree()->categoryTree;
        const QModelIndex fiction = nodeNamed(t, "Fiction");
        t->expand(fiction);
        QSignalSpy spy(tree(), &CCategoryList::itemSelected);
        const QModelIndex emma = t->model()->index(1, 0, fiction);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(emma).center());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.takeLast().at(0).toInt(), data()->doc.items.at(1)->lineNo);
        QCOMPARE(tree()->chosenValue, QStringLiteral("Fiction"));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->visualRect(nodeNamed(t, "Uncategorized")).center());
        QCOMPARE(spy.takeLast().at(0).toInt(), -1);
        QCOMPARE(tree()->chosenValue, QStringLiteral(""));
        QCOMPARE(pkColumnTexts(c(), 0), QStringList{"Bare"});
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(rootOf(t)).center());
        QCOMPARE(spy.takeLast().at(0).toInt(), -1);
        QCOMPARE(pkColumnTexts(c(), 0).size(), 3);
    }

    // The rows stay a consistent tree through rebuilds that add, drop and
    // regroup nodes and leaves, with nodes open in the view.
    void rowsConsistentAcrossRebuilds()
    {
        QAbstractItemModelTester tester(tree()->categoryModel,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        load({item("Dune", {0, 1, 2}), item("Emma", {0}), item("Bare", {})});
        choose(0);
        tree()->slotExpandAll();
        choose(1);
        choose(0);
        c()->slotOnSearch(QStringLiteral("Emma"));
        PK_TRY_COMPARE(c()->m_searchTimerId, -1);
        // The tree follows the list in the next turn of the event loop.
        PK_TRY_WORK_VERIFY(!c()->hasPendingListWork());
        QCOMPARE(pkTreeLines(tree()->categoryTree), QStringList({"All (1)", "Fiction (1): Emma"}));
        QVERIFY(tree()->categoryTree->isExpanded(nodeNamed(tree()->categoryTree, "Fiction")));
        tree()->updateMenu(nullptr);
        QCOMPARE(pkTreeLines(tree()->categoryTree), QStringList{"All"});
    }

    // The leaves of a long collection are in the collation order of their
    // titles (equal ones in item order), on the first rebuild and on one
    // that keeps most keys and makes new ones for edited titles. Under a
    // language's collation some other texts collate alike too.
    void longCollectionsLeavesAreInTitleOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("plain") << QStringLiteral("C");
        QTest::newRow("language") << QStringLiteral("en_US");
    }
    void longCollectionsLeavesAreInTitleOrder()
    {
        QFETCH(QString, locale);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&before] { QLocale::setDefault(before); });
        const QStringList words = {"river", "Stone", QString::fromUtf8("\xc3\x84pfel"), "apfel", "night",
                                   QString::fromUtf8("\xc5\x92uvre"), "moon", "Zebra", "zebra", "ash",
                                   QString::fromUtf8("\xce\xa9mega"), "10", "9", "", "harbour",
                                   // Collates as "apfel" (the soft hyphen is ignored) but is
                                   // another text.
                                   QString::fromUtf8("ap\xc2\xad" "fel")};
        QList<sBrowseItem> items;
        quint32 seed = 7;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return int(seed >> 8);
        };
        for (int i = 0; i < 12000; ++i) {
            QString title;
            for (int w = 0, n = 1 + next() % 3; w < n; ++w)
                title += (w ? QStringLiteral(" ") : QString()) + words.at(next() % words.size());
            items << item(title, {0});
        }
        load(items);
        choose(0);
        const auto check = [this] {
            QStringList titles;
            for (const CDataFile::slinedata *it : qAsConst(data()->doc.items))
                titles << *it->values.at(0).text();
            QCollator collator;
            QVector<int> positions(titles.size());
            std::iota(positions.begin(), positions.end(), 0);
            std::stable_sort(positions.begin(), positions.end(), [&collator, &titles](int a, int b) {
                return collator.compare(titles.at(a), titles.at(b)) < 0;
            });
            QStringList ordered;
            for (const int p : qAsConst(positions))
                ordered << titles.at(p);
            const QStringList lines = pkTreeLines(tree()->categoryTree);
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(1), QStringLiteral("Fiction (%1): ").arg(titles.size()) + ordered.join(", "));
            // Equal titles, and titles that only collate alike, keep item order.
            QCOMPARE(tree()->categoryModel->node(0).leaves, positions);
        };
        check();
        if (QTest::currentTestFailed())
            return;
        // The edited titles share their texts, as the reader's pooled ones do.
        QStringList edited;
        for (int k = 0; k < 50; ++k)
            edited << QStringLiteral("edited %1").arg(k);
        for (int i = 0; i < data()->doc.items.size(); i += 7)
            *data()->doc.items.at(i)->values[0].text() = edited.at(i % 50);
        tree()->OnCatChange();
        check();
    }

    // The open starts the titles' order on a worker before the list fills
    // and takes it over after: one that has ended is taken as it is, without
    // a turn of the event loop, and the tree's leaves follow it.
    void titleOrderWorkedOutAheadIsTakenAtOnce()
    {
        QList<sBrowseItem> items;
        for (int i = 0; i < 3000; ++i)
            items << item(QStringLiteral("t%1").arg((i * 7919) % 3000, 4, 10, QLatin1Char('0')), {0});
        load(items);
        // Titles changed after the list was filled: the order is made anew.
        for (CDataFile::slinedata *it : qAsConst(data()->doc.items))
            it->values[0].text()->prepend(QLatin1Char('x'));
        tree()->beginTitleOrder(data());
        CWorkPool::instance().waitForIdle();
        QObject guard;
        bool turned = false;
        // Posted: it runs at the event loop's next turn, so it tells whether
        // one came; no clock is involved.
        QTimer::singleShot(0, &guard, [&turned] { turned = true; });
        tree()->prepareTitleOrderOffThread(data());
        QVERIFY(!turned);
        choose(0);
        QVector<int> byTitle(items.size());
        for (int i = 0; i < items.size(); ++i)
            byTitle[(i * 7919) % 3000] = i;
        QCOMPARE(tree()->categoryModel->node(0).leaves, byTitle);
    }

    // Leaves follow their titles when an item is renamed between rebuilds.
    void leavesFollowEditedTitles()
    {
        load({item("Beta", {0}), item("Gamma", {0})});
        choose(0);
        QCOMPARE(pkTreeLines(tree()->categoryTree), QStringList({"All (2)", "Fiction (2): Beta, Gamma"}));
        *data()->doc.items.at(1)->values[0].text() = QStringLiteral("Alpha");
        tree()->OnCatChange();
        QCOMPARE(pkTreeLines(tree()->categoryTree), QStringList({"All (2)", "Fiction (2): Alpha, Beta"}));
        *data()->doc.items.at(1)->values[0].text() = QStringLiteral("Zeta");
        tree()->OnCatChange();
        QCOMPARE(pkTreeLines(tree()->categoryTree), QStringList({"All (2)", "Fiction (2): Beta, Zeta"}));
    }

    // A rebuild the list's filter asked for that runs after items were
    // added or removed filters again: positions of the old item list would
    // name other items. One asked for and then overtaken by a direct
    // rebuild does not run.
    void deferredRebuildAfterItemsChanged()
    {
        load({item("Beta", {0}), item("Gamma", {1}), item("Delta", {0})});
        choose(0);
        c()->slotOnSearch(QStringLiteral("a"));
        QTimerEvent pause(c()->m_searchTimerId);
        QCoreApplication::sendEvent(c(), &pause);
        QVERIFY(c()->hasPendingListWork());
        // Beta goes before the tree follows.
        delete data()->doc.items.takeFirst();
        PK_TRY_WORK_VERIFY(!c()->hasPendingListWork());
        QCOMPARE(pkTreeLines(tree()->categoryTree),
                 QStringList({"All (2)", "Fiction (1): Delta", "Science Fiction (1): Gamma"}));

        c()->slotOnSearch(QStringLiteral("Gamma"));
        QTimerEvent again(c()->m_searchTimerId);
        QCoreApplication::sendEvent(c(), &again);
        QVERIFY(c()->hasPendingListWork());
        tree()->OnCatChange();
        QVERIFY(!c()->hasPendingListWork());
        QCOMPARE(pkTreeLines(tree()->categoryTree), QStringList({"All (1)", "Science Fiction (1): Gamma"}));
    }

    // ---- Expand state and the chosen field ----

    void expandStateAcrossRebuilds()
    {
        load({item("Dune", {0, 1}), item("Emma", {0})});
        choose(0);
        tree()->categoryTree->expand(nodeNamed(tree()->categoryTree, "Fiction"));
        tree()->updateMenu(data());
        QVERIFY(tree()->categoryTree->isExpanded(nodeNamed(tree()->categoryTree, "Fiction")));
        QVERIFY(!tree()->categoryTree->isExpanded(nodeNamed(tree()->categoryTree, "Science Fiction")));
        tree()->slotCollapseAll();
        tree()->updateMenu(data());
        QVERIFY(!tree()->categoryTree->isExpanded(nodeNamed(tree()->categoryTree, "Fiction")));
        tree()->slotExpandAll();
        tree()->updateMenu(data());
        QVERIFY(tree()->categoryTree->isExpanded(nodeNamed(tree()->categoryTree, "Science Fiction")));
        // The field menu forgets the state even when closed without a choice.
        const QMetaObject::Connection closeOnShow = connect(tree()->fieldMenu, &QMenu::aboutToShow, tree()->fieldMenu,
                                                            &QMenu::close, Qt::QueuedConnection);
        tree()->OnSort();
        disconnect(closeOnShow);
        QVERIFY(tree()->expandState.isEmpty());
        tree()->updateMenu(data());
        QVERIFY(!tree()->categoryTree->isExpanded(nodeNamed(tree()->categoryTree, "Fiction")));
    }

    void chosenFieldAfterTemplateChange()
    {
        load({item("A", {0}, "Novel")});
        choose(1);
        QCOMPARE(tree()->fieldButton->text(), QStringLiteral("Kind"));
        tree()->updateMenu(data());
        QCOMPARE(tree()->checkedFieldPos, 1);
        // Another title at that position: back to the first field.
        data()->doc.fields[fieldIndex("kind")].title = QStringLiteral("Genre");
        tree()->updateMenu(data());
        QCOMPARE(tree()->checkedFieldPos, 0);
        QCOMPARE(tree()->fieldButton->text(), QStringLiteral("Tags"));
    }

    // ---- Through the main window ----

    void clickNarrowsListWholeTags()
    {
        load({item("Painting", {0}), item("Karate", {1}), item("Plain", {})});
        data()->doc.fields[fieldIndex("tags")].values = {"Art", "Martial arts", "Poetry"};
        tree()->updateMenu(data());
        const QModelIndex art = nodeNamed(tree()->categoryTree, "Art");
        QVERIFY(art.isValid());
        emit tree()->categoryTree->clicked(art);
        QCOMPARE(pkColumnTexts(c(), 0), QStringList{"Painting"});
        emit tree()->categoryTree->clicked(nodeNamed(tree()->categoryTree, "Uncategorized"));
        QCOMPARE(pkColumnTexts(c(), 0), QStringList{"Plain"});
        emit tree()->categoryTree->clicked(rootOf(tree()->categoryTree));
        QCOMPARE(pkColumnTexts(c(), 0).size(), 3);
        QVERIFY(!c()->m_localRes->modified);
    }

    void fieldChoiceMarksModifiedOnlyWhenItChanges()
    {
        load({item("A", {0}, "Novel")});
        tree()->updateMenu(data());
        tree()->updateMenu(data());
        QVERIFY(!c()->m_localRes->modified);
        tree()->fieldActions.at(1)->trigger();
        QVERIFY(c()->m_localRes->modified);
        QCOMPARE(tree()->checkedFieldPos, 1);
    }

    // The chosen field is saved with the collection and chosen again when
    // it is opened; opening leaves the collection unmodified.
    void openingRestoresChosenField()
    {
        QTemporaryDir dir;
        load({item("A", {0}, "Novel"), item("B", {1}, "")});
        // Stored items carry their ids (else opening assigns them: a change).
        for (int k = 0; k < data()->doc.items.size(); ++k)
            data()->doc.items[k]->staticId = k + 1;
        tree()->fieldActions.at(1)->trigger();
        data()->fileName = QStringLiteral("Cats.qvd");
        data()->folder = dir.path() + QStringLiteral("/");
        QVERIFY(c()->saveDocument(false));
        tree()->fieldActions.at(0)->trigger();
        QCOMPARE(tree()->checkedFieldPos, 0);
        tree()->expandState.insert(QStringLiteral("Novel"), QStringLiteral("expand"));
        c()->OnOpenDoc(true);
        QCOMPARE(data()->doc.categoryField, 1);
        QCOMPARE(tree()->checkedFieldPos, 1);
        QCOMPARE(tree()->fieldButton->text(), QStringLiteral("Kind"));
        // The tree itself is built in the turn after the list shows.
        PK_TRY_WORK_VERIFY(!c()->hasPendingOpenWork());
        QCOMPARE(pkTreeLines(tree()->categoryTree),
                 QStringList({"All (2)", "Novel (1): A", "Uncategorized (1): B"}));
        QVERIFY(tree()->expandState.isEmpty());
        QVERIFY(!c()->m_localRes->modified);

        m_window->resize(1000, 600);
        m_window->show();
        // The stored pane layout may keep the tree folded away.
        c()->m_outerSplitter->setSizes({220, 780});
        tree()->categoryTree->expand(nodeNamed(tree()->categoryTree, "Novel"));
        const QImage shot = pkSaveShot(m_window.get(), QStringLiteral("categorytree.png"));
        QVERIFY(pkHasInk(shot, QRect(QPoint(0, 0), tree()->mapTo(m_window.get(),
                                                                  QPoint(tree()->width(), tree()->height())))));
    }

    // The two tool buttons carry their pictures from the shipped program data.
    void treeButtonsShowShippedPictures()
    {
        for (QToolButton *button : {tree()->expandButton, tree()->collapseButton}) {
            const QImage picture = button->icon().pixmap(16, 16).toImage();
            QVERIFY2(!picture.isNull(), qPrintable(button->toolTip()));
            QVERIFY2(pkHasInk(picture, picture.rect()), qPrintable(button->toolTip()));
        }
    }

    void disabledWithoutCollection()
    {
        c()->updateControlStatus(false);
        QVERIFY(!tree()->isEnabled());
        load({item("A", {0})});
        c()->updateControlStatus(false);
        QVERIFY(tree()->isEnabled());
    }

    // ---- Bad input ----

    void badInput()
    {
        // No category fields at all: empty menu, "All" alone.
        load({item("A", {0})});
        QVector<CDataFile::sdtype> &fields = data()->doc.fields;
        for (CDataFile::sdtype &f : fields) {
            if (f.type == CDataFile::DT_TAGS || f.type == CDataFile::DT_CATEGORY)
                f.type = CDataFile::DT_STRING;
        }
        tree()->updateMenu(data());
        QVERIFY(tree()->fieldActions.isEmpty());
        QCOMPARE(pkTreeLines(tree()->categoryTree), QStringList{"All"});
        tree()->OnSort(); // does nothing, opens nothing

        // No fields at all.
        data()->doc.fields.clear();
        tree()->updateMenu(data());
        QCOMPARE(pkTreeLines(tree()->categoryTree), QStringList{"All"});
    }

    void storedPositionOutOfRangeAndLongValues()
    {
        const QString longTitle(100000, QChar('w'));
        load({item(longTitle, {0, 99})});
        tree()->updateMenu(data());
        QCOMPARE(tree()->checkedFieldPos, 0);
        QCOMPARE(pkTreeLines(tree()->categoryTree),
                 QStringList({"All (1)", "Fiction (1): " + longTitle}));
        tree()->resize(120, 300);
        tree()->categoryTree->expandAll();
        tree()->grab();
    }
};

PK_TEST_MAIN(TestCategoryList)
#include "tst_categorylist.moc"
