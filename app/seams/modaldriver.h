#ifndef MODALDRIVER_H
#define MODALDRIVER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Drives real modal windows from a test: queue the steps, start(), then run
// the code that opens the window (exec() blocks; the steps run from timers
// inside its event loop). Each step waits until the top modal window (with
// the given title, when one is given) is shown and offers what the step
// needs, then acts on it.
//
//     CModalDriver driver;
//     driver.key(Qt::Key_Escape).click("Ok");
//     driver.start();
//     int result = CInfoDlgWin::showInfoMessageBox(...);
//     QVERIFY(driver.errors().isEmpty());
//
// A step that finds nothing within the time-out is reported in errors() and
// every modal window is closed, so a failing test ends instead of hanging.
// The time-out is a generous ceiling (a busy machine may take long to show
// a window), never a measure of speed.
class CModalDriver : public QObject
{
    Q_OBJECT
public:
    explicit CModalDriver(QObject *parent = nullptr);

    // Clicks the visible, enabled push button with this text ("&" ignored).
    CModalDriver &click(const QString &buttonText, const QString &title = QString());
    // Closes the window as its close button does.
    CModalDriver &close(const QString &title = QString());
    // Presses and releases a key on the window's focused widget (or the window).
    CModalDriver &key(int key, const QString &title = QString());
    // Types into the n-th line edit of the window (creation order; line edits
    // inside combo boxes are not counted).
    CModalDriver &type(int field, const QString &text, const QString &title = QString());
    // Anything else; the argument is the window.
    CModalDriver &act(std::function<void(QWidget *)> action, const QString &title = QString());

    static const int kDefaultTimeoutMs = 60000;
    void start(int timeoutMs = kDefaultTimeoutMs);
    // All steps ran.
    bool done() const;
    QStringList errors() const;
    // The window the last step acted on (null once it is gone).
    QWidget *lastWindow() const;

    // The top modal window, or null.
    static QWidget *activeModal();

private slots:
    void poll();

private:
    struct sStep
    {
        QString title;
        QString description;
        // Returns false while the window is not ready for the step.
        std::function<bool(QWidget *)> ready;
        std::function<void(QWidget *)> action;
    };

    CModalDriver &addStep(const QString &title, const QString &description,
                          std::function<bool(QWidget *)> ready,
                          std::function<void(QWidget *)> action);
    void fail(const QString &message);

    QList<sStep> m_steps;
    QStringList m_errors;
    QPointer<QWidget> m_lastWindow;
    int m_timeoutMs;
    int m_waitedMs;
    bool m_running;
};

#endif // MODALDRIVER_H
