#include "reportfixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>

#include "report/repage.h"
#include "report/repageitem.h"
#include "testbuilders.h"

CReportFixture::CReportFixture()
{
    CStorageSettings ss;
    ss.thumbFolder = dir.path() + QStringLiteral("/cache/");
    ss.imageFolder = dir.path() + QStringLiteral("/coll/");
    QDir().mkpath(ss.imageFolder);
    storage.reset(new CStorage(nullptr, ss));
    data.reset(new CDataFile(storage.get(), &settings));
    data->folder = dir.path() + QStringLiteral("/coll");
    data->fileName = QStringLiteral("books.qvd");
    data->doc.title = QStringLiteral("My Books");
    data->doc.fields << makeTitledField(CDataFile::DT_STRING, QStringLiteral("Title"), QStringLiteral("title"))
                     << makeTitledField(CDataFile::DT_DATE, QStringLiteral("Bought"), QStringLiteral("bought"))
                     << makeTitledField(CDataFile::DT_IMAGELIST, QStringLiteral("Pictures"), QStringLiteral("pics"))
                     << makeTitledField(CDataFile::DT_ICON, QStringLiteral("Icon"), QStringLiteral("icon"))
                     << makeTitledField(CDataFile::DT_NUMBER, QStringLiteral("Price"), QStringLiteral("price"))
                     << makeTitledField(CDataFile::DT_STRING, QStringLiteral("Code"), QStringLiteral("code"));
}

QString CReportFixture::reportFolder() const
{
    QString folder = storage->getNamebyID(0, true);
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

CDataFile::slinedata *CReportFixture::addItem(const QString &title, const QString &code,
                                             const QList<QColor> &pictureColors)
{
    auto *item = new CDataFile::slinedata;
    data->construcDataLine(item);
    item->values[field(QStringLiteral("title"))] = CFieldValue(title);
    item->values[field(QStringLiteral("code"))] = CFieldValue(code);
    item->values[field(QStringLiteral("bought"))] = CFieldValue(packDate(2024, 3, 9));
    item->values[field(QStringLiteral("price"))] = CFieldValue(12.5);
    SDTImageList pictures;
    for (const QColor &color : pictureColors) {
        const QImage square = colourSquare(color, 40);
        pictures.images.append(storage->addImage(&square, QStringLiteral("square")));
    }
    item->values[field(QStringLiteral("pics"))] = CFieldValue(pictures);
    item->lineNo = data->doc.items.size();
    data->doc.items.append(item);
    return item;
}

CREPageItem *placeContent(CREPage *page, int kind, double x, double y, double w, double h,
                          const QString &fieldId)
{
    auto *content = new CREPageItem(page->file);
    content->kind = kind;
    content->fieldId = fieldId;
    CREPageItem *frame = CREPageItem::wrapInFrame(content, w, h);
    frame->move(x, y);
    page->items.append(frame);
    return content;
}

QImage colourSquare(const QColor &color, int side)
{
    QImage square(side, side, QImage::Format_RGB32);
    square.fill(color);
    return square;
}

QByteArray generatedReport(int version)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/f.pkr");
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/gen_pkr.py"), QStringLiteral("write"),
             QString::number(version), path});
    p.waitForFinished(60000);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

