/*
 * Edits the saved filters of a collection, each a named list of conditions joined by OR, AND and
 * their negations. Selecting a filter rebuilds the condition tree, and selecting a condition
 * copies it into the controls below, from which Add and Apply read. Edits go straight into the
 * document's filter list; there is no cancel, and filtersChanged() compares against a snapshot
 * taken on opening. The widgets hold only row numbers and indexes into the document, so each
 * change to it is followed by updateList or updateTree.
 */
#include "dialogs/datafilterdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDataStream>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 800;
const int kHeight = 600;
// The list starts with two fixed rows, None and Search, so saved filter i sits in row i + 2.
const int kFirstSaved = 2;

QPushButton *placedButton(const QString &text, QWidget *parent, int x, int y, int w)
{
    QPushButton *button = newDialogButton(text, parent);
    button->setGeometry(x, y, w, 22);
    return button;
}
}

CDataFilterDlg::CDataFilterDlg(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), m_file(file), m_settings(settings)
{
    // Taken before the user can edit anything; filtersChanged() compares against these bytes.
    m_filtersAtStart = savedFilters();
    conditionTree = new QTreeWidget(this);
    conditionTree->setGeometry(10, 10, 550, 460);
    conditionTree->setColumnCount(1);
    conditionTree->setHeaderHidden(true);
    filterList = new QListWidget(this);
    filterList->setGeometry(590, 10, 200, 460);
    filterList->setMovement(QListView::Static);
    filterList->setFlow(QListView::TopToBottom);
    filterList->setViewMode(QListView::ListMode);
    filterList->setSelectionMode(QAbstractItemView::SingleSelection);

    m_newButton = placedButton(CTranslate::t("New"), this, 590, 475, 65);
    m_deleteButton = placedButton(CTranslate::t("Delete"), this, 658, 475, 65);
    m_renameButton = placedButton(CTranslate::t("Rename"), this, 726, 475, 65);
    m_delElemButton = placedButton(CTranslate::t("Delete"), this, 10, 475, 100);
    m_applyButton = placedButton(CTranslate::t("Apply"), this, 690, 510, 100);
    m_addButton = placedButton(CTranslate::t("Add"), this, 690, 540, 100);
    m_doneButton = placedButton(CTranslate::t("Done"), this, (kWidth - 80) / 2, kHeight - 30, 80);

    joinCombo = new QComboBox(this);
    joinCombo->setGeometry(10, 510, 100, 22);
    // The order must match the join codes 1 to 4: index 0, OR, is code 1 and index 3, AND NOT, is
    // code 4. updateTree also takes its wording from these entries.
    joinCombo->addItems({CTranslate::t("OR"), CTranslate::t("OR NOT"), CTranslate::t("AND"),
                         CTranslate::t("AND NOT")});
    fieldCombo = new QComboBox(this);
    fieldCombo->setGeometry(120, 510, 150, 22);
    opCombo = new QComboBox(this);
    opCombo->setGeometry(280, 510, 150, 22);
    // The order must match the operator codes 1 to 10, Equal being 1 and Ends with 10. The
    // starting index 2 is Contains, code 3.
    opCombo->addItems({CTranslate::t("Equal"), CTranslate::t("Not Equal"),
                       CTranslate::t("Contains"), CTranslate::t("Not Contains"),
                       QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"),
                       QStringLiteral("<="), CTranslate::t("Starts with"),
                       CTranslate::t("Ends with")});
    opCombo->setCurrentIndex(2);
    valueEdit = new QLineEdit(this);
    valueEdit->setGeometry(440, 510, 240, 22);
    caseCheck = new QCheckBox(CTranslate::t("Case Sensitive"), this);
    caseCheck->setGeometry(440, 535, 150, 22);

    if (m_file) {
        const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
        for (int i = 0; i < fields.size(); ++i) {
            // Skipped fields make box positions differ from field indexes, so the field index
            // travels as item data. If field 0 is not filterable and field 1 is, the first entry
            // carries 1.
            if (isFilterable(fields.at(i).type))
                fieldCombo->addItem(fields.at(i).title, i);
        }
    }

    connect(conditionTree, &QTreeWidget::currentItemChanged, this, &CDataFilterDlg::OnItemChanged);
    connect(filterList, &QListWidget::itemSelectionChanged, this,
            &CDataFilterDlg::OnFilterItemChanged);
    connect(m_newButton, &QPushButton::clicked, this, &CDataFilterDlg::OnNew);
    connect(m_deleteButton, &QPushButton::clicked, this, &CDataFilterDlg::OnDelete);
    connect(m_renameButton, &QPushButton::clicked, this, &CDataFilterDlg::OnRenameFolter);
    connect(m_delElemButton, &QPushButton::clicked, this, &CDataFilterDlg::OnDelElem);
    connect(m_applyButton, &QPushButton::clicked, this, &CDataFilterDlg::OnUpdateElem);
    connect(m_addButton, &QPushButton::clicked, this, &CDataFilterDlg::OnAddElem);
    connect(m_doneButton, &QPushButton::clicked, this, &CDataFilterDlg::OnExit);

    initStyle();
    updateList();
}

void CDataFilterDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        style->setWidgetStyle(conditionTree, 1, 17);
        style->setWidgetStyle(filterList, 1, 17);
        for (QPushButton *b : {m_newButton, m_deleteButton, m_renameButton, m_delElemButton,
                               m_applyButton, m_addButton})
            style->setWidgetStyle(b, 1, 1);
        style->setWidgetStyle(m_doneButton, 1, 23);
        for (QComboBox *combo : {joinCombo, fieldCombo, opCombo})
            style->setWidgetStyle(combo, 1, 14);
        style->setWidgetStyle(valueEdit, 1, 10);
        style->setWidgetStyle(caseCheck, 1, 18);
    }
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Filter Editor"), kWidth, kHeight);
    centreDialogWindow(window, kWidth, kHeight);
}

// Decides which field types the field box offers. A type not named here is left out, so a new type
// must be added before it can be used in a new condition.
bool CDataFilterDlg::isFilterable(int type)
{
    switch (type) {
    case CDataFile::DT_NUMBER:
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_DATE:
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
    case CDataFile::DT_TAGS:
    case CDataFile::DT_RATING:
    case CDataFile::DT_AUTHORS:
    case CDataFile::DT_FORMULA:
    case CDataFile::DT_LOCATION:
    case CDataFile::DT_TIME:
        return true;
    default:
        return false;
    }
}

// Turns a stored operator code into an index of opCombo: 3 becomes 2. A code outside 1 to 10 falls
// back to 0, Equal, so that the box and the tree text always have a valid entry.
int CDataFilterDlg::opToID(int code)
{
    return code >= 1 && code <= 10 ? code - 1 : 0;
}

// The reverse of opToID: index 2 becomes code 3, and no selection (-1) becomes code 1.
int CDataFilterDlg::idToOp(int index)
{
    return index >= 0 && index <= 9 ? index + 1 : 1;
}

// Does for join codes what opToID does for operators: 4 becomes index 3, and anything outside 1 to
// 4 becomes 0, OR.
int CDataFilterDlg::flopToID(int code) const
{
    return code >= 1 && code <= 4 ? code - 1 : 0;
}

int CDataFilterDlg::idToFlop(int index) const
{
    return index >= 0 && index <= 3 ? index + 1 : 1;
}

// Gives the index into doc.filters of the selected row, or -1 for None, Search, no current row or
// no file. With three saved filters, rows 2 to 4 give 0 to 2. A result of 0 or more also
// guarantees that m_file is set, which the callers rely on.
int CDataFilterDlg::currentFilter() const
{
    const int row = filterList->currentRow();
    if (!m_file || row < kFirstSaved || row - kFirstSaved >= m_file->doc.filters.size())
        return -1;
    return row - kFirstSaved;
}

// Gives the index of the current condition within the current filter, or -1. The index comes from
// the tree row's item data and is checked against the condition list before use, so a result of 0
// or more can be passed to at() directly.
int CDataFilterDlg::currentCondition() const
{
    const int filter = currentFilter();
    const QTreeWidgetItem *row = conditionTree->currentItem();
    if (filter < 0 || !row)
        return -1;
    const int index = row->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= m_file->doc.filters.at(filter).conditions.size())
        return -1;
    return index;
}

QString CDataFilterDlg::fieldTitle(int field) const
{
    // A condition whose field was removed since shows an empty title.
    if (!m_file || field < 0 || field >= m_file->doc.fields.size())
        return QString();
    return m_file->doc.fields.at(field).title;
}

