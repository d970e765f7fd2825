/*
 * Builds the seven lookup tables that turn a symbol character into its bar pattern and the text
 * printed with it. initializeSymbolMap() empties the global lists, then one build function per
 * symbology refills its own list through a small add function. Patterns are written as strings of
 * '1' and '0', or as element widths, and become module values on the way in. Lookups need the
 * lists filled first, and since findSymbol() returns the first match, a symbol character must
 * belong to one record only within its table.
 */
#include "barcode/symboltables.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

// The lists stay empty until initializeSymbolMap() runs. findSymbol() hands out pointers into
// them, so no such pointer may be kept across a refill.
QList<symbolToEAN> symbUPCEANList;
QList<symbolToUNI> symbUNIList;
QList<symbolToPostNet> symbPostNetList;
QList<symbolTo128Code> symbolTo128CodeList;
QList<symbolTo93Code> symbolTo93CodeList;
QList<symbolUniversal> symbolToCodabarList;
QList<symbolUniversal> symbolTo39CodeList;

namespace {

// Module strings are written '1' dark, '0' light, leftmost module first.
template <size_t N>
void setModules(unsigned char (&target)[N], const char *pattern)
{
    // The records arrive uninitialised and a pattern may be shorter than the array: "101" in a
    // 7-module record leaves positions 3 to 6 to this zeroing.
    std::memset(target, 0, N);
    // Stops at the end of the array or of the string, whichever comes first. How many modules are
    // valid is told by the record's count, not by this loop.
    for (size_t i = 0; i < N && pattern[i]; ++i)
        target[i] = pattern[i] == '1' ? 1 : 0;
}

// A record of a fixed-size table with its symbol, count and modules set.
template <typename Record>
Record patternRecord(unsigned char symbol, const char *pattern, int moduleCount)
{
    // The text member is textValue in some record types and textChar in others, so it is left
    // unset here and the caller must assign it before appending the record.
    Record e;
    e.symbol = symbol;
    e.moduleCount = static_cast<unsigned char>(moduleCount);
    setModules(e.modules, pattern);
    return e;
}

// Used for records whose modules are a vector: the vector takes the length of the pattern, so
// nothing is padded or cut.
QVector<unsigned char> moduleVector(const char *pattern)
{
    QVector<unsigned char> modules;
    for (const char *p = pattern; *p; ++p)
        modules.append(*p == '1' ? 1 : 0);
    return modules;
}

// EAN/UPC digit patterns: L (set A); R is L inverted, G is R reversed.
const char *const kEanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};

// Swaps dark and light in the L pattern: digit 0 goes from 0001101 to 1110010. The digit indexes
// the table directly and must be 0 to 9.
QByteArray eanR(int digit)
{
    QByteArray r(kEanL[digit]);
    for (char &c : r)
        c = c == '1' ? '0' : '1';
    return r;
}

// Derived from R, so a change to an L pattern carries through to all three sets. Digit 0: R is
// 1110010, reversed 0100111.
QByteArray eanG(int digit)
{
    QByteArray r = eanR(digit);
    std::reverse(r.begin(), r.end());
    return r;
}

// moduleCount is passed separately from the pattern because it may exceed the 7 stored modules, as
// it does for the digits printed outside the bars.
void addEan(unsigned char symbol, const char *pattern, int moduleCount, unsigned char textValue)
{
    symbolToEAN e = patternRecord<symbolToEAN>(symbol, pattern, moduleCount);
    e.textValue = textValue;
    symbUPCEANList.append(e);
}

