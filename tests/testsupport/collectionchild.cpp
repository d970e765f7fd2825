/*
 * Starts the test's own executable a second time as another running program and drives it with
 * lines of text. On the test's side, start hands over the collection, the mark and the data folder
 * in environment variables; waitReady, send and nextLine then talk to the child until finish or
 * kill ends it. On the child's side, runIfChild finds the collection's variable set, opens the
 * collection in a real window and works through commands from stdin, with its answers on stdout.
 * The free functions at the end take any window: they give the question texts a test expects and
 * compare the pane's pictures with the files on disk.
 */
#include "collectionchild.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "collection/collectionlock.h"
#include "itempane/itempreview.h"
#include "itempane/previewview.h"
#include "collectionfiles.h"
#include "collection/storage.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/pk.h"
#include "mainwindow/statuswidget.h"
#include "mainwindow/vuzerized.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "platform/runhost.h"
#include "seams/uiseam.h"
#include "testenv.h"

namespace {
// start fills this variable and runIfChild reads it; a value that is not empty is what turns a
// process into a child.
const char kFileVariable[] = "PK_TEST_CHILD_COLLECTION";
const char kMarkVariable[] = "PK_TEST_CHILD_MARK";
const char kDataVariable[] = "PK_TEST_CHILD_DATA";
// start does not set this one: when the test has it in its own environment, it comes along with
// systemEnvironment().
const char kStartVariable[] = "PK_TEST_CHILD_START";

// Flushes after each line, because stdout into a pipe is buffered in blocks: without it the test
// would wait in nextLine for a line that still sits in the child's buffer.
void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// The save's thread stands still once the new file is in place, before the
// folder sync and the clean-up, until the child is killed.
void stopAfterRename(int step)
{
    // The other steps return at once, so the save runs as usual up to this one.
    if (step != 2)
        return;
    // Said before the sleep, so a test that reads this line knows the new file is in place and may
    // kill the child now.
    say("stopped");
    for (;;)
        QThread::sleep(60);
}

// Blocks until the test sends a line. End of input gives an empty array, which ends the command
// loop just as a blank line does.
QByteArray hear()
{
    // A command with its newline has to fit in 255 characters: fgets hands out a longer line in
    // pieces, and each piece would count as a command.
    char buffer[256];
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return QByteArray();
    return QByteArray(buffer).trimmed();
}
} // namespace

// Ends a child that a failed test left running, and waits for it, since QProcess warns when it is
// destroyed with its process still alive.
CCollectionChild::~CCollectionChild()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kPkEventCeilingMs);
    }
}

namespace {
// Starts a program in a process-id namespace of its own, with /proc of
// that namespace; it is killed when the starter goes.
const char kUnshare[] = "unshare";
// unshare puts only its children into the new namespace, hence --fork. --kill-child matters to
// kill(): m_process is then unshare itself, and without the option the program below it would
// outlive the signal.
QStringList ownPidSpaceArguments()
{
    return {QStringLiteral("--pid"), QStringLiteral("--fork"), QStringLiteral("--mount-proc"),
            QStringLiteral("--kill-child")};
}
} // namespace

// Runs "true" in a new namespace and looks at how it ended, so a missing unshare, a refused right
// and a timeout all give false.
bool CCollectionChild::canUseOwnPidSpace()
{
    QProcess probe;
    probe.start(QString::fromLatin1(kUnshare), ownPidSpaceArguments() << QStringLiteral("true"));
    return probe.waitForFinished(pkWorkCeilingMs()) && probe.exitStatus() == QProcess::NormalExit
           && probe.exitCode() == 0;
}

// True only says that the process has started; whether the collection opened is what waitReady
// tells.
bool CCollectionChild::start(const QString &collection, const QString &mark,
                             const QString &scratch, const QString &dataHome, bool ownPidSpace)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With an empty collection the new process would not know itself as a child and would run the
    // test cases.
    env.insert(QString::fromLatin1(kFileVariable), collection);
    env.insert(QString::fromLatin1(kMarkVariable), mark);
    // A second program of the same user: its per-user data folder (with
    // the records of its run) is this one's.
    env.insert(QString::fromLatin1(kDataVariable),
               dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                  : dataHome);
    // The child's temporary home goes with the test's folder, even when
    // the child is stopped dead.
    env.insert(QStringLiteral("TMPDIR"), scratch);
    // Another account's program makes a runtime folder of its own, and runs
    // from where that account reaches it.
    if (m_process.hasAccount()) {
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env = COtherAccount::reachable(env);
    }
    m_process.setProcessEnvironment(env);
    // The child's warnings go straight to the test's own stderr, apart from the answers on stdout
    // that nextLine reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Neither way passes the test program any arguments: what it has to do travels in the
    // environment alone.
    if (ownPidSpace)
        m_process.start(QString::fromLatin1(kUnshare), ownPidSpaceArguments() << m_process.testProgram());
    else
        m_process.startTestProgram(QStringList());
    return m_process.waitForStarted(kPkEventCeilingMs);
}

