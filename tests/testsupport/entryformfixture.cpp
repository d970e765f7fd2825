/*
 * Sets up a collection in memory from which an entry form can be built, without a collection file
 * being read. Pages and fields are added first, then finish gives the default-values item its
 * holders, and only then do items and forms make sense, since both depend on the list of fields.
 * The fixture owns settings, storage and data; the form belongs to the window a test passes in.
 */
#include "entryformfixture.h"

#include <QImage>

#include "settings/appsettings.h"
#include "entryform/entrydlgwin.h"
#include "collection/storage.h"

CEntryFormFixture::CEntryFormFixture()
{
    settings = new CAppSettings(nullptr);
    CStorageSettings s;
    // The picture folder carries the base name of the collection file set below, so the two names
    // have to change together.
    s.imageFolder = dir.path() + QStringLiteral("/Coins/");
    s.thumbFolder = dir.path() + QStringLiteral("/cache/");
    s.cacheCells = 4;
    storage = new CStorage(nullptr, s);
    data = new CDataFile(storage, settings);
    data->folder = dir.path();
    data->fileName = QStringLiteral("Coins.qvd");
}

CEntryFormFixture::~CEntryFormFixture()
{
    // Deleted in reverse order of creation, because data was given pointers to the other two.
    delete data;
    delete storage;
    delete settings;
}

void CEntryFormFixture::addPage(const QString &title, const QIcon &icon)
{
    CDataFile::sentryform page;
    page.title = title;
    page.icon = icon;
    data->doc.pages.append(page);
}

int CEntryFormFixture::addField(const QString &id, int type, int page, QPoint cell, QSize cells,
                                const QStringList &values)
{
    CDataFile::sdtype field;
    field.type = type;
    field.fieldId = id;
    field.title = id + QStringLiteral(" title");
    field.page = page;
    // Each cell value packs two numbers: the column or width in the low byte, the row or height
    // above it. Index 0 is the title, two rows high, and index 1 the editor. Cell (1, 3) with size
    // 20 x 3 gives title position 1 | 1 << 8 = 257 and editor position 1 | 3 << 8 = 769. qMax
    // keeps the title of an editor in row 0 or 1 at row 0, as a negative row would spoil the
    // packed value.
    field.cellPos[0] = cell.x() | (qMax(0, cell.y() - 2) << 8);
    field.cellSize[0] = cells.width() | (2 << 8);
    field.cellPos[1] = cell.x() | (cell.y() << 8);
    field.cellSize[1] = cells.width() | (cells.height() << 8);
    for (const QString &value : values)
        field.values.append(value);
    data->doc.fields.append(field);
    // The position stays valid as long as fields are only appended, which is how this class adds
    // them.
    return data->doc.fields.size() - 1;
}

void CEntryFormFixture::finish()
{
    data->construcDataLine(data->doc.defaultLine);
}

CDataFile::slinedata *CEntryFormFixture::newItem()
{
    CDataFile::slinedata *item = new CDataFile::slinedata;
    data->construcDataLine(item);
    // The item is not entered in data->doc.items, so the caller has to keep the pointer.
    return item;
}

CDataFile::slinedata *CEntryFormFixture::addItem()
{
    CDataFile::slinedata *item = newItem();
    data->doc.items.append(item);
    return item;
}

idNameImg CEntryFormFixture::storePicture(QColor colour, const QString &name)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return storage->addImage(&image, name);
}

void CEntryFormFixture::buildAllTypes()
{
    addPage(QStringLiteral("Main"));
    addPage(QStringLiteral("Details"));
    // The order of these calls must match the enum in the header, whose values are used as field
    // positions: title is 0 and negative is 22. A field put in between needs its enum entry at the
    // same place.
    addField(QStringLiteral("title"), CDataFile::DT_STRING, 1, QPoint(1, 3), QSize(60, 3));
    addField(QStringLiteral("thumb"), CDataFile::DT_ICON, 0);
    addField(QStringLiteral("images"), CDataFile::DT_IMAGELIST, 1, QPoint(1, 50), QSize(80, 16));
    addField(QStringLiteral("num"), CDataFile::DT_NUMBER, 1, QPoint(1, 9), QSize(15, 3));
    addField(QStringLiteral("int"), CDataFile::DT_INTEGER, 1, QPoint(18, 9), QSize(15, 3));
    addField(QStringLiteral("date"), CDataFile::DT_DATE, 1, QPoint(35, 9), QSize(20, 3));
    addField(QStringLiteral("notes"), CDataFile::DT_TEXT, 2, QPoint(1, 3), QSize(60, 10));
    addField(QStringLiteral("cat"), CDataFile::DT_CATEGORY, 1, QPoint(1, 15), QSize(25, 3),
             {QStringLiteral("Beta"), QStringLiteral("Alpha")});
    addField(QStringLiteral("fixed"), CDataFile::DT_FIXEDCATEGORY, 1, QPoint(28, 15), QSize(25, 3),
             {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    addField(QStringLiteral("tags"), CDataFile::DT_TAGS, 2, QPoint(62, 3), QSize(18, 20),
             {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
    addField(QStringLiteral("rating"), CDataFile::DT_RATING, 1, QPoint(56, 9), QSize(20, 3));
    addField(QStringLiteral("authors"), CDataFile::DT_AUTHORS, 2, QPoint(1, 16), QSize(40, 12));
    addField(QStringLiteral("formula"), CDataFile::DT_FORMULA, 2, QPoint(43, 26), QSize(20, 3),
             {QStringLiteral("f_num*2")});
    addField(QStringLiteral("loc"), CDataFile::DT_LOCATION, 2, QPoint(43, 31), QSize(30, 3));
    addField(QStringLiteral("time"), CDataFile::DT_TIME, 2, QPoint(43, 36), QSize(12, 3));
    addField(QStringLiteral("none5"), CDataFile::DT_NONE, 1, QPoint(1, 21), QSize(10, 3));
    addField(QStringLiteral("res12"), CDataFile::DT_RESERVED, 1, QPoint(12, 21), QSize(10, 3));
    // The placed fields use pages 1 and 2; the values 0, 9, 3, 4 and -1 are there to test fields
    // outside those two pages.
    addField(QStringLiteral("unplaced"), CDataFile::DT_STRING, 0);
    addField(QStringLiteral("beyond"), CDataFile::DT_STRING, 9);
    addField(QStringLiteral("id"), CDataFile::DT_STRING, 2, QPoint(43, 41), QSize(20, 3));
    addField(QStringLiteral("onweb"), CDataFile::DT_STRING, 3, QPoint(60, 0), QSize(10, 2));
    addField(QStringLiteral("oncam"), CDataFile::DT_STRING, 4, QPoint(78, 3), QSize(10, 3));
    addField(QStringLiteral("negative"), CDataFile::DT_STRING, -1);
    // Comes last so that the default-values item covers the whole list of fields.
    finish();
}

CEntryDlg *CEntryFormFixture::buildForm(CEntryDlgWin &win)
{
    win.m_dlg->updateLayout(data);
    return win.m_dlg;
}

CEntryDlg *CEntryFormFixture::editItem(CEntryDlgWin &win, CDataFile::slinedata *item)
{
    CEntryDlg *dlg = buildForm(win);
    dlg->updateLayout(data, item, false, 0, false, true);
    return dlg;
}
