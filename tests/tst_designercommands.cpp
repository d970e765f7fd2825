// The designer's page and field commands: placing new fields, page limits,
// deleting pages (protected fields survive), moving and deleting selections,
// copying fields, editing a field, and the whole path from the main window
// to the saved collection.
#include "testenv.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <functional>

#include "collection/constructbasefile.h"
#include "designer/tefielddlg.h"
#include "designer/tefielddlgwin.h"
#include "designer/tepage.h"
#include "designer/tepagedlg.h"
#include "designer/tepagedlgwin.h"
#include "designer/tepageitem.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "collectionfiles.h"
#include "entryformfixture.h"
#include "itemcommandsfixture.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"

namespace {
typedef CEntryFormFixture E;

// Answers the field dialog: edit runs on the content, then OK (or Cancel).
void answerFieldDialog(std::function<void(CTEFieldDlg *)> edit, bool ok = true, int *runs = nullptr)
{
    // The handler outlives this call, so it captures by value: the copy of edit stays usable,
    // while runs is only a copied pointer and its counter must live until the handler is replaced
    // or cleared. Returning false declines a dialog of another type.
    CUiSeam::setDialogHandler([=](QDialog *dialog) {
        CTEFieldDlgWin *win = qobject_cast<CTEFieldDlgWin *>(dialog);
        if (!win)
            return false;
        // Counted before edit and OK, so a cancelled dialog counts too and a total of 0 means that
        // no field dialog came up.
        if (runs)
            ++*runs;
        if (edit)
            edit(win->m_content);
        // Without OnOk the dialog still counts as handled but nothing has accepted it, which is
        // how the tests play Cancel.
        if (ok)
            win->m_content->OnOk();
        return true;
    });
}

// Answers the page dialog with this title and OK. It installs into the same slot as
// answerFieldDialog, so the later call of the two decides which dialogs get an answer.
void answerPageDialog(const QString &title, int *runs = nullptr)
{
    CUiSeam::setDialogHandler([=](QDialog *dialog) {
        CTEPageDlgWin *win = qobject_cast<CTEPageDlgWin *>(dialog);
        if (!win)
            return false;
        if (runs)
            ++*runs;
        win->m_content->m_titleEdit->setText(title);
        win->m_content->OnOk();
        return true;
    });
}

// Packs a cell position or size the way the template stores it: x in the low byte, y in the next
// one. For example cell(16, 2) is 16 + 2 * 256 = 528. Both values have to stay within 0 to 255, or
// x would spill into y.
int cell(int x, int y)
{
    return x | (y << 8);
}
} // namespace

// Each test fills the fixture's collection first, then calls open() and works on the designer's
// widgets and slots directly. The designer edits its own lists m_fields and m_pages, so results
// are read from d, not from f->data. Dialogs and message boxes are answered by handlers and
// scripted answers that must be in place before the click that raises them. Page numbers in fields
// count from 1, combo box and action indexes from 0.
class TestDesignerCommands : public QObject
{
    Q_OBJECT

private:
    E *f = nullptr;
    CTmplEditorWin *win = nullptr;
    // Borrowed from win->m_content, so it is valid only as long as win is and is reset together
    // with it.
    CTmplEditor *d = nullptr;

