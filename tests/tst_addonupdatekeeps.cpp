// Tools > "Update Add-ons" against a server on 127.0.0.1, with the shipped
// program data: the item-view templates the index lists are added or
// replaced, every other page and picture in the template folder (the
// shipped "Classic", the user's own) stays exactly as it was, nothing is
// left beside them, and the report names what was added or replaced. A page
// or picture the user changed since the program put it there is replaced
// only when the user says so.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

#include "addonrun.h"
#include "cannedserver.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "infoboxshot.h"
#include "itempane/templatemenu.h"
#include "lookup/parserbundlereader.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "seams/modaldriver.h"
#include "settings/appsettings.h"
#include "smalldisk.h"
#include "testenv.h"

namespace {

// Every file below folder with its bytes, but for the note of what the
// program put there (it changes with every page put in place).
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : fileTree(folder)) {
        if (name != CTemplateMenu::kWrittenNote)
            files.insert(name, readFile(folder + QLatin1Char('/') + name));
    }
    return files;
}

const QByteArray kGardenOne = "<html><body>%%POS0%% garden one</body></html>";
const QByteArray kGardenTwo = "<html><body>%%POS0%% garden two, with more</body></html>";

} // namespace

class TestAddOnUpdateKeeps : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    std::unique_ptr<CCannedServer> m_server;

    CVuzerized *c() const { return m_window->m_controller; }
    QString templateFolder() const { return CTemplateMenu::templateFolder(c()->m_settings); }

    // The main window as a first start leaves it (the shipped templates
    // copied into the user's folder), its add-on server the local one.
    void makeWindow()
    {
        QVERIFY(pkOpenAddOnWindow(m_window, m_server->base() + "/"));
        // The parser index names the installed bundle: only templates change.
        const scriptStruct user =
            CParserBundleReader::readFolder(c()->m_settings->userFolder + QStringLiteral("/OstrelPK"));
        QVERIFY(!user.sections.isEmpty());
        m_server->page(kPkParserIndex,
                       QStringLiteral("x[,]%1[,]%2[,]p.prb").arg(user.bundleVersion, user.bundleKind).toUtf8(),
                       "text/plain");
        // A forced run fetches the bundle again: the same one, so it stays.
        m_server->page("/qvd/desk-parsers/1/p.prb",
                       readFile(c()->m_settings->userFolder + QStringLiteral("/OstrelPK/") + user.fileName),
                       "application/octet-stream");
        m_server->requests.clear();
    }

    // The add-on server's template "Garden": its page and its picture.
    void serveGarden(const QByteArray &page, const QColor &picture)
    {
        m_server->page(kPkTemplateIndex, "Garden.html[,]leaf.png", "text/plain");
        m_server->page("/qvd/layouts/Garden.html", page);
        m_server->page("/qvd/layouts/Garden/leaf.png", CCannedServer::png(picture), "image/png");
    }

    // Tools > "Update Add-ons" with its boxes answered in turn from answers;
    // the boxes it showed (its report last).
    QList<CInfoDlgWin::sAsked> update(const QList<CInfoDlgWin::sAnswer> &answers)
    {
        CInfoDlgWin::setScriptedAnswers(answers);
        c()->m_actUpdateAddOns->trigger();
        if (!QTest::qWaitFor([this]() { return !c()->m_addOnRunning; }, pkWorkCeilingMs()))
            return {};
        return CInfoDlgWin::askedBoxes();
    }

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

    // What the index lists, and what becomes of the shipped template, the
    // user's own and the new one.
    void onlyListedPagesChange_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QStringList>("said");      // phrases of the report
        QTest::addColumn<QStringList>("changed");   // files whose bytes the run may change or add
        QTest::newRow("a new page") << "Fresh.html[,]f.png"
                                    << QStringList{"Updated:", "The item-view template Fresh (added)"}
                                    << QStringList{"Fresh.html", "Fresh/f.png"};
        QTest::newRow("the shipped page again, changed")
            << "Classic.html[,]banner.png[#]Fresh.html"
            << QStringList{"The item-view template Classic (replaced)", "The item-view template Fresh (added)"}
            << QStringList{"Classic.html", "Classic/banner.png", "Fresh.html"};
        QTest::newRow("the user's page, unchanged") << "Mine.html[,]pic.png"
                                                    << QStringList{"Nothing newer was found"} << QStringList{};
    }
    void onlyListedPagesChange()
    {
        QFETCH(QString, index);
        QFETCH(QStringList, said);
        QFETCH(QStringList, changed);
        makeWindow();
        const QString folder = templateFolder();
        // The first start put the shipped template there.
        QVERIFY(QFile::exists(folder + "Classic.html"));
        QVERIFY(QFile::exists(folder + "Classic/mark.png"));
        // The user's own template with its picture.
        const QByteArray minePage = "<html><body>%%POS0%% mine</body></html>";
        const QByteArray minePicture = CCannedServer::png(Qt::magenta);
        QVERIFY(writeFile(folder + "Mine.html", minePage));
        QVERIFY(writeFile(folder + "Mine/pic.png", minePicture));
        const QMap<QString, QByteArray> before = contents(folder);

        m_server->page(kPkTemplateIndex, index.toUtf8(), "text/plain");
        m_server->page("/qvd/layouts/Fresh.html", "<html><body>%%POS0%% fresh</body></html>");
        m_server->page("/qvd/layouts/Fresh/f.png", CCannedServer::png(Qt::green), "image/png");
        m_server->page("/qvd/layouts/Classic.html", "<html><body>%%POS0%% classic two</body></html>");
        m_server->page("/qvd/layouts/Classic/banner.png", CCannedServer::png(Qt::red), "image/png");
        m_server->page("/qvd/layouts/Mine.html", minePage);
        m_server->page("/qvd/layouts/Mine/pic.png", minePicture, "image/png");

        QString shot = QString::fromLatin1(QTest::currentDataTag());
        shot.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(',')).remove(QLatin1Char('\''));
        QString text;
        const QString failed = pkUpdateAddOnsFromMenu(c(), QStringLiteral("addons-update-keeps-%1.png").arg(shot), &text);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        for (const QString &phrase : said)
            QVERIFY2(text.contains(phrase), qPrintable(text));
        if (!changed.isEmpty())
            QVERIFY2(!text.contains("Nothing newer"), qPrintable(text));

        // Every file that was there is still there; only listed ones changed.
        const QMap<QString, QByteArray> after = contents(folder);
        for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
            QVERIFY2(after.contains(it.key()), qPrintable(it.key()));
            if (!changed.contains(it.key()))
                QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        }
        for (const QString &name : changed)
            QVERIFY2(after.contains(name) && after.value(name) != before.value(name), qPrintable(name));
        // Nothing else appeared: no temporary file, no staging folder.
        QStringList expected = before.keys() + changed;
        expected.removeDuplicates();
        expected.sort();
        QCOMPARE(after.keys(), expected);
        QStringList beside = QDir(c()->m_settings->userFolder + "/OstrelPK").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QVERIFY2(beside.filter("templatePreview").size() == 1, qPrintable(beside.join(' ')));

    }

    // A template an earlier update put in place is replaced by the next
    // one without a question while it is as that update left it. When the
    // user changed its page or its picture since, the update asks first:
    // Yes replaces both, No (and a box closed unanswered) keeps both and
    // the template is said not to be updated; the note then still does not
    // take the user's file for the update's own, so the next update asks
    // again.
    void aChangedTemplateIsReplacedOnlyOnYes_data()
    {
        QTest::addColumn<QString>("edited"); // the file the user changed, if any
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        const int closed = CInfoDlgWin::sAnswer::Closed;
        QTest::newRow("unchanged") << QString() << 0 << true;
        QTest::newRow("page changed, Yes") << "Garden.html" << 0 << true;
        QTest::newRow("page changed, No") << "Garden.html" << -1 << false;
        QTest::newRow("picture changed, Yes") << "Garden/leaf.png" << 0 << true;
        QTest::newRow("picture changed, No") << "Garden/leaf.png" << -1 << false;
        QTest::newRow("page changed, box closed") << "Garden.html" << closed << false;
    }
    void aChangedTemplateIsReplacedOnlyOnYes()
    {
        QFETCH(QString, edited);
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        makeWindow();
        const QString folder = templateFolder();
        serveGarden(kGardenOne, Qt::green);
        QList<CInfoDlgWin::sAsked> boxes = update({CInfoDlgWin::sAnswer(0)});
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains("The item-view template Garden (added)"), qPrintable(boxes.first().text));
        QCOMPARE(readFile(folder + "Garden.html"), kGardenOne);

        // The user's change: other bytes, another size.
        const QByteArray mine = edited.endsWith(".png")
                                    ? CCannedServer::png(Qt::blue, QSize(9, 7))
                                    : QByteArray("<html><body>%%POS0%% my own garden</body></html>");
        if (!edited.isEmpty())
            QVERIFY(writeFile(folder + edited, mine));
        const QMap<QString, QByteArray> before = contents(folder);

        serveGarden(kGardenTwo, Qt::red);
        boxes = update(edited.isEmpty() ? QList<CInfoDlgWin::sAnswer>{CInfoDlgWin::sAnswer(0)}
                                        : QList<CInfoDlgWin::sAnswer>{CInfoDlgWin::sAnswer(answer),
                                                                      CInfoDlgWin::sAnswer(0)});
        QVERIFY(!boxes.isEmpty());
        QString report = boxes.last().text;
        if (!edited.isEmpty()) {
            // The question names the changed file, and only that one.
            const CInfoDlgWin::sAsked &question = boxes.first();
            QCOMPARE(question.title, QStringLiteral("Update Add-ons"));
            QVERIFY2(question.text.contains("Garden") && question.text.contains(edited), qPrintable(question.text));
            const QString other = edited == "Garden.html" ? "leaf.png" : "Garden.html";
            QVERIFY2(!question.text.contains(other), qPrintable(question.text));
            QVERIFY2(question.buttons.contains("Yes") && question.buttons.contains("No"),
                     qPrintable(question.buttons.join(' ')));
            // A box closed unanswered cancels the run, which says no more.
            QCOMPARE(boxes.size(), answer == CInfoDlgWin::sAnswer::Closed ? 1 : 2);
        } else {
            QCOMPARE(boxes.size(), 1);
        }

        if (replaced) {
            QVERIFY2(report.contains("The item-view template Garden (replaced)"), qPrintable(report));
            QCOMPARE(readFile(folder + "Garden.html"), kGardenTwo);
            QCOMPARE(readFile(folder + "Garden/leaf.png"), CCannedServer::png(Qt::red));
            // What this update put there is its own: the next one replaces
            // it without a question.
            serveGarden(kGardenOne, Qt::yellow);
            boxes = update({CInfoDlgWin::sAnswer(0)});
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes.first().text.contains("Garden (replaced)"), qPrintable(boxes.first().text));
            QCOMPARE(readFile(folder + "Garden/leaf.png"), CCannedServer::png(Qt::yellow));
            return;
        }
        // Both of the template's files stay as they were.
        QCOMPARE(contents(folder), before);
        QCOMPARE(readFile(folder + edited), mine);
        if (answer != CInfoDlgWin::sAnswer::Closed) {
            QVERIFY2(report.contains("The item-view template Garden was not updated") && !report.contains("(replaced)"),
                     qPrintable(report));
        }
        // The next update asks again: the user's file never became the
        // update's own.
        boxes = update({CInfoDlgWin::sAnswer(-1), CInfoDlgWin::sAnswer(0)});
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes.first().text.contains(edited), qPrintable(boxes.first().text));
        QCOMPARE(contents(folder), before);
    }

    // With the program data as shipped: the user changed the page of the
    // template "Classic" that the first start copied; the update that lists
    // it asks in a real box, naming that page (its pictures are as shipped),
    // and No keeps it, as the report says.
    void aChangedShippedTemplateAsks()
    {
        makeWindow();
        const QString folder = templateFolder();
        const QByteArray mine = "<html><body>%%POS0%% my classic</body></html>";
        QVERIFY(writeFile(folder + "Classic.html", mine));
        const QMap<QString, QByteArray> before = contents(folder);
        m_server->page(kPkTemplateIndex, "Classic.html[,]banner.png", "text/plain");
        m_server->page("/qvd/layouts/Classic.html", "<html><body>%%POS0%% classic two</body></html>");
        m_server->page("/qvd/layouts/Classic/banner.png", CCannedServer::png(Qt::red), "image/png");

        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot question, report;
        const QString title = QStringLiteral("Update Add-ons");
        driver.act([&question](QWidget *w) { question = pkShootInfoBox(w, "addons-update-changed-question.png"); },
                   title)
            .click("No", title)
            .act([&report](QWidget *w) { report = pkShootInfoBox(w, "addons-update-changed-report.png"); }, title)
            .click("Ok", title);
        // Each box follows a part of the run's downloads: long work.
        driver.start(pkWorkCeilingMs());
        c()->m_actUpdateAddOns->trigger();
        PK_TRY_WORK_VERIFY(!c()->m_addOnRunning && driver.done());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(question.drawn && report.drawn);
        QVERIFY2(question.text.contains("Classic") && question.text.contains("Classic.html")
                     && !question.text.contains("banner.png"),
                 qPrintable(question.text));
        QVERIFY2(report.text.contains("The item-view template Classic was not updated"), qPrintable(report.text));
        QCOMPARE(contents(folder), before);
    }

    // The note is read as outside content and written only as a file of
    // its own in the folder: a note that is a link is neither read nor
    // written through (the update says it could not note its files, and the
    // next one asks), and entries that name files outside the folder are
    // dropped when the update writes the note again.
    void aCraftedNoteIsNotFollowed_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("the note is a link") << true;
        QTest::newRow("the note names files outside") << false;
    }
    void aCraftedNoteIsNotFollowed()
    {
        QFETCH(bool, link);
        makeWindow();
        const QString folder = templateFolder();
        const QString note = folder + CTemplateMenu::kWrittenNote;
        // A file outside the folder, and the note's entry for it as it is.
        const QString outside = c()->m_settings->userFolder + "/outside.html";
        QVERIFY(writeFile(outside, "outside"));
        const QFileInfo info(outside);
        const QByteArray entry = QByteArray::number(info.size()) + '\t'
                                 + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + '\t';
        const QByteArray crafted = entry + "../../outside.html\n" + entry + QFile::encodeName(outside) + "\n";
        if (link) {
            QVERIFY(QFile::remove(note));
            QVERIFY(QFile::link(outside, note));
        } else {
            QVERIFY(writeFile(note, readFile(note) + crafted));
        }

        serveGarden(kGardenOne, Qt::green);
        QList<CInfoDlgWin::sAsked> boxes = update({CInfoDlgWin::sAnswer(0)});
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains("Garden (added)"), qPrintable(boxes.first().text));
        QCOMPARE(readFile(outside), QByteArray("outside"));
        if (link) {
            QVERIFY(QFileInfo(note).isSymLink());
            QVERIFY2(boxes.first().text.contains("could not be saved"), qPrintable(boxes.first().text));
            // Unnoted, the page is not taken for the update's own.
            serveGarden(kGardenTwo, Qt::red);
            boxes = update({CInfoDlgWin::sAnswer(-1), CInfoDlgWin::sAnswer(0)});
            QCOMPARE(boxes.size(), 2);
            QVERIFY2(boxes.first().text.contains("Garden.html"), qPrintable(boxes.first().text));
            QCOMPARE(readFile(folder + "Garden.html"), kGardenOne);
        } else {
            const QByteArray written = readFile(note);
            QVERIFY2(written.contains("\tGarden.html\n") && !written.contains("outside"), written.constData());
        }
        QCOMPARE(readFile(outside), QByteArray("outside"));
    }

    // A page that does not arrive whole (a cut answer, an error page)
    // leaves the one there as it was and is named as not downloaded.
    void aBrokenPageLeavesTheOldOne_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("closeAfter");
        QTest::newRow("404") << 404 << -1;
        QTest::newRow("cut off") << 200 << 10;
    }
    void aBrokenPageLeavesTheOldOne()
    {
        QFETCH(int, status);
        QFETCH(int, closeAfter);
        makeWindow();
        const QString folder = templateFolder();
        const QMap<QString, QByteArray> before = contents(folder);
        m_server->page(kPkTemplateIndex, "Classic.html[,]banner.png", "text/plain");
        CCannedServer::Answer broken;
        broken.status = status;
        broken.body = QByteArray(400, 'x');
        broken.closeAfter = closeAfter;
        m_server->answer("/qvd/layouts/Classic.html", broken);
        m_server->page("/qvd/layouts/Classic/banner.png", CCannedServer::png(Qt::red), "image/png");
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c()->m_actUpdateAddOns->trigger();
        PK_TRY_WORK_VERIFY(!c()->m_addOnRunning);
        QCOMPARE(contents(folder), before);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        const QString text = CInfoDlgWin::askedBoxes().first().text;
        QVERIFY2(text.contains("Some item-view templates could not be downloaded."), qPrintable(text));
        QVERIFY2(!text.contains("Classic ("), qPrintable(text));
    }

    // On a disk with room for the pages but not for their pictures, no
    // template is said to be added or replaced: each page goes in only with
    // its pictures, so the shipped template keeps its old page and pictures,
    // the new one is not added, and the report says what happened.
    void nearlyFullDiskKeepsTemplatesWhole()
    {
        makeWindow();
        const QString folder = templateFolder();
        const QMap<QString, QByteArray> shipped = contents(folder);
        QVERIFY(shipped.contains("Classic.html") && shipped.contains("Classic/banner.png"));
        // The template folder on a small disk of its own, holding what it held.
        CSmallDisk disk(folder, 1024);
        PK_SMALL_DISK_OR_SKIP(disk);
        for (auto it = shipped.constBegin(); it != shipped.constEnd(); ++it)
            QVERIFY(writeFile(folder + it.key(), it.value()));
        QCOMPARE(contents(folder), shipped);

        // Pictures that do not compress, larger than the room left.
        QByteArray noise(96 * 1024, '\0');
        quint32 seed = 12345u;
        for (char &byte : noise) {
            seed = seed * 1103515245u + 12345u;
            byte = char(seed >> 16);
        }
        m_server->page(kPkTemplateIndex, "Classic.html[,]banner.png[#]Fresh.html[,]f.png", "text/plain");
        m_server->page("/qvd/layouts/Classic.html", "<html><body>%%POS0%% classic two</body></html>");
        m_server->page("/qvd/layouts/Classic/banner.png", noise, "image/png");
        m_server->page("/qvd/layouts/Fresh.html", "<html><body>%%POS0%% fresh</body></html>");
        m_server->page("/qvd/layouts/Fresh/f.png", noise, "image/png");
        QVERIFY(disk.fill(32 * 1024));

        QString text;
        const QString failed = pkUpdateAddOnsFromMenu(c(), QStringLiteral("addons-update-full-disk.png"), &text);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(!text.contains("(added)") && !text.contains("(replaced)"), qPrintable(text));
        QVERIFY2(text.contains("The item-view template Classic was not replaced: banner.png: ")
                     && text.contains("The installed one stays."),
                 qPrintable(text));
        QVERIFY2(text.contains("The item-view template Fresh was not added: f.png: "), qPrintable(text));
        QMap<QString, QByteArray> after = contents(folder);
        after.remove(".filler");
        QCOMPARE(after, shipped);
        QVERIFY(!QFileInfo::exists(folder + "Fresh"));
    }
};

PK_TEST_MAIN(TestAddOnUpdateKeeps)
#include "tst_addonupdatekeeps.moc"
