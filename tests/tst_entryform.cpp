// The entry form: construction (placed and skipped fields, fixed pages,
// grid geometry at a text scale, tab order), filling every field type and
// the search phrase, results and buttons, keys, previous/next, the
// quick-edit pane, page switching and resizing, the several-items hints,
// and screenshots of the form.
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include "settings/appsettings.h"
#include "pictures/camwidget.h"
#include "pictures/capturebridge.h"
#include "dialogs/categorymanager.h"
#include "widgets/combobox.h"
#include "collection/constructbasefile.h"
#include "widgets/dateedit.h"
#include "widgets/elistwidget.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "entryformfixture.h"
#include "fakeframesource.h"
#include "fieldeditors/formulawidget.h"
#include "pictures/imagemanager.h"
#include "dialogs/infodlgwin.h"
#include "widgets/lineedit.h"
#include "fieldeditors/locationwidget.h"
#include "widgets/massedit.h"
#include "seams/modaldriver.h"
#include "fieldeditors/ratingwidget.h"
#include "dialogs/slmanager.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "testenv.h"
#include "fieldeditors/textedit.h"
#include "fieldeditors/timeedit.h"
#include "entryform/websearchsites.h"
#include "entryform/wview.h"

namespace {

// The fixture's field indexes are read through this name, as in F::FTitle. One index serves both
// doc.fields and an item's values, so it holds for collections made by buildAllTypes() and not for
// those a test puts together itself.
typedef CEntryFormFixture F;

// The next widget Tab moves to.
QWidget *nextTabStop(QWidget *widget)
{
    // The focus chain is a ring, so the walk ends at the starting widget when nothing else accepts
    // Tab, and that widget is returned. It goes by focus policy alone, not by whether a widget is
    // shown or enabled, which lets it work on a window that was not shown.
    QWidget *next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace
// Each test builds its own collection in a fixture, opens an entry window on it and then reads the
// form's members directly. The usual order is fields and settings first, then the window, then a
// fill with an item, then show, since the window takes its scale from the settings when it is
// constructed. What the tests share is process-wide: the capture source, set once for the whole
// run, and the scripts and system sources that cleanup() puts back after each test.
class TestEntryForm : public QObject
{
    Q_OBJECT
private:
    // Registered by address, so it has to live as long as the source is set. As a member it
    // outlives every test.
    CFakeFrameSource m_camera;

private slots:
    void initTestCase()
    {
        // No real camera is asked for anything.
        setCaptureSource(&m_camera);
    }
    void cleanupTestCase()
    {
        // Takes the fake out again before this object, and m_camera with it, is destroyed.
        setCaptureSource(nullptr);
    }
    void cleanup()
    {
        // A failed QCOMPARE or QVERIFY returns from its test at once, so resets at the end of a
        // test body could be skipped. Qt Test runs cleanup() either way, which keeps one test's
        // script or system sources out of the next.
        CInfoDlgWin::clearScript();
        CSystemSources::reset();
    }

    // ---- Construction ----

    void construction()
    {
        F fx;
        fx.buildAllTypes();
        // Declared after the fixture, so it is destroyed before it. The window is handed the
        // fixture's storage and settings, which must still exist while it closes down.
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);

        QCOMPARE(dlg->m_result, -1);
        QStringList pages;
        // The collection brings two pages and the form appends two of its own. The page list, the
        // stack and m_pageWidgets share one numbering, so row 2 is the web page in all three.
        for (int i = 0; i < dlg->m_pageList->count(); ++i)
            pages << dlg->m_pageList->item(i)->text();
        QCOMPARE(pages, QStringList({"Main", "Details", "Web search", "Manage images"}));
        QCOMPARE(dlg->m_pages->count(), 4);
        QCOMPARE(dlg->m_pageWidgets.size(), 4);
        QCOMPARE(dlg->m_pageList->currentRow(), 0);
        QCOMPARE(dlg->m_pages->currentIndex(), 0);

        QList<int> placed;
        // A skipped field leaves no entry here, so a position in m_fieldWidgets is not a field
        // index. Each entry carries the real one in fieldIndex.
        for (const CEntryDlg::sfwidgets &entry : qAsConst(dlg->m_fieldWidgets)) {
            placed << entry.fieldIndex;
            // Position 0 is the title label and position 1 the editor. Other tests rely on this
            // order when they take widgets.at(1).
            QCOMPARE(entry.widgets.size(), 2);
            QCOMPARE(qobject_cast<QLabel *>(entry.widgets.at(0))->text(),
                     fx.data->doc.fields.at(entry.fieldIndex).title);
        }
        QCOMPARE(placed, QList<int>({F::FTitle, F::FImages, F::FNumber, F::FInteger, F::FDate, F::FNotes,
                                     F::FCategory, F::FFixed, F::FTags, F::FRating, F::FAuthors,
                                     F::FFormula, F::FLocation, F::FTime, F::FId, F::FOnWeb,
                                     F::FOnCamera}));
        // Page 0, a negative page, a page past the end, types 5 and 12: nothing.
        for (int j : {int(F::FThumb), int(F::FNone5), int(F::FReserved12), int(F::FUnplaced),
                      int(F::FBeyond), int(F::FNegative)})
            QVERIFY2(!dlg->editorOf(j), qPrintable(QString::number(j)));

        // One editor class per type.
        QVERIFY(editor<CLineEdit>(dlg, F::FTitle));
        QVERIFY(editor<CLineEdit>(dlg, F::FNumber));
        QVERIFY(editor<CLineEdit>(dlg, F::FInteger));
        QVERIFY(editor<CDateEdit>(dlg, F::FDate));
        QVERIFY(editor<CTextEdit>(dlg, F::FNotes));
        QVERIFY(editor<CImageManager>(dlg, F::FImages));
        QVERIFY(editor<CComboBox>(dlg, F::FCategory));
        QVERIFY(editor<CComboBox>(dlg, F::FFixed));
        QVERIFY(editor<CCategoryManager>(dlg, F::FTags));
        QVERIFY(editor<CRatingWidget>(dlg, F::FRating));
        QVERIFY(editor<CSLManager>(dlg, F::FAuthors));
        QVERIFY(editor<CFormulaWidget>(dlg, F::FFormula));
        QVERIFY(editor<CLocationWidget>(dlg, F::FLocation));
        QVERIFY(editor<CTimeEdit>(dlg, F::FTime));

        QCOMPARE(editor<CLineEdit>(dlg, F::FTitle)->maxLength(), 2000);
        // Both fields use CComboBox, so the class checks above cannot tell them apart. The
        // read-only line is what keeps a user from typing a value of their own into the fixed one.
        QVERIFY(!editor<CComboBox>(dlg, F::FCategory)->m_line->isReadOnly());
        QVERIFY(editor<CComboBox>(dlg, F::FFixed)->m_line->isReadOnly());
        QCOMPARE(editor<CDateEdit>(dlg, F::FDate)->displayFormat(), QStringLiteral("MM/DD/YYYY"));
        QCOMPARE(editor<CTimeEdit>(dlg, F::FTime)->displayFormat(), QStringLiteral("HH:mm"));
        QVERIFY(editor<CRatingWidget>(dlg, F::FRating)->m_editable);
        QCOMPARE(editor<CImageManager>(dlg, F::FImages)->maxImages, 50);
        QCOMPARE(editor<CSLManager>(dlg, F::FAuthors)->m_maxCount, 16);
        QCOMPARE(editor<CImageManager>(dlg, F::FImages)->collection, fx.data);

        // Pages one and two past the collection's pages are the web and camera pages.
        QCOMPARE(dlg->editorOf(F::FNotes)->parentWidget(), dlg->m_pageWidgets.at(1));
        QCOMPARE(dlg->editorOf(F::FOnWeb)->parentWidget(), dlg->m_pageWidgets.at(2));
        QCOMPARE(dlg->editorOf(F::FOnCamera)->parentWidget(), dlg->m_pageWidgets.at(3));
        QCOMPARE(dlg->m_webEdits.size(), 2);
        QCOMPARE(dlg->m_webEdits.at(0)->parentWidget(), dlg->m_pageWidgets.at(2));
        // The camera widget comes with its page's first showing (below).
        QVERIFY(!dlg->m_camWidget);
        // The window has not been shown, so isVisible() would be false for every button.
        // isHidden() tells whether a button itself was hidden, which is what is asked here.
        QVERIFY(dlg->m_delcampeButton->isHidden());
        QVERIFY(dlg->m_colnectButton->isHidden());
        QVERIFY(!dlg->m_eBayButton->isHidden());

        // The Image List of the third field is the main picture list.
        QCOMPARE(dlg->m_mainPictures, editor<CImageManager>(dlg, F::FImages));
        // This rectangle is the list's place on its own page. The list is moved to other pages
        // later and needs it to come back; see pageSwitchMovesPictureList().
        QCOMPARE(dlg->m_mainPictureRect, dlg->m_mainPictures->geometry());

        // The form's buttons are kept from taking Return.
        for (QPushButton *button : {dlg->m_applyButton, dlg->m_prevButton, dlg->m_nextButton, dlg->m_okButton,
                                    dlg->m_cancelButton, dlg->m_editTemplateButton, dlg->m_eBayButton,
                                    dlg->m_amazonButton, dlg->m_openUrlButton, dlg->m_backButton,
                                    dlg->m_captureButton})
            QVERIFY(!button->isDefault() && !button->autoDefault());
    }

    // The camera page's widget is made when the page is first shown, placed
    // as it was when the form made it with the page: at the page's top
    // left, below the page's other widgets, and its controls first on the
    // page in the focus order (before the field placed on the page), right
    // after the web page's last one.
    void cameraWidgetWithItsPage()
    {
        F fx;
        fx.buildAllTypes();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        // Showing the window with page 0 in front must not make the camera widget, and neither
        // must the web page next to it. Just the camera page's own row does.
        win.show();
        QVERIFY(!dlg->m_camWidget);
        dlg->m_pageList->setCurrentRow(2);
        QVERIFY(!dlg->m_camWidget);
        dlg->m_pageList->setCurrentRow(3);
        CCamWidget *camera = dlg->m_camWidget;
        QVERIFY(camera);
        QWidget *page = dlg->m_pageWidgets.at(3);
        QCOMPARE(camera->parentWidget(), page);
        QCOMPARE(camera->geometry(), QRect(0, 0, 600, 300));
        QVERIFY(camera->isVisible());
        // Sibling widgets are stacked in the order of the parent's child list, so being first
        // there means lying underneath. A widget simply created late would be last and would cover
        // the field placed on this page.
        QCOMPARE(page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).first(),
                 static_cast<QWidget *>(camera));
        QVERIFY(page->isAncestorOf(dlg->editorOf(F::FOnCamera)));

        // The focus order through the camera page.
        QList<QWidget *> order;
        // Ends up as the last focusable widget met before the camera page begins. It stops
        // changing as soon as order has an entry.
        QWidget *before = nullptr;
        // One full round of the focus ring, starting at the window. Labels and plain containers
        // are part of the ring too, so widgets with no focus policy are passed over.
        for (QWidget *w = win.nextInFocusChain(); w != &win; w = w->nextInFocusChain()) {
            if (w->focusPolicy() == Qt::NoFocus)
                continue;
            if (page->isAncestorOf(w))
                order << w;
            else if (order.isEmpty())
                before = w;
        }
        QVERIFY(before && dlg->m_pageWidgets.at(2)->isAncestorOf(before));
        const QList<QWidget *> controls = {camera->onButton, camera->offButton, camera->captureButton,
                                           camera->cameraList};
        QCOMPARE(order.mid(0, 4), controls);
        // Anything above 3 lies behind the four controls. A field missing from the ring gives -1
        // and fails here as well.
        QVERIFY(order.indexOf(dlg->editorOf(F::FOnCamera)) > 3);

        // Once: another page and back keep it.
        dlg->m_pageList->setCurrentRow(0);
        dlg->m_pageList->setCurrentRow(3);
        QCOMPARE(dlg->m_camWidget, camera);
    }

