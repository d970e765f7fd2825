// Persons list: ties a typed author name to a person of the collection.
#include "collection/datafile.h"

#include "collection/personindex.h"

namespace {

// Stored names are empty, never null: the file tells the two apart.
QString simplifiedName(const QString &s)
{
    const QString r = s.simplified();
    return r.isNull() ? QString("") : r;
}

} // namespace

QString CDataFile::addPerson(const QString &name, CPersonIndex *index)
{
    if (index) {
        if (const QString *known = index->knownAnswer(doc.persons, name))
            return *known;
    }
    QString firstName;
    QString lastName;

    const QStringList parts = name.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() < 2) {
        const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::KeepEmptyParts);
        lastName = words.last().simplified();
        QString before;
        for (int i = 0; i + 1 < words.size(); ++i)
            before += words.at(i) + QLatin1Char(' ');
        firstName = before.simplified();
    } else {
        lastName = parts.at(0).simplified();
        firstName = parts.at(1).simplified();
    }
    const bool commaForm = parts.size() >= 2;

    // A name without any letters is no author: it would only make a blank
    // person that every later empty name runs into.
    if (firstName.isEmpty() && lastName.isEmpty())
        return QString("");

    const QString blankKey = (firstName + QLatin1Char(' ') + lastName).simplified();
    const QString commaKey = (lastName + QLatin1Char(',') + firstName).simplified();

    int found = -1;
    const CPersonIndex::Match match = index ? index->find(doc.persons, blankKey, commaKey, found)
                                            : CPersonIndex::scan(doc.persons, blankKey, commaKey, found);
    QString answer;
    switch (match) {
    case CPersonIndex::BlankName:
        answer = CPersonIndex::blankName(doc.persons.at(found));
        break;
    case CPersonIndex::Pseudonym:
        answer = doc.persons.at(found).pseudonym;
        break;
    case CPersonIndex::CommaName:
        answer = doc.persons.at(found).lastName + QStringLiteral(", ") + doc.persons.at(found).firstName;
        break;
    case CPersonIndex::NoMatch:
        break;
    }
    if (match != CPersonIndex::NoMatch) {
        // Only a found person's answer is kept: the answer for a new person
        // is its own spelling, which the next look-up may not give back.
        if (index)
            index->keepAnswer(name, answer);
        return answer;
    }

    sPersonInfo person;
    person.firstName = simplifiedName(firstName);
    person.lastName = simplifiedName(lastName);

    const int at = index ? index->insertPosition(doc.persons, commaKey)
                         : CPersonIndex::scanInsertPosition(doc.persons, commaKey);
    doc.persons.insert(at, person);
    if (index)
        index->inserted(doc.persons, at);

    if (commaForm)
        return person.lastName + QStringLiteral(", ") + person.firstName;
    return person.firstName + QLatin1Char(' ') + person.lastName;
}
