// The item pages of an HTML site, filled from the item pane's page.
#include "reports/siteitempage.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include "collection/collectionpair.h"
#include "collection/storage.h"
#include "fieldeditors/locationwidget.h"
#include "itempane/itempreview.h"
#include "itempane/templatemenu.h"
#include "platform/plainname.h"
#include "reports/sitewriter.h"

namespace {

const QString kTokenMark = QStringLiteral("%%%");
const QString kPictures = QStringLiteral("items/images");

// Appends c as QString::toHtmlEscaped() would write it, without a string
// of its own per character: a page's notes run to thousands of them.
void appendEscaped(QString &html, QChar c)
{
    switch (c.unicode()) {
    case '<':
        html += QLatin1String("&lt;");
        break;
    case '>':
        html += QLatin1String("&gt;");
        break;
    case '&':
        html += QLatin1String("&amp;");
        break;
    case '"':
        html += QLatin1String("&quot;");
        break;
    default:
        html += c;
    }
}

// The pictures of an Image List token with eight parts, copied into the site.
QString gallery(CDataFile *data, const SDTImageList *list, const QStringList &parts, CSiteWriter &site)
{
    if (!list || list->images.isEmpty() || parts.size() != 8)
        return QString();
    const QString &width = parts.at(3);
    const QString &height = parts.at(4);
    const QString &prefix = parts.at(5);
    const QString &namePos = parts.at(6);
    const QString &separator = parts.at(7);
    QString html;
    for (const idNameImg &picture : list->images) {
        const QString stored = data->storage ? data->storage->getNamebyID(picture.id, false) : QString();
        QString file = site.copyPicture(stored, kPictures);
        if (file.isEmpty()) // not copied: the page still names the picture
            file = QFileInfo(stored).fileName();
        const QString src = CSiteItemPage::attributeUrl(QStringLiteral("images/") + file);
        const QString name = picture.name.toHtmlEscaped();
        if (namePos == QLatin1String("top"))
            html += name + QStringLiteral("<br />");
        html += prefix + QStringLiteral("<div class=\"thumbnail\">");
        html += prefix + QStringLiteral("<span><img style=\"max-width: 550px; max-height: 350px;\" ");
        html += QStringLiteral("src=\"") + src + QStringLiteral("\" /></span>");
        html += QStringLiteral("<a target=\"_blank\" href=\"") + src;
        html += QStringLiteral("\"><img style=\"max-width: ") + width + QStringLiteral("px; max-height: ")
                + height + QStringLiteral("px;\" ");
        html += QStringLiteral("src=\"") + src + QStringLiteral("\" /></a>");
        html += QStringLiteral("</div>");
        if (namePos == QLatin1String("bottom"))
            html += name + QStringLiteral("<br />");
        html += separator;
    }
    return html;
}

// The mode "1" value of one field, or a null text to leave the token as it is.
QString valueHtml(CDataFile *data, const CDataFile::slinedata *item, int f)
{
    static const CFieldValue noValue;
    const CDataFile::sdtype &def = data->doc.fields.at(f);
    const CFieldValue &value = f < item->values.size() ? item->values.at(f) : noValue;
    CDataFile::slinedata *line = const_cast<CDataFile::slinedata *>(item);
    switch (def.type) {
    case CDataFile::DT_NUMBER:
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_FORMULA:
        return data->fieldToText(line, f, true).toHtmlEscaped();
    case CDataFile::DT_DATE: {
        const int v = value.integer() ? *value.integer() : 0;
        return CDataFile::dateToString(v >> 16, (v >> 8) & 255, v & 255, data->doc.docSettings.dateFormat)
            .toHtmlEscaped();
    }
    case CDataFile::DT_STRING:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        return (value.text() ? *value.text() : QString("")).toHtmlEscaped();
    case CDataFile::DT_TEXT:
        return CSiteItemPage::textWithLinks(value.text() ? *value.text() : QString(""));
    case CDataFile::DT_TAGS: {
        QString html("");
        if (const SDTCategorySet *set = value.categorySet()) {
            for (const int index : set->indexes) {
                if (index >= 0 && index < def.values.size())
                    html += def.values.at(index).toHtmlEscaped() + QStringLiteral("; ");
            }
        }
        return html;
    }
    case CDataFile::DT_RATING:
        // The collection's bounded star row, written with "*".
        return data->fieldToText(line, f, false).replace(QChar(0x2605), QLatin1Char('*'));
    case CDataFile::DT_AUTHORS:
        return data->fieldToText(line, f, false).simplified().toHtmlEscaped();
    case CDataFile::DT_LOCATION: {
        const SDTLocation *place = value.location();
        const QString url = place ? CLocationWidget::genLocationURL(place->latitude, place->longitude) : QString();
        return QStringLiteral("<a href=\"") + CSiteItemPage::attributeUrl(url) + QStringLiteral("\">")
               + data->fieldToText(line, f, false).toHtmlEscaped() + QStringLiteral("</a>");
    }
    case CDataFile::DT_TIME:
        return data->fieldToText(line, f, false).toHtmlEscaped();
    default:
        return QString();
    }
}

} // namespace

