/*
 * Builds the window content for adjusting one picture and turns slider, button and mouse events
 * into pixel operations on it. Slider pages compute the result picture from the base picture again
 * for each run, so moving a slider back and forth does not pile up changes; turns, mirrors and
 * crops write the base as well and are permanent at once. Changing the page copies result to base.
 * The preview pair goes through the same adjustments and is what paintEvent draws, while positions
 * and crop coordinates are counted in pixels of the full result picture. The opener learns the
 * outcome from m_result after the parent window closes.
 */
#include "pictures/imgadj.h"

#include <QCheckBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "dialogs/infodlgwin.h"
#include "pictures/ipeffects.h"
#include "settings/translate.h"

namespace {
const DialogsID kDialog = 1;
// Longest side of a preview in pixels. Dragging a slider processes only this copy, so its cost
// stays bounded however large the picture is.
const int kPreviewBox = 800;
const int kMinCrop = 16; // a crop must be larger than this in both directions

// These wrappers give mirrors and turns one signature, so that transform can take any of them as a
// function pointer. The mirrors ignore the int.
void flipH(CRAWImage &src, CRAWImage &dst, int) { CIPEffects::FlipH(src, dst); }
void flipV(CRAWImage &src, CRAWImage &dst, int) { CIPEffects::FlipW(src, dst); }
void rotate(CRAWImage &src, CRAWImage &dst, int clockwise)
{
    CIPEffects::Rotate90(src, dst, clockwise != 0);
}
}

// Takes the smaller of the two ratios so that both sides fit. For 400 x 300 in a box of 800 x 800
// the ratios are 2 and 2.67, so the scale is 2, offsetX is 0 and offsetY is (800 - 600) / 2 = 100.
// An empty picture gives scale 1 and zero offsets, which also keeps the division valid.
double CImgAdj::fitScale(int width, int height, int boxWidth, int boxHeight, int &offsetX,
                         int &offsetY)
{
    offsetX = 0;
    offsetY = 0;
    if (width <= 0 || height <= 0)
        return 1.0;
    const double s = std::min(double(boxWidth) / width, double(boxHeight) / height);
    offsetX = int((boxWidth - width * s) / 2);
    offsetY = int((boxHeight - height * s) / 2);
    return s;
}

