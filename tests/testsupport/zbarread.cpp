/*
 * Saves the image as a PNG, runs zbarimg on it and returns the trimmed output, or a bracketed word
 * on failure.
 */
#include "zbarread.h"

#include <QImage>
#include <QProcess>
#include <QString>

#include "testenv.h"

QByteArray pkZbarRead(const QImage &image, const QString &folder)
{
    const QString path = folder + QStringLiteral("/symbol.png");
    if (!image.save(path))
        return "<not saved>";
    QProcess process;
    // --raw drops the symbol type before the data.
    process.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!process.waitForFinished(pkWorkCeilingMs()))
        return "<timeout>";
    return process.readAllStandardOutput().trimmed();
}
