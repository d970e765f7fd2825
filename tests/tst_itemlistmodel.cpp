// The item list's model: cells read from the collection on demand, the
// stable sort with its sub-sort rule, the selection following a sort, rows
// that outlive a deletion, and the view built on it.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSet>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <numeric>

#include "browse/celltext.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "widgets/mytablewidgetitem.h"
#include "browsefixture.h"
#include "busypool.h"
#include "hangguard.h"
#include "collection/datafile.h"
#include "testenv.h"
#include "platform/workpool.h"

namespace {

sBrowseItem book(const QString &title, int year)
{
    sBrowseItem item;
    item.title = title;
    item.year = year;
    return item;
}

QVector<int> allPositions(const CDataFile &data)
{
    QVector<int> positions;
    for (int i = 0; i < data.doc.items.size(); ++i)
        positions << i;
    return positions;
}

QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r)
        texts << model.index(r, c).data().toString();
    return texts;
}

int columnOf(const CDataFile &data, const char *fieldId)
{
    for (int c = 0; c < data.local.listColumns.size(); ++c)
        if (data.local.listColumns.at(c).fieldId == QLatin1String(fieldId))
            return c;
    return -1;
}

} // namespace

class TestItemListModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<CDataFile> m_data;

    void build(const QList<sBrowseItem> &items)
    {
        m_data.reset(new CDataFile(nullptr, nullptr, false));
        pkBuildBrowseCollection(m_data.get(), items);
    }