// Creates the pages, sliders and list with mode still ModeNone and all buffers empty. m_result
// starts at -1, so a window closed by its title bar counts as cancelled. The scale font has to
// exist before the first newSlider call, which uses it for the marks.
CImgAdj::CImgAdj(QWidget *parent, CStorage *storage_, CAppSettings *settings_)
    : QWidget(parent),
      m_result(-1),
      baseImage{nullptr, 0, 0},
      resultImage{nullptr, 0, 0},
      basePreview{nullptr, 0, 0},
      resultPreview{nullptr, 0, 0},
      mode(ModeNone),
      sliderHeld(false),
      x1(-1), y1(-1), x2(-1), y2(-1),
      cropDragging(false),
      nearX1(false), nearX2(false), nearY1(false), nearY2(false), insideSel(false),
      scaleFont(new QFont(QStringLiteral("Arial"), 7, QFont::Normal)),
      settings(settings_),
      storage(storage_)
{
    // settings may be null: the widgets then keep their default look and the icon names get no
    // folder prefix.
    CAppStyle *style = settings ? settings->style : nullptr;
    const QString images = settings ? settings->imagesFolder : QString();

    pagePanel = new QWidget(this);
    pagePanel->hide();
    if (style)
        style->setWidgetStyle(pagePanel, kDialog, 21);

    pageList = new QListWidget(this);
    pageList->setIconSize(QSize(24, 24));
    pageList->setMovement(QListView::Static);
    pageList->setSpacing(1);
    pageList->setMaximumWidth(250);

    pages = new QStackedWidget(this);
    QWidget *rgbPage = new QWidget;
    QWidget *hsvPage = new QWidget;
    QWidget *brcPage = new QWidget;
    QWidget *cropPage = new QWidget;
    QWidget *rotatePage = new QWidget;
    // Indices follow the modes.
    pages->addWidget(rgbPage);
    // The order of these calls has to match the Mode values, because changePage passes mode
    // straight to setCurrentIndex.
    pages->addWidget(hsvPage);
    pages->addWidget(brcPage);
    pages->addWidget(cropPage);
    pages->addWidget(rotatePage);

    // The fourth argument is the slider's slot in captions and scaleLabels, so each slider needs
    // its own number from 0 to 7.
    redSlider = newSlider(rgbPage, CTranslate::t("Red"), 0, 10, 12, 70);
    greenSlider = newSlider(rgbPage, CTranslate::t("Green"), 1, 10, 55, 70);
    blueSlider = newSlider(rgbPage, CTranslate::t("Blue"), 2, 10, 98, 70);
    hueSlider = newSlider(hsvPage, CTranslate::t("Hue"), 3, 6, 12, 82);
    saturationSlider = newSlider(hsvPage, CTranslate::t("Saturation"), 4, 6, 55, 82);
    lightnessSlider = newSlider(hsvPage, CTranslate::t("Lightness"), 5, 6, 98, 82);
    brightnessSlider = newSlider(brcPage, CTranslate::t("Brightness"), 6, 10, 12, 90);
    contrastSlider = newSlider(brcPage, CTranslate::t("Contrast"), 7, 10, 55, 90);

    freeButton = new QRadioButton(CTranslate::t("Free"), hsvPage);
    freeButton->setGeometry(360, 10, 100, 20);
    greyButton = new QRadioButton(CTranslate::t("Greyscale"), hsvPage);
    greyButton->setGeometry(360, 35, 100, 20);
    sepiaButton = new QRadioButton(CTranslate::t("Sepia"), hsvPage);
    sepiaButton->setGeometry(360, 60, 100, 20);
    colorizeBox = new QCheckBox(CTranslate::t("Colorize"), hsvPage);
    colorizeBox->setGeometry(360, 85, 230, 24);

    flipHButton = new QPushButton(CTranslate::t("FlipH"), rotatePage);
    flipHButton->setGeometry(10, 15, 48, 20);
    flipVButton = new QPushButton(CTranslate::t("FlipV"), rotatePage);
    flipVButton->setGeometry(80, 15, 48, 20);
    rotateCWButton = new QPushButton(CTranslate::t("Rotate CW"), rotatePage);
    rotateCWButton->setGeometry(150, 15, 100, 20);
    rotateCCWButton = new QPushButton(CTranslate::t("Rotate CCW"), rotatePage);
    rotateCCWButton->setGeometry(270, 15, 100, 20);

    sizeLabel = new QLabel(cropPage);
    sizeLabel->setGeometry(10, 10, 100, 25);
    sizeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sizeLabel->setFont(*scaleFont);
    cropButton = new QPushButton(CTranslate::t("Crop"), cropPage);
    cropButton->setGeometry(10, 40, 80, 20);

    okButton = new QPushButton(CTranslate::t("Ok"), this);
    cancelButton = new QPushButton(CTranslate::t("Cancel"), this);

    // Each row carries the address of the member that receives its list item. The row order
    // differs from the Mode values (crop is row 0 but mode 3), which is why changePage compares
    // item pointers and not row numbers.
    struct sRow { QListWidgetItem **item; const char *text; const char *icon; };
    const sRow rows[] = {{&cropItem, "Crop image", "iad5.png"},
                         {&rotateItem, "Rotate and Flip", "iad2.png"},
                         {&brightnessItem, "Brightness and Contrast", "iad1.png"},
                         {&rgbItem, "RGB", "iad3.png"},
                         {&hsvItem, "HSV", "iad4.png"}};
    for (const sRow &row : rows) {
        // The icon name is appended directly, so imagesFolder has to end with a path separator.
        QListWidgetItem *item = new QListWidgetItem(QIcon(images + QLatin1String(row.icon)),
                                                    CTranslate::t(QLatin1String(row.text)));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        pageList->addItem(item);
        *row.item = item;
    }
    pageList->setCurrentItem(cropItem);
    cropItem->setSelected(true);
    pages->setCurrentIndex(ModeBrightness);

    if (style) {
        style->setWidgetStyle(this, kDialog, 0);
        style->setWidgetStyle(pageList, kDialog, 4);
        style->setWidgetStyle(pages, kDialog, 9);
        for (QLabel *caption : captions)
            style->setWidgetStyle(caption, kDialog, 9);
        for (QPushButton *button : {flipHButton, flipVButton, rotateCWButton, rotateCCWButton,
                                    cropButton})
            style->setWidgetStyle(button, kDialog, 1);
        style->setWidgetStyle(okButton, kDialog, 23);
        style->setWidgetStyle(cancelButton, kDialog, 24);
    }

    connect(freeButton, &QRadioButton::clicked, this, &CImgAdj::OnHSVFree);
    connect(greyButton, &QRadioButton::clicked, this, &CImgAdj::OnHSVGrey);
    connect(sepiaButton, &QRadioButton::clicked, this, &CImgAdj::OnHSVSepia);
    connect(colorizeBox, &QCheckBox::clicked, this, &CImgAdj::OnRepaint);
    connect(flipHButton, &QPushButton::clicked, this, &CImgAdj::OnBut51);
    connect(flipVButton, &QPushButton::clicked, this, &CImgAdj::OnBut52);
    connect(rotateCWButton, &QPushButton::clicked, this, &CImgAdj::OnBut54);
    connect(rotateCCWButton, &QPushButton::clicked, this, &CImgAdj::OnBut55);
    connect(cropButton, &QPushButton::clicked, this, &CImgAdj::OnBut61);
    connect(okButton, &QPushButton::clicked, this, &CImgAdj::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CImgAdj::OnCancel);
    // Connected after the crop row was made current, so that selection does not run changePage
    // during construction. mode therefore stays ModeNone until the opener calls changePage itself.
    connect(pageList, &QListWidget::currentItemChanged, this, &CImgAdj::changePage);

    // Without tracking, move events would arrive only while a button is down, and mouseMoveEvent
    // could not find the crop edge under the pointer before a press.
    setMouseTracking(true);
    resize(800, 640);
    if (QWidget *window = parentWidget()) {
        window->setWindowTitle(CTranslate::t("Edit Image"));
        window->setFixedSize(800, 640);
        // Changing the flags of a visible window hides it in Qt, so this object should be created
        // before its window is shown.
        window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                               | Qt::WindowCloseButtonHint);
    }
}

