#include "categories/categorylist.h"

#include "categories/categorymodel.h"

#include "settings/appsettings.h"
#include "settings/translate.h"

#include <QAction>
#include <QActionGroup>
#include <QCollator>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <numeric>

namespace {

bool isCategoryType(int type)
{
    return type == CDataFile::DT_TAGS || type == CDataFile::DT_FIXEDCATEGORY
        || type == CDataFile::DT_CATEGORY;
}

} // namespace

CCategoryList::CCategoryList(CAppSettings *appSettings, QWidget *parent)
    : QWidget(parent)
    , settings(appSettings)
{
    setObjectName(QStringLiteral("categoryPane"));
    setMinimumWidth(100);
    categoryModel = new CCategoryModel(this);
    categoryTree = new QTreeView(this);
    categoryTree->setObjectName(QStringLiteral("categoryTree"));
    categoryTree->setModel(categoryModel);
    categoryTree->header()->hide();
    categoryTree->setTextElideMode(Qt::ElideRight);
    categoryTree->setUniformRowHeights(true);
    categoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fieldButton = new QPushButton(QString(), this);
    fieldButton->setObjectName(QStringLiteral("categoryFieldButton"));
    fieldButton->setToolTip(CTranslate::t(QStringLiteral("Category")));
    fieldButton->move(0, 7);
    expandButton = new QToolButton(this);
    expandButton->setObjectName(QStringLiteral("categoryExpandButton"));
    expandButton->setToolTip(CTranslate::t(QStringLiteral("Expand All")));
    collapseButton = new QToolButton(this);
    collapseButton->setObjectName(QStringLiteral("categoryCollapseButton"));
    collapseButton->setToolTip(CTranslate::t(QStringLiteral("Collapse All")));
    fieldMenu = new QMenu(QStringLiteral("Sort"));
    m_fieldGroup = new QActionGroup(this);

    connect(categoryTree, &QTreeView::clicked, this, &CCategoryList::OnItemChanged);
    connect(categoryTree, &QTreeView::doubleClicked, this, [this] { emit signalItemDoubleClicked(); });
    connect(fieldButton, &QPushButton::clicked, this, &CCategoryList::OnSort);
    connect(expandButton, &QToolButton::clicked, this, &CCategoryList::slotExpandAll);
    connect(collapseButton, &QToolButton::clicked, this, &CCategoryList::slotCollapseAll);
    connect(categoryTree, &QTreeView::collapsed, this, &CCategoryList::slotSaveCollapseState);
    connect(categoryTree, &QTreeView::expanded, this, &CCategoryList::slotSaveExpandState);
}

CCategoryList::~CCategoryList()
{
    // The menu has no parent widget.
    delete fieldMenu;
}

void CCategoryList::updateMenu(CDataFile *newCollection)
{
    collection = newCollection;
    QString noted;
    int notedPos = -1;
    for (int k = 0; k < fieldActions.size(); ++k) {
        if (fieldActions.at(k)->isChecked()) {
            noted = fieldActions.at(k)->text();
            notedPos = k;
        }
    }
    for (QAction *action : qAsConst(fieldActions)) {
        disconnect(action, &QAction::triggered, this, &CCategoryList::OnCatChange);
        fieldMenu->removeAction(action);
        delete action;
    }
    fieldActions.clear();
    fieldTitles.clear();
    fieldIds.clear();
    delete m_fieldGroup;
    m_fieldGroup = new QActionGroup(this);
    m_fieldGroup->setExclusive(true);

    if (collection) {
        for (const CDataFile::sdtype &field : qAsConst(collection->doc.fields)) {
            if (isCategoryType(field.type)) {
                fieldTitles.append(field.title);
                fieldIds.append(field.fieldId);
            }
        }
    }
    for (const QString &title : qAsConst(fieldTitles)) {
        QAction *action = new QAction(title, m_fieldGroup);
        action->setCheckable(true);
        fieldMenu->addAction(action);
        fieldActions.append(action);
        connect(action, &QAction::triggered, this, &CCategoryList::OnCatChange);
    }
    // The field at the same position keeps the choice while its title stays;
    // otherwise the first field is chosen. Checking without triggering and
    // rebuilding once below gives the same tree as triggering would.
    if (notedPos >= 0 && notedPos < fieldActions.size()
        && fieldActions.at(notedPos)->text() == noted)
        fieldActions.at(notedPos)->setChecked(true);
    else if (!fieldActions.isEmpty())
        fieldActions.first()->setChecked(true);
    OnCatChange();
}

const CDataFile::sdtype *CCategoryList::chosenField(int *index) const
{
    if (!collection || checkedFieldPos < 0)
        return nullptr;
    int count = 0;
    const QVector<CDataFile::sdtype> &fields = collection->doc.fields;
    for (int f = 0; f < fields.size(); ++f) {
        if (!isCategoryType(fields.at(f).type))
            continue;
        if (count == checkedFieldPos) {
            *index = f;
            return &fields.at(f);
        }
        ++count;
    }
    return nullptr;
}

