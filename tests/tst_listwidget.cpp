// The item list pane: its parts and their placement, the zoom panel, and the
// cards view state (the zoom stored per card template) including damaged
// state lists and a round trip through the collection file.
#include <QBuffer>
#include <QDataStream>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "browse/itemtable.h"
#include "browse/griddelegate.h"
#include "browse/icondelegate.h"
#include "browse/listview.h"
#include "browse/listwidget.h"
#include "testenv.h"

namespace {

// An open collection (one String field and the default-values item).
std::unique_ptr<CDataFile> openCollection(int cardTemplates = 0)
{
    // The caller owns the collection, while a widget built on df.get() holds a plain pointer. The
    // tests therefore declare the collection before the widget, so that it is destroyed after it.
    std::unique_ptr<CDataFile> df(new CDataFile(nullptr, nullptr));
    CDataFile::sdtype f;
    f.type = CDataFile::DT_STRING;
    f.fieldId = QStringLiteral("title");
    df->doc.fields.append(f);
    df->construcDataLine(df->doc.defaultLine);
    df->folder = QStringLiteral("/nowhere/");
    df->fileName = QStringLiteral("Cards.qvd");
    // The template text is the same each time; what the tests vary is the number of templates.
    for (int i = 0; i < cardTemplates; ++i)
        df->doc.cardTemplates.append(QByteArray("template"));
    return df;
}

// The arguments of one saveScaled() call, so that a data row can list several calls to run in
// sequence.
struct Call
{
    int cardTemplate;
    int percent;
};

} // namespace

// QtTest needs the type of a data column to be a declared metatype. The macro specialises a Qt
// template and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Call>)

class TestListWidget : public QObject
{
    Q_OBJECT
private slots:
    void partsAndPlacement()
    {
        CAppSettings settings;
        // A scale other than 1 shows which numbers follow it: the row slider keeps its unscaled
        // value of 22, while its label reads 22 * 1.5 = 33 pixels.
        settings.textScale = 1.5;
        auto df = openCollection();
        CDataFile::sFormulaElement search;
        CListWidget list(nullptr, &settings, df.get(), &search);

        QVERIFY(list.m_table && list.m_table->parentWidget() == &list);
        QCOMPARE(list.m_table->rowCount(), 0);
        QVERIFY(list.m_table->verticalHeader()->isHidden());
        QVERIFY(list.m_table->alternatingRowColors());
        QVERIFY(!list.m_table->showGrid());
        QCOMPARE(list.m_table->itemDelegate(), static_cast<QAbstractItemDelegate *>(list.m_gridDelegate));
        QCOMPARE(list.m_table->itemDelegateForColumn(1), static_cast<QAbstractItemDelegate *>(list.m_iconDelegate));
        // Column 2 has no delegate of its own and falls back to the table-wide grid delegate. The
        // icon delegate of column 1 is given both the table and that grid delegate.
        QCOMPARE(list.m_table->itemDelegateForColumn(2), nullptr);
        QCOMPARE(list.m_gridDelegate->m_search, &search);
        QCOMPARE(list.m_gridDelegate->m_dataFile, df.get());
        QCOMPARE(list.m_iconDelegate->m_table, static_cast<QAbstractItemView *>(list.m_table));
        QCOMPARE(list.m_iconDelegate->m_textDelegate, static_cast<QAbstractItemDelegate *>(list.m_gridDelegate));
        QCOMPARE(list.m_search, &search);

        // isHidden() tells whether a widget was hidden explicitly. isVisible() would be false for
        // every part here, because the window has not been shown yet.
        QVERIFY(list.m_cardsView->isHidden());
        QCOMPARE(list.m_cardsView->viewMode(), QListView::IconMode);
        QCOMPARE(list.m_cardsView->movement(), QListView::Static);
        QCOMPARE(list.m_cardsView->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list.m_cardsView->resizeMode(), QListView::Adjust);
        QCOMPARE(list.m_cardsView->spacing(), 2);
        QCOMPARE(list.m_cardsView->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(list.m_cardsScale, 1.0);
        QCOMPARE(list.m_cardWidth, 0);
        QCOMPARE(list.m_cardHeight, 0);

        QCOMPARE(list.m_zoomPanel->size(), QSize(145, 22));
        QCOMPARE(list.m_zoomPanel->frameShape(), QFrame::NoFrame);
        QCOMPARE(list.m_cardsSlider->parentWidget(), static_cast<QWidget *>(list.m_zoomPanel));
        QCOMPARE(list.m_cardsSlider->geometry(), QRect(0, 0, 100, 22));
        QCOMPARE(list.m_cardsSlider->minimum(), 25);
        QCOMPARE(list.m_cardsSlider->maximum(), 400);
        QCOMPARE(list.m_cardsSlider->value(), 100);
        QCOMPARE(list.m_cardsLabel->geometry(), QRect(105, 0, 40, 22));
        QCOMPARE(list.m_cardsLabel->text(), QStringLiteral("100%"));
        QCOMPARE(list.m_rowSlider->geometry(), QRect(0, 0, 100, 22));
        QCOMPARE(list.m_rowSlider->minimum(), 22);
        QCOMPARE(list.m_rowSlider->maximum(), 176);
        QCOMPARE(list.m_rowSlider->value(), 22);
        QCOMPARE(list.m_rowLabel->geometry(), QRect(105, 0, 45, 22));
        QCOMPARE(list.m_rowLabel->text(), QStringLiteral("33px"));
        // The two sliders share the same rectangle in the panel, so one pair has to be hidden. A
        // new list starts with the cards zoom.
        QVERIFY(list.m_rowSlider->isHidden());
        QVERIFY(list.m_rowLabel->isHidden());
        QVERIFY(!list.m_cardsSlider->isHidden());
        // Two QImages with different formats compare as unequal, and a pixmap may hand back
        // another format than it was given. The conversion loses nothing, because the marker has
        // just opaque black and fully transparent pixels.
        QCOMPARE(list.m_zoomPanel->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32), list.m_markerImage);

        list.resize(400, 300);
        list.show();
        // Qt holds back the resize event of a hidden widget until it is shown, so the placement
        // can be checked only from here on.
        QVERIFY(QTest::qWaitForWindowExposed(&list, kPkEventCeilingMs));
        // At 400 by 300 the backdrop leaves 7 pixels above and 1 below, as 7 + 292 = 299. The
        // table lies inside it by 2 pixels at the sides and 1 at top and bottom; the cards view
        // covers it exactly.
        QCOMPARE(list.m_backdrop->geometry(), QRect(0, 7, 400, 292));
        QCOMPARE(list.m_table->geometry(), QRect(2, 8, 396, 290));
        QCOMPARE(list.m_cardsView->geometry(), QRect(0, 7, 400, 292));
        QVERIFY(list.m_backdrop->isVisible());
    }

