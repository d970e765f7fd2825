// The windows the main window opens, at text scale "Normal" and "Big", on the
// shipped sample collection: the report hub (Tools > Report), the collection
// chooser (File > Open), Preferences and the CSV import's delimiter and
// encoding window. Each says its text at the list's scale (measured with the
// font each widget really draws with), its labels fit their widgets, its own
// painted captions are drawn about twice as tall at "Big", and the window
// stays within the screen's free area, every control within reach.
// Screenshots go to PK_SCREENSHOT_DIR.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>

#include "shellcase.h"
#include "collections/openfiledlg.h"
#include "collections/openfiledlgwin.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/settingsdlgwin.h"
#include "reports/reportdlg.h"
#include "reports/reportdlgwin.h"
#include "widgets/elistwidget.h"
#include "widgets/toolbutton.h"
#include "scaledtext.h"
#include "screenshot.h"

using namespace shellcase;

namespace {

// What one window showed at one scale.
struct sLook
{
    QSize content;               // the content's size
    QMap<QString, int> pixels;   // drawn text sizes, by what draws them
    QStringList cut;             // texts their widgets do not hold
    QMap<QString, int> ink;      // ink heights of painted texts, by text
    bool withinScreen = false;   // the window fits the screen's free area
    bool reachable = false;      // the content is shown whole or scrolls
};

// A check box's text against the room its style leaves beside the box.
bool checkTextFits(const QCheckBox *box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    return QFontMetrics(box->font()).horizontalAdvance(box->text()) <= text.width();
}

// The buttons' and check boxes' sizes and cut labels, by their text.
void lookAtButtons(const QList<QAbstractButton *> &buttons, sLook &look)
{
    for (const QAbstractButton *button : buttons) {
        const QString name = button->text().simplified();
        look.pixels.insert(name, pkDrawnPixels(button));
        const QCheckBox *check = qobject_cast<const QCheckBox *>(button);
        if (check ? !checkTextFits(check) : !pkCutLabelLines(button).isEmpty())
            look.cut << name;
    }
}

// A combo box (by name) is tall enough for its text, in its font.
void lookAtCombo(const QString &name, const QComboBox *combo, sLook &look)
{
    look.pixels.insert(name, pkDrawnPixels(combo));
    if (combo->height() < QFontMetrics(combo->font()).height())
        look.cut << name;
}

// Whether the window fits the screen's free area, and its content is shown
// whole or scrolls inside it.
void lookAtWindow(const QWidget *window, const QWidget *content, sLook &look)
{
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    look.content = content->size();
    look.withinScreen = window->width() <= area.width() && window->height() <= area.height();
    const QScrollArea *scroll = qobject_cast<const QScrollArea *>(content->parentWidget()
                                                                      ? content->parentWidget()->parentWidget()
                                                                      : nullptr);
    const bool whole = window->width() >= content->width() && window->height() >= content->height();
    look.reachable = whole || (scroll && scroll->widget() == content);
}

} // namespace

