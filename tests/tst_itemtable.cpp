// The item table: cells that sort by the typed value they carry, the table's
// select-all and mouse signals, the text delegate (eliding, quick-search
// marks, drawing) and the picture delegate (thumbnail strip, placement,
// fallbacks), including damaged rows and collections.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QStringListModel>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTextLayout>

#include <atomic>
#include <memory>

#include "browse/customheaderview.h"
#include "collection/datafile.h"
#include "browse/datagrid.h"
#include "browse/griddelegate.h"
#include "browse/icondelegate.h"
#include "browse/listview.h"
#include "widgets/mytablewidgetitem.h"
#include "collection/storage.h"
#include "testenv.h"
#include "testbuilders.h"

namespace {

// This is the same colour as the #F6CA29 that the html checks look for, so a mark can be tested
// both in cellHtml's text and in the painted pixels.
const QColor kMark(0xF6, 0xCA, 0x29);
// The fill of a selected cell, compared exactly. Its grey value is about 178, well above the limit
// of 100 in countDark, so a filled cell does not count as ink.
const QColor kSelection(143, 186, 231);
const QChar kEllipsis(0x2026);

// Builds a cell the caller owns until setItem hands it to a table. Without a valid sortValue the
// sort role stays unset, which is how the tests reach the sort by display text; a null variant
// must not be stored in its place.
MyTableWidgetItem *cell(const QString &text, const QVariant &sortValue = QVariant())
{
    auto *c = new MyTableWidgetItem;
    c->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    c->setText(text);
    if (sortValue.isValid())
        c->setData(MyTableWidgetItem::kSortRole, sortValue);
    return c;
}

// Rows of (sort cell, label cell); returns the labels top to bottom after
// sorting by the first column.
QStringList sortedLabels(const QVariantList &values, const QStringList &displays, Qt::SortOrder order)
{
    // Column 1 gets the letters a, b, c ... in the original row order, and sorting moves whole
    // rows, so the returned letters tell where each row went. The values 3, 0, 5, 3, 1 give
    // "beadc" ascending.
    CDataGrid grid;
    grid.setColumnCount(2);
    grid.setRowCount(values.size());
    for (int r = 0; r < values.size(); ++r) {
        // displays may be shorter than values or empty: value(r) then gives an empty text, while
        // at(r) would be out of range.
        grid.setItem(r, 0, cell(displays.value(r), values.at(r)));
        grid.setItem(r, 1, cell(QString(QChar('a' + r))));
    }
    grid.sortItems(0, order);
    QStringList labels;
    for (int r = 0; r < grid.rowCount(); ++r)
        labels << grid.item(r, 1)->text();
    return labels;
}

// Counts the pixels whose red, green and blue each lie within tolerance of color. Alpha is not
// looked at. The default of 0 asks for the exact colour; pictures that went through JPEG need some
// tolerance.
int countColor(const QImage &image, const QColor &color, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) <= tolerance && qAbs(c.green() - color.green()) <= tolerance
                && qAbs(c.blue() - color.blue()) <= tolerance)
                ++n;
        }
    }
    return n;
}

// Counts the pixels dark enough to be text. The limit lies below the grey values of the selection
// fill (about 178) and of the search mark (about 191), so neither is taken for ink.
int countDark(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++n;
    return n;
}

QImage solid(int w, int h, const QColor &color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Draws one cell into an image of exactly the cell's size, with the cell at (0, 0). The image
// starts white, so a pixel that is still white was not painted, and a test can prove that nothing
// was drawn by counting width times height white pixels. A row or column outside the model gives
// an invalid index, which the delegate must cope with.
QImage paintCell(const QAbstractItemDelegate *delegate, const QAbstractItemModel *model, int row, int column,
                 const QSize &size, bool selected = false)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    if (selected)
        option.state |= QStyle::State_Selected;
    delegate->paint(&painter, option, model->index(row, column));
    return image;
}

// Lines the text occupies when laid out like a cell does.
int lineCount(const QString &text, const QFont &font, int width)
{
    // QTextLayout breaks a line at a line separator but not at a newline character, so the
    // newlines are replaced first; otherwise "a\nb" would count as one line.
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    QTextLayout layout(laid, font);
    layout.beginLayout();
    int lines = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the next createLine, because it decides where this line
        // ends and so where the next one starts.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// A small collection: title (String), thumb (Icon), author (String), notes
// (Text); item i has line number 10 + i.
struct Fixture
{
    // The order of these members matters. They are destroyed from last to first, so both delegates
    // go before the table, the search and the collection they were given pointers to, and the
    // picture delegate goes before the text delegate it refers to.
    CDataFile df{nullptr, nullptr};
    CDataFile::sFormulaElement search;
    CDataGrid grid;
    std::unique_ptr<CGridDelegate> text;
    std::unique_ptr<iconDelegate> pictures;

    // Builds a collection and a table that agree with each other: row r shows item r, and column c
    // shows field c. pictureType changes the type of field 1, so a test can have a text field
    // where the picture column would be.
    explicit Fixture(int items = 3, int pictureType = CDataFile::DT_ICON)
    {
        const int types[] = {CDataFile::DT_STRING, pictureType, CDataFile::DT_STRING, CDataFile::DT_TEXT};
        const char *ids[] = {"title", "thumb", "author", "notes"};
        for (int i = 0; i < 4; ++i) {
            CDataFile::sdtype f;
            f.type = types[i];
            f.fieldId = QString::fromLatin1(ids[i]);
            df.doc.fields.append(f);
        }
        df.folder = QStringLiteral("/nowhere/");
        df.fileName = QStringLiteral("Fix.qvd");
        df.construcDataLine(df.doc.defaultLine);
        // The placeholder picture in a loud colour, so a test can tell by counting pixels whether
        // the delegate fell back to it.
        df.noImage = solid(64, 64, QColor(255, 0, 255));
        for (int i = 0; i < items; ++i) {
            auto *item = new CDataFile::slinedata;
            // The fields are already in place here, because the item's values are set up to match
            // them: the tests go on to use values[1] and its icon().
            df.construcDataLine(item);
            // Line numbers start at 10 so that they differ from positions and rows. Code that
            // mistook one for the other would look for item 10 at position 10 and find nothing.
            item->lineNo = 10 + i;
            df.doc.items.append(item);
        }
        grid.setColumnCount(4);
        grid.setRowCount(items);
        for (int r = 0; r < items; ++r) {
            for (int c = 0; c < 4; ++c) {
                MyTableWidgetItem *x = cell(QStringLiteral("r%1c%2").arg(r).arg(c));
                // 0x81 is Qt's left alignment (0x01) together with upright centring (0x80).
                x->setData(Qt::TextAlignmentRole, 0x81);
                // The picture delegate compares this id with the collection's field at position 1;
                // a cell that names another field is not drawn as a picture.
                x->setData(MyTableWidgetItem::kFieldIdRole, df.doc.fields.at(c).fieldId);
                // Column 0 alone carries the line number. The picture delegate reads it there to
                // find the item of a row, whichever column it paints.
                if (c == 0)
                    x->setData(MyTableWidgetItem::kLineRole, 10 + r);
                grid.setItem(r, c, x);
            }
        }
        // The delegate gets the address of search, so a test can set search.field or search.texts
        // after the fixture is built and the next paint sees it.
        text.reset(new CGridDelegate(&df, &grid, &search));
        // No store is given here. Tests that need thumbnails from a store set m_storage
        // themselves.
        pictures.reset(new iconDelegate(&df, &grid, nullptr));
        // Cells in the picture column that hold no picture field are handed to this delegate;
        // without it they stay blank.
        pictures->m_textDelegate = text.get();
    }

    // Sets the text searched for but not the field, which the delegate takes from search. An
    // activeFilter of 1 stands for the quick search, 0 for no filter and 2 for the first saved
    // filter. The condition list is replaced, so a second call leaves just the newest text.
    void quickSearch(const QString &value, int activeFilter = 1)
    {
        CDataFile::sFormulaElement cond;
        cond.op = CDataFile::FOP_CONTAINS;
        cond.value = value;
        df.local.search.conditions = {cond};
        df.local.activeFilter = activeFilter;
    }
};

} // namespace

