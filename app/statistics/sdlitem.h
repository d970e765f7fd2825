#ifndef SDLITEM_H
#define SDLITEM_H

#include <QString>

#include "widgets/chipitem.h"
#include "stats/statstypes.h"

// A chip of the statistic manager: one statistic item with all twelve of
// its properties (m_text is the item's name) and two integers it passes on.
// It paints the item's name beside the icon of its kind on the big chip
// picture (150 x 44). Its glide timer runs only while it moves.
class CSDLItem : public CChipItem
{
    Q_OBJECT
public:
    CSDLItem(CAppSettings *settings, QWidget *parent);

    int m_type;            // 0 value row, 1 diagram
    int m_kind;            // 0..14; -1 until set
    int m_carried1;        // passed on unchanged
    int m_carried2;        // 1 for catalogue chips, 0 for chips of a setting
    int m_colour;
    int m_width;
    int m_style;
    int m_sort;
    QString m_sourceField;
    QString m_quantityField;
    int m_format;
    QString m_script;
    QString m_dataField;

    void setItem(const itemStats &item);
    itemStats item() const;

    // Payload: kind, carried 1, carried 2, name, type, colour, data-set field,
    // width, source field, quantity field, output format, script, style, sort.
    void writePayload(QDataStream &out) const override;
    bool readPayload(QDataStream &in) override;

    using CChipItem::drawItem;
    void drawItem(QPainter *painter, bool background) override;
    QPixmap chipPicture() const override;
};

#endif // SDLITEM_H
