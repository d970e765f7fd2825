#include "browse/itemtablemodel.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "browse/celltext.h"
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
// texts, so the order is exactly the texts' order.
struct sTextRow
{
    enum { kWords = 4, kUnits = 4 * kWords };
    quint64 words[kWords];
    int row;
};

// A row of a sort by a number.
template <typename T>
struct sNumberRow
{
    T key;
    int row;
};

// Every key of one kind: the rows in the order of their keys, stable (also
// descending, where equal rows keep their order too). Empty for keys of
// mixed kinds, which take the general comparison.
QVector<int> uniformOrder(const QVector<sSortKey> &keys, bool descending)
{
    const int rows = keys.size();
    const int kind = keys.first().value.userType();
    for (const sSortKey &key : keys) {
        if (key.value.userType() != kind)
            return {};
    }
    QVector<int> order(rows);
    auto sortRows = [&](auto &entries, auto less) {
        if (descending)
            std::stable_sort(entries.begin(), entries.end(), [&less](const auto &a, const auto &b) { return less(b, a); });
        else
            std::stable_sort(entries.begin(), entries.end(), less);
        for (int r = 0; r < rows; ++r)
            order[r] = entries.at(r).row;
    };
    if (kind == QMetaType::QString) {
        QVector<const QString *> texts(rows);
        QVector<sTextRow> entries(rows);
        for (int r = 0; r < rows; ++r) {
            const QString *text = static_cast<const QString *>(keys.at(r).value.constData());
            texts[r] = text;
            const ushort *units = text->utf16();
            const int count = qMin(int(sTextRow::kUnits), text->size());
            sTextRow &entry = entries[r];
            std::fill(std::begin(entry.words), std::end(entry.words), 0);
            for (int k = 0; k < count; ++k)
                entry.words[k / 4] |= quint64(units[k]) << (48 - 16 * (k % 4));
            entry.row = r;
        }
        sortRows(entries, [&texts](const sTextRow &a, const sTextRow &b) {
            for (int w = 0; w < sTextRow::kWords; ++w) {
                if (a.words[w] != b.words[w])
                    return a.words[w] < b.words[w];
            }
            return *texts.at(a.row) < *texts.at(b.row);
        });
        return order;
    }
    if (kind == QMetaType::Int) {
        QVector<sNumberRow<int>> entries(rows);
        for (int r = 0; r < rows; ++r)
            entries[r] = {*static_cast<const int *>(keys.at(r).value.constData()), r};
        sortRows(entries, [](const sNumberRow<int> &a, const sNumberRow<int> &b) { return a.key < b.key; });
        return order;
    }
    if (kind == QMetaType::Double) {
        QVector<sNumberRow<double>> entries(rows);
        for (int r = 0; r < rows; ++r)
            entries[r] = {*static_cast<const double *>(keys.at(r).value.constData()), r};
        sortRows(entries, [](const sNumberRow<double> &a, const sNumberRow<double> &b) { return a.key < b.key; });
        return order;
    }
    return {};
}

} // namespace

CItemTableModel::CItemTableModel(CDataFile *dataFile, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataFile(dataFile)
{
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

    m_orderedColumn = -1;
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
    m_orderedColumn = column;
    m_orderedDirection = order;
}

void CItemTableModel::clearContent()
{
    m_orderedColumn = -1;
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
    m_orderedColumn = -1;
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

void CItemTableModel::sort(int column, Qt::SortOrder order)
{
    const bool ordered = column == m_orderedColumn && order == m_orderedDirection;
    m_orderedColumn = -1;
    if (ordered)
        return;
    if (!m_dataFile || column < 0 || column >= m_columns.size() || m_positions.size() < 2)
        return;
    const int rows = m_positions.size();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // Each row's key once; the sort then only compares. Shown texts are made
    // only when some row has no value of its own to compare (then every row
    // may be compared by its text).
    QVector<sSortKey> keys(rows);
    const CDataFile::snames &record = m_columns.at(column);
    bool needTexts = false;
    for (int r = 0; r < rows; ++r) {
        keys[r].value = CCellText::sortValue(*m_dataFile, itemAt(r), record);
        needTexts = needTexts || !CCellText::sortsWithoutText(keys[r].value);
    }
    if (needTexts) {
        for (int r = 0; r < rows; ++r)
            CCellText::cellContent(*m_dataFile, itemAt(r), record, m_reverseAuthorNames,
                                   keys[r].text, keys[r].value);
    }
    // Descending keeps equal rows in their order too (the sub-sort rule).
    // Keys of one kind sort in a form of their own, the rest compare as the
    // cells do.
    const bool descending = order == Qt::DescendingOrder;
    QVector<int> order_ = needTexts ? QVector<int>() : uniformOrder(keys, descending);
    if (order_.isEmpty()) {
        order_.resize(rows);
        std::iota(order_.begin(), order_.end(), 0);
        std::stable_sort(order_.begin(), order_.end(), [&keys, descending](int a, int b) {
            const sSortKey &first = keys.at(descending ? b : a);
            const sSortKey &second = keys.at(descending ? a : b);
            return MyTableWidgetItem::sortsBefore(first.value, first.text, second.value, second.text);
        });
    }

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
