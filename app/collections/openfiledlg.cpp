// The open-collection chooser: entries, buttons, selection, reordering.
// Its drawing is in openfiledlg-paint.cpp.
#include "collections/openfiledlg.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolTip>
#include <QVector>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidgetItem>
#include <QMap>
#include <QUrl>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "collections/backupmanagerdlg.h"
#include "collections/backupmanagerdlgwin.h"
#include "collection/collectionpaths.h"
#include "platform/diskutils.h"
#include "widgets/elistwidget.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/desktophandoff.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/settingsdlg.h"
#include "collection/storage.h"
#include "widgets/toolbutton.h"
#include "settings/translate.h"
#include "seams/uiseam.h"
#include "collections/collectionbackup.h"
#include "dialogs/productinfo.h"

namespace {
const int kWidth = 800;
const int kHeight = 530;
const int kPanelWidth = 150;
const int kBottomHeight = 100;
const int kGridTop = 32;
const int kRowTextWidth = 82;
const int kIconSize = 96;
// The least room for the strip's texts beside its picture.
const int kStripTextRoom = 150;
// Room kept below the right panel's last button.
const int kPanelBottomMargin = 10;

QString t_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}
}

COpenFileDlg::COpenFileDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_pList(nullptr),
      m_pRightScroll(nullptr),
      m_pSettings(settings),
      m_pTranslate(settings ? settings->translate : nullptr),
      m_pDataFile(dataFile),
      m_result(-1),
      m_dragRow(-1),
      m_scale(dialogTextScale(settings))
{
    m_pRightPanel = new QWidget(this);
    m_pBottomPanel = new QWidget(this);

    m_pNew = newButton(m_pRightPanel, t_("Create New"), QStringLiteral("od-new.png"), 64, false,
                       100, 100);
    connect(m_pNew, &QToolButton::clicked, this, &COpenFileDlg::OnNew);
    connect(m_pNew, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pNew_enter);
    connect(m_pNew, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pNew_leave);

    m_pOpen = newButton(m_pBottomPanel, t_("Open"), QStringLiteral("od-open.png"), 64, false, 80,
                        90);
    connect(m_pOpen, &QToolButton::clicked, this, &COpenFileDlg::OnOpen);
    connect(m_pOpen, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pOpen_enter);
    connect(m_pOpen, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pOpen_leave);

    m_pBrowse = newButton(m_pRightPanel, t_("Add Existing"), QStringLiteral("od-add.png"), 64,
                          false, 100, 100);
    connect(m_pBrowse, &QToolButton::clicked, this, &COpenFileDlg::OnBrowse);
    connect(m_pBrowse, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pBrowse_enter);
    connect(m_pBrowse, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pBrowse_leave);

    m_pDelete = newButton(m_pBottomPanel, t_("Remove"), QStringLiteral("od-remove.png"), 64,
                          false, 80, 90);
    connect(m_pDelete, &QToolButton::clicked, this, &COpenFileDlg::OnDelete);
    connect(m_pDelete, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pDelete_enter);
    connect(m_pDelete, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pDelete_leave);

    m_pBckManager = newButton(m_pRightPanel, t_("Backup Manager"), QStringLiteral("od-backup.png"),
                              64, false, 100, 100);
    connect(m_pBckManager, &QToolButton::clicked, this, &COpenFileDlg::OnBckManager);
    connect(m_pBckManager, &CToolButton::signalEnterEvent, this,
            &COpenFileDlg::slot_m_pBckManager_enter);
    connect(m_pBckManager, &CToolButton::signalLeaveEvent, this,
            &COpenFileDlg::slot_m_pBckManager_leave);
    // A restore writes over a collection file on disk: not while one is open
    // here (the main window's own command reloads it afterwards).
    m_pBckManager->setEnabled(!m_pDataFile || m_pDataFile->isDocEmpty());

    m_pBackupNow = newButton(m_pRightPanel, t_("Backup Now"), QStringLiteral("menuicons/backup.png"),
                             20, true, 100, 20);
    connect(m_pBackupNow, &QToolButton::clicked, this, &COpenFileDlg::manualBackupNow);

    m_pHelp = newButton(m_pRightPanel, t_("Help"), QStringLiteral("od-help.png"), 64, false, 100,
                        100);
    connect(m_pHelp, &QToolButton::clicked, this, &COpenFileDlg::onHelp);
    connect(m_pHelp, &CToolButton::signalEnterEvent, this, &COpenFileDlg::slot_m_pHelp_enter);
    connect(m_pHelp, &CToolButton::signalLeaveEvent, this, &COpenFileDlg::slot_m_pHelp_leave);

    m_pList = new CEListWidget(this);
    m_pList->setIconSize(QSize(scaled(kIconSize), scaled(kIconSize)));
    m_pList->setViewMode(QListView::IconMode);
    m_pList->setFlow(QListView::LeftToRight);
    m_pList->setWrapping(true);
    m_pList->setMovement(QListView::Snap);
    m_pList->setGridSize(gridCell(false));
    m_pList->setSpacing(2);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setResizeMode(QListView::Adjust);
    m_pList->setDragEnabled(true);
    m_pList->setAcceptDrops(true);
    m_pList->setDropIndicatorShown(true);
    m_pList->setDragDropMode(QAbstractItemView::DragDrop);
    connect(m_pList, &CEListWidget::signalMoved, this, &COpenFileDlg::OnMoved);
    connect(m_pList, &CEListWidget::signalMoved, this, &COpenFileDlg::OnSelected);
    connect(m_pList, &QListWidget::itemPressed, this, &COpenFileDlg::OnSelected);
    connect(m_pList, &QListWidget::currentRowChanged, this, &COpenFileDlg::OnSelected);
    connect(m_pList, &QListWidget::itemDoubleClicked, this,
            &COpenFileDlg::OnThumbItemDoubleClicked);
    connect(m_pList, &QListWidget::clicked, this, &COpenFileDlg::onSelectItem);
    connect(m_pList, &QListWidget::currentItemChanged, this, &COpenFileDlg::onSelectItem);
    m_pList->viewport()->installEventFilter(this);

    initStyle();

    placePanelButton(m_pNew, 25, scaled(10));
    placePanelButton(m_pBrowse, 25, scaled(120));
    placePanelButton(m_pBckManager, 25, scaled(238));
    placePanelButton(m_pBackupNow, 22, scaled(233) + m_pBckManager->height());
    placePanelButton(m_pHelp, 25, scaled(368));
    m_pList->move(0, scaled(kGridTop));
    // A hidden widget gets its resize event only when shown: place the rest now.
    resizeEvent(nullptr);

    loadDBPreviews();
    onSelectItem();
}

