#include "zbarread.h"

#include <QProcess>

QByteArray zbarRead(const QImage &image, const QString &folder)
{
    const QString path = folder + QStringLiteral("/symbol.png");
    if (!image.save(path))
        return "<not saved>";
    QProcess process;
    process.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!process.waitForFinished(60000))
        return "<timeout>";
    return process.readAllStandardOutput().trimmed();
}
