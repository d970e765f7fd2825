/*
 * Edits the statistics settings in a dialog whose chips stand for statistic items. Chips are
 * dragged between the lists, and the controls on the right edit the selected chip. A change goes
 * first into the chip; slotPress() then rebuilds the current setting from the field-order chips
 * and has the panel recompute, so the effect shows at once. The changes live in the working
 * settings of m_stats until OnOk() saves them; the destructor loads the saved state again. Row i
 * of the settings list must stand for setting i throughout.
 */
#include "statistics/statsdlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include "collection/classificationentries.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "seams/uiseam.h"
#include "settings/translate.h"
#include "statistics/scriptdlg.h"
#include "statistics/scriptdlgwin.h"
#include "statistics/sdlcontainer.h"
#include "statistics/sdlcontainerwidget.h"
#include "statistics/sdlitem.h"
#include "statistics/stats.h"
#include "stats/statssettings.h"

namespace {
const int kWidth = 580;
const int kHeight = 530;

bool isNumericField(int type)
{
    return type == CDataFile::DT_NUMBER || type == CDataFile::DT_INTEGER
           || type == CDataFile::DT_FORMULA || type == CDataFile::DT_TIME;
}

QComboBox *newCombo(QWidget *parent, int x, int y)
{
    QComboBox *combo = new QComboBox(parent);
    combo->setGeometry(x, y, 170, 25);
    return combo;
}
}

// The order matters: the settings are loaded before the controls list them, the controls exist
// before chips take default fields from the combos, and initStyle() sizes the dialog before Ok and
// Cancel are placed from width() and height().
CStatsDlg::CStatsDlg(CDataFile *file, CAppSettings *settings, CStats *stats, QWidget *parent)
    : QWidget(parent),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_stats(stats),
      m_dragging(false)
{
    m_stats->loadItemsDiagram();
    buildControls();

    // "Available fields": the catalogue, copied out and never moved.
    const QString firstSource = m_sourceCombo->count() > 0 ? m_sourceCombo->itemData(0).toString()
                                                           : QString("");
    // item is a copy, so the defaults set here do not reach the catalogue. The default quantity
    // replaces whatever the catalogue names, while the source is filled in just where it is empty.
    for (itemStats item : m_stats->calc.settings.catalogue) {
        item.format = 0;
        if (!m_defaultQuantity.isEmpty())
            item.quantityField = m_defaultQuantity;
        if (item.sourceField.isEmpty())
            item.sourceField = firstSource;
        CSDLItem *chip = addChip(m_available, item);
        chip->m_pool = true;
        chip->m_carried2 = 1;
    }
    loadField();

    QWidget *window = parentWidget();
    if (window)
        window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                               | Qt::WindowCloseButtonHint);
    initStyle();
    m_btnOk->setGeometry(width() / 2 + 10, height() - 30, 80, 20);
    m_btnCancel->setGeometry(width() / 2 - 90, height() - 30, 80, 20);
    updateFields();
}

CStatsDlg::~CStatsDlg()
{
    // Every way out ends here: what "Ok" did not store is dropped.
    m_stats->loadItemsDiagram();
    m_stats->updateStat();
}