    // Draws the expected picture by hand: a line two pixels wide over the full height, widening at
    // the foot to 4 pixels in row 19, 6 in row 20 and 8 in row 21, on a transparent ground.
    void markerPicture()
    {
        const QImage marker = CListWidget::makeMarkerImage();
        QCOMPARE(marker.size(), QSize(145, 22));
        QImage expected(145, 22, QImage::Format_ARGB32);
        expected.fill(Qt::transparent);
        const QRgb black = qRgba(0, 0, 0, 255);
        for (int y = 0; y <= 21; ++y) {
            expected.setPixel(25, y, black);
            expected.setPixel(26, y, black);
        }
        for (int y = 19; y <= 21; ++y) {
            expected.setPixel(24, y, black);
            expected.setPixel(27, y, black);
        }
        for (int y = 20; y <= 21; ++y) {
            expected.setPixel(23, y, black);
            expected.setPixel(28, y, black);
        }
        expected.setPixel(22, 21, black);
        expected.setPixel(29, 21, black);
        QCOMPARE(marker.convertToFormat(QImage::Format_ARGB32), expected);
    }

    // Element 0 of the state names the chosen card template, with -1 for the default card. Element
    // 1 holds the zooms joined by "[,]": part 0 belongs to the default card and part n + 1 to
    // template n.
    void saveScaled_data()
    {
        QTest::addColumn<int>("templates");
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<QList<Call>>("calls");
        QTest::addColumn<QStringList>("expected");

        // The first change only sets up element 1; the controller passes -2
        // while the list is empty, then the template element 0 names.
        QTest::newRow("first change") << 0 << QStringList() << QList<Call>{{-2, 130}}
                                      << QStringList{"-1", "100"};
        QTest::newRow("second change") << 0 << QStringList() << QList<Call>{{-2, 130}, {-1, 130}}
                                       << QStringList{"-1", "130"};
        QTest::newRow("first change, templates") << 2 << QStringList() << QList<Call>{{-2, 70}}
                                                 << QStringList{"-1", "100[,]100[,]100"};
        QTest::newRow("element 0 only") << 1 << QStringList{"0"} << QList<Call>{{0, 70}}
                                        << QStringList{"0", "100[,]100"};
        // Template 1 is part 2, which this state lacks, so the first call extends it to
        // "100[,]150[,]80". The second call then replaces part 0 with 60.
        QTest::newRow("template then default") << 2 << QStringList{"1", "100[,]150"}
                                               << QList<Call>{{1, 80}, {-1, 60}}
                                               << QStringList{"1", "60[,]150[,]80"};
        QTest::newRow("extra parts kept") << 1 << QStringList{"-1", "1[,]2[,]3[,]4"} << QList<Call>{{0, 50}}
                                          << QStringList{"-1", "1[,]50[,]3[,]4"};
        // With one template the valid indices are -1 and 0. The extremes are here because the part
        // number is the index plus one, which would overflow at 2147483647. The lowest int is
        // written as a subtraction, as 2147483648 does not fit an int.
        QTest::newRow("template outside") << 1 << QStringList{"-1", "100[,]100"}
                                          << QList<Call>{{5, 70}, {-2, 70}, {-2147483647 - 1, 70}, {2147483647, 70}}
                                          << QStringList{"-1", "100[,]100"};
        // An empty element 1 counts as one empty part for the default card. It stays empty, and
        // the zoom of template 0 follows it.
        QTest::newRow("empty element 1") << 1 << QStringList{"-1", ""} << QList<Call>{{0, 90}}
                                         << QStringList{"-1", "[,]90"};
        QTest::newRow("later elements kept") << 0 << QStringList{"-1", "100", "extra"} << QList<Call>{{-1, 40}}
                                             << QStringList{"-1", "40", "extra"};
    }

