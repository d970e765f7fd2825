// The records of runs and the parts they leave, in a folder that other
// machines may share (a home folder on a network disk, a container): a run
// is judged gone only by proof, its lock free, so the parts and records of
// a live run in a process-id namespace of its own stay whatever its process
// id means here, and those of another host's runs stay; a run of an
// earlier boot of this host is gone whatever now runs under its id.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/partfile.h"
#include "platform/runhost.h"
#include "platform/runrecord.h"
#include "runrecordfiles.h"
#include "testenv.h"

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList partsIn(const QString &folder)
{
    QStringList parts = QDir(folder).entryList({QStringLiteral(".*.pkpart")}, QDir::Files | QDir::Hidden | QDir::System);
    parts.sort();
    return parts;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The runs judged in runGoneOnlyByProof.
enum class EJudged {
    ThisRun,
    Ended,
    FreeLockIdReused,
    LiveOwnPidSpace,
    LiveIdOfAnother,
    LiveNoLock,
    NoProcessNoLock,
    EarlierBoot,
    EarlierBootHeld,
    OtherHost,
    OtherHostFreeLock,
    NoHost,
    LockPipe,
    LockLink,
    Garbage
};

} // namespace

class TestRunRecords : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString records() const { return m_dir->path() + QStringLiteral("/records"); }
    QString out() const { return m_dir->path() + QStringLiteral("/out"); }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(out()));
        CPartFile::setRecordFolder(records());
    }
    void cleanup() { m_dir.reset(); }

    void tokenForms_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("marked");
        const QString own = CPartFile::runToken();
        const QString mark = own.section(QLatin1Char('-'), 2);
        QTest::newRow("this run's") << own << true;
        QTest::newRow("another run's of this version") << QStringLiteral("12-345-") + mark << true;
        QTest::newRow("an earlier version's, without the random part")
            << QStringLiteral("12-345-") + mark.left(16) << true;
        QTest::newRow("a mark cut short") << QStringLiteral("12-345-") + mark.left(15) << false;
        QTest::newRow("a mark between the two forms") << QStringLiteral("12-345-") + mark.left(20) << false;
        QTest::newRow("a mark too long") << QStringLiteral("12-345-") + mark + QStringLiteral("0") << false;
        QTest::newRow("capital digits") << QStringLiteral("12-345-") + mark.toUpper() << false;
        QTest::newRow("no mark") << QStringLiteral("12-345") << false;
    }
    // A run's token ends in a random part of its own (two runs started
    // together in process-id namespaces of their own share process id and
    // start); the tokens of earlier versions, without it, are still read,
    // and both name the host and the boot in the same places.
    void tokenForms()
    {
        QFETCH(QString, token);
        QFETCH(bool, marked);
        QCOMPARE(CRunRecord::isMarkedToken(token), marked);
        const QString own = CPartFile::runToken();
        QCOMPARE(own.section(QLatin1Char('-'), 2).size(), 24);
        // An ended run of either form is judged gone by its free lock, and
        // its lock goes with it.
        if (marked && token != own) {
            QVERIFY(writeRunLock(records(), token));
            QVERIFY(CRunRecord::isRunGone(token));
            QCOMPARE(CRunRecord::removeGoneLocks(), 1);
            QVERIFY(!QFileInfo::exists(records() + QLatin1Char('/') + token + QStringLiteral(".lock")));
        }
    }

    void runGoneOnlyByProof_data()
    {
        QTest::addColumn<int>("run");
        QTest::addColumn<bool>("gone");
        QTest::newRow("this run") << int(EJudged::ThisRun) << false;
        QTest::newRow("a run of this host that ended") << int(EJudged::Ended) << true;
        QTest::newRow("its lock free, its id now another process's") << int(EJudged::FreeLockIdReused) << true;
        QTest::newRow("a live run in a process-id namespace of its own") << int(EJudged::LiveOwnPidSpace) << false;
        QTest::newRow("a live run whose id names another process here") << int(EJudged::LiveIdOfAnother) << false;
        QTest::newRow("a live process of this boot, no lock here") << int(EJudged::LiveNoLock) << false;
        QTest::newRow("no process of this boot, no lock here") << int(EJudged::NoProcessNoLock) << false;
        QTest::newRow("an earlier boot of this host, its id running now") << int(EJudged::EarlierBoot) << true;
        QTest::newRow("an earlier boot's token, its lock held (a machine of the same name)")
            << int(EJudged::EarlierBootHeld) << false;
        QTest::newRow("another host, its id running nowhere here") << int(EJudged::OtherHost) << false;
        QTest::newRow("another host, its lock free here") << int(EJudged::OtherHostFreeLock) << false;
        QTest::newRow("an earlier version's token, naming no host") << int(EJudged::NoHost) << false;
        QTest::newRow("its lock a pipe") << int(EJudged::LockPipe) << false;
        QTest::newRow("its lock a link to a free lock") << int(EJudged::LockLink) << false;
        QTest::newRow("garbage") << int(EJudged::Garbage) << false;
    }
    // A run is gone only by proof: its lock is free (whatever process-id
    // namespace it ran in), or it ran in an earlier boot of this host. A
    // live run holds its lock, even where its process id names nothing
    // here or another process; a run whose lock is not here, or is no
    // plain file, is not judged; another host's run never is.
    void runGoneOnlyByProof()
    {
        QFETCH(int, run);
        QFETCH(bool, gone);
        const QStringList own = CPartFile::runToken().split(QLatin1Char('-'));
        QCOMPARE(own.size(), 3);
        const QString mark = own.at(2);
        quint64 parentStart = 0;
        QVERIFY(CRunHost::processStart(::getppid(), &parentStart));
        const QString parent = QStringLiteral("%1-%2-%3").arg(::getppid()).arg(parentStart).arg(mark);
        QString token;
        int held = -1;
        switch (EJudged(run)) {
        case EJudged::ThisRun:
            token = CPartFile::runToken();
            break;
        case EJudged::Ended:
            token = runInEndedCopy([] { return CPartFile::runToken(); });
            QVERIFY(QFileInfo(records() + QLatin1Char('/') + token + QStringLiteral(".lock")).isFile());
            break;
        case EJudged::FreeLockIdReused:
            token = QStringLiteral("%1-%2-%3").arg(own.at(0)).arg(own.at(1).toULongLong() + 1).arg(mark);
            QVERIFY(writeRunLock(records(), token));
            break;
        case EJudged::LiveOwnPidSpace:
            token = runTokenOf(ERecordOf::OwnPidSpace);
            held = holdRunLock(records(), token);
            break;
        case EJudged::LiveIdOfAnother:
            token = QStringLiteral("%1-%2-%3").arg(::getppid()).arg(parentStart + 7).arg(mark);
            held = holdRunLock(records(), token);
            break;
        case EJudged::LiveNoLock:
            token = parent;
            break;
        case EJudged::NoProcessNoLock:
            token = runTokenOf(ERecordOf::OwnPidSpace);
            break;
        case EJudged::EarlierBoot:
            token = runTokenOf(ERecordOf::EarlierBoot);
            break;
        case EJudged::EarlierBootHeld:
            token = runTokenOf(ERecordOf::EarlierBoot);
            held = holdRunLock(records(), token);
            break;
        case EJudged::OtherHost:
            token = runTokenOf(ERecordOf::OtherHost);
            break;
        case EJudged::OtherHostFreeLock:
            token = runTokenOf(ERecordOf::OtherHost);
            QVERIFY(writeRunLock(records(), token));
            break;
        case EJudged::NoHost:
            token = runTokenOf(ERecordOf::NoHost);
            break;
        case EJudged::LockPipe:
            token = runTokenOf(ERecordOf::OwnPidSpace);
            QCOMPARE(::mkfifo(QFile::encodeName(records() + QLatin1Char('/') + token + ".lock").constData(), 0600), 0);
            break;
        case EJudged::LockLink:
            token = runTokenOf(ERecordOf::OwnPidSpace);
            QVERIFY(writeRunLock(m_dir->path(), QStringLiteral("elsewhere")));
            QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/elsewhere.lock"),
                                records() + QLatin1Char('/') + token + QStringLiteral(".lock")));
            break;
        case EJudged::Garbage:
            token = QStringLiteral("../../x");
            break;
        }
        QVERIFY(!token.isEmpty());
        if (run == int(EJudged::LiveOwnPidSpace) || run == int(EJudged::LiveIdOfAnother)
            || run == int(EJudged::EarlierBootHeld))
            QVERIFY(held >= 0);
        QCOMPARE(CPartFile::isRunGone(token), gone);
        if (held >= 0) {
            // Once the run ends, its lock says so.
            ::close(held);
            QVERIFY(CPartFile::isRunGone(token));
        }
    }

    // One records folder shared by this host and another: the start-up
    // clean-up removes the parts of this host's gone runs (one that ended,
    // one of an earlier boot) and their records; another host's record and
    // parts, an earlier version's that names no host, and those of a live
    // run in a process-id namespace of its own stay as they are.
    void sharedRecordsFolder()
    {
        const QStringList noted = {out()};
        QMap<QString, QString> tokens; // whose -> token
        for (const auto &of : {qMakePair(QStringLiteral("earlier boot"), ERecordOf::EarlierBoot),
                               qMakePair(QStringLiteral("other host"), ERecordOf::OtherHost),
                               qMakePair(QStringLiteral("no host"), ERecordOf::NoHost),
                               qMakePair(QStringLiteral("own pid space"), ERecordOf::OwnPidSpace)}) {
            tokens[of.first] = writeRunRecord(records(), of.second, noted);
            QVERIFY(!tokens[of.first].isEmpty());
            QVERIFY(writeFile(out() + QLatin1Char('/') + partNameOf(QStringLiteral("report.pdf"), tokens[of.first]),
                              "part"));
        }
        const QByteArray otherRecord = readAll(records() + QLatin1Char('/') + tokens["other host"] + ".folders");
        const QByteArray noHostRecord = readAll(records() + QLatin1Char('/') + tokens["no host"] + ".folders");
        const QByteArray ownPidSpaceRecord = readAll(records() + QLatin1Char('/') + tokens["own pid space"] + ".folders");
        const int live = holdRunLock(records(), tokens["own pid space"]);
        QVERIFY(live >= 0);
        // A run of this host that made a part and ended without removing it.
        // (Left to the copy's end, as a kill leaves it: never discarded.)
        const QString endedPart = runInEndedCopy([this] { return (new CPartFile(out() + "/list.csv"))->path(); });
        QVERIFY(QFileInfo(endedPart).isFile());
        CPartFile mine(out() + QStringLiteral("/mine.html"));
        QVERIFY(mine.isReady());
        QCOMPARE(partsIn(out()).size(), 6);

        QCOMPARE(CPartFile::removeStale(), 2);
        QCOMPARE(partsIn(out()),
                 sorted({partNameOf(QStringLiteral("report.pdf"), tokens["no host"]),
                              partNameOf(QStringLiteral("report.pdf"), tokens["other host"]),
                              partNameOf(QStringLiteral("report.pdf"), tokens["own pid space"]),
                              QFileInfo(mine.path()).fileName()}));
        QCOMPARE(readAll(records() + QLatin1Char('/') + tokens["other host"] + ".folders"), otherRecord);
        QCOMPARE(readAll(records() + QLatin1Char('/') + tokens["no host"] + ".folders"), noHostRecord);
        QCOMPARE(readAll(records() + QLatin1Char('/') + tokens["own pid space"] + ".folders"), ownPidSpaceRecord);
        QVERIFY(!QFileInfo::exists(records() + QLatin1Char('/') + tokens["earlier boot"] + ".folders"));
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.folders")}, QDir::Files).size(), 4);
        // Nothing more goes at the next start.
        QCOMPARE(CPartFile::removeStale(), 0);

        // Once that run ended, its lock says so: its part goes, and its
        // record with it.
        ::close(live);
        QCOMPARE(CPartFile::removeStale(), 1);
        QVERIFY(!partsIn(out()).contains(partNameOf(QStringLiteral("report.pdf"), tokens["own pid space"])));
        QVERIFY(!QFileInfo::exists(records() + QLatin1Char('/') + tokens["own pid space"] + ".folders"));
    }

    // A gone run's lock goes once no record of its folders is left (its
    // parts settled), never before, and never a live run's, another host's
    // or this run's own. An earlier version's swap record, which nothing
    // reads or removes any more, keeps no lock there for good; it stays as
    // it is. A record of an earlier version that notes files beside its
    // folders goes with its folders: its notes are no longer read.
    void locksGoWithTheirLastRecord()
    {
        const QString ended = runInEndedCopy([] { return CPartFile::runToken(); });
        const QString swapping = runInEndedCopy([] { return CPartFile::runToken(); });
        const QString noting =
            runInEndedCopy([this] { return CRunRecord::noteFolder(out()) ? CPartFile::runToken() : QString(); });
        QVERIFY(!ended.isEmpty() && !swapping.isEmpty() && !noting.isEmpty());
        const QString swapRecord = records() + QLatin1Char('/') + swapping + QStringLiteral("-1a2b.swap");
        QVERIFY(writeFile(swapRecord, "state=swap    \n"));
        const QString notingRecord = records() + QLatin1Char('/') + noting + QStringLiteral(".folders");
        QVERIFY(writeFile(notingRecord, readAll(notingRecord) + "file " + QFile::encodeName(out())
                                            + "/img00000001.jpg\n"));
        const QString live = runTokenOf(ERecordOf::OwnPidSpace);
        const int held = holdRunLock(records(), live);
        QVERIFY(held >= 0);
        const QString otherHost = runTokenOf(ERecordOf::OtherHost);
        QVERIFY(writeRunLock(records(), otherHost));
        const auto lockOf = [this](const QString &token) {
            return QFileInfo::exists(records() + QLatin1Char('/') + token + QStringLiteral(".lock"));
        };
        for (const QString &token : {ended, swapping, noting, live, otherHost, CPartFile::runToken()})
            QVERIFY2(lockOf(token), qPrintable(token));

        QCOMPARE(CRunRecord::removeGoneLocks(), 2);
        QVERIFY(!lockOf(ended));
        QVERIFY(!lockOf(swapping));
        QVERIFY(QFileInfo::exists(swapRecord));
        for (const QString &token : {noting, live, otherHost, CPartFile::runToken()})
            QVERIFY2(lockOf(token), qPrintable(token));
        // The run stays judged gone while its record is there.
        QVERIFY(CPartFile::isRunGone(noting));

        // The gone run's parts taken by a start: its record and lock go too.
        CPartFile::removeStale();
        QVERIFY(!QFileInfo::exists(notingRecord));
        QCOMPARE(CRunRecord::removeGoneLocks(), 1);
        QVERIFY(!lockOf(noting));
        QVERIFY(lockOf(live) && lockOf(otherHost) && lockOf(CPartFile::runToken()));
        ::close(held);
        QCOMPARE(CRunRecord::removeGoneLocks(), 1);
        QVERIFY(!lockOf(live) && lockOf(otherHost));
    }

    // Records are outside input: a FIFO or a link under a record's name is
    // never opened (a FIFO would hold the start for good), a huge record is
    // read only in part, and the records beside them are judged as usual.
    void hostileRecordsAreSkipped()
    {
        const QString mark = CPartFile::runToken().section(QLatin1Char('-'), 2);
        QVERIFY(QDir().mkpath(records()));
        QCOMPARE(::mkfifo(QFile::encodeName(records() + "/1-2-" + mark + ".folders").constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), records() + "/3-4-" + mark + ".folders"));
        const QString gone = writeRunRecord(records(), ERecordOf::EarlierBoot, {out()});
        QVERIFY(writeFile(out() + QLatin1Char('/') + partNameOf(QStringLiteral("a.pdf"), gone), "part"));
        {
            QFile big(records() + QLatin1Char('/') + gone + QStringLiteral(".folders"));
            QVERIFY(big.open(QIODevice::Append));
            const QByteArray junk(1 << 20, 'j');
            for (int i = 0; i < 6; ++i)
                QCOMPARE(big.write(junk), qint64(junk.size()));
        }

        QCOMPARE(CPartFile::removeStale(), 1);
        QCOMPARE(partsIn(out()), QStringList());
        QVERIFY(QFileInfo(records() + "/1-2-" + mark + ".folders").exists());
    }

    // What a run left where its record could not say (its records' disk
    // was full) is found by the names alone, in the folders given: only the
    // parts of this host's gone runs go (one of an earlier boot, one whose
    // lock is free), never a link, nor a live run's in a process-id
    // namespace of its own.
    // This run's lock stands before every part's name: made again when its
    // file went, or when another file took its name, since the last part.
    void lockMadeAgainWhenItWent_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("removed") << false;
        QTest::newRow("another file under its name") << true;
    }
    void lockMadeAgainWhenItWent()
    {
        QFETCH(bool, replaced);
        const QString token = CPartFile::runToken();
        const QString lock = records() + QLatin1Char('/') + token + QStringLiteral(".lock");
        CPartFile first(out() + QStringLiteral("/a.pdf"));
        QVERIFY(first.isReady());
        struct stat held;
        QCOMPARE(::lstat(QFile::encodeName(lock).constData(), &held), 0);
        QVERIFY(QFile::remove(lock));
        if (replaced)
            QVERIFY(writeFile(lock, "not the run's lock"));
        // Parts in the folder noted before and in a new one.
        for (const QString &name : {QStringLiteral("/b.pdf"), QStringLiteral("/new/c.pdf")}) {
            QVERIFY(QDir().mkpath(QFileInfo(out() + name).path()));
            CPartFile part(out() + name);
            QVERIFY(part.isReady());
            struct stat now;
            QCOMPARE(::lstat(QFile::encodeName(lock).constData(), &now), 0);
            QCOMPARE(now.st_size, off_t(0));
            QVERIFY(CPartFile::isPartName(QFileInfo(part.path()).fileName()));
            QVERIFY(!CPartFile::isRunGone(token));
        }
    }

    void partsFoundByNameAlone()
    {
        const QString gone = runTokenOf(ERecordOf::EarlierBoot);
        const QString otherHost = runTokenOf(ERecordOf::OtherHost);
        const QString noHost = runTokenOf(ERecordOf::NoHost);
        const QString live = runTokenOf(ERecordOf::OwnPidSpace);
        const int held = holdRunLock(records(), live);
        QVERIFY(held >= 0);
        const QString ended = runInEndedCopy([] { return CPartFile::runToken(); });
        QVERIFY(!ended.isEmpty());
        for (const QString &token : {gone, otherHost, noHost, live, ended})
            QVERIFY(writeFile(out() + QLatin1Char('/') + partNameOf(QStringLiteral("Books.qvd"), token), "part"));
        // A link under a gone run's part name, to a file of the user's.
        QVERIFY(writeFile(out() + QStringLiteral("/Books.qvd"), "the collection"));
        QVERIFY(QFile::link(out() + QStringLiteral("/Books.qvd"),
                            out() + QLatin1Char('/') + partNameOf(QStringLiteral("Books.qvd.000"), gone)));
        CPartFile mine(out() + QStringLiteral("/Books.qvd"));
        QVERIFY(mine.isReady());

        QCOMPARE(CPartFile::removeStaleIn({out(), out() + QStringLiteral("/"), m_dir->path() + QStringLiteral("/none")}), 2);
        QCOMPARE(partsIn(out()),
                 sorted({partNameOf(QStringLiteral("Books.qvd"), noHost),
                              partNameOf(QStringLiteral("Books.qvd"), otherHost),
                              partNameOf(QStringLiteral("Books.qvd"), live),
                              partNameOf(QStringLiteral("Books.qvd.000"), gone),
                              QFileInfo(mine.path()).fileName()}));
        QCOMPARE(readAll(out() + QStringLiteral("/Books.qvd")), QByteArray("the collection"));
        ::close(held);
    }
};

PK_TEST_MAIN(TestRunRecords)
#include "tst_runrecords.moc"