// Controls are filled before the signals are connected at the end, so filling them changes no
// setting. Several share a place because they are not shown together: data set, source and script
// at y = 208, format and sorting at 254.
void CStatsDlg::buildControls()
{
    const CStatsSettings &statSettings = m_stats->calc.settings;

    m_fieldOrder = new CSDLContainer(m_settings, this, true);
    m_fieldOrder->setGeometry(15, 25, 180, 300);
    m_available = new CSDLContainer(m_settings, this, false);
    m_available->setGeometry(205, 25, 180, 300);
    m_trash = new CSDLContainer(m_settings, this, true);
    m_trash->setGeometry(205, 360, 180, 100);
    // The picture lies one pixel inside the list's outline and is lowered, so that it can neither
    // cover the list nor take its mouse events.
    for (CSDLContainer *list : {m_fieldOrder, m_available, m_trash}) {
        QLabel *picture = new QLabel(this);
        picture->setStyleSheet(QStringLiteral("QWidget, QLabel { background: transparent; border: none; }"));
        picture->setAlignment(Qt::AlignCenter);
        picture->setGeometry(list->geometry().adjusted(1, 1, -1, -1));
        if (m_settings && m_settings->style)
            picture->setPixmap(m_settings->style->chipListPixmapFor(list->height()));
        picture->lower();
        m_listPictures.append(picture);
        // A drop can change the field order, so the setting is rebuilt from the chips once the
        // selection has been cleared.
        connect(list, &CChipContainer::signalPress, this, [this]() {
            // A drop may have taken the current chip away.
            OnItemSelected(nullptr);
            slotPress();
        });
    }
    // The catalogue is left out: its chips cannot become the current chip and so cannot be edited.
    for (CSDLContainer *list : {m_fieldOrder, m_trash})
        connect(list->chipArea(), &CChipContainerWidget::itemSel, this, &CStatsDlg::OnItemSelected);

    m_settingsList = new QListWidget(this);
    m_settingsList->setGeometry(15, 360, 180, 100);
    for (const statsSetting &setting : statSettings.settings)
        m_settingsList->addItem(setting.name);
    m_settingsList->setCurrentRow(statSettings.current);

    m_btnNew = newDialogButton(CTranslate::t("New"), this);
    m_btnNew->setGeometry(15, 470, 80, 20);
    m_btnDelete = newDialogButton(CTranslate::t("Delete"), this);
    m_btnDelete->setGeometry(115, 470, 80, 20);
    m_btnDelete->setEnabled(statSettings.current != 0);

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setGeometry(400, 24, 170, 25);
    m_widthSpin = new QSpinBox(this);
    m_widthSpin->setRange(0, 3000);
    m_widthSpin->setGeometry(400, 70, 170, 25);
    m_styleCombo = newCombo(this, 400, 116);
    m_colourCombo = newCombo(this, 400, 162);
    const QStringList colours = {"Blue", "Green", "Red", "Gray", "Pink",
                                 "Brown", "Orange", "Yellow", "Cyan", "Violet"};
    for (const QString &colour : colours)
        m_colourCombo->addItem(CTranslate::t(colour));
    // The combo index is stored as the colour and picks the row of the colour table in stats.cpp,
    // so both must keep the same order. Ten plain colours take 0 to 9, the pairs 10 to 17; {1, 2}
    // is Green to Red at index 10.
    const QList<QPair<int, int>> gradients = {{1, 2}, {0, 2}, {1, 7}, {0, 7},
                                              {2, 1}, {2, 0}, {7, 1}, {7, 0}};
    for (const auto &g : gradients)
        m_colourCombo->addItem(CTranslate::t(colours.at(g.first)) + QStringLiteral(" -> ")
                               + CTranslate::t(colours.at(g.second)));
    m_dataSetCombo = newCombo(this, 400, 208);
    m_sourceCombo = newCombo(this, 400, 208);
    m_quantityCombo = newCombo(this, 400, 300);
    m_quantityCombo->addItem(CTranslate::t("None"), QString(""));
    if (m_file) {
        for (const CDataFile::sdtype &field : m_file->doc.fields) {
            if (CClassificationEntries::isClassification(field.type))
                m_dataSetCombo->addItem(field.title, field.fieldId);
            if (!isNumericField(field.type))
                continue;
            m_sourceCombo->addItem(field.title, field.fieldId);
            m_quantityCombo->addItem(field.title, field.fieldId);
            // Found by its title, in any case of letters; with several such fields the last one
            // wins.
            if (field.title.toLower() == QLatin1String("quantity"))
                m_defaultQuantity = field.fieldId;
        }
    }
    m_formatCombo = newCombo(this, 400, 254);
    for (const char *format : {"Number", "Currency", "Time (HHHH:MM:SS)", "Time (HHHH:MM)"})
        m_formatCombo->addItem(CTranslate::t(format));
    m_sortCombo = newCombo(this, 400, 254);
    m_sortCombo->addItems({CTranslate::t("A-Z"), CTranslate::t("Z-A"), QStringLiteral("123"),
                           QStringLiteral("321")});
    m_scriptEdit = new QLineEdit(this);
    m_scriptEdit->setReadOnly(true);
    m_scriptEdit->setGeometry(400, 208, 105, 25);
    m_btnEdit = newDialogButton(CTranslate::t("Edit"), this);
    m_btnEdit->setGeometry(510, 208, 60, 25);
    m_btnOk = newDialogButton(CTranslate::t("Ok"), this);
    m_btnCancel = newDialogButton(CTranslate::t("Cancel"), this);

    connect(m_settingsList, &QListWidget::currentRowChanged, this, &CStatsDlg::slotSelectSetting);
    connect(m_btnNew, &QPushButton::clicked, this, &CStatsDlg::slotAddSetting);
    connect(m_btnDelete, &QPushButton::clicked, this, &CStatsDlg::slotDelSetting);
    connect(m_nameEdit, &QLineEdit::textEdited, this, &CStatsDlg::slotEnterTxt);
    connect(m_widthSpin, qOverload<int>(&QSpinBox::valueChanged), this, &CStatsDlg::slotSetSpinBox);
    connect(m_styleCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CStatsDlg::slotChangedStyle);
    connect(m_colourCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CStatsDlg::OnCurrentIndex1Changed);
    connect(m_formatCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CStatsDlg::slotOnComboSet4);
    connect(m_sortCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &CStatsDlg::slotOnSort);
    connect(m_btnEdit, &QPushButton::clicked, this, &CStatsDlg::slotOnScriptEdit);
    connect(m_btnOk, &QPushButton::clicked, this, &CStatsDlg::OnOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &CStatsDlg::OnExit);
    connectDataCombos(true);
}

