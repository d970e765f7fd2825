/*
 * Serves a three-level tree to Qt's views from flat vectors. An index carries all that is needed
 * to find its row again: the row number, plus an internal id that tells the level and, for a leaf,
 * its node. parent(), rowCount() and data() therefore work by arithmetic and a vector lookup.
 * setContents swaps the data inside one model reset, after which indexes handed out earlier must
 * not be used.
 */
#include "categories/categorymodel.h"

CCategoryModel::CCategoryModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

void CCategoryModel::setContents(const QString &rootLabel, QVector<SNode> nodes,
                                 QVector<QString> titles, QVector<int> lines)
{
    // Every leaf position in nodes must be below the size of both titles and lines, because data()
    // looks up both lists by it.
    beginResetModel();
    m_rootLabel = rootLabel;
    m_nodes = std::move(nodes);
    m_titles = std::move(titles);
    m_lines = std::move(lines);
    endResetModel();
}

QModelIndex CCategoryModel::rootIndex() const
{
    return m_rootLabel.isEmpty() ? QModelIndex() : createIndex(0, 0, kRootId);
}

QModelIndex CCategoryModel::nodeIndex(int k) const
{
    return k >= 0 && k < m_nodes.size() ? createIndex(k, 0, kNodeId) : QModelIndex();
}

QModelIndex CCategoryModel::index(int row, int column, const QModelIndex &parent) const
{
    // rowCount() is 0 for a leaf, so only the invisible top, the root or a node gets past this
    // check as parent.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return QModelIndex();
    if (!parent.isValid())
        return createIndex(row, 0, kRootId);
    if (parent.internalId() == kRootId)
        return createIndex(row, 0, kNodeId);
    // The third leaf of node 4 gets row 2 and id 2 + 4 = 6; parent() takes 6 - 2 = 4 back as the
    // node's row.
    return createIndex(row, 0, kLeafBase + quintptr(parent.row()));
}

QModelIndex CCategoryModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kRootId)
        return QModelIndex();
    if (child.internalId() == kNodeId)
        return rootIndex();
    return createIndex(int(child.internalId() - kLeafBase), 0, kNodeId);
}

int CCategoryModel::rowCount(const QModelIndex &parent) const
{
    // An empty label hides the nodes too, since they can only be reached through the root row.
    if (!parent.isValid())
        return m_rootLabel.isEmpty() ? 0 : 1;
    if (parent.column() != 0)
        return 0;
    if (parent.internalId() == kRootId)
        return m_nodes.size();
    if (parent.internalId() == kNodeId)
        return m_nodes.at(parent.row()).leaves.size();
    return 0;
}

int CCategoryModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool CCategoryModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant CCategoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const quintptr id = index.internalId();
    if (id == kRootId)
        return role == Qt::DisplayRole ? QVariant(m_rootLabel) : QVariant();
    if (id == kNodeId) {
        const SNode &n = m_nodes.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return n.label;
        case kEntryRole:
            return n.entry;
        case kMatchRole:
            return n.match;
        default:
            return QVariant();
        }
    }
    const SNode &n = m_nodes.at(int(id - kLeafBase));
    const int position = n.leaves.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return m_titles.at(position);
    case kEntryRole:
        return n.entry;
    case kMatchRole:
        return n.match;
    case kLineRole:
        return m_lines.at(position);
    default:
        return QVariant();
    }
}
