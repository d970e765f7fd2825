// Statistics benchmark: CStatsCalculator::updateStat over the reference load
// with the default rows, a Summation, an Average, a Formula row and a pie of a
// field with 1,000 values, cold (cache cleared) and cached; beside it, as the
// same-run baseline, one bare pass that reads the pie field and the price of
// every item.
//
//   bench_stats [items] [--repeat N]      (items defaults to 20000, N to 5)
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "benchgenerator.h"
#include "collection/datafile.h"
#include "measure.h"
#include "stats/statscalculator.h"

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.at(v.size() / 2);
}

// A catalogue item of kind over the given fields.
itemStats row(int kind, const QString &data = QString(), const QString &source = QString(),
              const QString &quantity = QString(), const QString &script = QString())
{
    itemStats item = CStatsSettings().catalogue.at(kind);
    item.dataField = data;
    item.sourceField = source;
    item.quantityField = quantity;
    if (!script.isEmpty())
        item.script = script;
    return item;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int items = 20000;
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--repeat") && i + 1 < argc)
            repeat = qMax(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (arg.toInt() > 0)
            items = arg.toInt();
    }

    CDataFile data(nullptr, nullptr, false);
    pkbench::buildCollection(data, items, false, false);
    // Well-known fields, and a Category field with 1,000 values in use.
    data.doc.fields[17].fieldId = QStringLiteral("price");
    data.doc.fields[18].fieldId = QStringLiteral("quantity");
    data.doc.fields[7].fieldId = QStringLiteral("stat");
    const int pieField = 20;
    for (int k = 0; k < data.doc.items.size(); ++k)
        *data.doc.items[k]->values[pieField].text() = QStringLiteral("value %1").arg(k % 1000);

    const QString pieId = data.doc.fields.at(pieField).fieldId;
    const itemStats formulaRow = row(13, QString(), QString(), QString(), QStringLiteral("f_price * 2 + item_id"));
    const itemStats pieRow = row(8, pieId, QString(), QStringLiteral("quantity"));

    // The default rows plus the given ones; cold and cached medians.
    auto measure = [&](const char *what, const QList<itemStats> &extra, bool withDefault) {
        CStatsCalculator calc(&data);
        calc.settings.load(&data);
        QList<itemStats> &rows = calc.settings.settings[0].items;
        if (!withDefault)
            rows.clear();
        rows << extra;
        std::vector<double> cold, cached, peak;
        for (int r = 0; r < repeat; ++r) {
            calc.clearCache(true);
            {
                CMeasure m;
                calc.updateStat(true);
                cold.push_back(m.seconds());
                peak.push_back(m.peakMB());
            }
            CMeasure m;
            calc.updateStat(true);
            cached.push_back(m.seconds());
        }
        std::printf("  %-38s uncached %8.4f s (peak +%.1f MB)   cached %8.4f s\n", what, median(cold),
                    median(peak), median(cached));
    };

    std::vector<double> bare;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer t;
        t.start();
        QHash<QString, int> buckets;
        double sum = 0;
        const int price = data.indexByFieldID(QStringLiteral("price"));
        for (const CDataFile::slinedata *item : qAsConst(data.doc.items)) {
            ++buckets[*item->values.at(pieField).text()];
            sum += *item->values.at(price).number();
        }
        bare.push_back(t.nsecsElapsed() / 1e9 + (sum < 0 ? 1 : 0));
    }
    std::printf("bench_stats items=%d repeat=%d (medians)\n", items, repeat);
    std::printf("  %-38s          %8.4f s\n", "baseline: bare pass over the items", median(bare));
    measure("updateStat: default rows", {}, true);
    measure("updateStat: 1,000-value pie", {pieRow}, false);
    measure("updateStat: Formula row", {formulaRow}, false);
    measure("updateStat: all (default, sums, pie, formula)",
            {row(11, QString(), QStringLiteral("price"), QStringLiteral("quantity")),
             row(12, QString(), QStringLiteral("price"), QStringLiteral("quantity")), formulaRow, pieRow},
            true);
    return 0;
}
