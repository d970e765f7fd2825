// The field calculator: its warning, its box and destination list, how a
// result becomes a Number, Integer or Rating value (NaN and results beyond
// the int range included), formulas that throw or never end, the formula
// editor behind its "Edit" button, and the statistics of chosen items.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cmath>
#include <limits>

#include "statistics/scriptdlg.h"
#include "statistics/scriptdlgwin.h"
#include "itemcommandsfixture.h"
#include "seams/modaldriver.h"
#include "testenv.h"

namespace {
// The tests below use F for its static parts, such as the field indexes and askedTexts(), and the
// member f for the state of the running test.
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer A;

const QString kWarning = QStringLiteral(
    "Warning: Recalculation makes irreversible actions.\nDo You want to continue?");
const QString kDone = QStringLiteral("Message: Recalculation completed");
} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so a row
// starts from a fixture that has just been set up and does not depend on the rows before it.
class TestFieldCalc : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // Runs the calculator with the formula; entry chooses the destination
    // (index in the destination list, -1 keeps the preselected one).
    void calculate(const QString &formula, int entry)
    {
        // The calculator fills its formula line from this property, as calculatorBox() checks. The
        // scripted answers therefore carry no formula text.
        f.data()->doc.properties[QStringLiteral("calcFieldScript")] = formula;
        // One answer for each box in the order they appear: the warning, the calculator itself and
        // the closing message. Button 0 of the calculator is "Apply"; the fourth argument of the
        // second answer is the destination index.
        CInfoDlgWin::setScriptedAnswers({A(0), A(0, {}, false, entry), A(0)});
        f.c()->OnFieldCalculator();
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Destinations in field order: price (Number), count (Integer), rating.
    void results_data()
    {
        // The expected value is a double for every destination, so one column serves Number,
        // Integer and Rating rows alike.
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("entry");
        QTest::addColumn<double>("stored");
        // A Rating is cut to a whole number and held within 0 to 5: 7.8 ends as 5, -2 as 0 and 3.9
        // as 3.
        QTest::newRow("rating above 5") << "7.8" << 2 << 5.0;
        QTest::newRow("rating below 0") << "-2" << 2 << 0.0;
        QTest::newRow("rating truncated") << "3.9" << 2 << 3.0;
        QTest::newRow("rating exactly 5") << "5" << 2 << 5.0;
        QTest::newRow("rating NaN") << "0/0" << 2 << 0.0;
        // A formula that throws counts like NaN: 0 is stored, and the run still ends with the
        // normal completion message.
        QTest::newRow("rating thrown") << "throw 1" << 2 << 0.0;
        // Integers are cut towards zero, not rounded down, so -2.7 gives -2 and not -3.
        QTest::newRow("integer towards zero") << "-2.7" << 1 << -2.0;
        QTest::newRow("integer positive") << "2.7" << 1 << 2.0;
        QTest::newRow("integer NaN") << "Math.sqrt(-1)" << 1 << 0.0;
        // Results outside the int range stop at its nearest end: 1e12 becomes 2147483647 and -1e12
        // becomes -2147483648. Infinity takes the same path as a number that is too large.
        QTest::newRow("integer too large") << "1e12" << 1 << 2147483647.0;
        QTest::newRow("integer too small") << "-1e12" << 1 << -2147483648.0;
        QTest::newRow("integer infinity") << "1/0" << 1 << 2147483647.0;
        // Here -1.0 is a marker, not a result: results() then works out the expected value for
        // each item. A new row that really expects -1 would be misread.
        QTest::newRow("integer from a field") << "f_price*2" << 1 << -1.0;
        QTest::newRow("number kept whole") << "7.8" << 0 << 7.8;
    }
    void results()
    {
        QFETCH(QString, formula);
        QFETCH(int, entry);
        QFETCH(double, stored);
        f.writeAndOpen(3);
        // Cleared after opening, so that the check for a modified file at the end can only succeed
        // through the calculation.
        f.data()->local.modified = false;
        calculate(formula, entry);
        // The whole list is compared, so an extra box, such as an error for a formula that throws,
        // would fail the row as well.
        QCOMPARE(F::askedTexts(), QStringList({kWarning, QStringLiteral("Field Calculator: "), kDone}));
        const int field = entry == 0 ? F::FPrice : entry == 1 ? F::FCount : F::FRating;
        for (int i = 0; i < 3; ++i) {
            // For the marker row the items expect 2 * 1.5 = 3, 2 * 2.5 = 5 and 2 * 3.5 = 7, which
            // shows that the formula is evaluated anew for each item.
            const CFieldValue &value = f.data()->doc.items.at(i)->values.at(field);
            // "f_price*2": prices are 1.5, 2.5, 3.5.
            const double expected = stored == -1.0 ? double(int(2 * (i + 1.5))) : stored;
            // Integer and Rating values are both read through integer(); only the Number
            // destination is read through number().
            const double actual = field == F::FPrice ? *value.number() : double(*value.integer());
            QCOMPARE(actual, expected);
        }
        // The destination is remembered by field ID, not by its index in the list.
        QCOMPARE(f.data()->doc.properties.value(QStringLiteral("calcFieldId")),
                 f.data()->doc.fields.at(field).fieldId);
        QVERIFY(f.data()->local.modified);
        // The pointer to the formula line and the busy flag must both be reset once the command
        // has ended.
        QCOMPARE(f.c()->m_calcFormulaEdit, nullptr);
        QVERIFY(!f.c()->m_busy);
    }

    void calculatorBox()
    {
        f.writeAndOpen(1);
        f.data()->doc.properties[QStringLiteral("calcFieldScript")] = QStringLiteral("f_count+1");
        // The warning is accepted and the calculator is left without applying, so two boxes are
        // recorded and no completion message follows.
        CInfoDlgWin::setScriptedAnswers({A(0), A(-1)});
        f.c()->OnFieldCalculator();
        const QList<CInfoDlgWin::sAsked> boxes = CInfoDlgWin::askedBoxes();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1).title, QStringLiteral("Field Calculator"));
        // The order matters to calculate(), whose answer 0 means the first button, "Apply".
        QCOMPARE(boxes.at(1).buttons, QStringList({"Apply", "Close", "Edit"}));
        QCOMPARE(boxes.at(1).fields, QStringList({"f_count+1"}));
        QCOMPARE(boxes.at(1).labels, QStringList({"Formula", "Destination Field"}));
    }

    void cancelledChangesNothing_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::newRow("warning declined") << QList<int>{-1};
        QTest::newRow("calculator closed") << QList<int>{0, -1};
        QTest::newRow("calculator window closed") << QList<int>{0, int(A::Closed)};
    }
    void cancelledChangesNothing()
    {
        QFETCH(QList<int>, answers);
        f.writeAndOpen(2);
        f.data()->local.modified = false;
        // 99 differs from the stored count 0 and price 1.5, so a formula applied by mistake would
        // show in either field.
        f.data()->doc.properties[QStringLiteral("calcFieldScript")] = QStringLiteral("99");
        QList<A> script;
        for (int answer : answers)
            script << A(answer);
        CInfoDlgWin::setScriptedAnswers(script);
        f.c()->OnFieldCalculator();
        // One box per answer: the command must stop at the refusal and ask or report nothing more.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), answers.size());
        QCOMPARE(*f.data()->doc.items.at(0)->values.at(F::FCount).integer(), 0);
        QCOMPARE(*f.data()->doc.items.at(0)->values.at(F::FPrice).number(), 1.5);
        QVERIFY(!f.data()->local.modified);
        QCOMPARE(f.c()->m_calcFormulaEdit, nullptr);
    }

    // The destination applied last time is preselected.
    void destinationRemembered()
    {
        f.writeAndOpen(2);
        calculate(QStringLiteral("4"), 2);
        QCOMPARE(f.data()->doc.properties.value(QStringLiteral("calcFieldId")), QStringLiteral("rating"));
        // With -1 the list keeps its preselection, which must now be the rating from the first
        // run. The count of the second item staying at 1 shows that the result went nowhere else.
        calculate(QStringLiteral("2"), -1);
        QCOMPARE(*f.data()->doc.items.at(1)->values.at(F::FRating).integer(), 2);
        QCOMPARE(*f.data()->doc.items.at(1)->values.at(F::FCount).integer(), 1);
        // A remembered field that is no destination gives the first entry.
        f.data()->doc.properties[QStringLiteral("calcFieldId")] = QStringLiteral("title");
        calculate(QStringLiteral("8.5"), -1);
        QCOMPARE(*f.data()->doc.items.at(1)->values.at(F::FPrice).number(), 8.5);
    }

    void noDestinationFields()
    {
        // The three possible destinations are turned into string fields. Their values in the items
        // and in the default line change with them, so that value and field type still agree.
        f.writeAndOpen(2, [](CDataFile *data) {
            for (int field : {int(F::FPrice), int(F::FCount), int(F::FRating)}) {
                data->doc.fields[field].type = CDataFile::DT_STRING;
                for (CDataFile::slinedata *item : data->doc.items)
                    item->values[field] = CFieldValue(QStringLiteral("text"));
                data->doc.defaultLine->values[field] = CFieldValue(QString(""));
            }
        });
        // This remembered ID names a field that exists but is now a string, so it cannot be
        // preselected.
        f.data()->doc.properties[QStringLiteral("calcFieldId")] = QStringLiteral("price");
        calculate(QStringLiteral("1"), -1);
        QCOMPARE(F::askedTexts().last(), kDone);
        // With nothing to choose, the command still completes, but the remembered destination is
        // emptied and the texts stay as they were.
        QCOMPARE(f.data()->doc.properties.value(QStringLiteral("calcFieldId")), QString(""));
        QCOMPARE(*f.data()->doc.items.at(0)->values.at(F::FPrice).text(), QStringLiteral("text"));
    }

    // A formula that never ends is stopped for every item; the command ends.
    void endlessFormula()
    {
        f.writeAndOpen(2);
        calculate(QStringLiteral("while (true) {}"), 1);
        QCOMPARE(F::askedTexts().last(), kDone);
        QCOMPARE(*f.data()->doc.items.at(0)->values.at(F::FCount).integer(), 0);
        // The second item held 1 before, as destinationRemembered() shows, so this 0 was written
        // by the stopped formula.
        QCOMPARE(*f.data()->doc.items.at(1)->values.at(F::FCount).integer(), 0);
        // The engine works for the next formula.
        calculate(QStringLiteral("item_id + 10"), 1);
        // item_id is 1 for the second item, which gives 1 + 10 = 11.
        QCOMPARE(*f.data()->doc.items.at(1)->values.at(F::FCount).integer(), 11);
    }

    // ---- Formula editor ----

    void formulaEditor_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("stored");
        QTest::newRow("saved") << "Ok" << "f_price * 3";
        QTest::newRow("cancelled") << "Cancel" << "old";
    }
    void formulaEditor()
    {
        QFETCH(QString, button);
        QFETCH(QString, stored);
        f.writeAndOpen(1);
        f.data()->doc.properties[QStringLiteral("calcFieldScript")] = QStringLiteral("old");
        QLineEdit line;
        // A local line edit takes the place of the one in the calculator box, so the editor can be
        // tested without opening that box.
        f.c()->m_calcFormulaEdit = &line;
        QString shown;
        QString title;
        bool runOffered = true;
        CModalDriver driver;
        // The values are copied out and compared after the editor has closed, because a failing
        // check inside the lambda would leave only the lambda and not the test.
        driver.act([&](QWidget *w) {
                  CScriptDlg *editor = qobject_cast<CScriptDlgWin *>(w)->m_dlg;
                  shown = editor->m_scriptEdit->toPlainText();
                  title = w->windowTitle();
                  runOffered = editor->m_runButton != nullptr;
                  editor->m_scriptEdit->setPlainText(QStringLiteral("f_price * 3"));
              })
            .click(button);
        // The driver has to be started first: OnShowFormulaEditor() does not return until the
        // modal editor is closed.
        driver.start();
        f.c()->OnShowFormulaEditor();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        // Reset while the local line edit still exists, so that the fixture is not left pointing
        // to it.
        f.c()->m_calcFormulaEdit = nullptr;
        QCOMPARE(shown, QStringLiteral("old"));
        QCOMPARE(title, QStringLiteral("Edit Formula"));
        QVERIFY(!runOffered);
        QCOMPARE(f.data()->doc.properties.value(QStringLiteral("calcFieldScript")), stored);
        // The editor hands back the formula either way; the line shows what is stored.
        QCOMPARE(line.text(), stored);
    }

    // ---- Statistics of chosen items ----

    void chosenItems()
    {
        f.writeAndOpen(5);
        f.selectRows({1, 3});
        // With false only selected rows count; with true the selection is ignored and all five
        // positions are returned.
        QCOMPARE(f.c()->chosenItemPositions(false), QList<int>({1, 3}));
        QCOMPARE(f.c()->chosenItemPositions(true), QList<int>({0, 1, 2, 3, 4}));
        // A row whose item is gone is left out.
        f.data()->doc.items.at(f.c()->rowItemPosition(3))->lineNo = 424242;
        // Row 3 is still selected, but its item no longer carries the line number the row refers
        // to, so only position 1 remains.
        QCOMPARE(f.c()->chosenItemPositions(false), QList<int>({1}));
        f.table()->clearSelection();
        QCOMPARE(f.c()->chosenItemPositions(false), QList<int>());
        // Neither call is followed by a check. They have to return normally, the first one with an
        // empty selection.
        f.c()->OnCalcSelectedItemsStat(false);
        f.c()->OnCalcVisibleItemsStat();
    }
};

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
PK_TEST_MAIN(TestFieldCalc)
#include "tst_fieldcalc.moc"
