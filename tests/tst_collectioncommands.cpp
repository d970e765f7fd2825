// The collection commands of the controller: the password (set, changed,
// removed, refused) and the password on every road that opens a collection,
// the template command, the structure command's rebuilds, default values,
// the layout manager and currency dialog, attached files, the web look-ups
// (addresses checked by Python's URL parser; without a browser, one box
// naming each page) and the modified mark in the window title.
#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include "browse/datagrid.h"
#include "collection/collectionpaths.h"
#include "collections/dbstructuredlg.h"
#include "collections/dbstructuredlgwin.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "fakelauncher.h"
#include "infoboxshot.h"
#include "itemcommandsfixture.h"
#include "itempane/itempreview.h"
#include "itempane/templatemenu.h"
#include "mainwindow/lookupsites.h"
#include "online/bookupdatedlg.h"
#include "online/bookupdatedlgwin.h"
#include "seams/modaldriver.h"
#include "seams/urllauncher.h"
#include "collection/storage.h"
#include "testenv.h"

namespace {
// The typedef reaches the fixture's field indexes, such as F::FTitle, and its static askedTexts(),
// which tells what the message boxes of a test said.
typedef CItemCommandsFixture F;
// Stands for one scripted reply to a box: a result (0 accepts, -1 cancels or declines) and, for
// boxes with input lines, the texts entered there.
typedef CInfoDlgWin::sAnswer A;

// Reads the header from disk, independent of the collection in memory. The password handed over is
// empty even for protected files, as the callers look no further than the item count, the password
// flag and the stored password.
CDataFile::sDBFile headerOf(const QString &path)
{
    CDataFile::sDBFile header;
    CDataFile::loadDBPreview(path, header, QString());
    return header;
}

// A file that can't be opened yields an empty array, the same as an empty file. The template test
// compares two such readings to show that the bytes on disk stayed the same.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Addresses as Python's URL parser reads them: scheme, host, path and the
// query as a map of lists (blank values kept).
QJsonArray parsedByPython(const QStringList &addresses)
{
    // parse_qs undoes the percent escapes and reads "+" as a space, so a mark the program failed
    // to escape comes out changed or in the wrong part. Blank values are kept, so a key with
    // nothing behind it still shows up among the keys. The output is one JSON array with an object
    // per address, in the order of the arguments.
    const QString script = QStringLiteral(
        "import json, sys, urllib.parse\n"
        "out = []\n"
        "for a in sys.argv[1:]:\n"
        "    u = urllib.parse.urlsplit(a)\n"
        "    out.append({'scheme': u.scheme, 'host': u.netloc, 'path': u.path,\n"
        "                'fragment': u.fragment,\n"
        "                'query': urllib.parse.parse_qs(u.query, keep_blank_values=True)})\n"
        "print(json.dumps(out))\n");
    // The addresses go to Python as separate arguments and not through a shell, so "&", "%" and
    // "#" arrive as they are.
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + addresses);
    // A Python that doesn't start, runs past the ceiling or ends with an error gives an empty
    // array. The callers compare the number or the list of results, so this shows up as a failed
    // test.
    if (!python.waitForFinished(pkWorkCeilingMs()) || python.exitCode() != 0)
        return QJsonArray();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Picks the "openUrl" calls out of the calls the seam recorded and keeps their order. The encoded
// form is plain ASCII, so fromLatin1 loses nothing, and Python gets to see the escapes themselves.
QStringList openedUrls()
{
    QStringList urls;
    for (const CUiSeam::sCall &call : CUiSeam::calls()) {
        if (call.function == QLatin1String("openUrl"))
            urls << QString::fromLatin1(call.url.toEncoded());
    }
    return urls;
}

// Returns the value of a key that occurs once. A missing key gives "<0 values>" and a doubled one
// "<2 values>", which can't equal an expected search text and tells in the failure message what
// went wrong.
QString only(const QJsonObject &query, const QString &key)
{
    const QJsonArray values = query.value(key).toArray();
    return values.size() == 1 ? values.at(0).toString() : QStringLiteral("<%1 values>").arg(values.size());
}
} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests share the fixture f, which is set up and torn down around them.
class TestCollectionCommands : public QObject
{
    Q_OBJECT

    CItemCommandsFixture f;

    // How the look-ups' box names the item of a table row: its title in
    // quotes, cut after 60 characters.
    QString titleOfRow(int row)
    {
        // A table row is not an index into the items, as the table has an order of its own;
        // rowItemPosition() translates it. simplified() joins runs of white space, so the expected
        // name stays on one line.
        QString title =
            f.data()->fieldToText(f.data()->doc.items.at(f.c()->rowItemPosition(row)), F::FTitle, false).simplified();
        // The mark comes on top of the 60 characters: a title of 80 letters "w" becomes 60 of them
        // and the ellipsis, 61 characters in all.
        if (title.size() > 60)
            title = title.left(60) + QChar(0x2026);
        return QLatin1Char('"') + title + QLatin1Char('"');
    }

    // Gives each site an address of its own with the site's number in the path, so a test can tell
    // from the opened address which site's setting was used: site 6 leads to paths under /site6.
    // The address points to the local machine, so no outside server is named.
    void configureLookUps()
    {
        for (int site = 0; site < CLookUpSites::kSiteCount; ++site)
            CLookUpSites::setAddress(f.c()->m_settings, site,
                                     QStringLiteral("http://127.0.0.1:9/site%1/").arg(site));
    }

private slots:
    // Qt Test calls init() and cleanup() around each data row too, not just around each test
    // function. A row may therefore change the collection, the settings and the window without
    // regard to the next.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ---- Password ----

