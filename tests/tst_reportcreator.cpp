// The report designer window: saving a report file (over an old one, and
// failing without harm), saving card templates, the question about unsaved
// work on Close and on the frame's button, and the report manager's New and
// Edit that open it.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "dialogs/infodlgwin.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportfolder.h"
#include "report/reportpe.h"
#include "collectionfiles.h"
#include "reportfixture.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/papersizedlg.h"
#include "reports/papersizedlgwin.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorw1.h"
#include "reports/reportcreatorwin.h"
#include "screenshot.h"
#include "smalldisk.h"
#include "seams/uiseam.h"
#include "testenv.h"

// Works the designer window CReportCreatorWin through its inner m_dlg, and the report manager
// CCustomReportWin, on real files in the fixture's report folder. A test sets the file name, calls
// init(), may change the page with edit(), saves through OnOk() or a button, and then reads
// m_result, the file's hash and the boxes CInfoDlgWin has recorded. Scripted answers must be set
// before the action that asks. Mode 0 designs reports kept as files; mode 1 designs cards kept in
// the document's cardTemplates.
class TestReportCreator : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CReportFixture> m_fx;
    QString m_folder;

    // The caller owns the window. It gets raw pointers into m_fx, so it must be gone before init()
    // replaces the fixture; the tests hold it in a local QScopedPointer for that.
    CReportCreatorWin *newCreator(int mode)
    {
        return new CReportCreatorWin(m_fx->data.get(), &m_fx->settings, nullptr, mode);
    }

    // Puts one text item on the current page, which makes the page differ from what was last
    // saved.
    static void edit(CReportCreator *dlg)
    {
        placeContent(dlg->m_pageEditor->currentPage, CREPageItem::KindText, 20, 20, 200, 50);
    }

