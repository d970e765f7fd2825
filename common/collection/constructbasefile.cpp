/*
 * Turns a CDataFile into a fresh standard collection by copying constant tables into its document.
 * The field ID text ties the tables together: the same ID selects a field's row, its value list
 * and its place in the item preview. constructBaseFile is where these meet: it clears the
 * document, adds the pages and fields, builds the default line from them, then sets the preview
 * places and the starting values. The value list and preview lookups keep no state and can also be
 * called alone with an ID. Positions in the tables matter, because values refer to list entries by
 * index and the default line is addressed by field index.
 */
#include "collection/constructbasefile.h"

#include <QIcon>

#include "collection/datafile.h"
#include "collection/gridcells.h"
#include "platform/systemsources.h"

namespace {

// One field of the standard collection. Positions and sizes are (x, y) and
// (width, height) in 8-pixel cells; the value list comes by field ID.
struct sStandardField
{
    // The key that kPlaces, standardValueList and indexByFieldID look a field up by. The match is
    // exact and case-sensitive, so a changed ID has to change in all of those places together.
    const char *id;
    const char *title;
    int type;
    // Counts from one: 1 and 2 stand for the two pages constructBaseFile appends, in that order.
    // Only "thumb" has 0, and its positions and sizes are all zero as well.
    int page;
    // In the rows with a layout, the editor starts at the label's x and directly under it. For
    // "publ" the label is at (1, 8) and 2 cells high, so the editor is at (1, 10). Moving one
    // means moving the other.
    int titleAt[2];
    int titleSize[2];
    int editorAt[2];
    int editorSize[2];
    // Nonzero for six rows only: "thumb" 1, "title" 2, "authors" 3, "date" 4, "format" 5 and
    // "rating" 7.
    int listPos;
    int listWidth;
    // Ends up in the field's listAvailable, not in a position; the position is listPos.
    int column;
    int flags;
    // Ends up in previewStyle. It has nothing to do with the field whose ID is "format".
    int format;
};

// Row order becomes the order of doc.fields, and so the index of each field's value in the default
// line: "stat" is row 6 and "quantity" row 31, counted from 0. Code below finds both by ID, so
// rows can be added without adjusting numbers there.
const sStandardField kFields[] = {
    {"title", "Title", 3, 1, {1, 1}, {80, 2}, {1, 3}, {80, 4}, 2, 250, 1, 0, 0x0001},
    {"thumb", "Thumbnail", 11, 0, {0, 0}, {0, 0}, {0, 0}, {0, 0}, 1, 70, 0, 0, 0},
    {"images", "Images", 6, 1, {1, 48}, {40, 2}, {1, 50}, {80, 16}, 0, 130, 3, 0, 0x0001},
    {"publ", "Publisher", 7, 1, {1, 8}, {40, 2}, {1, 10}, {40, 3}, 0, 80, 1, 0, 0},
    {"date", "R.Year", 7, 1, {43, 8}, {18, 2}, {43, 10}, {18, 3}, 4, 60, 1, 0, 0},
    {"id", "ISBN / ID", 3, 1, {62, 8}, {19, 2}, {62, 10}, {19, 3}, 0, 80, 1, 0, 0x8001},
    {"stat", "Status", 8, 1, {1, 42}, {20, 2}, {1, 44}, {20, 3}, 0, 100, 1, 0, 0},
    {"code1", "LoC", 3, 1, {62, 14}, {19, 2}, {62, 16}, {19, 3}, 0, 80, 1, 0, 0},
    {"rating", "Rating", 10, 1, {22, 42}, {19, 2}, {22, 44}, {19, 3}, 7, 65, 1, 0, 0},
    {"format", "Format", 7, 1, {1, 14}, {40, 2}, {1, 16}, {40, 3}, 5, 80, 1, 0, 0},
    {"subj", "Subject", 9, 1, {66, 20}, {15, 2}, {66, 22}, {15, 21}, 0, 120, 1, 0, 0},
    {"genre", "Genre", 9, 1, {43, 20}, {22, 2}, {43, 22}, {22, 21}, 0, 100, 1, 0, 0},
    {"series", "Series", 7, 1, {1, 20}, {27, 2}, {1, 22}, {27, 3}, 0, 80, 1, 0, 0},
    {"authors", "Authors", 13, 1, {1, 26}, {40, 2}, {1, 28}, {40, 13}, 3, 150, 1, 0, 0x8001},
    {"code2", "Dewey", 3, 1, {43, 14}, {18, 2}, {43, 16}, {18, 3}, 0, 80, 1, 0, 0},
    {"vol", "Volume", 3, 1, {29, 20}, {12, 2}, {29, 22}, {12, 3}, 0, 60, 1, 0, 0},
    {"loc", "Location", 3, 1, {43, 44}, {21, 2}, {43, 46}, {21, 3}, 0, 80, 1, 0, 0},
    {"vloc", "Virt.Loc.", 3, 1, {65, 44}, {16, 2}, {65, 46}, {16, 3}, 0, 80, 1, 0, 0},
    {"edition", "Edition", 3, 2, {50, 0}, {31, 2}, {50, 2}, {31, 3}, 0, 80, 1, 0, 0},
    {"pages", "Pages", 1, 2, {22, 0}, {14, 2}, {22, 2}, {14, 3}, 0, 60, 1, 0, 0},
    {"lang", "Language", 7, 2, {1, 6}, {29, 2}, {1, 8}, {29, 3}, 0, 65, 1, 0, 0},
    {"country", "Country", 7, 2, {31, 6}, {29, 2}, {31, 8}, {29, 3}, 0, 80, 1, 0, 0},
    {"plot", "Plot", 4, 2, {1, 18}, {80, 2}, {1, 20}, {80, 16}, 0, 80, 3, 0, 0},
    {"notes", "Notes", 4, 2, {1, 49}, {80, 2}, {1, 51}, {80, 9}, 0, 80, 1, 0, 0},
    {"links", "Links", 4, 2, {1, 37}, {80, 2}, {1, 39}, {80, 9}, 0, 80, 3, 0, 0},
    {"psize", "Paper Size", 7, 2, {1, 0}, {20, 2}, {1, 2}, {20, 3}, 0, 80, 1, 0, 0},
    {"rar", "Rarity", 7, 2, {61, 6}, {20, 2}, {61, 8}, {20, 3}, 0, 80, 1, 0, 0},
    {"length", "Length", 0, 2, {37, 0}, {11, 2}, {37, 2}, {11, 3}, 0, 60, 1, 0, 0},
    {"condition", "Condition", 7, 2, {1, 12}, {24, 2}, {1, 14}, {24, 3}, 0, 80, 1, 0, 0},
    {"price", "Price", 0, 2, {27, 12}, {16, 2}, {27, 14}, {16, 3}, 0, 60, 1, 1, 0},
    {"value", "Est.Value", 0, 2, {45, 12}, {16, 2}, {45, 14}, {16, 3}, 0, 80, 1, 1, 0},
    {"quantity", "Quantity", 1, 2, {63, 12}, {18, 2}, {63, 14}, {18, 3}, 0, 80, 1, 0, 0},
    {"custom1", "Custom field 1", 3, 2, {1, 61}, {40, 2}, {1, 63}, {40, 3}, 0, 80, 1, 0, 0x0101},
    {"custom2", "Custom field 2", 3, 2, {42, 61}, {39, 2}, {42, 63}, {39, 3}, 0, 80, 1, 0, 0x0101},
};

// Item-preview placement by field ID: zone and layout number. Also covers
// the custom fields a user may add later ("custom3" to "custom9").
struct sPlace
{
    // Compared with the same exact match as the field table. An ID may stand here without a row in
    // kFields, and "thumb" is the one standard field that has no entry.
    const char *id;
    int zone;
    int layoutNo;
};

// Zero is a real value in both columns: "id" is in zone 0 and "title" has layout number 0. No two
// rows share a layout number, even across zones.
const sPlace kPlaces[] = {
    {"authors", 3, 2},    {"date", 3, 3},       {"publ", 3, 4},       {"code1", 3, 5},
    {"code2", 3, 6},      {"format", 3, 7},     {"subj", 3, 8},       {"genre", 3, 9},
    {"series", 3, 10},    {"vol", 3, 11},       {"loc", 3, 12},       {"vloc", 3, 13},
    {"id", 0, 15},        {"rating", 0, 16},    {"edition", 0, 17},   {"pages", 0, 18},
    {"lang", 0, 19},      {"country", 0, 20},   {"psize", 0, 21},     {"rar", 0, 22},
    {"length", 0, 23},    {"condition", 0, 24}, {"price", 0, 25},     {"value", 0, 26},
    {"quantity", 0, 27},  {"images", 1, 1},     {"title", 4, 0},      {"plot", 2, 31},
    {"notes", 2, 32},     {"links", 2, 33},     {"stat", 2, 34},      {"custom1", 2, 41},
    {"custom2", 2, 42},   {"custom3", 2, 43},   {"custom4", 2, 44},   {"custom5", 2, 45},
    {"custom6", 2, 46},   {"custom7", 2, 47},   {"custom8", 2, 48},   {"custom9", 2, 49},
};

// The order of every list is part of the data (Tags values are indexes into
// it); repeated entries are kept as they are.
const char *const kStatusValues[] = {
    "In collection", "On loan", "For sale", "Wanted", "On order", "Missed",
};
// Not fully alphabetical ("Mini Hardcover" follows "Paperback"), and sorting it would move the
// indexes: "Paperback" is entry 6 as it stands.
const char *const kFormatValues[] = {
    "Audio Book", "Brochure", "EBook", "Hardcover", "Kindle", "Magazine", "Paperback",
    "Mini Hardcover", "Softcover", "Turtleback",
};
const char *const kSubjectValues[] = {
    "Fiction", "Adventures", "Animals", "Pets", "Humanities", "Fine arts", "History", "Law",
    "Literature", "Performing arts", "Philosophy", "Religion", "Spiritual", "Social sciences",
    "Anthropology", "Business", "Economics", "Communication", "Education", "Geography",
    "Linguistics", "Languages", "Political science", "Psychology", "Sociology", "Curricula",
    "Professional licensing", "Examinations", "Science", "Health", "Lifestyle", "Agriculture",
    "Military", "Food", "Recreational", "Survival", "Self improvement", "Trades", "Transportation",
    "Computers", "Computer hardware", "Computer networking", "Computer programming",
    "Computer science", "Computer software", "Console game programming", "Information technology",
    "Internet", "Open source", "Mathematics", "Elementary arithmetic", "Engineering",
    "Biomedical engineering", "Chemical engineering", "Civil engineering",
    "Electrical engineering", "Mechanical engineering", "Nuclear engineering",
    "Systems engineering",
};
// An index has meaning only together with its field. "Fiction" is entry 8 here but entry 0 among
// the subjects, so an index can't be carried from one list to another.
const char *const kGenreValues[] = {
    "Adventure", "Animals", "Autobiography", "Comedy", "Coocking", "Crime", "Epic", "Fantasy",
    "Fiction", "Health", "Horror", "Legal", "Mystery", "Nature", "Poetry", "Psychological",
    "Reference", "Religious", "Romantic", "School", "Science Fiction", "Scientific", "Tales",
    "Thriller", "Travel", "War",
};
const char *const kSeriesValues[] = {
    "For Dummies", "For Professionals", "Series", "Classic", "Millenium", "Vintage",
};
const char *const kLanguageValues[] = {
    "Afrikaans", "Albanian", "Amharic", "Arabic", "Armenian", "Assamese", "Aymara", "Azerbaijani",
    "Basque", "Belarusian", "Bengali", "Bislama", "Bosnian", "Bulgarian", "Burmese", "Catalan",
    "Chinese, Mandarin", "Chinese, Cantonese", "Croatian", "Czech", "Danish", "Dhivehi", "Dutch",
    "Dzongkha", "English", "Estonian", "Fijian", "Filipino", "Finnish", "French", "Frisian",
    "Gagauz", "Galician", "Georgian", "German", "Greek", "Guarani", "Gujarati", "Haitian Creole",
    "Hebrew", "Hindi", "Hiri Motu", "Hungarian", "Icelandic", "Indonesian", "Inuinnaqtun",
    "Inuktitut", "Irish", "Italian", "Japanese", "Kannada", "Kashmiri", "Kazakh", "Khmer",
    "Korean", "Kurdish", "Kyrgyz", "Lao", "Latin", "Latvian", "Lithuanian", "Luxembourgish",
    "Macedonian", "Malagasy", "Malay", "Malayalam", "Maltese", "Manx Gaelic", "Maori", "Marathi",
    "Mayan", "Moldovan", "Mongolian", "Montenegrin", "Nahuatl", "Ndebele", "Nepali",
    "New Zealand SL", "Northern Sotho", "Norwegian", "Occitan", "Oriya", "Ossetian", "Papiamento",
    "Pashto", "Persian", "Polish", "Portuguese", "Punjabi", "Quechua", "Romanian", "Romansh",
    "Russian", "Sanskrit", "Sarikoli", "Scottish Gaelic", "Serbian", "Shona", "Sindhi", "Sinhala",
    "Slovak", "Slovene", "Somali", "Sotho", "Spanish", "Sranan Tongo", "Swahili", "Swati",
    "Swedish", "Tagalog", "Tamil", "Telugu", "Tetum", "Thai", "Tok Pisin", "Tsonga", "Tswana",
    "Turkish", "Turkmen", "Ukrainian", "Urdu", "Uzbek", "Venda", "Vietnamese", "Welsh", "Xhosa",
    "Yiddish", "Yoruba", "Zulu",
};
// Some names occur more than once: "Angola" stands at index 6 and at two later places. Removing a
// repeat would shift every entry after it; callers that want each name once use
// standardCountryNames. Some names contain commas ("Korea, North"), so the list can't be joined
// with commas and split again.
const char *const kCountryValues[] = {
    "Afghanistan", "Akrotiri", "Albania", "Algeria", "American Samoa", "Andorra", "Angola",
    "Anguilla", "Antarctica", "Antigua and Barbuda", "Argentina", "Armenia", "Aruba",
    "Ashmore and Cartier Islands", "Australia", "Austria", "Azerbaijan", "Bahamas", "Bahrain",
    "Bangladesh", "Barbados", "Bassas da India", "Belarus", "Belgium", "Belize", "Benin",
    "Bermuda", "Bhutan", "Bolivia", "Bosnia and Herzegovina", "Botswana", "Bouvet Island",
    "Brazil", "British Indian Ocean Territory", "British Virgin Islands", "Brunei", "Bulgaria",
    "Burkina Faso", "Burma", "Burundi", "Cambodia", "Cameroon", "Canada", "Cape Verde",
    "Cayman Islands", "Central African Republic", "Chad", "Chile", "China", "Christmas Island",
    "Clipperton Island", "Cocos (Keeling) Islands", "Colombia", "Comoros",
    "Congo, Democratic Republic of the", "Congo, Republic of the", "Cook Islands",
    "Coral Sea Islands", "Costa Rica", "Cote d'Ivoire", "Croatia", "Cuba", "Cyprus",
    "Czech Republic", "Denmark", "Dhekelia", "Djibouti", "Dominica", "Dominican Republic",
    "Ecuador", "Egypt", "El Salvador", "Equatorial Guinea", "Eritrea", "Estonia", "Ethiopia",
    "Europa Island", "Falkland Islands (Islas Malvinas)", "Faroe Islands", "Fiji", "Finland",
    "France", "French Guiana", "French Polynesia", "French Southern and Antarctic Lands", "Gabon",
    "Gambia", "Gaza Strip", "Georgia", "Germany", "Ghana", "Gibraltar", "Glorioso Islands",
    "Greece", "Greenland", "Grenada", "Guadeloupe", "Guam", "Guatemala", "Guernsey", "Guinea",
    "Guinea-Bissau", "Guyana", "Haiti", "Heard Island and McDonald Islands",
    "Holy See (Vatican City)", "Honduras", "Hong Kong", "Hungary", "Iceland", "India", "Indonesia",
    "Iran", "Iraq", "Ireland", "Isle of Man", "Israel", "Italy", "Jamaica", "Jan Mayen", "Japan",
    "Jersey", "Jordan", "Juan de Nova Island", "Angola", "Anguilla", "Antarctica",
    "Antigua and Barbuda", "Argentina", "Armenia", "Aruba", "Ashmore and Cartier Islands",
    "Australia", "Austria", "Azerbaijan", "Kazakhstan", "Kenya", "Kiribati", "Korea, North",
    "Korea, South", "Kuwait", "Kyrgyzstan", "Laos", "Latvia", "Lebanon", "Lesotho", "Liberia",
    "Libya", "Liechtenstein", "Lithuania", "Luxembourg", "Macau", "Macedonia", "Madagascar",
    "Malawi", "Malaysia", "Maldives", "Mali", "Malta", "Marshall Islands", "Martinique",
    "Mauritania", "Mauritius", "Mayotte", "Mexico", "Micronesia, Federated States of", "Moldova",
    "Monaco", "Mongolia", "Montserrat", "Morocco", "Mozambique", "Namibia", "Nauru",
    "Navassa Island", "Nepal", "Netherlands", "Netherlands Antilles", "New Caledonia",
    "New Zealand", "Nicaragua", "Niger", "Nigeria", "Niue", "Norfolk Island",
    "Northern Mariana Islands", "Norway", "Oman", "Pakistan", "Palau", "Panama",
    "Papua New Guinea", "Paracel Islands", "Paraguay", "Peru", "Philippines", "Pitcairn Islands",
    "Poland", "Portugal", "Puerto Rico", "Qatar", "Reunion", "Romania", "Russia", "Rwanda",
    "Saint Helena", "Saint Kitts and Nevis", "Saint Lucia", "Saint Pierre and Miquelon",
    "Saint Vincent and the Grenadines", "Samoa", "San Marino", "Sao Tome and Principe",
    "Saudi Arabia", "Senegal", "Serbia and Montenegro", "Seychelles", "Sierra Leone", "Singapore",
    "Slovakia", "Slovenia", "Solomon Islands", "Somalia", "South Africa",
    "South Georgia and the South Sandwich Islands", "Spain", "Spratly Islands", "Sri Lanka",
    "Sudan", "Suriname", "Svalbard", "Swaziland", "Sweden", "Switzerland", "Syria", "Taiwan",
    "Tajikistan", "Tanzania", "Thailand", "Timor-Leste", "Togo", "Tokelau", "Tonga",
    "Trinidad and Tobago", "Tromelin Island", "Tunisia", "Turkey", "Turkmenistan",
    "Turks and Caicos Islands", "Tuvalu", "Uganda", "Ukraine", "United Arab Emirates",
    "United Kingdom", "United States", "Uruguay", "Uzbekistan", "Vanuatu", "Venezuela", "Vietnam",
    "Virgin Islands", "Wake Island", "Wallis and Futuna", "West Bank", "Western Sahara",
    "American Samoa", "Andorra", "Angola", "Anguilla", "Antarctica", "Antigua and Barbuda",
    "Argentina", "Armenia", "Aruba", "Ashmore and Cartier Islands", "Australia", "Austria",
    "Azerbaijan", "Yemen", "Zambia", "Zimbabwe",
};
const char *const kPaperSizeValues[] = {
    "15 x 12", "12 x 9 1/2", "9 x 6", "8 x 10", "7 3/8 x 5", "6 3/4 x 4", "6 1/2 x 4", "6 x 9",
    "3 7/8 x 2 13/16", "5 1/2 x 3 1/2", "3 x 2",
};
const char *const kRarityValues[] = {
    "Common", "Average", "Uncommon", "Scarce", "Rare", "Impossible",
};
// Runs from the best condition to the worst, an order that alphabetical sorting would lose.
const char *const kConditionValues[] = {
    "New", "As New", "Fine", "Very Good", "Good", "Fair", "Poor",
};

// Takes the array by reference so that N is deduced from it: kStatusValues gives 6. A new entry in
// a table is therefore picked up with no count to maintain, while a plain pointer to texts would
// not compile.
template <size_t N>
QVector<QString> toList(const char *const (&texts)[N])
{
    QVector<QString> list;
    list.reserve(int(N));
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

// The reference to an array of exactly two makes a pair of another length a compile error. x (or
// width) goes first, y (or height) second.
int packCells(const int (&xy)[2])
{
    return CGridCells::packCells(xy[0], xy[1]);
}

} // namespace

// Builds a new list on each call, in table order with repeats kept, so an index into the result is
// the index stored values use. Fields without predefined values, such as "publ" and "authors", and
// unknown IDs give an empty list.
QVector<QString> standardValueList(const QString &fieldId)
{
    if (fieldId == QLatin1String("date")) {
        QVector<QString> years;
        years.reserve(150);
        // Both ends are included, which gives the 150 entries reserved above. The index is the
        // year minus 1900, so 2000 is entry 100; starting at another year would change what
        // existing indexes mean.
        for (int year = 1900; year <= 2049; ++year)
            years.append(QString::number(year));
        return years;
    }
    if (fieldId == QLatin1String("stat"))
        return toList(kStatusValues);
    if (fieldId == QLatin1String("format"))
        return toList(kFormatValues);
    if (fieldId == QLatin1String("subj"))
        return toList(kSubjectValues);
    if (fieldId == QLatin1String("genre"))
        return toList(kGenreValues);
    if (fieldId == QLatin1String("series"))
        return toList(kSeriesValues);
    if (fieldId == QLatin1String("lang"))
        return toList(kLanguageValues);
    if (fieldId == QLatin1String("country"))
        return toList(kCountryValues);
    if (fieldId == QLatin1String("psize"))
        return toList(kPaperSizeValues);
    if (fieldId == QLatin1String("rar"))
        return toList(kRarityValues);
    if (fieldId == QLatin1String("condition"))
        return toList(kConditionValues);
    return QVector<QString>();
}

// Tells through its result whether the field has a standard place. A caller can't read that from
// the numbers, since 0 is valid for both. When the ID is unknown, neither output is written and
// the caller's values stay. Either pointer may be null when that number isn't wanted.
bool standardPreviewPlace(const QString &fieldId, int *zone, int *layoutNo)
{
    for (const sPlace &place : kPlaces) {
        if (fieldId == QLatin1String(place.id)) {
            if (zone)
                *zone = place.zone;
            if (layoutNo)
                *layoutNo = place.layoutNo;
            return true;
        }
    }
    return false;
}

QString newCollectionIdentity()
{
    // Two independent draws: a clock-seeded single draw made every collection
    // of the same second share one identity (and one thumbnail cache).
    const quint64 high = quint64(CSystemSources::nextRandom());
    const quint64 low = quint64(CSystemSources::nextRandom());
    // The first draw is moved above the low 31 bits, so the two don't overlap as long as the
    // second is below 2^31. With high = 1 and low = 5 the number is 0x80000005 and the text
    // "80000005". There are no leading zeros, so the length of the text varies.
    return QString::number((high << 31) | low, 16);
}

// Replaces whatever data held; a null data is ignored. imagesFolder is put directly before the
// icon file names, so it must end with a separator. Nothing is written to disk here: the result is
// only the filled document.
void constructBaseFile(CDataFile *data, const QString &title, const QImage &icon,
                       const QString &imagesFolder)
{
    if (!data)
        return;
    // Has to come first: pages and fields are appended below, so entries left from an earlier
    // collection would stay in front of the standard ones.
    data->clearDoc();
    CDataFile::sdoc &doc = data->doc;

    doc.title = title;
    doc.icon = icon;

    CDataFile::sentryform page;
    page.title = QStringLiteral("Main");
    page.icon = QIcon(imagesFolder + QStringLiteral("grp1.png"));
    doc.pages.append(page);
    // The same object serves for the second page, as append stored a copy of the first. Title and
    // icon are both set anew, otherwise the first page's would carry over.
    page.title = QStringLiteral("Item details");
    page.icon = QIcon(imagesFolder + QStringLiteral("grp2.png"));
    doc.pages.append(page);

    doc.headerValue = 100;
    doc.identity = newCollectionIdentity();

    for (const sStandardField &row : kFields) {
        CDataFile::sdtype f;
        f.type = row.type;
        f.title = QString::fromUtf8(row.title);
        f.fieldId = QString::fromUtf8(row.id);
        // Looks the list up by f.fieldId, so the ID must already be set.
        f.values = standardValueList(f.fieldId);
        f.page = row.page;
        // In cellPos and cellSize, entry 0 belongs to the label and entry 1 to the editor. For
        // "title" the positions packed are (1, 1) and (1, 3), the sizes (80, 2) and (80, 4).
        f.cellPos[0] = packCells(row.titleAt);
        f.cellPos[1] = packCells(row.editorAt);
        f.cellSize[0] = packCells(row.titleSize);
        f.cellSize[1] = packCells(row.editorSize);
        f.listPos = row.listPos;
        f.listWidth = row.listWidth;
        f.listAvailable = row.column;
        f.flags = row.flags;
        f.previewStyle = row.format;
        doc.fields.append(f);
    }

    // An existing default line is reused, so a second one is never allocated over it; the document
    // keeps the pointer.
    if (!doc.defaultLine)
        doc.defaultLine = new CDataFile::slinedata;
    // Must follow the loop that appends the fields: the values of this line are addressed below by
    // field index, so the field list has to be complete by now.
    data->construcDataLine(doc.defaultLine);

    // The result is ignored on purpose of the lookup's rule for unknown IDs: "thumb" has no entry
    // and keeps the preview values it was created with.
    for (CDataFile::sdtype &f : doc.fields)
        standardPreviewPlace(f.fieldId, &f.previewZone, &f.previewOrder);

    // The index is negative when there is no such field, hence the test before it is used. A new
    // item starts with a quantity of 1, written only if the value offers an integer to write to.
    const int quantity = data->indexByFieldID(QStringLiteral("quantity"));
    if (quantity >= 0) {
        if (int *value = doc.defaultLine->values[quantity].integer())
            *value = 1;
    }
    const int status = data->indexByFieldID(QStringLiteral("stat"));
    // The test for an empty list protects first(), which must not be called on one. With the
    // standard list the default becomes "In collection", stored as text and not as an index, so
    // putting another entry first in kStatusValues changes the default too.
    if (status >= 0 && !doc.fields.at(status).values.isEmpty()) {
        if (QString *value = doc.defaultLine->values[status].text())
            *value = doc.fields.at(status).values.first();
    }
}

// Gives each country once, for choosing or showing names. Its positions differ from those in
// standardValueList("country"), so they must not be used as stored indexes.
QStringList standardCountryNames()
{
    QStringList names = standardValueList(QStringLiteral("country")).toList();
    // Sorting has to come before std::unique, which only drops equal neighbours: the three
    // "Angola" entries lie far apart in the table and would all survive without it. QString's
    // plain comparison goes by character code, not by the user's language.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
