/*
 * Runs xmllint and a Python link checker as separate processes and turns their exit code and
 * output into one text. Each call blocks until the program ends or the work ceiling passes.
 */
#include "sitecheck.h"

#include <QProcess>
#include <QProcessEnvironment>

#include "testenv.h"

QString pkXmllint(const QString &page, const QStringList &options, bool xhtmlCatalog)
{
    QProcess process;
    if (xhtmlCatalog) {
        // Starts from the system's environment, since a fresh one would hold the catalog variable
        // and nothing else, not even PATH.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XML_CATALOG_FILES"),
                   QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/xhtml-catalog/catalog.xml"));
        process.setProcessEnvironment(env);
    }
    process.start(QStringLiteral("xmllint"),
                  QStringList{QStringLiteral("--noout"), QStringLiteral("--nonet")} + options + QStringList{page});
    // The wait also fails when the program could not be started, so a missing tool and a time-out
    // give the same text.
    if (!process.waitForFinished(pkWorkCeilingMs()))
        return QStringLiteral("xmllint did not run");
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // Warnings count even with exit code 0; exit code 1 gives "exit 1: " and then the messages.
    return process.exitCode() == 0 ? errors : QStringLiteral("exit %1: ").arg(process.exitCode()) + errors;
}

QString pkBrokenSiteLinks(const QString &site)
{
    QProcess process;
    process.start(QStringLiteral("python3"),
                  {QStringLiteral(PK_TESTS_SOURCE_DIR "/tools/check_site_links.py"), site});
    if (!process.waitForFinished(pkWorkCeilingMs()))
        return QStringLiteral("checker did not run");
    return process.exitCode() == 0 ? QString() : QString::fromUtf8(process.readAllStandardOutput());
}
