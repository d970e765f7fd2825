#include "collection/personindex.h"

namespace {

// Spellings of found names kept at most; an import of countless distinct
// spellings starts again rather than growing without end.
const int kMaxAnswers = 100000;

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

bool sortsAfter(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) > 0;
}

// Keeps the serial of the person earlier in the list under key.
void keepFirst(QHash<QString, int> &hash, const QString &key, int serial,
               const QVector<int> &positions)
{
    auto it = hash.find(key);
    if (it == hash.end())
        hash.insert(key, serial);
    else if (positions.at(*it) > positions.at(serial))
        *it = serial;
}

} // namespace

CPersonIndex::CPersonIndex(const Persons &persons)
{
    rebuild(persons);
}

QString CPersonIndex::key(const QString &text)
{
    // The case-insensitive compare folds each unit alone, and a low
    // surrogate together with the high one before it; a high surrogate has
    // no case. The key keeps the high half and the folded low half.
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    const QChar *in = text.constData();
    for (int i = 0; i < text.size(); ++i) {
        const ushort unit = in[i].unicode();
        if (QChar::isLowSurrogate(unit) && i > 0 && in[i - 1].isHighSurrogate()) {
            const uint code = QChar::toCaseFolded(QChar::surrogateToUcs4(in[i - 1], in[i]));
            out[i] = QChar::requiresSurrogates(code) ? QChar(QChar::lowSurrogate(code)) : QChar(unit);
        } else {
            out[i] = QChar(QChar::toCaseFolded(unit));
        }
    }
    return folded;
}

QString CPersonIndex::blankName(const CDataFile::sPersonInfo &person)
{
    return person.firstName + QLatin1Char(' ') + person.lastName;
}

QString CPersonIndex::commaName(const CDataFile::sPersonInfo &person)
{
    return person.lastName + QLatin1Char(',') + person.firstName;
}

CPersonIndex::Match CPersonIndex::scan(const Persons &persons, const QString &blankKey,
                                       const QString &commaKey, int &position)
{
    for (int i = 0; i < persons.size(); ++i) {
        const CDataFile::sPersonInfo &p = persons.at(i);
        position = i;
        if (sameName(blankName(p), blankKey))
            return BlankName;
        if (sameName(blankKey, p.pseudonym))
            return Pseudonym;
        if (sameName(commaName(p), commaKey))
            return CommaName;
    }
    position = -1;
    return NoMatch;
}

int CPersonIndex::scanInsertPosition(const Persons &persons, const QString &commaKey)
{
    for (int i = 0; i < persons.size(); ++i) {
        if (sortsAfter(commaName(persons.at(i)), commaKey))
            return i;
    }
    return persons.size();
}

void CPersonIndex::rebuild(const Persons &persons)
{
    m_positions.clear();
    m_blank.clear();
    m_pseudonym.clear();
    m_comma.clear();
    m_answers.clear();
    m_positions.reserve(persons.size());
    m_sorted = true;
    QString previous;
    for (int i = 0; i < persons.size(); ++i) {
        m_positions.append(i);
        addKeys(persons.at(i), i);
        const QString comma = commaName(persons.at(i));
        if (i > 0 && sortsAfter(previous, comma))
            m_sorted = false;
        previous = comma;
    }
}

void CPersonIndex::addKeys(const CDataFile::sPersonInfo &person, int serial)
{
    keepFirst(m_blank, key(blankName(person)), serial, m_positions);
    // A typed name is never empty, so an empty pseudonym is never asked for.
    if (!person.pseudonym.isEmpty())
        keepFirst(m_pseudonym, key(person.pseudonym), serial, m_positions);
    keepFirst(m_comma, key(commaName(person)), serial, m_positions);
}

CPersonIndex::Match CPersonIndex::find(const Persons &persons, const QString &blankKey,
                                       const QString &commaKey, int &position)
{
    if (persons.size() != m_positions.size())
        rebuild(persons);
    Match match = NoMatch;
    position = -1;
    // The earliest person wins; at one person the names are tried in the
    // order of the pass: "first last", pseudonym, "last,first".
    const QString blank = key(blankKey);
    const auto consider = [&](const QHash<QString, int> &hash, const QString &folded, Match kind) {
        const auto it = hash.constFind(folded);
        if (it == hash.constEnd())
            return;
        const int at = m_positions.at(*it);
        if (match == NoMatch || at < position) {
            match = kind;
            position = at;
        }
    };
    consider(m_blank, blank, BlankName);
    consider(m_pseudonym, blank, Pseudonym);
    consider(m_comma, key(commaKey), CommaName);
    return match;
}

int CPersonIndex::insertPosition(const Persons &persons, const QString &commaKey)
{
    if (persons.size() != m_positions.size())
        rebuild(persons);
    if (!m_sorted)
        return scanInsertPosition(persons, commaKey);
    // The first person that sorts after the name, found by halving.
    int low = 0;
    int high = persons.size();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (sortsAfter(commaName(persons.at(middle)), commaKey))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void CPersonIndex::inserted(const Persons &persons, int position)
{
    if (persons.size() != m_positions.size() + 1 || position < 0 || position >= persons.size()) {
        rebuild(persons);
        return;
    }
    // A new person may be the earlier match of a name answered before.
    m_answers.clear();
    for (int &at : m_positions) {
        if (at >= position)
            ++at;
    }
    const int serial = m_positions.size();
    m_positions.append(position);
    addKeys(persons.at(position), serial);
    // A place found elsewhere than by insertPosition may break the order
    // that halving relies on.
    if (m_sorted) {
        const QString comma = commaName(persons.at(position));
        if ((position > 0 && sortsAfter(commaName(persons.at(position - 1)), comma))
            || (position + 1 < persons.size() && sortsAfter(comma, commaName(persons.at(position + 1)))))
            m_sorted = false;
    }
}

const QString *CPersonIndex::knownAnswer(const Persons &persons, const QString &typed) const
{
    if (persons.size() != m_positions.size())
        return nullptr;
    const auto it = m_answers.constFind(typed);
    return it == m_answers.constEnd() ? nullptr : &it.value();
}

void CPersonIndex::keepAnswer(const QString &typed, const QString &answer)
{
    if (m_answers.size() >= kMaxAnswers)
        m_answers.clear();
    m_answers.insert(typed, answer);
}
