// What lies beside a collection when another collection is put in its place
// ("Save as" over it, "Save Template", a restore): what earlier versions of
// the program left there is told once and changed by nothing; files another
// account planted there (the hidden names earlier versions gave a swap, an
// empty hidden folder under such a name, the collection's lock file held by
// another program, a pipe under the save lock's name) change nothing of
// what the commands do and keep none of them from working; a hard-link
// snapshot of the folder stays as it was; a picture with the same bytes
// under the same number is shared, not copied; a template takes along the
// pictures its default values name; a source picture swapped for a link
// while the copy is being made brings nothing of the link's target.
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "collection/collectionlock.h"
#include "collection/collectionpaths.h"
#include "heldsavelock.h"
#include "collection/collectionsavelock.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "infoboxshot.h"
#include "itemcommandsfixture.h"
#include "mainwindow/statuswidget.h"
#include "otheraccount.h"
#include "seams/modaldriver.h"
#include "taggedcollections.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer A;

// The account that plants files.
const uid_t kOtherAccount = 4242;

bool chownPath(const QString &path)
{
    return ::lchown(QFile::encodeName(path).constData(), kOtherAccount, kOtherAccount) == 0;
}

// Holds the opening of a new file in a folder until the test has acted: the
// kernel's open permission events (fanotify) make the opening call wait for
// an answer, which a thread of this object gives. The first open of a file
// whose name matches and that the folder did not hold when the gate was made
// runs atFirst (on the gate's thread, the opener waiting meanwhile) before it
// is let through; every other open goes through at once. This makes "between
// two steps of the program" an event the test controls, with no seam in the
// program and no timing. It takes the right to watch a file system (root);
// elsewhere unavailable() says why and the test skips. atFirst must not open
// anything in the folder (it would wait on itself).
class COpenGate
{
public:
    COpenGate(const QString &folder, const QString &namePattern, const std::function<void(const QString &)> &atFirst);
    ~COpenGate();
    COpenGate(const COpenGate &) = delete;
    COpenGate &operator=(const COpenGate &) = delete;

    // Why the gate does not work here; empty when it does.
    QString unavailable() const { return m_unavailable; }
    // Whether atFirst ran.
    bool fired() const { return m_fired; }

private:
    void run();

    QString m_folder;
    QString m_pattern;
    QSet<QString> m_before;
    std::function<void(const QString &)> m_atFirst;
    QString m_unavailable;
    int m_fan = -1;
    int m_stop = -1;
    std::atomic<bool> m_fired{false};
    std::thread m_thread;
};

