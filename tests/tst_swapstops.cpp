// "Save as" over an existing collection and a restore from backup, each run
// for real by a second program (this test started again) that is killed
// with SIGKILL at a step of its pair swap. The next start of the program
// (or the next open of that collection in a program already running) finds
// the old pair or the new one: the collection opens with its own pictures
// (the two collections' pictures share numbers and differ in content, so a
// mix shows), the source collection, the backup and the user's other files
// are as they were, and no work name or record of the swap is left.
#include <QDataStream>
#include <QDirIterator>
#include <QStandardPaths>

#include "collection/collectionpaths.h"
#include "collection/collectionswap.h"
#include "collection/picturefolderuse.h"
#include "collectionfiles.h"
#include "collection/storage.h"
#include "itemcommandsfixture.h"
#include "platform/partfile.h"
#include "stoppedprogram.h"

namespace {
typedef CItemCommandsFixture F;
typedef CCollectionSwap S;

const QByteArray kSaid("stalled in the swap");

int g_stop = 0;
void stallAtStop(int step)
{
    if (step == g_stop)
        CStoppedProgram::stallHere(kSaid);
}

QByteArray pictureBytes(const QString &tag, int id)
{
    return tag.toUtf8() + " picture " + QByteArray::number(id) + QByteArray(500, char('a' + id));
}

// The fixture's collection: title, identity, and items naming pictures 1 to
// items (one each) that hold bytes tagged with tag.
void writePair(const QString &file, const QString &title, const QString &identity, int items,
               const QString &tag)
{
    CDataFile written(nullptr, nullptr, false);
    F::buildFields(&written);
    F::addItems(&written, items);
    written.doc.title = title;
    written.doc.identity = identity;
    for (int i = 0; i < items; ++i)
        written.doc.items.at(i)->values[F::FImages].imageList()->images << idNameImg(i + 1, QStringLiteral("p.jpg"));
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_4_6);
    QVERIFY(written.save(stream, QFileInfo(file).path() + QLatin1Char('/'), QFileInfo(file).fileName(), false, true));
    const QString pictures = CCollectionPaths::pictureFolder(file);
    for (int id = 1; id <= items; ++id) {
        QFile picture(CStorage::picturePathIn(pictures, id));
        QVERIFY(QDir().mkpath(pictures));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        QVERIFY(picture.write(pictureBytes(tag, id)) > 0);
    }
}

// Every file below folder with its bytes (hidden ones too), but the lock
// files the programs leave beside what they open.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Open collections' locks, and the note of the numbers a picture
        // folder gave (made when a collection of it opens).
        if (it.fileName().startsWith(QLatin1String(".~lock.")) || it.fileName() == CPictureFolderUse::fileName())
            continue;
        files.insert(QDir(folder).relativeFilePath(it.filePath()), readFile(it.filePath()));
    }
    return files;
}

// Names a swap makes, anywhere below folder.
QStringList swapNamesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().contains(QLatin1String("~swap-")))
            found << it.filePath();
    }
    return found;
}
} // namespace

class TestSwapStops : public QObject
{
    Q_OBJECT
    F f;
    // The collections: outside the fixture's folder, which goes with each start.
    std::unique_ptr<QTemporaryDir> m_out;

    QString out(const QString &relative) const { return m_out->filePath(relative); }
    // Save as: the open collection and the one it is saved over.
    QString source() const { return out(QStringLiteral("c/Veruz.qvd")); }
    QString books() const { return out(QStringLiteral("x/Books/Books.qvd")); }
    // Restore: the collection and its backup.
    QString current() const { return out(QStringLiteral("r/Veruz.qvd")); }
    QString backup() const { return out(QStringLiteral("backups/Veruz.qvd0/Veruz.qvd")); }

    QString records() const { return CPartFile::recordFolderPath(); }

