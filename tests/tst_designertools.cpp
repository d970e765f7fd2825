// The report designer's editing tools in the real designer window: the page
// and block lists, objects dragged from the object tree, the property sheets
// and the property commands, and a report built, saved, reopened and drawn.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "dialogs/infodlgwin.h"
#include "dialogs/colordialog.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reportfixture.h"
#include "zbarread.h"
#include "reports/papersizedlg.h"
#include "reports/papersizedlgwin.h"
#include "reports/propertieswidget.h"
#include "reports/pwitem.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "reports/reportpepages.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "testbuilders.h"
#include "testenv.h"
#include "widgets/iconlist.h"
#include "widgets/ilcontainer.h"
#include "widgets/ilitem.h"

namespace {

// Page names in document order. Tests compare them with tileTexts() to show that the list on
// screen and the document agree.
QStringList names(const QVector<CREPage *> &pages)
{
    QStringList list;
    for (const CREPage *page : pages)
        list << page->name;
    return list;
}

// Captions of the tiles in the order the list holds them, for comparison with names() on the
// document side.
QStringList tileTexts(CIconList *list)
{
    QStringList texts;
    for (CILItem *item : list->items())
        texts << item->m_text;
    return texts;
}

// A page holds frames, and a frame's child is the content that a test wants to look at. Frames
// without a child are skipped. Kind 0, the default, takes every kind. The result keeps the order
// of page->items, so first() and last() mean earliest and latest in that vector.
QList<CREPageItem *> contentsOf(const CREPage *page, int kind = 0)
{
    QList<CREPageItem *> list;
    for (CREPageItem *frame : page->items) {
        if (frame->child && (kind == 0 || frame->child->kind == kind))
            list << frame->child;
    }
    return list;
}

// Where a content's frame sits on its page, in page units: the frame's own origin sent through its
// transform. The position lives in the frame, so the content must have an owner.
QPointF framePos(const CREPageItem *content)
{
    return content->owner->transform.map(QPointF(0, 0));
}

} // namespace

// Each test function starts from a fresh fixture made by init(), opens its own designer window
// with open(), and works on it through m_dlg. Dialogs, message boxes, file choosers and the mouse
// pointer are answered by scripted seams. An answer therefore has to be queued before the click
// that needs it, or there is nothing to reply with.
class TestDesignerTools : public QObject
{
    Q_OBJECT

private:
    // Declared before m_win because members are destroyed in reverse order: the window was given
    // raw pointers to this fixture's data and settings, so it has to go first.
    std::unique_ptr<CReportFixture> m_fx;
    QScopedPointer<CReportCreatorWin> m_win;
    // Borrowed from m_win, set by open() and put back to null by cleanup(). The helpers below
    // dereference it unchecked, so open() must come first in a test.
    CReportCreator *m_dlg = nullptr;
    // The pointer position, in global coordinates, and the buttons that the icon lists are told
    // about. init() installs a source that reads this field, and dragTile() changes it between
    // steps.
    CIconList::SPointer m_pointer;

    // Opens the designer on the current fixture. Mode 0 is the report designer and mode 1 the card
    // designer, as the rows of objectTree_data() name them. The file name set here is the one
    // buildSaveReopenAndDraw() looks for after saving.
    CReportCreator *open(int mode)
    {
        m_win.reset(new CReportCreatorWin(m_fx->data.get(), &m_fx->settings, nullptr, mode));
        m_dlg = m_win->m_dlg;
        m_dlg->m_pageEditor->fileName = QStringLiteral("report1.pkr");
        m_dlg->init();
        m_win->show();
        // A warning and not a QVERIFY, because that macro returns without a value and cannot be
        // used in a function that returns a pointer.
        if (!QTest::qWaitForWindowExposed(m_win.data(), kPkEventCeilingMs))
            qWarning("designer not exposed");
        return m_dlg;
    }

    CReportPE *pe() const { return m_dlg->m_pageEditor; }
    // A reference into the first report, so that tests can change its pages in place. Reports
    // appended later, as in deletingABlockRemovesEveryReference(), do not change which pages this
    // gives.
    QVector<CREPage *> &pages() const { return pe()->reports.first()->pages; }
    CIconList *pageList() const { return m_dlg->m_pagesPanel->m_pagesList; }
    CIconList *blockList() const { return m_dlg->m_pagesPanel->m_blocksList; }

    // The viewport point of a page point.
    QPoint viewPoint(double x, double y) const
    {
        // toPoint() rounds to whole viewport pixels, so a drop can land a fraction of a pixel away
        // from the page point asked for.
        return pe()->calcDocViewTransform().map(QPointF(x, y)).toPoint();
    }
    // Global coordinates, because both OnBlockItemDropped() and the simulated pointer work in
    // them.
    QPoint editorCentre() const { return pe()->mapToGlobal(pe()->rect().center()); }

    static void acceptPaperSize()
    {
        // The handler returns true for the dialog it has dealt with and false for others. It stays
        // installed after this function returns, until a test sets another one.
        CUiSeam::setDialogHandler([](QDialog *dialog) {
            if (auto *size = qobject_cast<CPaperSizeDlgWin *>(dialog)) {
                size->m_dlg->OnOk();
                return true;
            }
            return false;
        });
    }

    // Adds a block through the button, with the size the dialog proposes, and returns the last
    // block in the document. Afterwards the new block is the current page, so a test that wants to
    // work on a page has to call showPage() next.
    CREPage *addBlock()
    {
        acceptPaperSize();
        QTest::mouseClick(m_dlg->m_pagesPanel->m_addBlock, Qt::LeftButton);
        return pe()->blocks.isEmpty() ? nullptr : pe()->blocks.last();
    }

    // Selects by position in the page list, which is also the index in pages(). The index must be
    // valid, since at() does not accept one out of range.
    void showPage(int i) { m_dlg->OnPageSelected(pageList()->items().at(i)); }

    // Presses a tile, moves the pointer to a global point and releases it.
    void dragTile(CIconList *list, CILItem *tile, QPoint target)
    {
        // The pointer state is set before each processItems() call because the list reads it
        // there. The three calls see the button held on the tile, held at the target, and then
        // released at the target.
        m_pointer = {tile->mapToGlobal(QPoint(35, 30)), Qt::LeftButton};
        QTest::mousePress(tile, Qt::LeftButton, Qt::NoModifier, QPoint(35, 30));
        list->processItems(m_dlg);
        m_pointer = {target, Qt::LeftButton};
        list->processItems(m_dlg);
        // The release is told through the button state alone; no mouse release event is sent to
        // the tile.
        m_pointer = {target, Qt::NoButton};
        list->processItems(m_dlg);
    }

