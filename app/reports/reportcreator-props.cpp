// The property sheet of the one selected object: which rows it shows, and
// how edited rows go back to the object.
#include "reports/reportcreator.h"

#include "collection/datafile.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reports/propertieswidget.h"
#include "reports/pwitem.h"
#include "settings/translate.h"

namespace {
// The position in this list is what barcodeType stores: 0 is QR Code and 5 is EAN 13. Reordering
// the names would change the type that existing barcodes show.
const char *const kBarcodeTypes[] = {"QR Code", "Codabar", "Code 128", "Code 39",
                                     "Code 93", "EAN 13",  "EAN 8",    "Interleaved 2 of 5",
                                     "MSI",     "Postnet", "UPC"};
// Ids of objects that are not record fields, in the order the "Field" row
// counts them after the fields.
const char *const kVariableIds[] = {"#text", "#pagenumber", "#date", "#dbname"};

// Both ends are included; when to is below from, as with numbers(1, 0), the list is empty.
QStringList numbers(int from, int to)
{
    QStringList list;
    for (int i = from; i <= to; ++i)
        list << QString::number(i);
    return list;
}

// The index counts from 0 even where the labels count from 1. The caller owns the row until
// setList takes it over.
CPWItem *choiceRow(const QString &label, const QStringList &choices, int index)
{
    CPWItem *row = new CPWItem(label, int(CPWItem::KindChoice));
    row->m_choices = choices;
    row->m_index = index;
    return row;
}

CPWItem *alignRow(int align)
{
    CPWItem *row = new CPWItem(CTranslate::t("Alignement"), int(CPWItem::KindAlign));
    row->m_align = align;
    return row;
}

// The frame value doubles as the index: 0 is none and 1 is solid.
CPWItem *frameRow(int frame)
{
    return choiceRow(CTranslate::t("Frame"), {CTranslate::t("None"), CTranslate::t("Solid")}, frame);
}

// Tests only the beginning of the id, so an id with something after #text still counts as free
// text. sheetFor and OnPropertyChanged both ask this before they look at the kind.
bool isFreeText(const CREPageItem *content)
{
    return content->fieldId.startsWith(QLatin1String("#text"));
}

// The "Field" row's index for a content item (see the sheet's rules).
int fieldIndexOf(const CREPageItem *content, const QStringList &fields)
{
    const int at = fields.indexOf(content->fieldId);
    if (at >= 0)
        return at;
    // With three fields, #text gives 3, #pagenumber 4, #date 5 and #dbname 6. itemConverter reads
    // the same numbering backwards.
    for (int i = 0; i < 4; ++i) {
        if (content->fieldId.startsWith(QLatin1String(kVariableIds[i])))
            return fields.size() + i;
    }
    // An id found nowhere shows as the first field, although the object is not bound to it.
    return 0;
}

QStringList fieldTitles(const CDataFile *file, const QStringList &ids)
{
    QStringList titles;
    for (const QString &id : ids) {
        const int at = file ? file->indexByFieldID(id) : -1;
        // A field missing from the file keeps its place under its raw id, so positions in titles
        // and ids still match.
        titles << (at >= 0 ? file->doc.fields.at(at).title : id);
    }
    return titles;
}

int barcodeIndexOf(const CREPageItem *content, const QStringList &fields)
{
    // An unlisted id gives -1 and so becomes 0; the third field gives 3.
    return fields.indexOf(content->fieldId) + 1; // 0: some text
}
} // namespace

// The page selects frames, while the sheet edits the content inside one. The result is null with
// no page, with none or several selected, or when the frame has no content.
CREPageItem *CReportCreator::selectedContent()
{
    if (!m_pageEditor->currentPage)
        return nullptr;
    QList<CREPageItem *> selected;
    m_pageEditor->currentPage->getSelected(selected, false);
    if (selected.size() != 1)
        return nullptr;
    return selected.first()->child;
}

// Sorts the current page's block references by order and rewrites the orders as 0, 1, 2 and so on.
// Items with orders 5, 2, 2 end up with 2, 0, 1.
QList<CREPageItem *> CReportCreator::renumberBlockReferences()
{
    QList<CREPageItem *> refs;
    if (!m_pageEditor->currentPage)
        return refs;
    for (CREPageItem *frame : qAsConst(m_pageEditor->currentPage->items)) {
        CREPageItem *content = frame->child;
        if (!content || content->kind != CREPageItem::KindBlock)
            continue;
        // Stable insertion: equal orders keep the page's item order.
        int at = refs.size();
        while (at > 0 && refs.at(at - 1)->order > content->order)
            --at;
        refs.insert(at, content);
    }
    for (int i = 0; i < refs.size(); ++i)
        refs.at(i)->order = i;
    return refs;
}