    void noPagesNoForm()
    {
        F fx;
        // The field asks for page 1 of a collection that has no pages.
        fx.addField(QStringLiteral("title"), CDataFile::DT_STRING, 1);
        fx.finish();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        // The count is 0 and not 2: without a page of the collection the form leaves out its web
        // and camera pages too.
        QCOMPARE(dlg->m_pageList->count(), 0);
        QCOMPARE(dlg->m_pages->count(), 0);
        QVERIFY(dlg->m_fieldWidgets.isEmpty());
        QVERIFY(!dlg->m_camWidget);
        QCOMPARE(dlg->m_result, -1);
        // A fill stores the item but touches nothing; a save writes nothing.
        CDataFile::slinedata *item = fx.addItem();
        *item->values[0].text() = QStringLiteral("kept");
        // With no editors the text would stay the same even if a save did run, so the stamp is
        // what shows that nothing was written.
        const QDateTime stamp = item->stamp;
        // After the collection and the item, the fourth argument is kept as m_itemIndex, the fifth
        // is true when the form stands for several items, and the last is false when the form is
        // filled for the item pane instead of its window.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        dlg->OnOk(true);
        QCOMPARE(*item->values[0].text(), QStringLiteral("kept"));
        QCOMPARE(item->stamp, stamp);
    }

