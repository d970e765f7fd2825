/*
 * Lets a test running as root start its own program again under a second account and judge one
 * test function there. program() builds, once per process, a shared copy of the executable, its
 * libraries and resources; reachable() points an environment at that copy, and CAccountProcess
 * drops to the account in the forked child before the program is loaded. runTestFunction() ties
 * these together: it needs a home already made by makeHome(), marks the child through
 * PK_OTHER_ACCOUNT_RUN, which isRunFor() reads there, and searches the output for the pass line.
 */
#include "otheraccount.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testenv.h"

namespace {
// The shared copy of this test program, made by the first call of
// COtherAccount::program() and removed at exit (its hard links only: the
// build keeps its files).
struct SProgramCopy
{
    // Set at the first attempt, whatever comes of it: after a failure program stays empty and
    // later calls return that at once.
    bool tried = false;
    QString program;
    std::unique_ptr<QTemporaryDir> folder;
};

SProgramCopy &programCopy()
{
    static SProgramCopy copy;
    return copy;
}

// The umask can narrow what mkpath creates, hence the explicit chmod. It reaches only the last
// folder of path, so the parents must already be open to the account.
bool makeSharedFolder(const QString &path)
{
    return QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

// Gives source a second name, target, that every account may read (and
// run, when executable): a hard link where the file already lets them,
// otherwise a copy with those rights.
bool shareFile(const QString &source, const QString &target, bool executable)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(target);
    struct stat info;
    if (::stat(from.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // An executable of mode 0750 gives others nothing and is copied as 0755; one of 0755 is
    // linked. A link shares its mode with the build's file, so the chmod below must only ever meet
    // a copy. The copy also serves when linking fails, as it does across file systems.
    const mode_t needed = executable ? (S_IROTH | S_IXOTH) : S_IROTH;
    if ((info.st_mode & needed) == needed && ::link(from.constData(), to.constData()) == 0)
        return true;
    return QFile::copy(source, target) && ::chmod(to.constData(), executable ? 0755 : 0644) == 0;
}

// The folder source, files and subfolders, shared as target.
bool shareTree(const QString &source, const QString &target)
{
    if (!makeSharedFolder(target))
        return false;
    QDirIterator it(source, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The leading slash stays in the remainder: with source /b/Resources, the entry
        // /b/Resources/pkdata/x becomes target plus /pkdata/x.
        const QString copy = target + path.mid(source.size());
        if (!(it.fileInfo().isDir() ? makeSharedFolder(copy) : shareFile(path, copy, false)))
            return false;
    }
    return true;
}

// The libraries below build that this process has loaded (the build's own
// shared libraries, found there through the executable's run path).
QStringList buildLibraries(const QString &build)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> found;
    // The closing slash keeps a sibling such as /b/build2 from matching /b/build.
    const QString prefix = build + QLatin1Char('/');
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The path is the last column of a map line, after a blank; anonymous mappings have none.
        // One library is usually mapped in several pieces, which the set folds into one entry.
        const int slash = line.indexOf(" /");
        if (slash < 0)
            continue;
        const QString path = QFile::decodeName(line.mid(slash + 1).trimmed());
        if (path.startsWith(prefix) && QFileInfo(path).fileName().contains(QLatin1String(".so")))
            found.insert(path);
    }
    return found.values();
}
} // namespace

QString COtherAccount::cannotGiveFiles()
{
    return ::geteuid() == 0 ? QString() : QStringLiteral("files of another account are made with chown, which takes root");
}

QString COtherAccount::unavailable()
{
    if (::geteuid() != 0)
        return QStringLiteral("acting as another account takes root");
    struct stat shared;
    // The sticky bit and all nine permission bits must be set: 0777 is refused just like 1755.
    if (::stat("/tmp", &shared) != 0 || !S_ISDIR(shared.st_mode) || (shared.st_mode & 01777) != 01777)
        return QStringLiteral("no shared temporary folder (/tmp with the sticky bit) that another account reaches");
    // Comes last because the first call does the linking and copying.
    if (program().isEmpty())
        return QStringLiteral("this test program could not be put in a shared folder below /tmp, where another "
                              "account reaches it");
    return QString();
}

