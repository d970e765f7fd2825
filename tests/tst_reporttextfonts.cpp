// Report text whatever font answers "Times", the report objects' default
// family: a value that fits its object's width prints whole (no ellipsis),
// also in a box lower than one line; the measured line height and width are
// those the drawing uses at every scale (screen, 300-dpi page picture, card
// zoom); the checklist wizard's rows hold one real line; the printed
// checklist of the standard book collection shows whole values and cuts only
// what does not fit; the block number of a block reference leaves the block's
// text free on the page view. CTest also runs this with fontconfig files that
// make "Times" each of the serif families a Debian machine may answer with
// (tests/fixtures/times-as-*.fonts.conf; PK_TIMES_FAMILY names the family).
#include "testenv.h"
#include "reportfixture.h"
#include "screenshot.h"

#include <QDir>
#include <QFontInfo>
#include <QPainter>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <memory>

#include "cards/thumbnailsetting.h"
#include "cards/thumbnailsettingwin.h"
#include "collection/constructbasefile.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "report/reportprintjob.h"
#include "report/reporttext.h"
#include "report/style.h"
#include "report/textlines.h"
#include "reports/wclcontainer.h"
#include "reports/wclcontainerwidget.h"
#include "reports/wclitem.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"
#include "seams/uiseam.h"

namespace {
const QChar kEllipsis(0x2026);

// The default font of a new report object at a point size.
QFont reportFont(int points)
{
    QFont font = CREPageItem(nullptr).font;
    font.setPointSize(points);
    return font;
}

// The box of the pixels darker than the paper.
QRect inkBox(const QImage &image, const QRect &area = QRect())
{
    const QRect within = area.isNull() ? image.rect() : area.intersected(image.rect());
    QRect ink;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(pkWorkCeilingMs()) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The books of the shipped sample, and two more: a short title and a long one.
struct sBook
{
    const char *title;
    const char *year;
};
const sBook kBooks[] = {
    {"Pride and Prejudice", "1813"},
    {"Frankenstein", "1818"},
    {"Moby-Dick", "1851"},
    {"Great Expectations", "1861"},
    {"Alice's Adventures in Wonderland", "1865"},
    {"The Adventures of Sherlock Holmes", "1892"},
    {"Dune", "1965"},
    {"The Strange Case of Dr Jekyll and Mr Hyde and Other Tales of Terror", "1886"},
};
}

class TestReportTextFonts : public QObject
{
    Q_OBJECT

    std::unique_ptr<CReportFixture> m_fx;

    // The standard book collection with the books above.
    void makeBookCollection()
    {
        CDataFile *data = m_fx->data.get();
        data->doc.fields.clear();
        data->doc.items.clear();
        constructBaseFile(data, QStringLiteral("Books"), QImage(), m_fx->settings.imagesFolder);
        const int title = data->indexByFieldID(QStringLiteral("title"));
        const int year = data->indexByFieldID(QStringLiteral("date"));
        QVERIFY(title >= 0 && year >= 0);
        for (const sBook &book : kBooks) {
            auto *item = new CDataFile::slinedata;
            data->construcDataLine(item);
            *item->values[title].text() = QString::fromUtf8(book.title);
            *item->values[year].text() = QString::fromLatin1(book.year);
            item->lineNo = data->doc.items.size();
            data->doc.items.append(item);
        }
    }

    // The Checklist Wizard through its window: Title and R.Year, two
    // columns; the saved report read back.
    std::unique_ptr<CReportPE> checklist()
    {
        std::unique_ptr<CWizardContentListWin> win(
            new CWizardContentListWin(m_fx->data.get(), &m_fx->settings, 0, nullptr));
        CWizardContentList *w = win->m_dlg;
        for (const QString &wanted : {QStringLiteral("Title"), QStringLiteral("R.Year")}) {
            for (const CWCLItem *chip : w->m_available->m_area->wclItems()) {
                if (chip->m_text == wanted) {
                    w->m_fieldOrder->m_area->appendChip(chip->m_fieldIndex, chip->m_text, chip->m_type);
                    break;
                }
            }
        }
        if (w->m_fieldOrder->m_area->wclItems().size() != 2)
            return nullptr;
        w->m_columnsSpin->setValue(2);
        QTest::mouseClick(w->m_btnOk, Qt::LeftButton);
        if (w->m_result != 0)
            return nullptr;
        return m_fx->readReport(w->m_reportPath);
    }

