#ifndef HOSTILEREPORTS_H
#define HOSTILEREPORTS_H

#include <QByteArray>
#include <QString>

class CAppSettings;
class CDataFile;

// Report documents (report files and card templates share the bytes) whose
// frame outline or label font was rewritten in the stored bytes: unknown
// element types, broken element sequences, coordinates and font sizes the
// toolkit cannot take, and their sound neighbours.
//
// pkAddHostileReportRows() adds the QTest columns "damage" (QString) and
// "loads" (bool) and one row per case; pkHostileReport() builds the bytes of
// a case. The document, "Hostile", has one page of 400 x 300 units with a
// framed label of fixed caption (frame drawn, Liberation Sans 12 pt: the
// outline and font the cases rewrite) and a record field of the
// collection's first field. Cases named "sound ..." load, the others are
// damage.
void pkAddHostileReportRows();
QByteArray pkHostileReport(CDataFile *data, CAppSettings *settings, const QString &damage);

#endif // HOSTILEREPORTS_H
