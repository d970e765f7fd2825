#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

#include <functional>

class CAppSettings;

// Loads the settings file, lets change edit the settings and saves them back,
// as a user would before starting the program.
void writeSettings(const std::function<void(CAppSettings &)> &change);

#endif // SETTINGSFILE_H