    // Opens the designer on what the fixture holds by now; pages and fields have to be added
    // before. The protected ids and the page icon are set before init(), so the designer starts
    // with them. The icon's title "Add On" is the name a page gets when a new field needs one.
    void open()
    {
        f->finish();
        win = new CTmplEditorWin(f->data, f->settings, nullptr);
        d = win->m_content;
        d->m_protectedIds << QString("") << "title" << "images" << "id" << "authors";
        CDataFile::sentryform icon;
        icon.title = QStringLiteral("Add On");
        d->m_pageIcons << icon;
        d->init();
        win->show();
    }
    // Three pages: "title" and "a" on the first, "b" and "id" on the second,
    // "c" on the third.
    void threePages()
    {
        // The order of the calls matters to the tests: the fields get the indexes 0 to 4, so a
        // sixth one is found at 5, and the canvas items of a page follow the same order, a title
        // and an editor for each field.
        f->addPage(QStringLiteral("One"));
        f->addPage(QStringLiteral("Two"));
        f->addPage(QStringLiteral("Three"));
        f->addField(QStringLiteral("title"), CDataFile::DT_STRING, 1, QPoint(0, 2), QSize(16, 3));
        f->addField(QStringLiteral("a"), CDataFile::DT_STRING, 1, QPoint(16, 2), QSize(16, 3));
        f->addField(QStringLiteral("b"), CDataFile::DT_STRING, 2, QPoint(0, 2), QSize(16, 3));
        f->addField(QStringLiteral("id"), CDataFile::DT_STRING, 2, QPoint(20, 10), QSize(16, 3));
        f->addField(QStringLiteral("c"), CDataFile::DT_STRING, 3, QPoint(5, 7), QSize(16, 3));
    }
    // Gives -1 for an id that is not in the designer's list, so field() may only be asked for ids
    // that exist. The reference from field() goes stale once m_fields grows or shrinks; fetch it
    // again after a command.
    int fieldIndex(const QString &id) const { return CDataFile::indexByFieldID(&d->m_fields, id); }
    const CDataFile::sdtype &field(const QString &id) const { return d->m_fields.at(fieldIndex(id)); }
    // Selects by id because a row number is not a field index: the list also has rows that stand
    // for no field. The index is kept in the row's user data, negative for such rows, which are
    // skipped before m_fields is read.
    void selectField(const QString &id)
    {
        for (int row = 0; row < d->m_fieldList->count(); ++row) {
            const int index = d->m_fieldList->item(row)->data(Qt::UserRole).toInt();
            if (index >= 0 && d->m_fields.at(index).fieldId == id) {
                d->m_fieldList->setCurrentRow(row);
                return;
            }
        }
        // QFAIL records the failure but returns from this helper only; the calling test runs on
        // with the old selection.
        QFAIL(qPrintable("no row for " + id));
    }
    void selectItems(const QStringList &ids)
    {
        // Start from an empty selection, since the loop below only adds marks. Title and editor of
        // a field carry the same m_fieldId, so one id selects both items.
        d->selItem(-1, false);
        for (CTEPageItem *item : qAsConst(d->m_items)) {
            if (ids.contains(item->m_fieldId))
                item->setSelected(true);
        }
    }
    QStringList ids() const
    {
        QStringList list;
        for (const CDataFile::sdtype &field : d->m_fields)
            list << field.fieldId;
        return list;
    }

private slots:
    // Qt Test runs init() and cleanup() around each test function and each data row, so no test
    // sees the fields, pages or window of another.
    void init()
    {
        f = new E;
    }
    void cleanup()
    {
        // The handlers go first: many of them capture locals of the test by reference, and those
        // are gone by now. The window is deleted before the fixture because it was built on the
        // fixture's data and settings. Tests that never call open() leave win null, which delete
        // accepts.
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
        delete win;
        win = nullptr;
        d = nullptr;
        delete f;
        f = nullptr;
    }

    void freeSpot_data()
    {
        // Rectangles are in cells, and the block to place is 16 wide and 5 high: a title of 2 rows
        // above an editor of 3. The search goes along a row before it goes down, so with columns 0
        // to 15 taken the answer is (16, 0) and not (0, 5).
        QTest::addColumn<QVector<QRect>>("taken");
        QTest::addColumn<QPoint>("cell");
        QTest::newRow("empty") << QVector<QRect>() << QPoint(0, 0);
        QTest::newRow("one field") << QVector<QRect>({QRect(0, 0, 16, 2), QRect(0, 2, 16, 3)})
                                   << QPoint(16, 0);
        QTest::newRow("touching is free") << QVector<QRect>({QRect(16, 0, 4, 4)}) << QPoint(0, 0);
        QTest::newRow("empty size ignored") << QVector<QRect>({QRect(0, 0, 0, 40)}) << QPoint(0, 0);
        // With no spot free each candidate covers the same 80 cells, and the first one wins the
        // tie.
        QTest::newRow("full page") << QVector<QRect>({QRect(0, 0, 90, 70)}) << QPoint(0, 0);
        QTest::newRow("first row full") << QVector<QRect>({QRect(0, 0, 90, 3)}) << QPoint(0, 3);
        // A full page: the spot that covers the least, never a kept-clear field.
        QTest::newRow("full page, least covered")
            << QVector<QRect>({QRect(0, 0, 90, 30), QRect(0, 30, 60, 40), QRect(60, 30, 30, 10),
                               QRect(60, 45, 30, 25), QRect(75, 40, 15, 5)})
            << QPoint(59, 40);
        // Rows 0 to 5 may not be touched, so row 6 is the first allowed one although it covers no
        // less than row 0 would.
        QTest::newRow("full page, title kept clear")
            << QVector<QRect>({QRect(0, 0, 90, 6), QRect(0, 6, 90, 70)}) << QPoint(0, 6);
    }
    void freeSpot()
    {
        QFETCH(QVector<QRect>, taken);
        QFETCH(QPoint, cell);
        // The first rectangle stands for the title, which stays clear.
        const QVector<QRect> keepClear = taken.isEmpty() ? taken : QVector<QRect>({taken.first()});
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        // The row's name chooses the case: only names starting with "full page," including the
        // comma pass the first rectangle as kept clear. The plain "full page" row has no comma and
        // passes none, so a renamed row can change what is tested.
        QCOMPARE(CTmplEditor::freeCell(taken, row.startsWith("full page,") ? keepClear : QVector<QRect>()), cell);
    }

