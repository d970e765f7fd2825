#ifndef ADDONRUNSTATE_H
#define ADDONRUNSTATE_H

#include <QList>
#include <QString>

class CDownload;
class QNetworkAccessManager;

// What an add-on run (parser bundle and item templates) keeps while its
// chained requests go on. The controller holds it as a base, so the add-on
// commands and the tests reach it by its member names.
struct CAddOnRunState
{
    // The stages of an add-on run: which reply the add-on network access
    // waits for.
    enum AddOnStage { AddOnIdle, AddOnParserIndex, AddOnBundle, AddOnTemplateIndex, AddOnTemplates };

    QNetworkAccessManager *m_addOnNam = nullptr;
    // The chained add-on request in flight.
    CDownload *m_addOnDownload = nullptr;
    QList<QString> m_installedTemplates;
    QList<QString> m_parserQueue;
    bool m_addOnCancelled = false;
    bool m_forcedAddOnUpdate = false;
    AddOnStage m_addOnStage = AddOnIdle;
    // The share of the run done so far, as the progress window shows it.
    double m_addOnProgressValue = 0.0;
    // From the start of a run until it ends, fails or is cancelled.
    bool m_addOnRunning = false;
    // Why the offered parser bundle was refused though it read as a newer
    // bundle (empty otherwise), for the report of "Update Add-ons".
    QString m_bundleRefusal;
};

#endif // ADDONRUNSTATE_H
