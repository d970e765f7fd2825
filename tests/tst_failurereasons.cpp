// Every write the main window's commands make says why it failed: Save As,
// Save Template, Backup Now, the automatic backup, a restore, the HTML site,
// the item pages and the table as PDF and the CSV export, each into a folder
// that cannot be written (a small disk mounted read-only: the tests run as
// root, whom a folder's mode does not stop), onto a full disk, and where the
// code's own sync seam plays a disk error (the system's message). The reason
// line is the one the save gives, under the command's own message.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include "csvcase.h"
#include "infoboxshot.h"
#include "seams/modaldriver.h"
#include "platform/filereplace.h"
#include "reports/customreport.h"
#include "settings/failurereason.h"
#include "smalldisk.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer Answer;

enum EOutput { SaveAs, SaveTemplate, BackupNow, AutomaticBackup, Restore, HtmlSite, ItemPages, PdfTable, Csv };
enum EDisk { ReadOnly, Full, DiskError };

// The sync seam fails every sync below this folder, as a disk error would.
QString g_failingFolder;
bool failSyncsBelow(const QString &path, bool)
{
    return g_failingFolder.isEmpty() || !path.startsWith(g_failingFolder);
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

class TestFailureReasons : public QObject
{
    Q_OBJECT
    F f;

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        duSetSyncHook(nullptr);
        g_failingFolder.clear();
        f.tearDown();
    }

    // ---- The reason lines ----

    void reasonLines_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("line");
        QTest::newRow("full disk") << int(ENOSPC) << "There is no room left on the disk.";
        QTest::newRow("over the quota") << int(EDQUOT) << "There is no room left on the disk.";
        QTest::newRow("read-only file system") << int(EROFS) << "The folder cannot be written.";
        QTest::newRow("no right to write") << int(EACCES) << "The folder cannot be written.";
        QTest::newRow("missing folder") << int(ENOENT) << "The folder does not exist.";
        QTest::newRow("disk error") << int(EIO) << systemMessage(EIO);
        QTest::newRow("none") << 0 << QString();
    }
    void reasonLines()
    {
        QFETCH(int, error);
        QFETCH(QString, line);
        QCOMPARE(CFailureReason::text(error), line);
        QCOMPARE(CFailureReason::withReason(QStringLiteral("Can't create file!"), error),
                 line.isEmpty() ? QStringLiteral("Can't create file!") : QStringLiteral("Can't create file!\r\n") + line);
    }

    // A failed file's own message stands for its error number.
    void reasonOfAFile()
    {
        CSmallDisk disk(f.path(QStringLiteral("disk")), 64);
        PK_SMALL_DISK_OR_SKIP(disk);
        QVERIFY(disk.fill());
        QFile full(disk.path() + QStringLiteral("/a.txt"));
        QVERIFY(full.open(QIODevice::WriteOnly));
        const QByteArray bytes(64 * 1024, 'x');
        QVERIFY(full.write(bytes) != bytes.size() || !full.flush());
        QCOMPARE(CFailureReason::errorOf(full), int(ENOSPC));
        QCOMPARE(CFailureReason::textOf(full), QStringLiteral("There is no room left on the disk."));
        full.close();
        QVERIFY(disk.setReadOnly(true));
        QFile readOnly(disk.path() + QStringLiteral("/b.txt"));
        QVERIFY(!readOnly.open(QIODevice::WriteOnly));
        QCOMPARE(CFailureReason::textOf(readOnly), QStringLiteral("The folder cannot be written."));
        // What writing there does now; a missing folder is tried in the
        // nearest one above it that exists.
        QCOMPARE(CFailureReason::ofWrite(disk.path() + QStringLiteral("/new/deeper/c.pdf")),
                 QStringLiteral("The folder cannot be written."));
        QVERIFY(disk.setReadOnly(false));
        QCOMPARE(CFailureReason::ofWrite(disk.path() + QStringLiteral("/c.pdf")),
                 QStringLiteral("There is no room left on the disk."));
        QFile::remove(disk.path() + QStringLiteral("/.filler"));
        QCOMPARE(CFailureReason::ofWrite(disk.path() + QStringLiteral("/c.pdf")), QString());
        // The probe leaves nothing behind.
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.txt")});
    }

    void reasonAsShown_data()
    {
        QTest::addColumn<bool>("site"); // the HTML site's longer message; the CSV export's otherwise
        QTest::newRow("CSV export") << false;
        QTest::newRow("HTML site") << true;
    }
    // The box as the user sees it: the reason on its own line, readable.
    void reasonAsShown()
    {
        QFETCH(bool, site);
        f.writeAndOpen(2);
        CSmallDisk small(f.path(QStringLiteral("disk")), 64);
        PK_SMALL_DISK_OR_SKIP(small);
        QVERIFY(small.setReadOnly(true));
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        pkShootNextInfoBox(driver, &box, QStringLiteral("Error"),
                           site ? QStringLiteral("html-site-read-only.png") : QStringLiteral("csv-export-read-only.png"),
                           pkWorkCeilingMs());
        if (site) {
            f.selectRows({0, 1});
            CUiSeam::setScriptedPaths({{small.path()}});
            f.c()->m_actItemSaveHtml->trigger();
        } else {
            csvcase::answerOptions(QStringLiteral(","), QStringLiteral("UTF-8"));
            CUiSeam::setScriptedPaths({{small.path() + QStringLiteral("/items.csv")}});
            f.c()->m_actExportAllCsv->trigger();
        }
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(QStringLiteral("Can't create file!"))
                     && box.text.contains(QStringLiteral("The folder cannot be written.")),
                 qPrintable(box.text));
    }

    // ---- Every command's write ----

    void writeFailuresSayWhy_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("disk");
        QTest::addColumn<QString>("message"); // the command's own first line
        QTest::addColumn<QString>("reason");
        const struct {
            EOutput output;
            const char *name;
            const char *message;
            bool syncs; // its writes go through the sync seam
        } outputs[] = {
            {SaveAs, "Save As", "Error: Can't save DB!", false},
            {SaveTemplate, "Save Template", "Error: Can't save DB!", false},
            {BackupNow, "Backup Now", "Error: Can't create Backup!", true},
            {AutomaticBackup, "automatic backup", "Error: Can't create Backup!", true},
            {Restore, "restore", "Error: Can't restore Backup!", true},
            {HtmlSite, "HTML site", "Error: Can't create file!", false},
            {ItemPages, "item pages PDF", "Error: Can't create file!", true},
            {PdfTable, "PDF table", "Error: Can't create file!", true},
            {Csv, "CSV export", "Error: Can't create file!", true},
        };
        for (const auto &output : outputs) {
            QTest::addRow("%s, read-only folder", output.name)
                << int(output.output) << int(ReadOnly) << output.message << "The folder cannot be written.";
            QTest::addRow("%s, full disk", output.name)
                << int(output.output) << int(Full) << output.message << "There is no room left on the disk.";
            if (output.syncs)
                QTest::addRow("%s, disk error", output.name)
                    << int(output.output) << int(DiskError) << output.message << systemMessage(EIO);
        }
    }
    void writeFailuresSayWhy()
    {
        QFETCH(int, output);
        QFETCH(int, disk);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        f.writeAndOpen(3);
        CVuzerized *c = f.c();
        CSmallDisk small(f.path(QStringLiteral("disk")), 4096);
        PK_SMALL_DISK_OR_SKIP(small);
        const QString target = small.path();

        // A restore puts a backup (made first, elsewhere) in place of a
        // collection on the disk.
        const QString backup = f.path(QStringLiteral("backups/Veruz.qvd0/Veruz.qvd"));
        if (output == Restore) {
            c->m_settings->backupsKept = 2;
            c->m_settings->backupFolder = f.path(QStringLiteral("backups/"));
            QVERIFY(CVuzerized::doBackup(f.data()));
            QVERIFY(QFile::copy(f.file(), target + QStringLiteral("/Veruz.qvd")));
            QVERIFY(QDir().mkpath(target + QStringLiteral("/Veruz")));
            c->m_settings->knownCollections = QStringList{target + QStringLiteral("/Veruz.qvd")};
        }
        const QStringList before = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        switch (disk) {
        case ReadOnly:
            QVERIFY(small.setReadOnly(true));
            break;
        case Full:
            QVERIFY(small.fill());
            break;
        case DiskError:
            g_failingFolder = target + QLatin1Char('/');
            duSetSyncHook(failSyncsBelow);
            break;
        }

        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0), Answer(0)});
        switch (output) {
        case SaveAs:
        case SaveTemplate:
            CUiSeam::setScriptedPaths({{target + QStringLiteral("/Copy")}});
            (output == SaveAs ? c->m_actSaveAs : c->m_actSaveTemplate)->trigger();
            break;
        case BackupNow:
            CUiSeam::setScriptedPaths({{target}});
            c->m_actBackupNow->trigger();
            break;
        case AutomaticBackup:
            c->m_settings->backupsKept = 2;
            c->m_settings->backupFolder = target + QLatin1Char('/');
            QVERIFY(!CVuzerized::doBackup(f.data()));
            break;
        case Restore:
            QCOMPARE(CVuzerized::restoreBackup(f.data(), backup), -1);
            break;
        case HtmlSite:
            f.selectRows({0, 1});
            CUiSeam::setScriptedPaths({{target}});
            c->m_actItemSaveHtml->trigger();
            break;
        case ItemPages:
            f.selectRows({0});
            CUiSeam::setScriptedPaths({{target + QStringLiteral("/pages.pdf")}});
            c->OnSavePDFItem();
            PK_TRY_WORK_VERIFY(!c->m_reportRunning);
            break;
        case PdfTable:
            CUiSeam::setScriptedPaths({{target + QStringLiteral("/table.pdf")}});
            c->genPDFReport();
            break;
        case Csv:
            csvcase::answerOptions(QStringLiteral(","), QStringLiteral("UTF-8"));
            CUiSeam::setScriptedPaths({{target + QStringLiteral("/items.csv")}});
            c->m_actExportAllCsv->trigger();
            break;
        }

        const QStringList asked = F::askedTexts();
        QVERIFY2(!asked.isEmpty(), "nothing was said");
        const QString told = asked.last();
        // The site names the file it could not write on the line between.
        if (output == HtmlSite) {
            QVERIFY2(told.startsWith(message + QStringLiteral("\r\n")), qPrintable(told));
            QVERIFY2(told.split(QStringLiteral("\r\n")).value(2) == reason, qPrintable(told));
        } else {
            QVERIFY2(told.startsWith(message + QStringLiteral("\r\n") + reason), qPrintable(told));
        }
        // The reason stands on its own line, once.
        QCOMPARE(told.count(reason), 1);
        QVERIFY(!c->m_busy);

        // Nothing of the failed write stays on the disk.
        duSetSyncHook(nullptr);
        if (disk == ReadOnly)
            QVERIFY(small.setReadOnly(false));
        QFile::remove(target + QStringLiteral("/.filler"));
        QStringList after = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // A placement that failed takes back nothing it copied into a picture
        // folder (no file names those pictures; they go after their week).
        if (output == SaveAs || output == SaveTemplate) {
            for (const QString &name : QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (!before.contains(name) && !QFileInfo::exists(target + QLatin1Char('/') + name + QStringLiteral(".qvd")))
                    after.removeOne(name);
            }
        }
        QCOMPARE(after, before);
    }
};

PK_TEST_MAIN(TestFailureReasons)
#include "tst_failurereasons.moc"
