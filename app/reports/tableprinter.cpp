// A table printed page by page with the look of the toolkit's rich-text
// table, laid out one row at a time.
//
// Printing the whole table as one rich-text document laid it out twice,
// decoded every thumbnail from its cache file and held the window for the
// whole run; its coordinates also overflow after some 2,900 pages, so that
// rows went missing from long tables. Here every page is laid out on its
// own, in the printer's pixels counted from the page.
#include "reports/tableprinter.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QHash>
#include <QMutex>
#include <QPdfWriter>
#include <QSet>
#include <QWaitCondition>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "collection/storage.h"
#include "platform/cpucores.h"
#include "platform/heaplimits.h"
#include "platform/heaptrim.h"
#include "platform/partfile.h"
#include "platform/workpool.h"
#include "report/textlines.h"
#include "reports/pdfjoiner.h"
#include "settings/translate.h"

namespace {

// The test hook called before each range of pages is drawn.
std::atomic<void (*)(int)> g_partHook{nullptr};
// Longest text of a failure's own message that is shown.
const int kMaxFailureText = 300;

// The line that tells why the table failed on the way.
QString failureText(const std::exception_ptr &failure)
{
    QString why;
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        why = CTranslate::t("There is not enough memory.");
    } catch (const std::exception &error) {
        why = QString::fromLocal8Bit(error.what()).simplified().left(kMaxFailureText);
    } catch (...) {
    }
    return why.isEmpty() ? CTranslate::t("A part of the table could not be drawn.")
                         : CTranslate::t("A part of the table could not be drawn:") + QLatin1Char(' ') + why;
}

// Pictures whose sizes a worker reads at a time (a job each costs the
// thread handing it out a wake-up).
const int kSizesPerJob = 64;
// Texts a worker measures at a time.
const int kTextsPerJob = 256;
// Body texts laid out at their column's width kept for the rows after them.
const int kMaxLaidTexts = 8192;
// Body texts whose widths are kept for the rows after them.
const int kMaxMeasured = 300000;

// The rich-text table's measures in its own pixels.
const qreal kBorder = 1;
const qreal kSpacing = 2;
const qreal kPadding = 4;
const qreal kFontPoints = 8;
// Wider than any cell's text: lays a text out on one line to measure it.
const qreal kUnbounded = 3.0e7;
// Border colours: the shaded side and the lit side.
const QColor kShade(0x80, 0x80, 0x80);
const QColor kLight = kShade.lighter();

// The screen resolution the rich-text layout takes its pixels from.
int layoutDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 100;
}

bool isHtmlSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f');
}

// Lays the text out in lines of width as rich text sets its lines; returns
// the height of them all.
qreal layLines(QTextLayout &layout, qreal width)
{
    return CTextLines::layOut(layout, width).height;
}

// The PDF writer takes two buffers of some 10 MB for every page it
// finishes and frees them again. With the C library's default limits
// that memory goes back to the system after every page and comes back
// as fresh pages to be faulted in and cleared: half the cost of a page.
// Higher limits keep it in the heap from one page to the next while a
// table is written; when the last table ends the limits are the
// session's again (CHeapLimits) and the heap is trimmed, so that the rest
// of the session does not hold what the pages held.
class CPageBufferLimits
{
public:
    CPageBufferLimits()
    {
#ifdef __GLIBC__
        std::lock_guard<std::mutex> lock(mutex());
        if (users()++ == 0) {
            mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
            mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        }
#endif
    }
    ~CPageBufferLimits()
    {
#ifdef __GLIBC__
        std::lock_guard<std::mutex> lock(mutex());
        if (--users() == 0) {
            CHeapLimits::setSteady();
            CHeapTrim::afterLongWork();
        }
#endif
    }
    CPageBufferLimits(const CPageBufferLimits &) = delete;
    CPageBufferLimits &operator=(const CPageBufferLimits &) = delete;

    // Gives what the heap holds free back to the system, unless a table is
    // being written (its pages would only take it again).
    static void trimWhenIdle()
    {
#ifdef __GLIBC__
        std::lock_guard<std::mutex> lock(mutex());
        if (users() == 0)
            CHeapTrim::afterLongWork();
#endif
    }

private:
#ifdef __GLIBC__
    static std::mutex &mutex()
    {
        static std::mutex lock;
        return lock;
    }
    static int &users()
    {
        static int count = 0;
        return count;
    }
#endif
};

// The cells' font (bold: the heads'), made anew for each thread that lays
// out or draws: a font's engines belong to the thread that first used it.
QFont tableFont(QPaintDevice *device, bool bold)
{
    QFont font;
    font.setPointSizeF(kFontPoints);
    font = QFont(font, device);
    font.setBold(bold);
    return font;
}

