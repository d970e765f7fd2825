// Opening and saving a collection through the controller: the safe save and
// its failures, the open road with files it must refuse, the view state read
// back from the property map, static ids, and the save questions of open and
// exit.
#include <QDialog>
#include <QAction>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

#include "settings/appsettings.h"
#include "collectionfiles.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "collection/storage.h"
#include "infoboxshot.h"
#include "seams/modaldriver.h"
#include "smalldisk.h"
#include "testenv.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

namespace {
// String keys to string values, in the shape of doc.properties. A test plants view state such as
// filterId=2 in a file with it, then opens the file to see what the controller makes of it.
typedef QMap<QString, QString> Props;

// A collection with a String field "title", an Authors field "authors", a
// Tags field "tags", two saved filters and items named "Item 1" ...
void buildCollection(CDataFile *data, int items, const Props &props = Props())
{
    // The order here fixes the field positions the tests count on: title is 0, authors is 1, tags
    // is 2. So a stored search field of 3 is the first one beyond the fields, and values[0] of an
    // item is its title.
    const struct {
        int type;
        const char *id;
    } fields[] = {{CDataFile::DT_STRING, "title"},
                  {CDataFile::DT_AUTHORS, "authors"},
                  {CDataFile::DT_TAGS, "tags"}};
    for (const auto &f : fields) {
        CDataFile::sdtype field;
        field.type = f.type;
        field.fieldId = QString::fromLatin1(f.id);
        field.title = field.fieldId;
        data->doc.fields.append(field);
    }
    // The fields have to be there before the items, because the next loop writes to the value at
    // position 0 of each item.
    addItems(*data, items);
    for (int i = 0; i < items; ++i)
        *data->doc.items[i]->values[0].text() = QStringLiteral("Item %1").arg(i + 1);
    // With two saved filters the stored ids 2 and 3 are accepted and 4 is one too many. The rows
    // of malformedViewState_data() change meaning if filters are added or removed here.
    for (const char *name : {"first", "second"}) {
        CDataFile::sFilter filter;
        filter.name = QString::fromLatin1(name);
        data->doc.filters.append(filter);
    }
    data->doc.title = QStringLiteral("Veruz");
    data->doc.identity = QStringLiteral("00c0ffee");
    data->doc.properties = props;
}

// Writes a collection file as the program does (without touching pictures).
void writeCollection(const QString &path, int items, const Props &props = Props(),
                     const std::function<void(CDataFile *)> &change = nullptr)
{
    CDataFile data(nullptr, nullptr, false);
    buildCollection(&data, items, props);
    // The change runs after the build and before the save, so it can override what
    // buildCollection() set, such as the row height, the category field or one item's static id.
    if (change)
        change(&data);
    // A failed QVERIFY in a helper returns from the helper alone: the test is marked as failed,
    // but the lines after the call still run.
    QVERIFY(saveCollection(data, path));
}

// Missing parent folders are made first, so a test can name a path such as b.qvd/b.qvd in an empty
// folder. Opening with WriteOnly truncates, so earlier content is replaced whole. The file is
// closed when the function returns, and a read right after the call sees the bytes.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray sha256(const QString &path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
}

// The bytes of a valid collection file with another format version.
QByteArray withVersion(QByteArray bytes, qint32 version)
{
    // The file starts with a 32-bit length and a marker of that many bytes, and the version comes
    // right after them. With a marker of 10 bytes the version stands at offset 4 + 10 = 14 and
    // takes bytes 14 to 17.
    QDataStream in(bytes);
    quint32 markerLength = 0;
    in >> markerLength;
    const int at = 4 + int(markerLength);
    // The number is written by QDataStream in the same byte order as it is read, and a qint32
    // takes exactly 4 bytes. The array keeps its length, and what follows the version stays where
    // it was.
    QByteArray number;
    QDataStream out(&number, QIODevice::WriteOnly);
    out << version;
    bytes.replace(at, 4, number);
    return bytes;
}

// Titles in the order of the items, read from the value at position 0. That value must have a
// text, as the String field of buildCollection() has.
QStringList itemTitles(const CDataFile *data)
{
    QStringList titles;
    for (const CDataFile::slinedata *item : data->doc.items)
        titles << *item->values.at(0).text();
    return titles;
}

// These texts are compared with askedTexts(), which puts the kind of the box before its message.
// The status line shows the same failure without that prefix, as "Can't save DB!". This constant
// must stay above the next one, which is built from it at start-up.
const QString kCantSave = QStringLiteral("Error: Can't save DB!");
// The same, for a collection whose folder is a plain file.
const QString kCantSaveNoFolder = kCantSave + QStringLiteral("\r\nThe folder does not exist.");
// Expected both for a path where nothing exists and for a path that is a folder. A file that can
// be read but is refused has a message of its own.
const QString kCantOpen = QStringLiteral("Error: Can't open file!");
}

