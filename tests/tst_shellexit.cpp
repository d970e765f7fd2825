// Exit and the main window's destructor: one question, the save question's
// Cancel, the geometry saved, and the panes closed before the collection.
#include "shellcase.h"

using namespace shellcase;

class TestShellExit : public QObject, public CShellCase
{
    Q_OBJECT

private slots:
    void init() { startEach(); }
    void cleanup() { endEach(); }

    // ---- Exit and the destructor ----

    void exitAsksOnceAndEndsWithZero_data()
    {
        QTest::addColumn<bool>("viaMenu");
        QTest::addColumn<int>("answer");
        QTest::newRow("close, no") << false << -1;
        QTest::newRow("close, yes") << false << 0;
        QTest::newRow("menu, no") << true << -1;
    }
    void exitAsksOnceAndEndsWithZero()
    {
        QFETCH(bool, viaMenu);
        QFETCH(int, answer);
        makeWindow();
        CVuzerized *ctl = c();
        QTemporaryDir dir;
        openCollection(ctl, 1, dir.path());
        ctl->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        m_window->show();
        // Posted: it runs at the loop's first turn; no clock is involved.
        QTimer::singleShot(0, m_window.get(), [this, viaMenu]() {
            if (viaMenu)
                c()->m_actExit->trigger();
            else
                m_window->close();
        });
        // As the program's entry runs it.
        QCOMPARE(QApplication::exec(), 0);
        // Closing the last window also posts a quit request; it must not end a later loop.
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().title, QStringLiteral("Warning"));
        QCOMPARE(asked.first().text, QStringLiteral("Save changes?"));
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
    }

    // A save question closed without an answer (window button or Escape, on
    // the real box) cancels its command: nothing saved, dropped or opened.
    void closedSaveQuestionCancels_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("escape");
        for (const char *command : {"exit", "close window", "open", "new", "restore"}) {
            QTest::newRow(qPrintable(QString::fromLatin1(command) + QStringLiteral(", close button")))
                << QString::fromLatin1(command) << false;
            QTest::newRow(qPrintable(QString::fromLatin1(command) + QStringLiteral(", Escape")))
                << QString::fromLatin1(command) << true;
        }
    }
    void closedSaveQuestionCancels()
    {
        QFETCH(QString, command);
        QFETCH(bool, escape);
        CInfoDlgWin::clearScript();
        int dialogs = 0;
        CUiSeam::setDialogHandler([&dialogs](QDialog *) { ++dialogs; return true; });
        CUiSeam::setScriptedPaths({});
        makeWindow();
        CVuzerized *ctl = c();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("veruz.qvd"));
        writeCollectionFile(path);
        const QByteArray before = readFile(path);
        openCollection(ctl, 2, dir.path());
        ctl->m_localRes->modified = true;
        m_window->show();

        CModalDriver driver;
        if (escape)
            driver.key(Qt::Key_Escape, QStringLiteral("Warning"));
        else
            driver.close(QStringLiteral("Warning"));
        driver.start();
        bool quit = false;
        // Posted: it runs at the loop's first turn, and the quit after the
        // command's own loop has ended; no clock is involved.
        QTimer::singleShot(0, m_window.get(), [&]() {
            if (command == QLatin1String("exit"))
                quit = ctl->OnExit();
            else if (command == QLatin1String("close window"))
                m_window->close();
            else if (command == QLatin1String("open"))
                ctl->OnOpenDoc(false);
            else if (command == QLatin1String("new"))
                ctl->OnNewDoc(false);
            else
                ctl->OnBackupManager();
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1Char('\n'))));
        QVERIFY(driver.done());
        QVERIFY(!quit);
        QVERIFY(m_window->isVisible());
        QVERIFY(ctl->m_localRes->modified);
        QCOMPARE(ctl->m_dataFile->fileName, QStringLiteral("veruz.qvd"));
        QCOMPARE(ctl->m_dataFile->doc.items.size(), 2);
        QCOMPARE(dialogs, 0);
        QCOMPARE(readFile(path), before);
    }

    void exitWithoutChangesAsksNothing_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("modified");
        QTest::newRow("no collection, modified flag") << -1 << true;
        QTest::newRow("open, unmodified") << 1 << false;
    }
    void exitWithoutChangesAsksNothing()
    {
        QFETCH(int, items);
        QFETCH(bool, modified);
        makeWindow();
        if (items >= 0)
            openCollection(c(), items);
        c()->m_localRes->modified = modified;
        // Posted: Exit runs at the loop's first turn; no clock is involved.
        QTimer::singleShot(0, c(), &CVuzerized::OnExit);
        QCOMPARE(QApplication::exec(), 0);
        QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void destructorSavesGeometry_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void destructorSavesGeometry()
    {
        QFETCH(bool, maximised);
        makeWindow();
        m_window->resize(1111, 555);
        m_window->move(31, 42);
        if (maximised)
            m_window->setWindowState(Qt::WindowMaximized);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
        const QSize size = m_window->size();
        const QPoint pos = m_window->pos();
        const QList<int> outer = c()->m_outerSplitter->sizes();
        const QList<int> inner = c()->m_innerSplitter->sizes();
        m_window.reset();

        std::unique_ptr<CAppSettings> saved(loadedSettings());
        QCOMPARE(saved->windowWidth, maximised ? -5 : size.width());
        QCOMPARE(saved->windowHeight, size.height());
        QCOMPARE(saved->windowX, pos.x());
        QCOMPARE(saved->windowY, pos.y());
        QCOMPARE(saved->outerSplitSizes[0], outer.at(0));
        QCOMPARE(saved->outerSplitSizes[1], outer.at(1));
        QCOMPARE(saved->innerSplitSizes[0], inner.at(0));
        QCOMPARE(saved->innerSplitSizes[1], inner.at(1));
    }

    // A saved window comes back at the same size, not smaller by the bars.
    void geometryRoundTrip()
    {
        writeSettings([](CAppSettings &s) { s.savePosition = true; });
        makeWindow();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
        const QSize before = m_window->size();
        m_window.reset();
        makeWindow();
        QCOMPARE(m_window->size(), before);
    }

    // The panes point into the collection object: they must be gone before it is.
    void panesGoBeforeTheCollection()
    {
        makeWindow();
        CVuzerized *ctl = c();
        openCollection(ctl, 3);
        QList<bool> collectionAlive;
        auto record = [&collectionAlive, ctl]() {
            collectionAlive << (ctl->m_dataFile != nullptr
                                && ctl->m_dataFile->doc.items.size() == 3);
        };
        connect(ctl->m_outerSplitter, &QObject::destroyed, record);
        connect(ctl->m_innerSplitter, &QObject::destroyed, record);
        for (QWidget *pane : ctl->m_outerSplitter->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            connect(pane, &QObject::destroyed, record);
        m_window.reset();
        QVERIFY(collectionAlive.size() >= 3);
        QVERIFY(!collectionAlive.contains(false));
    }
};

PK_TEST_MAIN(TestShellExit)
#include "tst_shellexit.moc"
