#ifndef SYMBOLTABLES_H
#define SYMBOLTABLES_H

#include <QList>
#include <QVector>

// Module tables of the linear symbologies. An encoder turns a text into a
// string of symbol characters, one character per bar pattern, like a barcode
// font; a renderer looks each character up in its table and paints the
// modules. Module value 1 is dark (Postnet: 1 a full bar, 0 a half bar).
//
// Text value of the EAN/UPC and MSI records: 0..9 the digit printed below,
// 254 no digit and guard-height bars, 255 no digit. Text character of the
// others: the character printed below, 0 none.

struct symbolToEAN
{
    unsigned char symbol;
    unsigned char moduleCount; // above 7: light modules follow up to the count
    unsigned char modules[7];
    unsigned char textValue;
};

struct symbolToUNI
{
    unsigned char symbol;
    unsigned char moduleCount;
    unsigned char modules[12];
    unsigned char textValue;
};

struct symbolToPostNet
{
    unsigned char symbol;
    unsigned char barCount;
    unsigned char bars[5];
    unsigned char textValue; // always 255: Postnet prints no text
};

struct symbolTo128Code
{
    unsigned char symbol;
    unsigned char moduleCount; // 11, 13 for the stop
    unsigned char modules[13];
    unsigned char textChar;
};

struct symbolTo93Code
{
    unsigned char symbol;
    unsigned char moduleCount; // 9, 10 for the stop with its termination bar
    unsigned char modules[10];
    unsigned char textChar;
};

struct symbolUniversal
{
    unsigned char symbol;
    unsigned char moduleCount;
    QVector<unsigned char> modules;
    unsigned char textChar;
};

extern QList<symbolToEAN> symbUPCEANList;
extern QList<symbolToUNI> symbUNIList;
extern QList<symbolToPostNet> symbPostNetList;
extern QList<symbolTo128Code> symbolTo128CodeList;
extern QList<symbolTo93Code> symbolTo93CodeList;
extern QList<symbolUniversal> symbolToCodabarList;
extern QList<symbolUniversal> symbolTo39CodeList;

// Clears and refills all seven tables. The renderers call it when their
// table is empty, so the tables are built on the first barcode drawn.
void initializeSymbolMap();

// The first entry of a table with that symbol character, or null.
template <typename Record>
const Record *findSymbol(const QList<Record> &list, unsigned char symbol)
{
    for (const Record &entry : list) {
        if (entry.symbol == symbol)
            return &entry;
    }
    return nullptr;
}

#endif // SYMBOLTABLES_H
