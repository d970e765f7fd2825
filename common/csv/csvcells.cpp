/*
 * Turns the values of a data file's fields into CSV cell text and reads such text back into them.
 * cellText and setFromText are the two directions: both check the field position, then choose by
 * the field's type, and they share the number helpers and the packed integer layouts of dates and
 * times. Lists travel as parts separated by semicolons. A change to the form one of them writes or
 * reads has to be matched in the other, or exported cells no longer read back.
 */
#include "csv/csvcells.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace {

// A run of blanks collapsed, the ends trimmed.
QStringList cleanParts(const QString &text)
{
    // Empty parts are kept: "a;  b c;" gives "a", "b c" and "". The callers decide what an empty
    // part means.
    QStringList parts;
    for (const QString &part : text.split(QLatin1Char(';')))
        parts.append(part.simplified());
    return parts;
}

// The characters a signed decimal number with exponent may hold, "," read
// as the decimal point; everything else (currency signs, blanks) dropped.
QString numberCharacters(const QString &text)
{
    // "12,50 $" becomes "12.50". The test for codes below 128 is needed because isDigit also
    // accepts the digits of other scripts, which the C locale parse would not read.
    QString kept;
    kept.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.isDigit() && ch.unicode() < 128)
            kept.append(ch);
        else if (ch == QLatin1Char('.') || ch == QLatin1Char(','))
            kept.append(QLatin1Char('.'));
        else if (ch == QLatin1Char('-') || ch == QLatin1Char('+') || ch == QLatin1Char('e')
                 || ch == QLatin1Char('E'))
            kept.append(ch);
    }
    return kept;
}

// One part of a date: a decimal int (sign allowed), 0 when it is none.
int datePart(const QString &text, int low, int high)
{
    // The bounds keep a part inside the bits it is later packed into: with 0 to 255, "300" gives
    // 255, while "x" or a number too large for an int gives 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    return qBound(low, value, high);
}

}

