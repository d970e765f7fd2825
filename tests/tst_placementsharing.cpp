// What a placement (a restore, Save as, a cloud download) shares with the
// target's picture folder, and what it leaves there: a picture of the
// target that no collection file names is never shared, even with the same
// bytes under the same number (it may go with the next clean-up, or be one
// another program has just stored), so a save of the target's program while
// a restore runs leaves the restored collection whole; a placement that
// fails takes nothing back, so a second placement beside it stays whole;
// each source picture is copied from the file that was checked (a link
// swapped under its name meanwhile brings nothing of the link's target), and
// made under its number by an exclusive create (a file another program put
// under that number meanwhile stays as it was).
#include <QDirIterator>

#include <functional>

#include "collection/collectionpaths.h"
#include "collection/collectionplacement.h"
#include "collection/incomingpictures.h"
#include "collection/storage.h"
#include "collection/unnamedpictures.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "itemcommandsfixture.h"
#include "picturecollection.h"
#include "platform/diskutils.h"
#include "platform/systemsources.h"
#include "taggedcollections.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
typedef CItemCommandsFixture F;
typedef CCollectionPlacement P;
typedef CInfoDlgWin::sAnswer A;

const qint64 kDayMs = 24LL * 60 * 60 * 1000;

// What the tests do at a placement's step, and once a source picture is
// checked.
std::function<void(int)> g_atStep;
std::function<void(const QString &, const QString &)> g_atChecked;
void atStep(int step)
{
    if (g_atStep)
        g_atStep(step);
}
void atChecked(const QString &source, const QString &target)
{
    if (g_atChecked)
        g_atChecked(source, target);
}

// A collection file as read: its title and each item's pictures (the
// test collections' picture list field).
struct SPlaced
{
    bool whole = false;
    QString title;
    QVector<QList<int>> itemPictures;
    QSet<int> pictures;
};
SPlaced placedIn(const QString &file)
{
    SPlaced placed;
    CDataFile collection(nullptr, nullptr, false);
    if (!loadCollection(collection, file))
        return placed;
    placed.whole = true;
    placed.title = collection.doc.title;
    placed.pictures = collection.pictureIds();
    for (const CDataFile::slinedata *item : qAsConst(collection.doc.items)) {
        QList<int> ids;
        for (const idNameImg &picture : item->values[F::FImages].imageList()->images)
            ids << picture.id;
        placed.itemPictures << ids;
    }
    return placed;
}

// Why a collection file is not whole: the pictures it names that its
// picture folder does not hold.
QString missingIn(const QString &file)
{
    const SPlaced read = placedIn(file);
    if (!read.whole)
        return QStringLiteral("%1 cannot be read").arg(file);
    const QStringList missing = missingPictures(CCollectionPaths::pictureFolder(file), read.pictures);
    return missing.isEmpty() ? QString() : QStringLiteral("%1 names missing %2").arg(file, missing.join(QLatin1Char(' ')));
}
} // namespace

class TestPlacementSharing : public QObject
{
    Q_OBJECT
    F f;
    std::unique_ptr<QTemporaryDir> m_out;

    QString out(const QString &relative) const { return m_out->filePath(relative); }
    QString source() const { return out(QStringLiteral("c/Veruz.qvd")); }
    QString books() const { return out(QStringLiteral("x/Books/Books.qvd")); }
    QString bookPictures() const { return CCollectionPaths::pictureFolder(books()); }
    QString backup() const { return out(QStringLiteral("backups/Books.qvd0/Books.qvd")); }

    void openHere(const QString &file)
    {
        f.data()->fileName = QFileInfo(file).fileName();
        f.data()->folder = QFileInfo(file).absolutePath();
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(file).fileName());
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
    }