    void password_data()
    {
        // "current" is the password before the command, "entries" the old password, the new one
        // and its repetition as typed, "result" the button, "message" the text of the box that
        // follows (empty for none) and "after" the password that must hold in the end.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("after");
        QTest::newRow("set") << "" << QStringList{"", "secret", "secret"} << 0 << "" << "secret";
        QTest::newRow("any old entry without a password")
            << "" << QStringList{"whatever", "secret", "secret"} << 0 << "" << "secret";
        QTest::newRow("changed") << "secret" << QStringList{"secret", "other", "other"} << 0 << ""
                                 << "other";
        // An empty new password, repeated empty, takes the protection off; there is no separate
        // command for it in this test.
        QTest::newRow("removed") << "secret" << QStringList{"secret", "", ""} << 0 << "" << "";
        // The repetition is misspelt on purpose, and so is the old password of the next row.
        QTest::newRow("repeat differs") << "secret" << QStringList{"secret", "other", "otehr"} << 0
                                        << "Error: Your new password didn't match confirmation!"
                                        << "secret";
        QTest::newRow("wrong old") << "secret" << QStringList{"secrte", "other", "other"} << 0
                                   << "Error: Wrong old password!" << "secret";
        // The entries would be accepted as they stand, so this row shows that cancelling alone
        // keeps the old password.
        QTest::newRow("cancelled") << "secret" << QStringList{"secret", "other", "other"} << -1 << ""
                                   << "secret";
        // Cyrillic letters have no place in Latin-1, so the new password is refused although both
        // entries agree. The row with accents below is its counterpart: "ü" and "ß" are part of
        // Latin-1 and are accepted.
        QTest::newRow("not Latin-1") << "secret"
                                     << QStringList{"secret", QString::fromUtf8("пароль"),
                                                    QString::fromUtf8("пароль")}
                                     << 0
                                     << "Error: This password can't be used.\r\nUse Latin letters, "
                                        "digits and signs, at most 2046 characters."
                                     << "secret";
        QTest::newRow("Latin-1 accents") << "" << QStringList{"", QString::fromUtf8("Grüße"),
                                                              QString::fromUtf8("Grüße")}
                                         << 0 << "" << QString::fromUtf8("Grüße");
    }
    void password()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, entries);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(QString, after);
        f.writeAndOpen(2);
        // The starting password has to be in the file as well as in memory, hence the save.
        // Without it the comparison with the file would start from an unprotected one.
        if (!current.isEmpty()) {
            QVERIFY(f.data()->setPassword(current));
            QVERIFY(f.c()->saveDocument(false));
        }
        // Taken after the save above and before the command, so a difference found later can come
        // from the command alone.
        const QByteArray before = [&] {
            QFile file(f.file());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // The first answer goes to the password dialog, the second to the error box that some rows
        // bring up after it.
        CInfoDlgWin::setScriptedAnswers({A(result, entries), A(0)});
        f.c()->OnSetPassword();

        QStringList asked = F::askedTexts();
        QVERIFY(asked.size() >= 1);
        // takeFirst() removes the dialog's own text, so what remains are the boxes after it. With
        // none left, join() gives an empty string, which is the message expected of the rows that
        // succeed or are cancelled.
        QVERIFY(asked.takeFirst().startsWith(QStringLiteral("Change Password")));
        QCOMPARE(asked.join('\n'), message);
        // The collection in memory and its file agree on the password.
        const bool changed = after != current;
        QCOMPARE(f.data()->checkPassword(after), true);
        // That the old password is refused can be asked where both passwords exist and differ,
        // which is the case in the row "changed". In the rows that set or remove a password one
        // side is empty.
        if (!after.isEmpty() && !current.isEmpty() && changed)
            QVERIFY(!f.data()->checkPassword(current));
        const CDataFile::sDBFile header = headerOf(f.file());
        // The flag in the header must tell of a protection exactly when a password is left; the
        // stored password is then checked against it, apart from the one in memory.
        QCOMPARE(header.passwordFlag != 0, !after.isEmpty());
        if (!after.isEmpty())
            QVERIFY(CDataFile::checkPassword(after, header.password));
        // A refused or cancelled change must not write the file at all, so it is compared byte for
        // byte. A change that went through was saved by the command itself and leaves nothing
        // modified.
        if (!changed) {
            QFile file(f.file());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        } else {
            QVERIFY(!f.data()->local.modified);
        }
    }

    // A protected collection asks for its password on the desktop road
    // (also taken by restores and templates), once.
    void passwordOnOpening_data()
    {
        // "results" holds one answer for each box expected in turn, "entry" the password typed,
        // and "messages" the boxes that must have come up, in order.
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("right password") << QList<int>{0} << "secret" << true
                                        << QStringList{"Password request"};
        // Two answers: one sends the wrong password, the other closes the error box. The list of
        // messages ends there, so the user isn't asked a second time.
        QTest::newRow("wrong password") << QList<int>{0, 0} << "wrong" << false
                                        << QStringList{"Password request", "Error: Wrong password!"};
        // The entry is the right password, so the row fails if the text is used in spite of
        // Cancel.
        QTest::newRow("cancelled") << QList<int>{-1} << "secret" << false
                                   << QStringList{"Password request"};
        QTest::newRow("closed") << QList<int>{int(A::Closed)} << "" << false
                                << QStringList{"Password request"};
    }
    void passwordOnOpening()
    {
        QFETCH(QList<int>, results);
        QFETCH(QString, entry);
        QFETCH(bool, opened);
        QFETCH(QStringList, messages);
        // A protected collection on disk, and another collection open.
        f.writeAndOpen(2);
        // The order matters: the password is set, saved and copied to Other.qvd before it is taken
        // off in memory. The copy stays protected while the collection that is open is not.
        QVERIFY(f.data()->setPassword(QStringLiteral("secret")));
        QVERIFY(f.c()->saveDocument(false));
        const QString protectedFile = f.file();
        const QString otherFile = f.path(QStringLiteral("Other/Other.qvd"));
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("Other"))));
        QVERIFY(QFile::copy(protectedFile, otherFile));
        {
            // The open collection: the same items without a password.
            QVERIFY(f.data()->setPassword(QString()));
            // Name and folder are changed before saving, so the unprotected collection goes to a
            // file of its own. Its first title becomes "Open one", which tells it from the copy,
            // where the first title is "Item 01".
            f.data()->fileName = QStringLiteral("Open.qvd");
            f.data()->folder = f.path(QStringLiteral("Open"));
            *f.data()->doc.items.at(0)->values[F::FTitle].text() = QStringLiteral("Open one");
            QVERIFY(f.c()->saveDocument(false));
        }
        QList<A> answers;
        // The same entry goes with each answer; for the error box in the row "wrong password" it
        // has no meaning.
        for (int r : results)
            answers << A(r, {entry});
        CInfoDlgWin::setScriptedAnswers(answers);
        // Hands the path over as the desktop would when a collection file is opened there.
        f.c()->listenUPDParam(otherFile);

        QStringList titles;
        // The password request is listed by its title alone, since its wording is not the matter
        // here. Other boxes are listed with title and text, as in "Error: Wrong password!".
        for (const CInfoDlgWin::sAsked &asked : CInfoDlgWin::askedBoxes())
            titles << (asked.title == QLatin1String("Password request")
                           ? asked.title
                           : asked.title + QStringLiteral(": ") + asked.text);
        QCOMPARE(titles, messages);
        // After a wrong password or Cancel the former collection must still be there, by its name
        // and by its items. The first title shows whether the items were exchanged, which the file
        // name alone would not.
        QCOMPARE(f.data()->fileName, opened ? QStringLiteral("Other.qvd") : QStringLiteral("Open.qvd"));
        QCOMPARE(f.titles().first(), opened ? QStringLiteral("Item 01") : QStringLiteral("Open one"));
        QVERIFY(!f.c()->m_busy);

        if (opened) {
            // Reading it again (a template change, a restore with the same
            // protection) asks nothing more.
            CInfoDlgWin::setScriptedAnswers({});
            QVERIFY(f.c()->loadDocument(true));
            QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        }
    }

    // The open chooser asked already: the open road does not ask again.
    void passwordCheckedByTheChooser()
    {
        // Prepares two files: the protected one under the fixture's own path and an unprotected
        // Open.qvd. The second is the collection in memory when the test proper begins.
        f.writeAndOpen(1);
        QVERIFY(f.data()->setPassword(QStringLiteral("secret")));
        QVERIFY(f.c()->saveDocument(false));
        QVERIFY(f.data()->setPassword(QString()));
        f.data()->fileName = QStringLiteral("Open.qvd");
        f.data()->folder = f.path(QStringLiteral("Open"));
        QVERIFY(f.c()->saveDocument(false));

        // loadDocument() reads the file that name and folder point to, so setting both is enough
        // to direct it to the protected file.
        f.data()->fileName = QFileInfo(f.file()).fileName();
        f.data()->folder = QFileInfo(f.file()).absolutePath();
        // Stands in for the chooser, which notes the file whose password it has checked. The note
        // has to name the same file that is read next.
        f.c()->m_passwordCheckedFile = f.file();
        QVERIFY(f.c()->loadDocument(true));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        // The reading uses the note up. If it stayed, the file could later be opened again without
        // a question.
        QCOMPARE(f.c()->m_passwordCheckedFile, QString());
        // The check was good for that one reading only.
        f.data()->fileName = QStringLiteral("Open.qvd");
        // Another collection is read in between, because reading the same protected file twice in
        // a row asks nothing more, as passwordOnOpening() shows. Straight after the first reading
        // the missing question would prove nothing.
        f.data()->folder = f.path(QStringLiteral("Open"));
        QVERIFY(f.c()->loadDocument(true));
        f.data()->fileName = QFileInfo(f.file()).fileName();
        f.data()->folder = QFileInfo(f.file()).absolutePath();
        CInfoDlgWin::setScriptedAnswers({A(-1)});
        // The one scripted answer cancels the request, so the reading must report failure, and the
        // count after it shows that the question did come.
        QVERIFY(!f.c()->loadDocument(true));
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
    }

    // ---- Template ----

    void templateCommandWithoutFieldsAsksNothing()
    {
        // No collection was written or opened here, so there are no fields yet and no data that a
        // new template could erase. That is why no warning is expected.
        QVERIFY(f.data()->isDocEmpty());
        // The designer opens straight away; Cancel leaves it.
        CModalDriver driver;
        // The steps are queued and the driver started before the command, because the command
        // doesn't return until its dialog is closed. Started afterwards, the driver would never
        // get its turn.
        driver.click(QStringLiteral("Cancel"), QStringLiteral("Template Editor"));
        driver.start();
        f.c()->OnEditTemplate(false);
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        QVERIFY(!f.c()->m_busy);
    }

    void templateCommandDeclinedOrCancelled_data()
    {
        QTest::addColumn<int>("answer");
        // With -1 the question itself is declined and no designer may open; with 0 the question is
        // accepted and the designer is left by Cancel. Neither may touch the file.
        QTest::newRow("question declined") << -1;
        QTest::newRow("designer cancelled") << 0;
    }
    void templateCommandDeclinedOrCancelled()
    {
        QFETCH(int, answer);
        f.writeAndOpen(3);
        // Row 2 is chosen because it isn't the first one, so the check at the end can tell a table
        // set back to row 0 from one left alone.
        f.selectRows({2});
        // The command's course once a designer is there to run.
        f.c()->m_actEditTemplate->setEnabled(true);
        CInfoDlgWin::setScriptedAnswers({A(answer)});
        const QByteArray before = readAll(f.file());
        CModalDriver driver;
        // Only the accepted question leads to a dialog. When it is declined the driver has no step
        // to do, and done() must hold at once; a designer that opened all the same would find
        // nobody to close it.
        if (answer == 0)
            driver.click(QStringLiteral("Cancel"), QStringLiteral("Template Editor"));
        driver.start();
        f.c()->OnEditTemplate(false);
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QCOMPARE(readAll(f.file()), before);
        // value(0) gives a default answer when no box was asked, so a missing question fails the
        // comparison of the text instead of reading past the end of the list.
        const CInfoDlgWin::sAsked box = CInfoDlgWin::askedBoxes().value(0);
        QCOMPARE(box.text, QStringLiteral("Are You sure?\r\nDo You want to change template?\r\n"
                                          "Make sure you have reserve copy of your DB.\r\n"
                                          "Your data in modified fields will be permanently ERASED!"));
        QVERIFY(!f.c()->m_busy);
        // Past the question the first row is current again.
        QCOMPARE(f.table()->currentRow(), answer == 0 ? 0 : 2);
    }

    void templateChangeIsSavedAndReadBack()
    {
        f.writeAndOpen(3);
        // Kept to see later that the entry form was replaced. The pointer is compared and not
        // followed, as the old form may be gone by then.
        CEntryDlgWin *oldForm = f.c()->m_entryForm;
        // What the designer would have done: a changed field title.
        f.data()->doc.fields[F::FPrice].title = QStringLiteral("Price paid");
        // Saves the collection with the changed fields and reads it in again, so what follows is
        // checked in three places: the header, a separate reading of the file, and the collection
        // in memory.
        f.c()->applyTemplateChange();
        QCOMPARE(headerOf(f.file()).itemCount, 3);
        // A second data object with no ties to the window reads the file, so its title can come
        // from nowhere but the disk.
        CDataFile readBack(nullptr, nullptr, false);
        {
            QFile file(f.file());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QDataStream in(&file);
            // The stream version has to be set before load() reads from the stream, since it
            // decides how Qt's own types are laid out in the file.
            in.setVersion(QDataStream::Qt_4_6);
            QCOMPARE(readBack.load(in, QString(), QString(), nullptr), CDataFile::kLoadOk);
        }
        QCOMPARE(readBack.doc.fields.at(F::FPrice).title, QStringLiteral("Price paid"));
        QCOMPARE(f.data()->doc.fields.at(F::FPrice).title, QStringLiteral("Price paid"));
        QVERIFY(f.c()->m_entryForm != oldForm);
        QVERIFY(!f.data()->local.modified);
        // "Template updated" is still young: the reading's "done" replaces it.
        QCOMPARE(f.c()->m_statusWidget->m_messages.first().text, QStringLiteral("Loading database...done"));
        QVERIFY(!f.data()->layouts.isEmpty());
    }

    // A template change that cannot be saved stays in memory instead of
    // being replaced by the old file.
    void templateChangeThatCannotBeSaved()
    {
        f.writeAndOpen(2);
        // The file is exchanged for one that is no collection, behind the program's back. The save
        // notices that it can't read what is there and refuses to write over it.
        QFile::remove(f.file());
        {
            QFile other(f.file());
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("my own notes, not a collection");
        }
        f.data()->doc.fields[F::FPrice].title = QStringLiteral("Price paid");
        // The save says why and offers Save As; the answer here is "No".
        CInfoDlgWin::setScriptedAnswers({A(-1)});
        // Were the file read back after the failed save, the changed title would be lost. The
        // checks below therefore look at the collection in memory: the new title and both items
        // are still there.
        f.c()->applyTemplateChange();
        QCOMPARE(F::askedTexts(),
                 QStringList{QStringLiteral(
                     "Error: Can't save DB!\r\nThe collection file on disk can no longer be read:\r\n"
                     "This file is not a collection database!\r\n"
                     "Would you like to save the collection under another name?")});
        QCOMPARE(f.data()->doc.fields.at(F::FPrice).title, QStringLiteral("Price paid"));
        QCOMPARE(f.data()->doc.items.size(), 2);
    }

    // ---- Structure ----

    void structureWithoutDialog()
    {
        // The preview values are put into the collection itself. The test then checks that the
        // command carries them from there to the picture store and to the settings.
        f.writeAndOpen(2, [](CDataFile *data) {
            data->doc.previewImages = 3;
            data->doc.previewQuality = 1;
        });
        // Cleared so that the mark found afterwards is the command's doing.
        f.data()->local.modified = false;
        CEntryDlgWin *oldForm = f.c()->m_entryForm;
        // With true the command skips its dialog and works with what the collection holds. It
        // marks the collection modified and builds a new entry form.
        f.c()->OnChangeStructure(true);
        QVERIFY(f.data()->local.modified);
        // The storage keeps its own copy of the settings next to m_storageSettings, so both are
        // looked at; updating one of them would leave the two apart.
        QCOMPARE(f.c()->m_storage->settings.previewPictures, 3);
        QCOMPARE(f.c()->m_storage->settings.previewQuality, 1);
        QCOMPARE(f.c()->m_storageSettings->previewPictures, 3);
        QVERIFY(f.c()->m_entryForm != oldForm);
        QVERIFY(!f.c()->m_busy);
    }

    void structureDialogCancelled()
    {
        f.writeAndOpen(2);
        f.data()->local.modified = false;
        CEntryDlgWin *oldForm = f.c()->m_entryForm;
        // The handler gets a dialog before it is run and returns true if it dealt with it. For a
        // dialog of another kind it returns false and leaves it alone.
        CUiSeam::setDialogHandler([](QDialog *dialog) {
            CDBStructureDlgWin *window = qobject_cast<CDBStructureDlgWin *>(dialog);
            if (!window)
                return false;
            window->m_content->m_cancelButton->click();
            return true;
        });
        f.c()->OnChangeStructure(false);
        // The handler is static and would outlive this test, so it is taken off as soon as the
        // command has returned.
        CUiSeam::setDialogHandler(nullptr);
        QVERIFY(!f.data()->local.modified);
        // The same form as before shows that Cancel rebuilt nothing, unlike
        // structureWithoutDialog(), where a new form is expected.
        QCOMPARE(f.c()->m_entryForm, oldForm);
        QVERIFY(!f.c()->m_busy);
    }

    void structureChoiceApplied()
    {
        f.writeAndOpen(2);
        // The choice is handed over directly, without the dialog, as if its user had accepted it
        // with result 0.
        CVuzerized::sStructureChoice choice;
        choice.result = 0;
        choice.pictures = f.c()->m_storageSettings->previewPictures;
        // The quality has to differ from the present one for the change to be seen: 3 turns into
        // 1, and other values turn into 3. The number of pictures stays as it is.
        choice.quality = f.c()->m_storageSettings->previewQuality == 3 ? 1 : 3;
        f.c()->applyStructureChoice(choice);
        // The cast is needed because QCOMPARE wants the same type on both sides.
        QCOMPARE(int(f.data()->doc.previewQuality), choice.quality);
        QCOMPARE(f.c()->m_storage->settings.previewQuality, choice.quality);
        QVERIFY(f.data()->local.modified);
        QCOMPARE(f.c()->m_statusWidget->m_messages.first().text, QStringLiteral("Structure changed"));
    }

    // ---- Default values ----

    // Only a real change to the default values marks the collection
    // modified: not a window closed by its button, by Cancel, or saved
    // without an edit.
    void defaultValues_data()
    {
        // "edit" tells whether the title is typed over, "title" is the default title expected
        // afterwards and "modified" the mark expected on the collection.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("button"); // empty: the window's close button
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("modified");
        QTest::newRow("saved") << true << "Ok" << "New default" << true;
        // The edit is made and then dropped by Cancel, so both the default title and the mark must
        // stay as they were.
        QTest::newRow("closed without saving") << true << "Cancel" << "" << false;
        QTest::newRow("window button, no edit") << false << "" << "" << false;
        // "Ok" alone is no change. The mark must follow from comparing the values, not from the
        // button.
        QTest::newRow("saved without an edit") << false << "Ok" << "" << false;
    }
    void defaultValues()
    {
        QFETCH(bool, edit);
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(bool, modified);
        f.writeAndOpen(1);
        QVERIFY(!f.data()->local.modified);
        QString windowTitle;
        CModalDriver driver;
        // This step runs on the open window before the button is pressed. It notes the window
        // title in each row, so an empty title later would mean that the window never came.
        driver.act([&](QWidget *w) {
            windowTitle = w->windowTitle();
            if (!edit)
                return;
            CEntryDlg *form = qobject_cast<CEntryDlgWin *>(w)->m_dlg;
            QLineEdit *title = qobject_cast<QLineEdit *>(form->editorOf(F::FTitle));
            title->setText(QStringLiteral("New default"));
        });
        if (button.isEmpty())
            driver.close();
        else
            driver.click(button);
        // Must come before the trigger below, which doesn't return until the window is closed.
        driver.start(kPkEventCeilingMs);
        f.c()->m_actDefaultValues->trigger();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(driver.done());
        QCOMPARE(windowTitle, QStringLiteral("Default Fields Values"));
        // The default values live in a line of their own, apart from the items, and are read there
        // directly.
        QCOMPARE(*f.data()->doc.defaultLine->values.at(F::FTitle).text(), title);
        QCOMPARE(f.data()->local.modified, modified);
        // The message is expected in the four rows alike, also after Cancel, so it says nothing
        // about a change.
        QCOMPARE(f.c()->m_statusWidget->m_messages.first().text, QStringLiteral("Default values set"));
        QVERIFY(!f.c()->m_busy);
        // The window is an entry form, the same kind that is used for items. The count makes sure
        // that saving the defaults adds no item to the collection.
        QCOMPARE(f.data()->doc.items.size(), 1);
    }

    // "Refresh DB" rebuilds caches and views; only formula results that come
    // out differently mark the collection modified, in the list and in the
    // cards alike.
    void refreshMarksOnlyChangedResults_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<bool>("stale");
        QTest::newRow("list, nothing to change") << false << false;
        QTest::newRow("cards, nothing to change") << true << false;
        QTest::newRow("list, a stale result") << false << true;
    }
    void refreshMarksOnlyChangedResults()
    {
        QFETCH(bool, cards);
        QFETCH(bool, stale);
        // The viewer is a property of the collection, so setting it there makes the collection
        // open in cards. The check that follows confirms it before the refresh is tried.
        f.writeAndOpen(3, [cards](CDataFile *data) {
            if (cards)
                data->doc.properties[QStringLiteral("dataViewer")] = QStringLiteral("Thumb");
        });
        QCOMPARE(f.c()->cardsShown(), cards);
        QVERIFY(!f.data()->local.modified);
        // A price changed without its formula being worked out again.
        if (stale)
            *f.data()->doc.items.at(1)->values[F::FPrice].number() = 10.0;
        f.c()->m_actRefreshDb->trigger();
        QCOMPARE(f.data()->local.modified, stale);
        QCOMPARE(f.data()->doc.items.at(1)->values.at(F::FFormula).formula()->number,
                 stale ? 20.0 : 5.0);
        // The refresh builds the view anew, so the number of rows and the kind of view are checked
        // to be the same as before.
        QCOMPARE(f.table()->rowCount(), 3);
        QCOMPARE(f.c()->cardsShown(), cards);
        // A collection modified before stays modified.
        f.data()->local.modified = true;
        f.c()->m_actRefreshDb->trigger();
        QVERIFY(f.data()->local.modified);
    }

    // ---- Backup Now ----

    // The main window's Backup Now starts its folder chooser in the backup
    // folder of the Preferences, made when it is not there yet; never in the
    // program's working folder.
    void backupNowStartFolder_data()
    {
        QTest::addColumn<bool>("backupFolderMade");
        QTest::newRow("backup folder there") << true;
        QTest::newRow("no backup folder yet") << false;
    }
    void backupNowStartFolder()
    {
        QFETCH(bool, backupFolderMade);
        f.writeAndOpen(1);
        // The path ends in "/" and is expected back from the chooser in just this form.
        const QString backups = f.path(QStringLiteral("backups/"));
        f.c()->m_settings->backupFolder = backups;
        if (backupFolderMade)
            QVERIFY(QDir().mkpath(backups));
        CUiSeam::setScriptedPaths({QStringList()}); // the chooser cancelled
        f.c()->m_actBackupNow->trigger();
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        // One recorded call means that the chooser came up once and that nothing was done after it
        // was cancelled.
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).caption, QStringLiteral("Backup"));
        QCOMPARE(calls.at(0).dir, backups);
        // In the second row the folder did not exist before, so it must have been made by the
        // command, even though the backup was cancelled.
        QVERIFY(QFileInfo(backups).isDir());
    }

    // ---- Layout manager, currency and date ----

    void layoutManagerCancelled()
    {
        f.writeAndOpen(2);
        // Cleared so that a mark at the end could come from the layout manager alone.
        f.data()->local.modified = false;
        CModalDriver driver;
        driver.click(QStringLiteral("Cancel"));
        driver.start();
        f.c()->OnLayoutManager();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QVERIFY(!f.data()->local.modified);
        QVERIFY(!f.c()->m_busy);
    }

    // The two rows differ by the button alone, and nothing is edited in the dialog. "Ok" counts as
    // a change even so: the collection is marked modified and the entry form is built again.
    void currencyDialog_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("changed");
        QTest::newRow("ok") << "Ok" << true;
        QTest::newRow("cancel") << "Cancel" << false;
    }
    void currencyDialog()
    {
        QFETCH(QString, button);
        QFETCH(bool, changed);
        f.writeAndOpen(2);
        f.data()->local.modified = false;
        CEntryDlgWin *oldForm = f.c()->m_entryForm;
        CModalDriver driver;
        driver.click(button);
        driver.start();
        f.c()->OnCurSettings();
        QVERIFY(driver.errors().isEmpty());
        QVERIFY(driver.done());
        QCOMPARE(f.data()->local.modified, changed);
        // The comparison of the pointers is itself the value checked: a new form after "Ok", the
        // same one after Cancel.
        QCOMPARE(f.c()->m_entryForm != oldForm, changed);
        if (changed)
            QCOMPARE(f.c()->m_statusWidget->m_messages.first().text,
                     QStringLiteral("Currency, Date Settings updated..."));
        QVERIFY(!f.c()->m_busy);
    }

    void layoutMenuCarriesTheTemplateMenu()
    {
        f.writeAndOpen(1);
        // The command returns while the menu is still showing, so the test hides it before going
        // on.
        f.c()->OnLayoutSettings();
        QMenu *menu = f.c()->m_itemPreview->m_layoutMenu;
        QVERIFY(menu->actions().contains(f.c()->m_templateMenu->menuAction()));
        menu->hide();
        // Built again on the next opening, not added twice.
        f.c()->OnLayoutSettings();
        // The menu object is kept between openings. If it weren't emptied before it is filled, the
        // template menu would be counted twice here.
        QCOMPARE(menu->actions().count(f.c()->m_templateMenu->menuAction()), 1);
        menu->hide();
    }

    // ---- Attached files ----

    void attachedFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        // The folder is named after the file name up to its first dot: "Veruz.qvd" gives Veruz,
        // and "my.books.qvd" gives my, not my.books.
        QTest::newRow("plain name") << "Veruz.qvd" << "Veruz/custom-files/";
        QTest::newRow("dotted name") << "my.books.qvd" << "my/custom-files/";
    }
    void attachedFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        f.writeAndOpen(1);
        const QString home = f.path(QStringLiteral("F"));
        // Only the home folder is made here. The two folders below it are left to the command,
        // which has to create them before it opens the place.
        QVERIFY(QDir().mkpath(home));
        f.data()->fileName = fileName;
        f.data()->folder = home;
        f.c()->OnShowUserFiles();
        const QString expected = home + QLatin1Char('/') + folder;
        QVERIFY(QFileInfo(expected).isDir());
        // The same folder the picture store uses for the collection.
        QCOMPARE(expected, CCollectionPaths::pictureFolder(home + QLatin1Char('/') + fileName)
                               + QStringLiteral("custom-files/"));
        // The address is built from the local path in the same way, so both sides carry the same
        // escapes.
        QCOMPARE(openedUrls(), QStringList{QString::fromLatin1(QUrl::fromLocalFile(expected).toEncoded())});
    }

    // ---- Web look-ups ----

    void lookUps_data()
    {
        // "key" is the part of the query that carries the search text, and "expected" is that text
        // after decoding. The titles hold double spaces and marks with a meaning in addresses, to
        // see that they survive.
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("eBay words") << int(CLookUpSites::EBayCom) << "Red  Fox " << "978 0261" << "_nkw"
                                    << "book Red Fox 978 0261";
        // Unescaped, "#" would begin a fragment, "&" would end the value and "+" would be read as
        // a space. The empty identifier adds nothing, not even a space at the end.
        QTest::newRow("eBay marks") << int(CLookUpSites::EBayDe) << "A#B & C%D+E=F?" << "" << "_nkw"
                                    << "book A#B & C%D+E=F?";
        QTest::newRow("eBay letters") << int(CLookUpSites::EBayFr) << QString::fromUtf8("Über Straße")
                                      << "id/1"
                                      << "_nkw" << QString::fromUtf8("book Über Straße id/1");
        // Unlike eBay's, this text gets no "book" before it and keeps its spaces. "Red  Fox " ends
        // in one space and another joins the identifier, which makes two before 978.
        QTest::newRow("Amazon words") << int(CLookUpSites::Amazon) << "Red  Fox " << "978 0261"
                                      << "field-keywords" << "Red  Fox  978 0261";
        QTest::newRow("Amazon marks") << int(CLookUpSites::Amazon) << "50% & more #1" << ""
                                      << "field-keywords" << "50% & more #1";
        QTest::newRow("Delcampe marks") << int(CLookUpSites::Delcampe) << "a&b=c" << "x#y" << "searchString"
                                        << "a&b=c x#y";
    }
    void lookUps()
    {
        QFETCH(int, site);
        QFETCH(QString, title);
        QFETCH(QString, id);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        f.writeAndOpen(2, [&](CDataFile *data) {
            *data->doc.items.at(0)->values[F::FTitle].text() = title;
            *data->doc.items.at(0)->values[F::FId].text() = id;
        });
        configureLookUps();
        // The table's order depends on its sorting, and the titles differ from row to row of the
        // data. With two items, the prepared item 0 is in row 0 or else in row 1.
        f.selectRows({f.c()->rowItemPosition(0) == 0 ? 0 : 1});
        switch (site) {
        case CLookUpSites::EBayCom: f.c()->OnLookEBayCom(); break;
        case CLookUpSites::EBayDe: f.c()->OnLookEBayDe(); break;
        case CLookUpSites::EBayFr: f.c()->OnLookEBayFr(); break;
        case CLookUpSites::Amazon: f.c()->OnLookAmazon(); break;
        case CLookUpSites::Delcampe: f.c()->OnLookDelcampe(); break;
        }
        const QStringList urls = openedUrls();
        QCOMPARE(urls.size(), 1);
        const QJsonArray parsed = parsedByPython(urls);
        // Checked before the element is used; an empty result means that Python didn't run or
        // failed.
        QVERIFY2(parsed.size() == 1, "python3 did not parse the address");
        const QJsonObject url = parsed.at(0).toObject();
        QCOMPARE(url.value("scheme").toString(), QStringLiteral("http"));
        QCOMPARE(url.value("host").toString(), QStringLiteral("127.0.0.1:9"));
        // An empty fragment proves that a "#" of the title stayed inside the query.
        QCOMPARE(url.value("fragment").toString(), QString());
        const QJsonObject query = url.value("query").toObject();
        QCOMPARE(only(query, key), expected);
        if (CLookUpSites::isEBay(site)) {
            QCOMPARE(url.value("path").toString(), QStringLiteral("/site%1/sch/i.html").arg(site));
            // QJsonObject returns its keys sorted, so the list can be compared in a fixed order.
            // It also shows that no further key slipped in through an unescaped "&".
            QCOMPARE(query.keys(), QStringList({"_nkw", "_sacat", "_trksid"}));
            QCOMPARE(only(query, "_sacat"), QStringLiteral("See-All-Categories"));
            // The digits of this value aren't fixed, so its form is checked instead:
            // "p12.c0.m34.l567" would fit, while five digits after the "p" would not.
            QVERIFY(QRegularExpression(QStringLiteral("^p\\d{1,4}\\.c0\\.m\\d{1,3}\\.l\\d{1,4}$"))
                        .match(only(query, "_trksid")).hasMatch());
        } else if (site == CLookUpSites::Amazon) {
            QCOMPARE(url.value("path").toString(), QStringLiteral("/site6/s/ref=nb_sb_noss"));
            QCOMPARE(query.keys(), QStringList({"field-keywords", "url"}));
            QCOMPARE(only(query, "url"), QStringLiteral("search-alias=stripbooks"));
        } else {
            QCOMPARE(url.value("path").toString(), QStringLiteral("/site7/items"));
            QCOMPARE(query.keys(), QStringList({"searchString"}));
        }
    }

    void lookUpWithoutIdField()
    {
        // The look-up finds its fields by their ID, not by their place. With the ID changed to
        // "code", the value 999 is no longer an identifier and must not appear in either search.
        f.writeAndOpen(1, [](CDataFile *data) {
            data->doc.fields[F::FId].fieldId = QStringLiteral("code");
            *data->doc.items.at(0)->values[F::FId].text() = QStringLiteral("999");
        });
        configureLookUps();
        f.selectRows({0});
        f.c()->OnLookEBayIt();
        f.c()->OnLookDelcampe();
        const QJsonArray parsed = parsedByPython(openedUrls());
        // The two commands each opened one page. Their order is kept, so the first is eBay's, with
        // "book" in front, and the second Delcampe's, without it.
        QCOMPARE(parsed.size(), 2);
        QCOMPARE(only(parsed.at(0).toObject().value("query").toObject(), "_nkw"),
                 QStringLiteral("book Item 01"));
        QCOMPARE(only(parsed.at(1).toObject().value("query").toObject(), "searchString"),
                 QStringLiteral("Item 01"));
    }

    void lookUpLimits()
    {
        // Twelve items are two more than one command looks up, so the rows with index 10 and 11
        // are named in the box.
        f.writeAndOpen(12);
        configureLookUps();
        f.table()->selectAll();
        CInfoDlgWin::setScriptedAnswers({A(0), A(0), A(0)});
        f.c()->OnLookAmazon();
        QCOMPARE(openedUrls().size(), 10);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Web search: At most 10 items are looked up at a time.\r\n"
                                                             "These chosen items were not looked up:\r\n")
                                              + titleOfRow(10) + QStringLiteral("\r\n") + titleOfRow(11)});

        // A row whose item is unknown ends the walk there; the rows from it
        // on are named.
        CUiSeam::clear();
        CUiSeam::setScriptedPaths({});
        // Setting new answers also starts a new list of asked boxes, as the comparison below
        // expects the one box of this second part.
        CInfoDlgWin::setScriptedAnswers({A(0)});
        f.selectRows({0, 1, 2});
        const QString third = titleOfRow(2);
        // The row finds its item by lineNo. With that number changed, row 1 leads to no item: row
        // 0 has been opened by then, row 1 is named by its number counted from 1, thus "row 2",
        // and the row after it still by its title.
        f.data()->doc.items.at(f.c()->rowItemPosition(1))->lineNo = 987654;
        f.c()->OnLookEBayEs();
        QCOMPARE(openedUrls().size(), 1);
        QCOMPARE(F::askedTexts(),
                 QStringList{QStringLiteral("Web search: An item of the list is no longer in the collection.\r\n"
                                            "These chosen items were not looked up:\r\nrow 2\r\n")
                             + third});
        CInfoDlgWin::setScriptedAnswers({});

        // No chosen row: nothing.
        CUiSeam::clear();
        CUiSeam::setScriptedPaths({});
        // The command is called directly with nothing selected; it must neither open a page nor
        // bring up a box.
        f.table()->clearSelection();
        f.c()->OnLookEBayCoUk();
        QVERIFY(openedUrls().isEmpty());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    // "Find on Amazon" and "Find on eBay" with fifteen items chosen look up
    // ten (at most ten a command) and name the five left, whether the
    // browser took the ten pages or failed on them: one box, the failed
    // addresses first, then the items not looked up.
    void lookUpTellsTheItemsLeft_data()
    {
        // Status 0 stands for a browser that took the page, 3 for none found and 4 for one that
        // failed, as the texts chosen further down show.
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("status"); // the launcher's
        QTest::newRow("Amazon, the browser takes them") << int(CLookUpSites::Amazon) << 0;
        QTest::newRow("eBay, the browser takes them") << int(CLookUpSites::EBayCom) << 0;
        QTest::newRow("Amazon, the browser failed (4)") << int(CLookUpSites::Amazon) << 4;
        QTest::newRow("eBay, no browser (3)") << int(CLookUpSites::EBayCom) << 3;
    }
    void lookUpTellsTheItemsLeft()
    {
        QFETCH(int, site);
        QFETCH(int, status);
        f.writeAndOpen(15, [](CDataFile *data) {
            // A title that must stay whole, and one that is cut.
            *data->doc.items.at(11)->values[F::FTitle].text() = QStringLiteral("Red, Fox & \"Co\"");
            *data->doc.items.at(12)->values[F::FTitle].text() = QString(80, QLatin1Char('w'));
        });
        configureLookUps();
        // Has to be in place before the command runs, because the command starts its launchers at
        // once.
        CFakeLauncher launcher(status);
        QVERIFY(launcher.isReady());
        // One box is expected, but two answers are ready. A box too many would then turn up in the
        // comparison at the end.
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        f.table()->selectAll();
        QAction *command = site == CLookUpSites::Amazon ? f.c()->m_actFindAmazon : f.c()->m_actEbayCom;
        QVERIFY(command->isEnabled());
        command->trigger();
        // Each address goes to a launcher, a child program judged by its end.
        PK_TRY_WORK_VERIFY(qApp->findChildren<CUrlLauncher *>().isEmpty());
        // The box is told after the launchers have ended, so their objects must be gone first and
        // the box is waited for on its own.
        PK_TRY_VERIFY(!CInfoDlgWin::askedBoxes().isEmpty());
        const QStringList opened = openedUrls();
        // The number is checked on both sides: ten addresses handed to the seam and ten received
        // by the launcher.
        QCOMPARE(opened.size(), 10);
        QCOMPARE(launcher.arguments().size(), 10);

        QStringList left;
        // Rows 10 to 14 are the five past the limit. Where the long title of 80 letters is among
        // them, titleOfRow() cuts it just as the box does.
        for (int row = 10; row < 15; ++row)
            left << titleOfRow(row);
        QString told = QStringLiteral("At most 10 items are looked up at a time.\r\n"
                                      "These chosen items were not looked up:\r\n")
                       + left.join(QStringLiteral("\r\n"));
        // A failure puts its own part in front, with the addresses in readable form, and leaves
        // the part about the remaining items as it is, after an empty line.
        if (status != 0) {
            QStringList shown;
            for (const QString &address : opened)
                shown << QUrl(address).toString(QUrl::PrettyDecoded);
            told = (status == 3 ? QStringLiteral("No web browser was found.")
                                : QStringLiteral("A web browser was found, but it failed."))
                   + QStringLiteral("\r\nThe addresses are:\r\n") + shown.join(QStringLiteral("\r\n"))
                   + QStringLiteral("\r\n\r\n") + told;
        }
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Web search: ") + told});
    }

    // The same box as the user sees it: the real box, its text drawn, with
    // the failed addresses and the items left.
    void lookUpBoxIsShown()
    {
        f.writeAndOpen(15);
        configureLookUps();
        CFakeLauncher launcher(4);
        QVERIFY(launcher.isReady());
        // Without scripted answers the box is really shown instead of just being recorded, which
        // the picture needs.
        CInfoDlgWin::clearScript();
        f.table()->selectAll();
        sInfoBoxShot box;
        CModalDriver driver;
        // The box follows the launchers' runs: long work.
        pkShootNextInfoBox(driver, &box, QStringLiteral("Web search"), QStringLiteral("lookup-items-left.png"),
                           pkWorkCeilingMs());
        f.c()->m_actFindAmazon->trigger();
        PK_TRY_WORK_VERIFY(driver.done());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
        QVERIFY(box.drawn);
        QVERIFY2(box.text.startsWith(QStringLiteral("A web browser was found, but it failed.")), qPrintable(box.text));
        // The text is checked at its beginning and its end. The addresses in between are compared
        // in full by lookUpTellsTheItemsLeft().
        QVERIFY2(box.text.endsWith(QStringLiteral("These chosen items were not looked up:\r\n")
                                   + QStringList({titleOfRow(10), titleOfRow(11), titleOfRow(12), titleOfRow(13),
                                                  titleOfRow(14)})
                                         .join(QStringLiteral("\r\n"))),
                 qPrintable(box.text));
    }

    // A collection without a title field looks nothing up, and says why
    // and which items.
    void lookUpWithoutTitleField()
    {
        // The field keeps its place and its texts and loses just the ID "title". Nothing can be
        // searched for, yet the box can still name the items by the text in that place.
        f.writeAndOpen(2, [](CDataFile *data) { data->doc.fields[F::FTitle].fieldId = QStringLiteral("name"); });
        configureLookUps();
        CInfoDlgWin::setScriptedAnswers({A(0)});
        f.selectRows({0, 1});
        f.c()->m_actFindAmazon->trigger();
        QVERIFY(openedUrls().isEmpty());
        QCOMPARE(F::askedTexts(),
                 QStringList{QStringLiteral("Web search: The collection has no field with the ID \"title\" to look "
                                            "items up by.\r\nThese chosen items were not looked up:\r\n")
                             + titleOfRow(0) + QStringLiteral("\r\n") + titleOfRow(1)});
    }

    // Items with neither a title nor an identifier have nothing to search
    // for: "Find on Amazon" and "Find on eBay" open no page for them (no
    // search for nothing, nor for "book" alone) and name them in the box,
    // by their row; the items around them are looked up, and a blank title
    // with an identifier is searched for by the identifier.
    void lookUpNothingToSearch_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("key");
        QTest::newRow("Amazon") << int(CLookUpSites::Amazon) << "field-keywords";
        QTest::newRow("eBay") << int(CLookUpSites::EBayCom) << "_nkw";
    }
    void lookUpNothingToSearch()
    {
        QFETCH(int, site);
        QFETCH(QString, key);
        f.writeAndOpen(4, [](CDataFile *data) {
            // The four items cover the cases: a title alone, nothing at all, a blank title with an
            // identifier, and blanks in both, which count as nothing. Two pages and two named rows
            // are expected.
            const auto set = [data](int item, const QString &title, const QString &id) {
                *data->doc.items.at(item)->values[F::FTitle].text() = title;
                *data->doc.items.at(item)->values[F::FId].text() = id;
            };
            set(0, QStringLiteral("Red Fox"), QString(""));
            set(1, QString(""), QString(""));
            set(2, QStringLiteral("   "), QStringLiteral("978 0261"));
            set(3, QStringLiteral("  "), QStringLiteral(" "));
        });
        configureLookUps();
        CInfoDlgWin::setScriptedAnswers({A(0)});
        f.table()->selectAll();
        QAction *command = site == CLookUpSites::Amazon ? f.c()->m_actFindAmazon : f.c()->m_actEbayCom;
        command->trigger();

        const QJsonArray parsed = parsedByPython(openedUrls());
        QStringList searched;
        // Amazon's text keeps the spaces of the blank title before "978 0261", so it is simplified
        // to compare both sites with one list.
        for (const QJsonValue &url : parsed)
            searched << only(url.toObject().value("query").toObject(), key).simplified();
        // The pages come in the table's order, which is not what is tested here. Sorted, digits
        // come before letters, so "978 0261" stands before "Red Fox".
        searched.sort();
        const QString book = site == CLookUpSites::Amazon ? QString() : QStringLiteral("book ");
        QCOMPARE(searched, QStringList({book + "978 0261", book + "Red Fox"}));

        QStringList nothing;
        // The box lists the rows from top to bottom and counts them from 1, so the expected names
        // are gathered by walking the table and not the items.
        for (int row = 0; row < f.table()->rowCount(); ++row) {
            const int position = f.c()->rowItemPosition(row);
            if (position == 1 || position == 3)
                nothing << QStringLiteral("row %1").arg(row + 1);
        }
        QCOMPARE(F::askedTexts(),
                 QStringList{QStringLiteral("Web search: These chosen items have no title or identifier to search "
                                            "for:\r\n")
                             + nothing.join(QStringLiteral("\r\n"))});
    }

    // Nothing to search for and items past the limit: one box, both groups.
    void lookUpNothingToSearchBeyondTheLimit()
    {
        // Of twelve items one is emptied. Eleven could be searched for, ten of them are, and one
        // is left over.
        f.writeAndOpen(12, [](CDataFile *data) {
            *data->doc.items.at(0)->values[F::FTitle].text() = QString("");
            *data->doc.items.at(0)->values[F::FId].text() = QString("");
        });
        configureLookUps();
        CInfoDlgWin::setScriptedAnswers({A(0)});
        f.table()->selectAll();
        f.c()->m_actFindAmazon->trigger();
        QCOMPARE(openedUrls().size(), 10);
        // The walk in the table's order: the empty item named where it
        // comes, the rows after the tenth page left.
        QStringList empty;
        QStringList left;
        int pages = 0;
        // Goes through the rows as the command does. An empty item takes no page from the limit:
        // if it stands in row 0, rows 1 to 10 are opened and row 11 is left. The limit is asked
        // first, so an empty item behind it would count as left.
        for (int row = 0; row < f.table()->rowCount(); ++row) {
            const bool nothing = f.c()->rowItemPosition(row) == 0;
            const QString name = nothing ? QStringLiteral("row %1").arg(row + 1) : titleOfRow(row);
            if (pages >= 10)
                left << name;
            else if (nothing)
                empty << name;
            else
                ++pages;
        }
        // The item without a title sorts before the limit.
        QCOMPARE(empty.size(), 1);
        QCOMPARE(left.size(), 1);
        QCOMPARE(F::askedTexts(),
                 QStringList{QStringLiteral("Web search: These chosen items have no title or identifier to search "
                                            "for:\r\n")
                             + empty.first()
                             + QStringLiteral("\r\n\r\nAt most 10 items are looked up at a time.\r\n"
                                              "These chosen items were not looked up:\r\n")
                             + left.first()});
    }

    void lookUpNotConfigured()
    {
        // configureLookUps() is left out on purpose, so the site has no address. The command must
        // say so instead of opening a page.
        f.writeAndOpen(2);
        f.selectRows({0});
        CInfoDlgWin::setScriptedAnswers({A(0)});
        f.c()->OnLookEBayCom();
        QVERIFY(openedUrls().isEmpty());
        QCOMPARE(F::askedTexts(),
                 QStringList{QStringLiteral("Web search: This web search is not configured.\r\n"
                                            "Set its address in Preferences, under Web services.")});
        // Stored addresses lose their trailing "/".
        CLookUpSites::setAddress(f.c()->m_settings, CLookUpSites::Delcampe, QStringLiteral(" http://h/ "));
        QCOMPARE(f.c()->lookUpPrefix(CLookUpSites::Delcampe), QStringLiteral("http://h/items?searchString="));
        CLookUpSites::setAddress(f.c()->m_settings, CLookUpSites::Delcampe, QString());
        // Without an address the prefix is empty too, not the bare rest of the path.
        QCOMPARE(f.c()->lookUpPrefix(CLookUpSites::Delcampe), QString());
    }

    void lookUpsWithoutBrowser_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("told"); // the box's first line
        const QString none = QStringLiteral("No web browser was found.");
        const QString failed = QStringLiteral("A web browser was found, but it failed.");
        QTest::newRow("Amazon, no browser (3)") << int(CLookUpSites::Amazon) << 3 << none;
        QTest::newRow("Amazon, the browser failed (4)") << int(CLookUpSites::Amazon) << 4 << failed;
        QTest::newRow("eBay, no browser (3)") << int(CLookUpSites::EBayCom) << 3 << none;
        QTest::newRow("eBay, the browser failed (4)") << int(CLookUpSites::EBayDe) << 4 << failed;
    }
    // "Find on Amazon" and "Find on eBay" from the item menu with six items
    // chosen, handed to a launcher that finds no browser or whose browser
    // fails: one box, naming each item's page in the order handed on.
    void lookUpsWithoutBrowser()
    {
        QFETCH(int, site);
        QFETCH(int, status);
        QFETCH(QString, told);
        // Six items are below the limit of ten, so the box has no part about items left over.
        f.writeAndOpen(6);
        configureLookUps();
        CFakeLauncher launcher(status);
        QVERIFY(launcher.isReady());
        CInfoDlgWin::setScriptedAnswers({A(0), A(0)});
        f.table()->selectAll();
        QAction *command = site == CLookUpSites::Amazon    ? f.c()->m_actFindAmazon
                           : site == CLookUpSites::EBayCom ? f.c()->m_actEbayCom
                                                           : f.c()->m_actEbayDe;
        QVERIFY(command->isEnabled());
        command->trigger();
        PK_TRY_WORK_VERIFY(qApp->findChildren<CUrlLauncher *>().isEmpty());
        const QStringList opened = openedUrls();
        QCOMPARE(opened.size(), 6);
        QStringList handed = launcher.arguments();
        // The launchers are separate processes that may end in a different order from the one they
        // were started in. Sorted copies show that each address arrived; the order in the box is
        // checked with the unsorted list.
        handed.sort();
        QStringList sorted = opened;
        sorted.sort();
        QCOMPARE(handed, sorted);
        QStringList shown;
        for (const QString &address : opened)
            shown << QUrl(address).toString(QUrl::PrettyDecoded);
        // removeDuplicates() returns how many entries it took out. None means that the six items
        // led to six different pages.
        QCOMPARE(shown.removeDuplicates(), 0);
        QCOMPARE(F::askedTexts(), QStringList{QStringLiteral("Web search: ") + told
                                              + QStringLiteral("\r\nThe addresses are:\r\n")
                                              + shown.join(QStringLiteral("\r\n"))});
    }

    void bookUpdaterWithoutChange()
    {
        f.writeAndOpen(2);
        f.data()->local.modified = false;
        f.selectRows({0, 1});
        // The updater closed without a run: nothing to refresh, nothing changed.
        int rows = -1;
        // The rows are counted before the window is closed, while its table still exists. They
        // must match the two items chosen.
        CUiSeam::setDialogHandler([&rows](QDialog *dialog) {
            auto *window = qobject_cast<CBookUpdateDlgWin *>(dialog);
            if (!window)
                return false;
            rows = window->m_dlg->m_table->rowCount();
            window->m_dlg->m_btnClose->click();
            return true;
        });
        f.c()->OnBookUpdater();
        CUiSeam::setDialogHandler(nullptr);
        QCOMPARE(rows, 2);
        QVERIFY(!f.c()->m_busy);
        QVERIFY(!f.data()->local.modified);
    }

    // ---- The modified mark ----

    void modifiedMarkInTheTitle()
    {
        f.writeAndOpen(3);
        f.data()->local.modified = false;
        // The mark in the title is brought up to date when the window is painted. grab() forces a
        // painting, so the title can be read without waiting for one.
        f.c()->grab();
        const QString clean = f.window->windowTitle();
        QVERIFY(clean.endsWith(QStringLiteral(" - Veruz")));
        // With this property the deletion goes through without its question, so no answer has to
        // be scripted.
        f.data()->doc.properties[QStringLiteral("askDeleteItemDB")] = QStringLiteral("skip_ask");
        f.selectRows({1});
        f.c()->OnDelItem();
        f.c()->grab();
        QCOMPARE(f.window->windowTitle(), clean + QLatin1Char('*'));
        QVERIFY(f.c()->OnSaveDoc());
        f.c()->grab();
        // Comparing with the title noted at the start shows that saving took the star away and
        // changed nothing else.
        QCOMPARE(f.window->windowTitle(), clean);
    }

    void theOpenNamesTheCollectionInTheTitle()
    {
        // The open sets the title itself: a hidden window, which paints
        // nothing, shows the collection just opened too.
        f.writeAndOpen(3);
        // "Zweite" goes into the file, then the title in memory is set to "Veruz". After the open,
        // "Zweite" can therefore have come from the file alone.
        f.data()->doc.title = QStringLiteral("Zweite");
        QVERIFY(f.c()->OnSaveDoc());
        // Hidden before the open, so that no painting can set the title in its place.
        f.window->hide();
        f.data()->doc.title = QStringLiteral("Veruz");
        f.open();
        QCOMPARE(f.data()->doc.title, QStringLiteral("Zweite"));
        QVERIFY2(f.window->windowTitle().endsWith(QStringLiteral(" - Zweite")), qPrintable(f.window->windowTitle()));
    }
};

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included below
// it. Without that the program would not link.
PK_TEST_MAIN(TestCollectionCommands)
#include "tst_collectioncommands.moc"
