#ifndef WRITTENPDF_H
#define WRITTENPDF_H

#include <QString>

// A PDF file the program has just written. The toolkit's PDF writer does not
// report failed writes: a full disk leaves a file cut short while the
// printer still says all is well. Every PDF output checks its file here
// before it calls the run a success and opens it.
class CWrittenPdf
{
public:
    // Whether the file was written to its end: its last bytes name where
    // the cross-reference table starts, and the table is there.
    static bool isComplete(const QString &path);
};

#endif // WRITTENPDF_H
