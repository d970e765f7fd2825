// The item list's card view: card sizes at each zoom and text scale, the
// selection veil, Icon pictures and quick-search marks on the cards, the
// stored zoom per template, and, through the main window, one card per table
// row, the shared selection, the card template menu, the Cards Manager
// button and a QR card read back by zbarimg.
#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "browse/itemtable.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "widgets/mytablewidgetitem.h"
#include "browsefixture.h"
#include "cards/viewitemdelegate.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "hangguard.h"
#include "hostilereports.h"
#include "mainwindow/pk.h"
#include "mainwindow/vuzerized.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "reportfixture.h"
#include "screenshot.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "testenv.h"
#include "zbarread.h"

namespace {

// Serialises a report into the byte form that doc.cardTemplates holds, one array per template;
// qrTemplate() hands its finished page here.
QByteArray saved(CReportPE &doc)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The version must be set before save() writes anything: it decides how Qt types are encoded,
    // and without it the bytes would follow the default of the Qt in use.
    out.setVersion(QDataStream::Qt_4_6);
    doc.save(out);
    return bytes;
}

// A card template of w x h units showing the title in a QR code.
QByteArray qrTemplate(CDataFile *data, CAppSettings *settings, QSizeF size)
{
    CReportPE doc(data, settings);
    // This name is the text the template menu shows for the card, which
    // templateMenuSwitchesTemplates() compares.
    doc.reportName = QStringLiteral("QR");
    doc.currentPage->setPageSize(size);
    // The code keeps a margin of 10 units on each side: on a 300 x 300 page its box is 280 x 280,
    // on a 400 x 200 page 380 x 180.
    CREPageItem *code = placeContent(doc.currentPage, CREPageItem::KindBarcode, 10, 10,
                                     size.width() - 20, size.height() - 20, QStringLiteral("title"));
    code->barcodeType = 0;
    code->alignment = 4;
    return saved(doc);
}

// Pixels within tolerance of colour on every channel (thumbnails are lossy).
int countColour(const QImage &image, const QColor &colour, int tolerance = 0)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p(image.pixel(x, y));
            // The bounds are inclusive and alpha is ignored. With tolerance 12 around (20, 110,
            // 190), red may be 8 to 32, green 98 to 122 and blue 178 to 202; with 0 only the exact
            // colour counts.
            n += qAbs(p.red() - colour.red()) <= tolerance && qAbs(p.green() - colour.green()) <= tolerance
                         && qAbs(p.blue() - colour.blue()) <= tolerance
                     ? 1
                     : 0;
        }
    }
    return n;
}

} // namespace

// Drives the card view through a browse window that is built anew for each test. A test usually
// loads titles, calls OnThumb() to show the cards, and then reads either the list widget's fields
// or the pictures its delegate draws. The accessors go through m_window, so they hold only between
// init() and cleanup().
class TestCardView : public QObject
{
    Q_OBJECT

    std::unique_ptr<PK> m_window;
    CVuzerized *c() const { return m_window->m_controller; }
    CListWidget *list() const { return c()->m_listWidget; }
    CItemTable *table() const { return list()->m_table; }
    CListView *cards() const { return list()->m_cardsView; }

