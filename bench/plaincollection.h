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
#include "platform/progresssink.h"

namespace pkbench {

// A progress nobody looks at: the reader reports to one, as to the open's.
class CNullProgress : public CProgressSink
{
public:
    void setProgressValue(int v) override { m_value = v; }
    int progressValue() const override { return m_value; }

private:
    int m_value = 0;
};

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

// The seconds the collection's reader alone takes for the file at path
// (its items read in parts on several threads; no picture store, no
// window), after the small collection at warm was read the same way, so
// that one-time costs of the process stay out; -1 when it failed. The
// processor time of all threads meanwhile goes to cpu when given.
inline double timeReaderAlone(const QString &path, const QString &warm, double *cpu = nullptr)
{
    const auto read = [](const QString &file, CDataFile &data) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        QDataStream stream(&in);
        stream.setVersion(QDataStream::Qt_4_6);
        CNullProgress progress;
        const QFileInfo info(file);
        return data.load(stream, info.absolutePath() + QLatin1Char('/'), info.fileName(), &progress)
               == CDataFile::kLoadOk;
    };
    {
        CDataFile first(nullptr, nullptr, false);
        read(warm, first);
    }
    CDataFile data(nullptr, nullptr, false);
    CMeasure m;
    const bool ok = read(path, data);
    const double seconds = m.seconds();
    if (cpu)
        *cpu = m.processorTime().user + m.processorTime().system;
    return ok && !data.doc.items.isEmpty() ? seconds : -1;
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
