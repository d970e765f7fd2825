// The records of runs and the parts they leave, in a folder that other
// machines may share (a home folder on a network disk, a container): a run
// is judged gone only when it is of this host, so the parts and records of
// another host's runs stay whatever their process ids mean here; a run of an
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

    void runGoneOnlyWhenOfThisHost_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("gone");
        const QStringList own = CPartFile::runToken().split(QLatin1Char('-'));
        QCOMPARE(own.size(), 3);
        const QString mark = own.at(2);
        const QString ended = runInEndedCopy([] { return CPartFile::runToken(); });
        QVERIFY(!ended.isEmpty());
        quint64 parentStart = 0;
        QVERIFY(CRunHost::processStart(::getppid(), &parentStart));
        const QString earlierBoot = runTokenOf(ERecordOf::EarlierBoot);
        const QString otherHost = runTokenOf(ERecordOf::OtherHost);
        const QString noHost = runTokenOf(ERecordOf::NoHost);

        QTest::newRow("this run") << CPartFile::runToken() << false;
        QTest::newRow("a run of this host that ended") << ended << true;
        QTest::newRow("a live process of this host")
            << QStringLiteral("%1-%2-%3").arg(::getppid()).arg(parentStart).arg(mark) << false;
        QTest::newRow("this process id reused by another process")
            << QStringLiteral("%1-%2-%3").arg(own.at(0)).arg(own.at(1).toULongLong() + 1).arg(mark) << true;
        QTest::newRow("an earlier boot of this host, its id running now") << earlierBoot << true;
        QTest::newRow("another host, its id running nowhere here") << otherHost << false;
        QTest::newRow("an earlier version's token, naming no host") << noHost << false;
        QTest::newRow("garbage") << QStringLiteral("../../x") << false;
    }
    void runGoneOnlyWhenOfThisHost()
    {
        QFETCH(QString, token);
        QFETCH(bool, gone);
        QCOMPARE(CPartFile::isRunGone(token), gone);
    }

    // One records folder shared by this host and another: the start-up
    // clean-up removes the parts of this host's gone runs (one that ended,
    // one of an earlier boot) and their records; another host's record and
    // parts, and an earlier version's that names no host, stay as they are.
    void sharedRecordsFolder()
    {
        const QStringList noted = {out()};
        QMap<QString, QString> tokens; // whose -> token
        for (const auto &of : {qMakePair(QStringLiteral("earlier boot"), ERecordOf::EarlierBoot),
                               qMakePair(QStringLiteral("other host"), ERecordOf::OtherHost),
                               qMakePair(QStringLiteral("no host"), ERecordOf::NoHost)}) {
            tokens[of.first] = writeRunRecord(records(), of.second, noted);
            QVERIFY(!tokens[of.first].isEmpty());
            QVERIFY(writeFile(out() + QLatin1Char('/') + partNameOf(QStringLiteral("report.pdf"), tokens[of.first]),
                              "part"));
        }
        const QByteArray otherRecord = readAll(records() + QLatin1Char('/') + tokens["other host"] + ".folders");
        const QByteArray noHostRecord = readAll(records() + QLatin1Char('/') + tokens["no host"] + ".folders");
        // A run of this host that made a part and ended without removing it.
        // (Left to the copy's end, as a kill leaves it: never discarded.)
        const QString endedPart = runInEndedCopy([this] { return (new CPartFile(out() + "/list.csv"))->path(); });
        QVERIFY(QFileInfo(endedPart).isFile());
        CPartFile mine(out() + QStringLiteral("/mine.html"));
        QVERIFY(mine.isReady());
        QCOMPARE(partsIn(out()).size(), 5);

        QCOMPARE(CPartFile::removeStale(), 2);
        QCOMPARE(partsIn(out()),
                 sorted({partNameOf(QStringLiteral("report.pdf"), tokens["no host"]),
                              partNameOf(QStringLiteral("report.pdf"), tokens["other host"]),
                              QFileInfo(mine.path()).fileName()}));
        QCOMPARE(readAll(records() + QLatin1Char('/') + tokens["other host"] + ".folders"), otherRecord);
        QCOMPARE(readAll(records() + QLatin1Char('/') + tokens["no host"] + ".folders"), noHostRecord);
        QVERIFY(!QFileInfo::exists(records() + QLatin1Char('/') + tokens["earlier boot"] + ".folders"));
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.folders")}, QDir::Files).size(), 3);
        // Nothing more goes at the next start.
        QCOMPARE(CPartFile::removeStale(), 0);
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
    // parts of this host's gone runs go, never a link.
    void partsFoundByNameAlone()
    {
        const QString gone = runTokenOf(ERecordOf::EarlierBoot);
        const QString otherHost = runTokenOf(ERecordOf::OtherHost);
        const QString noHost = runTokenOf(ERecordOf::NoHost);
        for (const QString &token : {gone, otherHost, noHost})
            QVERIFY(writeFile(out() + QLatin1Char('/') + partNameOf(QStringLiteral("Books.qvd"), token), "part"));
        // A link under a gone run's part name, to a file of the user's.
        QVERIFY(writeFile(out() + QStringLiteral("/Books.qvd"), "the collection"));
        QVERIFY(QFile::link(out() + QStringLiteral("/Books.qvd"),
                            out() + QLatin1Char('/') + partNameOf(QStringLiteral("Books.qvd.000"), gone)));
        CPartFile mine(out() + QStringLiteral("/Books.qvd"));
        QVERIFY(mine.isReady());

        QCOMPARE(CPartFile::removeStaleIn({out(), out() + QStringLiteral("/"), m_dir->path() + QStringLiteral("/none")}), 1);
        QCOMPARE(partsIn(out()),
                 sorted({partNameOf(QStringLiteral("Books.qvd"), noHost),
                              partNameOf(QStringLiteral("Books.qvd"), otherHost),
                              partNameOf(QStringLiteral("Books.qvd.000"), gone),
                              QFileInfo(mine.path()).fileName()}));
        QCOMPARE(readAll(out() + QStringLiteral("/Books.qvd")), QByteArray("the collection"));
    }
};

PK_TEST_MAIN(TestRunRecords)
#include "tst_runrecords.moc"
