// Folder copy and removal of CDataFile: which entries are seen, what stays
// on failure, the progress window, free collection names, and the guard that
// keeps the operations out of links, overlapping trees and foreign folders.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryDir>

#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "platform/diskutils.h"
#include "collections/folderprogress.h"
#include "widgets/progressdialog.h"
#include "testenv.h"

namespace {
// Parent folders are made first, so a test can name "t/sub/deeper/b" without preparing anything.
// An existing file is truncated. A failed QVERIFY2 marks the test as failed but returns from this
// helper alone, so the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Gives an empty array both for an empty file and for one that is gone or cannot be opened. A test
// that wants to prove a file survived must therefore give it some content and compare with that.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below root, hidden ones included, as relative paths; folders
// end with "/", links with "@".
QStringList tree(const QString &root)
{
    QStringList out;
    // Hidden brings in the dot files and System the dangling links, which QDir otherwise leaves
    // out. Sorting by name gives a fixed order, so the result can be compared with a literal list.
    const QFileInfoList entries = QDir(root).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // The link test has to come before isDir(), which looks at the target of a link. The other
        // way round, a link to a folder would be walked into and reported as a real folder.
        if (entry.isSymLink()) {
            out << entry.fileName() + QLatin1Char('@');
        } else if (entry.isDir()) {
            out << entry.fileName() + QLatin1Char('/');
            // The inner call returns paths relative to the child folder, and each gets the folder
            // name in front. A folder t with a and sub/b gives "t/", "t/a", "t/sub/", "t/sub/b".
            for (const QString &child : tree(entry.absoluteFilePath()))
                out << entry.fileName() + QLatin1Char('/') + child;
        } else {
            out << entry.fileName();
        }
    }
    return out;
}

// Records what the progress windows of the operations show.
struct sProgressLog
{
    // Values in the order the bar took them. The signal fires on a change, so setting the same
    // value twice is recorded once.
    QList<int> values;
    int maximum = -1;
    QString label;
    int created = 0;
    // A QPointer turns null when its widget is destroyed. That is how the tests see that an
    // operation has deleted its window before returning.
    QList<QPointer<QWidget>> windows;
};
// Null means that nothing is recorded. A test points it at a log on its own stack, and cleanup()
// sets it back to null before another test can write to the dead log.
sProgressLog *g_log = nullptr;

// Builds the real window and merely listens in, so the tests exercise the same progress window
// that pkCreateFolderProgress() makes.
QWidget *recordingFactory(const QString &label, CAppSettings *settings, QWidget *parent)
{
    QWidget *window = pkCreateFolderProgress(label, settings, parent);
    if (g_log) {
        CProgressDialog *dialog = qobject_cast<CProgressDialog *>(window);
        ++g_log->created;
        g_log->label = label;
        g_log->maximum = dialog->m_bar->maximum();
        g_log->windows << window;
        // The lambda keeps its own copy of the pointer, so a window goes on writing to the log it
        // was created for, whatever g_log is changed to later.
        sProgressLog *log = g_log;
        QObject::connect(dialog->m_bar, &QProgressBar::valueChanged,
                         [log](int value) { log->values << value; });
    }
    return window;
}
}

