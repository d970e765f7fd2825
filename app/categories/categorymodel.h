#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QVector>

// The rows of the category tree: "All", one node per value with passing
// items, and under each node one leaf per item. Leaves are positions into
// one shared list of item titles, so a rebuild makes no object per row.
class CCategoryModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The value a node stands for (its list entry) and the value a click on
    // it or its leaves publishes ("" for "Uncategorized").
    enum { kEntryRole = Qt::UserRole + 1, kMatchRole, kLineRole };

    struct SNode
    {
        QString label;      // "Entry (count)"
        QString entry;
        QString match;
        QVector<int> leaves; // positions into titles/lines, in display order
    };

    explicit CCategoryModel(QObject *parent = nullptr);

    // Replaces every row at once. rootLabel empty: the tree is empty.
    void setContents(const QString &rootLabel, QVector<SNode> nodes, QVector<QString> titles,
                     QVector<int> lines);

    int nodeCount() const { return m_nodes.size(); }
    const SNode &node(int k) const { return m_nodes.at(k); }
    QModelIndex rootIndex() const;
    QModelIndex nodeIndex(int k) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    // internalId: 0 the root, 1 a node, 2 + k a leaf of node k.
    enum : quintptr { kRootId = 0, kNodeId = 1, kLeafBase = 2 };

    QString m_rootLabel;
    QVector<SNode> m_nodes;
    QVector<QString> m_titles;
    QVector<int> m_lines;
};
