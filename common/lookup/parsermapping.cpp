/*
 * Keeps the assignment of parser labels to collection fields as text and brings it up to date
 * whenever it is read. load ties the steps together: it seeds the updater's property, parses the
 * stored text, reconciles it with the declared labels, marks the rows to hide and blanks field IDs
 * that do not fit; store writes rows back. Only declaredRows may run a script, and a process-wide
 * cache keyed by parser text and folder, held without a lock, spares repeated runs. Label names
 * act as keys in several tables here, so renaming one means changing them together.
 */
#include "lookup/parsermapping.h"

#include <QStringList>

#include "collection/datafile.h"
#include "lookup/script.h"
#include "settings/appsettings.h"

namespace {

const QString entrySeparator = QStringLiteral("[#]");
const QString pieceSeparator = QStringLiteral("[,]");
const QString newScript = QStringLiteral("NEW_SCRIPT");

// Labels whose setter name is not "set" + the label's words.
struct SetterException
{
    const char *label;
    const char *call;
};
const SetterException setterExceptions[] = {
    {"Authors", "PTools.setAddAuthor"},     {"Language", "PTools.setLang"},
    {"ISBN / ID", "PTools.setIsbn"},        {"Description", "PTools.setDescr"},
    {"Composition", "PTools.setCompositions"},
};

// For a parser text without NEW_SCRIPT, a label that is missing here gets no call text, and
// markHidden then hides its row unless it names that label as an exception.
const char *const setterLabels[] = {
    "Format", "Rating", "Authors", "Pages", "Publisher", "Edition", "Year", "Date", "Language",
    "ISBN / ID", "Description", "Price", "Country", "Weight", "Size", "Code", "Series",
    "Perforations", "Denomination", "Color", "Emission", "Printing", "Print run", "Face value",
    "Themes", "Issued on", "Last issue date", "Distribution", "Composition", "Mintage", "Subject",
    "Edge Variety", "Composition Details", "Variants", "Usage", "Use", "Parts", "Minifigures",
    "Location", "Artist", "Subtype", "Type", "Rarity", "Set", "Game", "Number", "Company",
    "Manufacturer", "Brand", "Beverage", "Product Line",
};

dataType row(int type, const char *label, const char *fieldId)
{
    dataType d;
    d.type = type;
    d.name = QString::fromLatin1(label);
    d.idName = QString::fromLatin1(fieldId);
    return d;
}

// Returned by reference so that setBundleFolder can assign to it; empty means that no override is
// set.
QString &bundleFolderOverride()
{
    static QString folder;
    return folder;
}

// The declared labels of the last parser text that named "NEW_SCRIPT".
struct DeclaredCache
{
    // Tells a cached empty list apart from no cache at all, since a bundle may declare nothing.
    bool valid = false;
    QString parserText;
    QString folder;
    QList<dataType> rows;
    int reads = 0;
};
DeclaredCache &declaredCache()
{
    static DeclaredCache cache;
    return cache;
}

QString bundleFolder()
{
    if (!bundleFolderOverride().isEmpty())
        return bundleFolderOverride();
    const CAppSettings settings;
    return settings.userFolder + QStringLiteral("/OstrelPK/");
}

} // namespace

QString CParserMapping::bundleFolderPath()
{
    return bundleFolder();
}

QString CParserMapping::addKey()
{
    return QStringLiteral("parserSetting");
}

QString CParserMapping::updaterKey()
{
    return QStringLiteral("parserUpdaterSetting");
}

// The third value is only a proposed field ID; load blanks it when the collection has no suitable
// field. The order counts too, because reconcile inserts a new label at its position in this list.
QList<dataType> CParserMapping::builtInRows()
{
    return {row(2, "Title", "title"),        row(3, "Image", "images"),
            row(0, "Rating", "rating"),      row(0, "Price", "price"),
            row(2, "Description", "plot"),   row(2, "Language", "lang"),
            row(2, "Edition", "edition"),    row(2, "Authors", "authors"),
            row(2, "Format", "format"),      row(0, "ISBN / ID", "id"),
            row(0, "Year", "date"),          row(2, "Publisher", "publ"),
            row(0, "Pages", "pages"),        row(2, "Series", "series"),
            row(2, "Links", "links"),        row(2, "Input Title", "inputtitle"),
            row(0, "Input Code", "inputcode")};
}

