// The category manager of Tags fields (add, rename, delete, move, sort, with
// every item's positions kept pointing at the same values) and the Tags
// editor that opens it on its own field.

#include "testenv.h"
#include "testbuilders.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedPointer>

#include "settings/appsettings.h"
#include "dialogs/catmanagerdlg.h"
#include "dialogs/catmanagerdlgwin.h"
#include "dialogs/categorymanager.h"
#include "collection/datafile.h"
#include "widgets/elistwidget.h"
#include "dialogs/infodlgwin.h"
#include "widgets/massedit.h"
#include "seams/modaldriver.h"

typedef CInfoDlgWin::sAnswer Answer;
// QTest data columns need a known metatype for their type. Declaring the answer type also covers
// QList<Answer>, so the "answers" columns and their QFETCH calls compile.
Q_DECLARE_METATYPE(CInfoDlgWin::sAnswer)
typedef QList<int> Positions;

namespace {

// Fields: Title (String), Genre (Tags A B C D), Price (Number), Mood (Tags x y).
void buildCollection(CDataFile &file, const QList<Positions> &genres,
                     const Positions &defaultGenre = {},
                     const QVector<QString> &genreValues = {"A", "B", "C", "D"})
{
    // The collection is rebuilt from empty, because one CDataFile object serves all tests and a
    // leftover field would shift the field indexes they use.
    file.clearDoc();
    // The tests address fields by position: 0 Title, 1 Genre, 2 Price, 3 Mood. Inserting a field
    // before Mood would break the literal 1 and 3 used throughout.
    file.doc.fields << makeTitledField(CDataFile::DT_STRING, "Title", "title")
                    << makeTitledField(CDataFile::DT_TAGS, "Genre", "genre", genreValues)
                    << makeTitledField(CDataFile::DT_NUMBER, "Price", "price")
                    << makeTitledField(CDataFile::DT_TAGS, "Mood", "mood", {"x", "y"});
    int n = 0;
    for (const Positions &genre : genres) {
        auto *item = new CDataFile::slinedata;
        // One value per field, in field order, since positionsOf() looks values up by field index.
        // Every item gets Mood position 1 (y), so with the three items from init() Mood counts as
        // x(0), y(3).
        item->values << CFieldValue(QString("Item %1").arg(n)) << tags(genre) << CFieldValue(1.5)
                     << tags({1});
        item->lineNo = n++;
        file.doc.items.append(item);
    }
    // Any values already on the default line go first. Otherwise the new ones would be appended
    // after them and index 1 might no longer be Genre.
    file.doc.defaultLine->values.clear();
    file.doc.defaultLine->values << CFieldValue(QString("")) << tags(defaultGenre)
                                 << CFieldValue(0.0) << tags({});
}

Positions positionsOf(const CDataFile::slinedata *item, int field)
{
    // A value without a category set reads as an empty list, so a test that expects {} passes both
    // for an empty set and for none at all.
    const CDataFile::SDTCategorySet *set = item->values.at(field).categorySet();
    return set ? set->indexes : Positions();
}

QStringList valuesOf(const CDataFile &file, int field)
{
    return file.doc.fields.at(field).values.toList();
}

QStringList entries(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void checkRows(QListWidget *list, const Positions &rows)
{
    // Only adds ticks; rows not listed keep their state. Each row must exist, because the item
    // pointer is used without a check.
    for (int row : rows)
        list->item(row)->setCheckState(Qt::Checked);
}

Positions checkedRows(const QListWidget *list)
{
    Positions rows;
    for (int i = 0; i < list->count(); ++i) {
        // Rows are collected from top to bottom, so the result is ascending even where an item
        // stores its positions in another order, such as [3, 1, 0].
        if (list->item(i)->checkState() == Qt::Checked)
            rows << i;
    }
    return rows;
}

QStringList askedTitles()
{
    QStringList titles;
    // Titles come out in the order the boxes were asked, so comparing the list checks both which
    // boxes appeared and their sequence.
    for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
        titles << asked.title;
    return titles;
}

}

// QTest calls init() before and cleanup() after each test function, and once per row for those
// with a _data partner. All of them share m_file and m_settings, so whatever a test changes in the
// collection must be undone by the rebuild in init().
class TestCategoryManager : public QObject
{
    Q_OBJECT

private:
    // Declared before m_file on purpose: members are destroyed in reverse order, so the
    // collection, which was given this pointer, goes before the settings do.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_file;

