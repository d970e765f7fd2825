/*
 * Shows a list of CPWItem rows as a two-column table of names and values and writes the user's
 * edits back into those rows. setList() takes the rows over and picks the editor by the row's
 * kind: typed text, a button that opens a colour or font dialog, or a box of choices. Typed text
 * comes in through the table's itemChanged, buttons and boxes through the row's itemButtonClicked
 * to OnItemsActions(); both paths end in OnItemsChanged(), which emits dataChanged(). A listener
 * may rebuild the sheet from that signal, so m_actionDepth tells clear() when a row is still in
 * use.
 */
#include "reports/propertieswidget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyleOption>
#include <QTableWidget>

#include "dialogs/colordialog.h"
#include "dialogs/textdlg.h"
#include "dialogs/textdlgwin.h"
#include "reports/pwitem.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/translate.h"

namespace {
const int kRowHeight = 22;

// The box lists Left, Center, Right as 0, 1, 2, and alignOfIndex() goes back the same way. Only
// exact values match: AlignRight joined with a vertical flag gives 0.
int alignIndex(int align)
{
    if (align == Qt::AlignRight)
        return 2;
    if (align == Qt::AlignHCenter)
        return 1;
    return 0;
}

int alignOfIndex(int index)
{
    if (index == 1)
        return Qt::AlignHCenter;
    if (index == 2)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}
} // namespace

CPropertiesWidget::CPropertiesWidget(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr)
{
    m_table = new QTableWidget(this);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setColumnCount(2);
    m_table->setRowCount(0);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    clear();
}

CPropertiesWidget::~CPropertiesWidget()
{
    clear();
}

void CPropertiesWidget::clear()
{
    // Taken off first, so that emptying and refilling the table is not reported as an edit;
    // setList() connects it again as its last step.
    disconnect(m_table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
    m_table->clear();
    // A row whose button or box is still reporting (the owner rebuilt the
    // sheet from dataChanged) goes once that report has returned.
    for (CPWItem *row : qAsConst(m_rows)) {
        if (m_actionDepth > 0)
            row->deleteLater();
        else
            delete row;
    }
    m_rows.clear();
    m_table->setHorizontalHeaderLabels({CTranslate::t("Property"), CTranslate::t("Value")});
    m_table->setRowCount(0);
}

void CPropertiesWidget::setList(QVector<CPWItem *> rows)
{
    // The old rows are deleted here and the new ones belong to this widget from now on, so the
    // list must not hold rows that are still shown.
    clear();
    m_rows = rows;
    m_table->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        CPWItem *row = rows.at(i);
        m_table->setRowHeight(i, kRowHeight);
        QTableWidgetItem *label = new QTableWidgetItem(row->m_label);
        label->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_table->setItem(i, 0, label);
        delete row->m_button;
        row->m_button = nullptr;
        delete row->m_combo;
        row->m_combo = nullptr;
        switch (row->m_kind) {
        case CPWItem::KindText: {
            QTableWidgetItem *value = new QTableWidgetItem(row->m_text);
            value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
            m_table->setItem(i, 1, value);
            break;
        }
        case CPWItem::KindColor:
        case CPWItem::KindFont:
            row->m_button = new QPushButton(QStringLiteral("..."));
            connect(row->m_button, &QPushButton::clicked, row, &CPWItem::OnItemButton);
            connect(row, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
            m_table->setCellWidget(i, 1, row->m_button);
            break;
        case CPWItem::KindAlign:
        case CPWItem::KindChoice: {
            row->m_combo = new QComboBox;
            if (row->m_kind == CPWItem::KindAlign) {
                row->m_combo->addItems({CTranslate::t("Left"), CTranslate::t("Center"),
                                        CTranslate::t("Right")});
                row->m_combo->setCurrentIndex(alignIndex(row->m_align));
            } else {
                row->m_combo->addItems(row->m_choices);
                // An index outside the list, -1 included, shows the first choice.
                const bool inside = row->m_index >= 0 && row->m_index < row->m_choices.size();
                row->m_combo->setCurrentIndex(inside ? row->m_index : 0);
            }
            if (m_settings && m_settings->style)
                m_settings->style->setWidgetStyle(row->m_combo, 1, 14);
            // Connected after the starting index is set, so that filling the box does not count as
            // a choice.
            connect(row->m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), row,
                    &CPWItem::OnItemCombo);
            connect(row, &CPWItem::itemButtonClicked, this, &CPropertiesWidget::OnItemsActions);
            m_table->setCellWidget(i, 1, row->m_combo);
            break;
        }
        default:
            break;
        }
    }
    connect(m_table, &QTableWidget::itemChanged, this, &CPropertiesWidget::OnItemsChanged);
}

