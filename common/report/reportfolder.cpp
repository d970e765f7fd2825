/*
 * Lists, names, copies and writes report files in a folder, and checks a file's head before
 * anything relies on it. Both readHead() forms go through readMarker(), the counterpart of
 * writeMarker(), and stop at the first field that fails. nextFreeName() supplies the target for
 * copyIn(), while saveReport() builds the whole document in a temporary beside the target and
 * replaces the target last. The number limit is one value shared by the whole process.
 */
#include "report/reportfolder.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "platform/filereplace.h"
#include "report/reportpe.h"
#include "report/reportstream.h"

namespace {
const char kMarker[] = "PellinorkavestReportFile->";
const int kMarkerBytes = 27; // 26 characters and the terminating zero
const int kDefaultLimit = 999999;
int g_numberLimit = kDefaultLimit;

QString withSlash(const QString &folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}
} // namespace

bool CReportFolder::readHead(const QString &path, SHead &head)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    return readHead(in, head);
}

// head is filled while reading, so after false it may already hold a new name or preview; callers
// use it only on true.
bool CReportFolder::readHead(QDataStream &in, SHead &head)
{
    CReportReader reader(in);
    if (!readMarker(reader))
        return false;
    const int version = reader.readInt();
    if (!reader.ok() || version > kVersion)
        return false;
    head.name = reader.readString();
    reader.readInt(); // constant 1
    head.preview = reader.readImage();
    return reader.ok();
}

bool CReportFolder::readMarker(CReportReader &reader)
{
    reader.readInt(); // the marker's length field
    // The length field is skipped, not compared; the 27 bytes alone decide.
    const QByteArray marker = reader.readRaw(kMarkerBytes);
    return reader.ok() && marker == QByteArray(kMarker, kMarkerBytes);
}

void CReportFolder::writeMarker(QDataStream &out)
{
    out << qint32(kMarkerBytes);
    out.writeRawData(kMarker, kMarkerBytes);
}

QStringList CReportFolder::reportFiles(const QString &folder)
{
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.pkr")}, QDir::Files | QDir::Hidden | QDir::System,
                          QDir::Unsorted);
    QStringList names;
    for (const QFileInfo &entry : entries) {
        // The Files filter also lets links to files through, so they are dropped here.
        if (!entry.isSymLink())
            names.append(entry.fileName());
    }
    return names;
}

void CReportFolder::setNumberLimit(int limit)
{
    // Zero or a negative limit restores the default.
    g_numberLimit = limit > 0 ? limit : kDefaultLimit;
}

int CReportFolder::numberLimit()
{
    return g_numberLimit;
}

QString CReportFolder::nextFreeName(const QString &folder, const QString &prefix)
{
    const QString base = withSlash(folder);
    // With report1.pkr and report3.pkr present the result is report2.pkr: gaps are filled first.
    for (int n = 1; n <= g_numberLimit; ++n) {
        const QString name = prefix + QString::number(n) + QStringLiteral(".pkr");
        if (!duExistsOrLink(base + name))
            return name;
    }
    return QString();
}

QString CReportFolder::copyIn(const QString &source, const QString &folder)
{
    const QString name = nextFreeName(folder);
    if (name.isEmpty())
        return QString();
    const QString target = withSlash(folder) + name;
    // QFile::copy never replaces an existing file.
    if (!QFile::copy(source, target))
        return QString();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return target;
}

bool CReportFolder::saveReport(CReportPE *doc, const QString &path)
{
    // The suffix follows the whole name, as in report1.pkr.000, so reportFiles() does not list a
    // leftover. Being in the same folder, it can be renamed over the target.
    const QString temp = path + QStringLiteral(".000");
    if (QFileInfo(temp).isDir())
        return false; // not ours to remove
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool ok = false;
    {
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_4_6);
        // save() answers for the stream's status: a write taken only in
        // part leaves nothing in the buffer for the checks below to see.
        ok = doc && doc->save(out) == 0;
    }
    // The buffer goes out before the sync, so that the sync covers every
    // byte; the close may still report a write the file system lost.
    ok = ok && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    // A null doc also ends here: ok stayed false, so the empty temporary is removed and the target
    // is untouched.
    if (!ok || !duKeepAndReplace(temp, path, QString())) {
        QFile::remove(temp);
        return false;
    }
    return true;
}
