#ifndef LOOKUPCOLLECTION_H
#define LOOKUPCOLLECTION_H

#include <QTemporaryDir>

#include <memory>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "settings/appsettings.h"

// An open collection for the look-up tests, with its picture store in a
// temporary folder: the standard book collection as shipped, or an empty
// one that a test fills with fields. Either has a default-values item.
struct CLookupCollection
{
    explicit CLookupCollection(bool standard);

    // Appends a field and gives the default-values item its value.
    void addField(int type, const QString &id, const QString &title);
    int fieldIndex(const QString &id) const { return data->indexByFieldID(id); }
    CFieldValue &defaultValue(const QString &id) { return data->doc.defaultLine->values[fieldIndex(id)]; }

    QTemporaryDir dir;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;
};

#endif // LOOKUPCOLLECTION_H
