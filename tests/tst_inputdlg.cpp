// The input boxes and the page margins box: what they show, what they write
// back (only on 0), the backup folder's browse button and normalisation, and
// the margins' refusal of impossible values.

#include "screenshot.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>

#include "settings/appsettings.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "seams/uiseam.h"

// Runs the modal input boxes of CInfoDlgWin and checks what they show, return and write back. A
// test works in one of two ways: it queues scripted answers and then reads the recorded boxes, or
// it queues CModalDriver steps that act on the real window. The box calls block until the box is
// answered, so the script or driver.start() has to come before them, and results and driver errors
// are checked after they return. The tests share one settings object and the static state of
// CInfoDlgWin and CUiSeam, which init() puts back to known values.
typedef CInfoDlgWin::sAnswer Answer;

namespace {
// Tests pick fields by position in this list, so it keeps the order findChildren gives. Callers
// use value(0), which yields a null pointer rather than a failed index when the window has no
// field.
QList<QLineEdit *> lineEdits(QWidget *window)
{
    QList<QLineEdit *> edits;
    const QList<QLineEdit *> all = window->findChildren<QLineEdit *>();
    for (QLineEdit *edit : all) {
        // An editable combo box has a line edit of its own as a child. Leaving it out keeps index
        // 0 on the text field in the search box.
        if (!qobject_cast<QComboBox *>(edit->parentWidget()))
            edits.append(edit);
    }
    return edits;
}
}

