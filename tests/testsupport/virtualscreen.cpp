/*
 * Starts the running test program a second time under xvfb-run and judges it by its exit and its
 * output. Both methods answer with a text, where empty means success.
 */
#include "virtualscreen.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "testenv.h"

QString CVirtualScreen::unavailable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return QStringLiteral("no virtual X display (xvfb-run, Xvfb) on this machine: the screen sizes are not tried");
    return QString();
}

QString CVirtualScreen::run(const QString &screen, const char *variable, const QStringList &functions)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), screen);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // With -a xvfb-run picks a free display number, so that parallel runs do not collide. A screen
    // of "1600x1000" gives "-screen 0 1600x1000x24", 24 being the colour depth.
    QStringList arguments{QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 %1x24").arg(screen),
                          QCoreApplication::applicationFilePath(), QStringLiteral("-platform"), QStringLiteral("xcb")};
    arguments += functions;
    child.start(QStandardPaths::findExecutable(QStringLiteral("xvfb-run")), arguments);
    if (!child.waitForStarted(pkWorkCeilingMs()))
        return QStringLiteral("xvfb-run did not start: ") + child.errorString();
    if (!child.waitForFinished(pkWorkCeilingMs())) {
        // After the kill a second, shorter wait lets the process end before its output is read and
        // the QProcess is destroyed.
        child.kill();
        child.waitForFinished(kPkEventCeilingMs);
        return QStringLiteral("the program on the virtual display did not end: ")
               + QString::fromLocal8Bit(child.readAll());
    }
    // Exit code 0 alone is not enough: without a "Totals: " line the child counts as failed.
    const QByteArray output = child.readAll();
    // Every function ran there, and none failed.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !output.contains("Totals: ")
        || output.contains("FAIL!"))
        return QString::fromLocal8Bit(output);
    return QString();
}
