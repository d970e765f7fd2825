// The site's note beside the user's own files, as outside input. A line
// knows a file by its inode, size, modification and change time: a page of
// the user's that the note names by its size and time (a note of the
// earlier form, a line whose change time is not the page's, the user's page
// given the site's time back) is asked about, never replaced unasked. A
// note proves something only as the account's own file (one link, not
// writable by others): another account's note, or one others may write,
// gets its lines asked about; another account's note and one that cannot be
// written are left as they are, the site is saved and the message says why
// its files are not noted; a note that fails while the run writes is named
// as the reason the site is not saved. A crafted note of a million lines
// holds no more than the files the folder has. Through "Save to HTML" on
// the shipped sample, and through the note.
#include <QAction>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "collection/storage.h"
#include "collectionfiles.h"
#include "heapuse.h"
#include "immutablefile.h"
#include "infoboxshot.h"
#include "itemcommandsfixture.h"
#include "itempane/templatemenu.h"
#include "otheraccount.h"
#include "seams/modaldriver.h"
#include "reports/sitemanifest.h"
#include "reports/sitewriter.h"
#include "shippedsample.h"
#include "sitenotefiles.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer Answer;

const QByteArray kUsersPage = "<html><body>the user's own home page</body></html>";
// An account other than the test's (root's).
const uid_t kOtherAccount = 65534;

// Where the closing message says why the site's files are not noted.
const QString kNotNoted = QStringLiteral("The site's files are not noted in the folder's hidden file .pksite-files");

// The mode and owner of the file at path (a link not followed).
struct SOwned
{
    uid_t owner = 0;
    mode_t mode = 0;
    ino_t inode = 0;
    bool operator==(const SOwned &other) const
    {
        return owner == other.owner && mode == other.mode && inode == other.inode;
    }
};
SOwned ownedAt(const QString &path)
{
    struct stat st;
    SOwned owned;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
        owned.owner = st.st_uid;
        owned.mode = st.st_mode;
        owned.inode = st.st_ino;
    }
    return owned;
}

// Sets the process's umask for as long as it lives.
struct SUmask
{
    explicit SUmask(mode_t mask) : before(::umask(mask)) {}
    ~SUmask() { ::umask(before); }
    mode_t before;
};

// The site note's file, made immutable once the first page is placed (the
// writer's hook, on the thread that placed it).
QString g_noteToFreeze;
void freezeNoteAfterIndex(const QString &path)
{
    if (path.endsWith(QLatin1String("/index.html")) && !g_noteToFreeze.isEmpty())
        pkSetImmutable(g_noteToFreeze, true);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// The line of the earlier form that names a file by its size and time, as
// earlier exports wrote it (the time in milliseconds, as QFileInfo gives it).
QByteArray earlierLine(const QString &path, const QString &relative)
{
    const QFileInfo info(path);
    return QByteArray::number(info.size()) + '\t' + QByteArray::number(info.lastModified().toMSecsSinceEpoch())
           + '\t' + relative.toUtf8() + '\n';
}

// The line of the current form of a file, with its change time moved.
QByteArray currentLine(const QString &path, const QString &relative, qint64 changedBy = 0)
{
    CSiteManifest::SEntry entry = pkSiteEntryNow(path);
    entry.changedNs += changedBy;
    return CSiteManifest::entryLine(relative, entry);
}

// lines lines of files the folder does not hold, in the note's current form
// or the earlier one.
QByteArray craftedLines(int lines, bool earlier)
{
    QByteArray text;
    text.reserve(lines * 40);
    for (int i = 0; i < lines; ++i) {
        const QByteArray number = QByteArray::number(i);
        text += earlier ? "7\t1600000000000\titems/gone" + number + ".html\n"
                        : "7\t16\t16\t" + number + "\titems/gone" + number + ".html\n";
    }
    return text;
}

// Files below folder, the note apart.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() != CSiteManifest::kFileName)
            files << QDir(folder).relativeFilePath(path);
    }
    files.sort();
    return files;
}
} // namespace

class TestSiteNote : public QObject
{
    Q_OBJECT
    F f;

    QString site() const { return f.path(QStringLiteral("site")); }