    static QString shotName(const QString &what)
    {
        QString family = QFontInfo(reportFont(16)).family();
        family.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return QStringLiteral("report-%1-%2.png").arg(what, family);
    }

private slots:
    void init()
    {
        m_fx.reset(new CReportFixture);
    }
    void cleanup()
    {
        m_fx.reset();
        CUiSeam::clear();
    }

    // The family this run was meant to get answers "Times".
    void timesIsTheChosenFamily()
    {
        const QString wanted = QString::fromLocal8Bit(qgetenv("PK_TIMES_FAMILY"));
        const QString family = QFontInfo(reportFont(16)).family();
        qInfo("\"Times\" is %s", qPrintable(family));
        if (wanted.isEmpty())
            QSKIP("the machine's own choice");
        QVERIFY2(family.startsWith(wanted),
                 qPrintable(QStringLiteral("%1, not %2 (is its font package installed?)").arg(family, wanted)));
        QVERIFY(QRawFont::fromFont(CReportText::pageFont(reportFont(16), 6)).familyName().startsWith(wanted));
    }

    // The measured line is the line drawn: one line in a box of its measured
    // height, for the label text and for the record field alike.
    void lineHeightIsTheDrawnLine_data()
    {
        QTest::addColumn<int>("points");
        QTest::newRow("16 points") << 16;
        QTest::newRow("12 points") << 12;
        QTest::newRow("9 points") << 9;
    }
    void lineHeightIsTheDrawnLine()
    {
        QFETCH(int, points);
        const QFont font = reportFont(points);
        const double line = CReportText::lineHeight(font);
        // Ascent and descent of the font really used, at the layout's size.
        const QRawFont raw = QRawFont::fromFont(CReportText::pageFont(font, CReportText::kLayoutScale));
        QVERIFY(raw.isValid());
        const double s = CReportText::kLayoutScale;
        QVERIFY2(line * s >= raw.ascent() + raw.descent() - 1 && line * s <= raw.ascent() + raw.descent() + std::max(0.0, raw.leading()) + 2,
                 qPrintable(QStringLiteral("%1 vs %2 + %3").arg(line * s).arg(raw.ascent()).arg(raw.descent())));
        const QRectF taken = CReportText::draw(nullptr, QRectF(0, 0, 1000, 1000), font, Qt::AlignTop,
                                               QStringLiteral("Xg"), false);
        QCOMPARE(taken.height(), line);
        // Two lines in twice the height, not one and an ellipsis: the second
        // stands ascent, descent and leading (a negative one too) below the
        // first, as rich text sets its lines.
        const QRectF two = CReportText::draw(nullptr, QRectF(0, 0, 1000, std::ceil(2 * line)), font,
                                             Qt::AlignTop, QStringLiteral("Xg\nXg"), true);
        const double pitch = std::ceil(raw.ascent() + raw.descent() + raw.leading()) / s;
        QVERIFY2(std::abs(two.height() - (line + pitch)) <= 1.01 / s,
                 qPrintable(QStringLiteral("%1 vs %2 + %3").arg(two.height()).arg(line).arg(pitch)));
    }

