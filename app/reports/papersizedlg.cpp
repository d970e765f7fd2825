/*
 * Edits a name and a page or card size, typed in inches or millimetres and kept in inches. The
 * paper list, orientation, units and size fields depend on each other, so a slot that changes its
 * neighbours cuts the connections with disconnectFields, writes, and restores them with
 * connectFields; otherwise one change would set off the next. In the card look those slots return
 * at once. Typed text stays in the fields until OnOk converts and limits it into m_width and
 * m_height, so these hold the preset size until then.
 */
#include "reports/papersizedlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QtMath>

#include "dialogs/dialogwindow.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 400;
const int kHeight = 230;
const int kCardHeight = 200;
const double kMmPerInch = 25.4;
// Four quarter millimetres to each of the 25.4 mm in an inch.
const double kQmmPerInch = 101.6;
// Must exceed the rounding of the fields to two decimals. A4 is 210 mm or 8.2677 inches and is
// shown as 8.27, off by 0.0023, which still counts as equal.
const double kMatchTolerance = 0.02; // inch
const double kMinInches = 0.1;
const double kMaxInches = 50;

// Writes a decimal point whatever the locale, the form fieldNumber can read back.
QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

// Unit 1 is millimetres, so 210 becomes about 8.27; other units pass through as inches.
double toInches(double value, int unit)
{
    return unit == 1 ? value / kMmPerInch : value;
}

bool matches(double w, double h, double entryW, double entryH)
{
    return qAbs(w - entryW) < kMatchTolerance && qAbs(h - entryH) < kMatchTolerance;
}
}

// Builds one of three looks: page, block or card. The table is filled before the combo, so that a
// combo index is also an index into m_pageSizes. The starting indexes are set before
// connectFields, so no slot converts or swaps anything yet. The title is chosen before initStyle,
// which hands it to the window.
CPaperSizeDlg::CPaperSizeDlg(CAppSettings *settings, QWidget *parent, bool block, int mode)
    : QWidget(parent),
      m_settings(settings),
      m_mode(mode),
      m_block(block),
      m_result(-1),
      m_units(0),
      m_width(block ? 3 : 8.5),
      m_height(block ? 2 : 11),
      m_sequence(0),
      m_seqCombo(nullptr)
{
    const bool card = mode == 1;
    m_okButton = newDialogButton(CTranslate::t("Ok"), this);
    m_okButton->resize(80, 20);
    m_cancelButton = newDialogButton(CTranslate::t("Cancel"), this);
    m_cancelButton->resize(80, 20);

    fillPaperTable();

    m_titleLabel = new QLabel(CTranslate::t("Title"), this);
    m_nameEdit = new QLineEdit(CTranslate::t("Untitled"), this);
    m_sizeLabel = new QLabel(card ? CTranslate::t("Card Size")
                                  : block ? CTranslate::t("Size") : CTranslate::t("Paper size"),
                             this);
    m_widthEdit = new QLineEdit(block ? QStringLiteral("3") : QStringLiteral("8.5"), this);
    m_heightEdit = new QLineEdit(block ? QStringLiteral("2") : QStringLiteral("11"), this);
    m_xLabel = new QLabel(QStringLiteral("X"), this);
    m_xLabel->setAlignment(Qt::AlignCenter);

    m_paperCombo = new QComboBox(this);
    for (const SPageSizes &entry : qAsConst(m_pageSizes))
        m_paperCombo->addItem(entry.name);
    m_paperCombo->setCurrentIndex(0);
    m_orientationCombo = new QComboBox(this);
    m_orientationCombo->addItem(CTranslate::t("Vertical"));
    m_orientationCombo->addItem(CTranslate::t("Horizontal"));
    m_unitsCombo = new QComboBox(this);
    m_unitsCombo->addItem(CTranslate::t("inches"));
    m_unitsCombo->addItem(CTranslate::t("mm"));
    if (card) {
        m_paperCombo->hide();
        m_orientationCombo->setCurrentIndex(1);
        m_orientationCombo->hide();
        // Card sizes count as millimetres. m_units stays 0 here because the slot is not connected
        // yet; OnOk and selPaperCombo therefore take the unit from the combo.
        m_unitsCombo->setCurrentIndex(1);
        m_unitsCombo->hide();
    } else if (block) {
        m_paperCombo->hide();
        m_orientationCombo->hide();
    }

    // Blocks and cards have no paper row, so their size row moves up from 125 to 90 to take its
    // place.
    const int sizeY = (block || card) ? 90 : 125;
    m_titleLabel->setGeometry(10, 20, 100, 20);
    m_nameEdit->setGeometry(10, 40, 380, 25);
    m_sizeLabel->setGeometry(10, 70, 100, 20);
    m_paperCombo->setGeometry(10, 90, 250, 25);
    m_orientationCombo->setGeometry(265, 90, 125, 25);
    m_widthEdit->setGeometry(10, sizeY, 80, 25);
    m_xLabel->setGeometry(95, (block || card) ? 90 : 130, 20, 20);
    m_heightEdit->setGeometry(110, sizeY, 80, 25);
    m_unitsCombo->setGeometry(200, sizeY, 120, 25);

    connect(m_okButton, &QPushButton::clicked, this, &CPaperSizeDlg::OnOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CPaperSizeDlg::OnCancel);
    connectFields();

    m_title = card ? CTranslate::t("Card Properties")
                   : block ? CTranslate::t("Properties") : CTranslate::t("Report Properties");
    initStyle();
}