CImgAdj::~CImgAdj()
{
    // The font is not a QObject and has no parent to delete it, unlike the child widgets. The raw
    // buffers are freed here too, so an image that still refers to resultImage must not outlive
    // this object.
    delete scaleFont;
    baseImage.release();
    resultImage.release();
    basePreview.release();
    resultPreview.release();
}

QSlider *CImgAdj::newSlider(QWidget *page, const QString &caption, int index, int captionX, int y,
                            int sliderX)
{
    QLabel *label = new QLabel(caption + QLatin1Char(':'), page);
    label->move(captionX, y + 5);
    label->adjustSize();
    captions[index] = label;

    // The range is symmetric about 0, the neutral position that setDefValues returns to;
    // processImage adds the offsets each effect expects. The signals are connected last, so
    // setting up the slider calls no slot.
    QSlider *slider = new QSlider(Qt::Horizontal, page);
    slider->setGeometry(sliderX, y, 230, 24);
    slider->setRange(-100, 100);
    slider->setPageStep(10);
    slider->setTickInterval(10);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setValue(0);
    slider->setObjectName(caption);
    connect(slider, &QSlider::valueChanged, this, &CImgAdj::OnSliderValChanged);
    connect(slider, &QSlider::sliderPressed, this, &CImgAdj::OnSliderPressed);
    connect(slider, &QSlider::sliderReleased, this, &CImgAdj::OnSliderReleased);

    CreateIndicators(scaleLabels[index], page, sliderX, y - 12, 230);
    return slider;
}

