#include "categories/categorylist.h"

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
#include <QTreeWidget>

#include <algorithm>

namespace {

bool isCategoryType(int type)
{
    return type == CDataFile::DT_TAGS || type == CDataFile::DT_FIXEDCATEGORY
        || type == CDataFile::DT_CATEGORY;
}

// A tree entry with its sort key computed once.
struct SSortedEntry
{
    QTreeWidgetItem *entry;
    QCollatorSortKey key;
};

void sortEntries(QVector<SSortedEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SSortedEntry &a, const SSortedEntry &b) { return a.key.compare(b.key) < 0; });
}

} // namespace

CCategoryList::CCategoryList(CAppSettings *appSettings, QWidget *parent)
    : QWidget(parent)
    , settings(appSettings)
{
    setObjectName(QStringLiteral("categoryPane"));
    setMinimumWidth(100);
    categoryTree = new QTreeWidget(this);
    categoryTree->setObjectName(QStringLiteral("categoryTree"));
    categoryTree->setColumnCount(1);
    categoryTree->header()->hide();
    categoryTree->setTextElideMode(Qt::ElideRight);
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

    connect(categoryTree, &QTreeWidget::itemClicked, this, &CCategoryList::OnItemChanged);
    connect(categoryTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { emit signalItemDoubleClicked(); });
    connect(fieldButton, &QPushButton::clicked, this, &CCategoryList::OnSort);
    connect(expandButton, &QToolButton::clicked, this, &CCategoryList::slotExpandAll);
    connect(collapseButton, &QToolButton::clicked, this, &CCategoryList::slotCollapseAll);
    connect(categoryTree, &QTreeWidget::itemCollapsed, this, &CCategoryList::slotSaveCollapseState);
    connect(categoryTree, &QTreeWidget::itemExpanded, this, &CCategoryList::slotSaveExpandState);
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
    categoryTree->setUpdatesEnabled(false);
    categoryTree->setSortingEnabled(false);
    categoryTree->clear();
    categoryTree->setColumnCount(1);
    QTreeWidgetItem *root = new QTreeWidgetItem(QStringList(CTranslate::t(QStringLiteral("All"))));
    categoryTree->addTopLevelItem(root);
    categoryTree->expandAll();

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
    nodeLines.clear();
    int fieldIndex = -1;
    const CDataFile::sdtype *field = chosenField(&fieldIndex);
    if (field)
        fillTree(*field, fieldIndex);
    categoryTree->setUpdatesEnabled(true);
}

