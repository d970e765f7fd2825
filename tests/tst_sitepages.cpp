// The site writer's item pages, written on workers while the next pages are
// made: a page is never in place before the pictures it names (a picture
// another page copies too), no more than pagesAhead() pages are on their way
// when a page is handed in, a cancel removes what the workers wrote, and the
// site's note knows a file by its inode, size and times, the change time
// too.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collectionfiles.h"
#include "immutablefile.h"
#include "otheraccount.h"
#include "reports/sitemanifest.h"
#include "reports/sitewriter.h"
#include "sitenotefiles.h"
#include "testenv.h"

namespace {

const int kPages = 120;
// An account other than the test's (root's).
const uid_t kOtherAccount = 65534;

// Every fifth page names the picture of the page before it (one file that
// two pages share); the others a picture of their own.
int pictureOfPage(int page)
{
    return page % 5 == 4 ? page - 1 : page;
}

QString pictureName(int picture)
{
    return QStringLiteral("pic%1.jpg").arg(picture);
}

QString pagePath(const QString &site, int page)
{
    return site + QStringLiteral("/items/item%1.html").arg(page);
}

// Another version of a file: the same name, other times.
CSiteManifest::SEntry otherVersion(const CSiteManifest::SEntry &entry, int n)
{
    CSiteManifest::SEntry other = entry;
    other.modifiedNs -= 1000 * (n + 1);
    other.changedNs -= 1000 * (n + 1);
    return other;
}

// Files that had their name before the site's note knew them, by the
// test's writer (the hook runs on the writer's threads).
QString g_site;
std::atomic<int> g_placed{0};
std::atomic<int> g_unknown{0};
void checkPlacedIsNoted(const QString &path)
{
    const QString relative = QDir(g_site).relativeFilePath(path);
    if (relative == CSiteManifest::kFileName)
        return; // the note rewritten at the run's end
    ++g_placed;
    if (!CSiteManifest(g_site).isOurs(relative))
        ++g_unknown;
}

QImage smallPicture()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

} // namespace

