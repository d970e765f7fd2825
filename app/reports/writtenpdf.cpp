// The check that a written PDF file is whole, shared by every PDF output.
#include "reports/writtenpdf.h"

#include <QFile>

bool CWrittenPdf::isComplete(const QString &path)
{
    // The last bytes name where the cross-reference table starts; a file cut
    // short by a full disk has no such end, or it points past the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
        return false;
    file.seek(file.size() - 64);
    const QByteArray tail = file.read(64);
    const int mark = tail.lastIndexOf("startxref");
    if (mark < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool ok = false;
    const qint64 offset = tail.mid(mark + 9).replace("%%EOF", "").trimmed().toLongLong(&ok);
    if (!ok || offset <= 0 || offset >= file.size() || !file.seek(offset))
        return false;
    return file.read(4) == "xref";
}
