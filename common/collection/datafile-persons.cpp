// Persons list: ties a typed author name to a person of the collection.
#include "collection/datafile.h"

namespace {

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Stored names are empty, never null: the file tells the two apart.
QString simplifiedName(const QString &s)
{
    const QString r = s.simplified();
    return r.isNull() ? QString("") : r;
}

} // namespace

QString CDataFile::addPerson(const QString &name)
{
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

    for (const sPersonInfo &p : qAsConst(doc.persons)) {
        const QString blankName = p.firstName + QLatin1Char(' ') + p.lastName;
        if (sameName(blankName, blankKey))
            return blankName;
        if (sameName(blankKey, p.pseudonym))
            return p.pseudonym;
        if (sameName(p.lastName + QLatin1Char(',') + p.firstName, commaKey))
            return p.lastName + QStringLiteral(", ") + p.firstName;
    }

    sPersonInfo person;
    person.firstName = simplifiedName(firstName);
    person.lastName = simplifiedName(lastName);

    int at = doc.persons.size();
    for (int i = 0; i < doc.persons.size(); ++i) {
        const sPersonInfo &p = doc.persons.at(i);
        if (QString::compare(p.lastName + QLatin1Char(',') + p.firstName, commaKey, Qt::CaseInsensitive) > 0) {
            at = i;
            break;
        }
    }
    doc.persons.insert(at, person);

    if (commaForm)
        return person.lastName + QStringLiteral(", ") + person.firstName;
    return person.firstName + QLatin1Char(' ') + person.lastName;
}
