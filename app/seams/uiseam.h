#ifndef UISEAM_H
#define UISEAM_H

#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "seams/urllauncher.h"

class QDialog;
class QObject;
class QWidget;

// File and folder choosers and the desktop's URL opener. The program calls
// these instead of QFileDialog and QDesktopServices, so that tests can answer
// the choosers and see what would have been opened.
QString pkGetOpenFileName(QWidget *parent = nullptr, const QString &caption = QString(),
                          const QString &dir = QString(), const QString &filter = QString(),
                          QString *selectedFilter = nullptr,
                          QFileDialog::Options options = QFileDialog::Options());
QStringList pkGetOpenFileNames(QWidget *parent = nullptr, const QString &caption = QString(),
                               const QString &dir = QString(),
                               const QString &filter = QString(),
                               QString *selectedFilter = nullptr,
                               QFileDialog::Options options = QFileDialog::Options());
QString pkGetSaveFileName(QWidget *parent = nullptr, const QString &caption = QString(),
                          const QString &dir = QString(), const QString &filter = QString(),
                          QString *selectedFilter = nullptr,
                          QFileDialog::Options options = QFileDialog::Options());
QString pkGetExistingDirectory(QWidget *parent = nullptr, const QString &caption = QString(),
                               const QString &dir = QString(),
                               QFileDialog::Options options = QFileDialog::ShowDirsOnly);
// Where a chooser starts: folder when it exists, else the user's home (an
// empty or missing folder would start in the program's working folder).
QString pkChooserStartFolder(const QString &folder);
// Hands a web page, a mail link or a local file to the desktop's program for
// it (CUrlLauncher). done, when given, learns whether a program took it:
// later, through the event loop (at once while scripting), and not at all
// when a given context is gone by then.
void pkOpenUrl(const QUrl &url, QObject *context = nullptr,
               const std::function<void(bool taken)> &done = std::function<void(bool)>());
// The same, done learning how the hand-off ended.
void pkOpenUrl(const QUrl &url, QObject *context, const std::function<void(CUrlLauncher::Outcome)> &done);
// Runs one of the program's own modal windows (choosers, managers) as
// QDialog::exec() does. The window's content keeps the result the opener
// reads; a window a test handler took over is not shown and keeps the result
// it was constructed with, unless the handler set another one.
void pkExecDialog(QDialog *dialog);

// Test hook of the functions above.
//
// setScriptedPaths() turns scripting on: no chooser is shown; each chooser
// call takes the next answer from the queue (a list of chosen paths; an empty
// list is a cancelled chooser). The single-path choosers return the first
// path. With the queue empty a chooser answers as cancelled and is counted in
// missingAnswers(). While scripting is on pkOpenUrl opens nothing and answers
// at once that a program took the address (that there is none after
// setOpenUrlFails(true));
// after setOpenUrlRuns(true) it hands the address to the real launcher (a
// test puts its own "xdg-open" first on the search path). Every call is
// recorded in calls() while scripting is on.
// clear() turns scripting off and forgets everything.
class CUiSeam
{
public:
    struct sCall
    {
        // "getOpenFileName", "getOpenFileNames", "getSaveFileName",
        // "getExistingDirectory" or "openUrl".
        QString function;
        QString caption;
        QString dir;
        QString filter;
        QFileDialog::Options options;
        QUrl url;
    };

    static void setScriptedPaths(const QList<QStringList> &answers);
    // The windows run through pkExecDialog go to this handler first; it
    // returns true when it took the window over (then it is not shown).
    // An empty handler (the default, and after clear()) shows every window.
    static void setDialogHandler(const std::function<bool(QDialog *)> &handler);
    static bool handleDialog(QDialog *dialog);
    static void addScriptedPath(const QString &path);
    static void setOpenUrlFails(bool fails);
    static void setOpenUrlRuns(bool runs);
    static void clear();
    static bool isScripted();
    static QList<sCall> calls();
    static int pendingAnswers();
    static int missingAnswers();

    // Used by the pk functions: records the call and, when scripting, gives
    // the answer (true) or leaves the real dialog to the caller (false).
    static bool takeAnswer(const sCall &call, QStringList &answer);
};

#endif // UISEAM_H
