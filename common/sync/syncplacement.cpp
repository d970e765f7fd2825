#include "sync/syncplacement.h"

#include <QDir>
#include <QFileInfo>

#include "collection/collectionpair.h"
#include "collection/datafile.h"
#include "collection/picturefolderuse.h"

namespace {

int g_failingStep = 0;

} // namespace

void CSyncPlacement::setFailingStep(int step)
{
    g_failingStep = step;
}

bool CSyncPlacement::replace(const QString &downloadFile, const QString &downloadPictures,
                             const QString &file, const QString &pictures,
                             const QString &safetyFolder)
{
    // A stale safety folder of an earlier run goes first.
    if (CCollectionPair::existsOrLink(safetyFolder) && !CDataFile::removeDir(safetyFolder))
        return false;
    const QString fileName = QFileInfo(file).fileName();
    const QString safe = safetyFolder + QLatin1Char('/') + fileName;
    if (!QDir().mkpath(safe)) {
        CDataFile::removeDir(safetyFolder);
        return false;
    }
    const QString safeFile = safe + QLatin1Char('/') + fileName;
    const QString safePictures = safe + QLatin1Char('/') + QFileInfo(pictures).fileName();

    // The download's note of the picture numbers goes on from the highest
    // number either folder gave: no number of the replaced pictures comes
    // back for another picture. Where the download's pictures go higher,
    // they say so themselves.
    const int replacedGiven = CPictureFolderUse::highestGiven(pictures);
    const int downloadGiven = CPictureFolderUse::highestGiven(downloadPictures);
    const int given = qMax(replacedGiven, downloadGiven);
    if (replacedGiven > downloadGiven) {
        const QFileInfo downloaded(downloadPictures);
        if ((!downloaded.exists() && !QDir().mkdir(downloadPictures)) || downloaded.isSymLink()
            || !CPictureFolderUse::noteGiven(downloadPictures, given)) {
            CDataFile::removeDir(safetyFolder);
            return false;
        }
    }

    CCollectionPair journal;
    int step = 0;
    auto move = [&](const QString &from, const QString &to) {
        ++step;
        return step != g_failingStep && journal.rename(from, to);
    };
    CDataFile::sDBFile kept;
    const bool placed = move(file, safeFile) && move(pictures, safePictures)
                        && CDataFile::loadDBPreview(safeFile, kept, QString())
                        && move(downloadFile, file) && move(downloadPictures, pictures);
    if (!placed) {
        journal.undo();
    } else {
        // Numbers another program gave in the replaced folder meanwhile.
        const int later = CPictureFolderUse::highestGiven(safePictures);
        if (later > given)
            CPictureFolderUse::noteGiven(pictures, later);
    }
    // The safety copy stays when undoing could not take it back.
    if (placed || (!CCollectionPair::existsOrLink(safeFile)
                   && !CCollectionPair::existsOrLink(safePictures)))
        CDataFile::removeDir(safetyFolder);
    return placed;
}