// Moves one reference to the chosen place and shifts the others. It relies on orders running from
// 0 without gaps, which renumberBlockReferences sets up when the sheet is built.
void CReportCreator::moveBlockReference(CREPageItem *edited, int chosen)
{
    if (!m_pageEditor->currentPage)
        return;
    // Saved first because the loop also passes over the edited item and may change its order.
    const int before = edited->order;
    int count = 0;
    for (CREPageItem *frame : qAsConst(m_pageEditor->currentPage->items)) {
        CREPageItem *content = frame->child;
        if (!content || content->kind != CREPageItem::KindBlock)
            continue;
        int j = content->order;
        // The first step closes the gap at the old place, the second opens one at the new. Moving
        // the first of A, B, C, D to 2 turns B and C into 0 and 1, while D drops to 2 and returns
        // to 3. An unchanged choice changes nothing.
        if (j > before)
            content->order = --j;
        if (j >= chosen)
            content->order = ++j;
        ++count;
    }
    // Overrides whatever the loop gave the edited item, and keeps it within the last place.
    edited->order = qMin(count - 1, chosen);
}

// OnPropertyChanged reads the rows back by position and count, so a row added, removed or moved
// here needs the same change there.
QVector<CPWItem *> CReportCreator::sheetFor(CREPageItem *content)
{
    QVector<CPWItem *> rows;
    if (isFreeText(content)) {
        rows << new CPWItem(CTranslate::t("Text"), content->text)
             << new CPWItem(CTranslate::t("Color"), content->color);
        CPWItem *font = new CPWItem(CTranslate::t("Font"), content->font);
        font->m_text = content->text;
        rows << font << frameRow(content->frame)
             << new CPWItem(CTranslate::t("Frame Color"), content->frameColor);
        return rows;
    }
    switch (content->kind) {
    // A picture has no editable properties, so its sheet is empty.
    case CREPageItem::KindPicture:
        return rows;
    case CREPageItem::KindImageList:
        // The slot is stored from 0, so the entry labelled 1 stands for slot 0.
        rows << choiceRow(CTranslate::t("Image") + " #", numbers(1, 29), content->slot)
             << alignRow(content->alignment)
             << choiceRow(CTranslate::t("Fit to"), {CTranslate::t("None"), CTranslate::t("Width")},
                          content->fit);
        return rows;
    case CREPageItem::KindBlock: {
        // Must come before content->order is read: it makes the orders gapless, so that order is a
        // valid index into the numbers 1 to count.
        const int count = renumberBlockReferences().size();
        rows << choiceRow(CTranslate::t("Order") + " #", numbers(1, count), content->order)
             << frameRow(content->frame)
             << new CPWItem(CTranslate::t("Frame Color"), content->frameColor);
        return rows;
    }
    case CREPageItem::KindIcon:
        // A pictureNumber of 0 means all pictures, and 1 to 3 choose a single one.
        rows << alignRow(content->alignment)
             << choiceRow(CTranslate::t("Image") + " #",
                          QStringList{CTranslate::t("All")} + numbers(1, 3), content->pictureNumber);
        return rows;
    case CREPageItem::KindBarcode: {
        // The extra first entry puts each field one place above its position in m_barcodeFields.
        const QStringList fields = QStringList{CTranslate::t("some text")}
                                   + fieldTitles(m_file, m_barcodeFields);
        QStringList types;
        for (const char *type : kBarcodeTypes)
            types << CTranslate::t(QLatin1String(type));
        rows << choiceRow(CTranslate::t("Field"), fields, barcodeIndexOf(content, m_barcodeFields))
             << choiceRow(CTranslate::t("Bar code"), types, content->barcodeType)
             << new CPWItem(CTranslate::t("Text"), content->text)
             << new CPWItem(CTranslate::t("Color"), content->color) << alignRow(content->alignment);
        return rows;
    }
    default:
        break;
    }
    rows << new CPWItem(CTranslate::t("Color"), content->color)
         << new CPWItem(CTranslate::t("Font"), content->font) << alignRow(content->alignment)
         << frameRow(content->frame) << new CPWItem(CTranslate::t("Frame Color"), content->frameColor);
    // Titles and variables stop at five rows; only an object that may be bound to another field
    // gets the sixth.
    if (!content->fixedBinding) {
        rows << choiceRow(CTranslate::t("Field"), fieldTitles(m_file, m_textFields),
                          fieldIndexOf(content, m_textFields));
    }
    return rows;
}

// Rebuilds the sheet for the selected object and clears it unless exactly one is selected. The old
// rows are replaced, so no pointer to them may be used after this call.
void CReportCreator::OnPageSelectionChanged()
{
    CREPageItem *content = selectedContent();
    if (!content)
        m_propertyGrid->clear();
    else
        m_propertyGrid->setList(sheetFor(content));
    updateStates();
}