QString COpenFileDlg::imagesFolder() const
{
    return m_pSettings ? m_pSettings->imagesFolder : QString();
}

CToolButton *COpenFileDlg::newButton(QWidget *parent, const QString &label, const QString &picture,
                                     int iconSize, bool textBeside, int width, int height)
{
    CToolButton *button = new CToolButton(parent);
    button->setToolButtonStyle(textBeside ? Qt::ToolButtonTextBesideIcon
                                          : Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(scaled(iconSize), scaled(iconSize)));
    button->setIcon(dialogIcon(imagesFolder() + picture, scaled(iconSize)));
    button->setText(label);
    button->resize(scaled(width), scaled(height));
    return button;
}

void COpenFileDlg::placePanelButton(CToolButton *button, int left, int top)
{
    // The label's room follows its styled font, not the layout's width: a
    // long label ("Backup Manager") at a large text scale would be cut.
    const int panel = scaled(kPanelWidth);
    const int middle = scaled(left) + button->width() / 2;
    const int width = qMin(panel, qMax(button->width(), button->sizeHint().width()));
    button->resize(width, button->height());
    button->move(qBound(0, middle - width / 2, panel - width), top);
}

void COpenFileDlg::setPicture(CToolButton *button, const char *picture)
{
    button->setIcon(dialogIcon(imagesFolder() + QLatin1String(picture), button->iconSize().width()));
}

