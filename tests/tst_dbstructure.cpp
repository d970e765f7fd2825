// The collection structure dialog "Database Settings": what it opens with,
// what "Finish" writes (and what a refused name leaves alone), the field
// titles, the icon choices, Cancel, and the dialog reached from the main
// window.
#include "testenv.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QAction>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

#include "collection/storage.h"
#include "collections/dbstructuredlg.h"
#include "collections/dbstructuredlgwin.h"
#include "collections/newfiledlg.h"
#include "collectionfiles.h"
#include "entryformfixture.h"
#include "itemcommandsfixture.h"
#include "screenshot.h"
#include "settings/appsettings.h"

namespace {
// The enumerators of this fixture, such as E::FUnplaced, serve as indexes into doc.fields.
typedef CEntryFormFixture E;

}

// Opens the dialog on a small built collection and compares what its widgets show and what it
// writes back. A test first puts the values it needs into f->data or f->settings, then calls
// open(), works the widgets through d, and reads the document again after OnOk() or a button
// click. The two tests at the end use a main window of their own and leave win and d null. Results
// follow one rule: m_result is -1 until a finish succeeds, then 0.
class TestDBStructure : public QObject
{
    Q_OBJECT

private:
    // Owned here: made in init() and deleted in cleanup(), so no change to the collection passes
    // from one test or data row to the next.
    E *f = nullptr;
    CDBStructureDlgWin *win = nullptr;
    // Borrowed from win and valid only as long as win lives; never deleted by itself.
    CDBStructureDlg *d = nullptr;

    // Uses show() and not exec(), so control comes straight back and the test can work the widgets
    // itself.
    void open()
    {
        win = new CDBStructureDlgWin(f->data, f->settings, nullptr);
        d = win->m_content;
        win->show();
    }

private slots:
    // Qt Test runs this before each test function and again before each row of a data-driven one.
    void init()
    {
        f = new E;
        f->buildAllTypes();
        f->data->doc.title = QStringLiteral("Books");
        f->data->fileName = QStringLiteral("books.qvd");
        f->data->folder = f->dir.path() + QLatin1Char('/');
        QImage icon(120, 120, QImage::Format_ARGB32);
        icon.fill(Qt::darkGreen);
        // This picture is the single entry that the icon list starts with; the counts of 1 and 2
        // in the icon tests build on it.
        f->data->doc.icon = icon;
        CInfoDlgWin::setScriptedAnswers({});
    }
    // Qt Test calls this after a failed test too, so it can't rely on how far the test came. A
    // test that never called open() leaves win null, and deleting a null pointer does nothing.
    void cleanup()
    {
        // The window goes first, because it was built on the data and settings that the fixture
        // holds.
        delete win;
        win = nullptr;
        d = nullptr;
        delete f;
        f = nullptr;
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    void opensWithTheCollection()
    {
        f->data->doc.previewImages = 3;
        f->data->doc.previewQuality = 1;
        open();
        QCOMPARE(win->windowTitle(), QStringLiteral("Database Settings"));
        QCOMPARE(win->size(), QSize(700, 600));
        QCOMPARE(d->m_titleEdit->text(), QStringLiteral("Books"));
        // The entry's index is the number of pictures less one: 3 stored pictures select index 2.
        // The stored quality 1 likewise selects index 0.
        QCOMPARE(d->m_previewCountCombo->currentIndex(), 2);
        QCOMPARE(d->m_previewQualityCombo->currentIndex(), 0);
        QCOMPARE(d->m_previewQualityCombo->itemData(2).toSize(), QSize(512, 512));
        QCOMPARE(d->m_maxImageSizeCombo->count(), 9);
        QCOMPARE(d->m_maxImageSizeCombo->itemText(0), QStringLiteral("4096x4096"));
        QCOMPARE(d->m_iconList->count(), 1);
        QCOMPARE(d->m_iconList->currentRow(), 0);
        QCOMPARE(d->m_cancelButton->pos(), QPoint(215, 570));
        QCOMPARE(d->m_nextButton->pos(), QPoint(400, 570));
        // Step one offers only Next; Finish and Back appear with the second page.
        QVERIFY(d->m_nextButton->isVisible());
        QVERIFY(!d->m_finishButton->isVisible());
        QVERIFY(!d->m_backButton->isVisible());
        pkSaveShot(win, QStringLiteral("dbstructure-step1.png"));
        d->m_nextButton->click();
        QVERIFY(d->m_stepTwoPage->isVisible());
        QVERIFY(d->m_finishButton->isVisible() && d->m_backButton->isVisible());
        pkSaveShot(win, QStringLiteral("dbstructure-step2.png"));
        d->m_backButton->click();
        QVERIFY(d->m_stepOnePage->isVisible() && d->m_nextButton->isVisible());
        // Looking adds no key to the collection.
        QVERIFY(!f->data->doc.properties.contains(QStringLiteral("rew_author_name")));
        // contains() leaves the map as it is, whereas reading through operator[] would insert the
        // missing key and spoil the check.
        QVERIFY(!f->data->doc.properties.contains(QStringLiteral("localized")));
    }

    // The sizes are not in order of their index: 4096 stands at 0, 1024 at 4 and 3072 at the end,
    // at 8.
    void maxImageSize_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("unset") << QSize(-1, -1) << 0;
        QTest::newRow("1024") << QSize(1024, 1024) << 4;
        QTest::newRow("3072") << QSize(3072, 3072) << 8;
        // Only an exact match counts. 1000 does not go to the nearby 1024 but to the first entry,
        // just as an unset size does.
        QTest::newRow("unknown") << QSize(1000, 1000) << 0;
        QTest::newRow("not square") << QSize(640, 480) << 0;
    }
    // Finish writes the size of the selected entry, whatever was stored. A collection with
    // 1000x1000 therefore opens at index 0 and leaves with the first size of maxImageSides().
    void maxImageSize()
    {
        QFETCH(QSize, stored);
        QFETCH(int, index);
        f->data->doc.maxPictureSize = stored;
        open();
        QCOMPARE(d->m_maxImageSizeCombo->currentIndex(), index);
        // Calling the slot directly saves the step to the second page, where the Finish button
        // shows.
        d->OnOk();
        QCOMPARE(d->m_result, 0);
        const int side = CDBStructureDlg::maxImageSides().at(index);
        QCOMPARE(f->data->doc.maxPictureSize, QSize(side, side));
        // The size has to reach the storage settings as well as the document; checking one alone
        // would miss a half-done update.
        QCOMPARE(f->storage->settings.maxPictureSize, QSize(side, side));
    }