    // Searches all levels, so it finds the three top entries such as "Data" as well as the fields
    // below them. The match is exact, and null means there is no such entry.
    QTreeWidgetItem *treeEntry(const QString &text) const
    {
        const QList<QTreeWidgetItem *> found = m_dlg->m_fieldTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Drops an entry of the object tree on a page point. The QVERIFY macros here leave just this
    // helper when they fail: the test is marked as failed, but its remaining lines still run.
    void dropEntry(const QString &text, QPointF pagePoint)
    {
        QTreeWidgetItem *entry = treeEntry(text);
        QVERIFY2(entry, qPrintable(text));
        // The payload below carries a format and no entry, so the entry to drop has to be the
        // tree's current one before dropPayload() runs.
        m_dlg->m_fieldTree->setCurrentItem(entry);
        QMimeData data;
        data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
        // Success here means that the drop was handled, not that an object was added:
        // addingObjects() drops the top entries this way and the page stays empty.
        QVERIFY(pe()->dropPayload(&data, viewPoint(pagePoint.x(), pagePoint.y()), m_dlg->m_fieldTree));
    }

    // Makes exactly these contents the selection; an empty list clears it. The contents must lie
    // on the current page, because the old selection is cleared there and nowhere else.
    void select(const QList<CREPageItem *> &contents)
    {
        for (CREPageItem *frame : pe()->currentPage->items)
            frame->selected = false;
        // The selected flag belongs to the frame, not to the content inside it.
        for (CREPageItem *content : contents)
            content->owner->selected = true;
        // Setting the flags by hand tells nobody, so the designer is notified here to bring the
        // property sheet in line with the new selection.
        m_dlg->OnPageSelectionChanged();
    }

    // A row of the sheet shown now, counted from the top. A change can rebuild the sheet, so tests
    // call row() again and do not keep the pointer.
    CPWItem *row(int i) const { return m_dlg->m_propertyGrid->m_rows.at(i); }

private slots:
    // Makes the pointer type known to Qt's meta-object system by name, which queued signals that
    // carry such a tile need at run time.
    void initTestCase() { qRegisterMetaType<CILItem *>(); }

    // Runs before every test function and every data row. The Stars field is added last, which is
    // why it ends the field lists the tests expect. The first item, with code ID-4711, is record
    // 0, the one drawn and read back in buildSaveReopenAndDraw().
    void init()
    {
        m_fx.reset(new CReportFixture);
        m_fx->data->doc.fields << makeTitledField(CDataFile::DT_RATING, QStringLiteral("Stars"), QStringLiteral("stars"));
        m_fx->addItem(QStringLiteral("Dune"), QStringLiteral("ID-4711"), {Qt::red});
        m_fx->addItem(QStringLiteral("Emma"), QStringLiteral("ID-0815"), {Qt::blue});
        // Scripts are emptied before as well as after each test, so an answer left over from
        // elsewhere cannot reply to a question here.
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
        CIconList::setPointerSource([this] { return m_pointer; });
    }

    void cleanup()
    {
        // The installed source captures this object, so it is taken out before anything else is
        // torn down.
        CIconList::setPointerSource(CIconList::PointerSource());
        // The window is destroyed while the fixture it points into still exists; the next init()
        // replaces the fixture.
        m_win.reset();
        m_dlg = nullptr;
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
    }

    void addAndDeletePages()
    {
        open(0);
        QCOMPARE(tileTexts(pageList()), QStringList{"Untitled"});
        QVERIFY(pageList()->getSelectedItem());
        QVERIFY(!m_dlg->m_pagesPanel->m_delPage->isEnabled());
        QVERIFY(m_dlg->m_pagesPanel->m_addPage->isEnabled());
        // Calls the slot directly, past the disabled button: the slot itself must also refuse to
        // remove the last page.
        m_dlg->OnDelPage();
        QCOMPARE(pages().size(), 1);

        QTest::mouseClick(m_dlg->m_pagesPanel->m_addPage, Qt::LeftButton);
        QTest::mouseClick(m_dlg->m_pagesPanel->m_addPage, Qt::LeftButton);
        // A new page is numbered by the count it brings the list to: one page gives "Pages 2", two
        // give "Pages 3".
        QCOMPARE(names(pages()), QStringList({"Untitled", "Pages 2", "Pages 3"}));
        QCOMPARE(pe()->currentPage, pages().last());
        QCOMPARE(pageList()->getSelectedItem()->m_text, QStringLiteral("Pages 3"));
        // 840 units is the width of A4: 210 mm at 4 units per millimetre, which is 101.6 units per
        // inch.
        QVERIFY(qAbs(pages().last()->width - 840) < 1e-9);
        QVERIFY(m_dlg->m_pagesPanel->m_delPage->isEnabled());

        // Delete "Pages 2": the first page becomes current; a new page may
        // repeat a name.
        showPage(1);
        // Answer 0 confirms the deletion; -1, used further down, declines it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QTest::mouseClick(m_dlg->m_pagesPanel->m_delPage, Qt::LeftButton);
        QCOMPARE(names(pages()), QStringList({"Untitled", "Pages 3"}));
        QCOMPARE(pe()->currentPage, pages().first());
        QCOMPARE(pageList()->getSelectedItem()->m_page, pages().first());
        QTest::mouseClick(m_dlg->m_pagesPanel->m_addPage, Qt::LeftButton);
        // After the deletion two pages were left, so the count gives "Pages 3" a second time.
        // Names are therefore no key for finding a page.
        QCOMPARE(names(pages()), QStringList({"Untitled", "Pages 3", "Pages 3"}));

        // No to the question deletes nothing.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        m_dlg->OnDelPage();
        QCOMPARE(pages().size(), 3);

        // Sequence 0 is shown as the infinity sign and other numbers as they are. The values are
        // written straight into the pages, so updatePagesList() is needed before the tiles show
        // them.
        pages()[0]->sequence = 0;
        pages()[1]->sequence = 3;
        m_dlg->updatePagesList();
        QCOMPARE(pageList()->items().at(0)->m_cornerText, QString(QChar(0x221E)));
        QCOMPARE(pageList()->items().at(1)->m_cornerText, QStringLiteral("3"));
        pkSaveShot(m_win.data(), QStringLiteral("designer-pages.png"));
    }

    void blocksAreDroppedOnlyOnPages()
    {
        open(0);
        CREPage *block = addBlock();
        QVERIFY(block);
        QCOMPARE(block->name, QStringLiteral("Untitled"));
        // The proposed block size is 3 by 2 inches, at 101.6 units per inch: 304.8 by 203.2 units.
        QVERIFY(qAbs(block->width - 3 * 101.6) < 0.01);
        QVERIFY(qAbs(block->height - 2 * 101.6) < 0.01);
        QCOMPARE(pe()->currentPage, block);
        // While a block is being edited no page counts as selected, so the page list shows no
        // selection and the page properties are off.
        QVERIFY(pageList()->getSelectedItem() == nullptr);
        QVERIFY(m_dlg->m_pagesPanel->m_delBlock->isEnabled());
        QVERIFY(!m_dlg->m_pagesPanel->m_pageProps->isEnabled());
        CILItem *tile = blockList()->items().first();

        // Not inside a block.
        m_dlg->OnBlockItemDropped(tile, editorCentre());
        // The editor's centre is a spot that accepts the same tile further down, once a page is
        // current. What refuses it here is that the block itself is being edited.
        QVERIFY(contentsOf(block).isEmpty());

        showPage(0);
        CREPage *page = pages().first();
        QCOMPARE(pe()->currentPage, page);
        // The left edge, the top edge and a point 5 pixels beyond the right edge all count as
        // outside the editor.
        for (QPoint local : {QPoint(0, 50), QPoint(50, 0), QPoint(pe()->width() + 5, 50)})
            m_dlg->OnBlockItemDropped(tile, pe()->mapToGlobal(local));
        QVERIFY(contentsOf(page).isEmpty());

        // A page tile dragged onto the editor adds nothing either.
        dragTile(pageList(), pageList()->items().first(), editorCentre());
        QVERIFY(contentsOf(page).isEmpty());
        QCOMPARE(pages().size(), 1);

        // The real drag of the block tile onto the page.
        dragTile(blockList(), tile, editorCentre());
        const QList<CREPageItem *> refs = contentsOf(page, CREPageItem::KindBlock);
        QCOMPARE(refs.size(), 1);
        // A reference knows its block in two ways: by the key in fieldId and by the blockPage
        // pointer. It also shares the block's thumbnail object and has no copy of it, so the
        // pointers are compared.
        QCOMPARE(refs.first()->fieldId, CReportPE::blockKey(block));
        QCOMPARE(refs.first()->blockPage, block);
        QCOMPARE(refs.first()->blockThumbnail, block->thumbnail);
        // Dragging a tile onto the page places a reference and leaves the tile in its list.
        QCOMPARE(tileTexts(blockList()), QStringList{"Untitled"});
    }

    void deletingABlockRemovesEveryReference()
    {
        open(0);
        QTest::mouseClick(m_dlg->m_pagesPanel->m_addPage, Qt::LeftButton);
        QTest::mouseClick(m_dlg->m_pagesPanel->m_addPage, Qt::LeftButton);
        CREPage *block = addBlock();
        CILItem *tile = blockList()->items().first();
        for (int i = 0; i < 3; ++i) {
            showPage(i);
            m_dlg->OnBlockItemDropped(tile, editorCentre());
            QCOMPARE(contentsOf(pages().at(i), CREPageItem::KindBlock).size(), 1);
        }
        // The third page is still current, so it now holds two references. Deleting must clear
        // several from one page, not just the first it meets.
        m_dlg->OnBlockItemDropped(tile, editorCentre() + QPoint(20, 20));
        // The document's other reports place the block too.
        for (int r = 0; r < 2; ++r) {
            // With the designer's own report this makes three, the number expected after reading
            // back.
            auto *report = new CReportPE::SPReport;
            CREPage *other = new CREPage(pe()->style, m_fx->data.get());
            report->pages << other;
            pe()->reports << report;
            // The reference is built by hand, so its block pointer and thumbnail have to be filled
            // in next to the key.
            CREPageItem *ref = placeContent(other, CREPageItem::KindBlock, 10, 10, 100, 60, CReportPE::blockKey(block));
            ref->blockPage = block;
            ref->blockThumbnail = block->thumbnail;
            placeContent(other, CREPageItem::KindText, 10, 100, 100, 30)->text = QStringLiteral("stays");
        }
        // Page 2 is shown before the block, yet after the deletion the first page becomes current,
        // not the page seen last.
        showPage(1);
        // The delete button acts on the block being edited, so the block has to be made current
        // first.
        m_dlg->OnPageSelected(blockList()->items().first());
        QCOMPARE(pe()->currentPage, block);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QTest::mouseClick(m_dlg->m_pagesPanel->m_delBlock, Qt::LeftButton);
        QVERIFY(pe()->blocks.isEmpty());
        QCOMPARE(pe()->currentPage, pages().first());
        QCOMPARE(pageList()->getSelectedItem()->m_page, pages().first());
        QVERIFY(blockList()->items().isEmpty());

        // Saved, read back and drawn: no report keeps a reference.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            QCOMPARE(pe()->save(out), 0);
        }
        // A second editor on the same data. For both save() and load(), 0 is success.
        CReportPE reopened(m_fx->data.get(), &m_fx->settings);
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(reopened.load(in), 0);
        QCOMPARE(reopened.reports.size(), 3);
        for (CReportPE::SPReport *report : reopened.reports) {
            for (CREPage *page : report->pages) {
                QVERIFY(contentsOf(page, CREPageItem::KindBlock).isEmpty());
                // Image before painter: the painter is destroyed first, at the end of each round,
                // and must not outlive the image it paints on.
                QImage image(200, 280, QImage::Format_RGB32);
                QPainter painter(&image);
                CDrawMode mode(false, true, true, m_fx->data.get());
                // The record is chosen before prefillData(), and that runs before draw(), so the
                // page is drawn with the first item's values.
                page->recordIndex = 0;
                page->prefillData();
                page->draw(&painter, QRectF(0, 0, 200, 280), &mode, reopened.style, true);
            }
        }
        // Removing the references leaves the other contents of those reports alone.
        QCOMPARE(contentsOf(reopened.reports.at(1)->pages.first(), CREPageItem::KindText).size(), 1);
    }