    void noMainPictureList()
    {
        F fx;
        fx.addPage(QStringLiteral("Main"));
        fx.addField(QStringLiteral("title"), CDataFile::DT_STRING, 1);
        // The main picture list is chosen by position. This Image List is the second field and the
        // third is a String, so the form ends up without one.
        fx.addField(QStringLiteral("images"), CDataFile::DT_IMAGELIST, 1);
        fx.addField(QStringLiteral("third"), CDataFile::DT_STRING, 1, QPoint(1, 9));
        fx.finish();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        QVERIFY(!dlg->m_mainPictures);
    }

    void ctrlFlagAndIcon()
    {
        F fx;
        fx.addPage(QStringLiteral("Main"));
        const int title = fx.addField(QStringLiteral("title"), CDataFile::DT_STRING, 1);
        const int icon = fx.addField(QStringLiteral("icon"), CDataFile::DT_ICON, 1, QPoint(1, 9), QSize(10, 10));
        const int images = fx.addField(QStringLiteral("images"), CDataFile::DT_IMAGELIST, 1, QPoint(20, 9));
        fx.finish();
        const idNameImg picture = fx.storePicture(Qt::red);
        CDataFile::slinedata *item = fx.addItem();
        item->values[icon].icon()->pictureId = picture.id;
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);

        // Every marking editor shares the form's Ctrl flag; picture lists have none.
        QCOMPARE(editor<CLineEdit>(dlg, title)->m_ctrlFlag, &dlg->m_ctrlFlag);
        QCOMPARE(editor<CLineEdit>(dlg, title)->m_owner, dlg->editorOf(title));
        CImageManager *iconEditor = editor<CImageManager>(dlg, icon);
        // Marking editors hold a pointer to the form's flag instead of a copy, so one key press
        // reaches all of them. For picture lists that pointer stays null.
        QVERIFY(!iconEditor->ctrlFlag);
        QVERIFY(!editor<CImageManager>(dlg, images)->ctrlFlag);
        // An Icon is edited with the same class as an Image List, held to a single picture, and
        // new pictures are fitted into a box of 64 by 64.
        QCOMPARE(iconEditor->maxImages, 1);
        QVERIFY(iconEditor->fitNewPictures);
        QCOMPARE(iconEditor->newPictureBox, QSize(64, 64));

        dlg->updateLayout(fx.data, item, false, 0, false, true);
        QCOMPARE(iconEditor->pictureRefs.size(), 1);
        // The item's icon was given nothing but an id, so the reference takes that id as its name:
        // id 7 would be named "7".
        QCOMPARE(iconEditor->pictureRefs.first().name, QString::number(picture.id));
        // An emptied editor is saved as id 0, and id 0 fills as an empty editor, so "no picture"
        // survives a save followed by a fill.
        iconEditor->clearAll();
        dlg->OnOk(true);
        QCOMPARE(item->values[icon].icon()->pictureId, 0);
        // An Icon of id 0 leaves the editor empty.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        QVERIFY(iconEditor->pictureRefs.isEmpty());

