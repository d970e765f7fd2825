// The start benchmark's baseline: the least a Qt program with a web view
// does before a dialog shows. One main window holding a QWebView with a
// small page, then a modal QDialog; with PK_BENCH_EXIT_AT_CHOOSER set it
// marks the dialog's first paint as the program marks its chooser's
// ("chooser-painted" on standard output), stays the given seconds and ends.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebView>

#include <cstdio>
#include <cstdlib>

namespace {

class CDialogPaintExit : public QObject
{
public:
    CDialogPaintExit(QDialog *dialog, int lingerSeconds)
        : m_dialog(dialog), m_lingerSeconds(lingerSeconds)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType()
            || static_cast<QWidget *>(watched)->window() != m_dialog)
            return false;
        m_seen = true;
        QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void report()
    {
        std::fputs("chooser-painted\n", stdout);
        std::fflush(stdout);
        if (m_lingerSeconds <= 0)
            std::_Exit(0);
        QTimer::singleShot(m_lingerSeconds * 1000, [] { std::_Exit(0); });
    }

    QDialog *m_dialog;
    int m_lingerSeconds;
    bool m_seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    QWebView *view = new QWebView(&window);
    view->setHtml(QStringLiteral("<html><body><h1>Start</h1><p>A page.</p></body></html>"));
    window.setCentralWidget(view);
    window.resize(1000, 700);

    QDialog dialog(&window);
    QVBoxLayout *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Open a collection"), &dialog));
    layout->addWidget(new QPushButton(QStringLiteral("Open"), &dialog));
    dialog.resize(600, 400);
    if (qEnvironmentVariableIsSet("PK_BENCH_EXIT_AT_CHOOSER")) {
        const int linger = qBound(0, qEnvironmentVariableIntValue("PK_BENCH_EXIT_AT_CHOOSER"), 600);
        app.installEventFilter(new CDialogPaintExit(&dialog, linger));
    }

    window.show();
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.exec(); });
    return app.exec();
}
