// The item commands of the controller: adding from the default values,
// cancelling, the entry form's "Edit Template", editing several items at
// once, previous and next, quick edit and its pending changes, deleting with
// and without the question, copying, and static ids.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <QAction>

#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "widgets/massedit.h"
#include "seams/modaldriver.h"
#include "testenv.h"

namespace {
// Shorthand for the fixture class, used for its field positions such as F::FTitle, which index a
// data line's values, and for its static helpers such as buildFields and askedTexts.
typedef CItemCommandsFixture F;

// Gives the form inside an entry window, or null when the window is of another class. The driver
// steps use the result without a check, so call it from steps bound to kEditItem.
CEntryDlg *formOf(QWidget *window)
{
    CEntryDlgWin *entry = qobject_cast<CEntryDlgWin *>(window);
    return entry ? entry->m_dlg : nullptr;
}

// The cast gives null when the field's editor is not a QLineEdit, so this suits fields edited in a
// single line, here title and price.
QLineEdit *lineEditor(CEntryDlg *form, int field)
{
    return qobject_cast<QLineEdit *>(form->editorOf(field));
}

// A collection read back from its file.
QStringList titlesOnDisk(const QString &path)
{
    // A data object apart from the fixture's, so the titles come from the bytes in the file and
    // not from what the open collection holds in memory.
    CDataFile data(nullptr, nullptr, false);
    QFile file(path);
    // A failure returns one marker entry instead of an empty list. The caller's comparison then
    // fails with the reason in its output, and an unreadable file cannot pass for an empty
    // collection.
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QDataStream in(&file);
    // QDataStream encodes Qt types according to its version, so this must be set before load reads
    // from the stream and must match the version the file was written with.
    in.setVersion(QDataStream::Qt_4_6);
    if (data.load(in, QString(), QString(), nullptr) != CDataFile::kLoadOk)
        return {QStringLiteral("<not loaded>")};
    QStringList titles;
    // Titles come in stored order, the order of doc.items, which a sorted table need not share.
    for (const CDataFile::slinedata *item : data.doc.items)
        titles << *item->values.at(F::FTitle).text();
    return titles;
}

// The window text the driver steps are bound to. Adding, editing one item and editing several
// items all open the entry window under this text, so one constant serves them all.
const QString kEditItem = QStringLiteral("Edit Item");
} // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the slots ending in _data,
// which supply rows. init and cleanup surround every test and every data row, so each one begins
// with a freshly set up fixture and no test may count on what another left behind.
class TestItemCommands : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // Starts quick edit on the table row and types title into the hosted form.
    void quickEdit(int row, const QString &title)
    {
        // The row has to be selected and the controls refreshed before quick edit starts, since
        // the form takes its item from the selection. The row is a table row, which is why the
        // check below goes through itemAt and not doc.items.
        f.selectRows({row});
        f.c()->updateControlStatus(true);
        f.c()->OnFastEdit();
        // A failed check in a helper returns from the helper alone. The calling test goes on, so
        // the first failure in the log is the one to read.
        QVERIFY(f.c()->m_itemPreview->isFastEditActive());
        CEntryDlg *form = f.c()->m_entryForm->m_dlg;
        QCOMPARE(form->m_item, f.itemAt(row));
        // From here the new title stands in the form alone and the item still has its old one. The
        // tests then run a command and look at where the text ended up.
        lineEditor(form, F::FTitle)->setText(title);
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- Adding ----

    void addFromDefaults()
    {
        // The callback changes the default line, from which the new item is to be filled. The
        // price 9.5 also fixes the formula result expected below, which is twice the price: 19.
        f.writeAndOpen(3, [](CDataFile *data) {
            *data->doc.defaultLine->values[F::FTitle].text() = QStringLiteral("Default title");
            *data->doc.defaultLine->values[F::FPrice].number() = 9.5;
        });
        CSystemSources::setFixedTime(1700000000000);
        QString shownTitle;
        CModalDriver driver;
        // The step runs while the window is open. It writes to a local by reference, which works
        // because the command below does not return before the window has closed.
        driver.act([&](QWidget *w) { shownTitle = lineEditor(formOf(w), F::FTitle)->text(); }, kEditItem)
            .click(QStringLiteral("Ok"), kEditItem);
        // The driver has to be started before the command. OnAddItemNoWeb runs the window modally,
        // so nothing after that call executes until a step has closed the window.
        driver.start();
        f.c()->OnAddItemNoWeb();
        // Errors are checked ahead of done() so that a failing step reports its own text and not
        // just an unfinished script.
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());

        QCOMPARE(shownTitle, QStringLiteral("Default title"));
        // Three items written plus the one added. The next line relies on new items going to the
        // end of the list.
        QCOMPARE(f.data()->doc.items.size(), 4);
        const CDataFile::slinedata *added = f.data()->doc.items.last();
        QCOMPARE(*added->values.at(F::FTitle).text(), QStringLiteral("Default title"));
        QCOMPARE(*added->values.at(F::FPrice).number(), 9.5);
        // Its formula is computed and it has a static id of its own.
        QCOMPARE(added->values.at(F::FFormula).formula()->number, 19.0);
        QVERIFY(added->staticId != 0);
        QVERIFY(f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);
        QCOMPARE(f.c()->m_statusWidget->m_messages.first().text, QStringLiteral("New item added"));
        QCOMPARE(f.itemAt(f.table()->currentRow()), added);
        // The form has let go of the item once the window is closed, so it holds no pointer that a
        // later deletion could leave dangling.
        QCOMPARE(f.c()->m_entryForm->m_dlg->m_item, nullptr);
    }

    void addCancelled()
    {
        f.writeAndOpen(2);
        // Cleared by hand so that the check after the command speaks of the cancelled add and of
        // nothing earlier.
        f.data()->local.modified = false;
        const int nextLine = f.data()->doc.nextLineNo;
        CModalDriver driver;
        driver.click(QStringLiteral("Cancel"), kEditItem);
        driver.start();
        f.c()->OnAddItemNoWeb();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());

        QCOMPARE(f.data()->doc.items.size(), 2);
        QVERIFY(!f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);
        // The new item's line number is used up all the same.
        QCOMPARE(f.data()->doc.nextLineNo, nextLine + 1);
    }

    void addThenEditTemplate()
    {
        f.writeAndOpen(2);
        // The form's button and the command, as they are once the designer is there.
        f.c()->m_actEditTemplate->setEnabled(true);
        f.c()->m_entryForm->m_dlg->m_editTemplateButton->setEnabled(true);
        // The answers must be in place before the command that asks. Answer 0 is the "yes" of
        // these boxes, as the rows of deleteQuestion_data show.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        CModalDriver driver;
        // Two windows follow each other within one command: the button leaves the entry window,
        // the question gets its scripted answer, and then the template editor opens and is
        // cancelled. The steps stand in that order.
        driver.click(QStringLiteral("Edit Template"), kEditItem);
        driver.click(QStringLiteral("Cancel"), QStringLiteral("Template Editor"));
        driver.start();
        f.c()->OnAddItemNoWeb();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());

        // The template command asked its question; nothing was added.
        const QStringList asked = F::askedTexts();
        QCOMPARE(asked.size(), 1);
        // The two sentences are checked separately, so whatever separates them in the box is left
        // open here.
        QVERIFY(asked.first().startsWith(QStringLiteral("Question: Are You sure?")));
        QVERIFY(asked.first().contains(QStringLiteral("Do You want to change template?")));
        QCOMPARE(f.data()->doc.items.size(), 2);
        QVERIFY(!f.c()->m_busy);
        // The designer closed without a change: the first row is current.
        QCOMPARE(f.table()->currentRow(), 0);
    }

    void altAAdds()
    {
        f.writeAndOpen(1);
        CModalDriver driver;
        driver.click(QStringLiteral("Cancel"), kEditItem);
        driver.start();
        // The events are built by hand and sent straight to the receiver. sendEvent delivers
        // synchronously, so the whole add command, window included, runs inside the second call
        // and the driver must already be started.
        QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(f.c(), &alt);
        QCoreApplication::sendEvent(f.c(), &a);
        QVERIFY(driver.done());
        // No key release is sent in this test, so both flags must have been cleared by the
        // handling of the key presses. A flag left set would make the next single key look like
        // the whole shortcut.
        QVERIFY(!f.c()->m_altDown);
        QVERIFY(!f.c()->m_aDown);
    }

    // ---- Several items ----

    void commonValues_data()
    {
        // "field" picks the value to look at, "differ" decides how the items are filled, and
        // "shown" is the expected common value, written as the text that the switch in
        // commonValues makes of it.
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("differ");
        QTest::addColumn<QString>("shown");
        QTest::newRow("titles differ") << int(F::FTitle) << true << "";
        QTest::newRow("titles agree") << int(F::FTitle) << false << "same";
        // Numbers that differ fall back to 0, not to the price of either item.
        QTest::newRow("prices differ") << int(F::FPrice) << true << "0";
        QTest::newRow("prices agree") << int(F::FPrice) << false << "4.25";
        QTest::newRow("counts differ") << int(F::FCount) << true << "0";
        // Dates are packed as year << 16, month << 8, day. Differing dates give 1 January 2000:
        // 2000 * 65536 + 256 + 1 = 131072257. The agreeing row below holds 2 February 2008: 2008 *
        // 65536 + 512 + 2 = 131596802.
        QTest::newRow("dates differ") << int(F::FDate) << true << "131072257";
        QTest::newRow("dates agree") << int(F::FDate) << false << "131596802";
        // Differing ratings fall back to 1, unlike the other whole number fields, which give 0 for
        // counts and a fixed day for dates.
        QTest::newRow("ratings differ") << int(F::FRating) << true << "1";
        QTest::newRow("ratings agree") << int(F::FRating) << false << "4";
        QTest::newRow("tags differ") << int(F::FTags) << true << "";
        QTest::newRow("tags agree") << int(F::FTags) << false << "0,2";
        QTest::newRow("authors differ") << int(F::FAuthors) << true << "";
        QTest::newRow("authors agree") << int(F::FAuthors) << false << "Ann Lee,Bo Kim";
        QTest::newRow("formulas differ") << int(F::FFormula) << true << "";
        QTest::newRow("formulas agree") << int(F::FFormula) << false << "f_count+1";
        // For places the flag does not mean "differ or agree". With it set, items 0 and 2 are (10,
        // 20) and (10, 32): one coordinate agrees and the first item's place is kept. Without it
        // they are (10, 20) and (13, 32): both differ and the result is (0, 0).
        QTest::newRow("places differ in one") << int(F::FPlace) << true << "10,20";
        QTest::newRow("places differ in both") << int(F::FPlace) << false << "0,0";
    }
    void commonValues()
    {
        QFETCH(int, field);
        QFETCH(bool, differ);
        QFETCH(QString, shown);
        // This test works on a bare data object with neither window nor file, because
        // massEditCommonValues is a static function that needs just the data, a target line and
        // the positions.
        CDataFile data(nullptr, nullptr, false);
        F::buildFields(&data);
        F::addItems(&data, 3);
        // Items 0 and 2 take part; item 1 lies between them and differs always.
        for (int i : {0, 1, 2}) {
            CDataFile::slinedata *item = data.doc.items.at(i);
            // Item 0 holds the common value in every row, and "differ" moves item 2 away from it.
            // For prices that means 4.25 against 4.25, or 4.25 against 7.0 + 2 = 9.0.
            const bool other = (i == 2 && differ) || i == 1;
            QVector<CFieldValue> &v = item->values;
            *v[F::FTitle].text() = other ? QStringLiteral("other %1").arg(i) : QStringLiteral("same");
            *v[F::FPrice].number() = other ? 7.0 + i : 4.25;
            *v[F::FCount].integer() = other ? 7 + i : 3;
            *v[F::FDate].integer() = other ? (2001 << 16) + (3 << 8) + i : (2008 << 16) + (2 << 8) + 2;
            *v[F::FRating].integer() = other ? i : 4;
            // In the differing case the sets are {0, 2} and {2}. They share index 2, yet an empty
            // set is expected, so sets are compared as a whole and not intersected.
            v[F::FTags].categorySet()->indexes = other ? QList<int>{i} : QList<int>{0, 2};
            v[F::FAuthors].stringList()->names =
                other ? QStringList{QStringLiteral("X%1").arg(i)}
                      : QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Bo Kim")};
            // The texts of the formulas are what is compared and shown; their computed numbers
            // play no part in this test.
            v[F::FFormula].formula()->formula =
                other ? QStringLiteral("f_price") : QStringLiteral("f_count+1");
            SDTLocation *place = v[F::FPlace].location();
            // Row "differ" keeps the latitude; the other row changes both.
            place->latitude = i == 0 ? 10 : (differ ? 10 : 11 + i);
            // Longitudes are 20, 31 and 32, so the two items taking part differ here in every row.
            // The latitude alone separates the two place cases.
            place->longitude = i == 0 ? 20 : 30 + i;
        }
        // The temporary line must be constructed for the collection's fields first, so that there
        // is a value of the right kind at each position to write into.
        CDataFile::slinedata temp;
        data.construcDataLine(&temp);
        // The list holds positions in doc.items, not line numbers or static ids.
        CVuzerized::massEditCommonValues(&data, &temp, {0, 2});

        const CFieldValue &v = temp.values.at(field);
        QString text;
        // Each kind of value is turned into text so that a single QString column can carry the
        // expectation for all fields.
        switch (field) {
        case F::FTitle:
            text = *v.text();
            break;
        case F::FPrice:
            text = QString::number(*v.number());
            break;
        case F::FCount:
        case F::FDate:
        case F::FRating:
            text = QString::number(*v.integer());
            break;
        case F::FTags:
            for (int index : v.categorySet()->indexes)
                text += (text.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(index);
            break;
        case F::FAuthors:
            text = v.stringList()->names.join(QLatin1Char(','));
            break;
        case F::FFormula:
            text = v.formula()->formula;
            break;
        case F::FPlace:
            text = QString::number(v.location()->latitude) + QLatin1Char(',')
                   + QString::number(v.location()->longitude);
            break;
        }
        QCOMPARE(text, shown);
    }

    void commonValuesOfNoItems()
    {
        CDataFile data(nullptr, nullptr, false);
        // Fields are built but no items are added, so every position is outside the list in this
        // test, 5 as well as -1.
        F::buildFields(&data);
        CDataFile::slinedata temp;
        data.construcDataLine(&temp);
        *temp.values[F::FTitle].text() = QStringLiteral("default");
        // With no items to compare, the line keeps what it held. The form then shows the default
        // value and not the blank that stands for differing values.
        CVuzerized::massEditCommonValues(&data, &temp, {});
        QCOMPARE(*temp.values.at(F::FTitle).text(), QStringLiteral("default"));
        // Positions outside the list are passed over.
        CVuzerized::massEditCommonValues(&data, &temp, {-1, 5});
        QCOMPARE(*temp.values.at(F::FTitle).text(), QStringLiteral("default"));
    }

    // What the form left in the temporary item reaches the listed items,
    // pictures and formula results excepted.
    void applyingAMassEdit()
    {
        CDataFile data(nullptr, nullptr, false);
        F::buildFields(&data);
        F::addItems(&data, 3);
        // Item 1 gets one picture, so that the check at the end can tell a picture list that was
        // kept from one overwritten by the empty list in the temporary line.
        data.doc.items.at(1)->values[F::FImages].imageList()->images.append(idNameImg());
        CDataFile::slinedata temp;
        data.construcDataLine(&temp);
        // A cleared value counts as not present and is not applied. The values set afterwards are
        // the ones to apply; the title stays cleared, which is why the items keep theirs.
        for (CFieldValue &value : temp.values)
            value.clear();
        temp.values[F::FPrice] = CFieldValue(5.0);
        SDTFormula formula;
        formula.formula = QStringLiteral("f_price+1");
        // A deliberately wrong result. If it were copied along with the formula text, the items
        // would show 999 instead of a freshly computed number.
        formula.number = 999;
        temp.values[F::FFormula] = CFieldValue(formula);
        SDTLocation place;
        place.latitude = 1.25;
        place.longitude = -3.5;
        temp.values[F::FPlace] = CFieldValue(place);
        // An empty picture list is a present value, unlike a cleared one. It therefore tests that
        // pictures are left out because of their kind and not because the value is missing.
        temp.values[F::FImages] = CFieldValue(SDTImageList());
        temp.values[F::FThumb] = CFieldValue(SDTIcon());
        temp.values[F::FTags] = CFieldValue(SDTCategorySet{{2}});

        // Position 7 lies outside the three items. It is passed over and the call still reports
        // success for the other two.
        QVERIFY(CVuzerized::applyMassEdit(&data, &temp, {0, 1, 7}));
        for (int i : {0, 1}) {
            const QVector<CFieldValue> &v = data.doc.items.at(i)->values;
            QCOMPARE(*v.at(F::FPrice).number(), 5.0);
            QCOMPARE(v.at(F::FFormula).formula()->formula, QStringLiteral("f_price+1"));
            // The price is applied before the formula is computed: 5.0 + 1 = 6. With item 0's old
            // price of 1.5 the result would be 2.5.
            QCOMPARE(v.at(F::FFormula).formula()->number, 6.0);
            QCOMPARE(v.at(F::FPlace).location()->longitude, -3.5);
            QCOMPARE(v.at(F::FTags).categorySet()->indexes, QList<int>{2});
            // The padding arguments give two digits in base ten, so position 0 is "Item 01".
            QCOMPARE(*v.at(F::FTitle).text(), QStringLiteral("Item %1").arg(i + 1, 2, 10, QLatin1Char('0')));
        }
        QCOMPARE(data.doc.items.at(1)->values.at(F::FImages).imageList()->images.size(), 1);
        // Item 2 was not listed and keeps its first price, 2 + 1.5 = 3.5.
        QCOMPARE(*data.doc.items.at(2)->values.at(F::FPrice).number(), 3.5);
        // Nothing present: nothing applied.
        for (CFieldValue &value : temp.values)
            value.clear();
        QVERIFY(!CVuzerized::applyMassEdit(&data, &temp, {0}));
    }

    // Only the fields the user edited ("true|edited") reach the items; the
    // formulas follow the new values; pictures and time stamps stay.
    void massEditThroughTheForm()
    {
        f.writeAndOpen(5);
        // Taken before the command, because the items are changed in place and their old stamps
        // could not be read afterwards.
        QVector<QDateTime> stamps;
        for (const CDataFile::slinedata *item : f.data()->doc.items)
            stamps << item->stamp;
        f.selectRows({0, 2, 4}, 0);
        f.data()->local.modified = false;

        QString shownTitle;
        QStringList marks;
        CModalDriver driver;
        driver.act(
            [&](QWidget *w) {
                // Title and marks are read before anything is typed, so they show the state in
                // which the form opens for several items.
                CEntryDlg *form = formOf(w);
                shownTitle = lineEditor(form, F::FTitle)->text();
                marks << massEditValue(form->editorOf(F::FTitle))
                      << massEditValue(form->editorOf(F::FPrice));
                // A price typed and marked edited; a title typed but left untouched.
                lineEditor(form, F::FPrice)->setText(QStringLiteral("7.25"));
                // QLineEdit::setText does not emit textEdited as typing does, so the test sets the
                // mark itself. It leaves the title's mark alone, and that is the difference the
                // checks below depend on.
                setMassEdit(form->editorOf(F::FPrice), massEditEdited());
                lineEditor(form, F::FTitle)->setText(QStringLiteral("Not applied"));
            },
            kEditItem)
            .click(QStringLiteral("Ok"), kEditItem);
        driver.start();
        f.c()->OnEditItems();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());

        // The chosen items have different titles, so the form opens with an empty title field.
        QCOMPARE(shownTitle, QString());
        // Both fields start with the plain mark, which means they take part but are not yet
        // edited.
        QCOMPARE(marks, QStringList({massEditTrue(), massEditTrue()}));
        const QVector<CDataFile::slinedata *> &items = f.data()->doc.items;
        QCOMPARE(items.size(), 5);
        for (int i = 0; i < 5; ++i) {
            // Rows 0, 2 and 4 were selected, so even positions are the edited ones. Row and
            // position agree because the table still shows the stored order.
            const bool chosen = i % 2 == 0;
            QCOMPARE(*items.at(i)->values.at(F::FPrice).number(), chosen ? 7.25 : i + 1.5);
            // The result follows the new price, 2 * 7.25 = 14.5. An item left out keeps its own,
            // for example 2 * 2.5 = 5 at position 1.
            QCOMPARE(items.at(i)->values.at(F::FFormula).formula()->number, chosen ? 14.5 : 2 * (i + 1.5));
            QCOMPARE(*items.at(i)->values.at(F::FTitle).text(),
                     QStringLiteral("Item %1").arg(i + 1, 2, 10, QLatin1Char('0')));
            QCOMPARE(*items.at(i)->values.at(F::FCount).integer(), i);
            QVERIFY(items.at(i)->values.at(F::FImages).imageList());
            // The stamp stays the same even for the items whose price was changed.
            QCOMPARE(items.at(i)->stamp, stamps.at(i));
        }
        QVERIFY(f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);
        QCOMPARE(f.c()->m_entryForm->m_dlg->m_item, nullptr);
    }

    void editSelectedWithoutRowsChangesNothing()
    {
        f.writeAndOpen(3);
        f.table()->clearSelection();
        CModalDriver driver;
        // The window opens even though no row is selected, so the script has to close it. Ok is
        // the stricter choice, since it would apply values if there were any item to receive them.
        driver.click(QStringLiteral("Ok"), kEditItem);
        driver.start();
        const QStringList before = f.titles();
        f.c()->OnEditItems();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QCOMPARE(f.titles(), before);
        QCOMPARE(f.data()->doc.items.size(), 3);
    }

    void editSelectedWithOneRowEditsIt()
    {
        f.writeAndOpen(3);
        f.selectRows({1});
        // Starts as true, the opposite of what is expected, so the check cannot pass if the step
        // did not run.
        bool several = true;
        CModalDriver driver;
        driver.act(
                  [&](QWidget *w) {
                      several = formOf(w)->m_severalItems;
                      // "&" marks a mnemonic in Qt captions and "%1" is a placeholder of
                      // QString::arg, so a title holding such characters shows whether the text
                      // passes through unaltered.
                      lineEditor(formOf(w), F::FTitle)->setText(QStringLiteral("Renamed #1 & 50%"));
                  },
                  kEditItem)
            .click(QStringLiteral("Ok"), kEditItem);
        driver.start();
        f.c()->OnEditItems();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QVERIFY(!several);
        QVERIFY(f.titles().contains(QStringLiteral("Renamed #1 & 50%")));
        // This compares the two pointers, not the texts. They are equal only if the current row
        // shows the very item stored at position 1.
        QCOMPARE(f.itemAt(f.table()->currentRow())->values.at(F::FTitle).text(),
                 f.data()->doc.items.at(1)->values.at(F::FTitle).text());
    }

    // ---- Previous and next ----

    void previousAndNextStopAtTheEnds()
    {
        f.writeAndOpen(3);
        f.selectRows({0});
        QList<const CDataFile::slinedata *> seen;
        // Records the form's item by address, which identifies it even if two items had the same
        // title.
        auto note = [&](QWidget *w) { seen << formOf(w)->m_item; };
        CModalDriver driver;
        // One note before the first click and one after each move. The visited rows are 0, 0, 1,
        // 2, 2: "<" on the first row and ">" on the last leave the form where it is and do not
        // wrap around.
        driver.act(note, kEditItem)
            .click(QStringLiteral("<"), kEditItem).act(note, kEditItem)
            .click(QStringLiteral(">"), kEditItem).act(note, kEditItem)
            .click(QStringLiteral(">"), kEditItem).act(note, kEditItem)
            .click(QStringLiteral(">"), kEditItem).act(note, kEditItem)
            .click(QStringLiteral("Cancel"), kEditItem);
        driver.start();
        f.c()->OnGridItemDoubleClicked(f.table()->model()->index(0, 0));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());

        QCOMPARE(seen.size(), 5);
        QCOMPARE(seen.at(0), f.itemAt(0));
        QCOMPARE(seen.at(1), f.itemAt(0));
        QCOMPARE(seen.at(2), f.itemAt(1));
        QCOMPARE(seen.at(3), f.itemAt(2));
        QCOMPARE(seen.at(4), f.itemAt(2));
        // The table follows the form, and cancelling the window does not take the selection back
        // to the row it started from.
        QCOMPARE(f.table()->currentRow(), 2);
        QVERIFY(!f.c()->m_busy);
    }

    void editAppliedThenMovedKeepsTheSave()
    {
        f.writeAndOpen(3);
        f.selectRows({0});
        CModalDriver driver;
        // The title is applied, the form moves on to the second item and is then cancelled. Cancel
        // may drop just what is still unsaved in the form, so the first item must keep its title
        // and the collection must stay marked as modified.
        driver.act([](QWidget *w) { lineEditor(formOf(w), F::FTitle)->setText(QStringLiteral("Applied")); },
                   kEditItem)
            .click(QStringLiteral("Apply"), kEditItem)
            .click(QStringLiteral(">"), kEditItem)
            .click(QStringLiteral("Cancel"), kEditItem);
        driver.start();
        f.c()->OnGridItemDoubleClicked(f.table()->model()->index(0, 0));
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QCOMPARE(*f.data()->doc.items.at(0)->values.at(F::FTitle).text(), QStringLiteral("Applied"));
        QVERIFY(f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);
    }

    // ---- Quick edit ----

    void quickEditWithoutSelectionShowsAnEmptyPane()
    {
        f.writeAndOpen(2);
        f.table()->clearSelection();
        // Called by hand so that the buttons are brought in line with the empty selection before
        // quick edit begins.
        f.c()->updateControlStatus(false);
        QVERIFY(!f.c()->m_btnDelete->isEnabled());
        f.c()->OnFastEdit();
        QVERIFY(f.c()->m_itemPreview->isFastEditActive());
        // Quick edit counts as active without a form in the pane, so code that works with the
        // pane's form has to allow for null.
        QCOMPARE(f.c()->m_itemPreview->m_form, nullptr);
        QVERIFY(f.c()->m_btnFastEdit->isChecked());
    }

    void quickEditSurvivesSave()
    {
        f.writeAndOpen(3);
        quickEdit(1, QStringLiteral("Quick"));
        // Quick edit keeps the controller busy for as long as it runs. Saving must work in that
        // state, as the next line shows.
        QVERIFY(f.c()->m_busy);
        QVERIFY(f.c()->OnSaveDoc());
        QCOMPARE(titlesOnDisk(f.file()),
                 QStringList({"Item 01", "Quick", "Item 03"}));
        QVERIFY(!f.data()->local.modified);
        // The form stays in the pane with its item; nothing more to save.
        QCOMPARE(f.c()->m_entryForm->m_dlg->m_item, f.data()->doc.items.at(1));
        QVERIFY(!f.c()->m_entryForm->m_dlg->isChanged());
    }

    void quickEditSurvivesExit()
    {
        f.writeAndOpen(3);
        // Cleared so that the text in the form is the one thing left that can raise the question.
        f.data()->local.modified = false;
        quickEdit(2, QStringLiteral("Quick & done"));
        // "Save changes?" is asked because of the form; yes saves it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QVERIFY(f.c()->OnExit());
        // Exit asked the application's event loop to end, which would end
        // every later modal loop at once: one round of the loop takes that back
        // (posted: it ends the loop at its first turn; no clock is involved).
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        QCOMPARE(F::askedTexts(), QStringList({QStringLiteral("Warning: Save changes?")}));
        QCOMPARE(titlesOnDisk(f.file()), QStringList({"Item 01", "Item 02", "Quick & done"}));
    }

    // The Open command asks about unsaved changes, the form's included.
    void quickEditSurvivesOpen()
    {
        f.writeAndOpen(3);
        f.data()->local.modified = false;
        quickEdit(0, QStringLiteral("Quick open"));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        // The chooser is closed without a choice (no preferences first).
        f.c()->m_settings->firstStart = false;
        int choosers = 0;
        // The handler counts the dialog and returns true in the same expression. The count shows
        // afterwards that the command went on to the chooser once the save question had been
        // answered.
        CUiSeam::setDialogHandler([&](QDialog *) { return ++choosers > 0; });
        f.c()->OnOpenDoc(false);
        QCOMPARE(choosers, 1);
        // Open words its question differently from exit, which asks "Save changes?".
        QCOMPARE(F::askedTexts(), QStringList({QStringLiteral("Warning: Would you like to save changes?")}));
        QCOMPARE(titlesOnDisk(f.file()), QStringList({"Quick open", "Item 02", "Item 03"}));
    }

    // Opening a collection while quick edit runs: the change goes into its
    // item first, and afterwards the pane's form belongs to the items of the
    // collection now open, built once for it.
    void quickEditAcrossAnOpen()
    {
        f.writeAndOpen(3);
        quickEdit(1, QStringLiteral("Kept across"));
        const QString other = f.path(QStringLiteral("Other/Other.qvd"));
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("Other"))));
        // The copy is made while the new title is still in the form, so the other file holds "Item
        // 02". That lets the later check tell whether the pending title went into the collection
        // being left or leaked into the one being opened.
        QVERIFY(QFile::copy(f.file(), other));
        f.data()->fileName = QStringLiteral("Other.qvd");
        f.data()->folder = QFileInfo(other).absolutePath();
        // With true the command opens the folder and name already set in the data, without a
        // chooser; quickEditSurvivesOpen passes false and gets one. Both must therefore be set
        // beforehand.
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.data()->fileName, QStringLiteral("Other.qvd"));
        QCOMPARE(f.titles(), QStringList({"Item 01", "Item 02", "Item 03"}));
        // The pane shows the collection's stored mode; the new form holds no
        // item of the collection that was open.
        QVERIFY(!f.c()->m_itemPreview->isFastEditActive());
        QVERIFY(!f.c()->entryForm()->m_dlg->m_item);
        QVERIFY(!f.c()->m_itemPreview->m_form);
        // Quick edit goes on in the new collection.
        quickEdit(2, QStringLiteral("Edited after"));
        // Moving to another row is what carries the pending title into its item, so the titles are
        // compared after this.
        f.selectRows({0});
        QCOMPARE(f.titles(), QStringList({"Item 01", "Item 02", "Edited after"}));
    }

    // While quick edit runs the controller is busy: desktop requests wait.
    void quickEditKeepsDesktopRequestsOut()
    {
        f.writeAndOpen(2);
        const QString other = f.path(QStringLiteral("Other/Other.qvd"));
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("Other"))));
        QVERIFY(QFile::copy(f.file(), other));
        quickEdit(0, QStringLiteral("Pending"));
        // The request is turned down without a box. Opening the other file would replace the
        // collection whose item the form is holding.
        f.c()->listenUPDParam(other);
        QCOMPARE(f.data()->fileName, QFileInfo(f.file()).fileName());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // Adding while the quick-edit form holds changes keeps them.
    void quickEditSurvivesAdd()
    {
        f.writeAndOpen(2);
        quickEdit(1, QStringLiteral("Kept"));
        CModalDriver driver;
        driver.click(QStringLiteral("Cancel"), kEditItem);
        driver.start();
        // The pane and the entry window share one form. The pending title has to reach its item
        // before the form takes the new one, and cancelling the new item must not undo that.
        f.c()->OnAddItemNoWeb();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QCOMPARE(f.titles(), QStringList({"Item 01", "Kept"}));
        // Quick edit goes on with the current row once the window closed.
        QVERIFY(f.c()->m_itemPreview->isFastEditActive());
        QCOMPARE(f.c()->m_entryForm->m_dlg->m_item, f.itemAt(f.table()->currentRow()));
    }

    void quickEditSurvivesDelete()
    {
        f.writeAndOpen(4);
        // This value in the collection's properties lets the deletion go ahead without a question,
        // so no answer needs to be scripted.
        f.data()->doc.properties[QStringLiteral("askDeleteItemDB")] = QStringLiteral("skip_ask");
        quickEdit(1, QStringLiteral("Quick"));
        // Another row is deleted: the pending change goes into its item first.
        f.selectRows({3});
        f.c()->OnDelItem();
        QCOMPARE(f.titles(), QStringList({"Item 01", "Quick", "Item 03"}));
    }

    void quickEditFollowsTheCurrentRow()
    {
        f.writeAndOpen(4);
        quickEdit(0, QStringLiteral("Zulu"));
        // Both items are held by address, because saving the new title may move rows and a row
        // number could then mean a different item.
        CDataFile::slinedata *edited = f.itemAt(0);
        CDataFile::slinedata *next = f.itemAt(2);
        // Moving to another row saves the pending change and shows that row.
        f.selectRows({2});
        CEntryDlg *form = f.c()->m_entryForm->m_dlg;
        QCOMPARE(form->m_item, next);
        QCOMPARE(*edited->values.at(f.data()->indexByFieldID(QStringLiteral("title"))).text(),
                 QStringLiteral("Zulu"));
    }

    void quickEditOfADeletedItem()
    {
        f.writeAndOpen(4);
        f.data()->doc.properties[QStringLiteral("askDeleteItemDB")] = QStringLiteral("skip_ask");
        quickEdit(2, QStringLiteral("Gone"));
        f.selectRows({2});
        f.c()->OnDelItem();
        // The first two entries are cut from the list and "Item 04" is appended, which leaves
        // "Item 01", "Item 02" and "Item 04". The edited row is gone together with its pending
        // title.
        QCOMPARE(f.titles(), QStringList({"Item 01", "Item 02", "Gone"}).mid(0, 2) << "Item 04");
        // The form forgot the freed item; quick edit goes on with the current row.
        f.c()->OnFastEdit();
        QCOMPARE(f.c()->m_entryForm->m_dlg->m_item, f.itemAt(f.table()->currentRow()));
    }

    void quickEditItemRemovedBehindTheForm()
    {
        f.writeAndOpen(3);
        quickEdit(0, QStringLiteral("Orphan"));
        CEntryDlg *form = f.c()->m_entryForm->m_dlg;
        // Another command takes the item out of the collection.
        CDataFile::slinedata *item = f.data()->doc.items.takeFirst();
        // The list was changed behind the table's back, so the table is rebuilt before anything
        // reads an item through its rows again.
        f.c()->UpdateList(true);
        QVERIFY(f.c()->OnSaveDoc());
        // Saving finds that the form's item no longer belongs to the collection, so the form drops
        // it along with the text typed for it.
        QCOMPARE(form->m_item, nullptr);
        QCOMPARE(titlesOnDisk(f.file()), QStringList({"Item 02", "Item 03"}));
        // The removed item keeps its old title, which shows that the save did not write the form
        // into an item outside the collection.
        QCOMPARE(*item->values.at(F::FTitle).text(), QStringLiteral("Item 01"));
        // takeFirst handed the item over to this test, so the test must free it. The line's
        // contents go first, while the item that holds them still exists.
        f.data()->freeDataLine(item);
        delete item;
    }

    void quickEditMovesToTheNextRow()
    {
        f.writeAndOpen(3);
        f.sortByTitle();
        quickEdit(0, QStringLiteral("Zeta"));
        // Choosing another row saves the form into the first item, keeps the
        // table sorted and loads the chosen row.
        f.selectRows({1});
        f.c()->OnFastEdit();
        QCOMPARE(*f.data()->doc.items.at(0)->values.at(F::FTitle).text(), QStringLiteral("Zeta"));
        // "Item 01" has become "Zeta", so the sorted table reads "Item 02", "Item 03", "Zeta" and
        // the item has moved from row 0 to row 2. Its stored position is still 0.
        QCOMPARE(f.titleAt(2), QStringLiteral("Zeta"));
        // Sorting again can shift the chosen row, so the form is compared with whatever row is
        // current and not with row 1.
        QCOMPARE(f.c()->m_entryForm->m_dlg->m_item, f.itemAt(f.table()->currentRow()));
    }

    // ---- Deleting ----

    void deleteRows_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<QString>("currentTitle");
        // The current row keeps the highest deleted row number, limited to the last row left.
        // Without rows 2 and 5 the table reads 01, 02, 04, 05, 07, 08, so row 5 shows "Item 08".
        // With rows 8 and 9 gone, row 9 does not exist and row 7 becomes current.
        QTest::newRow("rows 2 and 5 of 10") << QList<int>{2, 5} << QStringList{"Item 03", "Item 06"} << 5
                                            << "Item 08";
        QTest::newRow("one in the middle") << QList<int>{4} << QStringList{"Item 05"} << 4 << "Item 06";
        QTest::newRow("the last rows") << QList<int>{8, 9} << QStringList{"Item 09", "Item 10"} << 7
                                       << "Item 08";
        QTest::newRow("the first row") << QList<int>{0} << QStringList{"Item 01"} << 0 << "Item 02";
    }
    void deleteRows()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, gone);
        QFETCH(int, currentRow);
        QFETCH(QString, currentTitle);
        f.writeAndOpen(10);
        f.selectRows(rows);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        f.c()->OnDelItem();

        QCOMPARE(f.data()->doc.items.size(), 10 - rows.size());
        for (const QString &title : gone)
            QVERIFY(!f.titles().contains(title));
        QCOMPARE(f.table()->rowCount(), 10 - rows.size());
        QCOMPARE(f.table()->currentRow(), currentRow);
        QCOMPARE(f.titleAt(currentRow), currentTitle);
        QCOMPARE(f.c()->m_statusWidget->m_messages.first().text, QStringLiteral("Item deleted"));
        QVERIFY(f.data()->local.modified);
    }

    void deleteEverything()
    {
        f.writeAndOpen(3);
        f.data()->doc.properties[QStringLiteral("askDeleteItemDB")] = QStringLiteral("skip_ask");
        f.selectRows({0, 1, 2});
        f.c()->OnDelItem();
        QVERIFY(f.data()->doc.items.isEmpty());
        QCOMPARE(f.table()->rowCount(), 0);
        QCOMPARE(f.c()->m_statusWidget->m_messages.first().text, QStringLiteral("Item deleted"));
    }

    void deleteQuestion_data()
    {
        // "stored" is the property before the command and "after" the one expected once it has
        // run. "asked" is kept apart from "deleted" because an item can go without a question and
        // a question can end without a deletion.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("after");
        QTest::newRow("skip_ask: no question") << "skip_ask" << 0 << false << false << true << "skip_ask";
        QTest::newRow("yes with the tick") << "" << 0 << true << true << true << "skip_ask";
        QTest::newRow("yes without the tick") << "" << 0 << false << true << true << "";
        // A value other than "skip_ask" is treated as no preference. Answering without the tick
        // also replaces it with an empty one.
        QTest::newRow("any other value asks") << "sometimes" << 0 << false << true << true << "";
        // The tick counts only together with a yes. With a no, the item stays and the preference
        // is not stored.
        QTest::newRow("no") << "" << -1 << true << true << false << "";
        QTest::newRow("closed") << "" << int(CInfoDlgWin::sAnswer::Closed) << false << true << false << "";
    }
    void deleteQuestion()
    {
        QFETCH(QString, stored);
        QFETCH(int, answer);
        QFETCH(bool, ticked);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        QFETCH(QString, after);
        f.writeAndOpen(3);
        f.data()->doc.properties[QStringLiteral("askDeleteItemDB")] = stored;
        f.selectRows({1});
        // The answer is scripted for every row, even where no box is expected. The number of boxes
        // asked then tells whether it was needed.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(answer, {}, ticked)});
        f.c()->OnDelItem();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), asked ? 1 : 0);
        if (asked) {
            const CInfoDlgWin::sAsked box = CInfoDlgWin::askedBoxes().first();
            QCOMPARE(box.text, QStringLiteral("Are You sure?\r\nDo You want to delete selected item?"));
            QVERIFY(box.checkBox);
        }
        QCOMPARE(f.data()->doc.items.size(), deleted ? 2 : 3);
        // value() gives an empty string for a key that is not there, so an empty expectation
        // covers both a removed property and an empty one.
        QCOMPARE(f.data()->doc.properties.value(QStringLiteral("askDeleteItemDB")), after);
    }

    void deleteKeyAndNothingSelected()
    {
        f.writeAndOpen(3);
        f.table()->clearSelection();
        QTest::keyClick(f.c(), Qt::Key_Delete);
        // The property that skips the question is not set yet, so a deletion started by the key
        // would have left a box in this list.
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        QCOMPARE(f.data()->doc.items.size(), 3);
        f.data()->doc.properties[QStringLiteral("askDeleteItemDB")] = QStringLiteral("skip_ask");
        f.selectRows({0});
        // Backspace is a second key for the same command as Delete.
        QTest::keyClick(f.c(), Qt::Key_Backspace);
        QCOMPARE(f.data()->doc.items.size(), 2);
    }

    // Formulas that read the item's place are computed again after a deletion.
    void deleteRecalculatesFormulas()
    {
        f.writeAndOpen(4, [](CDataFile *data) {
            for (int i = 0; i < data->doc.items.size(); ++i) {
                data->doc.items.at(i)->values[F::FFormula].formula()->formula = QStringLiteral("item_id*10");
                // The second argument is the item's position in the list, which the formula reads
                // as item_id. It counts from 0, so the fourth item gives 3 * 10 = 30.
                data->calcFormula(data->doc.items.at(i), i);
            }
        });
        QCOMPARE(f.data()->doc.items.at(3)->values.at(F::FFormula).formula()->number, 30.0);
        f.data()->doc.properties[QStringLiteral("askDeleteItemDB")] = QStringLiteral("skip_ask");
        // Removing the first item shifts all the others. The item that was at position 3 moves to
        // 2, and its result must drop from 30 to 20.
        f.selectRows({0});
        f.c()->OnDelItem();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.data()->doc.items.at(i)->values.at(F::FFormula).formula()->number, i * 10.0);
    }

    // ---- Copying and static ids ----

    void copyRows()
    {
        f.writeAndOpen(4, [](CDataFile *data) {
            *data->doc.items.at(2)->values[F::FTitle].text() = QStringLiteral("Item 03 #B & C%D");
            data->doc.items.at(2)->values[F::FAuthors].stringList()->names = QStringList{"Ann Lee"};
        });
        CSystemSources::setFixedTime(1750000000000);
        f.selectRows({0, 2}, 2);
        // The lambda is called on the spot so that the list can be const. The ids are taken before
        // the copy to show that the originals keep theirs.
        const QVector<qint64> before = [&] {
            QVector<qint64> ids;
            for (const CDataFile::slinedata *item : f.data()->doc.items)
                ids << item->staticId;
            return ids;
        }();
        f.c()->OnCopyItem();

        // The copies go to the end in the order of their originals, and " (Copy)" is added to the
        // title even when it holds "#", "&" or "%".
        QCOMPARE(f.titles(), QStringList({"Item 01", "Item 02", "Item 03 #B & C%D", "Item 04",
                                          "Item 01 (Copy)", "Item 03 #B & C%D (Copy)"}));
        const CDataFile::slinedata *copy = f.data()->doc.items.at(5);
        QCOMPARE(copy->values.at(F::FAuthors).stringList()->names, QStringList{"Ann Lee"});
        // A copy is stamped with the time of copying, here the fixed clock read as milliseconds
        // since the epoch in UTC, and does not take over its original's stamp.
        QCOMPARE(copy->stamp, QDateTime::fromMSecsSinceEpoch(1750000000000, Qt::UTC));
        QSet<qint64> ids;
        for (const CDataFile::slinedata *item : f.data()->doc.items) {
            QVERIFY(item->staticId != 0);
            ids.insert(item->staticId);
        }
        // A set drops duplicates, so six entries mean that the four originals and two copies all
        // differ.
        QCOMPARE(ids.size(), 6);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(f.data()->doc.items.at(i)->staticId, before.at(i));
        // The first copy is current.
        QCOMPARE(f.itemAt(f.table()->currentRow()), f.data()->doc.items.at(4));
        QCOMPARE(f.c()->m_statusWidget->m_messages.first().text, QStringLiteral("Item copied"));
        QVERIFY(f.data()->local.modified);
    }

    void copyOfANonTextFirstField()
    {
        f.writeAndOpen(2, [](CDataFile *data) {
            // The first field becomes a Number field.
            data->doc.fields[F::FTitle].type = CDataFile::DT_NUMBER;
            for (CDataFile::slinedata *item : data->doc.items)
                item->values[F::FTitle] = CFieldValue(3.5);
            // The default line must change kind together with the field and the items, or its
            // value would no longer match the field's type.
            data->doc.defaultLine->values[F::FTitle] = CFieldValue(0.0);
        });
        f.selectRows({1});
        f.c()->OnCopyItem();
        QCOMPARE(f.data()->doc.items.size(), 3);
        // There is no text to add " (Copy)" to, so the number is copied as it is.
        QCOMPARE(*f.data()->doc.items.last()->values.at(F::FTitle).number(), 3.5);
    }

    // A thousand copies made within the same millisecond all get ids of
    // their own.
    void thousandCopiesGetUniqueIds()
    {
        f.writeAndOpen(1000);
        // The clock stands still during the whole command, so time alone cannot tell one copy from
        // the next. The fixed seed makes the run repeatable.
        CSystemSources::setFixedTime(1760000000000);
        CSystemSources::setRandomSeed(7);
        f.table()->selectAll();
        f.c()->OnCopyItem();
        QCOMPARE(f.data()->doc.items.size(), 2000);
        QSet<qint64> ids;
        for (const CDataFile::slinedata *item : f.data()->doc.items) {
            QVERIFY(item->staticId != 0);
            ids.insert(item->staticId);
        }
        // A thousand originals and a thousand copies. One repeated id, whether between two copies
        // or between a copy and an original, would make the set smaller.
        QCOMPARE(ids.size(), 2000);
    }

    void staticIdsAfterOpening()
    {
        f.writeAndOpen(6, [](CDataFile *data) {
            // An id of 0 stands for "none yet". Four items are written that way, and opening the
            // file has to give each of them an id that no other item uses.
            for (int i : {0, 2, 3, 5})
                data->doc.items.at(i)->staticId = 0;
            data->doc.items.at(1)->staticId = 42;
        });
        QSet<qint64> ids;
        for (const CDataFile::slinedata *item : f.data()->doc.items) {
            QVERIFY(item->staticId != 0);
            ids.insert(item->staticId);
        }
        QCOMPARE(ids.size(), 6);
        // An id that is already there must survive opening; just the missing ones are filled in.
        QCOMPARE(f.data()->doc.items.at(1)->staticId, qint64(42));
    }
};

PK_TEST_MAIN(TestItemCommands)
#include "tst_itemcommands.moc"
