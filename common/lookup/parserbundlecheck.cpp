#include "lookup/parserbundlecheck.h"

#include "lookup/script.h"
#include "settings/translate.h"

QString CParserBundleCheck::problem(const scriptStruct &bundle, int budgetMs)
{
    const QString initName = QStringLiteral("Init");
    int init = -1;
    for (int i = 0; i < bundle.sections.size() && init < 0; ++i) {
        if (bundle.sections.at(i).name == initName)
            init = i;
    }
    if (init < 0 || bundle.sections.at(init).scripts.isEmpty())
        return CTranslate::t(QStringLiteral("It has no start-up script."));

    // The light runner, as the windows use it: no collection, no page.
    Script runner;
    runner.setScriptBudget(budgetMs);
    // Installing runs "Init" script 0, which declares the sources.
    runner.setScript(bundle);
    if (runner.lastScriptFailed()) {
        return runner.lastScriptTimedOut()
                   ? CTranslate::t(QStringLiteral("Its start-up script did not end in time."))
                   : CTranslate::t(QStringLiteral("Its start-up script failed."));
    }
    // "Init" script 1 declares the field set the mapping reads.
    if (bundle.sections.at(init).scripts.size() > 1) {
        runner.callScript(init, 1);
        if (runner.lastScriptFailed()) {
            return runner.lastScriptTimedOut()
                       ? CTranslate::t(QStringLiteral("Its field-set script did not end in time."))
                       : CTranslate::t(QStringLiteral("Its field-set script failed."));
        }
    }
    // A source is usable when the bundle has its section.
    for (const QString &source : runner.getParserList()) {
        for (const scrLangLevel &section : bundle.sections) {
            if (section.name == source && source != initName)
                return QString();
        }
    }
    return CTranslate::t(QStringLiteral("It offers no source to look up."));
}
