#ifndef PROGRESSDIALOG_H
#define PROGRESSDIALOG_H

#include <QDialog>

#include "platform/progresssink.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QResizeEvent;

// The small window-modal progress window of long operations: a label, a bar
// whose text reads the progress in per cent with one decimal, and a cancel
// button. Cancelling sets m_canceled (callers may test it between steps) and
// emits canceled(); the window never closes itself. Callers pass translated
// texts and set style sheets, size and modality changes themselves.
class CProgressDialog : public QDialog, public CProgressSink
{
    Q_OBJECT
public:
    // The flags are not used: the window is always a tool window with a
    // title bar and no window buttons.
    explicit CProgressDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // The label text is also the window title.
    CProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum,
                    int maximum, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CProgressDialog() override;

    void setRange(int minimum, int maximum);
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setLabelText(const QString &text);
    void setCancelButtonText(const QString &text);
    void hideCancelButton();
    void showCancelButton();
    int value() const;

    // CProgressSink, for the loaders of the collection code.
    void setProgressValue(int value) override;
    int progressValue() const override;
    bool progressCanceled() const override;

    bool m_canceled;
    QProgressBar *m_bar;
    QPushButton *m_cancelButton;
    QLabel *m_label;

public slots:
    void cancel();
    // The bar takes the integer part; its text the exact share in per cent.
    void setValue(double value);

signals:
    void canceled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
};

#endif // PROGRESSDIALOG_H
