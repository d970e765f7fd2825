/*
 * Puts a switch in front of file choosers, URL opening and modal dialogs, so that a test can
 * answer them without a user. Each chooser packs its arguments into an sCall and offers it to
 * takeAnswer(); only when that returns false does runFileDialog() show a real window. URL opening
 * takes the same path but uses flags instead of the answer queue, and dialogs go through a
 * separate handler that works whether scripting is on or not. All state is global to the process,
 * so answers, flags and the handler stay in force until clear() is called.
 */
#include "seams/uiseam.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include "seams/urllauncher.h"

namespace {
bool g_scripted = false;
// One entry per chooser call still to come, taken from the front; an empty inner list stands for a
// cancelled chooser.
QList<QStringList> g_answers;
QList<CUiSeam::sCall> g_calls;
// Counts chooser calls that found the queue empty; URL calls never raise it.
int g_missing = 0;
bool g_urlsFail = false;
bool g_urlsRun = false;
std::function<bool(QDialog *)> g_dialogHandler;

CUiSeam::sCall makeCall(const char *function, const QString &caption, const QString &dir,
                        const QString &filter, QFileDialog::Options options)
{
    CUiSeam::sCall call;
    call.function = QString::fromLatin1(function);
    call.caption = caption;
    call.dir = dir;
    call.filter = filter;
    call.options = options;
    return call;
}

// Runs the toolkit's file chooser. It opens as a window of its own, centred
// over the window it was asked from: as that window's child it would take
// over the program's style sheets (labels in bordered boxes, clipped buttons).
QStringList runFileDialog(QWidget *parent, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                          const QString &caption, const QString &dir, const QString &filter,
                          QString *selectedFilter, QFileDialog::Options options)
{
    QFileDialog dialog(nullptr, caption, dir, filter);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setOptions(options);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // selectedFilter works both ways: a non-empty value preselects a filter here, and the user's
    // choice is written back only after the dialog is accepted, so a cancel leaves the caller's
    // string as it was.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (parent) {
        const QRect over = parent->window()->frameGeometry();
        // The size must be settled before the move, because the offset is half of it. Over a
        // window 800 by 600 at (100, 100) the centre is (499, 399); a dialog of 400 by 300 has its
        // own centre at (199, 149) and so moves to (300, 250).
        dialog.adjustSize();
        dialog.move(over.center() - dialog.rect().center());
    }
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}
}

void CUiSeam::setScriptedPaths(const QList<QStringList> &answers)
{
    // Replaces whatever was queued but keeps the recorded calls and the missing count; only
    // clear() resets those.
    g_scripted = true;
    g_answers = answers;
}

void CUiSeam::addScriptedPath(const QString &path)
{
    g_scripted = true;
    // An empty path becomes an empty list, not a list holding one empty string, so that
    // pkGetOpenFileNames() also reports a cancel.
    g_answers.append(path.isEmpty() ? QStringList() : QStringList(path));
}

void CUiSeam::clear()
{
    g_scripted = false;
    g_answers.clear();
    g_calls.clear();
    g_missing = 0;
    g_urlsFail = false;
    g_urlsRun = false;
    g_dialogHandler = nullptr;
}

void CUiSeam::setOpenUrlFails(bool fails)
{
    // Matters only while scripting is on and setOpenUrlRuns() is off, since otherwise the real
    // launcher decides the outcome.
    g_urlsFail = fails;
}

void CUiSeam::setOpenUrlRuns(bool runs)
{
    g_urlsRun = runs;
}

void CUiSeam::setDialogHandler(const std::function<bool(QDialog *)> &handler)
{
    g_dialogHandler = handler;
}

bool CUiSeam::handleDialog(QDialog *dialog)
{
    // The handler is tested first because calling an empty std::function throws; with none set the
    // answer is false and the dialog is shown.
    return g_dialogHandler && g_dialogHandler(dialog);
}

bool CUiSeam::isScripted()
{
    return g_scripted;
}

QList<CUiSeam::sCall> CUiSeam::calls()
{
    return g_calls;
}

int CUiSeam::pendingAnswers()
{
    return g_answers.size();
}

