// The settings file cut or damaged anywhere: the fixed block, every cut,
// damaged files kept aside, a wrong marker and huge counts.
#include "appsettingscase.h"

using namespace appsettingscase;

// Checks how CAppSettings loads a settings file that is cut, patched or replaced by other bytes,
// and what it then keeps aside and saves. Most tests take a good file together with the end offset
// of each record, damage a copy of its bytes, write that to the settings path and load it into a
// new object. The offsets then tell which members must hold the file's value and which their
// default. Qt Test runs init() before every test and every data row, but not between passes of a
// loop inside a test, so the loops replace the settings file themselves.
class TestAppSettingsDamage : public QObject, public CAppSettingsCase
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // findExecutable() gives an empty string when there is no python3 on the path. The tests
        // that need the independent writer then skip, while damagedFiles() still runs because its
        // bytes are spelled out in its rows.
        m_python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    }
    void init() { startWithoutSettingsFile(); }

    void fixedBlockOnly()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        writeFile(settingsPath(), fixedOnly());
        CAppSettings s;
        // Set before the load so that the last check can tell a list that was cleared from one
        // that was never touched. wrongMarkerReadsNothing() uses the same trick for the opposite
        // result.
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
        // The offsets in ends point just past the last byte of a record, and lastUpdateCheck is
        // the last record of the fixed block. The check below makes sure that nothing follows
        // reservedText, so the largest cut is the complete file.
        const int fixedEnd = ends.value(QStringLiteral("lastUpdateCheck")).toInt();
        QCOMPARE(ends.value(QStringLiteral("reservedText")).toInt(), bytes.size());

        // Both ends of the range count: cut 0 is an empty file, which still exists and so is no
        // first start, and cut bytes.size() is the undamaged file.
        for (int cut = 0; cut <= bytes.size(); ++cut) {
            QVERIFY(writeSettingsBytes(bytes.left(cut)));
            // A new object for each cut is essential. Loading leaves members it does not reach as
            // they were, so a reused object would carry values over from the previous cut.
            CAppSettings s;
            s.loadSettings();
            const QByteArray where = QByteArray("cut at ") + QByteArray::number(cut);
            QVERIFY2(!s.firstStart, where);
            if (cut < fixedEnd) {
                // Every record of the fixed block that is whole is taken.
                auto fixedWhole = [&](const char *name) {
                    // The end offset is exclusive, so a cut exactly at it leaves the record whole.
                    // If windowHeight ended at offset 90, cut 89 would expect 650 and cut 90 would
                    // expect 777.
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
                // Both elements depend on the end of outerSplit1. A cut after outerSplit0 but
                // before that end has 111 whole in the file, yet 100 and 600 are expected.
                QVERIFY2(s.outerSplitSizes[1] == (fixedWhole("outerSplit1") ? 222 : 600), where);
                QVERIFY2(s.knownCollections.size() == (fixedWhole("knownCollections") ? 2 : 0), where);
                verifyOptionalDefaults(s);
                // The checks below take the whole fixed block as read, so they hold only from
                // fixedEnd on. At exactly fixedEnd the block is complete and every optional member
                // still has its default.
                continue;
            }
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
            // The file holds true and the default is false, so the expected value is the same as
            // whole() itself.
            QVERIFY2(s.hideDatabasePath == whole("hideDatabasePath"), where);
            QVERIFY2(s.cloudToken == (whole("cloudToken") ? QStringLiteral("tok-123") : QString()), where);
            QVERIFY2(s.cloudTokenSecret == (whole("cloudTokenSecret") ? QStringLiteral("sec-456") : QString()), where);
            // Comparing with == is exact here and for the margins, because 1.5, 1.25, 2.5 and 3.75
            // are all sums of powers of two and lose nothing as binary floating point.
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
        QTest::addColumn<bool>("ownWriter");
        QTest::newRow("independent writer") << false;
        QTest::newRow("the program's own writer") << true;
    }
    // Runs once for each writer. Both rows take their expected values from fullRecord(), so the
    // program's own file has to be filled from that record too.
    void everyCutOfTheFixedBlockIsDamage()
    {
        QFETCH(bool, ownWriter);
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).path()));
        const QJsonObject file = fullRecord();
        // Must be the same moment as the update check in the independent writer's record, to the
        // millisecond, because it is compared with == below.
        const QDateTime fileCheck(QDate(2023, 3, 4), QTime(10, 20, 30, 456), Qt::UTC);
        QByteArray bytes;
        int fixedEnd = 0;
        if (ownWriter) {
            // The same fixed block written by the program; it ends with the
            // update check's date and time.
            CAppSettings w;
            w.backupFolder = file.value("backupFolder").toString();
            w.language = file.value("language").toString();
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
            w.knownCollections = QStringList({QStringLiteral("/c/one.qvd"), QStringLiteral("/c/two.qvd")});
            w.lastUpdateCheck = fileCheck;
            w.saveSettings();
            bytes = readFileBytes(settingsPath());
            // The program's writer reports no offsets, so the end of the block is found by
            // streaming the same date and time and searching for those bytes. The stream version
            // matters, as the layout of a QDateTime depends on it. If the bytes were not found,
            // indexOf() would give -1 and fixedEnd would be only a few bytes, which the check on
            // 100 below catches.
            QByteArray check;
            QDataStream out(&check, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            out << fileCheck;
            fixedEnd = bytes.indexOf(check) + check.size();
        } else {
            QJsonObject ends;
            QVERIFY(writeFullFile(pkTestHome() + QStringLiteral("/fixedcuts.cfg"), bytes, ends));
            fixedEnd = ends.value(QStringLiteral("lastUpdateCheck")).toInt();
        }
        // Also keeps the loop from passing without testing anything, as it would with a fixedEnd
        // of 0.
        QVERIFY(fixedEnd > 100);
        const QString copy = settingsPath() + QStringLiteral(".damaged");
        // Never loaded, so it supplies the default side of each comparison below.
        const CAppSettings defaults;

        // Stops one short of fixedEnd, because a cut at that offset leaves the fixed block whole.
        // Cut 0, the empty file, counts as damaged here.
        for (int cut = 0; cut < fixedEnd; ++cut) {
            // init() does not run between cuts, so the copy from the previous pass is still there.
            // Removing it ensures that the copy read at the end was made in this pass. On the
            // first pass there is nothing to remove and the false result is ignored.
            QFile::remove(copy);
            const QByteArray cutBytes = bytes.left(cut);
            QVERIFY(writeSettingsBytes(cutBytes));
            CAppSettings s;
            s.loadSettings();
            const QByteArray where = QByteArray("cut at ") + QByteArray::number(cut);
            QVERIFY2(s.damagedSettingsCopy == copy, where);
            // Unlike everyCut(), this does not say which of the two values is due at a given cut.
            // It only rules out a third one, such as half a string or a number built from too few
            // bytes.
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
            // Compared as a pair, since two separate checks would let a mix through. With the
            // file's 111 and 222 and the defaults 100 and 600, the pair 111 and 600 must fail.
            const QPair<int, int> outer(s.outerSplitSizes[0], s.outerSplitSizes[1]);
            QVERIFY2(either(outer, qMakePair(file.value("outerSplit0").toInt(), file.value("outerSplit1").toInt()),
                            qMakePair(defaults.outerSplitSizes[0], defaults.outerSplitSizes[1])),
                     where);
            const QPair<int, int> inner(s.innerSplitSizes[0], s.innerSplitSizes[1]);
            QVERIFY2(either(inner, qMakePair(file.value("innerSplit0").toInt(), file.value("innerSplit1").toInt()),
                            qMakePair(defaults.innerSplitSizes[0], defaults.innerSplitSizes[1])),
                     where);
            QVERIFY2(either(s.runMarker, file.value("runMarker").toInt(), defaults.runMarker), where);
            // A list with one path would mean that a record cut in the middle was partly taken.
            QVERIFY2(s.knownCollections.size() == 2 || s.knownCollections.isEmpty(), where);
            // The tolerance of a day is for a default that depends on when the object was built:
            // defaults is made once before the loop, s anew in each pass.
            QVERIFY2(s.lastUpdateCheck == fileCheck || s.lastUpdateCheck == defaults.lastUpdateCheck
                         || qAbs(s.lastUpdateCheck.secsTo(defaults.lastUpdateCheck)) < 24 * 3600,
                     where);
            // Saved before the copy is read, so the comparison also shows that writing the new
            // settings file leaves the copy alone.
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
        // QDataStream stores a QString as a 32-bit big-endian byte count followed by UTF-16 data.
        // A count of 11 cannot be right, as each code unit takes two bytes. The next row announces
        // far more bytes than the file has, and in the last one 0xFFFFFFFF is the count that
        // stands for a null string.
        QTest::newRow("odd marker length") << QByteArray::fromHex("0000000B0050004B") << false << 1;
        QTest::newRow("huge marker length") << QByteArray::fromHex("7FFFFFF0") << false << 1;
        QTest::newRow("null marker") << QByteArray::fromHex("FFFFFFFF") << false << 1;
    }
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
        // The first word is the kind of damage and the second the record it hits. lastWhole names
        // the record just before that one, and is empty when the marker itself is wrong and
        // nothing may be taken.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("lastWhole");
        QTest::newRow("wrong marker") << "marker" << "";
        QTest::newRow("odd string length") << "odd backupFolder" << "marker";
        QTest::newRow("cut inside record 2") << "cut backupFolder" << "marker";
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
        // Must follow the order of the records in the file, because startOf() finds the start of a
        // record as the end of the name before it.
        static const char *const order[] = {
            "marker", "backupFolder", "language", "currentStyle", "savePosition", "windowX",
            "windowY", "windowWidth", "windowHeight", "autoSaveMinutes", "backupsKept",
            "paneLayout", "outerSplit0", "outerSplit1", "innerSplit0", "innerSplit1", "runMarker",
            "knownCollections", "lastUpdateCheck", "updateInterval", "reservedStrings",
            "reservedBlobs", "reservedBytes", "lastFolders"};
        auto endOf = [&](const QString &name) { return ends.value(name).toInt(); };
        // For "language" this gives the end of backupFolder, and for "marker", which has no
        // predecessor, 0. A name that is not in the list would give the end of lastFolders.
        auto startOf = [&](const QString &name) {
            QString previous;
            for (const char *n : order) {
                if (name == QLatin1String(n))
                    break;
                previous = QLatin1String(n);
            }
            return previous.isEmpty() ? 0 : endOf(previous);
        };
        // Overwrites four bytes in place, high byte first as QDataStream does by default. The file
        // keeps its length, so the offsets in ends stay valid.
        auto putCount = [&](int at, quint32 count) {
            bytes[at] = char(count >> 24);
            bytes[at + 1] = char(count >> 16);
            bytes[at + 2] = char(count >> 8);
            bytes[at + 3] = char(count);
        };
        // Takes all that follows the first space, so "odd backupFolder" gives "backupFolder". For
        // "marker" it is empty and not used.
        const QString record = damage.section(QLatin1Char(' '), 1);
        // Bytes 0 to 3 are the marker's length and bytes 4 and 5 its first UTF-16 unit, so
        // changing byte 5 alone gives a readable string with the wrong text. The "odd" kind sets a
        // string length of 7, which is no whole number of UTF-16 units. The "cut" kind keeps two
        // bytes of the record, so that the file ends inside its first field and not between two
        // records.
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
        // Compares end offsets, so a record counts as taken when it ends no later than the last
        // whole one. For "cut paneLayout" that is backupsKept: backupsKept must be 7, while
        // paneLayout stays at its default 2. The -1 for an empty lastWhole lies below every
        // offset, so nothing counts as taken.
        auto taken = [&](const char *name) { return whole >= endOf(QLatin1String(name)); };
        // The same values are expected in the object that read the damaged file and in the one
        // that read the file it saved, so the rescued records must survive the save as well.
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
        // The third object has not been saved, so the copy must have been replaced during the load
        // itself.
        QCOMPARE(readFileBytes(copy), QByteArray("damaged again"));
    }

    void wrongMarkerReadsNothing()
    {
        if (m_python.isEmpty())
            QSKIP("python3 is needed for the independent writer");
        QJsonObject o = fullRecord();
        // Differs from the right marker only in the case of its last letter, so the comparison has
        // to be case-sensitive.
        o[QStringLiteral("marker")] = QStringLiteral("PKSEt");
        writeFile(settingsPath(), o);
        CAppSettings s;
        // With a wrong marker the load must stop before it clears this list, so the value set here
        // has to remain.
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

        // Each call starts again from the good bytes, so damage from one call does not add to the
        // next. The record starts where its predecessor in order ends: for "reservedStrings" that
        // is the end of updateInterval. The first name, lastUpdateCheck, serves only as a
        // predecessor and must not be passed in.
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
            // knownCollections is not in the list above, so the loop ran to its end and the offset
            // it gave is replaced here. The record starts right after runMarker.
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
            // The largest positive signed 32-bit number. The loop below uses 0xFFFFFFF0 instead,
            // which is -16 when read as signed, so both a huge and a seemingly negative count are
            // covered.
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
            patchCount(record, 0xFFFFFFF0u);
            CAppSettings s;
            s.loadSettings();
            QCOMPARE(s.windowHeight, 777);
            // updateInterval comes before all three damaged records, so its value from the file is
            // expected in each pass.
            QCOMPARE(s.updateInterval, 2);
            // Nothing after the damaged record is taken.
            QCOMPARE(s.textScale, 1.0);
            QCOMPARE(s.marginLeft, 5.0);
        }
        {
            // Here the patched field is the length of one byte array and not a number of entries.
            // The blobs before it must all be there, while the array must stay empty and not hold
            // the bytes that happen to remain.
            patchCount("reservedBytes", 0x7FFFFFF0u);
            CAppSettings s;
            s.loadSettings();
            QCOMPARE(s.reservedBlobs.size(), 3);
            QVERIFY(s.reservedBytes.isEmpty());
            QVERIFY(s.lastFolders.isEmpty());
        }
    }
};

// The moc include has to come after the class: Q_OBJECT in a .cpp file needs its generated code
// compiled here, and that code needs the full class definition.
PK_TEST_MAIN(TestAppSettingsDamage)
#include "tst_appsettingsdamage.moc"
