// The week a picture no collection file names waits before a save's
// clean-up lets it go, by the running account's note of when that very file
// was first found unnamed and by the file's own change time: the note's form
// and what makes it count for nothing (another account's, a second name,
// writable by others, damaged, of an earlier form, too long, dated ahead,
// for another file under the number or a file changed since), the week
// played through the clock's seam in the main window, no save that takes an
// unnamed picture at once, a hard-link snapshot of the picture folder, and
// files another account planted beside a collection, met by a program of
// its owner.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "collection/collectionpaths.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "collection/unnamedpictures.h"
#include "collectionfiles.h"
#include "hangguard.h"
#include "heldlockfile.h"
#include "collectionwindowcase.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/vuzerized.h"
#include "otheraccount.h"
#include "picturecollection.h"
#include "platform/systemsources.h"
#include "testenv.h"

namespace {

const int kItems = 4;
const qint64 kDayMs = 24LL * 60 * 60 * 1000;
const qint64 kWeekMs = CUnnamedPictures::kWaitMs;

// A collection of kItems items where item i names picture i + 1, with those
// pictures in its folder, and pictures no file names: unnamed.
void writeCollection(const QString &file, const QList<int> &unnamed)
{
    const QString pictures = QFileInfo(file).absolutePath() + QLatin1Char('/') + QFileInfo(file).baseName() + QLatin1Char('/');
    QList<QList<int>> named;
    for (int i = 0; i < kItems; ++i) {
        named << QList<int>({i + 1});
        QVERIFY(writeFile(pictures + pictureName(i + 1), "jpg"));
    }
    for (int id : unnamed)
        QVERIFY(writeFile(pictures + pictureName(id), "unnamed"));
    writePictureCollection(file, kItems, 10, named);
}

// The picture files of folder, sorted.
QStringList picturesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("img*.jpg")}, QDir::Files, QDir::Name);
}

QStringList names(const QList<int> &ids)
{
    QStringList listed;
    for (int id : ids)
        listed << pictureName(id);
    listed.sort();
    return listed;
}

// A note's entries for ids, each first found unnamed at the time given, for
// files that are no picture of the folder (device 1, inode the id).
CUnnamedPictures::Entries noted(const QHash<int, qint64> &since)
{
    CUnnamedPictures::Entries entries;
    for (auto it = since.cbegin(); it != since.cend(); ++it) {
        CUnnamedPictures::SEntry entry;
        entry.device = 1;
        entry.inode = quint64(it.key());
        entry.since = it.value();
        entries.insert(it.key(), entry);
    }
    return entries;
}

// The entries of the pictures of folder, each first found unnamed at the
// time given.
CUnnamedPictures::Entries notedFiles(const QString &folder, const QHash<int, qint64> &since)
{
    CUnnamedPictures::Entries entries;
    for (auto it = since.cbegin(); it != since.cend(); ++it) {
        CUnnamedPictures::SEntry entry;
        if (CUnnamedPictures::entryOf(folder, pictureName(it.key()), it.value(), entry))
            entries.insert(it.key(), entry);
    }
    return entries;
}

struct stat statOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// What every file below folder holds, by name (links as their target).
QHash<QString, QByteArray> contentsBelow(const QString &folder)
{
    QHash<QString, QByteArray> contents;
    for (const QString &name : fileTree(folder)) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        contents.insert(name, info.isSymLink() ? info.symLinkTarget().toUtf8() : readFile(info.filePath()));
    }
    return contents;
}

} // namespace

class TestUnnamedPictures : public QObject, public CCollectionWindowCase
{
    Q_OBJECT

    QString pictures() const { return path(QStringLiteral("c/")); }
    QString notePath() const { return pictures() + CUnnamedPictures::fileName(); }

    bool saveWindow()
    {
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c()->m_localRes->modified = true;
        return c()->OnSaveDoc();
    }

    // The note as the clean-up reads it at the clock's time.
    CUnnamedPictures::SNote note() const
    {
        return CUnnamedPictures::read(pictures(), 100, CSystemSources::currentMSecsSinceEpoch());
    }