int CUiSeam::missingAnswers()
{
    return g_missing;
}

bool CUiSeam::takeAnswer(const sCall &call, QStringList &answer)
{
    // With scripting off nothing is recorded and answer is left alone; the caller shows the real
    // dialog.
    if (!g_scripted)
        return false;
    g_calls.append(call);
    answer.clear();
    // A URL call is recorded but takes nothing from the queue, so opening a link between two
    // choosers does not shift their answers.
    if (call.function == QLatin1String("openUrl"))
        return true;
    if (g_answers.isEmpty()) {
        ++g_missing;
        qWarning("CUiSeam: no scripted answer for \"%s\"; taken as cancelled",
                 qPrintable(call.caption));
        return true;
    }
    answer = g_answers.takeFirst();
    return true;
}

QString pkChooserStartFolder(const QString &folder)
{
    // A path that exists but names a file fails isDir() as well and falls back to the home folder.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}

QString pkGetOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter, QString *selectedFilter,
                          QFileDialog::Options options)
{
    QStringList answer;
    if (CUiSeam::takeAnswer(makeCall("getOpenFileName", caption, dir, filter, options), answer))
        return answer.value(0);
    return runFileDialog(parent, QFileDialog::ExistingFile, QFileDialog::AcceptOpen, caption, dir,
                         filter, selectedFilter, options)
        .value(0);
}

QStringList pkGetOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                               const QString &filter, QString *selectedFilter,
                               QFileDialog::Options options)
{
    QStringList answer;
    if (CUiSeam::takeAnswer(makeCall("getOpenFileNames", caption, dir, filter, options), answer))
        return answer;
    return runFileDialog(parent, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, caption, dir,
                         filter, selectedFilter, options);
}

QString pkGetSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                          const QString &filter, QString *selectedFilter,
                          QFileDialog::Options options)
{
    QStringList answer;
    if (CUiSeam::takeAnswer(makeCall("getSaveFileName", caption, dir, filter, options), answer))
        return answer.value(0);
    return runFileDialog(parent, QFileDialog::AnyFile, QFileDialog::AcceptSave, caption, dir, filter,
                         selectedFilter, options)
        .value(0);
}

QString pkGetExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                               QFileDialog::Options options)
{
    QStringList answer;
    if (CUiSeam::takeAnswer(makeCall("getExistingDirectory", caption, dir, QString(), options),
                            answer))
        return answer.value(0);
    // ShowDirsOnly is added whatever the caller passed, while the recorded call keeps the caller's
    // own options.
    return runFileDialog(parent, QFileDialog::Directory, QFileDialog::AcceptOpen, caption, dir,
                         QString(), nullptr, options | QFileDialog::ShowDirsOnly)
        .value(0);
}

void pkOpenUrl(const QUrl &url, QObject *context, const std::function<void(bool taken)> &done)
{
    // told stays empty when done is empty, so the other overload still sees that nobody wants an
    // answer. Otherwise every outcome but Taken is reported as false.
    std::function<void(CUrlLauncher::Outcome)> told;
    if (done)
        told = [done](CUrlLauncher::Outcome outcome) { done(outcome == CUrlLauncher::Outcome::Taken); };
    pkOpenUrl(url, context, told);
}

void pkOpenUrl(const QUrl &url, QObject *context, const std::function<void(CUrlLauncher::Outcome)> &done)
{
    CUiSeam::sCall call = makeCall("openUrl", QString(), QString(), QString(),
                                   QFileDialog::Options());
    call.url = url;
    QStringList answer;
    // takeAnswer() has to come first in this test: it records the call even when g_urlsRun then
    // sends the URL on to the real launcher.
    if (CUiSeam::takeAnswer(call, answer) && !g_urlsRun) {
        if (done)
            done(g_urlsFail ? CUrlLauncher::Outcome::NoProgram : CUrlLauncher::Outcome::Taken);
        return;
    }
    CUrlLauncher::start(url, context, done);
}

void pkExecDialog(QDialog *dialog)
{
    if (!dialog || CUiSeam::handleDialog(dialog))
        return;
    dialog->exec();
}
