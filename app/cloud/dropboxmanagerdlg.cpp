/*
 * Shows the packets a sync engine reports and passes the user's choices to that engine. Calls go
 * out to it (list, sync, remove, log out) and its answers come back as signals, which fill the
 * table, move the progress box, show messages, or ask for a folder or a new authorisation. The
 * packet name in column 0 is the key for importing and deleting, so the cell text must stay
 * exactly as the engine gave it. When a token expires, m_listing tells which request to repeat
 * afterwards.
 */
#include "cloud/dropboxmanagerdlg.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include "browse/datagrid.h"
#include "widgets/mytablewidgetitem.h"
#include "cloud/dropboxauthbox.h"
#include "collection/datafile.h"
#include "collections/collectionbackup.h"
#include "collections/newfiledlg.h"
#include "collections/newfiledlgwin.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/translate.h"
#include "sync/dropboxmanager.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "widgets/progressdialog.h"

namespace {

const int kWidth = 580;
const int kHeight = 400;

QString t_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

} // namespace

CDropBoxManagerDlg::CDropBoxManagerDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_dataFile(dataFile),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr)
{
    if (parent)
        parent->setWindowTitle(t_("Dropbox Manager"));
    m_importButton = new QPushButton(t_("Import"), this);
    m_importButton->resize(80, 20);
    // Import stays off until a row is chosen, by a click or by the loop at the end of this
    // constructor.
    m_importButton->setEnabled(false);
    connect(m_importButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnSync);
    m_closeButton = new QPushButton(t_("Close"), this);
    m_closeButton->resize(80, 20);
    connect(m_closeButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnExit);
    m_logoutButton = new QPushButton(t_("Logout"), this);
    m_logoutButton->resize(70, 20);
    connect(m_logoutButton, &QPushButton::clicked, this, &CDropBoxManagerDlg::OnLogOut);

    m_table = new CDataGrid(this);
    m_table->setGeometry(10, 10, 560, 340);
    m_table->verticalHeader()->hide();
    m_table->setColumnCount(2);
    m_table->setRowCount(0);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setColumnWidth(0, 400);
    m_table->setColumnWidth(1, 160);
    connect(m_table, &QTableWidget::itemClicked, this, &CDropBoxManagerDlg::OnSelection);

    // Has to follow the creation of the three buttons, which it styles and moves.
    initStyle();

    m_engine = new CDropBoxManager(this);
    m_engine->init(m_dataFile);
    // A download put over a collection another program has open asks first.
    m_engine->replaceQuestion = &CCollectionBackup::mayReplace;
    connect(m_engine, &CDropBoxManager::addData, this, &CDropBoxManagerDlg::OnAddRow);
    connect(m_engine, &CDropBoxManager::clear, this, &CDropBoxManagerDlg::OnClear);
    connect(m_engine, &CDropBoxManager::complite, this, &CDropBoxManagerDlg::OnMessage);
    connect(m_engine, &CDropBoxManager::error, this, &CDropBoxManagerDlg::OnMessage);
    connect(m_engine, &CDropBoxManager::signalTokenExpired, this, &CDropBoxManagerDlg::tokenExpired);
    connect(m_engine, &CDropBoxManager::requestPath, this, &CDropBoxManagerDlg::requestPath);
    connect(m_engine, &CDropBoxManager::progress, this, &CDropBoxManagerDlg::progress);
    connect(m_engine, &CDropBoxManager::addDB, this, &CDropBoxManagerDlg::OnAddDB);
    connect(m_engine, &CDropBoxManager::openDoc, this, &CDropBoxManagerDlg::openDoc);
    connect(m_engine, &CDropBoxManager::setProgresTitle, this, &CDropBoxManagerDlg::setProgresTitle);
    connect(m_engine, &CDropBoxManager::lock, this, &CDropBoxManagerDlg::lock);
    connect(m_engine, &CDropBoxManager::errorReason, this, [this](const QString &reason) {
        m_reasons << reason;
        emit reasonFound(reason);
    });
    // Asked for only after all the connections are made, since rows reach the table through
    // addData alone. The loop below sees just the rows that have arrived by the time this call
    // returns.
    m_engine->getDataList();

    // Preselects the first packet of the open collection. setCurrentCell does not emit
    // itemClicked, so OnSelection is not called and the button has to be enabled here.
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *cell = m_table->item(row, 0);
        if (cell && isOwnPacket(cell->text())) {
            m_table->setCurrentCell(row, 0);
            m_importButton->setEnabled(true);
            break;
        }
    }
}

void CDropBoxManagerDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 0, 0);
        style->setWidgetStyle(m_importButton, 0, 23);
        style->setWidgetStyle(m_closeButton, 0, 24);
        style->setWidgetStyle(m_logoutButton, 0, 24);
    }
    resize(kWidth, kHeight);
    // This widget is the window's whole content, so the window is fixed to the same size.
    if (QWidget *window = parentWidget()) {
        window->setFixedSize(kWidth, kHeight);
        CSettingsDlg::placeWindow(window, kWidth, kHeight);
    }
    // The button row starts at 400 - 30 = 370, below the table, which ends at 10 + 340 = 350.
    const int y = kHeight - 30;
    m_closeButton->move(200, y);
    m_importButton->move(kWidth / 2 + 10, y);
    m_logoutButton->move(500, y);
}

// With the identity "ab12", the name "Booksab12.qvdsync" is the collection's own and
// "Booksab13.qvdsync" is not. The comparison heeds case. With no collection, or an empty one, no
// packet counts as own.
bool CDropBoxManagerDlg::isOwnPacket(const QString &name) const
{
    // Without an identity every packet name would end with it.
    return m_dataFile && !m_dataFile->isDocEmpty() && !m_dataFile->doc.identity.isEmpty()
           && name.endsWith(m_dataFile->doc.identity + QStringLiteral(".qvdsync"));
}

QColor CDropBoxManagerDlg::rowColor(const QString &name) const
{
    return isOwnPacket(name) ? QColor(Qt::cyan) : QColor(Qt::white);
}

void CDropBoxManagerDlg::OnClear()
{
    // QTableWidget::clear drops the header texts but keeps the number of rows, so the rows are
    // removed and the headers set again separately.
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setHorizontalHeaderLabels({t_("Name"), t_("Data")});
}

void CDropBoxManagerDlg::OnAddRow(QString path, QString dataStr)
{
    const QColor color = rowColor(path);
    m_table->clearSelection();
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    const QStringList texts = {path, dataStr};
    for (int column = 0; column < 2; ++column) {
        MyTableWidgetItem *cell = new MyTableWidgetItem;
        // Without the editable flag the name can't be changed in place; OnSync and dellCurSync
        // read it back from the cell.
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        cell->setText(texts.at(column));
        cell->setBackground(color);
        m_table->setItem(row, column, cell);
    }
}

void CDropBoxManagerDlg::OnSelection()
{
    m_importButton->setEnabled(true);
}

void CDropBoxManagerDlg::OnSync()
{
    // Cleared before the engine is called, so that a token expiring during the import leads
    // regDropBox back here and not to a new listing.
    m_listing = false;
    const int row = m_table->currentRow();
    QTableWidgetItem *cell = row >= 0 ? m_table->item(row, 0) : nullptr;
    if (!cell)
        return;
    m_engine->sync(cell->text());
    // A value of 100 hides the progress box, whatever the engine reported last. If there is no box
    // yet, one is made and stays hidden.
    progress(100);
}

void CDropBoxManagerDlg::progress(double val)
{
    // The box is made at the first value and then reused, so the cancel signal is connected to the
    // engine just once.
    if (!m_progress) {
        m_progress = new CProgressDialog(t_("Uploading") + QStringLiteral("..."), t_("Cancel"), 0, 100, this);
        m_progress->setWindowModality(Qt::WindowModal);
        if (m_settings && m_settings->style) {
            m_progress->setStyleSheet(m_settings->style->progressBarSheet);
            m_settings->style->setWidgetStyle(m_progress->m_cancelButton, 0, 24);
        }
        m_progress->setFixedSize(250, 110);
        connect(m_progress, &CProgressDialog::canceled, m_engine, &CDropBoxManager::cancelConnect);
    }
    m_progress->setValue(val);
    // Values below 100 bring the box up again, so a later import can reuse it.
    m_progress->setVisible(val < 100);
}

