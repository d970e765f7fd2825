// Values as text: the display text of every field type, dates with open parts,
// "\u" escapes and styled HTML fragments.
#include "collection/datafile.h"

#include <QDate>
#include <QTime>

namespace {

// General rendering: six significant digits, "." as decimal point.
QString generalNumber(double v)
{
    // Precision is limited, so 1234567.0 comes out as "1.23457e+06" and 52.520008 as "52.52".
    return QString::number(v, 'g', 6);
}

// Number, Integer and Formula values, with the currency settings applied when
// the caller asks for them and the field is a currency amount.
QString amountText(const CDataFile::sDocSettings &s, bool currency, int flags, double number,
                   const int *integer)
{
    // A non-null integer wins over number, and it is written with all its digits rather than
    // rounded to six.
    const QString bare = integer ? QString::number(*integer) : generalNumber(number);
    // Bit 0 of the field's flags marks a currency amount. Without it, or when the caller passes
    // currency as false, neither the symbol nor the two-decimal format is applied.
    if (!currency || !(flags & 1))
        return bare;
    QString text;
    if (s.currencyPos == 1)
        text += s.currency;
    // The two-decimal form starts from the raw value, not from bare, so 1234567.5 gives
    // "1234567.50" and no exponent. With numberFormat 1 and currencyPos 2, the integer 5 becomes
    // "5.00" followed by the symbol; a position other than 1 or 2 shows no symbol.
    text += s.numberFormat == 1 ? QString::number(integer ? double(*integer) : number, 'f', 2) : bare;
    if (s.currencyPos == 2)
        text += s.currency;
    return text;
}

// "John Smith" -> "Smith John"; three words or more: third, first, second.
QString reorderName(const QString &name)
{
    // simplified() trims the ends and collapses inner whitespace, so doubled blanks can't produce
    // empty words that would upset the count.
    const QStringList words = name.simplified().split(QLatin1Char(' '));
    if (words.size() == 2)
        return words.at(1) + QLatin1Char(' ') + words.at(0);
    if (words.size() >= 3)
        return words.at(2) + QLatin1Char(' ') + words.at(0) + QLatin1Char(' ') + words.at(1);
    return words.value(0);
}

// Checks each character itself because toUInt with base 16 is more lenient: it would also take a
// prefixed form such as "0x1F".
bool isFourHexDigits(const QString &s)
{
    if (s.size() != 4)
        return false;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}

} // namespace

// Picks the text form by the field's declared type, then asks the value for the matching kind. ok
// reports whether the kind fitted, not whether there is text: an invalid date or an empty tag set
// gives an empty string with ok true, while a value of another kind gives an empty string with ok
// false.
QString CDataFile::fieldToText(const slinedata *item, int field, bool currency, bool *ok) const
{
    if (ok)
        *ok = false;
    // Positions come from files, stale structures and searches kept across
    // collections: anything that does not fit gives an empty text.
    if (!item || field < 0 || field >= doc.fields.size() || field >= item->values.size())
        return QString();
    const sdtype &def = doc.fields.at(field);
    const CFieldValue &v = item->values.at(field);

    QString text;
    bool fits = true;
    switch (def.type) {
    case DT_NUMBER:
        if (const double *d = v.number())
            text = amountText(doc.docSettings, currency, def.flags, *d, nullptr);
        else
            fits = false;
        break;
    case DT_INTEGER:
        if (const int *i = v.integer())
            text = amountText(doc.docSettings, currency, def.flags, 0.0, i);
        else
            fits = false;
        break;
    case DT_FORMULA:
        if (const SDTFormula *f = v.formula())
            text = amountText(doc.docSettings, currency, def.flags, f->number, nullptr);
        else
            fits = false;
        break;
    case DT_DATE:
        if (const int *i = v.integer()) {
            // A date is packed into one int: year from bit 16 up, month in bits 8 to 15, day in
            // bits 0 to 7. 0x07D00101 is 2000, 1, 1. A zero month or day makes the QDate invalid,
            // which leaves the text empty.
            const QDate date(*i >> 16, (*i >> 8) & 0xff, *i & 0xff);
            if (date.isValid())
                text = date.toString(doc.docSettings.dateFormat);
        } else {
            fits = false;
        }
        break;
    case DT_STRING:
    case DT_TEXT:
    case DT_CATEGORY:
    case DT_FIXEDCATEGORY:
        if (const QString *s = v.text())
            text = *s;
        else
            fits = false;
        break;
    // These types have no text form, so an empty result counts as fitting whatever the value
    // holds.
    case DT_NONE:
    case DT_RESERVED:
    case DT_IMAGELIST:
    case DT_ICON:
        break;
    case DT_TAGS:
        if (const SDTCategorySet *set = v.categorySet()) {
            for (const int index : set->indexes) {
                // Tags are stored as positions in the field's own value list; positions outside it
                // are skipped. Each name brings its separator along, so indexes 0 and 2 of A, B, C
                // give "A; C; ".
                if (index >= 0 && index < def.values.size())
                    text += def.values.at(index) + QStringLiteral("; ");
            }
        } else {
            fits = false;
        }
        break;
    case DT_RATING:
        if (const int *i = v.integer()) {
            // A damaged file may hold any int: keep the star row bounded.
            if (*i > 0)
                text = QString(qMin(*i, 1000), QChar(0x2605));
        } else {
            fits = false;
        }
        break;
    case DT_AUTHORS:
        if (const SDTStringList *list = v.stringList()) {
            // Only the exact text "true" turns reordering on; a missing property leaves the names
            // as stored.
            const bool reorder = doc.properties.value(QStringLiteral("rew_author_name")) == QLatin1String("true");
            QStringList names;
            names.reserve(list->names.size());
            for (const QString &name : list->names)
                names.append(reorder ? reorderName(name) : name);
            // simplified() runs on the joined text, so whitespace inside names is collapsed even
            // when they are not reordered.
            text = names.join(QStringLiteral("; ")).simplified();
        } else {
            fits = false;
        }
        break;
    case DT_LOCATION:
        if (const SDTLocation *loc = v.location())
            text = generalNumber(loc->latitude) + QStringLiteral("; ") + generalNumber(loc->longitude);
        else
            fits = false;
        break;
    case DT_TIME:
        if (const int *i = v.integer()) {
            // Packed like a date: hour, minute, second, so 0x000E1E00 shows as "14:30". The
            // seconds are not shown, but an out-of-range second still makes the time invalid and
            // the text empty.
            const QTime time(*i >> 16, (*i >> 8) & 0xff, *i & 0xff);
            if (time.isValid())
                text = time.toString(QStringLiteral("HH:mm"));
        } else {
            fits = false;
        }
        break;
    default:
        fits = false;
        break;
    }
    if (ok)
        *ok = fits;
    return text;
}

