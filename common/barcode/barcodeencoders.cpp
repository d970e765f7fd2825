/*
 * Turns a text into the symbol characters of a linear barcode, one function per symbology. The
 * encoders share one path: an empty text is refused, bytes the symbology lacks are filtered out
 * (Code 128 and Code 39 pass them along), a check character is computed where the code adds one,
 * start and stop marks go around the data, and finish copies the result into a new array. A digit
 * count that does not fit EAN or UPC gives a fixed substitute number, not an error. Nothing is
 * remembered between calls.
 */
#include "barcode/barcodeencoders.h"

#include <QByteArray>

#include <cstring>
#include <functional>

namespace {

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool emptyText(const char *text)
{
    return text == nullptr || text[0] == 0;
}

// Hands the symbol string to the caller as a new array.
int finish(const QByteArray &symbols, char *&out, qint64 &outLength)
{
    out = new char[static_cast<size_t>(symbols.size()) + 1];
    // Copied by length, not as a C string, because Interleaved 2 of 5 results contain zero bytes.
    std::memcpy(out, symbols.constData(), static_cast<size_t>(symbols.size()));
    outLength = symbols.size();
    return 0;
}

// The bytes of text as keep maps them; keep returns 0 to drop a byte.
QByteArray filterText(const char *text, const std::function<char(char)> &keep)
{
    QByteArray kept;
    // The loop stops at the terminator, so keep is not called with 0. The strchr tests in the
    // callers' lambdas rely on that: strchr finds the terminator when asked for 0 and would report
    // a match.
    for (const char *p = text; *p; ++p) {
        if (const char c = keep(*p))
            kept += c;
    }
    return kept;
}

QByteArray keepDigits(const char *text)
{
    return filterText(text, [](char c) { return isDigit(static_cast<unsigned char>(c)) ? c : '\0'; });
}

// EAN/UPC check digit: weights 3, 1, 3, ... from the rightmost digit.
char eanCheckDigit(const QByteArray &digits)
{
    int sum = 0;
    // Starting at the right end makes one routine serve EAN-8, EAN-13 and UPC-A alike, whatever
    // the number of digits.
    int weight = 3;
    for (int i = digits.size() - 1; i >= 0; --i) {
        sum += (digits.at(i) - '0') * weight;
        weight = weight == 3 ? 1 : 3;
    }
    // The outer modulo turns 10 into 0 when the sum is a multiple of ten. For "0005000" the 5 has
    // weight 1, the sum is 5 and the check digit is 5.
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

char rightHand(char digit)
{
    return static_cast<char>(digit + 27); // "K".."T"
}

char leftOrEven(char digit, bool even)
{
    return even ? static_cast<char>(digit + 17) : digit; // "A".."J" or the digit
}

// The human-readable digit printed outside the bars.
char outsideDigit(char digit)
{
    // Digits 0 to 4 become "U" to "Y" and 5 to 9 become "u" to "y".
    return digit < '5' ? static_cast<char>(digit + 37) : static_cast<char>(digit + 64);
}

// " +" or "+" followed by the add-on digits in their parities, "!" between.
QByteArray eanAddOn(const QByteArray &digits)
{
    static const char addOnL[] = "\"#$%&,./:;";
    static const char addOnG[] = "z=?@[\\]_{}";
    static const char *const parity5[10] = {"GGLLL", "GLGLL", "GLLGL", "GLLLG", "LGGLL",
                                            "LLGGL", "LLLGG", "LGLGL", "LGLLG", "LLGLG"};
    static const char *const parity2[4] = {"LL", "LG", "GL", "GG"};
    const char *parity = nullptr;
    if (digits.size() == 2) {
        parity = parity2[digits.toInt() % 4];
    } else {
        const auto d = [&digits](int i) { return digits.at(i) - '0'; };
        // Example "52495": 3 * (5 + 4 + 5) + 9 * (2 + 9) is 141, so entry 1, "GLGLL", is used.
        const int s = 3 * (d(0) + d(2) + d(4)) + 9 * (d(1) + d(3));
        parity = parity5[s % 10];
    }
    QByteArray result("+");
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0)
            result += '!';
        const int d = digits.at(i) - '0';
        result += parity[i] == 'G' ? addOnG[d] : addOnL[d];
    }
    return result;
}

// Code 93 character values 0..46; 38 is the space, 43..46 the shifts.
const char kCode93Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%!#&@";

int code93Value(char c)
{
    // Spaces of the text arrive here as "=", while a check character of value 38 is appended as a
    // plain space; both must give 38 when the second check is computed.
    if (c == '=')
        return 38;
    const char *p = std::strchr(kCode93Chars, c);
    // strchr also matches the terminating NUL, so a zero byte has to be ruled out separately.
    return p && c ? static_cast<int>(p - kCode93Chars) : -1;
}