void buildEanTable()
{
    addEan(' ', "0000000", 7, 255);
    addEan('!', "01", 2, 255);
    addEan('(', "101", 3, 254);
    addEan(')', "010101", 6, 255);
    addEan('*', "01010", 5, 254);
    addEan('+', "1011", 4, 255);
    for (int d = 0; d < 10; ++d)
        addEan(static_cast<unsigned char>('0' + d), kEanL[d], 7, static_cast<unsigned char>(d));
    // Letters select the digit set: 'A' to 'J' are G, 'K' to 'T' are R, so 'C' is digit 2 in G.
    // The temporary QByteArray lives until addEan() returns, and by then its characters have been
    // copied into the record.
    for (int d = 0; d < 10; ++d)
        addEan(static_cast<unsigned char>('A' + d), eanG(d).constData(), 7, static_cast<unsigned char>(d));
    for (int d = 0; d < 10; ++d)
        addEan(static_cast<unsigned char>('K' + d), eanR(d).constData(), 7, static_cast<unsigned char>(d));
    // Human-readable digits printed outside the bars: 13 light modules.
    for (int d = 0; d < 5; ++d)
        addEan(static_cast<unsigned char>('U' + d), "0000000", 13, static_cast<unsigned char>(d));
    // Digits 5 to 9 continue at 'u' to 'y'. Running on from 'Y' would reach '[', '\' and ']',
    // which the add-on G digits use below.
    for (int d = 5; d < 10; ++d)
        addEan(static_cast<unsigned char>('u' + d - 5), "0000000", 13, static_cast<unsigned char>(d));
    // Guard-height digits without text (UPC-A's outer digits).
    for (int d = 0; d < 10; ++d)
        addEan(static_cast<unsigned char>('a' + d), kEanL[d], 7, 254);
    for (int d = 0; d < 10; ++d)
        addEan(static_cast<unsigned char>('k' + d), eanR(d).constData(), 7, 254);
    // Add-on digits: their own characters for the L and G sets.
    const char addOnL[] = "\"#$%&,./:;";
    // The position in the string is the digit, so '?' is digit 2. These characters must stay clear
    // of the ones used above, or findSymbol() would return the earlier record.
    const char addOnG[] = "z=?@[\\]_{}";
    for (int d = 0; d < 10; ++d)
        addEan(static_cast<unsigned char>(addOnL[d]), kEanL[d], 7, static_cast<unsigned char>(d));
    for (int d = 0; d < 10; ++d)
        addEan(static_cast<unsigned char>(addOnG[d]), eanG(d).constData(), 7, static_cast<unsigned char>(d));
}

void addMsi(unsigned char symbol, const QByteArray &pattern, unsigned char textValue)
{
    symbolToUNI e = patternRecord<symbolToUNI>(symbol, pattern.constData(), pattern.size());
    e.textValue = textValue;
    symbUNIList.append(e);
}

// Each digit is four bits, highest first, and a bit is three modules: 110 for 1, 100 for 0. Digit
// 5 is 0101 and becomes 100110100110, which exactly fills the 12 modules of the record.
void buildMsiTable()
{
    addMsi('(', "110", 255);
    for (int d = 0; d < 10; ++d) {
        QByteArray pattern;
        for (int bit = 3; bit >= 0; --bit)
            pattern += (d >> bit) & 1 ? "110" : "100";
        addMsi(static_cast<unsigned char>('0' + d), pattern, static_cast<unsigned char>(d));
    }
    addMsi(')', "1001", 255);
}

void addPostnet(unsigned char symbol, const char *bars)
{
    symbolToPostNet e;
    e.symbol = symbol;
    // The count comes from the string: 5 for a digit, 1 for the frame bars '(' and ')'.
    e.barCount = static_cast<unsigned char>(std::strlen(bars));
    setModules(e.bars, bars);
    e.textValue = 255;
    symbPostNetList.append(e);
}

// Each digit has exactly two full bars among its five, so a changed pattern must keep that
// balance.
void buildPostnetTable()
{
    static const char *const digits[10] = {"11000", "00011", "00101", "00110", "01001",
                                           "01010", "01100", "10001", "10010", "10100"};
    addPostnet('(', "1");
    addPostnet(')', "1");
    for (int d = 0; d < 10; ++d)
        addPostnet(static_cast<unsigned char>('0' + d), digits[d]);
}

// Code 128 patterns of the symbol values 0..106 as bar and space widths.
const char *const kCode128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Widths alternate between bar and space, starting with a bar. "212222" gives 11011001100, 11
// modules; the seven widths of the last entry add up to 13. Each width must be a single decimal
// digit.
QByteArray widthsToModules(const char *widths)
{
    QByteArray modules;
    bool dark = true;
    for (const char *w = widths; *w; ++w) {
        modules += QByteArray(*w - '0', dark ? '1' : '0');
        dark = !dark;
    }
    return modules;
}