void CDropBoxManagerDlg::setProgresTitle(QString title)
{
    // A title that comes before the first progress value has no box to go to and is dropped.
    if (m_progress)
        m_progress->setLabelText(title);
}

void CDropBoxManagerDlg::lock()
{
    if (m_progress)
        m_progress->setEnabled(false);
}

void CDropBoxManagerDlg::OnMessage(QString mes)
{
    CInfoDlgWin::showInfoMessageBox(t_("Message"), mes, m_settings, this);
    // A success may say more on the lines after.
    const QString first = mes.section(QStringLiteral("\r\n"), 0, 0);
    // The first line is compared with both the translated and the English text, so either form
    // counts as success. "Synchronization successful" followed by further lines matches as well.
    // Other messages leave the window open.
    if (first == t_("Synchronization successful") || first == QStringLiteral("Synchronization successful"))
        OnExit();
}

void CDropBoxManagerDlg::OnAddDB(QString path)
{
    if (path.size() > 4 && m_settings)
        m_settings->addDatabase(path, true);
}

void CDropBoxManagerDlg::openDoc(QString path)
{
    if (path.isEmpty() || !m_dataFile)
        return;
    const QFileInfo info(path);
    // The shared collection object is pointed at the new file before the signal, so that a
    // receiver can read the place from it: "/data/books.qvd" gives the name "books.qvd" and the
    // folder "/data/".
    m_dataFile->fileName = info.fileName();
    m_dataFile->folder = info.absolutePath() + QLatin1Char('/');
    emit openCollection();
}

void CDropBoxManagerDlg::requestPath(QString dbName, QString fileName)
{
    // The wizard only supplies a place and a name: it builds its collection
    // in a scratch object, so the open collection stays as it is.
    CDataFile scratch(nullptr, m_settings);
    CNewFileDlgWin *wizard = new CNewFileDlgWin(&scratch, m_settings, this, 2, nullptr);
    CNewFileDlg *content = wizard->m_content;
    content->m_folderEdit->setText(CAppSettings::getDefaultDocFolder(QString()));
    content->m_fileNameEdit->setText(fileName);
    content->m_titleEdit->setText(dbName);
    // The title only shows which collection is meant. It is not read back below: just the folder
    // and the file name reach syncNewDB.
    content->m_titleEdit->setEnabled(false);
    content->initDBName();
    pkExecDialog(wizard);
    // Only a result of 0 goes on with the download. The fields are read while the wizard still
    // exists, hence the delete after this.
    if (content->m_result == 0)
        m_engine->syncNewDB(content->m_folderEdit->text(), content->m_fileNameEdit->text(), QString());
    delete wizard;
}

void CDropBoxManagerDlg::OnExit()
{
    // The dialog ends by closing the window around it; without a parent nothing happens.
    if (QWidget *window = parentWidget())
        window->close();
}

void CDropBoxManagerDlg::OnLogOut()
{
    m_engine->logOut();
}

void CDropBoxManagerDlg::tokenExpired(QString link)
{
    // The box runs modally inside the engine's signal, so a direct connection holds the engine at
    // this point until the user has answered.
    if (CDropBoxAuthBox::ask(CDropBoxAuthBox::dialogTexts(), link, m_settings, this))
        regDropBox();
    else
        m_engine->cancelConnect();
}

void CDropBoxManagerDlg::regDropBox()
{
    // The new token is requested before the interrupted request is repeated, or that request would
    // go out with the expired one. A repeated import takes the row that is current now.
    m_engine->reauthorize = false;
    m_engine->requestAccessToken();
    if (m_listing)
        m_engine->getDataList();
    else
        OnSync();
}

void CDropBoxManagerDlg::dellCurSync()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_table->rowCount())
        return;
    QTableWidgetItem *cell = m_table->item(row, 0);
    if (!cell)
        return;
    const QString question = t_("Are You sure?") + QStringLiteral("\r\n") + t_("Do You want to delete?");
    // Only the answer 0 goes on to delete.
    if (CInfoDlgWin::showAskMessageBox(t_("Warning"), question, m_settings, this, nullptr) != 0)
        return;
    // The name is read before the new listing is asked for, because OnClear deletes the cells.
    m_engine->removePath(cell->text());
    m_engine->getDataList();
    // The refreshed list has no chosen packet, so Import waits for the next click.
    m_importButton->setEnabled(false);
}