class TestInputDlg : public QObject
{
    Q_OBJECT

private:
    // Created once and shared by the tests, so whatever a test changes here stays until the next
    // init(). A test that relies on another setting must have init() reset it too.
    QScopedPointer<CAppSettings> m_settings;

private slots:
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
    }

    // Qt Test calls this before each test function and again before each data row, so a row never
    // starts from what the previous one stored.
    void init()
    {
        // Tests below set the scale to 2.0, and fixed sizes such as the 400 by 230 search box
        // would no longer be comparable without a known start.
        m_settings->textScale = 1.0;
        // The tests compare against this exact text, both as the preset shown in the folder box
        // and as the value that must survive a refusal.
        m_settings->backupFolder = "/home/user/Backup/";
        // The margin tests count on 5 in all four places: the "as shown" row expects it back, and
        // the refusal tests expect it unchanged.
        m_settings->marginLeft = 5.0;
        m_settings->marginRight = 5.0;
        m_settings->marginTop = 5.0;
        m_settings->marginBottom = 5.0;
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // QCOMPARE and QVERIFY leave the test function at the first failure, so clearing at the end of
    // a test body could be skipped. Qt Test calls cleanup() even then.
    void cleanup()
    {
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- Password ----

    void passwordStartsEmptyAndIsMasked()
    {
        // The three starting values are all wrong on purpose: "kept" would appear in the field if
        // the box showed the caller's text, and "x" and Normal would remain if the step below
        // never ran.
        QString password = "kept";
        QString shown = "x";
        QLineEdit::EchoMode mode = QLineEdit::Normal;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            QLineEdit *edit = lineEdits(w).value(0);
            shown = edit->text();
            mode = edit->echoMode();
        });
        // Steps run in the order they were queued, so the field is read above before "secret" is
        // typed into it.
        driver.type(0, "secret").click("Ok");
        driver.start();
        QCOMPARE(CInfoDlgWin::showReqPasswordDlg(m_settings.data(), password, nullptr), 0);
        QVERIFY(driver.errors().isEmpty());
        QCOMPARE(shown, QString(""));
        QCOMPARE(mode, QLineEdit::Password);
        QCOMPARE(password, QString("secret"));

        // One answer is used up per call: first a cancel that carries a text, then a closed
        // window. Both must give -1 and leave "secret" in place.
        CInfoDlgWin::setScriptedAnswers({Answer(-1, {"other"}), Answer::closed()});
        QCOMPARE(CInfoDlgWin::showReqPasswordDlg(m_settings.data(), password, nullptr), -1);
        QCOMPARE(CInfoDlgWin::showReqPasswordDlg(m_settings.data(), password, nullptr), -1);
        QCOMPARE(password, QString("secret"));
        const CInfoDlgWin::sAsked asked = CInfoDlgWin::askedBoxes().first();
        QCOMPARE(asked.title, QString("Password request"));
        QCOMPARE(asked.text, QString("File is password protected\r\nPlease enter your password:"));
        QCOMPARE(asked.buttons, QStringList({"Ok", "Cancel"}));
    }

    // ---- New password ----

    void newPasswordWritesAllThreeAsTyped()
    {
        // The box does not compare: a mismatch reaches the caller, which checks it.
        QString oldPw = "old", newPw = "new", repeat = "new";
        // Answer texts go to the fields by position, so "old2" lands in oldPw, "alpha" in newPw
        // and "beta" in repeat. Three different texts would reveal swapped fields.
        CInfoDlgWin::setScriptedAnswers({Answer(0, {"old2", "alpha", "beta"})});
        QCOMPARE(CInfoDlgWin::showReqNewPasswordDlg(m_settings.data(), oldPw, newPw, repeat,
                                                    nullptr),
                 0);
        QCOMPARE(oldPw, QString("old2"));
        QCOMPARE(newPw, QString("alpha"));
        QCOMPARE(repeat, QString("beta"));
        const CInfoDlgWin::sAsked asked = CInfoDlgWin::askedBoxes().first();
        QCOMPARE(asked.title, QString("Change Password"));
        QCOMPARE(asked.text, QString("Your old password:"));
        // These are the texts the box opened with, not the answers. The first field is described
        // by the box text itself, which is why only two labels are recorded below.
        QCOMPARE(asked.fields, QStringList({"old", "new", "new"}));
        QCOMPARE(asked.labels, QStringList({"New password:", "Repeat password:"}));
    }

    void newPasswordCancelKeepsReferences()
    {
        QString oldPw = "a", newPw = "b", repeat = "c";
        CModalDriver driver;
        // All three fields are changed before the cancel, so writing back any one of them would
        // show up in the comparisons.
        driver.type(0, "x").type(1, "y").type(2, "z").click("Cancel");
        driver.start();
        QCOMPARE(CInfoDlgWin::showReqNewPasswordDlg(m_settings.data(), oldPw, newPw, repeat,
                                                    nullptr),
                 -1);
        QVERIFY(driver.errors().isEmpty());
        QCOMPARE(oldPw, QString("a"));
        QCOMPARE(newPw, QString("b"));
        QCOMPARE(repeat, QString("c"));
    }

    void newPasswordGeometry()
    {
        m_settings->textScale = 2.0;
        QList<QRect> edits;
        QList<QLineEdit::EchoMode> modes;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            for (QLineEdit *edit : lineEdits(w)) {
                edits << edit->geometry();
                modes << edit->echoMode();
            }
        });
        driver.close();
        driver.start();
        QString a, b, c;
        CInfoDlgWin::showReqNewPasswordDlg(m_settings.data(), a, b, c, nullptr);
        // At scale 2 a field of 380 by 22 becomes 760 by 44, and the left edge goes from 10 to 20.
        // Comparing the whole list also proves that three fields were found, so the loop over
        // modes is not passing on an empty list.
        QCOMPARE(edits, QList<QRect>({QRect(20, 110, 760, 44), QRect(20, 230, 760, 44),
                                      QRect(20, 330, 760, 44)}));
        for (QLineEdit::EchoMode mode : modes)
            QCOMPARE(mode, QLineEdit::Password);
    }

    // ---- Names ----

    void nameBoxes_data()
    {
        // This flag picks the function under test: true asks for a filter name, false for a plain
        // name. Both share the same write-back rules and differ in title and text.
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("filter name") << true << "New Filter" << "Enter new filter name";
        QTest::newRow("new name") << false << "Edit name" << "Enter new name";
    }

    void nameBoxes()
    {
        QFETCH(bool, filter);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The name is passed on by reference, so the four calls below work on one variable and
        // each box opens with what the previous one left there.
        const auto ask = [&](QString &name) {
            return filter ? CInfoDlgWin::showReqFilterNameDlg(m_settings.data(), name, nullptr)
                          : CInfoDlgWin::showEnterNameDlg(m_settings.data(), name, nullptr);
        };

        QString name = "Novels";
        // An answer without texts accepts the fields as they stand, which is different from the
        // third answer, whose empty text replaces the name.
        CInfoDlgWin::setScriptedAnswers({Answer(0), Answer(-1, {"Changed"}), Answer(0, {""}),
                                         Answer(0, {"  spaced  "})});
        QCOMPARE(ask(name), 0); // accepted as shown
        QCOMPARE(name, QString("Novels"));
        QCOMPARE(ask(name), -1);
        QCOMPARE(name, QString("Novels"));
        QCOMPARE(ask(name), 0); // an empty name is written
        // The string written for an empty field is empty but not null, so callers cannot use
        // isNull() to tell whether something was entered.
        QVERIFY(name.isEmpty() && !name.isNull());
        QCOMPARE(ask(name), 0); // nothing trimmed
        QCOMPARE(name, QString("  spaced  "));

        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        QCOMPARE(asked[0].title, title);
        QCOMPARE(asked[0].text, text);
        QCOMPARE(asked[0].fields, QStringList({"Novels"}));
        // The third box still opens with "Novels", which shows that the cancelled "Changed" before
        // it was not carried over.
        QCOMPARE(asked[2].fields, QStringList({"Novels"}));
    }

    void nameBoxGeometry_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }

    void nameBoxGeometry()
    {
        QFETCH(double, scale);
        m_settings->textScale = scale;
        QRect edit, label;
        QString sheet;
        QSize size;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            size = w->size();
            QLineEdit *line = lineEdits(w).value(0);
            edit = line->geometry();
            sheet = line->styleSheet();
            // The cast relies on the driver handing over the box's top-level window, which must be
            // a CInfoDlgWin here. The label belongs to the content object inside it.
            label = static_cast<CInfoDlgWin *>(w)->m_dlg->m_label->geometry();
        });
        driver.click("Ok");
        driver.start();
        QString name = "x";
        QCOMPARE(CInfoDlgWin::showEnterNameDlg(m_settings.data(), name, nullptr), 0);
        QVERIFY(driver.errors().isEmpty());
        // Sizes are scaled and then cut to whole pixels: at 1.5 the window is 600 by 345 and the
        // field sits at 15, 105 with a size of 570 by 33.
        QCOMPARE(size, QSize(int(400 * scale), int(230 * scale)));
        QCOMPARE(edit, QRect(int(10 * scale), int(70 * scale), int(380 * scale), int(22 * scale)));
        // The label's left edge stays at 16 at every scale, while its top, width and height grow.
        QCOMPARE(label, QRect(16, int(30 * scale), int(380 * scale), int(40 * scale)));
        // At 1.5 this looks for "font-size: 18px;", since arg() prints a whole double without
        // decimals.
        QVERIFY(sheet.contains(QString("font-size: %1px;").arg(12 * scale)));
        // At scale 1 the expected size is 12 itself, so this check would contradict the one above.
        // At other scales it makes sure no unscaled rule is left in the sheet.
        if (scale != 1.0)
            QVERIFY(!sheet.contains("font-size: 12px;"));
    }

    // ---- Search ----

    void searchBox()
    {
        m_settings->textScale = 2.0; // the search box ignores it
        const QStringList categories = {"All", "Title", "Authors"};
        QString text = "kept";
        int index = 2;
        QSize size, okSize;
        QRect combo;
        int shownIndex = -1;
        QString shownText = "x";
        CModalDriver driver;
        // The shown state has to be read before the index is set to 1, or the preset 2 could no
        // longer be checked.
        driver.act([&](QWidget *w) {
            size = w->size();
            okSize = static_cast<CInfoDlgWin *>(w)->m_dlg->m_okButton->size();
            QComboBox *box = w->findChild<QComboBox *>();
            combo = box->geometry();
            shownIndex = box->currentIndex();
            shownText = lineEdits(w).value(0)->text();
            box->setCurrentIndex(1);
        });
        driver.type(0, "dune").click("Ok");
        driver.start();
        QCOMPARE(CInfoDlgWin::showReqSearchDlg(m_settings.data(), text, categories, index,
                                               nullptr),
                 0);
        QVERIFY(driver.errors().isEmpty());
        QCOMPARE(size, QSize(400, 230));
        QCOMPARE(okSize, QSize(80, 20));
        // The combo box is centred in the unscaled window: 125 + 150 + 125 = 400.
        QCOMPARE(combo, QRect(125, 102, 150, 22));
        QCOMPARE(shownIndex, 2);
        QCOMPARE(shownText, QString(""));
        QCOMPARE(index, 1);
        QCOMPARE(text, QString("dune"));

        // The text and the number 0 differ from the "dune" and 1 held by now, so a write-back on
        // -1 would be noticed.
        CInfoDlgWin::setScriptedAnswers({Answer(-1, {"other"}, false, 0)});
        QCOMPARE(CInfoDlgWin::showReqSearchDlg(m_settings.data(), text, categories, index,
                                               nullptr),
                 -1);
        QCOMPARE(index, 1);
        QCOMPARE(text, QString("dune"));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QString("Search"));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text,
                 QString("Enter search text and category"));
    }

    // ---- Focus ----

    // Every input box opens with the focus in its first field and the preset
    // text selected: typing replaces it, and a space typed at once goes into
    // the field instead of pressing the focused button (which would close
    // the box).
    void inputBoxTakesTypingAtOnce_data()
    {
        // The number selects the case in the switch of the test below. The last column is needed
        // because the folder box is dismissed with "No" instead of "Cancel".
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("password") << 0 << "" << "Cancel";
        QTest::newRow("new password") << 1 << "old" << "Cancel";
        QTest::newRow("filter name") << 2 << "Novels" << "Cancel";
        QTest::newRow("edit name") << 3 << "Novels" << "Cancel";
        QTest::newRow("search") << 4 << "" << "Cancel";
        QTest::newRow("backup folder") << 5 << "/home/user/Backup/" << "No";
    }
    void inputBoxTakesTypingAtOnce()
    {
        QFETCH(int, box);
        QFETCH(QString, preset);
        QFETCH(QString, cancel);
        QWidget *focused = nullptr;
        QLineEdit *first = nullptr;
        // A row with an empty preset expects an empty selection, so this starts as "none" to tell
        // "nothing selected" from "never looked".
        QString selected = "none";
        QString afterTyping;
        bool openAfterTyping = false;
        CModalDriver driver;
        // A failed check inside the lambda leaves only the lambda, not the test. In that case
        // first stays null and the QVERIFY(first) after the call does not pass either.
        driver.act([&](QWidget *w) {
            // On a real display the window gets the focus once the window
            // system has activated it.
            QVERIFY(QTest::qWaitForWindowActive(w, kPkEventCeilingMs));
            first = lineEdits(w).value(0);
            focused = QApplication::focusWidget();
            selected = first ? first->selectedText() : QString();
            pkSaveShot(w, QStringLiteral("inputbox-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
            // Typed as a user types: to whatever has the focus.
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : w, " a");
        });
        // Reading the result is a separate step so that it follows the typing. Had the space
        // pressed a button, the box would no longer be visible at this point.
        driver.act([&](QWidget *w) {
            openAfterTyping = w->isVisible();
            afterTyping = first ? first->text() : QString();
        });
        driver.click(cancel);
        driver.start(kPkEventCeilingMs);

        QString one = preset, two, three, text;
        int index = 0;
        int result = 0;
        switch (box) {
        case 0:
            result = CInfoDlgWin::showReqPasswordDlg(m_settings.data(), one, nullptr);
            break;
        case 1:
            result = CInfoDlgWin::showReqNewPasswordDlg(m_settings.data(), one, two, three, nullptr);
            break;
        case 2:
            result = CInfoDlgWin::showReqFilterNameDlg(m_settings.data(), one, nullptr);
            break;
        case 3:
            result = CInfoDlgWin::showEnterNameDlg(m_settings.data(), one, nullptr);
            break;
        case 4:
            // The search box gets its own empty text rather than the preset, in line with the
            // empty preset of its row.
            result = CInfoDlgWin::showReqSearchDlg(m_settings.data(), text, {"All", "Title"}, index, nullptr);
            break;
        default:
            // The preset is not passed here: the box takes it from the settings, so the row's text
            // must match the backupFolder that init() stores.
            result = CInfoDlgWin::showAskBokupFolder("Backup folder", m_settings.data(), nullptr);
            break;
        }
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(first);
        QCOMPARE(focused, first);
        QCOMPARE(selected, preset);
        QVERIFY(openAfterTyping);
        // Without the selection the typed characters would be added to the preset, for example
        // "Novels a" with the cursor at the end.
        QCOMPARE(afterTyping, QString(" a"));
        QCOMPARE(result, -1);
    }

    // A box whose only field cannot be typed into leaves the focus alone.
    void readOnlyFieldIsNotFocused()
    {
        // Starts as true so that the test fails if the step never runs.
        bool edited = true;
        CModalDriver driver;
        driver.act([&](QWidget *w) { edited = QApplication::focusWidget() == lineEdits(w).value(0); });
        driver.click("Cancel");
        driver.start(kPkEventCeilingMs);
        // Builds the window directly because the field has to be made read-only before run() opens
        // the box and blocks.
        CInfoDlgWin window(m_settings.data(), nullptr, 1.0, 400);
        // The content object becomes the parent and so owns the field; it is deleted along with
        // it.
        QLineEdit *edit = new QLineEdit(window.m_dlg);
        edit->setText("fixed");
        edit->setReadOnly(true);
        QCOMPARE(window.run(), -1);
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(!edited);
    }

    // ---- Backup folder ----

    void backupFolderStoredNormalised_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("trailing slash") << "/data/Backups/" << "/data/Backups/";
        QTest::newRow("no trailing slash") << "/data/Backups" << "/data/Backups/";
        // This row is not tied to a platform: backslashes must become slashes everywhere, and the
        // closing slash is added after that.
        QTest::newRow("backslashes") << "C:\\Users\\me\\Backup" << "C:/Users/me/Backup/";
    }

    void backupFolderStoredNormalised()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        CInfoDlgWin::setScriptedAnswers({Answer(0, {typed})});
        QCOMPARE(CInfoDlgWin::showAskBokupFolder("Backup folder", m_settings.data(), nullptr), 0);
        QCOMPARE(m_settings->backupFolder, stored);
        const CInfoDlgWin::sAsked asked = CInfoDlgWin::askedBoxes().first();
        // The box opens with the folder from the settings; the typed text arrives only with the
        // answer.
        QCOMPARE(asked.fields, QStringList({"/home/user/Backup/"}));
        QCOMPARE(asked.buttons, QStringList({"Yes", "No", "..."}));
    }

    void backupFolderNoKeepsSettings()
    {
        // The first answer refuses with a changed text, the second closes the window. Neither may
        // touch the stored folder.
        CInfoDlgWin::setScriptedAnswers({Answer(-1, {"/elsewhere"}), Answer::closed()});
        QCOMPARE(CInfoDlgWin::showAskBokupFolder("T", m_settings.data(), nullptr), -1);
        QCOMPARE(CInfoDlgWin::showAskBokupFolder("T", m_settings.data(), nullptr), -1);
        QCOMPARE(m_settings->backupFolder, QString("/home/user/Backup/"));
    }

    void backupFolderRefusesEmpty()
    {
        // Empty + Yes shows an error and keeps the box open; the user then says No.
        CInfoDlgWin::setScriptedAnswers({Answer(0, {""}), Answer(0), Answer(-1)});
        QCOMPARE(CInfoDlgWin::showAskBokupFolder("T", m_settings.data(), nullptr), -1);
        QCOMPARE(m_settings->backupFolder, QString("/home/user/Backup/"));
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        // Three answers are used but two boxes are recorded, the folder box and the error. The box
        // that stays open is not recorded a second time when it takes the last answer.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1].text, QString("Please enter a backup folder."));
    }

    void backupFolderBrowse()
    {
        const QString chosen = QDir::tempPath() + "/pk-backup-choice";
        QDir().mkpath(chosen);
        // One entry is used per click on the browse button: the empty list stands for a cancelled
        // folder picker, the second for a chosen folder.
        CUiSeam::setScriptedPaths({QStringList(), QStringList(chosen)});
        QString afterCancel, afterChoice;
        CModalDriver driver;
        driver.type(0, "/typed/folder");
        driver.click("...");
        driver.act([&](QWidget *w) { afterCancel = lineEdits(w).value(0)->text(); });
        driver.click("...");
        driver.act([&](QWidget *w) { afterChoice = lineEdits(w).value(0)->text(); });
        driver.click("Yes");
        driver.start();
        QCOMPARE(CInfoDlgWin::showAskBokupFolder("T", m_settings.data(), nullptr), 0);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QCOMPARE(afterCancel, QString("/typed/folder"));
        // The closing slash is already in the field before "Yes" is clicked, so browsing
        // normalises the path itself and not just the final storing.
        QCOMPARE(afterChoice, chosen + "/");
        QCOMPARE(m_settings->backupFolder, chosen + "/");

        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].function, QString("getExistingDirectory"));
        QCOMPARE(calls[0].caption, QString("Backup folder"));
        // The picker must start in the folder typed a moment ago, not in the one still held by the
        // settings.
        QCOMPARE(calls[0].dir, QString("/typed/folder"));
        QVERIFY(calls[0].options & QFileDialog::ShowDirsOnly);
        QVERIFY(calls[0].options & QFileDialog::DontResolveSymlinks);
        QDir(chosen).removeRecursively();
    }

    // ---- Page margins ----

    void marginsAccepted_data()
    {
        // Both columns are in the order left, right, top, bottom, the order of the fields in the
        // box.
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QList<double>>("stored");
        QTest::newRow("as shown") << QStringList() << QList<double>({5, 5, 5, 5});
        QTest::newRow("decimals") << QStringList({"12.5", "0.25", "7", "10"})
                                  << QList<double>({12.5, 0.25, 7, 10});
        // A comma is not a decimal sign here, so "3,5" counts as 0 like "abc", while blanks around
        // a number are ignored and " 4 " gives 4.
        QTest::newRow("empty and not a number give 0")
            << QStringList({"", "abc", "3,5", " 4 "}) << QList<double>({0, 0, 0, 4});
        // 100 + 109.9 = 209.9 still leaves some width. The refused row with 105 + 105 = 210 marks
        // the other side of the limit.
        QTest::newRow("nearly the whole width") << QStringList({"100", "109.9", "0", "0"})
                                                << QList<double>({100, 109.9, 0, 0});
    }

    void marginsAccepted()
    {
        QFETCH(QStringList, typed);
        QFETCH(QList<double>, stored);
        CInfoDlgWin::setScriptedAnswers({Answer(0, typed)});
        QCOMPARE(CInfoDlgWin::showAskPageSettings("Margin", m_settings.data(), nullptr), 0);
        QCOMPARE(m_settings->marginLeft, stored[0]);
        QCOMPARE(m_settings->marginRight, stored[1]);
        QCOMPARE(m_settings->marginTop, stored[2]);
        QCOMPARE(m_settings->marginBottom, stored[3]);
        // A single recorded box means that no error box came up on the way.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
    }

    void marginsRefused_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("negative") << QStringList({"-1", "5", "5", "5"})
                                  << "Margins cannot be negative.";
        // The negative value is in the last field, so a check that stopped at the first margin
        // would miss it.
        QTest::newRow("negative bottom") << QStringList({"5", "5", "5", "-0.5"})
                                         << "Margins cannot be negative.";
        QTest::newRow("no width left") << QStringList({"105", "105", "5", "5"})
                                       << "These margins leave no room to print on the page.";
        // Top and bottom add up to 200 + 79.4 = 279.4, which must already count as no height left.
        QTest::newRow("no height left") << QStringList({"5", "5", "200", "79.4"})
                                        << "These margins leave no room to print on the page.";
        // 1e300 is a finite number, so it passes as a number and is refused for lack of room. The
        // "inf" row below is read as infinite and gets the message about numbers instead.
        QTest::newRow("huge") << QStringList({"1e300", "5", "5", "5"})
                              << "These margins leave no room to print on the page.";
        QTest::newRow("infinite") << QStringList({"inf", "5", "5", "5"})
                                  << "Please enter the margins as numbers of millimetres.";
    }

    void marginsRefused()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        // Refused Ok: the error box, then the margins box again (the user cancels).
        CInfoDlgWin::setScriptedAnswers({Answer(0, typed), Answer(0), Answer(-1)});
        QCOMPARE(CInfoDlgWin::showAskPageSettings("Margin", m_settings.data(), nullptr), -1);
        QCOMPARE(m_settings->marginLeft, 5.0);
        QCOMPARE(m_settings->marginRight, 5.0);
        QCOMPARE(m_settings->marginTop, 5.0);
        QCOMPARE(m_settings->marginBottom, 5.0);
        const QList<CInfoDlgWin::sAsked> asked = CInfoDlgWin::askedBoxes();
        // The margins box and the error box; the margins box coming back after the error is not
        // recorded again.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[1].text, message);
        // All three answers were used, so the box did ask again after the error. The count of two
        // boxes alone would not prove that.
        QCOMPARE(CInfoDlgWin::pendingAnswers(), 0);
    }

    void marginsCorrectedAfterRefusal()
    {
        // Typed in the real box: a negative value is refused, corrected, accepted.
        CModalDriver driver;
        // The last argument of each step is a window title. It is needed because the error box
        // opens over the margins box, and a step must wait for the right one.
        driver.type(0, "-3", "Margin").click("Ok", "Margin");
        driver.click("Ok", "Error");
        // Field 0 is the left margin and field 3 the bottom one. The rejected "-3" is replaced in
        // the same box, so only the corrected values reach the settings.
        driver.type(0, "3", "Margin").type(3, "8", "Margin").click("Ok", "Margin");
        driver.start();
        QCOMPARE(CInfoDlgWin::showAskPageSettings("Margin", m_settings.data(), nullptr), 0);
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QCOMPARE(m_settings->marginLeft, 3.0);
        QCOMPARE(m_settings->marginBottom, 8.0);
    }

    void marginsCancelKeepsValues()
    {
        // A value other than the usual 5 shows that cancelling keeps what was there, rather than
        // putting a default back.
        m_settings->marginLeft = 0.25;
        CModalDriver driver;
        driver.type(0, "9").type(1, "9").click("Cancel");
        driver.start();
        QCOMPARE(CInfoDlgWin::showAskPageSettings("Margin", m_settings.data(), nullptr), -1);
        QVERIFY(driver.errors().isEmpty());
        QCOMPARE(m_settings->marginLeft, 0.25);
        QCOMPARE(m_settings->marginRight, 5.0);
    }

    void marginsShownAndPlaced()
    {
        m_settings->textScale = 2.0;
        m_settings->marginLeft = 0.25;
        m_settings->marginRight = 12.5;
        // A value with endless decimals shows the rounding: the field reads 0.333333, six digits.
        // The bottom margin is not set here and keeps the 5 from init().
        m_settings->marginTop = 1.0 / 3.0;
        QSize size;
        QList<QRect> edits;
        QStringList texts, labels;
        CModalDriver driver;
        driver.act([&](QWidget *w) {
            size = w->size();
            for (QLineEdit *edit : lineEdits(w)) {
                edits << edit->geometry();
                texts << edit->text();
                QCOMPARE(edit->parentWidget(), w); // laid over the content
            }
            // Looks at direct children of the window only, as the fields are placed there too.
            // Labels deeper inside the content would otherwise end up in the list.
            for (QLabel *label : w->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
                labels << label->text();
        });
        driver.close();
        driver.start();
        QCOMPARE(CInfoDlgWin::showAskPageSettings("Margin", m_settings.data(), nullptr), -1);
        QVERIFY(driver.errors().isEmpty());
        QCOMPARE(size, QSize(800, 460));
        QCOMPARE(texts, QStringList({"0.25", "12.5", "0.333333", "5"}));
        QCOMPARE(labels, QStringList({"Left", "Rignt", "Top", "Bottom"}));
        // At scale 2 the fields form a cross: left spans 40 to 280, top and bottom 280 to 520, and
        // right 520 to 760, which leaves the same 40 at both sides of the 800 wide window.
        QCOMPARE(edits, QList<QRect>({QRect(40, 180, 240, 44), QRect(520, 180, 240, 44),
                                      QRect(280, 80, 240, 44), QRect(280, 280, 240, 44)}));
    }
};

// The moc file has to be included after the class because a Q_OBJECT class declared in a .cpp file
// gets its generated code that way.
PK_TEST_MAIN(TestInputDlg)
#include "tst_inputdlg.moc"
