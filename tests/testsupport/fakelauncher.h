#ifndef FAKELAUNCHER_H
#define FAKELAUNCHER_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the desktop's launcher for the life of the object: an
// "xdg-open" script first on the search path that notes the arguments of
// each call and ends with the given status, as Debian's xdg-open does (3:
// no program for this kind of file). With hang it runs on instead, like an
// xdg-open waiting for the viewer it started; with crash it dies by a
// signal; endWith() gives the calls for some arguments a status of their
// own. The URL seam hands addresses
// to the real launcher meanwhile (CUiSeam::setOpenUrlRuns), so that the
// program's own hand-off is what runs.
class CFakeLauncher
{
public:
    explicit CFakeLauncher(int status, bool hang = false, bool crash = false);
    ~CFakeLauncher();
    CFakeLauncher(const CFakeLauncher &) = delete;
    CFakeLauncher &operator=(const CFakeLauncher &) = delete;

    bool isReady() const { return m_ready; }
    // From now on a call whose argument contains part ends with status
    // (the first such rule given decides). False when the launcher could
    // not be rewritten.
    bool endWith(const QString &part, int status);
    // Each call's arguments, in the order of the calls (one line each: the
    // tests hand no line breaks). Read once the calls have ended.
    QList<QStringList> calls() const;
    // The calls' first arguments.
    QStringList arguments() const;

private:
    bool writeScript();

    QTemporaryDir m_dir;
    int m_status;
    bool m_hang;
    bool m_crash;
    QList<QPair<QByteArray, int>> m_statusFor;
    QByteArray m_path;
    bool m_ready = false;
};

#endif // FAKELAUNCHER_H