// Copies all rows back to the object after any edit, not just the edited one. The branches follow
// the order of the tests in sheetFor, since the kind decides what each position means.
void CReportCreator::OnPropertyChanged()
{
    CREPageItem *content = selectedContent();
    if (!content)
        return;
    const QVector<CPWItem *> &rows = m_propertyGrid->m_rows;
    const int n = rows.size();
    auto row = [&rows](int i) { return rows.at(i - 1); }; // rows counted from 1
    bool changed = false;
    if (isFreeText(content)) {
        // The row count guards against reading a sheet that does not fit the object; on a mismatch
        // nothing is copied.
        if (n >= 5) {
            content->text = row(1)->m_text;
            content->color = row(2)->m_color;
            content->font = row(3)->m_font;
            content->frame = row(4)->m_index;
            content->frameColor = row(5)->m_color;
        }
    } else if (content->kind == CREPageItem::KindPicture) {
        return;
    } else if (content->kind == CREPageItem::KindImageList) {
        if (n == 3) {
            content->slot = row(1)->m_index;
            content->alignment = row(2)->m_align;
            content->fit = row(3)->m_index;
        }
    } else if (content->kind == CREPageItem::KindBlock) {
        if (n == 3) {
            // Runs after any edit of this sheet, even of the frame, which is harmless because an
            // unchanged order moves nothing.
            moveBlockReference(content, row(1)->m_index);
            content->frame = row(2)->m_index;
            content->frameColor = row(3)->m_color;
        }
    } else if (content->kind == CREPageItem::KindIcon) {
        if (n == 2) {
            content->alignment = row(1)->m_align;
            content->pictureNumber = row(2)->m_index;
        }
    } else if (content->kind == CREPageItem::KindBarcode) {
        if (n == 5) {
            // The binding changes only when the Field row was changed: a
            // field the row cannot show would otherwise be dropped.
            const int field = row(1)->m_index;
            // With four barcode fields, 3 binds the field at index 2, while 0 or anything above 4
            // clears the binding.
            if (field != barcodeIndexOf(content, m_barcodeFields))
                content->fieldId = field <= 0 || field > m_barcodeFields.size()
                                       ? QString("")
                                       : m_barcodeFields.at(field - 1);
            content->barcodeType = row(2)->m_index;
            content->text = row(3)->m_text;
            content->color = row(4)->m_color;
            content->alignment = row(5)->m_align;
        }
    } else if (n >= 5) {
        content->color = row(1)->m_color;
        content->font = row(2)->m_font;
        content->alignment = row(3)->m_align;
        content->frame = row(4)->m_index;
        content->frameColor = row(5)->m_color;
        // Converting only on a changed Field row keeps a binding the row
        // cannot show (it shows the first field then).
        if (n >= 6 && row(6)->m_index != fieldIndexOf(content, m_textFields))
            itemConverter(content, m_propertyGrid, 5, &changed);
    }
    // Only a conversion needs new rows, because it can change the kind and the binding. It comes
    // after the last use of rows, which refers to the grid's own list.
    if (changed)
        OnPageSelectionChanged();
    m_pageEditor->viewport()->update();
}

// Rebinds the object to the entry chosen in the Field row. Here row counts from 0, so the 5 passed
// by OnPropertyChanged is the sixth row.
void CReportCreator::itemConverter(CREPageItem *content, CPropertiesWidget *grid, int row,
                                   bool *changed)
{
    if (!content || !grid || row < 0 || row >= grid->m_rows.size())
        return;
    // Below n the index names a field, at n free text, and from n + 1 to n + 3 a variable. Any
    // other index leaves the object as it is.
    const int i = grid->m_rows.at(row)->m_index;
    const int n = m_textFields.size();
    const QString before = content->fieldId;
    if (i >= 0 && i < n) {
        content->fieldId = m_textFields.at(i);
        // The title serves as the object's text, or the raw id when the file does not have the
        // field.
        content->text = fieldTitles(m_file, {content->fieldId}).first();
        content->fixedBinding = false;
        content->staticText = false;
    } else if (i == n) {
        content->fieldId = QStringLiteral("#text");
        content->kind = CREPageItem::KindLabel;
        content->alignment = 0;
        content->fixedBinding = false;
        content->staticText = true;
    } else if (i > n && i <= n + 3) {
        // Free text was handled above, so this list begins with the second variable and its index
        // is one lower. With three fields, 5 picks #date and texts[1].
        const QString texts[] = {CTranslate::t("PAGE ") + "#", CTranslate::t("DATE"),
                                 CTranslate::t("DB NAME")};
        content->fieldId = QLatin1String(kVariableIds[i - n]);
        content->kind = CREPageItem::KindLabel;
        content->alignment = 0;
        content->fixedBinding = true;
        content->staticText = false;
        content->text = texts[i - n - 1];
    }
    // Sets the flag but never clears it, so the caller must start it at false. Choosing the entry
    // already bound does not report a change.
    if (content->fieldId != before && changed)
        *changed = true;
}