class TestTextScaleDialogs : public QObject, public CShellCase
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    void openSampleAt(double scale)
    {
        m_dir.reset(new QTemporaryDir);
        openShippedSampleAt(scale, 2, m_dir->path());
    }

    // The size of the list's text: what every other text follows.
    int listPixels() const { return pkDrawnPixels(c()->m_listWidget->m_table); }

    // Opens the sample at scale, runs prepare (when given), then the
    // command with the window of type W it opens shown: look fills a look
    // at its content.
    template <typename W>
    sLook lookAt(double scale, QAction *CMainMenus::*command, const std::function<void(W *, sLook &)> &look,
                 const std::function<void()> &prepare = {})
    {
        openSampleAt(scale);
        if (prepare)
            prepare();
        sLook result;
        int runs = 0;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            W *window = qobject_cast<W *>(dialog);
            if (!window)
                return true;
            ++runs;
            window->show();
            [&] { QVERIFY(QTest::qWaitForWindowExposed(window, kPkEventCeilingMs)); }();
            look(window, result);
            return true;
        });
        QAction *action = c()->*command;
        [&] { QVERIFY(action->isEnabled()); }();
        action->trigger();
        CUiSeam::setDialogHandler([](QDialog *) { return true; });
        [&] { QCOMPARE(runs, 1); }();
        return result;
    }

    // Every size in look is the list's, those named in other take theirs.
    void checkSizes(const sLook &look, double scale, const QMap<QString, int> &other = {})
    {
        QStringList wrong;
        for (auto it = look.pixels.constBegin(); it != look.pixels.constEnd(); ++it) {
            const int expected = other.contains(it.key()) ? other.value(it.key()) : listPixels();
            if (it.value() != expected)
                wrong << QStringLiteral("%1: %2 px, not %3").arg(it.key()).arg(it.value()).arg(expected);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("at %1: ").arg(scale) + wrong.join(QStringLiteral("; "))));
        QVERIFY2(look.cut.isEmpty(), qPrintable(look.cut.join(QStringLiteral(", "))));
        QVERIFY(look.withinScreen);
        QVERIFY(look.reachable);
    }

    // ---- The report hub ----

    sLook hubAt(double scale)
    {
        return lookAt<CReportDlgWin>(
            scale, &CMainMenus::m_actReport,
            [scale](CReportDlgWin *window, sLook &look) {
                CReportDlg *hub = window->m_dlg;
                QList<QAbstractButton *> buttons;
                for (int code = CReportDlg::PdfTable; code <= CReportDlg::CardsWizard; ++code) {
                    QToolButton *button = hub->button(code);
                    buttons << button;
                    // The picture above the label's lines, inside the button.
                    const int lines = button->text().count(QLatin1Char('\n')) + 1;
                    if (button->iconSize() != QSize(qRound(64 * scale), qRound(64 * scale))
                        || button->iconSize().height() + lines * QFontMetrics(button->font()).height()
                               > button->height())
                        look.cut << button->text().simplified() + QStringLiteral(" (height)");
                }
                lookAtButtons(buttons, look);
                lookAtWindow(window, hub, look);
                pkSaveShot(window, QStringLiteral("textscale-hub-window-%1.png").arg(pkScaleName(scale)));
                const QImage shot = pkSaveShot(hub, QStringLiteral("textscale-hub-%1.png").arg(pkScaleName(scale)));
                look.ink.insert(QStringLiteral("Advanced Reporting Tools"), pkInkRows(shot, hub->captionRect(0)));
                look.ink.insert(QStringLiteral("Basic Reporting Tools"), pkInkRows(shot, hub->captionRect(1)));
            });
    }

    // ---- The chooser ----

    // The sample known twice, from two homes: two tiles of one title.
    void knowSampleInTwoHomes()
    {
        QStringList known;
        for (const QString &home : {QStringLiteral("home-1"), QStringLiteral("home-2")}) {
            known << m_dir->path() + QLatin1Char('/') + home + QStringLiteral("/Classic Books.qvd");
            QVERIFY(QDir().mkpath(QFileInfo(known.last()).path()));
            QVERIFY(QFile::copy(m_dir->path() + QStringLiteral("/Classic Books.qvd"), known.last()));
        }
        c()->m_settings->knownCollections = known;
    }

    sLook chooserAt(double scale, QStringList *tiles)
    {
        return lookAt<COpenFileDlgWin>(
            scale, &CMainMenus::m_actOpen,
            [scale, tiles](COpenFileDlgWin *window, sLook &look) {
                COpenFileDlg *chooser = window->m_pDlg;
                lookAtButtons({chooser->m_pNew, chooser->m_pOpen, chooser->m_pBrowse, chooser->m_pDelete,
                               chooser->m_pBckManager, chooser->m_pBackupNow, chooser->m_pHelp},
                              look);
                // Each tile's lines within its cell, in the font it is drawn in.
                const QListWidget *grid = chooser->m_pList;
                const QSize cell = grid->gridSize();
                for (int row = 0; row < grid->count(); ++row) {
                    const QListWidgetItem *item = grid->item(row);
                    const QFontMetrics metrics(item->font());
                    look.pixels.insert(QStringLiteral("tile %1").arg(row + 1), QFontInfo(item->font()).pixelSize());
                    const QStringList lines = item->text().split(QLatin1Char('\n'));
                    for (const QString &line : lines)
                        if (metrics.horizontalAdvance(line) > cell.width())
                            look.cut << line;
                    if (grid->iconSize().height() + lines.size() * metrics.lineSpacing() > cell.height())
                        look.cut << item->text().simplified() + QStringLiteral(" (height)");
                    *tiles << item->text();
                }
                lookAtWindow(window, chooser, look);
                // The chooser fills its window, as large as the screen lets it be.
                if (look.content != (QSize(800, 530) * scale).boundedTo(dialogRoom(window)))
                    look.cut << QStringLiteral("content %1x%2").arg(look.content.width()).arg(look.content.height());
                look.content = QSize();
                chooser->m_pList->setCurrentRow(1);
                pkSaveShot(window, QStringLiteral("textscale-chooser-window-%1.png").arg(pkScaleName(scale)));
                const QImage shot
                    = pkSaveShot(chooser, QStringLiteral("textscale-chooser-%1.png").arg(pkScaleName(scale)));
                // The strip's title block and path line below the grid.
                QFont titleFont = chooser->font();
                titleFont.setPixelSize(qRound(14 * scale));
                const QRect title(chooser->titleRect().topLeft(),
                                  QSize(chooser->titleRect().width(), QFontMetrics(titleFont).height()));
                look.ink.insert(QStringLiteral("strip"), pkInkRows(shot, title));
                look.ink.insert(QStringLiteral("path"), pkInkRows(shot, chooser->pathLineRect()));
                if (QFontMetrics(chooser->pathLineFont()).horizontalAdvance(chooser->pathLine(1))
                    > chooser->pathLineRect().width())
                    look.cut << chooser->pathLine(1);
            },
            [this] { knowSampleInTwoHomes(); });
    }

    // ---- Preferences ----

    sLook preferencesAt(double scale)
    {
        return lookAt<CSettingsDlgWin>(
            scale, &CMainMenus::m_actPreferences,
            [scale](CSettingsDlgWin *window, sLook &look) {
                CSettingsDlg *p = window->m_dlg;
                lookAtButtons({p->m_okButton, p->m_cancelButton, p->m_browseButton, p->m_savePositionCheck,
                               p->m_hidePathCheck, p->m_askDeleteItemsCheck, p->m_askDeleteImageCheck},
                              look);
                const QMap<QString, QComboBox *> combos = {
                    {QStringLiteral("Auto Save"), p->m_autoSaveCombo}, {QStringLiteral("Backups"), p->m_backupCountCombo},
                    {QStringLiteral("Updates"), p->m_updateCheckCombo}, {QStringLiteral("Language"), p->m_languageCombo},
                    {QStringLiteral("Scale"), p->m_textScaleCombo},     {QStringLiteral("Files"), p->m_userFilesCombo}};
                for (auto it = combos.constBegin(); it != combos.constEnd(); ++it)
                    lookAtCombo(it.key(), it.value(), look);
                look.pixels.insert(QStringLiteral("Backup folder"), pkDrawnPixels(p->m_backupFolderEdit));
                look.pixels.insert(QStringLiteral("Web services"), pkDrawnPixels(p->m_servicesGroup));
                look.pixels.insert(QStringLiteral("service address"), pkDrawnPixels(p->m_serviceEdits.first()));
                look.pixels.insert(QStringLiteral("service label"),
                                   pkDrawnPixels(p->m_servicesGroup->findChild<QLabel *>()));
                lookAtWindow(window, p, look);
                pkSaveShot(window, QStringLiteral("textscale-preferences-window-%1.png").arg(pkScaleName(scale)));
                const QImage shot
                    = pkSaveShot(p, QStringLiteral("textscale-preferences-%1.png").arg(pkScaleName(scale)));
                look.ink.insert(QStringLiteral("Auto Save Timeout"), pkInkRows(shot, p->captionRect(16)));
                look.ink.insert(QStringLiteral("Scale Text"), pkInkRows(shot, p->captionRect(325)));
                p->OnCancel();
            });
    }

    // ---- The CSV import's window ----

    sLook csvOptionsAt(double scale)
    {
        return lookAt<CCSVTransferDlgWin>(
            scale, &CMainMenus::m_actImportCsv,
            [scale](CCSVTransferDlgWin *window, sLook &look) {
                CCSVTransferDlg *csv = window->m_dlg;
                lookAtButtons({csv->m_okButton, csv->m_cancelButton}, look);
                lookAtCombo(QStringLiteral("delimiter"), csv->m_delimiterBox, look);
                lookAtCombo(QStringLiteral("encoding"), csv->m_encodingBox, look);
                for (QLabel *label : {csv->m_delimiterLabel, csv->m_encodingLabel}) {
                    look.pixels.insert(label->text(), pkDrawnPixels(label));
                    if (QFontMetrics(label->font()).horizontalAdvance(label->text()) > label->width())
                        look.cut << label->text();
                }
                lookAtWindow(window, csv, look);
                const QImage shot = pkSaveShot(window, QStringLiteral("textscale-csv-%1.png").arg(pkScaleName(scale)));
                look.ink.insert(QStringLiteral("Delimiter"),
                                pkInkRows(shot, csv->m_delimiterLabel->geometry().translated(
                                                    csv->mapTo(window, QPoint(0, 0)))));
                csv->OnExit();
            });
    }

    // A window looked at by lookAtScale at "Normal" and at "Big": its text
    // sizes (the list's, or those of other times the scale), its content's
    // size (content at Normal) and its painted texts, about twice as tall at
    // "Big".
    void checkNormalAndBig(const std::function<sLook(double)> &lookAtScale, const QSize &content,
                           const QMap<QString, int> &other = {})
    {
        QMap<double, sLook> looks;
        for (double scale : {1.0, 2.0}) {
            looks[scale] = lookAtScale(scale);
            QMap<QString, int> scaled;
            for (auto it = other.constBegin(); it != other.constEnd(); ++it)
                scaled.insert(it.key(), qRound(it.value() * scale));
            checkSizes(looks[scale], scale, scaled);
            // No content size: the look checked its own.
            if (looks[scale].content.isValid())
                QCOMPARE(looks[scale].content, content * scale);
        }
        const sLook &normal = looks[1.0];
        const sLook &big = looks[2.0];
        QCOMPARE(normal.ink.keys(), big.ink.keys());
        for (const QString &text : normal.ink.keys())
            QVERIFY2(pkAboutTwice(normal.ink.value(text), big.ink.value(text)),
                     qPrintable(QStringLiteral("%1: %2 -> %3").arg(text).arg(normal.ink.value(text)).arg(big.ink.value(text))));
    }

