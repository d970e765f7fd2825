/*
 * Lets the user choose how a CSV file is separated and encoded. The constructor fills two boxes
 * whose item data can differ from the shown text, lays everything out at scale 1 and ends in
 * initStyle, which styles, scales and places the window. delimiter() and encoding() return the
 * item data of the current entries. m_accepted stays 0 unless OnOk ran, so it tells a confirmed
 * choice from a window that was just closed.
 */
#include "dialogs/csvtransferdlg.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "dialogs/dialogwindow.h"
#include "dialogs/settingsdlg.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 400;
const int kHeight = 120;
}

CCSVTransferDlg::CCSVTransferDlg(CDataFile *data, CAppSettings *settings, QWidget *parent,
                                 int mode)
    : QWidget(parent),
      m_mode(mode),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_data(data),
      m_accepted(0),
      m_scale(dialogTextScale(settings))
{
    m_okButton = new QPushButton(CTranslate::t("Ok"), this);
    m_okButton->resize(80, 20);
    connect(m_okButton, &QPushButton::clicked, this, &CCSVTransferDlg::OnOk);
    m_cancelButton = new QPushButton(CTranslate::t("Cancel"), this);
    m_cancelButton->resize(80, 20);
    connect(m_cancelButton, &QPushButton::clicked, this, &CCSVTransferDlg::OnExit);

    m_delimiterBox = new QComboBox(this);
    m_delimiterBox->resize(250, 22);
    // Added first, so the box starts on it in import mode. delimiter() then returns the word Auto,
    // which callers must tell apart from a real separator.
    if (m_mode == 1)
        m_delimiterBox->addItem(CTranslate::t("Auto"), QStringLiteral("Auto"));
    m_delimiterBox->addItem(QStringLiteral(","), QStringLiteral(","));
    m_delimiterBox->addItem(QStringLiteral(";"), QStringLiteral(";"));
    // The box shows the word Tab, but the item data is the tab character itself.
    m_delimiterBox->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));

    m_encodingBox = new QComboBox(this);
    m_encodingBox->resize(250, 22);
    for (const char *name : {"UTF-8", "UTF-16", "UTF-16BE", "UTF-16LE"})
        m_encodingBox->addItem(QString::fromLatin1(name), QString::fromLatin1(name));
    // Code page 1251 is shown as ANSI(Windows-1251), while encoding() returns Windows-1251 for it.
    for (int page = 1251; page <= 1258; ++page)
        m_encodingBox->addItem(QStringLiteral("ANSI(Windows-%1)").arg(page),
                               QStringLiteral("Windows-%1").arg(page));

    m_delimiterLabel = new QLabel(CTranslate::t("Delimiter"), this);
    m_delimiterLabel->resize(150, 22);
    m_encodingLabel = new QLabel(CTranslate::t("Encoding"), this);
    m_encodingLabel->resize(150, 22);

    // Laid out at scale 1; initStyle scales the whole window.
    m_delimiterLabel->move(25, 15);
    m_delimiterBox->move(130, 15);
    m_encodingLabel->move(25, 45);
    m_encodingBox->move(130, 45);
    m_okButton->move(220, kHeight - 30);
    m_cancelButton->move(310, kHeight - 30);
    // Must come last: it works on the buttons, labels and boxes made above and scales them from
    // the positions just set.
    initStyle();
}

void CCSVTransferDlg::initStyle()
{
    // The window follows the text scale: its sheets size the text, its
    // widgets grow by the same factor.
    const double s = m_scale;
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 5, 0, s);
        style->setWidgetStyle(m_okButton, 5, 23, s);
        style->setWidgetStyle(m_cancelButton, 5, 24, s);
        style->setWidgetStyle(m_delimiterLabel, 5, 9, s);
        style->setWidgetStyle(m_encodingLabel, 5, 9, s);
        style->setWidgetStyle(m_delimiterBox, 5, 14, s);
        style->setWidgetStyle(m_encodingBox, 5, 14, s);
    }
    setDialogEndButtons(this, {m_okButton, m_cancelButton});
    const QSize shown = scaleDialogWindow(this, CTranslate::t(m_mode == 1 ? "Import" : "Export"), kWidth, kHeight, s);
    // Placed by the size after scaling, since 400 by 120 holds only at scale 1.
    if (QWidget *window = dialogWindowOf(this))
        CSettingsDlg::placeWindow(window, shown.width(), shown.height());
}

QString CCSVTransferDlg::delimiter() const
{
    return m_delimiterBox->currentData().toString();
}

QString CCSVTransferDlg::encoding() const
{
    return m_encodingBox->currentData().toString();
}

// Sets the flag before closing, so it is already 1 when the opener gets control back.
void CCSVTransferDlg::OnOk()
{
    m_accepted = 1;
    if (QWidget *window = dialogWindowOf(this))
        window->close();
}

// Closes with m_accepted still 0, the same outcome as closing the window directly.
void CCSVTransferDlg::OnExit()
{
    if (QWidget *window = dialogWindowOf(this))
        window->close();
}

void CCSVTransferDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CCSVTransferDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
