// The layout manager: opening on the current layout (and on a collection
// without layouts), layout names, New and Delete, the chip controls, drops
// between zones, the font and colour dialogs it opens, Hide Empty Fields,
// OK and Cancel, the font sample, the live preview in the item pane, and a
// screenshot.
#include "testenv.h"
#include "testbuilders.h"
#include "screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "dialogs/colordialog.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "itempane/itempreview.h"
#include "layouts/layoutmanagerdlg.h"
#include "layouts/layoutmanagerdlgwin.h"
#include "layouts/lmcontainer.h"
#include "layouts/lmcontainerwidget.h"
#include "layouts/lmitem.h"
#include "seams/modaldriver.h"
#include "collection/storage.h"
#include "dialogs/textdlg.h"

// A scripted reply to a message box: the button's number, then the texts typed into its fields.
// Button -1 is used for cancelling and Answer::closed() for the box's close button.
typedef CInfoDlgWin::sAnswer Answer;
// Lets a QVariant hold the pointer, which is how QSignalSpy records the argument of previewData
// and how lastPreview() gets it back.
Q_DECLARE_METATYPE(const CDataFile::layoutType *)

namespace {
// Compared with the box's text character by character, the quotation marks included.
const char kForbidden[] = "The characters \"&, #, |\" and \"default\" are forbidden!";

// Title and value get different colours, families and sizes, so that a test notices when the
// dialog mixes them up.
CDataFile::layoutBlock block(int zone, const char *id, const char *picturePos = "hide")
{
    CDataFile::layoutBlock b = makeBlock(zone, QLatin1String(id));
    b.titleColor = QColor(QStringLiteral("#336699"));
    b.valueColor = QColor(QStringLiteral("#202020"));
    b.titleFont = QFont(QStringLiteral("Liberation Sans"), 12);
    b.titleFont.setBold(true);
    b.valueFont = QFont(QStringLiteral("Liberation Serif"), 10);
    b.picturePos = QLatin1String(picturePos);
    // Tells where a block started: one made for zone 4 carries 104 and must keep it after a move
    // to another zone.
    b.carried = 100 + zone;
    return b;
}

// A whole collection in a temporary folder. The data file gets plain pointers to the storage and
// the settings, so the order of the members matters: data is destroyed first, then storage and
// settings, and the folder last.
struct Fixture
{
    QTemporaryDir dir;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;

    Fixture()
    {
        settings.userFolder = dir.path() + QStringLiteral("/user");
        // The template pages the dialog offers come from this folder. The names are in mixed case
        // and out of order, and "a&b.html" contains a character that is forbidden in layout names.
        const QString pages = settings.userFolder + QStringLiteral("/OstrelPK/templatePreview.qvd/");
        QDir().mkpath(pages);
        for (const char *name : {"mine.html", "Zeta.html", "alpha.html", "a&b.html"}) {
            QFile f(pages + QLatin1String(name));
            f.open(QIODevice::WriteOnly);
            f.write("<html><body>%%POS0%%</body></html>");
        }
        CStorageSettings ss;
        ss.imageFolder = dir.path() + QStringLiteral("/books/");
        ss.thumbFolder = dir.path() + QStringLiteral("/cache/");
        QDir().mkpath(ss.imageFolder);
        QDir().mkpath(ss.thumbFolder);
        storage.reset(new CStorage(nullptr, ss));
        data.reset(new CDataFile(storage.get(), &settings));
        data->folder = dir.path() + QLatin1Char('/');
        data->fileName = QStringLiteral("books.qvd");
        // The order fixes each field's index: title is 0, auth 1, pics 2, and so on to icon, 5.
        addField(3, "title", "Title");
        addField(13, "auth", "Authors");
        addField(6, "pics", "Pictures");
        addField(0, "price", "Price");
        addField(4, "notes", "Notes");
        addField(11, "icon", "Icon");
        // "Default" fills zones 0 to 4, listed out of zone order, so a rebuild visibly sorts them.
        // "Third" is stale on purpose: the field "gone" does not exist, zone 9 is beyond the last
        // zone, 5, and no page is called "missing.html".
        data->layouts = {
            makeLayout(QStringLiteral("Default"),
                   {block(4, "title"), block(0, "auth"), block(3, "pics", "top"), block(1, "price", "bottom"),
                    block(2, "notes")}),
            makeLayout(QStringLiteral("My View"), {block(0, "title"), block(0, "pics", "bottom")},
                   QStringLiteral("mine.html")),
            makeLayout(QStringLiteral("Third"), {block(5, "title"), block(0, "gone"), block(9, "price")},
                   QStringLiteral("missing.html")),
        };
        data->doc.currentLayout = 0;
    }

