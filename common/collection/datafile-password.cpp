// The collection password. It is kept only in scrambled form, scrambled with
// itself as the key; a check unscrambles with the entry and compares.

#include "collection/datafile.h"

#include "settings/appsettings.h"

namespace {

// The scrambler keeps Latin-1 bytes up to the first zero byte. A password it
// cannot keep faithfully would never check true again (or would match other
// entries), so such passwords are refused when they are set.
bool scramblerKeepsText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() == 0 || c.unicode() > 0xFF)
            return false;
    }
    return true;
}

} // namespace

bool CDataFile::setPassword(const QString &password)
{
    if (isDocEmpty())
        return false;
    if (password.isEmpty()) {
        doc.passwordFlag = 0;
        doc.password = QString("");
        return true;
    }
    if (!scramblerKeepsText(password))
        return false;
    QString scrambled = password;
    if (!CAppSettings::eString(scrambled, password))
        return false; // too long for the scrambler
    doc.passwordFlag = 1;
    doc.password = scrambled;
    return true;
}

bool CDataFile::checkPassword(const QString &entry) const
{
    if (doc.passwordFlag == 0 || doc.password.isEmpty())
        return true;
    if (entry.isEmpty())
        return false;
    QString plain = doc.password;
    if (!CAppSettings::dString(plain, entry))
        return false;
    return !plain.isEmpty() && plain == entry;
}

bool CDataFile::checkPassword(const QString &entry, const QString &scrambled)
{
    // A protected file whose scrambled password is missing is damaged: it
    // must not open, and it has nothing to do with the open collection.
    if (entry.isEmpty() || scrambled.isEmpty())
        return false;
    QString plain = scrambled;
    if (!CAppSettings::dString(plain, entry))
        return false;
    return plain == entry;
}
