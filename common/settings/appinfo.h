#ifndef APPINFO_H
#define APPINFO_H

// Names the program is known by: the application name decides the per-user
// data location, the display name is what users read.
#define PK_APP_NAME "OstrelVeruzPellinorKavest"
#define PK_APP_DISPLAY_NAME "Ostrel Veruz Pellinor Kavest"

#endif // APPINFO_H
