// The open-collection chooser: entries read from the known collections (and
// unreadable ones marked), the password question, Add Existing, Remove,
// reordering by drag, title shortening, keys, and its drawing checked by
// pixels.

#include "screenshot.h"
#include "testenv.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>
#include <QListWidgetItem>
#include <QPainter>
#include <QScopedPointer>
#include <QTemporaryDir>

#include "settings/appsettings.h"
#include "collectionfiles.h"
#include "collection/collectionpaths.h"
#include "collection/datafile.h"
#include "widgets/elistwidget.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/vuzerized.h"
#include "collections/openfiledlg.h"
#include "collections/openfiledlgwin.h"
#include "dialogs/dialogwindow.h"
#include <QScrollArea>
#include "collection/storage.h"
#include "widgets/toolbutton.h"
#include "seams/uiseam.h"

// Drives the chooser through its own methods and members, mostly without mouse or keyboard. A
// typical test writes small collection files into a temporary folder, puts their paths into
// knownCollections and builds the window, which reads them while it is constructed. It then calls
// a handler such as OnOpen() or OnDelete() and compares the result code, the settings list and the
// tile texts. Message boxes and folder questions are answered from scripts that must be queued
// before the handler runs. The static text helpers are checked by table, and the painting by
// reading pixels from a grabbed image.
typedef CInfoDlgWin::sAnswer Answer;
Q_DECLARE_METATYPE(CInfoDlgWin::sAnswer)

namespace {
// A collection file written by the program's writer: one text field, `items`
// items, a title, an identity, an icon and (when given) a password.
bool writeCollection(const QString &path, const QString &title, const QString &identity,
                     int items, const QString &password = QString(), const QImage &icon = QImage())
{
    // Made without storage or settings, so the file written does not depend on the fixture's
    // m_storage and m_settings.
    CDataFile data(nullptr, nullptr, false);
    fillTitleCollection(data, title, identity, items);
    data.doc.icon = icon;
    const QFileInfo info(path);
    // Splits the path into the two parts the data object keeps: ".../a/a.qvd" gives the name
    // "a.qvd" and the folder ".../a".
    data.fileName = info.fileName();
    data.folder = info.absolutePath();
    // The password has to be in place before the save. If it is refused, false is returned and
    // nothing is written; an empty one leaves the collection unprotected.
    if (!password.isEmpty() && !data.setPassword(password))
        return false;
    return saveCollection(data, path);
}

// As large as the list's icon size (96 x 96). A single colour stays the same when the picture is
// scaled, so drawing() can count its pixels in the smaller icon of the strip.
QImage solidIcon(const QColor &colour)
{
    QImage icon(96, 96, QImage::Format_ARGB32);
    icon.fill(colour);
    return icon;
}

// Compares each channel by itself and ignores alpha. With tolerance 2, an expected red of 79
// accepts 77 to 81, which leaves room for rounding in gradients; tolerance 0 asks for the exact
// colour.
bool near(QRgb pixel, const QColor &expected, int tolerance = 2)
{
    return qAbs(qRed(pixel) - expected.red()) <= tolerance
           && qAbs(qGreen(pixel) - expected.green()) <= tolerance
           && qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// Gives a failed pixel check a readable message in place of one packed number.
QString describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// Pixels of colour inside rect.
int countPixels(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &match)
{
    int n = 0;
    // QRect's bottom() and right() name the last row and column inside it, hence the <=: a 64 x 64
    // rectangle visits 4096 pixels. Points outside the image are skipped, so a rectangle reaching
    // past the edge gives a smaller count and no error.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.rect().contains(x, y) && match(image.pixel(x, y)))
                ++n;
    return n;
}
} // namespace

// Qt Test runs each private slot as a test, apart from init(), cleanup() and the ..._data() slots,
// which supply the rows for the slot of the same name. The fixture objects are made anew for each
// test and each row, so no test can rely on what another left behind.
class TestOpenChooser : public QObject
{
    Q_OBJECT

    QScopedPointer<QTemporaryDir> m_dir;
    // The members are declared so that m_data, which is built on raw pointers to the settings and
    // the storage, comes after both. C++ destroys members in reverse order, so that also holds if
    // cleanup() did not reset them.
    QScopedPointer<CAppSettings> m_settings;
    QScopedPointer<CStorage> m_storage;
    QScopedPointer<CDataFile> m_data;

    // Only joins the text and creates nothing, so it can also name files that are meant to be
    // missing.
    QString path(const QString &relative) const { return m_dir->path() + QLatin1Char('/') + relative; }

