// Reports from the item list: the report hub and its outputs (the PDF table,
// the HTML site, item pages, the report manager and the wizard route).

#include "mainwindow/vuzerized.h"

// ---- Cards: the card template menu and the Cards Manager ----

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QToolButton>

#include "browse/listwidget.h"
#include "cards/ccmanagerthumbnaildlgwin.h"
#include "cards/managerthumbnaildlg.h"
#include "seams/uiseam.h"
#include "settings/translate.h"

void CVuzerized::fillCardMenu()
{
    for (QAction *action : qAsConst(m_cardActions))
        delete action;
    m_cardActions.clear();
    delete m_cardGroup;
    m_cardGroup = new QActionGroup(this);
    m_cardGroup->setExclusive(true);
    m_cardsMenu->clear();

    QStringList names;
    QList<bool> readable;
    names << CTranslate::t("Default");
    readable << true;
    for (const CManagerThumbnailDlg::sDBFile &entry : CManagerThumbnailDlg::getThimbSet(m_dataFile)) {
        names << entry.name;
        readable << entry.readable;
    }
    const int checked = CListWidget::chosenCardTemplate(m_dataFile) + 1;
    for (int i = 0; i < names.size(); ++i) {
        QAction *action = new QAction(names.at(i), m_cardGroup);
        action->setCheckable(true);
        action->setChecked(i == checked);
        // A template that cannot be read cannot be shown.
        action->setEnabled(readable.at(i));
        connect(action, &QAction::triggered, this, &CVuzerized::OnCatChange);
        m_cardsMenu->addAction(action);
        m_cardActions << action;
    }
}

void CVuzerized::OnThumbSelSet()
{
    fillCardMenu();
    m_cardsMenu->popup(m_btnCardsMenu->mapToGlobal(QPoint(0, m_btnCardsMenu->height())));
}

void CVuzerized::slotOnThumbSet()
{
    stopTmr();
    CCManagerThumbnailDlgWin window(m_dataFile, m_settings, this);
    pkExecDialog(&window);
    if (window.m_dlg->m_changed && cardsShown()) {
        // The menu follows the templates as they are now; storing its choice
        // keeps the template the manager left chosen.
        fillCardMenu();
        OnCatChange();
    }
    startTmr();
}
