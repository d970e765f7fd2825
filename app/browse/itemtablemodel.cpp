#include "browse/itemtablemodel.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <vector>

#include <QStringList>
#include <QStringView>

#include "browse/celltext.h"
#include "platform/cpucores.h"
#include "platform/heapgrowth.h"
#include "platform/workertask.h"
#include "platform/workpool.h"
#include "widgets/mytablewidgetitem.h"

namespace {

// What a row sorts by in one column.
struct sSortKey
{
    QVariant value;
    QString text;
};

// A row of a sort by text: its first sixteen UTF-16 code units packed into
// four numbers (missing units as 0) decide most comparisons in contiguous
// memory; equal packs fall back to the texts themselves. Packed units compare
// as QString's operator< compares code units, and a shorter text whose units
// are all equal to the other's compares equal here and is decided by the
// texts, so the order is exactly the texts' order. The entry keeps where the
// text's units are, so that equal packs need not look the text up: texts read
// alike share their units (the reader's text pool), and those compare equal
// without reading them.
struct sTextRow
{
    enum { kWords = 4, kUnits = 4 * kWords };
    quint64 words[kWords];
    const QChar *units;
    int size;
    int row;
    int tie;

    void set(const QString &text, int r, int t)
    {
        const ushort *codes = text.utf16();
        const int count = qMin(int(kUnits), text.size());
        std::fill(std::begin(words), std::end(words), 0);
        for (int k = 0; k < count; ++k)
            words[k / 4] |= quint64(codes[k]) << (48 - 16 * (k % 4));
        units = text.constData();
        size = text.size();
        row = r;
        tie = t;
    }