    // The window has no parent, so the caller owns it and keeps it in a QScopedPointer. Fill
    // knownCollections and set textScale before calling this, because the entries are read and
    // laid out during construction. The window borrows m_data and m_settings and must be gone
    // before cleanup() resets them; a local pointer in the test sees to that.
    COpenFileDlgWin *newChooser()
    {
        return new COpenFileDlgWin(m_data.data(), m_settings.data(), nullptr);
    }

private slots:
    // Called by Qt Test before each test function and each data row.
    void init()
    {
        // Both scripts start empty, so an answer or path that one test left unused cannot answer a
        // question in the next.
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // A throwaway CAppSettings only supplies the file's path. Removing and adding collections
        // writes this file, and other tests check that it does not exist, so a leftover would make
        // them fail.
        QFile::remove(CAppSettings().settingsFilePath());
        m_settings.reset(new CAppSettings);
        // Each test starts from an empty list, whatever the settings object holds after
        // construction, and fills in its own paths.
        m_settings->knownCollections.clear();
        m_storage.reset(new CStorage(nullptr, CStorageSettings()));
        // Comes last because it takes pointers to the storage and the settings made just above.
        m_data.reset(new CDataFile(m_storage.data(), m_settings.data(), false));
    }
    // Runs after each test, also after a failed one, so the scripts are cleared here and not at
    // the end of the tests.
    void cleanup()
    {
        // Taken down in the reverse order of init(): the data object goes before the storage and
        // settings it points to, and the temporary folder goes last, once nothing works on its
        // files.
        m_data.reset();
        m_storage.reset();
        m_settings.reset();
        m_dir.reset();
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- Entries ----

    // Unreadable known collections stay listed, marked with the reason, until
    // the user removes them.
    void unreadableEntriesStayMarked()
    {
        // Readable collections stand first and last, with a missing file and a garbage file
        // between them, so a bad entry that was skipped would shift the rows after it and show up.
        QVERIFY(writeCollection(path("a/a.qvd"), "Alpha", "a1", 3));
        QVERIFY(writeCollection(path("b.qvd"), "Beta", "b2", 0));
        QFile garbage(path("junk.qvd"));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write("not a collection");
        // Closing flushes the bytes to disk before the chooser reads the file.
        garbage.close();
        const QStringList known = {path("a/a.qvd"), path("missing.qvd"), path("junk.qvd"),
                                   path("b.qvd")};
        m_settings->knownCollections = known;

        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        // Reading must not change the list: the bad paths are kept, in the same order.
        QCOMPARE(m_settings->knownCollections, known);
        // knownCollections, m_dbFiles and the list rows run in parallel, one entry for each path,
        // so a row number is valid in all of them.
        QCOMPARE(dlg->m_dbFiles.size(), 4);
        QCOMPARE(dlg->m_pList->count(), 4);
        // A tile's text is the title, a line break and the item count. An unreadable file has no
        // title to show, so its file name stands in and "Unreadable" takes the place of the count.
        QCOMPARE(dlg->m_pList->item(0)->text(), QStringLiteral("Alpha\nItems: 3"));
        QCOMPARE(dlg->m_pList->item(1)->text(),
                 QStringLiteral("missing.qvd\nUnreadable"));
        QCOMPARE(dlg->m_pList->item(2)->text(),
                 QStringLiteral("junk.qvd\nUnreadable"));
        QCOMPARE(dlg->m_pList->item(3)->text(), QStringLiteral("Beta\nItems: 0"));
        // The user role holds the entry's index, which is how a row is matched to its collection;
        // reorderByDrag() checks that it is renumbered after a move.
        QCOMPARE(dlg->m_pList->item(3)->data(Qt::UserRole).toInt(), 3);
        window->show();
        pkSaveShot(window.data(), QStringLiteral("openchooser-unreadable.png"));
        // Without this flag a tile could not be dropped onto another tile, which is one of the two
        // ways to reorder.
        QVERIFY(dlg->m_pList->item(0)->flags() & Qt::ItemIsDropEnabled);
        // The first entry is made current during construction, and m_dragRow follows the current
        // row.
        QCOMPARE(dlg->m_pList->currentRow(), 0);
        // -1 means nothing was chosen. Creating a new collection sets 1 and opening one sets 2.
        QCOMPARE(dlg->m_result, -1);
        QCOMPARE(dlg->m_dragRow, 0);

        // No collection is open: the collection object points at the chosen entry.
        QCOMPARE(m_data->fileName, QStringLiteral("a.qvd"));
        // The image folder is the file's folder plus its base name: ".../a/a.qvd" gives
        // ".../a/a/", and "b.qvd" directly in the temporary folder gives "b/".
        QCOMPARE(m_storage->settings.imageFolder, path("a/a/"));
        // For a readable entry the details are the file's date of last change.
        QCOMPARE(dlg->m_details,
                 QFileInfo(path("a/a.qvd")).lastModified().toString(QStringLiteral("MM/dd/yyyy")));
        QVERIFY(dlg->m_pBckManager->isEnabled());

        // Changing the current row points the data object and the storage at the new entry, both
        // together, so images are not looked for beside another collection.
        dlg->m_pList->setCurrentRow(3);
        QCOMPARE(m_data->fileName, QStringLiteral("b.qvd"));
        QCOMPARE(m_storage->settings.imageFolder, path("b/"));
        // The tile only says "Unreadable"; the details of the current entry add the reason, which
        // differs for a missing file and a damaged one.
        dlg->m_pList->setCurrentRow(1);
        QCOMPARE(dlg->m_details, QStringLiteral("Unreadable: the file is missing"));
        dlg->m_pList->setCurrentRow(2);
        QCOMPARE(dlg->m_details, QStringLiteral("Unreadable: not a readable collection database"));

        // A file that vanished while the chooser is open.
        QVERIFY(QFile::remove(path("a/a.qvd")));
        // The date is looked up when the row becomes current, not kept from construction. The
        // entry was readable when the chooser opened, so it gets dots for the date and not the
        // "Unreadable" text.
        dlg->m_pList->setCurrentRow(0);
        QCOMPARE(dlg->m_details, QStringLiteral("......"));
        // The settings file is not written by the chooser's reading.
        QVERIFY(!QFile::exists(m_settings->settingsFilePath()));

        // Removed deliberately: the entry goes, the file stays.
        dlg->m_pList->setCurrentRow(2);
        // Answer 0 confirms the question and -1 refuses it, as remove() shows. It is queued first
        // because OnDelete() asks at once.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->OnDelete();
        // Only the current row leaves the list. The path of a/a.qvd stays although its file was
        // deleted a moment ago, since a missing file is no reason to forget an entry.
        QCOMPARE(m_settings->knownCollections,
                 QStringList({path("a/a.qvd"), path("missing.qvd"), path("b.qvd")}));
        QVERIFY(QFile::exists(path("junk.qvd")));
        QCOMPARE(dlg->m_pList->count(), 3);
    }

    // A path inside a plain file (what earlier folder scans guessed beside
    // every collection file) can never exist: it leaves the list instead of
    // showing as a missing collection on every start.
    void guessedPathsInsideFilesDropped()
    {
        QVERIFY(writeCollection(path("b.qvd"), "Beta", "b2", 1));
        // b.qvd is a plain file here, so nothing can lie inside it and the first path goes. The
        // third only lacks its folder, which may come back, so it stays and is marked.
        m_settings->knownCollections = QStringList{path("b.qvd/b.qvd"), path("b.qvd"), path("gone/c.qvd")};
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        // The path is dropped from the settings list itself during construction, not just from the
        // tiles.
        QCOMPARE(m_settings->knownCollections, QStringList({path("b.qvd"), path("gone/c.qvd")}));
        // m_unreadable runs parallel to the list that is left: an empty string for a readable
        // entry, the reason for a bad one.
        QCOMPARE(dlg->m_unreadable, QStringList({QString(), "the file is missing"}));
        // The dropped path stood first. Row 0 must now be Beta with Beta's own date, which fails
        // if the index still counts the dropped entry.
        QCOMPARE(dlg->m_pList->currentRow(), 0);
        QVERIFY(!dlg->m_details.isEmpty());
        QVERIFY(!dlg->m_details.startsWith("Unreadable"));
    }

    // With a collection open in m_data, looking through the chooser must not repoint it or the
    // image folder, or the open collection would go on under another file's name.
    void openCollectionIsLeftAlone()
    {
        QVERIFY(writeCollection(path("a.qvd"), "Alpha", "a1", 1));
        m_settings->knownCollections = QStringList{path("a.qvd")};
        // m_data is filled by hand to pass for an open collection: a field, a default line, a file
        // name and a folder. In the other tests it has no fields, and the chooser is free to
        // repoint it.
        CDataFile::sdtype field;
        field.type = CDataFile::DT_STRING;
        m_data->doc.fields.append(field);
        m_data->construcDataLine(m_data->doc.defaultLine);
        m_data->fileName = QStringLiteral("open.qvd");
        m_data->folder = path("open");
        m_storage->settings.imageFolder = path("open/open/");

        QScopedPointer<COpenFileDlgWin> window(newChooser());
        // The chooser has already made a.qvd its current entry by now, so this name would read
        // "a.qvd" if the open collection were not respected.
        QCOMPARE(m_data->fileName, QStringLiteral("open.qvd"));
        QCOMPARE(m_storage->settings.imageFolder, path("open/open/"));
        // The backup manager button is off while a collection is open;
        // unreadableEntriesStayMarked() sees it on with none open.
        QVERIFY(!window->m_pDlg->m_pBckManager->isEnabled());
    }

    // Open, Remove and the manual backup need a current entry. With an empty list they must return
    // quietly: no box, no call to the system, no result. Create New needs no entry and still
    // works.
    void emptyList()
    {
        m_settings->knownCollections.clear();
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        QVERIFY(m_settings->knownCollections.isEmpty());
        QCOMPARE(dlg->m_pList->count(), 0);
        dlg->OnOpen();
        dlg->OnDelete();
        dlg->manualBackupNow();
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(dlg->m_details.isEmpty());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        QVERIFY(CUiSeam::calls().isEmpty());
        // Sets result 1, the code for a new collection.
        dlg->OnNew();
        QCOMPARE(dlg->m_result, 1);
    }

    // ---- Open and the password ----

    void password_data()
    {
        // An answer is the button's number and the texts typed into the box: 0 accepts, -1
        // cancels, and closed() stands for a box that was dismissed. The boxes column lists the
        // boxes expected, in order, so one too many fails as well as one missing.
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("boxes");

        const QString request = QStringLiteral("Password request: File is password protected\r\n"
                                               "Please enter your password:");
        const QString wrong = QStringLiteral("Error: Wrong password!");
        // The right password is typed but the box is cancelled: the button decides, and the text
        // must not be used.
        QTest::newRow("cancelled") << QList<Answer>{Answer(-1, {"secret"})} << -1
                                   << QStringList{request};
        QTest::newRow("closed") << QList<Answer>{Answer::closed()} << -1 << QStringList{request};
        // The second answer dismisses the error box. The password is not asked for again, so the
        // user is back in the chooser with result -1.
        QTest::newRow("wrong") << QList<Answer>{Answer(0, {"guess"}), Answer(0)} << -1
                               << QStringList{request, wrong};
        // An empty password is treated as a wrong one, not as a cancel, so the error box appears.
        QTest::newRow("empty") << QList<Answer>{Answer(0, {""}), Answer(0)} << -1
                               << QStringList{request, wrong};
        QTest::newRow("right") << QList<Answer>{Answer(0, {"secret"})} << 2 << QStringList{request};
    }
    void password()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(int, result);
        QFETCH(QStringList, boxes);
        QVERIFY(writeCollection(path("p.qvd"), "Locked", "c3", 2, "secret"));
        m_settings->knownCollections = QStringList{path("p.qvd")};
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        // The flag is known from reading the file for its tile, before any password has been asked
        // for.
        QVERIFY(window->m_pDlg->m_dbFiles.first().passwordFlag != 0);

        CInfoDlgWin::setScriptedAnswers(answers);
        window->m_pDlg->OnOpen();
        // Compares the boxes in the order they were shown, title and text together.
        QCOMPARE(askedTexts(), boxes);
        QCOMPARE(window->m_pDlg->m_result, result);
        // The file name is set only when the collection is really opened; after a refusal it stays
        // empty, along with result -1.
        QCOMPARE(window->m_pDlg->m_fileName, result == 2 ? path("p.qvd") : QString());
        // A refused password leaves the entry selected, so the user can try again.
        QCOMPARE(window->m_pDlg->m_pList->currentRow(), 0);
    }

