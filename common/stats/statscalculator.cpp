/*
 * Computes the rows of the statistics: fixed totals, sums, averages, formulas, scripts and
 * diagrams, over the whole collection or the chosen items. updateStat() drives it: compute()
 * copies the selection, gathers the fixed totals in one walk and then builds the results of the
 * current setting, taking the costlier ones through calcCache(). Commands can arrive while a
 * script runs, so while m_running is set, updates, loads and cache clearing are only noted in the
 * pending flags, and updateStat() carries them out between passes. The walks use countedSize() and
 * counted(), so they cover the same items.
 */
#include "stats/statscalculator.h"

#include <QDebug>
#include <QHash>
#include <QScriptProgram>

#include <algorithm>
#include <cmath>
#include <limits>

#include "collection/classificationentries.h"
#include "collection/formulawatchdog.h"
#include "settings/appsettings.h"
#include "settings/translate.h"
#include "stats/interfacescriptdb.h"

namespace {
const double kMaxBar = 150;

bool sameRowKey(const itemStats &a, const itemStats &b)
{
    // Name, colour and sort order are not compared, so rows that differ only in these share one
    // computed value.
    return a.kind == b.kind && a.type == b.type && a.dataField == b.dataField && a.sourceField == b.sourceField
        && a.quantityField == b.quantityField && a.format == b.format && a.script == b.script;
}

// Every diagram kind over the same data set and quantity shares one entry.
bool sameDiagramKey(const itemStats &a, const itemStats &b)
{
    return a.type == 1 && b.type == 1 && a.dataField == b.dataField && a.quantityField == b.quantityField;
}

// The field at id when it has the expected type; -1 otherwise.
int typedField(const CDataFile *collection, const QString &id, int type)
{
    const int p = collection->indexByFieldID(id);
    if (p < 0 || collection->doc.fields.at(p).type != type)
        return -1;
    return p;
}

// Null covers a missing item, a field that was not found (-1) and an item with fewer values than
// the collection has fields, so callers need a single test.
const CFieldValue *valueAt(const CDataFile::slinedata *item, int field)
{
    if (!item || field < 0 || field >= item->values.size())
        return nullptr;
    return &item->values.at(field);
}

QString twoDigits(qint64 n)
{
    // Longer numbers stay whole: 5 gives "05" and 123 gives "123", so hours above 99 are not cut.
    const QString text = QString::number(n);
    return text.size() < 2 ? QStringLiteral("0") + text : text;
}
} // namespace

CStatsCalculator::CStatsCalculator(CDataFile *collection)
    : scriptHost(new CInterfaceScriptDB(collection)), m_collection(collection)
{
}

CStatsCalculator::~CStatsCalculator()
{
    // The host was created without a QObject parent, so nothing else deletes it; its destructor
    // also stops a script that is still running.
    delete scriptHost;
}

double CStatsCalculator::textScale() const
{
    if (m_collection && m_collection->settings && m_collection->settings->textScale > 0)
        return m_collection->settings->textScale;
    return 1.0;
}

double CStatsCalculator::fieldNumber(const CDataFile *collection, const CDataFile::slinedata *item, int field)
{
    // Absent values and types without a number count as 0, so a sum can be asked of a field of
    // whatever type.
    const CFieldValue *value = valueAt(item, field);
    if (!value || !collection || field >= collection->doc.fields.size())
        return 0;
    switch (collection->doc.fields.at(field).type) {
    case CDataFile::DT_NUMBER:
        return value->number() ? *value->number() : 0;
    case CDataFile::DT_FORMULA:
        return value->formula() ? value->formula()->number : 0;
    case CDataFile::DT_INTEGER:
        return value->integer() ? *value->integer() : 0;
    case CDataFile::DT_TIME:
        // A time is packed into one integer: hours from bit 16 up, minutes in bits 8 to 15,
        // seconds in bits 0 to 7. The result is in seconds: 0x011E0F is 1 h 30 min 15 s and gives
        // 5415.
        if (const int *t = value->integer())
            return ((*t >> 16) & 0xFFFF) * 3600 + ((*t >> 8) & 0xFF) * 60 + (*t & 0xFF);
        return 0;
    default:
        return 0;
    }
}

