#ifndef ITEMPREVIEW_H
#define ITEMPREVIEW_H

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include "collection/datafile.h"

class CFastEdit;
class CStats;
class CPreviewView;
class QAction;
class QActionGroup;
class QDialog;
class QMenu;
class QScrollArea;

// The item pane beside the item list. It shows the current item as an HTML
// page filled from the collection's current layout (or a live layout of the
// layout manager), or hosts the entry form in its quick-edit view, and owns
// the "Layout" and "Settings" menus the controller's buttons pop up.
// Its third view is the statistics panel (CStats) in a scroll area, with the
// menu of statistics settings. The statistics manager (slotStatsDialog) runs
// through execSuspended, so the controller's auto-save pauses meanwhile.
//
// Files: itempreview.cpp (pane, views, menus, links), itempreview-html.cpp
// (filling a template with an item), itempreview-template.cpp (templates from
// layouts and the built-in page).
class CItemPreview : public QWidget
{
    Q_OBJECT
public:
    CItemPreview(CDataFile *collection, QWidget *parent = nullptr);
    ~CItemPreview() override;

    // Background of quick-search matches in the page.
    static const char *const kHighlightColor;

    // ---- Members, in order ----
    CPreviewView *m_webView;       // the item page
    QWidget *m_backPanel;          // shown, placed and sized with the web view
    CStats *m_stats;               // the statistics panel
    QScrollArea *m_statsArea;      // holds the statistics panel
    QScrollArea *m_fastEditArea;   // the quick-edit view
    CFastEdit *m_fastEdit;         // holds the entry form and its picture
    QWidget *m_form;               // the hosted entry form; null when none
    QMenu *m_settingsMenu;         // "Settings"; filled and popped up by the controller
    QMenu *m_layoutMenu;           // "Layout": one entry per layout
    QString m_template;            // the item template of the last applied layout
    QUrl m_baseUrl;                // what the page's relative references resolve against
    QList<QAction *> m_layoutActions; // the Layout menu entries, in layout order
    QActionGroup *m_layoutGroup;   // exclusive, holds the Layout menu entries
    QList<QAction *> m_statActions; // the statistics settings menu entries
    QActionGroup *m_statGroup;     // exclusive; null until the menu is first built
    QMenu *m_statsMenu;            // the statistics settings
    CDataFile::slinedata *m_item;  // the current item; null when none
    // The pictures of the item shown whose cache files were not made yet.
    QSet<quint32> m_picturesWaiting;
    CDataFile *m_collection;       // not owned
    // Where the page view starts and how much shorter than the pane (less 4)
    // it is: 7 and 4 beside the item list, 0 and -3 below it.
    int m_viewTop;
    int m_viewHeightCut;
    QWidget *m_leftEdge;           // 5-pixel strip along the left edge
    QWidget *m_topEdge;            // 5-pixel strip along the top edge

    // ---- Item pages (itempreview-html.cpp) ----
    // Appends m_template filled with the values of item from collection to
    // out; a null item (or collection) appends nothing.
    void genItemHTML(QString &out, CDataFile *collection, CDataFile::slinedata *item);
    // Hides the field block around the token at index of a template split at
    // "%%%": from the nearest "<div" before it through the first "</div>"
    // after it. Without such a pair only the token goes.
    static void removeHtmRow(QStringList &pieces, int index);
    // The field a piece of a template split at "%%%" names: the field whose
    // "VAR" + ID equals the piece up to its first comma; -1 for none.
    static int tokenField(const QString &piece, const QVector<CDataFile::sdtype> &fields);
    // Whether text at pos starts, in any case, with "http://", "https://",
    // "ftp://" or "file://".
    static bool startsWithLinkScheme(const QString &text, int pos);
    // The visible name of a link to a local file: its decoded last path component.
    static QString linkedFileName(const QString &link);

    // ---- Templates from layouts (itempreview-template.cpp) ----
    // The built-in page with its six zone placeholders, for a text scale.
    static QString builtInPage(double scale);
    // The HTML of the blocks of one zone of layout (null: the current layout).
    QString genTemplateField(int zone, const CDataFile::layoutType *layout);

    // ---- Showing ----
    void setCurrentItem(CDataFile *collection, CDataFile::slinedata *item);
    // The item at once, its page later (showPendingPage), so that an opened
    // list paints first. Any showing meanwhile replaces it.
    void setCurrentItemSoon(CDataFile *collection, CDataFile::slinedata *item);
    bool isPagePending() const { return m_pagePending; }
    void showPendingPage();
    void updateDetails();
    void setDefaulText();
    // Rebuilds the Layout menu and applies the current layout.
    void loadMenuTemplates();
    // Runs a modal window with the controller's auto-save suspended
    // (signalStopTmr before, signalStartTmr after); returns its result.
    int execSuspended(QDialog *window);

public slots:
    void OnDetails();
    // Shows the statistics panel and recomputes it.
    void OnStat();
    bool isStatActive();
    // Clears the statistics cache completely, recomputes and repaints.
    void slotStatsRefresh();
    // Pops up the menu of statistics settings below the button that asked
    // (or the pane's corner).
    void slotStatSettings();
    // Runs the statistic manager on the panel (auto-save suspended).
    void slotStatsDialog();
    // Makes the checked statistics setting current, stores it and marks the
    // collection modified.
    void OnCatChange();
    void OnFastEdit(QWidget *form);
    bool isFastEditActive();
    // Applies layout, or with null the layout checked in the Layout menu.
    void OnTemplateChange(const CDataFile::layoutType *layout = nullptr);
    // Hands a clicked link to the desktop when it is safe to (see
    // CPreviewView::isOpenableLink); other links are dropped.
    void OnLink(const QUrl &url);
    void updateSize();
    // Thumbnails were made: an item shown without some of them is shown again.
    void OnThumbnailsMade(const QStringList &cachePaths = QStringList());

signals:
    // Emitted at the start of every application of a layout.
    void signalLoadTemplate();
    // Ask the controller to suspend and to resume its auto-save.
    void signalStopTmr();
    void signalStartTmr();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double textScale() const;
    // Set while updateSize runs: drawing the hosted form may deliver the
    // pane's own pending resize, which must not lay out again.
    bool m_sizing = false;
    bool m_pagePending = false; // setCurrentItemSoon's page is still to be drawn
};

#endif // ITEMPREVIEW_H
