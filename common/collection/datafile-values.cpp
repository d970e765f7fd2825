// Item values by field type: making, copying and freeing them, and the names
// of the types.
#include "collection/datafile.h"

#include "collection/storage.h"

namespace {

// The kind of value a type code holds; Null for 5 and for unknown codes.
CFieldValue::Kind kindOfType(int type)
{
    switch (type) {
    case CDataFile::DT_NUMBER:
        return CFieldValue::Number;
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_DATE:
    case CDataFile::DT_RATING:
    case CDataFile::DT_RESERVED:
    case CDataFile::DT_TIME:
        return CFieldValue::Integer;
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        return CFieldValue::Text;
    case CDataFile::DT_IMAGELIST:
        return CFieldValue::ImageList;
    case CDataFile::DT_TAGS:
        return CFieldValue::CategorySet;
    case CDataFile::DT_ICON:
        return CFieldValue::Icon;
    case CDataFile::DT_AUTHORS:
        return CFieldValue::StringList;
    case CDataFile::DT_FORMULA:
        return CFieldValue::Formula;
    case CDataFile::DT_LOCATION:
        return CFieldValue::Location;
    default:
        return CFieldValue::Null;
    }
}

} // namespace

CFieldValue CDataFile::newField(int type)
{
    switch (type) {
    case DT_NUMBER:
        return CFieldValue(0.0);
    case DT_INTEGER:
    case DT_TIME:
        return CFieldValue(0);
    case DT_DATE:
        return CFieldValue(0x07D00101); // 2000-01-01
    case DT_STRING:
    case DT_TEXT:
    case DT_CATEGORY:
    case DT_FIXEDCATEGORY: {
        // Empty, not null; one shared text, since a fresh one per value was
        // a twentieth of a CSV import.
        static const QString empty(QLatin1String(""));
        return CFieldValue(empty);
    }
    case DT_IMAGELIST:
        return CFieldValue(SDTImageList());
    case DT_TAGS:
        return CFieldValue(SDTCategorySet());
    case DT_RATING:
        return CFieldValue(1);
    case DT_ICON:
        return CFieldValue(SDTIcon());
    case DT_RESERVED:
        return CFieldValue(-1);
    case DT_AUTHORS:
        return CFieldValue(SDTStringList());
    case DT_FORMULA:
        return CFieldValue(SDTFormula());
    case DT_LOCATION:
        return CFieldValue(SDTLocation());
    default: // 5 and unknown codes hold nothing
        return CFieldValue();
    }
}

void CDataFile::deleteField(CFieldValue &value, int type)
{
    Q_UNUSED(type)
    // The holder knows what it keeps, so whatever the code says, nothing can
    // stay behind or be freed twice.
    value.clear();
}

void CDataFile::copyField(const CFieldValue &source, CFieldValue &target, int type)
{
    const CFieldValue::Kind kind = kindOfType(type);
    // Nothing to copy for value-less types, nor from a value that does not
    // have the type's form (a freed or foreign value).
    if (kind == CFieldValue::Null || source.kind() != kind)
        return;

    if (kind != CFieldValue::ImageList) {
        if (&source != &target)
            target = source;
        return;
    }

    // Every picture is stored again so that the copy owns its own files.
    SDTImageList copy = *source.imageList();
    for (idNameImg &entry : copy.images) {
        int newId = -1;
        if (storage && entry.id >= 0)
            newId = storage->addImage(storage->getNamebyID(entry.id, false)).id;
        entry.id = newId < 0 ? -1 : newId;
    }
    target = CFieldValue(copy);
}

void CDataFile::copyDataLine(const slinedata *source, slinedata *target)
{
    if (!source || !target)
        return;
    const int count = doc.fields.size();
    // A target without its values (freed, or made for fewer fields) gets null
    // places first instead of being written past its end.
    if (target->values.size() < count)
        target->values.resize(count);
    for (int i = 0; i < count; ++i) {
        if (i >= source->values.size())
            break;
        copyField(source->values.at(i), target->values[i], doc.fields.at(i).type);
    }
}

void CDataFile::freeDataLine(slinedata *item)
{
    if (!item)
        return;
    item->values.clear();
}

QString CDataFile::dtypeName(int type)
{
    switch (type) {
    case DT_NUMBER:
        return QStringLiteral("Number");
    case DT_INTEGER:
        return QStringLiteral("Integer");
    case DT_DATE:
        return QStringLiteral("Date");
    case DT_STRING:
        return QStringLiteral("String");
    case DT_TEXT:
        return QStringLiteral("Text");
    case DT_IMAGELIST:
        return QStringLiteral("Image List");
    case DT_CATEGORY:
        return QStringLiteral("Category");
    case DT_FIXEDCATEGORY:
        return QStringLiteral("Fixed Category");
    case DT_TAGS:
        return QStringLiteral("Tags");
    case DT_RATING:
        return QStringLiteral("Rating");
    case DT_ICON:
        return QStringLiteral("Icon");
    case DT_AUTHORS:
        return QStringLiteral("Authors");
    case DT_FORMULA:
        return QStringLiteral("Formula");
    case DT_LOCATION:
        return QStringLiteral("Location");
    case DT_TIME:
        return QStringLiteral("Time");
    default: // 5, 12 and unknown codes
        return QStringLiteral("-");
    }
}