// Gives the line without its newline, or an empty array when the child ended or the wait ran out.
QByteArray CCollectionChild::nextLine()
{
    // A read may bring only part of a line, so the wait repeats until a whole one is there.
    while (!m_process.canReadLine()) {
        // Each line follows the child's work (an open, a save): long work.
        if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(pkWorkCeilingMs())) {
            // The last output can arrive together with the child's end; a whole line among it is
            // still handed out.
            if (m_process.canReadLine())
                break;
            return QByteArray();
        }
    }
    return m_process.readLine().trimmed();
}

bool CCollectionChild::waitReady()
{
    const QByteArray line = nextLine();
    // The child's "cannot open" and "cannot add a picture" end up here.
    if (!line.startsWith("ready"))
        return false;
    // Skips "ready" and the space: "ready a.jpg" gives "a.jpg". Without a mark the line is trimmed
    // to "ready" and the name is empty.
    m_picture = QString::fromUtf8(line.mid(6));
    return true;
}

// Does not wait for an answer; the test fetches it with nextLine, one for each command, or later
// answers are taken for earlier ones.
void CCollectionChild::send(const QByteArray &command)
{
    m_process.write(command + '\n');
    // Pushes the bytes out now, since QProcess otherwise writes them only when an event loop runs.
    m_process.waitForBytesWritten(kPkEventCeilingMs);
}

bool CCollectionChild::finish()
{
    // The closed channel is end of input for the child's hear(), so no "quit" has to be sent. A
    // crash, an exit code such as 3 or a timeout makes the result false.
    m_process.closeWriteChannel();
    // Its end closes the collection and, in the sanitizer build, checks
    // every allocation: long work.
    return m_process.waitForFinished(pkWorkCeilingMs()) && m_process.exitStatus() == QProcess::NormalExit
           && m_process.exitCode() == 0;
}

void CCollectionChild::kill()
{
    m_process.kill();
    m_process.waitForFinished(kPkEventCeilingMs);
}

