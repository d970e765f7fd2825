// Filling an item template with the values of one item.
#include "itempane/itempreview.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "settings/appsettings.h"
#include "collection/collectionpaths.h"
#include "fieldeditors/locationwidget.h"
#include "collection/storage.h"
#include "platform/diskutils.h"

namespace {

const QString kTokenMark = QStringLiteral("%%%");

// A Text value as HTML. The field carries markup by design, so the text goes
// in as typed; only URLs become links and line feeds line breaks.
QString textValueHtml(const QString &text)
{
    // Where the links start and end (both positions inside the link).
    QList<int> starts;
    QList<int> ends;
    const int n = text.size();
    for (int p = 0; p < n;) {
        if (starts.size() == ends.size()) {
            // A URL already quoted in an attribute is left alone.
            if (text.at(p) == QLatin1Char('"') && CItemPreview::startsWithLinkScheme(text, p + 1)) {
                p += 2;
                continue;
            }
            if (CItemPreview::startsWithLinkScheme(text, p))
                starts.append(p);
            ++p;
            continue;
        }
        if (text.at(p).isSpace())
            ends.append(p - 1);
        else if (p == n - 1)
            ends.append(p);
        ++p;
    }
    if (ends.size() < starts.size())
        starts.removeLast();

    QString html;
    html.reserve(n + 64 * starts.size());
    int k = 0;
    bool skip = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (k < starts.size() && i == starts.at(k)) {
            const QString link = text.mid(starts.at(k), ends.at(k) - starts.at(k) + 1);
            html += QStringLiteral("<a href=\"") + link + QStringLiteral("\">");
            if (link.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
                html += QLatin1Char('[') + CItemPreview::linkedFileName(link).toHtmlEscaped() + QLatin1Char(']');
                skip = true;
            } else {
                html += c;
            }
            continue;
        }
        if (k < starts.size() && i == ends.at(k)) {
            if (!skip)
                html += c;
            html += QStringLiteral("</a>");
            skip = false;
            ++k;
            continue;
        }
        if (c == QLatin1Char('\n'))
            html += QStringLiteral("<br />");
        else if (!skip)
            html += c;
    }
    return html;
}

// The "custom-files" folder of the collection as an encoded file URL.
QString customFilesUrl(const CDataFile *data)
{
    const QString companion =
        CCollectionPaths::pictureFolder(data->folder + QLatin1Char('/') + data->fileName);
    return QString::fromLatin1(QUrl::fromLocalFile(companion + QStringLiteral("custom-files/")).toEncoded());
}

// True when path, with every link resolved, lies inside folder (also resolved).
bool resolvesInside(const QString &path, const QString &folder)
{
    const QString real = duRealPath(QDir::cleanPath(path));
    QString realFolder = duRealPath(QDir::cleanPath(folder));
    if (real.isEmpty() || realFolder.isEmpty())
        return false;
    if (!realFolder.endsWith(QLatin1Char('/')))
        realFolder += QLatin1Char('/');
    return real.startsWith(realFolder) && real.size() > realFolder.size();
}

// Expands the "custom-files:///name" links of a Text value to file URLs in the
// collection's "custom-files" folder. A link that leaves the folder ("..",
// an absolute path, a link inside the folder that points elsewhere) stays
// unexpanded, so it opens nothing.
QString expandCustomFileLinks(const QString &text, const CDataFile *data)
{
    static const QString prefix = QStringLiteral("custom-files:///");
    if (!text.contains(prefix))
        return text;
    const QString folder =
        CCollectionPaths::pictureFolder(data->folder + QLatin1Char('/') + data->fileName)
        + QStringLiteral("custom-files/");
    const QString url = customFilesUrl(data);
    QString out;
    int from = 0;
    for (int at = text.indexOf(prefix); at >= 0; at = text.indexOf(prefix, from)) {
        out += text.midRef(from, at - from);
        int end = at + prefix.size();
        while (end < text.size() && !text.at(end).isSpace() && text.at(end) != QLatin1Char('"')
               && text.at(end) != QLatin1Char('\'') && text.at(end) != QLatin1Char('<')
               && text.at(end) != QLatin1Char('>'))
            ++end;
        const QString rest = text.mid(at + prefix.size(), end - at - prefix.size());
        const QString name = QUrl::fromPercentEncoding(rest.toUtf8());
        if (!name.startsWith(QLatin1Char('/')) && resolvesInside(folder + name, folder))
            out += url + rest;
        else
            out += text.midRef(at, end - at);
        from = end;
    }
    out += text.midRef(from);
    return out;
}

// A number with up to six significant digits.
QString g6(double v)
{
    return QString::number(v, 'g', 6);
}

