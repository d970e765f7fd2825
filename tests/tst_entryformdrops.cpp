// Files dropped on a Text field of the entry form: copied into the
// collection's "custom-files" folder and linked, linked where they lie, the
// question and its "Do not ask me again", web addresses, names that exist,
// copies that fail (unreadable file, folder that cannot be made), names with
// "#", "?" and "%", the line the links go to, a question closed midway, and
// the drag events themselves (URLs only).
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

#include "settings/appsettings.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "entryformfixture.h"
#include "dialogs/infodlgwin.h"
#include "widgets/massedit.h"
#include "testenv.h"
#include "fieldeditors/textedit.h"
#include "platform/plainname.h"

namespace {

// Drives file and web address drops on one text field through the real entry dialog and checks
// three outcomes: the field's text, the files in the attachment folder and the message boxes
// asked. Each test starts from a fresh fixture and window built by init(), writes its source files
// with file(), sets settings->dropFileMode and usually calls dropOnText() directly. A mode of 1
// copies, 2 links and 0 asks. Boxes are answered from a script in CInfoDlgWin, which is shared
// static state, so answers must be queued before the drop and cleanup() clears them.
typedef CEntryFormFixture F;
// For the copy question, Answer(1) means copy and Answer(0) means shortcut. Error boxes are
// answered with Answer(0) too.
typedef CInfoDlgWin::sAnswer Answer;

} // namespace

class TestEntryFormDrops : public QObject
{
    Q_OBJECT
private:
    F *m_fx = nullptr;
    CEntryDlgWin *m_win = nullptr;
    CEntryDlg *m_dlg = nullptr;
    // Editor of the FNotes field and the target of every drop here. It is looked up again for each
    // test because it comes from that test's own dialog.
    CTextEdit *m_notes = nullptr;

    // Source files live beside the collection's folder, not in it, so a copied file can be told
    // from one that was only linked.
    QString outside() const { return m_fx->dir.path() + QStringLiteral("/outside/"); }
    QString attachments() const { return m_fx->dir.path() + QStringLiteral("/Coins/custom-files/"); }

