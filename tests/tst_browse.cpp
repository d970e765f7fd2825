// The item list of the main window: what each field type shows and sorts by,
// the full rebuild and single rows, the views and the zoom sliders, and the
// current item and the selection kept in step with the item pane.
#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointF>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QTreeView>

#include <climits>
#include <memory>

#include "settings/appsettings.h"
#include "browsefixture.h"
#include "collection/datafile.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "widgets/mytablewidgetitem.h"
#include "categories/categorylist.h"
#include "categories/categorymodel.h"
#include "widgets/fastsearch.h"
#include "mainwindow/pk.h"
#include "testenv.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

namespace {
// Rating cells are expected as a run of this character, one per point, so the rating 3 row expects
// QString(3, kStar) and rating 0 an empty text.
const QChar kStar(0x2605);

// Stores a value given as a QVariant into the item's field, by field type.
void storeValue(CDataFile *data, CDataFile::slinedata *item, int field, const QVariant &value)
{
    // A reference into the item itself, so the writes below change the collection's own data. The
    // list is not told: a test calls UpdateList() afterwards to see the new value in a cell.
    CFieldValue &v = item->values[field];
    switch (data->doc.fields.at(field).type) {
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
        *v.text() = value.toString();
        break;
    // Date and time share the integer slot as packed numbers. A date is (year << 16) | (month <<
    // 8) | day, a time (hour << 16) | (minute << 8), which keeps plain integer order the same as
    // order in time.
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_RATING:
    case CDataFile::DT_DATE:
    case CDataFile::DT_TIME:
        *v.integer() = value.toInt();
        break;
    case CDataFile::DT_NUMBER:
        *v.number() = value.toDouble();
        break;
    // Tags are stored as positions in the field's list of tag names, not as names. Nothing is
    // checked here, so the data rows can plant positions that do not exist, such as -1 or 1000000.
    case CDataFile::DT_TAGS: {
        QList<int> indexes;
        for (const QVariant &i : value.toList())
            indexes << i.toInt();
        v.categorySet()->indexes = indexes;
        break;
    }
    case CDataFile::DT_AUTHORS:
        v.stringList()->names = value.toStringList();
        break;
    // The point carries latitude in x and longitude in y; QPointF(48.2, 16.37) is expected in the
    // cell as "48.2; 16.37".
    case CDataFile::DT_LOCATION:
        v.location()->latitude = value.toPointF().x();
        v.location()->longitude = value.toPointF().y();
        break;
    // The result is written straight into the field without setting up an expression, so the cell
    // is checked for how it shows a formula's number, not for the calculation.
    case CDataFile::DT_FORMULA:
        v.formula()->number = value.toDouble();
        break;
    // The icon and image list rows pass an invalid QVariant and end up here, so their fields stay
    // as the fixture built them.
    default:
        break;
    }
}

// Builds a list of QVariant because storeValue() reads tags through toList(). Wrapped in a
// QVariant, ints({2, 0}) travels through the one "value" column that all field types share.
QVariantList ints(std::initializer_list<int> values)
{
    QVariantList list;
    for (int v : values)
        list << v;
    return list;
}
}

// Each case works on a window of its own. It fills the collection, calls a slot of the controller
// or moves the table's current cell, then compares the table's model, the controller's fields and
// the item pane. Rows and items are counted separately: sorting and filtering change a row's
// number, while an item keeps its position in the document.
class TestBrowse : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    // Usable between init() and cleanup(). The controller belongs to the window's lifetime, so a
    // pointer taken from here must not be kept from one case to the next.
    CVuzerized *c() const { return m_window->m_controller; }
    CItemTable *table() const { return c()->m_listWidget->m_table; }
    // The row is the place on screen after sorting and filtering, not the item's position in
    // doc.items; the column is a list column, not a field position.
    QModelIndex cellAt(int row, int column) const { return table()->model()->index(row, column); }

    // Puts a new collection into the open window. UpdateList(false) rebuilds without taking over
    // the header's sort, so rows first appear in the order given here.
    void load(const QList<sBrowseItem> &items)
    {
        pkBuildBrowseCollection(c()->m_dataFile, items);
        // Cleared before the rebuild and not after it, so a case that finds the flag still false,
        // as rebuildShape() does, also knows that the rebuild did not set it.
        c()->m_localRes->modified = false;
        c()->UpdateList(false);
    }
    // Reads column 0, which holds the title, from top to bottom in the order shown. Comparing this
    // list therefore checks the sort order and the filter at once.
    QStringList titles() const { return pkColumnTexts(c(), 0); }