double CStatsCalculator::barLength(double v)
{
    // Written as a negation so that NaN, which fails every comparison, also gets no bar.
    if (!(v > 0))
        return 0;
    // The logarithm keeps small and huge values on one scale: 10 gives about 15, 1000 about 45,
    // and the cap of 150 is reached near 10 to the power of 10. Values below 1 have a negative
    // logarithm and get no bar.
    const double length = 6.5144 * std::log(v);
    if (std::isnan(length) || length < 0)
        return 0;
    return std::min(length, kMaxBar);
}

QString CStatsCalculator::timeText(double v, bool withSeconds)
{
    // NaN and infinity have no integer form, so they must leave before the conversion below.
    if (std::isnan(v) || std::isinf(v))
        return QString::number(v);
    // Negative times keep their sign in front of the hours.
    const bool negative = v < 0;
    // With seconds v is taken as seconds, otherwise as minutes: 90 gives "00:01:30" or "01:30".
    // Fractions of a second are cut.
    qint64 total = qint64(std::fabs(withSeconds ? v : v * 60));
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    // A negative value that is cut to 0 loses its sign: -0.5 with seconds gives "00:00:00".
    QString text = (negative && total > 0 ? QStringLiteral("-") : QString()) + twoDigits(h)
        + QStringLiteral(":") + twoDigits(m);
    if (withSeconds)
        text += QStringLiteral(":") + twoDigits(s);
    return text;
}

QString CStatsCalculator::currencyText(double v, const CDataFile::sDocSettings &doc)
{
    // Position 1 puts the currency in front, 2 behind, and other values leave it out. Number
    // format 1 has two fixed decimals: 1234.5 gives "1234.50", otherwise "1234.5".
    QString text = doc.currencyPos == 1 ? doc.currency : QString();
    text += doc.numberFormat == 1 ? QString::number(v, 'f', 2) : QString::number(v, 'g', 6);
    if (doc.currencyPos == 2)
        text += doc.currency;
    return text;
}

QString CStatsCalculator::formatValue(int kind, int format, double v, const CDataFile::sDocSettings &doc)
{
    switch (format) {
    case 0:
        // Only a value that shows a decimal point at six digits is rounded to two decimals, and a
        // summation never is: an average of 2.3456 gives "2.35", a sum "2.3456", and a whole
        // average of 3 stays "3".
        if (kind != CStatsSettings::Summation && QString::number(v, 'g', 6).indexOf(QLatin1Char('.')) > 0)
            return QString::number(v, 'f', 2);
        return QString::number(v, 'g', 11);
    case 1:
        return currencyText(v, doc);
    case 2:
        return timeText(v, true);
    case 3:
        return timeText(v, false);
    default:
        return QString();
    }
}

// std::sort is not stable, so categories with equal values come out in no fixed order.
void CStatsCalculator::sortCategories(QList<itemSet> &categories, int sort)
{
    switch (sort) {
    case 0:
        std::sort(categories.begin(), categories.end(),
                  [](const itemSet &a, const itemSet &b) { return a.name < b.name; });
        break;
    case 1:
        std::sort(categories.begin(), categories.end(),
                  [](const itemSet &a, const itemSet &b) { return a.name > b.name; });
        break;
    case 2:
        std::sort(categories.begin(), categories.end(),
                  [](const itemSet &a, const itemSet &b) { return a.value < b.value; });
        break;
    case 3:
        std::sort(categories.begin(), categories.end(),
                  [](const itemSet &a, const itemSet &b) { return a.value > b.value; });
        break;
    default:
        // Other codes keep the order of calcDiagram(): alphabetical for a category field, the
        // field's own list for other types, with the added "Uncategorized" last.
        break;
    }
}

void CStatsCalculator::groupItemsCircle(statsResult &result, int slices, double textScale)
{
    // Larger text leaves room for fewer slices, and one place is kept for "Other": 15 slices keep
    // 14 categories at scale 1 and 6 at scale 2.
    const int keep = std::max(0, int(slices / (textScale > 0 ? textScale : 1.0)) - 1);
    // Largest first, so that the loop below folds the smallest categories from the end into
    // "Other".
    sortCategories(result.categories, 3);
    int other = 0;
    while (result.categories.size() > keep)
        other += result.categories.takeLast().value;
    // The entry is added even when nothing was folded, then with the value 0.
    result.categories.prepend(itemSet{CTranslate::t(QStringLiteral("Other")), other});
}

int CStatsCalculator::countedSize() const
{
    // An empty m_counting means the whole collection, not an empty choice.
    return m_counting.isEmpty() ? m_collection->doc.items.size() : m_counting.size();
}

