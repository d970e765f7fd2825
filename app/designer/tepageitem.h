#ifndef TEPAGEITEM_H
#define TEPAGEITEM_H

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CTEPageItemHandle;
class CTESampleCache;
class QFontMetrics;
class QPainter;

// A field on the designer's canvas: its title label (m_isTitle) or a picture
// of a real editor of its type (the sample, never shown). A selected item
// shows eight resize handles around it.
class CTEPageItem : public QWidget
{
    Q_OBJECT
public:
    CTEPageItem(QWidget *parent, CAppSettings *settings, CDataFile *dataFile, bool isTitle);
    ~CTEPageItem() override;

    int m_type;                       // -1 until the first setType
    bool m_isTitle;
    CTEPageItemHandle *m_handles[8];  // index = handle type
    bool m_selected;
    QString m_text;                   // the field's short title
    QString m_fieldId;
    // The sample editor: made when its picture must be rendered (a cached
    // picture needs none); null for titles and types without one.
    QWidget *m_sample;
    QImage m_preview;
    QString m_styleMod;               // replaces "/*STYLE_MOD*/" in the sample's sheet
    QColor m_color;                   // the field's editor colour; invalid when none
    int m_align;                      // 0 none, 1 left, 2 right, 4 centre
    bool m_defaultColor;
    CAppSettings *m_settings;
    CDataFile *m_dataFile;
    // Pictures shared by the items of one designer run; null renders every time.
    CTESampleCache *m_cache;

    // Gives the item the sample editor of a field type (editor items only).
    void setType(int type);
    // The picture of widget as it draws itself at its size.
    static QImage genWidgetPreview(QWidget *widget, int type);
    // A new sample editor of the type at the item's size; null for a type
    // without one (5, 11, 12 and codes outside 0..16).
    QWidget *createWidgetFromType(int type);
    static void deleteWidgetByType(QWidget *widget, int type);
    static bool hasSample(int type);

    void setSelected(bool selected);
    // Moves the handles onto the item's frame.
    void updateGeometry();
    void drawItem(QPainter *painter, bool frame, bool fill);
    // Where an editor item shows the chip with the field's name, drawn with
    // metrics' font, and the name it shows there (cut short when the sample
    // leaves too little room beside its own text).
    QRect chipRect(const QFontMetrics &metrics, QString *text) const;
    void setItemShown(bool shown);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void renderPreview();
};

#endif // TEPAGEITEM_H
