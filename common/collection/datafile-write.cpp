// The collection file writer (format version 535).
#include "collection/datafile.h"

#include <QDataStream>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include "settings/appsettings.h"
#include "collection/storage.h"
#include "platform/stringmapstream.h"
#include "platform/progresssink.h"

namespace {
// Must stay an array: sizeof then counts 25 characters plus the zero byte. writeBytes puts that
// length, 26, in front as a 32-bit number, so the marker takes 30 bytes in the file.
const char kMarker[] = "VeruzPellinorkavestFile->";

void writeStringList(QDataStream &out, const QStringList &list)
{
    out << qint32(list.size());
    for (const QString &s : list)
        out << s;
}

// Pictures whose id is no key of numbers keep their id: with {7: 12}, picture 7 is written as 12
// and picture 8 stays 8. A null list is written as an empty one.
void writePictureList(QDataStream &out, const SDTImageList *list, const QHash<int, int> *numbers)
{
    if (!list) {
        out << qint32(0);
        return;
    }
    out << qint32(list->images.size());
    for (const idNameImg &p : list->images)
        out << qint32(numbers ? numbers->value(p.id, p.id) : p.id) << p.name;
}

// One value in the form of its field's type. A holder that does not carry
// what the type needs (it never should) writes the type's default, so the
// file always has the layout the reader expects.
void writeValue(QDataStream &out, const CFieldValue &v, int type, const QHash<int, int> *numbers)
{
    switch (type) {
    case CDataFile::DT_NUMBER: {
        const double *d = v.number();
        out << (d ? *d : 0.0);
        break;
    }
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_DATE:
    case CDataFile::DT_RATING:
    case CDataFile::DT_RESERVED:
    case CDataFile::DT_TIME: {
        const int *i = v.integer();
        // The fallback comes from newField, so a missing value is stored with the same default a
        // fresh item gets for this type.
        if (i)
            out << qint32(*i);
        else
            out << qint32(*CDataFile::newField(type).integer());
        break;
    }
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY: {
        const QString *s = v.text();
        out << (s ? *s : QString(QLatin1String("")));
        break;
    }
    case CDataFile::DT_IMAGELIST:
        writePictureList(out, v.imageList(), numbers);
        break;
    case CDataFile::DT_TAGS: {
        const SDTCategorySet *c = v.categorySet();
        // One n serves both the stored count and the loop, so a null set writes 0 and is never
        // dereferenced.
        const int n = c ? c->indexes.size() : 0;
        out << qint32(n);
        for (int i = 0; i < n; ++i)
            out << qint32(c->indexes.at(i));
        break;
    }
    case CDataFile::DT_ICON: {
        const SDTIcon *icon = v.icon();
        out << qint32(icon ? icon->pictureId : 0) << qint64(icon ? icon->changeKey : 0);
        break;
    }
    case CDataFile::DT_AUTHORS: {
        const SDTStringList *l = v.stringList();
        writeStringList(out, l ? l->names : QStringList());
        break;
    }
    case CDataFile::DT_FORMULA: {
        const SDTFormula *f = v.formula();
        const SDTFormula empty;
        // Binds to the stored formula or to the empty one without copying, so empty has to live as
        // long as r.
        const SDTFormula &r = f ? *f : empty;
        out << r.number << r.textResult << r.formula << qint32(r.reservedInt) << r.reservedText;
        break;
    }
    case CDataFile::DT_LOCATION: {
        const SDTLocation *l = v.location();
        out << (l ? l->latitude : 0.0) << (l ? l->longitude : 0.0);
        break;
    }
    default: // 5 and unknown codes store nothing
        break;
    }
}

void writeCondition(QDataStream &out, const CDataFile::sFormulaElement &c, bool withSubs)
{
    // The case flag is stored inverted: 1 means that case is ignored. The members texts and result
    // are not written.
    out << qint32(c.join) << qint32(c.op) << qint32(c.field) << qint32(c.caseSensitive ? 0 : 1)
        << c.value;
    // The zero count keeps a sub-condition in the same layout as a top-level one. Conditions
    // nested below it are dropped.
    if (!withSubs) {
        out << qint32(0);
        return;
    }
    // A saved filter is at most two levels deep.
    out << qint32(c.subConditions.size());
    for (const CDataFile::sFormulaElement &sub : c.subConditions)
        writeCondition(out, sub, false);
}

// Failures of the stream or of its file (a full disk shows only when the
// buffer is flushed).
bool streamSucceeded(QDataStream &out)
{
    // A stream keeps its first failure status until it is reset, so one check after the last write
    // covers all earlier ones.
    if (out.status() != QDataStream::Ok)
        return false;
    QIODevice *dev = out.device();
    if (!dev || !dev->isWritable())
        return false;
    // Devices that are not files, such as a memory buffer, skip the flush and are judged by the
    // stream status alone.
    if (QFileDevice *file = qobject_cast<QFileDevice *>(dev)) {
        if (!file->flush())
            return false;
        if (file->error() != QFileDevice::NoError)
            return false;
    }
    return true;
}
}

