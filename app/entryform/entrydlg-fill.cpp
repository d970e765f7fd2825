// Filling the entry form with an item, the default values or a temporary
// item that stands for several items, and placing its window.
#include "entryform/entrydlg.h"

#include <QGuiApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTime>

#include "settings/appwindow.h"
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
#include "platform/systemsources.h"
#include "fieldeditors/textedit.h"
#include "fieldeditors/timeedit.h"
#include "settings/translate.h"
#include "entryform/websearchsites.h"

namespace {
// A value that holds no text gives a null pointer and reads as an empty string.
QString textOf(const CFieldValue &value)
{
    const QString *text = value.text();
    return text ? *text : QString();
}
}

// The result is null when no entry shows the field, and also when the entry has fewer than two
// widgets, since value() then returns a default. Position 1 of the widgets is the editor
// throughout the form.
QWidget *CEntryDlg::editorOf(int fieldIndex) const
{
    for (const sfwidgets &entry : m_fieldWidgets) {
        if (entry.fieldIndex == fieldIndex)
            return entry.widgets.value(1);
    }
    return nullptr;
}

// The result is -1 without a file or for an index outside the field list, so editorState() and
// writeEditor() can switch on it without a check of their own.
int CEntryDlg::fieldType(const sfwidgets &entry) const
{
    if (!m_file || entry.fieldIndex < 0 || entry.fieldIndex >= m_file->doc.fields.size())
        return -1;
    return m_file->doc.fields.at(entry.fieldIndex).type;
}

void CEntryDlg::setMarks()
{
    const QString mark = m_severalItems ? massEditTrue() : massEditFalse();
    for (const sfwidgets &entry : qAsConst(m_fieldWidgets))
        setMassEdit(entry.widgets.at(1), mark);
}

// The order matters: the members are set first, since the methods called later read them; then the
// editors are filled, the marks reset and the snapshot taken. A snapshot taken before the fill
// would make each filled field look like a change by the user.
void CEntryDlg::updateLayout(CDataFile *file, CDataFile::slinedata *item, bool fromDefaults,
                             int itemIndex, bool severalItems, bool firstPage)
{
    // These are set even when the form cannot be filled, so nothing of the previous item is left;
    // with a null item, isChanged() answers false and OnOk() saves nothing.
    m_severalItems = severalItems;
    m_itemIndex = itemIndex;
    m_item = item;
    m_file = file;
    m_fillStates.clear();
    m_picked.clear();
    m_writeAll = false;
    if (!item || !file || file->doc.pages.isEmpty())
        return;

    // OnOk() reads this flag to choose between recalculating the formulas of the whole collection
    // and those of this item alone.
    file->doc.refreshAll = false;

    // The search phrase: the title, then a String "id" after a blank.
    QString phrase;
    // With the title "Dune" and the id "B7" the phrase is "Dune B7". If one of them is missing or
    // empty, the other stands alone without a blank.
    const int titleField = file->indexByFieldID(QStringLiteral("title"));
    if (titleField >= 0 && titleField < item->values.size())
        phrase = textOf(item->values.at(titleField));
    const int idField = file->indexByFieldID(QStringLiteral("id"));
    if (idField >= 0 && idField < item->values.size()
        && file->doc.fields.at(idField).type == CDataFile::DT_STRING) {
        const QString id = textOf(item->values.at(idField));
        if (!id.isEmpty()) {
            if (!phrase.isEmpty())
                phrase += QLatin1Char(' ');
            phrase += id;
        }
    }
    if (m_phraseEdit)
        m_phraseEdit->setText(phrase);
    if (m_addressEdit)
        m_addressEdit->setText(CWebSearchSites::address(m_settings, CWebSearchSites::StartPage));
    if (m_webView)
        showGeneratedPage(QStringLiteral("<html><body></body></html>"));

    if (firstPage) {
        m_pageList->setCurrentRow(0);
        m_pages->setCurrentIndex(0);
    }
    // This runs even when the page was not switched above, so the current page is brought up to
    // date for the new item as well.
    OnChangeTab(m_pageList->currentItem(), nullptr);

    setMarks();

    // The last two entries of the list are hidden for several items and shown again for a single
    // one, as the same form is filled repeatedly.
    const int entries = m_pageList->count();
    if (entries >= 2) {
        m_pageList->item(entries - 1)->setHidden(severalItems);
        m_pageList->item(entries - 2)->setHidden(severalItems);
    }
    if (severalItems) {
        // Only Ok and Cancel make sense for several items; the window's next
        // show brings the others back.
        m_applyButton->hide();
        m_prevButton->hide();
        m_nextButton->hide();
        m_editTemplateButton->hide();
    }

    // The default line is only a source to read from: the editors show its values while m_item
    // stays the new item. Without a default line the item itself is the source, and m_writeAll
    // then stays false below.
    const CDataFile::slinedata *source = fromDefaults ? file->doc.defaultLine : item;
    if (!source)
        source = item;
    for (const sfwidgets &entry : qAsConst(m_fieldWidgets))
        fillEditor(entry, source, source == item);

    // The marks are set again because filling an editor can look like an edit to it. For several
    // items, a field left marked as edited would be written by OnOk() though nobody touched it.
    setMarks();
    takeSnapshot();
    // A new item starts from the default values: it has to receive them all.
    m_writeAll = fromDefaults && source != item;

    // Only the first showing centres the window; a later fill leaves it where the user has moved
    // it.
    if (firstPage)
        placeWindow();
    update();
}