// These three are cut off while updateFields() loads a chip. Calls with on and off must alternate:
// connecting twice would run each slot twice per change.
void CStatsDlg::connectDataCombos(bool on)
{
    const auto changed = qOverload<int>(&QComboBox::currentIndexChanged);
    if (on) {
        connect(m_dataSetCombo, changed, this, &CStatsDlg::slotOnComboSet1);
        connect(m_sourceCombo, changed, this, &CStatsDlg::slotOnComboSet2);
        connect(m_quantityCombo, changed, this, &CStatsDlg::slotOnComboSet3);
    } else {
        disconnect(m_dataSetCombo, changed, this, &CStatsDlg::slotOnComboSet1);
        disconnect(m_sourceCombo, changed, this, &CStatsDlg::slotOnComboSet2);
        disconnect(m_quantityCombo, changed, this, &CStatsDlg::slotOnComboSet3);
    }
}

// Does not lay the chip out; both places that load chips go on to initStyle(), which updates the
// containers. The chip is appended to m_items here because newChip() leaves that to its caller.
CSDLItem *CStatsDlg::addChip(CSDLContainer *list, const itemStats &item)
{
    CSDLItem *chip = list->m_area->newChip();
    chip->setItem(item);
    if (chip->m_sourceField.isEmpty() && m_sourceCombo->count() > 0)
        chip->m_sourceField = m_sourceCombo->itemData(0).toString();
    list->m_area->m_items.append(chip);
    return chip;
}

// Adds to what is there, so the list has to be empty beforehand. Without a current setting nothing
// is added.
void CStatsDlg::loadField()
{
    const statsSetting *setting = m_stats->calc.settings.currentSetting();
    if (!setting)
        return;
    for (const itemStats &item : setting->items)
        addChip(m_fieldOrder, item);
}

