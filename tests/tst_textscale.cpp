// The main window at each text scale ("Normal", "Large", "Big"), on the
// shipped sample collection: every header section shows its whole title
// beside the sort indicator in the font the header really draws with, the
// years show whole, column widths are kept at text scale 1 whatever scale
// the user works at, and a message box's text stays readable on its panel
// whichever window opened it. Screenshots go to PK_SCREENSHOT_DIR.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTemporaryDir>

#include "shellcase.h"
#include "browsefixture.h"
#include "browse/griddelegate.h"
#include "browse/itemtable.h"
#include "browse/itemtablemodel.h"
#include "browse/listwidget.h"
#include "categories/categorylist.h"
#include "dialogs/infodlg.h"
#include "dialogs/settingsdlg.h"
#include "dialogs/settingsdlgwin.h"
#include "infoboxshot.h"
#include "itempane/itempreview.h"
#include "scaledtext.h"
#include "screenshot.h"
#include "shippedsample.h"

using namespace shellcase;

namespace {

// The visible sections whose title the header cuts or draws under its sort
// indicator, as "title: section width, what it draws": the title is drawn in
// the header's font, bold (sections of selected rows draw it so), centred in
// the label the style leaves once the indicator's width is taken off, and
// must end before the indicator starts.
QStringList cutTitles(const CItemTable *table)
{
    const QHeaderView *header = table->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    QStringList cut;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QString title = table->model()->headerData(logical, Qt::Horizontal).toString();
        QStyleOptionHeader option;
        option.initFrom(header);
        option.orientation = Qt::Horizontal;
        option.section = logical;
        option.text = title;
        option.rect = QRect(0, 0, header->sectionSize(logical), header->height());
        option.sortIndicator = QStyleOptionHeader::SortDown;
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const QRect arrow = header->style()->subElementRect(QStyle::SE_HeaderArrow, &option, header);
        const int text = metrics.horizontalAdvance(title);
        const int room = label.width() - (arrow.isValid() ? arrow.width() : 0);
        const int left = label.left() + (room - text) / 2;
        const bool clear = arrow.isValid() ? left + text <= arrow.left() : left + text <= label.right() + 1;
        if (text > room || left < label.left() || !clear)
            cut << QStringLiteral("%1: %2 px, the title %3 px").arg(title).arg(option.rect.width()).arg(text);
    }
    return cut;
}

// The cells of a column whose text the list cuts ("1865" drawn as "18…"),
// measured with the font the cell is drawn in and the room the cell gives.
QStringList cutCells(const CVuzerized *controller, int column)
{
    const CItemTable *table = controller->m_listWidget->m_table;
    const CGridDelegate *cells = controller->m_listWidget->m_gridDelegate;
    QStringList cut;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QModelIndex cell = table->model()->index(row, column);
        const QString text = cell.data(Qt::DisplayRole).toString();
        const QFont font = cells->drawnFont(cells->cellFont(cell));
        const int width = table->columnWidth(column) - 5;
        const int height = table->rowHeight(row) - 6;
        if (CGridDelegate::elideToCell(text, font, width, height) != text
            || QFontMetrics(font).horizontalAdvance(text) > width)
            cut << QStringLiteral("%1 in %2 px").arg(text).arg(width);
    }
    return cut;
}

// Stored list widths of the visible columns, by field ID.
QMap<QString, int> storedWidths(const CVuzerized *controller)
{
    QMap<QString, int> widths;
    for (const CDataFile::sdtype &field : controller->m_doc->fields) {
        if (field.listPos > 0)
            widths.insert(field.fieldId, field.listWidth);
    }
    return widths;
}

} // namespace

