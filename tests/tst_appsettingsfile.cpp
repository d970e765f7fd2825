// The settings object: folders, defaults without a file, the settings file's
// format against an independent reader and writer, round trips, and a file
// that is private, replaced whole and kept when it can't be written.
#include "appsettingscase.h"

using namespace appsettingscase;

// Most tests here work on one settings file at settingsPath(), which init() deletes first, so a
// test starts without a file unless it writes one. The two format tests go through the helpers
// readFile() and writeFile() and need Python; roundTrip() does not, as CAppSettings is on both
// sides there. QObject has to stay the first base class, because moc demands it.
class TestAppSettingsFile : public QObject, public CAppSettingsCase
{
    Q_OBJECT

private slots:
    // findExecutable() returns an empty string when there is no python3 on the search path; the
    // two tests that need it then skip instead of failing.
    void initTestCase()
    {
        m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    }
    // Qt Test runs this before each test function. The result of remove() is not checked, since it
    // is false too when there was no file; what counts is that none is there afterwards.
    void init()
    {
        QFile::remove(settingsPath());
        QVERIFY(!QFileInfo::exists(settingsPath()));
    }

    void folders()
    {
        // The closing slash belongs to the expected value: a file name is joined straight to this
        // folder, as defaultsWithoutFile() does with Books.qvd.
        const QString expectedDocs = docs() + QStringLiteral("/Ostrel Pellinor Kavest Docs/");
        // No settings object needed, and the argument does not matter.
        QCOMPARE(CAppSettings::getDefaultDocFolder(QString()), expectedDocs);
        QCOMPARE(CAppSettings::getDefaultDocFolder(QStringLiteral("/elsewhere")), expectedDocs);

        CAppSettings s;
        QCOMPARE(s.dataFolder, pkTestDataFolder());
        QVERIFY(s.dataFolder.endsWith(QLatin1Char('/')));
        QCOMPARE(s.templatesFolder, s.dataFolder + QStringLiteral("templates/"));
        QCOMPARE(s.imagesFolder, s.dataFolder + QStringLiteral("images/"));
        QVERIFY(QFileInfo::exists(s.imagesFolder + QStringLiteral("noimage.png")));
        // The application's own data folder lies inside the per-user folder.
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(appData, pkTestHome() + QStringLiteral("/.local/share/" PK_APP_NAME));
        // userFolder is the AppDataLocation path with the application name taken off its end.
        QCOMPARE(s.userFolder, pkTestHome() + QStringLiteral("/.local/share"));
        QCOMPARE(s.settingsFilePath(), settingsPath());

        // Another application name is cut off the same way.
        QCoreApplication::setApplicationName(QStringLiteral("Other"));
        CAppSettings other;
        // The name goes back before the comparison, because QCOMPARE returns from the function
        // when it fails and would otherwise leave the wrong name for the tests that follow.
        QCoreApplication::setApplicationName(QStringLiteral(PK_APP_NAME));
        QCOMPARE(other.userFolder, s.userFolder);
    }