// Runs again after a change of setting, since the new chips need updateContainer(). Equal minimum
// and maximum sizes fix the window at 580 x 530.
void CStatsDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        for (CSDLContainer *list : {m_fieldOrder, m_available, m_trash})
            style->setWidgetStyle(list, 1, 29);
        style->setWidgetStyle(m_settingsList, 1, 17);
        style->setWidgetStyle(m_btnNew, 1, 1);
        style->setWidgetStyle(m_btnDelete, 1, 1);
        style->setWidgetStyle(m_btnEdit, 1, 1);
        style->setWidgetStyle(m_widthSpin, 1, 10);
        for (QComboBox *combo : {m_styleCombo, m_colourCombo, m_dataSetCombo, m_sourceCombo,
                                 m_quantityCombo, m_formatCombo, m_sortCombo})
            style->setWidgetStyle(combo, 1, 14);
        style->setWidgetStyle(m_btnOk, 1, 23);
        style->setWidgetStyle(m_btnCancel, 1, 24);
    }
    for (CSDLContainer *list : {m_fieldOrder, m_available, m_trash})
        list->m_area->updateContainer();
    resize(kWidth, kHeight);
    if (QWidget *window = parentWidget()) {
        window->setWindowTitle(CTranslate::t("Statistic Manager"));
        window->setMinimumSize(kWidth, kHeight);
        window->setMaximumSize(kWidth, kHeight);
    }
}

// Goes through the lists instead of following m_current, because a drop may have taken that chip
// away.
void CStatsDlg::clearSel()
{
    for (CSDLContainer *list : {m_fieldOrder, m_available, m_trash}) {
        for (CSDLItem *chip : list->m_area->sdlItems()) {
            if (chip->m_selected) {
                chip->m_selected = false;
                chip->update();
            }
        }
    }
    m_current = nullptr;
}

// item is compared and not dereferenced, so null, a chip that is gone or a catalogue chip simply
// leaves nothing selected.
void CStatsDlg::OnItemSelected(void *item)
{
    clearSel();
    for (CSDLContainer *list : {m_fieldOrder, m_trash}) {
        for (CSDLItem *chip : list->m_area->sdlItems()) {
            if (chip == item) {
                m_current = chip;
                chip->m_selected = true;
                chip->update();
            }
        }
    }
    updateFields();
}

// Loads the current chip into the controls; without one, name and width are disabled and the rest
// hidden. The data combos are disconnected meanwhile: setCurrentIndex(0) on the data set would
// otherwise store the first entry in the chip before its own field had been looked up. The
// remaining combos and the width stay connected and write back what they now show.
void CStatsDlg::updateFields()
{
    connectDataCombos(false);
    CSDLItem *chip = m_current;
    const QList<QWidget *> optional = {m_styleCombo, m_colourCombo, m_dataSetCombo, m_sourceCombo,
                                       m_quantityCombo, m_formatCombo, m_sortCombo, m_scriptEdit,
                                       m_btnEdit};
    if (!chip) {
        m_nameEdit->setEnabled(false);
        m_widthSpin->setEnabled(false);
        for (QWidget *w : optional)
            w->hide();
    } else {
        for (QWidget *w : optional)
            w->hide();
        {
            // clear() and the first added entry change the index; unblocked, slotChangedStyle()
            // would store -1 and then 0 as the chip's style before it is read below.
            const QSignalBlocker block(m_styleCombo);
            m_styleCombo->clear();
            m_styleCombo->addItems({QStringLiteral("2D"), QStringLiteral("3D")});
            if (chip->m_type == 0)
                m_styleCombo->addItems({QStringLiteral("2D-lines"), QStringLiteral("3D-lines")});
            // The index is the style number. Value rows have four styles, line and pie charts a
            // third one at index 2, bar charts just two.
            if (chip->m_kind == CStatsSettings::LineChart)
                m_styleCombo->addItem(QStringLiteral("2D Filled"));
            else if (chip->m_kind == CStatsSettings::PieChart)
                m_styleCombo->addItem(QStringLiteral("Toroid"));
        }
        m_styleCombo->show();
        m_styleCombo->setCurrentIndex(chip->m_style);
        m_sortCombo->setCurrentIndex(chip->m_sort);
        // A pie takes its colours per slice, so the colour combo stays hidden, the data set moves
        // up into its place at 162 and the quantity to 208. paintEvent() has to place the labels
        // to match.
        const bool pie = chip->m_kind == CStatsSettings::PieChart;
        if (pie) {
            m_dataSetCombo->move(400, 162);
            m_quantityCombo->move(400, 208);
        } else {
            m_dataSetCombo->move(400, 208);
            m_colourCombo->show();
            m_colourCombo->setCurrentIndex(chip->m_colour);
            m_quantityCombo->move(400, 300);
        }
        m_nameEdit->setEnabled(true);
        m_widthSpin->setEnabled(true);
        m_widthSpin->setValue(chip->m_width);
        m_widthSpin->show();
        m_dataSetCombo->setCurrentIndex(0);
        const int dataSet = m_dataSetCombo->findData(chip->m_dataField);
        if (dataSet >= 0)
            m_dataSetCombo->setCurrentIndex(dataSet);
        const int source = m_sourceCombo->findData(chip->m_sourceField);
        if (source >= 0)
            m_sourceCombo->setCurrentIndex(source);
        const int quantity = m_quantityCombo->findData(chip->m_quantityField);
        if (quantity >= 0)
            m_quantityCombo->setCurrentIndex(quantity);
        m_formatCombo->setCurrentIndex(chip->m_format);
        m_nameEdit->setText(chip->m_text);

        // The kind decides what appears: sums and averages need fields, formulas and scripts a
        // text, diagrams a data set. A value row of another kind is left with name, width, style
        // and colour.
        if (chip->m_kind == CStatsSettings::Summation || chip->m_kind == CStatsSettings::Average) {
            m_sourceCombo->show();
            m_quantityCombo->show();
            m_formatCombo->show();
        } else if (chip->m_kind == CStatsSettings::Formula || chip->m_kind == CStatsSettings::Script) {
            m_scriptEdit->setText(chip->m_script);
            m_scriptEdit->show();
            m_btnEdit->setEnabled(true);
            m_btnEdit->show();
            m_formatCombo->show();
        } else if (chip->m_type == 1) {
            m_quantityCombo->show();
            m_dataSetCombo->show();
            if (chip->m_kind == CStatsSettings::LineChart || chip->m_kind == CStatsSettings::BarChart)
                m_sortCombo->show();
        }
    }
    update();
    connectDataCombos(true);
}

