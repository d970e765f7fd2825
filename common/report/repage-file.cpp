#include "report/repage.h"

#include <QDataStream>

#include <cmath>

#include "report/repageitem.h"
#include "report/reportstream.h"

namespace {

// The smallest item record (every string empty, no picture, no shape) plus
// its content flag: a bound for the item count of a page.
const int kMinItemBytes = 238;

// The page sizes a file may hold: the page dialog offers 10.16 to 5,080.
bool usableSide(double v)
{
    return std::isfinite(v) && v >= 1 && v <= 100000;
}

} // namespace

void CREPage::save(QDataStream &out) const
{
    out << width << height << name << qint32(sequence) << qint32(reserved) << backgroundColor
        << backgroundMode << backgroundImage << qint32(items.size());
    for (const CREPageItem *item : items) {
        item->save(out);
        if (item->child) {
            out << qint8(1);
            item->child->save(out);
        } else {
            out << qint8(0);
        }
    }
}

bool CREPage::load(CReportReader &in, int version)
{
    width = in.readNumber();
    height = in.readNumber();
    if (!in.ok() || !usableSide(width) || !usableSide(height)) {
        in.setDamaged();
        return false;
    }
    if (version >= 258) {
        name = in.readString();
        sequence = in.readInt();
        reserved = in.readInt();
    }
    if (version >= 259) {
        backgroundColor = in.readColor();
        backgroundMode = in.readInt8();
        backgroundImage = in.readImage();
    }
    const int count = in.readCount(kMinItemBytes);
    for (int i = 0; i < count && in.ok(); ++i) {
        CREPageItem *frame = new CREPageItem(file);
        items.append(frame);
        if (!frame->load(in, version))
            return false;
        const qint8 hasContent = in.readInt8();
        if (hasContent == 1) {
            CREPageItem *content = new CREPageItem(file);
            frame->child = content;
            content->owner = frame;
            if (!content->load(in, version))
                return false;
        } else if (hasContent != 0) {
            in.setDamaged();
        }
    }
    return in.ok();
}
