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
}

CReportDlg::CReportDlg(CDataFile *file, CAppSettings *settings, QWidget *parent,
                       const QSet<int> &available)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_dataFile(file),
      m_result(-1)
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
    for (int code = PdfTable; code <= CardsWizard; ++code)
        button(code)->setEnabled(available.contains(code));

    initStyle();

    const int h = height();
    const int columns[] = {16, 192, 368};
    QToolButton *const firstRow[] = {m_btnAdvanced, m_btnChecklist, m_btnCards};
    QToolButton *const secondRow[] = {m_btnPdf, m_btnFull, m_btnHtml};
    for (int i = 0; i < 3; ++i) {
        firstRow[i]->move(columns[i], h - 310);
        secondRow[i]->move(columns[i], h - 143);
    }
}

QToolButton *CReportDlg::addButton(const QString &caption, const char *icon, void (CReportDlg::*slot)())
{
    QToolButton *button = new QToolButton(this);
    button->setFixedSize(160, 128);
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setText(caption);
    if (m_settings)
        button->setIcon(QIcon(m_settings->imagesFolder + QLatin1String(icon)));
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
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, kDialogId, 0);
        for (int code = PdfTable; code <= CardsWizard; ++code)
            style->setWidgetStyle(button(code), kDialogId, 1);
    }
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Report manager"), kWidth, kHeight);
    centreDialogWindow(window, kWidth, kHeight);
}

void CReportDlg::choose(int code, bool marksModified)
{
    m_result = code;
    if (marksModified && m_dataFile)
        m_dataFile->local.modified = true;
    if (QWidget *window = parentWidget())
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
    if (!m_settings || !m_settings->style)
        return;
    CAppStyle *style = m_settings->style;
    style->drawMainDlg(painter, this, kDialogId, false);
    style->setTextStyle(painter, kDialogId);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawText(QRect(16, 5, 300, 25), flags, CTranslate::t("Advanced Reporting Tools"));
    painter.drawText(QRect(16, 168, 300, 25), flags, CTranslate::t("Basic Reporting Tools"));
}

void CReportDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