QList<dataType> CParserMapping::parseStored(const QString &text)
{
    QList<dataType> rows;
    if (text.isEmpty())
        return rows;
    const QStringList entries = text.split(entrySeparator);
    for (const QString &entry : entries) {
        const QStringList pieces = entry.split(pieceSeparator);
        // split keeps empty pieces, so "2[,]Title[,]" still has three and survives as a row
        // without a field, while "2[,]Title" is dropped.
        if (pieces.size() != 3)
            continue;
        dataType d;
        d.type = pieces.at(0).toInt();   // 0 when it is no number
        d.name = pieces.at(1);
        d.idName = pieces.at(2);
        rows.append(d);
    }
    return rows;
}

// Nothing is escaped, so labels and IDs must pass isStorableLabel beforehand. The hidden state is
// not written; load works it out again from the parser text.
QString CParserMapping::storedForm(const QList<dataType> &rows)
{
    QStringList entries;
    for (const dataType &d : rows)
        entries.append(QString::number(d.type) + pieceSeparator + d.name + pieceSeparator + d.idName);
    return entries.join(entrySeparator);
}

// Works on its own copy of the rows. Stored labels that are not declared stay, with their fields.
// Example: a stored "Price" of type 0 against a declared "Price" of type 2 is removed, and the
// declared row takes its place with its proposed field.
QList<dataType> CParserMapping::reconcile(QList<dataType> rows, const QList<dataType> &declared)
{
    for (int c = 0; c < declared.size(); ++c) {
        const dataType &d = declared.at(c);
        bool found = false;
        bool again = true;
        while (again) {
            again = false;
            found = false;
            for (int i = 0; i < rows.size(); ++i) {
                if (rows.at(i).name != d.name)
                    continue;
                if (!found) {
                    if (rows.at(i).type != d.type) {
                        // The label changed its type: the stored choice no
                        // longer fits; look again without it.
                        rows.removeAt(i);
                        // Scans again from the first row, since another row may carry the same
                        // label with the right type. Each repeat has removed a row, so the loop
                        // ends.
                        again = true;
                        break;
                    }
                    found = true;
                } else if (rows.at(i).type == d.type) {
                    // The first fitting row wins and its repeats go. Stepping i back makes up for
                    // the rows that moved down, so none is skipped.
                    rows.removeAt(i--);
                }
            }
        }
        if (!found) {
            // A new label goes where the parser lists it, or to the end when the list is still too
            // short for that position.
            if (c < rows.size())
                rows.insert(c, d);
            else
                rows.append(d);
        }
    }
    return rows;
}

void CParserMapping::markHidden(QList<dataType> &rows, const QString &parserText)
{
    // Without a parser text there is nothing to judge by, so the rows keep the state they came
    // with.
    if (parserText.isEmpty())
        return;
    const bool declares = parserText.contains(newScript);
    for (dataType &d : rows) {
        QString key;
        // A parser with its own labels must name them between semicolons, such as ";Price;";
        // otherwise the text is searched for the label's setter call, such as "PTools.setPrice".
        if (declares)
            key = parserText.contains(QLatin1Char(';') + d.name + QLatin1Char(';')) ? d.name : QString();
        else
            key = callText(d.name);
        bool shown = !key.isEmpty() && parserText.contains(key);
        if (d.name == QLatin1String("Links") || d.name == QLatin1String("Image")
            || d.name == QLatin1String("Title"))
            shown = true;
        // callText knows no setter for these two, so without this line they would be hidden for
        // each parser that relies on the built-in labels.
        if (!declares && (d.name == QLatin1String("Input Code") || d.name == QLatin1String("Input Title")))
            shown = true;
        d.isHide = !shown;
    }
}

QString CParserMapping::callText(const QString &label)
{
    // The exceptions come first because their labels also stand in setterLabels, where "Authors"
    // would turn into "PTools.setAuthors".
    for (const SetterException &e : setterExceptions) {
        if (label == QLatin1String(e.label))
            return QString::fromLatin1(e.call);
    }
    for (const char *known : setterLabels) {
        if (label != QLatin1String(known))
            continue;
        QString name = QStringLiteral("PTools.set");
        const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only the first letter of each word is raised and the blanks vanish: "Print run" gives
        // "PTools.setPrintRun".
        for (const QString &word : words)
            name += word.left(1).toUpper() + word.mid(1);
        return name;
    }
    return QString();
}