private slots:
    void init()
    {
        m_fx.reset(new CReportFixture);
        // Read after the reset, since the folder belongs to the new fixture. File names are
        // appended to it directly, so it has to end with a separator.
        m_folder = m_fx->reportFolder();
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
    }

    // The dialog handler and the script are static and outlive a test. Qt Test calls this after a
    // failed test too, so leftovers do not answer the next test's boxes.
    void cleanup()
    {
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
    }

    void saveOverAnOldFile()
    {
        const QString path = m_folder + "report1.pkr";
        // An old report is put in place first, so that the save has to replace a file and not just
        // create one.
        QVERIFY(writeFile(path, generatedReport(262)));
        QScopedPointer<CReportCreatorWin> win(newCreator(0));
        CReportCreator *dlg = win->m_dlg;
        QCOMPARE(win->windowTitle(), QStringLiteral("Report Creator"));
        dlg->m_pageEditor->fileName = "report1.pkr";
        dlg->m_pageEditor->reportName = "Fresh";
        dlg->init();
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.data(), kPkEventCeilingMs));
        pkSaveShot(win.data(), "reportcreator.png");
        QTest::mouseClick(dlg->m_saveButton, Qt::LeftButton);
        QCOMPARE(dlg->m_result, 0);
        // The save writes to a second file with ".000" added, which must not remain once the
        // report is in place.
        QVERIFY(!QFile::exists(path + ".000"));
        CReportFolder::SHead head;
        QVERIFY(CReportFolder::readHead(path, head));
        QCOMPARE(head.name, QStringLiteral("Fresh"));

        // Saved and unchanged: Close asks nothing.
        CInfoDlgWin::setScriptedAnswers({});
        QTest::mouseClick(dlg->m_closeButton, Qt::LeftButton);
        QVERIFY(!win->isVisible());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void failedSaveKeepsTheOldFile()
    {
        const QString path = m_folder + "report1.pkr";
        QVERIFY(writeFile(path, generatedReport(262)));
        const QByteArray before = fileSha256(path);
        // A folder with the temporary file's name makes opening that file fail. This works for any
        // user, while a read-only folder would not stop root.
        QVERIFY(QDir(m_folder).mkdir("report1.pkr.000"));
        QScopedPointer<CReportCreatorWin> win(newCreator(0));
        CReportCreator *dlg = win->m_dlg;
        dlg->m_pageEditor->fileName = "report1.pkr";
        dlg->init();
        // The error box waits for an answer too, so the script needs one entry for it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->OnOk();
        QCOMPARE(askedTexts(), QStringList{"Error: Can't save report!"});
        QCOMPARE(dlg->m_result, -1);
        QCOMPARE(fileSha256(path), before);
        // The failed save must not remove what it did not create.
        QVERIFY(QFileInfo(path + ".000").isDir());

        // A name that leaves the folder is refused as well.
        dlg->m_pageEditor->fileName = "../escape.pkr";
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->OnOk();
        QCOMPARE(askedTexts(), QStringList{"Error: Can't save report!"});
        // The report folder lies directly in the fixture's folder, so this is where
        // "../escape.pkr" would end up.
        QVERIFY(!QFile::exists(m_fx->dir.path() + "/escape.pkr"));
    }

    // The designer's Save onto a disk that fills up: the writer gets its
    // temporary file, the bytes do not all arrive, and the designer says so
    // with the old report and no temporary file left behind.
    void saveOntoAFullDiskKeepsTheOldFile()
    {
        CSmallDisk disk;
        // Mounting needs rights that a test machine may not give, so the test is skipped there.
        // The mount covers m_folder, so it has to come before the old report is written; a file
        // written earlier would be hidden beneath it.
        if (!disk.mount(m_folder, 256))
            QSKIP("a small file system cannot be mounted here");
        const QString path = m_folder + "report1.pkr";
        QVERIFY(writeFile(path, generatedReport(262)));
        const QByteArray before = fileSha256(path);
        // Filled only after the old report is written and hashed; on a full disk there would be no
        // room for it.
        QVERIFY(disk.fill());
        QScopedPointer<CReportCreatorWin> win(newCreator(0));
        CReportCreator *dlg = win->m_dlg;
        dlg->m_pageEditor->fileName = "report1.pkr";
        dlg->init();
        // The number of items matters: a report small enough for whatever room is left would be
        // saved without an error.
        for (int i = 0; i < 3000; ++i)
            placeContent(dlg->m_pageEditor->currentPage, CREPageItem::KindText, i % 50, i % 70, 200, 50);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->OnOk();
        QCOMPARE(askedTexts(), QStringList{"Error: Can't save report!"});
        QCOMPARE(dlg->m_result, -1);
        QCOMPARE(fileSha256(path), before);
        QVERIFY(!QFile::exists(path + ".000"));
    }

    void cardTemplates()
    {
        QScopedPointer<CReportCreatorWin> win(newCreator(1));
        CReportCreator *dlg = win->m_dlg;
        QCOMPARE(win->windowTitle(), QStringLiteral("Cards Creator"));
        QCOMPARE(dlg->m_propsButton->toolTip(), QStringLiteral("Card Properties"));
        QCOMPARE(dlg->m_splitter->count(), 2); // no page and block panel
        // The window is not shown in this test, so isVisible() would be false for any child;
        // isVisibleTo() tells whether the pane would appear with the window.
        QVERIFY(!dlg->m_pane1->isVisibleTo(win.data()));
        QList<QByteArray> &templates = m_fx->data->doc.cardTemplates;
        // A reference to the document's own list, so the saves below show up in it. The foreign
        // entry comes first to prove that a new card is appended at index 1 and leaves index 0
        // alone.
        templates.append("other");
        dlg->init();
        dlg->OnOk();
        QCOMPARE(templates.size(), 2);
        QCOMPARE(dlg->m_cardIndex, 1);
        // Cards live in the collection's data, so saving one must mark that data as changed.
        QVERIFY(m_fx->data->local.modified);
        edit(dlg);
        // The second save goes to the slot in m_cardIndex: the list keeps its two entries, where
        // appending again would make three.
        dlg->OnOk();
        QCOMPARE(templates.size(), 2);
        QCOMPARE(templates.first(), QByteArray("other"));
        CReportPE check(m_fx->data.get(), &m_fx->settings);
        QDataStream in(templates.at(1));
        // The reader must use the stream version the data was written with, because QDataStream
        // encodes some types differently from version to version.
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(check.load(in), 0);
        // The one item comes from edit(), made between the two saves, so this proves that the
        // second save replaced the first.
        QCOMPARE(check.currentPage->items.size(), 1);
    }

    void closeAsksAboutEdits()
    {
        const QString path = m_folder + "report1.pkr";
        QScopedPointer<CReportCreatorWin> win(newCreator(0));
        CReportCreator *dlg = win->m_dlg;
        dlg->m_pageEditor->fileName = "report1.pkr";
        dlg->init();
        win->show();
        dlg->OnOk();
        QVERIFY(QFile::exists(path));
        const QByteArray saved = fileSha256(path);

        // An edit after Save: the frame's close box asks; closing the
        // question keeps the window.
        edit(dlg);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer::closed()});
        // close() takes the same way through the close event as the frame's button, not through
        // m_closeButton.
        win->close();
        QVERIFY(win->isVisible());
        QCOMPARE(askedTexts(), QStringList{"Warning: Save changes?"});

        // No: closes and writes nothing.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        // The edit is still unsaved after the dismissed question, so Close asks again and takes
        // the new answer.
        QTest::mouseClick(dlg->m_closeButton, Qt::LeftButton);
        QVERIFY(!win->isVisible());
        QCOMPARE(fileSha256(path), saved);
        QVERIFY(!QFile::exists(path + ".000"));
    }

    void closeYesSaves()
    {
        QScopedPointer<CReportCreatorWin> win(newCreator(0));
        CReportCreator *dlg = win->m_dlg;
        dlg->m_pageEditor->fileName = "report1.pkr";
        dlg->init();
        win->show();
        // Answer 0 is Yes. No edit is made here: a new report that was never saved already counts
        // as unsaved work, and the file checked below can only come from this answer.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QTest::mouseClick(dlg->m_closeButton, Qt::LeftButton);
        QVERIFY(!win->isVisible());
        QVERIFY(QFile::exists(m_folder + "report1.pkr"));
    }

    void keysDoNotClose()
    {
        QScopedPointer<CReportCreatorWin> win(newCreator(0));
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.data(), kPkEventCeilingMs));
        // A QDialog normally closes on Escape and presses its default button on Return, so the
        // designer has to keep both keys from ending the window.
        QTest::keyClick(win.data(), Qt::Key_Escape);
        QTest::keyClick(win.data(), Qt::Key_Return);
        QVERIFY(win->isVisible());
    }

    void managerNewAndEdit()
    {
        int creators = 0;
        // One click on New opens two dialogs in turn, the page size and then the designer, and
        // this handler confirms both. It counts the designers only, which is how the test sees
        // whether one was opened.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (auto *size = qobject_cast<CPaperSizeDlgWin *>(dialog)) {
                size->m_dlg->m_nameEdit->setText("Labels");
                size->m_dlg->OnOk();
                return true;
            }
            if (auto *creator = qobject_cast<CReportCreatorWin *>(dialog)) {
                ++creators;
                creator->m_dlg->OnOk();
                return true;
            }
            return false;
        });
        QScopedPointer<CCustomReportWin> win(
            new CCustomReportWin(m_fx->data.get(), &m_fx->settings, nullptr));
        CCustomReport *mgr = win->m_dlg;
        QVERIFY(mgr->m_newButton->isEnabled());
        QTest::mouseClick(mgr->m_newButton, Qt::LeftButton);
        QCOMPARE(creators, 1);
        QCOMPARE(mgr->m_list->count(), 1);
        QCOMPARE(mgr->m_list->item(0)->text(), QStringLiteral("Labels"));
        CReportPE check(m_fx->data.get(), &m_fx->settings);
        QFile file(m_folder + "report1.pkr");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        // The page must load before its width means anything. The width is kept in quarters of a
        // millimetre: 8.5 x 25.4 = 215.9 mm, times 4 = 863.6.
        QCOMPARE(check.load(in), 0);
        // The default 8.5 x 11 inches.
        QVERIFY(qAbs(check.currentPage->width - 863.6) < 1e-6);

        // Edit of a good head over a damaged body opens no designer.
        const QByteArray good = generatedReport(262);
        // Cutting 30 bytes off the end leaves the head readable, so the report can still be
        // selected and Edit stays enabled; only loading the body shows the damage.
        QVERIFY(writeFile(m_folder + "report1.pkr", good.left(good.size() - 30)));
        const QByteArray before = fileSha256(m_folder + "report1.pkr");
        mgr->setCurentToPath(m_folder + "report1.pkr");
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QVERIFY(mgr->m_editButton->isEnabled());
        QTest::mouseClick(mgr->m_editButton, Qt::LeftButton);
        // Still 1: the manager has to load the report before it opens a designer, or saving from
        // that designer could replace the damaged file.
        QCOMPARE(creators, 1);
        QCOMPARE(askedTexts(), QStringList{"Error: Can't open file!"});
        QCOMPARE(fileSha256(m_folder + "report1.pkr"), before);

        // Edit of a whole report opens it and saves it back in place.
        QVERIFY(writeFile(m_folder + "report1.pkr", good));
        // The row selected above is still current after the failed Edit, so no new selection is
        // needed.
        QTest::mouseClick(mgr->m_editButton, Qt::LeftButton);
        QCOMPARE(creators, 2);
        // The pattern also matches "report1.pkr.000", so the exact list proves that neither a
        // temporary file nor a second report was left.
        QCOMPARE(QDir(m_folder).entryList({"*.pkr*"}), QStringList{"report1.pkr"});

        // Cancelling the page size of New creates nothing.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            // Returning without OnOk() leaves the page size unconfirmed, which counts as a cancel.
            // A designer opened after that would raise the count to 3.
            if (qobject_cast<CPaperSizeDlgWin *>(dialog))
                return true;
            ++creators;
            return true;
        });
        QTest::mouseClick(mgr->m_newButton, Qt::LeftButton);
        QCOMPARE(creators, 2);
        QCOMPARE(QDir(m_folder).entryList({"*.pkr*"}), QStringList{"report1.pkr"});
    }
};

PK_TEST_MAIN(TestReportCreator)
#include "tst_reportcreator.moc"
