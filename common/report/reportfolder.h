#ifndef REPORTFOLDER_H
#define REPORTFOLDER_H

#include <QImage>
#include <QString>
#include <QStringList>

class CReportPE;
class CReportReader;
class QDataStream;

// The report files of a collection's companion folder: listing them by
// their head, the next free "reportN.pkr" name, copying a file in and
// writing a report document safely.
class CReportFolder
{
public:
    // What a report file's head tells about it.
    struct SHead
    {
        QString name;
        QImage preview; // may be null
    };

    // True when path is a report file this program can read: the exact
    // 27-byte marker, a version up to the current one, then the name and
    // preview. Reads nothing beyond the head.
    static bool readHead(const QString &path, SHead &head);
    // The same from a stream at the start of a report document (a card
    // template's bytes); the stream's version must be set.
    static bool readHead(QDataStream &in, SHead &head);

    // Reads the length field and the 27-byte marker of a report file: true
    // when every marker byte, the terminating zero included, is as written.
    static bool readMarker(CReportReader &reader);
    static void writeMarker(QDataStream &out);
    // The newest stored version this program reads and writes.
    enum { kVersion = 262 };

    // The "*.pkr" files of folder (plain files only, no links), as listed.
    static QStringList reportFiles(const QString &folder);

    // prefix + N + ".pkr" ("reportN.pkr" by default) with the smallest N
    // from 1 whose name is free in folder; empty when every number up to the
    // limit is taken.
    static QString nextFreeName(const QString &folder,
                                const QString &prefix = QStringLiteral("report"));
    // Highest number tried (999999; tests make it small).
    static void setNumberLimit(int limit);
    static int numberLimit();

    // Copies source into folder under the next free name without
    // overwriting anything; the new path, or empty on failure.
    static QString copyIn(const QString &source, const QString &folder);

    // Writes doc to path through path + ".000": the document, the stream
    // and the close are checked before the target is touched, then the new
    // file replaces the old one in one rename. On failure the old file is
    // kept as it was, the ".000" is gone and false is returned.
    static bool saveReport(CReportPE *doc, const QString &path);
};

#endif // REPORTFOLDER_H