COpenGate::COpenGate(const QString &folder, const QString &namePattern,
                     const std::function<void(const QString &)> &atFirst)
    : m_folder(QFileInfo(folder).canonicalFilePath()), m_pattern(namePattern), m_atFirst(atFirst)
{
    // The names the folder holds now are not new (listed before the watch:
    // the gate's own thread opens nothing there).
    const QStringList before = QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    m_before = QSet<QString>(before.begin(), before.end());
    m_fan = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE | O_CLOEXEC);
    if (m_fan < 0) {
        m_unavailable = QStringLiteral("no open permission events here (fanotify: %1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    if (::fanotify_mark(m_fan, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                        QFile::encodeName(m_folder).constData())
        != 0) {
        m_unavailable = QStringLiteral("the folder cannot be watched (fanotify: %1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_fan);
        m_fan = -1;
        return;
    }
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0) {
        m_unavailable = QStringLiteral("no event descriptor");
        ::close(m_fan);
        m_fan = -1;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

COpenGate::~COpenGate()
{
    if (m_thread.joinable()) {
        const quint64 one = 1;
        if (::write(m_stop, &one, sizeof one) != ssize_t(sizeof one))
            ::abort();
        m_thread.join();
    }
    if (m_stop >= 0)
        ::close(m_stop);
    if (m_fan >= 0)
        ::close(m_fan);
}

void COpenGate::run()
{
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(m_pattern));
    alignas(struct fanotify_event_metadata) char buffer[4096];
    for (;;) {
        struct pollfd fds[2] = {{m_fan, POLLIN, 0}, {m_stop, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        const ssize_t got = ::read(m_fan, buffer, sizeof buffer);
        if (got <= 0)
            continue;
        ssize_t left = got;
        for (auto *event = reinterpret_cast<struct fanotify_event_metadata *>(buffer); FAN_EVENT_OK(event, left);
             event = FAN_EVENT_NEXT(event, left)) {
            if (event->fd < 0)
                continue;
            if (event->mask & FAN_OPEN_PERM) {
                char target[4096];
                const QByteArray link = "/proc/self/fd/" + QByteArray::number(event->fd);
                const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
                const QString opened = length > 0 ? QFile::decodeName(QByteArray(target, int(length))) : QString();
                const QString name = QFileInfo(opened).fileName();
                if (!m_fired && QFileInfo(opened).path() == m_folder && !m_before.contains(name)
                    && pattern.match(name).hasMatch()) {
                    m_fired = true;
                    m_atFirst(opened);
                }
                struct fanotify_response response = {event->fd, FAN_ALLOW};
                if (::write(m_fan, &response, sizeof response) != ssize_t(sizeof response))
                    ::abort();
            }
            ::close(event->fd);
        }
    }
}

// The picture files of a folder, by name.
QStringList picturesIn(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        quint32 id = 0;
        if (CStorage::pictureIdOfName(name, &id))
            names << name;
    }
    return names;
}
} // namespace

class TestPlacementInputs : public QObject
{
    Q_OBJECT
    F f;
    std::unique_ptr<QTemporaryDir> m_out;

    QString out(const QString &relative) const { return m_out->filePath(relative); }
    QString source() const { return out(QStringLiteral("c/Veruz.qvd")); }
    QString books() const { return out(QStringLiteral("x/Books/Books.qvd")); }
    QString backup() const { return out(QStringLiteral("backups/Books.qvd0/Books.qvd")); }

    void openHere(const QString &file)
    {
        f.data()->fileName = QFileInfo(file).fileName();
        f.data()->folder = QFileInfo(file).absolutePath();
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(file).fileName());
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
    }

    void writeCollections()
    {
        QVERIFY(writeTaggedCollection(source(), QStringLiteral("Veruz"), QStringLiteral("5e1f"), 2,
                                      QStringLiteral("source"), true));
        QVERIFY(writeTaggedCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3, QStringLiteral("books")));
        QVERIFY(writeTaggedCollection(backup(), QStringLiteral("Backup"), QStringLiteral("b00c"), 2,
                                      QStringLiteral("backup")));
    }

    // Save, a restore over Books (open here), Save as over it and a Save
    // Template over it, each answered Yes, each done; Books whole after each.
    void everyCommandWorksOnBooks()
    {
        // Open anyway where another program holds the collection's lock.
        CInfoDlgWin::setScriptedAnswers({A(0)});
        openHere(books());
        f.c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        QVERIFY(f.c()->OnSaveDoc());
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Books"), 3, QStringLiteral("books")), QString());

        f.c()->m_settings->knownCollections = QStringList{books()};
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        QCOMPARE(CVuzerized::restoreBackup(f.data(), backup()), 0);
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Backup"), 2, QStringLiteral("backup")), QString());

        openHere(source());
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        QVERIFY(f.c()->saveCopy(books(), false));
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Veruz New"), 2, QStringLiteral("source")), QString());
        QCOMPARE(taggedCollectionFault(books() + QStringLiteral(".000"), QStringLiteral("Backup"), 2,
                                       QStringLiteral("backup")),
                 QString());

        openHere(source());
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        QVERIFY(f.c()->saveCopy(books(), true));
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Veruz Template"), 0, QStringLiteral("source")),
                 QString());
    }

