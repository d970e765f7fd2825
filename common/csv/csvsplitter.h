#ifndef CSVSPLITTER_H
#define CSVSPLITTER_H

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// Splits CSV text into records, fed in pieces of any size (a file is read in
// a stream). Records end at CR, LF or CR LF; a run of line ends (blank lines,
// leading line ends) counts as one end. Double quotes group text that may
// hold the delimiter and line ends; inside quotes two double quotes stand for
// one. A quote that does not start a cell is part of its text. Every
// completed record goes to the handler; the handler returns false to stop
// the splitting (cancel).
class CCsvSplitter
{
public:
    typedef std::function<bool(const QStringList &record)> Handler;

    CCsvSplitter(QChar delimiter, const Handler &handler);

    // False once the handler asked to stop.
    bool feed(const QString &text);
    // Hands over the last record when the text did not end with a line end.
    bool finish();
    // True when the text ended inside an open quote.
    bool endedInQuotes() const { return m_inQuotes; }

    // Splits a whole text (tests and small inputs).
    static QList<QStringList> splitAll(const QString &text, QChar delimiter);
    // The delimiter of the first line's raw bytes: "," by default, ";" when
    // semicolons are at least as many as commas and tabs, a tab when tabs
    // are at least as many as both (so a line with none gives a tab).
    static QChar detectDelimiter(const QByteArray &firstLine);

private:
    bool endRecord();

    QChar m_delimiter;
    Handler m_handler;
    QString m_cell;
    QStringList m_record;
    bool m_inQuotes = false;
    bool m_quoteSeen = false;   // a quote inside quotes: closing or doubled
    bool m_lineEnded = true;    // leading line ends start no record
    bool m_stopped = false;
};

#endif // CSVSPLITTER_H
