#ifndef PK_H
#define PK_H

#include <QMainWindow>
#include <QString>

class CVuzerized;
class QCloseEvent;
class QHideEvent;

// The main window. A thin frame around the controller CVuzerized, which
// builds the tool bar and the menus on this window and fills the rest of it.
class PK : public QMainWindow
{
    Q_OBJECT
public:
    explicit PK(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PK() override;

    // Owned through the widget tree.
    CVuzerized *m_controller;

    // The settings file of this user: the per-user data location without its
    // last component when that is the application's name, + "/qvdset.cfg".
    static QString settingsFilePath();
    static QString settingsFilePathFor(const QString &dataLocation, const QString &appName);

    // At the very first start (no settings file) shows the end-user agreement;
    // false when the user did not accept it. True without a question otherwise.
    static bool confirmAgreement();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

#endif // PK_H
