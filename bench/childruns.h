#ifndef CHILDRUNS_H
#define CHILDRUNS_H

// Benchmarks that time each run in a fresh process: the run is the same
// program started again with step arguments, printing "name=value" figures
// on one line, which the parent collects into medians (with their spread:
// SSpread, spreadText in measure.h). A step that fails
// (it could not start, crashed, ended with a code other than 0 or left out
// a figure) ends the benchmark: the parent's main runs its part through
// runParent, which reports the failure instead of any figure and returns 1.
// Header only.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QVector>

#include "measure.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace pkbench {

// A step that did not give its figures; what() says which and why.
class CStepFailed : public std::runtime_error
{
public:
    explicit CStepFailed(const QByteArray &report)
        : std::runtime_error(report.toStdString()) {}
};

// The figure "name=" on a child's line (the name starts the line or follows
// a space); a line without it is a failed step.
inline double fieldOf(const QByteArray &line, const char *name)
{
    const QByteArray key(name);
    int at = line.startsWith(key) ? 0 : line.indexOf(' ' + key);
    if (at > 0)
        ++at;
    bool ok = false;
    const double value =
        at < 0 ? 0 : line.mid(at + key.size()).split(' ').first().toDouble(&ok);
    if (!ok)
        throw CStepFailed("no figure " + key + " in the step's line: " + line);
    return value;
}

// Runs this program again with arguments (or program, another build of
// it, as a same-run baseline); its standard output, trimmed. Anything but a
// normal end with code 0 is a failed step.
inline QByteArray runStep(const QStringList &arguments, const QString &program = QString())
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program, arguments);
    const bool started = child.waitForStarted(-1);
    if (started)
        child.waitForFinished(-1);
    const QByteArray out = child.readAllStandardOutput().trimmed();
    QByteArray why;
    if (!started)
        why = "did not start: " + child.errorString().toUtf8();
    else if (child.exitStatus() != QProcess::NormalExit)
        why = "crashed";
    else if (child.exitCode() != 0)
        why = "ended with code " + QByteArray::number(child.exitCode());
    if (!why.isEmpty())
        throw CStepFailed("step \"" + arguments.join(QLatin1Char(' ')).toUtf8() + "\" " + why
                          + (out.isEmpty() ? QByteArray() : ": " + out));
    return out;
}

// Runs the parent's part of a benchmark (body returns its exit code); a
// failed step is reported as such, with no figures after it, and gives 1.
template <typename Body>
int runParent(Body body)
{
    try {
        return body();
    } catch (const CStepFailed &failure) {
        std::fflush(stdout);
        std::printf("FAILED: %s\n", failure.what());
        return 1;
    }
}

// The median of the runs (the mean of the two middle ones for an even
// count), as SSpread gives it beside the lowest and the highest.
inline double median(const QVector<double> &values)
{
    return SSpread::of(values).median;
}

} // namespace pkbench

#endif // CHILDRUNS_H
