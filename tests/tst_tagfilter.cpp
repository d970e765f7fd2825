// The tag filter window: its tree of classification values with counts over
// the whole collection, what "Done" writes into the collection's tag filter
// (and so which items the list keeps), closing without a change, and the
// stored state across a save and reopen.
#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "browsefixture.h"
#include "categories/categorylist.h"
#include "collection/classificationentries.h"
#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/tagsdlg.h"
#include "dialogs/tagsdlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "testbuilders.h"
#include "testenv.h"
#include "windowtakeover.h"

namespace {
// The titles of the whole test library, in list order: what the list must show whenever the tag
// filter holds nothing back. It is filled before main() runs, so pkTagLibraryTitles() has to work
// without an application object.
const QStringList kAll = pkTagLibraryTitles();

// Finds a node by the field index kept under Qt::UserRole, not by its row. Fields that are no
// classification get no node, so row and field index differ. Returns null if the field has no
// node.
QTreeWidgetItem *nodeOf(QTreeWidget *tree, int field)
{
    for (int n = 0; n < tree->topLevelItemCount(); ++n) {
        // A node without this data would read as 0 and so pass for field 0, because toInt() on an
        // empty variant gives 0.
        if (tree->topLevelItem(n)->data(0, Qt::UserRole).toInt() == field)
            return tree->topLevelItem(n);
    }
    return nullptr;
}

// Accepts the null that nodeOf() may return and gives an empty list for it, so a missing node
// shows up as a failed comparison instead of a crash.
QStringList childTexts(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int c = 0; node && c < node->childCount(); ++c)
        texts << node->child(c)->text(0);
    return texts;
}

// Checks exactly the entries of field whose stored text is listed.
void checkStored(QTreeWidget *tree, int field, const QStringList &stored)
{
    QTreeWidgetItem *node = nodeOf(tree, field);
    // A failed check leaves only this helper. The calling test is marked as failed but goes on to
    // its next line.
    QVERIFY(node);
    for (int c = 0; c < node->childCount(); ++c) {
        QTreeWidgetItem *entry = node->child(c);
        // Every entry is set, one way or the other, so marks that came from a stored filter are
        // cleared as well. The match uses the text under Qt::UserRole, which has no count:
        // "Fiction", not "Fiction (2)".
        entry->setCheckState(0, stored.contains(entry->data(0, Qt::UserRole).toString())
                                    ? Qt::Checked
                                    : Qt::Unchecked);
    }
}
}

// Two kinds of test share this class. Some go through the browse window that init() makes anew,
// with its library of five items, and drive the tag window by its button. The others build a
// CDataFile of their own and open CTagsDlgWin on it directly, which lets them choose fields, sizes
// and damaged values.
class TestTagFilter : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    // How many tag windows were taken over during the last runWindow(), which resets it and
    // compares it with 1.
    int m_runs = 0;
    CVuzerized *c() const { return m_window->m_controller; }
    QStringList titles() const { return pkColumnTexts(c(), 0); }
    int field(const char *id) const
    {
        // Tests name fields by ID and turn them into positions here. An unknown ID gives -1, which
        // must not be used as an index into the fields.
        return c()->m_dataFile->indexByFieldID(QString::fromLatin1(id));
    }

    // Runs the window through the "Tags Filter" button; act works on the
    // window in place of the user.
    void runWindow(const std::function<void(CTagsDlg *)> &act)
    {
        m_runs = 0;
        // The takeover has to be in place before the click, since the window is opened and dealt
        // with inside that click: m_runs is compared directly after it.
        pkTakeOverWindows<CTagsDlgWin>(
            [act](CTagsDlgWin *win) {
                // The counts are made on a worker; the user waits for them.
                PK_TRY_WORK_VERIFY(win->m_dlg->countsShown());
                act(win->m_dlg);
            },
            &m_runs);
        c()->m_btnTagsFilter->click();
        // Without this check a window that never opened would let the test pass, as none of the
        // checks inside act would have run.
        QCOMPARE(m_runs, 1);
        QVERIFY(!c()->m_busy);
    }

