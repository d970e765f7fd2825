// The item list: its panes and connections, filling the table from the
// collection, single rows, the table and cards views with their zoom
// sliders and the item-pane modes. Columns and sorting are in
// vuzerized-columns.cpp, the current item and the selection in
// vuzerized-selection.cpp.

#include "mainwindow/vuzerized.h"
#include "browse/columnorder.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "browse/celltext.h"
#include "browse/customheaderview.h"
#include "browse/datagrid.h"
#include "itempane/itempreview.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "browse/mytablewidgetitem.h"
#include "widgets/progressdialog.h"
#include "collection/storage.h"
#include "settings/translate.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The text alignment of a field's list alignment code; invalid for a code
// without one.
QVariant alignmentFor(int code)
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

// The line number a row's column-0 cell carries; false when it carries none.
bool lineOf(const QTableWidget *table, int row, int &lineNo)
{
    const QTableWidgetItem *cell = table->item(row, 0);
    if (!cell)
        return false;
    bool ok = false;
    lineNo = cell->data(MyTableWidgetItem::kLineRole).toInt(&ok);
    return ok;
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
    m_innerSplitter->addWidget(m_listWidget);
    m_innerSplitter->addWidget(m_itemPreview);

    CDataGrid *table = m_listWidget->m_table;
    // Rows take the stored row height exactly, also below the font's height.
    table->verticalHeader()->setMinimumSectionSize(1);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void CVuzerized::connectBrowsing()
{
    CDataGrid *table = m_listWidget->m_table;
    CCustomHeaderView *header = table->m_header;
    CListView *cards = m_listWidget->m_cardsView;

    connect(m_listWidget->m_cardsSlider, &QSlider::valueChanged, this, &CVuzerized::slotScaledThumbs);
    connect(m_listWidget->m_rowSlider, &QSlider::valueChanged, this, &CVuzerized::slotScaledGrid);

    connect(table, &QTableWidget::itemSelectionChanged, this,
            qOverload<>(&CVuzerized::updateControlStatus));
    // Double clicks (editing the item) come with the item commands.
    connect(table, &CDataGrid::mousePressEventSignal, this, &CVuzerized::OnGridListMouseClick);
    connect(header, &CCustomHeaderView::mousePressEventSignal, this, &CVuzerized::OnGridMouseClick);
    connect(header, &QHeaderView::sectionMoved, this, &CVuzerized::OnSectionMoved);
    connect(header, &QHeaderView::sectionResized, this, &CVuzerized::OnSectionResized);
    connect(table, &QTableWidget::currentItemChanged, this, &CVuzerized::OnGridItemChanged);
    connect(table, &CDataGrid::signalSelectAllStart, this, &CVuzerized::selectAllStart);
    connect(table, &CDataGrid::signalSelectAllEnd, this, &CVuzerized::selectAllEnd);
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
    connect(m_actRefreshStatistic, &QAction::triggered, m_itemPreview, &CItemPreview::slotStatsRefresh);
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
        CDataGrid *table = m_listWidget->m_table;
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
    waitForCellDrop();
    qDeleteAll(m_oldCells);
    m_oldCells.clear();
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

void CVuzerized::cellContent(const CDataFile::slinedata *item, const CDataFile::snames &column,
                             QString &text, QVariant &sortValue) const
{
    CCellText::cellContent(*m_dataFile, item, column, m_reverseAuthorNames, text, sortValue);
}

bool CVuzerized::checkItemFilter(CDataFile::slinedata *item)
{
    if (!m_dataFile->checkFilter(item))
        return true;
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

void CVuzerized::UpdateList(bool keep)
{
    if (!m_listWidget)
        return;
    CDataGrid *table = m_listWidget->m_table;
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

    // The header changes below are the rebuild's, not the user's.
    m_ownHeaderChange = true;
    table->setUpdatesEnabled(false);
    table->setSortingEnabled(false);
    setAsideCells();
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(0);
    table->setColumnCount(columnCount);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);

    QVector<QVariant> alignments(columnCount);
    QVector<QVariant> fieldIds(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        const CDataFile::snames &column = columns.at(c);
        table->setColumnWidth(c, column.listWidth);
        QTableWidgetItem *cell = table->horizontalHeaderItem(c);
        if (!cell) {
            cell = new QTableWidgetItem(column.title);
            table->setHorizontalHeaderItem(c, cell);
        }
        cell->setText(column.title);
        cell->setData(Qt::UserRole, column.fieldIndex);
        table->setColumnHidden(c, column.listPos == 0);
        const int f = column.fieldIndex;
        if (f >= 0 && f < m_doc->fields.size())
            alignments[c] = alignmentFor(m_doc->fields.at(f).columnAlign);
        fieldIds[c] = column.fieldId;
    }

    table->clearSelection();
    CColumnOrder::arrangeHeader(header, columns);

    // Which items are listed, decided before the table grows.
    const QVector<CDataFile::slinedata *> &items = m_doc->items;
    QVector<int> admitted;
    admitted.reserve(items.size());
    for (int j = 0; j < items.size(); ++j) {
        if (items.at(j) && !checkItemFilter(items.at(j)))
            admitted.append(j);
    }

    // Hidden columns get no cells (column 0 always carries the line number):
    // most of a collection's fields are hidden, and a cell costs hundreds of
    // bytes. Sorting by a hidden column makes its cells first.
    QVector<bool> filled(columnCount);
    for (int c = 0; c < columnCount; ++c)
        filled[c] = c == 0 || !table->isColumnHidden(c);

    // One row height for all rows, then complete cells into a table that
    // neither sorts nor repaints meanwhile.
    const double scale = m_settings->textScale;
    table->verticalHeader()->setDefaultSectionSize(qMax(1, int(m_rowHeight * scale)));
    table->setRowCount(admitted.size());
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    QString text;
    QVariant sortValue;
    {
        // Each new cell would tell the view; the view repaints once, when
        // its updates are on again.
        const QSignalBlocker quiet(table->model());
        for (int r = 0; r < admitted.size(); ++r) {
            const CDataFile::slinedata *item = items.at(admitted.at(r));
            for (int c = 0; c < columnCount; ++c) {
                if (!filled.at(c))
                    continue;
                cellContent(item, columns.at(c), text, sortValue);
                MyTableWidgetItem *cell = new MyTableWidgetItem;
                cell->setFlags(flags);
                cell->setData(Qt::DisplayRole, text);
                if (alignments.at(c).isValid())
                    cell->setData(Qt::TextAlignmentRole, alignments.at(c));
                if (c == 0)
                    cell->setData(MyTableWidgetItem::kLineRole, item->lineNo);
                cell->setData(MyTableWidgetItem::kSortRole, sortValue);
                cell->setData(MyTableWidgetItem::kFieldIdRole, fieldIds.at(c));
                table->setItem(r, c, cell);
            }
        }
    }

    // Sorting on again sorts once, by the header's indicator: with keep (or
    // for an open) that is the stored sort.
    const int storedSort = keep ? m_doc->sortState : m_fillSortState;
    m_fillSortState = -1;
    if (storedSort >= 0 && columnCount > 0) {
        int column = storedSort & 0xffff;
        if (column >= columnCount)
            column = columnCount - 1;
        header->setSortIndicator(column, (storedSort & 0x10000) ? Qt::DescendingOrder
                                                                 : Qt::AscendingOrder);
        fillColumnCells(column);
    } else if (header->sortIndicatorSection() >= 0 && header->sortIndicatorSection() < columnCount) {
        fillColumnCells(header->sortIndicatorSection());
    }
    table->setSortingEnabled(true);
    m_freshSortState = sortIndicatorState();

    table->setIconSize(QSize(m_doc->previewImages * 80 - 2, int(m_rowHeight * scale - 2)));
    table->setUpdatesEnabled(true);
    m_ownHeaderChange = false;
    connectSortHandler(true);
}

void CVuzerized::setAsideCells()
{
    // The cells of the old list are freed once the new list shows: freeing
    // hundreds of thousands of small blocks (and the allocator's tidying
    // after it) would otherwise come between the user and the new list.
    CDataGrid *table = m_listWidget->m_table;
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    if (rows == 0 || columns == 0)
        return;
    m_oldCells.reserve(m_oldCells.size() + rows * columns);
    {
        const QSignalBlocker quiet(table->model());
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (QTableWidgetItem *cell = table->takeItem(r, c))
                    m_oldCells.append(cell);
            }
        }
    }
    if (!m_dropScheduled) {
        m_dropScheduled = true;
        QTimer::singleShot(0, this, &CVuzerized::dropOldCells);
    }
}

