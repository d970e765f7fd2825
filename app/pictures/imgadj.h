#ifndef IMGADJ_H
#define IMGADJ_H

#include <QPoint>
#include <QWidget>

#include "pictures/rawimage.h"

class CAppSettings;
class CStorage;
class QCheckBox;
class QFont;
class QImage;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QRadioButton;
class QResizeEvent;
class QSlider;
class QStackedWidget;

// The content of the "Edit Image" window: crop, quarter turns, mirrors,
// brightness and contrast, RGB factors and HSV shifts of one picture, with a
// preview that follows a dragged slider.
//
// Four buffers: the base picture (as it was when the current page was
// entered), the result picture (the base with the page's settings applied),
// and preview-size copies of both. Entering another page makes the result
// the new base.
//
// Opener: setImage(), changePage(cropItem, cropItem), run the window; after
// result 0, take resultImage (toQImage refers to this buffer: copy it before
// the window goes).
class CImgAdj : public QWidget
{
    Q_OBJECT
public:
    enum Mode { ModeNone = -1, ModeRGB = 0, ModeHSV = 1, ModeBrightness = 2, ModeCrop = 3,
                ModeRotate = 4 };
    // Codes of the memory message.
    enum { ErrFlipH = 6, ErrFlipV = 8, ErrRotateCW = 12, ErrRotateCCW = 14, ErrCrop = 16,
           ErrPaint = 20, ErrLoad = 23, ErrMissing = 24, ErrProcess = 100 };

    CImgAdj(QWidget *parent, CStorage *storage, CAppSettings *settings);
    ~CImgAdj() override;

    int m_result;
    CRAWImage baseImage;
    CRAWImage resultImage;
    CRAWImage basePreview;
    CRAWImage resultPreview;
    int mode;
    bool sliderHeld;
    // Crop selection in full-picture pixels; none while x1 or x2 is negative.
    int x1, y1, x2, y2;
    bool cropDragging;
    bool nearX1, nearX2, nearY1, nearY2, insideSel;
    QPoint lastMousePos;
    QFont *scaleFont;

    // Page list rows: crop, rotate and flip, brightness and contrast, RGB, HSV.
    QListWidgetItem *cropItem;
    QListWidgetItem *rotateItem;
    QListWidgetItem *brightnessItem;
    QListWidgetItem *rgbItem;
    QListWidgetItem *hsvItem;

    QListWidget *pageList;
    QStackedWidget *pages;
    QWidget *pagePanel;
    QSlider *redSlider, *greenSlider, *blueSlider;
    QSlider *hueSlider, *saturationSlider, *lightnessSlider;
    QSlider *brightnessSlider, *contrastSlider;
    QLabel *captions[8];
    QLabel *scaleLabels[8][21];
    QRadioButton *freeButton, *greyButton, *sepiaButton;
    QCheckBox *colorizeBox;
    QPushButton *flipHButton, *flipVButton, *rotateCWButton, *rotateCCWButton, *cropButton;
    QLabel *sizeLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;
    CAppSettings *settings;
    CStorage *storage;

    // Loads the picture (made opaque); a null picture is ignored.
    void setImage(QImage *picture);
    void processImage(bool preview);
    void createPreview();
    void setDefValues();
    void CreateIndicators(QLabel **labels, QWidget *page, int x, int y, int width);
    void MemErrorMessage(int code);

    // Where the picture is shown: scale and top-left corner of the picture
    // in widget coordinates.
    double displayScale(QPoint *origin) const;
    // Aspect fit of width x height into a box (enlarges too); offsets centre it.
    static double fitScale(int width, int height, int boxWidth, int boxHeight, int &offsetX,
                           int &offsetY);

public slots:
    void OnSliderValChanged(int value);
    void OnSliderPressed();
    void OnSliderReleased();
    void OnHSVFree();
    void OnHSVGrey();
    void OnHSVSepia();
    void OnRepaint();
    void OnBut51();
    void OnBut52();
    void OnBut54();
    void OnBut55();
    void OnBut61();
    void OnOk();
    void OnCancel();
    void changePage(QListWidgetItem *current, QListWidgetItem *previous);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSlider *newSlider(QWidget *page, const QString &caption, int index, int captionX, int y,
                       int sliderX);
    // Applies a flip or turn to all four buffers; false after a memory failure.
    bool transform(int code, void (*operation)(CRAWImage &, CRAWImage &, int), int argument);
    void failAndClose(int code);
    void updateCursor();
};

#endif // IMGADJ_H