    void saveScaled()
    {
        QFETCH(int, templates);
        QFETCH(QStringList, state);
        QFETCH(QList<Call>, calls);
        QFETCH(QStringList, expected);
        auto df = openCollection(templates);
        df->doc.cardSettings = state;
        for (const Call &c : calls)
            CListWidget::saveScaled(c.cardTemplate, c.percent, df.get());
        QCOMPARE(df->doc.cardSettings, expected);
        CListWidget::saveScaled(0, 10, nullptr); // no collection: nothing to do
    }

    void getScaled_data()
    {
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<int>("cardTemplate");
        QTest::addColumn<int>("expected");

        // Element 1 splits into seven parts, read with the indices -1 to 5. A part that is not a
        // decimal number within the int range gives 100.
        const QStringList garbage{"x", "abc[,]150[,][,]-7[,]99999999999[,]12.5[,]0x20"};
        QTest::newRow("empty list") << QStringList() << -1 << 100;
        QTest::newRow("element 0 only") << QStringList{"-1"} << -1 << 100;
        QTest::newRow("default card") << QStringList{"-1", "60[,]150[,]80"} << -1 << 60;
        QTest::newRow("template 1") << QStringList{"-1", "60[,]150[,]80"} << 1 << 80;
        QTest::newRow("missing part") << QStringList{"-1", "60"} << 0 << 100;
        QTest::newRow("below the default card") << QStringList{"-1", "60"} << -2 << 100;
        QTest::newRow("huge index") << QStringList{"-1", "60"} << 2147483647 << 100;
        QTest::newRow("lowest index") << QStringList{"-1", "60"} << -2147483647 - 1 << 100;
        QTest::newRow("not a number") << garbage << -1 << 100;
        QTest::newRow("number") << garbage << 0 << 150;
        QTest::newRow("empty part") << garbage << 1 << 100;
        // The number comes back as stored, without limits. Index 2 also lies outside the two
        // templates of this collection, so reading depends on the parts present and not on the
        // number of templates.
        QTest::newRow("negative number") << garbage << 2 << -7;
        QTest::newRow("too large") << garbage << 3 << 100;
        QTest::newRow("fraction") << garbage << 4 << 100;
        QTest::newRow("hexadecimal") << garbage << 5 << 100;
        // Without "[,]" the whole text is one part, so template 0 finds no part 1.
        QTest::newRow("other separators") << QStringList{"-1", "60,70;80"} << 0 << 100;
    }

    void getScaled()
    {
        QFETCH(QStringList, state);
        QFETCH(int, cardTemplate);
        QFETCH(int, expected);
        auto df = openCollection(2);
        df->doc.cardSettings = state;
        const QStringList before = df->doc.cardSettings;
        QCOMPARE(CListWidget::getScaled(cardTemplate, df.get()), expected);
        QCOMPARE(df->doc.cardSettings, before); // reading changes nothing
        QCOMPARE(CListWidget::getScaled(cardTemplate, nullptr), 100);
    }

    void zoomSurvivesReopening()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto df = openCollection(1);
        // This call has to come first. While the state is empty a call creates the elements
        // without storing its zoom, so the 175 would otherwise be lost.
        CListWidget::saveScaled(-2, 100, df.get());
        CListWidget::saveScaled(-1, 175, df.get());
        CListWidget::saveScaled(0, 40, df.get());
        QCOMPARE(df->doc.cardSettings, QStringList({"-1", "175[,]40"}));

        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QDataStream out(&buffer);
        // The reading stream below has to use the same version, because the version decides how Qt
        // types are encoded.
        out.setVersion(QDataStream::Qt_4_6);
        QVERIFY(df->save(out, dir.path() + QStringLiteral("/"), QStringLiteral("Cards.qvd"), false, true));
        buffer.close();