    void addField(int type, const char *id, const char *title)
    {
        CDataFile::sdtype f;
        f.type = type;
        f.fieldId = QLatin1String(id);
        f.title = QLatin1String(title);
        data->doc.fields.append(f);
    }
};

QStringList zoneTexts(CLayoutManagerDlg *dlg, int zone)
{
    QStringList out;
    for (const CLMItem *chip : dlg->m_zones.at(zone)->m_area->lmItems())
        out << chip->m_text;
    return out;
}

// The chip must exist, since at() has no answer for a wrong index. Tests look a chip up again
// after a drop or a change of layout instead of keeping the old pointer.
CLMItem *chipOf(CLayoutManagerDlg *dlg, int zone, int index)
{
    return dlg->m_zones.at(zone)->m_area->lmItems().at(index);
}

QStringList rows(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Zone and field in one string, such as "0:title", so that a single comparison checks the zones,
// the fields and their order.
QStringList blockIds(const CDataFile::layoutType &l)
{
    QStringList out;
    for (const CDataFile::layoutBlock &b : l.blocks)
        out << QString::number(b.zone) + QLatin1Char(':') + b.fieldId;
    return out;
}

// The last layout a spy on previewData saw.
const CDataFile::layoutType *lastPreview(const QSignalSpy &spy)
{
    // Gives null when nothing was sent. Otherwise the pointer leads into the dialog's own list of
    // layouts, not to a copy, so it is good only while the dialog lives and that list is not
    // rearranged.
    if (spy.isEmpty())
        return nullptr;
    return spy.last().at(0).value<const CDataFile::layoutType *>();
}

// Press and release at the same point, so the chip is chosen and no drag begins. The point is
// inside a chip of 150 x 22.
void select(CLMItem *chip)
{
    QTest::mousePress(chip, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::mouseRelease(chip, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
}
}

class TestLayoutManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Must come before the first QSignalSpy on previewData, which needs the type to be known
        // at run time.
        qRegisterMetaType<const CDataFile::layoutType *>();
    }

    // Runs after each test, a failed one too. The script and the drag runner are static, so
    // anything left would reach the next test, and a runner may hold a pointer into a dialog that
    // is gone.
    void cleanup()
    {
        CInfoDlgWin::clearScript();
        CChipContainerWidget::setDragRunner(CChipContainerWidget::DragRunner());
    }

    void opensOnCurrentLayout()
    {
        Fixture fx;
        fx.data->doc.currentLayout = 1;
        QWidget opener;
        // Position and size are set so that the place of the dialog can be worked out below.
        opener.setGeometry(100, 100, 1000, 800);
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, &opener);
        CLayoutManagerDlg *dlg = win.m_dlg;
        QCOMPARE(dlg->m_result, 0);
        QCOMPARE(win.windowTitle(), QStringLiteral("Layout Manager"));
        QCOMPARE(win.size(), QSize(800, 590));
        // Equal limits mean that the window cannot be resized.
        QCOMPARE(win.minimumSize(), win.maximumSize());
        // A dialog with a title bar and a close button only (the toolkit adds
        // the system menu hint itself).
        QCOMPARE(int(win.windowFlags() & 0xA001003), 0xA001003);
        QVERIFY(!(win.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Centred on the opener: 100 + (1000 - 800) / 2 = 200 across and 100 + (800 - 590) / 2 =
        // 205 down.
        QCOMPARE(win.pos(), QPoint(200, 205));
        QCOMPARE(dlg->m_okButton->geometry(), QRect(410, 560, 80, 20));
        QCOMPARE(dlg->m_cancelButton->geometry(), QRect(310, 560, 80, 20));

        QCOMPARE(rows(dlg->m_layoutList), QStringList({"Default", "My View", "Third"}));
        // The fixture's second layout was made current, so row 1 is chosen and the zones below
        // show "My View".
        QCOMPARE(dlg->m_layoutList->currentRow(), 1);
        QCOMPARE(zoneTexts(dlg, 0), QStringList({"Title", "Pictures"}));
        for (int zone = 1; zone < 6; ++zone)
            QVERIFY(zoneTexts(dlg, zone).isEmpty());
        QVERIFY(dlg->m_delButton->isEnabled());

        // Template pages: "Default", then the folder's pages by name, any
        // case; a name that would break the stored layouts is not offered.
        QStringList pages;
        // Joins the shown name and the stored file name, so one comparison covers both as well as
        // the order.
        for (int i = 0; i < dlg->m_templateBox->count(); ++i)
            pages << dlg->m_templateBox->itemText(i) + QLatin1Char('=') + dlg->m_templateBox->itemData(i).toString();
        // In plain character order "Zeta" would come before "alpha", because capitals sort first;
        // here it comes last.
        QCOMPARE(pages, QStringList({"Default=default", "alpha=alpha.html", "mine=mine.html", "Zeta=Zeta.html"}));
        QCOMPARE(dlg->m_templateBox->currentData().toString(), QStringLiteral("mine.html"));

        // Zones sit one pixel inside their pictures.
        QCOMPARE(dlg->m_zones.at(0)->geometry(), QRect(216, 166, 178, 188));
        QCOMPARE(dlg->m_zones.at(2)->geometry(), QRect(16, 381, 178, 158));
        QCOMPARE(dlg->m_zones.at(4)->geometry(), QRect(16, 41, 178, 98));
        // The picture follows the zone's height: 160, 190, 100.
        const QPixmap *lists = fx.settings.style->chipListPixmaps;
        // The index into the pixmaps is not the zone's number: zone 2 uses picture 2, zone 1 uses
        // picture 3 and zone 5 uses picture 1.
        QCOMPARE(dlg->m_zonePictures.at(2)->pixmap(Qt::ReturnByValue).size(), lists[2].size());
        QCOMPARE(dlg->m_zonePictures.at(1)->pixmap(Qt::ReturnByValue).size(), lists[3].size());
        QCOMPARE(dlg->m_zonePictures.at(5)->pixmap(Qt::ReturnByValue).size(), lists[1].size());
        QCOMPARE(dlg->m_zonePictures.at(0)->geometry(), QRect(215, 165, 180, 190));

        // Nothing selected yet: the chip controls are off.
        QVERIFY(!dlg->m_curItem);
        for (QWidget *w : std::initializer_list<QWidget *>{dlg->m_fontTitle, dlg->m_colorValue, dlg->m_hiddenTitle,
                                                          dlg->m_separatorBox, dlg->m_alignBox, dlg->m_imagePosBox})
            QVERIFY(!w->isEnabled());
        QVERIFY(dlg->m_previewLabel->text().isEmpty());
    }

    void startRowIsAlwaysARow_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("row");
        QTest::newRow("negative") << -1 << 0;
        // The fixture has three layouts, so 3 is the first index that is out of range.
        QTest::newRow("past the end") << 3 << 0;
        QTest::newRow("far past") << 99 << 0;
        QTest::newRow("last") << 2 << 2;
    }

    void startRowIsAlwaysARow()
    {
        QFETCH(int, current);
        QFETCH(int, row);
        Fixture fx;
        fx.data->doc.currentLayout = current;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        QCOMPARE(win.m_dlg->m_layoutList->currentRow(), row);
        // Deleting is offered for every row but the first.
        QCOMPARE(win.m_dlg->m_delButton->isEnabled(), row > 0);
        win.m_dlg->OnOk();
        // OK stores the row that was really shown, so a stored index of 99 is replaced by 0.
        QCOMPARE(fx.data->doc.currentLayout, row);
    }

    void collectionWithoutLayoutsGetsDefault()
    {
        Fixture fx;
        fx.data->layouts.clear();
        // An index that cannot fit an empty list, so the dialog has to correct it as well as
        // supply a layout.
        fx.data->doc.currentLayout = 4;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        QCOMPARE(rows(dlg->m_layoutList), QStringList({"Default"}));
        QCOMPARE(dlg->m_layoutList->currentRow(), 0);
        QVERIFY(!dlg->m_delButton->isEnabled());
        // A direct call gets round the disabled button: the slot itself must refuse to delete the
        // only layout.
        dlg->slotDelSetting();
        QCOMPARE(dlg->m_layouts.size(), 1);
        // One chip per shown field (the Icon field is not shown).
        QStringList all;
        // The chips are gathered from all zones and sorted, so the test asks which fields are
        // shown but not in which zone each was put.
        for (int zone = 0; zone < 6; ++zone)
            all += zoneTexts(dlg, zone);
        all.sort();
        QCOMPARE(all, QStringList({"Authors", "Notes", "Pictures", "Price", "Title"}));
        // The collection is untouched until OK.
        QVERIFY(fx.data->doc.layoutStrings.isEmpty());

        // New works from here.
        CInfoDlgWin::setScriptedAnswers({Answer(0, {"Second"})});
        // The new layout is a copy of the selected one, which is why both have five blocks when
        // they are read back below.
        dlg->slotAddSetting();
        QCOMPARE(rows(dlg->m_layoutList), QStringList({"Default", "Second"}));
        // New selects the layout it adds, so the first row must be chosen again for OK to store 0.
        dlg->m_layoutList->setCurrentRow(0);
        dlg->OnOk();
        QCOMPARE(fx.data->doc.currentLayout, 0);
        QCOMPARE(fx.data->doc.layoutStrings.size(), 2);
        QVERIFY(fx.data->doc.layoutStrings.at(0).startsWith(QStringLiteral("Default&")));
        QList<CDataFile::layoutType> stored;
        // Reading the strings back with the program's own loader shows that what OK wrote can be
        // used, beyond the name checked above.
        QVERIFY(CDataFile::loadLayTemplList(fx.data.get(), &stored));
        QCOMPARE(stored.at(0).blocks.size(), 5);
        QCOMPARE(stored.at(1).blocks.size(), 5);
        QCOMPARE(stored.at(0).templateName, QStringLiteral("default"));
    }

    void showingDropsStaleBlocks()
    {
        Fixture fx;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        // The spy is made before the row changes, so that it records what the change sends.
        QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);
        dlg->m_layoutList->setCurrentRow(2);
        QCOMPARE(zoneTexts(dlg, 5), QStringList({"Title"}));
        for (int zone = 0; zone < 5; ++zone)
            QVERIFY(zoneTexts(dlg, zone).isEmpty());
        QVERIFY(!preview.isEmpty());
        const CDataFile::layoutType *shown = lastPreview(preview);
        // Compares addresses: the signal hands out the dialog's own entry, so whoever receives it
        // sees the layout as it is being edited.
        QCOMPARE(shown, &dlg->m_layouts[2]);
        // Two of the three blocks are gone, one for its unknown field and one for its zone 9. They
        // are dropped from the dialog's layout and not merely left undrawn.
        QCOMPARE(blockIds(*shown), QStringList({"5:title"}));
        // A page that does not exist falls back to "default", both in the layout and in the box.
        QCOMPARE(shown->templateName, QStringLiteral("default"));
        QCOMPARE(dlg->m_templateBox->currentIndex(), 0);
        // The chip carries the block's settings.
        CLMItem *chip = chipOf(dlg, 5, 0);
        // 100 + 5, set by block() for zone 5, went from the stored block to the chip.
        QCOMPARE(chip->m_carried, 105);
        QCOMPARE(chip->m_fieldIndex, 0);
        QCOMPARE(chip->m_titleColor, QColor(QStringLiteral("#336699")));
        QCOMPARE(chip->m_valueFont.family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(chip->size(), QSize(150, 22));
    }

    void layoutNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem"); // empty: accepted
        QTest::addColumn<QString>("stored");

        QTest::newRow("empty") << "" << "Wrong name!" << "";
        QTest::newRow("blanks only") << "  \t  " << "Wrong name!" << "";
        // The word is refused anywhere in a name and in any case, so "Defaults" and "my default
        // view" fail like "DEFAULT" itself.
        QTest::newRow("Defaults") << "Defaults" << kForbidden << "";
        QTest::newRow("my default view") << "my default view" << kForbidden << "";
        QTest::newRow("DEFAULT") << "DEFAULT" << kForbidden << "";
        QTest::newRow("ampersand") << "A & B" << kForbidden << "";
        QTest::newRow("hash") << "A#B" << kForbidden << "";
        QTest::newRow("bar") << "A|B" << kForbidden << "";
        QTest::newRow("taken, other case") << "my view" << "Name is occupied!" << "";
        // The name is tidied before it is compared: "  MY   VIEW " becomes "MY VIEW", which equals
        // "My View" when case is ignored.
        QTest::newRow("taken after trimming") << "  MY   VIEW " << "Name is occupied!" << "";
        // Blanks at the ends go and each run of blanks or tabs inside becomes one space.
        QTest::newRow("trimmed and simplified") << "   Big \t  cards  view " << "" << "Big cards view";
        QTest::newRow("plain") << "Compact" << "" << "Compact";
    }

