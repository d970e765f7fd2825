// The designer's object tree and the objects dragged from it onto the page.
#include "reports/reportcreator.h"

#include <QImageReader>
#include <QKeyEvent>
#include <QTreeWidget>

#include "collection/datafile.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reports/reportcreatorw3.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/translate.h"

namespace {
// These ids share the tree items' UserRole number with record fields, which use their position
// plus one. Starting at 1000 keeps the two apart, and OnAddField treats 1 to 999 as fields.
enum TreeId {
    kPageNumberId = 1000,
    kDateId = 1001,
    kDbNameId = 1002,
    kTextId = 2000,
    kImageId = 2001,
    kBarcodeId = 2002
};
// A picture of 10000 by 10000 pixels is just allowed; at four bytes a pixel it takes about 400 MB
// once decoded.
const qint64 kMaxPicturePixels = 100000000;

// Which field types the tree offers in a mode, and which the text and
// barcode objects may show.
bool inTree(int type, int mode)
{
    switch (type) {
    case CDataFile::DT_NONE:
    case CDataFile::DT_RESERVED:
        return false;
    // Image lists belong to mode 0 and icons to mode 1, so each is missing from the other mode's
    // tree.
    case CDataFile::DT_IMAGELIST:
        return mode == 0;
    case CDataFile::DT_ICON:
        return mode == 1;
    default:
        // The range test relies on the order of the DT_ values; a type added outside it stays out
        // of the tree.
        return type >= CDataFile::DT_NUMBER && type <= CDataFile::DT_TIME;
    }
}

bool showsAsText(int type)
{
    return type >= 0 && type <= CDataFile::DT_TIME && type != CDataFile::DT_NONE
           && type != CDataFile::DT_RESERVED && type != CDataFile::DT_IMAGELIST
           && type != CDataFile::DT_ICON;
}

// Gives a new object its binding. A true caption fixes the binding, which makes the property sheet
// leave out the Field row for a label; userText marks text that the user types.
void setContent(CREPageItem *content, int kind, const QString &key, bool caption, bool userText,
                int pointSize)
{
    content->kind = kind;
    content->fieldId = key;
    content->fixedBinding = caption;
    content->staticText = userText;
    content->font.setPointSize(pointSize);
}
} // namespace

// Fills three groups: record fields, variables and free objects. Along the way it collects the
// field ids that the sheet's Field rows offer, in the same order as the data file.
void CReportCreator::buildFieldTree()
{
    m_fieldTree = new QTreeWidget(m_pane3);
    m_fieldTree->clear();
    m_fieldTree->setColumnCount(1);
    m_fieldTree->setHeaderHidden(true);
    m_fieldTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fieldTree->setDragEnabled(true);
    m_fieldTree->setDropIndicatorShown(true);
    m_treeEntries.clear();
    m_textFields.clear();
    m_barcodeFields.clear();

    const QString images = m_settings ? m_settings->imagesFolder : QString();
    // Group headings are not added to m_treeEntries, which is how OnAddField knows that dropping
    // one means nothing.
    auto topEntry = [&](const QString &text, const QString &picture) {
        QTreeWidgetItem *top = new QTreeWidgetItem(m_fieldTree, QStringList(text));
        top->setIcon(0, QIcon(images + picture));
        return top;
    };
    auto entry = [&](QTreeWidgetItem *top, const QString &text, int id) {
        QTreeWidgetItem *item = new QTreeWidgetItem(top, QStringList(text));
        item->setData(0, Qt::UserRole, id);
        m_treeEntries.append(item);
    };

    QTreeWidgetItem *data = topEntry(CTranslate::t("Data"), QStringLiteral("datafield-i.png"));
    if (m_file) {
        const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
        for (int i = 0; i < fields.size(); ++i) {
            const CDataFile::sdtype &field = fields.at(i);
            // The id comes from the position in doc.fields, not in the tree, so skipped fields
            // leave gaps: if the second of three is not offered, the tree holds ids 1 and 3.
            if (inTree(field.type, m_mode))
                entry(data, field.title, i + 1);
            // These two lists do not depend on the mode. A row's stored index refers to a position
            // in them, so they must not be reordered while a sheet is shown.
            if (showsAsText(field.type)) {
                m_textFields.append(field.fieldId);
                // A rating can be shown as text but is not offered for a barcode.
                if (field.type != CDataFile::DT_RATING)
                    m_barcodeFields.append(field.fieldId);
            }
        }
    }
    QTreeWidgetItem *variables =
        topEntry(CTranslate::t("Variables"), QStringLiteral("datafieldtitle-i.png"));
    if (m_mode == 0)
        entry(variables, CTranslate::t("Page number"), kPageNumberId);
    entry(variables, CTranslate::t("Date"), kDateId);
    entry(variables, CTranslate::t("DB Name"), kDbNameId);
    QTreeWidgetItem *objects = topEntry(CTranslate::t("Objects"), QStringLiteral("thumb.png"));
    entry(objects, CTranslate::t("Text"), kTextId);
    entry(objects, CTranslate::t("Image"), kImageId);
    if (m_mode == 0)
        entry(objects, CTranslate::t("Bar Code"), kBarcodeId);
    m_fieldTree->expandAll();
}

