// Sending a collection as one packet and receiving and placing one, against
// the fake cloud service on 127.0.0.1: chunking and progress, free space,
// the cloud folder, cancel and refused requests; the three placements
// compared file by file with cmp; and receive failures that must leave the
// disk unchanged.
#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>

#include "collection/collectionsavelock.h"
#include "collection/datafile.h"
#include "collection/picturefolderuse.h"
#include "collectionfiles.h"
#include "fakecloudserver.h"
#include "heldsavelock.h"
#include "settings/appsettings.h"
#include "settings/failurereason.h"
#include "sync/cloudsettings.h"
#include "sync/dropboxmanager.h"
#include "sync/qdropbox.h"
#include "sync/qdropboxfile.h"
#include "sync/syncpacket.h"
#include "sync/syncpacketwriter.h"
#include "platform/filereplace.h"
#include "syncfixture.h"
#include "testenv.h"

namespace {

const QString kKey = QStringLiteral("k3y4pp0000000ab");
const QString kSecret = QStringLiteral("s3cr3t&=+ 00ab");
const QString kFolder = QStringLiteral("dropbox/Pellinorkavest/");
const QString kPacket = QStringLiteral("Books_Cloud_Books_abc123.qvdsync");

QStringList textsOf(const QSignalSpy &spy)
{
    QStringList texts;
    for (const QList<QVariant> &args : spy)
        texts << args.at(0).toString();
    return texts;
}

QList<double> valuesOf(const QSignalSpy &spy)
{
    QList<double> values;
    for (const QList<QVariant> &args : spy)
        values << args.at(0).toDouble();
    return values;
}

} // namespace

