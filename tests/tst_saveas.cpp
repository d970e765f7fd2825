// New collections, "Save as" and "Save Template" on the main window's
// controller: the folder layout of every new file, a template without items
// that leaves the open collection as it was, places that overlap the open
// collection, replacing another collection only when confirmed, a failed
// "Save as" that changes nothing, template pictures whose names are paths,
// and translating a new collection.

#include "testenv.h"

#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QImage>
#include <QLineEdit>
#include <QScopedPointer>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>

#include "settings/appsettings.h"
#include "collectionchild.h"
#include "infoboxshot.h"
#include "picturecollection.h"
#include "collection/collectionplacement.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "settings/failurereason.h"
#include "collectionfiles.h"
#include "shippedsample.h"
#include "collection/collectionlock.h"
#include "collection/collectionpaths.h"
#include "collection/picturefolderuse.h"
#include "collections/creationhost.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "platform/diskutils.h"
#include "collection/storage.h"
#include "settings/translate.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"

typedef CInfoDlgWin::sAnswer Answer;

namespace {
// A file system without locks: every lock fails with this error.
int g_noLockError = ENOLCK;
int g_noLocks(int, bool)
{
    return g_noLockError;
}

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// A collection file: a text field and a picture-list field; every item
// refers to the pictures 1 and 2.
bool writeCollection(const QString &path, const QString &title, const QString &identity, int items)
{
    CDataFile data(nullptr, nullptr, false);
    CDataFile::sdtype text;
    text.type = CDataFile::DT_STRING;
    text.fieldId = QStringLiteral("title");
    text.title = QStringLiteral("Title");
    data.doc.fields.append(text);
    CDataFile::sdtype pictures;
    pictures.type = CDataFile::DT_IMAGELIST;
    pictures.fieldId = QStringLiteral("pictures");
    pictures.title = QStringLiteral("Pictures");
    data.doc.fields.append(pictures);
    CDataFile::sdtype category;
    category.type = CDataFile::DT_CATEGORY;
    category.fieldId = QStringLiteral("stat");
    category.title = QStringLiteral("Status");
    category.values = {QStringLiteral("Read"), QStringLiteral("Unread")};
    data.doc.fields.append(category);
    data.construcDataLine(data.doc.defaultLine);
    for (int i = 0; i < items; ++i) {
        CDataFile::slinedata *item = new CDataFile::slinedata;
        data.construcDataLine(item);
        *item->values[0].text() = QStringLiteral("Item %1").arg(i);
        item->values[1].imageList()->images = {idNameImg(1, QString()), idNameImg(2, QString())};
        *item->values[2].text() = QStringLiteral("Read");
        data.doc.items.append(item);
    }
    data.doc.title = title;
    data.doc.identity = identity;
    return saveCollection(data, path);
}

bool writePicture(const QString &path, const QColor &colour, int size = 32)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(size, size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, "JPG");
}

QStringList tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << QDir(folder).relativeFilePath(it.filePath())
                       + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
    }
    entries.sort();
    return entries;
}

// The bytes of the pictures a collection file names, item by item, as read
// from its picture folder (a missing one as "missing").
QList<QByteArray> namedPictures(const QString &path)
{
    QList<QByteArray> bytes;
    CDataFile data(nullptr, nullptr, false);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return bytes;
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_4_6);
    if (data.load(stream, QString(), QString(), nullptr) != CDataFile::kLoadOk)
        return bytes;
    const QString pictures = CCollectionPaths::pictureFolder(path);
    const int field = data.indexByFieldType(CDataFile::DT_IMAGELIST);
    for (const CDataFile::slinedata *item : qAsConst(data.doc.items)) {
        const SDTImageList *list = field >= 0 ? item->values.at(field).imageList() : nullptr;
        for (const idNameImg &picture : list ? list->images : QList<idNameImg>()) {
            const QString file = CStorage::picturePathIn(pictures, picture.id);
            bytes << (QFileInfo::exists(file) ? readFile(file) : QByteArray("missing"));
        }
    }
    return bytes;
}

CDataFile::sDBFile header(const QString &path)
{
    CDataFile::sDBFile h;
    CDataFile::loadDBPreview(path, h, QString());
    return h;
}


// What must not change on the open collection when a copy is refused or fails.
struct sOpenState
{
    QString fileName, folder, identity, title, baseName, docFolder, imageFolder, thumbFolder;
    bool modified = false;
    int items = 0;
    QStringList known;

    static sOpenState of(CVuzerized *c)
    {
        sOpenState s;
        s.fileName = c->m_dataFile->fileName;
        s.folder = c->m_dataFile->folder;
        s.identity = c->m_doc->identity;
        s.title = c->m_doc->title;
        s.baseName = c->m_doc->baseName;
        s.docFolder = c->m_localRes->docFolder;
        s.imageFolder = c->m_storage->settings.imageFolder;
        s.thumbFolder = c->m_storage->settings.thumbFolder;
        s.modified = c->m_localRes->modified;
        s.items = c->m_doc->items.size();
        s.known = c->m_settings->knownCollections;
        return s;
    }
    bool operator==(const sOpenState &o) const
    {
        return fileName == o.fileName && folder == o.folder && identity == o.identity
               && title == o.title && baseName == o.baseName && docFolder == o.docFolder
               && imageFolder == o.imageFolder && thumbFolder == o.thumbFolder
               && modified == o.modified && items == o.items && known == o.known;
    }
};
} // namespace

