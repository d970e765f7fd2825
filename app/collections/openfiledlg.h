#ifndef OPENFILEDLG_H
#define OPENFILEDLG_H

#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QStringList>
#include <QString>
#include <QWidget>

#include "collection/datafile.h"

class CAppSettings;
class CEListWidget;
class CToolButton;
class CTranslate;
class QKeyEvent;
class QListWidgetItem;
class QPaintEvent;
class QScrollArea;
class QResizeEvent;

// The open-collection chooser "DataBase Manager", content of COpenFileDlgWin:
// an icon grid of the known collections, read from their file headers, with
// the details of the current one in a strip below the grid.
//
// The opener runs the window and reads m_result: -1 nothing chosen, 1 create
// a new collection, 2 open m_fileName. The chooser edits the settings' list
// of known collections (drops paths that cannot exist, adds, removes, reorders)
// but never loads, writes or deletes a collection file. While no collection
// is open, choosing a row points the empty collection object at it (file
// name and picture folder), so that a restore from the backup manager knows
// which collection is meant.
//
// The collection password only locks the chooser's Open; the file itself is
// not encrypted. Entered passwords are never logged.
class COpenFileDlg : public QWidget
{
    Q_OBJECT
public:
    COpenFileDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent);

    CEListWidget *m_pList;
    QWidget *m_pRightPanel;
    // Holds the right panel while the window is too short for its buttons.
    QScrollArea *m_pRightScroll;
    QWidget *m_pBottomPanel;
    CToolButton *m_pNew;
    CToolButton *m_pOpen;
    CToolButton *m_pBrowse;
    CToolButton *m_pDelete;
    CToolButton *m_pBckManager;
    CToolButton *m_pBackupNow;
    CToolButton *m_pHelp;
    CAppSettings *m_pSettings;  // not owned
    CTranslate *m_pTranslate;   // not owned
    QImage m_background;
    CDataFile *m_pDataFile;     // not owned
    QList<CDataFile::sDBFile> m_dbFiles;
    // Per entry of m_dbFiles: why its file cannot be read; empty when it can.
    // Unreadable known collections stay listed until the user removes them.
    QStringList m_unreadable;
    int m_result;
    QString m_fileName;
    QString m_details;
    int m_dragRow;
    double m_scale; // the text scale the chooser is shown at
    // Per entry of m_dbFiles: what tells its tile from another whose title
    // reads the same (a folder, or the file name); empty for the others.
    QStringList m_twinLabels;

    // Rebuilds m_dbFiles and the grid from the known collections.
    void loadDBPreviews();
    // The second line of an entry's row: its item count, or "Unreadable" (the
    // reason shows below the list when the entry is chosen).
    QString rowDetail(int entry) const;
    // The shortest prefix of text whose "..." form is wider than maxWidth,
    // followed by "..."; the text itself when that would drop at most one
    // character.
    static QString cutToLength(const QString &text, int maxWidth, const QFont &font);
    // A path shortened in the middle of its folders, so that its file name
    // stays whole ("/home/a/Doc…/Books.qvd"); a file name wider than maxWidth
    // is itself shortened in its middle. Where one of others (the other
    // known collections) has the same file name, the nearest folder that
    // tells the two apart stays whole too ("/tmp/…/home-2/…/Books.qvd").
    static QString elidePath(const QString &path, int maxWidth, const QFont &font,
                             const QStringList &others = QStringList());
    // What tells path apart from the other paths of twins (collections whose
    // tiles read alike; twins may hold path itself): the parts of the path,
    // in its order, in which it differs from each other one ("home-2",
    // "a/…/Docs", or the file name when that differs); an empty text for a
    // path the others repeat. While paths are hidden only a file name no
    // other twin has, else the path's place among the twins, "(2)".
    static QString twinLabel(const QString &path, const QStringList &twins, bool pathsHidden);
    // An entry's tile text: its title (shortened to the tile when cut), its
    // item count and, for a twin, its twin label.
    QString rowText(int entry, bool cut) const;
    // The path line below the list for an entry, as it is drawn; empty
    // while the preference hides database paths.
    QString pathLine(int entry) const;
    // Where that line is drawn; hovering it shows the whole path.
    QRect pathLineRect() const;
    // Where the current entry's title, item count and date are drawn.
    QRect titleRect() const;
    // Where the strip's texts start: right of its picture, or in its place
    // when the window is too narrow for both.
    int stripTextLeft() const;
    // How far the right panel is scrolled up (0 or less), for its separators.
    int rightPanelOffset() const;
    // The font that line is drawn in.
    QFont pathLineFont() const;
    // The font of the tiles' text.
    QFont rowFont() const;
    // What the row of an entry tells on hovering: the full path, or only the
    // file name while the preference hides database paths.
    QString rowToolTip(int entry) const;
    void initStyle();

public slots:
    void OnNew();
    void OnOpen();
    void OnBrowse();
    void OnDelete();
    void OnBckManager();
    void manualBackupNow();
    void onHelp();
    void OnMoved();
    void OnSelected();
    void onSelectItem();
    void OnThumbItemDoubleClicked(QListWidgetItem *item);

private slots:
    void slot_m_pNew_enter();
    void slot_m_pNew_leave();
    void slot_m_pOpen_enter();
    void slot_m_pOpen_leave();
    void slot_m_pBrowse_enter();
    void slot_m_pBrowse_leave();
    void slot_m_pDelete_enter();
    void slot_m_pDelete_leave();
    void slot_m_pBckManager_enter();
    void slot_m_pBckManager_leave();
    void slot_m_pHelp_enter();
    void slot_m_pHelp_leave();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CToolButton *newButton(QWidget *parent, const QString &label, const QString &picture,
                           int iconSize, bool textBeside, int width, int height);
    void setPicture(CToolButton *button, const char *picture);
    // Places a right-panel button laid out at scale 1 at (left, top): as
    // wide as its styled label needs, about the same middle, within the panel.
    void placePanelButton(CToolButton *button, int left, int top);
    // The entry of the current row, or -1 when no row within m_dbFiles is current.
    int currentEntry() const;
    void setRowFromEntry(int row, int entry);
    // Fills m_twinLabels from m_dbFiles; the grid's cells grow by a line
    // while a tile shows one.
    void findTwins();
    // Widens and heightens the grid's cells to hold every tile whole.
    void fitGridToTiles();
    // A grid cell at the scale, with room for a twin label's line or not.
    QSize gridCell(bool twinLine) const;
    // The right panel in area: scrolling inside it when area is shorter
    // than its buttons.
    void placeRightPanel(const QRect &area);
    // The height the right panel's buttons take.
    int rightPanelHeight() const;
    // A length laid out at scale 1, at the chooser's scale.
    int scaled(int value) const;
    void closeWindow();
    QString imagesFolder() const;
};

#endif // OPENFILEDLG_H
