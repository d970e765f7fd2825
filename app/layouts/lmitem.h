#ifndef LMITEM_H
#define LMITEM_H

#include <QColor>
#include <QFont>
#include <QString>

#include "widgets/chipitem.h"

// A chip of the layout manager: one field placement of an item-preview
// layout with all of its settings. Size 150 x 22.
class CLMItem : public CChipItem
{
    Q_OBJECT
public:
    CLMItem(CAppSettings *settings, QWidget *parent);

    int m_fieldIndex;       // position in the collection's field definitions; -1 none
    int m_spare;            // travels in the payload; layout chips leave it 0
    QFont m_titleFont;
    QFont m_valueFont;
    QColor m_titleColor;    // invalid until set
    QColor m_valueColor;
    bool m_titleVisible;
    bool m_valueVisible;
    QString m_separator;    // "above", "below" or "none"
    QString m_alignment;    // "left", "right", "center" or "none"
    QString m_picturePos;   // "hide", "top" or "bottom"
    int m_carried;          // the block's integer, passed through unchanged

    // Payload: field index, spare, carried (32-bit ints), text, title font,
    // value font, title colour, title visible, value visible, separator,
    // value colour, alignment, picture position.
    void writePayload(QDataStream &out) const override;
    bool readPayload(QDataStream &in) override;
};

#endif // LMITEM_H
