/*
 * Sets up a collection over a picture store of its own, keeping fields and default values in step.
 */
#include "lookupcollection.h"

#include <QImage>

#include "collection/constructbasefile.h"

CLookupCollection::CLookupCollection(bool standard)
{
    CStorageSettings ss;
    ss.thumbFolder = dir.path() + QStringLiteral("/cache/");
    ss.imageFolder = dir.path() + QStringLiteral("/books/");
    storage.reset(new CStorage(nullptr, ss));
    // The data file gets a plain pointer to the store; members end in reverse order, so the store
    // outlives it.
    data.reset(new CDataFile(storage.get(), &settings));
    data->folder = dir.path() + QStringLiteral("/");
    data->fileName = QStringLiteral("books.qvd");
    if (standard)
        constructBaseFile(data.get(), QStringLiteral("Books"), QImage(), settings.imagesFolder);
    if (!data->doc.defaultLine) {
        data->doc.defaultLine = new CDataFile::slinedata;
        data->doc.defaultLine->isDefaultLine = true;
        data->construcDataLine(data->doc.defaultLine);
    }
}

void CLookupCollection::addField(int type, const QString &id, const QString &title)
{
    CDataFile::sdtype f;
    f.type = type;
    f.fieldId = id;
    f.title = title;
    data->doc.fields.append(f);
    // defaultValue() uses the field's index for this list too, so both must grow together.
    data->doc.defaultLine->values.append(CDataFile::newField(type));
}
