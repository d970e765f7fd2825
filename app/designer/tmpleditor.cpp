// The designer's window content: construction, layout, the page chooser, the
// field list and the enabled state of the page and field commands.
#include "designer/tmpleditor.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "collection/templateapplier.h"
#include "designer/tepage.h"
#include "designer/tepageitem.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
// Builds the designer's controls around working copies of the collection's fields and pages and
// keeps the controls in step with them. The constructor creates and connects everything but leaves
// the page chooser and field list empty; init() fills them. From then on a change of page goes
// through OnPageChanged(), and updateStates() works out again which commands are allowed. OnOk()
// hands the copies to CTemplateApplier, while OnCancel() just closes the window, and m_result
// tells the two ends apart.
const DialogsID kDialog = 1;
const int kWidth = 850;
const int kHeight = 595;
}

CTmplEditor::CTmplEditor(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_contextMenu(nullptr),
      m_deleteAction(nullptr),
      m_editAction(nullptr),
      m_copyAction(nullptr),
      m_moveToPageMenu(nullptr),
      m_moveToPageGroup(nullptr),
      m_result(-1),
      m_dataFile(dataFile),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_currentPage(-1),
      m_pressPos(0, 0)
{
    // Without a data file the designer starts with no fields and no pages.
    if (m_dataFile) {
        m_fields = m_dataFile->doc.fields;
        m_pages = m_dataFile->doc.pages;
    }
    // Must come before connectCommands() and before a resize event is handled: the widget pointers
    // are not in the initializer list and have no value until this call.
    buildWidgets();

    setMouseTracking(true);
    // The editor takes the drops itself; it is the source of the drag as well.
    setAcceptDrops(true);

    resize(kWidth, kHeight);
    if (QWidget *window = parentWidget()) {
        fixDialogWindow(window, CTranslate::t("Template Editor"), kWidth, kHeight);
        CSettingsDlg::placeWindow(window, kWidth, kHeight);
    }

    // DT_ICON is not among these types, and updateFields() leaves fields of that type out of the
    // field list too.
    m_fieldTypes = {CDataFile::DT_NUMBER,   CDataFile::DT_INTEGER,  CDataFile::DT_DATE,
                    CDataFile::DT_STRING,   CDataFile::DT_TEXT,     CDataFile::DT_CATEGORY,
                    CDataFile::DT_FIXEDCATEGORY, CDataFile::DT_TAGS, CDataFile::DT_RATING,
                    CDataFile::DT_LOCATION, CDataFile::DT_TIME,     CDataFile::DT_FORMULA,
                    CDataFile::DT_IMAGELIST};

    m_contextMenu = new QMenu(this);
    m_deleteAction = m_contextMenu->addAction(CTranslate::t("Delete"));
    m_editAction = m_contextMenu->addAction(CTranslate::t("Edit"));
    m_copyAction = m_contextMenu->addAction(CTranslate::t("Copy"));
    m_contextMenu->addSeparator();
    m_moveToPageMenu = m_contextMenu->addMenu(CTranslate::t("Move to page"));
    m_moveToPageGroup = new QActionGroup(m_moveToPageMenu);
    // Filled by OnLoadPagesMenuList once the pages are known.
    m_moveToPageMenu->setEnabled(false);
    // Comes last, once the buttons and the menu actions exist.
    connectCommands();
}

CTmplEditor::~CTmplEditor()
{
    // Done here while the members, the shared sample cache among them, still exist; QWidget's
    // destructor deletes remaining children only after the members are gone.
    clearItems();
}

void CTmplEditor::buildWidgets()
{
    // Without settings or a style the widgets keep their plain look.
    CAppStyle *style = m_settings ? m_settings->style : nullptr;
    auto styled = [style](QWidget *widget, int role) {
        if (style)
            style->setWidgetStyle(widget, kDialog, role);
    };
    auto button = [&](const QString &text, int w, int h, int role, const QString &tip) {
        QPushButton *b = new QPushButton(text, this);
        // Buttons inside a QDialog are auto-default unless told otherwise, and Return could then
        // press one of them.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->resize(w, h);
        if (!tip.isEmpty())
            b->setToolTip(tip);
        styled(b, role);
        return b;
    };

    m_okButton = button(CTranslate::t("Ok"), 80, 20, 23, QString());
    m_cancelButton = button(CTranslate::t("Cancel"), 80, 20, 24, QString());
    m_addPageButton = button(QStringLiteral("+"), 30, 22, 1, CTranslate::t("Add"));
    m_delPageButton = button(QStringLiteral("-"), 30, 22, 1, CTranslate::t("Delete"));
    m_editPageButton = button(CTranslate::t("Edit"), 60, 22, 1, QString());
    m_addFieldButton = button(QStringLiteral("+"), 30, 22, 1, CTranslate::t("Add"));
    m_delFieldButton = button(QStringLiteral("-"), 30, 22, 1, CTranslate::t("Delete"));
    m_editFieldButton = button(CTranslate::t("Edit"), 60, 22, 1, QString());

    m_pageCombo = new QComboBox(this);
    m_pageCombo->setEditable(false);
    m_pageCombo->resize(150, 25);
    styled(m_pageCombo, 14);

    m_page = new CTEPage(this);

    m_fieldList = new QListWidget(this);
    m_fieldList->setViewMode(QListView::ListMode);
    m_fieldList->setMovement(QListView::Static);
    m_fieldList->setFlow(QListView::TopToBottom);
    m_fieldList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fieldList->resize(150, 410);
    styled(m_fieldList, 17);

    m_fieldsLabel = new QLabel(CTranslate::t("Fields:"), this);
    m_fieldsLabel->resize(150, 20);
    styled(m_fieldsLabel, 9);
    m_pagesLabel = new QLabel(CTranslate::t("Pages:"), this);
    m_pagesLabel->resize(150, 20);
    styled(m_pagesLabel, 9);
    styled(this, 0);

    connect(m_cancelButton, &QPushButton::clicked, this, &CTmplEditor::OnCancel);
    connect(m_pageCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTmplEditor::OnPageChanged);
    // Goes through connectFieldList() so that setCurrentFieldRow() can take exactly this
    // connection off and put it back.
    connectFieldList(true);
    connect(m_fieldList, &QListWidget::itemDoubleClicked, this, &CTmplEditor::OnFieldDoubleClicked);

    connect(m_okButton, &QPushButton::clicked, this, &CTmplEditor::OnOk);
}

void CTmplEditor::connectFieldList(bool on)
{
    // The unique connection makes a repeated call with true harmless: OnFieldChanged() still runs
    // once per selection change. Switching off leaves the list's double-click connection in place.
    if (on)
        connect(m_fieldList, &QListWidget::itemSelectionChanged, this, &CTmplEditor::OnFieldChanged,
                Qt::UniqueConnection);
    else
        disconnect(m_fieldList, &QListWidget::itemSelectionChanged, this,
                   &CTmplEditor::OnFieldChanged);
}

// The constructor does not call this. The states are worked out again at the end because
// updatePagesList() did so before the field rows were there.
void CTmplEditor::init()
{
    updatePagesList();
    updateFields();
    updateStates();
}

void CTmplEditor::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    const int w = event->size().width();
    const int h = event->size().height();
    // This offset keeps (0, 0) outside the canvas, and the mouse handlers rely on that point
    // meaning "no press". Moving the canvas to the corner would break them.
    m_page->move(10, 15);
    // The right column follows the width, and Ok and Cancel keep to the middle of the bottom edge.
    // At 850 x 595 the column starts at x = 690, Cancel stands at (335, 565) and Ok at (435, 565).
    m_okButton->move(w / 2 + 10, h - 30);
    m_cancelButton->move(w / 2 - 90, h - 30);
    m_pagesLabel->move(w - 160, 5);
    m_pageCombo->move(w - 160, 25);
    m_editPageButton->move(w - 160, 60);
    m_addPageButton->move(w - 95, 60);
    m_delPageButton->move(w - 40, 60);
    m_fieldsLabel->move(w - 160, 95);
    m_fieldList->move(w - 160, 115);
    m_editFieldButton->move(w - 160, 535);
    m_addFieldButton->move(w - 95, 535);
    m_delFieldButton->move(w - 40, 535);
}

void CTmplEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, kDialog, false);
}

void CTmplEditor::updatePagesList()
{
    // Clearing and refilling the chooser runs OnPageChanged() along the way: once with -1 if a
    // page was current, then with 0, as the first entry added to an empty combo box becomes
    // current. m_pages must therefore be complete before this call.
    m_pageCombo->clear();
    for (const CDataFile::sentryform &page : qAsConst(m_pages))
        m_pageCombo->addItem(QIcon(), page.title);
    m_pageCombo->setCurrentIndex(0);
    updateStates();
    OnLoadPagesMenuList();
}

void CTmplEditor::updateFields()
{
    m_fieldList->clear();
    // Row 0 is a blank row that stands for "no field"; updateStates() allows editing and deleting
    // only from row 1 on.
    QListWidgetItem *none = new QListWidgetItem(QString(""));
    none->setData(Qt::UserRole, -1);
    m_fieldList->addItem(none);
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).type == CDataFile::DT_ICON)
            continue;
        QListWidgetItem *row = new QListWidgetItem(m_fields.at(i).title);
        // The row keeps its index into m_fields, because skipped icon fields make the two differ.
        // With a text, an icon and a date field, rows 1 and 2 hold 0 and 2.
        row->setData(Qt::UserRole, i);
        m_fieldList->addItem(row);
    }
}

