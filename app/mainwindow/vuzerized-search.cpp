// Narrowing the item list: the quick search with its settings box and its
// pause timer, the filter editor's choice and the filter switch, the tag
// filter, the category choice of the category tree and the Category Manager.

#include "mainwindow/vuzerized.h"
#include "categories/categorylist.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimerEvent>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "dialogs/catmanagerdlgwin.h"
#include "dialogs/datafilterdlg.h"
#include "dialogs/datafilterdlgwin.h"
#include "dialogs/tagsdlgwin.h"
#include "browse/itemtable.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "widgets/mytablewidgetitem.h"
#include "mainwindow/statuswidget.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
// Literals are read as UTF-8 before the lookup, so the key handed to CTranslate is the same
// whatever the system's local encoding is.
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The list is rebuilt once typing pauses this long.
const int kSearchPauseMs = 500;
const QString kIdSeparator = QStringLiteral("[,]");

// The search box offers the same field types as the filter editor, because both ask
// CDataFilterDlg.
bool isSearchable(int type)
{
    return CDataFilterDlg::isFilterable(type);
}

// The test is a plain range check, so it relies on the operator codes from FOP_EQUAL to
// FOP_ENDS_WITH being consecutive in the enum.
bool isOperator(int code)
{
    return code >= CDataFile::FOP_EQUAL && code <= CDataFile::FOP_ENDS_WITH;
}
}

// ---- Quick search ----

int CVuzerized::opToID(int code)
{
    return CDataFilterDlg::opToID(code);
}

// Takes the row of the operator combo and gives the operator code; opToID goes the other way when
// the settings box is filled.
int CVuzerized::idToOp(int index)
{
    return CDataFilterDlg::idToOp(index);
}

// Turns the typed text into filter conditions at once and leaves the list rebuild to timerEvent.
// An empty text sets activeFilter to 0, whichever filter was on; lastFilter is not touched, so
// OnFilterTrig can still bring that one back.
void CVuzerized::slotOnSearch(const QString &val)
{
    m_searchText = val;
    if (!val.isEmpty()) {
        m_searchCondition.value = val;
        QVector<CDataFile::sFormulaElement> &conditions = m_localRes->search.conditions;
        // The old conditions go first, otherwise each key stroke would add its own set to those of
        // the shorter texts typed before.
        conditions.clear();
        // The conditions are made here, once per key stroke; the rebuild
        // only evaluates them.
        const int op = isOperator(m_searchCondition.op) ? m_searchCondition.op
                                                        : int(CDataFile::FOP_CONTAINS);
        // One condition per chosen field, all with the same text, operator, join and case setting.
        // Three stored ids of which one is gone give two conditions.
        for (const QString &id : qAsConst(m_searchCondition.texts)) {
            const int field = m_dataFile->indexByFieldID(id);
            // A field removed after the settings were stored is not searched.
            if (field < 0)
                continue;
            CDataFile::sFormulaElement condition;
            condition.join = m_searchCondition.join;
            condition.op = op;
            condition.field = field;
            condition.value = val;
            condition.caseSensitive = m_searchCondition.caseSensitive;
            conditions.append(condition);
        }
        // Reached when no id list is stored, and also when none of the stored ids exists any more.
        if (conditions.isEmpty()) {
            // One field: the element itself, on a field the collection has.
            CDataFile::sFormulaElement condition = m_searchCondition;
            const int fields = m_doc->fields.size();
            // The stored position is pulled into the present range: with 5 fields, 7 becomes 4 and
            // -1 becomes 0. A collection without fields is handled apart, as the upper limit would
            // be -1 there.
            condition.field = fields > 0 ? qBound(0, condition.field, fields - 1) : 0;
            condition.op = op;
            conditions.append(condition);
        }
        m_localRes->activeFilter = 1;
    } else {
        m_localRes->activeFilter = 0;
    }

    // Every key stroke starts the pause again: the list is rebuilt once.
    if (m_searchTimerId != -1)
        killTimer(m_searchTimerId);
    // With keys at 0, 200 and 400 ms the first two timers are killed, and the list is rebuilt
    // once, at about 900 ms.
    m_searchTimerId = startTimer(kSearchPauseMs);
    updateControlStatus(false);
}

