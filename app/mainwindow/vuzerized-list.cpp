// The item list: its panes and connections, filling the table from the
// collection, single rows, the table and cards views with their zoom
// sliders and the item-pane modes. Columns and sorting are in
// vuzerized-columns.cpp, the current item and the selection in
// vuzerized-selection.cpp.

#include "mainwindow/vuzerized.h"
#include "browse/columnorder.h"
#include "categories/categorylist.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "browse/customheaderview.h"
#include "browse/icondelegate.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "mainwindow/statuswidget.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "widgets/progressdialog.h"
#include "collection/storage.h"
#include "settings/translate.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The column and direction of a stored sort state (column | 0x10000 for
// descending) among that many columns: a column past them is the last.
int sortColumnOf(int sortState, int columns)
{
    return qMin(sortState & 0xffff, columns - 1);
}

Qt::SortOrder sortOrderOf(int sortState)
{
    return (sortState & 0x10000) ? Qt::DescendingOrder : Qt::AscendingOrder;
}

}

// ---- Panes and connections ----

void CVuzerized::buildBrowsingPanes()
{
    m_listWidget = new CListWidget(m_storage, m_settings, m_dataFile, &m_searchCondition);
    m_listWidget->setObjectName(QStringLiteral("listPane"));
    m_listWidget->setMinimumSize(150, 32);
    m_itemPreview = new CItemPreview(m_dataFile);
    m_itemPreview->setObjectName(QStringLiteral("itemPane"));
    m_itemPreview->setMinimumSize(200, 28);
    connect(m_storage, &CStorage::thumbnailsMade, m_itemPreview, &CItemPreview::OnThumbnailsMade);
    m_innerSplitter->addWidget(m_listWidget);
    m_innerSplitter->addWidget(m_itemPreview);

    CItemTable *table = m_listWidget->m_table;
    // Rows take the stored row height exactly, also below the font's height.
    table->verticalHeader()->setMinimumSectionSize(1);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void CVuzerized::connectBrowsing()
{
    CItemTable *table = m_listWidget->m_table;
    CCustomHeaderView *header = table->m_header;
    CListView *cards = m_listWidget->m_cardsView;

    connect(m_listWidget->m_cardsSlider, &QSlider::valueChanged, this, &CVuzerized::slotScaledThumbs);
    connect(m_listWidget->m_rowSlider, &QSlider::valueChanged, this, &CVuzerized::slotScaledGrid);

    connect(table, &CItemTable::itemSelectionChanged, this,
            qOverload<>(&CVuzerized::updateControlStatus));
    // Double clicks (editing the item) come with the item commands.
    connect(table, &CItemTable::mousePressEventSignal, this, &CVuzerized::OnGridListMouseClick);
    connect(header, &CCustomHeaderView::mousePressEventSignal, this, &CVuzerized::OnGridMouseClick);
    connect(header, &QHeaderView::sectionMoved, this, &CVuzerized::OnSectionMoved);
    connect(header, &QHeaderView::sectionResized, this, &CVuzerized::OnSectionResized);
    connect(table, &CItemTable::currentCellChanged, this, &CVuzerized::OnGridItemChanged);
    // Rows scrolled in have their thumbnails decoded and fitted on the pool,
    // side by side, while the paint that draws them is still to come.
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &CVuzerized::prefetchShownThumbs);
    connect(table, &CItemTable::signalSelectAllStart, this, &CVuzerized::selectAllStart);
    connect(table, &CItemTable::signalSelectAllEnd, this, &CVuzerized::selectAllEnd);
    connectSortHandler(true);

    connect(cards, &CListView::signalSelectAllStart, this, &CVuzerized::selectAllStart);
    connect(cards, &CListView::signalSelectAllEnd, this, &CVuzerized::selectAllEnd);
    connect(cards, &QWidget::customContextMenuRequested, this, &CVuzerized::OnThumbMouseContext);
    // Cards with a selection of their own mirror it into the table; the
    // item list's cards share the table's selection and need no mirror.
    QItemSelectionModel *selection = cards->selectionModel();
    if (selection && selection != table->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                qOverload<>(&CVuzerized::OnThumbItemChanged));

    // The item pane runs the statistics manager with auto-save suspended.
    connect(m_itemPreview, &CItemPreview::signalStopTmr, this, &CVuzerized::stopTmr);
    connect(m_itemPreview, &CItemPreview::signalStartTmr, this, &CVuzerized::startTmr);

    connect(m_btnList, &QAbstractButton::clicked, this, &CVuzerized::OnList);
    connect(m_btnCards, &QAbstractButton::clicked, this, &CVuzerized::OnThumb);
    connect(m_btnCardsMenu, &QAbstractButton::clicked, this, &CVuzerized::OnThumbSelSet);
    connect(m_btnCardsManager, &QAbstractButton::clicked, this, &CVuzerized::slotOnThumbSet);
    connect(m_btnSorting, &QAbstractButton::clicked, this, qOverload<>(&CVuzerized::slotSubSortingList));
    connect(m_btnDetails, &QAbstractButton::clicked, this, &CVuzerized::OnDetails);
    connect(m_btnStatistic, &QAbstractButton::clicked, this, &CVuzerized::OnStat);
    connect(m_btnFilterOnOff, &QAbstractButton::clicked, this, &CVuzerized::OnFilterTrig);
    connect(m_btnTagsFilter, &QAbstractButton::clicked, this, &CVuzerized::OnTagsTrig);
    connect(m_btnFilter, &QAbstractButton::clicked, this, &CVuzerized::OnFilter);
    connect(m_actRefreshDb, &QAction::triggered, this, &CVuzerized::OnRefreshAll);
    connect(m_actRefreshStatistic, &QAction::triggered, this, &CVuzerized::OnRefreshStatistic);
    connect(m_btnStatMenu, &QAbstractButton::clicked, m_itemPreview, &CItemPreview::slotStatSettings);
    m_actRefreshStatistic->setEnabled(true);
    m_btnStatMenu->setEnabled(true);
    connect(m_btnStatManager, &QAbstractButton::clicked, m_itemPreview, &CItemPreview::slotStatsDialog);
    m_btnStatManager->setEnabled(true);
    connect(m_actCategoryManager, &QAction::triggered, this, &CVuzerized::OnCategoryManager);
}

