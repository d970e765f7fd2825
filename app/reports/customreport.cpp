/*
 * Shows the reports of one storage folder and runs the commands on them. The folder on disk is the
 * master copy: after a command has touched it, loadDBPreviews reads it into m_reports and
 * updateList then rebuilds the rows, in that order, because a row only carries a position in
 * m_reports. A selection travels the other way, through OnItemChanged and currentEntry, and sets
 * the preview, the enabled buttons and m_currentRow. m_currentRow outlives a rebuild and decides
 * which row is selected next. New and Edit fill a designer window's document before running it,
 * then read the folder again.
 */
#include "reports/customreport.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "report/reportfolder.h"
#include "report/repage.h"
#include "report/reportpe.h"
#include "reports/papersizedlg.h"
#include "reports/papersizedlgwin.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 650;
const int kHeight = 590;
} // namespace

// The order of the last steps matters: initStyle touches the buttons and the list, so they must
// exist, and updateList reads what loadDBPreviews collected. The selection signal is connected
// before that, so the first row chosen by updateList already fills the preview. m_result stays -1
// until OnOk sets it to 0.
CCustomReport::CCustomReport(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_result(-1),
      m_file(file),
      m_settings(settings),
      m_itemTable(nullptr),
      m_currentRow(0),
      m_stop(false)
{
    m_doneButton = newDialogButton(CTranslate::t("Done"), this);
    m_doneButton->resize(80, 20);
    connect(m_doneButton, &QPushButton::clicked, this, &CCustomReport::OnOk);

    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CCustomReport::OnItemChanged);
    m_preview = new QLabel(this);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("QLabel { background:transparent; border: none; }"));

    m_newButton = newToolButton(CTranslate::t("New"), QStringLiteral("bnew.png"));
    m_editButton = newToolButton(CTranslate::t("Edit"), QStringLiteral("bedit.png"));
    m_printButton = newToolButton(CTranslate::t("Print"), QStringLiteral("bprint.png"));
    m_pdfButton = newToolButton(QStringLiteral("PDF"), QStringLiteral("bpdf.png"));
    m_addButton = newToolButton(CTranslate::t("Add"), QStringLiteral("badd.png"));
    m_copyButton = newToolButton(CTranslate::t("Copy"), QStringLiteral("bcopy.png"));
    m_deleteButton = newToolButton(CTranslate::t("Delete"), QStringLiteral("bdelete.png"));
    connect(m_newButton, &QToolButton::clicked, this, &CCustomReport::OnNew);
    connect(m_editButton, &QToolButton::clicked, this, &CCustomReport::OnEdit);
    connect(m_addButton, &QToolButton::clicked, this, &CCustomReport::OnAdd);
    connect(m_copyButton, &QToolButton::clicked, this, &CCustomReport::OnCopy);
    connect(m_deleteButton, &QToolButton::clicked, this, &CCustomReport::OnDelete);
    connect(m_printButton, &QToolButton::clicked, this, &CCustomReport::OnPrint);
    connect(m_pdfButton, &QToolButton::clicked, this, &CCustomReport::OnPDF);

    initStyle();
    loadDBPreviews();
    updateList();
}

// Buttons start disabled; updateStatus, which ends each updateList, decides which of them become
// usable.
QToolButton *CCustomReport::newToolButton(const QString &caption, const QString &icon)
{
    QToolButton *button = newCommandButton(caption, icon, m_settings, this);
    button->setEnabled(false);
    return button;
}

void CCustomReport::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        style->setWidgetStyle(m_doneButton, 1, 23);
        style->setWidgetStyle(m_list, 1, 17);
        for (QToolButton *button : {m_newButton, m_editButton, m_printButton, m_pdfButton,
                                    m_addButton, m_copyButton, m_deleteButton})
            style->setWidgetStyle(button, 1, 1);
    }
    resize(kWidth, kHeight);
    // The parent is the dialog window around this widget, so it gets the same size; without a
    // parent only the widget itself is sized.
    if (QWidget *window = parentWidget()) {
        fixDialogWindow(window, CTranslate::t("Choose Report"), kWidth, kHeight);
        centreDialogWindow(window, kWidth, kHeight);
    }
}

// Gives an empty string when there is no file or storage, which loadDBPreviews takes as "no
// reports". The added slash lets callers append a bare file name.
QString CCustomReport::storageFolder() const
{
    if (!m_file || !m_file->storage)
        return QString();
    QString folder = m_file->storage->getNamebyID(0, true);
    if (!folder.isEmpty() && !folder.endsWith('/'))
        folder += '/';
    return folder;
}