// Second half of slotOnSearch: runs when typing has paused and brings the list, the cards, the
// tree and the item page into line with the new conditions.
void CVuzerized::timerEvent(QTimerEvent *event)
{
    // Other timers of this widget belong to the base class and must be passed on. The -1 test
    // covers the time when no search is pending.
    if (m_searchTimerId == -1 || event->timerId() != m_searchTimerId) {
        QWidget::timerEvent(event);
        return;
    }
    // A Qt timer repeats until it is killed, so this makes it a single shot. The id is reset
    // before the rebuild so that a later key stroke does not kill a timer that is gone.
    killTimer(m_searchTimerId);
    m_searchTimerId = -1;
    // A save is reading the collection, or the list is being sorted: the
    // list follows once it is done.
    if (m_saveRunning || m_sortListOffThread) {
        // Tries again after another pause, as often as needed. The new id is kept, so a key stroke
        // in the meantime replaces this timer instead of adding a second one.
        m_searchTimerId = startTimer(kSearchPauseMs);
        return;
    }

    // Kept only to compare pointers after the rebuild; it is not dereferenced, as the rebuild may
    // have changed what the pane shows.
    const CDataFile::slinedata *shownBefore = m_itemPreview ? m_itemPreview->m_item : nullptr;
    UpdateList(true);
    // Nothing found in the chosen category: the category is dropped.
    if (m_listWidget && m_listWidget->m_table->rowCount() == 0)
        forgetCategoryChoice();
    // Comes after the category may have been dropped, since that can rebuild the list once more
    // and the cards should follow the final rows.
    if (cardsShown())
        OnThumb();
    updateTreeAfterList();
    // The page shows the search's marks: an item the rebuild brought into
    // the pane has its page made already, with them.
    if (m_itemPreview && m_itemPreview->m_item == shownBefore)
        m_itemPreview->updateDetails();
}

