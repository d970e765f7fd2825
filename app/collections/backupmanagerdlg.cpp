/*
 * Lists the backups found in a folder and restores the chosen one over the open collection.
 * checkDir reads the file headers of the known collections into m_collections and those of the
 * backups into m_backups; the combo box picks a collection and setCategories shows the backups
 * that belong to it. Combo entries and list rows hold positions in these two vectors, so the
 * widgets must be refilled whenever the vectors change. The constructor leaves both empty:
 * checkDir has to be called to fill them.
 */
#include "collections/backupmanagerdlg.h"

#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "collection/collectionpaths.h"
#include "collection/collectionreader.h"
#include "collection/datafile.h"
#include "platform/diskutils.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "settings/translate.h"
#include "seams/uiseam.h"
#include "collections/collectionbackup.h"

namespace {
const int kWidth = 400;
const int kHeight = 500;
// Stands for "All" in the combo data. It shares its number range with the positions in
// m_collections, so it must stay above them.
const int kAll = 1000;

QString t_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}
}

CBackupManagerDlg::CBackupManagerDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_dataFile(dataFile),
      m_result(0)
{
    m_restoreButton = new QPushButton(t_("Restore DB"), this);
    m_restoreButton->resize(185, 20);
    connect(m_restoreButton, &QPushButton::clicked, this, &CBackupManagerDlg::OnRestore);
    m_restorePathButton = new QPushButton(t_("Restore from custom path"), this);
    m_restorePathButton->resize(185, 20);
    connect(m_restorePathButton, &QPushButton::clicked, this,
            &CBackupManagerDlg::OnRestoreFromPath);

    m_list = new QListWidget(this);
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setViewMode(QListView::ListMode);
    m_list->resize(380, 415);

    m_combo = new QComboBox(this);
    m_combo->resize(380, 22);
    // Connected before the combo is filled, which is why checkDir blocks its signals while it
    // changes the entries.
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CBackupManagerDlg::OnCurrentIndexChanged);

    // Sets this widget's height, which the button positions below depend on: 500 - 30 = 470.
    initStyle();
    m_combo->move(10, 10);
    m_list->move(10, 40);
    m_restoreButton->move(10, height() - 30);
    m_restorePathButton->move(205, height() - 30);
}

void CBackupManagerDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 2, 0);
        style->setWidgetStyle(m_restoreButton, 2, 1);
        style->setWidgetStyle(m_restorePathButton, 2, 1);
        style->setWidgetStyle(m_combo, 2, 14);
        style->setWidgetStyle(m_list, 2, 12);
    }
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    window->setWindowTitle(t_("Backup Manager"));
    window->setMinimumSize(kWidth, kHeight);
    window->setFixedSize(kWidth, kHeight);
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                           | Qt::WindowCloseButtonHint);
    CSettingsDlg::placeWindow(window, kWidth, kHeight);
}

bool CBackupManagerDlg::loadDBInfo(const QString &path, sDBFile &entry)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    CCollectionReader reader(in);
    // Read into a copy, so that entry stays as it was when the header can't be read.
    sDBFile read = entry;
    if (!reader.readHeaderStart(read))
        return false;
    read.path = path;
    const QFileInfo info(path);
    entry = read;
    // Some file systems record no creation time; the time of the last change stands in for it
    // then.
    entry.created = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    return true;
}

void CBackupManagerDlg::checkDir(QString folder)
{
    m_collections.clear();
    {
        // Filled silently: the selection below shows the list once.
        const QSignalBlocker blocker(m_combo);
        m_combo->clear();
        if (m_settings) {
            // Collections whose file can't be opened or read are left out, so a position in
            // m_collections need not be the one in knownCollections.
            for (const QString &path : qAsConst(m_settings->knownCollections)) {
                sDBFile entry;
                if (loadDBInfo(path, entry))
                    m_collections.append(entry);
            }
        }
        for (int i = 0; i < m_collections.size(); ++i)
            m_combo->addItem(m_collections.at(i).title, i);
        // Has to stay the last entry: it is selected below by count() - 1.
        m_combo->addItem(QStringLiteral("All"), kAll);
    }

    if (folder.isEmpty() && m_settings)
        folder = m_settings->backupFolder;
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');

    m_backups.clear();
    // A backup is a folder whose extension is "qvd" and exactly one more character, so a folder
    // named "books.qvd" is passed over.
    const QStringList names = QDir(folder).entryList(
        QStringList(QStringLiteral("*.qvd?")), QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        sDBFile entry;
        const QString base = QFileInfo(name).baseName();
        // The folder "books.qvd1" has the base name "books", so the file read is
        // "books.qvd1/books.qvd". A folder without a readable file of that name is skipped.
        if (loadDBInfo(folder + name + QLatin1Char('/') + base + QStringLiteral(".qvd"), entry))
            m_backups.append(entry);
    }

    // Selecting an entry that is current already emits nothing, so the list is filled by a direct
    // call; the blocker keeps it from being filled a second time when the entry does change.
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(m_combo->count() - 1);
    setCategories(kAll);
}