void COpenFileDlg::initStyle()
{
    if (m_pSettings)
        CAppStyle::loadImage(m_pSettings->imagesFolder + QStringLiteral("od-backg.jpg"),
                             m_background);
    const QString clear = QStringLiteral("background: transparent; border: none;");
    m_pRightPanel->setStyleSheet(clear);
    m_pBottomPanel->setStyleSheet(clear);

    // The chooser follows the text scale: the sheets size the buttons'
    // labels, the tiles and the strip below them are drawn at it.
    if (m_pSettings && m_pSettings->style) {
        CAppStyle *style = m_pSettings->style;
        style->setWidgetStyle(this, 3, 0, m_scale);
        style->setWidgetStyle(m_pOpen, 3, 27, m_scale);
        style->setWidgetStyle(m_pDelete, 3, 27, m_scale);
        for (CToolButton *button : {m_pNew, m_pBrowse, m_pBckManager, m_pBackupNow, m_pHelp})
            style->setWidgetStyle(button, 3, 26, m_scale);
        style->setWidgetStyle(m_pList, 3, 4, m_scale);
    }
    m_pList->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none; }"
                       "QListWidget::item:selected { background: #888888; border: #AAAAAA; "
                       "border-radius: 3px; selection-color: #FFFFFF; }"
                       "QListWidget::item:hover { background: #AAAAAA; border: #CCCCCC; "
                       "border-radius: 3px; selection-color: #FFFFFF; }"));

    QSize size(scaled(kWidth), scaled(kHeight));
    QWidget *window = parentWidget();
    // On a screen too small for the chooser at its text scale the window is
    // as large as the screen allows: the grid and the right panel scroll
    // inside it, and the strip with Open and Remove stays at its bottom.
    if (window)
        size = size.boundedTo(dialogRoom(window));
    resize(size);
    if (!window)
        return;
    window->setWindowTitle(t_("DataBase Manager"));
    window->setMinimumSize(size);
    window->resize(size);
    // Centred over the main window, the parent of the controller that opens us.
    CSettingsDlg::placeWindow(window, size.width(), size.height());
    ASCheckScreenBoundary(window);
}

int COpenFileDlg::scaled(int value) const
{
    return qRound(value * m_scale);
}

QSize COpenFileDlg::gridCell(bool twinLine) const
{
    const int line = twinLine ? QFontMetrics(rowFont()).lineSpacing() : 0;
    return QSize(scaled(106), scaled(134) + line);
}

QFont COpenFileDlg::rowFont() const
{
    QFont font;
    font.setPixelSize(scaled(13));
    return font;
}

void COpenFileDlg::resizeEvent(QResizeEvent *event)
{
    if (event)
        ASProcessResizeEvent(this, event);
    const int w = width();
    const int h = height();
    const int panel = scaled(kPanelWidth);
    m_pList->setGeometry(0, scaled(kGridTop), w - panel, h - scaled(127));
    placeRightPanel(QRect(w - panel, 0, panel, h));
    m_pBottomPanel->setGeometry(0, h - scaled(kBottomHeight), w - panel, scaled(kBottomHeight));
    const int bottomWidth = m_pBottomPanel->width();
    m_pOpen->move(bottomWidth - scaled(170), scaled(7));
    m_pDelete->move(bottomWidth - scaled(85), scaled(7));
}

int COpenFileDlg::rightPanelHeight() const
{
    return m_pHelp->y() + m_pHelp->height() + scaled(kPanelBottomMargin);
}

void COpenFileDlg::placeRightPanel(const QRect &area)
{
    const int needed = rightPanelHeight();
    if (area.height() >= needed && !m_pRightScroll) {
        m_pRightPanel->setGeometry(area);
        return;
    }
    // Too short for its buttons: the panel scrolls on its own, so that the
    // strip below the grid keeps its place at the window's bottom.
    if (!m_pRightScroll) {
        m_pRightScroll = new QScrollArea(this);
        m_pRightScroll->setFrameShape(QFrame::NoFrame);
        m_pRightScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_pRightScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
        // The panel's fill and separators are the content's drawing.
        m_pRightScroll->viewport()->setAutoFillBackground(false);
        m_pRightScroll->setWidget(m_pRightPanel);
        m_pRightPanel->setAutoFillBackground(false);
        connect(m_pRightScroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
                QOverload<>::of(&COpenFileDlg::update));
        m_pRightScroll->show();
    }
    m_pRightScroll->setGeometry(area);
    const int bar = area.height() < needed ? m_pRightScroll->verticalScrollBar()->sizeHint().width() : 0;
    m_pRightPanel->resize(area.width() - bar, qMax(area.height(), needed));
}

int COpenFileDlg::rightPanelOffset() const
{
    return m_pRightScroll ? m_pRightPanel->mapTo(this, QPoint()).y() : 0;
}

QString COpenFileDlg::cutToLength(const QString &text, int maxWidth, const QFont &font)
{
    const int n = text.size();
    if (n <= 0)
        return text;
    const QFontMetrics metrics(font);
    const QString dots = QStringLiteral("...");
    int k = 0;
    while (k < n && metrics.horizontalAdvance(text.left(k) + dots) <= maxWidth)
        ++k;
    if (k + 1 < n)
        return text.left(k) + dots;
    return text;
}

