// The headless test environment itself: every other test relies on it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QStandardPaths>

#include "testenv.h"

// Checks separately that the home folder, program data and default font are the test setup's own.
class TestEnvironment : public QObject
{
    Q_OBJECT
private slots:
    void homeIsPrivateAndTemporary()
    {
        QCOMPARE(QDir::homePath(), pkTestHome());
        // The comparison above would also hold if both were the user's real home; this name part
        // rules that out.
        QVERIFY(pkTestHome().contains(QStringLiteral("pktest-home-")));
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                    .startsWith(pkTestHome()));
    }
    void programDataIsBesideTheBuild()
    {
        QVERIFY(QFile::exists(pkTestDataFolder() + QStringLiteral("images/noimage.png")));
        // The folder name doubles as the failure message, showing which one is missing.
        for (const char *sub : {"templates", "images", "languages", "cards"})
            QVERIFY2(QDir(pkTestDataFolder() + QLatin1String(sub)).exists(), sub);
    }
    void fontIsPinned()
    {
        // QFontInfo gives the family actually matched, not the one requested, so a substituted
        // font fails here.
        QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Liberation Sans"));
    }
};

PK_TEST_MAIN(TestEnvironment)
#include "tst_environment.moc"
