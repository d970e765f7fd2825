// The report wizard: the fields it offers, the checklist and cards layouts
// of the worked examples on the 863.6 x 1117.6 page (read back from the saved
// file by the report loader), the title line, the new file's name, refused
// and failed saves, and bad input (no eligible fields, zero counts, a page
// too small). The wizard runs as the real window; OK is pressed on it.
#include "testenv.h"
#include "reportfixture.h"
#include "screenshot.h"
#include "windowtakeover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

#include "collection/constructbasefile.h"
#include "dialogs/infodlgwin.h"
#include "report/drawmode.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportfolder.h"
#include "report/reportpe.h"
#include "report/reportprintjob.h"
#include "report/reporttext.h"
#include "reports/papersizedlg.h"
#include "reports/papersizedlgwin.h"
#include "reports/wclcontainer.h"
#include "widgets/chipitem.h"
#include "reports/wclcontainerwidget.h"
#include "reports/wclitem.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"
#include "seams/uiseam.h"

namespace {
// Fixed notation with two decimals, so coordinates read back from a saved report compare as text
// without floating-point noise: 130.666… becomes "130.67".
QString num(double v)
{
    return QString::number(v, 'f', 2);
}

// "kind key x,y wxh slot" of a frame and its content. Only pictures get a
// slot from the wizard; the others keep the engine's 0.
QString describe(const CREPageItem *frame)
{
    // The frame carries place and size, its child carries kind, field key and slot, so a frame
    // passed here must have a child. Mapping the origin through the transform gives the top left
    // corner in the parent's units. A title field reads like "5 title 164.00,20.00 232.00x32.00
    // s0".
    const CREPageItem *c = frame->child;
    const QPointF p = frame->transform.map(QPointF(0, 0));
    return QStringLiteral("%1 %2 %3,%4 %5x%6 s%7")
        .arg(c->kind)
        .arg(c->fieldId)
        .arg(num(p.x()), num(p.y()), num(frame->size.width()), num(frame->size.height()))
        .arg(c->slot);
}

// The captions of a chip list in the order wclItems() gives them. The tests compare whole lists,
// so a changed order fails as well as a missing chip.
QStringList texts(const CWCLContainer *list)
{
    QStringList out;
    for (const CWCLItem *chip : list->m_area->wclItems())
        out << chip->m_text;
    return out;
}
}

