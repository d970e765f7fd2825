// Several programs with one picture folder, from two home folders (two
// accounts, or two machines with one documents folder): one collection open
// in two programs (the second opened it anyway), or two collections sharing
// the folder. A picture number once handed out is never handed out again,
// so no item ever shows another item's picture; while another program uses
// the folder, holds the lock of a collection whose pictures live there, or
// neither (one that opened second and cannot use the folder's lock files),
// a save's clean-up keeps every picture that program may still show, so no
// file on disk ever names a missing picture; what no file names goes with a
// save a week later.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSet>

#include <sys/stat.h>

#include "collectionchild.h"
#include "collectionfiles.h"
#include "collectionwindowcase.h"
#include "collection/picturefolderuse.h"
#include "collection/storage.h"
#include "collection/unnamedpictures.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/vuzerized.h"
#include "otheraccount.h"
#include "platform/systemsources.h"
#include "picturecollection.h"
#include "testenv.h"

namespace {

const int kItems = 20;

// Which item each picture was handed out for: the collection's own ones
// (item i names picture i + 1) and every cover a program stored since. A
// name handed out a second time is a fault of its own.
struct sGiven
{
    QHash<QString, int> itemOf;
    QString twice;

    sGiven()
    {
        for (int i = 0; i < kItems; ++i)
            itemOf.insert(pictureName(i + 1), i);
    }
    void add(const QString &name, int item)
    {
        if (itemOf.contains(name) && twice.isEmpty())
            twice = name;
        itemOf.insert(name, item);
    }
    // What is wrong with a collection file: unreadable, naming a missing
    // picture, or an item naming a picture handed out for another item.
    QString faultOf(const QString &file, const QString &pictures) const
    {
        if (!QFileInfo::exists(file))
            return QString();
        const sRead read = readBack(file);
        if (!read.whole)
            return file + QStringLiteral(" does not read whole");
        const QStringList missing = missingPictures(pictures, read.pictures);
        if (!missing.isEmpty())
            return file + QStringLiteral(" names missing ") + missing.join(QLatin1Char(' '));
        for (int i = 0; i < read.itemPictures.size(); ++i) {
            for (int id : read.itemPictures.at(i)) {
                if (itemOf.value(pictureName(id), -1) != i)
                    return QStringLiteral("%1: item %2 names %3").arg(file).arg(i).arg(pictureName(id));
            }
        }
        return QString();
    }
    // What is wrong with what a program shows ("check"): a missing picture,
    // or an item showing a picture handed out for another item.
    QString faultOfShown(const QByteArray &said) const
    {
        if (!said.startsWith("shows"))
            return QString::fromUtf8(said);
        for (const QByteArray &word : said.mid(6).split(' ')) {
            if (word.startsWith("missing:"))
                return QStringLiteral("shows a missing picture: ") + QString::fromUtf8(word.mid(8));
            const int colon = word.indexOf(':');
            if (colon <= 0)
                continue;
            const int item = word.left(colon).toInt();
            const QString name = QString::fromUtf8(word.mid(colon + 1));
            if (itemOf.value(name, -1) != item)
                return QStringLiteral("item %1 shows %2").arg(item).arg(name);
        }
        return QString();
    }
};

// A program's cover of an item: the picture's name, noted as given.
QString coverIn(CCollectionChild &program, int item, sGiven &given)
{
    program.send("cover " + QByteArray::number(item));
    const QByteArray said = program.nextLine();
    if (!said.startsWith("covered "))
        return QString();
    const QString name = QString::fromUtf8(said.mid(8));
    given.add(name, item);
    return name;
}

// A collection of kItems items where item i names picture i + 1, with those
// pictures in its folder.
void writeShared(const QString &file, const QString &pictures)
{
    QList<QList<int>> named;
    for (int i = 0; i < kItems; ++i) {
        named << QList<int>({i + 1});
        QVERIFY(writeFile(pictures + pictureName(i + 1), "jpg"));
    }
    writePictureCollection(file, kItems, 10, named);
}

// The pictures in folder that none of files names.
QStringList unnamedPictures(const QString &folder, const QStringList &files)
{
    QSet<int> named;
    for (const QString &file : files) {
        if (QFileInfo::exists(file))
            named.unite(readBack(file).pictures);
    }
    QStringList unnamed;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("img*.jpg")}, QDir::Files, QDir::Name)) {
        if (!named.contains(pictureIdOf(name)))
            unnamed << name;
    }
    return unnamed;
}

} // namespace

