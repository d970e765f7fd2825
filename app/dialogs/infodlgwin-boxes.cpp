// The message boxes: information, question (also with a third answer), print
// question, dropped files, update offer and the custom box.

#include "dialogs/infodlgwin.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "dialogs/infodlg.h"
#include "settings/translate.h"

namespace {

// Lets addButton take the slot as a value, both to connect it and to compare it with OnOk.
typedef void (CInfoDlg::*BoxSlot)();

// Fits the box to its text before returning, so callers must place their own controls from the
// positions they find then, not from the constructor's layout. The caller owns the window and has
// to delete it, normally through finish.
CInfoDlgWin *newBox(CAppSettings *settings, QWidget *parent, int width, const QString &title,
                    const QString &text)
{
    CInfoDlgWin *win = new CInfoDlgWin(settings, parent, 0, width);
    win->setWindowTitle(title);
    win->m_dlg->m_label->setText(text);
    win->m_dlg->fitToText();
    return win;
}

// Runs the box and deletes it; win and its widgets must not be used afterwards. Boxes that still
// have to read a check box after the run do these steps themselves.
int finish(CInfoDlgWin *win)
{
    const int result = win->run();
    delete win;
    return result;
}

// The width the box was built with, in scaled pixels. Any widening by fitToText is not in it;
// dlg->width() has that.
int boxWidth(const CInfoDlg *dlg)
{
    return int(dlg->m_width * dlg->m_scale);
}

// "Do not ask me again" above the row of buttons.
QCheckBox *addDoNotAsk(CInfoDlg *dlg)
{
    const double s = dlg->m_scale;
    const int b = int(115 * s);
    QCheckBox *check = new QCheckBox(CTranslate::t("Do not ask me again"), dlg);
    check->setStyleSheet(QStringLiteral("QCheckBox {") + CInfoDlg::fontSizeSheet(s)
                         + QStringLiteral("}"));
    check->adjustSize();
    // Starts at the left edge of a row of three 115 unit buttons: in a 500 wide box at scale 1
    // that is (500 - 30 - 345) / 2 = 62. The height is taken from the Ok button, which serves as
    // the anchor of the row even where it is hidden.
    check->move((boxWidth(dlg) - 30 - 3 * b) / 2, int(dlg->m_okButton->y() - 30 * s));
    return check;
}

// The new button has a size but no place yet, so each caller moves it. Callers pass type 24 for
// the button wired to OnCancel and 23 for the others, as initStyle does for the two built-in
// buttons.
QPushButton *addButton(CInfoDlg *dlg, const QString &text, WidgetType type, BoxSlot slot)
{
    const double s = dlg->m_scale;
    QPushButton *button = new QPushButton(text, dlg);
    button->resize(int(115 * s), int(20 * s));
    if (dlg->m_settings && dlg->m_settings->style)
        dlg->m_settings->style->setWidgetStyle(button, 2, type, s);
    QObject::connect(button, &QPushButton::clicked, dlg, slot);
    // The accepting answer is the one Return gives.
    if (slot == &CInfoDlg::OnOk)
        button->setDefault(true);
    button->show();
    return button;
}

}

int CInfoDlgWin::showInfoMessageBox(QString title, QString text, CAppSettings *settings,
                                    QWidget *parent)
{
    CInfoDlgWin *win = newBox(settings, parent, 400, title, text);
    CInfoDlg *dlg = win->m_dlg;
    dlg->m_cancelButton->hide();
    // Centres the single button: at scale 1 in a 400 wide box it goes from x 210 to 160, and being
    // 80 wide it is then centred on 200. The shift also holds in a widened box, because fitToText
    // moved the button by half the widening.
    dlg->m_okButton->move(int(dlg->m_okButton->x() - 50 * dlg->m_scale), dlg->m_okButton->y());
    return finish(win);
}

int CInfoDlgWin::showNamedValuesBox(QString title, QString head, QList<CInfoDlg::sNamedValues> rows,
                                    CAppSettings *settings, QWidget *parent)
{
    // Does not use newBox, as setNamedValues puts the text in and sizes the box itself.
    CInfoDlgWin *win = new CInfoDlgWin(settings, parent, 0, 400);
    win->setWindowTitle(title);
    CInfoDlg *dlg = win->m_dlg;
    dlg->m_cancelButton->hide();
    dlg->setNamedValues(head, rows);
    return finish(win);
}

