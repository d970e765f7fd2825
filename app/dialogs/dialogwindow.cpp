/*
 * Lays out dialogs whose children have fixed positions, fits them on the screen and builds a few
 * common controls. scaleDialogWindow enlarges the content and hands the new size to
 * fitDialogWindow. That fixes the window at this size if the screen has room; otherwise it puts
 * the content into a scroll area and has placeEndRow keep the marked buttons in a row below it.
 * setDialogEndButtons must run before the fit, while the buttons are still children of the
 * content. The size returned can differ from the one asked for, so centring should use the
 * returned one.
 */
#include "dialogs/dialogwindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include "settings/appsettings.h"

void fixDialogWindow(QWidget *window, const QString &title, int w, int h)
{
    window->setWindowTitle(title);
    window->resize(w, h);
    window->setFixedSize(w, h);
    // CustomizeWindowHint turns off the default title bar hints, leaving the title and the close
    // button. Changing the flags hides a window that is already shown, so show it after this call.
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                           | Qt::WindowCloseButtonHint);
}

// Works on direct children only; what lies inside them keeps its geometry. Each call multiplies
// what it finds, so a second call scales on top of the first.
void scaleDialogChildren(QWidget *content, double scale)
{
    // Written as a negated comparison so that NaN is turned down along with zero and negative
    // factors.
    if (!content || !(scale > 0) || scale == 1)
        return;
    const auto scaled = [scale](int value) { return qRound(value * scale); };
    for (QObject *object : content->children()) {
        QWidget *child = qobject_cast<QWidget *>(object);
        // A child that is a window of its own has its position in screen coordinates, which must
        // not be scaled.
        if (!child || child->isWindow())
            continue;
        // Limits the child was given (a fixed size) grow with it.
        const QSize minimum = child->minimumSize();
        const QSize maximum = child->maximumSize();
        if (!minimum.isNull())
            child->setMinimumSize(scaled(minimum.width()), scaled(minimum.height()));
        // QWIDGETSIZE_MAX means no limit, so an unlimited direction keeps it while the other one
        // is scaled.
        if (maximum.width() < QWIDGETSIZE_MAX || maximum.height() < QWIDGETSIZE_MAX)
            child->setMaximumSize(maximum.width() < QWIDGETSIZE_MAX ? scaled(maximum.width()) : QWIDGETSIZE_MAX,
                                  maximum.height() < QWIDGETSIZE_MAX ? scaled(maximum.height())
                                                                      : QWIDGETSIZE_MAX);
        const QRect g = child->geometry();
        child->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
    }
}

double dialogTextScale(const CAppSettings *settings)
{
    return settings && settings->textScale > 0 ? settings->textScale : 1.0;
}

namespace {
// What the window manager's title bar may take of the screen's height: the
// window itself must fit below it.
const int kTitleBarAllowance = 40;
}

QWidget *dialogWindowOf(const QWidget *content)
{
    // Content without a parent is a window by itself; null tells callers that there is no
    // surrounding dialog to size.
    return content && content->parentWidget() ? content->window() : nullptr;
}

QSize dialogRoom(const QWidget *window)
{
    QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no usable screen the room is practically unlimited, so dialogs count as fitting and get
    // no scroll area.
    if (!screen || screen->availableGeometry().isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect area = screen->availableGeometry();
    // An available height of 1080 leaves 1040 for the window.
    return QSize(area.width(), qMax(1, area.height() - kTitleBarAllowance));
}

QScrollArea *scrollDialogContent(QWidget *window, QWidget *content)
{
    // QScrollArea places its widget inside a viewport, so the area is the content's grandparent.
    // Finding it there lets a repeated call reuse the area instead of nesting another.
    QScrollArea *scroll = qobject_cast<QScrollArea *>(content->parentWidget() ? content->parentWidget()->parentWidget()
                                                                              : nullptr);
    if (scroll && scroll->widget() == content)
        return scroll;
    scroll = new QScrollArea(window);
    // The opener's sheet would frame it like a panel.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; }"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Reparents the content: from here on the scroll area owns it.
    scroll->setWidget(content);
    // A child added to a window that is already visible stays hidden until it is shown.
    scroll->show();
    return scroll;
}

namespace {
const char kEndRowName[] = "pkDialogEndRow";

// The row along a scrolling window's bottom that holds the buttons ending
// it. It shows the content's own backdrop as the content's bottom shows it.
class CDialogEndRow : public QWidget
{
public:
    CDialogEndRow(QWidget *window, QWidget *content) : QWidget(window), m_content(content)
    {
        setObjectName(QLatin1String(kEndRowName));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_content)
            return;
        QPainter painter(this);
        // The strip of the content as tall as this row, taken from its bottom: for a content 600
        // high and a row of 50 it starts at 550. Only the background is drawn, so the content's
        // children do not show up a second time.
        const QRect band(0, m_content->height() - height(), width(), height());
        m_content->render(&painter, QPoint(0, 0), QRegion(band), QWidget::DrawWindowBackground);
    }

private:
    // The content may be deleted before the row, which then paints nothing.
    QPointer<QWidget> m_content;
};

const char kEndButtonProperty[] = "pkEndsWindow";

// The buttons named to end content's window: still in the content, or
// already in the window's row.
QList<QWidget *> endButtonsOf(QWidget *content, QWidget *row)
{
    QList<QWidget *> buttons;
    // row is null until the first row has been made; after that the buttons moved earlier are
    // found in it.
    for (QWidget *parent : {content, row}) {
        if (!parent)
            continue;
        const QList<QWidget *> children = parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            if (child->property(kEndButtonProperty).toBool())
                buttons.append(child);
        }
    }
    return buttons;
}

