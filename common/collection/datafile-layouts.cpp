// Item-preview layout strings: parsing, writing, the upgrade of older block
// forms and keeping every layout in step with the field definitions.
//
// A layout string is: name "&" blocks joined by "#" "&" template; a block is
// twelve parts joined by "|" (see layoutBlock). Older collections hold blocks
// of four parts (zone | style word | field | carried) or no strings at all.
#include "collection/datafile.h"
#include "settings/fonttext.h"

namespace {

const QChar layoutSep = QLatin1Char('&');
const QChar blockSep = QLatin1Char('#');
const QChar partSep = QLatin1Char('|');

QString colorText(const QColor &color)
{
    return color.name().remove(QLatin1Char('#'));
}

// The blocks of a layout string's middle part; an empty part has none.
QStringList splitBlocks(const QString &part)
{
    if (part.isEmpty())
        return QStringList();
    return part.split(blockSep);
}

bool readDecimal(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok, 10);
    return ok;
}

// The field a block refers to: by ID first (an ID may consist of digits
// only), else by position as older collections wrote it; -1 when none.
int fieldOfRef(const QVector<CDataFile::sdtype> &fields, const QString &ref)
{
    const int byId = CDataFile::indexByFieldID(&fields, ref);
    if (byId >= 0)
        return byId;
    int p = -1;
    if (readDecimal(ref, p) && p >= 0 && p < fields.size())
        return p;
    return -1;
}

bool isShownType(int type)
{
    return type != CDataFile::DT_ICON && type != CDataFile::DT_RESERVED;
}

// The field ID a reference stands for, or the reference itself when it names
// no field.
QString refAsId(const QVector<CDataFile::sdtype> &fields, const QString &ref)
{
    const int f = fieldOfRef(fields, ref);
    return f >= 0 ? fields.at(f).fieldId : ref;
}

// Upgrades a block of the old four-part form to the current twelve parts.
QString upgradeOldBlock(const QVector<CDataFile::sdtype> &fields, const QStringList &parts)
{
    QString zone = parts.at(0);
    int v = 0;
    readDecimal(parts.at(1), v);
    const quint32 w = quint32(v);
    const QString ref = refAsId(fields, parts.at(2));
    const QString carried = parts.at(3);

    QFont titleFont;
    QFont valueFont;
    QString titleShown = QStringLiteral("visible");
    QString valueShown = QStringLiteral("visible");

    static const char *const families[] = {"Arial", "Arial", "Courier New", "Times New Roman", "Verdana"};
    const quint32 family = (w >> 16) & 0xf;
    if (family < 5) {
        titleFont.setFamily(QLatin1String(families[family]));
        valueFont.setFamily(QLatin1String(families[family]));
    }

    if (zone == QLatin1String("1000000")) {
        zone = QStringLiteral("2");
        titleFont.setWeight(QFont::Bold);
    } else if (w & 0x1) {
        titleShown = QStringLiteral("hidden");
    } else {
        if (w & 0x80)
            titleFont.setWeight(QFont::Bold);
        if (w & 0x40)
            titleFont.setItalic(true);
        if (w & 0x20)
            titleFont.setUnderline(true);
    }
    if (w & 0x100) {
        valueShown = QStringLiteral("hidden");
    } else {
        if (w & 0x8000)
            valueFont.setWeight(QFont::Bold);
        if (w & 0x4000)
            valueFont.setItalic(true);
        if (w & 0x2000)
            valueFont.setUnderline(true);
    }

    static const int sizes[] = {14, 8, 10, 12, 14, 16, 24, 36};
    const quint32 size = (w >> 20) & 0xf;
    if (size < 8) {
        titleFont.setPointSize(sizes[size]);
        valueFont.setPointSize(sizes[size]);
    }
    if (zone == QLatin1String("4") || zone == QLatin1String("5")) {
        for (QFont *f : {&titleFont, &valueFont}) {
            if (f->pointSizeF() > 0)
                f->setPointSizeF(f->pointSizeF() + 10);
            else if (f->pixelSize() > 0)
                f->setPixelSize(f->pixelSize() + 10);
        }
    }

    const quint32 sep = (w >> 24) & 0xf;
    const QString separator = sep == 1 ? QStringLiteral("above") : sep == 2 ? QStringLiteral("below") : QStringLiteral("none");
    static const char *const colors[] = {"000000", "000000", "a0a0a4", "0000ff", "00ffff", "000080",
                                         "00ff00", "808000", "00ff00", "ff0000", "800000", "ffa500",
                                         "800080", "ff00ff", "ffff00", "ffffff"};
    const QString color = QLatin1String(colors[(w >> 28) & 0xf]);

    return QStringList{zone, color, ref, carried, fontText(titleFont), fontText(valueFont), titleShown,
                       valueShown, separator, color, QStringLiteral("none"), QStringLiteral("hide")}
        .join(partSep);
}

// A block in the current form, or an empty text when it cannot be read.
QString currentBlock(const QVector<CDataFile::sdtype> &fields, const QString &block)
{
    QStringList parts = block.split(partSep);
    if (parts.size() == 4)
        return upgradeOldBlock(fields, parts);
    if (parts.size() < 11)
        return QString();
    parts[2] = refAsId(fields, parts.at(2));
    return parts.join(partSep);
}

} // namespace