    // "Save to HTML" of the first three rows into the site folder, the boxes
    // answered in order.
    QList<CInfoDlgWin::sAsked> exportSite(const QList<Answer> &answers)
    {
        f.selectRows({0, 1, 2});
        CInfoDlgWin::setScriptedAnswers(answers);
        CUiSeam::setScriptedPaths({{site()}});
        if (!f.c()->m_actItemSaveHtml->isEnabled())
            return {};
        f.c()->m_actItemSaveHtml->trigger();
        return CInfoDlgWin::askedBoxes();
    }

private slots:
    void init()
    {
        f.setUp();
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs"))).isEmpty());
        // The site copies the thumbnails' cache files, which the open makes
        // in the background: these tests are about the note, not that race.
        f.c()->m_storage->waitForThumbCheck();
        PK_TRY_VERIFY(!f.c()->m_storage->thumbnailsPending());
    }
    void cleanup() { f.tearDown(); }

    // The user's own "index.html" in the chosen folder, and a note that
    // names it by its size and time: the export asks before it replaces
    // the page, and No leaves it byte for byte.
    void usersPageNamedBySizeAndTime_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a note of the earlier form names it") << "earlier form";
        QTest::newRow("a line with another change time names it") << "change time";
        QTest::newRow("the site's page rewritten, its time given back") << "time given back";
    }
    void usersPageNamedBySizeAndTime()
    {
        QFETCH(QString, how);
        const QString page = site() + QStringLiteral("/index.html");
        const QString note = site() + QLatin1Char('/') + CSiteManifest::kFileName;
        QByteArray own = kUsersPage;
        if (how == QLatin1String("time given back")) {
            // An export of this program first: its page and its note.
            const QList<CInfoDlgWin::sAsked> asked = exportSite({Answer(0)});
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.first().text.startsWith(QStringLiteral("The site is saved")),
                     qPrintable(asked.first().text));
            // The user puts a page of their own of the same size there, in
            // place, and gives it the site page's time (as "touch -r" or a
            // copy that keeps times does).
            const CSiteManifest::SEntry written = pkSiteEntryNow(page);
            own = QByteArray(int(written.size), ' ');
            own.replace(0, kUsersPage.size(), kUsersPage);
            PK_TRY_VERIFY(writeAll(page, own) && pkSetModifiedNs(page, written.modifiedNs)
                          && pkSiteEntryNow(page).changedNs != written.changedNs);
            QCOMPARE(pkSiteEntryNow(page).size, written.size);
            QCOMPARE(pkSiteEntryNow(page).modifiedNs, written.modifiedNs);
        } else {
            QVERIFY(writeAll(page, own));
            QVERIFY(writeAll(note, how == QLatin1String("earlier form")
                                       ? "pk-site-files 1\n" + earlierLine(page, QStringLiteral("index.html"))
                                       : CSiteManifest::headLine() + currentLine(page, QStringLiteral("index.html"), -1)));
        }
        QVERIFY(!CSiteManifest(site()).isOurs(QStringLiteral("index.html")));

        const QList<CInfoDlgWin::sAsked> asked = exportSite({Answer(-1)});
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Save to HTML"));
        QVERIFY2(asked.first().text.contains(QStringLiteral("\r\nindex.html\r\n")), qPrintable(asked.first().text));
        QCOMPARE(readAll(page), own);

        // Yes replaces it, and the note then knows the site's page.
        const QList<CInfoDlgWin::sAsked> replaced = exportSite({Answer(0), Answer(0)});
        QCOMPARE(replaced.size(), 2);
        QVERIFY(readAll(page) != own);
        QVERIFY(CSiteManifest(site()).isOurs(QStringLiteral("index.html")));
        QVERIFY(readFile(note).startsWith(CSiteManifest::headLine()));
    }

    // The user's own "index.html" and a note that names it exactly as it
    // is: a note that proves nothing (another account's, one with a second
    // link, one the group or anyone may write) gets the page asked about,
    // and No leaves page and note as they were. Yes replaces the page:
    // another account's note stays as it was (nothing of the site noted
    // there, the message says why, and the next site asks again); the
    // account's own is replaced by a note of its own that knows the page.
    // The account's own note proves what it says: no question.
    void notesThatProveNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another account's note") << "other account";
        QTest::newRow("another account's note, writable by anyone") << "other account, anyone";
        QTest::newRow("a second link") << "second link";
        QTest::newRow("writable by the group") << "group";
        QTest::newRow("writable by anyone") << "anyone";
        QTest::newRow("the account's own note") << "own";
    }
    void notesThatProveNothing()
    {
        QFETCH(QString, kind);
        const QString page = site() + QStringLiteral("/index.html");
        const QString note = site() + QLatin1Char('/') + CSiteManifest::kFileName;
        const QString snapshot = f.path(QStringLiteral("snapshot-note"));
        QVERIFY(writeAll(page, kUsersPage));
        const QByteArray noteText = CSiteManifest::headLine() + currentLine(page, QStringLiteral("index.html"));
        QVERIFY(writeAll(note, noteText));
        const bool others = kind.startsWith(QLatin1String("other account"));
        QCOMPARE(::chmod(QFile::encodeName(note).constData(),
                         kind.endsWith(QLatin1String("anyone")) ? 0666 : kind == QLatin1String("group") ? 0664 : 0644),
                 0);
        if (others) {
            PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
            QCOMPARE(::chown(QFile::encodeName(note).constData(), kOtherAccount, kOtherAccount), 0);
        }
        if (kind == QLatin1String("second link"))
            QCOMPARE(::link(QFile::encodeName(note).constData(), QFile::encodeName(snapshot).constData()), 0);
        const SOwned noteBefore = ownedAt(note);
        // The page as the note names it, whoever wrote the note.
        QCOMPARE(currentLine(page, QStringLiteral("index.html")), noteText.mid(CSiteManifest::headLine().size()));

        if (kind == QLatin1String("own")) {
            QVERIFY(CSiteManifest(site()).isOurs(QStringLiteral("index.html")));
            const QList<CInfoDlgWin::sAsked> asked = exportSite({Answer(0)});
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.first().text.startsWith(QStringLiteral("The site is saved")),
                     qPrintable(asked.first().text));
            QVERIFY(readAll(page) != kUsersPage);
            return;
        }
        QVERIFY(!CSiteManifest(site()).isOurs(QStringLiteral("index.html")));
        const QList<CInfoDlgWin::sAsked> asked = exportSite({Answer(-1)});
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Save to HTML"));
        QVERIFY2(asked.first().text.contains(QStringLiteral("\r\nindex.html\r\n")), qPrintable(asked.first().text));
        QCOMPARE(asked.first().text.contains(QStringLiteral("is not a file of this account's own")), others);
        QCOMPARE(readAll(page), kUsersPage);
        QCOMPARE(readAll(note), noteText);
        QVERIFY(ownedAt(note) == noteBefore);
        QCOMPARE(filesBelow(site()), QStringList({"index.html"}));

        const QList<CInfoDlgWin::sAsked> replaced = exportSite({Answer(0), Answer(0)});
        QCOMPARE(replaced.size(), 2);
        const QString closing = replaced.at(1).text;
        QVERIFY2(closing.startsWith(QStringLiteral("The site is saved")), qPrintable(closing));
        QVERIFY(readAll(page) != kUsersPage);
        if (kind == QLatin1String("second link"))
            QCOMPARE(readAll(snapshot), noteText);
        if (!others) {
            QVERIFY2(!closing.contains(kNotNoted), qPrintable(closing));
            const CSiteManifest after(site());
            QCOMPARE(after.holder(), CSiteManifest::kOwnNote);
            QVERIFY(after.isOurs(QStringLiteral("index.html")));
            return;
        }
        QVERIFY2(closing.contains(kNotNoted + QStringLiteral(": the next site saved in this folder asks before "
                                                             "it replaces them.\r\nThat file belongs to another "
                                                             "account.")),
                 qPrintable(closing));
        QCOMPARE(readAll(note), noteText);
        QVERIFY(ownedAt(note) == noteBefore);
        // Nothing of the site is taken for the site's: the next asks again.
        const QList<CInfoDlgWin::sAsked> again = exportSite({Answer(-1)});
        QCOMPARE(again.size(), 1);
        QVERIFY2(again.first().text.contains(QStringLiteral("\r\nindex.html\r\n")), qPrintable(again.first().text));
    }

    // The question and the closing message as the user sees them, over
    // another account's note: the real boxes, their texts drawn.
    void othersNoteBoxesAreShown()
    {
        const QString page = site() + QStringLiteral("/index.html");
        const QString note = site() + QLatin1Char('/') + CSiteManifest::kFileName;
        QVERIFY(writeAll(page, kUsersPage));
        QVERIFY(writeAll(note, CSiteManifest::headLine() + currentLine(page, QStringLiteral("index.html"))));
        PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
        QCOMPARE(::chown(QFile::encodeName(note).constData(), kOtherAccount, kOtherAccount), 0);
        f.selectRows({0, 1, 2});
        CInfoDlgWin::clearScript();
        CUiSeam::setScriptedPaths({{site()}});
        sInfoBoxShot question;
        sInfoBoxShot closing;
        CModalDriver driver;
        const QString title = QStringLiteral("Save to HTML");
        driver.act([&](QWidget *box) { question = pkShootInfoBox(box, QStringLiteral("site-others-note-asks.png")); },
                   title)
            .click(QStringLiteral("Yes"), title)
            .act([&](QWidget *box) { closing = pkShootInfoBox(box, QStringLiteral("site-others-note-saved.png")); },
                 title)
            .click(QStringLiteral("Ok"), title);
        driver.start(kPkEventCeilingMs);
        f.c()->m_actItemSaveHtml->trigger();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(question.drawn && closing.drawn);
        QVERIFY2(question.text.contains(QStringLiteral("index.html"))
                     && question.text.contains(CSiteManifest::kFileName),
                 qPrintable(question.text));
        QVERIFY2(closing.text.contains(QStringLiteral("belongs to another account")), qPrintable(closing.text));
        QVERIFY(readAll(page) != kUsersPage);
    }

    // A note the account cannot write (its own or another account's, made
    // immutable; something other than a plain file): the site is saved,
    // the note left as it was, and the message says why the site's files
    // are not noted.
    void noteThatCannotBeWrittenIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("the account's own, immutable") << "own" << "That file cannot be written.";
        QTest::newRow("another account's, immutable") << "other account" << "That file belongs to another account.";
        QTest::newRow("a link") << "link" << "That file is not a plain file.";
    }
    void noteThatCannotBeWrittenIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const QString note = site() + QLatin1Char('/') + CSiteManifest::kFileName;
        const QString elsewhere = f.path(QStringLiteral("elsewhere"));
        QVERIFY(writeAll(elsewhere, "not a note"));
        CImmutableFile immutable;
        if (kind == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(site()));
            QVERIFY(QFile::link(elsewhere, note));
        } else {
            QVERIFY(writeAll(note, CSiteManifest::headLine()));
            if (kind == QLatin1String("other account")) {
                PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
                QCOMPARE(::chown(QFile::encodeName(note).constData(), kOtherAccount, kOtherAccount), 0);
            }
            if (!immutable.set(note))
                QSKIP("this file system (or these rights) keeps no immutable files");
        }
        const SOwned noteBefore = ownedAt(note);
        const QByteArray noteText = readAll(note);

        const QList<CInfoDlgWin::sAsked> asked = exportSite({Answer(0)});
        QCOMPARE(asked.size(), 1);
        const QString closing = asked.first().text;
        QVERIFY2(closing.startsWith(QStringLiteral("The site is saved")) && closing.contains(kNotNoted)
                     && closing.endsWith(QStringLiteral("\r\n") + why),
                 qPrintable(closing));
        QVERIFY(filesBelow(site()).contains(QStringLiteral("index.html")));
        QVERIFY(ownedAt(note) == noteBefore);
        QCOMPARE(readAll(note), noteText);
        QCOMPARE(readAll(elsewhere), QByteArray("not a note"));
    }

    // A note that stops taking lines while the run writes (made immutable
    // once the first page is placed): the site is not saved, the folder
    // holds what it held before, and the message names the note as the
    // reason.
    void noteFailingDuringTheRunIsTheReason()
    {
        const QString note = site() + QLatin1Char('/') + CSiteManifest::kFileName;
        struct SThaw
        {
            QString path;
            ~SThaw()
            {
                CSiteWriter::setPlacedHook(nullptr);
                g_noteToFreeze.clear();
                pkSetImmutable(path, false);
            }
        } thaw{note};
        // Whether this file system keeps immutable files at all.
        QVERIFY(writeAll(note, CSiteManifest::headLine()));
        if (!pkSetImmutable(note, true))
            QSKIP("this file system (or these rights) keeps no immutable files");
        QVERIFY(pkSetImmutable(note, false));
        QVERIFY(QFile::remove(note));

        g_noteToFreeze = note;
        CSiteWriter::setPlacedHook(freezeNoteAfterIndex);
        const QList<CInfoDlgWin::sAsked> asked = exportSite({Answer(0)});
        QCOMPARE(asked.size(), 1);
        const QString failed = asked.first().text;
        QVERIFY2(failed.startsWith(QStringLiteral("Can't create file!\r\nThe folder's hidden file .pksite-files, where "
                                                  "the site notes its files, cannot be written.\r\n")),
                 qPrintable(failed));
        QVERIFY2(failed.contains(QStringLiteral("The site is not saved")), qPrintable(failed));
        QCOMPARE(filesBelow(site()), QStringList());
    }

    // A group's umask (002) makes files the group may write: the notes the
    // program writes are its own all the same, so that the next site goes
    // into the folder without a question, and the item-view template's
    // note (the same form, in the per-user data folder) knows its files.
    void notesAreTheAccountsOwnUnderAGroupUmask()
    {
        const SUmask groupUmask(002);
        for (int run = 0; run < 2; ++run) {
            const QList<CInfoDlgWin::sAsked> asked = exportSite({Answer(0)});
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.first().text.startsWith(QStringLiteral("The site is saved")),
                     qPrintable(asked.first().text));
            QVERIFY2(!asked.first().text.contains(kNotNoted), qPrintable(asked.first().text));
            const QString note = site() + QLatin1Char('/') + CSiteManifest::kFileName;
            QCOMPARE(ownedAt(note).mode & (S_IWGRP | S_IWOTH), mode_t(0));
            QCOMPARE(CSiteManifest(site()).holder(), CSiteManifest::kOwnNote);
        }
        const QString templates = f.path(QStringLiteral("templates"));
        const QString page = templates + QStringLiteral("/Classic.html");
        QVERIFY(writeAll(page, "<html/>"));
        for (int run = 0; run < 2; ++run) {
            QVERIFY(CSiteManifest(templates, CTemplateMenu::kWrittenNote).write({page}));
            const CSiteManifest note(templates, CTemplateMenu::kWrittenNote);
            QCOMPARE(note.holder(), CSiteManifest::kOwnNote);
            QVERIFY(note.isOurs(QStringLiteral("Classic.html")));
        }
    }

    // A crafted note of many lines naming files the folder does not hold:
    // reading it keeps only what the folder has (no entry, no look at the
    // disk, for the others), in either form; and it stops where the lines
    // outnumber by far what the folder holds (the lines of the site's own
    // files after them are not read: those files are asked about).
    void hugeNoteHoldsOnlyTheFolder_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<bool>("oursLast");
        QTest::newRow("current form") << false << false;
        QTest::newRow("current form, the site's files last") << false << true;
        QTest::newRow("earlier form") << true << true;
    }
    void hugeNoteHoldsOnlyTheFolder()
    {
        QFETCH(bool, earlier);
        QFETCH(bool, oursLast);
        if (pkHeapInUseMB() < 0)
            QSKIP("the allocator does not say what it holds here");
        {
            CSiteWriter writer(site());
            QVERIFY(writer.makeFolder(QStringLiteral("items")));
            QVERIFY(writer.writeText(QStringLiteral("index.html"), QStringLiteral("<html/>")));
            QVERIFY(writer.writeText(QStringLiteral("items/item1.html"), QStringLiteral("<html/>")));
            QVERIFY(writer.finish());
        }
        const QString note = site() + QLatin1Char('/') + CSiteManifest::kFileName;
        const QByteArray written = readFile(note);
        QByteArray text = earlier ? QByteArray("pk-site-files 1\n") : oursLast ? CSiteManifest::headLine() : written;
        text += craftedLines(600000, earlier);
        if (earlier) {
            text += earlierLine(site() + QStringLiteral("/index.html"), QStringLiteral("index.html"));
            text += earlierLine(site() + QStringLiteral("/items/item1.html"), QStringLiteral("items/item1.html"));
        } else if (oursLast) {
            text += written.mid(CSiteManifest::headLine().size());
        }
        QVERIFY(writeAll(note, text));
        text.clear();
        text.squeeze();

        const double start = pkHeapInUseMB();
        const CSiteManifest read(site());
        const double held = pkHeapInUseMB() - start;
        QVERIFY2(held < 16, qPrintable(QStringLiteral("%1 MB held").arg(held)));
        const QStringList files{QStringLiteral("index.html"), QStringLiteral("items/item1.html")};
        QCOMPARE(read.foreign(files), oursLast ? files : QStringList());
        // Rewritten, the note names the folder's files only.
        const QByteArray rewritten = read.text({});
        QCOMPARE(rewritten.count('\n'), oursLast ? 1 : 3);
    }

    // The same note through the window: the shipped sample's site goes into
    // the folder without a question, and the note it leaves names its own
    // files and nothing of the crafted lines.
    void siteOverHugeNote()
    {
        const QString note = site() + QLatin1Char('/') + CSiteManifest::kFileName;
        QVERIFY(writeAll(note, CSiteManifest::headLine() + craftedLines(1000000, false)));
        const QList<CInfoDlgWin::sAsked> asked = exportSite({Answer(0)});
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().text.startsWith(QStringLiteral("The site is saved")), qPrintable(asked.first().text));
        const QStringList files = filesBelow(site());
        QVERIFY2(files.contains(QStringLiteral("index.html")), qPrintable(files.join(' ')));
        QCOMPARE(readFile(note).count('\n'), files.size() + 1);
        const CSiteManifest after(site());
        for (const QString &file : files)
            QVERIFY2(after.isOurs(file), qPrintable(file));
    }
};

PK_TEST_MAIN(TestSiteNote)
#include "tst_sitenote.moc"
