/*
 * Turns a constant table of field descriptions into the field definitions that callers receive.
 * predefinedFields walks the table from top to bottom and builds one definition per row, so row
 * order is result order. Rows marked as having values pass their ID through catalogueValues, which
 * takes the standard list and adjusts it for two IDs. Nothing is cached: each call builds a new
 * vector.
 */
#include "collection/predefinedfields.h"

#include "collection/constructbasefile.h"

namespace {

struct sPredefined
{
    // Differs from title in two rows, "vloc" and "custom"; both strings are read as UTF-8.
    const char *longName;
    const char *title;
    const char *id;
    int type;
    bool hasValues;   // the list of the standard collection under the same ID
    bool currency;
};

// A row's ID also selects its value list, so changing the ID of a row with hasValues set changes
// which list is looked up.
const sPredefined kPredefined[] = {
    {"Publisher", "Publisher", "publ", CDataFile::DT_CATEGORY, false, false},
    {"R.Year", "R.Year", "date", CDataFile::DT_CATEGORY, true, false},
    {"ISBN / ID", "ISBN / ID", "id", CDataFile::DT_STRING, false, false},
    {"Status", "Status", "stat", CDataFile::DT_FIXEDCATEGORY, true, false},
    {"LoC", "LoC", "code1", CDataFile::DT_STRING, false, false},
    {"Dewey", "Dewey", "code2", CDataFile::DT_STRING, false, false},
    {"Quantity", "Quantity", "quantity", CDataFile::DT_INTEGER, false, false},
    {"Price", "Price", "price", CDataFile::DT_NUMBER, false, true},
    {"Est.Value", "Est.Value", "value", CDataFile::DT_NUMBER, false, true},
    {"Rating", "Rating", "rating", CDataFile::DT_RATING, false, false},
    {"My Rating", "My Rating", "myrating", CDataFile::DT_RATING, false, false},
    {"Time", "Time", "time", CDataFile::DT_TIME, false, false},
    {"Geo Location", "Geo Location", "gloc", CDataFile::DT_LOCATION, false, false},
    {"Formula", "Formula", "formula", CDataFile::DT_FORMULA, false, false},
    {"Format", "Format", "format", CDataFile::DT_CATEGORY, true, false},
    {"Subject", "Subject", "subj", CDataFile::DT_CATEGORY, true, false},
    {"Genre", "Genre", "genre", CDataFile::DT_TAGS, true, false},
    {"Series", "Series", "series", CDataFile::DT_CATEGORY, true, false},
    {"Volume", "Volume", "vol", CDataFile::DT_STRING, false, false},
    {"Location", "Location", "loc", CDataFile::DT_STRING, false, false},
    {"Virtual Location", "Virt.Loc.", "vloc", CDataFile::DT_TEXT, false, false},
    {"Edition", "Edition", "edition", CDataFile::DT_STRING, false, false},
    {"Pages", "Pages", "pages", CDataFile::DT_INTEGER, false, false},
    {"Language", "Language", "lang", CDataFile::DT_CATEGORY, true, false},
    {"Country", "Country", "country", CDataFile::DT_CATEGORY, true, false},
    {"Paper Size", "Paper Size", "psize", CDataFile::DT_CATEGORY, true, false},
    {"Rarity", "Rarity", "rar", CDataFile::DT_CATEGORY, true, false},
    {"Length", "Length", "length", CDataFile::DT_NUMBER, false, false},
    {"Condition", "Condition", "condition", CDataFile::DT_CATEGORY, true, false},
    {"Plot", "Plot", "plot", CDataFile::DT_TEXT, false, false},
    {"Notes", "Notes", "notes", CDataFile::DT_TEXT, false, false},
    {"Comments", "Comments", "comments", CDataFile::DT_TEXT, false, false},
    {"Links", "Links", "links", CDataFile::DT_TEXT, false, false},
    {"Custom Field", "Custom field", "custom", CDataFile::DT_STRING, false, false},
};

// The "stat" and "subj" cases are reached only while those rows keep hasValues set.
QVector<QString> catalogueValues(const QString &id)
{
    QVector<QString> values = standardValueList(id);
    if (id == QLatin1String("stat")) {
        values.append(QStringLiteral("Sold"));
    } else if (id == QLatin1String("subj")) {
        const int at = values.indexOf(QStringLiteral("Linguistics"));
        // Testing for above 0 rules out both a missing entry (-1) and a first one, so at - 1 is a
        // valid index. With "Geography" at 4 and "Linguistics" at 5, "History" goes in at 5 and
        // "Linguistics" moves to 6; if the two are not neighbours, the list stays as it was.
        if (at > 0 && values.at(at - 1) == QLatin1String("Geography"))
            values.insert(at, QStringLiteral("History"));
    }
    return values;
}

} // namespace

QVector<CDataFile::sdtype> predefinedFields()
{
    QVector<CDataFile::sdtype> fields;
    fields.reserve(int(sizeof(kPredefined) / sizeof(kPredefined[0])));
    for (const sPredefined &row : kPredefined) {
        // Made anew for each row, so a row without values can't inherit the list of the row
        // before.
        CDataFile::sdtype f;
        f.type = row.type;
        f.longName = QString::fromUtf8(row.longName);
        f.title = QString::fromUtf8(row.title);
        f.fieldId = QString::fromUtf8(row.id);
        if (row.hasValues)
            f.values = catalogueValues(f.fieldId);
        f.listPos = 0;
        f.listWidth = 120;
        f.listAvailable = 1;
        f.page = 0;
        // "price" and "length" are both DT_NUMBER, but only "price" gets 1 here.
        f.flags = row.currency ? 1 : 0;
        fields.append(f);
    }
    return fields;
}