bool CDataFile::loadLayTemplList(CDataFile *data, QList<layoutType> *out)
{
    if (!out)
        return false;
    out->clear();
    if (!data)
        return false;
    const QVector<sdtype> &fields = data->doc.fields;

    for (const QString &string : qAsConst(data->doc.layoutStrings)) {
        const QStringList parts = string.split(layoutSep);
        // A malformed string is left out on its own; the others still count.
        if (parts.size() < 2)
            continue;
        layoutType layout;
        layout.name = parts.at(0);
        for (const QString &blockText : splitBlocks(parts.at(1))) {
            const QString current = currentBlock(fields, blockText);
            if (current.isEmpty())
                continue;
            const QStringList b = current.split(partSep);
            const int f = fieldOfRef(fields, b.at(2));
            int position = 0;
            if (f < 0 && readDecimal(b.at(2), position))
                continue; // a position beyond the fields
            if (f >= 0 && !isShownType(fields.at(f).type))
                continue;
            layoutBlock block;
            readDecimal(b.at(0), block.zone);
            // An ID that no field has is kept: synchronising decides about it.
            block.fieldId = f >= 0 ? fields.at(f).fieldId : b.at(2);
            block.titleColor = QColor(QLatin1Char('#') + b.at(1));
            block.valueColor = QColor(QLatin1Char('#') + b.at(9));
            readDecimal(b.at(3), block.carried);
            block.titleFont.fromString(b.at(4));
            block.valueFont.fromString(b.at(5));
            block.titleVisible = b.at(6) != QLatin1String("hidden");
            block.valueVisible = b.at(7) != QLatin1String("hidden");
            block.separator = b.at(8);
            block.alignment = b.at(10);
            block.picturePos = b.size() >= 12 ? b.at(11) : QStringLiteral("hide");
            layout.blocks.append(block);
        }
        layout.templateName = parts.size() >= 3 ? parts.at(2) : QStringLiteral("default");
        out->append(layout);
    }
    return !(out->isEmpty() && !data->doc.layoutStrings.isEmpty());
}

void CDataFile::saveLayTemplList(CDataFile *data, const QList<layoutType> *list)
{
    if (!data || !list)
        return;
    data->doc.layoutStrings.clear();
    for (const layoutType &layout : *list) {
        QStringList blocks;
        for (const layoutBlock &b : layout.blocks) {
            blocks.append(QStringList{QString::number(b.zone), colorText(b.titleColor), b.fieldId,
                                      QString::number(b.carried), fontText(b.titleFont), fontText(b.valueFont),
                                      b.titleVisible ? QStringLiteral("visible") : QStringLiteral("hidden"),
                                      b.valueVisible ? QStringLiteral("visible") : QStringLiteral("hidden"),
                                      b.separator, colorText(b.valueColor), b.alignment, b.picturePos}
                              .join(partSep));
        }
        // A layout without blocks is "name&&template".
        data->doc.layoutStrings.append(layout.name + layoutSep + blocks.join(blockSep) + layoutSep
                                       + layout.templateName);
    }
}

void CDataFile::checkOldSetLay()
{
    bool hasDefault = false;
    for (const QString &string : qAsConst(doc.layoutStrings)) {
        const QStringList parts = string.split(layoutSep);
        if (parts.size() >= 2 && parts.at(0).toLower() == QLatin1String("default")) {
            hasDefault = true;
            break;
        }
    }
    if (!hasDefault)
        convertOldLaySet();
    convertAndSyncLaySet(false);
}

void CDataFile::convertOldLaySet()
{
    doc.layoutStrings.clear();
    QStringList blocks;
    for (const sdtype &f : qAsConst(doc.fields)) {
        blocks.append(QString::number(f.previewZone) + partSep + QString::number(f.previewStyle) + partSep
                      + f.fieldId + partSep + QString::number(f.previewOrder));
    }
    doc.layoutStrings.append(QStringLiteral("Default") + layoutSep + blocks.join(blockSep));
}

void CDataFile::convertAndSyncLaySet(bool force)
{
    const QVector<sdtype> &fields = doc.fields;
    const int n = fields.size();
    int k = 0;
    for (const sdtype &f : fields) {
        if (!isShownType(f.type))
            ++k;
    }

    QStringList result;
    for (const QString &string : qAsConst(doc.layoutStrings)) {
        QStringList parts = string.split(layoutSep);
        if (parts.size() < 2) {
            // A bare name: keep it as a layout of that name and let the fields
            // fill it below; an empty string is dropped.
            if (string.trimmed().isEmpty())
                continue;
            parts = QStringList{string, QString()};
        }
        QStringList blocks = splitBlocks(parts.at(1));

        if (force || n - k != blocks.size()) {
            // Every shown field gets a block...
            for (int i = 0; i < n; ++i) {
                const sdtype &f = fields.at(i);
                if (!isShownType(f.type))
                    continue;
                bool found = false;
                for (const QString &blockText : qAsConst(blocks)) {
                    const QStringList b = blockText.split(partSep);
                    if (b.size() >= 3 && fieldOfRef(fields, b.at(2)) == i) {
                        found = true;
                        break;
                    }
                }
                if (!found) {
                    blocks.append(QString::number(f.previewZone) + partSep + QLatin1Char('0') + partSep + f.fieldId
                                  + partSep + QString::number(f.previewOrder));
                }
            }
            // ... and every block a shown field.
            for (int j = 0; j < blocks.size();) {
                const QStringList b = blocks.at(j).split(partSep);
                const int f = b.size() >= 3 ? fieldOfRef(fields, b.at(2)) : -1;
                if (f >= 0 && isShownType(fields.at(f).type))
                    ++j;
                else
                    blocks.removeAt(j);
            }
        }

        QStringList rebuilt;
        for (const QString &blockText : qAsConst(blocks)) {
            // A block that cannot be read is dropped on its own.
            const QString current = currentBlock(fields, blockText);
            if (!current.isEmpty())
                rebuilt.append(current);
        }
        QString updated = parts.at(0) + layoutSep + rebuilt.join(blockSep);
        if (parts.size() >= 3)
            updated += layoutSep + parts.at(2);
        result.append(updated);
    }
    doc.layoutStrings = result;
}
