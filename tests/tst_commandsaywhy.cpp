// Commands that cannot do their work say why instead of doing nothing:
// "Files in database..." without a program that shows folders or without a
// folder, "Refresh statistic" and "Refresh DB" with nothing to refresh. When
// they can, they work without a box and leave a line in the status area.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "statistics/stats.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

// Texts in the order m_messages holds them; refreshCommands() relies on that order when it checks
// index 0.
QStringList statusTexts(CVuzerized *c)
{
    QStringList texts;
    // qAsConst keeps the range loop from detaching, and so copying, the widget's list.
    for (const CStatusWidget::stexts &message : qAsConst(c->m_statusWidget->m_messages))
        texts << message.text;
    return texts;
}
} // namespace

// Triggers the window's commands on the fixture's collection and compares the texts asked with the
// exact wording, line breaks included. Qt Test runs init() and cleanup() around each data row,
// also when a row fails, so no row sees the collection or window state of another.
class TestCommandSayWhy : public QObject
{
    Q_OBJECT

    F f;

private slots:
    void init()
    {
        f.setUp();
        // Answers and paths are static, so they outlive the fixture and are emptied before each
        // row.
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
    }
    void cleanup() { f.tearDown(); }

    void filesInDatabase_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("a file manager shows the folder") << true;
        QTest::newRow("no file manager") << false;
    }
    void filesInDatabase()
    {
        QFETCH(bool, opens);
        f.writeAndOpen(2);
        CUiSeam::setOpenUrlFails(!opens);
        // trigger() does nothing on a disabled action, so without this check a disabled command
        // would look like a silent one.
        QVERIFY(f.c()->m_actFilesInDatabase->isEnabled());
        f.c()->m_actFilesInDatabase->trigger();
        // The trailing slash counts: both the URL and the text of the box are compared with it.
        const QString folder = QFileInfo(f.file()).absolutePath() + QStringLiteral("/Veruz/custom-files/");
        QVERIFY(QFileInfo(folder).isDir());
        // The attempt is recorded in both rows, also when opening fails. A wrong count returns
        // here, before first() could read an empty list.
        QCOMPARE(CUiSeam::calls().size(), 1);
        QCOMPARE(CUiSeam::calls().first().url, QUrl::fromLocalFile(folder));
        if (opens) {
            QVERIFY(F::askedTexts().isEmpty());
            return;
        }
        QCOMPARE(F::askedTexts(),
                 QStringList({QStringLiteral("Files in database: No program to show folders was found.\r\n"
                                             "The files are in: ")
                              + QDir::toNativeSeparators(folder)}));
    }

    // A folder that cannot be made (a file stands in its place) is named.
    void filesInDatabaseWithoutFolder()
    {
        f.writeAndOpen(1);
        const QString pictures = QFileInfo(f.file()).absolutePath() + QStringLiteral("/Veruz");
        // The folder has to go first, as a file cannot be created under a name a folder still
        // holds.
        QDir(pictures).removeRecursively();
        // With a plain file named "Veruz", "Veruz/custom-files/" cannot be made, whatever rights
        // the user running the test has.
        QFile blocker(pictures);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.c()->m_actFilesInDatabase->trigger();
        QVERIFY(CUiSeam::calls().isEmpty());
        QCOMPARE(F::askedTexts(),
                 QStringList({QStringLiteral("Files in database: Can't create folder!\r\n")
                              + QDir::toNativeSeparators(pictures + QStringLiteral("/custom-files/"))}));
    }

    void filesInDatabaseOfAnUnnamedCollection()
    {
        f.writeAndOpen(1);
        f.data()->fileName = QString();
        // Calls the slot itself, so the result does not depend on whether the action is enabled
        // once the name is cleared.
        f.c()->OnShowUserFiles();
        QVERIFY(CUiSeam::calls().isEmpty());
        QCOMPARE(F::askedTexts(), QStringList({QStringLiteral(
                                      "Files in database: The collection has no folder yet: save it first.")}));
    }

    // Each row fills either "said" or "status": with 0 items a box is expected, with 3 items a
    // status line and no box.
    void refreshCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("status");
        const QString none = QStringLiteral("Nothing to refresh: the collection has no items.");
        QTest::newRow("statistic, no items") << "statistic" << 0 << "Refresh statistic: " + none << QString();
        QTest::newRow("DB, no items") << "db" << 0 << "Refresh DB: " + none << QString();
        QTest::newRow("statistic, items") << "statistic" << 3 << QString() << "Statistic refreshed";
        QTest::newRow("DB, items") << "db" << 3 << QString() << "Database refreshed";
    }
    void refreshCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, items);
        QFETCH(QString, said);
        QFETCH(QString, status);
        f.window->show();
        // With 0 items a collection is still open, only empty; refreshWithoutCollection() covers
        // the case of none open.
        f.writeAndOpen(items);
        // Anything but "db" selects the statistic command, so a misspelt row would test that one.
        QAction *action = command == QLatin1String("db") ? f.c()->m_actRefreshDb : f.c()->m_actRefreshStatistic;
        QVERIFY(action->isEnabled());
        action->trigger();
        // An empty "said" must become an empty list; a list holding one empty string would mean
        // that one box was shown.
        QCOMPARE(F::askedTexts(), said.isEmpty() ? QStringList() : QStringList({said}));
        // value(0) yields an empty string when there is no message, so the comparison fails
        // instead of reading out of range.
        if (!status.isEmpty())
            QCOMPARE(statusTexts(f.c()).value(0), status);
        // Checked in all rows, so the busy flag must also be down after the refusal of an empty
        // collection.
        QVERIFY(!f.c()->m_busy);
    }

    // With no collection open the refresh commands say so.
    void refreshWithoutCollection()
    {
        // Guards the precondition: init() alone must leave no collection open, or the texts below
        // would differ.
        QVERIFY(f.data()->isDocEmpty());
        f.c()->OnRefreshStatistic();
        f.c()->OnRefreshAll();
        QCOMPARE(F::askedTexts(), QStringList({QStringLiteral("Refresh statistic: No collection is open."),
                                               QStringLiteral("Refresh DB: No collection is open.")}));
    }
};

PK_TEST_MAIN(TestCommandSayWhy)
#include "tst_commandsaywhy.moc"