// ---- Editing the current chip ----

void CStatsDlg::slotEnterTxt(const QString &text)
{
    // textEdited comes from typing alone, so the setText() calls here and in updateFields() do not
    // come back to this slot.
    if (!m_current)
        return;
    if (CStatsSettings::containsSeparator(text)) {
        CInfoDlgWin::showInfoMessageBox(
            CTranslate::t("Statistic Manager"),
            CTranslate::t("A name may not contain \"[NAM]\", \"[|]\" or \"[,]\"."), m_settings, this);
        // The chip keeps its name.
        if (m_current)
            m_nameEdit->setText(m_current->m_text);
        return;
    }
    m_current->m_text = text;
    slotPress();
    m_current->update();
}

void CStatsDlg::slotSetSpinBox(int value)
{
    // This slot and the combo slots below share one pattern: write the value into the chip, then
    // let slotPress() carry it on. For a chip in the trash the setting stays as it is, because
    // slotPress() reads the field order alone.
    if (!m_current)
        return;
    m_current->m_width = value;
    slotPress();
}

void CStatsDlg::slotChangedStyle(int index)
{
    if (!m_current)
        return;
    m_current->m_style = index;
    slotPress();
}

void CStatsDlg::OnCurrentIndex1Changed(int index)
{
    if (!m_current)
        return;
    m_current->m_colour = index;
    slotPress();
}