// The picture blocks of an Image List token (eight arguments); waiting
// takes the pictures whose cache files are not made yet (they are being
// made).
QString imageListHtml(const CDataFile *data, const SDTImageList *list, const QStringList &args, double scale,
                      QSet<quint32> *waiting)
{
    if (!list || list->images.isEmpty() || args.size() != 8)
        return QString();
    const QString prefix = args.at(5);
    const QString namePos = args.at(6);
    const QString separator = args.at(7);
    const QString width = g6(args.at(3).toInt() * scale);
    const QString height = g6(args.at(4).toInt() * scale);

    QString html;
    QList<int> missing;
    for (const idNameImg &picture : list->images) {
        const QString name = picture.name.toHtmlEscaped();
        QString preview;
        if (data->storage) {
            preview = data->storage->getNamePreviewbyID(picture.id, false);
            if (!QFileInfo::exists(preview)) {
                missing << picture.id;
                waiting->insert(quint32(picture.id));
            }
        }
        // Encoded, so a space, "#" or "?" in the path cannot cut the address.
        const QString src = QStringLiteral("file://localhost")
                            + QString::fromLatin1(QUrl::toPercentEncoding(preview, "/"));
        if (namePos == QLatin1String("top"))
            html += name + QStringLiteral("<br>");
        // The picture as wide as the template asks, and never wider than
        // the pane's column (a large text scale in a narrow pane): the box
        // takes the width, the picture at most the box's.
        html += prefix + QStringLiteral("<div class=\"thumbnail\" style=\"max-width: ") + width + QStringLiteral("px;\">");
        html += prefix + QStringLiteral("<span><img width = 1 ") + QStringLiteral("src=\"") + src
                + QStringLiteral("\" /></span>");
        html += QStringLiteral("<img style=\"max-width: 100%; max-height: ") + height
                + QStringLiteral("px;\" ") + QStringLiteral("src=\"") + src + QStringLiteral("\" />")
                + QStringLiteral("</div>");
        if (namePos == QLatin1String("bottom"))
            html += name + QStringLiteral("<br>");
        html += separator;
    }
    // A cache file nothing is making (a new cache folder, picture files
    // replaced since they were registered) is made now: the page is shown
    // again once it is there.
    if (!missing.isEmpty())
        data->storage->makeMissingThumbs(missing);
    return html;
}

} // namespace

