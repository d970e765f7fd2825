// Item templates from layouts: the built-in page and the user's HTML pages,
// with the HTML of each zone's blocks written into their placeholders.
#include "itempane/itempreview.h"

#include <QAction>
#include <QFile>

#include "settings/appsettings.h"
#include "itempane/templatemenu.h"

namespace {

const QString kSpaces = QString(12, QLatin1Char(' '));
const QString kCrLf = QStringLiteral("\r\n");

// Six significant digits keep scaled sizes short in the CSS: 350 * 1.1 comes out as 385, without
// the tail of a binary fraction.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// "font-family: 'F'; font-size:Npx; color:#rrggbb" for one of a block's styles.
QString blockStyle(const QFont &font, const QColor &color, double scale)
{
    // QFont reports a point size of -1 when the font was set in pixels, so the pixel size is the
    // fallback. Either number is scaled and written with px: 10 at scale 1.5 gives font-size:15px.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
    return QStringLiteral("font-family:") + QStringLiteral(" '") + font.family().toHtmlEscaped() + QStringLiteral("';")
           + QStringLiteral(" font-size:") + g6(size * scale) + QStringLiteral("px;") + QStringLiteral(" color:")
           + color.name();
}

// A weight above Normal counts as bold. closeTags repeats the same three tests, so a style added
// in one must be added in the other.
QString openTags(const QFont &font)
{
    QString s;
    if (font.weight() > QFont::Normal)
        s += QStringLiteral("<b>");
    if (font.style() != QFont::StyleNormal)
        s += QStringLiteral("<i>");
    if (font.underline())
        s += QStringLiteral("<u>");
    return s;
}

QString closeTags(const QFont &font)
{
    QString s;
    if (font.weight() > QFont::Normal)
        s += QStringLiteral("</b>");
    if (font.style() != QFont::StyleNormal)
        s += QStringLiteral("</i>");
    if (font.underline())
        s += QStringLiteral("</u>");
    return s;
}

} // namespace