QVector<int> CParserMapping::offeredTypes(int rowType)
{
    switch (rowType) {
    case 0:
        return {CDataFile::DT_NUMBER, CDataFile::DT_INTEGER, CDataFile::DT_DATE, CDataFile::DT_STRING,
                CDataFile::DT_TEXT, CDataFile::DT_CATEGORY, CDataFile::DT_RATING, CDataFile::DT_AUTHORS};
    case 2:
        // A tags field takes the entries of its own list that the text names.
        return {CDataFile::DT_DATE, CDataFile::DT_STRING, CDataFile::DT_TEXT, CDataFile::DT_CATEGORY,
                CDataFile::DT_AUTHORS, CDataFile::DT_TAGS};
    case 3:
        return {CDataFile::DT_IMAGELIST};
    // An unknown row type is offered no field, so offeredFieldId blanks whatever ID such a row
    // carries.
    default:
        return {};
    }
}

bool CParserMapping::isStorableLabel(const QString &label)
{
    return !label.contains(entrySeparator) && !label.contains(pieceSeparator);
}

QList<dataType> CParserMapping::declaredRows(const QString &parserText)
{
    if (!parserText.contains(newScript))
        return builtInRows();
    DeclaredCache &cache = declaredCache();
    const QString folder = bundleFolder();
    // The folder is compared as well, because the same parser text can declare other labels once
    // the bundle is read from elsewhere.
    if (cache.valid && cache.parserText == parserText && cache.folder == folder)
        return cache.rows;

    QList<dataType> rows;
    const scriptStruct bundle = Script::loadParsers(folder);
    if (!bundle.sections.isEmpty()) {
        Script runner;
        runner.setScript(bundle);
        const QList<dataType> declared = runner.getFieldSetTmp();
        // A label holding a separator would cut the stored mapping apart.
        for (const dataType &d : declared) {
            if (isStorableLabel(d.name) && isStorableLabel(d.idName))
                rows.append(d);
        }
    }
    // An empty outcome is cached like any other, so a bundle without sections is not loaded again
    // on every call.
    ++cache.reads;
    cache.valid = true;
    cache.parserText = parserText;
    cache.folder = folder;
    cache.rows = rows;
    return rows;
}

QString CParserMapping::offeredFieldId(const CDataFile *file, int rowType, const QString &fieldId)
{
    if (!file || fieldId.isEmpty())
        return QString("");
    // The field must exist and also suit the row: an image row (type 3) that points at a text
    // field gets the empty ID.
    const QVector<int> offered = offeredTypes(rowType);
    for (const CDataFile::sdtype &field : file->doc.fields) {
        if (field.fieldId == fieldId && offered.contains(field.type))
            return fieldId;
    }
    return QString("");
}

// file must not be null. Reading can change it, as the first updater read writes the copied
// mapping into its properties.
QList<dataType> CParserMapping::load(CDataFile *file, const QString &parserText, bool updater)
{
    QMap<QString, QString> &properties = file->doc.properties;
    // Copies only while the updater's property is missing or empty; from then on the two mappings
    // change independently.
    if (updater && properties.value(updaterKey()).isEmpty())
        properties.insert(updaterKey(), properties.value(addKey()));
    QList<dataType> rows = reconcile(parseStored(properties.value(propertyKey(updater))),
                                     declaredRows(parserText));
    markHidden(rows, parserText);
    // Runs after reconcile so that proposed IDs are checked too: "plot" becomes empty in a
    // collection without such a field.
    for (dataType &d : rows)
        d.idName = offeredFieldId(file, d.type, d.idName);
    return rows;
}

// IDs that load blanked are written back blank, so the earlier choice is gone from the property
// afterwards.
void CParserMapping::store(CDataFile *file, const QList<dataType> &rows, bool updater)
{
    file->doc.properties.insert(propertyKey(updater), storedForm(rows));
}

void CParserMapping::setBundleFolder(const QString &folder)
{
    bundleFolderOverride() = folder;
    // Forces a fresh read even when the folder is the same, as the bundle in it may have changed;
    // the read count goes on.
    declaredCache().valid = false;
}

int CParserMapping::bundleReads()
{
    return declaredCache().reads;
}
