// The entry form's shell: buttons, page list, style, layout on resize, page
// switching, keys and the simple command slots.
#include "entryform/entrydlg.h"

#include <QDialog>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWebPage>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "pictures/camwidget.h"
#include "pictures/imagemanager.h"
#include "settings/translate.h"
#include "entryform/websearchnetwork.h"
#include "lookup/lookuppage.h"
#include "entryform/wview.h"

namespace {
// Style roles of the style service.
enum {
    // These numbers are handed to the style service as they are, so they have to agree with its
    // roles and cannot be renumbered here alone.
    RoleDialog = 0,
    RolePageList = 4,
    RoleAccept = 23,
    RoleCancel = 24
};
// Goes with each role in applyStyle and with the background in paintEvent, so that form and
// widgets are styled as one dialog.
const DialogsID kDialog = 1;

// Width and height are given in unscaled units: a width of 80 at scale 1.5 makes a button of 120
// by 30 pixels.
QPushButton *newButton(QWidget *parent, const QString &text, int width, double scale)
{
    QPushButton *button = new QPushButton(text, parent);
    // In a QDialog, push buttons are auto-default, and Return would press one of them. With both
    // settings off, Return is left to keyPressEvent.
    button->setDefault(false);
    button->setAutoDefault(false);
    button->resize(int(width * scale), int(20 * scale));
    return button;
}
}

// Builds the shell only. The web view, its buttons and the picture list stay null here, which is
// why the other methods test them before use.
CEntryDlg::CEntryDlg(QWidget *parent, CStorage *storage, CAppSettings *settings)
    : QWidget(parent),
      m_applyButton(nullptr),
      m_prevButton(nullptr),
      m_nextButton(nullptr),
      m_okButton(nullptr),
      m_cancelButton(nullptr),
      m_editTemplateButton(nullptr),
      m_pages(nullptr),
      m_pageList(nullptr),
      m_scale(1.0),
      m_item(nullptr),
      m_itemIndex(0),
      m_file(nullptr),
      m_storage(storage),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_hiddenPage(nullptr),
      m_webScene(nullptr),
      m_webGraphicsView(nullptr),
      m_webView(nullptr),
      m_eBayButton(nullptr),
      m_amazonButton(nullptr),
      m_delcampeButton(nullptr),
      m_colnectButton(nullptr),
      m_openUrlButton(nullptr),
      m_backButton(nullptr),
      m_captureButton(nullptr),
      m_mainPictures(nullptr),
      m_pictureHint(nullptr),
      m_webNotice(nullptr),
      m_webBackdrop(nullptr),
      m_camWidget(nullptr),
      m_pageTimer(nullptr),
      m_result(ResultClosed),
      m_severalItems(false),
      m_ctrlFlag(false),
      m_returnFlag(false),
      m_service(ServiceEBay),
      m_writeAll(false),
      m_phraseEdit(nullptr),
      m_addressEdit(nullptr),
      m_searching(false)
{
    // Has to be first: the window's minimum size, the buttons and the page list are all measured
    // with it.
    m_scale = fittedScale();
    const double s = m_scale;
    // The window's flags first: setting them restyles everything in it.
    setUpOwnWindow();

    m_applyButton = newButton(this, CTranslate::t("Apply"), 80, s);
    connect(m_applyButton, &QPushButton::clicked, this, &CEntryDlg::OnApply);
    m_prevButton = newButton(this, QStringLiteral("<"), 30, s);
    connect(m_prevButton, &QPushButton::clicked, this, &CEntryDlg::moveLeft);
    m_nextButton = newButton(this, QStringLiteral(">"), 30, s);
    connect(m_nextButton, &QPushButton::clicked, this, &CEntryDlg::moveRight);
    m_okButton = newButton(this, CTranslate::t("Ok"), 80, s);
    connect(m_okButton, &QPushButton::clicked, this, QOverload<>::of(&CEntryDlg::OnOk));
    m_cancelButton = newButton(this, CTranslate::t("Cancel"), 80, s);
    connect(m_cancelButton, &QPushButton::clicked, this, &CEntryDlg::OnCancel);
    m_editTemplateButton = newButton(this, CTranslate::t("Edit Template"), 100, s);
    connect(m_editTemplateButton, &QPushButton::clicked, this, &CEntryDlg::OnEditTemplate);

    m_pages = new QStackedWidget(this);
    m_pageList = new QListWidget(this);
    m_pageList->resize(int(115 * s), 600);
    m_pageList->setIconSize(QSize(int(100 * s), int(48 * s)));
    m_pageList->setMovement(QListView::Static);
    m_pageList->setFlow(QListView::LeftToRight);
    m_pageList->setViewMode(QListView::IconMode);
    m_pageList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pageList->setSpacing(2);
    m_pageList->setAutoScroll(false);
    connect(m_pageList, &QListWidget::currentItemChanged, this, &CEntryDlg::OnChangeTab);
    // The camera widget waits until its page is shown and is not made along with the form. An
    // index of -1 from an emptied stack gives no widget and so does not match.
    connect(m_pages, &QStackedWidget::currentChanged, this, [this](int index) {
        if (m_cameraPage && m_pages->widget(index) == m_cameraPage)
            makeCameraWidget();
    });

    // Needs the buttons, the page list and the page stack to exist, for it uses them without
    // testing.
    applyStyle();

    // Result pages are read as HTML only: no scripts, no pictures; and
    // bounded as the browser's pages are.
    m_hiddenPage = new CLookupPage;
    // The network object is a child of the page and is deleted with it. The page has no parent of
    // its own, so the destructor deletes it.
    m_hiddenPage->setNetworkAccessManager(new CWebSearchNetwork(m_hiddenPage));

    m_pageTimer = new QTimer(this);
    // One shot for each search: startSearch starts the timer and pageFinished stops it.
    m_pageTimer->setSingleShot(true);
    connect(m_pageTimer, &QTimer::timeout, this, &CEntryDlg::pageTimeout);
}