bool CDataFile::save(QDataStream &out, const QString &folderPath, const QString &name,
                     bool withoutItems, bool skipCleanUp)
{
    out.setVersion(QDataStream::Qt_4_6);
    out.setByteOrder(QDataStream::BigEndian);
    // Tested before prepareSave, so that an unusable stream neither repoints the picture store nor
    // creates folders.
    if (!out.device() || !out.device()->isWritable())
        return false;
    prepareSave(folderPath, name);
    // A file that did not reach its device intact must not lead to deleting
    // pictures: the old file may still be the only one that refers to them.
    if (!writeCollection(out, withoutItems, nullptr))
        return false;
    // 8: clean-up.
    if (!skipCleanUp)
        updateDB(QFileInfo(name).fileName());
    return true;
}

// Has to run before writeCollection, which is const and can neither set the folders nor mark the
// fields itself.
void CDataFile::prepareSave(const QString &folderPath, const QString &name)
{
    // 1, 2: the folders of the collection and its picture store.
    local.docFolder = folderPath;
    // baseName stops at the first dot, so "Books.qvd" and "Books.2.qvd" both give "Books".
    doc.baseName = QFileInfo(name).baseName();
    if (storage) {
        // Nothing adds a separator after folderPath, so it must end with "/": "/docs/" and "Books"
        // give "/docs/Books/".
        storage->settings.imageFolder = folderPath + doc.baseName + "/";
        if (settings)
            storage->settings.thumbFolder =
                CStorage::thumbFolderFor(settings->userFolder, doc.identity, doc.baseName);
        if (!storage->settings.thumbFolder.isEmpty())
            QDir().mkpath(storage->settings.thumbFolder);
        QDir().mkpath(storage->settings.imageFolder);
    }
    markFieldsForWrite();
}

// writeCollection does not store doc.previewQuality on its own; it reaches the file only through
// these maps. insert replaces an earlier entry, so repeated saves leave one of each.
void CDataFile::markFieldsForWrite()
{
    // The preview quality travels in every field's map.
    const QString quality = QString::number(doc.previewQuality);
    for (sdtype &f : doc.fields) {
        f.props.insert(QStringLiteral("SUBVERSION"), QStringLiteral("1"));
        f.props.insert(QStringLiteral("PREVIEW_QUALITY"), quality);
    }
}

