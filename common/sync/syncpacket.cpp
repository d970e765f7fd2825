/*
 * Holds the naming and ordering rules of a packet. listFiles() walks a folder tree in a repeatable
 * order, recordName() turns a file's path into a name that starts with the file name, and
 * splitRecordName() takes such a name apart again, refusing those that are not plain.
 * packetFileName() builds the name of the packet itself. Nothing here keeps state between calls.
 */
#include "sync/syncpacket.h"

#include <QRegularExpression>

#include <QDir>

#include <algorithm>

QString CSyncPacket::recordName(const QString &companionFolder, const QString &filePath)
{
    const QFileInfo file(filePath);
    const QString name = file.fileName();
    const QString companion = QDir::cleanPath(companionFolder);
    const QString holder = QDir::cleanPath(file.absolutePath());
    if (holder == companion)
        return name;
    QString rest = holder;
    // The added "/" keeps a sibling such as "/d/AB" from matching the companion "/d/A"; a file
    // outside the companion folder keeps its whole folder path.
    if (rest.startsWith(companion + QLatin1Char('/')))
        rest = rest.mid(companion.size());
    // With companion "/d/A", the file "/d/A/x/y/p.png" leaves "/x/y" and becomes "p.png\x\y"; the
    // leading slash turns into the separator after the file name.
    return name + rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

bool CSyncPacket::splitRecordName(const QString &name, QString *fileName, QStringList *folders)
{
    if (name.size() > kRecordNameLimit)
        return false;
    const QStringList parts = name.split(QLatin1Char('\\'));
    // The first part is the file name, so "p.png\x\y" has three parts but a depth of two.
    if (parts.size() - 1 > kRecordDepthLimit)
        return false;
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('/')) || part.contains(QChar(0)))
            return false;
    }
    if (fileName)
        *fileName = parts.first();
    if (folders)
        *folders = parts.mid(1);
    return true;
}

namespace {

void collect(const QString &folder, QList<QFileInfo> &out)
{
    QDir dir(folder);
    const QDir::Filters filters = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | filters, QDir::NoSort);
    // Plain code-unit order, the same on every machine and locale.
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName() < b.fileName();
    });
    QList<QFileInfo> subFolders;
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            subFolders << entry;
        else if (entry.isFile())
            out << entry;
    }
    for (const QFileInfo &sub : subFolders)
        collect(sub.absoluteFilePath(), out);
}

} // namespace

QList<QFileInfo> CSyncPacket::listFiles(const QString &folder)
{
    QList<QFileInfo> out;
    if (folder.isEmpty())
        return out;
    const QFileInfo root(folder);
    if (!root.isDir() || root.isSymLink())
        return out;
    collect(root.absoluteFilePath(), out);
    return out;
}

QString CSyncPacket::packetFileName(const QString &baseName, const QString &title,
                                    const QString &identity)
{
    QString base = baseName;
    base.remove(QLatin1Char(' '));
    QString words = title;
    // The title "My Title (2)" becomes "My_Title_2_"; letters of other scripts count as word
    // characters and stay.
    words.replace(QRegularExpression(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption),
                  QStringLiteral("_"));
    return base + QLatin1Char('_') + words + QLatin1Char('_') + identity + QStringLiteral(".qvdsync");
}