void CVuzerized::releaseBrowsing()
{
    // The panes go before the controller's members do: nothing they emit
    // while they are destroyed may reach it.
    if (m_listWidget) {
        CItemTable *table = m_listWidget->m_table;
        disconnect(table, nullptr, this, nullptr);
        disconnect(table->m_header, nullptr, this, nullptr);
        disconnect(m_listWidget->m_cardsView, nullptr, this, nullptr);
        if (QItemSelectionModel *selection = m_listWidget->m_cardsView->selectionModel())
            disconnect(selection, nullptr, this, nullptr);
        disconnect(m_listWidget->m_cardsSlider, nullptr, this, nullptr);
        disconnect(m_listWidget->m_rowSlider, nullptr, this, nullptr);
    }
    if (m_itemPreview)
        disconnect(m_itemPreview, nullptr, this, nullptr);
    m_listWidget = nullptr;
    m_itemPreview = nullptr;
}

void CVuzerized::connectSortHandler(bool on)
{
    QHeaderView *header = m_listWidget->m_table->horizontalHeader();
    disconnect(header, &QHeaderView::sortIndicatorChanged, this, &CVuzerized::OnGridMouseClicked);
    if (on)
        connect(header, &QHeaderView::sortIndicatorChanged, this, &CVuzerized::OnGridMouseClicked);
}

// ---- Filling ----

bool CVuzerized::checkItemFilter(CDataFile::slinedata *item)
{
    return !m_dataFile->checkFilter(item) || outsideTreeChoice(item);
}

