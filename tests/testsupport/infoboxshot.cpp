/*
 * Grabs a message box and measures its label within the picture, directly or as a step of a modal
 * driver.
 */
#include "infoboxshot.h"

#include <QLabel>
#include <QWidget>

#include "dialogs/infodlg.h"
#include "screenshot.h"
#include "seams/modaldriver.h"

sInfoBoxShot pkShootInfoBox(QWidget *window, const QString &name)
{
    sInfoBoxShot shot;
    const QImage image = pkSaveShot(window, name);
    const CInfoDlg *dlg = window ? window->findChild<CInfoDlg *>() : nullptr;
    // Without a CInfoDlg the defaults remain: empty text, not drawn, contrast 1.
    if (!dlg)
        return shot;
    shot.text = dlg->m_label->text();
    const QRect label = dlg->m_label->geometry().translated(dlg->mapTo(window, QPoint(0, 0)));
    shot.drawn = pkHasInk(image, label);
    shot.contrast = pkContrast(image, label);
    return shot;
}

void pkShootNextInfoBox(CModalDriver &driver, sInfoBoxShot *box, const QString &title, const QString &shot,
                        int timeoutMs)
{
    // The step keeps the pointer box, which must still be valid when it runs.
    driver.act([box, shot](QWidget *w) { *box = pkShootInfoBox(w, shot); }, title)
        .click(QStringLiteral("Ok"), title);
    driver.start(timeoutMs);
}
