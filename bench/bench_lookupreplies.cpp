// Web-service reply benchmark: walking a search reply with the XML reply
// walker, one "ParserXml" script run per text piece, against a plain
// QXmlStreamReader walk that collects the same records without scripts (the
// same-run baseline).
//
//   bench_lookupreplies [items]
//
// items defaults to 2000. Prints the median of 5 runs with the peak memory
// rise of the last.
#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "lookup/xmlsaxhandler.h"
#include "measure.h"

namespace {
// Builds the whole reply in memory. Item 7 gets ASIN B7, an image address ending in 7.png and the
// title "Title number 7". The line breaks and indents between elements are part of the reply, so a
// walker meets whitespace text as well as values.
QByteArray searchReply(int items)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ItemSearchResponse><Items>\n";
    for (int i = 0; i < items; ++i) {
        xml += "  <Item><ASIN>B" + QByteArray::number(i) + "</ASIN><SmallImage><URL>http://127.0.0.1/img/"
               + QByteArray::number(i) + ".png</URL></SmallImage><ItemAttributes><Title>Title number "
               + QByteArray::number(i) + "</Title></ItemAttributes></Item>\n";
    }
    return xml + "</Items></ItemSearchResponse>\n";
}

// nameXml(0) is compared with the element holding the text and nameXml(1) with the one around it,
// so a URL counts as the image only inside SmallImage. Text under other names, such as the
// whitespace, adds nothing.
const char *searchScript =
    "var name = PTools.nameXml(0);"
    "if (name === 'Title') PTools.addData('name', PTools.currentData);"
    "else if (name === 'ASIN') PTools.addData('id', PTools.currentData);"
    "else if (name === 'URL' && PTools.nameXml(1) === 'SmallImage')"
    "  PTools.addData('image', PTools.currentData);";

void report(const char *name, const std::function<int()> &work)
{
    std::vector<double> times;
    double peak = 0;
    int records = 0;
    // A new CMeasure each round keeps one run's time out of the next, while peak and records are
    // overwritten and end as the last run's.
    for (int run = 0; run < 5; ++run) {
        CMeasure measure;
        records = work();
        times.push_back(measure.seconds());
        peak = measure.peakMB();
    }
    std::sort(times.begin(), times.end());
    // After sorting five times, index 2 is the middle one; seconds become milliseconds.
    std::printf("%-40s median %9.2f ms  peak +%6.1f MB  (%d records)\n", name, times[2] * 1000,
                peak, records);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is no number, so such an argument ends up as 1 item, not 2000.
    const int items = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const QByteArray reply = searchReply(items);
    std::printf("search reply: %d items, %d bytes\n", items, reply.size());

    report("baseline: QXmlStreamReader, no scripts", [&]() {
        QXmlStreamReader xml(reply);
        QList<QMap<QString, QString>> records;
        QMap<QString, QString> record;
        // Names of the elements still open, innermost last; they tell which key a text belongs to.
        QStringList open;
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                open << xml.qualifiedName().toString();
                break;
            case QXmlStreamReader::EndElement:
                open.removeLast();
                // Popping the stack leaves the reader's current name alone, so this still sees the
                // element just closed. "Items" doesn't match, so the count equals the number of
                // items.
                if (xml.qualifiedName() == QLatin1String("Item")) {
                    records << record;
                    record.clear();
                }
                break;
            case QXmlStreamReader::Characters:
                // Guards last(), which must not be called on an empty list.
                if (!open.isEmpty())
                    record.insert(open.last(), xml.text().toString());
                break;
            default:
                break;
            }
        }
        return records.size();
    });

    scriptStruct bundle;
    bundle.sections.append(scrLangLevel{QStringLiteral("ParserXml"), {QString::fromLatin1(searchScript)}});
    XmlSaxHandler walker;
    walker.setScript(bundle, 0);
    int found = 0;
    QObject::connect(&walker, &XmlSaxHandler::finishParserCommon,
                     [&found](const QList<QMap<QString, QString>> &records) { found = records.size(); });
    report("XmlSaxHandler::setData, script per piece", [&]() {
        // Cleared so that a run without the signal reports 0 instead of the previous count. The
        // signal has to arrive before setData returns for the count to be seen here.
        found = 0;
        walker.setData(reply, SearchRequest);
        return found;
    });
    return 0;
}