class TestSaveAs : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    QScopedPointer<QTemporaryDir> m_dir;
    QStringList m_mounts;

    CVuzerized *c() const { return m_window->m_controller; }
    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }

    void makeWindow()
    {
        m_window.reset(new PK);
        if (c()->m_startupTimer)
            c()->m_startupTimer->stop();
    }

    // folder/veruz.qvd with two pictures, opened in the controller.
    void openCollection(const QString &folder, int items = 2)
    {
        const QString file = folder + QStringLiteral("/veruz.qvd");
        QVERIFY(writeCollection(file, QStringLiteral("Veruz"), QStringLiteral("1d"), items));
        QVERIFY(writePicture(folder + QStringLiteral("/veruz/img00000001.jpg"), Qt::red));
        QVERIFY(writePicture(folder + QStringLiteral("/veruz/img00000002.jpg"), Qt::blue));
        QVERIFY(writeFile(folder + QStringLiteral("/veruz/custom-files/notes.txt"), "notes"));
        c()->m_dataFile->fileName = QStringLiteral("veruz.qvd");
        c()->m_dataFile->folder = folder;
        c()->OnOpenDoc(true);
        QCOMPARE(c()->m_doc->title, QStringLiteral("Veruz"));
        QCOMPARE(c()->m_doc->items.size(), items);
        c()->m_settings->knownCollections = QStringList{file};
    }

    bool mountSmall(const QString &folder, int kilobytes)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData())
            != 0)
            return false;
        m_mounts << folder;
        return true;
    }

    // x/abc/abc.qvd: three items naming pictures 1 to 3, which are there.
    void writeThreePictures(const QString &target)
    {
        writePictureCollection(target, 3, 5, {{1}, {2}, {3}});
        for (int id = 1; id <= 3; ++id)
            QVERIFY(writePicture(path("x/abc/abc/") + pictureName(id), Qt::green));
    }

    // Another program (of another home) opens target anyway while the
    // window holds its lock, and stays without the lock: it holds only the
    // use of the picture folder.
    void openedAnywayElsewhere(CCollectionChild &program, const QString &target)
    {
        c()->m_dataFile->fileName = QFileInfo(target).fileName();
        c()->m_dataFile->folder = QFileInfo(target).absolutePath();
        c()->OnOpenDoc(true);
        QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
        QVERIFY(program.start(target, QString(), m_dir->path(), path("other-home")));
        QVERIFY(program.waitReady());
        program.send("no-retry");
        QCOMPARE(program.nextLine(), QByteArray("not held"));
    }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        QFile::remove(PK::settingsFilePath());
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        makeWindow();
    }
    void cleanup()
    {
        m_window.reset();
        for (const QString &mount : qAsConst(m_mounts))
            ::umount2(QFile::encodeName(mount).constData(), MNT_DETACH);
        m_mounts.clear();
        m_dir.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        QFile::remove(PK::settingsFilePath());
    }

    // ---- Save as ----

    void saveAs()
    {
        openCollection(path("c"));
        const QString identity = c()->m_doc->identity;
        const QByteArray original = readFile(path("c/veruz.qvd"));
        c()->m_localRes->modified = true;

        CUiSeam::addScriptedPath(path("x/abc"));
        c()->OnSaveCopy(false);
        const CUiSeam::sCall call = CUiSeam::calls().last();
        QCOMPARE(call.function, QStringLiteral("getSaveFileName"));
        QCOMPARE(call.caption, QStringLiteral("Save as"));
        QCOMPARE(call.filter, QStringLiteral("Veruz Pellinor Kavest Files (*.qvd)"));
        QString docs = CAppSettings::getDefaultDocFolder(QString());
        docs.chop(1);
        QCOMPARE(call.dir, docs);

        const QString copy = path("x/abc/abc.qvd");
        // The copy became the open collection: its lock file stands beside it.
        QCOMPARE(tree(path("x")), QStringList({"abc/", "abc/.pksave-lock", "abc/.~lock.abc.qvd#", "abc/abc.qvd", "abc/abc/", "abc/abc/.pknumbers", "abc/abc/.pknumbers-lock", "abc/abc/custom-files/",
                                               "abc/abc/custom-files/notes.txt",
                                               "abc/abc/img00000001.jpg", "abc/abc/img00000002.jpg"}));
        const CDataFile::sDBFile h = header(copy);
        QCOMPARE(h.title, QStringLiteral("Veruz New"));
        QCOMPARE(h.itemCount, 2);
        QVERIFY(!h.identity.isEmpty());
        QVERIFY(h.identity != identity);
        // The copy is the open collection now, saved.
        QCOMPARE(c()->m_dataFile->fileName, QStringLiteral("abc.qvd"));
        QCOMPARE(c()->m_dataFile->folder, path("x/abc"));
        QCOMPARE(c()->m_doc->identity, h.identity);
        QCOMPARE(c()->m_doc->title, QStringLiteral("Veruz New"));
        QCOMPARE(c()->m_storage->settings.imageFolder, path("x/abc/abc/"));
        QVERIFY(!c()->m_localRes->modified);
        QVERIFY(c()->m_settings->knownCollections.contains(copy));
        // The original stays as it was.
        QCOMPARE(readFile(path("c/veruz.qvd")), original);
        QVERIFY(QFile::exists(path("c/veruz/img00000001.jpg")));
        // The next save goes to the copy, and its pictures are found there.
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(header(copy).title, QStringLiteral("Veruz New"));
        QVERIFY(QFile::exists(path("x/abc/abc/img00000001.jpg")));
        QCOMPARE(readFile(path("c/veruz.qvd")), original);
        QCOMPARE(c()->m_statusWidget->m_messages.first().text, QStringLiteral("Saving database...done"));
    }

    void cancelledSaveDialog()
    {
        openCollection(path("c"));
        const sOpenState before = sOpenState::of(c());
        CUiSeam::addScriptedPath(QString());
        c()->OnSaveCopy(false);
        QVERIFY(sOpenState::of(c()) == before);
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // ---- Save Template ----

    void saveTemplate()
    {
        openCollection(path("c"));
        c()->m_localRes->modified = true;
        const sOpenState before = sOpenState::of(c());

        CUiSeam::addScriptedPath(path("x/tpl.qvd"));
        c()->OnSaveTemplate();
        QCOMPARE(CUiSeam::calls().last().caption, QStringLiteral("Save Template"));
        const QString file = path("x/tpl.qvd/tpl.qvd");
        QCOMPARE(tree(path("x")), QStringList({"tpl.qvd/", "tpl.qvd/.pksave-lock", "tpl.qvd/tpl.qvd", "tpl.qvd/tpl/"}));
        const CDataFile::sDBFile h = header(file);
        QCOMPARE(h.title, QStringLiteral("Veruz Template"));
        QCOMPARE(h.itemCount, 0);
        QVERIFY(h.identity != before.identity);

        // The whole template reads back: the fields, no items.
        CDataFile read(nullptr, nullptr, false);
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QDataStream stream(&in);
        QCOMPARE(read.load(stream, path("x/tpl.qvd/"), QStringLiteral("tpl.qvd"), nullptr),
                 int(CDataFile::kLoadOk));
        QCOMPARE(read.doc.fields.size(), 3);
        QVERIFY(read.doc.items.isEmpty());

        // The open collection, its picture store and the known list are untouched.
        QVERIFY(sOpenState::of(c()) == before);
        QVERIFY(c()->m_localRes->modified);
        QVERIFY(!c()->m_settings->knownCollections.contains(file));
        // Pictures are still looked up (and saved) in the collection's own folder.
        QVERIFY(c()->OnSaveDoc());
        QVERIFY(QFile::exists(path("c/veruz/img00000001.jpg")));
        QVERIFY(tree(path("x/tpl.qvd/tpl")).isEmpty());
        QCOMPARE(header(path("c/veruz.qvd")).title, QStringLiteral("Veruz"));
        QCOMPARE(header(path("c/veruz.qvd")).itemCount, 2);
    }

    // ---- Places that are refused ----

    void overlapsAreRefused_data()
    {
        QTest::addColumn<QString>("collection"); // where the open collection lies
        QTest::addColumn<QString>("chosen");     // what the save dialog answers
        QTest::newRow("the open collection itself") << "f/veruz.qvd" << "f/veruz.qvd";
        QTest::newRow("inside its picture folder") << "f" << "f/veruz/copy";
        QTest::newRow("its picture folder") << "f" << "f/veruz";
        QTest::newRow("a picture folder holding it") << "p/p" << "p";
    }
    void overlapsAreRefused()
    {
        QFETCH(QString, collection);
        QFETCH(QString, chosen);
        openCollection(path(collection));
        const sOpenState before = sOpenState::of(c());
        const QStringList files = tree(m_dir->path());
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        QVERIFY(!c()->saveCopy(CVuzerized::copyTargetFor(path(chosen)), false));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QStringLiteral("Error"));
        QVERIFY(sOpenState::of(c()) == before);
        QCOMPARE(tree(m_dir->path()), files);
        // A template is refused the same way.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        QVERIFY(!c()->saveCopy(CVuzerized::copyTargetFor(path(chosen)), true));
        QCOMPARE(tree(m_dir->path()), files);
    }

    void replacingAnotherCollectionAsks()
    {
        openCollection(path("c"));
        QVERIFY(writeCollection(path("x/abc/abc.qvd"), "Other", "2e", 7));
        QVERIFY(writeFile(path("x/abc/abc/img00000009.jpg"), "other"));
        const QStringList files = tree(path("x"));

        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        QVERIFY(!c()->saveCopy(path("x/abc/abc.qvd"), false));
        QCOMPARE(askedTexts(),
                 QStringList({"Warning: Files or folders for new collection already exists!\r\n"
                              "Would you like to replace them?"}));
        QCOMPARE(tree(path("x")), files);
        QCOMPARE(header(path("x/abc/abc.qvd")).title, QStringLiteral("Other"));

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QVERIFY(c()->saveCopy(path("x/abc/abc.qvd"), false));
        QCOMPARE(header(path("x/abc/abc.qvd")).title, QStringLiteral("Veruz New"));
        // The replaced collection is its previous version, its picture
        // where it was; the copy's pictures came in under numbers the folder
        // never gave (it gave 9), with the attached file.
        QCOMPARE(header(path("x/abc/abc.qvd.000")).title, QStringLiteral("Other"));
        QCOMPARE(tree(path("x")), QStringList({"abc/", "abc/.pksave-lock", "abc/.~lock.abc.qvd#", "abc/abc.qvd", "abc/abc.qvd.000",
                                               "abc/abc/", "abc/abc/.pknumbers", "abc/abc/.pknumbers-lock", "abc/abc/custom-files/",
                                               "abc/abc/custom-files/notes.txt", "abc/abc/img00000009.jpg",
                                               "abc/abc/img0000000a.jpg", "abc/abc/img0000000b.jpg"}));
        QCOMPARE(namedPictures(path("x/abc/abc.qvd")), namedPictures(path("c/veruz.qvd")));
    }

    void pickingACollectionFile_data()
    {
        QTest::addColumn<bool>("isTemplate");
        QTest::addColumn<int>("answer"); // to the replace question
        QTest::newRow("Save As, yes") << false << 0;
        QTest::newRow("Save As, no") << false << -1;
        QTest::newRow("Save As, box closed") << false << int(Answer::Closed);
        QTest::newRow("Save Template, yes") << true << 0;
    }
    // The collection file picked in the chooser (as a user picks "abc.qvd"
    // in its folder) is that collection: the program asks its own question
    // (the chooser's overwrite question is switched off, so it is the only
    // one) and Yes replaces it in its place, not in a new folder named like
    // the file.
    void pickingACollectionFile()
    {
        QFETCH(bool, isTemplate);
        QFETCH(int, answer);
        openCollection(path("c"));
        QVERIFY(writeCollection(path("x/abc/abc.qvd"), "Other", "2e", 7));
        QVERIFY(writeFile(path("x/abc/abc/img00000009.jpg"), "other"));
        const sOpenState before = sOpenState::of(c());
        const QStringList files = tree(path("x"));

        CInfoDlgWin::setScriptedAnswers({Answer(answer)});
        CUiSeam::addScriptedPath(path("x/abc/abc.qvd"));
        (isTemplate ? c()->m_actSaveTemplate : c()->m_actSaveAs)->trigger();
        const CUiSeam::sCall call = CUiSeam::calls().first();
        QCOMPARE(call.function, QStringLiteral("getSaveFileName"));
        QVERIFY(call.options.testFlag(QFileDialog::DontConfirmOverwrite));
        QCOMPARE(askedTexts(), QStringList({"Warning: Files or folders for new collection already exists!\r\n"
                                            "Would you like to replace them?"}));
        if (answer != 0) {
            QVERIFY(sOpenState::of(c()) == before);
            QCOMPARE(tree(path("x")), files);
            QCOMPARE(header(path("x/abc/abc.qvd")).title, QStringLiteral("Other"));
            return;
        }
        if (isTemplate) {
            QCOMPARE(header(path("x/abc/abc.qvd")).title, QStringLiteral("Veruz Template"));
            QCOMPARE(header(path("x/abc/abc.qvd")).itemCount, 0);
            // The template names no picture: the replaced collection's stay
            // as they were, and it is the previous version.
            QCOMPARE(tree(path("x")), QStringList({"abc/", "abc/.pksave-lock", "abc/abc.qvd", "abc/abc.qvd.000",
                                                   "abc/abc/", "abc/abc/img00000009.jpg"}));
            QVERIFY(sOpenState::of(c()) == before);
            return;
        }
        QCOMPARE(header(path("x/abc/abc.qvd")).title, QStringLiteral("Veruz New"));
        QCOMPARE(header(path("x/abc/abc.qvd")).itemCount, 2);
        QCOMPARE(tree(path("x")), QStringList({"abc/", "abc/.pksave-lock", "abc/.~lock.abc.qvd#", "abc/abc.qvd", "abc/abc.qvd.000",
                                               "abc/abc/", "abc/abc/.pknumbers", "abc/abc/.pknumbers-lock",
                                               "abc/abc/custom-files/", "abc/abc/custom-files/notes.txt",
                                               "abc/abc/img00000009.jpg", "abc/abc/img0000000a.jpg",
                                               "abc/abc/img0000000b.jpg"}));
        QCOMPARE(namedPictures(path("x/abc/abc.qvd")), namedPictures(path("c/veruz.qvd")));
        QCOMPARE(c()->m_dataFile->folder, path("x/abc"));
        QCOMPARE(c()->m_dataFile->fileName, QStringLiteral("abc.qvd"));
    }

    // What the chooser's answer stands for: a collection file that exists
    // is itself; anything else is a new collection's folder and file.
    void copyTargets_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("target");
        QTest::newRow("an existing collection file") << "x/abc/abc.qvd" << "x/abc/abc.qvd";
        QTest::newRow("a collection beside others") << "x/loose.qvd" << "x/loose.qvd";
        QTest::newRow("a collection's folder") << "x/abc" << "x/abc/abc.qvd";
        QTest::newRow("a new name") << "x/new" << "x/new/new.qvd";
        QTest::newRow("a new name with the ending") << "x/new.qvd" << "x/new.qvd/new.qvd";
        QTest::newRow("an existing file of another kind") << "x/notes.txt" << "x/notes.txt/notes.txt.qvd";
    }
    void copyTargets()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, target);
        QVERIFY(writeCollection(path("x/abc/abc.qvd"), "Other", "2e", 1));
        QVERIFY(writeCollection(path("x/loose.qvd"), "Loose", "3f", 1));
        QVERIFY(writeFile(path("x/notes.txt"), "notes"));
        QCOMPARE(CVuzerized::copyTargetFor(path(chosen)), path(target));
    }

    // The shipped sample saved (through the menu command) over another
    // collection: the copy names exactly the sample's pictures, brought in
    // under numbers above every one the replaced folder gave, whose own
    // pictures stay; it opens again.
    void shippedSampleSavedOverACollection()
    {
        const QString sample = pkOpenShippedSample(c(), path("docs"));
        QVERIFY(!sample.isEmpty());
        const int items = c()->m_doc->items.size();
        QVERIFY(items > 0);
        QVERIFY(writeCollection(path("x/abc/abc.qvd"), "Other", "2e", 3));
        QVERIFY(writePicture(path("x/abc/abc/img00000001.jpg"), Qt::green));
        QVERIFY(writePicture(path("x/abc/abc/img0000ffff.jpg"), Qt::green));
        const QByteArray own = readFile(path("x/abc/abc/img0000ffff.jpg"));

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        CUiSeam::addScriptedPath(path("x/abc"));
        c()->m_actSaveAs->trigger();
        QCOMPARE(askedTexts(), QStringList({"Warning: Files or folders for new collection already exists!\r\n"
                                            "Would you like to replace them?"}));
        // Every picture the copy names is the sample's, under a new number.
        const QList<QByteArray> named = namedPictures(path("x/abc/abc.qvd"));
        QVERIFY(!named.isEmpty());
        QCOMPARE(named, namedPictures(sample));
        QVERIFY(!named.contains(QByteArray("missing")));
        for (const int id : c()->m_dataFile->pictureIds())
            QVERIFY2(id > 0xffff, qPrintable(QString::number(id)));
        QCOMPARE(readFile(path("x/abc/abc/img0000ffff.jpg")), own);
        QCOMPARE(QDir(path("x/abc")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList({".pksave-lock", ".~lock.abc.qvd#", "abc", "abc.qvd", "abc.qvd.000"}));

        // Started again, the copy opens with its items.
        makeWindow();
        c()->m_dataFile->fileName = QStringLiteral("abc.qvd");
        c()->m_dataFile->folder = path("x/abc");
        c()->OnOpenDoc(true);
        QCOMPARE(c()->m_loadedFileName, QStringLiteral("abc.qvd"));
        QCOMPARE(c()->m_doc->items.size(), items);
        QCOMPARE(c()->m_storage->settings.imageFolder, path("x/abc/abc/"));
    }

    void savingOverACollectionOpenElsewhere_data()
    {
        QTest::addColumn<bool>("holderRuns"); // false: stopped dead, its lock left
        QTest::addColumn<int>("answer");      // to the open's question
        QTest::addColumn<bool>("pickFile");   // the chooser picks the file, not its folder
        QTest::newRow("open elsewhere, no") << true << -1 << false;
        QTest::newRow("open elsewhere, box closed") << true << int(Answer::Closed) << false;
        QTest::newRow("open elsewhere, yes") << true << 0 << false;
        QTest::newRow("its program stopped dead") << false << 0 << false;
        QTest::newRow("its file picked, open elsewhere, no") << true << -1 << true;
        QTest::newRow("its file picked, open elsewhere, yes") << true << 0 << true;
    }
    // "Save as" (the menu command with its file chooser) onto a collection
    // another running program has open asks the open's question before
    // anything changes. No keeps both collections and both locks; yes
    // replaces it, the old name's lock goes, and this program holds the new
    // name's lock once the other lets it go. A lock whose program is gone is
    // taken over without a word.
    void savingOverACollectionOpenElsewhere()
    {
        QFETCH(bool, holderRuns);
        QFETCH(int, answer);
        QFETCH(bool, pickFile);
        QVERIFY(writeCollection(path("x/abc/abc.qvd"), "Other", "2e", 3));
        QVERIFY(writePicture(path("x/abc/abc/img00000001.jpg"), Qt::green));
        CCollectionChild program;
        QVERIFY(program.start(path("x/abc/abc.qvd"), QString(), m_dir->path()));
        QVERIFY(program.waitReady());
        const QString otherLock = CCollectionLock::lockPath(path("x/abc/abc.qvd"));
        const QByteArray otherLockBytes = readFile(otherLock);
        QVERIFY(!otherLockBytes.isEmpty());
        if (!holderRuns)
            program.kill();

        // What the open asks of that collection, as the oracle.
        openCollection(path("c"));
        QString openQuestion;
        if (holderRuns) {
            CInfoDlgWin::setScriptedAnswers({Answer(-1)});
            c()->m_dataFile->fileName = QStringLiteral("abc.qvd");
            c()->m_dataFile->folder = path("x/abc");
            c()->OnOpenDoc(true);
            QCOMPARE(askedTexts().size(), 1);
            openQuestion = askedTexts().first();
            QVERIFY2(openQuestion.contains(QStringLiteral("This collection is already open in another program.")),
                     qPrintable(openQuestion));
            QCOMPARE(c()->m_loadedFileName, QStringLiteral("veruz.qvd"));
        }
        const sOpenState before = sOpenState::of(c());
        const QStringList files = tree(path("x"));
        const QByteArray otherFile = readFile(path("x/abc/abc.qvd"));
        const QString ownLock = CCollectionLock::lockPath(path("c/veruz.qvd"));
        QVERIFY(QFileInfo::exists(ownLock));

        CInfoDlgWin::setScriptedAnswers({Answer(answer), Answer(0)});
        CUiSeam::addScriptedPath(pickFile ? path("x/abc/abc.qvd") : path("x/abc"));
        c()->m_actSaveAs->trigger();
        const QStringList asked = askedTexts();
        const QString replaceQuestion = QStringLiteral("Warning: Files or folders for new collection already exists!\r\n"
                                                       "Would you like to replace them?");
        // The open's question, about replacing the collection.
        const QString replaceOpen = pkReplaceQuestion(openQuestion);
        if (answer != 0) {
            QCOMPARE(asked, QStringList({replaceOpen}));
            QVERIFY(sOpenState::of(c()) == before);
            QCOMPARE(tree(path("x")), files);
            QCOMPARE(readFile(path("x/abc/abc.qvd")), otherFile);
            QCOMPARE(readFile(otherLock), otherLockBytes);
            QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
            QCOMPARE(c()->m_collectionLock->collectionFile(), path("c/veruz.qvd"));
            QVERIFY(QFileInfo::exists(ownLock));
            program.send("quit");
            QVERIFY(program.finish());
            return;
        }
        QCOMPARE(asked, holderRuns ? QStringList({replaceOpen, replaceQuestion}) : QStringList({replaceQuestion}));
        QCOMPARE(header(path("x/abc/abc.qvd")).title, QStringLiteral("Veruz New"));
        QCOMPARE(c()->m_dataFile->folder, path("x/abc"));
        QCOMPARE(namedPictures(path("x/abc/abc.qvd")), namedPictures(path("c/veruz.qvd")));
        QVERIFY(!QFileInfo::exists(ownLock));
        if (holderRuns) {
            // The other program keeps its lock while it runs ...
            QCOMPARE(readFile(otherLock), otherLockBytes);
            QVERIFY(!c()->m_collectionLock);
            program.send("quit");
            QVERIFY(program.finish());
            // ... and this one takes it with its next save.
            c()->m_localRes->modified = true;
            QVERIFY(c()->OnSaveDoc());
        }
        QVERIFY(c()->m_collectionLock && c()->m_collectionLock->held());
        QCOMPARE(c()->m_collectionLock->collectionFile(), path("x/abc/abc.qvd"));
        CCollectionLock probe(path("x/abc/abc.qvd"));
        QCOMPARE(probe.take(), CCollectionLock::kHeldElsewhere);
        qint64 pid = 0;
        QVERIFY(probe.holder(&pid, nullptr, nullptr));
        QCOMPARE(pid, QCoreApplication::applicationPid());
    }

    void saveAsOverACollectionOpenedAnyway_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("No") << -1;
        QTest::newRow("Yes") << 0;
    }
    // Another program (of another home) opened the collection anyway while
    // this one held its lock, and stays without the lock once this one let
    // it go (it opened another collection); it gave a new picture a number.
    // "Save as" over that collection asks about replacing it, with what
    // that means; No changes nothing, Yes replaces it, and the new picture
    // folder gives no number the replaced one gave.
    void saveAsOverACollectionOpenedAnyway()
    {
        QFETCH(int, answer);
        const QString target = path("x/abc/abc.qvd");
        writeThreePictures(target);
        CCollectionChild program;
        openedAnywayElsewhere(program, target);
        program.send("cover 0");
        const QByteArray covered = program.nextLine();
        QVERIFY2(covered.startsWith("covered "), covered.constData());
        const int given = pictureIdOf(QString::fromUtf8(covered.mid(8)));
        QVERIFY(given > 3);
        openCollection(path("c"));
        {
            // Nobody holds its lock now.
            CCollectionLock probe(target);
            QCOMPARE(probe.take(), CCollectionLock::kHeld);
        }
        const QStringList files = tree(path("x"));
        const sOpenState before = sOpenState::of(c());

        const QString question = QStringLiteral("Warning: This collection is already open in another program.\r\n"
                                                "Its picture folder is in use there.\r\n"
                                                "Changes saved in one program will replace those saved in the other.\r\n")
                                                + pkReplaceAnswers() + QStringLiteral("\r\nWould you like to replace it anyway?");
        if (answer != 0) {
            // The real box, answered No.
            CInfoDlgWin::clearScript();
            CModalDriver driver;
            sInfoBoxShot box;
            driver.act([&box](QWidget *w) { box = pkShootInfoBox(w, QStringLiteral("replace-opened-anyway.png")); },
                       QStringLiteral("Warning"))
                .click(QStringLiteral("No"), QStringLiteral("Warning"));
            driver.start(kPkEventCeilingMs);
            QVERIFY(!c()->saveCopy(target, false));
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1Char('\n'))));
            QVERIFY(driver.done());
            QVERIFY(box.drawn);
            QCOMPARE(QStringLiteral("Warning: ") + box.text, question);
            QCOMPARE(tree(path("x")), files);
            QVERIFY(sOpenState::of(c()) == before);
        } else {
            CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
            QVERIFY(c()->saveCopy(target, false));
            QCOMPARE(askedTexts(), QStringList({question, "Warning: Files or folders for new collection already exists!\r\n"
                                                          "Would you like to replace them?"}));
            QCOMPARE(header(target).title, QStringLiteral("Veruz New"));
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::yellow);
            const idNameImg added = c()->m_storage->addImage(&image, QStringLiteral("new"));
            QVERIFY2(added.id > given, qPrintable(QString::number(added.id)));
        }
        program.send("quit");
        QVERIFY(program.finish());
    }

    void saveAsOverAUseThatCannotBeTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("answer");
        QTest::newRow("folders, No") << "folders" << -1;
        QTest::newRow("pipes, No") << "pipes" << -1;
        QTest::newRow("a folder and a link, No") << "folder and link" << -1;
        QTest::newRow("folders, Yes") << "folders" << 0;
    }
    // Another program (of another home) opened the collection anyway and
    // holds no lock; the picture folder's note and lock file are no plain
    // files (folders, pipes, a folder and a link), so whether a program
    // uses the folder cannot be told. "Save as" over the collection asks
    // first, saying so; No changes nothing. Yes replaces it, and the
    // replaced pictures, which a program may still show, stay aside.
    void saveAsOverAUseThatCannotBeTold()
    {
        QFETCH(QString, kind);
        QFETCH(int, answer);
        const QString target = path("x/abc/abc.qvd");
        writeThreePictures(target);
        const QString note = path("x/abc/abc/") + CPictureFolderUse::fileName();
        const QString lock = path("x/abc/abc/") + CPictureFolderUse::lockFileName();
        if (kind == QLatin1String("pipes")) {
            QCOMPARE(::mkfifo(QFile::encodeName(note).constData(), 0644), 0);
            QCOMPARE(::mkfifo(QFile::encodeName(lock).constData(), 0644), 0);
        } else {
            QVERIFY(QDir().mkpath(note));
            if (kind == QLatin1String("folders"))
                QVERIFY(QDir().mkpath(lock));
            else
                QVERIFY(writeFile(path("elsewhere"), "") && QFile::link(path("elsewhere"), lock));
        }
        QCOMPARE(CPictureFolderUse::othersUse(path("x/abc/abc")), CPictureFolderUse::kUnknown);
        CCollectionChild program;
        openedAnywayElsewhere(program, target);
        openCollection(path("c"));
        const QStringList files = tree(path("x"));
        const sOpenState before = sOpenState::of(c());

        CInfoDlgWin::setScriptedAnswers({Answer(answer), Answer(0)});
        QCOMPARE(c()->saveCopy(target, false), answer == 0);
        const QString question =
            QStringLiteral("Warning: Whether another program has this collection open cannot be told: the lock "
                           "files of its picture folder cannot be used.\r\n"
                           "Changes saved in one program will replace those saved in the other.\r\n")
            + pkReplaceAnswers() + QStringLiteral("\r\nWould you like to replace it anyway?");
        if (answer != 0) {
            QCOMPARE(askedTexts(), QStringList({question}));
            QCOMPARE(tree(path("x")), files);
            QVERIFY(sOpenState::of(c()) == before);
        } else {
            QCOMPARE(askedTexts(), QStringList({question, "Warning: Files or folders for new collection already "
                                                          "exists!\r\nWould you like to replace them?"}));
            QCOMPARE(header(target).title, QStringLiteral("Veruz New"));
            // The replaced collection is the kept previous version, its
            // pictures where they were, whole: the other program shows them.
            QCOMPARE(header(target + QStringLiteral(".000")).itemCount, 3);
            for (int id = 1; id <= 3; ++id)
                QVERIFY(QFileInfo::exists(path("x/abc/abc/") + pictureName(id)));
            QCOMPARE(namedPictures(target), namedPictures(path("c/veruz.qvd")));
        }
        program.send("quit");
        QVERIFY(program.finish());
    }

    // A "Save as" that cannot put its copy in place says why under "Can't
    // save DB!": here the disk's error while the pictures brought in are
    // synced. Nothing changes.
    void saveAsSaysWhy()
    {
        openCollection(path("c"));
        QVERIFY(writeCollection(path("x/abc/abc.qvd"), "Other", "2e", 3));
        QVERIFY(writePicture(path("x/abc/abc/img00000001.jpg"), Qt::green));
        const QStringList files = tree(path("x"));
        const QByteArray collectionBytes = readFile(path("x/abc/abc.qvd"));
        const QByteArray pictureBytes = readFile(path("x/abc/abc/img00000001.jpg"));
        const sOpenState before = sOpenState::of(c());
        static bool failSyncs = false;
        static QString failing;
        failSyncs = false;
        failing = path("x/abc");
        struct sHooks
        {
            ~sHooks()
            {
                duSetSyncHook(nullptr);
                CCollectionPlacement::setStepHook(nullptr);
            }
        } hooks;
        // Once the pictures are in, the syncs below the target fail.
        CCollectionPlacement::setStepHook(
            [](int step) { failSyncs = failSyncs || step == CCollectionPlacement::kPicturesIn; });
        duSetSyncHook([](const QString &path, bool) { return !(failSyncs && path.startsWith(failing)); });
        const QString reason = CFailureReason::text(EIO);

        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        QVERIFY(!c()->saveCopy(path("x/abc/abc.qvd"), false));
        QCOMPARE(askedTexts().last(), QStringLiteral("Error: Can't save DB!\r\n") + reason);
        duSetSyncHook(nullptr);
        // The note of the numbers the folder gave may only grow; the
        // pictures and attached files that came in stay in the picture
        // folder (no file names them: a clean-up takes the pictures after
        // their week), and nothing there was changed.
        QStringList after = tree(path("x"));
        after.removeAll(QStringLiteral("abc/abc/.pknumbers"));
        after.removeAll(QStringLiteral("abc/abc/.pknumbers-lock"));
        const QRegularExpression broughtIn(QStringLiteral("^abc/abc/.+"));
        for (const QString &name : tree(path("x"))) {
            if (!files.contains(name) && broughtIn.match(name).hasMatch())
                after.removeAll(name);
        }
        QVERIFY2(after == files, qPrintable(after.join(QLatin1Char(' '))));
        QCOMPARE(readFile(path("x/abc/abc.qvd")), collectionBytes);
        QCOMPARE(readFile(path("x/abc/abc/img00000001.jpg")), pictureBytes);
        QVERIFY(sOpenState::of(c()) == before);
    }

    // Where the file system keeps no locks at all (a lock fails with
    // ENOLCK, ENOSYS or EOPNOTSUPP: the swap's record, the save lock),
    // "Save as" and the saves after it go on without them, and the status
    // line says so once in the run.
    void saveAsWhereNoLocksAreKept()
    {
        struct sHook
        {
            sHook() { duSetLockHook(g_noLocks); }
            ~sHook() { duSetLockHook(nullptr); }
        } hook;
        const QString notice = tr_("The file system here keeps no locks: saves go on without one, and another "
                                   "program's save at the same moment is not held off.");
        openCollection(path("c"));
        int told = 0;
        for (int error : {ENOLCK, ENOSYS, EOPNOTSUPP}) {
            g_noLockError = error;
            const QString name = QStringLiteral("copy%1").arg(error);
            const QString copy = path("x/") + name + QStringLiteral(".qvd");
            c()->m_localRes->modified = true;
            QVERIFY2(c()->saveCopy(copy, false), qPrintable(name));
            QCOMPARE(askedTexts(), QStringList());
            QCOMPARE(header(copy).itemCount, 2);
            QVERIFY(QFile::exists(path("x/") + name + QStringLiteral("/img00000002.jpg")));
            QCOMPARE(c()->m_dataFile->fileName, name + QStringLiteral(".qvd"));
            c()->m_localRes->modified = true;
            QVERIFY(c()->OnSaveDoc());
            QVERIFY(!c()->m_localRes->modified);
            for (const CStatusWidget::stexts &message : qAsConst(c()->m_statusWidget->m_messages))
                told += message.text == notice ? 1 : 0;
            c()->m_statusWidget->m_messages.clear();
        }
        QCOMPARE(told, 1);
    }

    void failedSaveAsChangesNothing()
    {
        if (!mountSmall(path("small"), 64))
            QSKIP("a small file system cannot be mounted here");
        openCollection(path("c"));
        // More pictures than the target disk holds, named by the first item.
        for (int i = 3; i < 8; ++i) {
            QImage big(300, 300, QImage::Format_RGB32);
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x)
                    big.setPixel(x, y, qRgb((x * 7 + i) & 255, (y * 13) & 255, (x * y) & 255));
            QVERIFY(big.save(path("c/veruz/img0000000%1.jpg").arg(i), "JPG", 100));
            c()->m_doc->items.first()->values[1].imageList()->images << idNameImg(i, QStringLiteral("big"));
        }
        c()->m_localRes->modified = true;
        const sOpenState before = sOpenState::of(c());

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        CUiSeam::addScriptedPath(path("small/abc"));
        c()->OnSaveCopy(false);
        QCOMPARE(askedTexts(), QStringList({"Error: Can't save DB!\r\nThere is no room left on the disk."}));
        QVERIFY(sOpenState::of(c()) == before);
        // No collection there: only the pictures that came in before the
        // disk was full, which no file names (a clean-up takes them after
        // their week), and the folders they came into.
        const QRegularExpression broughtIn(
            QStringLiteral("^abc/(abc/(img[0-9a-f]{8}\\.jpg|\\.pknumbers|\\.pknumbers-lock)?)?$"));
        for (const QString &name : tree(path("small")))
            QVERIFY2(broughtIn.match(name).hasMatch(), qPrintable(name));
        QCOMPARE(c()->m_statusWidget->m_messages.first().text, QStringLiteral("Can't save DB!"));
    }

    // ---- New collections ----

    void newStandardCollection()
    {
        QDir().mkpath(path("new"));
        CUiSeam::addScriptedPath(path("new"));
        CModalDriver driver;
        driver.type(2, "My Books", "New Collection").click("Create", "New Collection");
        driver.start();
        c()->OnNewDoc(false);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));

        const QString file = path("new/mybookcollection.qvd/mybookcollection.qvd");
        // Saved twice (made, then saved and opened by the command): the first
        // version is kept as ".000".
        QCOMPARE(tree(path("new")), QStringList({"mybookcollection.qvd/",
                                                 "mybookcollection.qvd/.pksave-lock",
                                                 "mybookcollection.qvd/.~lock.mybookcollection.qvd#",
                                                 "mybookcollection.qvd/mybookcollection.qvd",
                                                 "mybookcollection.qvd/mybookcollection.qvd.000",
                                                 "mybookcollection.qvd/mybookcollection/",
                                                 "mybookcollection.qvd/mybookcollection/.pknumbers", "mybookcollection.qvd/mybookcollection/.pknumbers-lock"}));
        QCOMPARE(header(file).title, QStringLiteral("My Books"));
        QCOMPARE(c()->m_dataFile->folder, path("new/mybookcollection.qvd"));
        QCOMPARE(c()->m_dataFile->fileName, QStringLiteral("mybookcollection.qvd"));
        QVERIFY(c()->m_settings->knownCollections.contains(file));
        QCOMPARE(c()->m_rowHeight, 64);
        QVERIFY(!c()->m_busy);
        QCOMPARE(c()->m_statusWidget->m_messages.first().text, QStringLiteral("New document created"));
    }

    void cancelledNewCollectionKeepsTheOpenOne()
    {
        openCollection(path("c"));
        // Opening gave the items their static ids: the collection is modified.
        QVERIFY(c()->m_localRes->modified);
        const sOpenState before = sOpenState::of(c());
        CInfoDlgWin::setScriptedAnswers({Answer(-1)}); // do not save
        CUiSeam::addScriptedPath(path("c"));
        CModalDriver driver;
        driver.click("Cancel", "New Collection");
        driver.start();
        c()->OnNewDoc(false);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(sOpenState::of(c()) == before);
        QVERIFY(!c()->m_busy);
        QCOMPARE(askedTexts(), QStringList({"Warning: Would you like to save changes?"}));
    }

    void newCollectionFromTemplate()
    {
        QVERIFY(writeCollection(path("t/tpl.qvd"), "Template", "7a", 1));
        QVERIFY(writePicture(path("t/tpl/img00000001.jpg"), Qt::red));
        QVERIFY(writePicture(path("t/tpl/img00000002.jpg"), Qt::green));
        QVERIFY(writeFile(path("t/tpl/x"), "outside"));
        const QByteArray bytes = readFile(path("t/tpl.qvd"));
        QList<sTemplatePicture> pictures;
        pictures.append({QStringLiteral("img00000001.jpg"), path("t/tpl/img00000001.jpg")});
        pictures.append({QStringLiteral("../x"), path("t/tpl/x")});
        pictures.append({QStringLiteral("img0000000G.jpg"), path("t/tpl/x")});
        c()->creationHost()->setTemplateStore(bytes, pictures);
        // A downloaded picture with a name that is a path, and a good one.
        c()->m_templateFiles.append({QStringLiteral("../../evil.jpg"), readFile(path("t/tpl/img00000002.jpg"))});
        c()->m_templateFiles.append({QStringLiteral("img00000002.jpg"), readFile(path("t/tpl/img00000002.jpg"))});

        QDir().mkpath(path("new"));
        CUiSeam::addScriptedPath(path("new"));
        CModalDriver driver;
        driver.type(1, "made", "New Collection")
            .type(2, "Made From Template", "New Collection")
            .click("Create", "New Collection");
        driver.start();
        c()->OnNewDoc(true);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));

        const QString file = path("new/made.qvd/made.qvd");
        QCOMPARE(tree(path("new")), QStringList({"made.qvd/", "made.qvd/.pksave-lock", "made.qvd/.~lock.made.qvd#",
                                                 "made.qvd/made.qvd", "made.qvd/made.qvd.000", "made.qvd/made/",
                                                 "made.qvd/made/.pknumbers", "made.qvd/made/.pknumbers-lock",
                                                 "made.qvd/made/img00000001.jpg",
                                                 "made.qvd/made/img00000002.jpg"}));
        QVERIFY(!QFileInfo::exists(path("new/made.qvd/x")));
        QVERIFY(!QFileInfo::exists(path("new/evil.jpg")));
        QVERIFY(!QFileInfo::exists(path("evil.jpg")));
        const CDataFile::sDBFile h = header(file);
        QCOMPARE(h.title, QStringLiteral("Made From Template"));
        QCOMPARE(h.itemCount, 1);
        QVERIFY(h.identity != QStringLiteral("7a"));
        QCOMPARE(c()->m_dataFile->fileName, QStringLiteral("made.qvd"));
        QVERIFY(c()->m_templateData.isEmpty());
        QVERIFY(c()->m_templateFiles.isEmpty());
    }

    void templatePictureNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("store name") << "img0000a0ff.jpg" << true;
        QTest::newRow("parent folder") << "../x" << false;
        QTest::newRow("path inside") << "sub/img00000001.jpg" << false;
        QTest::newRow("upper case hex") << "img0000A0FF.jpg" << false;
        QTest::newRow("seven digits") << "img0000001.jpg" << false;
        QTest::newRow("other suffix") << "img00000001.png" << false;
        QTest::newRow("empty") << "" << false;
    }
    void templatePictureNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(CVuzerized::isTemplatePictureName(name), accepted);
    }

    // ---- Translating ----

    void localize()
    {
        openCollection(path("c"));
        c()->m_settings->language = QStringLiteral("English");
        QVERIFY(!c()->OnLocalize());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());

        CTranslate *table = c()->m_settings->translate;
        const QList<CTranslate::stext> kept = table->entries;
        table->entries = {{QStringLiteral("Title"), QStringLiteral("Titel")},
                          {QStringLiteral("Read"), QStringLiteral("Gelesen")}};
        CTranslate::setActive(table);
        c()->m_settings->language = QStringLiteral("Deutsch");

        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        QVERIFY(!c()->OnLocalize());
        QCOMPARE(c()->m_doc->fields.at(0).title, QStringLiteral("Title"));

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QVERIFY(c()->OnLocalize());
        QCOMPARE(askedTexts(), QStringList({"Localize: Localize to Current Language ?"}));
        QCOMPARE(c()->m_doc->fields.at(0).title, QStringLiteral("Titel"));
        QCOMPARE(c()->m_doc->fields.at(2).values.first(), QStringLiteral("Gelesen"));
        QCOMPARE(*c()->m_doc->items.first()->values[2].text(), QStringLiteral("Gelesen"));
        QCOMPARE(*c()->m_doc->items.first()->values[0].text(), QStringLiteral("Item 0"));
        QCOMPARE(c()->m_doc->properties.value(QStringLiteral("localized")), QStringLiteral("true"));
        table->entries = kept;
    }
};

PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestSaveAs)
#include "tst_saveas.moc"