QString CCsvCells::quoted(const QString &text)
{
    // Quotes inside the text are doubled, so a"b becomes "a""b". The outer quotes go on last, or
    // they would be doubled too.
    QString cell = text;
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

QString CCsvCells::numberText(double value)
{
    // Shortest form means the fewest digits that still read back as the same double, so 0.1 stays
    // "0.1". The decimal point is a dot whatever the system locale, and an exponent such as in
    // "1e+20" survives numberCharacters.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double CCsvCells::readNumber(const QString &text)
{
    // Text without a usable number, an empty cell included, reads as 0, and so does one beyond the
    // range of a double such as "1e999".
    bool ok = false;
    const double value = QLocale::c().toDouble(numberCharacters(text), &ok);
    if (!ok || !std::isfinite(value))
        return 0.0;
    return value;
}

QString CCsvCells::cellText(const CDataFile *data, const CDataFile::slinedata *item, int field,
                            RatingMarks marks)
{
    // Both sizes are checked because an item's values are a list apart from the document's fields
    // and may be shorter.
    if (!data || !item || field < 0 || field >= data->doc.fields.size()
        || field >= item->values.size())
        return QString();
    const CDataFile::sdtype &def = data->doc.fields.at(field);
    const CFieldValue &value = item->values.at(field);
    switch (def.type) {
    case CDataFile::DT_NUMBER:
        if (const double *number = value.number())
            return numberText(*number);
        return QString();
    case CDataFile::DT_INTEGER:
        if (const int *number = value.integer())
            return QString::number(*number);
        return QString();
    case CDataFile::DT_DATE:
        // The year sits in the upper 16 bits, the month and the day in one byte each. The right
        // shift keeps the sign, so a negative year comes back as it was stored.
        if (const int *date = value.integer())
            return CDataFile::dateToString(*date >> 16, (*date >> 8) & 0xff, *date & 0xff,
                                           data->doc.docSettings.dateFormat);
        return QString();
    case CDataFile::DT_RATING:
        if (const int *rating = value.integer()) {
            // One mark per point, so 3 gives three marks. The cap of 1000 bounds the cell's length
            // whatever number is stored, and 0 or less gives an empty cell.
            if (*rating > 0)
                return QString(qMin(*rating, 1000),
                               marks == Stars ? QChar(0x2605) : QChar(QLatin1Char('*')));
        }
        return QString();
    case CDataFile::DT_AUTHORS:
        if (const SDTStringList *names = value.stringList())
            return names->names.join(QStringLiteral("; "));
        return QString();
    case CDataFile::DT_LOCATION:
        if (const SDTLocation *location = value.location())
            return numberText(location->latitude) + QStringLiteral("; ")
                   + numberText(location->longitude);
        return QString();
    case CDataFile::DT_TIME:
        // Packed like a date: hour << 16, minute << 8, second. 14:05:30 is 917504 + 1280 + 30 =
        // 918814. Numbers that form no time of day give an empty cell, and the seconds are written
        // only when they are not 0.
        if (const int *time = value.integer()) {
            const QTime t(*time >> 16, (*time >> 8) & 0xff, *time & 0xff);
            if (!t.isValid())
                return QString();
            return t.toString(t.second() ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
        }
        return QString();
    case CDataFile::DT_IMAGELIST:
    case CDataFile::DT_ICON:
    case CDataFile::DT_NONE:
    case CDataFile::DT_RESERVED:
        return QString();
    default:
        // Text types, Tags and Formula read as the list shows them.
        return data->fieldToText(item, field, false);
    }
}

// Changes the item's value in place. Tags and authors are added to what the value already holds,
// so reading a cell twice adds them twice; the other types read here are overwritten. Numbers,
// integers and times that cannot be read become 0, while a date without three parts or a location
// without two readable numbers keeps its old value. left, which may be null, collects the tag
// texts that match no defined value.
void CCsvCells::setFromText(CDataFile *data, CDataFile::slinedata *item, int field,
                            const QString &text, CPersonIndex *persons, QStringList *left)
{
    if (!data || !item || field < 0 || field >= data->doc.fields.size()
        || field >= item->values.size())
        return;
    const CDataFile::sdtype &def = data->doc.fields.at(field);
    CFieldValue &value = item->values[field];
    switch (def.type) {
    case CDataFile::DT_NUMBER:
        if (double *number = value.number())
            *number = readNumber(text);
        break;
    case CDataFile::DT_INTEGER:
        if (int *number = value.integer()) {
            // Nothing is rounded: "12 $" reads as 12, but "1,5" becomes "1.5", which is no int and
            // gives 0.
            bool ok = false;
            const int read = numberCharacters(text).toInt(&ok);
            *number = ok ? read : 0;
        }
        break;
    case CDataFile::DT_DATE:
        if (int *date = value.integer()) {
            // The format tells which part is which: under "DD/MM/YYYY", "09/03/2024" is 9 March
            // 2024. Both must split into exactly three parts at the slashes.
            const QStringList parts = text.split(QLatin1Char('/'));
            const QStringList format
                = data->doc.docSettings.dateFormat.toUpper().split(QLatin1Char('/'));
            if (parts.size() != 3 || format.size() != 3)
                break;
            // A part the format does not name stays 0. The year is shifted as unsigned because
            // shifting a negative int left is undefined before C++20. 9 March 2024 packs to
            // 132644864 + 768 + 9 = 132645641, and the largest parts allowed, 32767, 255 and 255,
            // give exactly the largest int.
            int year = 0, month = 0, day = 0;
            for (int i = 0; i < 3; ++i) {
                if (format.at(i) == QLatin1String("YYYY"))
                    year = datePart(parts.at(i), -32768, 32767);
                else if (format.at(i) == QLatin1String("MM"))
                    month = datePart(parts.at(i), 0, 255);
                else if (format.at(i) == QLatin1String("DD"))
                    day = datePart(parts.at(i), 0, 255);
            }
            *date = int(quint32(year) << 16) + (month << 8) + day;
        }
        break;
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        if (QString *string = value.text())
            *string = text;
        break;
    case CDataFile::DT_TAGS:
        if (SDTCategorySet *set = value.categorySet()) {
            for (const QString &part : cleanParts(text)) {
                bool taken = false;
                for (int i = 0; i < def.values.size() && !taken; ++i) {
                    // Texts of other lengths never compare equal, letter
                    // case aside: the length check spares most compares.
                    if (def.values.at(i).size() == part.size()
                        && def.values.at(i).compare(part, Qt::CaseInsensitive) == 0) {
                        // The set stores positions in def.values, not texts. The first match ends
                        // the search, so of two values differing only in letter case the earlier
                        // one is taken.
                        set->indexes.append(i);
                        taken = true;
                    }
                }
                // An empty part ("a;;b", the exported "; " at the end) is no value.
                if (!taken && left && !part.isEmpty())
                    left->append(part);
            }
        }
        break;
    case CDataFile::DT_RATING:
        if (int *rating = value.integer()) {
            // Accepts a number or a row of marks: "4" gives 4, while "* * *" is no int and gives
            // 3, its length without blanks. Which mark is used does not matter, so both forms
            // cellText writes read back, and an empty cell gives 0.
            bool ok = false;
            const int read = text.toInt(&ok);
            // Made once: a pattern per cell costs more than the rest of the item.
            static const QRegularExpression blanks(QStringLiteral("\\s"));
            *rating = ok ? read : QString(text).remove(blanks).size();
        }
        break;
    // Icons and reserved fields get a fixed value whatever the text says, as cellText writes an
    // empty cell for both.
    case CDataFile::DT_ICON:
        if (SDTIcon *icon = value.icon())
            icon->pictureId = 0;
        break;
    case CDataFile::DT_RESERVED:
        if (int *reserved = value.integer())
            *reserved = -1;
        break;
    case CDataFile::DT_AUTHORS:
        if (SDTStringList *names = value.stringList()) {
            for (const QString &part : cleanParts(text)) {
                // An empty part ("a;;b", a trailing ";") names nobody.
                if (!part.isEmpty())
                    names->names.append(data->addPerson(part, persons));
            }
        }
        break;
    case CDataFile::DT_LOCATION:
        if (SDTLocation *location = value.location()) {
            // Other characters become blanks instead of being dropped, which keeps the two numbers
            // apart: "48.2; 16.37" splits into 48.2 and 16.37, where dropping would join them. A
            // comma therefore separates here and is no decimal point.
            QString kept;
            for (const QChar ch : text) {
                const bool numeric = (ch.isDigit() && ch.unicode() < 128) || ch == QLatin1Char('.')
                                     || ch == QLatin1Char('-') || ch == QLatin1Char('+')
                                     || ch == QLatin1Char('e') || ch == QLatin1Char('E');
                kept.append(numeric ? ch : QChar(QLatin1Char(' ')));
            }
            const QStringList parts = kept.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() < 2)
                break;
            bool latOk = false, lonOk = false;
            const double latitude = QLocale::c().toDouble(parts.at(0), &latOk);
            const double longitude = QLocale::c().toDouble(parts.at(1), &lonOk);
            // Both numbers must be good before either is stored, so a location never mixes a new
            // latitude with an old longitude.
            if (latOk && lonOk && std::isfinite(latitude) && std::isfinite(longitude)) {
                location->latitude = latitude;
                location->longitude = longitude;
            }
        }
        break;
    case CDataFile::DT_TIME:
        if (int *time = value.integer()) {
            // The longer form is tried first, then the one without seconds, matching the two forms
            // cellText writes. Text that fits neither gives 0, the same value as midnight.
            QTime t = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm"));
            *time = t.isValid() ? (t.hour() << 16) + (t.minute() << 8) + t.second() : 0;
        }
        break;
    default:
        // Formula, separators and Image List (pictures) are not read here.
        break;
    }
}
