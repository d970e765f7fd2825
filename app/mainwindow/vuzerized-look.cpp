// The main window's look: its background and title, the placement of the
// bottom row and the panes, the pane layouts, the colour styles and the
// preferences command, which restyles everything after the dialog.

#include "mainwindow/vuzerized.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "browse/itemtable.h"
#include "categories/categorylist.h"
#include "entryform/entrydlgwin.h"
#include "itempane/itempreview.h"
#include "statistics/stats.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "widgets/progressdialog.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/settingsdlgwin.h"
#include "mainwindow/statuswidget.h"
#include "settings/translate.h"
#include "seams/uiseam.h"
#include "widgets/fastsearch.h"

namespace {
// Widget roles of the style service.
const WidgetType kRoleWindow = 0;
const WidgetType kRoleNoSheet = 3;
const WidgetType kRoleItemPane = 15;
const WidgetType kRoleListPane = 16;
const WidgetType kRoleTreePane = 17;
const WidgetType kRolePanel = 21;
const WidgetType kRoleButton = 2;
const WidgetType kRoleCancelButton = 24;
const WidgetType kRoleTree = 25;
const DialogsID kMainWindow = 0;

// The bottom buttons draw only their icon and text on the window background.
const char kBottomButtonSheet[] =
    "QToolButton { background: transparent; border: none; color: #111111; font-size: 12px; }"
    "            QToolButton:disabled {color: #888888;}"
    "            QToolButton:hover {color: #dddddd;}";

// Setting a sheet re-polishes the widget and everything inside it, even
// when the text is the same: a sheet that did not change is left alone (an
// open re-applies the collection's style, which usually is the one shown).
void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget && widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void setLayoutProperty(QWidget *widget, const char *name)
{
    if (widget)
        widget->setProperty(name, true);
}

// A size a widget was built with, kept the first time it is scaled.
QSize builtSize(QWidget *widget, const char *name, const QSize &now)
{
    QVariant kept = widget->property(name);
    if (!kept.isValid()) {
        kept = now;
        widget->setProperty(name, kept);
    }
    return kept.toSize();
}

QSize scaled(const QSize &size, double scale)
{
    return QSize(qRound(size.width() * scale), qRound(size.height() * scale));
}

// A widget of the tool bar at the text scale: its size and its picture's
// as built, times the scale (the picture drawn from its file at that size).
void scaleToolWidget(QWidget *widget, double scale)
{
    widget->setFixedSize(scaled(builtSize(widget, "pkBuiltSize", widget->size()), scale));
    QToolButton *button = qobject_cast<QToolButton *>(widget);
    if (!button)
        return;
    const QSize icon = scaled(builtSize(button, "pkBuiltIcon", button->iconSize()), scale);
    if (button->iconSize() == icon)
        return;
    button->setIconSize(icon);
    const QString picture = button->property("picture").toString();
    if (!picture.isEmpty())
        button->setIcon(dialogIcon(picture, qMax(icon.width(), icon.height())));
}
}

QString CVuzerized::scaleSheetMarkers(const QString &sheet, double scale, bool treeItems)
{
    QString scaled = sheet;
    scaled.replace(QStringLiteral("/*FONT_SCALE_12PX*/"),
                   CAppStyle::fontSizeRule(scale));
    if (treeItems)
        scaled.replace(QStringLiteral("/*TREE_ITEM_HEIGHT_22PX*/"),
                       QStringLiteral("height: ") + CAppStyle::scaledNumber(22, scale) + QStringLiteral("px;"));
    return scaled;
}

CVuzerized::sPaneLayout CVuzerized::paneLayout(int index)
{
    // Beside the list the item page starts 7 px down and ends 4 px short of
    // the pane's bottom edge; below it the page fills the pane.
    switch (index) {
    case 0: // "Vertical Split": tree | list | item pane
        return {Qt::Horizontal, {300, 300}, {100, 600}, 7, 4};
    case 1: // "Combined layout": tree | list over item pane
        return {Qt::Vertical, {300, 300}, {150, 600}, 0, -3};
    case 2: // "Vertical": list | item pane, the tree collapsed
        return {Qt::Horizontal, {300, 300}, {0, -1}, 7, 4};
    default: // "Horizontal": list over item pane, the tree collapsed
        return {Qt::Vertical, {300, 300}, {0, 300}, 0, -3};
    }
}

