#include "csv/csvsplitter.h"

CCsvSplitter::CCsvSplitter(QChar delimiter, const Handler &handler)
    : m_delimiter(delimiter), m_handler(handler)
{
}

bool CCsvSplitter::endRecord()
{
    m_record.append(m_cell);
    m_cell.clear();
    QStringList record;
    record.swap(m_record);
    if (m_handler && !m_handler(record))
        m_stopped = true;
    return !m_stopped;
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
                continue;
            }
            m_inQuotes = false;
        }
        if (m_inQuotes) {
            int end = i;
            bool content = false;
            while (end < size && chars[end] != quote) {
                if (chars[end] != lf && chars[end] != cr)
                    content = true;
                ++end;
            }
            if (end > i) {
                m_cell.append(chars + i, end - i);
                if (content)
                    m_lineEnded = false;
                i = end;
            } else {
                m_quoteSeen = true;
                m_lineEnded = false;
                ++i;
            }
        } else if (ch == quote && m_cell.isEmpty()) {
            // Quotes group a cell from its start; a quote inside an
            // unquoted text (37°36'37.8"N) is part of the text.
            m_inQuotes = true;
            m_lineEnded = false;
            ++i;
        } else if (ch == m_delimiter) {
            m_record.append(m_cell);
            m_cell.clear();
            m_lineEnded = false;
            ++i;
        } else if (ch == lf || ch == cr) {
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
            m_lineEnded = false;
            i = end;
        }
    }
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