// Places 21 marks, one for each tick of ten from -100 to 100, so mark i stands for the value (i -
// 10) * 10. With a width of 230, mark 10 ("0") starts at 10 * 230 / 21 = 109 from x and each label
// is 230 / 21 + 2 = 12 wide.
void CImgAdj::CreateIndicators(QLabel **labels, QWidget *page, int x, int y, int width)
{
    static const char *const marks[21] = {"-", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0",
                                          "1", "2", "3", "4", "5", "6", "7", "8", "9", "+"};
    for (int i = 0; i < 21; ++i) {
        QLabel *label = new QLabel(QLatin1String(marks[i]), page);
        // Multiplying before dividing keeps the rounding error below one pixel per mark; a rounded
        // step of 10 would leave the last mark 19 pixels short.
        label->setGeometry(x + (i * width) / 21, y, width / 21 + 2, 12);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        label->setFont(*scaleFont);
        labels[i] = label;
    }
}

void CImgAdj::MemErrorMessage(int code)
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                    CTranslate::t("Error") + QLatin1Char(' ')
                                        + QString::number(code) + QStringLiteral(": ")
                                        + CTranslate::t("Not enough memory"),
                                    settings, this);
}

// For failures after which the buffers may no longer match each other. The result is set to -1
// before closing so that the opener does not take a half-finished picture.
void CImgAdj::failAndClose(int code)
{
    MemErrorMessage(code);
    m_result = -1;
    if (QWidget *window = parentWidget())
        window->close();
}

// Fills the full-size pair first, since createPreview reads resultImage. A null picture returns
// early and leaves the buffers as they were.
void CImgAdj::setImage(QImage *picture)
{
    if (!picture || picture->isNull())
        return;
    try {
        baseImage.fromQImage(picture, false);
        resultImage.CopyFrom(&baseImage);
        createPreview();
        update();
    } catch (const std::bad_alloc &) {
        failAndClose(ErrLoad);
        return;
    }
    // Covers a load that ended without an exception but left no pixels; it has its own code to
    // tell it from a failed allocation.
    if (!baseImage.pixels || !resultImage.pixels)
        failAndClose(ErrMissing);
}

// Rebuilds both preview buffers from resultImage, so that picture must be complete before the
// call. Memory failures leave as bad_alloc and are handled by the callers, setImage and OnBut61.
void CImgAdj::createPreview()
{
    if (!resultImage.pixels || resultImage.width <= 0 || resultImage.height <= 0)
        return;
    int ox, oy;
    const double s = fitScale(resultImage.width, resultImage.height, kPreviewBox, kPreviewBox,
                              ox, oy);
    int w = resultImage.width;
    int h = resultImage.height;
    // Only shrinks: 1600 x 1200 gives scale 0.5 and a preview of 800 x 600, while 300 x 200 keeps
    // its size. The minimum of 1 matters for very thin pictures, where 2000 x 1 at scale 0.4 would
    // otherwise get height 0.
    if (s < 1) {
        w = std::max(1, int(w * s));
        h = std::max(1, int(h * s));
    }
    QScopedPointer<QImage> full(resultImage.toQImage());
    QImage preview = full->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A failed scaling shows up as a null image; throwing turns it into the same failure path as
    // the buffer allocations.
    if (preview.isNull())
        throw std::bad_alloc();
    if (preview.format() != QImage::Format_ARGB32)
        preview = preview.convertToFormat(QImage::Format_ARGB32);
    basePreview.fromQImage(&preview, false);
    resultPreview.CopyFrom(&basePreview);
}

// Every slider that really moves emits valueChanged and so runs OnSliderValChanged under the
// current mode. Callers must have saved the base buffers before this.
void CImgAdj::setDefValues()
{
    for (QSlider *slider : {redSlider, greenSlider, blueSlider, hueSlider, saturationSlider,
                            lightnessSlider, brightnessSlider, contrastSlider})
        slider->setValue(0);
}

