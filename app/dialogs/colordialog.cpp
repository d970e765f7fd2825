/*
 * Lets the user pick a colour and, unless colorOnly is set, a background picture with its display
 * mode. m_hue, m_sat and m_val are the one source for the colour: clicks, basic cells and number
 * boxes write them, and draw paints spectrum, value bar and swatch from them. Setting a number box
 * fires its signal, so the slots disconnect the inputs, write the boxes and connect again. Picture
 * and mode gather in m_background; slotOk completes it with a mode from 1 to 4, while reject marks
 * it with 255.
 */
#include "dialogs/colordialog.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "settings/appsettings.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/modlabel.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

// Hue degrees per pixel column of the spectrum, about 1.89. It must match the 190 pixel width used
// for the label and the picture.
const double CColorDialog::kHueStep = 360.0 / 190.0;
// Saturation steps per pixel row, about 1.37, for a height of 187. The value bar has the same
// height and uses this step too.
const double CColorDialog::kSatStep = 256.0 / 187.0;

// Stored row by row, eight colours to a row; the constructor reads the entry for column c and row
// r at r * 8 + c.
const quint32 CColorDialog::kBasicColors[48] = {
    0xFF8080, 0xFFFF80, 0x80FF80, 0x00FF80, 0x80FFFF, 0x0080FF, 0xFF80C0, 0xFF80FF,
    0xFF0000, 0xFFFF00, 0x80FF00, 0x00FF40, 0x00FFFF, 0x0080C0, 0x8080C0, 0xFF00FF,
    0x804040, 0xFF8040, 0x00FF00, 0x008080, 0x004080, 0x8080FF, 0x800040, 0xFF0080,
    0x800000, 0xFF8000, 0x008000, 0x008040, 0x0000FF, 0x0000A0, 0x800080, 0x8000FF,
    0x400000, 0x804000, 0x004000, 0x004040, 0x000080, 0x000040, 0x400040, 0x400080,
    0x000000, 0x808000, 0x808040, 0x808080, 0x408080, 0xC0C0C0, 0x400040, 0xFFFFFF};

