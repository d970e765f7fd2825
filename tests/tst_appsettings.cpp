// The settings object: folders, defaults, the settings file and the list of
// known collections. The file format is checked against an independent
// reader and writer (tools/settings_file.py).
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "settings/appinfo.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "testenv.h"
#include "settings/translate.h"

namespace {
// Checks CAppSettings from both ends of its settings file. The python script turns a JSON object
// into a settings file and a settings file back into JSON, so saving and loading are each compared
// with something other than the class itself. A test starts without a settings file, because
// init() removes it, and then saves one, has the script write one or puts prepared bytes in place.
// The damage tests take the bytes of a complete file and the end offset of each record, cut or
// patch them at a chosen record, and compare the loaded members with the file's values or the
// defaults. Tests that depend on the script are skipped when python3 is not found.
const QString kScript = QStringLiteral(PK_TESTS_SOURCE_DIR "/tools/settings_file.py");

// Built from the test home by hand, so that folders() compares CAppSettings::getDefaultDocFolder()
// with a path that does not come from the class under test.
QString docs()
{
    return pkTestHome() + QStringLiteral("/Documents");
}

// The backup folder expected when no file supplies one. The closing slash belongs to the value:
// the tests compare it as exact text.
QString defaultBackupFolder()
{
    return docs() + QStringLiteral("/Ostrel Pellinor Kavest Docs/Backup/");
}

// The raw bytes of a file, unlike the class's readFile(), which asks the script for decoded
// records. A file that cannot be opened gives the same empty array as an empty file, so a caller
// that must tell the two apart has to check for the file itself.
QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// JSON has no byte type, so a byte array travels to the script as an array of numbers from 0 to
// 255.
QJsonArray jsonBytes(const QByteArray &b)
{
    QJsonArray a;
    // The cast to uchar matters where char is signed: byte 0xff must become 255, not -1.
    // "\x01\x02\xff" gives [1, 2, 255].
    for (const char c : b)
        a.append(int(uchar(c)));
    return a;
}

// A settings file with a distinct value in every record.
QJsonObject fullRecord()
{
    // The values also differ from the defaults that verifyDefaults() and verifyOptionalDefaults()
    // expect, for example windowHeight 777 against 650, so a test can tell a loaded member from an
    // untouched one. A QJsonObject keeps its keys sorted, so the order of the assignments here
    // does not decide the order of the records in the file.
    QJsonObject o;
    o[QStringLiteral("marker")] = QStringLiteral("PKSET");
    o[QStringLiteral("backupFolder")] = QStringLiteral("/srv/backups/pk/");
    o[QStringLiteral("language")] = QStringLiteral("Deutsch");
    o[QStringLiteral("currentStyle")] = 3;
    o[QStringLiteral("savePosition")] = true;
    // A negative position, here and in windowWidth below, shows that these numbers are read and
    // written with their sign.
    o[QStringLiteral("windowX")] = -40;
    o[QStringLiteral("windowY")] = 33;
    o[QStringLiteral("windowWidth")] = -5;
    o[QStringLiteral("windowHeight")] = 777;
    o[QStringLiteral("autoSaveMinutes")] = 15;
    o[QStringLiteral("backupsKept")] = 7;
    o[QStringLiteral("paneLayout")] = 3;
    o[QStringLiteral("outerSplit0")] = 111;
    o[QStringLiteral("outerSplit1")] = 222;
    o[QStringLiteral("innerSplit0")] = 333;
    o[QStringLiteral("innerSplit1")] = 444;
    o[QStringLiteral("runMarker")] = 9;
    o[QStringLiteral("knownCollections")] =
        QJsonArray({QStringLiteral("/c/one.qvd"), QStringLiteral("/c/t\u00e9o.qvd")});
    // 2023-03-04 10:20:30.456 UTC (time-spec code 2 is UTC)
    o[QStringLiteral("lastUpdateCheck")] = QJsonArray({2460008, 37230456, 2});
    o[QStringLiteral("updateInterval")] = 2;
    // The empty middle entry is there to come back as empty and not as null; readsTheFormat()
    // checks the difference.
    o[QStringLiteral("reservedStrings")] = QJsonArray({QStringLiteral("r1"), QString(""), QStringLiteral("r3")});
    // Three cases of a byte array: with content, null (a JSON null) and empty but not null (an
    // empty JSON array). The file has to keep the last two apart.
    o[QStringLiteral("reservedBlobs")] = QJsonArray({jsonBytes("\x01\x02\xff"), QJsonValue(), QJsonArray()});
    // The length is given because the data begins with a zero byte; without it QByteArray would
    // stop there and be empty.
    o[QStringLiteral("reservedBytes")] = jsonBytes(QByteArray("\x00zz", 3));
    // An array of pairs and not a JSON object, since an object would sort its keys and lose the
    // order. The pairs run from the greatest key to the smallest, the order in which the program
    // writes them.
    o[QStringLiteral("lastFolders")] =
        QJsonArray({QJsonArray({QStringLiteral("saveReport"), QStringLiteral("/r/")}),
                    QJsonArray({QStringLiteral("openImage"), QStringLiteral("/p/")}),
                    QJsonArray({QStringLiteral("csv"), QString("")})});
    o[QStringLiteral("hideDatabasePath")] = true;
    o[QStringLiteral("cloudToken")] = QStringLiteral("tok-123");
    o[QStringLiteral("cloudTokenSecret")] = QStringLiteral("sec-456");
    // This value and the margins below are exact in binary (1.5, 1.25, 2.5, 3.75, 10.0), so
    // everyCut() can compare them with == after a trip through the file.
    o[QStringLiteral("textScale")] = 1.5;
    o[QStringLiteral("dropFileMode")] = 2;
    o[QStringLiteral("marginLeft")] = 1.25;
    o[QStringLiteral("marginRight")] = 2.5;
    o[QStringLiteral("marginTop")] = 3.75;
    o[QStringLiteral("marginBottom")] = 10.0;
    o[QStringLiteral("reservedText")] = QStringLiteral("rest");
    return o;
}

// The records that may be absent from the end of a file, those after lastUpdateCheck. fixedOnly()
// removes exactly these names, so a record added to fullRecord() behind the fixed block must be
// added here too, or files meant to end with the fixed block would still carry it.
const char *const kOptionalRecords[] = {
    "updateInterval", "reservedStrings", "reservedBlobs", "reservedBytes", "lastFolders",
    "hideDatabasePath", "cloudToken", "cloudTokenSecret", "textScale", "dropFileMode",
    "marginLeft", "marginRight", "marginTop", "marginBottom", "reservedText",
};

// Outside the class because a Qt message handler is a plain function and cannot reach a test
// object's members. It keeps growing while the handler is installed, so a test clears it first.
QStringList messages;
// While installed, this takes the place of the previous handler: messages are collected here and
// not printed.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages << text;
}
}

