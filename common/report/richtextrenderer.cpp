#include "report/richtextrenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace {
const QChar kEllipsis(0x2026);

struct sFit
{
    int lines = 0;     // lines shown: those within the height, at least the first
    bool more = false; // text beyond them
    int from = 0;      // document position where the last line shown starts
    int to = 0;        // where the first line left out ends
};

sFit fitLines(QTextDocument *doc, double height)
{
    sFit fit;
    doc->size(); // lays the whole document out
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        const double blockTop = doc->documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int start = block.position() + line.textStart();
            // The first line shows even in a box lower than it, so that a
            // value that fits the width is never cut to an ellipsis.
            if (fit.lines > 0 && blockTop + line.y() + line.height() > height) {
                fit.more = true;
                fit.to = start + line.textLength();
                return fit;
            }
            ++fit.lines;
            fit.from = start;
        }
    }
    return fit;
}

int lineCount(QTextDocument *doc)
{
    int lines = 0;
    doc->size(); // lays the whole document out
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (const QTextLayout *layout = block.layout())
            lines += layout->lineCount();
    }
    return lines;
}

// Drops the text from position on, and the blanks before it, and puts the
// ellipsis in their place in the format of the text before.
void cutWithEllipsis(QTextDocument *doc, int position)
{
    while (position > 0 && doc->characterAt(position - 1).isSpace())
        --position;
    QTextCursor cursor(doc);
    cursor.setPosition(position);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(QString(kEllipsis));
}
} // namespace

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
    const double height = box.height();
    double top = (height - doc->size().height()) / 2.0;

    const sFit fit = fitLines(doc, height);
    if (fit.more) {
        // Whole lines only: the last of those shown ends in an ellipsis
        // after as much of the text as it can hold.
        const int keep = fit.lines;
        // Only the text up to the end of the first line left out can reach
        // the last line shown; the rest is dropped before the search.
        QTextCursor tail(doc);
        tail.setPosition(fit.to);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
        const QString kept = doc->toHtml();
        auto fitsWhenCut = [&](int position) {
            doc->setHtml(kept);
            cutWithEllipsis(doc, position);
            return lineCount(doc) <= keep;
        };
        int lo = fit.from;
        int hi = fit.to;
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (fitsWhenCut(mid))
                lo = mid;
            else
                hi = mid - 1;
        }
        fitsWhenCut(lo);
        // The lines shown stand in the middle, as a text that fits does.
        top = (height - doc->size().height()) / 2.0;
    }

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
