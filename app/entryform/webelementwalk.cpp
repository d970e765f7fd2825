/*
 * Advances a document-order walk: down to a first child, else across, else up through saved
 * ancestors.
 */
#include "entryform/webelementwalk.h"

void CWebElementWalk::next()
{
    const QWebElement child = m_current.firstChild();
    if (!child.isNull()) {
        m_ancestors.append(m_current);
        m_current = child;
        return;
    }
    while (!m_current.isNull()) {
        const QWebElement sibling = m_current.nextSibling();
        if (!sibling.isNull()) {
            m_current = sibling;
            return;
        }
        // With no ancestor left, the null element ends both loop and walk.
        m_current = m_ancestors.isEmpty() ? QWebElement() : m_ancestors.takeLast();
    }
}
