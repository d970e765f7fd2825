/*
 * Sets up a small book collection in a temporary folder for report tests, and offers helpers that
 * place page content, load or generate report files and check drawn text. CReportFixture creates
 * storage, then the data file on top of it; addItem fills records by field id and stores their
 * pictures through that storage. pkTextOutsideFrames needs only a page: it draws each text frame
 * alone and inspects the pixels.
 */
#include "reportfixture.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QProcess>

#include <cmath>

#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "testbuilders.h"
#include "testenv.h"

CReportFixture::CReportFixture()
{
    CStorageSettings ss;
    ss.thumbFolder = dir.path() + QStringLiteral("/cache/");
    ss.imageFolder = dir.path() + QStringLiteral("/coll/");
    // Makes the collection's folder, and its parents if needed, before the storage is created with
    // these settings.
    QDir().mkpath(ss.imageFolder);
    // Comes before the data file, which is handed the raw storage pointer.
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

std::unique_ptr<CReportPE> CReportFixture::readReport(const QString &path)
{
    std::unique_ptr<CReportPE> doc(new CReportPE(data.get(), &settings, nullptr));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    QDataStream in(&file);
    // The stream version decides how Qt types are decoded, so it has to be set before load reads
    // anything.
    in.setVersion(QDataStream::Qt_4_6);
    // Zero is the one result taken as success; anything else gives a null pointer, like a file
    // that cannot be opened.
    if (doc->load(in) != 0)
        return nullptr;
    return doc;
}

CDataFile::slinedata *CReportFixture::addItem(const QString &title, const QString &code,
                                             const QList<QColor> &pictureColors)
{
    auto *item = new CDataFile::slinedata;
    // The line is prepared first, since the values below are assigned by index.
    data->construcDataLine(item);
    item->values[field(QStringLiteral("title"))] = CFieldValue(title);
    item->values[field(QStringLiteral("code"))] = CFieldValue(code);
    item->values[field(QStringLiteral("bought"))] = CFieldValue(packDate(2024, 3, 9));
    item->values[field(QStringLiteral("price"))] = CFieldValue(12.5);
    SDTImageList pictures;
    for (const QColor &color : pictureColors) {
        const QImage square = colourSquare(color, 40);
        // Each picture goes into the storage, and the list keeps the entry that addImage returns.
        // No colours leave an empty list.
        pictures.images.append(storage->addImage(&square, QStringLiteral("square")));
    }
    item->values[field(QStringLiteral("pics"))] = CFieldValue(pictures);
    // Taken before the append, so the first item gets 0 and the number equals its index.
    item->lineNo = data->doc.items.size();
    data->doc.items.append(item);
    return item;
}

// Wraps the content in a frame of w by h, moves the frame and puts only the frame on the page. The
// content is what comes back, so callers can go on setting its text or style; its place on the
// page belongs to the frame.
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
    p.waitForFinished(pkWorkCeilingMs());
    QFile file(path);
    // The temporary folder is removed on return, so the report is handed over as bytes; an empty
    // array means no file could be opened.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray fileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The hash of an empty file is still 32 bytes long, so an empty result stands only for a file
    // that could not be opened.
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}


// Draws the content of each text frame on its own white image and sorts the dark pixels into
// outside the frame, on its top or bottom edge, or well inside. Each faulty frame adds one line to
// the result; an empty list means that no fault was found.
QStringList pkTextOutsideFrames(CREPage *page, CStyle *style, CDrawMode *mode, double scale)
{
    QStringList outside;
    if (!page)
        return {QStringLiteral("no page")};
    CDrawMode printed(false, true, true, page->file);
    // A caller without a mode of its own gets the local one, which lives as long as the loop.
    CDrawMode *drawMode = mode ? mode : &printed;
    const QSize size(qMax(1, int(page->width * scale)), qMax(1, int(page->height * scale)));
    for (CREPageItem *frame : page->items) {
        CREPageItem *content = frame ? frame->child : nullptr;
        if (!content
            || (content->kind != CREPageItem::KindText && content->kind != CREPageItem::KindRecordField
                && content->kind != CREPageItem::KindLabel))
            continue;
        // A fresh image for each frame keeps one frame's ink from being counted against another.
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            painter.scale(scale, scale);
            // The true combines the frame's transform with the scale instead of replacing it:
            // points pass through the frame's transform first and are scaled after. The box
            // computed below multiplies in the same order, so ink and frame can be compared.
            painter.setTransform(frame->transform, true);
            content->renderScale = page->renderScale;
            content->draw(&painter, drawMode, style, nullptr, false);
        }
        const QRectF frameBox = (frame->transform * QTransform::fromScale(scale, scale))
                                    .map(frame->shape)
                                    .boundingRect();
        // Rounded outwards and widened by a pixel on each side, so smoothed edges do not count as
        // outside.
        const QRect allowed = frameBox.toAlignedRect().adjusted(-1, -1, 1, 1);
        // A line cut by the frame leaves its ink on the frame's top or bottom
        // edge; whole lines keep clear of them.
        const int top = int(std::floor(frameBox.top()));
        // The last pixel row the frame touches. A box from 10.4 to 50.2 gives top 10 and bottom
        // 50, so dark pixels in rows up to 11 or from 49 on count as edge ink, while the allowed
        // area runs from row 9 to 51.
        const int bottom = int(std::ceil(frameBox.bottom())) - 1;
        // Starts null and grows by union with each dark pixel, so it stays empty when nothing was
        // drawn.
        QRect ink;
        int beyond = 0;
        int onEdge = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only pixels darker than this gray are ink; the paper and the pale rims of
                // smoothed letters are passed over.
                if (qGray(image.pixel(x, y)) >= 160)
                    continue;
                ink |= QRect(x, y, 1, 1);
                if (!allowed.contains(x, y))
                    ++beyond;
                else if (y <= top + 1 || y >= bottom - 1)
                    ++onEdge;
            }
        }
        const QString name = content->fieldId + QStringLiteral(" '") + content->text + QStringLiteral("'");
        const QString where = QStringLiteral("ink %1,%2 %3x%4 in frame %5,%6 %7x%8")
                                  .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                  .arg(allowed.x()).arg(allowed.y()).arg(allowed.width()).arg(allowed.height());
        // Blank text may leave no ink. Ink beyond the frame is reported ahead of edge ink, so a
        // frame with both shows only the first.
        if (!content->text.trimmed().isEmpty() && ink.isEmpty())
            outside << name + QStringLiteral(": no text drawn");
        else if (beyond > 0)
            outside << name + QStringLiteral(": %1 pixels outside, ").arg(beyond) + where;
        else if (onEdge > 0)
            outside << name + QStringLiteral(": %1 pixels on the top or bottom edge, ").arg(onEdge) + where;
    }
    return outside;
}
