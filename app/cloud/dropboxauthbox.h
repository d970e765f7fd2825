#ifndef DROPBOXAUTHBOX_H
#define DROPBOXAUTHBOX_H

#include <QDialog>
#include <QString>

class CAppSettings;

// The box that asks the user to allow the program access to the cloud
// account: the link (opened in the system's browser), "Done" and "Cancel".
// The send command and the sync dialog show it with their own texts.
class CDropBoxAuthBox : public QDialog
{
    Q_OBJECT
public:
    struct sTexts
    {
        QString title;
        QString first;
        QString second;
        QString markup;
    };
    // The controller's texts and the sync dialog's texts.
    static sTexts controllerTexts();
    static sTexts dialogTexts();

    CDropBoxAuthBox(const sTexts &texts, const QString &link, CAppSettings *settings,
                    QWidget *parent);

    // Runs the box modally; true when the user pressed "Done".
    static bool ask(const sTexts &texts, const QString &link, CAppSettings *settings,
                    QWidget *parent);

    QString labelText() const { return m_text; }

private:
    QString m_text;
};

#endif // DROPBOXAUTHBOX_H
