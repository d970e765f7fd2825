/*
 * Stateless helpers that interpret a version reply, time the next check and split an installer
 * command, without sending a request or starting a process themselves.
 */
#include "online/updatecheck.h"

#include <QProcess>

const char CUpdateCheck::kScript[] = "qvdupd2.php";
const char CUpdateCheck::kPackagePath[] = "files/ostrel-veruz-pk-update.pkg";
const char CUpdateCheck::kPackageName[] = "ostrel_vuzerized_update.pkg";

CUpdateCheck::Answer CUpdateCheck::readReply(const QByteArray &body, int *version)
{
    const int nul = body.indexOf('\0');
    const QString text = QString::fromLatin1(nul >= 0 ? body.left(nul) : body);
    const QStringList fields = text.split(QLatin1Char(';'));
    if (fields.size() < 2)
        return Ignored;
    bool ok = false;
    // "050C0C" parses to 0x050C0C, one patch above kOwnVersion, so the answer is Newer.
    const int newest = fields.at(0).toInt(&ok, 16);
    if (version)
        *version = ok ? newest : 0;
    if (!ok)
        return Ignored;
    return newest > kOwnVersion ? Newer : UpToDate;
}

int CUpdateCheck::intervalDays(int code)
{
    switch (code) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
        return 7;
    default:
        return 30;
    }
}

bool CUpdateCheck::isDue(int code, const QDateTime &lastCheck, const QDateTime &now)
{
    const int days = intervalDays(code);
    if (days <= 0)
        return false;
    // The limit is strict: with a daily check, exactly 24 hours later is not yet due. Without a
    // valid last check it is due at once.
    return !lastCheck.isValid() || lastCheck.addDays(days) < now;
}

bool CUpdateCheck::installerCommand(const QString &setting, const QString &package,
                                    QString &program, QStringList &arguments)
{
    arguments = QProcess::splitCommand(setting.trimmed());
    if (arguments.isEmpty())
        return false;
    program = arguments.takeFirst();
    // Added as an element of its own, so spaces in the path need no quoting.
    arguments.append(package);
    return true;
}
