// Thumbnails decoded on the work pool ahead of the list's first paint: the
// store hands out exactly what a decode at paint time gives (damaged, empty,
// oversized and missing cache files included), never a decode started for
// another collection, item or state of the cache, and holds no more than
// its decoded table.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "busypool.h"
#include "collection/storage.h"
#include "platform/workpool.h"
#include "testenv.h"
#include "thumbcachefiles.h"

namespace {

QImage picture(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QList<idNameImg> ids(std::initializer_list<int> list)
{
    QList<idNameImg> result;
    for (const int id : list)
        result.append(idNameImg(id, QString::number(id)));
    return result;
}

// Same pictures: same sizes, same nulls, same pixels.
bool samePictures(const QList<QImage> &a, const QList<QImage> &b, QString *why)
{
    if (a.size() != b.size()) {
        *why = QStringLiteral("%1 pictures against %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).isNull() != b.at(i).isNull() || a.at(i).size() != b.at(i).size()
            || a.at(i).convertToFormat(QImage::Format_RGB32) != b.at(i).convertToFormat(QImage::Format_RGB32)) {
            *why = QStringLiteral("picture %1 differs").arg(i);
            return false;
        }
    }
    return true;
}

} // namespace

class TestThumbPrefetch : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CStorage> m_store;

    QString imageFolder() const { return m_dir->path() + QStringLiteral("/books/"); }
    QString thumbFolder() const { return m_dir->path() + QStringLiteral("/cache.cch/"); }

