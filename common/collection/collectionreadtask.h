#ifndef COLLECTIONREADTASK_H
#define COLLECTIONREADTASK_H

#include <QByteArray>
#include <QString>

#include <memory>

class CDataFile;
class CProgressSink;
class QIODevice;
struct CParsedCollection;

// Reads a collection file into a draft on a worker thread while the calling
// thread's event loop keeps running, so the window stays responsive during an
// open. The shown progress is driven from the calling thread; its cancel
// stops the reading, and one seen by the time the reading ends makes the
// result kLoadCanceled without a draft. Nothing of the open collection changes: the caller
// adopts the draft when the result is kLoadOk.
class CCollectionReadTask
{
public:
    // The device must be open and positioned at the file's start; neither it
    // nor dataFile may be changed by anyone else until this returns. shown
    // may be null: user input then waits until the reading ends. content,
    // when given, gets the digest of the device's bytes after a good read
    // (CFileFingerprint), taken on the worker as well.
    static int run(const CDataFile &dataFile, QIODevice *device, const QString &folder,
                   const QString &fileName, CProgressSink *shown,
                   std::unique_ptr<CParsedCollection> &draft, QByteArray *content = nullptr);
};

#endif // COLLECTIONREADTASK_H