void add128(unsigned char symbol, const QByteArray &pattern, unsigned char textChar)
{
    symbolTo128Code e = patternRecord<symbolTo128Code>(symbol, pattern.constData(), pattern.size());
    e.textChar = textChar;
    symbolTo128CodeList.append(e);
}

// The value is used as a table index unchecked and must lie in 0 to 106. Symbol and value are
// separate because several symbol characters can share one pattern.
void add128Value(unsigned char symbol, int value, unsigned char textChar)
{
    add128(symbol, widthsToModules(kCode128Widths[value]), textChar);
}

void buildCode128Table()
{
    // Four symbol characters carry value 0. They differ in their text: 32 and 194 print a space,
    // while 212 and 252 keep their own code.
    add128Value(32, 0, ' ');
    add128Value(212, 0, 212);
    add128Value(252, 0, 252);
    add128Value(194, 0, ' ');
    // Printable ASCII is offset by 32, so 'A' (65) has value 33 and '~' (126) has value 94.
    for (int c = 33; c <= 126; ++c)
        add128Value(static_cast<unsigned char>(c), c - 32, static_cast<unsigned char>(c));
    // Values 95 to 98 continue here, since their symbols cannot follow directly after 126: 200 -
    // 105 = 95.
    for (int c = 200; c <= 203; ++c)
        add128Value(static_cast<unsigned char>(c), c - 105, static_cast<unsigned char>(c));
    // From here the offset is no longer constant, so each pair is listed. Values 104 and 106
    // appear twice, under 204 and 209 and under 206 and 211.
    add128Value(204, 104, 204);
    add128Value(205, 100, 205);
    add128Value(206, 106, 206);
    add128Value(207, 102, 207);
    add128Value(208, 103, 208);
    add128Value(209, 104, 209);
    add128Value(210, 105, 210);
    add128Value(211, 106, 211);
    add128(255, "11010111000", 0); // the stop read backwards
    // A second run of symbols for the values 95 to 106: 240 - 145 = 95 and 251 - 145 = 106, the
    // last table entry. Value 99 is reachable only through this run, as symbol 244.
    for (int c = 240; c <= 251; ++c)
        add128Value(static_cast<unsigned char>(c), c - 145, static_cast<unsigned char>(c));
}

void add93(unsigned char symbol, const char *pattern, unsigned char textChar)
{
    // The count is taken from the string, which gives 9 modules, or 10 for ')'. A longer pattern
    // would be cut to the array while its count still said more.
    symbolTo93Code e = patternRecord<symbolTo93Code>(symbol, pattern, static_cast<int>(std::strlen(pattern)));
    e.textChar = textChar;
    symbolTo93CodeList.append(e);
}