// In a normal test run this returns false and leaves exitCode alone. Otherwise exitCode is 0, 3
// when the collection did not open, or 4 when the picture could not be added. It needs the
// QApplication, because it makes a real window.
bool CCollectionChild::runIfChild(int *exitCode)
{
    const QString path = qEnvironmentVariable(kFileVariable);
    if (path.isEmpty())
        return false;
    const QString mark = qEnvironmentVariable(kMarkVariable);
    // Has to come before the window is made, so that its lookups of the per-user data folder
    // already find the passed one.
    qputenv("XDG_DATA_HOME", qgetenv(kDataVariable));
    if (qEnvironmentVariableIsSet(kStartVariable))
        CRunHost::setOwnStartSeam(qgetenv(kStartVariable).toULongLong());
    *exitCode = 0;
    // Answer 0 is Yes and -1 is No, as in the save commands below.
    CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
    // No user is there to close a dialog, so a handler stands in for one.
    CUiSeam::setDialogHandler([](QDialog *) { return true; });
    std::unique_ptr<PK> window(new PK);
    CVuzerized *c = window->m_controller;
    // Stopped so that the start-up step cannot run in between the commands.
    if (c->m_startupTimer)
        c->m_startupTimer->stop();
    c->m_statusWidget->m_timer->stop();
    const QFileInfo info(path);
    // OnOpenDoc takes no path: the file to open is handed over in these two members.
    c->m_dataFile->fileName = info.fileName();
    c->m_dataFile->folder = info.absolutePath();
    c->OnOpenDoc(true);
    if (c->m_loadedFileName != info.fileName() || c->m_dataFile->isDocEmpty()) {
        say("cannot open");
        *exitCode = 3;
        return true;
    }
    QString picture;
    if (!mark.isEmpty()) {
        auto &items = c->m_doc->items;
        // With the mark "A" the titles become "A 0", "A 1" and so on, which shows both whose
        // change a file holds and which item it is. Field 0 has to hold text in every item.
        for (int i = 0; i < items.size(); ++i)
            *items[i]->values[0].text() = mark + QLatin1Char(' ') + QString::number(i);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const idNameImg added = c->m_storage->addImage(&image, mark);
        // value(0) gives null for a collection without items, where items[0] would be out of
        // range.
        if (added.id < 0 || !items.value(0) || !items[0]->values[1].imageList()) {
            say("cannot add a picture");
            *exitCode = 4;
            return true;
        }
        items[0]->values[1].imageList()->images.append(added);
        picture = QFileInfo(CStorage::picturePathIn(c->m_storage->settings.imageFolder, added.id))
                      .fileName();
        // The edits above go straight into the items, so the changed mark is set by hand.
        c->m_localRes->modified = true;
    }
    say("ready " + picture.toUtf8());
    // What "parts" reserves: held open until the child ends, and left there
    // then, as a stop leaves them.
    std::vector<std::unique_ptr<QFile>> held;
    // A command that matches no branch gets no answer, and a nextLine after it would wait until
    // its ceiling.
    for (QByteArray command = hear(); !command.isEmpty() && command != "quit"; command = hear()) {
        if (command == "save" || command == "save no") {
            // Every question of this save gets the same answer.
            CInfoDlgWin::setScriptedAnswers(
                QList<CInfoDlgWin::sAnswer>() << CInfoDlgWin::sAnswer(command == "save" ? 0 : -1)
                                              << CInfoDlgWin::sAnswer(command == "save" ? 0 : -1)
                                              << CInfoDlgWin::sAnswer(command == "save" ? 0 : -1));
            const bool saved = c->saveDocument(false);
            say(saved ? "saved" : c->m_saveCanceled ? "canceled" : "failed");
        } else if (command == "autosave") {
            // Marked as changed first, so the round has something to save; the flag being cleared
            // afterwards is taken as the proof that it did.
            c->m_localRes->modified = true;
            c->OnAutoSave();
            say(c->m_localRes->modified ? "not saved" : "saved");
        } else if (command.startsWith("drop ")) {
            const int item = command.mid(5).toInt();
            auto &items = c->m_doc->items;
            // An item out of range or without a picture list is left as it is; the answer is
            // "dropped" all the same.
            if (item >= 0 && item < items.size() && items[item]->values[1].imageList())
                items[item]->values[1].imageList()->images.clear();
            c->m_localRes->modified = true;
            say("dropped");
        } else if (command == "asked") {
            QStringList lines;
            // Keeps the text up to the first line break, so that the whole answer stays one line.
            for (const CInfoDlgWin::sAsked &box : CInfoDlgWin::askedBoxes())
                lines << box.text.section(QStringLiteral("\r\n"), 0, 0);
            say("asked " + lines.join(QStringLiteral(" | ")).toUtf8());
        } else if (command.startsWith("cover ")) {
            // A picture no other has: its colour counts up.
            static int covers = 0;
            ++covers;
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(QColor::fromRgb(QRandomGenerator::global()->generate() | 0xff000000u));
            // The counter goes into the first pixel, low byte as red and next byte as green: cover
            // 258 gives red 2 and green 1. So the images differ even when the random fill repeats.
            image.setPixel(0, 0, qRgb(covers & 0xff, (covers >> 8) & 0xff, 7));
            const int item = command.mid(6).toInt();
            auto &items = c->m_doc->items;
            const idNameImg added = c->m_storage->addImage(&image, QStringLiteral("cover"));
            if (added.id < 0 || item < 0 || item >= items.size() || !items[item]->values[1].imageList()) {
                say("cannot cover");
                continue;
            }
            // Assigning a new list drops the names of the item's earlier pictures; their files are
            // not touched here.
            items[item]->values[1].imageList()->images = {added};
            c->m_localRes->modified = true;
            say("covered "
                + QFileInfo(CStorage::picturePathIn(c->m_storage->settings.imageFolder, added.id))
                      .fileName()
                      .toUtf8());
        } else if (command == "reopen") {
            CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
            c->m_dataFile->fileName = info.fileName();
            c->m_dataFile->folder = info.absolutePath();
            c->OnOpenDoc(true);
            say(c->m_loadedFileName == info.fileName() && !c->m_dataFile->isDocEmpty() ? "reopened"
                                                                                      : "cannot open");
        } else if (command == "check") {
            const QString folder = c->m_storage->settings.imageFolder;
            // For two items whose second picture file is gone the answer is "shows 0:a.jpg 1:b.jpg
            // missing:b.jpg". The missing names are gathered apart, so they follow all the shown
            // ones.
            QByteArray shows = "shows";
            QByteArray missing;
            const auto &items = c->m_doc->items;
            for (int i = 0; i < items.size(); ++i) {
                const SDTImageList *list = items[i]->values[1].imageList();
                for (const idNameImg &p : list ? list->images : QList<idNameImg>()) {
                    const QString path = CStorage::picturePathIn(folder, p.id);
                    const QByteArray name = QFileInfo(path).fileName().toUtf8();
                    shows += ' ' + QByteArray::number(i) + ':' + name;
                    if (!QFileInfo::exists(path))
                        missing += " missing:" + name;
                }
            }
            say(shows + missing);
        } else if (command == "token") {
            say("token " + CPartFile::runToken().toUtf8());
        } else if (command == "pane") {
            const QStringList faults = pkPanePictureFaults(c);
            say("pane" + (faults.isEmpty() ? QByteArray() : " | " + faults.join(QStringLiteral(" | ")).toUtf8()));
        } else if (command == "no-retry") {
            // The timer stays, without its receiver: a later save's own try
            // is all that is left.
            if (c->m_lockRetryTimer) {
                c->m_lockRetryTimer->stop();
                QObject::disconnect(c->m_lockRetryTimer, &QTimer::timeout, nullptr, nullptr);
            }
            say(c->m_collectionLock && c->m_collectionLock->held() ? "held" : "not held");
        } else if (command.startsWith("saveas ")) {
            CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0),
                                             CInfoDlgWin::sAnswer(0)});
            say(c->saveCopy(QString::fromUtf8(command.mid(7)), false) ? "saved as" : "failed");
        } else if (command.startsWith("bytes ")) {
            const int item = command.mid(6).toInt();
            const auto &items = c->m_doc->items;
            const SDTImageList *list =
                item >= 0 && item < items.size() ? items[item]->values[1].imageList() : nullptr;
            // An item out of range or without pictures leaves the name empty; the open then fails
            // and the answer is "bytes none".
            QFile picture(list && !list->images.isEmpty()
                              ? c->m_storage->getNamebyID(list->images.first().id, false)
                              : QString());
            say(picture.open(QIODevice::ReadOnly)
                    ? "bytes " + QCryptographicHash::hash(picture.readAll(), QCryptographicHash::Md5).toHex()
                    : QByteArray("bytes none"));
        } else if (command == "said") {
            QStringList lines;
            const auto &messages = c->m_statusWidget->m_messages;
            // The list holds the newest message first, so it is walked backwards.
            for (int i = messages.size() - 1; i >= 0; --i)
                lines << messages.at(i).text;
            say("said " + lines.join(QStringLiteral(" | ")).toUtf8());
        } else if (command == "lock") {
            say(c->m_collectionLock && c->m_collectionLock->held() ? "held" : "not held");
        } else if (command == "parts") {
            // An export's part is a file of the part's name (a CPartFile
            // would remove it as it goes).
            std::unique_ptr<QFile> part(
                new QFile(CPartFile::nameBeside(info.absolutePath() + QStringLiteral("/export.pdf"))));
            std::unique_ptr<QFile> temporary(new QFile);
            // NewOnly makes the open fail when a file of that name exists, so nothing is
            // overwritten.
            if (!part->fileName().isEmpty() && part->open(QIODevice::WriteOnly | QIODevice::NewOnly)
                && duOpenTemporaryBeside(*temporary, path)) {
                say("parts " + QFileInfo(part->fileName()).fileName().toUtf8() + ' '
                    + QFileInfo(temporary->fileName()).fileName().toUtf8());
                // Moved only after the answer has used both names, because the two pointers are
                // empty afterwards.
                held.push_back(std::move(part));
                held.push_back(std::move(temporary));
            } else {
                say("no parts");
            }
        } else if (command == "save-stopped") {
            duSetReplaceHook(stopAfterRename);
            // The hook says "stopped" from inside this save, so the line below is reached only
            // when the save came back without standing still.
            c->saveDocument(false);
            say("not stopped");
        }
    }
    return true;
}

