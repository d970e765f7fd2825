// The report files of a collection folder: which heads are listed, the next
// free "reportN.pkr", copying in without overwriting, and the checked save
// that keeps the old file when anything fails.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportfolder.h"
#include "report/reportpe.h"
#include "collectionfiles.h"
#include "reportfixture.h"
#include "smalldisk.h"
#include "testenv.h"

class TestReportFolder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { CReportFolder::setNumberLimit(0); }

    void heads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("listed");
        const QByteArray good = generatedReport(262);
        QVERIFY(good.size() > 100);
        QTest::newRow("good") << good << true;
        QByteArray foreign = good;
        foreign.replace(4, 8, "Wrongful");
        QTest::newRow("foreign marker") << foreign << false;
        QByteArray lastByte = good;
        lastByte[30] = 'X'; // the marker's terminating zero
        QTest::newRow("27th byte not zero") << lastByte << false;
        QByteArray newer = good;
        newer[34] = char(7); // 0x107 = 263
        newer[33] = char(1);
        QTest::newRow("version 263") << newer << false;
        QByteArray older = good;
        older[33] = 0;
        older[34] = char(100);
        QTest::newRow("version 100 has a head") << older.left(35 + 4 + 20 + 8) << true;
        QTest::newRow("cut in the marker") << good.left(20) << false;
        QTest::newRow("cut in the name") << good.left(40) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QByteArray body = good;
        body.chop(body.size() - 80); // head intact, body gone: still listed
        QTest::newRow("truncated body") << body << true;
    }

    void heads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, listed);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report1.pkr"));
        QVERIFY(writeFile(path, bytes));
        CReportFolder::SHead head;
        QCOMPARE(CReportFolder::readHead(path, head), listed);
        if (head.name.size())
            QCOMPARE(head.name, QStringLiteral("Old report"));
    }

    void listing()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("a.pkr"), "x"));
        QVERIFY(writeFile(dir.filePath("b.txt"), "x"));
        QVERIFY(QDir(dir.path()).mkdir("c.pkr"));
        QVERIFY(QFile::link(dir.filePath("a.pkr"), dir.filePath("d.pkr")));
        QCOMPARE(CReportFolder::reportFiles(dir.path()), QStringList{"a.pkr"});
    }

    void freeNumbers()
    {
        QTemporaryDir dir;
        QCOMPARE(CReportFolder::nextFreeName(dir.path()), QStringLiteral("report1.pkr"));
        QVERIFY(writeFile(dir.filePath("report1.pkr"), "1"));
        QVERIFY(writeFile(dir.filePath("report2.pkr"), "2"));
        QVERIFY(writeFile(dir.filePath("report3.pkr"), "3"));
        QCOMPARE(CReportFolder::nextFreeName(dir.path()), QStringLiteral("report4.pkr"));
        QVERIFY(QFile::remove(dir.filePath("report2.pkr")));
        QCOMPARE(CReportFolder::nextFreeName(dir.path()), QStringLiteral("report2.pkr"));
        // A dangling link takes its name as well.
        QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("report2.pkr")));
        QCOMPARE(CReportFolder::nextFreeName(dir.path() + "/"), QStringLiteral("report4.pkr"));

        CReportFolder::setNumberLimit(3);
        QCOMPARE(CReportFolder::nextFreeName(dir.path()), QString());
        const QString source = dir.filePath("source.bin");
        QVERIFY(writeFile(source, "new"));
        QCOMPARE(CReportFolder::copyIn(source, dir.path()), QString());
        QCOMPARE(fileSha256(dir.filePath("report3.pkr")),
                 QCryptographicHash::hash("3", QCryptographicHash::Sha256));
    }

    void copies()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath("report1.pkr");
        QVERIFY(writeFile(first, generatedReport(262)));
        const QString copy = CReportFolder::copyIn(first, dir.path());
        QCOMPARE(copy, dir.filePath("report2.pkr"));
        QCOMPARE(fileSha256(copy), fileSha256(first));
        QVERIFY(writeFile(first, "changed"));
        CReportFolder::SHead head;
        QVERIFY(CReportFolder::readHead(copy, head)); // independent of the original
        QCOMPARE(CReportFolder::copyIn(dir.filePath("missing"), dir.path()), QString());
        QVERIFY(!QFile::exists(dir.filePath("report3.pkr")));
    }

    void saving()
    {
        CReportFixture fx;
        CReportPE doc(fx.data.get(), &fx.settings);
        doc.reportName = QStringLiteral("Saved");
        QTemporaryDir dir;
        const QString path = dir.filePath("report1.pkr");
        QVERIFY(writeFile(path, generatedReport(262)));

        QVERIFY(CReportFolder::saveReport(&doc, path));
        QVERIFY(!QFile::exists(path + ".000"));
        CReportFolder::SHead head;
        QVERIFY(CReportFolder::readHead(path, head));
        QCOMPARE(head.name, QStringLiteral("Saved"));

        // A folder where the temporary file goes: the save fails, the old
        // bytes and the folder stay.
        const QByteArray before = fileSha256(path);
        QVERIFY(QDir(dir.path()).mkdir("report1.pkr.000"));
        doc.reportName = QStringLiteral("Lost");
        QVERIFY(!CReportFolder::saveReport(&doc, path));
        QCOMPARE(fileSha256(path), before);
        QVERIFY(QFileInfo(path + ".000").isDir());
        QVERIFY(QDir(dir.path()).rmdir("report1.pkr.000"));

        // A document that cannot be written leaves no temporary file.
        doc.clear();
        QVERIFY(!CReportFolder::saveReport(&doc, path));
        QCOMPARE(fileSha256(path), before);
        QVERIFY(!QFile::exists(path + ".000"));

        // A full disk: /dev/full takes the open and refuses the bytes.
        if (QFileInfo(QStringLiteral("/dev/full")).exists()) {
            QTemporaryDir fullDir;
            const QString target = fullDir.filePath("r.pkr");
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), target + ".000"));
            CReportPE other(fx.data.get(), &fx.settings);
            QVERIFY(!CReportFolder::saveReport(&other, target));
            QVERIFY(!QFile::exists(target));
        }
    }

    // A disk that fills up while the report is written: the temporary file
    // opens, the bytes never all arrive, and the save says so without
    // touching the saved report. The report sizes put the failure at the
    // stream (larger than the file's buffer) and at the flush (smaller).
    void savingOntoAFullDisk_data()
    {
        QTest::addColumn<int>("objects");
        QTest::newRow("small report, refused at the flush") << 1;
        QTest::newRow("large report, refused while streaming") << 3000;
    }
    void savingOntoAFullDisk()
    {
        QFETCH(int, objects);
        CReportFixture fx;
        QTemporaryDir dir;
        CSmallDisk disk;
        if (!disk.mount(dir.filePath("small"), 256))
            QSKIP("a small file system cannot be mounted here");
        const QString path = disk.folder() + "/report1.pkr";
        QVERIFY(writeFile(path, generatedReport(262)));
        const QByteArray before = fileSha256(path);
        QVERIFY(disk.fill());

        CReportPE doc(fx.data.get(), &fx.settings);
        doc.reportName = QStringLiteral("Too big");
        for (int i = 0; i < objects; ++i)
            placeContent(doc.currentPage, CREPageItem::KindText, 10 + i % 50, 10 + i % 70, 200, 40);
        QVERIFY(!CReportFolder::saveReport(&doc, path));
        QCOMPARE(fileSha256(path), before);
        QVERIFY(!QFile::exists(path + ".000"));
    }
};

PK_TEST_MAIN(TestReportFolder)
#include "tst_reportfolder.moc"