class TestSitePages : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void pagesAfterTheirPictures_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled half-way") << true;
    }
    void pagesAfterTheirPictures()
    {
        QFETCH(bool, cancelled);
        const QString site = m_dir.path() + (cancelled ? QStringLiteral("/cancelled") : QStringLiteral("/finished"));
        const QString pictures = m_dir.path() + QStringLiteral("/pictures");
        QVERIFY(writeFile(site + QStringLiteral("/items/mine.txt"), "the user's"));
        for (int i = 0; i < kPages; ++i) {
            // Large enough that a copy takes a moment.
            if (!QFileInfo::exists(pictures + QLatin1Char('/') + pictureName(i)))
                QVERIFY(writeFile(pictures + QLatin1Char('/') + pictureName(i), QByteArray(64 * 1024, char('a' + i % 26))));
        }

        // Looks at the folder all the while: a page in place whose picture
        // is not is what a stop at that moment would leave.
        std::atomic<bool> done(false);
        std::atomic<int> early(0);
        std::thread watcher([&]() {
            while (!done) {
                for (int i = 0; i < kPages; ++i) {
                    const QString picture = site + QStringLiteral("/items/images/") + pictureName(pictureOfPage(i));
                    if (QFileInfo::exists(pagePath(site, i)) && !QFileInfo::exists(picture))
                        ++early;
                }
            }
        });

        CSiteWriter writer(site);
        QVERIFY(writer.makeFolder(QStringLiteral("items/images")));
        const int handed = cancelled ? kPages / 2 : kPages;
        for (int i = 0; i < handed; ++i) {
            const QString source = pictures + QLatin1Char('/') + pictureName(pictureOfPage(i));
            const QString name = writer.copyPicture(source, QStringLiteral("items/images"));
            QCOMPARE(name, pictureName(pictureOfPage(i)));
            writer.writePageLater(QStringLiteral("items/item%1.html").arg(i),
                                  QStringLiteral("<img src=\"images/%1\" />").arg(name));
            // A few pages at most on their way: the texts of a large site
            // are not all held at once.
            int onTheirWay = 0;
            for (int j = 0; j <= i; ++j)
                onTheirWay += QFileInfo::exists(pagePath(site, j)) ? 0 : 1;
            QVERIFY2(onTheirWay <= writer.pagesAhead(), qPrintable(QString::number(i)));
        }
        // Until the last page is in place; what a cancel removes goes in
        // the order it was written.
        if (!cancelled)
            QVERIFY(writer.finish());
        done = true;
        watcher.join();
        QCOMPARE(early.load(), 0);
        if (cancelled)
            writer.rollback();

        if (cancelled) {
            QCOMPARE(fileTree(site), QStringList({"items/mine.txt"}));
            QVERIFY(!QFileInfo::exists(site + QStringLiteral("/items/images")));
            return;
        }
        QCOMPARE(writer.m_failures, 0);
        const CSiteManifest note(site);
        for (int i = 0; i < kPages; ++i) {
            const QString page = QStringLiteral("items/item%1.html").arg(i);
            QCOMPARE(readFile(site + QLatin1Char('/') + page),
                     QStringLiteral("<img src=\"images/%1\" />").arg(pictureName(pictureOfPage(i))).toUtf8());
            QVERIFY(note.isOurs(page));
            const QString picture = QStringLiteral("items/images/") + pictureName(pictureOfPage(i));
            QCOMPARE(readFile(site + QLatin1Char('/') + picture), readFile(pictures + QLatin1Char('/') + pictureName(pictureOfPage(i))));
            QVERIFY(note.isOurs(picture));
        }
        // Pages, the pictures of four pages in five, the note and the
        // user's file: no part left.
        QCOMPARE(fileTree(site).size(), kPages + kPages * 4 / 5 + 2);
        QVERIFY(!note.isOurs(QStringLiteral("items/mine.txt")));
    }

    // A name written twice in one run (pages are written several at once)
    // ends with the later text, and a rollback still puts back the file
    // from before the run.
    void pageWrittenTwiceEndsWithTheLater()
    {
        const QString site = m_dir.path() + QStringLiteral("/twice");
        QVERIFY(writeFile(site + QStringLiteral("/items/item7.html"), "the earlier site's"));
        CSiteWriter writer(site);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 3 * writer.pagesAhead(); ++i)
                writer.writePageLater(QStringLiteral("items/item%1.html").arg(i), QStringLiteral("round %1").arg(round));
        }
        writer.waitAnswering();
        for (int i = 0; i < 3 * writer.pagesAhead(); ++i)
            QCOMPARE(readFile(pagePath(site, i)), QByteArray("round 1"));
        QCOMPARE(writer.m_failures, 0);
        writer.rollback();
        QCOMPARE(fileTree(site), QStringList({"items/item7.html"}));
        QCOMPARE(readFile(site + QStringLiteral("/items/item7.html")), QByteArray("the earlier site's"));
    }

    // The note holds each file as the run wrote it: one that another
    // program changes before the run ends is not the site's, and the next
    // export asks before it replaces it.
    void noteHoldsFilesAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("page");
        QTest::newRow("written at once") << QStringLiteral("index.html") << false;
        QTest::newRow("item page, written on a worker") << QStringLiteral("items/item3.html") << true;
    }
    void noteHoldsFilesAsWritten()
    {
        QFETCH(QString, name);
        QFETCH(bool, page);
        const QString site = m_dir.path() + QStringLiteral("/as-written-") + QString::number(page);
        const QString path = site + QLatin1Char('/') + name;
        CSiteWriter writer(site);
        QVERIFY(writer.makeFolder(QStringLiteral("items")));
        QVERIFY(writer.writeText(QStringLiteral("other.html"), QStringLiteral("<html/>")));
        if (page) {
            writer.writePageLater(name, QStringLiteral("<html>the site's</html>"));
            PK_TRY_VERIFY(QFileInfo::exists(path));
        } else {
            QVERIFY(writer.writeText(name, QStringLiteral("<html>the site's</html>")));
        }
        // Another program's change, after the run wrote the file.
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("<!-- someone's -->") > 0);
        }
        QVERIFY(writer.finish());
        const CSiteManifest note(site);
        QVERIFY(note.isOurs(QStringLiteral("other.html")));
        QVERIFY(!note.isOurs(name));
        QCOMPARE(note.foreign({QStringLiteral("other.html"), name}), QStringList({name}));
    }

    // What the question before an export names: whatever has a name the
    // run would write (a file, a folder, a link, even one that leads
    // nowhere), in any folder of the site, and nothing that is free or that
    // an earlier export wrote.
    void foreignNamesOfEveryKind()
    {
        const QString site = m_dir.path() + QStringLiteral("/kinds");
        QVERIFY(writeFile(site + QStringLiteral("/index.html"), "mine"));
        QVERIFY(QDir().mkpath(site + QStringLiteral("/items/item2.html")));
        QVERIFY(QFile::link(site + QStringLiteral("/nowhere"), site + QStringLiteral("/items/item3.html")));
        QVERIFY(writeFile(site + QString::fromUtf8("/items/images/bild-\xc3\xa4.png"), "mine too"));
        {
            CSiteWriter earlier(site);
            QVERIFY(earlier.writeText(QStringLiteral("items/item4.html"), QStringLiteral("an earlier export's")));
            QVERIFY(earlier.finish());
        }
        const QStringList asked{QStringLiteral("index.html"),
                                QStringLiteral("items/item1.html"),
                                QStringLiteral("items/item2.html"),
                                QStringLiteral("items/item3.html"),
                                QStringLiteral("items/item4.html"),
                                QString::fromUtf8("items/images/bild-\xc3\xa4.png"),
                                QStringLiteral("items/images/thumb1.jpg"),
                                QStringLiteral("missing/folder/page.html")};
        QCOMPARE(CSiteManifest(site).foreign(asked),
                 QStringList({QStringLiteral("index.html"), QStringLiteral("items/item2.html"),
                              QStringLiteral("items/item3.html"), QString::fromUtf8("items/images/bild-\xc3\xa4.png")}));
    }

    // Every file of a run, of every kind (text, picture, thumbnail, copied
    // file, item page and the pictures it copies), is in the site's note by
    // the time it has its name: a stop at any moment leaves nothing under
    // the site's names that the next export would take for the user's.
    // Cancelled, the run's files go from the note with the files; a note
    // the run made goes whole, and so does the folder it made.
    void noteKnowsEachFileAsItIsPlaced_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("finished") << false;
        QTest::newRow("cancelled") << true;
    }
    void noteKnowsEachFileAsItIsPlaced()
    {
        QFETCH(bool, cancelled);
        const QString root = m_dir.path() + (cancelled ? QStringLiteral("/placed-cancelled") : QStringLiteral("/placed"));
        const QString site = root + QStringLiteral("/site");
        const QString pictures = m_dir.path() + QStringLiteral("/placed-pictures");
        for (int i = 0; i < 20; ++i)
            QVERIFY(writeFile(pictures + QLatin1Char('/') + pictureName(i), QByteArray(4096, char('a' + i))));
        QVERIFY(smallPicture().save(pictures + QStringLiteral("/cache.jpg"), "JPG"));
        g_site = site;
        g_placed = 0;
        g_unknown = 0;
        CSiteWriter::setPlacedHook(checkPlacedIsNoted);
        {
            CSiteWriter writer(site);
            QVERIFY(writer.makeFolder(QStringLiteral("items/images")));
            QVERIFY(writer.writeImage(QStringLiteral("items/images/thumb-noimage.png"), smallPicture(), "PNG"));
            QVERIFY(writer.copyFile(pictures + QStringLiteral("/pic0.jpg"), QStringLiteral("items/template.jpg")));
            for (int i = 0; i < 20; ++i) {
                writer.writeThumbLater(QStringLiteral("items/images/thumb%1.jpg").arg(i),
                                       pictures + QStringLiteral("/cache.jpg"), 20);
                const QString copied = writer.copyPicture(pictures + QLatin1Char('/') + pictureName(i),
                                                          QStringLiteral("items/images"));
                writer.writePageLater(QStringLiteral("items/item%1.html").arg(i),
                                      QStringLiteral("<img src=\"images/%1\"/>").arg(copied));
            }
            QVERIFY(writer.writeText(QStringLiteral("index.html"), QStringLiteral("<html/>")));
            if (cancelled) {
                writer.rollback();
            } else {
                QVERIFY(writer.finish());
            }
        }
        CSiteWriter::setPlacedHook(nullptr);
        // A cancel drops the pictures and pages still queued.
        if (cancelled)
            QVERIFY(g_placed.load() > 2 && g_placed.load() <= 63);
        else
            QCOMPARE(g_placed.load(), 63);
        QCOMPARE(g_unknown.load(), 0);
        if (cancelled) {
            QVERIFY(!QFileInfo::exists(site));
            return;
        }
        const CSiteManifest note(site);
        const QStringList files = fileTree(site);
        QCOMPARE(files.size(), 64); // the note too
        for (const QString &file : files) {
            if (file != CSiteManifest::kFileName)
                QVERIFY2(note.isOurs(file), qPrintable(file));
        }
    }

    // A cancelled run over an earlier site: its own files go from the
    // note, the earlier site's stay its own.
    void cancelledRunOverEarlierSiteKeepsTheNote()
    {
        const QString site = m_dir.path() + QStringLiteral("/cancel-over");
        {
            CSiteWriter earlier(site);
            QVERIFY(earlier.makeFolder(QStringLiteral("items")));
            QVERIFY(earlier.writeText(QStringLiteral("index.html"), QStringLiteral("<html>1</html>")));
            QVERIFY(earlier.writeText(QStringLiteral("items/item1.html"), QStringLiteral("<html>2</html>")));
            QVERIFY(earlier.finish());
        }
        const QByteArray before = readFile(site + QLatin1Char('/') + CSiteManifest::kFileName);
        {
            CSiteWriter writer(site);
            QVERIFY(writer.writeText(QStringLiteral("index.html"), QStringLiteral("<html>new</html>")));
            QVERIFY(writer.writeText(QStringLiteral("items/item2.html"), QStringLiteral("<html>3</html>")));
            writer.rollback();
        }
        QCOMPARE(readFile(site + QStringLiteral("/index.html")), QByteArray("<html>1</html>"));
        QVERIFY(!QFileInfo::exists(site + QStringLiteral("/items/item2.html")));
        const CSiteManifest note(site);
        QVERIFY(note.isOurs(QStringLiteral("index.html")));
        QVERIFY(note.isOurs(QStringLiteral("items/item1.html")));
        // The same files noted (the page put back under its name has the
        // change time that gave it).
        const QByteArray after = readFile(site + QLatin1Char('/') + CSiteManifest::kFileName);
        QCOMPARE(after.count('\n'), before.count('\n'));
        QCOMPARE(after, note.text({}));
    }

    // A page of the user's that a run replaced (the user said Yes) and then
    // put back when cancelled stays the user's.
    void cancelledRunKeepsTheUsersPageForeign()
    {
        const QString site = m_dir.path() + QStringLiteral("/cancel-users");
        QVERIFY(writeFile(site + QStringLiteral("/index.html"), "the user's"));
        {
            CSiteWriter writer(site);
            QVERIFY(writer.writeText(QStringLiteral("index.html"), QStringLiteral("<html>new</html>")));
            writer.rollback();
        }
        QCOMPARE(readFile(site + QStringLiteral("/index.html")), QByteArray("the user's"));
        QCOMPARE(CSiteManifest(site).foreign({QStringLiteral("index.html")}), QStringList({"index.html"}));
    }

    // The note takes lines only as a plain file of the account's own with
    // one link that no other account may write: one of the account's with
    // a second link (a snapshot's), writable by others or of another form
    // is replaced by a note of its own first, the other link left as it
    // was. Another account's file, a link, a folder or a note that cannot
    // be written is left as it is: the run goes on without noting its
    // files, says why, and its files are not the site's to the next run.
    void noteOnlyAsItsOwnFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("notNoted");
        QTest::newRow("a second link") << "hard link" << int(CSiteNoteLog::kNoted);
        QTest::newRow("another form") << "other form" << int(CSiteNoteLog::kNoted);
        QTest::newRow("empty") << "empty" << int(CSiteNoteLog::kNoted);
        QTest::newRow("writable by the group") << "group" << int(CSiteNoteLog::kNoted);
        QTest::newRow("writable by anyone") << "anyone" << int(CSiteNoteLog::kNoted);
        QTest::newRow("another account's") << "other account" << int(CSiteNoteLog::kOthersFile);
        QTest::newRow("another account's, writable by anyone") << "other account, anyone"
                                                                 << int(CSiteNoteLog::kOthersFile);
        QTest::newRow("a link") << "symbolic link" << int(CSiteNoteLog::kNotPlainFile);
        QTest::newRow("a folder") << "folder" << int(CSiteNoteLog::kNotPlainFile);
        QTest::newRow("immutable") << "immutable" << int(CSiteNoteLog::kNotWritable);
    }
    void noteOnlyAsItsOwnFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, notNoted);
        const QString root =
            m_dir.path() + QStringLiteral("/own-") + QString(kind).replace(QRegularExpression("\\W+"), "-");
        const QString site = root + QStringLiteral("/site");
        const QString note = site + QLatin1Char('/') + CSiteManifest::kFileName;
        const QString other = root + QStringLiteral("/other");
        const QByteArray otherBytes("pk-site-files 1\n");
        QVERIFY(writeFile(other, otherBytes));
        QVERIFY(QDir().mkpath(site));
        const QByteArray noteBytes = CSiteManifest::headLine();
        CImmutableFile immutable;
        if (kind == QLatin1String("hard link")) {
            QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(note).constData()), 0);
        } else if (kind == QLatin1String("symbolic link")) {
            QVERIFY(QFile::link(other, note));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(note));
        } else if (kind == QLatin1String("other form") || kind == QLatin1String("empty")) {
            QVERIFY(writeFile(note, kind == QLatin1String("empty") ? QByteArray() : QByteArray("other 1\n")));
        } else {
            QVERIFY(writeFile(note, noteBytes));
            const mode_t mode =
                kind.endsWith(QLatin1String("anyone")) ? 0666 : kind == QLatin1String("group") ? 0664 : 0644;
            QCOMPARE(::chmod(QFile::encodeName(note).constData(), mode), 0);
            if (kind.startsWith(QLatin1String("other account"))) {
                PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
                QCOMPARE(::chown(QFile::encodeName(note).constData(), kOtherAccount, kOtherAccount), 0);
            }
            if (kind == QLatin1String("immutable") && !immutable.set(note))
                QSKIP("this file system (or these rights) keeps no immutable files");
        }
        struct stat before;
        QCOMPARE(::lstat(QFile::encodeName(note).constData(), &before), 0);

        CSiteWriter writer(site);
        QVERIFY(writer.writeText(QStringLiteral("index.html"), QStringLiteral("<html/>")));
        QCOMPARE(int(writer.noteNotNoted()), notNoted);
        QCOMPARE(readFile(other), otherBytes);
        QVERIFY(QFileInfo::exists(site + QStringLiteral("/index.html")));
        if (notNoted == CSiteNoteLog::kNoted) {
            QVERIFY(QFileInfo(note).isFile() && !QFileInfo(note).isSymLink());
            QVERIFY(CSiteManifest(site).isOurs(QStringLiteral("index.html")));
            QVERIFY(writer.notNotedText().isEmpty());
            QVERIFY(writer.finish());
            QCOMPARE(readFile(other), otherBytes);
            const CSiteManifest after(site);
            QCOMPARE(after.holder(), CSiteManifest::kOwnNote);
            QVERIFY(after.isOurs(QStringLiteral("index.html")));
            return;
        }
        // Left as it was, and nothing of the run taken for the site's.
        QVERIFY(!CSiteManifest(site).isOurs(QStringLiteral("index.html")));
        QVERIFY(writer.finish());
        QVERIFY(!CSiteManifest(site).isOurs(QStringLiteral("index.html")));
        const QString told = writer.notNotedText();
        QVERIFY2(told.contains(CSiteManifest::kFileName) && told.contains(QStringLiteral("\r\nThat file ")),
                 qPrintable(told));
        struct stat after;
        QCOMPARE(::lstat(QFile::encodeName(note).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_mode, before.st_mode);
        if (S_ISREG(after.st_mode))
            QCOMPARE(readFile(note), noteBytes);
        QCOMPARE(readFile(other), otherBytes);
    }

    // Lines of one name from runs stopped one after another: the file is
    // the site's while it is as one of them says, among the latest few; the
    // note written at a run's end keeps one line a file.
    void noteWithSeveralLinesOfOneName_data()
    {
        QTest::addColumn<int>("later"); // lines after the one of the file as it is
        QTest::addColumn<bool>("ours");
        QTest::newRow("the latest line") << 0 << true;
        QTest::newRow("among the latest eight") << 7 << true;
        QTest::newRow("older than the latest eight") << 8 << false;
    }
    void noteWithSeveralLinesOfOneName()
    {
        QFETCH(int, later);
        QFETCH(bool, ours);
        const QString site = m_dir.path() + QStringLiteral("/several-") + QString::number(later);
        const QString page = site + QStringLiteral("/index.html");
        QVERIFY(writeFile(page, "<html/>"));
        const CSiteManifest::SEntry now = pkSiteEntryNow(page);
        QByteArray lines = CSiteManifest::headLine();
        for (int i = 0; i < 4; ++i)
            lines += CSiteManifest::entryLine(QStringLiteral("index.html"), otherVersion(now, i));
        lines += CSiteManifest::entryLine(QStringLiteral("index.html"), now);
        for (int i = 0; i < later; ++i)
            lines += CSiteManifest::entryLine(QStringLiteral("index.html"), otherVersion(now, 10 + i));
        QVERIFY(writeFile(site + QLatin1Char('/') + CSiteManifest::kFileName, lines));
        const CSiteManifest note(site);
        QCOMPARE(note.isOurs(QStringLiteral("index.html")), ours);
        QCOMPARE(note.text({}), ours ? CSiteManifest::headLine() + CSiteManifest::entryLine(QStringLiteral("index.html"), now)
                                     : CSiteManifest::headLine());
    }

    // A file is the site's while it is the very file noted: its inode,
    // size, modification time and change time. The change time is the
    // system's: a page the user changed and gave the noted time back (as
    // "touch -r" or a copy that keeps times would) is the user's; so is any
    // file a note of the earlier form names by size and time alone, since
    // such a line cannot tell the site's page from the user's. A line
    // taken before the file had its name allows for the name's change.
    void noteKnowsAFileByItsChangeTime_data()
    {
        QTest::addColumn<QString>("line"); // how the note gives the page
        QTest::addColumn<bool>("ours");
        QTest::newRow("as it is") << "as it is" << true;
        QTest::newRow("earlier form, size and time") << "earlier form" << false;
        QTest::newRow("another change time") << "change time" << false;
        QTest::newRow("another inode") << "inode" << false;
        QTest::newRow("another time, in nanoseconds") << "time" << false;
        QTest::newRow("before its name, a moment before") << "before" << true;
        QTest::newRow("before its name, long before") << "long before" << false;
        QTest::newRow("before its name, after it") << "after" << false;
    }
    void noteKnowsAFileByItsChangeTime()
    {
        QFETCH(QString, line);
        QFETCH(bool, ours);
        const QString site = m_dir.path() + QStringLiteral("/change-") + QString(line).replace(' ', '-');
        const QString page = site + QStringLiteral("/index.html");
        QVERIFY(writeFile(page, "<html/>"));
        const CSiteManifest::SEntry now = pkSiteEntryNow(page);
        CSiteManifest::SEntry noted = now;
        QByteArray text = CSiteManifest::headLine();
        if (line == QLatin1String("earlier form")) {
            // As QFileInfo gives them, the way earlier notes were written.
            const QFileInfo info(page);
            text = "pk-site-files 1\n" + QByteArray::number(info.size()) + '\t'
                   + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + "\tindex.html\n";
        } else {
            if (line == QLatin1String("change time"))
                noted.changedNs -= 1;
            else if (line == QLatin1String("inode"))
                noted.inode += 1;
            else if (line == QLatin1String("time"))
                noted.modifiedNs += 1;
            noted.placed = !line.contains(QLatin1String("before")) && line != QLatin1String("after");
            if (line == QLatin1String("before"))
                noted.changedNs -= 1000000000;
            else if (line == QLatin1String("long before"))
                noted.changedNs -= CSiteManifest::kPlacingNs + 1;
            else if (line == QLatin1String("after"))
                noted.changedNs += 1;
            text += CSiteManifest::entryLine(QStringLiteral("index.html"), noted);
        }
        QVERIFY(writeFile(site + QLatin1Char('/') + CSiteManifest::kFileName, text));
        const CSiteManifest note(site);
        QCOMPARE(note.isOurs(QStringLiteral("index.html")), ours);
        QCOMPARE(note.foreign({QStringLiteral("index.html")}), ours ? QStringList() : QStringList({"index.html"}));
        // Noted again as the file is now, or not at all.
        QCOMPARE(note.text({}), ours ? CSiteManifest::headLine() + CSiteManifest::entryLine(QStringLiteral("index.html"), now)
                                     : CSiteManifest::headLine());
        // A line taken before the name allows for a later change time (it
        // is only left by a run that was stopped); one of a file in place
        // does not.
        if (!ours || !noted.placed)
            return;
        // Written anew in place with the noted size and given the noted
        // time back: the user's. (The system's clock of change times moves
        // in ticks: the change is made again until it lands in a later one.)
        PK_TRY_VERIFY(writeFile(page, "<html?>") && pkSetModifiedNs(page, now.modifiedNs)
                      && pkSiteEntryNow(page).changedNs != now.changedNs);
        QCOMPARE(pkSiteEntryNow(page).modifiedNs, now.modifiedNs);
        QCOMPARE(pkSiteEntryNow(page).inode, now.inode);
        QCOMPARE(pkSiteEntryNow(page).size, now.size);
        QVERIFY(!CSiteManifest(site).isOurs(QStringLiteral("index.html")));
    }

    // The note a run leaves when it ends gives each file as it is in place,
    // with the change time its name gave it, whatever the file's kind and
    // the thread that wrote it.
    void finishedNoteGivesFilesAsPlaced()
    {
        const QString site = m_dir.path() + QStringLiteral("/as-placed");
        const QString pictures = m_dir.path() + QStringLiteral("/as-placed-pictures");
        QVERIFY(writeFile(pictures + QStringLiteral("/pic.jpg"), QByteArray(4096, 'p')));
        QVERIFY(smallPicture().save(pictures + QStringLiteral("/cache.jpg"), "JPG"));
        QVERIFY(writeFile(site + QStringLiteral("/index.html"), "an earlier page"));
        CSiteWriter writer(site);
        QVERIFY(writer.makeFolder(QStringLiteral("items/images")));
        QVERIFY(writer.writeText(QStringLiteral("index.html"), QStringLiteral("<html/>")));
        QVERIFY(writer.writeImage(QStringLiteral("items/images/none.png"), smallPicture(), "PNG"));
        writer.writeThumbLater(QStringLiteral("items/images/thumb1.jpg"), pictures + QStringLiteral("/cache.jpg"), 20);
        const QString copied = writer.copyPicture(pictures + QStringLiteral("/pic.jpg"), QStringLiteral("items/images"));
        writer.writePageLater(QStringLiteral("items/item1.html"), QStringLiteral("<img src=\"images/%1\"/>").arg(copied));
        QVERIFY(writer.finish());
        const QList<QByteArray> lines = readFile(site + QLatin1Char('/') + CSiteManifest::kFileName).split('\n');
        QCOMPARE(lines.first() + '\n', CSiteManifest::headLine());
        QStringList noted;
        for (const QByteArray &line : lines.mid(1)) {
            if (line.isEmpty())
                continue;
            const QString name = QString::fromUtf8(line.mid(line.lastIndexOf('\t') + 1));
            noted << name;
            QCOMPARE(line + '\n', CSiteManifest::entryLine(name, pkSiteEntryNow(site + QLatin1Char('/') + name)));
        }
        noted.sort();
        QCOMPARE(noted, QStringList({"index.html", "items/images/none.png", "items/images/pic.jpg",
                                     "items/images/thumb1.jpg", "items/item1.html"}));
    }
};

PK_TEST_MAIN(TestSitePages)
#include "tst_sitepages.moc"
