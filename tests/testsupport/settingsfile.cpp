/*
 * Loads the settings before change edits them, then saves the result.
 */
#include "settingsfile.h"

#include "settings/appsettings.h"

void writeSettings(const std::function<void(CAppSettings &)> &change)
{
    CAppSettings settings;
    settings.loadSettings();
    change(settings);
    settings.saveSettings();
}
