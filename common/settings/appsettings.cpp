#include "settings/appsettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include "settings/appstyle.h"
#include "settings/translate.h"

namespace {
const char kDocFolderName[] = "/Ostrel Pellinor Kavest Docs/";

QString programDataFolder()
{
    // The executable sits in bin/ (MacOS/ inside a bundle); the data lies
    // beside that folder, in Resources/pkdata/.
    const QString exeDir = QCoreApplication::applicationDirPath();
    return QDir::cleanPath(exeDir + QStringLiteral("/..")) + QStringLiteral("/Resources/pkdata/");
}

QString perUserFolder()
{
    QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString appName = QCoreApplication::applicationName();
    // The per-application location is <user data>/<application name>; our
    // files live one level up, beside the other per-application folders.
    if (!appName.isEmpty() && location.length() > appName.length() && location.endsWith(appName))
        location.chop(appName.length() + 1);
    return location;
}
}

CAppSettings::CAppSettings(QObject *parent)
    : QObject(parent)
{
    dataFolder = programDataFolder();
    templatesFolder = dataFolder + QStringLiteral("templates/");
    imagesFolder = dataFolder + QStringLiteral("images/");
    userFolder = perUserFolder();

    hideDatabasePath = false;
    translate = new CTranslate;
    loadLangsList();

    firstStart = true;
    knownCollections.clear();
    setDefaults();
    runMarker = 2;

    lastUpdateCheck = QDateTime::currentDateTimeUtc().addYears(-1);

    findDatabases(getDefaultDocFolder(QString()));

    style = new CAppStyle(dataFolder);

    textScale = 1.0;
    dropFileMode = 0;
    marginLeft = 5.0;
    marginRight = 5.0;
    marginTop = 5.0;
    marginBottom = 5.0;
}

void CAppSettings::setDefaults()
{
    backupsKept = 0;
    backupFolder = getDefaultDocFolder(QString()) + QStringLiteral("Backup/");
    windowX = 10;
    windowY = 20;
    windowWidth = 1024;
    windowHeight = 650;
    paneLayout = 2;
    outerSplitSizes[0] = 100;
    outerSplitSizes[1] = 600;
    innerSplitSizes[0] = 300;
    innerSplitSizes[1] = 300;
    savePosition = false;
    autoSaveMinutes = 3;
    // English is the program's own language: it needs no file.
    language = QStringLiteral("English");
    updateInterval = 1;
}

CAppSettings::~CAppSettings()
{
    delete style;
    delete translate;
}

QString CAppSettings::getDefaultDocFolder(QString)
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QLatin1String(kDocFolderName);
}

QString CAppSettings::settingsFilePath() const
{
    return userFolder + QStringLiteral("/qvdset.cfg");
}

void CAppSettings::loadLangsList()
{
    const QString path = dataFolder + QStringLiteral("languages/lang.cfg");
    qDebug() << "path lang:" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    languageNames.clear();
    languageFiles.clear();
    // The program's own language comes first and loads no table.
    languageNames.append(QStringLiteral("English"));
    languageFiles.append(QString(""));
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList parts = line.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (parts.size() != 2 || parts.at(0) == QLatin1String("English"))
            continue;
        languageNames.append(parts.at(0));
        languageFiles.append(dataFolder + QStringLiteral("languages/") + parts.at(1));
    }
}

void CAppSettings::findDatabases(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    QDir dir(folder);
    const QStringList entries =
        dir.entryList(QStringList() << QStringLiteral("*.qvd"),
                      QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                      QDir::Name | QDir::IgnoreCase);
    // A collection folder holds a collection file of its own name. Only files
    // that are there join: a path guessed inside a plain file (or beside an
    // empty folder) would show as a missing collection on every start.
    const auto addFound = [this](const QString &path) {
        if (QFileInfo(path).isFile())
            addDatabase(path, false);
    };
    for (const QString &entry : entries)
        addFound(folder + entry + QLatin1Char('/') + entry);
    for (const QString &entry : entries)
        addFound(folder + entry);
}

void CAppSettings::addDatabase(QString path, bool save)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (knownCollections.contains(path, Qt::CaseSensitive))
        return;
    knownCollections.append(path);
    if (save)
        saveSettings();
}

void CAppSettings::removeDatabase(QString path)
{
    knownCollections.removeOne(path);
    saveSettings();
}
