/*
 * Edits the value list of a Tags field directly in the collection, whose items refer to the values
 * by position. The combo picks the field, currentField turns that choice into a checked field
 * number for the actions, and setCategories rebuilds the rows in stored order, so a row number
 * equals a value position. Edits that shift positions pass through remapPositions, which keeps the
 * stored positions pointing at the same names. After an edit, genLocalData runs before the rows
 * are rebuilt, and slotUpdateButtons comes last because rebuilding drops the current row.
 */
#include "dialogs/catmanagerdlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "settings/translate.h"

namespace {
const int kWidth = 250;
const int kHeight = 510;

QPushButton *newButton(const QString &text, QWidget *parent, int w, int x, int y)
{
    QPushButton *button = new QPushButton(text, parent);
    button->setGeometry(x, y, w, 20);
    return button;
}

// The Tags value of one item at field, or null.
QList<int> *positionsOf(CDataFile::slinedata *item, int field)
{
    // The default-values item is passed in unchecked and may be null. The field number is tested
    // against the item's own value count, not against the number of fields in the collection.
    if (!item || field < 0 || field >= item->values.size())
        return nullptr;
    CDataFile::SDTCategorySet *set = item->values[field].categorySet();
    // This points into the item itself, so remapPositions can rewrite the list in place.
    return set ? &set->indexes : nullptr;
}
}

// All widgets must exist before initStyle and slotUpdateButtons run, because both use them without
// null checks. A null file leaves the combo empty; currentField then gives -1 and the edit actions
// return early.
CCatManagerDlg::CCatManagerDlg(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr)
{
    fieldCombo = new QComboBox(this);
    fieldCombo->setGeometry(10, 10, 230, 22);
    valueList = new QListWidget(this);
    valueList->setGeometry(10, 40, 230, 315);
    valueList->setViewMode(QListView::ListMode);
    valueList->setFlow(QListView::TopToBottom);
    valueList->setMovement(QListView::Static);
    valueList->setSelectionMode(QAbstractItemView::SingleSelection);
    nameBox = new QLineEdit(this);
    nameBox->setGeometry(10, 360, 230, 22);

    m_addButton = newButton(CTranslate::t("Add"), this, 110, 10, 390);
    m_delButton = newButton(CTranslate::t("Del"), this, 110, 130, 390);
    m_upButton = newButton(CTranslate::t("Up"), this, 50, 10, 420);
    m_downButton = newButton(CTranslate::t("Down"), this, 50, 65, 420);
    m_renameButton = newButton(CTranslate::t("Rename Selected"), this, 120, 120, 420);
    m_azButton = newButton(CTranslate::t("A-Z"), this, 50, 10, 450);
    m_zaButton = newButton(CTranslate::t("Z-A"), this, 50, 65, 450);
    m_okButton = newButton(CTranslate::t("Ok"), this, 80, (kWidth - 80) / 2, kHeight - 30);
    m_cancelButton = newButton(CTranslate::t("Cancel"), this, 80, 0, 0);
    m_cancelButton->hide();

    connect(m_addButton, &QPushButton::clicked, this, &CCatManagerDlg::OnAddCat);
    connect(m_delButton, &QPushButton::clicked, this, &CCatManagerDlg::OnDelCat);
    // The lambda fixes the direction. Connected directly, the button's own checked flag from
    // clicked(bool) would arrive as the down argument.
    connect(m_upButton, &QPushButton::clicked, this, [this]() { OnUpSelCat(false); });
    connect(m_downButton, &QPushButton::clicked, this, &CCatManagerDlg::OnDownSelCat);
    connect(m_renameButton, &QPushButton::clicked, this, &CCatManagerDlg::OnReplaceSelCat);
    connect(m_azButton, &QPushButton::clicked, this, [this]() { OnAZSelCat(false); });
    connect(m_zaButton, &QPushButton::clicked, this, &CCatManagerDlg::OnZASelCat);
    connect(m_okButton, &QPushButton::clicked, this, &CCatManagerDlg::OnOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CCatManagerDlg::OnCancel);
    connect(valueList, &QListWidget::clicked, this, &CCatManagerDlg::slotUpdateButtons);

    if (m_file) {
        const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
        for (int i = 0; i < fields.size(); ++i) {
            // Combo rows skip the other field types, so each row carries its field number as data.
            // With Tags fields at 1 and 3, rows 0 and 1 carry 1 and 3.
            if (fields.at(i).type == CDataFile::DT_TAGS)
                fieldCombo->addItem(fields.at(i).title, i);
        }
    }
    // Connected only after filling: the first addItem makes row 0 current, which would otherwise
    // already call the slot in the middle of the loop.
    connect(fieldCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCatManagerDlg::OnCurrentIndexChanged);
    if (fieldCombo->count() > 0) {
        fieldCombo->setCurrentIndex(0);
        // Row 0 is already current at this point, so setCurrentIndex emits no change and the list
        // has to be filled by a direct call.
        setCategories(currentField());
    }

    initStyle();
    slotUpdateButtons();
}

void CCatManagerDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 5, 0);
        style->setWidgetStyle(m_okButton, 5, 23);
        style->setWidgetStyle(m_cancelButton, 5, 24);
        for (QPushButton *button : {m_addButton, m_delButton, m_upButton, m_downButton,
                                    m_renameButton, m_azButton, m_zaButton})
            style->setWidgetStyle(button, 5, 1);
        style->setWidgetStyle(fieldCombo, 5, 14);
        style->setWidgetStyle(nameBox, 5, 10);
        style->setWidgetStyle(valueList, 5, 12);
    }
    resize(kWidth, kHeight);
    // Title, size and place belong to the parent, which is the real window. Without a parent the
    // widget is only styled and resized.
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Category Manager"), kWidth, kHeight);
    CSettingsDlg::placeWindow(window, kWidth, kHeight);
}

// The stored number is checked against the field list on each call, so a result of 0 or more can
// index doc.fields without a further test.
int CCatManagerDlg::currentField() const
{
    if (!m_file || fieldCombo->currentIndex() < 0)
        return -1;
    bool ok = false;
    const int field = fieldCombo->currentData().toInt(&ok);
    if (!ok || field < 0 || field >= m_file->doc.fields.size()
        || m_file->doc.fields.at(field).type != CDataFile::DT_TAGS)
        return -1;
    return field;
}

// A new combo row refills the list through OnCurrentIndexChanged. A field that is not in the combo
// leaves the present choice alone.
void CCatManagerDlg::setCurrentCat(int field)
{
    const int index = fieldCombo->findData(field);
    if (index >= 0)
        fieldCombo->setCurrentIndex(index);
}

void CCatManagerDlg::OnCurrentIndexChanged(int)
{
    setCategories(currentField());
    slotUpdateButtons();
}

// Rebuilds the rows from the field definition and counts for each value the items that carry it.
// The list is cleared first, so an invalid field ends as an empty list rather than showing the
// previous one. Check marks and the current row are lost.
void CCatManagerDlg::setCategories(int field)
{
    valueList->clear();
    if (!m_file || field < 0 || field >= m_file->doc.fields.size()
        || m_file->doc.fields.at(field).type != CDataFile::DT_TAGS)
        return;
    const QVector<QString> &values = m_file->doc.fields.at(field).values;
    QVector<int> counts(values.size(), 0);
    for (CDataFile::slinedata *item : qAsConst(m_file->doc.items)) {
        const QList<int> *positions = positionsOf(item, field);
        if (!positions)
            continue;
        for (int pos = 0; pos < counts.size(); ++pos) {
            // An item counts once per value even if its list repeats the position, and positions
            // beyond the value list are not counted at all.
            if (positions->contains(pos))
                ++counts[pos];
        }
    }
    for (int pos = 0; pos < values.size(); ++pos) {
        QListWidgetItem *entry = new QListWidgetItem(
            values.at(pos) + QStringLiteral("(") + QString::number(counts.at(pos))
                + QStringLiteral(")"),
            valueList);
        // The visible text includes the count, for example "Red(3)", so the bare "Red" is kept in
        // the tool tip, where currentName and slotUpdateButtons read it.
        entry->setToolTip(values.at(pos));
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(Qt::Unchecked);
    }
}

QString CCatManagerDlg::currentName() const
{
    QListWidgetItem *entry = valueList->currentItem();
    return entry ? entry->toolTip() : QString();
}

// Copies the current name into the box as a starting point for a rename. With no current row the
// box keeps its text, which is why the add, rename and delete actions clear it themselves.
void CCatManagerDlg::slotUpdateButtons()
{
    QListWidgetItem *entry = valueList->currentItem();
    if (entry)
        nameBox->setText(entry->toolTip());
    const bool current = entry != nullptr;
    m_renameButton->setEnabled(current);
    m_upButton->setEnabled(current);
    m_downButton->setEnabled(current);
    m_delButton->setEnabled(current);
}

