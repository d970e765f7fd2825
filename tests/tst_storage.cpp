// The picture store: file names and ids, scaling to the collection's maximum
// size, refusing what is not a picture, never reporting a picture as stored
// when its file did not reach the disk, and two programs storing pictures
// into one folder at the same moment.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "otheraccount.h"
#include "smalldisk.h"
#include "testenv.h"

namespace {

quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendChunk(QByteArray &png, const QByteArray &type, const QByteArray &data)
{
    char be[4];
    qToBigEndian(quint32(data.size()), be);
    png.append(be, 4);
    const QByteArray body = type + data;
    png.append(body);
    qToBigEndian(crc32(body), be);
    png.append(be, 4);
}

// A black-and-white PNG of the given size. With complete data it decodes to a
// 1-bit picture (an eighth of a byte per pixel), so even a picture above the
// size limit costs little; without it only the header is valid.
QByteArray monoPng(quint32 width, quint32 height, bool completeData)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr(8, '\0');
    qToBigEndian(width, ihdr.data());
    qToBigEndian(height, ihdr.data() + 4);
    ihdr.append("\x01\x00\x00\x00\x00", 5); // 1-bit greyscale
    appendChunk(png, "IHDR", ihdr);
    QByteArray rows;
    if (completeData)
        rows = QByteArray(int(height * (1 + (width + 7) / 8)), '\0');
    appendChunk(png, "IDAT", qCompress(rows, 9).mid(4)); // zlib stream without Qt's length
    if (completeData)
        appendChunk(png, "IEND", QByteArray());
    return png;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

QImage picture(int w, int h, QColor colour = Qt::darkCyan)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The files of a folder, hidden ones too, but for the folder's note of the
// numbers it gave and its locks' file.
QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    names.removeAll(CPictureFolderUse::fileName());
    names.removeAll(CPictureFolderUse::lockFileName());
    return names;
}

} // namespace