    void load(const QStringList &titles) { pkLoadBrowseItems(c(), pkTitledItems(titles)); }
    // The line number the card view shows in card k (what the controller's
    // cardLineNumber reads): -1 past the last card.
    int cardLine(int k) const
    {
        const QAbstractItemModel *model = cards()->model();
        // The range is checked first because an invalid index yields an empty variant, which
        // toInt() would turn into 0 and so hide that the position is outside the model.
        if (k < 0 || k >= model->rowCount())
            return -1;
        return model->index(k, 0).data(MyTableWidgetItem::kLineRole).toInt();
    }
    // Reads the same role as cardLine(), so equal results for one position mean that the card and
    // the table row stand for the same item. There is no range check here: callers pass existing
    // rows.
    int tableLine(int row) const
    {
        return table()->model()->index(row, 0).data(MyTableWidgetItem::kLineRole).toInt();
    }

private slots:
    // Qt Test runs this before each test function and each data row. The empty scripts are
    // installed before the window is built, so they are already in force during its construction.
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        m_window.reset(pkMakeBrowseWindow());
    }
    // Runs after a failed test too. The window goes first, while the scripts are still installed,
    // and only then are the scripts cleared.
    void cleanup()
    {
        m_window.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    void defaultCardSizes()
    {
        load({"Dune", "Emma", "Ulysses"});
        QVERIFY(c()->m_btnCards->isEnabled());
        c()->OnThumb();
        QCOMPARE(list()->m_cardWidth, 112);
        QCOMPARE(list()->m_cardHeight, 112);
        QCOMPARE(list()->m_cardsSlider->value(), 100);
        QCOMPARE(list()->m_cardDocument->reportName, QStringLiteral("Cards"));
        const QModelIndex first = cards()->model()->index(0, 0);
        QCOMPARE(list()->m_cardDelegate->sizeHint(QStyleOptionViewItem(), first), QSize(112, 112));

        c()->m_settings->textScale = 1.5;
        list()->m_cardsSlider->setValue(200);
        // Slider and text scale multiply: 112 x 200 / 100 x 1.5 = 336.
        QCOMPARE(list()->m_cardDelegate->sizeHint(QStyleOptionViewItem(), first), QSize(336, 336));
        m_window->show();
        QCoreApplication::processEvents();
        // The delegate's hint alone does not prove the layout, so the view is shown, its events
        // are processed, and the rectangle it really gave the card is compared.
        QCOMPARE(cards()->visualRect(first).size(), QSize(336, 336));
        c()->m_settings->textScale = 1;
    }

    // Paints one selected card straight into an image, without the view, so that single pixels can
    // be checked.
    void selectedVeil()
    {
        load({"Dune"});
        c()->OnThumb();
        QImage image(112, 112, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 112, 112);
        option.state = QStyle::State_Selected;
        {
            // The painter lives in its own block so that it has ended before the image's pixels
            // are read.
            QPainter painter(&image);
            list()->m_cardDelegate->paint(&painter, option, cards()->model()->index(0, 0));
        }
        // The veil turns white into 150 grey. It reaches pixel 110 of the 112 pixel card and
        // leaves column 111 out, so a rectangle one pixel wider or narrower fails one of these
        // five checks.
        QCOMPARE(QColor(image.pixel(110, 110)), QColor(150, 150, 150));
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(150, 150, 150));
        QCOMPARE(QColor(image.pixel(110, 50)), QColor(150, 150, 150));
        QVERIFY(QColor(image.pixel(111, 111)) != QColor(150, 150, 150));
        QVERIFY(QColor(image.pixel(111, 50)) != QColor(150, 150, 150));
    }

    void oneCardPerRowAndSharedSelection()
    {
        load({"Dune", "Emma", "Ulysses", "Beloved"});
        m_window->show();
        c()->OnThumb();
        QCoreApplication::processEvents();
        QCOMPARE(cards()->model()->rowCount(), table()->rowCount());
        for (int r = 0; r < table()->rowCount(); ++r)
            QCOMPARE(cardLine(r), tableLine(r));
        // Sorting changes the row order but not the items' line numbers; the second loop shows
        // that the cards follow the table's new order.
        table()->sortByColumn(0, Qt::DescendingOrder);
        for (int r = 0; r < table()->rowCount(); ++r)
            QCOMPARE(cardLine(r), tableLine(r));
        QCOMPARE(cardLine(99), -1);

        // A card clicked is the table's current row and the item pane's item.
        const QRect rect = cards()->visualRect(cards()->model()->index(2, 0));
        // visualRect() is meaningful only once the view is shown and laid out, which is why show()
        // and processEvents() come first. With an invalid rectangle the click below would miss the
        // card.
        QVERIFY(rect.isValid());
        // The click goes to the viewport because visualRect() is in viewport coordinates.
        QTest::mouseClick(cards()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QCOMPARE(table()->currentRow(), 2);
        QVERIFY(table()->selectionModel()->isSelected(table()->model()->index(2, 0)));
        // After the sort, row 2 need not be the item's position in the collection, so the index is
        // looked up from the row's line number.
        QCOMPARE(c()->m_localRes->currentItem, c()->m_dataFile->getIndex(tableLine(2)));
        // A row selected in the table is a selected card.
        table()->selectRow(1);
        QVERIFY(cards()->selectionModel()->isSelected(cards()->model()->index(1, 0)));
        // Card 2 was selected by the click above; selecting row 1 has to replace that selection,
        // not add to it.
        QVERIFY(!cards()->selectionModel()->isSelected(cards()->model()->index(2, 0)));
        const QImage shot = pkSaveShot(m_window.get(), QStringLiteral("card-view.png"));
        QVERIFY(!shot.isNull());
    }

    void quickSearchMarksCardTexts()
    {
        load({"Dune", "Emma"});
        c()->OnThumb();
        CDataFile *data = c()->m_dataFile;
        const QColor mark(0xF6, 0xCA, 0x29);
        const QImage plain = list()->m_cardDelegate->cardImage(tableLine(0));
        // The unmarked card must hold no pixel of the mark colour, otherwise the count after the
        // search would prove nothing. Drawing it first also puts the same line through cardImage()
        // before the search changes.
        QCOMPARE(countColour(plain, mark), 0);
        data->local.activeFilter = 1;
        CDataFile::sFormulaElement search;
        // The search text is the first two letters of the title in row 0, \"Du\" for Dune, so that
        // card is sure to contain a match.
        search.value = table()->model()->index(0, 0).data().toString().left(2);
        data->local.search.conditions = {search};
        c()->m_searchCondition.value = search.value;
        // A new search is a new picture, not the cached one.
        QVERIFY(countColour(list()->m_cardDelegate->cardImage(tableLine(0)), mark) > 10);
    }

    void iconPicturesShow()
    {
        // This test uses a report fixture with its own storage and data, and a delegate built by
        // hand, instead of the window's list.
        CReportFixture fx;
        fx.addItem(QStringLiteral("Dune"), QStringLiteral("D-1"));
        QImage cover(40, 40, QImage::Format_RGB32);
        cover.fill(QColor(20, 110, 190));
        const idNameImg stored = fx.storage->addImage(&cover, QStringLiteral("Cover"));
        SDTImageList pictures;
        pictures.images = {stored};
        fx.data->doc.items.at(0)->values[fx.field(QStringLiteral("pics"))] = CFieldValue(pictures);
        // The thumbnail folder has to exist before loadThumbIcon() is called.
        QVERIFY(QDir().mkpath(fx.storage->settings.thumbFolder));
        fx.storage->settings.previewPictures = 1;
        fx.storage->settings.previewQuality = 1;
        fx.storage->loadThumbIcon(0, {}, 0, {stored}, true, false);
        // Checks the thumbnail by itself first, so that a failure further down points to the
        // drawing of the card and not to the loading.
        QVERIFY(!fx.storage->getThumbImage(0).value(0).isNull());

        CReportPE doc(fx.data.get(), &fx.settings);
        doc.currentPage->setPageSize(QSizeF(150, 150));
        placeContent(doc.currentPage, CREPageItem::KindIcon, 0, 0, 150, 150, QStringLiteral("icon"));
        // The delegate is given pointers to these values and to doc. They are declared before it
        // and therefore outlive it; moving them below the delegate would reverse the order of
        // destruction.
        int width = 112, height = 112;
        double zoom = 1.0;
        viewItemDelegate delegate(fx.storage.get());
        delegate.m_file = fx.data.get();
        delegate.m_document = &doc;
        delegate.m_width = &width;
        delegate.m_height = &height;
        delegate.m_zoom = &zoom;
        // Cards are asked for by line number, not by the item's position in the collection.
        const QImage card = delegate.cardImage(fx.data->doc.items.at(0)->lineNo);
        // The cover passes through a thumbnail, so its colour is matched loosely; 200 is a small
        // part of the 112 x 112 = 12544 pixels.
        QVERIFY(countColour(card, QColor(20, 110, 190), 12) > 200);
        QCOMPARE(delegate.cachedCards(), 1);
        // A line that names no item gives the blank card.
        QCOMPARE(delegate.cardImage(12345).size(), QSize(10, 10));
    }

    void zoomPerTemplate()
    {
        load({"Dune"});
        CDataFile *data = c()->m_dataFile;
        // These bytes are not real reports. That does no harm here, as the test never switches to
        // the cards and only the settings strings are compared.
        data->doc.cardTemplates << QByteArray("a") << QByteArray("b");
        data->doc.cardSettings = QStringList({"-1", "100[,]150"});
        CListWidget::saveScaled(1, 80, data);
        // Element 1 holds the zooms joined by \"[,]\", with the default card first, so template k
        // sits at position k + 1. Template 1 goes to position 2, which did not exist yet and is
        // appended as 80.
        QCOMPARE(data->doc.cardSettings.at(1), QStringLiteral("100[,]150[,]80"));
        CListWidget::saveScaled(-1, 60, data);
        // Template -1 is the default card at position 0: 100 becomes 60 and the other zooms stay
        // as they were.
        QCOMPARE(data->doc.cardSettings.at(1), QStringLiteral("60[,]150[,]80"));
    }

    void templateMenuSwitchesTemplates()
    {
        load({"Dune", "Emma"});
        CDataFile *data = c()->m_dataFile;
        data->doc.cardTemplates << qrTemplate(data, c()->m_settings, QSizeF(300, 300))
                                << qrTemplate(data, c()->m_settings, QSizeF(400, 200));
        // Element 0 naming no template: the default card.
        data->doc.cardSettings = QStringList({"5"});
        c()->OnThumb();
        QCOMPARE(list()->m_cardWidth, 112);
        QVERIFY(c()->m_btnCardsMenu->isEnabled());
        QTest::mouseClick(c()->m_btnCardsMenu, Qt::LeftButton);
        // One action for the default card and one for each of the two templates, so action k + 1
        // stands for template k.
        QCOMPARE(c()->m_cardActions.size(), 3);
        QCOMPARE(c()->m_cardActions.at(0)->text(), QStringLiteral("Default"));
        QCOMPARE(c()->m_cardActions.at(1)->text(), QStringLiteral("QR"));
        QVERIFY(c()->m_cardActions.at(0)->isChecked());
        c()->m_cardsMenu->hide();

        // Cleared so that the flag checked below can only come from choosing another template.
        c()->m_localRes->modified = false;
        c()->m_cardActions.at(2)->trigger();
        // Action 2 is template 1, and element 0 of the settings stores that template index.
        QCOMPARE(data->doc.cardSettings.first(), QStringLiteral("1"));
        QVERIFY(c()->m_localRes->modified);
        // The page size is divided by 1.334 and cut, not rounded: 400 gives 299 and 200 gives 149.
        QCOMPARE(list()->m_cardWidth, int(400 / 1.334));
        QCOMPARE(list()->m_cardHeight, int(200 / 1.334));
        c()->OnThumbSelSet();
        QVERIFY(c()->m_cardActions.at(2)->isChecked());
        c()->m_cardsMenu->hide();
    }

    void managerButtonOpensTheManager()
    {
        load({"Dune"});
        c()->OnThumb();
        QVERIFY(c()->m_btnCardsManager->isEnabled());
        QStringList opened;
        // The handler is installed before the click because the click itself opens the dialog. It
        // notes the class name, so the test needs no header of the dialog.
        CUiSeam::setDialogHandler([&](QDialog *d) {
            opened << QString::fromLatin1(d->metaObject()->className());
            return true;
        });
        QTest::mouseClick(c()->m_btnCardsManager, Qt::LeftButton);
        // Comparing the whole list also fails if a second dialog was opened.
        QCOMPARE(opened, QStringList({"CCManagerThumbnailDlgWin"}));
    }

    // The shared helper adds the rows, with the columns damage and loads that the test fetches;
    // the test runs once per row.
    void hostileTemplateOfAnOpenedCollection_data() { pkAddHostileReportRows(); }

    // Someone's collection whose card template has an outline or font the
    // toolkit cannot draw, saved in the card view: opening it shows the
    // cards at once. A damaged template is dropped for the default card, the
    // collection opens whole and stays usable; a sound one is drawn.
    void hostileTemplateOfAnOpenedCollection()
    {
        QFETCH(QString, damage);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        load({"Dune", "Emma", "Ulysses"});
        CDataFile *data = c()->m_dataFile;
        // Opening gives ids to items that have none, which counts as a change. Numbering them 1 to
        // 3 before the save lets the check for an unmodified collection hold.
        for (int k = 0; k < data->doc.items.size(); ++k)
            data->doc.items[k]->staticId = k + 1;
        const QByteArray bytes = pkHostileReport(data, c()->m_settings, damage);
        QVERIFY(!bytes.isEmpty());
        data->doc.cardTemplates = {bytes};
        data->doc.cardSettings = QStringList({"0"});
        // The cards are showing when the collection is saved, so the card view is stored as its
        // view.
        c()->OnThumb();
        data->fileName = QStringLiteral("Cards.qvd");
        data->folder = dir.path() + QStringLiteral("/");
        QVERIFY(c()->saveDocument(false));
        // Back to the table before opening: cards visible afterwards must then have been brought
        // up by the opened file and not be left over.
        c()->OnList();
        QVERIFY(cards()->isHidden());

        m_window->show();
        {
            // The block limits the guard to the steps that lay out and draw with the template:
            // opening, pending events, each card's picture and the screenshot.
            CHangGuard guard(damage);
            c()->OnOpenDoc(true);
            QCoreApplication::processEvents();
            for (int r = 0; r < table()->rowCount(); ++r)
                QVERIFY(!list()->m_cardDelegate->cardImage(cardLine(r)).isNull());
            pkSaveShot(m_window.get(), loads ? QStringLiteral("cards-sound-template.png")
                                             : QStringLiteral("cards-damaged-template.png"));
        }
        // The pointer is fetched again after opening instead of relying on the one taken before
        // it.
        data = c()->m_dataFile;
        QVERIFY(!cards()->isHidden());
        QCOMPARE(data->doc.items.size(), 3);
        // Falling back to the default card must not touch the stored template: its bytes stay the
        // same, damaged or not.
        QCOMPARE(data->doc.cardTemplates, QList<QByteArray>({bytes}));
        QVERIFY(!c()->m_localRes->modified);
        QCOMPARE(cards()->model()->rowCount(), 3);
        if (loads) {
            QCOMPARE(list()->m_cardDocument->reportName, QStringLiteral("Hostile"));
            QCOMPARE(list()->m_cardWidth, int(400 / 1.334));
        } else {
            QCOMPARE(list()->m_cardDocument->reportName, QStringLiteral("Cards"));
            QCOMPARE(list()->m_cardWidth, 112);
        }
        // The template menu still lists it; choosing it again changes nothing.
        QTest::mouseClick(c()->m_btnCardsMenu, Qt::LeftButton);
        // The default card and the stored template, whether or not the template could be loaded.
        QCOMPARE(c()->m_cardActions.size(), 2);
        c()->m_cardsMenu->hide();
        c()->OnList();
        QVERIFY(!table()->isHidden());
    }

    void qrCardDecodes()
    {
        load({"Dune", "Emma"});
        CDataFile *data = c()->m_dataFile;
        data->doc.cardTemplates << qrTemplate(data, c()->m_settings, QSizeF(300, 300));
        data->doc.cardSettings = QStringList({"0"});
        c()->OnThumb();
        // A 300 unit page gives a card of int(300 / 1.334) = 224 pixels at 100, so 300 makes it
        // about 672, which leaves more pixels for each module of the code.
        list()->m_cardsSlider->setValue(300);
        QTemporaryDir dir;
        for (int r = 0; r < table()->rowCount(); ++r) {
            const QImage card = list()->m_cardDelegate->cardImage(cardLine(r));
            // Card r and table row r stand for the same item, so the text decoded from the card is
            // compared with that row's title, as UTF-8 bytes.
            QCOMPARE(pkZbarRead(card, dir.path()), table()->model()->index(r, 0).data().toString().toUtf8());
        }
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
PK_TEST_MAIN(TestCardView)
#include "tst_cardview.moc"