    // Writes the source file and returns its local URL. Calling it again with the same name
    // replaces the content, which copyAndLink() uses to offer different bytes under a known name.
    // A failed write only warns, and the URL is returned anyway.
    QUrl file(const QString &name, const QByteArray &content = QByteArray("data"))
    {
        QDir().mkpath(outside());
        QFile out(outside() + name);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            qWarning("can't write %s", qPrintable(out.fileName()));
        return QUrl::fromLocalFile(outside() + name);
    }
    // Returns "<missing>" when the copy can't be opened, so an absent file never compares equal to
    // an empty one.
    QByteArray attached(const QString &name) const
    {
        QFile in(attachments() + name);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

private slots:
    void init()
    {
        m_fx = new F;
        m_fx->buildAllTypes();
        m_win = new CEntryDlgWin(nullptr, m_fx->storage, m_fx->settings);
        m_dlg = m_win->m_dlg;
        m_dlg->updateLayout(m_fx->data);
        // The fifth argument is false here; dropMarksSeveralItemsEdit() passes true there to get
        // the form for several items.
        m_dlg->updateLayout(m_fx->data, m_fx->addItem(), false, 0, false, true);
        m_notes = qobject_cast<CTextEdit *>(m_dlg->editorOf(F::FNotes));
        QVERIFY(m_notes);
        // Every box must be answered by the test.
        CInfoDlgWin::setScriptedAnswers({});
    }
    void cleanup()
    {
        // Catches a box that no test expected: one that found no scripted answer is counted, and
        // the test fails here even if its own checks passed.
        QCOMPARE(CInfoDlgWin::missingAnswers(), 0);
        CInfoDlgWin::clearScript();
        // The window was built on the fixture's storage and settings, so it goes before the
        // fixture.
        delete m_win;
        delete m_fx;
    }

    void attachmentFolderAndLinks()
    {
        // The folder ends in a slash, so a file name can be appended directly.
        QCOMPARE(CEntryDlg::attachmentFolder(m_fx->data), m_fx->dir.path() + QStringLiteral("/Coins/custom-files/"));
        QCOMPARE(CEntryDlg::customFileLink(QStringLiteral("My File.pdf")), QStringLiteral("custom-files:///My%20File.pdf"));
        QCOMPARE(CEntryDlg::customFileLink(QStringLiteral("a#b?c%d.txt")),
                 QStringLiteral("custom-files:///a%23b%3Fc%25d.txt"));
        QVERIFY(isPlainFileName(QStringLiteral("x.txt")));
        // An empty name, the two dot names and both kinds of slash are refused, since joined to a
        // folder they would not name a file directly inside it.
        for (const QString &name : {QString(), QStringLiteral("."), QStringLiteral(".."),
                                    QStringLiteral("a/b"), QStringLiteral("a\\b")})
            QVERIFY2(!isPlainFileName(name), qPrintable(name));
    }

    void copyAndLink()
    {
        m_fx->settings->dropFileMode = 1;
        m_notes->setPlainText(QStringLiteral("first"));
        m_dlg->dropOnText(m_notes, {file(QStringLiteral("My File.pdf"), "pdf bytes")});
        QCOMPARE(m_notes->toPlainText(), QStringLiteral("first\ncustom-files:///My%20File.pdf"));
        QCOMPARE(attached(QStringLiteral("My File.pdf")), QByteArray("pdf bytes"));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);

        // The same name again: said, and nothing added or overwritten.
        CInfoDlgWin::addScriptedAnswer(Answer(0));
        // file() has just rewritten the source with "other bytes", so finding "pdf bytes" in the
        // folder afterwards proves the first copy was left alone.
        m_dlg->dropOnText(m_notes, {file(QStringLiteral("My File.pdf"), "other bytes")});
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QStringLiteral("Error"));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QStringLiteral("File already exist\n\"My File.pdf\""));
        QCOMPARE(m_notes->toPlainText(), QStringLiteral("first\ncustom-files:///My%20File.pdf"));
        QCOMPARE(attached(QStringLiteral("My File.pdf")), QByteArray("pdf bytes"));

        // Names that would change the link are escaped.
        m_dlg->dropOnText(m_notes, {file(QStringLiteral("a#b?c%d.txt"))});
        // Unescaped, "#" would start a fragment and "?" a query, cutting the name short. Here "#"
        // becomes %23, "?" becomes %3F and "%" becomes %25, while the file on disk keeps its plain
        // name.
        QVERIFY(m_notes->toPlainText().endsWith(QStringLiteral("\ncustom-files:///a%23b%3Fc%25d.txt")));
        QCOMPARE(attached(QStringLiteral("a#b?c%d.txt")), QByteArray("data"));
    }

    void linkWhereItLies()
    {
        m_fx->settings->dropFileMode = 2;
        const QUrl url = file(QStringLiteral("My File.pdf"));
        m_dlg->dropOnText(m_notes, {url});
        // An empty field still has one empty line and links go below it, hence the leading line
        // break.
        QCOMPARE(m_notes->toPlainText(), QLatin1Char('\n') + QString::fromLatin1(url.toEncoded()));
        QVERIFY(m_notes->toPlainText().contains(QStringLiteral("My%20File.pdf")));
        QVERIFY(!QFile::exists(attachments() + QStringLiteral("My File.pdf")));
        // The folder is made at every drop all the same.
        QVERIFY(QDir(attachments()).exists());
    }

    void webAddressNeverAsks()
    {
        // The mode is left at 0, which would ask about a local file, and the script is empty, so a
        // question would show up.
        const QUrl web(QStringLiteral("http://127.0.0.1:8/page?a=1&b=2"));
        m_dlg->dropOnText(m_notes, {web});
        QCOMPARE(m_notes->toPlainText(), QStringLiteral("\nhttp://127.0.0.1:8/page?a=1&b=2"));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 0);
    }

    void askEveryFile()
    {
        const QUrl one = file(QStringLiteral("one.txt"));
        const QUrl two = file(QStringLiteral("two.txt"));
        const QUrl three = file(QStringLiteral("three.txt"));
        // One answer per file, in drop order: one.txt is copied, two.txt linked where it lies,
        // three.txt copied.
        CInfoDlgWin::setScriptedAnswers({Answer(1), Answer(0), Answer(1)});
        m_dlg->dropOnText(m_notes, {one, two, three});
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 3);
        const CInfoDlgWin::sAsked asked = CInfoDlgWin::askedBoxes().first();
        QCOMPARE(asked.title, QStringLiteral("Question"));
        QCOMPARE(asked.text, QStringLiteral("Copy file inside database\nor add shortcut?"));
        QCOMPARE(m_notes->toPlainText(),
                 QStringLiteral("\ncustom-files:///one.txt\n") + QString::fromLatin1(two.toEncoded())
                     + QStringLiteral("\ncustom-files:///three.txt"));
        QVERIFY(!QFile::exists(attachments() + QStringLiteral("two.txt")));
        // Plain answers must not be stored: the mode is still 0, so the next drop asks again. The
        // cast is there because QCOMPARE wants both sides of the same type.
        QCOMPARE(m_fx->settings->dropFileMode, qint8(0));
    }

    void doNotAskAgain_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("mode");
        QTest::newRow("copy") << 1 << 1;
        QTest::newRow("shortcut") << 0 << 2;
    }
    void doNotAskAgain()
    {
        QFETCH(int, answer);
        QFETCH(int, mode);
        const QList<QUrl> urls{file(QStringLiteral("one.txt")), file(QStringLiteral("two.txt")),
                               file(QStringLiteral("three.txt"))};
        // The third argument ticks "Do not ask me again". Only one answer is queued for three
        // files, so a second question would go unanswered.
        CInfoDlgWin::setScriptedAnswers({Answer(answer, {}, true)});
        m_dlg->dropOnText(m_notes, urls);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        // The ticked answer is saved as a mode: answer 1 becomes mode 1, and answer 0 becomes mode
        // 2, not 0, which would mean asking.
        QCOMPARE(int(m_fx->settings->dropFileMode), mode);
        // Four lines: the empty first one and a link for each of the three files.
        QCOMPARE(m_notes->document()->blockCount(), 4);
        // The last file shows that the remembered choice already holds for the rest of the same
        // drop.
        QCOMPARE(QFile::exists(attachments() + QStringLiteral("three.txt")), mode == 1);
    }

    void closedQuestionStopsTheDrop()
    {
        const QList<QUrl> urls{file(QStringLiteral("one.txt")), file(QStringLiteral("two.txt")),
                               file(QStringLiteral("three.txt"))};
        // The first file is copied and the second question is closed. What was done for one.txt
        // stays, while two.txt and three.txt are neither copied nor linked.
        CInfoDlgWin::setScriptedAnswers({Answer(1), Answer::closed()});
        m_dlg->dropOnText(m_notes, urls);
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 2);
        QCOMPARE(m_notes->toPlainText(), QStringLiteral("\ncustom-files:///one.txt"));
        QVERIFY(!QFile::exists(attachments() + QStringLiteral("two.txt")));
        QVERIFY(!QFile::exists(attachments() + QStringLiteral("three.txt")));
    }

    void failedCopyLinksNothing()
    {
        m_fx->settings->dropFileMode = 1;
        // This URL is built by hand because file() would create the file.
        const QUrl missing = QUrl::fromLocalFile(outside() + QStringLiteral("missing.txt"));
        const QUrl good = file(QStringLiteral("good.txt"));
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        m_dlg->dropOnText(m_notes, {missing, good});
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().title, QStringLiteral("Error"));
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QStringLiteral("Can't copy file\n\"missing.txt\""));
        // The other files of the drop go on.
        QCOMPARE(m_notes->toPlainText(), QStringLiteral("\ncustom-files:///good.txt"));

        // A folder that can't be made: no copy, no link; links still work.
        QDir(m_fx->dir.path() + QStringLiteral("/Coins")).removeRecursively();
        // A plain file now takes the name of the collection's folder, so "custom-files" can't be
        // created beneath it. The folder has to be removed first, as the two can't share a name.
        QFile blocker(m_fx->dir.path() + QStringLiteral("/Coins"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        m_notes->clear();
        // Setting a new script also starts the list of asked boxes afresh, which is why the count
        // below is 1 and not 2.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        m_dlg->dropOnText(m_notes, {file(QStringLiteral("late.txt"))});
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QCOMPARE(CInfoDlgWin::askedBoxes().first().text, QStringLiteral("Can't copy file\n\"late.txt\""));
        QCOMPARE(m_notes->toPlainText(), QString());
        m_fx->settings->dropFileMode = 2;
        // late.txt was already written for the failed copy above, so its URL is enough. Linking
        // needs no attachment folder and works although that can't be made.
        const QUrl late = QUrl::fromLocalFile(outside() + QStringLiteral("late.txt"));
        m_dlg->dropOnText(m_notes, {late});
        QCOMPARE(m_notes->toPlainText(), QLatin1Char('\n') + QString::fromLatin1(late.toEncoded()));
    }

    void linksGoBelowTheCursorLine()
    {
        m_fx->settings->dropFileMode = 1;
        m_notes->setPlainText(QStringLiteral("one\ntwo\nthree"));
        QTextCursor cursor = m_notes->textCursor();
        // Position 1 is inside "one". The links must not split that word: they go after its line,
        // in drop order, before "two".
        cursor.setPosition(1);
        m_notes->setTextCursor(cursor);
        m_dlg->dropOnText(m_notes, {file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt"))});
        QCOMPARE(m_notes->toPlainText(),
                 QStringLiteral("one\ncustom-files:///a.txt\ncustom-files:///b.txt\ntwo\nthree"));
    }

    void dragEvents()
    {
        m_fx->settings->dropFileMode = 1;
        // A scroll area gets its drag and drop events through the viewport, so they are sent there
        // and not to the editor itself.
        QWidget *viewport = m_notes->viewport();
        const QPoint at(10, 10);

        // The events keep only a pointer to this data, so it has to outlive them.
        QMimeData text;
        text.setText(QStringLiteral("plain words"));
        QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &refused);
        QVERIFY(!refused.isAccepted());
        // Sent even though the enter was refused: the drop handler must turn plain text away by
        // itself, or the words would land in the field.
        QDropEvent textDrop(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &textDrop);
        QCOMPARE(m_notes->toPlainText(), QString());

        QMimeData urls;
        urls.setUrls({file(QStringLiteral("dragged.txt"))});
        QDragEnterEvent enter(at, Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(m_notes->toPlainText(), QStringLiteral("\ncustom-files:///dragged.txt"));
        QCOMPARE(attached(QStringLiteral("dragged.txt")), QByteArray("data"));
    }

    void dropMarksSeveralItemsEdit()
    {
        // This item is the test's own: it is passed to the form, read after OnOk() and deleted at
        // the end.
        CDataFile::slinedata *temp = m_fx->newItem();
        m_dlg->updateLayout(m_fx->data, temp, false, 0, true, true);
        QCOMPARE(massEditValue(m_notes), QStringLiteral("true"));
        m_dlg->dropOnText(m_notes, {QUrl(QStringLiteral("http://127.0.0.1:8/x"))});
        // The drop must add the "edited" mark just as typing would.
        QCOMPARE(massEditValue(m_notes), QStringLiteral("true|edited"));
        m_dlg->OnOk(true);
        // The link reaches the item only through OnOk(), so this checks that the dropped text is
        // really saved.
        QCOMPARE(*temp->values[F::FNotes].text(), QStringLiteral("\nhttp://127.0.0.1:8/x"));
        delete temp;
    }
};

// The class is declared in a .cpp, so its moc output has to be included below for the Q_OBJECT
// parts to be defined.
PK_TEST_MAIN(TestEntryFormDrops)
#include "tst_entryformdrops.moc"
