#include "settings/translate.h"

#include <QFile>
#include <QTextCodec>
#include <QTextStream>

namespace {
CTranslate *g_active = nullptr;

// Language files are split by the line; longer lines come in pieces.
const int kMaxLineRead = 4096;
}

CTranslate::CTranslate()
{
    if (!g_active)
        g_active = this;
}

CTranslate::~CTranslate()
{
    if (g_active == this)
        g_active = nullptr;
}

CTranslate *CTranslate::active()
{
    return g_active;
}

void CTranslate::setActive(CTranslate *table)
{
    g_active = table;
}

void CTranslate::setLang(QString path)
{
    entries.clear();
    QFile file(path);
    // Not in text mode: that drops every 0x0D byte, which in UTF-16 is half
    // of characters such as U+010D. The stream itself ends lines at LF or CR LF.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextStream in(&file);
    // A byte-order mark decides the byte order; without one the machine's.
    in.setCodec(QTextCodec::codecForName("UTF-16"));
    in.setAutoDetectUnicode(true);
    QString line;
    while (in.readLineInto(&line, kMaxLineRead)) {
        const QStringList parts = line.split(QStringLiteral("##"), Qt::KeepEmptyParts,
                                             Qt::CaseSensitive);
        if (parts.size() != 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
            continue;
        entries.append(stext{parts.at(0), parts.at(1)});
    }
}

void CTranslate::index() const
{
    if (m_hasIndex && entries.isSharedWith(m_indexed))
        return;
    m_indexed = entries;
    m_bySource.clear();
    m_byTranslation.clear();
    for (int i = 0; i < m_indexed.size(); ++i) {
        const stext &entry = m_indexed.at(i);
        if (!m_bySource.contains(entry.source))
            m_bySource.insert(entry.source, i);
        if (!m_byTranslation.contains(entry.translation))
            m_byTranslation.insert(entry.translation, i);
    }
    m_hasIndex = true;
}

QString CTranslate::t(const QString &text)
{
    if (g_active && !g_active->entries.isEmpty()) {
        g_active->index();
        const auto hit = g_active->m_bySource.constFind(text);
        if (hit != g_active->m_bySource.constEnd())
            return g_active->m_indexed.at(hit.value()).translation;
    }
    return text;
}

QString CTranslate::tb(const QString &text)
{
    if (g_active && !g_active->entries.isEmpty()) {
        g_active->index();
        const auto hit = g_active->m_byTranslation.constFind(text);
        if (hit != g_active->m_byTranslation.constEnd())
            return g_active->m_indexed.at(hit.value()).source;
    }
    return text;
}
