// The property grid: showing rows emits nothing, edits reach the rows and
// emit dataChanged(), cancelled dialogs keep the value, odd alignment and
// choice values are shown safely, and a new list frees the old rows.
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include "dialogs/colordialog.h"
#include "dialogs/textdlg.h"
#include "dialogs/textdlgwin.h"
#include "reports/propertieswidget.h"
#include "reports/pwitem.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "testenv.h"

// Fills CPropertiesWidget with the five rows of sampleRows() and counts dataChanged() with a
// QSignalSpy. setList() takes over the rows, so the tests do not delete them and reach them later
// through m_rows and m_table. The row numbers in the tests are positions in that list: 0 text, 1
// colour, 2 font, 3 alignment, 4 choice. The buttons of rows 1 and 2 open dialogs, which a handler
// set through CUiSeam answers in place of a user.
class TestPropertyGrid : public QObject
{
    Q_OBJECT

private:
    // The grids get its address; as a member it outlives them, since they are locals of the tests.
    CAppSettings m_settings;

    // Makes new rows on each call, and whoever calls it must pass them to a grid to have them
    // freed. The type of the second constructor argument selects the constructor, hence the
    // explicit QString and int.
    static QVector<CPWItem *> sampleRows()
    {
        CPWItem *align = new CPWItem("Alignement", int(CPWItem::KindAlign));
        // 0x84 is Qt::AlignHCenter (0x04) with Qt::AlignVCenter (0x80).
        align->m_align = 0x84; // centre combined with a vertical flag
        CPWItem *choice = new CPWItem("Frame", int(CPWItem::KindChoice));
        choice->m_choices = QStringList{"None", "Solid"};
        choice->m_index = 7;   // outside the choices
        return {new CPWItem("Text", QString("Hello")), new CPWItem("Color", QColor(10, 20, 30)),
                new CPWItem("Font", QFont("Liberation Sans", 11)), align, choice};
    }

private slots:
    // Runs after every test and data row, failed ones included. The handler in dialogs() captures
    // locals by reference, so it must not outlive that call.
    void cleanup() { CUiSeam::clear(); }

