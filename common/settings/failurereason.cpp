/*
 * Finds the line of reason shown under a failure message. A failed file is first matched back to a
 * system error number by its message, and a write without a known number is probed again; text()
 * then words the number. An empty reason stands for none found and passes through withReason()
 * without adding a blank line.
 */
#include "settings/failurereason.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>

#include "platform/partfile.h"
#include "settings/translate.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The error numbers told in the user's words, and those whose message a
// failed file is likely to carry.
const int kKnownErrors[] = {ENOSPC,
#ifdef EDQUOT
                            EDQUOT,
#endif
                            EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EIO, EFBIG, EISDIR, ENAMETOOLONG};
} // namespace

QString CFailureReason::text(int error)
{
    switch (error) {
    case 0:
        return QString();
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return tr_("There is no room left on the disk.");
    case EACCES:
    case EPERM:
    case EROFS:
        return tr_("The folder cannot be written.");
    case ENOENT:
    case ENOTDIR:
        return tr_("The folder does not exist.");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

int CFailureReason::errorOf(const QFileDevice &file)
{
    if (file.error() == QFileDevice::NoError)
        return 0;
    // A file keeps the system's message, as the toolkit worded it from the
    // error number.
    const QString message = file.errorString();
    // The file gives its message and not the number, so each candidate is worded the same way and
    // compared. A message set by other means matches none and gives 0.
    for (const int error : kKnownErrors) {
        if (message == qt_error_string(error))
            return error;
    }
    return 0;
}

QString CFailureReason::textOf(const QFileDevice &file)
{
    if (file.error() == QFileDevice::NoError)
        return QString();
    const int error = errorOf(file);
    return error != 0 ? text(error) : file.errorString();
}

QString CFailureReason::ofWrite(const QString &target, int error)
{
    // A known number wins over the probe, since the disk's state may have changed since the
    // failure.
    return text(error != 0 ? error : CPartFile::probeWrite(target));
}

QString CFailureReason::withReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QStringLiteral("\r\n") + reason;
}

QString CFailureReason::withReason(const QString &message, int error)
{
    return withReason(message, text(error));
}
