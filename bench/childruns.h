#ifndef CHILDRUNS_H
#define CHILDRUNS_H

// Benchmarks that time each run in a fresh process: the run is the same
// program started again with step arguments, printing "name=value" figures
// on one line, which the parent collects into medians. Header only.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace pkbench {

// The figure "name=" on a child's line; -1 when it is missing.
inline double fieldOf(const QByteArray &line, const char *name)
{
    const int at = line.indexOf(name);
    if (at < 0)
        return -1;
    return line.mid(at + int(qstrlen(name))).split(' ').first().toDouble();
}

// Runs this program again with arguments; its standard output, trimmed.
inline QByteArray runStep(const QStringList &arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed();
}

inline double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace pkbench

#endif // CHILDRUNS_H
