#ifndef STATUSWIDGET_H
#define STATUSWIDGET_H

#include <QFont>
#include <QString>
#include <QVector>
#include <QWidget>

class QPaintEvent;
class QResizeEvent;
class QTimer;

// The status line: short messages in the bottom row, older ones above. A
// message stands still for one second, then drifts up and fades, and is gone
// after two seconds.
//
// Ages count timer ticks (m_interval ms each), not wall-clock time: a message
// shown before a long blocking command is still young when the command ends,
// so updateLastStatus can complete it ("Saving database..." -> "...done").
// Tests stop m_timer and call OnPTmr() to step the timeline.
//
// The timer ticks only while there are messages: without one it stays on
// with an interval that does not come round, and a new message sets it
// ticking again unless it was stopped.
class CStatusWidget : public QWidget
{
    Q_OBJECT
public:
    // One message.
    struct stexts
    {
        QString text = QString("");
        int age = 0; // ms since shown or last replaced
    };

    explicit CStatusWidget(QWidget *parent = nullptr);

    int m_lineHeight;           // a line of the status font, descenders included
    double m_scale;             // the text scale the messages are drawn at
    QVector<stexts> m_messages; // newest first
    QTimer *m_timer;
    int m_interval;

    void addStatus(QString text);
    // Replaces the newest message when it is younger than a second, else adds.
    void updateLastStatus(QString text);
    // Whether the timer ticks every m_interval ms (a message is moving).
    bool isTicking() const;

    // Vertical drift in pixels of a message of this age.
    int shiftFor(int age) const;
    // The opacity (0..255) of the text of a message of this age.
    int alphaFor(int age) const;

    // Draws the messages at a text scale (1, 1.5, 2).
    void setTextScale(double scale);
    // The font the messages are drawn in: 13 pixels times the text scale.
    QFont statusFont() const;

public slots:
    void OnPTmr();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Sets the running timer to its idle interval.
    void goIdle();

    // Whether the last paint drew a message that could be seen: once every
    // message has faded out, one more paint takes the last trace away and
    // the line (and the window under it) paints no more until a new one.
    bool m_inkShown = false;
};

#endif // STATUSWIDGET_H
