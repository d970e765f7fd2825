// The entry form's list editors: CSLManager (marking, trimming, sixteen
// rows, actions, layout) and the tags of CCategoryManager; the manager
// dialog itself is in tst_categorymanager.
#include "fieldeditorscase.h"

using namespace fieldeditorscase;

// Runs the string list and the tag list through their buttons, slots and mouse clicks and checks
// the entries, the mark, the message boxes and the layout. A plain action marks the editor as
// edited and does its work; with Ctrl on a mark that is already edited, the same click just takes
// the mark back and the list stays as it was. Message boxes are answered from a script that has to
// be set before the action, and askedBoxes then tells what was asked. The slots are also called
// directly, which gets past disabled or hidden buttons.
class TestFieldEditorsLists : public QObject, public CFieldEditorsCase
{
    Q_OBJECT

private slots:
    void initTestCase() { startCase(); }

    // QTest calls init and cleanup around each data row, not just once per test function.
    void init() { startEach(); }

    void cleanup() { endEach(); }

    // ---- CSLManager ----

    void stringListMarking_data()
    {
        markingColumns();
        QTest::addColumn<int>("count");
        // Starting with one name; the combo holds "Ann Lee".
        QTest::newRow("one item: add") << "add" << false << "false" << "false" << 2;
        QTest::newRow("add marks") << "add" << false << "true" << "true|edited" << 2;
        QTest::newRow("ctrl add takes back, adds nothing") << "add" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl del takes back, asks nothing") << "del" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl clear takes back") << "clear" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl first takes back") << "first" << true << "true|edited" << "true" << 1;
        // The mark is set although the answer No leaves the entry in place: pressing Del counts as
        // an edit, not its outcome.
        QTest::newRow("del answered No still marks") << "del" << false << "true" << "true|edited" << 1;
        QTest::newRow("background click marks") << "click" << false << "true" << "true|edited" << 1;
        QTest::newRow("ctrl background click takes back") << "click" << true << "true|edited" << "true" << 1;
        QTest::newRow("list click marks") << "listclick" << false << "true" << "true|edited" << 1;
        QTest::newRow("ctrl list click takes back") << "listclick" << true << "true|edited" << "true" << 1;
        QTest::newRow("combo highlight marks") << "highlight" << false << "true" << "true|edited" << 1;
        QTest::newRow("typing in the combo marks") << "type" << false << "true" << "true|edited" << 1;
    }

    void stringListMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, count);

        CSLManager *list = new CSLManager(&m_ctrl, host(), 16, nullptr, m_settings.data(),
                                          nullptr, 1.0);
        list->setGeometry(10, 10, 300, 200);
        style()->setWidgetStyle(list, 1, 13);
        list->m_combo->addItems({"Lee, Ann", "Roe, Bo"});
        list->m_list->addItem("First Name");
        list->m_list->setCurrentRow(0);
        list->m_combo->setEditText("Ann Lee");
        // The entry went straight into m_list, past OnAdd, so the button states have to be
        // refreshed by hand. On a disabled button click() does nothing, and the Del, Clear and
        // First rows would then test nothing.
        list->updateStates();
        showAndWait(list);
        setMark(list, start);
        // Answer(-1) is No and Answer(0) is Yes. With No, the plain Del row keeps its one entry
        // and the count stays 1.
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});

        m_ctrl = ctrl;
        if (event == "add")
            list->m_addButton->click();
        else if (event == "del")
            list->m_delButton->click();
        else if (event == "clear")
            list->m_clearButton->click();
        else if (event == "first")
            list->m_moveFirstButton->click();
        else if (event == "click")
            press(list, Qt::LeftButton, QPoint(10, 190));
        else if (event == "listclick")
            press(list->m_list->viewport(), Qt::LeftButton, QPoint(150, 100));
        else if (event == "highlight")
            emit list->m_combo->highlighted(1);
        else if (event == "type")
            QTest::keyClicks(list->m_combo->m_line, "x");

        QCOMPARE(markOf(list), end);
        QCOMPARE(list->m_list->count(), count);
        // A Ctrl-click asks nothing; a plain Del asks once.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), (event == "del" && !ctrl) ? 1 : 0);
        if (event == "add" || event == "del" || event == "clear" || event == "first") {
            // A Ctrl-click stops the action with the flag still set; an action
            // that runs clears it (the key release is not seen meanwhile).
            QCOMPARE(m_ctrl, ctrl && end == "true");
        }
        // Painting copies the mark to the combo box and the list.
        list->grab();
        // These checks depend on the grab above: the combo box and the list get their mark during
        // painting, so before it they could still hold an older one.
        QCOMPARE(markOf(list->m_combo), end);
        QCOMPARE(markOf(list->m_list), end);
        QCOMPARE(colourAt(list->m_list, QPoint(250, 150)) == kGrey, end == "true");
    }

    // Works with a limit of 3. The blank texts leave one entry, then a duplicate and "Bo Roe" fill
    // rows 1 and 2. A new entry becomes the current one, so the current row moves from 0 to 2.
    void stringListAdd()
    {
        CSLManager list(nullptr, nullptr, 3, nullptr, m_settings.data(), nullptr, 1.0);
        QVERIFY(list.m_addButton->isEnabled());
        QVERIFY(!list.m_delButton->isEnabled());
        // Trimmed, inner blanks joined; blank texts add nothing.
        list.m_combo->setEditText("  Ann    Lee  ");
        list.OnAdd();
        list.m_combo->setEditText("   ");
        list.OnAdd();
        list.m_combo->setEditText("");
        list.OnAdd();
        QCOMPARE(list.m_list->count(), 1);
        QCOMPARE(list.m_list->item(0)->text(), QString("Ann Lee"));
        QCOMPARE(list.m_list->currentRow(), 0);
        // Duplicates are allowed, up to the limit.
        list.m_combo->setEditText("Ann Lee");
        list.OnAdd();
        list.m_combo->setEditText("Bo\tRoe");
        list.OnAdd();
        QCOMPARE(list.m_list->count(), 3);
        QCOMPARE(list.m_list->item(2)->text(), QString("Bo Roe"));
        QCOMPARE(list.m_list->currentRow(), 2);
        QVERIFY(!list.m_addButton->isEnabled());
        // Past the limit: the error box, nothing added.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        // Add is disabled by now, so the slot is called directly to reach its own check of the
        // limit.
        list.m_combo->setEditText("Cy Poe");
        list.OnAdd();
        QCOMPARE(list.m_list->count(), 3);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QString("Error"));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                 QString("You have added max number of strings!"));
        // Del (Yes) enables Add again.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        list.m_list->setCurrentRow(1);
        list.OnDelete();
        QCOMPARE(list.m_list->count(), 2);
        QVERIFY(list.m_addButton->isEnabled());
        // The script set before this Del also started a new record of boxes, so first() is the
        // Delete question and not the earlier error.
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                 QString("Are You sure?\r\nDo You want to Delete selected string?"));
    }

    // Of the 20 names, 0 to 15 go in. The sixteenth disables Add, and the last four are skipped
    // without a click, so no error box comes up.
    void stringListSixteen()
    {
        CSLManager list(&m_ctrl, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.0);
        for (int i = 0; i < 20; ++i) {
            list.m_combo->setEditText(QString("Name %1").arg(i));
            if (list.m_addButton->isEnabled())
                list.m_addButton->click();
        }
        QCOMPARE(list.m_list->count(), 16);
        QVERIFY(!list.m_addButton->isEnabled());
    }

    void stringListActions()
    {
        CSLManager list(&m_ctrl, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.0);
        for (const char *name : {"A", "B", "C"})
            list.m_list->addItem(name);
        // Move to First on the first entry moves nothing.
        list.m_list->setCurrentRow(0);
        list.OnMoveFirst();
        QCOMPARE(list.m_list->item(0)->text(), QString("A"));
        QCOMPARE(list.m_list->currentRow(), 0);
        list.m_list->setCurrentRow(2);
        // C moves from row 2 to the top and the others slide down, giving C, A, B. The current row
        // follows the moved entry to 0, which is why the update below replaces C.
        list.OnMoveFirst();
        QCOMPARE(list.m_list->item(0)->text(), QString("C"));
        QCOMPARE(list.m_list->item(1)->text(), QString("A"));
        QCOMPARE(list.m_list->currentRow(), 0);
        // Update replaces the current entry with the simplified text.
        list.m_combo->setEditText(" Zed  Two ");
        list.OnChange();
        QCOMPARE(list.m_list->item(0)->text(), QString("Zed Two"));
        list.m_combo->setEditText("  ");
        list.OnChange();
        QCOMPARE(list.m_list->item(0)->text(), QString("Zed Two"));
        // Del with no current entry asks and removes nothing.
        list.m_list->setCurrentRow(-1);
        // The box comes before the test for a current entry: even a Yes removes nothing here, but
        // the question is still asked once.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        list.OnDelete();
        QCOMPARE(list.m_list->count(), 3);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        // Clear: No keeps the list, Yes empties it.
        CInfoDlgWin::setScriptedAnswers({Answer(-1), Answer(0)});
        // The answers are used up in order, No for the first call and Yes for the second.
        list.OnClearAll();
        QCOMPARE(list.m_list->count(), 3);
        list.OnClearAll();
        QCOMPARE(list.m_list->count(), 0);
        QCOMPARE(CInfoDlgWin::askedBoxes().last().text,
                 QString("Are You sure?\r\nDo You want to Clear List?"));
        QVERIFY(!list.m_delButton->isEnabled());
        QVERIFY(!list.m_clearButton->isEnabled());
        QVERIFY(!list.m_moveFirstButton->isEnabled());
        QVERIFY(!list.m_updateButton->isEnabled());
    }

    void stringListLayout()
    {
        CSLManager one(nullptr, nullptr, 1, nullptr, m_settings.data(), nullptr, 1.0);
        // The editor is not shown here, so isVisible would be false for its buttons. isVisibleTo
        // tells whether a button would appear along with the editor. With a limit of 1 the buttons
        // for clearing, reordering and updating are hidden.
        QVERIFY(one.m_addButton->isVisibleTo(&one));
        QVERIFY(one.m_delButton->isVisibleTo(&one));
        QVERIFY(!one.m_clearButton->isVisibleTo(&one));
        QVERIFY(!one.m_moveFirstButton->isVisibleTo(&one));
        QVERIFY(!one.m_updateButton->isVisibleTo(&one));

        CSLManager big(nullptr, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.5);
        big.resize(300, 200);
        showAndWait(&big);
        QCOMPARE(big.m_addButton->geometry(), QRect(4, 4, 30, 30));
        // Del lines up with the list, not with Add: the combo box ends at 4 + 33 = 37, and both
        // Del and the list start 4 pixels below, at 41.
        QCOMPARE(big.m_delButton->geometry(), QRect(4, 41, 30, 30));
        QCOMPARE(big.m_combo->geometry(), QRect(43, 4, 246, 33));
        QCOMPARE(big.m_list->geometry(), QRect(43, 41, 246, 147));
        QVERIFY(big.m_clearButton->isVisibleTo(&big));
        // A tiny editor gets no negative sizes.
        big.resize(10, 10);
        // The list would start at 41, far below the height of 10, so a plain subtraction would
        // give a negative height.
        QCOMPARE(big.m_list->height(), 0);
    }

    // Clearing marks the editor even when the list is already empty. Code that fills the list
    // therefore has to end with ready, or an untouched field would count as edited.
    void stringListReady()
    {
        CSLManager list(&m_ctrl, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.0);
        setMark(&list, "true");
        // The form's fill: clearAll marks, ready takes it back.
        list.clearAll();
        QCOMPARE(markOf(&list), QString("true|edited"));
        list.ready();
        QCOMPARE(markOf(&list), QString("true"));
        // Without a Ctrl flag the actions run and nothing is marked.
        CSLManager sample(nullptr, nullptr, 16, nullptr, m_settings.data(), nullptr, 1.0);
        sample.m_combo->setEditText("X");
        sample.OnAdd();
        QCOMPARE(sample.m_list->count(), 1);
        QCOMPARE(markOf(&sample), QString("-"));
    }

    // ---- CCategoryManager (the manager dialog itself: tst_categorymanager) ----

    void tagsMarking_data()
    {
        markingColumns();
        QTest::addColumn<int>("checked");
        // Values A, B, C; B checked at the start.
        QTest::newRow("one item: select all") << "all" << false << "false" << "false" << 3;
        QTest::newRow("select all marks") << "all" << false << "true" << "true|edited" << 3;
        QTest::newRow("select none marks") << "none" << false << "true" << "true|edited" << 0;
        QTest::newRow("ctrl select all takes back") << "all" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl select none takes back") << "none" << true << "true|edited" << "true" << 1;
        QTest::newRow("ctrl manager takes back, no dialog") << "manager" << true << "true|edited" << "true" << 1;
        QTest::newRow("hidden add marks") << "add" << false << "true" << "true|edited" << 1;
        QTest::newRow("background click marks") << "click" << false << "true" << "true|edited" << 1;
        QTest::newRow("ctrl background click takes back") << "click" << true << "true|edited" << "true" << 1;
        QTest::newRow("list click marks") << "listclick" << false << "true" << "true|edited" << 1;
        QTest::newRow("ctrl list click takes back") << "listclick" << true << "true|edited" << "true" << 1;
        // Without a mark there is nothing to take back, so Ctrl does not stop the action and all
        // three values get checked.
        QTest::newRow("no mark: select all acts") << "all" << true << "-" << "-" << 3;
    }

    void tagsMarking()
    {
        QFETCH(QString, event);
        QFETCH(bool, ctrl);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(int, checked);

        CCategoryManager *tags =
            new CCategoryManager(&m_ctrl, m_file.data(), m_settings.data(), -1, host(), 1.0);
        tags->setGeometry(10, 10, 200, 150);
        style()->setWidgetStyle(tags, 1, 12);
        tags->setCategories({"A", "B", "C"}, {1});
        showAndWait(tags);
        setMark(tags, start);
        // Reset after the fill, so that a true value at the end can come from the event alone.
        m_file->local.modified = false;

        m_ctrl = ctrl;
        if (event == "all")
            tags->m_selAllButton->click();
        else if (event == "none")
            tags->m_selNoneButton->click();
        else if (event == "manager")
            tags->m_managerButton->click();
        else if (event == "add")
            tags->OnAddCat();
        else if (event == "click")
            press(tags, Qt::LeftButton, QPoint(100, 140));
        else if (event == "listclick")
            press(tags->m_list->viewport(), Qt::LeftButton, QPoint(150, 100));

        QCOMPARE(markOf(tags), end);
        // Unlike the string list, this editor does not pass its mark on to the list: clicks in the
        // list mark the editor, which is set as the list's owner.
        QCOMPARE(markOf(tags->m_list), QString("-"));
        // m_checked is not current until updateCatList reads the check states of the rows into it,
        // so this call has to come before the count.
        tags->updateCatList();
        QCOMPARE(tags->m_checked.size(), checked);
        // Selecting all or none marks the editor but leaves the file unmodified. OnAddCat sets the
        // file's flag, though the checked values stay as they were.
        QCOMPARE(m_file->local.modified, event == "add");
        // At this size the list ends at y 124 and the buttons fill x 6 to 46 and 176 to 194 below
        // it, so (100, 140) is bare background. The background click uses the same point.
        QCOMPARE(colourAt(tags, QPoint(100, 140)) == kGrey, end == "true");
    }

    void tagsFill()
    {
        CCategoryManager tags(nullptr, m_file.data(), m_settings.data(), -1, nullptr, 1.5);
        // Given no flag, the editor points to one of its own, and its list shares that pointer, so
        // both have a flag to read.
        QCOMPARE(tags.m_ctrlFlag, &tags.m_ownCtrlFlag);
        QCOMPARE(tags.m_list->ctrlFlag, &tags.m_ownCtrlFlag);
        QCOMPARE(tags.m_list->owner, static_cast<QWidget *>(&tags));
        // Indexes that match no row are ignored.
        tags.setCategories({"A", "B", "C"}, {2, 7});
        QCOMPARE(tags.m_list->count(), 3);
        QCOMPARE(tags.m_list->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(tags.m_list->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(tags.m_list->item(2)->checkState(), Qt::Checked);
        // Without the selectable flag a row can be checked but not selected.
        QCOMPARE(tags.m_list->item(2)->flags(), Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // A size of 12 times the scale of 1.5.
        QCOMPARE(tags.m_list->item(2)->font().pixelSize(), 18);
        tags.updateCatList();
        QCOMPARE(tags.m_checked, QList<int>({2}));
        tags.clearAll();
        tags.updateCatList();
        QVERIFY(tags.m_checked.isEmpty());
        // An empty value list: an empty editor whose buttons act on nothing.
        tags.setCategories({}, {0, 1});
        tags.OnSelAll();
        tags.updateCatList();
        QCOMPARE(tags.m_list->count(), 0);
        QVERIFY(tags.m_checked.isEmpty());
        // The designer's picture (field -1): Manager opens nothing.
        tags.OnDeleteCat();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void tagsLayout()
    {
        CCategoryManager tags(nullptr, m_file.data(), m_settings.data(), -1, nullptr, 1.0);
        tags.resize(200, 150);
        showAndWait(&tags);
        // Margins of 4 on both sides leave 200 - 8 = 192 for the width. The height of 120 ends the
        // list at 124, 2 pixels above the buttons.
        QCOMPARE(tags.m_list->geometry(), QRect(4, 4, 192, 120));
        QCOMPARE(tags.m_selAllButton->geometry(), QRect(6, 126, 18, 18));
        QCOMPARE(tags.m_selNoneButton->geometry(), QRect(28, 126, 18, 18));
        QCOMPARE(tags.m_managerButton->geometry(), QRect(176, 126, 18, 18));
        // This button stays hidden, so tagsMarking calls OnAddCat directly instead of clicking.
        QVERIFY(!tags.m_addButton->isVisibleTo(&tags));
        QCOMPARE(tags.m_managerButton->toolTip(), QString("Manager"));
        tags.resize(4, 4);
        // The margins alone need 8 pixels, so a width of 4 would give -4 without a lower limit of
        // 0.
        QCOMPARE(tags.m_list->width(), 0);
        QCOMPARE(tags.m_list->height(), 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below
// it.
PK_TEST_MAIN(TestFieldEditorsLists)
#include "tst_fieldeditorslists.moc"
