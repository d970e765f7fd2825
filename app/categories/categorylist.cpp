#include "categories/categorylist.h"

#include "categories/categorymodel.h"

#include "collection/classificationentries.h"
#include "platform/workertask.h"
#include "platform/workpool.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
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
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <optional>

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
    m_pendingTimer = new QTimer(this);
    m_pendingTimer->setSingleShot(true);
    m_pendingTimer->setInterval(0);
    connect(m_pendingTimer, &QTimer::timeout, this, [this] {
        // The tree shows items by title: the titles' order is made first,
        // away from the window, which goes on meanwhile.
        if (!titlesReady())
            return;
        const QVector<int> passing = std::move(m_pendingPassing);
        const QVector<CDataFile::slinedata *> found = std::move(m_pendingItems);
        m_pendingPassing.clear();
        m_pendingItems.clear();
        // Positions of another item list would point at other items.
        const bool sameItems = collection && found.constData() == collection->doc.items.constData()
                               && found.size() == collection->doc.items.size();
        const bool fresh = m_pendingFresh;
        m_pendingFresh = false;
        if (fresh)
            expandState.clear();
        rebuildMenu(collection, sameItems ? &passing : nullptr);
        // Building the tree records the nodes it shows expanded.
        if (fresh)
            expandState.clear();
    });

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
    rebuildMenu(newCollection, nullptr);
}

void CCategoryList::updateMenu(CDataFile *newCollection, const QVector<int> &passing)
{
    rebuildMenu(newCollection, &passing);
}

void CCategoryList::updateMenuSoon(CDataFile *newCollection, const QVector<int> &passing)
{
    collection = newCollection;
    m_pendingPassing = passing;
    m_pendingItems = newCollection ? newCollection->doc.items : QVector<CDataFile::slinedata *>();
    m_pendingTimer->start();
}

void CCategoryList::updateMenuSoon(CDataFile *newCollection, int entry)
{
    rebuildFieldMenu(newCollection);
    if (entry >= 0 && entry < fieldActions.size())
        fieldActions.at(entry)->setChecked(true);
    noteChosenField();
    // The tree of the collection that went must not be chosen from meanwhile.
    categoryModel->setContents(CTranslate::t(QStringLiteral("All")), {}, {}, {});
    m_pendingPassing.clear();
    m_pendingItems.clear();
    m_pendingFresh = true;
    m_pendingTimer->start();
}

bool CCategoryList::isUpdatePending() const
{
    return m_pendingTimer->isActive() || m_startedTitleOrder.isValid();
}

bool CCategoryList::isWaitingForTitles() const
{
    return m_startedTitleOrder.isValid() && !m_pendingTimer->isActive();
}

bool CCategoryList::titlesReady()
{
    // A sort that has ended is taken over; one still running calls the
    // rebuild again when it ends.
    if (m_startedTitleOrder.isValid()) {
        if (!m_startedTitleOrder.isDone())
            return false;
        prepareTitleOrderOffThread(collection);
    }
    int fieldIndex = -1;
    if (!collection || !chosenField(&fieldIndex) || titleOrderIsCurrent())
        return true;
    // The titles are read here (the window may change the items as soon as
    // this returns), sorted on the pool.
    m_startedTitleJob = std::make_shared<TitleOrderJob>(titleOrderJob());
    m_startedTitleJob->collection = collection;
    readTitles(*collection, *m_startedTitleJob);
    m_startedTitleOrder = CWorkPool::instance().start([this, job = m_startedTitleJob] {
        orderTitles(*job);
        // The list waits for the handle before it goes: it is there.
        QMetaObject::invokeMethod(
            this,
            [this, job] {
                // Posted as the sort's last act: its handle ends at once, and
                // the rebuild must find it ended (it does not come again).
                if (job == m_startedTitleJob) {
                    m_startedTitleOrder.wait();
                    m_pendingTimer->start();
                }
            },
            Qt::QueuedConnection);
    });
    return false;
}

void CCategoryList::rebuildMenu(CDataFile *newCollection, const QVector<int> *passing)
{
    rebuildFieldMenu(newCollection);
    rebuildTree(passing);
}

void CCategoryList::rebuildFieldMenu(CDataFile *newCollection)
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
            if (CClassificationEntries::isClassification(field.type)) {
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
}

