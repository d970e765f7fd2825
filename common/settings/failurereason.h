#ifndef FAILUREREASON_H
#define FAILUREREASON_H

#include <QString>

class QFileDevice;

// The line that says why a write failed, under the failure's message: the
// system's error number in the user's words ("There is no room left on the
// disk.", "The folder cannot be written.", "The folder does not exist.") or
// the system's own message for the others. Every write failure the program
// reports (saves, copies, backups, restores, exports, report outputs) takes
// its reason line from here.
class CFailureReason
{
public:
    // The line for a system error number; empty for 0.
    static QString text(int error);
    // The error number a failed file's message stands for; 0 when it has
    // none or another one (textOf then gives the file's own message).
    static int errorOf(const QFileDevice &file);
    // The line for a file whose open, write or close failed; empty when the
    // file reports no error.
    static QString textOf(const QFileDevice &file);
    // The line for a failed write at target: for error when known (not 0),
    // otherwise for what writing beside target does now
    // (CPartFile::probeWrite: ask before the failed output's own part is
    // removed). Empty when no reason can be found.
    static QString ofWrite(const QString &target, int error = 0);
    // message, and the reason on a line of its own when there is one.
    static QString withReason(const QString &message, const QString &reason);
    static QString withReason(const QString &message, int error);
};

#endif // FAILUREREASON_H