void CCategoryList::OnCatChange()
{
    const int previousPos = checkedFieldPos;
    for (int p = 0; p < fieldActions.size(); ++p) {
        if (fieldActions.at(p)->isChecked()) {
            fieldButton->setText(fieldActions.at(p)->text());
            chosenFieldId = fieldIds.value(p);
            checkedFieldPos = p;
            break;
        }
    }
    // The chosen field is stored with the collection: choosing another one
    // from the menu is a change worth saving; a plain rebuild is not.
    if (collection && previousPos != checkedFieldPos
        && fieldActions.contains(qobject_cast<QAction *>(sender())))
        collection->local.modified = true;
    int fieldIndex = -1;
    const CDataFile::sdtype *field = chosenField(&fieldIndex);
    if (field)
        fillTree(*field, fieldIndex);
    else
        categoryModel->setContents(CTranslate::t(QStringLiteral("All")), {}, {}, {});
    restoreExpandState();
}

void CCategoryList::fillTree(const CDataFile::sdtype &field, int fieldIndex)
{
    const QVector<CDataFile::slinedata *> &items = collection->doc.items;

    // One filter test per item per rebuild.
    QVector<CDataFile::slinedata *> passing;
    passing.reserve(items.size());
    for (CDataFile::slinedata *item : items) {
        if (collection->checkFilter(item))
            passing.append(item);
    }

    // Leaves show the items by title. Sorting the passing items once and
    // bucketing them in that order leaves every node's leaves sorted.
    QCollator collator;
    const bool hasTitle = !collection->doc.fields.isEmpty();
    QVector<QString> titles(passing.size());
    QVector<int> lines(passing.size());
    {
        // Titles seldom change between rebuilds: their keys are kept for
        // the next one. Edited titles leave old keys behind; they are
        // dropped once they could outnumber the items.
        if (m_titleKeys.size() > 2 * items.size() + 1000 || m_keysLocale != collator.locale()) {
            m_titleKeys.clear();
            m_keysLocale = collator.locale();
        }
        QVector<QCollatorSortKey> keys;
        keys.reserve(passing.size());
        for (int p = 0; p < passing.size(); ++p) {
            titles[p] = hasTitle ? collection->fieldToText(passing.at(p), 0, false) : QString();
            auto known = m_titleKeys.constFind(titles.at(p));
            if (known == m_titleKeys.constEnd())
                known = m_titleKeys.insert(titles.at(p), collator.sortKey(titles.at(p)));
            keys.append(known.value());
        }
        QVector<int> order(passing.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&keys](int a, int b) { return keys.at(a).compare(keys.at(b)) < 0; });
        QVector<CDataFile::slinedata *> sortedItems(passing.size());
        QVector<QString> sortedTitles(passing.size());
        for (int p = 0; p < order.size(); ++p) {
            sortedItems[p] = passing.at(order.at(p));
            sortedTitles[p] = titles.at(order.at(p));
            lines[p] = sortedItems.at(p)->lineNo;
        }
        passing.swap(sortedItems);
        titles.swap(sortedTitles);
    }

    const bool tags = field.type == CDataFile::DT_TAGS;
    QStringList values;
    if (field.type == CDataFile::DT_CATEGORY) {
        values = field.values.toList();
        QSet<QString> seen(values.begin(), values.end());
        for (const CDataFile::slinedata *item : qAsConst(passing)) {
            const QString text = collection->fieldToText(item, fieldIndex, false);
            if (!text.isEmpty() && !seen.contains(text)) {
                seen.insert(text);
                values.append(text);
            }
        }
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
    } else {
        values = field.values.toList();
    }
    const int uncategorized = values.size();
    values.append(CTranslate::t(QStringLiteral("Uncategorized")));

    // Bucket every passing item in one pass: Tags by their positions, the
    // others by their text (the first entry of a text takes its items).
    QVector<QVector<int>> buckets(values.size());
    QHash<QString, int> entryOfText;
    if (!tags) {
        for (int k = uncategorized - 1; k >= 0; --k)
            entryOfText.insert(values.at(k), k);
    }
    for (int p = 0; p < passing.size(); ++p) {
        const CDataFile::slinedata *item = passing.at(p);
        if (tags) {
            const SDTCategorySet *set =
                fieldIndex < item->values.size() ? item->values.at(fieldIndex).categorySet() : nullptr;
            if (!set || set->indexes.isEmpty()) {
                buckets[uncategorized].append(p);
                continue;
            }
            for (int k : set->indexes) {
                // A position may repeat; the item is listed once per node.
                if (k >= 0 && k < uncategorized
                    && (buckets.at(k).isEmpty() || buckets.at(k).last() != p))
                    buckets[k].append(p);
            }
        } else {
            const QString text = collection->fieldToText(item, fieldIndex, false);
            if (text.isEmpty()) {
                buckets[uncategorized].append(p);
                continue;
            }
            const auto found = entryOfText.constFind(text);
            if (found != entryOfText.constEnd())
                buckets[found.value()].append(p);
        }
    }
    // Duplicate entries of a Fixed or Tags list: each entry shows the items
    // whose text it matches, as the first one does.
    if (!tags) {
        for (int k = 0; k < uncategorized; ++k) {
            const int first = entryOfText.value(values.at(k), k);
            if (first != k)
                buckets[k] = buckets.at(first);
        }
    }

    QVector<CCategoryModel::SNode> nodes;
    QVector<QCollatorSortKey> nodeKeys;
    for (int k = 0; k < values.size(); ++k) {
        if (buckets.at(k).isEmpty())
            continue;
        CCategoryModel::SNode node;
        node.entry = values.at(k);
        node.match = k == uncategorized ? QString(QLatin1String("")) : node.entry;
        node.label = node.entry + QStringLiteral(" (") + QString::number(buckets.at(k).size())
                     + QStringLiteral(")");
        node.leaves = std::move(buckets[k]);
        nodeKeys.append(collator.sortKey(node.label));
        nodes.append(std::move(node));
    }
    QVector<int> nodeOrder(nodes.size());
    std::iota(nodeOrder.begin(), nodeOrder.end(), 0);
    std::stable_sort(nodeOrder.begin(), nodeOrder.end(),
                     [&nodeKeys](int a, int b) { return nodeKeys.at(a).compare(nodeKeys.at(b)) < 0; });
    QVector<CCategoryModel::SNode> sortedNodes;
    sortedNodes.reserve(nodes.size());
    for (int k : qAsConst(nodeOrder))
        sortedNodes.append(std::move(nodes[k]));

    categoryModel->setContents(CTranslate::t(QStringLiteral("All")) + QStringLiteral(" (")
                                   + QString::number(passing.size()) + QStringLiteral(")"),
                               std::move(sortedNodes), std::move(titles), std::move(lines));
}

