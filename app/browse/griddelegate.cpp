#include "browse/griddelegate.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QAbstractItemView>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextLayout>

#include "report/textlines.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "widgets/mytablewidgetitem.h"

const char *const CGridDelegate::kHighlightColor = "#F6CA29";

namespace {

// Drawn cells kept, in KiB of picture memory: several screens' worth.
constexpr int kCacheKiB = 48 * 1024;

const QChar kEllipsis(0x2026);

// The font an HTML fragment of styleToHtml names: family, pixel size and
// the bold, italic and underline marks.
QFont htmlFont(const QFont &font)
{
    QFont f(font.family());
    if (font.pixelSize() > 0)
        f.setPixelSize(font.pixelSize());
    else if (font.pointSize() > 0)
        f.setPointSize(font.pointSize());
    f.setBold(font.weight() > QFont::Normal);
    f.setItalic(font.style() != QFont::StyleNormal);
    f.setUnderline(font.underline());
    return f;
}

// Draws a plain text the way its styleToHtml fragment shows in a word-wrapping
// label of width x height: in font (the fragment's), black, wrapped at words,
// aligned (1 left, 2 right, 4 centred), line breaks kept, centred upright or
// from the top when taller.
void drawPlainText(QPainter &p, const QString &text, const QFont &font, int align, int width, int height)
{
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    QTextLayout layout(laid, font, p.device());
    QTextOption option(align == 4 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    // The line the cell's end cuts is laid out too and shows cut; a text
    // taller than the cell starts at its top.
    const CTextLines::sLaidOut lines = CTextLines::layOut(layout, width, height);
    const int top = lines.more ? 0 : qMax(0, (height - int(lines.height)) / 2);
    p.setPen(QColor(0, 0, 0));
    layout.draw(&p, QPointF(0, top));
}

// Draws an HTML fragment as a word-wrapping label of width x height does.
void drawHtml(QPainter &p, const QString &html, int width, int height)
{
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(width);
    const int top = qMax(0, (height - int(doc.size().height())) / 2);
    p.translate(0, top);
    doc.drawContents(&p, QRectF(0, 0, width, height - top));
}

} // namespace

bool CGridDelegate::hasCell(const QAbstractItemView *view, const QModelIndex &index)
{
    // A table widget may leave places without a cell: nothing shows there.
    // A model's cells always exist.
    if (!view)
        return false;
    const auto *widget = qobject_cast<const QTableWidget *>(view);
    return !widget || widget->item(index.row(), index.column());
}

uint qHash(const CGridDelegate::CellKey &key, uint seed)
{
    uint h = qHash(key.text, seed);
    h = h * 31 + qHash(key.font, seed);
    h = h * 31 + qHash(key.mark, seed);
    h = h * 31 + uint(key.width);
    h = h * 31 + uint(key.height);
    h = h * 31 + uint(key.align);
    h = h * 31 + uint(key.ratio * 100);
    return h;
}

bool CGridDelegate::CellKey::operator==(const CellKey &o) const
{
    return width == o.width && height == o.height && align == o.align && ratio == o.ratio
           && text == o.text && mark == o.mark && font == o.font;
}

CGridDelegate::CGridDelegate(CDataFile *dataFile, QAbstractItemView *table, CDataFile::sFormulaElement *search,
                             QItemDelegate *parent)
    : QItemDelegate(parent)
    , m_dataFile(dataFile)
    , m_table(table)
    , m_search(search)
    , m_cache(kCacheKiB)
{
}

void CGridDelegate::clearCache()
{
    m_cache.clear();
}

double CGridDelegate::textScale() const
{
    if (m_dataFile && m_dataFile->settings && m_dataFile->settings->textScale > 0)
        return m_dataFile->settings->textScale;
    return 1.0;
}

QColor CGridDelegate::selectionColor() const
{
    const QColor fill(143, 186, 231);
    if (m_dataFile && m_dataFile->settings && m_dataFile->settings->style)
        return m_dataFile->settings->style->updateColor(fill);
    return fill;
}

int CGridDelegate::alignCode(int textAlignment)
{
    if ((textAlignment & 0x80) && (textAlignment & 0x04))
        return 4;
    if (textAlignment & 0x02)
        return 2;
    return 1;
}

QFont CGridDelegate::cellFont(const QModelIndex &cell) const
{
    const int pixels = qMax(1, int(textScale() * 12));
    const QVariant stored = cell.data(Qt::FontRole);
    if (stored.userType() == QMetaType::QFont) {
        QFont font = stored.value<QFont>();
        font.setPixelSize(pixels);
        return font;
    }
    // Most cells have no font of their own: one shared copy of the default.
    if (m_defaultFont.pixelSize() != pixels || m_defaultFontBase != QFont()) {
        m_defaultFontBase = QFont();
        m_defaultFont = m_defaultFontBase;
        m_defaultFont.setPixelSize(pixels);
    }
    return m_defaultFont;
}

QFont CGridDelegate::drawnFont(const QFont &cellFont) const
{
    // Most cells share one font: one copy of its fragment's, which keeps
    // what it has looked up of the font for the next cell.
    if (!m_hasDrawn || !(cellFont == m_drawnFrom)) {
        m_drawnFrom = cellFont;
        m_drawn = htmlFont(cellFont);
        m_hasDrawn = true;
    }
    return m_drawn;
}

QFont CGridDelegate::usualDrawnFont() const
{
    return drawnFont(cellFont(QModelIndex()));
}

void CGridDelegate::readyFont(const QFont &font, bool drawnToo)
{
    // Laid out, elided and drawn as a cell's text is: digits, letters and
    // marks of the Latin, Greek and Cyrillic scripts (each script is looked
    // up on its own), the ellipsis and the star of a rating.
    static const QString sample =
        QStringLiteral("0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ .,:;-+/()&'\"!?#%* ")
        + QString::fromUtf8("\xc3\xa4\xc3\xa9\xc3\xb6\xc3\xbc\xc3\x9f \xce\xb1\xce\xa9 \xd0\xb0\xd0\xaf ")
        + kEllipsis + QChar(0x2605);
    const int width = QFontMetrics(font).horizontalAdvance(sample) + 8;
    if (!drawnToo)
        return;
    elideToCell(sample, font, width / 2, 20);
    QPixmap picture(width, 20);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // A glyph's picture is kept for each quarter-pixel place it is drawn at.
    for (int quarter = 0; quarter < 4; ++quarter) {
        p.save();
        p.translate(quarter / 4.0, 0);
        drawPlainText(p, sample, font, 1, width, 20);
        p.restore();
    }
}

bool CGridDelegate::highlightApplies(const QString &fieldId) const
{
    if (!m_search)
        return false;
    if (!fieldId.isEmpty() && m_search->texts.contains(fieldId))
        return true;
    if (m_dataFile && m_search->field >= 0 && m_search->field < m_dataFile->doc.fields.size())
        return fieldId == m_dataFile->doc.fields.at(m_search->field).fieldId;
    return false;
}

QString CGridDelegate::markKey(const QString &fieldId) const
{
    if (!m_dataFile || !highlightApplies(fieldId))
        return QString();
    // Everything the marking reads of the collection: the active filter and
    // the quick search's first condition.
    const CDataFile::sFilter &search = m_dataFile->local.search;
    QString key = QString::number(m_dataFile->local.activeFilter) + QLatin1Char(':');
    if (!search.conditions.isEmpty())
        key += search.conditions.first().value;
    return key;
}

QString CGridDelegate::elideToCell(const QString &text, const QFont &font, int width, int height)
{
    if (text.isEmpty() || width <= 0)
        return text;
    // Measured line by line as the text is drawn, so that the last line
    // shown is the one the ellipsis ends.
    const QFontMetrics metrics(font);

    // Only the first lines can show: a long description is laid out no
    // further than they could reach.
    const int lines = CTextLines::linesIn(QFontMetricsF(font), height);
    const qint64 limit = qint64(lines + 1) * (2 * qint64(width) + 64);
    QString shown = text;
    bool cut = false;
    if (shown.size() > limit) {
        int n = int(limit);
        if (shown.at(n - 1).isHighSurrogate())
            --n;
        shown.truncate(n);
        cut = true;
    }

    // When even a second line cannot fit, the first line is cut at once and
    // the whole text elided into it: no layout needed (the common row height).
    int cutAt = 0;
    if (lines > 1) {
        // Line breaks become line separators, which the layout breaks at (as
        // the "<br>" of the drawn HTML does); positions stay the same.
        QString laid = shown;
        laid.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        QTextLayout layout(laid, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        const CTextLines::sLaidOut fitted = CTextLines::layOut(layout, width, height);
        if (!fitted.more)
            return cut ? shown + kEllipsis : shown;
        // The last line that fits takes the rest.
        cutAt = layout.lineAt(fitted.fitting - 1).textStart();
    }

    // The rest goes on one line: its own breaks would add lines.
    QString rest = shown.mid(cutAt);
    rest.replace(QLatin1Char('\r'), QLatin1Char(' '));
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
    if (cut && elided == rest)
        elided += kEllipsis;
    return shown.left(cutAt) + elided;
}

QString CGridDelegate::cellHtml(const QModelIndex &cell, int width, int height) const
{
    if (!cell.isValid())
        return QString();
    const QFont font = cellFont(cell);
    const QString shown = elideToCell(cell.data(Qt::DisplayRole).toString(), drawnFont(font), width, height);
    // The value is escaped into the fragment first and marked afterwards: the
    // marking skips tags and entities, so a value can never add markup.
    QString html = CDataFile::styleToHtml(shown, font, QColor(0, 0, 0),
                                          alignCode(cell.data(Qt::TextAlignmentRole).toInt()));
    if (highlightApplies(cell.data(MyTableWidgetItem::kFieldIdRole).toString()))
        html = CDataFile::addFilterSelectBackground(m_dataFile, html, QString::fromLatin1(kHighlightColor));
    return html;
}

void CGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    if (!index.isValid() || !painter || !hasCell(m_table, index))
        return;
    const QRect rect = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, selectionColor());