// The comparison is exact, so "Red" and "red" can stand side by side. During a rename the entry's
// own present name counts as taken too.
bool CCatManagerDlg::isNameAccepted(const QString &name) const
{
    if (name.isEmpty() || name.size() > MaxNameLength)
        return false;
    const int field = currentField();
    if (field < 0)
        return false;
    return !m_file->doc.fields.at(field).values.contains(name);
}

// typed tells whether name already came from the prompt. If not, a rejected name leads straight to
// the prompt; after that, each rejected answer is first reported as an error.
bool CCatManagerDlg::askName(QString &name, bool typed)
{
    while (!isNameAccepted(name)) {
        if (typed)
            CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                            CTranslate::t("Wrong category name!"), m_settings,
                                            this);
        QString answer = name;
        // The prompt works on a copy, and 0 means confirmed, so a cancelled prompt leaves the
        // caller's name as it was.
        if (CInfoDlgWin::showEnterNameDlg(m_settings, answer, this) != 0)
            return false;
        name = answer;
        typed = true;
    }
    return true;
}

void CCatManagerDlg::OnAddCat()
{
    const int field = currentField();
    if (field < 0)
        return;
    QString name = nameBox->text();
    if (!askName(name, false))
        return;
    // A new value goes to the end, so no existing position shifts and no item has to be remapped.
    m_file->doc.fields[field].values.append(name);
    m_file->genLocalData();
    setCategories(field);
    nameBox->clear();
    slotUpdateButtons();
}

// A rename keeps the value at its position, so the items stay as they are; only the field's value
// list and the texts held by the tag filter change.
void CCatManagerDlg::OnReplaceSelCat()
{
    const int field = currentField();
    if (field < 0 || !valueList->currentItem())
        return;
    const QString oldName = currentName();
    QString name = nameBox->text();
    bool typed = false;
    if (name.isEmpty()) {
        QString answer = name;
        if (CInfoDlgWin::showEnterNameDlg(m_settings, answer, this) != 0)
            return;
        name = answer;
        // An answer from this prompt counts as typed, so askName reports it as wrong before asking
        // again.
        typed = true;
    }
    if (!askName(name, typed))
        return;
    QVector<QString> &values = m_file->doc.fields[field].values;
    const int pos = values.indexOf(oldName);
    if (pos >= 0)
        values[pos] = name;
    // The tag filter names accepted values by text: follow the rename so
    // the items of this value stay listed.
    QStringList &accepted = m_file->doc.fields[field].tagFilterValues;
    for (QString &value : accepted) {
        if (value == oldName)
            value = name;
    }
    m_file->storeTagFilterState();
    m_file->genLocalData();
    setCategories(field);
    nameBox->clear();
    slotUpdateButtons();
}

void CCatManagerDlg::remapPositions(int field, const std::function<int(int)> &map)
{
    // The mapped positions are collected in a new list, so a number that has just been mapped
    // cannot be mapped a second time. The order within the list is kept.
    auto remap = [&map](QList<int> &positions) {
        QList<int> result;
        for (int pos : qAsConst(positions)) {
            const int mapped = map(pos);
            if (mapped >= 0)
                result.append(mapped);
        }
        positions = result;
    };
    for (CDataFile::slinedata *item : qAsConst(m_file->doc.items)) {
        if (QList<int> *positions = positionsOf(item, field))
            remap(*positions);
    }
    if (QList<int> *positions = positionsOf(m_file->doc.defaultLine, field))
        remap(*positions);
    remap(checkedPositions);
}

// Checked rows take precedence: the current row is deleted only when it is checked itself or when
// no row is checked.
void CCatManagerDlg::OnDelCat()
{
    const int field = currentField();
    if (field < 0)
        return;
    QList<int> targets;
    for (int row = 0; row < valueList->count(); ++row) {
        if (valueList->item(row)->checkState() == Qt::Checked)
            targets.append(row);
    }
    if (targets.isEmpty()) {
        if (valueList->currentRow() < 0)
            return;
        targets.append(valueList->currentRow());
    }
    const int answer = CInfoDlgWin::showAskMessageBox(
        CTranslate::t("Question"),
        CTranslate::t("Are You sure?") + QStringLiteral("\r\n")
            + CTranslate::t("Do You want to delete selected categories?"),
        m_settings, this, nullptr);
    // Only 0 confirms; with other answers the collection is still untouched here.
    if (answer != 0)
        return;

    // Each surviving position moves down by the number of deleted positions before it. With 1 and
    // 3 deleted, 0 stays 0, 2 becomes 1, 4 becomes 2, and 1 and 3 are dropped from the items.
    remapPositions(field, [&targets](int pos) {
        if (targets.contains(pos))
            return -1;
        int below = 0;
        for (int target : qAsConst(targets)) {
            if (target < pos)
                ++below;
        }
        return pos - below;
    });
    QVector<QString> &values = m_file->doc.fields[field].values;
    QVector<QString> kept;
    for (int pos = 0; pos < values.size(); ++pos) {
        if (!targets.contains(pos))
            kept.append(values.at(pos));
    }
    // A deleted value no longer names anything the tag filter could accept.
    QStringList &accepted = m_file->doc.fields[field].tagFilterValues;
    // This needs the old names, so it must run before kept replaces values. A name that also
    // survives at another position stays accepted by the filter.
    for (int target : qAsConst(targets)) {
        if (target < values.size() && !kept.contains(values.at(target)))
            accepted.removeAll(values.at(target));
    }
    values = kept;
    m_file->storeTagFilterState();
    m_file->genLocalData();
    setCategories(field);
    nameBox->clear();
    slotUpdateButtons();
}

