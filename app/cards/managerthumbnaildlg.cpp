#include "cards/managerthumbnaildlg.h"

#include <QDataStream>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "cards/thumbnailsetting.h"
#include "cards/thumbnailsettingwin.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "report/carddrawing.h"
#include "report/reportfolder.h"
#include "report/reportpe.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 460;
const int kHeight = 570;
const QString kPartSeparator = QStringLiteral("[,]");

// Loads a template's bytes into doc; false when they are not a whole
// template this program reads.
bool loadTemplate(const QByteArray &bytes, CReportPE *doc)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    return doc->load(in) == 0;
}
} // namespace

CManagerThumbnailDlg::CManagerThumbnailDlg(CDataFile *file, CAppSettings *settings, int previewItem,
                                           QWidget *parent)
    : QWidget(parent), m_file(file), m_settings(settings), m_previewItem(previewItem), m_changed(false),
      m_result(-1)
{
    m_doneButton = newDialogButton(CTranslate::t("Done"), this);
    m_doneButton->resize(80, 20);
    connect(m_doneButton, &QPushButton::clicked, this, &CManagerThumbnailDlg::OnOk);
    m_newButton = newCommandButton(CTranslate::t("New"), QStringLiteral("bnew.png"), settings, this);
    m_editButton = newCommandButton(CTranslate::t("Edit"), QStringLiteral("bedit.png"), settings, this);
    m_deleteButton = newCommandButton(CTranslate::t("Delete"), QStringLiteral("bdelete.png"), settings, this);
    connect(m_newButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnNew);
    connect(m_editButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnEdit);
    connect(m_deleteButton, &QToolButton::clicked, this, &CManagerThumbnailDlg::OnDelete);

    m_list = new QListWidget(this);
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setViewMode(QListView::ListMode);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragEnabled(true);
    m_list->setDropIndicatorShown(true);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CManagerThumbnailDlg::OnItemChanged);

    m_preview = new QLabel(this);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("QLabel { background-color : white;}"));

    if (settings && settings->style) {
        CAppStyle *style = settings->style;
        style->setWidgetStyle(this, 1, 0);
        style->setWidgetStyle(m_doneButton, 1, 23);
        style->setWidgetStyle(m_list, 1, 17);
        for (QToolButton *button : {m_newButton, m_editButton, m_deleteButton})
            style->setWidgetStyle(button, 1, 1);
    }
    resize(kWidth, kHeight);
    if (QWidget *window = parentWidget()) {
        fixDialogWindow(window, CTranslate::t("Cards Manager"), kWidth, kHeight);
        centreDialogWindow(window, kWidth, kHeight);
    }
    OnUpdateSettingList();
    m_list->setCurrentRow(0);
}

bool CManagerThumbnailDlg::loadDBPreview(const QByteArray &bytes, sDBFile &entry, CAppSettings *)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_6);
    CReportFolder::SHead head;
    entry.path = QString();
    entry.readable = CReportFolder::readHead(in, head);
    if (!entry.readable) {
        entry.name = CTranslate::t("(unreadable)");
        entry.preview = QImage();
        return false;
    }
    entry.name = head.name;
    entry.preview = head.preview;
    return true;
}

QList<CManagerThumbnailDlg::sDBFile> CManagerThumbnailDlg::getThimbSet(CDataFile *file)
{
    QList<sDBFile> entries;
    if (!file)
        return entries;
    for (const QByteArray &bytes : qAsConst(file->doc.cardTemplates)) {
        sDBFile entry;
        loadDBPreview(bytes, entry, nullptr);
        entries.append(entry);
    }
    return entries;
}

QImage CManagerThumbnailDlg::slotPrintReport(int id, CDataFile *dat, CReportCreatorWin *dlg,
                                             double scale, bool isSelField)
{
    CReportPE *doc = dlg && dlg->m_dlg ? dlg->m_dlg->m_pageEditor : nullptr;
    return slotPrintReport(id, dat, doc, scale, isSelField);
}

QImage CManagerThumbnailDlg::slotPrintReport(int id, CDataFile *dat, CReportPE *doc, double scale,
                                             bool isSelField)
{
    return CCardDrawing::drawCard(id, dat, doc, scale, isSelField);
}

