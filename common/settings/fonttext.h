#ifndef FONTTEXT_H
#define FONTTEXT_H

#include <QFont>
#include <QString>

// A font's description text in the ten-field form that stored files hold.
// Newer toolkits append the style name as an eleventh field; it is dropped.
QString fontText(const QFont &font);

#endif // FONTTEXT_H