// Rebuilds the filter list from the document and ends on None. Callers that want a filter to stay
// selected must set its row again afterwards. Signals are blocked while the rows are replaced, so
// the tree is not refreshed from a half-filled list.
void CDataFilterDlg::updateList()
{
    filterList->blockSignals(true);
    filterList->clear();
    filterList->addItem(CTranslate::t("None"));
    filterList->addItem(CTranslate::t("Search"));
    if (m_file) {
        for (const CDataFile::sFilter &filter : qAsConst(m_file->doc.filters))
            filterList->addItem(filter.name);
    }
    filterList->blockSignals(false);
    filterList->setCurrentRow(0);
    updateTree();
}

// Rebuilds the condition rows for the current filter; None and Search give an empty tree. The
// rebuild drops the current condition but leaves the edit controls as they are, so their values
// can serve for the next Add.
void CDataFilterDlg::updateTree()
{
    // Without the block, clearing could run OnItemChanged and load a condition into the controls
    // while its row is going away.
    conditionTree->blockSignals(true);
    conditionTree->clear();
    conditionTree->blockSignals(false);
    const int filter = currentFilter();
    if (filter >= 0) {
        const QVector<CDataFile::sFormulaElement> &conditions =
            m_file->doc.filters.at(filter).conditions;
        const QChar quote(QLatin1Char('"'));
        for (int i = 0; i < conditions.size(); ++i) {
            const CDataFile::sFormulaElement &c = conditions.at(i);
            // A second condition with join 3 and operator 3 reads: AND "Title" Contains "abc". The
            // first condition's join is stored too but not shown, having nothing before it to join
            // to.
            QString text;
            if (i > 0)
                text = joinCombo->itemText(flopToID(c.join)) + QLatin1Char(' ');
            text += quote + fieldTitle(c.field) + quote + QLatin1Char(' ')
                    + opCombo->itemText(opToID(c.op)) + QLatin1Char(' ') + quote + c.value + quote;
            QTreeWidgetItem *row = new QTreeWidgetItem(conditionTree, QStringList(text));
            // currentCondition() reads this index back, which ties the row to its condition.
            row->setData(0, Qt::UserRole, i);
        }
    }
    updateState();
}

// Rename, Delete and Add need a saved filter, while Apply and the condition's Delete also need a
// current condition. Add and Apply further need at least one field to offer. It has to run after
// each change of selection in either list.
void CDataFilterDlg::updateState()
{
    const bool saved = currentFilter() >= 0;
    const bool condition = saved && conditionTree->currentItem();
    m_deleteButton->setEnabled(saved);
    m_renameButton->setEnabled(saved);
    m_addButton->setEnabled(saved && fieldCombo->count() > 0);
    m_applyButton->setEnabled(condition && fieldCombo->count() > 0);
    m_delElemButton->setEnabled(condition);
}

void CDataFilterDlg::OnFilterItemChanged()
{
    updateTree();
}

// Loads the condition that became current into the controls, ready to be changed and applied. Both
// indexes are looked up afresh rather than taken from the arguments, and with no valid condition
// the controls keep their contents.
void CDataFilterDlg::OnItemChanged(QTreeWidgetItem *, QTreeWidgetItem *)
{
    const int filter = currentFilter();
    const int index = currentCondition();
    if (filter >= 0 && index >= 0) {
        const CDataFile::sFormulaElement &c = m_file->doc.filters.at(filter).conditions.at(index);
        const int entry = fieldCombo->findData(c.field);
        if (entry >= 0)
            fieldCombo->setCurrentIndex(entry);
        opCombo->setCurrentIndex(opToID(c.op));
        joinCombo->setCurrentIndex(flopToID(c.join));
        valueEdit->setText(c.value);
        caseCheck->setChecked(c.caseSensitive);
    }
    updateState();
}

// Fetches field index, operator code and join code from the boxes. On false the three outputs are
// left untouched and the caller must not go on.
bool CDataFilterDlg::readControls(int *field, int *op, int *join) const
{
    // Without an offered field a condition would name field 0, which need
    // not exist or be comparable.
    if (fieldCombo->count() == 0 || fieldCombo->currentIndex() < 0)
        return false;
    *field = fieldCombo->currentData().toInt();
    *op = idToOp(opCombo->currentIndex());
    *join = idToFlop(joinCombo->currentIndex());
    return true;
}