class TestSharedPictures : public QObject, public CCollectionWindowCase
{
    Q_OBJECT

    // The window gives item a new picture of its own (unsaved).
    QString coverInWindow(int item, sGiven &given)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(item * 10, 100, 200));
        const idNameImg added = c()->m_storage->addImage(&image, QStringLiteral("window"));
        if (added.id < 0)
            return QString();
        c()->m_doc->items[item]->values[1].imageList()->images = {added};
        c()->m_localRes->modified = true;
        given.add(pictureName(added.id), item);
        return pictureName(added.id);
    }

    // The clock of the window's saves stands weeks after now, after every
    // file made so far.
    static void weeksLater(int weeks)
    {
        CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch()
                                     + weeks * (CUnnamedPictures::kWaitMs + 24LL * 60 * 60 * 1000));
    }

    bool saveWindow(int answer = 0)
    {
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer)});
        c()->m_localRes->modified = true;
        return c()->OnSaveDoc();
    }

private slots:
    void init() { QVERIFY(startEach()); }
    void cleanup()
    {
        endEach();
        CSystemSources::reset();
    }

    // The window and another program (of another home) have one collection
    // open. The window changes item 1's cover and saves twice: the version
    // both read named picture 2 for item 1, which the other program still
    // shows, so it stays. The other program's next cover gets a number
    // never given before, and its save (over the window's, answered Yes)
    // names only pictures that are there, item 1 and item 11 each their
    // own. Once the other program has ended, the window's saves take
    // picture 2 a week later, not before.
    void oneCollectionInTwoPrograms()
    {
        const QString pictures = path("c/");
        writeShared(path("c.qvd"), pictures);
        QVERIFY(open(path("c.qvd")));
        CCollectionChild other;
        QVERIFY(other.start(path("c.qvd"), QString(), m_dir->path(), path("other-home")));
        QVERIFY(other.waitReady());

        sGiven given;
        QVERIFY(!coverInWindow(1, given).isEmpty());
        QVERIFY(saveWindow());
        QVERIFY(saveWindow());
        QCOMPARE(askedTexts(), QStringList());
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));

        const QString cover = coverIn(other, 11, given);
        QVERIFY(!cover.isEmpty());
        QVERIFY2(given.twice.isEmpty(), qPrintable(given.twice + QStringLiteral(" handed out twice")));
        other.send("check");
        const QByteArray shown = other.nextLine();
        QVERIFY2(given.faultOfShown(shown).isEmpty(), qPrintable(given.faultOfShown(shown)));
        QVERIFY(shown.contains(" 1:" + pictureName(2).toUtf8()));

        other.send("save");
        QCOMPARE(other.nextLine(), QByteArray("saved"));
        const sRead saved = readBack(path("c.qvd"));
        QCOMPARE(saved.itemPictures.value(1), QList<int>({2}));
        QCOMPARE(saved.itemPictures.value(11), QList<int>({pictureIdOf(cover)}));
        for (const QString &file : {path("c.qvd"), path("c.qvd.000")})
            QVERIFY2(given.faultOf(file, pictures).isEmpty(), qPrintable(given.faultOf(file, pictures)));

        other.send("quit");
        QVERIFY(other.finish());
        QVERIFY(saveWindow()); // over the other's save: Yes
        QVERIFY(saveWindow());
        QVERIFY(QFileInfo::exists(pictures + pictureName(2)));
        weeksLater(1);
        QVERIFY(saveWindow());
        QVERIFY(!QFileInfo::exists(pictures + pictureName(2)));
        for (const QString &file : {path("c.qvd"), path("c.qvd.000")})
            QVERIFY2(given.faultOf(file, pictures).isEmpty(), qPrintable(given.faultOf(file, pictures)));
    }

    // "b.qvd" in the window and "b.other.qvd" in another program (of
    // another home) share the picture folder. The window frees a number (a
    // cover of its own, replaced and saved over); the other program's new
    // picture never gets it, so the window's next save leaves that picture
    // alone and the other program's save (no question) names only pictures
    // that are there. Once the other program has ended, the window's save
    // a week later takes the cover it kept.
    void twoCollectionsSharingTheFolder()
    {
        const QString pictures = path("b/");
        writeShared(path("b.qvd"), pictures);
        writePictureCollection(path("b.other.qvd"), kItems, 10, {{1}, {2}, {3}, {4}, {5}});
        QVERIFY(open(path("b.qvd")));
        CCollectionChild other;
        QVERIFY(other.start(path("b.other.qvd"), QString(), m_dir->path(), path("other-home")));
        QVERIFY(other.waitReady());

        sGiven given;
        const QString freed = coverInWindow(5, given);
        QVERIFY(!freed.isEmpty());
        QVERIFY(saveWindow());
        QVERIFY(!coverInWindow(5, given).isEmpty());
        QVERIFY(saveWindow());
        QVERIFY(saveWindow());

        const QString cover = coverIn(other, 7, given);
        QVERIFY(!cover.isEmpty());
        QVERIFY2(given.twice.isEmpty(), qPrintable(given.twice + QStringLiteral(" handed out twice")));
        QVERIFY(saveWindow());
        QVERIFY(QFileInfo::exists(pictures + cover));
        other.send("check");
        const QByteArray shown = other.nextLine();
        QVERIFY2(!shown.contains("missing"), shown.constData());

        other.send("save");
        QCOMPARE(other.nextLine(), QByteArray("saved"));
        other.send("asked");
        QCOMPARE(other.nextLine(), QByteArray("asked"));
        QCOMPARE(missingPictures(pictures, readBack(path("b.other.qvd")).pictures), QStringList());
        QVERIFY(readBack(path("b.other.qvd")).pictures.contains(pictureIdOf(cover)));
        QCOMPARE(askedTexts(), QStringList());

        // Alone again: what the window kept for the other program goes
        // after its week.
        other.send("quit");
        QVERIFY(other.finish());
        QVERIFY(QFileInfo::exists(pictures + freed));
        QVERIFY(saveWindow());
        QVERIFY(QFileInfo::exists(pictures + freed));
        weeksLater(1);
        QVERIFY(saveWindow());
        QVERIFY(!QFileInfo::exists(pictures + freed));
        for (const QString &file : {path("b.qvd"), path("b.qvd.000")})
            QVERIFY2(given.faultOf(file, pictures).isEmpty(), qPrintable(given.faultOf(file, pictures)));
        QCOMPARE(missingPictures(pictures, readBack(path("b.other.qvd")).pictures), QStringList());
    }

    // One collection open in two programs of two homes, each giving one
    // item a new cover each round and saving twice (over the other's save,
    // answered Yes): each save's clean-up keeps the covers the other program
    // may still show, and those a version of the other program names. Once
    // both have ended, the saves of a third program (of a third home, whose
    // records know nothing of theirs) a week and two weeks later leave only
    // pictures that a collection file names, and remove none that one names.
    void keptPicturesGoWithALaterSave()
    {
        const QString pictures = path("c/");
        writeShared(path("c.qvd"), pictures);
        const QStringList files = {path("c.qvd"), path("c.qvd.000")};
        CCollectionChild first;
        CCollectionChild other;
        QVERIFY(first.start(path("c.qvd"), QString(), m_dir->path(), path("first-home")));
        QVERIFY(first.waitReady());
        QVERIFY(other.start(path("c.qvd"), QString(), m_dir->path(), path("other-home")));
        QVERIFY(other.waitReady());
        sGiven given;
        for (int round = 0; round < 3; ++round) {
            for (CCollectionChild *program : {&first, &other}) {
                QVERIFY(!coverIn(*program, program == &first ? 0 : 5, given).isEmpty());
                for (int i = 0; i < 2; ++i) {
                    program->send("save");
                    QCOMPARE(program->nextLine(), QByteArray("saved"));
                }
            }
        }
        QVERIFY2(given.twice.isEmpty(), qPrintable(given.twice + QStringLiteral(" handed out twice")));
        first.send("quit");
        other.send("quit");
        QVERIFY(first.finish());
        QVERIFY(other.finish());
        // Kept while both programs were there: pictures no file names.
        QVERIFY(!unnamedPictures(pictures, files).isEmpty());

        QVERIFY(open(path("c.qvd")));
        QVERIFY(saveWindow());
        QVERIFY(saveWindow());
        QVERIFY(!unnamedPictures(pictures, files).isEmpty());
        weeksLater(1);
        QVERIFY(saveWindow());
        QVERIFY(saveWindow());
        weeksLater(2);
        QVERIFY(saveWindow());
        QCOMPARE(unnamedPictures(pictures, files), QStringList());
        for (const QString &file : files)
            QVERIFY2(given.faultOf(file, pictures).isEmpty(), qPrintable(given.faultOf(file, pictures)));
        QCOMPARE(askedTexts(), QStringList());
    }

    void unsavedPicturesGoAWeekLater_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("closed without saving") << false;
        QTest::newRow("killed") << true;
    }
    // A program of another home gives two items new pictures and ends
    // without saving them (closed, or killed); another of a third home
    // gives one too and stays. The window's saves keep what the program
    // that stays may show; once it has ended too, the window's save a week
    // later takes every picture no collection file names, whoever stored
    // it, and none that one names.
    void unsavedPicturesGoAWeekLater()
    {
        QFETCH(bool, killed);
        const QString pictures = path("c/");
        writeShared(path("c.qvd"), pictures);
        const QStringList files = {path("c.qvd"), path("c.qvd.000")};
        sGiven given;
        CCollectionChild gone;
        QVERIFY(gone.start(path("c.qvd"), QString(), m_dir->path(), path("gone-home")));
        QVERIFY(gone.waitReady());
        const QStringList unsaved = {coverIn(gone, 2, given), coverIn(gone, 3, given)};
        QVERIFY(!unsaved.contains(QString()));
        if (killed) {
            gone.kill();
        } else {
            gone.send("quit");
            QVERIFY(gone.finish());
        }
        CCollectionChild stays;
        QVERIFY(stays.start(path("c.qvd"), QString(), m_dir->path(), path("stays-home")));
        QVERIFY(stays.waitReady());
        const QString shown = coverIn(stays, 4, given);
        QVERIFY(!shown.isEmpty());

        // Opened anyway.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QVERIFY(open(path("c.qvd")));
        QVERIFY(!coverInWindow(1, given).isEmpty());
        QVERIFY(saveWindow());
        QVERIFY(saveWindow());
        // Another program uses the folder: what it may show stays.
        QVERIFY(QFileInfo::exists(pictures + shown));
        stays.send("check");
        const QByteArray check = stays.nextLine();
        QVERIFY2(given.faultOfShown(check).isEmpty(), qPrintable(given.faultOfShown(check)));

        stays.send("quit");
        QVERIFY(stays.finish());
        // A swap's mark is no picture: it stays whoever wrote it.
        const QString mark = pictures + QStringLiteral(".pkswap-1-2-ab-0-old");
        QVERIFY(writeFile(mark, "mark"));
        QVERIFY(saveWindow());
        QVERIFY(QFileInfo::exists(pictures + shown));
        weeksLater(1);
        QVERIFY(saveWindow());
        QVERIFY(QFileInfo::exists(mark));
        QCOMPARE(unnamedPictures(pictures, files), QStringList());
        for (const QString &name : unsaved + QStringList{shown})
            QVERIFY2(!QFileInfo::exists(pictures + name), qPrintable(name));
        for (const QString &file : files)
            QVERIFY2(given.faultOf(file, pictures).isEmpty(), qPrintable(given.faultOf(file, pictures)));
        QCOMPARE(askedTexts(), QStringList());
    }

    void unsavedPictureOfAProgramWithoutTheFolderLocks_data()
    {
        QTest::addColumn<bool>("otherAccount");
        QTest::addColumn<bool>("openedSecond");
        QTest::addColumn<int>("daysAhead");
        QTest::newRow("the folder's lock files removed while it runs") << false << false << 0;
        QTest::newRow("another account, the lock files this account's private files") << true << false << 0;
        QTest::newRow("opened second, the folder's lock files removed") << false << true << 0;
        QTest::newRow("opened second, another account, the lock files private") << true << true << 0;
        QTest::newRow("opened second, the lock files removed, the window's clock 8 days ahead")
            << false << true << 8;
    }
    // A program holds the collection open but not the picture folder's
    // use: its lock files were removed under it (same account), or it runs
    // as another account, which cannot open this account's private lock
    // files. It opened the collection first (and holds its lock) or second,
    // after the window (and holds nothing at all). Its unsaved picture
    // survives every save of the window, also one whose clock stands days
    // ahead: the picture's week starts with the first save that finds it
    // unnamed. That program shows nothing missing, says nothing of the lock
    // files, and its own save names only pictures that are there.
    void unsavedPictureOfAProgramWithoutTheFolderLocks()
    {
        QFETCH(bool, otherAccount);
        QFETCH(bool, openedSecond);
        QFETCH(int, daysAhead);
        std::unique_ptr<QTemporaryDir> shared;
        QString folder = m_dir->path();
        if (otherAccount) {
            const QString why = COtherAccount::unavailable();
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
            shared = COtherAccount::sharedFolder(QStringLiteral("pksharedpictures"));
            QVERIFY(shared);
            folder = shared->path() + QStringLiteral("/x");
        }
        const QString file = folder + QStringLiteral("/c.qvd");
        const QString pictures = folder + QStringLiteral("/c/");
        writeShared(file, pictures);
        CCollectionChild other;
        QString home = folder + QStringLiteral("/other-home");
        QString scratch = m_dir->path();
        if (otherAccount) {
            // A folder every account writes in; the lock files as this
            // account makes them under a umask of 077.
            for (const QString &open : {folder, pictures})
                QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
            QVERIFY(writeFile(pictures + CPictureFolderUse::lockFileName(), QByteArray()));
            QVERIFY(writeFile(pictures + CPictureFolderUse::fileName(), CPictureFolderUse::format(kItems)));
            for (const QString &name : {CPictureFolderUse::lockFileName(), CPictureFolderUse::fileName()})
                QVERIFY(COtherAccount::give(pictures + name, 0600, false));
            const QString account = shared->path() + QStringLiteral("/account");
            QVERIFY(COtherAccount::makeHome(account));
            home = account + QStringLiteral("/data");
            scratch = account + QStringLiteral("/tmp");
            other.setAccount(COtherAccount::kUid);
        }
        if (openedSecond)
            QVERIFY(open(file));
        QVERIFY(other.start(file, QString(), scratch, home));
        QVERIFY(other.waitReady());
        other.send("lock");
        QCOMPARE(other.nextLine(), openedSecond ? QByteArray("not held") : QByteArray("held"));
        sGiven given;
        const QString unsaved = coverIn(other, 2, given);
        QVERIFY(!unsaved.isEmpty());
        if (!otherAccount) {
            for (const QString &name : {CPictureFolderUse::lockFileName(), CPictureFolderUse::fileName()})
                QVERIFY(QFile::remove(pictures + name));
        }

        if (!openedSecond) {
            // Opened anyway.
            CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
            QVERIFY(open(file));
        }
        if (daysAhead > 0)
            CSystemSources::setFixedTime(QDateTime::currentMSecsSinceEpoch() + daysAhead * 24LL * 60 * 60 * 1000);
        QVERIFY(!coverInWindow(1, given).isEmpty());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(saveWindow());
            QVERIFY2(QFileInfo::exists(pictures + unsaved), qPrintable(unsaved));
        }
        other.send("check");
        const QByteArray shown = other.nextLine();
        QVERIFY2(given.faultOfShown(shown).isEmpty(), qPrintable(given.faultOfShown(shown)));
        QVERIFY(shown.contains(" 2:" + unsaved.toUtf8()));
        other.send("said");
        const QByteArray said = other.nextLine();
        QVERIFY2(!said.contains("lock file"), said.constData());
        other.send("save");
        QCOMPARE(other.nextLine(), QByteArray("saved"));
        QCOMPARE(readBack(file).itemPictures.value(2), QList<int>({pictureIdOf(unsaved)}));
        for (const QString &saved : {file, file + QStringLiteral(".000")})
            QVERIFY2(given.faultOf(saved, pictures).isEmpty(), qPrintable(given.faultOf(saved, pictures)));
        other.send("quit");
        QVERIFY(other.finish());
    }

    void manyRounds_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("one collection, in turns") << "c.qvd" << false;
        QTest::newRow("one collection, at once") << "c.qvd" << true;
        QTest::newRow("two collections of one folder, in turns") << "c.other.qvd" << false;
        QTest::newRow("two collections of one folder, at once") << "c.other.qvd" << true;
    }
    // Two programs of two homes, on one collection or on two sharing the
    // picture folder, each round give an item a new cover and save twice
    // (every question answered Yes), the second program reading the
    // collection again first: in turns, or both at the same moment. After
    // every round no picture was handed out twice, no item shows a picture
    // of another item or one that is missing, and no collection file names
    // a missing picture or another item's picture. Once both have ended, a
    // save leaves every file whole.
    void manyRounds()
    {
        QFETCH(QString, second);
        QFETCH(bool, atOnce);
        const int rounds = atOnce ? 40 : 12;
        const QString pictures = path("c/");
        writeShared(path("c.qvd"), pictures);
        if (second != QLatin1String("c.qvd"))
            writeShared(path(second), pictures);
        QStringList files = {path("c.qvd"), path("c.qvd.000")};
        if (second != QLatin1String("c.qvd"))
            files << path(second) << path(second + ".000");

        CCollectionChild first;
        CCollectionChild other;
        QVERIFY(first.start(path("c.qvd"), QString(), m_dir->path(), path("first-home")));
        QVERIFY(first.waitReady());
        QVERIFY(other.start(path(second), QString(), m_dir->path(), path("other-home")));
        QVERIFY(other.waitReady());

        sGiven given;
        auto saveTwice = [](CCollectionChild &program) {
            for (int i = 0; i < 2; ++i) {
                program.send("save");
                const QByteArray said = program.nextLine();
                if (said != "saved")
                    return said;
            }
            return QByteArray("saved");
        };
        for (int round = 0; round < rounds; ++round) {
            const QString when = QStringLiteral("round %1: ").arg(round);
            other.send("reopen");
            QCOMPARE(other.nextLine(), QByteArray("reopened"));
            QVERIFY(!coverIn(first, round % 3, given).isEmpty());
            if (atOnce) {
                QVERIFY(!coverIn(other, 3 + round % 3, given).isEmpty());
                first.send("save");
                other.send("save");
                QCOMPARE(first.nextLine(), QByteArray("saved"));
                QCOMPARE(other.nextLine(), QByteArray("saved"));
                first.send("save");
                other.send("save");
                QCOMPARE(first.nextLine(), QByteArray("saved"));
                QCOMPARE(other.nextLine(), QByteArray("saved"));
            } else {
                QCOMPARE(saveTwice(first), QByteArray("saved"));
                QVERIFY(!coverIn(other, 3 + round % 3, given).isEmpty());
                QCOMPARE(saveTwice(other), QByteArray("saved"));
            }
            QVERIFY2(given.twice.isEmpty(), qPrintable(when + given.twice + QStringLiteral(" handed out twice")));
            for (CCollectionChild *program : {&first, &other}) {
                program->send("check");
                const QString fault = given.faultOfShown(program->nextLine());
                QVERIFY2(fault.isEmpty(), qPrintable(when + fault));
            }
            for (const QString &file : files) {
                const QString fault = given.faultOf(file, pictures);
                QVERIFY2(fault.isEmpty(), qPrintable(when + fault));
            }
        }
        first.send("quit");
        other.send("quit");
        QVERIFY(first.finish());
        QVERIFY(other.finish());

        QVERIFY(open(path("c.qvd")));
        QVERIFY(saveWindow());
        QVERIFY(saveWindow());
        for (const QString &file : files) {
            const QString fault = given.faultOf(file, pictures);
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("alone: ") + fault));
        }
        QCOMPARE(askedTexts(), QStringList());
    }
};

PK_TEST_MAIN_WITH_COLLECTION_CHILD(TestSharedPictures)

#include "tst_sharedpictures.moc"