    // Whether the note is this account's own plain file of one name that
    // no one else may write, saying exactly since.
    QString noteFault(const QHash<int, qint64> &since) const
    {
        const struct stat st = statOf(notePath());
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1 || (st.st_mode & 077) != 0)
            return QStringLiteral("the note is not this account's private file of one name");
        const CUnnamedPictures::SNote read = note();
        if (!read.trusted)
            return QStringLiteral("the note does not count");
        if (read.entries != notedFiles(pictures(), since))
            return QStringLiteral("the note names %1 pictures").arg(read.entries.size());
        return QString();
    }

private slots:
    void init() { QVERIFY(startEach()); }
    void cleanup()
    {
        endEach();
        CSystemSources::reset();
    }

    // What the program writes reads back, and only that: any other form,
    // or more lines than the folder's listing allows, is no note; a note
    // cut short by a stop is no note either.
    void noteForm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("counts");
        const QByteArray header("unnamed-since 2\n");
        const QByteArray file(" 0000000000000801 0000000000001234 0000000000000300");
        const QByteArray line("img0000002a.jpg" + file + " 0000000000000400\n");
        QTest::newRow("as written") << header + line << true;
        QTest::newRow("nothing noted") << header << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("the earlier form") << QByteArray("unnamed-since 1\nimg0000002a.jpg 0000000000000400\n")
                                          << false;
        QTest::newRow("another header") << "unnamed-since 3\n" + line << false;
        QTest::newRow("capital digits") << header + "img0000002A.jpg" + file + " 0000000000000400\n" << false;
        QTest::newRow("a value cut short") << header + "img0000002a.jpg" + file + " 000000000000400\n" << false;
        QTest::newRow("cut short") << header + line.left(line.size() - 1) << false;
        QTest::newRow("a picture twice") << header + line + line << false;
        QTest::newRow("not a picture") << header + "notes00002a.jpg" + file + " 0000000000000400\n" << false;
        QTest::newRow("junk after it") << header + line + "junk\n" << false;
        QTest::newRow("a number above the last") << header + "img80000000.jpg" + file + " 0000000000000400\n"
                                                 << false;
        QByteArray many = header;
        for (int i = 0; i < 100 + CUnnamedPictures::kNotedSinceListing + 1; ++i)
            many += QStringLiteral("img%1.jpg").arg(i + 1, 8, 16, QLatin1Char('0')).toLatin1() + file
                    + " 0000000000000400\n";
        QTest::newRow("longer than the listing allows") << many << false;
    }
    void noteForm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, counts);
        QVERIFY(QDir().mkpath(pictures()));
        QVERIFY(writeFile(notePath(), bytes));
        QVERIFY(QFile::setPermissions(notePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const CUnnamedPictures::SNote read = CUnnamedPictures::read(pictures(), 100, 0x400);
        QVERIFY(read.present);
        QCOMPARE(read.trusted, counts);
        if (counts)
            QCOMPARE(CUnnamedPictures::format(read.entries), bytes);
        else
            QVERIFY(read.entries.isEmpty());
        // A date after now: no date of the note counts.
        if (counts && !read.entries.isEmpty())
            QVERIFY(!CUnnamedPictures::read(pictures(), 100, 0x3ff).trusted);
    }

    void foreignNote_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another account's") << "other account";
        QTest::newRow("a second name of it") << "two links";
        QTest::newRow("others may write it") << "writable";
        QTest::newRow("a link to a note") << "link";
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a folder") << "folder";
    }
    // A note that is not this account's own plain file of one name, which
    // no one else may write, says nothing (a pipe is not waited on), and the
    // note written in its place is a new file put under the name: the file
    // another name stands for stays as it was.
    void foreignNote()
    {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(pictures()));
        const QByteArray bytes = CUnnamedPictures::format(noted({{7, 0x400}}));
        const QString elsewhere = path(QStringLiteral("elsewhere"));
        if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(notePath()).constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(notePath()));
        } else if (kind == QLatin1String("link")) {
            QVERIFY(writeFile(elsewhere, bytes));
            QVERIFY(QFile::setPermissions(elsewhere, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QVERIFY(QFile::link(elsewhere, notePath()));
        } else {
            QVERIFY(writeFile(notePath(), bytes));
            QVERIFY(QFile::setPermissions(notePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            if (kind == QLatin1String("other account")) {
                PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
                QCOMPARE(::chown(QFile::encodeName(notePath()).constData(), COtherAccount::kUid, COtherAccount::kUid), 0);
            } else if (kind == QLatin1String("two links"))
                QCOMPARE(::link(QFile::encodeName(notePath()).constData(), QFile::encodeName(elsewhere).constData()), 0);
            else
                QCOMPARE(::chmod(QFile::encodeName(notePath()).constData(), 0622), 0);
        }
        const CUnnamedPictures::SNote read = CUnnamedPictures::read(pictures(), 100, 0x400);
        QVERIFY(read.present);
        QVERIFY(!read.trusted);
        QVERIFY(read.entries.isEmpty());

        QVERIFY(writeFile(pictures() + pictureName(7), "7"));
        QVERIFY(writeFile(pictures() + pictureName(9), "9"));
        const QHash<int, qint64> since({{7, 0x500}, {9, 0x500}});
        const bool written = CUnnamedPictures::write(pictures(), notedFiles(pictures(), since), read);
        if (kind == QLatin1String("folder")) {
            // A folder is not replaced: the pictures wait longer.
            QVERIFY(!written);
            QVERIFY(QFileInfo(notePath()).isDir());
            return;
        }
        QVERIFY(written);
        QCOMPARE(noteFault(since), QString());
        if (kind == QLatin1String("link") || kind == QLatin1String("two links"))
            QCOMPARE(readFile(elsewhere), bytes);
    }

    // The note changes only when what it says does, and goes when it names
    // nothing; another account's file under its name stays.
    void noteWrittenOnlyWhenItChanges()
    {
        QVERIFY(QDir().mkpath(pictures()));
        const CUnnamedPictures::Entries since = noted({{3, 0x100}});
        QVERIFY(CUnnamedPictures::write(pictures(), since, CUnnamedPictures::SNote()));
        const struct stat first = statOf(notePath());
        CUnnamedPictures::SNote read = CUnnamedPictures::read(pictures(), 10, 0x100);
        QVERIFY(read.trusted);
        QVERIFY(CUnnamedPictures::write(pictures(), since, read));
        QCOMPARE(statOf(notePath()).st_ino, first.st_ino);
        QVERIFY(CUnnamedPictures::write(pictures(), {}, read));
        QVERIFY(!QFileInfo::exists(notePath()));

        // Another account's note: this account's clean-up leaves it alone.
        PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
        QVERIFY(writeFile(notePath(), "theirs"));
        QCOMPARE(::chown(QFile::encodeName(notePath()).constData(), COtherAccount::kUid, COtherAccount::kUid), 0);
        read = CUnnamedPictures::read(pictures(), 10, 0x100);
        QVERIFY(read.present && !read.trusted);
        QVERIFY(CUnnamedPictures::write(pictures(), {}, read));
        QCOMPARE(readFile(notePath()), QByteArray("theirs"));
    }

    // A picture no file names goes once it has gone unnamed for a week by
    // the note, not a moment before: the week played through the clock,
    // whether or not another program holds the lock of a collection
    // sharing the picture folder. A picture named again leaves the note;
    // one dropped later waits its own week.
    void aWeekUnnamedByTheClock_data()
    {
        QTest::addColumn<bool>("otherProgram");
        QTest::newRow("alone") << false;
        QTest::newRow("beside another program") << true;
    }
    void aWeekUnnamedByTheClock()
    {
        QFETCH(bool, otherProgram);
        writeCollection(path(QStringLiteral("c.qvd")), {11, 12});
        // The pictures' files are older than the clock's first day.
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        CSystemSources::setFixedTime(t0);
        std::unique_ptr<CHeldLockFile> other;
        if (otherProgram) {
            other.reset(new CHeldLockFile(path(QStringLiteral(".~lock.c.other.qvd#"))));
            QVERIFY(other->held());
        }
        QVERIFY(open(path(QStringLiteral("c.qvd"))));

        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11, 12}));
        QCOMPARE(noteFault({{11, t0}, {12, t0}}), QString());

        // Day 3: picture 12 is named again (item 0 takes it), item 3 drops
        // picture 4: saved twice, so that the kept previous version no
        // longer names it either.
        CSystemSources::setFixedTime(t0 + 3 * kDayMs);
        c()->m_doc->items[0]->values[1].imageList()->images.append(idNameImg(12, QStringLiteral("again")));
        c()->m_doc->items[3]->values[1].imageList()->images.clear();
        QVERIFY(saveWindow());
        QVERIFY(saveWindow());
        QCOMPARE(noteFault({{11, t0}, {4, t0 + 3 * kDayMs}}), QString());

        CSystemSources::setFixedTime(t0 + 6 * kDayMs);
        QVERIFY(saveWindow());
        CSystemSources::setFixedTime(t0 + kWeekMs - 1);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11, 12}));

        CSystemSources::setFixedTime(t0 + kWeekMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 12}));
        QCOMPARE(noteFault({{4, t0 + 3 * kDayMs}}), QString());

        CSystemSources::setFixedTime(t0 + 3 * kDayMs + kWeekMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 12}));
        QVERIFY(!QFileInfo::exists(notePath()));
        QCOMPARE(missingPictures(pictures(), readBack(path(QStringLiteral("c.qvd"))).pictures), QStringList());
        QCOMPARE(askedTexts(), QStringList());
    }

    void noteThatDoesNotCount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("counts");
        QTest::newRow("this account's note (the control)") << "own" << true;
        QTest::newRow("another account's") << "other account" << false;
        QTest::newRow("two links") << "two links" << false;
        QTest::newRow("writable by others") << "writable" << false;
        QTest::newRow("damaged") << "damaged" << false;
        QTest::newRow("dated in the future") << "future" << false;
        QTest::newRow("the earlier form, by number only") << "earlier form" << false;
        QTest::newRow("another file under the number") << "another file" << false;
        QTest::newRow("the file changed since") << "changed" << false;
    }
    // A note that says picture 11 went unnamed eight days ago takes it at
    // the window's next save, but only when it is this account's note in
    // good order and its entry is for the very file under the name: any
    // other (another account's, a second name of it, writable by others,
    // damaged, of the earlier form keyed by the number alone, one that also
    // names a date after now, one noted for another file that had the
    // number, as when the note of numbers was removed and the number given
    // again, or for the file before it was changed) starts the week now,
    // and the note written then takes it a week later. The clock stands
    // eight days after the files were made.
    void noteThatDoesNotCount()
    {
        QFETCH(QString, kind);
        QFETCH(bool, counts);
        writeCollection(path(QStringLiteral("c.qvd")), {11});
        const QString picture = pictures() + pictureName(11);
        if (kind == QLatin1String("another file")) {
            // Noted, removed, and the number given again to a new file.
            QVERIFY(writeFile(pictures() + QStringLiteral("noted.jpg"), "noted"));
        }
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch() + 8 * kDayMs;
        CSystemSources::setFixedTime(t0);
        CUnnamedPictures::Entries said;
        CUnnamedPictures::SEntry entry;
        QVERIFY(CUnnamedPictures::entryOf(pictures(), kind == QLatin1String("another file") ? QStringLiteral("noted.jpg")
                                                                                              : pictureName(11),
                                          t0 - 8 * kDayMs, entry));
        said.insert(11, entry);
        if (kind == QLatin1String("future")) {
            entry.since = t0 + kDayMs;
            said.insert(12, entry);
        }
        QByteArray bytes = CUnnamedPictures::format(said);
        if (kind == QLatin1String("damaged"))
            bytes.chop(1);
        if (kind == QLatin1String("earlier form"))
            bytes = "unnamed-since 1\n" + QStringLiteral("%1 %2\n").arg(pictureName(11)).arg(t0 - 8 * kDayMs, 16, 16, QLatin1Char('0')).toLatin1();
        if (kind == QLatin1String("changed")) {
            // Touched after it was noted: its change time moves on.
            QCOMPARE(::chmod(QFile::encodeName(picture).constData(), 0640), 0);
        }
        QVERIFY(writeFile(notePath(), bytes));
        QCOMPARE(::chmod(QFile::encodeName(notePath()).constData(), kind == QLatin1String("writable") ? 0666 : 0600), 0);
        const QString elsewhere = path(QStringLiteral("snapshot-note"));
        if (kind == QLatin1String("other account")) {
            PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
            QCOMPARE(::chown(QFile::encodeName(notePath()).constData(), COtherAccount::kUid, COtherAccount::kUid), 0);
        }
        if (kind == QLatin1String("two links"))
            QCOMPARE(::link(QFile::encodeName(notePath()).constData(), QFile::encodeName(elsewhere).constData()), 0);
        CHeldLockFile other(path(QStringLiteral(".~lock.c.other.qvd#")));
        QVERIFY(other.held());
        QVERIFY(open(path(QStringLiteral("c.qvd"))));

        QVERIFY(saveWindow());
        if (counts) {
            QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4}));
            QVERIFY(!QFileInfo::exists(notePath()));
            return;
        }
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11}));
        QCOMPARE(noteFault({{11, t0}}), QString());
        if (kind == QLatin1String("two links"))
            QCOMPARE(readFile(elsewhere), bytes);
        CSystemSources::setFixedTime(t0 + kWeekMs - 1);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11}));
        CSystemSources::setFixedTime(t0 + kWeekMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4}));
        QCOMPARE(askedTexts(), QStringList());
    }

    // The file's own change time counts beside the note: a picture made (or
    // changed) a moment ago stays a week from then, however old the note's
    // entry for it and however far the clock went on before its file was
    // made (a clock set back since restarts its week too).
    void fileChangedLaterWaitsItsOwnWeek()
    {
        writeCollection(path(QStringLiteral("c.qvd")), {11});
        const qint64 made = QDateTime::currentMSecsSinceEpoch();
        // The clock stood a week ahead when the note was written...
        CSystemSources::setFixedTime(made + kWeekMs);
        CUnnamedPictures::SEntry entry;
        QVERIFY(CUnnamedPictures::entryOf(pictures(), pictureName(11), made - kWeekMs, entry));
        QVERIFY(CUnnamedPictures::write(pictures(), {{11, entry}}, CUnnamedPictures::SNote()));
        // ...and the file changed after that.
        QCOMPARE(::chmod(QFile::encodeName(pictures() + pictureName(11)).constData(), 0640), 0);
        QVERIFY(open(path(QStringLiteral("c.qvd"))));
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11}));
        // Back to today: the note is dated ahead and counts for nothing.
        CSystemSources::setFixedTime(made);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11}));
        QCOMPARE(noteFault({{11, made}}), QString());
        CSystemSources::setFixedTime(made + kWeekMs + kDayMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4}));
    }

    // A save that no other program is near takes no picture at once that
    // this program did not store: every picture no collection file names
    // waits its week, and none that one names goes (the kept previous
    // version, another collection sharing the folder, a save's temporary
    // file written whole). What is no picture stays.
    void noSaveTakesAnUnnamedPictureAtOnce()
    {
        writeCollection(path(QStringLiteral("c.qvd")), {11, 12, 13, 14, 15});
        writePictureCollection(path(QStringLiteral("c.other.qvd")), 1, 10, {{12}});
        writePictureCollection(path(QStringLiteral("c.qvd.tmp")), 1, 10, {{15}});
        QVERIFY(writeFile(pictures() + QStringLiteral("notes.txt"), "mine"));
        QVERIFY(writeFile(pictures() + QStringLiteral(".hidden"), "mine"));
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        CSystemSources::setFixedTime(t0);
        QVERIFY(CUnnamedPictures::write(pictures(), notedFiles(pictures(), {{11, t0}, {13, t0}}),
                                        CUnnamedPictures::SNote()));
        QVERIFY(open(path(QStringLiteral("c.qvd"))));
        // Item 1's picture goes from the collection: the previous version
        // still names it.
        c()->m_doc->items[1]->values[1].imageList()->images.clear();
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11, 12, 13, 14, 15}));
        QCOMPARE(noteFault({{11, t0}, {13, t0}, {14, t0}}), QString());
        CSystemSources::setFixedTime(t0 + kDayMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11, 12, 13, 14, 15}));
        QCOMPARE(noteFault({{2, t0 + kDayMs}, {11, t0}, {13, t0}, {14, t0}}), QString());
        CSystemSources::setFixedTime(t0 + kWeekMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 12, 15}));
        QCOMPARE(noteFault({{2, t0 + kDayMs}}), QString());
        QVERIFY(QFileInfo::exists(pictures() + QStringLiteral("notes.txt")));
        QVERIFY(QFileInfo::exists(pictures() + QStringLiteral(".hidden")));
        CSystemSources::setFixedTime(t0 + kDayMs + kWeekMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 3, 4, 12, 15}));
        QCOMPARE(askedTexts(), QStringList());
    }

    void oddFileBesideTheCollection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("a pipe named as a sibling collection") << "c.z.qvd" << "pipe" << false;
        QTest::newRow("a pipe named as a kept version") << "c.other.qvd.000" << "pipe" << false;
        QTest::newRow("a pipe under a name that may start as one") << "c.qvd.x" << "pipe" << false;
        QTest::newRow("a link to a collection naming the picture") << "c.other.qvd" << "link" << true;
    }
    // Something other than a plain file beside the collection under a
    // sibling collection's name: a pipe is no collection (the save's
    // clean-up neither waits on it nor counts it, and the unnamed picture
    // goes after its week); a link may stand for one and keeps every
    // picture.
    void oddFileBesideTheCollection()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, keeps);
        writeCollection(path(QStringLiteral("c.qvd")), {11});
        if (kind == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path(name)).constData(), 0644), 0);
        } else {
            writePictureCollection(path(QStringLiteral("elsewhere.qvd")), 1, 10, {{11}});
            QVERIFY(QFile::link(path(QStringLiteral("elsewhere.qvd")), path(name)));
        }
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        CSystemSources::setFixedTime(t0);
        QVERIFY(open(path(QStringLiteral("c.qvd"))));
        {
            CHangGuard guard(QStringLiteral("a save beside ") + name);
            QVERIFY(saveWindow());
        }
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11}));
        CSystemSources::setFixedTime(t0 + kWeekMs);
        {
            CHangGuard guard(QStringLiteral("a save a week later beside ") + name);
            QVERIFY(saveWindow());
        }
        QCOMPARE(picturesIn(pictures()), keeps ? names({1, 2, 3, 4, 11}) : names({1, 2, 3, 4}));
        QCOMPARE(askedTexts(), QStringList());
    }

    // The one picture a save takes at once: one this program stored that
    // no saved version named, while its name still stands for the file it
    // stored. One whose name stands for another file by now (removed and
    // made again by someone else) waits its week.
    void storedAndNeverSavedGoesAtOnce()
    {
        writeCollection(path(QStringLiteral("c.qvd")), {});
        QVERIFY(open(path(QStringLiteral("c.qvd"))));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const idNameImg kept = c()->m_storage->addImage(&image, QStringLiteral("kept.jpg"));
        const idNameImg replaced = c()->m_storage->addImage(&image, QStringLiteral("replaced.jpg"));
        QVERIFY(kept.id > 0 && replaced.id > 0);
        const QString other = pictures() + pictureName(replaced.id);
        QVERIFY(QFile::remove(other));
        QVERIFY(writeFile(other, "someone else's"));
        QVERIFY(saveWindow());
        QVERIFY(!QFileInfo::exists(pictures() + pictureName(kept.id)));
        QCOMPARE(readFile(other), QByteArray("someone else's"));
        QCOMPARE(askedTexts(), QStringList());
    }

    // A hard-link snapshot of the picture folder ("cp -al", as snapshot
    // backups take) changes nothing the saves do to the folder, and the
    // saves change nothing in the snapshot: the saves keep the unnamed
    // pictures (the note, a second name of its file now, is replaced and
    // starts the week again, as the pictures' new links do), and take them
    // a week later.
    void hardLinkSnapshotOfTheFolder()
    {
        writeCollection(path(QStringLiteral("c.qvd")), {11, 12});
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        CSystemSources::setFixedTime(t0);
        QVERIFY(open(path(QStringLiteral("c.qvd"))));
        std::unique_ptr<CHeldLockFile> other(new CHeldLockFile(path(QStringLiteral(".~lock.c.other.qvd#"))));
        QVERIFY(other->held());
        QVERIFY(saveWindow());
        QCOMPARE(noteFault({{11, t0}, {12, t0}}), QString());

        const QString snapshot = path(QStringLiteral("snapshot"));
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-al"), QDir::cleanPath(pictures()), snapshot});
        QVERIFY(copy.waitForFinished(kPkEventCeilingMs));
        QCOMPARE(copy.exitCode(), 0);
        const QHash<QString, QByteArray> taken = contentsBelow(snapshot);
        QVERIFY(taken.contains(CUnnamedPictures::fileName()));
        QVERIFY(taken.contains(CPictureFolderUse::fileName()));

        CSystemSources::setFixedTime(t0 + kDayMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11, 12}));
        QCOMPARE(noteFault({{11, t0 + kDayMs}, {12, t0 + kDayMs}}), QString());
        QCOMPARE(contentsBelow(snapshot), taken);

        other.reset();
        CSystemSources::setFixedTime(t0 + kDayMs + kWeekMs - 1);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4, 11, 12}));
        CSystemSources::setFixedTime(t0 + kDayMs + kWeekMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures()), names({1, 2, 3, 4}));
        QCOMPARE(contentsBelow(snapshot), taken);
        QCOMPARE(picturesIn(snapshot), names({1, 2, 3, 4, 11, 12}));
        QCOMPARE(missingPictures(pictures(), readBack(path(QStringLiteral("c.qvd"))).pictures), QStringList());
        QCOMPARE(askedTexts(), QStringList());
    }

    void plantedFilesOfAnotherAccount_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a lock file this account may not read") << "unreadable";
        QTest::newRow("a lock file another account holds") << "held";
    }
    // Another account (here root) planted files beside a collection of
    // this account's in a shared folder: a lock file of a collection
    // sharing the pictures (one this account may not read, or one the
    // other account holds), and a note under this account's note's name
    // that says the unnamed pictures went unnamed long ago. The program of
    // the collection's owner (run as that account) saves as always, without
    // a question; its saves are not made alone, and the planted note counts
    // for nothing, so the pictures no file names wait their week from the
    // first save, and then go. The planted files stay as they were.
    void plantedFilesOfAnotherAccount()
    {
        QFETCH(QString, planted);
        const QString why = COtherAccount::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        std::unique_ptr<QTemporaryDir> shared = COtherAccount::sharedFolder(QStringLiteral("pkunnamed"));
        QVERIFY(shared);
        const QString folder = shared->path() + QStringLiteral("/shared");
        const QString collection = folder + QStringLiteral("/c.qvd");
        writeCollection(collection, {11, 12});
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        const QString pictures = folder + QStringLiteral("/c/");
        for (const QString &name : QDir(pictures).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(COtherAccount::give(pictures + name, 0644));
        QVERIFY(COtherAccount::give(pictures, 0755));
        QVERIFY(COtherAccount::give(collection, 0644));
        // The planted files, root's.
        const QString lockFile = folder + QStringLiteral("/.~lock.c.other.qvd#");
        QVERIFY(writeFile(lockFile, "1\nplanted\n"));
        QVERIFY(COtherAccount::give(lockFile, planted == QLatin1String("unreadable") ? 0600 : 0644, false));
        std::unique_ptr<CHeldLockFile> held;
        if (planted == QLatin1String("held")) {
            held.reset(new CHeldLockFile(lockFile));
            QVERIFY(held->held());
        }
        const QString foreignNote = pictures + QStringLiteral(".pkunnamed-%1").arg(COtherAccount::kUid);
        QVERIFY(writeFile(foreignNote, CUnnamedPictures::format(notedFiles(pictures, {{11, 1}, {12, 1}}))));
        QVERIFY(COtherAccount::give(foreignNote, 0644, false));
        const QString home = shared->path() + QStringLiteral("/home");
        QVERIFY(COtherAccount::makeHome(home));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("PK_PLANTED_COLLECTION"), collection);
        const QString said = COtherAccount::runTestFunction(QStringLiteral("ownerSavesBesidePlantedFiles"), home, extra);
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QCOMPARE(readFile(lockFile), QByteArray("1\nplanted\n"));
    }
    // The owner's part of plantedFilesOfAnotherAccount.
    void ownerSavesBesidePlantedFiles()
    {
        if (!COtherAccount::isRunFor("ownerSavesBesidePlantedFiles"))
            QSKIP("run by plantedFilesOfAnotherAccount as another account");
        QCOMPARE(uint(::geteuid()), COtherAccount::kUid);
        const QString collection = qEnvironmentVariable("PK_PLANTED_COLLECTION");
        const QString pictures = CCollectionPaths::pictureFolder(collection);
        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        CSystemSources::setFixedTime(t0);
        QVERIFY(open(collection));
        CInfoDlgWin::setScriptedAnswers({});
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(picturesIn(pictures), names({1, 2, 3, 4, 11, 12}));
        const CUnnamedPictures::SNote read = CUnnamedPictures::read(pictures, 100, t0);
        QVERIFY(read.trusted);
        QCOMPARE(read.entries, notedFiles(pictures, {{11, t0}, {12, t0}}));
        CSystemSources::setFixedTime(t0 + kWeekMs);
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(picturesIn(pictures), names({1, 2, 3, 4}));
        QCOMPARE(askedTexts(), QStringList());
    }

    void namedAgainByAnotherAccount_data()
    {
        QTest::addColumn<bool>("theirPicture");
        QTest::newRow("a picture of this account's, which they may not change") << false;
        QTest::newRow("a picture of theirs") << true;
    }
    // A picture noted unnamed on day 0 by this account's clean-up, named
    // again meanwhile by a save of another account's program (whose saves
    // this account's clean-up never saw), and unnamed again by that program
    // later: a program that opened in between may still show it, so the
    // first save here on day 8 keeps it, and it goes a week after that.
    // Their save freshened the picture (or, where it was this account's
    // and they could not, noted that it named it again).
    void namedAgainByAnotherAccount()
    {
        QFETCH(bool, theirPicture);
        const QString why = COtherAccount::unavailable();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        std::unique_ptr<QTemporaryDir> shared = COtherAccount::sharedFolder(QStringLiteral("pknamedagain"));
        QVERIFY(shared);
        const QString folder = shared->path() + QStringLiteral("/shared");
        const QString collection = folder + QStringLiteral("/c.qvd");
        writeCollection(collection, {11});
        const QString pictures = CCollectionPaths::pictureFolder(collection);
        // A folder both accounts write in; the collection file is theirs
        // (they keep its previous version), the pictures this account's.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(pictures).constData(), 0777), 0);
        QVERIFY(COtherAccount::give(collection, 0644));
        if (theirPicture)
            QVERIFY(COtherAccount::give(pictures + pictureName(11), 0644));

        const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
        CSystemSources::setFixedTime(t0);
        QVERIFY(open(collection));
        QVERIFY(saveWindow());
        const CUnnamedPictures::SNote day0 = CUnnamedPictures::read(pictures, 100, t0);
        QVERIFY(day0.trusted);
        QCOMPARE(day0.entries, notedFiles(pictures, {{11, t0}}));
        // This program ends.
        newWindow();

        const QString home = shared->path() + QStringLiteral("/home");
        QVERIFY(COtherAccount::makeHome(home));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("PK_NAMED_AGAIN_COLLECTION"), collection);
        const QString said = COtherAccount::runTestFunction(QStringLiteral("theirSavesNameItAgain"), home, extra);
        QVERIFY2(said.isEmpty(), qPrintable(said));

        // Day 8: opened and saved here again.
        CSystemSources::setFixedTime(t0 + 8 * kDayMs);
        QVERIFY(open(collection));
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures), names({1, 2, 3, 4, 11}));
        CSystemSources::setFixedTime(t0 + 8 * kDayMs + kWeekMs - 1);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures), names({1, 2, 3, 4, 11}));
        CSystemSources::setFixedTime(t0 + 8 * kDayMs + kWeekMs);
        QVERIFY(saveWindow());
        QCOMPARE(picturesIn(pictures), names({1, 2, 3, 4}));
        QCOMPARE(askedTexts(), QStringList());
    }
    // Their part of namedAgainByAnotherAccount: item 0 names picture 11
    // again, saved; then no longer, saved twice (so that the kept previous
    // version does not name it either).
    void theirSavesNameItAgain()
    {
        if (!COtherAccount::isRunFor("theirSavesNameItAgain"))
            QSKIP("run by namedAgainByAnotherAccount as another account");
        QCOMPARE(uint(::geteuid()), COtherAccount::kUid);
        const QString collection = qEnvironmentVariable("PK_NAMED_AGAIN_COLLECTION");
        QVERIFY(open(collection));
        auto &images = c()->m_doc->items[0]->values[1].imageList()->images;
        images.append(idNameImg(11, QStringLiteral("again")));
        QVERIFY(saveWindow());
        images.removeLast();
        QVERIFY(saveWindow());
        QVERIFY(saveWindow());
        QCOMPARE(readBack(collection).pictures, QSet<int>({1, 2, 3, 4}));
    }
};

PK_TEST_MAIN(TestUnnamedPictures)

#include "tst_unnamedpictures.moc"