    // A name of spaces only is refused before anything is written.
    void blankNameKeepsTheDialogOpen()
    {
        open();
        // Taken before any widget is touched and compared as a whole, so a stray write to some
        // other part of the collection shows up too.
        const QByteArray before = savedBytes(f->data);
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        d->m_titleEdit->setText(QStringLiteral("   "));
        // Values on both pages are changed, so that a write made ahead of the name check would
        // alter the saved bytes.
        d->m_authorOrderCheck->setChecked(true);
        d->m_maxImageSizeCombo->setCurrentIndex(3);
        d->m_nextButton->click();
        d->m_fieldTable->item(0, 1)->setText(QStringLiteral("Changed"));
        d->m_finishButton->click();
        QCOMPARE(askedTexts(), QStringList({"Error: Wrong collection name!"}));
        QCOMPARE(d->m_result, -1);
        QVERIFY(win->isVisible());
        // The box is ticked, yet the flag stays false: it tells of a finished change, not of the
        // state of the widget.
        QVERIFY(!d->m_authorOrderChanged);
        QCOMPARE(savedBytes(f->data), before);
        // A good name then finishes.
        d->m_titleEdit->setText(QStringLiteral("  My  books "));
        d->m_finishButton->click();
        QCOMPARE(d->m_result, 0);
        QVERIFY(!win->isVisible());
        // The name is stored with its spaces. They matter only for the check on a blank name,
        // unlike field titles, which are simplified.
        QCOMPARE(f->data->doc.title, QStringLiteral("  My  books "));
        // The edits made before the refusal are still in the widgets and are written now: index 3
        // stands for 800.
        QCOMPARE(f->data->doc.maxPictureSize, QSize(800, 800));
        QCOMPARE(f->data->doc.fields.at(0).title, QStringLiteral("Changed"));
    }

