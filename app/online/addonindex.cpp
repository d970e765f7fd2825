/*
 * Turns the raw bytes of an index body into entries and puts version texts in order. Both readers
 * pass the body through indexText first and then split it at bracketed marks, the outermost first.
 * The functions share no state, and an empty body gives false or an empty list.
 */
#include "online/addonindex.h"

const char CAddOnIndex::kParserFolder[] = "/qvd/desk-parsers/1/";
const char CAddOnIndex::kTemplateFolder[] = "/qvd/layouts/";
const char CAddOnIndex::kIndexName[] = "index.php";

namespace {
// The length of ".html", which a page name leaves off.
const int kPageSuffixLength = 5;

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Compares two digit strings of any length by value.
int compareNumbers(QString a, QString b)
{
    // Leading zeros go but the last digit stays, so "000" becomes "0"; after that the longer
    // string is the larger number, and no length can overflow.
    while (a.size() > 1 && a.startsWith(QLatin1Char('0')))
        a.remove(0, 1);
    while (b.size() > 1 && b.startsWith(QLatin1Char('0')))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}
} // namespace

QString CAddOnIndex::indexText(const QByteArray &body)
{
    QByteArray bytes = body;
    bytes.replace('\0', QByteArray());
    return QString::fromLatin1(bytes);
}

bool CAddOnIndex::readParserIndex(const QByteArray &body, sParserOffer &offer)
{
    // Cleared first, so a failed read leaves no fields of an earlier offer.
    offer = sParserOffer();
    const QString firstLine = indexText(body).split(QStringLiteral("[n]")).first();
    const QStringList fields = firstLine.split(QStringLiteral("[,]"));
    if (fields.size() < 4)
        return false;
    offer.version = fields.at(1);
    offer.kind = fields.at(2);
    offer.fileName = fields.at(3);
    return true;
}

QList<CAddOnIndex::sTemplateEntry> CAddOnIndex::readTemplateIndex(const QByteArray &body)
{
    QList<sTemplateEntry> entries;
    const QString text = indexText(body);
    if (text.isEmpty())
        return entries;
    // "a.html[,]x.png[|]y.png[#]b.html" gives two entries, the second without pictures; a trailing
    // "[#]" adds one with an empty name.
    for (const QString &line : text.split(QStringLiteral("[#]"))) {
        const QStringList fields = line.split(QStringLiteral("[,]"));
        sTemplateEntry entry;
        entry.fileName = fields.at(0);
        if (fields.size() > 1)
            entry.pictures = fields.at(1).split(QStringLiteral("[|]"));
        entries.append(entry);
    }
    return entries;
}

QString CAddOnIndex::pageName(const QString &fileName)
{
    // Cuts five characters without looking at them; a shorter name gives an empty text.
    return fileName.left(qMax(0, fileName.size() - kPageSuffixLength));
}

int CAddOnIndex::compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    const int common = qMin(left.size(), right.size());
    for (int i = 0; i < common; ++i) {
        // "1.007" against "1.12" compares 7 with 12 and gives -1; an empty part, as in "1..2",
        // does not count as digits and compares as text.
        const int order = allDigits(left.at(i)) && allDigits(right.at(i))
                              ? compareNumbers(left.at(i), right.at(i))
                              : left.at(i).compare(right.at(i));
        if (order != 0)
            return order < 0 ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}
