// Template designer benchmark: placing a page of mixed fields on the canvas
// (items, editor samples rendered into pictures, handles) and painting it.
//
//   bench_designer [fields]      (default 60 fields per page, on two pages)
//
// "cold": every sample picture rendered (the designer's picture cache
// emptied first), the same-run baseline; "warm": the page shown again, as on
// every page change after the first. Medians of 7 runs, with the peak
// resident memory. Runs on the offscreen platform in a temporary home.
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "measure.h"
#include "peakmemory.h"
#include "settings/appsettings.h"

namespace {
const int kTypes[] = {CDataFile::DT_NUMBER,   CDataFile::DT_INTEGER,  CDataFile::DT_DATE,
                      CDataFile::DT_STRING,   CDataFile::DT_TEXT,     CDataFile::DT_IMAGELIST,
                      CDataFile::DT_CATEGORY, CDataFile::DT_FIXEDCATEGORY, CDataFile::DT_TAGS,
                      CDataFile::DT_RATING,   CDataFile::DT_AUTHORS,  CDataFile::DT_FORMULA,
                      CDataFile::DT_LOCATION, CDataFile::DT_TIME};

// Gives both pages the same mix of fields, with ids unique across pages (f1_0, f2_0). Fields count
// their page from 1, while main passes 0 and 1 to setPageData.
void addFields(CDataFile *data, int perPage)
{
    for (int page = 1; page <= 2; ++page) {
        CDataFile::sentryform entry;
        entry.title = QStringLiteral("Page %1").arg(page);
        data->doc.pages.append(entry);
        for (int i = 0; i < perPage; ++i) {
            CDataFile::sdtype field;
            field.type = kTypes[i % (sizeof(kTypes) / sizeof(kTypes[0]))];
            field.fieldId = QStringLiteral("f%1_%2").arg(page).arg(i);
            field.title = QStringLiteral("Field %1").arg(i);
            field.page = page;
            // Four columns 20 cells apart and 16 rows 4 apart: field 5 lands at x 21, y 6. Field
            // 64 starts over at the place of field 0.
            const int x = (i % 4) * 20 + 1;
            const int y = ((i / 4) % 16) * 4 + 2;
            // A position packs x into the low byte and y into the next, a size likewise width and
            // height. For field 5 the first slot is 21 | (4 << 8) = 1045, two rows high, so it
            // ends where the second slot begins at y 6.
            field.cellPos[0] = x | ((y - 2) << 8);
            field.cellSize[0] = 18 | (2 << 8);
            field.cellPos[1] = x | (y << 8);
            field.cellSize[1] = 18 | ((3 + i % 3) << 8);
            if (i % 5 == 0)
                field.props.insert(QStringLiteral("Edit/Color"), QStringLiteral("#aa3300"));
            data->doc.fields.append(field);
        }
    }
    data->construcDataLine(data->doc.defaultLine);
}

// Sorts its own copy, so the caller's order stays. Seven values give the fourth; an even count
// gives the upper of the middle two, and an empty vector makes at() throw.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
}

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set before
    // it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int perPage = argc > 1 ? qMax(1, atoi(argv[1])) : 60;

    CAppSettings settings(nullptr);
    CStorageSettings storageSettings;
    storageSettings.imageFolder = home.path() + QStringLiteral("/Bench/");
    storageSettings.thumbFolder = home.path() + QStringLiteral("/cache/");
    CStorage storage(nullptr, storageSettings);
    // Holds pointers to the storage and the settings, which are declared earlier so that they
    // outlive it.
    CDataFile data(&storage, &settings);
    addFields(&data, perPage);

    CTmplEditorWin win(&data, &settings, nullptr);
    CTmplEditor *designer = win.m_content;
    win.show();
    designer->init();

    const int runs = 7;
    std::vector<double> cold;
    std::vector<double> warm;
    long coldPeak = 0;
    long warmPeak = 0;
    for (int run = 0; run < runs; ++run) {
        designer->setPageData(1);
        // Emptied after the switch to the other page, which may itself fill the cache, and before
        // the clock starts, so only page 0 is timed.
        designer->m_sampleCache.clear();
        CMeasure measure;
        designer->setPageData(0);
        // repaint() paints before it returns; update() would only queue the painting and leave it
        // out of the time.
        win.repaint();
        cold.push_back(measure.seconds());
        coldPeak = std::max(coldPeak, peakKiB());
    }
    // Has to follow the cold loop, whose last run left the samples of page 0 in the cache; nothing
    // empties it here.
    for (int run = 0; run < runs; ++run) {
        designer->setPageData(1);
        CMeasure measure;
        designer->setPageData(0);
        win.repaint();
        warm.push_back(measure.seconds());
        warmPeak = std::max(warmPeak, peakKiB());
    }
    std::printf("setPageData %d mixed fields, cold (baseline) %8.1f ms  peak %8ld KiB\n", perPage,
                median(cold) * 1000, coldPeak);
    std::printf("setPageData %d mixed fields, warm            %8.1f ms  peak %8ld KiB  items %d\n",
                perPage, median(warm) * 1000, warmPeak, int(designer->m_items.size()));
    return 0;
}
