/*
 * Edits the currency, number format and date format settings of one collection. The constructor
 * copies the stored values into four boxes, and nothing is written back until OnOk, so leaving by
 * OnExit keeps the collection as it was. Position and number format are stored as box indexes, the
 * currency as free text and the date as a format string looked up by index. The order of the box
 * entries is therefore part of the stored data's meaning.
 */
#include "dialogs/cursettingsdlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/settingsdlg.h"
#include "settings/translate.h"

namespace {
const int kWidth = 400;
const int kHeight = 190;

QComboBox *newCombo(QWidget *parent, int y)
{
    QComboBox *combo = new QComboBox(parent);
    combo->setGeometry(130, y, 250, 22);
    return combo;
}

QLabel *newLabel(QWidget *parent, const QString &text, int y)
{
    QLabel *label = new QLabel(text, parent);
    label->setGeometry(25, y, 150, 22);
    return label;
}

// The first max characters, without splitting a surrogate pair.
QString cutText(const QString &text, int max)
{
    if (text.size() <= max)
        return text;
    // With max 16, a high surrogate at index 15 has its partner at index 16, outside the cut, so
    // only 15 characters are kept rather than half a character.
    int n = max;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}
}

CCurSettingsDlg::CCurSettingsDlg(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_file(file),
      m_result(0)
{
    m_okButton = new QPushButton(CTranslate::t("Ok"), this);
    m_okButton->resize(80, 20);
    connect(m_okButton, &QPushButton::clicked, this, &CCurSettingsDlg::OnOk);
    m_cancelButton = new QPushButton(CTranslate::t("Cancel"), this);
    m_cancelButton->resize(80, 20);
    connect(m_cancelButton, &QPushButton::clicked, this, &CCurSettingsDlg::OnExit);

    m_positionCombo = newCombo(this, 15);
    // The index is what gets stored in currencyPos: 0 hidden, 1 left, 2 right. New entries belong
    // at the end, or existing collections change their meaning.
    m_positionCombo->addItem(CTranslate::t("Hidden"));
    m_positionCombo->addItem(CTranslate::t("Left"));
    m_positionCombo->addItem(CTranslate::t("Right"));

    m_formatCombo = newCombo(this, 45);
    m_formatCombo->addItem(CTranslate::t("Float") + QStringLiteral(" (12.3)"));
    m_formatCombo->addItem(CTranslate::t("Fixed") + QStringLiteral(" (12.30)"));

    m_currencyCombo = newCombo(this, 75);
    // Editable, so the entries are only suggestions; any text can be typed and is cut to length in
    // OnOk.
    m_currencyCombo->setEditable(true);
    m_currencyCombo->addItems({QStringLiteral("$"), QString(QChar(0x20AC)), QString(QChar(0x00A3)),
                               QString(QChar(0x00A5)), QStringLiteral("Fr"),
                               QStringLiteral("USD"), QStringLiteral("EUR"),
                               QStringLiteral("GBP"), QStringLiteral("CAD"),
                               QStringLiteral("AUD"), QStringLiteral("JPY"),
                               QStringLiteral("CHF")});

    m_dateCombo = newCombo(this, 105);
    m_dateCombo->setEditable(false);
    // The two lists run in parallel: entry i of the titles is shown and entry i of the formats is
    // stored. Index 1 shows DD/MM/YYYY and stores dd/MM/yyyy. Both must be changed together and
    // kept in the same order.
    m_dateFormats << QStringLiteral("MM/dd/yyyy") << QStringLiteral("dd/MM/yyyy")
                  << QStringLiteral("yyyy/MM/dd") << QStringLiteral("yyyy/dd/MM");
    m_dateFormatTitles << QStringLiteral("MM/DD/YYYY") << QStringLiteral("DD/MM/YYYY")
                       << QStringLiteral("YYYY/MM/DD") << QStringLiteral("YYYY/DD/MM");
    m_dateCombo->addItems(m_dateFormatTitles);

    m_positionLabel = newLabel(this, CTranslate::t("Position"), 15);
    m_formatLabel = newLabel(this, CTranslate::t("Format"), 45);
    m_currencyLabel = newLabel(this, CTranslate::t("Currency"), 75);
    m_dateLabel = newLabel(this, CTranslate::t("Date Format"), 105);

    if (file) {
        const CDataFile::sDocSettings &doc = file->doc.docSettings;
        m_currencyCombo->setEditText(doc.currency);
        // A value outside the choices leaves the box without a selection.
        m_formatCombo->setCurrentIndex(doc.numberFormat >= 0 ? doc.numberFormat : -1);
        m_positionCombo->setCurrentIndex(doc.currencyPos >= 0 ? doc.currencyPos : -1);
        // indexOf gives -1 for a format not in the list, which also leaves this box without a
        // selection.
        m_dateCombo->setCurrentIndex(m_dateFormats.indexOf(doc.dateFormat));
    }

    initStyle();

    // Read after initStyle, which resizes the widget; at a height of 190 the buttons sit at y 160.
    const int H = height();
    m_okButton->move(220, H - 30);
    m_cancelButton->move(310, H - 30);
}

void CCurSettingsDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 5, 0);
        style->setWidgetStyle(m_okButton, 5, 23);
        style->setWidgetStyle(m_cancelButton, 5, 24);
        for (QLabel *label : {m_positionLabel, m_formatLabel, m_currencyLabel, m_dateLabel})
            style->setWidgetStyle(label, 5, 9);
        for (QComboBox *combo : {m_positionCombo, m_formatCombo, m_currencyCombo, m_dateCombo})
            style->setWidgetStyle(combo, 5, 14);
    }
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Currency, Date Settings"), kWidth, kHeight);
    CSettingsDlg::placeWindow(window, kWidth, kHeight);
}

// The parent is the dialog window; without one there is nothing to close.
void CCurSettingsDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

// Writes all four settings, changed or not, and reports 1 even when there is no file to write to.
void CCurSettingsDlg::OnOk()
{
    if (m_file) {
        CDataFile::sDocSettings &doc = m_file->doc.docSettings;
        doc.currency = cutText(m_currencyCombo->currentText(), MaxCurrencyLength);
        if (doc.currency.isNull())
            doc.currency = QString(""); // empty, not null, in the file
        // A box without a selection has index -1, which is stored as 0. A stored value outside the
        // choices is thus replaced by the first choice once the user presses OK.
        doc.numberFormat = qMax(0, m_formatCombo->currentIndex());
        doc.currencyPos = qMax(0, m_positionCombo->currentIndex());
        const int date = m_dateCombo->currentIndex();
        // The date follows the same rule: no selection stores the first format, MM/dd/yyyy.
        doc.dateFormat = m_dateFormats.value(date >= 0 ? date : 0);
    }
    m_result = 1;
    closeWindow();
}

void CCurSettingsDlg::OnExit()
{
    closeWindow();
}

void CCurSettingsDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CCurSettingsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