// Qt Test runs the private slots one after another, and a slot whose name ends in _data supplies
// the rows for the slot of the same name. The slots share no members: each builds its own table or
// fixture, so they can be run alone or in another order.
class TestItemTable : public QObject
{
    Q_OBJECT
private slots:
    // ---- Sorting ----

    void sortTable_data()
    {
        // In each row, ascending and descending spell the original rows by letter in the order
        // they should have after sorting.
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("displays");
        QTest::addColumn<QString>("ascending");
        QTest::addColumn<QString>("descending");

        // Rows c and f both hold 2.0. They stay in the order c, f in both directions: b e c f a d
        // going up, d a c f e b going down. The descending order is therefore not simply the
        // ascending one reversed.
        QTest::newRow("numbers") << QVariantList{10.5, -3.0, 2.0, 1e6, 0.0, 2.0} << QStringList()
                                 << "becfad" << "dacfeb";
        QTest::newRow("integers") << QVariantList{3, 0, 5, 3, 1} << QStringList() << "beadc"
                                  << "cadeb";
        // Packed dates: an open month or day (0) sorts before every full
        // date of that year; a date with all parts open before every year.
        QTest::newRow("dates with open parts")
            << QVariantList{packDate(2020, 0, 0), packDate(2019, 12, 31), packDate(2020, 1, 0),
                            packDate(2020, 1, 5), 0, packDate(2020, 0, 15), packDate(-5, 3, 1)}
            << QStringList() << "gebafcd" << "dcfabeg";
        // QDate values are compared as dates, not as packed numbers or text: 1999 comes first,
        // then 1 January 2020 before 2 January.
        QTest::newRow("date values")
            << QVariantList{QDate(2020, 1, 2), QDate(1999, 5, 5), QDate(2020, 1, 1)} << QStringList()
            << "bca" << "acb";
        // Authors: one sorting text each; no authors is a single blank, ahead
        // of every name, and two of them keep their order either way.
        QTest::newRow("authors as one text")
            << QVariantList{QStringList{"Tolkien John"}, QStringList{" "}, QStringList{"Adams Douglas"},
                            QStringList{" "}, QStringList{"adams zed"}}
            << QStringList() << "bdcae" << "eacbd";
        // The null variants leave the sort role unset, so the display text decides. The empty text
        // comes first, and "Alpha" comes before "alpha" because capitals have the lower code
        // units.
        QTest::newRow("empty cells by display text")
            << QVariantList{QVariant(), QVariant(), QVariant(), QVariant()}
            << QStringList{"beta", "", "Alpha", "alpha"} << "bcda" << "adcb";
        // UTF-16 code units, no locale: U+1F600 (D83D DE00) before U+FF21.
        QTest::newRow("unicode code-unit order")
            << QVariantList{QString::fromUtf8("\xEF\xBC\xA1wide"), QString::fromUtf8("\xC3\x84pfel"),
                            QStringLiteral("apple"), QString::fromUtf8("\xF0\x9F\x98\x80smile"),
                            QStringLiteral("Zebra"), QString::fromUtf8("\xCE\xA9mega"),
                            QString::fromUtf8("\xC3\xA9" "clair")}
            << QStringList() << "ecbgfda" << "adfgbce";
        // Both capitals come before both small letters: A, B, a, b, which are rows d, b, c, a.
        QTest::newRow("case-sensitive") << QVariantList{"b", "B", "a", "A"} << QStringList() << "dbca"
                                        << "acbd";
        // All the values are equal, so the rows must not move in either direction.
        QTest::newRow("icons: empty texts keep their order")
            << QVariantList{QString(""), QString(""), QString("")} << QStringList() << "abc" << "abc";
    }

    void sortTable()
    {
        QFETCH(QVariantList, values);
        QFETCH(QStringList, displays);
        QFETCH(QString, ascending);
        QFETCH(QString, descending);
        // sortedLabels builds a new table for each call, so the descending sort also starts from
        // the original rows and not from the ascending result. The order expected for equal values
        // depends on that.
        QCOMPARE(sortedLabels(values, displays, Qt::AscendingOrder).join(QString()), ascending);
        QCOMPARE(sortedLabels(values, displays, Qt::DescendingOrder).join(QString()), descending);
    }

    // The comparison uses the kind of the left cell's value, so it is not symmetric between cells
    // of different kinds: below, 5 is less than "10" and "10" is less than 5. A column sorts
    // consistently when its cells carry values of one kind.
    void sortKindFromThisCellOnly()
    {
        // The other cell's value is converted to this cell's kind.
        std::unique_ptr<MyTableWidgetItem> five(cell("x", 5));
        std::unique_ptr<MyTableWidgetItem> ten(cell("y", QStringLiteral("10")));
        QVERIFY(*five < *ten); // int: 5 < 10
        QVERIFY(*ten < *five); // text: "10" < "5"
        std::unique_ptr<MyTableWidgetItem> nine(cell("z", QStringLiteral("9")));
        // Both values are text, so they are compared character by character and "10" comes before
        // "9".
        QVERIFY(*ten < *nine);
        QVERIFY(!(*nine < *ten));

        // A list compares with the other's value as text; a list of more
        // than one text reads as the empty text.
        std::unique_ptr<MyTableWidgetItem> list(cell("l", QStringList{"b"}));
        // Having two texts, this list reads as the empty text. It is therefore not greater than
        // "b", and it comes before "b" when it stands on the left.
        std::unique_ptr<MyTableWidgetItem> two(cell("t", QStringList{"a", "z"}));
        QVERIFY(!(*list < *two));
        QVERIFY(*two < *list);
        std::unique_ptr<MyTableWidgetItem> empty(cell("e", QStringList()));
        QVERIFY(*empty < *list);

        // A plain table cell on the other side is read through its roles.
        QTableWidgetItem plain(QStringLiteral("p"));
        // A plain QTableWidgetItem has no typed value of its own, but its data under the sort role
        // is still found, so 5 is compared with 7.
        plain.setData(MyTableWidgetItem::kSortRole, 7);
        QVERIFY(*five < plain);
        QTableWidgetItem noValue(QStringLiteral("w"));
        // Neither cell has a sort value here, so their display texts "v" and "w" are compared.
        std::unique_ptr<MyTableWidgetItem> byText(cell("v"));
        QVERIFY(*byText < noValue);

        // Changing the sort value later counts, also through a clone.
        five->setData(MyTableWidgetItem::kSortRole, 50);
        QVERIFY(!(*five < *ten));
        std::unique_ptr<QTableWidgetItem> copy(five->clone());
        // The clone must be of the same class. A plain QTableWidgetItem would lose the comparison
        // by typed value.
        QVERIFY(dynamic_cast<MyTableWidgetItem *>(copy.get()));
        // The clone carries the changed value 50. Compared as integers 50 is not less than 10; the
        // old value 5 would have been.
        QVERIFY(!(*copy < *ten));
        QCOMPARE(copy->data(MyTableWidgetItem::kSortRole), QVariant(50));
    }

