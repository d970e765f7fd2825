// What two running programs show when one puts another collection in place
// of the collection the other has open ("Save as" over it, a restore,
// answered Yes to every question): each shows its own pictures for its own
// items, also after the other program's saves over it, never the other's
// under the same numbers (pictures are only ever added, the collection
// file is the one name replaced); the program whose collection was
// replaced asks before it saves, and its Yes writes its own items, every
// picture they name on disk.
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>
#include <utime.h>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "settings/appsettings.h"
#include "collectionchild.h"
#include "collectionfiles.h"
#include "collectionwindowcase.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/vuzerized.h"
#include "picturecollection.h"
#include "testenv.h"

namespace {
typedef CInfoDlgWin::sAnswer Answer;

// The file's modification time set that many seconds before now.
bool backdate(const QString &path, int seconds)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-seconds), QFileDevice::FileModificationTime);
}

// A collection of items that each name one picture (1, 2, ...), with an
// Icon field, so that the item pane shows the pictures' thumbnails; the
// pictures are plain colours of their own, made age seconds ago. Thumbnails
// are known by their picture's time in whole seconds: pictures made in the
// same second as those that replace them would pass for them.
void writeCollectionWithPictures(const QString &path, const QString &identity, int items, int hue, int age)
{
    CDataFile data(nullptr, nullptr, false);
    data.doc.fields.append(titleField());
    CDataFile::sdtype list;
    list.type = CDataFile::DT_IMAGELIST;
    list.fieldId = QStringLiteral("images");
    list.title = QStringLiteral("Images");
    data.doc.fields.append(list);
    CDataFile::sdtype icon;
    icon.type = CDataFile::DT_ICON;
    icon.fieldId = QStringLiteral("thumb");
    icon.title = QStringLiteral("Thumb");
    data.doc.fields.append(icon);
    addItems(data, items);
    for (int i = 0; i < items; ++i)
        data.doc.items[i]->values[1].imageList()->images.append(idNameImg(i + 1, QStringLiteral("p")));
    data.doc.title = QFileInfo(path).baseName();
    data.doc.identity = identity;
    QVERIFY(saveCollection(data, path));
    const QString pictures = QFileInfo(path).absolutePath() + QLatin1Char('/') + QFileInfo(path).baseName() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(pictures));
    for (int id = 1; id <= items; ++id) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(hue, 200, 60 + id * 60));
        QVERIFY(image.save(pictures + pictureName(id), "JPG", 95));
        QVERIFY(backdate(pictures + pictureName(id), age));
    }
}

// The MD5 of a file's bytes (hex); empty when it cannot be read.
QByteArray md5Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

// What a program shows as item's first picture: the MD5 of the file it
// reads it from ("bytes").
QByteArray shownBy(CCollectionChild &program, int item)
{
    program.send("bytes " + QByteArray::number(item));
    const QByteArray said = program.nextLine();
    return said.startsWith("bytes ") ? said.mid(6) : said;
}

// The hidden names a swap or a folder kept aside left in folder.
QStringList hiddenLeftovers(const QString &folder)
{
    QStringList left;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (name.contains(QStringLiteral("~kept-")) || name.contains(QStringLiteral("~swap-")))
            left << name;
    }
    return left;
}

// The file's modification time a minute on, its bytes as they are.
bool touch(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    struct utimbuf times;
    times.actime = st.st_atime;
    times.modtime = st.st_mtime + 60;
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}
} // namespace

