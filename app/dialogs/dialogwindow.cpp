#include "dialogs/dialogwindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <QString>
#include <QToolButton>
#include <QWidget>

#include "settings/appsettings.h"

void fixDialogWindow(QWidget *window, const QString &title, int w, int h)
{
    window->setWindowTitle(title);
    window->resize(w, h);
    window->setFixedSize(w, h);
    window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                           | Qt::WindowCloseButtonHint);
}

void scaleDialogChildren(QWidget *content, double scale)
{
    if (!content || !(scale > 0) || scale == 1)
        return;
    const auto scaled = [scale](int value) { return qRound(value * scale); };
    for (QObject *object : content->children()) {
        QWidget *child = qobject_cast<QWidget *>(object);
        if (!child || child->isWindow())
            continue;
        // Limits the child was given (a fixed size) grow with it.
        const QSize minimum = child->minimumSize();
        const QSize maximum = child->maximumSize();
        if (!minimum.isNull())
            child->setMinimumSize(scaled(minimum.width()), scaled(minimum.height()));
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
    return content && content->parentWidget() ? content->window() : nullptr;
}

QSize dialogRoom(const QWidget *window)
{
    QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen || screen->availableGeometry().isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect area = screen->availableGeometry();
    return QSize(area.width(), qMax(1, area.height() - kTitleBarAllowance));
}

QScrollArea *scrollDialogContent(QWidget *window, QWidget *content)
{
    QScrollArea *scroll = qobject_cast<QScrollArea *>(content->parentWidget() ? content->parentWidget()->parentWidget()
                                                                              : nullptr);
    if (scroll && scroll->widget() == content)
        return scroll;
    scroll = new QScrollArea(window);
    // The opener's sheet would frame it like a panel.
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; }"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->show();
    return scroll;
}

QSize fitDialogWindow(QWidget *content, const QString &title, int w, int h)
{
    QWidget *window = dialogWindowOf(content);
    if (!window)
        return QSize(w, h);
    const QSize room = dialogRoom(window);
    if (w <= room.width() && h <= room.height()) {
        fixDialogWindow(window, title, w, h);
        return QSize(w, h);
    }
    QScrollArea *scroll = scrollDialogContent(window, content);
    content->resize(w, h);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    const int shownWidth = qMin(w + (h > room.height() ? bar : 0), room.width());
    const int shownHeight = qMin(h + (w > room.width() ? bar : 0), room.height());
    scroll->setGeometry(0, 0, shownWidth, shownHeight);
    fixDialogWindow(window, title, shownWidth, shownHeight);
    return QSize(shownWidth, shownHeight);
}

QSize scaleDialogWindow(QWidget *content, const QString &title, int w, int h, double scale)
{
    scaleDialogChildren(content, scale);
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
    if (opener && opener->parentWidget()) {
        const QWidget *main = opener->parentWidget();
        over = QRect(main->pos(), main->size());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    } else {
        return;
    }
    window->move(qMax(0, over.x() + (over.width() - w) / 2),
                 qMax(0, over.y() + (over.height() - h) / 2));
}

QIcon dialogIcon(const QString &file, int side)
{
    QIcon icon(file);
    const QPixmap picture(file);
    if (!picture.isNull() && qMax(picture.width(), picture.height()) < side)
        icon.addPixmap(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

QPushButton *newDialogButton(const QString &text, QWidget *parent)
{
    QPushButton *button = new QPushButton(text, parent);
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
    if (settings)
        button->setIcon(QIcon(settings->imagesFolder + icon));
    button->setIconSize(QSize(20, 20));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->resize(80, 44);
    return button;
}
