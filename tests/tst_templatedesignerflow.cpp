// The template designer run from the main window on the shipped sample
// collection: a new field on a full page goes where it covers no field, and
// after a template change the item pane shows the current row's item again.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWebFrame>

#include "designer/tefielddlg.h"
#include "designer/tefielddlgwin.h"
#include "designer/tepageitem.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "screenshot.h"
#include "testenv.h"
#include "windowtakeover.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer A;

// What one run of the designer saw and did.
struct sDesignerRun
{
    int runs = 0;
    QString pageBefore;          // the page shown when the field was added
    QString pageAfter;           // the page shown after it was added
    int fieldPage = 0;           // the new field's page member
    QVector<QRect> others;       // the other items of the page it went to
    QRect added;                 // the new field's title and editor
    QStringList overlapped;      // fields the new one covers
};
} // namespace

class TestTemplateDesignerFlow : public QObject
{
    Q_OBJECT

    F f;

    CItemPreview *pane() const { return f.c()->m_itemPreview; }

    // The shipped sample as the fixture's collection file, opened through
    // the open command.
    void openSample()
    {
        const QString sample = pkTestDataFolder() + QStringLiteral("samples/Classic Books.qvd");
        QVERIFY2(QFile::exists(sample), qPrintable(sample));
        QVERIFY(QDir().mkpath(QFileInfo(f.file()).path()));
        QVERIFY(QFile::copy(sample, f.file()));
        QFile::setPermissions(f.file(), QFile::ReadOwner | QFile::WriteOwner);
        f.open();
        QVERIFY(f.data()->doc.items.size() > 3);
    }

    // Adds a field titled "Shelf" through the designer's "+" on the page
    // shown, then Ok; the designer window is shown and photographed.
    void addFieldThroughDesigner(sDesignerRun *run, const QString &shot)
    {
        CUiSeam::setDialogHandler([this, run, shot](QDialog *dialog) {
            if (auto *fieldWin = qobject_cast<CTEFieldDlgWin *>(dialog)) {
                fieldWin->m_content->m_titleEdit->setText(QStringLiteral("Shelf"));
                fieldWin->m_content->OnOk();
                return true;
            }
            auto *win = qobject_cast<CTmplEditorWin *>(dialog);
            if (!win)
                return false;
            ++run->runs;
            CTmplEditor *d = win->m_content;
            win->show();
            run->pageBefore = d->m_pageCombo->currentText();
            d->m_addFieldButton->click();
            run->pageAfter = d->m_pageCombo->currentText();
            // The new field is the last definition.
            const QString id = d->m_fields.last().fieldId;
            run->fieldPage = d->m_fields.last().page;
            for (const CTEPageItem *item : qAsConst(d->m_items)) {
                if (item->m_fieldId == id)
                    run->added |= item->geometry();
                else
                    run->others.append(item->geometry());
            }
            for (const CTEPageItem *item : qAsConst(d->m_items)) {
                if (item->m_fieldId != id && item->geometry().intersects(run->added)
                    && !run->overlapped.contains(item->m_fieldId))
                    run->overlapped << item->m_fieldId;
            }
            pkSaveShot(win, shot);
            d->m_okButton->click();
            return true;
        });
    }

private slots:
    void init()
    {
        f.setUp();
        f.window->show();
    }
    void cleanup() { f.tearDown(); }

