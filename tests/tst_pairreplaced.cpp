// What two running programs show when one puts another pair in place of the
// collection the other has open ("Save as" over it, answered Yes to both
// questions): each shows, in its item pane, the pictures that are on disk
// now, also after the other program's saves over it; the program whose
// collection was replaced says so plainly when it saves, and its new picture
// gets a number the replaced folder never gave.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>
#include <utime.h>

#include "collection/datafile.h"
#include "collection/storage.h"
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
    // replaced: asked, Yes), the file is touched, and it saves again. After
    // each step both show, for every item, the picture on disk.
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
        // Above every number either folder gave.
        QVERIFY2(pictureIdOf(QString::fromUtf8(covered.mid(8))) > 3, covered.constData());
        other.send("save");
        QCOMPARE(other.nextLine(), QByteArray("saved"));
        other.send("asked");
        const QByteArray asked = other.nextLine();
        QVERIFY2(asked.contains("The collection was replaced by another program since you opened it"), asked.constData());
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
};

PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestPairReplaced)
#include "tst_pairreplaced.moc"
