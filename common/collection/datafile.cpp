// The collection object: construction, emptying, run-time data, look-ups and
// static item ids.
#include "collection/datafile.h"
#include "collection/thumbnames.h"
#include "collection/parsedcollection.h"

#include <QSet>
#include <QThread>

#include "settings/appsettings.h"
#include "collection/storage.h"
#include "platform/systemsources.h"

CDataFile::CDataFile(CStorage *pictureStore, CAppSettings *appSettings, bool headerOnlyObject)
    : headerOnly(headerOnlyObject)
{
    // A header-only object is only handed to the reader: no store, no settings,
    // no default-values item.
    if (headerOnly)
        return;

    storage = pictureStore;
    settings = appSettings;
    doc.defaultLine = new slinedata;
    local.docFolder = CAppSettings::getDefaultDocFolder(QString());
    fileName = QString("");
    folder = QString("");
    local.modified = false;
    clearDoc();
    oldVersion = false;
}

CDataFile::~CDataFile()
{
    waitForDisposal();
    qDeleteAll(doc.items);
    doc.items.clear();
    delete doc.defaultLine;
    doc.defaultLine = nullptr;
}

void CDataFile::disposeAside(QVector<slinedata *> &&items, std::unique_ptr<CParsedCollection> draft,
                             CThumbNames &&thumbNames)
{
    waitForDisposal();
    if (items.isEmpty() && !draft && thumbNames.isEmpty())
        return;
    // Freeing a large collection's values (and the allocator's tidying after
    // it) would be a long pause of the window.
    m_itemDisposer = QThread::create(
        [old = std::move(items), rest = std::move(draft), names = std::move(thumbNames)]() mutable {
            qDeleteAll(old);
            rest.reset();
            names.clear();
        });
    m_itemDisposer->setObjectName(QStringLiteral("old collection"));
    m_itemDisposer->start(QThread::LowPriority);
}

void CDataFile::waitForDisposal()
{
    if (!m_itemDisposer)
        return;
    m_itemDisposer->wait();
    delete m_itemDisposer;
    m_itemDisposer = nullptr;
}

void CDataFile::clearDoc()
{
    doc.filters.clear();

    // Deleting a record frees its values with it.
    qDeleteAll(doc.items);
    if (doc.defaultLine)
        doc.defaultLine->values.clear();

    doc.items.clear();
    doc.fields.clear();
    doc.pages.clear();
    doc.persons.clear();

    doc.nextLineNo = 0;
    doc.passwordFlag = 0;
    doc.password = QString("");
    doc.rowHeight = 0;
    doc.reservedText = QString("");
    doc.docSettings.currency = QString("");
    doc.docSettings.numberFormat = 0;
    doc.docSettings.currencyPos = 0;
    doc.sortState = 0;
    doc.categoryField = 0;
    doc.tagFilterOn = false;

    if (storage)
        storage->Clear();

    folder = QString("");
    fileName = QString("");
    local.modified = false;
    local.activeFilter = 0;
    local.lastFilter = 0;

    doc.statsSettings.clear();
    doc.cardSettings.clear();
    doc.cardTemplates.clear();
    doc.properties.clear();
    doc.layoutStrings.clear();
    doc.currentLayout = 0;
    doc.previewImages = 1;
}

void CDataFile::genLocalData()
{
    local.currentItem = -1;
    local.listColumns.clear();
    local.smallIcon = QImage();

    if (isDocEmpty())
        return;

    if (!doc.icon.isNull())
        local.smallIcon = doc.icon.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    for (int j = 0; j < doc.fields.size(); ++j) {
        const sdtype &f = doc.fields.at(j);
        if (f.listAvailable != 1 && f.type != DT_ICON)
            continue;
        snames column;
        column.title = f.title;
        column.fieldId = f.fieldId;
        column.longName = f.longName;
        column.values = f.values;
        column.fieldIndex = j;
        column.listPos = f.listPos;
        column.listWidth = f.listWidth;
        column.type = f.type;
        column.listAvailable = f.listAvailable;
        local.listColumns.append(column);
    }
}

bool CDataFile::isDocEmpty() const
{
    if (folder.isEmpty())
        return true;
    if (fileName.isEmpty())
        return true;
    return !doc.defaultLine || doc.defaultLine->values.isEmpty();
}

bool CDataFile::isNewDoc() const
{
    return doc.items.isEmpty();
}

int CDataFile::getIndex(int lineNo) const
{
    for (int i = 0; i < doc.items.size(); ++i) {
        const slinedata *item = doc.items.at(i);
        if (item && item->lineNo == lineNo)
            return i;
    }
    return -1;
}

int CDataFile::indexByFieldID(const QString &id) const
{
    return indexByFieldID(&doc.fields, id);
}

int CDataFile::indexByFieldID(const QVector<sdtype> *fields, const QString &id)
{
    if (!fields)
        return -1;
    for (int i = 0; i < fields->size(); ++i) {
        if (fields->at(i).fieldId == id)
            return i;
    }
    return -1;
}

int CDataFile::indexByFieldType(int type) const
{
    for (int i = 0; i < doc.fields.size(); ++i) {
        if (doc.fields.at(i).type == type)
            return i;
    }
    return -1;
}

bool CDataFile::isOldVersionBD() const
{
    return oldVersion;
}

void CDataFile::construcDataLine(slinedata *item)
{
    if (!item)
        return;
    // A record that already holds values is refilled rather than extended, so
    // it keeps exactly one value per field.
    item->values.clear();
    item->values.reserve(doc.fields.size());
    for (const sdtype &f : qAsConst(doc.fields))
        item->values.append(newField(f.type));
    item->lineNo = doc.nextLineNo;
    item->staticId = 0;
    item->stamp = CSystemSources::currentDateTimeUtc();
    ++doc.nextLineNo;
}

qint64 CDataFile::OnGenerateStaticID(int factor)
{
    const quint32 k = factor > 0 ? static_cast<quint32>(factor) : 2u;
    const quint32 r1 = static_cast<quint32>(CSystemSources::nextRandom());
    const quint32 r2 = static_cast<quint32>(CSystemSources::nextRandom());
    const quint32 r3 = static_cast<quint32>(CSystemSources::nextRandom());
    // Unsigned arithmetic keeps the low 32 bits of every partial product
    // without signed overflow; the result is then read as a signed number.
    const quint32 product = k * r1 * r2 * r3;
    const qint32 offset = static_cast<qint32>(product);
    return CSystemSources::currentMSecsSinceEpoch() + offset;
}

void CDataFile::OnChectDBToUStaticID()
{
    // Same outcome as searching the items for every candidate, without the
    // quadratic scan: the ids in use are kept in a set, and the items without
    // an id are served from the last one backwards.
    QSet<qint64> used;
    used.reserve(doc.items.size());
    for (const slinedata *item : qAsConst(doc.items)) {
        if (item && item->staticId != 0)
            used.insert(item->staticId);
    }

    int pos = doc.items.size() - 1;
    for (;;) {
        const qint64 candidate = OnGenerateStaticID(2);
        while (pos >= 0 && (!doc.items.at(pos) || doc.items.at(pos)->staticId != 0))
            --pos;
        if (pos < 0)
            return;
        // 0 is held by the item waiting for an id, so it is never free.
        if (candidate == 0 || used.contains(candidate))
            continue;
        doc.items.at(pos)->staticId = candidate;
        used.insert(candidate);
        --pos;
    }
}
