/*
 * Writes collections with companion files to disk, turns them into packets and compares folder
 * trees. What writeSyncFixture() wrote can go through packetOf(), which uses the program's writer,
 * while handMadePacket() streams its arguments out unchecked. compareTrees() takes the entry lists
 * of both sides from treeDigest() before it looks at contents.
 */
#include "syncfixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include "collectionfiles.h"
#include "sync/syncpacketwriter.h"

bool writeSyncFixture(const QString &folder, const QString &base, const QString &title,
                      const QString &identity)
{
    const QString companion = folder + QLatin1Char('/') + base + QLatin1Char('/');
    // The chain stops at the first write that fails, and what was written before it stays on disk.
    return writeTitleCollection(folder + QLatin1Char('/') + base + QStringLiteral(".qvd"), title,
                                identity, 3)
           && writeFile(companion + QStringLiteral("img00000001.jpg"), QByteArray(5000, 'p'))
           && writeFile(companion + QStringLiteral("img00000002.jpg"), QByteArray("\x00\x01\xff", 3))
           && writeFile(companion + QStringLiteral("sub/deeper/x.bin"), QByteArray(70000, 'x'))
           && writeFile(companion + QStringLiteral("sub/empty.txt"), QByteArray())
           && writeFile(companion + QStringLiteral("custom-files/notes.txt"), "notes");
}

QByteArray packetOf(const QString &collectionFile, const QString &companion)
{
    CSyncPacketWriter writer;
    QByteArray packet;
    QBuffer out(&packet);
    out.open(QIODevice::WriteOnly);
    // prepare() has to succeed before write() is tried; a failure of either gives an empty array,
    // so a caller can tell it from a packet.
    if (!writer.prepare(collectionFile, companion) || !writer.write(&out))
        return QByteArray();
    return packet;
}

QByteArray handMadePacket(const QString &name, const QByteArray &collection, int count,
                          const QList<QPair<QString, QByteArray>> &records)
{
    QByteArray packet;
    QDataStream out(&packet, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    // The count is written as given, not taken from records: a count of 5 with two records makes a
    // packet that announces more than it holds.
    out << quint32(0x73796E63) << name << collection << qint32(count);
    for (const auto &record : records)
        out << record.first << record.second;
    return packet;
}

QMap<QString, QByteArray> treeDigest(const QString &folder)
{
    QMap<QString, QByteArray> digest;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            // The slash and the empty value let empty folders count, and a file replaced by a
            // folder of the same name changes the key.
            digest.insert(relative + QLatin1Char('/'), QByteArray());
            continue;
        }
        digest.insert(relative, QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256));
    }
    return digest;
}

QString compareTrees(const QString &a, const QString &b)
{
    const QMap<QString, QByteArray> left = treeDigest(a);
    const QMap<QString, QByteArray> right = treeDigest(b);
    // QMap keeps its keys sorted, so the order in which the file system lists entries does not
    // matter here.
    if (left.keys() != right.keys())
        return QStringLiteral("entries differ: ") + QStringList(left.keys()).join(QLatin1Char(','))
               + QStringLiteral(" | ") + QStringList(right.keys()).join(QLatin1Char(','));
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
        if (it.key().endsWith(QLatin1Char('/')))
            continue;
        const int same = QProcess::execute(QStringLiteral("cmp"),
                                           {QStringLiteral("-s"), a + QLatin1Char('/') + it.key(),
                                            b + QLatin1Char('/') + it.key()});
        // cmp ends with 0 only for equal files; a file it cannot read, or a cmp that cannot be
        // started, counts as a difference too.
        if (same != 0)
            return QStringLiteral("cmp differs: ") + it.key();
    }
    return QString();
}
