/*
 * Writes one item as a flat run of fields and reads it back in the same order. The stream carries
 * no field names, so a change in save() needs the same change in load(), with a version test if
 * older files are to stay readable. Child, owner and the run-time pointers are not part of the
 * record.
 */
#include "report/repageitem.h"

#include <QDataStream>

#include "report/reportstream.h"

using reportstream::writeFlag;

void CREPageItem::save(QDataStream &out) const
{
    out << qint32(kind);
    writeFlag(out, fixedBinding);
    writeFlag(out, staticText);
    out << reservedText << fieldId << transform << rotation << size;
    reportstream::writePath(out, shape);
    out << color << reservedSize << image;
    writeFlag(out, reservedFlag);
    writeFlag(out, noScaleHandles);
    // The int members are widened or fixed to a set size, and load() must read the same sizes:
    // alignment takes 64 bits, the others 32.
    out << text << font << qint64(alignment) << qint32(penStyle) << penWidth << penColor
        << qint32(slot) << qint32(frame) << frameColor << qint32(fit) << qint32(order)
        << qint32(pictureNumber) << qint32(barcodeType);
}

bool CREPageItem::load(CReportReader &in, int version)
{
    kind = in.readInt();
    fixedBinding = in.readFlag();
    staticText = in.readFlag();
    reservedText = in.readString();
    fieldId = in.readString();
    transform = in.readTransform();
    rotation = in.readNumber();
    size = in.readSizeF();
    shape = in.readPath();
    color = in.readColor();
    reservedSize = in.readSizeF();
    image = in.readImage();
    reservedFlag = in.readFlag();
    noScaleHandles = in.readFlag();
    text = in.readString();
    // A field item shows the field's current short title.
    if (!fieldId.isEmpty() && file) {
        // If no field has this id, the text read from the file stays.
        for (const CDataFile::sdtype &field : file->doc.fields) {
            if (field.fieldId == fieldId) {
                text = field.title;
                break;
            }
        }
    }
    font = in.readFont();
    alignment = int(in.readInt64());
    penStyle = in.readInt();
    penWidth = in.readNumber();
    penColor = in.readColor();
    slot = in.readInt();
    frame = in.readInt();
    frameColor = in.readColor();
    fit = in.readInt();
    // Records older than these versions lack the values, so the members keep what they had, 0 in a
    // new item.
    if (version >= 258)
        order = in.readInt();
    if (version >= 260)
        pictureNumber = in.readInt();
    if (version >= 261)
        barcodeType = in.readInt();
    // Errors are reported only here, after the members have been overwritten, so a failed load
    // leaves the item partly filled.
    return in.ok();
}