    void referencesShowTheEditedBlock()
    {
        open(0);
        CREPage *block = addBlock();
        showPage(0);
        m_dlg->OnBlockItemDropped(blockList()->items().first(), editorCentre());
        CREPageItem *ref = contentsOf(pages().first(), CREPageItem::KindBlock).first();
        // A copy of the image, not of the pointer: the reference keeps the same thumbnail object
        // while its pixels change, so comparing pointers alone would show no difference.
        const QImage before = *block->thumbnail;
        m_dlg->OnPageSelected(blockList()->items().first());
        // Covers the whole block in red, so the middle pixel of the thumbnail has to turn red as
        // well.
        CREPageItem *picture = placeContent(block, CREPageItem::KindPicture, 0, 0, block->width, block->height);
        picture->image = colourSquare(Qt::red, 40);
        showPage(0);
        QCOMPARE(ref->blockThumbnail, block->thumbnail);
        QVERIFY(*block->thumbnail != before);
        const QImage &thumb = *block->thumbnail;
        const QColor centre = thumb.pixelColor(thumb.width() / 2, thumb.height() / 2);
        // The limits leave room for scaling and blending; plain red would be 255 with no green.
        QVERIFY2(centre.red() > 200 && centre.green() < 60, qPrintable(centre.name()));
    }

