// An offered parser bundle is tried the way the look-ups use it before it
// may replace the installed one: its "Init" scripts run within the script
// budget and declare a source it has a section for. A bundle that reads as
// a newer bundle but fails that stays out, the installed one keeps working
// (Add (Web) still offers its sources), and "Update Add-ons" says why.
// Against a server on 127.0.0.1 with the shipped bundle installed.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

#include "addonrun.h"
#include "cannedserver.h"
#include "collectionfiles.h"
#include "hangguard.h"
#include "lookup/parserbundlecheck.h"
#include "lookup/parserbundlereader.h"
#include "lookup/parsermapping.h"
#include "lookup/script.h"
#include "lookupcollection.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "online/adddlg.h"
#include "online/adddlgwin.h"
#include "parserbundles.h"
#include "settings/appsettings.h"
#include "testenv.h"

namespace {

const QString kOffered = QStringLiteral("2027.04.04");

// A bundle of the given "Init" scripts and one look-up section "Books-EN".
scriptStruct bundle(const QStringList &init, const QString &version = kOffered)
{
    scriptStruct b;
    b.bundleKind = QStringLiteral("books");
    b.bundleVersion = version;
    if (!init.isEmpty())
        b.sections.append({QStringLiteral("Init"), init});
    b.sections.append({QStringLiteral("Books-EN"), {QStringLiteral("var a = 1;")}});
    return b;
}

QByteArray bundleBytes(const scriptStruct &b)
{
    QJsonArray sections;
    for (const scrLangLevel &section : b.sections)
        sections.append(pkBundleSection(section.name, section.scripts));
    QJsonObject spec;
    spec.insert(QStringLiteral("version"), b.bundleVersion);
    spec.insert(QStringLiteral("kind"), b.bundleKind);
    spec.insert(QStringLiteral("sections"), sections);
    return pkParserBundleBytes(spec);
}

const QString kDeclares = QStringLiteral("PTools.setParserList(['Books-EN']);");

} // namespace

class TestAddOnBundleCheck : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    std::unique_ptr<CCannedServer> m_server;

    CVuzerized *c() const { return m_window->m_controller; }
    QString userBundle() const { return c()->m_settings->userFolder + QStringLiteral("/OstrelPK/parser.prb"); }