void CVuzerized::initStyle()
{
    CAppStyle *style = m_settings->style;
    const double scale = m_settings->textScale;

    CListWidget *list = m_listWidget;
    CItemPreview *pane = m_itemPreview;
    // The category tree's place: its own widget once the tree joins.
    QWidget *treePane = m_outerSplitter ? m_outerSplitter->widget(0) : nullptr;

    // Borderless variants of the sheets.
    for (QWidget *widget : {static_cast<QWidget *>(list), treePane, static_cast<QWidget *>(pane)})
        setLayoutProperty(widget, "isPLayout");
    if (pane) {
        setLayoutProperty(pane->m_backPanel, "isPLayout");
        setLayoutProperty(pane->m_stats, "isPLayout");
    }
    if (list) {
        setLayoutProperty(list->m_cardsView, "isPLayout");
        setLayoutProperty(list->m_table, "isPLayout");
        setLayoutProperty(list->m_backdrop, "isPLayout");
    }
    CCategoryList *tree = m_categoryList;
    if (tree) {
        setLayoutProperty(tree->categoryTree, "isPLayout");
        for (QWidget *button : {static_cast<QWidget *>(tree->fieldButton),
                                static_cast<QWidget *>(tree->expandButton),
                                static_cast<QWidget *>(tree->collapseButton)})
            setLayoutProperty(button, "isRectButton");
    }

    // The shared progress window of downloads and exports.
    setSheet(m_progress, style->progressBarSheet);
    m_progress->setFixedSize(250, 110);
    if (!m_progressCancel) {
        // One button of our own at the window's bottom right; the window's
        // built-in one would sit beside it.
        m_progress->hideCancelButton();
        m_progressCancel = new QPushButton(m_progress);
        m_progressCancel->setFixedSize(80, 23);
        m_progressCancel->move(160, 82);
        // Cancelling emits the window's canceled(), which also ends a
        // running add-on refresh.
        connect(m_progressCancel, &QPushButton::clicked, m_progress, &CProgressDialog::cancel);
    }
    m_progressCancel->setText(CTranslate::t(QStringLiteral("Cancel")));
    style->setWidgetStyle(m_progressCancel, kMainWindow, kRoleCancelButton);

    // The window's sheet with its size markers made declarations (and, with
    // no main window above it, the menus' rule).
    QString windowSheet = scaleSheetMarkers(style->widgetSheet(kRoleWindow), scale, false);
    if (!mainWindow())
        windowSheet += menuSheet(scale);
    if (styleSheet() != windowSheet) {
        style->setWidgetStyle(this, kMainWindow, kRoleWindow);
        setStyleSheet(windowSheet);
    }
    style->setWidgetStyle(m_outerSplitter, kMainWindow, kRoleListPane);
    style->setWidgetStyle(m_innerSplitter, kMainWindow, kRoleListPane);
    style->setWidgetStyle(list, kMainWindow, kRoleListPane);
    style->setWidgetStyle(treePane, kMainWindow, kRoleTreePane);
    style->setWidgetStyle(pane, kMainWindow, kRoleItemPane);
    // The bottom buttons' sheet is their own (below): the general one would
    // be parsed only to be replaced, at every open.
    style->setWidgetStyle(m_btnAdd, kMainWindow, kRoleNoSheet);
    style->setWidgetStyle(m_btnAddWeb, kMainWindow, kRoleNoSheet);

    // The bottom row and the status line at the text scale, like the list.
    const QString bottomSheet = CAppStyle::scaleSheet(QString::fromLatin1(kBottomButtonSheet), scale);
    const int icon = qRound(32 * scale);
    for (QToolButton *button : {m_btnDelete, m_btnAdd, m_btnAddWeb}) {
        setSheet(button, bottomSheet);
        button->setFixedSize(qRound(80 * scale), qRound(55 * scale));
        if (button->iconSize() != QSize(icon, icon)) {
            button->setIconSize(QSize(icon, icon));
            button->setIcon(dialogIcon(button->property("picture").toString(), icon));
        }
    }
    m_statusWidget->setTextScale(scale);

    // The tool bar's buttons, search box and zoom sliders at the text scale.
    if (m_toolBar) {
        const QList<QToolButton *> tools = m_toolBar->findChildren<QToolButton *>();
        for (QToolButton *tool : tools) {
            // (The tool bar's own button for what does not fit is its own.)
            if (!tool->objectName().startsWith(QLatin1String("qt_")))
                scaleToolWidget(tool, scale);
        }
        if (m_fastSearch && m_fastSearch->searchEdit) {
            scaleToolWidget(m_fastSearch->searchEdit, scale);
            const QString built = m_fastSearch->searchEdit->property("pkBuiltSheet").toString();
            if (!built.isEmpty())
                setSheet(m_fastSearch->searchEdit,
                         scale == 1 ? built
                                    : built + QStringLiteral(" QLineEdit { ") + CAppStyle::fontSizeRule(scale)
                                          + QStringLiteral(" }"));
        }
        if (list && list->m_zoomPanel) {
            scaleToolWidget(list->m_zoomPanel, scale);
            for (QWidget *part : list->m_zoomPanel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                QVariant built = part->property("pkBuiltGeometry");
                if (!built.isValid()) {
                    built = part->geometry();
                    part->setProperty("pkBuiltGeometry", built);
                }
                const QRect g = built.toRect();
                part->setGeometry(qRound(g.x() * scale), qRound(g.y() * scale), qRound(g.width() * scale),
                                  qRound(g.height() * scale));
            }
        }
    }

    // The menu bar and every menu, also those made later: one rule on the
    // main window reaches them all. A pane's own sheet names a size for all
    // its widgets, which would win over it: the menus of the panes carry the
    // size themselves.
    if (QMainWindow *window = mainWindow())
        setSheet(window, menuSheet(scale));
    for (QMenu *menu : findChildren<QMenu *>())
        setSheet(menu, CAppStyle::fontSizeRule(scale));

    if (pane) {
        style->setWidgetStyle(pane->m_backPanel, kMainWindow, kRolePanel);
        style->setWidgetStyle(pane->m_stats, kMainWindow, kRoleNoSheet);
    }
    if (list) {
        style->setWidgetStyle(list->m_cardsView, kMainWindow, kRoleNoSheet);
        style->setWidgetStyle(list->m_table, kMainWindow, kRoleNoSheet);
        setSheet(list->m_table, CAppStyle::fontSizeRule(scale));
        list->m_table->horizontalHeader()->setMinimumHeight(int(25 * scale));
        style->setWidgetStyle(list->m_backdrop, kMainWindow, kRolePanel);
    }

    // The category tree and its buttons: dark text on light rows and
    // buttons, at the text scale like the list beside it.
    if (tree) {
        for (QWidget *button : {static_cast<QWidget *>(tree->fieldButton),
                                static_cast<QWidget *>(tree->expandButton),
                                static_cast<QWidget *>(tree->collapseButton)})
            style->setWidgetStyle(button, kMainWindow, kRoleButton, scale);
        const int icon = qRound(16 * scale);
        tree->expandButton->setIconSize(QSize(icon, icon));
        tree->collapseButton->setIconSize(QSize(icon, icon));
        style->setWidgetStyle(tree->categoryTree, kMainWindow, kRoleTree, scale);
    }

    if (pane)
        setSheet(pane->m_fastEditArea, QStringLiteral("QScrollArea {background: ")
                                           + style->updateColor(QStringLiteral("#9f9f9f"))
                                           + QStringLiteral(";}"));

    // Row height, icon size and column widths for the text scale.
    if (list) {
        OnRowList(false);
        setColumnWidths();
    }
}

