// The site writer's item pages, written on workers while the next pages are
// made: a page is never in place before the pictures it names (a picture
// another page copies too), no more than pagesAhead() pages are on their way
// when a page is handed in, a cancel removes what the workers wrote, and the
// site's note counts files as earlier notes did.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "collectionfiles.h"
#include "reports/sitemanifest.h"
#include "reports/sitewriter.h"
#include "testenv.h"

namespace {

const int kPages = 120;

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

// Sets the file's modification time to msecs since 1970 (earlier too).
bool setModified(const QString &path, qint64 msecs)
{
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(seconds);
    times[1].tv_nsec = long(msecs - seconds * 1000) * 1000000 + 123; // below a millisecond too
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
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

    // A file counts as the site's while its size and time are those the
    // note holds, in the milliseconds QFileInfo gives: the notes earlier
    // exports wrote still name their files.
    void noteCountsAsEarlierNotes_data()
    {
        QTest::addColumn<QDateTime>("modified");
        QTest::newRow("whole seconds") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
        QTest::newRow("part of a second") << QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 891), Qt::UTC);
        QTest::newRow("before 1970") << QDateTime(QDate(1969, 12, 31), QTime(23, 59, 58, 250), Qt::UTC);
    }
    void noteCountsAsEarlierNotes()
    {
        QFETCH(QDateTime, modified);
        const QString site = m_dir.path() + QStringLiteral("/note-") + QString::number(modified.toMSecsSinceEpoch());
        const QString page = site + QStringLiteral("/index.html");
        QVERIFY(writeFile(page, "<html/>"));
        QVERIFY(setModified(page, modified.toMSecsSinceEpoch()));
        const QFileInfo info(page);
        const QByteArray line = QByteArray::number(info.size()) + '\t'
                                + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + "\tindex.html\n";
        QVERIFY(writeFile(site + QLatin1Char('/') + CSiteManifest::kFileName, "pk-site-files 1\n" + line));
        const CSiteManifest note(site);
        QVERIFY(note.isOurs(QStringLiteral("index.html")));
        QCOMPARE(note.foreign({QStringLiteral("index.html")}), QStringList());
        // Written again by this program: the same line.
        QCOMPARE(note.text({page}), "pk-site-files 1\n" + line);
        // A millisecond later is someone else's file.
        QVERIFY(setModified(page, modified.toMSecsSinceEpoch() + 1));
        QCOMPARE(CSiteManifest(site).foreign({QStringLiteral("index.html")}), QStringList({"index.html"}));
    }
};

PK_TEST_MAIN(TestSitePages)
#include "tst_sitepages.moc"
