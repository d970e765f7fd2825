#ifndef PLAINCOLLECTION_H
#define PLAINCOLLECTION_H

// The collection without the window, for the baselines of the window
// benchmarks: read through the collection's own reader, and written by its
// writer into a file beside it with a sync. Header only.

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "collection/datafile.h"
#include "measure.h"

namespace pkbench {

// False when the file could not be read whole.
inline bool readPlain(const QString &path, CDataFile &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    const QFileInfo info(path);
    return data.load(in, info.absolutePath() + QLatin1Char('/'), info.fileName(), nullptr)
           == CDataFile::kLoadOk;
}

// The seconds the writer and the sync of the file take for the collection
// read from path (the file written is removed again); -1 when a step failed.
inline double timePlainSave(const QString &path)
{
    CDataFile data(nullptr, nullptr);
    if (!readPlain(path, data))
        return -1;
    const QFileInfo info(path);
    const QString target = info.absolutePath() + QStringLiteral("/bare-write.tmp");
    CMeasure m;
    QFile file(target);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    ok = ok && data.save(out, info.absolutePath() + QLatin1Char('/'), info.fileName(), false, true);
    ok = ok && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    const double seconds = m.seconds();
    QFile::remove(target);
    return ok ? seconds : -1;
}

} // namespace pkbench

#endif // PLAINCOLLECTION_H