void CVuzerized::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_settings->style->drawMainDlg(painter, this, kMainWindow, false);
    refreshWindowTitle();
}

void CVuzerized::refreshWindowTitle()
{
    if (m_dataFile->isDocEmpty())
        return;
    QString title = m_windowTitle + QStringLiteral(" - ") + m_doc->title;
    if (m_localRes->modified)
        title += QLatin1Char('*');
    if (!m_autoSaveSkipped.isEmpty())
        title += QStringLiteral(" (") + CTranslate::t(QStringLiteral("auto-save skipped"))
                 + QStringLiteral(": ") + m_autoSaveSkipped + QLatin1Char(')');
    QWidget *window = mainWindow();
    if (!window)
        window = this->window();
    if (window->windowTitle() != title)
        window->setWindowTitle(title);
}

void CVuzerized::resizeEvent(QResizeEvent *event)
{
    placeBottomRow(event->size().width(), event->size().height());
}

void CVuzerized::placeBottomRow(int w, int h)
{
    // Laid out at scale 1; the row grows with the text scale. The logo
    // keeps its picture's size, in the middle of the row and clear of the
    // buttons.
    const double s = dialogTextScale(m_settings);
    const auto scaled = [s](int value) { return qRound(value * s); };
    m_btnAdd->move(scaled(10), h - scaled(57));
    m_btnAddWeb->move(scaled(100), h - scaled(57));
    m_btnDelete->move(scaled(190), h - scaled(57));
    const int logoX = qMax((w - m_btnLogo->width()) / 2, m_btnDelete->geometry().right() + 1 + scaled(10));
    m_btnLogo->move(logoX, h - scaled(30) - m_btnLogo->height() / 2 + 2);
    // The status line's larger text takes more of the row, never the logo's
    // place; it reaches the window's right edge.
    const int statusX = qMax(w - scaled(400), m_btnLogo->geometry().right() + 1 + scaled(10));
    m_statusWidget->move(statusX, h - scaled(50));
    m_statusWidget->resize(qMax(w - 600, w - statusX), scaled(44));
    m_outerSplitter->move(7, 0);
    m_outerSplitter->resize(w - 17, h - scaled(60));
}