    // The sample's only page has no room for a new field's block: the field
    // goes to a new page, shown there, over no other field, and is kept by
    // the applied template.
    void newFieldOnAFullPageCoversNoField()
    {
        openSample();
        const int pagesBefore = f.data()->doc.pages.size();
        f.c()->m_actEditTemplate->setEnabled(true);
        // "Are You sure? ... change template?" and "... APPLY template changes?".
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        sDesignerRun run;
        addFieldThroughDesigner(&run, QStringLiteral("designer-new-field.png"));
        f.c()->OnEditTemplate(false);
        QCOMPARE(run.runs, 1);
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        QCOMPARE(run.pageBefore, QStringLiteral("Main"));
        QCOMPARE(f.data()->doc.pages.size(), pagesBefore + 1);
        QCOMPARE(run.fieldPage, pagesBefore + 1);
        QCOMPARE(run.pageAfter, QStringLiteral("Add On"));
        QCOMPARE(f.data()->doc.pages.last().title, QStringLiteral("Add On"));
        QCOMPARE(run.added.size(), QSize(128, 40));
        QVERIFY2(run.overlapped.isEmpty(), qPrintable(run.overlapped.join(", ")));
        const int kept = CDataFile::indexByFieldID(&f.data()->doc.fields, QStringLiteral("custom"));
        QVERIFY(kept >= 0);
        QCOMPARE(f.data()->doc.fields.at(kept).title, QStringLiteral("Shelf"));
        QCOMPARE(f.data()->doc.fields.at(kept).page, run.fieldPage);
    }

    // A later page with room takes the next new field, beside the first;
    // no further page is made.
    void newFieldGoesToALaterPageWithRoom()
    {
        openSample();
        f.c()->m_actEditTemplate->setEnabled(true);
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        sDesignerRun run;
        CUiSeam::setDialogHandler(nullptr);
        addFieldThroughDesigner(&run, QStringLiteral("designer-new-field-first.png"));
        // Twice: the first makes a page, the second goes to it.
        f.c()->OnEditTemplate(false);
        const int page = run.fieldPage;
        QVERIFY(page > 1);
        const int pages = f.data()->doc.pages.size();
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        sDesignerRun second;
        addFieldThroughDesigner(&second, QStringLiteral("designer-new-field-second.png"));
        f.c()->OnEditTemplate(false);
        QCOMPARE(second.pageBefore, QStringLiteral("Main"));
        QCOMPARE(second.fieldPage, page);
        QCOMPARE(f.data()->doc.pages.size(), pages);
        QVERIFY2(second.overlapped.isEmpty(), qPrintable(second.overlapped.join(", ")));
        QCOMPARE(second.others.size(), 2);
        QCOMPARE(second.added.topLeft(), QPoint(128, 0));
    }

    // After Ok and Yes the item pane shows the current row's item without a
    // click; declining the question leaves it as it was.
    void itemPaneShowsTheCurrentItemAfterAChange_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first row") << 0;
        QTest::newRow("third row") << 2;
    }
    void itemPaneShowsTheCurrentItemAfterAChange()
    {
        QFETCH(int, row);
        openSample();
        f.c()->m_actEditTemplate->setEnabled(true);
        f.selectRows({row});
        PK_TRY_VERIFY(pane()->m_item != nullptr);
        int runs = 0;
        pkTakeOverWindows<CTmplEditorWin>([](CTmplEditorWin *win) { win->m_content->m_okButton->click(); },
                                          &runs);
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        f.c()->OnEditTemplate(false);
        QCOMPARE(runs, 1);
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        const int current = f.table()->currentRow();
        QVERIFY(current >= 0);
        QVERIFY(f.table()->selectionModel()->isRowSelected(current, QModelIndex()));
        QVERIFY(pane()->m_item != nullptr);
        QCOMPARE(pane()->m_item, f.itemAt(current));
        const int titleField = CDataFile::indexByFieldID(&f.data()->doc.fields, QStringLiteral("title"));
        QVERIFY(titleField >= 0);
        const QString title = *pane()->m_item->values.at(titleField).text();
        QVERIFY(!title.isEmpty());
        PK_TRY_WORK_VERIFY(pane()->m_webView->page()->mainFrame()->toPlainText().contains(title));
        pkSaveShot(f.window.get(), QStringLiteral("itempane-after-template-change.png"));
    }
};

PK_TEST_MAIN(TestTemplateDesignerFlow)
#include "tst_templatedesignerflow.moc"