QString COtherAccount::program()
{
    SProgramCopy &copy = programCopy();
    if (copy.tried)
        return copy.program;
    copy.tried = true;
    // Stays local until everything is in place: an early return destroys it and removes a
    // half-made copy with it.
    std::unique_ptr<QTemporaryDir> folder = sharedFolder(QStringLiteral("pkaccount-program"));
    if (!folder)
        return QString();
    // The layout of the build (and of an installed program): bin/ beside
    // Resources/pkdata/, which the program finds from its own path.
    const QString root = folder->path();
    const QString executable = QCoreApplication::applicationFilePath();
    // With the executable in /b/bin this is /b, the root from which the libraries and Resources
    // are found.
    const QString build = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    const QString program = root + QStringLiteral("/bin/") + QFileInfo(executable).fileName();
    bool made = makeSharedFolder(root + QStringLiteral("/bin")) && makeSharedFolder(root + QStringLiteral("/lib"))
                && shareFile(executable, program, true);
    // Libraries from different subfolders land side by side in lib, the one folder reachable()
    // adds to the search path. Two with the same file name would collide and fail the whole copy.
    for (const QString &library : buildLibraries(build)) {
        made = made && shareFile(library, root + QStringLiteral("/lib/") + QFileInfo(library).fileName(), true);
    }
    const QString resources = build + QStringLiteral("/Resources");
    if (made && QFileInfo(resources).isDir())
        made = shareTree(resources, root + QStringLiteral("/Resources"));
    if (!made)
        return QString();
    copy.folder = std::move(folder);
    copy.program = program;
    return program;
}

QProcessEnvironment COtherAccount::reachable(const QProcessEnvironment &given)
{
    QProcessEnvironment environment = given;
    const QString program = COtherAccount::program();
    if (program.isEmpty())
        return environment;
    const QString root = QDir::cleanPath(QFileInfo(program).absolutePath() + QStringLiteral("/.."));
    const QString libraries = root + QStringLiteral("/lib");
    const QString paths = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    // An environment that already went through here has the folder in front and is left alone. An
    // empty value gets no colon, because the loader reads an empty entry as the current directory.
    if (paths.section(QLatin1Char(':'), 0, 0) != libraries)
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                           paths.isEmpty() ? libraries : libraries + QLatin1Char(':') + paths);
    // The sanitizers read their suppressions when they report, long after
    // the program became the account.
    const QString suppressions = QStringLiteral("suppressions=");
    for (const char *variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString name = QString::fromLatin1(variable);
        if (!environment.contains(name))
            continue;
        QStringList options = environment.value(name).split(QLatin1Char(':'));
        for (QString &option : options) {
            // Options that already point into the shared copy stay as they are, so this step can
            // be repeated too.
            if (!option.startsWith(suppressions) || option.startsWith(suppressions + root + QLatin1Char('/')))
                continue;
            const QString file = option.mid(suppressions.size());
            // For LSAN_OPTIONS, suppressions=/b/leaks.supp leads to
            // sanitizer/lsan_options-leaks.supp; the variable's name keeps equally named files of
            // two sanitizers apart.
            const QString shared = root + QStringLiteral("/sanitizer/") + name.toLower() + QLatin1Char('-')
                                   + QFileInfo(file).fileName();
            // A file shared by an earlier call is reused, since QFile::copy refuses an existing
            // target. When sharing fails, the option keeps its old path.
            if (QFileInfo::exists(shared)
                || (makeSharedFolder(root + QStringLiteral("/sanitizer")) && QFile::copy(file, shared)
                    && ::chmod(QFile::encodeName(shared).constData(), 0644) == 0))
                option = suppressions + shared;
        }
        environment.insert(name, options.join(QLatin1Char(':')));
    }
    return environment;
}

std::unique_ptr<QTemporaryDir> COtherAccount::sharedFolder(const QString &stem)
{
    std::unique_ptr<QTemporaryDir> folder(new QTemporaryDir(QStringLiteral("/tmp/") + stem + QStringLiteral("-XXXXXX")));
    // QTemporaryDir creates its folder with mode 0700, which would shut the account out.
    if (!folder->isValid() || ::chmod(QFile::encodeName(folder->path()).constData(), 0755) != 0)
        return nullptr;
    return folder;
}

