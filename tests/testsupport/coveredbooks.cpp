/*
 * Builds a book collection in memory and, apart from it, the cover files and pixel counts that
 * tests compare with what the program draws. The two halves meet in the picture ids: item i refers
 * to id i + 1, and pkWriteCovers numbers its files from 1 as well.
 */
#include "coveredbooks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "collection/constructbasefile.h"
#include "collection/storage.h"
#include "testenv.h"

void pkBuildBooks(CDataFile &data, int items, bool pictures)
{
    constructBaseFile(&data, QStringLiteral("Books"), QImage(), pkTestDataFolder() + QStringLiteral("images/"));
    data.construcDataLine(data.doc.defaultLine);
    const int title = data.indexByFieldID(QStringLiteral("title"));
    const int pages = data.indexByFieldID(QStringLiteral("pages"));
    const int images = data.indexByFieldID(QStringLiteral("images"));
    for (int i = 0; i < items; ++i) {
        CDataFile::slinedata *item = new CDataFile::slinedata;
        data.construcDataLine(item);
        // Padding to four digits makes text order equal number order: "Book 0002" sorts before
        // "Book 0010". The page counts fall as i rises, so sorting by pages gives the reverse.
        item->lineNo = i + 1;
        *item->values[title].text() = QStringLiteral("Book %1").arg(i, 4, 10, QLatin1Char('0'));
        *item->values[pages].integer() = 1000 - i;
        if (pictures)
            item->values[images].imageList()->images = {idNameImg(i + 1, QString(""))};
        data.doc.items.append(item);
    }
    // The items took the numbers 1 to items, so the next free one follows them: 4 after three
    // items.
    data.doc.nextLineNo = items + 1;
    data.genLocalData();
}

bool pkWriteCover(const QString &folder, int id, const QColor &colour, const QDateTime &modified)
{
    QDir().mkpath(folder);
    QImage cover(300, 200, QImage::Format_RGB32);
    cover.fill(colour);
    // The id is written as eight hexadecimal digits, so id 26 becomes img0000001a.jpg.
    const QString path = folder + QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
    if (!cover.save(path, "JPG"))
        return false;
    if (!modified.isValid())
        return true;
    // setFileTime needs an open file, and ReadWrite opens it without emptying it.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

bool pkWriteCovers(const QString &folder, int count, const QColor &colour)
{
    for (int id = 1; id <= count; ++id) {
        if (!pkWriteCover(folder, id, colour))
            return false;
    }
    return true;
}

QStringList pkCacheFiles(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (CStorage::isThumbFileName(name))
            names << name;
    }
    return names;
}

int pkPixelsNear(const QImage &cell, const QColor &colour)
{
    int near = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const QColor p = cell.pixelColor(x, y);
            // The condition adds 1 or 0. All three channels must be less than 40 away, so a red of
            // 128 accepts 89 to 167.
            near += qAbs(p.red() - colour.red()) < 40 && qAbs(p.green() - colour.green()) < 40
                    && qAbs(p.blue() - colour.blue()) < 40;
        }
    }
    return near;
}

int pkDarkRedPixels(const QImage &cell)
{
    int red = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const QColor p = cell.pixelColor(x, y);
            red += p.red() > 100 && p.green() < 40 && p.blue() < 40;
        }
    }
    return red;
}
