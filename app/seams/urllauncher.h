#ifndef URLLAUNCHER_H
#define URLLAUNCHER_H

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

// Hands a file or an address to the desktop's launcher ("xdg-open") as a
// child program of this one and judges the hand-off by how the launcher
// ends, not by its start (see Outcome). A launcher still running after
// kBoundMs counts as taken: where the desktop has no launcher of its own,
// xdg-open waits for the viewer it started until the user closes it. It is
// left running, and its end is no longer judged. Nothing waits on the
// window's thread: the answer comes through the event loop.
//
// The file name or address goes to the launcher as one argument, never
// through a shell. Without xdg-open on the search path the toolkit's own
// hand-off (QDesktopServices) is used and its answer counts.
class CUrlLauncher : public QObject
{
    Q_OBJECT
public:
    // How a hand-off ended, from xdg-open's exit status.
    enum class Outcome {
        Taken,         // 0: a program took it (or the launcher still runs after kBoundMs)
        NoProgram,     // 3: no program for it; without xdg-open, the toolkit's refusal
        ProgramFailed, // 4: the program for it was found and failed
        NotHandedOn,   // the launcher failed before that (1: bad arguments, 2: no such
                       // file, another status, a crash, no start), or nothing to hand on
    };
    // How long a running launcher is waited for before it counts as taken.
    static const int kBoundMs = 5000;

    // Starts the hand-off of url; done learns how it ended, always later
    // through the event loop, never before start() returns. With a
    // context, done is dropped when the context is gone by then.
    static void start(const QUrl &url, QObject *context, const std::function<void(Outcome)> &done);
    // The outcome of a launcher that ended with code and status.
    static Outcome outcomeOf(int code, QProcess::ExitStatus status);
    // What the launcher gets for url: the absolute path of a local file, or
    // the encoded address; empty for what cannot be handed on (an empty,
    // invalid or relative address: it would not name a scheme, and could be
    // taken for an option).
    static QString argumentFor(const QUrl &url);

    // A launcher still running when the program ends is stopped; what it
    // started stays (a program of its own).
    ~CUrlLauncher() override;

private:
    CUrlLauncher(QObject *context, const std::function<void(Outcome)> &done);
    void report(Outcome outcome);
    void goAfterTheAnswer();
    void onFinished(int code, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);

    QProcess m_process;
    QTimer m_bound;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    bool m_reported = false;
    std::function<void(Outcome)> m_done;
};

#endif // URLLAUNCHER_H