bool CVuzerized::outsideTreeChoice(const CDataFile::slinedata *item) const
{
    const int field = m_treeCategoryField;
    if (field < 0)
        return false;
    const QString &value = m_treeCategoryValue;
    if (field < m_doc->fields.size() && m_doc->fields.at(field).type == CDataFile::DT_TAGS) {
        // Tags match whole values: the item's positions against the
        // positions that carry the value (a list may repeat a name).
        const SDTCategorySet *set =
            field < item->values.size() ? item->values.at(field).categorySet() : nullptr;
        const QList<int> none;
        const QList<int> &positions = set ? set->indexes : none;
        if (value.isEmpty())
            return !positions.isEmpty();
        const QVector<QString> &names = m_doc->fields.at(field).values;
        for (int k : positions) {
            if (k >= 0 && k < names.size() && names.at(k) == value)
                return false;
        }
        return true;
    }
    const QString text = m_dataFile->fieldToText(item, field, false);
    if (text != value)
        return true;
    // "Uncategorized": only items without a value there.
    return value.isEmpty() && !text.isEmpty();
}

QVector<int> CVuzerized::rowsKeepingOrder(const QVector<int> &admitted, int sortState, int *shown) const
{
    // The shown rows are in the order of the header's sort indicator (the
    // table sorts whenever it changes): when the columns and the sort stay,
    // the admitted rows that are shown need no sort among themselves.
    *shown = 0;
    const CItemTable *table = m_listWidget->m_table;
    const CItemTableModel *model = table->m_model;
    const QHeaderView *header = table->horizontalHeader();
    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    if (!table->isSortingEnabled() || sortState < 0 || columns.isEmpty()
        || !model->hasColumns(columns, m_reverseAuthorNames) || header->sortIndicatorSection() < 0)
        return {};
    const int column = sortColumnOf(sortState, columns.size());
    const Qt::SortOrder order = sortOrderOf(sortState);
    if (header->sortIndicatorSection() != column || header->sortIndicatorOrder() != order)
        return {};
    const int items = m_doc->items.size();
    QVector<char> wanted(items, 0);
    for (const int p : admitted)
        wanted[p] = 1;
    QVector<int> rows;
    rows.reserve(admitted.size());
    for (const int p : model->rowPositions()) {
        if (p >= 0 && wanted.at(p) == 1) {
            wanted[p] = 2; // a position shown twice is taken once
            rows.append(p);
        }
    }
    *shown = rows.size();
    for (const int p : admitted) {
        if (wanted.at(p) == 1)
            rows.append(p);
    }
    return rows;
}