        CDataFile reopened(nullptr, nullptr);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream in(&buffer);
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(reopened.load(in, QString(), QString(), nullptr), CDataFile::kLoadOk);
        QCOMPARE(reopened.doc.cardSettings, QStringList({"-1", "175[,]40"}));
        QCOMPARE(CListWidget::getScaled(-1, &reopened), 175);
        QCOMPARE(CListWidget::getScaled(0, &reopened), 40);
    }

    // Two templates make -1, 0 and 1 the possible results. An index outside that range or a text
    // that is not a number gives -1, the default card.
    void chosenCardTemplate_data()
    {
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<int>("expected");
        QTest::newRow("empty") << QStringList() << -1;
        QTest::newRow("default card") << QStringList{"-1"} << -1;
        QTest::newRow("template 1") << QStringList{"1", "100"} << 1;
        QTest::newRow("beyond the templates") << QStringList{"5", "100"} << -1;
        QTest::newRow("negative") << QStringList{"-3"} << -1;
        QTest::newRow("not a number") << QStringList{"card"} << -1;
    }

    void chosenCardTemplate()
    {
        QFETCH(QStringList, state);
        QFETCH(int, expected);
        auto df = openCollection(2);
        df->doc.cardSettings = state;
        QCOMPARE(CListWidget::chosenCardTemplate(df.get()), expected);
    }

    void updateThumbsSetsTheZoom_data()
    {
        QTest::addColumn<QStringList>("state");
        QTest::addColumn<int>("slider");
        QTest::newRow("empty list") << QStringList() << 100;
        QTest::newRow("default card") << QStringList{"-1", "150[,]60"} << 150;
        QTest::newRow("template 0") << QStringList{"0", "150[,]60"} << 60;
        // Element 0 read as a number as the controller reads it (0).
        QTest::newRow("element 0 not a number") << QStringList{"zz", "150[,]60"} << 60;
        QTest::newRow("garbage part") << QStringList{"-1", "abc"} << 100;
        // The slider's range of 25 to 400 limits the stored number, and the label shows the
        // limited one.
        QTest::newRow("above the slider") << QStringList{"-1", "1000"} << 400;
        QTest::newRow("below the slider") << QStringList{"-1", "-50"} << 25;
    }

    void updateThumbsSetsTheZoom()
    {
        QFETCH(QStringList, state);
        QFETCH(int, slider);
        CAppSettings settings;
        auto df = openCollection(1);
        df->doc.cardSettings = state;
        CListWidget list(nullptr, &settings, nullptr, nullptr);
        // No row expects 300, so each row has to move the slider and one signal is due. The spy is
        // attached afterwards so that this move is not counted.
        list.m_cardsSlider->setValue(300);
        QSignalSpy moved(list.m_cardsSlider, &QSlider::valueChanged);
        list.updateThumbs(df.get());
        QCOMPARE(list.m_dataFile, df.get());
        QCOMPARE(list.m_cardsSlider->value(), slider);
        QCOMPARE(list.m_cardsLabel->text(), QString::number(slider) + QStringLiteral("%"));
        QCOMPARE(moved.count(), 1);
        // Setting the slider must not write the zoom back: with 1000 stored, a save would replace
        // it by the limited 400.
        QCOMPARE(df->doc.cardSettings, state);
    }

    // Both collections store 150, yet the slider stays at 100. Construction does not apply the
    // zoom, and updateThumbs() takes over the pointer but leaves the slider alone when the
    // collection is not open or is null.
    void updateThumbsWithoutCollection()
    {
        CAppSettings settings;
        auto df = openCollection();
        df->doc.cardSettings = QStringList{"-1", "150"};
        CListWidget list(nullptr, &settings, df.get(), nullptr);
        QSignalSpy moved(list.m_cardsSlider, &QSlider::valueChanged);

        CDataFile closed(nullptr, nullptr);
        closed.doc.cardSettings = QStringList{"-1", "150"};
        list.updateThumbs(&closed);
        QCOMPARE(list.m_dataFile, &closed);
        // This also makes the list let go of the closed collection, which is declared after the
        // list and so destroyed before it.
        list.updateThumbs(nullptr);
        QCOMPARE(list.m_dataFile, static_cast<CDataFile *>(nullptr));
        QCOMPARE(list.m_cardsSlider->value(), 100);
        QCOMPARE(list.m_cardsLabel->text(), QStringLiteral("100%"));
        QCOMPARE(moved.count(), 0);
    }
};

PK_TEST_MAIN(TestListWidget)
#include "tst_listwidget.moc"
