/*
 * Packs fixture scripts into a parser bundle, loads it as the program's parsers, and offers a
 * pixel probe for pictures.
 */
#include "lookupfixture.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "lookup/script.h"
#include "parserbundles.h"

scriptStruct pkLookupFixtureBundle(const QString &host)
{
    const QStringList order = {"Init", "Amazon", "ParserXml", "Colnect", "Pages",
                               "Other", "Throws", "Endless", "Escape"};
    const QDir folder(QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/lookup"));
    QJsonArray sections;
    for (const QString &name : order) {
        QStringList scripts;
        for (int n = 0; n < 10; ++n) {
            QFile file(folder.filePath(QStringLiteral("%1-%2.js").arg(name).arg(n)));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // Keeps script n at index n: with files 0 and 2 only, an empty string fills index 1. A
            // section without files gets an empty list.
            while (scripts.size() < n)
                scripts << QString();
            scripts << QString::fromUtf8(file.readAll()).replace(QStringLiteral("{HOST}"), host);
        }
        sections.append(QJsonArray{name, QJsonArray::fromStringList(scripts)});
    }
    QTemporaryDir out;
    QJsonObject spec{{"version", "2026.01.01"}, {"kind", "test"}, {"sections", sections}};
    if (!out.isValid() || !pkWriteParserBundle(out.filePath(QStringLiteral("parser.prb")), spec))
        return scriptStruct();
    // The temporary folder goes when this returns, so the bundle is loaded while out still lives.
    return Script::loadParsers(out.path());
}

QColor pkCentreColour(const QImage &picture)
{
    // Halves round down: a 5 x 4 picture is read at (2, 2).
    return picture.pixelColor(picture.width() / 2, picture.height() / 2);
}
