#ifndef QDROPBOXFILEINFO_H
#define QDROPBOXFILEINFO_H

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The metadata of one cloud path as the service describes it: the path, a
// folder flag, the modification time and, for a folder, its entries.
class QDropboxFileInfo
{
public:
    QDropboxFileInfo() = default;
    // From the JSON text of a metadata answer; not valid when it is no
    // JSON object with a "path".
    static QDropboxFileInfo fromJson(const QByteArray &json);

    bool isValid() const { return m_valid; }
    void clear() { *this = QDropboxFileInfo(); }
    QString path() const { return m_path; }
    bool isDir() const { return m_isDir; }
    QDateTime modified() const { return m_modified; }
    qint64 bytes() const { return m_bytes; }
    QList<QDropboxFileInfo> contents() const { return m_contents; }

private:
    static QDropboxFileInfo fromObject(const class QJsonObject &object);

    bool m_valid = false;
    QString m_path;
    bool m_isDir = false;
    QDateTime m_modified;
    qint64 m_bytes = 0;
    QList<QDropboxFileInfo> m_contents;
};

#endif // QDROPBOXFILEINFO_H
