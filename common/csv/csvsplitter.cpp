#include "csv/csvsplitter.h"

CCsvSplitter::CCsvSplitter(QChar delimiter, const Handler &handler)
    : m_delimiter(delimiter), m_handler(handler)
{
}

bool CCsvSplitter::endRecord()
{
    m_record.append(m_cell);
    m_cell.clear();
    m_recordChars = 0;
    QStringList record;
    record.swap(m_record);
    if (m_handler && !m_handler(record))
        m_stopped = true;
    return !m_stopped;
}

bool CCsvSplitter::grow(int count)
{
    m_recordChars += count;
    if (m_maxChars > 0 && m_recordChars > m_maxChars)
        return fail(TooLong);
    return true;
}

bool CCsvSplitter::fail(Error error)
{
    m_error = error;
    m_errorLine = m_recordLine;
    m_stopped = true;
    m_cell.clear();
    m_record.clear();
    return false;
}

bool CCsvSplitter::feed(const QString &text)
{
    if (m_stopped)
        return false;
    const QChar quote(QLatin1Char('"'));
    const QChar cr(QLatin1Char('\r'));
    const QChar lf(QLatin1Char('\n'));
    const QChar *chars = text.constData();
    const int size = text.size();
    // A line break is a CR, or an LF that does not follow a CR.
    const auto countBreak = [&](int at) {
        if (chars[at] == cr || (at > 0 ? chars[at - 1] : m_lastChar) != cr)
            ++m_line;
    };
    int i = 0;
    // Runs of plain characters go into the cell in one piece: a character
    // at a time makes the splitting the largest cost of an import.
    while (i < size) {
        const QChar ch = chars[i];
        if (m_quoteSeen) {
            m_quoteSeen = false;
            if (ch == quote) {
                // A doubled quote inside quotes is one quote of the text.
                m_cell.append(quote);
                ++i;
                if (!grow(1))
                    return false;
                continue;
            }
            m_inQuotes = false;
        }
        if (m_inQuotes) {
            int end = i;
            while (end < size && chars[end] != quote) {
                if (chars[end] == lf || chars[end] == cr)
                    countBreak(end);
                ++end;
            }
            if (end > i) {
                m_cell.append(chars + i, end - i);
                if (!grow(end - i))
                    return false;
                i = end;
            } else {
                m_quoteSeen = true;
                ++i;
            }
        } else if (ch == quote && m_cell.isEmpty()) {
            // Quotes group a cell from its start; a quote inside an
            // unquoted text (37°36'37.8"N) is part of the text.
            m_inQuotes = true;
            beginContent();
            ++i;
        } else if (ch == m_delimiter) {
            m_record.append(m_cell);
            m_cell.clear();
            beginContent();
            ++i;
            // The cell that the delimiter begins is one more.
            if (m_maxCells > 0 && m_record.size() >= m_maxCells)
                return fail(TooManyCells);
            if (!grow(1))
                return false;
        } else if (ch == lf || ch == cr) {
            countBreak(i);
            ++i;
            if (m_lineEnded)
                continue;
            m_lineEnded = true;
            if (!endRecord())
                return false;
        } else {
            // Plain text up to the next delimiter or line end; a quote in it
            // no longer starts a cell.
            int end = i + 1;
            while (end < size && chars[end] != m_delimiter && chars[end] != lf && chars[end] != cr)
                ++end;
            m_cell.append(chars + i, end - i);
            beginContent();
            if (!grow(end - i))
                return false;
            i = end;
        }
    }
    if (size > 0)
        m_lastChar = chars[size - 1];
    return true;
}

bool CCsvSplitter::finish()
{
    if (m_stopped)
        return false;
    if (m_quoteSeen) {
        m_quoteSeen = false;
        m_inQuotes = false;
    }
    if (m_lineEnded)
        return true;
    m_lineEnded = true;
    return endRecord();
}

QList<QStringList> CCsvSplitter::splitAll(const QString &text, QChar delimiter)
{
    QList<QStringList> records;
    CCsvSplitter splitter(delimiter, [&records](const QStringList &record) {
        records.append(record);
        return true;
    });
    splitter.feed(text);
    splitter.finish();
    return records;
}

QChar CCsvSplitter::detectDelimiter(const QByteArray &firstLine)
{
    const int commas = firstLine.count(',');
    const int semicolons = firstLine.count(';');
    const int tabs = firstLine.count('\t');
    QChar delimiter(QLatin1Char(','));
    if (semicolons >= commas && semicolons >= tabs)
        delimiter = QLatin1Char(';');
    if (tabs >= commas && tabs >= semicolons)
        delimiter = QLatin1Char('\t');
    return delimiter;
}
