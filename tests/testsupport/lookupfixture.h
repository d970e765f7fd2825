#ifndef LOOKUPFIXTURE_H
#define LOOKUPFIXTURE_H

#include <QString>

#include "lookup/scriptstruct.h"

// The fixture parser bundle of tests/fixtures/lookup ("Section-N.js" is
// script N of the section), with "{HOST}" replaced by host. It is written by
// the independent generator (fixtures/gen_prb.py) and read back by the
// program's own reader; the empty record when that fails.
scriptStruct pkLookupFixtureBundle(const QString &host);

#endif // LOOKUPFIXTURE_H
