#ifndef SYNCPLACEMENT_H
#define SYNCPLACEMENT_H

#include <QString>

// Puts a downloaded collection over the collection it replaces. The old file
// and picture folder are first moved into the safety folder ("backUp"),
// then the download is moved into their place; every step is a rename in
// the same folder tree, undone when a later one fails, so a failure leaves
// the old collection exactly where it was. The placed picture folder's note
// of the numbers it gave goes on from the highest number either folder gave.
class CSyncPlacement
{
public:
    // file, pictures: the collection being replaced; downloadFile,
    // downloadPictures: the complete download; safetyFolder: "backUp" beside
    // the file, removed before (a stale one) and after the swap.
    static bool replace(const QString &downloadFile, const QString &downloadPictures,
                        const QString &file, const QString &pictures, const QString &safetyFolder);

    // Fault injection for tests: the rename with this number (1 to 4) fails;
    // 0 for none.
    static void setFailingStep(int step);
};

#endif // SYNCPLACEMENT_H