// Parts of a table drawn at once, one a core (each writer keeps some 20 MB
// of page buffers), and parts drawn and not yet joined.
int partWorkers()
{
    return qBound(1, CCpuCores::usable(), 8);
}
const int kPartsAhead = 2;

// The lines of a cell's text that a row's part shows whole, its top at top
// in the text's own coordinates, within height; half a pixel above the top
// counts too (a part's offset is a sum of heights).
CTextLines::sBox partLines(const QTextLayout &text, qreal top, qreal height)
{
    return CTextLines::inBox(text, top - 0.5, top + height);
}

} // namespace

QVector<QImage> CTablePrinter::decodePictures(const QVector<SPicture> &pictures)
{
    QVector<QImage> images;
    for (const SPicture &picture : pictures)
        images << CStorage::readThumbAt(picture.path, picture.size);
    return images;
}

CTablePrinter::CTablePrinter(QPrinter *printer, const QStringList &heads, int pictureColumn)
    : m_printer(printer)
    , m_pictureColumn(pictureColumn)
{
    for (const QString &head : heads) {
        QString text = cellText(head);
        m_heads << (text == QString(QChar::Nbsp) && head.isEmpty() ? QString() : text);
    }
    m_font = tableFont(printer, false);
    m_headFont = tableFont(printer, true);
    m_px = qreal(printer->logicalDpiY()) / layoutDpi();
    m_border = kBorder * m_px;
    m_spacing = kSpacing * m_px;
    m_padding = kPadding * m_px;
    // Two centimetres in the layout's whole pixels, as the toolkit's
    // document printing puts around a page.
    m_margin = int((2 / 2.54) * layoutDpi()) * m_px;

    m_measurers.setMaxRunning(qMax(1, CCpuCores::usable() - 1));
    const int columns = m_heads.size();
    m_minWidths.fill(1, columns);
    m_maxWidths.fill(0, columns);
    for (int c = 0; c < columns; ++c)
        measureText(c, m_heads.at(c), m_headFont);
}

void CTablePrinter::setPartHook(void (*hook)(int part))
{
    g_partHook = hook;
}

CTablePrinter::~CTablePrinter()
{
    m_measurers.clear();
    try {
        m_measurers.waitForDone();
    } catch (...) {
        // Told by write(), if it ran.
    }
    // A long table's texts take a while to free: a worker does it, the
    // window goes on. What they held goes back to the system with them.
    CWorkPool::instance().post(
        [rows = std::move(m_rows), pictures = std::move(m_pictures), measured = std::move(m_measured),
         deferred = std::move(m_deferred)]() mutable {
            rows = QVector<SRow>();
            pictures = std::deque<SPicture>();
            measured = QHash<QString, SMeasured>();
            deferred = QVector<QPair<int, QString>>();
            CPageBufferLimits::trimWhenIdle();
        });
}

QString CTablePrinter::cellText(const QString &text)
{
    // Most cells are shown as they are: single blanks between words.
    bool asIs = !text.isEmpty() && text.size() <= kMaxCellText && !isHtmlSpace(text.front())
                && !isHtmlSpace(text.back());
    for (int i = 1; asIs && i < text.size(); ++i) {
        const QChar c = text.at(i);
        asIs = !isHtmlSpace(c) || (c == QLatin1Char(' ') && !isHtmlSpace(text.at(i - 1)));
    }
    if (asIs)
        return text;
    QString result;
    result.reserve(qMin(text.size(), kMaxCellText));
    bool blank = false;
    for (const QChar c : text) {
        if (result.size() >= kMaxCellText)
            break;
        if (isHtmlSpace(c)) {
            blank = !result.isEmpty();
            continue;
        }
        if (blank)
            result += QLatin1Char(' ');
        blank = false;
        result += c;
    }
    return result.isEmpty() ? QString(QChar::Nbsp) : result;
}

QVector<CTablePrinter::SPicture> CTablePrinter::rowPictures(int row) const
{
    QVector<SPicture> pictures;
    const SRow &r = m_rows.at(row);
    for (int i = 0; i < r.pictures; ++i) {
        const SPicture &picture = m_pictures.at(size_t(r.firstPicture + i));
        if (!picture.size.isEmpty())
            pictures << picture;
    }
    return pictures;
}

