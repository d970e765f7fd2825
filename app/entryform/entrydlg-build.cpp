// Building the entry form for a collection: one page per entry-form page,
// the web search and camera pages, and a title label and an editor for every
// placed field on an 8-pixel grid scaled by the text scale.
#include "entryform/entrydlg.h"

#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "pictures/camwidget.h"
#include "dialogs/categorymanager.h"
#include "widgets/combobox.h"
#include "fieldeditors/fieldeditorfactory.h"
#include "widgets/dateedit.h"
#include "widgets/elistwidget.h"
#include "fieldeditors/formulawidget.h"
#include "pictures/imagemanager.h"
#include "widgets/lineedit.h"
#include "fieldeditors/locationwidget.h"
#include "fieldeditors/ratingwidget.h"
#include "dialogs/slmanager.h"
#include "fieldeditors/textedit.h"
#include "fieldeditors/timeedit.h"
#include "settings/translate.h"
#include "entryform/websearchpage.h"
#include "entryform/wview.h"
#include "collection/gridcells.h"

namespace {
const DialogsID kDialog = 1;
enum {
    RoleButton = 1,
    RoleThumbList = 4,
    RoleLabel = 9,
    RoleEdit = 10,
    RoleRating = 11,
    RoleTags = 12,
    RoleListEditor = 13,
    RoleChoice = 14,
    RoleWebView = 15,
    RoleTagsList = 20,
    RolePanel = 21
};

// The QWidget selector also matches the widgets made on the page, not just the page itself.
const char kPageSheet[] = "QWidget { background: transparent; border: none; }";

void styleWidget(CAppSettings *settings, QWidget *widget, int role)
{
    if (settings && settings->style && widget)
        settings->style->setWidgetStyle(widget, kDialog, role);
}

// Tab order key: rows in bands of 16 pixels, then x.
int tabKey(const QWidget *widget)
{
    // Widgets whose tops differ by a few pixels can share a row: y 40 and x 8 give 2 * 1000 + 8 =
    // 2008, y 47 and x 300 give 2300, and y 48 starts the next band at 3000. The bands stay apart
    // as long as x is below 1000.
    return (widget->y() / 16) * 1000 + widget->x();
}
}

// Decides whether field j gets a label and an editor. Pages count from 1, so page 0 or a page
// beyond pageCount keeps the field off the form, as does a type outside the accepted range.
bool CEntryDlg::isPlaced(const CDataFile *file, int j, int pageCount)
{
    if (!file || j < 0 || j >= file->doc.fields.size())
        return false;
    const CDataFile::sdtype &field = file->doc.fields.at(j);
    if (field.page < 1 || field.page > pageCount)
        return false;
    return field.type >= 0 && field.type <= 16 && field.type != CDataFile::DT_NONE
           && field.type != CDataFile::DT_RESERVED;
}

// The callers here pair this with addPage, which keeps the rows of the list and the pages of the
// stack in the same order.
void CEntryDlg::addPageEntry(const QIcon &icon, const QString &text, const QFont &font)
{
    QListWidgetItem *entry = new QListWidgetItem(icon, text);
    entry->setFont(font);
    // Leaves out dragging, which list items allow by default.
    entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    entry->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    m_pageList->addItem(entry);
}

