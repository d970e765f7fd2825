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
    for (const QChar ch : text) {
        if (m_quoteSeen) {
            m_quoteSeen = false;
            if (ch == quote) {
                // A doubled quote inside quotes is one quote of the text.
                m_cell.append(quote);
                continue;
            }
            m_inQuotes = false;
        }
        if (ch == quote && (m_inQuotes || m_cell.isEmpty())) {
            // Quotes group a cell from its start; a quote inside an
            // unquoted text (37°36'37.8"N) is part of the text.
            if (m_inQuotes)
                m_quoteSeen = true;
            else
                m_inQuotes = true;
            m_lineEnded = false;
        } else if (m_inQuotes) {
            m_cell.append(ch);
            if (ch != QLatin1Char('\n') && ch != QLatin1Char('\r'))
                m_lineEnded = false;
        } else if (ch == m_delimiter) {
            m_record.append(m_cell);
            m_cell.clear();
            m_lineEnded = false;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            if (m_lineEnded)
                continue;
            m_lineEnded = true;
            if (!endRecord())
                return false;
        } else {
            m_cell.append(ch);
            m_lineEnded = false;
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
