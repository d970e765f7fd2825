/*
 * Builds the designer's three panes around one page editor, connects their signals, and handles
 * saving, the question before closing and the layout. The editor holds the document; documentBytes
 * turns it into bytes, and comparing these with m_savedBytes is how edits are noticed. The opener
 * fills the editor and then calls init, which takes the starting snapshot; a successful OnOk takes
 * a new one. m_mode decides where OnOk writes: into the collection's card templates, or to a
 * report file. The panes only signal that they were resized, and OnUpdateWidgetGeometry then
 * places what is in them.
 */
#include "reports/reportcreator.h"

#include <QBuffer>
#include <QDataStream>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportfolder.h"
#include "report/reportpe.h"
#include "reports/reportcreatorw1.h"
#include "reports/reportcreatorw2.h"
#include "reports/reportcreatorw3.h"
#include "reports/propertieswidget.h"
#include "reports/reportpepages.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"
#include "widgets/iconlist.h"
#include "widgets/ilitem.h"

namespace {
const int kWidth = 1000;
const int kHeight = 640;
// x of each tool button in the row, in creation order.
const int kToolX[] = {0, 45, 85, 325, 365, 165, 205, 245, 445, 485};
} // namespace

CReportCreator::CReportCreator(CDataFile *file, CAppSettings *settings, QWidget *parent,
                               int mode)
    : QWidget(parent),
      m_mode(mode),
      m_cardIndex(-1),
      m_result(-1),
      m_file(file),
      m_settings(settings),
      m_addTitle(false)
{
    m_background.color = QColor(255, 255, 255);
    m_background.mode = 255;
    // Setting window flags hides a window that is already shown, so this belongs here, before the
    // window is first displayed. CustomizeWindowHint drops the default decorations, leaving just
    // the ones named.
    if (parent)
        parent->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
                               | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    m_splitter = new QSplitter(this);
    m_splitter->move(5, 10);
    // Cards have no page or block panel.
    if (mode == 1) {
        // Outside the splitter and hidden, the pane takes no room, yet it still exists as parent
        // of the pages panel. The panel's lists and buttons can therefore be used in both modes
        // without null checks.
        m_pane1 = new CReportCreatorW1(this);
        m_pane1->hide();
    } else {
        m_pane1 = new CReportCreatorW1(m_splitter);
        connect(m_pane1, &CReportCreatorW1::updateWidgetGeometry, this,
                &CReportCreator::OnUpdateWidgetGeometry);
    }
    m_pane1->setFixedWidth(100);
    m_pane2 = new CReportCreatorW2(m_splitter);
    m_pane2->setMinimumWidth(300);
    m_pane3 = new CReportCreatorW3(m_splitter);
    m_pane3->setMinimumWidth(100);
    m_pane3->setMaximumWidth(300);
    // These connections are made before the panes have children. That works because Qt holds back
    // the resize event of a hidden widget until it is shown, and by then the constructor has
    // finished.
    connect(m_pane2, &CReportCreatorW2::updateWidgetGeometry, this,
            &CReportCreator::OnUpdateWidgetGeometry);
    connect(m_pane3, &CReportCreatorW3::updateWidgetGeometry, this,
            &CReportCreator::OnUpdateWidgetGeometry);
    // One size per splitter child: cards have two panes there, reports three.
    m_splitter->setSizes(mode == 1 ? QList<int>{700, 200} : QList<int>{100, 700, 200});

    m_saveButton = newDialogButton(CTranslate::t("Save"), m_pane2);
    m_saveButton->resize(80, 20);
    connect(m_saveButton, &QPushButton::clicked, this, &CReportCreator::OnOk);
    m_closeButton = newDialogButton(CTranslate::t("Close"), m_pane2);
    m_closeButton->resize(80, 20);
    connect(m_closeButton, &QPushButton::clicked, this, &CReportCreator::OnCancel);

    m_pageEditor = new CReportPE(file, settings, m_pane2);
    connect(m_pageEditor, &CReportPE::selectionChanged, this,
            &CReportCreator::OnPageSelectionChanged);
    connect(m_pageEditor, &CReportPE::itemDropped, this, &CReportCreator::OnAddField);

    m_propertyGrid = new CPropertiesWidget(file, settings, m_pane3);
    connect(m_propertyGrid, &CPropertiesWidget::dataChanged, this,
            &CReportCreator::OnPropertyChanged);

    // Slot and target are both generic, so the same helper can connect a button to the page editor
    // or to the designer itself.
    auto add = [this](const QString &picture, const QString &tip, auto slot, auto *target) {
        QPushButton *button = newToolButton(picture, tip);
        connect(button, &QPushButton::clicked, target, slot);
        return button;
    };
    CReportPE *pe = m_pageEditor;
    // The order of these calls matters twice: a button's index selects its x in kToolX, and
    // updateStates treats the last two as the stacking buttons. For example, the fourth button,
    // properties, lands at x 325, while the sixth, the grid, lands at 165. A new tool needs its
    // own kToolX entry at the same index, or it is never placed.
    add(QStringLiteral("bzoomn.png"), QStringLiteral("100%"), &CReportPE::OnZoomNormal, pe);
    add(QStringLiteral("bzoomi.png"), CTranslate::t("Zoom In"), &CReportPE::OnZoomIn, pe);
    add(QStringLiteral("bzoomo.png"), CTranslate::t("Zoom Out"), &CReportPE::OnZoomOut, pe);
    m_propsButton = add(QStringLiteral("bprops.png"),
                        mode == 1 ? CTranslate::t("Card Properties")
                                  : CTranslate::t("Report Properties"),
                        &CReportCreator::OnProperties, this);
    m_deleteButton = add(QStringLiteral("bdelete.png"), CTranslate::t("Delete"),
                         &CReportCreator::OnDelete, this);
    add(QStringLiteral("bgrid.png"), CTranslate::t("Show Grid"), &CReportPE::OnGrid, pe);
    add(QStringLiteral("bsnap.png"), CTranslate::t("Snap to Grid"), &CReportPE::OnSnap, pe);
    add(QStringLiteral("bbound.png"), CTranslate::t("Boundaries"), &CReportPE::OnBoundaries, pe);
    add(QStringLiteral("bbringfront.png"), CTranslate::t("Bring to Front"),
        &CReportPE::moveToFrontSelItems, pe);
    add(QStringLiteral("bbringback.png"), CTranslate::t("Send to Back"),
        &CReportPE::moveToBackSelItems, pe);

    buildFieldTree();

    m_pagesPanel = new CReportPEPages(file, settings, m_pane1);
    m_pagesPanel->m_top = this;
    CIconList *pages = m_pagesPanel->m_pagesList;
    CIconList *blocks = m_pagesPanel->m_blocksList;
    // Blocks are CREPage objects like pages, so choosing in either list goes to the same slot.
    connect(pages, &CIconList::itemSelected, this, &CReportCreator::OnPageSelected);
    connect(pages, &CIconList::signalItemDrop, this, &CReportCreator::OnListDrop);
    connect(blocks, &CIconList::itemSelected, this, &CReportCreator::OnPageSelected);
    connect(blocks, &CIconList::itemDropped, this, &CReportCreator::OnBlockItemDropped);
    connect(blocks, &CIconList::signalItemDrop, this, &CReportCreator::OnBlockDrop);
    connect(m_pagesPanel->m_addBlock, &QPushButton::clicked, this, &CReportCreator::OnAddBlock);
    connect(m_pagesPanel->m_delBlock, &QPushButton::clicked, this, &CReportCreator::OnDelBlock);
    connect(m_pagesPanel->m_blockProps, &QPushButton::clicked, this, &CReportCreator::OnBlockProp);
    connect(m_pagesPanel->m_addPage, &QPushButton::clicked, this, &CReportCreator::OnAddPage);
    connect(m_pagesPanel->m_delPage, &QPushButton::clicked, this, &CReportCreator::OnDelPage);
    connect(m_pagesPanel->m_pageProps, &QPushButton::clicked, this, &CReportCreator::OnPageProp);

    m_fieldsLabel = new QLabel(CTranslate::t("Fields:"), m_pane3);
    m_fieldsLabel->resize(150, 20);
    m_propertiesLabel = new QLabel(CTranslate::t("Properties"), m_pane3);
    m_propertiesLabel->resize(150, 20);

    // Must follow the creation of the child widgets, because it hands them to the style and reads
    // m_table from the property grid.
    initStyle();
    // A first snapshot, so that isModified has something to compare with before init replaces it.
    m_savedBytes = documentBytes();
    updateStates();
}

