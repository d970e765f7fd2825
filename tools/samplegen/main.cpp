// Writes the sample book collection the first start offers: a handful of
// public-domain books with generated covers, saved by the program's own
// collection writer. Run at build time:
//     pksamplegen <samples folder> <images folder>
// The collection lands in "<samples folder>/Classic Books.qvd" with its
// pictures in "<samples folder>/Classic Books/".

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <cstdio>

#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "platform/systemsources.h"

namespace {
// The pointers refer to string literals, so nothing here is owned or freed. Title, author and plot
// are decoded as UTF-8, the year as Latin-1.
struct sBook
{
    const char *title;
    const char *author;
    const char *year;
    int pages;
    const char *plot;
    QRgb colour;
};

// Works whose authors died long ago; the summaries are written for the sample.
const sBook kBooks[] = {
    {"Pride and Prejudice", "Jane Austen", "1813", 432,
     "Elizabeth Bennet and Mr Darcy misjudge each other before they learn better.", 0xff7a2e3b},
    {"Frankenstein", "Mary Shelley", "1818", 280,
     "A young scientist gives life to a creature and flees from what he made.", 0xff2f4f4f},
    {"Moby-Dick", "Herman Melville", "1851", 635,
     "Captain Ahab hunts the white whale that took his leg.", 0xff1f3f6f},
    {"Great Expectations", "Charles Dickens", "1861", 544,
     "The orphan Pip rises in the world with the help of an unknown benefactor.", 0xff5a4a2a},
    {"Alice's Adventures in Wonderland", "Lewis Carroll", "1865", 192,
     "Alice follows a white rabbit into a world that runs on nonsense.", 0xff3f6f3f},
    {"The Adventures of Sherlock Holmes", "Arthur Conan Doyle", "1892", 307,
     "Twelve cases of the detective of Baker Street and his friend Dr Watson.", 0xff6f2f1f},
};

// A plain cover: a colour gradient, a frame and the title and author.
QImage cover(const sBook &book)
{
    // A new QImage of this size has undefined pixels, so the gradient has to cover the whole
    // rectangle before anything else is drawn.
    QImage image(300, 450, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, image.height());
    fill.setColorAt(0, QColor(book.colour).lighter(140));
    fill.setColorAt(1, QColor(book.colour));
    painter.fillRect(image.rect(), fill);
    painter.setPen(QPen(QColor(230, 210, 150), 4));
    // The uneven insets centre the frame: drawRect puts the far edges at x + width and y + height.
    // Here the rectangle starts at 14 and is 271 by 421, so the lines fall on 285 and 435, each 14
    // pixels from the last column (299) and row (449).
    painter.drawRect(image.rect().adjusted(14, 14, -15, -15));
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(30);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(30, 60, 240, 230), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromUtf8(book.title));
    // The painter keeps its own copy of the font, so the smaller size takes effect only after
    // setFont is called again.
    font.setPixelSize(20);
    font.setBold(false);
    painter.setFont(font);
    painter.drawText(QRect(30, 320, 240, 60), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromUtf8(book.author));
    return image;
}

// Returns the position of the first field with this id, or -1 if there is none. The same position
// indexes an item's values, so callers must rule out -1 before using it.
int fieldOf(const CDataFile &data, const char *id)
{
    for (int i = 0; i < data.doc.fields.size(); ++i) {
        if (data.doc.fields.at(i).fieldId == QLatin1String(id))
            return i;
    }
    return -1;
}
}