QString CVuzerized::menuSheet(double scale)
{
    return QStringLiteral("QMenuBar, QMenu { ") + CAppStyle::fontSizeRule(scale > 0 ? scale : 1)
           + QStringLiteral(" }");
}

int CVuzerized::treeWidthAtScale(int stored) const
{
    return qRound(stored * dialogTextScale(m_settings));
}

int CVuzerized::treeWidthToStore(int shown) const
{
    return qRound(shown / dialogTextScale(m_settings));
}

void CVuzerized::setTreeWidth(int width)
{
    int total = 0;
    for (int size : m_outerSplitter->sizes())
        total += size;
    // A splitter not laid out yet takes the sizes as they are.
    if (total <= 0)
        total = width + 300;
    m_outerSplitter->setSizes({qMin(width, total), qMax(0, total - width)});
}

void CVuzerized::OnLayoutChange()
{
    const int index = checkedIndex(m_layoutActions);
    if (index < 0)
        return;

    m_settings->paneLayout = index;

    const sPaneLayout layout = paneLayout(index);
    if (m_itemPreview) {
        m_itemPreview->m_viewTop = layout.viewTop;
        m_itemPreview->m_viewHeightCut = layout.viewHeightCut;
    }
    m_innerSplitter->setOrientation(layout.innerOrientation);
    m_innerSplitter->setSizes({layout.innerSizes[0], layout.innerSizes[1]});
    // The tree's width follows the text scale, as its rows' text does.
    const int tree = treeWidthAtScale(layout.outerSizes[0]);
    int rest = layout.outerSizes[1];
    if (rest < 0) {
        rest = 0;
        for (int size : m_outerSplitter->sizes())
            rest += size;
        if (rest == 0)
            rest = 300;
    }
    m_outerSplitter->setSizes({tree, rest});
    // The page's new offsets apply at once, also when the pane keeps its size.
    if (m_itemPreview) {
        m_itemPreview->updateSize();
        m_itemPreview->update();
    }
    update();
}

void CVuzerized::OnStyleChange()
{
    const int index = checkedIndex(m_styleActions);
    if (index >= 0)
        OnApplyStyle(index);
}

void CVuzerized::applyStyleLook(int index)
{
    // The style service reads an unknown index as the first style; the menu
    // shows the same.
    if (index < 0 || index >= m_styleActions.size())
        index = 0;
    if (index < m_styleActions.size())
        m_styleActions.at(index)->setChecked(true);
    m_settings->style->setGlobalStyle(index);

    initStyle();
    update();
}

void CVuzerized::OnApplyStyle(int index)
{
    applyStyleLook(index);

    rebuildEntryForm();
    if (m_itemPreview)
        m_itemPreview->OnTemplateChange(nullptr);

    // The collection keeps its style ("StyleID").
    m_localRes->modified = true;

    if (m_itemPreview && m_itemPreview->isFastEditActive() && entryForm()
        && !m_entryForm->isVisible())
        OnFastEdit();
}

void CVuzerized::OnPreferences()
{
    stopTmr();

    // The tree's width stays the same at scale 1 when the scale changes.
    const QList<int> outer = m_outerSplitter->sizes();
    const int storedTree = outer.isEmpty() ? 0 : treeWidthToStore(outer.first());
    const double scaleBefore = m_settings->textScale;
    CSettingsDlgWin *window = new CSettingsDlgWin(m_settings, m_dataFile, this);
    pkExecDialog(window);
    delete window;
    applyServiceAddresses();
    if (m_settings->textScale != scaleBefore && storedTree > 0)
        setTreeWidth(treeWidthAtScale(storedTree));

    if (m_itemPreview) {
        m_itemPreview->m_stats->updateStat();
        m_itemPreview->m_stats->repaint();
    }
    rebuildEntryForm();
    initStyle();
    // The bottom row for a new text scale.
    placeBottomRow(width(), height());
    if (m_itemPreview) {
        m_itemPreview->loadMenuTemplates();
        m_itemPreview->updateSize();
    }
    // The category tree's buttons and menu for the text scale.
    if (m_categoryList)
        m_categoryList->sizeUpdate();
    update();

    startTmr();

    if (m_itemPreview && m_itemPreview->isFastEditActive() && entryForm()
        && !m_entryForm->isVisible())
        OnFastEdit();
}