class TestPairReplaced : public QObject, public CCollectionWindowCase
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(startEach()); }
    void cleanup() { endEach(); }

    void bothProgramsShowThePicturesOnDisk_data()
    {
        QTest::addColumn<bool>("otherHome");
        QTest::newRow("one home folder") << false;
        QTest::newRow("the other program of another home") << true;
    }
    // The window saves Alpha as Beta, which another program has open; that
    // program then gives an item a new picture and saves (the collection was
    // replaced: asked, Yes, its collection is put back), the file is
    // touched, and it saves again. After each step both show, for every
    // item, the picture their store reads.
    void bothProgramsShowThePicturesOnDisk()
    {
        QFETCH(bool, otherHome);
        writeCollectionWithPictures(path("a/Alpha.qvd"), QStringLiteral("a1"), 3, 0, 7200);
        writeCollectionWithPictures(path("b/Beta.qvd"), QStringLiteral("b2"), 3, 240, 3600);
        CCollectionChild other;
        QVERIFY(other.start(path("b/Beta.qvd"), QString(), m_dir->path(), otherHome ? path("other-home") : QString()));
        QVERIFY(other.waitReady());
        other.send("pane");
        QCOMPARE(other.nextLine(), QByteArray("pane"));

        QVERIFY(open(path("a/Alpha.qvd")));
        QCOMPARE(pkPanePictureFaults(c()), QStringList());
        // Replace it anyway; replace the files there.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
        QVERIFY(c()->saveCopy(path("b/Beta.qvd"), false));
        QCOMPARE(askedTexts().size(), 2);
        QVERIFY2(askedTexts().first().endsWith(QStringLiteral("Would you like to replace it anyway?")),
                 qPrintable(askedTexts().first()));
        QCOMPARE(c()->m_storage->settings.imageFolder, path("b/Beta/"));
        QCOMPARE(pkPanePictureFaults(c()), QStringList());
        other.send("pane");
        QCOMPARE(other.nextLine(), QByteArray("pane"));

        other.send("cover 0");
        const QByteArray covered = other.nextLine();
        QVERIFY2(covered.startsWith("covered "), covered.constData());
        // A number its own folder never gave.
        QVERIFY2(pictureIdOf(QString::fromUtf8(covered.mid(8))) > 3, covered.constData());
        other.send("save");
        QCOMPARE(other.nextLine(), QByteArray("saved"));
        other.send("asked");
        const QByteArray asked = other.nextLine();
        QVERIFY2(asked.contains("The collection was saved by another program since you opened it"), asked.constData());
        QCOMPARE(pkPanePictureFaults(c()), QStringList());
        other.send("pane");
        QCOMPARE(other.nextLine(), QByteArray("pane"));

        QVERIFY(touch(path("b/Beta.qvd")));
        other.send("save");
        QCOMPARE(other.nextLine(), QByteArray("saved"));
        other.send("pane");
        QCOMPARE(other.nextLine(), QByteArray("pane"));
        // The window reads what the other program saved.
        QVERIFY(open(path("b/Beta.qvd")));
        QCOMPARE(pkPanePictureFaults(c()), QStringList());
        other.send("quit");
        QVERIFY(other.finish());
    }

    // What each program shows and saves of its own pictures: the MD5 of
    // the file the window's store reads item's first picture from.
    QByteArray shownHere(int item)
    {
        const SDTImageList *list = c()->m_doc->items.value(item) ? c()->m_doc->items[item]->values[1].imageList() : nullptr;
        return list && !list->images.isEmpty() ? md5Of(c()->m_storage->getNamebyID(list->images.first().id, false))
                                               : QByteArray();
    }

    void replacedProgramKeepsItsOwnPictures_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("save as over it") << false;
        QTest::newRow("a restore over it") << true;
    }
    // Another program (of another home) has Beta open and saved a picture
    // of its own for item 0. The window replaces Beta (Save as over it, or a
    // restore of Beta's backup), Yes to every question, which say what Yes
    // does to the other program's pictures. The other program goes on
    // showing its own pictures for its items (never the window's, whatever
    // their numbers); its save asks what Yes does, and puts back its items
    // with its own pictures. Then the window is the one replaced: it shows
    // its own pictures, asks, and its Yes puts its collection back. Nothing
    // stays aside once no program uses it.
    void replacedProgramKeepsItsOwnPictures()
    {
        QFETCH(bool, restore);
        writeCollectionWithPictures(path("b/Beta.qvd"), QStringLiteral("b2"), 3, 240, 3600);
        if (restore)
            writeCollectionWithPictures(path("backups/Beta.qvd0/Beta.qvd"), QStringLiteral("b2"), 5, 0, 7200);
        else
            writeCollectionWithPictures(path("a/Alpha.qvd"), QStringLiteral("a1"), 5, 0, 7200);
        CCollectionChild other;
        QVERIFY(other.start(path("b/Beta.qvd"), QString(), m_dir->path(), path("other-home")));
        QVERIFY(other.waitReady());
        other.send("cover 0");
        const QByteArray covered = other.nextLine();
        QVERIFY2(covered.startsWith("covered "), covered.constData());
        other.send("save");
        QCOMPARE(other.nextLine(), QByteArray("saved"));
        // Thumbnails are known by their picture's time in whole seconds: the
        // cover is older than the copies the window makes of its own.
        QVERIFY(backdate(path("b/Beta/") + QString::fromUtf8(covered.mid(8)), 1800));
        const sRead otherSaved = readBack(path("b/Beta.qvd"));
        QList<QByteArray> otherOwn;
        for (int item = 0; item < 3; ++item) {
            otherOwn << shownBy(other, item);
            QVERIFY(!otherOwn.last().isEmpty() && otherOwn.last() != "none");
        }

        // The window replaces Beta.
        QStringList asked;
        if (restore) {
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
            QVERIFY(open(path("b/Beta.qvd")));
            c()->m_settings->knownCollections = QStringList{path("b/Beta.qvd")};
            CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
            QCOMPARE(CVuzerized::restoreBackup(c()->m_dataFile, path("backups/Beta.qvd0/Beta.qvd")), 0);
            asked = askedTexts();
            CInfoDlgWin::setScriptedAnswers({Answer(0)});
            QVERIFY(open(path("b/Beta.qvd")));
        } else {
            QVERIFY(open(path("a/Alpha.qvd")));
            CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0)});
            QVERIFY(c()->saveCopy(path("b/Beta.qvd"), false));
            asked = askedTexts();
        }
        QVERIFY(!asked.isEmpty());
        QVERIFY2(asked.first().contains(QStringLiteral("the other program keeps showing its own items and pictures")),
                 qPrintable(asked.first()));
        QCOMPARE(c()->m_doc->items.size(), 5);
        QList<QByteArray> windowOwn;
        for (int item = 0; item < 5; ++item)
            windowOwn << shownHere(item);

        // The other program shows its own pictures, not the window's.
        for (int item = 0; item < 3; ++item)
            QCOMPARE(shownBy(other, item), otherOwn.at(item));
        other.send("pane");
        QCOMPARE(other.nextLine(), QByteArray("pane"));
        other.send("save");
        QCOMPARE(other.nextLine(), QByteArray("saved"));
        other.send("asked");
        const QByteArray otherAsked = other.nextLine();
        QVERIFY2(otherAsked.contains("The collection was saved by another program since you opened it"),
                 otherAsked.constData());
        // Its items with its own pictures under Beta's name again, every
        // picture they name on disk.
        const sRead putBack = readBack(path("b/Beta.qvd"));
        QCOMPARE(putBack.itemPictures, otherSaved.itemPictures);
        QCOMPARE(missingPictures(path("b/Beta/"), putBack.pictures), QStringList());
        for (int item = 0; item < 3; ++item)
            QCOMPARE(md5Of(CStorage::picturePathIn(path("b/Beta/"), putBack.itemPictures.at(item).first())),
                     otherOwn.at(item));
        for (int item = 0; item < 3; ++item)
            QCOMPARE(shownBy(other, item), otherOwn.at(item));

        // Now the window's collection was replaced: it shows its own
        // pictures, and asks before its save.
        for (int item = 0; item < 5; ++item)
            QCOMPARE(shownHere(item), windowOwn.at(item));
        const QStringList faults = pkPanePictureFaults(c());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(" | "))));
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        c()->m_localRes->modified = true;
        QVERIFY(!c()->OnSaveDoc());
        QCOMPARE(askedTexts().size(), 1);
        QVERIFY2(askedTexts().first().contains(QStringLiteral("Would you like to replace it with the collection open here?")),
                 qPrintable(askedTexts().first()));
        QCOMPARE(readBack(path("b/Beta.qvd")).itemPictures, otherSaved.itemPictures);

        other.send("quit");
        QVERIFY(other.finish());
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QVERIFY(c()->OnSaveDoc());
        const sRead windowBack = readBack(path("b/Beta.qvd"));
        QCOMPARE(windowBack.itemPictures.size(), 5);
        QCOMPARE(missingPictures(path("b/Beta/"), windowBack.pictures), QStringList());
        for (int item = 0; item < 5; ++item) {
            QCOMPARE(md5Of(CStorage::picturePathIn(path("b/Beta/"), windowBack.itemPictures.at(item).first())),
                     windowOwn.at(item));
            QCOMPARE(shownHere(item), windowOwn.at(item));
        }
        QCOMPARE(hiddenLeftovers(path("b")), QStringList());
    }

    // The window's collection is replaced by another program's Save as:
    // a save answered No saves nothing, an auto-save skips and says why in
    // the status line and the title, and a save answered Yes writes the
    // window's items over it, every picture they name on disk.
    void replacedCollectionAsksBeforeItsSave()
    {
        writeCollectionWithPictures(path("b/Beta.qvd"), QStringLiteral("b2"), 3, 240, 3600);
        writeCollectionWithPictures(path("a/Alpha.qvd"), QStringLiteral("a1"), 3, 0, 7200);
        QVERIFY(open(path("b/Beta.qvd")));
        QList<QByteArray> own;
        for (int item = 0; item < 3; ++item)
            own << shownHere(item);
        CCollectionChild other;
        QVERIFY(other.start(path("a/Alpha.qvd"), QString(), m_dir->path(), path("other-home")));
        QVERIFY(other.waitReady());
        other.send("saveas " + path("b/Beta.qvd").toUtf8());
        QCOMPARE(other.nextLine(), QByteArray("saved as"));
        const sRead replacedBy = readBack(path("b/Beta.qvd"));
        for (int item = 0; item < 3; ++item)
            QCOMPARE(shownHere(item), own.at(item));

        const QString skipped = QStringLiteral("auto-save skipped");
        // The title is set as the window paints.
        m_window->show();
        auto title = [this] {
            c()->update();
            return m_window->windowTitle();
        };
        auto newest = [this](int age) {
            const auto &messages = c()->m_statusWidget->m_messages;
            return age < messages.size() ? messages.at(age).text : QString();
        };
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        c()->m_localRes->modified = true;
        QVERIFY(!c()->OnSaveDoc());
        QCOMPARE(newest(0), QStringLiteral("Saving canceled"));
        QCOMPARE(readBack(path("b/Beta.qvd")).itemPictures, replacedBy.itemPictures);

        c()->OnAutoSave();
        QCOMPARE(newest(0), QStringLiteral("Auto saving...skipped: the collection was saved by another program"));
        PK_TRY_VERIFY(title().contains(skipped));
        QCOMPARE(askedTexts().size(), 1);

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QVERIFY(c()->OnSaveDoc());
        QCOMPARE(newest(0), QStringLiteral("Saving database...done"));
        PK_TRY_VERIFY(!title().contains(skipped));
        const sRead saved = readBack(path("b/Beta.qvd"));
        QCOMPARE(missingPictures(path("b/Beta/"), saved.pictures), QStringList());
        for (int item = 0; item < 3; ++item)
            QCOMPARE(md5Of(CStorage::picturePathIn(path("b/Beta/"), saved.itemPictures.at(item).first())),
                     own.at(item));
        // The other program's version is the kept one, every picture it
        // names still there while that program runs.
        const sRead kept = readBack(path("b/Beta.qvd.000"));
        QCOMPARE(kept.itemPictures, replacedBy.itemPictures);
        QCOMPARE(missingPictures(path("b/Beta/"), kept.pictures), QStringList());
        other.send("check");
        const QByteArray check = other.nextLine();
        QVERIFY2(check.startsWith("shows") && !check.contains("missing"), check.constData());
        other.send("quit");
        QVERIFY(other.finish());
    }
};

PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestPairReplaced)
#include "tst_pairreplaced.moc"