void CPaperSizeDlg::fillPaperTable()
{
    auto paper = [](const QString &name, double w, double h, int unit) {
        SPageSizes entry;
        entry.name = name;
        entry.width = w;
        entry.height = h;
        entry.unit = unit;
        entry.custom = false;
        return entry;
    };
    // The Custom entry and the blank separators keep the default custom = true, which marks them
    // as having no size of their own.
    SPageSizes custom;
    custom.name = CTranslate::t("Custom");
    const SPageSizes blank;
    m_pageSizes = {custom,
                   blank,
                   paper(QStringLiteral("Letter (8.5\" x 11\")"), 8.5, 11, 0),
                   paper(QStringLiteral("Legal (8.5\" x 14\")"), 8.5, 14, 0),
                   paper(QStringLiteral("Junior Legal (8\" x 5\")"), 8, 5, 0),
                   paper(QStringLiteral("Ledger (17\" x 11\")"), 17, 11, 0),
                   paper(QStringLiteral("Tabloid (11\" x 17\")"), 11, 17, 0),
                   blank,
                   paper(QStringLiteral("A3 (297mm x 420mm)"), 297, 420, 1),
                   paper(QStringLiteral("A4 (210mm x 297mm)"), 210, 297, 1),
                   paper(QStringLiteral("A5 (148.5mm x 210mm)"), 148.5, 210, 1),
                   paper(QStringLiteral("A6 (105mm x 148.5mm)"), 105, 148.5, 1)};
}

// Unique connections make a repeated call harmless: a slot still runs once per signal, even if the
// fields were already connected.
void CPaperSizeDlg::connectFields()
{
    connect(m_paperCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CPaperSizeDlg::OnPSCombo, Qt::UniqueConnection);
    connect(m_widthEdit, &QLineEdit::editingFinished, this, &CPaperSizeDlg::OnTextChanged,
            Qt::UniqueConnection);
    connect(m_heightEdit, &QLineEdit::editingFinished, this, &CPaperSizeDlg::OnTextChanged,
            Qt::UniqueConnection);
    connect(m_orientationCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CPaperSizeDlg::OnOrientationCombo, Qt::UniqueConnection);
    connect(m_unitsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CPaperSizeDlg::OnUnitsCombo, Qt::UniqueConnection);
}

// Drops all connections from these five widgets to this dialog, but not those of the Ok and Cancel
// buttons.
void CPaperSizeDlg::disconnectFields()
{
    disconnect(m_paperCombo, nullptr, this, nullptr);
    disconnect(m_widthEdit, nullptr, this, nullptr);
    disconnect(m_heightEdit, nullptr, this, nullptr);
    disconnect(m_orientationCombo, nullptr, this, nullptr);
    disconnect(m_unitsCombo, nullptr, this, nullptr);
}

double CPaperSizeDlg::fieldNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && qIsFinite(value) ? value : 0;
}

// "All", "12abc" and "-3" give 0, "7" gives 7 and "200000" gives 100000. Twenty nines overflow
// toLongLong, but the pattern recognises them as digits and they give 100000 too.
int CPaperSizeDlg::sequenceFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    qlonglong value = trimmed.toLongLong(&ok);
    // Digits beyond the range of a number are still "above the limit".
    if (!ok && QRegularExpression(QStringLiteral("^\\+?\\d+$")).match(trimmed).hasMatch())
        value = MaxSequence;
    else if (!ok)
        value = 0;
    if (value > MaxSequence)
        value = MaxSequence;
    return value < 1 ? 0 : int(value);
}

