// The input boxes: password, new password, names, search text and the
// backup folder.

#include "dialogs/infodlgwin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "dialogs/infodlg.h"
#include "settings/translate.h"

namespace {

// What a field holds, never a null string (null and empty differ in files).
QString entry(const QLineEdit *edit)
{
    const QString text = edit->text();
    return text.isNull() ? QString("") : text;
}

// Unlike the message boxes, an input box is not fitted to its text: the fields stand at fixed
// places, so each caller gives the label a strip that ends where the first field begins. The
// caller deletes the window. A scale of 0 means the settings' text scale.
CInfoDlgWin *newInputBox(CAppSettings *settings, QWidget *parent, double scale,
                         const QString &title, const QString &text)
{
    CInfoDlgWin *win = new CInfoDlgWin(settings, parent, scale, 400);
    win->setWindowTitle(title);
    win->m_dlg->m_label->setText(text);
    return win;
}

// A line edit of the box at (10, y) in unscaled units, width unscaled.
QLineEdit *addEdit(CInfoDlg *dlg, int y, int width, bool masked)
{
    // The box's own scale, not the settings' one, so the fields also fit a box that was built at a
    // fixed scale.
    const double s = dlg->m_scale;
    QLineEdit *edit = new QLineEdit(dlg);
    edit->setGeometry(int(10 * s), int(y * s), int(width * s), int(22 * s));
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    if (dlg->m_settings && dlg->m_settings->style)
        dlg->m_settings->style->setWidgetStyle(edit, 2, 10, s);
    return edit;
}

// Label + one line edit: the password box and the two name boxes. A name
// typed and confirmed with Return or Enter is taken as Ok would take it.
int askOneLine(CAppSettings *settings, QWidget *parent, const QString &title,
               const QString &text, QString &value, bool masked, bool preset,
               bool enterAccepts = false)
{
    // The label takes y 30 to 70 and the field 70 to 92 in unscaled units, well above the buttons
    // at 200.
    CInfoDlgWin *win = newInputBox(settings, parent, 0, title, text);
    CInfoDlg *dlg = win->m_dlg;
    const double s = dlg->m_scale;
    dlg->m_label->setGeometry(dlg->m_label->x(), int(30 * s), int(380 * s), int(40 * s));
    QLineEdit *edit = addEdit(dlg, 70, 380, masked);
    // Without preset the field starts empty whatever value holds; the password request uses this,
    // while the name boxes offer the present name for editing.
    if (preset)
        edit->setText(value);
    if (enterAccepts)
        win->setEnterAccepts(edit);
    const int result = win->run();
    // Any other result leaves the caller's value as it was. The text has to be read before the
    // delete, since the field belongs to the window.
    if (result == 0)
        value = entry(edit);
    delete win;
    return result;
}

}

int CInfoDlgWin::showReqPasswordDlg(CAppSettings *settings, QString &password, QWidget *parent)
{
    const QString text = CTranslate::t("File is password protected") + QStringLiteral("\r\n")
                         + CTranslate::t("Please enter your password:");
    // Masked, not preset, and without the Return handling that the name boxes ask for.
    return askOneLine(settings, parent, CTranslate::t("Password request"), text, password,
                      true, false);
}

// All three strings go in as well as out, so a caller can show the box again with what was typed
// before. The entries are handed back without being compared here, and only when Ok was chosen.
int CInfoDlgWin::showReqNewPasswordDlg(CAppSettings *settings, QString &oldPassword,
                                       QString &newPassword, QString &repeatPassword,
                                       QWidget *parent)
{
    CInfoDlgWin *win = newInputBox(settings, parent, 0, CTranslate::t("Change Password"),
                                   CTranslate::t("Your old password:"));
    CInfoDlg *dlg = win->m_dlg;
    const double s = dlg->m_scale;
    dlg->m_label->setGeometry(dlg->m_label->x(), int(30 * s), int(380 * s), int(25 * s));

    // The rows are packed closely, in unscaled units: fields at 55, 115 and 165, each 22 high,
    // with captions of 25 at 90 and 140 between them. The last field ends at 187, just above the
    // buttons at 200, so another row would not fit.
    QLineEdit *oldEdit = addEdit(dlg, 55, 380, true);
    oldEdit->setText(oldPassword);
    // Repeats for the extra captions what the constructor does for the message label: plain text,
    // centred, at the box's font size.
    const auto addCaption = [dlg, s](const QString &text, int y) {
        QLabel *label = new QLabel(text, dlg);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(int(10 * s), int(y * s), int(380 * s), int(25 * s));
        label->setStyleSheet(CInfoDlg::fontSizeSheet(s));
    };
    addCaption(CTranslate::t("New password:"), 90);
    QLineEdit *newEdit = addEdit(dlg, 115, 380, true);
    newEdit->setText(newPassword);
    addCaption(CTranslate::t("Repeat password:"), 140);
    QLineEdit *repeatEdit = addEdit(dlg, 165, 380, true);
    repeatEdit->setText(repeatPassword);

    const int result = win->run();
    if (result == 0) {
        oldPassword = entry(oldEdit);
        newPassword = entry(newEdit);
        repeatPassword = entry(repeatEdit);
    }
    delete win;
    return result;
}

