// The window an open leaves: the list, the category tree, the entry form, the
// shown item and the commands' states are the same whether the entry form was
// built in the turn after the list showed or at once; commands used before
// that turn find a form for the new collection; refused opens keep the open
// collection's form.
#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeView>
#include <QtTest>

#include <functional>

#include "browse/itemtable.h"
#include "browsefixture.h"
#include "categories/categorylist.h"
#include "collectionfiles.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "widgets/fastsearch.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "testenv.h"

namespace {
// Short name for the fixture class, so the field numbers read as F::FTitle and F::FTags below.
typedef CItemCommandsFixture F;

// Everything of the window an open restores, as text.
struct sView
{
    // One entry for each table row: its visible cells joined with '|', in the order shown.
    QStringList rows;
    // Column number and order of the sort indicator, the order as Qt's enum value: 0 ascending, 1
    // descending.
    QString sort;
    QStringList tree;
    // One line for each placed field and a closing page count, or the single line "<no form>".
    QStringList form;
    QString shownItem;
    int currentRow = -1;
    QList<int> selectedRows;
    // Texts of actions and object names of buttons, each followed by " on" or " off".
    QStringList commands;
};

// Describes how the form is built, not what is typed into it: a field 0 with a label "Title" and a
// plain line edit would give "0 QLabel=Title QLineEdit". Forms of the same collection therefore
// compare equal even after an edit.
QStringList formFields(const CEntryDlgWin *window)
{
    QStringList fields;
    // A missing form becomes a line of its own, so it compares as different from a built form, and
    // a size above 1 proves that a form was there.
    if (!window)
        return {QStringLiteral("<no form>")};
    const CEntryDlg *form = window->m_dlg;
    for (const CEntryDlg::sfwidgets &placed : form->m_fieldWidgets) {
        QString line = QString::number(placed.fieldIndex);
        for (const QWidget *widget : placed.widgets) {
            // The meta object names the class the widget has at run time, so a field that got
            // another kind of editor shows up although the list only holds QWidget pointers.
            line += QLatin1Char(' ') + QString::fromLatin1(widget->metaObject()->className());
            if (const QLabel *label = qobject_cast<const QLabel *>(widget))
                line += QLatin1Char('=') + label->text();
        }
        fields << line;
    }
    // The page count catches forms with the same fields spread over a different number of pages.
    fields << QStringLiteral("pages %1").arg(form->m_pageWidgets.size());
    return fields;
}

// Takes the snapshot from the widgets as they are and does not wait for pending work. Callers run
// settle() first when work of a later turn should be in it.
sView viewOf(PK *window)
{
    CVuzerized *c = window->m_controller;
    CItemTable *table = c->m_listWidget->m_table;
    sView view;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            if (!table->isColumnHidden(column))
                cells << table->model()->index(row, column).data().toString();
        }
        view.rows << cells.join(QLatin1Char('|'));
    }
    const QHeaderView *header = table->horizontalHeader();
    view.sort = QStringLiteral("%1 %2").arg(header->sortIndicatorSection()).arg(int(header->sortIndicatorOrder()));
    view.tree = pkTreeLines(c->m_categoryList->categoryTree);
    view.form = formFields(c->m_entryForm);
    // The preview may show no item, so the pointer is tested before the text of field 0 is read.
    const CDataFile::slinedata *shown = c->m_itemPreview->m_item;
    view.shownItem = shown ? c->m_dataFile->fieldToText(shown, 0, false) : QStringLiteral("<none>");
    view.currentRow = table->currentRow();
    // selectedRows() gives only rows selected across all their columns, in an order that depends
    // on how the selection was made; hence the sort after the loop.
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        view.selectedRows << index.row();
    std::sort(view.selectedRows.begin(), view.selectedRows.end());
    for (const QAction *action : window->findChildren<QAction *>()) {
        // Actions without text, such as separators, have nothing to be told apart by and are left
        // out.
        if (!action->text().isEmpty())
            view.commands << action->text() + (action->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // Buttons go by object name, since a button may show only an icon. Unnamed ones are
        // skipped.
        if (!button->objectName().isEmpty())
            view.commands << button->objectName() + (button->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    // findChildren follows the order in which children were added, and that may differ with the
    // moment the form was built. Sorting leaves only names and states to compare.
    view.commands.sort();
    return view;
}

// Compares part by part, so a failure names the part that differs. QCOMPARE returns from this
// function at the first mismatch and marks the running test as failed; the caller's next lines
// still run.
void compareViews(const sView &seen, const sView &expected)
{
    QCOMPARE(seen.rows, expected.rows);
    QCOMPARE(seen.sort, expected.sort);
    QCOMPARE(seen.tree, expected.tree);
    QCOMPARE(seen.form, expected.form);
    QCOMPARE(seen.shownItem, expected.shownItem);
    QCOMPARE(seen.currentRow, expected.currentRow);
    QCOMPARE(seen.selectedRows, expected.selectedRows);
    QCOMPARE(seen.commands, expected.commands);
}

void copyFolder(const QString &from, const QString &to)
{
    // QFile::copy creates no folders, so the target comes first. Only files directly in the folder
    // are copied, not its subfolders.
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}

// Null when the field's editor is not a line edit. The callers use the result unchecked, so pass
// only fields that have one, such as F::FTitle.
QLineEdit *lineEditor(CEntryDlg *form, int field)
{
    return qobject_cast<QLineEdit *>(form->editorOf(field));
}

const QString kEditItem = QStringLiteral("Edit Item");
} // namespace

class TestOpenView : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // The crafted collection: tags for the tree, a stored sort by the title
    // column, descending.
    void writeCrafted()
    {
        // Six items, tagged by i % 3: items 0 and 3 get tags 0 and 2, items 1 and 4 get tag 1,
        // items 2 and 5 get tag 2. Some items thus sit under two tags.
        f.writeAndOpen(6, [](CDataFile *data) {
            for (int i = 0; i < data->doc.items.size(); ++i) {
                SDTCategorySet *tags = data->doc.items[i]->values[F::FTags].categorySet();
                if (tags)
                    tags->indexes = i % 3 == 0 ? QList<int>{0, 2} : QList<int>{i % 3};
            }
            data->doc.sortState = 0x10000;
        });
    }

    // The shipped sample collection with its pictures, in the test's folder.
    QString copySample()
    {
        const QString source = pkTestDataFolder() + QStringLiteral("samples/");
        const QString folder = f.path(QStringLiteral("sample"));
        // This goes first: its mkpath also makes the "sample" folder that the copy of the .qvd
        // file needs.
        copyFolder(source + QStringLiteral("Classic Books"), folder + QStringLiteral("/Classic Books"));
        QFile::copy(source + QStringLiteral("Classic Books.qvd"), folder + QStringLiteral("/Classic Books.qvd"));
        return folder + QStringLiteral("/Classic Books.qvd");
    }

    // Opens path through the open command and returns before any later turn.
    void openNow(const QString &path)
    {
        // The names are overwritten before the open is tried. refusedOpenKeepsTheForm checks that
        // the old file name is back after a refusal.
        f.data()->fileName = QFileInfo(path).fileName();
        f.data()->folder = QFileInfo(path).absolutePath();
        f.c()->OnOpenDoc(true);
    }

    void settle() { PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork()); }

    void newWindow()
    {
        // The new window is constructed before reset() deletes the old one. Pointers into the old
        // window are dead after this line, so take them again through f.
        f.window.reset(new PK);
        // The timers are stopped so that their work cannot fall into the middle of a test.
        if (f.c()->m_startupTimer)
            f.c()->m_startupTimer->stop();
        f.c()->m_statusWidget->m_timer->stop();
        f.c()->m_settings->backupsKept = 0;
        // A fixed size keeps the layout and the saved picture independent of the window's default
        // size.
        f.window->resize(1400, 900);
        f.window->show();
    }

