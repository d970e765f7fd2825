// The "Edit Formula" window (lists, insertion, Default, Set Default, OK,
// Cancel, keys) and the Formula field editor that opens it on an item's
// formula.

#include "testenv.h"
#include "testbuilders.h"
#include "screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "dialogs/formuladlg.h"
#include "dialogs/formuladlgwin.h"
#include "fieldeditors/formulawidget.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "settings/translate.h"

// The tests convert plain numbers to this type: 0 stands for the confirming button and -1 for the
// declining one, as the rows of setDefault_data() use them.
typedef CInfoDlgWin::sAnswer Answer;

namespace {

// These three are positions in the list made by buildFields(). Inserting or moving a field there
// means adjusting them.
const int kTotal = 4;  // Formula field with a default formula
const int kOther = 9;  // Formula field without one
const int kTitle = 6;  // String field

// Resets the document and adds thirteen fields of different types, enough to see which types the
// window offers. For a formula field the first entry of its values is the default formula, so
// Total has one and Other has none.
void buildFields(CDataFile &file)
{
    file.clearDoc();
    file.doc.fields << makeTitledField(CDataFile::DT_NUMBER, "Price", "price")
                    << makeTitledField(CDataFile::DT_INTEGER, "Qty", "quantity")
                    << makeTitledField(CDataFile::DT_TEXT, "Notes", "notes")
                    << makeTitledField(CDataFile::DT_TAGS, "Genre", "genre", {"A"})
                    << makeTitledField(CDataFile::DT_FORMULA, "Total", "total",
                                       {"f_price*f_quantity"})
                    << makeTitledField(CDataFile::DT_DATE, "Bought", "bought")
                    << makeTitledField(CDataFile::DT_STRING, "Title", "title")
                    << makeTitledField(CDataFile::DT_CATEGORY, "Kind", "kind")
                    << makeTitledField(CDataFile::DT_RATING, "Stars", "stars")
                    << makeTitledField(CDataFile::DT_FORMULA, "Other", "other")
                    << makeTitledField(CDataFile::DT_TIME, "At", "at")
                    << makeTitledField(CDataFile::DT_AUTHORS, "Authors", "authors")
                    << makeTitledField(CDataFile::DT_FIXEDCATEGORY, "State", "state");
}

// Blank separator rows are included, so a comparison also pins down where the groups are split.
QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

// Returns the first match, so an empty text finds the first separator row. Null means that there
// is no such row.
QListWidgetItem *rowWithText(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text)
            return list->item(i);
    }
    return nullptr;
}

}

