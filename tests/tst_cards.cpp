// Cards: one item's card drawn from a card template, the Cards Manager (its
// rows, Delete, Edit and New, templates that cannot be read) and the quick
// cards creator's layout of a generated card.
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "cards/ccmanagerthumbnaildlgwin.h"
#include "cards/managerthumbnaildlg.h"
#include "cards/thumbnailsetting.h"
#include "cards/thumbnailsettingwin.h"
#include "cards/tscontainer.h"
#include "cards/tscontainerwidget.h"
#include "cards/tsitem.h"
#include "dialogs/infodlgwin.h"
#include "report/carddrawing.h"
#include "report/drawmode.h"
#include "report/reportprintjob.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reportfixture.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "testenv.h"

namespace {

// Builds the smallest stored template a test needs: a fresh document with just a name and a page
// size, saved to bytes. Both pointers may be null, as the unreadable-template rows pass them,
// because nothing is drawn here.
QByteArray templateBytes(CDataFile *data, CAppSettings *settings, const QString &name,
                         QSizeF size = QSizeF(200, 150))
{
    CReportPE doc(data, settings);
    doc.reportName = name;
    doc.currentPage->setPageSize(size);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Set before save(), because QDataStream encodes Qt types by the version in force while
    // writing. A reader has to use the same version.
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

QStringList rowTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Maps the frame's local origin through its transform, which gives its top left corner in page
// units. Layout checks can then compare plain points such as (99, 20).
QPointF framePos(const CREPageItem *frame)
{
    return frame->transform.map(QPointF(0, 0));
}

// Counts exact matches only, so pixels blended by smoothing at the edge of a glyph or picture are
// left out. Callers therefore ask for a minimum such as 20 or 100 rather than an exact area,
// except when they expect none or a plain blank image.
int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    return n;
}

// Counts the windows of a class that pkExecDialog ran, without showing them.
struct CTakenWindows
{
    // Class names in the order the windows opened. A name is added before onWindow runs, so a
    // window that opens another from inside the hook still stands before it in the list.
    QStringList classes;
    // Optional. It runs while the caller is still waiting for the dialog, so it is the place to
    // inspect the window or press its OK. Left empty, the window counts as closed without being
    // accepted.
    std::function<void(QDialog *)> onWindow;
    void install()
    {
        // The handler holds this object's address, so the object must stay alive and in place
        // while a dialog can still be opened.
        CUiSeam::setDialogHandler([this](QDialog *d) {
            classes << QString::fromLatin1(d->metaObject()->className());
            if (onWindow)
                onWindow(d);
            return true;
        });
    }
};

} // namespace

// Each test gets a new fixture with two items, Dune at position 0 and Emma at 1, builds the dialog
// it needs through manager() or creator(), and calls the dialog's slots directly. Windows opened
// on the way go to CTakenWindows and question boxes to scripted answers, so no test waits for a
// user.
class TestCards : public QObject
{
    Q_OBJECT

    std::unique_ptr<CReportFixture> m_fx;
    CDataFile *data() const { return m_fx->data.get(); }
    CAppSettings *settings() const { return &m_fx->settings; }

    // The list is filled from the templates the collection has at this moment, so a test adds its
    // templates before calling this.
    std::unique_ptr<CCManagerThumbnailDlgWin> manager()
    {
        return std::make_unique<CCManagerThumbnailDlgWin>(data(), settings(), 0, nullptr);
    }
    std::unique_ptr<CThumbnailSettingWin> creator()
    {
        return std::make_unique<CThumbnailSettingWin>(data(), settings(), 0, nullptr);
    }
    // Leaves templates A, B and C at indices 0, 1 and 2, which the delete and edit tests rely on.
    void threeTemplates()
    {
        for (const char *name : {"A", "B", "C"})
            data()->doc.cardTemplates << templateBytes(data(), settings(), QString::fromLatin1(name));
    }

private slots:
    // Runs before every test function and every data row, so changes to the collection or the
    // settings do not carry over.
    void init()
    {
        m_fx.reset(new CReportFixture);
        m_fx->addItem(QStringLiteral("Dune"), QStringLiteral("D-1"));
        m_fx->addItem(QStringLiteral("Emma"), QStringLiteral("E-2"));
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::clear();
    }
    // The dialog seam and the answer script are global, so they are reset here as well as in
    // init(). The fixture goes last, after nothing can refer to its data through them.
    void cleanup()
    {
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
        m_fx.reset();
    }

    // ---- Card drawing ----

