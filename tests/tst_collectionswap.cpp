// A collection pair (file and picture folder) swapped in place of another,
// stopped dead at every step (a forked copy of this program killed with
// SIGKILL where it stands): the next run's recovery leaves the old pair or
// the new one whole under the target's names, never a file with the other
// collection's pictures, removes every work name, and touches nothing else
// in the folder. The target's kept previous version goes with its pair. A
// stop during the recovery itself goes on the same way; a live program's
// swap and records of other hosts are left alone. The recovery acts on what
// its record proves: a hidden leftover deleted by hand, a record that does
// not prove what the names hold (crafted, or an earlier version's) never
// cost the user a folder; what it cannot settle it keeps and reports.
// Another account is played by a forked copy that changes its account: its
// records are told, never acted on, by either side; a folder is the swap's
// only with the swap's mark, whatever its identity says; the same folder
// reached by a link is the same folder; names sharing a long start belong
// to their own collection.
#include <QDir>
#include <QDirIterator>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "collection/collectionswap.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "platform/fileidentity.h"
#include "platform/filereplace.h"
#include "settings/failurereason.h"
#include "collectionfiles.h"
#include "platform/partfile.h"
#include "runrecordfiles.h"
#include "testenv.h"

namespace {
typedef CCollectionSwap S;
typedef QMap<QString, QByteArray> Tree;

// A stop of the builder between writing the work file and its pictures.
const int kStopInBuild = 100;

int g_stop = 0;
void killAtStop(int step)
{
    if (step == g_stop)
        ::raise(SIGKILL);
}

// Every entry below folder, hidden ones too: files with their bytes,
// folders with "/".
Tree treeOf(const QString &folder)
{
    Tree tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = QDir(folder).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            tree.insert(name + QLatin1Char('/'), QByteArray());
        } else {
            QFile file(it.filePath());
            file.open(QIODevice::ReadOnly);
            tree.insert(name, file.readAll());
        }
    }
    return tree;
}

QString describe(const Tree &tree)
{
    QStringList lines;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        lines << it.key() + QStringLiteral(" = ") + QString::fromUtf8(it.value());
    return lines.join(QStringLiteral("; "));
}

// Runs body in a forked copy of this process; returns its wait status.
int inChild(const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return status;
}