void CPaperSizeDlg::setFieldsEnabled(bool on)
{
    m_widthEdit->setEnabled(on);
    m_heightEdit->setEnabled(on);
    m_unitsCombo->setEnabled(on);
}

void CPaperSizeDlg::setFields(double width, double height)
{
    m_widthEdit->setText(twoDecimals(width));
    m_heightEdit->setText(twoDecimals(height));
}

// Applies a chosen paper entry: its unit, size and natural orientation, so Ledger (17 x 11)
// switches to Horizontal. m_units is set along with the combo, because the units slot is
// disconnected and cannot do it. Custom keeps the present numbers and unlocks the fields.
void CPaperSizeDlg::OnPSCombo(int index)
{
    if (m_mode == 1)
        return;
    disconnectFields();
    if (index < 0) {
        setFieldsEnabled(false);
    } else if (index >= m_pageSizes.size() || m_pageSizes.at(index).custom) {
        // A separator leads back to Custom. The slots are disconnected, so this does not call
        // OnPSCombo again.
        m_paperCombo->setCurrentIndex(0);
        setFieldsEnabled(true);
    } else {
        const SPageSizes &entry = m_pageSizes.at(index);
        m_units = entry.unit;
        m_unitsCombo->setCurrentIndex(entry.unit);
        setFields(entry.width, entry.height);
        m_orientationCombo->setCurrentIndex(entry.width > entry.height ? 1 : 0);
        // The block look hides the paper list: its size stays editable there.
        setFieldsEnabled(m_block);
    }
    applyOrientationRule();
    connectFields();
}

// Runs when editing finishes rather than at each keystroke, so width and height do not swap while
// a number is being typed.
void CPaperSizeDlg::OnTextChanged()
{
    OnOrientationCombo(m_orientationCombo->currentIndex());
}

void CPaperSizeDlg::OnOrientationCombo(int)
{
    if (m_mode == 1)
        return;
    disconnectFields();
    applyOrientationRule();
    connectFields();
}

void CPaperSizeDlg::applyOrientationRule()
{
    // Hidden in the block and card looks, and before the window is shown.
    if (!m_orientationCombo->isVisible())
        return;
    const double w = fieldNumber(m_widthEdit->text());
    const double h = fieldNumber(m_heightEdit->text());
    const bool horizontal = m_orientationCombo->currentIndex() == 1;
    // Vertical with 11 x 8.5 becomes 8.5 x 11; equal sides never swap. The texts are exchanged,
    // not the parsed numbers, so the typed form survives.
    if ((horizontal && h > w) || (!horizontal && w > h)) {
        const QString widthText = m_widthEdit->text();
        m_widthEdit->setText(m_heightEdit->text());
        m_heightEdit->setText(widthText);
    }
}

// Converts the fields to the new unit: 8.5 inches become 215.90 mm. m_units tells which unit the
// fields are in now, and the comparison with it keeps them from being converted twice.
void CPaperSizeDlg::OnUnitsCombo(int index)
{
    if (m_mode == 1 || index == m_units || index < 0)
        return;
    disconnectFields();
    m_units = index;
    const double factor = index == 1 ? kMmPerInch : 1 / kMmPerInch;
    setFields(fieldNumber(m_widthEdit->text()) * factor,
              fieldNumber(m_heightEdit->text()) * factor);
    connectFields();
}

// Looks for the fields' size first as listed, then turned. Both passes are needed: 11 x 17 is
// Tabloid, but a single pass accepting either way would stop at Ledger (17 x 11), which comes
// earlier. 11 x 8.5 fits nothing in the first pass and finds Letter in the second. Without a match
// nothing changes.
void CPaperSizeDlg::selPaperCombo()
{
    m_units = m_unitsCombo->currentIndex();
    const double w = toInches(fieldNumber(m_widthEdit->text()), m_units);
    const double h = toInches(fieldNumber(m_heightEdit->text()), m_units);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_pageSizes.size(); ++i) {
            const SPageSizes &entry = m_pageSizes.at(i);
            if (entry.custom)
                continue;
            const double ew = toInches(entry.width, entry.unit);
            const double eh = toInches(entry.height, entry.unit);
            if (pass == 0 ? !matches(w, h, ew, eh) : !matches(w, h, eh, ew))
                continue;
            // A changed index runs OnPSCombo, which writes the entry's own size and reconnects the
            // slots. That is why the turned case below has to disconnect again before it swaps the
            // numbers.
            m_paperCombo->setCurrentIndex(i);
            if (pass == 0) {
                m_orientationCombo->setCurrentIndex(0);
                return;
            }
            // Found turned: the fields keep the opener's orientation, so an
            // unchanged OK gives back the page as it was.
            disconnectFields();
            m_units = entry.unit;
            m_unitsCombo->setCurrentIndex(entry.unit);
            setFields(entry.height, entry.width);
            m_orientationCombo->setCurrentIndex(entry.height > entry.width ? 1 : 0);
            connectFields();
            return;
        }
    }
}