    void openWithoutPasswordAndByDoubleClick()
    {
        QVERIFY(writeCollection(path("a.qvd"), "Alpha", "a1", 1));
        QVERIFY(writeCollection(path("b.qvd"), "Beta", "b2", 1));
        m_settings->knownCollections = QStringList{path("a.qvd"), path("b.qvd")};
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        // Row 0 is current and no mouse event is sent, so the current row does not move by itself.
        // Getting b.qvd shows that the item handed over is opened, not the one that was current.
        window->m_pDlg->OnThumbItemDoubleClicked(window->m_pDlg->m_pList->item(1));
        QCOMPARE(window->m_pDlg->m_result, 2);
        QCOMPARE(window->m_pDlg->m_fileName, path("b.qvd"));
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void keys()
    {
        QVERIFY(writeCollection(path("a.qvd"), "Alpha", "a1", 1));
        m_settings->knownCollections = QStringList{path("a.qvd")};
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        window->show();
        // The window must be on screen before keys are sent, or focus and visibility would not yet
        // be settled.
        QVERIFY(QTest::qWaitForWindowExposed(window.data(), kPkEventCeilingMs));
        QCOMPARE(window->windowTitle(), QStringLiteral("DataBase Manager"));
        // The content's size at normal text scale. It is also the window's minimum, so the fixed
        // layout that buttons() checks always has room.
        QCOMPARE(window->m_pDlg->size(), QSize(800, 530));
        QCOMPARE(window->minimumSize(), QSize(800, 530));

        // Escape must not close the chooser, whether it reaches the window or the grid. An
        // ordinary letter has no effect either.
        QTest::keyClick(window.data(), Qt::Key_Escape);
        QVERIFY(window->isVisible());
        QTest::keyClick(window->m_pDlg->m_pList, Qt::Key_Escape);
        QTest::keyClick(window->m_pDlg, Qt::Key_A);
        QVERIFY(window->isVisible());
        QCOMPARE(window->m_pDlg->m_result, -1);

        // Return on the grid reaches the content, which opens the entry.
        QTest::keyClick(window->m_pDlg->m_pList, Qt::Key_Return);
        QCOMPARE(window->m_pDlg->m_result, 2);
        // Opening an entry closes the window as well as setting the result.
        QVERIFY(!window->isVisible());
    }

    // ---- Add Existing, Remove ----

    void addExisting()
    {
        const QString folder = path("F");
        // Browsing finds two layouts in one folder: a collection in a folder named like its file,
        // and a plain file lying directly in it. Here a.qvd is a real folder, unlike in
        // guessedPathsInsideFilesDropped(), so its path stays.
        QVERIFY(writeCollection(folder + "/a.qvd/a.qvd", "InFolder", "a1", 1));
        QVERIFY(writeCollection(folder + "/b.qvd", "Plain", "b2", 1));
        QVERIFY(writeCollection(path("c.qvd"), "Known", "c3", 1));
        m_settings->knownCollections = QStringList{path("c.qvd")};
        QScopedPointer<COpenFileDlgWin> window(newChooser());

        CUiSeam::addScriptedPath(QString()); // cancelled
        window->m_pDlg->OnBrowse();
        // A cancelled question leaves the list as it was.
        QCOMPARE(m_settings->knownCollections, QStringList({path("c.qvd")}));

        CUiSeam::addScriptedPath(folder);
        window->m_pDlg->OnBrowse();
        // New collections are appended behind the known ones, so an order set by the user is kept.
        const QStringList expected = {path("c.qvd"), folder + "/a.qvd/a.qvd", folder + "/b.qvd"};
        QCOMPARE(m_settings->knownCollections, expected);
        QCOMPARE(window->m_pDlg->m_dbFiles.size(), 3);
        QCOMPARE(window->m_pDlg->m_pList->count(), 3);
        // Written at once, before the unreadable candidates left the list.
        CAppSettings stored;
        // A second settings object loads the file from disk, so this checks what was written and
        // not what m_settings holds in memory. It only asks that the expected paths are there,
        // since the file may list more.
        stored.loadSettings();
        for (const QString &known : expected)
            QVERIFY(stored.knownCollections.contains(known));
        // The last call belongs to the second browse. Its empty folder means that no starting
        // place was given.
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.last().caption, QStringLiteral("Add DataBase"));
        QVERIFY(calls.last().dir.isEmpty());
    }

    void remove()
    {
        QVERIFY(writeCollection(path("a.qvd"), "Alpha", "a1", 1));
        QVERIFY(writeCollection(path("b.qvd"), "Beta", "b2", 1));
        m_settings->knownCollections = QStringList{path("a.qvd"), path("b.qvd")};
        QScopedPointer<COpenFileDlgWin> window(newChooser());

        // Refusing the question must leave both entries in place.
        CInfoDlgWin::setScriptedAnswers({Answer(-1)});
        window->m_pDlg->OnDelete();
        QCOMPARE(m_settings->knownCollections.size(), 2);
        QCOMPARE(askedTexts(),
                 QStringList({"Question: Are You sure?\r\nDo You want to delete?"}));

        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        // Row 0 has been current since construction, so a.qvd is the entry that goes.
        window->m_pDlg->OnDelete();
        QCOMPARE(m_settings->knownCollections, QStringList({path("b.qvd")}));
        QCOMPARE(window->m_pDlg->m_pList->count(), 1);
        // Remove only forgets the collection; its file on disk is not touched.
        QVERIFY(QFile::exists(path("a.qvd")));
        // Read back from disk: unlike a reorder, a removal is saved at once.
        CAppSettings stored;
        stored.loadSettings();
        QCOMPARE(stored.knownCollections, QStringList({path("b.qvd")}));
    }

    // ---- Reordering ----