// While Shift is down the tree cannot start a drag. While Alt is down m_addTitle makes OnAddField
// place a title along with a record field.
void CReportCreator::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_fieldTree->setDragEnabled(false);
    else if (event->key() == Qt::Key_Alt)
        m_addTitle = true;
    // The base class gets the key as well, so handling Shift and Alt here does not keep them from
    // a parent widget.
    QWidget::keyPressEvent(event);
}

void CReportCreator::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_fieldTree->setDragEnabled(true);
    else if (event->key() == Qt::Key_Alt)
        m_addTitle = false;
    QWidget::keyReleaseEvent(event);
}

// Turns the tree's selected entry into an object at pos. The drop itself carries no field; the
// selection decides what is added.
void CReportCreator::OnAddField(QPoint pos)
{
    const int pointSize = m_mode == 0 ? 16 : 12;
    const QList<QTreeWidgetItem *> chosen = m_fieldTree->selectedItems();
    // The lookup in m_treeEntries rejects the group headings, which carry no id.
    if (chosen.isEmpty() || !m_treeEntries.contains(chosen.first()))
        return;
    bool ok = false;
    const int id = chosen.first()->data(0, Qt::UserRole).toInt(&ok);
    if (!ok)
        return;
    CReportPE *pe = m_pageEditor;
    const QSize fieldSize(150, 25);
    const QSize labelSize(120, 25);

    if (id >= 1 && id < kPageNumberId) {
        // Checked again because the file may have fewer fields than when the tree was built. Id 3
        // needs at least three fields and reads index 2.
        if (!m_file || id > m_file->doc.fields.size())
            return;
        const CDataFile::sdtype &field = m_file->doc.fields.at(id - 1);
        int kind = CREPageItem::KindRecordField;
        QSize size = fieldSize;
        // Pictures get a square area in place of the one-line size used for text.
        if (field.type == CDataFile::DT_IMAGELIST || field.type == CDataFile::DT_ICON) {
            kind = field.type == CDataFile::DT_ICON ? CREPageItem::KindIcon : CREPageItem::KindImageList;
            size = QSize(120, 120);
        }
        CREPageItem *value = pe->addDataItem(field.title, pos, size);
        if (!value)
            return;
        setContent(value, kind, field.fieldId, false, false, pointSize);
        if (m_addTitle) {
            CREPageItem *title = pe->addDataItem(field.title, pos, fieldSize);
            if (title) {
                // The title has the same field id as the value but is a label with a fixed
                // binding, so it keeps showing the field's name.
                setContent(title, CREPageItem::KindLabel, field.fieldId, true, false, pointSize);
                CREPageItem *frame = title->owner;
                if (frame && pe->currentPage) {
                    // 25 is the height of fieldSize, so the title moves up by its own height and
                    // sits right above the value.
                    frame->move(0, -25);
                    pe->currentPage->moveToPage(frame);
                }
            }
        }
    } else if (id == kImageId) {
        const QString path = pkGetOpenFileName(
            this, CTranslate::t("Open Image"), QString(),
            CTranslate::t("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
        // The shortest usable name, such as a.png, has five characters; this also covers an empty
        // path from a cancelled dialog.
        if (path.size() < 5)
            return;
        // A picture file is outside input: its size is read before it is decoded.
        QImageReader reader(path);
        const QSize size = reader.size();
        // The product is taken in 64 bits: 50000 by 50000 is 2.5 billion, more than a 32-bit int
        // holds. An invalid size means the reader could not tell it, and the file is refused.
        if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels)
            return;
        QImage picture = reader.read();
        // A readable header does not mean readable pixels, so decoding can still fail here.
        if (picture.isNull())
            return;
        CREPageItem *content = pe->addImageItem(picture, pos);
        if (!content)
            return;
        // setContent is not used for pictures, because the kind must stay as addImageItem set it.
        content->font.setPointSize(pointSize);
        content->fieldId = QStringLiteral("#image");
    } else {
        struct SFixed
        {
            int id;
            QString text;
            int kind;
            QString key;
            bool caption;
            bool userText;
        };
        // Each row gives the text first shown, the kind, the id stored in fieldId and the two
        // flags. Variables have a fixed binding, while text and barcode hold the user's own text.
        // The image has no row since the branch above handles it.
        const SFixed fixed[] = {
            {kPageNumberId, CTranslate::t("PAGE ") + "#", CREPageItem::KindLabel, "#pagenumber", true, false},
            {kDateId, CTranslate::t("DATE"), CREPageItem::KindLabel, "#date", true, false},
            {kDbNameId, CTranslate::t("DB NAME"), CREPageItem::KindLabel, "#dbname", true, false},
            {kTextId, QStringLiteral("Text"), CREPageItem::KindLabel, "#text", false, true},
            {kBarcodeId, CTranslate::t("Bar Code"), CREPageItem::KindBarcode, QString(""), false, true},
        };
        // An id without a row adds nothing.
        for (const SFixed &f : fixed) {
            if (f.id != id)
                continue;
            CREPageItem *content = pe->addDataItem(f.text, pos, labelSize);
            if (content)
                setContent(content, f.kind, f.key, f.caption, f.userText, pointSize);
            break;
        }
    }
    pe->viewport()->update();
    // Brings the property sheet in line with whatever is selected after the drop.
    OnPageSelectionChanged();
}