    // A block made taller or shorter in its properties: its references take
    // the new size and those below one another move with it, so printed rows
    // keep their spacing; where they now run into something or off the page,
    // the user is told.
    void blockSizeMovesItsReferences_data()
    {
        QTest::addColumn<QString>("height");  // inches
        QTest::addColumn<QString>("below");   // what lies under the references
        QTest::addColumn<double>("step");     // row pitch afterwards
        QTest::addColumn<bool>("told");
        // The block starts at 0.50 inch. Half an inch more is 50.8 units, so the pitch grows from
        // 70 to 120.8 and the gap between rows stays 120.8 - 101.6 = 19.2, as it was with 70 -
        // 50.8.
        QTest::newRow("taller") << "1.00" << "" << 70.0 + 50.8 << false;
        QTest::newRow("shorter") << "0.25" << "" << 70.0 - 25.4 << false;
        // The rows end up at 100, 220.8 and 341.6, each 101.6 high. The second reaches down to
        // 322.4 and so runs into the label, which starts at 300 and does not move.
        QTest::newRow("taller, onto a label") << "1.00" << "label" << 70.0 + 50.8 << true;
        // The block grows by 3.5 inches, 355.6 units, giving a pitch of 425.6. The third row
        // starts at 951.2 and ends at 1357.6, beyond the page height of 1188.
        QTest::newRow("taller, off the page") << "4.00" << "" << 70.0 + 355.6 << true;
        QTest::newRow("same size") << "0.50" << "" << 70.0 << false;
    }
    void blockSizeMovesItsReferences()
    {
        QFETCH(QString, height);
        QFETCH(QString, below);
        QFETCH(double, step);
        QFETCH(bool, told);
        open(0);
        CREPage *block = addBlock();
        QVERIFY(block);
        // 203.2 by 50.8 units. The first column then ends at 223.2, well clear of the second at
        // 320, so the columns do not touch sideways.
        block->setPageSize(QSizeF(2 * 101.6, 0.5 * 101.6));
        const QString key = CReportPE::blockKey(block);
        showPage(0);
        CREPage *page = pages().first();
        // The message to the user lists the pages concerned by name, so the page gets one that can
        // be recognised.
        page->name = QStringLiteral("Rows");
        // Two columns of three rows, 70 units apart.
        QList<CREPageItem *> refs;
        for (int c = 0; c < 2; ++c) {
            for (int r = 0; r < 3; ++r) {
                CREPageItem *ref = placeContent(page, CREPageItem::KindBlock, 20 + c * 300, 100 + r * 70,
                                                block->width, block->height, key);
                ref->blockPage = block;
                ref->blockThumbnail = block->thumbnail;
                // The same number is the index in refs, which the checks after the change use to
                // find the row and column again.
                ref->order = c * 3 + r;
                refs << ref;
            }
        }
        if (below == QLatin1String("label"))
            placeContent(page, CREPageItem::KindLabel, 20, 300, 500, 40)->text = QStringLiteral("Total");
        // Placed after the optional "Total" label, so that it is the last label on the page when
        // its position is compared later. It lies above all the rows and must not move.
        const QPointF title = framePos(placeContent(page, CREPageItem::KindLabel, 20, 20, 400, 40));

        m_dlg->OnPageSelected(blockList()->items().first());
        // Captures local variables by reference, so it is taken out again right after the click.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *size = qobject_cast<CPaperSizeDlgWin *>(dialog);
            if (!size)
                return false;
            // Index 0 is inches, so a typed 1.00 has to come out as 101.6 units. The unit is set
            // before the numbers that are to be read in it.
            size->m_dlg->m_unitsCombo->setCurrentIndex(0);
            size->m_dlg->m_widthEdit->setText(QStringLiteral("2.00"));
            size->m_dlg->m_heightEdit->setText(height);
            size->m_dlg->OnOk();
            return true;
        });
        // Queued for the warning in the rows where the user is told. In the other rows no box may
        // appear, which the list of asked boxes checks below.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QTest::mouseClick(m_dlg->m_pagesPanel->m_blockProps, Qt::LeftButton);
        CUiSeam::setDialogHandler(nullptr);
        const double blockHeight = height.toDouble() * 101.6;
        QVERIFY(qAbs(block->height - blockHeight) < 0.01);

        for (int c = 0; c < 2; ++c) {
            for (int r = 0; r < 3; ++r) {
                const CREPageItem *ref = refs.at(c * 3 + r);
                const QPointF at = framePos(ref);
                QVERIFY2(qAbs(at.x() - (20 + c * 300)) < 0.01, qPrintable(QString::number(at.x())));
                // Row 0 stays at 100 and each row below shifts by as much as all the rows above it
                // have grown: with a pitch of 120.8, row 2 goes from 240 to 341.6.
                QVERIFY2(qAbs(at.y() - (100 + r * step)) < 0.01, qPrintable(QString::number(at.y())));
                QVERIFY(qAbs(ref->size.height() - blockHeight) < 0.01);
                // The frame's outline has to follow the content's size, or selecting and overlap
                // checks would go by the old height.
                QVERIFY(qAbs(ref->owner->shape.boundingRect().height() - blockHeight) < 0.01);
                QCOMPARE(ref->blockThumbnail, block->thumbnail);
            }
        }
        // Nothing else moves.
        QCOMPARE(framePos(contentsOf(page, CREPageItem::KindLabel).last()), title);

        QStringList boxes;
        for (const CInfoDlgWin::sAsked &box : CInfoDlgWin::askedBoxes())
            boxes << box.title + QStringLiteral(": ") + box.text;
        if (told)
            QCOMPARE(boxes, QStringList({"Block Properties: The block's references now overlap other "
                                         "objects or pass the edge of the page:\r\nRows"}));
        else
            QCOMPARE(boxes, QStringList());

        // Printed: no two rows draw over each other unless the user was told.
        if (!told) {
            for (int i = 0; i < refs.size(); ++i) {
                for (int j = i + 1; j < refs.size(); ++j) {
                    // The outline is in the frame's own coordinates, so it is mapped onto the page
                    // before two references are compared.
                    const QRectF a = refs.at(i)->owner->transform.mapRect(refs.at(i)->owner->shape.boundingRect());
                    const QRectF b = refs.at(j)->owner->transform.mapRect(refs.at(j)->owner->shape.boundingRect());
                    const QRectF common = a.intersected(b);
                    // Rectangles that do not meet give an empty intersection and pass. A shared
                    // strip of up to half a unit is let through as rounding at the edges.
                    QVERIFY(common.width() <= 0.5 || common.height() <= 0.5);
                }
            }
        }
    }

    void listOrderIsDocumentOrder()
    {
        open(0);
        QTest::mouseClick(m_dlg->m_pagesPanel->m_addPage, Qt::LeftButton);
        QTest::mouseClick(m_dlg->m_pagesPanel->m_addPage, Qt::LeftButton);
        CIconList *list = pageList();
        // The widget that holds the tiles. Targets are given in its coordinates, with tiles 64
        // pixels high: y = 168 is in the lower half of the third tile, so the dragged one goes
        // below it.
        QWidget *column = list->m_containers.first()->widget();
        // The first tile goes below the last one.
        dragTile(list, list->items().first(), column->mapToGlobal(QPoint(40, 64 * 2 + 40)));
        QCOMPARE(tileTexts(list), QStringList({"Pages 2", "Pages 3", "Untitled"}));
        QCOMPARE(names(pages()), tileTexts(list));
        // y = 10 is in the upper half of the first tile, so the last one is put above it and the
        // old order is back.
        dragTile(list, list->items().at(2), column->mapToGlobal(QPoint(40, 10)));
        QCOMPARE(names(pages()), QStringList({"Untitled", "Pages 2", "Pages 3"}));
        QCOMPARE(names(pages()), tileTexts(list));

        CREPage *one = addBlock();
        CREPage *two = addBlock();
        // The names are set on the blocks directly, so the list has to be refreshed before its
        // tiles can be told apart.
        one->name = "one";
        two->name = "two";
        m_dlg->updatePagesList();
        CIconList *blocks = blockList();
        QWidget *blockColumn = blocks->m_containers.first()->widget();
        // y = 104 is in the lower half of the second tile, which puts the first block below it.
        dragTile(blocks, blocks->items().first(), blockColumn->mapToGlobal(QPoint(40, 64 + 40)));
        QCOMPARE(tileTexts(blocks), QStringList({"two", "one"}));
        QCOMPARE(names(pe()->blocks), tileTexts(blocks));
    }

    // The card designer differs from the report designer in three ways: Icon stands in place of
    // Pictures, there is no page number, and there is no bar code object.
    void objectTree_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("objects");
        QTest::newRow("report") << 0 << QStringList({"Title", "Bought", "Pictures", "Price", "Code", "Stars"})
                                << QStringList({"Page number", "Date", "DB Name"})
                                << QStringList({"Text", "Image", "Bar Code"});
        QTest::newRow("card") << 1 << QStringList({"Title", "Bought", "Icon", "Price", "Code", "Stars"})
                              << QStringList({"Date", "DB Name"}) << QStringList({"Text", "Image"});
    }

    void objectTree()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, data);
        QFETCH(QStringList, variables);
        QFETCH(QStringList, objects);
        open(mode);
        QTreeWidget *tree = m_dlg->m_fieldTree;
        QCOMPARE(tree->topLevelItemCount(), 3);
        const QList<QStringList> expected{data, variables, objects};
        for (int t = 0; t < 3; ++t) {
            QStringList texts;
            for (int i = 0; i < tree->topLevelItem(t)->childCount(); ++i)
                texts << tree->topLevelItem(t)->child(i)->text(0);
            QCOMPARE(texts, expected.at(t));
        }
        // The fields that the property sheets offer, by id, in document order and the same in both
        // modes. Pictures are in neither list, and the rating field is text but not bar code.
        // sheets() relies on these positions.
        QCOMPARE(m_dlg->m_textFields, QStringList({"title", "bought", "price", "code", "stars"}));
        QCOMPARE(m_dlg->m_barcodeFields, QStringList({"title", "bought", "price", "code"}));
        // Shift stops dragging out of the tree until it is released.
        QTest::keyPress(m_dlg, Qt::Key_Shift);
        QVERIFY(!tree->dragEnabled());
        QTest::keyRelease(m_dlg, Qt::Key_Shift);
        QVERIFY(tree->dragEnabled());
    }

    void addingObjects()
    {
        open(0);
        CREPage *page = pe()->currentPage;
        for (const char *top : {"Data", "Variables", "Objects"})
            dropEntry(QLatin1String(top), QPointF(100, 300));
        QVERIFY(page->items.isEmpty());

        QTest::keyPress(m_dlg, Qt::Key_Alt);
        // While Alt is held, dropping a field also places its title. It stays held for the next
        // drops, up to the release below.
        QVERIFY(m_dlg->m_addTitle);
        dropEntry(QStringLiteral("Title"), QPointF(100, 300));
        // The value comes first and its title second; the lines below depend on that order.
        QCOMPARE(page->items.size(), 2);
        CREPageItem *value = page->items.at(0)->child;
        CREPageItem *title = page->items.at(1)->child;
        QCOMPARE(value->kind, int(CREPageItem::KindRecordField));
        QCOMPARE(value->fieldId, QStringLiteral("title"));
        QCOMPARE(value->size, QSizeF(150, 25));
        QCOMPARE(value->font.pointSize(), 16);
        // The value may be bound to another field later through the sheet, while the title's
        // binding is fixed.
        QVERIFY(!value->fixedBinding);
        QCOMPARE(title->kind, int(CREPageItem::KindLabel));
        QVERIFY(title->fixedBinding);
        QCOMPARE(title->fieldId, QStringLiteral("title"));
        // The title sits directly on top of the value: both are 25 units apart because the value
        // is 25 high.
        QVERIFY(qAbs(framePos(title).y() - (framePos(value).y() - 25)) < 1e-6);
        QVERIFY(qAbs(framePos(title).x() - framePos(value).x()) < 1e-6);

        // At the top edge the title is moved back inside.
        dropEntry(QStringLiteral("Title"), QPointF(100, 0));
        QCOMPARE(page->items.size(), 4);
        // The value is dropped at y = 0, which would put its title at -25, so it has to be brought
        // back onto the page.
        QVERIFY(framePos(page->items.at(3)->child).y() >= 0);

        // Variables never bring a title.
        dropEntry(QStringLiteral("Date"), QPointF(300, 500));
        QCOMPARE(page->items.size(), 5);
        CREPageItem *date = page->items.last()->child;
        // Ids that start with # stand for built-in objects and not for fields of the data file.
        QCOMPARE(date->fieldId, QStringLiteral("#date"));
        QCOMPARE(date->text, QStringLiteral("DATE"));
        QVERIFY(date->fixedBinding);
        QTest::keyRelease(m_dlg, Qt::Key_Alt);
        // With Alt released, each drop below adds one item: five items become six, seven and
        // eight.
        QVERIFY(!m_dlg->m_addTitle);

        dropEntry(QStringLiteral("Pictures"), QPointF(400, 400));
        QCOMPARE(page->items.last()->child->kind, int(CREPageItem::KindImageList));
        QCOMPARE(page->items.last()->child->size, QSizeF(120, 120));
        dropEntry(QStringLiteral("Bar Code"), QPointF(400, 600));
        QCOMPARE(page->items.last()->child->kind, int(CREPageItem::KindBarcode));
        QVERIFY(page->items.last()->child->staticText);
        dropEntry(QStringLiteral("Text"), QPointF(400, 700));
        QCOMPARE(page->items.last()->child->fieldId, QStringLiteral("#text"));
        QCOMPARE(page->items.size(), 8);

        // A cancelled image chooser adds nothing; a picture file adds it.
        CUiSeam::setScriptedPaths({QStringList()});
        dropEntry(QStringLiteral("Image"), QPointF(50, 50));
        QCOMPARE(page->items.size(), 8);
        // An empty list stood for a cancelled chooser; this one holds a single path, for the one
        // chooser that opens next.
        CUiSeam::setScriptedPaths({{m_fx->settings.dataFolder + "cards/meadow.png"}});
        dropEntry(QStringLiteral("Image"), QPointF(50, 50));
        QCOMPARE(page->items.size(), 9);
        QCOMPARE(page->items.last()->child->kind, int(CREPageItem::KindPicture));
        QCOMPARE(page->items.last()->child->fieldId, QStringLiteral("#image"));

        // Drops come only from this program's widgets.
        QMimeData data;
        // The same format that dropEntry() uses, but with no source widget, which is what makes
        // the editor refuse it.
        data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
        QVERIFY(!pe()->dropPayload(&data, viewPoint(20, 20), nullptr));
        QCOMPARE(page->items.size(), 9);
        pkSaveShot(m_win.data(), QStringLiteral("designer-objects.png"));
    }

    void cardObjectsAre12Points()
    {
        open(1);
        dropEntry(QStringLiteral("Icon"), QPointF(20, 20));
        CREPageItem *icon = pe()->currentPage->items.last()->child;
        QCOMPARE(icon->kind, int(CREPageItem::KindIcon));
        // Objects on a card start at 12 points, where addingObjects() finds 16 on a report page.
        QCOMPARE(icon->font.pointSize(), 12);
    }

    void sheets()
    {
        open(0);
        CREPage *page = pe()->currentPage;
        CREPageItem *field = placeContent(page, CREPageItem::KindRecordField, 10, 10, 150, 25, "title");
        CREPageItem *other = placeContent(page, CREPageItem::KindRecordField, 10, 60, 150, 25, "price");
        CREPageItem *picture = placeContent(page, CREPageItem::KindPicture, 10, 120, 50, 50);
        // A sheet belongs to a single object, so two selected fields show no rows, the same as no
        // selection. A picture has no sheet either.
        select({field, other});
        QCOMPARE(m_dlg->m_propertyGrid->m_rows.size(), 0);
        select({});
        QCOMPARE(m_dlg->m_propertyGrid->m_rows.size(), 0);
        select({picture});
        QCOMPARE(m_dlg->m_propertyGrid->m_rows.size(), 0);

        select({field});
        QCOMPARE(m_dlg->m_propertyGrid->m_rows.size(), 6);
        QCOMPARE(row(5)->m_label, QStringLiteral("Field"));
        // Index 0 is "title", the first entry of m_textFields, which this row offers in the same
        // order.
        QCOMPARE(row(5)->m_index, 0);
        pkSaveShot(m_win.data(), QStringLiteral("designer-sheet.png"));
        // Only the colour edited: the binding stays.
        row(0)->m_color = QColor(1, 2, 3);
        m_dlg->OnPropertyChanged();
        QCOMPARE(field->color, QColor(1, 2, 3));
        QCOMPARE(field->fieldId, QStringLiteral("title"));
        // Another field chosen: bound to it, titled by it, sheet rebuilt.
        row(5)->m_combo->setCurrentIndex(3);
        // Index 3 in title, bought, price, code.
        QCOMPARE(field->fieldId, QStringLiteral("code"));
        QCOMPARE(field->text, QStringLiteral("Code"));
        QCOMPARE(row(5)->m_index, 3);

        // A binding the Field row cannot show survives a colour edit.
        CREPageItem *icon = placeContent(page, CREPageItem::KindRecordField, 10, 200, 150, 25, "icon");
        select({icon});
        // An icon field is not among the choices, so the row falls back to index 0, which reads as
        // "title". Writing that back on every change would bind the field to "title"; the sheet
        // must store the binding just when this row was the one edited.
        QCOMPARE(row(5)->m_index, 0);
        row(0)->m_color = QColor(9, 9, 9);
        m_dlg->OnPropertyChanged();
        QCOMPARE(icon->fieldId, QStringLiteral("icon"));
        QCOMPARE(icon->color, QColor(9, 9, 9));

        // Variables and titles have no Field row; free text its own sheet.
        CREPageItem *date = placeContent(page, CREPageItem::KindLabel, 10, 300, 120, 25, "#date");
        date->fixedBinding = true;
        select({date});
        // One row fewer than a field's sheet, because a variable cannot be bound to anything else.
        QCOMPARE(m_dlg->m_propertyGrid->m_rows.size(), 5);
        CREPageItem *text = placeContent(page, CREPageItem::KindLabel, 10, 350, 120, 25, "#text");
        text->text = QStringLiteral("Hello");
        select({text});
        QCOMPARE(row(0)->m_text, QStringLiteral("Hello"));
        QCOMPARE(row(2)->m_text, QStringLiteral("Hello"));
        // Column 1 holds the value. The edit goes through the table as typing would, and reaches
        // the object without a further call.
        m_dlg->m_propertyGrid->m_table->item(0, 1)->setText(QStringLiteral("Bye"));
        QCOMPARE(text->text, QStringLiteral("Bye"));

        // A barcode keeps a field it cannot offer when another row changes.
        CREPageItem *code = placeContent(page, CREPageItem::KindBarcode, 300, 300, 120, 120, "stars");
        select({code});
        QCOMPARE(m_dlg->m_propertyGrid->m_rows.size(), 5);
        // The four bar code fields and a first entry for no field, so a field's choice is its
        // index in m_barcodeFields plus one.
        QCOMPARE(row(0)->m_choices.size(), 5);
        row(1)->m_combo->setCurrentIndex(2);
        QCOMPARE(code->barcodeType, 2);
        QCOMPARE(code->fieldId, QStringLiteral("stars"));
        row(0)->m_combo->setCurrentIndex(4);
        QCOMPARE(code->fieldId, QStringLiteral("code"));
        row(0)->m_combo->setCurrentIndex(0);
        // The first choice takes the binding away.
        QCOMPARE(code->fieldId, QString());
    }

    void blockOrders_data()
    {
        QTest::addColumn<QList<int>>("orders");
        QTest::addColumn<int>("edited");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QList<int>>("expected");
        // The last reference takes place 1, and those that had 1 and 2 move up to 2 and 3. Places
        // stay unique and without gaps.
        QTest::newRow("last to second") << QList<int>{0, 1, 2, 3} << 3 << 1 << QList<int>{0, 2, 3, 1};
        QTest::newRow("first to last") << QList<int>{0, 1, 2, 3} << 0 << 3 << QList<int>{3, 0, 1, 2};
        // Nothing is chosen here (-1): selecting a reference is enough to turn 5, 5, 9 into 0, 1,
        // 2, with equal numbers kept in page order.
        QTest::newRow("renumbered") << QList<int>{5, 5, 9} << 0 << -1 << QList<int>{0, 1, 2};
    }

    void blockOrders()
    {
        QFETCH(QList<int>, orders);
        QFETCH(int, edited);
        QFETCH(int, chosen);
        QFETCH(QList<int>, expected);
        open(0);
        CREPage *block = addBlock();
        showPage(0);
        QList<CREPageItem *> refs;
        for (int i = 0; i < orders.size(); ++i) {
            CREPageItem *ref = placeContent(pages().first(), CREPageItem::KindBlock, 10 + 100 * i, 10, 90, 60,
                                            CReportPE::blockKey(block));
            ref->blockPage = block;
            ref->order = orders.at(i);
            refs << ref;
        }
        select({refs.at(edited)});
        // One choice for each reference on the page, so the index chosen is the new place itself.
        QCOMPARE(row(0)->m_choices.size(), orders.size());
        if (chosen >= 0)
            row(0)->m_combo->setCurrentIndex(chosen);
        QList<int> result;
        for (CREPageItem *ref : refs)
            result << ref->order;
        QCOMPARE(result, expected);
    }

    void cardProperties_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("expected");
        QTest::newRow("472 unchanged") << 472.0 << "400" << QString() << 472.0;
        // 472 units are shown as 400, so one shown unit is 1.18. 500 / 1.18 is 423.7, shown cut
        // down to 423, and 423 x 1.18 gives 499.14. Accepting the dialog unchanged can thus shift
        // a size slightly.
        QTest::newRow("500 comes back 499.14") << 500.0 << "423" << QString() << 499.14;
        QTest::newRow("zero refused") << 472.0 << "400" << "0" << 472.0;
        QTest::newRow("not a number refused") << 472.0 << "400" << "abc" << 472.0;
    }

    void cardProperties()
    {
        QFETCH(double, width);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(double, expected);
        open(1);
        CREPage *page = pe()->currentPage;
        page->setPageSize(QSizeF(width, 590));
        QString shownWidth;
        QString shownHeight;
        bool backgroundButton = false;
        // Runs nested: clicking the background button inside the paper size dialog opens the
        // colour dialog, which comes back to this same handler before the click returns.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (auto *picker = qobject_cast<CColorDialog *>(dialog)) {
                // The picture chooser opens in the shipped card pictures.
                if (picker->m_imageFolder != m_fx->settings.dataFolder + "cards/")
                    return true;
                picker->m_background.color = Qt::yellow;
                picker->m_background.image = QImage(m_fx->settings.dataFolder + "cards/parchment.png");
                picker->m_background.mode = 2;
                return true;
            }
            auto *size = qobject_cast<CPaperSizeDlgWin *>(dialog);
            if (!size)
                return false;
            shownWidth = size->m_dlg->m_widthEdit->text();
            shownHeight = size->m_dlg->m_heightEdit->text();
            for (QPushButton *button : size->findChildren<QPushButton *>()) {
                if (button->text() == "Set Background") {
                    backgroundButton = true;
                    button->click();
                }
            }
            if (!typed.isEmpty())
                size->m_dlg->m_widthEdit->setText(typed);
            size->m_dlg->m_nameEdit->setText("Card A");
            size->m_dlg->OnOk();
            return true;
        });
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QTest::mouseClick(m_dlg->m_propsButton, Qt::LeftButton);
        QVERIFY(backgroundButton);
        QCOMPARE(shownWidth, shown);
        QCOMPARE(shownHeight, QStringLiteral("500"));
        QVERIFY2(qAbs(page->width - expected) < 1e-9, qPrintable(QString::number(page->width, 'f', 6)));
        QVERIFY(qAbs(page->height - 590) < 1e-9);
        // In the data rows, every typed width is one that must be refused. A row with a valid
        // typed width would need a column of its own for this.
        const bool refused = !typed.isEmpty();
        // The queued answer is used up by the message about a bad size. If the size is accepted no
        // message appears and the answer is still waiting.
        QCOMPARE(CInfoDlgWin::pendingAnswers(), refused ? 0 : 1);
        QCOMPARE(pe()->reportName == "Card A", !refused);
        // A refused size discards everything chosen in the dialog, the name and the background
        // included, and the page keeps mode -1.
        QCOMPARE(page->backgroundMode, qint8(refused ? -1 : 2));
    }

    void reportAndPageProperties()
    {
        open(0);
        QString shown;
        QString inches;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *size = qobject_cast<CPaperSizeDlgWin *>(dialog);
            if (!size)
                return false;
            shown = size->m_dlg->m_widthEdit->text() + " x " + size->m_dlg->m_heightEdit->text();
            // The sequence field is not there in every use of this dialog, so the pointer is
            // checked. The value 3 is looked for after the page properties.
            if (size->m_dlg->m_seqCombo)
                size->m_dlg->m_seqCombo->setEditText("3");
            size->m_dlg->m_nameEdit->setText("Renamed");
            size->m_dlg->OnOk();
            // Read after OnOk(). These members are in inches, whatever unit the edit fields show.
            inches = QString::number(size->m_dlg->m_width, 'f', 2) + " x "
                     + QString::number(size->m_dlg->m_height, 'f', 2);
            return true;
        });
        QTest::mouseClick(m_dlg->m_propsButton, Qt::LeftButton);
        // The new page is A4: the paper list matches it and shows it in
        // millimetres; in inches it is 8.27 x 11.69 and comes back unchanged.
        QCOMPARE(shown, QStringLiteral("210.00 x 297.00"));
        QCOMPARE(inches, QStringLiteral("8.27 x 11.69"));
        // The page must come back exactly: 8.27 inches times 101.6 would be 840.23, so the
        // two-decimal figure is not precise enough to store.
        QVERIFY(qAbs(pages().first()->width - 840) < 1e-6);
        QVERIFY(qAbs(pages().first()->height - 1188) < 1e-6);
        QCOMPARE(pe()->reportName, QStringLiteral("Renamed"));
        // Opens the dialog a second time through the same handler, which overwrites both captured
        // strings; that is why they were compared before this click.
        QTest::mouseClick(m_dlg->m_pagesPanel->m_pageProps, Qt::LeftButton);
        QCOMPARE(pages().first()->name, QStringLiteral("Renamed"));
        QCOMPARE(pages().first()->sequence, 3);
        QCOMPARE(pageList()->items().first()->m_text, QStringLiteral("Renamed"));
        QCOMPARE(pageList()->items().first()->m_cornerText, QStringLiteral("3"));
    }

    void backgroundKeepsAGoodPicture()
    {
        CColorDialog picker(&m_fx->settings, false, nullptr);
        const QString good = m_fx->settings.dataFolder + "cards/meadow.png";
        QTemporaryDir dir;
        const QString bad = dir.path() + "/broken.png";
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        // Closing writes the buffered text to disk before the picker tries to read the file.
        file.close();
        CUiSeam::setScriptedPaths({{good}, {bad}});
        // One answer for two loads: the good picture must load without a message, and the broken
        // one uses it up.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        picker.slotLoadImage();
        const QImage first = picker.m_background.image;
        QVERIFY(!first.isNull());
        picker.slotLoadImage();
        QCOMPARE(picker.m_background.image.size(), first.size());
        // Size and a sample pixel together show that the first picture is still there after the
        // second load failed.
        QCOMPARE(picker.m_background.image.pixelColor(10, 10), QImage(good).pixelColor(10, 10));
        QCOMPARE(CInfoDlgWin::pendingAnswers(), 0);
    }

    void buildSaveReopenAndDraw()
    {
        open(0);
        CREPage *page = pe()->currentPage;
        // The order of these four drops, followed by the two blocks, is the order of kinds
        // expected after reopening.
        dropEntry(QStringLiteral("Text"), QPointF(40, 40));
        dropEntry(QStringLiteral("Title"), QPointF(40, 100));
        dropEntry(QStringLiteral("Pictures"), QPointF(40, 160));
        dropEntry(QStringLiteral("Bar Code"), QPointF(400, 160));
        CREPageItem *qr = page->items.last()->child;
        select({qr});
        // One is added because the first choice stands for no field.
        row(0)->m_combo->setCurrentIndex(m_dlg->m_barcodeFields.indexOf("code") + 1);
        row(1)->m_combo->setCurrentIndex(0); // QR Code
        QCOMPARE(qr->fieldId, QStringLiteral("code"));
        // The QR code gets room to be read.
        qr->owner->fitToRect(QRectF(400, 160, 300, 300), true);
        // Adding the block makes it current, so the page has to be shown again before the block
        // can be dropped on it.
        CREPage *block = addBlock();
        m_dlg->OnPageSelected(blockList()->items().first());
        placeContent(block, CREPageItem::KindRecordField, 5, 5, 200, 30, "title");
        showPage(0);
        m_dlg->OnBlockItemDropped(blockList()->items().first(), pe()->mapToGlobal(QPoint(60, 60)));
        m_dlg->OnBlockItemDropped(blockList()->items().first(), pe()->mapToGlobal(QPoint(120, 200)));
        QCOMPARE(contentsOf(page, CREPageItem::KindBlock).size(), 2);
        pkSaveShot(m_win.data(), QStringLiteral("designer-report.png"));
        QTest::mouseClick(m_dlg->m_saveButton, Qt::LeftButton);
        QCOMPARE(m_dlg->m_result, 0);

        QString folder = m_fx->storage->getNamebyID(0, true);
        // The separator is added just when the storage did not return one.
        if (!folder.endsWith('/'))
            folder += '/';
        QFile file(folder + "report1.pkr");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        CReportPE reopened(m_fx->data.get(), &m_fx->settings);
        QCOMPARE(reopened.load(in), 0);
        CREPage *back = reopened.reports.first()->pages.first();
        QList<int> kinds;
        for (CREPageItem *content : contentsOf(back))
            kinds << content->kind;
        QCOMPARE(kinds, QList<int>({CREPageItem::KindLabel, CREPageItem::KindRecordField, CREPageItem::KindImageList,
                                    CREPageItem::KindBarcode, CREPageItem::KindBlock, CREPageItem::KindBlock}));
        const QList<CREPageItem *> refs = contentsOf(back, CREPageItem::KindBlock);
        // The pointer has to lead to the block that the second editor loaded, so references are
        // tied to their blocks again on reading.
        QCOMPARE(refs.at(0)->blockPage, reopened.blocks.first());
        // References are numbered in the order they were dropped, starting from 0.
        QCOMPARE(refs.at(1)->order, 1);

        // The first item's page, drawn at ten pixels per unit around the code.
        back->recordIndex = 0;
        back->pageNumber = 1;
        back->prefillData();
        // 3400 pixels at ten per unit cover 340 units. Moved by 380 and 140, the image shows 380
        // to 720 across and 140 to 480 down, so the code at 400 to 700 and 160 to 460 has a margin
        // of 20 units on each side, which a QR reader needs to find it.
        QImage image(3400, 3400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(10, 10);
        // Comes after the scaling, so the distances are in page units and not in pixels.
        painter.translate(-380, -140);
        CDrawMode mode(false, true, true, m_fx->data.get());
        back->draw(&painter, &mode, reopened.style, true);
        // Ends painting before the image is handed to the reader.
        painter.end();
        QTemporaryDir dir;
        QCOMPARE(pkZbarRead(image, dir.path()), QByteArray("ID-4711"));
    }
};

PK_TEST_MAIN(TestDesignerTools)
#include "tst_designertools.moc"
