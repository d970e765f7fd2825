#include "heapuse.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <malloc.h>

double pkResidentMB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.simplified().split(' ').value(1).toLong() / 1024.0;
    }
    return -1;
}

double pkHeapInUseMB()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return -1;
#endif
}

double pkSlope(const QVector<double> &values, int from)
{
    const int n = values.size() - from;
    if (n < 2)
        return 0;
    double meanX = 0;
    double meanY = 0;
    for (int i = from; i < values.size(); ++i) {
        meanX += i;
        meanY += values.at(i);
    }
    meanX /= n;
    meanY /= n;
    double sxy = 0;
    double sxx = 0;
    for (int i = from; i < values.size(); ++i) {
        sxy += (i - meanX) * (values.at(i) - meanY);
        sxx += (i - meanX) * (i - meanX);
    }
    return sxy / sxx;
}