    void layoutNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QFETCH(QString, stored);

        Fixture fx;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        if (problem.isEmpty()) {
            CInfoDlgWin::setScriptedAnswers({Answer(0, {typed})});
        } else {
            // The refusal, then the box again with the typed text; closed.
            CInfoDlgWin::setScriptedAnswers({Answer(0, {typed}), Answer(0), Answer::closed()});
        }
        dlg->slotAddSetting();
        // Zero means that no box opened beyond those the script had an answer for.
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.at(0).title, QStringLiteral("New setting"));
        QCOMPARE(asked.at(0).text, QStringLiteral("Enter new setting name"));
        if (problem.isEmpty()) {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(rows(dlg->m_layoutList).last(), stored);
            QCOMPARE(dlg->m_layouts.last().name, stored);
            QCOMPARE(dlg->m_layouts.size(), 4);
        } else {
            QCOMPARE(asked.size(), 3);
            QCOMPARE(asked.at(1).title, QStringLiteral("Error"));
            QCOMPARE(asked.at(1).text, problem);
            QCOMPARE(asked.at(2).title, QStringLiteral("New setting"));
            // The box opens again with the text exactly as typed, not the tidied form, so that the
            // user can correct it.
            QCOMPARE(asked.at(2).fields, QStringList({typed}));
            QCOMPARE(rows(dlg->m_layoutList), QStringList({"Default", "My View", "Third"}));
            QCOMPARE(dlg->m_layouts.size(), 3);
        }
    }

    void newNameCancelledAddsNothing()
    {
        Fixture fx;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        // The text was typed but the box was cancelled, so it must not become a name.
        CInfoDlgWin::setScriptedAnswers({Answer(-1, {"Anything"})});
        win.m_dlg->slotAddSetting();
        QCOMPARE(win.m_dlg->m_layouts.size(), 3);
        // A refused name, then the box's close button: still nothing.
        CInfoDlgWin::setScriptedAnswers({Answer(0, {""}), Answer(0), Answer::closed()});
        win.m_dlg->slotAddSetting();
        QCOMPARE(win.m_dlg->m_layouts.size(), 3);
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
    }

    void newCopiesTheSelectedLayoutWithEdits()
    {
        Fixture fx;
        fx.data->doc.currentLayout = 1;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        select(chipOf(dlg, 0, 0));
        dlg->m_hiddenTitle->setChecked(true); // an unsaved edit
        // Each edit goes into the dialog's own layout at once, without waiting for OK; that is why
        // the copy made next includes it.
        QVERIFY(!dlg->m_layouts.at(1).blocks.at(0).titleVisible);

        CInfoDlgWin::setScriptedAnswers({Answer(0, {"Copy"})});
        dlg->slotAddSetting();
        QCOMPARE(dlg->m_layouts.size(), 4);
        // A reference into the dialog's list, so nothing may add or remove layouts while it is in
        // use.
        const CDataFile::layoutType &copy = dlg->m_layouts.at(3);
        QCOMPARE(copy.name, QStringLiteral("Copy"));
        QCOMPARE(blockIds(copy), QStringList({"0:title", "0:pics"}));
        QVERIFY(!copy.blocks.at(0).titleVisible);
        QCOMPARE(copy.templateName, QStringLiteral("mine.html"));
        // The copy is selected; editing it leaves the original alone.
        QCOMPARE(dlg->m_layoutList->currentRow(), 3);
        QCOMPARE(zoneTexts(dlg, 0), QStringList({"Title", "Pictures"}));
        select(chipOf(dlg, 0, 1));
        dlg->m_separatorBox->setCurrentIndex(2);
        // The same block in both layouts: the copy has the new separator and the original still
        // has "none", so the two share no data.
        QCOMPARE(dlg->m_layouts.at(3).blocks.at(1).separator, QStringLiteral("below"));
        QCOMPARE(dlg->m_layouts.at(1).blocks.at(1).separator, QStringLiteral("none"));
    }

    void deletingLayouts()
    {
        Fixture fx;
        // Added before the dialog opens, because the dialog works on its own list of layouts and
        // would not see a later change.
        fx.data->layouts.append(makeLayout(QStringLiteral("Fourth"), {block(1, "auth")}));
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);

        // The first row stays.
        QVERIFY(!dlg->m_delButton->isEnabled());
        // Called directly, since a click on the disabled button would never reach the slot.
        dlg->slotDelSetting();
        QCOMPARE(dlg->m_layouts.size(), 4);

        // The last row: the new last row is selected and shown.
        dlg->m_layoutList->setCurrentRow(3);
        QVERIFY(dlg->m_delButton->isEnabled());
        // Forgets what the row change sent, so that the preview checked below can only come from
        // the deletion.
        preview.clear();
        dlg->m_delButton->click();
        QCOMPARE(rows(dlg->m_layoutList), QStringList({"Default", "My View", "Third"}));
        QCOMPARE(dlg->m_layoutList->currentRow(), 2);
        QCOMPARE(zoneTexts(dlg, 5), QStringList({"Title"}));
        // The preview follows the new selection and points to the entry now in that row, not to
        // the deleted one.
        QCOMPARE(lastPreview(preview), &dlg->m_layouts[2]);

        // A middle row: its successor takes the row.
        dlg->m_layoutList->setCurrentRow(1);
        // "Third" moves from row 2 to row 1, so the row number stays the same while another layout
        // is shown.
        dlg->slotDelSetting();
        QCOMPARE(rows(dlg->m_layoutList), QStringList({"Default", "Third"}));
        QCOMPARE(dlg->m_layoutList->currentRow(), 1);
        QCOMPARE(dlg->m_layouts.at(1).name, QStringLiteral("Third"));
        // Row 1 is now the last, so the selection falls back to row 0 and the delete button goes
        // off.
        dlg->slotDelSetting();
        QCOMPARE(rows(dlg->m_layoutList), QStringList({"Default"}));
        QCOMPARE(dlg->m_layoutList->currentRow(), 0);
        QVERIFY(!dlg->m_delButton->isEnabled());
        QCOMPARE(zoneTexts(dlg, 4), QStringList({"Title"}));
    }

    void chipControls()
    {
        Fixture fx;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);

        // Price: not an Image List field.
        CLMItem *price = chipOf(dlg, 1, 0);
        select(price);
        QCOMPARE(dlg->m_curItem.data(), price);
        QVERIFY(price->m_selected);
        for (QWidget *w : std::initializer_list<QWidget *>{dlg->m_fontTitle, dlg->m_fontValue, dlg->m_colorTitle,
                                                          dlg->m_colorValue, dlg->m_hiddenTitle, dlg->m_hiddenValue,
                                                          dlg->m_separatorBox, dlg->m_alignBox})
            QVERIFY(w->isEnabled());
        QVERIFY(!dlg->m_imagePosBox->isEnabled());
        QCOMPARE(dlg->m_imagePosBox->currentIndex(), 0);
        QCOMPARE(dlg->m_alignBox->currentIndex(), 1);
        // Showing "Hide" leaves its picture position as it was.
        QCOMPARE(price->m_picturePos, QStringLiteral("bottom"));

        preview.clear();
        dlg->m_separatorBox->setCurrentIndex(1);
        dlg->m_alignBox->setCurrentIndex(3);
        dlg->m_hiddenValue->setChecked(true);
        // One preview for each of the three edits: the controls do not cause each other to send
        // more.
        QCOMPARE(preview.count(), 3);
        // The blocks are rebuilt in zone order, so index 1 is the price chip of zone 1 although
        // the fixture lists it fourth.
        const CDataFile::layoutBlock &b = lastPreview(preview)->blocks.at(1);
        QCOMPARE(b.fieldId, QStringLiteral("price"));
        QCOMPARE(b.separator, QStringLiteral("above"));
        QCOMPARE(b.alignment, QStringLiteral("center"));
        QVERIFY(!b.valueVisible);
        QVERIFY(b.titleVisible);
        // The edits rebuilt the whole block, and the values no control touched came through as
        // well.
        QCOMPARE(b.picturePos, QStringLiteral("bottom"));
        QCOMPARE(b.carried, 101);

        // Pictures: the position can be chosen.
        CLMItem *pics = chipOf(dlg, 3, 0);
        select(pics);
        // Only one chip is selected at a time: choosing another clears the mark on the first.
        QVERIFY(!price->m_selected);
        QVERIFY(pics->m_selected);
        QVERIFY(dlg->m_imagePosBox->isEnabled());
        QCOMPARE(dlg->m_imagePosBox->currentIndex(), 1);
        // The controls now show the chip just chosen, not what was set for the price chip.
        QCOMPARE(dlg->m_separatorBox->currentIndex(), 0);
        QVERIFY(!dlg->m_hiddenValue->isChecked());
        dlg->m_imagePosBox->setCurrentIndex(2);
        QCOMPARE(pics->m_picturePos, QStringLiteral("bottom"));
        dlg->m_imagePosBox->setCurrentIndex(0);
        // Pictures are in zone 3 and zones 0 to 2 hold one block each, so this is index 3.
        QCOMPARE(dlg->m_layouts.at(0).blocks.at(3).picturePos, QStringLiteral("hide"));

        // A separator the choice does not know is shown as "None"; when that
        // moves the choice, "none" is written back.
        dlg->m_separatorBox->setCurrentIndex(1);
        QCOMPARE(pics->m_separator, QStringLiteral("above"));
        // Set on the chip directly, as no entry of the box gives this value.
        price->m_separator = QStringLiteral("sideways");
        select(price);
        QCOMPARE(dlg->m_separatorBox->currentIndex(), 0);
        QCOMPARE(price->m_separator, QStringLiteral("none"));
    }

    void dropsBetweenZones()
    {
        Fixture fx;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);
        CLMItem *title = chipOf(dlg, 4, 0);
        // Selected first, so that the test can see the drop clear the selection and turn the
        // controls off.
        select(title);
        QVERIFY(dlg->m_fontTitle->isEnabled());

        CLMContainerWidget *target = dlg->m_zones.at(0)->m_area;
        // Stands in for the real drag, which would wait for the mouse. It opens a gap in the
        // target zone, drops the payload there and reports a move only when the zone accepts it,
        // as the source expects.
        CChipContainerWidget::setDragRunner([target](QDrag *drag, CChipContainerWidget *source) {
            target->prepareItemPlace(20, 5);
            return target->dropPayload(drag->mimeData(), QPoint(20, 5), source) ? Qt::MoveAction
                                                                                  : Qt::IgnoreAction;
        });
        CLMContainerWidget *from = dlg->m_zones.at(4)->m_area;
        // The event goes to the zone's area, so the point is converted from the chip's coordinates
        // to those of its parent.
        const QPoint start = title->mapToParent(QPoint(20, 10));
        // Twenty pixels down with the left button still held, which starts the drag.
        QMouseEvent move(QEvent::MouseMove, start + QPoint(0, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(from, &move);

        QVERIFY(zoneTexts(dlg, 4).isEmpty());
        // The drop near the top edge puts the title chip before the one already there.
        QCOMPARE(zoneTexts(dlg, 0), QStringList({"Title", "Authors"}));
        const CDataFile::layoutType *shown = lastPreview(preview);
        QCOMPARE(shown, &dlg->m_layouts[0]);
        // The title leads now because it belongs to zone 0; within a zone the order of the chips
        // decides.
        QCOMPARE(blockIds(*shown), QStringList({"0:title", "0:auth", "1:price", "2:notes", "3:pics"}));
        // Still 104 in zone 0: the number came along with the block and was not made anew for its
        // zone.
        QCOMPARE(shown->blocks.at(0).carried, 104); // carried through unchanged
        QVERIFY(shown->blocks.at(0).titleFont.bold());
        // After a drop nothing is selected and the chip controls are off.
        QVERIFY(!dlg->m_curItem);
        QVERIFY(!dlg->m_fontTitle->isEnabled());
        QVERIFY(!chipOf(dlg, 0, 0)->m_selected);

        // Dropped outside every zone: back in place, the layout rebuilt unchanged.
        CChipContainerWidget::setDragRunner([](QDrag *, CChipContainerWidget *) { return Qt::IgnoreAction; });
        CLMItem *notes = chipOf(dlg, 2, 0);
        // There is no release, because the next event has to find the button held on this chip.
        QTest::mousePress(notes, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        // Cleared after the press, so that the count below covers the drag alone.
        preview.clear();
        QMouseEvent move2(QEvent::MouseMove, notes->mapToParent(QPoint(20, 30)), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(dlg->m_zones.at(2)->m_area, &move2);
        QCOMPARE(preview.count(), 1);
        QCOMPARE(blockIds(*lastPreview(preview)), QStringList({"0:title", "0:auth", "1:price", "2:notes", "3:pics"}));
        QCOMPARE(zoneTexts(dlg, 2), QStringList({"Notes"}));
    }

    void templateChoiceRebuilds()
    {
        Fixture fx;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        QSignalSpy preview(dlg, &CLayoutManagerDlg::previewData);
        // Looked up by file name, since the position in the box depends on how the pages are
        // sorted.
        dlg->m_templateBox->setCurrentIndex(dlg->m_templateBox->findData(QStringLiteral("Zeta.html")));
        QCOMPARE(preview.count(), 1);
        QCOMPARE(lastPreview(preview)->templateName, QStringLiteral("Zeta.html"));
        QCOMPARE(dlg->m_layouts.at(0).templateName, QStringLiteral("Zeta.html"));
    }

    void hideEmptyFields()
    {
        // Cancel restores the flag.
        {
            Fixture fx;
            fx.data->hideEmptyFields = false;
            CLayoutManagerDlgWin *win = new CLayoutManagerDlgWin(fx.data.get(), &fx.settings, nullptr);
            QVERIFY(!win->m_dlg->m_hideEmpty->isChecked());
            QSignalSpy preview(win->m_dlg, &CLayoutManagerDlg::previewData);
            win->m_dlg->m_hideEmpty->setChecked(true);
            // The box changes the collection at once, so that the preview can show the effect.
            // That is why leaving without OK has to put the old value back.
            QVERIFY(fx.data->hideEmptyFields);
            QCOMPARE(preview.count(), 1);
            win->m_dlg->OnExit();
            QCOMPARE(win->m_dlg->m_result, 0);
            // The window is on the heap so that it can be destroyed before the flag is checked;
            // the test allows the flag to be restored as late as the destructor.
            delete win;
            QVERIFY(!fx.data->hideEmptyFields);
        }
        // Closing the window any other way too.
        {
            Fixture fx;
            fx.data->hideEmptyFields = true;
            CLayoutManagerDlgWin *win = new CLayoutManagerDlgWin(fx.data.get(), &fx.settings, nullptr);
            QVERIFY(win->m_dlg->m_hideEmpty->isChecked());
            win->m_dlg->m_hideEmpty->setChecked(false);
            QVERIFY(!fx.data->hideEmptyFields);
            // Neither OK nor Cancel is called here, so the restoring cannot depend on the Cancel
            // button.
            win->close();
            delete win;
            QVERIFY(fx.data->hideEmptyFields);
        }
        // OK keeps it.
        {
            Fixture fx;
            CLayoutManagerDlgWin *win = new CLayoutManagerDlgWin(fx.data.get(), &fx.settings, nullptr);
            // After OK the flag must outlive the window, so the destructor may restore it only
            // when the dialog was not accepted.
            win->m_dlg->m_hideEmpty->setChecked(true);
            win->m_dlg->OnOk();
            delete win;
            QVERIFY(fx.data->hideEmptyFields);
        }
    }

    void okWritesLayoutsAndCurrentIndex()
    {
        Fixture fx;
        // A value that no real layout produces: if it is still there, nothing has been written.
        fx.data->doc.layoutStrings = QStringList({"untouched"});
        CLayoutManagerDlgWin *win = new CLayoutManagerDlgWin(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win->m_dlg;
        // An edit and a change of row, so that cancelling has something to throw away in both the
        // layouts and the current index.
        select(chipOf(dlg, 0, 0));
        dlg->m_alignBox->setCurrentIndex(2);
        dlg->m_layoutList->setCurrentRow(2);
        // Cancel: the collection is as it was.
        dlg->OnExit();
        QCOMPARE(dlg->m_result, 0);
        delete win;
        QCOMPARE(fx.data->doc.layoutStrings, QStringList({"untouched"}));
        QCOMPARE(fx.data->doc.currentLayout, 0);

        // A second dialog on the same collection repeats the same steps, so the only difference is
        // how it ends.
        win = new CLayoutManagerDlgWin(fx.data.get(), &fx.settings, nullptr);
        dlg = win->m_dlg;
        select(chipOf(dlg, 0, 0));
        dlg->m_alignBox->setCurrentIndex(2);
        dlg->m_layoutList->setCurrentRow(2); // shows "Third" and drops its stale blocks
        dlg->OnOk();
        QCOMPARE(dlg->m_result, 1);
        QCOMPARE(fx.data->doc.currentLayout, 2);
        QCOMPARE(fx.data->doc.layoutStrings.size(), 3);
        QList<CDataFile::layoutType> stored;
        QVERIFY(CDataFile::loadLayTemplList(fx.data.get(), &stored));
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(0).name, QStringLiteral("Default"));
        // Stored in zone order, while the fixture lists the title of zone 4 first.
        QCOMPARE(blockIds(stored.at(0)), QStringList({"0:auth", "1:price", "2:notes", "3:pics", "4:title"}));
        // Block 0 is now the authors chip, and entry 2 of the box stands for "right".
        QCOMPARE(stored.at(0).blocks.at(0).alignment, QStringLiteral("right"));
        QCOMPARE(stored.at(0).blocks.at(3).picturePos, QStringLiteral("top"));
        // This layout was never shown, yet it is written too and keeps its template page.
        QCOMPARE(stored.at(1).templateName, QStringLiteral("mine.html"));
        // The stale blocks that were dropped on showing the layout do not reach the stored
        // strings.
        QCOMPARE(blockIds(stored.at(2)), QStringList({"5:title"}));
        QCOMPARE(stored.at(2).templateName, QStringLiteral("default"));
        // The layouts in memory are the controller's to reload.
        QCOMPARE(fx.data->layouts.at(0).blocks.at(0).fieldId, QStringLiteral("title"));
        delete win;
    }

    void fontDialogFromTheManager()
    {
        Fixture fx;
        QFont styled(QStringLiteral("Liberation Sans"), 12);
        // A style name adds a field to what QFont::toString() writes, which lets the test see
        // below that the dialog removes it.
        styled.setStyleName(QStringLiteral("Bold"));
        fx.data->layouts[0].blocks[0].titleFont = styled;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        CLMItem *title = chipOf(dlg, 4, 0);
        select(title);

        // Cancel keeps the font.
        CModalDriver cancel;
        cancel.act([](QWidget *w) { w->findChild<CTextDlg *>()->m_sizeBox->setEditText("30"); }, "Style")
            .click(QStringLiteral("Cancel"), QStringLiteral("Style"));
        // The driver has to be started before the click, because the click returns only when the
        // modal dialog has closed.
        cancel.start();
        dlg->m_fontTitle->click();
        QVERIFY2(cancel.errors().isEmpty(), qPrintable(cancel.errors().join("\n")));
        // The 30 typed into the dialog went no further than the dialog.
        QCOMPARE(title->m_titleFont.pointSize(), 12);

        // Ok takes it, in the ten-field form.
        QString sample;
        CModalDriver ok;
        ok.act([&sample](QWidget *w) {
              CTextDlg *t = w->findChild<CTextDlg *>();
              // The text is read while the dialog is open and compared after it has closed, when
              // its widgets can no longer be relied on.
              sample = t->m_text;
              t->m_sizeBox->setEditText("21");
          }, "Style")
            .click(QStringLiteral("Ok"), QStringLiteral("Style"));
        ok.start();
        dlg->m_fontTitle->click();
        QVERIFY2(ok.errors().isEmpty(), qPrintable(ok.errors().join("\n")));
        QCOMPARE(sample, QStringLiteral("Example Text"));
        QCOMPARE(title->m_titleFont.pointSize(), 21);
        QVERIFY(title->m_titleFont.styleName().isEmpty());
        // Ten fields, so the style name is gone from the stored form as well as from the font.
        QCOMPARE(title->m_titleFont.toString().split(QLatin1Char(',')).size(), 10);
        // The edit rebuilt the layout in zone order, so the title block of zone 4 is last, index
        // 4, where it was first in the fixture.
        QCOMPARE(dlg->m_layouts.at(0).blocks.at(4).titleFont.pointSize(), 21);
        // The title's button must leave the value font alone; the other button is tried the other
        // way round below.
        QCOMPARE(title->m_valueFont.pointSize(), 10);

        // The value font through its own button.
        CModalDriver value;
        value.act([](QWidget *w) { w->findChild<CTextDlg *>()->m_sizeBox->setEditText("8"); }, "Style")
            .click(QStringLiteral("Ok"), QStringLiteral("Style"));
        value.start();
        dlg->m_fontValue->click();
        QVERIFY2(value.errors().isEmpty(), qPrintable(value.errors().join("\n")));
        QCOMPARE(title->m_valueFont.pointSize(), 8);
        QCOMPARE(title->m_valueFont.family(), QStringLiteral("Liberation Serif"));
        QCOMPARE(title->m_titleFont.pointSize(), 21);
    }

    void colourDialogFromTheManager()
    {
        Fixture fx;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        CLMItem *auth = chipOf(dlg, 0, 0);
        select(auth);

        QColor shown;
        CModalDriver ok;
        ok.act([&shown](QWidget *w) {
              // Here the window itself is the dialog, so it is cast, where the font dialog had to
              // be looked for inside its window.
              CColorDialog *c = static_cast<CColorDialog *>(w);
              // Read before the values are changed, to show that the dialog opens with the colour
              // the chip has now.
              shown = QColor(c->m_redBox->value(), c->m_greenBox->value(), c->m_blueBox->value());
              c->m_redBox->setValue(255);
              c->m_greenBox->setValue(0);
              c->m_blueBox->setValue(0);
          }, "Select Color")
            .click(QStringLiteral("OK"), QStringLiteral("Select Color"));
        ok.start();
        dlg->m_colorValue->click();
        QVERIFY2(ok.errors().isEmpty(), qPrintable(ok.errors().join("\n")));
        QCOMPARE(shown, QColor(QStringLiteral("#202020")));
        QCOMPARE(auth->m_valueColor, QColor(255, 0, 0));
        // Only the value's colour may change, not the title's.
        QCOMPARE(auth->m_titleColor, QColor(QStringLiteral("#336699")));
        QCOMPARE(dlg->m_layouts.at(0).blocks.at(0).valueColor, QColor(255, 0, 0));

        // Cancel and the close box keep the colour.
        CModalDriver cancel;
        cancel.act([](QWidget *w) { static_cast<CColorDialog *>(w)->m_blueBox->setValue(255); }, "Select Color")
            .click(QStringLiteral("Cancel"), QStringLiteral("Select Color"));
        cancel.start();
        dlg->m_colorTitle->click();
        QVERIFY2(cancel.errors().isEmpty(), qPrintable(cancel.errors().join("\n")));
        // The blue part was set to 255 in the dialog, while #336699 has 153; the chip keeps the
        // latter.
        QCOMPARE(auth->m_titleColor, QColor(QStringLiteral("#336699")));

        // Closing by the window's own button must count as Cancel, even with a changed colour in
        // the boxes.
        CModalDriver closed;
        closed.act([](QWidget *w) { static_cast<CColorDialog *>(w)->m_blueBox->setValue(0); }, "Select Color")
            .close(QStringLiteral("Select Color"));
        closed.start();
        dlg->m_colorTitle->click();
        QVERIFY2(closed.errors().isEmpty(), qPrintable(closed.errors().join("\n")));
        QCOMPARE(auth->m_titleColor, QColor(QStringLiteral("#336699")));
    }

    void fontSample()
    {
        Fixture fx;
        // Block 1 is the authors block, the only one in zone 0 and so the chip selected below. It
        // must be changed before the dialog opens, when the chips are made from the blocks.
        fx.data->layouts[0].blocks[1].separator = QStringLiteral("below");
        fx.data->layouts[0].blocks[1].valueFont.setItalic(true);
        fx.data->layouts[0].blocks[1].valueFont.setUnderline(true);
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        select(chipOf(dlg, 0, 0));
        // The exact text is compared, so the order of the tags counts. Point sizes 12 and 10
        // appear as pixels, and the last line names each font by family, size and those of bold,
        // italic and underline that are set.
        const QString expected = QStringLiteral(
            "<div align=\"center\"><b><font size=\"4\" >Preview</font></b></div><br><br>"
            "<font size=\"4\" >Title: Value</font><wbr>"
            "<div align=\"left\">"
            "<b><font style=\"font-family: 'Liberation Sans'; font-size:12px;\" color=#336699>Title: </font></b>"
            "<i><u><font style=\"font-family: 'Liberation Serif'; font-size:10px;\" color=#202020>Value</font></i></u>"
            "<br></div>"
            "<wbr><font size=\"4\">Liberation Sans, 12, Bold: Liberation Serif, 10, Italic, Underline</font>");
        QCOMPARE(dlg->m_previewLabel->text(), expected);

        // Hidden parts leave the sample; markup in a stored family is shown as text.
        dlg->m_hiddenTitle->setChecked(true);
        // The pattern includes the closing tag because the heading also contains "Title: " and
        // stays.
        QVERIFY(!dlg->m_previewLabel->text().contains(QStringLiteral("Title: </font>")));
        dlg->m_curItem->m_valueFont.setFamily(QStringLiteral("<img src=x>"));
        // The family was set behind the controls' back, so the sample has to be redrawn by hand.
        dlg->paintViewerFont();
        QVERIFY(dlg->m_previewLabel->text().contains(QStringLiteral("&lt;img src=x&gt;")));
        // The label would treat a bare tag as markup; only the escaped form may appear.
        QVERIFY(!dlg->m_previewLabel->text().contains(QStringLiteral("<img")));
    }

    void windowKeepsKeys()
    {
        Fixture fx;
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        bool open = false;
        CModalDriver driver;
        // The three keys that usually close a dialog come first, then a check that the window is
        // still visible. Only the click on Cancel ends exec(), so the driver must be started
        // before it.
        driver.key(Qt::Key_Escape, "Layout Manager")
            .key(Qt::Key_Return, "Layout Manager")
            .key(Qt::Key_Enter, "Layout Manager")
            .act([&open](QWidget *w) { open = w->isVisible(); }, "Layout Manager")
            .click(QStringLiteral("Cancel"), "Layout Manager");
        driver.start();
        win.exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("\n")));
        // Recorded after the keys and before Cancel; it stays false if a key closed the window or
        // that step was not reached.
        QVERIFY(open);
        QCOMPARE(win.m_dlg->m_result, 0);
    }

    void livePreviewInTheItemPane()
    {
        Fixture fx;
        CDataFile::slinedata *item = new CDataFile::slinedata;
        // Prepares the item for the collection's fields before it is added, so that the pane has
        // an item to show.
        fx.data->construcDataLine(item);
        fx.data->doc.items.append(item);
        CItemPreview pane(fx.data.get(), nullptr);
        // Starts on another layout than the first, so that choosing row 0 below is a real change
        // and sends a preview.
        fx.data->doc.currentLayout = 1;

        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, nullptr);
        CLayoutManagerDlg *dlg = win.m_dlg;
        // Connected after the dialog was built, so the pane sees only what later choices and edits
        // send.
        connect(dlg, &CLayoutManagerDlg::previewData, &pane, &CItemPreview::OnTemplateChange);
        // Selecting a layout previews it at once.
        dlg->m_layoutList->setCurrentRow(0);
        QVERIFY(pane.m_template.contains(QStringLiteral("%%%VARnotes,1%%%")));
        // In these placeholders the number after the field tells its parts apart: 0 goes away when
        // the title is hidden, while 1, the value, stays.
        QVERIFY(pane.m_template.contains(QStringLiteral("%%%VARtitle,0%%%")));
        // An edit is previewed at once.
        select(chipOf(dlg, 4, 0));
        dlg->m_hiddenTitle->setChecked(true);
        QVERIFY(!pane.m_template.contains(QStringLiteral("%%%VARtitle,0%%%")));
        QVERIFY(pane.m_template.contains(QStringLiteral("%%%VARtitle,1%%%")));
        // The collection's own layouts are untouched.
        QVERIFY(fx.data->layouts.at(0).blocks.at(0).titleVisible);
    }

    void screenshot()
    {
        Fixture fx;
        QWidget opener;
        opener.resize(1024, 700);
        CLayoutManagerDlgWin win(fx.data.get(), &fx.settings, &opener);
        // A selected chip, so that the picture also shows the chip controls switched on.
        select(chipOf(win.m_dlg, 3, 0));
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        // The chips glide into place: the picture is taken once they stand.
        for (CChipItem *chip : win.m_dlg->findChildren<CChipItem *>())
            PK_TRY_COMPARE(chip->pos(), QPoint(chip->m_targetX, chip->m_targetY));
        const QImage shot = pkSaveShot(&win, QStringLiteral("layoutmanager.png"));
        // The chosen chip is drawn with its text.
        QWidget *chip = chipOf(win.m_dlg, 3, 0);
        // The picture covers the whole window, so the chip's rectangle is converted to the
        // window's coordinates before it is searched for drawn pixels.
        QVERIFY(pkHasInk(shot, QRect(chip->mapTo(&win, QPoint(0, 0)), chip->size())));
    }
};

PK_TEST_MAIN(TestLayoutManager)
#include "tst_layoutmanager.moc"
