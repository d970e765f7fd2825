// The sync packet: our writer against an independent Python writer, our
// stream reader fed in every piece size, the writer's refusals and the
// reader's refusals of damaged or hostile packets.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include "collection/datafile.h"
#include "collectionfiles.h"
#include "sync/syncpacket.h"
#include "sync/syncpacketreader.h"
#include "sync/syncpacketwriter.h"
#include "testenv.h"

namespace {

// The reader's message for every refused packet in these tests. It is compared whole, because a
// failure with an empty message means something else: unwritableTargetIsRemoved expects that when
// the disk, not the packet, is at fault.
const QString kCorrupt = QStringLiteral("Data is corrupted!");

// Big-endian form of the packet's magic, lengths and counts: 258 becomes the bytes 00 00 01 02.
QByteArray be32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

// A text field as UTF-16, high byte first, behind a length that counts bytes and not characters.
// "a" gives 00 00 00 02 00 61, and "Books.qvd" gives a length of 18 and 22 bytes in all. The
// offsets in refusals_data depend on this.
QByteArray str(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes += char(c.unicode() >> 8);
        bytes += char(c.unicode() & 0xff);
    }
    return be32(quint32(bytes.size())) + bytes;
}

// Raw bytes behind their length. An empty array still gives four zero bytes, so the field is
// present in the packet.
QByteArray blob(const QByteArray &bytes)
{
    return be32(quint32(bytes.size())) + bytes;
}

// A packet built field by field, independent of the writer.
QByteArray packet(const QList<QPair<QString, QByteArray>> &records,
                  const QByteArray &collection = QByteArray("collection bytes"))
{
    // The order is magic, file name, collection, record count, then a name and content for each
    // record. With no records the last four bytes are the count, which other tests cut off with
    // left(size - 4) to put a count of their own there.
    QByteArray out = be32(CSyncPacket::kMagic) + str(QStringLiteral("Books.qvd")) + blob(collection)
                     + be32(quint32(records.size()));
    for (const auto &record : records)
        out += str(record.first) + blob(record.second);
    return out;
}

// Every file below folder (links left out) by relative path.
QMap<QString, QByteArray> tree(const QString &folder)
{
    // Keyed by path, so two trees compare equal whatever order the disk lists them in. Empty
    // folders leave no entry, so a test that cares about a folder must check for it separately.
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), readFile(path));
    }
    return out;
}

// Everything below root, files and folders, links included.
QStringList everything(const QString &root)
{
    QStringList out;
    // Links are listed but not entered, as FollowSymlinks is not set. QDir::System also brings in
    // links whose target is gone, which would otherwise go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The directory order is not defined, so the list is sorted before anyone compares it.
    out.sort();
    return out;
}

// Feeds bytes in pieces of `piece` bytes (0: whole, -1: random sizes).
CSyncPacketReader::Result feedAll(CSyncPacketReader &reader, const QByteArray &bytes, int piece)
{
    // Empty input with a piece size other than 0 makes no call to feed() and returns this value,
    // so for the "cut at 0" row only finish() can refuse the packet.
    CSyncPacketReader::Result result = CSyncPacketReader::NeedMore;
    if (piece == 0)
        return reader.feed(bytes);
    // The fixed seed gives the same piece sizes, 1 to 39 bytes, on every run, so a failure can be
    // repeated.
    QRandomGenerator random(47);
    for (int at = 0; at < bytes.size();) {
        const int size = piece > 0 ? piece : random.bounded(1, 40);
        // mid() stops at the end of the array, so the last piece may be shorter than size.
        result = reader.feed(bytes.mid(at, size));
        at += size;
        // The first result other than NeedMore ends the feeding and the rest of the bytes are
        // dropped. The header pass relies on this to see HeaderDone.
        if (result != CSyncPacketReader::NeedMore)
            break;
    }
    return result;
}

} // namespace

