#ifndef PARSERBUNDLES_H
#define PARSERBUNDLES_H

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QString>

// Writes a parser bundle file with the independent generator
// fixtures/gen_prb.py (see there for the keys of spec). False when python3
// or the generator failed.
bool pkWriteParserBundle(const QString &path, const QJsonObject &spec);

// One section of a bundle's "sections": [name, [scripts]].
QJsonArray pkBundleSection(const QString &name, const QStringList &scripts);

// The bytes of such a bundle, made in a temporary folder; empty when the
// generator failed.
QByteArray pkParserBundleBytes(const QJsonObject &spec);

// Writes a bundle of these sections (each [name, [scripts]]) as
// folder/parser.prb and points the look-ups at folder. False when the
// generator failed.
bool pkUseParserBundle(const QString &folder, const QJsonArray &sections);

// Runs the build's bundle packer (parsers/pack_prb.py) on manifest; its exit
// status, or -1 when it could not be started.
int pkRunBundlePacker(const QString &manifest, const QString &output, QString *errors = nullptr);

#endif // PARSERBUNDLES_H