    // A manager on the Genre field.
    CCatManagerDlgWin *newManager()
    {
        // Created without a parent, so the caller owns the window; the tests hold it in a
        // QScopedPointer.
        CCatManagerDlgWin *win = new CCatManagerDlgWin(m_file.data(), m_settings.data(), nullptr);
        // The argument is a field index, not a combo row: Genre is field 1 but combo row 0.
        win->m_dlg->setCurrentCat(1);
        return win;
    }

private slots:
    void initTestCase()
    {
        // The settings must exist first, as the collection is constructed with a pointer to them.
        m_settings.reset(new CAppSettings(nullptr));
        m_file.reset(new CDataFile(nullptr, m_settings.data()));
    }

    void init()
    {
        // Starts with an empty script, so that answers or asked boxes from an earlier test cannot
        // satisfy or spoil the counts checked in the next one.
        CInfoDlgWin::clearScript();
        // Three items with Genre D B A, B and none, and C on the default line. That gives the
        // counts A 1, B 2, C 0, D 1. The first item's positions are deliberately not ascending,
        // which shows that operations renumber them without reordering.
        buildCollection(*m_file, {{3, 1, 0}, {1}, {}}, {2});
        // Reset after the rebuild, so a flag found set later comes from the code under test.
        m_file->local.modified = false;
    }

    void cleanup()
    {
        CInfoDlgWin::clearScript();
    }

    void construction()
    {
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        QCOMPARE(win->windowTitle(), QString("Category Manager"));
        QCOMPARE(win->size(), QSize(250, 510));
        // Equal minimum and maximum sizes fix the window at 250 by 510, which the absolute button
        // geometry checked below relies on.
        QCOMPARE(win->minimumSize(), QSize(250, 510));
        QCOMPARE(win->maximumSize(), QSize(250, 510));
        // Only the two Tags fields are offered. The combo's item data holds the field index, so
        // row 0 maps to field 1 and row 1 to field 3.
        QCOMPARE(dlg->fieldCombo->count(), 2);
        QCOMPARE(dlg->fieldCombo->itemText(0), QString("Genre"));
        QCOMPARE(dlg->fieldCombo->itemData(0).toInt(), 1);
        QCOMPARE(dlg->fieldCombo->itemData(1).toInt(), 3);
        // Counts over every item (the default-values item is none).
        QCOMPARE(entries(dlg->valueList), QStringList({"A(1)", "B(2)", "C(0)", "D(1)"}));
        QListWidgetItem *b = dlg->valueList->item(1);
        QCOMPARE(b->toolTip(), QString("B"));
        // The flags are compared exactly. Leaving out ItemIsEditable matters: the entry text
        // carries the count, as in "B(2)", and renaming goes through the name box.
        QCOMPARE(b->flags(), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        QCOMPARE(b->checkState(), Qt::Unchecked);
        QVERIFY(!dlg->m_renameButton->isEnabled());
        QVERIFY(!dlg->m_delButton->isEnabled());
        QVERIFY(!dlg->m_upButton->isEnabled());
        QVERIFY(!dlg->m_downButton->isEnabled());
        QVERIFY(dlg->m_addButton->isEnabled());
        // The window is never shown here, so isVisible() would be false for any button.
        // isVisibleTo() tells whether the button would appear once its parent does.
        QVERIFY(!dlg->m_cancelButton->isVisibleTo(dlg));
        QCOMPARE(dlg->m_okButton->geometry(), QRect(85, 480, 80, 20));

        dlg->setCurrentCat(3);
        QCOMPARE(entries(dlg->valueList), QStringList({"x(0)", "y(3)"}));
        // Not a Tags field: nothing changes.
        dlg->setCurrentCat(0);
        QCOMPARE(dlg->fieldCombo->currentData().toInt(), 3);

        // A click in the list fills the name box and enables the entry buttons.
        dlg->setCurrentCat(1);
        dlg->valueList->setCurrentRow(1);
        // The slot is called directly in place of a real click, to bring the name box and buttons
        // in line with the new current row.
        dlg->slotUpdateButtons();
        QCOMPARE(dlg->nameBox->text(), QString("B"));
        QVERIFY(dlg->m_renameButton->isEnabled());
        QVERIFY(dlg->m_delButton->isEnabled());
    }

    void add_data()
    {
        QTest::addColumn<QString>("typed");
        // Each answer serves one message box, in order: a button number, then any text typed into
        // it. Here -1 declines the box and 0 accepts it.
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("boxes");
        const QStringList abcd = {"A", "B", "C", "D"};
        QTest::newRow("new name") << "Poetry" << QList<Answer>() << (abcd + QStringList{"Poetry"})
                                  << QStringList();
        // Names are compared with regard to case, so "b" is a new category beside "B".
        QTest::newRow("case differs") << "b" << QList<Answer>() << (abcd + QStringList{"b"})
                                      << QStringList();
        QTest::newRow("existing name asks at once, cancelled")
            << "B" << QList<Answer>{Answer(-1)} << abcd << QStringList{"Edit name"};
        // Traced: B is taken, so a name is asked for; B is entered again, which brings the error
        // box; after that is accepted, the name is asked for once more and E is added. Three boxes
        // use up three answers.
        QTest::newRow("existing name typed again is an error")
            << "B" << QList<Answer>{Answer(0, {"B"}), Answer(0), Answer(0, {"E"})}
            << (abcd + QStringList{"E"}) << QStringList{"Edit name", "Error", "Edit name"};
        QTest::newRow("empty name asks")
            << "" << QList<Answer>{Answer(0, {"F"})} << (abcd + QStringList{"F"})
            << QStringList{"Edit name"};
        // This row and the next pin the length limit from both sides: 23 characters bring up the
        // edit box, 22 are added without a question.
        QTest::newRow("23 characters refused")
            << QString(23, 'k') << QList<Answer>{Answer::closed()} << abcd
            << QStringList{"Edit name"};
        QTest::newRow("22 characters accepted")
            << QString(22, 'k') << QList<Answer>() << (abcd + QStringList{QString(22, 'k')})
            << QStringList();
    }

    void add()
    {
        QFETCH(QString, typed);
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, values);
        QFETCH(QStringList, boxes);
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        // The script has to be in place before the click, because the boxes are asked and answered
        // while the click is being handled.
        CInfoDlgWin::setScriptedAnswers(answers);
        dlg->nameBox->setText(typed);
        dlg->m_addButton->click();
        QCOMPARE(valuesOf(*m_file, 1), values);
        QCOMPARE(askedTitles(), boxes);
        // The error is the second box in the row that expects one, hence index 1.
        if (boxes.contains("Error"))
            QCOMPARE(CInfoDlgWin::askedBoxes().at(1).text, QString("Wrong category name!"));
        // An answer left over would mean that fewer boxes were asked than the row planned for.
        QCOMPARE(CInfoDlgWin::pendingAnswers(), 0);
        // Positions keep their meaning: no item changes.
        QCOMPARE(positionsOf(m_file->doc.items.at(0), 1), Positions({3, 1, 0}));
        QCOMPARE(dlg->valueList->count(), values.size());
        // More than the original four values means the add went through. The new name then sits at
        // row 4, after the old ones, with a count of 0 because no item uses it yet.
        if (values.size() > 4) {
            QVERIFY(dlg->nameBox->text().isEmpty());
            QCOMPARE(dlg->valueList->item(4)->text(), values.last() + "(0)");
        }
        QVERIFY(!dlg->valueList->currentItem());
        // The manager leaves the modified flag to its opener.
        QVERIFY(!m_file->local.modified);
    }

