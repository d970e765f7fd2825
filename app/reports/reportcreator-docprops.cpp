// The designer's property commands: the document (report name and page
// size, or card size and background), the card background, blocks and pages.
#include "reports/reportcreator.h"

#include <QLineEdit>
#include <QPushButton>

#include "dialogs/infodlgwin.h"
#include "dialogs/colordialog.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reports/blockreferences.h"
#include "reports/papersizedlg.h"
#include "reports/papersizedlgwin.h"
#include "reports/reportpepages.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/translate.h"
#include "widgets/iconlist.h"
#include "widgets/ilitem.h"

namespace {
// Page units per inch: four units to the millimetre times 25.4, which gives 101.6. The paper
// dialog's sizes are multiplied by it, so a width of 2 becomes 203.2 units.
const double kQmmPerInch = 4 * 25.4;
// Card sizes are shown in units of 1.18 page units.
const double kCardUnit = 1.18;
} // namespace

// Mode 1 edits a card, other modes a report. Nothing reaches the page or the report name until the
// dialog is confirmed, and a refused card size leaves them all as they were.
void CReportCreator::OnProperties()
{
    CREPage *page = m_pageEditor->currentPage;
    if (!page)
        return;
    const bool card = m_mode == 1;
    CPaperSizeDlgWin *window = new CPaperSizeDlgWin(m_settings, this, false, card ? 1 : -5);
    CPaperSizeDlg *dlg = window->m_dlg;
    if (card) {
        // The shown size is cut to a whole number: a width of 400 units gives 338.98 and appears
        // as 338.
        dlg->m_widthEdit->setText(QString::number(int(page->width / kCardUnit)));
        dlg->m_heightEdit->setText(QString::number(int(page->height / kCardUnit)));
    } else {
        dlg->setPageSize(page->width, page->height);
        dlg->selPaperCombo();
    }
    dlg->m_nameEdit->setText(m_pageEditor->reportName);
    if (card) {
        // The window is the button's parent, so deleting the window at the end deletes the button
        // too.
        QPushButton *button = new QPushButton(CTranslate::t("Set Background"), window);
        button->setGeometry(10, 130, 120, 20);
        if (m_settings && m_settings->style)
            m_settings->style->setWidgetStyle(button, 1, 1);
        connect(button, &QPushButton::clicked, this, &CReportCreator::slotOnBackground);
    }
    pkExecDialog(window);
    if (dlg->m_result == 0) {
        QSizeF size(dlg->m_width * kQmmPerInch, dlg->m_height * kQmmPerInch);
        if (card) {
            // For a card the edit fields are read directly in card units, replacing the size just
            // computed from the dialog's inches.
            size = QSizeF(CPaperSizeDlg::fieldNumber(dlg->m_widthEdit->text()) * kCardUnit,
                          CPaperSizeDlg::fieldNumber(dlg->m_heightEdit->text()) * kCardUnit);
        }
        // A card needs a size of at least one unit each way.
        if (card && (!(size.width() >= kCardUnit) || !(size.height() >= kCardUnit))) {
            // The negated comparisons above also send a NaN here, which a plain less-than test
            // would let through.
            CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), CTranslate::t("Wrong card size!"),
                                            m_settings, this);
        } else {
            // A background picked through slotOnBackground waits in m_background until this point.
            // Mode 255 leaves the page's own background in place.
            if (m_background.mode != 255)
                page->setBackground(m_background);
            m_pageEditor->reportName = dlg->m_nameEdit->text();
            page->setPageSize(size);
            m_pageEditor->OnZoomNormal();
        }
    }
    delete window;
}

// Starts the picker from the current page's background and keeps the result in m_background. The
// page itself is not touched here; OnProperties does that after its own dialog is confirmed.
void CReportCreator::slotOnBackground()
{
    CColorDialog *picker = new CColorDialog(m_settings, false, nullptr);
    // The card dialog is still open when its button leads here, so the picker has to block the
    // whole application.
    picker->setWindowModality(Qt::ApplicationModal);
    if (CREPage *page = m_pageEditor->currentPage) {
        background ground = page->getBackground();
        picker->slotSetGround(ground);
    }
    picker->slotUpdate();
    if (m_settings)
        picker->m_imageFolder = m_settings->dataFolder + QStringLiteral("cards/");
    pkExecDialog(picker);
    m_background = picker->m_background;
    picker->hide();
    delete picker;
}