void CVuzerized::dropOldCells()
{
    // Freeing a long list's cells (and the allocator's tidying after it) can
    // take longer than any slice of the event loop may: a worker frees them.
    // Taken out of the table, they refer to nothing the window uses.
    m_dropScheduled = false;
    if (m_oldCells.isEmpty())
        return;
    waitForCellDrop();
    QVector<QTableWidgetItem *> cells;
    cells.swap(m_oldCells);
    m_cellDropper = QThread::create([cells] { qDeleteAll(cells); });
    m_cellDropper->setObjectName(QStringLiteral("old list"));
    m_cellDropper->start(QThread::LowPriority);
}

void CVuzerized::waitForCellDrop()
{
    if (!m_cellDropper)
        return;
    m_cellDropper->wait();
    delete m_cellDropper;
    m_cellDropper = nullptr;
}

void CVuzerized::fillColumnCells(int column)
{
    CDataGrid *table = m_listWidget->m_table;
    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    if (column <= 0 || column >= columns.size() || column >= table->columnCount())
        return;
    const int rows = table->rowCount();
    int missing = 0;
    for (int r = 0; r < rows && missing == 0; ++r)
        missing = table->item(r, column) ? 0 : 1;
    if (missing == 0)
        return;

    QHash<int, const CDataFile::slinedata *> byLine;
    byLine.reserve(m_doc->items.size());
    for (const CDataFile::slinedata *item : qAsConst(m_doc->items)) {
        if (item)
            byLine.insert(item->lineNo, item);
    }
    const CDataFile::snames &record = columns.at(column);
    const int f = record.fieldIndex;
    const QVariant alignment = f >= 0 && f < m_doc->fields.size()
                                   ? alignmentFor(m_doc->fields.at(f).columnAlign)
                                   : QVariant();
    const QVariant fieldId = record.fieldId;
    const bool sorting = table->isSortingEnabled();
    table->setSortingEnabled(false);
    {
        const QSignalBlocker quiet(table->model());
        QString text;
        QVariant sortValue;
        for (int r = 0; r < rows; ++r) {
            int lineNo = 0;
            if (table->item(r, column) || !lineOf(table, r, lineNo))
                continue;
            cellContent(byLine.value(lineNo), record, text, sortValue);
            MyTableWidgetItem *cell = new MyTableWidgetItem;
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            cell->setData(Qt::DisplayRole, text);
            if (alignment.isValid())
                cell->setData(Qt::TextAlignmentRole, alignment);
            cell->setData(MyTableWidgetItem::kSortRole, sortValue);
            cell->setData(MyTableWidgetItem::kFieldIdRole, fieldId);
            table->setItem(r, column, cell);
        }
    }
    table->setSortingEnabled(sorting);
}