// Each test, and each data row of a test, gets a new window and a new temporary folder from
// init(). A test puts a collection on disk with writeCollection() and opens it, or builds one in
// memory with newCollection(), then runs a command of the controller. Message boxes are answered
// from a script set before the command, and askedTexts() tells afterwards which ones came up. The
// checks then compare the files on disk, the controller's state and the status line.
class TestOpenSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Looked up through the window at each call, because init() makes a new window for each data
    // row. A pointer kept from an earlier row would dangle.
    CVuzerized *c() const { return m_window->m_controller; }
    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }

    void makeWindow()
    {
        m_window.reset(new PK);
        // The timers are stopped so that nothing they start on their own falls between the steps
        // of a test. The startup timer may be null, hence the check.
        if (c()->m_startupTimer)
            c()->m_startupTimer->stop();
        // The tests read the first status message right after a command, so the widget's own timer
        // must not run in between.
        c()->m_statusWidget->m_timer->stop();
    }

    // Opens the collection file at relative path through the open command.
    bool open(const QString &relative)
    {
        // The open command takes its target from the data file itself, so the name and the folder
        // are set before the call.
        const QFileInfo info(path(relative));
        c()->m_dataFile->fileName = info.fileName();
        c()->m_dataFile->folder = info.absolutePath();
        c()->OnOpenDoc(true);
        // Success is judged by what the controller left in place: after a refused file the former
        // name and folder are back, so the comparison fails. If the refused file is the open
        // collection's own, both names are equal and the result is true all the same. Such a test
        // must look at the message instead.
        return c()->m_dataFile->fileName == info.fileName()
               && c()->m_dataFile->folder == info.absolutePath();
    }

    // Makes the controller's collection without a file: name and folder set.
    void newCollection(const QString &relative, int items)
    {
        // The fields, filters and items are appended to what the data file holds, so this belongs
        // at the start of a test, while the new window's collection is still empty.
        buildCollection(c()->m_dataFile, items);
        const QFileInfo info(path(relative));
        c()->m_dataFile->fileName = info.fileName();
        c()->m_dataFile->folder = info.absolutePath();
        c()->m_dataFile->OnChectDBToUStaticID();
        // The content was put in directly, so the mark for unsaved changes is set by hand. The
        // save tests check that a successful save clears it, and the open and exit tests need it
        // to be asked about saving.
        c()->m_localRes->modified = true;
        c()->updateControlStatus(false);
    }