void CManagerThumbnailDlg::OnUpdateSettingList()
{
    m_list->blockSignals(true);
    m_list->clear();
    m_entries = getThimbSet(m_file);
    for (const sDBFile &entry : qAsConst(m_entries))
        m_list->addItem(entry.name);
    m_list->blockSignals(false);
    m_preview->setPixmap(QPixmap());
}

int CManagerThumbnailDlg::currentTemplate() const
{
    const int r = m_list->currentRow();
    if (!m_file || r < 0 || r >= m_file->doc.cardTemplates.size())
        return -1;
    return r;
}

void CManagerThumbnailDlg::OnItemChanged()
{
    const int r = currentTemplate();
    m_preview->setPixmap(QPixmap());
    if (r < 0 || r >= m_entries.size() || !m_entries.at(r).readable)
        return;
    CReportPE doc(m_file, m_settings);
    if (!loadTemplate(m_file->doc.cardTemplates.at(r), &doc))
        return;
    m_preview->setPixmap(QPixmap::fromImage(slotPrintReport(m_previewItem, m_file, &doc, 1.0, false)));
}

void CManagerThumbnailDlg::markChanged()
{
    m_changed = true;
    if (m_file)
        m_file->local.modified = true;
}

void CManagerThumbnailDlg::OnNew()
{
    CThumbnailSettingWin creator(m_file, m_settings, m_previewItem, this);
    pkExecDialog(&creator);
    if (creator.m_dlg->m_result != 1)
        return;
    OnUpdateSettingList();
    m_list->setCurrentRow(m_list->count() - 1);
    markChanged();
}

void CManagerThumbnailDlg::OnEdit()
{
    const int r = currentTemplate();
    if (r < 0)
        return;
    {
        CReportCreatorWin creator(m_file, m_settings, this, 1);
        creator.m_dlg->m_cardIndex = r;
        CReportPE *doc = creator.m_dlg->m_pageEditor;
        doc->fileName = QString();
        // A template that does not load must not open as an empty card
        // whose Save would replace it.
        if (!loadTemplate(m_file->doc.cardTemplates.at(r), doc)) {
            CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), CTranslate::t("Can't open file!"),
                                            m_settings, this);
            return;
        }
        creator.m_dlg->init();
        pkExecDialog(&creator);
    }
    OnUpdateSettingList();
    m_list->setCurrentRow(r);
    markChanged();
}

void CManagerThumbnailDlg::removeTemplate(CDataFile *file, int r)
{
    if (!file || r < 0 || r >= file->doc.cardTemplates.size())
        return;
    file->doc.cardTemplates.removeAt(r);
    QStringList &state = file->doc.cardSettings;
    if (state.size() >= 2) {
        QStringList parts = state.at(1).split(kPartSeparator, Qt::KeepEmptyParts);
        if (parts.size() > r + 1) {
            parts.removeAt(r + 1);
            state[1] = parts.join(kPartSeparator);
        }
    }
    if (!state.isEmpty()) {
        bool ok = false;
        const int chosen = state.at(0).toInt(&ok);
        if (ok && chosen == r)
            state[0] = QStringLiteral("-1");
        else if (ok && chosen > r)
            state[0] = QString::number(chosen - 1);
    }
}

void CManagerThumbnailDlg::OnDelete()
{
    const QString text = CTranslate::t("Are You sure?") + "\r\n"
                         + CTranslate::t("Do You want to delete selected item?");
    if (CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), text, m_settings, this, nullptr) != 0)
        return;
    const int r = m_list->currentRow();
    removeTemplate(m_file, r);
    OnUpdateSettingList();
    m_list->setCurrentRow(r < m_list->count() ? r : r - 1);
    markChanged();
}

void CManagerThumbnailDlg::OnOk()
{
    m_result = 0;
    if (QWidget *window = parentWidget())
        window->close();
}

void CManagerThumbnailDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CManagerThumbnailDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    m_list->setGeometry(10, 10, 350, 220);
    m_newButton->move(370, 10);
    m_deleteButton->move(370, 60);
    m_editButton->move(370, 110);
    m_preview->setGeometry(10, 240, 440, 280);
    m_doneButton->move(width() / 2 - 40, height() - 30);
}
