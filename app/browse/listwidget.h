#ifndef LISTWIDGET_H
#define LISTWIDGET_H

#include <QIcon>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "collection/datafile.h"

class CAppSettings;
class CGridDelegate;
class CItemTable;
class CListView;
class CReportPE;
class CStorage;
class QLabel;
class QResizeEvent;
class QSlider;
class iconDelegate;
class viewItemDelegate;

// The middle pane of the main window: the list of the shown items as the item
// table or as cards, and the zoom panel (the cards zoom slider and the table's
// row-height slider with their labels) that the controller puts into its tool
// bar. The controller fills the table, switches between the views and
// connects the signals of the table, the cards view and the sliders.
//
// The cards view is a second view on the table's own model and selection:
// one card per table row, in table order, drawn by the card delegate from the
// chosen card template (or the default card) that updateThumbs loads.
class CListWidget : public QWidget
{
    Q_OBJECT
public:
    CListWidget(CStorage *storage, CAppSettings *settings, CDataFile *dataFile,
                CDataFile::sFormulaElement *search, QWidget *parent = nullptr);
    ~CListWidget() override;

    CItemTable *m_table;              // child
    iconDelegate *m_iconDelegate;     // table column 1; owned
    CGridDelegate *m_gridDelegate;    // every other table column; owned
    QWidget *m_backdrop;              // behind the table, table mode only
    CListView *m_cardsView;           // cards mode only
    QIcon m_noImageIcon;              // images folder + "noimage.png"
    CDataFile *m_dataFile;            // replaced by every updateThumbs
    CAppSettings *m_settings;
    CStorage *m_storage;

    QLabel *m_zoomPanel;              // 145 x 22; the controller moves it into its tool bar
    QSlider *m_cardsSlider;           // 25..400 per cent
    QLabel *m_cardsLabel;             // cards slider value + "%"
    QSlider *m_rowSlider;             // 22..176 pixels
    QLabel *m_rowLabel;               // row slider value x text scale + "px"

    // Shared by every card: the card size in pixels at zoom 100 % (0 until
    // the first card template is loaded) and the zoom as a factor, which the
    // controller sets to percent / 100.
    int m_cardWidth;
    int m_cardHeight;
    double m_cardsScale;

    QList<int> m_cardFields1;         // field positions whose texts a card carries
    QList<int> m_cardFields2;
    int m_iconSize;
    CDataFile::sFormulaElement *m_search; // the controller's quick-search parameter
    QImage m_markerImage;             // the zoom panel's picture in cards mode
    viewItemDelegate *m_cardDelegate; // owned
    CReportPE *m_cardDocument;        // the card template being drawn; owned

    // Drops every drawn cell, picture and card: those of a collection that
    // was replaced are never shown again.
    void forgetDrawings();
    // Readies the fonts the list's first drawing uses: the cells' and the
    // header's, which measures its titles in bold. Shows and keeps no cell.
    void readyFonts();
    // Lays the cards out again after a zoom or card size change.
    void relayoutCards();
    // The built-in 150 x 150 card: the picture field above the title.
    static void buildDefaultCard(CReportPE *doc, CDataFile *dataFile);

    // Rebuilds the cards for the table's rows (when a collection is open):
    // sets the cards slider to the stored zoom of the chosen card template.
    void updateThumbs(CDataFile *dataFile);
    // The stored zoom per cent of a card template (-1 the default card); 100
    // when none is stored or the stored part is not a number.
    static int getScaled(int cardTemplate, const CDataFile *dataFile);
    // Stores the zoom of a card template in the collection's cards view state.
    // A list with only the template element first gets one "100" per card
    // template (and the default card), without storing this percent.
    static void saveScaled(int cardTemplate, int percent, CDataFile *dataFile);
    // The card template the cards view state chooses: its index, or -1 for
    // the default card (also for an index that names no template).
    static int chosenCardTemplate(const CDataFile *dataFile);
    // The zoom panel's picture in cards mode: a small upright bar with a foot.
    static QImage makeMarkerImage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Draws again the cards that showed stand-ins for these cache files,
    // now made (every card for an empty list).
    void cardThumbnailsMade(const QStringList &cachePaths);
};

#endif // LISTWIDGET_H
