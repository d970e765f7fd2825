// The SHA-1 digest the collection files' fingerprints are taken with: the
// standard's own examples, any sizes around the 64-byte blocks handed in
// uneven pieces against the toolkit's separate code, and a file's
// fingerprint against the system's sha1sum.
#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/filefingerprint.h"
#include "platform/sha1digest.h"
#include "testenv.h"

namespace {

QByteArray digestInPieces(const QByteArray &bytes, int piece)
{
    CSha1Digest digest;
    for (int at = 0; at < bytes.size(); at += piece)
        digest.addData(bytes.constData() + at, qMin(piece, bytes.size() - at));
    return digest.result();
}

} // namespace

class TestSha1Digest : public QObject
{
    Q_OBJECT

private slots:
    void standardExamples_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("empty") << QByteArray() << QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709");
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d");
        QTest::newRow("two blocks") << QByteArray("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
                                    << QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1");
        QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                     << QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    }
    void standardExamples()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, hex);
        CSha1Digest digest;
        // The system's library takes it here; the toolkit only stands in
        // where the library cannot.
        QVERIFY(digest.isFromLibrary());
        digest.addData(message.constData(), message.size());
        const QByteArray result = digest.result();
        QCOMPARE(result.toHex(), hex);
        // Asked again, the same; bytes added after the result change nothing.
        digest.addData("x", 1);
        QCOMPARE(digest.result(), result);
    }

    // Every size around the block and padding boundaries, and a large one,
    // in pieces of several sizes: the digest the toolkit's separate code
    // takes of the whole.
    void anySizeInAnyPieces()
    {
        QRandomGenerator random(20261216);
        QVector<int> sizes;
        for (int size = 0; size <= 200; ++size)
            sizes << size;
        sizes << 4095 << 4096 << 4097 << (1 << 20) + 13;
        for (const int size : qAsConst(sizes)) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (char &c : bytes)
                c = char(random.bounded(256));
            const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
            for (const int piece : {1, 3, 55, 64, 65, 1000, 1 << 20}) {
                if (piece > 1 && piece > size + 64)
                    continue;
                if (digestInPieces(bytes, piece) != expected)
                    QFAIL(qPrintable(QStringLiteral("size %1 in pieces of %2").arg(size).arg(piece)));
            }
        }
    }

    // A file's fingerprint is the digest the system's own tool gives it,
    // read by name, by device and from an open handle alike.
    void fingerprintIsTheFilesSha1()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("sha1sum"));
        if (tool.isEmpty())
            QSKIP("sha1sum is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("c.qvd"));
        QByteArray bytes(3 * (1 << 20) + 5, Qt::Uninitialized);
        QRandomGenerator random(7);
        for (char &c : bytes)
            c = char(random.bounded(256));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        QProcess sum;
        sum.start(tool, {path});
        QVERIFY(sum.waitForFinished(pkWorkCeilingMs()));
        QCOMPARE(sum.exitCode(), 0);
        const QByteArray hex = sum.readAllStandardOutput().left(40);
        QCOMPARE(CFileFingerprint::ofFile(path).toHex(), hex);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(CFileFingerprint::ofDevice(&file).toHex(), hex);
        QCOMPARE(CFileFingerprint::ofOpenFile(file.handle()).toHex(), hex);
    }
};

PK_TEST_MAIN(TestSha1Digest)
#include "tst_sha1digest.moc"
