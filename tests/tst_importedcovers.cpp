// A CSV import of many rows with a picture each, through the main window:
// the command returns with the new items' thumbnails still to be made, the
// thumbnail maker makes them on the background threads while the window
// answers and its list shows stand-ins, and the covers arrive in the list
// once they are made. Whether the maker was idle or still making the cache
// of the collection just opened makes no difference.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>

#include "browse/icondelegate.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "collection/thumbmaker.h"
#include "collection/thumbnames.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "platform/workpool.h"
#include "seams/uiseam.h"
#include "browsefixture.h"
#include "collectionfiles.h"
#include "coveredbooks.h"
#include "screenshot.h"
#include "testenv.h"
#include "workgate.h"

namespace {

// The imported pictures' colour, which nothing else in the window has.
const QColor kImportedCover(0, 160, 0);

// The pixels of the picture cell of a row as the list draws it now.
QImage pictureCell(CItemTable *table, int row)
{
    table->viewport()->repaint();
    return table->viewport()->grab(table->visualRect(table->model()->index(row, 1))).toImage();
}

// Answers the CSV options window with its defaults.
void acceptCsvOptions()
{
    CUiSeam::setDialogHandler([](QDialog *dialog) {
        CCSVTransferDlgWin *window = qobject_cast<CCSVTransferDlgWin *>(dialog);
        if (!window)
            return false;
        window->m_dlg->OnOk();
        return true;
    });
}

} // namespace

