// Two programs with one collection or one picture folder, and saves that
// fail: two programs saving one collection at once leave one whole
// collection, a whole previous version and every picture either names, over
// many rounds and the saves after; a save over what another program saved
// since asks first (auto-save skips it, and the window title says so until
// the next save), also one rewritten in place with its times put back, while
// a file only touched or put back with the same bytes is still this
// program's version (its bytes read only when its metadata changed); a
// picture just added by another
// program survives this one's save, and the pictures of another program's
// session that ended without a save (or a save stopped before its clean-up)
// go with a later save, while those of a program in a process-id namespace
// of its own stay; a file with bytes after its end is refused as
// damaged; a save that fails on a full disk leaves no temporary file behind
// and says why.
#include <QDataStream>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collectionchild.h"
#include "collectionwindowcase.h"
#include "collectionfiles.h"
#include "picturecollection.h"
#include "collection/collectionsavelock.h"
#include "collection/collectionversions.h"
#include "collection/collectionwritetask.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "infoboxshot.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "platform/systemsources.h"
#include "platform/diskutils.h"
#include "platform/filefingerprint.h"
#include "platform/fileidentity.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "platform/runrecord.h"
#include "runrecordfiles.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "widgets/progressdialog.h"
#include "settings/appsettings.h"
#include "settings/translate.h"
#include "smalldisk.h"
#include "testenv.h"

namespace {
// The mark every title of a collection starts with ("Item" for the
// collection as first written); empty when the titles are mixed.
QString markOf(const QStringList &titles)
{
    QSet<QString> marks;
    for (const QString &title : titles)
        marks.insert(title.section(QLatin1Char(' '), 0, 0));
    return marks.size() == 1 ? *marks.begin() : QString();
}

// Files a save leaves only while it runs.
QStringList workFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.tmp"), QStringLiteral("*.part"), QStringLiteral(".*.pkpart")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// The question before a save replaces another program's, as the user reads it.
QString replaceQuestion()
{
    return tr_("Warning") + QStringLiteral(": ")
           + tr_("The collection was saved by another program since you opened it.")
           + QStringLiteral("\r\n") + tr_("Would you like to replace it with the collection open here?");
}

// Another program's save, done from the writer's hook while this one's
// save is under way: the file prepared at g_otherSave takes the
// collection's name.
QString g_otherSave;
QString g_otherTarget;
void putOtherSaveInPlace()
{
    if (g_otherSave.isEmpty())
        return;
    ::rename(QFile::encodeName(g_otherSave).constData(), QFile::encodeName(g_otherTarget).constData());
    g_otherSave.clear();
}
void otherProgramSavesNow(CProgressSink &)
{
    putOtherSaveInPlace();
}

// The same, from the exchange's hook once the new file is in place.
void otherProgramReplacesNow(int step)
{
    if (step == 3)
        putOtherSaveInPlace();
}

// How the collection file changes under the window: "touch" gives it a
// new modification time (same file, same bytes); "in place, times kept"
// writes the bytes (of the file's size) over the file itself and puts its
// times back, as "touch -r" or a tool that restores times does; the others
// put another file in its place as a save does: "copy back" with the same
// bytes, "same size" with one letter of a text changed, "other size" with
// the bytes of another collection.
bool changeFile(const QString &file, const QString &how, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(file);
    if (how == QLatin1String("touch")) {
        struct stat info;
        if (::stat(name.constData(), &info) != 0)
            return false;
        struct timespec times[2] = {info.st_atim, info.st_mtim};
        times[1].tv_sec += 1000;
        return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
    }
    if (how == QLatin1String("in place, times kept")) {
        struct stat info;
        if (::stat(name.constData(), &info) != 0 || info.st_size != bytes.size())
            return false;
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool written = ::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) == bytes.size();
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        return ::close(fd) == 0 && written && ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
    }
    const QString other = file + QStringLiteral(".other");
    return writeFile(other, bytes)
           && ::rename(QFile::encodeName(other).constData(), name.constData()) == 0;
}

// The same, from the writer's hook while the window's save is under way.
QString g_changeFile;
QString g_changeHow;
QByteArray g_changeBytes;
void changeFileNow(CProgressSink &)
{
    if (!g_changeFile.isEmpty())
        changeFile(g_changeFile, g_changeHow, g_changeBytes);
    g_changeFile.clear();
}

// Another program's save takes the folder's save lock from the writer's
// hook, while this one's save writes.
CCollectionSaveLock *g_otherSaveLock = nullptr;
// While the other save holds the lock: the lock file's inode, and how often
// a save of this program looked at the lock (the lock hook counts them). A
// save that met the other's lock and looks again is waiting for it.
std::atomic<bool> g_otherHolds{false};
std::atomic<qulonglong> g_saveLockInode{0};
std::atomic<int> g_looksWhileHeld{0};

int countLooksWhileHeld(int fd, bool exclusive)
{
    struct stat info;
    if (!exclusive || !g_otherHolds.load() || ::fstat(fd, &info) != 0
        || qulonglong(info.st_ino) != g_saveLockInode.load())
        return 0;
    // A second look is a wait: the save is let through without the lock, so
    // that it shows at once by saving.
    return ++g_looksWhileHeld > 1 ? ENOLCK : 0;
}

void otherSaveBeginsNow(CProgressSink &)
{
    if (g_otherSaveLock && g_otherSaveLock->acquire(nullptr) == CCollectionSaveLock::kLocked)
        g_otherHolds = true;
}

// A file system that, as NFS does, refuses an exclusive lock of anything
// opened only for reading (a folder included).
int refuseReadersExclusiveLock(int fd, bool exclusive)
{
    return exclusive && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? EBADF : 0;
}

qulonglong inodeOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return qulonglong(info.st_ino);
}
} // namespace

class TestConcurrentSave : public QObject, public CCollectionWindowCase
{
    Q_OBJECT

    // "c.qvd" of three items open in the window, its first title changed
    // (unsaved): the file's bytes as they are; empty when it did not open.
    QByteArray openChanged()
    {
        const QString file = path("c.qvd");
        writePictureCollection(file, 3, 10);
        const QByteArray bytes = readFile(file);
        if (!open(file))
            return QByteArray();
        *c()->m_doc->items[0]->values[0].text() = QStringLiteral("Window 0");
        c()->m_localRes->modified = true;
        return bytes;
    }

private slots:
    void init() { QVERIFY(startEach()); }
    void cleanup()
    {
        endEach();
        CSystemSources::reset();
    }