namespace {

// The parts of path (split at separator) that tell it apart from the other
// paths (of the same file name only, when sameNameOnly): for each, the
// nearest part in which they differ.
QSet<int> tellingParts(const QStringList &parts, const QStringList &others, QChar separator, bool sameNameOnly)
{
    QSet<int> telling;
    for (const QString &other : others) {
        const QStringList otherParts = QDir::toNativeSeparators(other).split(separator);
        if ((sameNameOnly && otherParts.last() != parts.last()) || otherParts == parts)
            continue;
        int i = parts.size() - 1;
        int j = otherParts.size() - 1;
        while (i >= 0 && j >= 0 && parts.at(i) == otherParts.at(j)) {
            --i;
            --j;
        }
        if (i >= 0 && (!sameNameOnly || !parts.at(i).isEmpty()))
            telling.insert(i);
    }
    return telling;
}

// The path of parts with the telling ones and the file name whole and the
// folders between them shortened, widest first, until it fits maxWidth;
// empty when even "…" for each run of them does not fit.
QString elideAround(const QStringList &parts, const QSet<int> &telling, int maxWidth, const QFontMetrics &metrics,
                    QChar separator)
{
    const QString dots(QChar(0x2026));
    struct sPiece
    {
        QString text;
        bool kept;
    };
    QVector<sPiece> pieces;
    for (int i = 0; i < parts.size(); ++i) {
        const bool kept = telling.contains(i) || i == parts.size() - 1;
        if (kept || pieces.isEmpty() || pieces.last().kept)
            pieces.append(sPiece{parts.at(i), kept});
        else
            pieces.last().text += separator + parts.at(i);
    }
    const auto joined = [&]() {
        QStringList texts;
        for (const sPiece &piece : qAsConst(pieces))
            texts.append(piece.text);
        return texts.join(separator);
    };
    for (;;) {
        const QString shown = joined();
        const int excess = metrics.horizontalAdvance(shown) - maxWidth;
        if (excess <= 0)
            return shown;
        // The folders between first; then, when those are all "…", the
        // telling folders themselves, in their middle (their ends differ
        // as often as not); never the file name.
        sPiece *widest = nullptr;
        for (const bool keptToo : {false, true}) {
            for (int i = 0; i + 1 < pieces.size(); ++i) {
                sPiece &piece = pieces[i];
                if ((piece.kept && !keptToo) || piece.text.isEmpty() || piece.text == dots)
                    continue;
                if (!widest || metrics.horizontalAdvance(piece.text) > metrics.horizontalAdvance(widest->text))
                    widest = &piece;
            }
            if (widest)
                break;
        }
        if (!widest)
            return QString();
        const int room = metrics.horizontalAdvance(widest->text) - excess;
        const QString cut = metrics.elidedText(widest->text, Qt::ElideMiddle, room);
        widest->text = cut.isEmpty() || cut.size() < 2 ? dots : cut;
    }
}

} // namespace

QString COpenFileDlg::elidePath(const QString &path, int maxWidth, const QFont &font, const QStringList &others)
{
    const QFontMetrics metrics(font);
    const QString shown = QDir::toNativeSeparators(path);
    if (metrics.horizontalAdvance(shown) <= maxWidth)
        return shown;
    const QChar separator = QDir::separator();
    const QStringList parts = shown.split(separator);
    // The folder that tells two collections of one name apart stays
    // readable: a cut in the middle may take exactly that.
    const QSet<int> telling = tellingParts(parts, others, separator, true);
    if (!telling.isEmpty()) {
        const QString around = elideAround(parts, telling, maxWidth, metrics, separator);
        if (!around.isEmpty())
            return around;
    }
    const int cut = shown.lastIndexOf(separator) + 1;
    const QString fileName = shown.mid(cut);
    const int room = maxWidth - metrics.horizontalAdvance(fileName);
    if (cut > 0 && room > 0) {
        const QString folder = metrics.elidedText(shown.left(cut), Qt::ElideMiddle, room);
        const QString joined = folder + fileName;
        if (!folder.isEmpty() && metrics.horizontalAdvance(joined) <= maxWidth)
            return joined;
    }
    // Nothing of the folder fits beside the file name: the name alone.
    return metrics.elidedText(fileName, Qt::ElideMiddle, maxWidth);
}

