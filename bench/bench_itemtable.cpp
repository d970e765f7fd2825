// Item table benchmark: fill, sort and repaint the main window's item table
// (CListWidget with its delegates) for a generated collection.
//
//   bench_itemtable [items]      (default 20000; 12 list columns)
//
// One line per operation: wall time and peak resident memory. Runs on the
// offscreen platform unless another one is set.
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidgetItem>

#include <cstdio>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "browse/datagrid.h"
#include "browse/griddelegate.h"
#include "browse/icondelegate.h"
#include "browse/listwidget.h"
#include "browse/mytablewidgetitem.h"
#include "peakmemory.h"

namespace {

void report(const char *what, QElapsedTimer &timer)
{
    std::printf("%-34s %9.1f ms  peak %8ld KiB\n", what, timer.nsecsElapsed() / 1e6, peakKiB());
    std::fflush(stdout);
    timer.restart();
}

const int kColumns = 12;
const int kTypes[kColumns] = {CDataFile::DT_STRING,  CDataFile::DT_ICON,     CDataFile::DT_AUTHORS,
                              CDataFile::DT_NUMBER,  CDataFile::DT_INTEGER,  CDataFile::DT_DATE,
                              CDataFile::DT_CATEGORY, CDataFile::DT_TAGS,    CDataFile::DT_RATING,
                              CDataFile::DT_TEXT,    CDataFile::DT_FORMULA,  CDataFile::DT_TIME};

const char *const kWords[] = {"river", "stone", "Äpfel", "night", "garden", "Œuvre", "silver", "moon",
                              "Zebra", "ash", "Ωmega", "harbour", "lantern", "quiet", "north", "ember"};

QString words(quint32 &seed, int count)
{
    QString s;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        if (i)
            s += QLatin1Char(' ');
        s += QString::fromUtf8(kWords[(seed >> 16) % 16]);
    }
    return s;
}

// The sort key the list filling keeps for Authors: the first name, last word first.
QString authorKey(const QStringList &names)
{
    if (names.isEmpty())
        return QStringLiteral(" ");
    const QStringList w = names.first().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (w.size() >= 3)
        return w.at(2) + QLatin1Char(' ') + w.at(0);
    if (w.size() == 2)
        return w.at(1) + QLatin1Char(' ') + w.at(0);
    return names.first().simplified();
}

