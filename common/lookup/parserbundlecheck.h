#ifndef PARSERBUNDLECHECK_H
#define PARSERBUNDLECHECK_H

#include <QString>

#include "lookup/scriptstruct.h"

// Whether a parser bundle that reads as a bundle is one the look-ups can
// use: it is installed in a runner of its own as the add and update windows
// install it, its "Init" scripts run within the script budget without an
// error, and it declares at least one source that it has a section for.
// An offered bundle is checked so before it may take the installed one's
// place.
class CParserBundleCheck
{
public:
    // Empty when the bundle is usable; otherwise why not, translated, as a
    // sentence.
    static QString problem(const scriptStruct &bundle, int budgetMs);
};

#endif // PARSERBUNDLECHECK_H
