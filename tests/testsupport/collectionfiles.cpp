/*
 * Builds small collections in memory, writes them to disk and reads back files, titles, bytes and
 * message box texts so that tests can compare them. Writing a titled collection runs from filling
 * a CDataFile with one string field and numbered items to streaming it into a file. The helpers
 * share no state of their own, and failure comes back as false or an empty result.
 */
#include "collectionfiles.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "dialogs/infodlgwin.h"

CDataFile::sdtype titleField()
{
    CDataFile::sdtype field;
    field.type = CDataFile::DT_STRING;
    field.fieldId = QStringLiteral("title");
    field.title = QStringLiteral("Title");
    return field;
}

void addItems(CDataFile &data, int items)
{
    // The default line is built even when items is 0.
    data.construcDataLine(data.doc.defaultLine);
    for (int i = 0; i < items; ++i) {
        CDataFile::slinedata *item = new CDataFile::slinedata;
        data.construcDataLine(item);
        data.doc.items.append(item);
    }
}

void fillTitleCollection(CDataFile &data, const QString &title, const QString &identity, int items)
{
    // The field is added before any line is built, since values[0] of each item is then filled as
    // its title.
    data.doc.fields.append(titleField());
    addItems(data, items);
    // Numbering starts at 0, so items = 2 gives "Item 0" and "Item 1".
    for (int i = 0; i < items; ++i)
        *data.doc.items[i]->values[0].text() = QStringLiteral("Item %1").arg(i);
    data.doc.title = title;
    data.doc.identity = identity;
}

bool saveCollection(CDataFile &data, const QString &path)
{
    const QFileInfo info(path);
    // Opening a QFile for writing does not create missing parent folders, so they are made first.
    QDir().mkpath(info.absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    return data.save(out, info.absolutePath() + QLatin1Char('/'), info.fileName(), false, true);
}

bool writeTitleCollection(const QString &path, const QString &title, const QString &identity,
                          int items)
{
    CDataFile data(nullptr, nullptr, false);
    fillTitleCollection(data, title, identity, items);
    return saveCollection(data, path);
}

bool loadCollection(CDataFile &data, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    return data.load(in, QString(), QString(), nullptr) == CDataFile::kLoadOk;
}

QString titleOf(const QString &path)
{
    CDataFile::sDBFile header;
    // An empty result can mean either a failed preview or a collection whose title is empty.
    return CDataFile::loadDBPreview(path, header, QString()) ? header.title : QString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed write returns -1 and a short one a smaller count, so both compare unequal and give
    // false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList fileTree(const QString &folder)
{
    QStringList files;
    // Hidden and system files are listed too, but folders are not, so an empty subfolder leaves no
    // trace.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, so sorting makes two listings comparable.
    files.sort();
    return files;
}

QByteArray savedBytes(CDataFile *data)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, which therefore holds the saved data on return.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_6);
    data->save(out, data->folder, data->fileName, false, true);
    return bytes;
}

QStringList askedTexts()
{
    QStringList texts;
    for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
        texts << asked.title + QStringLiteral(": ") + asked.text;
    return texts;
}