void CBackupManagerDlg::OnCurrentIndexChanged(int index)
{
    const QVariant data = m_combo->itemData(index);
    setCategories(data.isValid() ? data.toInt() : 0);
}

void CBackupManagerDlg::setCategories(int selector)
{
    m_list->clear();
    QString identity;
    QString base;
    if (selector != kAll) {
        // An unknown selector leaves the list empty.
        if (selector < 0 || selector >= m_collections.size())
            return;
        identity = m_collections.at(selector).identity;
        base = CCollectionPaths::baseName(m_collections.at(selector).path);
    }
    for (int i = 0; i < m_backups.size(); ++i) {
        const sDBFile &backup = m_backups.at(i);
        // Identity and base file name must both match, so a backup with the same identity under
        // another file name shows only under "All".
        if (selector != kAll
            && (backup.identity != identity || CCollectionPaths::baseName(backup.path) != base))
            continue;
        QListWidgetItem *item = new QListWidgetItem(
            backup.title + QLatin1Char('(') + backup.created.toString(Qt::TextDate)
            + QLatin1Char(')'));
        // Filtering makes rows and positions differ: when backups 0 and 2 pass, rows 0 and 1 carry
        // 0 and 2.
        item->setData(Qt::UserRole, i);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_list->addItem(item);
    }
}

void CBackupManagerDlg::OnRestore()
{
    QListWidgetItem *current = m_list->currentItem();
    if (!current)
        return;
    const int answer = CInfoDlgWin::showAskMessageBox(
        t_("Warning"),
        t_("Your current database will be overwritten!") + QStringLiteral("\r\n")
            + t_("Would you like to proceed with previous DB restoration?"),
        m_settings, this, nullptr);
    // Only the answer 0 goes on to overwrite the collection.
    if (answer != 0)
        return;
    const int index = current->data(Qt::UserRole).toInt();
    if (index < 0 || index >= m_backups.size())
        return;
    // 0 means restored: m_result becomes 1 and the window closes. 1 means that several copies were
    // found: the user is told, and the window closes with m_result 0. After other results the
    // window stays open for another choice.
    const int result = CCollectionBackup::restoreBackup(m_dataFile, m_backups.at(index).path);
    if (result == 0) {
        m_result = 1;
        if (QWidget *window = parentWidget())
            window->close();
    } else if (result == 1) {
        CInfoDlgWin::showInfoMessageBox(t_("Information"),
                                        t_("Multiple Copies of same database detected!")
                                            + QLatin1Char('\n')
                                            + t_("Select/Open your database before restoring DB!"),
                                        m_settings, this);
        m_result = 0;
        if (QWidget *window = parentWidget())
            window->close();
    }
}

void CBackupManagerDlg::OnRestoreFromPath()
{
    // A missing backup folder would start the chooser in the working folder.
    const QString start = pkChooserStartFolder(m_settings ? m_settings->backupFolder : QString());
    const QString folder = duCheckDir(pkGetExistingDirectory(
        this, t_("Restore from custom path"), start, QFileDialog::ShowDirsOnly));
    // Given an empty folder, checkDir would turn to the backup folder of the settings; skipping
    // the call keeps the list as it is.
    if (!folder.isEmpty())
        checkDir(folder);
}

void CBackupManagerDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Without a style the widget keeps Qt's plain background.
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 2, false);
}

void CBackupManagerDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