    // Two running programs with one collection open, each with its own
    // changes and a picture of its own, save at the same moment, several
    // times over: the collection reads whole as one program's version, the
    // previous version reads whole and is another file, every picture either
    // names is there, the version on disk is one whose program was told
    // "saved", and no temporary file stays.
    void twoProgramsSaveOneCollection()
    {
        for (int round = 0; round < 4; ++round) {
            const QString folder = path(QStringLiteral("round%1").arg(round));
            const QString file = folder + QStringLiteral("/c.qvd");
            // Some megabytes: the two writes overlap.
            writePictureCollection(file, 3000, 600);
            CCollectionChild first;
            CCollectionChild second;
            QVERIFY(first.start(file, QStringLiteral("First"), m_dir->path()));
            QVERIFY(first.waitReady());
            QVERIFY(second.start(file, QStringLiteral("Second"), m_dir->path()));
            QVERIFY(second.waitReady());
            first.send("save");
            second.send("save");
            const QByteArray firstSaid = first.nextLine();
            const QByteArray secondSaid = second.nextLine();
            first.send("quit");
            second.send("quit");
            QVERIFY(first.finish());
            QVERIFY(second.finish());
            QVERIFY2(firstSaid == "saved" || firstSaid == "failed", firstSaid.constData());
            QVERIFY2(secondSaid == "saved" || secondSaid == "failed", secondSaid.constData());

            const sRead now = readBack(file);
            QVERIFY2(now.whole, qPrintable(QStringLiteral("round %1").arg(round)));
            const QString mark = markOf(now.titles);
            QVERIFY2(mark == QLatin1String("First") || mark == QLatin1String("Second"),
                     qPrintable(mark));
            QCOMPARE(now.titles.size(), 3000);
            // The version on disk is one a program was told it saved.
            QCOMPARE(mark == QLatin1String("First") ? firstSaid : secondSaid, QByteArray("saved"));

            const sRead previous = readBack(file + QStringLiteral(".000"));
            QVERIFY(previous.whole);
            QVERIFY(inodeOf(file) != inodeOf(file + QStringLiteral(".000")));
            const QString previousMark = markOf(previous.titles);
            QVERIFY2(previousMark != mark && !previousMark.isEmpty(), qPrintable(previousMark));

            for (int id : now.pictures + previous.pictures)
                QVERIFY2(QFileInfo::exists(folder + QStringLiteral("/c/") + pictureName(id)),
                         qPrintable(pictureName(id)));
            QVERIFY(now.pictures.contains(
                int(QString(mark == QLatin1String("First") ? first.picture() : second.picture())
                        .mid(3, 8)
                        .toUInt(nullptr, 16))));
            QVERIFY2(workFiles(folder).isEmpty(), qPrintable(workFiles(folder).join(QLatin1Char(' ')) + QLatin1Char(' ') + firstSaid + QLatin1Char(' ') + secondSaid));

        }
    }

