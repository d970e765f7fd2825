// CSV import guards: an unreadable file changes nothing, Cancel takes back
// everything, the refresh matches a rebuild, and memory stays bounded.
#include "csvcase.h"
#include "platform/workertask.h"
#include "workgate.h"

using namespace csvcase;

class TestCsvImportGuards : public QObject, public CCsvCase
{
    Q_OBJECT

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // A record over its bounds ends the import with a message, and nothing
    // of the file stays: no item, no person, no stored picture.
    void importUnreadableFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const QByteArray head = "title,authors,images\r\n\"New\",\"Zed Zorn\",\"pic.png\"\r\n";
        const QString prefix = QStringLiteral("Error: The file is not a table this program can read: ");
        QTest::newRow("first record, cells")
            << QByteArray("title") + QByteArray(",x").repeated(300) + "\r\nNew\r\n"
            << prefix + QStringLiteral("line 1 has more than 256 cells.");
        QTest::newRow("later record, cells")
            << head + "a,b,c,d,e,f,g\r\n" << prefix + QStringLiteral("line 3 has more than 6 cells (its first line has 3).");
        QTest::newRow("later record, text")
            << head + "\"" + QByteArray(4000001, 'x') + "\",b,c\r\n"
            << prefix + QStringLiteral("line 3 has more than 4000000 characters.");
        QTest::newRow("an open quote takes the rest")
            << head + "\r\n\"Open,b,c\r\n" + QByteArray("more text,,\r\n").repeated(400000)
            << prefix + QStringLiteral("line 4 has more than 4000000 characters.");
    }
    void importUnreadableFileChangesNothing()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        f.writeAndOpen(1, [](CDataFile *data) {
            CDataFile::sPersonInfo p;
            p.firstName = QStringLiteral("Ann");
            p.lastName = QStringLiteral("Lee");
            data->doc.persons.append(p);
        });
        QVERIFY(testPicture(Qt::red).save(f.path(QStringLiteral("pic.png"))));
        const QString pictures = f.c()->m_storage->getNamebyID(0, true);
        const QStringList picturesBefore = QDir(pictures).entryList(QDir::Files);
        const QString path = f.path(QStringLiteral("bad.csv"));
        writeFile(path, file);
        importFile(path);
        QCOMPARE(F::askedTexts(), QStringList{message});
        QCOMPARE(f.data()->doc.items.size(), 1);
        QCOMPARE(f.table()->rowCount(), 1);
        QCOMPARE(rowsOf(f.data()->doc.persons), QStringList{"Ann|Lee"});
        QCOMPARE(QDir(pictures).entryList(QDir::Files), picturesBefore);
        QVERIFY(!f.data()->local.modified);
        if (QTest::currentDataTag() == QLatin1String("later record, cells")) {
            const QString shown = importShowingTheBox(path, QStringLiteral("Error"),
                                                      QStringLiteral("csv-import-unreadable.png"));
            QVERIFY2(shown.contains(QStringLiteral("line 3 has more than 6 cells")), qPrintable(shown));
        }

        // The same rows without the bad record are imported.
        const int cut = file.indexOf("\r\n", file.indexOf("\r\n") + 2);
        if (file.startsWith("title,authors")) {
            writeFile(path, file.left(cut + 2));
            importFile(path);
            QCOMPARE(f.data()->doc.items.size(), 2);
            QCOMPARE(rowsOf(f.data()->doc.persons), QStringList({"Ann|Lee", "Zed|Zorn"}));
            QCOMPARE(QDir(pictures).entryList(QDir::Files).size(), picturesBefore.size() + 1);
        }
    }

    // The progress window's Cancel, pressed while a long file is read, takes
    // back the whole import: no item, no person, no box, nothing modified;
    // the next import runs whole.
    void importCancelTakesBackEverything()
    {
        f.writeAndOpen(1, [](CDataFile *data) {
            CDataFile::sPersonInfo p;
            p.firstName = QStringLiteral("Ann");
            p.lastName = QStringLiteral("Lee");
            data->doc.persons.append(p);
        });
        QByteArray file = "title,authors,count\r\n";
        for (int row = 0; row < 200000; ++row)
            file += "\"Book " + QByteArray::number(row) + "\",\"Writer " + QByteArray::number(row % 5000)
                    + "\"," + QByteArray::number(row) + "\r\n";
        const QString path = f.path(QStringLiteral("long.csv"));
        writeFile(path, file);

        // Pressed at the first turn of the event loop inside the import.
        bool pressed = false;
        bool shownWhenPressed = false;
        QTimer press;
        press.setInterval(0);
        QObject::connect(&press, &QTimer::timeout, [&]() {
            if (pressed || !f.c()->m_busy)
                return;
            pressed = true;
            shownWhenPressed = f.c()->m_progress->isVisible();
            for (QPushButton *button : f.c()->m_progress->findChildren<QPushButton *>()) {
                if (button->isVisible() && button->text() == QLatin1String("Cancel"))
                    button->click();
            }
        });
        press.start();
        importFile(path);
        press.stop();
        QVERIFY2(pressed, "the import gave the event loop no turn");
        QVERIFY(shownWhenPressed);
        QVERIFY(!f.c()->m_progress->isVisible());
        QCOMPARE(F::askedTexts(), QStringList());
        QCOMPARE(f.data()->doc.items.size(), 1);
        QCOMPARE(f.table()->rowCount(), 1);
        QCOMPARE(rowsOf(f.data()->doc.persons), QStringList{"Ann|Lee"});
        QVERIFY(!f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);

        writeFile(path, "title,authors,count\r\nShort,\"Writer 1\",1\r\n");
        importFile(path);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Import: 1 items successfully imported")});
        QCOMPARE(f.data()->doc.items.size(), 2);
        QCOMPARE(rowsOf(f.data()->doc.persons), QStringList({"Writer|1", "Ann|Lee"}));
    }

    // The list and the tree after an import are those a synchronous rebuild
    // gives (order, equal titles in collection order, empty and accented
    // titles, the item shown, the tree's counts and leaves), while the
    // window's event loop turned during the list's sort.
    void importRefreshMatchesSynchronousRebuild_data()
    {
        QTest::addColumn<bool>("descending");
        QTest::newRow("ascending") << false;
        QTest::newRow("descending") << true;
    }

    void importRefreshMatchesSynchronousRebuild()
    {
        QFETCH(bool, descending);
        f.writeAndOpen(4, [](CDataFile *data) {
            const char *titles[] = {"b", "a", "", "é"};
            const QList<QList<int>> tags = {{0}, {}, {2, 0}, {1}};
            for (int i = 0; i < 4; ++i) {
                *data->doc.items[i]->values[F::FTitle].text() = QString::fromUtf8(titles[i]);
                data->doc.items[i]->values[F::FTags].categorySet()->indexes = tags.at(i);
            }
        });
        f.sortByTitle();
        if (descending)
            f.c()->applySortState(f.table()->horizontalHeader()->sortIndicatorSection() | 0x10000);
        QCOMPARE(f.table()->horizontalHeader()->sortIndicatorOrder(),
                 descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        // The item "b" is the one shown.
        const int shown = f.table()->m_model->rowOfLine(f.data()->doc.items.at(0)->lineNo);
        f.table()->setCurrentCell(shown, 0);
        QCOMPARE(f.c()->m_localRes->currentItem, 0);

        const QString path = f.path(QStringLiteral("ties.csv"));
        writeFile(path, QString::fromUtf8("title,tags\r\n"
                                          "b,red\r\n\"\",\r\na,blue; red\r\né,green\r\ne,\r\na,red\r\n"
                                          "É,blue\r\nz,green\r\n,red\r\nB,\r\nÄ,red; green\r\na,\r\n")
                            .toUtf8());
        // The progress window as it stands while the list is sorted: up,
        // without Cancel, its label drawn. The sort waits on its worker
        // until the window has been seen, however fast the machine.
        CWorkGate sortGate;
        CWorkerTask::setWorkHook([&sortGate](const QString &name) {
            if (name == QLatin1String("list sort"))
                sortGate.pass();
        });
        bool turnedWhileSorting = false;
        QImage shot;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&]() {
            if (!f.c()->m_sortListOffThread || turnedWhileSorting)
                return;
            turnedWhileSorting = true;
            // What the window shows stays until the wait has ended.
            sortGate.open();
            QVERIFY(f.c()->m_progress->isVisible());
            for (QPushButton *button : f.c()->m_progress->findChildren<QPushButton *>())
                QVERIFY(button->isHidden() || button->text() != QLatin1String("Cancel"));
            shot = pkSaveShot(f.c()->m_progress, QStringLiteral("csv-import-refresh-progress.png"));
        });
        watch.start();
        importFile(path);
        watch.stop();
        sortGate.open();
        CWorkerTask::setWorkHook(nullptr);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Import: 12 items successfully imported")});
        QVERIFY2(turnedWhileSorting, "no turn of the event loop while the list was sorted");
        QVERIFY(pkHasInk(shot, shot.rect().adjusted(4, 4, -4, -4)));
        QVERIFY(!f.c()->m_sortListOffThread);
        QVERIFY(!f.c()->m_progress->isVisible());
        QVector<int> expected;
        QStringList expectedTree;
        compareWithSynchronousRebuild(16, expected, expectedTree);
        if (QTest::currentTestFailed())
            return;
        // Equal titles keep collection order in both directions.
        QStringList titles;
        for (const int p : expected)
            titles << f.data()->fieldToText(f.data()->doc.items.at(p), F::FTitle, false);
        const QStringList ascending = {"", "", "", "B", "a", "a", "a", "a", "b", "b", "e", "z", "Ä", "É", "é", "é"};
        QStringList wanted = ascending;
        if (descending)
            std::reverse(wanted.begin(), wanted.end());
        QCOMPARE(titles, wanted);
        QVERIFY(expected.indexOf(1) < expected.indexOf(6)); // the collection's "a" before the new ones
        QVERIFY(expected.indexOf(6) < expected.indexOf(9));

        QVERIFY2(expectedTree.filter(QStringLiteral("red (7)")).size() == 1, qPrintable(expectedTree.join('|')));

        // The item shown before stays shown, in its new row.
        QCOMPARE(f.c()->m_localRes->currentItem, 0);
        QCOMPARE(f.c()->rowItemPosition(f.table()->currentRow()), 0);
        // Every new item has its static id; Cancel is back for the next task.
        for (const CDataFile::slinedata *item : qAsConst(f.data()->doc.items))
            QVERIFY(item->staticId != 0);
        int cancelButtons = 0;
        for (QPushButton *button : f.c()->m_progress->findChildren<QPushButton *>())
            cancelButtons += !button->isHidden() && button->text() == QLatin1String("Cancel");
        QCOMPARE(cancelButtons, 1);
    }

    // A first line of 20 MB through the import command, in a child run of
    // this test with an address-space limit a little above what it has
    // mapped before the import: refused, the collection as it was.
    void hugeFirstLineUnderMemoryLimit_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QString>("message");
        const QString prefix = QStringLiteral("The file is not a table this program can read: ");
        QTest::newRow("cells") << QByteArray() << QByteArray("a,") << prefix + "line 1 has more than 256 cells.";
        QTest::newRow("one cell") << QByteArray() << QByteArray("a") << prefix + "line 1 has more than 4000000 characters.";
        QTest::newRow("open quote") << QByteArray("\"") << QByteArray("a,\n")
                                    << prefix + "line 1 has more than 4000000 characters.";
    }
    void hugeFirstLineUnderMemoryLimit()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, unit);
        QFETCH(QString, message);
        const QString path = f.path(QStringLiteral("huge.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(start);
            const QByteArray chunk = unit.repeated((1 << 20) / unit.size());
            while (file.size() < 20 * (1 << 20))
                QCOMPARE(file.write(chunk), qint64(chunk.size()));
            file.write("\r\ntitle\r\nx\r\n");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PK_CSV_CHILD_FILE"), path);
        environment.insert(QStringLiteral("PK_CSV_CHILD_MESSAGE"), message);
        // Few malloc arenas: each would reserve address space of its own.
        environment.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("2"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("importUnderMemoryLimit")});
        QVERIFY(child.waitForStarted(kPkEventCeilingMs));
        QVERIFY(child.waitForFinished(pkWorkCeilingMs()));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestCsvImportGuards::importUnderMemoryLimit()"), output.constData());
    }
    // The child's part of the test above.
    void importUnderMemoryLimit()
    {
        const QString path = qEnvironmentVariable("PK_CSV_CHILD_FILE");
        if (path.isEmpty())
            QSKIP("run by hugeFirstLineUnderMemoryLimit in a child process");
        f.writeAndOpen(2);
        const long mapped = mappedKiB();
        QVERIFY(mapped > 0);
        // The unbounded reader took some 700 MB for such a line.
        const rlim_t limit = rlim_t(mapped + 160 * 1024) * 1024;
        struct rlimit before = {};
        QCOMPARE(getrlimit(RLIMIT_AS, &before), 0);
        // The soft limit only, lifted again after the import: the exit has
        // work of its own (the sanitizer build's leak check maps memory).
        const struct rlimit bound = {limit, before.rlim_max};
        QCOMPARE(setrlimit(RLIMIT_AS, &bound), 0);
        importFile(path);
        QCOMPARE(setrlimit(RLIMIT_AS, &before), 0);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Error: ") + qEnvironmentVariable("PK_CSV_CHILD_MESSAGE")});
        QCOMPARE(f.data()->doc.items.size(), 2);
        QCOMPARE(f.table()->rowCount(), 2);
        QVERIFY(!f.data()->local.modified);
        qInfo("address space: %ld KiB before the import, %ld KiB after", mapped, mappedKiB());
    }
};

PK_TEST_MAIN(TestCsvImportGuards)
#include "tst_csvimportguards.moc"