QString pkOpenQuestion(CVuzerized *window, const QString &file)
{
    // A single No is enough, as the open is expected to show exactly one box.
    CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(-1)});
    const QFileInfo info(file);
    window->m_dataFile->fileName = info.fileName();
    window->m_dataFile->folder = info.absolutePath() + QLatin1Char('/');
    window->OnOpenDoc(true);
    const QStringList asked = askedTexts();
    if (asked.size() != 1
        || !asked.first().contains(QStringLiteral("This collection is already open in another program.")))
        return QString();
    return asked.first();
}

QString pkReplaceQuestion(const QString &openQuestion)
{
    const QString open = QStringLiteral("Would you like to open it anyway?");
    // Only this last sentence is exchanged. A text with another ending, the empty result of
    // pkOpenQuestion included, gives an empty string.
    if (!openQuestion.endsWith(open))
        return QString();
    return openQuestion.left(openQuestion.size() - open.size()) + pkReplaceAnswers()
           + QStringLiteral("\r\nWould you like to replace it anyway?");
}

QString pkReplaceAnswers()
{
    return QStringLiteral("Yes puts the new collection in its place, its pictures added beside the collection's "
                          "own; the other program keeps showing its own items and pictures, and its next save asks "
                          "whether to replace the new collection. No changes nothing.");
}