const CDataFile::slinedata *CStatsCalculator::counted(int k, int *position) const
{
    const QVector<CDataFile::slinedata *> &items = m_collection->doc.items;
    // k must be below countedSize(). With a choice, k is a place in the chosen list: for the
    // choice {4, 9}, k = 1 gives position 9.
    const int p = m_counting.isEmpty() ? k : m_counting.at(k);
    if (position)
        *position = p;
    // Items may go while a script lets commands run: positions are checked.
    if (p < 0 || p >= items.size())
        return nullptr;
    return items.at(p);
}

void CStatsCalculator::calcProduction(const QString &sourceId, const QString &quantityId, double &result,
                                      bool average) const
{
    const int source = m_collection->indexByFieldID(sourceId);
    const int quantity = m_collection->indexByFieldID(quantityId);
    double sum = 0;
    double total = 0;
    const int n = countedSize();
    for (int k = 0; k < n; ++k) {
        const CDataFile::slinedata *item = counted(k);
        if (!item)
            continue;
        // Without a quantity field each item weighs 1; with one, an item that has no quantity
        // weighs 0 and drops out of both sums.
        const double weight = quantity < 0 ? 1.0 : fieldNumber(m_collection, item, quantity);
        const double value = source < 0 ? 0.0 : fieldNumber(m_collection, item, source);
        sum += value * weight;
        total += weight;
    }
    // The average is weighted by quantity: values 10 and 4 with quantities 1 and 2 give 18 / 3 =
    // 6.
    result = average ? sum / total : sum;
    // An average over no weight is 0 / 0. It stays NaN, which formatValue() writes as such and
    // barLength() turns into no bar.
    if (std::isnan(result))
        result = std::numeric_limits<double>::quiet_NaN();
}

void CStatsCalculator::calcDiagram(const QString &dataId, const QString &quantityId, QList<itemSet> *categories,
                                   int &total, int &maximum) const
{
    total = 0;
    maximum = 0;
    categories->clear();
    const int d = m_collection->indexByFieldID(dataId);
    const int w = m_collection->indexByFieldID(quantityId);
    // An unknown data field leaves an empty diagram, as everything was reset above.
    if (d < 0)
        return;
    const CDataFile::sdtype &field = m_collection->doc.fields.at(d);
    const int n = countedSize();
    const QString uncategorized = CTranslate::t(QStringLiteral("Uncategorized"));

    QStringList names;
    // Items of a category field can hold texts that the field's list lacks, so both sources are
    // merged. Sorting has to come first, because std::unique only drops equal neighbours.
    if (field.type == CDataFile::DT_CATEGORY) {
        for (const QString &value : field.values)
            names.append(value);
        for (int k = 0; k < n; ++k) {
            const CFieldValue *value = valueAt(counted(k), d);
            const QString *text = value ? value->text() : nullptr;
            if (text && !text->isEmpty())
                names.append(*text);
        }
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
    } else {
        // The list's order and its duplicates must stay, because tag indexes below are positions
        // in it.
        for (const QString &value : field.values)
            names.append(value);
    }
    // Added last, so that the positions of the names before it do not move.
    names.append(uncategorized);

    // Match text -> categories, so that each item is looked at once.
    QHash<QString, QList<int>> byMatch;
    QList<int> emptyMatch;
    for (int j = 0; j < names.size(); ++j) {
        // tb() leads a translated name back to its English source, so "Uncategorized" is
        // recognised in the language shown, and such a name stands for items with an empty text.
        const bool empty = CTranslate::tb(names.at(j)) == QLatin1String("Uncategorized");
        // One text can belong to several names: a listed "Uncategorized" and the added one both
        // match the empty text, and both get the weight.
        byMatch[empty ? QString("") : names.at(j)].append(j);
        if (empty)
            emptyMatch.append(j);
    }

    QVector<double> sums(names.size(), 0.0);
    for (int k = 0; k < n; ++k) {
        const CDataFile::slinedata *item = counted(k);
        const CFieldValue *value = valueAt(item, d);
        if (!value)
            continue;
        // Weights are cut to whole numbers: a quantity of 2.7 counts as 2.
        const double weight = w < 0 ? 1.0 : double(qint64(fieldNumber(m_collection, item, w)));
        if (field.type == CDataFile::DT_CATEGORY || field.type == CDataFile::DT_FIXEDCATEGORY) {
            const QString *text = value->text();
            if (!text)
                continue;
            // A text outside the names, possible for a fixed category, is counted nowhere.
            const auto hit = byMatch.constFind(*text);
            if (hit == byMatch.constEnd())
                continue;
            for (int j : hit.value())
                sums[j] += weight;
        } else if (field.type == CDataFile::DT_TAGS) {
            const SDTCategorySet *tags = value->categorySet();
            if (!tags)
                continue;
            // An item without tags counts as uncategorized.
            if (tags->indexes.isEmpty()) {
                for (int j : qAsConst(emptyMatch))
                    sums[j] += weight;
                continue;
            }
            QList<int> seen;
            for (int j : tags->indexes) {
                // Indexes outside the list are ignored, and a repeated one counts once: tags 2, 2
                // and 5 with weight 3 add 3 to sums[2] and 3 to sums[5]. The uncategorized names
                // are left to the loop below.
                if (j < 0 || j >= names.size() || seen.contains(j) || emptyMatch.contains(j))
                    continue;
                seen.append(j);
                sums[j] += weight;
            }
            // A category with an empty match counts tagged items that hold it too.
            for (int j : qAsConst(emptyMatch)) {
                if (tags->indexes.contains(j))
                    sums[j] += weight;
            }
        }
    }

    double sum = 0;
    for (int j = 0; j < names.size(); ++j) {
        const double s = sums.at(j);
        // Categories whose sum is 0 or negative do not appear in the diagram.
        if (!(s > 0))
            continue;
        categories->append(itemSet{names.at(j), int(s)});
        // An item with two tags is in two sums, so the total can exceed the number of items.
        sum += s;
        if (s > maximum)
            maximum = int(s);
    }
    total = int(sum);
}