// Takes the parts separately, so a date with unknown parts can be shown, which QDate could not
// hold. A zero part prints as "-": year 2020, month 5, day 0 with "DD/MM/YYYY" gives "-/05/2020".
// The mask is case-insensitive, and one without exactly three pieces falls back to YYYY/MM/DD.
QString CDataFile::dateToString(int year, int month, int day, const QString &mask)
{
    QStringList pieces = mask.toUpper().split(QLatin1Char('/'));
    if (pieces.size() != 3)
        pieces = QStringList{QStringLiteral("YYYY"), QStringLiteral("MM"), QStringLiteral("DD")};

    QString text;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (piece.size() != 2 && piece.size() != 4)
            continue;
        if (i > 0)
            text += QLatin1Char('/');
        if (piece == QLatin1String("YYYY")) {
            if (year == 0) {
                text += QLatin1Char('-');
            } else {
                if (year < 0)
                    text += QLatin1Char('-');
                // The sign is written beforehand so that the padding counts digits only: -44 gives
                // "-0044". Widening to qint64 keeps qAbs from overflowing on the smallest int.
                text += QStringLiteral("%1").arg(qAbs(qint64(year)), 4, 10, QLatin1Char('0'));
            }
        } else if (piece == QLatin1String("MM") || piece == QLatin1String("DD")) {
            const int part = piece == QLatin1String("MM") ? month : day;
            if (part == 0)
                text += QLatin1Char('-');
            else
                text += QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
        }
    }
    return text;
}

QString CDataFile::utf16ToString(const QString &text)
{
    QString s = text;
    int from = 0;
    for (;;) {
        const int pos = s.indexOf(QStringLiteral("\\u"), from, Qt::CaseSensitive);
        if (pos < 0)
            break;
        const QString taken = s.mid(pos, 6);
        const QString digits = taken.right(4);
        // At the end of the text, taken may be shorter than six characters. Its last four then
        // include the "u" or are too few, so the hex check fails and the cut-off escape becomes
        // U+0000, as does one with wrong digits.
        const ushort code = isFourHexDigits(digits) ? ushort(digits.toUInt(nullptr, 16)) : 0;
        s.replace(pos, taken.size(), QChar(code));
        // The new character may form an escape with the one before it or with
        // the text after it; everything before that is free of escapes.
        from = qMax(0, pos - 1);
    }
    return s;
}

QString CDataFile::styleToHtml(const QString &text, const QFont &font, const QColor &color, int align)
{
    // align is compared as a whole value, not as a bit mask; anything but 1, 2 or 4 leaves the
    // attribute empty.
    QString html = QStringLiteral("<div align=\"");
    if (align == 1)
        html += QStringLiteral("left");
    else if (align == 2)
        html += QStringLiteral("right");
    else if (align == 4)
        html += QStringLiteral("center");
    html += QStringLiteral("\"><font color=\"");
    html += color.name();
    html += QStringLiteral("\" style=\"font-size: ");
    // A QFont sized in pixels reports a point size of -1, hence the second test.
    if (font.pointSize() > 0)
        html += QString::number(font.pointSize()) + QStringLiteral("pt;");
    else if (font.pixelSize() > 0)
        html += QString::number(font.pixelSize()) + QStringLiteral("px;");
    html += QStringLiteral(" font-family='");
    html += font.family();
    html += QStringLiteral("'\">");

    // Any weight above Normal counts as bold, including the medium ones, and oblique counts as
    // italic below.
    const bool bold = font.weight() > QFont::Normal;
    const bool italic = font.style() != QFont::StyleNormal;
    const bool underline = font.underline();
    if (bold)
        html += QStringLiteral("<b>");
    if (italic)
        html += QStringLiteral("<i>");
    if (underline)
        html += QStringLiteral("<u>");
    // Values are plain text: escape them so "<", ">" and "&" show as typed.
    html += text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (bold)
        html += QStringLiteral("</b>");
    if (italic)
        html += QStringLiteral("</i>");
    if (underline)
        html += QStringLiteral("</u>");
    html += QStringLiteral("</font></div>");
    return html;
}