CTablePrinter::SMeasured CTablePrinter::measureWidths(const QString &text, const QFont &font)
{
    // The font is made for the printer: laid out as on it.
    SMeasured widths;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    widths.height = layLines(layout, kUnbounded);
    widths.minimum = layout.minimumWidth();
    widths.maximum = layout.maximumWidth();
    return widths;
}

void CTablePrinter::foldWidths(int column, const SMeasured &widths)
{
    m_minWidths[column] = qMax(m_minWidths.at(column), widths.minimum + 2 * m_padding);
    m_maxWidths[column] = qMax(m_maxWidths.at(column), widths.maximum + 2 * m_padding);
}

void CTablePrinter::measureText(int column, const QString &text, const QFont &font)
{
    const bool body = &font == &m_font;
    const auto known = body ? m_measured.constFind(text) : m_measured.constEnd();
    if (known != m_measured.constEnd() && known->height >= 0) {
        foldWidths(column, known.value());
        return;
    }
    const SMeasured widths = measureWidths(text, font);
    if (body && known == m_measured.constEnd() && m_measured.size() < kMaxMeasured)
        m_measured.insert(text, widths);
    foldWidths(column, widths);
}

void CTablePrinter::measureBodyText(int column, const QString &text)
{
    // Shaping the texts is most of reading the rows: workers do it while
    // the rows are read, each text once.
    const auto known = m_measured.constFind(text);
    if (known != m_measured.constEnd() && known->height >= 0) {
        foldWidths(column, known.value());
        return;
    }
    if (known == m_measured.constEnd()) {
        if (m_measured.size() >= kMaxMeasured) {
            foldWidths(column, measureWidths(text, m_font));
            return;
        }
        SMeasured pending;
        pending.height = -1;
        m_measured.insert(text, pending);
        m_unmeasured << text;
        if (m_unmeasured.size() >= kTextsPerJob)
            measureOnWorker();
    }
    m_deferred.append(qMakePair(column, text));
}

void CTablePrinter::measureOnWorker()
{
    if (m_unmeasured.isEmpty())
        return;
    auto job = std::make_shared<SMeasureJob>();
    job->texts.swap(m_unmeasured);
    m_measureJobs.push_back(job);
    // A font of the job's own: a font's engines belong to the thread that
    // first uses them.
    m_measurers.start([job, font = tableFont(m_printer, false)]() {
        job->widths.reserve(job->texts.size());
        for (const QString &text : qAsConst(job->texts))
            job->widths << measureWidths(text, font);
    });
}

void CTablePrinter::foldMeasures()
{
    measureOnWorker();
    m_measurers.waitForDone();
    for (const std::shared_ptr<SMeasureJob> &job : m_measureJobs) {
        for (int i = 0; i < job->texts.size() && i < job->widths.size(); ++i)
            m_measured[job->texts.at(i)] = job->widths.at(i);
    }
    m_measureJobs.clear();
    for (const QPair<int, QString> &cell : qAsConst(m_deferred))
        foldWidths(cell.first, m_measured.value(cell.second));
    m_deferred = QVector<QPair<int, QString>>();
}

void CTablePrinter::addRow(const QStringList &texts, const QStringList &pictures)
{
    SRow row;
    const int columns = m_heads.size();
    for (int c = 0; c < columns; ++c) {
        if (c == m_pictureColumn) {
            row.texts << QString();
            continue;
        }
        row.texts << cellText(texts.value(c));
        measureBodyText(c, row.texts.last());
    }
    if (m_pictureColumn >= 0 && m_pictureColumn < columns) {
        row.firstPicture = int(m_pictures.size());
        for (const QString &path : pictures) {
            if (row.pictures >= kMaxPictures)
                break;
            m_pictures.push_back(SPicture{path, QSize()});
            ++row.pictures;
            // The sizes are read on the workers; write() waits for them.
            m_unsized << &m_pictures.back();
        }
        if (m_unsized.size() >= kSizesPerJob)
            readPictureSizes();
    }
    m_rows.append(row);
}

void CTablePrinter::readPictureSizes()
{
    if (m_unsized.isEmpty())
        return;
    m_measurers.start([pictures = m_unsized]() {
        for (SPicture *picture : pictures)
            picture->size = CStorage::fittedThumbSize(picture->path, kPictureBox);
    });
    m_unsized.clear();
}

bool CTablePrinter::waitForMeasures(int msecs)
{
    readPictureSizes();
    measureOnWorker();
    try {
        return m_measurers.waitForDone(msecs);
    } catch (...) {
        return true; // write() fails with the reason
    }
}

