/*
 * Runs a pane that holds three views in one place, the item's web page, the statistics and the
 * fast edit form, and switches between them by hiding and showing. Choosing a layout entry leads
 * to OnTemplateChange, which rebuilds the template and ends in setCurrentItem, where the HTML is
 * made and loaded. setCurrentItemSoon only notes an item, and showPendingPage loads it later.
 * m_item is a bare pointer, so the delayed paths look it up in doc.items before using it.
 * updateSize lays out all three views, whichever is shown.
 */
#include "itempane/itempreview.h"

#include <algorithm>

#include "collection/thumbnames.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QWebPage>
#include <QWebSettings>

#include "settings/appsettings.h"
#include "itempane/fastedit.h"
#include "itempane/previewview.h"
#include "settings/translate.h"
#include "statistics/statsdlgwin.h"
#include "statistics/stats.h"

const char *const CItemPreview::kHighlightColor = "#F6CA29";

CItemPreview::CItemPreview(CDataFile *collection, QWidget *parent)
    : QWidget(parent)
    , m_webView(nullptr)
    , m_backPanel(nullptr)
    , m_stats(nullptr)
    , m_statsArea(nullptr)
    , m_fastEditArea(nullptr)
    , m_fastEdit(nullptr)
    , m_form(nullptr)
    , m_settingsMenu(nullptr)
    , m_layoutMenu(nullptr)
    , m_layoutGroup(nullptr)
    , m_statGroup(nullptr)
    , m_statsMenu(nullptr)
    , m_item(nullptr)
    , m_collection(collection)
    , m_viewTop(0)
    , m_viewHeightCut(0)
    , m_leftEdge(nullptr)
    , m_topEdge(nullptr)
{
    const double scale = textScale();

    // The Settings menu has no parent: it is released here.
    m_settingsMenu = new QMenu(CTranslate::t(QStringLiteral("Settings")));
    m_layoutMenu = new QMenu(CTranslate::t(QStringLiteral("Layout")), this);
    m_layoutGroup = new QActionGroup(this);
    m_layoutGroup->setExclusive(true);

    // Made before the web view and so stacked beneath it; updateSize gives both the same
    // rectangle.
    m_backPanel = new QWidget(this);
    m_backPanel->move(0, 2);

    m_webView = new CPreviewView(collection, this);
    m_webView->move(2, 4);
    connect(m_webView, &QWebView::linkClicked, this, &CItemPreview::OnLink);

    m_statsMenu = new QMenu(this);
    m_statsArea = new QScrollArea(this);
    m_stats = new CStats(collection, m_statsArea);
    m_stats->resize(100, int(280 * scale));
    m_stats->move(200, 200);
    m_statsArea->setWidget(m_stats);
    m_statsArea->setStyleSheet(QStringLiteral("QScrollArea {background: white;}"));
    m_statsArea->move(0, 2);

    m_fastEditArea = new QScrollArea(this);
    m_fastEdit = new CFastEdit(m_fastEditArea);
    m_fastEditArea->setWidget(m_fastEdit);
    m_fastEditArea->setStyleSheet(QStringLiteral("QScrollArea {background: white;}"));
    m_fastEditArea->hide();
    m_fastEdit->setMinimumWidth(int(800 * scale));

    m_webView->show();
    m_backPanel->show();
    m_stats->hide();
    m_statsArea->hide();
    m_fastEditArea->hide();

    // Made last, so these strips lie above the views; resizeEvent keeps them five pixels thick
    // along the left and top edges.
    m_leftEdge = new QWidget(this);
    m_topEdge = new QWidget(this);
}

CItemPreview::~CItemPreview()
{
    delete m_settingsMenu;
}

// Falls back to 1.0 without a collection or settings, and for a zero or negative scale, which
// therefore never reaches the size calculations.
double CItemPreview::textScale() const
{
    if (m_collection && m_collection->settings && m_collection->settings->textScale > 0)
        return m_collection->settings->textScale;
    return 1.0;
}

void CItemPreview::OnDetails()
{
    m_webView->show();
    m_backPanel->show();
    m_stats->hide();
    m_statsArea->hide();
    m_fastEditArea->hide();
}

void CItemPreview::OnStat()
{
    m_webView->hide();
    m_backPanel->hide();
    m_fastEditArea->hide();
    m_stats->show();
    m_statsArea->show();
    m_stats->updateStat();
    m_stats->repaint();
}

bool CItemPreview::isStatActive()
{
    return m_statsArea->isVisibleTo(this);
}

void CItemPreview::slotStatsRefresh()
{
    m_stats->clearCache(true);
    m_stats->updateStat();
    m_stats->repaint();
}

void CItemPreview::slotStatsDialog()
{
    if (!m_collection)
        return;
    slotStatsRefresh();
    // A window of the main window (centred on it), not of the pane: the
    // pane's light-on-dark look must not reach the manager's boxes.
    CStatsDlgWin *window = new CStatsDlgWin(m_collection, m_collection->settings, m_stats, this->window());
    execSuspended(window);
    delete window;
}