CEntryDlg::~CEntryDlg()
{
    // No timeout may reach a form that is being taken apart.
    m_pageTimer->stop();
    if (m_hiddenPage) {
        // Cut before the delete, because a page deleted in the middle of a load may still report
        // its end to pageFinished.
        disconnect(m_hiddenPage, nullptr, this, nullptr);
        delete m_hiddenPage;
        m_hiddenPage = nullptr;
    }
    // The browser and its page tell this form nothing while they go (a page
    // stopped as it goes still reports its load's end).
    if (m_webView) {
        m_webView->disconnect(this);
        if (QWebPage *page = m_webView->page())
            page->disconnect(this);
    }
    // The scene owns the web view and detaches itself from the graphics view.
    delete m_webScene;
    m_webScene = nullptr;
    // The view went with its scene, so the pointer is only cleared; deleting it as well would free
    // it twice.
    m_webView = nullptr;
}

// Starts from the user's text scale and lowers it until a form 570 units high leaves 100 pixels of
// the screen free. On a screen 768 high, a scale of 1.5 would need 855 pixels, more than 668, so
// the result is 668 / 570, about 1.17.
double CEntryDlg::fittedScale() const
{
    double scale = m_settings ? m_settings->textScale : 1.0;
    // A zero or negative setting would give widgets without size.
    if (scale <= 0)
        scale = 1.0;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        const int height = screen->geometry().height();
        // The test for more than 100 keeps the division below from giving a scale of zero or less.
        if (570 * scale > height - 100 && height > 100)
            scale = (height - 100) / 570.0;
    }
    return scale;
}

void CEntryDlg::applyStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, kDialog, RoleDialog);
        style->setWidgetStyle(m_applyButton, kDialog, RoleAccept);
        style->setWidgetStyle(m_okButton, kDialog, RoleAccept);
        style->setWidgetStyle(m_editTemplateButton, kDialog, RoleAccept);
        style->setWidgetStyle(m_prevButton, kDialog, RoleCancel);
        style->setWidgetStyle(m_nextButton, kDialog, RoleCancel);
        style->setWidgetStyle(m_cancelButton, kDialog, RoleCancel);
        style->setWidgetStyle(m_pageList, kDialog, RolePageList);
    }
    // Set with or without a style service, so that the background drawn in paintEvent shows
    // through the pages.
    m_pages->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; } "));
}

// Titles and sizes the window around the form, if it has one; otherwise just the title is
// remembered.
void CEntryDlg::setUpOwnWindow()
{
    m_windowTitle = CTranslate::t("Edit Item");
    if (QWidget *window = ownWindow()) {
        // Changing the flags of a visible window hides it, so this belongs in the constructor,
        // before anything is shown.
        window->setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        window->setWindowTitle(m_windowTitle);
        window->setMinimumSize(int(800 * m_scale), int(570 * m_scale));
    }
}

// The form has its own window only when its direct parent is a QDialog. Null is an ordinary
// answer, and callers then leave the window alone.
QWidget *CEntryDlg::ownWindow() const
{
    return qobject_cast<QDialog *>(parentWidget());
}

void CEntryDlg::closeOwnWindow()
{
    // In the quick-edit pane the form has no window of its own to close.
    if (QWidget *window = ownWindow())
        window->close();
}

// ---- Layout ----

void CEntryDlg::resizeEvent(QResizeEvent *event)
{
    layoutForm();
    ASProcessResizeEvent(this, event);
}