        // Control held in the form sets the flag; any release clears it.
        QTest::keyPress(dlg, Qt::Key_Control);
        QVERIFY(dlg->m_ctrlFlag);
        QTest::keyRelease(dlg, Qt::Key_A);
        QVERIFY(!dlg->m_ctrlFlag);
    }

    void ratingColour()
    {
        F fx;
        fx.addPage(QStringLiteral("Main"));
        fx.addField(QStringLiteral("plain"), CDataFile::DT_RATING, 1);
        const int red = fx.addField(QStringLiteral("red"), CDataFile::DT_RATING, 1, QPoint(1, 9));
        // The property alone decides. Without "Edit/Color" the stars are the fixed green; with it
        // the text is read as a colour, so #ff0000 becomes 255, 0, 0.
        fx.data->doc.fields[red].props.insert(QStringLiteral("Edit/Color"), QStringLiteral("#ff0000"));
        fx.finish();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        QVERIFY(editor<CRatingWidget>(dlg, 0)->m_fixedGreen);
        QVERIFY(!editor<CRatingWidget>(dlg, red)->m_fixedGreen);
        QCOMPARE(editor<CRatingWidget>(dlg, red)->m_starColor, QColor(255, 0, 0));
    }

    void geometryAtTextScale()
    {
        F fx;
        fx.addPage(QStringLiteral("Main"));
        const int f = fx.addField(QStringLiteral("a"), CDataFile::DT_STRING, 1);
        // Positions and sizes are packed in cells of 8 pixels at scale 1: the low byte is the
        // column or width, the byte above it the row or height. Index 0 describes the label and
        // index 1 the editor.
        CDataFile::sdtype &field = fx.data->doc.fields[f];
        // Bits above bit 15 change nothing.
        field.cellPos[0] = (10 << 8 | 5) | 0x7F0000;
        field.cellSize[0] = (2 << 8 | 8) | 0x10000;
        field.cellPos[1] = 6 << 8 | 20;
        field.cellSize[1] = 3 << 8 | 30;
        fx.finish();
        // Has to be set before the window is constructed, because m_scale is already worked out
        // when the constructor returns.
        fx.settings->textScale = 1.5;

        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = win.m_dlg;
        // The scale is lowered until 570 x scale fits the screen less 100 pixels.
        const int height = QGuiApplication::primaryScreen()->geometry().height();
        // On a screen 1080 high, 570 x 1.5 = 855 is within 980 and the scale stays 1.5. On one 768
        // high, 855 is more than 668, so it drops to 668 / 570, about 1.17.
        const double fitted = 570 * 1.5 > height - 100 ? (height - 100) / 570.0 : 1.5;
        QCOMPARE(dlg->m_scale, fitted);
        // At the full 1.5 this is 1200 by 855.
        QCOMPARE(win.minimumSize(), QSize(int(800 * fitted), int(570 * fitted)));

        // Forced back to 1.5 so that the pixel values below do not depend on the screen the test
        // runs on. Given the collection alone, updateLayout() lays out the widgets without filling
        // in an item.
        dlg->m_scale = 1.5;
        dlg->updateLayout(fx.data);
        const CEntryDlg::sfwidgets &entry = dlg->m_fieldWidgets.first();
        // One cell is 8 x 1.5 = 12 pixels. Column 5 and row 10 give 60 and 120; 8 cells by 2 give
        // 96 by 24.
        QCOMPARE(entry.widgets.at(0)->geometry(), QRect(60, 120, 96, 24));
        // Column 20 and row 6 give 240 and 72; 30 cells by 3 give 360 by 36.
        QCOMPARE(entry.widgets.at(1)->geometry(), QRect(240, 72, 360, 36));
        // Page icons and the page list font follow the scale.
        QCOMPARE(dlg->m_pageList->item(0)->font().pixelSize(), 18);
    }

    void tabOrder()
    {
        F fx;
        fx.addPage(QStringLiteral("Main"));
        // Pixel positions (200, 16), (8, 24) and (8, 32): the first two share
        // the band from 16 to 31, so x decides.
        const int a = fx.addField(QStringLiteral("a"), CDataFile::DT_STRING, 1, QPoint(25, 2));
        const int b = fx.addField(QStringLiteral("b"), CDataFile::DT_STRING, 1, QPoint(1, 3));
        const int c = fx.addField(QStringLiteral("c"), CDataFile::DT_STRING, 1, QPoint(1, 4));
        fx.finish();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = win.m_dlg;
        // At scale 1 a cell is exactly 8 pixels, so the bands come out as described above whatever
        // scale the screen would have allowed.
        dlg->m_scale = 1.0;
        dlg->updateLayout(fx.data);
        QWidget *wa = dlg->editorOf(a);
        QWidget *wb = dlg->editorOf(b);
        QWidget *wc = dlg->editorOf(c);
        QCOMPARE(wa->pos(), QPoint(200, 16));
        // Sorting by y alone would put a (y 16) before b (y 24). Within their shared band b wins
        // with x 8 against 200, and c follows from the next band.
        QCOMPARE(nextTabStop(wb), wa);
        QCOMPARE(nextTabStop(wa), wc);
        // The form gives the focus to the first field in tab order, not to the first one in the
        // collection. focusWidget() reports this even while the window is not shown.
        QCOMPARE(win.focusWidget(), wb);
    }

    // ---- Filling ----

    // A Number field shows the shortest text that reads back as the same
    // number, so that saving the form writes back what the item holds.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -2.0 << "-2";
        // Fixed notation with six decimals would show 0.000000 here, and a save would then replace
        // the number with 0.
        QTest::newRow("tiny") << 1e-7 << "1e-07";
        QTest::newRow("tiny negative") << -1e-7 << "-1e-07";
        QTest::newRow("12.5") << 12.5 << "12.5";
        QTest::newRow("100") << 100.0 << "100";
        // Rounded to six significant digits this would read "1" and the rest would be lost on
        // saving.
        QTest::newRow("seven decimals") << 1.0000005 << "1.0000005";
        // Sixteen digits are needed here before the text reads back as the same double.
        QTest::newRow("a third") << 1.0 / 3.0 << "0.3333333333333333";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        *item->values[F::FNumber].number() = value;
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        // Asking for the base class works as well, since CLineEdit is a QLineEdit.
        QLineEdit *field = editor<QLineEdit>(dlg, F::FNumber);
        QVERIFY(field);
        QCOMPARE(field->text(), text);
        QCOMPARE(field->text().toDouble(), value);
        // Saving the form writes back the very number the item held.
        dlg->OnOk(true);
        QCOMPARE(*item->values[F::FNumber].number(), value);
    }

    void fillShowsEveryType()
    {
        F fx;
        fx.buildAllTypes();
        // A start page on the local machine keeps the test off the network. The second web line
        // shows this address further down.
        CWebSearchSites::setAddress(fx.settings, CWebSearchSites::StartPage,
                                    QStringLiteral("http://127.0.0.1:9/start"));
        // Ann Lee is on the collection's person list while Bo Ek exists only in the item. The
        // authors editor must list both but offer just the first for choosing.
        fx.data->addPerson(QStringLiteral("Ann Lee"));
        const idNameImg a = fx.storePicture(Qt::red, QStringLiteral("a"));
        const idNameImg b = fx.storePicture(Qt::blue, QStringLiteral("b"));
        // Delta is on another item and not in the value list, so seeing it offered proves that the
        // items' values are gathered too.
        CDataFile::slinedata *other = fx.addItem();
        *other->values[F::FCategory].text() = QStringLiteral("Delta");
        // At 128 characters this is one over the limit, so it must not be offered.
        CDataFile::slinedata *longer = fx.addItem();
        *longer->values[F::FCategory].text() = QString(128, QLatin1Char('z'));
        CDataFile::slinedata *item = fx.addItem();
        QVector<CFieldValue> &v = item->values;
        *v[F::FTitle].text() = QStringLiteral("Coins of Rome");
        *v[F::FId].text() = QStringLiteral("R-1");
        // The empty reference sits between two real ones, so the fill has to pass over it and
        // carry on: b moves up to position 1 instead of being lost.
        v[F::FImages].imageList()->images = {a, idNameImg(0, QStringLiteral("zero")), b};
        *v[F::FNumber].number() = 12.5;
        *v[F::FInteger].integer() = 42;
        *v[F::FDate].integer() = 2015 << 16;
        *v[F::FNotes].text() = QStringLiteral("line 1\nline 2");
        *v[F::FCategory].text() = QStringLiteral("Gamma");
        *v[F::FFixed].text() = QStringLiteral("Two");
        // Deliberately out of order; the editor keeps its checked rows sorted, as 0 then 2.
        v[F::FTags].categorySet()->indexes = {2, 0};
        *v[F::FRating].integer() = 4;
        v[F::FAuthors].stringList()->names = QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Bo Ek")};
        v[F::FFormula].formula()->formula = QStringLiteral("f_num*3");
        // This is three times the 12.5 of the Number field, so the result line reads 37.5 whether
        // the number is taken from the item or worked out again.
        v[F::FFormula].formula()->number = 37.5;
        v[F::FLocation].location()->latitude = 51.5073509;
        v[F::FLocation].location()->longitude = -0.1277583;
        *v[F::FTime].integer() = 13 << 16 | 45 << 8 | 10;
        // Raised here so that the check after the fill shows updateLayout() clearing it.
        fx.data->doc.refreshAll = true;

        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        // Index 2 is where this item really stands, after the two added before it.
        dlg->updateLayout(fx.data, item, false, 2, false, true);

        QCOMPARE(dlg->m_item, item);
        QCOMPARE(dlg->m_itemIndex, 2);
        QVERIFY(!fx.data->doc.refreshAll);
        // The first web line holds the search phrase, made of the title and the id, and the second
        // holds the address.
        QCOMPARE(qobject_cast<QLineEdit *>(dlg->m_webEdits.at(0))->text(), QStringLiteral("Coins of Rome R-1"));
        QCOMPARE(qobject_cast<QLineEdit *>(dlg->m_webEdits.at(1))->text(), QStringLiteral("http://127.0.0.1:9/start"));

        QCOMPARE(editor<QLineEdit>(dlg, F::FTitle)->text(), QStringLiteral("Coins of Rome"));
        QCOMPARE(editor<QLineEdit>(dlg, F::FNumber)->text(), QStringLiteral("12.5"));
        QCOMPARE(editor<QLineEdit>(dlg, F::FInteger)->text(), QStringLiteral("42"));
        CDateEdit *date = editor<CDateEdit>(dlg, F::FDate);
        QCOMPARE(date->date().year(), 2015);
        // The date was stored as 2015 << 16: the year is above bit 15 and everything below is
        // zero. A zero month or day is shown as unknown, not as January or the first.
        QVERIFY(!date->yearUnknown && date->monthUnknown && date->dayUnknown);
        QVERIFY(!date->offerCurrentDate);
        QCOMPARE(editor<CTextEdit>(dlg, F::FNotes)->toPlainText(), QStringLiteral("line 1\nline 2"));

        CImageManager *images = editor<CImageManager>(dlg, F::FImages);
        QCOMPARE(images->pictureRefs.size(), 2); // the id 0 reference is skipped
        QCOMPARE(images->pictureRefs.at(0).id, a.id);
        QCOMPARE(images->pictureRefs.at(1).id, b.id);
        QCOMPARE(images->listWidget->currentRow(), 0);
        QVERIFY(images->isEnabled());

        CComboBox *category = editor<CComboBox>(dlg, F::FCategory);
        QCOMPARE(category->currentText(), QStringLiteral("Gamma"));
        QStringList offered;
        for (int i = 0; i < category->count(); ++i)
            offered << category->itemText(i);
        // The value list and the items' values of 1 to 127 characters, sorted.
        QCOMPARE(offered, QStringList({"Alpha", "Beta", "Delta", "Gamma"}));
        QCOMPARE(editor<CComboBox>(dlg, F::FFixed)->currentText(), QStringLiteral("Two"));
        QCOMPARE(editor<CComboBox>(dlg, F::FFixed)->count(), 3);

        CCategoryManager *tags = editor<CCategoryManager>(dlg, F::FTags);
        QCOMPARE(tags->m_item, item);
        // Called first so that m_checked is read from a list built for this item.
        tags->updateCatList();
        QCOMPARE(tags->m_checked, QList<int>({0, 2}));
        QCOMPARE(editor<CRatingWidget>(dlg, F::FRating)->m_starCount, 4);

        CSLManager *authors = editor<CSLManager>(dlg, F::FAuthors);
        QCOMPARE(authors->m_list->count(), 2);
        QCOMPARE(authors->m_list->item(1)->text(), QStringLiteral("Bo Ek"));
        QCOMPARE(authors->m_list->currentRow(), 0);
        QCOMPARE(authors->m_combo->count(), 1);
        // The combo box puts the family name first, while the item's own list shows names in the
        // order they are stored. Its text stays empty, so no person is chosen beforehand.
        QCOMPARE(authors->m_combo->itemText(0), QStringLiteral("Lee, Ann"));
        QCOMPARE(authors->m_combo->currentText(), QString());

        CFormulaWidget *formula = editor<CFormulaWidget>(dlg, F::FFormula);
        QCOMPARE(formula->m_formula, QStringLiteral("f_num*3"));
        QCOMPARE(formula->m_resultLine->text(), QStringLiteral("37.5"));
        CLocationWidget *location = editor<CLocationWidget>(dlg, F::FLocation);
        QCOMPARE(location->latitude(), 51.5073509);
        QCOMPARE(location->longitude(), -0.1277583);
        // Hour, minute and second take a byte each from bit 16 down: 13 << 16 | 45 << 8 | 10 is
        // 13:45:10. The display format is HH:mm, yet the seconds are kept in the editor.
        QCOMPARE(editor<CTimeEdit>(dlg, F::FTime)->time(), QTime(13, 45, 10));

        // Filling sets the editors from code, and that must not count as editing. Every mark still
        // reads "false" afterwards and isChanged() stays false until a user touches something.
        for (const CEntryDlg::sfwidgets &entry : qAsConst(dlg->m_fieldWidgets))
            QCOMPARE(massEditValue(entry.widgets.at(1)), QStringLiteral("false"));
        QVERIFY(!dlg->isChanged());
        QVERIFY(!dlg->m_pageList->item(2)->isHidden());
    }

    void searchPhrase_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("idType");
        QTest::addColumn<QString>("phrase");
        // The two parts are joined by one space, and only when both are there. The next two rows
        // would show a stray space at the end or the start otherwise.
        QTest::newRow("title and id") << "Sol" << "42-A" << int(CDataFile::DT_STRING) << "Sol 42-A";
        QTest::newRow("title only") << "Sol" << "" << int(CDataFile::DT_STRING) << "Sol";
        QTest::newRow("id only") << "" << "42-A" << int(CDataFile::DT_STRING) << "42-A";
        // For this row the test stores "Cat" in the id field. The phrase must leave it out because
        // the field is a Category, even though it holds text.
        QTest::newRow("id not a String") << "Sol" << "" << int(CDataFile::DT_CATEGORY) << "Sol";
        QTest::newRow("neither") << "" << "" << int(CDataFile::DT_STRING) << "";
    }
    void searchPhrase()
    {
        QFETCH(QString, title);
        QFETCH(QString, id);
        QFETCH(int, idType);
        QFETCH(QString, phrase);
        F fx;
        fx.addPage(QStringLiteral("Main"));
        fx.addField(QStringLiteral("title"), CDataFile::DT_STRING, 1);
        fx.addField(QStringLiteral("id"), idType, 1, QPoint(1, 9));
        fx.finish();
        CDataFile::slinedata *item = fx.addItem();
        *item->values[0].text() = title;
        *item->values[1].text() = idType == CDataFile::DT_STRING ? id : QStringLiteral("Cat");
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        QCOMPARE(qobject_cast<QLineEdit *>(dlg->m_webEdits.at(0))->text(), phrase);
    }

    // ---- Saving ----

    void results()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        QCOMPARE(win.windowTitle(), QStringLiteral("Edit Item"));
        QVERIFY(win.windowFlags() & Qt::WindowMaximizeButtonHint);

        // Apply then Cancel: 0.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        win.show();
        // Apply saves and keeps the window open. The 0 checked below comes from this save and not
        // from the closing.
        dlg->m_applyButton->click();
        QVERIFY(win.isVisible());
        // Cancel closes without undoing the earlier Apply, so the result stays 0 and still tells
        // that the item was written. Because closing also drops the item, every round below fills
        // the form again before it shows the window.
        dlg->m_cancelButton->click();
        QVERIFY(!win.isVisible());
        QCOMPARE(dlg->m_result, 0);
        QVERIFY(!dlg->m_item); // the close forgets the item

        // Every show starts at -1; Cancel alone stays there.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        // An old result is planted here, so the -1 that follows can only come from showing the
        // window.
        dlg->m_result = 0;
        win.show();
        QCOMPARE(dlg->m_result, -1);
        dlg->m_cancelButton->click();
        QCOMPARE(dlg->m_result, -1);

        // The close button: -1 unless a save happened since the show.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        win.show();
        win.close();
        QCOMPARE(dlg->m_result, -1);

        // Edit Template: 10.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        win.show();
        dlg->m_editTemplateButton->click();
        QVERIFY(!win.isVisible());
        QCOMPARE(dlg->m_result, 10);

        // A real modal run: Apply, then Cancel.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        // Typed before the window is shown: showing must not fill the form again, or Apply would
        // save the old title.
        editor<QLineEdit>(dlg, F::FTitle)->setText(QStringLiteral("Follis"));
        // exec() blocks until the window closes, so the clicks are queued with their button and
        // window titles and started beforehand.
        CModalDriver driver;
        driver.click(QStringLiteral("Apply"), QStringLiteral("Edit Item"))
            .click(QStringLiteral("Cancel"), QStringLiteral("Edit Item"));
        driver.start();
        win.exec();
        // Driver errors are checked before the result, so that a click that went wrong is reported
        // as such and not just as an unexpected value.
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QCOMPARE(dlg->m_result, 0);
        QCOMPARE(*item->values[F::FTitle].text(), QStringLiteral("Follis"));
    }

    void keyboard()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        QLineEdit *title = editor<QLineEdit>(dlg, F::FTitle);
        title->setText(QStringLiteral("Typed"));

        // Return alone does nothing.
        QTest::keyClick(title, Qt::Key_Return);
        QVERIFY(win.isVisible());
        QCOMPARE(dlg->m_result, -1);
        // Control released before Return: nothing either.
        QTest::keyPress(title, Qt::Key_Control);
        // The key goes to the title editor, yet it is the form's flag that changes.
        QVERIFY(dlg->m_ctrlFlag);
        QTest::keyRelease(title, Qt::Key_Control);
        QVERIFY(!dlg->m_ctrlFlag);
        QTest::keyClick(title, Qt::Key_Return);
        QVERIFY(win.isVisible());
        // "Typed" is in the editor by now but not in the item, so neither of the two Return
        // presses saved.
        QCOMPARE(*item->values[F::FTitle].text(), QString(""));

        // Control + Return saves and closes.
        QTest::keyClick(title, Qt::Key_Return, Qt::ControlModifier);
        // QTest sends Control as a key press of its own ahead of Return, so the form sees the same
        // sequence as from a real keyboard.
        QVERIFY(!win.isVisible());
        QCOMPARE(dlg->m_result, 0);
        QCOMPARE(*item->values[F::FTitle].text(), QStringLiteral("Typed"));

        // Escape leaves without saving; also from a Text editor.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        // The pointer from the start of the test is still good: filling an item of the same
        // collection reuses the editors instead of making new ones.
        title->setText(QStringLiteral("Dropped"));
        QTest::keyClick(title, Qt::Key_Escape);
        QVERIFY(!win.isVisible());
        QCOMPARE(dlg->m_result, -1);
        QCOMPARE(*item->values[F::FTitle].text(), QStringLiteral("Typed"));

        // Control + Enter from the keypad inside the Text editor saves too.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        CTextEdit *notes = editor<CTextEdit>(dlg, F::FNotes);
        notes->setPlainText(QStringLiteral("note"));
        // Key_Enter is a different key from Key_Return, and in a multi-line editor either would
        // normally start a new line. The saved text is exactly "note", so the key was taken as a
        // command and added no line break.
        QTest::keyClick(notes, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QVERIFY(!win.isVisible());
        QCOMPARE(*item->values[F::FNotes].text(), QStringLiteral("note"));
    }

    void previousNextDoNotSave()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        // The buttons only announce the wish to move. Choosing and filling the neighbouring item
        // is left to whoever is connected to these signals.
        QSignalSpy left(dlg, &CEntryDlg::moveLeft);
        QSignalSpy right(dlg, &CEntryDlg::moveRight);
        editor<QLineEdit>(dlg, F::FTitle)->setText(QStringLiteral("unsaved"));
        // One click back and two forward: the unequal counts would give away swapped signals.
        dlg->m_prevButton->click();
        dlg->m_nextButton->click();
        dlg->m_nextButton->click();
        QCOMPARE(left.count(), 1);
        QCOMPARE(right.count(), 2);
        QCOMPARE(*item->values[F::FTitle].text(), QString(""));
        QCOMPARE(dlg->m_result, -1);
    }

    void pageSwitchMovesPictureList()
    {
        F fx;
        fx.buildAllTypes();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        dlg->updateLayout(fx.data, fx.addItem(), false, 0, false, true);
        win.resize(1000, 700);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        CImageManager *pictures = dlg->m_mainPictures;
        // Copied before any page switch, so the last check compares with the place the list had at
        // the start.
        const QRect home = dlg->m_mainPictureRect;
        QCOMPARE(pictures->parentWidget(), dlg->m_pageWidgets.at(0));

        const double s = dlg->m_scale;
        const int Wp = dlg->m_pages->width();
        const int Hp = dlg->m_pages->height();
        // A strip along the bottom of the page, 128 pixels high at scale 1. For a page 660 high it
        // starts at 660 - 128 - 2 = 530 and ends 2 pixels above the page's edge.
        const QRect bottom(8, int(Hp - 128 * s - 2), Wp - 22, int(128 * s));
        dlg->m_pageList->setCurrentRow(2);
        QCOMPARE(dlg->m_pages->currentIndex(), 2);
        QCOMPARE(pictures->parentWidget(), dlg->m_pageWidgets.at(2));
        QCOMPARE(pictures->geometry(), bottom);
        // Qt hides a widget when its parent changes, so the form has to show the list again after
        // every move. The return to page 0 is checked in the same way.
        QVERIFY(pictures->isVisible());
        // The hint's lower edge reaches 2 pixels into the top of the list.
        QCOMPARE(dlg->m_pictureHint->y(), pictures->y() - dlg->m_pictureHint->height() + 2);

        // Another collection page leaves it where it is.
        dlg->m_pageList->setCurrentRow(1);
        QCOMPARE(pictures->parentWidget(), dlg->m_pageWidgets.at(2));
        dlg->m_pageList->setCurrentRow(3);
        QCOMPARE(pictures->parentWidget(), dlg->m_pageWidgets.at(3));
        dlg->m_pageList->setCurrentRow(0);
        QCOMPARE(pictures->parentWidget(), dlg->m_pageWidgets.at(0));
        QCOMPARE(pictures->geometry(), home);
        QVERIFY(pictures->isVisible());
    }

    void layoutOnResize()
    {
        F fx;
        fx.buildAllTypes();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        dlg->updateLayout(fx.data, fx.addItem(), false, 0, false, true);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        // The odd width makes the rounding visible in the positions computed below.
        win.resize(1001, 700);
        QCoreApplication::processEvents();
        QCOMPARE(dlg->size(), QSize(1001, 700));
        QCOMPARE(win.m_size, QSize(1001, 700));
        const double s = dlg->m_scale;
        // 670 at scale 1. The whole product is cut to an integer once, and the form has to round
        // in the same way to match at other scales.
        const int y = int(700 - 10 - 20 * s);
        QCOMPARE(dlg->m_applyButton->pos(), QPoint(15, y));
        QCOMPARE(dlg->m_prevButton->x(), 15 + int(80 * s) + 10);
        // 1001 / 2 is integer division and gives 500. At scale 1 OK therefore starts at 510 and,
        // on the next line, Cancel at 410.
        QCOMPARE(dlg->m_okButton->pos(), QPoint(int(1001 / 2 + 10 * s), y));
        QCOMPARE(dlg->m_cancelButton->pos(), QPoint(int(1001 / 2 - 90 * s), y));
        // 1001 - 23 - 115 = 863 wide at scale 1, so the pages end at x 873 and the page list
        // starts at 876, leaving a gap of 3 pixels.
        QCOMPARE(dlg->m_pages->geometry(), QRect(10, 5, int(1001 - 23 - 115 * s), 660));
        QCOMPARE(dlg->m_pageList->geometry(),
                 QRect(int(1001 - 10 - 115 * s), 5, int(115 * s), int(700 - 40 * s)));
        // The + 1 places the button's last pixel column, not the one after it, at 1001 - 16 = 985.
        QCOMPARE(dlg->m_editTemplateButton->x(), 1001 - 16 - dlg->m_editTemplateButton->width() + 1);
        const int Wv = dlg->m_pages->width() - 22;
        // A line above the browser is kept for the sentences about its page.
        const int line = dlg->webNoticeLine();
        QVERIFY(line >= dlg->m_webNotice->fontMetrics().height());
        // What remains once the picture strip, the controls and the notice line are taken off. At
        // scale 1 that is 660 - 128 - 112 = 420, less the notice line.
        const int Hv = int(dlg->m_pages->height() - 128 * s - 112) - line;
        QCOMPARE(dlg->m_webGraphicsView->geometry(), QRect(8, 95 + line, Wv, Hv));
        // The page is laid out 1066 wide whatever the view's width, with a height of the same
        // proportion so that it fills the view when scaled. With a view of 841 by 400 the height
        // is 400 x 1066 / 841 = 507.
        QCOMPARE(dlg->m_webView->size().toSize(), QSize(1066, Hv * 1066 / Wv));
    }

    void manyPagesWidenPageList()
    {
        F fx;
        // Thirty entries are more than the list can show at once, which is what brings up its
        // scroll bar.
        for (int i = 0; i < 30; ++i)
            fx.addPage(QStringLiteral("Page %1").arg(i + 1));
        fx.addField(QStringLiteral("title"), CDataFile::DT_STRING, 1);
        fx.finish();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        dlg->updateLayout(fx.data, fx.addItem(), false, 0, false, true);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        // The item view works out its scroll range after the event loop has run, so the test waits
        // for it instead of reading it straight away.
        PK_TRY_VERIFY(dlg->m_pageList->verticalScrollBar()->maximum() > 0);
        // One more pixel forces a new layout pass now that the scroll bar is known. The wider list
        // is settled while resizing.
        win.resize(win.width() + 1, win.height());
        QCoreApplication::processEvents();
        const double s = dlg->m_scale;
        // With a scroll bar the list gets 130 units instead of 115, and the window's minimum width
        // grows by the same 15, from 800 to 815, so the pages do not pay for it.
        QCOMPARE(dlg->m_pageList->width(), int(130 * s));
        QCOMPARE(win.minimumWidth(), int(815 * s));
    }

    void quickEditHostAndTakeBack()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        // Declared outside the inner block, so the pane is still there when the window is
        // destroyed.
        QWidget pane;
        // Turns null by itself when the form is deleted, which makes the check after the block
        // possible without touching a dead object.
        QPointer<CEntryDlg> form;
        {
            CEntryDlgWin win(nullptr, fx.storage, fx.settings);
            CEntryDlg *dlg = fx.buildForm(win);
            form = dlg;
            // As the controller lends the form to the item pane.
            dlg->m_itemIndex = 0;
            dlg->updateLayout(fx.data, item, false, 0, false, false);
            // Changing the parent hides the form, which is why it is shown explicitly once its own
            // buttons are put away.
            dlg->setParent(&pane);
            for (QPushButton *b : {dlg->m_okButton, dlg->m_cancelButton, dlg->m_applyButton, dlg->m_prevButton,
                                   dlg->m_nextButton, dlg->m_editTemplateButton})
                b->hide();
            dlg->show();
            // Keys in the pane never close anything.
            editor<QLineEdit>(dlg, F::FTitle)->setText(QStringLiteral("quick"));
            // Control and Return still save in the pane. The parent check below shows that the
            // form then stays where it is instead of being closed.
            QTest::keyClick(editor<QLineEdit>(dlg, F::FTitle), Qt::Key_Return, Qt::ControlModifier);
            QCOMPARE(*item->values[F::FTitle].text(), QStringLiteral("quick"));
            QCOMPARE(dlg->parentWidget(), &pane);

            // The next show takes it back with its buttons.
            win.show();
            QCOMPARE(dlg->parentWidget(), &win);
            QVERIFY(!dlg->m_okButton->isHidden());
            QVERIFY(!dlg->m_editTemplateButton->isHidden());
            QVERIFY(dlg->isVisible());
            QCOMPARE(win.size(), dlg->size());
            win.close();

            // Lent again and the window goes: the form goes with it.
            dlg->setParent(&pane);
        }
        // The pane was the form's parent and still exists, so its deletion must come from the
        // window. Otherwise the pane would keep a form whose window is gone.
        QVERIFY(form.isNull());
        QVERIFY(pane.findChildren<CEntryDlg *>().isEmpty());
    }

    void severalItemsHints()
    {
        F fx;
        fx.buildAllTypes();
        // This item is not added to the collection, so the test deletes it itself at the end.
        CDataFile::slinedata *temp = fx.newItem();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        dlg->updateLayout(fx.data, temp, false, 0, true, true);
        win.resize(1000, 640);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        QCoreApplication::processEvents();
        // Showing brought the buttons back; painting hides them again.
        const QImage shot = dlg->grab().toImage();
        // grab() renders the form and with that runs its painting, so these checks only hold after
        // the picture was taken.
        QVERIFY(dlg->m_applyButton->isHidden());
        QVERIFY(dlg->m_editTemplateButton->isHidden());
        QVERIFY(shot.save(QStringLiteral(PK_TESTS_BINARY_DIR "/tst_entryform-several.png")));
        // The hint is painted in black near the bottom left.
        bool dark = false;
        // Looks at rows from 30 to 6 pixels above the lower edge and columns 10 to 119, and stops
        // at the first nearly black pixel. Apply would stand in this very corner, so its being
        // hidden matters: its caption could pass for the hint.
        for (int y = shot.height() - 30; y < shot.height() - 5 && !dark; ++y)
            for (int x = 10; x < 120 && !dark; ++x)
                dark = qGray(shot.pixel(x, y)) < 40;
        QVERIFY(dark);
        // Freed while the window still exists, so nothing may use the form or run its events past
        // this line.
        delete temp;
    }

    void screenshot()
    {
        F fx;
        // A collection from the real template instead of the fixture's own field set. The F::
        // indexes do not apply to it, so the fields are looked up by their id below.
        constructBaseFile(fx.data, QStringLiteral("Coins"), QImage(), fx.settings->imagesFolder);
        fx.data->folder = fx.dir.path();
        fx.data->fileName = QStringLiteral("Coins.qvd");
        fx.data->construcDataLine(fx.data->doc.defaultLine);
        CDataFile::slinedata *item = fx.addItem();
        const int title = fx.data->indexByFieldID(QStringLiteral("title"));
        *item->values[title].text() = QStringLiteral("The Twelve Caesars");
        const int images = fx.data->indexByFieldID(QStringLiteral("images"));
        item->values[images].imageList()->images = {fx.storePicture(QColor(200, 160, 40), "gold"),
                                                    fx.storePicture(QColor(90, 120, 200), "blue")};
        const int authors = fx.data->indexByFieldID(QStringLiteral("authors"));
        // The item gets the name as addPerson() returns it, so that its author matches the entry
        // in the person list.
        item->values[authors].stringList()->names = QStringList{fx.data->addPerson(QStringLiteral("Suetonius Tranquillus"))};

        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        win.resize(1000, 640);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        QCoreApplication::processEvents();
        const QImage shot = dlg->grab().toImage();
        QVERIFY(!shot.isNull());
        // The picture is not compared with a stored one, since fonts and styles differ between
        // machines. It has to exist and be written, and the file is there to be looked at.
        QVERIFY(shot.save(QStringLiteral(PK_TESTS_BINARY_DIR "/tst_entryform-screenshot.png")));
        dlg->m_pageList->setCurrentRow(2);
        QCoreApplication::processEvents();
        QVERIFY(dlg->grab().toImage().save(QStringLiteral(PK_TESTS_BINARY_DIR "/tst_entryform-web.png")));
    }
};

// A Q_OBJECT class defined in a source file needs its generated moc code included after it. Qt
// Test finds the private slots through it and pairs names such as numberText and numberText_data.
PK_TEST_MAIN(TestEntryForm)
#include "tst_entryform.moc"