class TestCloudTransfer : public QObject
{
    Q_OBJECT
private:
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<CFakeCloudServer> m_fake;
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_data;
    QScopedPointer<CDropBoxManager> m_engine;

    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }

    int requestsTo(const QString &part) const
    {
        int count = 0;
        for (const QString &request : qAsConst(m_fake->requests))
            count += request.contains(part) ? 1 : 0;
        return count;
    }

    // The engine attached to the collection file folder/name (not read:
    // the upload only needs its name, title and identity).
    void attach(const QString &folder, const QString &fileName, const QString &title,
                const QString &identity)
    {
        m_data->folder = folder + QLatin1Char('/');
        m_data->fileName = fileName;
        m_data->doc.title = title;
        m_data->doc.identity = identity;
        m_engine.reset(new CDropBoxManager);
        m_engine->init(m_data.data());
    }

    // The fixture collection "Books" (identity abc123) as the cloud's packet.
    QString publishFixture()
    {
        const QString source = path("source");
        if (!writeSyncFixture(source, QStringLiteral("Books"), QStringLiteral("Cloud Books"),
                              QStringLiteral("abc123")))
            return QString();
        m_fake->files.insert(kFolder + kPacket,
                             packetOf(source + QStringLiteral("/Books.qvd"), source + QStringLiteral("/Books")));
        return source;
    }

    // A packet of source/Books.qvd holding only the collection and its
    // first records (cut right after record `records`).
    QByteArray cutPacket(const QString &source, int records)
    {
        CSyncPacketWriter writer;
        QByteArray packet;
        QBuffer out(&packet);
        out.open(QIODevice::WriteOnly);
        if (!writer.prepare(source + QStringLiteral("/Books.qvd"), source + QStringLiteral("/Books"))
            || !writer.writeHeader(&out))
            return QByteArray();
        for (int i = 0; i < records; ++i)
            writer.writeRecord(&out, i);
        return packet;
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_fake.reset(new CFakeCloudServer(kKey, kSecret));
        m_fake->folders.insert(QStringLiteral("dropbox/Pellinorkavest"));
        m_settings.reset(new CAppSettings(nullptr));
        m_settings->knownCollections.clear();
        CCloudSettings::setAddress(m_settings.data(), m_fake->base() + QStringLiteral("/"));
        CCloudSettings::setAppKey(m_settings.data(), kKey);
        CCloudSettings::setAppSecret(m_settings.data(), kSecret);
        m_settings->cloudToken = m_fake->accessToken;
        m_settings->cloudTokenSecret = m_fake->accessSecret;
        m_data.reset(new CDataFile(nullptr, m_settings.data()));
        duSetSyncHook(nullptr);
    }

    void cleanup()
    {
        QVERIFY2(m_fake->oauthFaults.isEmpty(), qPrintable(m_fake->oauthFaults.join(QLatin1Char('\n'))));
        duSetSyncHook(nullptr);
        m_engine.reset();
        m_data.reset();
        m_settings.reset();
        m_fake.reset();
        m_dir.reset();
    }

    // ---- Sending ----

    // No companion folder: the header, the collection and the count 0 go as
    // one chunk; the bar shows 10, then 100; the packet is the writer's.
    void emptyCompanionIsOneChunk()
    {
        QVERIFY(writeTitleCollection(path("c/Books.qvd"), QStringLiteral("My Books!"), QStringLiteral("abcdef"), 2));
        attach(path("c"), QStringLiteral("Books.qvd"), QStringLiteral("My Books!"), QStringLiteral("abcdef"));
        QSignalSpy progress(m_engine.data(), &CDropBoxManager::progress);
        QSignalSpy done(m_engine.data(), &CDropBoxManager::complite);
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        m_engine->msterSyncCyrBD();
        QVERIFY2(errors.isEmpty(), qPrintable(textsOf(errors).join(';')));
        QCOMPARE(textsOf(done), QStringList{QStringLiteral("Synchronization successful")});
        QCOMPARE(requestsTo(QStringLiteral("/1/chunked_upload")), 1);
        const QList<double> values = valuesOf(progress);
        QVERIFY(values.size() >= 3);
        QCOMPARE(values.first(), 0.0);
        QCOMPARE(values.at(values.size() - 2), 10.0);
        QCOMPARE(values.last(), 100.0);
        const QString name = kFolder + QStringLiteral("Books_My_Books__abcdef.qvdsync");
        QVERIFY2(m_fake->files.contains(name), qPrintable(QStringList(m_fake->files.keys()).join(',')));
        QCOMPARE(m_fake->files.value(name), packetOf(path("c/Books.qvd"), path("c/Books")));
        QVERIFY(!m_engine->reauthorize);
    }

    // A send buffer of exactly 10,000,000 bytes stays; one byte more goes
    // as a chunk of its own inside the loop.
    void chunkBoundary_data()
    {
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<int>("chunks");
        // Record "a.bin": 4 + 10 (name) + 4 + size bytes.
        QTest::newRow("exactly 10,000,000") << 9999982 << 2;
        QTest::newRow("one byte more") << 9999983 << 3;
    }
    void chunkBoundary()
    {
        QFETCH(int, firstSize);
        QFETCH(int, chunks);
        QVERIFY(writeTitleCollection(path("c/Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"), 1));
        QVERIFY(writeFile(path("c/Books/a.bin"), QByteArray(firstSize, 'a')));
        QVERIFY(writeFile(path("c/Books/b.bin"), "b"));
        attach(path("c"), QStringLiteral("Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"));
        QSignalSpy done(m_engine.data(), &CDropBoxManager::complite);
        m_engine->msterSyncCyrBD();
        QCOMPARE(done.count(), 1);
        QCOMPARE(requestsTo(QStringLiteral("/1/chunked_upload")), chunks);
        QCOMPARE(m_fake->files.value(kFolder + QStringLiteral("Books_B_ab.qvdsync")),
                 packetOf(path("c/Books.qvd"), path("c/Books")));
    }

    // Free space must exceed total x 1.04 + 1,048,576.
    void freeSpace_data()
    {
        QTest::addColumn<qint64>("spare");
        QTest::addColumn<bool>("sent");
        QTest::newRow("equal to the need") << qint64(0) << false;
        QTest::newRow("one byte more") << qint64(1) << true;
        QTest::newRow("one byte less") << qint64(-1) << false;
    }
    void freeSpace()
    {
        QFETCH(qint64, spare);
        QFETCH(bool, sent);
        QVERIFY(writeTitleCollection(path("c/Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"), 1));
        QVERIFY(writeFile(path("c/Books/p.jpg"), QByteArray(100000, 'p')));
        const qint64 total = QFileInfo(path("c/Books.qvd")).size() + 100000;
        // Even a tiny collection needs more than 1,048,576 bytes.
        const qint64 need = qint64(double(total) * 1.04 + 1048576.0);
        QVERIFY(need > 1048576);
        m_fake->quota = need + spare;
        attach(path("c"), QStringLiteral("Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"));
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        m_engine->msterSyncCyrBD();
        if (sent) {
            QVERIFY(errors.isEmpty());
            QCOMPARE(m_fake->files.size(), 1);
        } else {
            QCOMPARE(textsOf(errors), QStringList{QStringLiteral("Dropbox is full")});
            QCOMPARE(requestsTo(QStringLiteral("chunked_upload")), 0);
            QVERIFY(m_fake->files.isEmpty());
        }
    }

    // A missing cloud folder is created by the first send only.
    void folderCreatedOnce()
    {
        m_fake->folders.clear();
        QVERIFY(writeTitleCollection(path("c/Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"), 1));
        attach(path("c"), QStringLiteral("Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"));
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        m_engine->msterSyncCyrBD();
        m_engine->msterSyncCyrBD();
        QVERIFY(errors.isEmpty());
        QCOMPARE(requestsTo(QStringLiteral("/1/fileops/create_folder")), 1);
        QCOMPARE(requestsTo(QStringLiteral("/1/commit_chunked_upload")), 2);
    }

    // Cancel once the first chunk went: nothing is committed, no message.
    void cancelAfterFirstChunk()
    {
        QVERIFY(writeTitleCollection(path("c/Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"), 1));
        QVERIFY(writeFile(path("c/Books/a.jpg"), "a"));
        QVERIFY(writeFile(path("c/Books/b.jpg"), "b"));
        attach(path("c"), QStringLiteral("Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"));
        bool cancelled = false;
        connect(m_engine.data(), &CDropBoxManager::progress, m_engine.data(), [this, &cancelled](double value) {
            if (value == 10 && !cancelled) {
                cancelled = true;
                m_engine->cancelConnect();
            }
        });
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        QSignalSpy done(m_engine.data(), &CDropBoxManager::complite);
        m_engine->msterSyncCyrBD();
        QVERIFY(errors.isEmpty());
        QVERIFY(done.isEmpty());
        QVERIFY(cancelled);
        QVERIFY(requestsTo(QStringLiteral("/1/chunked_upload")) <= 2);
        QCOMPARE(requestsTo(QStringLiteral("commit_chunked_upload")), 0);
        QVERIFY(m_fake->files.isEmpty());
    }

    // A refused chunk or commit is reported and leaves no packet; a refused
    // root keeps the tokens unless the refusal is one of the token.
    void refusals_data()
    {
        QTest::addColumn<QString>("failPath");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("tokensKept");
        QTest::newRow("chunk") << "/1/chunked_upload" << 500 << "Connection ERROR" << true;
        QTest::newRow("commit") << "commit_chunked_upload" << 500 << "Connection ERROR" << true;
        QTest::newRow("root, server error") << "/1/metadata/dropbox" << 503 << "Connection ERROR" << true;
        QTest::newRow("root, token refused") << "/1/metadata/dropbox" << 401 << "" << false;
    }
    void refusals()
    {
        QFETCH(QString, failPath);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, tokensKept);
        QVERIFY(writeTitleCollection(path("c/Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"), 1));
        QVERIFY(writeFile(path("c/Books/a.jpg"), "a"));
        attach(path("c"), QStringLiteral("Books.qvd"), QStringLiteral("B"), QStringLiteral("ab"));
        m_fake->failPath = failPath;
        m_fake->failStatus = status;
        m_fake->failCount = 1;
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        QSignalSpy done(m_engine.data(), &CDropBoxManager::complite);
        QSignalSpy expired(m_engine.data(), &CDropBoxManager::signalTokenExpired);
        m_engine->msterSyncCyrBD();
        QCOMPARE(textsOf(errors), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(done.isEmpty());
        QVERIFY(m_fake->files.isEmpty());
        QCOMPARE(m_settings->cloudToken.isEmpty(), !tokensKept);
        if (!tokensKept)
            PK_TRY_COMPARE(expired.count(), 1);
    }

    // "My.veruz.qvd" keeps its attached files in "My.veruz/custom-files":
    // they travel as "custom-files" and arrive in the received collection's
    // attached-files folder.
    void dottedNameSendsAttachedFiles()
    {
        QVERIFY(writeTitleCollection(path("c/My.veruz.qvd"), QStringLiteral("Dotted"), QStringLiteral("d07"), 1));
        QVERIFY(writeFile(path("c/My/img00000001.jpg"), "picture"));
        QVERIFY(writeFile(path("c/My.veruz/custom-files/manual.pdf"), "attached"));
        attach(path("c"), QStringLiteral("My.veruz.qvd"), QStringLiteral("Dotted"), QStringLiteral("d07"));
        QSignalSpy done(m_engine.data(), &CDropBoxManager::complite);
        m_engine->msterSyncCyrBD();
        QCOMPARE(done.count(), 1);
        const QString packet = QStringLiteral("/Pellinorkavest/My_Dotted_d07.qvdsync");
        QVERIFY(m_fake->files.contains(QStringLiteral("dropbox") + packet));

        QSignalSpy asked(m_engine.data(), &CDropBoxManager::requestPath);
        QVERIFY(m_engine->sync(packet));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(1).toString(), QStringLiteral("My"));
        QVERIFY(m_engine->syncNewDB(path("in"), QStringLiteral("My")));
        QCOMPARE(readFile(path("in/My.qvd/My/custom-files/manual.pdf")), QByteArray("attached"));
        QCOMPARE(readFile(path("in/My.qvd/My/img00000001.jpg")), QByteArray("picture"));
        QCOMPARE(readFile(path("in/My.qvd/My.qvd")), readFile(path("c/My.veruz.qvd")));
    }

    // ---- Receiving ----

    // A packet no known collection carries is placed where the user chose.
    void receiveNewPlace()
    {
        const QString source = publishFixture();
        QVERIFY(!source.isEmpty());
        attach(path("open"), QStringLiteral("Open.qvd"), QStringLiteral("Open"), QStringLiteral("0pen"));
        QSignalSpy asked(m_engine.data(), &CDropBoxManager::requestPath);
        QSignalSpy added(m_engine.data(), &CDropBoxManager::addDB);
        QSignalSpy opened(m_engine.data(), &CDropBoxManager::openDoc);
        QSignalSpy done(m_engine.data(), &CDropBoxManager::complite);
        QVERIFY(m_engine->sync(QStringLiteral("/Pellinorkavest/") + kPacket));
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(0).toString(), QStringLiteral("Cloud Books"));
        QCOMPARE(asked.first().at(1).toString(), QStringLiteral("Books"));
        QVERIFY(opened.isEmpty());
        QVERIFY(m_engine->syncNewDB(path("chosen/"), QStringLiteral("Books")));
        const QString placed = path("chosen/Books.qvd/Books.qvd");
        QCOMPARE(textsOf(added), QStringList{placed});
        QCOMPARE(textsOf(opened), QStringList{placed});
        QCOMPARE(textsOf(done), QStringList{QStringLiteral("Synchronization successful")});
        // The placed collection and its companion, file by file.
        QVERIFY(QDir().rename(path("chosen/Books.qvd/Books.qvd"), path("chosen/Books.qvd/Books.qvd.file")));
        QVERIFY(QProcess::execute(QStringLiteral("cmp"), {path("chosen/Books.qvd/Books.qvd.file"),
                                                         source + QStringLiteral("/Books.qvd")}) == 0);
        QVERIFY(QFile::remove(path("chosen/Books.qvd/Books.qvd.file")));
        QCOMPARE(compareTrees(path("chosen/Books.qvd/Books"), source + QStringLiteral("/Books")), QString());
        QCOMPARE(QDir(path("chosen/Books.qvd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Books")});
        QCOMPARE(m_data->fileName, QStringLiteral("Open.qvd"));
    }

    void receiveReplacesInPlace_data()
    {
        QTest::addColumn<bool>("saveLockHeld");
        QTest::newRow("alone") << false;
        QTest::newRow("another program holds the save lock") << true;
    }
    // The one known collection of the packet's identity is replaced in
    // place: the download's file takes the collection file's name, the
    // earlier file kept as its previous version; the collection's pictures
    // stay and the download's attached files come in beside them (its
    // pictures no item names stay out). What an earlier version left ("backUp",
    // its safety folder) is not touched. Another program that holds the
    // folder's save lock and never lets go (from a descriptor open for
    // reading, as "flock -x" does) holds the download up for a few seconds
    // only, as it does an auto-save: it is placed without the lock, and the
    // success says so.
    void receiveReplacesInPlace()
    {
        QFETCH(bool, saveLockHeld);
        const QString source = publishFixture();
        QVERIFY(!source.isEmpty());
        QVERIFY(writeTitleCollection(path("home/Books.qvd/Books.qvd"), QStringLiteral("Old"), QStringLiteral("abc123"), 7));
        QVERIFY(writeFile(path("home/Books.qvd/Books/img00000009.jpg"), "old picture"));
        QVERIFY(writeFile(path("home/Books.qvd/backUp/stale.txt"), "stale"));
        QVERIFY(writeTitleCollection(path("other/Other.qvd"), QStringLiteral("Other"), QStringLiteral("fff"), 1));
        m_settings->knownCollections = QStringList{path("other/Other.qvd"), path("home/Books.qvd/Books.qvd")};
        attach(path("home/Books.qvd"), QStringLiteral("Books.qvd"), QStringLiteral("Old"), QStringLiteral("abc123"));
        CHeldSaveLock held;
        QString said = QStringLiteral("Synchronization successful");
        if (saveLockHeld) {
            // The holder never lets go: the download goes on at once, not
            // after the seconds a save under way would be given.
            QVERIFY(held.hold(path("home/Books.qvd/Books.qvd")));
            said += QStringLiteral("\r\nPlaced without the save lock %1, which another program holds.")
                        .arg(QDir::toNativeSeparators(held.lockPath()));
        }
        QSignalSpy asked(m_engine.data(), &CDropBoxManager::requestPath);
        QSignalSpy opened(m_engine.data(), &CDropBoxManager::openDoc);
        QSignalSpy done(m_engine.data(), &CDropBoxManager::complite);
        QVERIFY(m_engine->sync(QStringLiteral("/Pellinorkavest/") + kPacket));
        QVERIFY(asked.isEmpty());
        QCOMPARE(textsOf(opened), QStringList{path("home/Books.qvd/Books.qvd")});
        QCOMPARE(textsOf(done), QStringList{said});
        QVERIFY(QProcess::execute(QStringLiteral("cmp"), {path("home/Books.qvd/Books.qvd"),
                                                         source + QStringLiteral("/Books.qvd")}) == 0);
        CDataFile::sDBFile previous;
        QVERIFY(CDataFile::loadDBPreview(path("home/Books.qvd/Books.qvd.000"), previous, QString()));
        QCOMPARE(previous.title, QStringLiteral("Old"));
        QCOMPARE(readFile(path("home/Books.qvd/Books/img00000009.jpg")), QByteArray("old picture"));
        for (const char *attached : {"sub/deeper/x.bin", "sub/empty.txt", "custom-files/notes.txt"})
            QCOMPARE(readFile(path("home/Books.qvd/Books/") + QLatin1String(attached)),
                     readFile(source + QStringLiteral("/Books/") + QLatin1String(attached)));
        QVERIFY(!QFile::exists(path("home/Books.qvd/Books/img00000001.jpg")));
        QCOMPARE(readFile(path("home/Books.qvd/backUp/stale.txt")), QByteArray("stale"));
        QVERIFY(!QFile::exists(path("home/Books.qvd/Books.qvd0")));
    }

    // A known collection in the plain layout moves into a new own folder
    // with the first free number; the old pair and its ".000" stay where
    // they are (another program may still show them), no longer known.
    void receivePlainLayout()
    {
        const QString source = publishFixture();
        QVERIFY(!source.isEmpty());
        QVERIFY(writeTitleCollection(path("docs/Books.qvd"), QStringLiteral("Old"), QStringLiteral("abc123"), 2));
        QVERIFY(writeFile(path("docs/Books.qvd.000"), "previous"));
        QVERIFY(writeFile(path("docs/Books/img00000009.jpg"), "old"));
        QVERIFY(QDir().mkpath(path("docs/Books0.qvd")));
        m_settings->knownCollections = QStringList{path("docs/Books.qvd")};
        attach(path("docs"), QStringLiteral("Books.qvd"), QStringLiteral("Old"), QStringLiteral("abc123"));
        QSignalSpy opened(m_engine.data(), &CDropBoxManager::openDoc);
        QVERIFY(m_engine->sync(QStringLiteral("/Pellinorkavest/") + kPacket));
        const QString placed = path("docs/Books1.qvd/Books1.qvd");
        QCOMPARE(textsOf(opened), QStringList{placed});
        QCOMPARE(m_settings->knownCollections, QStringList{placed});
        QVERIFY(QProcess::execute(QStringLiteral("cmp"), {placed, source + QStringLiteral("/Books.qvd")}) == 0);
        QCOMPARE(compareTrees(path("docs/Books1.qvd/Books1"), source + QStringLiteral("/Books")), QString());
        QCOMPARE(readFile(path("docs/Books.qvd.000")), QByteArray("previous"));
        QCOMPARE(readFile(path("docs/Books/img00000009.jpg")), QByteArray("old"));
        QVERIFY(QFile::exists(path("docs/Books.qvd")));
        QVERIFY(QDir(path("docs/Books0.qvd")).isEmpty());
    }

    // "My.veruz.qvd" in a folder of that name is no own-folder layout: the
    // received collection gets a new own folder beside the old file.
    void dottedOwnFolderIsPlainLayout()
    {
        const QString source = publishFixture();
        QVERIFY(!source.isEmpty());
        const QString old = path("d/My.veruz.qvd/My.veruz.qvd");
        QVERIFY(writeTitleCollection(old, QStringLiteral("Old"), QStringLiteral("abc123"), 2));
        QVERIFY(writeFile(path("d/My.veruz.qvd/My/img00000009.jpg"), "old"));
        m_settings->knownCollections = QStringList{old};
        attach(path("d/My.veruz.qvd"), QStringLiteral("My.veruz.qvd"), QStringLiteral("Old"), QStringLiteral("abc123"));
        QSignalSpy opened(m_engine.data(), &CDropBoxManager::openDoc);
        QVERIFY(m_engine->sync(QStringLiteral("/Pellinorkavest/") + kPacket));
        const QString placed = path("d/My.veruz.qvd/My.qvd/My.qvd");
        QCOMPARE(textsOf(opened), QStringList{placed});
        QCOMPARE(m_settings->knownCollections, QStringList{placed});
        QVERIFY(QProcess::execute(QStringLiteral("cmp"), {placed, source + QStringLiteral("/Books.qvd")}) == 0);
        QCOMPARE(compareTrees(path("d/My.veruz.qvd/My.qvd/My"), source + QStringLiteral("/Books")), QString());
        QVERIFY(QFile::exists(old));
        QCOMPARE(readFile(path("d/My.veruz.qvd/My/img00000009.jpg")), QByteArray("old"));
        QVERIFY(!QFile::exists(path("d/My.qvd")));
    }

    // Every failure leaves the disk as it was and reports what it must.
    void receiveFailuresChangeNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("cut at a record boundary") << "cut" << "Data is corrupted!";
        QTest::newRow("..\\ record name") << "dotdot" << "Data is corrupted!";
        QTest::newRow("failure while putting it in place") << "place" << CFailureReason::text(EIO);
        QTest::newRow("no byte for the time-out") << "stall" << "Connection ERROR";
        QTest::newRow("collection header does not read") << "header" << "Data is corrupted!";
    }
    void receiveFailuresChangeNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        const QString source = publishFixture();
        QVERIFY(!source.isEmpty());
        QString identity = QStringLiteral("abc123");
        if (fault == QLatin1String("cut")) {
            m_fake->files.insert(kFolder + kPacket, cutPacket(source, 2));
        } else if (fault == QLatin1String("dotdot")) {
            m_fake->files.insert(kFolder + kPacket,
                                 handMadePacket(QStringLiteral("Books.qvd"), readFile(source + QStringLiteral("/Books.qvd")), 2,
                                                {{QStringLiteral("a.jpg"), "a"}, {QStringLiteral("evil.txt\\..\\.."), "x"}}));
        } else if (fault == QLatin1String("place")) {
            // The disk fails once the download's pictures come in beside
            // the collection's own.
            duSetSyncHook([](const QString &path, bool) { return !path.contains(QLatin1String("/home/")); });
        } else if (fault == QLatin1String("stall")) {
            m_fake->delivery = CFakeCloudServer::Stall;
        } else {
            // Before, an unreadable header matched a collection without identity.
            identity = QString();
            m_fake->files.insert(kFolder + kPacket,
                                 handMadePacket(QStringLiteral("Books.qvd"), "not a collection", 0, {}));
        }
        QVERIFY(writeTitleCollection(path("home/Books.qvd/Books.qvd"), QStringLiteral("Old"), identity, 4));
        QVERIFY(writeFile(path("home/Books.qvd/Books/img00000009.jpg"), "old picture"));
        QVERIFY(writeFile(path("home/Books.qvd/Books/custom-files/a.txt"), "attached"));
        m_settings->knownCollections = QStringList{path("home/Books.qvd/Books.qvd")};
        const QMap<QString, QByteArray> before = treeDigest(path("home"));
        attach(path("home/Books.qvd"), QStringLiteral("Books.qvd"), QStringLiteral("Old"), identity);
        // Only the stall may meet a short time-out: every other case must
        // get its bytes, however busy the machine.
        if (fault == QLatin1String("stall"))
            m_engine->setTimeout(300);
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        QSignalSpy opened(m_engine.data(), &CDropBoxManager::openDoc);
        QSignalSpy asked(m_engine.data(), &CDropBoxManager::requestPath);
        QVERIFY(!m_engine->sync(QStringLiteral("/Pellinorkavest/") + kPacket));
        QCOMPARE(textsOf(errors), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(opened.isEmpty());
        QVERIFY(asked.isEmpty());
        // The note of the numbers the picture folder gave may only grow.
        QMap<QString, QByteArray> after = treeDigest(path("home"));
        for (const QString &note : {CPictureFolderUse::fileName(), CPictureFolderUse::lockFileName()})
            after.remove(QStringLiteral("Books.qvd/Books/") + note);
        // What a placement brought into the picture folder before it failed
        // stays (no file names it: a clean-up takes its pictures after their
        // week); nothing that was there changed.
        for (const QString &name : after.keys()) {
            if (!before.contains(name) && name.startsWith(QLatin1String("Books.qvd/Books/")))
                after.remove(name);
        }
        QCOMPARE(after, before);
        QCOMPARE(m_settings->knownCollections, QStringList{path("home/Books.qvd/Books.qvd")});
        QCOMPARE(m_data->fileName, QStringLiteral("Books.qvd"));
    }

    // A new place never writes into an existing collection folder, and a
    // name from outside that is not one plain name is refused.
    void newPlaceRefusesTakenAndUnsafeNames()
    {
        const QString source = publishFixture();
        QVERIFY(!source.isEmpty());
        QVERIFY(writeTitleCollection(path("chosen/Books.qvd/Books.qvd"), QStringLiteral("Mine"), QStringLiteral("111"), 1));
        const QMap<QString, QByteArray> before = treeDigest(path("chosen"));
        attach(path("open"), QStringLiteral("Open.qvd"), QStringLiteral("Open"), QStringLiteral("0pen"));
        QVERIFY(m_engine->sync(QStringLiteral("/Pellinorkavest/") + kPacket));
        QVERIFY(!m_engine->syncNewDB(path("chosen"), QStringLiteral("Books")));
        QVERIFY(!m_engine->syncNewDB(path("chosen"), QStringLiteral("..")));
        QVERIFY(!m_engine->syncNewDB(path("chosen"), QStringLiteral("../Books")));
        QCOMPARE(treeDigest(path("chosen")), before);
        QVERIFY(!QFile::exists(path("Books.qvd")));
    }

    // The proposed name is the received file name's last plain component.
    void proposedNameFromPacket_data()
    {
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << "Books.qvd" << "Books";
        QTest::newRow("dotted") << "My.veruz.qvd" << "My";
        QTest::newRow("folders") << "..\\..\\etc\\Books.qvd" << "Books";
        QTest::newRow("slashes") << "../../Books.qvd" << "Books";
        QTest::newRow("dots only") << "...qvd" << "";
    }
    void proposedNameFromPacket()
    {
        QFETCH(QString, received);
        QFETCH(QString, proposed);
        QVERIFY(writeTitleCollection(path("s/Books.qvd"), QStringLiteral("T"), QStringLiteral("77"), 1));
        m_fake->files.insert(kFolder + kPacket, handMadePacket(received, readFile(path("s/Books.qvd")), 0, {}));
        attach(path("open"), QStringLiteral("Open.qvd"), QStringLiteral("Open"), QStringLiteral("0pen"));
        QSignalSpy asked(m_engine.data(), &CDropBoxManager::requestPath);
        QSignalSpy errors(m_engine.data(), &CDropBoxManager::error);
        const bool handed = m_engine->sync(QStringLiteral("/Pellinorkavest/") + kPacket);
        if (proposed.isEmpty()) {
            QVERIFY(!handed);
            QCOMPARE(textsOf(errors), QStringList{QStringLiteral("Data is corrupted!")});
            return;
        }
        QVERIFY(handed);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().at(1).toString(), proposed);
    }
};

PK_TEST_MAIN(TestCloudTransfer)
#include "tst_cloudtransfer.moc"
