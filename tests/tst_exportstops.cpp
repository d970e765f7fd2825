// What a site or CSV export stopped dead in the middle leaves. The site's
// note knows every file the run put under a name, so that the next export
// into the folder replaces them without asking; a CSV export leaves no
// picture beside the file (its copies are parts until the export is whole,
// which the next start removes) and the earlier CSV as it was. The exports
// run for real through the main window in a child of this test, which stops
// itself at the chosen step (a seam, not a time) and is killed there.
#include <QDirIterator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>

#include "collection/storage.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "itemcommandsfixture.h"
#include "platform/partfile.h"
#include "reports/sitemanifest.h"
#include "reports/sitewriter.h"
#include "stoppedprogram.h"
#include "windowtakeover.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer Answer;

const QByteArray kSaid("stalled in the export");
const QByteArray kEarlier("the file that had the name before\r\n");
// Items of the site; items (all with a picture) of the CSV export.
const int kSiteItems = 400;
const int kCsvItems = 60;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The files below folder (relative), parts and the note apart; with parts,
// only the parts (of pid, when given).
QStringList filesBelow(const QString &folder, bool parts = false, qint64 pid = 0)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (CPartFile::isPartName(name) != parts || name == CSiteManifest::kFileName)
            continue;
        if (parts && pid != 0 && !name.contains(QStringLiteral(".%1-").arg(pid)))
            continue;
        files << QDir(folder).relativeFilePath(path);
    }
    files.sort();
    return files;
}

// The child's stops.
std::atomic<int> g_pages{0};
int g_stopAt = 0;
// After the item page at path has its name, or its earlier file is kept.
void stallAfterPages(const QString &path)
{
    if (path.contains(QStringLiteral("/items/item")) && ++g_pages == g_stopAt)
        CStoppedProgram::stallHere(kSaid);
}
void stallAfterPictures(int copied)
{
    if (copied == g_stopAt)
        CStoppedProgram::stallHere(kSaid);
}

void answerCsvOptions()
{
    pkTakeOverWindows<CCSVTransferDlgWin>([](CCSVTransferDlgWin *window) { window->m_dlg->OnOk(); });
}
} // namespace

class TestExportStops : public QObject
{
    Q_OBJECT
    F f;
    // Outputs: outside the fixture's folder, which goes with each start.
    std::unique_ptr<QTemporaryDir> m_out;

    QString out(const QString &relative) const { return m_out->path() + QLatin1Char('/') + relative; }

    // Starts a second program that runs the export kind into target and
    // stops itself after stopAt pages (site: named; site-kept: their
    // earlier files kept) or pictures (csv); true once it stands there.
    bool startStopped(CStoppedProgram &child, const QString &kind, const QString &target, int stopAt)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_STOP_CHILD_KIND"), kind);
        environment.insert(QStringLiteral("PK_STOP_CHILD_TARGET"), target);
        environment.insert(QStringLiteral("PK_STOP_CHILD_AT"), QString::number(stopAt));
        // The child's per-user folder is this process's: its record of
        // folders is the one the next start here reads.
        environment.insert(QStringLiteral("PK_STOP_CHILD_DATA"),
                           QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
        return child.start(QStringLiteral("stoppedExportChild"), environment, kSaid);
    }

    // The main window started again (which removes what gone runs left),
    // with the collection of count items open.
    void restartWith(int count)
    {
        f.tearDown();
        f.setUp();
        f.writeAndOpen(count);
        f.table()->clearSelection();
    }

