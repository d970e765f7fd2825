// The page margins box. Margins are millimetres.

#include "dialogs/infodlgwin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include "settings/appsettings.h"
#include "dialogs/infodlg.h"
#include "settings/translate.h"

namespace {

// The smallest common page: A4 is the narrower, Letter the shorter.
const double kPageWidthMm = 210.0;
// Each limit comes from a different paper size, so margins that pass leave room on both A4 and
// Letter.
const double kPageHeightMm = 279.4;

// Not a number gives 0, as the box always did.
double marginValue(const QLineEdit *edit)
{
    // Reads a decimal point whatever the system's locale, matching the QString::number call that
    // fills the fields. The words "inf" and "nan" also convert, which is why checkMargins tests
    // for finite values.
    return edit->text().toDouble();
}

}

// Returns an empty string if the margins can be used, otherwise the message to show.
QString CInfoDlgWin::checkMargins(double left, double right, double top, double bottom)
{
    const double values[] = {left, right, top, bottom};
    for (double value : values) {
        // Comes first because every comparison with a NaN is false, so one would slip through the
        // tests below.
        if (!std::isfinite(value))
            return CTranslate::t("Please enter the margins as numbers of millimetres.");
        if (value < 0)
            return CTranslate::t("Margins cannot be negative.");
    }
    // Margins that exactly use up the page are refused too: 105 + 105 reaches 210 and fails, 105 +
    // 104 passes.
    if (left + right >= kPageWidthMm || top + bottom >= kPageHeightMm)
        return CTranslate::t("These margins leave no room to print on the page.");
    return QString();
}

int CInfoDlgWin::showAskPageSettings(QString title, CAppSettings *settings, QWidget *parent)
{
    CInfoDlgWin *win = new CInfoDlgWin(settings, parent, 0, 400);
    CInfoDlg *dlg = win->m_dlg;
    const double s = dlg->m_scale;
    win->setWindowTitle(title);
    dlg->m_label->setText(QString());
    dlg->m_okButton->setText(CTranslate::t("Ok"));
    dlg->m_cancelButton->setText(CTranslate::t("Cancel"));

    const QString sheet = CInfoDlg::fontSizeSheet(s);
    const auto addMargin = [win, s, &sheet](const QString &caption, int x, int y, double value) {
        // Laid over the content, on the window itself.
        QLabel *label = new QLabel(caption, win);
        label->setStyleSheet(sheet);
        label->adjustSize();
        label->move(int(x * s), int(y * s));
        QLineEdit *edit = new QLineEdit(win);
        edit->setGeometry(int(x * s), int((y + 18) * s), int(120 * s), int(22 * s));
        edit->setStyleSheet(sheet);
        // Six significant digits: a stored 12.34567 is shown as 12.3457, and that is what Ok then
        // saves.
        edit->setText(QString::number(value, 'g', 6));
        return edit;
    };
    const double left = settings ? settings->marginLeft : 5.0;
    const double right = settings ? settings->marginRight : 5.0;
    const double top = settings ? settings->marginTop : 5.0;
    const double bottom = settings ? settings->marginBottom : 5.0;
    // The fields form a cross, each 120 wide with its caption 18 above it: Left at x 20 to 140,
    // Right at 260 to 380, Top and Bottom between them at 140 to 260.
    QLineEdit *leftEdit = addMargin(CTranslate::t("Left"), 20, 72, left);
    QLineEdit *rightEdit = addMargin(CTranslate::t("Rignt"), 260, 72, right);
    QLineEdit *topEdit = addMargin(CTranslate::t("Top"), 140, 22, top);
    QLineEdit *bottomEdit = addMargin(CTranslate::t("Bottom"), 140, 122, bottom);

    // Refused margins keep the box open so the user can correct them.
    dlg->m_acceptCheck = [=]() {
        const QString problem = checkMargins(marginValue(leftEdit), marginValue(rightEdit),
                                             marginValue(topEdit), marginValue(bottomEdit));
        if (problem.isEmpty())
            return true;
        showInfoMessageBox(CTranslate::t("Error"), problem, dlg->m_settings, win);
        return false;
    };

    const int result = win->run();
    // A result of 0 comes only through OnOk, so these are the values that checkMargins has just
    // accepted. The fields are read before the delete destroys them.
    if (result == 0 && settings) {
        settings->marginLeft = marginValue(leftEdit);
        settings->marginRight = marginValue(rightEdit);
        settings->marginTop = marginValue(topEdit);
        settings->marginBottom = marginValue(bottomEdit);
    }
    delete win;
    return result;
}