// Weighted sum modulo 47, with weights 1, 2, 3 and so on from the last character, starting again
// at 1 after maxWeight. Data must hold only characters code93Value knows, since its -1 would enter
// the sum. Empty data gives 0.
int code93Check(const QByteArray &data, int maxWeight)
{
    int sum = 0;
    int weight = 1;
    for (int i = data.size() - 1; i >= 0; --i) {
        sum = (sum + weight * code93Value(data.at(i))) % 47;
        weight = weight == maxWeight ? 1 : weight + 1;
    }
    return sum;
}

} // namespace

char *str_upr(char *text)
{
    // A null text is returned unchanged. The range test is on plain ASCII, so the bytes of
    // multi-byte UTF-8 characters are left alone.
    for (char *p = text; p && *p; ++p) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    return text;
}

// Doubles every second digit starting with the rightmost, adds the digits of the products to the
// other digits, and fills up to the next multiple of ten. Example "1234": 8 + 3 + 4 + 1 is 16, so
// the result is "4". The argument must not be null and must hold digits only; an empty string
// gives "0".
char Calc_MSI_Check_Digit(const char *digits)
{
    const int n = static_cast<int>(std::strlen(digits));
    int total = 0;
    for (int pos = 1; pos <= n; ++pos) {
        const int d = digits[n - pos] - '0';
        if (pos % 2 == 1) {
            const int doubled = d * 2;
            // A product of two digits counts as their sum: 7 doubled is 14 and adds 5.
            total += doubled / 10 + doubled % 10;
        } else {
            total += d;
        }
    }
    return static_cast<char>('0' + (10 - total % 10) % 10);
}

int Code128b(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    QByteArray symbols;
    symbols += static_cast<char>(204); // Start B
    // Kept modulo 103 as it goes: long texts would overflow the plain sum,
    // and control bytes count negative.
    qint64 check = 104;
    qint64 position = 1;
    // Positions count from 1, and the start character contributes its value 104 without a weight.
    // Example "A": 104 + 1 * 33 is 137, modulo 103 is 34, and the check symbol is character 66,
    // "B".
    for (const char *p = text; *p; ++p, ++position) {
        const int byte = static_cast<unsigned char>(*p);
        const int value = byte < 135 ? byte - 32 : byte - 100;
        check = (check + (position % 103) * value) % 103;
        symbols += byte == ' ' ? static_cast<char>(194) : *p;
    }
    // The remainder of a negative number is negative in C++; adding 103 first brings the value
    // into 0..102.
    const int v = static_cast<int>((check + 103) % 103);
    // Value 0 is the space, so it gets the same symbol 194 as a space in the text.
    symbols += v == 0 ? static_cast<char>(194) : v <= 94 ? static_cast<char>(v + 32) : static_cast<char>(v + 145);
    symbols += static_cast<char>(206); // Stop
    return finish(symbols, out, outLength);
}

int Code39(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    QByteArray data(text);
    // Code 39 is sent without a check character; only spaces and lower case are translated before
    // the asterisks go around it.
    data.replace(' ', '=');
    str_upr(data.data());
    return finish("*" + data + "*", out, outLength);
}

int Code93(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    QByteArray data = filterText(text, [](char c) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (isDigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z') || std::strchr("$%+-./", c) != nullptr)
            return c;
        return c == ' ' ? '=' : '\0';
    });
    // The order matters: the first check character joins the data before the second is computed
    // over both. Example "A": the first sum is 10, "A"; the second is 1 * 10 + 2 * 10 = 30, "U";
    // the result is "(AAU)".
    const int c = code93Check(data, 20);
    data += kCode93Chars[c];
    const int k = code93Check(data, 15);
    data += kCode93Chars[k];
    return finish("(" + data + ")", out, outLength);
}

int Codabar(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    // Letters are dropped, so the "A" and "B" added below are the only start and stop characters
    // in the result.
    const QByteArray data = filterText(text, [](char c) {
        return isDigit(static_cast<unsigned char>(c)) || std::strchr("-$:/.+", c) != nullptr ? c : '\0';
    });
    return finish("A" + data + "B", out, outLength);
}

