#ifndef CUSTOMREPORT_H
#define CUSTOMREPORT_H

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CREPage;
class CReportPE;
class QLabel;
class QListWidget;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QTableView;
class QToolButton;

// The report manager ("Choose Report"): the report files of the open
// collection's companion folder with their previews, and the commands that
// add, copy and delete them. Content of CCustomReportWin.
class CCustomReport : public QWidget
{
    Q_OBJECT
public:
    // One listed report file.
    struct sDBFile
    {
        QString name;
        QString path;
        QImage preview;
    };

    CCustomReport(CDataFile *file, CAppSettings *settings, QWidget *parent);

    // Makes current the first row whose file is path.
    void setCurentToPath(const QString &path);
    // The companion folder the report files live in (ends with "/").
    QString storageFolder() const;
    // Prints the current report over the chosen items (mode 0) or writes it
    // as a PDF file and opens that (mode 1).
    void printReport(int mode);
    // Whether printing page uses up a record (see CReportPrintJob).
    static bool preparePrintReportBlock(CREPage *page);

    QList<sDBFile> m_reports;
    int m_result;
    QPushButton *m_doneButton;
    CDataFile *m_file;        // not owned
    CAppSettings *m_settings; // not owned
    QListWidget *m_list;
    QLabel *m_preview;
    QToolButton *m_printButton;
    QToolButton *m_pdfButton;
    QToolButton *m_editButton;
    QToolButton *m_newButton;
    QToolButton *m_copyButton;
    QToolButton *m_deleteButton;
    QToolButton *m_addButton;
    QList<int> m_records;
    // The item list's table, whose rows in their on-screen order (or the
    // selected ones) are the records printed; not owned, set by the opener.
    QTableView *m_itemTable;
    int m_currentRow;
    bool m_stop;

public slots:
    void OnNew();
    void OnEdit();
    void OnAdd();
    void OnCopy();
    void OnDelete();
    void OnOk();
    void OnItemChanged();
    void OnPrint();
    void OnPDF();
    void onStopReport();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Fills m_records from the item list's rows; false ends the run.
    bool collectRecords();
    void loadDBPreviews();
    bool loadDBPreview(const QString &path, sDBFile &entry);
    void updateList();
    void updateStatus();
    // The entry of the current row, or -1.
    int currentEntry() const;
    // Whether path holds a whole report this program can open.
    bool isReadableReport(const QString &path);
    // Reads the report file at path into doc: the load result, or
    // kUnreadableFile when the file cannot be opened.
    enum { kUnreadableFile = -100 };
    static int readReportFile(const QString &path, CReportPE *doc);
    void showError(const QString &text);
    QToolButton *newToolButton(const QString &caption, const QString &icon);
    void initStyle();
};

#endif // CUSTOMREPORT_H
