#ifndef CHOOSERPAINTEXIT_H
#define CHOOSERPAINTEXIT_H

#include <QObject>

class QEvent;

// The start benchmark's end mark. With PK_BENCH_EXIT_AT_CHOOSER set, the
// program writes "chooser-painted" on its standard output once the first
// paint of a window of the chooser's class has gone to the screen, stays idle for
// the number of seconds the variable gives (none when it is not a number),
// so that the caller can look at the process, and then ends at once: the
// shut-down is no part of a start. Without the variable nothing is watched.
class CChooserPaintExit : public QObject
{
public:
    static const char *const kVariable;

    // Watches the application's paints for a window of class chooser when
    // the variable is set; call it once the application exists.
    static void installIfAsked(const QMetaObject *chooser);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CChooserPaintExit(const QMetaObject *chooser, int lingerSeconds);
    void report();

    const QMetaObject *m_chooser;
    int m_lingerSeconds;
    bool m_seen = false;
};

#endif // CHOOSERPAINTEXIT_H
