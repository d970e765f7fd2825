// The report manager: which files of the collection folder it lists, the
// buttons a selection enables, and Add, Copy and Delete with the shipped
// program data (icons, placeholder preview).
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "collectionfiles.h"
#include "dialogs/infodlgwin.h"
#include "hangguard.h"
#include "hostilereports.h"
#include "report/repage.h"
#include "report/reportfolder.h"
#include "report/reportpe.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "reportfixture.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "testenv.h"

namespace {

// Gives the row texts in list order, so one comparison catches a missing report, an extra one, a
// duplicate and a wrong order.
QStringList names(const CCustomReport *dlg)
{
    QStringList list;
    for (int i = 0; i < dlg->m_list->count(); ++i)
        list << dlg->m_list->item(i)->text();
    return list;
}

} // namespace

// Drives a real manager window with mouse clicks and judges the outcome by the list, the buttons
// and the files on disk. init() gives every test function and every data row a new fixture and so
// a new report folder. Paths for the file dialog and answers for the message boxes are scripted
// before the click that needs them, because the click returns only after the whole action has run.
// The boxes and dialogs that came up are read back afterwards from static records, which init()
// and cleanup() clear.
class TestReportManager : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test. The windows get plain pointers to its data and settings, so each
    // test destroys its window through a scoped pointer before the next reset.
    std::unique_ptr<CReportFixture> m_fx;
    // Used with file names appended directly, so it has to end with a separator.
    QString m_folder;
    // A sound version 262 report, generated once. Tests that need a damaged file change a copy, so
    // this one stays valid for the tests that follow.
    QByteArray m_good;

    // Returns a window without a parent; the caller owns it. It is built after the files are
    // written, so that its first listing already sees them.
    CCustomReportWin *newManager()
    {
        CCustomReportWin *win = new CCustomReportWin(m_fx->data.get(), &m_fx->settings, nullptr);
        win->show();
        return win;
    }

