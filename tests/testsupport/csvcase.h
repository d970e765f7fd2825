// What the CSV tests share: an item-commands fixture, the options window's
// answers, the iconv oracle and the list and tree after an import.
#pragma once

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextCodec>
#include <QTimer>
#include <QTreeView>

#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
#include "collection/constructbasefile.h"
#include "csv/csvcells.h"
#include "csv/csvheader.h"
#include "csv/csvsplitter.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "browsefixture.h"
#include "itemcommandsfixture.h"
#include "seams/modaldriver.h"
#include "screenshot.h"
#include "collection/storage.h"
#include "testenv.h"
#include "widgets/progressdialog.h"

#include <sys/resource.h>

namespace csvcase {

typedef CItemCommandsFixture F;
typedef QList<QStringList> Records;

// Answers the next CSV options window with a delimiter and codec name.
inline void answerOptions(const QString &delimiter, const QString &encoding, bool accept = true)
{
    CUiSeam::setDialogHandler([=](QDialog *dialog) {
        CCSVTransferDlgWin *window = qobject_cast<CCSVTransferDlgWin *>(dialog);
        if (!window)
            return false;
        CCSVTransferDlg *dlg = window->m_dlg;
        dlg->m_delimiterBox->setCurrentIndex(dlg->m_delimiterBox->findData(delimiter));
        dlg->m_encodingBox->setCurrentIndex(dlg->m_encodingBox->findData(encoding));
        if (accept)
            dlg->OnOk();
        return true;
    });
}

// The bytes iconv makes of a UTF-8 text (the independent encoder).
inline QByteArray iconv(const QByteArray &utf8, const QString &to)
{
    QProcess process;
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                            QStringLiteral("-t"), to});
    process.write(utf8);
    process.closeWriteChannel();
    process.waitForFinished(pkWorkCeilingMs());
    return process.readAllStandardOutput();
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The header rows of the fixture collection, as the export writes them.
inline QByteArray headerRows(const char *delimiter)
{
    QByteArray ids, row;
    for (const char *id : {"title", "price", "count", "date", "notes", "rating", "tags", "authors",
                           "total", "place", "id", "thumb", "images"}) {
        row += (row.isEmpty() ? "" : delimiter) + QByteArray("\"") + id + "\"";
    }
    return row + "\r\n" + row + "\r\n";
}

inline bool isRed(const QColor &color)
{
    return color.red() > 240 && color.green() < 16 && color.blue() < 16;
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The fixture collection with titles that differ from the field IDs.
inline void giveTitles(CDataFile *data)
{
    data->doc.fields[CItemCommandsFixture::FTitle].title = QStringLiteral("Book Title");
    data->doc.fields[CItemCommandsFixture::FCount].title = QStringLiteral("How Many");
    data->doc.fields[CItemCommandsFixture::FAuthors].title = QStringLiteral("Written By");
}

inline QStringList rowsOf(const QVector<CDataFile::sPersonInfo> &persons)
{
    QStringList rows;
    for (const CDataFile::sPersonInfo &p : persons)
        rows << p.firstName + QLatin1Char('|') + p.lastName;
    return rows;
}

// The address space this process has mapped, in KiB.
inline long mappedKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The visible label texts of a box window.
inline QString boxText(QWidget *window)
{
    QStringList texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

inline QImage testPicture(QColor color)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The item positions of the list's rows, top to bottom.
inline QVector<int> listedPositions(CVuzerized *c)
{
    QVector<int> positions;
    for (int row = 0; row < c->m_listWidget->m_table->rowCount(); ++row)
        positions << c->rowItemPosition(row);
    return positions;
}

// What the list and the tree show when built in one synchronous pass from
// the collection as it is: the items passing the filter sorted by the
// header's column, equal rows in collection order, and a fresh tree of the
// same grouping field.
inline void syncRefresh(CVuzerized *c, QVector<int> &positions, QStringList &tree)
{
    const QHeaderView *header = c->m_listWidget->m_table->horizontalHeader();
    CItemTableModel model(c->m_dataFile);
    model.setContent(c->m_localRes->listColumns, c->m_dataFile->passingItems(), c->m_reverseAuthorNames);
    model.sortByPositionNext(header->sortIndicatorSection(), header->sortIndicatorOrder(), 0);
    model.sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    positions = model.rowPositions();
    CCategoryList fresh(c->m_settings, nullptr);
    fresh.updateMenu(c->m_dataFile);
    const int chosen = c->m_categoryList->checkedFieldPos;
    if (chosen >= 0 && chosen < fresh.fieldActions.size() && !fresh.fieldActions.at(chosen)->isChecked()) {
        fresh.fieldActions.at(chosen)->setChecked(true);
        fresh.OnCatChange();
    }
    tree = pkTreeLines(fresh.categoryTree);
}

struct CCsvCase
{
    CItemCommandsFixture f;

    QString exportTo(const QString &name, const QString &delimiter, const QString &encoding,
                     const std::function<void()> &command)
    {
        answerOptions(delimiter, encoding);
        const QString path = f.path(name);
        CUiSeam::setScriptedPaths({{path}});
        command();
        return path;
    }

    void importFile(const QString &path, const QString &delimiter = QStringLiteral("Auto"),
                    const QString &encoding = QStringLiteral("UTF-8"))
    {
        answerOptions(delimiter, encoding);
        CUiSeam::setScriptedPaths({{path}});
        QVERIFY(f.c()->m_actImportCsv->isEnabled());
        f.c()->m_actImportCsv->trigger();
    }

    // Imports the lines (UTF-8, ",") below the fixture's header rows.
    int importRows(const QByteArray &rows)
    {
        const int before = f.data()->doc.items.size();
        const QString path = f.path(QStringLiteral("in.csv"));
        writeFile(path, headerRows(",") + rows);
        importFile(path);
        return f.data()->doc.items.size() - before;
    }

    CDataFile::slinedata *last() const { return f.data()->doc.items.last(); }

    // Imports the file with the closing box shown for real: its texts, and
    // its picture saved under shotName.
    QString importShowingTheBox(const QString &path, const QString &boxTitle, const QString &shotName)
    {
        CInfoDlgWin::clearScript();
        QString shown;
        QImage shot;
        CModalDriver driver;
        driver.act(
                  [&](QWidget *window) {
                      shown = boxText(window);
                      shot = pkSaveShot(window, shotName);
                  },
                  boxTitle)
            .click(QStringLiteral("Ok"), boxTitle);
        // The box follows the import: long work.
        driver.start(pkWorkCeilingMs());
        importFile(path);
        CInfoDlgWin::setScriptedAnswers({});
        if (!driver.errors().isEmpty())
            return QStringLiteral("<driver: ") + driver.errors().join(QStringLiteral("; ")) + QLatin1Char('>');
        if (!pkHasInk(shot, shot.rect().adjusted(10, 10, -10, -40)))
            return QStringLiteral("<no text drawn>");
        return shown;
    }

    // After an import: the list and the tree (once it followed) against a
    // synchronous rebuild of the collection of count items, whose rows and
    // tree lines come back.
    void compareWithSynchronousRebuild(int count, QVector<int> &expected, QStringList &tree)
    {
        PK_TRY_WORK_VERIFY(!f.c()->hasPendingListWork());
        syncRefresh(f.c(), expected, tree);
        QCOMPARE(expected.size(), count);
        QCOMPARE(listedPositions(f.c()), expected);
        QCOMPARE(pkTreeLines(f.c()->m_categoryList->categoryTree), tree);
        QCOMPARE(tree.value(0), QStringLiteral("All (%1)").arg(count));
    }

};

} // namespace csvcase