private slots:
    void init()
    {
        m_out.reset(new QTemporaryDir);
        QVERIFY(m_out->isValid());
        f.setUp();
        P::setStepHook(atStep);
        CIncomingPictures::setCheckedHook(atChecked);
    }
    void cleanup()
    {
        P::setStepHook(nullptr);
        CIncomingPictures::setCheckedHook(nullptr);
        g_atStep = nullptr;
        g_atChecked = nullptr;
        CSystemSources::reset();
        f.tearDown();
        m_out.reset();
    }

    void restoreOverWeekOldUnnamedPictures_data()
    {
        QTest::addColumn<bool>("noted");
        QTest::newRow("noted unnamed eight days ago") << true;
        QTest::newRow("never noted") << false;
    }
    // Books (open here) holds pictures 4 and 5 that no file names, with the
    // bytes the backup's pictures 4 and 5 have, unnamed for eight days by
    // the account's note. A restore of the backup copies them in under new
    // numbers: while it runs (its pictures in and synced, its file not yet
    // in place) the program here saves, and its clean-up takes the week-old
    // pictures. The restored collection names only pictures that are there,
    // each with its own bytes.
    void restoreOverWeekOldUnnamedPictures()
    {
        QFETCH(bool, noted);
        QVERIFY(writeTaggedCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3,
                                      QStringLiteral("books")));
        QVERIFY(writeTaggedCollection(backup(), QStringLiteral("Backup"), QStringLiteral("b00c"), 5,
                                      QStringLiteral("backup")));
        for (int id : {4, 5})
            QVERIFY(writeFile(CStorage::picturePathIn(bookPictures(), id), taggedPictureBytes(QStringLiteral("backup"), id)));
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch() + 8 * kDayMs;
        CSystemSources::setFixedTime(t0);
        if (noted) {
            CUnnamedPictures::Entries entries;
            for (int id : {4, 5}) {
                CUnnamedPictures::SEntry entry;
                QVERIFY(CUnnamedPictures::entryOf(bookPictures(), pictureName(id),
                                                  t0 - 8 * kDayMs, entry));
                entries.insert(id, entry);
            }
            QVERIFY(CUnnamedPictures::write(bookPictures(), entries, CUnnamedPictures::SNote()));
        }
        openHere(books());

        bool savedHere = false;
        g_atStep = [&](int step) {
            if (step != P::kPicturesSynced || savedHere)
                return;
            savedHere = true;
            f.c()->m_localRes->modified = true;
            CInfoDlgWin::setScriptedAnswers({A(0)});
            QVERIFY(f.c()->OnSaveDoc());
        };
        P placement(books());
        QVERIFY2(placement.placeFile(backup(), CCollectionPaths::pictureFolder(backup()), nullptr),
                 qPrintable(placement.failureReason()));
        QVERIFY(savedHere);
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Backup"), 5, QStringLiteral("backup")), QString());
        QCOMPARE(missingIn(books()), QString());
        // Those that were week-old went with the save here; the others wait.
        for (int id : {4, 5})
            QCOMPARE(QFileInfo::exists(CStorage::picturePathIn(bookPictures(), id)), !noted);
    }

    // A restore of a backup whose pictures are those Books names (same
    // bytes, same numbers) shares them: nothing is copied, and a clean-up
    // of the week-old note of one of them counts for nothing (the shared
    // picture was freshened: its week starts again).
    void namedPicturesAreSharedAndFreshened()
    {
        QVERIFY(writeTaggedCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3,
                                      QStringLiteral("books")));
        QVERIFY(QDir().mkpath(CCollectionPaths::pictureFolder(backup())));
        QVERIFY(QFile::copy(books(), backup()));
        for (int id = 1; id <= 3; ++id)
            QVERIFY(QFile::copy(CStorage::picturePathIn(bookPictures(), id),
                                CStorage::picturePathIn(CCollectionPaths::pictureFolder(backup()), id)));
        CUnnamedPictures::SEntry before;
        QVERIFY(CUnnamedPictures::entryOf(bookPictures(), pictureName(2), 0, before));
        // The file system's clock has moved on since the picture was made
        // (a change now gives it another change time).
        const QString probe = out(QStringLiteral("probe"));
        CUnnamedPictures::SEntry probed;
        PK_TRY_WORK_VERIFY(writeFile(probe, "probe") && CUnnamedPictures::entryOf(out(QString()), QStringLiteral("probe"), 0, probed)
                           && probed.changedNs > before.changedNs);
        const QStringList pictures = QDir(bookPictures()).entryList({QStringLiteral("img*")}, QDir::Files);
        P placement(books());
        QVERIFY2(placement.placeFile(backup(), CCollectionPaths::pictureFolder(backup()), nullptr),
                 qPrintable(placement.failureReason()));
        QCOMPARE(QDir(bookPictures()).entryList({QStringLiteral("img*")}, QDir::Files), pictures);
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Books"), 3, QStringLiteral("books")), QString());
        CUnnamedPictures::SEntry after;
        QVERIFY(CUnnamedPictures::entryOf(bookPictures(), pictureName(2), 0, after));
        QVERIFY(before.device == after.device && before.inode == after.inode);
        QVERIFY2(!after.sameFile(before), "the shared picture's change time stayed");
    }

    // Two placements onto Books at once: the first brings the source's
    // pictures in (under numbers 4 and 5) and then fails (its file is
    // refused); meanwhile the second, whose pictures 4 and 5 have the same
    // bytes, is placed whole. The failure removes nothing: Books, as the
    // second placement left it, names only pictures that are there, with
    // the second's bytes; the first's copies stay for the clean-up's week.
    void failedPlacementBesideASharingOne()
    {
        QVERIFY(writeTaggedCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3,
                                      QStringLiteral("books")));
        QVERIFY(writeTaggedCollection(source(), QStringLiteral("Veruz"), QStringLiteral("5e1f"), 2,
                                      QStringLiteral("source")));
        const QString other = out(QStringLiteral("o/Other.qvd"));
        QVERIFY(writeTaggedCollection(other, QStringLiteral("Other"), QStringLiteral("07e7"), 5,
                                      QStringLiteral("other")));
        // The second's pictures 4 and 5 are the first's 1 and 2.
        const QString otherPictures = CCollectionPaths::pictureFolder(other);
        for (int id : {4, 5})
            QVERIFY(writeFile(CStorage::picturePathIn(otherPictures, id),
                              taggedPictureBytes(QStringLiteral("source"), id - 3)));

        bool secondPlaced = false;
        g_atStep = [&](int step) {
            if (step != P::kPicturesSynced || secondPlaced)
                return;
            secondPlaced = true;
            P second(books());
            QVERIFY2(second.placeFile(other, otherPictures, nullptr), qPrintable(second.failureReason()));
        };
        P first(books());
        const QSet<int> ids{1, 2};
        const auto writer = [this](QFile &file, const QHash<int, int> &) {
            return duCopyFileInto(source(), file.handle());
        };
        QVERIFY(!first.placeWritten(ids, CCollectionPaths::pictureFolder(source()), false, writer,
                                    [](const QString &) { return false; }, nullptr));
        QVERIFY(secondPlaced);
        QCOMPARE(missingIn(books()), QString());
        const SPlaced placed = placedIn(books());
        QCOMPARE(placed.title, QStringLiteral("Other"));
        QCOMPARE(placed.itemPictures.size(), 5);
        // Each item shows the second's own picture.
        for (int item = 0; item < 5; ++item) {
            const QList<int> named = placed.itemPictures.value(item);
            QCOMPARE(named.size(), 1);
            QCOMPARE(readFile(CStorage::picturePathIn(bookPictures(), named.first())),
                     readFile(CStorage::picturePathIn(otherPictures, item + 1)));
        }
        // The first's copies are still there.
        int copies = 0;
        for (const QString &name : QDir(bookPictures()).entryList({QStringLiteral("img*")}, QDir::Files)) {
            const QByteArray bytes = readFile(bookPictures() + name);
            if (bytes == taggedPictureBytes(QStringLiteral("source"), 1)
                || bytes == taggedPictureBytes(QStringLiteral("source"), 2))
                ++copies;
        }
        QCOMPARE(copies, 4);
    }

    // Save as onto Books: once the first source picture is checked, another
    // account swaps a link to the user's private file under its name. What
    // comes in is the picture that was checked; nothing of the private file
    // reaches Books's folder.
    void linkSwappedUnderASourcePicture()
    {
        QVERIFY(writeTaggedCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3,
                                      QStringLiteral("books")));
        QVERIFY(writeTaggedCollection(source(), QStringLiteral("Veruz"), QStringLiteral("5e1f"), 2,
                                      QStringLiteral("source")));
        const QString secret = out(QStringLiteral("private/secret"));
        QVERIFY(QDir().mkpath(out(QStringLiteral("private"))));
        QVERIFY(writeFile(secret, "the user's private file"));
        bool swapped = false;
        g_atChecked = [&](const QString &picture, const QString &) {
            if (swapped)
                return;
            swapped = QFile::rename(picture, picture + QStringLiteral(".away")) && QFile::link(secret, picture);
        };
        openHere(source());
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        QVERIFY(f.c()->saveCopy(books(), false));
        QVERIFY(swapped);
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Veruz New"), 2, QStringLiteral("source")), QString());
        QDirIterator it(out(QStringLiteral("x")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QVERIFY2(!readFile(it.filePath()).contains("private file"), qPrintable(it.filePath()));
        }
    }

    // Save as onto Books: once the first source picture is checked, a
    // program that does not ask the folder's note of numbers puts a picture
    // of its own under the number the incoming picture is to take. The
    // incoming picture is made by a call that refuses a taken name: it takes
    // the next free number, and the other program's picture stays as it was.
    void incomingPictureRefusesATakenName()
    {
        QVERIFY(writeTaggedCollection(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3,
                                      QStringLiteral("books")));
        QVERIFY(writeTaggedCollection(source(), QStringLiteral("Veruz"), QStringLiteral("5e1f"), 2,
                                      QStringLiteral("source")));
        QString taken;
        g_atChecked = [&](const QString &, const QString &target) {
            if (!taken.isEmpty())
                return;
            QFile file(target);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write("another program's picture") > 0)
                taken = target;
        };
        openHere(source());
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        QVERIFY(f.c()->saveCopy(books(), false));
        QVERIFY(!taken.isEmpty());
        QCOMPARE(readFile(taken), QByteArray("another program's picture"));
        QCOMPARE(taggedCollectionFault(books(), QStringLiteral("Veruz New"), 2, QStringLiteral("source")), QString());
        QCOMPARE(missingIn(books()), QString());
    }
};

PK_TEST_MAIN(TestPlacementSharing)
#include "tst_placementsharing.moc"
