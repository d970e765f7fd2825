// The report and card designer asks "Save changes?" on closing only after
// a change: a stored report or card that was only looked at (zoomed,
// objects clicked, pages chosen) closes without a question and its file
// stays as it was; an edit is asked about; a new one never stored is asked
// about as before.
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "collection/datafile.h"
#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reportfixture.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "testenv.h"
#include "windowtakeover.h"

namespace {
// What a user does to see a report: zoom in and out, click here and there
// on the page (selecting what lies there, moving nothing).
void lookAround(CReportCreator *dlg)
{
    CReportPE *doc = dlg->m_pageEditor;
    doc->OnZoomIn();
    doc->OnZoomOut();
    doc->OnZoomNormal();
    QWidget *view = doc->viewport();
    const QSize size = view->size();
    for (const QPoint &at : {QPoint(size.width() / 2, size.height() / 2), QPoint(60, 40), QPoint(90, 60),
                             QPoint(size.width() / 3, size.height() / 4)}) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
    }
}
} // namespace

class TestReportDesignerLook : public QObject
{
    Q_OBJECT

    std::unique_ptr<CReportFixture> m_fx;

    // A stored report with one text object, named report1.pkr.
    QString storeReport()
    {
        CReportCreatorWin win(m_fx->data.get(), &m_fx->settings, nullptr, 0);
        win.m_dlg->m_pageEditor->fileName = QStringLiteral("report1.pkr");
        win.m_dlg->m_pageEditor->reportName = QStringLiteral("Shelf list");
        win.m_dlg->init();
        placeContent(win.m_dlg->m_pageEditor->currentPage, CREPageItem::KindText, 20, 20, 200, 50);
        win.m_dlg->OnOk();
        const QString path = m_fx->reportFolder() + QStringLiteral("report1.pkr");
        return QFile::exists(path) ? path : QString();
    }

private slots:
    void init()
    {
        m_fx.reset(new CReportFixture);
        CUiSeam::clear();
        CInfoDlgWin::setScriptedAnswers({});
    }
    void cleanup()
    {
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
        m_fx.reset();
    }

    // Through the report manager's Edit, closed by the designer's Close.
    void closeAfterLookingOrEditing_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("only looked") << false;
        QTest::newRow("edited") << true;
    }
    void closeAfterLookingOrEditing()
    {
        QFETCH(bool, edit);
        const QString path = storeReport();
        QVERIFY(!path.isEmpty());
        const QByteArray before = fileSha256(path);
        CCustomReportWin manager(m_fx->data.get(), &m_fx->settings, nullptr);
        QCOMPARE(manager.m_dlg->m_list->count(), 1);
        manager.m_dlg->m_list->setCurrentRow(0);
        // "No" to the question when it comes.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        int runs = 0;
        bool closed = false;
        pkTakeOverWindows<CReportCreatorWin>(
            [&](CReportCreatorWin *win) {
                win->show();
                QVERIFY(QTest::qWaitForWindowExposed(win, kPkEventCeilingMs));
                lookAround(win->m_dlg);
                if (edit)
                    placeContent(win->m_dlg->m_pageEditor->currentPage, CREPageItem::KindText, 40, 90, 150,
                                 40);
                pkSaveShot(win, QStringLiteral("reportdesigner-before-close.png"));
                QTest::mouseClick(win->m_dlg->m_closeButton, Qt::LeftButton);
                closed = !win->isVisible();
            },
            &runs);
        manager.m_dlg->OnEdit();
        QCOMPARE(runs, 1);
        QVERIFY(closed);
        QCOMPARE(askedTexts(), edit ? QStringList({QStringLiteral("Warning: Save changes?")}) : QStringList());
        QCOMPARE(fileSha256(path), before);
    }

    // A new report that was never stored is asked about even unchanged:
    // closing would lose it.
    void newReportIsAskedAbout()
    {
        CReportCreatorWin win(m_fx->data.get(), &m_fx->settings, nullptr, 0);
        win.m_dlg->m_pageEditor->fileName = QStringLiteral("report7.pkr");
        win.m_dlg->init();
        win.show();
        lookAround(win.m_dlg);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        QTest::mouseClick(win.m_dlg->m_closeButton, Qt::LeftButton);
        QVERIFY(!win.isVisible());
        QCOMPARE(askedTexts(), QStringList({QStringLiteral("Warning: Save changes?")}));
        QVERIFY(!QFile::exists(m_fx->reportFolder() + QStringLiteral("report7.pkr")));
    }

    // A stored card template in the card designer: looked at and closed,
    // nothing asked and the template unchanged; a new card is asked about.
    void cardTemplateOnlyLooked()
    {
        CDataFile *data = m_fx->data.get();
        {
            CReportCreatorWin maker(data, &m_fx->settings, nullptr, 1);
            maker.m_dlg->init();
            placeContent(maker.m_dlg->m_pageEditor->currentPage, CREPageItem::KindText, 10, 10, 120, 30);
            maker.m_dlg->OnOk();
        }
        QCOMPARE(data->doc.cardTemplates.size(), 1);
        const QByteArray stored = data->doc.cardTemplates.first();
        data->local.modified = false;
        CReportCreatorWin win(data, &m_fx->settings, nullptr, 1);
        win.m_dlg->m_cardIndex = 0;
        {
            QDataStream in(stored);
            in.setVersion(QDataStream::Qt_4_6);
            QCOMPARE(win.m_dlg->m_pageEditor->load(in), 0);
        }
        win.m_dlg->init();
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        lookAround(win.m_dlg);
        QTest::mouseClick(win.m_dlg->m_closeButton, Qt::LeftButton);
        QVERIFY(!win.isVisible());
        QVERIFY(askedTexts().isEmpty());
        QCOMPARE(data->doc.cardTemplates.first(), stored);
        QVERIFY(!data->local.modified);

        CReportCreatorWin fresh(data, &m_fx->settings, nullptr, 1);
        fresh.m_dlg->init();
        fresh.show();
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        QTest::mouseClick(fresh.m_dlg->m_closeButton, Qt::LeftButton);
        QCOMPARE(askedTexts(), QStringList({QStringLiteral("Warning: Save changes?")}));
        QCOMPARE(data->doc.cardTemplates.size(), 1);
    }
};

PK_TEST_MAIN(TestReportDesignerLook)
#include "tst_reportdesignerlook.moc"