// The order of the writes is the file format: moving, adding or resizing one shifts everything
// after it for the reader. The fields must have been marked before. After a false result the
// stream may hold a partial collection.
bool CDataFile::writeCollection(QDataStream &out, bool withoutItems, CProgressSink *progress,
                                const QHash<int, int> *pictureNumbers) const
{
    // Set here too because this method can be called without save. The fixed version keeps the
    // encoding of Qt types such as images and icons the same under a newer Qt.
    out.setVersion(QDataStream::Qt_4_6);
    out.setByteOrder(QDataStream::BigEndian);
    if (!out.device() || !out.device()->isWritable())
        return false;

    const int itemCount = withoutItems ? 0 : doc.items.size();

    // 3: header.
    out.writeBytes(kMarker, sizeof(kMarker)); // the C string with its zero byte
    out << qint32(kFileVersion);
    // The item count stands here as well as before the items, so it can be read from the header
    // alone.
    out << doc.title << doc.identity << qint32(doc.passwordFlag) << doc.password
        << qint32(doc.headerValue) << qint32(itemCount);
    out << doc.icon;
    // Step 4 writes no count of its own; this one tells how many definitions follow there.
    out << qint32(doc.fields.size());
    writeStringList(out, doc.statsSettings);
    writeStringList(out, doc.cardSettings);
    out << qint32(doc.cardTemplates.size());
    for (const QByteArray &t : qAsConst(doc.cardTemplates))
        out << t;
    writeStringMap(out, doc.properties);
    writeStringList(out, doc.layoutStrings);
    out << qint32(doc.currentLayout);
    out << qint8(doc.previewImages);
    out << doc.statsVersion;
    out << qint32(doc.maxPictureSize.width()) << qint32(doc.maxPictureSize.height());
    out << hideEmptyFields;

    // 4: field definitions.
    for (const sdtype &f : doc.fields) {
        // fieldId goes before longName, unlike the order of declaration in sdtype.
        out << qint32(f.type) << f.title << f.fieldId << f.longName;
        out << qint32(f.values.size());
        for (const QString &v : qAsConst(f.values))
            out << v;
        // Start of the seventeen integers: 3 here, 4 cell positions, 4 cell sizes and 6 more.
        out << qint32(f.listPos) << qint32(f.reservedKind) << qint32(f.page);
        for (int v : f.cellPos)
            out << qint32(v);
        for (int v : f.cellSize)
            out << qint32(v);
        out << qint32(f.listWidth) << qint32(f.listAvailable) << qint32(f.previewOrder)
            << qint32(f.previewZone) << qint32(f.previewStyle) << qint32(f.flags)
            << f.reservedText;
        writeStringMap(out, f.props);
        out << f.columnAlign;
    }

    // 5: entry-form pages.
    out << qint32(doc.pages.size());
    for (const sentryform &p : qAsConst(doc.pages))
        out << p.title << p.icon;

    // 6: items, with the progress and a look at the cancel now and then.
    out << qint32(itemCount);
    // itemCount is tested first because first() must not be called on an empty vector.
    out << qint32(itemCount > 0 && doc.items.first() ? doc.items.first()->values.size() : 0);
    // Stands in for a null default line or a null record, so the number of lines written still
    // matches the count.
    slinedata emptyLine;
    saveDataLine(out, doc.defaultLine ? doc.defaultLine : &emptyLine, pictureNumbers);
    // About a hundred looks per save: 250 items give a step of 2. Below 100 items the division
    // gives 0, and qMax prevents a modulo by zero.
    const int step = qMax(1, itemCount / 100);
    for (int i = 0; i < itemCount; ++i) {
        if (progress && i % step == 0) {
            if (progress->progressCanceled())
                return false;
            // Widened because i * 100 overflows a 32-bit int from about 21.5 million items on.
            progress->setProgressValue(int(qint64(i) * 100 / itemCount));
        }
        saveDataLine(out, doc.items.at(i) ? doc.items.at(i) : &emptyLine, pictureNumbers);
    }

    // 7: persons, saved filters, display settings.
    out << qint32(doc.persons.size());
    for (const sPersonInfo &p : qAsConst(doc.persons)) {
        // The photos follow country here, although sPersonInfo declares them between the two extra
        // texts.
        out << p.firstName << p.lastName << p.pseudonym << p.links << p.bio << p.additionalInfo
            << qint32(p.born) << qint32(p.died) << qint32(p.gender) << p.extraText1
            << p.extraText2 << p.country;
        writePictureList(out, &p.photos, pictureNumbers);
    }
    saveFilters(out);
    out << qint32(doc.rowHeight) << doc.reservedText << qint32(doc.docSettings.numberFormat)
        << qint32(doc.docSettings.currencyPos) << doc.docSettings.currency
        << doc.docSettings.dateFormat << qint32(doc.sortState) << qint32(doc.categoryField);

    return streamSucceeded(out);
}

// item must not be null; writeCollection passes its empty line instead. lineNo and isDefaultLine
// are run-time data and are left out.
void CDataFile::saveDataLine(QDataStream &out, const slinedata *item,
                             const QHash<int, int> *pictureNumbers) const
{
    out << item->stamp << qint64(item->staticId);
    // Always one value per field definition, whatever the record holds, so
    // the file keeps the layout the reader expects.
    static const CFieldValue nullValue;
    const int n = doc.fields.size();
    for (int i = 0; i < n; ++i) {
        const int type = doc.fields.at(i).type;
        // With 5 fields, an item of 3 values gets two type defaults through nullValue, and the
        // sixth value of a longer item is ignored. The field definition decides the type, not the
        // value held.
        writeValue(out, i < item->values.size() ? item->values.at(i) : nullValue, type, pictureNumbers);
    }
}

void CDataFile::saveFilters(QDataStream &out) const
{
    // Only the saved filters are written; the quick search in local.search is not.
    out << qint32(doc.filters.size());
    for (const sFilter &f : doc.filters) {
        out << f.name << qint32(f.conditions.size());
        for (const sFormulaElement &c : f.conditions)
            writeCondition(out, c, true);
    }
}