// Applies the current page's settings from base to result, on the preview or the full-size pair.
// The base is only the source, so each run replaces the previous one. In the crop and rotate modes
// it does nothing.
void CImgAdj::processImage(bool preview)
{
    CRAWImage &src = preview ? basePreview : baseImage;
    CRAWImage &dst = preview ? resultPreview : resultImage;
    try {
        switch (mode) {
        case ModeRGB:
            // Slider values -100 to 100 become 0 to 200, with 100 at the middle. The order is
            // blue, green, red.
            CIPEffects::ColorAdj(blueSlider->value() + 100, greenSlider->value() + 100,
                                 redSlider->value() + 100, src, dst);
            break;
        case ModeHSV:
            // The hue slider is spread over -180 to 180; the product comes first because of
            // integer division, so 5 gives 900 / 100 = 9 where 5 / 100 would already be 0.
            CIPEffects::HSVColorAdj(hueSlider->value() * 180 / 100, saturationSlider->value() + 100,
                                    lightnessSlider->value() + 100, colorizeBox->isChecked(), src,
                                    dst);
            break;
        case ModeBrightness:
            CIPEffects::BRCColorAdj(brightnessSlider->value(), contrastSlider->value() + 200, src,
                                    dst);
            break;
        default:
            break;
        }
    } catch (const std::exception &) {
        // The window stays open here, unlike after failAndClose, because the base picture was not
        // written and the adjustment can be tried again.
        MemErrorMessage(ErrProcess);
    }
}

void CImgAdj::OnSliderValChanged(int)
{
    // Slider resets in the crop and rotate modes also arrive here and only repaint. While a slider
    // is held, just the preview is computed; a change by key, wheel or code has no release to wait
    // for, so the full picture follows at once.
    if (mode >= ModeRGB && mode <= ModeBrightness) {
        processImage(true);
        if (!sliderHeld)
            processImage(false);
    }
    update();
}

void CImgAdj::OnSliderPressed()
{
    sliderHeld = true;
}

void CImgAdj::OnSliderReleased()
{
    // Brings the full-size result up to the final slider value, which the drag applied to the
    // preview only.
    sliderHeld = false;
    processImage(true);
    processImage(false);
    update();
}

void CImgAdj::OnHSVFree()
{
    hueSlider->setEnabled(true);
    saturationSlider->setEnabled(true);
    lightnessSlider->setEnabled(true);
    colorizeBox->setEnabled(true);
    // Switching to free need not change a slider value, so no valueChanged can be counted on and
    // the processing is started here.
    processImage(true);
    if (!sliderHeld)
        processImage(false);
    update();
}

void CImgAdj::OnHSVGrey()
{
    hueSlider->setEnabled(false);
    saturationSlider->setEnabled(false);
    lightnessSlider->setEnabled(true);
    // The box is set before the slider because the change of saturation runs processImage, which
    // reads it. Saturation -100 reaches the effect as 0.
    colorizeBox->setChecked(false);
    colorizeBox->setEnabled(false);
    saturationSlider->setValue(-100);
}

void CImgAdj::OnHSVSepia()
{
    hueSlider->setEnabled(false);
    saturationSlider->setEnabled(true);
    lightnessSlider->setEnabled(true);
    colorizeBox->setChecked(true);
    colorizeBox->setEnabled(false);
    // Reaches the effect as hue 5 * 180 / 100 = 9, and the saturation below as 90. Colorize is set
    // above so that these runs already see it.
    hueSlider->setValue(5);
    saturationSlider->setValue(-10);
}

void CImgAdj::OnRepaint()
{
    update();
}

// Runs the operation from base to result and copies it back, so repeated clicks add up, as two
// turns the same way make a half turn. The preview is transformed in the same way instead of being
// scaled down again. A failure may hit between the steps and leave the buffers unlike each other,
// so the window closes.
bool CImgAdj::transform(int code, void (*operation)(CRAWImage &, CRAWImage &, int), int argument)
{
    try {
        operation(baseImage, resultImage, argument);
        baseImage.CopyFrom(&resultImage);
        operation(basePreview, resultPreview, argument);
        basePreview.CopyFrom(&resultPreview);
    } catch (const std::bad_alloc &) {
        failAndClose(code);
        return false;
    }
    update();
    return true;
}

