// The settings file "qvdset.cfg": a fixed block followed by optional records
// that newer versions appended; readers take the records that are there.
#include "settings/appsettings.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <functional>

#include "platform/canonicaldouble.h"
#include "settings/appstyle.h"
#include "platform/stringmapstream.h"
#include "settings/translate.h"

namespace {
const char kMarker[] = "PKSET";
// QDataStream writes this length for a null string or byte array; no data follows it, so it is
// tested before the length is held against the bytes left.
const quint32 kNullLength = 0xFFFFFFFFu;

// Reads with every length and count checked against the bytes that remain,
// so a damaged file can neither run past its end nor ask for huge memory.
class CSettingsReader
{
public:
    explicit CSettingsReader(QDataStream &in) : m_in(in) {}

    // QDataStream takes its bytes straight from the device, so this is exactly what the next read
    // can still get.
    qint64 remaining() const { return m_in.device()->bytesAvailable(); }
    // The stream keeps its first error, but a length or count refused below returns false without
    // setting it. Callers must stop at the first false and not rely on ok() alone.
    bool ok() const { return m_in.status() == QDataStream::Ok; }
    bool atEnd() const { return m_in.atEnd(); }

    // The value is assigned only after a good read, so a file that ends here leaves the member as
    // it was. The other single-value reads keep the same rule.
    bool readInt(int &value)
    {
        qint32 v = 0;
        m_in >> v;
        if (!ok())
            return false;
        value = v;
        return true;
    }
    // Two ints that make one member: both or neither are taken, so the
    // member never mixes the file's value with its default.
    bool readIntPair(int (&value)[2])
    {
        int first = 0;
        int second = 0;
        if (!readInt(first) || !readInt(second))
            return false;
        value[0] = first;
        value[1] = second;
        return true;
    }
    bool readBool(bool &value)
    {
        qint8 v = 0;
        m_in >> v;
        if (!ok())
            return false;
        // Any byte other than 0 counts as true.
        value = v != 0;
        return true;
    }
    bool readInt8(qint8 &value)
    {
        qint8 v = 0;
        m_in >> v;
        if (!ok())
            return false;
        value = v;
        return true;
    }
    bool readDouble(double &value)
    {
        double v = 0;
        m_in >> v;
        if (!ok())
            return false;
        value = canonicalDouble(v);
        return true;
    }
    bool readDateTime(QDateTime &value)
    {
        QDateTime v;
        m_in >> v;
        if (!ok())
            return false;
        value = v;
        return true;
    }
    bool readString(QString &value)
    {
        quint32 bytes = 0;
        m_in >> bytes;
        if (!ok())
            return false;
        if (bytes == kNullLength) {
            value = QString();
            return true;
        }
        // Text is stored as two-byte units, so the byte count must be even: 6 is a text of three
        // units, 5 is refused. The test against the bytes left comes before the buffer is
        // allocated.
        if ((bytes & 1u) || bytes > remaining())
            return false;
        QByteArray raw(int(bytes), Qt::Uninitialized);
        if (m_in.readRawData(raw.data(), int(bytes)) != int(bytes))
            return false;
        QString text(int(bytes / 2), Qt::Uninitialized);
        const uchar *p = reinterpret_cast<const uchar *>(raw.constData());
        // The high byte comes first, the stream's default order: 0x00 0x41 gives 0x0041, the
        // letter A.
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(ushort((p[2 * i] << 8) | p[2 * i + 1]));
        value = text;
        return true;
    }
    bool readBytes(QByteArray &value)
    {
        quint32 bytes = 0;
        m_in >> bytes;
        if (!ok())
            return false;
        if (bytes == kNullLength) {
            value = QByteArray();
            return true;
        }
        if (bytes > remaining())
            return false;
        QByteArray raw(int(bytes), Qt::Uninitialized);
        if (m_in.readRawData(raw.data(), int(bytes)) != int(bytes))
            return false;
        value = raw;
        return true;
    }
    // A count whose elements need at least minSize bytes each.
    bool readCount(quint32 &count, qint64 minSize)
    {
        m_in >> count;
        // The product is made in 64 bits because it would wrap in 32: 0x40000000 elements of 4
        // bytes would come out as 0 and pass.
        return ok() && qint64(count) * minSize <= remaining();
    }
    bool readStringList(QStringList &value)
    {
        quint32 count = 0;
        // Even a null string takes its four length bytes, so with 100 bytes left a count above 25
        // is refused before reserve() is reached.
        if (!readCount(count, 4))
            return false;
        QStringList list;
        list.reserve(int(count));
        for (quint32 i = 0; i < count; ++i) {
            QString s;
            if (!readString(s))
                return false;
            list.append(s);
        }
        // Assigned only once every element was read; a list cut short leaves the caller's list
        // untouched.
        value = list;
        return true;
    }
    bool readBytesList(QList<QByteArray> &value)
    {
        quint32 count = 0;
        if (!readCount(count, 4))
            return false;
        QList<QByteArray> list;
        list.reserve(int(count));
        for (quint32 i = 0; i < count; ++i) {
            QByteArray b;
            if (!readBytes(b))
                return false;
            list.append(b);
        }
        value = list;
        return true;
    }
    bool readStringMap(QMap<QString, QString> &value)
    {
        quint32 count = 0;
        // Each entry has two length fields, one for the key and one for the text, hence at least 8
        // bytes.
        if (!readCount(count, 8))
            return false;
        QMap<QString, QString> map;
        for (quint32 i = 0; i < count; ++i) {
            QString key, text;
            if (!readString(key) || !readString(text))
                return false;
            // If a key occurs twice, the later text replaces the earlier one.
            map.insert(key, text);
        }
        value = map;
        return true;
    }

private:
    // The reader holds no position of its own, so a second reader on the same stream goes on where
    // the first stopped. loadSettings() reads the marker with one and readSettingsStream() the
    // rest with another.
    QDataStream &m_in;
};
}