void CTmplEditor::updateStates()
{
    // Starts with everything forbidden, so without a current field editing and deleting stay off.
    sCommandStates states;
    const int row = m_fieldList->currentRow();
    const QListWidgetItem *current = m_fieldList->currentItem();
    if (current && row > 0) {
        const int d = current->data(Qt::UserRole).toInt();
        states.editField = true;
        // A field whose id is protected can be edited but not deleted.
        if (d >= 0 && d < m_fields.size())
            states.delField = !m_protectedIds.contains(m_fields.at(d).fieldId);
    }
    // The count includes the blank row: with 99 fields there are 100 rows and adding is still
    // allowed, with 100 fields there are 101 and it is not.
    states.addField = m_fieldList->count() <= kMaxFieldRows;
    // The first page cannot be deleted, so at least one page remains.
    states.delPage = m_pageCombo->count() >= 2 && m_pageCombo->currentIndex() != 0;
    // With 9 pages one more may be added, with 10 none.
    states.addPage = m_pageCombo->count() < kMaxPages;
    states.editPage = true;
    m_states = states;

    auto apply = [this](QPushButton *button, bool wanted) {
        button->setEnabled(wanted);
    };
    apply(m_addPageButton, states.addPage);
    apply(m_delPageButton, states.delPage);
    apply(m_editPageButton, states.editPage);
    apply(m_addFieldButton, states.addField);
    apply(m_delFieldButton, states.delField);
    apply(m_editFieldButton, states.editField);
}

void CTmplEditor::OnOk()
{
    // Runs before the question, so it has been done even when the answer is no and the designer
    // stays open.
    applyItems();
    if (m_dataFile && !m_dataFile->isDocEmpty()) {
        const QString text = CTranslate::t("Are You sure?") + QStringLiteral("\r\n")
                             + CTranslate::t("Do You want to APPLY template changes?");
        // An answer of 0 means yes. With any other the window stays open, the collection is not
        // changed and m_result remains -1.
        if (CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), text, m_settings, this,
                                           nullptr)
            != 0)
            return;
    }
    CTemplateApplier::apply(m_dataFile, m_fields, m_pages);
    m_result = 0;
    closeWindow();
}

void CTmplEditor::OnCancel()
{
    m_result = -1;
    closeWindow();
}

void CTmplEditor::closeWindow()
{
    // The parent is the dialog window; a designer without a parent stays open.
    if (QWidget *window = parentWidget())
        window->close();
}

void CTmplEditor::OnPageChanged(int index)
{
    selItem(-1, true);
    if (index < 0)
        m_currentPage = -1;
    // The chooser is asked for its index again and the result checked against m_pages, so an
    // emptied chooser loads no page.
    const int current = m_pageCombo->currentIndex();
    if (current >= 0 && current < m_pages.size())
        setPageData(current);
    // Whether a page may be deleted depends on which one is current.
    updateStates();
    update();
}

// The argument is not used, which is why the canvas double click can pass a null pointer.
void CTmplEditor::OnFieldDoubleClicked(QListWidgetItem *)
{
    // Acts only on a field that has an item selected on the canvas.
    if (!getSelected().isEmpty())
        OnEditField();
}