    void addToEmptyList()
    {
        // The empty value list has to be passed explicitly; leaving it out would bring in the
        // default A to D.
        buildCollection(*m_file, {{}}, {}, {});
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        QCOMPARE(dlg->valueList->count(), 0);
        // The name box is still empty, so the first attempt asks for a name and is declined. The
        // second attempt has a valid name and needs no scripted answer.
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        dlg->OnAddCat();
        QVERIFY(valuesOf(*m_file, 1).isEmpty());
        dlg->nameBox->setText("First");
        dlg->OnAddCat();
        QCOMPARE(valuesOf(*m_file, 1), QStringList({"First"}));
        QCOMPARE(entries(dlg->valueList), QStringList({"First(0)"}));
    }

    void rename_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("new name") << 1 << "Bee" << QList<Answer>()
                                  << QStringList{"A", "Bee", "C", "D"} << QStringList();
        // The entry's own current name counts as taken, so renaming B to B asks for another name
        // instead of passing silently.
        QTest::newRow("own name asks at once") << 1 << "B" << QList<Answer>{Answer(-1)}
                                               << QStringList{"A", "B", "C", "D"}
                                               << QStringList{"Edit name"};
        QTest::newRow("empty box asks first") << 2 << "" << QList<Answer>{Answer(0, {"Sea"})}
                                              << QStringList{"A", "B", "Sea", "D"}
                                              << QStringList{"Edit name"};
        QTest::newRow("empty box, cancelled") << 2 << "" << QList<Answer>{Answer(-1)}
                                              << QStringList{"A", "B", "C", "D"}
                                              << QStringList{"Edit name"};
        // Same loop as when adding: A is refused with an error box, then Z is accepted. Only row 2
        // changes.
        QTest::newRow("empty box, a taken name is an error")
            << 2 << "" << QList<Answer>{Answer(0, {"A"}), Answer(0), Answer(0, {"Z"})}
            << QStringList{"A", "B", "Z", "D"} << QStringList{"Edit name", "Error", "Edit name"};
        // Row -1 leaves the list without a current entry. The rename then does nothing and asks
        // nothing, although a usable name is typed.
        QTest::newRow("no current entry") << -1 << "Q" << QList<Answer>()
                                          << QStringList{"A", "B", "C", "D"} << QStringList();
    }

