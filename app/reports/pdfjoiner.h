#ifndef PDFJOINER_H
#define PDFJOINER_H

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QString>
#include <QVector>

// Joins PDF files that the toolkit's PDF writer made, one after the other,
// into one file with all their pages in order: each part's objects get new
// numbers, the references outside stream data follow them, and the pages
// hang from one page tree. Stream data is copied byte for byte.
//
// A part is read from its own cross-reference table and trailer, and
// whatever does not look as the writer makes it (a table pointing outside
// the file, an object that is not where the table says, a reference to an
// object the part does not have, a page count other than the one expected)
// fails the join: the caller removes the target, nothing half-joined is
// taken for a whole file.
//
// Use: open(), append() every part in page order, finish().
class CPdfJoiner
{
public:
    // Largest part read (a part holds a range of pages, a few MB).
    static constexpr qint64 kMaxPartSize = qint64(1) << 30;
    // Most objects in one part, and in the joined file.
    static constexpr int kMaxObjects = 20000000;

    CPdfJoiner() = default;
    ~CPdfJoiner();
    CPdfJoiner(const CPdfJoiner &) = delete;
    CPdfJoiner &operator=(const CPdfJoiner &) = delete;

    // Creates (or empties) the target; false when it can't be written.
    bool open(const QString &path);
    // Copies the part's pages after those appended so far; expectedPages
    // (-1: any) is how many pages the part must hold.
    bool append(const QString &partPath, int expectedPages = -1);
    // Writes the page tree, the cross-reference table and the trailer and
    // closes the file; false when anything failed on the way.
    bool finish();

    int pages() const { return m_kids.size(); }
    // What went wrong, for the log (not shown to users).
    QString error() const { return m_error; }

private:
    struct SPart;

    bool fail(const QString &why);
    bool write(const QByteArray &bytes);
    bool write(const char *data, qint64 size);
    // Copies one object of the part under its new number, references
    // rewritten by the part's map; an object not kept is only checked.
    bool copyObject(const SPart &part, int number, bool keep = true);

    QFile m_file;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_finished = false;
    QString m_error;
    // Offsets of the joined file's objects, by number (0 unused).
    QVector<qint64> m_offsets;
    QVector<int> m_kids; // the pages, in order
    int m_root = 0;      // the joined page tree's number
    int m_catalog = 0, m_info = 0;
};

#endif // PDFJOINER_H
