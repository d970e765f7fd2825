#ifndef MAPPEDLIBRARIES_H
#define MAPPEDLIBRARIES_H

// The shared objects a process has mapped (/proc/<pid>/maps), and which of
// them a start that shows no 3D, sensor or camera content should not need:
// the OpenGL driver stack (the toolkit's own libGL/libGLX/libGLdispatch are
// linked into QtGui and always there), sensor back-ends, and the camera's
// multimedia stack. libQt5Sensors itself is linked into QtWebKit and is not
// counted. Header only: the start test and the start benchmark share it.

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace pkmapped {

// The distinct shared-object files pid has mapped ("self" for this process),
// sorted; empty when the map cannot be read.
inline QStringList sharedObjects(const QString &pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return QStringList();
    QSet<QString> files;
    // A map of a few thousand lines; the bound only stops a runaway read.
    const QList<QByteArray> lines = maps.read(64 * 1024 * 1024).split('\n');
    for (const QByteArray &line : lines) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString file = QString::fromLocal8Bit(line.mid(slash));
        if (file.contains(QLatin1String(".so")))
            files.insert(file);
    }
    QStringList sorted(files.values());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// What the objects are, by the path parts that name them.
enum class Kind { Other, OpenGl, Sensors, Camera };

inline Kind kindOf(const QString &file)
{
    static const char *const openGl[] = {"/xcbglintegrations/", "libGLX_mesa", "libEGL_mesa",
                                         "/dri/",  "libLLVM", "libglapi", "libgbm", "libdrm_"};
    static const char *const sensors[] = {"/plugins/sensors/", "/plugins/sensorgestures/",
                                          "/libsensors.so"};
    static const char *const camera[] = {"libQt5Multimedia", "libpkcamera", "/plugins/mediaservice/",
                                         "/plugins/audio/", "libpulse"};
    for (const char *part : openGl)
        if (file.contains(QLatin1String(part)))
            return Kind::OpenGl;
    for (const char *part : sensors)
        if (file.contains(QLatin1String(part)))
            return Kind::Sensors;
    for (const char *part : camera)
        if (file.contains(QLatin1String(part)))
            return Kind::Camera;
    return Kind::Other;
}

// The objects of a kind among files.
inline QStringList ofKind(const QStringList &files, Kind kind)
{
    QStringList found;
    for (const QString &file : files)
        if (kindOf(file) == kind)
            found.append(file);
    return found;
}

} // namespace pkmapped

#endif // MAPPEDLIBRARIES_H
