// The windows at text scale "Normal" and "Big", on the shipped sample
// collection: the category tree, the message boxes, the checklist wizard, the
// item pane and the template designer. Their text grows together (button
// labels too), stays readable (the contrast of the colours really drawn,
// measured in grabs of the windows against the bound the message boxes
// meet), the item pane keeps a field's title on the line of its value, and
// the designer's field-name chip leaves the sample's own text visible.
// Screenshots go to PK_SCREENSHOT_DIR.
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QWebElement>
#include <QWebFrame>

#include "shellcase.h"
#include "browsefixture.h"
#include "categories/categorylist.h"
#include "categories/categorymodel.h"
#include "designer/tepageitem.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "dialogs/infodlg.h"
#include "dialogs/settingsdlg.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "reports/wclcontainer.h"
#include "reports/wclcontainerwidget.h"
#include "reports/wclitem.h"
#include "reports/wizardcontentlist.h"
#include "reports/wizardcontentlistwin.h"
#include "browse/itemtable.h"
#include "browse/listwidget.h"
#include "scaledtext.h"
#include "screenshot.h"
#include "shippedsample.h"

using namespace shellcase;

namespace {

// What the message boxes' text reaches against their panel: readable text.
const double kReadable = 4.5;

// The text part of a check box (its indicator left out), in its window.
QRect checkBoxText(const QCheckBox *box, const QWidget *window)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    return text.translated(box->mapTo(window, QPoint(0, 0)));
}

// A push button's label fits inside the button in the font it is drawn with.
bool labelFits(const QPushButton *button)
{
    return pkCutLabelLines(button).isEmpty();
}

// What one message box showed.
struct sBoxLook
{
    int textPixels = 0;
    QMap<QString, int> buttonPixels; // shown buttons' label sizes by text
    QStringList cutLabels;
    int textInk = 0;                 // ink height of the message
    int okInk = 0;                   // ink height of the "Ok" label
    double okContrast = 1;
};

sBoxLook lookAtBox(QWidget *window, const QString &shot)
{
    sBoxLook look;
    const QImage image = pkSaveShot(window, shot);
    const CInfoDlg *dlg = window->findChild<CInfoDlg *>();
    if (!dlg)
        return look;
    look.textPixels = pkDrawnPixels(dlg->m_label);
    look.textInk = pkInkRows(image, dlg->m_label->geometry().translated(dlg->mapTo(window, QPoint(0, 0))));
    for (const QPushButton *button : dlg->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        look.buttonPixels.insert(button->text(), pkDrawnPixels(button));
        if (!labelFits(button))
            look.cutLabels << button->text();
    }
    const QRect ok = dlg->m_okButton->geometry().translated(dlg->mapTo(window, QPoint(0, 0)));
    look.okInk = pkInkRows(image, ok.adjusted(2, 2, -2, -2));
    look.okContrast = pkContrast(image, ok.adjusted(2, 2, -2, -2));
    return look;
}

// A spin box's arrow buttons, in its coordinates, and the height of the ink
// of the up arrow as drawn in a grab of its window.
struct sSpinArrows
{
    int boxHeight = 0;
    QRect up;
    QRect down;
    int upInk = 0;
};

// The least share of a spin box's height its arrow's ink takes (one part
// in kArrowShare): at Normal about a quarter (6 rows of 25).
const int kArrowShare = 6;

sSpinArrows spinArrows(const QSpinBox *spin, const QImage &shot, const QWidget *window)
{
    sSpinArrows arrows;
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
    option.buttonSymbols = spin->buttonSymbols();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = spin->hasFrame();
    arrows.boxHeight = spin->height();
    arrows.up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
    arrows.down = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin);
    // Inside the button: its edge may lie on the box's border.
    arrows.upInk = pkInkRows(shot, arrows.up.adjusted(2, 2, -2, -2).translated(spin->mapTo(window, QPoint(0, 0))));
    return arrows;
}

} // namespace