bool CItemPreview::startsWithLinkScheme(const QString &text, int pos)
{
    static const char *const schemes[] = {"http://", "https://", "ftp://", "file://"};
    // Every scheme starts with h or f: most places of a text end here.
    const QChar first = pos >= 0 && pos < text.size() ? text.at(pos).toLower() : QChar();
    if (first != QLatin1Char('h') && first != QLatin1Char('f'))
        return false;
    for (const char *scheme : schemes) {
        if (text.midRef(pos, int(qstrlen(scheme))).compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString CItemPreview::linkedFileName(const QString &link)
{
    const QUrl url(link);
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QFileInfo(path).fileName();
}

int CItemPreview::tokenField(const QString &piece, const QVector<CDataFile::sdtype> &fields)
{
    if (!piece.startsWith(QLatin1String("VAR")))
        return -1;
    const QStringRef name = piece.leftRef(piece.indexOf(QLatin1Char(',')));
    for (int k = 0; k < fields.size(); ++k) {
        if (name.size() == 3 + fields.at(k).fieldId.size() && name.endsWith(fields.at(k).fieldId))
            return k;
    }
    return -1;
}

void CItemPreview::removeHtmRow(QStringList &pieces, int index)
{
    if (index < 0 || index >= pieces.size())
        return;

    // Find both ends before touching anything: a page without an enclosing
    // block must lose the token only, not everything before or after it.
    int openPiece = -1;
    int openPos = -1;
    for (int j = index; j >= 0; --j) {
        const int c = pieces.at(j).lastIndexOf(QStringLiteral("<div"));
        if (c >= 0) {
            openPiece = j;
            openPos = c;
            break;
        }
    }
    int closePiece = -1;
    int closePos = -1;
    for (int j = index + 1; j < pieces.size(); ++j) {
        const int e = pieces.at(j).indexOf(QStringLiteral("</div>"));
        if (e >= 0) {
            closePiece = j;
            closePos = e;
            break;
        }
    }
    if (openPiece < 0 || closePiece < 0) {
        pieces[index].clear();
        return;
    }
    for (int j = index; j > openPiece; --j)
        pieces[j].clear();
    pieces[openPiece].truncate(openPos);
    for (int j = index + 1; j < closePiece; ++j)
        pieces[j].clear();
    pieces[closePiece].remove(0, closePos + 6);
}

void CItemPreview::genItemHTML(QString &out, CDataFile *data, CDataFile::slinedata *item)
{
    m_picturesWaiting.clear();
    if (!item || !data)
        return;
    const double scale = data->settings && data->settings->textScale > 0 ? data->settings->textScale : 1.0;
    const QString color = QLatin1String(kHighlightColor);
    const bool hideEmpty = data->hideEmptyFields;
    const QVector<CDataFile::sdtype> &fields = data->doc.fields;
    static const CFieldValue noValue;

    QStringList pieces = m_template.split(kTokenMark, Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (int i = 0; i < pieces.size(); ++i) {
        const QString piece = pieces.at(i);
        // A token without a mode stays as it is here.
        const int f = piece.contains(QLatin1Char(',')) ? tokenField(piece, fields) : -1;
        if (f < 0)
            continue;

        const CDataFile::sdtype &def = fields.at(f);
        const int type = def.type;
        if (type < CDataFile::DT_NUMBER || type > CDataFile::DT_TIME || type == CDataFile::DT_NONE
            || type == CDataFile::DT_ICON || type == CDataFile::DT_RESERVED)
            continue;

        const QStringList args = piece.split(QLatin1Char(','));
        const QString mode = args.value(1);
        if (mode == QLatin1String("0")) {
            pieces[i] = def.title.toHtmlEscaped();
            continue;
        }
        // Values of a stale or damaged item may be missing or of another kind.
        const CFieldValue &value = f < item->values.size() ? item->values.at(f) : noValue;
        if (type == CDataFile::DT_IMAGELIST) {
            pieces[i] = imageListHtml(data, value.imageList(), args, scale, &m_picturesWaiting);
            continue;
        }
        if (mode != QLatin1String("1"))
            continue;

        QString html;
        bool hide = false;
        bool highlight = true;
        switch (type) {
        case CDataFile::DT_NUMBER:
        case CDataFile::DT_INTEGER:
            html = data->fieldToText(item, f, true).toHtmlEscaped();
            break;
        case CDataFile::DT_DATE: {
            const int *packed = value.integer();
            const int v = packed ? *packed : 0;
            html = CDataFile::dateToString(v >> 16, (v >> 8) & 255, v & 255, data->doc.docSettings.dateFormat)
                       .toHtmlEscaped();
            hide = html == QLatin1String("-/-/-");
            break;
        }
        case CDataFile::DT_STRING:
        case CDataFile::DT_CATEGORY:
        case CDataFile::DT_FIXEDCATEGORY: {
            const QString *text = value.text();
            html = text ? text->toHtmlEscaped() : QString();
            hide = html.isEmpty();
            break;
        }
        case CDataFile::DT_TEXT: {
            QString text = value.text() ? *value.text() : QString();
            hide = text.isEmpty();
            text = expandCustomFileLinks(text, data);
            html = textValueHtml(text);
            break;
        }
        case CDataFile::DT_TAGS: {
            if (const SDTCategorySet *set = value.categorySet()) {
                for (const int index : set->indexes) {
                    if (index >= 0 && index < def.values.size())
                        html += def.values.at(index).toHtmlEscaped() + QStringLiteral("; ");
                }
            }
            hide = html.isEmpty();
            break;
        }
        case CDataFile::DT_RATING:
            // The collection's own star text, which keeps a damaged count bounded.
            html = data->fieldToText(item, f, false);
            highlight = false;
            break;
        case CDataFile::DT_AUTHORS:
            html = data->fieldToText(item, f, false).toHtmlEscaped();
            hide = html.isEmpty();
            break;
        case CDataFile::DT_FORMULA: {
            const QString text = data->fieldToText(item, f, true);
            html = text.toHtmlEscaped();
            hide = text.isEmpty() || text == QLatin1String("nan");
            break;
        }
        case CDataFile::DT_LOCATION: {
            html = data->fieldToText(item, f, false).toHtmlEscaped();
            const SDTLocation *loc = value.location();
            const QString url = loc ? CLocationWidget::genLocationURL(loc->latitude, loc->longitude) : QString();
            // Without a configured map service the position stays plain text.
            if (!url.isEmpty())
                html = QStringLiteral("<a href=\"") + url.toHtmlEscaped() + QStringLiteral("\">") + html
                       + QStringLiteral("</a>");
            break;
        }
        case CDataFile::DT_TIME:
            html = data->fieldToText(item, f, false).toHtmlEscaped();
            break;
        default:
            continue;
        }

        if (hide && hideEmpty) {
            removeHtmRow(pieces, i);
            continue;
        }
        pieces[i] = highlight ? CDataFile::addFilterSelectBackground(data, html, color) : html;
    }
    out += pieces.join(QString());
}