class TestImportedCovers : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;

    QString folder() const { return m_dir->path() + QStringLiteral("/Books/"); }
    QString file() const { return folder() + QStringLiteral("Books.qvd"); }
    QString csvFolder() const { return m_dir->path() + QStringLiteral("/list/"); }

    // Books.qvd with items items, each with its dark red cover.
    void writeBooks(int items)
    {
        CDataFile data(nullptr, nullptr, false);
        pkBuildBooks(data, items, true);
        QVERIFY(saveCollection(data, file()));
        QVERIFY(pkWriteCovers(folder() + QStringLiteral("Books/"), items));
    }

    // list.csv of rows books, each naming its own picture beside the file.
    QString writeCsv(int rows)
    {
        QDir().mkpath(csvFolder());
        QImage cover(120, 80, QImage::Format_RGB32);
        cover.fill(kImportedCover);
        QByteArray text("title,images\r\n");
        for (int row = 0; row < rows; ++row) {
            const QString name = QStringLiteral("cover%1.jpg").arg(row, 5, 10, QLatin1Char('0'));
            if (!cover.save(csvFolder() + name, "JPG"))
                return QString();
            text += QStringLiteral("\"Imported %1\",\"%2\"\r\n").arg(row, 5, 10, QLatin1Char('0')).arg(name).toUtf8();
        }
        QFile csv(csvFolder() + QStringLiteral("list.csv"));
        if (!csv.open(QIODevice::WriteOnly) || csv.write(text) != text.size())
            return QString();
        return csv.fileName();
    }

    void open(CVuzerized *c)
    {
        c->m_dataFile->fileName = QStringLiteral("Books.qvd");
        c->m_dataFile->folder = QDir::cleanPath(folder());
        c->OnOpenDoc(true);
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
    }
    void cleanup()
    {
        CThumbMaker::setMadeHook(nullptr);
        CUiSeam::setDialogHandler(nullptr);
        delete m_dir;
        m_dir = nullptr;
    }

    // The thumbnail maker is held (the program's pool has work, to which
    // it gives way) from before the import to the test's release: the
    // import ends, its result box is answered, the window opens its File
    // menu and shows the new rows with stand-ins, and not one of the new
    // cache files is made meanwhile. Released, the maker makes every one
    // of them on its threads and the rows show their covers.
    void theImportsThumbnailsAreMadeByTheMakerWhileTheWindowAnswers_data()
    {
        QTest::addColumn<bool>("cacheMadeFirst");
        QTest::newRow("the maker idle") << true;
        QTest::newRow("the open's cache still on its way") << false;
    }
    void theImportsThumbnailsAreMadeByTheMakerWhileTheWindowAnswers()
    {
        QFETCH(bool, cacheMadeFirst);
        const int books = 30;
        const int rows = 2000;
        writeBooks(books);
        const QString csv = writeCsv(rows);
        QVERIFY(!csv.isEmpty());
        std::unique_ptr<PK> window = pkShowBrowseWindow();
        QVERIFY(window);
        CVuzerized *c = window->m_controller;
        CStorage *store = c->m_storage;
        CItemTable *table = c->m_listWidget->m_table;
        iconDelegate *pictures = c->m_listWidget->m_iconDelegate;

        // The new pictures take ids above the books' covers.
        std::mutex lock;
        int madeImported = 0;
        int offTheBackground = 0;
        CThumbMaker::setMadeHook([&](const QString &path) {
            quint32 id = 0;
            const bool imported = CThumbNames::idOfCacheName(path, &id) && id > quint32(books);
            const bool background = CWorkPool::background().isPoolThread();
            std::lock_guard<std::mutex> locked(lock);
            madeImported += imported ? 1 : 0;
            offTheBackground += background ? 0 : 1;
        });
        const auto made = [&] {
            std::lock_guard<std::mutex> locked(lock);
            return madeImported;
        };

        if (cacheMadeFirst) {
            open(c);
            PK_TRY_WORK_VERIFY(!store->thumbnailsPending());
        }
        CWorkGate poolWork;
        CPoolTask busy = CWorkPool::instance().start([&poolWork] { poolWork.pass(); });
        const auto openPoolWork = qScopeGuard([&poolWork] { poolWork.open(); });
        poolWork.awaitWaiting(1);
        if (!cacheMadeFirst) {
            open(c);
            QVERIFY(store->thumbnailsPending());
        }
        QCOMPARE(c->m_doc->items.size(), books);
        const QString thumbs = store->settings.thumbFolder;
        const int cacheFilesBefore = pkCacheFiles(thumbs).size();
        QCOMPARE(cacheFilesBefore, cacheMadeFirst ? books : 0);

        acceptCsvOptions();
        CUiSeam::setScriptedPaths({{csv}});
        QVERIFY(c->m_actImportCsv->isEnabled());
        c->m_actImportCsv->trigger();
        QCOMPARE(c->m_doc->items.size(), books + rows);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked.last().text.contains(QStringLiteral("%1 items successfully imported").arg(rows)),
                 qPrintable(asked.last().text));

        // The command returned; the maker has every new file still to make.
        QVERIFY(store->thumbnailsPending());
        PK_TRY_VERIFY(CWorkPool::background().givingWay() > 0);
        QCOMPARE(pkCacheFiles(thumbs).size(), cacheFilesBefore);
        QCOMPARE(made(), 0);

        // The window answers: its File menu opens.
        QMetaObject::invokeMethod(
            c, [c] { c->m_fileMenu->popup(c->mapToGlobal(QPoint(8, 8))); }, Qt::QueuedConnection);
        PK_TRY_VERIFY(c->m_fileMenu->isVisible());
        c->m_fileMenu->hide();

        // A new row shows a stand-in, and its cell waits for the file.
        int row = -1;
        for (int r = 0; r < table->rowCount() && row < 0; ++r) {
            if (c->rowItemPosition(r) >= books)
                row = r;
        }
        QVERIFY(row >= 0);
        table->scrollTo(table->model()->index(row, 1));
        QCoreApplication::processEvents();
        const QImage standIn = pictureCell(table, row);
        QCOMPARE(pkPixelsNear(standIn, kImportedCover), 0);
        QVERIFY(pictures->waitingCells() > 0);
        QCOMPARE(pkCacheFiles(thumbs).size(), cacheFilesBefore);

        poolWork.open();
        busy.wait();
        PK_TRY_WORK_VERIFY(!store->thumbnailsPending());
        QCOMPARE(pkCacheFiles(thumbs).size(), books + rows);
        QCOMPARE(made(), rows);
        QCOMPARE(offTheBackground, 0);
        PK_TRY_VERIFY(pkPixelsNear(pictureCell(table, row), kImportedCover) > 20);
        QCOMPARE(pictures->waitingCells(), 0);
        pkSaveShot(window.get(), QStringLiteral("importedcovers-%1.png").arg(cacheMadeFirst ? "idle" : "busy"));
    }
};

PK_TEST_MAIN(TestImportedCovers)
#include "tst_importedcovers.moc"