    // ---- Fields ----

    void newFieldsOnAnEmptyPage()
    {
        threePages();
        f->addPage(QStringLiteral("Empty"));
        open();
        QVERIFY(d->m_addFieldButton->isEnabled());
        d->m_pageCombo->setCurrentIndex(3);
        QVERIFY(d->m_items.isEmpty());
        QStringList shownIds;
        answerFieldDialog([&](CTEFieldDlg *dialog) {
            shownIds << dialog->m_idEdit->text();
            QVERIFY(dialog->m_idEdit->isEnabled());
            dialog->m_titleEdit->setText(QStringLiteral("New"));
        });
        // Both clicks are answered by the same handler. The first field takes the id "custom", so
        // the second dialog has to propose "custom2" and the spot beside it.
        d->m_addFieldButton->click();
        d->m_addFieldButton->click();
        QCOMPARE(shownIds, QStringList({"custom", "custom2"}));
        const CDataFile::sdtype &first = field(QStringLiteral("custom"));
        QCOMPARE(first.page, 4);
        // Index 0 of cellPos and cellSize is the title, index 1 the editor. The title is 2 rows
        // high, which puts the editor at row 2.
        QCOMPARE(first.cellPos[0], cell(0, 0));
        QCOMPARE(first.cellPos[1], cell(0, 2));
        QCOMPARE(first.cellSize[0], cell(16, 2));
        QCOMPARE(first.cellSize[1], cell(16, 3));
        QCOMPARE(first.longName, QString(""));
        QCOMPARE(first.title, QStringLiteral("New"));
        const CDataFile::sdtype &second = field(QStringLiteral("custom2"));
        QCOMPARE(second.cellPos[0], cell(16, 0));
        QCOMPARE(second.cellPos[1], cell(16, 2));
        // The new field's title and editor are selected on the canvas.
        QCOMPARE(d->m_items.size(), 4);
        // Each field gives two items, so 0 and 1 belong to "custom" and 2 and 3 to "custom2". Only
        // the field added last stays selected.
        QCOMPARE(d->getSelected(), QList<int>({2, 3}));
        QCOMPARE(d->m_items.at(3)->m_fieldId, QStringLiteral("custom2"));
        pkSaveShot(win, QStringLiteral("designer-newfields.png"));

        // A cancelled dialog adds nothing.
        answerFieldDialog(nullptr, false);
        d->m_addFieldButton->click();
        // The two added fields are in the designer's list only; the collection keeps its old count
        // until the template is applied.
        QCOMPARE(d->m_fields.size(), f->data->doc.fields.size() + 2);
    }

    void fullPageStillPlaces()
    {
        // Ten pages, the most there may be, each covered by one field whose
        // title and editor cover the whole canvas: no page has room.
        for (int page = 1; page <= 10; ++page) {
            f->addPage(QStringLiteral("Page %1").arg(page));
            // Size the field far beyond the canvas; the first is "big", the later ones "big2" to
            // "big10", as ids have to differ.
            f->addField(page == 1 ? QStringLiteral("big") : QStringLiteral("big%1").arg(page), CDataFile::DT_TEXT,
                        page, QPoint(0, 2), QSize(200, 200));
        }
        open();
        QCOMPARE(d->m_items.size(), 2);
        // Geometry is in pixels, 8 to a cell. Both items start at the top left corner so that no
        // strip beside or above them stays free.
        d->m_items.at(0)->setGeometry(0, 0, 200 * 8, 16);
        d->m_items.at(1)->setGeometry(0, 0, 200 * 8, 200 * 8);
        answerFieldDialog([](CTEFieldDlg *dialog) { dialog->m_titleEdit->setText("x"); });
        d->OnAddField();
        // The editor stops at 514 pixels, stored as 64 rows of cells: the new field
        // goes to the bottom rows, where it covers the least.
        QCOMPARE(d->m_items.at(1)->height(), 64 * 8);
        // The block takes rows 61 to 65 and the big editor ends at row 63, so 3 of its 5 rows are
        // covered, 48 cells. One row higher it would cover 64. The editor follows two rows below
        // the title.
        QCOMPARE(field(QStringLiteral("custom")).cellPos[0], cell(0, 61));
        QCOMPARE(field(QStringLiteral("custom")).cellPos[1], cell(0, 63));
    }