QString COpenFileDlg::twinLabel(const QString &path, const QStringList &twins, bool pathsHidden)
{
    const QChar separator = QDir::separator();
    const QStringList parts = QDir::toNativeSeparators(path).split(separator);
    if (pathsHidden) {
        // Only the file names may show: a file name the twins share tells
        // nothing, the path's place among them does.
        const QString name = QFileInfo(path).fileName();
        int place = 0;
        int sharing = 0;
        for (const QString &twin : twins) {
            if (QFileInfo(twin).fileName() != name)
                continue;
            ++sharing;
            if (twin == path && place == 0)
                place = sharing;
        }
        return sharing > 1 ? QStringLiteral("(%1)").arg(place) : name;
    }
    // The parts in which the path differs from each twin, in path order;
    // parts left out between them are shown as one "…".
    QList<int> telling = tellingParts(parts, twins, separator, false).values();
    std::sort(telling.begin(), telling.end());
    QString label;
    int previous = -2;
    for (int part : qAsConst(telling)) {
        if (!label.isEmpty())
            label += part == previous + 1 ? QString(separator) : separator + QString(QChar(0x2026)) + separator;
        // The empty part before the first separator is the top folder.
        label += parts.at(part).isEmpty() ? QString(separator) : parts.at(part);
        previous = part;
    }
    return label;
}

void COpenFileDlg::findTwins()
{
    m_twinLabels = QStringList();
    const QFont font = rowFont();
    QMap<QString, QList<int>> byTitleLine;
    for (int entry = 0; entry < m_dbFiles.size(); ++entry)
        byTitleLine[cutToLength(m_dbFiles.at(entry).title, scaled(kRowTextWidth), font)].append(entry);
    const bool hidden = m_pSettings && m_pSettings->hideDatabasePath;
    const QFontMetrics metrics(font);
    bool any = false;
    for (int entry = 0; entry < m_dbFiles.size(); ++entry)
        m_twinLabels.append(QString());
    for (const QList<int> &group : qAsConst(byTitleLine)) {
        if (group.size() < 2)
            continue;
        QStringList paths;
        for (int entry : group)
            paths.append(m_dbFiles.at(entry).path);
        for (int entry : group) {
            const QString label = twinLabel(m_dbFiles.at(entry).path, paths, hidden);
            m_twinLabels[entry] = metrics.elidedText(label, Qt::ElideMiddle, scaled(kRowTextWidth));
            any = any || !label.isEmpty();
        }
    }
    m_pList->setGridSize(gridCell(any));
}

void COpenFileDlg::fitGridToTiles()
{
    // A cell shorter than a tile's lines cuts the last of them, and the
    // view shortens the line above with "..." in its place: the line that
    // tells two tiles of one title apart would be lost.
    QSize cell = m_pList->gridSize();
    for (int row = 0; row < m_pList->count(); ++row)
        cell = cell.expandedTo(m_pList->rowSizeHint(row));
    if (cell != m_pList->gridSize())
        m_pList->setGridSize(cell);
}

QString COpenFileDlg::rowText(int entry, bool cut) const
{
    const QString &title = m_dbFiles.at(entry).title;
    QString text = (cut ? cutToLength(title, scaled(kRowTextWidth), rowFont()) : title) + QLatin1Char('\n')
                   + rowDetail(entry);
    const QString twin = m_twinLabels.value(entry);
    if (!twin.isEmpty())
        text += QLatin1Char('\n') + twin;
    return text;
}

int COpenFileDlg::stripTextLeft() const
{
    // A window narrowed to the screen at a large text scale keeps the room
    // of the strip's picture for the texts.
    return width() - scaled(420) >= scaled(kStripTextRoom) ? scaled(95) : scaled(15);
}

QRect COpenFileDlg::titleRect() const
{
    const int left = stripTextLeft();
    return QRect(left, height() - scaled(79), width() - scaled(420) - (left - scaled(95)), scaled(74));
}

QRect COpenFileDlg::pathLineRect() const
{
    const int left = stripTextLeft();
    return QRect(left, height() - scaled(24), width() - scaled(410) - (left - scaled(95)), scaled(24));
}

QFont COpenFileDlg::pathLineFont() const
{
    // As the drawing sets it: the widget's font at 10 points times the scale.
    QFont lineFont = font();
    lineFont.setPointSizeF(10 * m_scale);
    return lineFont;
}