// The end buttons of content moved into a row of window's bottom, as
// wide as width; returns the row's height (0: no end buttons).
int placeEndRow(QWidget *window, QWidget *content, int width)
{
    // The object name alone identifies the row, and the cast relies on no other direct child of
    // the window bearing it.
    CDialogEndRow *row = static_cast<CDialogEndRow *>(
        window->findChild<QWidget *>(QLatin1String(kEndRowName), Qt::FindDirectChildrenOnly));
    const QList<QWidget *> buttons = endButtonsOf(content, row);
    if (buttons.isEmpty())
        return 0;
    // Where the buttons lie in the content (rows already made keep them
    // where they put them).
    QRect band;
    for (QWidget *button : buttons)
        band |= button->parentWidget() == content ? button->geometry()
                                                  : QRect(button->property("pkContentPos").toPoint(), button->size());
    // Keeps the gap the buttons had below them in the content, but at least 4 and at most their
    // own height. With a content 400 high and buttons 30 high ending at y 389, the margin is 10
    // and the row 50 high.
    const int margin = qBound(4, content->height() - band.bottom() - 1, band.height());
    const int height = band.height() + 2 * margin;
    if (!row) {
        row = new CDialogEndRow(window, content);
        // The content's sheet sizes the buttons' text as it did inside it.
        row->setStyleSheet(content->styleSheet());
        row->setFont(content->font());
    }
    // Right-aligned as far as the window needs, never past its left edge.
    const int shift = qMax(margin - band.left(), qMin(0, width - margin - band.right() - 1));
    // Moves start from the position in the content, kept as a property, and not from the button's
    // present place, so repeated fits do not add up their shifts.
    for (QWidget *button : buttons) {
        const QPoint inContent = button->parentWidget() == content ? button->pos()
                                                                   : button->property("pkContentPos").toPoint();
        button->setProperty("pkContentPos", inContent);
        if (button->parentWidget() != row) {
            // setParent hides a widget, so the button's own state is read before and restored
            // after. isHidden is asked because isVisible would also be false while the window is
            // not yet shown.
            const bool shown = !button->isHidden();
            button->setParent(row);
            button->setVisible(shown);
        }
        // For a width of 500, a margin of 10 and buttons from x 430 to 569 the shift is -80: they
        // end at 489, with 10 pixels left beside them.
        button->move(inContent.x() + shift, inContent.y() - band.top() + margin);
    }
    // The top is provisional; fitDialogWindow moves the row below the scroll area once it knows
    // that area's height.
    row->setGeometry(0, 0, width, height);
    row->show();
    return height;
}
}

void setDialogEndButtons(QWidget *content, const QList<QWidget *> &buttons)
{
    for (QWidget *button : buttons) {
        // endButtonsOf looks at direct children only, so a mark on a deeper widget would have no
        // effect.
        if (button && button->parentWidget() == content)
            button->setProperty(kEndButtonProperty, true);
    }
}

