// Parser bundle benchmark: reading a large bundle with the program's bounded
// reader against a plain QDataStream read of the same file (the same-run
// baseline), a bundle whose section count claims 0x7FFFFFFF sections, and
// installing the bundle in a runner (its "Init" script runs).
//
//   bench_parserbundle [sections]
//
// sections defaults to 2000, each with 7 scripts of about 1000 characters.
// Prints the median of 5 runs with the peak memory rise of the last.
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "lookup/script.h"
#include "measure.h"

namespace {
void writeBundle(const QString &path, int sections, qint32 claimedCount)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    out << qint32(0x00707273) << qint32(2) << QStringLiteral("2026.01.01")
        << QStringLiteral("bench") << (claimedCount >= 0 ? claimedCount : qint32(sections));
    const QString body = QStringLiteral("PTools.scriptLog('x');\n").repeated(43);
    out << QStringLiteral("Init") << QStringList{QStringLiteral("PTools.setParserList(['A']);")};
    for (int i = 1; i < sections; ++i) {
        QStringList scripts;
        for (int s = 0; s < 7; ++s)
            scripts << body + QString::number(s);
        out << QStringLiteral("Parser%1").arg(i) << scripts;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int sections = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir good;
    QTemporaryDir damaged;
    writeBundle(good.filePath(QStringLiteral("parser.prb")), sections, -1);
    writeBundle(damaged.filePath(QStringLiteral("parser.prb")), sections, 0x7FFFFFFF);
    std::printf("bundle: %d sections, %lld bytes\n", sections,
                QFile(good.filePath(QStringLiteral("parser.prb"))).size());

    reportMedian("baseline: QDataStream read", [&]() {
        QFile file(good.filePath(QStringLiteral("parser.prb")));
        file.open(QIODevice::ReadOnly);
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        qint32 magic, format, count;
        QString version, kind;
        in >> magic >> format >> version >> kind >> count;
        QList<scrLangLevel> list;
        for (int i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            scrLangLevel section;
            in >> section.name >> section.scripts;
            list.append(section);
        }
    });
    reportMedian("Script::loadParsers", [&]() { Script::loadParsers(good.path()); });
    reportMedian("Script::loadParsers, count 0x7FFFFFFF", [&]() { Script::loadParsers(damaged.path()); });
    const scriptStruct bundle = Script::loadParsers(good.path());
    reportMedian("Script::setScript (runs Init)", [&]() {
        Script runner;
        runner.setScript(bundle);
    });
    return 0;
}