private slots:
    void init()
    {
        // Both scripts are in place before the window is made, and cleanup() removes them after
        // the window is gone, so they cover its construction and destruction as well as the case
        // itself.
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        m_window.reset(pkMakeBrowseWindow());
    }
    void cleanup()
    {
        // The window goes first: whatever it does while it is destroyed still runs with the
        // scripts set in init().
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- What a cell shows and sorts by ----

    void cellByType_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<QString>("text");
        // A QVariant, so that the type of the sort value is part of the expectation. An invalid
        // one, as in the image list row, says that the cell must have no sort value at all.
        QTest::addColumn<QVariant>("sort");

        // Position 2 is Poetry and 0 is Fiction. The names follow the stored order instead of
        // being sorted, each name ends in "; " including the last, and the sort value is the same
        // text.
        QTest::newRow("tags in stored order") << "tags" << QVariant(ints({2, 0})) << false
                                              << "Poetry; Fiction; " << QVariant("Poetry; Fiction; ");
        // The collection has three tag names, at positions 0 to 2. Of 3, -1, 1 and 1000000 just
        // the 1 names a tag, so a damaged list costs the bad entries and keeps the good one.
        QTest::newRow("tags out of range skipped")
            << "tags" << QVariant(ints({3, -1, 1, 1000000})) << false << "Science Fiction; "
            << QVariant("Science Fiction; ");
        QTest::newRow("no tags") << "tags" << QVariant(QVariantList()) << false << ""
                                 << QVariant(QString(""));
        QTest::newRow("rating 3") << "rating" << QVariant(3) << false << QString(3, kStar)
                                  << QVariant(3);
        QTest::newRow("rating 0") << "rating" << QVariant(0) << false << "" << QVariant(0);
        QTest::newRow("rating negative") << "rating" << QVariant(-4) << false << "" << QVariant(-4);
        // The text stops at 1000 stars, since a string of INT_MAX characters would exhaust memory.
        // The sort value keeps the stored number.
        QTest::newRow("rating damaged, huge")
            << "rating" << QVariant(INT_MAX) << false << QString(1000, kStar) << QVariant(INT_MAX);
        // The bit pattern of 2^31 reads as INT_MIN in a signed int, so it counts as a negative
        // rating and shows no stars.
        QTest::newRow("rating damaged, 2^31") << "rating" << QVariant(INT_MIN) << false << ""
                                              << QVariant(INT_MIN);
        // The last word moves to the front for display, giving "Berg Anna Maria". The sort value
        // is shorter: last word plus first word, without the middle name.
        QTest::newRow("author, three words, reversed")
            << "authors" << QVariant(QStringList{"Anna Maria Berg"}) << true << "Berg Anna Maria"
            << QVariant(QStringList{"Berg Anna"});
        // The double space shrinks to one in the text. The sort value equals that of the reversed
        // row above, so the flag changes what is shown and not how authors are ordered.
        QTest::newRow("author, three words, as stored")
            << "authors" << QVariant(QStringList{"Anna  Maria Berg"}) << false << "Anna Maria Berg"
            << QVariant(QStringList{"Berg Anna"});
        // The first three words are used: w3 is taken as the last name and leads, w1 and w2
        // follow, and w4 appears in neither the text nor the sort value.
        QTest::newRow("author, four words, reversed")
            << "authors" << QVariant(QStringList{"w1 w2 w3 w4"}) << true << "w3 w1 w2"
            << QVariant(QStringList{"w3 w1"});
        // Stray spaces are dropped and a one-word name stays as it is. Authors are joined by "; "
        // with nothing after the last, unlike tags, and the sort value is made from the first
        // author alone.
        QTest::newRow("two authors, reversed")
            << "authors" << QVariant(QStringList{" John   Smith ", "Ada"}) << true << "Smith John; Ada"
            << QVariant(QStringList{"Smith John"});
        // A single space stands in as the sort value. It compares lower than any letter, which
        // puts items without authors first in ascending order; sortsBySortValues() relies on this.
        QTest::newRow("no authors") << "authors" << QVariant(QStringList()) << true << ""
                                    << QVariant(QStringList{" "});
        QTest::newRow("full date") << "date" << QVariant((2003 << 16) | (2 << 8) | 1) << false
                                   << "02/01/2003" << QVariant((2003 << 16) | (2 << 8) | 1);
        // A zero month or day means that part is open and shows as "-". The packed value 2003 <<
        // 16 is also smaller than that of any full date in 2003.
        QTest::newRow("date, month and day open")
            << "date" << QVariant(2003 << 16) << false << "-/-/2003" << QVariant(2003 << 16);
        QTest::newRow("date, day open") << "date" << QVariant((2003 << 16) | (5 << 8)) << false
                                        << "05/-/2003" << QVariant((2003 << 16) | (5 << 8));
        // -1 stands for no date. It is below every packed date, so such items come first in
        // ascending order.
        QTest::newRow("no date") << "date" << QVariant(-1) << false << "" << QVariant(-1);
        QTest::newRow("number with currency") << "price" << QVariant(12.5) << false << "$12.50"
                                              << QVariant(12.5);
        QTest::newRow("integer") << "year" << QVariant(1999) << false << "1999" << QVariant(1999);
        QTest::newRow("category") << "kind" << QVariant("Novel") << false << "Novel"
                                  << QVariant("Novel");
        // The icon cell has a valid but empty string as its sort value, whereas the image list
        // cell below has none. The check on isValid() in cellByType() tells the two apart.
        QTest::newRow("icon") << "thumb" << QVariant() << false << "" << QVariant(QString(""));
        QTest::newRow("image list") << "pics" << QVariant() << false << "" << QVariant();
        QTest::newRow("location") << "place" << QVariant(QPointF(48.2, 16.37)) << false
                                  << "48.2; 16.37" << QVariant("48.2; 16.37");
        // 13 << 16 is 851968 and 5 << 8 is 1280; their sum 853248 is the sort value, and the text
        // shows hour and two-digit minute.
        QTest::newRow("time") << "time" << QVariant((13 << 16) | (5 << 8)) << false << "13:05"
                              << QVariant((13 << 16) | (5 << 8));
        QTest::newRow("formula") << "calc" << QVariant(7.25) << false << "7.25" << QVariant(7.25);
    }
    void cellByType()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, reverse);
        QFETCH(QString, text);
        QFETCH(QVariant, sort);

        CDataFile *data = c()->m_dataFile;
        // The collection is built directly instead of through load(), so that the value and the
        // author flag are both stored before the single rebuild that the case looks at.
        pkBuildBrowseCollection(data, pkTitledItems({"Only"}));
        const int f = data->indexByFieldID(field);
        storeValue(data, data->doc.items.first(), f, value);
        // Has to be set before UpdateList(), because the rebuild is what reads the flag; a later
        // change would not reach the cells (see authorFlagOfTheLastRebuild).
        if (reverse)
            data->doc.properties[QStringLiteral("rew_author_name")] = QStringLiteral("true");
        c()->UpdateList(false);

        // Field position f cannot serve as the column, since a field may be left out of the list,
        // as "notes" is. The column is looked up by the field's ID instead.
        const int column = pkColumnOf(c(), field);
        QVERIFY(column >= 0);
        QCOMPARE(table()->rowCount(), 1);
        const QModelIndex cell = cellAt(0, column);
        QVERIFY(cell.isValid());
        QCOMPARE(cell.data().toString(), text);
        const QVariant actual = cell.data(MyTableWidgetItem::kSortRole);
        QCOMPARE(actual.isValid(), sort.isValid());
        if (sort.isValid()) {
            // The types are compared first because QVariant's own comparison converts between
            // numbers: an int 3 and a double 3.0 would pass as equal although the cell holds the
            // wrong type.
            QCOMPARE(actual.userType(), sort.userType());
            QCOMPARE(actual, sort);
        }
        QCOMPARE(cell.data(MyTableWidgetItem::kFieldIdRole).toString(), field);
        // An exact comparison, so that an extra flag fails too: a cell that became editable, for
        // instance.
        QCOMPARE(cell.flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Column 0 carries the line number of the item.
        QCOMPARE(cellAt(0, 0).data(MyTableWidgetItem::kLineRole).toInt(),
                 data->doc.items.first()->lineNo);
    }

    // Rows order by the sort values: no authors first, open date parts
    // before the full dates of that year.
    void sortsBySortValues()
    {
        load(pkTitledItems({"a", "b", "c", "d"}));
        CDataFile *data = c()->m_dataFile;
        const int authors = data->indexByFieldID(QStringLiteral("authors"));
        const int date = data->indexByFieldID(QStringLiteral("date"));
        const QList<QStringList> names = {{"Zed Young"}, {}, {"Bob  Adams"}, {"Ann Marie Adams"}};
        // Item a has 2003-01-01 (131268865), b the open year 2003 (131268608), c 2002-12-31
        // (131206175) and d no date (-1). Ascending order is therefore d, c, b, a.
        const QList<int> dates = {(2003 << 16) | (1 << 8) | 1, 2003 << 16, (2002 << 16) | (12 << 8) | 31,
                                  -1};
        for (int i = 0; i < 4; ++i) {
            storeValue(data, data->doc.items.at(i), authors, names.at(i));
            storeValue(data, data->doc.items.at(i), date, dates.at(i));
        }
        c()->UpdateList(false);
        c()->OnGridMouseClicked(pkColumnOf(c(), "authors"), Qt::AscendingOrder);
        // " " < "Adams Ann" < "Adams Bob" < "Young Zed"
        QCOMPARE(titles(), QStringList({"b", "d", "c", "a"}));
        // Sorting by another column replaces the author order completely; the order left by the
        // click before must not show through.
        c()->OnGridMouseClicked(pkColumnOf(c(), "date"), Qt::AscendingOrder);
        QCOMPARE(titles(), QStringList({"d", "c", "b", "a"}));
        c()->OnGridMouseClicked(pkColumnOf(c(), "date"), Qt::DescendingOrder);
        QCOMPARE(titles(), QStringList({"a", "b", "c", "d"}));
    }

    // ---- The full rebuild ----

    void rebuildShape()
    {
        load(pkTitledItems({"one", "two", "three"}));
        CVuzerized *ctl = c();
        // Every field but "notes" is a column; the header carries field positions.
        QCOMPARE(table()->columnCount(), 13);
        for (int col = 0; col < 13; ++col) {
            const QAbstractItemModel *model = table()->model();
            QCOMPARE(model->headerData(col, Qt::Horizontal, Qt::UserRole).toInt(),
                     ctl->m_localRes->listColumns.at(col).fieldIndex);
            QCOMPARE(model->headerData(col, Qt::Horizontal).toString(), ctl->m_localRes->listColumns.at(col).title);
        }
        // Load order, not a sorted one: ascending by title would give one, three, two. This shows
        // that load() applied no sort by title.
        QCOMPARE(titles(), QStringList({"one", "two", "three"}));
        QCOMPARE(table()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(table()->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(!table()->selectionModel()->hasSelection());
        // One row height for all rows, from the controller's row height.
        for (int r = 0; r < 3; ++r)
            QCOMPARE(table()->rowHeight(r), int(ctl->m_rowHeight * ctl->m_settings->textScale));
        // The icon is 2 pixels lower than the scaled row height, so it fits inside the row; its
        // width stays 78 whatever the height.
        QCOMPARE(table()->iconSize(), QSize(78, int(ctl->m_rowHeight * ctl->m_settings->textScale - 2)));
        QVERIFY(!ctl->m_localRes->modified);

        // A rebuild with keep stores the header's sort and sorts by it.
        table()->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        ctl->UpdateList(true);
        // Section 0 in descending order is stored as 0x10000: the order adds 0x10000 and the
        // section number, here 0, adds nothing.
        QCOMPARE(ctl->m_doc->sortState, 0x10000);
        QCOMPARE(titles(), QStringList({"two", "three", "one"}));
        QCOMPARE(table()->horizontalHeader()->sortIndicatorSection(), 0);

        // A rebuild with the same sort lists the same rows again.
        ctl->UpdateList(true);
        QCOMPARE(titles(), QStringList({"two", "three", "one"}));
    }

    void alignmentOfCells()
    {
        // The alignment codes must be in the fields before the first rebuild, so the collection is
        // built here without load(), which would rebuild at once.
        pkBuildBrowseCollection(c()->m_dataFile, pkTitledItems({"x"}));
        CDataFile::sdoc &doc = c()->m_dataFile->doc;
        doc.fields[0].columnAlign = 1;
        doc.fields[3].columnAlign = 2;
        doc.fields[6].columnAlign = 7; // a code without an alignment
        c()->UpdateList(false);
        QCOMPARE(cellAt(0, 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        QCOMPARE(cellAt(0, pkColumnOf(c(), "year")).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        // The authors field was given no code above, so this is the alignment of a field left as
        // the fixture made it.
        QCOMPARE(cellAt(0, pkColumnOf(c(), "authors")).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft | Qt::AlignVCenter));
        // Code 7 leaves the role without a value, and the view then falls back to its own default.
        QVERIFY(!cellAt(0, pkColumnOf(c(), "kind")).data(Qt::TextAlignmentRole).isValid());
    }

    // An empty collection, or one whose items are all filtered out, has
    // its columns and no rows.
    void emptyTables()
    {
        load({});
        QCOMPARE(table()->columnCount(), 13);
        QCOMPARE(table()->rowCount(), 0);
        // With no row to select the call reports false, which callers can use to tell an empty
        // list from one that has a current item.
        QVERIFY(!c()->selectFirsItem());

        load(pkTitledItems({"a", "b"}));
        CDataFile::sFormulaElement never;
        never.join = 1;
        never.op = CDataFile::FOP_EQUAL;
        never.field = 0;
        never.value = QStringLiteral("nothing like it");
        // The condition takes effect through three steps in this order: store it in the search,
        // set activeFilter to 1, rebuild the list. Without the rebuild the table would keep its
        // two rows.
        c()->m_localRes->search.conditions = {never};
        c()->m_localRes->activeFilter = 1;
        c()->UpdateList(true);
        QCOMPARE(table()->columnCount(), 13);
        QCOMPARE(table()->rowCount(), 0);
    }

    // Damaged structures: list columns out of step with the fields, a
    // collection without list columns, a collection without fields.
    void badStructures()
    {
        load(pkTitledItems({"a", "b"}));
        CVuzerized *ctl = c();
        // A column record naming a field that is gone shows empty cells.
        CDataFile::snames ghost = ctl->m_localRes->listColumns.first();
        // 99 lies past the last field and -3 below the first, so both ends of the range check are
        // covered. The two records become columns 13 and 14 behind the 13 real ones.
        ghost.fieldIndex = 99;
        ghost.type = CDataFile::DT_TAGS;
        ctl->m_localRes->listColumns.append(ghost);
        ghost.fieldIndex = -3;
        ctl->m_localRes->listColumns.append(ghost);
        ctl->UpdateList(true);
        QCOMPARE(table()->columnCount(), 15);
        QCOMPARE(cellAt(0, 13).data().toString(), QString());
        QCOMPARE(cellAt(1, 14).data().toString(), QString());
        // The first argument is the row on screen and the second the item's position. Each of the
        // two calls has one valid and one invalid number, so each check is met on its own.
        ctl->UpdateListRow(0, 99);  // no such item: nothing
        ctl->UpdateListRow(77, 0);  // no such row: nothing
        QCOMPARE(table()->rowCount(), 2);

        // Without list columns: no columns, nothing to select or sort, and
        // the stored sort stays as it was.
        for (CDataFile::sdtype &field : ctl->m_doc->fields) {
            field.listAvailable = 0;
            if (field.type == CDataFile::DT_ICON)
                field.type = CDataFile::DT_STRING;
        }
        // The list columns are derived from the fields, so changing listAvailable has no effect on
        // the table until this has run and the list has been rebuilt.
        ctl->m_dataFile->genLocalData();
        ctl->UpdateList(true);
        // Written after the rebuild so that the calls below are the ones tested: with no columns,
        // applySortState(5) must leave it alone, and sortIndicatorState() must answer with this
        // stored value.
        ctl->m_doc->sortState = 0x10003;
        QCOMPARE(table()->columnCount(), 0);
        QVERIFY(!ctl->selectFirsItem());
        ctl->applySortState(5);
        ctl->slotSubSortingList(true);
        QVERIFY(ctl->m_sortActions.isEmpty());
        QCOMPARE(ctl->m_subSortActions.size(), 1);
        QCOMPARE(ctl->sortIndicatorState(), 0x10003);
        ctl->OnUpdateCellData(nullptr);

        // Without fields nothing is open: no columns, no rows to fill.
        ctl->m_dataFile->clearDoc();
        // clearDoc() has emptied the document; a name and folder are given again so that this is a
        // named collection with no fields.
        ctl->m_dataFile->fileName = QStringLiteral("x.qvd");
        ctl->m_dataFile->folder = QStringLiteral("/tmp");
        ctl->m_dataFile->genLocalData();
        ctl->UpdateList(true);
        QCOMPARE(table()->columnCount(), 0);
        QCOMPARE(table()->rowCount(), 0);
    }

    // The name order is taken over once per rebuild. If a single refreshed row read the property
    // afresh, it could show "Doe Jane" while its neighbours still showed the old order.
    void authorFlagOfTheLastRebuild()
    {
        sBrowseItem item;
        item.title = QStringLiteral("x");
        item.authors = QStringList{"Jane Doe"};
        load({item});
        const int column = pkColumnOf(c(), "authors");
        QCOMPARE(cellAt(0, column).data().toString(), QStringLiteral("Jane Doe"));
        c()->m_doc->properties[QStringLiteral("rew_author_name")] = QStringLiteral("true");
        // A refreshed row keeps the flag of the last rebuild ...
        c()->UpdateListRow(0, 0);
        QCOMPARE(cellAt(0, column).data().toString(), QStringLiteral("Jane Doe"));
        // ... a rebuild reads it again.
        c()->UpdateList(true);
        QCOMPARE(cellAt(0, column).data().toString(), QStringLiteral("Doe Jane"));
    }

    // The current row is refreshed in place and moves to its sorted place.
    void refreshCurrentRow()
    {
        load(pkTitledItems({"b", "c", "d"}));
        CVuzerized *ctl = c();
        ctl->OnGridMouseClicked(0, Qt::AscendingOrder);
        // Making a cell current also sets currentItem through the table's signal, and
        // OnUpdateCellData() below refreshes the row that is current.
        table()->setCurrentCell(0, 0);
        QCOMPARE(ctl->m_localRes->currentItem, 0);
        *ctl->m_doc->items.at(0)->values[0].text() = QStringLiteral("z");
        ctl->OnUpdateCellData(nullptr);
        // Item 0 went from "b" to "z", so its row moves from the top to the bottom, and its sort
        // value has to be renewed along with its text.
        QCOMPARE(titles(), QStringList({"c", "d", "z"}));
        QCOMPARE(cellAt(2, 0).data(MyTableWidgetItem::kSortRole).toString(), QStringLiteral("z"));

        // No current row: nothing moves (the row shows its item as it is).
        table()->setCurrentCell(-1, -1);
        *ctl->m_doc->items.at(1)->values[0].text() = QStringLiteral("a");
        ctl->OnUpdateCellData(nullptr);
        QCOMPARE(titles(), QStringList({"a", "d", "z"}));
    }

    // ---- Views, item-pane modes and zoom ----

    void views()
    {
        load(pkTitledItems({"a", "b"}));
        CVuzerized *ctl = c();
        CListWidget *list = ctl->m_listWidget;
        ctl->OnThumb();
        QCOMPARE(ctl->m_doc->properties.value("dataViewer"), QStringLiteral("Thumb"));
        QVERIFY(ctl->m_btnCards->isChecked());
        QVERIFY(!ctl->m_btnList->isChecked());
        QVERIFY(!list->m_cardsView->isHidden());
        QVERIFY(list->m_table->isHidden());
        QVERIFY(list->m_backdrop->isHidden());
        QVERIFY(!list->m_cardsSlider->isHidden());
        QVERIFY(list->m_rowSlider->isHidden());
        // The zoom panel carries a picture while the cards are shown and none with the list, which
        // the same check further down confirms.
        QVERIFY(!list->m_zoomPanel->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(ctl->m_localRes->modified);
        QVERIFY(ctl->cardsShown());

        // Reset, because OnThumb() has already set it; otherwise the later check could not tell
        // whether OnList() marks the collection as changed.
        ctl->m_localRes->modified = false;
        ctl->OnList();
        QCOMPARE(ctl->m_doc->properties.value("dataViewer"), QStringLiteral("List"));
        QVERIFY(ctl->m_btnList->isChecked());
        QVERIFY(!ctl->m_btnCards->isChecked());
        QVERIFY(list->m_cardsView->isHidden());
        QVERIFY(!list->m_table->isHidden());
        QVERIFY(!list->m_rowSlider->isHidden());
        QVERIFY(list->m_cardsSlider->isHidden());
        QVERIFY(list->m_zoomPanel->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(ctl->m_localRes->modified);
        QVERIFY(!ctl->cardsShown());

        ctl->OnStat();
        QCOMPARE(ctl->m_doc->properties.value("details"), QStringLiteral("Stat"));
        QVERIFY(ctl->m_btnStatistic->isChecked());
        QVERIFY(!ctl->m_btnDetails->isChecked() && !ctl->m_btnFastEdit->isChecked());
        ctl->OnDetails();
        QCOMPARE(ctl->m_doc->properties.value("details"), QStringLiteral("Details"));
        QVERIFY(ctl->m_btnDetails->isChecked());
        QVERIFY(!ctl->m_btnStatistic->isChecked() && !ctl->m_btnFastEdit->isChecked());
        // A view switch that left this flag set would leave the controller marked as busy after
        // the work is done.
        QVERIFY(!ctl->m_busy);
    }

    void zoomSliders()
    {
        load(pkTitledItems({"a", "b"}));
        CVuzerized *ctl = c();
        CListWidget *list = ctl->m_listWidget;
        // The first entry is the card template, -1 for the default one (see cardTemplateChoice),
        // and the second the zoom in percent. Both are filled in so that entry 1 exists when it is
        // read below.
        ctl->m_doc->cardSettings = QStringList({"-1", "100"});
        list->m_cardsSlider->setValue(150);
        QCOMPARE(ctl->m_doc->cardSettings.at(1), QStringLiteral("150"));
        QCOMPARE(list->m_cardsScale, 1.5);
        QCOMPARE(list->m_cardsLabel->text(), QStringLiteral("150%"));
        // Near 100 the slider snaps to 100.
        list->m_cardsSlider->setValue(95);
        QCOMPARE(list->m_cardsSlider->value(), 100);
        QCOMPARE(ctl->m_doc->cardSettings.at(1), QStringLiteral("100"));
        QCOMPARE(list->m_cardsScale, 1.0);
        // 109 still snaps to 100 while 110 is kept, so the snapping range ends between them on the
        // upper side.
        list->m_cardsSlider->setValue(109);
        QCOMPARE(list->m_cardsSlider->value(), 100);
        list->m_cardsSlider->setValue(110);
        QCOMPARE(ctl->m_doc->cardSettings.at(1), QStringLiteral("110"));

        ctl->m_localRes->modified = false;
        list->m_rowSlider->setValue(40);
        QCOMPARE(ctl->m_rowHeight, 40);
        QCOMPARE(table()->rowHeight(0), 40);
        QCOMPARE(table()->rowHeight(1), 40);
        // 40 pixels of row height less 2 gives 38, the same relation as in rebuildShape().
        QCOMPARE(table()->iconSize(), QSize(78, 38));
        QCOMPARE(list->m_rowLabel->text(), QStringLiteral("40px"));
        QVERIFY(ctl->m_localRes->modified);
        // The next rebuild keeps the height.
        ctl->UpdateList(true);
        QCOMPARE(table()->rowHeight(1), 40);
        // Showing the rows again (as applying a style does) changes nothing
        // in the collection.
        ctl->m_localRes->modified = false;
        ctl->OnRowList();
        QCOMPARE(table()->rowHeight(1), 40);
        QVERIFY(!ctl->m_localRes->modified);
    }

    void previewCache()
    {
        load(pkTitledItems({"a", "b"}));
        CVuzerized *ctl = c();
        const int thumb = ctl->m_dataFile->indexByFieldID("thumb");
        // With false the icon keeps its change key of 0; with true it is stamped with some other
        // value. The test asks merely for non-zero, as the key itself is not fixed.
        ctl->addThumbToCash(false);
        QCOMPARE(ctl->m_doc->items.at(0)->values.at(thumb).icon()->changeKey, qint64(0));
        ctl->addThumbToCash(true);
        QVERIFY(ctl->m_doc->items.at(0)->values.at(thumb).icon()->changeKey != 0);

        // Without Icon and Image List fields there is nothing to stamp or cache.
        for (CDataFile::sdtype &field : ctl->m_doc->fields) {
            if (field.type == CDataFile::DT_ICON || field.type == CDataFile::DT_IMAGELIST)
                field.type = CDataFile::DT_NONE;
        }
        ctl->addThumbToCash(true);
        ctl->OnRefreshAll();
        QCOMPARE(table()->rowCount(), 2);
    }

    // ---- The shown item stays in the list ----

    // After a quick search, a tree choice or a filter the item pane shows an
    // item of the list: the one it showed while that is still listed (its
    // row current again), else the first row; none when nothing is listed.
    // Delete follows what is shown.
    void shownItemFollowsTheList_data()
    {
        QTest::addColumn<QString>("how");      // search, tree or filter
        QTest::addColumn<QString>("shown");    // the item shown before
        QTest::addColumn<QString>("narrow");   // search text, Tags value or Category value
        QTest::addColumn<QString>("expected"); // shown after: a title, "first row" or "none"
        QTest::newRow("search keeps a listed item") << "search" << "Emma" << "m" << "Emma";
        QTest::newRow("search leaves the item out") << "search" << "Dune" << "m" << "first row";
        QTest::newRow("search finds nothing") << "search" << "Dune" << "zzz" << "none";
        QTest::newRow("tree keeps a listed item") << "tree" << "Mixed" << "Fiction" << "Mixed";
        QTest::newRow("tree leaves the item out") << "tree" << "Odes" << "Fiction" << "first row";
        QTest::newRow("filter leaves the item out") << "filter" << "Dune" << "Verse" << "Odes";
        QTest::newRow("filter lists nothing") << "filter" << "Dune" << "Essay" << "none";
    }
    void shownItemFollowsTheList()
    {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        QFETCH(QString, narrow);
        QFETCH(QString, expected);
        pkLoadBrowseItems(c(), pkTagLibrary());
        CVuzerized *ctl = c();
        // Fills the category tree from the collection just loaded. The tree cases walk that tree,
        // so without this call they would find no node.
        ctl->m_categoryList->updateMenu(ctl->m_dataFile);
        const int before = titles().indexOf(shown);
        QVERIFY(before >= 0);
        // Moving the current cell puts the item into the pane, which is the starting state that
        // the narrowing below has to keep or replace.
        table()->setCurrentCell(before, 0);
        QCOMPARE(*ctl->m_itemPreview->m_item->values.at(0).text(), shown);
        QVERIFY(ctl->m_btnDelete->isEnabled());

        if (how == QLatin1String("search")) {
            QTest::keyClicks(ctl->m_fastSearch->searchEdit, narrow);
            // Typing starts a timer and the search runs when it fires; -1 means that none is
            // pending. Reading the list earlier would find it not yet narrowed.
            PK_TRY_COMPARE(ctl->m_searchTimerId, -1);
        } else if (how == QLatin1String("tree")) {
            const QAbstractItemModel *model = ctl->m_categoryList->categoryTree->model();
            const QModelIndex root = model->index(0, 0);
            QModelIndex node;
            for (int k = 0; k < model->rowCount(root); ++k) {
                // Nodes are matched by the entry role rather than the display text, so the lookup
                // does not depend on how the tree words its labels.
                if (model->index(k, 0, root).data(CCategoryModel::kEntryRole).toString() == narrow)
                    node = model->index(k, 0, root);
            }
            QVERIFY(node.isValid());
            ctl->m_categoryList->OnItemChanged(node);
        } else {
            CDataFile::sFilter filter;
            filter.name = QStringLiteral("Kind");
            CDataFile::sFormulaElement condition;
            condition.join = 1;
            condition.op = CDataFile::FOP_EQUAL;
            condition.field = ctl->m_dataFile->indexByFieldID(QStringLiteral("kind"));
            condition.value = narrow;
            filter.conditions << condition;
            ctl->m_doc->filters << filter;
            // Choice 2 applies the filter appended above, one kept in the document, whereas
            // activeFilter 1 in other cases goes with the conditions of the search.
            ctl->applyFilterChoice(2);
        }

        const QStringList listed = titles();
        const CDataFile::slinedata *item = ctl->m_itemPreview->m_item;
        if (expected == QLatin1String("none")) {
            QVERIFY(listed.isEmpty());
            QVERIFY(!item);
            // The pane, the stored position and the Delete button must agree: nothing shown, -1
            // and disabled. An old position here could let a later command act on an item that is
            // not listed.
            QCOMPARE(ctl->m_localRes->currentItem, -1);
            QVERIFY(!ctl->m_btnDelete->isEnabled());
            return;
        }
        // The title of the first row is read from the list at run time. value(0) returns an empty
        // string for an empty list, so the contains() check fails with a message instead of an
        // index running out of range.
        const QString title = expected == QLatin1String("first row") ? listed.value(0) : expected;
        QVERIFY2(listed.contains(title), qPrintable(listed.join(',')));
        QVERIFY(item);
        QCOMPARE(*item->values.at(0).text(), title);
        QCOMPARE(table()->currentRow(), listed.indexOf(title));
        // Row and item position are checked separately because they differ once items are left
        // out. The cast merely lets indexOf() compare pointers; the item is not changed.
        QCOMPARE(ctl->m_localRes->currentItem, ctl->m_doc->items.indexOf(const_cast<CDataFile::slinedata *>(item)));
        QVERIFY(table()->selectionModel()->isRowSelected(table()->currentRow(), QModelIndex()));
        QVERIFY(ctl->m_btnDelete->isEnabled());
    }

    // ---- Current item and selection ----

    void currentItemFollowsTheTable()
    {
        load(pkTitledItems({"a", "b", "c"}));
        CVuzerized *ctl = c();
        QVERIFY(ctl->selectFirsItem());
        QCOMPARE(ctl->m_localRes->currentItem, 0);
        QCOMPARE(ctl->m_itemPreview->m_item, ctl->m_doc->items.at(0));
        QCOMPARE(table()->currentRow(), 0);

        // Column 3 instead of 0: the current item depends on the row alone.
        table()->setCurrentCell(2, 3);
        QCOMPARE(ctl->m_localRes->currentItem, 2);
        QCOMPARE(ctl->m_itemPreview->m_item, ctl->m_doc->items.at(2));
        QVERIFY(ctl->m_btnDelete->isEnabled());

        // onSelectItem goes by item position.
        ctl->onSelectItem(1);
        QCOMPARE(table()->currentRow(), 1);
        QCOMPARE(ctl->m_localRes->currentItem, 1);

        // Positions outside the list do nothing.
        ctl->onSelectItem(-1);
        // Three items have positions 0 to 2, so 3 is the first one past the end.
        ctl->onSelectItem(3);
        ctl->onSelectItem(INT_MAX);
        QCOMPARE(table()->currentRow(), 1);
        QCOMPARE(ctl->m_localRes->currentItem, 1);

        // A row whose line number names no item (any more) changes nothing.
        ctl->m_doc->items.at(0)->lineNo = 123456;
        table()->setCurrentCell(0, 0);
        QCOMPARE(ctl->m_localRes->currentItem, 1);
        QCOMPARE(ctl->rowItemPosition(0), -1);
        QCOMPARE(ctl->rowItemPosition(1), 1);
    }

    void selectingAHiddenItem()
    {
        load(pkTitledItems({"keep", "drop", "keep too"}));
        CVuzerized *ctl = c();
        CDataFile::sFormulaElement cond;
        cond.join = 1;
        cond.op = CDataFile::FOP_STARTS_WITH;
        cond.field = 0;
        cond.value = QStringLiteral("keep");
        ctl->m_localRes->search.conditions = {cond};
        ctl->m_localRes->activeFilter = 1;
        ctl->UpdateList(true);
        QCOMPARE(titles(), QStringList({"keep", "keep too"}));
        ctl->onSelectItem(2);
        // Item 2 stands in row 1, because item 1 is filtered out. Using the item position as the
        // row number would miss it.
        QCOMPARE(table()->currentRow(), 1);
        // The filtered-out item: the table keeps its current row.
        ctl->onSelectItem(1);
        QCOMPARE(table()->currentRow(), 1);
        // The failed selection must not move currentItem to the hidden item either, or the table
        // and the stored position would name different items.
        QCOMPARE(ctl->m_localRes->currentItem, 2);
    }

    void selectAll()
    {
        load(pkTitledItems({"a", "b", "c", "d"}));
        CVuzerized *ctl = c();
        ctl->selectFirsItem();
        // Set to a known value, so that the check after selectAll() shows whether the selection
        // changes were taken for a change of the current item.
        ctl->m_localRes->currentItem = 0;
        table()->selectAll();
        QCOMPARE(table()->selectionModel()->selectedRows().size(), 4);
        // The current item did not change meanwhile ...
        QCOMPARE(ctl->m_localRes->currentItem, 0);
        // ... and follows the table again afterwards, once.
        table()->setCurrentCell(3, 0, QItemSelectionModel::NoUpdate);
        QCOMPARE(ctl->m_localRes->currentItem, 3);
        // Called twice to show that ending the select-all again does no harm: the move to row 2
        // below is still followed.
        ctl->selectAllEnd();
        ctl->selectAllEnd();
        table()->setCurrentCell(2, 0);
        QCOMPARE(ctl->m_localRes->currentItem, 2);

        // With the cards shown, the table's selection is mirrored into them
        // (the cards have no card model yet: nothing to mirror into).
        ctl->OnThumb();
        table()->selectAll();
        QCOMPARE(table()->selectionModel()->selectedRows().size(), 4);
    }

    void itemMenu()
    {
        load(pkTitledItems({"a", "b"}));
        CVuzerized *ctl = c();
        QMenu *menu = ctl->m_itemMenu;
        auto press = [](Qt::MouseButton button) {
            return QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(50, 50), button,
                               button, Qt::NoModifier);
        };
        QMouseEvent right = press(Qt::RightButton);
        // The menu stays closed without a selection, yet its style sheet is set by this call, as
        // the next check shows.
        ctl->OnGridListMouseClick(&right);
        QVERIFY(!menu->isVisible()); // nothing selected
        QCOMPARE(menu->styleSheet(), QStringLiteral("font-size: 12px;"));

        // Makes row 1 current and selects it as well; the selection is what allows the menu to
        // open.
        table()->setCurrentCell(1, 0);
        QMouseEvent left = press(Qt::LeftButton);
        ctl->OnGridListMouseClick(&left);
        QVERIFY(!menu->isVisible());
        ctl->OnGridListMouseClick(&right);
        QVERIFY(menu->isVisible());
        // Hidden after each opening, since a menu left open would make the next visibility check
        // pass or fail for the wrong reason.
        menu->hide();

        ctl->OnThreeMouseContext(QPoint(3, 3));
        QVERIFY(menu->isVisible());
        menu->hide();
        // This drops the selection but not the current cell, so the last check shows that a
        // current row alone does not open the menu.
        table()->clearSelection();
        ctl->OnThumbMouseContext(QPoint(3, 3));
        QVERIFY(!menu->isVisible());
    }

    void cardTemplateChoice()
    {
        load(pkTitledItems({"a"}));
        CVuzerized *ctl = c();
        // No menu opened in this run: the cards are rebuilt only.
        ctl->OnCatChange();
        QVERIFY(ctl->m_doc->cardSettings.isEmpty());
        QVERIFY(ctl->cardsShown());

        // The group is exclusive by default, and an action created with the group as its parent
        // joins it. Checking one template therefore unchecks the one before, and OnCatChange()
        // finds a single choice.
        ctl->m_cardGroup = new QActionGroup(ctl);
        for (const char *name : {"Default", "First", "Second"}) {
            QAction *action = new QAction(QString::fromLatin1(name), ctl->m_cardGroup);
            action->setCheckable(true);
            ctl->m_cardActions << action;
        }
        ctl->m_cardActions.at(2)->setChecked(true);
        ctl->OnCatChange();
        // The stored number is the action's position less one: "Second" at position 2 gives "1",
        // and "Default" at position 0 gives "-1".
        QCOMPARE(ctl->m_doc->cardSettings, QStringList({"1"}));
        ctl->m_cardActions.at(0)->setChecked(true);
        ctl->OnCatChange();
        QCOMPARE(ctl->m_doc->cardSettings, QStringList({"-1"}));
    }
};

PK_TEST_MAIN(TestBrowse)
#include "tst_browse.moc"
