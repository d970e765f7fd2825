// Columns of the item list: their visual order and widths as the collection
// stores them, moving and resizing them, the header's "Fields" menu with its
// alignment entries, sorting, the "Sorting" and "Sub Sorting" menus and a
// sub-sort that survives saving and reopening.
#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

#include "browsefixture.h"
#include "collection/datafile.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "dialogs/infodlgwin.h"
#include "browse/listwidget.h"
#include "widgets/mytablewidgetitem.h"
#include "mainwindow/pk.h"
#include "testenv.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

namespace {
// Titles of the visible columns, left to right.
QStringList visibleTitles(const CItemTable *table)
{
    // Walks the header by visual position and maps each to its logical index, since hiding and
    // header data go by logical index while a moved column changes its visual place alone.
    const QHeaderView *header = table->horizontalHeader();
    QStringList titles;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            titles << table->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return titles;
}

// Five items whose field order is sorted neither by title nor by year, with two pairs of equal
// years: d and c share 2001, b and a share 2000. A stable sort by year therefore gives e, b, a, d,
// c, while a sub-sort by title first gives e, a, b, c, d, so the tests can tell the two apart.
QList<sBrowseItem> yearsAndTitles()
{
    // Field order: d, b, c, a, e.
    const QList<QPair<QString, int>> entries = {
        {"d", 2001}, {"b", 2000}, {"c", 2001}, {"a", 2000}, {"e", 1999}};
    QList<sBrowseItem> items;
    for (const auto &entry : entries) {
        sBrowseItem item;
        item.title = entry.first;
        item.year = entry.second;
        items << item;
    }
    return items;
}

QStringList actionTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << action->text();
    return texts;
}

// Gives the text of the first checked action, or a null string if none is checked.
QString checkedText(const QList<QAction *> &actions)
{
    for (const QAction *action : actions) {
        if (action->isChecked())
            return action->text();
    }
    return QString();
}

// Returns nullptr when no text matches exactly. The tests trigger the result directly, so the text
// they pass must be one the menu really shows.
QAction *actionNamed(const QList<QAction *> &actions, const QString &text)
{
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
}

// Drives the item list of a real window through its table, header and controller, then checks both
// what is shown and what the collection stores. Each test gets a new window and a new five-item
// collection from init(), and the small accessors reach everything through m_window, so they work
// only between init() and cleanup(). Menu tests first have the controller build the menu and then
// trigger its actions. Sort tests compare the titles in column 0, top to bottom.
class TestColumns : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
    CVuzerized *c() const { return m_window->m_controller; }
    CItemTable *table() const { return c()->m_listWidget->m_table; }
    QHeaderView *header() const { return table()->horizontalHeader(); }
    QStringList titles() const { return pkColumnTexts(c(), 0); }
    int column(const char *id) const { return pkColumnOf(c(), QString::fromLatin1(id)); }

    // The collection with only the given fields shown, at these positions.
    void showOnly(const QList<QPair<QString, int>> &positions)
    {
        // A position of 0 means hidden. All fields are cleared first, so that fields not named in
        // the list disappear from the table.
        for (CDataFile::sdtype &field : c()->m_doc->fields)
            field.listPos = 0;
        // The result of the lookup is used as an index without a check, so the IDs passed in must
        // exist in the collection.
        for (const auto &entry : positions)
            c()->m_doc->fields[c()->m_dataFile->indexByFieldID(entry.first)].listPos = entry.second;
        // The positions were written straight into the fields, so the local data is generated
        // again before the list is rebuilt.
        c()->m_dataFile->genLocalData();
        // Cleared before the rebuild and not after it, so that a rebuild that wrongly marks the
        // collection as changed is noticed by the caller.
        c()->m_localRes->modified = false;
        c()->UpdateList(false);
    }

    // Builds a press at x, 5 pixels below the header's top edge. The tests hand it to the
    // controller's handler themselves, so it does not pass through Qt's event delivery.
    QMouseEvent headerPress(Qt::MouseButton button, int x) const
    {
        return QMouseEvent(QEvent::MouseButtonPress, QPointF(x, 5), QPointF(x, 5), button, button,
                           Qt::NoModifier);
    }

