#ifndef ADDONRUN_H
#define ADDONRUN_H

// The main window's add-on refresh against a local server: the paths the
// program asks for, a window whose add-on server is set, the menu run with
// its report box, and the state each case starts from.

#include <QString>

#include <memory>

class CVuzerized;
class PK;

// Where the add-on server keeps the parser index and the template index.
inline const QString kPkParserIndex = QStringLiteral("/qvd/desk-parsers/1/index.php");
inline const QString kPkTemplateIndex = QStringLiteral("/qvd/layouts/index.php");

// Before each case: no scripted message boxes, every other window accepted
// unseen, no settings file.
void pkStartAddOnCase();
// After each case (the window already gone): scripts and seams off, the
// test HOME emptied so the next first start installs the shipped data again.
void pkEndAddOnCase();

// A main window whose settings point the add-on server at address (empty:
// not configured); the start-up timer is stopped and the start-up run, if
// any, has ended. False when that run did not end in time.
bool pkOpenAddOnWindow(std::unique_ptr<PK> &window, const QString &address);

// Tools > "Update Add-ons" as the user starts it: the report box is grabbed
// (saved as shot), its text put in *text, and acknowledged. Empty when all
// went so; otherwise what went wrong.
QString pkUpdateAddOnsFromMenu(CVuzerized *controller, const QString &shot, QString *text);

#endif // ADDONRUN_H