    // The changed flag compares the stored text with the written one, not the box before and
    // after. A missing or empty value thus counts as changed even if the box is left alone,
    // because "false" is written in its place.
    void authorOrder_data()
    {
        QTest::addColumn<QString>("stored"); // "absent" for no key
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("changed");
        QTest::newRow("absent, unchecked") << "absent" << false << "false" << true;
        QTest::newRow("absent, checked") << "absent" << true << "true" << true;
        QTest::newRow("empty, unchecked") << "" << false << "false" << true;
        QTest::newRow("true, kept") << "true" << true << "true" << false;
        QTest::newRow("true, unchecked") << "true" << false << "false" << true;
        QTest::newRow("false, kept") << "false" << false << "false" << false;
        QTest::newRow("false, checked") << "false" << true << "true" << true;
    }
    void authorOrder()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        QFETCH(QString, written);
        QFETCH(bool, changed);
        // The marker keeps a missing key apart from a key with an empty value, which has its own
        // row.
        if (stored != QLatin1String("absent"))
            f->data->doc.properties[QStringLiteral("rew_author_name")] = stored;
        open();
        // Only the exact text "true" ticks the box; absent, empty and "false" all leave it clear.
        QCOMPARE(d->m_authorOrderCheck->isChecked(), stored == QLatin1String("true"));
        d->m_authorOrderCheck->setChecked(checked);
        d->OnOk();
        QCOMPARE(f->data->doc.properties.value(QStringLiteral("rew_author_name")), written);
        QCOMPARE(d->m_authorOrderChanged, changed);
    }

    // The box shows when the language is neither empty nor English and the collection is not yet
    // marked "true". A stored "false" counts the same as no key.
    void localizeBox_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("localized"); // "absent" for no key
        QTest::addColumn<bool>("shown");
        QTest::newRow("English") << "English" << "absent" << false;
        QTest::newRow("no language") << "" << "absent" << false;
        QTest::newRow("German") << "German" << "absent" << true;
        QTest::newRow("German, not yet") << "German" << "false" << true;
        QTest::newRow("German, localized") << "German" << "true" << false;
    }
    void localizeBox()
    {
        QFETCH(QString, language);
        QFETCH(QString, localized);
        QFETCH(bool, shown);
        f->settings->language = language;
        if (localized != QLatin1String("absent"))
            f->data->doc.properties[QStringLiteral("localized")] = localized;
        open();
        QCOMPARE(d->m_localizeCheck->isVisible(), shown);
        if (!shown)
            return;
        // Ticking the box makes step one the last step, so Finish takes the place of Next;
        // clearing it brings Next back.
        d->m_localizeCheck->setChecked(true);
        QVERIFY(d->m_finishButton->isVisible());
        QVERIFY(!d->m_nextButton->isVisible());
        d->m_localizeCheck->setChecked(false);
        QVERIFY(!d->m_finishButton->isVisible());
        QVERIFY(d->m_nextButton->isVisible());
    }

    // Rows follow the stored order and leave out fields on no page; a cell
    // is simplified and cut, and a blank cell keeps the old title.
    void fieldTitles()
    {
        open();
        QStringList listed;
        for (const CDataFile::sdtype &field : f->data->doc.fields) {
            // Page 0 means that the field is placed nowhere. Such a field gets no row, so a row
            // number may differ from the field's index.
            if (field.page != 0)
                listed << field.fieldId;
        }
        // Makes sure that the fixture has a field to leave out; otherwise the comparison of rows
        // would prove nothing about the filter.
        QVERIFY(listed.size() < f->data->doc.fields.size());
        QCOMPARE(d->m_fieldTable->rowCount(), listed.size());
        QStringList rows;
        for (int row = 0; row < d->m_fieldTable->rowCount(); ++row)
            rows << d->m_fieldTable->item(row, 0)->text();
        QCOMPARE(rows, listed);
        QCOMPARE(d->m_fieldTable->item(0, 2)->text(),
                 CDataFile::dtypeName(f->data->doc.fields.at(0).type));
        QVERIFY(!(d->m_fieldTable->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(d->m_fieldTable->item(0, 1)->flags() & Qt::ItemIsEditable);

        // Looked up by ID because rows 1 and 2 need not be fields 1 and 2 once an unplaced field
        // is skipped.
        const int second = f->data->indexByFieldID(listed.at(1));
        const int third = f->data->indexByFieldID(listed.at(2));
        const QString oldThird = f->data->doc.fields.at(third).title;
        const int unplaced = E::FUnplaced;
        const QString oldUnplaced = f->data->doc.fields.at(unplaced).title;
        // Three cases in three rows: the outer blanks go and the inner run becomes one space, 200
        // characters are cut to 128, and a cell that is empty after simplifying leaves the title
        // alone.
        d->m_fieldTable->item(0, 1)->setText(QStringLiteral("  New \t title  "));
        d->m_fieldTable->item(1, 1)->setText(QString(200, QLatin1Char('x')));
        d->m_fieldTable->item(2, 1)->setText(QStringLiteral("   "));
        d->OnOk();
        QCOMPARE(f->data->doc.fields.at(0).title, QStringLiteral("New title"));
        QCOMPARE(f->data->doc.fields.at(second).title, QString(128, QLatin1Char('x')));
        QCOMPARE(f->data->doc.fields.at(third).title, oldThird);
        QCOMPARE(f->data->doc.fields.at(unplaced).title, oldUnplaced);
    }

    // "Show All" with the shipped pictures: the own icon, then Custom 2..17.
    void showAll()
    {
        open();
        // click() does nothing on a disabled button, so the state is set here whatever the dialog
        // chose.
        d->m_customIconButton->setEnabled(true);
        CUiSeam::setScriptedPaths({{QStringLiteral(PK_RESOURCES_DIR) + "/pkdata/images/ctbook03.png"}});
        d->m_customIconButton->click();
        QCOMPARE(d->m_iconList->count(), 2);
        d->m_showAllButton->click();
        // The list is filled anew and not added to: the own icon and 16 shipped ones make 17, with
        // no extra row for the picture picked before. The label is the row plus one, so row 16
        // reads "Custom 17".
        QCOMPARE(d->m_iconList->count(), 17);
        QCOMPARE(d->m_iconList->item(0)->text(), QString());
        QCOMPARE(d->m_iconList->item(1)->text(), QStringLiteral("Custom 2"));
        QCOMPARE(d->m_iconList->item(16)->text(), QStringLiteral("Custom 17"));
        QCOMPARE(d->m_iconList->currentRow(), 0);
        QVERIFY(!d->m_showAllButton->isEnabled());
        pkSaveShot(win, QStringLiteral("dbstructure-showall.png"));
        // The stock icons carry the mask's outline.
        const QImage mask = QImage(f->settings->imagesFolder + "aimg.png").convertToFormat(QImage::Format_ARGB32);
        const QImage stock = d->m_iconList->item(5)->icon().pixmap(96, 96).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(stock.size(), QSize(96, 96));
        // Comparing the same pixel in both pictures works only because the icon is fetched at 96 x
        // 96, the size of the mask.
        QCOMPARE(qAlpha(stock.pixel(0, 0)), qAlpha(mask.pixel(0, 0)));
        QCOMPARE(qAlpha(stock.pixel(48, 48)), qAlpha(mask.pixel(48, 48)));
    }

    // A non-square picture becomes a masked 96 x 96 icon that "Finish" applies.
    void customIcon()
    {
        open();
        const QString path = f->dir.path() + QStringLiteral("/wide.png");
        // RGB32 has no transparency, so any alpha found in the result must come from the mask.
        QImage wide(300, 60, QImage::Format_RGB32);
        wide.fill(QColor(200, 30, 40));
        QVERIFY(wide.save(path));
        // Each inner list answers one file request, in order: the first call gets the short path,
        // the second the real picture.
        CUiSeam::setScriptedPaths({{QStringLiteral("a.p")}, {path}});
        d->OnCustomIcon(); // too short a path: nothing
        QCOMPARE(d->m_iconList->count(), 1);
        d->OnCustomIcon();
        QCOMPARE(d->m_iconList->count(), 2);
        // The new icon is also selected, which is why Finish applies it with no further click.
        QCOMPARE(d->m_iconList->currentRow(), 1);
        d->OnOk();
        const QImage icon = f->data->doc.icon.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(96, 96));
        const QImage mask = QImage(f->settings->imagesFolder + "aimg.png").convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(mask.size(), QSize(96, 96));
        for (const QPoint &p : {QPoint(0, 0), QPoint(48, 48), QPoint(95, 50)})
            QCOMPARE(qAlpha(icon.pixel(p)), qAlpha(mask.pixel(p)));
        // Alpha alone would also match for an empty picture; the red value shows that the chosen
        // colour came through.
        QCOMPARE(qRed(icon.pixel(48, 48)), 200);
    }

    // Cancel, the close button and Escape leave result -1 and the collection
    // as it was.
    void cancelAndClose_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Cancel") << 0;
        QTest::newRow("close button") << 1;
        QTest::newRow("Escape, then close") << 2;
    }
    void cancelAndClose()
    {
        QFETCH(int, how);
        // Taken before open(), so a change made by merely opening the dialog would be noticed as
        // well.
        const QByteArray before = savedBytes(f->data);
        open();
        d->m_titleEdit->setText(QStringLiteral("Other"));
        d->m_authorOrderCheck->setChecked(true);
        d->m_fieldTable->item(0, 1)->setText(QStringLiteral("Other"));
        if (how == 0) {
            d->m_cancelButton->click();
        } else {
            if (how == 2) {
                // Escape must leave the window open; the close() below then ends it.
                QTest::keyClick(win, Qt::Key_Escape);
                QVERIFY(win->isVisible());
            }
            win->close();
        }
        QVERIFY(!win->isVisible());
        QCOMPARE(d->m_result, -1);
        QCOMPARE(savedBytes(f->data), before);
    }

    // Tools > "DB Settings": a new name and two preview pictures reach the
    // title bar and the table's picture column.
    void mainWindow()
    {
        CItemCommandsFixture m;
        m.setUp();
        m.writeAndOpen(3);
        m.window->show();
        QCOMPARE(m.table()->iconSize().width(), 78);
        // The handler gets each dialog about to run. It returns true for the one it has dealt with
        // and false for others, and it acts inside trigger(), so the results can be read right
        // after that call.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CDBStructureDlgWin *window = qobject_cast<CDBStructureDlgWin *>(dialog);
            if (!window)
                return false;
            window->m_content->m_titleEdit->setText(QStringLiteral("New name"));
            window->m_content->m_previewCountCombo->setCurrentIndex(1);
            window->m_content->m_finishButton->click();
            return true;
        });
        m.c()->m_actDbSettings->trigger();
        // The handler refers to local variables of this test and must not outlive them.
        CUiSeam::setDialogHandler(nullptr);
        QCOMPARE(m.data()->doc.title, QStringLiteral("New name"));
        QCOMPARE(int(m.data()->doc.previewImages), 2);
        QVERIFY(m.c()->m_localRes->modified);
        m.c()->repaint();
        QVERIFY2(m.window->windowTitle().contains(QStringLiteral(" - New name")),
                 qPrintable(m.window->windowTitle()));
        // The column grows by 80 pixels, from 78 to 158.
        QCOMPARE(m.table()->iconSize().width(), 158);

        // A cancelled run changes nothing.
        m.c()->m_localRes->modified = false;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CDBStructureDlgWin *window = qobject_cast<CDBStructureDlgWin *>(dialog);
            if (!window)
                return false;
            window->m_content->m_titleEdit->setText(QStringLiteral("Dropped"));
            window->m_content->m_cancelButton->click();
            return true;
        });
        m.c()->m_actDbSettings->trigger();
        CUiSeam::setDialogHandler(nullptr);
        QCOMPARE(m.data()->doc.title, QStringLiteral("New name"));
        // The flag was cleared after the first run had set it, so a true value here could only
        // come from the cancelled dialog.
        QVERIFY(!m.c()->m_localRes->modified);
        m.tearDown();
    }

    // A collection of an older format opens with its stored preview settings
    // applied and no dialog.
    void oldFormatOpensWithoutTheDialog()
    {
        CItemCommandsFixture m;
        m.setUp();
        // The folder must exist before the script writes its output there.
        QVERIFY(QDir().mkpath(QFileInfo(m.file()).path()));
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral(PK_TESTS_SOURCE_DIR) + "/fixtures/gen_qvd.py", "--version",
                      "533", "--variant", "full", "--out", m.file()});
        QVERIFY2(python.waitForFinished(pkWorkCeilingMs()) && python.exitCode() == 0, "python3 is needed");
        int dialogs = 0;
        // Counts and closes the dialog if it does come up, so that a wrong opening ends in a
        // failed count and not in a window waiting for input.
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            if (qobject_cast<CDBStructureDlgWin *>(dialog)) {
                ++dialogs;
                dialog->close();
                return true;
            }
            return false;
        });
        m.open();
        CUiSeam::setDialogHandler(nullptr);
        QCOMPARE(dialogs, 0);
        QVERIFY(m.data()->oldVersion);
        // The preview count is kept in two places, the main window's own settings and those of the
        // storage; both must take the value from the file.
        QCOMPARE(m.c()->m_storageSettings->previewPictures, int(m.data()->doc.previewImages));
        QCOMPARE(m.c()->m_storage->settings.previewPictures, 2);
        m.tearDown();
    }
};

// The .moc file included below holds the meta-object code of the class. It is needed because a
// Q_OBJECT class is declared in a .cpp file.
PK_TEST_MAIN(TestDBStructure)
#include "tst_dbstructure.moc"