void CStatsDlg::slotOnComboSet1(int index)
{
    if (!m_current)
        return;
    m_current->m_dataField = m_dataSetCombo->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet2(int index)
{
    if (!m_current)
        return;
    m_current->m_sourceField = m_sourceCombo->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet3(int index)
{
    if (!m_current)
        return;
    m_current->m_quantityField = m_quantityCombo->itemData(index).toString();
    slotPress();
}

void CStatsDlg::slotOnComboSet4(int index)
{
    if (!m_current)
        return;
    m_current->m_format = index;
    slotPress();
}

void CStatsDlg::slotOnSort(int index)
{
    if (!m_current)
        return;
    m_current->m_sort = index;
    slotPress();
}

// The setting is rebuilt however the window was left. m_current is tested again because other
// events can run while the window is open.
void CStatsDlg::slotOnScriptEdit()
{
    if (!m_current)
        return;
    CScriptDlgWin *window = new CScriptDlgWin(m_file, m_settings, m_current, this);
    pkExecDialog(window);
    delete window;
    slotPress();
    if (m_current)
        m_scriptEdit->setText(m_current->m_script);
}

// Replaces the items of the current setting by the field-order chips in display order; this is how
// adding, moving, trashing and editing a chip all reach the setting. An empty list leaves the
// setting with no items.
void CStatsDlg::slotPress()
{
    statsSetting *setting = m_stats->calc.settings.currentSetting();
    if (setting) {
        setting->items.clear();
        for (CSDLItem *chip : m_fieldOrder->m_area->sdlItems())
            setting->items.append(chip->item());
    }
    // A computation that is running (a script lets the event loop run) sees
    // a copy; the recomputation waits until it ends.
    m_stats->clear();
    m_stats->updateStat();
    m_stats->repaint();
}

// ---- Settings ----

void CStatsDlg::slotSelectSetting(int row)
{
    // The old chip must be deselected while it still exists, as the chips are deleted below. The
    // setting being left needs no storing here: slotPress() has already copied its changes.
    if (m_current) {
        m_current->m_selected = false;
        m_current->update();
    }
    m_btnDelete->setEnabled(row != 0);
    CStatsSettings &statSettings = m_stats->calc.settings;
    if (statSettings.settings.isEmpty())
        return;
    statSettings.current = qBound(0, row, statSettings.settings.size() - 1);
    CSDLContainerWidget *order = m_fieldOrder->m_area;
    // sdlItems() returns a separate list, so the chips can be deleted while walking it. m_items
    // still holds their pointers and must be cleared straight after.
    for (CSDLItem *chip : order->sdlItems())
        delete chip;
    order->m_items.clear();
    loadField();
    initStyle();
    m_stats->clearCache(true);
    // Has to be null before updateFields(), which would otherwise read a deleted chip.
    m_current = nullptr;
    updateFields();
    m_stats->updateStat();
    m_stats->repaint();
}

// The name is read before the box is deleted, because the edit field belongs to the box's dialog.
// A result other than 0 ends without a new setting, and an empty name or one with a separator is
// refused with a message.
void CStatsDlg::slotAddSetting()
{
    const double s = m_settings && m_settings->textScale > 0 ? m_settings->textScale : 1.0;
    CInfoDlgWin *box = new CInfoDlgWin(m_settings, this, s, 400);
    CInfoDlg *dlg = box->m_dlg;
    dlg->m_label->setText(CTranslate::t("Enter new setting name"));
    dlg->m_label->setGeometry(dlg->m_label->x(), int(50 * s), int(380 * s), int(40 * s));
    QLineEdit *edit = new QLineEdit(dlg);
    edit->setGeometry(int(10 * s), int(90 * s), int(380 * s), int(22 * s));
    if (m_settings && m_settings->style)
        m_settings->style->setWidgetStyle(edit, 2, 10, s);
    box->setEnterAccepts(edit);
    const int result = box->run();
    const QString name = edit->text();
    delete box;
    if (result != 0)
        return;
    if (name.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("New setting"), CTranslate::t("Wrong name!"),
                                        m_settings, this);
        return;
    }
    if (CStatsSettings::containsSeparator(name)) {
        CInfoDlgWin::showInfoMessageBox(
            CTranslate::t("New setting"),
            CTranslate::t("A name may not contain \"[NAM]\", \"[|]\" or \"[,]\"."), m_settings, this);
        return;
    }
    CStatsSettings &statSettings = m_stats->calc.settings;
    const int count = statSettings.settings.size();
    // Row and setting are both appended at the end so that their indexes agree. The setting must
    // exist before setCurrentRow(), which calls slotSelectSetting() with the new row: with three
    // settings the new one gets index 3 and row 3.
    m_settingsList->addItem(name);
    m_stats->addNewSetting(name, count);
    m_settingsList->setCurrentRow(m_settingsList->count() - 1);
}

void CStatsDlg::slotDelSetting()
{
    const int answer = CInfoDlgWin::showAskMessageBox(
        CTranslate::t("Question"), CTranslate::t("Do you want to delete selected Setting?"),
        m_settings, this, nullptr);
    if (answer != 0)
        return;
    const int row = m_settingsList->currentRow();
    CStatsSettings &statSettings = m_stats->calc.settings;
    // The first setting stays: the list never becomes empty.
    if (row <= 0 || row >= statSettings.settings.size())
        return;
    // The setting goes before its row, because taking the row out can already call
    // slotSelectSetting(), which must find the shortened list. The last line then selects the row
    // that is current afterwards.
    statSettings.settings.removeAt(row);
    if (statSettings.current >= statSettings.settings.size())
        statSettings.current = statSettings.settings.size() - 1;
    delete m_settingsList->takeItem(row);
    slotSelectSetting(m_settingsList->currentRow());
}

// Saving has to come before closing: the destructor reloads the stored settings and would drop
// unsaved changes. The collection is marked as modified even if nothing was edited.
void CStatsDlg::OnOk()
{
    m_stats->saveItemsDiagram();
    if (m_file)
        m_file->local.modified = true;
    closeWindow();
}

// The reload undoes the edits, and recomputing makes the panel show the stored settings again.
void CStatsDlg::OnExit()
{
    m_stats->loadItemsDiagram();
    m_stats->updateStat();
    closeWindow();
}

void CStatsDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

// ---- Look ----

void CStatsDlg::paintEvent(QPaintEvent *)
{
    // A label stands 19 pixels above its control, for instance at 97 for the style combo at 116.
    // isVisibleTo() answers for the control itself even while the dialog is not on screen.
    QPainter painter(this);
    if (!m_settings || !m_settings->style)
        return;
    CAppStyle *style = m_settings->style;
    style->drawMainDlg(painter, this, 1, false);
    style->setTextStyle(painter, 1);
    const auto centred = [&](const QRect &r, const char *text) {
        painter.drawText(r, Qt::AlignCenter, CTranslate::t(text));
    };
    const auto left = [&](int y, const char *text) {
        painter.drawText(QRect(400, y, 150, 20), Qt::AlignLeft | Qt::AlignVCenter, CTranslate::t(text));
    };
    centred(QRect(20, 5, 160, 20), "Field order");
    centred(QRect(210, 5, 160, 20), "Available fields");
    centred(QRect(210, 335, 160, 20), "Trash");
    centred(QRect(20, 335, 160, 20), "Settings");
    left(5, "Name");
    left(51, "Width");
    const bool pie = m_current && m_current->m_kind == CStatsSettings::PieChart;
    if (m_styleCombo->isVisibleTo(this))
        left(97, "Style");
    if (m_colourCombo->isVisibleTo(this))
        left(143, "Color");
    if (m_dataSetCombo->isVisibleTo(this))
        left(m_colourCombo->isVisibleTo(this) ? 189 : 143, "Data Set");
    if (m_sourceCombo->isVisibleTo(this))
        left(189, "Source field");
    if (m_quantityCombo->isVisibleTo(this) && m_current)
        left(pie ? 189 : 281, "Quantity field");
    if (m_formatCombo->isVisibleTo(this))
        left(235, "Output format");
    if (m_scriptEdit->isVisibleTo(this))
        left(189, "Script");
    if (m_sortCombo->isVisibleTo(this))
        left(235, "Sorting");
}

void CStatsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

// The top 28 pixel rows start a drag of the window, but the mouse is grabbed on any press and let
// go again on release.
void CStatsDlg::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->pos();
    if (event->pos().y() <= 27)
        m_dragging = true;
    grabMouse();
}

void CStatsDlg::mouseMoveEvent(QMouseEvent *event)
{
    // Positions are relative to the dialog, which moves with its window, so the press point stays
    // the reference: pressed at 100, 10 and now at 110, 14, the window moves by 10, 4 and the
    // pointer is back over the press point.
    if (!m_dragging || event->pos() == m_pressPos)
        return;
    if (QWidget *window = parentWidget())
        window->move(window->pos() + (event->pos() - m_pressPos));
}

void CStatsDlg::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    releaseMouse();
}