void CTablePrinter::measurePictures()
{
    if (m_pictureColumn < 0 || m_pictureColumn >= m_heads.size())
        return;
    readPictureSizes();
    m_measurers.waitForDone();
    bool emptyCell = m_rows.isEmpty();
    qreal minWidth = m_minWidths.at(m_pictureColumn), maxWidth = m_maxWidths.at(m_pictureColumn);
    for (const SRow &row : qAsConst(m_rows)) {
        qreal widest = 0, total = 0;
        for (int i = 0; i < row.pictures; ++i) {
            const QSize &size = m_pictures[size_t(row.firstPicture + i)].size;
            if (size.isEmpty())
                continue;
            const qreal width = (size.width() / 2) * m_px;
            widest = qMax(widest, width);
            total += width;
        }
        if (total <= 0) {
            emptyCell = true;
            continue;
        }
        minWidth = qMax(minWidth, widest + 2 * m_padding);
        maxWidth = qMax(maxWidth, total + 2 * m_padding);
    }
    m_minWidths[m_pictureColumn] = minWidth;
    m_maxWidths[m_pictureColumn] = maxWidth;
    if (emptyCell)
        measureText(m_pictureColumn, QString(), m_font);
}

void CTablePrinter::computeWidths()
{
    // The rich-text table's way: every column gets its widest unbreakable
    // part, then the room left goes round the columns until each has its
    // whole text or the room is gone. The table is no wider than that.
    const int columns = m_heads.size();
    const qreal available = m_printer->width() - 2 * m_margin - 2 * m_border;
    const qreal room = available - columns * 2 * m_border - (columns + 1) * m_spacing;
    qreal totalMin = 0;
    for (const qreal width : qAsConst(m_minWidths))
        totalMin += width;
    if (totalMin > room) {
        // Too wide even so: words break anywhere, as rich text does then.
        m_wrapAnywhere = true;
        const qreal letter = QFontMetricsF(m_font, m_printer).maxWidth() + 2 * m_padding;
        for (int c = 0; c < columns; ++c) {
            if (c != m_pictureColumn)
                m_minWidths[c] = qMin(m_minWidths.at(c), letter);
        }
    }
    m_widths = m_minWidths;
    qreal remaining = room;
    for (const qreal width : qAsConst(m_widths))
        remaining -= width;
    qreal last = remaining;
    while (remaining > 0.01) {
        for (int c = 0; c < columns; ++c) {
            const qreal grow = qMax<qreal>(0, qMin(m_maxWidths.at(c) - m_widths.at(c), remaining / (columns - c)));
            m_widths[c] += grow;
            remaining -= grow;
        }
        if (qFuzzyCompare(remaining, last))
            break;
        last = remaining;
    }
    m_columnX.resize(columns);
    qreal x = m_margin + m_border + m_spacing + m_border;
    for (int c = 0; c < columns; ++c) {
        m_columnX[c] = x;
        x += m_widths.at(c) + 2 * m_border + m_spacing;
    }
    m_widthsDone = true;
}

CTablePrinter::SDrawer::SDrawer(QPaintDevice *device)
    : device(device)
    , font(tableFont(device, false))
    , headFont(tableFont(device, true))
    , numberFont(QFont(), device)
{
}

CTablePrinter::SLaidCell CTablePrinter::placePictures(const QVector<SPicture> &shown, qreal width) const
{
    // Pictures side by side on the baseline, on as many lines as the
    // column needs.
    SLaidCell cell;
    qreal x = 0, lineTop = 0, lineHeight = 0;
    QVector<QRectF> line;
    auto closeLine = [&]() {
        for (QRectF &place : line)
            place.moveTop(lineTop + lineHeight - place.height());
        cell.pictures += line;
        line.clear();
        lineTop += lineHeight;
        lineHeight = 0;
        x = 0;
    };
    for (const SPicture &picture : shown) {
        const QSizeF size((picture.size.width() / 2) * m_px, (picture.size.height() / 2) * m_px);
        if (x > 0 && x + size.width() > width)
            closeLine();
        line << QRectF(QPointF(x, 0), size);
        x += size.width();
        lineHeight = qMax(lineHeight, size.height());
    }
    closeLine();
    cell.height = lineTop;
    return cell;
}