    // Starts a second program that runs the operation and stops at stop;
    // true once it stands there.
    bool startStopped(CStoppedProgram &child, const QString &operation, int stop)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_SWAP_CHILD_OPERATION"), operation);
        environment.insert(QStringLiteral("PK_SWAP_CHILD_STOP"), QString::number(stop));
        environment.insert(QStringLiteral("PK_SWAP_CHILD_ROOT"), m_out->path());
        // The child's per-user folder is this process's: its records are
        // the ones the next start here reads.
        environment.insert(QStringLiteral("PK_SWAP_CHILD_DATA"),
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        const QString scratch = out(QStringLiteral("scratch"));
        QDir().mkpath(scratch);
        environment.insert(QStringLiteral("TMPDIR"), scratch);
        return child.start(QStringLiteral("swapChild"), environment, kSaid);
    }

    void openHere(const QString &file)
    {
        f.data()->fileName = QFileInfo(file).fileName();
        f.data()->folder = QFileInfo(file).absolutePath();
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(file).fileName());
        QCOMPARE(f.c()->m_loadedFolder, QFileInfo(file).absolutePath());
        PK_TRY_VERIFY(!f.c()->hasPendingOpenWork());
    }

    // The open collection has the title and item count expected, and each
    // of its items finds its own picture, tagged as that collection's.
    void checkOpen(const QString &title, int items, const QString &tag)
    {
        QCOMPARE(f.data()->doc.title, title);
        QCOMPARE(f.data()->doc.items.size(), items);
        const QString pictures = f.c()->m_storage->settings.imageFolder;
        QStringList onDisk = QDir(pictures).entryList(QDir::Files | QDir::Hidden);
        // The folder's note of the numbers it gave is no picture.
        onDisk.removeAll(CPictureFolderUse::fileName());
        QStringList named;
        for (const CDataFile::slinedata *item : qAsConst(f.data()->doc.items)) {
            for (const idNameImg &picture : item->values[F::FImages].imageList()->images) {
                const QString path = CStorage::picturePathIn(pictures, picture.id);
                QCOMPARE(readFile(path), pictureBytes(tag, picture.id));
                named << QFileInfo(path).fileName();
            }
        }
        named.sort();
        QCOMPARE(onDisk, named);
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

    void stoppedSwap_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("byStart"); // settled by the next start, else by an open
        const QList<QPair<const char *, int>> stops = {
            {"record written", S::kRecorded},         {"work pair built", S::kBuilt},
            {"renames about to begin", S::kSwapping}, {"old pictures aside", S::kOldAside},
            {"new pictures in place", S::kNewPictures}, {"new file in place", S::kNewFile},
            {"old pictures removed", S::kOldRemoved}};
        for (const char *operation : {"save as", "restore"}) {
            for (const auto &stop : stops)
                QTest::addRow("%s, %s, next start", operation, stop.first) << operation << stop.second << true;
            // A program already running settles it when it opens the collection.
            for (int stop : {int(S::kNewPictures), int(S::kNewFile)})
                QTest::addRow("%s, stop %d, next open", operation, stop) << operation << stop << false;
        }
    }
    void stoppedSwap()
    {
        QFETCH(QString, operation);
        QFETCH(int, stop);
        QFETCH(bool, byStart);
        const bool saveAs = operation == QLatin1String("save as");
        writePair(source(), QStringLiteral("Veruz"), QStringLiteral("5e1f"), 2, QStringLiteral("source"));
        writePair(books(), QStringLiteral("Books"), QStringLiteral("b00c"), 3, QStringLiteral("books"));
        writePair(current(), QStringLiteral("Current"), QStringLiteral("0badcafe"), 3, QStringLiteral("current"));
        writePair(backup(), QStringLiteral("Backup"), QStringLiteral("0badcafe"), 2, QStringLiteral("backup"));
        // The user's own collections named as earlier versions named their
        // work pairs, beside each target.
        for (const QString &folder : {QStringLiteral("x/Books"), QStringLiteral("r")})
            writePair(out(folder + QStringLiteral("/Books~replaced.qvd")), QStringLiteral("Mine"),
                      QStringLiteral("3a3a"), 1, QStringLiteral("mine"));
        const QMap<QString, QByteArray> sourceFiles = filesBelow(out(QStringLiteral("c")));
        const QMap<QString, QByteArray> backupFiles = filesBelow(out(QStringLiteral("backups")));
        const QStringList userFolders{QStringLiteral("x/Books"), QStringLiteral("r")};
        QMap<QString, QByteArray> mine;
        for (const QString &folder : userFolders)
            mine.insert(folder, readFile(out(folder + QStringLiteral("/Books~replaced.qvd"))));

        CStoppedProgram child;
        QVERIFY(startStopped(child, operation, stop));
        QVERIFY(child.kill());
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.swap")}, QDir::Files).size(), 1);

        if (byStart) {
            f.tearDown();
            f.setUp();
        }
        const bool replaced = stop >= S::kNewFile;
        if (saveAs) {
            openHere(books());
            if (replaced)
                checkOpen(QStringLiteral("Veruz New"), 2, QStringLiteral("source"));
            else
                checkOpen(QStringLiteral("Books"), 3, QStringLiteral("books"));
        } else {
            openHere(current());
            if (replaced)
                checkOpen(QStringLiteral("Backup"), 2, QStringLiteral("backup"));
            else
                checkOpen(QStringLiteral("Current"), 3, QStringLiteral("current"));
        }
        // Nothing else of the user's changed, and nothing of the swap is left.
        QCOMPARE(filesBelow(out(QStringLiteral("c"))), sourceFiles);
        QCOMPARE(filesBelow(out(QStringLiteral("backups"))), backupFiles);
        for (const QString &folder : userFolders) {
            QCOMPARE(readFile(out(folder + QStringLiteral("/Books~replaced.qvd"))), mine.value(folder));
            QCOMPARE(readFile(out(folder + QStringLiteral("/Books~replaced/img00000001.jpg"))),
                     pictureBytes(QStringLiteral("mine"), 1));
        }
        QCOMPARE(swapNamesBelow(m_out->path()), QStringList());
        QCOMPARE(QDir(records()).entryList({QStringLiteral("*.swap*")}, QDir::Files), QStringList());
    }

    // The child's part of stoppedSwap: the operation through the main
    // window's controller, stalled at the chosen step of its swap.
    void swapChild()
    {
        const QString operation = qEnvironmentVariable("PK_SWAP_CHILD_OPERATION");
        if (operation.isEmpty())
            QSKIP("run by stoppedSwap in a child process");
        f.tearDown();
        qputenv("XDG_DATA_HOME", qgetenv("PK_SWAP_CHILD_DATA"));
        f.setUp();
        m_out.reset();
        const QDir root(qEnvironmentVariable("PK_SWAP_CHILD_ROOT"));
        g_stop = qEnvironmentVariableIntValue("PK_SWAP_CHILD_STOP");
        // Replace the collection there: yes.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        CCollectionSwap::setStepHook(stallAtStop);
        if (operation == QLatin1String("save as")) {
            const QString file = root.filePath(QStringLiteral("c/Veruz.qvd"));
            f.data()->fileName = QFileInfo(file).fileName();
            f.data()->folder = QFileInfo(file).absolutePath();
            f.c()->OnOpenDoc(true);
            QCOMPARE(f.c()->m_loadedFileName, QStringLiteral("Veruz.qvd"));
            PK_TRY_VERIFY(!f.c()->hasPendingOpenWork());
            f.c()->saveCopy(root.filePath(QStringLiteral("x/Books/Books.qvd")), false);
        } else {
            f.c()->m_settings->knownCollections = QStringList{root.filePath(QStringLiteral("r/Veruz.qvd"))};
            CVuzerized::restoreBackup(f.data(), root.filePath(QStringLiteral("backups/Veruz.qvd0/Veruz.qvd")));
        }
        QFAIL("the swap was not stopped");
    }
};

PK_TEST_MAIN(TestSwapStops)
#include "tst_swapstops.moc"
