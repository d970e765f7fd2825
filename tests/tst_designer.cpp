// The template designer's window: pages and fields on the canvas, selection
// with the mouse and the field list, dragging items, bad template data, the
// page dialog, and the designer reached from the main window.
#include "testenv.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDrag>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include "collection/constructbasefile.h"
#include "designer/tepage.h"
#include "designer/tepagedlg.h"
#include "designer/tepagedlgwin.h"
#include "designer/tepageitem.h"
#include "designer/tepageitemhandle.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "entryform/entrydlgwin.h"
#include "collectionfiles.h"
#include "entryformfixture.h"
#include "itemcommandsfixture.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "settings/appsettings.h"

namespace {
// The enumerators, such as E::FNumber, index both doc.fields and the designer's working copy
// m_fields.
typedef CEntryFormFixture E;

// Sends a press and its release straight to the widget. sendEvent() skips the search for the child
// under the pointer, so the designer gets the event even where an item covers the point, and it
// returns only when the event has been handled. Positions are therefore in the coordinates of the
// widget passed in.
void press(QWidget *widget, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
           const QPoint &pos)
{
    QMouseEvent event(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), button, button,
                      modifiers);
    QApplication::sendEvent(widget, &event);
    // On a release the button is named as the cause but is no longer among those held, hence
    // NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), button,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}

// A press and a move with the left button held: the move starts a drag.
void pressAndDrag(QWidget *widget, const QPoint &from, const QPoint &to,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(widget, &event);
    // A move has no causing button; the held left button stands in the second button argument, and
    // that is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     modifiers);
    QApplication::sendEvent(widget, &move);
    // By now the drag is over: the drag runner was called inside the move event, so this release
    // meets a designer that has already taken or refused the drop.
    QMouseEvent release(QEvent::MouseButtonRelease, to, widget->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(widget, &release);
}
}

// Drives the template designer with mouse events made by hand and checks items, selection and
// stored cells. open() builds the window on the fixture's collection and keeps its content in d;
// the helpers then turn field IDs into item indexes, list rows and points. Events go to d itself,
// and a drag runner stands in for the real drag by calling dropPayload(). Geometry lives in the
// items until a page change copies it into d->m_fields, while the collection in f->data must stay
// as it was.
class TestDesigner : public QObject
{
    Q_OBJECT

private:
    E *f = nullptr;
    CTmplEditorWin *win = nullptr;
    // Content of win and gone with it; cleanup() only resets the pointer.
    CTmplEditor *d = nullptr;

    // The content is set up through init() before the window shows; the tests read pages and items
    // as soon as this returns.
    void open()
    {
        win = new CTmplEditorWin(f->data, f->settings, nullptr);
        d = win->m_content;
        d->init();
        win->show();
    }

    // Designer coordinates of a canvas point.
    QPoint at(const QPoint &canvasPoint) const { return d->m_page->pos() + canvasPoint; }
    // The centre is well away from the item's left column and top row, which do not count as a
    // hit.
    QPoint inside(int item) const { return at(d->m_items.at(item)->geometry().center()); }
    // A field has two items on its page, title and editor, and the flag picks one. The index holds
    // for the current page only: look it up again after a page change. Returns -1 if the field is
    // not on this page, which must not be passed to at().
    int itemOf(const QString &fieldId, bool title) const
    {
        for (int i = 0; i < d->m_items.size(); ++i) {
            if (d->m_items.at(i)->m_fieldId == fieldId && d->m_items.at(i)->m_isTitle == title)
                return i;
        }
        return -1;
    }
    QList<int> selected() const { return d->getSelected(); }
    // A row stores the index of its field in m_fields, or -1 in the empty first row; that value
    // has to be ruled out before it is used as an index.
    int rowOf(const QString &fieldId) const
    {
        for (int row = 0; row < d->m_fieldList->count(); ++row) {
            const int field = d->m_fieldList->item(row)->data(Qt::UserRole).toInt();
            if (field >= 0 && d->m_fields.at(field).fieldId == fieldId)
                return row;
        }
        return -1;
    }
    // An empty result covers both no current row and the empty first row.
    QString currentFieldId() const
    {
        const QListWidgetItem *row = d->m_fieldList->currentItem();
        const int field = row ? row->data(Qt::UserRole).toInt() : -1;
        return field >= 0 ? d->m_fields.at(field).fieldId : QString();
    }

private slots:
    void init()
    {
        f = new E;
        f->buildAllTypes();
    }
    // The drag runner is set on the class and not on one window, so it would live on into the next
    // test with references to dead local variables. It is taken away first.
    void cleanup()
    {
        CTmplEditor::setDragRunner(nullptr);
        delete win;
        win = nullptr;
        d = nullptr;
        delete f;
        f = nullptr;
    }