std::shared_ptr<QTextLayout> CTablePrinter::layText(const QString &text, const QFont &font, QPaintDevice *device,
                                                     qreal width, bool head, qreal *height) const
{
    auto layout = std::make_shared<QTextLayout>(text, font, device);
    QTextOption option(head ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(m_wrapAnywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    *height = layLines(*layout, width);
    if (*height <= 0)
        *height = QFontMetricsF(font, device).height();
    return layout;
}

CTablePrinter::SLaidRow CTablePrinter::layRow(SDrawer &drawer, int row, bool withImages)
{
    SLaidRow laid;
    laid.row = row;
    const bool head = row < 0;
    const int columns = m_heads.size();
    qreal height = 0;
    for (int c = 0; c < columns; ++c) {
        SLaidCell cell;
        const qreal width = qMax<qreal>(1, m_widths.at(c) - 2 * m_padding);
        const QVector<SPicture> shown = !head && c == m_pictureColumn ? rowPictures(row) : QVector<SPicture>();
        if (!shown.isEmpty()) {
            cell = placePictures(shown, width);
            if (withImages)
                laid.images = decodePictures(shown);
        } else {
            const QString text = head ? m_heads.at(c) : m_rows.at(row).texts.at(c);
            // Columns repeat their values: a text laid out at the column's
            // width is drawn again as it is, the same glyphs in the same places.
            const QPair<int, QString> key(c, text);
            const auto known = head ? drawer.laidTexts.constEnd() : drawer.laidTexts.constFind(key);
            if (known != drawer.laidTexts.constEnd()) {
                cell.text = known.value().first;
                cell.height = known.value().second;
            } else {
                cell.text = layText(text, head ? drawer.headFont : drawer.font, drawer.device, width, head,
                                    &cell.height);
                cell.text->setCacheEnabled(true);
                if (!head) {
                    if (drawer.laidTexts.size() >= kMaxLaidTexts)
                        drawer.laidTexts.clear();
                    drawer.laidTexts.insert(key, qMakePair(cell.text, cell.height));
                }
            }
        }
        height = qMax(height, cell.height);
        laid.cells << cell;
    }
    laid.height = height + 2 * m_padding;
    return laid;
}

qreal CTablePrinter::rowHeight(SPaginator &paginator, int row)
{
    qreal height = 0;
    const int columns = m_heads.size();
    for (int c = 0; c < columns; ++c) {
        const qreal width = qMax<qreal>(1, m_widths.at(c) - 2 * m_padding);
        const QVector<SPicture> shown = c == m_pictureColumn ? rowPictures(row) : QVector<SPicture>();
        if (!shown.isEmpty()) {
            height = qMax(height, placePictures(shown, width).height);
            continue;
        }
        const QString &text = m_rows.at(row).texts.at(c);
        // A text whose one line fits its column (with a pixel to spare for
        // rounding) is laid out on that one line, as high as when measured.
        const auto measured = m_measured.constFind(text);
        if (measured != m_measured.constEnd() && measured->height > 0 && measured->maximum + 1 <= width) {
            height = qMax(height, measured->height);
            continue;
        }
        const QPair<int, QString> key(c, text);
        auto known = paginator.heights.constFind(key);
        if (known == paginator.heights.constEnd()) {
            qreal laid = 0;
            layText(text, paginator.drawer.font, paginator.drawer.device, width, false, &laid);
            if (paginator.heights.size() >= kMaxLaidTexts)
                paginator.heights.clear();
            known = paginator.heights.insert(key, laid);
        }
        height = qMax(height, known.value());
    }
    return height + 2 * m_padding;
}

CTablePrinter::SCut CTablePrinter::lineCut(const SLaidRow &laid, qreal offset, qreal room) const
{
    // The part ends with the last text line that ends within room and the
    // next part starts where the first line left out starts, so that every
    // line is printed whole on one page or the next (lines set closer than
    // their height overlap the two). The cells of a row share one font, so
    // that their lines stand alike. A line at the part's top that is taller
    // than the room is cut where the page ends.
    const qreal top = offset - m_padding;
    SCut cut{room, room};
    qreal above = 0; // where the lines left on this page end
    for (const SLaidCell &cell : laid.cells) {
        if (!cell.text)
            continue;
        const CTextLines::sBox box = partLines(*cell.text, top, room);
        if (!box.more || box.next - top <= 0.5)
            continue;
        cut.next = qMin(cut.next, box.next - top);
        above = qMax(above, box.end - top);
    }
    cut.shown = qMax(cut.next, above);
    return cut;
}

void CTablePrinter::drawEdges(SDrawer &drawer, const QRectF &rect, bool raised)
{
    // Lit from the top left: a raised frame is light there, a sunken one
    // dark. The edges are collected and filled once a page, two colours in
    // two calls: a rectangle each costs the PDF writer more than the text.
    const QRectF r = rect.toRect();
    const qreal b = m_border;
    QVector<QRectF> &topLeft = raised ? drawer.lightEdges : drawer.shadeEdges;
    QVector<QRectF> &bottomRight = raised ? drawer.shadeEdges : drawer.lightEdges;
    topLeft << QRectF(QPointF(r.left(), r.top()), QPointF(r.left() + b, r.bottom() + b))
            << QRectF(QPointF(r.left() + b, r.top()), QPointF(r.right() + b, r.top() + b));
    bottomRight << QRectF(QPointF(r.right(), r.top() + b), QPointF(r.right() + b, r.bottom()))
                << QRectF(QPointF(r.left() + b, r.bottom()), QPointF(r.right() + b, r.bottom() + b));
}

void CTablePrinter::fillEdges(SDrawer &drawer)
{
    QPainter &painter = drawer.painter;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kShade);
    painter.drawRects(drawer.shadeEdges);
    painter.setBrush(kLight);
    painter.drawRects(drawer.lightEdges);
    painter.restore();
    drawer.shadeEdges.clear();
    drawer.lightEdges.clear();
}

void CTablePrinter::drawRow(SDrawer &drawer, const SLaidRow &laid, qreal top, qreal height, qreal offset, qreal shown)
{
    QPainter &painter = drawer.painter;
    const int columns = m_heads.size();
    for (int c = 0; c < columns; ++c) {
        const qreal x = m_columnX.at(c);
        const qreal width = m_widths.at(c);
        drawEdges(drawer, QRectF(x - m_border, top - m_border, width + m_border, height + m_border), false);
        const SLaidCell &cell = laid.cells.at(c);
        const QPointF origin(x + m_padding, top + m_padding - offset);
        const bool clipped = offset > 0 || cell.height + 2 * m_padding > shown;
        if (clipped) {
            painter.save();
            painter.setClipRect(QRectF(x, top, width, shown));
        }
        if (cell.text && !clipped) {
            cell.text->draw(&painter, origin);
        } else if (cell.text) {
            // Only the lines in view, whole: a tall row's other lines belong
            // to the parts on other pages.
            const CTextLines::sBox box = partLines(*cell.text, offset - m_padding, shown + 0.5);
            for (int i = box.first; i < box.first + box.fitting; ++i)
                cell.text->lineAt(i).draw(&painter, origin);
        } else {
            for (int i = 0; i < cell.pictures.size() && i < laid.images.size(); ++i) {
                if (!laid.images.at(i).isNull())
                    painter.drawImage(cell.pictures.at(i).translated(origin), laid.images.at(i));
            }
        }
        if (clipped)
            painter.restore();
    }
}

void CTablePrinter::drawPageNumber(SDrawer &drawer, int number)
{
    // Right-aligned under the table's bottom edge, in the program's font.
    drawer.painter.setFont(drawer.numberFont);
    const QFontMetrics metrics(drawer.numberFont, drawer.device);
    const QString text = QString::number(number);
    const qreal x = drawer.device->width() - m_margin - metrics.horizontalAdvance(text);
    const qreal y = drawer.device->height() - m_margin + metrics.ascent() + 5 * drawer.device->logicalDpiY() / 72.0;
    drawer.painter.drawText(qRound(x), qRound(y), text);
}

void CTablePrinter::startPaging(SPaginator &paginator)
{
    if (!m_widthsDone) {
        foldMeasures();
        measurePictures();
        computeWidths();
    }
    paginator.headHeight = layRow(paginator.drawer, -1, false).height;
}

bool CTablePrinter::planPage(SPaginator &paginator, SPagePlan &plan)
{
    SPaginator &p = paginator;
    if (p.pages > 0 && p.nextRow >= m_rows.size())
        return false;
    plan = SPagePlan();
    plan.number = ++p.pages;

    const qreal b = m_border, s = m_spacing;
    const qreal headTop = m_margin + b + s + b;
    const qreal bodyTop = headTop + p.headHeight + 2 * b + s;
    // Where the cells of a page end: above the spacing and the table's
    // bottom edge, two centimetres above the foot.
    const qreal limit = m_printer->height() - m_margin - b - s - b;
    qreal top = bodyTop;
    while (p.nextRow < m_rows.size()) {
        if (p.pendingRow != p.nextRow) {
            p.pendingRow = p.nextRow;
            p.pendingHeight = rowHeight(p, p.nextRow);
            p.pendingOffset = 0;
            p.pendingLaid = SLaidRow();
        }
        const qreal rest = p.pendingHeight - p.pendingOffset;
        if (top + rest <= limit) {
            plan.rows.append(SPlaced{p.nextRow, top, rest, p.pendingOffset, rest, p.pendingHeight});
            top += rest + 2 * b + s;
            ++p.nextRow;
            ++plan.rowsEnded;
            p.pendingRow = -1;
            p.pendingLaid = SLaidRow();
            continue;
        }
        if (plan.rows.isEmpty()) {
            // Taller than a page: the part that fits, the rest on the next.
            if (p.pendingLaid.row != p.nextRow)
                p.pendingLaid = layRow(p.drawer, p.nextRow, false);
            const SCut cut = lineCut(p.pendingLaid, p.pendingOffset, qMax<qreal>(1, limit - top));
            plan.rows.append(SPlaced{p.nextRow, top, cut.shown, p.pendingOffset, cut.shown, p.pendingHeight});
            p.pendingOffset += cut.next;
        }
        break;
    }
    plan.last = p.nextRow >= m_rows.size();
    // A page that is full: its last row reaches down to the bottom.
    if (!plan.last && !plan.rows.isEmpty())
        plan.rows.last().height = limit - plan.rows.last().top;
    return true;
}

void CTablePrinter::drawPage(SDrawer &drawer, const SPagePlan &plan)
{
    drawer.painter.setPen(Qt::black);
    const qreal b = m_border, s = m_spacing;
    const qreal tableTop = m_margin;
    const qreal headTop = tableTop + b + s + b;
    const qreal tableRight = m_columnX.isEmpty() ? m_margin + 2 * b + s
                                                 : m_columnX.last() + m_widths.last() + b + s + b;
    qreal tableBottom = drawer.device->height() - m_margin;
    if (plan.last) {
        tableBottom = plan.rows.isEmpty() ? headTop + drawer.head.height + b + s + b
                                          : plan.rows.last().top + plan.rows.last().height + b + s + b;
    }
    drawEdges(drawer, QRectF(m_margin, tableTop, tableRight - m_margin - b, tableBottom - tableTop - b), true);
    drawRow(drawer, drawer.head, headTop, drawer.head.height, 0, drawer.head.height);
    for (const SPlaced &row : plan.rows) {
        const SLaidRow laid = layRow(drawer, row.row);
        drawer.misplaced = drawer.misplaced || qAbs(laid.height - row.whole) > 0.01;
        drawRow(drawer, laid, row.top, row.height, row.offset, row.shown);
    }
    fillEdges(drawer);
    drawPageNumber(drawer, plan.number);
}

CTablePrinter::EWritten CTablePrinter::drawPart(const QString &path, const QVector<SPagePlan> &pages,
                                                const std::atomic<bool> &stop, int part)
{
    if (void (*hook)(int) = g_partHook.load())
        hook(part);
    QPdfWriter writer(path);
    writer.setPageLayout(m_layout);
    writer.setResolution(m_resolution);
    writer.setTitle(m_title);
    writer.setCreator(m_creator);
    // The rows were placed for the printer's page: the part's must match.
    if (QSize(writer.width(), writer.height()) != m_pageSize)
        return Failed;
    SDrawer drawer(&writer);
    if (!drawer.painter.begin(&writer))
        return CantOpen;
    drawer.head = layRow(drawer, -1);
    for (int i = 0; i < pages.size(); ++i) {
        if (stop.load() || m_halt.load()) {
            drawer.painter.end();
            return Stopped;
        }
        if (i > 0 && !writer.newPage()) {
            drawer.painter.end();
            return Failed;
        }
        drawPage(drawer, pages.at(i));
        m_rowsDrawn.fetch_add(pages.at(i).rowsEnded);
    }
    return drawer.painter.end() && !drawer.misplaced ? Written : Failed;
}

CTablePrinter::EWritten CTablePrinter::write(const QString &path, const std::atomic<bool> &stop)
{
    m_failure.clear();
    m_halt = false;
    try {
        return writeParts(path, stop);
    } catch (...) {
        // Thrown on this thread (a range drawn here, the memory for a
        // page's plan): the ranges drawn elsewhere have ended by now.
        m_failure = failureText(std::current_exception());
        return stop.load() ? Stopped : Failed;
    }
}

CTablePrinter::EWritten CTablePrinter::writeParts(const QString &path, const std::atomic<bool> &stop)
{
    const CPageBufferLimits limits;
    m_rowsDrawn.store(0);
    m_pagesWritten = 0;
    m_layout = m_printer->pageLayout();
    m_resolution = m_printer->resolution();
    m_title = m_printer->docName();
    m_creator = m_printer->creator();
    m_pageSize = QSize(m_printer->width(), m_printer->height());
    SPaginator paginator(m_printer);
    startPaging(paginator);

    // A range of pages drawn into a part of its own.
    struct SPart
    {
        QVector<SPagePlan> pages;
        std::unique_ptr<CPartFile> file;
        int index = 0;
        EWritten result = Failed;
        bool done = false;
    };
    QMutex mutex;
    QWaitCondition partDone;
    std::deque<std::shared_ptr<SPart>> parts; // drawn or being drawn, not yet joined
    int partsMade = 0;
    CWorkGroup workers(partWorkers());
    // However this ends, the ranges still being drawn stop at their next
    // page (the group waits for them going).
    struct SHalt
    {
        std::atomic<bool> &halt;
        ~SHalt() { halt = true; }
    } halt{m_halt};
    CPdfJoiner joiner;
    EWritten result = Written;
    bool morePages = true;
    bool joining = false;
    // Stops the workers' parts and waits for them; the parts' files go with
    // them. A range that failed fails the table, with its reason.
    auto finish = [&](EWritten ended) {
        m_halt = ended != Written;
        if (stop.load() && ended != CantOpen)
            ended = Stopped;
        workers.clear();
        try {
            workers.waitForDone();
        } catch (...) {
            m_failure = failureText(std::current_exception());
            if (ended != Stopped && ended != CantOpen)
                ended = Failed;
        }
        parts.clear();
        if (ended == Written)
            m_pagesWritten = paginator.pages;
        return ended;
    };
    while (result == Written) {
        if (stop.load())
            return finish(Stopped);
        // A range that failed: the table fails now, not after the ranges
        // before it.
        if (workers.failure())
            return finish(Failed);
        // Join the parts drawn, in order.
        std::shared_ptr<SPart> front;
        bool waiting = false;
        {
            QMutexLocker lock(&mutex);
            if (!parts.empty() && parts.front()->done)
                front = parts.front();
            else
                waiting = !parts.empty() && (!morePages || int(parts.size()) >= partWorkers() + kPartsAhead);
        }
        // Rather than wait, this thread draws a part no thread has taken
        // yet. A range that fails here fails the group as well.
        bool ranHere = false;
        if (waiting) {
            try {
                ranHere = workers.runOneHere();
            } catch (...) {
                return finish(Failed);
            }
        }
        if (waiting && !ranHere) {
            QMutexLocker lock(&mutex);
            if (!parts.front()->done)
                partDone.wait(&mutex, 50);
        }
        if (front) {
            if (front->result != Written)
                return finish(Failed);
            if (!joiner.append(front->file->path(), front->pages.size())) {
                qWarning("PDF table: %s", qPrintable(joiner.error()));
                return finish(Failed);
            }
            parts.pop_front();
            continue;
        }
        if (!morePages) {
            if (parts.empty())
                break;
            continue;
        }
        if (int(parts.size()) >= partWorkers() + kPartsAhead)
            continue;
        // The next range of pages.
        auto part = std::make_shared<SPart>();
        SPagePlan plan;
        while (part->pages.size() < m_pagesPerPart && !stop.load() && planPage(paginator, plan))
            part->pages.append(plan);
        morePages = paginator.pages == 0 || paginator.nextRow < m_rows.size();
        if (stop.load())
            return finish(Stopped);
        if (!joining && !morePages) {
            // Small enough for one range: straight into the target.
            return finish(drawPart(path, part->pages, stop, 0));
        }
        if (!joining) {
            if (!joiner.open(path))
                return finish(CantOpen);
            joining = true;
        }
        // The parts go into the temporary folder, never anywhere else, under
        // names a later run can tell as this run's should this one be stopped.
        const QString folder = QDir::tempPath();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return finish(Failed);
        part->file.reset(new CPartFile(folder + QStringLiteral("/table.pdf")));
        if (!part->file->isReady())
            return finish(Failed);
        part->index = partsMade++;
        parts.push_back(part);
        workers.start([this, part, &stop, &mutex, &partDone, path = part->file->path()]() {
            // Ended, however it ends: a range that throws is Failed, and the
            // loop above, woken, finds the group's failure.
            struct SEnd
            {
                SPart &part;
                QMutex &mutex;
                QWaitCondition &partDone;
                EWritten drawn = Failed;
                ~SEnd()
                {
                    QMutexLocker lock(&mutex);
                    part.result = drawn;
                    part.done = true;
                    partDone.wakeAll();
                }
            } end{*part, mutex, partDone};
            end.drawn = drawPart(path, part->pages, stop, part->index);
        });
    }
    if (!joiner.finish()) {
        qWarning("PDF table: %s", qPrintable(joiner.error()));
        return finish(Failed);
    }
    return finish(Written);
}