// The tests share two things: the path of python3, found once, and the test home on disk. init()
// removes just the settings file from that home, so a test that creates something a later
// CAppSettings would pick up, such as a collection in the default documents folder, has to remove
// it itself.
class TestAppSettings : public QObject
{
    Q_OBJECT
private:
    // Empty when python3 was not found; the tests that need the script look at this first and
    // skip.
    QString m_python;
    // Worked out without a CAppSettings, so the tests can place or inspect the file before one
    // exists. folders() checks that settingsFilePath() gives the same path. GenericDataLocation
    // does not depend on the application name.
    QString settingsPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
               + QStringLiteral("/qvdset.cfg");
    }

    // Runs the script and gives its standard output. A process that does not start, does not
    // finish within 30 seconds or exits with another code than 0 gives an empty array, and its
    // error output goes to the test log. The arguments go as a list, without a shell, so paths and
    // JSON need no quoting.
    QByteArray runScript(const QStringList &args)
    {
        QProcess p;
        p.start(m_python, QStringList() << kScript << args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0) {
            qWarning() << p.readAllStandardError();
            return QByteArray();
        }
        return p.readAllStandardOutput();
    }
    // Writes the records of o; returns the end offset of each record.
    QJsonObject writeFile(const QString &path, const QJsonObject &o)
    {
        // The whole record travels as one compact JSON argument. The script answers with an object
        // of record names and offsets; after a failed run that object is empty, and an offset
        // looked up in it reads as 0.
        const QByteArray out = runScript(
            {QStringLiteral("write"), path, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))});
        return QJsonDocument::fromJson(out).object();
    }
    // Gives the file's records by name. After a failed run the object is empty, and a missing
    // value then reads as 0, false or empty text, so a test should also check a value that cannot
    // be any of these, such as the marker.
    QJsonObject readFile(const QString &path)
    {
        return QJsonDocument::fromJson(runScript({QStringLiteral("read"), path})).object();
    }
    // Writes the complete record to path; its bytes and the end offset of each record.
    bool writeFullFile(const QString &path, QByteArray &bytes, QJsonObject &ends)
    {
        // The complete file goes to a path of its own and not to settingsPath(). The caller
        // changes the bytes in memory and puts them in place with writeSettingsBytes(), as often
        // as it needs, without running the script again.
        ends = writeFile(path, fullRecord());
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        bytes = f.readAll();
        return true;
    }
    // Puts bytes in place of the settings file.
    bool writeSettingsBytes(const QByteArray &bytes)
    {
        // The old content has to go: in the cut loops a short piece may follow a longer file that
        // saveSettings() wrote, and leftover bytes would make the cut look whole. The file is
        // closed, and so flushed, when the function returns, before the caller loads it.
        QFile out(settingsPath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        out.write(bytes);
        return true;
    }
    // The complete record without its optional tail: a file built from it ends right after
    // lastUpdateCheck.
    static QJsonObject fixedOnly()
    {
        QJsonObject o = fullRecord();
        for (const char *name : kOptionalRecords)
            o.remove(QLatin1String(name));
        return o;
    }
    // The members as they stand when nothing of the fixed block was loaded. knownCollections and
    // runMarker are left to the callers. A failing QCOMPARE returns from this helper and not from
    // the test that called it: the test is marked as failed but runs on.
    static void verifyDefaults(const CAppSettings &s)
    {
        QCOMPARE(s.backupsKept, 0);
        QCOMPARE(s.backupFolder, defaultBackupFolder());
        QCOMPARE(s.windowX, 10);
        QCOMPARE(s.windowY, 20);
        QCOMPARE(s.windowWidth, 1024);
        QCOMPARE(s.windowHeight, 650);
        QCOMPARE(s.paneLayout, 2);
        QCOMPARE(s.outerSplitSizes[0], 100);
        QCOMPARE(s.outerSplitSizes[1], 600);
        QCOMPARE(s.innerSplitSizes[0], 300);
        QCOMPARE(s.innerSplitSizes[1], 300);
        QCOMPARE(s.savePosition, false);
        QCOMPARE(s.autoSaveMinutes, 3);
        QCOMPARE(s.language, QStringLiteral("English"));
        QCOMPARE(s.style->currentStyle, 0);
    }
    // The members of the optional records when none of those was loaded. The reserved members are
    // not covered: wrongMarkerReadsNothing() calls this with reservedStrings filled by itself.
    static void verifyOptionalDefaults(const CAppSettings &s)
    {
        QCOMPARE(s.updateInterval, 1);
        QCOMPARE(s.hideDatabasePath, false);
        QVERIFY(s.lastFolders.isEmpty());
        QVERIFY(s.cloudToken.isEmpty());
        QCOMPARE(s.textScale, 1.0);
        QCOMPARE(int(s.dropFileMode), 0);
        QCOMPARE(s.marginLeft, 5.0);
        QCOMPARE(s.marginRight, 5.0);
        QCOMPARE(s.marginTop, 5.0);
        QCOMPARE(s.marginBottom, 5.0);
    }

private slots:
    void initTestCase()
    {
        // Runs once, before the first test. findExecutable() gives an empty string when there is
        // no python3 on the path.
        m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    }
    void init()
    {
        // Runs before each test function and each data row. remove() also reports failure when
        // there was no file, so its result is ignored and the next line checks what counts: that
        // no file is left.
        QFile::remove(settingsPath());
        QVERIFY(!QFileInfo::exists(settingsPath()));
    }

    void folders()
    {
        const QString expectedDocs = docs() + QStringLiteral("/Ostrel Pellinor Kavest Docs/");
        // No settings object needed, and the argument does not matter.
        QCOMPARE(CAppSettings::getDefaultDocFolder(QString()), expectedDocs);
        QCOMPARE(CAppSettings::getDefaultDocFolder(QStringLiteral("/elsewhere")), expectedDocs);

        CAppSettings s;
        QCOMPARE(s.dataFolder, pkTestDataFolder());
        // The closing slash is relied on: the folder names below, such as "templates/", are
        // appended directly.
        QVERIFY(s.dataFolder.endsWith(QLatin1Char('/')));
        QCOMPARE(s.templatesFolder, s.dataFolder + QStringLiteral("templates/"));
        QCOMPARE(s.imagesFolder, s.dataFolder + QStringLiteral("images/"));
        QVERIFY(QFileInfo::exists(s.imagesFolder + QStringLiteral("noimage.png")));
        // The application's own data folder lies inside the per-user folder.
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QCOMPARE(appData, pkTestHome() + QStringLiteral("/.local/share/" PK_APP_NAME));
        // Unlike the data folder, this one has no closing slash; settingsPath() puts the slash
        // before the file name.
        QCOMPARE(s.userFolder, pkTestHome() + QStringLiteral("/.local/share"));
        QCOMPARE(s.settingsFilePath(), settingsPath());

        // Another application name is cut off the same way.
        QCoreApplication::setApplicationName(QStringLiteral("Other"));
        // The constructor sees the name "Other" here, so the per-user folder has to be worked out
        // from the application name of the moment and not from a fixed one.
        CAppSettings other;
        // The name is put back before the comparison: a failing QCOMPARE leaves the function at
        // once, and the later tests would otherwise run under the wrong name and so with other
        // application folders.
        QCoreApplication::setApplicationName(QStringLiteral(PK_APP_NAME));
        QCOMPARE(other.userFolder, s.userFolder);
    }

    void defaultsWithoutFile()
    {
        // A collection in the default documents folder is found by the
        // constructor but dropped by loading, as the file holds the list.
        QVERIFY(QDir().mkpath(CAppSettings::getDefaultDocFolder(QString())));
        // An empty file is enough, as the search goes by the name and by the file being there.
        QFile f(CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("Books.qvd"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();

        CAppSettings s;
        // Set by the constructor and still set after loadSettings() below, because no file was
        // found. In the tests that put a file in place it is false after loading, even when that
        // file is empty or damaged.
        QVERIFY(s.firstStart);
        QCOMPARE(s.knownCollections,
                 QStringList({CAppSettings::getDefaultDocFolder(QString()) + QStringLiteral("Books.qvd")}));
        // With no file the last check lies far back: more than 360 days, or 31,104,000 seconds,
        // before now.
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
        // Removed because the constructor lists collections it finds in this folder; a later
        // test's object would otherwise start with this one.
        QVERIFY(QFile::remove(f.fileName()));
    }

    // Fills the members, saves, and lets the script read the file. Null and empty values, negative
    // numbers and non-ASCII text are among them, since these are the cases where a writer can keep
    // the size of a record and still change its meaning.
    void writesTheFormat()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent reader");
        CAppSettings s;
        s.backupFolder = QStringLiteral("/b/");
        s.language = QStringLiteral("Deutsch");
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
        // The second entry is null and not empty. The file has to say so: the script must report a
        // JSON null for it below. The second blob on the next line is the same case for byte
        // arrays.
        s.reservedStrings = QStringList({QStringLiteral("k"), QString()});
        s.reservedBlobs = {QByteArray("ab"), QByteArray()};
        s.reservedBytes = QByteArray("\x00\x01", 2);
        // Inserted out of order on purpose. QMap sorts the keys by character code to Z, a, b,
        // openImage, since 'Z' comes before the small letters; the file holds them the other way
        // round: openImage, b, a, Z.
        s.lastFolders.insert(QStringLiteral("b"), QStringLiteral("/2/"));
        s.lastFolders.insert(QStringLiteral("openImage"), QStringLiteral("/img/"));
        s.lastFolders.insert(QStringLiteral("a"), QStringLiteral("/1/"));
        s.lastFolders.insert(QStringLiteral("Z"), QString(""));
        s.hideDatabasePath = true;
        s.cloudToken = QStringLiteral("T");
        // A null text here and an empty one in reservedText below: the two must come out of the
        // file as different things.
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
        // Nothing may follow the last record. An empty answer from a failed script run would pass
        // this line as 0, but not the marker check that follows.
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
        // 2460008 is the Julian day of 2023-03-04. The time is counted in milliseconds since
        // midnight: 10 h = 36000000, 20 min = 1200000, 30 s = 30000 and 456, together 37230456.
        // The final 2 stands for UTC.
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
        // This holds for a JSON null, not for a missing record: a key that is absent gives an
        // undefined value, for which isNull() is false.
        QVERIFY(r.value(QStringLiteral("cloudTokenSecret")).isNull());
        QCOMPARE(r.value(QStringLiteral("textScale")).toDouble(), 2.0);
        QCOMPARE(r.value(QStringLiteral("dropFileMode")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("marginLeft")).toDouble(), 1.0);
        QCOMPARE(r.value(QStringLiteral("marginRight")).toDouble(), 2.0);
        QCOMPARE(r.value(QStringLiteral("marginTop")).toDouble(), 3.0);
        QCOMPARE(r.value(QStringLiteral("marginBottom")).toDouble(), 4.5);
        // An empty text stays empty, not null.
        QCOMPARE(r.value(QStringLiteral("reservedText")).toString(), QString(""));
        // Needed next to the comparison above, because a null QString equals an empty one and
        // would pass it.
        QVERIFY(!r.value(QStringLiteral("reservedText")).isNull());
    }

    // The other direction: the script writes the complete record and loadSettings() has to bring
    // each value into its member.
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
        // QStringList's comparison above takes null and empty texts as equal, so the difference is
        // checked on its own.
        QVERIFY(!s.reservedStrings.at(1).isNull());
        QCOMPARE(s.reservedBlobs.size(), 3);
        QCOMPARE(s.reservedBlobs.at(0), QByteArray("\x01\x02\xff"));
        // The null blob stays null and the empty one stays empty without becoming null; their
        // sizes alone are both 0 and would not show it.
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

    // Needs no python: one object saves and a second one loads. It shows that the two halves agree
    // with each other, while writesTheFormat() and readsTheFormat() tie each half to the format.
    void roundTrip()
    {
        CAppSettings a;
        a.backupFolder = QStringLiteral("/rt/");
        // A language for which there is no translation. Its name must survive saving and loading
        // although no texts are loaded for it.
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
        // The last millisecond before midnight, so that a lost fraction or a shift between time
        // zones would change the value that comes back.
        a.lastUpdateCheck = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
        a.updateInterval = 0;
        a.reservedStrings = QStringList({QStringLiteral("s")});
        a.reservedBlobs = {QByteArray("\xfe", 1)};
        a.reservedBytes = QByteArray("bytes");
        // Twenty keys, whose text order differs from their number: "role10" sorts before "role2".
        // The map has to come back equal whatever order the file uses.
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
        // The sheet in use belongs to style 0 as well, so the number and the look match.
        QCOMPARE(b.style->generalSheet, b.style->styles.at(0).sheets[0]);
    }

    // Uses a per-user folder of its own, so what else the test home holds cannot disturb the
    // listing of the folder below.
    void fileIsPrivateAndReplaced()
    {
        CAppSettings s;
        // None of these three folder levels exists yet; saving has to create them.
        s.userFolder = pkTestHome() + QStringLiteral("/new/nested/user");
        s.firstStart = false;
        s.saveSettings();
        // Saving a file that was not there before sets firstStart, although it was cleared just
        // above. Writing over an existing file further down leaves it cleared.
        QVERIFY(s.firstStart);
        const QString path = s.settingsFilePath();
        QVERIFY(QFileInfo::exists(path));
        // The mask 0x7077 takes the bits of the owner (0x7000), the group (0x0070) and others
        // (0x0007). It leaves out 0x0700, which Qt reports for the current user and which would
        // only repeat the owner's bits here. What remains must be 0x6000, the owner's read and
        // write.
        QCOMPARE(QFileInfo(path).permissions() & 0x7077,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const qint64 firstSize = QFileInfo(path).size();

        // A second write replaces the file whole and leaves nothing beside it.
        s.firstStart = false;
        s.knownCollections = QStringList({QStringLiteral("/a/very/long/path/to/a/collection.qvd")});
        s.saveSettings();
        QVERIFY(!s.firstStart);
        // The long collection path makes the second file larger, which shows that new content was
        // written and the old file did not just stay.
        QVERIFY(QFileInfo(path).size() > firstSize);
        // Hidden files are listed too, so a temporary file whose name begins with a dot would be
        // noticed.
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

    // Saving in two places where it cannot succeed: the call must return, leave the members alone
    // and leave what is in the way untouched.
    void unwritableKeepsMembers()
    {
        CAppSettings s;
        // The per-user folder is a plain file: nothing can be written.
        const QString blocker = pkTestHome() + QStringLiteral("/blocker");
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // With a plain file as the per-user folder, the settings path would lie below a file,
        // where neither a folder nor a file can be created.
        s.userFolder = blocker;
        s.windowX = 77;
        s.saveSettings();
        QCOMPARE(s.windowX, 77);
        QVERIFY(QFileInfo(blocker).isFile());
        QCOMPARE(QFileInfo(blocker).size(), qint64(0));

        // The settings file's name is taken by a folder: nothing is written.
        s.userFolder = pkTestHome() + QStringLiteral("/taken");
        // settingsFilePath() itself becomes a folder here, so the name can be neither opened as a
        // file nor replaced by one.
        QVERIFY(QDir().mkpath(s.settingsFilePath()));
        s.saveSettings();
        QVERIFY(QFileInfo(s.settingsFilePath()).isDir());
    }

    void fixedBlockOnly()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        writeFile(settingsPath(), fixedOnly());
        CAppSettings s;
        // Filled beforehand so that the check at the end means something: on a fresh object an
        // empty list would not show that loading emptied it. wrongMarkerReadsNothing() is the
        // opposite case, where the list stays.
        s.reservedStrings = QStringList({QStringLiteral("old")});
        s.loadSettings();
        QVERIFY(!s.firstStart);
        QCOMPARE(s.windowHeight, 777);
        QCOMPARE(s.knownCollections.size(), 2);
        verifyOptionalDefaults(s);
        // Emptied before reading, as the file holds the list.
        QVERIFY(s.reservedStrings.isEmpty());
    }

    // Every possible cut of a complete file: records that are whole are taken;
    // a record that is cut leaves it and the later ones as they were.
    void everyCut()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QByteArray bytes;
        QJsonObject ends;
        QVERIFY(writeFullFile(pkTestHome() + QStringLiteral("/full.cfg"), bytes, ends));
        // The offset just behind the fixed block. A cut before it falls inside the block; from it
        // onwards only optional records are affected.
        const int fixedEnd = ends.value(QStringLiteral("lastUpdateCheck")).toInt();
        // The last record must end where the file ends. This ties the offsets to the bytes, and
        // would fail if the script had given no offsets.
        QCOMPARE(ends.value(QStringLiteral("reservedText")).toInt(), bytes.size());

        // Runs from an empty file up to and including the complete one, where nothing is cut.
        for (int cut = 0; cut <= bytes.size(); ++cut) {
            QVERIFY(writeSettingsBytes(bytes.left(cut)));
            CAppSettings s;
            s.loadSettings();
            const QByteArray where = QByteArray("cut at ") + QByteArray::number(cut);
            // A file was there, even if it was empty, so this is not a first start.
            QVERIFY2(!s.firstStart, where);
            if (cut < fixedEnd) {
                // Every record of the fixed block that is whole is taken.
                auto fixedWhole = [&](const char *name) {
                    // An end offset is the position behind the record's last byte, hence >= and
                    // not >. The marker takes 4 bytes of length and 5 characters of 2 bytes, 14 in
                    // all; the backup folder of 16 characters takes 4 + 32 and ends at 50. A cut
                    // at 49 leaves the default folder, a cut at 50 gives the file's.
                    return cut >= ends.value(QLatin1String(name)).toInt();
                };
                QVERIFY2(s.backupFolder == (fixedWhole("backupFolder") ? QStringLiteral("/srv/backups/pk/")
                                                                       : defaultBackupFolder()),
                         where);
                QVERIFY2(s.language == (fixedWhole("language") ? QStringLiteral("Deutsch") : QStringLiteral("English")),
                         where);
                QVERIFY2(s.windowHeight == (fixedWhole("windowHeight") ? 777 : 650), where);
                QVERIFY2(s.paneLayout == (fixedWhole("paneLayout") ? 3 : 2), where);
                // The two sizes are one member: taken when both are whole.
                QVERIFY2(s.outerSplitSizes[0] == (fixedWhole("outerSplit1") ? 111 : 100), where);
                QVERIFY2(s.outerSplitSizes[1] == (fixedWhole("outerSplit1") ? 222 : 600), where);
                QVERIFY2(s.knownCollections.size() == (fixedWhole("knownCollections") ? 2 : 0), where);
                // The optional records lie behind the cut, so their members must be at their
                // defaults whatever was taken of the fixed block.
                verifyOptionalDefaults(s);
                continue;
            }
            // From here on the fixed block is whole, so its values are required without conditions
            // and only the optional records depend on the cut.
            QVERIFY2(s.windowHeight == 777 && s.autoSaveMinutes == 15, where);
            QVERIFY2(s.knownCollections.size() == 2, where);
            auto whole = [&](const char *name) {
                return cut >= ends.value(QLatin1String(name)).toInt();
            };
            QVERIFY2(s.updateInterval == (whole("updateInterval") ? 2 : 1), where);
            QVERIFY2(s.reservedStrings.size() == (whole("reservedStrings") ? 3 : 0), where);
            QVERIFY2(s.reservedBlobs.size() == (whole("reservedBlobs") ? 3 : 0), where);
            QVERIFY2(s.reservedBytes.size() == (whole("reservedBytes") ? 3 : 0), where);
            QVERIFY2(s.lastFolders.size() == (whole("lastFolders") ? 3 : 0), where);
            QVERIFY2(s.hideDatabasePath == whole("hideDatabasePath"), where);
            QVERIFY2(s.cloudToken == (whole("cloudToken") ? QStringLiteral("tok-123") : QString()), where);
            QVERIFY2(s.cloudTokenSecret == (whole("cloudTokenSecret") ? QStringLiteral("sec-456") : QString()), where);
            QVERIFY2(s.textScale == (whole("textScale") ? 1.5 : 1.0), where);
            QVERIFY2(s.dropFileMode == (whole("dropFileMode") ? 2 : 0), where);
            QVERIFY2(s.marginLeft == (whole("marginLeft") ? 1.25 : 5.0), where);
            QVERIFY2(s.marginRight == (whole("marginRight") ? 2.5 : 5.0), where);
            QVERIFY2(s.marginTop == (whole("marginTop") ? 3.75 : 5.0), where);
            QVERIFY2(s.marginBottom == (whole("marginBottom") ? 10.0 : 5.0), where);
            QVERIFY2(s.reservedText == (whole("reservedText") ? QStringLiteral("rest") : QString()), where);
        }
    }

    // A file cut anywhere inside its fixed block is damaged: it is kept
    // aside byte for byte before the exit save, and every member of the
    // fixed block holds the file's value or its default, never a mix (the
    // two splitter sizes are one member each).
    void everyCutOfTheFixedBlockIsDamage_data()
    {
        // The same cuts are made in a file from the script and in one from saveSettings(), so the
        // outcome does not rest on either writer alone.
        QTest::addColumn<bool>("ownWriter");
        QTest::newRow("independent writer") << false;
        QTest::newRow("the program's own writer") << true;
    }
    void everyCutOfTheFixedBlockIsDamage()
    {
        QFETCH(bool, ownWriter);
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        // writeSettingsBytes() opens the file but creates no folder for it.
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).path()));
        const QJsonObject file = fullRecord();
        const QDateTime fileCheck(QDate(2023, 3, 4), QTime(10, 20, 30, 456), Qt::UTC);
        QByteArray bytes;
        int fixedEnd = 0;
        if (ownWriter) {
            // The same fixed block written by the program; it ends with the
            // update check's date and time.
            CAppSettings w;
            w.backupFolder = file.value("backupFolder").toString();
            w.language = file.value("language").toString();
            // Set directly, without setGlobalStyle(): just the number is wanted in the file, not
            // the style applied.
            w.style->currentStyle = file.value("currentStyle").toInt();
            w.savePosition = true;
            w.windowX = file.value("windowX").toInt();
            w.windowY = file.value("windowY").toInt();
            w.windowWidth = file.value("windowWidth").toInt();
            w.windowHeight = file.value("windowHeight").toInt();
            w.autoSaveMinutes = file.value("autoSaveMinutes").toInt();
            w.backupsKept = file.value("backupsKept").toInt();
            w.paneLayout = file.value("paneLayout").toInt();
            w.outerSplitSizes[0] = file.value("outerSplit0").toInt();
            w.outerSplitSizes[1] = file.value("outerSplit1").toInt();
            w.innerSplitSizes[0] = file.value("innerSplit0").toInt();
            w.innerSplitSizes[1] = file.value("innerSplit1").toInt();
            w.runMarker = file.value("runMarker").toInt();
            // The second name differs from the one in fullRecord(). That does no harm, as the loop
            // below looks only at the size of the list.
            w.knownCollections = QStringList({QStringLiteral("/c/one.qvd"), QStringLiteral("/c/two.qvd")});
            w.lastUpdateCheck = fileCheck;
            w.saveSettings();
            bytes = readFileBytes(settingsPath());
            QByteArray check;
            // Writes the same date on its own to find its bytes in the saved file; the block ends
            // right behind them. The stream version has to match the file's, as it decides how a
            // date is laid out.
            QDataStream out(&check, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            out << fileCheck;
            fixedEnd = bytes.indexOf(check) + check.size();
        } else {
            QJsonObject ends;
            QVERIFY(writeFullFile(pkTestHome() + QStringLiteral("/fixedcuts.cfg"), bytes, ends));
            fixedEnd = ends.value(QStringLiteral("lastUpdateCheck")).toInt();
        }
        // Guards the loop: with an offset of 0, as after a failed script run, it would not run
        // once and the test would pass without having checked anything. If the date's 9 bytes were
        // not found, indexOf() would give -1 and the offset would be 8, which stops here too.
        QVERIFY(fixedEnd > 100);
        const QString copy = settingsPath() + QStringLiteral(".damaged");
        // An object that never loads a file, so it holds what the constructor sets.
        const CAppSettings defaults;

        // Stops one short of fixedEnd: with that many bytes the fixed block is whole and the file
        // no longer counts as cut inside it.
        for (int cut = 0; cut < fixedEnd; ++cut) {
            // The copy of the previous pass goes first, so that the one compared at the end of
            // this pass was made in it.
            QFile::remove(copy);
            const QByteArray cutBytes = bytes.left(cut);
            QVERIFY(writeSettingsBytes(cutBytes));
            CAppSettings s;
            s.loadSettings();
            const QByteArray where = QByteArray("cut at ") + QByteArray::number(cut);
            QVERIFY2(s.damagedSettingsCopy == copy, where);
            // Written with auto parameters so that one lambda serves texts, numbers, flags and the
            // pairs of splitter sizes.
            auto either = [&](auto actual, auto fromFile, auto byDefault) {
                return actual == fromFile || actual == byDefault;
            };
            QVERIFY2(either(s.backupFolder, file.value("backupFolder").toString(), defaults.backupFolder), where);
            QVERIFY2(either(s.language, file.value("language").toString(), QStringLiteral("English")), where);
            QVERIFY2(either(s.style->currentStyle, file.value("currentStyle").toInt(), 0), where);
            QVERIFY2(either(s.savePosition, true, defaults.savePosition), where);
            QVERIFY2(either(s.windowX, file.value("windowX").toInt(), defaults.windowX), where);
            QVERIFY2(either(s.windowY, file.value("windowY").toInt(), defaults.windowY), where);
            QVERIFY2(either(s.windowWidth, file.value("windowWidth").toInt(), defaults.windowWidth), where);
            QVERIFY2(either(s.windowHeight, file.value("windowHeight").toInt(), defaults.windowHeight), where);
            QVERIFY2(either(s.autoSaveMinutes, file.value("autoSaveMinutes").toInt(), defaults.autoSaveMinutes),
                     where);
            QVERIFY2(either(s.backupsKept, file.value("backupsKept").toInt(), defaults.backupsKept), where);
            QVERIFY2(either(s.paneLayout, file.value("paneLayout").toInt(), defaults.paneLayout), where);
            // Compared as a pair: (111, 222) from the file and (100, 600) by default both pass,
            // while (111, 600) would fail. Two separate checks would let that mix through.
            const QPair<int, int> outer(s.outerSplitSizes[0], s.outerSplitSizes[1]);
            QVERIFY2(either(outer, qMakePair(file.value("outerSplit0").toInt(), file.value("outerSplit1").toInt()),
                            qMakePair(defaults.outerSplitSizes[0], defaults.outerSplitSizes[1])),
                     where);
            const QPair<int, int> inner(s.innerSplitSizes[0], s.innerSplitSizes[1]);
            QVERIFY2(either(inner, qMakePair(file.value("innerSplit0").toInt(), file.value("innerSplit1").toInt()),
                            qMakePair(defaults.innerSplitSizes[0], defaults.innerSplitSizes[1])),
                     where);
            QVERIFY2(either(s.runMarker, file.value("runMarker").toInt(), defaults.runMarker), where);
            QVERIFY2(s.knownCollections.size() == 2 || s.knownCollections.isEmpty(), where);
            // The default date of s and that of the object built before the loop need not agree to
            // the millisecond, so a difference of less than a day, 86400 seconds, counts as the
            // default.
            QVERIFY2(s.lastUpdateCheck == fileCheck || s.lastUpdateCheck == defaults.lastUpdateCheck
                         || qAbs(s.lastUpdateCheck.secsTo(defaults.lastUpdateCheck)) < 24 * 3600,
                     where);
            // Saving puts a new file in place of the cut one. The copy is compared afterwards, so
            // it must hold the cut bytes and not the newly saved ones.
            s.saveSettings();
            QVERIFY2(readFileBytes(copy) == cutBytes, where);
        }
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fixedTaken");
        QTest::addColumn<int>("updateInterval");
        QTest::newRow("empty") << QByteArray() << false << 1;
        QTest::newRow("garbage") << QByteArray::fromHex("0badf00d00112233445566778899aabbccddeeff") << false << 1;
        // A text's length is given in bytes, two for each character, so 0x0B = 11 cannot be right.
        QTest::newRow("odd marker length") << QByteArray::fromHex("0000000B0050004B") << false << 1;
        // Announces 0x7FFFFFF0 = 2147483632 bytes, with none following. The length must not be
        // taken as the size of a buffer.
        QTest::newRow("huge marker length") << QByteArray::fromHex("7FFFFFF0") << false << 1;
        // This length is how QDataStream writes a null string. It reads without an error, so it is
        // the comparison with the expected marker that has to refuse the file.
        QTest::newRow("null marker") << QByteArray::fromHex("FFFFFFFF") << false << 1;
    }
    // The bytes are spelled out in the rows, so this runs without python. In each row the marker
    // is not accepted, and loading has to leave the defaults behind.
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(writeSettingsBytes(bytes));
        CAppSettings s;
        s.loadSettings();
        QVERIFY(!s.firstStart);
        QVERIFY(s.knownCollections.isEmpty());
        verifyDefaults(s);
        verifyOptionalDefaults(s);
    }

    void damagedFileIsKeptAside_data()
    {
        // The kind of damage, followed by the record it hits. The second column names the record
        // just before it, the last one expected to be taken; it is empty when the marker itself is
        // wrong and nothing may be taken.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("lastWhole");
        QTest::newRow("wrong marker") << "marker" << "";
        QTest::newRow("odd string length") << "odd backupFolder" << "marker";
        QTest::newRow("cut inside record 2") << "cut backupFolder" << "marker";
        // The numbers in the row names count from 1, with the marker as record 1: paneLayout is
        // the 12th entry of the order list below.
        QTest::newRow("cut inside record 12") << "cut paneLayout" << "backupsKept";
        QTest::newRow("cut inside record 13") << "cut outerSplit0" << "paneLayout";
        QTest::newRow("huge count in reservedStrings") << "count reservedStrings" << "updateInterval";
        QTest::newRow("huge count in reservedBlobs") << "count reservedBlobs" << "reservedStrings";
        QTest::newRow("huge count in lastFolders") << "count lastFolders" << "reservedBytes";
        QTest::newRow("huge reservedBytes") << "count reservedBytes" << "reservedBlobs";
    }
    // A settings file that does not read cleanly is kept aside (byte for
    // byte, mode 0600) before the exit save writes over it, and every record
    // before the damage is taken.
    void damagedFileIsKeptAside()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QFETCH(QString, damage);
        QFETCH(QString, lastWhole);
        QByteArray bytes;
        QJsonObject ends;
        QVERIFY(writeFullFile(pkTestHome() + QStringLiteral("/kept.cfg"), bytes, ends));
        // The records in file order, which the JSON object of offsets does not keep. startOf()
        // depends on it: a record added to the format before lastFolders has to be added here at
        // its place, or the damage would land in the wrong record.
        static const char *const order[] = {
            "marker", "backupFolder", "language", "currentStyle", "savePosition", "windowX",
            "windowY", "windowWidth", "windowHeight", "autoSaveMinutes", "backupsKept",
            "paneLayout", "outerSplit0", "outerSplit1", "innerSplit0", "innerSplit1", "runMarker",
            "knownCollections", "lastUpdateCheck", "updateInterval", "reservedStrings",
            "reservedBlobs", "reservedBytes", "lastFolders"};
        auto endOf = [&](const QString &name) { return ends.value(name).toInt(); };
        // A record starts where the one before it ends; the marker, with none before it, starts at
        // 0. For backupFolder this gives the marker's end, 4 + 5 * 2 = 14.
        auto startOf = [&](const QString &name) {
            QString previous;
            for (const char *n : order) {
                if (name == QLatin1String(n))
                    break;
                previous = QLatin1String(n);
            }
            return previous.isEmpty() ? 0 : endOf(previous);
        };
        // Writes the four bytes with the highest first, the byte order QDataStream uses by
        // default. The 4-byte length or count is the first field of the records patched this way.
        auto putCount = [&](int at, quint32 count) {
            bytes[at] = char(count >> 24);
            bytes[at + 1] = char(count >> 16);
            bytes[at + 2] = char(count >> 8);
            bytes[at + 3] = char(count);
        };
        // What follows the first space: "odd backupFolder" gives "backupFolder". For "marker" it
        // is empty, and that branch does not use it.
        const QString record = damage.section(QLatin1Char(' '), 1);
        // Byte 5 is the low byte of the first character, behind the 4-byte length and the
        // character's high byte. Of the other kinds, "odd" sets a text length of 7 bytes, which is
        // no whole number of characters; "cut" leaves 2 bytes of the record, for backupFolder 14 +
        // 2 = 16 in total; the last announces far more data than the file holds.
        if (damage == QLatin1String("marker"))
            bytes[5] = 'Q'; // "PKSET" becomes "QKSET"
        else if (damage.startsWith(QLatin1String("odd")))
            putCount(startOf(record), 7);
        else if (damage.startsWith(QLatin1String("cut")))
            bytes = bytes.left(startOf(record) + 2);
        else
            putCount(startOf(record), 0x7FFFFFF0u);
        QVERIFY(writeSettingsBytes(bytes));

        CAppSettings s;
        s.loadSettings();
        const QString copy = settingsPath() + QStringLiteral(".damaged");
        QCOMPARE(s.damagedSettingsCopy, copy);
        s.saveSettings();
        QCOMPARE(readFileBytes(copy), bytes);
        // Mode 0600: the user's and group's and others' bits (0x0FFF) hold
        // only the user's read and write.
        QCOMPARE(QFileInfo(copy).permissions() & 0x0FFF,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);
        // The exit save wrote a clean file.
        CAppSettings again;
        again.loadSettings();
        QVERIFY(again.damagedSettingsCopy.isEmpty());

        // Every record up to the last whole one was taken (and saved again).
        const int whole = lastWhole.isEmpty() ? -1 : endOf(lastWhole);
        auto taken = [&](const char *name) { return whole >= endOf(QLatin1String(name)); };
        // The same expectations hold for the object that met the damage and for the one that
        // loaded the file saved afterwards: the values rescued and the defaults for the rest were
        // both saved.
        for (const CAppSettings *loaded : {&s, &again}) {
            QCOMPARE(loaded->backupFolder, taken("backupFolder") ? QStringLiteral("/srv/backups/pk/")
                                                                 : defaultBackupFolder());
            QCOMPARE(loaded->language, taken("language") ? QStringLiteral("Deutsch") : QStringLiteral("English"));
            QCOMPARE(loaded->backupsKept, taken("backupsKept") ? 7 : 0);
            QCOMPARE(loaded->paneLayout, taken("paneLayout") ? 3 : 2);
            QCOMPARE(loaded->knownCollections.size(), taken("knownCollections") ? 2 : 0);
            QCOMPARE(loaded->updateInterval, taken("updateInterval") ? 2 : 1);
            QCOMPARE(loaded->reservedStrings.size(), taken("reservedStrings") ? 3 : 0);
            QCOMPARE(loaded->reservedBlobs.size(), taken("reservedBlobs") ? 3 : 0);
        }

        // A later damaged file replaces the earlier copy.
        QVERIFY(writeSettingsBytes("damaged again"));
        CAppSettings third;
        third.loadSettings();
        // Compared without a save in between: the copy is made while loading.
        QCOMPARE(readFileBytes(copy), QByteArray("damaged again"));
    }

    void wrongMarkerReadsNothing()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QJsonObject o = fullRecord();
        // Differs from the right marker only in the case of its last letter, so the comparison has
        // to be exact.
        o[QStringLiteral("marker")] = QStringLiteral("PKSEt");
        writeFile(settingsPath(), o);
        CAppSettings s;
        // The list stays as it was because loading stops at the marker, before the optional
        // members are emptied. The known collections are emptied all the same, as checked below.
        s.reservedStrings = QStringList({QStringLiteral("kept")});
        s.loadSettings();
        QVERIFY(!s.firstStart);
        QVERIFY(s.knownCollections.isEmpty());
        QCOMPARE(s.reservedStrings, QStringList({QStringLiteral("kept")}));
        verifyDefaults(s);
        verifyOptionalDefaults(s);
    }

    // Counts are checked against the bytes that remain: no huge allocation,
    // and the damage is contained.
    void hugeCounts()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QByteArray good;
        QJsonObject ends;
        QVERIFY(writeFullFile(pkTestHome() + QStringLiteral("/counts.cfg"), good, ends));

        // Puts a count into a fresh copy of the good bytes and makes that the settings file, so
        // one patch does not add to another.
        auto patchCount = [&](const char *record, quint32 count) {
            // The count is the first field of the record.
            const char *previous = nullptr;
            static const char *const order[] = {"lastUpdateCheck", "updateInterval", "reservedStrings",
                                                "reservedBlobs", "reservedBytes", "lastFolders"};
            for (const char *name : order) {
                if (qstrcmp(name, record) == 0)
                    break;
                previous = name;
            }
            int at = ends.value(QLatin1String(previous)).toInt();
            // knownCollections is not in the list above, so the loop runs through without finding
            // it; its start is taken from runMarker, the record before it.
            if (qstrcmp(record, "knownCollections") == 0)
                at = ends.value(QStringLiteral("runMarker")).toInt();
            QByteArray b = good;
            b[at] = char(count >> 24);
            b[at + 1] = char(count >> 16);
            b[at + 2] = char(count >> 8);
            b[at + 3] = char(count);
            writeSettingsBytes(b);
        };

        {
            patchCount("knownCollections", 0x7FFFFFFF);
            CAppSettings s;
            s.loadSettings();
            // The records before the list are whole and taken.
            QCOMPARE(s.windowHeight, 777);
            QCOMPARE(s.backupsKept, 7);
            QVERIFY(s.knownCollections.isEmpty());
            verifyOptionalDefaults(s);
        }
        for (const char *record : {"reservedStrings", "reservedBlobs", "lastFolders"}) {
            // 0xFFFFFFF0 is 4294967280 as an unsigned number and -16 as a signed one. The check
            // against the remaining bytes has to refuse it in either reading.
            patchCount(record, 0xFFFFFFF0u);
            CAppSettings s;
            s.loadSettings();
            QCOMPARE(s.windowHeight, 777);
            QCOMPARE(s.updateInterval, 2);
            // Nothing after the damaged record is taken.
            QCOMPARE(s.textScale, 1.0);
            QCOMPARE(s.marginLeft, 5.0);
        }
        {
            // Here the number is a length in bytes and not a count of entries. The blobs before it
            // are still taken; the record itself and the folders after it are not.
            patchCount("reservedBytes", 0x7FFFFFF0u);
            CAppSettings s;
            s.loadSettings();
            QCOMPARE(s.reservedBlobs.size(), 3);
            QVERIFY(s.reservedBytes.isEmpty());
            QVERIFY(s.lastFolders.isEmpty());
        }
    }

    void normalisesPaths()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QJsonObject o = fixedOnly();
        // Backslashes and no closing separator: loading turns the one into slashes and adds the
        // other.
        o[QStringLiteral("backupFolder")] = QStringLiteral("C:\\Docs\\Backup");
        o[QStringLiteral("currentStyle")] = 5;
        // Five entries become three. The first two are the same path once the backslashes are
        // converted, and the last repeats the third. "C:/A/b.qvd" stays, as upper and lower case
        // count as different, and the order of first appearance is kept.
        o[QStringLiteral("knownCollections")] =
            QJsonArray({QStringLiteral("C:\\a\\b.qvd"), QStringLiteral("C:/a/b.qvd"), QStringLiteral("/x/y.qvd"),
                        QStringLiteral("C:/A/b.qvd"), QStringLiteral("/x/y.qvd")});
        writeFile(settingsPath(), o);
        CAppSettings s;
        // Set to 2 while the file says 5. Loading has to end at 0, so neither the earlier style
        // nor the stored one remains.
        s.style->setGlobalStyle(2);
        s.loadSettings();
        QCOMPARE(s.backupFolder, QStringLiteral("C:/Docs/Backup/"));
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("C:/a/b.qvd"), QStringLiteral("/x/y.qvd"),
                                                  QStringLiteral("C:/A/b.qvd")}));
        QCOMPARE(s.style->currentStyle, 0);
        QCOMPARE(s.style->panelSheet, s.style->styles.at(0).sheets[1]);
    }

    void knownCollectionCommands()
    {
        CAppSettings s;
        s.knownCollections = QStringList({QStringLiteral("/d/one.qvd")});
        // After conversion this is the path already in the list, so nothing is added. Nothing is
        // saved either, although the second argument asks for it; the missing file two lines down
        // shows that.
        s.addDatabase(QStringLiteral("\\d\\one.qvd"), true);
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("/d/one.qvd")}));
        QVERIFY(!QFileInfo::exists(settingsPath()));

        // With false the list grows in memory only. The file appears with the next call, which
        // passes true.
        s.addDatabase(QStringLiteral("/d/two.qvd"), false);
        QVERIFY(!QFileInfo::exists(settingsPath()));
        s.addDatabase(QStringLiteral("C:\\d\\three.qvd"), true);
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("/d/one.qvd"), QStringLiteral("/d/two.qvd"),
                                                  QStringLiteral("C:/d/three.qvd")}));
        QVERIFY(QFileInfo::exists(settingsPath()));

        // Deleted so that the next save can be seen: removeDatabase() writes the file even when
        // the path was not in the list.
        QVERIFY(QFile::remove(settingsPath()));
        s.removeDatabase(QStringLiteral("/d/none.qvd"));
        QVERIFY(QFileInfo::exists(settingsPath()));
        QCOMPARE(s.knownCollections.size(), 3);
        // Exact text: no slash conversion here.
        s.removeDatabase(QStringLiteral("C:\\d\\three.qvd"));
        QCOMPARE(s.knownCollections.size(), 3);
        s.removeDatabase(QStringLiteral("/d/two.qvd"));
        QCOMPARE(s.knownCollections, QStringList({QStringLiteral("/d/one.qvd"), QStringLiteral("C:/d/three.qvd")}));

        // A fresh object reads the list back, which shows that the last removal reached the file
        // and not just the member.
        CAppSettings reread;
        reread.loadSettings();
        QCOMPARE(reread.knownCollections, s.knownCollections);
    }

    void findDatabases()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        // Creates an empty file and says whether that worked; the search needs no content.
        auto touch = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly);
        };
        // The ending is in capitals to show that its case does not matter to the search.
        QVERIFY(touch(root + QStringLiteral("/b.QVD")));
        // A collection may be a folder holding a file of the same name. The path expected in the
        // list is that of the inner file, A.qvd/A.qvd.
        QVERIFY(QDir(root).mkdir(QStringLiteral("A.qvd")));
        QVERIFY(touch(root + QStringLiteral("/A.qvd/A.qvd")));
        QVERIFY(touch(root + QStringLiteral("/c.txt")));
        QVERIFY(touch(root + QStringLiteral("/.hidden.qvd")));
        // The text file, the hidden file and this link must all stay out of the list; the link
        // would otherwise name b.QVD a second time.
        QVERIFY(QFile::link(root + QStringLiteral("/b.QVD"), root + QStringLiteral("/link.qvd")));
        // A folder named like a collection without the file inside.
        QVERIFY(QDir(root).mkdir(QStringLiteral("Empty.qvd")));
        CAppSettings s;
        // The constructor may already have listed collections from the default documents folder,
        // so the list starts empty here.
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
        QCOMPARE(s.knownCollections.size(), 3);
        // Searching changes the list in memory and does not save it.
        QVERIFY(!QFileInfo::exists(settingsPath()));
    }

    void languageChoice()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QJsonObject o = fixedOnly();
        // Written with a small first letter: the language name has to match exactly, so no texts
        // are loaded and the English wording is returned.
        o[QStringLiteral("language")] = QStringLiteral("deutsch");
        writeFile(settingsPath(), o);
        {
            // CTranslate::t() is called without a settings object. The inner block ends this
            // object before the next one is built, so just one is alive at a time in this test.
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
        // A translation file that does not exist: choosing it leaves no entries, which makes it
        // visible which of two entries was loaded.
        const QString missing = pkTestHome() + QStringLiteral("/missing.lng");
        // The two lists belong together by position: the name at an index goes with the file at
        // the same index. With the missing file last there are no texts; with the German file last
        // "Cancel" is translated.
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
        // The load before left the German texts in place. They are cleared so that entries found
        // at the end could come only from the load below.
        s.translate->entries.clear();
        // A nameless entry that leads to the German file. If the empty language matched it, German
        // texts would appear.
        s.languageNames = QStringList({QString("")});
        s.languageFiles = QStringList({german});
        s.loadSettings();
        QVERIFY(s.translate->entries.isEmpty());
    }

    void credentialsAreNotLogged()
    {
        messages.clear();
        // The previous handler is kept so that it can be put back. The inner block ends both
        // settings objects while messages are still being collected, so those from their
        // destruction count as well.
        const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
        {
            CAppSettings s;
            s.cloudToken = QStringLiteral("SECRET-TOKEN-1");
            s.cloudTokenSecret = QStringLiteral("SECRET-TOKEN-2");
            s.saveSettings();
            CAppSettings t;
            t.loadSettings();
            // Shows that the token really went through the file, so that saving and loading both
            // had it in hand while messages were collected.
            QCOMPARE(t.cloudToken, s.cloudToken);
        }
        // Put back before the messages are examined, so that later ones take their usual way
        // again. The search text is the common beginning of both test values, so it finds either
        // of them.
        qInstallMessageHandler(previous);
        for (const QString &m : qAsConst(messages))
            QVERIFY2(!m.contains(QStringLiteral("SECRET-TOKEN")), qPrintable(m));
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included after
// it, where the class is already known.
PK_TEST_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
