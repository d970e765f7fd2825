#ifndef OTHERACCOUNT_H
#define OTHERACCOUNT_H

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Another account for the tests of files several accounts meet (a shared
// folder of collections, a picture folder others write in): processes that
// become the account before they run, folders it owns, and a folder below
// /tmp every account reaches. It takes root (the tests run as root there)
// and a shared temporary folder; elsewhere unavailable() says why and the
// test skips. The account's processes run this test program from a shared
// copy (program()), since the build may lie in a folder only this account
// enters; every test that acts as the account starts it that way.
class COtherAccount
{
public:
    static const uint kUid = 4242;

    // Why no process can run as the other account here; empty when one can.
    static QString unavailable();
    // Why this process cannot give a file to another account (chown takes
    // root); empty when it can.
    static QString cannotGiveFiles();
    // This test program where the account reaches it: its executable, the
    // libraries of the build it loads and the program data beside it, linked
    // (or copied) once per process into a shared folder that goes at exit.
    // Empty when that cannot be made.
    static QString program();
    // environment for a program of the account started from program(): the
    // copy's libraries first, and the files the sanitizers read
    // (suppressions) as shared copies.
    static QProcessEnvironment reachable(const QProcessEnvironment &environment);
    // A new folder below /tmp that every account may enter (0755), removed
    // with the object.
    static std::unique_ptr<QTemporaryDir> sharedFolder(const QString &stem);
    // path (a file or folder) gets the owner (kUid, or root with
    // toOther false) and the mode; false when it cannot.
    static bool give(const QString &path, uint mode, bool toOther = true);
    // A home for a program of the account: the folder with its temporary
    // and runtime folders, all owned by it; false when they cannot be made.
    static bool makeHome(const QString &home);
    // The environment of a program of the account whose home makeHome made.
    static QProcessEnvironment environment(const QString &home);
    // Runs the test function of this test program as the account, its home
    // in home, with the variables of extra added and PK_OTHER_ACCOUNT_RUN
    // set to the function's name; empty when it passed, else what it said.
    static QString runTestFunction(const QString &function, const QString &home,
                                   const QProcessEnvironment &extra = QProcessEnvironment());
    // In a test function: whether this process runs it for runTestFunction.
    static bool isRunFor(const char *function);
};

// A process whose program runs as another account (its user and group ids
// set between the fork and the start of the program).
class CAccountProcess : public QProcess
{
public:
    void setAccount(uint uid) { m_uid = qint64(uid); }
    bool hasAccount() const { return m_uid >= 0; }
    // This test program as this process runs it: the account's shared copy
    // (COtherAccount::program) when an account is set, else the program
    // itself.
    QString testProgram() const;
    // Starts this test program with arguments (the environment, when an
    // account is set, made reachable for it).
    void startTestProgram(const QStringList &arguments);

protected:
    void setupChildProcess() override;

private:
    qint64 m_uid = -1;
};

// Skips the test function (or row) when this process cannot give a file to
// another account, saying why.
#define PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN()                                  \
    do {                                                                   \
        const QString pkCannotGive = COtherAccount::cannotGiveFiles();     \
        if (!pkCannotGive.isEmpty())                                       \
            QSKIP(qPrintable(pkCannotGive));                               \
    } while (false)

#endif // OTHERACCOUNT_H