void CEntryDlg::showEvent(QShowEvent *event)
{
    layoutForm();
    QWidget::showEvent(event);
}

// Places everything by hand from the form's present size. It runs on resize, on show and whenever
// the notice bar changes, so it must give the same result when called twice.
void CEntryDlg::layoutForm()
{
    const int W = width();
    const int H = height();
    const double s = m_scale;

    // Leaves 10 pixels under the button row: at height 570 and scale 1 the buttons start at 540
    // and end at 560.
    const int buttonY = int(H - 10 - 20 * s);
    m_applyButton->move(15, buttonY);
    m_prevButton->move(m_applyButton->x() + m_applyButton->width() + 10, buttonY);
    m_nextButton->move(m_prevButton->x() + m_prevButton->width() + 10, buttonY);
    m_okButton->move(int(W / 2 + 10 * s), buttonY);
    m_cancelButton->move(int(W / 2 - 90 * s), buttonY);

    // Must be set before the lower half of this method, which measures the picture list and the
    // browser by the page stack's size.
    m_pages->setGeometry(10, 5, int(W - 23 - 115 * s), H - 40);

    int rightEdge;
    QSize minimum;
    // A page list that has to scroll gets 15 more units for its scroll bar, and the minimum width
    // grows by the same 15, from 800 to 815.
    if (m_pageList->verticalScrollBar()->maximum() > 0) {
        minimum = QSize(int(815 * s), int(570 * s));
        m_pageList->resize(int(130 * s), int(H - 40 * s));
        m_pageList->move(int(W - 10 - 130 * s), 5);
        rightEdge = W - 28;
    } else {
        minimum = QSize(int(800 * s), int(570 * s));
        m_pageList->resize(int(115 * s), int(H - 40 * s));
        m_pageList->move(int(W - 10 - 115 * s), 5);
        rightEdge = W - 16;
    }
    if (QWidget *window = ownWindow()) {
        // Set only on a real change, so that an ordinary resize does not touch the window's
        // limits.
        if (window->minimumSize() != minimum)
            window->setMinimumSize(minimum);
    }
    // Waits until the form is large enough: a minimum above the present size would make Qt enlarge
    // the form, and so lay it out again from inside its own layout.
    if (minimumSize() != minimum && W >= minimum.width() && H >= minimum.height())
        setMinimumSize(minimum);

    m_editTemplateButton->move(rightEdge - m_editTemplateButton->width() + 1, buttonY);

    const int Wp = m_pages->width();
    const int Hp = m_pages->height();
    const int row = m_pageList->currentRow();
    const int count = m_pageWidgets.size();
    if (m_mainPictures) {
        // The last two pages carry the picture list as a strip along the bottom. With a page
        // height of 530 at scale 1 it starts at 400 and ends at 528. On other pages its place is
        // left to OnChangeTab.
        if (count >= 2 && row >= count - 2 && row < count)
            m_mainPictures->setGeometry(8, int(Hp - 128 * s - 2), Wp - 22, int(128 * s));
        if (m_pictureHint)
            m_pictureHint->move(12, m_mainPictures->y() - m_pictureHint->height() + 2);
    }
    if (m_webBackdrop)
        m_webBackdrop->resize(Wp - 23, int(Hp - 128 * s - 113));
    if (m_webGraphicsView && m_webView) {
        const int Wv = Wp - 22;
        int Hv = int(Hp - 128 * s - 112);
        // The sentences about the page have a line of their own above the
        // browser, said or not, so that the page never moves under the
        // pointer when they come or go; more lines lie over its top.
        int top = 95;
        if (m_webNotice) {
            const int line = webNoticeLine();
            if (!m_webNotice->text().isEmpty()) {
                // At least one line and, unless a line is taller than that, at most half the
                // browser's height, so a long text cannot cover the whole page.
                const int noticeHeight = qMax(line, qMin(m_webNotice->heightForWidth(Wv), Hv / 2));
                m_webNotice->setGeometry(8, top, Wv, noticeHeight);
                m_webNotice->raise();
            }
            top += line;
            Hv -= line;
        }
        m_webGraphicsView->setGeometry(8, top, Wv, Hv);
        // Guards the division by Wv while the form is still too small to show a browser.
        if (Wv > 0 && Hv > 0) {
            // The page is laid out 1066 wide whatever the form's size, then scaled to fit. With Wv
            // = 640 and Hv = 270 the view becomes 1066 by 449 and the factor 0.6, which brings it
            // back to about 640 by 269 on screen.
            m_webView->resize(1066, Hv * 1066 / Wv);
            const double factor = Wv * 0.6 / 640;
            m_webGraphicsView->setTransform(QTransform::fromScale(factor, factor));
            m_webGraphicsView->centerOn(m_webView);
        }
    }
}

