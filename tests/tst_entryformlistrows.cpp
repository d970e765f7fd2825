// The row commands of the entry form's ordered lists, run from the main
// window's Edit Items: Del, Move to First and Clear of the Authors list while
// several items are edited (what reaches the items follows the field's mark),
// and of the picture list of one item.
#include <QListWidget>
#include <QPushButton>

#include "collection/storage.h"
#include "dialogs/slmanager.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "entryformfixture.h"
#include "itemcommandsfixture.h"
#include "pictures/imagemanager.h"
#include "seams/modaldriver.h"
#include "widgets/elistwidget.h"
#include "widgets/massedit.h"
#include "testenv.h"

typedef CInfoDlgWin::sAnswer Answer;
typedef CItemCommandsFixture F;

namespace {

const QString kEditItem = QStringLiteral("Edit Item");

CEntryDlg *formOf(QWidget *window)
{
    CEntryDlgWin *entry = qobject_cast<CEntryDlgWin *>(window);
    return entry ? entry->m_dlg : nullptr;
}

QStringList authorsOf(const CDataFile::slinedata *item)
{
    const SDTStringList *list = item->values.at(F::FAuthors).stringList();
    return list ? list->names : QStringList{QStringLiteral("<none>")};
}

QList<int> pictureIdsOf(const CDataFile::slinedata *item)
{
    QList<int> ids;
    if (const SDTImageList *list = item->values.at(F::FImages).imageList()) {
        for (const idNameImg &ref : list->images)
            ids << ref.id;
    }
    return ids;
}

// One step on a list editor's buttons: "first@2" makes row 2 current and
// clicks Move to First, "del@1" the same with Del, "clear" clicks Clear; a
// "ctrl-" in front holds the form's Ctrl key during the click. The questions
// take the answers queued by the caller.
void runStep(CEntryDlg *form, QListWidget *list, QPushButton *first, QPushButton *del,
             QPushButton *clear, QString step)
{
    const bool ctrl = step.startsWith(QLatin1String("ctrl-"));
    if (ctrl)
        step = step.mid(5);
    const QString command = step.section(QLatin1Char('@'), 0, 0);
    if (step.contains(QLatin1Char('@')))
        list->setCurrentRow(step.section(QLatin1Char('@'), 1).toInt());
    form->m_ctrlFlag = ctrl;
    QPushButton *button = command == QLatin1String("first") ? first
                          : command == QLatin1String("del") ? del
                                                             : clear;
    QVERIFY2(button->isEnabled(), qPrintable(step));
    QTest::mouseClick(button, Qt::LeftButton);
    form->m_ctrlFlag = false;
}

} // namespace

