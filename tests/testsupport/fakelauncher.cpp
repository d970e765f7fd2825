#include "fakelauncher.h"

#include <QDir>
#include <QFile>

#include <cstdio>

#include "seams/uiseam.h"

CFakeLauncher::CFakeLauncher(int status, bool hang, bool crash) : m_status(status), m_hang(hang), m_crash(crash)
{
    m_path = qgetenv("PATH");
    if (!m_dir.isValid() || !QDir().mkpath(m_dir.path() + QStringLiteral("/calls")) || !writeScript())
        return;
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    CUiSeam::setOpenUrlRuns(true);
    m_ready = true;
}

bool CFakeLauncher::endWith(const QString &part, int status)
{
    m_statusFor.append(qMakePair(part.toUtf8(), status));
    return writeScript();
}

bool CFakeLauncher::writeScript()
{
    // One file per call, named by the time and the process (calls may run
    // at once), one line per argument; the arguments as given, never read
    // by a shell.
    const QByteArray calls = QFile::encodeName(m_dir.path() + QStringLiteral("/calls"));
    QByteArray script = "#!/bin/sh\n"
                        "printf '%s\\n' \"$@\" > '" + calls + "'/call-$(date +%s%N)-$$\n";
    for (const QPair<QByteArray, int> &rule : qAsConst(m_statusFor)) {
        // The part is matched as plain text: no character of it is a pattern.
        QByteArray quoted = rule.first;
        quoted.replace('\'', "'\\''");
        script += "case \"$1\" in *'" + quoted + "'*) exit " + QByteArray::number(rule.second) + ";; esac\n";
    }
    if (m_hang)
        script += "exec sleep 600\n";
    else if (m_crash)
        script += "kill -KILL $$\n";
    else
        script += "exit " + QByteArray::number(m_status) + "\n";
    // Written beside and renamed into place: a call running meanwhile reads
    // the old script or the new one, whole.
    const QString path = m_dir.path() + QStringLiteral("/xdg-open");
    QFile file(path + QStringLiteral(".new"));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
           && std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

CFakeLauncher::~CFakeLauncher()
{
    qputenv("PATH", m_path);
    CUiSeam::setOpenUrlRuns(false);
}

QList<QStringList> CFakeLauncher::calls() const
{
    QList<QStringList> calls;
    const QString folder = m_dir.path() + QStringLiteral("/calls/");
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(folder + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList arguments = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
        arguments.removeLast(); // after the last line's end
        calls.append(arguments);
    }
    return calls;
}

QStringList CFakeLauncher::arguments() const
{
    QStringList first;
    for (const QStringList &call : calls())
        first << call.value(0);
    return first;
}