    void reorderByDrag()
    {
        // Long enough to be shortened on its tile, which lets the test tell the tile's text from
        // the full title kept in m_dbFiles.
        const QString longTitle = QStringLiteral("A very long collection title indeed");
        QVERIFY(writeCollection(path("a.qvd"), longTitle, "a1", 1, QString(), solidIcon(Qt::red)));
        QVERIFY(writeCollection(path("b.qvd"), "B", "b2", 2));
        QVERIFY(writeCollection(path("c.qvd"), "C", "c3", 3));
        m_settings->knownCollections = QStringList{path("a.qvd"), path("b.qvd"), path("c.qvd")};
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        QVERIFY(dlg->m_pList->item(0)->text().startsWith(QStringLiteral("A very")));
        QVERIFY(dlg->m_pList->item(0)->text().contains(QStringLiteral("...")));

        // The first row dropped onto the third.
        QCOMPARE(dlg->m_dragRow, 0);
        // dropRow() plays the drop and returns the row where the entry ended up. Row 0 dropped
        // onto row 2 turns a, b, c into b, c, a.
        QCOMPARE(dlg->m_pList->dropRow(0, 2, CEListWidget::OnItem), 2);
        QCOMPARE(m_settings->knownCollections, QStringList({path("b.qvd"), path("c.qvd"), path("a.qvd")}));
        // The collection data moves along with the path, and its title is the full one, not the
        // tile's shortened text.
        QCOMPARE(dlg->m_dbFiles.at(2).title, longTitle);
        QCOMPARE(dlg->m_pList->count(), 3);
        QCOMPARE(dlg->m_pList->item(0)->text(), QStringLiteral("B\nItems: 2"));
        QCOMPARE(dlg->m_pList->item(2)->text(), longTitle + QStringLiteral("\nItems: 1"));
        // The user role must be renumbered after the move; stale numbers would tie a tile to the
        // wrong collection.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(dlg->m_pList->item(i)->data(Qt::UserRole).toInt(), i);
        // After a drop nothing is current or selected, and m_dragRow goes back to -1, so the next
        // drag cannot start from an old row.
        QCOMPARE(dlg->m_pList->currentRow(), -1);
        QVERIFY(dlg->m_pList->selectedItems().isEmpty());
        QCOMPARE(dlg->m_dragRow, -1);
        // Nothing is written until the settings are saved next.
        QVERIFY(!QFile::exists(m_settings->settingsFilePath()));
        // Open needs a current row.
        dlg->OnOpen();
        // No row is current after the drop, so Open does nothing and the result stays -1.
        QCOMPARE(dlg->m_result, -1);

        // A copy inserted before a row: the extra row goes, the order follows
        // the duplicate that stays.
        dlg->m_pList->setCurrentRow(2);
        // Row 2 goes in above row 1. Only the lengths are compared afterwards: the duplicate must
        // be gone from the tiles, the settings and m_dbFiles alike.
        QCOMPARE(dlg->m_pList->dropRow(2, 1, CEListWidget::AboveItem), 1);
        QCOMPARE(dlg->m_pList->count(), 3);
        QCOMPARE(m_settings->knownCollections.size(), 3);
        QCOMPARE(dlg->m_dbFiles.size(), 3);

        // A drag that ends on empty space changes no order.
        const QStringList before = m_settings->knownCollections;
        dlg->m_pList->setCurrentRow(0);
        // Sends the list's signal for a finished move although no row has moved. The handler must
        // find the order unchanged, yet still clear the current row.
        emit dlg->m_pList->signalMoved();
        QCOMPARE(m_settings->knownCollections, before);
        QCOMPARE(dlg->m_pList->currentRow(), -1);
    }

    // ---- Shortening ----

    void cutToLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("widthOf");
        QTest::addColumn<QString>("expected");
        // The limit is the width of "abc...": the first prefix whose "..."
        // form is wider is "abcd".
        QTest::newRow("empty") << QString() << "abc..." << QString();
        // Fits the limit, so it comes back as it is.
        QTest::newRow("short") << "ab" << "abc..." << "ab";
        QTest::newRow("long") << "abcdefgh" << "abc..." << "abcd...";
        // Only one character follows "abcd", and the text stays whole. The next row has two after
        // it and is cut to "abcd...".
        QTest::newRow("one more character") << "abcde" << "abc..." << "abcde";
        QTest::newRow("two more characters") << "abcdef" << "abc..." << "abcd...";
        // An empty width stands for a limit below zero: even the dots alone are too wide, so no
        // letter is kept and only "..." is left.
        QTest::newRow("nothing fits") << "abcdef" << "" << "...";
    }
    void cutToLength()
    {
        QFETCH(QString, text);
        QFETCH(QString, widthOf);
        QFETCH(QString, expected);
        QFont font;
        font.setPixelSize(14);
        // The limit is measured with the same font that is handed over, so the expected texts do
        // not depend on which font is installed. An empty text would measure 0, so -1 is used to
        // be below any width.
        const int limit = widthOf.isEmpty() ? -1 : QFontMetrics(font).horizontalAdvance(widthOf);
        QCOMPARE(COpenFileDlg::cutToLength(text, limit, font), expected);
    }

