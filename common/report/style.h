#ifndef STYLE_H
#define STYLE_H

#include <QColor>
#include <QImage>

class CAppStyle;

// The page style of a report document: the boundary colour and the pictures
// drawn by pages and items. The document owns one; pages and items borrow it.
class CStyle
{
public:
    struct SPage
    {
        QColor boundaryColor = QColor(180, 180, 180);
        QImage scaleImage;          // "scale-s.png"
        QImage rotateImage;         // "rotate-s.png"
        QImage moveImage;           // "move-s.png"
        QImage scaleIconImage;      // "scale-i.png"
        QImage scaleResIconImage;   // "scale-res-i.png"
        QImage dataFieldIcon;       // "datafield-i.png": placeholder of record fields
        QImage dataFieldTitleIcon;  // "datafieldtitle-i.png": placeholder of labels
        QImage picturePlaceholder;  // "repimage.png": placeholder of record pictures
    };

    CStyle() = default;
    // Copies the report-page pictures of the style service (none: no pictures).
    explicit CStyle(const CAppStyle *appStyle);

    SPage page;
};

#endif // STYLE_H
