// The thumbnail maker holds an open's queue as picture ids and key numbers:
// each cache file is still made under its full name, reported by it, and
// known by it while it waits; batches of one folder pair merge their keys.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sched.h>

#include "busypool.h"
#include "collection/storage.h"
#include "collection/thumbmaker.h"
#include "testenv.h"
#include "threadsched.h"
#include "thumbcachefiles.h"

namespace {

const QString kKeyA = QString(32, QLatin1Char('a'));
const QString kKeyB = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kKeyC = QString(32, QLatin1Char('c'));

using File = QPair<QString, quint32>; // key, picture id

QList<File> filesOf(const CThumbMaker::Batch &batch)
{
    QList<File> files;
    for (const quint64 file : batch.files)
        files.append(File(batch.keys.at(int(file >> 32)), quint32(file)));
    return files;
}

} // namespace

class TestThumbMaker : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pictures;
    QString m_thumbs;

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_pictures = m_dir->path() + QStringLiteral("/Books/");
        m_thumbs = m_dir->path() + QStringLiteral("/cache.cch/");
        QVERIFY(QDir().mkpath(m_pictures));
        QVERIFY(QDir().mkpath(m_thumbs));
    }

    // Queued files are known by their cache paths until they are made, and
    // every one is made and reported under that path; paths of another
    // form, folder or key are not the queue's.
    void queuedFilesAreKnownByTheirPathsAndAllMade()
    {
        const int count = 12;
        CThumbMaker::Batch batch;
        batch.imageFolder = m_pictures;
        batch.thumbFolder = m_thumbs;
        QSet<QString> expected;
        for (int id = 1; id <= count; ++id) {
            QFile picture(CStorage::picturePathIn(m_pictures, id));
            QVERIFY(picture.open(QIODevice::WriteOnly));
            QVERIFY(picture.write(pkJpeg(QSize(300, 200), false)) > 0);
            const QString &key = id % 2 ? kKeyA : kKeyB;
            batch.files.append(CThumbMaker::Batch::fileOf(batch.numberOf(key), quint32(id)));
            expected.insert(CStorage::cachePathIn(m_thumbs, id, key));
        }

        CThumbMaker maker;
        QSignalSpy made(&maker, &CThumbMaker::made);
        QSignalSpy finished(&maker, &CThumbMaker::finished);
        {
            // No file is made while the pool is held: the whole queue waits.
            CBusyPool held(0);
            maker.start(batch, QSize(64, 64));
            QVERIFY(maker.isBusy());
            for (const QString &path : qAsConst(expected))
                QVERIFY2(maker.isPending(path), qPrintable(path));
            const QString last = CStorage::cachePathIn(m_thumbs, count, kKeyB);
            const QString upper = last.left(last.size() - 1) + QLatin1Char('C');
            const QStringList foreign = {
                CStorage::cachePathIn(m_thumbs, 1, kKeyB),      // queued under key A
                CStorage::cachePathIn(m_thumbs, 2, kKeyC),      // a key not in the batch
                CStorage::cachePathIn(m_thumbs, count + 1, kKeyA), // not queued
                CStorage::cachePathIn(m_pictures, 1, kKeyA),    // another folder
                upper, // the id's digits in capitals
                last.left(last.size() - 1),
                last + QLatin1Char('0'),
                QString(),
            };
            for (const QString &path : foreign)
                QVERIFY2(!maker.isPending(path), qPrintable(path));
            // Paths of the queue go first; others are passed over.
            maker.prioritize(QStringList(foreign) << last);
            QCOMPARE(maker.isPending(last), true);
        }
        PK_TRY_WORK_VERIFY(finished.count() > 0);

        QSet<QString> reported;
        for (const QList<QVariant> &signal : qAsConst(made)) {
            for (const QString &path : signal.first().toStringList()) {
                QVERIFY2(!reported.contains(path), qPrintable(path));
                reported.insert(path);
            }
        }
        QCOMPARE(reported, expected);
        for (const QString &path : qAsConst(expected)) {
            QVERIFY(!maker.isPending(path));
            QImageReader reader(path, "jpeg");
            QCOMPARE(reader.size(), QSize(300, 200).scaled(64, 64, Qt::KeepAspectRatio));
        }
        QCOMPARE(QDir(m_thumbs).entryList(QDir::Files).size(), count);
        QVERIFY(!maker.isBusy());
    }

    void filesAreMadeAtTheLowestPriority_data() { pkAddPriorityRows(); }

    // Files are made on threads at the lowest priority the system has, as
    // the system reports it, so that the window's thread takes a processor
    // from them at once; the decoding and scaling of covers lowers no other
    // thread (a thread the toolkit starts for a conversion would start as
    // low as the thread that asked for it). A test program makes them at
    // the system's priority, which other busy programs cannot starve.
    void filesAreMadeAtTheLowestPriority()
    {
#ifndef Q_OS_LINUX
        QSKIP("The threads' scheduling is read from /proc");
#endif
        QFETCH(bool, asTheProgram);
        PK_AT_PRIORITIES_OF(asTheProgram);
        const SThreadSched window = pkSchedOfThisThread();
        QVERIFY(window.policy >= 0 && window.policy != SCHED_IDLE);
        CThumbMaker::Batch batch;
        batch.imageFolder = m_pictures;
        batch.thumbFolder = m_thumbs;
        const int count = 8;
        for (int id = 1; id <= count; ++id) {
            QFile picture(CStorage::picturePathIn(m_pictures, id));
            QVERIFY(picture.open(QIODevice::WriteOnly));
            // Covers as collections hold them, one of them progressive.
            QVERIFY(picture.write(pkJpeg(QSize(900 + 50 * id, 1400), id == count)) > 0);
            batch.files.append(CThumbMaker::Batch::fileOf(batch.numberOf(kKeyA), quint32(id)));
        }
        QMutex mutex;
        QVector<SThreadSched> makers;
        CThumbMaker::setMadeHook([&](const QString &) {
            const SThreadSched own = pkSchedOfThisThread();
            QMutexLocker lock(&mutex);
            makers << own;
        });
        const auto noHook = qScopeGuard([] { CThumbMaker::setMadeHook(nullptr); });
        CThumbMaker maker;
        QSignalSpy finished(&maker, &CThumbMaker::finished);
        maker.start(batch, QSize(384, 384));
        PK_TRY_WORK_VERIFY(finished.count() > 0);
        QCOMPARE(QDir(m_thumbs).entryList(QDir::Files).size(), count);

        // The toolkit's threads that a maker's thread started have named
        // themselves.
        QVERIFY(pkSettleToolkitThreads());
        QMutexLocker lock(&mutex);
        QCOMPARE(makers.size(), count);
        for (const SThreadSched &thread : qAsConst(makers)) {
            QCOMPARE(thread.name, QStringLiteral("pk background"));
            QCOMPARE(thread.policy, asTheProgram ? SCHED_IDLE : window.policy);
            if (!asTheProgram)
                QCOMPARE(thread.nice, window.nice);
        }
        for (const SThreadSched &thread : pkSchedOfAllThreads()) {
            if (thread.name != QLatin1String("pk background"))
                QVERIFY2(thread.policy == window.policy && thread.nice == window.nice,
                         qPrintable(thread.name + QLatin1Char(' ') + QString::number(thread.policy)));
        }
    }

    // Adding a batch of the same folders renumbers its keys into this one's;
    // a batch of other folders names other pictures and is left out.
    void batchesOfOneFolderPairMergeTheirKeys()
    {
        CThumbMaker::Batch first;
        first.imageFolder = m_pictures;
        first.thumbFolder = m_thumbs;
        first.files = {CThumbMaker::Batch::fileOf(first.numberOf(kKeyA), 1),
                       CThumbMaker::Batch::fileOf(first.numberOf(kKeyB), 2)};
        // Keys given without their numbers, as a scan's copy may be.
        CThumbMaker::Batch second;
        second.imageFolder = m_pictures;
        second.thumbFolder = m_thumbs;
        second.keys = {kKeyB, kKeyC};
        second.files = {CThumbMaker::Batch::fileOf(0, 3), CThumbMaker::Batch::fileOf(1, 4),
                        CThumbMaker::Batch::fileOf(0, 5)};
        CThumbMaker::Batch elsewhere = second;
        elsewhere.thumbFolder = m_dir->path() + QStringLiteral("/other.cch/");

        CThumbMaker::Batch merged = first;
        merged.add(second);
        merged.add(elsewhere);
        merged.add(CThumbMaker::Batch());
        const QList<File> want = {File(kKeyA, 1), File(kKeyB, 2), File(kKeyB, 3), File(kKeyC, 4),
                                  File(kKeyB, 5)};
        QCOMPARE(filesOf(merged), want);
        QCOMPARE(merged.keys, (QVector<QString>{kKeyA, kKeyB, kKeyC}));
        QCOMPARE(merged.numberOf(kKeyC), 2);

        // An empty batch takes the other as it is.
        CThumbMaker::Batch empty;
        empty.add(elsewhere);
        QCOMPARE(empty.thumbFolder, elsewhere.thumbFolder);
        QCOMPARE(filesOf(empty), filesOf(elsewhere));
    }
};

PK_TEST_MAIN(TestThumbMaker)
#include "tst_thumbmaker.moc"
