#ifndef LOOKUPFIXTURE_H
#define LOOKUPFIXTURE_H

#include <QColor>
#include <QString>

#include "lookup/scriptstruct.h"

class QImage;

// The fixture parser bundle of tests/fixtures/lookup ("Section-N.js" is
// script N of the section), with "{HOST}" replaced by host. It is written by
// the independent generator (fixtures/gen_prb.py) and read back by the
// program's own reader; the empty record when that fails.
scriptStruct pkLookupFixtureBundle(const QString &host);

// The colour at the centre of a picture.
QColor pkCentreColour(const QImage &picture);

#endif // LOOKUPFIXTURE_H