void CImgAdj::OnBut51()
{
    transform(ErrFlipH, flipH, 0);
}

void CImgAdj::OnBut52()
{
    transform(ErrFlipV, flipV, 0);
}

void CImgAdj::OnBut54()
{
    transform(ErrRotateCW, rotate, 1);
}

void CImgAdj::OnBut55()
{
    transform(ErrRotateCCW, rotate, 0);
}

void CImgAdj::OnBut61()
{
    // Testing x1 and x2 is enough, since a negative value in either means no selection; y1 and y2
    // may hold old values then.
    if (x1 < 0 || x2 < 0)
        return;
    // The corners can be in any order, depending on the direction of the drag. From (120, 10) to
    // (20, 60) the size is 100 x 50 and the crop starts at (20, 10). A side of 16 is refused and
    // 17 is accepted.
    const int w = std::abs(x2 - x1);
    const int h = std::abs(y2 - y1);
    if (w <= kMinCrop || h <= kMinCrop)
        return;
    try {
        // The base is resized to receive the cut from resultImage. Its old pixels are not needed,
        // as changePage made both pictures equal on entering the page. The result is then copied
        // from it, and only after that can the preview be rebuilt.
        baseImage.New(w, h);
        CIPEffects::Crop(std::min(x1, x2), std::min(y1, y2), baseImage, resultImage);
        resultImage.CopyFrom(&baseImage);
        createPreview();
    } catch (const std::bad_alloc &) {
        failAndClose(ErrCrop);
        return;
    }
    // The old coordinates belong to the picture before the crop and would not fit the new size.
    x1 = x2 = -1;
    update();
}

void CImgAdj::OnOk()
{
    m_result = 0;
    if (QWidget *window = parentWidget())
        window->close();
}

void CImgAdj::OnCancel()
{
    m_result = -1;
    if (QWidget *window = parentWidget())
        window->close();
}

void CImgAdj::changePage(QListWidgetItem *current, QListWidgetItem *)
{
    if (!current)
        return;
    if (current == cropItem) {
        mode = ModeCrop;
        // A negative x1 alone removes the old selection, so the other coordinates need no reset.
        x1 = -1;
        cropDragging = false;
    } else if (current == rotateItem) {
        mode = ModeRotate;
    } else if (current == brightnessItem) {
        mode = ModeBrightness;
    } else if (current == rgbItem) {
        mode = ModeRGB;
    } else if (current == hsvItem) {
        mode = ModeHSV;
    } else {
        return;
    }
    pages->setCurrentIndex(mode);
    try {
        // The previous page's adjustment becomes permanent.
        baseImage.CopyFrom(&resultImage);
        // This has to come before setDefValues: resetting the sliders can run processImage in the
        // new mode, which would rebuild the result from the old base and lose the adjustment just
        // made.
        basePreview.CopyFrom(&resultPreview);
    } catch (const std::bad_alloc &) {
        MemErrorMessage(ErrProcess);
    }
    setDefValues();
    update();
}

// Works with the size of resultImage, not of the preview, so the scale leads from full-picture
// pixels to the screen. Painting and mouse handling both use it and must go on sharing it, or the
// selection would drift from the pointer.
double CImgAdj::displayScale(QPoint *origin) const
{
    int ox = 0, oy = 0;
    // The box lies one pixel inside the frame that paintEvent draws. In an 800 x 640 widget it is
    // 778 x 408, so a 1000 x 500 picture gets scale 0.778 and its top-left corner at (11, 40).
    const double s = fitScale(resultImage.width, resultImage.height, width() - 22,
                              height() - 232, ox, oy);
    if (origin)
        *origin = QPoint(11 + ox, 31 + oy);
    return s;
}