QPushButton *CReportCreator::newToolButton(const QString &picture, const QString &tip)
{
    QPushButton *button = new QPushButton(m_pane2);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    if (m_settings)
        button->setIcon(QIcon(m_settings->imagesFolder + picture));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->resize(35, 26);
    m_toolButtons.append(button);
    return button;
}

void CReportCreator::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        style->setWidgetStyle(m_saveButton, 1, 23);
        style->setWidgetStyle(m_closeButton, 1, 24);
        style->setWidgetStyle(m_splitter, 1, 16);
        style->setWidgetStyle(m_pageEditor, 1, 4);
        style->setWidgetStyle(m_fieldTree, 1, 25);
        style->setWidgetStyle(m_propertyGrid, 1, 21);
        style->setWidgetStyle(m_propertyGrid->m_table, 1, 3);
        for (QPushButton *button : qAsConst(m_toolButtons))
            style->setWidgetStyle(button, 1, 1);
        style->setWidgetStyle(m_fieldsLabel, 1, 9);
        style->setWidgetStyle(m_propertiesLabel, 1, 9);
    }
    // Title, minimum size and position belong to the surrounding window; without a parent only the
    // designer's own size is set.
    QWidget *window = parentWidget();
    if (window) {
        window->setWindowTitle(m_mode == 1 ? CTranslate::t("Cards Creator")
                                           : CTranslate::t("Report Creator"));
        window->setMinimumSize(800, 500);
        window->resize(kWidth, kHeight);
    }
    resize(kWidth, kHeight);
    if (window) {
        centreDialogWindow(window, kWidth, kHeight);
        ASCheckScreenBoundary(window);
    }
}

