/*
 * Writes collections whose picture files carry a tag and a number in their bytes, and checks later
 * that a collection still has its own. writeTaggedCollection() and taggedCollectionFault() both
 * take the expected bytes from taggedPictureBytes(), so they agree without keeping anything
 * between them. The two listing functions walk a folder tree for what else is there.
 */
#include "taggedcollections.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "collection/collectionpaths.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "collectionfiles.h"
#include "itemcommandsfixture.h"

QByteArray taggedPictureBytes(const QString &tag, int n)
{
    // The filler letter repeats after 26 pictures (1 and 27 both get 'b'), but the number in front
    // keeps their bytes apart.
    return tag.toUtf8() + " picture " + QByteArray::number(n) + QByteArray(500, char('a' + n % 26));
}

bool writeTaggedCollection(const QString &file, const QString &title, const QString &identity, int items,
                           const QString &tag, bool defaultPicture)
{
    typedef CItemCommandsFixture F;
    CDataFile written(nullptr, nullptr, false);
    F::buildFields(&written);
    F::addItems(&written, items);
    written.doc.title = title;
    written.doc.identity = identity;
    // Items count from 0 and pictures from 1: with three items, items 0 to 2 name pictures 1 to 3,
    // and the default picture, if wanted, is number 4.
    for (int i = 0; i < items; ++i)
        written.doc.items.at(i)->values[F::FImages].imageList()->images << idNameImg(i + 1, QStringLiteral("p.jpg"));
    if (defaultPicture)
        written.doc.defaultLine->values[F::FImages].imageList()->images << idNameImg(items + 1, QStringLiteral("d.jpg"));
    // The collection is saved before its pictures, so a failure further down leaves a collection
    // file with some pictures missing.
    if (!saveCollection(written, file))
        return false;
    const QString pictures = CCollectionPaths::pictureFolder(file);
    if (!QDir().mkpath(pictures))
        return false;
    for (int id = 1; id <= items + (defaultPicture ? 1 : 0); ++id) {
        if (!writeFile(CStorage::picturePathIn(pictures, id), taggedPictureBytes(tag, id)))
            return false;
    }
    return true;
}

QString taggedCollectionFault(const QString &file, const QString &title, int items, const QString &tag)
{
    typedef CItemCommandsFixture F;
    CDataFile read(nullptr, nullptr, false);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return file + QStringLiteral(": cannot be opened");
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_4_6);
    if (read.load(stream, QString(), QString(), nullptr) != CDataFile::kLoadOk)
        return file + QStringLiteral(": does not read");
    // The count must match before the loop below, which reaches items by position up to the
    // expected number.
    if (read.doc.title != title || read.doc.items.size() != items)
        return file + QStringLiteral(": %1 with %2 items").arg(read.doc.title).arg(read.doc.items.size());
    const QString pictures = CCollectionPaths::pictureFolder(file);
    for (int i = 0; i < items; ++i) {
        const auto &named = read.doc.items.at(i)->values[F::FImages].imageList()->images;
        if (named.size() != 1)
            return file + QStringLiteral(": item %1 names %2 pictures").arg(i).arg(named.size());
        // The path follows the number the item names now, while the expected bytes follow the
        // item's position. A picture that was renumbered therefore passes as long as its content
        // is still that of picture i + 1.
        const QString picture = CStorage::picturePathIn(pictures, named.first().id);
        if (!QFileInfo::exists(picture))
            return file + QStringLiteral(": item %1's picture is missing: ").arg(i) + picture;
        if (readFile(picture) != taggedPictureBytes(tag, i + 1))
            return file + QStringLiteral(": item %1 shows another picture: ").arg(i) + picture;
    }
    return QString();
}

QMap<QString, QByteArray> pkFilesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Only the file's own name is looked at: an ordinary file inside a hidden folder is still
        // listed.
        if (it.fileName().startsWith(QLatin1String(".~lock.")) || it.fileName().startsWith(QLatin1String(".pk")))
            continue;
        files.insert(QDir(folder).relativeFilePath(it.filePath()), readFile(it.filePath()));
    }
    return files;
}

QStringList pkHiddenLeftBelow(const QString &folder)
{
    QStringList found;
    // Folders are visited too, unlike in pkFilesBelow(), so a hidden folder left behind is
    // reported itself; entries in it are reported only if their own names begin with a dot.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.startsWith(QLatin1Char('.')) && !name.startsWith(QLatin1String(".~lock."))
            && !name.startsWith(QLatin1String(".pk")))
            found << it.filePath();
    }
    return found;
}
