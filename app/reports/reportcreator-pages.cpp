// The designer's pages and blocks: choosing, adding, deleting, reordering,
// and placing a block on a page from the block list.
#include "reports/reportcreator.h"

#include <QLineEdit>

#include "dialogs/infodlgwin.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reports/papersizedlg.h"
#include "reports/papersizedlgwin.h"
#include "reports/reportpepages.h"
#include "seams/uiseam.h"
#include "settings/translate.h"
#include "widgets/iconlist.h"
#include "widgets/ilitem.h"

namespace {
// Page units per inch, 101.6, for turning the block dialog's inches into page units and back.
const double kQmmPerInch = 4 * 25.4;

// The message box answers 0 for yes; any other result keeps the item.
bool askDelete(CAppSettings *settings, QWidget *parent)
{
    const QString text = CTranslate::t("Are You sure?") + "\r\n"
                         + CTranslate::t("Do You want to delete selected item?");
    return CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), text, settings, parent,
                                          nullptr)
           == 0;
}
} // namespace

// Gives the first report's own page list, not a copy, so callers reorder and remove pages through
// the pointer. It is null when there is no report.
QVector<CREPage *> *CReportCreator::reportPages()
{
    if (m_pageEditor->reports.isEmpty())
        return nullptr;
    return &m_pageEditor->reports.first()->pages;
}

// Rebuilds both lists from the editor's data. The items are new afterwards, so callers that need a
// highlighted entry follow up with selectInLists.
void CReportCreator::updatePagesList()
{
    CIconList *pages = m_pagesPanel->m_pagesList;
    CIconList *blocks = m_pagesPanel->m_blocksList;
    pages->clear();
    blocks->clear();
    if (QVector<CREPage *> *list = reportPages()) {
        for (CREPage *page : qAsConst(*list)) {
            // A page goes into the item both as its page and as user data. A block goes only into
            // the user data, so code that serves both lists reads m_userData.
            CILItem *item = pages->addItem(page->name, 0, page);
            item->m_userData = page;
            item->m_cornerText = CReportPEPages::sequenceText(page->sequence);
        }
    }
    for (CREPage *block : qAsConst(m_pageEditor->blocks)) {
        CILItem *item = blocks->addItem(block->name, 0, nullptr);
        item->m_userData = block;
    }
    pages->update();
    blocks->update();
}

// The same pointer goes to both lists because a page or block stands in only one of them. It may
// be null after the last shown block is deleted and no page exists.
void CReportCreator::selectInLists(void *page)
{
    m_pagesPanel->m_pagesList->setCurrentItemByPData(page, true);
    m_pagesPanel->m_blocksList->setCurrentItemByPData(page, true);
}

// Shows the chosen page or block; entries of both lists can come here, since both fill m_userData.
// Choosing the one already shown skips the switch but still refreshes the sheet.
void CReportCreator::OnPageSelected(CILItem *item)
{
    if (!item || !item->m_userData)
        return;
    CREPage *chosen = static_cast<CREPage *>(item->m_userData);
    selectInLists(chosen);
    CREPage *left = m_pageEditor->currentPage;
    if (left && chosen != left) {
        // References to the page or block being left show its new look.
        left->generateThumbnail(false);
        // References carry the block's key in fieldId, so comparing keys finds them without using
        // the block pointer.
        const QString key = CReportPE::blockKey(left);
        if (QVector<CREPage *> *pages = reportPages()) {
            for (CREPage *page : qAsConst(*pages)) {
                for (CREPageItem *frame : qAsConst(page->items)) {
                    CREPageItem *content = frame->child;
                    if (content && content->kind == CREPageItem::KindBlock && content->fieldId == key)
                        content->blockThumbnail = left->thumbnail;
                }
            }
        }
        // Switched only after the old page's thumbnail has been passed on, because the code above
        // still works on the page being left.
        m_pageEditor->currentPage = chosen;
        m_pageEditor->updateView();
    }
    // The sheet follows the selection of the page now shown.
    OnPageSelectionChanged();
}