void CVuzerized::UpdateList(bool keep)
{
    if (!m_listWidget)
        return;
    CItemTable *table = m_listWidget->m_table;
    QHeaderView *header = table->horizontalHeader();

    m_reverseAuthorNames =
        m_doc->properties.value(QStringLiteral("rew_author_name")) == QLatin1String("true");
    connectSortHandler(false);

    if (keep) {
        m_doc->categoryField = qMax(0, seamCategoryMenuIndex());
        m_doc->sortState = sortIndicatorState();
    }

    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    const int columnCount = columns.size();

    // Which items are listed: the list holds their positions, no cells.
    // One filter pass; the category tree's choice narrows it further.
    const QVector<CDataFile::slinedata *> &items = m_doc->items;
    m_passingItems = m_dataFile->passingItems();
    QVector<int> admitted = m_passingItems;
    if (m_treeCategoryField >= 0) {
        QVector<int> chosen;
        chosen.reserve(admitted.size());
        for (const int j : qAsConst(admitted)) {
            if (!outsideTreeChoice(items.at(j)))
                chosen.append(j);
        }
        admitted.swap(chosen);
    }
    // Sorting on again below sorts once, by the header's indicator: with
    // keep (or for an open) that is the stored sort.
    const int storedSort = keep ? m_doc->sortState : m_fillSortState;
    m_fillSortState = -1;
    // A narrower list keeps the order it shows; a wider one sorts only the
    // items it did not show and merges them in.
    int shownRows = 0;
    const QVector<int> shownFirst = keep ? rowsKeepingOrder(admitted, storedSort, &shownRows) : QVector<int>();
    const bool keptOrder = !shownFirst.isEmpty() && shownRows == shownFirst.size();
    if (!shownFirst.isEmpty())
        admitted = shownFirst;

    // The header changes below are the rebuild's, not the user's.
    m_ownHeaderChange = true;
    table->setUpdatesEnabled(false);
    table->setSortingEnabled(false);
    // New columns are new header sections: their order and hidden state are
    // set below.
    table->m_model->setContent(columns, admitted, m_reverseAuthorNames);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int c = 0; c < columnCount; ++c)
        table->setColumnHidden(c, columns.at(c).listPos == 0);
    setColumnWidths();

    table->clearSelection();
    CColumnOrder::arrangeHeader(header, columns);

    // One row height for all rows.
    const double scale = m_settings->textScale;
    table->verticalHeader()->setDefaultSectionSize(qMax(1, int(m_rowHeight * scale)));

    if (storedSort >= 0 && columnCount > 0) {
        const int column = sortColumnOf(storedSort, columnCount);
        const Qt::SortOrder order = sortOrderOf(storedSort);
        header->setSortIndicator(column, order);
        if (keptOrder)
            table->m_model->keepOrderForNextSort(column, order);
        else if (!shownFirst.isEmpty())
            table->m_model->sortByPositionNext(column, order, shownRows);
        // At the end of a long task the sort of a whole large list would
        // hold the window: it is worked out on a worker, the sort below only
        // applies it.
        if (!keptOrder && m_sortListOffThread)
            table->m_model->prepareSortOffThread(column, order);
    }
    // A sort begun ahead for another list is not waited for later.
    table->m_model->dropSortAhead();
    table->setSortingEnabled(true);
    m_freshSortState = sortIndicatorState();

    table->setIconSize(QSize(m_doc->previewImages * 80 - 2, int(m_rowHeight * scale - 2)));
    table->setUpdatesEnabled(true);
    m_ownHeaderChange = false;
    connectSortHandler(true);
    // A rebuild of the open collection (a tree choice, a search, a filter)
    // may leave out the item the pane shows. An open chooses its row later.
    if (keep)
        followShownItem();
    prefetchShownThumbs();
}

void CVuzerized::sortListAhead()
{
    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    const int stored = m_doc->sortState;
    if (!m_listWidget || stored < 0 || columns.isEmpty())
        return;
    const bool reverseAuthorNames =
        m_doc->properties.value(QStringLiteral("rew_author_name")) == QLatin1String("true");
    m_listWidget->m_table->m_model->sortAhead(columns.at(sortColumnOf(stored, columns.size())),
                                              sortOrderOf(stored), reverseAuthorNames);
}

void CVuzerized::prefetchShownThumbs()
{
    CStorage *storage = m_dataFile ? m_dataFile->storage : nullptr;
    CItemTable *table = m_listWidget ? m_listWidget->m_table : nullptr;
    if (!storage || !table || m_doc->fields.size() < 2 || m_doc->fields.at(1).type != CDataFile::DT_ICON
        || table->isColumnHidden(1) || !table->isVisible() || cardsShown())
        return;
    const int rows = table->rowCount();
    const int top = qMax(0, table->rowAt(0));
    const int bottom = table->rowAt(table->viewport()->height() - 1);
    const int last = bottom >= 0 ? bottom : rows - 1;
    QVector<int> items;
    for (int row = top; row <= last; ++row) {
        const int position = rowItemPosition(row);
        if (position >= 0)
            items.append(position);
    }
    // The rows' cells share one geometry: the decodes go on to fit their
    // pictures to it, as the paint would.
    const QModelIndex cell = table->model()->index(top, 1);
    storage->prefetchThumbs(items, iconDelegate::cellFinish(table->visualRect(cell).size(),
                                                            cell.data(Qt::TextAlignmentRole).toInt(),
                                                            table->viewport()->devicePixelRatioF()));
}

