#ifndef COLORDIALOG_H
#define COLORDIALOG_H

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include "collection/background.h"

class CAppSettings;
class CModLabel;
class CTranslate;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The colour picker: a hue/saturation spectrum with a value strip, 48 basic
// colours and HSV and RGB number fields; in background mode also a page
// background picture with its placement. A modal dialog window of its own.
//
// The outcome is m_background: its mode is 255 after Cancel or a closed
// window, otherwise 1 to 4 (see background.h) with the picked colour (and,
// in background mode, the picture). Colour-only openers take the colour for
// any mode other than 255.
class CColorDialog : public QDialog
{
    Q_OBJECT
public:
    CColorDialog(CAppSettings *settings, bool colorOnly, QWidget *parent);

    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    bool m_colorOnly;
    background m_background;
    QString m_imageFolder;      // where the picture chooser opens; empty: anywhere

    // The current colour; hue -1 for an achromatic colour.
    int m_hue;
    int m_sat;
    int m_val;

    // Hue steps per spectrum pixel across, saturation or value steps per pixel down.
    static const double kHueStep;
    static const double kSatStep;

    QImage m_spectrum;      // 190 x 187
    QImage m_valueMarker;   // 10 x 20
    QImage m_crossHair;     // 19 x 19

    QList<CModLabel *> m_basicCells; // column by column, top to bottom
    QLabel *m_basicHeading;
    CModLabel *m_spectrumLabel;
    CModLabel *m_valueLabel;
    QLabel *m_swatch;
    QLabel *m_hueCaption;
    QLabel *m_satCaption;
    QLabel *m_valCaption;
    QSpinBox *m_hueBox;
    QSpinBox *m_satBox;
    QSpinBox *m_valBox;
    QLabel *m_redCaption;
    QLabel *m_greenCaption;
    QLabel *m_blueCaption;
    QSpinBox *m_redBox;
    QSpinBox *m_greenBox;
    QSpinBox *m_blueBox;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QLabel *m_previewCaption;
    QLabel *m_previewBox;
    QCheckBox *m_addImage;
    QPushButton *m_openImage;
    QRadioButton *m_oneToOne;
    QRadioButton *m_fitSize;

    // The 48 basic colours, row by row (6 rows of 8).
    static const quint32 kBasicColors[48];

public slots:
    void slotSetColor(QColor color);
    void slotSetGround(background &ground);
    void slotUpdate();
    void slotSelBasicColor(QColor &color);
    void slotOk();
    void slotCancel();
    void slotAddImage(bool on);
    void slotLoadImage();
    void slotSetImage();
    void slotClickSpector(QPoint pos);
    void slotClickSpectorLine(QPoint pos);
    void slotStHSV();
    void slotStRGB();

    // A window closed without OK counts as cancelled.
    void reject() override;

private:
    void connectAll();
    void disconnectAll();
    void draw();
    void buildPictures();
    QColor currentColor() const;
};

#endif // COLORDIALOG_H