int main(int argc, char *argv[])
{
    // Drawing text on an image needs a QGuiApplication. It also takes Qt's own options out of argc
    // and argv, so the count below sees just the program name and the two folders.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: pksamplegen <samples folder> <images folder>\n");
        return 2;
    }
    const QString samples = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // File names are appended directly to this path, hence the closing slash.
    QString images = QString::fromLocal8Bit(argv[2]);
    if (!images.endsWith(QLatin1Char('/')))
        images += QLatin1Char('/');
    const QString name = QStringLiteral("Classic Books");

    // Made anew every time: no picture of an earlier run stays behind.
    QDir(samples + QLatin1Char('/') + name).removeRecursively();
    QFile::remove(samples + QLatin1Char('/') + name + QStringLiteral(".qvd"));
    if (!QDir().mkpath(samples)) {
        std::fprintf(stderr, "pksamplegen: cannot make %s\n", qPrintable(samples));
        return 1;
    }

    // The same collection on every build.
    CSystemSources::setFixedTime(1700000000000);
    CStorageSettings storageSettings;
    storageSettings.imageFolder = samples + QLatin1Char('/') + name + QLatin1Char('/');
    // Declared before the data file, which receives its address, so that it is destroyed after it.
    CStorage storage(nullptr, storageSettings);
    CDataFile data(&storage, nullptr, false);
    constructBaseFile(&data, name, QImage(images + QStringLiteral("ctbook01.png")), images);

    const int title = fieldOf(data, "title");
    const int thumb = fieldOf(data, "thumb");
    const int pictures = fieldOf(data, "images");
    const int authors = fieldOf(data, "authors");
    const int year = fieldOf(data, "date");
    const int pages = fieldOf(data, "pages");
    const int plot = fieldOf(data, "plot");
    const int language = fieldOf(data, "lang");
    // An index of -1 would reach outside the values of every item filled below.
    if (title < 0 || thumb < 0 || pictures < 0 || authors < 0 || year < 0 || pages < 0 || plot < 0
        || language < 0) {
        std::fprintf(stderr, "pksamplegen: the book collection lacks a field\n");
        return 1;
    }

    for (const sBook &book : kBooks) {
        // The loop owns the item until it is appended to the document, so a failure before that
        // has to delete it.
        CDataFile::slinedata *item = new CDataFile::slinedata;
        // Has to run before the values are indexed by field position.
        data.construcDataLine(item);
        QVector<CFieldValue> &v = item->values;
        *v[title].text() = QString::fromUtf8(book.title);
        data.addPerson(QString::fromUtf8(book.author));
        v[authors].stringList()->names = QStringList(QString::fromUtf8(book.author));
        *v[year].text() = QString::fromLatin1(book.year);
        *v[pages].integer() = book.pages;
        *v[plot].text() = QString::fromUtf8(book.plot);
        *v[language].text() = QStringLiteral("English");
        const QImage picture = cover(book);
        // Every cover is offered under the same name; the record keeps what the storage returns,
        // and a negative id means failure.
        const idNameImg stored = storage.addImage(&picture, QStringLiteral("cover.jpg"));
        if (stored.id < 0) {
            std::fprintf(stderr, "pksamplegen: cannot store a cover in %s\n",
                         qPrintable(storageSettings.imageFolder));
            delete item;
            return 1;
        }
        v[pictures].imageList()->images.append(stored);
        // A 300 by 450 cover shrinks to 128 high and about 85 wide, keeping its proportions.
        v[thumb].icon()->thumbnails = {picture.scaledToHeight(128, Qt::SmoothTransformation)};
        data.doc.items.append(item);
    }
    // Runs once all the items are in the list, since each formula call also gets the item's row.
    for (int i = 0; i < data.doc.items.size(); ++i)
        data.calcFormula(data.doc.items.at(i), i);
    // Every book gets its lasting id here: a collection without them is
    // given them (and so changed) when it is first opened.
    CSystemSources::setRandomSeed(1700000000u);
    // Has to follow the seeding and precede the save, or the ids would not reach the file.
    data.OnChectDBToUStaticID();

    QFile file(samples + QLatin1Char('/') + name + QStringLiteral(".qvd"));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "pksamplegen: cannot write %s\n", qPrintable(file.fileName()));
        return 1;
    }
    QDataStream out(&file);
    // Pins the encoding of Qt types, so the bytes don't depend on the Qt version used for the
    // build.
    out.setVersion(QDataStream::Qt_4_6);
    // The section call passes the bare file name, "Classic Books.qvd". The flush runs only after a
    // successful save and brings out write errors still hidden in the buffer, such as a full disk,
    // while the exit code can still report them.
    if (!data.save(out, samples + QLatin1Char('/'), file.fileName().section(QLatin1Char('/'), -1), false,
                   true)
        || !file.flush()) {
        std::fprintf(stderr, "pksamplegen: the collection was not written\n");
        return 1;
    }
    return 0;
}