private slots:
    void initTestCase() { m_good = generatedReport(262); }

    void init()
    {
        m_fx.reset(new CReportFixture);
        m_folder = m_fx->reportFolder();
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
    }

    void cleanup()
    {
        // The limit is static and would outlast the test that sets it. It is put back here and not
        // at the end of that test, because a failed check leaves the test function early while
        // cleanup() still runs.
        CReportFolder::setNumberLimit(0);
        CUiSeam::clear();
        CInfoDlgWin::clearScript();
    }

    void emptyFolder()
    {
        QScopedPointer<CCustomReportWin> win(newManager());
        CCustomReport *dlg = win->m_dlg;
        QCOMPARE(win->windowTitle(), QStringLiteral("Choose Report"));
        QCOMPARE(dlg->m_list->count(), 0);
        QVERIFY(dlg->m_preview->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(dlg->m_addButton->isEnabled());
        QVERIFY(dlg->m_doneButton->isEnabled());
        // These five act on a selected report, so an empty list has to leave them disabled.
        for (QToolButton *b : {dlg->m_copyButton, dlg->m_deleteButton, dlg->m_editButton,
                               dlg->m_printButton, dlg->m_pdfButton})
            QVERIFY(!b->isEnabled());
        // The icons are the shipped program data.
        QVERIFY(!dlg->m_addButton->icon().isNull());
        QVERIFY(!dlg->m_copyButton->icon().isNull());
        QTest::mouseClick(dlg->m_doneButton, Qt::LeftButton);
        QCOMPARE(dlg->m_result, 0);
        QVERIFY(!win->isVisible());
    }

    void listing()
    {
        QVERIFY(writeFile(m_folder + "report1.pkr", m_good));
        QByteArray foreign = m_good;
        // Overwrites eight bytes from offset 4 and keeps the length, so that everything behind
        // them stays at its place.
        foreign.replace(4, 8, "Wrongful");
        QVERIFY(writeFile(m_folder + "report2.pkr", foreign));
        QByteArray zero = m_good;
        // Index 30 is the 27th byte when counting starts at offset 4, which is how the row "27th
        // byte" further down names the same damage.
        zero[30] = 'X';
        QVERIFY(writeFile(m_folder + "report3.pkr", zero));
        QByteArray newer = m_good;
        // The version takes two bytes, high byte first: 1 * 256 + 7 = 263, one above the newest
        // version that is accepted here.
        newer[33] = char(1);
        newer[34] = char(7);
        QVERIFY(writeFile(m_folder + "report4.pkr", newer));
        // Twenty bytes end before the bytes at 30, 33 and 34 that the other variants change, so
        // the head itself is incomplete.
        QVERIFY(writeFile(m_folder + "report5.pkr", m_good.left(20)));
        // The content is sound; only the file name keeps this one out of the list.
        QVERIFY(writeFile(m_folder + "notes.txt", m_good));

        QScopedPointer<CCustomReportWin> win(newManager());
        CCustomReport *dlg = win->m_dlg;
        // The row shows the name stored in the report, not the file name.
        QCOMPARE(names(dlg), QStringList{"Old report"});
        QCOMPARE(dlg->m_reports.first().path, m_folder + "report1.pkr");
        // Nothing was clicked yet: opening the window on a non-empty folder already selects a
        // report.
        QVERIFY(dlg->m_copyButton->isEnabled());
        QVERIFY(dlg->m_deleteButton->isEnabled());
        // A selected report can be printed and written as PDF.
        QVERIFY(dlg->m_printButton->isEnabled());
        QVERIFY(dlg->m_pdfButton->isEnabled());
        // The stored preview is null: the placeholder stands in.
        QImage placeholder(m_fx->settings.imagesFolder + "noimage.png");
        QVERIFY(!placeholder.isNull());
        // Images of different pixel formats compare as unequal, so both sides are converted and
        // only size and pixels count.
        QCOMPARE(dlg->m_reports.first().preview.convertToFormat(QImage::Format_ARGB32),
                 placeholder.convertToFormat(QImage::Format_ARGB32));
        QVERIFY(!dlg->m_preview->pixmap(Qt::ReturnByValue).isNull());
        pkSaveShot(win.data(), "reportmanager.png");
    }

    void addRefusesWhatItCannotOpen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("added");
        const QByteArray good = generatedReport(262);
        QTest::newRow("good") << good << true;
        // Older versions still open: 258 is accepted just like 262, while 263 below is refused.
        QTest::newRow("older version") << generatedReport(258) << true;
        QByteArray zero = good;
        zero[30] = 'X';
        QTest::newRow("27th byte") << zero << false;
        QByteArray newer = good;
        newer[33] = char(1);
        newer[34] = char(7);
        QTest::newRow("version 263") << newer << false;
        // Loses only the last 30 bytes, so the head is intact and the damage shows only when the
        // body is read.
        QTest::newRow("truncated body") << good.left(good.size() - 30) << false;
        QTest::newRow("not a report") << QByteArray("hello") << false;
    }

    void addRefusesWhatItCannotOpen()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, added);
        QTemporaryDir outside;
        const QString source = outside.filePath("picked.pkr");
        QVERIFY(writeFile(source, bytes));
        QScopedPointer<CCustomReportWin> win(newManager());
        CUiSeam::setScriptedPaths({{source}});
        // Answers the error box of the refused rows. For the accepted rows it stays unused, which
        // the count of asked boxes below confirms.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        QTest::mouseClick(win->m_dlg->m_addButton, Qt::LeftButton);
        // The copy is named by the first free number and not after the picked file, so picked.pkr
        // becomes report1.pkr in the empty folder.
        QCOMPARE(QFile::exists(m_folder + "report1.pkr"), added);
        QCOMPARE(win->m_dlg->m_list->count(), added ? 1 : 0);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), added ? 0 : 1);
        if (!added)
            QCOMPARE(asked.first().text, QStringLiteral("Can't open file!"));
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        // One dialog in every row: a refused file does not bring the file dialog up a second time.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().caption, QStringLiteral("Add Report"));
        QCOMPARE(calls.first().filter, QStringLiteral("Report files(*.pkr)"));
    }

    void copyDeleteAndNumbers()
    {
        QVERIFY(writeFile(m_folder + "report1.pkr", m_good));
        QScopedPointer<CCustomReportWin> win(newManager());
        CCustomReport *dlg = win->m_dlg;
        QTest::mouseClick(dlg->m_copyButton, Qt::LeftButton);
        QVERIFY(QFile::exists(m_folder + "report2.pkr"));
        QCOMPARE(names(dlg), QStringList({"Old report", "Old report"}));
        // Changing the source shows that report2.pkr is a file of its own with the original bytes.
        QVERIFY(writeFile(m_folder + "report1.pkr", "changed"));
        QCOMPARE(fileSha256(m_folder + "report2.pkr"),
                 QCryptographicHash::hash(m_good, QCryptographicHash::Sha256));
        // Restored, since the rest of the test needs report1.pkr to be a valid report again.
        QVERIFY(writeFile(m_folder + "report1.pkr", m_good));

        // No: nothing goes. Yes on report2: the number is free again.
        dlg->setCurentToPath(m_folder + "report2.pkr");
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
        QTest::mouseClick(dlg->m_deleteButton, Qt::LeftButton);
        QVERIFY(QFile::exists(m_folder + "report2.pkr"));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        // Selected again, so that the second try does not depend on what the refused one left
        // selected.
        dlg->setCurentToPath(m_folder + "report2.pkr");
        QTest::mouseClick(dlg->m_deleteButton, Qt::LeftButton);
        QVERIFY(!QFile::exists(m_folder + "report2.pkr"));
        const CInfoDlgWin::sAsked asked = CInfoDlgWin::askedBoxes().first();
        QCOMPARE(asked.title, QStringLiteral("Question"));
        QCOMPARE(asked.text, QStringLiteral("Are You sure?\r\nDo You want to delete selected "
                                            "item?\r\nOld report"));
        // Deleting leaves a gap that is filled first: report1.pkr is there, so 2 is the lowest
        // free number.
        QCOMPARE(CReportFolder::nextFreeName(m_folder), QStringLiteral("report2.pkr"));

        // Every number taken: Copy refuses and overwrites nothing.
        CReportFolder::setNumberLimit(1);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->setCurentToPath(m_folder + "report1.pkr");
        QTest::mouseClick(dlg->m_copyButton, Qt::LeftButton);
        // first() has to be the box of this click, so the check relies on newly set answers also
        // starting a new record of asked boxes.
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QStringLiteral("Can't save report!"));
        QCOMPARE(QDir(m_folder).entryList({"*.pkr"}), QStringList{"report1.pkr"});
    }

    void hostileReportsOpen_data() { pkAddHostileReportRows(); }

    // A report file with an outline or font the toolkit cannot draw, opened
    // by Edit and by Add: refused with "Can't open file!" and left as it
    // is; its sound neighbours open in the designer.
    void hostileReportsOpen()
    {
        QFETCH(QString, damage);
        QFETCH(bool, loads);
        const QByteArray bytes = pkHostileReport(m_fx->data.get(), &m_fx->settings, damage);
        // An empty file would be refused too, and the refusing rows would then pass without
        // testing their damage.
        QVERIFY(!bytes.isEmpty());
        QVERIFY(writeFile(m_folder + "report1.pkr", bytes));
        int designers = 0;
        // Starts at a value no page can have, so a designer that never opened cannot look like one
        // with an empty page.
        int objects = -1;
        // Runs inside the click, while the designer still exists; the object count has to be taken
        // here. It captures locals by reference, so it is good only during this test.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (auto *creator = qobject_cast<CReportCreatorWin *>(dialog)) {
                ++designers;
                objects = creator->m_dlg->m_pageEditor->currentPage->items.size();
                return true;
            }
            return false;
        });
        QScopedPointer<CCustomReportWin> win(newManager());
        CCustomReport *dlg = win->m_dlg;
        // The list reads only the head: the file is listed either way.
        QCOMPARE(names(dlg), QStringList{"Hostile"});
        dlg->setCurentToPath(m_folder + "report1.pkr");
        QVERIFY(dlg->m_editButton->isEnabled());
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        {
            CHangGuard guard(damage + QStringLiteral(" (Edit)"));
            QTest::mouseClick(dlg->m_editButton, Qt::LeftButton);
        }
        QCOMPARE(designers, loads ? 1 : 0);
        QCOMPARE(askedTexts(), loads ? QStringList() : QStringList{"Error: Can't open file!"});
        if (loads)
            QCOMPARE(objects, 2);
        // Holds for both outcomes: neither a refused file nor one that was opened and closed may
        // be rewritten.
        QCOMPARE(readFile(m_folder + "report1.pkr"), bytes);

        // Add takes a copy only of what opens.
        QTemporaryDir outside;
        const QString source = outside.filePath("picked.pkr");
        QVERIFY(writeFile(source, bytes));
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        CUiSeam::setScriptedPaths({{source}});
        {
            CHangGuard guard(damage + QStringLiteral(" (Add)"));
            QTest::mouseClick(dlg->m_addButton, Qt::LeftButton);
        }
        // report1.pkr is taken by the file under test, so an accepted copy gets number 2.
        QCOMPARE(QFile::exists(m_folder + "report2.pkr"), loads);
        QCOMPARE(askedTexts(), loads ? QStringList() : QStringList{"Error: Can't open file!"});
    }

    // Saving the collection cleans its picture folder; the reports stay.
    void reportsSurviveSavingTheCollection()
    {
        QVERIFY(writeFile(m_folder + "report1.pkr", m_good));
        const QString path = QFileInfo(m_fx->dir.path() + "/coll.qvd").absoluteFilePath();
        QVERIFY(saveCollection(*m_fx->data, path));
        // The second save meets the files the first one wrote, so both a new and an existing
        // collection file are covered.
        QVERIFY(saveCollection(*m_fx->data, path));
        QCOMPARE(readFile(m_folder + "report1.pkr"), m_good);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below,
// after the definition.
PK_TEST_MAIN(TestReportManager)
#include "tst_reportmanager.moc"