class TestStorage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir *m_dir = nullptr;
    QString m_folder; // picture folder of the store, ends with "/"

    CStorageSettings settings(int cells = 0) const
    {
        CStorageSettings s;
        s.imageFolder = m_folder;
        s.cacheCells = cells;
        return s;
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_folder = m_dir->path() + QStringLiteral("/Coins/");
    }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }

    void defaults()
    {
        const CStorageSettings s;
        QCOMPARE(s.maxPictureSize, QSize(-1, -1));
        QCOMPARE(s.cacheCells, 0);
        QCOMPARE(QByteArray(s.imageFormats[0].format), QByteArray("JPG"));
        QCOMPARE(s.imageFormats[0].quality, 100);
        QCOMPARE(QByteArray(s.imageFormats[1].format), QByteArray("TIFF"));
        QCOMPARE(s.previewPictures, 1);
        QCOMPARE(s.previewQuality, 1);
        QVERIFY(s.imageFolder.isEmpty() && s.thumbFolder.isEmpty() && s.tempFolder.isEmpty());
        CStorage store(nullptr, s);
        QCOMPARE(store.nextImageId, 1);
    }

    void fileNames()
    {
        CStorage store(nullptr, settings());
        QCOMPARE(store.getNamebyID(26, false), m_folder + "img0000001a.jpg");
        QCOMPARE(store.getNamebyID(26, true), m_folder);
        QCOMPARE(store.getNamebyID(0x7fffffff, false), m_folder + "img7fffffff.jpg");

        QVERIFY(QDir().mkpath(m_folder));
        int number = 1;
        QCOMPARE(store.getUniqueNameID("img.jpg", number), m_folder + "img00000001.jpg");
        QCOMPARE(number, 1);
        writeFile(m_folder + "img00000001.jpg", "x");
        writeFile(m_folder + "img00000002.jpg", "x");
        QCOMPARE(store.getUniqueNameID("img.jpg", number), m_folder + "img00000003.jpg");
        QCOMPARE(number, 3);
        // A dangling link is taken as occupied: nothing is written through it.
        QCOMPARE(::symlink(qPrintable(m_dir->path() + "/elsewhere"), qPrintable(m_folder + "img00000003.jpg")), 0);
        QCOMPARE(store.getUniqueNameID("img.jpg", number), m_folder + "img00000004.jpg");
        QCOMPARE(number, 4);

        number = -1;
        QVERIFY(store.getUniqueNameID("img.jpg", number).isEmpty());
        QCOMPARE(number, -1);
    }

    void idsAndFileNames()
    {
        QVERIFY(QDir().mkpath(m_folder));
        writeFile(m_folder + "img00000001.jpg", "taken");
        CStorage store(nullptr, settings());
        const QImage image = picture(40, 30);
        const idNameImg a = store.addImage(&image, "front");
        const idNameImg b = store.addImage(&image, QString());
        QCOMPARE(a.id, 2);
        QCOMPARE(a.name, QStringLiteral("front"));
        QCOMPARE(b.id, 3);
        QCOMPARE(b.name, QStringLiteral("3")); // named by its id
        QCOMPARE(store.nextImageId, 4);
        const QRegularExpression pattern(QStringLiteral("^img[0-9a-f]{8}\\.jpg$"));
        const QStringList names = filesIn(m_folder);
        QCOMPARE(names, QStringList({"img00000001.jpg", "img00000002.jpg", "img00000003.jpg"}));
        for (const QString &name : names)
            QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
        QCOMPARE(QImageReader(m_folder + "img00000002.jpg").format(), QByteArray("jpeg"));
        QCOMPARE(QFile(m_folder + "img00000001.jpg").size(), qint64(5)); // not overwritten

        // After Clear numbering starts at 1 again and skips existing files.
        store.Clear();
        QCOMPARE(store.nextImageId, 1);
        QCOMPARE(store.addImage(&image, "again").id, 4);
    }

    void scaling_data()
    {
        QTest::addColumn<QSize>("maxSize");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("maxAfter");
        QTest::newRow("unset, 6000x3000") << QSize(-1, -1) << QSize(6000, 3000) << false
                                          << QSize(4096, 2048) << QSize(4096, 4096);
        QTest::newRow("unset, 6000x3000 from file") << QSize(-1, -1) << QSize(6000, 3000) << true
                                                    << QSize(4096, 2048) << QSize(4096, 4096);
        QTest::newRow("1024x768, 2000x1000") << QSize(1024, 768) << QSize(2000, 1000) << false
                                             << QSize(1024, 512) << QSize(1024, 768);
        QTest::newRow("1024x768, tall 500x1000") << QSize(1024, 768) << QSize(500, 1000) << true
                                                 << QSize(384, 768) << QSize(1024, 768);
        QTest::newRow("1024x768, fits exactly") << QSize(1024, 768) << QSize(1024, 768) << false
                                                << QSize(1024, 768) << QSize(1024, 768);
        QTest::newRow("-1x600 keeps own size") << QSize(-1, 600) << QSize(2000, 1000) << false
                                               << QSize(2000, 1000) << QSize(-1, 600);
        QTest::newRow("800x0 keeps own size") << QSize(800, 0) << QSize(2000, 1000) << true
                                              << QSize(2000, 1000) << QSize(800, 0);
        QTest::newRow("small stays small") << QSize(-1, -1) << QSize(10, 20) << false
                                           << QSize(10, 20) << QSize(4096, 4096);
    }
    void scaling()
    {
        QFETCH(QSize, maxSize);
        QFETCH(QSize, source);
        QFETCH(bool, fromFile);
        QFETCH(QSize, stored);
        QFETCH(QSize, maxAfter);
        CStorageSettings s = settings();
        s.maxPictureSize = maxSize;
        CStorage store(nullptr, s);
        idNameImg result;
        if (fromFile) {
            const QString path = m_dir->path() + QStringLiteral("/in/scan.png");
            QDir().mkpath(m_dir->path() + QStringLiteral("/in"));
            QVERIFY(picture(source.width(), source.height()).save(path));
            result = store.addImage(path);
            QCOMPARE(result.name, QStringLiteral("scan.png"));
        } else {
            const QImage image = picture(source.width(), source.height());
            result = store.addImage(&image, "p");
        }
        QCOMPARE(result.id, 1);
        const QString file = m_folder + QStringLiteral("img00000001.jpg");
        QImageReader reader(file);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), stored);
        QCOMPARE(store.getImage(1).size(), stored);
        QCOMPARE(store.settings.maxPictureSize, maxAfter);
    }

    void refusedInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text file") << QByteArray("just some text, no picture\n");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("damaged PNG") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 24);
        QTest::newRow("PNG header claiming 20000x20000") << monoPng(20000, 20000, false);
        // Would decode fine, but is above 100 megapixels.
        QTest::newRow("decodable PNG of 10001x10000") << monoPng(10001, 10000, true);
        QTest::newRow("decodable PNG of 200000x600") << monoPng(200000, 600, true);
    }
    void refusedInput()
    {
        QFETCH(QByteArray, bytes);
        const QString path = m_dir->path() + QStringLiteral("/in/notes.jpg");
        writeFile(path, bytes);
        CStorage store(nullptr, settings());
        const idNameImg result = store.addImage(path);
        QCOMPARE(result.id, -1);
        QCOMPARE(result.name, QStringLiteral("notes.jpg"));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr); // busy cursor gone
        QCOMPARE(store.nextImageId, 1);                       // no id used up
        QVERIFY(filesIn(m_folder).isEmpty());
        QCOMPARE(store.addImage(m_dir->path() + "/in/missing.png").id, -1);

        // The same bytes in the picture folder make getImage give nothing.
        writeFile(m_folder + QStringLiteral("img00000005.jpg"), bytes);
        QVERIFY(store.getImage(5).isNull());
    }

    void sizeCheckAllowsOrdinaryPictures()
    {
        // A real 20000x20 picture (400000 pixels) passes the size check.
        const QString path = m_dir->path() + QStringLiteral("/in/strip.png");
        QDir().mkpath(m_dir->path() + QStringLiteral("/in"));
        QVERIFY(picture(20000, 20).save(path));
        QVERIFY(!CStorage::readPictureFile(path).isNull());
        writeFile(path, monoPng(9000, 9000, true)); // the same kind as refused above
        QCOMPARE(CStorage::readPictureFile(path).size(), QSize(9000, 9000));
        QVERIFY(CStorage::readPictureFile(m_dir->path() + QStringLiteral("/in")).isNull());
    }

    void nullPictures()
    {
        CStorage store(nullptr, settings());
        const QImage empty;
        const idNameImg a = store.addImage(&empty, "x");
        QCOMPARE(a.id, -1);
        QCOMPARE(a.name, QString());
        const idNameImg b = store.addImage(static_cast<const QImage *>(nullptr), "x");
        QCOMPARE(b.id, -1);
        QCOMPARE(b.name, QString());
        QCOMPARE(store.nextImageId, 1);
    }

    void folderHandling()
    {
        // A missing picture folder (with missing parents) is created.
        CStorageSettings s = settings();
        s.imageFolder = m_dir->path() + QStringLiteral("/a/b/c/");
        CStorage store(nullptr, s);
        const QImage image = picture(8, 8);
        QCOMPARE(store.addImage(&image, "one").id, 1);
        QVERIFY(QFileInfo::exists(s.imageFolder + "img00000001.jpg"));

        // A plain file where the folder should be: nothing is stored, the
        // file stays as it was.
        const QString blocker = m_dir->path() + QStringLiteral("/blocked");
        writeFile(blocker, "mine");
        store.settings.imageFolder = blocker + QLatin1Char('/');
        const idNameImg r = store.addImage(&image, "two");
        QCOMPARE(r.id, -1);
        QCOMPARE(r.name, QString());
        QCOMPARE(store.nextImageId, 2);
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("mine"));

        // No folder at all: nothing lands in the working folder.
        const QString work = m_dir->path() + QStringLiteral("/work");
        QVERIFY(QDir().mkpath(work));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        store.settings.imageFolder.clear();
        const idNameImg n = store.addImage(&image, "three");
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(n.id, -1);
        QVERIFY(filesIn(work).isEmpty());

        // Back to a usable folder: numbering carries on where it stood.
        store.settings.imageFolder = s.imageFolder;
        QCOMPARE(store.addImage(&image, "four").id, 2);
    }

    void failedWriteIsNotStored()
    {
        CStorageSettings s = settings();
        qstrncpy(s.imageFormats[0].format, "NOSUCHFORMAT", sizeof(s.imageFormats[0].format));
        CStorage store(nullptr, s);
        const QImage image = picture(8, 8);
        const idNameImg r = store.addImage(&image, "x");
        QCOMPARE(r.id, -1);
        QCOMPARE(r.name, QString());
        QVERIFY(filesIn(m_folder).isEmpty());
        QCOMPARE(store.nextImageId, 1);

        // The next picture that can be written gets the first free id.
        store.settings.imageFormats[0] = CStorageSettings().imageFormats[0];
        QCOMPARE(store.addImage(&image, "y").id, 1);
        QCOMPARE(store.addImage(&image, "z").id, 2);
    }

    // Two programs store pictures into one folder at the same moment (one
    // collection open in both, or two sharing the folder), many times over:
    // when both pick the same free name, the one that loses takes the next
    // free number. Every picture is stored, each into a file of its own.
    void twoProgramsStoringAtOnceBothSucceed()
    {
        const int pictures = 200;
        const QImage image = picture(8, 8);
        int start[2], report[2];
        QCOMPARE(::pipe(start), 0);
        QCOMPARE(::pipe(report), 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            CStorage store(nullptr, settings());
            char go = 0;
            bool ok = ::read(start[0], &go, 1) == 1;
            QByteArray ids;
            for (int i = 0; i < pictures && ok; ++i)
                ids += QByteArray::number(store.addImage(&image, QStringLiteral("other")).id) + ' ';
            ok = ok && ::write(report[1], ids.constData(), size_t(ids.size())) == ssize_t(ids.size());
            _exit(ok ? 0 : 1);
        }
        ::close(report[1]);
        CStorage store(nullptr, settings());
        QCOMPARE(::write(start[1], "g", 1), ssize_t(1));
        QList<int> mine;
        for (int i = 0; i < pictures; ++i)
            mine << store.addImage(&image, QStringLiteral("mine")).id;
        QByteArray said;
        char buffer[4096];
        for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, int(got));
        ::close(report[0]);
        ::close(start[0]);
        ::close(start[1]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        QSet<int> all;
        for (const QByteArray &id : said.split(' ')) {
            if (!id.isEmpty())
                all.insert(id.toInt());
        }
        QCOMPARE(all.size(), pictures);
        for (int id : qAsConst(mine))
            all.insert(id);
        QVERIFY2(!all.contains(-1), "a picture was not stored");
        QCOMPARE(all.size(), 2 * pictures);
        QCOMPARE(filesIn(m_folder).size(), 2 * pictures);
        for (int id : qAsConst(all))
            QVERIFY(QFileInfo::exists(store.getNamebyID(id, false)));
    }

    // A number a picture folder handed out is never handed out again, by
    // any store: a picture deleted under one program (its collection saved
    // without it) can't come back as another item's picture in a second
    // one that still names it. Without the folder's note (a folder of an
    // earlier version) the numbers count from the pictures there.
    void numbersAreNeverGivenTwice()
    {
        const QImage image = picture(8, 8);
        CStorage first(nullptr, settings());
        CStorage second(nullptr, settings());
        QCOMPARE(first.addImage(&image, "a").id, 1);
        QCOMPARE(first.addImage(&image, "b").id, 2);
        QCOMPARE(second.addImage(&image, "c").id, 3);
        QVERIFY(QFile::remove(m_folder + "img00000003.jpg"));
        QVERIFY(QFile::remove(m_folder + "img00000002.jpg"));
        // A collection opened again starts from the lowest number.
        second.Clear();
        QCOMPARE(second.addImage(&image, "d").id, 4);
        QCOMPARE(first.addImage(&image, "e").id, 5);
        QCOMPARE(readFile(m_folder + CPictureFolderUse::fileName()), QByteArray("last-given 00000005\n"));

        QVERIFY(QFile::remove(m_folder + CPictureFolderUse::fileName()));
        second.Clear();
        QCOMPARE(second.addImage(&image, "f").id, 6);
        // An earlier version's picture above the note is passed over.
        writeFile(m_folder + "img00000007.jpg", "earlier");
        writeFile(m_folder + "img00000009.jpg", "earlier");
        QCOMPARE(first.addImage(&image, "g").id, 10);
        QCOMPARE(filesIn(m_folder), QStringList({"img00000001.jpg", "img00000004.jpg", "img00000005.jpg",
                                                 "img00000006.jpg", "img00000007.jpg", "img00000009.jpg",
                                                 "img0000000a.jpg"}));
    }

    // A new picture takes its name only where nothing has it, whole: a
    // name taken after the number was given (here a link that points
    // nowhere, which no look at the name finds) moves the picture to the
    // next number; the link is not written through, and no piece of a
    // picture is left under any name.
    void nameTakenMeanwhileMovesToTheNextNumber()
    {
        QVERIFY(QDir().mkpath(m_folder));
        const QString elsewhere = m_dir->path() + QStringLiteral("/elsewhere.jpg");
        QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(),
                           QFile::encodeName(m_folder + "img00000001.jpg").constData()),
                 0);
        CStorage store(nullptr, settings());
        const QImage image = picture(16, 16);
        const idNameImg added = store.addImage(&image, "moved");
        QCOMPARE(added.id, 2);
        QVERIFY(QFileInfo(m_folder + "img00000001.jpg").isSymLink());
        QVERIFY(!QFileInfo::exists(elsewhere));
        QCOMPARE(filesIn(m_folder), QStringList({"img00000001.jpg", "img00000002.jpg"}));
        QCOMPARE(QImage(m_folder + "img00000002.jpg").size(), QSize(16, 16));
        QCOMPARE(store.picturesMadeIn(m_folder), QSet<int>({2}));
    }

    void numbersNoteFromOutside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "file" << QByteArray();
        QTest::newRow("garbage") << "file" << QByteArray("\x00\xff\x12garbage", 10);
        QTest::newRow("not hex") << "file" << QByteArray("last-given 0000000g\n");
        QTest::newRow("capital hex") << "file" << QByteArray("last-given 0000000A\n");
        QTest::newRow("more after the line") << "file" << QByteArray("last-given 00000001\nlast-given 7fffffff\n");
        QTest::newRow("above the last number") << "file" << QByteArray("last-given 80000000\n");
        QTest::newRow("a megabyte") << "file" << QByteArray(1 << 20, 'x');
        QTest::newRow("a link to a file elsewhere") << "link" << QByteArray("last-given 00000001\n");
        QTest::newRow("a folder") << "folder" << QByteArray();
        QTest::newRow("a pipe") << "pipe" << QByteArray();
    }
    // The note of the numbers a folder gave comes from outside: anything
    // but the one line it writes counts as no note (the pictures there
    // count), a link is never followed nor written through, a pipe never
    // waited on; a plain file is written over with a good note.
    void numbersNoteFromOutside()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        const QString note = m_folder + CPictureFolderUse::fileName();
        const QString elsewhere = m_dir->path() + QStringLiteral("/elsewhere");
        for (const char *name : {"img00000001.jpg", "img00000002.jpg", "img00000003.jpg"})
            writeFile(m_folder + name, "x");
        if (kind == QLatin1String("file")) {
            writeFile(note, bytes);
        } else if (kind == QLatin1String("link")) {
            writeFile(elsewhere, bytes);
            QVERIFY(QFile::link(elsewhere, note));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(note));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(note).constData(), 0600), 0);
        }
        CStorage store(nullptr, settings());
        const QImage image = picture(8, 8);
        QCOMPARE(store.addImage(&image, "a").id, 4);
        QCOMPARE(store.addImage(&image, "b").id, 5);
        QCOMPARE(CPictureFolderUse::othersUse(m_folder) == CPictureFolderUse::kOthers, false);
        if (kind == QLatin1String("file"))
            QCOMPARE(readFile(note), QByteArray("last-given 00000005\n"));
        if (kind == QLatin1String("link")) {
            QVERIFY(QFileInfo(note).isSymLink());
            QCOMPARE(readFile(elsewhere), bytes);
        }
    }

    // Once the last number (0x7fffffff) was given and a picture has it, the
    // numbers above are used up, not the numbers: a new picture takes the
    // first number no picture of the folder has (its name taken by a call
    // that refuses an existing one), and the store says nothing of a
    // failure. The note keeps its word.
    void numbersUsedUp()
    {
        const QString note = m_folder + CPictureFolderUse::fileName();
        writeFile(note, "last-given 7fffffff\n");
        writeFile(m_folder + "img00000001.jpg", "x");
        writeFile(m_folder + "img7fffffff.jpg", "x");
        CStorage store(nullptr, settings());
        const QImage image = picture(8, 8);
        QCOMPARE(store.addImage(&image, "free").id, 2);
        QCOMPARE(store.notStoredMessage(QStringLiteral("free.png")), QString());
        QCOMPARE(store.addImage(&image, "more").id, 3);
        QCOMPARE(filesIn(m_folder),
                 QStringList({"img00000001.jpg", "img00000002.jpg", "img00000003.jpg", "img7fffffff.jpg"}));
        QCOMPARE(readFile(note), QByteArray("last-given 7fffffff\n"));
        // A block of numbers for pictures coming in finds a free run too.
        QCOMPARE(CPictureFolderUse::reserveNumbers(m_folder, 1, 3), 4);
    }

    void noteNotTaken_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another account's note") << "other account";
        QTest::newRow("a note others may write") << "others may write";
        QTest::newRow("the account's own note, far above the pictures") << "far above";
    }
    // A note that says the folder gave every number but one ("last-given
    // 7ffffffe", as another account may plant it) is not taken when it is
    // not the account's own file that only it may write, or names a number
    // far above the folder's pictures: the numbers come from the pictures
    // there, as many as wanted, a block of them for pictures coming in as
    // well; the note stays as it was, the clean-up is told it cannot delete
    // (a number it cannot note as given could come back), and the program
    // says why once.
    void noteNotTaken()
    {
        QFETCH(QString, kind);
        CPictureFolderUse::forgetNotices();
        const QString note = m_folder + CPictureFolderUse::fileName();
        const QByteArray planted("last-given 7ffffffe\n");
        writeFile(note, planted);
        for (const char *name : {"img00000001.jpg", "img00000002.jpg", "img00000003.jpg"})
            writeFile(m_folder + name, "x");
        const QByteArray name = QFile::encodeName(note);
        if (kind == QLatin1String("other account")) {
            PK_SKIP_UNLESS_FILES_CAN_BE_GIVEN();
            QCOMPARE(::chown(name.constData(), COtherAccount::kUid, COtherAccount::kUid), 0);
            QCOMPARE(::chmod(name.constData(), 0644), 0);
        } else if (kind == QLatin1String("others may write")) {
            QCOMPARE(::chmod(name.constData(), 0666), 0);
        }
        CStorage store(nullptr, settings());
        const QImage image = picture(8, 8);
        for (int id = 4; id <= 8; ++id)
            QCOMPARE(store.addImage(&image, "new").id, id);
        QCOMPARE(CPictureFolderUse::reserveNumbers(m_folder, 1, 40), 9);
        QCOMPARE(readFile(note), planted);
        QVERIFY(!CPictureFolderUse::noteGiven(m_folder, 8));
        QCOMPARE(readFile(note), planted);
        const QVector<CPictureFolderUse::SNotice> told = CPictureFolderUse::takeNotices();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).kind, kind == QLatin1String("far above") ? CPictureFolderUse::kNoteNotPlausible
                                                                      : CPictureFolderUse::kNoteNotOwn);
        QCOMPARE(told.at(0).path, QDir::cleanPath(note));
    }

    // A note at the last number (damaged, or brought along by a copy) does
    // not refuse every picture for good: the numbers are counted from the
    // pictures there, above every one of them, and the note stays as it is.
    // As it can no longer say which numbers were given, the clean-up deletes
    // nothing (so the pictures, and with them the count, only grow), and
    // says so once.
    void noteAtTheLastNumber()
    {
        const QString note = m_folder + CPictureFolderUse::fileName();
        writeFile(note, "last-given 7fffffff\n");
        for (const char *name : {"img00000001.jpg", "img00000002.jpg", "img00000005.jpg"})
            writeFile(m_folder + name, "x");
        CStorage store(nullptr, settings());
        const QImage image = picture(8, 8);
        QCOMPARE(store.addImage(&image, "a").id, 6);
        QCOMPARE(store.addImage(&image, "b").id, 7);
        // Another store starting low, and one whose collection names more.
        CStorage other(nullptr, settings());
        QCOMPARE(other.addImage(&image, "c").id, 8);
        other.nextImageId = 20;
        QCOMPARE(other.addImage(&image, "d").id, 20);
        QCOMPARE(readFile(note), QByteArray("last-given 7fffffff\n"));

        CPictureFolderUse::takeNotices();
        QVERIFY(!CPictureFolderUse::noteGiven(m_folder, 20));
        QVERIFY(!CPictureFolderUse::noteGiven(m_folder, 3));
        const QVector<CPictureFolderUse::SNotice> told = CPictureFolderUse::takeNotices();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).kind, CPictureFolderUse::kNoteAtEnd);
        QCOMPARE(told.at(0).path, QDir::cleanPath(note));
        QVERIFY(!CPictureFolderUse::noticesPending());
    }

    void linkedNote_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("a hard link to a user's file") << false;
        QTest::newRow("a snapshot of the folder made with cp -al") << true;
    }
    // The note is another name of a file (a user's hard link, or a snapshot
    // of the folder that links every file): nothing is written through it.
    // A new note takes the name, the other file keeps its bytes, and the
    // use another program holds on the folder still counts afterwards (it
    // is held on the locks' file, which is never replaced), as one an
    // earlier version holds on the note itself does.
    void linkedNote()
    {
        QFETCH(bool, snapshot);
        const QString note = m_folder + CPictureFolderUse::fileName();
        for (const char *name : {"img00000001.jpg", "img00000002.jpg", "img00000003.jpg"})
            writeFile(m_folder + name, "x");
        const QString other = snapshot ? m_dir->path() + QStringLiteral("/snapshot/") + CPictureFolderUse::fileName()
                                       : m_dir->path() + QStringLiteral("/mine.txt");
        const QByteArray otherBytes = snapshot ? QByteArray("last-given 00000003\n") : QByteArray("mine\n");
        writeFile(other, otherBytes);
        QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(note).constData()), 0);

        // Another program with one of the folder's collections open.
        int ready[2], done[2];
        QCOMPARE(::pipe(ready), 0);
        QCOMPARE(::pipe(done), 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            CPictureFolderUse use(m_folder);
            char c = 'r';
            bool ok = ::write(ready[1], &c, 1) == 1;
            ok = ::read(done[0], &c, 1) >= 0 && ok;
            _exit(ok ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(done[0]);
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        QCOMPARE(CPictureFolderUse::othersUse(m_folder), CPictureFolderUse::kOthers);

        CStorage store(nullptr, settings());
        const QImage image = picture(8, 8);
        QCOMPARE(store.addImage(&image, "a").id, 4);
        QCOMPARE(readFile(other), otherBytes);
        QCOMPARE(readFile(note), QByteArray("last-given 00000004\n"));
        QVERIFY(CPictureFolderUse::noteGiven(m_folder, 9));
        QCOMPARE(readFile(note), QByteArray("last-given 00000009\n"));
        QCOMPARE(readFile(other), otherBytes);
        struct stat noteInfo, otherInfo;
        QCOMPARE(::lstat(QFile::encodeName(note).constData(), &noteInfo), 0);
        QCOMPARE(::lstat(QFile::encodeName(other).constData(), &otherInfo), 0);
        QVERIFY(noteInfo.st_ino != otherInfo.st_ino);
        QVERIFY(S_ISREG(noteInfo.st_mode) && noteInfo.st_nlink == 1);
        // The other program still counts, and once it has ended nobody does.
        QCOMPARE(CPictureFolderUse::othersUse(m_folder), CPictureFolderUse::kOthers);
        QCOMPARE(::write(done[1], "q", 1), ssize_t(1));
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(ready[0]);
        ::close(done[1]);
        QCOMPARE(CPictureFolderUse::othersUse(m_folder), CPictureFolderUse::kAlone);

        // An earlier version's program holds its use on the note itself.
        const int earlier = ::open(QFile::encodeName(note).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(earlier >= 0);
        struct flock use = {};
        use.l_type = F_RDLCK;
        use.l_whence = SEEK_SET;
        use.l_start = 1;
        use.l_len = 1;
        QCOMPARE(::fcntl(earlier, F_OFD_SETLK, &use), 0);
        QCOMPARE(CPictureFolderUse::othersUse(m_folder), CPictureFolderUse::kOthers);
        ::close(earlier);
        QCOMPARE(CPictureFolderUse::othersUse(m_folder), CPictureFolderUse::kAlone);
    }

    // When a picture cannot be stored the store says why: a folder that
    // cannot be written, a full disk; a file that is no picture is still
    // called damaged.
    void notStoredSaysWhy()
    {
        CSmallDisk disk(m_dir->path() + QStringLiteral("/disk"), 512);
        PK_SMALL_DISK_OR_SKIP(disk);
        CStorageSettings s = settings();
        s.imageFolder = disk.path() + QStringLiteral("/Coins/");
        CStorage store(nullptr, s);
        const QImage image = picture(64, 64);
        QCOMPARE(store.addImage(&image, "a").id, 1);

        QVERIFY(disk.setReadOnly(true));
        QCOMPARE(store.addImage(&image, "b").id, -1);
        QCOMPARE(store.notStoredMessage(QStringLiteral("b.png")),
                 QStringLiteral("The picture b.png could not be stored.\r\nThe folder cannot be written."));
        QVERIFY(disk.setReadOnly(false));

        QVERIFY(disk.fill());
        QImage noise(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) & 0xff, (x * y * 31) & 0xff, (x ^ y) & 0xff));
        }
        QCOMPARE(store.addImage(&noise, QString()).id, -1);
        QCOMPARE(store.notStoredMessage(QString()),
                 QStringLiteral("The picture could not be stored.\r\nThere is no room left on the disk."));
        QCOMPARE(filesIn(s.imageFolder), QStringList({"img00000001.jpg"}));

        const QString text = m_dir->path() + QStringLiteral("/notes.png");
        writeFile(text, "not a picture");
        QCOMPARE(store.addImage(text).id, -1);
        QCOMPARE(store.notStoredMessage(text), QStringLiteral("The file %1 corrupted or is too large!").arg(text));
    }

    void getImageReturnsPicturesThatStayValid()
    {
        CStorage store(nullptr, settings());
        const QImage red = picture(30, 20, Qt::red);
        const QImage blue = picture(50, 10, Qt::blue);
        QCOMPARE(store.addImage(&red, "r").id, 1);
        QCOMPARE(store.addImage(&blue, "b").id, 2);
        QVERIFY(store.getImage(-1).isNull());
        QVERIFY(store.getImage(99).isNull());

        const QImage first = store.getImage(1);
        const QImage second = store.getImage(2);
        // The first picture is still intact after the next request.
        QCOMPARE(first.size(), QSize(30, 20));
        QVERIFY(qRed(first.pixel(15, 10)) > 200 && qBlue(first.pixel(15, 10)) < 60);
        QCOMPARE(second.size(), QSize(50, 10));
        QVERIFY(qBlue(second.pixel(25, 5)) > 200);

        // Without cells every request reads the file again.
        QVERIFY(QFile::remove(store.getNamebyID(1, false)));
        QVERIFY(store.getImage(1).isNull());
        QCOMPARE(first.size(), QSize(30, 20));
    }

    void cellsKeepRecentPictures()
    {
        CStorage store(nullptr, settings(2));
        const QImage image = picture(16, 16);
        QCOMPARE(store.addImage(&image, "").id, 1); // cell 0 (the first never-used)
        QCOMPARE(store.addImage(&image, "").id, 2); // cell 1 (never used: oldest)
        QCOMPARE(store.addImage(&image, "").id, 3); // both age 0: the first, 1 goes
        for (int id = 1; id <= 3; ++id)
            QVERIFY(QFile::remove(store.getNamebyID(id, false)));
        // Served from the cells although the files are gone.
        QVERIFY(!store.getImage(3).isNull());
        QVERIFY(!store.getImage(2).isNull());
        QVERIFY(store.getImage(1).isNull());

        // A decoded file replaces the oldest cell: 3 was asked for before 2.
        const QImage other = picture(4, 4);
        CStorageSettings s = settings(0);
        CStorage writer(nullptr, s);
        writer.nextImageId = 7;
        QCOMPARE(writer.addImage(&other, "").id, 7);
        QVERIFY(store.getImage(2).size() == QSize(16, 16)); // ages 3's cell
        QCOMPARE(store.getImage(7).size(), QSize(4, 4));
        QVERIFY(!store.getImage(2).isNull());
        QVERIFY(store.getImage(3).isNull());

        // Clear forgets every cell.
        store.Clear();
        QVERIFY(store.getImage(2).isNull());
        QCOMPARE(store.getImage(7).size(), QSize(4, 4)); // read from its file
    }
};

PK_TEST_MAIN(TestStorage)
#include "tst_storage.moc"
