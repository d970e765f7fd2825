#ifndef MAINBUTTONS_H
#define MAINBUTTONS_H

class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

// The main window's tool bar, its buttons and the boxes that group them, and
// the buttons under the item list. The controller holds them as a base, so
// every command group reaches them by their member names.
struct CMainButtons
{
    QToolBar *m_toolBar = nullptr;

    QToolButton *m_btnAdd = nullptr;
    QToolButton *m_btnAddWeb = nullptr;
    QToolButton *m_btnDelete = nullptr;
    QPushButton *m_btnLogo = nullptr;

    QToolButton *m_btnList = nullptr;
    QToolButton *m_btnCards = nullptr;
    QToolButton *m_btnFilter = nullptr;
    QToolButton *m_btnFilterOnOff = nullptr;
    QToolButton *m_btnTagsFilter = nullptr;
    QToolButton *m_btnCardsManager = nullptr;
    QToolButton *m_btnCardsMenu = nullptr;
    QToolButton *m_btnLayoutManager = nullptr;
    QToolButton *m_btnPrint = nullptr;
    QToolButton *m_btnDetails = nullptr;
    QToolButton *m_btnStatistic = nullptr;
    QToolButton *m_btnFastEdit = nullptr;
    QToolButton *m_btnLayoutMenu = nullptr;
    QToolButton *m_btnStatManager = nullptr;
    QToolButton *m_btnStatMenu = nullptr;
    QToolButton *m_btnSorting = nullptr;

    QWidget *m_sortingBox = nullptr;
    QWidget *m_cardsBox = nullptr;
    QWidget *m_layoutBox = nullptr;
    QWidget *m_statBox = nullptr;
};

#endif // MAINBUTTONS_H