    void showingEmitsNothing()
    {
        CPropertiesWidget grid(nullptr, &m_settings, nullptr);
        grid.resize(250, 200);
        QCOMPARE(grid.m_table->rowCount(), 0);
        QCOMPARE(grid.m_table->horizontalHeaderItem(0)->text(), QStringLiteral("Property"));
        QCOMPARE(grid.m_table->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
        // The spy is connected before setList(), so that signals caused by filling the table would
        // be counted.
        QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
        grid.setList(sampleRows());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(grid.m_table->rowCount(), 5);
        QCOMPARE(grid.m_table->item(0, 1)->text(), QStringLiteral("Hello"));
        QVERIFY(!(grid.m_table->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(grid.m_rows.at(1)->m_button->text(), QStringLiteral("..."));
        // 0x84 is neither exactly centre nor right: "Left", value kept.
        QCOMPARE(grid.m_rows.at(3)->m_combo->currentText(), QStringLiteral("Left"));
        QCOMPARE(grid.m_rows.at(3)->m_align, 0x84);
        // An index outside the choices shows the first and is kept.
        QCOMPARE(grid.m_rows.at(4)->m_combo->currentIndex(), 0);
        QCOMPARE(grid.m_rows.at(4)->m_index, 7);
        grid.show();
        pkSaveShot(&grid, QStringLiteral("property-grid.png"));
    }

    void editsReachTheRows()
    {
        CPropertiesWidget grid(nullptr, &m_settings, nullptr);
        grid.setList(sampleRows());
        QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
        // setText() raises the table's change signal just as a typed edit does.
        grid.m_table->item(0, 1)->setText(QStringLiteral("World"));
        QCOMPARE(grid.m_rows.at(0)->m_text, QStringLiteral("World"));
        QCOMPARE(changed.count(), 1);
        // The combo starts at index 0 because 0x84 shows as "Left", so 2 and then 1 are real
        // changes; a QComboBox does not report setting the index it already has. The new value
        // replaces the whole m_align, and the vertical flag 0x80 is gone afterwards.
        grid.m_rows.at(3)->m_combo->setCurrentIndex(2);
        QCOMPARE(grid.m_rows.at(3)->m_align, int(Qt::AlignRight));
        grid.m_rows.at(3)->m_combo->setCurrentIndex(1);
        QCOMPARE(grid.m_rows.at(3)->m_align, int(Qt::AlignHCenter));
        grid.m_rows.at(4)->m_combo->setCurrentIndex(1);
        QCOMPARE(grid.m_rows.at(4)->m_index, 1);
        // One text edit, two alignments and one choice.
        QCOMPARE(changed.count(), 4);
    }

    void dialogs_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("accept");
        QTest::newRow("colour cancelled") << 1 << false;
        QTest::newRow("colour accepted") << 1 << true;
        QTest::newRow("font cancelled") << 2 << false;
        QTest::newRow("font accepted") << 2 << true;
    }

    void dialogs()
    {
        QFETCH(int, row);
        QFETCH(bool, accept);
        int colourRuns = 0;
        QString sample;
        // Each branch knows its dialog by type and ends it through the dialog's own accept or
        // cancel path. True reports the dialog as handled; false is for types this test does not
        // know.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (auto *picker = qobject_cast<CColorDialog *>(dialog)) {
                ++colourRuns;
                if (accept) {
                    picker->slotSetColor(QColor(200, 0, 0));
                    picker->slotOk();
                } else {
                    picker->reject();
                }
                return true;
            }
            if (auto *style = qobject_cast<CTextDlgWin *>(dialog)) {
                sample = style->m_dlg->m_text;
                if (accept) {
                    style->m_dlg->SetFont(QFont("Liberation Serif", 20));
                    style->m_dlg->OnOk();
                } else {
                    style->m_dlg->OnCancel();
                }
                return true;
            }
            return false;
        });
        CPropertiesWidget grid(nullptr, &m_settings, nullptr);
        grid.setList(sampleRows());
        CPWItem *item = grid.m_rows.at(row);
        // Copied before the click, because the dialog has come and gone by the time mouseClick()
        // returns.
        const QColor colourBefore = item->m_color;
        const QFont fontBefore = item->m_font;
        QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
        QTest::mouseClick(item->m_button, Qt::LeftButton);
        // One signal is expected for the cancelled rows too, so a listener learns that the dialog
        // ran, not that the value differs.
        QCOMPARE(changed.count(), 1);
        if (row == 1) {
            QCOMPARE(colourRuns, 1);
            QCOMPARE(item->m_color, accept ? QColor(200, 0, 0) : colourBefore);
        } else {
            QCOMPARE(item->m_font.family(), accept ? QStringLiteral("Liberation Serif") : fontBefore.family());
            QCOMPARE(item->m_font.pointSize(), accept ? 20 : 11);
        }
    }

    void newListFreesOldRows()
    {
        CPropertiesWidget grid(nullptr, &m_settings, nullptr);
        const QVector<CPWItem *> first = sampleRows();
        // A QPointer turns null when its object is destroyed, so the rows can be checked without
        // touching freed memory. The raw pointers in "first" dangle after the second setList().
        QList<QPointer<CPWItem>> watched;
        for (CPWItem *row : first)
            watched << row;
        grid.setList(first);
        grid.setList({new CPWItem("Only", QString("one"))});
        // Nothing in this test runs the event loop, so a row freed with deleteLater() would still
        // be alive here.
        for (const QPointer<CPWItem> &row : watched)
            QVERIFY(row.isNull());
        QCOMPARE(grid.m_table->rowCount(), 1);
        grid.clear();
        QCOMPARE(grid.m_table->rowCount(), 0);
        QVERIFY(grid.m_rows.isEmpty());
        // A cleared grid does not react to its table any more.
        QSignalSpy changed(&grid, &CPropertiesWidget::dataChanged);
        // This table row has no CPWItem behind it, so a grid that still listened would look up a
        // row that m_rows does not hold.
        grid.m_table->setRowCount(1);
        grid.m_table->setItem(0, 1, new QTableWidgetItem("x"));
        QCOMPARE(changed.count(), 0);
    }
};

PK_TEST_MAIN(TestPropertyGrid)
#include "tst_propertygrid.moc"
