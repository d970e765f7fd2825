/*
 * Shows the agreement as read-only text on a fixed 400 x 400 page and turns a click on one of its
 * two buttons into an answer. The answer is kept in result, which starts at -1 and changes only on
 * acceptance. Both slots then end the enclosing dialog, provided the parent is a QDialog. The text
 * is built from literals in the code, so the page can be made without any settings.
 */
#include "dialogs/euladlg.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

#include "settings/appinfo.h"

CEulaDlg::CEulaDlg(QWidget *parent)
    : QWidget(parent), acceptButton(nullptr), rejectButton(nullptr), textView(nullptr), result(-1)
{
    const int w = 400;
    const int h = 400;
    setFixedSize(w, h);

    acceptButton = new QPushButton(QStringLiteral("Accept"), this);
    acceptButton->resize(80, 20);
    connect(acceptButton, &QPushButton::clicked, this, &CEulaDlg::OnOk);
    rejectButton = new QPushButton(QStringLiteral("Reject"), this);
    rejectButton->resize(80, 20);
    connect(rejectButton, &QPushButton::clicked, this, &CEulaDlg::OnCancel);

    textView = new QPlainTextEdit(this);
    textView->setReadOnly(true);
    textView->setPlainText(agreementText());

    // The text ends at y = 10 + 350 = 360 and the buttons cover 370 to 390, which leaves 10 pixels
    // above and below them. Reject covers x 110 to 190 and Accept 210 to 290, 10 pixels either
    // side of the centre.
    textView->setGeometry(10, 10, w - 20, h - 50);
    acceptButton->move(w / 2 + 10, h - 30);
    rejectButton->move(w / 2 - 90, h - 30);
}

QString CEulaDlg::agreementText()
{
    // QStringLiteral takes only a string literal, so PK_APP_DISPLAY_NAME must stay a macro that
    // expands to one.
    const QString name = QStringLiteral(PK_APP_DISPLAY_NAME);
    const QStringList lines = {
        name + QStringLiteral(" - End-User Agreement"),
        QString(),
        QStringLiteral("Please read this agreement before you use the program. By choosing "
                       "\"Accept\" you agree to it. If you do not agree, choose \"Reject\" and "
                       "the program will close."),
        QString(),
        QStringLiteral("1. Use. You may install and use the program on your own computers to "
                       "catalogue your own collections."),
        QString(),
        QStringLiteral("2. Your data. Your collections, pictures, settings and backups are kept "
                       "in files on your computer. The program sends them nowhere unless you "
                       "use a feature that does so: the cloud synchronisation uploads a "
                       "collection to the cloud storage account you connect, and on-line "
                       "look-ups, update checks and add-on downloads contact the services "
                       "set up for them, sending only what the request needs (such as the "
                       "search text you enter)."),
        QString(),
        QStringLiteral("3. Backups. Keep your own copies of collections that matter to you. "
                       "The program's automatic backups help, but they are kept on the same "
                       "computer."),
        QString(),
        QStringLiteral("4. No warranty. The program is provided \"as is\", without warranty of "
                       "any kind, express or implied, including fitness for a particular "
                       "purpose. You use it at your own risk."),
        QString(),
        QStringLiteral("5. Limitation of liability. To the extent the law allows, the authors "
                       "are not liable for any loss of data, profit or other damage that "
                       "arises from using or being unable to use the program."),
        QString(),
        QStringLiteral("6. Other services. Web sites and services reached from the program "
                       "have their own terms, which apply when you use them."),
    };
    return lines.join(QStringLiteral("\r\n"));
}

void CEulaDlg::OnOk()
{
    // Set before accept() ends the dialog, so that the answer is in place for whoever waits for
    // the window.
    result = 0;
    if (QDialog *window = qobject_cast<QDialog *>(parentWidget()))
        window->accept();
}

void CEulaDlg::OnCancel()
{
    // result is not touched here: it still holds the -1 from the constructor.
    if (QDialog *window = qobject_cast<QDialog *>(parentWidget()))
        window->reject();
}
