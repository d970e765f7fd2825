/*
 * Builds small collections in memory, shows them in a real main window and reads the result back
 * as plain strings to compare. A test makes a window first, then pkLoadBrowseItems() fills its
 * data file through pkBuildBrowseCollection() and refreshes the list. pkColumnTexts() and
 * pkTreeLines() then report what the table or a tree displays. Tags are given as indexes into the
 * fixed tag list the builder sets up, so the sample items depend on its order.
 */
#include "browsefixture.h"

#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "collection/datafile.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "testenv.h"

void pkBuildBrowseCollection(CDataFile *data, const QList<sBrowseItem> &items, const QString &folder)
{
    // The order here fixes the value positions used for the items below: title 0, authors 2, year
    // 3, tags 4, rating 5, kind 6. Append new fields at the end, or adjust those numbers.
    const struct {
        int type;
        const char *id;
    } fields[] = {{CDataFile::DT_STRING, "title"},    {CDataFile::DT_ICON, "thumb"},
                  {CDataFile::DT_AUTHORS, "authors"}, {CDataFile::DT_INTEGER, "year"},
                  {CDataFile::DT_TAGS, "tags"},       {CDataFile::DT_RATING, "rating"},
                  {CDataFile::DT_CATEGORY, "kind"},   {CDataFile::DT_DATE, "date"},
                  {CDataFile::DT_NUMBER, "price"},    {CDataFile::DT_LOCATION, "place"},
                  {CDataFile::DT_TIME, "time"},       {CDataFile::DT_FORMULA, "calc"},
                  {CDataFile::DT_IMAGELIST, "pics"},  {CDataFile::DT_TEXT, "notes"}};
    // Starts from an empty document, so the same data file can be filled again.
    data->clearDoc();
    int index = 0;
    for (const auto &f : fields) {
        CDataFile::sdtype field;
        field.type = f.type;
        field.fieldId = QString::fromLatin1(f.id);
        field.title = field.fieldId.left(1).toUpper() + field.fieldId.mid(1);
        // "notes" is the one field not available to the list, though it still gets a position, 14.
        field.listAvailable = field.fieldId == QLatin1String("notes") ? 0 : 1;
        field.listPos = index + 1;
        field.listWidth = 90;
        if (f.type == CDataFile::DT_TAGS)
            field.values = {QStringLiteral("Fiction"), QStringLiteral("Science Fiction"),
                            QStringLiteral("Poetry")};
        if (f.type == CDataFile::DT_NUMBER)
            field.flags = 1;
        data->doc.fields.append(field);
        ++index;
    }
    // Waits until every field is appended, as do the items' own lines below.
    data->construcDataLine(data->doc.defaultLine);
    data->doc.docSettings.currency = QStringLiteral("$");
    data->doc.docSettings.currencyPos = 1;
    data->doc.docSettings.numberFormat = 1;

    // Six of the fourteen fields get values from the entry; the others stay as construcDataLine()
    // leaves them.
    for (const sBrowseItem &entry : items) {
        CDataFile::slinedata *item = new CDataFile::slinedata;
        data->construcDataLine(item);
        *item->values[0].text() = entry.title;
        item->values[2].stringList()->names = entry.authors;
        *item->values[3].integer() = entry.year;
        // Indexes into the tag values above: 0 is Fiction, 1 Science Fiction, 2 Poetry.
        item->values[4].categorySet()->indexes = entry.tags;
        *item->values[5].integer() = entry.rating;
        *item->values[6].text() = entry.kind;
        data->doc.items.append(item);
    }
    data->doc.title = QStringLiteral("Browse");
    data->doc.identity = QStringLiteral("00b40a5e");
    data->fileName = QStringLiteral("browse.qvd");
    data->folder = folder;
    // Must follow the last change to fields, items and settings.
    data->genLocalData();
}

// The caller owns the window. Both timers are stopped so that their time-outs can't step into a
// test; the start-up timer may be null, the status timer is expected to exist.
PK *pkMakeBrowseWindow()
{
    PK *window = new PK;
    CVuzerized *controller = window->m_controller;
    if (controller->m_startupTimer)
        controller->m_startupTimer->stop();
    controller->m_statusWidget->m_timer->stop();
    return window;
}

std::unique_ptr<PK> pkShowBrowseWindow()
{
    std::unique_ptr<PK> window(pkMakeBrowseWindow());
    window->resize(1000, 700);
    window->show();
    // When the window isn't exposed in time the result is null and the window is deleted, so
    // callers must test it.
    if (!QTest::qWaitForWindowExposed(window.get(), kPkEventCeilingMs))
        return nullptr;
    return window;
}

QStringList pkColumnTexts(const CVuzerized *controller, int column)
{
    const CItemTable *table = controller->m_listWidget->m_table;
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QModelIndex cell = table->model()->index(r, column);
        texts << (cell.isValid() ? cell.data().toString() : QStringLiteral("<none>"));
    }
    return texts;
}

// Gives the position among the list's columns, not among the document's fields, or -1 when the
// field has no column.
int pkColumnOf(const CVuzerized *controller, const QString &fieldId)
{
    const QVector<CDataFile::snames> &columns = controller->m_localRes->listColumns;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).fieldId == fieldId)
            return c;
    }
    return -1;
}

// Covers each tag alone, two tags together (Mixed has Fiction and Poetry) and no tag. Mixed and
// Bare have an empty kind as well.
QList<sBrowseItem> pkTagLibrary()
{
    QList<sBrowseItem> items;
    auto add = [&items](const char *title, QList<int> tags, const char *kind) {
        sBrowseItem item;
        item.title = QString::fromLatin1(title);
        item.tags = tags;
        item.kind = QString::fromLatin1(kind);
        items << item;
    };
    add("Dune", {1}, "Novel");
    add("Emma", {0}, "Novel");
    add("Odes", {2}, "Verse");
    add("Mixed", {0, 2}, "");
    add("Bare", {}, "");
    return items;
}

// Has to keep the same titles in the same order as pkTagLibrary().
QStringList pkTagLibraryTitles()
{
    return {"Dune", "Emma", "Odes", "Mixed", "Bare"};
}

QList<sBrowseItem> pkTitledItems(const QStringList &titles)
{
    QList<sBrowseItem> items;
    for (const QString &title : titles) {
        sBrowseItem item;
        item.title = title;
        items << item;
    }
    return items;
}

void pkLoadBrowseItems(CVuzerized *controller, const QList<sBrowseItem> &items)
{
    pkBuildBrowseCollection(controller->m_dataFile, items);
    // Reset after the build, so the loaded collection starts as unmodified before the list and
    // controls are refreshed.
    controller->m_localRes->modified = false;
    controller->UpdateList(false);
    controller->updateControlStatus(false);
}

// Reads the first top-level row and two levels below it; deeper rows are left out. An empty model
// gives an empty list.
QStringList pkTreeLines(const QTreeView *tree)
{
    QStringList lines;
    const QAbstractItemModel *model = tree->model();
    const QModelIndex root = model->index(0, 0);
    if (!root.isValid())
        return lines;
    lines << root.data().toString();
    for (int k = 0; k < model->rowCount(root); ++k) {
        const QModelIndex node = model->index(k, 0, root);
        QStringList leaves;
        for (int j = 0; j < model->rowCount(node); ++j)
            leaves << model->index(j, 0, node).data().toString();
        // One line for each node, such as "Poetry: Odes, Mixed". A node without children still
        // ends with the colon and a space.
        lines << node.data().toString() + ": " + leaves.join(", ");
    }
    return lines;
}
