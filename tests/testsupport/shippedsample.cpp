/*
 * Puts a private copy of the sample collection into a test's folder and opens that, so that edits
 * and saves leave the shipped files alone. When a step fails, what was copied before it stays in
 * the folder.
 */
#include "shippedsample.h"

#include <QDir>
#include <QFile>

#include "collection/datafile.h"
#include "mainwindow/vuzerized.h"
#include "testenv.h"

QString pkOpenShippedSample(CVuzerized *controller, const QString &folder)
{
    const QString source = pkTestDataFolder() + QStringLiteral("samples/");
    const QString name = QStringLiteral("Classic Books");
    if (!QDir().mkpath(folder + QLatin1Char('/') + name))
        return QString();
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    // QFile::copy does not overwrite, so a second call with the same folder ends here with an
    // empty text.
    if (!QFile::copy(source + name + QStringLiteral(".qvd"), file))
        return QString();
    for (const QString &picture : QDir(source + name).entryList(QDir::Files)) {
        if (!QFile::copy(source + name + QLatin1Char('/') + picture,
                         folder + QLatin1Char('/') + name + QLatin1Char('/') + picture))
            return QString();
    }
    controller->m_dataFile->fileName = name + QStringLiteral(".qvd");
    controller->m_dataFile->folder = folder;
    controller->OnOpenDoc(true);
    const bool settled
        = QTest::qWaitFor([controller]() { return !controller->hasPendingOpenWork(); }, pkWorkCeilingMs());
    // An opening still busy at the ceiling, or one that left another file name behind, counts as
    // failed too.
    return settled && controller->m_dataFile->fileName == name + QStringLiteral(".qvd") ? file : QString();
}