// Returns a page whose %%POSn%% markers stand where the zones go; OnTemplateChange swaps them for
// the blocks. The scale touches only the width of the enlarged thumbnail, since the blocks bring
// their own scaled sizes in inline styles.
QString CItemPreview::builtInPage(double scale)
{
    QString page;
    page += QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    page += kSpaces;
    page += QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    page += QStringLiteral("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
    page += kSpaces;
    page += QStringLiteral("<style type=\"text/css\">");
    const QStringList rules = {
        QStringLiteral("body { font-family: Arial, Helvetica, sans-serif; font-size: 14px; color: #222222; }"),
        QStringLiteral("h2 { font-size: 24px; line-height: 20px; color: #111122; margin-left: 16px; }"),
        QStringLiteral(".ratingstyle { font-family: \"Arial Unicode MS\"; color: #337711; }"),
        QStringLiteral(".thumbnail {position: relative; z-index: 0;}"),
        QStringLiteral(".thumbnail:hover{background-color: transparent;z-index: 10;}"),
        QStringLiteral(".thumbnail span {position: absolute; background-color: #F0F0F0; padding: 1px; border: 1px "
                       "dashed gray; visibility: hidden; color: black; text-decoration: none; }"),
        QStringLiteral(".thumbnail span img{ border-width: 0; padding: 1px; }"),
        QStringLiteral(".thumbnail:hover span img{ width: ") + g6(350 * scale) + QStringLiteral("px; }"),
        QStringLiteral(".thumbnail:hover span{ position: fixed; visibility: visible; top: 1%; left: 250px; }"),
    };
    for (int i = 0; i < rules.size(); ++i)
        page += (i == 0 ? QStringLiteral(" ") : kSpaces) + rules.at(i);
    page += QStringLiteral("</style></head><body><!-- WKSTYLE -->");
    // Zones 4 and 5 share the line above the rule, left and right; below it 3, 0 and 1 stand side
    // by side and 2 spans all three columns.
    page += QStringLiteral("<table width=\"100%\"><tr><td>%%POS4%%</td><td align=\"right\">%%POS5%%</td></tr>"
                           "</table><hr />");
    page += QStringLiteral("<table width=\"100%\" cellspacing=\"7\"><tr valign=\"top\"><td>%%POS3%%</td>"
                           "<td width=\"50%\">%%POS0%%</td><td align=\"right\">%%POS1%%</td></tr>"
                           "<tr><td colspan=\"3\">%%POS2%%</td></tr></table>");
    page += QStringLiteral("</body></html>");
    return page;
}

// Builds the HTML of one zone's blocks in the order of the layout's list. A null layout means the
// collection's current one; no collection or an index outside the list gives an empty string. No
// item value is read: the %%%VAR markers written here stay in the result.
QString CItemPreview::genTemplateField(int zone, const CDataFile::layoutType *layout)
{
    if (!m_collection)
        return QString();
    if (!layout) {
        const int current = m_collection->doc.currentLayout;
        if (current < 0 || current >= m_collection->layouts.size())
            return QString();
        layout = &m_collection->layouts.at(current);
    }
    const double scale = textScale();

    QString html;
    for (const CDataFile::layoutBlock &block : layout->blocks) {
        if (block.zone != zone)
            continue;
        const int f = m_collection->indexByFieldID(block.fieldId);
        if (f < 0)
            continue;
        const int type = m_collection->doc.fields.at(f).type;
        const QString &id = block.fieldId;
        // A title never breaks, nor parts from the value's first word: in a
        // narrow column ("R.Year: 1818" at a large text scale) the column
        // takes the width of both instead.
        const QString ts = blockStyle(block.titleFont, block.titleColor, scale) + QStringLiteral("; white-space: nowrap");
        const QString vs = blockStyle(block.valueFont, block.valueColor, scale);

        html += QStringLiteral("<div align=\"") + block.alignment.toHtmlEscaped() + QStringLiteral("\">");
        html += QStringLiteral("<span style=\"") + vs + QStringLiteral("\">");
        // This title span opens inside a value span. For other types it is closed after the title
        // and a second value span is opened, while an icon skips both steps; either way two spans
        // are left open for the pair of end tags at the bottom.
        html += QStringLiteral("<span style=\"") + ts + QStringLiteral("\">");
        if (block.separator == QLatin1String("above"))
            html += QStringLiteral("<br />") + kCrLf;
        if (type != CDataFile::DT_ICON) {
            // Title and value differ in the number after the comma: field 7 gives %%%VAR7,0%%% for
            // its title and %%%VAR7,1%%% for its value. The colon and the non-breaking space
            // vanish with a hidden title.
            if (block.titleVisible) {
                html += openTags(block.titleFont);
                html += QStringLiteral("%%%VAR") + id
                        + QStringLiteral(",0%%%:&#160;");
                html += closeTags(block.titleFont);
            }
            html += QStringLiteral("</span>");
            html += QStringLiteral("<span style=\"") + vs + QStringLiteral("\">");
            if (block.valueVisible) {
                html += openTags(block.valueFont);
                if (type == CDataFile::DT_RATING) {
                    html += QStringLiteral("<span class=\"ratingstyle\">%%%VAR") + id
                            + QStringLiteral(",1%%%</span>");
                } else if (type == CDataFile::DT_IMAGELIST) {
                    // A picture list passes picturePos inside the marker. Only for the position
                    // bottom does a second marker follow on a new line, %%%VAR7,2%%% for field 7.
                    html += QStringLiteral("%%%VAR") + id + QStringLiteral(",1,1,200,200,,") + block.picturePos
                            + QStringLiteral(",<br />%%%") + kCrLf;
                    if (block.picturePos == QLatin1String("bottom"))
                        html += QStringLiteral("<br />%%%VAR") + id + QStringLiteral(",2%%%");
                } else {
                    html += QStringLiteral("%%%VAR") + id + QStringLiteral(",1%%%");
                }
                html += closeTags(block.valueFont);
            }
            if (block.valueVisible || block.titleVisible)
                html += QStringLiteral("<br />") + kCrLf;
        }
        if (block.separator == QLatin1String("below"))
            html += QStringLiteral("<br />") + kCrLf;
        // Both value spans end inside the block: the page stays well formed.
        html += QStringLiteral("</span></span>");
        html += QStringLiteral("</div>");
    }
    return html;
}

// Rebuilds m_template for a layout and shows the current item again. With a null layout the
// checked menu entry decides and its index is stored as doc.currentLayout; a layout passed in
// leaves the stored choice alone. While the collection has no fields nothing happens, not even the
// signal.
void CItemPreview::OnTemplateChange(const CDataFile::layoutType *layout)
{
    if (!m_collection || m_collection->doc.fields.isEmpty())
        return;
    emit signalLoadTemplate();

    CDataFile::sdoc &doc = m_collection->doc;
    if (!layout) {
        for (int i = 0; i < m_layoutActions.size(); ++i) {
            if (m_layoutActions.at(i)->isChecked()) {
                doc.currentLayout = i;
                break;
            }
        }
    }
    const QString page = builtInPage(textScale());
    // Both are reset first: an empty m_template further down means that no file supplied a page,
    // and a base address left from the previous template would otherwise be used for the built-in
    // page.
    m_template.clear();
    m_baseUrl = QUrl();

    if (!layout) {
        if (doc.currentLayout < 0 || doc.currentLayout >= m_collection->layouts.size())
            doc.currentLayout = 0;
        if (m_collection->layouts.isEmpty())
            return;
        layout = &m_collection->layouts.at(doc.currentLayout);
    }

    const QString name = layout->templateName;
    if (name != QLatin1String("default")) {
        // The name comes from the collection: only a template file of the
        // folder is read; anything else gets the built-in page.
        const QString path = CTemplateMenu::templateFilePath(m_collection->settings, name);
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
            // The page's pictures are looked for in a folder named like the page less its last
            // five characters: cards.html has cards/, and m_baseUrl is put before attribute values
            // that start with it.
            const QString folder = name.left(name.size() - 5) + QLatin1Char('/');
            m_baseUrl = QUrl::fromLocalFile(CTemplateMenu::templateFolder(m_collection->settings));
            QByteArray bytes = file.readAll();
            const int zero = bytes.indexOf('\0');
            if (zero >= 0)
                bytes.truncate(zero);
            m_template = QString::fromLatin1(bytes);
            // The page's own pictures become absolute file addresses.
            m_template.replace(QStringLiteral("=\"") + folder,
                               QStringLiteral("=\"") + m_baseUrl.toString(QUrl::FullyEncoded) + folder);
        }
    }
    // The default name, an empty path, a file that would not open and an empty file all arrive
    // here with nothing in m_template and get the built-in page.
    if (m_template.isEmpty())
        m_template = page;

    // A user's page that lacks a marker just does not show that zone. The scaled sizes are fixed
    // in m_template at this point, so a new text scale needs another pass through this method.
    static const int zones[] = {4, 5, 3, 0, 1, 2};
    for (const int zone : zones)
        m_template.replace(QStringLiteral("%%POS") + QString::number(zone) + QStringLiteral("%%"),
                           genTemplateField(zone, layout));

    if (m_collection)
        setCurrentItem(m_collection, m_item);
}