    void windowAndFirstPage()
    {
        open();
        QCOMPARE(win->size(), QSize(850, 595));
        QCOMPARE(win->windowTitle(), QStringLiteral("Template Editor"));
        QCOMPARE(d->m_page->geometry(), QRect(10, 15, 657, 530));
        QCOMPARE(d->m_okButton->pos(), QPoint(435, 565));
        QCOMPARE(d->m_cancelButton->pos(), QPoint(335, 565));
        QCOMPARE(d->m_fieldList->pos(), QPoint(690, 115));
        QCOMPARE(d->m_delFieldButton->pos(), QPoint(810, 535));
        QCOMPARE(d->m_pageCombo->count(), 2);
        QCOMPARE(d->m_pageCombo->itemText(1), QStringLiteral("Details"));
        QCOMPARE(d->m_currentPage, 0);
        QCOMPARE(d->m_result, -1);
        // Page "Main": every field with page 1 but the Icon field, title then editor.
        QStringList ids;
        // Items come in pairs, the title at an even index and its editor right after it, hence the
        // step of two.
        for (int i = 0; i < d->m_items.size(); i += 2) {
            QVERIFY(d->m_items.at(i)->m_isTitle);
            QVERIFY(!d->m_items.at(i + 1)->m_isTitle);
            QCOMPARE(d->m_items.at(i + 1)->m_fieldId, d->m_items.at(i)->m_fieldId);
            ids << d->m_items.at(i)->m_fieldId;
        }
        QCOMPARE(ids, QStringList({"title", "images", "num", "int", "date", "cat", "fixed", "rating",
                                   "none5", "res12"}));
        const CTEPageItem *num = d->m_items.at(itemOf("num", false));
        // Cells are 8 pixels wide and high. The stored position (9 << 8) | 1 is row 9, column 1,
        // which gives (8, 72); the title stands 16 pixels higher, at y 56.
        QCOMPARE(num->geometry(), QRect(8, 72, 120, 24));
        QCOMPARE(num->m_text, QStringLiteral("num title"));
        QCOMPARE(d->m_items.at(itemOf("num", true))->geometry(), QRect(8, 56, 120, 16));
        // The canvas measures 657 x 530, so an editor may fill it but for 8 pixels in width and 16
        // in height. A title has the same limit in width but may be only 64 high.
        QCOMPARE(num->maximumSize(), QSize(649, 514));
        QCOMPARE(d->m_items.at(itemOf("num", true))->maximumSize(), QSize(649, 64));
        // The types without a sample show only their label.
        QVERIFY(d->m_items.at(itemOf("none5", false))->m_preview.isNull());
        QVERIFY(!num->m_preview.isNull());
        // Field list: an empty first row, then every field but Icon fields.
        QCOMPARE(d->m_fieldList->count(), f->data->doc.fields.size());
        QCOMPARE(d->m_fieldList->item(0)->data(Qt::UserRole).toInt(), -1);
        // The Icon field has no row, and the empty first row makes up for it. That is why the row
        // count above equals the number of fields.
        QCOMPARE(rowOf("thumb"), -1);
        // "Ok" applies the template; a field can be added, none is chosen to delete.
        QVERIFY(d->m_okButton->isEnabled());
        QVERIFY(d->m_addFieldButton->isEnabled());
        QVERIFY(!d->m_delFieldButton->isEnabled());
        QVERIFY(d->m_cancelButton->isEnabled());
        pkSaveShot(win, QStringLiteral("designer.png"));
    }

    // Changing the page is what moves geometry from the items into the working copy. Until then a
    // moved item exists only on the canvas.
    void pageChangeStoresGeometry()
    {
        open();
        CTEPageItem *num = d->m_items.at(itemOf("num", false));
        // In cells this is column 5, row 20, 10 wide and 4 high. The low byte holds the column or
        // width and the high byte the row or height, so (20 << 8) | 5 and (4 << 8) | 10 are
        // expected below.
        num->setGeometry(40, 160, 80, 32);
        d->m_pageCombo->setCurrentIndex(1);
        QCOMPARE(d->m_currentPage, 1);
        QCOMPARE(d->m_fields.at(E::FNumber).cellPos[1], (20 << 8) | 5);
        QCOMPARE(d->m_fields.at(E::FNumber).cellSize[1], (4 << 8) | 10);
        // Only the working copy changed.
        QCOMPARE(f->data->doc.fields.at(E::FNumber).cellPos[1], (9 << 8) | 1);
        QStringList ids;
        for (const CTEPageItem *item : d->m_items)
            if (item->m_isTitle)
                ids << item->m_fieldId;
        QCOMPARE(ids, QStringList({"notes", "tags", "authors", "formula", "loc", "time", "id"}));
        d->m_pageCombo->setCurrentIndex(0);
        // The items of the first page are built anew from the working copy, so the index is looked
        // up again and the moved place must come back.
        QCOMPARE(d->m_items.at(itemOf("num", false))->geometry(), QRect(40, 160, 80, 32));
    }

