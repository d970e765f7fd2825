#ifndef COLLECTIONCHILD_H
#define COLLECTIONCHILD_H

#include <QProcess>
#include <QString>

#include "otheraccount.h"

// A second running program for the tests of two programs with one
// collection or one picture folder: the test executable started again (with
// this one's per-user data folder, as a program of the same user), which
// opens a collection in a real main window (answering "Yes" when told the
// collection is open elsewhere), optionally changes it (every item's title
// gets a mark, and item 0 a new picture, written into the picture folder at
// once), says "ready <picture file name>" and waits for commands, one a
// line, until "quit":
//   "save"     saves, answering Yes to every question; says "saved",
//              "canceled" or "failed"
//   "save no"  the same, answering No
//   "autosave" marks the collection changed and runs the auto-save's round
//              (which asks nothing); says "saved" or "not saved"
//   "save-stopped" a save that says "stopped" and stands still once its
//              file is in place, before its folder sync and clean-up, until
//              killed
//   "drop N"   empties item N's picture list (the change is unsaved); says
//              "dropped"
//   "asked"    says "asked " + the first lines of the boxes shown since the
//              start or the last save, joined by " | "
//   "token"    says "token " + the child's run token
//   "lock"     says "held" when the child holds the collection's lock,
//              otherwise "not held"
//   "parts"    reserves what a program at work has beside the collection:
//              an export's part (for "export.pdf") and a save's temporary
//              file; says "parts <part name> <temporary file name>" (both
//              left there when the child ends, as a stop leaves them)
//   "cover N"  gives item N a new picture of its own as its only one
//              (written into the picture folder at once, unsaved); says
//              "covered <picture file name>"
//   "reopen"   opens the collection again (reading what is on disk now,
//              answering "Yes" when told it is open elsewhere); says
//              "reopened" or "cannot open"
//   "check"    says "shows" + " <item>:<picture file name>" for each
//              picture an item names, then " missing:<name>" for each of
//              those that is not in the picture folder
//   "pane"     shows every item in the item pane and says "pane", then
//              " | " and each picture the pane does not show as the file on
//              disk is (see pkPanePictureFaults)
//   "no-retry" stops trying to take the collection's lock (a program that
//              opened it anyway and stays without it); says "held" or
//              "not held"
//   "saveas F" saves the open collection as the collection file F (every
//              question answered Yes); says "saved as" or "failed"
//   "bytes N"  says "bytes " + the MD5 (hex) of the file item N's first picture is read from,
//              or "bytes none"
//   "said"     says "said " + the status line's messages, oldest first,
//              joined by " | "
// The collection needs a picture list as its second field.
class CCollectionChild
{
public:
    CCollectionChild() = default;
    ~CCollectionChild();
    CCollectionChild(const CCollectionChild &) = delete;
    CCollectionChild &operator=(const CCollectionChild &) = delete;

    // Starts the child for collection; an empty mark leaves it unchanged.
    // scratch is a folder for the child's own home. dataHome, when given,
    // is the child's per-user data folder (a program of another account, or
    // of another machine with the same documents folder: its run records
    // are its own); by default it shares this one's. With ownPidSpace the
    // child runs in a process-id namespace of its own (as a sandboxed or
    // container start does): its process id means nothing here. The
    // environment variable PK_TEST_CHILD_START, when set here, is the
    // process start the child's run token is made from (two programs that
    // started in the same clock tick).
    bool start(const QString &collection, const QString &mark, const QString &scratch,
               const QString &dataHome = QString(), bool ownPidSpace = false);
    // Before start: the child runs as the account uid (see COtherAccount);
    // scratch and dataHome must then be its own (COtherAccount::makeHome
    // makes them: its home's "tmp" and "data").
    void setAccount(uint uid) { m_process.setAccount(uid); }
    // Whether this machine lets a test start a program in a process-id
    // namespace of its own (it takes the rights to make one).
    static bool canUseOwnPidSpace();
    // Waits until the child is ready; false when it ended or said otherwise.
    bool waitReady();
    QString picture() const { return m_picture; }
    // Sends one command line.
    void send(const QByteArray &command);
    // The next line the child says (empty when it ended first).
    QByteArray nextLine();
    // Waits for the child to end.
    bool finish();
    // Stops the child dead (SIGKILL), as a crash would.
    void kill();
    // The child's process id here (in its own process-id namespace: that
    // of the program that started it, whose end ends the child).
    qint64 pid() const { return m_process.processId(); }

    // In main(), before the tests run: true when this process is such a
    // child; then exitCode is what main returns.
    static bool runIfChild(int *exitCode);

private:
    CAccountProcess m_process;
    QString m_picture;
};

class CVuzerized;

// What opening file asks in window while another program has it open (the
// question answered No, so window keeps its collection): the oracle of the
// commands that must ask the open's question. Empty unless exactly one box
// asked and it says the collection is open in another program.
QString pkOpenQuestion(CVuzerized *window, const QString &file);
// That question as a command that puts another pair in the collection's
// place asks it: about replacing it, not opening it, with what each answer
// does to whose pictures (pkReplaceAnswers) before the question.
QString pkReplaceQuestion(const QString &openQuestion);
QString pkReplaceAnswers();

// Shows each item of window's collection in its item pane (waiting, with
// the ceiling, until the pane has every picture's cache file) and returns
// each picture the page does not show as the picture file on disk looks:
// "<item>:<picture file name> <why>". The pictures must be plain colours.
QStringList pkPanePictureFaults(CVuzerized *window);

// The main of a test program whose cases start copies of it as second
// programs: such a copy runs its part and ends before any case runs.
#define PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestObject)             \
    int main(int argc, char *argv[])                               \
    {                                                              \
        pkPrepareTestEnvironment();                                \
        QApplication app(argc, argv);                              \
        pkFinishTestEnvironment();                                 \
        int exitCode = 0;                                          \
        if (CCollectionChild::runIfChild(&exitCode))               \
            return exitCode;                                       \
        TestObject tc;                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                 \
        return QTest::qExec(&tc, argc, argv);                      \
    }

#endif // COLLECTIONCHILD_H