void buildCode93Table()
{
    // Patterns of the values 0..42 in the order of the characters below.
    static const char *const patterns[43] = {
        "100010100", "101001000", "101000100", "101000010", "100101000", "100100100",
        "100100010", "101010000", "100010010", "100001010", "110101000", "110100100",
        "110100010", "110010100", "110010010", "110001010", "101101000", "101100100",
        "101100010", "100110100", "100011010", "101011000", "101001100", "101000110",
        "100101100", "100010110", "110110100", "110110010", "110101100", "110100110",
        "110010110", "110011010", "101101100", "101100110", "100110110", "100111010",
        "100101110", "111010100", "111010010", "111001010", "101101110", "101110110",
        "110101110"};
    const char values[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.";
    // Stops at 38 because the remaining values need a symbol or text that differs from the plain
    // one-to-one mapping.
    for (int v = 0; v < 38; ++v)
        add93(static_cast<unsigned char>(values[v]), patterns[v], static_cast<unsigned char>(values[v]));
    // Value 38 is the space. It answers to both '=' and ' ', and either way a blank is printed.
    add93('=', patterns[38], ' ');
    add93(' ', patterns[38], ' ');
    add93('$', patterns[39], '$');
    add93('/', patterns[40], '/');
    add93('+', patterns[41], '+');
    add93('%', patterns[42], '%');
    // The four shift characters stand for check values 43..46.
    add93('!', "100100110", '$');
    add93('#', "111011010", '%');
    add93('&', "111010110", '/');
    add93('@', "100110010", '+');
    add93('(', "101011110", 0);
    add93(')', "1010111101", 0);
}

// Codabar and Code 39 share this record type, so the target list is a parameter. The count is read
// from the finished vector and cannot disagree with it.
void addUniversal(QList<symbolUniversal> &list, unsigned char symbol, const char *pattern,
                  unsigned char textChar)
{
    symbolUniversal e;
    e.symbol = symbol;
    e.modules = moduleVector(pattern);
    e.moduleCount = static_cast<unsigned char>(e.modules.size());
    e.textChar = textChar;
    list.append(e);
}

// Pattern lengths vary: digits, '-' and '$' take 14 modules, the other characters 16. Every
// pattern starts and ends with a bar, so none includes a gap to the next character.
void buildCodabarTable()
{
    // Bars 1 or 3 modules, spaces 2 or 4. "+", "B" and "C" are the patterns
    // readers expect for these characters.
    static const struct
    {
        char symbol;
        const char *pattern;
    } entries[] = {
        {'0', "10010010000111"}, {'1', "10010011100001"}, {'2', "10010000100111"},
        {'3', "11100001001001"}, {'4', "10011100100001"}, {'5', "11100100100001"},
        {'6', "10000100100111"}, {'7', "10000100111001"}, {'8', "10000111001001"},
        {'9', "11100100001001"}, {'-', "10010000111001"}, {'$', "10011100001001"},
        {':', "1110010011100111"}, {'/', "1110011100100111"}, {'.', "1110011100111001"},
        {'+', "1001110011100111"}, {'A', "1001110000100001"}, {'B', "1000010000100111"},
        {'C', "1001000010000111"}, {'D', "1001000011100001"}};
    for (const auto &e : entries)
        addUniversal(symbolToCodabarList, static_cast<unsigned char>(e.symbol), e.pattern,
                     static_cast<unsigned char>(e.symbol));
}

// Every character has three wide elements among its nine, so it takes 6 + 3 x 2 = 12 modules. The
// last element is a bar; the pattern holds no gap after it.
void buildCode39Table()
{
    // Nine elements, bar first; 1 marks a wide element (2 modules).
    static const struct
    {
        char symbol;
        const char *wide;
    } entries[] = {
        {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"},
        {'4', "000110001"}, {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"},
        {'8', "100100100"}, {'9', "001100100"}, {'A', "100001001"}, {'B', "001001001"},
        {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"}, {'F', "001011000"},
        {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
        {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"},
        {'O', "100010010"}, {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"},
        {'S', "001000110"}, {'T', "000010110"}, {'U', "110000001"}, {'V', "011000001"},
        {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"}, {'Z', "011010000"},
        {'-', "010000101"}, {'.', "110000100"}, {'=', "011000100"}, {'$', "010101000"},
        {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"}, {'*', "010010100"}};
    // Even positions are bars, odd ones spaces. For '0', "000110100" widens elements 3, 4 and 6
    // and gives 101001101101.
    for (const auto &e : entries) {
        QByteArray modules;
        for (int i = 0; i < 9; ++i)
            modules += QByteArray(e.wide[i] == '1' ? 2 : 1, i % 2 == 0 ? '1' : '0');
        // '=' and '*' have bars of their own but print as a blank.
        const char text = e.symbol == '=' || e.symbol == '*' ? ' ' : e.symbol;
        addUniversal(symbolTo39CodeList, static_cast<unsigned char>(e.symbol), modules.constData(),
                     static_cast<unsigned char>(text));
    }
}

} // namespace

// Must not run while another thread reads the tables, because the lists are empty or partly filled
// in between. The order of the build calls is free, as each fills its own list.
void initializeSymbolMap()
{
    // Without clearing, a second call would append every record again.
    symbUPCEANList.clear();
    symbUNIList.clear();
    symbPostNetList.clear();
    symbolTo128CodeList.clear();
    symbolTo93CodeList.clear();
    symbolToCodabarList.clear();
    symbolTo39CodeList.clear();
    buildEanTable();
    buildMsiTable();
    buildPostnetTable();
    buildCode128Table();
    buildCode93Table();
    buildCodabarTable();
    buildCode39Table();
}
