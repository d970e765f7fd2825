/*
 * Runs a camera preview from two buttons and a chooser through the capture bridge. Frames enter at
 * getFrame, which emits a copy through getFrameEvent; the derived widget connects that signal to
 * its own setFrame. A derived constructor must call addCameraList after building its own controls,
 * because the shared buttons are connected only there. The flag running tells whether a camera was
 * started, and busy makes getFrame drop frames while one is being shown.
 */
#include "pictures/cambasewidget.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QToolButton>

#include "settings/appsettings.h"
#include "pictures/capturebridge.h"
#include "settings/translate.h"

namespace {
const DialogsID kDialog = 1;
}

CCamBaseWidget::CCamBaseWidget(CAppSettings *settings_, int mode, int previewHeight,
                               QWidget *parent)
    : QWidget(parent),
      settings(settings_),
      translate(settings_ ? settings_->translate : nullptr),
      lastFrame(320, previewHeight, QImage::Format_RGB32),
      cameraLabel(nullptr),
      cameraList(nullptr),
      running(false),
      busy(false),
      m_mode(mode)
{
    // A new QImage holds undefined pixels until it is filled.
    lastFrame.fill(Qt::white);
    initCapture(m_mode, this);

    frame = new QWidget(this);
    // 3 pixels larger than the preview on each side, and built first so that it lies beneath it.
    frame->setGeometry(0, 0, 326, previewHeight + 6);
    preview = new QLabel(this);
    preview->setGeometry(3, 3, 320, previewHeight);
    onButton = addCamButton(CTranslate::t("On"), QStringLiteral("camon.png"), 0);
    offButton = addCamButton(CTranslate::t("Off"), QStringLiteral("camoff.png"), 55);
}

CCamBaseWidget::~CCamBaseWidget()
{
    releaseFrames();
}

QToolButton *CCamBaseWidget::addCamButton(const QString &text, const QString &iconFile, int y)
{
    const QString images = settings ? settings->imagesFolder : QString();
    QToolButton *button = new QToolButton(this);
    button->setGeometry(340, y, 60, 44);
    button->setText(text);
    button->setIcon(QIcon(images + iconFile));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

void CCamBaseWidget::styleWidget(QWidget *widget, WidgetType type)
{
    if (settings && settings->style)
        settings->style->setWidgetStyle(widget, kDialog, type);
}

void CCamBaseWidget::addCameraList()
{
    const int y = preview->height() + 20;
    cameraLabel = new QLabel(CTranslate::t("Camera:"), this);
    cameraLabel->setGeometry(0, y, 80, 25);
    cameraLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cameraList = new QComboBox(this);
    cameraList->setGeometry(85, y, 240, 25);
    // Row 0 means no camera, so device n sits in row n + 1 and OnStartCam subtracts 1 again.
    cameraList->addItem(QStringLiteral("none"));
    cameraList->addItems(getDevicesName());
    if (cameraList->count() > 1)
        cameraList->setCurrentIndex(1);

    styleWidget(this, 16);
    styleWidget(onButton, 1);
    styleWidget(offButton, 1);
    styleWidget(frame, 21);
    styleWidget(cameraLabel, 9);
    styleWidget(cameraList, 14);

    // Connected only now, so that filling the list starts nothing.
    connect(cameraList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCamBaseWidget::OnStartCam);
    connect(onButton, &QToolButton::clicked, this, &CCamBaseWidget::OnStartCam);
    connect(offButton, &QToolButton::clicked, this, &CCamBaseWidget::OnStopCam);
    m_liveButtons.prepend(offButton);
    updateCamButtons();
}

void CCamBaseWidget::updateCamButtons()
{
    onButton->setEnabled(cameraList && cameraList->currentIndex() > 0);
    for (QToolButton *button : qAsConst(m_liveButtons))
        button->setEnabled(running);
}

void CCamBaseWidget::releaseFrames()
{
    releaseCapture(this);
}

void CCamBaseWidget::getFrame(QImage picture)
{
    if (busy.load())
        return;
    // The copy has pixels of its own, so the receiver does not depend on the capture buffer.
    emit getFrameEvent(picture.copy());
}

void CCamBaseWidget::resCam()
{
    lastFrame.fill(Qt::white);
    preview->setPixmap(QPixmap::fromImage(lastFrame));
}

// Serves both the On button and a new choice in the list, so it first stops the camera that may be
// running. Choosing "none" ends with everything stopped.
void CCamBaseWidget::OnStartCam()
{
    running = false;
    stopCam();
    resCam();
    const int chosen = cameraList->currentIndex();
    if (chosen < 1) {
        running = false;
        stopCam();
        resCam();
        updateCamButtons();
        return;
    }
    running = true;
    // Registers again, since another camera widget may have become the receiver in the meantime.
    initCapture(m_mode, this);
    // A camera that fails to start leaves nothing running to capture from.
    if (camStart(chosen - 1) != 0) {
        running = false;
        resCam();
    }
    updateCamButtons();
}

void CCamBaseWidget::OnStopCam()
{
    // Frames already queued arrive after this slot, and setFrame must find running false so as not
    // to draw over the blank preview.
    running = false;
    stopCam();
    resCam();
    updateCamButtons();
}

// A QWidget subclass does not draw its style sheet background by itself; this does it.
void CCamBaseWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
