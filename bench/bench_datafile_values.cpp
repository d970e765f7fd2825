// Building, copying and freeing the items of a large collection in memory.
// Usage: bench_datafile_values [items]   (default 20000; 30 fields per item)
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "collection/datafile.h"
#include "peakmemory.h"

namespace {

// Prints the time since the timer last started, then restarts it after the output, so each phase
// is measured from the end of the one before and printing counts in neither.
void report(const char *what, QElapsedTimer &timer)
{
    std::printf("%-28s %8lld ms  peak %8ld KiB\n", what, static_cast<long long>(timer.elapsed()), peakKiB());
    std::fflush(stdout);
    timer.restart();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;

    CDataFile df(nullptr, nullptr);
    // A typical mix: mostly texts and numbers, a few lists.
    const int types[30] = {3, 13, 3, 0, 1, 2, 10, 7, 8, 9, 4, 3, 3, 0, 0,
                           1, 16, 15, 14, 11, 6, 3, 4, 7, 3, 3, 0, 2, 12, 5};
    // Field i of the list describes values[i] of a line. The accessors used further down depend on
    // that: 0 is a text (type 3), 1 a string list (type 13), 3 a number (type 0).
    for (int i = 0; i < 30; ++i) {
        CDataFile::sdtype f;
        f.type = types[i];
        f.fieldId = QStringLiteral("f%1").arg(i);
        df.doc.fields.append(f);
    }
    df.folder = QStringLiteral("/tmp");
    df.fileName = QStringLiteral("bench.qvd");
    df.construcDataLine(df.doc.defaultLine);
    *df.doc.defaultLine->values[0].text() = QStringLiteral("Default title");
    df.doc.defaultLine->values[1].stringList()->names << QStringLiteral("Someone, Anyone");

    std::printf("items %d, fields 30\n", count);
    QElapsedTimer timer;
    timer.start();

    df.doc.items.reserve(count);
    // Each line is constructed before the copy fills it; item 2 then gets the title "Title 2" and
    // the number 3.0 over the copied defaults.
    for (int i = 0; i < count; ++i) {
        auto *item = new CDataFile::slinedata;
        df.construcDataLine(item);
        df.copyDataLine(df.doc.defaultLine, item);
        *item->values[0].text() = QStringLiteral("Title %1").arg(i);
        *item->values[3].number() = i * 1.5;
        df.doc.items.append(item);
    }
    report("make items", timer);

    QVector<CDataFile::slinedata *> copies;
    copies.reserve(count);
    for (const CDataFile::slinedata *source : qAsConst(df.doc.items)) {
        auto *item = new CDataFile::slinedata;
        df.construcDataLine(item);
        df.copyDataLine(source, item);
        copies.append(item);
    }
    report("copy items", timer);

    // The copies never joined doc.items, so clearing the collection would not reach them;
    // freeDataLine comes first because it needs the line object that delete takes away.
    for (CDataFile::slinedata *item : qAsConst(copies)) {
        df.freeDataLine(item);
        delete item;
    }
    copies.clear();
    report("free copies", timer);

    df.OnChectDBToUStaticID();
    report("assign static ids", timer);

    df.clearDoc();
    report("clear collection", timer);
    return 0;
}
