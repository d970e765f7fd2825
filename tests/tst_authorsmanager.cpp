// The Authors Manager: the persons list and its order, the form and what
// Apply writes (packed dates, gender, country, photos, the photo list's row
// commands), Add and Delete, bad input, and the run from the main window with
// auto-save held back.
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "collection/storage.h"
#include "collectionfiles.h"
#include "itemcommandsfixture.h"
#include "persons/personsdlg.h"
#include "persons/personsdlgwin.h"
#include "widgets/elistwidget.h"
#include "pictures/imagemanager.h"
#include "screenshot.h"
#include "testenv.h"
#include "windowtakeover.h"
#include "widgets/dateedit.h"

typedef CInfoDlgWin::sAnswer Answer;

namespace {
CDataFile::sPersonInfo person(const QString &first, const QString &last)
{
    CDataFile::sPersonInfo p;
    p.firstName = first;
    p.lastName = last;
    return p;
}

// Includes row 0, the empty row that stands for no person, so a collection with three persons
// gives four texts and person n of the document sits at row n + 1.
QStringList rows(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// The names go in unsorted, and one starts with a small letter. A case-sensitive order would put
// "Zola" before "van Gogh", so the expected lists below hold only for an order that ignores case.
void addPersons(CDataFile *data)
{
    data->doc.persons << person("Emile", "Zola") << person("Vincent", "van Gogh")
                      << person("Jane", "Austen");
}
}

// Each test starts from a freshly written and opened collection with three persons. It usually
// puts a manager window on the fixture's document, drives the dialog's widgets as a user would,
// and then reads the result back from the document. The tests share only the fixture, which is set
// up and torn down around each of them, and questions are answered from a script set before the
// click that raises them.
class TestAuthorsManager : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // Searches by name because tests call it before a manager exists, when the sorted position
    // can't be relied on. The result refers into the document's own list, so writing to it changes
    // the collection. With no match it falls back to the first person, so the list must not be
    // empty.
    CDataFile::sPersonInfo &austen()
    {
        for (CDataFile::sPersonInfo &p : f.data()->doc.persons) {
            if (p.lastName == "Austen")
                return p;
        }
        return f.data()->doc.persons[0];
    }

    // The caller owns the window. The tests hold it in a QScopedPointer, so it is gone before
    // cleanup() tears down the fixture whose data it uses.
    CPersonsDlgWin *newManager()
    {
        return new CPersonsDlgWin(f.c(), f.c()->m_storage, f.c()->m_settings, f.data());
    }

private slots:
    void init()
    {
        f.setUp();
        f.writeAndOpen(2, addPersons);
        // Start unmodified, so that a set flag later in a test comes from the manager and not from
        // the setup.
        f.data()->local.modified = false;
    }
    void cleanup() { f.tearDown(); }

    void listOrderAndEmptyForm()
    {
        QScopedPointer<CPersonsDlgWin> win(newManager());
        CPersonsDlg *dlg = win->m_dlg;
        QCOMPARE(rows(dlg->personList),
                 QStringList({"", "Austen, Jane", "van Gogh, Vincent", "Zola, Emile"}));
        // Zola was added first, so the document's own list is in order by now and not just the
        // widget's rows. The next check holds that this ordering doesn't count as a change.
        QCOMPARE(f.data()->doc.persons.first().lastName, QString("Austen"));
        QVERIFY(!f.data()->local.modified);
        QVERIFY(!dlg->applyButton->isEnabled());
        QVERIFY(!dlg->deleteButton->isEnabled());
        dlg->personList->setCurrentRow(2);
        QCOMPARE(dlg->lastNameEdit->text(), QString("van Gogh"));
        QVERIFY(dlg->applyButton->isEnabled());
        // Going back to the empty row must clear the form and disable Apply again, since there is
        // no person to write to.
        dlg->personList->setCurrentRow(0);
        QVERIFY(dlg->lastNameEdit->text().isEmpty());
        QVERIFY(!dlg->applyButton->isEnabled());
        win->resize(800, 600);
        pkSaveShot(win.data(), "authorsmanager.png");
    }

