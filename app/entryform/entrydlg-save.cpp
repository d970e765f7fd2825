// Saving the entry form into its item, and the live formula preview.
//
// The form remembers what every editor showed right after the fill and
// writes back only the editors whose content differs from that, so a save
// never rewrites a value the user did not touch: an over-long text stays
// whole, a Fixed Category value missing from the list stays as it is, and a
// number shown rounded keeps its digits.
#include "entryform/entrydlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTime>

#include "settings/appsettings.h"
#include "dialogs/categorymanager.h"
#include "widgets/combobox.h"
#include "widgets/dateedit.h"
#include "widgets/elistwidget.h"
#include "fieldeditors/formulawidget.h"
#include "pictures/imagemanager.h"
#include "widgets/lineedit.h"
#include "fieldeditors/locationwidget.h"
#include "widgets/massedit.h"
#include "fieldeditors/ratingwidget.h"
#include "dialogs/slmanager.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "fieldeditors/textedit.h"
#include "fieldeditors/timeedit.h"

namespace {
// Ids and names follow each other in one flat list, for instance 5, "a", 7, "b". The order is part
// of the state, so moving a picture counts as a change too.
QVariant pictureState(const QList<idNameImg> &refs)
{
    QVariantList state;
    for (const idNameImg &ref : refs)
        state << ref.id << ref.name;
    return state;
}

// These are the types that writeEditor() stores as plain text; OnOk() copies their default values
// from the source instead of reading them back from the editor.
bool isTextType(int type)
{
    return type == CDataFile::DT_STRING || type == CDataFile::DT_TEXT
           || type == CDataFile::DT_CATEGORY || type == CDataFile::DT_FIXEDCATEGORY;
}
}

// Describes what the editor shows in a form that can be compared, and not the value that would be
// saved. A type without a case gives an invalid QVariant each time, so it never differs from its
// snapshot.
QVariant CEntryDlg::editorState(const sfwidgets &entry)
{
    QWidget *editor = entry.widgets.at(1);
    switch (fieldType(entry)) {
    case CDataFile::DT_NUMBER:
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_STRING:
        return static_cast<QLineEdit *>(editor)->text();
    // The unknown parts are compared as well, because marking a day as unknown changes the saved
    // value though the date in the editor may stay the same.
    case CDataFile::DT_DATE: {
        const CDateEdit *edit = static_cast<CDateEdit *>(editor);
        return QVariantList{edit->date(), edit->yearUnknown, edit->monthUnknown, edit->dayUnknown,
                            edit->offerCurrentDate && edit->currentDateChecked};
    }
    case CDataFile::DT_TEXT:
        return static_cast<CTextEdit *>(editor)->toPlainText();
    case CDataFile::DT_IMAGELIST:
    case CDataFile::DT_ICON:
        return pictureState(static_cast<CImageManager *>(editor)->pictureRefs);
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        return static_cast<QComboBox *>(editor)->currentText();
    case CDataFile::DT_TAGS: {
        CCategoryManager *tags = static_cast<CCategoryManager *>(editor);
        // m_checked is only read after this call brings it up to date with the widget;
        // writeEditor() does the same.
        tags->updateCatList();
        QVariantList state;
        for (int index : qAsConst(tags->m_checked))
            state << index;
        return state;
    }
    case CDataFile::DT_RATING:
        return static_cast<CRatingWidget *>(editor)->m_starCount;
    case CDataFile::DT_AUTHORS: {
        const CSLManager *authors = static_cast<CSLManager *>(editor);
        QStringList names;
        for (int row = 0; row < authors->m_list->count(); ++row)
            names << authors->m_list->item(row)->text();
        // A name standing in the box is saved too: it counts as a change.
        const QString typed = authors->typedName();
        if (!typed.isEmpty() && !names.contains(typed))
            names << typed;
        return names;
    }
    case CDataFile::DT_FORMULA:
        return static_cast<CFormulaWidget *>(editor)->m_formula;
    // The texts are compared rather than the coordinates, so a position shown rounded does not
    // count as changed.
    case CDataFile::DT_LOCATION: {
        const CLocationWidget *location = static_cast<CLocationWidget *>(editor);
        return QStringList{location->m_latitudeEdit->text(), location->m_longitudeEdit->text()};
    }
    case CDataFile::DT_TIME:
        return static_cast<CTimeEdit *>(editor)->time();
    default:
        return QVariant();
    }
}

// The states are stored in the order of m_fieldWidgets and found again by position, so that list
// must not change between the snapshot and a later comparison.
void CEntryDlg::takeSnapshot()
{
    m_fillStates.clear();
    for (const sfwidgets &entry : qAsConst(m_fieldWidgets))
        m_fillStates.append(editorState(entry));
}