    // <0, 0, >0 as the texts compare by code units.
    static int compare(const sTextRow &a, const sTextRow &b)
    {
        for (int w = 0; w < kWords; ++w) {
            if (a.words[w] != b.words[w])
                return a.words[w] < b.words[w] ? -1 : 1;
        }
        if (a.units == b.units && a.size == b.size)
            return 0;
        // The packs hold the first units of both alike.
        const int same = qMin(int(kUnits), qMin(a.size, b.size));
        return QStringView(a.units + same, a.size - same).compare(QStringView(b.units + same, b.size - same));
    }
};

// A row of a sort by a number.
template <typename T>
struct sNumberRow
{
    T key;
    int row;
    int tie;
};

// A long list's keys and sort are worked out in parts on several threads
// (the caller's among them): rows per part at least, parts at most.
const int kRowsPerPart = 4096;
const int kMaxParts = 4;
// Set by tests: the threads a sort may use (0: one fewer than the usable
// processors).
std::atomic<int> g_sortThreads(0);

int partsFor(int count)
{
    const int threads = g_sortThreads > 0 ? g_sortThreads.load() : CCpuCores::usable() - 1;
    return qBound(1, qMin(threads, count / kRowsPerPart), kMaxParts);
}

// Runs work(from, to) on disjoint parts of [0, count) at once, on the
// program's pool and this thread (which does the parts no thread has taken
// when it is free: the sort itself runs on the pool). Part p starts at
// CWorkPool::rangeStart(count, p, parts).
template <typename Work>
void inParts(int count, int parts, const Work &work)
{
    CWorkPool::instance().runRanges(count, parts, [&work](int, int from, int to) { work(from, to); });
}

// Merges the ordered runs [first, middle) and [middle, last) in place, the
// left run's entries first among equal ones, through buffer (room for the
// left run): the left run moves there and the two are merged forward into
// [first, last), which never overtakes the right run's unread entries.
template <typename Entry, typename Less>
void mergeThrough(Entry *first, Entry *middle, Entry *last, Entry *buffer, const Less &less)
{
    Entry *const bufferEnd = std::move(first, middle, buffer);
    Entry *left = buffer;
    Entry *right = middle;
    Entry *out = first;
    while (left != bufferEnd && right != last)
        *out++ = less(*right, *left) ? std::move(*right++) : std::move(*left++);
    std::move(left, bufferEnd, out);
}

// std::stable_sort of [begin, end) (entries at their rows' places, so that
// the rows are in order), its parts sorted at once on several threads and
// then merged, the merges of each round at once too (each merge keeps the
// left part's entries first among equal ones, so the outcome is the whole
// sort's when less is a strict weak order; otherwise the caller asks for
// one part). In parts, total is less with equal entries told apart by
// their rows: each part then sorts without a buffer of its own, to the same
// outcome. The merges share one buffer, made memory at once.
template <typename Entry, typename Less, typename Total>
void stableSortInParts(Entry *begin, Entry *end, const Less &less, const Total &total, bool split)
{
    const int count = int(end - begin);
    const int parts = split ? partsFor(count) : 1;
    if (parts < 2) {
        std::stable_sort(begin, end, less);
        return;
    }
    inParts(count, parts, [begin, &total](int from, int to) { std::sort(begin + from, begin + to, total); });
    // Not cleared: a merge writes the buffer before it reads it.
    std::unique_ptr<Entry[]> buffer(new Entry[size_t(count)]);
    CHeapGrowth::populate(buffer.get(), qint64(count) * qint64(sizeof(Entry)));
    for (int width = 1; width < parts; width *= 2) {
        const int merges = (parts - width + 2 * width - 1) / (2 * width);
        auto merge = [&](int m) {
            const int p = 2 * width * m;
            // Each merge has the buffer's slice at its own place.
            const int first = CWorkPool::rangeStart(count, p, parts);
            mergeThrough(begin + first, begin + CWorkPool::rangeStart(count, p + width, parts),
                         begin + CWorkPool::rangeStart(count, qMin(p + 2 * width, parts), parts),
                         buffer.get() + first, total);
        };
        if (merges < 2)
            merge(0);
        else
            CWorkPool::instance().runParts(merges, merge);
    }
}

// Orders [begin, end) by the entries' keys (keyCompare: <0, 0, >0),
// descending keys when asked, and equal keys by their tie numbers, ascending
// in both directions. When the first `run` entries are in that order
// already, only the rest is sorted and merged in. split: the keys are in a
// strict weak order (no NaN, one kind), so the sort may be done in parts.
template <typename Entry, typename KeyCompare>
void orderEntries(Entry *begin, Entry *end, KeyCompare keyCompare, bool descending, int run, bool split)
{
    auto less = [&keyCompare, descending](const Entry &a, const Entry &b) {
        const int c = descending ? keyCompare(b, a) : keyCompare(a, b);
        return c < 0 || (c == 0 && a.tie < b.tie);
    };
    auto total = [&keyCompare, descending](const Entry &a, const Entry &b) {
        const int c = descending ? keyCompare(b, a) : keyCompare(a, b);
        return c < 0 || (c == 0 && (a.tie < b.tie || (a.tie == b.tie && a.row < b.row)));
    };
    if (run > 1 && run <= end - begin && std::is_sorted(begin, begin + run, less)) {
        stableSortInParts(begin + run, end, less, total, split);
        std::inplace_merge(begin, begin + run, end, less);
    } else {
        stableSortInParts(begin, end, less, total, split);
    }
}

template <typename Entry, typename KeyCompare>
void orderEntries(QVector<Entry> &entries, KeyCompare keyCompare, bool descending, int run, bool split)
{
    orderEntries(entries.data(), entries.data() + entries.size(), keyCompare, descending, run, split);
}

template <typename T>
int compareNumbers(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The text a sort key compares by when it is a text, or a list of exactly
// one text (an author list's key): two such keys compare as these texts do
// (MyTableWidgetItem::sortsBefore); null for any other key.
const QString *keyText(const QVariant &value)
{
    if (value.userType() == QMetaType::QString)
        return static_cast<const QString *>(value.constData());
    if (value.userType() == QMetaType::QStringList) {
        const QStringList *list = static_cast<const QStringList *>(value.constData());
        return list->size() == 1 ? &list->first() : nullptr;
    }
    return nullptr;
}

// The order in which a sort reads its rows' items: the order they lie in
// memory, whatever the rows' order (CItemTableModel::rowsByPosition); no
// rows when the rows are in that order already.
struct sRowVisit
{
    QVector<int> rows;

    int operator()(int v) const { return rows.isEmpty() ? v : rows.at(v); }
};

// The rows in the order of their texts and ties (see orderEntries); textAt(r)
// is row r's text, read in visit order. Empty when a row has no text
// (textAt gave null).
template <typename TextAt>
QVector<int> textOrder(int rows, const TextAt &textAt, const QVector<int> &ties, const sRowVisit &visit,
                       bool descending, int run)
{
    if (rows < 1)
        return {};
    // Not cleared: the parts write every entry. Fresh memory, made memory in
    // one go rather than a page fault each.
    std::unique_ptr<sTextRow[]> entries(new sTextRow[size_t(rows)]);
    CHeapGrowth::populate(entries.get(), qint64(rows) * qint64(sizeof(sTextRow)));
    sTextRow *entryOf = entries.get();
    std::atomic<bool> complete(true);
    inParts(rows, partsFor(rows), [&](int from, int to) {
        for (int v = from; v < to; ++v) {
            const int r = visit(v);
            const QString *text = textAt(r);
            if (!text) {
                complete = false;
                return;
            }
            entryOf[r].set(*text, r, ties.at(r));
        }
    });
    if (!complete)
        return {};
    orderEntries(entryOf, entryOf + rows, &sTextRow::compare, descending, run, true);
    QVector<int> order(rows);
    for (int r = 0; r < rows; ++r)
        order[r] = entryOf[r].row;
    return order;
}

// Every key of one kind: the rows in the order of their keys and ties (see
// orderEntries). Empty for keys of mixed kinds, which take the general
// comparison. Author lists of one text each sort as texts.
QVector<int> uniformOrder(const QVector<sSortKey> &keys, const QVector<int> &ties, const sRowVisit &visit,
                         bool descending, int run)
{
    const int rows = keys.size();
    const int kind = keys.first().value.userType();
    for (const sSortKey &key : keys) {
        if (key.value.userType() != kind)
            return {};
        if (kind == QMetaType::QStringList && !keyText(key.value))
            return {};
    }
    QVector<int> order(rows);
    auto rowsOf = [&order, rows](const auto &entries) {
        for (int r = 0; r < rows; ++r)
            order[r] = entries.at(r).row;
    };
    if (kind == QMetaType::QString || kind == QMetaType::QStringList)
        return textOrder(rows, [&keys](int r) { return keyText(keys.at(r).value); }, ties, visit, descending, run);
    if (kind == QMetaType::Int) {
        QVector<sNumberRow<int>> entries(rows);
        for (int r = 0; r < rows; ++r)
            entries[r] = {*static_cast<const int *>(keys.at(r).value.constData()), r, ties.at(r)};
        orderEntries(
            entries, [](const sNumberRow<int> &a, const sNumberRow<int> &b) { return compareNumbers(a.key, b.key); },
            descending, run, true);
        rowsOf(entries);
        return order;
    }
    if (kind == QMetaType::Double) {
        QVector<sNumberRow<double>> entries(rows);
        bool ordered = true; // a NaN compares equal to every number
        for (int r = 0; r < rows; ++r) {
            entries[r] = {*static_cast<const double *>(keys.at(r).value.constData()), r, ties.at(r)};
            ordered = ordered && !qIsNaN(entries.at(r).key);
        }
        orderEntries(
            entries,
            [](const sNumberRow<double> &a, const sNumberRow<double> &b) { return compareNumbers(a.key, b.key); },
            descending, run, ordered);
        rowsOf(entries);
        return order;
    }
    return {};
}

} // namespace

void CItemTableModel::setSortThreads(int threads)
{
    g_sortThreads = qMax(0, threads);
}

CItemTableModel::CItemTableModel(CDataFile *dataFile, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataFile(dataFile)
{
}

CItemTableModel::~CItemTableModel()
{
    dropSortAhead();
}

QVariant CItemTableModel::alignmentFor(int code)
{
    switch (code) {
    case 0:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case 1:
        return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case 2:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

void CItemTableModel::setContent(const QVector<CDataFile::snames> &columns, const QVector<int> &positions,
                                 bool reverseAuthorNames)
{
    // The old columns go and the new ones come as separate steps, so the
    // header drops the old sections (their order, widths, hidden state) and
    // moves its sort indicator as it does when a table's columns are
    // replaced: a sorted column's indicator goes, one past the columns moves
    // with their count.
    if (!m_columns.isEmpty()) {
        beginRemoveColumns(QModelIndex(), 0, m_columns.size() - 1);
        m_columns.clear();
        m_alignments.clear();
        endRemoveColumns();
    }

    forgetOrderHints();
    beginResetModel();
    m_reverseAuthorNames = reverseAuthorNames;
    m_positions = positions;
    m_lines.resize(m_positions.size());
    const QVector<CDataFile::slinedata *> empty;
    const QVector<CDataFile::slinedata *> &items = m_dataFile ? m_dataFile->doc.items : empty;
    for (int r = 0; r < m_positions.size(); ++r) {
        const int p = m_positions.at(r);
        m_lines[r] = p >= 0 && p < items.size() && items.at(p) ? items.at(p)->lineNo : -1;
    }
    endResetModel();

    if (columns.isEmpty())
        return;
    beginInsertColumns(QModelIndex(), 0, columns.size() - 1);
    m_columns = columns;
    m_alignments.fill(QVariant(), columns.size());
    const int fields = m_dataFile ? m_dataFile->doc.fields.size() : 0;
    for (int c = 0; c < columns.size(); ++c) {
        const int f = columns.at(c).fieldIndex;
        if (f >= 0 && f < fields)
            m_alignments[c] = alignmentFor(m_dataFile->doc.fields.at(f).columnAlign);
    }
    endInsertColumns();
}

bool CItemTableModel::hasColumns(const QVector<CDataFile::snames> &columns, bool reverseAuthorNames) const
{
    if (reverseAuthorNames != m_reverseAuthorNames || columns.size() != m_columns.size())
        return false;
    for (int c = 0; c < columns.size(); ++c) {
        const CDataFile::snames &a = columns.at(c);
        const CDataFile::snames &b = m_columns.at(c);
        if (a.fieldIndex != b.fieldIndex || a.type != b.type || a.listPos != b.listPos
            || a.listWidth != b.listWidth || a.listAvailable != b.listAvailable || a.title != b.title
            || a.fieldId != b.fieldId || a.longName != b.longName || a.values != b.values)
            return false;
    }
    return true;
}

void CItemTableModel::keepOrderForNextSort(int column, Qt::SortOrder order)
{
    ++m_hintChanges;
    m_orderedColumn = column;
    m_orderedDirection = order;
}

void CItemTableModel::sortByPositionNext(int column, Qt::SortOrder order, int run)
{
    ++m_hintChanges;
    m_runColumn = column;
    m_runDirection = order;
    m_run = qBound(0, run, int(m_positions.size()));
}

void CItemTableModel::forgetOrderHints()
{
    m_orderedColumn = -1;
    m_runColumn = -1;
    m_run = 0;
    m_preparedColumn = -1;
    m_prepared = QVector<int>();
    ++m_hintChanges;
}

void CItemTableModel::clearContent()
{
    dropSortAhead();
    forgetOrderHints();
    beginResetModel();
    m_columns.clear();
    m_alignments.clear();
    m_positions.clear();
    m_lines.clear();
    endResetModel();
}

void CItemTableModel::resolvePositions() const
{
    QHash<int, int> byLine;
    const QVector<CDataFile::slinedata *> &items = m_dataFile->doc.items;
    byLine.reserve(items.size());
    for (int i = items.size() - 1; i >= 0; --i) {
        if (items.at(i))
            byLine.insert(items.at(i)->lineNo, i); // the first of equal numbers wins
    }
    for (int r = 0; r < m_lines.size(); ++r)
        m_positions[r] = byLine.value(m_lines.at(r), -1);
}

int CItemTableModel::itemPosition(int row) const
{
    // Without columns a row has no cells and stands for nothing.
    if (!m_dataFile || row < 0 || row >= m_positions.size() || m_columns.isEmpty())
        return -1;
    // Positions shift when items are removed or added before others: a
    // position whose item has another line number is found again, for all
    // rows at once.
    const QVector<CDataFile::slinedata *> &items = m_dataFile->doc.items;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int p = m_positions.at(row);
        if (p >= 0 && p < items.size() && items.at(p) && items.at(p)->lineNo == m_lines.at(row))
            return p;
        if (attempt == 0 && p != -1)
            resolvePositions();
        else if (attempt == 0)
            return -1;
    }
    return -1;
}

QVector<int> CItemTableModel::rowsByPosition(const QVector<int> &positions, int items)
{
    // Counting the rows per position: rows without an item come last.
    QVector<int> start(items + 2, 0);
    for (const int p : positions)
        ++start[(p >= 0 && p < items ? p : items) + 1];
    for (int k = 1; k < start.size(); ++k)
        start[k] += start.at(k - 1);
    QVector<int> rows(positions.size());
    for (int r = 0; r < positions.size(); ++r) {
        const int p = positions.at(r);
        rows[start[p >= 0 && p < items ? p : items]++] = r;
    }
    return rows;
}

QVector<int> CItemTableModel::rowPositions() const
{
    if (!m_dataFile || m_columns.isEmpty())
        return QVector<int>(m_positions.size(), -1);
    // The items' line numbers in collection order (the order they lie in
    // memory), then every row checked against them.
    const QVector<CDataFile::slinedata *> &items = m_dataFile->doc.items;
    QVector<int> lineAt(items.size());
    QVector<char> present(items.size(), 0);
    for (int i = 0; i < items.size(); ++i) {
        if (const CDataFile::slinedata *item = items.at(i)) {
            lineAt[i] = item->lineNo;
            present[i] = 1;
        }
    }
    bool stale = false;
    for (int r = 0; r < m_positions.size() && !stale; ++r) {
        const int p = m_positions.at(r);
        stale = p != -1 && (p < 0 || p >= items.size() || !present.at(p) || lineAt.at(p) != m_lines.at(r));
    }
    // As itemPosition does: positions whose items moved are found again.
    if (stale)
        resolvePositions();
    return m_positions;
}

const CDataFile::slinedata *CItemTableModel::itemAt(int row) const
{
    const int p = itemPosition(row);
    return p < 0 ? nullptr : m_dataFile->doc.items.at(p);
}

bool CItemTableModel::lineAt(int row, int &lineNo) const
{
    if (row < 0 || row >= m_lines.size() || m_columns.isEmpty())
        return false;
    lineNo = m_lines.at(row);
    return true;
}

int CItemTableModel::rowOfLine(int lineNo) const
{
    return m_columns.isEmpty() ? -1 : int(m_lines.indexOf(lineNo));
}

void CItemTableModel::setRowItem(int row, int position)
{
    if (!m_dataFile || row < 0 || row >= m_positions.size() || position < 0
        || position >= m_dataFile->doc.items.size() || !m_dataFile->doc.items.at(position))
        return;
    forgetOrderHints();
    m_positions[row] = position;
    m_lines[row] = m_dataFile->doc.items.at(position)->lineNo;
    rowChanged(row);
}

void CItemTableModel::rowChanged(int row)
{
    if (row < 0 || row >= m_positions.size() || m_columns.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, m_columns.size() - 1));
}

int CItemTableModel::columnField(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).fieldIndex : -1;
}

int CItemTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_positions.size();
}

int CItemTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns.size();
}

Qt::ItemFlags CItemTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant CItemTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (!index.isValid() || row >= m_positions.size() || column >= m_columns.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case MyTableWidgetItem::kSortRole: {
        QString text;
        QVariant sortValue;
        CCellText::cellContent(*m_dataFile, itemAt(row), m_columns.at(column), m_reverseAuthorNames,
                               text, sortValue);
        if (role == MyTableWidgetItem::kSortRole)
            return sortValue;
        return text;
    }
    case Qt::TextAlignmentRole:
        return m_alignments.at(column);
    case MyTableWidgetItem::kLineRole:
        return column == 0 ? QVariant(m_lines.at(row)) : QVariant();
    case MyTableWidgetItem::kFieldIdRole:
        return m_columns.at(column).fieldId;
    default:
        return QVariant();
    }
}

QVariant CItemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::UserRole)
        return m_columns.at(section).fieldIndex;
    return QVariant();
}

CItemTableModel::SortJob CItemTableModel::sortJob(int column, Qt::SortOrder order) const
{
    SortJob job;
    job.data = m_dataFile;
    job.items = m_dataFile->doc.items;
    job.positions = rowPositions();
    job.column = m_columns.at(column);
    job.reverseAuthorNames = m_reverseAuthorNames;
    job.descending = order == Qt::DescendingOrder;
    // Equal rows keep their order, or (rows that stand for the collection
    // in its order) the order of their items.
    if (m_runColumn >= 0) {
        job.ties = m_positions;
    } else {
        job.ties.resize(m_positions.size());
        std::iota(job.ties.begin(), job.ties.end(), 0);
    }
    job.run = column == m_runColumn && order == m_runDirection ? m_run : 0;
    return job;
}

