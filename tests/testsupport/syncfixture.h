#ifndef SYNCFIXTURE_H
#define SYNCFIXTURE_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// Collections and packets for the cloud send and receive tests.

// "<folder>/<base>.qvd" with its companion folder "<folder>/<base>": two
// pictures, a file two folder levels down and an attached file in
// "custom-files". False when something could not be written.
bool writeSyncFixture(const QString &folder, const QString &base, const QString &title,
                      const QString &identity);
// The packet the program's writer makes of a collection file and its companion.
QByteArray packetOf(const QString &collectionFile, const QString &companion);
// A packet built field by field: magic, name, collection bytes, the count,
// then the records (name, bytes). For damaged and hostile packets.
QByteArray handMadePacket(const QString &name, const QByteArray &collection, int count,
                          const QList<QPair<QString, QByteArray>> &records);
// Relative path of every entry below folder (folders end with "/") to the
// SHA-256 of its bytes: two equal maps mean an unchanged tree.
QMap<QString, QByteArray> treeDigest(const QString &folder);
// Empty when every file below a is the same (cmp) as the one below b and the
// two trees hold the same entries; otherwise what differs.
QString compareTrees(const QString &a, const QString &b);

#endif // SYNCFIXTURE_H
