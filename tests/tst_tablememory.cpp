// The PDF table raises the C library's limits for keeping freed memory
// while it draws (its pages' buffers are reused from one page to the next);
// when it ends, the program's memory returns to about what it was, and work
// after it on other threads gives back what it frees, as in a program that
// never drew a table.
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "heapuse.h"
#include "itemcommandsfixture.h"
#include "platform/workpool.h"

namespace {
typedef CItemCommandsFixture F;
typedef CInfoDlgWin::sAnswer Answer;

int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(pkWorkCeilingMs());
    for (const QByteArray &line : info.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return 0;
}

// Blocks of 16 MB taken, written and freed on a thread of their own, as
// later work on workers does.
void churnOnThread()
{
    QThread *thread = QThread::create([]() {
        const size_t size = size_t(16) << 20;
        std::vector<void *> blocks;
        for (int i = 0; i < 8; ++i) {
            void *block = std::malloc(size);
            if (block)
                std::memset(block, 1, size);
            blocks.push_back(block);
        }
        for (void *block : blocks)
            std::free(block);
    });
    thread->start();
    thread->wait();
    delete thread;
}

const double kAllowedMB = 20;

} // namespace

class TestTableMemory : public QObject
{
    Q_OBJECT
    F f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void memoryAfterTable()
    {
        QVERIFY(pkResidentMB() > 0);
        f.writeAndOpen(20000);
        // The print support and the printer's fonts, loaded by a first
        // page drawn without the table, stay for the session as they should.
        {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(f.path(QStringLiteral("first.pdf")));
            QPainter painter(&printer);
            painter.drawText(100, 100, QStringLiteral("Item 01 title price"));
            painter.setFont(QFont(painter.font().family(), 8, QFont::Bold));
            painter.drawText(100, 300, QStringLiteral("Item 01 title price"));
        }
        QCOMPARE(pdfPages(f.path(QStringLiteral("first.pdf"))), 1);
        churnOnThread();
        const double before = pkResidentMB();

        // Every row, in ranges of pages drawn on several threads and joined.
        f.table()->clearSelection();
        CVuzerized *c = f.c();
        c->m_tablePagesPerPart = 4;
        const QString path = f.path(QStringLiteral("long.pdf"));
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        c->genPDFReport();
        QVERIFY(pdfPages(path) > 400);
        // The table's rows are freed on the pool once it ends.
        CWorkPool::instance().waitForIdle();
        const double afterTable = pkResidentMB();
        churnOnThread();
        const double afterWork = pkResidentMB();
        qInfo("resident: %.1f MB before the table, %.1f MB after it, %.1f MB after work on a thread", before,
              afterTable, afterWork);
        QVERIFY2(afterTable - before < kAllowedMB, qPrintable(QString::number(afterTable - before)));
        QVERIFY2(afterWork - before < kAllowedMB, qPrintable(QString::number(afterWork - before)));
    }
};

PK_TEST_MAIN(TestTableMemory)
#include "tst_tablememory.moc"