    void rename()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(QList<Answer>, answers);
        QFETCH(QStringList, values);
        QFETCH(QStringList, boxes);
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        // The row is chosen before the text is set, so that the typed name has the last word over
        // anything that selecting a row may put in the name box.
        dlg->valueList->setCurrentRow(row);
        dlg->nameBox->setText(typed);
        CInfoDlgWin::setScriptedAnswers(answers);
        dlg->OnReplaceSelCat();
        QCOMPARE(valuesOf(*m_file, 1), values);
        QCOMPARE(askedTitles(), boxes);
        // Every item keeps its positions, so its tags under the new names.
        QCOMPARE(positionsOf(m_file->doc.items.at(0), 1), Positions({3, 1, 0}));
        // The default line keeps position 2 as well, so a rename of C shows up there under the new
        // name.
        QCOMPARE(positionsOf(m_file->doc.defaultLine, 1), Positions({2}));
    }

    void remove_data()
    {
        QTest::addColumn<Positions>("checked");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<Positions>>("items");
        QTest::addColumn<Positions>("defaults");
        // The opener's marks are renumbered like the items: deleted positions drop out, and each
        // remaining one falls by the number of deleted positions below it. With B and D (1 and 3)
        // gone, [3, 1, 0] becomes [0], the default [2] becomes [1], and the marks [1, 2] become
        // [1].
        QTest::addColumn<Positions>("handedBack");
        // Items hold [3, 1, 0], [1] and []; the default-values item [2]; the
        // opener handed over [1, 2].
        QTest::newRow("checked B and D") << Positions{1, 3} << -1 << 0 << true
                                         << QStringList{"A", "C"}
                                         << QList<Positions>{{0}, {}, {}} << Positions{1}
                                         << Positions{1};
        // With no box ticked, the current entry is deleted. Removing position 2 turns 3 into 2, so
        // [3, 1, 0] becomes [2, 1, 0], while the default [2] and the mark 2 disappear.
        QTest::newRow("current C alone") << Positions{} << 2 << 0 << true
                                         << QStringList{"A", "B", "D"}
                                         << QList<Positions>{{2, 1, 0}, {1}, {}} << Positions{}
                                         << Positions{1};
        // A is ticked and C is current, but only A goes. Each higher position falls by one: [3, 1,
        // 0] becomes [2, 0], [1] becomes [0], the default [2] becomes [1], and the marks [1, 2]
        // become [0, 1].
        QTest::newRow("checked rows win over the current one")
            << Positions{0} << 2 << 0 << true << QStringList{"B", "C", "D"}
            << QList<Positions>{{2, 0}, {0}, {}} << Positions{1} << Positions{0, 1};
        QTest::newRow("answered No") << Positions{1} << -1 << -1 << true
                                     << QStringList{"A", "B", "C", "D"}
                                     << QList<Positions>{{3, 1, 0}, {1}, {}} << Positions{2}
                                     << Positions{1, 2};
        // The test still scripts an answer for this row, but with no tick and no current entry the
        // question must not come up at all.
        QTest::newRow("nothing chosen") << Positions{} << -1 << 0 << false
                                        << QStringList{"A", "B", "C", "D"}
                                        << QList<Positions>{{3, 1, 0}, {1}, {}} << Positions{2}
                                        << Positions{1, 2};
        // Deleting everything must leave empty position lists everywhere, since any remaining
        // position would point past the end of the empty value list.
        QTest::newRow("all of them") << Positions{0, 1, 2, 3} << -1 << 0 << true << QStringList{}
                                     << QList<Positions>{{}, {}, {}} << Positions{}
                                     << Positions{};
    }

    void remove()
    {
        QFETCH(Positions, checked);
        QFETCH(int, current);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QStringList, values);
        QFETCH(QList<Positions>, items);
        QFETCH(Positions, defaults);
        QFETCH(Positions, handedBack);
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        // Stands in for an opener that passed its own marks to the manager. They are separate from
        // the ticks set next, which choose what to delete.
        dlg->checkedPositions = {1, 2};
        checkRows(dlg->valueList, checked);
        dlg->valueList->setCurrentRow(current);
        CInfoDlgWin::setScriptedAnswers({Answer(answer)});
        dlg->OnDelCat();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QString("Question"));
            QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                     QString("Are You sure?\r\nDo You want to delete selected categories?"));
            // The question must not carry an extra check box.
            QVERIFY(!CInfoDlgWin::askedBoxes().first().checkBox);
        }
        QCOMPARE(valuesOf(*m_file, 1), values);
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(positionsOf(m_file->doc.items.at(i), 1), items.at(i));
        QCOMPARE(positionsOf(m_file->doc.defaultLine, 1), defaults);
        QCOMPARE(dlg->checkedPositions, handedBack);
        // The other Tags field is left alone.
        QCOMPARE(positionsOf(m_file->doc.items.at(0), 3), Positions({1}));
        QCOMPARE(dlg->valueList->count(), values.size());
    }

    void move_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("down");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<Positions>("item");
        QTest::addColumn<Positions>("defaults");
        QTest::addColumn<int>("currentAfter");
        // A move swaps two neighbouring positions in every list. B up swaps 1 and 0, so [3, 1, 0]
        // becomes [3, 0, 1]; the default [2] is not involved and stays.
        QTest::newRow("B up") << 1 << false << QStringList{"B", "A", "C", "D"} << Positions{3, 0, 1}
                              << Positions{2} << 0;
        // B down swaps 1 and 2, so [3, 1, 0] becomes [3, 2, 0] and the default [2], which is C,
        // becomes [1].
        QTest::newRow("B down") << 1 << true << QStringList{"A", "C", "B", "D"} << Positions{3, 2, 0}
                                << Positions{1} << 2;
        // At either end a move changes nothing; it does not wrap around to the other end.
        QTest::newRow("first up") << 0 << false << QStringList{"A", "B", "C", "D"}
                                  << Positions{3, 1, 0} << Positions{2} << 0;
        QTest::newRow("last down") << 3 << true << QStringList{"A", "B", "C", "D"}
                                   << Positions{3, 1, 0} << Positions{2} << 3;
        QTest::newRow("no current entry") << -1 << false << QStringList{"A", "B", "C", "D"}
                                          << Positions{3, 1, 0} << Positions{2} << -1;
    }

    void move()
    {
        QFETCH(int, row);
        QFETCH(bool, down);
        QFETCH(QStringList, values);
        QFETCH(Positions, item);
        QFETCH(Positions, defaults);
        QFETCH(int, currentAfter);
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        dlg->valueList->setCurrentRow(row);
        // The Down button starts out disabled, and click() on a disabled button does nothing, so
        // the buttons must be refreshed for the chosen row first.
        dlg->slotUpdateButtons();
        dlg->checkedPositions = {1};
        if (down)
            dlg->m_downButton->click();
        else
            dlg->OnUpSelCat(false);
        QCOMPARE(valuesOf(*m_file, 1), values);
        QCOMPARE(positionsOf(m_file->doc.items.at(0), 1), item);
        QCOMPARE(positionsOf(m_file->doc.defaultLine, 1), defaults);
        // The moved entry stays current, so repeated moves carry the same value along.
        QCOMPARE(dlg->valueList->currentRow(), currentAfter);
        // The handed-over B follows B.
        QCOMPARE(dlg->checkedPositions, Positions{values.indexOf("B")});
        if (currentAfter != row)
            QCOMPARE(dlg->nameBox->text(), values.at(currentAfter));
    }

    void sort_data()
    {
        QTest::addColumn<bool>("descending");
        // The expected A-Z order is C, a, b: capitals sort before small letters. From b, C, a the
        // old positions 0, 1, 2 become 2, 0, 1, so the item [0, 2] turns into [2, 1] and the
        // default [1] into [0].
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<Positions>("item");
        QTest::addColumn<Positions>("defaults");
        // Values b, C, a; an item with [0, 2]; the default-values item [1].
        QTest::newRow("A-Z") << false << QStringList{"C", "a", "b"} << Positions{2, 1}
                             << Positions{0};
        // Z-A gives b, a, C, so the old positions 0, 1, 2 become 0, 2, 1. The item [0, 2] turns
        // into [0, 1] and the default [1] into [2].
        QTest::newRow("Z-A") << true << QStringList{"b", "a", "C"} << Positions{0, 1}
                             << Positions{2};
    }

    void sort()
    {
        QFETCH(bool, descending);
        QFETCH(QStringList, values);
        QFETCH(Positions, item);
        QFETCH(Positions, defaults);
        buildCollection(*m_file, {{0, 2}}, {1}, {"b", "C", "a"});
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        // A current row is set so that the checks at the end can show that sorting clears it and
        // disables Del again.
        dlg->valueList->setCurrentRow(1);
        if (descending)
            dlg->m_zaButton->click();
        else
            dlg->m_azButton->click();
        QCOMPARE(valuesOf(*m_file, 1), values);
        QCOMPARE(positionsOf(m_file->doc.items.at(0), 1), item);
        QCOMPARE(positionsOf(m_file->doc.defaultLine, 1), defaults);
        QVERIFY(!dlg->valueList->currentItem());
        QVERIFY(!dlg->m_delButton->isEnabled());
    }

    // The list columns carry copies of the value names: moves and sorts
    // must refresh them, or the table shows every item's tags by the old
    // names until the collection is reopened.
    void orderRefreshesListColumns_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("Up") << "up" << QStringList{"B", "A", "C", "D"};
        QTest::newRow("Down") << "down" << QStringList{"A", "C", "B", "D"};
        // The values are already in this order, so this row checks that a sort which moves nothing
        // leaves the column intact.
        QTest::newRow("A-Z") << "az" << QStringList{"A", "B", "C", "D"};
        QTest::newRow("Z-A") << "za" << QStringList{"D", "C", "B", "A"};
    }

    void orderRefreshesListColumns()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, values);
        // Makes Genre a list column. It has to be set before genLocalData(), which builds the list
        // columns examined below.
        m_file->doc.fields[1].listAvailable = 1;
        // Named, so that it counts as an open collection with list columns.
        m_file->folder = QStringLiteral("/tmp/categories");
        m_file->fileName = QStringLiteral("c.qvd");
        // The columns are built with the old order before the command runs; otherwise they would
        // pick up the new order anyway and the test would prove nothing.
        m_file->genLocalData();
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        dlg->valueList->setCurrentRow(1);
        dlg->slotUpdateButtons();
        if (command == "up")
            dlg->OnUpSelCat(false);
        else if (command == "down")
            dlg->OnDownSelCat();
        else if (command == "az")
            dlg->OnAZSelCat(false);
        else
            dlg->OnZASelCat();
        QCOMPARE(valuesOf(*m_file, 1), values);
        const CDataFile::snames *column = nullptr;
        // Iterates by reference, because the address of the matching element is kept after the
        // loop; a copy in the loop variable would leave the pointer dangling. qAsConst keeps the
        // loop from detaching the shared list.
        for (const CDataFile::snames &c : qAsConst(m_file->local.listColumns)) {
            if (c.fieldIndex == 1)
                column = &c;
        }
        QVERIFY(column);
        QCOMPARE(column->values.toList(), values);
        // The first item still reads D, B, A whatever the order.
        QStringList names;
        for (int pos : positionsOf(m_file->doc.items.at(0), 1))
            names << column->values.at(pos);
        // Sorted so that the comparison is about which tags the item has, not the sequence in
        // which its positions are stored.
        std::sort(names.begin(), names.end());
        QCOMPARE(names, QStringList({"A", "B", "D"}));
    }

    // With the tag filter accepting B on Genre: a rename follows B, a delete
    // drops it, and the stored state is written again.
    void tagFilterFollowsRenameAndDelete()
    {
        // The filter has a switch for the collection and one for the field; both are turned on
        // here.
        m_file->doc.tagFilterOn = true;
        m_file->doc.fields[1].tagFilterOn = true;
        // "Uncategorized" is an accepted entry beside the real names. It is what keeps the second
        // item listed once its only tag, B, is deleted.
        m_file->doc.fields[1].tagFilterValues = QStringList{"B", "Uncategorized"};
        const CDataFile::slinedata *withB = m_file->doc.items.at(1);
        // Confirms that the item passes before anything changes, so the later checks show the
        // effect of the rename and the delete.
        QVERIFY(m_file->checkFilter(withB));

        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CCatManagerDlg *dlg = win->m_dlg;
        dlg->valueList->setCurrentRow(1);
        dlg->nameBox->setText("Bee");
        dlg->OnReplaceSelCat();
        QCOMPARE(valuesOf(*m_file, 1), QStringList({"A", "Bee", "C", "D"}));
        QCOMPARE(m_file->doc.fields[1].tagFilterValues, QStringList({"Bee", "Uncategorized"}));
        QVERIFY(m_file->checkFilter(withB));
        QCOMPARE(m_file->doc.properties.value("tagFilterEna"), QString("true"));
        // One part per field, each ended by #, except the last: the on/off state, then [|], then
        // the accepted values joined by [,]. Genre is the second part, so only that one is true
        // and carries names.
        QCOMPARE(m_file->doc.properties.value("filterEnaAndVal"),
                 QString("false[|]#true[|]Bee[,]Uncategorized#false[|]#false[|]"));

        // The row is chosen again so that the delete acts on Bee, whatever the rename left as the
        // current entry.
        dlg->valueList->setCurrentRow(1);
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        dlg->OnDelCat();
        QCOMPARE(valuesOf(*m_file, 1), QStringList({"A", "C", "D"}));
        QCOMPARE(m_file->doc.fields[1].tagFilterValues, QStringList({"Uncategorized"}));
        QCOMPARE(m_file->doc.properties.value("filterEnaAndVal"),
                 QString("false[|]#true[|]Uncategorized#false[|]#false[|]"));
        // The item that held only B now has no tags and stays listed.
        QVERIFY(m_file->checkFilter(withB));
        // The first item still has A and D after losing Bee. It is neither untagged nor tagged
        // with an accepted name, so it is filtered out.
        QVERIFY(!m_file->checkFilter(m_file->doc.items.at(0)));
    }

    void withoutTagsFields()
    {
        m_file->clearDoc();
        m_file->doc.fields << makeTitledField(CDataFile::DT_STRING, "Title", "title");
        QScopedPointer<CCatManagerDlgWin> win(
            new CCatManagerDlgWin(m_file.data(), m_settings.data(), nullptr));
        CCatManagerDlg *dlg = win->m_dlg;
        QCOMPARE(dlg->fieldCombo->count(), 0);
        QCOMPARE(dlg->valueList->count(), 0);
        dlg->nameBox->setText("New");
        // Clicks do nothing on disabled buttons, so some handlers are also called directly below
        // to show that they cope with having no field on their own.
        for (QPushButton *b : {dlg->m_addButton, dlg->m_delButton, dlg->m_upButton,
                               dlg->m_downButton, dlg->m_renameButton, dlg->m_azButton,
                               dlg->m_zaButton})
            b->click();
        dlg->OnDelCat();
        dlg->OnUpSelCat(false);
        dlg->OnReplaceSelCat();
        // With no field to work on, even the delete must not ask its question.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
        QCOMPARE(m_file->doc.fields.size(), 1);
        QVERIFY(m_file->doc.fields.first().values.isEmpty());
        // A null collection does not crash either.
        CCatManagerDlgWin none(nullptr, m_settings.data(), nullptr);
        none.m_dlg->OnAddCat();
        none.m_dlg->OnAZSelCat(false);
    }

    void keysDoNotClose()
    {
        QScopedPointer<CCatManagerDlgWin> win(newManager());
        CModalDriver driver;
        // In a plain QDialog Escape rejects and Return or Enter can press a default button. Here
        // the window must still be visible after all three keys, and only Ok ends it.
        driver.key(Qt::Key_Escape, "Category Manager")
            .key(Qt::Key_Return, "Category Manager")
            .key(Qt::Key_Enter, "Category Manager")
            .act([](QWidget *w) { QVERIFY(w->isVisible()); }, "Category Manager")
            .click("Ok", "Category Manager");
        // Started before exec(), which blocks until the window closes; the steps run while it
        // waits.
        driver.start();
        win->exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        // Checks that all steps were carried out, so a window that closed early on one of the keys
        // does not go unnoticed.
        QVERIFY(driver.done());
    }

    // ---- the Tags editor's Manager button ----

    void editorManagerDelete()
    {
        // The item holds A, B and D; in the manager B and D are deleted.
        CCategoryManager editor(nullptr, m_file.data(), m_settings.data(), 1, nullptr, 1.0);
        // Links the editor to a stored item, so it can reread that item's positions once the
        // manager has closed.
        editor.m_item = m_file->doc.items.at(0);
        editor.setCategories(valuesOf(*m_file, 1), positionsOf(editor.m_item, 1));
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        // Filled inside the step and checked after the window has closed, hence the capture by
        // reference.
        bool comboLocked = false;
        CModalDriver driver;
        driver
            .act(
                [&](QWidget *w) {
                    CCatManagerDlg *dlg = w->findChild<CCatManagerDlg *>();
                    // A failing QVERIFY returns only from the lambda, not from the test, though
                    // the failure is still recorded. It keeps the lines below from using a null
                    // pointer.
                    QVERIFY(dlg);
                    // Opened from an editor, the manager must stay on that editor's field: the
                    // combo is locked and shows field 1.
                    comboLocked = !dlg->fieldCombo->isEnabled()
                                  && dlg->fieldCombo->currentData().toInt() == 1;
                    // The editor handed over its marks.
                    QCOMPARE(dlg->checkedPositions, Positions({0, 1, 3}));
                    // Ticking a box makes its row current, which enables Del.
                    checkRows(dlg->valueList, {1, 3});
                    dlg->valueList->setCurrentRow(3);
                    dlg->slotUpdateButtons();
                },
                "Category Manager")
            .click("Del", "Category Manager")
            .click("Ok", "Category Manager");
        // The driver must be running before the click, since the click does not return until the
        // manager is closed.
        driver.start();
        editor.m_managerButton->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(driver.done());
        QVERIFY(comboLocked);
        // The manager itself leaves this flag alone; the editor that opened it sets it.
        QVERIFY(m_file->local.modified);
        QCOMPARE(entries(editor.m_list), QStringList({"A", "C"}));
        QCOMPARE(checkedRows(editor.m_list), Positions({0}));
        QCOMPARE(editor.m_checked, Positions({0}));
        // The stored item was renumbered too: of [3, 1, 0] the positions 3 and 1 are gone, and A
        // stays at 0.
        QCOMPARE(positionsOf(m_file->doc.items.at(0), 1), Positions({0}));
    }

    void editorManagerRestoresStoredMarks()
    {
        // Marks changed in the editor give way to the item's stored ones.
        CCategoryManager editor(nullptr, m_file.data(), m_settings.data(), 1, nullptr, 1.0);
        editor.m_item = m_file->doc.items.at(1);
        editor.setCategories(valuesOf(*m_file, 1), positionsOf(editor.m_item, 1));
        // C is ticked only in the editor's list; the item still stores just [1].
        editor.m_list->item(2)->setCheckState(Qt::Checked);
        CModalDriver driver;
        driver.click("Ok", "Category Manager");
        driver.start();
        editor.OnDeleteCat();
        QVERIFY(driver.done());
        // The flag is set even though nothing was changed in the manager before Ok.
        QVERIFY(m_file->local.modified);
        // Only B is checked again; the unsaved tick on C is lost when the stored positions are
        // reread.
        QCOMPARE(checkedRows(editor.m_list), Positions({1}));
    }

    void editorManagerWithoutItem()
    {
        // No item (nothing stored to reread): the editor's own marks follow
        // their values, so no row points at another value or past the end.
        CCategoryManager editor(nullptr, m_file.data(), m_settings.data(), 1, nullptr, 1.0);
        // Marks A, C and D. Deleting B turns [0, 2, 3] into [0, 1, 2]; moving D up then swaps
        // positions 1 and 2, so the same three values stay marked in the new order.
        editor.setCategories(valuesOf(*m_file, 1), {0, 2, 3});
        // Only the delete asks a question, so one answer is enough for both operations.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        CModalDriver driver;
        driver
            .act(
                [](QWidget *w) {
                    CCatManagerDlg *dlg = w->findChild<CCatManagerDlg *>();
                    dlg->valueList->setCurrentRow(1);
                    dlg->OnDelCat();
                    // After B is gone the list reads A, C, D, so row 2 is now D.
                    dlg->valueList->setCurrentRow(2);
                    dlg->OnUpSelCat(false);
                },
                "Category Manager")
            .click("Ok", "Category Manager");
        driver.start();
        editor.OnDeleteCat();
        QVERIFY(driver.done());
        // B deleted, then D moved above C: A, D, C with A, C and D checked.
        QCOMPARE(entries(editor.m_list), QStringList({"A", "D", "C"}));
        QCOMPARE(checkedRows(editor.m_list), Positions({0, 1, 2}));
        editor.updateCatList();
        // Three values remain, so each mark must lie between 0 and 2; the old mark 3 would point
        // past the end.
        for (int pos : qAsConst(editor.m_checked))
            QVERIFY(pos >= 0 && pos < m_file->doc.fields.at(1).values.size());
    }

    void editorManagerCtrlClick()
    {
        bool ctrl = true;
        CCategoryManager editor(&ctrl, m_file.data(), m_settings.data(), 1, nullptr, 1.0);
        // A marker in the mass-edit property with an edited suffix; the Ctrl path must cut it back
        // to plain "true".
        editor.setProperty(kMassEditProperty, "true|edited");
        // No modal driver is running here, so if a manager did open, the test would hang in it
        // instead of going on.
        editor.OnDeleteCat();
        // No manager opened, nothing marked modified.
        QCOMPARE(editor.property(kMassEditProperty).toString(), QString("true"));
        QVERIFY(!m_file->local.modified);
        // The caller's Ctrl flag is only read, not cleared.
        QVERIFY(ctrl);
    }

    void editorStaleStoredPositions()
    {
        // Damaged stored positions (past the end) are not shown as checks,
        // and reading back drops them.
        buildCollection(*m_file, {{1, 9, -2}});
        CCategoryManager editor(nullptr, m_file.data(), m_settings.data(), 1, nullptr, 1.0);
        // setCategories() is not called, so the marks checked at the end come from rereading this
        // item after the manager closes.
        editor.m_item = m_file->doc.items.at(0);
        CModalDriver driver;
        driver.click("Ok", "Category Manager");
        driver.start();
        editor.OnDeleteCat();
        QVERIFY(driver.done());
        // Of 1, 9 and -2 only 1 is a valid position among four values; the one past the end and
        // the negative one are both dropped.
        QCOMPARE(editor.m_checked, Positions({1}));
    }
};

PK_TEST_MAIN(TestCategoryManager)
#include "tst_categorymanager.moc"