bool CEntryDlg::entryChanged(int k)
{
    if (k < 0 || k >= m_fieldWidgets.size())
        return false;
    // A field listed in m_picked counts as changed even if its editor looks the same as before. A
    // field without a stored state does too, so that in doubt its content is saved rather than
    // lost.
    if (m_picked.contains(k) || k >= m_fillStates.size())
        return true;
    return editorState(m_fieldWidgets.at(k)) != m_fillStates.at(k);
}

bool CEntryDlg::isChanged()
{
    if (!m_item || !m_file)
        return false;
    // Several items are judged by the marks of the fields. The editors start from the temporary
    // item, so a comparison with the snapshot would miss a field deliberately set to the value it
    // already shows.
    if (m_severalItems) {
        for (const sfwidgets &entry : qAsConst(m_fieldWidgets)) {
            if (massEditValue(entry.widgets.at(1)) == massEditEdited())
                return true;
        }
        return false;
    }
    // A new item filled from the default values has not received them yet, so it needs saving even
    // when nothing was typed.
    if (m_writeAll)
        return true;
    for (int k = 0; k < m_fieldWidgets.size(); ++k) {
        if (entryChanged(k))
            return true;
    }
    return false;
}

// Returns a pointer to the item's own value, so writing through it changes the item. A missing
// value, or for icon, formula and location one of another kind, is first replaced by a new value
// of the type. The result is null only without an item or for an index outside its values.
CFieldValue *CEntryDlg::valueAt(int fieldIndex, int type)
{
    if (!m_item || fieldIndex < 0 || fieldIndex >= m_item->values.size())
        return nullptr;
    CFieldValue &value = m_item->values[fieldIndex];
    bool fits;
    switch (type) {
    case CDataFile::DT_ICON:
        fits = value.icon() != nullptr;
        break;
    case CDataFile::DT_FORMULA:
        fits = value.formula() != nullptr;
        break;
    case CDataFile::DT_LOCATION:
        fits = value.location() != nullptr;
        break;
    default:
        fits = !value.isNull();
        break;
    }
    if (!fits)
        value = CDataFile::newField(type);
    return &value;
}

// The loop goes on after a box that refuses its name, so the names typed into the other boxes
// still reach their lists.
bool CEntryDlg::addTypedNames()
{
    bool allAdded = true;
    for (const sfwidgets &entry : qAsConst(m_fieldWidgets)) {
        if (fieldType(entry) != CDataFile::DT_AUTHORS)
            continue;
        CSLManager *authors = static_cast<CSLManager *>(entry.widgets.at(1));
        // A field taken back to untouched keeps nothing typed into it.
        if (m_severalItems && isMassEditUntouched(authors))
            continue;
        if (!authors->addTypedName())
            allAdded = false;
    }
    return allAdded;
}

// Ok calls this with noExit false and the form closes; with true it stays open and can be saved
// again. The steps depend on their order: typed names, editors, formulas, removal of untouched
// fields, and last the new snapshot.
void CEntryDlg::OnOk(bool noExit)
{
    m_ctrlFlag = false;
    m_returnFlag = false;

    // A name typed into an Authors box without "+" is part of the item. When
    // the list is full the box said so: Ok leaves the form open with the
    // name standing; Apply and quick edit save the rest.
    if (m_item && m_file && !addTypedNames() && !noExit)
        return;

    if (m_item && m_file) {
        // The default line is needed only while a new item still has to take over its values.
        const CDataFile::slinedata *source = m_writeAll ? m_file->doc.defaultLine : nullptr;
        bool wrote = false;
        for (int k = 0; k < m_fieldWidgets.size(); ++k) {
            const sfwidgets &entry = m_fieldWidgets.at(k);
            // An item with fewer values than the form has fields has no place to write to, so the
            // entry is passed over.
            if (entry.fieldIndex >= m_item->values.size())
                continue;
            if (m_severalItems) {
                // Untouched fields are dropped below; only edited ones count.
                if (isMassEditUntouched(entry.widgets.at(1)))
                    continue;
                writeEditor(entry, true);
                wrote = true;
            } else if (entryChanged(k)) {
                // Length limits apply to what the user has changed; the default values below are
                // written without them.
                writeEditor(entry, true);
                wrote = true;
            } else if (m_writeAll) {
                // A new item takes the default values as they are.
                if (source && isTextType(fieldType(entry)))
                    copySourceText(entry, source);
                else
                    writeEditor(entry, false);
                wrote = true;
            }
        }

        // Formulas are calculated after all editors are written, so that they see the new values
        // and not a mixture of old and new.
        if (wrote) {
            if (m_file->doc.refreshAll) {
                for (int i = 0; i < m_file->doc.items.size(); ++i)
                    m_file->calcFormula(m_file->doc.items.at(i), i);
                // A new item is not in the list yet.
                if (m_file->getIndex(m_item->lineNo) < 0)
                    m_file->calcFormula(m_item, m_itemIndex);
            } else {
                m_file->calcFormula(m_item, m_itemIndex);
            }
        }

        // The untouched fields go only after the calculation, so the formulas could still read
        // them. What is left in the temporary item are the fields the user edited.
        if (m_severalItems) {
            for (const sfwidgets &entry : qAsConst(m_fieldWidgets)) {
                if (!isMassEditUntouched(entry.widgets.at(1))
                    || entry.fieldIndex >= m_item->values.size())
                    continue;
                CDataFile::deleteField(m_item->values[entry.fieldIndex], fieldType(entry));
            }
        }

        // The result says saved even if nothing had to be written, while the time stamp changes
        // only with the content.
        m_result = ResultSaved;
        if (wrote)
            m_item->stamp = CSystemSources::currentDateTimeUtc();
        // Later saves write only what changes from here on.
        m_writeAll = false;
        m_picked.clear();
        // Without a new snapshot, a second save would write the same fields again and renew the
        // stamp.
        takeSnapshot();
    }

    if (!noExit)
        closeOwnWindow();
}

