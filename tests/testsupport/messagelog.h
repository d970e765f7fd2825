#ifndef MESSAGELOG_H
#define MESSAGELOG_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every debug, warning and error line of the process while it lives
// (the lines do not reach the test's output). One at a time.
class PkMessageLog
{
public:
    PkMessageLog();
    ~PkMessageLog();
    PkMessageLog(const PkMessageLog &) = delete;
    PkMessageLog &operator=(const PkMessageLog &) = delete;

    QStringList lines;
    // How many lines start with start.
    int count(const QString &start) const;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text);
    QtMessageHandler m_previous = nullptr;
};

#endif // MESSAGELOG_H