void CItemPreview::slotStatSettings()
{
    // The menu is rebuilt at each call. Old entries are cut off from this pane at once, since
    // deleteLater leaves them alive until the event loop runs.
    for (QAction *action : qAsConst(m_statActions)) {
        m_statsMenu->removeAction(action);
        action->disconnect(this);
        action->deleteLater();
    }
    m_statActions.clear();
    m_statsMenu->clear();
    if (m_statGroup)
        m_statGroup->deleteLater();
    m_statGroup = new QActionGroup(this);
    m_statGroup->setExclusive(true);

    // Entry i stands for settings.at(i); OnCatChange relies on that order to turn the checked
    // entry back into an index.
    const QList<statsSetting> &settings = m_stats->calc.settings.settings;
    for (int i = 0; i < settings.size(); ++i) {
        QAction *action = new QAction(CTranslate::t(settings.at(i).name), m_statGroup);
        action->setCheckable(true);
        action->setChecked(i == m_stats->calc.settings.current);
        m_statsMenu->addAction(action);
        m_statActions.append(action);
        connect(action, &QAction::triggered, this, &CItemPreview::OnCatChange);
    }

    const QWidget *button = qobject_cast<QWidget *>(sender());
    const QWidget *anchor = button ? button : this;
    m_statsMenu->popup(anchor->mapToGlobal(QPoint(0, 23)));
}

void CItemPreview::OnCatChange()
{
    for (int i = 0; i < m_statActions.size(); ++i) {
        if (!m_statActions.at(i)->isChecked())
            continue;
        if (i >= m_stats->calc.settings.settings.size())
            return;
        m_stats->calc.settings.current = i;
        m_stats->saveItemsDiagram();
        m_stats->clearCache(true);
        m_stats->updateStat();
        if (m_collection)
            m_collection->local.modified = true;
        m_stats->repaint();
        return;
    }
}

void CItemPreview::OnFastEdit(QWidget *form)
{
    m_form = form;
    m_webView->hide();
    m_backPanel->hide();
    m_stats->hide();
    m_statsArea->hide();
    m_fastEditArea->show();
    if (!form)
        return;
    // setParent hides the form, so show must follow it; from here m_fastEdit is the form's parent
    // and deletes it with itself.
    form->setParent(m_fastEdit);
    form->show();
    // The second pass sees the scroll bar the first one may have brought.
    updateSize();
    updateSize();
}

bool CItemPreview::isFastEditActive()
{
    return m_fastEditArea->isVisibleTo(this);
}

