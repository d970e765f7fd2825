#include "report/richtextrenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTextDocument>

QTextDocument *CRichTextRenderer::document()
{
    // Owned by the application object, so it goes away with it.
    static QPointer<QTextDocument> shared;
    if (!shared) {
        shared = new QTextDocument(QCoreApplication::instance());
        shared->setDocumentMargin(0);
        shared->setUndoRedoEnabled(false);
    }
    return shared;
}

void CRichTextRenderer::render(QPainter *painter, const QString &html, const QFont &font,
                               const QColor &color, QSize box)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    QTextDocument *doc = document();
    doc->setDefaultFont(font);
    doc->setTextWidth(box.width());
    doc->setHtml(html);
    const double top = (box.height() - doc->size().height()) / 2.0;

    painter->save();
    painter->setClipRect(QRect(QPoint(0, 0), box), Qt::IntersectClip);
    painter->translate(0, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    doc->documentLayout()->draw(painter, context);
    painter->restore();
    // Free the laid-out text now; the document itself is kept.
    doc->clear();
}