int CInfoDlgWin::showReqFilterNameDlg(CAppSettings *settings, QString &name, QWidget *parent)
{
    return askOneLine(settings, parent, CTranslate::t("New Filter"),
                      CTranslate::t("Enter new filter name"), name, false, true, true);
}

int CInfoDlgWin::showEnterNameDlg(CAppSettings *settings, QString &name, QWidget *parent)
{
    return askOneLine(settings, parent, CTranslate::t("Edit name"),
                      CTranslate::t("Enter new name"), name, false, true, true);
}

int CInfoDlgWin::showReqSearchDlg(CAppSettings *settings, QString &text, QStringList categories,
                                  int &index, QWidget *parent)
{
    // Built at scale 1: the search box keeps its size at any text scale.
    CInfoDlgWin *win = newInputBox(settings, parent, 1, CTranslate::t("Search"),
                                   CTranslate::t("Enter search text and category"));
    CInfoDlg *dlg = win->m_dlg;
    dlg->m_label->setGeometry(dlg->m_label->x(), 30, 380, 40);
    QLineEdit *edit = addEdit(dlg, 70, 380, false);
    QComboBox *combo = new QComboBox(dlg);
    // Plain pixels are right here because the scale is 1. The list is centred in the 400 wide box:
    // 125 + 150 / 2 = 200.
    combo->setGeometry(125, 102, 150, 22);
    combo->addItems(categories);
    // Has to follow addItems, as an index can only be selected once its entry exists.
    combo->setCurrentIndex(index);
    if (settings && settings->style)
        settings->style->setWidgetStyle(combo, 2, 14);

    const int result = win->run();
    // Text and category change together or not at all. With no categories to choose from, index
    // comes back as -1.
    if (result == 0) {
        index = combo->currentIndex();
        text = entry(edit);
    }
    delete win;
    return result;
}

int CInfoDlgWin::showAskBokupFolder(QString title, CAppSettings *settings, QWidget *parent)
{
    CInfoDlgWin *win = newInputBox(settings, parent, 0, title, CTranslate::t("Backup folder"));
    CInfoDlg *dlg = win->m_dlg;
    const double s = dlg->m_scale;
    dlg->m_label->setGeometry(dlg->m_label->x(), int(30 * s), int(380 * s), int(40 * s));
    dlg->m_okButton->setText(CTranslate::t("Yes"));
    dlg->m_cancelButton->setText(CTranslate::t("No"));
    // Narrower than the other fields to leave room for the browse button: the field ends at 300,
    // and the button runs from 310 to 390, where a field of full width would end.
    QLineEdit *edit = addEdit(dlg, 70, 290, false);
    if (settings)
        edit->setText(settings->backupFolder);
    // OnBrowseBackUp does nothing until this is set; it reads its starting folder from the field
    // and writes the chosen one back to it.
    dlg->m_folderEdit = edit;
    QPushButton *browse = new QPushButton(QStringLiteral("..."), dlg);
    browse->setGeometry(int(310 * s), int(70 * s), dlg->m_okButton->width(),
                        dlg->m_okButton->height());
    if (settings && settings->style)
        settings->style->setWidgetStyle(browse, 2, 1, s);
    QObject::connect(browse, &QPushButton::clicked, dlg, &CInfoDlg::OnBrowseBackUp);

    // An empty folder would become "/" once normalised: ask again instead.
    dlg->m_acceptCheck = [dlg, edit]() {
        if (!edit->text().isEmpty())
            return true;
        showInfoMessageBox(CTranslate::t("Error"), CTranslate::t("Please enter a backup folder."),
                           dlg->m_settings, dlg->parentWidget());
        return false;
    };

    const int result = win->run();
    // Typed text has not been through OnBrowseBackUp, so it is put in the stored form here. Text
    // that came from browsing already has that form and passes unchanged. No or a closed window
    // leaves the settings as they were.
    if (result == 0 && settings)
        settings->backupFolder = normaliseFolder(edit->text());
    delete win;
    return result;
}

// "D:\Save" becomes "D:/Save/", and a folder already in this form comes back the same. An empty
// string would become "/", so callers have to rule that out first.
QString CInfoDlgWin::normaliseFolder(QString folder)
{
    // Folders kept in the settings use "/" and end with one, as the settings
    // reader makes them.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
