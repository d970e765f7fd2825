// Construction of the style service and the pictures it loads once per run.
#include "settings/appstyle.h"

namespace {
// The position in this table is the statistic kind, because loadPictures appends the pictures in
// this order: kind 8 gets "pchart32.png" and kind 14 "script32.png". Moving or inserting an entry
// changes the picture of the kinds after it.
const char *const kStatisticFiles[] = {
    "statcomp32.png", "statcomp32.png", "statcomp32.png", "statcomp32.png", "statcomp32.png",
    "statcomp32.png", "statcomp32.png", "statcomp32.png", "pchart32.png",   "lchart32.png",
    "cchart32.png",   "sum32.png",      "average32.png",  "formula32.png",  "script32.png",
};

// The order must match the indexes in chipListPixmapFor: entry 0 is the general background,
// entries 1 to 4 belong to the heights 100, 160, 190 and 300.
const char *const kChipListFiles[] = {
    "lmcont.png", "lmcont100.png", "lmcont160.png", "lmcont190.png", "lmcont300.png",
};

// A file that can't be read gives a null QImage and so a null pixmap, with no error reported.
// QPixmap needs the GUI application object to exist first.
QPixmap pixmapFromFile(const QString &path)
{
    return QPixmap::fromImage(QImage(path));
}

// Read at once, so that a missing or unreadable file gives a null icon.
QIcon iconFromFile(const QString &path)
{
    const QPixmap pixmap = pixmapFromFile(path);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

// Colour of one pixel, invalid when the position lies outside the picture.
QColor pixelColor(const QImage &image, int x, int y)
{
    // A null image has width and height 0, so every position fails this test, as does a negative
    // coordinate.
    if (!image.valid(x, y))
        return QColor();
    return image.pixelColor(x, y);
}
}

CAppStyle::CAppStyle(QString folder)
    : dataFolder(folder), currentStyle(0)
{
    loadPictures();
    buildStyles();
    // Copies sheets out of the style list, so buildStyles has to run before it.
    setGlobalStyle(0);
    loadPage();
}

CAppStyle::~CAppStyle() = default;

bool CAppStyle::loadImage(QString path, QImage &image)
{
    // The result is assigned even when loading fails, so a picture the caller held before is
    // replaced by a null one and never stays behind as a stale image.
    QImage loaded;
    const bool ok = loaded.load(path);
    image = loaded;
    return ok;
}

void CAppStyle::loadPictures()
{
    // Plain concatenation: without the closing "/" in dataFolder, "data" would give "dataimages/".
    const QString images = dataFolder + QStringLiteral("images/");
    filterOnIcon = iconFromFile(images + QStringLiteral("shon.png"));
    filterOffIcon = iconFromFile(images + QStringLiteral("shoff.png"));
    tagFilterInitialIcon = iconFromFile(images + QStringLiteral("rszbut.png"));
    tagFilterOnIcon = iconFromFile(images + QStringLiteral("tagson.png"));
    tagFilterOffIcon = iconFromFile(images + QStringLiteral("tags.png"));
    boldIcon = iconFromFile(images + QStringLiteral("text-bold.png"));
    italicIcon = iconFromFile(images + QStringLiteral("text-italic.png"));
    underlineIcon = iconFromFile(images + QStringLiteral("text-under.png"));

    for (int i = 0; i < 5; ++i)
        chipListPixmaps[i] = pixmapFromFile(images + QLatin1String(kChipListFiles[i]));
    chipPixmap = pixmapFromFile(images + QStringLiteral("lmitem.png"));
    bigChipPixmap = pixmapFromFile(images + QStringLiteral("lmitembig.png"));

    iconListItemImage = QImage(images + QStringLiteral("ilitem.png"));

    // Keeps the list at 15 entries if the pictures are loaded again; appending alone would make it
    // 30.
    statisticIcons.clear();
    for (const char *file : kStatisticFiles)
        statisticIcons.append(pixmapFromFile(images + QLatin1String(file)));
}

void CAppStyle::loadPage()
{
    const QString images = dataFolder + QStringLiteral("images/");
    loadImage(images + QStringLiteral("repage-left.png"), page.imgLeft);
    loadImage(images + QStringLiteral("repage-right.png"), page.imgRight);
    loadImage(images + QStringLiteral("repage-top.png"), page.imgTop);
    loadImage(images + QStringLiteral("repage-bot.png"), page.imgBottom);
    loadImage(images + QStringLiteral("repage-lt.png"), page.imgLeftTop);
    loadImage(images + QStringLiteral("repage-rt.png"), page.imgRightTop);
    loadImage(images + QStringLiteral("repage-lb.png"), page.imgLeftBottom);
    loadImage(images + QStringLiteral("repage-rb.png"), page.imgRightBottom);

    // Sampled where the corner pictures meet the area around the page. The
    // positions come from the top-left corner; a missing or smaller corner
    // picture gives an invalid colour (nothing is painted with it).
    const int w = page.imgLeftTop.width();
    const int h = page.imgLeftTop.height();
    page.clrLeftTop = pixelColor(page.imgLeftTop, 0, 0);
    // With a 20 x 16 top-left corner the samples are (19, 0), (0, 15) and (19, 15). If that
    // picture is missing, w and h are 0 and the -1 coordinates make these three colours invalid,
    // even when their own pictures were loaded.
    page.clrRightTop = pixelColor(page.imgRightTop, w - 1, 0);
    page.clrLeftBottom = pixelColor(page.imgLeftBottom, 0, h - 1);
    page.clrRightBottom = pixelColor(page.imgRightBottom, w - 1, h - 1);

    loadImage(images + QStringLiteral("scale-s.png"), page.imgScaleS);
    loadImage(images + QStringLiteral("rotate-s.png"), page.imgRotateS);
    loadImage(images + QStringLiteral("move-s.png"), page.imgMoveS);
    loadImage(images + QStringLiteral("scale-i.png"), page.imgScaleI);
    loadImage(images + QStringLiteral("scale-res-i.png"), page.imgScaleResI);
    loadImage(images + QStringLiteral("datafield-i.png"), page.imgDataFieldI);
    loadImage(images + QStringLiteral("datafieldtitle-i.png"), page.imgDataFieldTitleI);
    loadImage(images + QStringLiteral("repimage.png"), page.imgRepImage);
}

// Only exact heights match: 160 gives entry 2, but 161 falls back to entry 0. The reference points
// into this object and is valid only as long as it lives.
const QPixmap &CAppStyle::chipListPixmapFor(int height) const
{
    switch (height) {
    case 100:
        return chipListPixmaps[1];
    case 160:
        return chipListPixmaps[2];
    case 190:
        return chipListPixmaps[3];
    case 300:
        return chipListPixmaps[4];
    default:
        return chipListPixmaps[0];
    }
}
