// Applying an edited template: the reference collection (items x 30 fields)
// with 3 type changes (Number -> String, Integer -> Number, Date -> String)
// and 5 removed fields, in memory (the save and reload after it are
// bench_collection's). Prints the median apply time and its peak memory
// beside a baseline: one pass that moves every item's values into a new
// list, the floor of any per-item rebuild.
//
//   bench_applytemplate [items] [--repeat N]      (items 20000, N 5)
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "collection/datafile.h"
#include "collection/templateapplier.h"
#include "benchgenerator.h"
#include "measure.h"

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

QVector<CDataFile::sdtype> editedTemplate(const CDataFile &d)
{
    QVector<CDataFile::sdtype> fields = d.doc.fields;
    fields[2].type = CDataFile::DT_STRING;
    fields[3].type = CDataFile::DT_NUMBER;
    fields[4].type = CDataFile::DT_STRING;
    for (int removed : {20, 16, 15, 7, 5}) // from the back: positions stay valid
        fields.remove(removed);
    return fields;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int items = 20000;
    int repeat = 5;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--repeat") && i + 1 < args.size())
            repeat = qMax(1, args.at(++i).toInt());
        else
            items = qMax(1, args.at(i).toInt());
    }

    std::vector<double> applyTimes, baseTimes, applyPeaks, basePeaks;
    for (int r = 0; r < repeat; ++r) {
        CDataFile d(nullptr, nullptr, false);
        pkbench::buildCollection(d, items, false, false);
        CDataFile::sFilter filter;
        CDataFile::sFormulaElement cond;
        cond.field = 19;
        cond.op = CDataFile::FOP_CONTAINS;
        cond.value = QStringLiteral("amber");
        filter.conditions << cond;
        d.doc.filters << filter;
        const QVector<CDataFile::sdtype> fields = editedTemplate(d);

        {
            CMeasure m;
            for (CDataFile::slinedata *item : qAsConst(d.doc.items)) {
                QVector<CFieldValue> out;
                out.reserve(item->values.size());
                for (CFieldValue &v : item->values)
                    out.append(std::move(v));
                item->values = std::move(out);
            }
            baseTimes.push_back(m.seconds());
            basePeaks.push_back(m.peakMB());
        }
        {
            CMeasure m;
            CTemplateApplier::apply(&d, fields, d.doc.pages);
            applyTimes.push_back(m.seconds());
            applyPeaks.push_back(m.peakMB());
        }
        if (d.doc.fields.size() != 25 || d.doc.items.first()->values.size() != 25) {
            std::fprintf(stderr, "apply gave the wrong shape\n");
            return 1;
        }
    }
    std::printf("items %d x 30 fields, 3 type changes, 5 removals, median of %d\n", items, repeat);
    std::printf("apply template:   %8.3f s  peak +%7.1f MB\n", median(applyTimes), median(applyPeaks));
    std::printf("baseline (move):  %8.3f s  peak +%7.1f MB\n", median(baseTimes), median(basePeaks));
    std::printf("process peak resident: %.1f MB\n", procStatus("VmHWM:") / 1024.0);
    return 0;
}