QVector<int> CItemTableModel::sortedRows(const SortJob &job)
{
    const int rows = job.positions.size();
    // Each row's key once; the sort then only compares. Shown texts are made
    // only when some row has no value of its own to compare (then every row
    // may be compared by its text).
    // The items are read in collection order (the order they lie in memory),
    // whatever the rows' order.
    sRowVisit visit;
    if (std::adjacent_find(job.positions.begin(), job.positions.end(), std::greater_equal<int>())
        != job.positions.end())
        visit.rows = rowsByPosition(job.positions, job.items.size());
    auto itemOf = [&job](int r) -> const CDataFile::slinedata * {
        const int p = job.positions.at(r);
        return p >= 0 && p < job.items.size() ? job.items.at(p) : nullptr;
    };
    const int parts = partsFor(rows);
    // A column of texts as stored sorts by the items' texts themselves. A
    // row whose cell is empty for want of an item or field sorts as the
    // general comparison places it.
    if (rows > 0 && CCellText::sortText(*job.data, itemOf(0), job.column)) {
        const QVector<int> order = textOrder(
            rows, [&job, &itemOf](int r) { return CCellText::sortText(*job.data, itemOf(r), job.column); },
            job.ties, visit, job.descending, job.run);
        if (!order.isEmpty())
            return order;
    }
    QVector<sSortKey> keys(rows);
    sSortKey *keyOf = keys.data();
    std::atomic<bool> needTexts(false);
    inParts(rows, parts, [&](int from, int to) {
        bool texts = false;
        for (int v = from; v < to; ++v) {
            const int r = visit(v);
            keyOf[r].value = CCellText::sortValue(*job.data, itemOf(r), job.column);
            texts = texts || !CCellText::sortsWithoutText(keyOf[r].value);
        }
        if (texts)
            needTexts = true;
    });
    if (needTexts) {
        inParts(rows, parts, [&](int from, int to) {
            for (int v = from; v < to; ++v) {
                const int r = visit(v);
                CCellText::cellContent(*job.data, itemOf(r), job.column, job.reverseAuthorNames, keyOf[r].text,
                                       keyOf[r].value);
            }
        });
    }
    // Descending keeps equal rows in their order too (the sub-sort rule).
    // Keys of one kind sort in a form of their own, the rest compare as the
    // cells do.
    QVector<int> order = needTexts ? QVector<int>() : uniformOrder(keys, job.ties, visit, job.descending, job.run);
    if (order.isEmpty()) {
        QVector<sNumberRow<int>> entries(rows);
        for (int r = 0; r < rows; ++r)
            entries[r] = {r, r, job.ties.at(r)};
        orderEntries(
            entries,
            [&keys](const sNumberRow<int> &a, const sNumberRow<int> &b) {
                const sSortKey &first = keys.at(a.key);
                const sSortKey &second = keys.at(b.key);
                if (MyTableWidgetItem::sortsBefore(first.value, first.text, second.value, second.text))
                    return -1;
                return MyTableWidgetItem::sortsBefore(second.value, second.text, first.value, first.text) ? 1 : 0;
            },
            // Keys of mixed kinds compare by converting one to the other's
            // kind, which need not be a strict weak order: one part.
            job.descending, job.run, false);
        order.resize(rows);
        for (int r = 0; r < rows; ++r)
            order[r] = entries.at(r).row;
    }
    return order;
}