private slots:
    // Runs before each test and each data row, so no row sees the filter that an earlier one left
    // in the collection.
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        // Removed before the window is made, so that settings left by an earlier run cannot shape
        // the new one.
        QFile::remove(PK::settingsFilePath());
        m_window.reset(pkMakeBrowseWindow());
        pkBuildBrowseCollection(c()->m_dataFile, pkTagLibrary());
        c()->UpdateList(false);
        c()->updateControlStatus(false);
        // Building the collection must not count as a change: done() later checks that the
        // modified mark is still off after the filter was applied.
        c()->m_localRes->modified = false;
    }
    void cleanup()
    {
        // The window goes before the scripts are cleared and the settings file is deleted, so
        // whatever it still writes on its way out does not stay behind for the next test.
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    // One node per classification field; an entry per held value with its
    // count, "Uncategorized" last; counts ignore the active tag filter.
    void tree()
    {
        QVERIFY(c()->m_btnTagsFilter->isEnabled());
        CDataFile::sdoc *doc = c()->m_doc;
        // A filter takes effect through two switches, one for the collection and one for the
        // field, together with the field's list of values. All three are set by hand here, as no
        // window has run yet.
        doc->tagFilterOn = true;
        doc->fields[field("tags")].tagFilterOn = true;
        doc->fields[field("tags")].tagFilterValues = QStringList({"Poetry"});
        c()->UpdateList(true);
        // Confirms that the filter really hides three of the five items. Only then do the full
        // counts below show that the window ignores it.
        QCOMPARE(titles(), QStringList({"Odes", "Mixed"}));
        runWindow([this](CTagsDlg *dlg) {
            QCOMPARE(dlg->tagTree->topLevelItemCount(), 2);
            QTreeWidgetItem *tags = nodeOf(dlg->tagTree, field("tags"));
            QVERIFY(tags);
            // The entries follow the field's value list, not the alphabet. The counts add up to 6
            // for 5 items because an item with two tags counts under both.
            QCOMPARE(childTexts(tags), QStringList({"Fiction (2)", "Science Fiction (1)",
                                                    "Poetry (2)", "Uncategorized (1)"}));
            // One checked entry out of four makes the node partly checked, and a node with marks
            // opens expanded. The other field has no marks, so its node is unchecked and stays
            // closed.
            QCOMPARE(tags->checkState(0), Qt::PartiallyChecked);
            QVERIFY(tags->isExpanded());
            QCOMPARE(tags->child(2)->checkState(0), Qt::Checked);
            QTreeWidgetItem *kind = nodeOf(dlg->tagTree, field("kind"));
            QVERIFY(kind);
            QCOMPARE(childTexts(kind),
                     QStringList({"Novel (2)", "Verse (1)", "Uncategorized (2)"}));
            // The data of an entry holds the bare text without the count. That is what
            // checkStored() compares with and what ends up in the stored filter.
            QCOMPARE(kind->child(2)->data(0, Qt::UserRole).toString(),
                     QString("Uncategorized"));
            QCOMPARE(kind->checkState(0), Qt::Unchecked);
            QVERIFY(!kind->isExpanded());
            pkSaveShot(dlg->window(), "tagfilter.png");
        });
        // Closed without "Done": nothing changed.
        QVERIFY(doc->tagFilterOn);
        QCOMPARE(titles(), QStringList({"Odes", "Mixed"}));
    }

    // For each classification field the window counts what the category
    // tree counts for it: the same entries with the same numbers.
    void countsEqualTheCategoryTree()
    {
        CCategoryList *list = c()->m_categoryList;
        QStringList windowEntries;
        QStringList treeEntries;
        for (const char *id : {"tags", "kind"}) {
            // The menu is updated and the action looked up afresh for each field, so no action
            // pointer is carried from one pass to the next.
            list->updateMenu(c()->m_dataFile);
            const QString title = c()->m_dataFile->doc.fields.at(field(id)).title;
            QAction *action = nullptr;
            // The actions carry the field's title as their text, so the title is the link from a
            // field ID to its action.
            for (QAction *candidate : qAsConst(list->fieldActions))
                if (candidate->text() == title)
                    action = candidate;
            QVERIFY2(action, id);
            action->setChecked(true);
            list->OnCatChange();
            // Selecting a category field can start work on the list. The tree is read only after
            // that has finished.
            PK_TRY_WORK_VERIFY(!c()->hasPendingListWork());
            const QAbstractItemModel *model = list->categoryTree->model();
            // The model has a single root with the total, "All (5)"; the entries of the field are
            // its children.
            const QModelIndex root = model->index(0, 0);
            QCOMPARE(root.data().toString(), QStringLiteral("All (5)"));
            for (int k = 0; k < model->rowCount(root); ++k)
                treeEntries << QString::fromLatin1(id) + ": " + model->index(k, 0, root).data().toString();
            // The ID in front of each text keeps the fields apart: "Uncategorized" occurs in both,
            // with 1 item for tags and 2 for kind.
            runWindow([&](CTagsDlg *dlg) {
                for (const QString &text : childTexts(nodeOf(dlg->tagTree, field(id))))
                    windowEntries << QString::fromLatin1(id) + ": " + text;
            });
        }
        // Only entries and numbers are compared here, so both lists are sorted; the order of the
        // entries is checked in tree().
        windowEntries.sort();
        treeEntries.sort();
        // Fiction, Science Fiction, Poetry, Novel, Verse and twice Uncategorized.
        QCOMPARE(treeEntries.size(), 7);
        QCOMPARE(windowEntries, treeEntries);
    }

    // Tag positions from a damaged file (repeated, negative, far past the
    // values) count once where they name a value and nowhere else.
    void damagedTagPositions()
    {
        const int tags = field("tags");
        CDataFile::slinedata *item = c()->m_doc->items.first();
        CDataFile::SDTCategorySet *set = item->values[tags].categorySet();
        QVERIFY(set);
        // Written straight into the item, as reading a damaged file would leave it. Of these five
        // positions only 0 names a value, and it must add 1 to "Fiction", not 3.
        set->indexes = QList<int>({0, 0, -5, 2000000000, 0});
        // The expected number is counted after the damage was done, so it is right whether or not
        // the first item held "Fiction" before.
        int fiction = 0;
        for (const CDataFile::slinedata *it : qAsConst(c()->m_doc->items)) {
            const CDataFile::SDTCategorySet *s = it->values[tags].categorySet();
            if (s && s->indexes.contains(0))
                ++fiction;
        }
        runWindow([this, tags, fiction](CTagsDlg *dlg) {
            QCOMPARE(childTexts(nodeOf(dlg->tagTree, tags)).first(),
                     QStringLiteral("Fiction (%1)").arg(fiction));
        });
    }

    void done_data()
    {
        // "tags" and "kind" list the entries to check in each field. The other columns are
        // expectations: the collection's switch, the stored part of the tags field, and the titles
        // left in the list. A stored part reads switch, "[|]", then the values joined by "[,]".
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("kind");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("tagsState");
        QTest::addColumn<QStringList>("listed");
        // All four entries of the tags field, "Uncategorized" included. Checking them all
        // restricts nothing, so the result must equal checking none.
        const QStringList every = {"Fiction", "Science Fiction", "Poetry", "Uncategorized"};
        QTest::newRow("nothing checked") << QStringList() << QStringList() << false
                                         << "false[|]" << kAll;
        QTest::newRow("all values checked stores nothing")
            << every << QStringList() << false << "false[|]" << kAll;
        QTest::newRow("Uncategorized alone") << QStringList({"Uncategorized"}) << QStringList()
                                             << true << "true[|]Uncategorized"
                                             << QStringList({"Bare"});
        // Values within one field widen the choice: "Fiction" or "Poetry" keeps three items, and
        // the one that holds both is listed once.
        QTest::newRow("two values") << QStringList({"Fiction", "Poetry"}) << QStringList()
                                    << true << "true[|]Fiction[,]Poetry"
                                    << QStringList({"Emma", "Odes", "Mixed"});
        // Fields narrow each other. Tags alone would keep Emma, Odes and Mixed, kind alone Mixed
        // and Bare; only Mixed is in both.
        QTest::newRow("two fields must both hold")
            << QStringList({"Fiction", "Poetry"}) << QStringList({"Uncategorized"}) << true
            << "true[|]Fiction[,]Poetry" << QStringList({"Mixed"});
        // The collection's switch goes on because of kind, while the part of the tags field stays
        // off: the two are decided separately.
        QTest::newRow("category uncategorized only")
            << QStringList() << QStringList({"Uncategorized"}) << true << "false[|]"
            << QStringList({"Mixed", "Bare"});
    }

    void done()
    {
        QFETCH(QStringList, tags);
        QFETCH(QStringList, kind);
        QFETCH(bool, switchOn);
        QFETCH(QString, tagsState);
        QFETCH(QStringList, listed);
        runWindow([&](CTagsDlg *dlg) {
            // Both fields are marked before "Done", since that one click ends the window and
            // stores the marks of the whole tree.
            checkStored(dlg->tagTree, field("tags"), tags);
            checkStored(dlg->tagTree, field("kind"), kind);
            dlg->m_doneButton->click();
        });
        CDataFile::sdoc *doc = c()->m_doc;
        QCOMPARE(doc->tagFilterOn, switchOn);
        // The state is kept twice, as the live flag and as text in the properties, and both have
        // to agree.
        QCOMPARE(doc->properties.value("tagFilterEna"),
                 switchOn ? QString("true") : QString("false"));
        // There is one part for each field of the collection, not just for the classification
        // fields. That is why a field index can pick its part.
        const QStringList parts = doc->properties.value("filterEnaAndVal").split('#');
        QCOMPARE(parts.size(), doc->fields.size());
        QCOMPARE(parts.at(field("tags")), tagsState);
        QCOMPARE(titles(), listed);
        // The command leaves the modified mark to the next change.
        QVERIFY(!c()->m_localRes->modified);
        // The button shows the state of the filter, so its own toggling by the click must not
        // leave it checked when the filter is off.
        QCOMPARE(c()->m_btnTagsFilter->isChecked(), switchOn);
    }

    // "Clear" unchecks everything; with "Done" the filter goes off.
    void clearThenDone()
    {
        CDataFile::sdoc *doc = c()->m_doc;
        doc->tagFilterOn = true;
        doc->fields[field("tags")].tagFilterOn = true;
        // "Gone" is no value of the field and has no entry that could be unchecked, yet it has to
        // vanish from the stored values too.
        doc->fields[field("tags")].tagFilterValues = QStringList({"Poetry", "Gone"});
        runWindow([](CTagsDlg *dlg) {
            dlg->m_clearButton->click();
            for (int n = 0; n < dlg->tagTree->topLevelItemCount(); ++n)
                QCOMPARE(dlg->tagTree->topLevelItem(n)->checkState(0), Qt::Unchecked);
            dlg->m_doneButton->click();
        });
        QVERIFY(!doc->tagFilterOn);
        QVERIFY(doc->fields[field("tags")].tagFilterValues.isEmpty());
        QCOMPARE(titles(), kAll);
    }

    // Checked boxes are forgotten when the window is closed by its title bar.
    void closeChangesNothing()
    {
        runWindow([this](CTagsDlg *dlg) {
            checkStored(dlg->tagTree, field("tags"), {"Poetry"});
            // Closes the top-level window that holds the dialog, which takes the same way as its
            // title bar button and goes past "Done".
            dlg->window()->close();
        });
        QVERIFY(!c()->m_doc->tagFilterOn);
        QVERIFY(!c()->m_doc->fields[field("tags")].tagFilterOn);
        QCOMPARE(titles(), kAll);
    }

    // Applies a filter, saves, opens the file again and expects the same filter in the data, in
    // the list and in the window's marks.
    void survivesSaveAndReopen()
    {
        QTemporaryDir dir;
        // Sends the save into the temporary folder, which must live until the reopened collection
        // has been checked.
        c()->m_dataFile->folder = dir.path();
        runWindow([this](CTagsDlg *dlg) {
            checkStored(dlg->tagTree, field("tags"), {"Poetry", "Uncategorized"});
            dlg->m_doneButton->click();
        });
        QVERIFY(c()->OnSaveDoc());
        c()->OnOpenDoc(true);
        // The document is fetched through the controller again after reopening; a pointer taken
        // before that might no longer be the current one.
        QCOMPARE(c()->m_doc->items.size(), 5);
        QVERIFY(c()->m_doc->tagFilterOn);
        QCOMPARE(c()->m_doc->fields[field("tags")].tagFilterValues,
                 QStringList({"Poetry", "Uncategorized"}));
        // The two items with "Poetry" plus "Bare", the one without a tag.
        QCOMPARE(titles(), QStringList({"Odes", "Mixed", "Bare"}));
        // And the window shows the stored marks again.
        runWindow([this](CTagsDlg *dlg) {
            QTreeWidgetItem *tags = nodeOf(dlg->tagTree, field("tags"));
            QCOMPARE(tags->checkState(0), Qt::PartiallyChecked);
            QCOMPARE(tags->child(2)->checkState(0), Qt::Checked);
            QCOMPARE(tags->child(3)->checkState(0), Qt::Checked);
        });
    }


    // The counts of a larger collection against a plain count per value:
    // Tags by position (repeated names counted apart, an item once per
    // position), Category and Fixed Category by text, items without a value
    // under "Uncategorized" (an empty node shows nothing).
    void countsMatchAPlainCount_data()
    {
        QTest::addColumn<int>("items");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("many") << 2500;
    }
    // Works without the main window: fills a collection with repeatable random values, counts it
    // here in the simplest way and compares the result with the texts of the window's tree.
    void countsMatchAPlainCount()
    {
        QFETCH(int, items);
        CAppSettings settings(nullptr);
        CDataFile file(nullptr, &settings);
        file.doc.fields << makeTitledField(CDataFile::DT_STRING, "Title", "title");
        // "A" stands at positions 0 and 2. Tags are held by position, so these are two entries
        // with counts of their own.
        file.doc.fields << makeTitledField(CDataFile::DT_TAGS, "Genre", "genre",
                                           {"A", "B", "A", "C"});
        file.doc.fields << makeTitledField(CDataFile::DT_CATEGORY, "Shelf", "shelf", {"top"});
        file.doc.fields << makeTitledField(CDataFile::DT_FIXEDCATEGORY, "Kind", "kind",
                                           {"x", "y"});
        // Gives the default line one value for each field, so it can only come after the fields
        // were added.
        file.construcDataLine(file.doc.defaultLine);
        // A fixed start value makes every run build the same items, so a failure can be repeated.
        quint32 seed = 7;
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after a few steps, so the lowest eight are
            // dropped. range must be above 0, as it is the divisor.
            return int((seed >> 8) % quint32(range));
        };
        const QStringList shelves = {"", "top", "low", "mid", "low"};
        const QStringList kinds = {"", "x", "y", "z"};
        for (int i = 0; i < items; ++i) {
            CDataFile::slinedata *item = new CDataFile::slinedata;
            file.construcDataLine(item);
            const int tags = next(4);
            for (int k = 0; k < tags; ++k)
                item->values[1].categorySet()->indexes << next(6) - 1; // -1 and 4 name nothing
            *item->values[2].text() = shelves.at(next(shelves.size()));
            *item->values[3].text() = kinds.at(next(kinds.size()));
            file.doc.items << item;
        }
        // The plain count, entry by entry.
        QMap<QString, int> genre;
        QMap<QString, int> shelf;
        QMap<QString, int> kind;
        const QVector<QString> genres = file.doc.fields.at(1).values;
        for (const CDataFile::slinedata *item : qAsConst(file.doc.items)) {
            const QList<int> &held = item->values.at(1).categorySet()->indexes;
            // Only a list without positions counts as "Uncategorized". An item that holds nothing
            // but -1 or 4 is not empty and names no value either, so it is counted nowhere.
            if (held.isEmpty())
                ++genre[QStringLiteral("Uncategorized")];
            // The position becomes part of the key, as in "A@0" and "A@2", to keep the equal names
            // apart. contains() counts an item once even if it repeats a position.
            for (int pos = 0; pos < genres.size(); ++pos) {
                if (held.contains(pos))
                    ++genre[genres.at(pos) + QLatin1Char('@') + QString::number(pos)];
            }
            const QString s = *item->values.at(2).text();
            ++shelf[s.isEmpty() ? QStringLiteral("Uncategorized") : s];
            const QString k = *item->values.at(3).text();
            ++kind[k.isEmpty() ? QStringLiteral("Uncategorized") : k];
        }
        // Turns a count into the texts the tree should show, in the given order: "A@2" with a
        // count of 5 becomes "A (5)". Entries with a count of 0 are left out, as they are in the
        // window.
        auto shown = [](const QMap<QString, int> &counts, const QStringList &order) {
            QStringList texts;
            for (const QString &entry : order) {
                if (counts.value(entry) > 0)
                    texts << entry.section(QLatin1Char('@'), 0, 0)
                                 + QStringLiteral(" (%1)").arg(counts.value(entry));
            }
            return texts;
        };

        CTagsDlgWin win(&file, &settings, nullptr);
        // Until the counts are there, nothing can be applied.
        QVERIFY(!win.m_dlg->countsShown());
        QVERIFY(!win.m_dlg->m_doneButton->isEnabled());
        QVERIFY(!win.m_dlg->m_clearButton->isEnabled());
        PK_TRY_WORK_VERIFY(win.m_dlg->countsShown());
        QVERIFY(win.m_dlg->m_doneButton->isEnabled());
        QTreeWidget *tree = win.m_dlg->tagTree;
        // Three nodes for four fields: the title is no classification field. With no items the
        // nodes are still there, but without children.
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(childTexts(nodeOf(tree, 1)),
                 shown(genre, {"A@0", "B@1", "A@2", "C@3", "Uncategorized"}));
        // Category: the value list and the held texts, sorted.
        QCOMPARE(childTexts(nodeOf(tree, 2)),
                 shown(shelf, {"low", "mid", "top", "Uncategorized"}));
        // Fixed Category: its list only; other texts count nowhere.
        QCOMPARE(childTexts(nodeOf(tree, 3)), shown(kind, {"x", "y", "Uncategorized"}));
    }

    // The category tree and the tag window group one collection alike: for
    // every classification field the same entries with the same counts.
    void sameGroupingAsTheCategoryTree_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::newRow("repeated and empty values") << "made";
        QTest::newRow("standard book collection") << "standard";
        QTest::newRow("shipped sample") << "sample";
    }
    // Both views are built on the same data and compared field by field. There is no separate
    // expected count here, only the demand that the two agree.
    void sameGroupingAsTheCategoryTree()
    {
        QFETCH(QString, collection);
        QTemporaryDir dir;
        CAppSettings settings(nullptr);
        CDataFile file(nullptr, &settings);
        quint32 seed = 11;
        auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % quint32(range));
        };
        if (collection == QLatin1String("made")) {
            // Repeated names in the lists, an empty list entry, positions
            // repeated and out of range, empty and unlisted texts.
            file.doc.fields << makeTitledField(CDataFile::DT_STRING, "Title", "title");
            file.doc.fields << makeTitledField(CDataFile::DT_TAGS, "Genre", "genre",
                                               {"A", "B", "A", ""});
            file.doc.fields << makeTitledField(CDataFile::DT_CATEGORY, "Shelf", "shelf",
                                               {"top", "top", ""});
            file.doc.fields << makeTitledField(CDataFile::DT_FIXEDCATEGORY, "Kind", "kind",
                                               {"x", "", "y", "x"});
            file.construcDataLine(file.doc.defaultLine);
            // A single blank is not an empty text. The comparison does not say how it should be
            // grouped, only that both views do it alike.
            const QStringList shelves = {"", "top", "low", "mid", " "};
            const QStringList kinds = {"", "x", "y", "z"};
            for (int i = 0; i < 300; ++i) {
                CDataFile::slinedata *item = new CDataFile::slinedata;
                file.construcDataLine(item);
                *item->values[0].text() = QStringLiteral("Item %1").arg(i);
                const int held = next(5);
                for (int k = 0; k < held; ++k)
                    item->values[1].categorySet()->indexes << next(7) - 1;
                *item->values[2].text() = shelves.at(next(shelves.size()));
                *item->values[3].text() = kinds.at(next(kinds.size()));
                file.doc.items << item;
            }
        } else if (collection == QLatin1String("standard")) {
            constructBaseFile(&file, QStringLiteral("Books"), QImage(),
                              pkTestDataFolder() + QStringLiteral("images/"));
            file.construcDataLine(file.doc.defaultLine);
            for (int i = 0; i < 200; ++i) {
                CDataFile::slinedata *item = new CDataFile::slinedata;
                file.construcDataLine(item);
                for (int f = 0; f < file.doc.fields.size(); ++f) {
                    const CDataFile::sdtype &field = file.doc.fields.at(f);
                    // The collection comes from the program's own construction of a base file, so
                    // the fields are found by type instead of by fixed positions.
                    if (!CClassificationEntries::isClassification(field.type))
                        continue;
                    // A field held as a set of positions gives a set here; the others give null
                    // and are filled as text in the other branch.
                    if (SDTCategorySet *set = item->values[f].categorySet()) {
                        const int held = next(4);
                        for (int k = 0; k < held; ++k)
                            set->indexes << next(qMax(1, field.values.size()));
                    } else if (QString *text = item->values[f].text()) {
                        // Two picks more than there are values: with 3 values, 0 to 2 take one
                        // from the list, 3 gives an empty text and 4 a text that is not in the
                        // list.
                        const int pick = next(field.values.size() + 2);
                        *text = pick < field.values.size() ? field.values.at(pick)
                                : pick == field.values.size() ? QString("")
                                                              : QStringLiteral("Own %1").arg(next(3));
                    }
                }
                file.doc.items << item;
            }
        } else {
            QVERIFY(loadCollection(file, pkTestDataFolder() + QStringLiteral("samples/Classic Books.qvd")));
            QVERIFY(!file.doc.items.isEmpty());
        }

        // Positions of the classification fields in field order. The category list's actions come
        // in the same order, so one index serves both in the loop below.
        QVector<int> grouped;
        for (int f = 0; f < file.doc.fields.size(); ++f) {
            if (CClassificationEntries::isClassification(file.doc.fields.at(f).type))
                grouped << f;
        }
        QVERIFY(!grouped.isEmpty());

        CTagsDlgWin win(&file, &settings, nullptr);
        PK_TRY_WORK_VERIFY(win.m_dlg->countsShown());
        CCategoryList list(&settings, nullptr);
        list.updateMenu(&file);
        QCOMPARE(list.fieldActions.size(), grouped.size());
        int entries = 0;
        for (int pos = 0; pos < grouped.size(); ++pos) {
            list.fieldActions.at(pos)->setChecked(true);
            list.OnCatChange();
            const QAbstractItemModel *model = list.categoryTree->model();
            const QModelIndex all = model->index(0, 0);
            // The root shows the number of items, not the sum of its entries, which can be larger
            // for tags.
            QCOMPARE(all.data().toString(), QStringLiteral("All (%1)").arg(file.doc.items.size()));
            QStringList tree;
            for (int k = 0; k < model->rowCount(all); ++k)
                tree << model->index(k, 0, all).data().toString();
            QStringList window = childTexts(nodeOf(win.m_dlg->tagTree, grouped.at(pos)));
            tree.sort();
            window.sort();
            QCOMPARE(window, tree);
            entries += tree.size();
        }
        // Guards against two empty views that would agree on nothing: there must be more entries
        // than fields.
        QVERIFY(entries > grouped.size());
        if (collection == QLatin1String("made")) {
            // A repeated list entry shows the items of its first copy; an
            // empty list entry shows none (they are "Uncategorized").
            const QStringList kind = childTexts(nodeOf(win.m_dlg->tagTree, 3));
            // The list is "x", "", "y", "x". The empty entry is not shown, which leaves x, y, x
            // and "Uncategorized"; the unlisted "z" appears nowhere.
            QCOMPARE(kind.size(), 4);
            QCOMPARE(kind.at(0), kind.at(2));
            QVERIFY(kind.at(0).startsWith(QStringLiteral("x (")));
            QVERIFY(kind.at(1).startsWith(QStringLiteral("y (")));
            QVERIFY(kind.at(3).startsWith(QStringLiteral("Uncategorized (")));
        }
    }

    // Closing the window while it still counts stops the count; the
    // collection and its filter stay as they were.
    void closedWhileCounting()
    {
        CAppSettings settings(nullptr);
        CDataFile file(nullptr, &settings);
        file.doc.fields << makeTitledField(CDataFile::DT_TAGS, "Genre", "genre", {"A"});
        file.construcDataLine(file.doc.defaultLine);
        // Enough items that a count is likely to be still under way when the window closes right
        // after it was made.
        for (int i = 0; i < 20000; ++i) {
            CDataFile::slinedata *item = new CDataFile::slinedata;
            file.construcDataLine(item);
            item->values[0].categorySet()->indexes << 0;
            file.doc.items << item;
        }
        // Each window is destroyed at the end of its pass, and the next one starts a new count on
        // the same items. A count that outlived its window would then meet the following one, or
        // the end of the collection.
        for (int run = 0; run < 3; ++run) {
            CTagsDlgWin win(&file, &settings, nullptr);
            win.close();
        }
        QVERIFY(!file.doc.tagFilterOn);
        QCOMPARE(file.doc.items.size(), 20000);
    }

    // Without classification fields: an empty tree, "Done" switches off;
    // a value no item holds leaves its field node empty.
    void badInput()
    {
        CAppSettings settings(nullptr);
        CDataFile file(nullptr, &settings);
        file.doc.fields << makeTitledField(CDataFile::DT_STRING, "Title", "title");
        file.doc.tagFilterOn = true;
        {
            CTagsDlgWin win(&file, &settings, nullptr);
            PK_TRY_WORK_VERIFY(win.m_dlg->countsShown());
            QCOMPARE(win.m_dlg->tagTree->topLevelItemCount(), 0);
            // Called directly, not through a button. With no node to go through it must still
            // switch the filter off.
            win.m_dlg->OnNone();
        }
        QVERIFY(!file.doc.tagFilterOn);

        // The first window is gone by now, since its block has ended; the fields must not change
        // under an open one.
        file.doc.fields << makeTitledField(CDataFile::DT_TAGS, "Genre", "genre", {"A"});
        {
            CTagsDlgWin win(&file, &settings, nullptr);
            PK_TRY_WORK_VERIFY(win.m_dlg->countsShown());
            QCOMPARE(win.m_dlg->tagTree->topLevelItemCount(), 1);
            QCOMPARE(win.m_dlg->tagTree->topLevelItem(0)->childCount(), 0);
            // A stale field index in a node is skipped.
            win.m_dlg->tagTree->topLevelItem(0)->setData(0, Qt::UserRole, 7);
            win.m_dlg->OnNone();
        }
        QVERIFY(!file.doc.tagFilterOn);
        // No collection at all.
        CTagsDlgWin none(nullptr, &settings, nullptr);
        // With a null collection there are no counts to wait for, so the call comes at once and
        // must not touch any data.
        none.m_dlg->OnNone();
        QCOMPARE(none.m_dlg->tagTree->topLevelItemCount(), 0);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
PK_TEST_MAIN(TestTagFilter)
#include "tst_tagfilter.moc"