private slots:
    // Qt Test calls init and cleanup around each data row, so rows share no window state.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The form built in the turn after the open, at once, or again by a
    // command's synchronous rebuild: the same window each time.
    void sameWindowHoweverTheFormIsBuilt_data()
    {
        QTest::addColumn<bool>("shipped");
        QTest::newRow("crafted collection") << false;
        QTest::newRow("shipped sample") << true;
    }
    void sameWindowHoweverTheFormIsBuilt()
    {
        QFETCH(bool, shipped);
        QString path = f.file();
        if (shipped)
            path = copySample();
        else
            writeCrafted();

        // In the turns after the open.
        newWindow();
        openNow(path);
        // These two checks prove that the open returned before the form was built. Without them
        // the test could compare two forms that were both built at once.
        QVERIFY(f.c()->hasPendingOpenWork());
        QVERIFY(!f.c()->m_entryForm);
        QVERIFY(f.table()->rowCount() > 0);
        settle();
        const sView later = viewOf(f.window.get());
        // formFields gives just one line when there is no form, so more than one line means a form
        // with fields.
        QVERIFY(later.form.size() > 1);
        QVERIFY(later.tree.size() > 1);
        QCOMPARE(later.currentRow, 0);
        // As many rows as items: the open left no filter on the list.
        QCOMPARE(later.rows.size(), f.data()->doc.items.size());
        pkSaveShot(f.window.get(), shipped ? QStringLiteral("open-shipped-sample.png")
                                           : QStringLiteral("open-crafted.png"));

        // Built again the way commands rebuild it, at once.
        f.c()->rebuildEntryForm();
        // Read without settle(): the rebuild must be complete when the call returns.
        compareViews(viewOf(f.window.get()), later);

        // Asked for before the open's later turn ran.
        newWindow();
        // A new window is needed because the last one already has its form.
        openNow(path);
        // entryForm() builds the form on demand, while m_entryForm, read further up, only shows
        // whether there is one. The cleared flag then tells that the later turn has no form left
        // to build.
        QVERIFY(f.c()->entryForm());
        QVERIFY(!f.c()->m_entryFormPending);
        settle();
        compareViews(viewOf(f.window.get()), later);
    }

    // Commands used right after the open returned, before its later turn:
    // each finds the new collection's form, and no edit is lost.
    void commandsBeforeTheFormIsBuilt_data()
    {
        // The test body picks its branch by comparing this string, so a new row needs a branch
        // there too.
        QTest::addColumn<QString>("command");
        QTest::newRow("quick edit") << "quick edit";
        QTest::newRow("edit window") << "edit window";
        QTest::newRow("add item") << "add item";
        QTest::newRow("quick search") << "quick search";
        QTest::newRow("sort") << "sort";
    }
    void commandsBeforeTheFormIsBuilt()
    {
        QFETCH(QString, command);
        writeCrafted();
        settle();
        // The form expected at the end, taken while no open work is pending.
        const QStringList crafted = formFields(f.c()->m_entryForm);
        // Another collection open first: its form must not serve the new one.
        const QString other = f.path(QStringLiteral("Other/Other.qvd"));
        QVERIFY(writeTitleCollection(other, QStringLiteral("Other"), QStringLiteral("5a"), 3));
        openNow(other);
        settle();
        // The two forms must differ, or the comparison at the end could not tell a left-over form
        // from the right one.
        QVERIFY(formFields(f.c()->m_entryForm) != crafted);

        openNow(f.file());
        // Makes sure that the command below really runs before the later turn.
        QVERIFY(f.c()->hasPendingOpenWork());
        QCOMPARE(f.data()->doc.items.size(), 6);

        if (command == QLatin1String("quick edit")) {
            f.selectRows({1});
            f.c()->updateControlStatus(true);
            f.c()->OnFastEdit();
            QVERIFY(f.c()->m_itemPreview->isFastEditActive());
            // A QPointer turns null when the form is deleted, so the check after settle() notices
            // a replaced form even if a new one landed at the same address.
            QPointer<CEntryDlgWin> form = f.c()->m_entryForm;
            QVERIFY(form);
            QCOMPARE(form->m_dlg->m_item, f.itemAt(1));
            lineEditor(form->m_dlg, F::FTitle)->setText(QStringLiteral("Quick"));
            // Held by pointer, so the check after the flush does not depend on the row the item is
            // in by then.
            CDataFile::slinedata *edited = f.itemAt(1);
            settle();
            // The later turn left the form that holds the edit alone.
            QVERIFY(form);
            QCOMPARE(f.c()->m_entryForm, form.data());
            // The typed text is expected in the item only after this call, so the title is read
            // after it.
            f.c()->flushQuickEdit();
            QCOMPARE(*edited->values.at(F::FTitle).text(), QStringLiteral("Quick"));
        } else if (command == QLatin1String("edit window")) {
            CDataFile::slinedata *item = f.itemAt(0);
            const QString before = *item->values.at(F::FTitle).text();
            QString shown;
            CModalDriver driver;
            // The steps are queued and the driver started before the command, because OnEditItem
            // does not return until its modal window is closed. The lambda may capture locals by
            // reference since it runs within that call.
            driver.act([&](QWidget *w) {
                CEntryDlgWin *window = qobject_cast<CEntryDlgWin *>(w);
                shown = lineEditor(window->m_dlg, F::FTitle)->text();
                lineEditor(window->m_dlg, F::FTitle)->setText(QStringLiteral("Edited"));
            }, kEditItem).click(QStringLiteral("Ok"), kEditItem);
            driver.start();
            f.c()->OnEditItem();
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
            // No errors alone would not show that the window ever came up; done() shows that the
            // steps were carried out.
            QVERIFY(driver.done());
            // The form was filled from the item, not left blank or with the other collection's
            // values.
            QCOMPARE(shown, before);
            QCOMPARE(*item->values.at(F::FTitle).text(), QStringLiteral("Edited"));
        } else if (command == QLatin1String("add item")) {
            CModalDriver driver;
            driver.act([&](QWidget *w) {
                CEntryDlgWin *window = qobject_cast<CEntryDlgWin *>(w);
                lineEditor(window->m_dlg, F::FTitle)->setText(QStringLiteral("Added"));
            }, kEditItem).click(QStringLiteral("Ok"), kEditItem);
            driver.start();
            f.c()->OnAddItemNoWeb();
            QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
            QVERIFY(driver.done());
            // The six crafted items and the new one. It is looked up as the last in the document,
            // which does not depend on how the list is sorted.
            QCOMPARE(f.data()->doc.items.size(), 7);
            QCOMPARE(*f.data()->doc.items.last()->values.at(F::FTitle).text(), QStringLiteral("Added"));
        } else if (command == QLatin1String("quick search")) {
            QTest::keyClicks(f.c()->m_fastSearch->searchEdit, QStringLiteral("Item 03"));
            // The list need not be filtered as soon as the last key is typed, so this waits.
            PK_TRY_VERIFY(f.table()->rowCount() == 1);
            QCOMPARE(f.titleAt(0), QStringLiteral("Item 03"));
        } else if (command == QLatin1String("sort")) {
            const int title = pkColumnOf(f.c(), QStringLiteral("title"));
            // The stored sort is descending, so ascending order turns the list round; both ends
            // are checked.
            f.c()->OnGridMouseClicked(title, Qt::AscendingOrder);
            QCOMPARE(f.titleAt(0), QStringLiteral("Item 01"));
            QCOMPARE(f.titleAt(5), QStringLiteral("Item 06"));
        }
        // Some branches have already let the pending work run, others have not. After this they
        // stand alike.
        settle();
        QVERIFY(!f.c()->hasPendingOpenWork());
        QCOMPARE(formFields(f.c()->m_entryForm), crafted);
    }

    // A refused open leaves the open collection with its form; one refused
    // right after an open leaves the form to be built for that collection.
    void refusedOpenKeepsTheForm_data()
    {
        QTest::addColumn<bool>("settledFirst");
        QTest::addColumn<QByteArray>("bytes"); // empty: no file
        // With settledFirst true the refusal meets a finished form, with false an open whose form
        // is still to be built.
        QTest::newRow("not a collection") << true << QByteArray("plain text, not a collection");
        QTest::newRow("missing file") << true << QByteArray();
        QTest::newRow("right after an open") << false << QByteArray("plain text, not a collection");
    }
    void refusedOpenKeepsTheForm()
    {
        QFETCH(bool, settledFirst);
        QFETCH(QByteArray, bytes);
        writeCrafted();
        settle();
        const sView before = viewOf(f.window.get());
        QPointer<CEntryDlgWin> form = f.c()->m_entryForm;
        if (!settledFirst) {
            // The same collection is opened again, so the view taken before stays the expected
            // one.
            openNow(f.file());
            QVERIFY(f.c()->hasPendingOpenWork());
        }
        const QString refused = f.path(QStringLiteral("Refused/Refused.qvd"));
        if (!bytes.isEmpty())
            QVERIFY(writeFile(refused, bytes));
        openNow(refused);
        // One box in all: the refusal's. Opening the crafted collection asked nothing.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(f.data()->fileName, QFileInfo(f.file()).fileName());
        if (settledFirst) {
            QVERIFY(!f.c()->hasPendingOpenWork());
            QVERIFY(form);
            // Only here must the very same form object survive. In the other case the second open
            // has already asked for a new one, which settle() lets it build.
            QCOMPARE(f.c()->m_entryForm, form.data());
        }
        settle();
        // The item pane starts again from its welcome page, as after any
        // refused open; the rest is as it was.
        sView after = viewOf(f.window.get());
        QCOMPARE(after.shownItem, QStringLiteral("<none>"));
        // Checked on its own above, so it is set equal here and compareViews can judge the rest.
        after.shownItem = before.shownItem;
        compareViews(after, before);
    }
};

PK_TEST_MAIN(TestOpenView)
#include "tst_openview.moc"