    // The shipped book collection's first page has no free block: a new
    // field goes to a new page instead of over a field of the full one.
    void newFieldOnAFullShippedPage()
    {
        constructBaseFile(f->data, QStringLiteral("Books"), QImage(), f->settings->imagesFolder);
        open();
        QCOMPARE(d->m_pageCombo->currentIndex(), 0);
        // Taken before the click: as an index from 0 this count is the new page's place in the
        // combo box, and the field's page number, counted from 1, is one more.
        const int pages = d->m_pageCombo->count();
        answerFieldDialog([](CTEFieldDlg *dialog) { dialog->m_titleEdit->setText("Shelf"); });
        d->m_addFieldButton->click();
        CUiSeam::setDialogHandler(nullptr);
        QCOMPARE(d->m_pageCombo->count(), pages + 1);
        QCOMPARE(d->m_pageCombo->currentIndex(), pages);
        QCOMPARE(d->m_pageCombo->currentText(), QStringLiteral("Add On"));
        QCOMPARE(field(QStringLiteral("custom")).page, pages + 1);
        // Only the new field's title and editor are on the canvas, so the designer has switched to
        // the new page.
        QCOMPARE(d->m_items.size(), 2);
        QCOMPARE(field(QStringLiteral("custom")).cellPos[0], cell(0, 0));
        pkSaveShot(win, QStringLiteral("designer-fullpage-newpage.png"));
    }