private slots:
    void init() { startEach(); }
    void cleanup()
    {
        endEach();
        m_dir.reset();
    }

    // Tools > Report: the six buttons' labels and pictures and the two
    // captions grow with the scale, the labels whole.
    void reportHub()
    {
        checkNormalAndBig([this](double scale) { return hubAt(scale); }, QSize(544, 342));
    }

    // File > Open: the buttons, the tiles (13 pixels at Normal) and the
    // strip below them grow with the scale; the two tiles of one title say
    // the folder that tells them apart, at every scale.
    void chooser()
    {
        QMap<double, QStringList> tiles;
        checkNormalAndBig([this, &tiles](double scale) { return chooserAt(scale, &tiles[scale]); }, QSize(800, 530),
                          {{QStringLiteral("tile 1"), 13}, {QStringLiteral("tile 2"), 13}});
        for (const QStringList &shown : qAsConst(tiles)) {
            QCOMPARE(shown.size(), 2);
            QVERIFY2(shown.at(0).endsWith(QStringLiteral("\nhome-1")), qPrintable(shown.at(0)));
            QVERIFY2(shown.at(1).endsWith(QStringLiteral("\nhome-2")), qPrintable(shown.at(1)));
        }
    }

    // Settings > Preferences: every control, caption and the web services'
    // group (its title at 15 pixels, its labels at 11 at Normal) grow with
    // the scale they set; at "Big" on a screen too small for the window its
    // content scrolls, and Ok still takes a choice.
    void preferences()
    {
        checkNormalAndBig([this](double scale) { return preferencesAt(scale); }, QSize(713, 560),
                          {{QStringLiteral("Web services"), 15}, {QStringLiteral("service label"), 11}});
        pickScaleInPreferences(QStringLiteral("Normal"));
        QCOMPARE(c()->m_settings->textScale, 1.0);
    }

    // File > Import > from .CSV: the delimiter and encoding window grows
    // with the scale, its labels whole.
    void csvOptions()
    {
        checkNormalAndBig([this](double scale) { return csvOptionsAt(scale); }, QSize(400, 120));
    }
};

PK_TEST_MAIN(TestTextScaleDialogs)
#include "tst_textscaledialogs.moc"