void CCategoryList::fillTree(const CDataFile::sdtype &field, int fieldIndex)
{
    QTreeWidgetItem *root = categoryTree->topLevelItem(0);
    const QVector<CDataFile::slinedata *> &items = collection->doc.items;

    // One filter test per item per rebuild.
    QVector<CDataFile::slinedata *> passing;
    passing.reserve(items.size());
    for (CDataFile::slinedata *item : items) {
        if (collection->checkFilter(item))
            passing.append(item);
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
    QVector<QVector<const CDataFile::slinedata *>> buckets(values.size());
    QHash<QString, int> entryOfText;
    if (!tags) {
        for (int k = uncategorized - 1; k >= 0; --k)
            entryOfText.insert(values.at(k), k);
    }
    for (const CDataFile::slinedata *item : qAsConst(passing)) {
        if (tags) {
            const CFieldValue &value = item->values.value(fieldIndex);
            const SDTCategorySet *set = fieldIndex < item->values.size() ? value.categorySet() : nullptr;
            if (!set || set->indexes.isEmpty()) {
                buckets[uncategorized].append(item);
                continue;
            }
            for (int k : set->indexes) {
                // A position may repeat; the item is listed once per node.
                if (k >= 0 && k < uncategorized
                    && (buckets.at(k).isEmpty() || buckets.at(k).last() != item))
                    buckets[k].append(item);
            }
        } else {
            const QString text = collection->fieldToText(item, fieldIndex, false);
            if (text.isEmpty()) {
                buckets[uncategorized].append(item);
                continue;
            }
            const auto found = entryOfText.constFind(text);
            if (found != entryOfText.constEnd())
                buckets[found.value()].append(item);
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

    QCollator collator;
    const bool hasTitle = !collection->doc.fields.isEmpty();
    QVector<SSortedEntry> nodes;
    QVector<QList<int>> linesOfNode;
    for (int k = 0; k < values.size(); ++k) {
        const QVector<const CDataFile::slinedata *> &bucket = buckets.at(k);
        if (bucket.isEmpty())
            continue;
        const QString entryText = values.at(k);
        const QString match = k == uncategorized ? QString(QLatin1String("")) : entryText;
        QTreeWidgetItem *node = new QTreeWidgetItem;
        node->setText(0, entryText + QStringLiteral(" (") + QString::number(bucket.size())
                             + QStringLiteral(")"));
        node->setText(1, entryText);
        node->setText(3, match);
        QVector<SSortedEntry> leaves;
        leaves.reserve(bucket.size());
        QList<int> lines;
        lines.reserve(bucket.size());
        for (const CDataFile::slinedata *item : bucket) {
            const QString title = hasTitle ? collection->fieldToText(item, 0, false) : QString();
            // All four columns at once: one allocation per leaf.
            QTreeWidgetItem *leaf = new QTreeWidgetItem(
                QStringList{title, entryText, QString::number(item->lineNo), match});
            leaves.append({leaf, collator.sortKey(title)});
            lines.append(item->lineNo);
        }
        sortEntries(leaves);
        QList<QTreeWidgetItem *> children;
        children.reserve(leaves.size());
        for (const SSortedEntry &leaf : qAsConst(leaves))
            children.append(leaf.entry);
        node->addChildren(children);
        nodes.append({node, collator.sortKey(node->text(0))});
        linesOfNode.append(lines);
    }
    for (const QList<int> &lines : qAsConst(linesOfNode))
        nodeLines.append(lines);
    sortEntries(nodes);
    QList<QTreeWidgetItem *> children;
    for (const SSortedEntry &node : qAsConst(nodes))
        children.append(node.entry);
    root->addChildren(children);
    for (QTreeWidgetItem *node : qAsConst(children)) {
        if (expandState.value(node->text(1)) == QLatin1String("expand"))
            node->setExpanded(true);
    }
    root->setText(0, CTranslate::t(QStringLiteral("All")) + QStringLiteral(" (")
                         + QString::number(passing.size()) + QStringLiteral(")"));
}

void CCategoryList::OnItemChanged(QTreeWidgetItem *entry, int)
{
    if (!entry || !entry->parent()) {
        chosenFieldIndex = -1;
        chosenValue = QString();
        emit itemSelected(-1);
        return;
    }
    const int id = entry->parent()->parent() ? entry->text(2).toInt() : -1;
    chosenFieldIndex = collection ? collection->indexByFieldID(chosenFieldId) : -1;
    const QString match = entry->text(3);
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
    QTreeWidgetItem *root = categoryTree->topLevelItem(0);
    if (!nodeLines.isEmpty() && root) {
        for (int k = 0; k < root->childCount(); ++k)
            expandState.insert(root->child(k)->text(1), QStringLiteral("expand"));
    }
    categoryTree->expandAll();
}

void CCategoryList::slotCollapseAll()
{
    if (nodeLines.isEmpty())
        return;
    categoryTree->collapseAll();
    if (QTreeWidgetItem *root = categoryTree->topLevelItem(0))
        root->setExpanded(true);
    expandState.clear();
}

void CCategoryList::slotSaveExpandState(QTreeWidgetItem *entry)
{
    expandState.insert(entry->text(1), QStringLiteral("expand"));
}

void CCategoryList::slotSaveCollapseState(QTreeWidgetItem *entry)
{
    expandState.insert(entry->text(1), QStringLiteral("collapse"));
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
