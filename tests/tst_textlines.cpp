// One rule for where text lines stand and where a box cuts them, with fonts
// that set their lines closer than their height (a negative leading, which
// the rounding of their metrics gives many fonts at many sizes): the box
// queries agree with the toolkit's rich text, the entry grid cuts a cell's
// text where its drawn lines end (also in the main window on the shipped
// sample), and the PDF table prints every line of a row taller than a page
// whole, read back from the file by poppler.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainterPath>
#include <QPrinter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>

#include "browse/griddelegate.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "collection/datafile.h"
#include "itemcommandsfixture.h"
#include "report/textlines.h"
#include "reports/tableprinter.h"
#include "screenshot.h"
#include "shippedsample.h"
#include "testenv.h"

namespace {

const QChar kEllipsis(0x2026);

// Sizes looked at for fonts whose leading is negative.
const int kSmallest = 8;
const int kLargest = 40;

bool negativeLeading(const QFont &font)
{
    return QFontMetricsF(font).leading() < 0;
}

QString fontName(const QFont &font)
{
    return QStringLiteral("%1 %2 px").arg(QFontInfo(font).family()).arg(font.pixelSize());
}

// A line as rich text sets it: its top and its end.
struct sLine
{
    double top, end;
};

// The lines of a rich-text document of width, in order.
QVector<sLine> richLines(QTextDocument &doc, double width)
{
    doc.setDocumentMargin(0);
    doc.setTextWidth(width);
    doc.size(); // lays it out
    QVector<sLine> lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const double y = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back({y + line.y(), y + line.y() + line.height()});
        }
    }
    return lines;
}

// A text's lines as rich text sets them in width: the font, the breaks
// and the wrapping at words the grid draws a cell's text with.
QVector<sLine> textLines(const QString &text, const QFont &font, double width)
{
    QTextDocument doc;
    doc.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    doc.setPlainText(laid);
    return richLines(doc, width);
}

// The lines of a rich-text layout that end within height.
int linesWithin(const QVector<sLine> &lines, double height)
{
    int count = 0;
    while (count < lines.size() && lines.at(count).end <= height)
        ++count;
    return count;
}

// Up to count fonts of different families installed here whose leading
// is negative at a size where their lines, as rich text sets them, end
// below their line spacings: the smallest such size of each.
QList<QFont> negativeLeadingFonts(int count)
{
    QList<QFont> fonts;
    for (const QString &family : QFontDatabase().families()) {
        for (int pixels = kSmallest; pixels <= kLargest && fonts.size() < count; ++pixels) {
            QFont font(family);
            font.setPixelSize(pixels);
            if (!negativeLeading(font))
                continue;
            const QVector<sLine> lines = textLines(QStringLiteral("Xg\nXg\nXg"), font, 1000);
            if (lines.size() == 3 && lines.at(1).end > 2 * QFontMetrics(font).lineSpacing()) {
                fonts << font;
                break;
            }
        }
    }
    return fonts;
}

QString longText(int words)
{
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << QStringLiteral("word%1").arg(i);
    return list.join(QLatin1Char(' '));
}

// What a grid cell of width x height showing shown for text must be, by
// rich text: every line ends within the cell (one line at least shows), and
// as many lines of the text show as fit; the ellipsis ends the last when the
// text goes on.
void checkCellCut(const QString &text, const QString &shown, const QFont &font, int width, int height)
{
    const QVector<sLine> whole = textLines(text, font, width);
    const QVector<sLine> cut = textLines(shown, font, width);
    const int fitting = qMax(1, linesWithin(whole, height));
    QVERIFY(!cut.isEmpty());
    QVERIFY2(cut.size() == 1 || cut.last().end <= height,
             qPrintable(QStringLiteral("%1 lines end at %2 in a cell %3 high: \"%4\"")
                            .arg(cut.size())
                            .arg(cut.last().end)
                            .arg(height)
                            .arg(shown)));
    QCOMPARE(cut.size(), qMin(fitting, whole.size()));
    QCOMPARE(shown.endsWith(kEllipsis), whole.size() > fitting);
}