// Requires the editor to hold its document already. The same page pointer is offered to both
// lists, since the current page may be a page or a block. The snapshot comes after the lists are
// set up, so anything that step alters in the saved form does not count as an edit by the user.
void CReportCreator::init()
{
    updatePagesList();
    m_pagesPanel->m_pagesList->setCurrentItemByPData(m_pageEditor->currentPage, true);
    m_pagesPanel->m_blocksList->setCurrentItemByPData(m_pageEditor->currentPage, true);
    m_savedBytes = documentBytes();
    updateStates();
}

void CReportCreator::updateStates()
{
    QList<CREPageItem *> selected;
    if (m_pageEditor->currentPage)
        m_pageEditor->currentPage->getSelected(selected, false);
    m_deleteButton->setEnabled(!selected.isEmpty());
    // Bring to Front and Send to Back are the last two tool buttons.
    const int tools = m_toolButtons.size();
    // With ten tools this covers indexes 8 and 9. The lower bound of 0 keeps the index valid if
    // there are fewer than two buttons.
    for (int i = qMax(0, tools - 2); i < tools; ++i)
        m_toolButtons.at(i)->setEnabled(!selected.isEmpty());

    CILItem *page = m_pagesPanel->m_pagesList->getSelectedItem();
    const bool pageChosen = page && page->m_page;
    const QVector<CREPage *> *pages = reportPages();
    // Deleting needs more than one page, so the button cannot take away a report's last one.
    m_pagesPanel->m_delPage->setEnabled(pageChosen && pages && pages->size() > 1);
    m_pagesPanel->m_pageProps->setEnabled(pageChosen);
    const bool blockChosen = m_pagesPanel->m_blocksList->getSelectedItem() != nullptr;
    m_pagesPanel->m_delBlock->setEnabled(blockChosen);
    m_pagesPanel->m_blockProps->setEnabled(blockChosen);
}

void CReportCreator::OnDelete()
{
    m_pageEditor->deleteSelectedItems();
    updateStates();
}

// Writes the document to memory with a fixed stream version, so Qt's own types are encoded the
// same way whichever Qt runs the program. These bytes are both the stored card template and the
// measure for isModified. Success takes a zero result from the editor and an error-free stream;
// callers that only compare may leave ok out.
QByteArray CReportCreator::documentBytes(bool *ok)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_6);
    const bool written = m_pageEditor->save(out) == 0 && out.status() == QDataStream::Ok;
    if (ok)
        *ok = written;
    return bytes;
}

bool CReportCreator::isModified()
{
    // Compares content, not a flag: an edit that is undone by hand, giving the same bytes again,
    // counts as no change.
    return documentBytes() != m_savedBytes;
}