private slots:
    void init()
    {
        pkStartAddOnCase();
        m_server.reset(new CCannedServer);
    }

    void cleanup()
    {
        m_window.reset();
        m_server.reset();
        pkEndAddOnCase();
    }

    // The check alone, with a short budget for the scripts that never end.
    void bundleIsTried_data()
    {
        QTest::addColumn<QStringList>("init");
        QTest::addColumn<QString>("problem"); // empty: usable
        QTest::newRow("declares its source") << QStringList{kDeclares} << "";
        QTest::newRow("with a field set") << QStringList{kDeclares, "PTools.setFieldsSetTmp([]);"} << "";
        QTest::newRow("no start-up script") << QStringList{} << "It has no start-up script.";
        QTest::newRow("declares nothing") << QStringList{"var x = 2;"} << "It offers no source to look up.";
        QTest::newRow("declares a source it lacks")
            << QStringList{"PTools.setParserList(['Elsewhere']);"} << "It offers no source to look up.";
        QTest::newRow("declares only its start-up")
            << QStringList{"PTools.setParserList(['Init']);"} << "It offers no source to look up.";
        QTest::newRow("throws") << QStringList{kDeclares + " throw new Error('broken');"}
                                << "Its start-up script failed.";
        QTest::newRow("a syntax error") << QStringList{"PTools.setParserList(['Books-EN'"}
                                        << "Its start-up script failed.";
        QTest::newRow("never ends") << QStringList{kDeclares + " while (true) {}"}
                                    << "Its start-up script did not end in time.";
        QTest::newRow("field set throws") << QStringList{kDeclares, "undefinedThing.go();"}
                                          << "Its field-set script failed.";
        QTest::newRow("field set never ends") << QStringList{kDeclares, "for (;;) {}"}
                                              << "Its field-set script did not end in time.";
    }
    void bundleIsTried()
    {
        QFETCH(QStringList, init);
        QFETCH(QString, problem);
        {
            CHangGuard guard(QStringLiteral("trying a parser bundle"));
            QCOMPARE(CParserBundleCheck::problem(bundle(init), 300), problem);
        }
    }

    // The program's own bundle passes the same check.
    void shippedBundleIsUsable()
    {
        const scriptStruct shipped =
            CParserBundleReader::readFolder(pkTestDataFolder() + QStringLiteral("templates/parsers"));
        QVERIFY(!shipped.sections.isEmpty());
        QCOMPARE(CParserBundleCheck::problem(shipped, Script::kScriptBudgetMs), QString());
    }

    // "Update Add-ons" with a newer bundle offered: a working one is
    // installed; one whose start-up declares nothing, fails or never ends
    // stays out with its reason, and Add (Web) still offers the sources of
    // the installed bundle.
    void updateTriesTheOfferedBundle_data()
    {
        QTest::addColumn<QStringList>("init");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("installed");
        QTest::newRow("working") << QStringList{kDeclares}
                                 << "The parser bundle, version " + kOffered << true;
        QTest::newRow("declares no source") << QStringList{"var nothing = 0;"}
                                            << "It offers no source to look up." << false;
        QTest::newRow("start-up fails") << QStringList{"throw 'no';"} << "Its start-up script failed." << false;
        QTest::newRow("start-up never ends") << QStringList{kDeclares + " while (true) {}"}
                                             << "Its start-up script did not end in time." << false;
    }
    void updateTriesTheOfferedBundle()
    {
        QFETCH(QStringList, init);
        QFETCH(QString, said);
        QFETCH(bool, installed);
        QVERIFY(pkOpenAddOnWindow(m_window, m_server->base() + "/"));
        // The first start installed the shipped bundle.
        const QByteArray before = readFile(userBundle());
        const scriptStruct shipped = CParserBundleReader::readFolder(QFileInfo(userBundle()).path());
        QVERIFY(!shipped.sections.isEmpty());

        scriptStruct offered = bundle(init);
        offered.bundleKind = shipped.bundleKind;
        const QByteArray bytes = bundleBytes(offered);
        QVERIFY(!bytes.isEmpty());
        m_server->page(kPkParserIndex, QStringLiteral("x[,]%1[,]%2[,]offered.prb").arg(kOffered, shipped.bundleKind).toUtf8(),
                       "text/plain");
        m_server->page("/qvd/desk-parsers/1/offered.prb", bytes, "application/octet-stream");
        m_server->page(kPkTemplateIndex, "", "text/plain");

        const QString shot = QStringLiteral("addons-bundle-check-%1.png")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QString report;
        const QString failed = pkUpdateAddOnsFromMenu(c(), shot, &report);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(report.contains(said), qPrintable(report));

        QCOMPARE(readFile(userBundle()) == bytes, installed);
        if (!installed) {
            QCOMPARE(readFile(userBundle()), before);
            QVERIFY2(report.contains("The offered parser bundle, version " + kOffered + " was not installed:")
                         && report.contains("The installed parser bundle stays.")
                         && !report.contains("Updated:"),
                     qPrintable(report));
        }
        // Nothing is left beside the bundle.
        QCOMPARE(QDir(QFileInfo(userBundle()).path()).entryList(QStringList("*prb*"), QDir::Files | QDir::Hidden),
                 QStringList{"parser.prb"});

        // Add (Web) reads the installed bundle and offers its sources.
        CLookupCollection collection(true);
        CAddDlgWin add(collection.data.get(), &collection.settings, nullptr);
        QVERIFY(add.m_dlg->m_parserBox->count() > 0);
        if (installed)
            QCOMPARE(add.m_dlg->m_parserBox->itemText(0), QString("Books-EN"));
        else
            QVERIFY(add.m_dlg->m_parserBox->findText("Books-EN") < 0);
    }
};

PK_TEST_MAIN(TestAddOnBundleCheck)
#include "tst_addonbundlecheck.moc"
