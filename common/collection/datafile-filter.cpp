// Filter evaluation (tag filter, quick search, saved filters) and the
// highlighting of the search text in HTML.
#include "collection/datafile.h"

#include <QDate>
#include <QSet>
#include <QTime>


namespace {

// The item's number for the field types that compare as numbers.
bool itemNumber(int type, const CFieldValue &v, double &out)
{
    // Each branch reads the holder that belongs to the type. When the value has none, out stays
    // untouched and false goes back, which makes the numeric condition in checkFElement fail.
    switch (type) {
    case CDataFile::DT_NUMBER:
        if (const double *d = v.number()) {
            out = *d;
            return true;
        }
        return false;
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_DATE:
    case CDataFile::DT_RATING:
    case CDataFile::DT_TIME:
        if (const int *i = v.integer()) {
            out = *i;
            return true;
        }
        return false;
    case CDataFile::DT_FORMULA:
        if (const SDTFormula *f = v.formula()) {
            out = f->number;
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The types listed here must also be handled by itemNumber. One that is missing there would fall
// into its default branch, and every numeric comparison on such a field would fail.
bool comparesAsNumber(int type)
{
    switch (type) {
    case CDataFile::DT_NUMBER:
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_DATE:
    case CDataFile::DT_RATING:
    case CDataFile::DT_FORMULA:
    case CDataFile::DT_TIME:
        return true;
    default:
        return false;
    }
}

// The condition's number: a date in the collection's format, a time "HH:mm",
// or a plain number (0 when the text is none).
double conditionNumber(int type, const QString &value, const QString &dateFormat)
{
    // Packs the date as year * 65536 + month * 256 + day, the layout setFieldVariable unpacks from
    // a stored date, so the order of the numbers is the order of the dates. 5 March 2024 gives
    // 2024 * 65536 + 3 * 256 + 5 = 132645637.
    if (type == CDataFile::DT_DATE) {
        const QDate d = QDate::fromString(value, dateFormat);
        return double(d.year()) * 65536 + d.month() * 256 + d.day();
    }
    // Hours and minutes take the same places as year and month in a date, and the lowest byte
    // stays 0: 14:30 gives 14 * 65536 + 30 * 256 = 925184.
    if (type == CDataFile::DT_TIME) {
        const QTime t = QTime::fromString(value, QStringLiteral("HH:mm"));
        return double(t.hour()) * 65536 + t.minute() * 256;
    }
    return value.toDouble();
}

// Only the sign of cmp counts, because QString::compare promises a negative, zero or positive
// number and not exactly -1 or 1.
bool compareResult(int op, int cmp)
{
    switch (op) {
    case CDataFile::FOP_EQUAL:
        return cmp == 0;
    case CDataFile::FOP_NOT_EQUAL:
        return cmp != 0;
    case CDataFile::FOP_GREATER:
        return cmp > 0;
    case CDataFile::FOP_GREATER_EQUAL:
        return cmp >= 0;
    case CDataFile::FOP_LESS:
        return cmp < 0;
    case CDataFile::FOP_LESS_EQUAL:
        return cmp <= 0;
    default:
        return true;
    }
}

// Joins 1 to 4 mean OR, OR NOT, AND and AND NOT; with any other code x is ignored. Folding runs
// strictly from left to right, so A, OR B, AND C becomes (A OR B) AND C, unlike the top-level
// conditions in checkFilter, where AND binds first.
bool foldJoin(bool r, int join, bool x)
{
    switch (join) {
    case 1:
        return r || x;
    case 2:
        return r || !x;
    case 3:
        return r && x;
    case 4:
        return r && !x;
    default:
        return r;
    }
}

// ---- Highlighting ----

bool isTagStart(const QString &html, int i)
{
    // A "<" opens a tag only when a letter, "/", "!" or "?" follows directly. The one in "a < b"
    // therefore stays text and can be highlighted.
    if (i + 1 >= html.size() || html.at(i) != QLatin1Char('<'))
        return false;
    const QChar c = html.at(i + 1);
    return c.isLetter() || c == QLatin1Char('/') || c == QLatin1Char('!') || c == QLatin1Char('?');
}

// The end (one past ">") of the tag that starts at i; quoted attribute values
// may hold ">".
int tagEnd(const QString &html, int i)
{
    const int n = html.size();
    QChar quote;
    QChar lastNonSpace;
    // quote holds the open quotation mark, or null outside a quoted value. While it is set,
    // everything up to the same mark is skipped, so in <a title="x>y"> the first ">" does not end
    // the tag.
    for (int j = i + 1; j < n; ++j) {
        const QChar c = html.at(j);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A quotation mark opens a value only after "=" (spaces between are allowed). A stray
        // apostrophe elsewhere in the tag would otherwise swallow its ">" and much of the text
        // behind it.
        if ((c == QLatin1Char('"') || c == QLatin1Char('\'')) && lastNonSpace == QLatin1Char('='))
            quote = c;
        else if (c == QLatin1Char('>'))
            return j + 1;
        if (!c.isSpace())
            lastNonSpace = c;
    }
    // A tag that is never closed reaches to the end of the text, so the caller copies the rest
    // unchanged.
    return n;
}

QString tagName(const QString &html, int i, bool &closing)
{
    // Expects a tag start at i. The name is lower-cased because HTML names ignore case; for "<!"
    // and "<?" it is empty, as neither sign is a letter or digit.
    int j = i + 1;
    closing = j < html.size() && html.at(j) == QLatin1Char('/');
    if (closing)
        ++j;
    const int start = j;
    while (j < html.size() && html.at(j).isLetterOrNumber())
        ++j;
    return html.mid(start, j - start).toLower();
}

// Decodes the entity at i (at "&"); returns its end, or -1 when the "&" stands
// for itself.
int decodeEntity(const QString &html, int i, int to, QString &out)
{
    // The name may have up to 32 characters, which keeps a lone "&" from scanning far ahead, and
    // the ";" must come before to. For "&amp;" j stops at i + 4 and i + 5 is returned.
    int j = i + 1;
    while (j < to && j - i <= 32 && (html.at(j).isLetterOrNumber() || html.at(j) == QLatin1Char('#')))
        ++j;
    if (j >= to || html.at(j) != QLatin1Char(';') || j == i + 1)
        return -1;
    const QString name = html.mid(i + 1, j - i - 1);
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        uint code = 0;
        // "#x41" is read as hexadecimal 41 and "#65" as decimal 65; both give "A".
        if (name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X')))
            code = name.mid(2).toUInt(&ok, 16);
        else
            code = name.mid(1).toUInt(&ok, 10);
        // Zero, values above the last Unicode code point and unreadable digits become the
        // replacement character, so the entity still counts as one piece with its full source
        // range.
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t c = code;
            out = QString::fromUcs4(&c, 1);
        } else {
            out = QChar(QChar::ReplacementCharacter);
        }
    } else if (name == QLatin1String("amp")) {
        out = QStringLiteral("&");
    } else if (name == QLatin1String("lt")) {
        out = QStringLiteral("<");
    } else if (name == QLatin1String("gt")) {
        out = QStringLiteral(">");
    } else if (name == QLatin1String("quot")) {
        out = QStringLiteral("\"");
    } else if (name == QLatin1String("apos")) {
        out = QStringLiteral("'");
    } else if (name == QLatin1String("nbsp")) {
        out = QChar(0x00A0);
    } else {
        // Unknown entity: one opaque character that no search text matches.
        out = QChar(QChar::ObjectReplacementCharacter);
    }
    return j + 1;
}

// Highlights search inside the text run html[from, to) and appends the result.
void highlightRun(const QString &html, int from, int to, const QString &search, const QString &open,
                  const QString &close, QString &result)
{
    // The run as the reader sees it, each character with its source range, so a
    // match never cuts through an entity.
    QString decoded;
    // starts and ends run parallel to decoded. For "a&amp;b" decoded is "a&b", starts is 0, 1, 6
    // and ends is 1, 6, 7.
    QVector<int> starts;
    QVector<int> ends;
    for (int i = from; i < to;) {
        QString piece;
        int next = -1;
        if (html.at(i) == QLatin1Char('&'))
            next = decodeEntity(html, i, to, piece);
        if (next < 0) {
            piece = html.at(i);
            next = i + 1;
        }
        // A numeric entity above 0xFFFF decodes to two UTF-16 units. Both get the range of the
        // whole entity, so either one leads back to its full source text.
        for (int k = 0; k < piece.size(); ++k) {
            decoded += piece.at(k);
            starts.append(i);
            ends.append(next);
        }
        i = next;
    }

    // search must not be empty, which addSelectBackground ensures: with n = 0 the lookup of ends
    // at pos + n - 1 would fall before the first entry. cursor marks how far the source has been
    // written to result.
    const int n = search.size();
    int cursor = from;
    for (int pos = 0; pos + n <= decoded.size();) {
        if (decoded.midRef(pos, n).compare(search, Qt::CaseInsensitive) == 0) {
            // Goes from decoded positions back to the source. Searching "&b" in "a&amp;b" matches
            // at pos 1, so s = 1 and e = 7, and the span wraps "&amp;b" in its original spelling.
            const int s = starts.at(pos);
            const int e = ends.at(pos + n - 1);
            result += html.midRef(cursor, s - cursor);
            result += open;
            result += html.midRef(s, e - s);
            result += close;
            cursor = e;
            pos += n;
            // If the match ended on the first unit of a two-unit entity, the second unit's source
            // is already written. Skipping it keeps a later match from starting before cursor.
            while (pos < decoded.size() && starts.at(pos) < cursor)
                ++pos;
        } else {
            ++pos;
        }
    }
    // Writes what follows the last match, or the whole run when nothing matched.
    result += html.midRef(cursor, to - cursor);
}

} // namespace

bool CDataFile::checkFElement(const sFormulaElement *cond, const slinedata *item) const
{
    if (!cond || !item)
        return false;
    // Text values are compared where they are held: a search over every
    // item makes no copy of each.
    const int field = cond->field;
    // An index outside the field list gets DT_NONE, so the code below reads no field definition
    // for it and does not take the text shortcut.
    const int type = field >= 0 && field < doc.fields.size() ? doc.fields.at(field).type : DT_NONE;
    const bool heldAsText = type == DT_STRING || type == DT_TEXT || type == DT_CATEGORY
                            || type == DT_FIXEDCATEGORY;
    const QString *held = heldAsText && field < item->values.size() ? item->values.at(field).text() : nullptr;
    QString made;
    if (!held) {
        // Other types need a text made for them. When fieldToText reports that none fits, the
        // condition fails whatever its operator, so even "not contains" does not match such an
        // item.
        bool fits = false;
        made = fieldToText(item, field, false, &fits);
        if (!fits)
            return false;
    }
    const QString &text = held ? *held : made;
    const Qt::CaseSensitivity cs = cond->caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;

    switch (cond->op) {
    case FOP_EQUAL:
    case FOP_NOT_EQUAL:
    case FOP_GREATER:
    case FOP_GREATER_EQUAL:
    case FOP_LESS:
    case FOP_LESS_EQUAL:
        // Numeric types compare by value: as texts "10" would sort before "9". The operators from
        // FOP_CONTAINS on use the text for these types too.
        if (comparesAsNumber(type)) {
            double a = 0;
            // An item without a number fails all six comparisons, "not equal" included.
            if (!itemNumber(type, item->values.at(cond->field), a))
                return false;
            const double b = conditionNumber(type, cond->value, doc.docSettings.dateFormat);
            switch (cond->op) {
            case FOP_EQUAL:
                return a == b;
            case FOP_NOT_EQUAL:
                return a != b;
            case FOP_GREATER:
                return a > b;
            case FOP_GREATER_EQUAL:
                return a >= b;
            case FOP_LESS:
                return a < b;
            default:
                return a <= b;
            }
        }
        return compareResult(cond->op, QString::compare(text, cond->value, cs));
    case FOP_CONTAINS:
        return text.contains(cond->value, cs);
    case FOP_NOT_CONTAINS:
        return !text.contains(cond->value, cs);
    case FOP_STARTS_WITH:
        return text.startsWith(cond->value, cs);
    case FOP_ENDS_WITH:
        return text.endsWith(cond->value, cs);
    // An operator unknown here does not restrict the result.
    default:
        return true;
    }
}

bool CDataFile::checkFilter(const slinedata *item, sFilter *filter) const
{
    // A missing item or filter, or a filter without conditions, lets everything pass.
    if (!item || !filter || filter->conditions.isEmpty())
        return true;

    // Results are written into the filter itself, so one filter object must not be evaluated for
    // two items at the same time. The sub-conditions come first because their parents are folded
    // from them below.
    for (sFormulaElement &cond : filter->conditions) {
        for (sFormulaElement &sub : cond.subConditions)
            sub.result = checkFElement(&sub, item);
    }
    for (sFormulaElement &cond : filter->conditions) {
        if (cond.subConditions.isEmpty()) {
            cond.result = checkFElement(&cond, item);
            continue;
        }
        // The first sub-condition starts the fold, so its own join has no effect. A condition with
        // sub-conditions takes its result from them alone; its own field and value are not
        // evaluated.
        bool r = cond.subConditions.first().result;
        for (int i = 1; i < cond.subConditions.size(); ++i)
            r = foldJoin(r, cond.subConditions.at(i).join, cond.subConditions.at(i).result);
        cond.result = r;
    }

    // AND binds before OR: A, OR B, AND C is A OR (B AND C). The terms are
    // folded as they end (no list per item).
    bool outcome = false;
    // term is the AND chain being built and outcome the OR of the finished chains. For A, OR B,
    // AND C: term starts as A; at B outcome takes A and term becomes B; at C term becomes B AND C;
    // the last step gives A OR (B AND C).
    bool term = filter->conditions.first().result;
    for (int i = 1; i < filter->conditions.size(); ++i) {
        const sFormulaElement &cond = filter->conditions.at(i);
        switch (cond.join) {
        case 1:
            outcome = outcome || term;
            term = cond.result;
            break;
        case 2:
            outcome = outcome || term;
            term = !cond.result;
            break;
        case 3:
            term = term && cond.result;
            break;
        case 4:
            term = term && !cond.result;
            break;
        default:
            break;
        }
    }
    outcome = outcome || term;
    // The first condition has nothing before it to join, so its join serves as a switch for the
    // whole filter: 6 negates the final outcome.
    if (filter->conditions.first().join == 6)
        outcome = !outcome;
    return outcome;
}

namespace {

// The marker stored for "no value" in the tag filter, whatever language is shown.
const QString &uncategorizedMarker()
{
    static const QString marker = QStringLiteral("Uncategorized");
    return marker;
}

// The tag filter of one field prepared for many items: the accepted value
// positions of a Tags field (a name accepts the first position that has
// it), the accepted texts of a Category or Fixed Category field, and
// whether items without a value are accepted.
struct sTagFieldTest
{
    // Index into doc.fields and, equally, into an item's values.
    int field = 0;
    bool tags = false;
    bool acceptsNone = false;
    // One flag per entry of the field's value list, so testing an item's tag is a lookup by
    // position rather than a text comparison.
    QVector<bool> acceptedPositions;
    QSet<QString> acceptedTexts;
};

QVector<sTagFieldTest> prepareTagFilter(const CDataFile::sdoc &doc)
{
    QVector<sTagFieldTest> tests;
    // The document-wide switch overrules the switches of the fields. Without tests,
    // passesTagFilter accepts every item.
    if (!doc.tagFilterOn)
        return tests;
    for (int f = 0; f < doc.fields.size(); ++f) {
        const CDataFile::sdtype &def = doc.fields.at(f);
        if (!def.tagFilterOn)
            continue;
        sTagFieldTest test;
        test.field = f;
        if (def.type == CDataFile::DT_CATEGORY || def.type == CDataFile::DT_FIXEDCATEGORY) {
            test.acceptedTexts = QSet<QString>(def.tagFilterValues.begin(), def.tagFilterValues.end());
            test.acceptsNone = test.acceptedTexts.contains(QString(""))
                               || test.acceptedTexts.contains(uncategorizedMarker());
        } else if (def.type == CDataFile::DT_TAGS) {
            test.tags = true;
            test.acceptedPositions.fill(false, def.values.size());
            // A name no longer in the value list sets no position. If no accepted name is left and
            // the marker is absent, the field admits no item at all.
            for (const QString &value : def.tagFilterValues) {
                if (value == uncategorizedMarker())
                    test.acceptsNone = true;
                const int pos = def.values.indexOf(value);
                if (pos >= 0)
                    test.acceptedPositions[pos] = true;
            }
        } else {
            continue;
        }
        tests.append(test);
    }
    return tests;
}

bool passesTagFilter(const CDataFile &data, const QVector<sTagFieldTest> &tests,
                     const CDataFile::slinedata *item)
{
    // The tests combine as AND between fields and as OR within one: an item must pass each
    // filtered field, but one accepted value per field is enough.
    for (const sTagFieldTest &test : tests) {
        if (!test.tags) {
            const QString text = data.fieldToText(item, test.field, false);
            if (!(text.isEmpty() ? test.acceptsNone : test.acceptedTexts.contains(text)))
                return false;
            continue;
        }
        // An item with fewer values than there are fields is treated like one with an empty set of
        // tags.
        const SDTCategorySet *set =
            test.field < item->values.size() ? item->values.at(test.field).categorySet() : nullptr;
        if (!set || set->indexes.isEmpty()) {
            if (!test.acceptsNone)
                return false;
            continue;
        }
        bool admitted = false;
        for (const int pos : set->indexes) {
            // The bounds check covers stored positions that lie outside the current value list;
            // such tags are passed over.
            if (pos >= 0 && pos < test.acceptedPositions.size() && test.acceptedPositions.at(pos)) {
                admitted = true;
                break;
            }
        }
        if (!admitted)
            return false;
    }
    return true;
}

} // namespace

bool CDataFile::checkFilter(const slinedata *item)
{
    // Both the tag filter and the active filter must let the item through. The tag tests are
    // prepared anew on each call, so passingItems is the cheaper way to test a whole collection. A
    // null item passes here.
    if (item && !passesTagFilter(*this, prepareTagFilter(doc), item))
        return false;
    sFilter *active = activeFilter();
    return !active || checkFilter(item, active);
}

QVector<int> CDataFile::passingItems()
{
    // Tag tests and active filter are fetched once for the whole pass. The result holds positions
    // in doc.items in ascending order, and null entries are left out, unlike in checkFilter.
    const QVector<sTagFieldTest> tags = prepareTagFilter(doc);
    sFilter *active = activeFilter();
    QVector<int> passing;
    passing.reserve(doc.items.size());
    for (int i = 0; i < doc.items.size(); ++i) {
        const slinedata *item = doc.items.at(i);
        if (item && passesTagFilter(*this, tags, item) && (!active || checkFilter(item, active)))
            passing.append(i);
    }
    return passing;
}

CDataFile::sFilter *CDataFile::activeFilter()
{
    // Values up to 0 mean no filter, 1 is the quick search, and from 2 on the saved filters
    // follow: 3 selects doc.filters[1]. A number past the last saved filter counts as none. The
    // pointer leads into the list and must not be kept across changes to it.
    const int active = local.activeFilter;
    if (active <= 0)
        return nullptr;
    if (active == 1)
        return &local.search;
    if (active - 2 < doc.filters.size())
        return &doc.filters[active - 2];
    return nullptr;
}

QString CDataFile::addSelectBackground(const QString &html, const QString &search, const QString &color)
{
    // An empty search text would match everywhere (and never move on).
    if (search.isEmpty())
        return html;
    const QString open = QStringLiteral("<span style=\"background-color: ") + color + QStringLiteral("\">");
    const QString close = QStringLiteral("</span>");

    QString result;
    result.reserve(html.size() + 64);
    const int n = html.size();
    int i = 0;
    // Each round copies one comment, one tag or one text run and moves i past it. Runs are
    // searched separately, so a match that spans a tag, like "abc" in "<b>ab</b>c", is not marked.
    while (i < n) {
        // Comments are handled before tags because "<!--" also counts as a tag start, and a ">"
        // inside the comment would end it too early. An unclosed comment takes the rest.
        if (html.midRef(i, 4) == QLatin1String("<!--")) {
            const int e = html.indexOf(QStringLiteral("-->"), i + 4);
            const int end = e < 0 ? n : e + 3;
            result += html.midRef(i, end - i);
            i = end;
            continue;
        }
        if (isTagStart(html, i)) {
            bool closing = false;
            const QString name = tagName(html, i, closing);
            int end = tagEnd(html, i);
            // Scripts, style sheets, titles and text areas hold no markup: a
            // span inside them would show as text or break the code.
            if (!closing
                && (name == QLatin1String("script") || name == QLatin1String("style")
                    || name == QLatin1String("title") || name == QLatin1String("textarea"))) {
                // Stops in front of the closing tag, which the next round copies as an ordinary
                // tag. Without a closing tag the rest of the text is copied unsearched.
                const int c = html.indexOf(QStringLiteral("</") + name, end, Qt::CaseInsensitive);
                end = c < 0 ? n : c;
            }
            result += html.midRef(i, end - i);
            i = end;
            continue;
        }
        // The character at i belongs to the text, since it starts no tag. Beginning at i + 1 makes
        // every round advance by at least one character.
        int j = i + 1;
        while (j < n && !isTagStart(html, j))
            ++j;
        highlightRun(html, i, j, search, open, close, result);
        i = j;
    }
    return result;
}

QString CDataFile::addFilterSelectBackground(const CDataFile *data, const QString &html, const QString &color)
{
    // Only the quick search (active filter 1) is highlighted, with the value of its first
    // condition; under a saved filter the HTML comes back unchanged.
    if (!data || data->local.activeFilter != 1 || data->local.search.conditions.isEmpty())
        return html;
    return addSelectBackground(html, data->local.search.conditions.first().value, color);
}

void CDataFile::storeTagFilterState()
{
    // One part per field, in field order, so the position in the list tells the field. Two fields,
    // the first filtered on a and b, the second off and without values, give
    // "true[|]a[,]b#false[|]".
    QStringList parts;
    parts.reserve(doc.fields.size());
    for (const sdtype &field : qAsConst(doc.fields)) {
        parts << (field.tagFilterOn ? QStringLiteral("true") : QStringLiteral("false"))
                     + QStringLiteral("[|]") + field.tagFilterValues.join(QStringLiteral("[,]"));
    }
    doc.properties[QStringLiteral("tagFilterEna")] =
        doc.tagFilterOn ? QStringLiteral("true") : QStringLiteral("false");
    doc.properties[QStringLiteral("filterEnaAndVal")] = parts.join(QLatin1Char('#'));
}
