#ifndef TEPAGE_H
#define TEPAGE_H

#include <QWidget>

// The canvas of the template designer: one entry-form page on an 8-pixel
// grid. It is the parent of the page's items and their resize handles.
class CTEPage : public QWidget
{
    Q_OBJECT
public:
    explicit CTEPage(QWidget *parent);

    static constexpr int kWidth = 657;
    static constexpr int kHeight = 530;
    static constexpr int kGrid = 8;

protected:
    // Moves reach the designer, which starts drags from them.
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

#endif // TEPAGE_H