const CDataFile::sdtype *CCategoryList::chosenField(int *index) const
{
    if (!collection || checkedFieldPos < 0)
        return nullptr;
    int count = 0;
    const QVector<CDataFile::sdtype> &fields = collection->doc.fields;
    for (int f = 0; f < fields.size(); ++f) {
        if (!CClassificationEntries::isClassification(fields.at(f).type))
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
    rebuildTree(nullptr);
}

void CCategoryList::noteChosenField()
{
    for (int p = 0; p < fieldActions.size(); ++p) {
        if (fieldActions.at(p)->isChecked()) {
            fieldButton->setText(fieldActions.at(p)->text());
            chosenFieldId = fieldIds.value(p);
            checkedFieldPos = p;
            break;
        }
    }
}

void CCategoryList::rebuildTree(const QVector<int> *passing)
{
    // This rebuild is as recent as a pending request's would be (also one
    // that waits for the titles' order, which is taken over below).
    if (m_pendingTimer->isActive() || m_startedTitleOrder.isValid()) {
        m_pendingTimer->stop();
        m_pendingPassing.clear();
        m_pendingItems.clear();
        m_pendingFresh = false;
    }
    // The titles' sort an open started beside the list is taken over first.
    if (m_startedTitleOrder.isValid())
        prepareTitleOrderOffThread(collection);
    const int previousPos = checkedFieldPos;
    noteChosenField();
    // The chosen field is stored with the collection: choosing another one
    // from the menu is a change worth saving; a plain rebuild is not.
    if (collection && previousPos != checkedFieldPos
        && fieldActions.contains(qobject_cast<QAction *>(sender())))
        collection->local.modified = true;
    int fieldIndex = -1;
    const CDataFile::sdtype *field = chosenField(&fieldIndex);
    if (field)
        fillTree(*field, fieldIndex, passing ? *passing : collection->passingItems());
    else
        categoryModel->setContents(CTranslate::t(QStringLiteral("All")), {}, {}, {});
    restoreExpandState();
}

namespace {

// The shown text of a value that holds it as text (fieldToText's result,
// without a copy); null for other values.
const QString *heldText(const CDataFile &collection, const CDataFile::slinedata *item, int field)
{
    if (field < 0 || field >= collection.doc.fields.size() || field >= item->values.size())
        return nullptr;
    const int type = collection.doc.fields.at(field).type;
    const bool plainText = type == CDataFile::DT_STRING || type == CDataFile::DT_TEXT
                           || type == CDataFile::DT_CATEGORY || type == CDataFile::DT_FIXEDCATEGORY;
    return plainText ? item->values.at(field).text() : nullptr;
}

// The shown text of a value, in scratch unless the value holds it.
const QString &shownText(const CDataFile &collection, const CDataFile::slinedata *item, int field,
                         QString &scratch)
{
    if (const QString *text = heldText(collection, item, field))
        return *text;
    scratch = collection.fieldToText(item, field, false);
    return scratch;
}

// Whether an item's title (field 0, as the tree shows it) is the one at
// position i of titles; an equal title that is another copy replaces it.
bool sameTitle(const CDataFile &collection, const CDataFile::slinedata *item, QVector<QString> &titles,
               int i)
{
    const QString &known = titles.at(i);
    if (collection.doc.fields.isEmpty())
        return known.isNull();
    QString scratch;
    const QString &title = shownText(collection, item, 0, scratch);
    if (title.isSharedWith(known))
        return true;
    if (title != known)
        return false;
    titles[i] = title;
    return true;
}

} // namespace

bool CCategoryList::titleOrderIsCurrent()
{
    const QVector<CDataFile::slinedata *> &items = collection->doc.items;
    // The order depends on the titles by position alone: items read anew
    // with the same titles (a collection read back) keep it. Equal titles
    // are taken over, so the next look compares shared texts.
    bool same = items.size() == m_orderedTitles.size() && m_keysLocale == QCollator().locale();
    for (int i = 0; same && i < items.size(); ++i) {
        const CDataFile::slinedata *item = items.at(i);
        same = item && sameTitle(*collection, item, m_orderedTitles, i);
        if (same && m_orderedLines.at(i) != item->lineNo)
            m_orderedLines[i] = item->lineNo;
    }
    return same;
}

CCategoryList::TitleOrderJob CCategoryList::titleOrderJob()
{
    TitleOrderJob job;
    job.keys = std::move(m_titleKeys);
    m_titleKeys.clear();
    job.keysLocale = m_keysLocale;
    return job;
}

void CCategoryList::readTitles(const CDataFile &collection, TitleOrderJob &job)
{
    const QVector<CDataFile::slinedata *> &items = collection.doc.items;
    const bool hasTitle = !collection.doc.fields.isEmpty();
    job.titles.resize(items.size());
    job.lines.resize(items.size());
    QString scratch;
    for (int i = 0; i < items.size(); ++i) {
        const CDataFile::slinedata *item = items.at(i);
        job.titles[i] = hasTitle && item ? shownText(collection, item, 0, scratch) : QString();
        job.lines[i] = item ? item->lineNo : 0;
    }
}

void CCategoryList::orderTitles(TitleOrderJob &job)
{
    const int count = job.titles.size();
    QCollator collator;
    // Titles seldom change between rebuilds: their keys are kept for the
    // next one. Edited titles leave old keys behind; they are dropped once
    // they could outnumber the items.
    if (job.keys.size() > 2 * count + 1000 || job.keysLocale != collator.locale()) {
        job.keys.clear();
        job.keysLocale = collator.locale();
    }
    // Many items may share a title (copies, editions): each distinct title
    // is keyed and placed once, and its items follow it in collection
    // order. The kept keys note which titles this ordering has numbered.
    static std::atomic<quint32> orderings{0};
    const quint32 pass = ++orderings;
    QVector<int> distinctOf(count);
    QVector<QCollatorSortKey> distinctKeys;
    for (int i = 0; i < count; ++i) {
        const QString &title = job.titles.at(i);
        auto known = job.keys.find(title);
        if (known == job.keys.end())
            known = job.keys.insert(title, STitleKey{collator.sortKey(title), 0, 0});
        if (known->pass != pass) {
            known->pass = pass;
            known->distinct = distinctKeys.size();
            distinctKeys.append(known->key);
        }
        distinctOf[i] = known->distinct;
    }
    // Distinct titles whose keys compare equal share a rank, so their items
    // stay in collection order, as one stable sort of every item would keep
    // them.
    const int distinct = distinctKeys.size();
    QVector<int> byKey(distinct);
    std::iota(byKey.begin(), byKey.end(), 0);
    std::sort(byKey.begin(), byKey.end(), [&distinctKeys](int a, int b) {
        return distinctKeys.at(a).compare(distinctKeys.at(b)) < 0;
    });
    QVector<int> rank(distinct);
    int ranks = 0;
    for (int k = 0; k < distinct; ++k) {
        if (k > 0 && distinctKeys.at(byKey.at(k - 1)).compare(distinctKeys.at(byKey.at(k))) != 0)
            ++ranks;
        rank[byKey.at(k)] = ranks;
    }
    QVector<int> start(distinct + 1, 0);
    for (int i = 0; i < count; ++i)
        ++start[rank.at(distinctOf.at(i)) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    job.order.resize(count);
    for (int i = 0; i < count; ++i)
        job.order[start[rank.at(distinctOf.at(i))]++] = i;
}

void CCategoryList::takeTitleOrder(TitleOrderJob &job)
{
    m_orderedTitles = std::move(job.titles);
    m_orderedLines = std::move(job.lines);
    m_titleOrder = std::move(job.order);
    m_titleKeys = std::move(job.keys);
    m_keysLocale = job.keysLocale;
}

void CCategoryList::updateTitleOrder()
{
    if (titleOrderIsCurrent())
        return;
    TitleOrderJob job = titleOrderJob();
    readTitles(*collection, job);
    orderTitles(job);
    takeTitleOrder(job);
}

void CCategoryList::beginTitleOrder(CDataFile *newCollection)
{
    if (m_startedTitleOrder.isValid())
        m_startedTitleOrder.wait();
    collection = newCollection;
    if (!collection || titleOrderIsCurrent())
        return;
    // The titles are read on that thread too: the collection stays as it is
    // until prepareTitleOrderOffThread.
    m_startedTitleJob = std::make_shared<TitleOrderJob>(titleOrderJob());
    m_startedTitleJob->collection = collection;
    m_startedTitleOrder = CWorkPool::instance().start([job = m_startedTitleJob, data = collection]() {
        readTitles(*data, *job);
        orderTitles(*job);
    });
}

void CCategoryList::prepareTitleOrderOffThread(CDataFile *newCollection)
{
    collection = newCollection;
    if (m_startedTitleOrder.isValid()) {
        CPoolTask started = std::move(m_startedTitleOrder);
        const std::shared_ptr<TitleOrderJob> job = std::move(m_startedTitleJob);
        // Waited for on the pool: a sort no thread has taken yet is done
        // there. One that has ended is taken as it is.
        if (started.isDone())
            started.wait();
        else
            CWorkerTask::run([&started](CProgressSink &) { started.wait(); }, nullptr, nullptr,
                             QStringLiteral("title order"));
        // The order of the titles as they are: the collection stayed as it
        // was, and any rebuild in between would have taken this order itself.
        // (A tree rebuild checks the order against the titles again.)
        if (collection == job->collection) {
            takeTitleOrder(*job);
            return;
        }
        if (m_titleKeys.isEmpty())
            m_titleKeys = std::move(job->keys);
    }
    if (!collection || titleOrderIsCurrent())
        return;
    TitleOrderJob job = titleOrderJob();
    CWorkerTask::run([&job, data = collection](CProgressSink &) {
        readTitles(*data, job);
        orderTitles(job);
    }, nullptr, nullptr, QStringLiteral("title order"));
    takeTitleOrder(job);
}

void CCategoryList::fillTree(const CDataFile::sdtype &field, int fieldIndex, const QVector<int> &passingPositions)
{
    const QVector<CDataFile::slinedata *> &items = collection->doc.items;
    const int itemCount = items.size();

    // Leaves show the items by title. Taking the passing items in title
    // order and bucketing them in that order leaves every node's leaves
    // sorted. Leaves are item positions into the kept titles and lines.
    updateTitleOrder();

    // The items' values are read once, in collection order (the order they
    // lie in memory): each passing item notes the entries it counts under
    // (Tags) or its text's id (the others). Title order then only visits
    // these notes. A Category field's entries take in the texts its items
    // hold, so its grouping is made after the pass.
    const bool tags = field.type == CDataFile::DT_TAGS;
    const QString noValue = CTranslate::t(QStringLiteral("Uncategorized"));
    std::optional<CClassificationEntries> grouping;
    if (field.type != CDataFile::DT_CATEGORY)
        grouping.emplace(field, QStringList(), noValue);
    QVector<int> firstNote(itemCount, 0);
    QVector<int> noteEnd(itemCount, 0);
    QVector<int> notes;
    notes.reserve(passingPositions.size());
    QVector<char> passes(itemCount, 0);
    QHash<QString, int> idOfText;
    QStringList texts; // by text id
    const int kNoText = -1;
    QString scratch;
    CClassificationEntries::Hits hits;
    QVector<int> ascending = passingPositions;
    if (!std::is_sorted(ascending.cbegin(), ascending.cend()))
        std::sort(ascending.begin(), ascending.end());
    for (const int p : qAsConst(ascending)) {
        if (p < 0 || p >= itemCount || !items.at(p) || passes.at(p))
            continue;
        passes[p] = 1;
        firstNote[p] = notes.size();
        const CDataFile::slinedata *item = items.at(p);
        if (tags) {
            grouping->entriesOf(fieldIndex < item->values.size() ? item->values.at(fieldIndex).categorySet()
                                                                 : nullptr,
                                hits);
            for (const int k : hits)
                notes.append(k);
        } else {
            // One note: the text's id, or none for no text.
            const QString &text = shownText(*collection, item, fieldIndex, scratch);
            if (text.isEmpty()) {
                notes.append(kNoText);
            } else {
                auto known = idOfText.constFind(text);
                if (known == idOfText.constEnd()) {
                    known = idOfText.insert(text, texts.size());
                    texts.append(text);
                }
                notes.append(known.value());
            }
        }
        noteEnd[p] = notes.size();
    }
    QVector<int> passing;
    passing.reserve(passingPositions.size());
    for (const int k : qAsConst(m_titleOrder)) {
        if (passes.at(k))
            passing.append(k);
    }

    if (!grouping)
        grouping.emplace(field, texts, noValue);
    const QStringList &values = grouping->entries();
    const int uncategorized = grouping->noValueEntry();
    QVector<int> entryOfId(texts.size(), -1);
    if (!tags) {
        for (int id = 0; id < texts.size(); ++id)
            entryOfId[id] = grouping->entryOfText(texts.at(id));
    }

    // Every passing item in title order into its nodes.
    QVector<QVector<int>> buckets(values.size());
    for (const int p : qAsConst(passing)) {
        const int from = firstNote.at(p);
        const int to = noteEnd.at(p);
        if (tags) {
            for (int n = from; n < to; ++n)
                buckets[notes.at(n)].append(p);
            continue;
        }
        const int id = notes.at(from);
        const int entry = id == kNoText ? uncategorized : entryOfId.at(id);
        if (entry >= 0)
            buckets[entry].append(p);
    }
    for (int k = 0; k < uncategorized; ++k) {
        const int first = grouping->shownAs(k);
        if (first != k)
            buckets[k] = buckets.at(first);
    }

    QVector<CCategoryModel::SNode> nodes;
    QVector<QCollatorSortKey> nodeKeys;
    const QCollator collator;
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
                               std::move(sortedNodes), m_orderedTitles, m_orderedLines);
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
    fieldMenu->setStyleSheet(CAppStyle::fontSizeRule(s));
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