    const int width = rect.width() - 5;
    const int height = rect.height() - 6;
    if (width <= 0 || height <= 0)
        return;

    CellKey key;
    key.text = index.data(Qt::DisplayRole).toString();
    key.font = cellFont(index);
    key.mark = markKey(index.data(MyTableWidgetItem::kFieldIdRole).toString());
    key.width = width;
    key.height = height;
    key.align = alignCode(index.data(Qt::TextAlignmentRole).toInt());
    key.ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // An empty cell without marks draws nothing: no picture is made for it
    // (most cells of a collection with many fields are empty).
    if (key.text.isEmpty() && key.mark.isEmpty())
        return;

    if (const QPixmap *drawn = m_cache.object(key)) {
        painter->drawPixmap(rect.left(), rect.top() + 3, *drawn);
        return;
    }

    // A cell without marks is drawn straight from its text, which looks the
    // same as its HTML fragment and costs a fraction; marked cells go through
    // the fragment and the marking.
    const QFont drawn = drawnFont(key.font);
    const QString shown = elideToCell(key.text, drawn, width, height);
    QString marked;
    if (!key.mark.isEmpty()) {
        const QString html = CDataFile::styleToHtml(shown, key.font, QColor(0, 0, 0), key.align);
        const QString withMarks =
            CDataFile::addFilterSelectBackground(m_dataFile, html, QString::fromLatin1(kHighlightColor));
        if (withMarks != html)
            marked = withMarks;
    }

    QPixmap picture(QSize(width, height) * key.ratio);
    picture.setDevicePixelRatio(key.ratio);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHints(painter->renderHints());
        if (marked.isEmpty())
            drawPlainText(p, shown, drawn, key.align, width, height);
        else
            drawHtml(p, marked, width, height);
    }
    painter->drawPixmap(rect.left(), rect.top() + 3, picture);

    const int cost = qMax(1, int(qint64(picture.width()) * picture.height() * 4 / 1024));
    m_cache.insert(key, new QPixmap(picture), cost);
}
