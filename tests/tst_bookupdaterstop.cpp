// The book updater's Stop against a server on 127.0.0.1 that keeps every
// step waiting: Stop ends the step under way at once (the runner's request,
// the page load, the picture), the button says "Start" again, and Close
// closes the window then, not when the step's time runs out.

#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QComboBox>
#include <QTimer>
#include <QtTest>

#include "browse/datagrid.h"
#include "cannedserver.h"
#include "generouslimits.h"
#include "hangguard.h"
#include "lookup/lookuplimits.h"
#include "lookup/parsermapping.h"
#include "lookupcollection.h"
#include "online/bookupdatedlg.h"
#include "online/bookupdatedlgwin.h"
#include "parserbundles.h"
#include "screenshot.h"
#include "testenv.h"

namespace {

// Two books with IDs 111 and 222, a title and an ID field.
struct Books : CLookupCollection
{
    Books()
        : CLookupCollection(false)
    {
        addField(CDataFile::DT_STRING, QStringLiteral("title"), QStringLiteral("title"));
        addField(CDataFile::DT_STRING, QStringLiteral("id"), QStringLiteral("id"));
        addField(CDataFile::DT_TEXT, QStringLiteral("links"), QStringLiteral("links"));
        // The updater's table shows the listed fields.
        for (int f = 0; f < data->doc.fields.size(); ++f) {
            data->doc.fields[f].listAvailable = 1;
            data->doc.fields[f].listPos = f + 1;
            data->doc.fields[f].listWidth = 70;
        }
        for (int i = 0; i < 2; ++i) {
            auto *item = new CDataFile::slinedata;
            data->construcDataLine(item);
            data->copyDataLine(data->doc.defaultLine, item);
            *item->values[0].text() = QStringLiteral("Old %1").arg(i + 1);
            *item->values[1].text() = QString::number(111 * (i + 1));
            data->doc.items.append(item);
        }
        data->genLocalData();
    }
    QString title(int i) const { return *data->doc.items.at(i)->values[0].text(); }
};

} // namespace

class TestBookUpdaterStop : public QObject
{
    Q_OBJECT

    CCannedServer *m_server = nullptr;
    QTemporaryDir m_bundleDir;

    bool writeBundle()
    {
        const QString host = m_server->base();
        QJsonArray sections;
        auto add = [&sections](const QString &name, const QStringList &scripts) {
            sections.append(pkBundleSection(name, scripts));
        };
        add("Init", {"PTools.setParserList([\"Amazon\", \"Goodreads\"]);\n"
                     "PTools.setParserLang({\"English\": \"en\"});\n"
                     "PTools.setParserIndex({\"Veruz\": \"books\"});\n",
                     "PTools.setFieldsSetTmp([{name: 'Title', idName: 'title', type: 'TYPE_STRING'}]);"});
        add("Amazon", {QString(), QString(), "PTools.setRequestAmazonCommon(\"" + host + "/isbn/\" + PTools.itemId);",
                       "PTools.setParserSel([\"Title\"]);"});
        add("ParserXml", {QString(), "if (PTools.nameXml(0) === 'Title') PTools.addData('Title', PTools.currentData);"});
        add(CBookUpdateDlg::reviewSiteKey(),
            {host + "/gr/search/",
             "if (PTools.getWebTagName() == 'a') PTools.appendToAhref(PTools.getAttribute('href', 0));",
             "if (PTools.getWebTagName() == 'img') PTools.getImg(PTools.getAttribute('src', 0));\n"
             "if (PTools.getWebTagName() == 'h1') PTools.setTitle(PTools.getPlainText());"});
        return pkUseParserBundle(m_bundleDir.path(), sections);
    }

private slots:
    void initTestCase()
    {
        m_server = new CCannedServer;
        QVERIFY(writeBundle());
    }
    void cleanupTestCase()
    {
        CParserMapping::setBundleFolder(QString());
        delete m_server;
    }
    void init()
    {
        // Every step may wait as long as the test program may run, and the
        // server never answers the request it keeps waiting (its answer is
        // held), so that only a Stop can end the step.
        CLookupLimits::current() = CLookupLimits();
        pkGenerousLookupLimits();
        m_server->onRequest = nullptr;
        m_server->requests.clear();
    }

