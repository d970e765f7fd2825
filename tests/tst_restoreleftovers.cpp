// A user's own collection may carry any name, also the one earlier versions
// gave the pair a restore or "Save as" replaced ("<base>~replaced.qvd" with
// its picture folder): it is never taken for something this program left,
// whether the list of known collections holds it or not. Opening, saving
// and starting the program again leave it whole.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "collection/storage.h"
#include "collectionfiles.h"
#include "itemcommandsfixture.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

QByteArray pictureBytes(int seed)
{
    QByteArray bytes(2000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 31 + seed * 7) & 0xff);
    return bytes;
}

} // namespace

class TestRestoreLeftovers : public QObject
{
    Q_OBJECT

    F f;

    QString folder() const { return QFileInfo(f.file()).absolutePath(); }
    QString mineFile() const { return folder() + QStringLiteral("/Veruz~replaced.qvd"); }
    QString minePictures() const { return folder() + QStringLiteral("/Veruz~replaced/"); }
    QString picture(const QString &pictures, int id) const { return CStorage::picturePathIn(pictures, id); }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void userCollectionSurvives_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("withPictures");
        QTest::newRow("not a known collection") << false << true;
        QTest::newRow("a known collection") << true << true;
        QTest::newRow("not known, without a picture folder") << false << false;
    }
    // Beside the collection that is opened, saved and opened again after a
    // new start, the user's "Veruz~replaced" pair stays as it is, and opens.
    void userCollectionSurvives()
    {
        QFETCH(bool, known);
        QFETCH(bool, withPictures);
        // The collection with its pictures 1 and 2 in its own folder.
        f.writeAndOpen(2, [](CDataFile *data) {
            for (int i = 0; i < 2; ++i)
                data->doc.items.at(i)->values[F::FImages].imageList()->images << idNameImg(i + 1, QStringLiteral("p.jpg"));
        });
        const QString pictures = folder() + QStringLiteral("/Veruz/");
        QVERIFY(writeFile(picture(pictures, 1), pictureBytes(1)));
        QVERIFY(writeFile(picture(pictures, 2), pictureBytes(2)));
        // The user's copy of it under the other name, with pictures of its own.
        QVERIFY(QFile::copy(f.file(), mineFile()));
        if (withPictures) {
            QVERIFY(writeFile(picture(minePictures(), 1), pictureBytes(11)));
            QVERIFY(writeFile(picture(minePictures(), 2), pictureBytes(12)));
        }
        const QByteArray mine = readFile(mineFile());
        f.c()->m_settings->knownCollections = known ? QStringList{f.file(), mineFile()} : QStringList{f.file()};

        f.open();
        f.c()->m_localRes->modified = true;
        QVERIFY(f.c()->OnSaveDoc());
        // The program started again, and the collection opened once more.
        f.window.reset();
        f.window.reset(new PK);
        if (f.c()->m_startupTimer)
            f.c()->m_startupTimer->stop();
        f.c()->m_settings->backupsKept = 0;
        f.c()->m_settings->knownCollections = known ? QStringList{f.file(), mineFile()} : QStringList{f.file()};
        f.open();
        QCOMPARE(f.data()->doc.items.size(), 2);

        QCOMPARE(readFile(mineFile()), mine);
        QCOMPARE(QFileInfo::exists(minePictures()), withPictures);
        if (withPictures) {
            QCOMPARE(QDir(minePictures()).entryList(QDir::Files).size(), 2);
            QCOMPARE(readFile(picture(minePictures(), 1)), pictureBytes(11));
            QCOMPARE(readFile(picture(minePictures(), 2)), pictureBytes(12));
        }
        // The collection itself kept its own pictures.
        QCOMPARE(readFile(picture(pictures, 1)), pictureBytes(1));
        QCOMPARE(readFile(picture(pictures, 2)), pictureBytes(2));

        // And the user's collection opens as one.
        f.data()->fileName = QFileInfo(mineFile()).fileName();
        f.data()->folder = folder();
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.c()->m_loadedFileName, QFileInfo(mineFile()).fileName());
        QCOMPARE(f.data()->doc.items.size(), 2);
        QCOMPARE(f.c()->m_storage->settings.imageFolder, minePictures());
    }
};

PK_TEST_MAIN(TestRestoreLeftovers)
#include "tst_restoreleftovers.moc"