void CVuzerized::SetItemData(int row, int column, int itemPos, const QString &text,
                             const QVariant &sortValue)
{
    CDataGrid *table = m_listWidget->m_table;
    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    if (row < 0 || row >= table->rowCount() || column < 0 || column >= columns.size()
        || column >= table->columnCount() || itemPos < 0 || itemPos >= m_doc->items.size())
        return;
    const CDataFile::snames &record = columns.at(column);
    const int lineNo = m_doc->items.at(itemPos)->lineNo;

    QTableWidgetItem *cell = table->item(row, column);
    // A hidden column without cells stays so (sorting by it fills it).
    if (!cell && column != 0 && table->isColumnHidden(column))
        return;
    if (cell) {
        cell->setData(Qt::DisplayRole, text);
        cell->setData(MyTableWidgetItem::kSortRole, sortValue);
        cell->setData(MyTableWidgetItem::kFieldIdRole, record.fieldId);
        if (column == 0)
            cell->setData(MyTableWidgetItem::kLineRole, lineNo);
        return;
    }
    cell = new MyTableWidgetItem;
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    cell->setData(Qt::DisplayRole, text);
    const int f = record.fieldIndex;
    if (f >= 0 && f < m_doc->fields.size()) {
        const QVariant alignment = alignmentFor(m_doc->fields.at(f).columnAlign);
        if (alignment.isValid())
            cell->setData(Qt::TextAlignmentRole, alignment);
    }
    if (column == 0)
        cell->setData(MyTableWidgetItem::kLineRole, lineNo);
    cell->setData(MyTableWidgetItem::kSortRole, sortValue);
    cell->setData(MyTableWidgetItem::kFieldIdRole, record.fieldId);
    table->setItem(row, column, cell);
}