// Uses m_webNotice without a test; layoutForm checks it first. The label's margin counts twice,
// above and below the text.
int CEntryDlg::webNoticeLine() const
{
    // What the label takes for one line of its text.
    const QMargins margins = m_webNotice->contentsMargins();
    return m_webNotice->fontMetrics().height() + 2 * m_webNotice->margin() + margins.top() + margins.bottom();
}

// ---- Pages ----

void CEntryDlg::OnChangeTab(QListWidgetItem *, QListWidgetItem *)
{
    // The row is read from the list and not from the arguments; it is -1 when nothing is selected,
    // and the range tests below then skip everything.
    const int row = m_pageList->currentRow();
    const int count = m_pageWidgets.size();
    if (m_mainPictures && row >= 0 && row < count) {
        // The picture list's own page: the page of the field it edits.
        int home = 0;
        // Field pages count from 1 and list rows from 0, so page 3 gives row 2.
        if (m_file && m_file->doc.fields.size() > 2)
            home = m_file->doc.fields.at(2).page - 1;
        // The last two pages cannot be the list's home, as they show it as a strip. With five
        // pages, rows 0 to 2 are allowed and anything else becomes 0.
        if (home < 0 || home >= count - 2)
            home = 0;
        bool moved = false;
        if (row == home) {
            m_mainPictures->setParent(m_pageWidgets.at(row));
            m_mainPictures->setGeometry(m_mainPictureRect);
            moved = true;
        } else if (count >= 2 && row >= count - 2) {
            const double s = m_scale;
            m_mainPictures->setParent(m_pageWidgets.at(row));
            // The same rectangle as in layoutForm, set here too because changing pages does not
            // resize the form.
            m_mainPictures->setGeometry(8, int(m_pages->height() - 128 * s - 2),
                                        m_pages->width() - 22, int(128 * s));
            moved = true;
        }
        if (moved) {
            if (m_pictureHint)
                m_pictureHint->move(12, m_mainPictures->y() - m_pictureHint->height() + 2);
            // setParent hides a widget, so it has to be shown again. On a page that is neither
            // home nor one of the last two, the list stays with its former page and is out of
            // sight with it.
            m_mainPictures->show();
        }
    }
    // Comes last, so that the picture list is already in place when its page appears.
    if (row >= 0 && row < m_pages->count())
        m_pages->setCurrentIndex(row);
    update();
}

// ---- Paint and keys ----

void CEntryDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, kDialog, true);
    // The rest is for editing several items at once: the hint is drawn in the lower left corner,
    // where the Apply button otherwise stands.
    if (!m_severalItems)
        return;
    QFont font = painter.font();
    font.setWeight(87);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(10, height() - 22, CTranslate::t("USE CTRL/CMD+MOUSE CLICK"));
    painter.drawText(10, height() - 8, CTranslate::t("TO RESET FIELD CHANGES"));
    m_applyButton->hide();
    m_prevButton->hide();
    m_nextButton->hide();
    m_editTemplateButton->hide();
}

void CEntryDlg::keyPressEvent(QKeyEvent *event)
{
    // Every key press that reaches the form ends here: the window never sees
    // Escape or Return.
    event->accept();
    const int key = event->key();
    // Control and Return arrive as separate events, so each leaves a flag, and OnOk runs once both
    // are set, in whichever order they were pressed.
    if (key == Qt::Key_Control) {
        m_ctrlFlag = true;
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_returnFlag = true;
    } else if (key == Qt::Key_Escape) {
        OnExit();
        return;
    }
    if (m_ctrlFlag && m_returnFlag)
        OnOk(false);
}

void CEntryDlg::keyReleaseEvent(QKeyEvent *event)
{
    // Any release clears both flags, so Control and Return have to be held down together.
    m_ctrlFlag = false;
    m_returnFlag = false;
    event->accept();
}

// ---- Commands ----

void CEntryDlg::OnApply()
{
    // The argument is all that sets Apply apart: the Ok button and Control with Return pass false.
    OnOk(true);
}

void CEntryDlg::OnOk()
{
    OnOk(false);
}

void CEntryDlg::OnEditTemplate()
{
    // Set before closing, so that whoever looks at the result once the window has closed finds it;
    // the constructor's value is ResultClosed.
    m_result = ResultEditTemplate;
    closeOwnWindow();
}

void CEntryDlg::OnExit()
{
    // Unlike in pageTimeout, the signal stays connected, so a running search ends by way of
    // pageFinished.
    if (m_hiddenPage)
        m_hiddenPage->triggerAction(QWebPage::Stop);
    closeOwnWindow();
}

// Leaves m_result as it stands, so a form that is merely cancelled still reports ResultClosed if
// nothing else has set it.
void CEntryDlg::OnCancel()
{
    closeOwnWindow();
}