class TestTextScaleWindows : public QObject, public CShellCase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    CCategoryList *tree() const { return c()->m_categoryList; }
    CItemPreview *pane() const { return c()->m_itemPreview; }

    // The program as a user starts it with this text scale and pane layout
    // set, a 1400 x 900 window, the sample collection open.
    void openSampleAt(double scale, int paneLayout = 0)
    {
        m_dir.reset(new QTemporaryDir);
        openShippedSampleAt(scale, paneLayout, m_dir->path());
    }

    // The category tree built and shown, its root's children unfolded.
    void waitForTree()
    {
        c()->m_layoutActions.at(0)->trigger();
        PK_TRY_WORK_VERIFY(!tree()->isUpdatePending() && tree()->categoryModel->rowCount() > 0);
        tree()->categoryTree->expandAll();
        QApplication::processEvents();
        QVERIFY(tree()->categoryTree->isVisible());
        QVERIFY(tree()->categoryTree->width() > 50);
    }

    // The rows the tree shows, top to bottom, in its viewport's coordinates.
    QList<QModelIndex> shownRows() const
    {
        QList<QModelIndex> rows;
        const QTreeView *view = tree()->categoryTree;
        for (QModelIndex index = view->indexAt(QPoint(5, 2)); index.isValid(); index = view->indexBelow(index))
            rows << index;
        return rows;
    }

    // Runs an information box opened from the main window and looks at it.
    sBoxLook infoBox(const QString &shot)
    {
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sBoxLook look;
        driver.act([&](QWidget *window) { look = lookAtBox(window, shot); }, QStringLiteral("Information"))
            .click(QStringLiteral("Ok"), QStringLiteral("Information"));
        driver.start(kPkEventCeilingMs);
        CInfoDlgWin::showInfoMessageBox(QStringLiteral("Information"), QStringLiteral("The collection holds 6 items."),
                                        c()->m_settings, c());
        [&] { QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; ")))); }();
        return look;
    }

private slots:
    void init() { startEach(); }
    void cleanup()
    {
        endEach();
        m_dir.reset();
    }

    // ---- The category tree ----

    // The tree's text follows the scale like the list beside it, dark on
    // light rows: every row, the chosen one and the field button read as
    // well as a message box's text.
    void categoryTreeReadable_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("style");
        QTest::newRow("Normal") << 1.0 << 0;
        QTest::newRow("Big") << 2.0 << 0;
        QTest::newRow("Big in Beige") << 2.0 << 6;
    }
    void categoryTreeReadable()
    {
        QFETCH(double, scale);
        QFETCH(int, style);
        openSampleAt(scale);
        c()->m_styleActions.at(style)->trigger();
        waitForTree();
        QTreeView *view = tree()->categoryTree;

        QCOMPARE(pkDrawnPixels(view), qRound(12 * scale));
        QCOMPARE(pkDrawnPixels(tree()->fieldButton), qRound(12 * scale));
        QVERIFY(tree()->fieldButton->height() >= QFontMetrics(tree()->fieldButton->font()).height());

        const QList<QModelIndex> rows = shownRows();
        // A group, a collapsed or open value and the chosen item's row.
        QVERIFY(rows.size() >= 3);
        view->setCurrentIndex(rows.last());
        view->selectionModel()->select(rows.last(), QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
        const QImage shot = pkSaveShot(tree(), QStringLiteral("textscale-tree-%1%2.png")
                                                   .arg(pkScaleName(scale), style ? QStringLiteral("-beige") : QString()));
        for (const QModelIndex &row : rows) {
            const QRect rect = view->visualRect(row);
            QVERIFY2(rect.height() >= QFontMetrics(view->font()).height(), qPrintable(row.data().toString()));
            const QRect inTree = rect.translated(view->viewport()->mapTo(tree(), QPoint(0, 0)));
            const double contrast = pkContrast(shot, inTree);
            QVERIFY2(contrast >= kReadable,
                     qPrintable(QStringLiteral("%1: %2").arg(row.data().toString()).arg(contrast)));
        }
        const QRect button = tree()->fieldButton->geometry().adjusted(2, 2, -2, -2);
        QVERIFY(pkHasInk(shot, button));
        QVERIFY2(pkContrast(shot, button) >= kReadable, qPrintable(QString::number(pkContrast(shot, button))));
    }

    // ---- Message boxes ----

    // A box's buttons say their labels in the size of its message, and the
    // labels fit the buttons.
    void messageBoxButtonsFollowScale_data()
    {
        pkAddScaleRows();
    }
    void messageBoxButtonsFollowScale()
    {
        QFETCH(double, scale);
        openSampleAt(scale, 2);
        const sBoxLook info = infoBox(QStringLiteral("textscale-info-%1.png").arg(scale));
        QCOMPARE(info.textPixels, qRound(12 * scale));
        QCOMPARE(info.buttonPixels.value(QStringLiteral("Ok")), qRound(12 * scale));
        QVERIFY2(info.cutLabels.isEmpty(), qPrintable(info.cutLabels.join(QStringLiteral(", "))));

        // The Delete button's question: "No", "Yes" and its check box.
        QVERIFY(c()->selectFirsItem());
        CInfoDlgWin::clearScript();
        CModalDriver driver;
        sBoxLook question;
        int checkPixels = 0;
        driver.act([&](QWidget *window) {
            question = lookAtBox(window, QStringLiteral("textscale-question-%1.png").arg(scale));
            if (const QCheckBox *check = window->findChild<QCheckBox *>())
                checkPixels = pkDrawnPixels(check);
        }, QStringLiteral("Question")).click(QStringLiteral("No"), QStringLiteral("Question"));
        driver.start(kPkEventCeilingMs);
        c()->m_btnDelete->click();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QStringLiteral("; "))));
        QCOMPARE(question.textPixels, qRound(12 * scale));
        QCOMPARE(checkPixels, qRound(12 * scale));
        QCOMPARE(question.buttonPixels.keys(), QStringList({QStringLiteral("No"), QStringLiteral("Yes")}));
        for (int pixels : question.buttonPixels)
            QCOMPARE(pixels, qRound(12 * scale));
        QVERIFY2(question.cutLabels.isEmpty(), qPrintable(question.cutLabels.join(QStringLiteral(", "))));
    }

    // ---- The checklist wizard ----

    // Tools' checklist wizard from the main window: the whole window grows
    // by the scale, its text, buttons, field chips and spin-box arrows with
    // it, and its "Date" and "Page Numbers" read also while they are
    // disabled.
    void checklistWizard_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("style");
        QTest::newRow("Normal") << 1.0 << 0;
        QTest::newRow("Big") << 2.0 << 0;
        QTest::newRow("Big in Beige") << 2.0 << 6;
    }
    void checklistWizard()
    {
        QFETCH(double, scale);
        QFETCH(int, style);
        openSampleAt(scale, 2);
        c()->m_styleActions.at(style)->trigger();
        const QString name = pkScaleName(scale) + (style ? QStringLiteral("-beige") : QString());

        int runs = 0;
        QSize size;
        QMap<QString, int> pixels;
        QStringList cut;
        QMap<QString, double> contrast;
        int chipHeight = 0;
        int chipWidth = 0;
        sSpinArrows arrows;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *window = qobject_cast<CWizardContentListWin *>(dialog);
            if (!window)
                return true;
            ++runs;
            CWizardContentList *w = window->m_dlg;
            window->show();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(window, kPkEventCeilingMs)); }();
            size = w->size();
            pixels.insert(QStringLiteral("Date"), pkDrawnPixels(w->m_dateCheck));
            pixels.insert(QStringLiteral("Page Numbers"), pkDrawnPixels(w->m_pageNumberCheck));
            pixels.insert(QStringLiteral("title"), pkDrawnPixels(w->m_titleCombo));
            pixels.insert(QStringLiteral("columns"), pkDrawnPixels(w->m_columnsSpin));
            for (QPushButton *button : {w->m_btnOk, w->m_btnCancel, w->m_pageSettingsButton}) {
                pixels.insert(button->text(), pkDrawnPixels(button));
                if (!labelFits(button))
                    cut << button->text();
            }
            const QList<CWCLItem *> chips = w->m_available->m_area->wclItems();
            if (!chips.isEmpty()) {
                pixels.insert(QStringLiteral("chip"), pkDrawnPixels(chips.first()));
                chipHeight = chips.first()->height();
                chipWidth = chips.first()->width();
                for (const CWCLItem *chip : chips)
                    if (QFontMetrics(chip->font()).horizontalAdvance(chip->m_text) > chip->width() - 2)
                        cut << chip->m_text;
            }
            QImage shot = pkSaveShot(window, QStringLiteral("textscale-wizard-%1.png").arg(name));
            arrows = spinArrows(w->m_columnsSpin, shot, window);
            contrast.insert(QStringLiteral("Date disabled"), pkContrast(shot, checkBoxText(w->m_dateCheck, window)));
            contrast.insert(QStringLiteral("Page Numbers disabled"),
                            pkContrast(shot, checkBoxText(w->m_pageNumberCheck, window)));
            // A title line shown enables them.
            w->m_titleCombo->setCurrentIndex(1);
            QApplication::processEvents();
            shot = pkSaveShot(window, QStringLiteral("textscale-wizard-%1-title.png").arg(name));
            contrast.insert(QStringLiteral("Date"), pkContrast(shot, checkBoxText(w->m_dateCheck, window)));
            contrast.insert(QStringLiteral("Page Numbers"), pkContrast(shot, checkBoxText(w->m_pageNumberCheck, window)));
            w->OnExit();
            return true;
        });
        c()->slotOnContentList(0);
        QCOMPARE(runs, 1);

        QCOMPARE(size, QSize(qRound(580 * scale), qRound(285 * scale)));
        for (auto it = pixels.constBegin(); it != pixels.constEnd(); ++it)
            QVERIFY2(it.value() == qRound(12 * scale), qPrintable(QStringLiteral("%1: %2 px").arg(it.key()).arg(it.value())));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        QVERIFY(chipHeight >= qRound(22 * scale));
        QVERIFY(chipWidth >= qRound(150 * scale));
        for (auto it = contrast.constBegin(); it != contrast.constEnd(); ++it)
            QVERIFY2(it.value() >= kReadable, qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value())));
        // The spin box's arrow buttons fill its height, and each arrow is
        // drawn as large for the box as at Normal.
        const QString spin = QStringLiteral("box %1 px tall, buttons %2 and %3 px, arrow ink %4 rows")
                                 .arg(arrows.boxHeight)
                                 .arg(arrows.up.height())
                                 .arg(arrows.down.height())
                                 .arg(arrows.upInk);
        QVERIFY2(arrows.up.height() + arrows.down.height() >= arrows.boxHeight - 2, qPrintable(spin));
        QVERIFY2(arrows.upInk * kArrowShare >= arrows.boxHeight, qPrintable(spin));
    }

    // ---- The item pane ----

    // The built-in item page at "Big" keeps each title on the line of its
    // value ("R.Year: 1818"), read from the page's own geometry, and its
    // text is the layout's size times the scale.
    void itemPaneKeepsTitleWithValue_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("paneLayout");
        QTest::newRow("Normal") << 1.0 << 2;
        QTest::newRow("Big") << 2.0 << 2;
        QTest::newRow("Big beside the tree") << 2.0 << 0;
    }
    void itemPaneKeepsTitleWithValue()
    {
        QFETCH(double, scale);
        QFETCH(int, paneLayout);
        openSampleAt(scale, paneLayout);
        CItemTable *table = c()->m_listWidget->m_table;
        int row = -1;
        const int titleColumn = pkColumnOf(c(), QStringLiteral("title"));
        QVERIFY(titleColumn >= 0);
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->model()->index(r, titleColumn).data().toString() == QLatin1String("Frankenstein"))
                row = r;
        QVERIFY(row >= 0);
        table->selectRow(row);
        QWebFrame *frame = pane()->m_webView->page()->mainFrame();
        PK_TRY_WORK_VERIFY(frame->toPlainText().contains(QStringLiteral("1818")));
        QApplication::processEvents();
        pkSaveShot(m_window.get(), QStringLiteral("textscale-itempane-%1-%2.png").arg(pkScaleName(scale)).arg(paneLayout));

        // Each block: a title span followed by the value's span.
        int pairs = 0;
        bool year = false;
        QStringList broken;
        for (const QWebElement &block : frame->findAllElements(QStringLiteral("div"))) {
            const QWebElement outer = block.firstChild();
            const QWebElement title = outer.firstChild();
            const QWebElement value = title.nextSibling();
            if (outer.tagName() != QLatin1String("SPAN") || title.tagName() != QLatin1String("SPAN")
                || value.tagName() != QLatin1String("SPAN"))
                continue;
            const QString titleText = title.toPlainText().trimmed();
            const QString valueText = value.toPlainText().trimmed();
            if (titleText.isEmpty() || valueText.isEmpty())
                continue;
            ++pairs;
            const QRect t = title.geometry();
            const QRect v = value.geometry();
            if (!(v.top() < t.bottom() && t.top() < v.bottom()) || v.left() < t.left())
                broken << QStringLiteral("%1 %2 at %3,%4 / %5,%6")
                              .arg(titleText, valueText)
                              .arg(t.left()).arg(t.top()).arg(v.left()).arg(v.top());
            if (titleText.startsWith(QLatin1String("R.Year")) && valueText == QLatin1String("1818")) {
                year = true;
                const int field = c()->m_dataFile->indexByFieldID(QStringLiteral("date"));
                QVERIFY(field >= 0);
                const CDataFile::layoutType &layout = c()->m_dataFile->layouts.at(c()->m_doc->currentLayout);
                for (const CDataFile::layoutBlock &b : layout.blocks) {
                    if (b.fieldId != QLatin1String("date"))
                        continue;
                    const double base = b.valueFont.pointSizeF() > 0 ? b.valueFont.pointSizeF() : b.valueFont.pixelSize();
                    QCOMPARE(value.styleProperty(QStringLiteral("font-size"), QWebElement::ComputedStyle),
                             QStringLiteral("%1px").arg(base * scale));
                }
            }
        }
        QVERIFY(year);
        QVERIFY(pairs >= 5);
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("; "))));
    }

    // ---- The template designer ----

    // Every editor on the designer's canvas shows the field's name in a chip
    // that leaves the sample's own text ("Text" of the "Volume" field) in
    // view, measured in the drawn item: the chip's pixels against the
    // sample's dark pixels; where there is room the name shows whole.
    void designerChipLeavesTypeLabel_data()
    {
        pkAddScaleRows({1.0, 2.0});
    }
    void designerChipLeavesTypeLabel()
    {
        QFETCH(double, scale);
        openSampleAt(scale, 2);
        c()->m_actEditTemplate->setEnabled(true);
        int runs = 0;
        QStringList covered;
        QStringList checked;
        bool volumeWhole = false;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            auto *window = qobject_cast<CTmplEditorWin *>(dialog);
            if (!window)
                return true;
            ++runs;
            window->show();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(window, kPkEventCeilingMs)); }();
            pkSaveShot(window, QStringLiteral("textscale-designer-%1.png").arg(pkScaleName(scale)));
            for (CTEPageItem *item : qAsConst(window->m_content->m_items)) {
                if (item->m_isTitle || item->m_preview.isNull())
                    continue;
                const QImage drawn = item->grab().toImage();
                const QImage &sample = item->m_preview;
                // The chip: the light blue of its background.
                QRect chip;
                for (int y = 0; y < drawn.height(); ++y)
                    for (int x = 0; x < drawn.width(); ++x) {
                        const QRgb p = drawn.pixel(x, y);
                        if (qBlue(p) >= 235 && qBlue(p) - qRed(p) >= 20 && qRed(p) >= 180)
                            chip |= QRect(x, y, 1, 1);
                    }
                if (chip.isEmpty())
                    continue;
                checked << item->m_text;
                // The sample's text: its dark pixels.
                int dark = 0;
                for (int y = chip.top(); y <= chip.bottom() && y < sample.height(); ++y)
                    for (int x = chip.left(); x <= chip.right() && x < sample.width(); ++x) {
                        const QRgb p = sample.pixel(x, y);
                        if (qAlpha(p) >= 128 && qGray(p) < 110)
                            ++dark;
                    }
                if (dark > 0)
                    covered << QStringLiteral("%1 (%2 px)").arg(item->m_text).arg(dark);
                if (item->m_text == QLatin1String("Volume"))
                    volumeWhole = chip.width() >= QFontMetrics(item->font()).horizontalAdvance(item->m_text);
            }
            window->m_content->m_cancelButton->click();
            return true;
        });
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        c()->OnEditTemplate(false);
        QCOMPARE(runs, 1);
        QVERIFY(checked.contains(QStringLiteral("Volume")));
        QVERIFY(volumeWhole);
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
    }

    // ---- On screen ----

    // The windows grabbed at "Normal", then at "Big" picked in Preferences
    // while the collection is open: the text drawn in the tree and in a
    // message box (its message and its "Ok") is about twice as tall, and
    // reads as well as before.
    void grabsAtBig()
    {
        openSampleAt(1.0);
        waitForTree();
        const auto treeRootInk = [this](const QString &shot) {
            const QImage image = pkSaveShot(tree(), shot);
            const QTreeView *view = tree()->categoryTree;
            const QRect root = view->visualRect(shownRows().value(0))
                                   .translated(view->viewport()->mapTo(tree(), QPoint(0, 0)));
            return qMakePair(pkInkRows(image, root), pkContrast(image, root));
        };
        const QPair<int, double> treeNormal = treeRootInk(QStringLiteral("textscale-grab-tree-normal.png"));
        const sBoxLook boxNormal = infoBox(QStringLiteral("textscale-grab-box-normal.png"));

        pickScaleInPreferences(QStringLiteral("Big"));
        QCOMPARE(c()->m_settings->textScale, 2.0);
        waitForTree();
        pkSaveShot(m_window.get(), QStringLiteral("textscale-grab-main-big.png"));
        const QPair<int, double> treeBig = treeRootInk(QStringLiteral("textscale-grab-tree-big.png"));
        const sBoxLook boxBig = infoBox(QStringLiteral("textscale-grab-box-big.png"));

        QVERIFY2(pkAboutTwice(treeNormal.first, treeBig.first),
                 qPrintable(QStringLiteral("tree %1 -> %2").arg(treeNormal.first).arg(treeBig.first)));
        QVERIFY2(pkAboutTwice(boxNormal.textInk, boxBig.textInk),
                 qPrintable(QStringLiteral("message %1 -> %2").arg(boxNormal.textInk).arg(boxBig.textInk)));
        QVERIFY2(pkAboutTwice(boxNormal.okInk, boxBig.okInk),
                 qPrintable(QStringLiteral("Ok %1 -> %2").arg(boxNormal.okInk).arg(boxBig.okInk)));
        for (double contrast : {treeNormal.second, treeBig.second})
            QVERIFY2(contrast >= kReadable, qPrintable(QString::number(contrast)));
        // The buttons' colours are the box's own at every scale.
        QVERIFY(qAbs(boxBig.okContrast - boxNormal.okContrast) < 0.5);
    }
};

PK_TEST_MAIN(TestTextScaleWindows)
#include "tst_textscalewindows.moc"
