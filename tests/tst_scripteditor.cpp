// The script editor: the Formula and Script layouts, trial runs (value,
// syntax error, time budget, Run during a run, closing during a run),
// inserting from the lists, OK and Cancel, refused separators, and the
// editor opened from the statistic manager's "Edit".
#include "testenv.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QTimer>

#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "hangguard.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "settings/appsettings.h"
#include "statistics/scriptdlg.h"
#include "statistics/scriptdlgwin.h"
#include "statistics/sdlcontainer.h"
#include "statistics/sdlcontainerwidget.h"
#include "statistics/sdlitem.h"
#include "statistics/stats.h"
#include "turnwatch.h"
#include "statistics/statsdlg.h"
#include "statistics/statsdlgwin.h"
#include "statsfixture.h"

namespace {
const QString kFixture = QStringLiteral(PK_TESTS_SOURCE_DIR "/fixtures/stats-collection.json");

QStringList rows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QListWidgetItem *row(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

struct Editor
{
    CAppSettings settings;
    CDataFile data;
    CSDLItem chip;
    QScopedPointer<CScriptDlgWin> window;
    Editor(int kind, const QString &script) : data(nullptr, &settings, false), chip(&settings, nullptr)
    {
        pkFillStatsCollection(data, pkReadJson(kFixture));
        chip.m_kind = kind;
        chip.m_script = script;
        window.reset(new CScriptDlgWin(&data, &settings, &chip, nullptr));
        window->show();
    }
    CScriptDlg *dlg() { return window->m_dlg; }
    QString lastLine() { return dlg()->m_console->toPlainText().split('\n').last(); }
};
} // namespace

class TestScriptEditor : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        CInfoDlgWin::clearScript();
    }

    void layoutByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("scriptParts");
        QTest::newRow("formula") << 13 << "Edit Formula" << 380 << false;
        QTest::newRow("script") << 14 << "Edit Script" << 580 << true;
        QTest::newRow("other kind") << 11 << "Edit Script" << 380 << false;
    }
    void layoutByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(int, height);
        QFETCH(bool, scriptParts);
        Editor e(kind, QStringLiteral("1 + 2"));
        CScriptDlg *d = e.dlg();
        QCOMPARE(e.window->windowTitle(), title);
        QCOMPARE(e.window->size(), QSize(500, height));
        QCOMPARE(d->m_scriptEdit->toPlainText(), QStringLiteral("1 + 2"));
        QCOMPARE(d->m_runButton != nullptr, scriptParts);
        QCOMPARE(d->m_console != nullptr, scriptParts);
        const QStringList functions = rows(d->m_lists.functionsList);
        QCOMPARE(functions.contains(QStringLiteral("DB.outRes()")), scriptParts);
        QCOMPARE(functions.contains(QStringLiteral("DB.getItemNumber(,)")), scriptParts);
        const QStringList fields = rows(d->m_lists.fieldsList);
        // Fixed Category "stat" only for scripts, "Item ID" only for formulas.
        QCOMPARE(fields.contains(QStringLiteral("stat")), scriptParts);
        QCOMPARE(fields.contains(QStringLiteral("Item ID")), kind == 13);
        QVERIFY(fields.contains(QStringLiteral("Total")));
        QVERIFY(!fields.contains(QStringLiteral("tags")));
        pkSaveShot(e.window.data(), QStringLiteral("scripteditor-%1.png").arg(kind));
    }

    void runAppendsConsoleLines_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("ending");
        QTest::newRow("no outRes") << "var a = 1;" << " -> out value: 0";
        QTest::newRow("outRes") << "DB.outRes(db_total / 3);" << " -> out value: 1.3333333333";
        QTest::newRow("field value") << "DB.outRes(DB.getItemNumber(f_price, 0));" << " -> out value: 10.25";
        QTest::newRow("syntax error") << "var = ;" << " -> SyntaxError: Parse error";
    }
    void runAppendsConsoleLines()
    {
        QFETCH(QString, script);
        QFETCH(QString, ending);
        Editor e(14, script);
        e.dlg()->m_console->setPlainText(QStringLiteral("earlier"));
        e.dlg()->m_runButton->click();
        const QString line = e.lastLine();
        QVERIFY2(line.endsWith(ending), qPrintable(line));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d -> ")).match(line).hasMatch());
        QVERIFY(e.dlg()->m_console->toPlainText().startsWith(QStringLiteral("earlier\n")));
        // Nothing is stored by a run.
        QCOMPARE(e.chip.m_script, script);
    }

    // A run is stopped once the window's budget is spent, and Run during
    // the run does nothing. The budget here is spent at the run's first
    // look at its clock, in the event processing where the test lets the
    // script end by itself with a value: a run under the default budget of
    // a minute would end with that value instead of the stop.
    void endlessRunStopsAtTheBudget()
    {
        Editor e(14, QStringLiteral("while (DB.getItemString(f_title, 0) == 'One') {}"
                                    "DB.outRes(1);"));
        // Spent at the run's first look at its clock however soon that
        // comes: a budget of 0 was still unspent at a look within the run's
        // first millisecond, and the run then ended with its value.
        e.dlg()->m_budgetMs = -1;
        bool enabledDuringRun = true;
        const CTurnWatch duringRun([&]() { return e.dlg()->isRunning(); },
                                   [&]() {
                                       enabledDuringRun = e.dlg()->m_runButton->isEnabled();
                                       e.dlg()->slotRunScript();
                                       *e.data.doc.items[0]->values[e.data.indexByFieldID(QStringLiteral("title"))].text() =
                                           QStringLiteral("Gate");
                                   });
        e.dlg()->slotRunScript();
        QVERIFY(duringRun.fired());
        QVERIFY(!enabledDuringRun);
        QVERIFY(e.dlg()->m_runButton->isEnabled());
        const QStringList lines = e.dlg()->m_console->toPlainText().split('\n');
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(QStringLiteral("ran too long")), qPrintable(lines.first()));
    }

    // Only closing the window can stop this run: its budget lies beyond the
    // test. The window closes from the run's own event processing.
    void closingStopsTheRun()
    {
        Editor e(14, QStringLiteral("while(1){}"));
        e.dlg()->m_budgetMs = pkWorkCeilingMs();
        const CTurnWatch closing([&]() { return e.dlg()->isRunning(); }, [&]() { e.window->close(); });
        {
            CHangGuard guard(QStringLiteral("a trial run when its window closes"));
            e.dlg()->slotRunScript();
        }
        QVERIFY(closing.fired());
        QVERIFY(!e.dlg()->isRunning());
        QCOMPARE(e.chip.m_script, QStringLiteral("while(1){}"));
    }

    void insertFromTheLists()
    {
        Editor e(13, QString());
        CScriptDlg *d = e.dlg();
        QListWidget *fields = d->m_lists.fieldsList;
        QListWidget *functions = d->m_lists.functionsList;
        emit fields->itemDoubleClicked(row(fields, QStringLiteral("Total")));
        emit functions->itemDoubleClicked(row(functions, QStringLiteral("*")));
        emit fields->itemDoubleClicked(row(fields, QStringLiteral("price")));
        emit functions->itemDoubleClicked(functions->item(5));          // blank row
        emit fields->itemDoubleClicked(fields->item(fields->count() - 3)); // blank row
        QCOMPARE(d->m_scriptEdit->toPlainText(), QStringLiteral("db_total*f_price"));
        d->m_clearButton->click();
        QVERIFY(d->m_scriptEdit->toPlainText().isEmpty());
    }

    void okAndCancel_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("ok keeps blank lines") << "Ok" << "DB.outRes(2);\n\n" << "DB.outRes(2);\n\n";
        QTest::newRow("cancel") << "Cancel" << "DB.outRes(2);" << "old";
        QTest::newRow("separator refused") << "Ok" << "var s = 'a[|]b';" << "old";
    }
    void okAndCancel()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Editor e(14, QStringLiteral("old"));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        e.dlg()->m_scriptEdit->setPlainText(typed);
        (button == QLatin1String("Ok") ? e.dlg()->m_okButton : e.dlg()->m_cancelButton)->click();
        QCOMPARE(e.chip.m_script, kept);
        const bool refused = typed.contains(QStringLiteral("[|]"));
        QCOMPARE(e.window->isVisible(), refused);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), refused ? 1 : 0);
    }

    // The manager's "Edit" runs the real editor; OK shows the new script in
    // the script line and in the panel's setting.
    void editFromTheManager()
    {
        CAppSettings settings;
        CDataFile data(nullptr, &settings, false);
        pkFillStatsCollection(data, pkReadJson(kFixture));
        CStats panel(&data);
        panel.show();
        CStatsDlgWin window(&data, &settings, &panel, nullptr);
        CStatsDlg *d = window.m_dlg;
        CSDLItem *chip = d->m_fieldOrder->m_area->newChip();
        chip->setItem(panel.calc.settings.catalogue.at(CStatsSettings::Script));
        d->m_fieldOrder->m_area->m_items.prepend(chip);
        d->slotPress();
        d->OnItemSelected(chip);
        QVERIFY(d->m_btnEdit->isVisibleTo(d));
        CModalDriver driver;
        driver.act([](QWidget *w) {
                  CScriptDlg *editor = qobject_cast<CScriptDlgWin *>(w)->m_dlg;
                  editor->m_scriptEdit->setPlainText(QStringLiteral("DB.outRes(42);"));
                  editor->m_runButton->click();
              }, QStringLiteral("Edit Script"))
            .click(QStringLiteral("Ok"));
        driver.start();
        d->m_btnEdit->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QCOMPARE(d->m_scriptEdit->text(), QStringLiteral("DB.outRes(42);"));
        QCOMPARE(panel.calc.settings.currentSetting()->items.at(0).script, QStringLiteral("DB.outRes(42);"));
        QCOMPARE(panel.calc.results.at(0).valueText, QStringLiteral("42"));
    }
};

PK_TEST_MAIN(TestScriptEditor)
#include "tst_scripteditor.moc"
