/*
 * Shows queued camera frames as a small preview and, on a click, emits a full-size copy of the
 * latest one.
 */
#include "pictures/camwidget.h"

#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include "pictures/capturebridge.h"
#include "settings/translate.h"

CCamWidget::CCamWidget(CAppSettings *settings_, QWidget *parent)
    : CCamBaseWidget(settings_, CaptureToPhoto, 240, parent)
{
    captureButton = addCamButton(CTranslate::t("Capture"), QStringLiteral("camcapt.png"), 110);
    m_liveButtons << captureButton;
    addCameraList();
    styleWidget(captureButton, 1);

    connect(captureButton, &QToolButton::clicked, this, &CCamWidget::OnCaptureCam);
    connect(this, &CCamWidget::getFrameEvent, this, &CCamWidget::setFrame, Qt::QueuedConnection);
    resCam();
}

void CCamWidget::setFrame(QImage picture)
{
    // A queued frame can still arrive once running is cleared; it is dropped here.
    if (!running || picture.isNull())
        return;
    busy = true;
    lastFrame = picture;
    preview->setPixmap(QPixmap::fromImage(
        picture.scaled(320, 240, Qt::KeepAspectRatio, Qt::FastTransformation)));
    busy = false;
}

void CCamWidget::OnCaptureCam()
{
    if (!running)
        return;
    // copy() detaches the pixels, so later frames and the receiver's edits don't affect each
    // other.
    emit imageCaptured(new QImage(lastFrame.copy()));
}
