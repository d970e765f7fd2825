#ifndef SCREENSHOT_H
#define SCREENSHOT_H

class QString;
class QWidget;

// Grabs widget (the grab must work) and, when PK_SCREENSHOT_DIR is set, saves
// the picture there under name, for a person to look at.
void pkSaveShot(QWidget *widget, const QString &name);

#endif // SCREENSHOT_H