private slots:
    void init()
    {
        // While a script is set, message boxes are answered from it. A test that expects a box
        // sets its own answers just before the command; one that wants the real window calls
        // clearScript() first.
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        // The program's own choosers (open, create, backups) are answered
        // as closed, so no window waits for a click.
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        // Removed before the window is made and again in cleanup(), so settings left by an earlier
        // test cannot reach this one.
        QFile::remove(PK::settingsFilePath());
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        makeWindow();
    }
    void cleanup()
    {
        // The window goes first, while the folder, the scripted answers and the dialog handler are
        // still there for whatever it does on its way out. The members' own destruction would take
        // the folder before the window.
        m_window.reset();
        m_dir.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    // ---- Safe save ----

    void safeSave_data()
    {
        // The setup column picks the state of the disk that safeSave() prepares before the save
        // under test. An empty message means that no box may come up.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("message");
        QTest::newRow("first save") << "first" << true << "";
        QTest::newRow("second save keeps the first as .000") << "second" << true << "";
        QTest::newRow("plain file in place of the folder")
            << "plain file folder" << false << kCantSave + QStringLiteral("\r\nThe folder does not exist.");
        // Saved without keeping the previous version, which the status line
        // says with the path.
        QTest::newRow("folder at the .000 name") << "folder at 000" << true << "";
        QTest::newRow("newer version on disk") << "newer on disk" << false
            << "Error: This collection database was written by a newer version of the program!";
        QTest::newRow("other file on disk") << "other on disk" << false
            << "Error: Can't save DB!\r\nThe collection file on disk can no longer be read:\r\n"
               "This file is not a collection database!\r\n"
               "Would you like to save the collection under another name?";
        QTest::newRow("link at the .tmp name") << "tmp link" << true << "";
    }
    void safeSave()
    {
        QFETCH(QString, setup);
        QFETCH(bool, saved);
        QFETCH(QString, message);
        CVuzerized *ctl = c();
        // In the row "plain file folder" the collection's folder would be the path "file", where a
        // plain file is written below, so the folder cannot be made. The other rows use
        // c.qvd/c.qvd, with the pictures in c.qvd/c.
        const QString folder = setup == QLatin1String("plain file folder") ? QStringLiteral("file")
                                                                            : QStringLiteral("c.qvd");
        newCollection(folder + QStringLiteral("/c.qvd"), 2);
        const QString file = path(folder + QStringLiteral("/c.qvd"));

        // An orphan picture no version of the collection names: a save
        // leaves it for its week; a save that fails removes nothing.
        const QString orphan = path(folder + QStringLiteral("/c/img0000abcd.jpg"));
        // The bytes of the collection file ahead of the save under test. After a refused save they
        // must still be in the file; after a second save they must be in the .000 file.
        QByteArray before;
        if (setup == QLatin1String("plain file folder")) {
            writeBytes(path("file"), "not a folder");
        } else if (setup == QLatin1String("first")) {
            writeBytes(orphan, "jpg");
        } else if (setup == QLatin1String("second")) {
            // The first save makes the file that the second one has to keep as .000. The title is
            // changed past the program's own editing, so the mark is set by hand; otherwise the
            // check that the save clears it would prove nothing.
            QVERIFY(ctl->saveDocument(false));
            before = readFile(file);
            *ctl->m_doc->items.at(0)->values[0].text() = QStringLiteral("Changed");
            ctl->m_localRes->modified = true;
            writeBytes(orphan, "jpg");
        } else if (setup == QLatin1String("folder at 000")) {
            QVERIFY(ctl->saveDocument(false));
            // A folder at the backup's name is an obstacle that the previous version cannot
            // replace. The save is still expected to succeed, just without a backup.
            before = readFile(file);
            QVERIFY(QDir().mkpath(file + QStringLiteral(".000")));
            writeBytes(orphan, "jpg");
            ctl->m_localRes->modified = true;
        } else if (setup == QLatin1String("newer on disk")) {
            QVERIFY(ctl->saveDocument(false));
            // A whole, valid file that differs from the saved one in its version alone, so the
            // refusal can come from nothing but the version.
            before = withVersion(readFile(file), 536);
            writeBytes(file, before);
            writeBytes(orphan, "jpg");
            ctl->m_localRes->modified = true;
        } else if (setup == QLatin1String("other on disk")) {
            // Nothing is saved first in this row: the controller meets a foreign file at the path
            // of a collection that it has not written yet.
            before = "my own notes, not a collection";
            writeBytes(file, before);
            writeBytes(orphan, "jpg");
        } else if (setup == QLatin1String("tmp link")) {
            writeBytes(path("elsewhere"), "keep");
            // The folder must exist before the link can be made in it. The link has the name of
            // the save's temporary file and leads to "elsewhere", whose content would change if
            // the save wrote through it.
            QDir().mkpath(path(folder));
            QVERIFY(QFile::link(path("elsewhere"), file + QStringLiteral(".tmp")));
        }
        // A successful save adds view state such as Geometry and StyleID to the properties. The
        // copy shows that a save into a missing folder takes such additions back.
        const Props propsBefore = ctl->m_doc->properties;
        // One answer is enough, as no row shows more than one box. In the row "other on disk" the
        // box is a question and 0 means yes, but init() scripted no path for the new name, so the
        // save still ends as not done.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});

        QCOMPARE(ctl->saveDocument(false), saved);

        // The whole list is compared, so a second box or an unexpected one fails the row too.
        QCOMPARE(askedTexts(), message.isEmpty() ? QStringList() : QStringList(message));
        QCOMPARE(ctl->m_localRes->modified, !saved);
        if (saved) {
            // The file reads back as the collection.
            CDataFile::sDBFile header;
            // The file is read from disk by a separate preview call rather than through the
            // controller, which shows that the written bytes are a readable collection of two
            // items.
            QVERIFY(CDataFile::loadDBPreview(file, header, QString()));
            QCOMPARE(header.itemCount, 2);
            // The save's own temporary file must be gone. The one entry allowed is the link
            // planted by the test, which the save did not make.
            QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList({QStringLiteral("*.tmp")}),
                     setup == QLatin1String("tmp link") ? QStringList({"c.qvd.tmp"}) : QStringList());
            // A picture no file names is not removed at the save: it waits
            // its week.
            if (setup != QLatin1String("plain file folder") && setup != QLatin1String("tmp link"))
                QVERIFY(QFileInfo::exists(orphan));
            QVERIFY(ctl->m_doc->properties.contains(QStringLiteral("Geometry")));
            QVERIFY(ctl->m_doc->properties.contains(QStringLiteral("StyleID")));
            QCOMPARE(ctl->m_loadedFileName, QStringLiteral("c.qvd"));
        }
        // There was no earlier version to keep, so a .000 file must not appear.
        if (setup == QLatin1String("first"))
            QVERIFY(!QFileInfo::exists(file + QStringLiteral(".000")));
        if (setup == QLatin1String("second"))
            QCOMPARE(readFile(file + QStringLiteral(".000")), before);
        if (setup == QLatin1String("folder at 000")) {
            QVERIFY(QFileInfo(file + QStringLiteral(".000")).isDir());
            // The Save command's end tells what the save met.
            ctl->m_localRes->modified = true;
            // This is a further save, this time through the action, since saveDocument() above was
            // called without the command around it. The newest message is the first in the list,
            // and it must name the path of the backup that could not be made.
            ctl->m_actSave->trigger();
            QVERIFY(!ctl->m_localRes->modified);
            QVERIFY2(ctl->m_statusWidget->m_messages.first().text.contains(file + QStringLiteral(".000")),
                     qPrintable(ctl->m_statusWidget->m_messages.first().text));
        }
        if (setup == QLatin1String("tmp link")) {
            // Never written through, and left alone: this save did not make it.
            QCOMPARE(readFile(path("elsewhere")), QByteArray("keep"));
            QVERIFY(QFileInfo(file + QStringLiteral(".tmp")).isSymLink());
        }
        // The row with the plain file has no collection file to compare, so its "before" is empty
        // and it is checked separately below.
        if (!saved && !before.isEmpty()) {
            QCOMPARE(readFile(file), before);
            QVERIFY(QFileInfo::exists(orphan));
        }
        // Besides the content of the plain file, the listing of the whole temporary folder is
        // compared, so a folder or a partial file left by the failed attempt would show.
        if (setup == QLatin1String("plain file folder")) {
            QCOMPARE(readFile(path("file")), QByteArray("not a folder"));
            QCOMPARE(ctl->m_doc->properties, propsBefore);
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                     QStringList({"file"}));
        }
        // The name patterns include one with a leading dot, which a listing leaves out unless
        // QDir::Hidden is given.
        if (setup == QLatin1String("folder at 000")) {
            // The failed save leaves no temporary file; the changes stay in
            // memory, marked.
            QCOMPARE(QDir(QFileInfo(file).absolutePath())
                         .entryList({QStringLiteral("*.tmp"), QStringLiteral("*.part"), QStringLiteral(".*.pkpart")},
                                    QDir::Files | QDir::Hidden | QDir::System),
                     QStringList());
            QVERIFY(QFileInfo(file + QStringLiteral(".000")).isDir());
        }
    }

    // A full device: the old file stays whole and the changes stay marked.
    void fullDevice()
    {
#ifdef Q_OS_LINUX
        const QString mountPoint = path("small");
        QVERIFY(QDir().mkpath(mountPoint));
        // Mounting needs rights that a normal user does not have, so the test is skipped there
        // instead of failing.
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("mounting a small file system is not permitted here");
        // QVERIFY and QCOMPARE leave the function at once on a failure, so the unmounting sits in
        // a destructor. It runs before cleanup() removes the temporary folder, and MNT_DETACH lets
        // it work even if a file on the mount is still open.
        struct sUnmount
        {
            QByteArray point;
            ~sUnmount() { ::umount2(point.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(mountPoint)};

        CVuzerized *ctl = c();
        newCollection(QStringLiteral("small/c.qvd/c.qvd"), 3);
        const QString file = mountPoint + QStringLiteral("/c.qvd/c.qvd");
        // This save needs free space, so it comes before the filling. Its result is the old file
        // that must survive.
        QVERIFY(ctl->saveDocument(false));
        const QByteArray before = readFile(file);
        const QString orphan = mountPoint + QStringLiteral("/c.qvd/c/img0000beef.jpg");
        writeBytes(orphan, "jpg");

        // Fill the device to the last block.
        {
            QFile filler(mountPoint + QStringLiteral("/filler"));
            // Unbuffered, so each write gets the answer of the file system at once. At 4096 bytes
            // a block, 256k hold at most 64 blocks, and the loop ends at the first write that is
            // short or fails.
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const QByteArray block(4096, 'f');
            while (filler.write(block) == block.size()) {
            }
        }
        // Far more than fits.
        for (int i = 0; i < 400; ++i) {
            CDataFile::slinedata *item = new CDataFile::slinedata;
            // The item gets its values here. The next line writes to values[0] and needs them in
            // place.
            ctl->m_dataFile->construcDataLine(item);
            *item->values[0].text() = QString(500, QLatin1Char('x'));
            ctl->m_doc->items.append(item);
        }
        ctl->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});

        QVERIFY(!ctl->saveDocument(false));
        QCOMPARE(askedTexts(), QStringList(kCantSave + QStringLiteral("\r\nThere is no room left on the disk.")));
        QVERIFY(ctl->m_localRes->modified);
        QCOMPARE(readFile(file), before);
        // The first save had no earlier version to keep, so a .000 file could come only from the
        // failed save having moved the good file aside.
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".000")));
        QVERIFY(QFileInfo::exists(orphan));