QVariant sortValue(const CDataFile &df, const CDataFile::slinedata *item, int c, const QString &text)
{
    const CFieldValue &v = item->values.at(c);
    switch (df.doc.fields.at(c).type) {
    case CDataFile::DT_NUMBER:
        return v.number() ? QVariant(*v.number()) : QVariant();
    case CDataFile::DT_FORMULA:
        return v.formula() ? QVariant(v.formula()->number) : QVariant();
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_RATING:
    case CDataFile::DT_TIME:
    case CDataFile::DT_DATE:
        return v.integer() ? QVariant(*v.integer()) : QVariant();
    case CDataFile::DT_AUTHORS:
        return QVariant(QStringList{authorKey(v.stringList() ? v.stringList()->names : QStringList())});
    case CDataFile::DT_ICON:
        return QVariant(QString(""));
    default:
        return QVariant(text);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20000;
    std::printf("items %d, columns %d\n", count, kColumns);

    QElapsedTimer timer;
    timer.start();

    CAppSettings settings;
    CDataFile df(nullptr, &settings);
    for (int i = 0; i < kColumns; ++i) {
        CDataFile::sdtype f;
        f.type = kTypes[i];
        f.fieldId = QStringLiteral("f%1").arg(i);
        f.title = QStringLiteral("Field %1").arg(i);
        if (f.type == CDataFile::DT_TAGS)
            f.values = {QStringLiteral("Fiction"), QStringLiteral("Science Fiction"), QStringLiteral("Poetry"),
                        QStringLiteral("History")};
        df.doc.fields.append(f);
    }
    df.folder = QStringLiteral("/tmp/");
    df.fileName = QStringLiteral("bench.qvd");
    df.construcDataLine(df.doc.defaultLine);
    df.noImage = QImage(64, 64, QImage::Format_ARGB32);
    df.noImage.fill(QColor(200, 200, 200));

    quint32 seed = 12345;
    df.doc.items.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto *item = new CDataFile::slinedata;
        df.construcDataLine(item);
        item->lineNo = df.doc.nextLineNo++;
        *item->values[0].text() = words(seed, 3);
        if (SDTStringList *a = item->values[2].stringList())
            a->names = QStringList{words(seed, 3), words(seed, 2)};
        *item->values[3].number() = (seed % 100000) / 100.0;
        *item->values[4].integer() = int(seed % 1000);
        *item->values[5].integer() = ((1900 + int(seed % 120)) << 16) | (int(seed >> 8) % 13) << 8 | int(seed >> 4) % 29;
        *item->values[6].text() = words(seed, 1);
        if (SDTCategorySet *t = item->values[7].categorySet())
            t->indexes = {int(seed % 4), int((seed >> 3) % 4)};
        *item->values[8].integer() = int(seed % 6);
        *item->values[9].text() = words(seed, 40);
        if (SDTFormula *f = item->values[10].formula())
            f->number = (seed % 5000) / 7.0;
        *item->values[11].integer() = (int(seed % 24) << 16) | (int(seed >> 5) % 60) << 8;
        df.doc.items.append(item);
    }
    report("make collection", timer);

    // Display texts and sort values as the list filling makes them.
    QVector<QString> texts(count * kColumns);
    QVector<QVariant> sorts(count * kColumns);
    for (int r = 0; r < count; ++r) {
        const CDataFile::slinedata *item = df.doc.items.at(r);
        for (int c = 0; c < kColumns; ++c) {
            const QString text = df.doc.fields.at(c).type == CDataFile::DT_ICON ? QString("")
                                                                                : df.fieldToText(item, c, true);
            texts[r * kColumns + c] = text;
            sorts[r * kColumns + c] = sortValue(df, item, c, text);
        }
    }
    report("display texts and sort values", timer);

    CDataFile::sFormulaElement search;
    CListWidget list(nullptr, &settings, &df, &search);
    list.resize(1400, 1000);
    list.show();
    app.processEvents();
    CDataGrid *table = list.m_table;
    report("list widget", timer);

    // The fill: sorting and updates off, one row height for all rows, every
    // cell complete before it enters the table.
    table->setUpdatesEnabled(false);
    table->setSortingEnabled(false);
    table->clear();
    table->setColumnCount(kColumns);
    table->setRowCount(count);
    table->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < kColumns; ++c)
        table->setColumnWidth(c, 115);
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const QVariant alignLeft(int(Qt::AlignLeft | Qt::AlignVCenter));
    QVector<QVariant> ids;
    for (int c = 0; c < kColumns; ++c)
        ids.append(QVariant(df.doc.fields.at(c).fieldId));
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            auto *cell = new MyTableWidgetItem;
            cell->setFlags(flags);
            cell->setData(Qt::DisplayRole, texts.at(r * kColumns + c));
            cell->setData(Qt::TextAlignmentRole, alignLeft);
            if (c == 0)
                cell->setData(MyTableWidgetItem::kLineRole, df.doc.items.at(r)->lineNo);
            cell->setData(MyTableWidgetItem::kSortRole, sorts.at(r * kColumns + c));
            cell->setData(MyTableWidgetItem::kFieldIdRole, ids.at(c));
            table->setItem(r, c, cell);
        }
    }
    table->setUpdatesEnabled(true);
    report("fill table", timer);
    texts.clear();
    sorts.clear();

    table->sortItems(0, Qt::AscendingOrder);
    report("sort by text", timer);
    table->sortItems(3, Qt::AscendingOrder);
    report("sort by number", timer);
    table->sortItems(5, Qt::DescendingOrder);
    report("sort by date descending", timer);
    table->sortItems(2, Qt::AscendingOrder);
    report("sort by authors", timer);
    table->sortItems(7, Qt::AscendingOrder);
    report("sort by tags (texts)", timer);
    table->scrollToTop();
    app.processEvents();
    list.m_gridDelegate->clearCache();
    list.m_iconDelegate->clearCache();
    timer.restart();

    const int rowsOnScreen = table->viewport()->height() / 22 + 1;
    std::printf("screen: %d x %d viewport, %d rows x %d columns\n", table->viewport()->width(),
                table->viewport()->height(), rowsOnScreen, kColumns);
    table->viewport()->repaint();
    report("repaint screen (first, cold)", timer);
    for (int i = 0; i < 5; ++i)
        table->viewport()->repaint();
    timer.restart();
    table->viewport()->repaint();
    report("repaint screen (again)", timer);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + rowsOnScreen);
    timer.restart();
    table->viewport()->repaint();
    report("repaint after page down (cold)", timer);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 3);
    timer.restart();
    table->viewport()->repaint();
    report("repaint after 3-row scroll", timer);
    table->selectAll();
    app.processEvents();
    timer.restart();
    table->viewport()->repaint();
    report("repaint all selected", timer);
    table->clearSelection();
    app.processEvents();

    search.field = 0;
    df.local.activeFilter = 1;
    CDataFile::sFormulaElement cond;
    cond.value = QStringLiteral("river");
    df.local.search.conditions.append(cond);
    timer.restart();
    table->viewport()->repaint();
    report("repaint with highlight (cold)", timer);

    timer.restart();
    for (int r = 0; r < count; ++r)
        table->setRowHeight(r, 30);
    app.processEvents();
    report("row heights one by one", timer);

    timer.restart();
    table->setRowCount(0);
    report("clear table", timer);
    return 0;
}