// Yields modules instead of symbol characters: digits go in pairs, the first of a pair in the
// widths of five bars, the second in the five spaces between them. A wide element is 2 modules, a
// narrow one 1, so a pair takes 14 modules. Example "123": padded to "0123", it gives 4 + 28 + 4 =
// 36 modules.
int Interleaved2of5(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    static const char *const elements[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                             "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    QByteArray digits = keepDigits(text);
    // Pairs need an even count; a leading zero leaves the number's value unchanged.
    if (digits.size() % 2 == 1)
        digits.prepend('0');
    // The length is given explicitly because the literal contains zero bytes, at which a C string
    // would end.
    QByteArray modules("\1\0\1\0", 4);
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const char *bars = elements[digits.at(i) - '0'];
        const char *spaces = elements[digits.at(i + 1) - '0'];
        for (int e = 0; e < 5; ++e) {
            modules += QByteArray(bars[e] == 'W' ? 2 : 1, '\1');
            modules += QByteArray(spaces[e] == 'W' ? 2 : 1, '\0');
        }
    }
    modules += QByteArray("\1\1\0\1", 4);
    return finish(modules, out, outLength);
}

int MSI(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    const QByteArray digits = keepDigits(text);
    return finish("(" + digits + Calc_MSI_Check_Digit(digits.constData()) + ")", out, outLength);
}

int Postnet(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    const QByteArray digits = keepDigits(text);
    int sum = 0;
    // The check digit fills the digit sum up to a multiple of ten. Example "12345": the sum 15
    // leaves 5, so the check digit is 5.
    for (char d : digits)
        sum = (sum + d - '0') % 10;
    return finish("(" + digits + static_cast<char>('0' + (10 - sum) % 10) + ")", out, outLength);
}

int EAN8(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    QByteArray d = keepDigits(text);
    // An eighth digit in the text is ignored and computed anew. Fewer than seven digits are
    // replaced as a whole, which yields "00050005".
    d = d.size() >= 7 ? d.left(7) : QByteArray("0005000");
    d += eanCheckDigit(d);
    QByteArray symbols("(");
    symbols += d.left(4);
    symbols += '*';
    for (int i = 4; i < 8; ++i)
        symbols += rightHand(d.at(i));
    symbols += '(';
    return finish(symbols, out, outLength);
}

// Encodes twelve digits plus a computed check digit, with an optional add-on of two or five
// digits. The first digit has no bars of its own: it selects which of the next six use the even
// set. Example "400638133393": the check digit is 1, the pattern for 4 is "LGLLGG", and the
// symbols are "Y(0A63IB*NNNTNL(".
int EAN13(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    static const char *const parity[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                           "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    QByteArray digits = keepDigits(text);
    const int n = digits.size();
    // n keeps the count of the original text, so a replaced number gets no add-on below.
    if (n == 16 || n < 12 || n > 18)
        digits = QByteArray(13, '0');
    QByteArray addOn;
    // The total tells whether a check digit was typed: 14 and 17 are 12 digits plus an add-on of 2
    // or 5, 15 and 18 are 13 digits plus an add-on.
    if (n == 14 || n == 17)
        addOn = digits.mid(12);
    else if (n == 15 || n == 18)
        addOn = digits.mid(13);
    QByteArray d = digits.left(12);
    d += eanCheckDigit(d);
    const char *sets = parity[d.at(0) - '0'];
    QByteArray symbols;
    symbols += outsideDigit(d.at(0));
    symbols += '(';
    for (int i = 1; i <= 6; ++i)
        symbols += leftOrEven(d.at(i), sets[i - 1] == 'G');
    symbols += '*';
    for (int i = 7; i <= 12; ++i)
        symbols += rightHand(d.at(i));
    symbols += '(';
    if (!addOn.isEmpty())
        symbols += " " + eanAddOn(addOn);
    return finish(symbols, out, outLength);
}

int UPCa(const char *text, char *&out, qint64 &outLength)
{
    if (emptyText(text))
        return 1;
    QByteArray digits = keepDigits(text);
    const int n = digits.size();
    QByteArray addOn;
    // As in EAN13, one digit shorter: 13 and 16 mean 11 digits plus an add-on, 14 and 17 mean 12
    // plus an add-on. A typed check digit is computed anew.
    if (n == 13 || n == 16)
        addOn = digits.mid(11);
    else if (n == 14 || n == 17)
        addOn = digits.mid(12);
    else if (n != 11 && n != 12)
        digits = QByteArray(11, '0');
    QByteArray d = digits.left(11);
    d += eanCheckDigit(d);
    QByteArray symbols;
    symbols += outsideDigit(d.at(0));
    symbols += '(';
    // The first and last digits have bars of guard height, "a" to "j" and "k" to "t", and their
    // readable digits are separate symbols outside the guards.
    symbols += static_cast<char>(d.at(0) + 49); // guard-height L digit, no text
    symbols += d.mid(1, 5);
    symbols += '*';
    for (int i = 6; i <= 10; ++i)
        symbols += rightHand(d.at(i));
    symbols += static_cast<char>(d.at(11) + 59); // guard-height R digit, no text
    symbols += '(';
    symbols += outsideDigit(d.at(11));
    if (!addOn.isEmpty())
        symbols += eanAddOn(addOn);
    return finish(symbols, out, outLength);
}