// The source may be the default line instead of m_item, which fromGivenItem tells apart. The
// entry's fieldIndex must be a valid position in doc.fields.
void CEntryDlg::fillEditor(const sfwidgets &entry, const CDataFile::slinedata *source,
                           bool fromGivenItem)
{
    const int j = entry.fieldIndex;
    QWidget *editor = entry.widgets.at(1);
    const CDataFile::sdtype &field = m_file->doc.fields.at(j);
    // An item can have fewer values than the collection has fields. Such a field reads as a null
    // value, and each case below then falls back to zero or empty. It is static because v only
    // refers to it.
    static const CFieldValue kNoValue;
    const CFieldValue &v = j < source->values.size() ? source->values.at(j) : kNoValue;

    switch (field.type) {
    case CDataFile::DT_NUMBER: {
        const double *number = v.number();
        static_cast<QLineEdit *>(editor)->setText(CLineEdit::numberText(number ? *number : 0.0));
        break;
    }
    case CDataFile::DT_INTEGER: {
        const int *number = v.integer();
        static_cast<QLineEdit *>(editor)->setText(QString::number(number ? *number : 0));
        break;
    }
    // A date is packed as year, month and day, with the year from bit 16 and the month from bit 8.
    // 15 March 2024 is 2024 * 65536 + 3 * 256 + 15 = 132645647. The value -1 stands for the
    // current date.
    case CDataFile::DT_DATE: {
        CDateEdit *edit = static_cast<CDateEdit *>(editor);
        const int *packed = v.integer();
        const int date = packed ? *packed : 0;
        // The "Current date" choice belongs to the default line alone. An ordinary item filled
        // from a default of -1 shows today's date instead, so a real date is saved for it.
        const bool offer = fromGivenItem && m_item && m_item->isDefaultLine;
        edit->offerCurrentDate = offer;
        edit->currentDateChecked = offer && date == -1;
        if (offer)
            edit->currentDateText = CTranslate::t("Current date");
        if (date == -1)
            edit->setDate(CSystemSources::currentDateTimeUtc().toLocalTime().date(), true, true, true);
        else
            edit->setDate(date >> 16, (date >> 8) & 255, date & 255);
        break;
    }
    case CDataFile::DT_STRING:
        static_cast<QLineEdit *>(editor)->setText(textOf(v));
        break;
    case CDataFile::DT_TEXT: {
        CTextEdit *edit = static_cast<CTextEdit *>(editor);
        edit->setPlainText(textOf(v));
        edit->ready();
        break;
    }
    case CDataFile::DT_IMAGELIST: {
        CImageManager *pictures = static_cast<CImageManager *>(editor);
        pictures->clearAll();
        if (const CDataFile::SDTImageList *list = v.imageList()) {
            for (const idNameImg &ref : list->images) {
                // An id of 0 refers to no picture, so it gets no entry.
                if (ref.id != 0)
                    pictures->addImage(ref, false);
            }
        }
        if (fromGivenItem && pictures->listWidget->count() > 0)
            pictures->listWidget->setCurrentRow(0);
        pictures->updateStates();
        // Pictures cannot be edited for several items at once.
        pictures->setEnabled(!m_severalItems);
        break;
    }
    case CDataFile::DT_CATEGORY: {
        CComboBox *box = static_cast<CComboBox *>(editor);
        QStringList values;
        for (const QString &value : field.values)
            values.append(value);
        // The box offers the field's own values together with those used by the items. With the
        // field values "DVD" and "Book" and items holding "CD" and "DVD", the list is Book, CD,
        // DVD. Long texts are left out of the list, yet the item's own text still appears in the
        // edit line.
        for (const CDataFile::slinedata *other : qAsConst(m_file->doc.items)) {
            if (!other || j >= other->values.size())
                continue;
            const QString *text = other->values.at(j).text();
            if (text && !text->isEmpty() && text->size() <= kCategoryListLimit)
                values.append(*text);
        }
        values.sort();
        values.removeDuplicates();
        box->clear();
        box->addItems(values);
        // This must follow addItems(), since filling an empty combo box selects its first entry
        // and would put that text into the edit line.
        box->setEditText(textOf(v));
        break;
    }
    case CDataFile::DT_FIXEDCATEGORY: {
        CComboBox *box = static_cast<CComboBox *>(editor);
        box->clear();
        for (const QString &value : field.values)
            box->addItem(value);
        const QString text = textOf(v);
        // If the item's text is not in the list, the box stays on its first entry. The snapshot
        // records that entry as the starting state, so it is not taken for a choice by the user.
        for (int i = 0; i < box->count(); ++i) {
            if (box->itemText(i) == text) {
                box->setCurrentIndex(i);
                break;
            }
        }
        break;
    }
    case CDataFile::DT_TAGS: {
        CCategoryManager *tags = static_cast<CCategoryManager *>(editor);
        // The item is handed over before the categories are set, so the widget does not work with
        // the previous item meanwhile.
        tags->m_item = m_item;
        tags->clearAll();
        QList<QString> values;
        for (const QString &value : field.values)
            values.append(value);
        const CDataFile::SDTCategorySet *set = v.categorySet();
        tags->setCategories(values, set ? set->indexes : QList<int>());
        tags->ready();
        break;
    }
    case CDataFile::DT_RATING: {
        CRatingWidget *rating = static_cast<CRatingWidget *>(editor);
        const int *stars = v.integer();
        rating->m_starCount = stars ? *stars : 0;
        rating->update();
        break;
    }
    case CDataFile::DT_ICON: {
        CImageManager *icon = static_cast<CImageManager *>(editor);
        icon->clearAll();
        const CDataFile::SDTIcon *value = v.icon();
        if (value && value->pictureId != 0)
            icon->addImage(idNameImg(value->pictureId, QString::number(value->pictureId)), false);
        break;
    }
    case CDataFile::DT_AUTHORS: {
        CSLManager *authors = static_cast<CSLManager *>(editor);
        authors->m_combo->clear();
        authors->clearAll();
        for (const CDataFile::sPersonInfo &person : qAsConst(m_file->doc.persons))
            authors->m_combo->addItem(person.lastName + QStringLiteral(", ") + person.firstName);
        // Adding persons to the empty box selects the first of them. The text is cleared because a
        // name standing in the box counts as typed and would be saved as an author.
        authors->m_combo->setEditText(QString());
        if (const CDataFile::SDTStringList *names = v.stringList()) {
            for (const QString &name : names->names)
                authors->m_list->addItem(name);
        }
        if (authors->m_list->count() > 0)
            authors->m_list->setCurrentRow(0);
        authors->updateStates();
        authors->ready();
        break;
    }
    case CDataFile::DT_FORMULA: {
        CFormulaWidget *formula = static_cast<CFormulaWidget *>(editor);
        const CDataFile::SDTFormula *value = v.formula();
        formula->m_formula = value ? value->formula : QString("");
        // This shows the stored result to six significant digits, without calculating it anew:
        // 3.14159265 appears as 3.14159.
        formula->m_resultLine->setText(QString::number(value ? value->number : 0.0, 'g', 6));
        break;
    }
    case CDataFile::DT_LOCATION: {
        CLocationWidget *location = static_cast<CLocationWidget *>(editor);
        const CDataFile::SDTLocation *value = v.location();
        location->setLocation(value ? value->latitude : 0.0, value ? value->longitude : 0.0);
        location->ready();
        break;
    }
    // A time is packed like a date, with hour, minute and second in place of year, month and day.
    // 14:30:05 is 14 * 65536 + 30 * 256 + 5 = 925189.
    case CDataFile::DT_TIME: {
        const int *packed = v.integer();
        const int time = packed ? *packed : 0;
        static_cast<CTimeEdit *>(editor)->setTime(
            QTime((time >> 16) & 0xFF, (time >> 8) & 255, time & 255));
        break;
    }
    default:
        break;
    }
}

// The window is centred over the parent of its owner, or over the owner itself if that has no
// parent, or on the primary screen if there is no owner.
void CEntryDlg::placeWindow()
{
    QWidget *window = ownWindow();
    if (!window)
        return;
    // This comes before the position is worked out, so that the width and height used below are
    // the final ones.
    ASCheckScreenBoundary(window);
    int x;
    int y;
    QWidget *owner = window->parentWidget();
    QWidget *main = owner ? owner->parentWidget() : nullptr;
    if (!main)
        main = owner;
    if (main) {
        // A main window at x = 100 that is 1000 wide and a form that is 600 wide give 100 + 400 /
        // 2 = 300.
        x = main->x() + (main->width() - window->width()) / 2;
        y = main->y() + (main->height() - window->height()) / 2;
    } else {
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect desk = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        x = (desk.width() - window->width()) / 2;
        y = (desk.height() - window->height()) / 2;
    }
    const QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // A form wider than its main window can get a position left of the screen: (800 - 1000) /
        // 2 is -100. Only the left and top edges are corrected, which keeps the start of the title
        // bar in view.
        const QRect available = screen->availableGeometry();
        x = qMax(x, available.left());
        y = qMax(y, available.top());
    }
    window->move(x, y);
}
