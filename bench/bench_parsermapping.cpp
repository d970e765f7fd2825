// Parser mapping benchmark: the add command and the updater read the mapping
// for every item. Reads a stored mapping, and one declared by a bundle
// ("NEW_SCRIPT", read once and then kept), against splitting the stored text
// alone (the same-run baseline); builds a new item from reported values
// against copying the default-values item alone.
//
//   bench_parsermapping [items]
//
// items defaults to 20000. Prints the median of 5 runs with the peak memory
// rise of the last.
#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "lookup/parsermapping.h"
#include "lookup/parsertools.h"
#include "measure.h"
#include "settings/appsettings.h"

namespace {

// Writes a bundle with one script, "Init", whose second string declares the Title and Price
// fields. If the file cannot be opened it returns with nothing written and gives the caller no
// sign.
void writeBundle(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    // The encoding of QDataStream depends on its version, so pinning it keeps these bytes the same
    // whichever Qt the benchmark is built with.
    out.setVersion(QDataStream::Qt_4_6);
    // The qint32 casts fix the width of each number in the stream. The texts must be QString,
    // since a plain char pointer would be streamed as a byte string with a different layout.
    out << qint32(0x00707273) << qint32(2) << QStringLiteral("1") << QStringLiteral("bench") << qint32(1);
    out << QStringLiteral("Init")
        << QStringList{QString(""), QStringLiteral("PTools.setFieldsSetTmp([{name: 'Title', idName: 'title', "
                                                   "type: 'TYPE_STRING'}, {name: 'Price', idName: 'price', "
                                                   "type: 'TYPE_NUMBER'}]);")};
}
} // namespace

int main(int argc, char *argv[])
{
    // Has to come before the QApplication below, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int items = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    QTemporaryDir dir;
    CAppSettings settings;
    CStorageSettings ss;
    ss.imageFolder = dir.path() + QStringLiteral("/pics/");
    ss.thumbFolder = dir.path() + QStringLiteral("/cache/");
    CStorage storage(nullptr, ss);
    CDataFile data(&storage, &settings);
    constructBaseFile(&data, QStringLiteral("Books"), QImage(), settings.imagesFolder);
    // Loads a mapping with no page script and stores it at once, so that the document property
    // read next holds text for the first two measurements.
    CParserMapping::store(&data, CParserMapping::load(&data, QString(), false), false);
    const QString stored = data.doc.properties.value(CParserMapping::addKey());
    writeBundle(dir.path() + QStringLiteral("/parser.prb"));
    CParserMapping::setBundleFolder(dir.path());
    const QString pageScript = QStringLiteral("PTools.setTitle(t); PTools.setAddAuthor(a); PTools.setPrice(p);");

    std::printf("%d reads of the mapping, %d new items\n", items, items);
    reportMedian("baseline: split stored text", [&] {
        for (int i = 0; i < items; ++i)
            CParserMapping::parseStored(stored);
    });
    reportMedian("load stored mapping (page script)", [&] {
        for (int i = 0; i < items; ++i)
            CParserMapping::load(&data, pageScript, false);
    });
    reportMedian("load NEW_SCRIPT mapping", [&] {
        for (int i = 0; i < items; ++i)
            CParserMapping::load(&data, QStringLiteral("NEW_SCRIPT;Title;Price;"), false);
    });
    // Printed after the timed loads so that the caching can be checked: with 20000 items and 5
    // runs, one read per load would show about 100000.
    std::printf("bundle reads: %d\n", CParserMapping::bundleReads());

    CParserTools tools;
    tools.dataFile = &data;
    reportMedian("baseline: copy default item", [&] {
        for (int i = 0; i < items; ++i) {
            // Every pass owns its item: construct, copy, free the line, then delete. freeDataLine
            // works through the pointer, so it must run before the delete.
            auto *item = new CDataFile::slinedata;
            data.construcDataLine(item);
            data.copyDataLine(data.doc.defaultLine, item);
            data.freeDataLine(item);
            delete item;
        }
    });
    reportMedian("getFields with 5 reported values", [&] {
        for (int i = 0; i < items; ++i) {
            // The values are reported inside the loop, so the cost of the setters counts along
            // with getFields.
            tools.setTitle(QStringLiteral("Dune"));
            tools.setAddAuthor(QStringLiteral("Frank Herbert"));
            tools.setPrice(QStringLiteral("$9.99"));
            tools.setPages(QStringLiteral("412 pages"));
            tools.setRating(QStringLiteral("4"));
            tools.getFields(pageScript);
            // getFields leaves its result in tools.newItem, and this loop disposes of it. The
            // pointer is cleared so that the next pass does not start with a dangling one.
            data.freeDataLine(tools.newItem);
            delete tools.newItem;
            tools.newItem = nullptr;
        }
    });
    return 0;
}