    // A path too wide keeps its file name and loses the middle of its
    // folders; a file name too wide loses its own middle. Never wider than
    // asked.
    void elidePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("widthOf");  // the width allowed
        QTest::addColumn<QString>("startsWith");
        QTest::addColumn<QString>("endsWith");
        // Folders long enough to give way while the file name stays whole.
        const QString longPath = "/home/owner/Documents/Ostrel Pellinor Kavest Docs/Classic Books.qvd";
        QTest::newRow("fits") << longPath << longPath << longPath << longPath;
        // The text in the second column only sets the width allowed; the result need not read like
        // it, and just its start and end are compared.
        QTest::newRow("folders shortened") << longPath << "/home/owner/Doc.../Classic Books.qvd"
                                           << "/home" << "/Classic Books.qvd";
        // The name alone, 40 letters and its ending, is wider than 20 letters. The folders go
        // completely, and the name keeps its beginning and its ".qvd".
        QTest::newRow("name wider than the room") << "/home/a/" + QString(40, 'x') + ".qvd" << QString(20, 'x')
                                                  << "xx" << ".qvd";
        QTest::newRow("name alone") << QString(40, 'y') + ".qvd" << QString(20, 'y') << "yy" << ".qvd";
    }
    void elidePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, widthOf);
        QFETCH(QString, startsWith);
        QFETCH(QString, endsWith);
        QFont font;
        // The same point size that the tests of the chooser's path line measure with.
        font.setPointSize(10);
        const QFontMetrics metrics(font);
        const int limit = metrics.horizontalAdvance(widthOf);
        const QString shown = COpenFileDlg::elidePath(path, limit, font);
        QVERIFY2(metrics.horizontalAdvance(shown) <= limit, qPrintable(shown));
        QVERIFY2(shown.startsWith(startsWith), qPrintable(shown));
        QVERIFY2(shown.endsWith(endsWith), qPrintable(shown));
        // The path may come back unchanged only in the row whose limit is its own width. This
        // catches a cut that was not needed as well as one that did not happen.
        QCOMPARE(shown == path, widthOf == path);
    }

    // Two collections of one title: each tile names what tells it apart
    // (here the file name, shortened in its middle to the tile), each row's
    // tool tip gives its full path (only the file name while paths are
    // hidden), and the path below the list keeps the file name.
    void sameTitleToldApart()
    {
        // Deep enough that the full path cannot fit the strip below the list.
        const QString deep = "a rather long folder name for collections/another long folder level/";
        const QString one = path(deep + "one/Classic Books.qvd");
        const QString two = path(deep + "two/Classic Books copy.qvd");
        QVERIFY(writeCollection(one, "Classic Books", "c1", 6, QString(), solidIcon(Qt::darkGreen)));
        QVERIFY(writeCollection(two, "Classic Books", "c2", 6, QString(), solidIcon(Qt::darkRed)));
        m_settings->knownCollections = QStringList{one, two};
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        const QStringList first = dlg->m_pList->item(0)->text().split(QLatin1Char('\n'));
        const QStringList second = dlg->m_pList->item(1)->text().split(QLatin1Char('\n'));
        // The first two lines, title and item count, are the same on both tiles; the third is
        // added to tell them apart.
        QCOMPARE(first.mid(0, 2), second.mid(0, 2));
        QCOMPARE(first.size(), 3);
        QCOMPARE(second.size(), 3);
        QVERIFY(first.last() != second.last());
        QFont tileFont;
        tileFont.setPixelSize(13);
        // The expected line is computed with the tile's own measures, a 13 pixel font and 82
        // pixels of width, so the check holds for any installed font.
        QCOMPARE(first.last(), QFontMetrics(tileFont).elidedText("Classic Books.qvd", Qt::ElideMiddle, 82));
        QCOMPARE(second.last(), QFontMetrics(tileFont).elidedText("Classic Books copy.qvd", Qt::ElideMiddle, 82));
        QCOMPARE(dlg->m_pList->item(0)->toolTip(), QDir::toNativeSeparators(one));
        QCOMPARE(dlg->m_pList->item(1)->toolTip(), QDir::toNativeSeparators(two));

        // The strip below the list shows the current entry's path: it is too
        // long for its room, and its file name stays readable.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data(), kPkEventCeilingMs));
        dlg->m_pList->setCurrentRow(1);
        QFont font;
        font.setPointSize(10);
        // The strip leaves 410 pixels of the width to other things: at 800 wide, 390 remain for
        // the path.
        const int room = dlg->width() - 410;
        // Makes sure that the path really is too wide; otherwise the checks below would pass
        // without anything being cut.
        QVERIFY(QFontMetrics(font).horizontalAdvance(two) > room);
        const QString shown = COpenFileDlg::elidePath(two, room, font);
        QVERIFY2(shown.endsWith("/two/Classic Books copy.qvd") || shown.endsWith("/Classic Books copy.qvd"),
                 qPrintable(shown));
        // The two shortened paths must still differ, or the line would not tell the entries apart.
        QVERIFY(shown != COpenFileDlg::elidePath(one, room, font));
        pkSaveShot(window.data(), QStringLiteral("openchooser-same-title.png"));

        m_settings->hideDatabasePath = true;
        // The tiles and their tool tips are built when the list is loaded, so the changed setting
        // shows only after a reload.
        dlg->loadDBPreviews();
        QCOMPARE(dlg->m_pList->item(0)->toolTip(), QStringLiteral("Classic Books.qvd"));
        QCOMPARE(dlg->m_pList->item(1)->toolTip(), QStringLiteral("Classic Books copy.qvd"));
    }

    // A path kept whole in the folder that tells it from another known
    // collection of the same file name, whatever else is shortened; the
    // file name stays whole too. Never wider than asked.
    void elidePathKeepsWhatTellsApart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("telling");
        const QString docs = "/Documents/Ostrel Pellinor Kavest Docs/Classic Books.qvd";
        // Two paths that differ in one folder near the front, which is just what a plain cut would
        // lose. The next row swaps the two, since each has to keep its own folder.
        QTest::newRow("two homes") << "/tmp/tmp.home-3fA9xQ" + docs << QStringList{"/tmp/tmp.home-7bK2wZ" + docs}
                                   << "tmp.home-3fA9xQ";
        QTest::newRow("the other one") << "/tmp/tmp.home-7bK2wZ" + docs << QStringList{"/tmp/tmp.home-3fA9xQ" + docs}
                                       << "tmp.home-7bK2wZ";
        // The other path has no counterpart for the extra folders, and the one nearest to the
        // shared part has to stay.
        QTest::newRow("deeper than the other")
            << "/home/owner/archive/older copies" + docs << QStringList{"/home/owner" + docs} << "older copies";
        // The second of the others has a different file name and must not affect which folder is
        // kept.
        QTest::newRow("near the name") << "/home/owner/a rather long folder/Docs/first/Classic Books.qvd"
                                       << QStringList{"/home/owner/a rather long folder/Docs/second/Classic Books.qvd",
                                                      "/home/owner/elsewhere/Other.qvd"}
                                       << "first";
    }
    void elidePathKeepsWhatTellsApart()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, others);
        QFETCH(QString, telling);
        QFont font;
        font.setPointSize(10);
        const QFontMetrics metrics(font);
        // Leaves room for the telling folder and the file name with a little over, but not for the
        // whole path, which the next line makes sure of.
        const int limit = metrics.horizontalAdvance(QStringLiteral("/tmp/") + telling + QStringLiteral("/Docs/Classic Books.qvd"));
        QVERIFY(metrics.horizontalAdvance(path) > limit);
        const QString shown = COpenFileDlg::elidePath(path, limit, font, others);
        QVERIFY2(metrics.horizontalAdvance(shown) <= limit, qPrintable(shown));
        // The slashes on both sides show that the folder is there whole and not shortened.
        QVERIFY2(shown.contains(QLatin1Char('/') + telling + QLatin1Char('/')), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("/Classic Books.qvd")), qPrintable(shown));
        // Without the other, only the file name is sure to stay.
        QVERIFY(metrics.horizontalAdvance(COpenFileDlg::elidePath(path, limit, font)) <= limit);
    }

    // The shipped sample in two home folders, as each first start copies
    // it: the chooser's two entries read alike, and the path line below the
    // list keeps for each the folder that tells them apart, where a cut in
    // the middle of the path took exactly that; hovering the line shows the
    // whole path.
    void sameNameInTwoHomesToldApart()
    {
        const QString sample = pkTestDataFolder() + QStringLiteral("samples/Classic Books.qvd");
        const QString docs = QStringLiteral("/Documents/Ostrel Pellinor Kavest Docs/Classic Books.qvd");
        const QStringList homes{QStringLiteral("tmp.home-3fA9xQ"), QStringLiteral("tmp.home-7bK2wZ")};
        QStringList files;
        for (const QString &home : homes) {
            files << path(home + docs);
            // QFile::copy() creates no folders, so the path has to be made first.
            QVERIFY(QDir().mkpath(QFileInfo(files.last()).path()));
            QVERIFY(QFile::copy(sample, files.last()));
        }
        m_settings->knownCollections = files;
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data(), kPkEventCeilingMs));
        QCOMPARE(dlg->m_pList->count(), 2);
        QVERIFY(dlg->m_pList->item(0)->text() != dlg->m_pList->item(1)->text());
        // Starts from the dialog's own font, so the widths measured here match the line the dialog
        // draws.
        QFont font = dlg->font();
        font.setPointSize(10);
        const QFontMetrics metrics(font);
        const QRect line = dlg->pathLineRect();
        // The cut must really be needed for the checks below to mean anything.
        QVERIFY(metrics.horizontalAdvance(files.first()) > line.width());
        QStringList shown;
        for (int entry = 0; entry < 2; ++entry) {
            dlg->m_pList->setCurrentRow(entry);
            shown << dlg->pathLine(entry);
            QVERIFY2(shown.last().contains(QLatin1Char('/') + homes.at(entry) + QLatin1Char('/')), qPrintable(shown.last()));
            QVERIFY2(shown.last().endsWith(QStringLiteral("/Classic Books.qvd")), qPrintable(shown.last()));
            QVERIFY2(metrics.horizontalAdvance(shown.last()) <= line.width(), qPrintable(shown.last()));
            pkSaveShot(window.data(), QStringLiteral("openchooser-same-name-%1.png").arg(entry + 1));
            // The whole path on hovering the line.
            QHelpEvent hover(QEvent::ToolTip, line.center(), dlg->mapToGlobal(line.center()));
            QApplication::sendEvent(dlg, &hover);
            PK_TRY_COMPARE(QToolTip::text(), QDir::toNativeSeparators(files.at(entry)));
            // Taken down before the next entry, so its check starts without an old tip on screen.
            QToolTip::hideText();
        }
        QVERIFY(shown.first() != shown.last());
        // The tiles name the homes, shortened in their middle to the tile.
        for (int entry = 0; entry < 2; ++entry) {
            // Section 2 counts from zero: everything after the title and the item count.
            const QString label = dlg->m_pList->item(entry)->text().section(QLatin1Char('\n'), 2);
            // The middle may be cut, so only the ends are compared. The first home must end in
            // "9xQ" and the second in "2wZ", which is where the two names differ.
            QVERIFY2(label.startsWith(QStringLiteral("tmp.")) && label.endsWith(homes.at(entry).right(3)),
                     qPrintable(label));
        }

        // Paths hidden by the preference: no line, nothing on hovering.
        m_settings->hideDatabasePath = true;
        // The setting is read each time the line is asked for, so no reload is needed here, unlike
        // for the tool tips.
        QCOMPARE(dlg->pathLine(0), QString());
    }

    // What tells a path from its twins (collections whose tiles read
    // alike): the parts in which it differs from each, in path order.
    void twinLabel_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("twins");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("expected");
        const QString dots(QChar(0x2026));
        // The list of twins may contain the path itself, which must not count as a difference.
        // Against the other path only "a" and "b" differ, so the label is "a".
        QTest::newRow("two homes") << "/h/a/Docs/B.qvd" << QStringList{"/h/a/Docs/B.qvd", "/h/b/Docs/B.qvd"} << false
                                   << "a";
        QTest::newRow("file names differ") << "/d/B.qvd" << QStringList{"/d/B.qvd", "/d/B 2.qvd"} << false << "B.qvd";
        // This path has no part that its twin lacks, so it is named by its last folder. The deeper
        // path, in the next row, is named by its extra folder "x".
        QTest::newRow("deeper than the other")
            << "/home/o/archive/B.qvd" << QStringList{"/home/o/archive/x/B.qvd"} << false << "archive";
        QTest::newRow("the deeper one") << "/home/o/archive/x/B.qvd" << QStringList{"/home/o/archive/B.qvd"} << false
                                        << "x";
        // "1" tells it from /x/2 and "x" tells it from /y/1. The two parts lie side by side and
        // are joined with a plain slash.
        QTest::newRow("three, told by two folders side by side")
            << "/x/1/B.qvd" << QStringList{"/x/1/B.qvd", "/x/2/B.qvd", "/y/1/B.qvd"} << false << "x/1";
        // "a" tells it from the first twin and "q" from the second. The shared "p" between them
        // becomes an ellipsis, which shows that something was left out.
        QTest::newRow("three, told by folders apart")
            << "/a/p/q/B.qvd" << QStringList{"/b/p/q/B.qvd", "/a/p/r/B.qvd"} << false << "a/" + dots + "/q";
        // With no folder to name, the root itself is the label.
        QTest::newRow("at the top") << "/B.qvd" << QStringList{"/x/B.qvd"} << false << "/";
        // The same path twice cannot be told apart, so the label is empty.
        QTest::newRow("listed twice") << "/a/B.qvd" << QStringList{"/a/B.qvd", "/a/B.qvd"} << false << "";
        // With paths hidden no folder may show. A file name that no twin shares is enough by
        // itself.
        QTest::newRow("hidden, own file name")
            << "/d/B.qvd" << QStringList{"/d/B.qvd", "/e/C.qvd"} << true << "B.qvd";
        // A shared file name says nothing, so the label is the place among the twins of that name:
        // /d/B.qvd is (1) and /e/B.qvd is (2), while C.qvd is not counted.
        QTest::newRow("hidden, shared file name, first")
            << "/d/B.qvd" << QStringList{"/d/B.qvd", "/e/B.qvd", "/f/C.qvd"} << true << "(1)";
        QTest::newRow("hidden, shared file name, second")
            << "/e/B.qvd" << QStringList{"/d/B.qvd", "/e/B.qvd", "/f/C.qvd"} << true << "(2)";
    }
    void twinLabel()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, twins);
        QFETCH(bool, hidden);
        QFETCH(QString, expected);
        QCOMPARE(COpenFileDlg::twinLabel(path, twins, hidden), expected);
    }

    // Three collections of one title in three folders: three tiles, each
    // naming its folder, in cells a line taller than a lone title needs;
    // a reorder keeps each folder with its collection. Titles that read
    // alike only once shortened are twins too.
    void threeTwins()
    {
        QStringList known;
        for (const char *name : {"first", "second", "third"}) {
            const QString folder = QString::fromLatin1(name);
            known << path(folder + QStringLiteral("/Books.qvd"));
            // The full titles differ ("... of the first shelf", "... of the second shelf"), but on
            // a tile they are cut before that word, which makes them twins.
            QVERIFY(writeCollection(known.last(), "Classic Books of the " + folder + " shelf", folder, 2));
        }
        QVERIFY(writeCollection(path("other/Other.qvd"), "Other", "o", 1));
        known << path("other/Other.qvd");
        m_settings->knownCollections = known;
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        QStringList labels;
        for (int row = 0; row < 3; ++row)
            labels << dlg->m_pList->item(row)->text().section(QLatin1Char('\n'), 2);
        QCOMPARE(labels, QStringList({"first", "second", "third"}));
        // A title that stands alone gets no third line, even beside twins.
        QCOMPARE(dlg->m_pList->item(3)->text(), QStringLiteral("Other\nItems: 1"));
        QFont tileFont;
        tileFont.setPixelSize(13);
        // The grid has one cell size for all tiles, so a single set of twins makes every cell one
        // text line higher than the 134 that buttons() expects.
        QCOMPARE(dlg->m_pList->gridSize(), QSize(106, 134 + QFontMetrics(tileFont).lineSpacing()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data(), kPkEventCeilingMs));
        pkSaveShot(window.data(), QStringLiteral("openchooser-three-twins.png"));

        // The first dropped onto the third: its folder goes with it.
        QCOMPARE(dlg->m_pList->dropRow(0, 2, CEListWidget::OnItem), 2);
        // The order is now second, third, first, Other. The labels are worked out for the new
        // order and not left on their old rows.
        QCOMPARE(dlg->m_pList->item(2)->text().section(QLatin1Char('\n'), 2), QStringLiteral("first"));
        QCOMPARE(dlg->m_pList->item(0)->text().section(QLatin1Char('\n'), 2), QStringLiteral("second"));

        // One of them removed: the other two are still told apart.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        // The drop left no current row, and Remove needs one. Row 0 is now "second".
        dlg->m_pList->setCurrentRow(0);
        dlg->OnDelete();
        QCOMPARE(dlg->m_pList->count(), 3);
        QCOMPARE(dlg->m_pList->item(0)->text().section(QLatin1Char('\n'), 2), QStringLiteral("third"));
        QCOMPARE(dlg->m_pList->item(1)->text().section(QLatin1Char('\n'), 2), QStringLiteral("first"));
    }

    // Tiles of one title in the system's usual families, at Normal and
    // Big: each cell holds its tile's lines whole (a cut last line makes
    // the view shorten the line above it with "..."), so the line that
    // tells the tiles apart is drawn.
    void twinTilesWholeInEachFamily_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("scale");
        // Each family is tried at both scales, because the line height, and so the height a tile
        // needs, depends on both.
        for (const char *family : {"Liberation Sans", "DejaVu Sans", "DejaVu Serif"}) {
            QTest::newRow(QStringLiteral("%1, Normal").arg(QLatin1String(family)).toUtf8().constData())
                << QString::fromLatin1(family) << 1.0;
            QTest::newRow(QStringLiteral("%1, Big").arg(QLatin1String(family)).toUtf8().constData())
                << QString::fromLatin1(family) << 2.0;
        }
    }
    void twinTilesWholeInEachFamily()
    {
        QFETCH(QString, family);
        QFETCH(double, scale);
        // A missing family would be replaced by another one, and the row would then test the wrong
        // font, so it is skipped.
        if (!QFontDatabase().families().contains(family))
            QSKIP("the family is not installed here");
        // The application font is shared by all tests in the program, so it is kept here and put
        // back below.
        const QFont pinned = QApplication::font();
        QFont font(family);
        font.setPixelSize(12);
        QApplication::setFont(font);
        QStringList known;
        for (const char *name : {"home-1", "home-2"}) {
            known << path(QString::fromLatin1(name) + QStringLiteral("/Classic Books.qvd"));
            QVERIFY(writeCollection(known.last(), "Classic Books", name, 6));
        }
        m_settings->knownCollections = known;
        m_settings->textScale = scale;
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        CEListWidget *grid = window->m_pDlg->m_pList;
        window->show();
        // The outcome is stored and checked only after the font is back: a failing QVERIFY returns
        // at once and would leave the changed font to later tests.
        const bool shown = QTest::qWaitForWindowExposed(window.data(), kPkEventCeilingMs);
        QApplication::setFont(pinned);
        QVERIFY(shown);
        // The view may place its tiles a little later than it is shown, so this waits until the
        // second tile has a place.
        PK_TRY_VERIFY(!grid->visualRect(grid->model()->index(1, 0)).isEmpty());
        for (int row = 0; row < 2; ++row) {
            // The room is the cell as laid out, and the other size is what the tile asks for with
            // its three lines. A cell smaller in either direction would cut the text.
            const QSize room = grid->visualRect(grid->model()->index(row, 0)).size();
            const QSize asked = grid->rowSizeHint(row);
            QVERIFY2(room.width() >= asked.width() && room.height() >= asked.height(),
                     qPrintable(QStringLiteral("tile %1: %2x%3 for %4x%5").arg(row + 1).arg(room.width())
                                    .arg(room.height()).arg(asked.width()).arg(asked.height())));
        }
        QVERIFY(grid->item(0)->text().endsWith(QStringLiteral("\nhome-1")));
        QVERIFY(grid->item(1)->text().endsWith(QStringLiteral("\nhome-2")));
    }

    // ---- Buttons ----

    void buttons()
    {
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        QCOMPARE(dlg->m_pNew->text(), QStringLiteral("Create New"));
        // The right panel's buttons where the layout puts them: as high,
        // about the same middle, and at least as wide as laid out and as
        // their labels need.
        const QList<QPair<CToolButton *, QRect>> panel = {{dlg->m_pNew, QRect(25, 10, 100, 100)},
                                                          {dlg->m_pBrowse, QRect(25, 120, 100, 100)},
                                                          {dlg->m_pBckManager, QRect(25, 238, 100, 100)},
                                                          {dlg->m_pBackupNow, QRect(22, 333, 100, 20)},
                                                          {dlg->m_pHelp, QRect(25, 368, 100, 100)}};
        for (const auto &button : panel) {
            const QRect shown = button.first->geometry();
            const QRect laid = button.second;
            QVERIFY2(shown.top() == laid.top() && shown.height() == laid.height()
                         && shown.width() >= qMax(laid.width(), button.first->sizeHint().width())
                         && qAbs(shown.center().x() - laid.center().x()) <= 1,
                     qPrintable(button.first->text()));
        }
        QCOMPARE(dlg->m_pOpen->geometry(), QRect(480, 7, 80, 90));
        QCOMPARE(dlg->m_pDelete->geometry(), QRect(565, 7, 80, 90));
        QCOMPARE(dlg->m_pList->geometry(), QRect(0, 32, 650, 403));
        // The panels fill the content: 650 + 150 is the width of 800, and 430 + 100 the height of
        // 530.
        QCOMPARE(dlg->m_pRightPanel->geometry(), QRect(650, 0, 150, 530));
        QCOMPARE(dlg->m_pBottomPanel->geometry(), QRect(0, 430, 650, 100));
        // The cell size without twins; threeTwins() expects one text line more.
        QCOMPARE(dlg->m_pList->gridSize(), QSize(106, 134));
        QCOMPARE(dlg->m_pList->iconSize(), QSize(96, 96));

        // Hover pictures come and go.
        const qint64 normal = dlg->m_pNew->icon().cacheKey();
        emit dlg->m_pNew->signalEnterEvent();
        QVERIFY(dlg->m_pNew->icon().cacheKey() != normal);
        QVERIFY(!dlg->m_pNew->icon().isNull());

        // Without the maker's site the help says where to set it.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        dlg->onHelp();
        QVERIFY(CUiSeam::calls().isEmpty());
        // One box from the help button and no page opened, since there is no address to go to.
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QVERIFY(CInfoDlgWin::askedBoxes().first().text.contains(QStringLiteral("Web services")));
        CInfoDlgWin::clearScript();
        // The address is static and outlives this test, so it is emptied again right after the
        // call, before a failing check can return early.
        CVuzerized::setMakerSiteUrl(QStringLiteral("http://127.0.0.1:9/maker"));
        dlg->onHelp();
        CVuzerized::setMakerSiteUrl(QString());
        // Only the second press of Help opened a page.
        QCOMPARE(CUiSeam::calls().size(), 1);
        QVERIFY(CUiSeam::calls().first().url.toString().endsWith(
            QStringLiteral("veruz-collecting-software-manual.html")));
    }

    // At text scale Big on a screen smaller than the chooser: the window
    // takes the screen's room and no more, Open and Remove lie whole at its
    // bottom, the right panel scrolls to Help (its separators going along),
    // and Open closes the window with the entry chosen.
    void bigOnASmallScreen()
    {
        QVERIFY(writeCollection(path("a.qvd"), "Alpha", "a1", 7, QString(), solidIcon(QColor(200, 0, 0))));
        m_settings->knownCollections = QStringList{path("a.qvd")};
        // Set before the window is built, because the layout is scaled during construction.
        m_settings->textScale = 2;
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data(), kPkEventCeilingMs));
        const QSize room = dialogRoom(window.data());
        // 1060 is twice the normal height of 530. On a screen with more room nothing would be cut
        // or scrolled, so the test says so and does not pass for nothing.
        QVERIFY2(room.height() < 1060, "the screen holds the whole chooser at Big: nothing to check");
        // boundedTo() takes the smaller value in each direction: a room of 1920 x 1000 gives a
        // window of 1600 x 1000.
        QCOMPARE(window->size(), QSize(1600, 1060).boundedTo(room));
        QCOMPARE(dlg->size(), window->size());
        for (QWidget *button : {static_cast<QWidget *>(dlg->m_pOpen), static_cast<QWidget *>(dlg->m_pDelete),
                                static_cast<QWidget *>(dlg->m_pNew)}) {
            // Each button has to lie inside the window, and the next line checks that no parent
            // cuts off a part of it.
            QVERIFY(window->rect().contains(QRect(button->mapTo(window.data(), QPoint()), button->size())));
            QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
        }
        // The bottom panel sits on the last row of the content although the height is less than
        // asked for, so the list gives up the missing room.
        QCOMPARE(dlg->m_pBottomPanel->geometry().bottom(), dlg->height() - 1);
        QVERIFY(dlg->m_pList->geometry().bottom() < dlg->m_pBottomPanel->geometry().bottom());

        // Help below the panel's end at first; scrolled to, it is whole.
        QVERIFY(dlg->m_pRightScroll);
        // Shows that Help really is cut off at first; otherwise scrolling to it would prove
        // nothing.
        QVERIFY(dlg->m_pHelp->visibleRegion().boundingRect() != dlg->m_pHelp->rect());
        const QImage before = dlg->grab().toImage();
        dlg->m_pRightScroll->ensureWidgetVisible(dlg->m_pHelp);
        // Lets the scrolling and the new positions take effect before they are measured.
        QApplication::processEvents();
        QCOMPARE(dlg->m_pHelp->visibleRegion().boundingRect(), dlg->m_pHelp->rect());
        // The offset is negative once the panel has moved up, and it is added to the positions of
        // what the content paints behind the panel.
        QVERIFY(dlg->rightPanelOffset() < 0);
        const QImage after = pkSaveShot(window.data(), QStringLiteral("openchooser-big-small-screen.png"));
        // The lower separator, drawn where the panel has taken it.
        const int x = dlg->width() - 70;
        // 718 is twice 359, the row of the lower separator in drawing(). The content paints it,
        // not the panel, so it has to be moved by the same offset as the buttons.
        const int y = 718 + dlg->rightPanelOffset();
        QVERIFY(y > 0 && y < dlg->height());
        QVERIFY2(near(after.pixel(x, y), QColor(33, 34, 41)), qPrintable(describe(after.pixel(x, y))));
        QVERIFY(before.size() == after.size());

        dlg->OnOpen();
        QVERIFY(!window->isVisible());
        QCOMPARE(dlg->m_result, 2);
        QCOMPARE(dlg->m_fileName, path("a.qvd"));
    }

    // ---- Drawing ----

    void drawing()
    {
        QVERIFY(writeCollection(path("a.qvd"), "Alpha", "a1", 7, QString(), solidIcon(QColor(200, 0, 0))));
        m_settings->knownCollections = QStringList{path("a.qvd")};
        m_settings->hideDatabasePath = false;
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        COpenFileDlg *dlg = window->m_pDlg;
        // The corner picture must have loaded, or the comparison with it further down has nothing
        // to go on.
        QVERIFY(!dlg->m_background.isNull());
        // Keep the children out of the picture: only the content paints.
        dlg->m_pList->hide();
        dlg->m_pRightPanel->hide();
        dlg->m_pBottomPanel->hide();
        const QImage image = dlg->grab().toImage();
        // The size at normal scale; the positions below are counted from the right and bottom
        // edges, as the layout is.
        const int w = 800;
        const int h = 530;
        QCOMPARE(image.size(), QSize(w, h));

        // A failed QVERIFY2 returns from this lambda only, so the remaining points are still
        // checked and one run reports all that are off.
        auto check = [&](int x, int y, const QColor &colour, int tolerance) {
            const QRgb pixel = image.pixel(x, y);
            QVERIFY2(near(pixel, colour, tolerance),
                     qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(describe(pixel))));
        };
        // The header is a gradient over rows 0 to 31, just above the list at 32. Gradients get a
        // tolerance, plain areas are compared exactly.
        check(10, 0, QColor(79, 81, 92), 2);        // header top
        check(10, 31, QColor(33, 34, 46), 3);       // header bottom
        // Column 649, the last one before the right panel begins at 650.
        check(w - 151, 15, QColor(56, 57, 69), 4);  // header's right end
        check(100, 200, Qt::white, 0);              // grid area
        check(w - 50, 100, QColor(70, 72, 83), 0);  // right panel
        // The panel's edge is a dark column at 650 with a light one beside it at 651.
        check(w - 150, 100, QColor(33, 34, 41), 0); // panel edge, dark
        check(w - 149, 100, QColor(98, 101, 116), 0);
        // Row 435 holds the line on top of the strip; the strip's gradient runs below it.
        check(300, h - 95, QColor(126, 129, 142), 0); // strip line
        check(300, h - 50, QColor(55, 57, 68), 3);  // strip gradient half way
        // Each separator is a dark row with a light row under it, at 228 and 229 and again at 359
        // and 360.
        check(w - 100, 228, QColor(33, 34, 41), 0); // separators
        check(w - 100, 229, QColor(98, 101, 116), 0);
        check(w - 100, 359, QColor(33, 34, 41), 0);
        check(w - 100, 360, QColor(98, 101, 116), 0);
        check(w - 5, 228, QColor(70, 72, 83), 0);   // separators end at W - 10

        // The corner picture ends at (W - 150, H - 95).
        const QImage corner(pkTestDataFolder() + QStringLiteral("images/od-backg.jpg"));
        QVERIFY(!corner.isNull());
        // The picture's right and bottom edges touch the panel at 650 and the strip line at 435,
        // so its top left corner follows from its size.
        const QPoint origin(w - 150 - corner.width(), h - 95 - corner.height());
        for (const QPoint &p : {QPoint(60, 80), QPoint(150, 100), QPoint(199, 119)}) {
            const QRgb expected = corner.pixel(p);
            const QRgb seen = image.pixel(origin + p);
            QVERIFY2(near(seen, QColor(expected), 1), qPrintable(describe(seen)));
        }

        // The icon at (15, H - 79), 64 x 64.
        check(15 + 32, h - 79 + 32, QColor(200, 0, 0), 1);
        check(15 + 63, h - 79 + 63, QColor(200, 0, 0), 1);
        const auto red = [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 50; };
        // All 4096 pixels must be red: the icon fills its square, with no border and nothing drawn
        // over it.
        QCOMPARE(countPixels(image, QRect(15, h - 79, 64, 64), red), 64 * 64);
        // White text in the title block and on the path line.
        const auto white = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
        // Glyph shapes depend on the font, so the check only asks for some white pixels, enough to
        // show that text is there.
        QVERIFY(countPixels(image, QRect(95, h - 79, w - 420, 50), white) > 20);
        QVERIFY(countPixels(image, QRect(95, h - 22, w - 420, 22), white) > 20);

        // "Hide database path": no path line.
        m_settings->hideDatabasePath = true;
        // Grabbing paints anew, and the setting is read while painting. Only the path line goes;
        // the title block stays.
        const QImage hidden = dlg->grab().toImage();
        QCOMPARE(countPixels(hidden, QRect(95, h - 22, w - 420, 22), white), 0);
        QVERIFY(countPixels(hidden, QRect(95, h - 79, w - 420, 50), white) > 20);

        // No current row: no icon, no title block, an empty path line.
        m_settings->hideDatabasePath = false;
        // The list is hidden but still tells the content that no row is current.
        dlg->m_pList->setCurrentRow(-1);
        const QImage none = dlg->grab().toImage();
        QCOMPARE(countPixels(none, QRect(15, h - 79, 64, 64), red), 0);
        // 79 rows high, so it covers the title block and the path line in one check.
        QCOMPARE(countPixels(none, QRect(95, h - 79, w - 420, 79), white), 0);
    }

    void drawingWithoutEntries()
    {
        QScopedPointer<COpenFileDlgWin> window(newChooser());
        window->m_pDlg->m_pList->hide();
        window->m_pDlg->m_pRightPanel->hide();
        window->m_pDlg->m_pBottomPanel->hide();
        const QImage image = window->m_pDlg->grab().toImage();
        const auto white = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
        // Everything below the strip line at 435, left of the right panel: rows 436 to 529. With
        // no entry there must be no text at all.
        QCOMPARE(countPixels(image, QRect(0, 436, 650, 94), white), 0);
        // The header and the right panel are painted even when there is nothing to list.
        QVERIFY(near(image.pixel(10, 0), QColor(79, 81, 92)));
        QVERIFY(near(image.pixel(700, 100), QColor(70, 72, 83), 0));
    }
};

// Supplies the program's main function for this test class. The moc output is included below
// because the class with Q_OBJECT is defined in a .cpp file and not in a header.
PK_TEST_MAIN(TestOpenChooser)
#include "tst_openchooser.moc"