int CInfoDlgWin::showAskMessageBox(QString title, QString text, CAppSettings *settings,
                                   QWidget *parent, bool *flag)
{
    CInfoDlgWin *win = newBox(settings, parent, 400, title, text);
    CInfoDlg *dlg = win->m_dlg;
    QCheckBox *check = addDoNotAsk(dlg);
    dlg->m_okButton->setText(CTranslate::t("Yes"));
    dlg->m_cancelButton->setText(CTranslate::t("No"));
    if (!flag)
        check->hide();
    const int result = win->run();
    // Written for either answer, so a ticked box counts with No as well. It must be read before
    // the delete, which destroys the check box along with the window.
    if (flag)
        *flag = check->isChecked();
    delete win;
    return result;
}

int CInfoDlgWin::showAskSaveChanges(QString title, QString text, CAppSettings *settings,
                                    QWidget *parent)
{
    CInfoDlgWin *win = newBox(settings, parent, 400, title, text);
    CInfoDlg *dlg = win->m_dlg;
    // Preset so that a window closed without a button can be told from No, which still stores -1
    // through OnCancel.
    dlg->m_result = kClosedAnswer;
    dlg->m_okButton->setText(CTranslate::t("Yes"));
    dlg->m_cancelButton->setText(CTranslate::t("No"));
    return finish(win);
}

int CInfoDlgWin::showAskMessagePrint(CAppSettings *settings, QWidget *parent)
{
    CInfoDlgWin *win = newBox(settings, parent, 400, CTranslate::t("Question"),
                              CTranslate::t("Print Items:"));
    CInfoDlg *dlg = win->m_dlg;
    // Three outcomes from two buttons: Selected gives 0, Visible gives -1, and closing the window
    // without choosing leaves -2.
    dlg->m_result = -2;
    dlg->m_okButton->setText(CTranslate::t("Selected"));
    dlg->m_cancelButton->setText(CTranslate::t("Visible"));
    return finish(win);
}

int CInfoDlgWin::showAskAddUserFiles(QString title, QString text, CAppSettings *settings,
                                     QWidget *parent)
{
    CInfoDlgWin *win = newBox(settings, parent, 500, title, text);
    CInfoDlg *dlg = win->m_dlg;
    const int b = int(115 * dlg->m_scale);
    const int x0 = (boxWidth(dlg) - 30 - 3 * b) / 2;
    // Hiding the built-in buttons does not move them, so the Ok button still gives the height of
    // the row, here and in addDoNotAsk.
    const int y = dlg->m_okButton->y();
    dlg->m_okButton->hide();
    dlg->m_cancelButton->hide();
    QCheckBox *check = addDoNotAsk(dlg);
    addButton(dlg, CTranslate::t("Shortcut"), 23, &CInfoDlg::OnOk)->move(x0, y);
    addButton(dlg, CTranslate::t("Copy"), 23, &CInfoDlg::OnMidle)->move(x0 + b + 10, y);
    addButton(dlg, CTranslate::t("Close"), 24, &CInfoDlg::OnCancel)->move(x0 + 2 * b + 20, y);
    int result = win->run();
    // Shortcut gives 0 and Copy 1; with the check box ticked they become 100 and 101. Close stays
    // -1, ticked or not, so the mark is only ever passed on together with a real choice.
    if (result >= 0 && check->isChecked())
        result += 100;
    delete win;
    return result;
}

