#ifndef INFODLGWIN_H
#define INFODLGWIN_H

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <climits>

#include "dialogs/infodlg.h"

class CAppSettings;
class QKeyEvent;
class QLineEdit;

// The window of every common box: a thin modal dialog around its content
// m_dlg. The static functions build a box, run it and return the content's
// result code: 0 accepting button, -1 cancelling button or closed window,
// 1 a third button, -2 the print question closed, 100/101 "Do not ask me
// again" ticked in the dropped-files question. Input boxes write their
// references (or the settings) back only on 0.
//
// Return and Enter press the box's default answer: the focused push button,
// or else the accepting one (the answer 0: Ok, Yes, the first of a row).
// Escape closes the box as its close button does, so the box answers as
// closed (a question closed without an answer cancels its command). A box
// with line edits opens with the focus in the first one that takes input,
// its text selected; Return there is Ok as well.
//
// Commands that need a box of their own construct a CInfoDlgWin, add widgets
// to m_dlg, call run() (not exec(), so that tests can script the box), read
// m_dlg->m_result and delete the window.
//
// Test seam
// ---------
// setScriptedAnswers() turns scripting on: from then on run() shows nothing.
// Each box takes the next answer from the queue, in order, and behaves as if
// the user had typed and clicked it:
//   - texts go into the box's line edits in creation order (a shorter list
//     leaves the remaining edits as shown; line edits inside combo boxes are
//     not counted), index selects an entry of the first combo box (-1 keeps
//     it), checked sets the first check box ("Do not ask me again");
//   - result is the code of the button pressed (0, -1, 1), or
//     sAnswer::Closed for the window's close button (the box keeps its
//     preset code, -2 in the print question).
// An accepting answer that the box refuses (see CInfoDlg::m_acceptCheck)
// keeps the box "open" and takes the next answer, just as a user would have
// to answer the refusal message (itself a scripted box) and try again. When
// the queue is empty a box behaves as closed, is counted in missingAnswers()
// and a warning is printed.
// While scripting (or recording) is on, every run() adds an sAsked record
// with what the box showed (in the order the boxes opened).
// setScriptedAnswers() starts a fresh script and log; addScriptedAnswer()
// appends to the queue; startRecording() only records, for real runs.
// clearScript() turns everything off and forgets all.
//
// To drive a real modal box instead, see CModalDriver (modaldriver.h).
class CInfoDlgWin : public QDialog
{
    Q_OBJECT
public:
    // One scripted answer.
    struct sAnswer
    {
        enum { Closed = INT_MIN };
        int result = Closed;
        QStringList texts;
        bool checked = false;
        int index = -1;

        sAnswer() = default;
        sAnswer(int code, const QStringList &typed = QStringList(), bool ticked = false,
                int entry = -1)
            : result(code), texts(typed), checked(ticked), index(entry) {}
        static sAnswer closed() { return sAnswer(); }
    };

    // What one box showed when it was run.
    struct sAsked
    {
        QString title;
        QString text;          // the content label
        QStringList buttons;   // visible push buttons, creation order
        QStringList fields;    // line edit texts as shown, creation order
        QStringList labels;    // texts of the further labels, creation order
        bool checkBox = false; // a visible check box was offered
        int result = 0;        // the content's code when the run ended
    };

    CInfoDlgWin(CAppSettings *settings, QWidget *parent, double scale, int width);

    CInfoDlg *m_dlg;

    // Runs the box modally (or from the script) and returns m_dlg->m_result.
    int run();
    // Return or Enter typed in field presses the box's Ok, even where the
    // box's default answer is another button.
    void setEnterAccepts(QLineEdit *field);

    // ---- Common boxes ----
    static int showInfoMessageBox(QString title, QString text, CAppSettings *settings,
                                  QWidget *parent);
    // An information box of lines that name values (a result with what was
    // left out): head, then the rows (see CInfoDlg::sNamedValues). The
    // record of a scripted run holds head as its text, and each row's
    // name, lead and values line as further labels.
    static int showNamedValuesBox(QString title, QString head, QList<CInfoDlg::sNamedValues> rows,
                                  CAppSettings *settings, QWidget *parent);
    static int showAskMessageBox(QString title, QString text, CAppSettings *settings,
                                 QWidget *parent, bool *flag);
    // "Yes" (0) / "No" (-1) about saving changes before a command; closing the
    // box by its close button or Escape gives kClosedAnswer, which cancels.
    enum { kClosedAnswer = -2 };
    static int showAskSaveChanges(QString title, QString text, CAppSettings *settings,
                                  QWidget *parent);
    static int showAskMessagePrint(CAppSettings *settings, QWidget *parent);
    static int showAskAddUserFiles(QString title, QString text, CAppSettings *settings,
                                   QWidget *parent);
    static int showAskMessageUpdateInfo(QString title, QString text, CAppSettings *settings,
                                        QWidget *parent);
    // "Yes" (0), a third answer named third (1), "No" (-1); the close
    // button answers -1.
    static int showAskWithThirdAnswer(QString title, QString text, QString third,
                                      CAppSettings *settings, QWidget *parent);
    static int showCustomMessageBox(QString title, QString text, QString firstText,
                                    CAppSettings *settings, QString picture, QWidget *parent,
                                    QString secondText);

    // ---- Input boxes ----
    static int showReqPasswordDlg(CAppSettings *settings, QString &password, QWidget *parent);
    static int showReqNewPasswordDlg(CAppSettings *settings, QString &oldPassword,
                                     QString &newPassword, QString &repeatPassword,
                                     QWidget *parent);
    static int showReqFilterNameDlg(CAppSettings *settings, QString &name, QWidget *parent);
    static int showEnterNameDlg(CAppSettings *settings, QString &name, QWidget *parent);
    static int showReqSearchDlg(CAppSettings *settings, QString &text, QStringList categories,
                                int &index, QWidget *parent);
    static int showAskBokupFolder(QString title, CAppSettings *settings, QWidget *parent);
    // A folder as the settings keep it: "/" separators and a final "/".
    static QString normaliseFolder(QString folder);

    // ---- Page margins (millimetres) ----
    static int showAskPageSettings(QString title, CAppSettings *settings, QWidget *parent);
    // Margins that leave a printable area on every common page (A4 and
    // Letter); empty when they do, else the message the box shows.
    static QString checkMargins(double left, double right, double top, double bottom);

    // ---- Test seam ----
    static void setScriptedAnswers(const QList<sAnswer> &answers);
    static void addScriptedAnswer(const sAnswer &answer);
    static void startRecording();
    static void clearScript();
    static bool isScripted();
    static QList<sAsked> askedBoxes();
    static int pendingAnswers();
    static int missingAnswers();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyScript();
    void focusFirstField();
    sAsked describe() const;
};

#endif // INFODLGWIN_H
