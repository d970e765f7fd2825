// Text scrambler of the collection password: RC4 over "text, letter, text,
// letter" with a 16-byte key made from the key text, written as letter pairs.
// The stored form must stay readable by every build, so the key padding and
// the letter alphabet below are fixed for good.

#include "settings/appsettings.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace {

const int kKeyBytes = 16;

// Longest text eString takes: its plain form (text, letter, text, letter and
// a terminating zero) has always fitted 4,096 bytes, and stored forms were
// made within that bound. Longer input is refused instead of truncated.
const int kMaxPlainText = 2046;
// Longest scrambled form dString takes (the same 4,096-byte bound).
const int kMaxScrambledForm = 8193;

// Key bytes: the first 16 characters of the key text (a character above
// U+00FF gives 0). A shorter key is padded at positions n..15 with the run
// 'a', 'b', 'c', ... starting at position n, so the padding depends only on
// the key's length. Never change this rule: it is part of the stored form.
void makeKey(const QString &key, unsigned char out[kKeyBytes])
{
    const int n = qMin(key.size(), kKeyBytes);
    for (int i = 0; i < n; ++i) {
        const ushort code = key.at(i).unicode();
        out[i] = code <= 0xFF ? static_cast<unsigned char>(code) : 0;
    }
    for (int i = n; i < kKeyBytes; ++i)
        out[i] = static_cast<unsigned char>('a' + (i - n));
}

// Latin-1 bytes of a text ("?" for characters above U+00FF), ending at the
// first zero byte.
QByteArray plainBytes(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

} // namespace

void CAppSettings::prepareStr(unsigned char *buffer, int length, const unsigned char *key,
                              int keyLength)
{
    if (!buffer || length <= 0 || !key || keyLength <= 0)
        return;

    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    int j = 0;
    for (int i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        qSwap(s[i], s[j]);
    }

    int i = 0;
    j = 0;
    for (int n = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        qSwap(s[i], s[j]);
        buffer[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

bool CAppSettings::eString(QString &text, const QString &key)
{
    if (text.size() > kMaxPlainText)
        return false;

    // The two letters make two scrambles of one text differ; their sequence
    // is not part of any format.
    const QChar lower(ushort('a' + QRandomGenerator::global()->bounded(22)));
    const QChar upper(ushort('A' + QRandomGenerator::global()->bounded(22)));

    QByteArray plain = plainBytes(text + lower + text + upper);
    unsigned char keyBytes[kKeyBytes];
    makeKey(key, keyBytes);
    prepareStr(reinterpret_cast<unsigned char *>(plain.data()), plain.size(), keyBytes,
               kKeyBytes);

    QString form;
    form.reserve(plain.size() * 2);
    for (const char c : qAsConst(plain)) {
        const unsigned char b = static_cast<unsigned char>(c);
        form += QChar(ushort('a' + (b & 15)));
        form += QChar(ushort('A' + (b >> 4)));
    }
    text = form;
    return true;
}

bool CAppSettings::dString(QString &text, const QString &key)
{
    const int s = text.size();
    if (s < 8 || s > kMaxScrambledForm)
        return false;

    const QByteArray letters = text.toLatin1();
    const int count = s / 2;
    QByteArray bytes(count, '\0');
    for (int n = 0; n < count; ++n) {
        const int lo = static_cast<unsigned char>(letters.at(2 * n));
        const int hi = static_cast<unsigned char>(letters.at(2 * n + 1));
        // 'a' + low + 16 * ('A' + high) + 0x8F wraps to low + 16 * high.
        bytes[n] = static_cast<char>((lo + 16 * hi + 0x8F) & 0xFF);
    }

    unsigned char keyBytes[kKeyBytes];
    makeKey(key, keyBytes);
    prepareStr(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size(), keyBytes,
               kKeyBytes);

    text.clear();
    // The plain form holds the text twice; a wrong key breaks the match.
    const int q = s / 4;
    for (int c = 0; c <= q - 2; ++c) {
        if (bytes.at(c) != bytes.at(q + c))
            return false;
    }
    text = QString::fromLatin1(bytes.constData(), qMax(0, q - 1));
    return true;
}