    // The packed value is year * 65536 + month * 256 + day, with 0 for an unknown part. For
    // 1850-03-04 that is 121241600 + 768 + 4 = 121242372.
    void packedDates_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("packed");
        QTest::newRow("year only") << 1850 << 0 << 0 << 121241600;
        QTest::newRow("full date") << 1850 << 3 << 4 << 121241600 + 3 * 256 + 4;
        QTest::newRow("nothing") << 0 << 0 << 0 << 0;
        // Gives -327680 + 772 = -326908. Dividing that by 65536 with truncation would yield year
        // -4, so unpacking has to round the year down to get -5 and leave 3 and 4 as the rest.
        QTest::newRow("negative year") << -5 << 3 << 4 << -5 * 65536 + 3 * 256 + 4;
    }

    // Checks both directions against the same row, so packing and unpacking can't drift apart
    // together unnoticed.
    void packedDates()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, packed);
        QCOMPARE(CPersonsDlg::packDate(year, month, day), packed);
        int y = 0, m = 0, d = 0;
        CPersonsDlg::unpackDate(packed, &y, &m, &d);
        QCOMPARE(y, year);
        QCOMPARE(m, month);
        QCOMPARE(d, day);
    }

    // The form's year-only date goes into the person as 1850 * 65536.
    void applyWritesTheForm()
    {
        // A gender the combo has no entry for: the form shows "-" at index 0, and Apply then
        // writes -1 instead of keeping the 5.
        austen().gender = 5;
        QScopedPointer<CPersonsDlgWin> win(newManager());
        CPersonsDlg *dlg = win->m_dlg;
        dlg->personList->setCurrentRow(1);
        QCOMPARE(dlg->genderCombo->currentIndex(), 0);
        QCOMPARE(dlg->genderCombo->currentText(), QString("-"));
        dlg->bornEdit->setDate(1850, 0, 0);
        dlg->lastNameEdit->setText("Austin");
        dlg->countryCombo->setEditText("france");
        dlg->applyButton->click();
        // Still index 0 after the rename, because "Austin" sorts before the other two names as
        // well.
        const CDataFile::sPersonInfo &p = f.data()->doc.persons.at(0);
        QCOMPARE(p.born, 121241600);
        QCOMPARE(p.died, 0);
        QCOMPARE(p.gender, -1);
        QCOMPARE(p.lastName, QString("Austin"));
        QCOMPARE(p.country, QString("france"));
        QCOMPARE(dlg->personList->item(1)->text(), QString("Austin, Jane"));
        QVERIFY(f.data()->local.modified);

        // The typed country is offered after the next row change, apart
        // from "France" and after every capitalised name.
        dlg->personList->setCurrentRow(2);
        // Leaving the row and coming back fills the form again from the person, so the checks
        // below read stored values and not what was typed.
        dlg->personList->setCurrentRow(1);
        const int lower = dlg->countryCombo->findText("france", Qt::MatchExactly | Qt::MatchCaseSensitive);
        const int upper = dlg->countryCombo->findText("France", Qt::MatchExactly | Qt::MatchCaseSensitive);
        QVERIFY(lower >= 0 && upper >= 0 && lower != upper);
        QCOMPARE(lower, dlg->countryCombo->count() - 1);
        QCOMPARE(dlg->countryCombo->count(), 258);
        QCOMPARE(dlg->countryCombo->currentText(), QString("france"));
        QCOMPARE(dlg->bornEdit->date().year(), 1850);
        // A QDate can't hold a year alone, so these two flags are what tells "1850" from a full
        // date.
        QVERIFY(dlg->bornEdit->monthUnknown && dlg->bornEdit->dayUnknown);
    }

    void addAndDelete()
    {
        QScopedPointer<CPersonsDlgWin> win(newManager());
        CPersonsDlg *dlg = win->m_dlg;
        dlg->firstNameEdit->setText("Anne");
        dlg->lastNameEdit->setText("brontë");
        dlg->addButton->click();
        QCOMPARE(rows(dlg->personList), QStringList({"", "Austen, Jane", "brontë, Anne",
                                                     "van Gogh, Vincent", "Zola, Emile"}));
        // The new person is selected at its sorted place, row 2, which is what lets the delete
        // below act on it without choosing a row first.
        QCOMPARE(dlg->personList->currentRow(), 2);
        QVERIFY(dlg->deleteButton->isEnabled());
        QCOMPARE(f.data()->doc.persons.size(), 4);

        // "No" changes nothing.
        f.data()->local.modified = false;
        // Answer -1 stands for "No" here and 0 for the confirming button.
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        dlg->deleteButton->click();
        QCOMPARE(f.data()->doc.persons.size(), 4);
        QVERIFY(!f.data()->local.modified);
        QCOMPARE(CInfoDlgWin::askedBoxes().last().text,
                 QString("Are You sure?\r\nDo You want to DELETE selected person?"));

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        dlg->deleteButton->click();
        QCOMPARE(rows(dlg->personList),
                 QStringList({"", "Austen, Jane", "van Gogh, Vincent", "Zola, Emile"}));
        QVERIFY(f.data()->local.modified);
        // No person is selected after the delete, so a second click can't remove another one.
        QVERIFY(!dlg->deleteButton->isEnabled());
    }

    // Three photos whose files are missing: shown, no fourth one, kept on
    // Apply; a reference with id 0 is dropped.
    void missingPhotos()
    {
        CDataFile::sPersonInfo &p = austen();
        p.photos.images << idNameImg(101, "a") << idNameImg(0, "zero") << idNameImg(102, "b")
                        << idNameImg(103, "c");
        QScopedPointer<CPersonsDlgWin> win(newManager());
        CPersonsDlg *dlg = win->m_dlg;
        dlg->personList->setCurrentRow(1);
        QCOMPARE(dlg->photoManager->pictureRefs.size(), 3);
        QVERIFY(!dlg->photoManager->addButton->isEnabled());
        dlg->applyButton->click();
        QCOMPARE(f.data()->doc.persons.at(0).photos.images.size(), 3);
        // Image 102 was third in the list; it moves up to index 1 because the reference with id 0
        // before it is gone.
        QCOMPARE(f.data()->doc.persons.at(0).photos.images.at(1).id, 102);
    }

    // Photo C moved to the first place, photo A deleted once the question
    // was answered with "Do not ask me again", B then without a question,
    // Clear answered No: Apply keeps C.
    void photoRowCommands()
    {
        CDataFile::sPersonInfo &p = austen();
        p.photos.images << idNameImg(101, "a") << idNameImg(102, "b") << idNameImg(103, "c");
        QScopedPointer<CPersonsDlgWin> win(newManager());
        CPersonsDlg *dlg = win->m_dlg;
        CImageManager *photos = dlg->photoManager;
        dlg->personList->setCurrentRow(1);
        QCOMPARE(photos->listWidget->count(), 3);
        // Two answers for three commands: the first delete and Clear take one each, and the second
        // delete must not ask. The list goes from a, b, c to c, a, b, then c, b, then c.
        CInfoDlgWin::setScriptedAnswers({Answer(0, {}, true), Answer(-1)});
        photos->listWidget->setCurrentRow(2);
        photos->firstButton->click();
        photos->listWidget->setCurrentRow(1);
        photos->delButton->click();
        // The choice is kept in the collection's properties, not in the dialog.
        QCOMPARE(f.data()->doc.properties.value("askDeleteImage"), QString("skip_ask"));
        photos->listWidget->setCurrentRow(1);
        photos->delButton->click();
        photos->clearButton->click();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 2);
        QCOMPARE(CInfoDlgWin::askedBoxes().last().text,
                 QString("Are You sure?\r\nDo You want to Delete All Images?"));
        QCOMPARE(photos->listWidget->count(), 1);
        QCOMPARE(photos->listWidget->item(0)->text(), QString("c"));
        dlg->applyButton->click();
        const QList<idNameImg> &kept = f.data()->doc.persons.at(0).photos.images;
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().id, 103);
    }

    // With no main window, storage or document, the commands must leave just the empty row.
    // OnApply() and OnClear() are called directly, since click() does nothing on a disabled
    // button.
    void noCollection()
    {
        CPersonsDlgWin win(nullptr, nullptr, f.c()->m_settings, nullptr);
        QCOMPARE(win.m_dlg->personList->count(), 1);
        win.m_dlg->addButton->click();
        win.m_dlg->OnApply();
        win.m_dlg->OnClear();
        QCOMPARE(win.m_dlg->personList->count(), 1);
    }

    // From the menu: an auto-save tick while the manager is open saves
    // nothing; the save runs once on return, and keeps the applied photo.
    void runFromMainWindow()
    {
        const QString picture = f.path("photo.png");
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        QVERIFY(f.c()->m_actAuthorsManager->isEnabled());
        int runs = 0;
        int photoId = -1;
        // Must be registered before the action is triggered below. The callback writes to the
        // local variables by reference, and if the image can't be added photoId stays -1, which
        // the check after the run catches.
        pkTakeOverWindows<CPersonsDlgWin>(
            [&](CPersonsDlgWin *win) {
                CPersonsDlg *dlg = win->m_dlg;
                dlg->personList->setCurrentRow(1);
                if (!dlg->photoManager->addImage(picture))
                    return;
                photoId = dlg->photoManager->pictureRefs.last().id;
                // The tick comes before Apply, while the new photo is only in the form, so a save
                // at this moment would miss it.
                QMetaObject::invokeMethod(f.c()->m_autoSaveTimer, "timeout");
                dlg->applyButton->click();
                dlg->closeButton->click();
            },
            &runs);
        const QByteArray before = readFile(f.file());
        f.c()->m_actAuthorsManager->trigger();
        QCOMPARE(runs, 1);
        QVERIFY(photoId > 0);
        QVERIFY(!f.c()->m_busy);
        QVERIFY(!f.data()->autoSavePending);
        // Changed bytes show that the held-back save did run once the manager closed.
        QVERIFY(readFile(f.file()) != before);
        QVERIFY(QFile::exists(f.c()->m_storage->getNamebyID(photoId, false)));
        // Reopened, the person still holds it.
        f.open();
        QCOMPARE(f.data()->doc.persons.at(0).photos.images.size(), 1);
        QCOMPARE(f.data()->doc.persons.at(0).photos.images.at(0).id, photoId);
    }
};

PK_TEST_MAIN(TestAuthorsManager)
#include "tst_authorsmanager.moc"
