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
#include <QImageReader>
#include <QPrinter>
#include <QScreen>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

#include "collection/storage.h"

namespace {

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

// Lays the text out in lines of width, each as high as rich text makes its
// lines (whole pixels, rounded up); returns the height of them all.
qreal layLines(QTextLayout &layout, qreal width)
{
    qreal y = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += qCeil(line.ascent() + line.descent() + line.leading());
    }
    layout.endLayout();
    return y;
}

// A picture's size, or an empty one when it is unreadable or implausible.
QSize plausibleSize(QImageReader &reader)
{
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()
        || qint64(size.width()) * size.height() > CStorage::kMaxPicturePixels)
        return QSize();
    return size;
}

// A picture file decoded at the size it is printed at; the decoder scales
// while it reads, so the file is never decoded at full size.
QImage decodePicture(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    if (plausibleSize(reader).isEmpty() || size.isEmpty())
        return QImage();
    reader.setScaledSize(size);
    reader.setQuality(75); // asks the decoder for smooth scaling
    QImage image;
    if (!reader.read(&image))
        return QImage();
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

CTablePrinter::CTablePrinter(QPrinter *printer, const QStringList &heads, int pictureColumn)
    : m_printer(printer)
    , m_pictureColumn(pictureColumn)
{
    for (const QString &head : heads) {
        QString text = cellText(head);
        m_heads << (text == QString(QChar::Nbsp) && head.isEmpty() ? QString() : text);
    }
    m_font = QFont();
    m_font.setPointSizeF(kFontPoints);
    m_font = QFont(m_font, printer);
    m_headFont = m_font;
    m_headFont.setBold(true);
    m_px = qreal(printer->logicalDpiY()) / layoutDpi();
    m_border = kBorder * m_px;
    m_spacing = kSpacing * m_px;
    m_padding = kPadding * m_px;
    // Two centimetres in the layout's whole pixels, as the toolkit's
    // document printing puts around a page.
    m_margin = int((2 / 2.54) * layoutDpi()) * m_px;

    const int columns = m_heads.size();
    m_minWidths.fill(1, columns);
    m_maxWidths.fill(0, columns);
    for (int c = 0; c < columns; ++c)
        measureText(c, m_heads.at(c), m_headFont);
}

CTablePrinter::~CTablePrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

QString CTablePrinter::cellText(const QString &text)
{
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

CTablePrinter::SPicture CTablePrinter::picture(const QString &path)
{
    QImageReader reader(path);
    const QSize size = plausibleSize(reader);
    if (size.isEmpty())
        return SPicture();
    return SPicture{path, size.scaled(kPictureBox, kPictureBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))};
}

void CTablePrinter::measureText(int column, const QString &text, const QFont &font)
{
    QTextLayout layout(text, font, m_printer);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layLines(layout, kUnbounded);
    m_minWidths[column] = qMax(m_minWidths.at(column), layout.minimumWidth() + 2 * m_padding);
    m_maxWidths[column] = qMax(m_maxWidths.at(column), layout.maximumWidth() + 2 * m_padding);
}

void CTablePrinter::addRow(const QStringList &texts, const QVector<SPicture> &pictures)
{
    SRow row;
    const int columns = m_heads.size();
    for (int c = 0; c < columns; ++c) {
        if (c == m_pictureColumn) {
            row.texts << QString();
            continue;
        }
        row.texts << cellText(texts.value(c));
        measureText(c, row.texts.last(), m_font);
    }
    if (m_pictureColumn >= 0 && m_pictureColumn < columns) {
        qreal widest = 0, total = 0;
        for (const SPicture &picture : pictures) {
            if (row.pictures.size() >= kMaxPictures)
                break;
            if (picture.size.isEmpty())
                continue;
            row.pictures << picture;
            const qreal width = (picture.size.width() / 2) * m_px;
            widest = qMax(widest, width);
            total += width;
        }
        if (row.pictures.isEmpty()) {
            measureText(m_pictureColumn, QString(), m_font);
        } else {
            m_minWidths[m_pictureColumn] = qMax(m_minWidths.at(m_pictureColumn), widest + 2 * m_padding);
            m_maxWidths[m_pictureColumn] = qMax(m_maxWidths.at(m_pictureColumn), total + 2 * m_padding);
        }
    }
    m_rows.append(row);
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

CTablePrinter::SLaidRow CTablePrinter::layRow(int row)
{
    SLaidRow laid;
    laid.row = row;
    const bool head = row < 0;
    const int columns = m_heads.size();
    qreal height = 0;
    for (int c = 0; c < columns; ++c) {
        SLaidCell cell;
        const qreal width = qMax<qreal>(1, m_widths.at(c) - 2 * m_padding);
        if (!head && c == m_pictureColumn && !m_rows.at(row).pictures.isEmpty()) {
            // Pictures side by side on the baseline, on as many lines as
            // the column needs.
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
            for (const SPicture &picture : m_rows.at(row).pictures) {
                const QSizeF size((picture.size.width() / 2) * m_px, (picture.size.height() / 2) * m_px);
                if (x > 0 && x + size.width() > width)
                    closeLine();
                line << QRectF(QPointF(x, 0), size);
                x += size.width();
                lineHeight = qMax(lineHeight, size.height());
            }
            closeLine();
            cell.height = lineTop;
        } else {
            const QString text = head ? m_heads.at(c) : m_rows.at(row).texts.at(c);
            cell.text = std::make_shared<QTextLayout>(text, head ? m_headFont : m_font, m_printer);
            QTextOption option(head ? Qt::AlignHCenter : Qt::AlignLeft);
            option.setWrapMode(m_wrapAnywhere ? QTextOption::WrapAnywhere
                                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
            cell.text->setTextOption(option);
            cell.text->setCacheEnabled(true);
            cell.height = layLines(*cell.text, width);
            if (cell.height <= 0)
                cell.height = QFontMetricsF(head ? m_headFont : m_font, m_printer).height();
        }
        height = qMax(height, cell.height);
        laid.cells << cell;
    }
    laid.height = height + 2 * m_padding;
    return laid;
}

void CTablePrinter::drawEdges(const QRectF &rect, bool raised)
{
    // Lit from the top left: a raised frame is light there, a sunken one dark.
    const QRectF r = rect.toRect();
    const qreal b = m_border;
    const QColor topLeft = raised ? kLight : kShade;
    const QColor bottomRight = raised ? kShade : kLight;
    m_painter.fillRect(QRectF(QPointF(r.left(), r.top()), QPointF(r.left() + b, r.bottom() + b)), topLeft);
    m_painter.fillRect(QRectF(QPointF(r.left() + b, r.top()), QPointF(r.right() + b, r.top() + b)), topLeft);
    m_painter.fillRect(QRectF(QPointF(r.right(), r.top() + b), QPointF(r.right() + b, r.bottom())), bottomRight);
    m_painter.fillRect(QRectF(QPointF(r.left() + b, r.bottom()), QPointF(r.right() + b, r.bottom() + b)),
                       bottomRight);
}

void CTablePrinter::drawRow(const SLaidRow &laid, qreal top, qreal height, qreal offset)
{
    const int columns = m_heads.size();
    for (int c = 0; c < columns; ++c) {
        const qreal x = m_columnX.at(c);
        const qreal width = m_widths.at(c);
        drawEdges(QRectF(x - m_border, top - m_border, width + m_border, height + m_border), false);
        const SLaidCell &cell = laid.cells.at(c);
        const QPointF origin(x + m_padding, top + m_padding - offset);
        const bool clipped = offset > 0 || cell.height + 2 * m_padding > height;
        if (clipped) {
            m_painter.save();
            m_painter.setClipRect(QRectF(x, top, width, height));
        }
        if (cell.text) {
            cell.text->draw(&m_painter, origin);
        } else if (laid.row >= 0) {
            const QVector<SPicture> &pictures = m_rows.at(laid.row).pictures;
            for (int i = 0; i < cell.pictures.size() && i < pictures.size(); ++i) {
                const QImage image = decodePicture(pictures.at(i).path, pictures.at(i).size);
                if (!image.isNull())
                    m_painter.drawImage(cell.pictures.at(i).translated(origin), image);
            }
        }
        if (clipped)
            m_painter.restore();
    }
}

void CTablePrinter::drawPageNumber()
{
    // Right-aligned under the table's bottom edge, in the program's font.
    const QFont font(QFont(), m_printer);
    m_painter.setFont(font);
    const QFontMetrics metrics(font, m_printer);
    const QString number = QString::number(m_pages);
    const qreal x = m_printer->width() - m_margin - metrics.horizontalAdvance(number);
    const qreal y = m_printer->height() - m_margin + metrics.ascent() + 5 * m_printer->logicalDpiY() / 72.0;
    m_painter.drawText(qRound(x), qRound(y), number);
}

bool CTablePrinter::begin()
{
    if (!m_painter.begin(m_printer))
        return false;
    m_painter.setRenderHint(QPainter::Antialiasing);
    if (!m_widthsDone)
        computeWidths();
    m_head = layRow(-1);
    m_nextRow = 0;
    m_pages = 0;
    m_pending = SLaidRow();
    m_pendingOffset = 0;
    return true;
}

bool CTablePrinter::printPage()
{
    if (!m_painter.isActive() || (m_pages > 0 && m_nextRow >= m_rows.size()))
        return false;
    if (m_pages > 0 && !m_printer->newPage())
        return false;
    ++m_pages;
    m_painter.setPen(Qt::black);

    const qreal b = m_border, s = m_spacing;
    const qreal tableTop = m_margin;
    const qreal headTop = tableTop + b + s + b;
    const qreal bodyTop = headTop + m_head.height + 2 * b + s;
    // Where the cells of a page end: above the spacing and the table's
    // bottom edge, two centimetres above the foot.
    const qreal limit = m_printer->height() - m_margin - b - s - b;

    struct SPlaced
    {
        SLaidRow laid;
        qreal top, height, offset;
    };
    QVector<SPlaced> placed;
    qreal top = bodyTop;
    while (m_nextRow < m_rows.size()) {
        if (m_pending.row != m_nextRow) {
            m_pending = layRow(m_nextRow);
            m_pendingOffset = 0;
        }
        const qreal rest = m_pending.height - m_pendingOffset;
        if (top + rest <= limit) {
            placed.append(SPlaced{m_pending, top, rest, m_pendingOffset});
            top += rest + 2 * b + s;
            ++m_nextRow;
            m_pending = SLaidRow();
            continue;
        }
        if (placed.isEmpty()) {
            // Taller than a page: the part that fits, the rest on the next.
            const qreal part = qMax<qreal>(1, limit - top);
            placed.append(SPlaced{m_pending, top, part, m_pendingOffset});
            m_pendingOffset += part;
        }
        break;
    }
    const bool lastPage = m_nextRow >= m_rows.size();
    // A page that is full: its last row reaches down to the bottom.
    if (!lastPage && !placed.isEmpty())
        placed.last().height = limit - placed.last().top;

    const qreal tableRight = m_columnX.isEmpty() ? m_margin + 2 * b + s
                                                 : m_columnX.last() + m_widths.last() + b + s + b;
    qreal tableBottom = m_printer->height() - m_margin;
    if (lastPage) {
        tableBottom = placed.isEmpty() ? headTop + m_head.height + b + s + b
                                       : placed.last().top + placed.last().height + b + s + b;
    }
    drawEdges(QRectF(m_margin, tableTop, tableRight - m_margin - b, tableBottom - tableTop - b), true);
    drawRow(m_head, headTop, m_head.height, 0);
    for (const SPlaced &row : qAsConst(placed))
        drawRow(row.laid, row.top, row.height, row.offset);
    drawPageNumber();
    return true;
}

bool CTablePrinter::end()
{
    if (!m_painter.isActive())
        return false;
    const bool ended = m_painter.end();
    return ended && m_printer->printerState() != QPrinter::Error;
}