// Builds the settings box, runs it and hands back the checked field ids and the operator. Both are
// filled however the box was closed; the caller must look at the result, where 0 means the choice
// is to be taken.
int CVuzerized::slotSearchSetting(QStringList &fieldId, CDataFile::FILTERS_OP &op)
{
    // The element as the property map keeps it.
    const QMap<QString, QString> &props = m_doc->properties;
    // Only the operator is used from the return value; the field choice is read further down from
    // m_searchCondition.
    const int storedOp = takeQuickSearchSetting(props.value(QStringLiteral("fastSearchParam.fieldid")),
                                                props.value(QStringLiteral("fastSearchParam.op")));
    const int fields = m_doc->fields.size();

    CInfoDlgWin *win = new CInfoDlgWin(m_settings, this, 1, 400);
    win->setWindowTitle(tr_("Search Settings"));
    CInfoDlg *dlg = win->m_dlg;
    dlg->m_label->setText(tr_("Field (s):"));
    dlg->m_label->setGeometry(20, 5, 380, 40);
    dlg->m_label->setAlignment((dlg->m_label->alignment() & Qt::AlignHorizontal_Mask)
                               | Qt::AlignVCenter);
    CAppStyle *style = m_settings->style;

    QComboBox *combo = new QComboBox(dlg);
    combo->setGeometry(15, 40, 150, 22);
    if (style)
        style->setWidgetStyle(combo, 2, 14);
    combo->addItems({tr_("Equal"), tr_("Not Equal"), tr_("Contains"), tr_("Not Contains"),
                     QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"),
                     QStringLiteral("<="), tr_("Starts with"), tr_("Ends with")});
    // The operator as stored: one the combo does not have shows as "Equal".
    combo->setCurrentIndex(opToID(storedOp));

    QPushButton *all = new QPushButton(tr_("All"), dlg);
    all->setGeometry(15, 70, 70, 25);
    QPushButton *none = new QPushButton(tr_("None"), dlg);
    none->setGeometry(95, 70, 70, 25);
    if (style) {
        style->setWidgetStyle(all, 2, 1);
        style->setWidgetStyle(none, 2, 1);
    }
    // The slot names read the other way round: OnClearSelSearchFiled checks every entry and
    // OnSelAllSearchFiled unchecks every entry, which is what "All" and "None" need.
    connect(all, &QPushButton::clicked, this, &CVuzerized::OnClearSelSearchFiled);
    connect(none, &QPushButton::clicked, this, &CVuzerized::OnSelAllSearchFiled);

    QListWidget *list = new QListWidget(dlg);
    list->setGeometry(185, 10, 200, 175);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    if (style)
        style->setWidgetStyle(list, 2, 12);
    // The two button slots have no other way to reach the list. The pointer is valid only while
    // the box exists and is reset before the box is deleted.
    m_searchFieldList = list;

    QListWidgetItem *positionEntry = nullptr;
    // Rows of the list are not field positions, as fields that cannot be searched are left out: if
    // field 0 is skipped, field 1 sits in row 0. Entries are therefore matched by id or by f, not
    // by row.
    for (int f = 0; f < fields; ++f) {
        const CDataFile::sdtype &field = m_doc->fields.at(f);
        if (!isSearchable(field.type))
            continue;
        QListWidgetItem *entry = new QListWidgetItem(field.title, list);
        // The tool tip role doubles as the key of the entry: the id stored here is read back after
        // the box closes.
        entry->setData(Qt::ToolTipRole, field.fieldId);
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(m_searchCondition.texts.contains(field.fieldId) ? Qt::Checked
                                                                             : Qt::Unchecked);
        if (f == m_searchCondition.field)
            positionEntry = entry;
    }
    // No id list means the search uses a single field position, so that field is shown checked. If
    // it has no entry here, the first one is checked instead.
    if (m_searchCondition.texts.isEmpty()) {
        if (!positionEntry && list->count() > 0)
            positionEntry = list->item(0);
        if (positionEntry)
            positionEntry->setCheckState(Qt::Checked);
    }

    const int result = win->run();

    // The entries are children of the box, so their check states must be read before it is
    // deleted.
    fieldId.clear();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            fieldId << list->item(i)->data(Qt::ToolTipRole).toString();
    }
    op = CDataFile::FILTERS_OP(idToOp(combo->currentIndex()));

    // Reset before the delete, so the button slots find a null pointer and return rather than use
    // a list that is gone.
    m_searchFieldList = nullptr;
    delete win;
    return result;
}

// Slot of the "All" button: checks every entry. Does nothing while no settings box is open.
void CVuzerized::OnClearSelSearchFiled()
{
    if (!m_searchFieldList)
        return;
    for (int i = 0; i < m_searchFieldList->count(); ++i)
        m_searchFieldList->item(i)->setCheckState(Qt::Checked);
}

// Slot of the "None" button: unchecks every entry, under the same condition.
void CVuzerized::OnSelAllSearchFiled()
{
    if (!m_searchFieldList)
        return;
    for (int i = 0; i < m_searchFieldList->count(); ++i)
        m_searchFieldList->item(i)->setCheckState(Qt::Unchecked);
}