// Takes over the order the user dragged in the page list. Handlers that act on a selected page
// call it first, so that a later rebuild of the list does not undo the drag.
void CReportCreator::setPageOrderFromPagesList()
{
    QVector<CREPage *> *pages = reportPages();
    if (!pages)
        return;
    QVector<CREPage *> ordered;
    for (CILItem *item : m_pagesPanel->m_pagesList->items()) {
        CREPage *page = static_cast<CREPage *>(item->m_userData);
        // Unknown and repeated entries are skipped. With pages A, B, C and a list of C, A, A the
        // result is C, A, which is too short, so the old order stays.
        if (pages->contains(page) && !ordered.contains(page))
            ordered.append(page);
    }
    // Only a complete permutation replaces the order: no page may get lost.
    if (ordered.size() == pages->size())
        *pages = ordered;
}

// Does for blocks what setPageOrderFromPagesList does for pages. The reference makes the final
// assignment change the editor's own list.
void CReportCreator::setBlockOrderFromBlocksList()
{
    QVector<CREPage *> &blocks = m_pageEditor->blocks;
    QVector<CREPage *> ordered;
    for (CILItem *item : m_pagesPanel->m_blocksList->items()) {
        CREPage *block = static_cast<CREPage *>(item->m_userData);
        if (blocks.contains(block) && !ordered.contains(block))
            ordered.append(block);
    }
    // A list that lacks a block would drop it from the editor, so a shorter result is discarded.
    if (ordered.size() == blocks.size())
        blocks = ordered;
}

void CReportCreator::OnListDrop()
{
    setPageOrderFromPagesList();
}

void CReportCreator::OnBlockDrop()
{
    setBlockOrderFromBlocksList();
}

void CReportCreator::OnAddPage()
{
    QVector<CREPage *> *pages = reportPages();
    if (!pages)
        return;
    // The number comes from the current count: with two pages the new one gets 3.
    const QString name = CTranslate::t("Pages") + " " + QString::number(pages->size() + 1);
    // A first page is 840 by 1188 units, which at four units to the millimetre is 210 by 297 mm,
    // A4. Later pages copy the size of the first.
    const QSizeF size = pages->isEmpty() ? QSizeF(840, 1188)
                                         : QSizeF(pages->first()->width, pages->first()->height);
    CREPage *page = m_pageEditor->addPage(size, name);
    if (!page)
        return;
    // The lists are rebuilt before the new page is selected, because until then they have no entry
    // for it.
    updatePagesList();
    selectInLists(page);
    m_pageEditor->currentPage = page;
    m_pageEditor->updateView();
    OnPageSelectionChanged();
}

void CReportCreator::OnDelPage()
{
    setPageOrderFromPagesList();
    QVector<CREPage *> *pages = reportPages();
    CILItem *item = m_pagesPanel->m_pagesList->getSelectedItem();
    // The last page cannot be deleted, so pages->first() further down always finds one.
    if (!pages || pages->size() <= 1 || !item || !item->m_page)
        return;
    // Copied out of the item now, since updatePagesList replaces the items.
    CREPage *page = item->m_page;
    if (!pages->contains(page) || !askDelete(m_settings, this))
        return;
    // The page leaves the report, the lists and currentPage before it is deleted, so nothing here
    // draws or selects a page that is gone.
    pages->removeAll(page);
    m_pageEditor->currentPage = pages->first();
    updatePagesList();
    selectInLists(m_pageEditor->currentPage);
    m_pageEditor->updateView();
    delete page;
    OnPageSelectionChanged();
}

void CReportCreator::OnAddBlock()
{
    CPaperSizeDlgWin window(m_settings, this, true, -5);
    CPaperSizeDlg *dlg = window.m_dlg;
    dlg->m_nameEdit->setText(CTranslate::t("Untitled"));
    // The dialog opens with 3 by 2 inches, passed as 304.8 by 203.2 page units.
    dlg->setPageSize(3 * kQmmPerInch, 2 * kQmmPerInch);
    dlg->selPaperCombo();
    pkExecDialog(&window);
    if (dlg->m_result != 0)
        return;
    CREPage *block = m_pageEditor->addBlock(
        QSizeF(dlg->m_width * kQmmPerInch, dlg->m_height * kQmmPerInch), dlg->m_nameEdit->text());
    updatePagesList();
    selectInLists(block);
    // A block is edited in the same view as a page, so it simply becomes the current page.
    m_pageEditor->currentPage = block;
    m_pageEditor->updateView();
    OnPageSelectionChanged();
}