// A font whose lines overlap where the next one starts, and by how far its
// deepest descender reaches below that.
struct sOverlapping
{
    QFont font;
    QString glyph;
    double past = 0;
};

// Of the TrueType fonts installed here (the PDF writer embeds them as text),
// the size whose descenders reach furthest past where the next line starts,
// with a blank gap between the ink of one line and the next.
sOverlapping overlappingFont()
{
    sOverlapping best;
    for (const QString &family : QFontDatabase().families()) {
        for (int pixels = 9; pixels <= kLargest; ++pixels) {
            QFont font(family);
            font.setPixelSize(pixels);
            const QFontMetricsF metrics(font);
            const QRawFont raw = QRawFont::fromFont(font);
            if (metrics.leading() >= 0 || raw.fontTable("glyf").isEmpty())
                continue;
            const QVector<sLine> lines = textLines(QStringLiteral("Xg\nXg"), font, 1000);
            const double pitch = lines.size() == 2 ? lines.at(1).top - lines.at(0).top : 0;
            for (const QChar c : QStringLiteral("gjpqy")) {
                const QVector<quint32> glyphs = raw.glyphIndexesForString(QString(c));
                if (glyphs.size() != 1 || glyphs.first() == 0)
                    continue;
                const QRectF ink = raw.pathForGlyph(glyphs.first()).boundingRect();
                const double past = ink.bottom() - (metrics.descent() + metrics.leading());
                if (past > best.past && pitch - ink.height() >= 2)
                    best = sOverlapping{font, QString(c), past};
            }
        }
    }
    return best;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(pkWorkCeilingMs()) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A word poppler reads from a page, its box in points.
struct sWord
{
    QString text;
    QRectF box;
};

// The words of every page of a PDF file, as poppler reads them.
QVector<QVector<sWord>> pdfWords(const QString &path)
{
    const QString xhtml = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QVector<QVector<sWord>> pages;
    const QRegularExpression element(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (QRegularExpressionMatchIterator it = element.globalMatch(xhtml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            pages.push_back({});
            continue;
        }
        if (pages.isEmpty())
            continue;
        const QPointF from(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF to(m.captured(3).toDouble(), m.captured(4).toDouble());
        pages.last().push_back(sWord{m.captured(5), QRectF(from, to)});
    }
    return pages;
}

// The ink of the text lines of word on a page drawn at dpi, per word of
// each line: the rows that hold them, less the table's edges (rows inked
// all across).
QVector<double> inkPerWord(const QImage &page, const QVector<sWord> &words, const QString &word, int dpi)
{
    const double scale = dpi / 72.0;
    QRectF area;
    QVector<double> centres;
    for (const sWord &w : words) {
        if (w.text != word)
            continue;
        area |= w.box;
        centres << w.box.center().y() * scale;
    }
    if (centres.isEmpty())
        return {};
    const int left = qMax(0, int(area.left() * scale));
    const int right = qMin(page.width() - 1, int(std::ceil(area.right() * scale)));
    const int top = qMax(0, int(area.top() * scale) - 2);
    const int bottom = qMin(page.height() - 1, int(std::ceil(area.bottom() * scale)) + 3);
    // Rows of ink, each the sum of its darkness.
    QVector<double> rows(bottom + 1, 0);
    for (int y = top; y <= bottom; ++y) {
        int inked = 0;
        double sum = 0;
        for (int x = left; x <= right; ++x) {
            const int dark = 255 - qGray(page.pixel(x, y));
            inked += dark > 20;
            sum += dark;
        }
        if (inked < 0.8 * (right - left + 1))
            rows[y] = sum;
    }
    // Runs of inked rows are the lines; each holds the words centred in it.
    QVector<double> perWord;
    for (int y = top; y <= bottom;) {
        if (rows.at(y) <= 0) {
            ++y;
            continue;
        }
        const int start = y;
        double ink = 0;
        while (y <= bottom && rows.at(y) > 0)
            ink += rows.at(y++);
        const int count = int(std::count_if(centres.begin(), centres.end(),
                                            [&](double c) { return c >= start - 0.5 && c < y + 0.5; }));
        if (count > 0)
            perWord << ink / count;
    }
    return perWord;
}

} // namespace

class TestTextLines : public QObject
{
    Q_OBJECT

    std::unique_ptr<CItemCommandsFixture> m_fx;
    QFont m_appFont;

private slots:
    void initTestCase() { m_appFont = QApplication::font(); }
    void cleanup()
    {
        if (m_fx)
            m_fx->tearDown();
        m_fx.reset();
        QApplication::setFont(m_appFont);
    }

    // Where the rule stands lines and which lines a box holds, against the
    // toolkit's rich text: the lines laid out by the rule, the lines any box
    // over them shows whole, and the count of a font's lines a height holds.
    void boxesAsRichText_data()
    {
        QTest::addColumn<QFont>("font");
        for (const QFont &font : negativeLeadingFonts(3))
            QTest::newRow(qPrintable(fontName(font) + QStringLiteral(", negative leading"))) << font;
        QFont ordinary(QStringLiteral("Liberation Sans"));
        ordinary.setPixelSize(12);
        QVERIFY(QFontMetricsF(ordinary).leading() >= 0);
        QTest::newRow("Liberation Sans 12 px") << ordinary;
    }
    void boxesAsRichText()
    {
        QFETCH(QFont, font);
        const double width = 20 * QFontMetricsF(font).averageCharWidth();
        const QString text = longText(80);
        QTextLayout layout(text, font);
        const CTextLines::sLaidOut laid = CTextLines::layOut(layout, width);
        const QVector<sLine> rich = textLines(text, font, width);
        QCOMPARE(laid.lines, rich.size());
        QVERIFY(rich.size() > 10);
        for (int i = 0; i < rich.size(); ++i) {
            QCOMPARE(layout.lineAt(i).y(), rich.at(i).top);
            QCOMPARE(layout.lineAt(i).y() + layout.lineAt(i).height(), rich.at(i).end);
        }

        // Boxes at every whole pixel down the text, a few lines high.
        const double pitch = rich.at(1).top - rich.at(0).top;
        for (int top = 0; top < rich.last().end; ++top) {
            for (const double high : {rich.at(0).end - 1, rich.at(0).end, 3 * pitch, 3 * pitch + 1}) {
                const CTextLines::sBox box = CTextLines::inBox(layout, top, top + high);
                int first = 0;
                while (first < rich.size() && rich.at(first).top < top)
                    ++first;
                int fitting = 0;
                while (first + fitting < rich.size() && rich.at(first + fitting).end <= top + high)
                    ++fitting;
                const QString where = QStringLiteral("box %1 to %2").arg(top).arg(top + high);
                QVERIFY2(box.first == first && box.fitting == fitting, qPrintable(where));
                QCOMPARE(box.more, first + fitting < rich.size());
                QCOMPARE(box.end, fitting > 0 ? rich.at(first + fitting - 1).end : double(top));
                QCOMPARE(box.next, box.more ? rich.at(first + fitting).top : top + high);
            }
        }
        // The lines a height holds, counted from the font before any layout.
        const QFontMetricsF metrics(font);
        for (int height = 0; height <= 6 * pitch; ++height)
            QCOMPARE(CTextLines::linesIn(metrics, height), qMax(1, linesWithin(rich, height)));
    }

    // The grid cuts a cell's text where the lines drawn in the cell end: in a
    // cell some line spacings high, a font whose lines overlap shows a line
    // fewer than the spacing says, the last one with the ellipsis.
    void gridCutsWhereLinesEnd_data()
    {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("spacings");
        const QList<QFont> fonts = negativeLeadingFonts(3);
        if (fonts.isEmpty())
            QSKIP("no installed font has a negative leading");
        const QString breaks = QStringLiteral("alpha\nbeta\ngamma\ndelta\nepsilon\nzeta");
        for (const QFont &font : fonts) {
            for (int spacings : {2, 3, 5}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 spacings").arg(fontName(font)).arg(spacings)))
                    << font << longText(60) << spacings;
            }
            QTest::newRow(qPrintable(fontName(font) + QStringLiteral(", line breaks"))) << font << breaks << 3;
        }
    }
    void gridCutsWhereLinesEnd()
    {
        QFETCH(QFont, font);
        QFETCH(QString, text);
        QFETCH(int, spacings);
        const int width = 12 * QFontMetrics(font).averageCharWidth();
        const int height = spacings * QFontMetrics(font).lineSpacing();
        const QString shown = CGridDelegate::elideToCell(text, font, width, height);
        QVERIFY(shown.endsWith(kEllipsis));
        checkCellCut(text, shown, font, width, height);
        if (QTest::currentTestFailed())
            return;
        // A cell as high as those lines end holds them all.
        const QVector<sLine> whole = textLines(text, font, width);
        QVERIFY(whole.size() > spacings);
        const int room = int(std::ceil(whole.at(spacings - 1).end));
        checkCellCut(text, CGridDelegate::elideToCell(text, font, width, room), font, width, room);
    }

    // In the main window, on the shipped sample at a text scale whose cell
    // font sets its lines closer than their height, with rows three lines
    // high and a narrow title column: every cell shows whole lines, as many
    // as fit.
    void gridCellsInTheWindow()
    {
        m_fx.reset(new CItemCommandsFixture);
        m_fx->setUp();
        CVuzerized *c = m_fx->c();
        QVERIFY(!pkOpenShippedSample(c, m_fx->path(QStringLiteral("docs"))).isEmpty());
        CItemTable *table = m_fx->table();
        CGridDelegate *delegate = c->m_listWidget->m_gridDelegate;
        QVERIFY(table->model()->rowCount() > 3);

        int title = -1;
        for (int column = 0; column < table->model()->columnCount() && title < 0; ++column) {
            if (table->model()->headerData(column, Qt::Horizontal).toString() == QLatin1String("Title"))
                title = column;
        }
        QVERIFY(title >= 0);
        // The text scale whose cell font has a negative leading.
        double scale = 0;
        for (int tenths = 10; tenths <= 30 && scale == 0; ++tenths) {
            c->m_settings->textScale = tenths / 10.0;
            if (negativeLeading(delegate->drawnFont(delegate->cellFont(table->model()->index(0, title)))))
                scale = c->m_settings->textScale;
        }
        if (scale == 0)
            QSKIP("the cell font has no size with a negative leading here");
        delegate->clearCache();
        const QFont font = delegate->drawnFont(delegate->cellFont(table->model()->index(0, title)));
        QVERIFY(negativeLeading(font));
        const QFontMetrics metrics(font);
        // Rows of three line spacings of text, through the row height slider.
        c->m_listWidget->m_rowSlider->setValue(int(std::ceil((3 * metrics.lineSpacing() + 6) / scale)));
        table->horizontalHeader()->resizeSection(title, 10 * metrics.averageCharWidth());
        m_fx->window->resize(1000, 700);
        m_fx->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fx->window.get(), kPkEventCeilingMs));

        int cut = 0;
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QModelIndex index = table->model()->index(row, title);
            const QRect rect = table->visualRect(index);
            const int width = rect.width() - 5, height = rect.height() - 6;
            const QString text = index.data(Qt::DisplayRole).toString();
            // What the cell shows, read back from its HTML.
            QTextDocument doc;
            doc.setHtml(delegate->cellHtml(index, width, height));
            const QString shown = doc.toPlainText();
            checkCellCut(text, shown, font, width, height);
            if (QTest::currentTestFailed())
                return;
            cut += shown.endsWith(kEllipsis);
        }
        QVERIFY(cut > 0);
        pkSaveShot(m_fx->window.get(), QStringLiteral("grid-cells-overlapping-lines.png"));
    }

    // A row taller than a page, in a font whose descenders reach past where
    // the next line starts: on every page each line is printed whole (as
    // much ink per word as every other line of the page) and once.
    void tableLinesWholeOnEveryPage()
    {
        const sOverlapping overlapping = overlappingFont();
        if (overlapping.past <= 0.5)
            QSKIP("no installed TrueType font reaches past the next line's start");
        qInfo("%s, \"%s\" reaches %.2f px past the next line", qPrintable(fontName(overlapping.font)),
              qPrintable(overlapping.glyph), overlapping.past);
        // The table's font is the program's at 8 points: at this resolution
        // it is drawn at the size found.
        const int dpi = overlapping.font.pixelSize() * 9;
        QApplication::setFont(QFont(overlapping.font.family()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("tall.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(dpi);
        printer.setPageSize(QPageSize(QPageSize::A6));
        QCOMPARE(QFontInfo(QFont(QFont(), &printer)).family(), QFontInfo(overlapping.font).family());
        CTablePrinter table(&printer, {QStringLiteral("words")}, -1);
        const QString word = overlapping.glyph.repeated(4);
        const int words = 600;
        QStringList all;
        for (int i = 0; i < words; ++i)
            all << word;
        table.addRow({all.join(QLatin1Char(' '))});
        table.addRow({QStringLiteral("after")});
        const std::atomic<bool> stop(false);
        QCOMPARE(table.write(path, stop), CTablePrinter::Written);
        QVERIFY2(table.pagesWritten() >= 3, qPrintable(QString::number(table.pagesWritten())));

        const QVector<QVector<sWord>> pages = pdfWords(path);
        QCOMPARE(pages.size(), table.pagesWritten());
        int printed = 0;
        for (const QVector<sWord> &page : pages)
            printed += int(std::count_if(page.begin(), page.end(), [&](const sWord &w) { return w.text == word; }));
        QCOMPARE(printed, words);

        // Drawn four times finer than the table's pixels: poppler clips at
        // whole pixels of its drawing.
        const int fine = 4 * dpi;
        const QString prefix = dir.filePath(QStringLiteral("page"));
        QVERIFY(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(fine),
                                                               QStringLiteral("-gray"), QStringLiteral("-png"),
                                                               path, prefix})
                == 0);
        const QStringList pictures = QDir(dir.path()).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name);
        QCOMPARE(pictures.size(), pages.size());
        for (int p = 0; p < pages.size(); ++p) {
            const QImage picture(dir.filePath(pictures.at(p)));
            QVERIFY(!picture.isNull());
            QVector<double> ink = inkPerWord(picture, pages.at(p), word, fine);
            QVERIFY2(ink.size() >= 3, qPrintable(QStringLiteral("page %1: %2 lines").arg(p + 1).arg(ink.size())));
            QVector<double> sorted = ink;
            std::sort(sorted.begin(), sorted.end());
            const double median = sorted.at(sorted.size() / 2);
            for (int line = 0; line < ink.size(); ++line) {
                QVERIFY2(ink.at(line) >= 0.97 * median,
                         qPrintable(QStringLiteral("page %1, line %2 of %3: %4 against %5")
                                        .arg(p + 1)
                                        .arg(line + 1)
                                        .arg(ink.size())
                                        .arg(ink.at(line))
                                        .arg(median)));
            }
        }
    }
};

PK_TEST_MAIN(TestTextLines)
#include "tst_textlines.moc"