private slots:
    // QTestLib runs this before each test function and each data row, so no row sees the columns
    // or sorting of the one before. The scripts and the settings file are dealt with before the
    // window is created, because it may already use them while starting.
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        QFile::remove(PK::settingsFilePath());
        m_dir.reset(new QTemporaryDir);
        m_window.reset(pkMakeBrowseWindow());
        pkBuildBrowseCollection(c()->m_dataFile, yearsAndTitles(), m_dir->path());
        c()->UpdateList(false);
        // Filling the collection is not the change under test, so the flag starts as false.
        c()->m_localRes->modified = false;
    }
    // The window goes before the directory that holds its collection. The settings file is removed
    // last, so that anything written there while the window closes is gone too.
    void cleanup()
    {
        m_window.reset();
        m_dir.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    // ---- Order and widths as stored ----

    void visualOrderAndWidths_data()
    {
        QTest::addColumn<QStringList>("fields");   // "id=position"
        QTest::addColumn<QStringList>("expected"); // visible titles, left to right
        QTest::newRow("in field order")
            << QStringList({"title=1", "authors=2", "year=3"})
            << QStringList({"Title", "Authors", "Year"});
        // Positions are sorted by value: year 1, authors 2, tags 3, title 4.
        QTest::newRow("by position")
            << QStringList({"title=4", "authors=2", "year=1", "tags=3"})
            << QStringList({"Year", "Authors", "Tags", "Title"});
        // Title, Authors and Rating share position 5 and so fall back to their order in the field
        // list, after Year with 1.
        QTest::newRow("equal positions in field order")
            << QStringList({"title=5", "authors=5", "year=1", "rating=5"})
            << QStringList({"Year", "Title", "Authors", "Rating"});
        // Positions need not be consecutive, and a negative one still counts as shown, since 0
        // alone hides. The values sort as -7, 40, 100.
        QTest::newRow("gaps and a damaged negative position")
            << QStringList({"title=100", "kind=-7", "year=40"})
            << QStringList({"Kind", "Year", "Title"});
    }
    void visualOrderAndWidths()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        QList<QPair<QString, int>> positions;
        // Every shown field gets a width of its own, 60, 77, 94 and so on, so a width that ends up
        // on the wrong column is detected. The check below runs through the same sequence again.
        int width = 60;
        for (const QString &entry : fields) {
            const QStringList parts = entry.split(QLatin1Char('='));
            positions << qMakePair(parts.at(0), parts.at(1).toInt());
            c()->m_doc->fields[c()->m_dataFile->indexByFieldID(parts.at(0))].listWidth = width;
            width += 17;
        }
        showOnly(positions);
        QCOMPARE(visibleTitles(table()), expected);
        width = 60;
        for (const auto &entry : positions) {
            QCOMPARE(table()->columnWidth(column(qPrintable(entry.first))), width);
            width += 17;
        }
        // Building the table is no change of the collection.
        QVERIFY(!c()->m_localRes->modified);
        // The stored positions must stay as they were, for example 100, -7 and 40, and not be
        // renumbered to 1, 2, 3 by the rebuild.
        for (const auto &entry : positions)
            QCOMPARE(c()->m_doc->fields.at(c()->m_dataFile->indexByFieldID(entry.first)).listPos,
                     entry.second);
    }

    void allWidthsAtOnceAsOneByOne()
    {
        // The widths of a whole table (an open) are those each column gets
        // alone: stored widths scaled, bounded, never narrower than the title.
        const int count = table()->model()->columnCount();
        // The check of column 1 below needs at least two columns, and a third brings in an
        // ordinary stored width of 60.
        QVERIFY(count >= 3);
        for (const double scale : {1.0, 1.5, 0.0, -2.0}) {
            QVector<int> stored;
            // The four widths repeat over the columns: none, too narrow, ordinary and far too
            // wide. Column 1 always gets 5. The loop variable c hides the accessor c() here.
            for (int c = 0; c < count; ++c)
                stored << QVector<int>({0, 5, 60, 5000000}).at(c % 4);
            const QVector<int> widths = table()->shownColumnWidths(stored, scale);
            QCOMPARE(widths.size(), count);
            for (int c = 0; c < count; ++c)
                QCOMPARE(widths.at(c), table()->shownColumnWidth(c, stored.at(c), scale));
            QVERIFY(widths.at(1) > 5); // a title is wider than 5 pixels
        }
        // No stored widths give an empty result, not one default width for each column.
        QVERIFY(table()->shownColumnWidths({}, 1.0).isEmpty());
    }

    // ---- Moving and resizing ----

    void movingAColumn_data()
    {
        QTest::addColumn<QStringList>("shown");    // in position order
        QTest::addColumn<QStringList>("expected"); // "id=stored position" after the move
        QTest::newRow("neighbours")
            << QStringList({"title", "thumb", "authors", "year"})
            << QStringList({"year=1", "title=2", "thumb=3", "authors=4"});
        // The hidden thumb column keeps its slot, which counts.
        QTest::newRow("hidden column between")
            << QStringList({"title", "authors", "year", "tags"})
            << QStringList({"year=1", "title=2", "thumb=0", "authors=4", "tags=5"});
    }
    // A move renumbers the columns by visual place, starting from 1. In the second row the order
    // after the move is Year, Title, the hidden Thumb, Authors, Tags. Thumb takes up place 3 but
    // keeps its stored 0, so Authors gets 4 and Tags 5.
    void movingAColumn()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, expected);
        QList<QPair<QString, int>> positions;
        // Positions start at 1, because 0 would hide the first field.
        for (int i = 0; i < shown.size(); ++i)
            positions << qMakePair(shown.at(i), i + 1);
        showOnly(positions);
        // A current cell is set beforehand, so that the -1 expected for currentItem after the move
        // is a real change. The move itself takes visual indexes for both source and target, hence
        // the conversion from the logical column.
        table()->setCurrentCell(0, 0);
        // Drag the third visible column to the front.
        header()->moveSection(header()->visualIndex(column("year")), 0);
        for (const QString &entry : expected) {
            const QStringList parts = entry.split(QLatin1Char('='));
            QCOMPARE(c()->m_doc->fields.at(c()->m_dataFile->indexByFieldID(parts.at(0))).listPos,
                     parts.at(1).toInt());
            // The position is held twice, in the collection's field and in the local column list,
            // and the move must update both. The first is indexed by field, the second by table
            // column.
            QCOMPARE(c()->m_localRes->listColumns.at(column(qPrintable(parts.at(0)))).listPos,
                     parts.at(1).toInt());
        }
        QVERIFY(c()->m_localRes->modified);
        QCOMPARE(c()->m_localRes->currentItem, -1);
        // The next rebuild shows the new order.
        c()->UpdateList(true);
        QCOMPARE(visibleTitles(table()).first(), QStringLiteral("Year"));
        QCOMPARE(visibleTitles(table()).size(), shown.size());
    }

    void resizingAColumn()
    {
        const int year = column("year");
        header()->resizeSection(year, 150);
        // Field 3 is Year. Resizing the section through the header is enough to have the width
        // stored.
        QCOMPARE(c()->m_doc->fields.at(3).listWidth, 150);
        QVERIFY(c()->m_localRes->modified);
        // Narrower than the header allows (a header with a smaller minimum).
        c()->OnSectionResized(year, 150, 3);
        // The handler was called directly with 3, which a header with a larger minimum would not
        // report, and it stores 8 as the lower bound.
        QCOMPARE(c()->m_doc->fields.at(3).listWidth, 8);
        QCOMPARE(c()->m_localRes->listColumns.at(year).listWidth, 8);

        // Hiding (size 0) and hidden columns store nothing.
        table()->hideColumn(year);
        // Qt reports hiding a section as a resize to 0. Storing that would lose the width needed
        // when the column is shown again.
        QCOMPARE(c()->m_doc->fields.at(3).listWidth, 8);
        header()->resizeSection(year, 99);
        QCOMPARE(c()->m_doc->fields.at(3).listWidth, 8);

        // A header cell whose field is gone changes nothing.
        QVector<CDataFile::snames> ghosts = c()->m_localRes->listColumns;
        // 999 lies past the end of the field list and -1 before its start, so both bounds of the
        // index are covered.
        ghosts[column("kind")].fieldIndex = 999;
        table()->m_model->setContent(ghosts, {0, 1}, false);
        header()->resizeSection(column("kind"), 33);
        ghosts[column("kind")].fieldIndex = -1;
        table()->m_model->setContent(ghosts, {0, 1}, false);
        // A width other than the 33 used before, because Qt sends no signal when a section already
        // has the requested size.
        header()->resizeSection(column("kind"), 34);
        // Field 6 is Kind. It still has the 90 it began with, so neither 33 nor 34 was stored.
        QCOMPARE(c()->m_doc->fields.at(6).listWidth, 90);
    }

    // ---- The "Fields" menu ----

    void fieldsMenu()
    {
        CVuzerized *ctl = c();
        // Year starts centred and Tags hidden, so the menu must open with "Center" and Year
        // checked and Tags unchecked.
        ctl->m_doc->fields[3].columnAlign = 1;
        ctl->m_doc->fields[4].listPos = 0;
        ctl->m_dataFile->genLocalData();
        ctl->UpdateList(false);

        const int year = column("year");
        // Three pixels inside the section, so that the position resolves to the Year column.
        QMouseEvent left = headerPress(Qt::LeftButton, header()->sectionViewportPosition(year) + 3);
        ctl->OnGridMouseClick(&left);
        QVERIFY(!ctl->m_columnMenu);

        QMouseEvent right = headerPress(Qt::RightButton, header()->sectionViewportPosition(year) + 3);
        ctl->OnGridMouseClick(&right);
        QVERIFY(ctl->m_columnMenu);
        QCOMPARE(ctl->m_columnMenu->title(), QStringLiteral("Fields"));
        QVERIFY(ctl->m_columnMenu->isVisible());
        // Hiding closes the popup but keeps the menu object, so its actions can still be examined
        // and triggered.
        ctl->m_columnMenu->hide();
        QCOMPARE(ctl->m_columnMenu->styleSheet(), QStringLiteral("font-size: 12px;"));
        const QList<QAction *> entries = ctl->m_columnMenu->actions();
        QCOMPARE(entries.at(0)->menu(), ctl->m_alignMenu);
        QVERIFY(entries.at(1)->isSeparator());
        QCOMPARE(actionTexts(ctl->m_columnActions),
                 QStringList({"Title", "Thumb", "Authors", "Year", "Tags", "Rating", "Kind", "Date",
                              "Price", "Place", "Time", "Calc", "Pics"}));
        // Title cannot be hidden from the menu. The actions follow the field order, so index 3 is
        // Year and index 4 is Tags.
        QVERIFY(!ctl->m_columnActions.at(0)->isEnabled());
        QVERIFY(ctl->m_columnActions.at(1)->isEnabled());
        QVERIFY(ctl->m_columnActions.at(3)->isChecked());
        QVERIFY(!ctl->m_columnActions.at(4)->isChecked());

        // The order of the group matches the stored value: Left is 0, Center 1 and Right 2.
        const QList<QAction *> align = ctl->m_alignGroup->actions();
        QCOMPARE(actionTexts(align), QStringList({"Left", "Center", "Right"}));
        QCOMPARE(checkedText(align), QStringLiteral("Center"));

        // Right alignment: stored, and every cell made anew with it.
        align.at(2)->trigger();
        QCOMPARE(int(ctl->m_doc->fields.at(3).columnAlign), 2);
        QCOMPARE(table()->model()->index(0, year).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));

        // Hiding and showing fields.
        ctl->OnGridMouseClick(&right);
        ctl->m_columnMenu->hide();
        // Triggering a checkable action flips it, so the checked Year entry becomes unchecked and
        // its field is hidden.
        ctl->m_columnActions.at(3)->trigger(); // hide Year
        QVERIFY(table()->isColumnHidden(year));
        QCOMPARE(ctl->m_doc->fields.at(3).listPos, 0);
        ctl->m_columnActions.at(4)->trigger(); // show Tags
        QVERIFY(!table()->isColumnHidden(column("tags")));
        // A field shown again goes to the end. The place that Year has just given up is not
        // reused.
        QCOMPARE(ctl->m_doc->fields.at(4).listPos, 14); // one above the largest (13)
        QCOMPARE(table()->columnWidth(column("tags")), 90);
        // So far the table was changed in place. A rebuild from the stored positions must come to
        // the same result.
        ctl->UpdateList(true);
        QCOMPARE(visibleTitles(table()).last(), QStringLiteral("Tags"));
        QVERIFY(!visibleTitles(table()).contains(QStringLiteral("Year")));
    }

    void noFieldsMenu()
    {
        CVuzerized *ctl = c();
        // Beside the columns.
        const int beyond = header()->length() + 50;
        // Past the last section there is no column under the pointer, so no menu is created.
        QMouseEvent right = headerPress(Qt::RightButton, beyond);
        ctl->OnGridMouseClick(&right);
        QVERIFY(!ctl->m_columnMenu);
        // On a column whose field no longer exists.
        ctl->m_localRes->listColumns[0].fieldId = QStringLiteral("gone");
        // Only the local column's ID was changed. The controller has to find the field by that ID,
        // and without a match it opens no menu.
        QMouseEvent first = headerPress(Qt::RightButton, header()->sectionViewportPosition(0) + 2);
        ctl->OnGridMouseClick(&first);
        QVERIFY(!ctl->m_columnMenu);
    }

    void alignmentWithAFieldOutOfRange()
    {
        CVuzerized *ctl = c();
        QMouseEvent right = headerPress(Qt::RightButton, header()->sectionViewportPosition(0) + 2);
        ctl->OnGridMouseClick(&right);
        ctl->m_columnMenu->hide();
        // The entries carry their target in the action's data. 500 is far beyond the 13 fields, so
        // triggering "Right" must leave the alignment of the pressed Title column at 0.
        for (QAction *action : ctl->m_alignGroup->actions())
            action->setData(500);
        ctl->m_alignGroup->actions().at(2)->trigger();
        QCOMPARE(int(ctl->m_doc->fields.at(0).columnAlign), 0);
        QCOMPARE(table()->rowCount(), 5); // rebuilt all the same
    }

    // ---- Sorting ----

    void sortingMenus()
    {
        CVuzerized *ctl = c();
        ctl->OnGridMouseClicked(column("year"), Qt::DescendingOrder);
        ctl->slotSubSortingList(true);
        // Thirteen fields with two directions each make 26 entries. The sub-sort list has "No
        // Sorting" in front, which makes 27.
        QCOMPARE(ctl->m_sortActions.size(), 26);
        QCOMPARE(actionTexts(ctl->m_sortActions).mid(0, 4),
                 QStringList({"Title (A-Z)", "Title (Z-A)", "Thumb (A-Z)", "Thumb (Z-A)"}));
        QCOMPARE(ctl->m_subSortActions.size(), 27);
        QCOMPARE(ctl->m_subSortActions.first()->text(), QStringLiteral("No Sorting"));
        // An entry's code is the field's number counted from 1, negative for Z-A. Index 7 is the
        // second entry of field 3, Year, so its code is -4. Counting from 1 leaves 0 free for "No
        // Sorting" and gives the first field a sign.
        QCOMPARE(ctl->m_sortActions.at(7)->data().toInt(), -4);
        QCOMPARE(checkedText(ctl->m_sortActions), QStringLiteral("Year (Z-A)"));
        QCOMPARE(checkedText(ctl->m_subSortActions), QStringLiteral("No Sorting"));
        // With true the slot only builds the menus, and with false it also shows them, as the next
        // call does.
        QVERIFY(!ctl->m_sortingMenu->isVisible());

        // The stored sub-sort is checked; "true" only in exactly that form.
        ctl->m_doc->properties["subSortingId"] = QStringLiteral("title");
        ctl->m_doc->properties["subSortingIdAZ"] = QStringLiteral("true");
        ctl->slotSubSortingList(false);
        QVERIFY(ctl->m_sortingMenu->isVisible());
        ctl->m_sortingMenu->hide();
        QCOMPARE(checkedText(ctl->m_subSortActions), QStringLiteral("Title (A-Z)"));
        ctl->m_doc->properties["subSortingIdAZ"] = QStringLiteral("TRUE");
        ctl->slotSubSortingList(true);
        QCOMPARE(checkedText(ctl->m_subSortActions), QStringLiteral("Title (Z-A)"));
        // An ID that matches no field falls back to "No Sorting".
        ctl->m_doc->properties["subSortingId"] = QStringLiteral("nosuch");
        ctl->slotSubSortingList(true);
        QCOMPARE(checkedText(ctl->m_subSortActions), QStringLiteral("No Sorting"));

        // A "Sorting" entry sorts.
        actionNamed(ctl->m_sortActions, "Title (A-Z)")->trigger();
        QCOMPARE(titles(), QStringList({"a", "b", "c", "d", "e"}));
        QCOMPARE(header()->sortIndicatorSection(), 0);
        QVERIFY(ctl->m_localRes->modified);
    }

    // Rows equal in the sort column keep the sub-sort's order.
    void subSortIsStable()
    {
        CVuzerized *ctl = c();
        const int year = column("year");
        ctl->slotSubSortingList(true);
        actionNamed(ctl->m_subSortActions, "Title (A-Z)")->trigger();
        actionNamed(ctl->m_sortActions, "Year (A-Z)")->trigger();
        // The sub-sort puts the titles in the order a to e, then the stable sort by year moves e
        // (1999) to the front, followed by a, b (2000) and c, d (2001).
        QCOMPARE(titles(), QStringList({"e", "a", "b", "c", "d"}));
        QCOMPARE(ctl->m_doc->properties.value("subSortingId"), QStringLiteral("title"));
        QCOMPARE(ctl->m_doc->properties.value("subSortingIdAZ"), QStringLiteral("true"));
        QCOMPARE(ctl->m_subSortCode, 1);

        // A click on a header section sorts through the table and the handler.
        header()->setSortIndicator(year, Qt::DescendingOrder);
        // Descending order reverses the years but not the rows within a year: c still comes before
        // d. Simply reversing the list would give d, c, b, a, e.
        QCOMPARE(titles(), QStringList({"c", "d", "a", "b", "e"}));
        // The menu's checked "Sorting" entry is still Year (A-Z).
        actionNamed(ctl->m_subSortActions, "Title (Z-A)")->trigger();
        // Choosing a sub-sort applies the checked "Sorting" entry again after it, so the years are
        // ascending here although the header was last set to descending. Within a year the titles
        // now run from Z to A.
        QCOMPARE(titles(), QStringList({"e", "b", "a", "d", "c"}));
        QCOMPARE(ctl->m_doc->properties.value("subSortingIdAZ"), QString(""));

        // "No Sorting", then the year again: equal years keep their order.
        actionNamed(ctl->m_subSortActions, "No Sorting")->trigger();
        QCOMPARE(titles(), QStringList({"e", "b", "a", "d", "c"}));
        QCOMPARE(ctl->m_doc->properties.value("subSortingId"), QString(""));
        QCOMPARE(ctl->m_doc->properties.value("subSortingIdAZ"), QString(""));
        header()->setSortIndicator(year, Qt::DescendingOrder);
        // Without a sub-sort the rows are sorted from their present order e, b, a, d, c, so d
        // stays before c and b before a.
        QCOMPARE(titles(), QStringList({"d", "c", "b", "a", "e"}));
        QCOMPARE(ctl->m_subSortCode, 0);

        // A sub-sort on the sort column itself adds nothing to the primary sort.
        ctl->slotSubSortingList(true);
        // The menu has been built anew, so its checked "Sorting" entry now follows the header,
        // which is Year descending.
        actionNamed(ctl->m_subSortActions, "Year (Z-A)")->trigger();
        QCOMPARE(titles(), QStringList({"d", "c", "b", "a", "e"}));
        actionNamed(ctl->m_sortActions, "Year (A-Z)")->trigger();
        QCOMPARE(titles(), QStringList({"e", "b", "a", "d", "c"}));
    }

    void subSortSurvivesReopening()
    {
        CVuzerized *ctl = c();
        ctl->slotSubSortingList(true);
        actionNamed(ctl->m_subSortActions, "Title (Z-A)")->trigger();
        actionNamed(ctl->m_sortActions, "Year (Z-A)")->trigger();
        const QStringList sorted({"d", "c", "b", "a", "e"});
        QCOMPARE(titles(), sorted);
        ctl->m_dataFile->OnChectDBToUStaticID();
        QVERIFY(ctl->OnSaveDoc());
        // The state packs the sort into one number: the column in the low bits and 0x10000 for
        // descending.
        QCOMPARE(ctl->m_doc->sortState, 0x10000 | column("year"));

        // Reopened: the stored sort and sub-sort are applied again.
        ctl->OnGridMouseClicked(0, Qt::AscendingOrder); // any other order before
        // Makes sure the order really differs before the reopening, otherwise the check after it
        // would prove nothing.
        QVERIFY(titles() != sorted);
        // Cleared so that the sub-sort has to come back from the stored properties and not from
        // what the controller remembers.
        ctl->m_subSortCode = 0;
        ctl->OnOpenDoc(true);
        QCOMPARE(ctl->m_doc->items.size(), 5);
        QCOMPARE(titles(), sorted);
        // Applying the stored sort while opening is no change of the collection, unlike a sort
        // chosen from the menu.
        QVERIFY(!ctl->m_localRes->modified);
        ctl->slotSubSortingList(true);
        QCOMPARE(checkedText(ctl->m_sortActions), QStringLiteral("Year (Z-A)"));
        QCOMPARE(checkedText(ctl->m_subSortActions), QStringLiteral("Title (Z-A)"));
        // And the first row is current.
        QCOMPARE(ctl->m_listWidget->m_table->currentRow(), 0);
    }

    void storedSortBeyondTheColumns()
    {
        CVuzerized *ctl = c();
        // Column 999 does not exist, so the last column is taken instead, while the descending
        // flag is kept. The state read back names the column really used.
        ctl->applySortState(0x10000 | 999);
        QCOMPARE(header()->sortIndicatorSection(), table()->columnCount() - 1);
        QCOMPARE(header()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(ctl->sortIndicatorState(), 0x10000 | (table()->columnCount() - 1));
        // Without 0x10000 the sort is ascending, and 3 is the Year column.
        ctl->applySortState(3);
        QCOMPARE(titles(), QStringList({"e", "b", "a", "d", "c"}));
        // A rebuild keeps it.
        ctl->UpdateList(true);
        QCOMPARE(ctl->m_doc->sortState, 3);
        QCOMPARE(titles(), QStringList({"e", "b", "a", "d", "c"}));
    }

    // Hostile view state in the property map is read without harm.
    void hostileViewState()
    {
        CVuzerized *ctl = c();
        QMap<QString, QString> &props = ctl->m_doc->properties;
        props["subSortingId"] = QStringLiteral("[,]#\\0");
        props["subSortingIdAZ"] = QString(5000, QLatin1Char('x'));
        props["dataViewer"] = QStringLiteral("Thumbnail");
        props["details"] = QStringLiteral("Statistics");
        props["rew_author_name"] = QStringLiteral("TRUE");
        // In -1 all bits are set, so it holds the descending flag together with a column number
        // far beyond the table. The sort must end on the last column, as with 999 above.
        ctl->m_doc->sortState = -1;
        ctl->m_doc->categoryField = INT_MIN;
        ctl->m_doc->rowHeight = -77;
        QVERIFY(ctl->OnSaveDoc());
        ctl->OnOpenDoc(true);
        QCOMPARE(ctl->m_doc->items.size(), 5);
        // "Thumbnail" as the stored viewer does not switch to the cards, so the table stays in
        // view.
        QVERIFY(!ctl->cardsShown());
        QCOMPARE(header()->sortIndicatorSection(), table()->columnCount() - 1);
        ctl->slotSubSortingList(true);
        QCOMPARE(checkedText(ctl->m_subSortActions), QStringLiteral("No Sorting"));
        // The stored -77 is not taken over as a row height, and 64 is used instead.
        QCOMPARE(ctl->m_rowHeight, 64);
    }
};

PK_TEST_MAIN(TestColumns)
#include "tst_columns.moc"