    void drawingScalesAndRefusesOutsideItems()
    {
        CReportPE doc(data(), settings());
        // A pixel is about 1.334 page units, so 150 units give 112.4, cut to 112 pixels. At zoom 2
        // the same page gives about 224.9, which is why twice the size or one pixel more is
        // accepted below.
        doc.currentPage->setPageSize(QSizeF(150, 150));
        const QImage one = CManagerThumbnailDlg::slotPrintReport(0, data(), &doc, 1.0);
        const QImage two = CManagerThumbnailDlg::slotPrintReport(0, data(), &doc, 2.0);
        QCOMPARE(one.size(), QSize(112, 112));
        QVERIFY(two.width() >= 2 * one.width() && two.width() <= 2 * one.width() + 1);
        QVERIFY(two.height() >= 2 * one.height() && two.height() <= 2 * one.height() + 1);

        // An id equal to the item count, and a document without a page.
        const QImage outside = CManagerThumbnailDlg::slotPrintReport(2, data(), &doc, 1.0);
        // The refusal is a small blank picture, not a null image: 10 x 10 pixels, all 100 of them
        // white.
        QCOMPARE(outside.size(), QSize(10, 10));
        QCOMPARE(countColour(outside, Qt::white), 100);
        doc.clear();
        QCOMPARE(CManagerThumbnailDlg::slotPrintReport(0, data(), &doc, 1.0).size(), QSize(10, 10));
        // The cast gives the null pointer a type, so the call resolves to the form that takes a
        // designer window instead of a document.
        QCOMPARE(CManagerThumbnailDlg::slotPrintReport(0, data(), static_cast<CReportCreatorWin *>(nullptr)).size(),
                 QSize(10, 10));
    }

    // Both pages are drawn onto the same card image, so the colour at its centre tells which page
    // was painted last. The three cases change only the second page's sequence and whether the
    // first page uses up the record.
    void repeatingPagesDrawOncePerPage()
    {
        CReportPE doc(data(), settings());
        CREPage *first = doc.currentPage;
        first->setPageSize(QSizeF(100, 100));
        first->backgroundMode = 0;
        first->backgroundColor = QColor(200, 0, 0);
        CREPage *second = doc.addPage(QSizeF(100, 100), QStringLiteral("second"));
        second->backgroundMode = 0;
        second->backgroundColor = QColor(0, 200, 0);
        first->sequence = 0;
        second->sequence = 0;
        // Draws the card anew on each call, so changes made to the pages between two checks take
        // effect.
        auto centre = [&]() {
            const QImage card = CCardDrawing::drawCard(0, data(), &doc, 1.0, false);
            return QColor(card.pixel(card.width() / 2, card.height() / 2));
        };
        // Neither page takes up the record: each is drawn once, the last one counts.
        QCOMPARE(centre(), QColor(0, 200, 0));
        // The page was numbered while drawing: it came second, after the first page had been drawn
        // once.
        QCOMPARE(second->pageNumber, 2);
        // A skipped page (negative count) is not drawn.
        second->sequence = -1;
        QCOMPARE(centre(), QColor(200, 0, 0));
        // A page with a record field takes up the record: drawing stops there.
        second->sequence = 0;
        // The field sits in the corner from 80 to 90 units, clear of the centre at 50, so the
        // centre still shows the plain background.
        placeContent(first, CREPageItem::KindRecordField, 80, 80, 10, 10, QStringLiteral("title"));
        QVERIFY(CReportPrintJob::consumesRecord(first));
        // The second page is allowed to draw again, yet red remains, because the first page has
        // already taken the only record.
        QCOMPARE(centre(), QColor(200, 0, 0));
    }