// Snapshot of the value list in its present order, to be rearranged by the caller and handed to
// applyOrder.
QList<CCatManagerDlg::conformitySN> CCatManagerDlg::records(int field) const
{
    QList<conformitySN> list;
    const QVector<QString> &values = m_file->doc.fields.at(field).values;
    for (int pos = 0; pos < values.size(); ++pos) {
        conformitySN record;
        record.name = values.at(pos);
        record.oldPos = pos;
        list.append(record);
    }
    return list;
}

// The index of a record is its new position and oldPos the one stored in the items. A position
// that no record names is left unchanged.
void CCatManagerDlg::applyOrder(int field, const QList<conformitySN> &order)
{
    remapPositions(field, [&order](int pos) {
        for (int i = 0; i < order.size(); ++i) {
            if (order.at(i).oldPos == pos)
                return i;
        }
        return pos;
    });
    QVector<QString> values;
    for (const conformitySN &record : order)
        values.append(record.name);
    m_file->doc.fields[field].values = values;
    // The list columns carry their own copy of the value names.
    m_file->genLocalData();
}

// Moves the current value by one place, towards the end when down is true. It is looked up by its
// bare name, and the first match is moved.
void CCatManagerDlg::OnUpSelCat(bool down)
{
    const int field = currentField();
    if (field < 0 || !valueList->currentItem())
        return;
    QList<conformitySN> order = records(field);
    const QString name = currentName();
    int r = -1;
    for (int i = 0; i < order.size(); ++i) {
        if (order.at(i).name == name) {
            r = i;
            break;
        }
    }
    if (r < 0)
        return;
    const int target = down ? r + 1 : r - 1;
    // The first entry cannot go up nor the last one down; nothing is changed then.
    if (target < 0 || target >= order.size())
        return;
    // Moving C up in A, B, C gives A, C, B with old positions 0, 2, 1, so items holding 2 now get
    // 1 and those holding 1 get 2.
    order.move(r, target);
    applyOrder(field, order);
    setCategories(field);
    // Rebuilding the list dropped the selection. Selecting the moved row again lets the user press
    // the button repeatedly for the same value.
    valueList->setCurrentRow(target);
    slotUpdateButtons();
}

void CCatManagerDlg::OnDownSelCat()
{
    OnUpSelCat(true);
}

// QString's operator compares character codes, not the rules of a language, so "Zoo" sorts before
// "apple".
bool CCatManagerDlg::strCompareABC(const conformitySN &a, const conformitySN &b)
{
    return a.name < b.name;
}

bool CCatManagerDlg::strCompareCBA(const conformitySN &a, const conformitySN &b)
{
    return b.name < a.name;
}

void CCatManagerDlg::OnAZSelCat(bool descending)
{
    const int field = currentField();
    if (field < 0)
        return;
    QList<conformitySN> order = records(field);
    // Each record carries its old position through the sort. For b, a, c the order becomes a(1),
    // b(0), c(2), so items holding 0 get 1 and those holding 1 get 0.
    std::sort(order.begin(), order.end(), descending ? strCompareCBA : strCompareABC);
    applyOrder(field, order);
    setCategories(field);
    slotUpdateButtons();
}

void CCatManagerDlg::OnZASelCat()
{
    OnAZSelCat(true);
}

void CCatManagerDlg::OnOk()
{
    closeWindow();
}

void CCatManagerDlg::OnCancel()
{
    closeWindow();
}

// This widget is only the content, so the parent is what has to be closed; without one the call
// does nothing.
void CCatManagerDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CCatManagerDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 2, false);
}

void CCatManagerDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
