/*
 * Runs two Python scripts as child processes to make parser bundles for tests, and reads back what
 * they leave on disk. The JSON spec travels to the generator as one compact command-line argument.
 * pkWriteParserBundle does the writing; the in-memory and look-up variants build on it.
 */
#include "parserbundles.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "lookup/parsermapping.h"
#include "testenv.h"

bool pkWriteParserBundle(const QString &path, const QJsonObject &spec)
{
    QProcess gen;
    gen.start(QStringLiteral("python3"),
              {QStringLiteral(PK_TESTS_SOURCE_DIR) + QStringLiteral("/fixtures/gen_prb.py"), path,
               QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact))});
    // A python3 that cannot be started, one that outlasts the ceiling, a crash and a non-zero exit
    // all come out as false.
    return gen.waitForFinished(pkWorkCeilingMs()) && gen.exitStatus() == QProcess::NormalExit
        && gen.exitCode() == 0;
}

QJsonArray pkBundleSection(const QString &name, const QStringList &scripts)
{
    return QJsonArray{name, QJsonArray::fromStringList(scripts)};
}

QByteArray pkParserBundleBytes(const QJsonObject &spec)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.prb"));
    // The temporary folder goes with dir on return, so the bytes are read before that.
    if (!pkWriteParserBundle(path, spec))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool pkUseParserBundle(const QString &folder, const QJsonArray &sections)
{
    CParserMapping::setBundleFolder(folder + QLatin1Char('/'));
    QJsonObject spec;
    spec.insert(QStringLiteral("sections"), sections);
    return pkWriteParserBundle(folder + QStringLiteral("/parser.prb"), spec);
}

int pkRunBundlePacker(const QString &manifest, const QString &output, QString *errors)
{
    QProcess packer;
    packer.start(QStringLiteral("python3"),
                 {QStringLiteral(PK_TESTS_SOURCE_DIR) + QStringLiteral("/../parsers/pack_prb.py"),
                  manifest, output});
    if (!packer.waitForFinished(pkWorkCeilingMs()) || packer.exitStatus() != QProcess::NormalExit)
        return -1;
    // Filled for non-zero exits too, but left untouched when -1 is returned.
    if (errors)
        *errors = QString::fromUtf8(packer.readAllStandardError());
    return packer.exitCode();
}
