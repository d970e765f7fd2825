/*
 * Builds collections and statistics settings for tests from JSON descriptions and plain arguments.
 * A description read by pkReadJson is turned by pkFillStatsCollection into fields, currency
 * settings and items, in that order, because the values of an item follow the fields. The other
 * two functions make one statistics item and the text form of a whole setting.
 */
#include "statsfixture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "stats/statssettings.h"

QJsonObject pkReadJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    // Text that is no JSON object gives an empty object, just like a file that cannot be opened.
    return QJsonDocument::fromJson(file.readAll()).object();
}

CDataFile::slinedata *pkAddStatsItem(CDataFile &data)
{
    CDataFile::slinedata *item = new CDataFile::slinedata;
    // The fields have to be in the collection by now, as the line gets its values from them. The
    // caller receives the item in the collection itself, not a copy, and fills it in place.
    data.construcDataLine(item);
    data.doc.items.append(item);
    return item;
}

void pkFillStatsCollection(CDataFile &data, const QJsonObject &description)
{
    const QJsonArray fields = description.value("fields").toArray();
    for (const QJsonValue &f : fields) {
        const QJsonObject o = f.toObject();
        CDataFile::sdtype field;
        field.type = o.value("type").toInt();
        field.fieldId = o.value("id").toString();
        // The id serves as the title too, so descriptions need no titles.
        field.title = field.fieldId;
        field.flags = o.value("flags").toInt();
        for (const QJsonValue &v : o.value("values").toArray())
            field.values.append(v.toString());
        data.doc.fields.append(field);
    }
    const QJsonObject currency = description.value("currency").toObject();
    // Keys the description leaves out read as an empty text or 0, without an error.
    data.doc.docSettings.currency = currency.value("symbol").toString();
    data.doc.docSettings.currencyPos = currency.value("position").toInt();
    data.doc.docSettings.numberFormat = currency.value("format").toInt();

    for (const QJsonValue &entry : description.value("items").toArray()) {
        const QJsonObject o = entry.toObject();
        CDataFile::slinedata *item = pkAddStatsItem(data);
        for (int k = 0; k < data.doc.fields.size(); ++k) {
            // Values are found by field id. A field the entry does not name keeps the value it was
            // built with, and a key that matches no field is ignored.
            const QJsonValue v = o.value(data.doc.fields.at(k).fieldId);
            if (v.isUndefined())
                continue;
            CFieldValue &value = item->values[k];
            switch (data.doc.fields.at(k).type) {
            case CDataFile::DT_NUMBER:
                *value.number() = v.toDouble();
                break;
            case CDataFile::DT_INTEGER:
                *value.integer() = v.toInt();
                break;
            case CDataFile::DT_TIME: {
                // Three numbers are packed into one integer, eight bits each for the second and
                // third: [1, 2, 3] gives 65536 + 512 + 3 = 66051.
                const QJsonArray t = v.toArray();
                *value.integer() = (t.at(0).toInt() << 16) | (t.at(1).toInt() << 8) | t.at(2).toInt();
                break;
            }
            case CDataFile::DT_TAGS:
                for (const QJsonValue &j : v.toArray())
                    value.categorySet()->indexes.append(j.toInt());
                break;
            case CDataFile::DT_IMAGELIST:
                // The description gives only a count: 2 makes pictures 1 and 2, named p0.jpg and
                // p1.jpg.
                for (int p = 0; p < v.toInt(); ++p)
                    value.imageList()->images.append(idNameImg(p + 1, QStringLiteral("p%1.jpg").arg(p)));
                break;
            default:
                // A value without a text is left as built. The entry has to be a JSON string,
                // since toString turns a number into an empty text.
                if (value.text())
                    *value.text() = v.toString();
                break;
            }
        }
    }
}

itemStats pkStatItem(int kind, const QString &dataField, const QString &source, const QString &quantity,
                     int format, const QString &script)
{
    itemStats item;
    // Named after the kind, so kind 3 is "k3" and two items of one kind share a name.
    item.name = QStringLiteral("k%1").arg(kind);
    item.kind = kind;
    // The type follows from the kind: 8, 9 and 10 give 1, while 7 and 11 give 0.
    item.type = kind >= 8 && kind <= 10 ? 1 : 0;
    item.dataField = dataField;
    item.sourceField = source;
    item.quantityField = quantity;
    item.format = format;
    item.script = script;
    // Width and sort are the same for each item made here; a test that needs others changes them
    // on the returned item.
    item.width = 30;
    item.sort = 5;
    return item;
}

QString pkStatsEntry(const QString &name, const QList<itemStats> &items)
{
    statsSetting setting;
    setting.name = name;
    setting.items = items;
    // Written by the settings' own code, so tests need not spell out the format by hand.
    return CStatsSettings::settingToString(setting);
}
