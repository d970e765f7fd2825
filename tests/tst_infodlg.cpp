// The common message boxes: result codes (scripted and real modal runs),
// geometry at the three text scales, placement, the keys of every kind of box
// (and of the desktop hand-off's), plain texts and the
// test seam itself.

#include "testenv.h"
#include "screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>

#include "settings/appsettings.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/desktophandoff.h"
#include "fakelauncher.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"

// Runs the message boxes in two ways and checks what the callers get back. In a modal run, steps
// are queued on a CModalDriver and start() is called before the box function, which blocks until a
// step closes the box; values seen inside the box are captured by reference and compared
// afterwards. In a scripted run, setScriptedAnswers() supplies the answers beforehand and
// askedBoxes() tells what was asked. The script, the desktop seam and the change-log address are
// static state, so they are reset around each test, as is the text scale of the shared settings.
typedef CInfoDlgWin::sAnswer Answer;

namespace {

// Compares the full button text and skips hidden buttons, so a box that keeps an unused button
// hidden does not match it. isVisibleTo(window) asks whether the button would show with its
// window, which also holds while the window itself is not on screen. Returns null when nothing
// matches.
QPushButton *buttonByText(QWidget *window, const QString &text)
{
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        if (button->text() == text && button->isVisibleTo(window))
            return button;
    }
    return nullptr;
}

// Runs one kind of box as the callers do.
int runBox(const QString &kind, CAppSettings *settings, QWidget *parent, bool *flag = nullptr)
{
    if (kind == QLatin1String("info"))
        return CInfoDlgWin::showInfoMessageBox("Title", "Text", settings, parent);
    // The flag reaches this kind alone; the other branches ignore it. With a null flag the
    // question has no check box, as askWithoutFlagShowsNoCheckBox() verifies.
    if (kind == QLatin1String("ask"))
        return CInfoDlgWin::showAskMessageBox("Question", "Sure?", settings, parent, flag);
    if (kind == QLatin1String("print"))
        return CInfoDlgWin::showAskMessagePrint(settings, parent);
    if (kind == QLatin1String("files"))
        return CInfoDlgWin::showAskAddUserFiles("Files", "Link or copy?", settings, parent);
    if (kind == QLatin1String("update"))
        return CInfoDlgWin::showAskMessageUpdateInfo("Update", "New version", settings, parent);
    if (kind == QLatin1String("save"))
        return CInfoDlgWin::showAskSaveChanges("Save", "Save changes?", settings, parent);
    if (kind == QLatin1String("third"))
        return CInfoDlgWin::showAskWithThirdAnswer("Question", "Replace?", "Later", settings, parent);
    // Calls the same function as "custom" below but names the second button. That changes the
    // default answer: Return gives the first button here (0), while "custom", with an empty second
    // text, gets an "Ok" that Return presses (-1).
    if (kind == QLatin1String("offer"))
        return CInfoDlgWin::showCustomMessageBox("Offer", "Text", "Accept", settings, QString(), parent,
                                                 "Refuse");
    if (kind == QLatin1String("custom"))
        return CInfoDlgWin::showCustomMessageBox("About", "Text", "Home page", settings,
                                                 QString(), parent, QString());
    // A value that no data row expects, so a mistyped kind fails the comparison instead of passing
    // as a closed box.
    return 12345;
}

}

// Qt Test calls each private slot as a test, once per row of the matching _data slot where there
// is one. init() and cleanup() run around every row, not just around every function, so rows do
// not inherit each other's script or scale.
class TestInfoDlg : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests and created once. Tests change its textScale freely because init()
    // puts it back to 1.0.
    QScopedPointer<CAppSettings> m_settings;

