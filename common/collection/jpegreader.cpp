#include "collection/jpegreader.h"

#include <QFile>
#include <QtMath>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// The library reports a fatal error by calling error_exit, which must not
// return: it jumps back to the function that set jump. Those functions hold
// nothing with a destructor, so the jump skips none.
struct SJpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<SJpegErrors *>(info->err)->jump, 1);
}

// Warnings about damaged data are not printed: the picture shows as far as
// it decodes.
void keepQuiet(j_common_ptr) {}

// Makes the decoder and reads the header; false on an error or a picture
// this reader leaves to the toolkit.
bool readHeader(jpeg_decompress_struct *info, SJpegErrors *errors, std::FILE *file, qint64 maxPixels)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_decompress(info);
    jpeg_stdio_src(info, file);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (info->image_width == 0 || info->image_height == 0
        || qint64(info->image_width) * info->image_height > maxPixels)
        return false;
    return info->jpeg_color_space == JCS_GRAYSCALE || info->jpeg_color_space == JCS_YCbCr
           || info->jpeg_color_space == JCS_RGB;
}

// Sets the decoder to scale towards size and starts it.
bool startDecoding(jpeg_decompress_struct *info, SJpegErrors *errors, QSize size)
{
    if (setjmp(errors->jump))
        return false;
    // The library scales by n/8: the smallest n that keeps the picture at
    // least as large as asked, as the toolkit's reader picks it.
    const double factor =
        qMin(double(info->image_width) / size.width(), double(info->image_height) / size.height());
    info->scale_num = qBound(1, qCeil(8 / factor), 8);
    info->scale_denom = 8;
    // The bytes of a 32-bit RGB image, filler included, in this machine's order.
    info->out_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    if (!jpeg_start_decompress(info))
        return false;
    return info->output_components == 4;
}

// Decodes the lines into rows (bytesPerLine apart), output_height of them.
bool decodeLines(jpeg_decompress_struct *info, SJpegErrors *errors, uchar *rows, qsizetype bytesPerLine)
{
    if (setjmp(errors->jump))
        return false;
    while (info->output_scanline < info->output_height) {
        JSAMPROW line = rows + qsizetype(info->output_scanline) * bytesPerLine;
        if (jpeg_read_scanlines(info, &line, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

QImage CJpegReader::read(const QString &path, const QSize &size, qint64 maxPixels)
{
    if (size.isEmpty())
        return QImage();
    return read(path, [size](const QSize &) { return size; }, maxPixels);
}

QImage CJpegReader::read(const QString &path, const std::function<QSize(const QSize &)> &sizeFor, qint64 maxPixels)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return QImage();
    jpeg_decompress_struct info = {}; // destroying it is safe before it was made
    SJpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpOnError;
    errors.manager.output_message = keepQuiet;
    QImage image;
    QSize size;
    if (readHeader(&info, &errors, file, maxPixels)) {
        size = sizeFor(QSize(int(info.image_width), int(info.image_height)));
        if (!size.isEmpty() && startDecoding(&info, &errors, size)) {
            image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
            if (image.isNull() || !decodeLines(&info, &errors, image.bits(), image.bytesPerLine()))
                image = QImage();
        }
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