QString COpenFileDlg::pathLine(int entry) const
{
    if ((m_pSettings && m_pSettings->hideDatabasePath) || entry < 0 || entry >= m_dbFiles.size())
        return QString();
    const QFont lineFont = pathLineFont();
    QStringList others;
    for (int i = 0; i < m_dbFiles.size(); ++i) {
        if (i != entry)
            others.append(m_dbFiles.at(i).path);
    }
    return elidePath(m_dbFiles.at(entry).path, pathLineRect().width(), lineFont, others);
}

bool COpenFileDlg::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QHelpEvent *help = static_cast<QHelpEvent *>(event);
        const int entry = currentEntry();
        const QString line = pathLine(entry);
        // The whole path of a shortened line, on hovering it.
        if (!line.isEmpty() && pathLineRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), QDir::toNativeSeparators(m_dbFiles.at(entry).path), this,
                               pathLineRect());
            return true;
        }
    }
    return QWidget::event(event);
}

bool COpenFileDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The view reports a double-click only on a tile that was current before
    // its first click; any tile double-clicked opens.
    if (m_pList && watched == m_pList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QMouseEvent *mouse = static_cast<QMouseEvent *>(event);
        QListWidgetItem *item = mouse->button() == Qt::LeftButton ? m_pList->itemAt(mouse->pos()) : nullptr;
        if (item) {
            OnThumbItemDoubleClicked(item);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString COpenFileDlg::rowToolTip(int entry) const
{
    if (entry < 0 || entry >= m_dbFiles.size())
        return QString();
    const QString path = m_dbFiles.at(entry).path;
    if (m_pSettings && m_pSettings->hideDatabasePath)
        return QFileInfo(path).fileName();
    return QDir::toNativeSeparators(path);
}

void COpenFileDlg::loadDBPreviews()
{
    // The grid goes first: its selection signals find no entries meanwhile.
    m_dbFiles.clear();
    m_unreadable.clear();
    m_pList->clear();
    const QString fallback = imagesFolder() + QStringLiteral("noimage.png");
    if (m_pSettings) {
        // A path inside a plain file can never be a collection: earlier
        // folder scans guessed "X.qvd/X.qvd" beside every "X.qvd" file.
        QStringList &known = m_pSettings->knownCollections;
        for (int i = known.size() - 1; i >= 0; --i) {
            if (QFileInfo(QFileInfo(known.at(i)).path()).isFile())
                known.removeAt(i);
        }
        // An unreadable entry stays, marked with the reason, until the user
        // removes it: the file may be back (a disk not mounted) or restorable.
        for (const QString &path : qAsConst(m_pSettings->knownCollections)) {
            CDataFile::sDBFile header;
            if (CDataFile::loadDBPreview(path, header, fallback, nullptr)) {
                m_dbFiles.append(header);
                m_unreadable.append(QString());
                continue;
            }
            header = CDataFile::sDBFile();
            header.path = path;
            header.title = QFileInfo(path).fileName();
            header.icon = QImage(fallback);
            m_dbFiles.append(header);
            m_unreadable.append(QFileInfo(path).isFile() ? t_("not a readable collection database")
                                                         : t_("the file is missing"));
        }
    }

    findTwins();
    for (int i = 0; i < m_dbFiles.size(); ++i) {
        QListWidgetItem *row = new QListWidgetItem;
        row->setFlags(row->flags() | Qt::ItemIsDropEnabled);
        m_pList->addItem(row);
        setRowFromEntry(i, i);
        row->setText(rowText(i, true));
    }
    fitGridToTiles();
    if (m_pList->count() > 0) {
        m_pList->setCurrentRow(0);
        m_pList->item(0)->setSelected(true);
        m_pList->setFocus();
        onSelectItem();
    }
}

QString COpenFileDlg::rowDetail(int entry) const
{
    if (!m_unreadable.value(entry).isEmpty())
        return t_("Unreadable");
    return t_("Items") + QStringLiteral(": ") + QString::number(m_dbFiles.at(entry).itemCount);
}

// Row `row` shows entry `entry`: full title, item count, icon, entry index.
void COpenFileDlg::setRowFromEntry(int row, int entry)
{
    QListWidgetItem *item = m_pList->item(row);
    if (!item || entry < 0 || entry >= m_dbFiles.size())
        return;
    const CDataFile::sDBFile &file = m_dbFiles.at(entry);
    item->setText(rowText(entry, false));
    QIcon icon;
    if (!file.icon.isNull()) {
        const QPixmap picture = QPixmap::fromImage(file.icon.scaled(scaled(kIconSize), scaled(kIconSize),
                                                                    Qt::KeepAspectRatio, Qt::SmoothTransformation));
        icon.addPixmap(picture, QIcon::Normal);
        icon.addPixmap(picture, QIcon::Selected);
    }
    item->setIcon(icon);
    item->setFont(rowFont());
    // Two collections of one title are told apart by their files.
    item->setToolTip(rowToolTip(entry));
    item->setData(Qt::UserRole, entry);
}

int COpenFileDlg::currentEntry() const
{
    const int row = m_pList->currentRow();
    if (row < 0 || row >= m_dbFiles.size())
        return -1;
    return row;
}

void COpenFileDlg::onSelectItem()
{
    if (m_dbFiles.isEmpty())
        return;
    const int row = m_pList->currentRow();
    if (row < 0)
        return;
    if (!m_unreadable.value(row).isEmpty()) {
        // Why the entry cannot be opened, below the list.
        m_details = t_("Unreadable") + QStringLiteral(": ") + m_unreadable.at(row);
    } else if (row < m_dbFiles.size() && QFileInfo(m_dbFiles.at(row).path).isFile()) {
        const QString path = m_dbFiles.at(row).path;
        const QFileInfo info(path);
        if (m_pDataFile && m_pDataFile->isDocEmpty()) {
            m_pDataFile->fileName = info.fileName();
            if (m_pDataFile->storage)
                m_pDataFile->storage->settings.imageFolder = CCollectionPaths::pictureFolder(path);
        }
        const QString format =
            m_pDataFile ? m_pDataFile->doc.docSettings.dateFormat : QStringLiteral("MM/dd/yyyy");
        m_details = info.lastModified().toString(format);
    } else {
        m_details = QStringLiteral("......");
    }
    repaint();
}

void COpenFileDlg::OnSelected()
{
    m_dragRow = m_pList->currentRow();
}

void COpenFileDlg::closeWindow()
{
    // The dialog itself, whatever holds the content inside it.
    if (parentWidget())
        window()->close();
}

void COpenFileDlg::OnOpen()
{
    const int entry = currentEntry();
    if (entry < 0)
        return;
    const CDataFile::sDBFile &file = m_dbFiles.at(entry);
    if (file.passwordFlag != 0) {
        QString entered;
        if (CInfoDlgWin::showReqPasswordDlg(m_pSettings, entered, this) != 0)
            return;
        if (!CDataFile::checkPassword(entered, file.password)) {
            CInfoDlgWin::showInfoMessageBox(t_("Error"), t_("Wrong password!"), m_pSettings, this);
            return;
        }
    }
    m_fileName = file.path;
    m_result = 2;
    closeWindow();
}

void COpenFileDlg::OnThumbItemDoubleClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    m_pList->setCurrentItem(item);
    OnOpen();
}

void COpenFileDlg::OnNew()
{
    m_result = 1;
    closeWindow();
}

void COpenFileDlg::OnDelete()
{
    const int entry = currentEntry();
    if (entry < 0)
        return;
    const int answer = CInfoDlgWin::showAskMessageBox(
        t_("Question"), t_("Are You sure?") + QStringLiteral("\r\n") + t_("Do You want to delete?"),
        m_pSettings, this, nullptr);
    if (answer != 0 || !m_pSettings)
        return;
    // Only the list entry goes; the files stay on disk.
    m_pSettings->removeDatabase(m_dbFiles.at(entry).path);
    loadDBPreviews();
    update();
}

void COpenFileDlg::OnBrowse()
{
    const QString folder = duCheckDir(
        pkGetExistingDirectory(this, t_("Add DataBase"), QString(), QFileDialog::ShowDirsOnly));
    if (folder.isEmpty() || !m_pSettings)
        return;
    // Candidates found now that do not read are not added; entries known
    // before stay whatever their state.
    const QStringList before = m_pSettings->knownCollections;
    m_pSettings->findDatabases(folder);
    QStringList &known = m_pSettings->knownCollections;
    for (int i = known.size() - 1; i >= 0; --i) {
        CDataFile::sDBFile header;
        if (!before.contains(known.at(i)) && !CDataFile::loadDBPreview(known.at(i), header, QString()))
            known.removeAt(i);
    }
    m_pSettings->saveSettings();
    loadDBPreviews();
    update();
}

void COpenFileDlg::OnBckManager()
{
    CBackupManagerDlgWin *window = new CBackupManagerDlgWin(m_pDataFile, m_pSettings, this);
    window->m_pDlg->checkDir(QString());
    pkExecDialog(window);
    delete window;
    loadDBPreviews();
    update();
}

void COpenFileDlg::manualBackupNow()
{
    const int entry = currentEntry();
    if (entry < 0)
        return;
    const QString start = pkChooserStartFolder(CCollectionBackup::readyBackupFolder(m_pSettings));
    const QString folder = duCheckDir(
        pkGetExistingDirectory(this, t_("Backup"), start, QFileDialog::ShowDirsOnly));
    if (folder.isEmpty())
        return;
    QString backup;
    if (CCollectionBackup::manualBackup(m_pDataFile, m_dbFiles.at(entry).path, folder, &backup))
        CCollectionBackup::showBackupMade(backup, false, m_pSettings, this);
}

void COpenFileDlg::onHelp()
{
    if (CProductInfo::userGuideUrl().isEmpty()) {
        CProductInfo::showMakerSiteNotConfigured(m_pSettings, this);
        return;
    }
    CDesktopHandOff::open(QUrl(CProductInfo::userGuideUrl(), QUrl::TolerantMode), QString(), m_pSettings, this);
}

void COpenFileDlg::OnMoved()
{
    while (m_pList->count() > m_dbFiles.size())
        delete m_pList->takeItem(m_pList->count() - 1);

    if (m_dragRow >= 0 && m_dragRow < m_pList->count()) {
        const QVariant dragged = m_pList->item(m_dragRow)->data(Qt::UserRole);
        int target = -1;
        for (int i = 0; i < m_pList->count(); ++i) {
            if (i != m_dragRow && m_pList->item(i)->data(Qt::UserRole) == dragged) {
                target = i;
                break;
            }
        }
        if (target >= 0 && m_dragRow < m_dbFiles.size()) {
            m_dbFiles.move(m_dragRow, target);
            if (m_dragRow < m_unreadable.size() && target < m_unreadable.size())
                m_unreadable.move(m_dragRow, target);
            findTwins();
            if (m_pSettings) {
                QStringList &known = m_pSettings->knownCollections;
                if (m_dragRow < known.size() && target < known.size())
                    known.move(m_dragRow, target);
            }
            for (int j = 0; j < m_pList->count() && j < m_dbFiles.size(); ++j)
                setRowFromEntry(j, j);
            fitGridToTiles();
        }
    }

    m_pList->setCurrentRow(-1);
    m_pList->clearSelection();
    m_pList->doItemsLayout();
    m_dragRow = -1;
    repaint();
}

void COpenFileDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        OnOpen();
    // Every key that reaches the content stops here.
    event->accept();
}

