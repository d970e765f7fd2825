// The creation chooser: a collection made from a chosen template carries the
// template's bytes and its pictures (copied file to file), a cancelled file
// dialog keeps the chooser, files that are no collection are refused before
// anything changes, a modified collection is offered for saving first, and
// the picture folder is found the way the picture store names it.
//
// The template is written by the independent generator fixtures/gen_qvd.py.
// The stand-in controller does what the new-collection command does with a
// template: the wizard in template mode, the bytes as the new file, the
// pictures into the new picture folder.

#include "testenv.h"
#include "screenshot.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QToolButton>

#include "settings/appsettings.h"
#include "collection/collectionpaths.h"
#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "collections/dbcreatormanager.h"
#include "collections/dbcreatormanagerwin.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "collections/newfiledlg.h"
#include "collections/newfiledlgwin.h"
#include "seams/uiseam.h"

// In the tables below, answer 0 leads to a save and -1 goes on without one.
typedef CInfoDlgWin::sAnswer Answer;

namespace {
// A file that can't be opened gives the same empty array as an empty file, so two failed reads
// compare as equal. Check one side for content before relying on a comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// True only when the file opened and took all the bytes. An empty array counts as success (0
// written, 0 wanted) and still creates the file, which the "empty file" row needs. The file is
// closed on return, so the bytes can be read back at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keeps the order of the pictures, so comparing the result checks the sorting as well as the
// selection.
QStringList names(const QList<sTemplatePicture> &pictures)
{
    QStringList list;
    for (const sTemplatePicture &p : pictures)
        list << p.fileName;
    return list;
}
} // namespace

// Stands in for the main window's controller.
class CStandInHost : public CCreationHost
{
public:
    // The log of what the chooser asked for, in order. Tests compare the whole list, so a call too
    // many, a call missing or a swapped pair all fail.
    QStringList calls;
    // What saveCollection() reports. False plays a save that failed, after which the chooser must
    // neither hand over the template nor close.
    bool saveResult = true;
    QByteArray templateData;
    QList<sTemplatePicture> templatePictures;
    // Optional hook run inside OnNewDoc(), after the call is logged. It lets one test create the
    // new collection while the chooser's hand-over is still under way.
    std::function<void(bool)> onNewDoc;

    bool saveCollection() override
    {
        calls << "save";
        return saveResult;
    }
    // Has to come before OnNewDoc(true), because the onNewDoc hook reads the bytes and pictures
    // kept here.
    void setTemplateStore(const QByteArray &data, const QList<sTemplatePicture> &pictures) override
    {
        calls << "store";
        templateData = data;
        templatePictures = pictures;
    }
    void OnNewDoc(bool fromTemplate) override
    {
        calls << (fromTemplate ? "new from template" : "new standard");
        if (onNewDoc)
            onNewDoc(fromTemplate);
    }
    void setDownloadedTemplate(const QByteArray &data, const QList<sTemplateDownload> &) override
    {
        calls << "downloaded";
        templateData = data;
    }
    void OnLoadTemplate() override { calls << "gallery"; }
};

// Qt Test runs initTestCase() once, and init() and cleanup() around each test function and each
// data row. The settings are therefore shared, while the collection and the temporary folder are
// new every time. File dialogs and message boxes are answered from scripts in CUiSeam and
// CInfoDlgWin, which also record what was asked.
class TestCreationChooser : public QObject
{
    Q_OBJECT

private:
    // Declared before m_data, which is given this pointer, so that it is destroyed after it.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CDataFile> m_data;
    // Owns the folder on disk: resetting or destroying it removes everything a test wrote there.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_folder; // ends with "/"
    QString m_template;
    // The pictures' bytes as read back from disk after saving. JPEG loses detail, so copies are
    // compared with these bytes and not with the drawn images.
    QByteArray m_jpeg1;
    QByteArray m_jpeg2;