// Sets m_file first, because createEditor reads the fields through it. Then it makes the pages,
// fills them with labels and editors in unscaled grid coordinates, scales those in one pass and
// sorts the tab order by the final positions. Expects a form that has no pages yet: m_pageList is
// emptied here, but m_pageWidgets and m_fieldWidgets are only appended to, and field.page counts
// from the start of m_pageWidgets.
void CEntryDlg::updateLayout(CDataFile *file)
{
    m_result = ResultClosed;
    m_file = file;
    if (!file || file->doc.pages.isEmpty())
        return;

    const double s = m_scale;
    QFont font;
    font.setPixelSize(int(12 * s));
    m_pageList->clear();

    const QSize iconBox(qRound(96 * s), qRound(48 * s));
    // Fits the picture into the box without distorting it: at a scale of 1.25 the box is 120 by 60
    // and a square picture becomes 60 by 60. A picture that could not be loaded gives an empty
    // icon.
    auto scaledIcon = [&](QPixmap pixmap) {
        if (!pixmap.isNull())
            pixmap = pixmap.scaled(iconBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return QIcon(pixmap);
    };

    for (const CDataFile::sentryform &page : qAsConst(file->doc.pages)) {
        addPageEntry(scaledIcon(page.icon.pixmap(96, 48, QIcon::Normal, QIcon::Off)),
                     CTranslate::t(page.title), font);
        addPage();
    }

    const QString images = m_settings ? m_settings->imagesFolder : QString();
    addPageEntry(scaledIcon(QPixmap(images + QStringLiteral("grp5.png"))), CTranslate::t("Web search"),
                 font);
    buildWebPage(addPage());

    addPageEntry(scaledIcon(QPixmap(images + QStringLiteral("grp4.png"))),
                 CTranslate::t("Manage images"), font);
    // Its camera widget is made when the page is first shown (see
    // makeCameraWidget): a form may never show it.
    m_cameraPage = addPage();

    m_pageList->setCurrentRow(0);
    m_pages->setCurrentIndex(0);

    QVector<QList<QWidget *>> tabLists(m_pageWidgets.size());
    CAppStyle *style = m_settings ? m_settings->style : nullptr;

    for (int j = 0; j < file->doc.fields.size(); ++j) {
        // m_pageWidgets also holds the web search and camera pages: with three pages in the
        // collection, a field on page 4 or 5 is still placed, on one of those two.
        if (!isPlaced(file, j, m_pageWidgets.size()))
            continue;
        const CDataFile::sdtype &field = file->doc.fields.at(j);
        const int p = field.page;
        QWidget *page = m_pageWidgets.at(p - 1);

        QLabel *label = new QLabel(page);
        if (style)
            label->setAlignment(style->getAlignment(field.props, true));
        label->setTextFormat(Qt::PlainText);
        // Index 0 of cellPos and cellSize belongs to the label, index 1 to the editor.
        label->move(CGridCells::point(field.cellPos[0]));
        label->resize(CGridCells::size(field.cellSize[0]));
        label->setText(field.title);
        styleWidget(m_settings, label, RoleLabel);

        QWidget *editor = createEditor(j, page);

        sfwidgets entry;
        // The label must stay first and the editor second: the scaling pass takes at(1) for the
        // editor.
        entry.widgets << label << editor;
        entry.fieldIndex = j;
        m_fieldWidgets.append(entry);
        tabLists[p - 1].append(editor);
        if (field.type == CDataFile::DT_FIXEDCATEGORY) {
            // Picking an entry is a change even when it is the one shown.
            const int k = m_fieldWidgets.size() - 1;
            // k is the position in m_fieldWidgets, not the field index j. Fields that aren't
            // placed are skipped, so if fields 0 and 1 are off the form, field 2 has k = 0.
            connect(static_cast<QComboBox *>(editor), QOverload<int>::of(&QComboBox::activated), this,
                    [this, k] { m_picked.insert(k); });
        }

        if (style) {
            style->genStyleToItem(label, editor, field.props, s);
            // The authors editor is a compound widget, so the list inside it is styled as well.
            if (field.type == CDataFile::DT_AUTHORS)
                style->genStyleToItem(label, static_cast<CSLManager *>(editor)->m_list, field.props,
                                      s);
        }
    }

    // Scale the grid geometry by the text scale.
    for (const sfwidgets &entry : qAsConst(m_fieldWidgets)) {
        for (QWidget *widget : entry.widgets) {
            // Position and size are both taken from the unscaled rectangle and rounded separately:
            // at 1.25, x 24 and width 80 become 30 and 100. Only field widgets pass through here;
            // the controls of the web search page keep their fixed pixels.
            const QRect g = widget->geometry();
            widget->resize(qRound(g.width() * s), qRound(g.height() * s));
            widget->move(qRound(g.x() * s), qRound(g.y() * s));
        }
        // Replaces the unscaled rectangle that createEditor stored for this field.
        if (entry.fieldIndex == 2)
            m_mainPictureRect = entry.widgets.at(1)->geometry();
    }

    // Tab order: top to bottom in 16-pixel bands, then left to right; equal
    // keys keep field order.
    for (QList<QWidget *> &list : tabLists) {
        std::stable_sort(list.begin(), list.end(),
                         [](const QWidget *a, const QWidget *b) { return tabKey(a) < tabKey(b); });
        // Links neighbours pairwise within one page; a page with fewer than two editors needs no
        // link.
        for (int i = 0; i + 1 < list.size(); ++i)
            QWidget::setTabOrder(list.at(i), list.at(i + 1));
    }
    if (!tabLists.isEmpty() && !tabLists.first().isEmpty())
        tabLists.first().first()->setFocus(Qt::OtherFocusReason);
}

QWidget *CEntryDlg::createEditor(int j, QWidget *page)
{
    const CDataFile::sdtype &field = m_file->doc.fields.at(j);
    CAppStyle *style = m_settings ? m_settings->style : nullptr;
    const Qt::Alignment align = style ? style->getAlignment(field.props, false) : Qt::Alignment();
    QColor color;
    // Without the property, or with a name Qt doesn't know, the color stays invalid.
    const QString colorName = field.props.value(QStringLiteral("Edit/Color"));
    if (!colorName.isEmpty())
        color.setNamedColor(colorName);

    // The factory lives only for this call, so its members have to be set before create(). It gets
    // the address of m_ctrlFlag, not a copy of the value.
    CFieldEditorFactory factory(m_file, m_settings, m_storage);
    factory.m_ctrlFlag = &m_ctrlFlag;
    factory.m_messageParent = this;
    factory.m_scale = m_scale;
    // Placed fields always have a type with an editor; a time editor stands
    // in for anything else, as it always has.
    const int type = factory.hasEditor(field.type) ? field.type : int(CDataFile::DT_TIME);
    QWidget *editor = factory.create(type, j, align, color, page);
    // Still in unscaled grid units; updateLayout scales the editor together with its label once
    // all fields are made.
    editor->move(CGridCells::point(field.cellPos[1]));
    editor->resize(CGridCells::size(field.cellSize[1]));

    // Switches on the type really created, not on field.type, because the unchecked casts below
    // depend on it.
    switch (type) {
    case CDataFile::DT_TEXT:
        // Drops of files are handled by the form (attachment folder, questions).
        static_cast<QPlainTextEdit *>(editor)->viewport()->installEventFilter(this);
        break;
    case CDataFile::DT_IMAGELIST:
        // Only the image list of field 2 is remembered by the form; other image lists are plain
        // editors.
        if (j == 2) {
            m_mainPictures = static_cast<CImageManager *>(editor);
            m_mainPictureRect = editor->geometry();
        }
        break;
    case CDataFile::DT_FORMULA:
        connect(static_cast<CFormulaWidget *>(editor), &CFormulaWidget::formulaUpdated, this,
                &CEntryDlg::OnFormulaUpdated);
        break;
    default:
        break;
    }
    return editor;
}

QWidget *CEntryDlg::addPage()
{
    // The page has its sheet and its place in the stack before anything is
    // made on it: its contents take the sheet as they are made, where a
    // sheet or a parent given to a full page restyles everything on it.
    QWidget *page = new QWidget;
    page->setStyleSheet(QLatin1String(kPageSheet));
    // The stack becomes the parent of the page and deletes it with itself.
    m_pages->addWidget(page);
    m_pageWidgets.append(page);
    return page;
}

void CEntryDlg::makeCameraWidget()
{
    // Further calls do nothing once the widget exists.
    if (m_camWidget || !m_cameraPage)
        return;
    // As if made with its page: below what was placed on the page since,
    // and its controls first on the page in the focus order (after the
    // last control before the page).
    QWidget *before = m_cameraPage->previousInFocusChain();
    // Looks backwards for the nearest widget that can take focus. The chain is a ring, so if there
    // is none the walk comes back to the page, and the relinking below is skipped.
    while (before != m_cameraPage && before->focusPolicy() == Qt::NoFocus)
        before = before->previousInFocusChain();
    m_camWidget = new CCamWidget(m_settings, m_cameraPage);
    m_camWidget->setGeometry(0, 0, 600, 300);
    m_camWidget->lower();
    if (before != m_cameraPage) {
        // The controls are collected before any is moved, because setTabOrder changes the chain
        // this loop walks along. The loop ends at the first widget outside the camera widget.
        QList<QWidget *> controls;
        QWidget *w = m_camWidget->nextInFocusChain();
        for (; m_camWidget->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (w->focusPolicy() != Qt::NoFocus)
                controls << w;
        }
        for (QWidget *control : qAsConst(controls)) {
            // Each control becomes the predecessor of the next: with L before the page and
            // controls A and B, the links are L to A, then A to B.
            QWidget::setTabOrder(before, control);
            before = control;
        }
    }
    connect(m_camWidget, &CCamWidget::imageCaptured, this, &CEntryDlg::OnImageCaptured);
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_camWidget->show();
}

// Fills the page with controls at fixed pixel positions. The web view is a graphics item, so it
// needs a scene and a QGraphicsView to appear on the page.
void CEntryDlg::buildWebPage(QWidget *page)
{
    const QString images = m_settings ? m_settings->imagesFolder : QString();

    auto button = [&](const QString &text, int x, int y, int w, int h) {
        QPushButton *b = new QPushButton(text, page);
        b->setDefault(false);
        b->setAutoDefault(false);
        b->setGeometry(x, y, w, h);
        styleWidget(m_settings, b, RoleButton);
        return b;
    };

    QLabel *label = new QLabel(CTranslate::t("Search phrase"), page);
    label->setGeometry(8, 0, 640, 18);
    styleWidget(m_settings, label, RoleLabel);

    m_phraseEdit = new QLineEdit(page);
    m_phraseEdit->setGeometry(8, 18, 640, 22);
    styleWidget(m_settings, m_phraseEdit, RoleEdit);
    m_webEdits.append(m_phraseEdit);

    m_eBayButton = button(QStringLiteral("eBay"), 8, 45, 70, 20);
    connect(m_eBayButton, &QPushButton::clicked, this, &CEntryDlg::OnEBaySearch);
    m_amazonButton = button(QStringLiteral("Amazon"), 88, 45, 70, 20);
    connect(m_amazonButton, &QPushButton::clicked, this, &CEntryDlg::OnAmazonSearch);
    m_delcampeButton = button(QStringLiteral("Delcampe"), 168, 45, 70, 20);
    // Starts hidden but fully set up, so showing it is enough to put it to use.
    m_delcampeButton->hide();
    connect(m_delcampeButton, &QPushButton::clicked, this, &CEntryDlg::OnDelcampe);
    m_colnectButton = button(QStringLiteral("Colnect"), 248, 45, 70, 20);
    m_colnectButton->hide();
    connect(m_colnectButton, &QPushButton::clicked, this, &CEntryDlg::OnColnect);

    m_pictureHint =
        new QLabel(CTranslate::t("Double click or use Right Button on Image to Add it into list"), page);
    m_pictureHint->resize(600, 20);
    styleWidget(m_settings, m_pictureHint, RoleLabel);

    m_openUrlButton = button(CTranslate::t("Open URL"), 518, 70, 60, 22);
    connect(m_openUrlButton, &QPushButton::clicked, this, &CEntryDlg::OnGoogleSearch);
    m_backButton = button(QString(), 588, 70, 25, 22);
    m_backButton->setIcon(QIcon(images + QStringLiteral("bwback.png")));
    m_backButton->setIconSize(QSize(16, 16));
    connect(m_backButton, &QPushButton::clicked, this, &CEntryDlg::OnWebBack);
    m_captureButton = button(QString(), 618, 70, 25, 22);
    m_captureButton->setIcon(QIcon(images + QStringLiteral("camcapt.png")));
    m_captureButton->setIconSize(QSize(16, 16));
    connect(m_captureButton, &QPushButton::clicked, this, &CEntryDlg::OnWebCaptured);

    m_addressEdit = new QLineEdit(page);
    m_addressEdit->setGeometry(8, 70, 500, 22);
    styleWidget(m_settings, m_addressEdit, RoleEdit);
    m_webEdits.append(m_addressEdit);

    m_webBackdrop = new QWidget(page);
    // One pixel inside the graphics view on each side: the view covers x 8 to 648, this panel 9 to
    // 647. Made earlier, it also lies beneath the view.
    m_webBackdrop->setGeometry(9, 96, 638, 288);
    styleWidget(m_settings, m_webBackdrop, RolePanel);

    // The scene has no parent, and a QGraphicsView doesn't own its scene, so it isn't deleted
    // along with the page. The web view belongs to the scene once it is added.
    m_webScene = new QGraphicsScene;
    m_webView = new CWView;
    m_webView->m_zoom = 1.0;
    // Matched to the 0.6 scaling of the graphics view: 1062 * 0.6 is about 637 and 479 * 0.6 about
    // 287, which fits its 640 by 290 without scroll bars. A change to one of these numbers calls
    // for the others.
    m_webView->resize(1062, 479);
    m_webView->setPos(2, 2);
    m_webScene->addItem(m_webView);
    // The page's settings: no scripts, applets, plug-ins, script windows or
    // clipboard access; pictures load.
    m_webView->setPage(new CWebSearchPage(m_webView));
    // The zoom is held by the page's main frame, so it is set after setPage.
    m_webView->setZoomFactor(m_webView->m_zoom);
    showGeneratedPage(QStringLiteral("<html><body></body></html>"));
    connect(m_webView, &CWView::mouseDoubleClickEventSignal, this, &CEntryDlg::OnWebDoubleClick);
    connect(m_webView, &CWView::mousePressEventSignal, this, &CEntryDlg::OnWebClick);
    connect(m_webView, &QGraphicsWebView::urlChanged, this, &CEntryDlg::showPageAddress);

    m_webGraphicsView = new QGraphicsView(m_webScene, page);
    m_webGraphicsView->setGeometry(8, 95, 640, 290);
    m_webGraphicsView->setFrameShape(QFrame::NoFrame);
    m_webGraphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webGraphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_webGraphicsView->scale(0.6, 0.6);
    styleWidget(m_settings, m_webGraphicsView, RoleWebView);
    m_webGraphicsView->setAutoFillBackground(true);

    // Made after the graphics view, so it is stacked above it.
    m_webNotice = new QLabel(page);
    m_webNotice->setWordWrap(true);
    m_webNotice->setTextFormat(Qt::PlainText);
    m_webNotice->setMargin(4);
    // Dark text on light yellow, readable whatever the form's style.
    m_webNotice->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; color: #000000; "
                                              "border-bottom: 1px solid #c9a227; }"));
    m_webNotice->hide();
    if (CWebSearchPage *searchPage = qobject_cast<CWebSearchPage *>(m_webView->page()))
        connect(searchPage, &CWebSearchPage::noticesChanged, this, &CEntryDlg::showWebNotices);
}
