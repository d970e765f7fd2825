// The quick-search box in the tool bar: what it reports, its "X" button,
// its style sheet over many key strokes, and the search it drives in the
// main window together with the category tree.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <memory>
#include "browsefixture.h"
#include "categories/categorylist.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "seams/uiseam.h"
#include "testenv.h"
#include "mainwindow/vuzerized.h"
#include "widgets/fastsearch.h"

// Each test works on its own main window, built in init and destroyed in cleanup, so typed text
// and a pending search cannot carry over from one test to the next.
class TestFastSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    // The three accessors go through m_window on each call, so they are usable only between init
    // and cleanup.
    CVuzerized *c() const { return m_window->m_controller; }
    CFastSearch *box() const { return c()->m_fastSearch; }
    QLineEdit *edit() const { return box()->searchEdit; }

    // Makes one item per title, all with the same single tag, and then refreshes the category tree
    // from the loaded data file, since the tests read its counts.
    void load(const QStringList &titles)
    {
        QList<sBrowseItem> items = pkTitledItems(titles);
        for (sBrowseItem &item : items)
            item.tags = {0};
        pkLoadBrowseItems(c(), items);
        c()->m_categoryList->updateMenu(c()->m_dataFile);
    }

private slots:
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        m_window.reset(pkMakeBrowseWindow());
    }
    void cleanup()
    {
        // The window goes while the scripts are still set, so a question asked during its closing
        // would still meet them.
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    void typingReportsEachTextOnce()
    {
        load({"Dune"});
        QSignalSpy spy(edit(), &QLineEdit::textEdited);
        QTest::keyClicks(edit(), QStringLiteral("ab"));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("a"));
        QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("ab"));
        QVERIFY(!box()->clearButton->isHidden());
        QCOMPARE(box()->clearButton->text(), QStringLiteral("X"));
        QTest::keyClick(edit(), Qt::Key_Backspace);
        // Two strokes take "ab" through "a" to empty; the last report carries the empty text and
        // the button hides with it.
        QTest::keyClick(edit(), Qt::Key_Backspace);
        QCOMPARE(spy.last().at(0).toString(), QString());
        QVERIFY(box()->clearButton->isHidden());
    }

    void clearEmptiesAndReportsOnce()
    {
        load({"Dune"});
        QTest::keyClicks(edit(), QStringLiteral("du"));
        // Attached after the typing, so the reports for "d" and "du" are not counted and the one
        // signal is the click's. QLineEdit's clear() and setText() do not emit textEdited, so
        // emptying the field that way alone would fail here.
        QSignalSpy spy(edit(), &QLineEdit::textEdited);
        QTest::mouseClick(box()->clearButton, Qt::LeftButton);
        QCOMPARE(edit()->text(), QString());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString());
        QVERIFY(box()->clearButton->isHidden());
        QCOMPARE(c()->m_searchText, QString());
    }

    void programTextNotReported()
    {
        load({"Dune"});
        QSignalSpy spy(edit(), &QLineEdit::textEdited);
        // The button stays hidden although the field now holds text: it follows edits by the user,
        // not the content.
        edit()->setText(QStringLiteral("set by code"));
        QCOMPARE(spy.size(), 0);
        QVERIFY(box()->clearButton->isHidden());
    }

    void paddingRuleOnce()
    {
        load({"Dune"});
        for (int k = 0; k < 100; ++k)
            QTest::keyClick(edit(), Qt::Key_A);
        // A rule appended on each key stroke would be counted 100 times here.
        QCOMPARE(edit()->styleSheet().count(CFastSearch::paddingRule()), 1);
        QTest::keyClick(edit(), Qt::Key_Backspace);
        QCOMPARE(edit()->styleSheet().count(CFastSearch::paddingRule()), 1);
    }

    // The pause rebuilds the list and the tree; the collection stays as it was.
    void searchNarrowsTreeKeepsModifiedFlag()
    {
        load({"Dune", "Emma", "Dusk"});
        // The pointer is kept across both searches, so the tree has to refill this same model
        // rather than swap in another.
        const QAbstractItemModel *tree = c()->m_categoryList->categoryTree->model();
        QCOMPARE(tree->index(0, 0).data().toString(), QStringLiteral("All (3)"));
        QTest::keyClicks(edit(), QStringLiteral("Du"));
        // An id of -1 means that no search is waiting any more. "Du" then leaves Dune and Dusk,
        // hence the count of 2.
        PK_TRY_COMPARE(c()->m_searchTimerId, -1);
        // The tree follows the list in the next turn of the event loop.
        PK_TRY_COMPARE(tree->index(0, 0).data().toString(), QStringLiteral("All (2)"));
        QVERIFY(!c()->m_localRes->modified);
        QTest::mouseClick(box()->clearButton, Qt::LeftButton);
        PK_TRY_COMPARE(c()->m_searchTimerId, -1);
        PK_TRY_COMPARE(tree->index(0, 0).data().toString(), QStringLiteral("All (3)"));
        QVERIFY(!c()->m_localRes->modified);
    }

    void disabledWithoutCollection()
    {
        c()->updateControlStatus(false);
        QVERIFY(!edit()->isEnabled());
        QVERIFY(!box()->settingsButton->isEnabled());
        QVERIFY(!c()->m_categoryList->isEnabled());
        // Loading alone has to enable the controls again; the test makes no second call to
        // updateControlStatus.
        load({"Dune"});
        QVERIFY(edit()->isEnabled());
        QVERIFY(box()->settingsButton->isEnabled());
        QVERIFY(c()->m_categoryList->isEnabled());
    }
};

PK_TEST_MAIN(TestFastSearch)
#include "tst_fastsearch.moc"
