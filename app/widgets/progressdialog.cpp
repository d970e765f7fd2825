/*
 * Shows a window-modal progress window whose label, bar and button are made in init, before the
 * longer constructor fills them. The caller feeds setValue, which sets the bar and its percentage
 * text separately. A click on the button sets the flag that progressCanceled reports and emits
 * canceled; it does not close the dialog, so stopping the work is up to the caller.
 */
#include "widgets/progressdialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>

#include <cmath>
#include <limits>

CProgressDialog::CProgressDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent), m_canceled(false), m_bar(nullptr), m_cancelButton(nullptr), m_label(nullptr)
{
    // The caller's flags have no effect: the dialog is a tool window with a title but, through
    // CustomizeWindowHint, without the default close button.
    Q_UNUSED(flags)
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);
    init();
}

CProgressDialog::CProgressDialog(const QString &labelText, const QString &cancelButtonText,
                                 int minimum, int maximum, QWidget *parent, Qt::WindowFlags flags)
    : CProgressDialog(parent, flags)
{
    m_bar->setMaximum(maximum);
    m_bar->setMinimum(minimum);
    m_cancelButton->setText(cancelButtonText);
    setWindowTitle(labelText);
    m_label->setText(labelText);
}

CProgressDialog::~CProgressDialog() = default;

void CProgressDialog::init()
{
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent finds
    // the three children made below.
    resize(200, 90);
    m_canceled = false;
    m_bar = new QProgressBar(this);
    m_cancelButton = new QPushButton(this);
    connect(m_cancelButton, &QPushButton::clicked, this, &CProgressDialog::cancel);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
}

void CProgressDialog::setRange(int minimum, int maximum)
{
    // QProgressBar moves the other end along when the two would cross, so the later call wins:
    // minimum 10 with maximum 5 ends as 5 to 5.
    m_bar->setMinimum(minimum);
    m_bar->setMaximum(maximum);
}

void CProgressDialog::setMinimum(int minimum)
{
    m_bar->setMinimum(minimum);
}

void CProgressDialog::setMaximum(int maximum)
{
    m_bar->setMaximum(maximum);
}

void CProgressDialog::setLabelText(const QString &text)
{
    m_label->setText(text);
}

void CProgressDialog::setCancelButtonText(const QString &text)
{
    m_cancelButton->setText(text);
}

void CProgressDialog::hideCancelButton()
{
    m_cancelButton->hide();
}

void CProgressDialog::showCancelButton()
{
    m_cancelButton->show();
}

int CProgressDialog::value() const
{
    return m_bar->value();
}

void CProgressDialog::setValue(double value)
{
    // Truncated toward zero; values beyond int (or not numbers) cannot be on
    // the bar anyway, and converting them would be undefined.
    if (std::isfinite(value) && value >= double(std::numeric_limits<int>::min())
        && value <= double(std::numeric_limits<int>::max()))
        m_bar->setValue(int(value));

    // A bar without a maximum has no share to show.
    const int maximum = m_bar->maximum();
    // Taken from the untruncated value: 12.7 of 50 puts the bar at 12 but shows 25.4%.
    const double percent = maximum != 0 ? value / maximum * 100.0 : 0.0;
    // + 0.0 turns a negative zero into "0.0".
    m_bar->setFormat(QString::number(std::isfinite(percent) ? percent + 0.0 : 0.0, 'f', 1)
                     + QLatin1Char('%'));
}

void CProgressDialog::setProgressValue(int value)
{
    setValue(value);
}

int CProgressDialog::progressValue() const
{
    return value();
}

bool CProgressDialog::progressCanceled() const
{
    return m_canceled;
}

void CProgressDialog::cancel()
{
    m_canceled = true;
    emit canceled();
}

void CProgressDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    // No layout manages the children. The label is placed first because the bar's top is read from
    // it, 5 + 20 + 5 = 30; the button keeps to the bottom right corner, at 135, 60 in a dialog of
    // 200 by 90.
    m_label->setGeometry(5, 5, w - 10, 20);
    m_bar->setGeometry(5, m_label->y() + m_label->height() + 5, w - 10, 25);
    m_cancelButton->setGeometry(w - 5 - 60, h - 5 - 25, 60, 25);
}
