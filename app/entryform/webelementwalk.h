#ifndef WEBELEMENTWALK_H
#define WEBELEMENTWALK_H

#include <QList>
#include <QWebElement>

// Elements of a page in document order: an element, everything inside it,
// then its following siblings and everything inside them. It keeps a list
// of ancestors instead of recursing, so that a page nested however deeply
// cannot exhaust the stack.
class CWebElementWalk
{
public:
    explicit CWebElementWalk(const QWebElement &first) : m_current(first) {}

    bool atEnd() const { return m_current.isNull(); }
    QWebElement &current() { return m_current; }
    void next();

private:
    QWebElement m_current;
    QList<QWebElement> m_ancestors;
};

#endif // WEBELEMENTWALK_H