namespace {
const int kWidth = 465;
const int kHeight = 325;
const char kBorderSheet[] = "border-width: 1px; border-style: solid; border-color: #000000;";
// Pictures larger than this many pixels are not decoded.
const qint64 kMaxPicturePixels = 100000000;

QLabel *newCaption(const QString &text, int x, int y, QWidget *parent)
{
    QLabel *label = new QLabel(text, parent);
    label->setGeometry(x, y, 50, 25);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QSpinBox *newNumber(int maximum, int x, int y, QWidget *parent)
{
    QSpinBox *box = new QSpinBox(parent);
    box->setRange(0, maximum);
    box->setGeometry(x, y, 57, 25);
    return box;
}

// A picture that is too large or too small for a page background is brought
// into 8 .. 1024 pixels, keeping its proportions.
QImage fitBackgroundPicture(const QImage &image)
{
    if (image.isNull())
        return image;
    // The longer side becomes 1024 and the other follows: 4000 x 2000 turns into 1024 x 512.
    if (image.width() > 1024 || image.height() > 1024)
        return image.scaled(1024, 1024, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.width() < 8 || image.height() < 8)
        return image.scaled(8, 8, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}
}

// The background controls are created in colour-only mode as well and merely hidden, so the other
// methods can use them without null checks. The start colour is hue 179 with saturation and value
// 127.
CColorDialog::CColorDialog(CAppSettings *settings, bool colorOnly, QWidget *parent)
    : QDialog(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_colorOnly(colorOnly),
      m_hue(179),
      m_sat(127),
      m_val(127)
{
    setWindowFlags(Qt::Tool);
    resize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, kHeight);
    setWindowTitle(colorOnly ? CTranslate::t("Select Color") : CTranslate::t("Background"));

    m_basicHeading = new QLabel(CTranslate::t("Basic colors"), this);
    m_basicHeading->setGeometry(10, 2, 160, 20);
    for (int c = 0; c < 8; ++c) {
        for (int r = 0; r < 6; ++r) {
            const QColor color = QColor::fromRgb(kBasicColors[r * 8 + c]);
            CModLabel *cell = new CModLabel(this);
            cell->m_rgb = color.rgba();
            cell->setGeometry(9 + 26 * c, 25 + 22 * r, 19, 16);
            cell->setStyleSheet(QStringLiteral("background-color : rgb(%1, %2, %3); ")
                                    .arg(color.red())
                                    .arg(color.green())
                                    .arg(color.blue())
                                + QLatin1String(kBorderSheet));
            // CModLabel has two signalClick overloads. The cells use the one carrying a colour,
            // while spectrum and value bar use the one carrying a point.
            connect(cell, QOverload<QColor &>::of(&CModLabel::signalClick), this,
                    &CColorDialog::slotSelBasicColor);
            m_basicCells.append(cell);
        }
    }

    m_spectrumLabel = new CModLabel(this);
    m_spectrumLabel->setGeometry(229, 8, 190, 187);
    m_valueLabel = new CModLabel(this);
    m_valueLabel->setGeometry(435, 8, 22, 187);
    m_swatch = new QLabel(this);
    m_swatch->setGeometry(229, 202, 28, 83);
    m_swatch->setStyleSheet(QLatin1String(kBorderSheet));

    m_hueCaption = newCaption(CTranslate::t("Hue") + ":", 240, 207, this);
    m_satCaption = newCaption(CTranslate::t("Sat") + ":", 240, 237, this);
    m_valCaption = newCaption(CTranslate::t("Val") + ":", 240, 269, this);
    m_hueBox = newNumber(359, 295, 202, this);
    m_satBox = newNumber(255, 295, 232, this);
    m_valBox = newNumber(255, 295, 262, this);
    m_redCaption = newCaption(CTranslate::t("Red:"), 347, 207, this);
    m_greenCaption = newCaption(CTranslate::t("Green:"), 347, 237, this);
    m_blueCaption = newCaption(CTranslate::t("Blue:"), 347, 269, this);
    m_redBox = newNumber(255, 402, 202, this);
    m_greenBox = newNumber(255, 402, 232, this);
    m_blueBox = newNumber(255, 402, 262, this);

    m_okButton = new QPushButton(CTranslate::t("OK"), this);
    m_okButton->setGeometry(290, 295, 74, 21);
    m_cancelButton = new QPushButton(CTranslate::t("Cancel"), this);
    m_cancelButton->setGeometry(374, 295, 74, 21);
    connect(m_okButton, &QPushButton::clicked, this, &CColorDialog::slotOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CColorDialog::slotCancel);

    // The pictures must be ready before slotUpdate at the end of the constructor, which draws
    // them.
    buildPictures();

    m_previewCaption = new QLabel(CTranslate::t("Preview"), this);
    m_previewCaption->setGeometry(10, 160, 100, 110);
    m_previewCaption->setAlignment(Qt::AlignCenter);
    m_previewBox = new QLabel(this);
    m_previewBox->setGeometry(10, 160, 100, 110);
    m_previewBox->setStyleSheet(QLatin1String(kBorderSheet));
    m_addImage = new QCheckBox(CTranslate::t("Add Image"), this);
    m_addImage->setGeometry(120, 170, 110, 20);
    m_openImage = new QPushButton(CTranslate::t("Open Image"), this);
    m_openImage->setGeometry(120, 195, 100, 21);
    m_oneToOne = new QRadioButton(CTranslate::t("1:1"), this);
    m_oneToOne->setGeometry(120, 223, 110, 20);
    m_fitSize = new QRadioButton(CTranslate::t("Fit Size"), this);
    m_fitSize->setGeometry(120, 248, 110, 20);
    m_fitSize->setChecked(true);
    // clicked comes only from the user, not from setChecked, so code that sets these buttons has
    // to call the slots itself.
    connect(m_addImage, &QCheckBox::clicked, this, &CColorDialog::slotAddImage);
    connect(m_openImage, &QPushButton::clicked, this, &CColorDialog::slotLoadImage);
    connect(m_oneToOne, &QRadioButton::clicked, this, &CColorDialog::slotSetImage);
    connect(m_fitSize, &QRadioButton::clicked, this, &CColorDialog::slotSetImage);

    if (m_colorOnly) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_previewCaption, m_previewBox, m_addImage,
                                                          m_openImage, m_oneToOne, m_fitSize})
            w->hide();
    }
    slotAddImage(false);
    // This first call also makes the connections for spectrum, value bar and number boxes; its
    // disconnectAll finds nothing to remove yet.
    slotUpdate();
}