    // A template collection with a companion folder of pictures and other files.
    void makeTemplate()
    {
        // Lays out source/books.qvd with its pictures in source/books/. A failing QVERIFY leaves
        // only this helper, not the test that called it, so callers must look at
        // QTest::currentTestFailed() before going on.
        const QString source = m_folder + "source/";
        QVERIFY(QDir().mkpath(source + "books/custom-files"));
        // A folder whose name looks like a picture: it matches "*.jpg" and has to be left out for
        // not being a file.
        QVERIFY(QDir().mkpath(source + "books/dir.jpg"));
        m_template = source + "books.qvd";
        QProcess gen;
        gen.start("python3", {QString(PK_TESTS_SOURCE_DIR) + "/fixtures/gen_qvd.py", "--version",
                              "535", "--variant", "full", "--out", m_template});
        // Covers a python3 that can't be started, one that runs past the time limit and a script
        // that ends with an error code.
        QVERIFY2(gen.waitForFinished(pkWorkCeilingMs()) && gen.exitCode() == 0,
                 "python3 and fixtures/gen_qvd.py are needed");
        // Two colours give two different files, so a copy under the wrong name would be noticed.
        // The second name is in capitals to check that the suffix is matched without regard to
        // case.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(source + "books/img00000001.jpg", "JPG"));
        picture.fill(Qt::green);
        QVERIFY(picture.save(source + "books/IMG00000002.JPG", "JPG"));
        m_jpeg1 = readAll(source + "books/img00000001.jpg");
        m_jpeg2 = readAll(source + "books/IMG00000002.JPG");
        // From here on come files that must not be taken for pictures: a wrong suffix, a hidden
        // file, and one in a subfolder.
        QVERIFY(writeFile(source + "books/notes.txt", "notes"));
        QVERIFY(writeFile(source + "books/.hidden.jpg", "hidden"));
        QVERIFY(writeFile(source + "books/custom-files/attached.jpg", "attached"));
        // The link leads to a real picture, so only the fact that it is a link can keep it out.
        QVERIFY(QFile::link(source + "books/img00000001.jpg", source + "books/link.jpg"));
    }

    // A collection that is open, saved once and changed since.
    void makeModifiedCollection()
    {
        // Gives the collection content, a name and the changed mark, the state in which the tests
        // expect the save question. saveOfferedFirst() sets the mark again afterwards for its
        // unchanged row.
        constructBaseFile(m_data.data(), "Open one", QImage(), m_settings->imagesFolder);
        m_data->fileName = "open.qvd";
        m_data->folder = m_folder;
        m_data->local.modified = true;
        QVERIFY(!m_data->isDocEmpty());
    }