void CPropertiesWidget::chooseColor(CPWItem *row)
{
    CColorDialog *picker = new CColorDialog(m_settings, true, nullptr);
    picker->slotSetColor(row->m_color);
    picker->slotUpdate();
    picker->setWindowModality(Qt::ApplicationModal);
    pkExecDialog(picker);
    // With mode 255 the row keeps the colour it had.
    if (picker->m_background.mode != 255)
        row->m_color = picker->m_background.color;
    picker->hide();
    delete picker;
}

void CPropertiesWidget::chooseFont(CPWItem *row)
{
    // The designer itself is the grid's third ancestor.
    QWidget *owner = parentWidget();
    for (int i = 0; i < 2 && owner && owner->parentWidget(); ++i)
        owner = owner->parentWidget();
    CTextDlgWin *window = new CTextDlgWin(m_file, m_settings, owner);
    window->m_dlg->SetFont(row->m_font);
    const bool hasSample = !m_rows.isEmpty() && !m_rows.first()->m_text.isEmpty();
    window->m_dlg->SetText(hasSample ? row->m_text : CTranslate::t("Text"));
    pkExecDialog(window);
    if (window->m_dlg->m_result == 0)
        row->m_font = window->m_dlg->GetFont();
    delete window;
}

void CPropertiesWidget::OnItemsActions(CPWItem *row)
{
    // While the count is above 0, clear() puts off deleting rows, because dataChanged below may
    // rebuild the sheet while this row's signal is still being delivered. The contains() test
    // skips a row that is no longer in the sheet.
    ++m_actionDepth;
    if (m_rows.contains(row)) {
        switch (row->m_kind) {
        case CPWItem::KindColor:
            chooseColor(row);
            break;
        case CPWItem::KindFont:
            chooseFont(row);
            break;
        case CPWItem::KindAlign:
            row->m_align = alignOfIndex(row->m_combo ? row->m_combo->currentIndex() : 0);
            break;
        case CPWItem::KindChoice:
            row->m_index = row->m_combo ? qMax(0, row->m_combo->currentIndex()) : 0;
            break;
        default:
            break;
        }
    }
    OnItemsChanged(nullptr);
    --m_actionDepth;
}

void CPropertiesWidget::OnItemsChanged(QTableWidgetItem *)
{
    // The cell is not used: OnItemsActions() passes none, so the text of every text row is read
    // again before dataChanged goes out.
    for (int i = 0; i < m_rows.size(); ++i) {
        CPWItem *row = m_rows.at(i);
        if (row->m_kind != CPWItem::KindText)
            continue;
        if (QTableWidgetItem *cell = m_table->item(i, 1))
            row->m_text = cell->text();
    }
    emit dataChanged();
}

void CPropertiesWidget::paintEvent(QPaintEvent *)
{
    // A QWidget subclass draws a style sheet's background only when it paints PE_Widget itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CPropertiesWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // At a width of 400 the table is 395 wide and its columns 155 and 225, which leaves 15 for the
    // scroll bar that is always on.
    m_table->setGeometry(3, 2, qMax(0, w - 5), qMax(0, h - 4));
    m_table->setColumnWidth(0, int(0.4 * w - 5));
    m_table->setColumnWidth(1, int(0.6 * w - 15));
}
