/*
 * Finds a bundle file in a folder and decodes it: magic, format version, two strings, then the
 * counted sections, each a name with its scripts. The reader's ok() state is checked along the
 * way, and a failure at any point yields an empty record. readFolder() locates and opens the file,
 * read() does the decoding on any device.
 */
#include "lookup/parserbundlereader.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtDebug>

#include "collection/collectionreader.h"

scriptStruct CParserBundleReader::readFolder(QString folder)
{
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!QFileInfo::exists(folder))
        return scriptStruct();

    // The listing gives the name as stored, so "Parser.PRB" also opens where file names are
    // case-sensitive.
    const QStringList names = QDir(folder).entryList(
        QStringList(QStringLiteral("parser.prb")),
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    if (names.isEmpty())
        return scriptStruct();

    QFile file(folder + QLatin1Char('/') + names.first());
    if (!file.open(QIODevice::ReadOnly))
        return scriptStruct();
    scriptStruct bundle;
    if (!read(&file, bundle))
        return scriptStruct();
    // Set only after read(), which resets the whole record.
    bundle.fileName = names.first();
    return bundle;
}

bool CParserBundleReader::read(QIODevice *device, scriptStruct &out)
{
    // Cleared first, so that every early return leaves out empty.
    out = scriptStruct();
    if (!device)
        return false;
    QDataStream in(device);
    CCollectionReader reader(in);
    if (reader.readInt() != kMagic || !reader.ok())
        return false;
    if (reader.readInt() != kFormatVersion || !reader.ok())
        return false;

    // Filled locally and copied to out at the end, so a half-read bundle never reaches the caller.
    scriptStruct bundle;
    bundle.bundleVersion = reader.readString();
    bundle.bundleKind = reader.readString();
    // Each section takes at least 8 bytes (name length, script count), so a
    // count the bytes left cannot hold is damage, not a reason to allocate.
    const int count = reader.readCount(8);
    QSet<QString> seen;
    QStringList repeated;
    for (int i = 0; i < count && reader.ok(); ++i) {
        scrLangLevel section;
        section.name = reader.readString();
        section.scripts = reader.readStringList();
        // Sections named A, B, A put A in repeated once; all three stay in the bundle, in file
        // order.
        if (seen.contains(section.name))
            repeated.append(section.name);
        seen.insert(section.name);
        bundle.sections.append(section);
    }
    // The loop also ends early on a read error, so the sections gathered may be incomplete here.
    if (!reader.ok())
        return false;
    // The runner's index keeps the later of two sections of one name.
    for (const QString &name : qAsConst(repeated))
        qWarning().noquote() << QStringLiteral("Parser bundle: section \"%1\" is repeated; "
                                               "the later one is used").arg(name);
    out = bundle;
    return true;
}