void CStatsCalculator::calcCache(itemStats *item, statsResult *result)
{
    // A data field that the collection lacks is replaced by its first classification field. This
    // comes before the look-up, so that the cache key holds the ID really used; without such a
    // field the ID stays as it was.
    if (m_collection->indexByFieldID(item->dataField) < 0) {
        const QVector<CDataFile::sdtype> &fields = m_collection->doc.fields;
        for (const CDataFile::sdtype &field : fields) {
            if (CClassificationEntries::isClassification(field.type)) {
                item->dataField = field.fieldId;
                break;
            }
        }
    }

    // A result over chosen items is not the collection's: it is neither
    // taken from the cache nor stored there.
    const bool cacheable = m_counting.isEmpty();
    if (cacheable) {
        for (const statsCacheEntry &entry : qAsConst(cache)) {
            if (!sameRowKey(entry.key, *item) && !sameDiagramKey(entry.key, *item))
                continue;
            // Only the computed parts are copied, since the caller has already filled in the row's
            // own name, colour and sort order.
            if (item->type == 1) {
                result->categories = entry.result.categories;
                result->total = entry.result.total;
                result->maximum = entry.result.maximum;
            } else if (item->kind >= CStatsSettings::Summation && item->kind <= CStatsSettings::Script) {
                result->value = entry.result.value;
            }
            return;
        }
    }

    statsCacheEntry entry;
    entry.key = *item;
    entry.key.name.clear();
    if (item->type == 0) {
        double v = 0;
        switch (item->kind) {
        case CStatsSettings::Script: {
            bool error = false;
            v = scriptHost->runScript(item->script, error);
            // A failed script counts as 0 in its row; the message goes to the debug output only.
            if (error) {
                qDebug().noquote() << QStringLiteral("Script error:") << scriptHost->result.toString();
                v = 0;
            }
            break;
        }
        case CStatsSettings::Formula: {
            // Built once before the walk and used for each item, instead of being made again from
            // the text every time.
            const QScriptProgram program(item->script, QString(), 1);
            // One watchdog for the walk: each item still has its own scope and
            // its own time budget.
            CFormulaWatchdog run(&m_collection->engine);
            const int n = countedSize();
            for (int k = 0; k < n; ++k) {
                // The item's place in the collection, which differs from k when only chosen items
                // are counted.
                int position = 0;
                const CDataFile::slinedata *entryItem = counted(k, &position);
                if (!entryItem)
                    continue;
                bool error = false;
                const double x = m_collection->calcFormula(entryItem, program, n, error, position, run);
                // One failing item makes the whole sum 0, so that no partial sum is shown as the
                // result.
                if (error) {
                    v = 0;
                    break;
                }
                v += x;
            }
            break;
        }
        case CStatsSettings::Average:
        case CStatsSettings::Summation:
            calcProduction(item->sourceField, item->quantityField, v, item->kind == CStatsSettings::Average);
            break;
        default:
            // An unknown kind leaves the result untouched and is not cached.
            return;
        }
        result->value = v;
        entry.result.value = v;
    } else {
        calcDiagram(item->dataField, item->quantityField, &result->categories, result->total, result->maximum);
        // Stored before any sorting or grouping, which compute() does on the row's own copy. That
        // is why one entry can serve a pie chart and differently sorted diagrams.
        entry.result.categories = result->categories;
        entry.result.total = result->total;
        entry.result.maximum = result->maximum;
    }
    // A clear or load asked for during the computation means that this value may rest on old data,
    // so it is not kept.
    if (cacheable && !m_pendingClear && !m_pendingLoad)
        cache.append(entry);
}