// A file whose head cannot be read gives false and is left out of the list. One with a readable
// head but no preview is still listed, with the stock image in place of the picture.
bool CCustomReport::loadDBPreview(const QString &path, sDBFile &entry)
{
    CReportFolder::SHead head;
    if (!CReportFolder::readHead(path, head))
        return false;
    entry.path = path;
    entry.name = head.name;
    entry.preview = head.preview;
    if (entry.preview.isNull() && m_settings)
        CAppStyle::loadImage(m_settings->imagesFolder + QStringLiteral("noimage.png"),
                             entry.preview);
    return true;
}

// The old entries go first, so without a folder the list ends up empty instead of keeping stale
// rows.
void CCustomReport::loadDBPreviews()
{
    m_reports.clear();
    const QString folder = storageFolder();
    if (folder.isEmpty())
        return;
    for (const QString &name : CReportFolder::reportFiles(folder)) {
        sDBFile entry;
        if (loadDBPreview(folder + name, entry))
            m_reports.append(entry);
    }
}

// Rebuilds the rows from m_reports and selects one again. With three reports and m_currentRow 2,
// deleting the last leaves size 2, so 2 < 2 fails and row 0 is chosen; deleting the middle one
// (m_currentRow 1) selects the report that moved up into its place.
void CCustomReport::updateList()
{
    // Signals are off while the rows change, so OnItemChanged cannot run on a half-filled list.
    // They must be on again before setCurrentRow below, which relies on that slot to show the
    // preview.
    m_list->blockSignals(true);
    m_list->clear();
    for (int i = 0; i < m_reports.size(); ++i) {
        QListWidgetItem *row = new QListWidgetItem(m_reports.at(i).name, m_list);
        row->setData(Qt::UserRole, i + 1);
    }
    m_list->blockSignals(false);
    m_preview->clear();
    if (m_currentRow < m_reports.size()) {
        m_list->setCurrentRow(m_currentRow);
    } else if (!m_reports.isEmpty()) {
        m_currentRow = 0;
        m_list->setCurrentRow(0);
    }
    // Needed for an empty list, where no row gets selected and OnItemChanged does not run.
    updateStatus();
}

// Rows hold the entry number counted from 1, so the 0 that toInt gives for missing data cannot
// pass for the first report. The third row holds 3 and yields index 2; a number outside m_reports
// yields -1.
int CCustomReport::currentEntry() const
{
    const QListWidgetItem *row = m_list->currentItem();
    if (!row)
        return -1;
    bool ok = false;
    const int number = row->data(Qt::UserRole).toInt(&ok);
    return ok && number >= 1 && number <= m_reports.size() ? number - 1 : -1;
}

// Add and New need no selection, so they are enabled even when the list is empty.
void CCustomReport::updateStatus()
{
    const bool valid = currentEntry() >= 0;
    m_deleteButton->setEnabled(valid);
    m_copyButton->setEnabled(valid);
    m_editButton->setEnabled(valid);
    m_printButton->setEnabled(valid);
    m_pdfButton->setEnabled(valid);
    m_addButton->setEnabled(true);
    m_newButton->setEnabled(true);
}

// Without a valid row m_currentRow keeps its last value, so the next updateList can still return
// to that position.
void CCustomReport::OnItemChanged()
{
    updateStatus();
    const int entry = currentEntry();
    if (entry < 0)
        return;
    m_preview->setPixmap(QPixmap::fromImage(m_reports.at(entry).preview));
    m_currentRow = entry;
}

// The comparison is by exact text, so path must be spelled as loadDBPreviews builds it: storage
// folder plus file name. Without a match the selection stays as it is.
void CCustomReport::setCurentToPath(const QString &path)
{
    for (int i = 0; i < m_reports.size(); ++i) {
        if (m_reports.at(i).path == path) {
            m_list->setCurrentRow(i);
            return;
        }
    }
}

int CCustomReport::readReportFile(const QString &path, CReportPE *doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kUnreadableFile;
    QDataStream in(&file);
    // QDataStream encodes some Qt types differently from version to version, so the version is
    // fixed before load reads anything.
    in.setVersion(QDataStream::Qt_4_6);
    return doc->load(in);
}

// Loads the whole file into a throwaway document, so damage behind an intact head is noticed too.
bool CCustomReport::isReadableReport(const QString &path)
{
    CReportPE doc(m_file, m_settings);
    return readReportFile(path, &doc) == 0;
}

void CCustomReport::showError(const QString &text)
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), text, m_settings, this);
}