QString CReportCreator::reportPath() const
{
    const QString name = m_pageEditor->fileName;
    // A missing file or storage gives an empty folder and thus an empty path, which saveToFile
    // reports as a failed save and isStored as not stored.
    QString folder = m_file && m_file->storage ? m_file->storage->getNamebyID(0, true) : QString();
    // The file name is one plain name inside the collection's folder.
    if (folder.isEmpty() || name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return QString();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + name;
}

bool CReportCreator::saveToFile()
{
    const QString path = reportPath();
    return !path.isEmpty() && CReportFolder::saveReport(m_pageEditor, path);
}

bool CReportCreator::isStored() const
{
    // A new card has index -1 and so is not stored until OnOk appends it.
    if (m_mode == 1)
        return m_file && m_cardIndex >= 0 && m_cardIndex < m_file->doc.cardTemplates.size();
    const QString path = reportPath();
    return !path.isEmpty() && QFileInfo::exists(path);
}

void CReportCreator::OnOk()
{
    bool saved = false;
    if (m_mode == 1) {
        bool ok = false;
        const QByteArray bytes = documentBytes(&ok);
        if (ok && m_file) {
            QList<QByteArray> &templates = m_file->doc.cardTemplates;
            // A card without a valid index is appended and remembers its place. With three
            // templates and index -1, the first Save makes it number 3; the next Save replaces
            // number 3 instead of adding a second copy.
            if (m_cardIndex < 0 || m_cardIndex >= templates.size()) {
                templates.append(bytes);
                m_cardIndex = templates.size() - 1;
            } else {
                templates[m_cardIndex] = bytes;
            }
            // The card lives inside the collection, so the collection itself now has something to
            // save. The report branch writes its own file and leaves this mark alone.
            m_file->local.modified = true;
            saved = true;
        }
    } else {
        saved = saveToFile();
    }
    // Returning here leaves m_result and m_savedBytes as they were, which is how mayClose can tell
    // that the save failed.
    if (!saved) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), CTranslate::t("Can't save report!"),
                                        m_settings, this);
        return;
    }
    m_result = 0;
    m_savedBytes = documentBytes();
}

bool CReportCreator::mayClose()
{
    // Once the user has decided, a further close request passes without asking a second time.
    if (m_closeDecided)
        return true;
    // Only looking changes nothing: the question comes after an edit, or
    // for a new report or card that was never stored.
    if (isModified() || !isStored()) {
        const int answer = CInfoDlgWin::showAskSaveChanges(
            CTranslate::t("Warning"), CTranslate::t("Save changes?"), m_settings, this);
        // Dismissing the question keeps the window open and records no decision, so the next
        // attempt asks again. An answer other than this one and 0 falls through and closes without
        // saving.
        if (answer == CInfoDlgWin::kClosedAnswer)
            return false;
        if (answer == 0) {
            // Both tests after this call are needed. m_result is still -1 if no save ever
            // succeeded, but it stays 0 from an earlier success; then a failed later save shows
            // only because the document still differs from the snapshot.
            OnOk();
            // A failed save keeps the window and the work.
            if (m_result != 0 || isModified())
                return false;
        }
    }
    m_closeDecided = true;
    return true;
}

// Asks nothing itself: closing the window leads to its closeEvent, which calls mayClose, so this
// button and the frame's close button take the same path.
void CReportCreator::OnCancel()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CReportCreator::OnUpdateWidgetGeometry()
{
    const int w2 = m_pane2->width();
    const int h2 = m_pane2->height();
    // The editor leaves 30 pixels above for the tools and 45 below for the two buttons. The height
    // is held at 0 or more for very low panes.
    m_pageEditor->setGeometry(0, 30, w2, qMax(0, h2 - 75));
    for (int i = 0; i < m_toolButtons.size() && i < int(sizeof(kToolX) / sizeof(int)); ++i)
        m_toolButtons.at(i)->move(kToolX[i], 0);
    // With a pane 700 wide, c is 345: Close spans 255 to 335 and Save 355 to 435, a gap of 20
    // around c.
    const int c = (w2 - 10) / 2;
    m_closeButton->move(c - 90, h2 - 30);
    m_saveButton->move(c + 10, h2 - 30);

    const int w3 = m_pane3->width();
    const int h3 = m_pane3->height();
    // Splits the pane between tree and grid. At height 600, i3 is 440: the tree runs from 20 to
    // 405, its neighbour's label starts at 405, and the grid runs from 425 to 585. The grid's
    // share is an eighth of the height plus 85, and it ends 15 above the bottom.
    const int i3 = h3 - h3 / 8 - 85;
    m_fieldsLabel->move(0, 0);
    m_fieldTree->setGeometry(0, 20, w3, qMax(0, i3 - 55));
    m_propertiesLabel->move(0, i3 - 35);
    m_propertyGrid->setGeometry(0, i3 - 15, w3, h3 / 8 + 85);

    m_pagesPanel->setGeometry(0, 0, m_pane1->width(), m_pane1->height());
}

void CReportCreator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, true);
}

void CReportCreator::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    // At 1000 by 640 the splitter gets 990 by 630, reaching the bottom edge. Resizing it resizes
    // the panes, whose signals then lead to OnUpdateWidgetGeometry.
    m_splitter->setGeometry(5, 10, qMax(0, width() - 10), qMax(0, height() - 10));
}
