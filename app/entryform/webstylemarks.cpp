#include "entryform/webstylemarks.h"

#include <QRegularExpression>

namespace {
const char kImportant[] = " !important";

// Whether the declaration of property in an inline style's text is important.
bool declaredImportant(const QString &style, const QString &property)
{
    const QRegularExpression declaration(QStringLiteral("(?:^|;)\\s*") + QRegularExpression::escape(property)
                                             + QStringLiteral("\\s*:[^;]*!\\s*important"),
                                         QRegularExpression::CaseInsensitiveOption);
    return declaration.match(style).hasMatch();
}
}

void CWebStyleMarks::set(QWebElement element, const QList<QPair<QString, QString>> &properties)
{
    if (element.isNull())
        return;
    const QString styleName = QStringLiteral("style");
    const bool hadStyle = element.hasAttribute(styleName);
    const QString style = element.attribute(styleName);
    // A transition would show the change only later, and the page as it
    // was until then.
    QList<QPair<QString, QString>> marks{{QStringLiteral("transition-property"), QStringLiteral("none")}};
    marks += properties;
    for (const QPair<QString, QString> &mark : qAsConst(marks)) {
        m_kept.append({element, mark.first, element.styleProperty(mark.first, QWebElement::InlineStyle),
                       declaredImportant(style, mark.first), hadStyle});
        element.setStyleProperty(mark.first, mark.second + QLatin1String(kImportant));
    }
}

void CWebStyleMarks::restore()
{
    const QString styleName = QStringLiteral("style");
    while (!m_kept.isEmpty()) {
        sKept kept = m_kept.takeLast();
        // An important mark gives way to nothing less: it goes first.
        kept.element.setStyleProperty(kept.property, QString());
        if (!kept.value.isEmpty())
            kept.element.setStyleProperty(kept.property,
                                          kept.value + (kept.important ? QLatin1String(kImportant) : QLatin1String("")));
        if (!kept.hadStyle && kept.element.attribute(styleName).trimmed().isEmpty())
            kept.element.removeAttribute(styleName);
    }
}