    // The left column and the top row of an item do not count, but the right and bottom ones do: x
    // from 9 to 127 and y from 73 to 95 hit.
    void hitTest_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("hit");
        // The item stands at (8, 72), 120 x 24.
        QTest::newRow("first column") << QPoint(8, 80) << false;
        // The title above ends at y 71, so this point between title and editor belongs to neither.
        QTest::newRow("first row") << QPoint(20, 72) << false;
        QTest::newRow("second column and row") << QPoint(9, 73) << true;
        QTest::newRow("last column") << QPoint(127, 80) << true;
        QTest::newRow("last row") << QPoint(20, 95) << true;
        QTest::newRow("past the last column") << QPoint(128, 80) << false;
        QTest::newRow("past the last row") << QPoint(20, 96) << false;
    }
    void hitTest()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, hit);
        open();
        const int num = itemOf("num", false);
        // isOnItem() takes canvas coordinates, whereas a press takes designer coordinates, hence
        // at() further down.
        QCOMPARE(d->isOnItem(point.x(), point.y(), num), hit);
        // An index one past the end and -1 are answered with false and not used to reach into the
        // list.
        QVERIFY(!d->isOnItem(point.x(), point.y(), d->m_items.size()));
        QVERIFY(!d->isOnItem(point.x(), point.y(), -1));
        // A press there selects the item or nothing.
        press(d, Qt::LeftButton, Qt::NoModifier, at(point));
        QCOMPARE(selected(), hit ? QList<int>{num} : QList<int>{});
    }

    void selectionWithTheMouse()
    {
        open();
        const int num = itemOf("num", false);
        const int integer = itemOf("int", false);
        const int date = itemOf("date", false);
        // Plain press on an item: it alone, and its field's row.
        press(d, Qt::LeftButton, Qt::NoModifier, inside(num));
        QCOMPARE(selected(), QList<int>{num});
        QCOMPARE(currentFieldId(), QStringLiteral("num"));
        // With a field chosen, deleting it becomes possible; it is off as long as no row is
        // chosen.
        QVERIFY(d->m_states.delField);
        // Ctrl adds and toggles.
        press(d, Qt::LeftButton, Qt::ControlModifier, inside(integer));
        press(d, Qt::LeftButton, Qt::ControlModifier, inside(date));
        QCOMPARE(selected(), QList<int>({num, integer, date}));
        press(d, Qt::LeftButton, Qt::ControlModifier, inside(integer));
        // Toggling one item off leaves the others selected.
        QCOMPARE(selected(), QList<int>({num, date}));
        // Plain press on a selected item keeps the selection (for a drag).
        press(d, Qt::LeftButton, Qt::NoModifier, inside(date));
        QCOMPARE(selected(), QList<int>({num, date}));
        // Plain press on an unselected item leaves it alone selected.
        press(d, Qt::LeftButton, Qt::NoModifier, inside(integer));
        QCOMPARE(selected(), QList<int>{integer});
        // Plain press on empty canvas: nothing, and the empty row.
        press(d, Qt::LeftButton, Qt::NoModifier, at(QPoint(640, 200)));
        // This point lies near the right edge of the canvas, clear of the items on this page.
        QCOMPARE(selected(), QList<int>{});
        QCOMPARE(d->m_fieldList->currentRow(), 0);
        QVERIFY(!d->m_states.editField);
        // A press outside the canvas changes nothing.
        press(d, Qt::LeftButton, Qt::NoModifier, inside(num));
        press(d, Qt::LeftButton, Qt::NoModifier, QPoint(700, 20));
        // The canvas ends at x 666, so x 700 is beside it. The selection stays, but the press
        // position goes back to (0, 0), although the press before it had set one.
        QCOMPARE(selected(), QList<int>{num});
        QCOMPARE(d->m_pressPos, QPoint(0, 0));
    }

    void shiftAndRightClicks()
    {
        open();
        const int num = itemOf("num", false);
        // Looked up once and used throughout, as the page does not change in this test.
        const int integer = itemOf("int", false);
        // Two items over each other: int lies above num (later in the list).
        d->m_items.at(integer)->move(d->m_items.at(num)->pos() + QPoint(16, 0));
        // Moving the point along by the same 16 pixels keeps it inside num and also puts it inside
        // int.
        const QPoint both = inside(num) + QPoint(16, 0);
        press(d, Qt::LeftButton, Qt::ShiftModifier, both);
        QCOMPARE(selected(), QList<int>{integer});
        // A further Shift press takes the next item below the one already selected. int was
        // selected first, yet num comes first in the result, because the selection is listed by
        // item index and not by order of clicks.
        press(d, Qt::LeftButton, Qt::ShiftModifier, both);
        QCOMPARE(selected(), QList<int>({num, integer}));
        // With both items at this point selected there is nothing left to add, and Shift does not
        // take one away.
        press(d, Qt::LeftButton, Qt::ShiftModifier, both);
        QCOMPARE(selected(), QList<int>({num, integer}));

        // Right click on empty canvas: nothing changes, no menu.
        press(d, Qt::RightButton, Qt::NoModifier, at(QPoint(640, 200)));
        QCOMPARE(selected(), QList<int>({num, integer}));
        QVERIFY(!d->m_contextMenu->isVisible());
        // Right click on an unselected item adds it and opens the menu.
        const int date = itemOf("date", false);
        press(d, Qt::RightButton, Qt::NoModifier, inside(date));
        QCOMPARE(selected(), QList<int>({num, integer, date}));
        // Waits for the menu, which need not be visible the moment the press returns.
        PK_TRY_VERIFY(d->m_contextMenu->isVisible());
        QCOMPARE(currentFieldId(), QStringLiteral("date"));
        QVERIFY(d->m_editAction->isEnabled());
        QVERIFY(d->m_moveToPageMenu->isEnabled());
        // Closes the popup so that it does not stay open beyond this test.
        d->m_contextMenu->hide();
    }

    void fieldListSelects()
    {
        open();
        // A field on the other page: that page and its editor item.
        d->m_fieldList->setCurrentRow(rowOf("time"));
        QCOMPARE(d->m_pageCombo->currentIndex(), 1);
        QCOMPARE(d->m_currentPage, 1);
        // itemOf() runs after the page has changed, so it searches the items of the new page. The
        // editor gets selected, not the title.
        QCOMPARE(selected(), QList<int>{itemOf("time", false)});
        QCOMPARE(currentFieldId(), QStringLiteral("time"));
        // The first row selects nothing and edits nothing.
        d->m_fieldList->setCurrentRow(0);
        QCOMPARE(selected(), QList<int>{});
        QVERIFY(!d->m_states.editField);
        QVERIFY(!d->m_states.delField);
        // Protected fields may not be deleted.
        d->m_protectedIds << QStringLiteral("id");
        d->m_fieldList->setCurrentRow(rowOf("id"));
        QVERIFY(d->m_states.editField);
        // Protection bars only the deletion; the field can still be edited.
        QVERIFY(!d->m_states.delField);
    }

    // The page numbers of these fields lead to no page of the designer: zero, too high, negative,
    // or the number used for the web page.
    void fieldOnNoPageStaysChosen_data()
    {
        QTest::addColumn<QString>("fieldId");
        QTest::newRow("page 0") << "unplaced";
        QTest::newRow("past the page count") << "beyond";
        QTest::newRow("negative page") << "negative";
        QTest::newRow("web page number") << "onweb";
    }
    void fieldOnNoPageStaysChosen()
    {
        QFETCH(QString, fieldId);
        open();
        // Something must be selected first, or the empty selection checked below would show
        // nothing.
        press(d, Qt::LeftButton, Qt::NoModifier, inside(itemOf("num", false)));
        QCOMPARE(selected().size(), 1);
        d->m_fieldList->setCurrentRow(rowOf(fieldId));
        // Only the canvas lets go; the page chooser and the list keep their place.
        QCOMPARE(selected(), QList<int>{});
        QCOMPARE(d->m_pageCombo->currentIndex(), 0);
        QCOMPARE(d->m_pageCombo->count(), 2);
        QCOMPARE(currentFieldId(), fieldId);
        QVERIFY(d->m_states.editField);
        // Not being on a page is no bar: the field can still be edited and deleted from the list.
        QVERIFY(d->m_states.delField);
        // The canvas keeps the items of the page that was open and is not cleared for a field that
        // has none.
        QVERIFY(!d->m_items.isEmpty());
    }

    void dragMovesEverySelectedItem()
    {
        open();
        const int num = itemOf("num", false);
        const int date = itemOf("date", false);
        press(d, Qt::LeftButton, Qt::NoModifier, inside(num));
        press(d, Qt::LeftButton, Qt::ControlModifier, inside(date));
        const QPoint numAt = d->m_items.at(num)->pos();
        const QPoint dateAt = d->m_items.at(date)->pos();
        bool hiddenWhileDragging = false;
        QString format;
        // The runner takes the place of the real drag loop, which would wait for a pointer. It
        // gets the finished QDrag, makes the drop itself and returns the action that the drag
        // ended with.
        CTmplEditor::setDragRunner([&](QDrag *drag, CTmplEditor *source) {
            // Read inside the runner, because the items are hidden only between the start and the
            // end of the drag. The handles have to go as well, being widgets of their own.
            hiddenWhileDragging = source->m_items.at(num)->isHidden()
                                  && source->m_items.at(date)->isHidden()
                                  && source->m_items.at(num)->m_handles[0]->isHidden();
            format = drag->mimeData()->formats().value(0);
            // Dropped 43 right and 19 down of the press.
            source->dropPayload(drag->mimeData(), source->m_pressPos + QPoint(43, 19));
            return Qt::MoveAction;
        });
        // The ten pixels only start the drag. Where the items end up depends on the drop point
        // measured from m_pressPos.
        pressAndDrag(d, inside(num), inside(num) + QPoint(10, 0));
        QVERIFY(hiddenWhileDragging);
        QCOMPARE(format, QStringLiteral("int/x-tm-item"));
        // Places go to the nearest 8-pixel line: 8 + 43 = 51 becomes 48 and 72 + 19 = 91 becomes
        // 88, a shift of (40, 16).
        QCOMPARE(d->m_items.at(num)->pos(), numAt + QPoint(40, 16));
        QCOMPARE(d->m_items.at(date)->pos(), dateAt + QPoint(40, 16));
        QVERIFY(d->m_items.at(num)->isVisible());
        // The first handle sits 4 pixels left of and above its item, so after this move it is
        // found at (36, 12) from the item's old place.
        QVERIFY(d->m_items.at(num)->m_handles[0]->isVisible());
        QVERIFY(d->m_dragItems.isEmpty());
        QCOMPARE(selected(), QList<int>({num, date}));
        // Handles followed.
        QCOMPARE(d->m_items.at(num)->m_handles[0]->pos(), numAt + QPoint(36, 12));
    }

    // The free space is worked out first and the grid applied after it. 657 - 77 = 580 goes to
    // 584, and 530 - 21 = 509 goes to 512.
    void dropStopsAtTheEdges_data()
    {
        QTest::addColumn<QRect>("item");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("result");
        QTest::newRow("77 wide at the right edge") << QRect(8, 72, 77, 24) << QPoint(900, 0)
                                                   << QPoint(584, 72);
        QTest::newRow("past the bottom edge") << QRect(8, 72, 80, 21) << QPoint(0, 900)
                                              << QPoint(8, 512);
        // The offset would lead to negative coordinates; both are held at 0.
        QTest::newRow("past the top left") << QRect(8, 72, 80, 24) << QPoint(-300, -300)
                                           << QPoint(0, 0);
        // 8 + 3 = 11 falls back to 8, while 72 + 5 = 77 goes on to 80, so the grid rounds to the
        // nearest line and not always down.
        QTest::newRow("nearest line") << QRect(8, 72, 80, 24) << QPoint(3, 5) << QPoint(8, 80);
    }
    void dropStopsAtTheEdges()
    {
        QFETCH(QRect, item);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, result);
        open();
        // A title dragged alone (its editor out of the way): one item
        // against the edges.
        d->m_items.at(itemOf("num", false))->move(400, 400);
        // The title is dragged because it moves by itself; an editor would bring its title along
        // and the two would share the limits.
        const int num = itemOf("num", true);
        d->m_items.at(num)->setGeometry(item);
        CTmplEditor::setDragRunner([&](QDrag *drag, CTmplEditor *source) {
            source->dropPayload(drag->mimeData(), source->m_pressPos + offset);
            return Qt::MoveAction;
        });
        pressAndDrag(d, inside(num), inside(num) + QPoint(0, 10));
        QCOMPARE(d->m_items.at(num)->pos(), result);
    }

    // A field's editor dragged to a new place takes its title along; the
    // title of the pair stops at the canvas edges with its editor.
    void movedFieldTakesItsTitle_data()
    {
        QTest::addColumn<bool>("pressTitle");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("editorShift");
        QTest::addColumn<QPoint>("titleShift");
        // The editor goes from (8, 72) to (211, 373), on the grid (208, 376), a shift of (200,
        // 304). The title gets the same shift and not a rounding of its own, so it stays 16 pixels
        // above.
        QTest::newRow("editor, inside") << false << QPoint(203, 301) << QPoint(200, 304)
                                        << QPoint(200, 304);
        QTest::newRow("editor, past the right edge")
            << false << QPoint(900, 0) << QPoint(528, 0) << QPoint(528, 0);
        QTest::newRow("editor, past the bottom edge")
            << false << QPoint(0, 900) << QPoint(0, 432) << QPoint(0, 432);
        // The title reaches the top first: it moves from y 56 to 0, and the editor stops at y 16
        // to keep its distance.
        QTest::newRow("editor, past the top left")
            << false << QPoint(-300, -300) << QPoint(-8, -56) << QPoint(-8, -56);
        // The link works one way only. A title pressed alone leaves its editor where it was.
        QTest::newRow("title alone") << true << QPoint(203, 301) << QPoint(0, 0) << QPoint(200, 304);
    }
    void movedFieldTakesItsTitle()
    {
        QFETCH(bool, pressTitle);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, editorShift);
        QFETCH(QPoint, titleShift);
        open();
        const int editor = itemOf("num", false);
        const int title = itemOf("num", true);
        const QPoint editorAt = d->m_items.at(editor)->pos();
        const QPoint titleAt = d->m_items.at(title)->pos();
        // The shifts in the data rows hold only for a title that starts right above its editor, so
        // this is checked first.
        QCOMPARE(titleAt, editorAt - QPoint(0, 16));
        bool bothHidden = false;
        CTmplEditor::setDragRunner([&](QDrag *drag, CTmplEditor *source) {
            // If the editor is pressed, the title has to vanish with it; if the title is pressed,
            // only the title is looked at.
            bothHidden = source->m_items.at(pressTitle ? title : editor)->isHidden()
                         && (pressTitle || source->m_items.at(title)->isHidden());
            source->dropPayload(drag->mimeData(), source->m_pressPos + offset);
            return Qt::MoveAction;
        });
        const int pressed = pressTitle ? title : editor;
        pressAndDrag(d, inside(pressed), inside(pressed) + QPoint(0, 10));
        QVERIFY(bothHidden);
        QCOMPARE(d->m_items.at(editor)->pos(), editorAt + editorShift);
        QCOMPARE(d->m_items.at(title)->pos(), titleAt + titleShift);
        QVERIFY(d->m_items.at(title)->isVisible());
        // Only the pressed item is selected, as before.
        QCOMPARE(selected(), QList<int>({pressed}));
        // The working copy gets both places at the next page change.
        d->setPageData(1);
        // Slot 1 of cellPos holds the editor's place and slot 0 the title's.
        const CDataFile::sdtype &field = d->m_fields.at(E::FNumber);
        // The places are multiples of 8, so nothing is lost in the division. In the first row the
        // editor at (208, 376) gives column 26, row 47 and the title at (208, 360) gives row 45.
        const QPoint editorCell = (editorAt + editorShift) / 8;
        const QPoint titleCell = (titleAt + titleShift) / 8;
        QCOMPARE(field.cellPos[1], editorCell.x() | (editorCell.y() << 8));
        QCOMPARE(field.cellPos[0], titleCell.x() | (titleCell.y() << 8));
    }

    void cancelledOrForeignDropsMoveNothing()
    {
        open();
        const int num = itemOf("num", false);
        const QPoint numAt = d->m_items.at(num)->pos();
        // Ends the drag with no drop, as a user does by letting go outside the window. The items
        // must be shown again at their old place.
        CTmplEditor::setDragRunner([](QDrag *, CTmplEditor *) { return Qt::IgnoreAction; });
        pressAndDrag(d, inside(num), inside(num) + QPoint(30, 30));
        QCOMPARE(d->m_items.at(num)->pos(), numAt);
        QVERIFY(d->m_items.at(num)->isVisible());
        QVERIFY(d->m_dragItems.isEmpty());
        // A drop that no drag of this designer started is not taken.
        QMimeData ours;
        // The format is right but no drag is under way, so the list of dragged items is empty and
        // the drop is refused.
        ours.setData(QStringLiteral("int/x-tm-item"), QByteArray());
        QVERIFY(!d->dropPayload(&ours, at(QPoint(300, 300))));
        QMimeData text;
        text.setText(QStringLiteral("x"));
        // The opposite case: items are marked as dragged but the data has a foreign format. Each
        // condition has to refuse by itself.
        d->m_dragItems = {num};
        QVERIFY(!d->dropPayload(&text, at(QPoint(300, 300))));
        // Put back by hand, since no real drag ran that would have emptied the list.
        d->m_dragItems.clear();
        QCOMPARE(d->m_items.at(num)->pos(), numAt);
        // A drag from empty canvas after a plain press does not start.
        int drags = 0;
        CTmplEditor::setDragRunner([&](QDrag *, CTmplEditor *) {
            ++drags;
            return Qt::IgnoreAction;
        });
        // The press on empty canvas clears the selection, so there is nothing to drag even though
        // the pointer moves 20 pixels.
        pressAndDrag(d, at(QPoint(640, 200)), at(QPoint(620, 200)));
        QCOMPARE(drags, 0);
        // A drag with nothing selected takes the item under the press.
        pressAndDrag(d, inside(num), inside(num) + QPoint(20, 0));
        // The counter went from 0 to 1, so this one drag started and the earlier one did not.
        QCOMPARE(drags, 1);
    }

    void closingLeavesTheCollection()
    {
        const QByteArray before = savedBytes(f->data);
        open();
        // open() has already shown the window, and exec() can make it modal only if it is hidden
        // at that point.
        win->hide();
        // Moves, a page change and Escape, then the close button.
        d->m_items.at(itemOf("num", false))->move(200, 200);
        // The page change brings the moved item into the working copy, so closing has more to drop
        // than a place on the canvas.
        d->m_pageCombo->setCurrentIndex(1);
        CModalDriver driver;
        // Escape and Return must not close the window: the later steps still look for it by its
        // title.
        driver.key(Qt::Key_Escape, QStringLiteral("Template Editor"))
            .key(Qt::Key_Return, QStringLiteral("Template Editor"))
            .close(QStringLiteral("Template Editor"));
        // The steps have to be set going before exec(), which does not return until the window
        // closes.
        driver.start();
        win->exec();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QCOMPARE(d->m_result, -1);
        QCOMPARE(savedBytes(f->data), before);

        // Cancel, likewise.
        CModalDriver cancel;
        cancel.click(QStringLiteral("Cancel"), QStringLiteral("Template Editor"));
        cancel.start();
        win->exec();
        QVERIFY(cancel.done());
        QCOMPARE(d->m_result, -1);
        QCOMPARE(savedBytes(f->data), before);
    }

    void collectionWithoutPages()
    {
        // Has to happen before open(), which fills the page chooser from the collection.
        f->data->doc.pages.clear();
        open();
        QCOMPARE(d->m_pageCombo->count(), 0);
        QVERIFY(d->m_items.isEmpty());
        QCOMPARE(d->m_fieldList->count(), f->data->doc.fields.size());
        // A field can be chosen with no page to show it on: the list keeps the row, editing is
        // allowed and no item appears.
        d->m_fieldList->setCurrentRow(rowOf("num"));
        QCOMPARE(currentFieldId(), QStringLiteral("num"));
        QVERIFY(d->m_items.isEmpty());
        QVERIFY(d->m_states.editField);
        QVERIFY(!d->m_states.delPage);
        press(d, Qt::LeftButton, Qt::NoModifier, at(QPoint(100, 100)));
        QVERIFY(selected().isEmpty());
    }

    void badTemplateData()
    {
        // Geometry past the canvas, sizes of nothing and of everything, a
        // type code out of range, and no fields at all.
        CDataFile::sdtype &far = f->data->doc.fields[E::FNumber];
        // Each byte is 255 cells, or 2040 pixels, far beyond the canvas of 657 x 530. Position and
        // size must both be brought back inside.
        far.cellPos[0] = 0xFFFF;
        far.cellPos[1] = 0xFFFF;
        far.cellSize[1] = 0xFFFF;
        // A size of zero becomes 16 x 8 pixels, two cells by one, so that the editor can still be
        // seen and clicked.
        f->data->doc.fields[E::FInteger].cellSize[1] = 0;
        f->data->doc.fields[E::FInteger].cellSize[0] = 0x0101;
        // 99 and -4 are no valid type codes. Such a field gets no preview but can still be
        // selected like any other.
        f->data->doc.fields[E::FDate].type = 99;
        f->data->doc.fields[E::FCategory].type = -4;
        open();
        // Item geometry is relative to the canvas, so the rectangle starts at (0, 0) and not at
        // the canvas's place in the window.
        const QRect canvas(QPoint(0, 0), d->m_page->size());
        for (const CTEPageItem *item : d->m_items)
            QVERIFY2(canvas.contains(item->geometry()), qPrintable(item->m_fieldId));
        QCOMPARE(d->m_items.at(itemOf("num", false))->size(), QSize(649, 514));
        QCOMPARE(d->m_items.at(itemOf("int", false))->size(), QSize(16, 8));
        QVERIFY(d->m_items.at(itemOf("date", false))->m_preview.isNull());
        QVERIFY(d->m_items.at(itemOf("cat", false))->m_preview.isNull());
        press(d, Qt::LeftButton, Qt::NoModifier, inside(itemOf("date", false)));
        QCOMPARE(currentFieldId(), QStringLiteral("date"));
        // open() overwrites win without deleting the old window, so it has to go before the second
        // call.
        delete win;
        win = nullptr;

        f->data->doc.fields.clear();
        open();
        QVERIFY(d->m_items.isEmpty());
        // Only the empty first row is left, and choosing it must not reach into the empty list of
        // fields.
        QCOMPARE(d->m_fieldList->count(), 1);
        d->m_fieldList->setCurrentRow(0);
        QVERIFY(!d->m_states.editField);
    }

    void standardCollectionAsShipped()
    {
        // The book collection with the page icons of the program data.
        constructBaseFile(f->data, QStringLiteral("Books"), QImage(), f->settings->imagesFolder);
        open();
        QCOMPARE(d->m_pageCombo->count(), 2);
        QVERIFY(d->m_items.size() > 20);
        const QRect canvas(QPoint(0, 0), d->m_page->size());
        for (const CTEPageItem *item : d->m_items) {
            QVERIFY2(canvas.contains(item->geometry()), qPrintable(item->m_fieldId));
            // Checked in both directions: a type with a sample must have a preview, and a type
            // without one must have none.
            if (!item->m_isTitle)
                QCOMPARE(item->m_preview.isNull(), !CTEPageItem::hasSample(item->m_type));
        }
        for (const QString name : {"grp1.png", "grp2.png", "grp3.png"})
            QVERIFY2(!QIcon(f->settings->imagesFolder + name).pixmap(32, 32).isNull(), qPrintable(name));
        pkSaveShot(win, QStringLiteral("designer-books.png"));
        d->m_pageCombo->setCurrentIndex(1);
        pkSaveShot(win, QStringLiteral("designer-books-2.png"));
    }

    // ---- Page dialog ----

    void pageDialogResults_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Ok") << "Ok" << 0;
        QTest::newRow("Cancel") << "Cancel" << -1;
        // An empty action stands for the close button, which has no caption to click by.
        QTest::newRow("close button") << "" << -1;
    }
    void pageDialogResults()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        CTEPageDlgWin dialog(f->data, f->settings, nullptr);
        CTEPageDlg *page = dialog.m_content;
        // -1 is there from the start, so a dialog closed in any way but Ok needs no code to report
        // it.
        QCOMPARE(page->m_result, -1);
        dialog.show();
        QCOMPARE(dialog.size(), QSize(250, 235));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit"));
        QCOMPARE(page->m_okButton->pos(), QPoint(135, 205));
        QCOMPARE(page->m_cancelButton->pos(), QPoint(35, 205));
        QCOMPARE(page->m_titleEdit->geometry(), QRect(10, 30, 230, 28));
        QCOMPARE(page->m_iconList->iconSize(), QSize(64, 64));
        page->m_titleEdit->setText(QStringLiteral("Coins"));
        // The list takes ownership of the item and deletes it along with itself.
        page->m_iconList->addItem(new QListWidgetItem(QIcon(f->settings->imagesFolder + "grp3.png"),
                                                      QStringLiteral("Add On")));
        page->m_iconList->setCurrentRow(0);
        // exec() makes only a hidden window modal.
        dialog.hide();
        CModalDriver driver;
        // Neither key may end the dialog. If one did, the closing step after it would find no
        // window and the driver would report an error.
        driver.key(Qt::Key_Escape, QStringLiteral("Edit")).key(Qt::Key_Enter, QStringLiteral("Edit"));
        if (action.isEmpty())
            driver.close(QStringLiteral("Edit"));
        else
            driver.click(action, QStringLiteral("Edit"));
        driver.start();
        dialog.exec();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QCOMPARE(page->m_result, result);
        // Closing only hides the dialog, so its widgets can still be read here and the entries
        // must have survived both keys.
        QCOMPARE(page->m_titleEdit->text(), QStringLiteral("Coins"));
        QCOMPARE(page->m_iconList->currentRow(), 0);
        pkSaveShot(&dialog, QStringLiteral("pagedlg.png"));
    }

    // ---- Through the main window ----

    // A field moved in the designer keeps its title above its editor in the
    // designer and in the entry form built from the applied template.
    void movedFieldInTheEntryForm()
    {
        // Gives short access to the enumerators of this fixture, such as M::FPrice.
        typedef CItemCommandsFixture M;
        M m;
        m.setUp();
        m.writeAndOpen(2);
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CTmplEditorWin *designer = qobject_cast<CTmplEditorWin *>(dialog);
            if (!designer)
                return false;
            // Lends the main window's designer to win and d, so that itemOf() and inside() work on
            // it.
            win = designer;
            d = designer->m_content;
            const int price = itemOf("price", false);
            CTmplEditor::setDragRunner([&](QDrag *drag, CTmplEditor *source) {
                source->dropPayload(drag->mimeData(), source->m_pressPos + QPoint(160, 200));
                return Qt::MoveAction;
            });
            pressAndDrag(d, inside(price), inside(price) + QPoint(0, 10));
            d->selItem(-1, false);
            pkSaveShot(designer, QStringLiteral("designer-moved.png"));
            d->OnOk();
            // The borrowed pointers must be dropped here; otherwise cleanup() would delete a
            // window that this class did not make.
            win = nullptr;
            d = nullptr;
            return true;
        });
        // Apply the template? Save.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        m.c()->m_actEditTemplate->trigger();
        CUiSeam::setDialogHandler(nullptr);
        const CDataFile::sdtype &field = m.data()->doc.fields.at(M::FPrice);
        // Column 21 and row 33 are pixel (168, 264), and the title at row 31 is pixel (168, 248).
        // The entry form is checked against the same numbers further down.
        QCOMPARE(field.cellPos[1], 21 | (33 << 8));
        QCOMPARE(field.cellPos[0], 21 | (31 << 8));

        QPoint labelAt, editorAt;
        double scale = 0;
        CModalDriver driver;
        driver
            .act([&](QWidget *w) {
                // The form can be examined only while it is open, so the places are copied out in
                // this step and compared after it has closed.
                CEntryDlg *form = qobject_cast<CEntryDlgWin *>(w)->m_dlg;
                scale = form->m_scale;
                // qAsConst keeps the loop from detaching, and so copying, the Qt container.
                for (const CEntryDlg::sfwidgets &entry : qAsConst(form->m_fieldWidgets)) {
                    if (entry.fieldIndex != M::FPrice)
                        continue;
                    // The label is the first widget of an entry and the editor the second.
                    labelAt = entry.widgets.at(0)->pos();
                    editorAt = entry.widgets.at(1)->pos();
                }
                pkSaveShot(w, QStringLiteral("entryform-moved.png"));
            })
            .click(QStringLiteral("Cancel"));
        driver.start(kPkEventCeilingMs);
        // Opens the entry form and returns only after the driver has clicked Cancel, so the driver
        // is started first.
        m.c()->OnDataDefValues();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        // Guards the two checks below. If the step had not run, scale would be 0 and both places
        // (0, 0), and they would match for no good reason.
        QVERIFY(scale > 0);
        // Designer pixels are multiplied by the form's scale and rounded: at a scale of 1.25,
        // (168, 264) would become (210, 330).
        QCOMPARE(editorAt, QPoint(qRound(168 * scale), qRound(264 * scale)));
        QCOMPARE(labelAt, QPoint(qRound(168 * scale), qRound(248 * scale)));
        m.tearDown();
    }

    void mainWindowOpensTheDesigner()
    {
        CItemCommandsFixture m;
        m.setUp();
        m.writeAndOpen(3);
        // Read from disk before the designer opens, to be compared with the file after Cancel.
        const QByteArray before = [&] {
            QFile file(m.file());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QStringList pages;
        // Stays -1 if the handler never meets the designer, so the count below also proves that
        // the window came up.
        int fields = -1;
        QStringList icons;
        QList<QString> protectedIds;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CTmplEditorWin *designer = qobject_cast<CTmplEditorWin *>(dialog);
            if (!designer)
                return false;
            CTmplEditor *content = designer->m_content;
            for (int i = 0; i < content->m_pageCombo->count(); ++i)
                pages << content->m_pageCombo->itemText(i);
            fields = content->m_fields.size();
            for (const CDataFile::sentryform &icon : content->m_pageIcons) {
                // Only icons that really hold a picture are listed, so a missing image file shows
                // up as a missing title.
                if (!icon.icon.pixmap(32, 32).isNull())
                    icons << icon.title;
            }
            protectedIds = content->m_protectedIds;
            // The user moves a field and leaves with Cancel.
            content->m_items.first()->move(300, 300);
            // Carries the move into the working copy, so that Cancel has a real change to throw
            // away.
            content->m_pageCombo->setCurrentIndex(1);
            content->OnCancel();
            return true;
        });
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        m.c()->m_actEditTemplate->trigger();
        CUiSeam::setDialogHandler(nullptr);
        QCOMPARE(pages, QStringList({"Main", "Details"}));
        QCOMPARE(fields, m.data()->doc.fields.size());
        QCOMPARE(icons, QStringList({"Main", "Item details", "Add On"}));
        QCOMPARE(protectedIds, QList<QString>({"", "title", "images", "id", "authors"}));
        // The main window must be free again once the designer has closed.
        QVERIFY(!m.c()->m_busy);
        QFile file(m.file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        // Row 3, column 1 is where the title field started. The file alone would not show a change
        // made only in memory, so this is checked too.
        QCOMPARE(m.data()->doc.fields.at(CItemCommandsFixture::FTitle).cellPos[1], (3 << 8) | 1);
        m.tearDown();
    }
};

PK_TEST_MAIN(TestDesigner)
#include "tst_designer.moc"
