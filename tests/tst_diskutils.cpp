// Folder helpers: the path check of folder dialogs, the private temporary
// folder and the copy and clear functions that must never follow links.
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QStorageInfo>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "smalldisk.h"
#include "testenv.h"

namespace {

// Missing parent folders are made first, so a test can name a nested file directly. An existing
// file is truncated. The QVERIFY2 leaves only this helper: after a failed open the test is marked
// as failed, but its own code still runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// The marker for a file that can't be opened keeps "no such file" apart from "empty file", which
// would otherwise both read as an empty array. copyFileContents compares against the marker to
// show that a failed copy left no target.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// symlink() doesn't ask whether the target exists, so the same helper makes dangling links. It
// fails, giving false, when the link name is already taken, so callers remove whatever stands
// there first.
bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// lstat reports on the link itself rather than its target. The mask keeps the setuid, setgid and
// sticky bits too, so a comparison with 0700 also fails when one of those is set. The -1 for a
// missing path equals no real mode.
int modeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// True for a dangling link as well, because the link itself is examined and not what it points to.
bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

// Every path below root (relative, sorted), links marked with "@".
QStringList tree(const QString &root)
{
    QStringList out;
    QDir dir(root);
    // Hidden brings in the dot names. System is needed for pipes and for dangling links, which
    // QDir otherwise leaves out; without it a test could miss something left behind.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // The link check has to come before isDir(), which follows links. In the other order a
        // link to a folder would be descended into, and files outside root would appear as if they
        // were inside it.
        if (entry.isSymLink()) {
            out << name + QLatin1Char('@');
        } else if (entry.isDir()) {
            // A folder comes before its contents, and each level is sorted by itself. A folder
            // "sub" holding ".inner" gives "sub/" and then "sub/.inner"; an empty folder still
            // shows as its own entry.
            out << name + QLatin1Char('/');
            for (const QString &sub : tree(entry.absoluteFilePath()))
                out << name + QLatin1Char('/') + sub;
        } else {
            out << name;
        }
    }
    return out;
}

// The steps of duKeepAndReplace reached; at step 2 (after the rename) the
// folder g_moveAway moves to g_movedTo, so that its sync fails.
QList<int> g_steps;
QString g_moveAway;
QString g_movedTo;

// The hook is handed over as a plain function, which can't carry data of its own, so what it needs
// and records lives in the globals above. With g_moveAway empty it only records. The step is noted
// before the move, so step 2 is in the list even when the folder goes away.
void noteStep(int step)
{
    g_steps << step;
    if (step == 2 && !g_moveAway.isEmpty())
        QDir().rename(g_moveAway, g_movedTo);
}

// The name expected when "pktemp-files" can't be used. It is built from the effective user id: for
// user 1000 it is "pktemp-files-1000".
QString uidName()
{
    return QStringLiteral("pktemp-files-") + QString::number(::geteuid());
}

// A large folder's listing against QDir with the same filters: the names
// (count of them given), each with its own time, and for plain files, whose
// type the listing tells and which are not asked about without times, the
// folder's own order in both listings.
void listsAsQDir(const QString &folder, EFolderEntries kinds, int count)
{
    const bool folders = kinds == EFolderEntries::FilesAndFolders;
    const QDir::Filters filter =
        folders ? QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files | QDir::NoSymLinks;
    // Sorted again by plain string comparison, because QDir's own order follows other rules; the
    // lister's result is sorted the same way before the two are compared.
    QStringList expected = QDir(folder).entryList(filter);
    expected.sort();
    // This checks the test folder rather than the lister: if QDir didn't see the intended number
    // of entries, agreement with it would prove little.
    QCOMPARE(expected.size(), count);

    QVector<qint64> seconds;
    const QStringList timed = duListFolder(folder, kinds, -1, &seconds);
    // Names and times are parallel lists, joined only by their index. Equal lengths must be
    // certain before the loop reads seconds.at(i).
    QCOMPARE(seconds.size(), timed.size());
    QStringList sorted = timed;
    sorted.sort();
    QCOMPARE(sorted, expected);
    for (int i = 0; i < timed.size(); ++i) {
        // QFileInfo follows links for the modification time, so a linked entry is expected to
        // carry its target's time, not the link's.
        const QFileInfo entry(folder + QLatin1Char('/') + timed.at(i));
        QCOMPARE(seconds.at(i), entry.lastModified().toSecsSinceEpoch());
    }
    // Compared without sorting, so this checks the order and not just the set of names: asking for
    // times must not rearrange the listing.
    if (!folders)
        QCOMPARE(duListFolder(folder, kinds), timed);
}

} // namespace

