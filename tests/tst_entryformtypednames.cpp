// A name typed into an Authors box of the entry form is part of the item:
// Ok and Apply take it as "+" would (trimmed, not twice), Enter in the box
// adds it, a full list keeps the form open with the name standing, and a
// quick edit counts it as a change. Driven through the real Add and Edit
// commands, on the test collection and on the shipped sample.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "entryformfixture.h"
#include "dialogs/slmanager.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "screenshot.h"
#include "seams/modaldriver.h"
#include "shippedsample.h"
#include "widgets/combobox.h"
#include "widgets/elistwidget.h"
#include "widgets/lineedit.h"
#include "testenv.h"

namespace {
typedef CItemCommandsFixture F;

const QString kEditItem = QStringLiteral("Edit Item");

CEntryDlg *formOf(QWidget *window)
{
    CEntryDlgWin *entry = qobject_cast<CEntryDlgWin *>(window);
    return entry ? entry->m_dlg : nullptr;
}

QStringList listed(const CSLManager *authors)
{
    QStringList names;
    for (int row = 0; row < authors->m_list->count(); ++row)
        names << authors->m_list->item(row)->text();
    return names;
}

QStringList namesOf(const CDataFile::slinedata *item, int field)
{
    const CDataFile::SDTStringList *names = item ? item->values.at(field).stringList() : nullptr;
    return names ? names->names : QStringList{QStringLiteral("<no list>")};
}
} // namespace

