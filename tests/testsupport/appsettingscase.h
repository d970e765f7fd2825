// What the settings object's tests share: the independent reader and writer
// of the settings file (tools/settings_file.py) and the files they make.
#pragma once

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

namespace appsettingscase {

// The macro is a string literal, joined to the rest of the path at compile time.
const QString kScript = QStringLiteral(PK_TESTS_SOURCE_DIR "/tools/settings_file.py");

inline QString docs()
{
    return pkTestHome() + QStringLiteral("/Documents");
}

// The slash at the end counts: verifyDefaults compares the whole string.
inline QString defaultBackupFolder()
{
    return docs() + QStringLiteral("/Ostrel Pellinor Kavest Docs/Backup/");
}

// An empty result stands for an empty file as well as for one that cannot be opened.
inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One number from 0 to 255 for each byte. Without the uchar cast, 0xff would become -1 where char
// is signed.
inline QJsonArray jsonBytes(const QByteArray &b)
{
    QJsonArray a;
    for (const char c : b)
        a.append(int(uchar(c)));
    return a;
}

// A settings file with a distinct value in every record.
inline QJsonObject fullRecord()
{
    // Every value that verifyDefaults or verifyOptionalDefaults looks at differs here from the
    // default, as windowX -40 against 10, so a field that was not loaded shows.
    QJsonObject o;
    o[QStringLiteral("marker")] = QStringLiteral("PKSET");
    o[QStringLiteral("backupFolder")] = QStringLiteral("/srv/backups/pk/");
    o[QStringLiteral("language")] = QStringLiteral("Deutsch");
    o[QStringLiteral("currentStyle")] = 3;
    o[QStringLiteral("savePosition")] = true;
    // The negative numbers here and in windowWidth show whether the sign is kept.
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
    o[QStringLiteral("reservedStrings")] = QJsonArray({QStringLiteral("r1"), QString(""), QStringLiteral("r3")});
    // Three different entries: the bytes 1, 2 and 255, a JSON null, and an array without elements.
    o[QStringLiteral("reservedBlobs")] = QJsonArray({jsonBytes("\x01\x02\xff"), QJsonValue(), QJsonArray()});
    // The length is given because the first byte is zero and would end a C string; the result is
    // 0, 122, 122.
    o[QStringLiteral("reservedBytes")] = jsonBytes(QByteArray("\x00zz", 3));
    // Pairs in an array keep this order, which a QJsonObject would replace by its sorted keys.
    o[QStringLiteral("lastFolders")] =
        QJsonArray({QJsonArray({QStringLiteral("saveReport"), QStringLiteral("/r/")}),
                    QJsonArray({QStringLiteral("openImage"), QStringLiteral("/p/")}),
                    QJsonArray({QStringLiteral("csv"), QString("")})});
    o[QStringLiteral("hideDatabasePath")] = true;
    o[QStringLiteral("cloudToken")] = QStringLiteral("tok-123");
    o[QStringLiteral("cloudTokenSecret")] = QStringLiteral("sec-456");
    o[QStringLiteral("textScale")] = 1.5;
    o[QStringLiteral("dropFileMode")] = 2;
    // The four margins are exact in binary, so they come back unchanged from a file that stores
    // them as floating point.
    o[QStringLiteral("marginLeft")] = 1.25;
    o[QStringLiteral("marginRight")] = 2.5;
    o[QStringLiteral("marginTop")] = 3.75;
    o[QStringLiteral("marginBottom")] = 10.0;
    o[QStringLiteral("reservedText")] = QStringLiteral("rest");
    return o;
}

// The names must match the keys in fullRecord: removing a key that is not there does nothing and
// gives no error.
const char *const kOptionalRecords[] = {
    "updateInterval", "reservedStrings", "reservedBlobs", "reservedBytes", "lastFolders",
    "hideDatabasePath", "cloudToken", "cloudTokenSecret", "textScale", "dropFileMode",
    "marginLeft", "marginRight", "marginTop", "marginBottom", "reservedText",
};

// Grows with each captured message until a test clears it.
QStringList messages;
// Has the signature qInstallMessageHandler takes. While it is installed, the warnings of runScript
// land in the list too.
inline void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    messages << text;
}

// The script methods all go through runScript, which needs m_python set first; nothing here sets
// it.
struct CAppSettingsCase
{
public:
    QString m_python;
    QString settingsPath() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
               + QStringLiteral("/qvdset.cfg");
    }

    // No settings file, but its folder, as once the program has run: the
    // independent writer needs the folder.
    void startWithoutSettingsFile()
    {
        QDir().mkpath(QFileInfo(settingsPath()).path());
        QFile::remove(settingsPath());
        // QVERIFY returns from this function only: the test is marked as failed, but the caller
        // goes on.
        QVERIFY(!QFileInfo::exists(settingsPath()));
    }

    // Gives what the script printed, or nothing when it did not start, ran too long or ended with
    // an error code. The arguments go as a list without a shell, so spaces and quotes in them need
    // no escaping.
    QByteArray runScript(const QStringList &args)
    {
        QProcess p;
        p.start(m_python, QStringList() << kScript << args);
        if (!p.waitForFinished(pkWorkCeilingMs()) || p.exitCode() != 0) {
            qWarning() << p.readAllStandardError();
            return QByteArray();
        }
        return p.readAllStandardOutput();
    }
    // Writes the records of o; returns the end offset of each record.
    QJsonObject writeFile(const QString &path, const QJsonObject &o)
    {
        const QByteArray out = runScript(
            {QStringLiteral("write"), path, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))});
        // After a failed run there is no JSON to parse, and the caller gets an empty object.
        return QJsonDocument::fromJson(out).object();
    }
    QJsonObject readFile(const QString &path)
    {
        return QJsonDocument::fromJson(runScript({QStringLiteral("read"), path})).object();
    }
    // Writes the complete record to path; its bytes and the end offset of each record.
    bool writeFullFile(const QString &path, QByteArray &bytes, QJsonObject &ends)
    {
        // The return value tells only whether the file could be opened; a failed script shows as
        // an empty ends.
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
        // Truncate keeps no tail of a longer old file. The folder must exist already, as after
        // startWithoutSettingsFile, because open does not make it.
        QFile out(settingsPath());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The data reaches the file at the latest when out is destroyed on return, so it can be
        // read right after the call.
        out.write(bytes);
        return true;
    }
    // Leaves the 19 records from marker to lastUpdateCheck out of the 34 in fullRecord.
    static QJsonObject fixedOnly()
    {
        QJsonObject o = fullRecord();
        for (const char *name : kOptionalRecords)
            o.remove(QLatin1String(name));
        return o;
    }
    // The first mismatch ends the function, so later fields go unchecked in that run. s.style must
    // not be null.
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
    // Separate from verifyDefaults, so that a file holding only the fixed records can be checked
    // for these alone.
    static void verifyOptionalDefaults(const CAppSettings &s)
    {
        QCOMPARE(s.updateInterval, 1);
        QCOMPARE(s.hideDatabasePath, false);
        QVERIFY(s.lastFolders.isEmpty());
        QVERIFY(s.cloudToken.isEmpty());
        // QCOMPARE compares doubles with a small tolerance.
        QCOMPARE(s.textScale, 1.0);
        // The cast gives both sides the type int, as QCOMPARE wants one type for the two.
        QCOMPARE(int(s.dropFileMode), 0);
        QCOMPARE(s.marginLeft, 5.0);
        QCOMPARE(s.marginRight, 5.0);
        QCOMPARE(s.marginTop, 5.0);
        QCOMPARE(s.marginBottom, 5.0);
    }

};

} // namespace appsettingscase