QString CSiteItemPage::attributeUrl(const QString &url)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(url, "/:?#[]@!$&'()*+,;=%~")).toHtmlEscaped();
}

QString CSiteItemPage::textWithLinks(const QString &text)
{
    // Where the links start and end (both positions inside the link).
    QList<int> starts, ends;
    const int n = text.size();
    bool inLink = false;
    for (int i = 0; i < n; ++i) {
        if (!inLink) {
            if (CItemPreview::startsWithLinkScheme(text, i)) {
                starts.append(i);
                inLink = true;
            }
        } else if (i == n - 1) {
            ends.append(i);
            inLink = false;
        } else if (text.at(i).isSpace()) {
            ends.append(i - 1);
            inLink = false;
        }
    }
    if (ends.size() < starts.size())
        ends.append(n - 1);

    QString html;
    html.reserve(n + 64 * starts.size());
    int k = 0;
    bool fileLink = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (k < starts.size() && i == starts.at(k)) {
            const QString link = text.mid(i, ends.at(k) - i + 1);
            html += QStringLiteral("<a href=\"") + attributeUrl(link) + QStringLiteral("\">");
            fileLink = link.startsWith(QLatin1String("file://"), Qt::CaseInsensitive);
            if (fileLink)
                html += QLatin1Char('[') + CItemPreview::linkedFileName(link).toHtmlEscaped() + QLatin1Char(']');
            else
                appendEscaped(html, c);
            continue; // a start is never also the end
        }
        if (k < starts.size() && i == ends.at(k)) {
            if (!fileLink)
                appendEscaped(html, c);
            html += QStringLiteral("</a>");
            fileLink = false;
            ++k;
            continue;
        }
        if (c == QLatin1Char('\n'))
            html += QStringLiteral("<br />");
        else if (!fileLink)
            appendEscaped(html, c);
    }
    return html;
}

