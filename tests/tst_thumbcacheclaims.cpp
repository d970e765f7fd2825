// Thumbnail cache files that claim more than the cache ever writes: a file
// larger than the largest thumbnail square is refused from its header,
// before anything is decoded, by every reader of the cache (the store, the
// list's decoded thumbnails, the PDF table), and the store makes it again
// from the picture as it does for a damaged file.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPrinter>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include "browse/itemtable.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "itemcommandsfixture.h"
#include "mainwindow/pk.h"
#include "peakmemory.h"
#include "reports/reportdlg.h"
#include "reports/reportdlgwin.h"
#include "reports/tableprinter.h"
#include "seams/uiseam.h"
#include "shippedsample.h"
#include "testenv.h"
#include "thumbcachefiles.h"

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QSize headerSize(const QString &path)
{
    return QImageReader(path).size();
}

// The pictures poppler finds in a PDF.
int pdfImageCount(const QString &path)
{
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
    if (!images.waitForFinished(pkWorkCeilingMs()))
        return -1;
    // Two heading lines, then one line per image.
    return QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() - 2;
}

} // namespace

class TestThumbCacheClaims : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    CStorage *m_store = nullptr;

    QString imageFolder() const { return m_dir->path() + QStringLiteral("/books/"); }
    QString thumbFolder() const { return m_dir->path() + QStringLiteral("/books.cch/"); }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_store = pkMakeThumbStore(imageFolder(), thumbFolder());
        QVERIFY(m_store);
    }
    void cleanup()
    {
        delete m_store;
        m_store = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    // Every static reader of a cache file takes what the cache can have
    // written (up to the largest square, 512) and refuses more.
    void readersRefuseWhatTheCacheNeverWrites_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("patched");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a small thumbnail") << QSize(64, 48) << false << false << true;
        QTest::newRow("the largest square") << QSize(512, 512) << false << true << true;
        QTest::newRow("one pixel too wide") << QSize(513, 40) << false << false << false;
        QTest::newRow("one pixel too high") << QSize(40, 513) << false << true << false;
        QTest::newRow("progressive claiming 10000 x 10000") << QSize(10000, 10000) << true << true << false;
        QTest::newRow("baseline claiming 10000 x 10000") << QSize(10000, 10000) << true << false << false;
    }
    void readersRefuseWhatTheCacheNeverWrites()
    {
        QFETCH(QSize, size);
        QFETCH(bool, patched);
        QFETCH(bool, progressive);
        QFETCH(bool, taken);
        const QString path = thumbFolder() + QStringLiteral("claim.jpg");
        QVERIFY(writeFile(path, patched ? pkJpegClaiming(size, progressive) : pkJpeg(size, progressive)));
        QCOMPARE(headerSize(path), size);

        CPeakMemory peak;
        const QImage whole = CStorage::readThumbFile(path);
        const QSize fitted = CStorage::fittedThumbSize(path, CTablePrinter::kPictureBox);
        const QImage fittedImage = CStorage::readThumbFitted(path, CTablePrinter::kPictureBox);
        const QImage atSize = CStorage::readThumbAt(path, QSize(40, 40));
        QCOMPARE(!whole.isNull(), taken);
        QCOMPARE(fitted.isValid() && !fitted.isEmpty(), taken);
        QCOMPARE(!fittedImage.isNull(), taken);
        QCOMPARE(!atSize.isNull(), taken);
        if (taken) {
            QCOMPARE(whole.size(), size);
            QCOMPARE(fittedImage.size(), size.scaled(80, 80, Qt::KeepAspectRatio));
            QCOMPARE(atSize.size(), QSize(40, 40));
        }
        // A claim is refused before the decoder allocates for it (a
        // 100-megapixel decode costs several hundred MB).
        QVERIFY2(peak.growthMB() < 100, qPrintable(QString::number(peak.growthMB())));
    }

    // The store meets such a file where it meets a damaged one: it makes
    // the thumbnail again from the picture, at its own square.
    void storeMakesAClaimingFileAgain_data()
    {
        QTest::addColumn<bool>("throughTheItem");
        QTest::newRow("scaled thumbnail") << false;
        QTest::newRow("item's thumbnails") << true;
    }
    void storeMakesAClaimingFileAgain()
    {
        QFETCH(bool, throughTheItem);
        const int id = 7;
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(m_store->getNamebyID(id, false), "JPG"));
        const QString cache = m_store->genNamebyID(id);
        QVERIFY(writeFile(cache, pkJpegClaiming(QSize(10000, 10000), true)));

        QImage shown;
        if (throughTheItem) {
            m_store->loadThumbIcon(0, {}, 0, {idNameImg(id, QStringLiteral("p.jpg"))}, true, false);
            const QList<QImage> thumbs = m_store->getThumbImage(0);
            QCOMPARE(thumbs.size(), 1);
            shown = thumbs.first();
        } else {
            shown = m_store->getScaledThumbImage(id, 0, 100, 100);
        }
        QVERIFY(!shown.isNull());
        QVERIFY2(qMax(shown.width(), shown.height()) <= 256, qPrintable(QString::number(shown.width())));
        // The planted file is gone: the cache holds the picture's thumbnail.
        QCOMPARE(headerSize(cache), QSize(300, 200).scaled(256, 256, Qt::KeepAspectRatio));
    }

    // The list's decoded thumbnails never decode such a file either.
    void listThumbnailsSkipAClaimingFile()
    {
        const int id = 9;
        const QString cache = m_store->genNamebyID(id);
        QVERIFY(writeFile(cache, pkJpegClaiming(QSize(10000, 10000), true)));
        // Registered as present (as an open does), then shown.
        m_store->loadThumbIcon(0, {}, 0, {idNameImg(id, QStringLiteral("p.jpg"))}, true, true);
        CPeakMemory peak;
        const QList<QImage> thumbs = m_store->getThumbImage(0);
        QCOMPARE(thumbs.size(), 1);
        QVERIFY(thumbs.first().isNull());
        QVERIFY2(peak.growthMB() < 100, qPrintable(QString::number(peak.growthMB())));
    }

    // The PDF table of 100 rows whose pictures all claim 10000 x 10000:
    // written in a moment and small memory, the pictures left out as
    // unreadable ones are.
    void pdfTableOfClaimingFiles()
    {
        const QString claim = thumbFolder() + QStringLiteral("claim.jpg");
        QVERIFY(writeFile(claim, pkJpegClaiming(QSize(10000, 10000), true)));
        const QString good = thumbFolder() + QStringLiteral("good.jpg");
        QVERIFY(writeFile(good, pkJpeg(QSize(200, 100), false)));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = m_dir->path() + QStringLiteral("/table.pdf");
        CPeakMemory peak;
        CTablePrinter table(&printer, {QStringLiteral("n"), QStringLiteral("cover")}, 1);
        const int rows = 100;
        for (int i = 0; i < rows; ++i)
            table.addRow({QStringLiteral("row%1").arg(i), QString()}, {i == 50 ? good : claim});
        const std::atomic<bool> stop(false);
        QCOMPARE(table.write(path, stop), CTablePrinter::Written);
        QCOMPARE(table.rowsDrawn(), rows);
        QVERIFY2(peak.growthMB() < 300, qPrintable(QString::number(peak.growthMB())));

        // One picture on the pages: the good one (poppler lists it).
        QCOMPARE(pdfImageCount(path), 1);
    }

    // The shipped sample through the report hub's PDF table, after its
    // cache files were replaced by ones claiming 10000 x 10000: the table
    // is written, small in memory, with the covers left out.
    void pdfTableOfTheShippedSampleWithClaimingFiles()
    {
        CItemCommandsFixture f;
        f.setUp();
        const QString folder = f.path(QStringLiteral("sample"));
        QVERIFY(!pkOpenShippedSample(f.c(), folder).isEmpty());
        PK_TRY_WORK_VERIFY(!f.c()->m_storage->thumbnailsPending());
        f.table()->clearSelection();
        const int rows = f.table()->rowCount();
        QVERIFY(rows > 0);

        // Every cache file of the collection now claims a huge picture.
        const QString cache = f.c()->m_storage->settings.thumbFolder;
        const QByteArray claim = pkJpegClaiming(QSize(10000, 10000), true);
        int planted = 0;
        for (const QString &name : QDir(cache).entryList(QDir::Files)) {
            if (QFileInfo(cache + name).size() > 0) {
                QVERIFY(writeFile(cache + name, claim));
                ++planted;
            }
        }
        QVERIFY(planted > 0);

        const QString path = f.path(QStringLiteral("sample.pdf"));
        CUiSeam::setDialogHandler([](QDialog *dialog) {
            CReportDlgWin *hub = qobject_cast<CReportDlgWin *>(dialog);
            if (!hub)
                return false;
            hub->m_dlg->button(CReportDlg::PdfTable)->click();
            return true;
        });
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        CPeakMemory peak;
        f.c()->OnReport();
        PK_TRY_WORK_VERIFY(!f.c()->m_reportRunning);
        QVERIFY2(peak.growthMB() < 300, qPrintable(QString::number(peak.growthMB())));
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(pdfImageCount(path), 0);
        CUiSeam::clear();
        f.tearDown();
    }
};

PK_TEST_MAIN(TestThumbCacheClaims)
#include "tst_thumbcacheclaims.moc"
