#ifndef FAKELAUNCHER_H
#define FAKELAUNCHER_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for the desktop's launcher for the life of the object: an
// "xdg-open" script first on the search path that notes the arguments of
// each call and ends with the given status, as Debian's xdg-open does (3:
// no program for this kind of file). With hang it runs on instead, like an
// xdg-open waiting for the viewer it started; with crash it dies by a
// signal. The URL seam hands addresses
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
    // Each call's arguments, in the order of the calls (one line each: the
    // tests hand no line breaks). Read once the calls have ended.
    QList<QStringList> calls() const;
    // The calls' first arguments.
    QStringList arguments() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
    bool m_ready = false;
};

#endif // FAKELAUNCHER_H
