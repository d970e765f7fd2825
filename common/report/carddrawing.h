#ifndef CARDDRAWING_H
#define CARDDRAWING_H

#include <QImage>
#include <QList>
#include <QSize>

#include "collection/datafile.h"

class CREPage;
class CReportPE;

// One item's card: the current card template drawn with the item bound to
// it. The cards manager's preview, the quick cards creator's preview and the
// item list's card view all draw through here.
class CCardDrawing
{
public:
    // The card of the item at position id, drawn from doc at zoom scale. A
    // position outside the item list, a document without a current page or a
    // page too large to draw gives a 10 x 10 white picture. highlight turns
    // on the quick-search marks of record-field texts (only the fields that
    // conditions search, when given); icons are the item's Icon pictures,
    // taken from the collection's picture store when not given (a card
    // shows its own item's cover, not the placeholder picture).
    static QImage drawCard(int id, CDataFile *dat, CReportPE *doc, double scale,
                           bool highlight, CDataFile::sFormulaElement *conditions = nullptr,
                           const QList<QImage> *icons = nullptr);
    // The picture size of a card of page at zoom scale (1.334 page units a
    // pixel at zoom 1, truncated).
    static QSize cardSize(const CREPage *page, double scale);
    // The blank picture of a card that cannot be drawn.
    static QImage blankCard();
};

#endif // CARDDRAWING_H