// Paints the fixed pictures once, so that draw only has to copy them and place the markers.
void CColorDialog::buildPictures()
{
    m_spectrum = QImage(190, 187, QImage::Format_RGB32);
    m_spectrum.fill(Qt::black);
    // Hue runs across and saturation falls downwards, with brightness dropping from 255 to 127.
    // The 360 x 256 colours share 190 x 187 pixels, so several land on one pixel and the last one
    // stays. The largest, h 359 and b 255, lands on pixel 189, 186.
    for (int h = 0; h < 360; ++h) {
        for (int b = 0; b < 256; ++b) {
            const QColor color = QColor::fromHsv(h, 255 - b, int(255 - b / 2.0));
            const int x = int(h / kHueStep);
            const int y = int(b / kSatStep);
            if (x < m_spectrum.width() && y < m_spectrum.height())
                m_spectrum.setPixel(x, y, color.rgb());
        }
    }

    m_valueMarker = QImage(10, 20, QImage::Format_ARGB32);
    m_valueMarker.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x) {
        for (int y = 0; y < 20; ++y) {
            // A black triangle pointing left: column 1 has only row 10, column 9 has rows 2 to 18.
            // The tip at row 10 is the reason for the offset of 10 in draw.
            if (10 - x < y && y < 10 + x)
                m_valueMarker.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }

    m_crossHair = QImage(19, 19, QImage::Format_ARGB32);
    m_crossHair.fill(Qt::transparent);
    for (int x = 0; x < 19; ++x) {
        for (int y = 0; y < 19; ++y) {
            // Lines three pixels wide cross at 9, 9, and pixels 5 to 13 stay clear so the chosen
            // colour remains visible. draw subtracts 9 to put that centre on the colour.
            const bool band = (x >= 8 && x <= 10) || (y >= 8 && y <= 10);
            const bool arm = x <= 4 || x >= 14 || y <= 4 || y >= 14;
            if (band && arm)
                m_crossHair.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }
}

// m_hue may be -1, Qt's hue for greys, which fromHsv accepts.
QColor CColorDialog::currentColor() const
{
    // Handed on as an RGB colour: callers compare and store it by its name.
    return QColor::fromHsv(m_hue, m_sat, m_val, 255).toRgb();
}

// Repaints everything from the three colour members and leaves the number boxes alone, so it is
// harmless to call while the inputs are connected.
void CColorDialog::draw()
{
    {
        QImage picture(m_spectrumLabel->size(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        painter.drawImage(0, 0, m_spectrum);
        // The inverse of slotClickSpector. Hue 179 and saturation 127 put the cross at 85, 84, so
        // its centre is at 94, 93. A grey with hue -1 is marked at the left edge.
        painter.drawImage(int(m_hue / kHueStep - 9), int((255 - m_sat) / kSatStep - 9), m_crossHair);
        painter.end();
        m_spectrumLabel->setPixmap(QPixmap::fromImage(picture));
    }
    {
        QImage picture(m_valueLabel->size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        // The brightest value is at the top. 256 values share 187 rows, so some rows are painted
        // twice and keep the darker line.
        for (int i = 0; i < 256; ++i) {
            painter.setPen(QColor::fromHsv(m_hue, m_sat, 255 - i));
            const int y = int(i / kSatStep);
            painter.drawLine(0, y, 10, y);
        }
        // The bar fills columns 0 to 10 and the marker starts at 12. Value 127 puts it at row 83,
        // with its tip at row 93.
        painter.drawImage(12, int((255 - m_val) / kSatStep - 10), m_valueMarker);
        painter.end();
        m_valueLabel->setPixmap(QPixmap::fromImage(picture));
    }
    QPixmap swatch(m_swatch->size());
    swatch.fill(currentColor());
    m_swatch->setPixmap(swatch);
}

// Must follow a disconnectAll: connecting the same pair twice would run the slot twice for each
// signal.
void CColorDialog::connectAll()
{
    connect(m_spectrumLabel, QOverload<QPoint>::of(&CModLabel::signalClick), this,
            &CColorDialog::slotClickSpector);
    connect(m_valueLabel, QOverload<QPoint>::of(&CModLabel::signalClick), this,
            &CColorDialog::slotClickSpectorLine);
    for (QSpinBox *box : {m_hueBox, m_satBox, m_valBox})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &CColorDialog::slotStHSV);
    for (QSpinBox *box : {m_redBox, m_greenBox, m_blueBox})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &CColorDialog::slotStRGB);
}

// Has to list exactly the pairs of connectAll. The cells, buttons and picture controls stay
// connected throughout.
void CColorDialog::disconnectAll()
{
    disconnect(m_spectrumLabel, QOverload<QPoint>::of(&CModLabel::signalClick), this,
               &CColorDialog::slotClickSpector);
    disconnect(m_valueLabel, QOverload<QPoint>::of(&CModLabel::signalClick), this,
               &CColorDialog::slotClickSpectorLine);
    for (QSpinBox *box : {m_hueBox, m_satBox, m_valBox})
        disconnect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &CColorDialog::slotStHSV);
    for (QSpinBox *box : {m_redBox, m_greenBox, m_blueBox})
        disconnect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &CColorDialog::slotStRGB);
}

