/*
 * Hosts the statistics editor in a dialog, filters key presses before QDialog acts on them, and
 * positions the window on its first show.
 */
#include "statistics/statsdlgwin.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

#include "dialogs/dialogkeyguard.h"
#include "statistics/statsdlg.h"

CStatsDlgWin::CStatsDlgWin(CDataFile *file, CAppSettings *settings, CStats *stats, QWidget *parent)
    : QDialog(parent), m_dlg(nullptr)
{
    m_dlg = new CStatsDlg(file, settings, stats, this);
}

void CStatsDlgWin::keyPressEvent(QKeyEvent *event)
{
    // Returning without calling QDialog keeps its default handling, such as Escape rejecting the
    // dialog, from running.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CStatsDlgWin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows keep the position the user moved the window to.
    if (m_placed)
        return;
    m_placed = true;
    // Placed once the window has its frame, so that the whole frame is
    // centred and kept on the screen's free area.
    QScreen *screen = parentWidget() ? parentWidget()->window()->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect over = parentWidget() ? parentWidget()->window()->frameGeometry() : area;
    const QRect frame = frameGeometry();
    // With an area from 0 to 1919, an 800 wide frame centred on 1800 wants 1400 but gets 1120. For
    // a frame wider than the area, qMax keeps the upper bound at the left edge, which wins.
    const int x = qBound(area.left(), over.center().x() - frame.width() / 2,
                         qMax(area.left(), area.right() + 1 - frame.width()));
    const int y = qBound(area.top(), over.center().y() - frame.height() / 2,
                         qMax(area.top(), area.bottom() + 1 - frame.height()));
    move(x, y);
}
