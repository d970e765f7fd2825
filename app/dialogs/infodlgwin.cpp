/*
 * Runs the common dialog boxes modally, or answers them from a queue without showing them. run()
 * logs what the box offers, puts the focus in a text field, then either enters exec() or lets
 * applyScript() fill in the widgets and set the result. Both ways end in m_dlg->m_result, which is
 * copied into the log and returned. The queue, the log and the counter are shared by all boxes of
 * the process, so a script has to be set before the first box opens and cleared before real boxes
 * are wanted again.
 */
#include "dialogs/infodlgwin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtDebug>

#include "settings/appwindow.h"
#include "dialogs/dialogkeyguard.h"
#include "dialogs/infodlg.h"

namespace {
bool g_scripted = false;
bool g_recording = false;
QList<CInfoDlgWin::sAnswer> g_answers;
QList<CInfoDlgWin::sAsked> g_asked;
int g_missing = 0;

bool insideComboBox(const QWidget *widget, const QWidget *window)
{
    // The walk begins at the parent and ends at the window, so a combo box further out than the
    // window does not count.
    for (const QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (qobject_cast<const QComboBox *>(w))
            return true;
    }
    return false;
}

// The line edits a user can type into, in creation order (content first,
// then widgets laid over it on the window).
QList<QLineEdit *> answerFields(QWidget *window)
{
    QList<QLineEdit *> fields;
    const QList<QLineEdit *> all = window->findChildren<QLineEdit *>();
    for (QLineEdit *edit : all) {
        // An editable combo box owns a line edit of its own; counting it would shift the texts of
        // a scripted answer onto the wrong fields.
        if (!insideComboBox(edit, window))
            fields.append(edit);
    }
    return fields;
}
}

CInfoDlgWin::CInfoDlgWin(CAppSettings *settings, QWidget *parent, double scale, int width)
    : QDialog(parent), m_dlg(nullptr)
{
    ASCreateWindow(this);
    // Return presses the box's default answer (or the focused button), and
    // Escape closes it as its close button does.
    CDialogKeyGuard *guard = new CDialogKeyGuard(this);
    guard->setEscapeCloses(true);
    guard->setReturnAnswers(true);
    m_dlg = new CInfoDlg(settings, this, scale, width);
}

void CInfoDlgWin::keyPressEvent(QKeyEvent *event)
{
    // Accepted here, a swallowed key does not reach QDialog, which acts on Return and Escape.
    if (CDialogKeyGuard::isSwallowedKey(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CInfoDlgWin::setEnterAccepts(QLineEdit *field)
{
    // The search stays with direct children, so that the guard of a box opened from inside this
    // one is not taken for the one the constructor made.
    if (CDialogKeyGuard *guard = findChild<CDialogKeyGuard *>(QString(), Qt::FindDirectChildrenOnly))
        guard->setEnterClicks(field, m_dlg->m_okButton);
}

int CInfoDlgWin::run()
{
    // Listed when it opens, so that a box asked from inside this one comes after it.
    int slot = -1;
    if (g_recording) {
        // An index and not a reference, as a box opened from inside this one may append to the
        // list and move its elements.
        slot = g_asked.size();
        g_asked.append(describe());
    }
    focusFirstField();
    if (g_scripted)
        applyScript();
    else
        exec();
    // The list may have been cleared or restarted while the box was open, so the slot is checked
    // again.
    if (slot >= 0 && slot < g_asked.size())
        g_asked[slot].result = m_dlg->m_result;
    return m_dlg->m_result;
}

void CInfoDlgWin::focusFirstField()
{
    // Typing goes into the box's first field, over its preset text; a space
    // must not press the button that would otherwise have the focus.
    const QList<QLineEdit *> fields = answerFields(this);
    for (QLineEdit *edit : fields) {
        if (edit->isReadOnly() || !edit->isEnabled() || !edit->isVisibleTo(this))
            continue;
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
        return;
    }
}

CInfoDlgWin::sAsked CInfoDlgWin::describe() const
{
    sAsked asked;
    asked.title = windowTitle();
    asked.text = m_dlg->m_label->text();
    const QList<QPushButton *> buttons = findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // isVisibleTo() tells what will show once the window is open; isVisible() would be false
        // here, as the box is recorded before it opens.
        if (button->isVisibleTo(this))
            asked.buttons.append(button->text());
    }
    const QList<QLineEdit *> fields = answerFields(const_cast<CInfoDlgWin *>(this));
    for (QLineEdit *edit : fields)
        asked.fields.append(edit->text());
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label != m_dlg->m_label && label->isVisibleTo(this) && !label->text().isEmpty())
            asked.labels.append(label->text());
    }
    const QList<QCheckBox *> checks = findChildren<QCheckBox *>();
    for (QCheckBox *check : checks) {
        if (check->isVisibleTo(this))
            asked.checkBox = true;
    }
    return asked;
}

void CInfoDlgWin::applyScript()
{
    for (;;) {
        if (g_answers.isEmpty()) {
            ++g_missing;
            qWarning("CInfoDlgWin: no scripted answer for the box \"%s\"; taken as closed",
                     qPrintable(windowTitle()));
            return;
        }
        // Taken off the queue before it is used: the accept check below may open a box, and that
        // box must find the next answer.
        const sAnswer answer = g_answers.takeFirst();
        const QList<QLineEdit *> fields = answerFields(this);
        // With two texts for three fields the third keeps its preset; with three texts for two
        // fields the last is dropped.
        for (int i = 0; i < answer.texts.size() && i < fields.size(); ++i)
            fields.at(i)->setText(answer.texts.at(i));
        if (answer.index >= 0) {
            const QList<QComboBox *> combos = findChildren<QComboBox *>();
            if (!combos.isEmpty())
                combos.first()->setCurrentIndex(answer.index);
        }
        const QList<QCheckBox *> checks = findChildren<QCheckBox *>();
        // An answer that leaves checked at false unticks the box, even one that was preset.
        if (!checks.isEmpty())
            checks.first()->setChecked(answer.checked);

        // The texts and the tick are already set by now, but the result stays as preset.
        if (answer.result == sAnswer::Closed)
            return;
        // A refused 0 loops for another answer, and what was typed stays in the fields. Other
        // codes skip the check.
        if (answer.result == 0 && m_dlg->m_acceptCheck && !m_dlg->m_acceptCheck())
            continue;
        m_dlg->m_result = answer.result;
        return;
    }
}

void CInfoDlgWin::setScriptedAnswers(const QList<sAnswer> &answers)
{
    g_scripted = true;
    g_recording = true;
    g_answers = answers;
    g_asked.clear();
    g_missing = 0;
}

void CInfoDlgWin::addScriptedAnswer(const sAnswer &answer)
{
    // Unlike setScriptedAnswers(), this leaves the waiting answers, the log and the counter as
    // they are, so it can extend a running script.
    g_scripted = true;
    g_recording = true;
    g_answers.append(answer);
}

void CInfoDlgWin::startRecording()
{
    g_recording = true;
}

void CInfoDlgWin::clearScript()
{
    g_scripted = false;
    g_recording = false;
    g_answers.clear();
    g_asked.clear();
    g_missing = 0;
}

bool CInfoDlgWin::isScripted()
{
    return g_scripted;
}

QList<CInfoDlgWin::sAsked> CInfoDlgWin::askedBoxes()
{
    return g_asked;
}

int CInfoDlgWin::pendingAnswers()
{
    return g_answers.size();
}

int CInfoDlgWin::missingAnswers()
{
    return g_missing;
}
