// The controller's report wizard route: the wizard, then the report manager
// on the new report with the designer already open and the item table's rows
// as the records in the order shown; a cancelled wizard and a row whose item
// is gone show no manager. Runs on the main window with a collection opened
// through the open command; the windows are taken over through the seam.
#include "testenv.h"
#include "itemcommandsfixture.h"

#include <QDir>
#include <QListWidget>

#include <algorithm>

#include "report/reportpe.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "reports/wclcontainer.h"
#include "reports/wclcontainerwidget.h"
#include "reports/wclitem.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"

namespace {
// Titles out of alphabetical order, so that sorting moves the rows.
const QStringList kTitles = {"Kappa", "Alpha", "Juliet", "Delta", "India",
                             "Bravo", "Hotel", "Echo", "Golf", "Charlie"};
}

class TestWizardRoute : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // What the taken-over windows saw, in order.
    QStringList m_windows;
    QList<int> m_records;
    QString m_managerCurrent;
    QString m_designerFile;
    bool m_managerShownBeforeDesigner = false;
    bool m_busyInside = false;
    bool m_cancelWizard = false;

    // The companion folder (a collection saved by the program has it).
    QString folder() const { return f.path(QStringLiteral("Veruz/Veruz/")); }

    void takeOverWindows()
    {
        CUiSeam::setDialogHandler([this](QDialog *dialog) {
            m_busyInside = f.c()->m_busy;
            if (auto *wizard = qobject_cast<CWizardContentListWin *>(dialog)) {
                m_windows << QStringLiteral("wizard");
                CWizardContentList *w = wizard->m_dlg;
                if (m_cancelWizard) {
                    w->OnExit();
                    return true;
                }
                for (const CWCLItem *chip : w->m_available->m_area->wclItems()) {
                    if (chip->m_text == QLatin1String("title") || chip->m_text == QLatin1String("id"))
                        w->m_fieldOrder->m_area->appendChip(chip->m_fieldIndex, chip->m_text, chip->m_type);
                }
                w->OnOk();
                return true;
            }
            if (auto *designer = qobject_cast<CReportCreatorWin *>(dialog)) {
                m_windows << QStringLiteral("designer");
                m_designerFile = designer->m_dlg->m_pageEditor->fileName;
                QWidget *manager = designer->parentWidget() ? designer->parentWidget()->window() : nullptr;
                m_managerShownBeforeDesigner = manager && manager->isVisible();
                return true;
            }
            if (auto *manager = qobject_cast<CCustomReportWin *>(dialog)) {
                m_windows << QStringLiteral("manager");
                m_records = manager->m_dlg->m_records;
                const int row = manager->m_dlg->m_list->currentRow();
                m_managerCurrent = row >= 0 && row < manager->m_dlg->m_reports.size()
                                       ? manager->m_dlg->m_reports.at(row).path
                                       : QString();
                return true;
            }
            return false;
        });
    }

    QStringList reportFiles() const
    {
        return QDir(folder()).entryList({QStringLiteral("*.pkr")}, QDir::Files, QDir::Name);
    }

private slots:
    void init()
    {
        f.setUp();
        f.writeAndOpen(10, [](CDataFile *data) {
            for (int i = 0; i < data->doc.items.size(); ++i) {
                *data->doc.items[i]->values[CItemCommandsFixture::FTitle].text() = kTitles.at(i);
                *data->doc.items[i]->values[CItemCommandsFixture::FId].text() = QStringLiteral("ID-%1").arg(i);
            }
        });
        f.sortByTitle();
        QVERIFY(QDir().mkpath(folder()));
        m_windows.clear();
        m_records.clear();
        m_cancelWizard = false;
        takeOverWindows();
    }
    void cleanup() { f.tearDown(); }

    void checklistOpensManagerAndDesigner()
    {
        QCOMPARE(f.titleAt(0), QString("Alpha"));
        f.c()->slotOnContentList(0);
        QCOMPARE(CItemCommandsFixture::askedTexts(), QStringList());
        QCOMPARE(m_windows, QStringList({"wizard", "designer", "manager"}));
        const QString saved = folder() + QStringLiteral("wizard_report1.pkr");
        QVERIFY(QFileInfo(saved).isFile());
        QCOMPARE(QFileInfo(m_managerCurrent).canonicalFilePath(), QFileInfo(saved).canonicalFilePath());
        QCOMPARE(m_designerFile, QString("wizard_report1.pkr"));
        QVERIFY(m_managerShownBeforeDesigner);

        // The records follow the table: positions of the items by title.
        QList<int> byTitle;
        for (int i = 0; i < kTitles.size(); ++i)
            byTitle << i;
        std::sort(byTitle.begin(), byTitle.end(),
                  [](int a, int b) { return kTitles.at(a) < kTitles.at(b); });
        QCOMPARE(m_records, byTitle);
        QList<int> fromTable;
        for (int row = 0; row < f.table()->rowCount(); ++row)
            fromTable << f.c()->rowItemPosition(row);
        QCOMPARE(m_records, fromTable);

        // Auto-save waits while the route runs and runs again afterwards.
        QVERIFY(m_busyInside);
        QVERIFY(!f.c()->m_busy);
        QCOMPARE(CItemCommandsFixture::askedTexts(), QStringList());
    }

    void cardsRoute()
    {
        f.c()->slotOnContentList(1);
        QCOMPARE(m_windows, QStringList({"wizard", "designer", "manager"}));
        QCOMPARE(m_records.size(), 10);
        QCOMPARE(reportFiles(), QStringList({"wizard_report1.pkr"}));
    }

    void cancelledWizardShowsNoManager()
    {
        m_cancelWizard = true;
        f.c()->slotOnContentList(0);
        QCOMPARE(m_windows, QStringList({"wizard"}));
        QCOMPARE(reportFiles(), QStringList());
        QVERIFY(!f.c()->m_busy);
    }

    void rowWithoutItemStopsSilently()
    {
        // The third row's line number no longer names an item.
        f.data()->doc.items.at(f.c()->rowItemPosition(2))->lineNo = 999999;
        f.c()->slotOnContentList(0);
        QCOMPARE(m_windows, QStringList({"wizard"}));
        QCOMPARE(CItemCommandsFixture::askedTexts(), QStringList());
        // The report stays and the manager lists it next time.
        QCOMPARE(reportFiles(), QStringList({"wizard_report1.pkr"}));
        CCustomReportWin manager(f.data(), f.c()->m_settings, nullptr);
        bool listed = false;
        for (const CCustomReport::sDBFile &entry : manager.m_dlg->m_reports)
            listed = listed || entry.path.endsWith(QLatin1String("wizard_report1.pkr"));
        QVERIFY(listed);
        QVERIFY(!f.c()->m_busy);
    }
};

PK_TEST_MAIN(TestWizardRoute)
#include "tst_wizardroute.moc"