// Works once per dialog. m_sequence must be set beforehand, since it chooses the starting text:
// below 1 shows "All", other values appear as numbers, even beyond the ten listed.
void CPaperSizeDlg::addSeqCombo()
{
    if (m_seqCombo)
        return;
    m_seqCombo = new QComboBox(this);
    m_seqCombo->setEditable(true);
    m_seqCombo->addItem(CTranslate::t("All"));
    for (int i = 1; i <= 10; ++i)
        m_seqCombo->addItem(QString::number(i));
    m_seqCombo->setGeometry(10, 90, 200, 25);
    // The combo is created after initStyle has run, so it gets its style here.
    if (m_settings && m_settings->style)
        m_settings->style->setWidgetStyle(m_seqCombo, 2, 14);
    m_sizeLabel->setText(CTranslate::t("Pages"));
    m_widthEdit->hide();
    m_heightEdit->hide();
    m_unitsCombo->hide();
    m_xLabel->hide();
    if (m_sequence < 1)
        m_seqCombo->setCurrentIndex(0);
    else
        m_seqCombo->setEditText(QString::number(m_sequence));
    // Qt keeps a child added to a visible parent hidden until it is shown explicitly.
    m_seqCombo->show();
}

// The unit is switched before the fields are written: a conversion set off by the combo would
// otherwise alter the new numbers. 840 quarter millimetres appear as 8.27.
void CPaperSizeDlg::setPageSize(double widthQmm, double heightQmm)
{
    m_unitsCombo->setCurrentIndex(0);
    m_units = 0;
    setFields(widthQmm / kQmmPerInch, heightQmm / kQmmPerInch);
}

// Reads the stored width, not the field, so before OnOk it gives the preset: 8.5 inches, or 863.6.
double CPaperSizeDlg::pageWidthQmm() const
{
    return m_width * kQmmPerInch;
}

double CPaperSizeDlg::pageHeightQmm() const
{
    return m_height * kQmmPerInch;
}

void CPaperSizeDlg::OnOk()
{
    // The combo is the authority on the unit, since in the card look m_units is not kept up to
    // date.
    m_units = m_unitsCombo->currentIndex();
    m_width = toInches(fieldNumber(m_widthEdit->text()), m_units);
    m_height = toInches(fieldNumber(m_heightEdit->text()), m_units);
    // Keeps each side between 0.1 and 50 inches. Text that is no number counts as 0 and ends as
    // 0.1; 1500 mm is about 59 inches and ends as 50.
    m_width = qBound(kMinInches, m_width, kMaxInches);
    m_height = qBound(kMinInches, m_height, kMaxInches);
    if (m_seqCombo)
        m_sequence = sequenceFromText(m_seqCombo->currentText());
    m_result = 0;
    closeWindow();
}

// Leaves m_result at -1, which tells the opener to ignore the fields.
void CPaperSizeDlg::OnCancel()
{
    closeWindow();
}

void CPaperSizeDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CPaperSizeDlg::initStyle()
{
    const int h = m_mode == 1 ? kCardHeight : kHeight;
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 2, 0);
        style->setWidgetStyle(m_okButton, 2, 1);
        style->setWidgetStyle(m_cancelButton, 2, 1);
        for (QLineEdit *edit : {m_nameEdit, m_widthEdit, m_heightEdit})
            style->setWidgetStyle(edit, 2, 10);
        for (QComboBox *combo : {m_paperCombo, m_orientationCombo, m_unitsCombo})
            style->setWidgetStyle(combo, 2, 14);
        for (QLabel *label : {m_titleLabel, m_sizeLabel, m_xLabel})
            style->setWidgetStyle(label, 2, 9);
    }
    resize(kWidth, h);
    if (QWidget *window = parentWidget()) {
        fixDialogWindow(window, m_title, kWidth, h);
        centreDialogWindow(window, kWidth, h);
    }
    // Placed after the resize because the positions derive from it: at width 400 Cancel starts at
    // 110 and Ok at 210, with 20 between the two 80-wide buttons.
    m_cancelButton->move(width() / 2 - 90, height() - 30);
    m_okButton->move(width() / 2 + 10, height() - 30);
}

void CPaperSizeDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 2, false);
}

void CPaperSizeDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