void COpenFileDlg::slot_m_pNew_enter() { setPicture(m_pNew, "od-newh.png"); }
void COpenFileDlg::slot_m_pNew_leave() { setPicture(m_pNew, "od-new.png"); }
void COpenFileDlg::slot_m_pOpen_enter() { setPicture(m_pOpen, "od-openh.png"); }
void COpenFileDlg::slot_m_pOpen_leave() { setPicture(m_pOpen, "od-open.png"); }
void COpenFileDlg::slot_m_pBrowse_enter() { setPicture(m_pBrowse, "od-addh.png"); }
void COpenFileDlg::slot_m_pBrowse_leave() { setPicture(m_pBrowse, "od-add.png"); }
void COpenFileDlg::slot_m_pDelete_enter() { setPicture(m_pDelete, "od-removeh.png"); }
void COpenFileDlg::slot_m_pDelete_leave() { setPicture(m_pDelete, "od-remove.png"); }
void COpenFileDlg::slot_m_pBckManager_enter() { setPicture(m_pBckManager, "od-backuph.png"); }
void COpenFileDlg::slot_m_pBckManager_leave() { setPicture(m_pBckManager, "od-backup.png"); }
void COpenFileDlg::slot_m_pHelp_enter() { setPicture(m_pHelp, "od-helph.png"); }
void COpenFileDlg::slot_m_pHelp_leave() { setPicture(m_pHelp, "od-help.png"); }
