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
//
// A record is kept whole until it ends, so a file from outside could make
// one record of any size: with limits set, a record with more cells or more
// text than allowed stops the splitting with an error instead.
class CCsvSplitter
{
public:
    typedef std::function<bool(const QStringList &record)> Handler;

    enum Error { NoError, TooManyCells, TooLong };

    CCsvSplitter(QChar delimiter, const Handler &handler);

    // At most maxCells cells and maxChars characters of text (cells and
    // delimiters) a record; 0 for no limit. The handler may change them for
    // the records after the one it handles.
    void setMaxCells(int maxCells) { m_maxCells = maxCells; }
    void setMaxChars(int maxChars) { m_maxChars = maxChars; }

    // False once the handler asked to stop or a record broke a limit.
    bool feed(const QString &text);
    // Hands over the last record when the text did not end with a line end.
    bool finish();
    // True when the text ended inside an open quote.
    bool endedInQuotes() const { return m_inQuotes; }

    // The limit a record broke, and the line (from 1) the record began on.
    Error error() const { return m_error; }
    int errorLine() const { return m_errorLine; }
    // The line the record being handled began on (inside the handler).
    int recordLine() const { return m_recordLine; }

    // Splits a whole text (tests and small inputs).
    static QList<QStringList> splitAll(const QString &text, QChar delimiter);
    // The delimiter of the first line's raw bytes: "," by default, ";" when
    // semicolons are at least as many as commas and tabs, a tab when tabs
    // are at least as many as both (so a line with none gives a tab).
    static QChar detectDelimiter(const QByteArray &firstLine);

private:
    bool endRecord();
    // The record's text grew by count characters; false when too long.
    bool grow(int count);
    bool fail(Error error);
    // The first text of a record after line ends: the record begins here.
    void beginContent()
    {
        if (m_lineEnded) {
            m_lineEnded = false;
            m_recordLine = m_line;
        }
    }

    QChar m_delimiter;
    Handler m_handler;
    QString m_cell;
    QStringList m_record;
    bool m_inQuotes = false;
    bool m_quoteSeen = false;   // a quote inside quotes: closing or doubled
    bool m_lineEnded = true;    // leading line ends start no record
    bool m_stopped = false;
    int m_maxCells = 0;
    int m_maxChars = 0;
    int m_recordChars = 0;
    int m_line = 1;             // line of the text read so far
    int m_recordLine = 1;
    QChar m_lastChar;           // the last character of the previous piece
    Error m_error = NoError;
    int m_errorLine = 0;
};

#endif // CSVSPLITTER_H
