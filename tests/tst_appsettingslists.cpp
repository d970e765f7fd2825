// The settings object's lists: normalised paths, the known collections and
// their commands, finding collections, the language choice, and credentials
// kept out of the log.
#include "appsettingscase.h"

using namespace appsettingscase;

// Tests begin through startWithoutSettingsFile(), and several then use the mere existence of the
// file at settingsPath() to tell whether a command saved.
class TestAppSettingsLists : public QObject, public CAppSettingsCase
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    }
    void init() { startWithoutSettingsFile(); }

    void normalisesPaths()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QJsonObject o = fixedOnly();
        o[QStringLiteral("backupFolder")] = QStringLiteral("C:\\Docs\\Backup");
        o[QStringLiteral("currentStyle")] = 5;
        // Five entries become three. The first turns into C:/a/b.qvd, which makes the second a
        // duplicate, and /x/y.qvd is kept once. C:/A/b.qvd stays, as the comparison minds upper
        // and lower case.
        o[QStringLiteral("knownCollections")] =
            QJsonArray({QStringLiteral("C:\\a\\b.qvd"), QStringLiteral("C:/a/b.qvd"), QStringLiteral("/x/y.qvd"),
                        QStringLiteral("C:/A/b.qvd"), QStringLiteral("/x/y.qvd")});
        writeFile(settingsPath(), o);
        CAppSettings s;
        // Style 2 is set first and the file says 5, yet loading must end at 0.
        s.style->setGlobalStyle(2);
        s.loadSettings();
        QCOMPARE(s.backupFolder, QStringLiteral("C:/Docs/Backup/"));
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("C:/a/b.qvd"), QStringLiteral("/x/y.qvd"),
                                                  QStringLiteral("C:/A/b.qvd")}));
        QCOMPARE(s.style->currentStyle, 0);
        QCOMPARE(s.style->panelSheet, s.style->styles.at(0).sheets[1]);
    }

    // The second argument of addDatabase() asks for saving, but a path already known changes
    // nothing and writes no file. removeDatabase() saves even when nothing matched.
    void knownCollectionCommands()
    {
        CAppSettings s;
        s.knownCollections = QStringList({QStringLiteral("/d/one.qvd")});
        s.addDatabase(QStringLiteral("\\d\\one.qvd"), true);
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("/d/one.qvd")}));
        QVERIFY(!QFileInfo::exists(settingsPath()));

        s.addDatabase(QStringLiteral("/d/two.qvd"), false);
        QVERIFY(!QFileInfo::exists(settingsPath()));
        s.addDatabase(QStringLiteral("C:\\d\\three.qvd"), true);
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("/d/one.qvd"), QStringLiteral("/d/two.qvd"),
                                                  QStringLiteral("C:/d/three.qvd")}));
        QVERIFY(QFileInfo::exists(settingsPath()));

        // Removing the file first makes the save by the next command visible.
        QVERIFY(QFile::remove(settingsPath()));
        s.removeDatabase(QStringLiteral("/d/none.qvd"));
        QVERIFY(QFileInfo::exists(settingsPath()));
        QCOMPARE(s.knownCollections.size(), 3);
        // Exact text: no slash conversion here.
        s.removeDatabase(QStringLiteral("C:\\d\\three.qvd"));
        QCOMPARE(s.knownCollections.size(), 3);
        s.removeDatabase(QStringLiteral("/d/two.qvd"));
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("/d/one.qvd"), QStringLiteral("C:/d/three.qvd")}));

        CAppSettings reread;
        reread.loadSettings();
        QCOMPARE(reread.knownCollections, s.knownCollections);
    }

    void findDatabases()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        // Makes an empty file and hands back whether that worked, so that QVERIFY can stand in the
        // test function itself, where its return ends the test.
        auto touch = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(root + QStringLiteral("/b.QVD")));
        QVERIFY(QDir(root).mkdir(QStringLiteral("A.qvd")));
        QVERIFY(touch(root + QStringLiteral("/A.qvd/A.qvd")));
        QVERIFY(touch(root + QStringLiteral("/c.txt")));
        // This file and the link below don't appear in the expected list: hidden files and
        // symbolic links are passed over. The upper-case ending of b.QVD does count.
        QVERIFY(touch(root + QStringLiteral("/.hidden.qvd")));
        QVERIFY(QFile::link(root + QStringLiteral("/b.QVD"), root + QStringLiteral("/link.qvd")));
        // A folder named like a collection without the file inside.
        QVERIFY(QDir(root).mkdir(QStringLiteral("Empty.qvd")));
        CAppSettings s;
        // The constructor may have listed collections of its own.
        s.knownCollections.clear();
        // A known collection that vanished stays known (the chooser marks it).
        const QString vanished = root + QStringLiteral("/gone.qvd");
        s.knownCollections << vanished;
        s.findDatabases(root);
        // Only files that exist join: no "b.QVD/b.QVD" inside the plain file,
        // no "A.qvd" for the folder, nothing for the empty folder.
        QCOMPARE(s.knownCollections,
                 QStringList({vanished, root + QStringLiteral("/A.qvd/A.qvd"), root + QStringLiteral("/b.QVD")}));
        // A trailing backslash counts as a separator; paths are kept once.
        s.findDatabases(root + QStringLiteral("/"));
        // Still three: a root with a closing slash gives the same paths as before, not new ones
        // with a double slash.
        QCOMPARE(s.knownCollections.size(), 3);
        QVERIFY(!QFileInfo::exists(settingsPath()));
    }

    // CTranslate::t() returns the text it was given when no translation is loaded, which is how
    // the untranslated case shows.
    void languageChoice()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QJsonObject o = fixedOnly();
        // The name is matched with its case, so deutsch finds no entry although Deutsch exists.
        o[QStringLiteral("language")] = QStringLiteral("deutsch");
        writeFile(settingsPath(), o);
        {
            CAppSettings s;
            s.loadSettings();
            QVERIFY(s.translate->entries.isEmpty());
            QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Cancel"));
        }
        o[QStringLiteral("language")] = QStringLiteral("Deutsch");
        writeFile(settingsPath(), o);
        CAppSettings s;
        s.loadSettings();
        QVERIFY(!s.translate->entries.isEmpty());
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));

        // Several entries of the chosen name: the last one is loaded.
        const QString german = s.languageFiles.value(s.languageNames.indexOf(QStringLiteral("Deutsch")));
        const QString missing = pkTestHome() + QStringLiteral("/missing.lng");
        // languageNames and languageFiles are parallel lists, paired by index. With the missing
        // file last, loading leaves no entries, though German was loaded before; with the order
        // turned round, German is loaded.
        s.languageNames = QStringList({QStringLiteral("Deutsch"), QStringLiteral("Deutsch")});
        s.languageFiles = QStringList({german, missing});
        s.loadSettings();
        QVERIFY(s.translate->entries.isEmpty());
        s.languageFiles = QStringList({missing, german});
        s.loadSettings();
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));

        // English (no language) never matches a nameless list entry.
        o[QStringLiteral("language")] = QString("");
        writeFile(settingsPath(), o);
        // Cleared by hand, so that entries found after loading could come only from this load.
        s.translate->entries.clear();
        s.languageNames = QStringList({QString("")});
        s.languageFiles = QStringList({german});
        s.loadSettings();
        QVERIFY(s.translate->entries.isEmpty());
    }

    void credentialsAreNotLogged()
    {
        messages.clear();
        // The message handler is in place before the objects are made, so that their constructors
        // are covered too.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        {
            CAppSettings s;
            s.cloudToken = QStringLiteral("SECRET-TOKEN-1");
            s.cloudTokenSecret = QStringLiteral("SECRET-TOKEN-2");
            s.saveSettings();
            CAppSettings t;
            t.loadSettings();
            // Shows that the token did go through the file, so the search of the log is not an
            // empty one.
            QCOMPARE(t.cloudToken, s.cloudToken);
        }
        qInstallMessageHandler(previous);
        for (const QString &m : qAsConst(messages))
            QVERIFY2(!m.contains(QStringLiteral("SECRET-TOKEN")), qPrintable(m));
    }
};

PK_TEST_MAIN(TestAppSettingsLists)
#include "tst_appsettingslists.moc"