void CCustomReport::OnAdd()
{
    const QString docFolder = m_settings ? m_settings->getDefaultDocFolder(QString()) : QString();
    const QString path = pkGetOpenFileName(this, CTranslate::t("Add Report"), docFolder,
                                           CTranslate::t("Report files") + "(*.pkr)");
    // A path this short counts as no choice, which covers the empty string of a cancelled dialog.
    if (path.size() <= 3)
        return;
    // Only a whole report goes in: a file the list would hide, or that the
    // designer could not open, is refused before anything is copied.
    if (!isReadableReport(path)) {
        showError(CTranslate::t("Can't open file!"));
        return;
    }
    // An empty result from copyIn is taken as failure. The folder is read again in either case, so
    // the list shows what is really there.
    if (CReportFolder::copyIn(path, storageFolder()).isEmpty())
        showError(CTranslate::t("Can't save report!"));
    loadDBPreviews();
    updateList();
}

void CCustomReport::OnCopy()
{
    const int entry = currentEntry();
    if (entry < 0)
        return;
    if (CReportFolder::copyIn(m_reports.at(entry).path, storageFolder()).isEmpty())
        showError(CTranslate::t("Can't save report!"));
    loadDBPreviews();
    updateList();
}

void CCustomReport::OnDelete()
{
    const int entry = currentEntry();
    if (entry < 0)
        return;
    const QString text = CTranslate::t("Are You sure?") + "\r\n"
                         + CTranslate::t("Do You want to delete selected item?") + "\r\n"
                         + m_reports.at(entry).name;
    // Any answer other than 0 leaves the file and the list alone.
    if (CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), text, m_settings, this,
                                       nullptr)
        != 0)
        return;
    // The rescan that follows goes by the disk, so a file that could not be removed stays listed.
    QFile::remove(m_reports.at(entry).path);
    loadDBPreviews();
    updateList();
}

// Asks for name and size first, then opens the designer on a fresh document. Cancelling the size
// dialog, or finding no free file name, ends the command before a designer exists. Nothing is
// written here: the final rescan picks up what the designer left in the folder.
void CCustomReport::OnNew()
{
    CPaperSizeDlgWin sizeWin(m_settings, this, false, -5);
    // Matches the preset 8.5 x 11 fields to the paper list, so the dialog opens on the Letter
    // entry.
    sizeWin.m_dlg->selPaperCombo();
    pkExecDialog(&sizeWin);
    if (sizeWin.m_dlg->m_result != 0)
        return;
    const QString fileName = CReportFolder::nextFreeName(storageFolder());
    if (fileName.isEmpty()) {
        showError(CTranslate::t("Can't save report!"));
        return;
    }
    CReportCreatorWin creator(m_file, m_settings, this, 0);
    CReportPE *doc = creator.m_dlg->m_pageEditor;
    doc->reportName = sizeWin.m_dlg->m_nameEdit->text();
    // The page takes quarter millimetres: an accepted Letter size of 8.5 x 11 inches arrives as
    // 863.6 x 1117.6.
    if (doc->currentPage)
        doc->currentPage->setPageSize(
            QSizeF(sizeWin.m_dlg->pageWidthQmm(), sizeWin.m_dlg->pageHeightQmm()));
    doc->fileName = fileName;
    creator.m_dlg->init();
    doc->OnZoomNormal();
    pkExecDialog(&creator);
    loadDBPreviews();
    updateList();
}

void CCustomReport::OnEdit()
{
    const int entry = currentEntry();
    if (entry < 0)
        return;
    // The report is loaded into the designer's document before init() and before the window runs.
    // Afterwards the heads are read again, so a changed name or preview shows in the list.
    const QString path = m_reports.at(entry).path;
    CReportCreatorWin creator(m_file, m_settings, this, 0);
    CReportPE *doc = creator.m_dlg->m_pageEditor;
    doc->fileName = QFileInfo(path).fileName();
    const int loaded = readReportFile(path, doc);
    if (loaded == kUnreadableFile)
        return;
    // A damaged body must not open as an empty document that Save would
    // write over the file.
    if (loaded != 0) {
        showError(CTranslate::t("Can't open file!"));
        return;
    }
    creator.m_dlg->init();
    pkExecDialog(&creator);
    loadDBPreviews();
    updateList();
}

// m_result is set before the window closes, so it is already valid when the opener gets control
// back.
void CCustomReport::OnOk()
{
    m_result = 0;
    if (QWidget *window = parentWidget())
        window->close();
}

void CCustomReport::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

// Everything has a fixed place except the Done button, which follows the size. At 650 x 590 it
// lands at 285, 560: 40 is half its width of 80, which centres it.
void CCustomReport::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    m_list->setGeometry(10, 10, 350, 480);
    m_preview->setGeometry(380, 10, 256, 256);
    const int y = 500;
    m_newButton->move(10, y);
    m_copyButton->move(95, y);
    m_addButton->move(180, y);
    m_deleteButton->move(270, y);
    m_editButton->move(380, y);
    m_printButton->move(470, y);
    m_pdfButton->move(555, y);
    m_doneButton->move(width() / 2 - 40, height() - 30);
}
