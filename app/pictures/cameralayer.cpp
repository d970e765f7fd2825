#include "pictures/cameralayer.h"

#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

#include "pictures/framesource.h"

namespace {
// GUI thread only.
CFrameSource *g_cameras = nullptr;
bool g_tried = false;
QString g_error;
QString g_libraryFile;

// The folder of the program's library (this file is part of it).
QString ownFolder()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&ownFolder), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}
}

QString CCameraLayer::libraryFile()
{
    if (!g_libraryFile.isEmpty())
        return g_libraryFile;
    return ownFolder() + QStringLiteral("/libpkcamera.so");
}

void CCameraLayer::setLibraryFile(const QString &file)
{
    g_libraryFile = file;
    // A load that failed is tried again with the new file.
    if (!g_cameras)
        g_tried = false;
}

CFrameSource *CCameraLayer::cameras()
{
    if (g_cameras || g_tried)
        return g_cameras;
    g_tried = true;
    // Never unloaded: the source and the frames it hands out use its code.
    QLibrary library(libraryFile());
    typedef CFrameSource *(*MakeSource)();
    const MakeSource make =
        reinterpret_cast<MakeSource>(library.resolve("pkCameraFrameSource"));
    if (!make) {
        g_error = library.errorString();
        return nullptr;
    }
    g_cameras = make();
    g_error.clear();
    return g_cameras;
}

QString CCameraLayer::error()
{
    return g_error;
}