    // The one line rule of report texts, grid cells and the PDF table sets
    // lines where Qt's own rich text sets them, and fits a box as rich text
    // does: a line fits when its end lies within the height.
    void linesAsRichText_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<double>("width");
        QTest::newRow("report layout size") << 135 << 900.0;
        QTest::newRow("screen size") << 13 << 120.0;
        QTest::newRow("printer size") << 33 << 300.0;
    }
    void linesAsRichText()
    {
        QFETCH(int, pixels);
        QFETCH(double, width);
        QFont font = reportFont(16);
        font.setPixelSize(pixels);
        const QString text = QStringLiteral("Call me Ishmael. Some years ago, never mind how long precisely, having "
                                            "little or no money in my purse, and nothing particular to interest me "
                                            "on shore, I thought I would sail about a little and see the watery part "
                                            "of the world.");
        QTextLayout layout(text, font);
        const CTextLines::sLaidOut lines = CTextLines::layOut(layout, width);
        QVERIFY(lines.lines > 2);
        QCOMPARE(lines.fitting, lines.lines);
        QVERIFY(!lines.more);

        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font);
        doc.setPlainText(text);
        doc.setTextWidth(width);
        QCOMPARE(lines.height, doc.size().height());
        const QTextLayout *rich = doc.begin().layout();
        QVERIFY(rich);
        QCOMPARE(rich->lineCount(), lines.lines);
        for (int i = 0; i < lines.lines; ++i)
            QCOMPARE(layout.lineAt(i).y(), rich->lineAt(i).y());

