#include "camwidget.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QToolButton>

#include "appsettings.h"
#include "appstyle.h"
#include "capturebridge.h"
#include "translate.h"

namespace {
const DialogsID kDialog = 1;

QToolButton *camButton(QWidget *parent, const QString &text, const QString &icon, int x, int y)
{
    QToolButton *button = new QToolButton(parent);
    button->setGeometry(x, y, 60, 44);
    button->setText(text);
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}
}

CCamWidget::CCamWidget(CAppSettings *settings_, QWidget *parent)
    : QWidget(parent),
      settings(settings_),
      translate(settings_ ? settings_->translate : nullptr),
      lastFrame(320, 240, QImage::Format_RGB32),
      running(false),
      busy(false)
{
    lastFrame.fill(Qt::white);
    initCapture(CaptureToPhoto, this);

    const QString images = settings ? settings->imagesFolder : QString();
    frame = new QWidget(this);
    frame->setGeometry(0, 0, 326, 246);
    preview = new QLabel(this);
    preview->setGeometry(3, 3, 320, 240);
    onButton = camButton(this, CTranslate::t("On"), images + QStringLiteral("camon.png"), 340, 0);
    offButton = camButton(this, CTranslate::t("Off"), images + QStringLiteral("camoff.png"), 340, 55);
    captureButton = camButton(this, CTranslate::t("Capture"),
                              images + QStringLiteral("camcapt.png"), 340, 110);
    cameraLabel = new QLabel(CTranslate::t("Camera:"), this);
    cameraLabel->setGeometry(0, 260, 80, 25);
    cameraLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cameraList = new QComboBox(this);
    cameraList->setGeometry(85, 260, 240, 25);
    cameraList->addItem(QStringLiteral("none"));
    cameraList->addItems(getDevicesName());
    if (cameraList->count() > 1)
        cameraList->setCurrentIndex(1);

    if (settings && settings->style) {
        CAppStyle *style = settings->style;
        style->setWidgetStyle(this, kDialog, 16);
        for (QToolButton *button : {onButton, offButton, captureButton})
            style->setWidgetStyle(button, kDialog, 1);
        style->setWidgetStyle(frame, kDialog, 21);
        style->setWidgetStyle(cameraLabel, kDialog, 9);
        style->setWidgetStyle(cameraList, kDialog, 14);
    }

    // Connected only now, so that filling the list starts nothing.
    connect(cameraList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCamWidget::OnStartCam);
    connect(onButton, &QToolButton::clicked, this, &CCamWidget::OnStartCam);
    connect(offButton, &QToolButton::clicked, this, &CCamWidget::OnStopCam);
    connect(captureButton, &QToolButton::clicked, this, &CCamWidget::OnCaptureCam);
    connect(this, &CCamWidget::getFrameEvent, this, &CCamWidget::setFrame, Qt::QueuedConnection);
    resCam();
}

CCamWidget::~CCamWidget()
{
    // After this no frame reaches the widget.
    releaseCapture(this);
}

void CCamWidget::getFrame(QImage picture)
{
    if (busy.load())
        return;
    emit getFrameEvent(picture.copy());
}

void CCamWidget::resCam()
{
    lastFrame.fill(Qt::white);
    preview->setPixmap(QPixmap::fromImage(lastFrame));
}

void CCamWidget::setFrame(QImage picture)
{
    if (!running || picture.isNull())
        return;
    busy = true;
    lastFrame = picture;
    preview->setPixmap(QPixmap::fromImage(
        picture.scaled(320, 240, Qt::KeepAspectRatio, Qt::FastTransformation)));
    busy = false;
}

void CCamWidget::OnStartCam()
{
    running = false;
    stopCam();
    resCam();
    const int chosen = cameraList->currentIndex();
    if (chosen < 1) {
        running = false;
        stopCam();
        resCam();
        return;
    }
    running = true;
    initCapture(CaptureToPhoto, this);
    camStart(chosen - 1);
}

void CCamWidget::OnStopCam()
{
    running = false;
    stopCam();
    resCam();
}

void CCamWidget::OnCaptureCam()
{
    if (!running)
        return;
    emit imageCaptured(new QImage(lastFrame.copy()));
}

void CCamWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
