#ifndef SHIPPEDSAMPLE_H
#define SHIPPEDSAMPLE_H

#include <QString>

class CVuzerized;

// Copies the shipped sample collection "Classic Books" (file and picture
// folder) into folder and opens it through the controller's open command,
// waiting until the opening's later work is done. Returns the collection
// file's path, or an empty text when the copy failed.
QString pkOpenShippedSample(CVuzerized *controller, const QString &folder);

#endif // SHIPPEDSAMPLE_H