void CVuzerized::UpdateListRow(int row, int itemPos)
{
    const QVector<CDataFile::snames> &columns = m_localRes->listColumns;
    if (columns.isEmpty() || !m_listWidget || itemPos < 0 || itemPos >= m_doc->items.size())
        return;
    const CDataFile::slinedata *item = m_doc->items.at(itemPos);
    QString text;
    QVariant sortValue;
    for (int c = 0; c < columns.size(); ++c) {
        cellContent(item, columns.at(c), text, sortValue);
        SetItemData(row, c, itemPos, text, sortValue);
    }
}

void CVuzerized::OnUpdateCellData(CDataFile::slinedata *)
{
    CDataGrid *table = m_listWidget->m_table;
    const int row = table->currentRow();
    int lineNo = 0;
    if (row < 0 || !lineOf(table, row, lineNo))
        return;
    const int position = m_dataFile->getIndex(lineNo);
    if (position < 0 || position >= m_doc->items.size())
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

bool CVuzerized::cardsShown() const
{
    return m_listWidget && !m_listWidget->m_cardsView->isHidden();
}

void CVuzerized::OnList()
{
    CListWidget *list = m_listWidget;
    list->m_table->setFocus();
    m_doc->properties[QStringLiteral("dataViewer")] = QStringLiteral("List");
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
    m_localRes->modified = true;
}

void CVuzerized::OnThumb()
{
    CListWidget *list = m_listWidget;
    m_doc->properties[QStringLiteral("dataViewer")] = QStringLiteral("Thumb");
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
    m_localRes->modified = true;
}

void CVuzerized::OnDetails()
{
    stopEntryFormCamera();
    m_doc->properties[QStringLiteral("details")] = QStringLiteral("Details");
    m_btnDetails->setChecked(true);
    m_btnStatistic->setChecked(false);
    m_btnFastEdit->setChecked(false);
    m_itemPreview->OnDetails();
    m_localRes->modified = true;
    startTmr();
}

void CVuzerized::OnStat()
{
    stopEntryFormCamera();
    m_doc->properties[QStringLiteral("details")] = QStringLiteral("Stat");
    m_btnStatistic->setChecked(true);
    m_btnDetails->setChecked(false);
    m_btnFastEdit->setChecked(false);
    m_itemPreview->OnStat();
    m_localRes->modified = true;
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
    CDataGrid *table = m_listWidget->m_table;
    const double scale = m_settings->textScale;
    table->verticalHeader()->setDefaultSectionSize(qMax(1, int(m_rowHeight * scale)));
    table->setIconSize(QSize(m_doc->previewImages * 80 - 2, int(m_rowHeight * scale - 2)));
}

void CVuzerized::slotScaledGrid(int value)
{
    m_rowHeight = value;
    OnRowList(false);
    // A new row height is kept with the collection.
    m_localRes->modified = true;
    m_listWidget->m_rowLabel->setText(QString::number(value * m_settings->textScale, 'g', 6)
                                      + tr_("px"));
}

void CVuzerized::OnRowList(bool)
{
    // Also run when a style is applied: showing the rows again at the
    // current height changes nothing in the collection.
    setRowHeights();
}

void CVuzerized::OnRefreshAll()
{
    m_storage->fullRemoveCahce();
    for (int i = 0; i < m_doc->items.size(); ++i) {
        if (m_doc->items.at(i))
            m_dataFile->calcFormula(m_doc->items.at(i), i);
    }
    m_itemPreview->slotStatsRefresh();
    // The structure command's refresh rebuilds the preview cache, the list
    // and the entry form.
    OnChangeStructure(true);
}