bool COtherAccount::give(const QString &path, uint mode, bool toOther)
{
    const QByteArray name = QFile::encodeName(path);
    // The number serves as user and group alike: 4242 for both, or 0 for both.
    const uid_t owner = toOther ? uid_t(kUid) : 0;
    // The mode comes second because a change of owner can clear the set-user-ID and set-group-ID
    // bits.
    return ::lchown(name.constData(), owner, gid_t(owner)) == 0 && ::chmod(name.constData(), mode_t(mode)) == 0;
}

bool COtherAccount::makeHome(const QString &home)
{
    // The empty entry is home itself. This process creates the folders, so each has to be handed
    // over separately; owning home alone would not let the account write in the others.
    for (const QString &sub : {QString(), QStringLiteral("/tmp"), QStringLiteral("/runtime"), QStringLiteral("/data")}) {
        if (!QDir().mkpath(home + sub) || !give(home + sub, 0700))
            return false;
    }
    return true;
}

QProcessEnvironment COtherAccount::environment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // Unset, these fall back to folders below HOME; inherited values could lead the account into
    // the folders of whoever runs the tests.
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

QString COtherAccount::runTestFunction(const QString &function, const QString &home,
                                       const QProcessEnvironment &extra)
{
    QProcessEnvironment environment = COtherAccount::environment(home);
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    // Inserted after extra, so that a variable there cannot replace the mark.
    environment.insert(QStringLiteral("PK_OTHER_ACCOUNT_RUN"), function);
    CAccountProcess process;
    process.setAccount(kUid);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(home);
    process.startTestProgram({function});
    if (!process.waitForStarted(kPkEventCeilingMs))
        return QStringLiteral("did not start: ") + process.errorString();
    // A whole test function of a second program: long work.
    if (!process.waitForFinished(pkWorkCeilingMs())) {
        process.kill();
        // Collects the killed child, so that readAll() below gets the output it left behind.
        process.waitForFinished(kPkEventCeilingMs);
        return QStringLiteral("did not end: ") + QString::fromUtf8(process.readAll());
    }
    const QString said = QString::fromUtf8(process.readAll());
    // Exit code 0 alone does not prove a pass, since a skipped function ends with it too. The
    // parentheses must be empty, so the line of a data row, such as f(row), does not count.
    const QRegularExpression passed(QStringLiteral("^PASS   : \\S+::") + QRegularExpression::escape(function)
                                        + QStringLiteral("\\(\\)"),
                                    QRegularExpression::MultilineOption);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 && passed.match(said).hasMatch())
        return QString();
    return said;
}

bool COtherAccount::isRunFor(const char *function)
{
    // Without the variable the value is empty and matches no function name, so a normal run takes
    // the other branch.
    return qEnvironmentVariable("PK_OTHER_ACCOUNT_RUN") == QLatin1String(function);
}

QString CAccountProcess::testProgram() const
{
    return hasAccount() ? COtherAccount::program() : QCoreApplication::applicationFilePath();
}

void CAccountProcess::startTestProgram(const QStringList &arguments)
{
    if (hasAccount()) {
        const QProcessEnvironment given = processEnvironment();
        // An empty QProcess environment means that the child inherits this process's own. Adding
        // the library path to it would leave the child with little else, so the system environment
        // is filled in first.
        setProcessEnvironment(
            COtherAccount::reachable(given.isEmpty() ? QProcessEnvironment::systemEnvironment() : given));
    }
    start(testProgram(), arguments);
}

void CAccountProcess::setupChildProcess()
{
    if (m_uid < 0)
        return;
    // Between the fork and the program: system calls only.
    const uid_t uid = uid_t(m_uid);
    // The order matters: once setuid has given up root, the groups can no longer be changed.
    // Clearing the supplementary groups keeps root's memberships from opening files to the
    // account. On failure the child ends instead of running the program as root, and by _exit,
    // because exit would run the static destructors inherited from the parent and delete the
    // shared copy.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(uid)) != 0 || ::setuid(uid) != 0)
        ::_exit(126);
}