// The settings and the file are created once and shared by all tests. init() puts back the parts
// that tests change, so tests may run alone or in any order.
class TestFormulaEditor : public QObject
{
    Q_OBJECT

private:
    // Declared before the file on purpose: members are destroyed in reverse order, so the file
    // goes first and never holds a pointer to deleted settings.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_file;

private slots:
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
        m_file.reset(new CDataFile(nullptr, m_settings.data()));
    }

    // Runs before every data row. setDefault() changes field values and refreshAll, and
    // translatedTitles() adds entries, so all of these have to start afresh.
    void init()
    {
        CInfoDlgWin::clearScript();
        buildFields(*m_file);
        m_file->doc.refreshAll = false;
        m_file->local.modified = false;
        m_settings->translate->entries.clear();
    }

    // Also runs after a failed check, when the test returned before using up its scripted answers.
    void cleanup()
    {
        CInfoDlgWin::clearScript();
        m_settings->translate->entries.clear();
    }

    void construction()
    {
        // The window gets a field index but does not load a formula by itself: the box starts
        // empty even for a field with a default. CFormulaWidget fills it when it opens the window.
        CFormulaDlgWin win(m_file.data(), m_settings.data(), kTotal, nullptr);
        CFormulaDlg *dlg = win.m_dlg;
        QCOMPARE(win.windowTitle(), QString("Edit Formula"));
        QCOMPARE(win.size(), QSize(500, 380));
        // Equal minimum and maximum sizes make the window fixed, which is why the child positions
        // below can be checked as absolute rectangles.
        QCOMPARE(win.minimumSize(), QSize(500, 380));
        QCOMPARE(win.maximumSize(), QSize(500, 380));
        // Stays 0 until Ok sets it to 1, so Cancel and closing the window need not set anything.
        QCOMPARE(dlg->m_result, 0);
        QVERIFY(dlg->m_formulaEdit->toPlainText().isEmpty());
        QCOMPARE(dlg->m_formulaEdit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(dlg->m_instructionLabel->text(),
                 QString("Type formula (double click on lists to insert fields/functions):"));
        QCOMPARE(dlg->m_formulaEdit->geometry(), QRect(10, 30, 480, 80));
        QCOMPARE(dlg->m_clearButton->geometry(), QRect(10, 115, 100, 25));
        QCOMPARE(dlg->m_defaultButton->geometry(), QRect(120, 115, 100, 25));
        QCOMPARE(dlg->m_setDefaultButton->geometry(), QRect(340, 115, 150, 25));
        QCOMPARE(dlg->m_lists.fieldsList->geometry(), QRect(10, 170, 230, 170));
        QCOMPARE(dlg->m_lists.functionsList->geometry(), QRect(260, 170, 230, 170));
        QCOMPARE(dlg->m_cancelButton->geometry(), QRect(160, 350, 80, 20));
        QCOMPARE(dlg->m_okButton->geometry(), QRect(260, 350, 80, 20));
        QCOMPARE(dlg->m_defaultButton->toolTip(), QString("Use default DB formula"));
        QCOMPARE(dlg->m_setDefaultButton->toolTip(),
                 QString("Set current formula as Default for this DB field"));

        // The order and the empty strings matter: the blanks separate operators, brackets,
        // functions and constants in the list.
        const QStringList functions = {
            "+", "-", "*", "/", "%", "", "(", ")", "",
            "Math.abs()", "Math.ceil()", "Math.floor()", "Math.round()", "Math.sqrt()",
            "Math.max(,)", "Math.min(,)", "Math.pow(,)", "Math.log()", "Math.exp()",
            "Math.cos()", "Math.sin()", "Math.tan()", "",
            "Math.E", "Math.PI", "Math.SQRT2"};
        QCOMPARE(texts(dlg->m_lists.functionsList), functions);
        // Only Number, Integer, Date, String, Category and Rating fields.
        QCOMPARE(texts(dlg->m_lists.fieldsList),
                 QStringList({"Price", "Qty", "Bought", "Title", "Kind", "Stars", "", "Item ID"}));
        // The row shows the title, while the name used in a formula is kept as user data. Item 7
        // is the last row: six fields, one blank, then the item ID, which is offered in addition
        // to the fields.
        QCOMPARE(dlg->m_lists.fieldsList->item(0)->data(Qt::UserRole).toString(), QString("f_price"));
        QCOMPARE(dlg->m_lists.fieldsList->item(7)->data(Qt::UserRole).toString(), QString("item_id"));
        pkSaveShot(&win, QStringLiteral("formulaeditor.png"));
    }

    void translatedTitles()
    {
        // The entries must be added before the window is built, because its constructor fills the
        // lists.
        m_settings->translate->entries.append(CTranslate::stext{"Price", "Preis"});
        m_settings->translate->entries.append(CTranslate::stext{"Item ID", "Artikel-ID"});
        CFormulaDlgWin win(m_file.data(), m_settings.data(), kTotal, nullptr);
        QListWidget *fields = win.m_dlg->m_lists.fieldsList;
        QCOMPARE(fields->item(0)->text(), QString("Preis"));
        // Translation touches the shown text alone. If the name were translated too, inserted
        // formulas would stop matching the fields.
        QCOMPARE(fields->item(0)->data(Qt::UserRole).toString(), QString("f_price"));
        QCOMPARE(fields->item(fields->count() - 1)->text(), QString("Artikel-ID"));
        // Script syntax stays as it is.
        QVERIFY(rowWithText(win.m_dlg->m_lists.functionsList, "Math.PI"));
    }

    // For the fields list the inserted text differs from the row text, for the functions list they
    // are the same. A blank row inserts nothing.
    void insertion_data()
    {
        QTest::addColumn<bool>("fieldsList");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("field") << true << "Price" << "f_price";
        QTest::newRow("item id") << true << "Item ID" << "item_id";
        QTest::newRow("blank field row") << true << "" << "";
        QTest::newRow("operator") << false << "*" << "*";
        QTest::newRow("function with two arguments") << false << "Math.max(,)" << "Math.max(,)";
        QTest::newRow("blank function row") << false << "" << "";
    }

    void insertion()
    {
        QFETCH(bool, fieldsList);
        QFETCH(QString, row);
        QFETCH(QString, inserted);
        CFormulaDlgWin win(m_file.data(), m_settings.data(), kTotal, nullptr);
        CFormulaDlg *dlg = win.m_dlg;
        dlg->m_formulaEdit->setPlainText("1 + 2");
        QTextCursor cursor = dlg->m_formulaEdit->textCursor();
        // Puts the cursor between "1 " and "+ 2", so the test can tell insertion at the cursor
        // from appending at the end.
        cursor.setPosition(2);
        dlg->m_formulaEdit->setTextCursor(cursor);
        QListWidget *list = fieldsList ? dlg->m_lists.fieldsList : dlg->m_lists.functionsList;
        QListWidgetItem *item = rowWithText(list, row);
        QVERIFY(item);
        // The signal is emitted directly, which tests the reaction to a double click without
        // depending on mouse events or scroll positions.
        emit list->itemDoubleClicked(item);
        QCOMPARE(dlg->m_formulaEdit->toPlainText(), "1 " + inserted + "+ 2");
        // The cursor ends up behind the inserted text: 2 + 7 = 9 for f_price. Functions with
        // arguments are no exception, as Math.max(,) leaves it at 2 + 11 = 13, after the closing
        // bracket.
        QCOMPARE(dlg->m_formulaEdit->textCursor().position(), 2 + inserted.size());
        // No item: nothing.
        emit dlg->m_lists.fieldsList->itemDoubleClicked(nullptr);
        // A null item must be ignored by both lists; the text is compared once more to show that
        // nothing was added.
        emit dlg->m_lists.functionsList->itemDoubleClicked(nullptr);
        QCOMPARE(dlg->m_formulaEdit->toPlainText(), "1 " + inserted + "+ 2");
    }

    // A formula field without a default empties the box, whereas a field of another type or an
    // index outside the list leaves the typed text alone. 99 is past the end, as there are
    // thirteen fields.
    void defaultButton_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("after");
        QTest::newRow("formula with a default") << kTotal << "f_price*f_quantity";
        QTest::newRow("formula without one") << kOther << "";
        QTest::newRow("not a formula field") << kTitle << "typed";
        QTest::newRow("no field") << -1 << "typed";
        QTest::newRow("index past the end") << 99 << "typed";
    }

    void defaultButton()
    {
        QFETCH(int, field);
        QFETCH(QString, after);
        CFormulaDlgWin win(m_file.data(), m_settings.data(), field, nullptr);
        win.m_dlg->m_formulaEdit->setPlainText("typed");
        win.m_dlg->m_defaultButton->click();
        QCOMPARE(win.m_dlg->m_formulaEdit->toPlainText(), after);
        // Clear does not depend on the field, so it is checked for every row, invalid indexes
        // included.
        win.m_dlg->m_clearButton->click();
        QVERIFY(win.m_dlg->m_formulaEdit->toPlainText().isEmpty());
    }

    void setDefault_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("changed");
        QTest::newRow("yes") << kTotal << 0 << true;
        QTest::newRow("no") << kTotal << -1 << false;
        // Closing the question without an answer counts as declining.
        QTest::newRow("box closed") << kTotal << int(Answer::Closed) << false;
        QTest::newRow("yes, field without a default") << kOther << 0 << true;
        // The question is still asked for a field that cannot hold a formula, but even a yes
        // changes nothing.
        QTest::newRow("yes, not a formula field") << kTitle << 0 << false;
        QTest::newRow("yes, no field") << -1 << 0 << false;
    }

    void setDefault()
    {
        QFETCH(int, field);
        QFETCH(int, answer);
        QFETCH(bool, changed);
        // The added values show that a yes replaces the whole list. For Total, three values become
        // the single "f_price + 1".
        if (field >= 0)
            m_file->doc.fields[field].values << "second" << "third";
        // Copied before the window exists, so it holds the state that a refused change has to
        // leave behind.
        const QVector<QString> before = field >= 0 ? m_file->doc.fields.at(field).values
                                                   : QVector<QString>();
        CFormulaDlgWin win(m_file.data(), m_settings.data(), field, nullptr);
        win.m_dlg->m_formulaEdit->setPlainText("  \n f_price + 1 \n");
        // The answer has to be queued before the click, since the click opens the question and
        // needs the answer at once.
        CInfoDlgWin::setScriptedAnswers({Answer(answer)});
        win.m_dlg->m_setDefaultButton->click();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QString("Warning"));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QString("Set this formula as Default?"));
        QVERIFY(!CInfoDlgWin::askedBoxes().first().checkBox);
        if (changed)
            QCOMPARE(m_file->doc.fields.at(field).values, QVector<QString>({"f_price + 1"}));
        else if (field >= 0)
            QCOMPARE(m_file->doc.fields.at(field).values, before);
        // A new default affects all items that use it, so a refresh of everything is requested,
        // and just when something changed. The modified flag stays off in either case.
        QCOMPARE(m_file->doc.refreshAll, changed);
        QVERIFY(!m_file->local.modified);
        // The box keeps what was typed.
        QCOMPARE(win.m_dlg->m_formulaEdit->toPlainText(), QString("  \n f_price + 1 \n"));
    }

    // On Ok the text is trimmed and compared with the default of the field. If they match, the box
    // is emptied, because an empty formula stands for the default.
    void ok_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("the default") << kTotal << "f_price*f_quantity" << "";
        QTest::newRow("the default with blanks and breaks") << kTotal << " \n f_price*f_quantity\t\n" << "";
        // Blanks inside the formula count: the comparison is on the text, not on the meaning, so
        // this stays a formula of its own.
        QTest::newRow("differs inside") << kTotal << "f_price * f_quantity" << "f_price * f_quantity";
        QTest::newRow("field without a default") << kOther << "f_price" << "f_price";
        // Without a field there is no default to compare with, so the same text that is emptied
        // for Total stays here.
        QTest::newRow("no field") << -1 << "f_price*f_quantity" << "f_price*f_quantity";
        QTest::newRow("empty") << kTotal << "" << "";
    }

    void ok()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, left);
        CFormulaDlgWin win(m_file.data(), m_settings.data(), field, nullptr);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        win.m_dlg->m_formulaEdit->setPlainText(typed);
        win.m_dlg->m_okButton->click();
        // The caller needs both: the result says that Ok was pressed, and the box, which can still
        // be read after the window is hidden, holds the formula to store.
        QCOMPARE(win.m_dlg->m_result, 1);
        QVERIFY(!win.isVisible());
        QCOMPARE(win.m_dlg->m_formulaEdit->toPlainText(), left);
    }

    void cancelAndClose()
    {
        {
            CFormulaDlgWin win(m_file.data(), m_settings.data(), kTotal, nullptr);
            win.show();
            // This is the default formula, which Ok would turn into an empty box. After Cancel it
            // must still be there, so that step belongs to Ok alone.
            win.m_dlg->m_formulaEdit->setPlainText("f_price*f_quantity");
            win.m_dlg->m_cancelButton->click();
            QCOMPARE(win.m_dlg->m_result, 0);
            QVERIFY(!win.isVisible());
            QCOMPARE(win.m_dlg->m_formulaEdit->toPlainText(), QString("f_price*f_quantity"));
        }
        CFormulaDlgWin win(m_file.data(), m_settings.data(), kTotal, nullptr);
        CModalDriver driver;
        driver.close("Edit Formula");
        // The driver must be started before exec(), which does not return until the window is
        // closed.
        driver.start();
        win.exec();
        QVERIFY(driver.done());
        QCOMPARE(win.m_dlg->m_result, 0);
    }

    void keys()
    {
        CFormulaDlgWin win(m_file.data(), m_settings.data(), kTotal, nullptr);
        CModalDriver driver;
        // Escape and Return go first to the formula box, then Return, Enter and Escape to the
        // focused Ok button. None of them may close the window or press Ok, so the visibility
        // check and the final click on Cancel still find it open.
        driver
            .act(
                [](QWidget *w) {
                    QPlainTextEdit *box = w->findChild<CFormulaDlg *>()->m_formulaEdit;
                    box->setPlainText("ab");
                    QTextCursor cursor = box->textCursor();
                    // With the cursor between the letters, the one Return that reaches the box
                    // turns "ab" into "a\nb". A second line break would show that a later key went
                    // there as well.
                    cursor.setPosition(1);
                    box->setTextCursor(cursor);
                    box->setFocus();
                },
                "Edit Formula")
            .key(Qt::Key_Escape, "Edit Formula")
            .key(Qt::Key_Return, "Edit Formula")
            .act([](QWidget *w) { w->findChild<CFormulaDlg *>()->m_okButton->setFocus(); },
                 "Edit Formula")
            .key(Qt::Key_Return, "Edit Formula")
            .key(Qt::Key_Enter, "Edit Formula")
            .key(Qt::Key_Escape, "Edit Formula")
            .act([](QWidget *w) { QVERIFY(w->isVisible()); }, "Edit Formula")
            .click("Cancel", "Edit Formula");
        driver.start();
        win.exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(driver.done());
        // Return still breaks the line inside the formula box.
        QCOMPARE(win.m_dlg->m_formulaEdit->toPlainText(), QString("a\nb"));
        // A Return or Enter that pressed the focused Ok button would have left 1 here.
        QCOMPARE(win.m_dlg->m_result, 0);
    }

    void designerFields()
    {
        // The template designer lists the definitions it is editing.
        CFormulaDlgWin win(nullptr, m_settings.data(), -1, nullptr);
        // With no file there are no fields to offer, but the separator and the item ID are there
        // all the same.
        QCOMPARE(texts(win.m_dlg->m_lists.fieldsList), QStringList({"", "Item ID"}));
        QVector<CDataFile::sdtype> fields;
        fields << makeTitledField(CDataFile::DT_FORMULA, "Self", "self")
               << makeTitledField(CDataFile::DT_RATING, "Stars", "stars");
        // Replaces the list with the given definitions. The formula field "Self" is left out, as
        // formula fields are when the list comes from a file.
        win.m_dlg->updateFieldsList(fields);
        QCOMPARE(texts(win.m_dlg->m_lists.fieldsList), QStringList({"Stars", "", "Item ID"}));
        // Without a file there is no default, so neither Default nor Ok changes the text. Ok still
        // reports acceptance.
        win.m_dlg->m_formulaEdit->setPlainText("x");
        win.m_dlg->OnDefaultBut();
        win.m_dlg->OnOk();
        QCOMPARE(win.m_dlg->m_formulaEdit->toPlainText(), QString("x"));
        QCOMPARE(win.m_dlg->m_result, 1);
    }

    // ---- the Formula field editor ----

    void fieldEditor_data()
    {
        // "shown" is what the box holds when the window opens, "result" the formula kept
        // afterwards. An empty kept formula means that the default applies, so the window then
        // shows the default in its place.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("updated");
        // The default is shown, matches on Ok and is stored as empty again. The signal is sent
        // even though nothing changed.
        QTest::newRow("default kept") << kTotal << "" << "f_price*f_quantity" << "ok" << "" << true;
        QTest::newRow("own formula kept") << kTotal << "f_price+1" << "f_price+1" << "ok" << "f_price+1" << true;
        // Typing the default over an own formula drops the own one, so the item will follow later
        // changes of the default.
        QTest::newRow("own formula back to the default") << kTotal << "f_price+1" << "f_price+1"
                                                         << "type:f_price*f_quantity" << "" << true;
        QTest::newRow("trimmed") << kTotal << "" << "f_price*f_quantity"
                                 << "type:\n  f_price / 2 \t\n" << "f_price / 2" << true;
        // Cancel and closing keep the old formula and send no signal.
        QTest::newRow("cancel") << kTotal << "f_price+1" << "f_price+1" << "cancel" << "f_price+1" << false;
        QTest::newRow("closed") << kTotal << "" << "f_price*f_quantity" << "close" << "" << false;
        QTest::newRow("no default formula") << kOther << "" << "" << "type:f_price" << "f_price" << true;
        // With index -1 there is no field behind the editor; Ok still works and leaves the formula
        // empty.
        QTest::newRow("designer sample") << -1 << "" << "" << "ok" << "" << true;
    }

    void fieldEditor()
    {
        QFETCH(int, field);
        QFETCH(QString, formula);
        QFETCH(QString, shown);
        QFETCH(QString, action);
        QFETCH(QString, result);
        QFETCH(bool, updated);
        CFormulaWidget editor(nullptr, m_file.data(), m_settings.data(), nullptr, field);
        editor.m_formula = formula;
        QSignalSpy spy(&editor, &CFormulaWidget::formulaUpdated);
        QString seen;
        CModalDriver driver;
        // This step runs while the window is open. It notes the text before typing, so "seen" is
        // what the editor put there.
        driver.act(
            [&](QWidget *w) {
                CFormulaDlg *dlg = w->findChild<CFormulaDlg *>();
                seen = dlg->m_formulaEdit->toPlainText();
                // "type:" has five characters, so mid(5) is the formula to enter. The other
                // actions leave the box as it was.
                if (action.startsWith("type:"))
                    dlg->m_formulaEdit->setPlainText(action.mid(5));
            },
            "Edit Formula");
        if (action == "cancel")
            driver.click("Cancel", "Edit Formula");
        else if (action == "close")
            driver.close("Edit Formula");
        else
            driver.click("Ok", "Edit Formula");
        driver.start();
        // The click opens the modal window and returns after the driver has closed it, so the
        // checks below see the final state.
        editor.m_formulaButton->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(driver.done());
        QCOMPARE(seen, shown);
        QCOMPARE(editor.m_formula, result);
        // Checked apart because a null QString compares equal to an empty one, so the comparison
        // above would let a null string pass.
        QVERIFY(!editor.m_formula.isNull());
        QCOMPARE(spy.count(), updated ? 1 : 0);
        // The window is gone.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void fieldEditorParent()
    {
        // In the entry form the formula window hangs below the widget five
        // levels up: editor, page, stacked pages, form, form window, and that
        // window's parent.
        QWidget main;
        // The widgets are declared from the outside in, so they are destroyed from the inside out.
        // Each child leaves its parent before the parent dies, which keeps a parent from deleting
        // a widget that lives on the stack.
        QWidget window(&main);
        QWidget form(&window);
        QWidget stack(&form);
        QWidget page(&stack);
        CFormulaWidget editor(nullptr, m_file.data(), m_settings.data(), &page, kTotal);
        // A value that no widget can have. If the step did not run, the comparison with &main
        // would fail instead of passing on a leftover null.
        QWidget *parentSeen = reinterpret_cast<QWidget *>(1);
        CModalDriver driver;
        driver.act([&](QWidget *w) { parentSeen = w->parentWidget(); }, "Edit Formula")
            .click("Cancel", "Edit Formula");
        driver.start();
        // Calls the slot directly, as the button is not needed to find out which parent the window
        // gets.
        editor.OnEditFormula();
        QVERIFY(driver.done());
        QCOMPARE(parentSeen, &main);

        // A shorter chain: no parent.
        CFormulaWidget lone(nullptr, m_file.data(), m_settings.data(), &page, kTotal);
        // From here the way up is stack, form, window, main, which makes four levels. The fifth
        // does not exist, so the window gets no parent. parentSeen still holds &main from the
        // first part, so a null can come from the new step alone.
        lone.setParent(&stack);
        CModalDriver second;
        second.act([&](QWidget *w) { parentSeen = w->parentWidget(); }, "Edit Formula")
            .click("Cancel", "Edit Formula");
        second.start();
        lone.OnEditFormula();
        QVERIFY(second.done());
        QCOMPARE(parentSeen, static_cast<QWidget *>(nullptr));
    }

    void longFormulaKept()
    {
        // The editor keeps a formula of any length (the form cuts it to
        // 2000 characters when it saves).
        const QString longFormula = QString("1+").repeated(1500) + "1";
        CFormulaWidget editor(nullptr, m_file.data(), m_settings.data(), nullptr, kTotal);
        CModalDriver driver;
        driver
            .act([&](QWidget *w) {
                     w->findChild<CFormulaDlg *>()->m_formulaEdit->setPlainText(longFormula);
                 },
                 "Edit Formula")
            .click("Ok", "Edit Formula");
        driver.start();
        editor.OnEditFormula();
        QVERIFY(driver.done());
        // The whole text is compared, so a cut in the box, in the window or on the way back to the
        // editor would be noticed.
        QCOMPARE(editor.m_formula, longFormula);
    }
};

// Since the Q_OBJECT class is defined in this source file and not in a header, its generated moc
// code has to be included at the end, after the class.
PK_TEST_MAIN(TestFormulaEditor)
#include "tst_formulaeditor.moc"