    void addPicture(int id, const QImage &image)
    {
        QVERIFY(image.save(m_store->getNamebyID(id, false), "JPG"));
    }
    // Registers item with its pictures, making their cache files.
    void registerItem(int item, std::initializer_list<int> pictureIds)
    {
        m_store->loadThumbIcon(item, QList<QImage>(), 0, ids(pictureIds), true, false);
    }
    void overwrite(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir());
        QVERIFY(m_dir->isValid());
        m_store.reset(pkMakeThumbStore(imageFolder(), thumbFolder()));
        QVERIFY(m_store);
    }
    void cleanup()
    {
        m_store.reset();
        m_dir.reset();
    }

    // What the paint is handed from the pool is what it would decode itself.
    void prefetchedPicturesAreThoseOfADecode_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<QString>("cacheFile"); // what the first cache file becomes
        QTest::newRow("one picture") << 1 << QString();
        QTest::newRow("three pictures") << 3 << QString();
        QTest::newRow("damaged cache file") << 3 << QStringLiteral("damaged");
        QTest::newRow("cut cache file") << 1 << QStringLiteral("cut");
        QTest::newRow("empty cache file") << 1 << QStringLiteral("empty");
        QTest::newRow("cache file of another size") << 1 << QStringLiteral("huge");
        QTest::newRow("missing cache file") << 3 << QStringLiteral("missing");
    }
    void prefetchedPicturesAreThoseOfADecode()
    {
        QFETCH(int, pictures);
        QFETCH(QString, cacheFile);
        m_store->settings.previewPictures = pictures;
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        const QSize sizes[] = {QSize(300, 100), QSize(100, 300), QSize(200, 200)};
        for (int id = 1; id <= pictures; ++id)
            addPicture(id, picture(sizes[id - 1].width(), sizes[id - 1].height(), colours[id - 1]));
        registerItem(0, pictures == 1 ? std::initializer_list<int>{1} : std::initializer_list<int>{1, 2, 3});
        registerItem(1, {1});
        const QString first = m_store->thumbPaths(0).first();
        QByteArray bytes;
        {
            QFile file(first);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        if (cacheFile == QLatin1String("damaged"))
            overwrite(first, QByteArray(4000, 'x'));
        else if (cacheFile == QLatin1String("cut"))
            overwrite(first, bytes.left(bytes.size() / 3));
        else if (cacheFile == QLatin1String("empty"))
            overwrite(first, QByteArray());
        else if (cacheFile == QLatin1String("huge"))
            overwrite(first, pkJpegClaiming(QSize(20000, 20000), false));
        else if (cacheFile == QLatin1String("missing"))
            QVERIFY(QFile::remove(first));

        m_store->prefetchThumbs({0, 1});
        QCOMPARE(m_store->prefetchedItems(), 2);
        // Decoded on the pool before anyone asks: the files may go now.
        CWorkPool::instance().waitForIdle();
        const QStringList paths = m_store->thumbPaths(0);
        QHash<QString, QByteArray> kept;
        for (const QString &path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                kept.insert(path, file.readAll());
            QFile::remove(path);
        }
        const QList<QImage> prefetched = m_store->getThumbImage(0);
        QCOMPARE(m_store->prefetchedItems(), 1);
        QCOMPARE(prefetched.size(), pictures);
        for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
            overwrite(it.key(), it.value());

        // The same item decoded at paint time, as without the pool.
        m_store->thumbImages.delImageId(0, false);
        const QList<QImage> decoded = m_store->getThumbImage(0);
        QString why;
        QVERIFY2(samePictures(prefetched, decoded, &why), qPrintable(why));
        if (cacheFile.isEmpty())
            QCOMPARE(prefetched.first().size(), QSize(256, 85));
        else if (cacheFile != QLatin1String("cut"))
            QVERIFY(prefetched.first().isNull());
        if (pictures == 3) {
            QCOMPARE(prefetched.at(1).size(), QSize(85, 256));
            QVERIFY(prefetched.at(2).pixelColor(128, 128).blue() > 200);
        }
        // Served from the decoded table from now on.
        QVERIFY(m_store->thumbImages.contains(0));
    }

    // What a decode goes on to make of an item's pictures is handed out
    // with them, made of them in picture order, only under its own tag;
    // pictures decoded at paint time come without it.
    void finishIsHandedOutUnderItsTag()
    {
        m_store->settings.previewPictures = 3;
        addPicture(1, picture(300, 100, Qt::red));
        addPicture(2, picture(100, 300, Qt::green));
        registerItem(0, {1, 2});
        registerItem(1, {1});
        CThumbPrefetch::SFinish finish;
        finish.tag = QStringLiteral("cells");
        finish.make = [](const QList<QImage> &pictures) {
            // As wide as the first picture, as high as the last is wide.
            return pictures.isEmpty() ? QImage()
                                      : QImage(pictures.first().width(), pictures.last().width(), QImage::Format_ARGB32);
        };
        m_store->prefetchThumbs({0, 1}, finish);
        QImage finished;
        const QList<QImage> pictures = m_store->getThumbImage(0, QStringLiteral("cells"), &finished);
        QCOMPARE(pictures.size(), 2);
        QCOMPARE(pictures.at(0).width(), 256);
        QCOMPARE(finished.size(), QSize(256, 85)); // picture order: the wide one first
        finished = QImage(1, 1, QImage::Format_ARGB32);
        QCOMPARE(m_store->getThumbImage(1, QStringLiteral("other cells"), &finished).size(), 1);
        QVERIFY(finished.isNull());
        // Held in the decoded table now: no finish comes with them.
        finished = QImage(1, 1, QImage::Format_ARGB32);
        QCOMPARE(m_store->getThumbImage(0, QStringLiteral("cells"), &finished).size(), 2);
        QVERIFY(finished.isNull());
    }

    // A decode started for what the store no longer shows (another
    // collection, an edited or deleted item, a cache file made since) is
    // never handed out, whether it is still queued or already done.
    void nothingOldIsHandedOut_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("queued");
        for (const bool queued : {true, false}) {
            const char *state = queued ? "queued" : "done";
            QTest::newRow(qPrintable(QStringLiteral("collection replaced, %1").arg(state)))
                << QStringLiteral("replaced") << queued;
            QTest::newRow(qPrintable(QStringLiteral("item edited, %1").arg(state)))
                << QStringLiteral("edited") << queued;
            QTest::newRow(qPrintable(QStringLiteral("item deleted, %1").arg(state)))
                << QStringLiteral("deleted") << queued;
            QTest::newRow(qPrintable(QStringLiteral("cache file written anew, %1").arg(state)))
                << QStringLiteral("rewritten") << queued;
        }
    }
    void nothingOldIsHandedOut()
    {
        QFETCH(QString, change);
        QFETCH(bool, queued);
        addPicture(1, picture(100, 100, Qt::red));
        addPicture(2, picture(100, 100, Qt::green));
        registerItem(0, {1});
        registerItem(1, {2});
        const QString redCache = m_store->thumbPaths(0).first();

        {
            // Every pool thread held: the decodes stay queued while the
            // store changes under them.
            std::unique_ptr<CBusyPool> busy(queued ? new CBusyPool(0) : nullptr);
            m_store->prefetchThumbs({0, 1});
            QCOMPARE(m_store->prefetchedItems(), 2);
            if (!queued)
                CWorkPool::instance().waitForIdle();

            if (change == QLatin1String("replaced")) {
                // Another collection with the same positions: the open
                // forgets the old one's thumbnails and registers its own.
                m_store->clearThumbImage();
                registerItem(0, {2});
            } else if (change == QLatin1String("edited")) {
                registerItem(0, {2});
            } else if (change == QLatin1String("deleted")) {
                m_store->delImageId(0);
            } else {
                // The same cache file name with new content: the item is
                // registered again with its decoded pictures dropped.
                QVERIFY(picture(256, 256, Qt::green).save(redCache, "JPG"));
                registerItem(0, {1});
                QCOMPARE(m_store->thumbPaths(0).first(), redCache);
            }
            QCOMPARE(m_store->prefetchedItems(), change == QLatin1String("edited") || change == QLatin1String("rewritten") ? 1 : 0);
        }
        const QList<QImage> shown = m_store->getThumbImage(0);
        QCOMPARE(shown.size(), 1);
        const QColor colour = shown.first().pixelColor(shown.first().width() / 2, shown.first().height() / 2);
        QVERIFY2(colour.green() > 200 && colour.red() < 60, qPrintable(colour.name()));
    }

    // The store holds no more prefetched pictures than its decoded table,
    // the rows first in the order given, and a new prefetch drops the last.
    void prefetchIsBounded_data()
    {
        QTest::addColumn<int>("perItem");
        QTest::newRow("one picture per item") << 1;
        QTest::newRow("three pictures per item") << 3;
    }
    void prefetchIsBounded()
    {
        QFETCH(int, perItem);
        m_store->settings.previewPictures = perItem;
        QList<idNameImg> pictures;
        for (int id = 1; id <= perItem; ++id) {
            addPicture(id, picture(50, 50, QColor(40 * id, 0, 0)));
            pictures.append(idNameImg(id, QString()));
        }
        QVector<int> items;
        for (int item = 0; item < 200; ++item) {
            m_store->loadThumbIcon(item, QList<QImage>(), 0, pictures, false, true);
            items.append(199 - item);
        }
        m_store->prefetchThumbs(items);
        const int expected = CCashThumbImages::kMaxPictures / perItem;
        QCOMPARE(m_store->prefetchedItems(), expected);
        // The first rows given were started: taking them leaves the others.
        for (int i = 0; i < expected; ++i)
            QCOMPARE(m_store->getThumbImage(199 - i).size(), perItem);
        QCOMPARE(m_store->prefetchedItems(), 0);

        // Items decoded already are not started again; the next prefetch
        // replaces what is left of this one.
        m_store->prefetchThumbs({199, 5, 6});
        QCOMPARE(m_store->prefetchedItems(), 2);
        m_store->prefetchThumbs({7});
        QCOMPARE(m_store->prefetchedItems(), 1);
        QCOMPARE(m_store->getThumbImage(5).size(), perItem);
        QCOMPARE(m_store->prefetchedItems(), 1);
        // An item without thumbnails starts nothing.
        m_store->prefetchThumbs({500});
        QCOMPARE(m_store->prefetchedItems(), 0);
    }
};

PK_TEST_MAIN(TestThumbPrefetch)
#include "tst_thumbprefetch.moc"