    void defaultsWithoutFile()
    {
        // A collection in the default documents folder is found by the
        // constructor but dropped by loading, as the file holds the list.
        QVERIFY(QDir().mkpath(CAppSettings::getDefaultDocFolder(QString())));
        QFile f(CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("Books.qvd"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        CAppSettings s;
        QVERIFY(s.firstStart);
        QCOMPARE(s.knownCollections,
                 QStringList({CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("Books.qvd")}));
        // 360 days are 31,104,000 seconds, so a fresh object holds a last check far in the past,
        // not an invalid or a current time.
        QVERIFY(s.lastUpdateCheck.secsTo(QDateTime::currentDateTimeUtc()) > 360 * 24 * 3600);
        QCOMPARE(s.runMarker, 2);
        QCOMPARE(s.textScale, 1.0);
        s.loadSettings();
        QVERIFY(s.firstStart);
        QVERIFY(s.knownCollections.isEmpty());
        verifyDefaults(s);
        verifyOptionalDefaults(s);
        QVERIFY(!s.language.isNull());
        QVERIFY(s.translate->entries.isEmpty());
        // The folder outlives this test, and the constructor of a later CAppSettings would list
        // the file again.
        QVERIFY(QFile::remove(f.fileName()));
    }

    // Sets members by hand, saves once and checks what the independent reader finds under each
    // name. Neighbouring fields mostly get different values, so two that were swapped in the file
    // would show up; negative window numbers check that the sign survives.
    void writesTheFormat()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent reader");
        CAppSettings s;
        s.backupFolder = QStringLiteral("/b/");
        s.language = QStringLiteral("Deutsch");
        // The file's currentStyle comes from the style service, so the style is set there and not
        // on a member of the settings object.
        s.style->setGlobalStyle(4);
        s.savePosition = true;
        s.windowX = -3;
        s.windowY = 4;
        s.windowWidth = -5;
        s.windowHeight = 600;
        s.autoSaveMinutes = 0;
        s.backupsKept = 10;
        s.paneLayout = 1;
        s.outerSplitSizes[0] = 1;
        s.outerSplitSizes[1] = 2;
        s.innerSplitSizes[0] = 3;
        s.innerSplitSizes[1] = 4;
        s.runMarker = 2;
        s.knownCollections = QStringList({QStringLiteral("/x/a.qvd"), QStringLiteral("/x/\u00fc.qvd")});
        s.lastUpdateCheck = QDateTime(QDate(2023, 3, 4), QTime(10, 20, 30, 456), Qt::UTC);
        s.updateInterval = 3;
        // A null entry stands beside a normal one: the file has to keep null entries recognisable,
        // here for texts and in the next line for byte arrays.
        s.reservedStrings = QStringList({QStringLiteral("k"), QString()});
        s.reservedBlobs = {QByteArray("ab"), QByteArray()};
        // The length is given because the data starts with a zero byte; without it QByteArray
        // would stop there and be empty.
        s.reservedBytes = QByteArray("\x00\x01", 2);
        // Inserted out of order. QMap sorts by character code, giving Z, a, b, openImage, and the
        // file is expected to hold the reverse.
        s.lastFolders.insert(QStringLiteral("b"), QStringLiteral("/2/"));
        s.lastFolders.insert(QStringLiteral("openImage"), QStringLiteral("/img/"));
        s.lastFolders.insert(QStringLiteral("a"), QStringLiteral("/1/"));
        s.lastFolders.insert(QStringLiteral("Z"), QString(""));
        s.hideDatabasePath = true;
        s.cloudToken = QStringLiteral("T");
        s.cloudTokenSecret = QString();
        s.textScale = 2.0;
        s.dropFileMode = 1;
        s.marginLeft = 1;
        s.marginRight = 2;
        s.marginTop = 3;
        s.marginBottom = 4.5;
        s.reservedText = QString("");
        s.saveSettings();

        const QJsonObject r = readFile(settingsPath());
        QCOMPARE(r.value(QStringLiteral("trailingBytes")).toInt(), 0);
        QCOMPARE(r.value(QStringLiteral("marker")).toString(), QStringLiteral("PKSET"));
        QCOMPARE(r.value(QStringLiteral("backupFolder")).toString(), QStringLiteral("/b/"));
        QCOMPARE(r.value(QStringLiteral("language")).toString(), QStringLiteral("Deutsch"));
        QCOMPARE(r.value(QStringLiteral("currentStyle")).toInt(), 4);
        QCOMPARE(r.value(QStringLiteral("savePosition")).toBool(), true);
        QCOMPARE(r.value(QStringLiteral("windowX")).toInt(), -3);
        QCOMPARE(r.value(QStringLiteral("windowY")).toInt(), 4);
        QCOMPARE(r.value(QStringLiteral("windowWidth")).toInt(), -5);
        QCOMPARE(r.value(QStringLiteral("windowHeight")).toInt(), 600);
        QCOMPARE(r.value(QStringLiteral("autoSaveMinutes")).toInt(), 0);
        QCOMPARE(r.value(QStringLiteral("backupsKept")).toInt(), 10);
        QCOMPARE(r.value(QStringLiteral("paneLayout")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("outerSplit0")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("outerSplit1")).toInt(), 2);
        QCOMPARE(r.value(QStringLiteral("innerSplit0")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("innerSplit1")).toInt(), 4);
        QCOMPARE(r.value(QStringLiteral("runMarker")).toInt(), 2);
        QCOMPARE(r.value(QStringLiteral("knownCollections")).toArray(),
                 QJsonArray({QStringLiteral("/x/a.qvd"), QStringLiteral("/x/\u00fc.qvd")}));
        // 2460008 is the Julian day of 4 March 2023. 37230456 is the time in milliseconds since
        // midnight: 36,000,000 for 10 hours, 1,200,000 for 20 minutes and 30,456 for the seconds.
        QCOMPARE(r.value(QStringLiteral("lastUpdateCheck")).toArray(), QJsonArray({2460008, 37230456, 2}));
        QCOMPARE(r.value(QStringLiteral("updateInterval")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("reservedStrings")).toArray(),
                 QJsonArray({QStringLiteral("k"), QJsonValue()}));
        QCOMPARE(r.value(QStringLiteral("reservedBlobs")).toArray(),
                 QJsonArray({QJsonArray({97, 98}), QJsonValue()}));
        QCOMPARE(r.value(QStringLiteral("reservedBytes")).toArray(), QJsonArray({0, 1}));
        // Greatest key first.
        QCOMPARE(r.value(QStringLiteral("lastFolders")).toArray(),
                 QJsonArray({QJsonArray({QStringLiteral("openImage"), QStringLiteral("/img/")}),
                             QJsonArray({QStringLiteral("b"), QStringLiteral("/2/")}),
                             QJsonArray({QStringLiteral("a"), QStringLiteral("/1/")}),
                             QJsonArray({QStringLiteral("Z"), QString("")})}));
        QCOMPARE(r.value(QStringLiteral("hideDatabasePath")).toBool(), true);
        QCOMPARE(r.value(QStringLiteral("cloudToken")).toString(), QStringLiteral("T"));
        // isNull() is false for a key that is absent, so this also shows that the reader found the
        // field and that it held null.
        QVERIFY(r.value(QStringLiteral("cloudTokenSecret")).isNull());
        QCOMPARE(r.value(QStringLiteral("textScale")).toDouble(), 2.0);
        QCOMPARE(r.value(QStringLiteral("dropFileMode")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("marginLeft")).toDouble(), 1.0);
        QCOMPARE(r.value(QStringLiteral("marginRight")).toDouble(), 2.0);
        QCOMPARE(r.value(QStringLiteral("marginTop")).toDouble(), 3.0);
        QCOMPARE(r.value(QStringLiteral("marginBottom")).toDouble(), 4.5);
        // An empty text stays empty, not null.
        QCOMPARE(r.value(QStringLiteral("reservedText")).toString(), QString(""));
        // QCOMPARE takes a null and an empty QString as equal, so the line above can't tell them
        // apart and this check is needed.
        QVERIFY(!r.value(QStringLiteral("reservedText")).isNull());
    }

    // The reverse of writesTheFormat(): the record from fullRecord() is written without
    // CAppSettings and then loaded. The expected values below are those of that record, so the two
    // have to change together.
    void readsTheFormat()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        writeFile(settingsPath(), fullRecord());
        CAppSettings s;
        s.loadSettings();
        QVERIFY(!s.firstStart);
        QCOMPARE(s.backupFolder, QStringLiteral("/srv/backups/pk/"));
        QCOMPARE(s.language, QStringLiteral("Deutsch"));
        // The stored style is not applied at start.
        QCOMPARE(s.style->currentStyle, 0);
        QCOMPARE(s.savePosition, true);
        QCOMPARE(s.windowX, -40);
        QCOMPARE(s.windowY, 33);
        QCOMPARE(s.windowWidth, -5);
        QCOMPARE(s.windowHeight, 777);
        QCOMPARE(s.autoSaveMinutes, 15);
        QCOMPARE(s.backupsKept, 7);
        QCOMPARE(s.paneLayout, 3);
        QCOMPARE(s.outerSplitSizes[0], 111);
        QCOMPARE(s.outerSplitSizes[1], 222);
        QCOMPARE(s.innerSplitSizes[0], 333);
        QCOMPARE(s.innerSplitSizes[1], 444);
        QCOMPARE(s.runMarker, 9);
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("/c/one.qvd"), QStringLiteral("/c/t\u00e9o.qvd")}));
        QCOMPARE(s.lastUpdateCheck, QDateTime(QDate(2023, 3, 4), QTime(10, 20, 30, 456), Qt::UTC));
        QCOMPARE(s.updateInterval, 2);
        QCOMPARE(s.reservedStrings, QStringList({QStringLiteral("r1"), QString(""), QStringLiteral("r3")}));
        QVERIFY(!s.reservedStrings.at(1).isNull());
        QCOMPARE(s.reservedBlobs.size(), 3);
        QCOMPARE(s.reservedBlobs.at(0), QByteArray("\x01\x02\xff"));
        // Equality would not separate null from empty, so nullness is checked directly: the second
        // blob must be null and the third must not be.
        QVERIFY(s.reservedBlobs.at(1).isNull());
        QVERIFY(!s.reservedBlobs.at(2).isNull());
        QCOMPARE(s.reservedBytes, QByteArray("\x00zz", 3));
        QMap<QString, QString> folders;
        folders.insert(QStringLiteral("saveReport"), QStringLiteral("/r/"));
        folders.insert(QStringLiteral("openImage"), QStringLiteral("/p/"));
        folders.insert(QStringLiteral("csv"), QString(""));
        QCOMPARE(s.lastFolders, folders);
        QCOMPARE(s.hideDatabasePath, true);
        QCOMPARE(s.cloudToken, QStringLiteral("tok-123"));
        QCOMPARE(s.cloudTokenSecret, QStringLiteral("sec-456"));
        QCOMPARE(s.textScale, 1.5);
        QCOMPARE(int(s.dropFileMode), 2);
        QCOMPARE(s.marginLeft, 1.25);
        QCOMPARE(s.marginRight, 2.5);
        QCOMPARE(s.marginTop, 3.75);
        QCOMPARE(s.marginBottom, 10.0);
        QCOMPARE(s.reservedText, QStringLiteral("rest"));
        // The stored language is loaded.
        QCOMPARE(CTranslate::t(QStringLiteral("Cancel")), QStringLiteral("Abbrechen"));
    }

    // Saves from one object and loads into another, with the file as the link between them. It
    // runs without Python, but would miss an error that writing and reading share; the two format
    // tests cover that.
    void roundTrip()
    {
        CAppSettings a;
        a.backupFolder = QStringLiteral("/rt/");
        // No translation goes with this name: it must survive the trip although no entries can be
        // loaded for it.
        a.language = QStringLiteral("Nowhere");
        a.windowX = 1;
        a.windowY = 2;
        a.windowWidth = 3;
        a.windowHeight = 4;
        a.savePosition = true;
        a.autoSaveMinutes = 120;
        a.backupsKept = 5;
        a.paneLayout = 0;
        a.outerSplitSizes[0] = 5;
        a.outerSplitSizes[1] = 6;
        a.innerSplitSizes[0] = 7;
        a.innerSplitSizes[1] = 8;
        a.runMarker = -1;
        a.knownCollections = QStringList({QStringLiteral("/k/1.qvd"), QStringLiteral("/k/2.qvd")});
        a.lastUpdateCheck = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
        a.updateInterval = 0;
        a.reservedStrings = QStringList({QStringLiteral("s")});
        // A lone 0xFE byte is not valid UTF-8, so it would be damaged if blobs were stored as
        // text.
        a.reservedBlobs = {QByteArray("\xfe", 1)};
        a.reservedBytes = QByteArray("bytes");
        for (int i = 0; i < 20; ++i)
            a.lastFolders.insert(QStringLiteral("role%1").arg(i), QStringLiteral("/f%1/").arg(i));
        a.hideDatabasePath = true;
        a.cloudToken = QStringLiteral("tk");
        a.cloudTokenSecret = QStringLiteral("ts");
        a.textScale = 1.5;
        a.dropFileMode = 2;
        a.marginLeft = 0.5;
        a.marginRight = 12.25;
        a.marginTop = 0;
        a.marginBottom = 99.5;
        a.reservedText = QStringLiteral("rt");
        a.style->setGlobalStyle(6);
        a.saveSettings();

        CAppSettings b;
        b.loadSettings();
        QCOMPARE(b.backupFolder, a.backupFolder);
        QCOMPARE(b.language, a.language);
        QVERIFY(b.translate->entries.isEmpty());
        QCOMPARE(b.windowX, a.windowX);
        QCOMPARE(b.windowY, a.windowY);
        QCOMPARE(b.windowWidth, a.windowWidth);
        QCOMPARE(b.windowHeight, a.windowHeight);
        QCOMPARE(b.savePosition, a.savePosition);
        QCOMPARE(b.autoSaveMinutes, a.autoSaveMinutes);
        QCOMPARE(b.backupsKept, a.backupsKept);
        QCOMPARE(b.paneLayout, a.paneLayout);
        QCOMPARE(b.outerSplitSizes[0], 5);
        QCOMPARE(b.outerSplitSizes[1], 6);
        QCOMPARE(b.innerSplitSizes[0], 7);
        QCOMPARE(b.innerSplitSizes[1], 8);
        QCOMPARE(b.runMarker, a.runMarker);
        QCOMPARE(b.knownCollections, a.knownCollections);
        QCOMPARE(b.lastUpdateCheck, a.lastUpdateCheck);
        QCOMPARE(b.updateInterval, a.updateInterval);
        QCOMPARE(b.reservedStrings, a.reservedStrings);
        QCOMPARE(b.reservedBlobs, a.reservedBlobs);
        QCOMPARE(b.reservedBytes, a.reservedBytes);
        QCOMPARE(b.lastFolders, a.lastFolders);
        QCOMPARE(b.hideDatabasePath, a.hideDatabasePath);
        QCOMPARE(b.cloudToken, a.cloudToken);
        QCOMPARE(b.cloudTokenSecret, a.cloudTokenSecret);
        QCOMPARE(b.textScale, a.textScale);
        QCOMPARE(b.dropFileMode, a.dropFileMode);
        QCOMPARE(b.marginLeft, a.marginLeft);
        QCOMPARE(b.marginRight, a.marginRight);
        QCOMPARE(b.marginTop, a.marginTop);
        QCOMPARE(b.marginBottom, a.marginBottom);
        QCOMPARE(b.reservedText, a.reservedText);
        // Only the colour style does not come back.
        QCOMPARE(b.style->currentStyle, 0);
        QCOMPARE(b.style->generalSheet, b.style->styles.at(0).sheets[0]);
    }

    void fileIsPrivateAndReplaced()
    {
        CAppSettings s;
        // None of these folders is created here, so saving has to make the whole path.
        s.userFolder = pkTestHome() + QStringLiteral("/new/nested/user");
        s.firstStart = false;
        s.saveSettings();
        // Saving sets firstStart when there was no file before; the second save below finds one
        // and leaves the flag false.
        QVERIFY(s.firstStart);
        const QString path = s.settingsFilePath();
        QVERIFY(QFileInfo::exists(path));
        // The mask keeps the owner, group and other bits of QFileDevice and drops the 0x0700 bits,
        // which stand for the current user. Expected is 0x6000: the owner may read and write,
        // nobody else anything.
        QCOMPARE(QFileInfo(path).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const qint64 firstSize = QFileInfo(path).size();

        // A second write replaces the file whole and leaves nothing beside it.
        s.firstStart = false;
        // A longer list makes the file grow, so a larger size shows that the second save reached
        // the disk.
        s.knownCollections = QStringList({QStringLiteral("/a/very/long/path/to/a/collection.qvd")});
        s.saveSettings();
        QVERIFY(!s.firstStart);
        QVERIFY(QFileInfo(path).size() > firstSize);
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // found.
        QCOMPARE(QDir(s.userFolder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("qvdset.cfg")}));
        QCOMPARE(QFileInfo(path).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        // An existing file with other permissions is tightened on the next write.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadOther));
        s.saveSettings();
        QCOMPARE(QFileInfo(path).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void unwritableKeepsMembers()
    {
        CAppSettings s;
        // The per-user folder is a plain file: nothing can be written.
        const QString blocker = pkTestHome() + QStringLiteral("/blocker");
        // A plain file in place of a folder blocks writing even for a user whom permission bits
        // don't stop.
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        s.userFolder = blocker;
        s.windowX = 77;
        s.saveSettings();
        QCOMPARE(s.windowX, 77);
        QVERIFY(QFileInfo(blocker).isFile());
        QCOMPARE(QFileInfo(blocker).size(), qint64(0));

        // The settings file's name is taken by a folder: nothing is written.
        s.userFolder = pkTestHome() + QStringLiteral("/taken");
        // settingsFilePath() follows userFolder, so this makes a folder with exactly the name the
        // file would need. Saving must not replace it: it still has to be a folder afterwards.
        QVERIFY(QDir().mkpath(s.settingsFilePath()));
        s.saveSettings();
        QVERIFY(QFileInfo(s.settingsFilePath()).isDir());
    }
};

// The .moc file is included below because the Q_OBJECT class is defined in a source file; without
// it the meta-object code would be missing at link time.
PK_TEST_MAIN(TestAppSettingsFile)
#include "tst_appsettingsfile.moc"