// Each test, and each data row, works in a new temporary folder that is registered with CDataFile
// as a place where folder operations are allowed. Most checks compare the return value and then
// the tree on disk, because the two can differ: an operation may fail after it has removed part of
// a folder.
class TestFolderOps : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;

    QString path(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows never
    // see files left by the row before.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // The temporary folder may itself be reached through a link on some systems. With the
        // canonical path, the links in a tested path are just those the test made.
        m_root = QFileInfo(m_dir->path()).canonicalFilePath();
        // Without this registration the guard would turn down the test folder too, as
        // foreignFoldersAreRefused() shows for an unregistered temporary folder.
        CDataFile::addFolderRoot(m_root);
        CDataFile::setFolderProgressFactory(&recordingFactory);
    }
    // The folder root, settings, factory and log are static state that outlives a test. Qt Test
    // calls this after a failed check as well, so a test that returned early does not affect the
    // next one.
    void cleanup()
    {
        CDataFile::removeFolderRoot(m_root);
        // CDataFile keeps the pointer, and the settings object was a local of the test that has
        // just ended. It must be dropped before another operation reads it.
        CDataFile::setFolderSettings(nullptr);
        CDataFile::setFolderProgressFactory(nullptr);
        g_log = nullptr;
        m_dir.reset();
    }

    // ---- rmDir ----

    void rmDirCases_data()
    {
        QTest::addColumn<QStringList>("files");   // relative; "x/" makes a folder
        QTest::addColumn<QString>("target");
        // The result does not tell whether something was removed: a missing path and a plain file
        // both give true, although nothing happens in either case.
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("left");    // tree of the root afterwards
        QTest::newRow("missing path") << QStringList() << "gone" << true << QStringList();
        QTest::newRow("plain file stays")
            << QStringList({"plain"}) << "plain" << true << QStringList({"plain"});
        QTest::newRow("visible tree goes")
            << QStringList({"t/a", "t/sub/b", "t/empty/"}) << "t" << true << QStringList();
        // The visible entries t/a and t/sub/b are removed, .hidden is passed over, and then t
        // cannot be removed because it is not empty. So the call returns false with the work half
        // done.
        QTest::newRow("hidden file keeps the folder")
            << QStringList({"t/a", "t/.hidden", "t/sub/b"}) << "t" << false
            << QStringList({"t/", "t/.hidden"});
        // A hidden folder is not entered either, so x inside .git survives along with it.
        QTest::newRow("hidden folder keeps the folder")
            << QStringList({"t/.git/x", "t/a"}) << "t" << false
            << QStringList({"t/", "t/.git/", "t/.git/x"});
    }
    void rmDirCases()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, target);
        QFETCH(bool, result);
        QFETCH(QStringList, left);
        // A name ending in "/" makes an empty folder. Other names become files, with their parent
        // folders made by writeFile().
        for (const QString &file : files) {
            if (file.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path(file)));
            else
                writeFile(path(file));
        }
        QCOMPARE(CDataFile::rmDir(path(target)), result);
        // The whole root is compared, not just the target, so a removal that reached a neighbour
        // would show up too.
        QCOMPARE(tree(m_root), left);
    }

    // ---- removeDir ----

    void removeDirTakesEverything()
    {
        // The counterpart of the hidden rows in rmDirCases: removeDir() takes hidden files and
        // hidden folders as well, at any depth, and so can remove the folder itself.
        writeFile(path("t/a"));
        writeFile(path("t/.hidden"));
        writeFile(path("t/.cfg/x"));
        writeFile(path("t/sub/deeper/b"));
        QVERIFY(CDataFile::removeDir(path("t")));
        QVERIFY(tree(m_root).isEmpty());
    }

    // rmDir() answers true for the same input. Here a path that is not a folder is a failure, and
    // in both cases the file stays.
    void removeDirOnPlainFileKeepsIt()
    {
        writeFile(path("plain"), "keep");
        QVERIFY(!CDataFile::removeDir(path("plain")));
        QCOMPARE(readFile(path("plain")), QByteArray("keep"));
    }

    // A folder that does not exist counts as removed. The window is still created and destroyed
    // again, because settings were passed.
    void removeDirMissingWithWindow()
    {
        sProgressLog log;
        g_log = &log;
        CAppSettings settings;
        QVERIFY(CDataFile::removeDir(path("gone"), &settings, nullptr));
        QCOMPARE(log.created, 1);
        QCOMPARE(log.label, QStringLiteral("Remove..."));
        QVERIFY(!log.windows.first());
    }

    // ---- cpDir ----

    void cpDirReplacesTheDestination()
    {
        // The source has seven entries in tree() terms: .DS_Store, .hiddendir/, .hiddendir/c, a,
        // empty/, sub/ and sub/b. The three hidden ones are left out, so four arrive; the empty
        // folder is copied too.
        writeFile(path("src/a"), "A");
        writeFile(path("src/sub/b"), "B");
        writeFile(path("src/.DS_Store"), "desktop");
        writeFile(path("src/.hiddendir/c"), "C");
        QVERIFY(QDir().mkpath(path("src/empty")));
        // Old content must be gone afterwards: the copy replaces the destination and does not
        // merge into it.
        writeFile(path("dst/old"), "old");
        writeFile(path("dst/olddir/x"), "old");
        QVERIFY(CDataFile::cpDir(path("src"), path("dst")));
        QCOMPARE(tree(path("dst")), QStringList({"a", "empty/", "sub/", "sub/b"}));
        QCOMPARE(readFile(path("dst/a")), QByteArray("A"));
        QCOMPARE(readFile(path("dst/sub/b")), QByteArray("B"));
        // The source is untouched.
        QCOMPARE(tree(path("src")).size(), 7);
    }

    void cpDirCases_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("left"); // tree of the root afterwards
        QTest::newRow("empty source")
            << QStringList({"src/"}) << "src" << "dst" << true << QStringList({"dst/", "src/"});
        // cpDir() creates the last folder of the destination path but not its parents, so "no" is
        // not created and the copy fails without a trace.
        QTest::newRow("destination parent missing")
            << QStringList({"src/a"}) << "src" << "no/dst" << false << QStringList({"src/", "src/a"});
        // Clearing the destination passes over hidden entries, as rmDir() does. With .keep in the
        // way the copy stops, and src/a is not copied beside it.
        QTest::newRow("hidden entry left in the destination")
            << QStringList({"src/a", "dst/.keep"}) << "src" << "dst" << false
            << QStringList({"dst/", "dst/.keep", "src/", "src/a"});
        // The source is checked before the destination is cleared. In the reverse order a mistyped
        // source would cost the user the destination.
        QTest::newRow("missing source keeps the destination")
            << QStringList({"dst/mine"}) << "nothing" << "dst" << false
            << QStringList({"dst/", "dst/mine"});
        // The destination is emptied before copying, so a copy onto itself would delete the very
        // files it is meant to read.
        QTest::newRow("destination is the source")
            << QStringList({"src/a"}) << "src" << "src" << false << QStringList({"src/", "src/a"});
        QTest::newRow("destination inside the source")
            << QStringList({"src/a"}) << "src" << "src/copy" << false << QStringList({"src/", "src/a"});
        // Clearing top would take top/src with it, hence the refusal when the destination contains
        // the source.
        QTest::newRow("destination holds the source")
            << QStringList({"top/src/a"}) << "top/src" << "top" << false
            << QStringList({"top/", "top/src/", "top/src/a"});
        // The two paths differ as text but name one folder, so comparing the strings as given
        // would not catch this.
        QTest::newRow("same folder through a dotted path")
            << QStringList({"src/a"}) << "src" << "src/../src" << false
            << QStringList({"src/", "src/a"});
    }
    void cpDirCases()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, source);
        QFETCH(QString, destination);
        QFETCH(bool, result);
        QFETCH(QStringList, left);
        for (const QString &file : files) {
            if (file.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path(file)));
            else
                writeFile(path(file));
        }
        QCOMPARE(CDataFile::cpDir(path(source), path(destination)), result);
        QCOMPARE(tree(m_root), left);
    }

    // ---- Progress window ----

    void progressSteps_data()
    {
        // The bar moves by top-level entries, as a percentage. With four entries each step is 100
        // / 4 = 25; with one entry it goes from 0 straight to 100.
        QTest::addColumn<bool>("copy");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("copy, one entry") << true << 1 << QList<int>({0, 100});
        QTest::newRow("copy, four entries") << true << 4 << QList<int>({0, 25, 50, 75, 100});
        QTest::newRow("remove, one entry") << false << 1 << QList<int>({0, 100});
        QTest::newRow("remove, four entries") << false << 4 << QList<int>({0, 25, 50, 75, 100});
    }
    void progressSteps()
    {
        QFETCH(bool, copy);
        QFETCH(int, entries);
        QFETCH(QList<int>, values);
        // Sub-folders never move the bar.
        writeFile(path("src/sub/deep/x"));
        // Counting starts at 1 because the folder src/sub is already the first entry. For entries
        // = 4 this writes f1, f2 and f3.
        for (int i = 1; i < entries; ++i)
            writeFile(path(QStringLiteral("src/f%1").arg(i)));
        sProgressLog log;
        g_log = &log;
        CAppSettings settings;
        if (copy)
            QVERIFY(CDataFile::cpDir(path("src"), path("dst"), &settings, nullptr));
        else
            QVERIFY(CDataFile::removeDir(path("src"), &settings, nullptr));
        QCOMPARE(log.created, 1);
        QCOMPARE(log.label, copy ? QStringLiteral("Copying...") : QStringLiteral("Remove..."));
        // The range ends one above the last value shown, 100, so the bar does not reach its
        // maximum during an operation.
        QCOMPARE(log.maximum, 101);
        QCOMPARE(log.values, values);
        QVERIFY(!log.windows.first());
    }

    // Null settings switch the window off: the factory is not called at all, while the copy and
    // the removal still do their work.
    void noSettingsNoWindow()
    {
        writeFile(path("src/a"));
        sProgressLog log;
        g_log = &log;
        QVERIFY(CDataFile::cpDir(path("src"), path("dst"), nullptr, nullptr));
        QVERIFY(CDataFile::removeDir(path("dst"), nullptr, nullptr));
        QCOMPARE(log.created, 0);
    }

    // ---- Free names ----

    void freePath_data()
    {
        // A name is free when neither the bare name nor the name with ".qvd" exists, whether as a
        // file or a folder. The number is put before the suffix, and the result carries no suffix.
        QTest::addColumn<QStringList>("present"); // "x/" a folder
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing there") << QStringList() << "veruz";
        QTest::newRow("collection folder there") << QStringList({"veruz.qvd/"}) << "veruz1";
        QTest::newRow("plain entry of the bare name") << QStringList({"veruz"}) << "veruz1";
        QTest::newRow("plain file veruz1.qvd")
            << QStringList({"veruz.qvd/", "veruz1.qvd"}) << "veruz2";
        // veruz is taken by veruz.qvd and veruz1 by the bare folder. Counting up from 1 then stops
        // at the first free number, 2, although 3 is in use.
        QTest::newRow("gap") << QStringList({"veruz.qvd/", "veruz1/", "veruz3.qvd/"}) << "veruz2";
    }
    void freePath()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        for (const QString &entry : present) {
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path(entry)));
            else
                writeFile(path(entry));
        }
        QCOMPARE(CDataFile::getFreePath(path("veruz")), path(expected));
    }

    // ---- Links ----

    // Files reached through links are not part of the tree: removing the tree
    // removes the links only.
    void linksAreNotFollowed_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("rmDir") << false;
        QTest::newRow("removeDir") << true;
    }
    void linksAreNotFollowed()
    {
        QFETCH(bool, whole);
        // Stands for user data outside the tree. It is not registered as a folder root, and its
        // content is read back at the end.
        QTemporaryDir outside;
        const QString precious = outside.path() + QStringLiteral("/precious");
        writeFile(precious, "mine");
        writeFile(outside.path() + QStringLiteral("/folder/inner"), "mine too");
        writeFile(path("t/a"));
        QVERIFY(QFile::link(precious, path("t/filelink")));
        QVERIFY(QFile::link(outside.path() + QStringLiteral("/folder"), path("t/dirlink")));
        QVERIFY(QFile::link(path("t/nowhere"), path("t/dangling")));
        if (whole) {
            QVERIFY(QDir().mkpath(path("t/sub")));
            QVERIFY(QFile::link(outside.path() + QStringLiteral("/folder"),
                                path("t/sub/.hiddenlink")));
            QVERIFY(CDataFile::removeDir(path("t")));
            // exists() follows links and says false for a dangling one, so isSymLink() is asked as
            // well to be sure that no entry is left.
            QVERIFY(!QFileInfo(path("t")).isSymLink() && !QFileInfo::exists(path("t")));
        } else {
            // A dangling link is a system entry, not listed: the folder
            // stays, every listed link went, and nothing behind a link.
            QVERIFY(!CDataFile::rmDir(path("t")));
            QCOMPARE(tree(path("t")), QStringList({"dangling@"}));
            QVERIFY(!QFileInfo(path("t/filelink")).isSymLink());
            QVERIFY(!QFileInfo(path("t/dirlink")).isSymLink());
        }
        QCOMPARE(readFile(precious), QByteArray("mine"));
        QCOMPARE(readFile(outside.path() + QStringLiteral("/folder/inner")), QByteArray("mine too"));
    }

    // When the path itself is a link, the operations refuse instead of removing the link or
    // working on its target. For cpDir() this matters because clearing the destination would
    // otherwise empty the folder behind the link.
    void linkAsTheFolderIsRefused()
    {
        QTemporaryDir outside;
        writeFile(outside.path() + QStringLiteral("/inner"), "mine");
        QVERIFY(QFile::link(outside.path(), path("link")));
        QVERIFY(!CDataFile::rmDir(path("link")));
        QVERIFY(!CDataFile::removeDir(path("link")));
        writeFile(path("src/a"));
        QVERIFY(!CDataFile::cpDir(path("src"), path("link")));
        QVERIFY(QFileInfo(path("link")).isSymLink());
        QCOMPARE(readFile(outside.path() + QStringLiteral("/inner")), QByteArray("mine"));
    }

    void copyLeavesLinksOut()
    {
        QTemporaryDir outside;
        writeFile(outside.path() + QStringLiteral("/secret"), "secret");
        writeFile(path("src/a"), "A");
        QVERIFY(QFile::link(outside.path() + QStringLiteral("/secret"), path("src/filelink")));
        QVERIFY(QFile::link(outside.path(), path("src/dirlink")));
        // A link back into the tree would copy forever.
        QVERIFY(QFile::link(path("src"), path("src/loop")));
        QVERIFY(CDataFile::cpDir(path("src"), path("dst")));
        QCOMPARE(tree(path("dst")), QStringList({"a"}));
    }

    // ---- Guard ----

    void protectedFoldersAreRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("root") << "/";
        QTest::newRow("home") << QDir::homePath();
        QTest::newRow("home with a trailing slash") << QDir::homePath() + QLatin1Char('/');
        QTest::newRow("folder holding home") << QFileInfo(QDir::homePath()).path();
        QTest::newRow("home through dots") << QDir::homePath() + QStringLiteral("/Documents/..");
    }
    // Each row is given every permission the tests know, as a registered root and as the backup
    // folder, and must still be refused. The protection of root and home thus outranks all
    // permissions.
    void protectedFoldersAreRefused()
    {
        QFETCH(QString, target);
        // Even as registered places, a backup folder or collection folders.
        CDataFile::addFolderRoot(target);
        CAppSettings settings;
        settings.backupFolder = target;
        CDataFile::setFolderSettings(&settings);
        writeFile(QDir::homePath() + QStringLiteral("/keep.txt"), "home");
        writeFile(path("src/a"));

        QVERIFY(!CDataFile::isFolderOpAllowed(target));
        QVERIFY(!CDataFile::rmDir(target));
        QVERIFY(!CDataFile::removeDir(target));
        QVERIFY(!CDataFile::cpDir(path("src"), target));
        QCOMPARE(readFile(QDir::homePath() + QStringLiteral("/keep.txt")), QByteArray("home"));
        QVERIFY(QFileInfo::exists(QStringLiteral("/etc")));
        // cleanup() takes back m_root alone, so the extra root registered by this test has to be
        // removed here.
        CDataFile::removeFolderRoot(target);
    }

    void foreignFoldersAreRefused()
    {
        QTemporaryDir foreign;
        const QString mine = foreign.path() + QStringLiteral("/mine");
        writeFile(mine + QStringLiteral("/data"), "data");
        writeFile(path("src/a"));
        QVERIFY(!CDataFile::isFolderOpAllowed(mine));
        QVERIFY(!CDataFile::rmDir(mine));
        QVERIFY(!CDataFile::removeDir(mine));
        QVERIFY(!CDataFile::cpDir(path("src"), mine));
        QCOMPARE(readFile(mine + QStringLiteral("/data")), QByteArray("data"));
        // Inside my own home, outside every place the program writes.
        const QString documents = QDir::homePath() + QStringLiteral("/Documents");
        writeFile(documents + QStringLiteral("/letter"), "letter");
        QVERIFY(!CDataFile::removeDir(documents));
        QCOMPARE(readFile(documents + QStringLiteral("/letter")), QByteArray("letter"));
        // A link in the path does not lead the guard astray.
        QVERIFY(QFile::link(foreign.path(), path("via")));
        // As text the path lies below the registered root. It is refused because the link leads to
        // a folder that is not registered.
        QVERIFY(!CDataFile::removeDir(path("via/mine")));
        QCOMPARE(readFile(mine + QStringLiteral("/data")), QByteArray("data"));
    }

    void programPlacesAreAllowed()
    {
        // Not registered as a root, so each folder below has to be allowed for a reason of its
        // own: the backup folder, a .qvd name, a collection file beside it, or the temporary
        // folder of the program.
        QTemporaryDir free;
        const QString base = free.path();
        CAppSettings settings;
        settings.backupFolder = base + QStringLiteral("/backups/");
        CDataFile::setFolderSettings(&settings);

        const QStringList allowed = {
            base + QStringLiteral("/backups/Coins.qvd0"),
            base + QStringLiteral("/Coins.qvd"),
            base + QStringLiteral("/Coins.qvd/Coins"),
            base + QStringLiteral("/loose"), // beside the collection file loose.qvd
            base + QStringLiteral("/loose/deeper"),
            getTmpPath() + QStringLiteral("/work"),
        };
        // The file must exist before the loop: it is what makes "loose" a companion folder. The
        // folder "other" has no such file and is refused further down.
        writeFile(base + QStringLiteral("/loose.qvd"), "collection");
        for (const QString &folder : allowed) {
            writeFile(folder + QStringLiteral("/x"));
            QVERIFY2(CDataFile::isFolderOpAllowed(folder), qPrintable(folder));
        }
        QVERIFY(!CDataFile::isFolderOpAllowed(base + QStringLiteral("/other")));
        // A link named like a collection file does not make a companion folder.
        QVERIFY(QFile::link(base + QStringLiteral("/loose.qvd"), base + QStringLiteral("/fake.qvd")));
        QVERIFY(!CDataFile::isFolderOpAllowed(base + QStringLiteral("/fake")));

        QVERIFY(CDataFile::removeDir(base + QStringLiteral("/loose")));
        QVERIFY(CDataFile::cpDir(base + QStringLiteral("/Coins.qvd/Coins"),
                                 base + QStringLiteral("/backups/Coins.qvd0")));
        QVERIFY(CDataFile::removeDir(getTmpPath() + QStringLiteral("/work")));
        QCOMPARE(readFile(base + QStringLiteral("/loose.qvd")), QByteArray("collection"));

        // The backup folder is read at each call.
        settings.backupFolder = base + QStringLiteral("/elsewhere/");
        // The loop above found this same path allowed. Changing the settings object is enough to
        // withdraw that, with no second call of setFolderSettings().
        QVERIFY(!CDataFile::isFolderOpAllowed(base + QStringLiteral("/backups/Coins.qvd0")));
    }
};

PK_TEST_MAIN(TestFolderOps)
#include "tst_folderops.moc"
