#ifndef PARSEDCOLLECTION_H
#define PARSEDCOLLECTION_H

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include "collection/datafile.h"
#include "collection/storage.h"

// Everything a file holds, read but not yet taken over.
struct CParsedCollection
{
    int version = 0;
    QString title;
    QString identity;
    int passwordFlag = 0;
    QString password;
    int headerValue = 0;
    QImage icon;
    int fieldCount = 0;
    QStringList statsSettings;
    QStringList cardSettings;
    QList<QByteArray> cardTemplates;
    QMap<QString, QString> properties;
    QStringList layoutStrings;
    int currentLayout = 0;
    qint8 previewImages = 1;
    QString statsVersion = QStringLiteral("0");
    QSize storedPictureSize = QSize(-1, -1); // as read, for the picture store
    QSize maxPictureSize = QSize(-1, -1);    // after the upgrades
    bool hideEmptyFields = false;
    QVector<CDataFile::sdtype> fields;
    qint8 previewQuality = 2;
    QVector<CDataFile::sentryform> pages;
    CDataFile::slinedata defaultLine;
    QVector<CDataFile::slinedata *> items; // owned until taken over
    QVector<CDataFile::sPersonInfo> persons;
    QVector<CDataFile::sFilter> filters;
    int rowHeight = 0;
    QString reservedText = QString(QLatin1String(""));
    int numberFormat = 0;
    int currencyPos = 0;
    QString currency = QString(QLatin1String(""));
    QString dateFormat;
    int sortState = 0;
    int categoryField = 0;

    // Where the file was read from, and what the thumbnail folder check
    // listed for it.
    QString folderPath;
    QString fileName;
    QString baseName;
    QString imageFolder;
    QString thumbFolder;
    QDateTime loadTime;
    CStorage::OpenScan thumbScan;

    CParsedCollection() = default;
    CParsedCollection(const CParsedCollection &) = delete;
    CParsedCollection &operator=(const CParsedCollection &) = delete;
    ~CParsedCollection() { qDeleteAll(items); }
};

#endif // PARSEDCOLLECTION_H