    void sortIsStableForSubSorting()
    {
        // Sort by title, then by year: rows of one year keep title order,
        // in both directions.
        CDataGrid grid;
        grid.setColumnCount(2);
        const int n = 300;
        grid.setRowCount(n);
        for (int r = 0; r < n; ++r) {
            // 7919 leaves 4 when divided by 5, so the years run through 1990 to 1994 in a mixed
            // order, with 60 of the 300 rows in each. That gives long runs of equal values to test
            // the order within.
            const int year = 1990 + (r * 7919) % 5;
            // The factor shares no divisor with 1000, so the 300 titles are all different and the
            // check below can ask for strictly rising titles. The numbers are padded to four
            // digits so that text order is number order: row 1 gives T0729 and row 2 gives T0458.
            const QString title = QStringLiteral("T%1").arg((r * 104729) % 1000, 4, 10, QLatin1Char('0'));
            grid.setItem(r, 0, cell(title, title));
            grid.setItem(r, 1, cell(QString::number(year), year));
        }
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // The title sort is repeated in each round, because the year sort of the round before
            // has moved the rows. The second sort must then leave rows of the same year as this
            // one put them.
            grid.sortItems(0, Qt::AscendingOrder);
            grid.sortItems(1, order);
            for (int r = 1; r < n; ++r) {
                const int y0 = grid.item(r - 1, 1)->text().toInt();
                const int y1 = grid.item(r, 1)->text().toInt();
                QVERIFY(order == Qt::AscendingOrder ? y0 <= y1 : y0 >= y1);
                // The titles are compared only within one year, and they must rise even when the
                // years fall.
                if (y0 == y1)
                    QVERIFY2(grid.item(r - 1, 0)->text() < grid.item(r, 0)->text(), qPrintable(QString::number(r)));
            }
        }
    }

    // ---- Table, header and cards view signals ----

    void selectAllIsBracketed()
    {
        CDataGrid grid;
        grid.setColumnCount(2);
        grid.setRowCount(5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 2; ++c)
                grid.setItem(r, c, cell(QStringLiteral("x")));
        // Selecting all cells needs a mode that allows more than one selected item.
        grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
        QStringList log;
        // The slots run while the signal is being sent, so the logged count is the selection at
        // that moment: still nothing at the start signal, and all 5 x 2 = 10 cells at the end
        // signal. Sending either signal at the wrong side of the selection would change the
        // number.
        connect(&grid, &CDataGrid::signalSelectAllStart, this,
                [&] { log << QStringLiteral("start:%1").arg(grid.selectedItems().size()); });
        connect(&grid, &CDataGrid::signalSelectAllEnd, this,
                [&] { log << QStringLiteral("end:%1").arg(grid.selectedItems().size()); });
        QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(log, QStringList({"start:0", "end:10"}));

        // The model is declared before the view so that it outlives it. The card view has to keep
        // the same rule as the table: no card selected at the start signal, all three at the end
        // signal.
        QStringListModel model(QStringList{"a", "b", "c"});
        CListView cards;
        cards.setModel(&model);
        cards.setSelectionMode(QAbstractItemView::ExtendedSelection);
        QStringList cardLog;
        connect(&cards, &CListView::signalSelectAllStart, this,
                [&] { cardLog << QStringLiteral("start:%1").arg(cards.selectionModel()->selectedIndexes().size()); });
        connect(&cards, &CListView::signalSelectAllEnd, this,
                [&] { cardLog << QStringLiteral("end:%1").arg(cards.selectionModel()->selectedIndexes().size()); });
        QTest::keyClick(&cards, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(cardLog, QStringList({"start:0", "end:3"}));
    }

    void mousePressesAreReportedAfterTheirHandling()
    {
        CDataGrid grid;
        QVERIFY(qobject_cast<CCustomHeaderView *>(grid.horizontalHeader()));
        QCOMPARE(grid.horizontalHeader(), static_cast<QHeaderView *>(grid.m_header));
        QVERIFY(grid.m_header->sectionsClickable());
        grid.setColumnCount(2);
        grid.setRowCount(3);
        for (int r = 0; r < 3; ++r) {
            // The first column reads 3, 2, 1 from top to bottom, so a later ascending sort visibly
            // brings "1" to row 0.
            grid.setItem(r, 0, cell(QString::number(3 - r), 3 - r));
            grid.setItem(r, 1, cell(QStringLiteral("x")));
        }
        grid.resize(300, 200);
        grid.show();
        // The rectangles and section positions used below need a table that has been shown and
        // laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&grid, kPkEventCeilingMs));

        int presses = 0;
        int currentRowSeen = -1;
        connect(&grid, &CDataGrid::mousePressEventSignal, this, [&](QMouseEvent *event) {
            ++presses;
            QVERIFY(event);
            // The current row is read inside the slot. It is already 1, so the table had handled
            // the press before it sent the signal; a signal sent first would show the row that was
            // current before.
            currentRowSeen = grid.currentRow();
        });
        const QRect second = grid.visualItemRect(grid.item(1, 1));
        QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        QCOMPARE(presses, 1);
        QCOMPARE(currentRowSeen, 1);
        // Ends the press before the header is tried, so the table is not left in the middle of a
        // drag.
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, second.center());

        grid.setSortingEnabled(true);
        // Makes column 1 the sorted column before the log is connected. The click on section 0
        // then changes the sort column, which sends sortIndicatorChanged and starts with ascending
        // order. The rows stay as they are, since all the cells of column 1 are equal.
        grid.sortItems(1, Qt::AscendingOrder);
        QStringList log;
        Qt::MouseButton button = Qt::NoButton;
        connect(grid.m_header, &QHeaderView::sectionPressed, this, [&](int section) {
            log << QStringLiteral("pressed %1").arg(section);
        });
        connect(grid.m_header, &QHeaderView::sortIndicatorChanged, this, [&](int section) {
            log << QStringLiteral("sort %1").arg(section);
        });
        connect(grid.m_header, &CCustomHeaderView::mousePressEventSignal, this, [&](QMouseEvent *event) {
            log << QStringLiteral("signal");
            button = event->button();
        });
        const QPoint firstSection(grid.m_header->sectionViewportPosition(0) + 5, grid.m_header->height() / 2);
        QTest::mouseClick(grid.m_header->viewport(), Qt::LeftButton, Qt::NoModifier, firstSection);
        // The header's own press handling runs first; its sort click
        // completes on release.
        QCOMPARE(log, QStringList({"pressed 0", "signal", "sort 0"}));
        QCOMPARE(button, Qt::LeftButton);
        // The click really sorted the table: the smallest value of the first column is now on top.
        QCOMPARE(grid.item(0, 0)->text(), QStringLiteral("1"));
        int headerPresses = 0;
        // The earlier slot stays connected, so the right click raises this counter and also
        // updates button.
        connect(grid.m_header, &CCustomHeaderView::mousePressEventSignal, this, [&] { ++headerPresses; });
        QTest::mouseClick(grid.m_header->viewport(), Qt::RightButton, Qt::NoModifier, firstSection);
        QCOMPARE(headerPresses, 1);
        QCOMPARE(button, Qt::RightButton);
    }

    // ---- Text cells ----

    void eliding_data()
    {
        // lineHeights gives the cell height in tenths of a line spacing: 25 means two and a half
        // lines, of which two can be shown. ellipsis says whether the shown text must end with the
        // ellipsis character.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lineHeights"); // cell text height in line spacings, x10
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("ellipsis");

        QString longText;
        for (int i = 0; i < 60; ++i)
            longText += QStringLiteral("word%1 ").arg(i);
        longText = longText.trimmed();
        QTest::newRow("short text whole") << QStringLiteral("Short") << 10 << 1 << false;
        QTest::newRow("one line") << longText << 10 << 1 << true;
        // Even a cell lower than one line shows one line, shortened to the width.
        QTest::newRow("less than a line") << longText << 5 << 1 << true;
        QTest::newRow("two lines") << longText << 25 << 2 << true;
        QTest::newRow("three lines") << longText << 30 << 3 << true;
        // 59 stands for 5.9 lines. The last one does not fit whole, so five are shown and not six.
        QTest::newRow("five lines") << longText << 59 << 5 << true;
        // -1: as many lines as the whole text takes.
        QTest::newRow("fits in tall cell") << QStringLiteral("alpha beta gamma delta epsilon zeta eta theta")
                                           << 100 << -1 << false;
        // The rest of a multi-line text goes on the last line.
        QTest::newRow("line breaks") << QStringLiteral("a\nb\nc\nd") << 20 << 2 << false;
        // With room for one line the break becomes a space, and "first second" still fits the
        // width, so nothing is cut off and no ellipsis is added.
        QTest::newRow("line breaks, one line") << QStringLiteral("first\nsecond") << 10 << 1 << false;
        // The base text has 409 characters, so this one has more than 1.6 million. Three lines are
        // wanted from it, as for the short version.
        QTest::newRow("huge text") << longText.repeated(4000) << 30 << 3 << true;
    }

    void eliding()
    {
        QFETCH(QString, text);
        QFETCH(int, lineHeights);
        QFETCH(int, lines);
        QFETCH(bool, ellipsis);

        // The family and the pixel size are set so that the expected line counts do not depend on
        // the font the application happens to use.
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        const int width = 95;
        const int height = metrics.lineSpacing() * lineHeights / 10;
        const QString shown = CGridDelegate::elideToCell(text, font, width, height);

        // A row with -1 takes its line count from the whole text, measured with the same font and
        // width, so nothing may have been dropped.
        QCOMPARE(lineCount(shown, font, width), lines < 0 ? lineCount(text, font, width) : lines);
        // The shown lines must fit the height by whole lines, with one line as the least.
        QVERIFY(lineCount(shown, font, width) <= qMax(1, height / metrics.lineSpacing()));
        QCOMPARE(shown.endsWith(kEllipsis), ellipsis);
        // Shortening may add one character at most, the ellipsis itself.
        QVERIFY(shown.size() <= text.size() + 1);
        if (!ellipsis && !text.contains(QLatin1Char('\n')))
            QCOMPARE(shown, text);
        // What shows is the start of the text (line breaks of the last line
        // may have become spaces).
        QString start = shown;
        if (ellipsis)
            start.chop(1);
        // Takes as much of the original as is shown, without the ellipsis, and compares both with
        // breaks turned into spaces. For "a\nb\nc\nd" in two lines the delegate may show "a", then
        // "b c d"; both sides then read "a b c d".
        QString flat = text.left(start.size());
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        start.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QCOMPARE(start, flat);
    }

    void elidingInACell()
    {
        // Through the delegate: the font is the cell's at 12 px x text scale,
        // and its lines are the ones counted, whatever the painter's font.
        Fixture f;
        QString longText;
        for (int i = 0; i < 40; ++i)
            longText += QStringLiteral("word%1 ").arg(i);
        f.grid.item(0, 3)->setText(longText);
        QFont bold(QStringLiteral("Liberation Sans"));
        bold.setBold(true);
        f.grid.item(0, 3)->setData(Qt::FontRole, bold);
        const QFont cellFont = f.text->cellFont(f.grid.model()->index(0, 3));
        // The font stored in the cell gives the family and the weight, but its size is not used:
        // the delegate sets 12 pixels itself.
        QCOMPARE(cellFont.pixelSize(), 12);
        QVERIFY(cellFont.bold());

        const QFontMetrics metrics(QApplication::font());
        const int spacing = metrics.lineSpacing();
        // The 6 is the two bands of 3 pixels above and below the text, and the 2 is a little spare
        // height. What is left is three lines of text.
        const int height = 3 * spacing + 6 + 2; // three lines of text area
        // cellHtml is given the room inside the cell, not the cell itself: 5 pixels less in width
        // and 6 less in height than the image painted below.
        const QString html = f.text->cellHtml(f.grid.model()->index(0, 3), 120 - 5, height - 6);
        QVERIFY(html.contains(QStringLiteral("<b>")));
        QVERIFY(html.contains(QString(kEllipsis)));
        QVERIFY(!html.contains(QStringLiteral("word39")));

        const QImage image = paintCell(f.text.get(), f.grid.model(), 0, 3, QSize(120, height));
        QVERIFY(countDark(image) > 0);
        // Nothing is drawn in the 3-pixel bands above and below the text.
        for (int x = 0; x < image.width(); ++x) {
            QCOMPARE(image.pixelColor(x, 0), QColor(Qt::white));
            QCOMPARE(image.pixelColor(x, height - 1), QColor(Qt::white));
        }
    }

    void alignmentCodes()
    {
        // The result is Qt's horizontal flag (1 left, 2 right, 4 centre), given for values that
        // also hold the upright centring 0x80. Other values, such as 0x04 or 0, fall back to left.
        QCOMPARE(CGridDelegate::alignCode(0x81), 1);
        QCOMPARE(CGridDelegate::alignCode(0x84), 4);
        QCOMPARE(CGridDelegate::alignCode(0x82), 2);
        QCOMPARE(CGridDelegate::alignCode(0x04), 1); // centred without upright centring
        QCOMPARE(CGridDelegate::alignCode(0), 1);

        // Where the ink lands follows the alignment.
        Fixture f;
        const QSize size(200, 30);
        // Paints the cell with one alignment and returns the leftmost column holding a dark pixel.
        // The columns are walked in the outer loop, so the first hit is the leftmost one; -1 means
        // that no text was drawn.
        auto inkLeft = [&](int alignment) {
            f.grid.item(0, 2)->setText(QStringLiteral("ab"));
            f.grid.item(0, 2)->setData(Qt::TextAlignmentRole, alignment);
            const QImage image = paintCell(f.text.get(), f.grid.model(), 0, 2, size);
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 128)
                        return x;
            return -1;
        };
        const int left = inkLeft(0x81);
        const int centre = inkLeft(0x84);
        const int right = inkLeft(0x82);
        // In a cell 200 pixels wide, "ab" starts near the left edge, just before the middle at
        // 100, or within the last 30 pixels.
        QVERIFY(left >= 0 && left < 10);
        QVERIFY(centre > 80 && centre < 110);
        QVERIFY(right > 170);
    }

    void highlightRules_data()
    {
        QTest::addColumn<int>("searchField");
        QTest::addColumn<QStringList>("searchIds");
        QTest::addColumn<int>("activeFilter");
        QTest::addColumn<QString>("marked"); // columns with marks, as digits

        // With no ids the field index alone names the searched column, so only column 2 is marked.
        QTest::newRow("one field") << 2 << QStringList() << 1 << "2";
        QTest::newRow("title field") << 0 << QStringList() << 1 << "0";
        // Ids and index add up here: "author" and "notes" are columns 2 and 3, and the index 0
        // adds the title column.
        QTest::newRow("several fields and position 0") << 0 << QStringList{"author", "notes"} << 1 << "023";
        // The search text is set here too, but a saved filter is active. Marks belong to the quick
        // search alone.
        QTest::newRow("saved filter") << 2 << QStringList() << 2 << "";
        QTest::newRow("saved filter, several fields") << 0 << QStringList{"author", "notes"} << 2 << "";
        QTest::newRow("no filter") << 2 << QStringList() << 0 << "";
        // The fixture has four fields, so index 9 names none. Nothing may be marked, and the list
        // must not be read past its end.
        QTest::newRow("field index outside") << 9 << QStringList() << 1 << "";
    }

    void highlightRules()
    {
        QFETCH(int, searchField);
        QFETCH(QStringList, searchIds);
        QFETCH(int, activeFilter);
        QFETCH(QString, marked);

        Fixture f(1);
        // Puts one saved filter into the collection, so that an activeFilter of 2 has a filter to
        // stand for.
        CDataFile::sFilter saved;
        saved.name = QStringLiteral("Saved");
        saved.conditions.append(CDataFile::sFormulaElement());
        f.df.doc.filters.append(saved);
        f.search.field = searchField;
        f.search.texts = searchIds;
        f.quickSearch(QStringLiteral("ab"), activeFilter);
        for (int c = 0; c < 4; ++c)
            f.grid.item(0, c)->setText(QStringLiteral("xx AB yy ab"));

        const QFontMetrics metrics(QApplication::font());
        // Column 1 is left out because it is the picture column and belongs to the other delegate.
        for (int c : {0, 2, 3}) {
            const bool expected = marked.contains(QString::number(c));
            const QString html = f.text->cellHtml(f.grid.model()->index(0, c), 200, 20);
            // The text holds "AB" and "ab", and the search for "ab" ignores case, so a marked
            // column has two marks.
            QCOMPARE(html.count(QStringLiteral("background-color: #F6CA29")), expected ? 2 : 0);
            const QImage image = paintCell(f.text.get(), f.grid.model(), 0, c, QSize(210, 26));
            // The same rule is checked on the pixels. More than 20 are asked for, so a few stray
            // blended pixels do not pass for a mark.
            QCOMPARE(countColor(image, kMark) > 20, expected);
        }
    }

    // The delegate builds html from the cell's text, so the characters of a value must be escaped
    // before they go in. If they were not, a value could change the formatting or name a picture
    // to load.
    void valuesNeverBecomeMarkup()
    {
        Fixture f(1);
        f.search.field = 2;
        f.quickSearch(QStringLiteral("ab"));
        f.grid.item(0, 2)->setText(QStringLiteral("<b>ab</b> & <img src=x>"));
        const QString html = f.text->cellHtml(f.grid.model()->index(0, 2), 400, 20);
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;")));
        QVERIFY(!html.contains(QStringLiteral("<b>ab")));
        QVERIFY(!html.contains(QStringLiteral("<img")));
        // The mark is found in the text as the user sees it, where "ab" occurs once, and is put
        // around the escaped form.
        QCOMPARE(html.count(QStringLiteral("background-color: #F6CA29")), 1);

        // A search text that is itself markup marks the text, not the tags.
        f.quickSearch(QStringLiteral("<b>"));
        const QString tags = f.text->cellHtml(f.grid.model()->index(0, 2), 400, 20);
        // The search text "<b>" occurs once in the value, since "</b>" does not match it. The tags
        // the delegate writes itself must not be searched.
        QCOMPARE(tags.count(QStringLiteral("background-color: #F6CA29")), 1);
        QVERIFY(tags.contains(QStringLiteral("&lt;b&gt;</span>")));
    }

    void drawnCellsFollowChanges()
    {
        // What a cell shows is kept, but a changed text, search, size or
        // selection is drawn anew.
        Fixture f(1);
        f.search.field = 2;
        f.grid.item(0, 2)->setText(QStringLiteral("abc"));
        const QSize size(120, 26);
        const QImage plain = paintCell(f.text.get(), f.grid.model(), 0, 2, size);
        QCOMPARE(f.text->cachedCells(), 1);
        // The second paint gives the same pixels and the count stays at 1: the kept drawing was
        // found again and not stored twice.
        QCOMPARE(paintCell(f.text.get(), f.grid.model(), 0, 2, size), plain);
        QCOMPARE(f.text->cachedCells(), 1);

        f.quickSearch(QStringLiteral("b"));
        const QImage marked = paintCell(f.text.get(), f.grid.model(), 0, 2, size);
        QVERIFY(countColor(marked, kMark) > 0);
        // A search that finds nothing must look exactly like no search, so no mark of the search
        // before may be left over.
        f.quickSearch(QStringLiteral("zz"));
        QCOMPARE(paintCell(f.text.get(), f.grid.model(), 0, 2, size), plain);
        // Turns the quick search off, so that the drawings below differ by text and selection
        // only.
        f.df.local.activeFilter = 0;

        f.grid.item(0, 2)->setText(QStringLiteral("xyz"));
        const QImage changed = paintCell(f.text.get(), f.grid.model(), 0, 2, size);
        QVERIFY(changed != plain);
        // A new delegate has kept nothing and must draw from the current text. Equal pixels prove
        // that the first delegate did not show an old drawing.
        CGridDelegate fresh(&f.df, &f.grid, &f.search);
        QCOMPARE(paintCell(&fresh, f.grid.model(), 0, 2, size), changed);

        const QImage selected = paintCell(f.text.get(), f.grid.model(), 0, 2, size, true);
        // Two opposite corners have the exact fill colour, so the fill covers the whole cell and
        // not just the text area.
        QCOMPARE(selected.pixelColor(0, 0), kSelection);
        QCOMPARE(selected.pixelColor(size.width() - 1, size.height() - 1), kSelection);
        QVERIFY(countDark(selected) > 0);

        f.text->clearCache();
        QCOMPARE(f.text->cachedCells(), 0);
    }

    void textCellsWithoutCellOrRoom()
    {
        Fixture f(1);
        // takeItem gives the cell back to the caller, so it has to be deleted here.
        delete f.grid.takeItem(0, 2);
        // The cell is painted as selected and still stays white: where the table has no cell, not
        // even the selection fill is drawn.
        const QImage nothing = paintCell(f.text.get(), f.grid.model(), 0, 2, QSize(100, 30), true);
        QCOMPARE(countColor(nothing, Qt::white), 100 * 30);
        // Outside the table.
        const QImage outside = paintCell(f.text.get(), f.grid.model(), 5, 9, QSize(100, 30), true);
        QCOMPARE(countColor(outside, Qt::white), 100 * 30);
        // No room for text: only the selection fill.
        const QImage tiny = paintCell(f.text.get(), f.grid.model(), 0, 0, QSize(4, 5), true);
        // All 4 x 5 = 20 pixels have the fill colour. The borders are larger than the cell, so the
        // room for text is less than nothing and must be handled before any text is laid out.
        QCOMPARE(countColor(tiny, kSelection), 20);
        // No table at all.
        CGridDelegate lone(nullptr, nullptr, nullptr);
        QCOMPARE(countColor(paintCell(&lone, f.grid.model(), 0, 0, QSize(50, 20)), Qt::white), 1000);
    }

    void emptyCellsKeepNoPicture()
    {
        // An empty cell draws nothing (selected: the fill only) and keeps no
        // picture.
        Fixture f(1);
        const QSize size(120, 26);
        f.grid.item(0, 2)->setText(QString());
        // Nothing is drawn, so all 120 x 26 = 3120 pixels stay white.
        QCOMPARE(countColor(paintCell(f.text.get(), f.grid.model(), 0, 2, size), Qt::white), 120 * 26);
        QCOMPARE(countColor(paintCell(f.text.get(), f.grid.model(), 0, 2, size, true), kSelection), 120 * 26);
        QCOMPARE(f.text->cachedCells(), 0);
    }

    void theReadiedFontDrawsNoCell()
    {
        // Readying the cells' font draws no cell, and a cell drawn after it
        // looks as one drawn without it.
        Fixture f(1);
        const QSize size(120, 26);
        f.grid.item(0, 2)->setText(QString::fromUtf8("Zebra \xce\xa9mega \xe2\x98\x85\xe2\x98\x85"));
        // This cell is drawn before the font is made ready, so it can serve as the picture to
        // compare with afterwards.
        const QImage drawn = paintCell(f.text.get(), f.grid.model(), 0, 2, size);
        QVERIFY(countDark(drawn) > 0);
        CGridDelegate::readyFont(f.text->usualDrawnFont());
        // A second delegate is used because the first one has kept its drawing and would give it
        // back unchanged whatever readyFont had done.
        CGridDelegate fresh(&f.df, &f.grid, &f.search);
        QCOMPARE(fresh.cachedCells(), 0);
        QCOMPARE(paintCell(&fresh, f.grid.model(), 0, 2, size), drawn);
    }

    // ---- Picture column ----

    void stripGeometry()
    {
        const QImage strip = iconDelegate::makeStrip(
            {solid(40, 30, Qt::red), solid(20, 50, Qt::green), solid(40, 30, Qt::blue)});
        // The width is 40 + 20 + 40 plus one pixel before the first picture, one between
        // neighbours and two at the end: 105. The height is the tallest picture plus one pixel
        // above and below: 52. The pictures start at x = 1, 42 and 63, and the 30-pixel ones at y
        // = 50 / 2 - 30 / 2 + 1 = 11.
        QCOMPARE(strip.size(), QSize(105, 52));
        QCOMPARE(strip.pixelColor(0, 11).alpha(), 0);
        QCOMPARE(strip.pixelColor(1, 11), QColor(Qt::red));
        QCOMPARE(strip.pixelColor(1, 10).alpha(), 0);
        QCOMPARE(strip.pixelColor(40, 40), QColor(Qt::red));
        QCOMPARE(strip.pixelColor(40, 41).alpha(), 0);
        QCOMPARE(strip.pixelColor(41, 1).alpha(), 0);
        QCOMPARE(strip.pixelColor(42, 1), QColor(Qt::green));
        QCOMPARE(strip.pixelColor(42, 0).alpha(), 0);
        QCOMPARE(strip.pixelColor(61, 50), QColor(Qt::green));
        QCOMPARE(strip.pixelColor(62, 11).alpha(), 0);
        QCOMPARE(strip.pixelColor(63, 11), QColor(Qt::blue));
        QCOMPARE(strip.pixelColor(102, 40), QColor(Qt::blue));
        QCOMPARE(strip.pixelColor(103, 40).alpha(), 0);
        QCOMPARE(strip.pixelColor(104, 51).alpha(), 0);

        // One thumbnail: a one-pixel border; odd heights centre by rounding down.
        const QImage one = iconDelegate::makeStrip({solid(10, 10, Qt::red), solid(4, 7, Qt::blue)});
        QCOMPARE(one.size(), QSize(10 + 4 + 2 + 2, 12));
        // int(10 / 2 - 7 / 2 + 1) = int(2.5) = 2
        QCOMPARE(one.pixelColor(12, 1).alpha(), 0);
        // The second picture starts at x = 1 + 10 + 1 = 12 and covers columns 12 to 15 and rows 2
        // to 8, so row 9 is empty again.
        QCOMPARE(one.pixelColor(12, 2), QColor(Qt::blue));
        QCOMPARE(one.pixelColor(15, 8), QColor(Qt::blue));
        QCOMPARE(one.pixelColor(15, 9).alpha(), 0);

        // Drawn in memory the list uses again row after row: the same
        // pictures, a narrower strip after a wider one included.
        QByteArray scratch;
        const QImage wide = iconDelegate::makeStrip(
            {solid(40, 30, Qt::red), solid(20, 50, Qt::green), solid(40, 30, Qt::blue)}, scratch);
        // Compared before the next call, which draws into the same scratch memory.
        QCOMPARE(wide, strip);
        QCOMPARE(iconDelegate::makeStrip({solid(10, 10, Qt::red), solid(4, 7, Qt::blue)}, scratch), one);
        QCOMPARE(iconDelegate::makeStrip({solid(3, 2, Qt::green)}, scratch),
                 iconDelegate::makeStrip({solid(3, 2, Qt::green)}));
    }

    void pictureRect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("cell");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QRect>("expected");

        // 100 x 100 into 100 x 50 at (10, 20): scale 0.5, 50 x 50, drawn 48 x 48.
        const QRect cell(10, 20, 100, 50);
        // 0.5 is the smaller of 100 / 100 and 50 / 100, so the whole picture fits. One pixel is
        // left free on each side, which makes 48 x 48 at one pixel right of and below the cell's
        // corner.
        QTest::newRow("left") << QSize(100, 100) << cell << 0x81 << QRect(11, 21, 48, 48);
        // The free width is 100 - 50 = 50. Half of it and an offset of 2 give x = 10 + 25 + 2 =
        // 37.
        QTest::newRow("centre") << QSize(100, 100) << cell << 0x84 << QRect(37, 21, 48, 48);
        // The whole free width and an offset of 3 give x = 10 + 50 + 3 = 63.
        QTest::newRow("right") << QSize(100, 100) << cell << 0x82 << QRect(63, 21, 48, 48);
        QTest::newRow("none") << QSize(100, 100) << cell << 0 << QRect(11, 21, 48, 48);
        // Without upright centring the code 0x04 counts as left, as it does for text cells.
        QTest::newRow("centred sideways only") << QSize(100, 100) << cell << 0x04 << QRect(11, 21, 48, 48);
        // Wide picture: fitted by width, centred upright by the offset.
        QTest::newRow("wide") << QSize(200, 50) << cell << 0x81 << QRect(11, 21 + 12, 98, 23);
        // Enlarged as well.
        QTest::newRow("small picture") << QSize(10, 5) << cell << 0x84 << QRect(12, 21, 98, 48);
        // A strip in a cell of its own size is not scaled, but the free pixel on each side still
        // makes it 103 x 50.
        QTest::newRow("strip example") << QSize(105, 52) << QRect(0, 0, 105, 52) << 0x81 << QRect(1, 1, 103, 50);
        // A picture or a cell without area gives a null rectangle, since no scale can be worked
        // out from a size of 0.
        QTest::newRow("empty picture") << QSize(0, 0) << cell << 0x81 << QRect();
        QTest::newRow("empty cell") << QSize(10, 10) << QRect(0, 0, 0, 10) << 0x81 << QRect();
    }

    void pictureRect()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, cell);
        QFETCH(int, alignment);
        QFETCH(QRect, expected);
        QCOMPARE(iconDelegate::pictureRect(picture, cell, alignment), expected);
    }

    void paintsIconThumbnails()
    {
        Fixture f(2);
        SDTIcon *icon = f.df.doc.items.at(1)->values[1].icon();
        QVERIFY(icon);
        icon->thumbnails = {solid(40, 30, Qt::red), solid(20, 50, Qt::green), solid(40, 30, Qt::blue)};
        // The colour is set on the row's first cell while column 1 is painted: the picture
        // delegate takes the background from column 0.
        f.grid.item(1, 0)->setData(Qt::BackgroundRole, QColor(10, 200, 10));
        const QImage image = paintCell(f.pictures.get(), f.grid.model(), 1, 1, QSize(105, 52));
        // The strip fills the cell: drawn 103 x 50 at (1, 1).
        QCOMPARE(image.pixelColor(2, 20), QColor(Qt::red));
        QCOMPARE(image.pixelColor(50, 25), QColor(Qt::green));
        QCOMPARE(image.pixelColor(90, 25), QColor(Qt::blue));
        // The row's background colour shows around and between them.
        QCOMPARE(image.pixelColor(0, 0), QColor(10, 200, 10));
        QCOMPARE(image.pixelColor(104, 51), QColor(10, 200, 10));
        // Column 50 lies over the green picture, but row 0 is the free border, so the row's colour
        // shows through.
        QCOMPARE(image.pixelColor(50, 0), QColor(10, 200, 10));

        // Selected: the selection fill instead of the background.
        const QImage selected = paintCell(f.pictures.get(), f.grid.model(), 1, 1, QSize(105, 52), true);
        QCOMPARE(selected.pixelColor(0, 0), kSelection);
        QCOMPARE(selected.pixelColor(2, 20), QColor(Qt::red));

        // The same pictures again come from the kept drawing; new ones are drawn anew.
        QCOMPARE(f.pictures->cachedCells(), 1);
        // The normal and the selected paint shared one kept drawing. Replacing the thumbnails must
        // lead to a new one, although the row, the cell and its size stay the same.
        icon->thumbnails = {solid(40, 30, Qt::yellow)};
        const QImage changed = paintCell(f.pictures.get(), f.grid.model(), 1, 1, QSize(105, 52));
        QCOMPARE(countColor(changed, Qt::red), 0);
        QVERIFY(countColor(changed, Qt::yellow) > 1000);

        // Right alignment from the column-1 cell.
        f.grid.item(1, 1)->setData(Qt::TextAlignmentRole, 0x82);
        const QImage right = paintCell(f.pictures.get(), f.grid.model(), 1, 1, QSize(200, 30));
        // The 43 x 32 strip fits 200 x 30 at 0.9375: 40 x 30, drawn 38 x 28
        // at x = 199 - 40 + 4 = 163 (its transparent border blends in there).
        QCOMPARE(right.pixelColor(170, 15), QColor(Qt::yellow));
        QCOMPARE(right.pixelColor(196, 15), QColor(Qt::yellow));
        // At x = 163 the transparent border of the strip is smoothed into the background, so the
        // test asks only for a colour that differs from it.
        QVERIFY(right.pixelColor(163, 15) != QColor(10, 200, 10));
        QCOMPARE(right.pixelColor(162, 15), QColor(10, 200, 10));
        QCOMPARE(right.pixelColor(170, 0), QColor(10, 200, 10));
        // Nothing lands beside the cell.
        QImage wide(230, 30, QImage::Format_ARGB32_Premultiplied);
        // The image is 30 pixels wider than the cell, so drawing outside the cell can be seen.
        wide.fill(Qt::white);
        {
            // The block ends the painter before the image is read.
            QPainter painter(&wide);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 200, 30);
            f.pictures->paint(&painter, option, f.grid.model()->index(1, 1));
        }
        QCOMPARE(wide.pixelColor(196, 15), QColor(Qt::yellow));
        // The picture's rectangle is 38 wide from x = 163 and so reaches column 200, one past the
        // cell's last column 199. That column stays white because the drawing is kept within the
        // cell.
        for (int y = 0; y < 30; ++y)
            QCOMPARE(wide.pixelColor(200, y), QColor(Qt::white));
    }

    void paintsStoreThumbnailsThenPlaceholder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString thumb = dir.filePath(QStringLiteral("thumb.png"));
        QVERIFY(solid(30, 30, Qt::cyan).save(thumb));
        CStorage storage(nullptr, CStorageSettings());

        Fixture f(2);
        f.pictures->m_storage = &storage;
        // Item 0 has no Icon thumbnails: the store's for its position.
        storage.thumbFileNames.insert(0, thumb);
        // The store's files are keyed by the item's position, here 0, and not by its line number
        // 10.
        const QImage fromStore = paintCell(f.pictures.get(), f.grid.model(), 0, 1, QSize(60, 30));
        QVERIFY(countColor(fromStore, Qt::cyan) > 500);
        QCOMPARE(countColor(fromStore, QColor(255, 0, 255)), 0);

        // Item 1 has neither: the placeholder, fitted.
        const QImage placeholder = paintCell(f.pictures.get(), f.grid.model(), 1, 1, QSize(60, 30));
        QVERIFY(countColor(placeholder, QColor(255, 0, 255)) > 500);
        // The 64 x 64 placeholder is fitted to 30 x 30 and drawn 28 x 28 from (1, 1), so this
        // pixel lies in its middle.
        QCOMPARE(placeholder.pixelColor(1 + 14, 15), QColor(255, 0, 255));

        // Store thumbnails that cannot be decoded (a damaged cache file, a
        // "picture" that is not one) draw the placeholder, not a blank strip.
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        {
            // The block closes the file, so its content is on disk before the delegate tries to
            // read it.
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is no picture");
        }
        storage.thumbFileNames.insert(1, broken);
        const QImage undecodable = paintCell(f.pictures.get(), f.grid.model(), 1, 1, QSize(60, 30));
        QVERIFY(countColor(undecodable, QColor(255, 0, 255)) > 500);
        // Takes the damaged file away again, so that the next case depends on the Icon value
        // alone.
        storage.thumbFileNames.remove(1);
        // The same for an Icon value holding no decodable thumbnail.
        f.df.doc.items.at(1)->values[1].icon()->thumbnails = {QImage()};
        const QImage emptyIcon = paintCell(f.pictures.get(), f.grid.model(), 1, 1, QSize(60, 31));
        QVERIFY(countColor(emptyIcon, QColor(255, 0, 255)) > 500);
        f.df.doc.items.at(1)->values[1].icon()->thumbnails.clear();

        // A value at position 1 that is not an Icon value (left by editing
        // several items) is not read as one.
        f.df.doc.items.at(1)->values[1] = CFieldValue(QStringLiteral("not an icon"));
        // The field is still an Icon field, so the cell counts as a picture cell and gets the
        // placeholder. The text value must be noticed before it is used as an Icon value.
        const QImage other = paintCell(f.pictures.get(), f.grid.model(), 1, 1, QSize(60, 30));
        QVERIFY(countColor(other, QColor(255, 0, 255)) > 500);
    }

    // Rows whose thumbnails were decoded on the pool ahead of the paint are
    // drawn exactly as rows decoded at paint time: the same pictures, order,
    // size and placement, a damaged cache file drawing the placeholder;
    // also when the decode went on to fit them to the cells (the geometry
    // painted first, or another one, which the paint fits itself).
    void prefetchedStoreThumbnailsDrawTheSame_data()
    {
        QTest::addColumn<QSize>("fittedTo");
        // An invalid size stands for no fitting: the prefetch is then given an empty finish and
        // just decodes.
        QTest::newRow("decoded only") << QSize();
        QTest::newRow("fitted to the cells painted") << QSize(120, 40);
        // One pixel wider than the cell that is painted first, so the fitted picture is close but
        // must not be used for it.
        QTest::newRow("fitted to other cells") << QSize(121, 40);
    }
    void prefetchedStoreThumbnailsDrawTheSame()
    {
        QFETCH(QSize, fittedTo);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Returns an empty path when the picture could not be written; both paths are checked
        // before they are used.
        const auto jpeg = [&dir](const QString &name, const QImage &image) {
            const QString path = dir.filePath(name);
            return image.save(path, "JPG") ? path : QString();
        };
        const QString wide = jpeg(QStringLiteral("wide.jpg"), solid(256, 85, Qt::cyan));
        const QString tall = jpeg(QStringLiteral("tall.jpg"), solid(85, 256, Qt::darkRed));
        const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(3000, 'y'));
        }
        QVERIFY(!wide.isEmpty() && !tall.isEmpty());
        const auto fill = [&](CStorage &storage) {
            // Newest first, as the store lists them.
            storage.thumbFileNames.insert(0, wide);
            // Key 0 holds two names, so item 0 has a strip of two pictures. Item 1 has just the
            // damaged file and item 2 a single picture.
            storage.thumbFileNames.insert(0, tall);
            storage.thumbFileNames.insert(1, broken);
            storage.thumbFileNames.insert(2, tall);
        };
        // Two stores with the same files: one decodes when a cell is painted, the other
        // beforehand. Everything else is equal, so a difference in the pixels comes from the
        // decoding ahead.
        CStorage atPaint(nullptr, CStorageSettings());
        CStorage ahead(nullptr, CStorageSettings());
        fill(atPaint);
        fill(ahead);
        Fixture plain(3);
        Fixture prefetched(3);
        // Read from the cell as the paint does it, because the fitted picture depends on the
        // alignment as well as on the size.
        const int alignment = prefetched.grid.model()->index(0, 1).data(Qt::TextAlignmentRole).toInt();
        ahead.prefetchThumbs({0, 1, 2}, fittedTo.isValid() ? iconDelegate::cellFinish(fittedTo, alignment, 1.0)
                                                           : CThumbPrefetch::SFinish());
        // The damaged file counts too: its failed decode is held for the paint like the others.
        QCOMPARE(ahead.prefetchedItems(), 3);

        plain.pictures->m_storage = &atPaint;
        prefetched.pictures->m_storage = &ahead;
        // The first size is the one a row may have been fitted to. The second has another shape,
        // so there the strip always has to be fitted anew.
        for (const QSize &cell : {QSize(120, 40), QSize(60, 90)}) {
            for (int row = 0; row < 3; ++row) {
                const QImage expected = paintCell(plain.pictures.get(), plain.grid.model(), row, 1, cell);
                const QImage drawn = paintCell(prefetched.pictures.get(), prefetched.grid.model(), row, 1, cell);
                QVERIFY2(drawn == expected, qPrintable(QStringLiteral("row %1 at %2 x %3")
                                                           .arg(row).arg(cell.width()).arg(cell.height())));
            }
        }
        // The paint takes an item's result out of the prefetch, so nothing is left once each row
        // has been drawn.
        QCOMPARE(ahead.prefetchedItems(), 0);
        // Both pictures, in picture order, and the placeholder for the damaged file.
        const QImage row0 = paintCell(prefetched.pictures.get(), prefetched.grid.model(), 0, 1, QSize(300, 40));
        // The strip of item 0 is 345 x 258 and shrinks to about 53 x 40 in this cell, so with left
        // alignment both pictures lie in the left half.
        const QImage left = row0.copy(0, 0, 150, 40);
        const QImage right = row0.copy(150, 0, 150, 40);
        // JPEG and the shrinking change the colours a little, hence the tolerance of 16.
        QVERIFY(countColor(left, Qt::cyan, 16) > 300);
        QCOMPARE(countColor(right, Qt::cyan, 16), 0);
        QVERIFY(countColor(row0, Qt::darkRed, 16) > 50);
        const QImage row1 = paintCell(prefetched.pictures.get(), prefetched.grid.model(), 1, 1, QSize(60, 30));
        QVERIFY(countColor(row1, QColor(255, 0, 255)) > 500);
    }

    // The paint draws the picture the decode ahead made for a cell of its
    // geometry (here a plain colour, to be told apart) and fits the
    // thumbnails itself when it has another size than the cell's picture.
    void paintTakesThePictureFittedAhead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString wide = dir.filePath(QStringLiteral("wide.jpg"));
        const QString tall = dir.filePath(QStringLiteral("tall.jpg"));
        QVERIFY(solid(256, 85, Qt::cyan).save(wide, "JPG"));
        QVERIFY(solid(85, 256, Qt::darkRed).save(tall, "JPG"));
        CStorage ahead(nullptr, CStorageSettings());
        ahead.thumbFileNames.insert(0, wide);
        ahead.thumbFileNames.insert(1, tall);
        Fixture f(2);
        f.pictures->m_storage = &ahead;
        const QSize cell(120, 40);
        const int alignment = f.grid.model()->index(0, 1).data(Qt::TextAlignmentRole).toInt();
        // Starts from the real finish for this cell, which holds the geometry the paint compares,
        // and then replaces just the step that makes the picture.
        CThumbPrefetch::SFinish finish = iconDelegate::cellFinish(cell, alignment, 1.0);
        // The finish runs on the pool's threads, possibly for both items at once, so a plain int
        // would not do.
        std::atomic<int> calls(0);
        finish.make = [&calls, cell, alignment](const QList<QImage> &decoded) {
            ++calls;
            QRect rect;
            // Works out the size as the paint does: strip the pictures together, then fit the
            // strip to the cell. A picture of this size is accepted.
            QSize size = iconDelegate::fitPicture(iconDelegate::makeStrip(decoded), cell, alignment, 1.0, &rect).size();
            // The wide picture's is the cell's size, the tall one's not.
            if (decoded.value(0).height() > decoded.value(0).width())
                size += QSize(1, 0);
            QImage marked(size, QImage::Format_ARGB32_Premultiplied);
            marked.fill(Qt::magenta);
            return marked;
        };
        ahead.prefetchThumbs({0, 1}, finish);
        const QImage first = paintCell(f.pictures.get(), f.grid.model(), 0, 1, cell);
        const QImage second = paintCell(f.pictures.get(), f.grid.model(), 1, 1, cell);
        // Both pictures were made ahead, also the one that was then not used, and neither paint
        // made another.
        QCOMPARE(calls.load(), 2);
        QVERIFY(countColor(first, Qt::magenta) > 100);
        QCOMPARE(countColor(first, Qt::cyan, 16), 0);
        // The placeholder has this colour as well, so a count of 0 rules out both the refused
        // picture and the fallback.
        QCOMPARE(countColor(second, Qt::magenta), 0);
        QVERIFY(countColor(second, Qt::darkRed, 16) > 100);
    }

    void pictureColumnOfAnotherType()
    {
        // Field 1 is a String: its cells are text cells, never Icon values.
        Fixture f(1, CDataFile::DT_STRING);
        f.df.doc.items.at(0)->values[1] = CFieldValue(QStringLiteral("Some words"));
        f.grid.item(0, 1)->setText(QStringLiteral("Some words"));
        QVERIFY(!f.pictures->showsPictures(0));
        const QImage asText = paintCell(f.pictures.get(), f.grid.model(), 0, 1, QSize(120, 26));
        QVERIFY(countDark(asText) > 10);
        QCOMPARE(countColor(asText, QColor(255, 0, 255)), 0);
        // The cell is handed on to the text delegate whole, so both ways must give the same
        // pixels.
        QCOMPARE(asText, paintCell(f.text.get(), f.grid.model(), 0, 1, QSize(120, 26)));

        // With no text delegate to hand the cell to, it stays blank; a missing one must be checked
        // for before the call.
        f.pictures->m_textDelegate = nullptr;
        QCOMPARE(countColor(paintCell(f.pictures.get(), f.grid.model(), 0, 1, QSize(120, 26)), Qt::white),
                 120 * 26);

        // An Icon field at position 1, but the column shows another field.
        Fixture g(1);
        // The collection's field 1 is still the Icon field "thumb", but the cell says it shows
        // "author". The cell's id and the field's type must both fit before pictures are drawn.
        g.grid.item(0, 1)->setData(MyTableWidgetItem::kFieldIdRole, QStringLiteral("author"));
        QVERIFY(!g.pictures->showsPictures(0));
        QCOMPARE(countColor(paintCell(g.pictures.get(), g.grid.model(), 0, 1, QSize(60, 30)), QColor(255, 0, 255)),
                 0);

        // A collection with fewer than two fields.
        Fixture h(1);
        // Leaves just the title field. The table still has its four columns, so position 1 must be
        // checked against the field list before it is read.
        h.df.doc.fields.resize(1);
        QVERIFY(!h.pictures->showsPictures(0));
    }

    void pictureRowsThatNameNoItem_data()
    {
        QTest::addColumn<QVariant>("line");
        QTest::addColumn<bool>("removeFirstCell");
        QTest::newRow("no column-0 cell") << QVariant(10) << true;
        QTest::newRow("line number not a number") << QVariant(QStringLiteral("abc")) << false;
        QTest::newRow("no line number") << QVariant() << false;
        // The fixture's one item has line number 10, so this is a proper number that names no
        // item.
        QTest::newRow("unknown line number") << QVariant(999) << false;
        QTest::newRow("negative line number") << QVariant(-1) << false;
    }

    void pictureRowsThatNameNoItem()
    {
        QFETCH(QVariant, line);
        QFETCH(bool, removeFirstCell);
        Fixture f(1);
        if (removeFirstCell)
            delete f.grid.takeItem(0, 0);
        else
            f.grid.item(0, 0)->setData(MyTableWidgetItem::kLineRole, line);
        // Painted as selected on purpose: for a row without an item there is no fill, no
        // placeholder and no strip, just the white the image started with.
        const QImage image = paintCell(f.pictures.get(), f.grid.model(), 0, 1, QSize(60, 30), true);
        QCOMPARE(countColor(image, Qt::white), 60 * 30);
    }

    void picturePositionsFollowTheCollection()
    {
        // Rows find their item by line number also after items moved.
        Fixture f(3);
        // The item at position 2 has line number 12, and row 2 of the table keeps that number
        // whatever happens to the list.
        f.df.doc.items.at(2)->values[1].icon()->thumbnails = {solid(10, 10, Qt::blue)};
        QVERIFY(countColor(paintCell(f.pictures.get(), f.grid.model(), 2, 1, QSize(40, 40)), Qt::blue) > 500);
        // Delete item 0 (line 10): line 12 is now at position 1.
        CDataFile::slinedata *gone = f.df.doc.items.takeFirst();
        // The item has left the list, so nothing points to it any more. What it holds is freed
        // first, while the item itself still exists.
        f.df.freeDataLine(gone);
        delete gone;
        QCOMPARE(f.df.getIndex(12), 1);
        QVERIFY(countColor(paintCell(f.pictures.get(), f.grid.model(), 2, 1, QSize(40, 40)), Qt::blue) > 500);
        // Row 0 names the deleted item: nothing.
        QCOMPARE(countColor(paintCell(f.pictures.get(), f.grid.model(), 0, 1, QSize(40, 40)), Qt::white), 1600);
        // The size hint is a fixed 10 x 10 and needs no valid index, so the picture column does
        // not grow with its pictures.
        QCOMPARE(f.pictures->sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(10, 10));
    }
};

PK_TEST_MAIN(TestItemTable)
#include "tst_itemtable.moc"
