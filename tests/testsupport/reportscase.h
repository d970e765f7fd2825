// What the report hub, PDF table and item page tests share: a main window
// with a collection, the choosers answered, and poppler's tools as the
// independent readers of what was written.
#pragma once

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>
#include <QWebPage>

#include "cannedserver.h"
#include "collection/storage.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "platform/diskutils.h"
#include "platform/runrecord.h"
#include "reports/customreport.h"
#include "reports/customreportwin.h"
#include "reports/reportdlg.h"
#include "reports/reportdlgwin.h"
#include "reports/tableprinter.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"
#include "screenshot.h"
#include "smalldisk.h"
#include "settings/appsettings.h"
#include "testenv.h"
#include "widgets/progressdialog.h"

namespace reportscase {

typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer Answer;

inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(pkWorkCeilingMs());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes the table into the file with the printer's page layout; the page
// count, or -1 when the file was not written whole.
inline int printAllPages(CTablePrinter &table, const QString &path)
{
    const std::atomic<bool> stop(false);
    return table.write(path, stop) == CTablePrinter::Written ? table.pagesWritten() : -1;
}

inline QString pdfText(const QString &path, int first = 0, int last = 0)
{
    QStringList arguments{QStringLiteral("-layout")};
    if (first > 0)
        arguments << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l")
                  << QString::number(last);
    return run(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
}

// The letters on a picture's red badge, each read as a grid of 3 x 5 cells
// ("X" inked, "." not), rows joined by "/". A letter is a run of columns
// holding light pixels inside the badge.
inline QStringList badgeLetters(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    auto isRed = [](QColor c) { return c.alpha() > 200 && c.red() > 150 && c.green() < 90 && c.blue() < 90; };
    auto isLight = [](QColor c) { return c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    QRect badge;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isRed(image.pixelColor(x, y)))
                badge |= QRect(x, y, 1, 1);
    QStringList letters;
    if (badge.isEmpty())
        return letters;
    auto inked = [&](const QRect &area) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (isLight(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    const QRect inner = badge.adjusted(1, 1, -1, -1);
    int x = inner.left();
    while (x <= inner.right()) {
        if (!inked(QRect(x, inner.top(), 1, inner.height()))) {
            ++x;
            continue;
        }
        int end = x;
        while (end + 1 <= inner.right() && inked(QRect(end + 1, inner.top(), 1, inner.height())))
            ++end;
        QRect letter;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            if (inked(QRect(x, y, end - x + 1, 1)))
                letter |= QRect(x, y, end - x + 1, 1);
        QStringList rows;
        for (int r = 0; r < 5; ++r) {
            QString row;
            for (int c = 0; c < 3; ++c) {
                const int left = letter.left() + c * letter.width() / 3;
                const int right = letter.left() + (c + 1) * letter.width() / 3 - 1;
                const int top = letter.top() + r * letter.height() / 5;
                const int bottom = letter.top() + (r + 1) * letter.height() / 5 - 1;
                row += inked(QRect(QPoint(left, top), QPoint(right, bottom))) ? QLatin1Char('X')
                                                                              : QLatin1Char('.');
            }
            rows << row;
        }
        letters << rows.join(QLatin1Char('/'));
        x = end + 1;
    }
    return letters;
}

inline QString pdfInfo(const QString &path, const QString &key)
{
    for (const QString &line : run(QStringLiteral("pdfinfo"), {path}).split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    }
    return QString();
}

inline int pdfPages(const QString &path)
{
    return pdfInfo(path, QStringLiteral("Pages")).toInt();
}

// What poppler says is wrong with the file (empty: nothing).
inline QString pdfComplaints(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(pkWorkCeilingMs());
    return QString::fromUtf8(process.readAllStandardError());
}

// Parts of a table drawn on several threads by this program that are still
// in the temporary folder. Other test programs running at the same time
// share that folder: their parts carry their own run's token.
inline QStringList leftParts()
{
    return QDir(QDir::tempPath())
        .entryList({QStringLiteral(".table.pdf.") + CRunRecord::token() + QStringLiteral("-*.pkpart")},
                   QDir::Files | QDir::Hidden);
}

// Width and height of each picture in the file.
inline QList<QSize> pdfImages(const QString &path)
{
    QList<QSize> sizes;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).simplified().split(QLatin1Char(' '));
        if (cells.size() > 4)
            sizes << QSize(cells.at(3).toInt(), cells.at(4).toInt());
    }
    return sizes;
}

// The words of a pdftotext line, blanks squeezed.
inline QString squeezed(const QString &text)
{
    return text.simplified();
}

// Keeps a copy of a written PDF for a person to look at (PK_SCREENSHOT_DIR).
inline void keepPdf(const QString &path, const QString &name)
{
    const QByteArray dir = qgetenv("PK_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QFile::copy(path, QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

inline int openUrlCalls()
{
    int count = 0;
    for (const CUiSeam::sCall &call : CUiSeam::calls())
        count += call.function == QLatin1String("openUrl");
    return count;
}

// What the user reads when no program on the desktop could show the PDF
// just written to path.
inline QString noViewerText(const QString &path)
{
    return QStringLiteral("No program to show this file was found.\r\nThe file is saved as: ")
           + QDir::toNativeSeparators(path);
}

// Answers the next hub with a press of the button of code (0: close it).
inline void chooseInHub(int code, QSet<int> *offered = nullptr)
{
    CUiSeam::setDialogHandler([=](QDialog *dialog) {
        CReportDlgWin *hub = qobject_cast<CReportDlgWin *>(dialog);
        if (!hub)
            return false;
        if (offered) {
            for (int c = CReportDlg::PdfTable; c <= CReportDlg::CardsWizard; ++c) {
                if (hub->m_dlg->button(c)->isEnabled())
                    offered->insert(c);
            }
        }
        if (code > 0)
            hub->m_dlg->button(code)->click();
        return true;
    });
}

inline QImage picture(QColor colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct CReportsCase
{
    F f;

    // Opens the fixture collection with nothing selected in the table.
    void openItems(int count, const std::function<void(CDataFile *)> &change = nullptr)
    {
        f.writeAndOpen(count, change);
        f.table()->clearSelection();
    }

    // A template of fixed height that shows the item's title.
    void setTemplateHeight(int height)
    {
        f.c()->m_itemPreview->m_template =
            QStringLiteral("<html><body style=\"margin:0\"><div style=\"height:%1px\">"
                           "<p>Title %%%VARtitle,1%%%</p></div></body></html>").arg(height);
    }

    // Runs an item-page command to path and waits until the run ended.
    void runItemPages(const std::function<void()> &command, const QString &path,
                      const QList<Answer> &answers = {Answer(0)}) // the margins
    {
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers(answers);
        command();
        PK_TRY_WORK_VERIFY(!f.c()->m_reportRunning);
    }

    // The numbers of the items' titles ("Item 12 ..."), in the table's order.
    QList<int> titleNumbersShown()
    {
        const QAbstractItemModel *model = f.table()->model();
        int titleColumn = -1;
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() == QLatin1String("title"))
                titleColumn = column;
        }
        QList<int> shown;
        for (int visual = 0; visual < model->rowCount(); ++visual) {
            const int row = f.table()->verticalHeader()->logicalIndex(visual);
            shown << model->index(row, titleColumn).data().toString().section(QLatin1Char(' '), 1, 1).toInt();
        }
        return shown;
    }

    void openWithRatings()
    {
        openItems(4, [](CDataFile *data) {
            // The rating and the cover picture are listed too.
            data->doc.fields[F::FRating].listAvailable = 1;
            data->doc.fields[F::FRating].listPos = 5;
            data->doc.fields[F::FThumb].listAvailable = 1;
            data->doc.fields[F::FThumb].listPos = 6;
            *data->doc.items[0]->values[F::FRating].integer() = 3;
            *data->doc.items[1]->values[F::FTitle].text() = QStringLiteral("Tom & <b>Jerry</b>");
            *data->doc.items[2]->values[F::FTitle].text() =
                QStringLiteral("<img src=\"file:///etc/hostname\"> x < y");
        });
    }

};

} // namespace reportscase

Q_DECLARE_METATYPE(CInfoDlgWin::sAnswer)