        // A box that ends one pixel before the third line's end holds two.
        const double third = layout.lineAt(2).y() + layout.lineAt(2).height();
        QTextLayout boxed(text, font);
        const CTextLines::sLaidOut two = CTextLines::layOut(boxed, width, third - 1);
        QCOMPARE(two.fitting, 2);
        QVERIFY(two.more);
        QCOMPARE(two.height, boxed.lineAt(1).y() + boxed.lineAt(1).height());
        // A box lower than one line still holds the first.
        QTextLayout low(text, font);
        const CTextLines::sLaidOut one = CTextLines::layOut(low, width, 1);
        QCOMPARE(one.fitting, 1);
        QVERIFY(one.more);
    }

    // A value that fits its width draws whole at every scale, also in a box
    // lower than its line, as a label and as a record field; its ink is as
    // wide as its measured width, scaled.
    void wholeValueAtEveryScale_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("heightInLines");
        QTest::addColumn<double>("scale");
        for (const char *text : {"1818", "Frankenstein", "Herman Melville"}) {
            for (double lines : {0.8, 1.0, 1.4}) {
                for (double scale : {300 / 101.6, 4.0, 8.0}) {
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2 lines, x%3").arg(text).arg(lines).arg(scale)))
                        << QString::fromLatin1(text) << lines << scale;
                }
            }
        }
    }
    void wholeValueAtEveryScale()
    {
        QFETCH(QString, text);
        QFETCH(double, heightInLines);
        QFETCH(double, scale);
        const QFont font = reportFont(16);
        const double width = CReportText::textWidth(font, text);
        const double boxW = std::ceil(width) + 4;
        const double boxH = std::ceil(CReportText::lineHeight(font) * heightInLines);
        // The width measured is the width of the font really used.
        const QRawFont raw = QRawFont::fromFont(CReportText::pageFont(font, CReportText::kLayoutScale));
        double advance = 0;
        for (const QPointF &a : raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text)))
            advance += a.x();
        QVERIFY2(std::abs(advance / CReportText::kLayoutScale - width) < 0.5,
                 qPrintable(QStringLiteral("%1 vs %2").arg(advance / CReportText::kLayoutScale).arg(width)));

        // As a label (the engine's own text box).
        QImage label(int(boxW * scale) + 2, int(boxH * scale) + 2, QImage::Format_RGB32);
        label.fill(Qt::white);
        {
            QPainter painter(&label);
            painter.scale(scale, scale);
            painter.setPen(Qt::black);
            CReportText::draw(&painter, QRectF(0, 0, boxW, boxH), font, Qt::AlignLeft | Qt::AlignVCenter, text, true);
        }
        // As a record field with its value, printed and on a card.
        CREPage page(&m_style, m_fx->data.get());
        page.setPageSize(QSizeF(boxW + 20, boxH + 20));
        CREPageItem *field = placeContent(&page, CREPageItem::KindRecordField, 0, 0, boxW, boxH,
                                          QStringLiteral("title"));
        field->text = text;
        QImage printed(label.size(), QImage::Format_RGB32);
        QImage card(label.size(), QImage::Format_RGB32);
        for (QImage *image : {&printed, &card}) {
            image->fill(Qt::white);
            QPainter painter(image);
            painter.scale(scale, scale);
            CDrawMode mode(image == &card, true, true, m_fx->data.get());
            field->owner->renderScale = scale;
            field->owner->draw(&painter, &mode, &m_style, nullptr, false);
        }
        for (const QImage *image : {&label, &printed, &card}) {
            const QRect ink = inkBox(*image);
            QVERIFY(!ink.isEmpty());
            // The ink of the glyphs: their advance less the side bearings,
            // never an ellipsis more (half an em and more).
            const double expected = width * scale;
            QVERIFY2(ink.width() <= expected + 0.05 * expected && ink.width() >= expected * 0.85,
                     qPrintable(QStringLiteral("%1: ink %2 vs %3").arg(image == &label ? "label" : image == &printed ? "printed" : "card").arg(ink.width()).arg(expected)));
        }
    }

    // The checklist wizard's rows hold one line of the font really used,
    // and keep their height where it does.
    void checklistRowsHoldALine()
    {
        makeBookCollection();
        std::unique_ptr<CReportPE> doc = checklist();
        QVERIFY(doc);
        const CREPage *block = doc->blocks.value(0);
        QVERIFY(block);
        const double line = CReportText::lineHeight(reportFont(16));
        QCOMPARE(block->height, std::max(30.0, std::ceil(line)));
        for (const CREPageItem *frame : block->items) {
            QCOMPARE(frame->size.height(), block->height);
            // The designer shows the field's title whole beside its icon.
            const CREPageItem *field = frame->child;
            const QRectF box(18, 0, frame->size.width() - 18, frame->size.height());
            const QRectF taken = CReportText::draw(nullptr, box, field->font, field->alignment, field->text, true);
            QVERIFY2(std::abs(taken.width() - CReportText::textWidth(field->font, field->text)) < 0.5,
                     qPrintable(field->text));
            QVERIFY(taken.height() <= box.height());
        }
        // Every row stands below the one before, none over it.
        double lastY = -1;
        for (const CREPageItem *frame : doc->currentPage->items) {
            const QPointF p = frame->transform.map(QPointF(0, 0));
            if (frame->child->kind != CREPageItem::KindBlock || p.x() > 100)
                continue;
            QVERIFY(lastY < 0 || p.y() >= lastY + block->height);
            lastY = p.y();
        }
    }

    // The cards' field rows hold one line of their font too: the Cards
    // Wizard at its lowest line height, and the quick cards creator (rows
    // of 24 units where the line fits them).
    void cardRowsHoldALine()
    {
        makeBookCollection();
        {
            CWizardContentListWin win(m_fx->data.get(), &m_fx->settings, 1, nullptr);
            CWizardContentList *w = win.m_dlg;
            for (const CWCLItem *chip : w->m_available->m_area->wclItems())
                if (chip->m_text == QLatin1String("Title") || chip->m_text == QLatin1String("R.Year"))
                    w->m_fieldOrder->m_area->appendChip(chip->m_fieldIndex, chip->m_text, chip->m_type);
            w->m_lineHeightSpin->setValue(w->m_lineHeightSpin->minimum());
            QString error;
            std::unique_ptr<CReportPE> doc(w->buildReport(error));
            QVERIFY2(doc, qPrintable(error));
            const CREPage *block = doc->blocks.value(0);
            QVERIFY(block);
            const double line = std::ceil(CReportText::lineHeight(reportFont(16)));
            QList<double> ys;
            for (const CREPageItem *frame : block->items) {
                if (frame->child->kind != CREPageItem::KindRecordField)
                    continue;
                QVERIFY(frame->size.height() >= line);
                ys << frame->transform.map(QPointF(0, 0)).y();
            }
            QCOMPARE(ys.size(), 2);
            // The next row starts below this one's line.
            QVERIFY2(ys.at(1) - ys.at(0) >= line, qPrintable(QStringLiteral("%1 apart, line %2").arg(ys.at(1) - ys.at(0)).arg(line)));
        }
        {
            CThumbnailSettingWin win(m_fx->data.get(), &m_fx->settings, 0, nullptr);
            CThumbnailSetting *dlg = win.findChild<CThumbnailSetting *>();
            QVERIFY(dlg);
            dlg->readParameters();
            CReportPE doc(m_fx->data.get(), &m_fx->settings);
            dlg->buildCard(&doc);
            const double line = std::ceil(CReportText::lineHeight(reportFont(12)));
            int rows = 0;
            for (const CREPageItem *frame : doc.currentPage->items) {
                if (frame->child->kind != CREPageItem::KindRecordField)
                    continue;
                ++rows;
                QCOMPARE(frame->size.height(), std::max(24.0, line));
            }
            QVERIFY(rows >= 1);
        }
    }

    // The printed checklist of the standard book collection, as poppler
    // draws the PDF file: each value that fits its column is inked as wide
    // as the font really used sets it (an ellipsis would add half an em and
    // more), a title wider than its column fills it and stops inside it.
    void printedChecklist()
    {
        makeBookCollection();
        std::unique_ptr<CReportPE> doc = checklist();
        QVERIFY(doc);
        CREPage *block = doc->blocks.value(0);
        QVERIFY(block && block->items.size() == 2);
        CREPage *page = doc->currentPage;

        QTemporaryDir out;
        const QString pdf = out.path() + QStringLiteral("/checklist.pdf");
        const int dpi = 300;
        {
            // The page's own size without margins: page units map straight
            // onto the PDF page.
            QPdfWriter writer(pdf);
            writer.setResolution(dpi);
            writer.setPageSize(QPageSize(QSizeF(page->width / 101.6, page->height / 101.6), QPageSize::Inch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QList<int> items;
            for (int i = 0; i < m_fx->data->doc.items.size(); ++i)
                items << i;
            CReportPrintJob job(doc.get(), m_fx->data.get(), items);
            QVERIFY(job.begin(&writer, QRect(0, 0, writer.width(), writer.height())));
            job.printPages(nullptr);
            QVERIFY(job.end());
        }
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, out.path() + QStringLiteral("/page")});
        const QImage printed(out.path() + QStringLiteral("/page.png"));
        QVERIFY(!printed.isNull());
        const double px = dpi / 101.6; // pixels per page unit
        QVERIFY(std::abs(printed.width() - page->width * px) < 3);

        // The references of the first column, top to bottom: one a book.
        QList<QPointF> rows;
        for (const CREPageItem *frame : page->items) {
            const QPointF p = frame->transform.map(QPointF(0, 0));
            if (frame->child->kind == CREPageItem::KindBlock && p.x() < 100)
                rows << p;
        }
        QVERIFY(rows.size() >= int(sizeof(kBooks) / sizeof(kBooks[0])));
        int cut = 0;
        int whole = 0;
        for (int r = 0; r < int(sizeof(kBooks) / sizeof(kBooks[0])); ++r) {
            const QStringList values = {QString::fromUtf8(kBooks[r].title), QString::fromLatin1(kBooks[r].year)};
            for (int f = 0; f < 2; ++f) {
                const CREPageItem *field = block->items.at(f);
                const QRectF box(rows.at(r) + field->transform.map(QPointF(0, 0)), field->size);
                const QRect area = QRectF(box.x() * px, box.y() * px, box.width() * px, box.height() * px)
                                       .toAlignedRect()
                                       .adjusted(2, 2, -2, -2);
                const QRect ink = inkBox(printed, area);
                const QString what = QStringLiteral("%1 in %2 units: ink %3 px").arg(values.at(f)).arg(box.width()).arg(ink.width());
                QVERIFY2(!ink.isEmpty(), qPrintable(what));
                const double advance = CReportText::textWidth(field->child->font, values.at(f)) * px;
                if (advance < (box.width() - 1) * px) {
                    ++whole;
                    QVERIFY2(ink.width() <= advance * 1.03 + 2 && ink.width() >= advance * 0.8,
                             qPrintable(what + QStringLiteral(", set %1 px").arg(advance)));
                } else if (advance > (box.width() + 1) * px) {
                    ++cut;
                    QVERIFY2(ink.width() > box.width() * px * 0.6 && ink.right() < area.right(), qPrintable(what));
                }
            }
        }
        QVERIFY(cut >= 2);
        QVERIFY(whole >= 10);

        // The printed page, for a person to look at.
        QVERIFY(pkHasInk(printed, QRect(0, 0, printed.width(), printed.height() / 4)));
        const QByteArray shots = qgetenv("PK_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(printed.scaledToWidth(printed.width() / 3, Qt::SmoothTransformation)
                        .save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + shotName(QStringLiteral("checklist-print"))));
    }

    // On the page view the block number stands in a corner the block's
    // text leaves free, and draws inside the box it names.
    void blockNumberLeavesTheTextFree()
    {
        makeBookCollection();
        std::unique_ptr<CReportPE> doc = checklist();
        QVERIFY(doc);
        CREPage *page = doc->currentPage;
        CREPage *block = doc->blocks.value(0);
        QVERIFY(page && block);
        const double scale = 4;
        int checked = 0;
        for (CREPageItem *frame : page->items) {
            CREPageItem *ref = frame->child;
            if (!ref || ref->kind != CREPageItem::KindBlock)
                continue;
            QVERIFY(ref->blockThumbnail && !ref->blockThumbnail->isNull());
            const QRectF number = ref->blockNumberBox();
            QVERIFY(QRectF(QPointF(0, 0), ref->size).contains(number));
            // The block's own text, drawn sharp over the frame as the
            // thumbnail shows it.
            QImage text(int(ref->size.width() * scale), int(ref->size.height() * scale), QImage::Format_RGB32);
            text.fill(Qt::white);
            {
                QPainter painter(&text);
                CDrawMode view(true, false, true, m_fx->data.get());
                block->draw(&painter, QRectF(QPointF(0, 0), text.size()), &view, doc->style, true);
            }
            const QRect numberArea = QRectF(number.x() * scale, number.y() * scale, number.width() * scale,
                                            number.height() * scale)
                                         .toAlignedRect()
                                         .adjusted(1, 1, -1, -1);
            QVERIFY(!inkBox(text).isEmpty());
            QVERIFY2(inkBox(text, numberArea).isEmpty(),
                     qPrintable(QStringLiteral("#%1 over the text").arg(ref->order + 1)));
            ++checked;
        }
        QVERIFY(checked > 10);

        // The number draws in its box: with a blank thumbnail its box is the
        // first corner, and the ink there is the number's.
        CREPageItem *ref = nullptr;
        for (CREPageItem *frame : page->items)
            if (frame->child && frame->child->kind == CREPageItem::KindBlock)
                ref = frame->child;
        QVERIFY(ref);
        QImage blank(ref->blockThumbnail->size(), QImage::Format_ARGB32);
        blank.fill(Qt::white);
        QImage *kept = ref->blockThumbnail;
        ref->blockThumbnail = &blank;
        ref->frame = 1; // no outline of its own
        const QRectF box = ref->blockNumberBox();
        QImage drawn(int(ref->size.width() * scale), int(ref->size.height() * scale), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            painter.scale(scale, scale);
            CDrawMode view(false, false, true, m_fx->data.get());
            ref->draw(&painter, &view, doc->style, nullptr, false);
        }
        ref->blockThumbnail = kept;
        const QRect ink = inkBox(drawn);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(QRectF(box.x() * scale - 1, box.y() * scale - 1, box.width() * scale + 2, box.height() * scale + 2)
                     .contains(QRectF(ink)),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));

        // The page view, for a person to look at.
        doc->resize(900, 700);
        doc->show();
        QVERIFY(QTest::qWaitForWindowExposed(doc.get(), kPkEventCeilingMs));
        const QImage shot = pkSaveShot(doc.get(), shotName(QStringLiteral("checklist-pageview")));
        QVERIFY(!shot.isNull());
    }

private:
    CStyle m_style;
};

PK_TEST_MAIN(TestReportTextFonts)
#include "tst_reporttextfonts.moc"