int CInfoDlgWin::showAskWithThirdAnswer(QString title, QString text, QString third,
                                        CAppSettings *settings, QWidget *parent)
{
    CInfoDlgWin *win = newBox(settings, parent, 400, title, text);
    CInfoDlg *dlg = win->m_dlg;
    const int b = int(115 * dlg->m_scale);
    const int gap = int(10 * dlg->m_scale);
    // Centred in the box as the text widened it.
    const int x0 = (dlg->width() - 3 * b - 2 * gap) / 2;
    const int y = dlg->m_okButton->y();
    dlg->m_okButton->hide();
    dlg->m_cancelButton->hide();
    addButton(dlg, CTranslate::t("Yes"), 23, &CInfoDlg::OnOk)->move(x0, y);
    addButton(dlg, third, 23, &CInfoDlg::OnMidle)->move(x0 + b + gap, y);
    addButton(dlg, CTranslate::t("No"), 24, &CInfoDlg::OnCancel)->move(x0 + 2 * (b + gap), y);
    return finish(win);
}

int CInfoDlgWin::showAskMessageUpdateInfo(QString title, QString text, CAppSettings *settings,
                                          QWidget *parent)
{
    CInfoDlgWin *win = newBox(settings, parent, 500, title, text);
    CInfoDlg *dlg = win->m_dlg;
    const int b = int(115 * dlg->m_scale);
    // Four buttons with gaps of 5 just fit the 500 wide box: at scale 1 x0 is (500 - 15 - 460) / 2
    // = 12 and the last button ends at 487.
    const int x0 = (boxWidth(dlg) - 15 - 4 * b) / 2;
    const int y = dlg->m_okButton->y();
    dlg->m_okButton->hide();
    dlg->m_cancelButton->hide();
    // Update Now gives 1, while Manual Download gives 0 and, being wired to OnOk, is the one
    // addButton makes the default. What's New? leaves the box open for one of the other answers.
    addButton(dlg, CTranslate::t("Update Now"), 23, &CInfoDlg::OnDownload)->move(x0, y);
    addButton(dlg, CTranslate::t("Manual Download"), 23, &CInfoDlg::OnOk)->move(x0 + b + 5, y);
    addButton(dlg, CTranslate::t("What's New?"), 23, &CInfoDlg::OnWhatNes)
        ->move(x0 + 2 * b + 10, y);
    addButton(dlg, CTranslate::t("Close"), 24, &CInfoDlg::OnCancel)->move(x0 + 3 * b + 15, y);
    return finish(win);
}

int CInfoDlgWin::showCustomMessageBox(QString title, QString text, QString firstText,
                                      CAppSettings *settings, QString picture, QWidget *parent,
                                      QString secondText)
{
    CInfoDlgWin *win = newBox(settings, parent, 400, title, text);
    CInfoDlg *dlg = win->m_dlg;
    const double s = dlg->m_scale;
    QPushButton *ok = dlg->m_okButton;
    QPushButton *cancel = dlg->m_cancelButton;
    // Makes room for longer captions. At scale 1 the left button goes from 110 to 190 to 70 to
    // 180, and the right one from 210 to 290 to 210 to 320, so they do not meet. The added pixels
    // do not scale.
    ok->resize(ok->width() + 30, ok->height());
    cancel->setGeometry(cancel->x() - 40, cancel->y(), cancel->width() + 30, cancel->height());
    ok->setText(firstText);
    // The second button remains the cancelling one whatever its caption: even as "Ok" it returns
    // -1, the same as closing the window. A result of 0 therefore means that the first button was
    // chosen.
    cancel->setText(secondText.isEmpty() ? CTranslate::t("Ok") : secondText);
    // A box that only tells (its second button is "Ok") takes Return as
    // that Ok, not as the offer of its first button.
    if (secondText.isEmpty())
        cancel->setDefault(true);
    if (!picture.isEmpty()) {
        QLabel *image = new QLabel(dlg);
        image->setAlignment(Qt::AlignCenter);
        image->setPixmap(QPixmap(picture));
        image->setGeometry(int(10 * s), int(25 * s), int(380 * s), int(102 * s));
        image->setStyleSheet(
            QStringLiteral("QWidget, QLabel { background:transparent; border: none; }"));
        // Replaces the label size that fitToText worked out with a fixed strip below the picture.
        // At scale 1 it runs from y 125 to 185, above the usual button row at 200.
        dlg->m_label->setGeometry(dlg->m_label->x(), int(125 * s), int(380 * s), int(60 * s));
    }
    return finish(win);
}
