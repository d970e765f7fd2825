/*
 * Turns the JSON text of a metadata answer into a tree: fromJson() accepts only a top-level
 * object, and fromObject() calls itself for each entry of "contents"; an object without a string
 * "path" yields an invalid info, which a parent leaves out of its list.
 */
#include "sync/qdropboxfileinfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// "Sat, 21 Aug 2010 22:31:20 +0000", always in English and UTC.
QDateTime parseModified(const QString &text)
{
    const QLocale c = QLocale::c();
    // The first 25 characters end with the seconds, so " +0000" is cut off; setTimeSpec() then
    // marks the clock reading as UTC without shifting it.
    QDateTime time = c.toDateTime(text.left(25), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss"));
    time.setTimeSpec(Qt::UTC);
    return time;
}

} // namespace

QDropboxFileInfo QDropboxFileInfo::fromObject(const QJsonObject &object)
{
    QDropboxFileInfo info;
    if (!object.value(QStringLiteral("path")).isString())
        return info;
    info.m_valid = true;
    info.m_path = object.value(QStringLiteral("path")).toString();
    info.m_isDir = object.value(QStringLiteral("is_dir")).toBool();
    info.m_modified = parseModified(object.value(QStringLiteral("modified")).toString());
    info.m_bytes = qint64(object.value(QStringLiteral("bytes")).toDouble());
    const QJsonArray contents = object.value(QStringLiteral("contents")).toArray();
    for (const QJsonValue &entry : contents) {
        const QDropboxFileInfo child = fromObject(entry.toObject());
        if (child.isValid())
            info.m_contents << child;
    }
    return info;
}

QDropboxFileInfo QDropboxFileInfo::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.trimmed());
    if (!document.isObject())
        return QDropboxFileInfo();
    return fromObject(document.object());
}