namespace {

// A template's picture folder holds a few pictures; a folder beyond this is
// not copied further.
const int kMaxTemplateFiles = 10000;

// The picture folder of the current layout's user template and its base
// name; empty for the built-in page, or for a template name that is not one
// plain file name inside the template root.
QString templateSource(CDataFile *data, QString &base, QString &root)
{
    const int current = data->doc.currentLayout;
    if (current < 0 || current >= data->layouts.size())
        return QString();
    const QString name = data->layouts.at(current).templateName;
    if (name == QLatin1String("default"))
        return QString();
    base = name;
    base.remove(QStringLiteral(".html"));
    root = CTemplateMenu::templateFolder(data->settings);
    // The name comes from the collection: only a folder of the template root
    // is copied, and only to a folder of the site's "items".
    if (root.isEmpty() || !isPlainFileName(base))
        return QString();
    const QString source = root + base;
    if (!QFileInfo(source).isDir()
        || !CCollectionPair::sameOrInside(CCollectionPair::realPath(source), CCollectionPair::realPath(root)))
        return QString();
    return source;
}

// The files of a template's picture folder, relative to it: plain files
// only (no links, no hidden files such as an update's parts), at any depth.
QStringList templateEntries(const QString &source)
{
    QStringList files;
    QDirIterator it(source, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext() && files.size() < kMaxTemplateFiles)
        files.append(QDir(source).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

QStringList CSiteItemPage::templateFiles(CDataFile *data)
{
    QString base, root;
    const QString source = templateSource(data, base, root);
    QStringList files;
    if (source.isEmpty())
        return files;
    for (const QString &entry : templateEntries(source))
        files.append(QStringLiteral("items/") + base + QLatin1Char('/') + entry);
    return files;
}

void CSiteItemPage::prepareSiteTemplate(QString &page, CDataFile *data, CSiteWriter &site)
{
    QString base, root;
    const QString source = templateSource(data, base, root);
    if (source.isEmpty())
        return;
    const QString folder = QStringLiteral("items/") + base;
    if (!site.makeFolder(folder))
        return;
    // File by file through the site's writer: a file of the same name is
    // replaced (and put back should the run fail), every other file in the
    // folder stays.
    bool copied = true;
    for (const QString &entry : templateEntries(source)) {
        const QString target = folder + QLatin1Char('/') + entry;
        const QString parent = QFileInfo(target).path();
        copied = site.makeFolder(parent) && site.copyFile(source + QLatin1Char('/') + entry, target) && copied;
    }
    if (!copied)
        return;
    // The pane made the template's references absolute with this prefix.
    page.remove(QUrl::fromLocalFile(root).toString(QUrl::FullyEncoded));
}

void CSiteItemPage::finishSitePage(QString &html, const QString &title, const QString &backText)
{
    const int headEnd = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (headEnd >= 0 && html.lastIndexOf(QLatin1String("<title"), headEnd, Qt::CaseInsensitive) < 0)
        html.insert(headEnd, QStringLiteral("<title>") + title.toHtmlEscaped() + QStringLiteral("</title>"));
    // At the end, so that the template's own look stays as it is.
    const int bodyEnd = html.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (bodyEnd >= 0)
        html.insert(bodyEnd, QStringLiteral("<p><a href=\"../index.html\">") + backText.toHtmlEscaped()
                                 + QStringLiteral("</a></p>"));
}

CSiteItemPage::sPage CSiteItemPage::parsePage(const QString &page, const CDataFile *data)
{
    sPage parsed;
    parsed.pieces = page.split(kTokenMark, Qt::KeepEmptyParts, Qt::CaseSensitive);
    parsed.fields.reserve(parsed.pieces.size());
    parsed.parts.reserve(parsed.pieces.size());
    for (const QString &piece : qAsConst(parsed.pieces)) {
        const int f = CItemPreview::tokenField(piece, data->doc.fields);
        parsed.fields.append(f);
        parsed.parts.append(f < 0 ? QStringList() : piece.split(QLatin1Char(',')));
    }
    return parsed;
}

QString CSiteItemPage::genSiteItemPage(const QString &page, CDataFile *data,
                                       const CDataFile::slinedata *item, CSiteWriter &site)
{
    return genSiteItemPage(parsePage(page, data), data, item, site);
}

QString CSiteItemPage::genSiteItemPage(const sPage &page, CDataFile *data,
                                       const CDataFile::slinedata *item, CSiteWriter &site)
{
    const QVector<CDataFile::sdtype> &fields = data->doc.fields;
    QString html;
    for (int i = 0; i < page.pieces.size(); ++i) {
        const QString &piece = page.pieces.at(i);
        const int f = page.fields.at(i);
        if (f < 0 || f >= fields.size()) {
            html += piece;
            continue;
        }
        const CDataFile::sdtype &def = fields.at(f);
        const QStringList &parts = page.parts.at(i);
        const QString mode = parts.value(1);
        if (def.type == CDataFile::DT_ICON || def.type == CDataFile::DT_NONE || def.type == CDataFile::DT_RESERVED) {
            html += piece;
            continue;
        }
        if (parts.size() >= 2 && mode == QLatin1String("0")) {
            html += def.title.toHtmlEscaped();
            continue;
        }
        if (def.type == CDataFile::DT_IMAGELIST) {
            const CFieldValue *value = f < item->values.size() ? &item->values.at(f) : nullptr;
            html += gallery(data, value ? value->imageList() : nullptr, parts, site);
            continue;
        }
        if (parts.size() < 2 || mode != QLatin1String("1")) {
            html += piece;
            continue;
        }
        const QString value = valueHtml(data, item, f);
        html += value.isNull() ? piece : value;
    }
    return html;
}