#else
        QSKIP("needs Linux");
#endif
    }

    // The flag picks one of two ways to fail, and the text is the second line that the box must
    // show for it.
    void saveFailureSaysWhy_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("why");
        QTest::newRow("a folder that cannot be written") << true << "The folder cannot be written.";
        QTest::newRow("a full disk") << false << "There is no room left on the disk.";
    }
    // The Save command into a folder that cannot be written (a new
    // collection: a file of the folder open for writing, as the lock of an
    // open one is, keeps the disk from turning read-only), or onto a full
    // disk: the message keeps its text and says why on a second line; the
    // status line says it failed, the file stays as it was (or missing) and
    // the changes stay marked.
    void saveFailureSaysWhy()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, why);
        CSmallDisk disk(path(QStringLiteral("small")), 256);
        PK_SMALL_DISK_OR_SKIP(disk);
        newCollection(QStringLiteral("small/c.qvd"), 3);
        // The read-only row saves nothing beforehand, so there is no collection file before or
        // after. The full row needs its first save while there is room, and only then is the
        // collection made larger and the disk filled.
        if (readOnly) {
            QVERIFY(disk.setReadOnly(true));
        } else {
            QVERIFY(c()->saveDocument(false));
            // Far more than the disk would take.
            for (int i = 0; i < 400; ++i) {
                CDataFile::slinedata *item = new CDataFile::slinedata;
                c()->m_dataFile->construcDataLine(item);
                *item->values[0].text() = QString(500, QLatin1Char('x'));
                c()->m_doc->items.append(item);
            }
            // Set again because the save above cleared it and the new items were appended
            // directly.
            c()->m_localRes->modified = true;
            QVERIFY(disk.fill());
        }
        const QByteArray before = readFile(path(QStringLiteral("small/c.qvd")));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});

        c()->m_actSave->trigger();
        QCOMPARE(askedTexts(), QStringList(kCantSave + QStringLiteral("\r\n") + why));
        QCOMPARE(c()->m_statusWidget->m_messages.first().text, QStringLiteral("Can't save DB!"));
        QVERIFY(c()->m_localRes->modified);
        QCOMPARE(readFile(path(QStringLiteral("small/c.qvd"))), before);
        // The file exists in the full row, from the save made before the filling, and is missing
        // in the read-only row, where nothing could be written.
        QCOMPARE(QFileInfo::exists(path(QStringLiteral("small/c.qvd"))), !readOnly);
    }

    // The same box as the user sees it: both lines drawn in the real window.
    void saveFailureBoxIsShown()
    {
        CSmallDisk disk(path(QStringLiteral("small")), 256);
        PK_SMALL_DISK_OR_SKIP(disk);
        newCollection(QStringLiteral("small/c.qvd"), 3);
        QVERIFY(disk.setReadOnly(true));
        // Without a script the box opens as a real window. The driver is set up before the action
        // is triggered, because the modal box holds up the trigger() call until it is closed.
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        pkShootNextInfoBox(driver, &box, QStringLiteral("Error"), QStringLiteral("save-failure-reason.png"),
                           pkWorkCeilingMs());
        c()->m_actSave->trigger();
        // Checked before the picture and the text, so that a box that did not come as expected is
        // reported with the driver's own words.
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.contains(QStringLiteral("Can't save DB!"))
                     && box.text.contains(QStringLiteral("The folder cannot be written.")),
                 qPrintable(box.text));
        QVERIFY(c()->m_localRes->modified);
    }

    // The Save command reports the outcome in the status line.
    void saveCommandStatus_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("saved") << true;
        QTest::newRow("failed") << false;
    }
    void saveCommandStatus()
    {
        QFETCH(bool, writable);
        // A plain file where the collection's folder should be makes the save fail without special
        // rights or a mounted disk.
        if (!writable)
            writeBytes(path("file"), "x");
        newCollection(writable ? QStringLiteral("c.qvd") : QStringLiteral("file/c.qvd"), 1);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c()->m_actSave->trigger();
        QCOMPARE(c()->m_statusWidget->m_messages.first().text,
                 writable ? QStringLiteral("Saving database...done") : QStringLiteral("Can't save DB!"));
        QCOMPARE(QFileInfo::exists(path("c.qvd")), writable);
    }

    // ---- Opening ----

    void openReadsTheCollection()
    {
        writeCollection(path("a.qvd/a.qvd"), 3);
        QVERIFY(open(QStringLiteral("a.qvd/a.qvd")));
        CVuzerized *ctl = c();
        QCOMPARE(itemTitles(ctl->m_dataFile), QStringList({"Item 1", "Item 2", "Item 3"}));
        QCOMPARE(ctl->m_loadedFileName, QStringLiteral("a.qvd"));
        // The guard that is set while a collection is being opened must be released, and the
        // auto-save timer must run from here on.
        QVERIFY(!ctl->m_busy);
        QVERIFY(ctl->m_autoSaveTimer->isActive());
        QCOMPARE(ctl->m_localRes->currentItem, -1);
        QVERIFY(askedTexts().isEmpty());
        QCOMPARE(ctl->m_statusWidget->m_messages.first().text, QStringLiteral("Loading database...done"));
        // A fresh collection gets the controller's quick-search settings.
        QCOMPARE(ctl->m_doc->properties.value(QStringLiteral("fastSearchParam.fieldid")),
                 QStringLiteral("0"));
        // The value 3 is also what the search falls back to when the stored one cannot be used, as
        // malformedViewState() shows.
        QCOMPARE(ctl->m_doc->properties.value(QStringLiteral("fastSearchParam.op")), QStringLiteral("3"));
        // Every key the open command reads is there for the next save.
        for (const char *key : {"StyleID", "Geometry", "dataViewer", "details", "filterId",
                                "lastFilterId", "tagFilterEna", "filterEnaAndVal"})
            QVERIFY2(ctl->m_doc->properties.contains(QString::fromLatin1(key)), key);
        // Pictures belong to a folder beside the file, named like it without its ending:
        // a.qvd/a.qvd has them in a.qvd/a/.
        QVERIFY(ctl->m_dataFile->storage->settings.imageFolder.endsWith(QLatin1String("/a.qvd/a/")));
    }

    // Files the program cannot read leave the open collection exactly as it
    // was, and no later save writes over them.
    void refusedFilesStayUntouched_data()
    {
        // The kind column says what is put at the path before the open command meets it; an empty
        // file counts as no collection rather than as a damaged one.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("sameFile"); // the open collection's own file went bad
        QTest::addColumn<QString>("message");
        const QString other = QStringLiteral("Error: This file is not a collection database!");
        const QString newer = QStringLiteral(
            "Error: This collection database was written by a newer version of the program!");
        const QString damaged = QStringLiteral("Error: The collection database is damaged!");
        QTest::newRow("not a collection") << "other" << false << other;
        QTest::newRow("version 536") << "newer" << false << newer;
        QTest::newRow("cut short") << "damaged" << false << damaged;
        QTest::newRow("empty file") << "empty" << false << other;
        QTest::newRow("missing") << "missing" << false << kCantOpen;
        QTest::newRow("a folder") << "folder" << false << kCantOpen;
        QTest::newRow("own file, not a collection") << "other" << true << other;
        QTest::newRow("own file, version 536") << "newer" << true << newer;
    }
    void refusedFilesStayUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(bool, sameFile);
        QFETCH(QString, message);
        CVuzerized *ctl = c();
        writeCollection(path("a.qvd/a.qvd"), 2);
        QVERIFY(open(QStringLiteral("a.qvd/a.qvd")));
        // Gives the auto-save tick below something to save, and lets the test see that a refused
        // open does not clear the mark.
        ctl->m_localRes->modified = true;
        const QString bad = sameFile ? path("a.qvd/a.qvd") : path("b.qvd/b.qvd");

        QByteArray bytes;
        // The first 200 bytes keep the start of the file, so it is still recognised as a
        // collection and reported as damaged. The bytes of "other" fail at the start and get a
        // different message. For "empty" the array stays as it is.
        if (kind == QLatin1String("other"))
            bytes = "PK\x03\x04 certainly not a collection";
        else if (kind == QLatin1String("newer"))
            bytes = withVersion(readFile(path("a.qvd/a.qvd")), 536);
        else if (kind == QLatin1String("damaged"))
            bytes = readFile(path("a.qvd/a.qvd")).left(200);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(bad));
        else if (kind != QLatin1String("missing"))
            writeBytes(bad, bytes);
        // Taken after the bad content is in place and before the open. For a row with its own file
        // gone bad, both digests are of the same file.
        const QByteArray hash = sha256(bad);
        const QByteArray ownHash = sha256(path("a.qvd/a.qvd"));

        // Two boxes at most: the refusal, then the refused auto-save.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        QVERIFY(!open(sameFile ? QStringLiteral("a.qvd/a.qvd") : QStringLiteral("b.qvd/b.qvd"))
                || sameFile);
        // Read before the tick, so the first entry is the refusal itself. With value(0) a missing
        // box gives an empty text and a plain mismatch instead of a failed index.
        QCOMPARE(askedTexts().value(0), message);
        // The collection stays as it was.
        QCOMPARE(ctl->m_dataFile->fileName, QStringLiteral("a.qvd"));
        QCOMPARE(ctl->m_dataFile->folder, QFileInfo(path("a.qvd")).absoluteFilePath());
        QCOMPARE(itemTitles(ctl->m_dataFile), QStringList({"Item 1", "Item 2"}));
        QVERIFY(ctl->m_localRes->modified);
        QVERIFY(!ctl->m_busy);

        // An auto-save tick: never over the refused file.
        QMetaObject::invokeMethod(ctl->m_autoSaveTimer, "timeout");
        QCOMPARE(sha256(bad), hash);
        if (kind == QLatin1String("folder"))
            QVERIFY(QFileInfo(bad).isDir());
        // If the open collection's own file went bad, the tick must refuse to save, make no backup
        // and leave the changes marked. Otherwise the tick saves a.qvd, whose bytes then differ
        // because opening added view state to its properties.
        if (sameFile) {
            QVERIFY(!QFileInfo::exists(bad + QStringLiteral(".000")));
            QVERIFY(ctl->m_localRes->modified);
        } else {
            // The open collection itself was saved.
            QVERIFY(sha256(path("a.qvd/a.qvd")) != ownHash);
            QVERIFY(!ctl->m_localRes->modified);
        }
    }

    void missingFileGivesCantOpen()
    {
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QVERIFY(!open(QStringLiteral("nowhere.qvd")));
        QCOMPARE(askedTexts(), QStringList(kCantOpen));
        // No collection was open before, so going back to the former state means an empty document
        // with no name and no folder.
        QVERIFY(c()->m_dataFile->isDocEmpty());
        QVERIFY(c()->m_dataFile->fileName.isEmpty());
        QVERIFY(c()->m_dataFile->folder.isEmpty());
    }

    // Values of the property map are used only when they name what exists.
    void malformedViewState_data()
    {
        QTest::addColumn<QStringList>("properties"); // key=value
        QTest::addColumn<int>("activeFilter");
        QTest::addColumn<int>("lastFilter");
        QTest::addColumn<int>("searchField");
        QTest::addColumn<QStringList>("searchIds");
        QTest::addColumn<int>("searchOp");
        // The two saved filters answer to 2 and 3 here, and field 1 and operator 9 are in range,
        // so the four values come through unchanged.
        QTest::newRow("valid")
            << QStringList({"filterId=2", "lastFilterId=3", "fastSearchParam.fieldid=1",
                            "fastSearchParam.op=9"})
            << 2 << 3 << 1 << QStringList() << 9;
        // Filter 4 is beyond the two saved ones and 99999999999 does not fit an int, so both
        // become 0. Field 2 is the last field and operator 10 is still accepted.
        QTest::newRow("filters beyond the saved ones")
            << QStringList({"filterId=4", "lastFilterId=99999999999", "fastSearchParam.fieldid=2",
                            "fastSearchParam.op=10"})
            << 0 << 0 << 2 << QStringList() << 10;
        QTest::newRow("negative numbers are none")
            << QStringList({"filterId=-2", "lastFilterId=-1", "fastSearchParam.fieldid=-7",
                            "fastSearchParam.op=-3"})
            << 0 << 0 << 0 << QStringList() << 3;
        // Spaces around a number are tolerated, so " 1 " is read as 1. Text that is not a whole
        // number gives 0 for a filter or a field and 3 for the operator, even "3.5".
        QTest::newRow("not numbers")
            << QStringList({"filterId=two", "lastFilterId= 1 ", "fastSearchParam.fieldid=x1",
                            "fastSearchParam.op=3.5"})
            << 0 << 1 << 0 << QStringList() << 3;
        // A position past the end is brought to the last field, 3 to 2, while a negative one goes
        // to 0. Operator 0 is out of range and becomes 3.
        QTest::newRow("field position beyond the fields")
            << QStringList({"fastSearchParam.fieldid=3", "fastSearchParam.op=0"})
            << 0 << 0 << 2 << QStringList() << 3;
        // A list of field IDs is split at "[,]". The unknown ID and the empty entry fall out, and
        // "tags" is there once although it is written twice in different case. The numeric field
        // position is then 0.
        QTest::newRow("unknown field IDs dropped")
            << QStringList({"fastSearchParam.fieldid=title[,]nosuch[,][,]TAGS[,]tags",
                            "fastSearchParam.op=4"})
            << 0 << 0 << 0 << QStringList({"title", "tags"}) << 4;
        QTest::newRow("no known field ID")
            << QStringList({"fastSearchParam.fieldid=[,]", "fastSearchParam.op=11"})
            << 0 << 0 << 0 << QStringList() << 3;
        // The key lastFilterId is missing here, and that alone makes the otherwise valid
        // filterId=2 count as none.
        QTest::newRow("filter without its partner")
            << QStringList({"filterId=2", "fastSearchParam.fieldid=1", "fastSearchParam.op=1"})
            << 0 << 0 << 1 << QStringList() << 1;
    }
    void malformedViewState()
    {
        QFETCH(QStringList, properties);
        QFETCH(int, activeFilter);
        QFETCH(int, lastFilter);
        QFETCH(int, searchField);
        QFETCH(QStringList, searchIds);
        QFETCH(int, searchOp);
        Props props;
        // Split at the first equals sign, with the rest kept as it is: "lastFilterId= 1 " gives
        // the value " 1 " with its spaces, which the row "not numbers" depends on.
        for (const QString &entry : properties) {
            const int eq = entry.indexOf(QLatin1Char('='));
            props.insert(entry.left(eq), entry.mid(eq + 1));
        }
        writeCollection(path("v.qvd"), 1, props);
        QVERIFY(open(QStringLiteral("v.qvd")));
        CVuzerized *ctl = c();
        QCOMPARE(ctl->m_localRes->activeFilter, activeFilter);
        QCOMPARE(ctl->m_localRes->lastFilter, lastFilter);
        QCOMPARE(ctl->m_searchCondition.field, searchField);
        QCOMPARE(ctl->m_searchCondition.texts, searchIds);
        QCOMPARE(ctl->m_searchCondition.op, searchOp);
        QVERIFY(askedTexts().isEmpty());
    }

    void storedNumbersAreBrought_data()
    {
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("categoryIndex");
        QTest::addColumn<QString>("geometry");
        QTest::addColumn<int>("expectedRowHeight");
        QTest::addColumn<int>("expectedCategory");
        // Row heights are brought into the range 22 to 176: 64 stays, 10 becomes 22, and 200 and
        // 0x1ff become 176. The geometry texts hold a negative number, a word, a missing fourth
        // part and a number too large for an int; none of them may give a negative pane size.
        QTest::newRow("in range") << 64 << 0 << "200#600#500#300" << 64 << 0;
        QTest::newRow("low row height, negative category") << 10 << -5 << "-5#x#20#30" << 22 << 0;
        QTest::newRow("high row height, category beyond") << 200 << 7 << "1#2#3" << 176 << 0;
        QTest::newRow("only the low byte") << 0x1ff << 1 << "9999999999#1#1#1" << 176 << 0;
    }
    void storedNumbersAreBrought()
    {
        QFETCH(int, rowHeight);
        QFETCH(int, categoryIndex);
        QFETCH(QString, geometry);
        QFETCH(int, expectedRowHeight);
        QFETCH(int, expectedCategory);
        writeCollection(path("v.qvd"), 1, {{QStringLiteral("Geometry"), geometry}},
                        [rowHeight, categoryIndex](CDataFile *data) {
                            data->doc.rowHeight = rowHeight;
                            data->doc.categoryField = categoryIndex;
                        });
        // The splitters have real sizes once the window is laid out on the screen, so it is shown
        // before the open applies the stored geometry.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), kPkEventCeilingMs));
        QVERIFY(open(QStringLiteral("v.qvd")));
        CVuzerized *ctl = c();
        QCOMPARE(ctl->m_rowHeight, expectedRowHeight);
        // One grouping field (tags): every stored index means its entry.
        QCOMPARE(ctl->m_doc->categoryField, expectedCategory);
        for (int size : ctl->m_outerSplitter->sizes() + ctl->m_innerSplitter->sizes())
            QVERIFY(size >= 0);
    }

    void tagFilterState()
    {
        // The parts between "#" belong to the fields in order. In each part "[|]" divides the
        // switch from the values and "[,]" divides the values, so the second part turns the
        // authors filter on with Ann and Bob. The count of parts must match the fields: three
        // here, but two in the second file below.
        writeCollection(path("t.qvd"), 1,
                        {{QStringLiteral("tagFilterEna"), QStringLiteral("true")},
                         {QStringLiteral("filterEnaAndVal"),
                          QStringLiteral("false[|]#true[|]Ann[,]Bob#true[|]Red")}});
        QVERIFY(open(QStringLiteral("t.qvd")));
        const CDataFile::sdoc *doc = c()->m_doc;
        QVERIFY(doc->tagFilterOn);
        QVERIFY(!doc->fields.at(0).tagFilterOn);
        QVERIFY(doc->fields.at(1).tagFilterOn);
        QCOMPARE(doc->fields.at(1).tagFilterValues, QStringList({"Ann", "Bob"}));
        QCOMPARE(doc->fields.at(2).tagFilterValues, QStringList({"Red"}));

        // A state for another number of fields restores the switch only.
        writeCollection(path("u.qvd"), 1,
                        {{QStringLiteral("tagFilterEna"), QStringLiteral("true")},
                         {QStringLiteral("filterEnaAndVal"), QStringLiteral("true[|]A#true[|]B")}});
        QVERIFY(open(QStringLiteral("u.qvd")));
        QVERIFY(c()->m_doc->tagFilterOn);
        for (const CDataFile::sdtype &field : c()->m_doc->fields)
            QVERIFY(!field.tagFilterOn && field.tagFilterValues.isEmpty());
    }

    // Ids given at opening are saved, so they stay the same from one opening
    // to the next.
    void staticIdsAreKept()
    {
        // One item brings an id and the other three have none. Opening must fill in the missing
        // ones and leave the given one alone.
        writeCollection(path("s.qvd"), 4, Props(), [](CDataFile *data) {
            data->doc.items[1]->staticId = 1234567;
        });
        QVERIFY(open(QStringLiteral("s.qvd")));
        CVuzerized *ctl = c();
        QList<qint64> ids;
        for (const CDataFile::slinedata *item : ctl->m_doc->items)
            ids << item->staticId;
        QVERIFY(!ids.contains(0));
        QCOMPARE(ids.at(1), qint64(1234567));
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 4);
        // Newly given ids are changes to the collection. Unless they were saved, the next opening
        // would have to give them again.
        QVERIFY(ctl->m_localRes->modified);

        QVERIFY(ctl->OnSaveDoc());
        QVERIFY(open(QStringLiteral("s.qvd")));
        QList<qint64> again;
        for (const CDataFile::slinedata *item : ctl->m_doc->items)
            again << item->staticId;
        QCOMPARE(again, ids);
        // The second opening found an id on each item, so it had nothing to give and leaves the
        // collection unmarked.
        QVERIFY(!ctl->m_localRes->modified);
    }

    // Without a chooser answer nothing changes, and the guard is released.
    void cancelledChooser()
    {
        writeCollection(path("a.qvd"), 2);
        QVERIFY(open(QStringLiteral("a.qvd")));
        CVuzerized *ctl = c();
        // Opening may have marked the collection because items were given static ids. The mark is
        // cleared so that the command goes to the chooser without a question about saving.
        ctl->m_localRes->modified = false;
        // Stopped beforehand, so that finding the timer active below shows that the cancelled
        // command started it again.
        ctl->stopTmr();
        ctl->OnOpenDoc(false);
        QCOMPARE(ctl->m_dataFile->fileName, QStringLiteral("a.qvd"));
        QCOMPARE(itemTitles(ctl->m_dataFile), QStringList({"Item 1", "Item 2"}));
        QVERIFY(!ctl->m_busy);
        QVERIFY(ctl->m_autoSaveTimer->isActive());
        QCOMPARE(ctl->m_categoryField, -2);
        QVERIFY(!ctl->m_settings->firstStart);
    }

    void openAsksToSave_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QStringList>("boxes");
        // An answer of -1 is no and 0 is yes. A failed save adds a second box, which is why the
        // test scripts two answers.
        QTest::newRow("no") << -1 << true << QStringList({"Warning: Would you like to save changes?"});
        QTest::newRow("yes") << 0 << true << QStringList({"Warning: Would you like to save changes?"});
        QTest::newRow("yes, save fails") << 0 << false
            << QStringList({"Warning: Would you like to save changes?", kCantSaveNoFolder});
    }
    void openAsksToSave()
    {
        QFETCH(int, answer);
        QFETCH(bool, writable);
        QFETCH(QStringList, boxes);
        if (!writable)
            writeBytes(path("file"), "x");
        newCollection(writable ? QStringLiteral("n.qvd") : QStringLiteral("file/n.qvd"), 1);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer), CInfoDlgWin::sAnswer(0)});
        // With false the command asks about the changes and then shows the chooser, which the
        // handler of init() closes. No other collection replaces this one, so after "no" the
        // changes are still in memory and still marked.
        c()->OnOpenDoc(false);
        QCOMPARE(askedTexts(), boxes);
        QCOMPARE(QFileInfo::exists(path("n.qvd")), answer == 0 && writable);
        QCOMPARE(c()->m_localRes->modified, !(answer == 0 && writable));
        QVERIFY(!c()->m_busy);
    }

    // A desktop request for another collection: opened after the question.
    void openRequestOpensTheFile()
    {
        writeCollection(path("a.qvd"), 1);
        writeCollection(path("b.qvd"), 3);
        QVERIFY(open(QStringLiteral("a.qvd")));
        c()->m_localRes->modified = true;
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        c()->listenUPDParam(path("b.qvd"));
        QCOMPARE(askedTexts(), QStringList({"Warning: Would you like to save changes?"}));
        // The .000 file shows that the answer yes really saved a.qvd before b.qvd took its place:
        // the version first written to disk was kept as the backup.
        QVERIFY(QFileInfo::exists(path("a.qvd.000")));
        QCOMPARE(c()->m_dataFile->fileName, QStringLiteral("b.qvd"));
        QCOMPARE(c()->m_doc->items.size(), 3);
    }

    // Exit after a failed save stays: the changes would be lost.
    void exitKeepsRunningWhenTheSaveFails()
    {
        writeBytes(path("file"), "x");
        newCollection(QStringLiteral("file/e.qvd"), 1);
        // The first answer says yes to saving, the second closes the box about the failure.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        QVERIFY(!c()->OnExit());
        QCOMPARE(askedTexts(), QStringList({"Warning: Save changes?", kCantSaveNoFolder}));
        QVERIFY(c()->m_localRes->modified);
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated .moc file is included after the full
// class definition.
PK_TEST_MAIN(TestOpenSave)
#include "tst_opensave.moc"