// Expects the stream just behind the marker. The fields carry no tags, so their order and widths
// here must match what saveSettings() writes. Returns true only if nothing was cut short or
// refused.
bool CAppSettings::readSettingsStream(QDataStream &in, QStringList &collections)
{
    CSettingsReader r(in);

    // Each record is taken as soon as it is whole, so damage costs only the
    // records from the damaged one on.
    const bool fixedOk =
        r.readString(backupFolder) && r.readString(language) && r.readInt(style->currentStyle)
        && r.readBool(savePosition) && r.readInt(windowX) && r.readInt(windowY)
        && r.readInt(windowWidth) && r.readInt(windowHeight) && r.readInt(autoSaveMinutes)
        && r.readInt(backupsKept) && r.readInt(paneLayout) && r.readIntPair(outerSplitSizes)
        && r.readIntPair(innerSplitSizes) && r.readInt(runMarker) && r.readStringList(collections)
        && r.readDateTime(lastUpdateCheck);
    // Members read before the bad field keep the file's values; the caller learns from false that
    // the file is damaged.
    if (!fixedOk)
        return false;

    // Optional records: each only while data is left. A record that does not
    // read whole ends the reading; the members it and later records carry
    // keep their values.
    auto optional = [&r](const std::function<bool()> &read) { return r.atEnd() || read(); };
    // Ending between two records is not damage: if the file stops after lastFolders, each later
    // step finds the end, returns true and leaves its member alone. Ending inside a record gives
    // false, and the && chain skips the rest.
    return optional([&] { return r.readInt(updateInterval); })
           && optional([&] { return r.readStringList(reservedStrings); })
           && optional([&] { return r.readBytesList(reservedBlobs); })
           && optional([&] { return r.readBytes(reservedBytes); })
           && optional([&] { return r.readStringMap(lastFolders); })
           && optional([&] { return r.readBool(hideDatabasePath); })
           && optional([&] { return r.readString(cloudToken); })
           && optional([&] { return r.readString(cloudTokenSecret); })
           && optional([&] { return r.readDouble(textScale); })
           && optional([&] { return r.readInt8(dropFileMode); })
           && optional([&] { return r.readDouble(marginLeft); })
           && optional([&] { return r.readDouble(marginRight); })
           && optional([&] { return r.readDouble(marginTop); })
           && optional([&] { return r.readDouble(marginBottom); })
           && optional([&] { return r.readString(reservedText); });
}

void CAppSettings::keepDamagedSettingsFile(const QString &path)
{
    const QString copy = path + QStringLiteral(".damaged");
    // QFile::copy() does not overwrite, so an earlier copy has to go first; only the latest
    // damaged file is kept.
    QFile::remove(copy);
    // The file carries the cloud token and its secret, so the copy counts as made only when its
    // permissions are also cut down to the owner.
    if (!QFile::copy(path, copy)
        || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Without a copy the damaged file stays as it is.
        keepSettingsFile = true;
        qWarning("Damaged settings file could not be kept aside: %s", qPrintable(path));
        return;
    }
    // With the copy in place keepSettingsFile is not set here, so the next saveSettings() may
    // replace the damaged file.
    damagedSettingsCopy = copy;
}

