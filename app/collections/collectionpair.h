#ifndef APP_COLLECTIONPAIR_H
#define APP_COLLECTIONPAIR_H

// The pair helper moved to the collection area, where the cloud placement
// uses it as well; this name stays for existing includes.
#include "collection/collectionpair.h"

#endif // APP_COLLECTIONPAIR_H