void CImgAdj::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (settings && settings->style)
        settings->style->drawMainDlg(painter, this, kDialog, false);
    painter.fillRect(QRect(10, 30, width() - 20, height() - 230), QColor(230, 230, 230));

    QPoint origin;
    const double s = displayScale(&origin);
    if (resultPreview.pixels && resultImage.width > 0) {
        QImage *shown = nullptr;
        try {
            shown = resultPreview.toQImage();
        } catch (const std::bad_alloc &) {
            // A message box can't run inside a paint event.
            QTimer::singleShot(0, this, [this]() { failAndClose(ErrPaint); });
            return;
        }
        painter.setOpacity(1.0);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The preview is stretched to the area the full picture would take, so its own size does
        // not affect the position.
        painter.drawImage(QRectF(origin.x(), origin.y(), resultImage.width * s,
                                 resultImage.height * s),
                          *shown);
        delete shown;
    }
    if (x1 >= 0 && x2 >= 0) {
        painter.setPen(QColor(30, 250, 100));
        painter.setBrush(Qt::NoBrush);
        // The selection is kept in picture pixels and scaled on each paint. Width or height is
        // negative when the drag went left or up, hence normalized().
        const QRect frame(int(origin.x() + x1 * s), int(origin.y() + y1 * s), int((x2 - x1) * s),
                          int((y2 - y1) * s));
        painter.drawRect(frame.normalized());
        sizeLabel->setText(QStringLiteral("Size: ") + QString::number(std::abs(x1 - x2))
                           + QLatin1Char('x') + QString::number(std::abs(y1 - y2)));
    } else {
        sizeLabel->setText(CTranslate::t("Size") + QStringLiteral(": ")
                           + QString::number(resultImage.width) + QLatin1Char('x')
                           + QString::number(resultImage.height));
    }
    painter.setPen(QColor(50, 50, 50));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(10, 30, width() - 20, height() - 230));
}

void CImgAdj::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    const int w = width();
    const int h = height();
    // The controls hang from the bottom edge, in the 200 pixels that paintEvent leaves free under
    // the picture frame; at height 640 the frame ends at 440 and the list starts at 450.
    pageList->setGeometry(10, h - 190, 280, 150);
    pages->setGeometry(305, h - 185, w - 320, 140);
    pagePanel->setGeometry(300, h - 190, w - 310, 150);
    cancelButton->setGeometry(320, h - 30, 70, 22);
    okButton->setGeometry(400, h - 30, 70, 22);
}

