/*
 * Offers six kinds of report as picture buttons in two captioned rows and records which one was
 * picked. Each slot passes its code to choose, which stores it in m_result and closes the window;
 * m_result stays -1 when the window is closed without a choice. The constructor places the buttons
 * at scale 1, then initStyle enlarges the window and its contents by m_scale, and painting uses
 * the same factor for the captions.
 */
#include "reports/reportdlg.h"

#include <QIcon>
#include <QPainter>
#include <QToolButton>

#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 544;
const int kHeight = 342;
const int kDialogId = 1;
const int kIconSize = 64;
}

CReportDlg::CReportDlg(CDataFile *file, CAppSettings *settings, QWidget *parent,
                       const QSet<int> &available)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_dataFile(file),
      m_result(-1),
      m_scale(dialogTextScale(settings))
{
    const QString lineBreak = QStringLiteral("\r\n");
    m_btnAdvanced = addButton(CTranslate::t("Advanced Report"), "rep-adv.png", &CReportDlg::OnAdvReport);
    m_btnChecklist = addButton(CTranslate::t("Checklist Wizard"), "rep-wiz-list.png",
                               &CReportDlg::OnContentList);
    m_btnCards = addButton(CTranslate::t("Cards Wizard"), "rep-wiz-card.png", &CReportDlg::OnCards);
    m_btnPdf = addButton(CTranslate::t("PDF List Report"), "rep-pdf.png", &CReportDlg::OnPDF);
    // Two-line captions are translated line by line.
    m_btnFull = addButton(CTranslate::t("Full report") + lineBreak + CTranslate::t("for all visible items"),
                          "rep-pdf-full.png", &CReportDlg::OnFullReport);
    m_btnHtml = addButton(CTranslate::t("HTML Report") + lineBreak + CTranslate::t("browsable collection"),
                          "rep-html.png", &CReportDlg::OnHTML);
    // The result of button is used unchecked here and in initStyle, so the codes from PdfTable to
    // CardsWizard must run without gaps, each with a case in button. A code without one would give
    // a null pointer.
    for (int code = PdfTable; code <= CardsWizard; ++code)
        button(code)->setEnabled(available.contains(code));

    // Laid out at scale 1; initStyle scales the whole window.
    const int columns[] = {16, 192, 368};
    QToolButton *const firstRow[] = {m_btnAdvanced, m_btnChecklist, m_btnCards};
    QToolButton *const secondRow[] = {m_btnPdf, m_btnFull, m_btnHtml};
    for (int i = 0; i < 3; ++i) {
        firstRow[i]->move(columns[i], kHeight - 310);
        secondRow[i]->move(columns[i], kHeight - 143);
    }
    initStyle();
}

QToolButton *CReportDlg::addButton(const QString &caption, const char *icon, void (CReportDlg::*slot)())
{
    QToolButton *button = new QToolButton(this);
    button->setFixedSize(160, 128);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setText(caption);
    // The picture is requested at its final size, 96 pixels at scale 1.5, although the button's
    // icon size stays 64 until initStyle raises it to match.
    if (m_settings)
        button->setIcon(dialogIcon(m_settings->imagesFolder + QLatin1String(icon), qRound(kIconSize * m_scale)));
    connect(button, &QToolButton::clicked, this, slot);
    return button;
}

QToolButton *CReportDlg::button(int code) const
{
    switch (code) {
    case PdfTable: return m_btnPdf;
    case HtmlSite: return m_btnHtml;
    case ReportManager: return m_btnAdvanced;
    case ItemPages: return m_btnFull;
    case ChecklistWizard: return m_btnChecklist;
    case CardsWizard: return m_btnCards;
    default: return nullptr;
    }
}

void CReportDlg::initStyle()
{
    // The hub follows the text scale: its sheets size the captions, its
    // buttons and their pictures grow by the same factor.
    const double s = m_scale;
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, kDialogId, 0, s);
        for (int code = PdfTable; code <= CardsWizard; ++code)
            style->setWidgetStyle(button(code), kDialogId, 1, s);
    }
    const int icon = qRound(kIconSize * s);
    for (int code = PdfTable; code <= CardsWizard; ++code)
        button(code)->setIconSize(QSize(icon, icon));
    // Centring uses the size returned here, not kWidth and kHeight, because the window may have
    // grown with the scale.
    const QSize shown = scaleDialogWindow(this, CTranslate::t("Report manager"), kWidth, kHeight, s);
    if (QWidget *window = dialogWindowOf(this))
        centreDialogWindow(window, shown.width(), shown.height());
}

// Stores the code before closing, so it is already in place for whatever runs on the close. The
// three choices of the upper row pass true and mark the collection as modified at once, whatever
// happens afterwards; the three of the lower row leave the mark untouched.
void CReportDlg::choose(int code, bool marksModified)
{
    m_result = code;
    if (marksModified && m_dataFile)
        m_dataFile->local.modified = true;
    if (QWidget *window = dialogWindowOf(this))
        window->close();
}

void CReportDlg::OnAdvReport()
{
    choose(ReportManager, true);
}

void CReportDlg::OnContentList()
{
    choose(ChecklistWizard, true);
}

void CReportDlg::OnCards()
{
    choose(CardsWizard, true);
}

void CReportDlg::OnPDF()
{
    choose(PdfTable, false);
}

void CReportDlg::OnFullReport()
{
    choose(ItemPages, false);
}

void CReportDlg::OnHTML()
{
    choose(HtmlSite, false);
}

void CReportDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a style nothing is painted, so the two row captions are missing as well.
    if (!m_settings || !m_settings->style)
        return;
    CAppStyle *style = m_settings->style;
    style->drawMainDlg(painter, this, kDialogId, false);
    style->setTextStyle(painter, kDialogId, m_scale);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawText(captionRect(0), flags, CTranslate::t("Advanced Reporting Tools"));
    painter.drawText(captionRect(1), flags, CTranslate::t("Basic Reporting Tools"));
}

// Scales each value separately, in step with the buttons. At scale 1.5 the second caption starts
// at x 24 and y 252 and is 450 wide and 38 high, as 37.5 rounds up.
QRect CReportDlg::captionRect(int row) const
{
    const auto scaled = [this](int value) { return qRound(value * m_scale); };
    return QRect(scaled(16), scaled(row == 0 ? 5 : 168), scaled(300), scaled(25));
}

void CReportDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
