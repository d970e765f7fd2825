#include "entryform/websearchlazypictures.h"

#include <QElapsedTimer>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QWebElement>
#include <QWebFrame>

#include "entryform/webelementwalk.h"

namespace {
// Longer values are no address a page means seriously.
constexpr int kMaxValueLength = 8192;
// Candidates of one "srcset" taken.
constexpr int kMaxCandidates = 32;

const char *const kSourceNames[] = {"data-src", "data-lazy-src"};
const char *const kSourceSetNames[] = {"data-srcset", "data-lazy-srcset"};

bool isTag(const QWebElement &element, const char *tag)
{
    return element.tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

QString encoded(const QUrl &url)
{
    return QString::fromLatin1(url.toEncoded());
}

// A width or density descriptor ("300w", "2x", "1.5x").
bool isDescriptor(const QString &text)
{
    if (text.size() < 2 || text.size() > 16)
        return false;
    const QChar unit = text.at(text.size() - 1).toLower();
    if (unit != QLatin1Char('w') && unit != QLatin1Char('x') && unit != QLatin1Char('h'))
        return false;
    bool ok = false;
    const double number = text.left(text.size() - 1).toDouble(&ok);
    return ok && number > 0;
}

// Whether a script's code or data names a picture: a picture element it
// would write, or the address of a picture file.
bool namesPicture(const QString &text)
{
    if (text.contains(QLatin1String("<img"), Qt::CaseInsensitive))
        return true;
    static const QRegularExpression file(QStringLiteral("\\.(?:jpe?g|png|gif|webp|avif|svg)(?![a-z0-9])"),
                                         QRegularExpression::CaseInsensitiveOption);
    return file.match(text).hasMatch();
}

bool hasWebSource(const QWebElement &element, const QUrl &base)
{
    return !CWebSearchLazyPictures::address(element.attribute(QStringLiteral("src")), base).isEmpty()
           || !CWebSearchLazyPictures::sourceSet(element.attribute(QStringLiteral("srcset")), base).isEmpty();
}

// Whether the picture shows one from the web already: its own address, or
// one of the <source>s of its <picture>.
bool hasWebPicture(const QWebElement &element, const QUrl &base)
{
    if (hasWebSource(element, base))
        return true;
    const QWebElement parent = element.parent();
    if (!isTag(parent, "picture"))
        return false;
    int n = 0;
    for (QWebElement source = parent.firstChild(); !source.isNull() && n < 16; source = source.nextSibling(), ++n) {
        if (isTag(source, "source") && hasWebSource(source, base))
            return true;
    }
    return false;
}

// Whether an empty picture is one a script was to fill: it has no address
// at all, or carries one in an attribute the browser does not read.
bool waitsForScript(const QWebElement &element)
{
    if (element.attribute(QStringLiteral("src")).trimmed().isEmpty())
        return true;
    const QStringList names = element.attributeNames();
    for (int i = 0; i < names.size() && i < 64; ++i) {
        if (!names.at(i).startsWith(QLatin1String("data-"), Qt::CaseInsensitive))
            continue;
        const QString value = element.attribute(names.at(i)).trimmed();
        if (value.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
            || value.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
            || value.startsWith(QLatin1String("//")) || value.startsWith(QLatin1Char('/')))
            return true;
    }
    return element.attribute(QStringLiteral("class")).contains(QLatin1String("lazy"), Qt::CaseInsensitive);
}
}

QUrl CWebSearchLazyPictures::address(const QString &value, const QUrl &base)
{
    const QString text = value.trimmed();
    if (text.isEmpty() || text.size() > kMaxValueLength)
        return QUrl();
    const QUrl url = base.resolved(QUrl(text, QUrl::TolerantMode));
    if (!url.isValid() || url.host().isEmpty())
        return QUrl();
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QUrl();
    return url;
}

QString CWebSearchLazyPictures::sourceSet(const QString &value, const QUrl &base)
{
    if (value.size() > kMaxValueLength)
        return QString();
    QStringList kept;
    int candidates = 0;
    int i = 0;
    const int n = value.size();
    while (i < n && candidates < kMaxCandidates) {
        while (i < n && (value.at(i).isSpace() || value.at(i) == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        // The address runs to the next blank; commas at its end end the candidate.
        int start = i;
        while (i < n && !value.at(i).isSpace())
            ++i;
        QString url = value.mid(start, i - start);
        bool ended = false;
        while (url.endsWith(QLatin1Char(','))) {
            url.chop(1);
            ended = true;
        }
        QString descriptor;
        if (!ended) {
            start = i;
            while (i < n && value.at(i) != QLatin1Char(','))
                ++i;
            descriptor = value.mid(start, i - start).trimmed();
        }
        ++candidates;
        const QUrl resolved = address(url, base);
        if (resolved.isEmpty() || (!descriptor.isEmpty() && !isDescriptor(descriptor)))
            continue;
        kept << (descriptor.isEmpty() ? encoded(resolved) : encoded(resolved) + QLatin1Char(' ') + descriptor);
    }
    return kept.join(QStringLiteral(", "));
}

bool CWebSearchLazyPictures::revealOne(QWebElement &element, const QUrl &base, sResult &result) const
{
    const bool picture = isTag(element, "img");
    if (!picture && !isTag(element, "source"))
        return false;
    QUrl source;
    for (const char *name : kSourceNames) {
        source = address(element.attribute(QLatin1String(name)), base);
        if (!source.isEmpty())
            break;
    }
    QString sourceSetValue;
    for (const char *name : kSourceSetNames) {
        sourceSetValue = sourceSet(element.attribute(QLatin1String(name)), base);
        if (!sourceSetValue.isEmpty())
            break;
    }
    bool changed = false;
    if (!picture) {
        // A <source> of a <picture> names its addresses in "srcset" only.
        if (sourceSetValue.isEmpty() && !source.isEmpty())
            sourceSetValue = encoded(source);
        if (!sourceSetValue.isEmpty() && element.attribute(QStringLiteral("srcset")) != sourceSetValue) {
            element.setAttribute(QStringLiteral("srcset"), sourceSetValue);
            changed = true;
        }
        return changed;
    }
    if (!source.isEmpty() && address(element.attribute(QStringLiteral("src")), base) != source) {
        element.setAttribute(QStringLiteral("src"), encoded(source));
        changed = true;
    }
    if (!sourceSetValue.isEmpty() && element.attribute(QStringLiteral("srcset")) != sourceSetValue) {
        element.setAttribute(QStringLiteral("srcset"), sourceSetValue);
        changed = true;
    }
    if (changed || hasWebPicture(element, base))
        return changed;
    // An empty picture followed by its copy for browsers without scripts:
    // the copy's address goes to the picture, and the copy is hidden, as a
    // page with its scripts shows it.
    QWebElement copyHolder = element.nextSibling();
    if (isTag(copyHolder, "noscript")) {
        const QWebElement copy = copyHolder.findFirst(QStringLiteral("img"));
        const QUrl copied = address(copy.attribute(QStringLiteral("src")), base);
        if (!copied.isEmpty()) {
            element.setAttribute(QStringLiteral("src"), encoded(copied));
            copyHolder.setStyleProperty(QStringLiteral("display"), QStringLiteral("none"));
            return true;
        }
    }
    if (waitsForScript(element))
        ++result.unresolved;
    return false;
}

void CWebSearchLazyPictures::count(const QWebElement &element, sResult &result, qint64 &scriptChars)
{
    if (isTag(element, "script")) {
        ++result.scripts;
        // One sign is enough; a script loaded from elsewhere is not read.
        if (result.pictureSigns == 0 && scriptChars > 0) {
            const QString text = element.toPlainText();
            scriptChars -= text.size();
            if (namesPicture(text))
                ++result.pictureSigns;
        }
        return;
    }
    // Any address will do: a page whose pictures are all spacers is not
    // told that its scripts hold pictures back.
    auto named = [&element](const char *name) {
        return !element.attribute(QLatin1String(name)).trimmed().isEmpty();
    };
    bool shown = isTag(element, "svg");
    if (isTag(element, "img"))
        shown = named("src") || named("srcset");
    else if (isTag(element, "input"))
        shown = named("src")
                && element.attribute(QStringLiteral("type")).compare(QLatin1String("image"), Qt::CaseInsensitive) == 0;
    if (shown)
        ++result.pictures;
}

CWebSearchLazyPictures::sResult CWebSearchLazyPictures::reveal(QWebFrame *frame) const
{
    sResult result;
    if (!frame)
        return result;
    QElapsedTimer clock;
    clock.start();
    qint64 scriptChars = maxScriptChars;
    QList<QWebFrame *> frames{frame};
    for (int f = 0; f < frames.size(); ++f) {
        QWebFrame *current = frames.at(f);
        for (QWebFrame *child : current->childFrames()) {
            if (frames.size() < maxFrames)
                frames.append(child);
            else
                result.stoppedShort = true;
        }
        QUrl base = current->baseUrl();
        if (!base.isValid() || base.isEmpty())
            base = current->url();
        for (CWebElementWalk walk(current->documentElement()); !walk.atEnd(); walk.next()) {
            if (result.visited >= maxElements || result.revealed >= maxPictures
                || ((result.visited & 63) == 0 && clock.elapsed() > maxMs)) {
                result.stoppedShort = true;
                return result;
            }
            ++result.visited;
            if (revealOne(walk.current(), base, result))
                ++result.revealed;
            count(walk.current(), result, scriptChars);
        }
    }
    return result;
}
