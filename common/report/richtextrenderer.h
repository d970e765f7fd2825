#ifndef RICHTEXTRENDERER_H
#define RICHTEXTRENDERER_H

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>

class QPainter;
class QTextDocument;

// Lays out and paints HTML the way a word-wrapping rich-text label shows it
// (full width, centred vertically, transparent background). One off-screen
// document serves every record text, so a page with many fields does not
// build a widget per field and paint. GUI thread only.
class CRichTextRenderer
{
public:
    // Paints html into the box (0, 0, box) of the painter's coordinates.
    static void render(QPainter *painter, const QString &html, const QFont &font,
                       const QColor &color, QSize box);

private:
    static QTextDocument *document();
};

#endif // RICHTEXTRENDERER_H