void CVuzerized::slotOnSearchSetting()
{
    QStringList ids;
    CDataFile::FILTERS_OP op = CDataFile::FOP_CONTAINS;
    // Any result other than 0 leaves the search, the properties and the modified mark as they
    // were.
    if (slotSearchSetting(ids, op) != 0)
        return;

    // No field or one field is kept as a position in field with texts empty; two or more are kept
    // as ids in texts. slotOnSearch picks its branch by whether texts yields conditions, so texts
    // has to be cleared in the first two cases.
    if (ids.isEmpty()) {
        m_searchCondition.field = 0;
        m_searchCondition.texts.clear();
    } else if (ids.size() == 1) {
        m_searchCondition.texts.clear();
        const int field = m_dataFile->indexByFieldID(ids.first());
        // An id the collection does not know falls back to the first field.
        m_searchCondition.field = field < 0 ? 0 : field;
    } else {
        m_searchCondition.field = 0;
        m_searchCondition.texts = ids;
    }
    m_searchCondition.op = op;

    QMap<QString, QString> &props = m_doc->properties;
    // Both forms share one property: a single field is written as its position, such as "3", and
    // several as their ids joined by "[,]".
    props[QStringLiteral("fastSearchParam.fieldid")] =
        m_searchCondition.texts.isEmpty() ? QString::number(m_searchCondition.field)
                                          : m_searchCondition.texts.join(kIdSeparator);
    props[QStringLiteral("fastSearchParam.op")] = QString::number(m_searchCondition.op);

    // Applies the new settings to the text already typed. It must come after m_searchCondition is
    // filled, as the conditions are built from it, and it also starts the pause before the
    // rebuild.
    slotOnSearch(m_searchText);
    m_localRes->modified = true;
}

// ---- Filters and tag filter ----

void CVuzerized::rebuildAfterFilter(bool redrawItem)
{
    // The list comes first, as the cards and the tree are brought up to date from its rows.
    UpdateList(true);
    if (cardsShown())
        OnThumb();
    updateTreeAfterList();
    updateControlStatus(false);
    if (redrawItem && m_itemPreview)
        m_itemPreview->updateDetails();
}

void CVuzerized::OnFilter()
{
    // The matching startTmr is in applyFilterChoice, which therefore has to be called on every
    // path from here.
    stopTmr();
    int row = 0;
    bool edited = false;
    {
        // The block destroys the dialog before the list is rebuilt, so row and edited are copied
        // out of it while it still exists.
        CDataFilterDlgWin window(m_dataFile, m_settings, this);
        // A row of the dialog's list is the filter number itself, with row 0 standing for no
        // filter; the row is read back below in the same sense.
        window.m_dlg->filterList->setCurrentRow(m_localRes->activeFilter);
        pkExecDialog(&window);
        row = window.m_dlg->filterList->currentRow();
        edited = window.m_dlg->filtersChanged();
    }
    applyFilterChoice(row);
    // applyFilterChoice marks the collection only when the number changes. Editing the conditions
    // of the filter that stays on needs its own mark.
    if (edited)
        m_localRes->modified = true;
}

void CVuzerized::applyFilterChoice(int number)
{
    // No row chosen (or a number no filter list has below 0): no filter.
    if (number < 0)
        number = 0;
    // The filter that is on already, chosen again, changes nothing to keep.
    if (number != m_localRes->activeFilter || number != m_localRes->lastFilter)
        m_localRes->modified = true;
    // Both numbers are set alike, so a choice of 0 also clears lastFilter and OnFilterTrig has
    // nothing to switch back on.
    m_localRes->activeFilter = number;
    m_localRes->lastFilter = number;
    QMap<QString, QString> &props = m_doc->properties;
    props[QStringLiteral("filterId")] = QString::number(number);
    props[QStringLiteral("lastFilterId")] = QString::number(number);
    startTmr();
    rebuildAfterFilter(false);
}

