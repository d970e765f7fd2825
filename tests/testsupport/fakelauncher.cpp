#include "fakelauncher.h"

#include <QDir>
#include <QFile>

#include "seams/uiseam.h"

CFakeLauncher::CFakeLauncher(int status, bool hang, bool crash)
{
    m_path = qgetenv("PATH");
    if (!m_dir.isValid())
        return;
    // One file per call, named by the time and the process (calls may run
    // at once), one line per argument; the arguments as given, never read
    // by a shell.
    const QByteArray calls = QFile::encodeName(m_dir.path() + QStringLiteral("/calls"));
    if (!QDir().mkpath(m_dir.path() + QStringLiteral("/calls")))
        return;
    QByteArray script = "#!/bin/sh\n"
                        "printf '%s\\n' \"$@\" > '" + calls + "'/call-$(date +%s%N)-$$\n";
    if (hang)
        script += "exec sleep 600\n";
    else if (crash)
        script += "kill -KILL $$\n";
    else
        script += "exit " + QByteArray::number(status) + "\n";
    QFile file(m_dir.path() + QStringLiteral("/xdg-open"));
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return;
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path);
    CUiSeam::setOpenUrlRuns(true);
    m_ready = true;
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