bool killedDead(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The account another user of the machine has.
const uid_t kOtherAccount = 4242;

// Runs body in a forked copy of this process working for kOtherAccount;
// its exit code (90 when the account could not be changed).
int asOtherAccount(const std::function<int()> &body)
{
    const int status = inChild([&]() {
        if (::setgid(kOtherAccount) != 0 || ::setuid(kOtherAccount) != 0)
            return 90;
        return body();
    });
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An identity as a record writes it.
QByteArray identityLine(const QString &path)
{
    const CFileIdentity id = CFileIdentity::ofEntry(path);
    return QByteArray::number(id.device) + ':' + QByteArray::number(id.inode) + ':' + QByteArray::number(id.size)
           + ':' + QByteArray::number(id.modifiedNs);
}

// What a caller does: the record, the work pair (file first), the swap.
int swapNewPair(const QString &target, const QString &pictures, int stop,
                void (*hook)(int) = killAtStop)
{
    g_stop = stop;
    S::setStepHook(hook);
    S swap(target, pictures);
    if (!swap.begin())
        return 2;
    if (!writeFile(swap.workFile(), "new file"))
        return 3;
    if (stop == kStopInBuild)
        ::raise(SIGKILL);
    if (!writeFile(swap.workPictures() + QStringLiteral("/img00000001.jpg"), "new picture 1")
        || !writeFile(swap.workPictures() + QStringLiteral("/img00000002.jpg"), "new picture 2"))
        return 4;
    return swap.commit() ? 0 : 5;
}
} // namespace

// A swap in a child program that stands between the picture renames and
// the file's, alive, until it is let go to its kill.
class CHeldSwap
{
public:
    ~CHeldSwap()
    {
        if (m_pid > 0)
            killed();
    }
    // True once the child stands there.
    bool start(const QString &target, const QString &pictures)
    {
        int toParent[2], toChild[2];
        if (::pipe(toParent) != 0 || ::pipe(toChild) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            static int out, in;
            out = toParent[1];
            in = toChild[0];
            ::close(toParent[0]);
            ::close(toChild[1]);
            _exit(swapNewPair(target, pictures, 0, [](int step) {
                if (step != CCollectionSwap::kNewPictures)
                    return;
                char c = 'x';
                if (::write(out, &c, 1) == 1)
                    while (::read(in, &c, 1) > 0) {}
                ::raise(SIGKILL);
            }));
        }
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_fromChild = toParent[0];
        m_toChild = toChild[1];
        char said = 0;
        return m_pid > 0 && ::read(m_fromChild, &said, 1) == 1;
    }
    // Lets the child go on to its kill; whether it died of it.
    bool killed()
    {
        ::close(m_toChild);
        int status = 0;
        const bool ended = ::waitpid(m_pid, &status, 0) == m_pid;
        ::close(m_fromChild);
        m_pid = -1;
        return ended && killedDead(status);
    }

private:
    pid_t m_pid = -1;
    int m_fromChild = -1;
    int m_toChild = -1;
};

class TestCollectionSwap : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    QString records() const { return path(QStringLiteral("records")); }
    QString folder() const { return path(QStringLiteral("docs")); }

    // The user's folder: the target pair as the scenario has it, and a
    // collection named like the old work names, which is the user's own.
    Tree makeFolder(const QString &scenario)
    {
        if (scenario != QLatin1String("new folder")) {
            writeFile(folder() + QStringLiteral("/Books.qvd"), "old file");
            if (scenario.startsWith(QLatin1String("over a pair"))) {
                writeFile(folder() + QStringLiteral("/Books/img00000001.jpg"), "old picture 1");
                writeFile(folder() + QStringLiteral("/Books/custom/notes.txt"), "old notes");
            }
            // The kept previous version, which names the old pictures.
            if (scenario == QLatin1String("over a pair with its previous version"))
                writeFile(folder() + QStringLiteral("/Books.qvd.000"), "old previous file");
        }
        writeFile(path(QStringLiteral("user/Books~replaced.qvd")), "the user's");
        writeFile(path(QStringLiteral("user/Books~replaced/img00000001.jpg")), "the user's picture");
        return treeOf(m_dir->path());
    }

    QString target() const
    {
        return folder() + QStringLiteral("/Books.qvd");
    }
    QString pictures() const { return folder() + QStringLiteral("/Books"); }

    // The folder once the new pair is in place.
    Tree withNewPair(Tree tree) const
    {
        for (auto it = tree.begin(); it != tree.end();) {
            if (it.key().startsWith(QLatin1String("docs/Books")))
                it = tree.erase(it);
            else
                ++it;
        }
        tree.insert(QStringLiteral("docs/"), QByteArray());
        tree.insert(QStringLiteral("docs/Books.qvd"), "new file");
        tree.insert(QStringLiteral("docs/Books/"), QByteArray());
        tree.insert(QStringLiteral("docs/Books/img00000001.jpg"), "new picture 1");
        tree.insert(QStringLiteral("docs/Books/img00000002.jpg"), "new picture 2");
        return tree;
    }

    // The test's folder without the records.
    Tree userTree() const { return withoutRecords(treeOf(m_dir->path())); }
    static Tree withoutRecords(Tree tree)
    {
        for (auto it = tree.begin(); it != tree.end();) {
            if (it.key().startsWith(QLatin1String("records/")))
                it = tree.erase(it);
            else
                ++it;
        }
        return tree;
    }

    // The records folder of another home folder (another account, or
    // another computer on the same documents folder).
    QString otherRecords() const { return path(QStringLiteral("other-home-records")); }
    // The copies of swap records beside the target.
    QStringList besideRecords() const
    {
        return QDir(folder()).entryList({QStringLiteral(".*~swap-*.swap*")}, QDir::Files | QDir::Hidden);
    }
    // The user's folder and the test's but both homes' records.
    Tree userTreeOfBothHomes() const
    {
        Tree tree = userTree();
        for (auto it = tree.begin(); it != tree.end();) {
            if (it.key().startsWith(QLatin1String("other-home-records/")))
                it = tree.erase(it);
            else
                ++it;
        }
        return tree;
    }

    // The records folder holds nothing of a swap.
    QStringList recordsLeft() const
    {
        return QDir(records()).entryList({QStringLiteral("*.swap*")}, QDir::Files | QDir::Hidden);
    }

    QString onlyRecord() const
    {
        const QStringList names = QDir(records()).entryList({QStringLiteral("*.swap")}, QDir::Files);
        return names.size() == 1 ? records() + QLatin1Char('/') + names.first() : QString();
    }

    // The value of key in the record.
    QString recordValue(const QByteArray &key) const
    {
        const QList<QByteArray> lines = readFile(onlyRecord()).split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith(key + '='))
                return QUrl::fromPercentEncoding(line.mid(key.size() + 1));
        }
        return QString();
    }

    // A hidden name of the stopped swap: "work file", "work folder", "old
    // pictures" or "old previous version".
    QString swapName(const QString &kind) const
    {
        const QString work = recordValue("workPictures");
        if (kind == QLatin1String("work file"))
            return work + QStringLiteral(".qvd");
        if (kind == QLatin1String("old pictures"))
            return work + QStringLiteral("-old");
        if (kind == QLatin1String("old previous version"))
            return work + QStringLiteral("-old.qvd.000");
        return work;
    }

    // The record as an earlier version wrote it: without the identities.
    bool dropProof()
    {
        QFile file(onlyRecord());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        const int before = lines.size();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QByteArray &line) { return line.startsWith("proof="); }),
                    lines.end());
        return lines.size() == before - 1 && writeFile(file.fileName(), lines.join('\n'));
    }

    // Replaces the value of key in the record (the record's form kept).
    bool editRecord(const QByteArray &key, const QByteArray &value)
    {
        QFile file(onlyRecord());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QList<QByteArray> lines = file.readAll().split('\n');
        file.close();
        bool found = false;
        for (QByteArray &line : lines) {
            if (line.startsWith(key + '=')) {
                line = key + '=' + value;
                found = true;
            }
        }
        return found && writeFile(file.fileName(), lines.join('\n'));
    }

    // Replaces field (0: target, 1: pictures, 2: work file, 3: work
    // pictures, 4: previous version) of the proof in a record's copy.
    static bool editProof(const QString &record, int field, const QByteArray &value)
    {
        QList<QByteArray> lines = readFile(record).split('\n');
        bool found = false;
        for (QByteArray &line : lines) {
            if (!line.startsWith("proof="))
                continue;
            QList<QByteArray> fields = line.mid(6).split(';');
            if (fields.size() != 6)
                return false;
            fields[field] = value;
            line = "proof=" + fields.join(';');
            found = true;
        }
        return found && writeFile(record, lines.join('\n'));
    }

    // The test's folder made anew below the machine's shared temporary
    // folder, which every account reaches (this test's own temporary folder
    // may lie in a private one). False when there is none.
    bool inSharedFolder()
    {
        struct stat st;
        if (::stat("/tmp", &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 01777) != 01777)
            return false;
        m_dir.reset(new QTemporaryDir(QStringLiteral("/tmp/pkswap-XXXXXX")));
        CPartFile::setRecordFolder(records());
        return m_dir->isValid();
    }

    // The test's folder opened to another account: the documents folder
    // shared with the sticky bit (as a shared folder is), the other
    // account's records folder its own.
    bool shareWithOtherAccount()
    {
        return ::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0
               && ::chmod(QFile::encodeName(folder()).constData(), 01777) == 0 && QDir().mkpath(otherRecords())
               && ::chown(QFile::encodeName(otherRecords()).constData(), kOtherAccount, kOtherAccount) == 0;
    }
    static QString accountOf(uid_t account)
    {
        const struct passwd *entry = ::getpwuid(account);
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(account);
    }
    // A tree without the copies of records beside the target.
    static Tree withoutBesideRecords(Tree tree)
    {
        for (auto it = tree.begin(); it != tree.end();) {
            if (it.key().startsWith(QLatin1String("docs/.")) && it.key().contains(QLatin1String(".swap")))
                it = tree.erase(it);
            else
                ++it;
        }
        return tree;
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        CPartFile::setRecordFolder(records());
        S::setStepHook(nullptr);
    }
    void cleanup()
    {
        S::setStepHook(nullptr);
        m_dir.reset();
    }

    void stopAtEveryStep_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("stop");
        const QList<QPair<const char *, int>> stops = {
            {"record written", S::kRecorded},       {"work file written", kStopInBuild},
            {"work pair built", S::kBuilt},         {"renames about to begin", S::kSwapping},
            {"old pictures aside", S::kOldAside},   {"new pictures in place", S::kNewPictures},
            {"new file in place", S::kNewFile},     {"old pictures removed", S::kOldRemoved},
            {"not stopped", 0}};
        const QList<QPair<const char *, int>> previousStops = {{"previous version aside", S::kPreviousAside}};
        for (const char *scenario :
             {"over a pair", "over a pair with its previous version", "over a file alone", "new folder"}) {
            const QString name = QLatin1String(scenario);
            for (const auto &stop : stops + previousStops) {
                // Without pictures at the target none are moved aside, and
                // without a previous version none goes aside.
                if (stop.second == S::kOldAside && !name.startsWith(QLatin1String("over a pair")))
                    continue;
                if (stop.second == S::kPreviousAside && !name.endsWith(QLatin1String("previous version")))
                    continue;
                QTest::addRow("%s, %s", scenario, stop.first) << scenario << stop.second;
            }
        }
    }
    // The recovery of the next start settles the swap: before the file's
    // rename the old pair, from then on the new one; no work name, no record
    // and nothing else of the user's is touched. The part clean-up of that
    // start never takes a swap's names, whichever runs first.
    void stopAtEveryStep()
    {
        QFETCH(QString, scenario);
        QFETCH(int, stop);
        const Tree before = makeFolder(scenario);
        const Tree after = withNewPair(before);

        const int status = inChild([&]() { return swapNewPair(target(), pictures(), stop); });
        QCOMPARE(killedDead(status), stop != 0);
        QVERIFY2(killedDead(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0),
                 qPrintable(QString::number(status)));

        CPartFile::removeStale();
        QCOMPARE(S::recover(), stop != 0 ? 1 : 0);
        const bool replaced = stop == 0 || stop == S::kNewFile || stop == S::kOldRemoved;
        // The new pair has no previous version: the old one named the
        // replaced pictures.
        const Tree expected = replaced ? after : before;
        QCOMPARE(describe(userTree()),
                 describe(withoutRecords(expected)));
        QCOMPARE(recordsLeft(), QStringList());
        // Settled once: a second look finds nothing to do.
        QCOMPARE(S::recover(), 0);
    }

    void stopDuringTheRecovery_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("swapStop");
        QTest::addColumn<int>("recoveryStop");
        QTest::addColumn<bool>("newPair");
        const QList<QPair<const char *, int>> recoveryStops = {
            {"direction written", S::kRecoveryMarked},
            {"pair placed", S::kRecoveryPlaced},
            {"work names removed", S::kRecoveryCleared}};
        for (const char *scenario : {"over a pair", "over a pair with its previous version"}) {
            for (const auto &r : recoveryStops) {
                QTest::addRow("%s, old aside, %s", scenario, r.first)
                    << scenario << int(S::kOldAside) << r.second << false;
                if (QLatin1String(scenario).endsWith(QLatin1String("version")))
                    QTest::addRow("%s, previous aside, %s", scenario, r.first)
                        << scenario << int(S::kPreviousAside) << r.second << false;
                QTest::addRow("%s, new pictures in, %s", scenario, r.first)
                    << scenario << int(S::kNewPictures) << r.second << false;
                QTest::addRow("%s, new file in, %s", scenario, r.first)
                    << scenario << int(S::kNewFile) << r.second << true;
            }
        }
    }
    // A recovery stopped dead is taken up by the next one in the direction
    // it had written.
    void stopDuringTheRecovery()
    {
        QFETCH(QString, scenario);
        QFETCH(int, swapStop);
        QFETCH(int, recoveryStop);
        QFETCH(bool, newPair);
        const Tree before = makeFolder(scenario);
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), swapStop); })));
        const int status = inChild([&]() {
            g_stop = recoveryStop;
            S::setStepHook(killAtStop);
            S::recover();
            return 0;
        });
        QVERIFY2(killedDead(status), qPrintable(QString::number(status)));

        QCOMPARE(S::recover(), 1);
        const Tree expected = newPair ? withNewPair(before) : before;
        QCOMPARE(describe(userTree()),
                 describe(withoutRecords(expected)));
        QCOMPARE(recordsLeft(), QStringList());
    }

    // A program still swapping is left alone, by a start and by an open of
    // the target; once it is gone its swap is rolled back.
    void liveSwapIsLeftAlone()
    {
        const Tree before = makeFolder(QStringLiteral("over a pair"));
        CHeldSwap held;
        QVERIFY(held.start(target(), pictures()));

        const Tree midway = treeOf(m_dir->path());
        QVERIFY(midway != before);
        QCOMPARE(S::recover(), 0);
        QCOMPARE(S::recover(target()), 0);
        QCOMPARE(treeOf(m_dir->path()), midway);

        QVERIFY(held.killed());
        QCOMPARE(S::recover(target()), 1);
        QCOMPARE(describe(userTree()),
                 describe(withoutRecords(before)));
    }

    void recordsNotActedOn_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("wanted"); // the collection opened; empty: a start
        QTest::newRow("another host") << QByteArray("host") << QByteArray("elsewhere") << QString();
        QTest::newRow("work pictures that are the user's")
            << QByteArray("workPictures") << QByteArray() << QString();
        QTest::newRow("old pictures outside the swap's names")
            << QByteArray("old") << QByteArray() << QString();
        QTest::newRow("target pictures that are another folder")
            << QByteArray("pictures") << QByteArray() << QString();
        QTest::newRow("cut short") << QByteArray("end") << QByteArray("0") << QString();
        QTest::newRow("another collection opened") << QByteArray() << QByteArray() << "docs/Other.qvd";
    }
    // A record that is not this host's, names anything but the swap's own
    // names, is not whole, or belongs to another collection is left as it
    // is, and so is everything it names.
    void recordsNotActedOn()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, wanted);
        makeFolder(QStringLiteral("over a pair"));
        // The user's own folders beside the target.
        QVERIFY(writeFile(folder() + QStringLiteral("/Mine.qvd"), "mine"));
        QVERIFY(writeFile(folder() + QStringLiteral("/Mine/img00000001.jpg"), "my picture"));
        QVERIFY(writeFile(folder() + QStringLiteral("/Mine-old/img00000001.jpg"), "my older picture"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), S::kNewPictures); })));
        if (key == "workPictures") {
            value = QFile::encodeName(folder() + QStringLiteral("/Mine"));
            QVERIFY(editRecord("work", value + ".qvd"));
            QVERIFY(editRecord("old", value + "-old"));
        } else if (key == "old" || key == "pictures") {
            value = QFile::encodeName(folder() + QStringLiteral("/Mine"));
        }
        if (!key.isEmpty())
            QVERIFY(editRecord(key, value));
        const Tree stopped = treeOf(m_dir->path());

        QCOMPARE(S::recover(wanted.isEmpty() ? QString() : path(wanted)), 0);
        QCOMPARE(treeOf(m_dir->path()), stopped);
    }

    void leftoverDeletedByHand_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("newPair");
        QTest::newRow("before the renames, work folder deleted") << int(S::kSwapping) << "work folder" << false;
        QTest::newRow("before the renames, work file deleted") << int(S::kSwapping) << "work file" << false;
        QTest::newRow("old pictures aside, work file deleted") << int(S::kOldAside) << "work file" << false;
        QTest::newRow("old pictures aside, work folder deleted") << int(S::kOldAside) << "work folder" << false;
        QTest::newRow("previous version aside, work file deleted")
            << int(S::kPreviousAside) << "work file" << false;
        QTest::newRow("new pictures in, work file deleted") << int(S::kNewPictures) << "work file" << false;
        QTest::newRow("new file in, old pictures deleted") << int(S::kNewFile) << "old pictures" << true;
        QTest::newRow("new file in, old previous version deleted")
            << int(S::kNewFile) << "old previous version" << true;
    }
    // A hidden leftover the user deleted between the stop and the next start
    // changes nothing of the decision: before the file's rename the target
    // keeps its own pair (its pictures and previous version), after it the
    // new pair stays; the rest of the swap's names go.
    void leftoverDeletedByHand()
    {
        QFETCH(int, stop);
        QFETCH(QString, deleted);
        QFETCH(bool, newPair);
        const Tree before = makeFolder(QStringLiteral("over a pair with its previous version"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), stop); })));
        const QString leftover = swapName(deleted);
        QVERIFY2(QFileInfo::exists(leftover), qPrintable(leftover));
        if (QFileInfo(leftover).isDir())
            QVERIFY(QDir(leftover).removeRecursively());
        else
            QVERIFY(QFile::remove(leftover));

        QCOMPARE(S::recover(), 1);
        QCOMPARE(describe(userTree()), describe(withoutRecords(newPair ? withNewPair(before) : before)));
        QCOMPARE(recordsLeft(), QStringList());
    }

    // Where what the names hold is not what the record proves (the work
    // file deleted by hand, and the target saved anew meanwhile), nothing is
    // changed: the record stays and the names found are reported.
    void whatCannotBeToldIsKeptAndReported()
    {
        makeFolder(QStringLiteral("over a pair with its previous version"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), S::kOldAside); })));
        QVERIFY(QFile::remove(swapName(QStringLiteral("work file"))));
        QVERIFY(QFile::remove(target()));
        QVERIFY(writeFile(target(), "saved meanwhile"));
        const Tree stopped = treeOf(m_dir->path());

        QList<S::sLeftSwap> left;
        QCOMPARE(S::recover(target(), &left), 0);
        QCOMPARE(treeOf(m_dir->path()), stopped);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().target, target());
        QCOMPARE(left.first().record, onlyRecord());
        QCOMPARE(left.first().found,
                 QStringList({swapName(QStringLiteral("work folder")), swapName(QStringLiteral("old pictures"))}));
        // A start says nothing but leaves it just the same.
        QCOMPARE(S::recover(), 0);
        QCOMPARE(treeOf(m_dir->path()), stopped);
    }

    void recordsThatProveNothing_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("withProof");
        QTest::addColumn<bool>("kept");
        for (const char *state : {"build", "swap", "forward", "back", "undone"}) {
            const QByteArray name(state);
            // Before the renames the work names are all there is.
            const bool named = name == "build" || name == "undone";
            QTest::addRow("%s, no identities", state) << name << false << !named;
            // The folder is not the new pictures the record proves: a
            // forward cannot put them in place, a roll-back has nothing to
            // move back.
            QTest::addRow("%s, identities of other entries", state) << name << true << (name == "forward");
        }
    }
    // A crafted record naming a user's folder (no collection in it) as the
    // target's pictures, its work pair missing, deletes nothing of the
    // user's, whatever its state. One that has no identities (as earlier
    // versions wrote them) is kept and reported once renames may have begun.
    void recordsThatProveNothing()
    {
        QFETCH(QByteArray, state);
        QFETCH(bool, withProof);
        QFETCH(bool, kept);
        makeFolder(QStringLiteral("over a pair with its previous version"));
        QVERIFY(writeFile(folder() + QStringLiteral("/Mine/img00000001.jpg"), "my picture"));
        QVERIFY(writeFile(folder() + QStringLiteral("/Mine/notes.txt"), "my notes"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), S::kRecorded); })));
        QVERIFY(editRecord("state", state));
        QVERIFY(editRecord("target", QFile::encodeName(folder() + QStringLiteral("/Mine.qvd"))));
        QVERIFY(editRecord("pictures", QFile::encodeName(folder() + QStringLiteral("/Mine"))));
        if (withProof) {
            QFile record(onlyRecord());
            QVERIFY(record.open(QIODevice::Append));
            QVERIFY(record.write("proof=-;1:2:3:4;5:6:7:8;9:10:11:12;-;end\n") > 0);
        }
        const Tree stopped = userTree();

        QList<S::sLeftSwap> left;
        S::recover(folder() + QStringLiteral("/Mine.qvd"), &left);
        QCOMPARE(describe(userTree()), describe(stopped));
        QCOMPARE(left.size(), kept ? 1 : 0);
        QCOMPARE(recordsLeft().size(), kept ? 1 : 0);
    }

    // A stopped swap whose record has no identities (an earlier version's)
    // is left as it is, record and all, and reported.
    void earlierVersionsRecordIsKept_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("old pictures aside") << int(S::kOldAside);
        QTest::newRow("new pictures in") << int(S::kNewPictures);
        QTest::newRow("new file in") << int(S::kNewFile);
    }
    void earlierVersionsRecordIsKept()
    {
        QFETCH(int, stop);
        makeFolder(QStringLiteral("over a pair"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), stop); })));
        QVERIFY(dropProof());
        const Tree stopped = treeOf(m_dir->path());
        QList<S::sLeftSwap> left;
        QCOMPARE(S::recover(target(), &left), 0);
        QCOMPARE(treeOf(m_dir->path()), stopped);
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().found.contains(swapName(QStringLiteral("old pictures"))));
    }

    void settledFromAnotherHome_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("newPair");
        const QList<QPair<const char *, int>> stops = {
            {"record written", S::kRecorded},        {"work names made", S::kWorkNamed},
            {"work file written", kStopInBuild},     {"work pair built", S::kBuilt},
            {"renames about to begin", S::kSwapping}, {"old pictures aside", S::kOldAside},
            {"previous version aside", S::kPreviousAside}, {"new pictures in place", S::kNewPictures},
            {"new file in place", S::kNewFile},      {"old pictures removed", S::kOldRemoved}};
        for (const auto &stop : stops)
            QTest::addRow("%s", stop.first) << stop.second << (stop.second == S::kNewFile || stop.second == S::kOldRemoved);
    }
    // A swap stopped dead, then its collection opened from another home
    // folder, whose records know nothing of it: the copy of the record
    // beside the target settles it there (its lock is free), before the
    // file's rename the old pair, from then on the new one. The first
    // home's record then settles without a word: nothing changes, nothing is
    // removed twice, and no record stays.
    void settledFromAnotherHome()
    {
        QFETCH(int, stop);
        QFETCH(bool, newPair);
        const Tree before = makeFolder(QStringLiteral("over a pair with its previous version"));
        const Tree expected = withoutRecords(newPair ? withNewPair(before) : before);
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), stop); })));

        CPartFile::setRecordFolder(otherRecords());
        QList<S::sLeftSwap> left;
        S::recover(target(), &left);
        QCOMPARE(left.size(), 0);
        QCOMPARE(describe(userTreeOfBothHomes()), describe(expected));
        QCOMPARE(besideRecords(), QStringList());
        QCOMPARE(S::unsettled(target()).size(), 0);

        CPartFile::setRecordFolder(records());
        S::recover(QString(), &left);
        QCOMPARE(left.size(), 0);
        QCOMPARE(describe(userTreeOfBothHomes()), describe(expected));
        QCOMPARE(recordsLeft(), QStringList());
    }

    // A swap another home's program still works on (its record's lock held)
    // is left alone and told as under way; saves wait for it. Once its
    // program is gone, the open from this home settles it.
    void liveSwapSeenFromAnotherHome()
    {
        const Tree before = makeFolder(QStringLiteral("over a pair"));
        CHeldSwap held;
        QVERIFY(held.start(target(), pictures()));

        CPartFile::setRecordFolder(otherRecords());
        const Tree midway = treeOf(m_dir->path());
        QList<S::sLeftSwap> left;
        QCOMPARE(S::recover(target(), &left), 0);
        QCOMPARE(treeOf(m_dir->path()), midway);
        QCOMPARE(left.size(), 1);
        QCOMPARE(int(left.first().kind), int(S::sLeftSwap::kUnderWay));
        QVERIFY(left.first().blocksSaves);
        QVERIFY(!left.first().host.isEmpty());
        QVERIFY(!left.first().user.isEmpty());
        QVERIFY(!S::blockedReason(target()).isEmpty());

        QVERIFY(held.killed());
        QCOMPARE(S::recover(target()), 1);
        QCOMPARE(describe(userTreeOfBothHomes()), describe(withoutRecords(before)));
        QCOMPARE(S::blockedReason(target()), QString());
    }

    void handPlacedFolderUnderAWorkName_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("record written") << int(S::kRecorded);
        QTest::newRow("work names made") << int(S::kWorkNamed);
        QTest::newRow("work file written") << kStopInBuild;
    }
    // Between a stop and the next start the user puts a folder of their own
    // under the swap's hidden work name (in place of the empty one the swap
    // made, or before it made one): it is never taken for the swap's own
    // and stays with its contents; the record stays and is reported.
    void handPlacedFolderUnderAWorkName()
    {
        QFETCH(int, stop);
        makeFolder(QStringLiteral("over a pair"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), stop); })));
        const QString work = swapName(QStringLiteral("work folder"));
        QVERIFY(!work.isEmpty());
        if (QFileInfo::exists(work))
            QVERIFY(QDir(work).removeRecursively());
        QVERIFY(writeFile(work + QStringLiteral("/mine.txt"), "the user's"));

        QList<S::sLeftSwap> left;
        S::recover(target(), &left);
        QCOMPARE(readFile(work + QStringLiteral("/mine.txt")), QByteArray("the user's"));
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().found.contains(work));
        // The collection itself is as it was.
        QCOMPARE(readFile(target()), QByteArray("old file"));
        QCOMPARE(readFile(pictures() + QStringLiteral("/img00000001.jpg")), QByteArray("old picture 1"));
    }

    void recordsDeletedByHand_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("ownAside"); // the target's own pictures have the hidden "-old" name
        QTest::newRow("old pictures aside") << int(S::kOldAside) << true;
        QTest::newRow("new pictures in place") << int(S::kNewPictures) << true;
        QTest::newRow("new file in place") << int(S::kNewFile) << true;
        QTest::newRow("work pair built") << int(S::kBuilt) << false;
    }
    // Every record of a stopped swap deleted by hand (in the home's folder
    // and beside the target): its hidden names are never taken as a whole
    // pair nor removed; they are reported as names without a record, with
    // the hidden folder that holds the collection's own pictures, and saves
    // wait where the target's names may hold parts of two pairs.
    void recordsDeletedByHand()
    {
        QFETCH(int, stop);
        QFETCH(bool, ownAside);
        makeFolder(QStringLiteral("over a pair with its previous version"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), stop); })));
        const QString old = swapName(QStringLiteral("old pictures"));
        for (const QString &record : besideRecords())
            QVERIFY(QFile::remove(folder() + QLatin1Char('/') + record));
        QVERIFY(QFile::remove(onlyRecord()));
        const Tree stopped = treeOf(m_dir->path());

        QList<S::sLeftSwap> left;
        QCOMPARE(S::recover(target(), &left), 0);
        QCOMPARE(S::recover(), 0);
        QCOMPARE(treeOf(m_dir->path()), stopped);
        QCOMPARE(left.size(), 1);
        QCOMPARE(int(left.first().kind), int(S::sLeftSwap::kWithoutRecord));
        QCOMPARE(left.first().target, target());
        QCOMPARE(left.first().ownPictures, ownAside ? old : QString());
        QCOMPARE(left.first().blocksSaves, ownAside);
        QCOMPARE(S::blockedReason(target()).isEmpty(), !ownAside);
    }

    // Only the copy beside the target deleted by hand: this home's record
    // still says the target's names may hold parts of two pairs (saves
    // wait), and settles the swap as before.
    void besideCopyDeletedByHand()
    {
        const Tree before = makeFolder(QStringLiteral("over a pair"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), S::kNewPictures); })));
        const QStringList beside = besideRecords();
        QCOMPARE(beside.size(), 1);
        QVERIFY(QFile::remove(folder() + QLatin1Char('/') + beside.first()));
        const QList<S::sLeftSwap> standing = S::unsettled(target());
        QCOMPARE(standing.size(), 1);
        QVERIFY(standing.first().blocksSaves);
        QVERIFY(!S::blockedReason(target()).isEmpty());

        QCOMPARE(S::recover(target()), 1);
        QCOMPARE(describe(userTree()), describe(withoutRecords(before)));
        QCOMPARE(S::unsettled(target()).size(), 0);
    }

    void forgedRecordActsOnNothing_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("otherAccount");
        for (const char *state : {"back", "forward", "swap"}) {
            QTest::addRow("%s, written by another account", state) << QByteArray(state) << true;
            QTest::addRow("%s, identities read with stat", state) << QByteArray(state) << false;
        }
    }
    // A record beside the collection whose proof names the collection's own
    // picture folder as the work pictures and its previous version as the
    // one to remove, by identities anyone reads with stat, in a state that
    // would move or remove them. Written by another account into the shared
    // folder (mode 0666), it is told with that account and acted on by
    // nothing; written by this account, nothing without the swap's mark is
    // moved and none of the collection's own names is removed.
    void forgedRecordActsOnNothing()
    {
        QFETCH(QByteArray, state);
        QFETCH(bool, otherAccount);
        if (otherAccount && ::geteuid() != 0)
            QSKIP("another account is played by a forked copy that changes its account, which takes root");
        if (otherAccount && !inSharedFolder())
            QSKIP("no shared temporary folder (/tmp with the sticky bit) that another account reaches");
        makeFolder(QStringLiteral("over a pair with its previous version"));
        if (otherAccount)
            QVERIFY(shareWithOtherAccount());
        // A record's head as this program writes it (a run's token, this
        // host); the swap itself never got further.
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), S::kRecorded); })));
        const QString beside = recordValue("workPictures") + QStringLiteral(".swap");
        QByteArray forged = readFile(onlyRecord());
        QVERIFY(QFile::remove(onlyRecord()));
        QVERIFY(forged.startsWith("state=build   \n"));
        forged.replace(0, 15, "state=" + state.leftJustified(8, ' ') + '\n');
        forged += "proof=13:14:15:16;1:2:3:4;" + identityLine(target()) + ';' + identityLine(pictures()) + ';'
                  + identityLine(target() + QStringLiteral(".000")) + ";end\n";
        if (otherAccount) {
            QCOMPARE(asOtherAccount([&]() {
                         ::umask(0);
                         const int fd = ::open(QFile::encodeName(beside).constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                         return fd >= 0 && ::write(fd, forged.constData(), size_t(forged.size())) == forged.size()
                                        && ::close(fd) == 0
                                    ? 0
                                    : 1;
                     }),
                     0);
        } else {
            QVERIFY(writeFile(beside, forged));
        }
        const Tree stopped = withoutBesideRecords(userTree());

        QList<S::sLeftSwap> left;
        S::recover(target(), &left);
        S::recover();
        QCOMPARE(describe(withoutBesideRecords(userTree())), describe(stopped));
        QCOMPARE(readFile(target() + QStringLiteral(".000")), QByteArray("old previous file"));
        QCOMPARE(readFile(pictures() + QStringLiteral("/img00000001.jpg")), QByteArray("old picture 1"));
        if (otherAccount) {
            // Told with the account that owns it; its claims kept as they are.
            QVERIFY(QFileInfo::exists(beside));
            QCOMPARE(left.size(), 1);
            QCOMPARE(int(left.first().kind), int(S::sLeftSwap::kElsewhere));
            QCOMPARE(left.first().user, accountOf(kOtherAccount));
            QCOMPARE(left.first().record, beside);
            QCOMPARE(S::blockedReason(target()).isEmpty(), state == "forward");
        }
    }

    void stoppedSwapMetFromElsewhere_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("otherAccount"); // else the same account by a link, from another home
        const QList<QPair<const char *, int>> stops = {
            {"renames about to begin", S::kSwapping}, {"old pictures aside", S::kOldAside},
            {"previous version aside", S::kPreviousAside}, {"new pictures in place", S::kNewPictures},
            {"new file in place", S::kNewFile}};
        for (const auto &stop : stops) {
            QTest::addRow("%s, another account", stop.first) << stop.second << true;
            QTest::addRow("%s, a link to the folder", stop.first) << stop.second << false;
        }
    }
    // A swap stopped dead at each rename (made with a private umask), then
    // the collection met by another account: it reads the record beside the
    // collection, tells whose swap it is and which hidden folder holds which
    // pictures, changes nothing and refuses saves; the account that made it
    // settles it afterwards. The same account reaching the folder by a link,
    // from a home whose records know nothing of it, settles it as from the
    // folder's own path.
    void stoppedSwapMetFromElsewhere()
    {
        QFETCH(int, stop);
        QFETCH(bool, otherAccount);
        if (otherAccount && ::geteuid() != 0)
            QSKIP("another account is played by a forked copy that changes its account, which takes root");
        if (otherAccount && !inSharedFolder())
            QSKIP("no shared temporary folder (/tmp with the sticky bit) that another account reaches");
        const Tree before = makeFolder(QStringLiteral("over a pair with its previous version"));
        const Tree expected = withoutRecords(stop >= S::kNewFile ? withNewPair(before) : before);
        if (otherAccount)
            QVERIFY(shareWithOtherAccount());
        QVERIFY(killedDead(inChild([&]() {
            ::umask(077);
            return swapNewPair(target(), pictures(), stop);
        })));
        const QString old = swapName(QStringLiteral("old pictures"));

        if (otherAccount) {
            const Tree stopped = userTreeOfBothHomes();
            const int code = asOtherAccount([&]() {
                CPartFile::setRecordFolder(otherRecords());
                QList<S::sLeftSwap> left;
                S::recover(target(), &left);
                if (left.size() != 1)
                    return 10 + left.size();
                const S::sLeftSwap &found = left.first();
                if (found.kind != S::sLeftSwap::kElsewhere)
                    return 20 + int(found.kind);
                if (found.user != accountOf(0) || found.host.isEmpty())
                    return 30;
                if (!found.blocksSaves || S::blockedReason(target()).isEmpty())
                    return 40;
                // Once the new file is in, the new pictures are its own.
                if (found.ownPictures != (stop == S::kSwapping || stop == S::kNewFile ? QString() : old))
                    return 50;
                if (stop == S::kNewPictures && found.otherPictures != pictures())
                    return 51;
                return 0;
            });
            QCOMPARE(code, 0);
            QCOMPARE(describe(userTreeOfBothHomes()), describe(stopped));
            QCOMPARE(S::recover(target()), 1);
            QCOMPARE(describe(userTreeOfBothHomes()), describe(expected));
            QCOMPARE(S::blockedReason(target()), QString());
            return;
        }
        QVERIFY(QFile::link(folder(), path(QStringLiteral("link"))));
        CPartFile::setRecordFolder(otherRecords());
        QList<S::sLeftSwap> left;
        QCOMPARE(S::recover(path(QStringLiteral("link/Books.qvd")), &left), 1);
        QCOMPARE(left.size(), 0);
        Tree now = userTreeOfBothHomes();
        now.remove(QStringLiteral("link/"));
        QCOMPARE(describe(now), describe(expected));
        CPartFile::setRecordFolder(records());
        S::recover(QString(), &left);
        QCOMPARE(left.size(), 0);
        QCOMPARE(recordsLeft(), QStringList());
    }

    void handPlacedFolderWithTheSwapsIdentity_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("renames about to begin") << int(S::kSwapping);
        QTest::newRow("old pictures aside") << int(S::kOldAside);
    }
    // After the proof is written the swap's work folder goes and the user
    // puts a folder of their own under its hidden name, which the file
    // system gives the freed inode number (played by writing that folder's
    // identity into the record): without the swap's mark it is not the
    // swap's, and stays with its contents; the record stays and is told.
    void handPlacedFolderWithTheSwapsIdentity()
    {
        QFETCH(int, stop);
        makeFolder(QStringLiteral("over a pair"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), stop); })));
        const QString work = swapName(QStringLiteral("work folder"));
        QVERIFY(QDir(work).removeRecursively());
        QVERIFY(writeFile(work + QStringLiteral("/mine.txt"), "the user's"));
        QVERIFY(editProof(onlyRecord(), 3, identityLine(work)));
        QCOMPARE(besideRecords().size(), 1);
        QVERIFY(editProof(folder() + QLatin1Char('/') + besideRecords().first(), 3, identityLine(work)));

        QList<S::sLeftSwap> left;
        S::recover(target(), &left);
        S::recover();
        QCOMPARE(readFile(work + QStringLiteral("/mine.txt")), QByteArray("the user's"));
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first().found.contains(work));
        QCOMPARE(readFile(target()), QByteArray("old file"));
    }

    // Two collections whose names share their first 60 characters: a
    // stopped swap of one, its records deleted by hand, is told at the open
    // of that one only; the other opens and saves as usual.
    void namesSharingTheirStart()
    {
        const QString start(60, QLatin1Char('n'));
        const QString a = folder() + QLatin1Char('/') + start + QStringLiteral("Alpha.qvd");
        const QString b = folder() + QLatin1Char('/') + start + QStringLiteral("Beta.qvd");
        QVERIFY(writeFile(a, "a file"));
        QVERIFY(writeFile(folder() + QLatin1Char('/') + start + QStringLiteral("Alpha/img00000001.jpg"), "a picture"));
        QVERIFY(writeFile(b, "b file"));
        QVERIFY(writeFile(folder() + QLatin1Char('/') + start + QStringLiteral("Beta/img00000001.jpg"), "b picture"));
        QVERIFY(killedDead(inChild([&]() {
            return swapNewPair(a, folder() + QLatin1Char('/') + start + QStringLiteral("Alpha"), S::kOldAside);
        })));
        const QString old = swapName(QStringLiteral("old pictures"));
        QVERIFY(QFileInfo(old).isDir());
        for (const QString &record : besideRecords())
            QVERIFY(QFile::remove(folder() + QLatin1Char('/') + record));
        QVERIFY(QFile::remove(onlyRecord()));

        QList<S::sLeftSwap> left;
        QCOMPARE(S::recover(b, &left), 0);
        QCOMPARE(left.size(), 0);
        QCOMPARE(S::blockedReason(b), QString());
        QCOMPARE(S::recover(a, &left), 0);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().ownPictures, old);
        QVERIFY(!S::blockedReason(a).isEmpty());
    }

    void picturesRemovedByHandAreTold_data()
    {
        QTest::addColumn<int>("stop");
        QTest::newRow("old pictures aside") << int(S::kOldAside);
        QTest::newRow("previous version aside") << int(S::kPreviousAside);
        QTest::newRow("new pictures in place") << int(S::kNewPictures);
    }
    // The hidden folder holding the collection's only pictures deleted by
    // hand between a stop and the next start: the start settles the rest
    // (the collection file and its previous version as they were) and says
    // that the pictures are gone, and where they were.
    void picturesRemovedByHandAreTold()
    {
        QFETCH(int, stop);
        makeFolder(QStringLiteral("over a pair with its previous version"));
        QVERIFY(killedDead(inChild([&]() { return swapNewPair(target(), pictures(), stop); })));
        const QString old = swapName(QStringLiteral("old pictures"));
        QVERIFY(QDir(old).removeRecursively());

        QList<S::sLeftSwap> left;
        QCOMPARE(S::recover(target(), &left), 1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(int(left.first().kind), int(S::sLeftSwap::kPicturesLost));
        QCOMPARE(left.first().ownPictures, old);
        QCOMPARE(readFile(target()), QByteArray("old file"));
        QCOMPARE(readFile(target() + QStringLiteral(".000")), QByteArray("old previous file"));
        QVERIFY(!QFileInfo::exists(pictures()));
        QCOMPARE(recordsLeft(), QStringList());
        QCOMPARE(besideRecords(), QStringList());
    }

    void numbersCarriedOver_data()
    {
        QTest::addColumn<QByteArray>("note");   // the target's note, empty: none
        QTest::addColumn<int>("highestFile");   // the target's highest picture
        QTest::addColumn<int>("expected");      // the least the new folder's note must say
        QTest::newRow("the note above its pictures") << CPictureFolderUse::format(0x20) << 3 << 0x20;
        QTest::newRow("no note, pictures up to 9") << QByteArray() << 9 << 9;
        QTest::newRow("the note below its pictures") << CPictureFolderUse::format(4) << 12 << 12;
        QTest::newRow("the new pictures go higher") << CPictureFolderUse::format(1) << 1 << 2;
    }
    // After a swap the new picture folder gives no number either folder
    // gave: its next number is above the target's note and pictures.
    void numbersCarriedOver()
    {
        QFETCH(QByteArray, note);
        QFETCH(int, highestFile);
        QFETCH(int, expected);
        QVERIFY(writeFile(target(), "old file"));
        QVERIFY(writeFile(CStorage::picturePathIn(pictures() + QLatin1Char('/'), highestFile), "old picture"));
        if (!note.isEmpty())
            QVERIFY(writeFile(pictures() + QLatin1Char('/') + CPictureFolderUse::fileName(), note));
        QCOMPARE(swapNewPair(target(), pictures(), 0), 0);
        QCOMPARE(readFile(target()), QByteArray("new file"));
        QCOMPARE(CPictureFolderUse::nextNumber(pictures(), 1), expected + 1);
    }

    void swapFailuresSayWhy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("the records folder is a file") << "records folder";
        QTest::newRow("a disk error in the swap step") << "sync";
    }
    // A swap that cannot be made says why: which folder, and the system's
    // reason; the target stays as it was.
    void swapFailuresSayWhy()
    {
        QFETCH(QString, fault);
        const Tree before = makeFolder(QStringLiteral("over a pair"));
        struct sSyncFails
        {
            ~sSyncFails() { duSetSyncHook(nullptr); }
        } restore;
        static QString failing;
        failing.clear();
        if (fault == QLatin1String("records folder")) {
            // Made a file while the program runs.
            QVERIFY(QDir(records()).removeRecursively());
            QVERIFY(writeFile(records(), "a file in the folder's place"));
        } else {
            duSetSyncHook([](const QString &path, bool isFolder) { return !(isFolder && path == failing); });
        }
        S swap(target(), pictures());
        bool done = swap.begin();
        failing = folder();
        if (fault == QLatin1String("records folder")) {
            QVERIFY(!done);
            QVERIFY2(swap.failureReason().contains(QStringLiteral("The folder of the program's records is not a folder:"))
                         && swap.failureReason().contains(QDir::toNativeSeparators(records())),
                     qPrintable(swap.failureReason()));
        } else {
            QVERIFY(done);
            QVERIFY(writeFile(swap.workFile(), "new file"));
            QVERIFY(!swap.commit());
            QCOMPARE(swap.error(), EIO);
            QCOMPARE(swap.failureReason(), CFailureReason::text(EIO));
        }
        duSetSyncHook(nullptr);
        QFile::remove(records());
        QCOMPARE(describe(withoutRecords(userTree())), describe(withoutRecords(before)));
    }

    // The collection files that keep their pictures in the target's folder,
    // but the target and its previous version: by name, or by their bytes.
    void sharingCollections()
    {
        QVERIFY(writeFile(target(), "old file"));
        QVERIFY(writeFile(folder() + QStringLiteral("/Books.qvd.000"), "old previous file"));
        QVERIFY(writeTitleCollection(folder() + QStringLiteral("/Books.other.qvd"), "Other", "0a", 1));
        QVERIFY(writeTitleCollection(folder() + QStringLiteral("/Books.qvd.bak"), "Saved", "0b", 1));
        QVERIFY(writeFile(folder() + QStringLiteral("/Books.qvd.txt"), "a note"));
        QVERIFY(writeTitleCollection(folder() + QStringLiteral("/Books.qvd.Ab12Cd.tmp"), "Work", "0c", 1));
        QVERIFY(writeTitleCollection(folder() + QStringLiteral("/Booksy.qvd"), "Booksy", "0d", 1));
        QVERIFY(writeTitleCollection(folder() + QStringLiteral("/Other.qvd"), "Other", "0e", 1));
        QCOMPARE(S::sharingCollections(target()),
                 QStringList({folder() + QStringLiteral("/Books.other.qvd"),
                              folder() + QStringLiteral("/Books.qvd.bak")}));
        QCOMPARE(S::sharingCollections(folder() + QStringLiteral("/Other.qvd")), QStringList());
    }

    // A record a run was still writing when it stopped goes once that run
    // is gone; this run's own stays.
    void unfinishedRecords()
    {
        QVERIFY(QDir().mkpath(records()));
        // A run that ended (its lock, made with its token, free).
        const QString gone = runInEndedCopy([] { return CPartFile::runToken(); });
        QVERIFY(!gone.isEmpty());
        const QString goneRecord = records() + QLatin1Char('/') + gone + QStringLiteral("-ab.swap-new");
        const QString ownRecord = records() + QLatin1Char('/') + CPartFile::runToken() + QStringLiteral("-cd.swap-new");
        QVERIFY(writeFile(goneRecord, "state=build   \nrun="));
        QVERIFY(writeFile(ownRecord, "state=build   \nrun="));
        QCOMPARE(S::recover(), 0);
        QVERIFY(!QFileInfo::exists(goneRecord));
        QVERIFY(QFileInfo::exists(ownRecord));
    }
};

PK_TEST_MAIN(TestCollectionSwap)
#include "tst_collectionswap.moc"
