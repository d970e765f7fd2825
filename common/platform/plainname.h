#ifndef PLAINNAME_H
#define PLAINNAME_H

#include <QString>

// True when name can only ever name one entry directly inside a folder: not
// empty, not "." or "..", no "/" or "\\" (a name from another system may use
// either as its separator) and no control characters (NUL ends the name for
// the system, line breaks break the lists the names end up in). Every name
// that arrives from outside or from the user and becomes a file or folder
// name is checked with this one rule.
bool isPlainFileName(const QString &name);

#endif // PLAINNAME_H
