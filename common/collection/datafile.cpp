// The collection object: construction, emptying, run-time data, look-ups and
// static item ids.
#include "collection/datafile.h"
#include "collection/thumbnames.h"
#include "collection/parsedcollection.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "settings/appsettings.h"
#include "collection/storage.h"
#include "platform/heaptrim.h"
#include "platform/systemsources.h"
#include "platform/workpool.h"

namespace {
// Items of an old collection from which on what it held is given back to
// the system once it is freed.
const int kTrimAfterItems = 1000;
} // namespace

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
    // it) would be a long pause of the window. What a large one held goes
    // back to the system: it lies in the heap of the thread that read it,
    // where the next collection need not be read; a small one leaves too
    // little to be worth a pass over every heap.
    struct SLeftovers
    {
        QVector<slinedata *> items;
        std::unique_ptr<CParsedCollection> draft;
        CThumbNames thumbNames;
    };
    auto leftovers = std::make_shared<SLeftovers>();
    leftovers->items = std::move(items);
    leftovers->draft = std::move(draft);
    leftovers->thumbNames = std::move(thumbNames);
    const bool large = leftovers->items.size() >= kTrimAfterItems;
    m_itemDisposer = CWorkPool::instance().start([leftovers, large] {
        qDeleteAll(leftovers->items);
        leftovers->items = QVector<slinedata *>();
        leftovers->draft.reset();
        leftovers->thumbNames.clear();
        if (large)
            CHeapTrim::afterLongWork();
    });
}

void CDataFile::waitForDisposal()
{
    m_itemDisposer.wait();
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
    // The outcome of drawing one candidate at a time and giving it to the
    // last item still without an id unless it is 0 or in use (then the next
    // one is drawn), with one more drawn once nobody waits; without a search
    // or a set node per candidate: the candidates are drawn in batches of as
    // many as still wait, and a batch is judged at once against the sorted
    // ids in use (a candidate equal to an earlier one of its batch is in use).
    std::vector<qint64> used;
    std::vector<slinedata *> waiting; // from the last item backwards
    used.reserve(size_t(doc.items.size()));
    for (int pos = doc.items.size() - 1; pos >= 0; --pos) {
        slinedata *item = doc.items.at(pos);
        if (!item)
            continue;
        if (item->staticId != 0)
            used.push_back(item->staticId);
        else
            waiting.push_back(item);
    }
    // An opened collection's items have their ids already: nothing to sort.
    if (waiting.empty()) {
        OnGenerateStaticID(2);
        return;
    }
    std::sort(used.begin(), used.end());

    size_t given = 0;
    while (given < waiting.size()) {
        const size_t count = waiting.size() - given;
        std::vector<qint64> drawn(count);
        for (qint64 &candidate : drawn)
            candidate = OnGenerateStaticID(2);
        // The candidates by value (equal values in draw order): the first of
        // each value is free unless it is 0 or in use.
        std::vector<std::pair<qint64, size_t>> byValue(count);
        for (size_t k = 0; k < count; ++k)
            byValue[k] = {drawn[k], k};
        std::sort(byValue.begin(), byValue.end());
        std::vector<char> isFree(count, 0);
        for (size_t k = 0; k < count; ++k) {
            const qint64 value = byValue[k].first;
            const bool first = k == 0 || byValue[k - 1].first != value;
            isFree[byValue[k].second] =
                first && value != 0 && !std::binary_search(used.begin(), used.end(), value);
        }
        const size_t before = used.size();
        for (size_t k = 0; k < count; ++k) {
            if (!isFree[k])
                continue;
            waiting[given++]->staticId = drawn[k];
            used.push_back(drawn[k]);
        }
        std::sort(used.begin() + std::ptrdiff_t(before), used.end());
        std::inplace_merge(used.begin(), used.begin() + std::ptrdiff_t(before), used.end());
    }
    OnGenerateStaticID(2);
}