    // Where no page has room and no page may be added, a new field lands on
    // the canvas, clear of the title and the other protected fields, over as
    // little of the others as possible.
    void newFieldOnAFullShippedPageWithNoPageLeft()
    {
        constructBaseFile(f->data, QStringLiteral("Books"), QImage(), f->settings->imagesFolder);
        // The other pages up to the most there may be, each full.
        for (int page = f->data->doc.pages.size() + 1; page <= 10; ++page) {
            f->addPage(QStringLiteral("Page %1").arg(page));
            f->addField(QStringLiteral("big%1").arg(page), CDataFile::DT_TEXT, page, QPoint(0, 2),
                        QSize(200, 200));
        }
        open();
        QCOMPARE(d->m_pageCombo->currentIndex(), 0);
        QVector<QRect> before;
        QVector<QRect> protectedCells;
        for (const CTEPageItem *item : qAsConst(d->m_items)) {
            const QRect g = item->geometry();
            // Geometries are recorded before the field is added; afterwards the new field's own
            // items would count as covered area.
            before.append(g);
            if (d->m_protectedIds.contains(item->m_fieldId))
                protectedCells.append(g);
        }
        // Without a protected item on the page the checks for clear space below would pass without
        // testing anything.
        QVERIFY(!protectedCells.isEmpty());
        answerFieldDialog([](CTEFieldDlg *dialog) { dialog->m_titleEdit->setText("Shelf"); });
        d->m_addFieldButton->click();
        CUiSeam::setDialogHandler(nullptr);
        QCOMPARE(d->m_items.size(), before.size() + 2);
        const QRect canvas(QPoint(0, 0), d->m_page->size());
        QRect added;
        for (const CTEPageItem *item : qAsConst(d->m_items)) {
            if (item->m_fieldId != QLatin1String("custom"))
                continue;
            QVERIFY(canvas.contains(item->geometry()));
            for (const QRect &kept : protectedCells)
                QVERIFY2(!item->geometry().intersects(kept), qPrintable(item->m_fieldId));
            // Unites title and editor into the whole block: 16 by 5 cells of 8 pixels, which is
            // 128 by 40.
            added |= item->geometry();
        }
        QCOMPARE(added.size(), QSize(128, 40));
        // No spot on the page covers less of the other fields.
        auto cover = [&](const QRect &block) {
            int area = 0;
            for (const QRect &g : before) {
                const QRect common = block.intersected(g);
                area += common.width() * common.height();
            }
            return area;
        };
        const int found = cover(added);
        // More than 0 shows that the page really had no free block; otherwise this would be the
        // plain case of a free spot.
        QVERIFY(found > 0);
        // The spots the designer offers: 65 columns by 62 rows of cells.
        for (int y = 0; y < 62 * 8; y += 8) {
            for (int x = 0; x < 65 * 8; x += 8) {
                const QRect block(x, y, 128, 40);
                bool clear = true;
                for (const QRect &kept : protectedCells)
                    clear = clear && !block.intersects(kept);
                // Spots that touch a protected field are left out of the comparison, as they may
                // cover less but are not allowed. The winner has to cover no more than any
                // remaining one.
                if (clear)
                    QVERIFY2(cover(block) >= found, qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
        pkSaveShot(win, QStringLiteral("designer-fullpage-newfield.png"));
    }

    void tooManyFields()
    {
        f->addPage(QStringLiteral("One"));
        for (int i = 0; i < 101; ++i)
            f->addField(QStringLiteral("f%1").arg(i), CDataFile::DT_STRING, 1, QPoint(0, 2));
        open();
        QVERIFY(!d->m_addFieldButton->isEnabled());
        int runs = 0;
        answerFieldDialog(nullptr, true, &runs);
        // The slot is called directly because click() does nothing on a disabled button; the slot
        // has to refuse by itself. Copying gets a selected field first, so that a missing
        // selection is not the reason for its refusal.
        d->OnAddField();
        selectField(QStringLiteral("f3"));
        d->OnCopyField();
        // The refusal comes before the dialog, so the user does not fill one in for nothing.
        QCOMPARE(runs, 0);
        QCOMPARE(d->m_fields.size(), 101);
    }

    void copyProposesTheNextNumber_data()
    {
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("proposed");
        // An id without a number gets 2, one that ends in a number gets the next: "isbn2" leads to
        // "isbn3", not to "isbn22".
        QTest::newRow("isbn") << "isbn" << "isbn2";
        QTest::newRow("isbn2") << "isbn2" << "isbn3";
    }
    void copyProposesTheNextNumber()
    {
        QFETCH(QString, copied);
        QFETCH(QString, proposed);
        f->addPage(QStringLiteral("One"));
        f->addField(QStringLiteral("isbn"), CDataFile::DT_STRING, 1, QPoint(0, 2), QSize(16, 3));
        f->addField(QStringLiteral("isbn2"), CDataFile::DT_STRING, 1, QPoint(16, 2), QSize(16, 3));
        // For this row "isbn2" must be free, or it could not be proposed. The edit is made on the
        // collection before open() takes it over.
        if (copied == QLatin1String("isbn"))
            f->data->doc.fields.removeLast();
        f->data->doc.fields.first().props[QStringLiteral("Edit/Color")] = QStringLiteral("#102030");
        open();
        selectField(copied);
        QVERIFY(d->m_copyAction->isEnabled());
        answerFieldDialog(nullptr);
        d->m_copyAction->trigger();
        // A copy is appended at the end. It keeps title, page, editor size and properties, but not
        // the position, which would hide the original beneath it.
        const CDataFile::sdtype &copy = d->m_fields.last();
        QCOMPARE(copy.fieldId, proposed);
        QCOMPARE(copy.title, field(copied).title);
        QCOMPARE(copy.page, 1);
        QCOMPARE(copy.cellSize[1], field(copied).cellSize[1]);
        QVERIFY(copy.cellPos[0] != field(copied).cellPos[0]);
        if (copied == QLatin1String("isbn"))
            QCOMPARE(copy.props.value(QStringLiteral("Edit/Color")), QStringLiteral("#102030"));
    }

    void editField()
    {
        threePages();
        f->addField(QStringLiteral("n"), CDataFile::DT_NUMBER, 1, QPoint(0, 12), QSize(16, 3));
        open();
        selectField(QStringLiteral("n"));
        QVERIFY(d->m_editFieldButton->isEnabled());
        // Read inside the handler and checked after the click, since the dialog may be gone by
        // then.
        bool idLocked = false;
        answerFieldDialog([&](CTEFieldDlg *dialog) {
            idLocked = !dialog->m_idEdit->isEnabled();
            // m_typeCodes runs parallel to the combo box, so the position of a type code is also
            // its row.
            dialog->m_typeCombo->setCurrentIndex(dialog->m_typeCodes.indexOf(CDataFile::DT_INTEGER));
            dialog->m_titleEdit->setText(QStringLiteral("Count"));
        });
        d->m_editFieldButton->click();
        QVERIFY(idLocked);
        QCOMPARE(field(QStringLiteral("n")).type, int(CDataFile::DT_INTEGER));
        QCOMPARE(field(QStringLiteral("n")).title, QStringLiteral("Count"));
        // Editing replaces the field in place. It was the sixth one added and stays at index 5, so
        // anything that refers to fields by index still fits.
        QCOMPARE(fieldIndex(QStringLiteral("n")), 5);
    }

    void deleteSelectionKeepsProtected()
    {
        threePages();
        open();
        d->m_pageCombo->setCurrentIndex(1);
        selectItems({"b", "id"});
        // Answer 0 confirms the question. The script must be set before the trigger, because the
        // question is asked while the trigger runs.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        d->m_deleteAction->trigger();
        QCOMPARE(askedTexts(), QStringList({"Question: Are You sure?\r\nDo You want to delete selected items?"}));
        // Both fields were selected and confirmed, yet only "b" goes: protected fields are
        // skipped, and the rest of the selection is still deleted.
        QCOMPARE(ids(), QStringList({"title", "a", "id", "c"}));
        // No answer: nothing goes.
        selectItems({"id"});
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer::closed()});
        d->OnDelField();
        QCOMPARE(ids(), QStringList({"title", "a", "id", "c"}));
    }

    void moveToPageKeepsFixedFields()
    {
        threePages();
        f->addField(QStringLiteral("images"), CDataFile::DT_IMAGELIST, 1, QPoint(0, 20), QSize(16, 3));
        f->addField(QStringLiteral("authors"), CDataFile::DT_AUTHORS, 1, QPoint(20, 20), QSize(16, 3));
        open();
        QCOMPARE(d->m_moveToPageActions.size(), 3);
        QVERIFY(d->m_moveToPageMenu->isEnabled());
        selectItems({"title", "a", "images", "authors"});
        // There is one action for each page; index 2 is the third page, stored in the field as 3.
        // The designer also turns to that page.
        d->m_moveToPageActions.at(2)->trigger();
        QCOMPARE(d->m_pageCombo->currentIndex(), 2);
        QCOMPARE(field(QStringLiteral("a")).page, 3);
        // A move changes the page only; the cells stay as they were.
        QCOMPARE(field(QStringLiteral("a")).cellPos[1], cell(16, 2));
        for (const char *id : {"title", "images", "authors"})
            QCOMPARE(field(QString::fromLatin1(id)).page, 1);
        QStringList selected;
        for (int i : d->getSelected())
            selected << d->m_items.at(i)->m_fieldId;
        // The id appears twice because title and editor are both selected. The protected fields
        // stayed behind on page 1 and are not part of the new selection.
        QCOMPARE(selected, QStringList({"a", "a"}));
        QVERIFY(!d->m_moveToPageActions.at(2)->isChecked());
    }

    // ---- Pages ----

    void addPages()
    {
        threePages();
        open();
        QVERIFY(d->m_addPageButton->isEnabled());
        int runs = 0;
        answerPageDialog(QStringLiteral("  A   page title that is longer than thirty-two "), &runs);
        d->m_addPageButton->click();
        QCOMPARE(d->m_pages.size(), 4);
        // Runs of spaces become one, the ends are trimmed, and the rest is cut to 32 characters:
        // "A page title that is longer than" is exactly that long.
        QCOMPARE(d->m_pages.last().title, QStringLiteral("A page title that is longer than"));
        QCOMPARE(d->m_pageCombo->currentIndex(), 3);
        QVERIFY(d->m_items.isEmpty());
        while (d->m_pages.size() < CTmplEditor::kMaxPages)
            d->m_addPageButton->click();
        // One click made the fourth page and six more lead to the tenth, a dialog each time: 1 + 6
        // = 7.
        QCOMPARE(runs, 7);
        QVERIFY(!d->m_addPageButton->isEnabled());
        d->OnAddPage();   // an eleventh page is refused without a dialog
        QCOMPARE(runs, 7);
        QCOMPARE(d->m_pages.size(), 10);
        QCOMPARE(d->m_moveToPageActions.size(), 10);

        answerPageDialog(QStringLiteral("Renamed"));
        d->m_pageCombo->setCurrentIndex(1);
        d->m_editPageButton->click();
        QCOMPARE(d->m_pages.at(1).title, QStringLiteral("Renamed"));
        QCOMPARE(d->m_pageCombo->itemText(1), QStringLiteral("Renamed"));
        QCOMPARE(d->m_pageCombo->currentIndex(), 1);
        // Renaming leaves the page in place and its content on the canvas: "b" and "id" with two
        // items each.
        QCOMPARE(d->m_items.size(), 4);
    }

    void deletePageButtonStates()
    {
        f->addPage(QStringLiteral("Only"));
        open();
        QVERIFY(!d->m_delPageButton->isEnabled());
        // The second half needs a fresh collection within the same test, so window and fixture are
        // replaced by hand in the order cleanup() uses; open() sets win and d anew.
        delete win;
        delete f;
        f = new E;
        threePages();
        open();
        QVERIFY(!d->m_delPageButton->isEnabled());
        d->m_pageCombo->setCurrentIndex(1);
        QVERIFY(d->m_delPageButton->isEnabled());
        d->m_pageCombo->setCurrentIndex(0);
        CInfoDlgWin::setScriptedAnswers({});
        // The first page cannot be deleted even if there are others. Called directly, the slot
        // returns without asking, hence no recorded box.
        d->OnDelPage();
        QCOMPARE(d->m_pages.size(), 3);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
    }

    // Page 2 of 3 goes: its fields go with it, except the protected "id",
    // which moves to a free spot of the first page.
    void deletePageKeepsProtectedFields()
    {
        threePages();
        open();
        d->m_pageCombo->setCurrentIndex(1);
        // A move on the page to delete is stored before it goes.
        d->m_items.at(2)->move(8 * 30, 8 * 30);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        d->m_delPageButton->click();
        QCOMPARE(askedTexts(), QStringList({"Question: Are You sure?\r\nDo You want to delete selected item?\r\nTwo"}));
        QCOMPARE(ids(), QStringList({"title", "a", "id", "c"}));
        QCOMPARE(d->m_pages.size(), 2);
        QCOMPARE(d->m_pages.at(1).title, QStringLiteral("Three"));
        // Pages after the deleted one move up, so the page number of "c" drops from 3 to 2 while
        // its cells stay.
        QCOMPARE(field(QStringLiteral("c")).page, 2);
        QCOMPARE(field(QStringLiteral("c")).cellPos[1], cell(5, 7));
        const CDataFile::sdtype &id = field(QStringLiteral("id"));
        QCOMPARE(id.page, 1);
        // "title" and "a" take cells 0..31 of rows 0..4: the first free block is at column 32.
        QCOMPARE(id.cellPos[0], cell(32, 0));
        QCOMPARE(id.cellPos[1], cell(32, 2));
        QCOMPARE(d->m_pageCombo->currentIndex(), 0);
        QStringList shown;
        for (const CTEPageItem *item : d->m_items)
            shown << item->m_fieldId;
        QCOMPARE(shown, QStringList({"title", "title", "a", "a", "id", "id"}));

        // A "no" keeps the page.
        d->m_pageCombo->setCurrentIndex(1);
        // Here -1 stands for "no", as 0 stands for "yes".
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        d->m_delPageButton->click();
        QCOMPARE(d->m_pages.size(), 2);
    }

    // ---- The collection as shipped and the main window ----

    void standardCollectionAsShipped()
    {
        constructBaseFile(f->data, QStringLiteral("Books"), QImage(), f->settings->imagesFolder);
        open();
        d->m_pageCombo->setCurrentIndex(1);
        answerFieldDialog([](CTEFieldDlg *dialog) {
            const QList<QListWidgetItem *> rows =
                dialog->m_predefinedList->findItems(QStringLiteral("Genre"), Qt::MatchExactly);
            dialog->m_predefinedList->setCurrentItem(rows.first());
        });
        d->m_addFieldButton->click();
        const CDataFile::sdtype &genre = d->m_fields.last();
        // Choosing the predefined Genre fills in the dialog, but the collection already has such a
        // field, so the id gets a number.
        QCOMPARE(genre.fieldId, QStringLiteral("genre2"));
        QCOMPARE(genre.type, int(CDataFile::DT_TAGS));
        QCOMPARE(genre.values.size(), 26);
        // Both shipped pages are full: the field goes to a new page.
        QCOMPARE(genre.page, 3);
        QCOMPARE(d->m_pages.size(), 3);
        // Page icons of the program data in the page dialog.
        int icons = 0;
        // Only looks: the handler returns true without OnOk, so the page dialog is cancelled and
        // the page count below stays at 3.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CTEPageDlgWin *page = qobject_cast<CTEPageDlgWin *>(dialog);
            if (!page)
                return false;
            for (int i = 0; i < page->m_content->m_iconList->count(); ++i)
                icons += !page->m_content->m_iconList->item(i)->icon().isNull();
            return true;
        });
        // Replaced after init() on purpose of the check: the page dialog takes its icons from this
        // list when it opens.
        d->m_pageIcons.clear();
        for (const char *name : {"grp1.png", "grp2.png", "grp3.png"}) {
            CDataFile::sentryform icon;
            icon.icon = QIcon(f->settings->imagesFolder + QString::fromLatin1(name));
            d->m_pageIcons << icon;
        }
        d->m_addPageButton->click();
        QCOMPARE(icons, 3);
        QCOMPARE(d->m_pages.size(), 3);
    }

    // Tools > "Edit Template": a field added, a Number field made Integer and
    // another field deleted; the saved file holds the new template.
    void mainWindowEndToEnd()
    {
        // Uses its own fixture with a main window and a collection file. The designer here is the
        // one the main window opens, so the members win and d stay null.
        typedef CItemCommandsFixture M;
        M m;
        m.setUp();
        m.writeAndOpen(3);
        // A saved filter on a field after the one that goes.
        CDataFile::sFilter filter;
        // A condition names its field by index. Deleting "notes", which comes earlier, shifts
        // "place", so the index has to be adjusted on applying the template.
        filter.name = QStringLiteral("with place");
        CDataFile::sFormulaElement condition;
        condition.field = M::FPlace;
        condition.op = CDataFile::FOP_EQUAL;
        condition.value = QStringLiteral("x");
        filter.conditions << condition;
        m.data()->doc.filters << filter;
        CTmplEditor *designer = nullptr;
        // One handler serves nested dialogs: the designer window comes in first, and the clicks
        // made on it in the lower half open field dialogs that reach this same handler again.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (CTEFieldDlgWin *fieldWin = qobject_cast<CTEFieldDlgWin *>(dialog)) {
                CTEFieldDlg *content = fieldWin->m_content;
                // The id can be typed only for a new field, so an enabled id box means the add and
                // a disabled one the edit of the price.
                if (content->m_idEdit->isEnabled()) {
                    content->m_titleEdit->setText(QStringLiteral("Shelf"));
                    content->m_idEdit->setText(QStringLiteral("Shelf"));
                } else {
                    content->m_typeCombo->setCurrentIndex(
                        content->m_typeCodes.indexOf(CDataFile::DT_INTEGER));
                }
                content->OnOk();
                return true;
            }
            CTmplEditorWin *designerWin = qobject_cast<CTmplEditorWin *>(dialog);
            if (!designerWin)
                return false;
            designer = designerWin->m_content;
            designer->m_addFieldButton->click();
            for (int row = 0; row < designer->m_fieldList->count(); ++row) {
                if (designer->m_fieldList->item(row)->data(Qt::UserRole).toInt() == M::FPrice)
                    designer->m_fieldList->setCurrentRow(row);
            }
            designer->m_editFieldButton->click();
            designer->m_pageCombo->setCurrentIndex(1);
            // Sets the state of each item, so an item left selected by the steps before is
            // deselected and only "notes" is deleted.
            for (CTEPageItem *item : qAsConst(designer->m_items))
                item->setSelected(item->m_fieldId == QLatin1String("notes"));
            designer->m_deleteAction->trigger();
            designer->OnOk();
            return true;
        });
        // Delete the field? Apply the template? Save.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0),
                                         CInfoDlgWin::sAnswer(0)});
        m.c()->m_actEditTemplate->trigger();
        CUiSeam::setDialogHandler(nullptr);
        // Only tells whether the designer was opened at all; the window may be gone by now, so the
        // pointer is not followed.
        QVERIFY(designer);
        QVERIFY(!m.c()->m_localRes->modified);

        // Reads the file into a separate object, so the checks below cover what was saved and not
        // what is left in memory.
        CDataFile reread(nullptr, nullptr, false);
        QVERIFY(loadCollection(reread, m.file()));
        QCOMPARE(reread.indexByFieldID(QStringLiteral("notes")), -1);
        const int shelf = reread.indexByFieldID(QStringLiteral("shelf"));
        QVERIFY(shelf >= 0);
        QCOMPARE(reread.doc.fields.at(shelf).title, QStringLiteral("Shelf"));
        QCOMPARE(reread.doc.fields.at(shelf).type, int(CDataFile::DT_STRING));
        const int price = reread.indexByFieldID(QStringLiteral("price"));
        QCOMPARE(reread.doc.fields.at(price).type, int(CDataFile::DT_INTEGER));
        QCOMPARE(reread.doc.items.size(), 3);
        for (int i = 0; i < reread.doc.items.size(); ++i) {
            const CDataFile::slinedata *item = reread.doc.items.at(i);
            // An item's values match the fields by position, so each item has to gain an empty one
            // for the new field and lose the one of "notes".
            QCOMPARE(item->values.size(), reread.doc.fields.size());
            QCOMPARE(*item->values.at(shelf).text(), QString());
            // 1.5, 2.5, 3.5 rounded half up
            QCOMPARE(*item->values.at(price).integer(), i + 2);
        }
        QCOMPARE(reread.doc.filters.size(), 1);
        QCOMPARE(reread.doc.filters.at(0).conditions.size(), 1);
        // The filter survives with its index adjusted: looked up in the new field list it still
        // leads to "place".
        const int place = reread.doc.filters.at(0).conditions.at(0).field;
        QCOMPARE(reread.doc.fields.at(place).fieldId, QStringLiteral("place"));
        m.tearDown();
    }
};

// The generated moc code is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
PK_TEST_MAIN(TestDesignerCommands)
#include "tst_designercommands.moc"
