#ifndef BACKUPMANAGERDLG_H
#define BACKUPMANAGERDLG_H

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include "collection/datafile.h"

class CAppSettings;
class CTranslate;
class QComboBox;
class QListWidget;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// The backup manager "Backup Manager", content of CBackupManagerDlgWin: the
// backups found in a backup folder, all of them or those of one known
// collection, and the restore of the chosen one (CCollectionBackup::restoreBackup).
//
// The opener calls checkDir(QString()) before running the window and reads
// m_result afterwards: 1 after a restore (the opener reloads the collection),
// 0 otherwise.
class CBackupManagerDlg : public QWidget
{
    Q_OBJECT
public:
    // The header of one collection file as the manager shows it.
    // A backup's header (read without its icon) and when the backup was made.
    struct sDBFile : CDataFile::sDBFile
    {
        QDateTime created;
    };

    CBackupManagerDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    QComboBox *m_combo;
    QPushButton *m_restoreButton;
    QPushButton *m_restorePathButton;
    QListWidget *m_list;
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    CDataFile *m_dataFile;      // not owned
    int m_result;
    QList<sDBFile> m_collections; // readable known collections, in list order
    QList<sDBFile> m_backups;     // readable backups of the last scan

    // Rescans the known collections and the backups of folder (empty: the
    // settings' backup folder) and shows all backups.
    void checkDir(QString folder);
    // Reads the header of a collection file; false when it is not a readable
    // collection file of this or an older version.
    static bool loadDBInfo(const QString &path, sDBFile &entry);
    // Shows the backups of the collection at position selector, or all of
    // them for 1000.
    void setCategories(int selector);
    void initStyle();

public slots:
    void OnCurrentIndexChanged(int index);
    void OnRestore();
    void OnRestoreFromPath();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

#endif // BACKUPMANAGERDLG_H
