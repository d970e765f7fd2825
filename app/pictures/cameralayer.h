#ifndef CAMERALAYER_H
#define CAMERALAYER_H

#include <QString>

class CFrameSource;

// The system's cameras live in a library of their own (pkcamera, beside the
// program's library), loaded when a camera widget first asks for them, so
// that a start that shows no camera does not load the multimedia stack.
class CCameraLayer
{
public:
    // The system's cameras, loaded on the first call; null when the library
    // could not be loaded (error() says why). Lives for the whole run.
    static CFrameSource *cameras();
    // Why the last load failed; empty after a load that worked.
    static QString error();
    // The library file to load instead of the one beside the program's
    // library (empty puts that back); after a load that failed the next
    // call tries again. No effect once a load worked. For tests.
    static void setLibraryFile(const QString &file);
    // Where the library is looked for.
    static QString libraryFile();
};

#endif // CAMERALAYER_H