    void highlightAndIcons()
    {
        CReportPE doc(data(), settings());
        doc.currentPage->setPageSize(QSizeF(400, 100));
        CREPageItem *title = placeContent(doc.currentPage, CREPageItem::KindRecordField, 0, 0, 300, 60,
                                          QStringLiteral("title"));
        // Large letters give the marked part of the title enough area to count reliably.
        title->font.setPointSize(20);
        placeContent(doc.currentPage, CREPageItem::KindIcon, 300, 0, 100, 100, QStringLiteral("icon"));
        // The marking needs an active filter as well as search conditions. The value "un" occurs
        // inside "Dune", the title of item 0.
        data()->local.activeFilter = 1;
        CDataFile::sFormulaElement search;
        search.value = QStringLiteral("un");
        data()->local.search.conditions = {search};
        const QColor mark(0xF6, 0xCA, 0x29);
        QVERIFY(countColour(CCardDrawing::drawCard(0, data(), &doc, 1.0, true), mark) > 20);
        // The manager's preview never marks.
        QCOMPARE(countColour(CManagerThumbnailDlg::slotPrintReport(0, data(), &doc, 1.0, false), mark), 0);

        // An icon list passed in supplies the Icon object's picture. The same card drawn with an
        // empty list has none of this blue, which proves that the pixels counted came from the
        // list.
        const QList<QImage> icons = {colourSquare(QColor(10, 120, 200), 40)};
        const QImage withIcon = CCardDrawing::drawCard(0, data(), &doc, 1.0, false, nullptr, &icons);
        QVERIFY(countColour(withIcon, QColor(10, 120, 200)) > 100);
        const QList<QImage> none;
        QCOMPARE(countColour(CCardDrawing::drawCard(0, data(), &doc, 1.0, false, nullptr, &none),
                             QColor(10, 120, 200)), 0);
    }

    // ---- Cards Manager ----

    void managerListsAndPreviews()
    {
        threeTemplates();
        auto win = manager();
        CManagerThumbnailDlg *dlg = win->m_dlg;
        QCOMPARE(win->windowTitle(), QStringLiteral("Cards Manager"));
        QCOMPARE(rowTexts(dlg->m_list), QStringList({"A", "B", "C"}));
        // The first row is chosen on opening, so the preview is filled before the user clicks
        // anything.
        QCOMPARE(dlg->m_list->currentRow(), 0);
        // The preview is the first item's card: 200 x 150 units.
        QCOMPARE(dlg->m_preview->pixmap(Qt::ReturnByValue).size(), QSize(149, 112));
        win->show();
        const QImage shot = pkSaveShot(win.get(), QStringLiteral("cards-manager.png"));
        QVERIFY(pkHasInk(shot, QRect(10, 10, 350, 220)));
    }

    // With no templates there is no current row to edit. Edit must then return without opening a
    // designer and without setting the changed flag.
    void managerEmpty()
    {
        auto win = manager();
        CManagerThumbnailDlg *dlg = win->m_dlg;
        QCOMPARE(dlg->m_list->count(), 0);
        QVERIFY(dlg->m_preview->pixmap(Qt::ReturnByValue).isNull());
        CTakenWindows taken;
        taken.install();
        dlg->OnEdit();
        QVERIFY(taken.classes.isEmpty());
        QVERIFY(!dlg->m_changed);
    }