void CVuzerized::UpdateListAnswering()
{
    // The tree's title order is worked out beside the list's sort.
    if (m_categoryList)
        m_categoryList->beginTitleOrder(m_dataFile);
    m_sortListOffThread = true;
    UpdateList(true);
    m_sortListOffThread = false;
    // The tree's leaves are in title order: the new titles' order is taken
    // from the worker, and the tree follows in the next turn.
    if (m_categoryList)
        m_categoryList->prepareTitleOrderOffThread(m_dataFile);
    updateTreeAfterList();
}

void CVuzerized::followShownItem()
{
    CItemTable *table = m_listWidget->m_table;
    const int shown = m_localRes->currentItem;
    const CDataFile::slinedata *item =
        shown >= 0 && shown < m_doc->items.size() ? m_doc->items.at(shown) : nullptr;
    int row = item ? rowOfLine(item->lineNo) : -1;
    if (row < 0 && table->rowCount() > 0)
        row = 0;
    {
        // The pane and the quick-edit form are brought along below, once:
        // the current-row handler would refill a form the caller may be
        // about to rebuild.
        const QSignalBlocker quiet(table);
        table->setCurrentCell(row, 0);
    }
    const int position = row >= 0 ? rowItemPosition(row) : -1;
    if (row >= 0)
        table->scrollTo(table->model()->index(row, 0));
    updateControlStatus(false);
    if (position == shown)
        return;
    m_localRes->currentItem = position;
    if (m_itemPreview)
        m_itemPreview->setCurrentItem(m_dataFile, position >= 0 ? m_doc->items.at(position) : nullptr);
    refillQuickEdit();
}

void CVuzerized::updateTreeAfterList()
{
    // The tree follows in the next turn: the list shows its rows first, and
    // neither makes the window wait for both.
    if (m_categoryList)
        m_categoryList->updateMenuSoon(m_dataFile, m_passingItems);
}

bool CVuzerized::hasPendingListWork() const
{
    return m_categoryList && m_categoryList->isUpdatePending();
}

void CVuzerized::UpdateListRow(int row, int itemPos)
{
    if (m_localRes->listColumns.isEmpty() || !m_listWidget || itemPos < 0 || itemPos >= m_doc->items.size())
        return;
    m_listWidget->m_table->m_model->setRowItem(row, itemPos);
}

void CVuzerized::OnUpdateCellData(CDataFile::slinedata *)
{
    CItemTable *table = m_listWidget->m_table;
    const int row = table->currentRow();
    const int position = rowItemPosition(row);
    if (row < 0 || position < 0)
        return;
    table->setSortingEnabled(false);
    UpdateListRow(row, position);
    // Sorting on again moves the row to its sorted place.
    table->setSortingEnabled(true);
}

