// The site's note beside the user's own files, as outside input. A line
// knows a file by its inode, size, modification and change time: a page of
// the user's that the note names by its size and time (a note of the
// earlier form, a line whose change time is not the page's, the user's page
// given the site's time back) is asked about, never replaced unasked. A
// crafted note of a million lines holds no more than the files the folder
// has. Through "Save to HTML" on the shipped sample, and through the note.
#include <QAction>
#include <QDirIterator>
#include <QFileInfo>

#include "collectionfiles.h"
#include "heapuse.h"
#include "itemcommandsfixture.h"
#include "reports/sitemanifest.h"
#include "reports/sitewriter.h"
#include "shippedsample.h"
#include "sitenotefiles.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer Answer;

const QByteArray kUsersPage = "<html><body>the user's own home page</body></html>";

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
            QVERIFY2(asked.first().text.startsWith(QStringLiteral("The site is saved")), qPrintable(asked.first().text));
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