    void windowAndProgramSaveTogether_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("same collection in another program") << "c.qvd";
        QTest::newRow("collection sharing the folder") << "c.other.qvd";
    }
    // The window and another program, each with changes of its own (a
    // picture added, another one dropped), save at about the same moment
    // over many rounds; then the window saves twice more and the other
    // program once. After every save each collection file on disk reads
    // whole and every picture it names is there, the collection file is the
    // version of a program told "saved", and a save over the other's asked.
    void windowAndProgramSaveTogether()
    {
        QFETCH(QString, other);
        const bool same = other == QLatin1String("c.qvd");
        const int items = 20;
        const int rounds = 40;
        const QString pictures = path(QStringLiteral("c/"));
        QList<QList<int>> named;
        for (int i = 0; i < items; ++i) {
            named << QList<int>({i + 1});
            QVERIFY(writeFile(pictures + pictureName(i + 1), "jpg"));
        }
        writePictureCollection(path("c.qvd"), items, 2000, named);
        if (!same)
            writePictureCollection(path(other), items, 2000, named);
        QStringList files = {path("c.qvd"), path("c.qvd.000")};
        if (!same)
            files << path(other) << path(other + ".000");
        auto check = [&](const QString &when) {
            for (const QString &file : files) {
                if (!QFileInfo::exists(file))
                    continue;
                const sRead read = readBack(file);
                if (!read.whole)
                    return QStringLiteral("%1: %2 does not read whole").arg(when, file);
                const QStringList missing = missingPictures(pictures, read.pictures);
                if (!missing.isEmpty())
                    return QStringLiteral("%1: %2 names missing %3").arg(when, file, missing.join(' '));
            }
            return QString();
        };

        QVERIFY(open(path("c.qvd")));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const idNameImg mine = c()->m_storage->addImage(&image, QStringLiteral("mine"));
        QVERIFY(mine.id > 0);
        auto &own = c()->m_doc->items;
        for (int i = 0; i < own.size(); ++i)
            *own[i]->values[0].text() = QStringLiteral("Window %1").arg(i);
        own[0]->values[1].imageList()->images.append(mine);
        own[1]->values[1].imageList()->images.clear();

        CCollectionChild program;
        QVERIFY(program.start(path(other), QStringLiteral("Other"), m_dir->path()));
        QVERIFY(program.waitReady());
        program.send("drop 2");
        QCOMPARE(program.nextLine(), QByteArray("dropped"));

        for (int round = 0; round < rounds; ++round) {
            CInfoDlgWin::setScriptedAnswers(
                {CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
            c()->m_localRes->modified = true;
            program.send("save");
            const bool saved = c()->OnSaveDoc();
            const QByteArray said = program.nextLine();
            const QString when = QStringLiteral("round %1").arg(round);
            QVERIFY2(saved, qPrintable(when));
            QVERIFY2(said == "saved", qPrintable(when + QStringLiteral(": ") + QString::fromUtf8(said)));
            const QString fault = check(when);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            if (same) {
                const QString mark = markOf(readBack(path("c.qvd")).titles);
                QVERIFY2(mark == QLatin1String("Window") || mark == QLatin1String("Other"),
                         qPrintable(when + QStringLiteral(": ") + mark));
            }
            for (const QString &question : askedTexts())
                QCOMPARE(question, replaceQuestion());
        }

        // Two saves of the window: the second one asks nothing; the other
        // program's picture stays, as that program still names it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        CInfoDlgWin::setScriptedAnswers({});
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(askedTexts(), QStringList());
        QString fault = check(QStringLiteral("after the window's two saves"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(QFileInfo::exists(pictures + program.picture()));

        program.send("save");
        QCOMPARE(program.nextLine(), QByteArray("saved"));
        program.send("asked");
        const QByteArray asked =
            same ? tr_("The collection was saved by another program since you opened it.").toUtf8()
                 : QByteArray();
        QCOMPARE(program.nextLine(), QByteArray("asked " + asked).trimmed());
        fault = check(QStringLiteral("after the other program's save"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(readBack(path(other)).pictures.contains(pictureIdOf(program.picture())));
        program.send("quit");
        QVERIFY(program.finish());
        QCOMPARE(workFiles(m_dir->path()), QStringList());
    }

    void saveOverAnotherProgramsSaveAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("whileWriting");
        QTest::newRow("saved before: Yes") << 0 << false;
        QTest::newRow("saved before: No") << -1 << false;
        QTest::newRow("saved before: box closed") << int(CInfoDlgWin::sAnswer::Closed) << false;
        QTest::newRow("saved while this one wrote: Yes") << 0 << true;
        QTest::newRow("saved while this one wrote: No") << -1 << true;
    }
    // Another program saved the collection since the window read it (before
    // the window's save, or while it wrote its file): the save asks. Yes
    // replaces the other's file (kept as the previous version); No or
    // closing the box leaves it as it is, and the changes stay unsaved.
    void saveOverAnotherProgramsSaveAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, whileWriting);
        const QString file = path("c.qvd");
        writePictureCollection(file, 3, 10, {{1}, {2}, {3}});
        for (int id : {1, 2, 3})
            QVERIFY(writeFile(path("c/") + pictureName(id), "jpg"));
        QVERIFY(open(file));
        *c()->m_doc->items[0]->values[0].text() = QStringLiteral("Window 0");
        c()->m_localRes->modified = true;

        QByteArray others;
        if (whileWriting) {
            // The other program's file, written by the program's writer.
            writePictureCollection(path("prepared.qvd"), 3, 20, {{1}, {2}, {3}});
            others = readFile(path("prepared.qvd"));
            g_otherSave = path("prepared.qvd");
            g_otherTarget = file;
            CCollectionWriteTask::setWrittenHook(otherProgramSavesNow);
        } else {
            CCollectionChild program;
            QVERIFY(program.start(file, QStringLiteral("Other"), m_dir->path()));
            QVERIFY(program.waitReady());
            program.send("save");
            QCOMPARE(program.nextLine(), QByteArray("saved"));
            program.send("quit");
            QVERIFY(program.finish());
            others = readFile(file);
        }
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        const bool saved = c()->OnSaveDoc();
        CCollectionWriteTask::setWrittenHook(nullptr);
        QVERIFY(g_otherSave.isEmpty());

        QCOMPARE(askedTexts(), QStringList({replaceQuestion()}));
        QCOMPARE(saved, answer == 0);
        QCOMPARE(c()->m_localRes->modified, answer != 0);
        if (answer == 0) {
            QCOMPARE(readBack(file).titles.value(0), QStringLiteral("Window 0"));
            QCOMPARE(readFile(file + ".000"), others);
            QCOMPARE(c()->m_statusWidget->m_messages.first().text,
                     tr_("Saving database...") + tr_("done"));
            // Saved over, the file is this program's again: no question.
            CInfoDlgWin::setScriptedAnswers({});
            c()->m_localRes->modified = true;
            QVERIFY(c()->OnSaveDoc());
            QCOMPARE(askedTexts(), QStringList());
        } else {
            QCOMPARE(readFile(file), others);
            QCOMPARE(c()->m_statusWidget->m_messages.first().text, tr_("Saving canceled"));
        }
        QCOMPARE(workFiles(m_dir->path()), QStringList());
    }

    // Auto-save never replaces what another program saved: it skips with
    // a status line and asks nothing; the next Save asks.
    void autoSaveSkipsOverAnotherProgramsSave()
    {
        const QString file = path("c.qvd");
        writePictureCollection(file, 3, 10);
        QVERIFY(open(file));
        c()->m_localRes->modified = true;
        CCollectionChild program;
        QVERIFY(program.start(file, QStringLiteral("Other"), m_dir->path()));
        QVERIFY(program.waitReady());
        program.send("save");
        QCOMPARE(program.nextLine(), QByteArray("saved"));
        const QByteArray others = readFile(file);

        CInfoDlgWin::setScriptedAnswers({});
        c()->OnAutoSave();
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(readFile(file), others);
        QVERIFY(c()->m_localRes->modified);
        QCOMPARE(c()->m_statusWidget->m_messages.first().text,
                 tr_("Auto saving...") + tr_("skipped: the collection was saved by another program"));

        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(askedTexts(), QStringList({replaceQuestion()}));
        QVERIFY(readFile(file) != others);
        program.send("quit");
        QVERIFY(program.finish());
    }

    void touchedFileIsThisProgramsVersion_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<bool>("other"); // another program's save
        for (const char *how : {"touch", "copy back", "same size", "other size", "in place, times kept"}) {
            for (const char *when : {"after the open", "after a save", "while saving"}) {
                for (bool autoSave : {true, false})
                    QTest::addRow("%s %s, %s", how, when, autoSave ? "auto-save" : "Save")
                        << QString(how) << QString(when) << autoSave
                        << (QByteArray(how).startsWith("same") || QByteArray(how).startsWith("other")
                            || QByteArray(how).startsWith("in place"));
            }
        }
    }
    // A file with other metadata but the bytes of the version this window
    // read or saved (touched, or put back as it was) is that version: Save
    // asks nothing and auto-save goes on, also when it happens while the
    // save writes. Another program's save (of the same size or not), and a
    // rewrite in place of the same size with the file's times put back,
    // still make Save ask and auto-save skip.
    void touchedFileIsThisProgramsVersion()
    {
        QFETCH(QString, how);
        QFETCH(QString, when);
        QFETCH(bool, autoSave);
        QFETCH(bool, other);
        const QString file = path("c.qvd");
        writePictureCollection(file, 3, 10);
        QVERIFY(open(file));
        if (when == QLatin1String("after a save")) {
            c()->m_localRes->modified = true;
            QVERIFY(c()->OnSaveDoc());
            QCOMPARE(askedTexts(), QStringList());
        }
        // What the file becomes.
        QByteArray bytes = readFile(file);
        if (how == QLatin1String("same size") || how.startsWith(QLatin1String("in place"))) {
            const int at = bytes.indexOf(QByteArray("\0n\0n\0n", 6));
            QVERIFY(at > 0);
            bytes[at + 1] = 'm';
        } else if (how == QLatin1String("other size")) {
            writePictureCollection(path("prepared.qvd"), 3, 20);
            bytes = readFile(path("prepared.qvd"));
        }
        QVERIFY(!bytes.isEmpty());
        if (when == QLatin1String("while saving")) {
            g_changeFile = file;
            g_changeHow = how;
            g_changeBytes = bytes;
            CCollectionWriteTask::setWrittenHook(changeFileNow);
        } else {
            QVERIFY(changeFile(file, how, bytes));
        }
        QVERIFY(readBack(file).whole);

        *c()->m_doc->items[0]->values[0].text() = QStringLiteral("Window 0");
        c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        bool saved = true;
        if (autoSave)
            c()->OnAutoSave();
        else
            saved = c()->OnSaveDoc();
        CCollectionWriteTask::setWrittenHook(nullptr);
        QVERIFY(g_changeFile.isEmpty());

        if (other) {
            // Nothing replaced: auto-save skipped it, Save asked (No).
            QCOMPARE(askedTexts(), autoSave ? QStringList() : QStringList({replaceQuestion()}));
            QCOMPARE(readFile(file), bytes);
            QVERIFY(c()->m_localRes->modified);
            QCOMPARE(c()->m_statusWidget->m_messages.first().text,
                     autoSave ? tr_("Auto saving...") + tr_("skipped: the collection was saved by another program")
                              : tr_("Saving canceled"));
            QCOMPARE(c()->m_autoSaveSkipped.isEmpty(), !autoSave);
        } else {
            QCOMPARE(askedTexts(), QStringList());
            QVERIFY(saved);
            QCOMPARE(readBack(file).titles.value(0), QStringLiteral("Window 0"));
            QVERIFY(!c()->m_localRes->modified);
            QCOMPARE(c()->m_statusWidget->m_messages.first().text,
                     (autoSave ? tr_("Auto saving...") : tr_("Saving database...")) + tr_("done"));
            QVERIFY(c()->m_autoSaveSkipped.isEmpty());
            // The version replaced is kept as the previous one.
            QCOMPARE(readFile(file + QStringLiteral(".000")), bytes);
            // And the next auto-save goes on as well.
            c()->m_localRes->modified = true;
            c()->OnAutoSave();
            QCOMPARE(askedTexts(), QStringList());
            QVERIFY(!c()->m_localRes->modified);
        }
        QCOMPARE(workFiles(m_dir->path()), QStringList());
    }

    // Knowing a version again reads its bytes only when it must: never
    // while the file is the one known (metadata unchanged), never when the
    // size differs; then the digest decides.
    void versionIsReadOnlyWhenItMust_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rightDigest");
        QTest::addColumn<bool>("same");
        QTest::newRow("unchanged, digest not even looked at") << "" << false << true;
        QTest::newRow("touched, same bytes") << "touch" << true << true;
        QTest::newRow("touched, digest of other bytes") << "touch" << false << false;
        QTest::newRow("copied back, same bytes") << "copy back" << true << true;
        QTest::newRow("one byte longer, digest of the new bytes") << "longer" << true << false;
        QTest::newRow("gone") << "remove" << true << false;
    }
    void versionIsReadOnlyWhenItMust()
    {
        QFETCH(QString, change);
        QFETCH(bool, rightDigest);
        QFETCH(bool, same);
        const QString file = path("v.bin");
        QVERIFY(writeFile(file, QByteArray(100000, 'v')));
        const CFileIdentity known = CFileIdentity::of(file);
        QByteArray bytes = readFile(file);
        if (change == QLatin1String("longer"))
            bytes += 'v';
        if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(file));
        else if (!change.isEmpty())
            QVERIFY(changeFile(file, change == QLatin1String("touch") ? change : QStringLiteral("copy back"),
                               bytes));
        // The digest of what the file holds now, or of something else.
        const QByteArray digest = rightDigest ? CFileFingerprint::ofFile(file)
                                              : QByteArray(20, 'x');
        QVERIFY(!rightDigest || change == QLatin1String("remove") || !digest.isEmpty());
        CFileIdentity seen;
        QCOMPARE(CFileFingerprint::isVersion(file, known, digest, &seen), same);
        if (change != QLatin1String("remove"))
            QCOMPARE(seen, CFileIdentity::of(file));
        // Without a digest only the same file counts.
        QCOMPARE(CFileFingerprint::isVersion(file, known, QByteArray()), change.isEmpty());
    }

    // What the window knows of its file reads the file's bytes only when
    // the file's metadata changed. A file rewritten in place with its times
    // put back ("touch -r") is no longer the file known, whatever its size
    // and modification time say: its change time tells, and its bytes
    // decide.
    void versionsKnowARewriteInPlace()
    {
        const QString file = path("c.qvd");
        const QByteArray mine(50000, 'a');
        QByteArray others = mine;
        others[100] = 'b';
        QVERIFY(writeFile(file, mine));
        CCollectionVersions versions;
        versions.noteRead(file, CFileIdentity::of(file), CFileFingerprint::ofFile(file));
        QVERIFY(!versions.changedSince(file, CFileIdentity::of(file)));
        // Rewrites file in place with bytes of its size, its times put back.
        const auto rewriteKeepingTimes = [&file](const QByteArray &bytes) {
            QVERIFY(changeFile(file, QStringLiteral("in place, times kept"), bytes));
        };

        // Rewritten in place with other bytes: seen, read, found other.
        const CFileIdentity before = CFileIdentity::of(file);
        rewriteKeepingTimes(others);
        const CFileIdentity rewritten = CFileIdentity::of(file);
        QCOMPARE(rewritten.size, before.size);
        QCOMPARE(rewritten.modifiedNs, before.modifiedNs);
        QVERIFY(rewritten != before);
        QVERIFY(versions.changedSince(file, rewritten));
        QVERIFY(versions.changedSince(file, rewritten));
        // And back to this program's bytes: this program's version again.
        rewriteKeepingTimes(mine);
        QVERIFY(!versions.changedSince(file, CFileIdentity::of(file)));

        // Another program's save of the same size: found other.
        QVERIFY(changeFile(file, QStringLiteral("same size"), others));
        QVERIFY(versions.changedSince(file, CFileIdentity::of(file)));

        // Touched back to this program's bytes: found this program's, and
        // known by its new metadata from then on.
        QVERIFY(changeFile(file, QStringLiteral("copy back"), mine));
        QVERIFY(changeFile(file, QStringLiteral("touch"), QByteArray()));
        const CFileIdentity touched = CFileIdentity::of(file);
        QVERIFY(!versions.changedSince(file, touched));
        QVERIFY(!versions.changedSince(file, touched));
        rewriteKeepingTimes(others);
        QVERIFY(versions.changedSince(file, CFileIdentity::of(file)));
    }

    // An auto-save that skipped is said where it stays: the window title
    // names it while the status line's message fades, until the next save.
    void skippedAutoSaveStaysSaidUntilTheNextSave()
    {
        const QString file = path("c.qvd");
        writePictureCollection(file, 3, 10);
        QVERIFY(open(file));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
        const QString title = m_window->windowTitle();
        QVERIFY2(title.startsWith(c()->m_windowTitle + QStringLiteral(" - ")), qPrintable(title));
        writePictureCollection(path("prepared.qvd"), 3, 20);
        QVERIFY(changeFile(file, QStringLiteral("other size"), readFile(path("prepared.qvd"))));
        c()->m_localRes->modified = true;

        c()->OnAutoSave();
        QCOMPARE(c()->m_statusWidget->m_messages.first().text,
                 tr_("Auto saving...") + tr_("skipped: the collection was saved by another program"));
        const QString notice = QStringLiteral(" (") + tr_("auto-save skipped") + QStringLiteral(": ")
                               + tr_("the collection was saved by another program") + QLatin1Char(')');
        PK_TRY_COMPARE(m_window->windowTitle(), c()->m_windowTitle + QStringLiteral(" - ")
                                                    + c()->m_doc->title + QLatin1Char('*') + notice);
        // Well past the status line's two seconds (its timer stepped by hand).
        for (int step = 0; step < 100; ++step)
            c()->m_statusWidget->OnPTmr();
        QVERIFY(c()->m_statusWidget->m_messages.isEmpty());
        c()->repaint();
        QVERIFY(m_window->windowTitle().endsWith(notice));
        // A later skip says it again; the status line alone would not.
        c()->OnAutoSave();
        c()->repaint();
        QVERIFY(m_window->windowTitle().endsWith(notice));

        // The next save (asked, Yes) ends it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(askedTexts(), QStringList({replaceQuestion()}));
        PK_TRY_COMPARE(m_window->windowTitle(), c()->m_windowTitle + QStringLiteral(" - ") + c()->m_doc->title);
    }

    // The question as the user sees it: the real box, its lines drawn.
    void replaceQuestionIsShown()
    {
        const QString file = path("c.qvd");
        writePictureCollection(file, 3, 10);
        QVERIFY(open(file));
        writePictureCollection(path("prepared.qvd"), 3, 20);
        QVERIFY(::rename(QFile::encodeName(path("prepared.qvd")).constData(),
                         QFile::encodeName(file).constData()) == 0);
        c()->m_localRes->modified = true;
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        driver.act([&](QWidget *w) { box = pkShootInfoBox(w, "replace-question.png"); }, tr_("Warning"))
            .click(tr_("No"), tr_("Warning"));
        driver.start(kPkEventCeilingMs);
        QVERIFY(!c()->OnSaveDoc());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(tr_("The collection was saved by another program since you opened it."))
                     && box.text.contains(tr_("Would you like to replace it with the collection open here?")),
                 qPrintable(box.text));
        QVERIFY(c()->m_localRes->modified);
    }

    void saveWaitsForAnotherSave_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("writersOnly");
        QTest::newRow("the other save ends") << false << false;
        QTest::newRow("canceled while waiting") << true << false;
        QTest::newRow("only a file open for writing locks (as on NFS)") << false << true;
    }
    // Another save of the folder's collections holds the save lock: the
    // window's save waits for it (the window keeps running, the progress
    // window shows) and saves once it is free; Cancel while it waits stops
    // the save with nothing changed. So it is where the file system refuses
    // an exclusive lock of anything opened only for reading, a folder too,
    // as a network file system does.
    void saveWaitsForAnotherSave()
    {
        QFETCH(bool, cancel);
        QFETCH(bool, writersOnly);
        struct sHook
        {
            explicit sHook(bool on) { duSetLockHook(on ? refuseReadersExclusiveLock : nullptr); }
            ~sHook() { duSetLockHook(nullptr); }
        } hook(writersOnly);
        const QString file = path("c.qvd");
        const QByteArray before = openChanged();
        QVERIFY(!before.isEmpty());

        CCollectionSaveLock other(path("b.qvd"));
        QCOMPARE(other.acquire(nullptr), CCollectionSaveLock::kLocked);
        // The other save ends (or this one is cancelled) once the progress
        // shows, however long that takes here: the save asks nothing before.
        CCollectionSaveLock::setAskAfterMs(CCollectionSaveLock::kWaitCeilingMs);
        struct SAskAgainLater
        {
            ~SAskAgainLater() { CCollectionSaveLock::setAskAfterMs(-1); }
        } askAgainLater;
        bool waited = false;
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, c(), [&] {
            for (CProgressDialog *progress : c()->findChildren<CProgressDialog *>()) {
                if (progress->isHidden())
                    continue;
                watch.stop();
                waited = readFile(file) == before;
                if (cancel)
                    QTest::mouseClick(progress->m_cancelButton, Qt::LeftButton);
                else
                    other.release();
                return;
            }
        });
        watch.start();
        const bool saved = c()->OnSaveDoc();
        other.release();
        QVERIFY(waited);
        QCOMPARE(saved, !cancel);
        QCOMPARE(askedTexts(), QStringList());
        if (cancel) {
            QCOMPARE(readFile(file), before);
            QVERIFY(c()->m_localRes->modified);
            QCOMPARE(c()->m_statusWidget->m_messages.first().text, tr_("Saving canceled"));
        } else {
            QCOMPARE(readBack(file).titles.value(0), QStringLiteral("Window 0"));
            QCOMPARE(readFile(file + ".000"), before);
        }
        QCOMPARE(workFiles(m_dir->path()), QStringList());
    }

    void autoSaveNeverWaitsForAnotherSave_data()
    {
        QTest::addColumn<bool>("whileWriting");
        QTest::newRow("another save runs when it starts") << false;
        QTest::newRow("another save begins while it writes") << true;
    }
    // An auto-save that meets another save of the folder under way (its
    // lock held) never waits, nor shows a window: it skips this round at
    // once with a status line, changes nothing, and saves at the next round
    // once the lock is free.
    void autoSaveNeverWaitsForAnotherSave()
    {
        QFETCH(bool, whileWriting);
        const QString file = path("c.qvd");
        const QByteArray before = openChanged();
        QVERIFY(!before.isEmpty());

        CCollectionSaveLock other(path("b.qvd"));
        g_otherSaveLock = &other;
        g_looksWhileHeld = 0;
        g_otherHolds = false;
        struct sLookCount
        {
            sLookCount() { duSetLockHook(countLooksWhileHeld); }
            ~sLookCount()
            {
                duSetLockHook(nullptr);
                g_otherHolds = false;
            }
        } lookCount;
        if (whileWriting) {
            // The lock file is made here, so that its inode is known before
            // the other save takes the lock.
            QVERIFY(CCollectionSaveLock(path("b.qvd")).acquire(nullptr) == CCollectionSaveLock::kLocked);
            CCollectionWriteTask::setWrittenHook(otherSaveBeginsNow);
        } else {
            QCOMPARE(other.acquire(nullptr), CCollectionSaveLock::kLocked);
            g_otherHolds = true;
        }
        g_saveLockInode = inodeOf(CCollectionSaveLock::lockPath(path("b.qvd")));
        // The other save holds the lock to the end: one look at it, and the
        // auto-save gives up. A save that waited would look again.
        CInfoDlgWin::setScriptedAnswers({});
        c()->OnAutoSave();
        CCollectionWriteTask::setWrittenHook(nullptr);
        g_otherSaveLock = nullptr;
        // Counted no more: the other save ends below.
        const bool otherHeld = g_otherHolds.exchange(false);
        QVERIFY(otherHeld);
        QCOMPARE(g_looksWhileHeld.load(), 1);
        QVERIFY(other.locked());
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(readFile(file), before);
        QVERIFY(c()->m_localRes->modified);
        QCOMPARE(c()->m_statusWidget->m_messages.first().text,
                 tr_("Auto saving...")
                     + tr_("skipped: another program is saving in the collection's folder; "
                           "the next auto-save tries again"));
        QCOMPARE(workFiles(m_dir->path()), QStringList());

        other.release();
        c()->OnAutoSave();
        QCOMPARE(readBack(file).titles.value(0), QStringLiteral("Window 0"));
        QVERIFY(!c()->m_localRes->modified);
        QCOMPARE(c()->m_statusWidget->m_messages.first().text, tr_("Auto saving...") + tr_("done"));
    }

    void saveLockFileFromOutside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to a file elsewhere") << "link";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a pipe") << "pipe";
    }
    // Under the save lock's name stands something else than a plain file:
    // it is never opened (a link is not followed, a pipe not waited on), and
    // the save goes on without the lock, which the status line says once
    // however many saves go on so.
    void saveLockFileFromOutside()
    {
        QFETCH(QString, kind);
        CCollectionSaveLock::forgetNotices();
        const QString file = path("c.qvd");
        const QString lock = CCollectionSaveLock::lockPath(file);
        QCOMPARE(lock, path(".pksave-lock"));
        if (kind == QLatin1String("link")) {
            QVERIFY(writeFile(path("elsewhere"), "elsewhere"));
            QVERIFY(QFile::link(path("elsewhere"), lock));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lock));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
        }
        QVERIFY(!openChanged().isEmpty());
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(readBack(file).titles.value(0), QStringLiteral("Window 0"));
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        if (kind == QLatin1String("link")) {
            QVERIFY(QFileInfo(lock).isSymLink());
            QCOMPARE(readFile(path("elsewhere")), QByteArray("elsewhere"));
        }
        QCOMPARE(askedTexts(), QStringList());
        const QString told = tr_("The save lock %1 is not a plain file: saves go on without it, and another "
                                 "program's save at the same moment is not held off.")
                                 .arg(QDir::toNativeSeparators(lock));
        int said = 0;
        for (const CStatusWidget::stexts &message : qAsConst(c()->m_statusWidget->m_messages))
            said += message.text == told ? 1 : 0;
        QCOMPARE(said, 1);
    }

    void cleanUpReadsTheFileOnDisk_data()
    {
        QTest::addColumn<bool>("replacedAfter");
        QTest::newRow("the saved file stays") << false;
        QTest::newRow("another file takes its place before the clean-up") << true;
    }
    // The clean-up after a save judges by the collection file on disk at that
    // moment, never by what this save wrote there: a file another program
    // (one that takes no save lock) put in place right after the exchange
    // keeps the pictures it names.
    void cleanUpReadsTheFileOnDisk()
    {
        QFETCH(bool, replacedAfter);
        const QString file = path("c.qvd");
        const QString pictures = path("c/");
        writePictureCollection(file, 2, 10, {{1}, {2}});
        for (int id : {1, 2})
            QVERIFY(writeFile(pictures + pictureName(id), "jpg"));
        QVERIFY(open(file));
        c()->m_doc->items.at(1)->values[1].imageList()->images.clear();
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        // The kept previous version still names picture 2.
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));

        if (replacedAfter) {
            writePictureCollection(path("prepared.qvd"), 2, 20, {{1}, {2}});
            g_otherSave = path("prepared.qvd");
            g_otherTarget = file;
            duSetReplaceHook(otherProgramReplacesNow);
        }
        c()->m_localRes->modified = true;
        const bool saved = c()->OnSaveDoc();
        duSetReplaceHook(nullptr);
        QVERIFY(saved);
        QVERIFY(g_otherSave.isEmpty());
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));
        if (!replacedAfter) {
            // No file names it: a save a week later takes it.
            CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + 8 * 24LL * 60 * 60 * 1000);
            c()->m_localRes->modified = true;
            QVERIFY(c()->OnSaveDoc());
            CSystemSources::reset();
        }
        QCOMPARE(QFileInfo::exists(pictures + pictureName(2)), replacedAfter);
        QVERIFY(QFileInfo::exists(pictures + pictureName(1)));
        QCOMPARE(missingPictures(pictures, readBack(file).pictures), QStringList());
    }

    void pictureAddedElsewhereSurvivesSave_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("collection sharing the folder") << "b.other.qvd";
        QTest::newRow("same collection in another program") << "b.qvd";
    }
    // The window has "b.qvd" open and drops picture 2; another program adds
    // a picture (written into the shared folder "b/" at once, named by no
    // file yet) and saves later. The window's saves keep that picture; the
    // one the window dropped stays while the other program uses the folder,
    // and goes with a save a week after no file names it.
    void pictureAddedElsewhereSurvivesSave()
    {
        QFETCH(QString, other);
        const QString pictures = path(QStringLiteral("b/"));
        writePictureCollection(path("b.qvd"), 2, 10, {{1}, {2}});
        writePictureCollection(path("b.other.qvd"), 1, 10, {{1}});
        for (int id : {1, 2})
            QVERIFY(writeFile(pictures + pictureName(id), "jpg"));
        CInfoDlgWin::setScriptedAnswers({});
        QVERIFY(open(path("b.qvd")));

        CCollectionChild program;
        QVERIFY(program.start(path(other), QStringLiteral("Other"), m_dir->path()));
        QVERIFY(program.waitReady());
        const QString added = pictures + program.picture();
        QVERIFY(QFileInfo::exists(added));

        c()->m_doc->items.at(1)->values[1].imageList()->images.clear();
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(added));
        // The previous version still names picture 2.
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(added));
        // No file names picture 2 now, but the other program uses the
        // folder: it may still show it.
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));
        QVERIFY(QFileInfo::exists(pictures + pictureName(1)));
        QCOMPARE(askedTexts(), QStringList());

        // The other program's save names its picture, which is there.
        program.send("save");
        QCOMPARE(program.nextLine(), QByteArray("saved"));
        program.send("quit");
        QVERIFY(program.finish());
        const sRead saved = readBack(path(other));
        QVERIFY(saved.whole);
        QVERIFY(QFileInfo::exists(added));
        QVERIFY(saved.pictures.contains(int(program.picture().mid(3, 8).toUInt(nullptr, 16))));

        // Alone with the folder, the window's save a week later takes
        // picture 2.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));
        CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + 8 * 24LL * 60 * 60 * 1000);
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        CSystemSources::reset();
        QVERIFY(!QFileInfo::exists(pictures + pictureName(2)));
        QVERIFY(QFileInfo::exists(pictures + pictureName(1)));
        for (const QString &file : {path("b.qvd"), path("b.qvd.000"), path(other)})
            QCOMPARE(missingPictures(pictures, readBack(file).pictures), QStringList());
    }

    // A picture this program added and dropped again before saving goes
    // with the save (no file ever named it, but this run made it); a
    // temporary file a stopped save left beside the collection is no
    // collection that would stop the clean-up.
    void cleanUpAfterLeftoversAndUnsavedPictures()
    {
        const QString pictures = path(QStringLiteral("b/"));
        writePictureCollection(path("b.qvd"), 2, 10, {{1}, {2}});
        for (int id : {1, 2})
            QVERIFY(writeFile(pictures + pictureName(id), "jpg"));
        QVERIFY(writeFile(path("b.qvd.Xy12Zw.tmp"), readFile(path("b.qvd")).left(40)));
        QVERIFY(writeFile(path(".b.qvd.1-2-ab12.pkpart"), readFile(path("b.qvd")).left(40)));
        QVERIFY(open(path("b.qvd")));

        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const idNameImg added = c()->m_storage->addImage(&image, QStringLiteral("red"));
        QVERIFY(added.id >= 0);
        const QString addedFile = pictures + pictureName(added.id);
        QVERIFY(QFileInfo::exists(addedFile));
        c()->m_doc->items.at(1)->values[1].imageList()->images.clear();
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(!QFileInfo::exists(addedFile));
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        // Picture 2 was stored by no one here: it goes a week later.
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));
        CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + 8 * 24LL * 60 * 60 * 1000);
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        CSystemSources::reset();
        QVERIFY(!QFileInfo::exists(pictures + pictureName(2)));
        QVERIFY(QFileInfo::exists(pictures + pictureName(1)));
        // The leftovers are not this run's: they stay.
        QVERIFY(QFileInfo::exists(path("b.qvd.Xy12Zw.tmp")));
        QVERIFY(QFileInfo::exists(path(".b.qvd.1-2-ab12.pkpart")));
    }

    void sessionPicturesGoWithALaterSave_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("closed without saving") << false;
        QTest::newRow("killed") << true;
    }
    // Another program stores a picture (written into the folder at once)
    // and ends without a save: closed, or killed. No file ever names that
    // picture; the saves of the collection here keep it for a week from
    // the first that finds it unnamed, then remove it, and keep every
    // picture a file names.
    void sessionPicturesGoWithALaterSave()
    {
        QFETCH(bool, killed);
        const QString pictures = path(QStringLiteral("b/"));
        writePictureCollection(path("b.qvd"), 2, 10, {{1}, {2}});
        for (int id : {1, 2})
            QVERIFY(writeFile(pictures + pictureName(id), "jpg"));
        CCollectionChild program;
        QVERIFY(program.start(path("b.qvd"), QStringLiteral("Other"), m_dir->path()));
        QVERIFY(program.waitReady());
        const QString stored = pictures + program.picture();
        QVERIFY(QFileInfo::exists(stored));
        if (killed) {
            program.kill();
        } else {
            program.send("quit");
            QVERIFY(program.finish());
        }
        // A start in between removes what the program left of its parts;
        // the picture is not among them, and no run's record notes it.
        CPartFile::removeStale();
        QVERIFY(QFileInfo::exists(stored));
        QCOMPARE(recordLinesNaming(CPartFile::recordFolderPath(), stored), QStringList());

        QVERIFY(open(path("b.qvd")));
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        // Not this program's: its week starts now.
        QVERIFY(QFileInfo::exists(stored));
        CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + 8 * 24LL * 60 * 60 * 1000);
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        CSystemSources::reset();
        QVERIFY(!QFileInfo::exists(stored));
        for (int id : {1, 2})
            QVERIFY(QFileInfo::exists(pictures + pictureName(id)));
        QCOMPARE(readBack(path("b.qvd")).pictures, QSet<int>({1, 2}));
    }

    // Another program's save stops dead once its file is in place, before
    // its clean-up: picture 3, which only the version before the one it
    // replaced named, is named by no file then. The saves here remove it a
    // week after the first that finds it so; the other program's saved
    // picture stays.
    void pictureAStoppedCleanUpLeftGoesLater()
    {
        const QString pictures = path(QStringLiteral("b/"));
        writePictureCollection(path("b.qvd"), 1, 10, {{1}});
        writePictureCollection(path("b.qvd.000"), 1, 10, {{1, 3}});
        for (int id : {1, 3})
            QVERIFY(writeFile(pictures + pictureName(id), "jpg"));
        CCollectionChild program;
        QVERIFY(program.start(path("b.qvd"), QStringLiteral("Other"), m_dir->path()));
        QVERIFY(program.waitReady());
        program.send("save-stopped");
        QCOMPARE(program.nextLine(), QByteArray("stopped"));
        program.kill();
        const sRead saved = readBack(path("b.qvd"));
        QCOMPARE(markOf(saved.titles), QStringLiteral("Other"));
        QVERIFY(QFileInfo::exists(pictures + pictureName(3)));

        QVERIFY(open(path("b.qvd")));
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        // Its week starts with that save.
        QVERIFY(QFileInfo::exists(pictures + pictureName(3)));
        CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + 8 * 24LL * 60 * 60 * 1000);
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        CSystemSources::reset();
        QVERIFY(!QFileInfo::exists(pictures + pictureName(3)));
        for (int id : saved.pictures)
            QVERIFY2(QFileInfo::exists(pictures + pictureName(id)), qPrintable(pictureName(id)));
        QVERIFY(QFileInfo::exists(pictures + program.picture()));
    }

    // A picture a live program stored stays, even when a gone run noted the
    // same name (it chose the name first but another wrote it, or was about
    // to delete a file of that name); once that program has ended without
    // naming it in a save, a save a week later removes it.
    void livePicturesStayWhateverGoneRunsNoted()
    {
        const QString pictures = path(QStringLiteral("b/"));
        writePictureCollection(path("b.qvd"), 1, 10, {{1}});
        QVERIFY(writeFile(pictures + pictureName(1), "jpg"));
        QVERIFY(open(path("b.qvd")));
        CCollectionChild program;
        QVERIFY(program.start(path("b.qvd"), QStringLiteral("Other"), m_dir->path()));
        QVERIFY(program.waitReady());
        const QString stored = pictures + program.picture();
        QVERIFY(!writeRunRecord(CPartFile::recordFolderPath(), ERecordOf::EarlierBoot,
                                {QStringLiteral("file ") + stored})
                     .isEmpty());

        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(stored));

        program.send("quit");
        QVERIFY(program.finish());
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(stored));
        CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + 8 * 24LL * 60 * 60 * 1000);
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        CSystemSources::reset();
        QVERIFY(!QFileInfo::exists(stored));
        QVERIFY(QFileInfo::exists(pictures + pictureName(1)));
    }

    // Another program runs in a process-id namespace of its own (a
    // sandboxed or container start of this host, sharing the home and the
    // documents folder): its process id means nothing here. What it has at
    // work beside the collection (an export's part, a save's temporary
    // file) stays through a start here, which looks through the shared
    // records and by name beside the known collections; a save here keeps
    // the picture it stored, and its own save then says "saved" with every
    // picture there. Once it has ended, the next start removes its parts.
    void runInItsOwnPidSpaceKeepsItsFiles()
    {
        if (!CCollectionChild::canUseOwnPidSpace())
            QSKIP("this machine gives a test no process-id namespace of its own (unshare --pid)");
        const QString pictures = path(QStringLiteral("b/"));
        writePictureCollection(path("b.qvd"), 2, 10, {{1}, {2}});
        for (int id : {1, 2})
            QVERIFY(writeFile(pictures + pictureName(id), "jpg"));
        CCollectionChild program;
        QVERIFY(program.start(path("b.qvd"), QStringLiteral("Other"), m_dir->path(), QString(), true));
        QVERIFY(program.waitReady());
        const QString stored = pictures + program.picture();
        QVERIFY(QFileInfo::exists(stored));
        program.send("parts");
        const QList<QByteArray> said = program.nextLine().split(' ');
        QCOMPARE(said.size(), 3);
        QCOMPARE(said.at(0), QByteArray("parts"));
        const QStringList parts = {path(QString::fromUtf8(said.at(1))), path(QString::fromUtf8(said.at(2)))};
        for (const QString &part : parts)
            QVERIFY2(QFileInfo::exists(part), qPrintable(part));

        // A start here, the collection known to it.
        c()->m_settings->addDatabase(path("b.qvd"), true);
        newWindow();
        QVERIFY(c()->m_settings->knownCollections.contains(path("b.qvd")));
        for (const QString &part : parts)
            QVERIFY2(QFileInfo::exists(part), qPrintable(part));

        // A save here: the collection is open elsewhere, opened anyway.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QVERIFY(open(path("b.qvd")));
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(stored));

        program.send("save");
        QCOMPARE(program.nextLine(), QByteArray("saved"));
        const sRead saved = readBack(path("b.qvd"));
        QVERIFY(saved.whole);
        QVERIFY(saved.pictures.contains(int(program.picture().mid(3, 8).toUInt(nullptr, 16))));
        QCOMPARE(missingPictures(pictures, saved.pictures), QStringList());
        for (const QString &part : parts)
            QVERIFY2(QFileInfo::exists(part), qPrintable(part));

        program.send("quit");
        QVERIFY(program.finish());
        newWindow();
        for (const QString &part : parts)
            QVERIFY2(!QFileInfo::exists(part), qPrintable(part));
        QCOMPARE(missingPictures(pictures, readBack(path("b.qvd")).pictures), QStringList());
    }

    // Two programs started together on one home folder, each in a
    // process-id namespace of its own: both are process 1 there, and they
    // started in the same clock tick. Each run's token is its own all the
    // same, so that once one has ended the other is not judged gone: a
    // start here leaves its parts alone.
    void runsStartedTogetherHaveTokensOfTheirOwn()
    {
        if (!CCollectionChild::canUseOwnPidSpace())
            QSKIP("this machine gives a test no process-id namespace of its own (unshare --pid)");
        writePictureCollection(path("b.qvd"), 2, 10, {{1}, {2}});
        qputenv("PK_TEST_CHILD_START", "4242");
        CCollectionChild first;
        CCollectionChild second;
        const bool started = first.start(path("b.qvd"), QString(), m_dir->path(), QString(), true)
                             && second.start(path("b.qvd"), QString(), m_dir->path(), QString(), true);
        qunsetenv("PK_TEST_CHILD_START");
        QVERIFY(started);
        QVERIFY(first.waitReady());
        QVERIFY(second.waitReady());
        QString tokens[2];
        CCollectionChild *programs[2] = {&first, &second};
        for (int i = 0; i < 2; ++i) {
            programs[i]->send("token");
            const QByteArray said = programs[i]->nextLine();
            QVERIFY2(said.startsWith("token 1-4242-"), said.constData());
            tokens[i] = QString::fromUtf8(said.mid(6));
            QVERIFY(CRunRecord::isMarkedToken(tokens[i]));
        }
        QVERIFY2(tokens[0] != tokens[1], qPrintable(tokens[0]));
        second.send("parts");
        const QList<QByteArray> said = second.nextLine().split(' ');
        QCOMPARE(said.size(), 3);
        const QStringList parts = {path(QString::fromUtf8(said.at(1))), path(QString::fromUtf8(said.at(2)))};

        first.send("quit");
        QVERIFY(first.finish());
        QVERIFY(CPartFile::isRunGone(tokens[0]));
        QVERIFY(!CPartFile::isRunGone(tokens[1]));
        c()->m_settings->addDatabase(path("b.qvd"), true);
        newWindow();
        for (const QString &part : parts)
            QVERIFY2(QFileInfo::exists(part), qPrintable(part));

        second.send("quit");
        QVERIFY(second.finish());
        QVERIFY(CPartFile::isRunGone(tokens[1]));
        newWindow();
        for (const QString &part : parts)
            QVERIFY2(!QFileInfo::exists(part), qPrintable(part));
    }

    void keepStepLeavesNoWorkFile_data()
    {
        QTest::addColumn<QString>("before"); // what has the previous version's name
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("an older version") << "older";
        QTest::newRow("the collection itself (another save kept it a moment ago)") << "same";
        QTest::newRow("a link elsewhere") << "link";
    }
    // The exchange keeps the previous version under a name of its own first:
    // whatever had the ".000" name, the collection's old version ends there,
    // the new one under the collection's name, and no work file stays.
    void keepStepLeavesNoWorkFile()
    {
        QFETCH(QString, before);
        const QString file = path("c.qvd");
        QVERIFY(writeFile(file, "old"));
        QVERIFY(writeFile(path("elsewhere"), "elsewhere"));
        if (before == QLatin1String("older"))
            QVERIFY(writeFile(file + ".000", "older"));
        else if (before == QLatin1String("same"))
            QVERIFY(::link(QFile::encodeName(file).constData(),
                           QFile::encodeName(file + ".000").constData()) == 0);
        else if (before == QLatin1String("link"))
            QVERIFY(QFile::link(path("elsewhere"), file + ".000"));
        QFile temporary;
        QVERIFY(duOpenTemporaryBeside(temporary, file));
        QVERIFY(duIsWorkFileName(QFileInfo(temporary.fileName()).fileName()));
        QVERIFY(temporary.write("new") == 3);
        temporary.close();

        QVERIFY(duKeepAndReplace(temporary.fileName(), file, file + ".000"));
        QCOMPARE(readFile(file), QByteArray("new"));
        QCOMPARE(readFile(file + ".000"), QByteArray("old"));
        QVERIFY(!QFileInfo(file + ".000").isSymLink());
        QCOMPARE(readFile(path("elsewhere")), QByteArray("elsewhere"));
        QCOMPARE(workFiles(m_dir->path()), QStringList());
        QVERIFY(!duIsWorkFileName(QStringLiteral("c.qvd.tmp")));
        QVERIFY(!duIsWorkFileName(QStringLiteral("c.other.qvd")));
    }

    void bytesAfterTheEndAreDamage_data()
    {
        QTest::addColumn<int>("tail");
        QTest::newRow("one byte") << 1;
        QTest::newRow("the last 10 KB of another save") << 10240;
    }
    // One save's collection with the tail of another's stuck on its end is
    // refused as damaged, and the open collection stays as it was.
    void bytesAfterTheEndAreDamage()
    {
        QFETCH(int, tail);
        writePictureCollection(path("a.qvd"), 3, 10);
        QVERIFY(open(path("a.qvd")));
        writePictureCollection(path("b.qvd"), 40, 300);
        const QByteArray other = readFile(path("b.qvd"));
        QVERIFY(other.size() > tail);
        QVERIFY(writeFile(path("joined.qvd"), readFile(path("a.qvd")) + other.right(tail)));

        QVERIFY(!readBack(path("joined.qvd")).whole);
        QVERIFY(readBack(path("a.qvd")).whole);
        QVERIFY(!open(path("joined.qvd")));
        QCOMPARE(askedTexts(), QStringList({"Error: The collection database is damaged!"}));
        QCOMPARE(c()->m_loadedFileName, QStringLiteral("a.qvd"));
        QCOMPARE(c()->m_doc->items.size(), 3);
    }

    // The shipped sample collection reads whole by the stricter end check
    // and saves back whole.
    void shippedSampleOpensAndSaves()
    {
        const QString source = pkTestDataFolder() + QStringLiteral("samples/");
        const QString docs = path(QStringLiteral("docs/"));
        QVERIFY(QDir().mkpath(docs + QStringLiteral("Classic Books")));
        QVERIFY(QFile::copy(source + QStringLiteral("Classic Books.qvd"),
                            docs + QStringLiteral("Classic Books.qvd")));
        for (const QString &name : QDir(source + QStringLiteral("Classic Books")).entryList(QDir::Files))
            QVERIFY(QFile::copy(source + QStringLiteral("Classic Books/") + name,
                                docs + QStringLiteral("Classic Books/") + name));
        const QStringList picturesBefore = QDir(docs + QStringLiteral("Classic Books")).entryList(QDir::Files);
        QVERIFY(open(docs + QStringLiteral("Classic Books.qvd")));
        const int items = c()->m_doc->items.size();
        QVERIFY(items > 0);
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(askedTexts(), QStringList());
        QVERIFY(open(docs + QStringLiteral("Classic Books.qvd")));
        QCOMPARE(c()->m_doc->items.size(), items);
        QCOMPARE(QDir(docs + QStringLiteral("Classic Books")).entryList(QDir::Files), picturesBefore);
        QCOMPARE(workFiles(docs), QStringList());
    }

    // A save that fails on a full disk leaves the collection file as it was,
    // the changes marked, and no partial temporary file taking the space.
    void fullDiskSaveRemovesItsTemporaryFile()
    {
        CSmallDisk disk(path(QStringLiteral("small")), 512);
        PK_SMALL_DISK_OR_SKIP(disk);
        const QString file = disk.path() + QStringLiteral("/c.qvd");
        writePictureCollection(file, 3, 10);
        QVERIFY(open(file));
        const QByteArray before = readFile(file);
        for (CDataFile::slinedata *item : c()->m_doc->items)
            *item->values[2].text() = QString(4000, QLatin1Char('x'));
        QVERIFY(disk.fill());
        c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});

        QVERIFY(!c()->OnSaveDoc());
        QCOMPARE(askedTexts(), QStringList({"Error: Can't save DB!\r\nThere is no room left on the disk."}));
        QVERIFY(c()->m_localRes->modified);
        QCOMPARE(readFile(file), before);
        QCOMPARE(workFiles(disk.path()), QStringList());
    }
};

PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestConcurrentSave)

#include "tst_concurrentsave.moc"
