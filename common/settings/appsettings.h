#ifndef APPSETTINGS_H
#define APPSETTINGS_H

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QDataStream;
class CAppStyle;
class CTranslate;

// The per-user settings of the whole program. One instance lives for the whole
// run; every window reads and writes the public members in place. The settings
// file "qvdset.cfg" lies in userFolder.
class CAppSettings : public QObject
{
    Q_OBJECT
public:
    explicit CAppSettings(QObject *parent = nullptr);
    ~CAppSettings() override;

    // Page margins in millimetres.
    double marginLeft;
    double marginRight;
    double marginTop;
    double marginBottom;
    // No settings file was found at this start.
    bool firstStart;
    // Automatic backups kept per collection; 0 = off.
    int backupsKept;
    // Ends with "/" after loading.
    QString backupFolder;
    int windowX;
    int windowY;
    // -5 means maximised.
    int windowWidth;
    int windowHeight;
    int paneLayout;
    int outerSplitSizes[2];
    int innerSplitSizes[2];
    bool savePosition;
    bool hideDatabasePath;
    int runMarker;
    // Minutes; 0 = off.
    int autoSaveMinutes;
    // 0 never, 1 every day, 2 once a week, 3 once a month.
    int updateInterval;
    // Display name of the chosen language; empty = English.
    QString language;
    QStringList knownCollections;
    QDateTime lastUpdateCheck;
    QStringList reservedStrings;
    QList<QByteArray> reservedBlobs;
    QByteArray reservedBytes;
    // Last folder per file-dialog role ("openImage", ...).
    QMap<QString, QString> lastFolders;
    // 1 normal, 1.5 large, 2 big.
    double textScale;
    // File dropped on a text field: 0 ask, 1 copy, 2 link.
    qint8 dropFileMode;
    // Cloud account credentials: user data, never logged or shown.
    QString cloudToken;
    QString cloudTokenSecret;
    CAppStyle *style;
    CTranslate *translate;
    // Program data folder, ends with "/".
    QString dataFolder;
    QString templatesFolder;
    QString imagesFolder;
    // Per-user data folder, without a trailing "/".
    QString userFolder;
    QStringList languageNames;
    QStringList languageFiles;
    QString reservedText;
    // A settings file that did not read cleanly is kept aside at loading,
    // before anything can write over it: the copy's path (empty when the
    // file read cleanly), for the window to tell the user once.
    QString damagedSettingsCopy;
    // The damaged file could not be kept aside: it is not written over.
    bool keepSettingsFile = false;

    void loadSettings();
    void saveSettings();
    void loadLangsList();
    // Adds the collection files found in a folder ("X.qvd/X.qvd" first, then
    // "X.qvd") that exist and are not known yet; does not save.
    void findDatabases(QString folder);
    void addDatabase(QString path, bool save);
    void removeDatabase(QString path);

    // The user's Documents folder + "/Ostrel Pellinor Kavest Docs/"; the
    // argument is not used.
    static QString getDefaultDocFolder(QString);

    // Text scrambler of the collection password (see appsettings-scramble.cpp).
    static bool eString(QString &text, const QString &key);
    static bool dString(QString &text, const QString &key);
    static void prepareStr(unsigned char *buffer, int length, const unsigned char *key,
                           int keyLength);

    // userFolder + "/qvdset.cfg".
    QString settingsFilePath() const;

private:
    // The values the settings file holds, as on a first start.
    void setDefaults();
    // Takes every record that reads whole, in order; false when the stream
    // did not read cleanly (the members from the damaged record on keep
    // their values).
    bool readSettingsStream(QDataStream &in, QStringList &collections);
    // Copies the settings file to "qvdset.cfg.damaged" (mode 0600, an
    // earlier copy replaced).
    void keepDamagedSettingsFile(const QString &path);

    Q_DISABLE_COPY(CAppSettings)
};

#endif // APPSETTINGS_H