// Qt Test runs initTestCase first and then the private slots in the order they are declared, all
// on one object. The tests share m_root but mostly work in a subfolder of their own. The temporary
// folder tests share the one path that getTmpPath settles on, so each of them has to leave a
// usable folder, or nothing, at that path for the next.
class TestDiskUtils : public QObject
{
    Q_OBJECT
private:
    // Holds the test folders and removes them when the test object is destroyed. It is created
    // together with the object, before initTestCase changes TMPDIR, so it doesn't lie inside the
    // folder that variable then names.
    QTemporaryDir m_root;
    QString m_systemTemp;  // what the program sees as the system's temporary folder
    QString m_plantTarget; // where the link planted at "pktemp-files" points

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Someone planted a link where the shared temporary folder would be.
        // The program must neither use nor empty what it points to.
        m_systemTemp = m_root.path() + QStringLiteral("/systemp");
        m_plantTarget = m_root.path() + QStringLiteral("/victim");
        QVERIFY(QDir().mkpath(m_systemTemp));
        // Known contents at two depths, so that later tests can tell from tree(m_plantTarget)
        // whether something followed the planted link and deleted a file or went into the
        // subfolder.
        writeFile(m_plantTarget + QStringLiteral("/precious.txt"), "keep me");
        writeFile(m_plantTarget + QStringLiteral("/sub/deep.txt"), "me too");
        QVERIFY(makeLink(m_plantTarget, m_systemTemp + QStringLiteral("/pktemp-files")));
        // Qt takes the temporary folder from TMPDIR on Unix. It is set after the link is planted
        // and before the first getTmpPath() of the tests, since that call fixes the path for the
        // whole run.
        qputenv("TMPDIR", QFile::encodeName(m_systemTemp));
    }

    void duCheckDir_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        const QString base = m_root.path() + QStringLiteral("/check");
        // The data function runs once before its rows, so these folders exist by the time the rows
        // are checked. The rows below "none" depend on that folder not being made.
        QDir().mkpath(base + QStringLiteral("/untitled"));
        QDir().mkpath(base + QStringLiteral("/real"));
        QTest::newRow("existing untitled") << base + "/untitled" << base + "/untitled";
        QTest::newRow("existing untitled/") << base + "/untitled/" << base + "/untitled/";
        QTest::newRow("existing other") << base + "/real" << base + "/real";
        // For a missing path the last part is dropped if it is exactly "untitled", with or without
        // a final slash, and the slash before it stays: ".../none/untitled" becomes ".../none/".
        // Any other path comes back unchanged, even if it is missing too.
        QTest::newRow("missing untitled/") << base + "/none/untitled/" << base + "/none/";
        QTest::newRow("missing untitled") << base + "/none/untitled" << base + "/none/";
        QTest::newRow("missing Untitled/ is case-sensitive") << base + "/none/Untitled/"
                                                             << base + "/none/Untitled/";
        QTest::newRow("missing other") << base + "/none/other" << base + "/none/other";
        // With no folder in front, dropping "untitled" leaves nothing. The row expects that no
        // entry of that name exists in the working folder.
        QTest::newRow("bare untitled") << "untitled" << "";
        QTest::newRow("empty") << "" << "";
    }
    void duCheckDir()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The "::" is required: inside the class the plain name means the test slot, which hides
        // the function under test.
        QCOMPARE(::duCheckDir(path), expected);
    }

    // The first call sees the planted link, so the per-user name is used.
    void tmpPathAvoidsPlantedLinkAndStaysFixed()
    {
        const QString first = getTmpPath();
        QCOMPARE(first, m_systemTemp + QLatin1Char('/') + uidName());
        QVERIFY(!first.endsWith(QLatin1Char('/')));
        QVERIFY(QFileInfo(first).isDir());
        QVERIFY(!isLink(first));
        QCOMPARE(modeOf(first), 0700);

        // Fixed for the run: a changed system folder is not looked at again.
        qputenv("TMPDIR", QFile::encodeName(m_root.path()));
        QCOMPARE(getTmpPath(), first);
        // Put back because the variable belongs to the whole process, and later tests that ask for
        // the system's temporary folder would otherwise get m_root.
        qputenv("TMPDIR", QFile::encodeName(m_systemTemp));
    }

    // Only plain visible files and links at the top level are to go. The folder is filled with one
    // of each kind, links to a file and to a folder included, and the tree afterwards shows which
    // were spared.
    void clearTmpFolderKeepsHiddenFilesAndFolders()
    {
        const QString tmp = getTmpPath();
        writeFile(tmp + QStringLiteral("/a.txt"), "a");
        writeFile(tmp + QStringLiteral("/B.jpg"), "b");
        writeFile(tmp + QStringLiteral("/.hidden"), "h");
        writeFile(tmp + QStringLiteral("/sub/inner.txt"), "i");
        writeFile(tmp + QStringLiteral("/sub/.inner"), "j");
        const QString outside = m_root.path() + QStringLiteral("/outside");
        writeFile(outside + QStringLiteral("/file.txt"), "outside");
        QVERIFY(makeLink(outside + QStringLiteral("/file.txt"), tmp + QStringLiteral("/filelink")));
        QVERIFY(makeLink(outside, tmp + QStringLiteral("/dirlink")));

        clearTmpFolder();

        // Links go themselves; what they point to stays.
        QCOMPARE(tree(tmp), QStringList({".hidden", "sub/", "sub/.inner", "sub/inner.txt"}));
        QCOMPARE(readFile(outside + QStringLiteral("/file.txt")), QByteArray("outside"));
        // The planted link sits beside the chosen folder under the shared name. Clearing must
        // leave both the link and the files behind it as they were.
        QCOMPARE(tree(m_plantTarget), QStringList({"precious.txt", "sub/", "sub/deep.txt"}));
        QVERIFY(isLink(m_systemTemp + QStringLiteral("/pktemp-files")));
    }

    void clearTmpFolderCreatesMissingFolderPrivately()
    {
        const QString tmp = getTmpPath();
        // Removes the folder with what the previous test left in it. The path itself stays
        // decided, so clearTmpFolder has to make the folder again at the same place, and with mode
        // 0700 rather than what the umask would give.
        QVERIFY(QDir(tmp).removeRecursively());
        clearTmpFolder();
        QVERIFY(QFileInfo(tmp).isDir());
        QCOMPARE(modeOf(tmp), 0700);
    }

    // The folder became a link after the path was decided: it is not emptied.
    void clearTmpFolderRefusesLinkAtItsPlace()
    {
        const QString tmp = getTmpPath();
        // The real folder must go first, since a link can't be made under a name that is in use.
        QVERIFY(QDir(tmp).removeRecursively());
        QVERIFY(makeLink(m_plantTarget, tmp));
        clearTmpFolder();
        QCOMPARE(tree(m_plantTarget), QStringList({"precious.txt", "sub/", "sub/deep.txt"}));
        QVERIFY(isLink(tmp));
        // Removing a link unlinks the link only, not the folder it points to. The clear that
        // follows makes a real folder again, which shows that the refusal lasts only as long as
        // the link is there, and leaves a normal folder for later tests.
        QVERIFY(QFile::remove(tmp));
        clearTmpFolder();
        QVERIFY(QFileInfo(tmp).isDir() && !isLink(tmp));
    }

    void safeTmpFolder_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected"); // folder name, or empty for none
        QTest::newRow("missing") << "missing" << "pktemp-files";
        QTest::newRow("own folder") << "own" << "pktemp-files";
        QTest::newRow("own folder, open to all") << "loose" << "pktemp-files";
        QTest::newRow("link") << "link" << uidName();
        QTest::newRow("dangling link") << "dangling" << uidName();
        QTest::newRow("plain file") << "file" << uidName();
        // With both possible names taken by links there is no folder left to choose, and the
        // answer is an empty path rather than one of the links.
        QTest::newRow("both names are links") << "bothlinks" << "";
        QTest::newRow("other user's folder") << "foreign" << uidName();
    }
    void safeTmpFolder()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        // Each row gets a fresh parent folder, removed when the row ends, so what one row sets up
        // under "pktemp-files" can't affect the next.
        QTemporaryDir parentDir(m_root.path() + QStringLiteral("/safe-XXXXXX"));
        const QString parent = parentDir.path();
        const QString shared = parent + QStringLiteral("/pktemp-files");
        const QString own = parent + QLatin1Char('/') + uidName();
        const QString target = parent + QStringLiteral("/target");
        // Made for every row, even those that don't link to it, so that the check of its contents
        // at the end needs no condition.
        writeFile(target + QStringLiteral("/t.txt"), "t");

        if (setup == QLatin1String("own")) {
            QVERIFY(QDir().mkdir(shared));
            QVERIFY(QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner));
        } else if (setup == QLatin1String("loose")) {
            QVERIFY(QDir().mkdir(shared));
            // Set with chmod, which the umask doesn't reduce. The folder belongs to the user, so
            // it is still accepted, but the check below wants it narrowed from 0777 to 0700.
            QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
        } else if (setup == QLatin1String("link")) {
            QVERIFY(makeLink(target, shared));
        } else if (setup == QLatin1String("dangling")) {
            // The target is missing on purpose. Making a folder through the link would create
            // "nowhere", and the last check of this test looks for that.
            QVERIFY(makeLink(parent + QStringLiteral("/nowhere"), shared));
        } else if (setup == QLatin1String("file")) {
            writeFile(shared, "not a folder");
        } else if (setup == QLatin1String("bothlinks")) {
            QVERIFY(makeLink(target, shared));
            QVERIFY(makeLink(target, own));
        } else if (setup == QLatin1String("foreign")) {
            QVERIFY(QDir().mkdir(shared));
            writeFile(shared + QStringLiteral("/theirs.txt"), "theirs");
            // Giving a folder to another user normally needs root, so elsewhere this row is
            // skipped. When it does run as root, the expected fallback name is "pktemp-files-0".
            if (::chown(QFile::encodeName(shared).constData(), 65534, 65534) != 0)
                QSKIP("changing a folder's owner needs root");
        }

        const QString chosen = duSafeTmpFolder(parent);
        if (expected.isEmpty()) {
            QVERIFY(chosen.isEmpty());
        } else {
            QCOMPARE(chosen, parent + QLatin1Char('/') + expected);
            // isDir() alone follows links and would accept a link to a folder, so the link check
            // is needed beside it.
            QVERIFY(QFileInfo(chosen).isDir() && !isLink(chosen));
            QCOMPARE(modeOf(chosen), 0700);
        }
        // Nothing that was there before was touched.
        QCOMPARE(tree(target), QStringList({"t.txt"}));
        if (setup == QLatin1String("foreign"))
            QCOMPARE(readFile(shared + QStringLiteral("/theirs.txt")), QByteArray("theirs"));
        if (setup == QLatin1String("file"))
            QCOMPARE(readFile(shared), QByteArray("not a folder"));
        if (setup == QLatin1String("dangling"))
            QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/nowhere")));
    }

    void clearFolderEdges()
    {
        // A missing folder and an empty path (the working folder) do nothing.
        const QString work = m_root.path() + QStringLiteral("/work");
        writeFile(work + QStringLiteral("/keep.txt"), "k");
        const QString before = QDir::currentPath();
        // An empty path can be taken to mean the current folder. Working inside "work" makes such
        // a mistake visible, as keep.txt would be gone.
        QVERIFY(QDir::setCurrent(work));
        clearFolder(QString());
        clearFolder(work + QStringLiteral("/missing"));
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(tree(work), QStringList({"keep.txt"}));

        // The home folder is never emptied as a whole.
        writeFile(QDir::homePath() + QStringLiteral("/notes.txt"), "n");
        // The home folder has to be recognised in both spellings, with and without the final
        // slash, so comparing the text of the path alone is not enough.
        clearFolder(QDir::homePath());
        clearFolder(QDir::homePath() + QLatin1Char('/'));
        QCOMPARE(readFile(QDir::homePath() + QStringLiteral("/notes.txt")), QByteArray("n"));

        // Without a trailing "/" as well as with one.
        writeFile(work + QStringLiteral("/sub/x"), "x");
        clearFolder(work);
        // keep.txt is gone while "sub" and its file remain: clearing takes the files at the top
        // level and doesn't go into subfolders.
        QCOMPARE(tree(work), QStringList({"sub/", "sub/x"}));
    }

    void copyFolderTree()
    {
        // The source mixes nested folders with three things that must not arrive: hidden files,
        // hidden folders and links. The copy fills gaps only: a file already in the destination
        // keeps its content, while new files are still added beside it, as in "one", where c.txt
        // stays old and two/d.txt is new.
        const QString src = m_root.path() + QStringLiteral("/copy-src");
        const QString dst = m_root.path() + QStringLiteral("/copy-dst");
        writeFile(src + QStringLiteral("/a.txt"), "A");
        writeFile(src + QStringLiteral("/b.txt"), "B");
        writeFile(src + QStringLiteral("/.hidden"), "H");
        writeFile(src + QStringLiteral("/one/c.txt"), "C");
        writeFile(src + QStringLiteral("/one/two/d.txt"), "D");
        writeFile(src + QStringLiteral("/three/e.txt"), "E");
        writeFile(src + QStringLiteral("/.hiddendir/f.txt"), "F");
        const QString outside = m_root.path() + QStringLiteral("/copy-outside");
        writeFile(outside + QStringLiteral("/secret.txt"), "S");
        QVERIFY(makeLink(outside + QStringLiteral("/secret.txt"), src + QStringLiteral("/filelink")));
        QVERIFY(makeLink(outside, src + QStringLiteral("/dirlink")));

        // The destination already holds some of the files, one with other content.
        writeFile(dst + QStringLiteral("/a.txt"), "old A");
        writeFile(dst + QStringLiteral("/one/c.txt"), "old C");

        copyFolder(src, dst);

        QCOMPARE(tree(dst), QStringList({"a.txt", "b.txt", "one/", "one/c.txt", "one/two/",
                                          "one/two/d.txt", "three/", "three/e.txt"}));
        QCOMPARE(readFile(dst + QStringLiteral("/a.txt")), QByteArray("old A"));
        QCOMPARE(readFile(dst + QStringLiteral("/b.txt")), QByteArray("B"));
        QCOMPARE(readFile(dst + QStringLiteral("/one/c.txt")), QByteArray("old C"));
        QCOMPARE(readFile(dst + QStringLiteral("/one/two/d.txt")), QByteArray("D"));
    }

    void copyFolderNeverWritesThroughLinks()
    {
        const QString src = m_root.path() + QStringLiteral("/lsrc");
        const QString dst = m_root.path() + QStringLiteral("/ldst");
        const QString outside = m_root.path() + QStringLiteral("/lout");
        writeFile(src + QStringLiteral("/x.txt"), "X");
        writeFile(src + QStringLiteral("/sub/y.txt"), "Y");
        QVERIFY(QDir().mkpath(dst));
        // The folder stays empty, so a single file in it afterwards shows that the copy wrote
        // through a link.
        QVERIFY(QDir().mkpath(outside));
        // Links in the destination under the names that will be copied.
        QVERIFY(makeLink(outside + QStringLiteral("/x.txt"), dst + QStringLiteral("/x.txt")));
        // Two different ways out are set up. The link x.txt is dangling, and a plain open for
        // writing would create its target; the link "sub" stands where a folder is expected, and
        // y.txt would land in the linked folder.
        QVERIFY(makeLink(outside, dst + QStringLiteral("/sub")));
        copyFolder(src, dst);
        QCOMPARE(tree(outside), QStringList());
    }

    void copyFolderRefusals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("created"); // must not exist afterwards
        const QString r = m_root.path() + QStringLiteral("/refuse");
        QTest::newRow("missing source") << r + "/nosrc" << r + "/out" << r + "/out";
        // A destination inside the source would become part of what is being copied, so the copy
        // must stop before making the folder.
        QTest::newRow("inside the source") << r + "/src" << r + "/src/inner" << r + "/src/inner";
        // Nothing can be named as created here. Since the test makes "refuse" the working folder,
        // a copy that took the empty path for the current folder would show up in the final tree.
        QTest::newRow("empty destination") << r + "/src" << "" << "";
    }
    void copyFolderRefusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(QString, created);
        const QString r = m_root.path() + QStringLiteral("/refuse");
        // Written again for each row, so every row starts from the same two files.
        writeFile(r + QStringLiteral("/src/f.txt"), "f");
        writeFile(r + QStringLiteral("/src/d/g.txt"), "g");
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(r));
        copyFolder(source, destination);
        QVERIFY(QDir::setCurrent(before));
        if (!created.isEmpty())
            QVERIFY(!QFileInfo::exists(created));
        QCOMPARE(tree(r), QStringList({"src/", "src/d/", "src/d/g.txt", "src/f.txt"}));
    }

    // A new user may have no documents folder: the destination is made with
    // every missing parent; a parent that is a file stops the copy.
    void copyFolderMakesMissingParents()
    {
        const QString r = m_root.path() + QStringLiteral("/parents");
        writeFile(r + QStringLiteral("/src/f.txt"), "f");
        writeFile(r + QStringLiteral("/src/d/g.txt"), "g");
        copyFolder(r + QStringLiteral("/src"), r + QStringLiteral("/home/Documents/Docs"));
        QCOMPARE(tree(r + QStringLiteral("/home")),
                 QStringList({"Documents/", "Documents/Docs/", "Documents/Docs/d/", "Documents/Docs/d/g.txt",
                              "Documents/Docs/f.txt"}));

        // A plain file where a parent folder is needed: no folder can be made below it, and the
        // file must not be replaced to make room.
        writeFile(r + QStringLiteral("/blocked"), "a file");
        copyFolder(r + QStringLiteral("/src"), r + QStringLiteral("/blocked/Docs"));
        QCOMPARE(readFile(r + QStringLiteral("/blocked")), QByteArray("a file"));
    }

    void copyFolderOntoItselfChangesNothing()
    {
        const QString src = m_root.path() + QStringLiteral("/self");
        writeFile(src + QStringLiteral("/f.txt"), "f");
        copyFolder(src, src);
        // The second call names the same folder with a final slash, so "the same folder" can't be
        // decided by comparing the two strings as given.
        copyFolder(src + QStringLiteral("/"), src);
        QCOMPARE(tree(src), QStringList({"f.txt"}));
    }

    // The plain-file listing of picture folders: what QDir lists with
    // Files | NoSymLinks (hidden files, folders, links, pipes left out),
    // with each file's own modification time from lstat.
    // The copy without a sync of its own: the bytes and permissions (the
    // source's own, a read-only one too), never onto an existing file,
    // nothing left behind when it fails; into a new file by name, or into
    // one the caller made and holds open (a part).
    void copyFileContents_data()
    {
        QTest::addColumn<bool>("into");
        QTest::addColumn<int>("bytes"); // -1: no source
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("copied");
        for (const bool into : {false, true}) {
            const QString how = into ? QStringLiteral("into an open file: ") : QStringLiteral("by name: ");
            QTest::newRow(qPrintable(how + "picture")) << into << 300000 << 0640 << false << true;
            QTest::newRow(qPrintable(how + "empty")) << into << 0 << 0640 << false << true;
            // 3 << 20 is 3145728, so the file has 3145745 bytes. The odd 17 at the end make sure
            // that the last piece is a short one for buffers of the usual power-of-two sizes.
            QTest::newRow(qPrintable(how + "larger than one read")) << into << (3 << 20) + 17 << 0640 << false << true;
            QTest::newRow(qPrintable(how + "read-only")) << into << 1000 << 0444 << false << true;
            QTest::newRow(qPrintable(how + "no source")) << into << -1 << 0640 << false << false;
        }
        // Only by name: in the other way the caller makes the target itself with O_EXCL, so a file
        // that was there before can't reach the copy.
        QTest::newRow("by name: target exists") << false << 1000 << 0640 << true << false;
    }
    void copyFileContents()
    {
        QFETCH(bool, into);
        QFETCH(int, bytes);
        QFETCH(int, mode);
        QFETCH(bool, targetExists);
        QFETCH(bool, copied);
        const QString folder = m_root.path() + QStringLiteral("/copy-") + QString::number(qHash(QTest::currentDataTag()));
        const QString source = folder + QStringLiteral("/source.jpg");
        const QString target = folder + QStringLiteral("/target.jpg");
        // Rows need folders of their own: a target.jpg left by an earlier row would make the
        // exclusive open below fail, or the copy by name refuse.
        QVERIFY(QDir().mkpath(folder));
        QByteArray content(qMax(0, bytes), Qt::Uninitialized);
        // i * 7 alone repeats every 256 bytes, and swapped or repeated blocks could go unnoticed.
        // Adding i / 251 shifts the pattern: byte 0 is 0, but byte 256 is 1792 + 1, which is 1 as
        // a char.
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 + i / 251);
        if (bytes >= 0) {
            writeFile(source, content);
            // The mode is set after writing, because a file with 0444 can't normally be opened for
            // writing again. Setting it explicitly also keeps the umask out of the comparison at
            // the end.
            QCOMPARE(::chmod(QFile::encodeName(source).constData(), mode_t(mode)), 0);
        }
        if (targetExists)
            writeFile(target, "theirs");
        if (into) {
            // O_EXCL guarantees a new, empty file. Its mode is 0666 less the umask, so the mode
            // checked at the end has to come from the copy and not from this call.
            const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            QVERIFY(fd >= 0);
            QCOMPARE(duCopyFileInto(source, fd), copied);
            // The descriptor stays the caller's. A successful close also shows that duCopyFileInto
            // didn't close it already.
            QCOMPARE(::close(fd), 0);
            if (!copied)
                QCOMPARE(QFileInfo(target).size(), qint64(0)); // the caller's to remove
        } else {
            QCOMPARE(duCopyFileContents(source, target), copied);
            // After a failed copy by name there are two valid results: an existing target still
            // holds its own content, and otherwise no target is left at all.
            if (!copied)
                QCOMPARE(readFile(target), targetExists ? QByteArray("theirs") : QByteArray("<missing>"));
        }
        if (copied) {
            QCOMPARE(readFile(target), content);
            struct stat made;
            QCOMPARE(::stat(QFile::encodeName(target).constData(), &made), 0);
            QCOMPARE(int(made.st_mode & 0777), mode);
        }
    }

    void copyFileContentsOnAFullDisk()
    {
        const QString source = m_root.path() + QStringLiteral("/big.jpg");
        // The source lies on the ordinary disk and only the target on the small one, so it is the
        // writing that runs out of room. The copy must then report failure and also remove the
        // part it had written.
        writeFile(source, QByteArray(200000, 'p'));
        CSmallDisk disk(m_root.path() + QStringLiteral("/small"), 64);
        PK_SMALL_DISK_OR_SKIP(disk);
        const QString target = disk.path() + QStringLiteral("/copy.jpg");
        QVERIFY(!duCopyFileContents(source, target));
        QVERIFY(!QFileInfo::exists(target));
    }

    // Every step of putting a file in place counts: a folder sync that fails
    // (the folder went away after the rename) fails the exchange before its
    // last step.
    void replaceReportsTheFolderSync_data()
    {
        QTest::addColumn<bool>("folderGoes");
        QTest::newRow("every step succeeds") << false;
        QTest::newRow("folder sync fails") << true;
    }
    void replaceReportsTheFolderSync()
    {
        QFETCH(bool, folderGoes);
        const QString folder = m_root.path() + QStringLiteral("/replace");
        const QString moved = m_root.path() + QStringLiteral("/replace-moved");
        // Both rows use the same names. Leftovers in either folder would disturb the next run, and
        // the rename in noteStep fails if "replace-moved" already exists with files in it.
        QDir(folder).removeRecursively();
        QDir(moved).removeRecursively();
        writeFile(folder + QStringLiteral("/doc.qvd"), "old");
        writeFile(folder + QStringLiteral("/doc.qvd.tmp"), "new");
        g_steps.clear();
        // The globals are set before the hook is installed. An empty name tells noteStep to leave
        // the folder where it is.
        g_moveAway = folderGoes ? folder : QString();
        g_movedTo = moved;
        duSetReplaceHook(noteStep);
        const bool replaced = duKeepAndReplace(folder + QStringLiteral("/doc.qvd.tmp"),
                                               folder + QStringLiteral("/doc.qvd"),
                                               folder + QStringLiteral("/doc.qvd.000"));
        // Taken out before the first comparison, because a failing QCOMPARE returns at once and
        // would leave the hook installed for later tests.
        duSetReplaceHook(nullptr);
        QCOMPARE(replaced, !folderGoes);
        // The numbers name the steps and are not their order: 4 comes between 0 and 1. When the
        // folder sync fails, the list ends at 2 and step 3 is not reached.
        QCOMPARE(g_steps, folderGoes ? QList<int>({0, 4, 1, 2}) : QList<int>({0, 4, 1, 2, 3}));
        // By step 2 the renames are done, so even the exchange that reports failure has the new
        // document in place and the old one kept as ".000". Both have moved along with the folder,
        // so that is where they are looked for.
        const QString now = folderGoes ? moved : folder;
        QCOMPARE(readFile(now + QStringLiteral("/doc.qvd")), QByteArray("new"));
        QCOMPARE(readFile(now + QStringLiteral("/doc.qvd.000")), QByteArray("old"));
        QVERIFY(!QFileInfo::exists(now + QStringLiteral("/doc.qvd.tmp")));
    }

    void plainFilesMatchQDirWithTimes()
    {
        const QString folder = m_root.path() + QStringLiteral("/plain");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        writeFile(folder + QStringLiteral("/a.jpg"), "a");
        writeFile(folder + QStringLiteral("/b c.png"), "b");
        writeFile(folder + QStringLiteral("/\u00e9t\u00e9.jpg"), "e");
        writeFile(folder + QStringLiteral("/.hidden.jpg"), "h");
        writeFile(folder + QStringLiteral("/empty"), "");
        writeFile(m_root.path() + QStringLiteral("/outside.jpg"), "o");
        QVERIFY(makeLink(m_root.path() + QStringLiteral("/outside.jpg"), folder + QStringLiteral("/link.jpg")));
        QVERIFY(makeLink(folder + QStringLiteral("/gone"), folder + QStringLiteral("/dangling.jpg")));
        QVERIFY(makeLink(folder + QStringLiteral("/sub"), folder + QStringLiteral("/dirlink")));
        // A pipe is neither a folder nor a link, so it is left out only if the lister asks for
        // regular files and doesn't just exclude the other two kinds.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
        // Times far apart: the one of the picture, not of the link's target.
        const struct { const char *name; qint64 seconds; } times[] = {
            {"a.jpg", 1000000000}, {"b c.png", 1500000000}, {"empty", 0}};
        // Opened with ReadWrite, which doesn't truncate, since setFileTime needs an open file. The
        // time 0 for "empty" is a real value and must come back as such.
        for (const auto &t : times) {
            QFile file(folder + QLatin1Char('/') + QString::fromUtf8(t.name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(t.seconds, Qt::UTC),
                                     QFileDevice::FileModificationTime));
        }

        QStringList expected = QDir(folder).entryList(QDir::Files | QDir::NoSymLinks);
        expected.sort();
        // Spelling out the names guards the comparison itself: the lister is measured against
        // QDir, so QDir must first be shown to give the intended four. The accented name sorts
        // last because its first character lies beyond ASCII.
        QCOMPARE(expected, QStringList({"a.jpg", "b c.png", "empty", QStringLiteral("\u00e9t\u00e9.jpg")}));

        QVector<qint64> seconds;
        const QStringList listed = duPlainFiles(folder, &seconds);
        QCOMPARE(seconds.size(), listed.size());
        // The lister promises no sorted order, so times are looked up by name. Sorting the names
        // alone would break their pairing with the times.
        QHash<QString, qint64> byName;
        for (int i = 0; i < listed.size(); ++i)
            byName.insert(listed.at(i), seconds.at(i));
        QStringList sorted = listed;
        sorted.sort();
        QCOMPARE(sorted, expected);
        for (const auto &t : times)
            QCOMPARE(byName.value(QString::fromUtf8(t.name)), t.seconds);
        const QFileInfo accented(folder + QStringLiteral("/\u00e9t\u00e9.jpg"));
        QCOMPARE(byName.value(accented.fileName()), accented.lastModified().toSecsSinceEpoch());

        // Without times the same names; a missing folder lists nothing.
        QStringList plain = duPlainFiles(folder);
        plain.sort();
        QCOMPARE(plain, expected);
        // The vector still holds the times of the earlier listing, so the check after this shows
        // that a failed listing empties it instead of leaving old values.
        QVERIFY(duPlainFiles(folder + QStringLiteral("/missing"), &seconds).isEmpty());
        QVERIFY(seconds.isEmpty());
        QVERIFY(duPlainFiles(folder + QStringLiteral("/a.jpg")).isEmpty());
    }

    // The one folder lister against QDir with the same filters: plain files
    // without links, or files and folders with links followed, and only the
    // names of one length (counted in characters, not bytes).
    void listFolderMatchesQDir_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::addColumn<int>("length");
        for (const bool folders : {false, true}) {
            const char *kind = folders ? "files and folders" : "plain files";
            // -1 means no limit. 3 meets only the folder "sub"; 4 meets two files, but also the
            // hidden ".hid" and the pipe; 7 meets "abcdefg", the accented "été.jpg" with its nine
            // bytes, and "dirlink" when folders are wanted; 8 meets only "link.jpg"; 12 only the
            // dangling link, so nothing is listed.
            for (const int length : {-1, 3, 4, 7, 8, 12})
                QTest::addRow("%s, length %d", kind, length) << folders << length;
        }
    }

    void listFolderMatchesQDir()
    {
        QFETCH(bool, folders);
        QFETCH(int, length);
        const QString folder = m_root.path() + QStringLiteral("/listed");
        // The first row makes the folder and the others reuse it, which works because the rows
        // only read from it.
        if (!QFileInfo::exists(folder)) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/.hid")));
            for (const QString &name : {QStringLiteral("abcd"), QStringLiteral("a.jpg"),
                                        QStringLiteral("abcdefg"), QStringLiteral(".hidden"),
                                        // Four characters in seven bytes, seven in nine.
                                        QStringLiteral("étés"), QStringLiteral("été.jpg")})
                writeFile(folder + QLatin1Char('/') + name, "x");
            writeFile(m_root.path() + QStringLiteral("/far.jpg"), "o");
            QVERIFY(makeLink(m_root.path() + QStringLiteral("/far.jpg"), folder + QStringLiteral("/link.jpg")));
            QVERIFY(makeLink(folder + QStringLiteral("/gone"), folder + QStringLiteral("/dangling.jpg")));
            QVERIFY(makeLink(folder + QStringLiteral("/sub"), folder + QStringLiteral("/dirlink")));
            QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
            // The link's target far from the others in time: a followed link
            // gives the target's time.
            QFile far(m_root.path() + QStringLiteral("/far.jpg"));
            QVERIFY(far.open(QIODevice::ReadWrite));
            QVERIFY(far.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC),
                                    QFileDevice::FileModificationTime));
        }

        const QStringList patterns =
            length >= 0 ? QStringList(QString(length, QLatin1Char('?'))) : QStringList();
        const QDir::Filters filter =
            folders ? QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files | QDir::NoSymLinks;
        QStringList expected = QDir(folder).entryList(patterns, filter);
        expected.sort();

        const EFolderEntries kinds = folders ? EFolderEntries::FilesAndFolders : EFolderEntries::PlainFiles;
        QStringList listed = duListFolder(folder, kinds, length);
        listed.sort();
        QCOMPARE(listed, expected);

        QVector<qint64> seconds;
        const QStringList timed = duListFolder(folder, kinds, length, &seconds);
        QCOMPARE(seconds.size(), timed.size());
        for (int i = 0; i < timed.size(); ++i) {
            const QFileInfo entry(folder + QLatin1Char('/') + timed.at(i));
            QCOMPARE(seconds.at(i), entry.lastModified().toSecsSinceEpoch());
        }
        // A fixed answer beside the one from QDir: the link to a file is followed and listed under
        // its own name. The loop above has already compared its time with that of far.jpg.
        if (folders && length == 8)
            QCOMPARE(timed, QStringList{QStringLiteral("link.jpg")});
        // A path that names a plain file and one that doesn't exist both give an empty list,
        // whatever kind and length are asked for.
        QVERIFY(duListFolder(folder + QStringLiteral("/abcd"), kinds, length).isEmpty());
        QVERIFY(duListFolder(folder + QStringLiteral("/missing"), kinds, length, &seconds).isEmpty());
        QVERIFY(seconds.isEmpty());
    }

    // A folder large enough to be asked about in parts on the pool: the
    // same entries, in the same order, each with its own time, as a listing
    // that asks nothing (the order) and as QDir (the names and times).
    void largeFolderListedInParts_data()
    {
        QTest::addColumn<bool>("folders");
        QTest::newRow("plain files") << false;
        QTest::newRow("files and folders") << true;
    }

    void largeFolderListedInParts()
    {
        QFETCH(bool, folders);
        const QString folder = m_root.path() + QStringLiteral("/large");
        const int files = 3000;
        // Made by the first row and only read by the second, so the 3000 files are written once.
        if (!QFileInfo::exists(folder)) {
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
            for (int i = 0; i < files; ++i) {
                // Every tenth name is not ASCII; every file has its own time.
                const QString stem = i % 10 == 0 ? QStringLiteral("\u00e9t\u00e9") : QStringLiteral("p");
                // The number is padded to five digits: 20 gives "été00020.jpg" and 21 gives
                // "p00021.jpg". The two stems differ in byte length, so the names don't all take
                // the same room.
                const QString name = stem + QStringLiteral("%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
                QFile file(folder + QLatin1Char('/') + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // Neighbours lie seven seconds apart: file 0 has 1000000000 and file 2 has
                // 1000000014. If parts were joined in the wrong order or shifted by one, a name
                // would get a time that doesn't match.
                const QDateTime time = QDateTime::fromSecsSinceEpoch(1000000000 + qint64(i) * 7, Qt::UTC);
                QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
            }
            writeFile(folder + QStringLiteral("/.hidden.jpg"), "h");
            writeFile(m_root.path() + QStringLiteral("/far-large.jpg"), "o");
            QVERIFY(makeLink(m_root.path() + QStringLiteral("/far-large.jpg"), folder + QStringLiteral("/link.jpg")));
            QVERIFY(makeLink(folder + QStringLiteral("/gone"), folder + QStringLiteral("/dangling.jpg")));
            QVERIFY(makeLink(folder + QStringLiteral("/sub"), folder + QStringLiteral("/dirlink")));
            QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
        }
        // The folder, the link to it and the link to a file besides the files.
        listsAsQDir(folder, folders ? EFolderEntries::FilesAndFolders : EFolderEntries::PlainFiles,
                    folders ? files + 3 : files);
    }

    // A folder whose own size tells less than its names hold (a memory file
    // system counts a few bytes per entry, whatever its name): the listing
    // outgrows what it reserved from that size and still gives every name
    // and time, in the folder's own order.
    void folderSmallerThanItsNames()
    {
        QString base;
        // The usual temporary folder is tried first and /dev/shm second. Only a tmpfs will do,
        // since the test depends on how such a file system reports the size of a folder.
        for (const QString &candidate : {QDir::tempPath(), QStringLiteral("/dev/shm")}) {
            const QStorageInfo storage(candidate);
            if (storage.isValid() && storage.fileSystemType() == "tmpfs" && QFileInfo(candidate).isWritable()) {
                base = candidate;
                break;
            }
        }
        if (base.isEmpty())
            QSKIP("no memory file system to make the folder in");
        // This folder lies outside m_root when /dev/shm is used, so it has its own QTemporaryDir,
        // which removes it when the test returns.
        QTemporaryDir root(base + QStringLiteral("/pk-listing-XXXXXX"));
        QVERIFY(root.isValid());
        const QString folder = root.path();
        const int files = 3000;
        for (int i = 0; i < files; ++i) {
            // 130 characters (up to 250 bytes), every tenth not ASCII; every
            // file its own time.
            const QString stem = i % 10 == 0 ? QStringLiteral("\u00e9") : QStringLiteral("p");
            // 120 repeats, six digits and ".jpg" make 130 characters. With the two-byte "é" that
            // is 240 + 10 = 250 bytes, just below the usual limit of 255 bytes for a file name.
            const QString name = stem.repeated(120) + QStringLiteral("%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
            QFile file(folder + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QDateTime time = QDateTime::fromSecsSinceEpoch(1000000000 + qint64(i) * 7, Qt::UTC);
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        }
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QVERIFY(makeLink(folder + QStringLiteral("/gone"), folder + QStringLiteral("/dangling.jpg")));
        struct stat folderStat = {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &folderStat), 0);
        // Checks that the case really arises. Each name has more than 120 bytes, so 3000 * 120 =
        // 360000 is less than the names need; a folder size below that can't cover them.
        QVERIFY2(folderStat.st_size < files * 120, "the folder's size would cover its names");

        listsAsQDir(folder, EFolderEntries::PlainFiles, files);
        // A failed comparison inside listsAsQDir returns from the helper only, so the test has to
        // stop itself before the second listing.
        if (QTest::currentTestFailed())
            return;
        // Just one more than the files: "sub" is a folder and counts, while the dangling link
        // leads nowhere and is left out of both listings.
        listsAsQDir(folder, EFolderEntries::FilesAndFolders, files + 1);
    }
};

// The moc file is included after this because the class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object code that finds the test slots would be missing when linking.
PK_TEST_MAIN(TestDiskUtils)
#include "tst_diskutils.moc"