class TestEntryFormTypedNames : public QObject
{
    Q_OBJECT
    CItemCommandsFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // What stands in the box and what the user does before Ok: the new
    // item's names. "|" separates steps: "type:", "plus", "enter".
    void typedNameOnAdd_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<int>("persons");
        QTest::newRow("typed, then Ok") << "type:  Ada   Lovelace " << QStringList{"Ada Lovelace"} << 1;
        QTest::newRow("plus leaves the name in the box") << "type:Ada Lovelace|plus" << QStringList{"Ada Lovelace"} << 1;
        QTest::newRow("enter, then another typed") << "type:Ada Lovelace|enter|type:Mary Shelley"
                                                  << QStringList{"Ada Lovelace", "Mary Shelley"} << 2;
        QTest::newRow("enter twice") << "type:Ada Lovelace|enter|enter" << QStringList{"Ada Lovelace"} << 1;
        // Ctrl+Enter is the form's Ok: the name goes in once, the form closes.
        QTest::newRow("ctrl+enter in the box") << "type:Ada Lovelace|ctrlenter" << QStringList{"Ada Lovelace"} << 1;
        QTest::newRow("blanks only") << "type:   " << QStringList{} << 0;
        QTest::newRow("accents and marks") << "type:Émile Zola & \"Co\" <x>"
                                          << QStringList{"Émile Zola & \"Co\" <x>"} << 1;
    }
    void typedNameOnAdd()
    {
        QFETCH(QString, steps);
        QFETCH(QStringList, saved);
        QFETCH(int, persons);
        f.writeAndOpen(2);
        QStringList afterEnter;
        bool stayedOpen = true;
        CModalDriver driver;
        driver.act(
                  [&](QWidget *window) {
                      CSLManager *authors = shownEditor<CSLManager>(formOf(window), F::FAuthors);
                      QVERIFY(authors);
                      for (const QString &step : steps.split(QLatin1Char('|'))) {
                          if (step.startsWith(QLatin1String("type:"))) {
                              QTest::keyClicks(authors->m_combo->m_line, step.mid(5));
                          } else if (step == QLatin1String("plus")) {
                              QTest::mouseClick(authors->m_addButton, Qt::LeftButton);
                          } else if (step == QLatin1String("ctrlenter")) {
                              QTest::keyPress(authors->m_combo, Qt::Key_Control, Qt::ControlModifier);
                              QTest::keyPress(authors->m_combo, Qt::Key_Return, Qt::ControlModifier);
                          } else if (step == QLatin1String("enter")) {
                              // To the box as a whole, as the key reaches it with the focus there.
                              QTest::keyClick(authors->m_combo, Qt::Key_Return);
                              // Enter adds and empties the box; the form stays.
                              afterEnter = listed(authors);
                              stayedOpen = stayedOpen && window->isVisible()
                                           && authors->m_combo->currentText().isEmpty();
                          }
                      }
                  },
                  kEditItem);
        if (!steps.contains(QLatin1String("ctrlenter")))
            driver.click(QStringLiteral("Ok"), kEditItem);
        driver.start();
        f.c()->OnAddItemNoWeb();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());

        QVERIFY(stayedOpen);
        if (steps.contains(QLatin1String("|enter")))
            QCOMPARE(afterEnter, QStringList{QStringLiteral("Ada Lovelace")});
        QCOMPARE(f.data()->doc.items.size(), 3);
        QCOMPARE(namesOf(f.data()->doc.items.last(), F::FAuthors), saved);
        QCOMPARE(f.data()->doc.persons.size(), persons);
        // Enter never ended the form as Ok: one item, no box.
        QCOMPARE(F::askedTexts(), QStringList());
    }

    // Sixteen names: the seventeenth typed is refused by Ok with the box
    // "+" shows, the form stays open with the name standing; Cancel then
    // leaves the item as it was.
    void fullListKeepsFormOpen()
    {
        QStringList sixteen;
        for (int i = 1; i <= 16; ++i)
            sixteen << QStringLiteral("Name %1").arg(i);
        f.writeAndOpen(1, [sixteen](CDataFile *data) {
            data->doc.items[0]->values[F::FAuthors].stringList()->names = sixteen;
            for (const QString &name : sixteen)
                data->addPerson(name);
        });
        CDataFile::slinedata *item = f.data()->doc.items.at(0);
        bool openAfterOk = false;
        QString standing;
        CModalDriver driver;
        driver
            .act(
                [&](QWidget *window) {
                    CSLManager *authors = shownEditor<CSLManager>(formOf(window), F::FAuthors);
                    QVERIFY(authors);
                    QTest::keyClicks(authors->m_combo->m_line, QStringLiteral("Name 17"));
                    QTest::mouseClick(formOf(window)->m_okButton, Qt::LeftButton);
                    openAfterOk = window->isVisible();
                    standing = authors->m_combo->currentText();
                },
                kEditItem)
            .click(QStringLiteral("Cancel"), kEditItem);
        driver.start();
        f.selectRows({0});
        f.c()->OnEditItem();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());

        QVERIFY(openAfterOk);
        QCOMPARE(standing, QStringLiteral("Name 17"));
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Error: You have added max number of strings!")});
        QCOMPARE(namesOf(item, F::FAuthors), sixteen);
    }

    // Several items at once: a typed name reaches every chosen item, unless
    // a Ctrl-click took the field back to untouched.
    void severalItems_data()
    {
        QTest::addColumn<bool>("takenBack");
        QTest::newRow("typed") << false;
        QTest::newRow("typed, then taken back") << true;
    }
    void severalItems()
    {
        QFETCH(bool, takenBack);
        f.writeAndOpen(3, [](CDataFile *data) {
            data->doc.items[0]->values[F::FAuthors].stringList()->names = QStringList{QStringLiteral("Ann Lee")};
            data->addPerson(QStringLiteral("Ann Lee"));
        });
        CModalDriver driver;
        driver
            .act(
                [&](QWidget *window) {
                    CEntryDlg *form = formOf(window);
                    QVERIFY(form->m_severalItems);
                    CSLManager *authors = shownEditor<CSLManager>(form, F::FAuthors);
                    QVERIFY(authors);
                    QTest::keyClicks(authors->m_combo->m_line, QStringLiteral("Bo Kim"));
                    if (takenBack) {
                        form->m_ctrlFlag = true;
                        QTest::mouseClick(authors, Qt::LeftButton, Qt::NoModifier, QPoint(2, authors->height() - 2));
                        form->m_ctrlFlag = false;
                    }
                },
                kEditItem)
            .click(QStringLiteral("Ok"), kEditItem);
        driver.start();
        f.selectRows({0, 1});
        f.c()->OnEditItems();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        const QStringList first = takenBack ? QStringList{"Ann Lee"} : QStringList{"Bo Kim"};
        const QStringList second = takenBack ? QStringList{} : QStringList{"Bo Kim"};
        QCOMPARE(namesOf(f.itemAt(0), F::FAuthors), first);
        QCOMPARE(namesOf(f.itemAt(1), F::FAuthors), second);
        QCOMPARE(namesOf(f.itemAt(2), F::FAuthors), QStringList{});
    }

    // Quick edit: a name standing in the box is a change the pane's form
    // writes when another row is chosen.
    void quickEditTakesTypedName()
    {
        f.writeAndOpen(3);
        f.selectRows({1});
        f.c()->updateControlStatus(true);
        f.c()->OnFastEdit();
        QVERIFY(f.c()->m_itemPreview->isFastEditActive());
        CEntryDlg *form = f.c()->m_entryForm->m_dlg;
        CDataFile::slinedata *item = f.itemAt(1);
        QCOMPARE(form->m_item, item);
        QVERIFY(!form->isChanged());
        CSLManager *authors = qobject_cast<CSLManager *>(form->editorOf(F::FAuthors));
        QVERIFY(authors);
        authors->m_combo->setEditText(QStringLiteral("Bo Kim"));
        QVERIFY(form->isChanged());
        f.selectRows({0});
        f.c()->OnFastEdit();
        QCOMPARE(namesOf(item, F::FAuthors), QStringList{QStringLiteral("Bo Kim")});
        QVERIFY(f.data()->local.modified);
    }

    // The shipped sample: Add, a title and an author typed, Ok. The new
    // book lists its author; opened again, the form shows it (screenshot).
    void shippedSampleKeepsTypedAuthor()
    {
        QVERIFY(!pkOpenShippedSample(f.c(), f.path(QStringLiteral("docs"))).isEmpty());
        const int title = f.data()->indexByFieldID(QStringLiteral("title"));
        const int authorsField = f.data()->indexByFieldID(QStringLiteral("authors"));
        QVERIFY(title >= 0 && authorsField >= 0);
        const int items = f.data()->doc.items.size();
        const int persons = f.data()->doc.persons.size();

        CModalDriver driver;
        driver
            .act(
                [&](QWidget *window) {
                    CEntryDlg *form = formOf(window);
                    QLineEdit *titleEdit = qobject_cast<QLineEdit *>(form->editorOf(title));
                    QVERIFY(titleEdit);
                    titleEdit->setText(QStringLiteral("Cranford"));
                    CSLManager *authors = shownEditor<CSLManager>(form, authorsField);
                    QVERIFY(authors);
                    QTest::keyClicks(authors->m_combo->m_line, QStringLiteral("Gaskell, Elizabeth"));
                },
                kEditItem)
            .click(QStringLiteral("Ok"), kEditItem);
        driver.start();
        f.c()->OnAddItemNoWeb();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());

        QCOMPARE(f.data()->doc.items.size(), items + 1);
        const CDataFile::slinedata *added = f.data()->doc.items.last();
        QCOMPARE(f.data()->fieldToText(added, title, false), QStringLiteral("Cranford"));
        QCOMPARE(namesOf(added, authorsField), QStringList{QStringLiteral("Gaskell, Elizabeth")});
        QCOMPARE(f.data()->doc.persons.size(), persons + 1);

        // The new book opened again: its author is in the list.
        QStringList shown;
        QImage shot;
        CModalDriver again;
        again
            .act(
                [&](QWidget *window) {
                    CSLManager *authors = shownEditor<CSLManager>(formOf(window), authorsField);
                    QVERIFY(authors);
                    shown = listed(authors);
                    shot = pkSaveShot(window, QStringLiteral("entryform-typed-names-after-ok.png"));
                },
                kEditItem)
            .click(QStringLiteral("Cancel"), kEditItem);
        again.start();
        const int position = f.data()->doc.items.size() - 1;
        int row = -1;
        for (int r = 0; r < f.table()->rowCount() && row < 0; ++r)
            row = f.c()->rowItemPosition(r) == position ? r : -1;
        QVERIFY(row >= 0);
        f.selectRows({row});
        f.c()->OnEditItem();
        QVERIFY2(again.errors().isEmpty(), qPrintable(again.errors().join('\n')));
        QCOMPARE(shown, QStringList{QStringLiteral("Gaskell, Elizabeth")});
        QVERIFY(!shot.isNull());
    }
};

PK_TEST_MAIN(TestEntryFormTypedNames)
#include "tst_entryformtypednames.moc"