void CImgAdj::mousePressEvent(QMouseEvent *event)
{
    if (mode != ModeCrop || resultImage.width <= 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->pos();
    // The flags come from the last move without a drag. If one is set, the press grabs that edge
    // or the whole selection instead of starting a new one.
    if (nearX1 || nearX2 || nearY1 || nearY2 || insideSel) {
        cropDragging = true;
        lastMousePos = pos;
        return;
    }
    QPoint origin;
    const double s = displayScale(&origin);
    const double right = origin.x() + resultImage.width * s;
    const double bottom = origin.y() + resultImage.height * s;
    if (pos.x() > origin.x() && pos.x() < right && pos.y() > origin.y() && pos.y() < bottom) {
        cropDragging = true;
        // Converts to picture pixels: with the origin at 11 and scale 0.5, a press at x = 111
        // gives (111 - 11) / 0.5 = 200.
        x1 = int((pos.x() - origin.x()) / s);
        y1 = int((pos.y() - origin.y()) / s);
        // No selection exists until the mouse moves, so a plain click beside the old selection
        // removes it.
        x2 = -1;
        update();
    }
}

void CImgAdj::mouseMoveEvent(QMouseEvent *event)
{
    if (mode != ModeCrop || resultImage.width <= 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int W = resultImage.width;
    const int H = resultImage.height;
    QPoint origin;
    const double s = displayScale(&origin);
    // The position clamped to the shown picture, and its picture pixel.
    const double cx = std::min(std::max(double(event->pos().x()), double(origin.x())),
                               origin.x() + W * s);
    const double cy = std::min(std::max(double(event->pos().y()), double(origin.y())),
                               origin.y() + H * s);
    const QPoint clamped{int(cx), int(cy)};
    // The upper limit is W itself, not W - 1, because the selection's width is the difference of
    // its ends: 0 to W covers the whole picture.
    const int px = std::min(std::max(int((cx - origin.x()) / s), 0), W);
    const int py = std::min(std::max(int((cy - origin.y()) / s), 0), H);

    // The flags are recomputed only between drags, so the grabbed edge stays grabbed even when the
    // pointer runs ahead of it or crosses the opposite edge.
    if (!cropDragging) {
        nearX1 = nearX2 = nearY1 = nearY2 = insideSel = false;
        if (x1 >= 0 && x2 >= 0) {
            // The grab distance is about 5 screen pixels, expressed in picture pixels: at scale
            // 0.5 it is 10. The minimum of 2 keeps edges reachable in enlarged pictures, where 5 /
            // 4 would give 1.
            const int t = std::max(2, int(5 / s));
            const int minX = std::min(x1, x2), maxX = std::max(x1, x2);
            const int minY = std::min(y1, y2), maxY = std::max(y1, y2);
            const bool alongY = minY - t < py && py < maxY + t;
            const bool alongX = minX - t < px && px < maxX + t;
            nearX1 = x1 - t < px && px < x1 + t && alongY;
            nearX2 = x2 - t < px && px < x2 + t && alongY;
            nearY1 = y1 - t < py && py < y1 + t && alongX;
            nearY2 = y2 - t < py && py < y2 + t && alongX;
            insideSel = !(nearX1 || nearX2 || nearY1 || nearY2) && minX < px && px < maxX
                        && minY < py && py < maxY;
        }
        updateCursor();
        return;
    }

    // Only one edge moves per drag. At a corner both a vertical and a horizontal edge are near,
    // and the vertical one wins; updateCursor tests in the same order, so the cursor shows what
    // will move.
    if (nearX1) {
        x1 = px;
    } else if (nearX2) {
        x2 = px;
    } else if (nearY1) {
        y1 = py;
    } else if (nearY2) {
        y2 = py;
    } else if (insideSel) {
        int dx = int((clamped.x() - lastMousePos.x()) / s);
        int dy = int((clamped.y() - lastMousePos.y()) / s);
        const int minX = std::min(x1, x2), maxX = std::max(x1, x2);
        const int minY = std::min(y1, y2), maxY = std::max(y1, y2);
        // Against an edge the selection stops there and keeps its size.
        dx = std::max(dx, -minX);
        // With W = 100 and maxX = 80, a move of 30 is cut to 19, which puts the right edge at 99.
        dx = std::min(dx, W - 1 - maxX);
        dy = std::max(dy, -minY);
        dy = std::min(dy, H - 1 - maxY);
        const int nx1 = x1 + dx, nx2 = x2 + dx, ny1 = y1 + dy, ny2 = y2 + dy;
        if (nx1 >= 0 && nx1 <= W && nx2 >= 0 && nx2 <= W && ny1 >= 0 && ny1 <= H && ny2 >= 0
            && ny2 <= H) {
            x1 = nx1;
            x2 = nx2;
            y1 = ny1;
            y2 = ny2;
        }
        // Each move is measured from the previous one, so the reference point has to follow the
        // pointer.
        lastMousePos = clamped;
    } else {
        // No flag is set, so this drag draws a new selection: the press fixed x1 and y1, and the
        // opposite corner follows the pointer.
        x2 = px;
        y2 = py;
    }
    update();
}

void CImgAdj::mouseReleaseEvent(QMouseEvent *event)
{
    if (mode == ModeCrop)
        cropDragging = false;
    QWidget::mouseReleaseEvent(event);
}

void CImgAdj::updateCursor()
{
    if (nearX1 || nearX2)
        setCursor(Qt::SizeHorCursor);
    else if (nearY1 || nearY2)
        setCursor(Qt::SizeVerCursor);
    else if (insideSel)
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}