// The default value is copied whole and not read from the editor. If the default line has no text
// for the field, what the editor shows is written instead.
void CEntryDlg::copySourceText(const sfwidgets &entry, const CDataFile::slinedata *source)
{
    const int j = entry.fieldIndex;
    if (j < source->values.size() && source->values.at(j).text()) {
        m_item->values[j] = source->values.at(j);
        return;
    }
    writeEditor(entry, false);
}

// With limits set, texts are cut to the maximum length of their type; without it they are stored
// in full. Most cases replace the value, while icon and formula change only one part of it through
// valueAt().
void CEntryDlg::writeEditor(const sfwidgets &entry, bool limits)
{
    const int j = entry.fieldIndex;
    const int type = fieldType(entry);
    QWidget *editor = entry.widgets.at(1);
    if (!m_item || j < 0 || j >= m_item->values.size())
        return;
    CFieldValue &slot = m_item->values[j];
    auto cut = [limits](const QString &text, int limit) {
        return limits ? text.left(limit) : text;
    };

    switch (type) {
    // A text that cannot be read as a number is stored as 0. For an integer this includes one that
    // is too large, such as 3000000000.
    case CDataFile::DT_NUMBER:
        slot = CFieldValue(static_cast<QLineEdit *>(editor)->text().toDouble());
        break;
    case CDataFile::DT_INTEGER:
        slot = CFieldValue(static_cast<QLineEdit *>(editor)->text().toInt(nullptr, 10));
        break;
    case CDataFile::DT_DATE: {
        const CDateEdit *edit = static_cast<CDateEdit *>(editor);
        const QDate date = edit->date();
        // An unknown part is stored as 0: March 2024 without a day is 2024 * 65536 + 3 * 256 =
        // 132645632. fillEditor() takes the same parts out again.
        int packed = (edit->dayUnknown ? 0 : date.day()) + (edit->monthUnknown ? 0 : date.month() << 8)
                     + (edit->yearUnknown ? 0 : date.year() << 16);
        // Only the default line may hold -1 for the current date; other items get the date itself.
        if (m_item->isDefaultLine && edit->offerCurrentDate && edit->currentDateChecked)
            packed = -1;
        slot = CFieldValue(packed);
        break;
    }
    case CDataFile::DT_STRING:
        slot = CFieldValue(cut(static_cast<QLineEdit *>(editor)->text(), kStringLimit));
        break;
    case CDataFile::DT_TEXT:
        slot = CFieldValue(cut(static_cast<CTextEdit *>(editor)->toPlainText(), kTextLimit));
        break;
    case CDataFile::DT_IMAGELIST: {
        SDTImageList list;
        list.images = static_cast<CImageManager *>(editor)->pictureRefs;
        slot = CFieldValue(list);
        // The image list is stored first, then the icon that depends on it.
        followImagesWithIcon(entry);
        break;
    }
    case CDataFile::DT_CATEGORY:
        slot = CFieldValue(cut(static_cast<QComboBox *>(editor)->currentText(), kCategoryLimit));
        break;
    case CDataFile::DT_FIXEDCATEGORY:
        slot = CFieldValue(static_cast<QComboBox *>(editor)->currentText());
        break;
    case CDataFile::DT_TAGS: {
        CCategoryManager *tags = static_cast<CCategoryManager *>(editor);
        tags->updateCatList();
        SDTCategorySet set;
        set.indexes = tags->m_checked;
        slot = CFieldValue(set);
        break;
    }
    case CDataFile::DT_RATING:
        slot = CFieldValue(int(static_cast<CRatingWidget *>(editor)->m_starCount));
        break;
    // Only the picture id is set, so the thumbnails and the change key in the icon stay.
    case CDataFile::DT_ICON: {
        const QList<idNameImg> &refs = static_cast<CImageManager *>(editor)->pictureRefs;
        if (CFieldValue *value = valueAt(j, type))
            value->icon()->pictureId = refs.isEmpty() ? 0 : refs.first().id;
        break;
    }
    case CDataFile::DT_AUTHORS: {
        const CSLManager *authors = static_cast<CSLManager *>(editor);
        SDTStringList names;
        // What addPerson() returns is stored, not the text of the row itself.
        for (int row = 0; row < authors->m_list->count(); ++row)
            names.names.append(m_file->addPerson(authors->m_list->item(row)->text()));
        slot = CFieldValue(names);
        break;
    }
    case CDataFile::DT_FORMULA: {
        const QString formula = static_cast<CFormulaWidget *>(editor)->m_formula;
        // The old result stays beside the new formula until calcFormula() runs at the end of the
        // save.
        if (CFieldValue *value = valueAt(j, type))
            value->formula()->formula = cut(formula, kFormulaLimit);
        break;
    }
    case CDataFile::DT_LOCATION: {
        const CLocationWidget *location = static_cast<CLocationWidget *>(editor);
        SDTLocation position;
        position.latitude = location->latitude();
        position.longitude = location->longitude();
        slot = CFieldValue(position);
        break;
    }
    case CDataFile::DT_TIME: {
        const QTime time = static_cast<CTimeEdit *>(editor)->time();
        slot = CFieldValue(time.second() + time.minute() * 256 + time.hour() * 65536);
        break;
    }
    default:
        break;
    }
}

