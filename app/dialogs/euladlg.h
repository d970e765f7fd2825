#ifndef EULADLG_H
#define EULADLG_H

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The end-user agreement shown at a start without a settings file. It runs
// before the settings, the style service and the translation table exist,
// so its texts are not translated and it paints no styled background.
// Content of CEulaDlgWin; result is 0 once the user accepted, else -1.
class CEulaDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CEulaDlg(QWidget *parent);

    QPushButton *acceptButton;
    QPushButton *rejectButton;
    QPlainTextEdit *textView;
    int result;

    // The agreement, lines broken with "\r\n".
    static QString agreementText();

public slots:
    void OnOk();
    void OnCancel();
};

#endif // EULADLG_H
