// Name boxes take Return (and the keypad's Enter) typed in their field as
// Ok: New Filter and the rename box of the filter editor, the statistic
// manager's new setting, the password box. A newly made filter is the
// current one, ready for its conditions. Windows other than boxes (the
// filter editor) still drop the keys.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "dialogs/datafilterdlg.h"
#include "dialogs/datafilterdlgwin.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "seams/modaldriver.h"
#include "statistics/stats.h"
#include "statistics/statsdlg.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

const QString kEditor = QStringLiteral("Filter Editor");

// What the filter editor showed once the name box had closed.
struct sEditorState
{
    QStringList rows;
    int current = -1;
    bool addEnabled = false;
};

void readEditor(QWidget *window, sEditorState *state)
{
    CDataFilterDlg *dlg = qobject_cast<CDataFilterDlgWin *>(window)->m_dlg;
    state->rows.clear();
    for (int i = 0; i < dlg->filterList->count(); ++i)
        state->rows << dlg->filterList->item(i)->text();
    state->current = dlg->filterList->currentRow();
    state->addEnabled = dlg->m_addButton->isEnabled();
}
} // namespace

class TestNameBoxEnter : public QObject
{
    Q_OBJECT

    F f;

private slots:
    void init()
    {
        f.setUp();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get(), kPkEventCeilingMs));
        f.writeAndOpen(3);
        // The real boxes.
        CInfoDlgWin::clearScript();
    }
    void cleanup() { f.tearDown(); }

    void newFilterTakesEnter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("Return") << int(Qt::Key_Return) << QStringLiteral("Old books");
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << QStringLiteral("Poetry");
        QTest::newRow("Return, empty name") << int(Qt::Key_Return) << QString();
    }
    void newFilterTakesEnter()
    {
        QFETCH(int, key);
        QFETCH(QString, name);
        sEditorState state;
        CModalDriver driver;
        driver.click(QStringLiteral("New"), kEditor);
        driver.act(
            [name](QWidget *box) {
                QLineEdit *field = qobject_cast<QLineEdit *>(box->focusWidget());
                QVERIFY(field);
                field->clear();
                QTest::keyClicks(field, name);
            },
            QStringLiteral("New Filter"));
        driver.key(key, QStringLiteral("New Filter"));
        driver.act([&state](QWidget *w) { readEditor(w, &state); }, kEditor);
        // Return in the editor itself does nothing: it closes by its button.
        driver.key(Qt::Key_Return, kEditor);
        driver.act([](QWidget *w) { QVERIFY(w->isVisible()); }, kEditor);
        driver.close(kEditor);
        driver.start(kPkEventCeilingMs);
        f.c()->m_btnFilter->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        if (name.isEmpty()) {
            QCOMPARE(f.data()->doc.filters.size(), 0);
            QCOMPARE(state.rows.size(), 2);
            QVERIFY(!state.addEnabled);
            return;
        }
        QCOMPARE(f.data()->doc.filters.size(), 1);
        QCOMPARE(f.data()->doc.filters.at(0).name, name);
        // The new filter is current: its conditions can be added at once.
        QCOMPARE(state.rows.value(state.current), name);
        QCOMPARE(state.current, state.rows.size() - 1);
        QVERIFY(state.addEnabled);
    }

    // The second of two new filters is the current one, not the first.
    void secondNewFilterIsCurrent()
    {
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0, {QStringLiteral("One")}),
                                         CInfoDlgWin::sAnswer(0, {QStringLiteral("Two")})});
        CDataFilterDlgWin win(f.data(), f.c()->m_settings, nullptr);
        win.m_dlg->m_newButton->click();
        QCOMPARE(win.m_dlg->filterList->currentItem()->text(), QStringLiteral("One"));
        win.m_dlg->m_newButton->click();
        QCOMPARE(win.m_dlg->filterList->currentItem()->text(), QStringLiteral("Two"));
        QVERIFY(win.m_dlg->m_addButton->isEnabled());
    }

    void renameTakesEnter()
    {
        CDataFile::sFilter filter;
        filter.name = QStringLiteral("Old");
        f.data()->doc.filters << filter;
        sEditorState state;
        CModalDriver driver;
        driver.act(
            [](QWidget *w) {
                CDataFilterDlg *dlg = qobject_cast<CDataFilterDlgWin *>(w)->m_dlg;
                dlg->filterList->setCurrentRow(2);
                // Posted: the rename box opens in the editor's next turn.
                QTimer::singleShot(0, dlg->m_renameButton, &QPushButton::click);
            },
            kEditor);
        driver.act(
            [](QWidget *box) {
                QLineEdit *field = qobject_cast<QLineEdit *>(box->focusWidget());
                QVERIFY(field);
                field->clear();
                QTest::keyClicks(field, QStringLiteral("Older"));
            },
            QStringLiteral("Edit name"));
        driver.key(Qt::Key_Return, QStringLiteral("Edit name"));
        driver.act([&state](QWidget *w) { readEditor(w, &state); }, kEditor);
        driver.close(kEditor);
        driver.start(kPkEventCeilingMs);
        f.c()->m_btnFilter->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QCOMPARE(f.data()->doc.filters.at(0).name, QStringLiteral("Older"));
        QCOMPARE(state.rows.value(state.current), QStringLiteral("Older"));
    }

    // The statistic manager's New: the name typed and Return make the
    // setting, which is chosen.
    void newStatisticSettingTakesEnter()
    {
        CStats *panel = f.c()->m_itemPreview->m_stats;
        const int before = panel->calc.settings.settings.size();
        QString chosen;
        CModalDriver driver;
        driver.click(QStringLiteral("New"), QStringLiteral("Statistic Manager"));
        driver.type(0, QStringLiteral("Prices"), QStringLiteral("Information"));
        driver.key(Qt::Key_Return, QStringLiteral("Information"));
        driver.act(
            [&chosen](QWidget *w) {
                CStatsDlg *dlg = w->findChild<CStatsDlg *>();
                QVERIFY(dlg);
                chosen = dlg->m_settingsList->currentItem() ? dlg->m_settingsList->currentItem()->text()
                                                            : QString();
            },
            QStringLiteral("Statistic Manager"));
        driver.click(QStringLiteral("Ok"), QStringLiteral("Statistic Manager"));
        driver.start(kPkEventCeilingMs);
        f.c()->m_itemPreview->slotStatsDialog();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QCOMPARE(panel->calc.settings.settings.size(), before + 1);
        QCOMPARE(panel->calc.settings.settings.last().name, QStringLiteral("Prices"));
        QCOMPARE(chosen, QStringLiteral("Prices"));
    }

    // The password box takes Return in its field as Ok too, with the
    // password typed.
    void passwordBoxTakesEnter()
    {
        CModalDriver driver;
        driver.type(0, QStringLiteral("secret"), QStringLiteral("Password request"));
        driver.key(Qt::Key_Return, QStringLiteral("Password request"));
        driver.start(kPkEventCeilingMs);
        QString password;
        QCOMPARE(CInfoDlgWin::showReqPasswordDlg(f.c()->m_settings, password, f.window.get()), 0);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QCOMPARE(password, QStringLiteral("secret"));
    }
};

PK_TEST_MAIN(TestNameBoxEnter)
#include "tst_nameboxenter.moc"