class TestTextScale : public QObject, public CShellCase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    CItemTable *table() const { return c()->m_listWidget->m_table; }

    // The program as a user starts it with this text scale set in
    // Preferences, a 1400 x 900 window, the sample collection open.
    void openSampleAt(double scale)
    {
        m_dir.reset(new QTemporaryDir);
        openShippedSampleWith([scale](CAppSettings &s) { s.textScale = scale; }, m_dir->path());
        QCOMPARE(c()->m_settings->textScale, scale);
    }

    // What the list shows fits the text scale: the header draws in the
    // scaled font, no title is cut, the years show whole, and every column
    // is at least its stored width times the scale.
    void verifyListFits(double scale)
    {
        const QHeaderView *header = table()->horizontalHeader();
        QCOMPARE(header->font().pixelSize(), qRound(12 * scale));
        const QStringList titles = cutTitles(table());
        QVERIFY2(titles.isEmpty(), qPrintable(titles.join(QStringLiteral("; "))));

        const int year = pkColumnOf(c(), QStringLiteral("date"));
        QVERIFY(year >= 0);
        QVERIFY(!table()->isColumnHidden(year));
        QVERIFY(!table()->model()->index(0, year).data().toString().isEmpty());
        const QStringList years = cutCells(c(), year);
        QVERIFY2(years.isEmpty(), qPrintable(years.join(QStringLiteral("; "))));

        for (int column = 0; column < table()->columnCount(); ++column) {
            if (table()->isColumnHidden(column))
                continue;
            const int stored = c()->m_localRes->listColumns.at(column).listWidth;
            QVERIFY2(table()->columnWidth(column) >= qRound(stored * scale),
                     qPrintable(c()->m_localRes->listColumns.at(column).title));
        }
    }