bool CItemTableModel::sameJob(const SortJob &a, const SortJob &b)
{
    // The items are compared by their table: a changed table is a new one
    // (the jobs share it until then).
    return a.data == b.data && a.items.constData() == b.items.constData() && a.items.size() == b.items.size()
           && a.positions == b.positions && a.column.fieldIndex == b.column.fieldIndex
           && a.column.type == b.column.type && a.column.values == b.column.values
           && a.reverseAuthorNames == b.reverseAuthorNames && a.ties == b.ties && a.descending == b.descending
           && a.run == b.run;
}

void CItemTableModel::sortAhead(const CDataFile::snames &column, Qt::SortOrder order, bool reverseAuthorNames)
{
    dropSortAhead();
    const int items = m_dataFile ? m_dataFile->doc.items.size() : 0;
    if (items < 2)
        return;
    auto ahead = std::make_unique<SAhead>();
    SortJob &job = ahead->job;
    job.data = m_dataFile;
    job.items = m_dataFile->doc.items;
    job.positions.resize(items);
    std::iota(job.positions.begin(), job.positions.end(), 0);
    job.column = column;
    job.reverseAuthorNames = reverseAuthorNames;
    job.ties = job.positions;
    job.descending = order == Qt::DescendingOrder;
    SAhead *const state = ahead.get();
    ahead->task = CWorkPool::instance().start([state] { state->rows = sortedRows(state->job); });
    m_ahead = std::move(ahead);
}