// A test opens the wizard with open(), fills "Field order" with choose(), confirms, and then
// checks m_result, the boxes asked, the files in the folder and the report that loadSaved() reads
// back. init() and cleanup() surround every test function and every data row, so rows share no
// fixture or window.
class TestReportWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<CReportFixture> m_fx;
    // Holds raw pointers into the data and settings of m_fx, so it has to go first. Being declared
    // after m_fx, it is also destroyed before it.
    std::unique_ptr<CWizardContentListWin> m_win;

    // Borrowed from m_win: the pointer is good until the next open() or cleanup(), so don't keep
    // it across either.
    CWizardContentList *w() const { return m_win->m_dlg; }
    // Every shown chip of the window stands where its list puts it.
    bool chipsInPlace() const
    {
        // Hidden chips are passed over; one visible chip away from its target is enough for false.
        // screenshots() polls this while the chips are still moving.
        for (const CChipItem *chip : m_win->findChildren<CChipItem *>()) {
            if (chip->isVisible() && chip->pos() != QPoint(chip->m_targetX, chip->m_targetY))
                return false;
        }
        return true;
    }
    // Ends in a slash, so file names are appended directly. It is the folder where the tests
    // expect the wizard's new files.
    QString folder() const { return m_fx->dir.path() + QStringLiteral("/coll/"); }

    // Mode 0 is the checklist, mode 1 the cards. The pool is compared right after this call, so a
    // test that alters the fixture's fields does it before. A second call in one test replaces the
    // window, and pointers to the earlier one's chips die with it.
    void open(int mode)
    {
        m_win.reset(new CWizardContentListWin(m_fx->data.get(), &m_fx->settings, mode, nullptr));
    }

    // Copies the pool chips of these titles into "Field order", in order.
    void choose(const QStringList &titles)
    {
        // The order of the titles becomes the order of the fields in the block. Chips are read
        // from the pool and appended to the other list, so the list being walked stays unchanged.
        // The first chip with the title is taken.
        for (const QString &title : titles) {
            bool found = false;
            for (const CWCLItem *chip : w()->m_available->m_area->wclItems()) {
                if (chip->m_text == title) {
                    w()->m_fieldOrder->m_area->appendChip(chip->m_fieldIndex, chip->m_text, chip->m_type);
                    found = true;
                    break;
                }
            }
            // A failed QVERIFY2 leaves this helper, not the calling test: the test is marked
            // failed but goes on with the titles added so far.
            QVERIFY2(found, qPrintable(title));
        }
    }

    // The saved report read back by the loader.
    std::unique_ptr<CReportPE> loadSaved()
    {
        // Relies on m_reportPath, which stays empty after a refused save, so call it after OK gave
        // result 0. The caller owns the report and has to check it for null.
        return m_fx->readReport(w()->m_reportPath);
    }

    // One "title: text" entry for a message box, such as "Error: Can't save report!". An empty
    // list means the wizard asked nothing.
    static QStringList askedTexts()
    {
        QStringList out;
        for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
            out << asked.title + QStringLiteral(": ") + asked.text;
        return out;
    }

    QStringList reportFiles() const
    {
        // The trailing star also catches names that go on after ".pkr", so a leftover like
        // "wizard_report1.pkr.tmp" would show up in the comparisons. Sorting by name keeps the
        // lists comparable, and a folder that doesn't exist gives an empty list.
        return QDir(folder()).entryList({QStringLiteral("*.pkr*")}, QDir::Files, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        // Under CTest's runs with one serif family as "Times": that family.
        const QString wanted = QString::fromLocal8Bit(qgetenv("PK_TIMES_FAMILY"));
        // Without the variable the machine's own font is accepted. With it, a wrong family fails
        // here, and Qt Test then runs none of the test functions, whose measured heights would
        // belong to another font. The prefix match lets the answering family have a longer name.
        if (!wanted.isEmpty())
            QVERIFY2(QFontInfo(CREPageItem(nullptr).font).family().startsWith(wanted),
                     qPrintable(QFontInfo(CREPageItem(nullptr).font).family()));
    }
    void init()
    {
        CInfoDlgWin::setScriptedAnswers({});
        m_fx.reset(new CReportFixture);
        // This is record 0. textsStayInTheirObjects() adds two more items and addresses them as
        // records 1 and 2, so another item added here would shift those indexes.
        m_fx->addItem(QStringLiteral("Dune"), QStringLiteral("A1"), {Qt::red});
    }
    void cleanup()
    {
        // The window goes before the fixture whose data and settings it points to.
        m_win.reset();
        m_fx.reset();
        // The limit is static and would outlive the test that set it; noFreeNumberRefused() lowers
        // it to 3. Resetting here works even when that test stops at a failed check, because Qt
        // Test still runs cleanup().
        CReportFolder::setNumberLimit(0);
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- What is offered ----

    void offeredFields()
    {
        // An Authors field besides the fixture's Icon field.
        CDataFile::sdtype authors;
        authors.type = CDataFile::DT_AUTHORS;
        // The field gets a title and a key like a normal one, so its absence from the pool can
        // come from its type alone.
        authors.title = QStringLiteral("Authors");
        authors.fieldId = QStringLiteral("authors");
        m_fx->data->doc.fields.append(authors);

        open(0);
        QCOMPARE(texts(w()->m_available), QStringList({"Title", "Bought", "Pictures", "Price", "Code"}));
        QVERIFY(texts(w()->m_fieldOrder).isEmpty());
        for (const CWCLItem *chip : w()->m_available->m_area->wclItems())
            QVERIFY(chip->m_pool);
        // The rows spin box doesn't exist in checklist mode, so code shared by both modes has to
        // test the pointer; the layout combo exists there but is hidden.
        QVERIFY(!w()->m_rowsSpin);
        QVERIFY(w()->m_layoutCombo->isHidden());
        // The cards window is 100 pixels higher than this one, 385 against 285. Its buttons end at
        // 355 + 20 = 375, ten above the bottom edge.
        QCOMPARE(w()->size(), QSize(580, 285));
        QCOMPARE(m_win->windowTitle(), QString("Checklist Wizard"));

        open(1);
        // The cards show the pictures through their own slots.
        QCOMPARE(texts(w()->m_available), QStringList({"Title", "Bought", "Price", "Code"}));
        // An index into doc.fields, or -1 when the collection has no Image List field, as
        // cardsWithoutImageList() checks.
        QCOMPARE(w()->m_imageField, m_fx->field(QStringLiteral("pics")));
        QCOMPARE(w()->size(), QSize(580, 385));
        QCOMPARE(m_win->windowTitle(), QString("Cards Wizard"));
        QCOMPARE(w()->m_btnOk->geometry(), QRect(300, 355, 80, 20));
        QCOMPARE(w()->m_btnCancel->geometry(), QRect(200, 355, 80, 20));
        QCOMPARE(w()->m_lineHeightSpin->value(), 4);
        QCOMPARE(w()->m_rowsSpin->value(), 5);
    }

    void standardBookCollection()
    {
        // The book collection as the program makes it, with the shipped
        // program data: every field but Authors and Icon (and, for the cards,
        // the Image List) is offered, and a report of all of them is saved.
        CDataFile *data = m_fx->data.get();
        data->doc.fields.clear();
        // The items were made for the fields just removed, so they go too. clear() alone would
        // drop the pointers without freeing what they point to.
        qDeleteAll(data->doc.items);
        data->doc.items.clear();
        constructBaseFile(data, QStringLiteral("Books"), QImage(), m_fx->settings.imagesFolder);
        QStringList expected;
        QStringList expectedCards;
        int imageField = -1;
        bool hasAuthors = false;
        // The expected lists are derived from the field types and not written out, so a field
        // added to the standard collection needs no change here. Reserved and typeless fields are
        // left out along with Authors and Icon.
        for (int i = 0; i < data->doc.fields.size(); ++i) {
            const CDataFile::sdtype &field = data->doc.fields.at(i);
            hasAuthors = hasAuthors || field.type == CDataFile::DT_AUTHORS;
            // If there were several Image List fields, the last would be the one expected as
            // m_imageField.
            if (field.type == CDataFile::DT_IMAGELIST)
                imageField = i;
            if (field.type == CDataFile::DT_AUTHORS || field.type == CDataFile::DT_ICON
                || field.type == CDataFile::DT_NONE || field.type == CDataFile::DT_RESERVED)
                continue;
            expected << field.title;
            // An Image List field is offered as a normal field in the checklist, but the cards
            // reach it through m_imageField, so it goes into the first list only.
            if (field.type != CDataFile::DT_IMAGELIST)
                expectedCards << field.title;
        }
        // Without these two checks the comparisons could pass on a collection that has nothing to
        // leave out.
        QVERIFY(hasAuthors);
        QVERIFY(imageField >= 0);
        open(0);
        QCOMPARE(texts(w()->m_available), expected);
        open(1);
        QCOMPARE(texts(w()->m_available), expectedCards);
        QCOMPARE(w()->m_imageField, imageField);
        // The first four titles go into the card. The block then holds five objects: four fields
        // and the picture.
        choose(expectedCards.mid(0, 4));
        w()->OnOk();
        QCOMPARE(w()->m_result, 0);
        std::unique_ptr<CReportPE> doc = loadSaved();
        QVERIFY(doc);
        QCOMPARE(doc->blocks.at(0)->items.size(), 5);
    }

    // ---- Layouts of the worked examples ----

    void layouts_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("block");
        QTest::addColumn<QStringList>("blockObjects");
        QTest::addColumn<QStringList>("refX");
        QTest::addColumn<QStringList>("refY");

        QStringList lineYs;
        for (int r = 0; r < 24; ++r)
            lineYs << num(60 + 40 * r);
        // The rows are 30 units high, or one line of the font that answers
        // "Times" where that is higher (the distance of 40 holds it).
        const QString row = num(std::max(30.0, std::ceil(CReportText::lineHeight(CREPageItem(nullptr).font))));
        // Three fields share the block's 390 units, 130 each. The second stands at 130.67 and not
        // at 130: the table holds the places as saved, to two decimals. A taller "Times" changes
        // the heights here, not the places.
        QTest::newRow("checklist, 2 columns, line height 3")
            << 0 << 0 << QStringList({"Title", "Bought", "Price"}) << "390.00x" + row
            << QStringList({"5 title 0.00,0.00 130.00x" + row + " s0", "5 bought 130.67,0.00 130.00x" + row + " s0",
                            "5 price 260.00,0.00 130.00x" + row + " s0"})
            << QStringList({"40.00", "440.00"}) << lineYs;
        // Kind 7 marks the picture. In the checklist it has slot -1, while the cards' picture
        // below has slot 0, so the suffix tells the two uses apart.
        QTest::newRow("checklist, an Image List field is a picture")
            << 0 << 0 << QStringList({"Pictures", "Code"}) << "390.00x" + row
            << QStringList({"7 pics 0.00,0.00 195.00x" + row + " s-1", "5 code 194.00,0.00 195.00x" + row + " s0"})
            << QStringList({"40.00", "440.00"}) << lineYs;
        const QStringList cardXs = {"20.00", "420.00"};
        const QStringList cardYs = {"60.00", "240.00", "429.33", "620.00", "809.33"};
        // The picture takes the left 157 units and the fields start to its right at x 164, 40
        // units apart (20, 60, 100). Two columns by five rows make ten cards.
        QTest::newRow("cards, vertical")
            << 1 << 0 << QStringList({"Title", "Bought", "Price"}) << "397.00x187.00"
            << QStringList({"5 title 164.00,20.00 232.00x32.00 s0", "5 bought 164.00,60.00 232.00x32.00 s0",
                            "5 price 164.00,100.00 232.00x32.00 s0", "7 pics 0.00,0.00 157.00x180.00 s0"})
            << cardXs << cardYs;
        // The picture spans the card's top, 390 by 75, and the fields stand below it from y 100.
        QTest::newRow("cards, horizontal")
            << 1 << 1 << QStringList({"Title", "Bought", "Price"}) << "397.00x187.00"
            << QStringList({"5 title 9.33,100.00 285.00x32.00 s0", "5 bought 9.33,140.00 285.00x32.00 s0",
                            "5 price 9.33,154.00 285.00x32.00 s0", "7 pics 0.00,0.00 390.00x75.00 s0"})
            << cardXs << cardYs;
    }
    void layouts()
    {
        QFETCH(int, mode);
        QFETCH(int, layout);
        QFETCH(QStringList, fields);
        QFETCH(QString, block);
        QFETCH(QStringList, blockObjects);
        QFETCH(QStringList, refX);
        QFETCH(QStringList, refY);

        open(mode);
        choose(fields);
        // The checklist rows pass 0 here, as the combo is hidden in that mode.
        w()->m_layoutCombo->setCurrentIndex(layout);
        QTest::mouseClick(w()->m_btnOk, Qt::LeftButton);
        // Compared before the result, so that a refused save reports the text of its message box
        // and not just a number.
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(w()->m_result, 0);
        // The fixture's folder has no wizard report yet, so the first number is taken.
        QCOMPARE(w()->m_reportPath, folder() + QStringLiteral("wizard_report1.pkr"));

        std::unique_ptr<CReportPE> doc = loadSaved();
        QVERIFY(doc);
        QCOMPARE(doc->reportName, QString("Untitled"));
        QCOMPARE(doc->blocks.size(), 1);
        const CREPage *b = doc->blocks.at(0);
        QCOMPARE(b->name, QString("block"));
        QCOMPARE(num(b->width) + QLatin1Char('x') + num(b->height), block);
        QStringList objects;
        for (const CREPageItem *frame : b->items)
            objects << describe(frame);
        QCOMPARE(objects, blockObjects);
        // In the block an object carries its field's title, not a record's value; values come with
        // prefillData(). The child's key leads back to the field through m_fx->field().
        for (const CREPageItem *frame : b->items)
            QCOMPARE(frame->child->text, frame->child->kind == 7 ? QString("Pictures")
                                                                 : m_fx->data->doc.fields.at(
                                                                       m_fx->field(frame->child->fieldId)).title);

        // Block references: every column by every line or row, in that order.
        const CREPage *page = doc->currentPage;
        QVERIFY(page);
        // The default page of 8.5 x 11 inches at 101.6 units an inch: 8.5 * 101.6 = 863.6 and 11 *
        // 101.6 = 1117.6.
        QCOMPARE(num(page->width) + QLatin1Char('x') + num(page->height), QString("863.60x1117.60"));
        QStringList expected;
        // The column is the outer loop, so one column is filled from top to bottom before the next
        // begins. With 24 lines the first entry is "40.00,60.00" and the 25th "440.00,60.00".
        for (const QString &x : refX) {
            for (const QString &y : refY)
                expected << x + QLatin1Char(',') + y;
        }
        QStringList placed;
        for (const CREPageItem *frame : page->items) {
            QCOMPARE(frame->child->kind, int(CREPageItem::KindBlock));
            const QPointF p = frame->transform.map(QPointF(0, 0));
            placed << num(p.x()) + QLatin1Char(',') + num(p.y());
        }
        QCOMPARE(placed, expected);
    }

    void titleLine_data()
    {
        // The index in the title combo: 0 hides the line, 1 puts it at the top, 2 at the bottom.
        // The page number's label ends at 702.60 + 160 = 862.60, one unit inside the 863.60 wide
        // page.
        QTest::addColumn<int>("title");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("pageNumber");
        QTest::addColumn<QStringList>("labels");
        // Places and widths; the height follows the text (below).
        QTest::newRow("top with date and page number")
            << 1 << true << true
            << QStringList({"6 #text 401.33,9.33 160.00 s0", "6 #date 40.00,9.33 160.00 s0",
                            "6 #pagenumber 702.60,9.33 160.00 s0"});
        QTest::newRow("bottom with date and page number")
            << 2 << true << true
            << QStringList({"6 #text 401.33,616.00 160.00 s0", "6 #date 40.00,616.00 160.00 s0",
                            "6 #pagenumber 702.60,616.00 160.00 s0"});
        QTest::newRow("top, title only") << 1 << false << false
                                         << QStringList({"6 #text 401.33,9.33 160.00 s0"});
        // Both boxes are ticked although the line is hidden, and still no label may appear.
        QTest::newRow("hide makes no labels") << 0 << true << true << QStringList();
    }
    void titleLine()
    {
        QFETCH(int, title);
        QFETCH(bool, date);
        QFETCH(bool, pageNumber);
        QFETCH(QStringList, labels);
        open(0);
        choose({"Title", "Bought", "Price"});
        w()->m_titleCombo->setCurrentIndex(title);
        QCOMPARE(w()->m_dateCheck->isEnabled(), title != 0);
        QCOMPARE(w()->m_pageNumberCheck->isEnabled(), title != 0);
        // setChecked() also works on a disabled box, so the hidden-title row really does hand two
        // ticked boxes to the wizard.
        w()->m_dateCheck->setChecked(date);
        w()->m_pageNumberCheck->setChecked(pageNumber);
        w()->OnOk();
        QCOMPARE(w()->m_result, 0);
        std::unique_ptr<CReportPE> doc = loadSaved();
        QVERIFY(doc);
        QStringList found;
        double height = 0;
        for (const CREPageItem *frame : doc->currentPage->items) {
            if (frame->child->kind != CREPageItem::KindLabel)
                continue;
            // Cuts the height out, since it depends on the font: "160.00x22.00" becomes "160.00".
            // The x in "#text" stays, as no digit follows it.
            found << describe(frame).remove(QRegularExpression(QStringLiteral("x[0-9.]+")));
            // At least the old 22 units, and the same for the whole line.
            QVERIFY(frame->size.height() >= 22);
            // Zero means no label seen yet; later labels have to match the first one's height
            // exactly.
            QVERIFY(height == 0 || frame->size.height() == height);
            height = frame->size.height();
            const CREPageItem *c = frame->child;
            // The title is plain static text and carries the report's name. Date and page number
            // are bound, and until they are filled they show the placeholders checked below.
            if (c->fieldId == QLatin1String("#text")) {
                QCOMPARE(c->text, QString("Untitled"));
                QVERIFY(!c->fixedBinding);
                QVERIFY(c->staticText);
            } else {
                QVERIFY(c->fixedBinding);
                QCOMPARE(c->text, c->fieldId == QLatin1String("#date") ? QString("DATE") : QString("PAGE #"));
            }
        }
        // Compared after the loop, so the order counts (title, date, page number) and a page
        // without labels is checked too.
        QCOMPARE(found, labels);
        // Their texts, design and bound, stand whole inside them.
        CDrawMode editor(false, false, true, m_fx->data.get());
        QCOMPARE(pkTextOutsideFrames(doc->currentPage, doc->style, &editor), QStringList());
        // Record and page number are set before prefillData() so that the fill can use them. Five
        // digits make the page number's text longer than on an ordinary page.
        doc->currentPage->recordIndex = 0;
        doc->currentPage->pageNumber = 12345;
        doc->currentPage->prefillData();
        QCOMPARE(pkTextOutsideFrames(doc->currentPage, doc->style), QStringList());
    }

    // Long titles and names printed through a wizard layout: every text
    // stands whole inside its object, the lines that do not fit are left
    // out (the last one shown ends in an ellipsis), and a name that fits its
    // object's width shows whole at the font's real size.
    void textsStayInTheirObjects_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("nameFitsOneLine");
        // Two columns of three fields leave 130 units a field, as in layouts_data(). The name
        // isn't expected to fit there, so this row just checks that its ink stays within the
        // object's width.
        QTest::newRow("checklist, three narrow fields")
            << 0 << 2 << QStringList({"Title", "Code", "Price"}) << false;
        QTest::newRow("checklist, one wide column") << 0 << 1 << QStringList({"Title", "Code"}) << true;
        QTest::newRow("cards") << 1 << 2 << QStringList({"Title", "Code"}) << true;
    }
    void textsStayInTheirObjects()
    {
        QFETCH(int, mode);
        QFETCH(int, columns);
        QFETCH(QStringList, fields);
        QFETCH(bool, nameFitsOneLine);
        // Record 1 brings a long title. Record 2 has "Herman Melville" as its title, the name
        // whose width is measured below.
        m_fx->addItem(QStringLiteral("Alice's Adventures in Wonderland"), QStringLiteral("Herman Melville"));
        m_fx->addItem(QStringLiteral("Herman Melville"), QStringLiteral("Moby Dick; or, The Whale"));
        open(mode);
        choose(fields);
        w()->m_columnsSpin->setValue(columns);
        w()->m_titleCombo->setCurrentIndex(1);
        w()->m_dateCheck->setChecked(true);
        w()->m_pageNumberCheck->setChecked(true);
        QTest::mouseClick(w()->m_btnOk, Qt::LeftButton);
        QCOMPARE(w()->m_result, 0);
        std::unique_ptr<CReportPE> doc = loadSaved();
        QVERIFY(doc);
        CREPage *block = doc->blocks.value(0);
        QVERIFY(block);

        // The block is one page object reused for each record: choose the record, refill, then
        // check. Without the refill the second pass would look at the first record's texts again.
        for (int record = 1; record <= 2; ++record) {
            block->recordIndex = record;
            block->prefillData();
            QCOMPARE(pkTextOutsideFrames(block, doc->style), QStringList());
        }
        doc->currentPage->recordIndex = 1;
        doc->currentPage->pageNumber = 1;
        doc->currentPage->prefillData();
        QCOMPARE(pkTextOutsideFrames(doc->currentPage, doc->style), QStringList());

        // "Herman Melville" in the title object: one line of its real width
        // (16 points = 16 / 72 inch, the page unit a quarter millimetre).
        block->recordIndex = 2;
        // Filled again for record 2, because the page's own fill ran in between and the title
        // object must hold the name measured below.
        block->prefillData();
        CREPageItem *title = nullptr;
        for (CREPageItem *frame : block->items) {
            if (frame->child->fieldId == QLatin1String("title"))
                title = frame;
        }
        QVERIFY(title);
        const double scale = 4;
        // The picture covers the whole block and not just the title's frame, so ink that strays
        // into a neighbouring object widens the measured box. Four pixels stand for one page unit.
        QImage drawn(int(block->width * scale), int(block->height * scale), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            // The painter lives in its own scope, so it has finished with the image before the
            // pixels are read.
            QPainter painter(&drawn);
            painter.scale(scale, scale);
            CDrawMode printed(false, true, true, m_fx->data.get());
            title->draw(&painter, &printed, doc->style, nullptr, false);
        }
        QRect ink;
        // Joins all pixels darker than 160 of 255 into one box. The threshold drops the pale edge
        // pixels of smoothed glyphs, which would make the box a little too wide.
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qGray(drawn.pixel(x, y)) < 160)
                    ink |= QRect(x, y, 1, 1);
        QFont real = title->child->font;
        // The expected size in pixels: 16 * 101.6 / 72 is 22.58 units, times 4 is 90.3, rounded to
        // 90.
        real.setPixelSize(qRound(16 * 101.6 / 72 * scale));
        const QFontMetricsF metrics(real);
        const double width = metrics.horizontalAdvance(QStringLiteral("Herman Melville"));
        // Has to come first: an empty box has width and height 0 and would pass the upper limits
        // below.
        QVERIFY(!ink.isEmpty());
        // Less than one line spacing of ink means the name wasn't broken into two lines.
        QVERIFY2(ink.height() < metrics.lineSpacing(), qPrintable(QString::number(ink.height())));
        // The advance width includes the space beside the outer glyphs and the ink doesn't, hence
        // the 6 percent. Where the name needn't fit, staying inside the object's width is enough.
        if (nameFitsOneLine)
            QVERIFY2(std::abs(ink.width() - width) < width * 0.06,
                     qPrintable(QString("%1 vs %2").arg(ink.width()).arg(width)));
        else
            QVERIFY(ink.width() < title->size.width() * scale);

        // The printed page, for a person to look at.
        QTemporaryDir out;
        const QString pdf = out.path() + QStringLiteral("/wizard.pdf");
        {
            // Writer and job end with this block, the job first, so the PDF file is complete
            // before pdftoppm opens it.
            QPdfWriter writer(pdf);
            // Set before begin(), because the rectangle passed there is in the writer's dots and
            // width() and height() follow the resolution.
            writer.setResolution(150);
            // The two added records come first and "Dune" last, so the long texts lead the printed
            // list.
            CReportPrintJob job(doc.get(), m_fx->data.get(), {1, 2, 0});
            QVERIFY(job.begin(&writer, QRect(0, 0, writer.width(), writer.height())));
            job.printPages(nullptr);
            QVERIFY(job.end());
        }
        const QByteArray shots = qgetenv("PK_SCREENSHOT_DIR");
        QProcess render;
        // With -singlefile pdftoppm draws one page and adds no page number to the name, which is
        // why "page.png" can be loaded below.
        render.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                      QStringLiteral("-singlefile"), pdf, out.path() + QStringLiteral("/page")});
        // Also false when pdftoppm can't be started, so this test needs it installed. A run that
        // finishes without a picture fails at the null check instead.
        QVERIFY(render.waitForFinished(pkWorkCeilingMs()));
        const QImage page(out.path() + QStringLiteral("/page.png"));
        QVERIFY(!page.isNull());
        // Saved only when the folder variable is set. The replacements act on the file name, not
        // the folder: the first row gives "wizard-print-checklist-three-narrow-fields.png".
        if (!shots.isEmpty())
            QVERIFY(page.save(QString::fromLocal8Bit(shots) + QStringLiteral("/wizard-print-%1.png")
                                                                  .arg(QTest::currentDataTag())
                                                                  .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                                  .remove(QLatin1Char(','))));
        // The top quarter holds the title line and the first rows, so a blank page fails here.
        QVERIFY(pkHasInk(page, QRect(0, 0, page.width(), page.height() / 4)));
    }

    void pageSettingsName()
    {
        open(0);
        choose({"Title"});
        // Registered before slotOnListSetting() opens the dialog; the handler then plays the user,
        // checking the defaults, typing new values and pressing OK.
        pkTakeOverWindows<CPaperSizeDlgWin>([](CPaperSizeDlgWin *win) {
            QCOMPARE(win->m_dlg->m_nameEdit->text(), QString("Untitled"));
            QCOMPARE(win->m_dlg->m_widthEdit->text(), QString("8.50"));
            QCOMPARE(win->m_dlg->m_heightEdit->text(), QString("11.00"));
            win->m_dlg->m_nameEdit->setText(QStringLiteral("Shelf list"));
            win->m_dlg->m_widthEdit->setText(QStringLiteral("11.00"));
            win->m_dlg->m_heightEdit->setText(QStringLiteral("8.50"));
            win->m_dlg->OnOk();
        });
        w()->slotOnListSetting();
        QCOMPARE(w()->m_reportName, QString("Shelf list"));
        // The dialog works in inches and the wizard in page units: 11.00 * 101.6 = 1117.6 and 8.50
        // * 101.6 = 863.6, a landscape page.
        QCOMPARE(num(w()->m_pageWidth), QString("1117.60"));
        QCOMPARE(num(w()->m_pageHeight), QString("863.60"));
        w()->OnOk();
        std::unique_ptr<CReportPE> doc = loadSaved();
        QVERIFY(doc);
        QCOMPARE(doc->reportName, QString("Shelf list"));
        QCOMPARE(num(doc->currentPage->width), QString("1117.60"));
    }

    // ---- The new file ----

    void nextFreeNumber()
    {
        QFile taken(folder() + QStringLiteral("wizard_report1.pkr"));
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("keep");
        // Closed before the wizard runs, so the four bytes are on disk when it looks for a free
        // number. They are read again below to show that the file wasn't overwritten.
        taken.close();
        open(0);
        choose({"Title"});
        w()->OnOk();
        QCOMPARE(w()->m_result, 0);
        QCOMPARE(w()->m_reportPath, folder() + QStringLiteral("wizard_report2.pkr"));
        QFile first(folder() + QStringLiteral("wizard_report1.pkr"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), QByteArray("keep"));
        // The manager lists it.
        CReportFolder::SHead head;
        // Reading the head alone has to give the report's name, without loading the report.
        QVERIFY(CReportFolder::readHead(w()->m_reportPath, head));
        QCOMPARE(head.name, QString("Untitled"));
    }

    void noFreeNumberRefused()
    {
        // Three files then use up all the numbers. cleanup() sets the limit back.
        CReportFolder::setNumberLimit(3);
        for (int n = 1; n <= 3; ++n) {
            QFile taken(folder() + QStringLiteral("wizard_report%1.pkr").arg(n));
            QVERIFY(taken.open(QIODevice::WriteOnly));
            taken.write("keep");
        }
        // Taken before the attempt, so a file added or removed by the refused save shows as a
        // difference.
        const QStringList before = reportFiles();
        open(0);
        choose({"Title"});
        w()->OnOk();
        QCOMPARE(askedTexts(), QStringList({"Error: Can't save report!"}));
        QCOMPARE(w()->m_result, -1);
        QVERIFY(w()->m_reportPath.isEmpty());
        QCOMPARE(reportFiles(), before);
        // The file with the highest number is the one a save that ignored the limit would be
        // likely to overwrite.
        QFile last(folder() + QStringLiteral("wizard_report3.pkr"));
        QVERIFY(last.open(QIODevice::ReadOnly));
        QCOMPARE(last.readAll(), QByteArray("keep"));
    }

    void failedSaveThenRetry()
    {
        // The companion folder replaced by a plain file.
        const QString coll = m_fx->dir.path() + QStringLiteral("/coll");
        // A plain file under the folder's own name makes every path below it impossible to create,
        // whatever the user's rights are.
        QVERIFY(QDir(coll).removeRecursively());
        {
            QFile blocker(coll);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.write("not a folder");
        }
        open(1);
        choose({"Title", "Bought"});
        // The window has to be shown first: one that was never shown isn't visible either, and the
        // checks for staying open and closing would mean nothing.
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get(), kPkEventCeilingMs));
        w()->OnOk();
        QCOMPARE(askedTexts(), QStringList({"Error: Can't save report!"}));
        QCOMPARE(w()->m_result, -1);
        QVERIFY(w()->m_reportPath.isEmpty());
        QVERIFY(m_win->isVisible());
        // The chosen fields survive the failure, so the user can press OK again without choosing
        // anew.
        QCOMPARE(texts(w()->m_fieldOrder), QStringList({"Title", "Bought"}));
        QVERIFY(QFileInfo(coll).isFile());

        // Fixed: the retry saves one set of picture slots.
        QVERIFY(QFile::remove(coll));
        QVERIFY(QDir().mkpath(coll));
        // The same window is used again, not a new one. Objects left over from the first attempt
        // would therefore appear twice in the saved block.
        w()->OnOk();
        QCOMPARE(w()->m_result, 0);
        QVERIFY(!m_win->isVisible());
        std::unique_ptr<CReportPE> doc = loadSaved();
        QVERIFY(doc);
        int pictures = 0;
        for (const CREPageItem *frame : doc->blocks.at(0)->items)
            pictures += frame->child->kind == CREPageItem::KindImageList ? 1 : 0;
        QCOMPARE(pictures, 1);
        // Title, Bought and one picture.
        QCOMPARE(doc->blocks.at(0)->items.size(), 3);
        // The failed attempt used up no number.
        QCOMPARE(reportFiles(), QStringList({"wizard_report1.pkr"}));
    }

    // ---- Bad input ----

    void noEligibleFields()
    {
        CDataFile::sdtype authors;
        authors.type = CDataFile::DT_AUTHORS;
        authors.fieldId = QStringLiteral("authors");
        // The new list is complete before it is assigned, so reading the old fields inside the
        // braces is fine. What remains is Icon and Authors, two types the wizard doesn't offer.
        m_fx->data->doc.fields = {m_fx->data->doc.fields.at(m_fx->field(QStringLiteral("icon"))), authors};
        open(0);
        QVERIFY(texts(w()->m_available).isEmpty());
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get(), kPkEventCeilingMs));
        // With nothing to choose, OK closes the window as Cancel does: result -1, no message and
        // no file. A page that is too small also gives -1 but keeps the window open.
        w()->OnOk();
        QCOMPARE(w()->m_result, -1);
        QVERIFY(!m_win->isVisible());
        QCOMPARE(askedTexts(), QStringList());
        QCOMPARE(reportFiles(), QStringList());
    }

    void countsAtLeastOne()
    {
        // Cards mode, because the rows spin box is null in the checklist.
        open(1);
        for (QSpinBox *spin : {w()->m_columnsSpin, w()->m_rowsSpin, w()->m_lineHeightSpin, w()->m_imagesSpin}) {
            // Selecting the old value makes the typed 0 replace it and not extend it.
            // interpretText() then applies the text at once, as leaving the field would.
            spin->selectAll();
            QTest::keyClicks(spin, QStringLiteral("0"));
            spin->interpretText();
            QVERIFY2(spin->value() >= 1, qPrintable(QString::number(spin->value())));
            // The second way in: a value set by code is limited to the range as well.
            spin->setValue(0);
            QVERIFY(spin->value() >= 1);
        }
        QCOMPARE(w()->m_columnsSpin->maximum(), 10);
        QCOMPARE(w()->m_rowsSpin->maximum(), 20);
        QCOMPARE(w()->m_lineHeightSpin->minimum(), 3);
    }

    void pageTooSmall_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // In the rows named too low or too narrow one dimension is changed and the other stays at
        // the default page's 863.6 or 1117.6, so the refusal has one cause.
        QTest::newRow("checklist, page too low for a line") << 0 << 863.6 << 300.0;
        QTest::newRow("checklist, page too narrow") << 0 << 60.0 << 1117.6;
        QTest::newRow("cards, tiny page") << 1 << 50.0 << 50.0;
        QTest::newRow("cards, too low for the pictures") << 1 << 863.6 << 180.0;
    }
    void pageTooSmall()
    {
        QFETCH(int, mode);
        QFETCH(double, width);
        QFETCH(double, height);
        open(mode);
        choose({"Title", "Code"});
        // Set directly, past the page dialog, so the layout's own check has to refuse the size
        // when OK is pressed.
        w()->m_pageWidth = width;
        w()->m_pageHeight = height;
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get(), kPkEventCeilingMs));
        w()->OnOk();
        QCOMPARE(askedTexts(), QStringList({"Error: The page is too small for this layout."}));
        QCOMPARE(w()->m_result, -1);
        // The window stays open so that the page or the counts can be changed and OK pressed
        // again.
        QVERIFY(m_win->isVisible());
        QCOMPARE(reportFiles(), QStringList());
    }

    void cardsWithoutImageList()
    {
        // Removed before open(), which is when the window looks for its picture field.
        m_fx->data->doc.fields.remove(m_fx->field(QStringLiteral("pics")));
        open(1);
        QCOMPARE(w()->m_imageField, -1);
        choose({"Title", "Code"});
        w()->OnOk();
        QCOMPARE(w()->m_result, 0);
        std::unique_ptr<CReportPE> doc = loadSaved();
        QVERIFY(doc);
        QStringList objects;
        for (const CREPageItem *frame : doc->blocks.at(0)->items)
            objects << describe(frame);
        // The fields keep the places and width they have beside a picture, x 164 and 232 units
        // wide; just the picture object is missing.
        QCOMPARE(objects, QStringList({"5 title 164.00,20.00 232.00x32.00 s0",
                                       "5 code 164.00,60.00 232.00x32.00 s0"}));
    }

    void cancelAndClose()
    {
        open(0);
        choose({"Title"});
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get(), kPkEventCeilingMs));
        QTest::mouseClick(w()->m_btnCancel, Qt::LeftButton);
        // m_win still owns the closed window, so its result can be read.
        QCOMPARE(w()->m_result, -1);
        QVERIFY(!m_win->isVisible());
        QCOMPARE(reportFiles(), QStringList());
    }

    void highlight()
    {
        open(0);
        choose({"Title", "Code"});
        // Chip 0 is Title and chip 1 is Code, in the order they were chosen.
        const QList<CWCLItem *> chips = w()->m_fieldOrder->m_area->wclItems();
        m_win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_win.get(), kPkEventCeilingMs));
        QTest::mousePress(chips.at(1), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QCOMPARE(w()->m_current, chips.at(1));
        QVERIFY(chips.at(1)->m_selected);
        // Pressing another chip moves the highlight: the old chip loses its mark as the new one
        // gets it.
        QTest::mousePress(chips.at(0), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QVERIFY(!chips.at(1)->m_selected);
        QVERIFY(chips.at(0)->m_selected);
        // The pool is not wired to the highlight.
        QTest::mousePress(w()->m_available->m_area->wclItems().at(0), Qt::LeftButton, Qt::NoModifier,
                          QPoint(20, 10));
        // Still the Title chip of "Field order" after the press in the pool.
        QCOMPARE(w()->m_current, chips.at(0));
    }

    void screenshots()
    {
        for (int mode : {0, 1}) {
            open(mode);
            choose({"Title", "Bought"});
            m_win->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_win.get(), kPkEventCeilingMs));
            // The chips glide to their places: the shot waits until every
            // one stands there.
            PK_TRY_VERIFY(chipsInPlace());
            const QImage shot = pkSaveShot(m_win.get(), mode == 0 ? QStringLiteral("reportwizard-checklist.png")
                                                                  : QStringLiteral("reportwizard-cards.png"));
            // The painted list titles and the field labels.
            QVERIFY(pkHasInk(shot, QRect(20, 5, 160, 20)));
            // The first rectangle lies in both windows. The next, at y 281, is at the bottom edge
            // of the 285 high checklist but well inside the 385 high cards window, so ink is
            // expected there in mode 1 only.
            QVERIFY(pkHasInk(shot, QRect(400, 189, 150, 20)));
            QCOMPARE(pkHasInk(shot, QRect(400, 281, 150, 20)), mode == 1);
        }
    }
};

// The moc include has to follow because the Q_OBJECT class is defined in this source file and not
// in a header.
PK_TEST_MAIN(TestReportWizard)
#include "tst_reportwizard.moc"
