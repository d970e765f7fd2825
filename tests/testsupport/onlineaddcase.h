// What the web look-up tests share: a canned server on 127.0.0.1, parser
// bundles pointing at it, and the Add (Web) window driven for real.
#pragma once

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include <QCheckBox>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QScriptEngine>
#include <QGroupBox>
#include <QScrollArea>
#include <functional>

#include "cannedserver.h"
#include "generouslimits.h"
#include "fakeframesource.h"
#include "itemcommandsfixture.h"
#include "pictures/camscanwidget.h"
#include "pictures/capturebridge.h"
#include <QToolButton>
#include "seams/modaldriver.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/parsersettings.h"
#include "dialogs/settingsdlg.h"
#include "dialogs/settingsdlgwin.h"
#include "lookup/lookuplimits.h"
#include "lookup/parsermapping.h"
#include "lookup/script.h"
#include <QPushButton>
#include "lookupcollection.h"
#include "lookupfixture.h"
#include "collection/constructbasefile.h"
#include "online/adddlg.h"
#include "online/adddlgwin.h"
#include "online/bookupdatedlg.h"
#include "online/bookupdatedlgwin.h"
#include "settings/serviceaddresses.h"
#include "parserbundles.h"
#include "screenshot.h"
#include "testenv.h"

namespace onlineaddcase {

// The element script of the page road: one hit per link of class "hit".
const char *kWalkScript =
    "if (PTools.getWebTagName() == 'a' && PTools.getAttribute('class') == 'hit') {\n"
    "  PTools.appendToAhref(PTools.getAttribute('href', 0));\n"
    "  PTools.appendToAhreftext(PTools.getPlainText());\n"
    "  if (PTools.getAttribute('data-img', 0) != '') {\n"
    "    PTools.appendToAhrefi(PTools.getAttribute('data-img', 0));\n"
    "    PTools.appendToAhrefpx();\n"
    "  }\n"
    "}\n";

// The detail script of the page road: the title from the page's heading,
// the cover from the picture of class "cover".
const char *kDetailScript =
    "if (PTools.getWebTagName() == 'h1')\n"
    "  PTools.setTitle(PTools.getPlainText());\n"
    "if (PTools.getWebTagName() == 'img' && PTools.getAttribute('class') == 'cover')\n"
    "  PTools.getImg(PTools.getAttribute('src', 0));\n";

// The look-up site of the shipped parsers, answering like the real one: a
// search page with one hit and that book's page, its cover at {COVER}.
const char *kSiteSearch =
    "<html><body><main><ol>"
    "<li data-testid='search-result-1'><a href='/title/4711?ref=s'><img src='/covers/thumb.png'>"
    "<h2>Dune</h2></a><span data-testid='author-1'>Frank Herbert</span></li>"
    "</ol></main></body></html>";
const char *kSiteBook =
    "<html><body><main>"
    "<h1 data-testid='title'>Dune</h1>"
    "<span data-testid='author-1'>Frank Herbert</span>"
    "<span data-testid='author-2'>Herbert, Brian</span>"
    "<span data-testid='isbn'>9780000000002 0000000002</span>"
    "<span data-testid='publisher'>Chilton Books</span>"
    "<span data-testid='publication-date'>August 1965</span>"
    "<span data-testid='language'>English</span>"
    "<span data-testid='format'>Hardcover</span>"
    "<span data-testid='edition'>First edition</span>"
    "<ul data-testid='subjects'><li>Fiction</li><li>Space opera</li><li>history</li></ul>"
    "<p data-testid='summary'>A desert planet.</p>"
    "<img data-testid='cover' src='{COVER}'>"
    "</main></body></html>";

// Runs the event loop until done() holds or ms pass; for use inside handlers.
inline bool waitFor(const std::function<bool()> &done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

struct COnlineAddCase
{

    CCannedServer *m_server = nullptr;
    QTemporaryDir m_bundleDir;

    // Writes the fixture bundle with a page-road parser "Web" beside "Amazon".
    bool writeBundle(bool empty = false)
    {
        QDir(m_bundleDir.path()).removeRecursively();
        QDir().mkpath(m_bundleDir.path());
        CParserMapping::setBundleFolder(m_bundleDir.path() + "/");
        if (empty)
            return true;
        const scriptStruct fixture = pkLookupFixtureBundle(m_server->host());
        QJsonArray sections;
        for (const scrLangLevel &s : fixture.sections) {
            QStringList scripts = s.scripts;
            if (s.name == "Init")
                scripts = QStringList({"PTools.setParserList([\"Amazon\", \"Web\"]);\n"
                             "PTools.setParserLang({\"English\": \"en\", \"Deutsch\": \"de\"});\n"
                             "PTools.setParserIndex({\"Veruz\": \"books\"});\n",
                                       "PTools.setFieldsSetTmp([{name: 'Title', idName: 'title',"
                                       " type: 'TYPE_STRING'}, {name: 'Links', idName: 'links',"
                                       " type: 'TYPE_STRING'}, {name: 'Images', idName: 'images',"
                                       " type: 'TYPE_IMAGE'}]);"});
            sections.append(QJsonArray({s.name, QJsonArray::fromStringList(scripts)}));
        }
        sections.append(QJsonArray({"Web[#]English",
                                    QJsonArray({m_server->base() + "/web/search?q="})}));
        sections.append(QJsonArray({CAddDlg::pageWalkSectionKey(),
                                    QJsonArray({QString(), QString::fromLatin1(kWalkScript),
                                                QString::fromLatin1(kDetailScript)})}));
        QJsonObject spec;
        spec["sections"] = sections;
        return pkWriteParserBundle(m_bundleDir.path() + "/parser.prb", spec);
    }

    static void type(CAddDlg *dlg, const QString &title, const QString &code)
    {
        dlg->m_titleEdit->setText(title);
        dlg->m_codeEdit->setText(code);
    }
    // Auto-Add on a single shown hit with the id "B1".
    static void takeOneHit(CAddDlg *dlg)
    {
        dlg->resultLinks = QStringList({"B1"});
        dlg->m_hitList->addItem("First");
        dlg->m_hitList->setCurrentRow(0);
        dlg->OnAdd();
    }
    // Points the look-ups at the bundle the build ships, copied where the
    // program installs it, and the shipped scripts' site at the local server.
    struct ShippedBundle
    {
        QTemporaryDir dir;
        QString restore;
        ShippedBundle(const QString &restoreFolder) : restore(restoreFolder)
        {
            QFile::copy(pkTestDataFolder() + "templates/parsers/parser.prb", dir.filePath("parser.prb"));
            CParserMapping::setBundleFolder(dir.path() + "/");
        }
        ~ShippedBundle() { CParserMapping::setBundleFolder(restore); }
    };
    // The waits of a look-up that must succeed, as long as the program's
    // own: a busy machine may not turn them into failures.
    struct GenerousLimits
    {
        CLookupLimits kept = CLookupLimits::current();
        GenerousLimits()
        {
            pkGenerousLookupLimits();
        }
        ~GenerousLimits() { CLookupLimits::current() = kept; }
    };
    void serveSite(const QByteArray &cover)
    {
        m_server->page("/search", kSiteSearch);
        m_server->page("/title/4711", QByteArray(kSiteBook).replace("{COVER}", cover));
        m_server->page("/covers/thumb.png", CCannedServer::png(Qt::yellow), "image/png");
    }
    // The new item of the standard book collection as the shipped parsers
    // fill it from the site's book page.
    static void checkBook(const CDataFile *data, const CDataFile::slinedata *item, const QColor &cover)
    {
        QVERIFY(item);
        const auto text = [&](const char *id) {
            const QString *value = item->values.at(data->indexByFieldID(id)).text();
            return value ? *value : QStringLiteral("<no text>");
        };
        QCOMPARE(text("title"), QString("Dune"));
        QCOMPARE(item->values.at(data->indexByFieldID("authors")).stringList()->names,
                 QStringList({"Frank Herbert", "Herbert Brian"}));
        QCOMPARE(text("publ"), QString("Chilton Books"));
        QCOMPARE(text("date"), QString("1965"));
        QCOMPARE(text("lang"), QString("English"));
        QCOMPARE(text("format"), QString("Hardcover"));
        QCOMPARE(text("edition"), QString("First edition"));
        QCOMPARE(text("id"), QString("9780000000002"));
        QCOMPARE(text("plot"), QString("A desert planet."));
        const int subject = data->indexByFieldID("subj");
        const QVector<QString> &subjects = data->doc.fields.at(subject).values;
        // Names the field's list has are taken (in any letter case), others not.
        QCOMPARE(item->values.at(subject).categorySet()->indexes,
                 QList<int>({subjects.indexOf("Fiction"), subjects.indexOf("History")}));
        const QList<idNameImg> images = item->values.at(data->indexByFieldID("images")).imageList()->images;
        QCOMPARE(images.size(), 1);
        const QColor stored = pkCentreColour(data->storage->getImage(images.first().id));
        QVERIFY2(qAbs(stored.red() - cover.red()) < 8 && qAbs(stored.green() - cover.green()) < 8
                     && qAbs(stored.blue() - cover.blue()) < 8,
                 qPrintable(stored.name()));
    }

    // Answers the Add (Web) window that the main window opens: types the
    // terms, takes the first hit with Auto-Add once shown() holds and the
    // list is filled, and keeps the window's result.
    static void autoAddInWindow(int *result, const std::function<void(CAddDlg *)> &type,
                                const std::function<bool(CAddDlg *)> &shown, int ms)
    {
        CUiSeam::setDialogHandler([=](QDialog *dialog) {
            auto *window = qobject_cast<CAddDlgWin *>(dialog);
            if (!window)
                return false;
            window->show();
            CAddDlg *dlg = window->m_dlg;
            type(dlg);
            if (waitFor([&] { return shown(dlg) && !dlg->m_filling; }, ms)) {
                dlg->m_hitList->setCurrentRow(0);
                dlg->m_btnAdd->click();
                waitFor([dlg] { return dlg->m_result >= 0; }, ms);
            }
            *result = dlg->m_result;
            return true;
        });
    }

    static QStringList entries(CAddDlg *dlg)
    {
        QStringList out;
        for (int i = 0; i < dlg->m_hitList->count(); ++i)
            out << dlg->m_hitList->item(i)->text();
        return out;
    }


    // The set-up and tear-down every test program of this family runs.
    void startCase()
    {
        m_server = new CCannedServer;
        m_server->page("/img/red.png", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/img/blue.png", CCannedServer::png(Qt::blue), "image/png");
        m_server->page("/img/text.png", "not a picture", "text/plain");
        m_server->page("/xml/search", m_server->fixtureText("lookup-replies/search.xml"), "text/xml");
        m_server->page("/xml/ISBN", m_server->fixtureText("lookup-replies/search.xml"), "text/xml");
        m_server->page("/xml/ASIN", m_server->fixtureText("lookup-replies/detail.xml"), "text/xml");
        const QByteArray base = m_server->base().toLatin1();
        m_server->page("/web/search",
                       "<html><body><a class='hit' href='/i/1' data-img='" + base + "/img/red.png'>One</a>"
                       "<a class='hit' href='/i/2?ref=list' data-img='" + base + "/img/missing.png'>Two\\</a>"
                       "<a class='hit' href='/i/3'>Three</a>"
                       "</body></html>");
        m_server->page("/i/1", "<html><body><h1>One in detail</h1><img class='cover' src='" + base
                                   + "/img/red.png'></body></html>");
        m_server->page("/i/2", "<html><body><h1>Two in detail</h1></body></html>");
        QVERIFY(writeBundle());
    }

    void endCase()
    {
        CParserMapping::setBundleFolder(QString());
        delete m_server;
    }

    void startEach()
    {
        CLookupLimits::current() = CLookupLimits();
        pkGenerousLookupLimits();
        m_server->onRequest = nullptr;
    }
};

} // namespace onlineaddcase
