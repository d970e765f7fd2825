#ifndef PERSONINDEX_H
#define PERSONINDEX_H

#include <QHash>
#include <QString>
#include <QVector>

#include "collection/datafile.h"

// The persons of a collection looked up by name without a pass over the
// whole list, for work that adds many author names at once (a CSV import of
// thousands of items). It answers exactly as the pass does: the first person
// in list order whose "first last" name or pseudonym equals the typed name,
// or whose "last,first" name equals its comma form, letter case ignored as
// QString::compare ignores it. The list itself stays as it is; the index
// follows the additions CDataFile::addPerson makes through it and is built
// anew when the list's length changed behind its back.
class CPersonIndex
{
public:
    typedef QVector<CDataFile::sPersonInfo> Persons;

    // Which name of a person matched.
    enum Match { NoMatch, BlankName, Pseudonym, CommaName };

    explicit CPersonIndex(const Persons &persons);

    // The text with the letter case taken out, code point by code point as
    // QString::compare(..., Qt::CaseInsensitive) does, so that two texts
    // compare equal there exactly when their keys are equal.
    static QString key(const QString &text);

    // The first person (position) that blankKey or commaKey names, and how.
    Match find(const Persons &persons, const QString &blankKey, const QString &commaKey,
               int &position);
    // Where a new person with this comma name goes: before the first person
    // whose "last,first" name sorts after it.
    int insertPosition(const Persons &persons, const QString &commaKey);
    // persons got a new person at position.
    void inserted(const Persons &persons, int position);

    // The answer CDataFile::addPerson gave for this typed name when it
    // found a person, while the list has not changed since; null otherwise.
    // An import names the same few authors thousands of times: this spares
    // taking each name apart again.
    const QString *knownAnswer(const Persons &persons, const QString &typed) const;
    void keepAnswer(const QString &typed, const QString &answer);

    // The same answers by a pass over the list (no index).
    static Match scan(const Persons &persons, const QString &blankKey, const QString &commaKey,
                      int &position);
    static int scanInsertPosition(const Persons &persons, const QString &commaKey);

    // The names a person is found by.
    static QString blankName(const CDataFile::sPersonInfo &person);
    static QString commaName(const CDataFile::sPersonInfo &person);

private:
    void rebuild(const Persons &persons);
    void addKeys(const CDataFile::sPersonInfo &person, int serial);

    // Each person has a serial number for the index's lifetime; the hashes
    // name the serial of the first person (in list order) with a key, and
    // m_positions the list position of every serial.
    QVector<int> m_positions;
    QHash<QString, int> m_blank;
    QHash<QString, int> m_pseudonym;
    QHash<QString, int> m_comma;
    // Typed name to answer; emptied whenever the list changes.
    QHash<QString, QString> m_answers;
    // A list in order lets a new person's place be found by halving.
    bool m_sorted = false;
};

#endif // PERSONINDEX_H