void CColorDialog::slotSetColor(QColor color)
{
    color.getHsv(&m_hue, &m_sat, &m_val);
    draw();
}

// Loads a stored background into the dialog. Modes 1 and 2 show the picture, 3 and 4 keep it
// switched off; 1 and 3 mean 1:1, 2 and 4 fit size. Without a picture the mode has no effect on
// the controls.
void CColorDialog::slotSetGround(background &ground)
{
    m_background.color = ground.color;
    m_background.image = ground.image;
    m_background.mode = ground.mode;
    ground.color.getHsv(&m_hue, &m_sat, &m_val);
    draw();
    if (!m_background.image.isNull()) {
        const int mode = m_background.mode;
        if (mode == 1 || mode == 2) {
            m_addImage->setChecked(true);
            slotAddImage(true);
        }
        if (mode == 1 || mode == 3)
            m_oneToOne->setChecked(true);
        else if (mode == 2 || mode == 4)
            m_fitSize->setChecked(true);
        slotSetImage();
    }
    slotUpdate();
}

// Carries the colour members into all six boxes. If the inputs stayed connected, setting red would
// call slotStRGB, which would read the old green and blue and overwrite the colour.
void CColorDialog::slotUpdate()
{
    disconnectAll();
    const QColor color = currentColor();
    m_redBox->setValue(color.red());
    m_greenBox->setValue(color.green());
    m_blueBox->setValue(color.blue());
    // The box starts at 0, so a grey's hue of -1 is shown as 0 while m_hue keeps -1.
    m_hueBox->setValue(m_hue < 0 ? 0 : m_hue);
    m_satBox->setValue(m_sat);
    m_valBox->setValue(m_val);
    connectAll();
    draw();
}

void CColorDialog::slotSelBasicColor(QColor &color)
{
    color.getHsv(&m_hue, &m_sat, &m_val);
    slotUpdate();
}

// Turns a point into hue and saturation and leaves the value alone, although the spectrum darkens
// downwards. Point 100, 50 gives hue 189 and saturation 186. The bounds hold for points outside
// the label too.
void CColorDialog::slotClickSpector(QPoint pos)
{
    m_hue = qBound(0, int(pos.x() * kHueStep), 359);
    m_sat = qBound(0, int(255 - pos.y() * kSatStep), 255);
    slotUpdate();
}