// Without a file that opens, the members keep the values they had, and the steps after the reading
// still run on them.
void CAppSettings::loadSettings()
{
    QStringList collections;
    QFile file(settingsFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        firstStart = false;
        QDataStream in(&file);
        // Must equal the version set in saveSettings(), since the stored form of types such as
        // QDateTime depends on it.
        in.setVersion(QDataStream::Qt_4_6);
        CSettingsReader r(in);
        QString marker;
        bool clean = false;
        // A missing or different marker leaves clean false, so the file is put aside as damaged
        // without any member being read from it.
        if (r.readString(marker) && marker == QLatin1String(kMarker)) {
            knownCollections.clear();
            // The record for this list is optional; cleared here, the list ends up empty when the
            // file stops before it.
            reservedStrings.clear();
            clean = readSettingsStream(in, collections);
        }
        file.close();
        if (!clean)
            keepDamagedSettingsFile(file.fileName());
    }

    // Gives the folder one form, with forward slashes and one at the end: "D:\backup" becomes
    // "D:/backup/".
    backupFolder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!backupFolder.endsWith(QLatin1Char('/')))
        backupFolder += QLatin1Char('/');

    // The open collection brings its own style later.
    style->setGlobalStyle(0);

    // A language takes effect here, at start; empty means English.
    if (!language.isEmpty()) {
        // The two lists run in parallel, name and file at the same index, so the loop stays within
        // the shorter one. A name not found leaves the translation table unchanged.
        for (int i = 0; i < languageNames.size() && i < languageFiles.size(); ++i) {
            if (languageNames.at(i) != language)
                continue;
            // English has no file: the table stays empty.
            if (languageFiles.at(i).isEmpty())
                translate->entries.clear();
            else
                translate->setLang(languageFiles.at(i));
        }
    }

    knownCollections.clear();
    for (QString path : qAsConst(collections)) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Compared after the slashes are changed, so "C:\a" and "C:/a" become one entry, at the
        // place of the first. Paths that differ in case stay separate.
        if (!knownCollections.contains(path, Qt::CaseSensitive))
            knownCollections.append(path);
    }
}

void CAppSettings::saveSettings()
{
    QDir userDir(userFolder);
    if (!userDir.exists()) {
        QDir().mkpath(userFolder);
        firstStart = true;
    }
    const QString path = settingsFilePath();
    if (!QFile::exists(path))
        firstStart = true;
    // Set when a damaged file could not be copied aside; writing now would destroy the only copy
    // of its contents.
    if (keepSettingsFile) {
        qWarning("Settings file not written: %s", qPrintable(path));
        return;
    }

    // Written to a temporary file and exchanged only when complete, so a
    // failed write never leaves a cut settings file behind.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("Settings file not written: %s", qPrintable(path));
        return;
    }
    // Set before any data is written, so the settings are already limited to the owner when the
    // file takes its final name.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_6);
    // The casts fix each number at the four bytes readInt() takes, while savePosition goes out as
    // the single byte of readBool(). The marker is written as a QString because loadSettings()
    // reads it with readString().
    out << QString(QLatin1String(kMarker)) << backupFolder << language << qint32(style->currentStyle)
        << savePosition << qint32(windowX) << qint32(windowY) << qint32(windowWidth)
        << qint32(windowHeight) << qint32(autoSaveMinutes) << qint32(backupsKept)
        << qint32(paneLayout) << qint32(outerSplitSizes[0]) << qint32(outerSplitSizes[1])
        << qint32(innerSplitSizes[0]) << qint32(innerSplitSizes[1]) << qint32(runMarker)
        << knownCollections << lastUpdateCheck;

    // All optional records are written every time, in the order they are read. A new one belongs
    // at the very end, here and in readSettingsStream(), or files already written would be read
    // wrongly.
    out << qint32(updateInterval) << reservedStrings << reservedBlobs << reservedBytes;
    // Has to give the form readStringMap() takes: a count, then key and text in turn.
    writeStringMap(out, lastFolders);
    out << hideDatabasePath << cloudToken << cloudTokenSecret << textScale << dropFileMode
        << marginLeft << marginRight << marginTop << marginBottom << reservedText;

    // The stream status keeps any earlier write error, so one test after the last field covers
    // them all.
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        qWarning("Settings file not written: %s", qPrintable(path));
        return;
    }
    // Until commit() succeeds the previous settings file stays in place, so a failure here loses
    // only the new values.
    if (!file.commit())
        qWarning("Settings file not written: %s", qPrintable(path));
}