// The tests share one temporary folder. initTestCase fills lib/Books.qvd and lib/Books there once,
// and later tests read these without changing them. Tests that need other input write it below a
// folder of their own, and every packet is unpacked into a root made by scratch().
class TestSyncPacket : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_python;
    QString m_collection;
    QString m_companion;

    QString script() const { return QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/syncpacket.py"); }

    // A fresh scratch root holding the target folder "T.qvd".
    QString scratch(const QString &name)
    {
        // A name used before is wiped first, so loops over piece sizes start from an empty target
        // each time. Two roots needed at the same moment must have different names.
        const QString root = m_dir.path() + QStringLiteral("/scratch-") + name;
        QDir(root).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/T.qvd"));
        return root;
    }

    QByteArray ourPacket(const QString &collection, const QString &companion)
    {
        // prepare() has to succeed before write(). A refusal by either gives an empty array, which
        // no valid packet can be, since a packet starts with its magic.
        CSyncPacketWriter writer;
        if (!writer.prepare(collection, companion))
            return QByteArray();
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        if (!writer.write(&out))
            return QByteArray();
        return bytes;
    }

    // Reads bytes into root/T.qvd; the result of finish().
    bool readInto(const QString &root, const QByteArray &bytes, int piece, QString *error,
                  qint64 limit = CSyncPacket::kFieldLimit)
    {
        CSyncPacketReader reader(limit);
        // The order matters: reset(), then the target, then the pieces, then finish().
        reader.reset();
        reader.setTarget(root + QStringLiteral("/T.qvd"), QStringLiteral("Books"));
        feedAll(reader, bytes, piece);
        // The result of feedAll is not used, because a packet cut short may leave every feed() at
        // NeedMore. finish() is what tells a complete packet from an unfinished one, and error()
        // is read after it so that a message set there is seen.
        const bool ok = reader.finish();
        *error = reader.error();
        return ok;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Empty when python3 is not found; then only the comparison with the independent writer is
        // skipped.
        m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // The fixture collection: pictures, attached files, deeper folders,
        // an empty file, a hidden file, and a link that must be left out.
        m_collection = m_dir.path() + QStringLiteral("/lib/Books.qvd");
        m_companion = m_dir.path() + QStringLiteral("/lib/Books");
        QVERIFY(writeTitleCollection(m_collection, QStringLiteral("My Books"),
                                     QStringLiteral("00aa11bb22cc33dd"), 3));
        const QString shipped = pkTestDataFolder() + QStringLiteral("images/add.png");
        // QFile::copy does not make folders, so if the first copy fails the companion folder is
        // made and the copy tried again.
        QVERIFY(QFile::copy(shipped, m_companion + QStringLiteral("/img00000001.jpg"))
                || (QDir().mkpath(m_companion)
                    && QFile::copy(shipped, m_companion + QStringLiteral("/img00000001.jpg"))));
        // At 5,000 bytes this content spans well over a hundred pieces when fed in random sizes of
        // up to 39 bytes.
        QVERIFY(writeFile(m_companion + QStringLiteral("/img00000002.jpg"), QByteArray(5000, 'p')));
        QVERIFY(writeFile(m_companion + QStringLiteral("/empty.bin"), QByteArray()));
        QVERIFY(writeFile(m_companion + QStringLiteral("/.hidden"), "h"));
        QVERIFY(writeFile(m_companion + QStringLiteral("/custom-files/note.txt"), "note"));
        // The é is outside ASCII, so the name checks the two-byte encoding as well as the path.
        QVERIFY(writeFile(m_companion + QStringLiteral("/custom-files/Caf\u00e9 menu.pdf"), "pdf"));
        QVERIFY(writeFile(m_companion + QStringLiteral("/custom-files/sub/deep/d.bin"), "deep"));
        QVERIFY(writeFile(m_companion + QStringLiteral("/a/b/c.bin"), "abc"));
        // The link points at a file that exists, so a writer that followed links would add a
        // record for it and the check for "link.jpg" would fail.
        QVERIFY(QFile::link(m_companion + QStringLiteral("/img00000002.jpg"),
                            m_companion + QStringLiteral("/link.jpg")));
    }

    // Our writer and the independent one give the same bytes; both readers
    // read them back into the same files, whatever the piece size.
    void writerMatchesIndependentWriter()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        const QByteArray ours = ourPacket(m_collection, m_companion);
        QVERIFY(!ours.isEmpty());
        const QString theirs = m_dir.path() + QStringLiteral("/py.qvdsync");
        QCOMPARE(QProcess::execute(m_python, {script(), QStringLiteral("write"), m_collection,
                                              m_companion, theirs}),
                 0);
        // Equal bytes also mean that both writers put the records in the same order.
        QCOMPARE(ours, readFile(theirs));
        QVERIFY(!ours.contains(str(QStringLiteral("link.jpg"))));
        // A record name starts with the file name, followed by the folders from the outermost
        // inwards: custom-files/sub/deep/d.bin becomes d.bin\custom-files\sub\deep.
        QVERIFY(ours.contains(str(QStringLiteral("d.bin\\custom-files\\sub\\deep"))));
        // An empty file travels as an empty array, never as null.
        QVERIFY(ours.contains(str(QStringLiteral("empty.bin")) + be32(0)));

        // The independent reader reads our packet into the same tree.
        const QString pyRoot = scratch(QStringLiteral("py"));
        const QString packetFile = m_dir.path() + QStringLiteral("/ours.qvdsync");
        QVERIFY(writeFile(packetFile, ours));
        QCOMPARE(QProcess::execute(m_python, {script(), QStringLiteral("read"), packetFile,
                                              pyRoot + QStringLiteral("/T.qvd"), QStringLiteral("Books")}),
                 0);
        QCOMPARE(tree(pyRoot + QStringLiteral("/T.qvd/Books")), tree(m_companion));
    }

    void readerWritesIdenticalFiles_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("one byte") << 1;
        QTest::newRow("random pieces") << -1;
        QTest::newRow("whole") << 0;
    }
    void readerWritesIdenticalFiles()
    {
        QFETCH(int, piece);
        const QByteArray bytes = ourPacket(m_collection, m_companion);
        // Adding 1 turns the pieces -1, 0 and 1 into the folder names 0, 1 and 2, one for each
        // row.
        const QString root = scratch(QString::number(piece + 1));
        QString error;
        QVERIFY(readInto(root, bytes, piece, &error));
        QCOMPARE(error, QString());
        QCOMPARE(readFile(root + QStringLiteral("/T.qvd/Books.qvd")), readFile(m_collection));
        QCOMPARE(tree(root + QStringLiteral("/T.qvd/Books")), tree(m_companion));
        // cmp, the independent comparison, on a few files.
        for (const QString &file : {QStringLiteral("img00000001.jpg"), QStringLiteral("custom-files/sub/deep/d.bin")})
            QCOMPARE(QProcess::execute(QStringLiteral("cmp"), {m_companion + QLatin1Char('/') + file,
                                                               root + QStringLiteral("/T.qvd/Books/") + file}),
                     0);
        QCOMPARE(titleOf(root + QStringLiteral("/T.qvd/Books.qvd")), QStringLiteral("My Books"));
    }

    void headerPassKeepsTheCollectionOnly()
    {
        const QByteArray bytes = ourPacket(m_collection, m_companion);
        const QString root = scratch(QStringLiteral("header"));
        CSyncPacketReader reader;
        reader.reset();
        // Set after reset() and before the first piece, so that the reader stops once the
        // collection has arrived.
        reader.setHeaderOnly(true);
        reader.setTarget(root + QStringLiteral("/T.qvd"), QStringLiteral("Books"));
        QCOMPARE(feedAll(reader, bytes, 3), CSyncPacketReader::HeaderDone);
        // finish() accepts the packet although its records were not fed, because a header pass is
        // complete at HeaderDone.
        QVERIFY(reader.finish());
        QCOMPARE(reader.receivedCollection(), readFile(m_collection));
        QCOMPARE(reader.receivedFileName(), QStringLiteral("Books.qvd"));
        QCOMPARE(reader.collectionBlockSize(), QFileInfo(m_collection).size());
        // The collection is kept in memory alone: the target folder made by scratch() is still
        // empty.
        QCOMPARE(everything(root), QStringList{QStringLiteral("T.qvd")});
        CDataFile::sDBFile preview;
        // Held in a variable because loadDBPreview takes the address of the array. The path is
        // empty, so the preview comes from these bytes.
        const QByteArray collection = reader.receivedCollection();
        QVERIFY(CDataFile::loadDBPreview(QString(), preview, QString(), &collection));
        QCOMPARE(preview.identity, QStringLiteral("00aa11bb22cc33dd"));
    }

    void recordNames_data()
    {
        QTest::addColumn<QString>("companion");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("direct") << "/d/B" << "/d/B/f" << "f";
        QTest::newRow("attached") << "/d/B" << "/d/B/custom-files/f" << "f\\custom-files";
        QTest::newRow("two levels") << "/d/B" << "/d/B/x/y/f" << "f\\x\\y";
        // Only the leading companion path may be cut off. Removing "/d/B" wherever it occurs would
        // turn this path into "/x2/f".
        QTest::newRow("companion path deeper down") << "/d/B" << "/d/B/x/d/B2/f" << "f\\x\\d\\B2";
        // Here the same mistake would leave "/f" and lose both folders, giving the name "f".
        QTest::newRow("companion name repeated") << "/d/B" << "/d/B/d/B/f" << "f\\d\\B";
    }
    void recordNames()
    {
        QFETCH(QString, companion);
        QFETCH(QString, file);
        QFETCH(QString, name);
        QCOMPARE(CSyncPacket::recordName(companion, file), name);
    }

    // Records placed although no earlier record made their folders: below an
    // empty "custom-files", and a sub-folder's files before its parent's.
    void recordsMakeEveryMissingFolder()
    {
        // The second record makes a, a/b and a/b/c, so the third one finds its folder a already
        // there. Both cases must work, as must a record with no content.
        const QByteArray bytes = packet({{QStringLiteral("x.bin\\custom-files\\one\\two"), "x"},
                                         {QStringLiteral("deep.bin\\a\\b\\c"), "deep"},
                                         {QStringLiteral("top.bin\\a"), "top"},
                                         {QStringLiteral("empty"), QByteArray()}});
        for (int piece : {1, 0}) {
            const QString root = scratch(QStringLiteral("levels"));
            QString error;
            QVERIFY(readInto(root, bytes, piece, &error));
            const QString b = root + QStringLiteral("/T.qvd/Books/");
            QCOMPARE(readFile(b + QStringLiteral("custom-files/one/two/x.bin")), QByteArray("x"));
            QCOMPARE(readFile(b + QStringLiteral("a/b/c/deep.bin")), QByteArray("deep"));
            QCOMPARE(readFile(b + QStringLiteral("a/top.bin")), QByteArray("top"));
            // QFileInfo::size() is 0 for a missing file too, so the size alone would not show that
            // the empty file was made.
            QVERIFY(QFileInfo(b + QStringLiteral("empty")).isFile());
            QCOMPARE(QFileInfo(b + QStringLiteral("empty")).size(), 0);
        }
    }

    void noRecordsStillMakesTheCompanionFolder()
    {
        const QString root = scratch(QStringLiteral("none"));
        QString error;
        QVERIFY(readInto(root, packet({}), 2, &error));
        QVERIFY(QFileInfo(root + QStringLiteral("/T.qvd/Books")).isDir());
        // A collection without a companion folder gives the same packet.
        const QString bare = m_dir.path() + QStringLiteral("/bare/Bare.qvd");
        QVERIFY(writeTitleCollection(bare, QStringLiteral("Bare"), QStringLiteral("ff"), 1));
        const QByteArray bytes = ourPacket(bare, m_dir.path() + QStringLiteral("/bare/Bare"));
        // Only the end is compared, because the file name at the front is Bare.qvd here and not
        // Books.qvd.
        QVERIFY(bytes.endsWith(blob(readFile(bare)) + be32(0)));
    }

    void backslashInAFileNameStopsTheSend()
    {
        const QString collection = m_dir.path() + QStringLiteral("/bs/C.qvd");
        QVERIFY(writeTitleCollection(collection, QStringLiteral("C"), QStringLiteral("cc"), 1));
        // The name holds one backslash, the character that separates folders in a record name.
        // Sent as it is, "a\b.jpg\sub" would be read as a file "a" in the folder b.jpg/sub.
        const QString bad = m_dir.path() + QStringLiteral("/bs/C/sub/a\\b.jpg");
        QVERIFY(writeFile(bad, "x"));
        CSyncPacketWriter writer;
        QVERIFY(!writer.prepare(collection, m_dir.path() + QStringLiteral("/bs/C")));
        QVERIFY2(writer.error().contains(bad), qPrintable(writer.error()));
    }

    // With a limit L, fields of L-2 to L bytes pass and L+1 fails, whatever
    // the piece sizes; the writer refuses L+1 before sending a byte.
    void fieldLimit_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<int>("piece");
        // Four sizes by five piece sizes make 20 rows, named like "L-2 piece 1" or "L+1 piece 0",
        // where piece 0 is the whole packet at once.
        for (int extra : {-2, -1, 0, 1})
            for (int piece : {1, 2, 3, 7, 0})
                QTest::newRow(qPrintable(QStringLiteral("L%1%2 piece %3")
                                             .arg(extra < 0 ? "" : "+").arg(extra).arg(piece)))
                    << extra << piece;
    }
    void fieldLimit()
    {
        QFETCH(int, extra);
        QFETCH(int, piece);
        const qint64 limit = 64;
        // Rows with the same extra share a folder, limit0 to limit3, and the files are written by
        // whichever row comes first.
        const QString base = m_dir.path() + QStringLiteral("/limit%1").arg(extra + 2);
        const QString collection = base + QStringLiteral("/L.qvd");
        if (!QFileInfo::exists(collection)) {
            QVERIFY(writeFile(collection, QByteArray(int(limit + extra), 'c')));
            QVERIFY(writeFile(base + QStringLiteral("/L/r.bin"), QByteArray(int(limit + extra), 'r')));
        }
        CSyncPacketWriter strict(limit);
        // With a limit of 64, fields of 62, 63 and 64 bytes are accepted and 65 is refused. Both
        // files have that size, and the message names the collection.
        QCOMPARE(strict.prepare(collection, base + QStringLiteral("/L")), extra <= 0);
        if (extra > 0)
            QVERIFY(strict.error().contains(collection));
        // A writer with a higher limit, 74, is needed to make the packet with 65-byte fields that
        // the reader must then refuse by its own limit of 64.
        CSyncPacketWriter loose(limit + 10);
        QVERIFY(loose.prepare(collection, base + QStringLiteral("/L")));
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QVERIFY(loose.write(&out));
        // The size announced after prepare() must equal the number of bytes written.
        QCOMPARE(qint64(bytes.size()), loose.packetSize());

        const QString root = scratch(QStringLiteral("limit"));
        QString error;
        QCOMPARE(readInto(root, bytes, piece, &error, limit), extra <= 0);
        QCOMPARE(error, extra <= 0 ? QString() : kCorrupt);
        if (extra <= 0)
            QCOMPARE(readFile(root + QStringLiteral("/T.qvd/Books/r.bin")), QByteArray(int(limit + extra), 'r'));
    }

    void oversizedFieldIsRefusedBeforeSending()
    {
        const QString base = m_dir.path() + QStringLiteral("/big");
        QVERIFY(writeFile(base + QStringLiteral("/B.qvd"), "small"));
        // The collection is small and only the attached file is one byte over the limit, so the
        // message must name the file at fault and not the collection.
        QVERIFY(writeFile(base + QStringLiteral("/B/huge.bin"), QByteArray(101, 'h')));
        CSyncPacketWriter writer(100);
        QVERIFY(!writer.prepare(base + QStringLiteral("/B.qvd"), base + QStringLiteral("/B")));
        QVERIFY(writer.error().contains(base + QStringLiteral("/B/huge.bin")));
    }

    // Damaged and hostile packets: "Data is corrupted!", and nothing lands
    // outside the scratch folder.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = packet({{QStringLiteral("a.jpg"), "aaa"}});
        QByteArray badMagic = good;
        badMagic[0] = 'S';
        QTest::newRow("bad magic") << badMagic;
        QTest::newRow("count 200000001") << QByteArray(be32(CSyncPacket::kMagic) + be32(200000001));
        // This is the length QDataStream writes for a null string or array. It is tried in each
        // place that has a length: the name, the collection and a record's content.
        QTest::newRow("count FFFFFFFF name") << QByteArray(be32(CSyncPacket::kMagic) + be32(0xFFFFFFFF));
        QTest::newRow("count FFFFFFFF collection")
            << QByteArray(be32(CSyncPacket::kMagic) + str(QStringLiteral("B.qvd")) + be32(0xFFFFFFFF));
        QTest::newRow("count FFFFFFFF record bytes")
            << QByteArray(packet({}).left(packet({}).size() - 4) + be32(1) + str(QStringLiteral("a")) + be32(0xFFFFFFFF));
        // The same four bytes as a signed 32-bit number are -1.
        QTest::newRow("negative file count")
            << QByteArray(packet({}).left(packet({}).size() - 4) + be32(0xFFFFFFFF));
        QTest::newRow("trailing bytes") << QByteArray(good + "x");
        // The names try parent folders as file name and as level, forward slashes, an empty name,
        // an empty level, a "." level and an embedded null character. QStringLiteral keeps the
        // text after the null, though the row's title ends there.
        for (const QString &name : {QStringLiteral("..\\x"), QStringLiteral("a\\..\\..\\x"),
                                    QStringLiteral("/x"), QStringLiteral("../../x"), QString(""),
                                    QStringLiteral("a\\\\b"), QStringLiteral("x\\."),
                                    QStringLiteral("nul\0x")})
            QTest::newRow(qPrintable(QStringLiteral("name ") + name)) << packet({{name, "evil"}});
        // A collection of no bytes is refused, unlike a record of no bytes, which makes an empty
        // file.
        QTest::newRow("empty collection") << packet({}, QByteArray());
        QTest::newRow("one name twice") << packet({{QStringLiteral("a.jpg"), "1"}, {QStringLiteral("a.jpg"), "2"}});
        QTest::newRow("same path twice")
            << packet({{QStringLiteral("a.jpg\\s"), "1"}, {QStringLiteral("a.jpg\\s"), "2"}});
        // Three bytes cannot hold a whole number of two-byte characters.
        QTest::newRow("odd string length")
            << QByteArray(be32(CSyncPacket::kMagic) + be32(3) + "abc");
        // Names beyond the depth and length bounds, alone or after a sound record.
        QTest::newRow("name 2,000 folders deep")
            << packet({{QStringLiteral("f") + QStringLiteral("\\a").repeated(2000), "deep"}});
        QList<QPair<QString, QByteArray>> manyDeep{{QStringLiteral("ok.jpg"), "ok"}};
        for (int i = 0; i < 20; ++i)
            manyDeep.append({QStringLiteral("f%1").arg(i) + QStringLiteral("\\a").repeated(2000), "deep"});
        QTest::newRow("20 names 2,000 folders deep, after a sound one") << packet(manyDeep);
        // This name has 67 characters, so only the depth bound can refuse it. The next row has a
        // single folder, so only the length bound applies there.
        QTest::newRow("name 33 folders deep")
            << packet({{QStringLiteral("f") + QStringLiteral("\\a").repeated(33), "deep"}});
        QTest::newRow("name of 1,025 characters")
            << packet({{QStringLiteral("f\\") + QString(1023, QLatin1Char('n')), "long"}});
        // Cut at every field boundary, at a record boundary too.
        const QList<int> cuts{0, 2, 4, 8, 8 + 18, 8 + 18 + 4 + 16, 8 + 18 + 4 + 16 + 4,
                              8 + 18 + 4 + 16 + 4 + 4 + 10};
        // The field ends are 4 (magic), 8 (name length), 26 (name), 46 (collection), 50 (count)
        // and 64 (record name); the whole packet has 71 bytes.
        for (int cut : cuts)
            QTest::newRow(qPrintable(QStringLiteral("cut at %1").arg(cut))) << good.left(cut);
        const QByteArray two = packet({{QStringLiteral("a"), "1"}, {QStringLiteral("b"), "2"}});
        // Removes the whole second record, 4 + 2 + 4 + 1 = 11 bytes, while the count still says
        // two.
        QTest::newRow("cut at record boundary") << two.left(two.size() - (4 + 2 + 4 + 1));
        // The count is replaced together with the name after it, because be32(1) alone would also
        // match the length of the one-byte content.
        QByteArray moreCounted = packet({{QStringLiteral("a"), "1"}});
        QTest::newRow("count says two, one arrives")
            << QByteArray(moreCounted.replace(be32(1) + str(QStringLiteral("a")), be32(2) + str(QStringLiteral("a"))));
    }
    void refusals()
    {
        QFETCH(QByteArray, bytes);
        // Both piece sizes must end in the same refusal and message, whether the bad field arrives
        // bit by bit or at once.
        for (int piece : {1, 0}) {
            const QString root = scratch(QStringLiteral("refusal"));
            QString error;
            QVERIFY(!readInto(root, bytes, piece, &error));
            QCOMPARE(error, kCorrupt);
            // Only the target folder, the collection file and the companion
            // folder's own content may exist.
            for (const QString &entry : everything(root))
                QVERIFY2(entry == QLatin1String("T.qvd") || entry.startsWith(QLatin1String("T.qvd/")),
                         qPrintable(entry));
            for (const QString &entry : everything(root + QStringLiteral("/T.qvd")))
                QVERIFY2(entry == QLatin1String("Books.qvd") || entry == QLatin1String("Books")
                             || entry.startsWith(QLatin1String("Books/")),
                         qPrintable(entry));
            // From T.qvd/Books, "../../x" leads to x in the root and "../x" to x in T.qvd, so
            // these are the places a name that climbed out would reach.
            QVERIFY(!QFileInfo::exists(root + QStringLiteral("/x")));
            QVERIFY(!QFileInfo::exists(root + QStringLiteral("/T.qvd/x")));
        }
    }

    // Names at the bounds are placed: 32 folders deep, 1,024 characters.
    void namesAtTheBounds()
    {
        QString deep = QStringLiteral("deep.bin");
        QString deepPath = QStringLiteral("deep.bin");
        // Counts down because each level is put in front: 32 goes in first and 1 last, giving
        // 1/2/.../32/deep.bin. The record name below lists the same levels by appending.
        for (int level = 32; level >= 1; --level)
            deepPath.prepend(QString::number(level) + QLatin1Char('/'));
        for (int level = 1; level <= 32; ++level)
            deep += QLatin1Char('\\') + QString::number(level);
        // Four folders of 250 characters (a file name stays below the disk's
        // 255) and one of 18 make 1,024 characters with the file name "f".
        QString longName = QStringLiteral("f");
        QString longPath = QStringLiteral("f");
        QStringList levels;
        for (const QChar c : {QLatin1Char('p'), QLatin1Char('q'), QLatin1Char('r'), QLatin1Char('s')})
            levels << QString(250, c);
        levels << QString(18, QLatin1Char('t'));
        for (const QString &level : levels)
            longName += QLatin1Char('\\') + level;
        for (int i = levels.size() - 1; i >= 0; --i)
            longPath.prepend(levels.at(i) + QLatin1Char('/'));
        // 1 for "f", 4 x 251 for the long folders and 19 for the last one, each with its
        // backslash, make 1,024. If the limit changes, this fails before the packet is read.
        QCOMPARE(longName.size(), CSyncPacket::kRecordNameLimit);
        // The short third record shows that the reader is still in step after two names at the
        // bounds.
        const QByteArray bytes = packet({{deep, "deep"}, {longName, "long"}, {QStringLiteral("next.bin\\1\\2"), "next"}});
        for (int piece : {3, 0}) {
            const QString root = scratch(QStringLiteral("bounds"));
            QString error;
            QVERIFY2(readInto(root, bytes, piece, &error), qPrintable(error));
            const QString b = root + QStringLiteral("/T.qvd/Books/");
            QCOMPARE(readFile(b + deepPath), QByteArray("deep"));
            QCOMPARE(readFile(b + longPath), QByteArray("long"));
            QCOMPARE(readFile(b + QStringLiteral("1/2/next.bin")), QByteArray("next"));
        }
        // The rule itself, beside the reader.
        QVERIFY(CSyncPacket::splitRecordName(deep, nullptr, nullptr));
        // One more level, 33, breaks the depth bound. The null pointers ask for the verdict
        // without the parts.
        QVERIFY(!CSyncPacket::splitRecordName(deep + QStringLiteral("\\33"), nullptr, nullptr));
        QVERIFY(CSyncPacket::splitRecordName(longName, nullptr, nullptr));
        // The extra letter lengthens the last folder to 19 characters and the name to 1,025, with
        // the depth unchanged.
        QVERIFY(!CSyncPacket::splitRecordName(longName + QLatin1Char('t'), nullptr, nullptr));
    }

    // A record name longer than the bound is refused when its length
    // arrives, before its bytes are awaited.
    void longNameIsRefusedAtItsLength()
    {
        const QString root = scratch(QStringLiteral("length"));
        CSyncPacketReader reader;
        reader.reset();
        reader.setTarget(root + QStringLiteral("/T.qvd"), QStringLiteral("Books"));
        const QByteArray head = packet({}).left(packet({}).size() - 4) + be32(1);
        // 1,024 characters are 2,048 bytes, which is still allowed, so the reader waits for the
        // name. 2,050 bytes below is one character too many and fails though no byte of the name
        // has come.
        QCOMPARE(reader.feed(head + be32(2 * CSyncPacket::kRecordNameLimit)), CSyncPacketReader::NeedMore);
        // reset() lets the same reader start a new packet; the target is set again after it.
        reader.reset();
        reader.setTarget(root + QStringLiteral("/T.qvd"), QStringLiteral("Books"));
        QCOMPARE(reader.feed(head + be32(2 * CSyncPacket::kRecordNameLimit + 2)), CSyncPacketReader::Failed);
        QCOMPARE(reader.error(), kCorrupt);
    }

    // A companion folder that cannot be made stops the reader without a
    // message and removes the target folder.
    void unwritableTargetIsRemoved()
    {
        const QString root = scratch(QStringLiteral("blocked"));
        // A plain file with the companion folder's name keeps that folder from being made, while
        // the packet itself is sound.
        QVERIFY(writeFile(root + QStringLiteral("/T.qvd/Books"), "a file where the folder goes"));
        CSyncPacketReader reader;
        reader.reset();
        reader.setTarget(root + QStringLiteral("/T.qvd"), QStringLiteral("Books"));
        QCOMPARE(reader.feed(packet({{QStringLiteral("a"), "1"}})), CSyncPacketReader::Failed);
        QCOMPARE(reader.error(), QString());
        QVERIFY(!reader.finish());
        // The whole target folder goes, including the file that was in it before.
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/T.qvd")));
    }

    // A piece after the reader stopped is discarded.
    void stoppedReaderDiscardsPieces()
    {
        const QString root = scratch(QStringLiteral("stopped"));
        CSyncPacketReader reader;
        reader.reset();
        reader.setTarget(root + QStringLiteral("/T.qvd"), QStringLiteral("Books"));
        // Four bytes that differ from the magic are enough to stop the reader.
        QCOMPARE(reader.feed("SYNC"), CSyncPacketReader::Failed);
        // Even a sound packet does not start it again without reset(), and waiting() shows that
        // none of its bytes were kept.
        QCOMPARE(reader.feed(packet({{QStringLiteral("a"), "1"}})), CSyncPacketReader::Failed);
        QCOMPARE(reader.waiting(), 0);
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/T.qvd/Books")));
    }

    // A record whose folder level is a link to elsewhere is not followed.
    void linkInTargetIsNotFollowed()
    {
        const QString root = scratch(QStringLiteral("link"));
        const QString outside = m_dir.path() + QStringLiteral("/outside");
        QDir().mkpath(outside);
        // The companion folder is made beforehand so that the link can stand where the record's
        // folder "sub" belongs.
        QDir().mkpath(root + QStringLiteral("/T.qvd/Books"));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/T.qvd/Books/sub")));
        QString error;
        // The record means Books/sub/f. Following the link would write f into the outside folder,
        // which must still be empty afterwards.
        QVERIFY(!readInto(root, packet({{QStringLiteral("f\\sub"), "x"}}), 0, &error));
        QCOMPARE(error, kCorrupt);
        QVERIFY(QDir(outside).isEmpty());
    }
};

PK_TEST_MAIN(TestSyncPacket)
#include "tst_syncpacket.moc"
