#ifndef MANAGERTHUMBNAILDLG_H
#define MANAGERTHUMBNAILDLG_H

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CReportCreatorWin;
class CReportPE;
class QLabel;
class QListWidget;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QToolButton;

// The Cards Manager: the collection's card templates by name with a preview
// of the selected one, and New (the quick cards creator), Edit (the card
// designer) and Delete. Content of CCManagerThumbnailDlgWin. The preview
// draws the card of the item at position previewItem of the collection (the
// one the main window's list has selected, or shows first), as does the
// quick cards creator that New opens.
//
// There is one row per template, in template order, also for a template
// whose bytes cannot be read (it shows as "(unreadable)"), so that a row's
// number is always its template's position.
class CManagerThumbnailDlg : public QWidget
{
    Q_OBJECT
public:
    struct sDBFile
    {
        QString name;
        QString path;     // always empty for card templates
        QImage preview;   // the thumbnail stored in the template's head
        bool readable = false;
    };

    CManagerThumbnailDlg(CDataFile *file, CAppSettings *settings, int previewItem, QWidget *parent);

    // One entry per card template of the collection, in template order.
    static QList<sDBFile> getThimbSet(CDataFile *file);
    // Reads a template's head into entry; false when the bytes are not a
    // template this program can read (the entry then reads "(unreadable)").
    static bool loadDBPreview(const QByteArray &bytes, sDBFile &entry, CAppSettings *settings);
    // The card of the item at position id drawn from the document that dlg
    // (or doc) holds; the 10 x 10 white picture when there is none.
    static QImage slotPrintReport(int id, CDataFile *dat, CReportCreatorWin *dlg,
                                  double scale = 1.0, bool isSelField = false);
    static QImage slotPrintReport(int id, CDataFile *dat, CReportPE *doc, double scale = 1.0,
                                  bool isSelField = false);
    // Removes template r and its stored zoom; the chosen template follows
    // the templates (one lower past r, the default card when it was r).
    static void removeTemplate(CDataFile *file, int r);

    CDataFile *m_file;        // not owned
    CAppSettings *m_settings; // not owned
    int m_previewItem;        // the item the preview shows
    QListWidget *m_list;
    QList<sDBFile> m_entries;
    QLabel *m_preview;
    QPushButton *m_doneButton;
    QToolButton *m_newButton;
    QToolButton *m_editButton;
    QToolButton *m_deleteButton;
    bool m_changed;
    int m_result;

public slots:
    void OnOk();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnItemChanged();
    void OnUpdateSettingList();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The current row when it names a template, else -1.
    int currentTemplate() const;
    void markChanged();
};

#endif // MANAGERTHUMBNAILDLG_H
