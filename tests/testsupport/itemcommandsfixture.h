#ifndef ITEMCOMMANDSFIXTURE_H
#define ITEMCOMMANDSFIXTURE_H

// The main window with a small collection opened through the controller, for
// the tests of the item and collection commands. Header only.

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "browse/itemtable.h"
#include "dialogs/infodlgwin.h"
#include "browse/listwidget.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "platform/systemsources.h"
#include "seams/uiseam.h"
#include "mainwindow/vuzerized.h"
#include "testenv.h"

class CItemCommandsFixture
{
public:
    // Field positions of the test collection.
    enum {
        FTitle = 0, FPrice, FCount, FDate, FNotes, FRating, FTags, FAuthors, FFormula, FPlace,
        FId, FThumb, FImages, FFieldCount
    };

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PK> window;

    CVuzerized *c() const { return window->m_controller; }
    CDataFile *data() const { return window->m_controller->m_dataFile; }
    CItemTable *table() const { return window->m_controller->m_listWidget->m_table; }
    QString path(const QString &relative) const { return dir->path() + QLatin1Char('/') + relative; }
    QString file() const { return path(QStringLiteral("Veruz/Veruz.qvd")); }

    void setUp()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        QFile::remove(PK::settingsFilePath());
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        window.reset(new PK);
        if (c()->m_startupTimer)
            c()->m_startupTimer->stop();
        c()->m_statusWidget->m_timer->stop();
        // No backup copies while opening.
        c()->m_settings->backupsKept = 0;
    }

    void tearDown()
    {
        window.reset();
        dir.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        CSystemSources::reset();
        QFile::remove(PK::settingsFilePath());
    }

    // A field placed on an entry-form page (pages count from 1).
    static void addField(CDataFile *data, const QString &id, int type, int page, int y,
                         const QStringList &values = QStringList())
    {
        CDataFile::sdtype field;
        field.type = type;
        field.fieldId = id;
        field.title = id;
        field.page = page;
        field.cellPos[0] = 1 | (qMax(0, y - 2) << 8);
        field.cellSize[0] = 20 | (2 << 8);
        field.cellPos[1] = 1 | (y << 8);
        field.cellSize[1] = 40 | (3 << 8);
        for (const QString &value : values)
            field.values.append(value);
        data->doc.fields.append(field);
    }

    // The test collection's fields on two pages, and its default values.
    static void buildFields(CDataFile *data)
    {
        CDataFile::sentryform page;
        page.title = QStringLiteral("Main");
        data->doc.pages.append(page);
        page.title = QStringLiteral("Details");
        data->doc.pages.append(page);
        addField(data, QStringLiteral("title"), CDataFile::DT_STRING, 1, 3);
        addField(data, QStringLiteral("price"), CDataFile::DT_NUMBER, 1, 8);
        addField(data, QStringLiteral("count"), CDataFile::DT_INTEGER, 1, 13);
        addField(data, QStringLiteral("date"), CDataFile::DT_DATE, 1, 18);
        addField(data, QStringLiteral("notes"), CDataFile::DT_TEXT, 2, 3);
        addField(data, QStringLiteral("rating"), CDataFile::DT_RATING, 1, 23);
        addField(data, QStringLiteral("tags"), CDataFile::DT_TAGS, 2, 10,
                 {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")});
        addField(data, QStringLiteral("authors"), CDataFile::DT_AUTHORS, 2, 16);
        addField(data, QStringLiteral("total"), CDataFile::DT_FORMULA, 2, 24,
                 {QStringLiteral("f_price*2")});
        addField(data, QStringLiteral("place"), CDataFile::DT_LOCATION, 2, 29);
        addField(data, QStringLiteral("id"), CDataFile::DT_STRING, 1, 28);
        addField(data, QStringLiteral("thumb"), CDataFile::DT_ICON, 0, 0);
        addField(data, QStringLiteral("images"), CDataFile::DT_IMAGELIST, 2, 34);
        // Table columns: title first, then price, count and id.
        int position = 1;
        for (int field : {int(FTitle), int(FPrice), int(FCount), int(FId)}) {
            data->doc.fields[field].listAvailable = 1;
            data->doc.fields[field].listPos = position++;
        }
        data->construcDataLine(data->doc.defaultLine);
        data->doc.title = QStringLiteral("Veruz");
        data->doc.identity = QStringLiteral("0badcafe");
    }

    // "Item 01" ... as titles, prices 1.5, 2.5, ...
    static void addItems(CDataFile *data, int count)
    {
        for (int i = 0; i < count; ++i) {
            CDataFile::slinedata *item = new CDataFile::slinedata;
            data->construcDataLine(item);
            *item->values[FTitle].text() = QStringLiteral("Item %1").arg(i + 1, 2, 10, QLatin1Char('0'));
            *item->values[FPrice].number() = i + 1.5;
            *item->values[FCount].integer() = i;
            item->staticId = 1000 + i;
            data->calcFormula(item, i);
            data->doc.items.append(item);
        }
    }

    // Writes the collection file and opens it through the open command.
    void writeAndOpen(int items, const std::function<void(CDataFile *)> &change = nullptr)
    {
        {
            CDataFile written(nullptr, nullptr, false);
            buildFields(&written);
            addItems(&written, items);
            if (change)
                change(&written);
            QVERIFY(QDir().mkpath(QFileInfo(file()).path()));
            QFile out(file());
            QVERIFY(out.open(QIODevice::WriteOnly));
            QDataStream stream(&out);
            stream.setVersion(QDataStream::Qt_4_6);
            QVERIFY(written.save(stream, QFileInfo(file()).path() + QLatin1Char('/'),
                                 QFileInfo(file()).fileName(), false, true));
        }
        open();
    }

    // Gives count items from first on a picture each, stored in the open
    // collection's store (one colour per item).
    void addPictures(int count, int first = 0)
    {
        for (int i = first; i < first + count; ++i) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
            const idNameImg stored = c()->m_storage->addImage(&image, QStringLiteral("p%1.jpg").arg(i));
            QVERIFY(stored.id >= 0);
            c()->m_dataFile->doc.items[i]->values[FImages].imageList()->images << stored;
        }
    }

    void open()
    {
        data()->fileName = QFileInfo(file()).fileName();
        data()->folder = QFileInfo(file()).absolutePath();
        c()->OnOpenDoc(true);
        QCOMPARE(data()->fileName, QFileInfo(file()).fileName());
        // The entry form follows in the turns after the list shows.
        PK_TRY_WORK_VERIFY(!c()->hasPendingOpenWork());
        QVERIFY(c()->m_entryForm);
    }

    // Sorts the table by the title column, ascending.
    void sortByTitle()
    {
        CItemTable *grid = table();
        for (int column = 0; column < grid->columnCount(); ++column) {
            if (grid->model()->headerData(column, Qt::Horizontal).toString() == QLatin1String("title")) {
                c()->applySortState(column);
                return;
            }
        }
        QFAIL("no title column");
    }

    // Selects exactly the given table rows; the current row becomes current
    // (or the last given row).
    // Rows are taken by their items: a new current row can save a quick edit
    // and sort the table again before the selection is made.
    void selectRows(const QList<int> &rows, int current = -1)
    {
        CItemTable *grid = table();
        if (current < 0 && !rows.isEmpty())
            current = rows.last();
        QList<QPersistentModelIndex> cells;
        for (int row : rows)
            cells << QPersistentModelIndex(grid->model()->index(row, 0));
        if (current >= 0)
            grid->setCurrentCell(current, 0, QItemSelectionModel::NoUpdate);
        grid->clearSelection();
        for (const QPersistentModelIndex &cell : cells)
            grid->selectionModel()->select(QModelIndex(cell),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The item of a table row.
    CDataFile::slinedata *itemAt(int row) const
    {
        const int position = c()->rowItemPosition(row);
        return position >= 0 ? data()->doc.items.at(position) : nullptr;
    }

    QString titleAt(int row) const
    {
        const CDataFile::slinedata *item = itemAt(row);
        return item ? *item->values.at(FTitle).text() : QString();
    }

    QStringList titles() const
    {
        QStringList list;
        for (const CDataFile::slinedata *item : data()->doc.items)
            list << *item->values.at(FTitle).text();
        return list;
    }

    static QStringList askedTexts()
    {
        QStringList texts;
        for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
            texts << asked.title + QStringLiteral(": ") + asked.text;
        return texts;
    }
    // The same with the further labels of each box, a line each (a label's
    // own line breaks, which follow its width, as blanks).
    static QStringList askedWholeTexts()
    {
        QStringList texts;
        for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes()) {
            QString text = asked.title + QStringLiteral(": ") + asked.text;
            for (const QString &label : asked.labels)
                text += QStringLiteral("\r\n") + QString(label).replace(QLatin1Char('\n'), QLatin1Char(' '));
            texts << text;
        }
        return texts;
    }
};

#endif // ITEMCOMMANDSFIXTURE_H