    // Each step a run waits in: the runner's request, the search page, the
    // detail page and the cover. The user presses Stop while it waits, then
    // Close, in the window the main window runs.
    void stopEndsTheStepAtOnce_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("waitsAt"); // the request the server keeps waiting
        QTest::newRow("runner request") << "Amazon" << "/isbn/111";
        QTest::newRow("search page") << "Goodreads" << "/gr/search/111";
        QTest::newRow("detail page") << "Goodreads" << "/gr/book/111";
        QTest::newRow("cover") << "Goodreads" << "/img/cover.png";
    }
    void stopEndsTheStepAtOnce()
    {
        QFETCH(QString, source);
        QFETCH(QString, waitsAt);
        const QByteArray base = m_server->base().toLatin1();
        m_server->page("/isbn/111", "<?xml version=\"1.0\"?><ItemLookupResponse><Items><Item><Title>New</Title></Item></Items></ItemLookupResponse>",
                       "text/xml");
        m_server->page("/gr/search/111", "<html><body><a href='" + base + "/gr/book/111'>B</a></body></html>");
        m_server->page("/gr/book/111", "<html><body><h1>New</h1><img src='" + base
                                           + "/img/cover.png'></body></html>");
        m_server->page("/img/cover.png", CCannedServer::png(Qt::red), "image/png");
        CCannedServer::Answer late;
        late.held = true;
        late.body = "<html></html>";
        m_server->answer(waitsAt, late);

        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0, 1}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = win.m_dlg;
        dlg->m_parserBox->setCurrentIndex(dlg->m_parserBox->findText(source));
        QCOMPARE(dlg->m_parserBox->currentText(), source);

        bool stopped = false;
        QString labelAfterStop;
        bool startEnabledAfterStop = true;
        bool closeEnabledAfterStop = false;
        // Once the request is out, the step waits for its answer: Stop is
        // pressed in the window's next turn, within that wait.
        m_server->onRequest = [&](const QString &seen) {
            if (seen != waitsAt)
                return;
            QMetaObject::invokeMethod(
                dlg,
                [&]() {
                    QCOMPARE(dlg->m_btnStart->text(), QString("Stop"));
                    stopped = true;
                    dlg->m_btnStart->click();
                    labelAfterStop = dlg->m_btnStart->text();
                    startEnabledAfterStop = dlg->m_btnStart->isEnabled();
                    closeEnabledAfterStop = dlg->m_btnClose->isEnabled();
                    pkSaveShot(&win, "bookupdater-stopped.png");
                    dlg->m_btnClose->click();
                },
                Qt::QueuedConnection);
        };
        // Posted: Start is pressed in the window's first turn, no clock.
        QTimer::singleShot(0, dlg, [dlg]() { dlg->m_btnStart->click(); });
        // A window that never closes fails the case instead of hanging it:
        // the run up to the Stop is long work.
        bool guarded = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &win, [&]() {
            guarded = true;
            win.reject();
        });
        guard.start(pkWorkCeilingMs());
        win.exec();
        guard.stop();
        m_server->onRequest = nullptr;

        QVERIFY2(stopped, qPrintable(m_server->requests.join(' ')));
        // The window closed with the Close pressed after Stop: neither the
        // step's own time nor the server's answer comes within the test.
        QVERIFY(!guarded);
        QCOMPARE(labelAfterStop, QString("Start"));
        QVERIFY(closeEnabledAfterStop);
        // While the stopped run unwinds no new one may begin.
        QVERIFY(!startEnabledAfterStop);
        QVERIFY(!win.isVisible());
        QVERIFY(!dlg->m_running);
        QVERIFY(dlg->m_btnStart->isEnabled());
        QCOMPARE(dlg->m_btnStart->text(), QString("Start"));
        // The stopped row took nothing and has no outcome; the next was not begun.
        QCOMPARE(c.title(0), QString("Old 1"));
        QCOMPARE(c.title(1), QString("Old 2"));
        QVERIFY(!dlg->rowColour(0).isValid());
        QVERIFY(!dlg->rowColour(1).isValid());
        QVERIFY(!m_server->requests.contains("/isbn/222") && !m_server->requests.contains("/gr/search/222"));
    }

    // After a Stop a new run starts from the first row and completes.
    void runAgainAfterStop()
    {
        const QByteArray xml = "<?xml version=\"1.0\"?><ItemLookupResponse><Items><Item><Title>New</Title></Item></Items></ItemLookupResponse>";
        CCannedServer::Answer late;
        late.held = true;
        late.type = "text/xml";
        late.body = xml;
        m_server->answer("/isbn/111", late);
        m_server->page("/isbn/222", xml, "text/xml");
        Books c;
        CBookUpdateDlgWin win(c.data.get(), &c.settings, {0, 1}, c.storage.get(), nullptr);
        CBookUpdateDlg *dlg = win.m_dlg;
        dlg->m_parserBox->setCurrentIndex(dlg->m_parserBox->findText("Amazon"));
        m_server->onRequest = [&](const QString &seen) {
            if (seen == "/isbn/111")
                QMetaObject::invokeMethod(dlg, [dlg]() { dlg->m_btnStart->click(); }, Qt::QueuedConnection);
        };
        {
            // Only the Stop can end the run's first step.
            CHangGuard guard(QStringLiteral("a run stopped while it waits"));
            dlg->m_btnStart->click();
        }
        m_server->onRequest = nullptr;
        QVERIFY(!dlg->m_running);
        // Now the first book answers at once: both rows are updated.
        m_server->page("/isbn/111", xml, "text/xml");
        dlg->m_btnStart->click();
        QCOMPARE(dlg->m_progress->value(), 100);
        QCOMPARE(c.title(0), QString("New"));
        QCOMPARE(c.title(1), QString("New"));
    }
};

PK_TEST_MAIN(TestBookUpdaterStop)
#include "tst_bookupdaterstop.moc"