// Serialises the filters to bytes so that two states can be compared as a whole. The stream
// version is fixed, so both snapshots use the same encoding. Without a file the result is empty.
QByteArray CDataFilterDlg::savedFilters() const
{
    QByteArray bytes;
    if (!m_file)
        return bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    m_file->saveFilters(out);
    return bytes;
}

// Compares states, not actions: renaming a filter and then giving it back its old name counts as
// unchanged.
bool CDataFilterDlg::filtersChanged() const
{
    return savedFilters() != m_filtersAtStart;
}

// Appends an empty filter once a name has been entered; a non-zero result or an empty name
// abandons it. updateList goes back to None, so the new row is selected explicitly: as the third
// filter it has index 2 and row 4.
void CDataFilterDlg::OnNew()
{
    if (!m_file)
        return;
    QString name;
    if (CInfoDlgWin::showReqFilterNameDlg(m_settings, name, this) != 0 || name.isEmpty())
        return;
    CDataFile::sFilter filter;
    filter.name = name;
    m_file->doc.filters.append(filter);
    updateList();
    // The new filter is the one the user goes on to fill.
    filterList->setCurrentRow(m_file->doc.filters.size() - 1 + kFirstSaved);
}

void CDataFilterDlg::OnRenameFolter()
{
    const int filter = currentFilter();
    if (filter < 0)
        return;
    QString name = m_file->doc.filters.at(filter).name;
    if (CInfoDlgWin::showEnterNameDlg(m_settings, name, this) != 0 || name.isEmpty())
        return;
    m_file->doc.filters[filter].name = name;
    updateList();
    // updateList moved the selection to None, so the renamed filter is selected again; its index
    // has not changed.
    filterList->setCurrentRow(filter + kFirstSaved);
}

void CDataFilterDlg::OnDelete()
{
    const int filter = currentFilter();
    if (filter < 0)
        return;
    if (CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"),
                                       CTranslate::t("Do you want to delete selected Filter?"),
                                       m_settings, this, nullptr)
        != 0)
        return;
    // The list is emptied while the filter is still in the document, so a selection signal sent by
    // the clearing finds rows and filters that still match.
    filterList->clear();
    m_file->doc.filters.remove(filter);
    updateList();
}

// Builds a condition from the controls and puts it right after the current one, or at the end if
// none is current. With condition 1 of 0 to 3 current, the new one becomes 2 and the later ones
// move up.
void CDataFilterDlg::OnAddElem()
{
    const int filter = currentFilter();
    CDataFile::sFormulaElement c;
    if (filter < 0 || !readControls(&c.field, &c.op, &c.join))
        return;
    c.value = valueEdit->text();
    c.caseSensitive = caseCheck->isChecked();
    QVector<CDataFile::sFormulaElement> &conditions = m_file->doc.filters[filter].conditions;
    const int current = currentCondition();
    if (current >= 0)
        conditions.insert(current + 1, c);
    else
        conditions.append(c);
    updateTree();
}

// Overwrites the current condition in place, so its position in the filter stays the same. The
// tree is rebuilt because the row texts are composed from the stored values.
void CDataFilterDlg::OnUpdateElem()
{
    const int filter = currentFilter();
    const int index = currentCondition();
    int field = 0, op = 1, join = 1;
    if (filter < 0 || index < 0 || !readControls(&field, &op, &join))
        return;
    CDataFile::sFormulaElement &c = m_file->doc.filters[filter].conditions[index];
    c.field = field;
    c.op = op;
    c.join = join;
    c.caseSensitive = caseCheck->isChecked();
    c.value = valueEdit->text();
    updateTree();
}

void CDataFilterDlg::OnDelElem()
{
    const int filter = currentFilter();
    const int index = currentCondition();
    if (filter < 0 || index < 0)
        return;
    if (CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"),
                                       CTranslate::t("Do you want to delete selected Equation?"),
                                       m_settings, this, nullptr)
        != 0)
        return;
    // Later conditions move down by one, so the indexes held by the tree rows are stale until
    // updateTree renumbers them.
    m_file->doc.filters[filter].conditions.remove(index);
    updateTree();
}

// Only closes the window; the edits are already in the document.
void CDataFilterDlg::OnExit()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CDataFilterDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CDataFilterDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    // Keeps the button centred and 30 above the bottom edge, whatever width it has now. At 800 by
    // 600 and 80 wide this gives 360, 570, the place set in the constructor.
    m_doneButton->move((width() - m_doneButton->width()) / 2, height() - 30);
}