// Switches the filter off and on. With filter 3 on, the first call keeps 3 in lastFilter and sets
// activeFilter to 0; the next call brings 3 back. With both at 0 the filter stays off and only the
// views are rebuilt.
void CVuzerized::OnFilterTrig()
{
    QMap<QString, QString> &props = m_doc->properties;
    if (m_localRes->activeFilter != 0) {
        m_localRes->lastFilter = m_localRes->activeFilter;
        m_localRes->activeFilter = 0;
        props[QStringLiteral("lastFilterId")] = QString::number(m_localRes->lastFilter);
        props[QStringLiteral("filterId")] = QStringLiteral("0");
    } else if (m_localRes->lastFilter > 0) {
        m_localRes->activeFilter = m_localRes->lastFilter;
        props[QStringLiteral("filterId")] = QString::number(m_localRes->activeFilter);
    }
    rebuildAfterFilter(true);
}

void CVuzerized::storeTagFilterState()
{
    m_dataFile->storeTagFilterState();
}

void CVuzerized::OnTagsTrig()
{
    stopTmr();
    {
        // The dialog is gone before the tag state is stored and the list is rebuilt.
        CTagsDlgWin window(m_dataFile, m_settings, this);
        pkExecDialog(&window);
    }
    // Not marked modified: the keys reach the file with the next save.
    storeTagFilterState();
    startTmr();
    rebuildAfterFilter(false);
}

// ---- Categories ----

void CVuzerized::forgetCategoryChoice()
{
    // The category tree's CCategoryList::OnItemChanged(no entry): the tree
    // drops its choice and reports itemSelected(-1).
    if (m_categoryList) {
        m_categoryList->OnItemChanged(QModelIndex());
        return;
    }
    // Without a tree nobody reports the dropped choice, so the same state is set by hand and
    // passed on the same way.
    m_treeCategoryField = -1;
    m_treeCategoryValue.clear();
    OnCatItemSelected(-1);
}

void CVuzerized::OnTreeChoice(int id)
{
    // Copied before the call, because OnCatItemSelected compares these two with the category in
    // force to decide whether the list has to be rebuilt.
    m_treeCategoryField = m_categoryList->chosenFieldIndex;
    m_treeCategoryValue = m_categoryList->chosenValue;
    OnCatItemSelected(id);
}

// Takes over the tree's category and then selects the item with line number id, or none for -1.
// The rebuild has to come first, since the item's row depends on which lines the category lets
// through.
void CVuzerized::OnCatItemSelected(int id)
{
    // Choosing another item within the same category skips the rebuild and only moves the
    // selection.
    if (m_treeCategoryValue != m_categoryValue || m_treeCategoryField != m_categoryField) {
        m_categoryValue = m_treeCategoryValue;
        m_categoryField = m_treeCategoryField;
        UpdateList(true);
        if (m_listWidget)
            m_listWidget->updateThumbs(m_dataFile);
        updateControlStatus(false);
    }
    if (id == -1 || !m_listWidget)
        return;
    const int row = rowOfLine(id);
    // A line that the present list does not contain has no row, and the table's current cell stays
    // where it is.
    if (row >= 0)
        m_listWidget->m_table->setCurrentCell(row, 0);
    CListView *cards = m_listWidget->m_cardsView;
    // Cards without a model or out of sight are left alone. Otherwise the first card with this
    // line number becomes current.
    if (cards->model() && !cards->isHidden()) {
        const int count = cards->model()->rowCount();
        for (int k = 0; k < count; ++k) {
            if (cardLineNumber(k) == id) {
                cards->setCurrentIndex(cards->model()->index(k, 0));
                break;
            }
        }
    }
}

void CVuzerized::OnCategoryManager()
{
    stopTmr();
    {
        CCatManagerDlgWin window(m_dataFile, m_settings, this);
        pkExecDialog(&window);
    }
    // Set whatever was done in the dialog, as its result is not looked at.
    m_localRes->modified = true;
    // The list is rebuilt before the cards, which follow its rows.
    UpdateList(true);
    seamCategoryUpdateMenu();
    if (cardsShown())
        OnThumb();
    // The entry form's editors show the value lists.
    seamRebuildEntryForm();
    m_statusWidget->addStatus(tr_("Categories updated"));
    startTmr();
    refillQuickEdit();
}