void CItemPreview::updateSize()
{
    // Resizing the children or rendering the form can lead back here, so m_sizing turns nested
    // calls away. It is cleared at the very end; a return added in between would block all later
    // layouts.
    if (m_sizing)
        return;
    m_sizing = true;
    const int w = width();
    const int h = height();
    const double scale = textScale();

    // At scale 1 a pane 400 high gives the statistics 396 and no scroll bar; at 280 or less they
    // keep 274 and the bar is on. At scale 1.5 the limit is 410 and the fixed height 404.
    if (h - 20 > 260 * scale) {
        m_stats->resize(m_stats->width(), h - 4);
        m_statsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        m_stats->resize(m_stats->width(), int(260 * scale + 14));
        m_statsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    const QRect view(0, m_viewTop, w, h - 4 - m_viewHeightCut);
    m_webView->setGeometry(view);
    m_backPanel->setGeometry(view);
    m_statsArea->setGeometry(view);

    m_fastEditArea->resize(w, h);
    m_fastEdit->setMinimumWidth(int(800 * scale));
    const QScrollBar *bar = m_fastEditArea->verticalScrollBar();
    const int barWidth = bar && bar->isVisibleTo(m_fastEditArea) ? bar->width() : 0;
    // The minimum width set above wins over this one: at scale 1 a pane 700 wide still gets an
    // editor of 800, reached by scrolling sideways.
    m_fastEdit->resize(w - barWidth, int(570 * scale));

    if (isFastEditActive() && m_form) {
        m_form->resize(m_fastEdit->size());
        QPixmap picture(m_fastEdit->size());
        picture.fill(Qt::transparent);
        m_form->render(&picture, QPoint(), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
        m_fastEdit->setPixmap(picture);
    }
    m_sizing = false;
}

void CItemPreview::setCurrentItem(CDataFile *collection, CDataFile::slinedata *item)
{
    // Showing an item directly cancels a pending one, so that showPendingPage does not load the
    // page a second time.
    m_pagePending = false;
    m_collection = collection;
    m_item = item;
    if (!item) {
        m_webView->clearPage();
        return;
    }
    QString html;
    genItemHTML(html, collection, item);
    m_webView->setHtml(html, m_baseUrl);
    // Without this policy the view would follow links itself and linkClicked, which leads to
    // OnLink, would not be emitted.
    m_webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    // With WebKit's memory cache emptied, later pages do not reuse pictures held there under the
    // same address.
    QWebSettings::clearMemoryCaches();
}

// Of several calls before showPendingPage only the last counts, which spares building pages for
// the items in between.
void CItemPreview::setCurrentItemSoon(CDataFile *collection, CDataFile::slinedata *item)
{
    m_collection = collection;
    m_item = item;
    m_pagePending = true;
}

void CItemPreview::showPendingPage()
{
    if (!m_pagePending)
        return;
    // Only an item still in the collection: it may have gone since.
    const bool kept = m_item && m_collection && m_collection->doc.items.contains(m_item);
    setCurrentItem(m_collection, kept ? m_item : nullptr);
}

void CItemPreview::updateDetails()
{
    setCurrentItem(m_collection, m_item);
}

void CItemPreview::OnThumbnailsMade(const QStringList &cachePaths)
{
    // The item was shown before its pictures' cache files were made (a
    // first open makes them on a worker): shown again once one of them is
    // made, not at every report of the maker. Only an item still in the
    // collection: an open may have replaced it.
    if (!m_item || m_picturesWaiting.isEmpty() || !m_collection)
        return;
    // Any cache file of a waiting picture will do: its name may have
    // changed since the page was made (the picture came back, say).
    const bool made = cachePaths.isEmpty()
                      || std::any_of(cachePaths.cbegin(), cachePaths.cend(), [this](const QString &path) {
                             // A name that yields no id fails before the lookup, so the starting 0
                             // is not searched for. An empty path list skips this test and counts
                             // as a match.
                             quint32 id = 0;
                             return CThumbNames::idOfCacheName(path, &id)
                                    && m_picturesWaiting.contains(id);
                         });
    if (made && m_collection->doc.items.contains(m_item))
        setCurrentItem(m_collection, m_item);
}

void CItemPreview::setDefaulText()
{
    m_pagePending = false;
    const QString welcome = CTranslate::t(QStringLiteral("Welcome to Ostrel Veruz Pellinor Kavest!"));
    // Escaped because a translation may contain characters such as an ampersand. m_item is kept,
    // so updateDetails brings the item back.
    m_webView->setHtml(QStringLiteral("<html><body><h3>") + welcome.toHtmlEscaped()
                           + QStringLiteral("</h3></body></html>"),
                       QUrl());
}

void CItemPreview::loadMenuTemplates()
{
    // The entries may be in the middle of delivering a signal: let the event
    // loop delete them.
    for (QAction *action : qAsConst(m_layoutActions)) {
        m_layoutGroup->removeAction(action);
        m_layoutMenu->removeAction(action);
        action->disconnect(this);
        action->deleteLater();
    }
    m_layoutActions.clear();
    m_layoutMenu->clear();
    if (!m_collection)
        return;

    const QList<CDataFile::layoutType> &layouts = m_collection->layouts;
    // Entry i stands for layout i, which OnTemplateChange needs to store the checked position as
    // currentLayout. Only the first layout's name goes through translation; the others appear as
    // the collection has them.
    for (int i = 0; i < layouts.size(); ++i) {
        const QString &name = layouts.at(i).name;
        QAction *action = new QAction(i == 0 ? CTranslate::t(name) : name, m_layoutGroup);
        action->setCheckable(true);
        m_layoutMenu->addAction(action);
        m_layoutActions.append(action);
        connect(action, &QAction::triggered, this, [this]() { OnTemplateChange(nullptr); });
    }

    int &current = m_collection->doc.currentLayout;
    if (current < 0 || current >= m_layoutActions.size())
        current = 0;
    if (!m_layoutActions.isEmpty()) {
        QAction *action = m_layoutActions.at(current);
        // setChecked does not emit triggered, so trigger is needed to load the template; the
        // exclusive group keeps the entry checked through it.
        action->setChecked(true);
        action->trigger();
    }
}

// Runs a modal dialog between the stop and start signals, which must stay paired. A null window
// gives -1 and sends neither; the dialog is not deleted here, so that stays with the caller.
int CItemPreview::execSuspended(QDialog *window)
{
    if (!window)
        return -1;
    emit signalStopTmr();
    const int result = window->exec();
    emit signalStartTmr();
    return result;
}

void CItemPreview::OnLink(const QUrl &url)
{
    CPreviewView::openLink(url, m_collection ? m_collection->settings : nullptr, this);
}

void CItemPreview::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A plain QWidget subclass draws no style sheet background by itself; this hands the drawing
    // to the style.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CItemPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateSize();
    m_leftEdge->setGeometry(0, 0, 5, height());
    m_topEdge->setGeometry(0, 0, width(), 5);
}