private slots:
    void init()
    {
        m_out.reset(new QTemporaryDir);
        QVERIFY(m_out->isValid());
        f.setUp();
    }
    void cleanup()
    {
        f.tearDown();
        m_out.reset();
    }

    // The box that tells them is drawn with its message and closes with Ok.
    void earlierLeftoversBoxIsDrawn()
    {
        writeCollections();
        const QString folder = out(QStringLiteral("x/Books"));
        const QString aside = folder + QStringLiteral("/.Books~swap-123-456-00aa11bb22cc33dd44ee55ff-1-old");
        QVERIFY(writeFile(aside + QStringLiteral("/img00000001.jpg"), "own picture"));
        QVERIFY(writeFile(folder + QStringLiteral("/Books/.pkkept"), "kept img00000003.jpg\n"));
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        driver.act([&box](QWidget *w) { box = pkShootInfoBox(w, QStringLiteral("earlier-leftovers.png")); },
                   QStringLiteral("Message"))
            .click(QStringLiteral("Ok"), QStringLiteral("Message"));
        driver.start(pkWorkCeilingMs());
        openHere(books());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1Char('\n'))));
        QVERIFY(driver.done());
        QVERIFY(box.drawn);
        QVERIFY2(box.text.startsWith(QStringLiteral("An earlier version of this program left these beside the "
                                                    "collection:")),
                 qPrintable(box.text));
        QVERIFY(box.text.contains(QDir::toNativeSeparators(aside)));
    }

    // What earlier versions left beside a collection is told at its first
    // open, with what each holds, and changed in nothing; the next opens,
    // also from a new start, say nothing of it again.
    void earlierLeftoversAreToldOnce()
    {
        writeCollections();
        const QString folder = out(QStringLiteral("x/Books"));
        const QString aside = folder + QStringLiteral("/.Books~swap-123-456-00aa11bb22cc33dd44ee55ff-1-old");
        QVERIFY(writeFile(aside + QStringLiteral("/img00000001.jpg"), "own picture"));
        QVERIFY(writeFile(aside + QStringLiteral("/img00000002.jpg"), "own picture"));
        const QString record = folder + QStringLiteral("/.Books~swap-123-456-00aa11bb22cc33dd44ee55ff-1.swap");
        QVERIFY(writeFile(record, "target /somewhere\n"));
        const QString kept = folder + QStringLiteral("/.Books~kept-123-456-00aa11bb22cc33dd44ee55ff-2");
        QVERIFY(writeFile(kept + QStringLiteral("/img00000003.jpg"), "kept picture"));
        const QString note = folder + QStringLiteral("/Books/.pkkept");
        QVERIFY(writeFile(note, "kept img00000003.jpg\n"));
        // Another collection's leftovers beside it are not Books's.
        QVERIFY(writeFile(folder + QStringLiteral("/.Other~swap-1-2-00aa11bb22cc33dd44ee55ff-1.swap"), "x"));
        const QMap<QString, QByteArray> before = pkFilesBelow(folder);

        openHere(books());
        const QStringList asked = askedTexts();
        QCOMPARE(asked.size(), 1);
        const QString told = asked.first();
        QVERIFY2(told.startsWith(QStringLiteral("Message: An earlier version of this program left these beside the "
                                                "collection:")),
                 qPrintable(told));
        for (const QString &path : {aside, record, kept, note})
            QVERIFY2(told.contains(QDir::toNativeSeparators(path)), qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral(".Other~swap-")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("a folder of 2 files, 2 of them pictures")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("a note of the pictures kept for other programs")), qPrintable(told));
        QCOMPARE(pkFilesBelow(folder), before);

        f.c()->OnOpenDoc(true);
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
        QCOMPARE(askedTexts(), asked);
        // A new start of the program keeps what it told.
        f.tearDown();
        f.setUp();
        openHere(books());
        QCOMPARE(askedTexts(), QStringList());
        // Nothing of them changed, and Books works as ever.
        QCOMPARE(pkFilesBelow(folder), before);
        everyCommandWorksOnBooks();
        for (const QString &path : {aside, record, kept, note})
            QVERIFY(QFileInfo::exists(path));
    }

    void plantedFilesChangeNothing_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("an earlier version's swap record") << "record";
        QTest::newRow("an empty hidden folder under a swap's name") << "hidden folder";
        QTest::newRow("the collection's lock file, held") << "held lock";
        QTest::newRow("a pipe under the save lock's name") << "pipe";
        QTest::newRow("the number note, another account's") << "number note";
        QTest::newRow("the number note, another account's, at the last number but one") << "high number note";
    }
    // Another account that may add files to a shared (sticky) folder plants
    // one beside Books: every command still works on Books, with Books
    // whole after it, and the planted file is as it was.
    void plantedFilesChangeNothing()
    {
        QFETCH(QString, planted);
        PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
        writeCollections();
        const QString folder = out(QStringLiteral("x/Books"));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 01777) == 0);
        QString path;
        QProcess holder;
        if (planted == QLatin1String("record")) {
            path = folder + QStringLiteral("/.Books~swap-1-2-00aa11bb22cc33dd44ee55ff-7.swap");
            QVERIFY(writeFile(path, "target " + books().toUtf8() + "\nold " + folder.toUtf8() + "/Books\n"));
        } else if (planted == QLatin1String("hidden folder")) {
            path = folder + QStringLiteral("/.Books~swap-1-2-00aa11bb22cc33dd44ee55ff-7-old");
            QVERIFY(QDir().mkpath(path));
        } else if (planted == QLatin1String("held lock")) {
            path = CCollectionLock::lockPath(books());
            QVERIFY(writeFile(path, "1\nother\nhost\n"));
            // Another program holds the lock on it for as long as the case runs.
            holder.start(QStringLiteral("flock"), {path, QStringLiteral("sleep"), QStringLiteral("3600")});
            QVERIFY(holder.waitForStarted());
            const auto heldElsewhere = [&path] {
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
                const bool held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
                if (fd >= 0)
                    ::close(fd);
                return held;
            };
            PK_TRY_VERIFY(heldElsewhere());
        } else if (planted == QLatin1String("pipe")) {
            path = folder + QStringLiteral("/.pksave-lock");
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        } else {
            path = folder + QStringLiteral("/Books/.pknumbers");
            QVERIFY(writeFile(path, planted == QLatin1String("high number note") ? "last-given 7ffffffe\n"
                                                                                   : "last-given 00000001\n"));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0600) == 0);
        }
        QVERIFY(chownPath(path));
        const QByteArray plantedBytes = QFileInfo(path).isFile() && !planted.endsWith(QLatin1String("number note"))
                                            ? readFile(path)
                                            : QByteArray();

        everyCommandWorksOnBooks();
        // What was planted is as it was (the number note may only grow).
        QVERIFY(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        if (!planted.endsWith(QLatin1String("number note")))
            QCOMPARE(st.st_uid, kOtherAccount);
        if (!plantedBytes.isEmpty())
            QCOMPARE(readFile(path), plantedBytes);
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(kPkEventCeilingMs);
        }
    }

    void heldSaveLockHoldsNoCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("othersLockFile");
        for (const char *command : {"save", "save, answered no", "auto-save", "save as", "restore"}) {
            QTest::newRow(command) << command << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, the lock file another account's").arg(command)))
                << command << true;
        }
    }
    // Another program holds the save lock of Books's folder from a
    // descriptor open only for reading (as "flock -x" does) and never lets
    // go; the lock file is this account's, or one another account made in
    // the shared folder that everyone may read. Save, Save as over Books and
    // a restore over it ask, after a few seconds, whether to go on without
    // the lock, and do so when told yes (No cancels the save, which changes
    // nothing); auto-save skips one round and says so, and goes on without
    // the lock at the next. Nothing else is asked.
    void heldSaveLockHoldsNoCommand()
    {
        QFETCH(QString, command);
        QFETCH(bool, othersLockFile);
        if (othersLockFile)
            PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
        writeCollections();
        const QString lock = CCollectionSaveLock::lockPath(books());
        if (othersLockFile) {
            QVERIFY(::chmod(QFile::encodeName(out(QStringLiteral("x/Books"))).constData(), 01777) == 0);
            QVERIFY(writeFile(lock, QByteArray()));
            QVERIFY(::chmod(QFile::encodeName(lock).constData(), 0644) == 0);
            QVERIFY(chownPath(lock));
        }
        // The holder never lets go: the question comes at once, not after
        // the seconds a save under way would be given.
        CHeldSaveLock held;
        QVERIFY(held.hold(books()));

        const QString question = QStringLiteral("Warning: ")
                                 + QStringLiteral("Another program has held the save lock %1 for some seconds "
                                                  "and does not let it go.")
                                       .arg(QDir::toNativeSeparators(lock));
        const auto askedOnce = [&question] {
            const QStringList asked = askedTexts();
            int times = 0;
            for (const QString &text : asked)
                times += text.startsWith(question) ? 1 : 0;
            return times;
        };
        if (command.startsWith(QLatin1String("save")) && command != QLatin1String("save as")) {
            openHere(books());
            *f.c()->m_doc->items[0]->values[0].text() = QStringLiteral("Changed");
            f.c()->m_localRes->modified = true;
            const bool yes = command == QLatin1String("save");
            const QByteArray before = readFile(books());
            CInfoDlgWin::setScriptedAnswers({A(yes ? 0 : 1)});
            QCOMPARE(f.c()->OnSaveDoc(), yes);
            QCOMPARE(askedOnce(), 1);
            QCOMPARE(askedTexts().size(), 1);
            QCOMPARE(f.c()->m_localRes->modified, !yes);
            if (yes)
                QVERIFY(readFile(books()) != before);
            else
                QCOMPARE(readFile(books()), before);
        } else if (command == QLatin1String("auto-save")) {
            openHere(books());
            f.c()->m_localRes->modified = true;
            const QByteArray before = readFile(books());
            CInfoDlgWin::setScriptedAnswers({});
            f.c()->OnAutoSave();
            QVERIFY(f.c()->m_localRes->modified);
            QCOMPARE(readFile(books()), before);
            f.c()->OnAutoSave();
            QVERIFY(!f.c()->m_localRes->modified);
            QCOMPARE(askedTexts(), QStringList());
            QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Books"), 3, QStringLiteral("books")), QString());
        } else if (command == QLatin1String("save as")) {
            openHere(source());
            CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0), A(0)});
            QVERIFY(f.c()->saveCopy(books(), false));
            QCOMPARE(askedOnce(), 1);
            QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Veruz New"), 2, QStringLiteral("source")),
                     QString());
        } else {
            f.c()->m_settings->knownCollections = QStringList{books()};
            CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0), A(0)});
            QCOMPARE(CVuzerized::restoreBackup(f.data(), backup()), 0);
            QCOMPARE(askedOnce(), 1);
            QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Backup"), 2, QStringLiteral("backup")),
                     QString());
        }
    }

    // The lock files a program makes beside the collection and in its
    // picture folder only their owner may open (no other account can hold
    // them); a save lock of the account's own that others could open (as
    // earlier versions made it) is made so too.
    void lockFilesAreTheOwnersAlone()
    {
        writeCollections();
        const QString saveLock = CCollectionSaveLock::lockPath(books());
        QVERIFY(writeFile(saveLock, QByteArray()));
        QVERIFY(::chmod(QFile::encodeName(saveLock).constData(), 0644) == 0);
        openHere(books());
        f.c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({});
        QVERIFY(f.c()->OnSaveDoc());
        const auto modeOf = [](const QString &path) {
            struct stat st;
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QCOMPARE(modeOf(saveLock), 0600);
        QCOMPARE(modeOf(CCollectionLock::lockPath(books())), 0600);
        QCOMPARE(modeOf(CCollectionPaths::pictureFolder(books()) + CPictureFolderUse::lockFileName()), 0600);
    }

    void previousVersionNameHoldsAFolder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("planted");
        for (const char *command : {"save", "auto-save", "save as", "restore"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, a folder").arg(command))) << command << "folder";
            QTest::newRow(qPrintable(QStringLiteral("%1, a pipe").arg(command))) << command << "pipe";
        }
    }
    // A folder (or a pipe) stands under "Books.qvd.000", where the previous
    // version is kept: every command that replaces Books still does, goes
    // on without keeping the previous version, and says so with the path;
    // what stands there stays as it was.
    void previousVersionNameHoldsAFolder()
    {
        QFETCH(QString, command);
        QFETCH(QString, planted);
        writeCollections();
        const QString previous = books() + QStringLiteral(".000");
        if (planted == QLatin1String("folder"))
            QVERIFY(writeFile(previous + QStringLiteral("/inside.txt"), "inside"));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(previous).constData(), 0644), 0);
        const QString path = QDir::toNativeSeparators(previous);
        const auto toldInStatus = [this, &path] {
            for (const CStatusWidget::stexts &message : qAsConst(f.c()->m_statusWidget->m_messages)) {
                if (message.text.startsWith(QStringLiteral("The previous version was not kept: ") + path))
                    return true;
            }
            return false;
        };
        const auto toldInBox = [&path] {
            for (const QString &text : askedTexts()) {
                if (text.contains(QStringLiteral("The earlier file was not kept: ") + path))
                    return true;
            }
            return false;
        };
        if (command == QLatin1String("save") || command == QLatin1String("auto-save")) {
            openHere(books());
            f.c()->m_localRes->modified = true;
            CInfoDlgWin::setScriptedAnswers({});
            if (command == QLatin1String("save"))
                QVERIFY(f.c()->OnSaveDoc());
            else
                f.c()->OnAutoSave();
            QVERIFY(!f.c()->m_localRes->modified);
            QVERIFY(toldInStatus());
            QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Books"), 3, QStringLiteral("books")), QString());
        } else if (command == QLatin1String("save as")) {
            openHere(source());
            CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0), A(0)});
            QVERIFY(f.c()->saveCopy(books(), false));
            QVERIFY2(toldInBox(), qPrintable(askedTexts().join(QLatin1Char('\n'))));
            QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Veruz New"), 2, QStringLiteral("source")),
                     QString());
        } else {
            f.c()->m_settings->knownCollections = QStringList{books()};
            CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0), A(0)});
            QCOMPARE(CVuzerized::restoreBackup(f.data(), backup()), 0);
            QVERIFY2(toldInBox(), qPrintable(askedTexts().join(QLatin1Char('\n'))));
            QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Backup"), 2, QStringLiteral("backup")),
                     QString());
        }
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(previous).constData(), &st), 0);
        if (planted == QLatin1String("folder")) {
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(readFile(previous + QStringLiteral("/inside.txt")), QByteArray("inside"));
        } else {
            QVERIFY(S_ISFIFO(st.st_mode));
        }
    }

    // Names like an earlier version's leftovers beside Books: one holding a
    // line break with a line of its own after it, thirty more, a pipe (which
    // is never opened: the open does not wait on it) and, where another
    // account can be had, that account's file and folder. The box at the
    // open names only this account's files and folders, each on one line
    // with the break shown escaped, at most twenty of them and a count of
    // the rest; the next open tells none of them again.
    void plantedLeftoverNamesMakeABoundedBox()
    {
        writeCollections();
        const QString folder = out(QStringLiteral("x/Books"));
        const QString broken = folder + QStringLiteral("/.Books~swap-0\nInjected line");
        QVERIFY(writeFile(broken, "planted"));
        for (int i = 1; i <= 30; ++i)
            QVERIFY(writeFile(folder + QStringLiteral("/.Books~swap-%1").arg(i, 2, 10, QLatin1Char('0')), "x"));
        const QString pipe = folder + QStringLiteral("/.Books~swap-pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0666), 0);
        const bool others = ::geteuid() == 0;
        const QString othersFile = folder + QStringLiteral("/.Books~kept-others-file");
        const QString othersFolder = folder + QStringLiteral("/.Books~kept-others-folder");
        if (others) {
            QVERIFY(writeFile(othersFile, "theirs"));
            QVERIFY(QDir().mkpath(othersFolder));
            QVERIFY(chownPath(othersFile) && chownPath(othersFolder));
        }

        CInfoDlgWin::setScriptedAnswers({A(0)});
        openHere(books());
        const QStringList asked = askedTexts();
        QCOMPARE(asked.size(), 1);
        const QStringList lines = asked.first().split(QStringLiteral("\r\n"));
        QVERIFY2(lines.first().startsWith(
                     QStringLiteral("Message: An earlier version of this program left these beside the collection:")),
                 qPrintable(lines.first()));
        // The first line, twenty named, the count of the rest, the closing words.
        QCOMPARE(lines.size(), 23);
        QVERIFY2(lines.at(1).startsWith(QDir::toNativeSeparators(folder) + QStringLiteral("/.Books~swap-0\\x0aInjected line")),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(21), QStringLiteral("and 11 more"));
        for (const QString &line : lines)
            QVERIFY2(!line.startsWith(QStringLiteral("Injected")), qPrintable(line));
        const QString told = asked.first();
        QVERIFY(!told.contains(QStringLiteral("swap-pipe")));
        QVERIFY(!told.contains(QStringLiteral("others-file")) && !told.contains(QStringLiteral("others-folder")));
        QVERIFY(QFileInfo(pipe).exists());

        CInfoDlgWin::setScriptedAnswers({});
        openHere(books());
        QCOMPARE(askedTexts(), QStringList());
    }

    // Save as over Books, whose picture folder holds an attached file of
    // the same name as one of the source's, made by another account: the
    // box that names the files that stayed says whose that one is.
    void attachedFilesOfAnotherAccountAreNamedSo()
    {
        PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
        writeCollections();
        QVERIFY(writeFile(CCollectionPaths::pictureFolder(source()) + QStringLiteral("notes.txt"), "mine"));
        const QString theirs = CCollectionPaths::pictureFolder(books()) + QStringLiteral("notes.txt");
        QVERIFY(writeFile(theirs, "theirs"));
        QVERIFY(chownPath(theirs));
        openHere(source());
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0), A(0)});
        QVERIFY(f.c()->saveCopy(books(), false));
        QCOMPARE(readFile(theirs), QByteArray("theirs"));
        QString box;
        for (const QString &text : askedTexts()) {
            if (text.contains(QStringLiteral("These attached files were not copied")))
                box = text;
        }
        QVERIFY2(box.contains(QDir::toNativeSeparators(QDir::cleanPath(theirs)) + QStringLiteral(" (another account's: ")),
                 qPrintable(box));
    }

    // The number note of Books's picture folder is a symbolic link: Save as
    // over Books asks no question that blames the folder's lock files.
    void linkedNumberNoteBlamesNoLockFiles()
    {
        writeCollections();
        QVERIFY(writeFile(out(QStringLiteral("elsewhere")), "last-given 00000001\n"));
        QVERIFY(QFile::link(out(QStringLiteral("elsewhere")),
                            CCollectionPaths::pictureFolder(books()) + CPictureFolderUse::fileName()));
        openHere(source());
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0), A(0)});
        QVERIFY(f.c()->saveCopy(books(), false));
        for (const QString &text : askedTexts())
            QVERIFY2(!text.contains(QStringLiteral("lock files")), qPrintable(text));
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Veruz New"), 2, QStringLiteral("source")), QString());
    }

    // Save as over Books: the first incoming picture's new file in Books's
    // picture folder is being opened (held there by the gate) when another
    // account swaps every source picture for a link to the user's private
    // file. Each picture comes in as it was checked, or not at all: nothing
    // of the private file reaches Books's folder.
    void sourceSwappedForALinkWhileAPictureComesIn()
    {
        writeCollections();
        const QString secret = out(QStringLiteral("private/secret"));
        QVERIFY(QDir().mkpath(out(QStringLiteral("private"))));
        QVERIFY(writeFile(secret, "the user's private file"));
        const QString sourcePictures = CCollectionPaths::pictureFolder(source());
        QStringList swapped;
        {
            COpenGate gate(CCollectionPaths::pictureFolder(books()), QStringLiteral("img[0-9a-f]{8}\\.jpg"),
                           [&](const QString &) {
                               for (const QString &name : picturesIn(sourcePictures)) {
                                   const QString picture = sourcePictures + name;
                                   if (QFile::rename(picture, picture + QStringLiteral(".away"))
                                       && QFile::link(secret, picture))
                                       swapped << name;
                               }
                           });
            if (!gate.unavailable().isEmpty())
                QSKIP(qPrintable(gate.unavailable()));
            openHere(source());
            CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
            QVERIFY(f.c()->saveCopy(books(), false));
            QVERIFY(gate.fired());
        }
        QVERIFY(!swapped.isEmpty());
        QDirIterator it(out(QStringLiteral("x")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QVERIFY2(!readFile(it.filePath()).contains("private file"), qPrintable(it.filePath()));
        }
    }

    // A hard-link snapshot of the collection's folder (as snapshot backups
    // make with "cp -al") taken before the commands keeps every file as it
    // was: no command writes through a name it shares.
    void hardLinkSnapshotStaysAsItWas()
    {
        writeCollections();
        QVERIFY(QFile::copy(books(), books() + QStringLiteral(".000")));
        const QString snapshot = out(QStringLiteral("snapshot"));
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), out(QStringLiteral("x/Books")), snapshot}),
                 0);
        QMap<QString, QByteArray> before;
        QDirIterator it(snapshot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            before.insert(it.filePath(), readFile(it.filePath()));
        }
        QVERIFY(!before.isEmpty());
        everyCommandWorksOnBooks();
        QMap<QString, QByteArray> after;
        QDirIterator again(snapshot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (again.hasNext()) {
            again.next();
            after.insert(again.filePath(), readFile(again.filePath()));
        }
        QCOMPARE(after, before);
    }

    // A backup restored over the collection it was made of shares the
    // pictures that are still there under their numbers with the same
    // bytes; only what changed since comes in under new numbers.
    void samePicturesAreShared()
    {
        QVERIFY(writeTaggedCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3, QStringLiteral("books")));
        QVERIFY(QDir().mkpath(out(QStringLiteral("backups/Books.qvd0"))));
        QVERIFY(QFile::copy(books(), backup()));
        QVERIFY(QDir().mkpath(CCollectionPaths::pictureFolder(backup())));
        for (int id = 1; id <= 3; ++id)
            QVERIFY(QFile::copy(CStorage::picturePathIn(CCollectionPaths::pictureFolder(books()), id),
                                CStorage::picturePathIn(CCollectionPaths::pictureFolder(backup()), id)));
        // Since the backup: picture 3 was replaced by the user's hand.
        QVERIFY(writeFile(CStorage::picturePathIn(CCollectionPaths::pictureFolder(books()), 3), "changed"));
        const QStringList pictures = picturesIn(CCollectionPaths::pictureFolder(books()));

        f.c()->m_settings->knownCollections = QStringList{books()};
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        QCOMPARE(CVuzerized::restoreBackup(f.data(), backup()), 0);
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Books"), 3, QStringLiteral("books")), QString());
        // One picture more: the backup's picture 3, under a new number.
        const QStringList now = picturesIn(CCollectionPaths::pictureFolder(books()));
        QCOMPARE(now.size(), pictures.size() + 1);
        for (const QString &name : pictures)
            QVERIFY(now.contains(name));
    }

    // A template over a collection takes the pictures its default values
    // name into that collection's folder, under numbers nobody took there.
    void templateTakesItsDefaultPictures()
    {
        writeCollections();
        openHere(source());
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        QVERIFY(f.c()->saveCopy(books(), true));
        CDataFile read(nullptr, nullptr, false);
        QFile in(books());
        QVERIFY(in.open(QIODevice::ReadOnly));
        QDataStream stream(&in);
        stream.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(read.load(stream, QString(), QString(), nullptr), int(CDataFile::kLoadOk));
        const auto &named = read.doc.defaultLine->values[F::FImages].imageList()->images;
        QCOMPARE(named.size(), 1);
        QVERIFY(named.first().id > 3);
        QCOMPARE(readFile(CStorage::picturePathIn(CCollectionPaths::pictureFolder(books()), named.first().id)),
                 taggedPictureBytes(QStringLiteral("source"), 3));
        // Books's own pictures are where they were.
        QCOMPARE(taggedCollectionFault(books() + QStringLiteral(".000"), QStringLiteral("Books"), 3,
                                       QStringLiteral("books")),
                 QString());
        // The open collection keeps its own numbers.
        QCOMPARE(f.data()->doc.defaultLine->values[F::FImages].imageList()->images.first().id, 3);
    }
};

PK_TEST_MAIN(TestPlacementInputs)
#include "tst_placementinputs.moc"