void CItemTableModel::dropSortAhead()
{
    // The work reads the collection and fills the record: both must outlive it.
    if (m_ahead)
        m_ahead->task.wait();
    m_ahead.reset();
}

bool CItemTableModel::prepareSortOffThread(int column, Qt::SortOrder order)
{
    m_prepared = QVector<int>();
    const std::unique_ptr<SAhead> ahead = std::move(m_ahead);
    if (!m_dataFile || column < 0 || column >= m_columns.size() || m_positions.size() < 2
        || (column == m_orderedColumn && order == m_orderedDirection)) {
        if (ahead)
            ahead->task.wait();
        return false;
    }
    const SortJob job = sortJob(column, order);
    const bool taken = ahead && sameJob(ahead->job, job);
    const int hints = m_hintChanges;
    QVector<int> rows;
    if (taken && ahead->task.isDone()) {
        // Worked out while the window got ready: nothing to wait for.
        ahead->task.wait();
        rows = ahead->rows;
    } else {
        // Input waits until the rows are in order: a click now would act on
        // a half-made list.
        CWorkerTask::run(
            [&job, &rows, &ahead, taken](CProgressSink &) {
                if (!taken)
                    rows = sortedRows(job);
                if (ahead)
                    ahead->task.wait();
                if (taken)
                    rows = ahead->rows;
            },
            nullptr, nullptr, QStringLiteral("list sort"));
    }
    // Rows or hints changed while it ran: the sort works the order out
    // again from what is shown then.
    if (hints != m_hintChanges || rows.size() != m_positions.size())
        return false;
    m_prepared = rows;
    m_preparedColumn = column;
    m_preparedDirection = order;
    return true;
}

void CItemTableModel::sort(int column, Qt::SortOrder order)
{
    const bool ordered = column == m_orderedColumn && order == m_orderedDirection;
    QVector<int> prepared;
    if (column == m_preparedColumn && order == m_preparedDirection)
        prepared.swap(m_prepared);
    if (ordered || !m_dataFile || column < 0 || column >= m_columns.size() || m_positions.size() < 2) {
        forgetOrderHints();
        return;
    }
    const int rows = m_positions.size();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QVector<int> order_ = prepared.size() == rows ? prepared : sortedRows(sortJob(column, order));
    forgetOrderHints();

    QVector<int> positions(rows);
    QVector<int> lines(rows);
    QVector<int> newRowOf(rows);
    for (int r = 0; r < rows; ++r) {
        positions[r] = m_positions.at(order_.at(r));
        lines[r] = m_lines.at(order_.at(r));
        newRowOf[order_.at(r)] = r;
    }
    m_positions.swap(positions);
    m_lines.swap(lines);

    // The selection and the current row follow their items.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(index.row() < rows ? this->index(newRowOf.at(index.row()), index.column()) : QModelIndex());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
