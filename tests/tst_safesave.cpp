// Saves that stop half-way and files that share a picture folder, through the
// main window: a save killed at every step of its exchange leaves the old or
// the new collection; opening finds what a stopped save left; a ".000" file
// opened directly is offered for restoring; saving one file keeps the
// pictures of every other file beside it; new pictures reach the disk before
// the file that names them, and a folder that could not be synced after the
// file went into place is told as what it is.
#include <QAction>
#include <QDialog>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "collectionfiles.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "infoboxshot.h"
#include "platform/filereplace.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"
#include "platform/systemsources.h"
#include "testenv.h"

namespace {
int g_stopAt = -1;

// What the save did, in order: the files and folders it synced and the
// steps of its exchange. A sync of g_failSync fails as a disk error would.
QStringList g_events;
QString g_failSync;

bool recordSync(const QString &path, bool folder)
{
    const QString clean = QDir::cleanPath(path);
    g_events << (folder ? QStringLiteral("folder ") : QStringLiteral("file ")) + clean;
    return clean != g_failSync;
}

void recordStep(int step)
{
    g_events << QStringLiteral("step %1").arg(step);
}

QString systemMessage(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void stopAtStep(int step)
{
    if (step == g_stopAt)
        _exit(42);
}

// A collection with a title field and a picture list field; item i is titled
// titles[i] and uses the pictures pictures[i].
void buildCollection(CDataFile *data, const QStringList &titles,
                     const QList<QList<int>> &pictures = {})
{
    data->doc.fields.append(titleField());
    CDataFile::sdtype list;
    list.type = CDataFile::DT_IMAGELIST;
    list.fieldId = QStringLiteral("images");
    list.title = QStringLiteral("Images");
    data->doc.fields.append(list);
    addItems(*data, titles.size());
    for (int i = 0; i < titles.size(); ++i) {
        *data->doc.items[i]->values[0].text() = titles.at(i);
        for (int id : pictures.value(i))
            data->doc.items[i]->values[1].imageList()->images.append(
                idNameImg(id, QStringLiteral("p%1").arg(id)));
    }
    data->doc.title = QStringLiteral("Safe");
    data->doc.identity = QStringLiteral("5afe5afe");
}

void writeCollection(const QString &path, const QStringList &titles,
                     const QList<QList<int>> &pictures = {})
{
    CDataFile data(nullptr, nullptr, false);
    buildCollection(&data, titles, pictures);
    QVERIFY(saveCollection(data, path));
}

QStringList titlesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QDataStream in(&file);
    CDataFile data(nullptr, nullptr);
    if (data.load(in, QString(), QString(), nullptr) != CDataFile::kLoadOk)
        return {QStringLiteral("<damaged>")};
    QStringList titles;
    for (const CDataFile::slinedata *item : data.doc.items)
        titles << *item->values.at(0).text();
    return titles;
}

QString pictureName(int id)
{
    return QStringLiteral("img%1.jpg").arg(id, 8, 16, QLatin1Char('0'));
}
} // namespace

class TestSafeSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;

    CVuzerized *c() const { return m_window->m_controller; }
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    // Opens the file through the open command; true when it is open.
    bool open(const QString &relative)
    {
        const QFileInfo info(path(relative));
        c()->m_dataFile->fileName = info.fileName();
        c()->m_dataFile->folder = info.absolutePath();
        c()->OnOpenDoc(true);
        return c()->m_loadedFileName == c()->m_dataFile->fileName && !c()->m_dataFile->isDocEmpty();
    }

    QStringList openTitles() const
    {
        QStringList titles;
        for (const CDataFile::slinedata *item : c()->m_doc->items)
            titles << *item->values.at(0).text();
        return titles;
    }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        QFile::remove(PK::settingsFilePath());
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_window.reset(new PK);
        if (c()->m_startupTimer)
            c()->m_startupTimer->stop();
        c()->m_statusWidget->m_timer->stop();
    }
    void cleanup()
    {
        m_window.reset();
        m_dir.reset();
        duSetReplaceHook(nullptr);
        duSetSyncHook(nullptr);
        g_failSync.clear();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    void killedSaveLeavesOldOrNew_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("isNew");
        QTest::newRow("before the exchange") << 0 << false;
        QTest::newRow("previous version kept") << 1 << false;
        QTest::newRow("renamed into place") << 2 << true;
        QTest::newRow("folder synced") << 3 << true;
    }
    // The save runs in a child process that stops dead at one step of the
    // exchange; the collection then opens as the old or the new one.
    void killedSaveLeavesOldOrNew()
    {
        QFETCH(int, step);
        QFETCH(bool, isNew);
        writeCollection(path("c.qvd"), {"Old 1", "Old 2"});
        QVERIFY(open(QStringLiteral("c.qvd")));
        *c()->m_doc->items.at(0)->values[0].text() = QStringLiteral("New 1");
        c()->m_localRes->modified = true;

        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            g_stopAt = step;
            duSetReplaceHook(stopAtStep);
            c()->saveDocument(false);
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 42);

        const QStringList expected = isNew ? QStringList({"New 1", "Old 2"})
                                           : QStringList({"Old 1", "Old 2"});
        QCOMPARE(titlesIn(path("c.qvd")), expected);
        // And through the window, without a question.
        m_window.reset(new PK);
        c()->m_statusWidget->m_timer->stop();
        QVERIFY(open(QStringLiteral("c.qvd")));
        QCOMPARE(openTitles(), expected);
        QVERIFY(askedTexts().isEmpty());
    }

    void missingFileIsRestored_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("complete .tmp") << "tmp" << 0 << "c.qvd.tmp" << QStringList({"Tmp"});
        QTest::newRow(".000 only") << "000" << 0 << "c.qvd.000" << QStringList({"Previous"});
        QTest::newRow("both, .tmp newer") << "both" << 0 << "c.qvd.tmp" << QStringList({"Tmp"});
        QTest::newRow("cut .tmp, good .000") << "cut tmp" << 0 << "c.qvd.000"
                                             << QStringList({"Previous"});
        QTest::newRow("answered no") << "000" << -1 << "c.qvd.000" << QStringList();
        QTest::newRow("nothing readable") << "damaged both" << 0 << "" << QStringList();
    }
    void missingFileIsRestored()
    {
        QFETCH(QString, setup);
        QFETCH(int, answer);
        QFETCH(QString, offered);
        QFETCH(QStringList, titles);
        const QString file = path("c.qvd");
        if (setup != QLatin1String("tmp") && setup != QLatin1String("damaged both"))
            writeCollection(file + ".000", {"Previous"});
        if (setup == QLatin1String("tmp") || setup == QLatin1String("both")) {
            writeCollection(file + ".tmp", {"Tmp"});
            QFile(file + ".tmp").setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                                             QFileDevice::FileModificationTime);
        }
        if (setup == QLatin1String("cut tmp") || setup == QLatin1String("damaged both")) {
            writeCollection(file + ".tmp", {"Tmp"});
            QFile tmp(file + ".tmp");
            QVERIFY(tmp.resize(tmp.size() - 3));
        }
        if (setup == QLatin1String("damaged both"))
            writeFile(file + ".000", "not a collection");

        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer), CInfoDlgWin::sAnswer(0)});
        const bool opened = open(QStringLiteral("c.qvd"));
        QStringList boxes;
        if (!offered.isEmpty())
            boxes << QStringLiteral("Warning: The collection file is missing, but a previous "
                                    "version was found:\r\n")
                         + offered + QStringLiteral("\r\nWould you like to restore it?");
        if (titles.isEmpty())
            boxes << QStringLiteral("Error: Can't open file!");
        QCOMPARE(askedTexts(), boxes);
        QCOMPARE(opened, !titles.isEmpty());
        if (!titles.isEmpty()) {
            QCOMPARE(openTitles(), titles);
            QCOMPARE(titlesIn(file), titles);
            // A restored ".000" stays as it was; a ".tmp" became the file.
            QCOMPARE(QFileInfo::exists(file + ".tmp"), setup == QLatin1String("cut tmp"));
            if (setup != QLatin1String("tmp"))
                QCOMPARE(titlesIn(file + ".000"), QStringList({"Previous"}));
        } else {
            QVERIFY(!QFileInfo::exists(file));
        }
    }

    void previousVersionOpenedDirectly_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("restore it") << 0;
        QTest::newRow("open it as it is") << -1;
    }
    void previousVersionOpenedDirectly()
    {
        QFETCH(int, answer);
        writeCollection(path("c.qvd"), {"Current"});
        writeCollection(path("c.qvd.000"), {"Previous"});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        const QFileInfo info(path("c.qvd.000"));
        c()->m_dataFile->fileName = info.fileName();
        c()->m_dataFile->folder = info.absolutePath();
        c()->OnOpenDoc(true);
        QCOMPARE(askedTexts(),
                 QStringList({"Warning: This file is the previous version of c.qvd.\r\n"
                              "Would you like to restore it in place of that collection?"}));
        QCOMPARE(openTitles(), QStringList({"Previous"}));
        if (answer == 0) {
            QCOMPARE(c()->m_loadedFileName, QStringLiteral("c.qvd"));
            QCOMPARE(titlesIn(path("c.qvd")), QStringList({"Previous"}));
            QCOMPARE(titlesIn(path("c.qvd.000")), QStringList({"Current"}));
        } else {
            QCOMPARE(c()->m_loadedFileName, QStringLiteral("c.qvd.000"));
            QCOMPARE(titlesIn(path("c.qvd")), QStringList({"Current"}));
        }
    }

    void backupNowAsksAboutUnsavedChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("backedUp"); // empty: no backup made
        QTest::newRow("save first") << 0 << QStringList({"Changed"});
        QTest::newRow("back up the saved file") << -1 << QStringList({"Saved"});
        QTest::newRow("box closed") << int(CInfoDlgWin::sAnswer::Closed) << QStringList();
    }
    void backupNowAsksAboutUnsavedChanges()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, backedUp);
        writeCollection(path("c.qvd"), {"Saved"});
        QVERIFY(open(QStringLiteral("c.qvd")));
        *c()->m_doc->items.at(0)->values[0].text() = QStringLiteral("Changed");
        c()->m_localRes->modified = true;
        const QString folder = path("backups");
        QVERIFY(QDir().mkpath(folder));
        // The question, then the box that says where the backup went.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer), CInfoDlgWin::sAnswer(0)});
        CUiSeam::setScriptedPaths({{folder}});

        c()->m_actBackupNow->trigger();

        QCOMPARE(askedTexts().value(0), QStringLiteral("Warning: The collection has unsaved changes.\r\n"
                                                       "Would you like to save them before the backup?"));
        QCOMPARE(askedTexts().size(), backedUp.isEmpty() ? 1 : 2);
        const QStringList made = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (backedUp.isEmpty()) {
            QVERIFY(made.isEmpty());
            QVERIFY(c()->m_localRes->modified);
            return;
        }
        QCOMPARE(made.size(), 1);
        const QDir backup(folder + QLatin1Char('/') + made.first());
        const QStringList files = backup.entryList({QStringLiteral("*.qvd")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(titlesIn(backup.filePath(files.first())), backedUp);
        QCOMPARE(c()->m_localRes->modified, answer != 0);
        QStringList status;
        for (const auto &message : c()->m_statusWidget->m_messages)
            status << message.text;
        QVERIFY2(status.contains(QStringLiteral("Backing up database...done: ") + folder),
                 qPrintable(status.join(QLatin1Char('|'))));
        QCOMPARE(status.contains(QStringLiteral(
                     "The backup holds the last saved version, without the unsaved changes")),
                 answer == -1);
    }

    // The open collection's file became unreadable on disk: the save says
    // why and offers Save As, which keeps the work under a new name.
    void unreadableFileOffersSaveAs()
    {
        writeCollection(path("c.qvd"), {"Saved"});
        QVERIFY(open(QStringLiteral("c.qvd")));
        *c()->m_doc->items.at(0)->values[0].text() = QStringLiteral("Changed");
        c()->m_localRes->modified = true;
        QVERIFY(writeFile(path("c.qvd"), "overwritten by something else"));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        CUiSeam::setScriptedPaths({{path("kept/d.qvd")}});
        QVERIFY(QDir().mkpath(path("kept")));

        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(askedTexts().value(0),
                 QStringLiteral("Error: Can't save DB!\r\nThe collection file on disk can no longer "
                                "be read:\r\nThis file is not a collection database!\r\nWould you "
                                "like to save the collection under another name?"));
        QCOMPARE(readFile(path("c.qvd")), QByteArray("overwritten by something else"));
        QCOMPARE(c()->m_dataFile->fileName, QStringLiteral("d.qvd"));
        QVERIFY(!c()->m_localRes->modified);
        QCOMPARE(titlesIn(c()->m_dataFile->folder + QStringLiteral("/d.qvd")),
                 QStringList({"Changed"}));
    }

    // A picture stored since the last save reaches the disk, and so does
    // its folder's new entry, before the file that names it is renamed into
    // place (step 2 of the exchange); a save that stored nothing new syncs
    // no picture. A picture that cannot be synced fails the save, which
    // says why and changes nothing.
    void newPicturesSyncedBeforeTheFile()
    {
        writeCollection(path("c.qvd"), {"One"}, {{1}});
        QVERIFY(writeFile(path("c/") + pictureName(1), "jpg"));
        QVERIFY(open(QStringLiteral("c.qvd")));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        const idNameImg added = c()->m_storage->addImage(&image, QStringLiteral("new"));
        QVERIFY(added.id > 1);
        c()->m_doc->items.at(0)->values[1].imageList()->images.append(added);
        c()->m_localRes->modified = true;
        const QString picture = QStringLiteral("file ") + path("c/") + pictureName(added.id);
        const QString folder = QStringLiteral("folder ") + path("c");
        const QByteArray before = readFile(path("c.qvd"));
        duSetSyncHook(recordSync);
        duSetReplaceHook(recordStep);

        g_events.clear();
        g_failSync = path("c/") + pictureName(added.id);
        QVERIFY(!c()->OnSaveDoc());
        QCOMPARE(askedTexts(), QStringList(QStringLiteral("Error: Can't save DB!\r\n") + systemMessage(EIO)));
        QVERIFY(!g_events.contains(QStringLiteral("step 0")));
        QCOMPARE(readFile(path("c.qvd")), before);
        QVERIFY(c()->m_localRes->modified);

        g_events.clear();
        g_failSync.clear();
        QVERIFY(c()->OnSaveDoc());
        const int rename = g_events.indexOf(QStringLiteral("step 2"));
        QVERIFY2(g_events.indexOf(picture) >= 0 && g_events.indexOf(picture) < g_events.indexOf(folder)
                     && g_events.indexOf(folder) < rename,
                 qPrintable(g_events.join(QLatin1Char('\n'))));
        QVERIFY(titlesIn(path("c.qvd")) == QStringList({"One"}));

        g_events.clear();
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(g_events.contains(QStringLiteral("step 2")));
        QVERIFY2(!g_events.contains(picture) && !g_events.contains(folder), qPrintable(g_events.join(QLatin1Char('\n'))));
    }

    // The Save command when the new file went into place but its folder
    // could not be synced: the collection is saved (the modified flag goes,
    // the status line says done), and the user is told that the folder
    // could not be synced, and why.
    void folderNotSyncedAfterTheRename()
    {
        writeCollection(path("c.qvd"), {"Old"});
        QVERIFY(open(QStringLiteral("c.qvd")));
        *c()->m_doc->items.at(0)->values[0].text() = QStringLiteral("New");
        c()->m_localRes->modified = true;
        c()->updateControlStatus(false);
        duSetSyncHook(recordSync);
        duSetReplaceHook(recordStep);
        g_failSync = QDir::cleanPath(m_dir->path());
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        pkShootNextInfoBox(driver, &box, QStringLiteral("Warning"), QStringLiteral("save-folder-not-synced.png"),
                           pkWorkCeilingMs());

        c()->m_actSave->trigger();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(QStringLiteral("The collection is saved."))
                     && box.text.contains(QStringLiteral("Its folder could not be synced to the disk."))
                     && box.text.contains(systemMessage(EIO)),
                 qPrintable(box.text));
        QVERIFY(!c()->m_localRes->modified);
        QCOMPARE(c()->m_statusWidget->m_messages.first().text, QStringLiteral("Saving database...done"));
        QCOMPARE(titlesIn(path("c.qvd")), QStringList({"New"}));
        QCOMPARE(titlesIn(path("c.qvd.000")), QStringList({"Old"}));
        QVERIFY(g_events.contains(QStringLiteral("folder ") + g_failSync));
    }

    void cleanUpKeepsSiblingPictures_data()
    {
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("sibling");     // a file beside them, or none
        QTest::addColumn<QString>("siblingHolds"); // "text", "cut short", "picture 3"
        QTest::addColumn<bool>("picture3Stays");
        QTest::addColumn<bool>("picture4Stays");
        QTest::newRow("b.qvd.000 saved") << "b.qvd.000" << "" << "" << false << false;
        QTest::newRow("b.other.qvd saved") << "b.other.qvd" << "" << "" << false << false;
        QTest::newRow("b.qvd saved beside an unreadable b.broken.qvd")
            << "b.qvd" << "b.broken.qvd" << "text" << true << true;
        QTest::newRow("b.qvd saved beside notes in b.qvd.txt") << "b.qvd" << "b.qvd.txt" << "text" << false << false;
        QTest::newRow("b.qvd saved beside an earlier version's cut-short b.qvd.tmp")
            << "b.qvd" << "b.qvd.tmp" << "cut short" << false << false;
        QTest::newRow("b.qvd saved beside a whole b.qvd.tmp that names picture 3")
            << "b.qvd" << "b.qvd.tmp" << "picture 3" << true << false;
        QTest::newRow("b.qvd saved beside a cut-short copy b.qvd.bak")
            << "b.qvd" << "b.qvd.bak" << "cut short" << true << true;
    }
    // "b.qvd" uses pictures 1 and 2; its siblings only picture 1; the opened
    // file also names picture 3, which the collection then drops. Saving a
    // sibling keeps picture 2; picture 3 goes once no file names it (the
    // previous version kept by the first save still does), unless a file
    // beside them that is a collection (by its name, or by its first bytes)
    // names it or cannot be read; a file that is no collection, or a
    // temporary file a save never finished, changes nothing. Picture 4,
    // which no file names, goes too, unless a collection beside them cannot
    // be read. What no file names goes with a save a week after the save
    // that first found it so.
    void cleanUpKeepsSiblingPictures()
    {
        QFETCH(QString, opened);
        QFETCH(QString, sibling);
        QFETCH(QString, siblingHolds);
        QFETCH(bool, picture3Stays);
        QFETCH(bool, picture4Stays);
        writeCollection(path("b.qvd"), {"One", "Two"}, {{1}, {2}});
        writeCollection(path("b.qvd.000"), {"One"}, {{1}});
        writeCollection(path("b.other.qvd"), {"One"}, {{1}});
        if (opened == QLatin1String("b.qvd"))
            writeCollection(path(opened), {"One", "Two"}, {{1, 3}, {2}});
        else
            writeCollection(path(opened), {"One"}, {{1, 3}});
        if (siblingHolds == QLatin1String("text")) {
            QVERIFY(writeFile(path(sibling), "cut short"));
        } else if (siblingHolds == QLatin1String("picture 3")) {
            writeCollection(path(sibling), {"One"}, {{1, 3}});
        } else if (siblingHolds == QLatin1String("cut short")) {
            writeCollection(path(sibling), {"One"}, {{1, 3}});
            QVERIFY(writeFile(path(sibling), readFile(path(sibling)).left(60)));
        }
        for (int id : {1, 2, 3, 4})
            QVERIFY(writeFile(path("b/") + pictureName(id), "jpg"));

        // Opening the ".000" asks about restoring; the answer is to open it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        QVERIFY(open(opened));
        *c()->m_doc->items.at(0)->values[0].text() = QStringLiteral("Changed");
        c()->m_doc->items.at(0)->values[1].imageList()->images = {idNameImg(1, QStringLiteral("p1"))};
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFileInfo::exists(path("b/") + pictureName(3)));
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        // Unnamed pictures wait a week from the save that first found them so.
        QVERIFY(QFileInfo::exists(path("b/") + pictureName(3)));
        QVERIFY(QFileInfo::exists(path("b/") + pictureName(4)));
        CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + 8 * 24LL * 60 * 60 * 1000);
        c()->m_localRes->modified = true;
        QVERIFY(c()->OnSaveDoc());
        CSystemSources::reset();

        QVERIFY(QFileInfo::exists(path("b/") + pictureName(1)));
        QVERIFY(QFileInfo::exists(path("b/") + pictureName(2)));
        QCOMPARE(QFileInfo::exists(path("b/") + pictureName(3)), picture3Stays);
        QCOMPARE(QFileInfo::exists(path("b/") + pictureName(4)), picture4Stays);
        QCOMPARE(titlesIn(path("b.qvd")), opened == QLatin1String("b.qvd")
                                              ? QStringList({"Changed", "Two"})
                                              : QStringList({"One", "Two"}));
    }
};

PK_TEST_MAIN(TestSafeSave)
#include "tst_safesave.moc"
