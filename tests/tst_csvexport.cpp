// CSV options dialog and export: byte-exact exports in every encoding
// (checked against iconv), the table commands and a file that can't be made.
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

#include "csvcase.h"
#include "platform/filereplace.h"
#include "smalldisk.h"

using namespace csvcase;

class TestCsvExport : public QObject, public CCsvCase
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- Options dialog ----

    void optionsDialog()
    {
        f.writeAndOpen(0);
        CCSVTransferDlgWin importWin(f.data(), f.c()->m_settings, f.c(), 1);
        QComboBox *delimiters = importWin.m_dlg->m_delimiterBox;
        QCOMPARE(delimiters->count(), 4);
        QCOMPARE(delimiters->currentData().toString(), QStringLiteral("Auto"));
        QCOMPARE(importWin.m_dlg->m_encodingBox->count(), 12);
        QCOMPARE(importWin.m_dlg->encoding(), QStringLiteral("UTF-8"));
        QCOMPARE(importWin.m_dlg->m_encodingBox->itemData(4).toString(), QStringLiteral("Windows-1251"));
        delimiters->setCurrentIndex(delimiters->findText(QStringLiteral("Tab")));
        QCOMPARE(importWin.m_dlg->delimiter(), QStringLiteral("\t"));

        CCSVTransferDlgWin exportWin(f.data(), f.c()->m_settings, f.c(), 0);
        QCOMPARE(exportWin.m_dlg->m_delimiterBox->count(), 3);
        QCOMPARE(exportWin.m_dlg->delimiter(), QStringLiteral(","));
        QCOMPARE(exportWin.windowTitle(), QStringLiteral("Export"));

        // Return and Escape do nothing; the close button leaves it unaccepted.
        exportWin.show();
        for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
            QTest::keyClick(&exportWin, Qt::Key(key));
            QVERIFY(exportWin.isVisible());
        }
        const QImage shot = pkSaveShot(&exportWin, QStringLiteral("csv-options.png"));
        QVERIFY(pkHasInk(shot, QRect(25, 15, 100, 50)));
        exportWin.close();
        QCOMPARE(exportWin.m_dlg->m_accepted, 0);

        // A cancelled options dialog asks for no file.
        answerOptions(QStringLiteral(","), QStringLiteral("UTF-8"), false);
        f.c()->OnExportCSV();
        QCOMPARE(CUiSeam::calls().size(), 0);
    }

    // ---- Export ----

    void exportEncodings_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("iconvName");
        QTest::newRow("UTF-8") << "UTF-8" << "UTF-8";
        QTest::newRow("UTF-16") << "UTF-16" << "UTF-16LE";
        QTest::newRow("UTF-16BE") << "UTF-16BE" << "UTF-16BE";
        QTest::newRow("UTF-16LE") << "UTF-16LE" << "UTF-16LE";
        for (int page = 1251; page <= 1258; ++page)
            QTest::newRow(qPrintable(QString::number(page)))
                << QStringLiteral("Windows-%1").arg(page) << QStringLiteral("WINDOWS-%1").arg(page);
    }
    void exportEncodings()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, iconvName);
        f.writeAndOpen(1, [](CDataFile *data) {
            CDataFile::slinedata *item = data->doc.items.first();
            *item->values[F::FTitle].text() = QStringLiteral("A \"quoted\" title");
            *item->values[F::FNotes].text() = QStringLiteral("two\r\nlines");
            *item->values[F::FPrice].number() = 1234567;
            *item->values[F::FCount].integer() = -3;
            *item->values[F::FDate].integer() = (2021 << 16) | (3 << 8) | 9;
            *item->values[F::FRating].integer() = 3;
            item->values[F::FTags].categorySet()->indexes = {0, 2};
            item->values[F::FAuthors].stringList()->names = QStringList{QStringLiteral("Doe, Jane"), QStringLiteral("Roe")};
            item->values[F::FPlace].location()->latitude = -33.9;
            item->values[F::FPlace].location()->longitude = 151.2;
            *item->values[F::FId].text() = QString("");
        });
        const QString path = exportTo(QStringLiteral("out"), QStringLiteral(";"), encoding,
                                      [this]() { f.c()->OnExportCSV(); });
        const QByteArray expected
            = headerRows(";")
              + "\"A \"\"quoted\"\" title\";\"1234567\";\"-3\";\"03/09/2021\";\"two\r\nlines\";"
                "\"***\";\"red; blue; \";\"Doe, Jane; Roe\";\"2.46913e+06\";\"-33.9; 151.2\";\"\";\"\";\"\"\r\n";
        const QByteArray written = readAll(path + QStringLiteral(".csv"));
        if (written != iconv(expected, iconvName))
            qWarning("%s", written.toHex().constData());
        QCOMPARE(written, iconv(expected, iconvName));
    }

    void exportTableCommands()
    {
        f.writeAndOpen(3, [](CDataFile *data) {
            *data->doc.items[1]->values[F::FRating].integer() = 2;
        });
        f.sortByTitle();
        // Nothing selected: the two header rows only.
        f.table()->clearSelection();
        QString path = exportTo(QStringLiteral("sel.txt"), QStringLiteral(","), QStringLiteral("UTF-8"),
                                [this]() { f.c()->OnExportCSVSel(false); });
        QCOMPARE(readAll(path), headerRows(","));
        f.selectRows({1});
        path = exportTo(QStringLiteral("sel2.csv"), QStringLiteral("\t"), QStringLiteral("UTF-8"),
                        [this]() { f.c()->m_actItemExportSelectedCsv->trigger(); });
        const QByteArray text = readAll(path);
        QVERIFY(text.startsWith(headerRows("\t")));
        QVERIFY2(text.contains("\"Item 02\"\t\"2.5\"\t\"1\""), text);
        QVERIFY2(text.contains(QString::fromUtf8("\"★★\"").toUtf8()), text);
        QCOMPARE(text.count("\r\n"), 3);
        // Visible: every row.
        path = exportTo(QStringLiteral("vis.csv"), QStringLiteral(","), QStringLiteral("UTF-8"),
                        [this]() { f.c()->m_actExportVisibleCsv->trigger(); });
        QCOMPARE(readAll(path).count("\r\n"), 5);
    }

    // Putting the written file on disk waits for the disk, for most of a
    // large file at once: the window goes on answering meanwhile, behind
    // its progress window. The sync of the file is held until the window's
    // own timer has ticked twice (a generous ceiling when it never does).
    void windowAnswersWhileTheFileIsSynced()
    {
        f.writeAndOpen(3);
        static std::atomic<bool> holding;
        static std::atomic<int> ticks;
        static std::atomic<bool> answered;
        static std::atomic<int> held;
        holding = false;
        ticks = 0;
        answered = false;
        held = 0;
        QTimer ticker;
        bool progressShown = true;
        connect(&ticker, &QTimer::timeout, [&] {
            if (!holding)
                return;
            ++ticks;
            progressShown = progressShown && f.c()->m_progress->isVisible();
        });
        ticker.start(1);
        duSetSyncHook([](const QString &path, bool folder) {
            if (folder || !QFileInfo(path).fileName().startsWith(QLatin1String(".synced.csv.")))
                return true;
            ++held;
            holding = true;
            // Two turns of the window's loop decide; the event ceiling only
            // ends a wait for turns that never come.
            QElapsedTimer waited;
            waited.start();
            while (ticks < 2 && waited.elapsed() < kPkEventCeilingMs)
                QThread::msleep(1);
            answered = ticks >= 2;
            holding = false;
            return true;
        });
        const QString path = exportTo(QStringLiteral("synced.csv"), QStringLiteral(","), QStringLiteral("UTF-8"),
                                      [this]() { f.c()->m_actExportAllCsv->trigger(); });
        duSetSyncHook(nullptr);
        QCOMPARE(held.load(), 1);
        QVERIFY2(answered, "the window did not answer while the file was synced");
        QVERIFY(progressShown);
        QVERIFY(readAll(path).startsWith(headerRows(",")));
        QCOMPARE(readAll(path).count("\r\n"), 5);
        QVERIFY(!f.c()->m_progress->isVisible());
        QVERIFY(F::askedTexts().isEmpty());
    }

    void exportFileThatCantBeCreated()
    {
        f.writeAndOpen(2);
        answerOptions(QStringLiteral(","), QStringLiteral("UTF-8"));
        CUiSeam::setScriptedPaths({{QStringLiteral("/nonexistent-folder/out.csv")}});
        f.c()->OnExportCSV();
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Error: Can't create file!\r\nThe folder does not exist.")});
    }

    // A picture that cannot be put beside the CSV (the disk has room for
    // the text only; a picture gone from the collection's folder) fails the
    // whole export: the user is told which picture and why, the file that
    // had the name before stays, and no picture of the failed export is
    // left beside it, so no CSV names pictures that are not there.
    // Twenty items with one picture each that does not compress (noise);
    // their ids in item order.
    QList<int> openWithNoisePictures()
    {
        f.writeAndOpen(20);
        CStorage *storage = f.c()->m_storage;
        QList<int> ids;
        for (int i = 0; i < 20; ++i) {
            QImage noise(160, 160, QImage::Format_RGB32);
            quint32 seed = 7919u * (i + 1);
            for (int y = 0; y < noise.height(); ++y)
                for (int x = 0; x < noise.width(); ++x) {
                    seed = seed * 1103515245u + 12345u;
                    noise.setPixel(x, y, seed >> 8);
                }
            const idNameImg stored = storage->addImage(&noise, QStringLiteral("p%1.jpg").arg(i));
            if (stored.id < 0)
                return {};
            f.data()->doc.items[i]->values[F::FImages].imageList()->images << stored;
            ids << stored.id;
        }
        return ids;
    }

    void picturesThatCannotGoFailTheExport()
    {
        const QList<int> ids = openWithNoisePictures();
        QCOMPARE(ids.size(), 20);
        CStorage *storage = f.c()->m_storage;
        const qint64 pictureSize = QFileInfo(storage->getNamebyID(ids.first(), false)).size();
        QVERIFY2(pictureSize > 8 * 1024, qPrintable(QString::number(pictureSize)));

        CSmallDisk disk;
        const QString folder = f.path(QStringLiteral("out"));
        disk.mount(folder, 2048);
        PK_SMALL_DISK_OR_SKIP(disk);
        const QString target = folder + QStringLiteral("/books.csv");
        const QByteArray earlier = "the file that had the name before\r\n";
        writeFile(target, earlier);
        // Room for the whole text and a few of the pictures.
        QVERIFY(disk.fill(3 * pictureSize + 16 * 1024));
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        answerOptions(QStringLiteral(","), QStringLiteral("UTF-8"));
        CUiSeam::setScriptedPaths({{target}});
        f.c()->m_actExportAllCsv->trigger();

        const QStringList asked = F::askedTexts();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("Error: Can't create file!\r\nThe picture img")),
                 qPrintable(asked.first()));
        QVERIFY2(asked.first().contains(QStringLiteral("it could not be written")), qPrintable(asked.first()));
        QCOMPARE(readAll(target), earlier);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        QVERIFY(!f.c()->m_busy);
    }

    // A picture an item names but the collection's folder lacks is left out
    // of its cell, and the export says so: every picture the file names is
    // beside it.
    void missingPicturesAreLeftOutAndTold()
    {
        const QList<int> ids = openWithNoisePictures();
        QCOMPARE(ids.size(), 20);
        CStorage *storage = f.c()->m_storage;
        QVERIFY(QFile::remove(storage->getNamebyID(ids.at(12), false)));
        const QString folder = f.path(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/books.csv");

        answerOptions(QStringLiteral(","), QStringLiteral("UTF-8"));
        CUiSeam::setScriptedPaths({{target}});
        f.c()->m_actExportAllCsv->trigger();

        const QStringList asked = F::askedTexts();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("missing from the collection's picture folder: 1")),
                 qPrintable(asked.first()));
        const QString text = QString::fromUtf8(readAll(target));
        int named = 0;
        for (int i = 0; i < ids.size(); ++i) {
            const QString name = QFileInfo(storage->getNamebyID(ids.at(i), false)).fileName();
            if (i == 12) {
                QVERIFY2(!text.contains(name), qPrintable(name));
                continue;
            }
            QVERIFY2(text.contains(name), qPrintable(name));
            QVERIFY2(QFileInfo(folder + QLatin1Char('/') + name).isFile(), qPrintable(name));
            ++named;
        }
        QCOMPARE(named, 19);
    }
};

PK_TEST_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