class TestEntryFormListRows : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // Edit Items on the selected rows: inForm works in the form, then Ok.
    void editSelected(const std::function<void(CEntryDlg *)> &inForm)
    {
        CModalDriver driver;
        driver.act([&](QWidget *w) { inForm(formOf(w)); }, kEditItem)
            .click(QStringLiteral("Ok"), kEditItem);
        driver.start();
        f.c()->OnEditItems();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Items 0, 2 and 4 of five, all with the authors A, B, C, edited at once.
    void authorsOfSeveralItems_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<int>>("expected"); // the list shown at Ok, positions in the first
        QTest::addColumn<QString>("mark");
        QTest::newRow("move first, then delete")
            << QStringList{"first@2", "del@1"} << QList<int>{0} << QList<int>{2, 1} << "true|edited";
        QTest::newRow("delete answered No keeps the row, the move stays")
            << QStringList{"first@1", "del@0"} << QList<int>{-1} << QList<int>{1, 0, 2} << "true|edited";
        QTest::newRow("moving the first row moves nothing")
            << QStringList{"first@0"} << QList<int>{} << QList<int>{0, 1, 2} << "true|edited";
        QTest::newRow("a Ctrl-click takes the mark back and asks nothing")
            << QStringList{"first@2", "ctrl-del@0"} << QList<int>{} << QList<int>{2, 0, 1} << "true";
        QTest::newRow("a Ctrl-click moves nothing; a plain click then does")
            << QStringList{"ctrl-first@2", "first@1"} << QList<int>{} << QList<int>{1, 0, 2} << "true|edited";
        QTest::newRow("clear") << QStringList{"clear"} << QList<int>{0} << QList<int>{} << "true|edited";
        QTest::newRow("clear answered No")
            << QStringList{"first@2", "clear"} << QList<int>{-1} << QList<int>{2, 0, 1} << "true|edited";
    }

    void authorsOfSeveralItems()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, answers);
        QFETCH(QList<int>, expected);
        QFETCH(QString, mark);

        f.writeAndOpen(5, [](CDataFile *data) {
            for (CDataFile::slinedata *item : data->doc.items) {
                QStringList names;
                for (const char *name : {"Ann Lee", "Bo Roe", "Cy Poe"})
                    names << data->addPerson(QString::fromLatin1(name));
                item->values[F::FAuthors].stringList()->names = names;
            }
        });
        const QStringList before = authorsOf(f.data()->doc.items.at(0));
        QCOMPARE(before.size(), 3);
        f.selectRows({0, 2, 4}, 0);

        QList<Answer> script;
        for (int answer : answers)
            script << Answer(answer);
        CInfoDlgWin::setScriptedAnswers(script);
        QString markAtOk;
        QStringList shown;
        editSelected([&](CEntryDlg *form) {
            QVERIFY(form && form->m_severalItems);
            CSLManager *authors = shownEditor<CSLManager>(form, F::FAuthors);
            QVERIFY(authors);
            QCOMPARE(massEditValue(authors), massEditTrue());
            for (const QString &step : steps)
                runStep(form, authors->m_list, authors->m_moveFirstButton, authors->m_delButton,
                        authors->m_clearButton, step);
            markAtOk = massEditValue(authors);
            for (int row = 0; row < authors->m_list->count(); ++row)
                shown << authors->m_list->item(row)->text();
        });

        QCOMPARE(markAtOk, mark);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), answers.size());
        QCOMPARE(CInfoDlgWin::pendingAnswers(), 0);
        QStringList wanted;
        for (int position : expected)
            wanted << before.at(position);
        // The items get the list only while the field is marked edited.
        QCOMPARE(shown, wanted);
        const bool applied = mark == massEditEdited();
        for (int i = 0; i < 5; ++i) {
            const bool chosen = i % 2 == 0;
            QCOMPARE(authorsOf(f.data()->doc.items.at(i)), chosen && applied ? wanted : before);
        }
    }

    // One item's pictures A, B, C: C to the first place, then A deleted
    // (Yes, without "Do not ask me again"); the item keeps C, B.
    void picturesOfOneItem()
    {
        f.writeAndOpen(3);
        QList<idNameImg> refs;
        for (const QColor &colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
            QImage picture(24, 16, QImage::Format_RGB32);
            picture.fill(colour);
            refs << f.c()->m_storage->addImage(&picture, colour.name());
            QVERIFY(refs.last().id > 0);
        }
        f.itemAt(1)->values[F::FImages].imageList()->images = refs;
        f.selectRows({1});

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QList<int> shownAfterMove;
        editSelected([&](CEntryDlg *form) {
            QVERIFY(form && !form->m_severalItems);
            CImageManager *images = shownEditor<CImageManager>(form, F::FImages);
            QVERIFY(images);
            QCOMPARE(images->listWidget->count(), 3);
            runStep(form, images->listWidget, images->firstButton, images->delButton,
                    images->clearButton, QStringLiteral("first@2"));
            for (int row = 0; row < images->listWidget->count(); ++row)
                shownAfterMove << images->listWidget->item(row)->data(Qt::UserRole).toInt();
            runStep(form, images->listWidget, images->firstButton, images->delButton,
                    images->clearButton, QStringLiteral("del@1"));
            QCOMPARE(images->listWidget->count(), 2);
        });

        QCOMPARE(shownAfterMove, QList<int>({refs.at(2).id, refs.at(0).id, refs.at(1).id}));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                 QStringLiteral("Are You sure?\r\nDo You want to Delete selected Image?"));
        QCOMPARE(pictureIdsOf(f.itemAt(1)), QList<int>({refs.at(2).id, refs.at(1).id}));
        QCOMPARE(f.data()->doc.properties.value(QStringLiteral("askDeleteImage")), QString(""));
        QVERIFY(pictureIdsOf(f.itemAt(0)).isEmpty());
    }
};

PK_TEST_MAIN(TestEntryFormListRows)
#include "tst_entryformlistrows.moc"