// The first picture of the "images" field also serves as the item's icon. This applies only if the
// second field of the collection is an icon field; otherwise nothing happens.
void CEntryDlg::followImagesWithIcon(const sfwidgets &entry)
{
    const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
    if (fields.size() < 2 || fields.at(1).type != CDataFile::DT_ICON
        || fields.at(entry.fieldIndex).fieldId != QLatin1String("images"))
        return;
    CFieldValue *value = valueAt(1, CDataFile::DT_ICON);
    if (!value)
        return;
    SDTIcon *icon = value->icon();
    const QList<idNameImg> refs = static_cast<CImageManager *>(entry.widgets.at(1))->pictureRefs;
    if (!refs.isEmpty()) {
        icon->pictureId = refs.first().id;
        // The key joins the time with a random number, so that two changes within the same
        // millisecond are unlikely to share one. The cast to 64 bits comes before the
        // multiplication, which would overflow an int.
        icon->changeKey = CSystemSources::currentMSecsSinceEpoch()
                          + qint64(CSystemSources::nextRandom()) * 16777216;
    } else {
        icon->pictureId = 0;
        icon->thumbnails.clear();
    }
    // An item that is not in the list yet has no position, so no thumbnail is loaded for it here.
    const int position = m_file->getIndex(m_item->lineNo);
    if (position >= 0 && m_storage)
        m_storage->loadThumbIcon(position, icon->thumbnails, icon->changeKey, refs, true, false);
}

void CEntryDlg::OnFormulaUpdated()
{
    if (!m_item || !m_file)
        return;
    // The preview works on a copy: the item changes only when it is saved.
    CDataFile::slinedata preview = *m_item;
    // All formulas of the form go into the copy before one calculation, cut to the same limit as
    // on saving. The other fields keep the values they have in the item.
    for (const sfwidgets &entry : qAsConst(m_fieldWidgets)) {
        const int j = entry.fieldIndex;
        if (fieldType(entry) != CDataFile::DT_FORMULA || j >= preview.values.size())
            continue;
        // A field without a formula value would give a null pointer in the next statement, so it
        // gets an empty one first.
        if (!preview.values.at(j).formula())
            preview.values[j] = CDataFile::newField(CDataFile::DT_FORMULA);
        preview.values[j].formula()->formula =
            static_cast<CFormulaWidget *>(entry.widgets.at(1))->m_formula.left(kFormulaLimit);
    }
    m_file->calcFormula(&preview, m_itemIndex);
    // A second pass is needed because the results exist only after calcFormula(). They are shown
    // to six significant digits, as in fillEditor().
    for (const sfwidgets &entry : qAsConst(m_fieldWidgets)) {
        const int j = entry.fieldIndex;
        if (fieldType(entry) != CDataFile::DT_FORMULA || j >= preview.values.size())
            continue;
        const SDTFormula *formula = preview.values.at(j).formula();
        static_cast<CFormulaWidget *>(entry.widgets.at(1))
            ->m_resultLine->setText(QString::number(formula ? formula->number : 0.0, 'g', 6));
    }
}