namespace {
// Whether two pictures of plain colours look alike (JPEG moves colours a
// little).
bool sameColour(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull())
        return false;
    // One pixel is enough for a plain colour, and the middle exists at any size, so a small
    // preview can be compared with the full picture.
    const QRgb x = a.pixel(a.width() / 2, a.height() / 2);
    const QRgb y = b.pixel(b.width() / 2, b.height() / 2);
    // Each channel may differ by up to 40: red 200 against 165 passes, against 150 it does not.
    return qAbs(qRed(x) - qRed(y)) <= 40 && qAbs(qGreen(x) - qGreen(y)) <= 40 && qAbs(qBlue(x) - qBlue(y)) <= 40;
}
} // namespace

QStringList pkPanePictureFaults(CVuzerized *window)
{
    QStringList faults;
    CItemPreview *pane = window->m_itemPreview;
    CStorage *store = window->m_storage;
    const int pictureField = window->m_dataFile->indexByFieldType(CDataFile::DT_IMAGELIST);
    const auto &items = window->m_doc->items;
    // Without a pane or a picture field the loop does not run, and the list is as empty as when
    // every picture is shown.
    for (int i = 0; i < items.size() && pane && pictureField >= 0; ++i) {
        pane->setCurrentItem(window->m_dataFile, items[i]);
        // qWaitFor keeps the event loop running, which the pane needs to receive its pictures. A
        // timeout is noted, and the page is checked all the same.
        if (!QTest::qWaitFor([pane] { return pane->m_picturesWaiting.isEmpty(); }, pkWorkCeilingMs()))
            faults << QStringLiteral("%1: the pane still waits for its pictures").arg(i);
        const QString page = pane->m_webView->page()->mainFrame()->toHtml();
        const SDTImageList *list = items[i]->values[pictureField].imageList();
        for (const idNameImg &picture : list ? list->images : QList<idNameImg>()) {
            const QString picturePath = CStorage::picturePathIn(store->settings.imageFolder, picture.id);
            const QString fault = QStringLiteral("%1:%2 ").arg(i).arg(QFileInfo(picturePath).fileName());
            const QString shown = store->getNamePreviewbyID(picture.id, false);
            // The page is searched for the encoded path with its slashes kept: "/a b/c.jpg" is
            // looked for as "/a%20b/c.jpg". The checks go from the page to the cache file to its
            // colour, and only the first that fails is noted.
            if (!page.contains(QString::fromLatin1(QUrl::toPercentEncoding(shown, "/"))))
                faults << fault + QStringLiteral("is not on the page");
            else if (CStorage::readThumbFile(shown).isNull())
                faults << fault + QStringLiteral("shows no picture");
            else if (!sameColour(CStorage::readThumbFile(shown), QImage(picturePath)))
                faults << fault + QStringLiteral("shows another picture");
        }
    }
    return faults;
}
