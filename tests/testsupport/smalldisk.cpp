#include "smalldisk.h"

#include <QDir>
#include <QProcess>

CSmallDisk::CSmallDisk(const QString &folder, int kilobytes)
    : m_folder(folder)
{
    if (!QDir().mkpath(folder))
        return;
    m_mounted = QProcess::execute(QStringLiteral("mount"),
                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                   QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), folder})
                == 0;
}

CSmallDisk::~CSmallDisk()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_folder});
}