void CColorDialog::slotClickSpectorLine(QPoint pos)
{
    m_val = qBound(0, int(255 - pos.y() * kSatStep), 255);
    slotUpdate();
}

// Only the RGB boxes are rewritten, since the HSV boxes are the source here. Disconnecting keeps
// those writes from calling slotStRGB, which would feed rounded numbers back into the HSV members.
void CColorDialog::slotStHSV()
{
    m_hue = m_hueBox->value();
    m_sat = m_satBox->value();
    m_val = m_valBox->value();
    draw();
    disconnectAll();
    const QColor color = currentColor();
    m_redBox->setValue(color.red());
    m_greenBox->setValue(color.green());
    m_blueBox->setValue(color.blue());
    connectAll();
    draw();
}

// The counterpart for RGB input. The RGB boxes are not written back, because whole HSV numbers may
// not return exactly the colour that was typed. Grey 100, 100, 100 gives hue -1, saturation 0 and
// value 100.
void CColorDialog::slotStRGB()
{
    QColor(m_redBox->value(), m_greenBox->value(), m_blueBox->value()).getHsv(&m_hue, &m_sat, &m_val);
    draw();
    disconnectAll();
    m_hueBox->setValue(m_hue < 0 ? 0 : m_hue);
    m_satBox->setValue(m_sat);
    m_valBox->setValue(m_val);
    connectAll();
    draw();
}

// Only enables or disables the controls; the loaded picture and the size choice survive switching
// off.
void CColorDialog::slotAddImage(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_previewCaption, m_previewBox, m_openImage,
                                                      m_oneToOne, m_fitSize})
        w->setEnabled(on);
}

void CColorDialog::slotLoadImage()
{
    const QString path = pkGetOpenFileName(this, CTranslate::t("Open File"), m_imageFolder,
                                           QStringLiteral("Image Files (*.png *.jpg *.jpeg *.tiff *.tif *.bmp)"));
    // An empty path means the file choice was cancelled, so nothing changes.
    if (path.isEmpty())
        return;
    QImage image;
    QImageReader reader(path);
    // The pixel count is multiplied in 64 bits, as 50000 x 50000 would overflow an int. A file
    // whose size cannot be read is not decoded either and ends in the error message.
    const QSize size = reader.size();
    // A picture file is outside input: its size is read before it is decoded.
    if (size.isValid() && qint64(size.width()) * size.height() <= kMaxPicturePixels)
        image = reader.read();
    // A file that does not load keeps the picture chosen before.
    if (image.isNull()) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), CTranslate::t("Can't open file!"),
                                        m_settings, this);
        return;
    }
    m_background.image = fitBackgroundPicture(image);
    slotSetImage();
}

// Updates only the preview; the picture in m_background is not scaled. At 1:1 the label cuts off
// what does not fit, otherwise the picture is stretched to 100 x 110 without keeping its
// proportions.
void CColorDialog::slotSetImage()
{
    const QImage &image = m_background.image;
    if (image.isNull())
        return;
    if (m_oneToOne->isChecked())
        m_previewBox->setPixmap(QPixmap::fromImage(image));
    else
        m_previewBox->setPixmap(QPixmap::fromImage(
            image.scaled(m_previewBox->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void CColorDialog::slotOk()
{
    m_background.mode = 0;
    m_background.color = currentColor();
    if (m_addImage->isChecked() && m_background.image.isNull()) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Warning"), CTranslate::t("Image not selected"),
                                        m_settings, this);
        // The dialog stays open so the user can load a picture or clear the check box.
        return;
    }
    // The size choice is stored even with the picture switched off, as 3 or 4, so slotSetGround
    // can restore it later.
    if (m_addImage->isChecked())
        m_background.mode = m_oneToOne->isChecked() ? 1 : 2;
    else
        m_background.mode = m_oneToOne->isChecked() ? 3 : 4;
    QDialog::accept();
}

void CColorDialog::slotCancel()
{
    reject();
}

// Escape and the window's close button also arrive here through QDialog, so each way of cancelling
// sets the mode to 255, which slotOk never produces.
void CColorDialog::reject()
{
    m_background.mode = 255;
    QDialog::reject();
}