    void deleteKeepsRowsInStep_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("current");
        // Removing row 2 of three leaves nothing at that row, so the selection steps back to 1. In
        // the other two rows the following template moves up into the freed row and the selection
        // stays where it was.
        QTest::newRow("last of three") << 2 << QStringList({"A", "B"}) << 1;
        QTest::newRow("first") << 0 << QStringList({"B", "C"}) << 0;
        QTest::newRow("middle") << 1 << QStringList({"A", "C"}) << 1;
    }

    void deleteKeepsRowsInStep()
    {
        QFETCH(int, row);
        QFETCH(QStringList, left);
        QFETCH(int, current);
        threeTemplates();
        // Kept to compare the bytes afterwards: the surviving templates must be the stored ones
        // untouched, not loaded and saved again.
        const QList<QByteArray> before = data()->doc.cardTemplates;
        auto win = manager();
        CManagerThumbnailDlg *dlg = win->m_dlg;
        dlg->m_list->setCurrentRow(row);
        // A closed question box deletes nothing.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer::closed()});
        dlg->OnDelete();
        QCOMPARE(data()->doc.cardTemplates.size(), 3);
        QVERIFY(!dlg->m_changed);
        // Answer 0 is the button that confirms the deletion. The same slot is called as with the
        // closed box, so only the answer makes the difference.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->OnDelete();
        QCOMPARE(rowTexts(dlg->m_list), left);
        QCOMPARE(dlg->m_list->currentRow(), current);
        QVERIFY(dlg->m_changed);
        QVERIFY(data()->local.modified);
        QList<QByteArray> expected = before;
        expected.removeAt(row);
        QCOMPARE(data()->doc.cardTemplates, expected);
    }

    // The first entry of the state is the chosen template, with -1 for the default card. The
    // second joins the zooms with "[,]", the default card's first, so template i has its zoom at
    // place i + 1. In "120[,]80[,]150[,]60" template 1 owns 150, and deleting it leaves
    // "120[,]80[,]60".
    void deleteMovesViewState_data()
    {
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QStringList>("expected");
        const QString zooms = QStringLiteral("120[,]80[,]150[,]60");
        QTest::newRow("zoom of template 1 goes")
            << QStringList({"0", zooms}) << 1 << QStringList({"0", "120[,]80[,]60"});
        QTest::newRow("chosen template deleted: default card")
            << QStringList({"1", zooms}) << 1 << QStringList({"-1", "120[,]80[,]60"});
        QTest::newRow("chosen template after it moves up")
            << QStringList({"2", zooms}) << 1 << QStringList({"1", "120[,]80[,]60"});
        // With no zoom list stored, none is created.
        QTest::newRow("default card stays") << QStringList({"-1"}) << 0 << QStringList({"-1"});
        // Template 2 would have its zoom at place 3, but only places 0 and 1 exist, so there is
        // nothing to take out.
        QTest::newRow("short zoom list kept")
            << QStringList({"0", "120[,]80"}) << 2 << QStringList({"0", "120[,]80"});
    }

    void deleteMovesViewState()
    {
        QFETCH(QStringList, state);
        QFETCH(int, removed);
        QFETCH(QStringList, expected);
        threeTemplates();
        data()->doc.cardSettings = state;
        // Called without a window, since the stored templates and the view state are adjusted
        // together in the collection's data.
        CManagerThumbnailDlg::removeTemplate(data(), removed);
        QCOMPARE(data()->doc.cardSettings, expected);
        QCOMPARE(data()->doc.cardTemplates.size(), 2);
    }

    // Opening the designer counts as a change even when it is closed without saving: both flags
    // are set although the stored bytes stay the same.
    void editThenCloseMarksModified()
    {
        threeTemplates();
        const QList<QByteArray> before = data()->doc.cardTemplates;
        auto win = manager();
        CManagerThumbnailDlg *dlg = win->m_dlg;
        dlg->m_list->setCurrentRow(1);
        CTakenWindows taken;
        // Starts at a value that is neither a template index nor -1, so a hook that never ran
        // cannot pass for a correct index.
        int cardIndex = -2;
        QString name;
        // The values are copied out while the designer is open and compared after OnEdit()
        // returns. A failed check in here leaves only the lambda, and the test function carries
        // on.
        taken.onWindow = [&](QDialog *d) {
            auto *designer = qobject_cast<CReportCreatorWin *>(d);
            QVERIFY(designer);
            cardIndex = designer->m_dlg->m_cardIndex;
            name = designer->m_dlg->m_pageEditor->reportName;
            QCOMPARE(designer->m_dlg->m_mode, 1);
        };
        taken.install();
        dlg->OnEdit();
        QCOMPARE(taken.classes, QStringList({"CReportCreatorWin"}));
        QCOMPARE(cardIndex, 1);
        QCOMPARE(name, QStringLiteral("B"));
        QVERIFY(dlg->m_changed);
        QVERIFY(data()->local.modified);
        QCOMPARE(dlg->m_list->currentRow(), 1);
        QCOMPARE(data()->doc.cardTemplates, before);
    }

    // The creator window is taken but its OK is never pressed, so New ends there. Unlike Edit, a
    // cancelled New sets neither changed flag.
    void cancelledNewChangesNothing()
    {
        threeTemplates();
        const QList<QByteArray> before = data()->doc.cardTemplates;
        auto win = manager();
        CTakenWindows taken;
        taken.install();
        win->m_dlg->OnNew();
        QCOMPARE(taken.classes, QStringList({"CThumbnailSettingWin"}));
        QCOMPARE(data()->doc.cardTemplates, before);
        QVERIFY(!win->m_dlg->m_changed);
        QVERIFY(!data()->local.modified);
        QCOMPARE(win->m_dlg->m_list->count(), 3);
    }

    void newAddsTheSavedCard()
    {
        auto win = manager();
        CTakenWindows taken;
        // Runs twice, the second time nested in the first: the creator's OnOk() opens the
        // designer, and the designer's OnOk() stores the card.
        taken.onWindow = [&](QDialog *d) {
            if (auto *quick = qobject_cast<CThumbnailSettingWin *>(d))
                quick->m_dlg->OnOk();
            else if (auto *designer = qobject_cast<CReportCreatorWin *>(d))
                designer->m_dlg->OnOk();
        };
        taken.install();
        win->m_dlg->OnNew();
        QCOMPARE(taken.classes, QStringList({"CThumbnailSettingWin", "CReportCreatorWin"}));
        QCOMPARE(rowTexts(win->m_dlg->m_list), QStringList({"Cards"}));
        QCOMPARE(win->m_dlg->m_list->currentRow(), 0);
        QVERIFY(win->m_dlg->m_changed);
        QVERIFY(data()->local.modified);
    }

    void unreadableTemplatesKeepTheirRows_data()
    {
        QTest::addColumn<QByteArray>("bad");
        // A readable template that the rows below damage in different ways, so each row differs
        // from a good one in a single respect.
        const QByteArray good = templateBytes(nullptr, nullptr, QStringLiteral("x"));
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("version 263") << generatedReport(263);
        QByteArray marker = good;
        marker[4 + 26] = 'X'; // the marker's 27th byte, after the length field
        QTest::newRow("27th marker byte not zero") << marker;
        QTest::newRow("empty") << QByteArray();
    }

    void unreadableTemplatesKeepTheirRows()
    {
        QFETCH(QByteArray, bad);
        // Makes sure the generator yields data for version 262. Otherwise the version 263 row
        // might be refused merely for being empty.
        QVERIFY(!generatedReport(262).isEmpty());
        // The bad template stands between two good ones, so a list that skipped it would show C at
        // the wrong row and delete the wrong template.
        data()->doc.cardTemplates << templateBytes(data(), settings(), QStringLiteral("A")) << bad
                                  << templateBytes(data(), settings(), QStringLiteral("C"));
        const QByteArray first = data()->doc.cardTemplates.at(0);
        auto win = manager();
        CManagerThumbnailDlg *dlg = win->m_dlg;
        QCOMPARE(rowTexts(dlg->m_list), QStringList({"A", "(unreadable)", "C"}));

        // Its row previews nothing, and Edit opens no designer.
        dlg->m_list->setCurrentRow(1);
        QVERIFY(dlg->m_preview->pixmap(Qt::ReturnByValue).isNull());
        CTakenWindows taken;
        taken.install();
        // Edit reports the failure in a message box, and the scripted answer closes it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->OnEdit();
        QVERIFY(taken.classes.isEmpty());
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QVERIFY(CInfoDlgWin::askedBoxes().first().text.contains(QStringLiteral("Can't open file!")));
        QCOMPARE(data()->doc.cardTemplates.at(1), bad);
        QVERIFY(!dlg->m_changed);

        // Deleting the row after it removes that template.
        dlg->m_list->setCurrentRow(2);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->OnDelete();
        // Row 2 matched template 2: C is gone, and the unreadable bytes are still stored as they
        // were.
        QCOMPARE(data()->doc.cardTemplates, QList<QByteArray>({first, bad}));
        // And the unreadable one can be deleted itself.
        dlg->m_list->setCurrentRow(1);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->OnDelete();
        QCOMPARE(data()->doc.cardTemplates, QList<QByteArray>({first}));
    }

    // Version 262 is accepted where 263 is refused. The entry takes its name from the data, and
    // its path stays empty because the bytes come from memory, not from a file.
    void headerOfShippedWriterReads()
    {
        CManagerThumbnailDlg::sDBFile entry;
        QVERIFY(CManagerThumbnailDlg::loadDBPreview(generatedReport(262), entry, nullptr));
        QCOMPARE(entry.name, QStringLiteral("Old report"));
        QVERIFY(entry.path.isEmpty());
    }

    // ---- Quick cards creator ----

    void creatorDefaultsLayout()
    {
        // Container 0 holds the fields below the icon, 1 those to its right, and 2 is the pool to
        // drag from. Container 0 starts with one chip, the title.
        auto win = creator();
        CThumbnailSetting *dlg = win->m_dlg;
        QCOMPARE(win->windowTitle(), QStringLiteral("Quick cards creator"));
        QCOMPARE(dlg->m_cardSpin->value(), 200);
        QCOMPARE(dlg->m_iconSpin->value(), 70);
        // Pool: every field but the Image List and the Icon.
        QStringList pool;
        for (CTSItem *chip : dlg->m_containers.at(2)->m_area->tsItems())
            pool << chip->m_text;
        QCOMPARE(pool, QStringList({"Title", "Bought", "Price", "Code"}));
        QCOMPARE(dlg->m_containers.at(0)->m_area->tsItems().size(), 1);
        QVERIFY(!dlg->m_preview->pixmap(Qt::ReturnByValue).isNull());

        dlg->m_containers.at(0)->m_area->appendChip(5, QStringLiteral("Code"), 0, false);
        for (int i = 0; i < 3; ++i)
            dlg->m_containers.at(1)->m_area->appendChip(4, QStringLiteral("Price"), 0, false);
        // Takes the chips and spin box values into the dialog's parameters, from which buildCard()
        // works, so it comes first.
        dlg->readParameters();
        CReportPE doc(data(), settings());
        dlg->buildCard(&doc);
        const CREPage *page = doc.currentPage;
        QCOMPARE(page->width, 236.0);
        // The card is 4 to 3 with the ratio rounded: 236 / 1.3333 = 177.0044, hence a tolerance
        // instead of an exact 177.
        QVERIFY(qAbs(page->height - 177.0044) < 1e-4);
        // The icon, two rows below it and three beside it, in that order. The index checks that
        // follow depend on this order.
        QCOMPARE(page->items.size(), 6);
        const CREPageItem *icon = page->items.at(0);
        QCOMPARE(icon->child->kind, int(CREPageItem::KindIcon));
        QCOMPARE(icon->size, QSizeF(91, 91));
        QCOMPARE(framePos(icon), QPointF(0, 0));
        QCOMPARE(page->items.at(1)->size, QSizeF(208, 24));
        // Rows advance by 20 units while each object is 24 high, so neighbouring objects overlap
        // by 4 units.
        QCOMPARE(framePos(page->items.at(1)), QPointF(0, 100));
        QCOMPARE(framePos(page->items.at(2)), QPointF(0, 120));
        QCOMPARE(page->items.at(2)->child->fieldId, QStringLiteral("code"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(page->items.at(3 + i)->size, QSizeF(136, 24));
            // The right column starts 8 units after the 91 unit icon and ends at 99 + 136 = 235,
            // just inside the card's width of 236.
            QCOMPARE(framePos(page->items.at(3 + i)), QPointF(99, 20 * i));
        }
        QCOMPARE(page->items.at(1)->child->font.pointSize(), 12);

        win->show();
        const QImage shot = pkSaveShot(win.get(), QStringLiteral("quick-cards-creator.png"));
        QVERIFY(pkHasInk(shot, QRect(15, 245, 555, 266)));
    }

    // The card the creator makes, drawn as the card view and the cards PDF
    // draw it, with long values: every text stands whole inside its object.
    void creatorCardTextsStayInTheirObjects()
    {
        // Becomes item 2, after the two from init(), with a title and a code long enough to strain
        // the objects.
        m_fx->addItem(QStringLiteral("Alice's Adventures in Wonderland"), QStringLiteral("Herman Melville"));
        auto win = creator();
        CThumbnailSetting *dlg = win->m_dlg;
        dlg->m_containers.at(0)->m_area->appendChip(5, QStringLiteral("Code"), 0, false);
        dlg->m_containers.at(1)->m_area->appendChip(0, QStringLiteral("Title"), 0, false);
        dlg->m_containers.at(1)->m_area->appendChip(5, QStringLiteral("Code"), 0, false);
        dlg->readParameters();
        CReportPE doc(data(), settings());
        dlg->buildCard(&doc);
        CREPage *page = doc.currentPage;
        // The record is chosen before prefillData(), which fetches the texts for that record. The
        // measuring below needs them in place.
        page->recordIndex = 2;
        page->prefillData();
        CDrawMode card(true, true, true, data());
        // Text can take up a different share of its object at another zoom, so the fit is checked
        // at two scales.
        for (double scale : {1.0, 2.5}) {
            page->renderScale = scale;
            QCOMPARE(pkTextOutsideFrames(page, doc.style, &card), QStringList());
        }
        QCOMPARE(pkTextOutsideFrames(page, doc.style), QStringList());
        const QImage drawn = CCardDrawing::drawCard(2, data(), &doc, 3.0, false);
        if (!qEnvironmentVariableIsEmpty("PK_SCREENSHOT_DIR"))
            QVERIFY(drawn.save(qEnvironmentVariable("PK_SCREENSHOT_DIR") + QStringLiteral("/card-long-texts.png")));
    }

    void creatorSmallIconAndOverflow()
    {
        auto win = creator();
        CThumbnailSetting *dlg = win->m_dlg;
        dlg->m_iconSpin->setValue(20);
        for (int i = 0; i < 3; ++i)
            dlg->m_containers.at(0)->m_area->appendChip(5, QStringLiteral("Code"), 0, false);
        dlg->readParameters();
        CReportPE doc(data(), settings());
        dlg->buildCard(&doc);
        const CREPage *page = doc.currentPage;
        QCOMPARE(page->items.at(0)->size, QSizeF(20, 20));
        // With a 20 unit icon the first row below it moves up from 100 to 22 / 0.75, about 29.33
        // units.
        QVERIFY(qAbs(framePos(page->items.at(1)).y() - 22 / 0.75) < 1e-6);

        // Icon 70 again: rows past the bottom overlap at height - 25.
        dlg->m_iconSpin->setValue(70);
        dlg->readParameters();
        CReportPE tall(data(), settings());
        dlg->buildCard(&tall);
        const CREPage *card = tall.currentPage;
        QCOMPARE(card->items.size(), 5);
        // The four rows would stand at 100, 120, 140 and 160. The last would end at 184, past the
        // card's height of 177, so it is placed at 177 - 25 = 152 instead and overlaps the third.
        QCOMPARE(framePos(card->items.at(3)).y(), 140.0);
        QVERIFY(qAbs(framePos(card->items.at(4)).y() - (card->height - 25)) < 1e-6);
    }

    void creatorKeepsIconBelowCard()
    {
        auto win = creator();
        CThumbnailSetting *dlg = win->m_dlg;
        dlg->m_cardSpin->setValue(50);
        QCOMPARE(dlg->m_iconSpin->maximum(), 42);
        // QSpinBox limits the value to its maximum, so 200 becomes 42. The column to the right of
        // the icon therefore keeps a positive width on this small card.
        dlg->m_iconSpin->setValue(200);
        dlg->m_containers.at(1)->m_area->appendChip(4, QStringLiteral("Price"), 0, false);
        dlg->readParameters();
        CReportPE doc(data(), settings());
        dlg->buildCard(&doc);
        for (const CREPageItem *frame : doc.currentPage->items)
            QVERIFY(frame->size.width() > 0 && frame->size.height() > 0);
    }

    void creatorBackground()
    {
        QTemporaryDir folder;
        QDir().mkpath(folder.path() + QStringLiteral("/cards"));
        QVERIFY(colourSquare(QColor(0, 0, 255), 20).save(folder.path() + QStringLiteral("/cards/blue.png")));
        QVERIFY(colourSquare(QColor(0, 255, 0), 20).save(folder.path() + QStringLiteral("/cards/Apple.png")));
        // Set before the dialog is created, since the list of backgrounds is read from the "cards"
        // folder inside it. The path needs its closing slash.
        settings()->dataFolder = folder.path() + '/';
        auto win = creator();
        CThumbnailSetting *dlg = win->m_dlg;
        QCOMPARE(dlg->m_backgroundCombo->count(), 3);
        QCOMPARE(dlg->m_backgroundCombo->itemText(1), QStringLiteral("Apple"));
        // Sorted by name, although blue.png was written first. The combo has one more entry at the
        // top for no background, so combo index 2 belongs to m_backgrounds index 1.
        QCOMPARE(dlg->m_backgrounds, QStringList({"Apple.png", "blue.png"}));
        dlg->m_backgroundCombo->setCurrentIndex(2);
        QImage preview = dlg->m_preview->pixmap(Qt::ReturnByValue).toImage();
        // A pixel close to the bottom right corner lies clear of the icon and the title, so it
        // shows the background alone.
        QCOMPARE(QColor(preview.pixel(preview.width() - 3, preview.height() - 3)), QColor(0, 0, 255));
        dlg->m_backgroundCombo->setCurrentIndex(0);
        preview = dlg->m_preview->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(QColor(preview.pixel(preview.width() - 3, preview.height() - 3)), QColor(Qt::white));
        CReportPE doc(data(), settings());
        dlg->buildCard(&doc);
        // Without a picture the page keeps mode -1, which is not the solid fill that mode 0 gives
        // in the page drawing test.
        QCOMPARE(int(doc.currentPage->backgroundMode), -1);
    }

    void creatorCancelStoresNothing()
    {
        auto win = creator();
        win->show();
        win->m_dlg->m_containers.at(1)->m_area->appendChip(4, QStringLiteral("Price"), 0, false);
        QTest::mouseClick(win->m_dlg->m_cancelButton, Qt::LeftButton);
        QVERIFY(!win->isVisible());
        QCOMPARE(win->m_dlg->m_result, 0);
        QVERIFY(data()->doc.cardTemplates.isEmpty());
        QVERIFY(!data()->local.modified);
    }

    void okWithoutItemsUsesChips()
    {
        // The list holds plain pointers, so the items are deleted before it is emptied.
        qDeleteAll(data()->doc.items);
        data()->doc.items.clear();
        auto win = creator();
        CThumbnailSetting *dlg = win->m_dlg;
        // There is no item to draw, so the preview stays empty. OK must still take the chips as
        // they stand, without relying on a preview having been made.
        QVERIFY(dlg->m_preview->pixmap(Qt::ReturnByValue).isNull());
        dlg->m_containers.at(1)->m_area->appendChip(4, QStringLiteral("Price"), 0, false);
        QList<QPointF> rightColumn;
        CTakenWindows taken;
        taken.onWindow = [&](QDialog *d) {
            auto *designer = qobject_cast<CReportCreatorWin *>(d);
            QVERIFY(designer);
            QCOMPARE(designer->m_dlg->m_pageEditor->reportName, QStringLiteral("Cards"));
            // Collected before OnOk(), while the designer still holds the generated page.
            for (const CREPageItem *frame : designer->m_dlg->m_pageEditor->currentPage->items)
                if (frame->child->fieldId == QLatin1String("price"))
                    rightColumn << framePos(frame);
            designer->m_dlg->OnOk();
        };
        taken.install();
        dlg->OnOk();
        // One chip gives one object at the top of the right column, so the chip was neither lost
        // nor added twice.
        QCOMPARE(rightColumn, QList<QPointF>({QPointF(99, 0)}));
        QCOMPARE(dlg->m_result, 1);
        QCOMPARE(data()->doc.cardTemplates.size(), 1);
    }

    // Even the icon and the default title are left out when the collection has no fields, so the
    // built page is completely empty.
    void collectionWithoutFields()
    {
        data()->doc.fields.clear();
        qDeleteAll(data()->doc.items);
        data()->doc.items.clear();
        QVERIFY(CThumbnailSetting::loadSettings(data()).bottomFields.isEmpty());
        auto win = creator();
        QVERIFY(win->m_dlg->m_containers.at(0)->m_area->tsItems().isEmpty());
        QVERIFY(win->m_dlg->m_containers.at(2)->m_area->tsItems().isEmpty());
        CReportPE doc(data(), settings());
        win->m_dlg->readParameters();
        win->m_dlg->buildCard(&doc);
        QVERIFY(doc.currentPage->items.isEmpty());
    }

    void chipDropsReachThePreview()
    {
        auto win = creator();
        win->show();
        CThumbnailSetting *dlg = win->m_dlg;
        CTSContainerWidget *pool = dlg->m_containers.at(2)->m_area;
        CTSContainerWidget *bottom = dlg->m_containers.at(0)->m_area;
        // A pool chip dropped on "Field Bottom" is copied there and shows on the card.
        QMimeData mime;
        QByteArray payload;
        {
            QDataStream out(&payload, QIODevice::WriteOnly);
            // Chip 3 of the pool is Code. Its place in the pool differs from its field index, 5,
            // because the Image List and Icon fields are not offered there.
            pool->tsItems().at(3)->writePayload(out);
        }
        mime.setData(QString::fromLatin1(CChipContainerWidget::kMimeType), payload);
        // Taken before the drop, so a difference afterwards shows that the drop itself redrew the
        // preview, with no call to readParameters().
        const QImage before = dlg->m_preview->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(bottom->dropPayload(&mime, QPoint(10, 30), pool));
        QCOMPARE(bottom->tsItems().size(), 2);
        QCOMPARE(bottom->tsItems().at(1)->m_fieldIndex, 5);
        // The default title, field 0, followed by the dropped Code, field 5: the parameters follow
        // the order of the chips.
        QCOMPARE(dlg->m_bottomFields, QList<int>({0, 5}));
        QVERIFY(dlg->m_preview->pixmap(Qt::ReturnByValue).toImage() != before);
        QCOMPARE(pool->tsItems().size(), 4);
        // A drop on the pool is taken and discarded.
        QVERIFY(pool->dropPayload(&mime, QPoint(10, 30), bottom));
        QCOMPARE(pool->tsItems().size(), 4);
        // Highlighting: one chip at a time.
        dlg->OnItemSelected(bottom->tsItems().at(0));
        QVERIFY(bottom->tsItems().at(0)->m_selected);
        dlg->OnItemSelected(bottom->tsItems().at(1));
        QVERIFY(!bottom->tsItems().at(0)->m_selected);
        QCOMPARE(dlg->m_currentChip, bottom->tsItems().at(1));
        // Null means that no chip is chosen, and it clears the current one.
        dlg->OnItemSelected(nullptr);
        QVERIFY(!dlg->m_currentChip);
    }
};

PK_TEST_MAIN(TestCards)
#include "tst_cards.moc"