private slots:
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
    }

    void init()
    {
        // Sizes depend on this scale; a value of 2.0 left by a geometry row would double the boxes
        // of the tests that follow.
        m_settings->textScale = 1.0;
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
        CInfoDlg::setChangeLogAddress(QString());
    }

    // Also runs after a failed check has left the test function early, so a half-used script
    // cannot answer the boxes of a later test.
    void cleanup()
    {
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- Result codes ----

    void resultCodes_data()
    {
        // Rows with an empty button are closed without an answer; their code column is then
        // unused, because the scripted half takes Answer::closed() instead.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("button"); // empty: the window's close button
        QTest::addColumn<int>("code");       // the button's code, for the script
        QTest::addColumn<bool>("tick");      // "Do not ask me again"
        QTest::addColumn<int>("expected");

        QTest::newRow("info ok") << "info" << "Ok" << 0 << false << 0;
        QTest::newRow("info closed") << "info" << "" << 0 << false << -1;
        QTest::newRow("ask yes") << "ask" << "Yes" << 0 << false << 0;
        QTest::newRow("ask no") << "ask" << "No" << -1 << false << -1;
        QTest::newRow("ask closed") << "ask" << "" << 0 << false << -1;
        QTest::newRow("print selected") << "print" << "Selected" << 0 << false << 0;
        QTest::newRow("print visible") << "print" << "Visible" << -1 << false << -1;
        // Closing gives -2 here since -1 already means "Visible". In the info, ask and custom
        // kinds the second button or the close button both end in -1, so callers of those cannot
        // tell the two apart.
        QTest::newRow("print closed") << "print" << "" << 0 << false << -2;
        QTest::newRow("files shortcut") << "files" << "Shortcut" << 0 << false << 0;
        QTest::newRow("files copy") << "files" << "Copy" << 1 << false << 1;
        QTest::newRow("files close") << "files" << "Close" << -1 << false << -1;
        // A ticked box adds 100 to the code of an accepting answer: Shortcut 0 becomes 100 and
        // Copy 1 becomes 101. The refusing -1 stays -1, whether it comes from the Close button or
        // from closing the window, so a tick there is not reported.
        QTest::newRow("files shortcut ticked") << "files" << "Shortcut" << 0 << true << 100;
        QTest::newRow("files copy ticked") << "files" << "Copy" << 1 << true << 101;
        QTest::newRow("files close ticked") << "files" << "Close" << -1 << true << -1;
        QTest::newRow("files closed ticked") << "files" << "" << 0 << true << -1;
        QTest::newRow("update now") << "update" << "Update Now" << 1 << false << 1;
        QTest::newRow("update manual") << "update" << "Manual Download" << 0 << false << 0;
        QTest::newRow("update close") << "update" << "Close" << -1 << false << -1;
        QTest::newRow("update closed") << "update" << "" << 0 << false << -1;
        QTest::newRow("custom first") << "custom" << "Home page" << 0 << false << 0;
        // runBox() passes an empty second text for this kind, and the box then shows "Ok" as its
        // second button, with the second button's code of -1.
        QTest::newRow("custom second is Ok") << "custom" << "Ok" << -1 << false << -1;
        QTest::newRow("custom closed") << "custom" << "" << 0 << false << -1;
    }

    // Gets the same expected value twice, first through real clicks and then through the script,
    // so that tests which rely on scripted answers can count on the codes that a user's click
    // would produce.
    void resultCodes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, button);
        QFETCH(int, code);
        QFETCH(bool, tick);
        QFETCH(int, expected);

        // Real modal run, driven by clicks.
        CModalDriver driver;
        // The tick has to be queued before the button or the close, because that later step ends
        // the box and takes the check box away with it.
        if (tick)
            driver.act([](QWidget *w) { w->findChild<QCheckBox *>()->click(); });
        if (button.isEmpty())
            driver.close();
        else
            driver.click(button);
        // Must come before runBox(): the call below does not return until the box is closed, so
        // nothing after it could start the driver.
        driver.start();
        QCOMPARE(runBox(kind, m_settings.data(), nullptr), expected);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(driver.done());

        // The same answer from the script.
        Answer answer = button.isEmpty() ? Answer::closed() : Answer(code);
        // The tick travels separately from the code. For "files" with code 1 and a tick, the box
        // function itself must turn the pair into 101.
        answer.checked = tick;
        CInfoDlgWin::setScriptedAnswers({answer});
        QCOMPARE(runBox(kind, m_settings.data(), nullptr), expected);
        // Zero pending shows that the answer was used, and zero missing shows that no further box
        // asked for one. Together with the single recorded box they prove that one call opens one
        // box.
        QCOMPARE(CInfoDlgWin::pendingAnswers(), 0);
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        // A scripted answer holds a code and no button name, so this check ties the row's button
        // to the buttons the box offered.
        if (!button.isEmpty())
            QVERIFY(CInfoDlgWin::askedBoxes().first().buttons.contains(button));
    }

    void askFlagWrittenWhateverTheAnswer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("yes") << "Yes";
        QTest::newRow("no") << "No";
        QTest::newRow("closed") << "";
    }

    void askFlagWrittenWhateverTheAnswer()
    {
        QFETCH(QString, button);
        bool flag = false;
        CModalDriver driver;
        // QVERIFY inside a step returns from the lambda, not from the test. The failure is still
        // recorded by Qt Test, but the steps queued after this one go on.
        driver.act([](QWidget *w) {
            QCheckBox *check = w->findChild<QCheckBox *>();
            QVERIFY(check && check->isVisible());
            QVERIFY(!check->isChecked());
            check->click();
        });
        if (button.isEmpty())
            driver.close();
        else
            driver.click(button);
        driver.start();
        // The answer code is ignored on purpose: the point is that the flag is written for Yes,
        // for No and for a closed box alike.
        runBox("ask", m_settings.data(), nullptr, &flag);
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(flag);

        // Unticked writes false over a true flag.
        flag = true;
        // These answers carry no tick. Starting from true proves that the box writes the flag in
        // both directions instead of only setting it.
        CInfoDlgWin::setScriptedAnswers(
            {button.isEmpty() ? Answer::closed() : Answer(button == "Yes" ? 0 : -1)});
        runBox("ask", m_settings.data(), nullptr, &flag);
        QVERIFY(!flag);
    }

    void askWithoutFlagShowsNoCheckBox()
    {
        // The script ticks a box that does not exist. The result must stay 0: the question box
        // reports its tick through the flag and not by adding 100 as "files" does.
        CInfoDlgWin::setScriptedAnswers({Answer(0, {}, true)});
        QCOMPARE(runBox("ask", m_settings.data(), nullptr, nullptr), 0);
        QVERIFY(!CInfoDlgWin::askedBoxes().first().checkBox);

        bool flag = false;
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        runBox("ask", m_settings.data(), nullptr, &flag);
        QVERIFY(CInfoDlgWin::askedBoxes().first().checkBox);
    }

    void boxesShowTheirTexts()
    {
        // One answer for each of the five boxes below, in the order in which they are asked. With
        // fewer, the remaining boxes would be taken as closed and give a warning.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(0), Answer(0), Answer(0), Answer(0)});
        runBox("info", m_settings.data(), nullptr);
        runBox("print", m_settings.data(), nullptr);
        bool flag = false;
        runBox("ask", m_settings.data(), nullptr, &flag);
        runBox("update", m_settings.data(), nullptr);
        CInfoDlgWin::showCustomMessageBox("About", "Text", "First", m_settings.data(), QString(),
                                          nullptr, "Second");
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 5);
        QCOMPARE(asked[0].title, QString("Title"));
        QCOMPARE(asked[0].text, QString("Text"));
        QCOMPARE(asked[0].buttons, QStringList({"Ok"}));
        // The print question takes no title or text from its caller, so both expected strings are
        // the box's own.
        QCOMPARE(asked[1].title, QString("Question"));
        QCOMPARE(asked[1].text, QString("Print Items:"));
        QCOMPARE(asked[1].buttons, QStringList({"Selected", "Visible"}));
        QCOMPARE(asked[2].buttons, QStringList({"Yes", "No"}));
        QVERIFY(asked[2].checkBox);
        // The list follows the order on screen from left to right, the same order in which
        // geometryOfWideBoxes() expects the buttons to be placed.
        QCOMPARE(asked[3].buttons,
                 QStringList({"Update Now", "Manual Download", "What's New?", "Close"}));
        QCOMPARE(asked[4].buttons, QStringList({"First", "Second"}));
    }

    // ---- Geometry ----

    void geometry_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }

    void geometry()
    {
        QFETCH(double, scale);
        m_settings->textScale = scale;
        // The conversion to int cuts off fractions, and the expected values below must be cut at
        // the same steps. At scale 1.5 this gives 600 by 345.
        const int W = int(400 * scale);
        const int H = int(230 * scale);

        // The question box as shown.
        QSize windowSize, minSize, maxSize, okSize;
        QPoint okPos, cancelPos, checkPos;
        QString labelSheet;
        QRect labelRect;
        CModalDriver driver;
        // Measures the box while it is open and stores the values in locals. The comparisons wait
        // until the modal call has returned, so a mismatch ends the test itself and not just this
        // step.
        driver.act([&](QWidget *w) {
            CInfoDlgWin *win = qobject_cast<CInfoDlgWin *>(w);
            QVERIFY(win);
            windowSize = win->size();
            minSize = win->minimumSize();
            maxSize = win->maximumSize();
            okSize = win->m_dlg->m_okButton->size();
            okPos = win->m_dlg->m_okButton->pos();
            cancelPos = win->m_dlg->m_cancelButton->pos();
            checkPos = win->findChild<QCheckBox *>()->pos();
            labelSheet = win->m_dlg->m_label->styleSheet();
            labelRect = win->m_dlg->m_label->geometry();
        });
        driver.click("No");
        driver.start();
        bool flag = false;
        QCOMPARE(runBox("ask", m_settings.data(), nullptr, &flag), -1);
        QVERIFY(driver.errors().isEmpty());

        QCOMPARE(windowSize, QSize(W, H));
        // Equal minimum and maximum sizes mean that the user cannot resize the box.
        QCOMPARE(minSize, QSize(W, H));
        QCOMPARE(maxSize, QSize(W, H));
        QCOMPARE(okSize, QSize(int(80 * scale), int(20 * scale)));
        // At scale 1.5, Ok starts at 300 + 15 = 315 and is 120 wide, and Cancel starts at 300 -
        // 135 = 165. The pair therefore spans 165 to 435, leaving 165 pixels on either side of a
        // 600-pixel box. Both sit at y = 345 - 45 = 300.
        QCOMPARE(okPos, QPoint(int(W / 2 + 10 * scale), int(H - 30 * scale)));
        QCOMPARE(cancelPos, QPoint(int(W / 2 - 90 * scale), int(H - 30 * scale)));
        const int b = int(115 * scale);
        // The check box takes the left edge of a row of three wide buttons, even though this box
        // has two narrow ones. At scale 1.5, b is 172 (172.5 cut off), so x = (600 - 30 - 516) / 2
        // = 27 and y = 300 - 45 = 255.
        QCOMPARE(checkPos, QPoint((W - 30 - 3 * b) / 2, int(okPos.y() - 30 * scale)));
        // The label's margins are fixed pixels and do not grow with the scale: at 1.5 the label is
        // 568 by 265, still at (16, 20).
        QCOMPARE(labelRect, QRect(16, 20, W - 32, H - 80));
        QCOMPARE(labelSheet,
                 QString("font-size: %1px;").arg(QString::number(12 * scale, 'g', 6)));
        // Plain numbers for one scale, so that the formulas above are checked against something
        // other than themselves.
        if (scale == 1.5) {
            QCOMPARE(windowSize, QSize(600, 345));
            QCOMPARE(okSize, QSize(120, 30));
            QCOMPARE(labelSheet, QString("font-size: 18px;"));
        }
        if (scale == 2.0)
            QCOMPARE(windowSize, QSize(800, 460));
    }

    void geometryOfWideBoxes_data()
    {
        // Uses the same three scales, so a scale added there is tested on the wide boxes too.
        geometry_data();
    }

    void geometryOfWideBoxes()
    {
        QFETCH(double, scale);
        m_settings->textScale = scale;
        const int W = int(500 * scale);
        const int H = int(230 * scale);
        const int b = int(115 * scale);
        const int y = int(H - 30 * scale);

        QList<QRect> files;
        QList<QRect> update;
        QPoint checkPos;
        QSize windowSize;
        CModalDriver driver;
        // One driver serves both boxes. Its steps run in the order queued: the first "Close" ends
        // the files box, runBox() returns, and the next steps meet the update box opened by the
        // second call. start() is needed once.
        driver.act([&](QWidget *w) {
            windowSize = w->size();
            for (const char *text : {"Shortcut", "Copy", "Close"})
                files << buttonByText(w, text)->geometry();
            checkPos = w->findChild<QCheckBox *>()->pos();
        });
        driver.click("Close");
        driver.act([&](QWidget *w) {
            for (const char *text : {"Update Now", "Manual Download", "What's New?", "Close"})
                update << buttonByText(w, text)->geometry();
        });
        driver.click("Close");
        driver.start();
        runBox("files", m_settings.data(), nullptr);
        runBox("update", m_settings.data(), nullptr);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));

        QCOMPARE(windowSize, QSize(W, H));
        // At scale 1, b is 115 and x0 = (500 - 30 - 345) / 2 = 62 after integer division, so the
        // three buttons start at 62, 187 and 312. The check box lines up with the first of them.
        const int x0 = (W - 30 - 3 * b) / 2;
        QCOMPARE(files.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(files[i], QRect(x0 + i * (b + 10), y, b, int(20 * scale)));
        QCOMPARE(checkPos, QPoint(x0, int(y - 30 * scale)));
        // Four buttons need a smaller gap of 5 to fit the same width. At scale 1, u0 = (500 - 15 -
        // 460) / 2 = 12, the buttons start at 12, 132, 252 and 372, and the last ends at 487.
        const int u0 = (W - 15 - 4 * b) / 2;
        QCOMPARE(update.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(update[i], QRect(u0 + i * (b + 5), y, b, int(20 * scale)));
    }

    // With the second button hidden, Ok moves to the middle. At scale 2 it is 160 wide, so a start
    // at 320 makes it run to 480, centred on 400 in a box 800 wide.
    void infoBoxCentresItsOnlyButton()
    {
        m_settings->textScale = 2.0;
        QPoint okPos;
        bool cancelVisible = true;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            CInfoDlgWin *win = static_cast<CInfoDlgWin *>(w);
            okPos = win->m_dlg->m_okButton->pos();
            cancelVisible = win->m_dlg->m_cancelButton->isVisible();
        });
        driver.click("Ok");
        driver.start();
        QCOMPARE(runBox("info", m_settings.data(), nullptr), 0);
        QVERIFY(!cancelVisible);
        // (800/2 + 20) - 100, 460 - 60
        QCOMPARE(okPos, QPoint(320, 400));
    }

    void customBoxPicture()
    {
        const QString picture = QDir::tempPath() + "/pk-infodlg-logo.png";
        QImage logo(60, 40, QImage::Format_RGB32);
        logo.fill(Qt::red);
        QVERIFY(logo.save(picture));

        // The same box with a readable picture and with a path that does not exist. Everything but
        // the pixmap must come out equal, so the layout does not depend on whether loading
        // succeeds.
        for (const QString &path : {picture, QDir::tempPath() + "/pk-no-such-picture.png"}) {
            QRect labelRect;
            bool hasPixmap = false;
            QRect okRect, cancelRect;
            CModalDriver driver;
            driver.act([&](QWidget *w) {
                CInfoDlgWin *win = static_cast<CInfoDlgWin *>(w);
                labelRect = win->m_dlg->m_label->geometry();
                okRect = win->m_dlg->m_okButton->geometry();
                cancelRect = win->m_dlg->m_cancelButton->geometry();
                const QList<QLabel *> labels = win->m_dlg->findChildren<QLabel *>();
                // Looks for the picture in any label other than the text label, so the test does
                // not depend on the name of the picture's widget. A label without a picture
                // returns a null pixmap.
                for (QLabel *label : labels) {
                    if (label != win->m_dlg->m_label
                        && !label->pixmap(Qt::ReturnByValue).isNull())
                        hasPixmap = true;
                }
            });
            driver.click("Close");
            driver.start();
            QCOMPARE(CInfoDlgWin::showCustomMessageBox("About", "Text", "Visit",
                                                       m_settings.data(), path, nullptr,
                                                       "Close"),
                     -1);
            QVERIFY(driver.errors().isEmpty());
            QCOMPARE(hasPixmap, path == picture);
            // The text goes below the picture area even when the picture is missing.
            QCOMPARE(labelRect, QRect(16, 125, 380, 60));
            QCOMPARE(okRect, QRect(210, 200, 110, 20));
            QCOMPARE(cancelRect, QRect(70, 200, 110, 20));
        }
        QFile::remove(picture);
    }

    // A long message wraps and the box grows to it: every line shows,
    // nothing is cut mid-word, the buttons stay below the text.
    void longMessageFits()
    {
        QWidget main;
        main.setGeometry(10, 20, 780, 560);
        // The path contains no spaces, so word wrapping has no place to break it. The box has to
        // become wide enough for it, whereas the 120 repeated words below can wrap and make the
        // box taller.
        const QString path = QStringLiteral("/home/owner/Documents/Collections/Books/pictures/")
                             + QString(40, QLatin1Char('x')) + QStringLiteral(".png");
        const QString text = QStringLiteral("The file is not a picture that can be read: ") + path
                             + QStringLiteral(" ") + QString(QStringLiteral("word ")).repeated(120);
        // The box as the message functions build it.
        CInfoDlgWin *win = new CInfoDlgWin(m_settings.data(), &main, 0, 400);
        win->m_dlg->m_label->setText(text);
        win->m_dlg->fitToText();
        CInfoDlg *dlg = win->m_dlg;
        QLabel *label = dlg->m_label;
        QVERIFY(label->wordWrap());
        const QFontMetrics metrics(label->font());
        // A label narrower than the unbroken path would cut it, so this is the lower limit for the
        // width.
        QVERIFY(label->width() >= metrics.horizontalAdvance(path));
        // heightForWidth() gives the height that the wrapped text needs at the label's actual
        // width; a smaller label would lose its last lines.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(dlg->m_okButton->y() >= label->y() + label->height());
        QVERIFY(dlg->m_okButton->y() + dlg->m_okButton->height() <= dlg->height());
        // The window and the dialog inside it must grow together, otherwise the outer window would
        // clip the buttons.
        QCOMPARE(win->size(), dlg->size());
        // The last lines are drawn too, above the buttons.
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win, kPkEventCeilingMs));
        const QImage shot = pkSaveShot(win, QStringLiteral("long-message.png"));
        // The label's geometry is relative to the inner dialog, while the picture shows the whole
        // window, so the rectangle is moved into window coordinates first.
        const QRect drawn = label->geometry().translated(dlg->mapTo(win, QPoint(0, 0)));
        // Looks at the lowest 30 pixels of the label alone. Ink there means that the end of the
        // text was drawn, which the size checks above cannot show.
        QVERIFY(pkHasInk(shot, QRect(drawn.left(), drawn.bottom() - 30, drawn.width(), 30)));
        // Still centred over the opener's window.
        QCOMPARE(win->pos(), QPoint(10 + (780 - win->width()) / 2, 20 + (560 - win->height()) / 2));
        delete win;

        // A short message keeps the standard box.
        CInfoDlgWin standard(m_settings.data(), &main, 0, 400);
        // fitToText() must leave a text that already fits at the base size of 400 by 230; growing
        // is for long texts only.
        standard.m_dlg->m_label->setText(QStringLiteral("Saved."));
        standard.m_dlg->fitToText();
        QCOMPARE(standard.size(), QSize(400, 230));
    }

    void placement()
    {
        // Opener without a parent: centred over the opener.
        QWidget opener;
        // The expected position is (100 + 300, 50 + 285) = (400, 335). The openers in this test
        // are never shown; their set geometry is enough.
        opener.setGeometry(100, 50, 1000, 800);
        CInfoDlgWin overOpener(m_settings.data(), &opener, 0, 400);
        QCOMPARE(overOpener.pos(), QPoint(100 + (1000 - 400) / 2, 50 + (800 - 230) / 2));

        // Opener inside a window: centred over the opener's parent.
        QWidget main;
        main.setGeometry(20, 30, 800, 600);
        QWidget *controller = new QWidget(&main);
        // The controller's own small rectangle must not matter: the box is centred over main, at
        // (20 + 200, 30 + 185) = (220, 215).
        controller->setGeometry(0, 0, 100, 100);
        CInfoDlgWin overMain(m_settings.data(), controller, 0, 400);
        QCOMPARE(overMain.pos(), QPoint(20 + (800 - 400) / 2, 30 + (600 - 230) / 2));

        // Negative coordinates become 0.
        QWidget small;
        // Centring a 400 by 230 box over this window would give (-150, -65), which would put its
        // top left corner off the screen.
        small.setGeometry(0, 0, 100, 100);
        CInfoDlgWin clipped(m_settings.data(), &small, 0, 400);
        QCOMPARE(clipped.pos(), QPoint(0, 0));

        // An opener deep inside a window: centred over that window.
        QWidget *pane = new QWidget(controller);
        // The opener is now three levels below main. The expected position equals that of
        // overMain, so the search must go up to the window and not stop at the direct parent.
        QWidget *picture = new QWidget(pane);
        CInfoDlgWin overDeep(m_settings.data(), picture, 0, 400);
        QCOMPARE(overDeep.pos(), QPoint(20 + (800 - 400) / 2, 30 + (600 - 230) / 2));

        // No opener: centred on the screen.
        CInfoDlgWin alone(m_settings.data(), nullptr, 0, 400);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(alone.pos(), QPoint(area.x() + (area.width() - 400) / 2,
                                     area.y() + (area.height() - 230) / 2));
        // The default title when no caller sets one; whatsNewWithoutAddressSaysSo() finds its
        // second box by this title.
        QCOMPARE(alone.windowTitle(), QString("Information"));
        QVERIFY(alone.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(alone.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(alone.windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    void scaleArgumentOverridesTextScale()
    {
        m_settings->textScale = 2.0;
        // The third argument is a scale of its own. The other boxes built here pass 0 and follow
        // textScale; with 1 the box keeps 400 by 230 where textScale would have made it 800 by
        // 460.
        CInfoDlgWin win(m_settings.data(), nullptr, 1, 400);
        QCOMPARE(win.size(), QSize(400, 230));
        QCOMPARE(win.m_dlg->m_okButton->size(), QSize(80, 20));
        // The result before any answer is already the refusing one, so a box that ends without a
        // button press does not count as accepted.
        QCOMPARE(win.m_dlg->m_result, -1);
    }

    // ---- Keys ----

    // Every kind of box answers the keys as desktops do, typed into the
    // real box on the widget that has its focus: Return (and the keypad's
    // Enter) presses the default answer (the accepting one; the "Ok" of a
    // box that only tells) or the button that has the focus; Escape closes
    // the box as its close button does, so that a question answers as
    // closed and its command is cancelled.
    void keysAnswerTheBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("focusButton"); // empty: the focus as the box opens
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // Held as int because the column is declared as int, and Qt Test rejects row data of
        // another type, such as the Qt::Key enum.
        const int ret = Qt::Key_Return;
        const int enter = Qt::Key_Enter;
        const int esc = Qt::Key_Escape;
        QTest::newRow("info, Return: Ok") << "info" << "" << ret << 0;
        QTest::newRow("info, keypad Enter: Ok") << "info" << "" << enter << 0;
        QTest::newRow("info, Escape: closed") << "info" << "" << esc << -1;
        QTest::newRow("ask, Return: Yes") << "ask" << "" << ret << 0;
        QTest::newRow("ask, No focused, Return: No") << "ask" << "No" << ret << -1;
        QTest::newRow("ask, Escape: closed") << "ask" << "" << esc << -1;
        QTest::newRow("save changes, Return: Yes") << "save" << "" << ret << 0;
        QTest::newRow("save changes, Escape: cancelled")
            << "save" << "" << esc << int(CInfoDlgWin::kClosedAnswer);
        QTest::newRow("print, Return: Selected") << "print" << "" << ret << 0;
        QTest::newRow("print, Visible focused, Return") << "print" << "Visible" << ret << -1;
        QTest::newRow("print, Escape: closed") << "print" << "" << esc << -2;
        QTest::newRow("files, Return: Shortcut") << "files" << "" << ret << 0;
        QTest::newRow("files, Copy focused, Enter") << "files" << "Copy" << enter << 1;
        QTest::newRow("files, Escape: closed") << "files" << "" << esc << -1;
        QTest::newRow("third answer, Return: Yes") << "third" << "" << ret << 0;
        QTest::newRow("third answer, focused, Return") << "third" << "Later" << ret << 1;
        QTest::newRow("third answer, Escape: closed") << "third" << "" << esc << -1;
        // Return picks the answer with code 0, which in this box is the manual download. "Update
        // Now" has code 1 and needs a deliberate click or focus.
        QTest::newRow("update, Return: Manual Download") << "update" << "" << ret << 0;
        QTest::newRow("update, Escape: closed") << "update" << "" << esc << -1;
        // Ok and a closed box both give -1 here, so the code alone cannot show which one the key
        // caused.
        QTest::newRow("about, Return: Ok") << "custom" << "" << ret << -1;
        QTest::newRow("about, Visit focused, Return") << "custom" << "Home page" << ret << 0;
        QTest::newRow("offer, Return: first") << "offer" << "" << ret << 0;
        QTest::newRow("offer, Escape: closed") << "offer" << "" << esc << -1;
    }

    void keysAnswerTheBox()
    {
        QFETCH(QString, kind);
        QFETCH(QString, focusButton);
        QFETCH(int, key);
        QFETCH(int, expected);

        bool stillOpen = false;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            if (!focusButton.isEmpty()) {
                QPushButton *button = buttonByText(w, focusButton);
                QVERIFY(button);
                button->setFocus(Qt::TabFocusReason);
            }
            // The key goes to the focused widget, as real typing would, and reaches the dialog
            // only if that widget passes it on. If nothing has the focus, the window receives it.
            QWidget *target = w->focusWidget() ? w->focusWidget() : w;
            QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // The key's answer closes the box at once; a box the key left
            // open is closed here, so that the run ends.
            stillOpen = w->isVisible();
            // Closing from here can produce the very code that an Escape row expects, so the final
            // check on stillOpen is what catches a key that did nothing.
            if (stillOpen)
                w->close();
        });
        driver.start();
        QCOMPARE(runBox(kind, m_settings.data(), nullptr), expected);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(driver.done());
        QVERIFY(!stillOpen);
    }

    // An input box takes Return in its field as Ok, with what was typed;
    // Escape closes it and nothing typed is taken.
    void inputBoxKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("password");
        // Escape comes after the same typing as Return, so the empty password shows that the typed
        // text was dropped and not that none was entered.
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << "secret";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << -1 << "";
    }

    void inputBoxKeys()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        QFETCH(QString, password);
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            // The field must have the focus as soon as the box opens. The cast gives null if
            // another kind of widget has it, and the check then fails before any typing.
            QLineEdit *field = qobject_cast<QLineEdit *>(w->focusWidget());
            QVERIFY(field);
            QTest::keyClicks(field, "secret");
            QTest::keyClick(field, Qt::Key(key));
        });
        driver.start();
        QString typed;
        QCOMPARE(CInfoDlgWin::showReqPasswordDlg(m_settings.data(), typed, nullptr), expected);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QCOMPARE(typed, password);
    }

    // The box of a hand-off that no program took (the web search's pages,
    // the files a command wrote) is such a box: Return and Escape close it,
    // and the command learns the outcome once it is closed.
    void handOffBoxTakesKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void handOffBoxTakesKeys()
    {
        QFETCH(int, key);
        CFakeLauncher launcher(3);
        QVERIFY(launcher.isReady());
        QString told;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            // The text is read before the key is sent, because the key closes the box.
            told = static_cast<CInfoDlgWin *>(w)->m_dlg->m_label->text();
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key(key));
        });
        // The box appears only after the hand-off has failed, not directly on the call, so the
        // driver gets the longer limit for work instead of its default.
        driver.start(pkWorkCeilingMs());
        int ended = 0;
        // Starts as true so that the false checked at the end must come from the callback. The
        // callback writes to these locals, which is why the test waits for it before returning.
        bool taken = true;
        CDesktopHandOff::open(QUrl(QStringLiteral("http://127.0.0.1:9/page.html")), QString(), m_settings.data(),
                              nullptr, [&](bool wasTaken) {
                                  ++ended;
                                  taken = wasTaken;
                              });
        PK_TRY_WORK_VERIFY(ended == 1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(driver.done());
        QVERIFY(!taken);
        QVERIFY2(told.contains(QStringLiteral("127.0.0.1:9/page.html")), qPrintable(told));
    }

    // ---- Texts ----

    void textsArePlain()
    {
        // Tags, an entity and a Windows line break in one string: the first two must appear as
        // typed, and the last must still start a new line.
        const QString text = "<b>Not bold</b> &amp; <i>x</i>\r\nsecond line";
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        int twoLines = 0;
        int oneLine = 0;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            QLabel *label = static_cast<CInfoDlgWin *>(w)->m_dlg->m_label;
            shown = label->text();
            format = label->textFormat();
            twoLines = label->sizeHint().height();
            // The probe copies the box's style sheet to get the same font, so its height is a fair
            // measure of one line to compare with the two-line label.
            QLabel probe;
            probe.setStyleSheet(label->styleSheet());
            probe.setTextFormat(Qt::PlainText);
            probe.setText("<b>Not bold</b>");
            oneLine = probe.sizeHint().height();
            // Markup would have shrunk the text to "Not bold".
            QLabel rich;
            rich.setStyleSheet(label->styleSheet());
            rich.setText("<b>Not bold</b>");
            // Checks the premise of the test: plain and rich display of this string really differ
            // in width.
            QVERIFY(probe.sizeHint().width() > rich.sizeHint().width());
        });
        driver.click("Ok");
        driver.start();
        CInfoDlgWin::showInfoMessageBox("Title", text, m_settings.data(), nullptr);
        QVERIFY(driver.errors().isEmpty());
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
        // Taller than one line, so the line break in the text took effect even though the markup
        // did not.
        QVERIFY(twoLines > oneLine);
    }

    // ---- What's New ----

    void whatsNewOpensThePageAndStaysOpen()
    {
        CInfoDlg::setChangeLogAddress("http://127.0.0.1:9/changes.html");
        // With the seam scripted, the request to open the page is recorded in CUiSeam::calls() for
        // the checks below.
        CUiSeam::setScriptedPaths({});
        bool stillOpen = false;
        CModalDriver driver;
        // This button must not end the box. The two steps after it need the box to be still open,
        // and the final -1 comes from "Close".
        driver.click("What's New?");
        driver.act([&](QWidget *w) { stillOpen = w->isVisible(); });
        driver.click("Close");
        driver.start();
        QCOMPARE(runBox("update", m_settings.data(), nullptr), -1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(stillOpen);
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().function, QString("openUrl"));
        QCOMPARE(calls.first().url, QUrl("http://127.0.0.1:9/changes.html"));
    }

    void whatsNewWithoutAddressSaysSo()
    {
        CUiSeam::setScriptedPaths({});
        // Records the boxes while they still run for real, unlike setScriptedAnswers(), so the
        // driver's clicks and askedBoxes() can be used together.
        CInfoDlgWin::startRecording();
        CModalDriver driver;
        // The second argument names the window that the step is meant for. It is needed because
        // the notice opens on top of the update box and both are open at once.
        driver.click("What's New?", "Update");
        driver.click("Ok", "Information");
        driver.click("Update Now", "Update");
        driver.start();
        QCOMPARE(runBox("update", m_settings.data(), nullptr), 1);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(CUiSeam::calls().isEmpty());
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked.size(), 2);
        // Boxes are listed in the order they opened. The update box comes first although it is
        // answered last, and its result is filled in once it closes.
        QCOMPARE(asked[0].title, QString("Update"));
        QCOMPARE(asked[0].result, 1);
        QCOMPARE(asked[1].text, QString("The change-log page is not configured.\r\n"
                                        "Set its address in Preferences, under Web services."));
    }

    // ---- The seam ----

    void emptyScriptTakesTheBoxAsClosed()
    {
        // An empty script still counts as scripted, so the box returns at once instead of waiting
        // for a user. The print box is used because its closed code, -2, differs from each of its
        // buttons' codes.
        CInfoDlgWin::setScriptedAnswers({});
        // Has to be set up before the call that warns. Qt Test also fails the test if the expected
        // message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no scripted answer"));
        QCOMPARE(runBox("print", m_settings.data(), nullptr), -2);
        QCOMPARE(CInfoDlgWin::missingAnswers(), 1);
        CInfoDlgWin::clearScript();
        QVERIFY(!CInfoDlgWin::isScripted());
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
    }

    void answersAreTakenInOrder()
    {
        // Traced through: code 1 gives 1, code 0 with a tick gives 100, and the closed answer
        // gives the print box's own -2.
        CInfoDlgWin::setScriptedAnswers({Answer(1), Answer(0, {}, true), Answer::closed()});
        QCOMPARE(runBox("files", m_settings.data(), nullptr), 1);
        QCOMPARE(runBox("files", m_settings.data(), nullptr), 100);
        QCOMPARE(runBox("print", m_settings.data(), nullptr), -2);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 3);
        QCOMPARE(CInfoDlgWin::askedBoxes()[1].result, 0); // the box's code, before +100
    }

    void boxOfAnOwnCommand()
    {
        // A command builds its own box, adds a field and runs it.
        for (bool scripted : {true, false}) {
            CInfoDlgWin *win = new CInfoDlgWin(m_settings.data(), nullptr, 1, 400);
            win->setWindowTitle("Search settings");
            // The field becomes a child of the inner dialog, where both the script and the driver
            // look for fields. It is deleted with the box, so its text is read before the delete.
            QLineEdit *edit = new QLineEdit(win->m_dlg);
            edit->setText("old");
            CModalDriver driver;
            if (scripted) {
                // The texts after the code fill the box's fields in order. As with type(0, ...) in
                // the other run, "new" must replace "old" and not be added to it.
                CInfoDlgWin::setScriptedAnswers({Answer(0, {"new"})});
            } else {
                driver.type(0, "new").click("Ok");
                driver.start();
            }
            QCOMPARE(win->run(), 0);
            QCOMPARE(edit->text(), QString("new"));
            QVERIFY(driver.errors().isEmpty());
            delete win;
            CInfoDlgWin::clearScript();
        }
    }

    void driverReportsAMissingWindow()
    {
        // A step that never finds its button ends the run instead of hanging.
        CModalDriver driver;
        driver.click("No such button");
        // A short limit, since the step is bound to fail. After it the driver closes the box,
        // which gives the -1 below, and reports one error.
        driver.start(200);
        QCOMPARE(runBox("info", m_settings.data(), nullptr), -1);
        QCOMPARE(driver.errors().size(), 1);
    }

    void screenshot()
    {
        m_settings->textScale = 1.0;
        CModalDriver driver;
        bool textShown = false;
        bool buttonsShown = false;
        driver.act([&](QWidget *w) {
            const QImage shot = pkSaveShot(w, "messagebox.png");
            CInfoDlg *dlg = w->findChild<CInfoDlg *>();
            QVERIFY(dlg);
            // The label and button rectangles are relative to the inner dialog; this offset moves
            // them to the picture of the whole window.
            const QPoint at = dlg->mapTo(w, QPoint(0, 0));
            textShown = pkHasInk(shot, dlg->m_label->geometry().translated(at));
            buttonsShown = pkHasInk(shot, dlg->m_okButton->geometry().translated(at))
                           && pkHasInk(shot, dlg->m_cancelButton->geometry().translated(at));
        });
        driver.click("No");
        driver.start();
        bool flag = false;
        CInfoDlgWin::showAskMessageBox("Question", "Delete the selected items?\r\nThis cannot be undone.",
                                       m_settings.data(), nullptr, &flag);
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(textShown);
        QVERIFY(buttonsShown);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header; without it the class's meta-object code would be missing at link time.
PK_TEST_MAIN(TestInfoDlg)
#include "tst_infodlg.moc"