    // The caller owns the window. The host is held by pointer and has to outlive it, so tests
    // declare the host first and the scoped pointer after it.
    CDBCreatorManagerWin *newChooser(CStandInHost *host)
    {
        return new CDBCreatorManagerWin(m_data.data(), m_settings.data(), nullptr, host);
    }

private slots:
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
        // The layout test needs button icons that aren't null. When a check fails here, Qt Test
        // skips the test functions, so a wrong pictures folder shows up once and at its cause.
        QVERIFY(QFile::exists(m_settings->imagesFolder + "new-gen.png"));
        QVERIFY(QFile::exists(m_settings->imagesFolder + "new-db.png"));
    }

    void init()
    {
        m_data.reset(new CDataFile(nullptr, m_settings.data()));
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // QTemporaryDir gives its path without a closing slash; it is added here because the tests
        // append names directly.
        m_folder = m_dir->path() + "/";
        // The scripts and records are static and outlive a test, so leftovers would answer the
        // next test's dialogs or be counted among its calls.
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    void cleanup()
    {
        // cleanup() also runs after a test that stopped at a failed check, when its script may be
        // only partly used.
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    void layout()
    {
        CStandInHost host;
        QScopedPointer<CDBCreatorManagerWin> win(newChooser(&host));
        CDBCreatorManager *content = win->m_content;
        QCOMPARE(win->windowTitle(), QString("Create New"));
        QCOMPARE(win->size(), QSize(604, 180));
        // Equal minimum and maximum sizes mean that the user can't resize the window, which the
        // fixed button positions below rely on.
        QCOMPARE(win->minimumSize(), win->maximumSize());
        const QList<QToolButton *> buttons = content->findChildren<QToolButton *>();
        // Taken before the buttons are checked, so there is a picture to look at when one of those
        // checks fails.
        pkSaveShot(win.data(), "chooser.png");
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(content->m_onlineButton->text(), QString("Browse On-line Templates"));
        // The three buttons are 180 wide with 16 between them and at both edges: 16 + 180 + 16 =
        // 212, 212 + 180 + 16 = 408, and 408 + 180 + 16 = 604, the window's width.
        QCOMPARE(content->m_onlineButton->geometry(), QRect(16, 35, 180, 128));
        QCOMPARE(content->m_standardButton->text(), QString("Generate standard Template"));
        QCOMPARE(content->m_existingButton->text(), QString("Use existing DB as Template"));
        QCOMPARE(content->m_standardButton->geometry(), QRect(212, 35, 180, 128));
        QCOMPARE(content->m_existingButton->geometry(), QRect(408, 35, 180, 128));
        for (QToolButton *button : buttons) {
            QVERIFY(!button->icon().isNull());
            QCOMPARE(button->iconSize(), QSize(64, 64));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
    }

    void templateBecomesNewCollection()
    {
        makeTemplate();
        if (QTest::currentTestFailed())
            return;
        const QByteArray templateBytes = readAll(m_template);
        // Without this, a template that couldn't be read would equal a new file that couldn't be
        // read either.
        QVERIFY(!templateBytes.isEmpty());

        CStandInHost host;
        QString newFile;
        // Runs during the click on the button, while exec() is still active. A failed QVERIFY in
        // here returns from the lambda only; it marks the test as failed, and newFile may stay
        // empty for the checks that follow.
        host.onNewDoc = [&](bool fromTemplate) {
            QVERIFY(fromTemplate);
            // The new-collection command with a template, as the controller runs it.
            CNewFileDlgWin wizard(m_data.data(), m_settings.data(), nullptr, 1,
                                  &host.templateData);
            CNewFileDlg *dlg = wizard.m_content;
            dlg->m_folderEdit->setText(m_folder + "target/");
            QVERIFY(QDir().mkpath(m_folder + "target"));
            // No name is typed: the field is emptied and the name left to initDBName(). The path
            // checked further down shows the outcome, mybookcollection.qvd in a folder of the same
            // name.
            dlg->m_fileNameEdit->clear();
            dlg->initDBName();
            // Differs from the template's own title on purpose, so the check of the loaded file
            // can tell which of the two it carries.
            dlg->m_titleEdit->setText("My copy");
            QCOMPARE(dlg->m_previewCountCombo->currentText(), QString("2"));
            dlg->OnOk();
            QCOMPARE(dlg->m_result, 0);
            newFile = dlg->m_resultPath;
            // The result path lies in a folder of its own inside target, and writeFile() doesn't
            // create folders.
            QVERIFY(QDir().mkpath(QFileInfo(newFile).path()));
            QVERIFY(writeFile(newFile, host.templateData));
            // For target/mybookcollection.qvd/mybookcollection.qvd the picture folder is
            // target/mybookcollection.qvd/mybookcollection/. It doesn't exist yet; the copying
            // creates it.
            CDBCreatorManager::copyTemplatePictures(host.templatePictures,
                                                    CCollectionPaths::pictureFolder(newFile));
        };

        QScopedPointer<CDBCreatorManagerWin> win(newChooser(&host));
        // One file dialog, answered with one path. The empty list of answers below goes with the
        // later check that no message box was asked.
        CUiSeam::setScriptedPaths({{m_template}});
        CInfoDlgWin::setScriptedAnswers({});
        CModalDriver driver;
        driver.act([win = win.data()](QWidget *) { win->m_content->m_existingButton->click(); },
                   "Create New");
        // The steps have to be set up and the driver started before exec(), which doesn't return
        // until the window closes.
        driver.start();
        win->exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        QCOMPARE(host.calls, QStringList({"store", "new from template"}));
        QVERIFY(!win->isVisible());

        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).caption, QString("Add DataBase"));
        QCOMPARE(calls.at(0).filter, QString("Veruz Pellinor Kavest Files(*.qvd)"));
        QCOMPARE(calls.at(0).dir, CAppSettings::getDefaultDocFolder(QString()));

        // The new collection: the template's bytes under the new name ...
        QCOMPARE(newFile, m_folder + "target/mybookcollection.qvd/mybookcollection.qvd");
        QCOMPARE(readAll(newFile), templateBytes);
        CDataFile made(nullptr, nullptr);
        QFile file(newFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        QCOMPARE(made.load(in, QString(), QString(), nullptr), int(CDataFile::kLoadOk));
        // The title comes from the template and not from the wizard's "My copy", since the bytes
        // were written unchanged.
        QCOMPARE(made.doc.title, QString("Fixture Collection"));
        // ... and its pictures, byte for byte; nothing else came along.
        const QString pictures = m_folder + "target/mybookcollection.qvd/mybookcollection/";
        QCOMPARE(QDir(pictures).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                          QDir::Name | QDir::IgnoreCase),
                 QStringList({"img00000001.jpg", "IMG00000002.JPG"}));
        QCOMPARE(readAll(pictures + "img00000001.jpg"), m_jpeg1);
        QCOMPARE(readAll(pictures + "IMG00000002.JPG"), m_jpeg2);
        // The template stays as it was.
        QVERIFY(QFile::exists(m_folder + "source/books/img00000001.jpg"));
    }

    void cancelKeepsChooser()
    {
        CStandInHost host;
        QScopedPointer<CDBCreatorManagerWin> win(newChooser(&host));
        // One dialog that yields no path, which is how a cancelled file dialog is played.
        CUiSeam::setScriptedPaths({{}});
        bool openAfterCancel = false;
        CModalDriver driver;
        // Three steps in one exec(): cancel the file dialog, note that the same window is still in
        // front and the host untouched, then choose the standard template. The last step also
        // closes the chooser, so that exec() returns.
        driver.act([win = win.data()](QWidget *) { win->m_content->m_existingButton->click(); },
                   "Create New")
            .act([&](QWidget *w) { openAfterCancel = w == win.data() && host.calls.isEmpty(); },
                 "Create New")
            .act([win = win.data()](QWidget *) { win->m_content->m_standardButton->click(); },
                 "Create New");
        driver.start();
        win->exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(openAfterCancel);
        QCOMPARE(host.calls, QStringList({"new standard"}));
    }

    void onlineChoiceHandsOver()
    {
        CStandInHost host;
        QScopedPointer<CDBCreatorManagerWin> win(newChooser(&host));
        bool closedFirst = false;
        CModalDriver driver;
        driver.act([&, win = win.data()](QWidget *) {
            win->m_content->m_onlineButton->click();
            // Read inside the step, straight after the click, so it tells whether the click itself
            // closed the chooser. After exec() has returned the answer would say nothing.
            closedFirst = !win->isVisible();
        }, "Create New");
        driver.start();
        win->exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QCOMPARE(host.calls, QStringList({"gallery"}));
        QVERIFY(closedFirst);
    }

    // Two messages are told apart: a path that can't be opened as a file, and a file that opens
    // but whose content is refused.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notCollection = "The file is not a collection database!";
        QTest::newRow("text file") << "text" << notCollection;
        QTest::newRow("empty file") << "empty" << notCollection;
        QTest::newRow("newer version") << "newer" << notCollection;
        QTest::newRow("cut short") << "short" << notCollection;
        QTest::newRow("missing file") << "missing" << "Can't open file!";
        QTest::newRow("a folder") << "folder" << "Can't open file!";
    }

    // The "missing" row has no branch below: its path is simply never created.
    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString path = m_folder + "chosen.qvd";
        // The marker as the collection file begins: a length-prefixed C string.
        QByteArray marker;
        {
            QDataStream out(&marker, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_6);
            // The length 26 is the 25 characters plus the closing zero byte. writeBytes() puts a
            // 4-byte length in front, so the marker takes 30 bytes.
            out.writeBytes("VeruzPellinorkavestFile->", 26);
        }
        if (kind == "text") {
            QVERIFY(writeFile(path, "title;authors\nA;B\n"));
        } else if (kind == "empty") {
            QVERIFY(writeFile(path, QByteArray()));
        } else if (kind == "newer") {
            // A correct marker followed by version 900, far above the 535 the fixture is made
            // with, so the refusal has to come from the version. Append mode writes behind the
            // marker and not over it.
            QByteArray bytes = marker;
            QDataStream out(&bytes, QIODevice::Append);
            out << qint32(900);
            QVERIFY(writeFile(path, bytes));
        } else if (kind == "short") {
            // Marker and version are those of a good file, but the data ends after one more
            // number, at 30 + 4 + 4 = 38 bytes. The loader must notice the early end.
            QByteArray bytes = marker;
            QDataStream out(&bytes, QIODevice::Append);
            out << qint32(535) << qint32(40);
            QVERIFY(writeFile(path, bytes));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(path));
        }
        // The open collection is marked as changed so that a save question asked too early would
        // appear as a second box.
        makeModifiedCollection();
        if (QTest::currentTestFailed())
            return;
        const int fieldsBefore = m_data->doc.fields.size();

        CStandInHost host;
        QScopedPointer<CDBCreatorManagerWin> win(newChooser(&host));
        // show() is enough here: the dialogs are answered from the script, and click() returns
        // once the choice has been dealt with, so no modal loop is needed.
        win->show();
        CUiSeam::setScriptedPaths({{path}});
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        win->m_content->m_existingButton->click();
        const QList<CInfoDlgWin::sAsked> boxes = CInfoDlgWin::askedBoxes();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, QString("Error"));
        QCOMPARE(boxes.at(0).text, message);
        // Nothing changed: no save question, no hand-over, the chooser open.
        QVERIFY(host.calls.isEmpty());
        QVERIFY(win->isVisible());
        QCOMPARE(m_data->doc.fields.size(), fieldsBefore);
        QCOMPARE(m_data->doc.title, QString("Open one"));
        QVERIFY(m_data->local.modified);
    }

    // Each row gives the whole expected call list. A good save comes before the hand-over,
    // declining skips it, and a failed save ends the matter with the chooser still open. The
    // unchanged row's answer goes unused because no box appears.
    void saveOfferedFirst_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("closed");
        QTest::newRow("unchanged collection") << false << 0 << true
                                              << QStringList({"store", "new from template"})
                                              << true;
        QTest::newRow("saved") << true << 0 << true
                               << QStringList({"save", "store", "new from template"}) << true;
        QTest::newRow("not saved") << true << -1 << true
                                   << QStringList({"store", "new from template"}) << true;
        QTest::newRow("save failed") << true << 0 << false << QStringList({"save"}) << false;
    }

    void saveOfferedFirst()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, saveWorks);
        QFETCH(QStringList, calls);
        QFETCH(bool, closed);
        makeTemplate();
        if (QTest::currentTestFailed())
            return;
        makeModifiedCollection();
        // Overrides the mark just set, so the unchanged row differs from the others in this flag
        // alone and not in content.
        m_data->local.modified = modified;

        CStandInHost host;
        host.saveResult = saveWorks;
        QScopedPointer<CDBCreatorManagerWin> win(newChooser(&host));
        win->show();
        CUiSeam::setScriptedPaths({{m_template}});
        CInfoDlgWin::setScriptedAnswers({Answer(answer)});
        win->m_content->m_existingButton->click();
        QCOMPARE(host.calls, calls);
        QCOMPARE(!win->isVisible(), closed);
        const QList<CInfoDlgWin::sAsked> boxes = CInfoDlgWin::askedBoxes();
        if (modified) {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.at(0).title, QString("Warning"));
            QCOMPARE(boxes.at(0).text, QString("Would you like to save changes?"));
        } else {
            QVERIFY(boxes.isEmpty());
        }
        // Only a chooser that closed has handed anything over; after a failed save the host's
        // template data was never set.
        if (closed) {
            QCOMPARE(host.templateData, readAll(m_template));
            QCOMPARE(names(host.templatePictures),
                     QStringList({"img00000001.jpg", "IMG00000002.JPG"}));
        }
    }

    void picturesOfATemplate()
    {
        makeTemplate();
        if (QTest::currentTestFailed())
            return;
        const QList<sTemplatePicture> pictures = CDBCreatorManager::templatePictures(m_template);
        // Only "*.jpg" files of the picture folder, in name order without
        // regard to case: no text files, folders, links, hidden files or
        // attached files.
        QCOMPARE(names(pictures), QStringList({"img00000001.jpg", "IMG00000002.JPG"}));
        // The name keeps its capitals and the source is the full path, so the copy can go under
        // the original name from any working folder.
        QCOMPARE(pictures.at(1).sourcePath, m_folder + "source/books/IMG00000002.JPG");
        // A collection without a picture folder brings none.
        QVERIFY(CDBCreatorManager::templatePictures(m_folder + "lonely.qvd").isEmpty());
        QVERIFY(CDBCreatorManager::templatePictures(QString()).isEmpty());
    }

    // The file name is cut at its first dot, so b.c.qvd gives b/, while dots in the folders before
    // it stay: /d/abc.qvd/abc.qvd gives /d/abc.qvd/abc/. A bare name is placed under "./", and an
    // empty one stays empty instead of pointing at the current folder.
    void pictureFolders_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::newRow("usual") << "/d/abc.qvd/abc.qvd" << "/d/abc.qvd/abc/";
        QTest::newRow("other suffix") << "/a/b.data" << "/a/b/";
        QTest::newRow("two dots") << "/a/b.c.qvd" << "/a/b/";
        QTest::newRow("no folder") << "abc.qvd" << "./abc/";
        QTest::newRow("empty") << "" << "";
    }

    void pictureFolders()
    {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QCOMPARE(CCollectionPaths::pictureFolder(file), folder);
    }

    void copyPictures()
    {
        makeTemplate();
        if (QTest::currentTestFailed())
            return;
        QList<sTemplatePicture> pictures = CDBCreatorManager::templatePictures(m_template);
        const QString target = m_folder + "made/pics";
        QVERIFY(QDir().mkpath(target));
        // A file of this name already in the target must be kept as it is and not counted as
        // copied.
        QVERIFY(writeFile(target + "/IMG00000002.JPG", "already here"));
        sTemplatePicture bad;
        // The source is a good picture, so each of these entries can be turned down for its name
        // alone: a way out of the folder, a subfolder, an empty name, or a backslash.
        bad.sourcePath = m_folder + "source/books/img00000001.jpg";
        for (const QString &name : {QString("../escaped.jpg"), QString("a/b.jpg"), QString(".."),
                                    QString(""), QString("x\\y.jpg")}) {
            bad.fileName = name;
            pictures << bad;
        }
        sTemplatePicture missing;
        missing.fileName = "img00000009.jpg";
        missing.sourcePath = m_folder + "source/books/img00000009.jpg";
        pictures << missing;
        sTemplatePicture link;
        link.fileName = "link.jpg";
        link.sourcePath = m_folder + "source/books/link.jpg";
        pictures << link;

        // Nine entries go in: two real pictures, five bad names, a missing source and a link. One
        // of the real pictures is already in the target, which leaves img00000001.jpg as the only
        // copy.
        QCOMPARE(CDBCreatorManager::copyTemplatePictures(pictures, target), 1);
        QCOMPARE(readAll(target + "/img00000001.jpg"), m_jpeg1);
        QCOMPARE(readAll(target + "/IMG00000002.JPG"), QByteArray("already here"));
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), QStringList({"IMG00000002.JPG",
                                                                   "img00000001.jpg"}));
        // From made/pics, "../escaped.jpg" would have landed in made/, outside the folder that the
        // listing above covers.
        QVERIFY(!QFile::exists(m_folder + "made/escaped.jpg"));
        // A missing target folder is made.
        QCOMPARE(CDBCreatorManager::copyTemplatePictures(pictures.mid(0, 2),
                                                         m_folder + "fresh/pics/"), 2);
        QCOMPARE(readAll(m_folder + "fresh/pics/IMG00000002.JPG"), m_jpeg2);
    }

    void keysDropped()
    {
        CStandInHost host;
        QScopedPointer<CDBCreatorManagerWin> win(newChooser(&host));
        CUiSeam::setScriptedPaths({});
        bool stillOpen = false;
        CModalDriver driver;
        // With the focus on this button, Return or Enter would press it if the keys got through,
        // and a file dialog would be recorded.
        driver.act([win = win.data()](QWidget *) { win->m_content->m_existingButton->setFocus(); },
                   "Create New")
            .key(Qt::Key_Escape, "Create New")
            .key(Qt::Key_Return, "Create New")
            .key(Qt::Key_Enter, "Create New")
            .act([&](QWidget *w) { stillOpen = w == win.data() && w->isVisible(); }, "Create New")
            .close("Create New");
        driver.start();
        win->exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QVERIFY(stillOpen);
        QVERIFY(host.calls.isEmpty());
        QCOMPARE(CUiSeam::calls().size(), 0);
    }
};

PK_TEST_MAIN(TestCreationChooser)
#include "tst_creationchooser.moc"