void CVuzerized::addThumbToCash(bool newStamps)
{
    const int iconField = m_dataFile->indexByFieldType(CDataFile::DT_ICON);
    const int pictureField = m_dataFile->indexByFieldType(CDataFile::DT_IMAGELIST);

    CProgressDialog progress(this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress.setModal(true);
    progress.setStyleSheet(m_settings->style->progressBarSheet);
    progress.setRange(0, 101);
    progress.hideCancelButton();
    progress.setLabelText(tr_("Updating Icons...") + QStringLiteral("..."));
    progress.show();

    m_storage->clearThumbImage();
    const QVector<CDataFile::slinedata *> &items = m_doc->items;
    const int count = items.size();
    int shownPercent = -1;
    for (int i = 0; i < count; ++i) {
        CDataFile::slinedata *item = items.at(i);
        if (!item)
            continue;
        // A collection without an Icon field keeps no stamps; one without
        // an Image List field has no pictures to cache.
        SDTIcon *icon = iconField >= 0 && iconField < item->values.size()
                            ? item->values[iconField].icon()
                            : nullptr;
        qint64 stamp = icon ? icon->changeKey : 0;
        if (newStamps && icon) {
            stamp = QDateTime::currentMSecsSinceEpoch() + (qint64(rand()) << 24);
            icon->changeKey = stamp;
        }
        const SDTImageList *pictures = pictureField >= 0 && pictureField < item->values.size()
                                           ? item->values.at(pictureField).imageList()
                                           : nullptr;
        m_storage->loadThumbIcon(i, icon ? icon->thumbnails : QList<QImage>(), stamp,
                                 pictures ? pictures->images : QList<idNameImg>(), false, false);
        const double percent = i * 100.0 / count;
        progress.setValue(percent);
        // The window shows whole per cents: events run when that changes.
        if (int(percent) != shownPercent) {
            shownPercent = int(percent);
            QCoreApplication::processEvents();
        }
    }
    progress.setValue(100);
    progress.close();
}

// ---- Views, item-pane modes and zoom ----

void CVuzerized::markViewProperty(const QString &key, const QString &value)
{
    // Showing the view the collection keeps already is no change.
    QString &stored = m_doc->properties[key];
    if (stored == value)
        return;
    stored = value;
    m_localRes->modified = true;
}

bool CVuzerized::cardsShown() const
{
    return m_listWidget && !m_listWidget->m_cardsView->isHidden();
}

void CVuzerized::OnList()
{
    CListWidget *list = m_listWidget;
    list->m_table->setFocus();
    markViewProperty(QStringLiteral("dataViewer"), QStringLiteral("List"));
    list->m_rowSlider->show();
    list->m_rowLabel->show();
    list->m_cardsSlider->hide();
    list->m_cardsLabel->hide();
    list->m_zoomPanel->setPixmap(QPixmap());
    m_btnList->setChecked(true);
    m_btnCards->setChecked(false);
    list->m_table->show();
    list->m_backdrop->show();
    list->m_cardsView->hide();
}

void CVuzerized::OnThumb()
{
    CListWidget *list = m_listWidget;
    markViewProperty(QStringLiteral("dataViewer"), QStringLiteral("Thumb"));
    list->m_cardsSlider->show();
    list->m_cardsLabel->show();
    list->m_rowSlider->hide();
    list->m_rowLabel->hide();
    list->m_zoomPanel->setPixmap(QPixmap::fromImage(list->m_markerImage));
    m_btnList->setChecked(false);
    m_btnCards->setChecked(true);
    list->m_cardsView->show();
    list->updateThumbs(m_dataFile);
    list->m_table->clearFocus();
    list->m_table->hide();
    list->m_backdrop->hide();
    slotUpdateThumbsSelect();
}

void CVuzerized::OnDetails()
{
    stopEntryFormCamera();
    markViewProperty(QStringLiteral("details"), QStringLiteral("Details"));
    m_btnDetails->setChecked(true);
    m_btnStatistic->setChecked(false);
    m_btnFastEdit->setChecked(false);
    m_itemPreview->OnDetails();
    startTmr();
}

void CVuzerized::OnStat()
{
    stopEntryFormCamera();
    markViewProperty(QStringLiteral("details"), QStringLiteral("Stat"));
    m_btnStatistic->setChecked(true);
    m_btnDetails->setChecked(false);
    m_btnFastEdit->setChecked(false);
    m_itemPreview->OnStat();
    startTmr();
}

void CVuzerized::slotScaledThumbs(int value)
{
    CListWidget *list = m_listWidget;
    if (value >= 91 && value <= 109) {
        if (value != 100) {
            disconnect(list->m_cardsSlider, &QSlider::valueChanged, this, &CVuzerized::slotScaledThumbs);
            list->m_cardsSlider->setValue(100);
            connect(list->m_cardsSlider, &QSlider::valueChanged, this, &CVuzerized::slotScaledThumbs);
        }
        value = 100;
    }
    list->m_cardsScale = value / 100.0;
    list->relayoutCards();
    const QStringList &state = m_doc->cardSettings;
    const int cardTemplate = state.isEmpty() ? -2 : state.first().toInt();
    CListWidget::saveScaled(cardTemplate, value, m_dataFile);
    list->m_cardsLabel->setText(QString::number(value) + QLatin1Char('%'));
    m_localRes->modified = true;
}

void CVuzerized::setRowHeights()
{
    CItemTable *table = m_listWidget->m_table;
    const double scale = m_settings->textScale;
    table->verticalHeader()->setDefaultSectionSize(qMax(1, int(m_rowHeight * scale)));
    table->setIconSize(QSize(m_doc->previewImages * 80 - 2, int(m_rowHeight * scale - 2)));
    // The slider's label tells the height the rows are shown at, also after
    // a new text scale.
    m_listWidget->m_rowLabel->setText(QString::number(m_rowHeight * scale, 'g', 6) + tr_("px"));
}

void CVuzerized::slotScaledGrid(int value)
{
    m_rowHeight = value;
    OnRowList(false);
    // A new row height is kept with the collection.
    m_localRes->modified = true;
}

void CVuzerized::OnRowList(bool)
{
    // Also run when a style is applied: showing the rows again at the
    // current height changes nothing in the collection.
    setRowHeights();
}

bool CVuzerized::sayNothingToRefresh(const QString &title)
{
    QString why;
    if (m_dataFile->isDocEmpty())
        why = tr_("No collection is open.");
    else if (m_doc->items.isEmpty())
        why = tr_("Nothing to refresh: the collection has no items.");
    if (why.isEmpty())
        return false;
    CInfoDlgWin::showInfoMessageBox(title, why, m_settings, this);
    return true;
}

void CVuzerized::OnRefreshStatistic()
{
    if (sayNothingToRefresh(tr_("Refresh statistic")))
        return;
    m_itemPreview->slotStatsRefresh();
    m_statusWidget->addStatus(tr_("Statistic refreshed"));
}

void CVuzerized::OnRefreshAll()
{
    if (sayNothingToRefresh(tr_("Refresh DB")))
        return;
    // A refresh rebuilds caches and views: only formula results that come
    // out differently are a change to keep (besides a quick edit's, written
    // first).
    flushQuickEdit();
    const bool wasModified = m_localRes->modified;
    m_storage->fullRemoveCahce();
    const bool changed = recalcAllFormulas();
    m_itemPreview->slotStatsRefresh();
    // The structure command's refresh rebuilds the preview cache, the list
    // and the entry form.
    OnChangeStructure(true);
    m_localRes->modified = wasModified || changed;
    m_statusWidget->addStatus(tr_("Database refreshed"));
}

bool CVuzerized::recalcAllFormulas()
{
    QVector<int> formulas;
    for (int f = 0; f < m_doc->fields.size(); ++f) {
        if (m_doc->fields.at(f).type == CDataFile::DT_FORMULA)
            formulas << f;
    }
    bool changed = false;
    for (int i = 0; i < m_doc->items.size() && !formulas.isEmpty(); ++i) {
        CDataFile::slinedata *item = m_doc->items.at(i);
        if (!item)
            continue;
        QVector<SDTFormula> before;
        for (int f : qAsConst(formulas)) {
            const SDTFormula *value = f < item->values.size() ? item->values.at(f).formula() : nullptr;
            before << (value ? *value : SDTFormula());
        }
        m_dataFile->calcFormula(item, i);
        for (int k = 0; k < formulas.size() && !changed; ++k) {
            const int f = formulas.at(k);
            const SDTFormula *value = f < item->values.size() ? item->values.at(f).formula() : nullptr;
            const SDTFormula &old = before.at(k);
            if (!value)
                continue;
            // Two NaNs (a failed formula both times) are no change.
            const bool sameNumber = value->number == old.number
                                    || (qIsNaN(value->number) && qIsNaN(old.number));
            changed = !sameNumber || value->textResult != old.textResult;
        }
    }
    return changed;
}
