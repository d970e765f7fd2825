// An open paints the item list first: the category tree and the item pane's
// page of the first row follow in the next turn of the event loop, with the
// right content, and whatever is chosen meanwhile wins over them.
#include <QPushButton>
#include <QSplitter>
#include <QWebFrame>
#include <QWebPage>

#include "categories/categorylist.h"
#include "categories/categorymodel.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "screenshot.h"
#include "testenv.h"

namespace {

// Every node below root, counted through the model as a view sees it.
int nodesBelow(const QAbstractItemModel *model, const QModelIndex &root = QModelIndex())
{
    int count = 0;
    for (int r = 0; r < model->rowCount(root); ++r)
        count += 1 + nodesBelow(model, model->index(r, 0, root));
    return count;
}

} // namespace

class TestOpenPanesAfterList : public QObject
{
    Q_OBJECT
    CItemCommandsFixture f;

    CCategoryList *tree() const { return f.c()->m_categoryList; }
    CItemPreview *pane() const { return f.c()->m_itemPreview; }
    QString pageText() const { return pane()->m_webView->page()->mainFrame()->toPlainText(); }
    CDataFile::slinedata *rowItem(int row) const
    {
        const int position = f.c()->rowItemPosition(row);
        return position >= 0 ? f.data()->doc.items.at(position) : nullptr;
    }
    QString title(const CDataFile::slinedata *item) const { return f.data()->fieldToText(item, 0, false); }

    // The shipped sample copied into the fixture's folder and opened without
    // waiting for the turns after the open.
    void openSample()
    {
        const QString source = pkTestDataFolder() + QStringLiteral("samples/");
        const QString name = QStringLiteral("Classic Books.qvd");
        if (!QFileInfo::exists(f.path(name)))
            QVERIFY(QFile::copy(source + name, f.path(name)));
        f.data()->fileName = name;
        f.data()->folder = QFileInfo(f.path(name)).absolutePath();
        f.c()->OnOpenDoc(true);
        QCOMPARE(f.data()->fileName, name);
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void treeAndPageFollowTheList()
    {
        openSample();
        const int items = f.data()->doc.items.size();
        QVERIFY(items > 1);
        // The list is there at once, the tree's grouping entry chosen.
        QCOMPARE(f.table()->rowCount(), items);
        QVERIFY(f.c()->hasPendingOpenWork());
        QCOMPARE(tree()->checkedFieldPos, int(f.data()->doc.categoryField));
        QVERIFY(!tree()->fieldButton->text().isEmpty());
        // The first row's item is the pane's item already; its page follows.
        CDataFile::slinedata *first = rowItem(0);
        QVERIFY(first);
        QCOMPARE(pane()->m_item, first);
        QVERIFY(pane()->isPagePending());

        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
        QVERIFY(nodesBelow(tree()->categoryModel) > 1);
        QVERIFY2(pageText().contains(title(first)), qPrintable(pageText()));
        QCOMPARE(pane()->m_item, first);

        f.window->resize(1100, 650);
        f.window->show();
        f.c()->m_outerSplitter->setSizes({220, 880});
        const QImage shot = pkSaveShot(f.window.get(), QStringLiteral("openpanesafterlist.png"));
        const QRect treeArea(tree()->mapTo(f.window.get(), QPoint(0, 0)), tree()->size());
        QVERIFY(pkHasInk(shot, treeArea));
    }

    void reopenShowsNoTreeOfTheCollectionThatWent()
    {
        openSample();
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
        const int nodes = nodesBelow(tree()->categoryModel);
        QVERIFY(nodes > 1);

        openSample();
        QVERIFY(tree()->isUpdatePending());
        // Only the root stands until the tree of the read collection is made.
        QVERIFY(nodesBelow(tree()->categoryModel) <= 1);
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
        QCOMPARE(nodesBelow(tree()->categoryModel), nodes);
    }

    void rowChosenBeforeTheTurnWins()
    {
        openSample();
        QVERIFY(pane()->isPagePending());
        f.table()->setCurrentCell(1, 0);
        CDataFile::slinedata *second = rowItem(1);
        QVERIFY(second && second != rowItem(0));
        QCOMPARE(pane()->m_item, second);
        QVERIFY(!pane()->isPagePending());

        PK_TRY_WORK_VERIFY(!f.c()->hasPendingOpenWork());
        QCOMPARE(pane()->m_item, second);
        QVERIFY2(pageText().contains(title(second)), qPrintable(pageText()));
        QVERIFY(!pageText().contains(title(rowItem(0))));
    }
};

PK_TEST_MAIN(TestOpenPanesAfterList)
#include "tst_openpanesafterlist.moc"