void CStatsCalculator::clearCache(bool all)
{
    if (m_running) {
        // 2 stands for a full clear and 1 for a partial one; the maximum keeps a later partial
        // request from weakening a full one.
        m_pendingClear = std::max(m_pendingClear, all ? 2 : 1);
        return;
    }
    // Collections with fewer than bigCollection items are cheap to count again, so they lose the
    // whole cache. In larger ones a partial clear drops sums and averages but keeps diagrams,
    // formulas and scripts.
    if (all || m_collection->doc.items.size() < bigCollection) {
        cache.clear();
        return;
    }
    // Backwards, because removing an entry shifts those after it, which have been visited by then.
    for (int i = cache.size() - 1; i >= 0; --i) {
        const itemStats &key = cache.at(i).key;
        if (key.type == 0 && key.kind != CStatsSettings::Formula && key.kind != CStatsSettings::Script)
            cache.removeAt(i);
    }
}

void CStatsCalculator::loadItemsDiagram()
{
    if (m_running) {
        // The collection changes under the running script: stop it.
        m_pendingLoad = true;
        scriptHost->abort();
        return;
    }
    settings.load(m_collection);
}

void CStatsCalculator::saveItemsDiagram()
{
    settings.save(m_collection);
}

void CStatsCalculator::abortRunning()
{
    if (m_running)
        scriptHost->abort();
}

void CStatsCalculator::applyDeferred()
{
    // m_running must be false here, or clearCache() would only note its request again. Each flag
    // is reset before its work is done.
    if (m_pendingLoad) {
        m_pendingLoad = false;
        settings.load(m_collection);
    }
    if (m_pendingClear) {
        const bool all = m_pendingClear == 2;
        m_pendingClear = 0;
        clearCache(all);
    }
}

bool CStatsCalculator::updateStat(bool visible)
{
    // Reached from a command that a running script let through: the call asks for one more pass
    // instead of starting a nested one.
    if (m_running) {
        m_pendingUpdate = true;
        return false;
    }
    busy = true;
    if (!visible || settings.settings.isEmpty() || !settings.currentSetting())
        return false;
    m_running = true;
    do {
        m_pendingUpdate = false;
        compute();
        m_running = false;
        // Read before applyDeferred(), which resets two of these flags.
        const bool again = m_pendingUpdate || m_pendingLoad || m_pendingClear;
        applyDeferred();
        // The settings just loaded may have no current one, and compute() needs it.
        if (!again || !settings.currentSetting())
            break;
        m_running = true;
    } while (true);
    busy = false;
    // A choice of items serves one update, its repeated passes included; the next covers the whole
    // collection unless items are chosen again.
    selection.clear();
    return true;
}