QSize fitDialogWindow(QWidget *content, const QString &title, int w, int h)
{
    QWidget *window = dialogWindowOf(content);
    // Content that stands alone has no dialog to fix, and the requested size goes back unchanged.
    if (!window)
        return QSize(w, h);
    const QSize room = dialogRoom(window);
    if (w <= room.width() && h <= room.height()) {
        fixDialogWindow(window, title, w, h);
        return QSize(w, h);
    }
    QScrollArea *scroll = scrollDialogContent(window, content);
    // The content keeps its full size; the scroll area shows part of it.
    content->resize(w, h);
    // The room the area's own scroll bars take, as their sheet draws them
    // (wider than the style's default): content that fits beside the
    // vertical bar must not scroll sideways too.
    const int verticalBar = scroll->verticalScrollBar()->sizeHint().width();
    const int horizontalBar = scroll->horizontalScrollBar()->sizeHint().height();
    // A bar across one direction takes room from the other, so the width grows by the vertical bar
    // if the height overflows, up to the room there is. The row is aligned to this width, which is
    // why it comes first.
    const int shownWidth = qMin(w + (h > room.height() ? verticalBar : 0), room.width());
    // The buttons that end the window stay below the content, on the screen.
    const int endRow = placeEndRow(window, content, shownWidth);
    // With room for 1024 x 728, a content of 900 x 1000, a bar of 12 and a row of 50, the area
    // gets 912 x 678 and the window 912 x 728.
    const int shownHeight = qMin(h + (w > room.width() ? horizontalBar : 0), room.height() - endRow);
    scroll->setGeometry(0, 0, shownWidth, shownHeight);
    if (endRow > 0)
        window->findChild<QWidget *>(QLatin1String(kEndRowName), Qt::FindDirectChildrenOnly)
            ->setGeometry(0, shownHeight, shownWidth, endRow);
    fixDialogWindow(window, title, shownWidth, shownHeight + endRow);
    return QSize(shownWidth, shownHeight + endRow);
}

QSize scaleDialogWindow(QWidget *content, const QString &title, int w, int h, double scale)
{
    scaleDialogChildren(content, scale);
    // Rounded once here, so the content and the fit work with the same whole numbers.
    const QSize size(qRound(w * scale), qRound(h * scale));
    content->resize(size);
    if (!content->parentWidget())
        return size;
    return fitDialogWindow(content, title, size.width(), size.height());
}

void centreDialogWindow(QWidget *window, int w, int h)
{
    QRect over;
    QWidget *opener = window->parentWidget();
    // The dialog is centred over the parent of its opener; if there is none, over the primary
    // screen.
    if (opener && opener->parentWidget()) {
        const QWidget *main = opener->parentWidget();
        over = QRect(main->pos(), main->size());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    } else {
        return;
    }
    // Over a window at x 100 that is 1000 wide, a dialog 400 wide goes to x 400. The lower bound
    // keeps a dialog larger than that window from starting at a negative position.
    window->move(qMax(0, over.x() + (over.width() - w) / 2),
                 qMax(0, over.y() + (over.height() - h) / 2));
}

QIcon dialogIcon(const QString &file, int side)
{
    QIcon icon(file);
    const QPixmap picture(file);
    // QIcon does not enlarge its pixmaps, so a small picture gets a scaled copy: 16 x 8 with side
    // 24 adds one of 24 x 12. A file that cannot be loaded adds nothing.
    if (!picture.isNull() && qMax(picture.width(), picture.height()) < side)
        icon.addPixmap(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

QPushButton *newDialogButton(const QString &text, QWidget *parent)
{
    QPushButton *button = new QPushButton(text, parent);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Return would then
    // press them.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QListWidget *newInsertList(QWidget *parent)
{
    QListWidget *list = new QListWidget(parent);
    list->setMovement(QListView::Static);
    list->setFlow(QListView::TopToBottom);
    list->setViewMode(QListView::ListMode);
    return list;
}

void insertListEntry(QPlainTextEdit *edit, const QListWidgetItem *item, bool carried)
{
    // Rows with empty text are mere gaps and insert nothing, even when carried is set and they
    // hold data.
    if (!item || item->text().isEmpty())
        return;
    edit->insertPlainText(carried ? item->data(Qt::UserRole).toString() : item->text());
}

QStringList formulaFunctionNames(bool withScriptHost)
{
    // Script syntax: shown untranslated.
    QStringList names = {"+", "-", "*", "/", "%", ""};
    if (withScriptHost)
        names << "DB.getItemNumber(,)" << "DB.getItemString(,)" << "DB.outRes()" << "";
    names << "(" << ")" << ""
          << "Math.abs()" << "Math.ceil()" << "Math.floor()" << "Math.round()" << "Math.sqrt()"
          << "Math.max(,)" << "Math.min(,)" << "Math.pow(,)" << "Math.log()" << "Math.exp()"
          << "Math.cos()" << "Math.sin()" << "Math.tan()" << ""
          << "Math.E" << "Math.PI" << "Math.SQRT2";
    return names;
}

QToolButton *newCommandButton(const QString &caption, const QString &icon,
                              const CAppSettings *settings, QWidget *parent)
{
    QToolButton *button = new QToolButton(parent);
    button->setText(caption);
    // Without settings the button has only its caption. Folder and file name are joined as they
    // are, so one of them has to bring the separator.
    if (settings)
        button->setIcon(QIcon(settings->imagesFolder + icon));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->resize(80, 44);
    return button;
}
