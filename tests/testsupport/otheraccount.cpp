#include "otheraccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testenv.h"

QString COtherAccount::unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("acting as another account takes root");
    struct stat shared;
    if (::stat("/tmp", &shared) != 0 || !S_ISDIR(shared.st_mode) || (shared.st_mode & 01777) != 01777)
        return QStringLiteral("no shared temporary folder (/tmp with the sticky bit) that another account reaches");
    return QString();
}

std::unique_ptr<QTemporaryDir> COtherAccount::sharedFolder(const QString &stem)
{
    std::unique_ptr<QTemporaryDir> folder(new QTemporaryDir(QStringLiteral("/tmp/") + stem + QStringLiteral("-XXXXXX")));
    if (!folder->isValid() || ::chmod(QFile::encodeName(folder->path()).constData(), 0755) != 0)
        return nullptr;
    return folder;
}

bool COtherAccount::give(const QString &path, uint mode, bool toOther)
{
    const QByteArray name = QFile::encodeName(path);
    const uid_t owner = toOther ? uid_t(kUid) : 0;
    return ::lchown(name.constData(), owner, gid_t(owner)) == 0 && ::chmod(name.constData(), mode_t(mode)) == 0;
}

bool COtherAccount::makeHome(const QString &home)
{
    for (const QString &sub : {QString(), QStringLiteral("/tmp"), QStringLiteral("/runtime"), QStringLiteral("/data")}) {
        if (!QDir().mkpath(home + sub) || !give(home + sub, 0700))
            return false;
    }
    return true;
}

QProcessEnvironment COtherAccount::environment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

QString COtherAccount::runTestFunction(const QString &function, const QString &home,
                                       const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = COtherAccount::environment(home);
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    environment.insert(QStringLiteral("PK_OTHER_ACCOUNT_RUN"), function);
    CAccountProcess process;
    process.setAccount(kUid);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(home);
    process.start(QCoreApplication::applicationFilePath(), {function});
    if (!process.waitForFinished(10 * kPkEventCeilingMs)) {
        process.kill();
        process.waitForFinished(kPkEventCeilingMs);
        return QStringLiteral("did not end: ") + QString::fromUtf8(process.readAll());
    }
    const QString said = QString::fromUtf8(process.readAll());
    const QRegularExpression passed(QStringLiteral("^PASS   : \\S+::") + QRegularExpression::escape(function)
                                        + QStringLiteral("\\(\\)"),
                                    QRegularExpression::MultilineOption);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && passed.match(said).hasMatch())
        return QString();
    return said;
}

bool COtherAccount::isRunFor(const char *function)
{
    return qEnvironmentVariable("PK_OTHER_ACCOUNT_RUN") == QLatin1String(function);
}

void CAccountProcess::setupChildProcess()
{
    if (m_uid < 0)
        return;
    // Between the fork and the program: system calls only.
    const uid_t uid = uid_t(m_uid);
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid) != 0)
        ::_exit(126);
}
