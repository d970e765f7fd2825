#ifndef INDICATORSTYLE_H
#define INDICATORSTYLE_H

#include <QProxyStyle>

// The application style. The program's style sheets were made for native
// check boxes, which draw their box whatever a sheet says; the Qt styles of
// this platform draw the box in the colours the sheet sets, so
// "background: transparent" left unticked boxes invisible and ticked list
// entries as black squares. Check and radio indicators are therefore drawn
// in the application's own palette; everything else is the base style's.
class CIndicatorStyle : public QProxyStyle
{
public:
    CIndicatorStyle();

    // Makes a new CIndicatorStyle the application style (QApplication owns it).
    static void install();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                       QPainter *painter, const QWidget *widget = nullptr) const override;
};

#endif // INDICATORSTYLE_H