void CStatsCalculator::compute()
{
    results.clear();
    // A copy: a command reached while a script runs may change the selection.
    m_counting = selection;
    const int n = countedSize();
    // Items in DB counts the chosen positions that still name an item.
    double t[11] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A field counts only when both its ID and its type fit. Without a price, value or images
    // field the matching total stays 0.
    const int stat = typedField(m_collection, QStringLiteral("stat"), CDataFile::DT_FIXEDCATEGORY);
    const int quantity = typedField(m_collection, QStringLiteral("quantity"), CDataFile::DT_INTEGER);
    const int images = typedField(m_collection, QStringLiteral("images"), CDataFile::DT_IMAGELIST);
    const int price = typedField(m_collection, QStringLiteral("price"), CDataFile::DT_NUMBER);
    const int value = typedField(m_collection, QStringLiteral("value"), CDataFile::DT_NUMBER);

    for (int k = 0; k < n; ++k) {
        const CDataFile::slinedata *item = counted(k);
        if (!item)
            continue;
        t[0] += 1;
        const CFieldValue *q = valueAt(item, quantity);
        // Without a quantity field each item counts as 1; with one, an item lacking a value counts
        // as 0.
        const double qty = quantity < 0 ? 1.0 : (q && q->integer() ? *q->integer() : 0);
        const CFieldValue *s = valueAt(item, stat);
        if (stat < 0) {
            t[3] += 1;
            t[2] += qty;
        } else {
            // Statuses are led back to English so that the comparisons work in whatever language
            // is shown. Matching by the start lets "Sold (2019)" count as "Sold".
            const QString status = CTranslate::tb(s && s->text() ? *s->text() : QString());
            // With a quantity of 3, an item on loan adds 1 to t[4] and 3 to t[2], and a wanted one
            // just 1 to t[5]. Sold and missed items add to none of t[2] to t[5], though they are
            // in t[0]. An empty or other status takes the last branch.
            if (status.startsWith(QLatin1String("On loan"), Qt::CaseInsensitive)) {
                t[4] += 1;
                t[2] += qty;
            } else if (status.startsWith(QLatin1String("Wanted"), Qt::CaseInsensitive)) {
                t[5] += 1;
            } else if (status.startsWith(QLatin1String("Sold"), Qt::CaseInsensitive)
                       || status.startsWith(QLatin1String("Missed"), Qt::CaseInsensitive)) {
            } else {
                t[3] += qty;
                t[2] += qty;
            }
        }
        // Price and value are summed for every status: 3 pieces at 2.50 add 7.50.
        if (price >= 0)
            t[6] += qty * fieldNumber(m_collection, item, price);
        if (value >= 0)
            t[7] += qty * fieldNumber(m_collection, item, value);
        if (images >= 0) {
            const CFieldValue *pictures = valueAt(item, images);
            if (pictures && pictures->imageList())
                t[1] += pictures->imageList()->images.size();
        }
    }

    // A copy: a script may let a command change the settings meanwhile.
    const int settingIndex = settings.current;
    // updateStat() makes sure that there is a current setting before each pass.
    QList<itemStats> items = settings.currentSetting()->items;
    const CDataFile::sDocSettings docSettings = m_collection->doc.docSettings;
    for (int i = 0; i < items.size(); ++i) {
        // The remaining rows belong to settings about to be replaced; updateStat() loads the new
        // ones and computes again.
        if (m_pendingLoad)
            break;
        itemStats &item = items[i];
        statsResult result;
        result.type = item.type;
        result.kind = item.kind;
        result.name = item.name;
        result.colour = item.colour;
        result.width = item.width;
        result.style = item.style;
        result.sort = item.sort;
        if (item.type == 1) {
            const QString oldField = item.dataField;
            calcCache(&item, &result);
            if (item.kind == CStatsSettings::PieChart)
                groupItemsCircle(result, 15, textScale());
            else
                sortCategories(result.categories, item.sort);
            // The replaced data set goes into the setting, to be stored.
            if (item.dataField != oldField && !m_pendingLoad && settings.current == settingIndex) {
                statsSetting *setting = settings.currentSetting();
                // The row is written only if it still holds the old ID, as the list may have
                // changed while a script ran.
                if (setting && i < setting->items.size() && setting->items.at(i).dataField == oldField)
                    setting->items[i].dataField = item.dataField;
            }
        } else if (item.type == 0) {
            double v = 0;
            if (item.kind >= CStatsSettings::Summation) {
                calcCache(&item, &result);
                v = result.value;
                result.valueText = formatValue(item.kind, item.format, v, docSettings);
            } else {
                // Kinds up to SumValuation are positions in t, so the order of those constants and
                // the sums above must stay in step.
                v = item.kind <= CStatsSettings::SumValuation ? t[item.kind] : 0;
                const int currencyField = item.kind == CStatsSettings::TotalPrice ? price
                    : item.kind == CStatsSettings::SumValuation                  ? value
                                                                                 : -1;
                // These two sums are shown as currency only when bit 0 of their field's flags is
                // set. The position is tested again because a script in an earlier row may have
                // let the fields change.
                if (currencyField >= 0 && currencyField < m_collection->doc.fields.size()
                    && (m_collection->doc.fields.at(currencyField).flags & 1))
                    result.valueText = currencyText(v, docSettings);
                else
                    result.valueText = QString::number(v, 'g', 6);
            }
            result.value = barLength(v);
        } else {
            // A row of another type gives no result, so results can be shorter than the setting's
            // list and must not be paired with it by index.
            continue;
        }
        results.append(result);
    }
}
