#ifndef WEBSTYLEMARKS_H
#define WEBSTYLEMARKS_H

#include <QList>
#include <QPair>
#include <QString>
#include <QWebElement>

// Inline style that the browser's own code puts on elements of a page for a
// moment, to hit-test or draw what lies behind them, and takes off again,
// newest mark first. Marks win over the page's own rules, and the page's
// transitions do not delay them. Only the marked properties are touched
// and then put back as they were (the rest of an element's inline style is
// never parsed again, which would fetch its background pictures anew and
// leave them undrawn until they came); an element that had no style
// attribute has none again.
class CWebStyleMarks
{
public:
    CWebStyleMarks() = default;
    CWebStyleMarks(const CWebStyleMarks &) = delete;
    CWebStyleMarks &operator=(const CWebStyleMarks &) = delete;
    ~CWebStyleMarks() { restore(); }

    // property: value pairs, such as {"pointer-events", "none"}; longhand
    // properties only.
    void set(QWebElement element, const QList<QPair<QString, QString>> &properties);
    void restore();

private:
    struct sKept
    {
        QWebElement element;
        QString property;
        QString value; // the element's own, empty: none
        bool important;
        bool hadStyle;
    };
    QList<sKept> m_kept;
};

#endif // WEBSTYLEMARKS_H