// Removes the block's references from the pages of all reports. It has to run while the block
// still exists, because the key is made from it. Other blocks need no search, as
// OnBlockItemDropped refuses a block inside a block.
void CReportCreator::removeBlockReferences(CREPage *block)
{
    const QString key = CReportPE::blockKey(block);
    for (CReportPE::SPReport *report : qAsConst(m_pageEditor->reports)) {
        for (CREPage *page : qAsConst(report->pages)) {
            // Goes backwards because takeAt shifts the later items down; a forward loop would skip
            // the item after each one removed.
            for (int i = page->items.size() - 1; i >= 0; --i) {
                CREPageItem *content = page->items.at(i)->child;
                if (content && content->kind == CREPageItem::KindBlock
                    && (content->blockPage == block || content->fieldId == key))
                    delete page->items.takeAt(i);
            }
        }
    }
}

void CReportCreator::OnDelBlock()
{
    setBlockOrderFromBlocksList();
    CILItem *item = m_pagesPanel->m_blocksList->getSelectedItem();
    if (!item || !item->m_userData)
        return;
    CREPage *block = static_cast<CREPage *>(item->m_userData);
    if (!m_pageEditor->blocks.contains(block) || !askDelete(m_settings, this))
        return;
    // References go first: one left on a page would keep a pointer to the deleted block.
    removeBlockReferences(block);
    m_pageEditor->blocks.removeAll(block);
    QVector<CREPage *> *pages = reportPages();
    // The deleted block may be the one on show, so the view returns to the first page, or to
    // nothing when the report has none.
    m_pageEditor->currentPage = pages && !pages->isEmpty() ? pages->first() : nullptr;
    updatePagesList();
    selectInLists(m_pageEditor->currentPage);
    m_pageEditor->updateView();
    // Deleted last, once the editor's list, the icon lists and the view no longer refer to it.
    delete block;
    OnPageSelectionChanged();
}

// Places a reference to the block, not a copy of its content. A drop outside the editor or an
// unsuitable target is ignored.
void CReportCreator::OnBlockItemDropped(CILItem *item, QPoint globalPos)
{
    if (!item)
        return;
    const QPoint p = m_pageEditor->mapFromGlobal(globalPos);
    // The outermost pixel at the left and top does not count: x must lie from 1 to width - 1, and
    // y likewise.
    if (p.x() < 1 || p.y() < 1 || p.x() >= m_pageEditor->width() || p.y() >= m_pageEditor->height())
        return;
    CREPage *block = static_cast<CREPage *>(item->m_userData);
    CREPage *current = m_pageEditor->currentPage;
    QVector<CREPage *> *pages = reportPages();
    // No block inside a block, and only blocks are placed.
    if (!current || m_pageEditor->blocks.contains(current) || !m_pageEditor->blocks.contains(block)
        || (pages && pages->contains(block)))
        return;
    // The block may have been edited since its last thumbnail, and the new reference shows that
    // picture.
    block->generateThumbnail(false);
    // addBlockItem gets viewport coordinates, which differ from the editor widget's own by its
    // frame.
    const QPoint viewPos = m_pageEditor->viewport()->mapFrom(m_pageEditor, p);
    CREPageItem *content = m_pageEditor->addBlockItem(block, viewPos);
    if (!content)
        return;
    // Both the key and the pointer are stored. OnPageSelected looks for the key alone, while
    // deleting and resizing a block accept either.
    content->fieldId = CReportPE::blockKey(block);
    content->blockPage = block;
    content->blockThumbnail = block->thumbnail;
    m_pageEditor->viewport()->update();
}