    // Exports the site here; the boxes it showed.
    QStringList exportSite(const QString &site)
    {
        CUiSeam::setScriptedPaths({{site}});
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        f.c()->genHTMLReport(false);
        return F::askedTexts();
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

    void killedSiteKeepsItsNote_data()
    {
        QTest::addColumn<bool>("earlierSite");
        // Where the child stops: after a page has its name ("site") or
        // after the earlier page is kept, before the new one has the name
        // ("site-kept": keeping it changed the earlier page's change time).
        QTest::addColumn<QString>("kind");
        QTest::newRow("into a new folder") << false << QStringLiteral("site");
        QTest::newRow("over an earlier site") << true << QStringLiteral("site");
        QTest::newRow("over an earlier site, between keeping and naming") << true << QStringLiteral("site-kept");
    }
    // A site export killed after some of its item pages have their names,
    // or with an earlier page kept and the new one not yet named (other
    // threads still writing): every page, picture and index under a
    // name is one the site's note knows, so the next export there asks
    // nothing and replaces them; the stopped run's parts go at the next
    // start.
    void killedSiteKeepsItsNote()
    {
        QFETCH(bool, earlierSite);
        QFETCH(QString, kind);
        const QString site = out(QStringLiteral("site"));
        f.writeAndOpen(kSiteItems);
        f.table()->clearSelection();
        if (earlierSite) {
            const QStringList asked = exportSite(site);
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.first().startsWith(QStringLiteral("Save to HTML: The site is saved")), qPrintable(asked.first()));
        }
        writeFile(site + QStringLiteral("/mine.txt"), kEarlier);

        CStoppedProgram child;
        QVERIFY(startStopped(child, kind, site, 40));
        const qint64 pid = child.pid();
        QVERIFY(child.kill());

        const QStringList files = filesBelow(site);
        QVERIFY2(files.contains(QStringLiteral("index.html")), qPrintable(files.join(' ')));
        QVERIFY2(files.filter(QRegularExpression(QStringLiteral("^items/item\\d+\\.html$"))).size() >= 40,
                 qPrintable(files.join(' ')));
        const CSiteManifest note(site);
        for (const QString &file : files) {
            if (file != QLatin1String("mine.txt"))
                QVERIFY2(note.isOurs(file), qPrintable(file));
        }
        QVERIFY(!note.isOurs(QStringLiteral("mine.txt")));

        // The next start removes the stopped run's parts; its export there
        // takes the site's files as its own: no question, only the end.
        restartWith(kSiteItems);
        QCOMPARE(filesBelow(site, true, pid), QStringList());
        const QStringList asked = exportSite(site);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("Save to HTML: The site is saved")), qPrintable(asked.first()));
        QCOMPARE(readAll(site + QStringLiteral("/mine.txt")), kEarlier);
        const CSiteManifest after(site);
        for (const QString &file : filesBelow(site)) {
            if (file != QLatin1String("mine.txt"))
                QVERIFY2(after.isOurs(file), qPrintable(file));
        }
        // Rewritten whole at the end: one line a file.
        const QByteArray written = readAll(site + QLatin1Char('/') + CSiteManifest::kFileName);
        QCOMPARE(written.count('\n'), filesBelow(site).size()); // the head and each file but mine.txt
    }

    void killedCsvLeavesNoPictures_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::newRow("some pictures copied") << 40;
        QTest::newRow("every picture copied") << kCsvItems;
    }
    // A CSV export killed after it copied pictures: the earlier CSV stays
    // as it was and no picture of the stopped run has a name beside it; its
    // parts go at the next start, and an export then is whole.
    void killedCsvLeavesNoPictures()
    {
        QFETCH(int, stopAt);
        const QString target = out(QStringLiteral("books.csv"));
        writeFile(target, kEarlier);

        CStoppedProgram child;
        QVERIFY(startStopped(child, QStringLiteral("csv"), target, stopAt));
        const qint64 pid = child.pid();
        QVERIFY(child.kill());
        QCOMPARE(readAll(target), kEarlier);
        QCOMPARE(filesBelow(m_out->path()), QStringList{QStringLiteral("books.csv")});
        // The copies are there, as parts of the run that stopped.
        QVERIFY(filesBelow(m_out->path(), true, pid).size() >= stopAt);

        restartWith(kCsvItems);
        QCOMPARE(filesBelow(m_out->path(), true), QStringList());
        QCOMPARE(filesBelow(m_out->path()), QStringList{QStringLiteral("books.csv")});
        QCOMPARE(readAll(target), kEarlier);

        f.addPictures(kCsvItems);
        answerCsvOptions();
        CUiSeam::setScriptedPaths({{target}});
        CInfoDlgWin::setScriptedAnswers({});
        f.c()->OnExportCSV();
        QCOMPARE(F::askedTexts(), QStringList());
        const QString text = QString::fromUtf8(readAll(target));
        const QStringList pictures = filesBelow(m_out->path()).filter(QRegularExpression(QStringLiteral("^img")));
        QCOMPARE(pictures.size(), kCsvItems);
        for (const QString &picture : pictures)
            QVERIFY2(text.contains(picture + QStringLiteral("\r\n")), qPrintable(picture));
        QCOMPARE(filesBelow(m_out->path(), true), QStringList());
    }

    // The child's part of the tests above: the export through the main
    // window, stopped by the seam at its step.
    void stoppedExportChild()
    {
        const QString kind = qEnvironmentVariable("PK_STOP_CHILD_KIND");
        const QString target = qEnvironmentVariable("PK_STOP_CHILD_TARGET");
        if (kind.isEmpty())
            QSKIP("run by the tests of stopped exports in a child process");
        g_stopAt = qEnvironmentVariableIntValue("PK_STOP_CHILD_AT");
        f.tearDown();
        qputenv("XDG_DATA_HOME", qgetenv("PK_STOP_CHILD_DATA"));
        f.setUp();
        CVuzerized *c = f.c();
        CUiSeam::setScriptedPaths({{target}});
        if (kind.startsWith(QLatin1String("site"))) {
            f.writeAndOpen(kSiteItems);
            f.addPictures(30);
            f.table()->clearSelection();
            if (kind == QLatin1String("site-kept"))
                CPartFile::setKeptHook(stallAfterPages);
            else
                CSiteWriter::setPlacedHook(stallAfterPages);
            // Yes: replace the files already there.
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
            c->genHTMLReport(false);
        } else {
            f.writeAndOpen(kCsvItems);
            f.addPictures(kCsvItems);
            answerCsvOptions();
            CVuzerized::setCsvPictureHook(stallAfterPictures);
            c->OnExportCSV();
        }
        QFAIL("the export was not stopped");
    }
};

PK_TEST_MAIN(TestExportStops)
#include "tst_exportstops.moc"