private slots:
    void init() { startEach(); }
    void cleanup()
    {
        endEach();
        m_dir.reset();
    }

    void listFitsText_data()
    {
        pkAddScaleRows();
    }
    void listFitsText()
    {
        QFETCH(double, scale);
        openSampleAt(scale);
        pkSaveShot(m_window.get(), QStringLiteral("textscale-main-%1.png").arg(pkScaleName(scale)));
        verifyListFits(scale);
        // The list scrolled to the years, as the user scrolls to see them.
        const int year = pkColumnOf(c(), QStringLiteral("date"));
        table()->scrollTo(table()->model()->index(0, year), QAbstractItemView::PositionAtCenter);
        QApplication::processEvents();
        pkSaveShot(c()->m_listWidget, QStringLiteral("textscale-list-years-%1.png").arg(pkScaleName(scale)));
    }

    // Preferences > Scale Text > "Big" on an open collection: the list
    // follows at once, without a rebuild, and the collection keeps its widths.
    void preferencesRescaleTheList()
    {
        openSampleAt(1.0);
        const QMap<QString, int> before = storedWidths(c());
        const int year = pkColumnOf(c(), QStringLiteral("date"));
        const int yearWidth = table()->columnWidth(year);
        pickScaleInPreferences(QStringLiteral("Big"));
        QCOMPARE(c()->m_settings->textScale, 2.0);

        pkSaveShot(m_window.get(), QStringLiteral("textscale-main-preferences-big.png"));
        verifyListFits(2.0);
        QVERIFY(table()->columnWidth(year) >= 2 * yearWidth - 1);
        QCOMPARE(storedWidths(c()), before);
        // The row-height slider's label tells the rows' new height.
        QCOMPARE(c()->m_listWidget->m_rowLabel->text(),
                 QString::number(c()->m_listWidget->m_rowSlider->value() * 2) + QStringLiteral("px"));
        QCOMPARE(table()->rowHeight(0), c()->m_listWidget->m_rowSlider->value() * 2);
    }

    // A column the user widens or narrows is stored at text scale 1, so it
    // keeps its place at every scale; one narrowed below its title shows the
    // title whole again at the next rebuild.
    void resizeStoredAtScaleOne_data()
    {
        pkAddScaleRows();
    }
    void resizeStoredAtScaleOne()
    {
        QFETCH(double, scale);
        openSampleAt(scale);
        const int year = pkColumnOf(c(), QStringLiteral("date"));
        const int field = c()->m_dataFile->indexByFieldID(QStringLiteral("date"));
        QVERIFY(field >= 0);
        QHeaderView *header = table()->horizontalHeader();

        header->resizeSection(year, 300);
        QCOMPARE(c()->m_doc->fields.at(field).listWidth, qRound(300 / scale));
        QVERIFY(c()->m_localRes->modified);
        c()->UpdateList(true);
        QVERIFY(qAbs(table()->columnWidth(year) - 300) <= 1);

        // As narrow as the header lets a section go: the title is cut now.
        header->resizeSection(year, 1);
        const int narrow = header->sectionSize(year);
        QVERIFY(!cutTitles(table()).isEmpty());
        QCOMPARE(c()->m_doc->fields.at(field).listWidth, qMax(8, qRound(narrow / scale)));
        c()->UpdateList(true);
        const QStringList titles = cutTitles(table());
        QVERIFY2(titles.isEmpty(), qPrintable(titles.join(QStringLiteral("; "))));
        QCOMPARE(c()->m_doc->fields.at(field).listWidth, qMax(8, qRound(narrow / scale)));
    }

    // The message box shows dark text on its light panel at every scale and
    // from every part of the main window: a box opened from one of the panes
    // (whose sheets give their own widgets white text) as well.
    void boxReadable_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("opener");
        QTest::addColumn<int>("style");
        for (double scale : {1.0, 1.5, 2.0}) {
            for (const char *opener : {"window", "list", "item pane", "category tree"})
                QTest::addRow("%s from the %s", qPrintable(pkScaleName(scale)), opener)
                    << scale << QString::fromLatin1(opener) << 0;
        }
        QTest::newRow("big from the list in Beige") << 2.0 << QStringLiteral("list") << 6;
    }
    void boxReadable()
    {
        QFETCH(double, scale);
        QFETCH(QString, opener);
        QFETCH(int, style);
        openSampleAt(scale);
        c()->m_styleActions.at(style)->trigger();
        QWidget *parent = c();
        if (opener == QLatin1String("list"))
            parent = table();
        else if (opener == QLatin1String("item pane"))
            parent = c()->m_itemPreview;
        else if (opener == QLatin1String("category tree"))
            parent = c()->m_categoryList;
        QVERIFY(parent);

        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        const QString shot = QStringLiteral("textscale-box-%1-%2%3.png")
                                 .arg(pkScaleName(scale), QString(opener).replace(QLatin1Char(' '), QLatin1Char('-')),
                                      style ? QStringLiteral("-beige") : QString());
        int labelPixels = 0;
        driver.act([&](QWidget *window) {
            if (const CInfoDlg *dlg = window->findChild<CInfoDlg *>())
                labelPixels = dlg->m_label->font().pixelSize();
        }, QStringLiteral("Information"));
        pkShootNextInfoBox(driver, &box, QStringLiteral("Information"), shot, kPkEventCeilingMs);
        const int result = CInfoDlgWin::showInfoMessageBox(
            QStringLiteral("Information"), QStringLiteral("The collection holds 6 items."), c()->m_settings, parent);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QCOMPARE(result, 0);
        QCOMPARE(box.text, QStringLiteral("The collection holds 6 items."));
        QCOMPARE(labelPixels, qRound(12 * scale));
        QVERIFY(box.drawn);
        QVERIFY2(box.contrast >= 4.5, qPrintable(QString::number(box.contrast)));
    }

    // The question the Delete button asks, at "Big", as the user sees it.
    void deleteQuestionAtBig()
    {
        openSampleAt(2.0);
        QVERIFY(c()->selectFirsItem());
        const int items = c()->m_doc->items.size();
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sInfoBoxShot box;
        driver.act([&box](QWidget *window) { box = pkShootInfoBox(window, QStringLiteral("textscale-delete-big.png")); },
                   QStringLiteral("Question"))
            .click(QStringLiteral("No"), QStringLiteral("Question"));
        driver.start(kPkEventCeilingMs);
        c()->m_btnDelete->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QVERIFY(box.text.contains(QStringLiteral("delete selected item")));
        QVERIFY(box.drawn);
        QVERIFY2(box.contrast >= 4.5, qPrintable(QString::number(box.contrast)));
        QCOMPARE(c()->m_doc->items.size(), items);
    }
};

PK_TEST_MAIN(TestTextScale)
#include "tst_textscale.moc"