private slots:
    void cleanup()
    {
        m_data.reset();
        CItemTableModel::setSortThreads(0);
    }

    // Every cell carries what the list's cell text gives for its item and
    // column; column 0 also the line number, the header the field positions.
    void cellsReadTheCollection()
    {
        QList<sBrowseItem> items = {book("Dune", 1965), book("Emma", 1815)};
        items[0].authors = QStringList{"Frank Herbert"};
        items[1].rating = 4;
        items[1].tags = {0, 2};
        build(items);
        CItemTableModel model(m_data.get());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setContent(m_data->local.listColumns, {1, 0}, true);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), m_data->local.listColumns.size());
        for (int r = 0; r < 2; ++r) {
            const CDataFile::slinedata *item = m_data->doc.items.at(1 - r);
            QCOMPARE(model.index(r, 0).data(MyTableWidgetItem::kLineRole).toInt(), item->lineNo);
            for (int c = 0; c < model.columnCount(); ++c) {
                const CDataFile::snames &record = m_data->local.listColumns.at(c);
                QString text;
                QVariant sortValue;
                CCellText::cellContent(*m_data, item, record, true, text, sortValue);
                const QModelIndex cell = model.index(r, c);
                QCOMPARE(cell.data().toString(), text);
                QCOMPARE(cell.data(MyTableWidgetItem::kSortRole), sortValue);
                QCOMPARE(cell.data(MyTableWidgetItem::kFieldIdRole).toString(), record.fieldId);
                QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), record.title);
                QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::UserRole).toInt(), record.fieldIndex);
                if (c > 0)
                    QVERIFY(!cell.data(MyTableWidgetItem::kLineRole).isValid());
            }
        }
        // Reversed author names, as the rebuild asked.
        QCOMPARE(model.index(1, columnOf(*m_data, "authors")).data().toString(), QStringLiteral("Herbert Frank"));
        // A value changed in the collection shows at the next paint.
        *m_data->doc.items.at(0)->values[0].text() = QStringLiteral("Dune Messiah");
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Dune Messiah"));
    }

    // The sort is stable in both directions: a second sort keeps the first
    // sort's order among its equal rows (the sub-sort rule).
    void stableSortWithSubSort_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ascending") << int(Qt::AscendingOrder)
                                   << QStringList({"a1", "b1", "c1", "a2", "b2", "c3"});
        QTest::newRow("descending") << int(Qt::DescendingOrder)
                                    << QStringList({"c3", "a2", "b2", "a1", "b1", "c1"});
    }
    void stableSortWithSubSort()
    {
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        build({book("c3", 3), book("b2", 2), book("a1", 1), book("c1", 1), book("a2", 2), book("b1", 1)});
        CItemTableModel model(m_data.get());
        model.setContent(m_data->local.listColumns, allPositions(*m_data), false);
        const int year = columnOf(*m_data, "year");
        // Sub-sort by title first, then by year.
        model.sort(0, Qt::AscendingOrder);
        model.sort(year, Qt::SortOrder(order));
        QCOMPARE(column(model, 0), expected);
        // Out-of-range columns sort nothing.
        model.sort(-1, Qt::AscendingOrder);
        model.sort(model.columnCount(), Qt::AscendingOrder);
        QCOMPARE(column(model, 0), expected);
    }


    // Titles sort as QString's operator< orders them, also where the first
    // sixteen code units agree, where one title is the start of another or
    // holds U+0000, high code units and surrogates; equal titles keep their
    // order in both directions.
    void textOrder_data()
    {
        QTest::addColumn<int>("order");
        QTest::newRow("ascending") << int(Qt::AscendingOrder);
        QTest::newRow("descending") << int(Qt::DescendingOrder);
    }
    void textOrder()
    {
        QFETCH(int, order);
        const QString common = QStringLiteral("The Adventures of ");
        QStringList titles = {common + "Tom", common + "Huck", common, "The Adventures", "",
                              "The", QString::fromLatin1("The\0", 4), QString::fromLatin1("The\0x", 5), "Zebra", "zebra",
                              QString::fromUtf8("\xc3\x84pfel"), QString::fromUtf8("\xef\xbf\xbd"),
                              QString::fromUtf8("\xf0\x9f\x93\x9a Books"), QString(QChar(0x8001)),
                              common + "Tom", "abcdefghijklmnopq", "abcdefghijklmnopr",
                              "abcdefghijklmnop", common + "Huck"};
        QList<sBrowseItem> items;
        for (int i = 0; i < titles.size(); ++i)
            items << book(titles.at(i), i);
        build(items);
        CItemTableModel model(m_data.get());
        model.setContent(m_data->local.listColumns, allPositions(*m_data), false);
        model.sort(0, Qt::SortOrder(order));
        // Rows by (title, first place) give the stable order.
        QVector<int> expected(titles.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            return order == Qt::AscendingOrder ? titles.at(a) < titles.at(b) : titles.at(b) < titles.at(a);
        });
        const int yearColumn = columnOf(*m_data, "year");
        QStringList shownYears;
        QStringList expectedYears;
        for (int r = 0; r < model.rowCount(); ++r) {
            shownYears << model.index(r, yearColumn).data().toString();
            expectedYears << QString::number(expected.at(r));
        }
        QCOMPARE(shownYears, expectedYears);
    }

    // Every column sorts its rows exactly as the cells' own comparison
    // orders them, stable in both directions: texts that agree in their
    // first sixteen code units, prefixes, U+0000, case, accents,
    // surrogates and empty texts; numbers with ties, negatives and a NaN;
    // dates, ratings, author lists and tags.
    // A long list of 100,012 rows (sorted in parts on several threads,
    // which are then merged) the same, with many equal keys across the
    // parts; prices without a NaN are sorted in parts too. Rows start in
    // reverse collection order, or in collection order; a row whose item
    // is gone has no value and sorts by its empty text.
    void everyColumnSortsAsTheCells_data()
    {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("nan");
        QTest::addColumn<bool>("busyPool");
        QTest::addColumn<bool>("collectionOrder");
        QTest::addColumn<bool>("goneItem");
        // 22 texts a copy: the long list has 100,012 rows.
        for (const char *id : {"title", "authors", "year", "tags", "rating", "kind", "date", "price"}) {
            for (const int copies : {1, 4546}) {
                for (const bool nan : {true, false}) {
                    // Without a NaN the prices sort in parts too.
                    if (!nan && qstrcmp(id, "price") != 0)
                        continue;
                    const QByteArray size = QByteArray(copies > 1 ? " long" : "") + (nan ? "" : " no NaN");
                    QTest::newRow(QByteArray(id).append(" ascending").append(size).constData())
                        << QString::fromLatin1(id) << int(Qt::AscendingOrder) << copies << nan << false << false
                        << false;
                    QTest::newRow(QByteArray(id).append(" descending").append(size).constData())
                        << QString::fromLatin1(id) << int(Qt::DescendingOrder) << copies << nan << false << false
                        << false;
                }
            }
        }
        // The sort runs on the program's pool and its parts too: with every
        // other thread of the pool busy, the sort's own thread does them.
        QTest::newRow("title ascending long, pool busy") << QStringLiteral("title") << int(Qt::AscendingOrder) << 4546
                                                         << true << true << false << false;
        QTest::newRow("price descending long no NaN, pool busy")
            << QStringLiteral("price") << int(Qt::DescendingOrder) << 4546 << false << true << false << false;
        for (const char *id : {"title", "kind", "year"}) {
            for (const int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
                const QByteArray name = QByteArray(id) + (order == Qt::AscendingOrder ? " ascending" : " descending");
                QTest::newRow((name + " long, collection order").constData())
                    << QString::fromLatin1(id) << order << 4546 << true << false << true << false;
                QTest::newRow((name + " long, an item gone").constData())
                    << QString::fromLatin1(id) << order << 4546 << true << false << false << true;
            }
        }
    }
    void everyColumnSortsAsTheCells()
    {
        QFETCH(QString, fieldId);
        QFETCH(int, order);
        QFETCH(int, copies);
        QFETCH(bool, nan);
        QFETCH(bool, busyPool);
        QFETCH(bool, collectionOrder);
        QFETCH(bool, goneItem);
        // Four threads, however many processors the machine has.
        CItemTableModel::setSortThreads(4);
        const QString common = QStringLiteral("The Adventures of ");
        const QStringList texts = {common + "Tom", common + "Huck", common, "The Adventures", "", "The",
                                   QString::fromLatin1("The\0", 4), QString::fromLatin1("The\0x", 5), "Zebra", "zebra",
                                   QString::fromUtf8("\xc3\x84pfel"), QString::fromUtf8("A\xcc\x88pfel"),
                                   QString::fromUtf8("\xef\xbf\xbd"), QString::fromUtf8("\xf0\x9f\x93\x9a Books"),
                                   QString(QChar(0x8001)), common + "Tom", "abcdefghijklmnopq",
                                   "abcdefghijklmnopr", "abcdefghijklmnop", common + "Huck", "zebra", ""};
        const QList<double> prices = {2.5, -1, 0, 2.5, 1e300, -0.0, nan ? qQNaN() : 2.5, 0.1 + 0.2, 0.3, -1e-300, 7};
        const QList<int> dates = {-1, (2001 << 16) | (2 << 8) | 3, (1999 << 16) | (12 << 8) | 31, -1,
                                  (2001 << 16) | (2 << 8) | 3, (2001 << 16) | (1 << 8) | 31};
        QList<sBrowseItem> items;
        for (int i = 0; i < texts.size() * copies; ++i) {
            sBrowseItem item = book(texts.at(i % texts.size()), (i * 7) % 5 - 2);
            item.kind = texts.at(texts.size() - 1 - i % texts.size());
            item.rating = i % 4;
            item.tags = i % 3 ? QList<int>{i % 3} : QList<int>{0, 2};
            if (i % 5)
                item.authors = QStringList{texts.at((i * 3) % texts.size()) + " Smith"};
            items << item;
        }
        build(items);
        auto fieldNamed = [this](const char *id) {
            for (int f = 0; f < m_data->doc.fields.size(); ++f)
                if (m_data->doc.fields.at(f).fieldId == QLatin1String(id))
                    return f;
            return -1;
        };
        const int price = fieldNamed("price");
        const int date = fieldNamed("date");
        QVERIFY(price >= 0 && date >= 0);
        for (int i = 0; i < m_data->doc.items.size(); ++i) {
            CDataFile::slinedata *item = m_data->doc.items.at(i);
            QVERIFY(item->values[price].number() && item->values[date].integer());
            *item->values[price].number() = prices.at(i % prices.size());
            *item->values[date].integer() = dates.at(i % dates.size());
        }
        CItemTableModel model(m_data.get());
        // Rows start out of collection order, so stability is seen.
        QVector<int> positions = allPositions(*m_data);
        if (!collectionOrder)
            std::reverse(positions.begin(), positions.end());
        model.setContent(m_data->local.listColumns, positions, false);
        if (goneItem)
            delete m_data->doc.items.takeAt(m_data->doc.items.size() / 3);
        const int c = columnOf(*m_data, fieldId.toLatin1().constData());
        QVERIFY(c >= 0);
        struct sCell
        {
            QVariant value;
            QString text;
            int line;
        };
        QVector<sCell> cells;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex cell = model.index(r, c);
            cells.append({cell.data(MyTableWidgetItem::kSortRole), cell.data().toString(),
                          model.index(r, 0).data(MyTableWidgetItem::kLineRole).toInt()});
        }
        QVector<int> expected(cells.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            const sCell &first = cells.at(order == Qt::AscendingOrder ? a : b);
            const sCell &second = cells.at(order == Qt::AscendingOrder ? b : a);
            return MyTableWidgetItem::sortsBefore(first.value, first.text, second.value, second.text);
        });
        QList<int> expectedLines;
        for (const int r : expected)
            expectedLines << cells.at(r).line;
        QCOMPARE(QSet<int>(expectedLines.begin(), expectedLines.end()).size(), cells.size());
        if (busyPool) {
            CBusyPool busy(1);
            CHangGuard guard(QStringLiteral("a sort in parts on a busy pool"));
            QVERIFY(model.prepareSortOffThread(c, Qt::SortOrder(order)));
        }
        model.sort(c, Qt::SortOrder(order));
        QList<int> shownLines;
        for (int r = 0; r < model.rowCount(); ++r)
            shownLines << model.index(r, 0).data(MyTableWidgetItem::kLineRole).toInt();
        QCOMPARE(shownLines, expectedLines);
    }

    // A list whose rows are in a column's order already is not sorted
    // again for exactly that column and direction; any other sort is.
    void keptOrderSkipsOneSort()
    {
        build({book("b", 2), book("a", 1), book("c", 3)});
        CItemTableModel model(m_data.get());
        model.setContent(m_data->local.listColumns, {1, 0, 2}, false);
        QSignalSpy sorts(&model, &QAbstractItemModel::layoutChanged);
        model.keepOrderForNextSort(0, Qt::AscendingOrder);
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(sorts.count(), 0);
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(sorts.count(), 1);
        model.keepOrderForNextSort(0, Qt::AscendingOrder);
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(column(model, 0), QStringList({"c", "b", "a"}));
        model.keepOrderForNextSort(0, Qt::DescendingOrder);
        model.setContent(m_data->local.listColumns, {0, 1, 2}, false);
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(column(model, 0), QStringList({"c", "b", "a"}));
    }

    // The selection and the current row stay with their items through a sort,
    // in the view the main window uses.
    void selectionFollowsTheSort()
    {
        build({book("d", 1), book("b", 2), book("a", 3), book("c", 4)});
        CItemTable table(m_data.get());
        table.setSelectionMode(QAbstractItemView::ExtendedSelection);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.m_model->setContent(m_data->local.listColumns, allPositions(*m_data), false);
        QSignalSpy current(&table, &CItemTable::currentCellChanged);
        table.setCurrentCell(0, 0); // "d"
        QCOMPARE(current.count(), 1);
        table.setCurrentCell(2, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows); // "a"
        QVERIFY(table.isRowSelected(0) && table.isRowSelected(2));
        table.setSortingEnabled(true);
        table.sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(column(*table.m_model, 0), QStringList({"a", "b", "c", "d"}));
        QCOMPARE(table.currentRow(), 0); // "a"
        QVERIFY(table.isRowSelected(0) && table.isRowSelected(3));
        QVERIFY(!table.isRowSelected(1) && !table.isRowSelected(2));
        // The header sorts by a click on its indicator.
        table.horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        QCOMPARE(column(*table.m_model, 0), QStringList({"d", "c", "b", "a"}));
        QCOMPARE(table.currentRow(), 3);
        table.setCurrentCell(-1, -1);
        QCOMPARE(table.currentRow(), -1);
    }

    // Rows stand for their items by line number: removing items before
    // others moves positions, never what a row shows; a row whose item went
    // away shows nothing and maps to no item.
    void rowsOutliveDeletions()
    {
        build({book("one", 1), book("two", 2), book("three", 3), book("four", 4)});
        CItemTableModel model(m_data.get());
        model.setContent(m_data->local.listColumns, allPositions(*m_data), false);
        CDataFile::slinedata *gone = m_data->doc.items.at(1);
        m_data->doc.items.remove(1);
        QCOMPARE(model.itemPosition(0), 0);
        QCOMPARE(model.itemPosition(1), -1);
        QCOMPARE(model.itemPosition(2), 1);
        QCOMPARE(model.itemPosition(3), 2);
        QCOMPARE(column(model, 0), QStringList({"one", "", "three", "four"}));
        QCOMPARE(model.rowOfLine(m_data->doc.items.at(2)->lineNo), 3);
        QCOMPARE(model.itemPosition(-1), -1);
        QCOMPARE(model.itemPosition(4), -1);
        delete gone;

        // Sorting keeps the row whose item is gone (it sorts as an empty text).
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(column(model, 0), QStringList({"", "four", "one", "three"}));
        QCOMPARE(model.itemPosition(0), -1);
        QCOMPARE(model.itemPosition(1), 2);

        // A row can be given another item; unknown items change nothing.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setRowItem(0, 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("one"));
        QCOMPARE(model.itemPosition(0), 0);
        model.setRowItem(1, 99);
        model.setRowItem(9, 0);
        QCOMPARE(changed.count(), 1);
        model.clearContent();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    // Typed columns sort by their values; a row whose item is gone has no
    // value and is then compared by its (empty) text, as every row is.
    void typedSortWithARowWithoutValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("year ascending") << "year" << int(Qt::AscendingOrder)
                                        << QStringList({"", "c", "a", "d"});
        QTest::newRow("year descending") << "year" << int(Qt::DescendingOrder)
                                         << QStringList({"d", "a", "c", ""});
        // The gone row and the unrated one are equal and keep their order.
        QTest::newRow("rating ascending") << "rating" << int(Qt::AscendingOrder)
                                          << QStringList({"", "c", "d", "a"});
    }
    void typedSortWithARowWithoutValue()
    {
        QFETCH(QString, field);
        QFETCH(int, order);
        QFETCH(QStringList, expected);
        QList<sBrowseItem> items = {book("a", 3), book("b", 1), book("c", 2), book("d", 4)};
        const int ratings[] = {2, 5, 0, 1};
        for (int i = 0; i < items.size(); ++i)
            items[i].rating = ratings[i];
        build(items);
        CItemTableModel model(m_data.get());
        model.setContent(m_data->local.listColumns, allPositions(*m_data), false);
        delete m_data->doc.items.takeAt(1);
        const int c = columnOf(*m_data, field.toLatin1().constData());
        QVERIFY(c >= 0);
        model.sort(c, Qt::SortOrder(order));
        QCOMPARE(column(model, 0), expected);
    }

    // The order worked out ahead for a list of every item (as an open
    // starts it) is the one the fill's sort applies when the list holds
    // exactly those items in collection order and asks for that column's
    // sort: the titles are changed in place after it was worked out (which
    // a caller must not do) to see that the sort took it. A list of other
    // rows, another column or direction, another author-name order or a
    // changed item table sorts on its own, as without it.
    void sortAheadServesOnlyItsOwnList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the same list") << QString() << true;
        QTest::newRow("rows filtered") << QStringLiteral("filter") << false;
        QTest::newRow("rows in another order") << QStringLiteral("reverse") << false;
        QTest::newRow("another column") << QStringLiteral("column") << false;
        QTest::newRow("another direction") << QStringLiteral("direction") << false;
        QTest::newRow("authors reversed") << QStringLiteral("authors") << false;
        QTest::newRow("an item removed") << QStringLiteral("remove") << false;
    }
    void sortAheadServesOnlyItsOwnList()
    {
        QFETCH(QString, change);
        QFETCH(bool, taken);
        CItemTableModel::setSortThreads(4);
        QList<sBrowseItem> items;
        for (int i = 0; i < 9000; ++i) {
            sBrowseItem item = book(QStringLiteral("t%1").arg((i * 7919) % 4000, 4, 10, QLatin1Char('0')), i % 7);
            item.kind = QStringLiteral("k%1").arg(i % 13);
            items << item;
        }
        build(items);
        const int title = columnOf(*m_data, "title");
        const int kind = columnOf(*m_data, "kind");
        QVERIFY(title >= 0 && kind >= 0);
        CItemTableModel model(m_data.get());
        model.sortAhead(m_data->local.listColumns.at(title), Qt::AscendingOrder, false);
        CWorkPool::instance().waitForIdle();
        // What the order ahead was worked out from, line numbers by title.
        QVector<QPair<QString, int>> before;
        for (const CDataFile::slinedata *item : qAsConst(m_data->doc.items))
            before.append({*item->values.at(0).text(), item->lineNo});
        std::stable_sort(before.begin(), before.end(),
                         [](const QPair<QString, int> &a, const QPair<QString, int> &b) { return a.first < b.first; });
        for (CDataFile::slinedata *item : qAsConst(m_data->doc.items))
            item->values[0].text()->prepend(QString::number(item->lineNo % 10));

        QVector<int> positions = allPositions(*m_data);
        int column = title;
        Qt::SortOrder order = Qt::AscendingOrder;
        bool reverseAuthors = false;
        if (change == QLatin1String("filter"))
            positions.removeAt(4500);
        else if (change == QLatin1String("reverse"))
            std::reverse(positions.begin(), positions.end());
        else if (change == QLatin1String("column"))
            column = kind;
        else if (change == QLatin1String("direction"))
            order = Qt::DescendingOrder;
        else if (change == QLatin1String("authors"))
            reverseAuthors = true;
        else if (change == QLatin1String("remove"))
            delete m_data->doc.items.takeAt(100);
        if (change == QLatin1String("remove"))
            positions = allPositions(*m_data);
        model.setContent(m_data->local.listColumns, positions, reverseAuthors);
        // An order worked out ahead and ended is taken as it is, without a
        // turn of the event loop (where input could act on the list). The
        // posted call runs at the loop's next turn: it tells whether one came.
        QObject guard;
        bool turned = false;
        QTimer::singleShot(0, &guard, [&turned] { turned = true; });
        QCOMPARE(model.prepareSortOffThread(column, order), true);
        if (taken)
            QVERIFY(!turned);
        model.sort(column, order);
        QList<int> shownLines;
        for (int r = 0; r < model.rowCount(); ++r)
            shownLines << model.index(r, 0).data(MyTableWidgetItem::kLineRole).toInt();
        if (taken) {
            QList<int> aheadLines;
            for (const QPair<QString, int> &entry : qAsConst(before))
                aheadLines << entry.second;
            QCOMPARE(shownLines, aheadLines);
            return;
        }
        // The rows' own sort: by the cells as they are now.
        CItemTableModel plain(m_data.get());
        plain.setContent(m_data->local.listColumns, positions, reverseAuthors);
        plain.sort(column, order);
        QList<int> plainLines;
        for (int r = 0; r < plain.rowCount(); ++r)
            plainLines << plain.index(r, 0).data(MyTableWidgetItem::kLineRole).toInt();
        QCOMPARE(shownLines, plainLines);
    }

    // A large list holds no cells: every row reads its item only when asked,
    // and a sort reads each row's key once.
    void largeListSortsOnce()
    {
        QList<sBrowseItem> items;
        for (int i = 0; i < 3000; ++i)
            items << book(QStringLiteral("t%1").arg((i * 7919) % 3000, 4, 10, QLatin1Char('0')), i % 5);
        build(items);
        CItemTableModel model(m_data.get());
        model.setContent(m_data->local.listColumns, allPositions(*m_data), false);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(layouts.count(), 1);
        const QStringList titles = column(model, 0);
        QCOMPARE(titles.first(), QStringLiteral("t2999"));
        QCOMPARE(titles.last(), QStringLiteral("t0000"));
        for (int r = 1; r < titles.size(); ++r)
            QVERIFY(titles.at(r - 1) > titles.at(r));
    }
};

PK_TEST_MAIN(TestItemListModel)
#include "tst_itemlistmodel.moc"