// "All" is always open; a node is open when the user left it open.
void CCategoryList::restoreExpandState()
{
    const QModelIndex root = categoryModel->rootIndex();
    if (!root.isValid())
        return;
    categoryTree->expand(root);
    for (int k = 0; k < categoryModel->nodeCount(); ++k) {
        if (expandState.value(categoryModel->node(k).entry) == QLatin1String("expand"))
            categoryTree->expand(categoryModel->nodeIndex(k));
    }
}

void CCategoryList::OnItemChanged(const QModelIndex &entry)
{
    if (!entry.isValid() || !entry.parent().isValid()) {
        chosenFieldIndex = -1;
        chosenValue = QString();
        emit itemSelected(-1);
        return;
    }
    const int id = entry.parent().parent().isValid()
                       ? entry.data(CCategoryModel::kLineRole).toInt()
                       : -1;
    chosenFieldIndex = collection ? collection->indexByFieldID(chosenFieldId) : -1;
    const QString match = entry.data(CCategoryModel::kMatchRole).toString();
    chosenValue = match == QLatin1String("Uncategorized") ? QString(QLatin1String("")) : match;
    emit itemSelected(id);
}

void CCategoryList::OnSort()
{
    if (fieldMenu->actions().isEmpty())
        return;
    fieldMenu->exec(fieldButton->mapToGlobal(QPoint(0, 31)));
    expandState.clear();
}

void CCategoryList::slotExpandAll()
{
    for (int k = 0; k < categoryModel->nodeCount(); ++k)
        expandState.insert(categoryModel->node(k).entry, QStringLiteral("expand"));
    categoryTree->expandAll();
}

void CCategoryList::slotCollapseAll()
{
    if (categoryModel->nodeCount() == 0)
        return;
    categoryTree->collapseAll();
    categoryTree->expand(categoryModel->rootIndex());
    expandState.clear();
}

void CCategoryList::slotSaveExpandState(const QModelIndex &entry)
{
    expandState.insert(entry.data(CCategoryModel::kEntryRole).toString(), QStringLiteral("expand"));
}

void CCategoryList::slotSaveCollapseState(const QModelIndex &entry)
{
    expandState.insert(entry.data(CCategoryModel::kEntryRole).toString(), QStringLiteral("collapse"));
}

void CCategoryList::sizeUpdate()
{
    const double s = settings ? settings->textScale : 1.0;
    fieldMenu->setStyleSheet(QStringLiteral("font-size: ") + QString::number(12 * s, 'g', 6)
                             + QStringLiteral("px;"));
    const int w = width();
    const int h = height();
    const int button = int(22 * s);
    categoryTree->setGeometry(0, int(22 * s + 13), w, int(h - 22 * s - 14));
    const int fieldWidth = int(w - 44 * s - 6);
    fieldButton->resize(fieldWidth, button);
    expandButton->setGeometry(fieldWidth + 3, 7, button, button);
    collapseButton->setGeometry(int(fieldWidth + 22 * s + 6), 7, button, button);
}

void CCategoryList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizeUpdate();
}

void CCategoryList::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