void CReportCreator::OnBlockProp()
{
    // Copies an order the user dragged in the list to the editor's blocks before the block is
    // edited.
    setBlockOrderFromBlocksList();
    CILItem *item = m_pagesPanel->m_blocksList->getSelectedItem();
    CREPage *block = item ? static_cast<CREPage *>(item->m_userData) : nullptr;
    // The list keeps an untyped pointer. Looking it up among the editor's blocks compares
    // addresses without reading through it, so an item that stands for no current block is
    // ignored.
    if (block && m_pageEditor->blocks.contains(block))
        editPageOrBlock(block, item, false);
}

void CReportCreator::OnPageProp()
{
    setPageOrderFromPagesList();
    CILItem *item = m_pagesPanel->m_pagesList->getSelectedItem();
    CREPage *page = item ? item->m_page : nullptr;
    const QVector<CREPage *> *pages = reportPages();
    if (page && pages && pages->contains(page))
        editPageOrBlock(page, item, true);
}

// Serves pages and blocks alike. withSequence is true for a page, which has a sequence to edit,
// and false for a block, whose references on pages may have to follow a new size.
void CReportCreator::editPageOrBlock(CREPage *page, CILItem *item, bool withSequence)
{
    CPaperSizeDlgWin window(m_settings, this, true, -5);
    CPaperSizeDlg *dlg = window.m_dlg;
    dlg->setPageSize(page->width, page->height);
    dlg->selPaperCombo();
    dlg->m_nameEdit->setText(page->name);
    if (withSequence) {
        dlg->m_sequence = page->sequence;
        dlg->addSeqCombo();
    }
    pkExecDialog(&window);
    // A result other than 0 leaves the page and its list item unchanged.
    if (dlg->m_result != 0)
        return;
    page->name = dlg->m_nameEdit->text();
    // Taken before setPageSize overwrites it; fitBlockReferences needs the old size as well as the
    // new one.
    const QSizeF oldSize(page->width, page->height);
    page->setPageSize(QSizeF(dlg->m_width * kQmmPerInch, dlg->m_height * kQmmPerInch));
    if (withSequence) {
        page->sequence = dlg->m_sequence;
        item->m_cornerText = CReportPEPages::sequenceText(page->sequence);
    }
    // QSizeF compares with a small tolerance, so tiny rounding from the conversion to inches and
    // back does not count as a resize.
    if (!withSequence && oldSize != QSizeF(page->width, page->height))
        fitBlockReferences(page, oldSize);
    m_pageEditor->OnZoomNormal();
    item->m_text = page->name;
    item->update();
}

void CReportCreator::fitBlockReferences(CREPage *block, QSizeF oldSize)
{
    // Blocks can be referenced from the pages of any report, so all reports are gathered here, not
    // just the first one that reportPages() returns.
    QVector<CREPage *> pages;
    for (CReportPE::SPReport *report : qAsConst(m_pageEditor->reports))
        pages += report->pages;
    const QString key = CReportPE::blockKey(block);
    const QStringList crowded = CBlockReferences::fitToBlock(pages, block, key, oldSize);
    // The references show the block's new look.
    block->generateThumbnail(false);
    for (CREPage *page : qAsConst(pages)) {
        for (CREPageItem *frame : qAsConst(page->items)) {
            CREPageItem *content = frame ? frame->child : nullptr;
            // A reference is recognised by its block pointer or, failing that, by the block's key
            // in fieldId.
            if (content && content->kind == CREPageItem::KindBlock
                && (content->blockPage == block || content->fieldId == key))
                content->blockThumbnail = block->thumbnail;
        }
    }
    m_pageEditor->viewport()->update();
    // The warning only informs: the new size and the fitted references stay as they are.
    if (!crowded.isEmpty())
        CInfoDlgWin::showInfoMessageBox(
            CTranslate::t("Block Properties"),
            CTranslate::t("The block's references now overlap other objects or pass the edge of the page:")
                + QStringLiteral("\r\n") + crowded.join(QStringLiteral("\r\n")),
            m_settings, this);
}
