// The new-collection wizard: proposed file names, the checks of "Create" with
// their exact messages and the resulting paths, refused names, the icon list
// in every mode (stock, custom, template icons, "Show All"), the template's
// preview count, and the keys the window drops in a real modal run.

#include "testenv.h"
#include "screenshot.h"

#include <QBuffer>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedPointer>
#include <QTemporaryDir>

#include "settings/appsettings.h"
#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "seams/modaldriver.h"
#include "collections/newfiledlg.h"
#include "collections/newfiledlgwin.h"
#include "seams/uiseam.h"

// Each test builds a wizard window on an empty collection file and a temporary folder, fills in
// its fields and then calls the slots or validateDB directly; the last two tests run the window
// modally under a CModalDriver instead. Message boxes and file dialogs are answered from scripts
// in CInfoDlgWin and CUiSeam, which have to be set before the call that opens them and are read
// back after it. What the wizard decided is read from m_result, m_resultPath and the document in
// m_data. The settings object is shared by the whole run, while the data file and the folder are
// replaced before each test.
typedef CInfoDlgWin::sAnswer Answer;

namespace {
const QString kTaken = QStringLiteral(
    "Files or folders for new collection already exists!\r\nUse another file name!");
// Expected both when the destination folder does not exist and when its path runs through a plain
// file.
const QString kBadTarget = QStringLiteral(
    "Bad DB name or destination folder is write-protected!\r\nUse another file name!");
const QString kBadName = QStringLiteral("Wrong database file name!");
const QString kBadTitle = QStringLiteral("Wrong collection name!");

// Makes the entries: a name ending with "/" is a folder, one starting with
// "@" a dangling link, any other an empty file.
void makeEntries(const QString &folder, const QStringList &entries)
{
    // Names are appended to the folder as they are, so the folder has to end with "/".
    for (const QString &entry : entries) {
        if (entry.startsWith(QLatin1Char('@'))) {
            // The target is not created, so a plain exists() check, which follows links, would
            // call the name free although the entry is there.
            QFile::link(folder + "no-such-target", folder + entry.mid(1));
        } else if (entry.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(folder + entry);
        } else {
            QFile file(folder + entry);
            // Opening for writing is what creates the file; it is closed again, still empty, when
            // the object goes out of scope.
            file.open(QIODevice::WriteOnly);
        }
    }
}

QStringList listing(const QString &folder)
{
    // Hidden brings in names that start with a dot on Unix, and System brings in dangling links,
    // which Qt otherwise leaves out. Only the folder itself is listed, not what its subfolders
    // hold.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                               | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// Pictures compared as the screen keeps them: icons go through pixmaps,
// whose premultiplied alpha rounds half-transparent edges.
QImage argb(const QImage &image)
{
    // QImage's comparison treats images of different formats as different, so both sides of a
    // QCOMPARE have to come through here.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage itemImage(QListWidgetItem *item)
{
    // The 96 x 96 is an upper bound: QIcon scales a larger picture down but returns a smaller one
    // at its own size. A 64 x 64 icon therefore comes back as 64 x 64, which templateIcons relies
    // on.
    return argb(item->icon().pixmap(96, 96).toImage());
}
} // namespace

class TestNewCollectionWizard : public QObject
{
    Q_OBJECT

private:
    QScopedPointer<CAppSettings> m_settings;
    // Built with a pointer to m_settings and declared after it, so that it is destroyed first.
    QScopedPointer<CDataFile> m_data;
    // Resetting the pointer also deletes the previous test's folder with its contents.
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_folder; // ends with "/"
    // The stock pictures' folder as the settings first gave it, kept because
    // missingStockPicturesCloseUp points the setting elsewhere. File names are appended directly,
    // so it has to end with "/".
    QString m_images;

    // Returns a window the caller owns. Mode 0 is the plain wizard, mode 1 takes a template's
    // bytes and mode 2 is for a received collection. The tests that pass bytes declare them before
    // the window, so that they outlive it.
    CNewFileDlgWin *newWizard(int mode = 0, QByteArray *bytes = nullptr)
    {
        auto *win = new CNewFileDlgWin(m_data.data(), m_settings.data(), nullptr, mode, bytes);
        win->m_content->m_folderEdit->setText(m_folder);
        // The constructor has already proposed a name for the default folder, and in mode 0
        // initDBName keeps a name it finds in the field even if it is taken. Without clearing, the
        // proposal would not be made for the test's folder.
        win->m_content->m_fileNameEdit->clear();
        win->m_content->initDBName();
        return win;
    }

    // Makes a template in memory: a standard collection with the given icon and preview count,
    // saved through a buffer into the returned bytes.
    QByteArray templateBytes(int previewImages, const QImage &icon)
    {
        CDataFile source(nullptr, nullptr);
        constructBaseFile(&source, "Template", icon, m_images);
        // Set after constructBaseFile, so the stored count does not depend on what that function
        // chooses. The field is a qint8, and the test values from -5 to 127 fit into it.
        source.doc.previewImages = qint8(previewImages);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        source.save(out, QString(), "template.qvd", false, true);
        return bytes;
    }

    // The picture expected for stock icon n, counted from 1, so list row 4 matches stockIcon(5).
    // It is made with the wizard's own mask functions: a comparison with it shows that the right
    // picture was masked, while the pixel checks in stockAndCustomIcons show what the mask does.
    QImage stockIcon(int n)
    {
        return argb(CNewFileDlg::maskedIcon(QImage(m_images + CNewFileDlg::stockIconName(n)),
                                       CNewFileDlg::alphaMask(QImage(m_images + "aimg.png"))));
    }

private slots:
    void initTestCase()
    {
        m_settings.reset(new CAppSettings(nullptr));
        m_images = m_settings->imagesFolder;
        // The wizard leaves out stock pictures it cannot find, so an incomplete folder would
        // otherwise appear later as wrong counts and names. A failure here stops the run before
        // the first test.
        QVERIFY(QFile::exists(m_images + "ctbook16.png"));
        QVERIFY(QFile::exists(m_images + "aimg.png"));
    }

    void init()
    {
        // Undoes the change made by missingStockPicturesCloseUp, as the settings object lives
        // through all tests.
        m_settings->imagesFolder = m_images;
        m_data.reset(new CDataFile(nullptr, m_settings.data()));
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_folder = m_dir->path() + "/";
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // Runs after a failed test too, so answers it left unused do not reach the next one.
    void cleanup()
    {
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // The rows differ in what counts as taken. The unnumbered proposal gives way to a file or
    // folder with the .qvd suffix, but not to a plain folder of its name; a numbered one gives way
    // to a plain folder as well. With "mybookcollection.qvd" and "mybookcollection1/" present, the
    // result is therefore "mybookcollection2".
    void proposals_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<bool>("slash");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QStringList() << 0 << "" << true << "mybookcollection";
        QTest::newRow("file taken") << QStringList({"mybookcollection.qvd"}) << 0 << "" << true
                                    << "mybookcollection1";
        QTest::newRow("folder taken") << QStringList({"mybookcollection.qvd/"}) << 1 << "" << true
                                      << "mybookcollection1";
        QTest::newRow("plain numbered folder taken")
            << QStringList({"mybookcollection.qvd", "mybookcollection1/"}) << 0 << "" << true
            << "mybookcollection2";
        QTest::newRow("plain folder alone") << QStringList({"mybookcollection/"}) << 0 << ""
                                            << true << "mybookcollection";
        QTest::newRow("folder without slash") << QStringList({"mybookcollection.qvd"}) << 0 << ""
                                              << false << "mybookcollection1";
        // In mode 0 a name already in the field is the user's and stays; validateDB is what
        // refuses it later.
        QTest::newRow("typed name kept though taken") << QStringList({"abc.qvd"}) << 0 << "abc"
                                                      << true << "abc";
        // In mode 2 the name in the field came with the collection, so a taken one gets a number
        // instead of being kept.
        QTest::newRow("received name taken") << QStringList({"Veruz.qvd"}) << 2 << "Veruz" << true
                                             << "Veruz1";
        QTest::newRow("received name free") << QStringList() << 2 << "Veruz" << true << "Veruz";
        // The number is appended to the empty name: ".qvd" is taken, so "1" is proposed.
        QTest::newRow("received empty name") << QStringList({".qvd"}) << 2 << "" << true << "1";
    }

    void proposals()
    {
        QFETCH(QStringList, existing);
        QFETCH(int, mode);
        QFETCH(QString, preset);
        QFETCH(bool, slash);
        QFETCH(QString, expected);
        makeEntries(m_folder, existing);
        QScopedPointer<CNewFileDlgWin> win(newWizard(mode));
        CNewFileDlg *dlg = win->m_content;
        // Replaces what newWizard filled in, and initDBName is run again on the row's own folder
        // and name.
        dlg->m_folderEdit->setText(slash ? m_folder : m_dir->path());
        dlg->m_fileNameEdit->setText(preset);
        dlg->initDBName();
        QCOMPARE(dlg->m_fileNameEdit->text(), expected);
        // The proposal must find taken names without the closing slash too, yet leave the folder's
        // text as it was.
        QCOMPARE(dlg->m_folderEdit->text(), slash ? m_folder : m_dir->path());
    }

    // An empty message marks a row that is accepted, and resultPath is then relative to the test's
    // folder. Entries are created in that folder, while subFolder is only appended to the path
    // typed and is not created.
    void checks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("subFolder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("resultPath");
        const QStringList none;
        QTest::newRow("abc") << "abc" << "Books" << none << "" << "" << "abc.qvd/abc.qvd";
        QTest::newRow("abc.qvd") << "abc.qvd" << "Books" << none << "" << "" << "abc.qvd/abc.qvd";
        QTest::newRow("blanks inside the title") << "abc" << "My  Books" << none << "" << ""
                                                 << "abc.qvd/abc.qvd";
        // Name and title are both wrong here; the message about the name shows which is checked
        // first.
        QTest::newRow("name checked first") << "" << "" << none << "" << kBadName << "";
        QTest::newRow("slash") << "a/b" << "Books" << none << "" << kBadName << "";
        QTest::newRow("backslash") << "a\\b" << "Books" << none << "" << kBadName << "";
        QTest::newRow("parent") << ".." << "Books" << none << "" << kBadName << "";
        QTest::newRow("parent path") << "../abc" << "Books" << none << "" << kBadName << "";
        QTest::newRow("inner dot") << "a.b" << "Books" << none << "" << kBadName << "";
        QTest::newRow("other suffix case") << "abc.QVD" << "Books" << none << "" << kBadName << "";
        QTest::newRow("suffix only") << ".qvd" << "Books" << none << "" << kBadName << "";
        QTest::newRow("hidden") << ".abc" << "Books" << none << "" << kBadName << "";
        // One suffix may be typed, as in "abc.qvd"; a second one leaves a dot inside the name,
        // which is refused as in "a.b".
        QTest::newRow("double suffix") << "abc.qvd.qvd" << "Books" << none << "" << kBadName << "";
        QTest::newRow("blank title") << "abc" << "   " << none << "" << kBadTitle << "";
        QTest::newRow("empty title") << "abc" << "" << none << "" << kBadTitle << "";
        QTest::newRow("folder taken") << "abc" << "Books" << QStringList({"abc.qvd/"}) << ""
                                      << kTaken << "";
        // The suffix typed is not doubled: "abc.qvd" collides with the entry "abc.qvd", just as
        // "abc" does in the row above.
        QTest::newRow("file taken") << "abc.qvd" << "Books" << QStringList({"abc.qvd"}) << ""
                                    << kTaken << "";
        QTest::newRow("dangling link") << "abc" << "Books" << QStringList({"@abc.qvd"}) << ""
                                       << kTaken << "";
        QTest::newRow("missing folder") << "abc" << "Books" << none << "missing/" << kBadTarget
                                        << "";
        QTest::newRow("folder is a file") << "abc" << "Books" << QStringList({"plain"})
                                          << "plain/" << kBadTarget << "";
    }

    void checks()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QStringList, existing);
        QFETCH(QString, subFolder);
        QFETCH(QString, message);
        QFETCH(QString, resultPath);
        makeEntries(m_folder, existing);
        // Taken after the row's entries are made, so that the comparison at the end shows only
        // what validateDB itself left or removed.
        const QStringList before = listing(m_folder);

        QScopedPointer<CNewFileDlgWin> win(newWizard(0));
        CNewFileDlg *dlg = win->m_content;
        const QString folder = m_folder + subFolder;
        dlg->m_folderEdit->setText(folder);
        dlg->m_fileNameEdit->setText(name);
        dlg->m_titleEdit->setText(title);

        // One answer is ready for the single box a refusal shows. Accepted rows get it too and
        // check that no box was asked.
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        const bool ok = dlg->validateDB();
        const QList<CInfoDlgWin::sAsked> boxes = CInfoDlgWin::askedBoxes();
        if (message.isEmpty()) {
            QVERIFY(ok);
            QVERIFY(boxes.isEmpty());
            QCOMPARE(dlg->m_resultPath, m_folder + resultPath);
            // On success in mode 0 the folder field moves on to the collection's own folder. The
            // name is fixed here because the accepted rows all lead to "abc.qvd".
            QCOMPARE(dlg->m_folderEdit->text(), m_folder + "abc.qvd/");
        } else {
            QVERIFY(!ok);
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes.at(0).title, QString("Error"));
            QCOMPARE(boxes.at(0).text, message);
            // A refusal must leave no path behind that a caller could take for a result, and the
            // folder field stays as typed for another try.
            QCOMPARE(dlg->m_resultPath, QString(""));
            QCOMPARE(dlg->m_folderEdit->text(), folder);
        }
        // The checks leave nothing behind; the name and the title stay as typed.
        QCOMPARE(listing(m_folder), before);
        QCOMPARE(dlg->m_fileNameEdit->text(), name);
        QCOMPARE(dlg->m_titleEdit->text(), title);
    }

    void receivedModeKeepsFolder()
    {
        QScopedPointer<CNewFileDlgWin> win(newWizard(2));
        CNewFileDlg *dlg = win->m_content;
        QCOMPARE(win->size(), QSize(800, 150));
        QCOMPARE(win->windowTitle(), QString("New Collection"));
        // The window is not shown in this test, so isVisible() would be false for every child;
        // isHidden() tells which ones the wizard itself has hidden.
        QVERIFY(dlg->m_iconList->isHidden());
        QVERIFY(dlg->m_customIconButton->isHidden());
        QVERIFY(dlg->m_previewCountCombo->isHidden());
        QVERIFY(dlg->m_showAllButton->isHidden());
        QCOMPARE(dlg->m_createButton->pos(), QPoint(410, 120));
        QCOMPARE(dlg->m_cancelButton->pos(), QPoint(210, 120));
        dlg->m_fileNameEdit->setText("Veruz");
        dlg->m_titleEdit->setText("Received");
        CInfoDlgWin::setScriptedAnswers({});
        QVERIFY(dlg->validateDB());
        QCOMPARE(dlg->m_resultPath, m_folder + "Veruz.qvd/Veruz.qvd");
        // Unlike mode 0, the folder field does not move into "Veruz.qvd/", although the result
        // path does contain that folder.
        QCOMPARE(dlg->m_folderEdit->text(), m_folder);
        // A received name that would leave the folder is refused as well.
        dlg->m_fileNameEdit->setText("../Veruz");
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        QVERIFY(!dlg->validateDB());
        // value(0) gives an empty entry if no box was asked, so the test then fails on the text
        // instead of reading past the end of the list.
        QCOMPARE(CInfoDlgWin::askedBoxes().value(0).text, kBadName);
    }

    void createBuildsStandardCollection()
    {
        QScopedPointer<CNewFileDlgWin> win(newWizard(0));
        CNewFileDlg *dlg = win->m_content;
        QCOMPARE(win->size(), QSize(800, 580));
        QCOMPARE(dlg->m_createButton->pos(), QPoint(410, 550));
        QCOMPARE(dlg->m_cancelButton->pos(), QPoint(210, 550));
        QCOMPARE(dlg->m_previewQualityCombo->currentIndex(), 1);
        QCOMPARE(dlg->m_previewCountCombo->currentIndex(), 0);
        // Shown so that isVisible() after OnOk proves that the window was closed.
        win->show();
        dlg->m_fileNameEdit->setText("abc");
        pkSaveShot(win.data(), "wizard.png");
        // The blanks at the ends and the double one inside must reach the document unchanged; a
        // title is refused only when nothing but blanks is in it.
        dlg->m_titleEdit->setText(" My  Books ");
        dlg->m_iconList->setCurrentRow(4);
        CInfoDlgWin::setScriptedAnswers({});
        dlg->OnOk();
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
        QCOMPARE(dlg->m_result, 0);
        QVERIFY(!win->isVisible());
        QCOMPARE(dlg->m_resultPath, m_folder + "abc.qvd/abc.qvd");
        QCOMPARE(dlg->m_folderEdit->text(), m_folder + "abc.qvd/");
        QCOMPARE(m_data->doc.title, QString(" My  Books "));
        QCOMPARE(m_data->doc.fields.size(), 34);
        QCOMPARE(m_data->doc.pages.size(), 2);
        QCOMPARE(argb(m_data->doc.icon), stockIcon(5));
        // Nothing is written: the opener makes the collection on disk.
        QVERIFY(listing(m_folder).isEmpty());
    }

    void failedCreateThenCancel()
    {
        // A title and one field mark the document beforehand. They must survive both a refused
        // Create and a Cancel, which shows that the document is filled only once the checks have
        // passed.
        m_data->doc.title = "Keep";
        CDataFile::sdtype field;
        field.fieldId = "mine";
        field.type = CDataFile::DT_STRING;
        m_data->doc.fields.append(field);
        QScopedPointer<CNewFileDlgWin> win(newWizard(0));
        CNewFileDlg *dlg = win->m_content;
        win->show();
        dlg->m_titleEdit->setText("   ");
        CInfoDlgWin::setScriptedAnswers({Answer(0)});
        dlg->OnOk();
        QCOMPARE(CInfoDlgWin::askedBoxes().size(), 1);
        QVERIFY(win->isVisible());
        dlg->OnCancel();
        QVERIFY(!win->isVisible());
        // -1 is the result of a cancelled wizard, 0 that of a created collection.
        QCOMPARE(dlg->m_result, -1);
        QCOMPARE(m_data->doc.title, QString("Keep"));
        QCOMPARE(m_data->doc.fields.size(), 1);
    }

    void stockAndCustomIcons()
    {
        QScopedPointer<CNewFileDlgWin> win(newWizard(0));
        CNewFileDlg *dlg = win->m_content;
        QCOMPARE(dlg->m_iconList->count(), 16);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(dlg->m_iconList->item(i)->text(), QString("Veruz %1").arg(i + 1));
        QCOMPARE(dlg->m_iconList->currentRow(), 0);
        QVERIFY(dlg->m_showAllButton->isHidden());
        // The mask cuts the corners away and keeps the middle.
        const QImage first = itemImage(dlg->m_iconList->item(0));
        QCOMPARE(first.size(), QSize(96, 96));
        QCOMPARE(qAlpha(first.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(first.pixel(48, 48)), 255);
        QCOMPARE(first, stockIcon(1));

        // A custom picture of another shape is stretched to 96 x 96 and masked.
        QImage wide(200, 50, QImage::Format_RGB32);
        wide.fill(QColor(200, 30, 30));
        const QString picture = m_folder + "wide.png";
        QVERIFY(wide.save(picture));
        // The name would pass the dialog's filter, but the content is text, so loading it as a
        // picture fails.
        QFile notPicture(m_folder + "notes.png");
        QVERIFY(notPicture.open(QIODevice::WriteOnly));
        notPicture.write("not a picture");
        notPicture.close();
        // One entry for each of the three calls below, in order: an empty list stands for a
        // cancelled dialog, then the unreadable file, then the real picture.
        CUiSeam::setScriptedPaths({{}, {notPicture.fileName()}, {picture}});
        dlg->OnCustomIcon(); // cancelled
        dlg->OnCustomIcon(); // unreadable
        QCOMPARE(dlg->m_iconList->count(), 16);
        dlg->OnCustomIcon();
        QCOMPARE(dlg->m_iconList->count(), 17);
        QCOMPARE(dlg->m_iconList->currentRow(), 16);
        // The number is the row count after adding: 16 stock icons and this one make 17.
        QCOMPARE(dlg->m_iconList->item(16)->text(), QString("Custom 17"));
        const QList<CUiSeam::sCall> calls = CUiSeam::calls();
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls.at(0).caption, QString("Open Image"));
        QCOMPARE(calls.at(0).filter, QString("Image Files (*.png *.jpg *.jpeg *.gif *.bmp)"));
        const QImage custom = itemImage(dlg->m_iconList->item(16));
        QCOMPARE(custom.size(), QSize(96, 96));
        QCOMPARE(qAlpha(custom.pixel(0, 0)), 0);
        QCOMPARE(custom.pixel(48, 48), qRgba(200, 30, 30, 255));
        QCOMPARE(custom.pixel(90, 48), qRgba(200, 30, 30, 255));
        // Scaled in proportion, 200 x 50 would become 96 x 24 and could not fill both the middle
        // and row 90. The colour found at both shows that the picture was stretched.
        QCOMPARE(custom.pixel(48, 90), qRgba(200, 30, 30, 255));

        dlg->constructBaseFile();
        QCOMPARE(argb(m_data->doc.icon), custom);

        // Without a current item the icon is the first stock picture as it is.
        dlg->m_iconList->setCurrentItem(nullptr);
        dlg->constructBaseFile();
        QCOMPARE(argb(m_data->doc.icon), argb(QImage(m_images + "ctbook01.png")));
        // A current item whose decoration is no picture gives no icon.
        QListWidgetItem *odd = new QListWidgetItem("odd", dlg->m_iconList);
        // A string in the decoration role cannot be turned into an icon, so the item has a current
        // row but no picture to give.
        odd->setData(Qt::DecorationRole, QString("text"));
        dlg->m_iconList->setCurrentItem(odd);
        dlg->constructBaseFile();
        QVERIFY(m_data->doc.icon.isNull());
    }

    void missingStockPicturesCloseUp()
    {
        QTemporaryDir images;
        const QString folder = images.path() + "/";
        QVERIFY(QFile::copy(m_images + "ctbook03.png", folder + "ctbook03.png"));
        QVERIFY(QFile::copy(m_images + "ctbook11.png", folder + "ctbook11.png"));
        // Has to be set before the window is made, as the list is filled during construction. The
        // folder holds two stock pictures and no mask.
        m_settings->imagesFolder = folder;
        QScopedPointer<CNewFileDlgWin> win(newWizard(0));
        CNewFileDlg *dlg = win->m_content;
        QCOMPARE(dlg->m_iconList->count(), 2);
        QCOMPARE(dlg->m_iconList->item(0)->text(), QString("Veruz 1"));
        // The labels follow the rows and not the file names: ctbook11.png becomes "Veruz 2", with
        // no gaps for the pictures that are absent.
        QCOMPARE(dlg->m_iconList->item(1)->text(), QString("Veruz 2"));
        // Without the mask picture the icons keep their own alpha.
        QCOMPARE(itemImage(dlg->m_iconList->item(1)), argb(QImage(folder + "ctbook11.png")));
    }

    void templateIcons()
    {
        // Smaller than 96 x 96 and opaque to the corners, so that stretching or masking would show
        // in the comparison.
        QImage icon(64, 64, QImage::Format_ARGB32);
        icon.fill(QColor(20, 160, 60));
        QByteArray bytes = templateBytes(2, icon);
        QScopedPointer<CNewFileDlgWin> win(newWizard(1, &bytes));
        CNewFileDlg *dlg = win->m_content;
        QCOMPARE(dlg->m_iconList->count(), 1);
        QCOMPARE(dlg->m_iconList->item(0)->text(), QString());
        QCOMPARE(dlg->m_iconList->currentRow(), 0);
        // The template's icon as stored: neither stretched nor masked.
        QCOMPARE(itemImage(dlg->m_iconList->item(0)), argb(icon));
        QCOMPARE(dlg->m_previewCountCombo->currentText(), QString("2"));
        QVERIFY(!dlg->m_showAllButton->isHidden());

        QImage custom(30, 30, QImage::Format_RGB32);
        custom.fill(Qt::blue);
        QVERIFY(custom.save(m_folder + "custom.png"));
        CUiSeam::setScriptedPaths({{m_folder + "custom.png"}});
        dlg->OnCustomIcon();
        QCOMPARE(dlg->m_iconList->count(), 2);
        QCOMPARE(dlg->m_iconList->item(1)->text(), QString("Custom 2"));

        dlg->m_showAllButton->click();
        QVERIFY(!dlg->m_showAllButton->isEnabled());
        // The list is built anew: the template's icon and the 16 stock icons make 17. The custom
        // icon added above is gone, otherwise there would be 18.
        QCOMPARE(dlg->m_iconList->count(), 17);
        QCOMPARE(dlg->m_iconList->item(0)->text(), QString());
        QCOMPARE(itemImage(dlg->m_iconList->item(0)), argb(icon));
        for (int i = 1; i < 17; ++i)
            QCOMPARE(dlg->m_iconList->item(i)->text(), QString("Custom %1").arg(i + 1));
        // Row 0 belongs to the template, so here the row equals the stock number: row 16 shows
        // stock icon 16, labelled "Custom 17".
        QCOMPARE(itemImage(dlg->m_iconList->item(16)), stockIcon(16));
        QCOMPARE(dlg->m_iconList->currentRow(), 0);

        // "Create" builds the standard collection with the wizard's title and
        // the template's icon; the opener then writes the template.
        dlg->m_fileNameEdit->setText("fromtemplate");
        dlg->m_titleEdit->setText("From template");
        CInfoDlgWin::setScriptedAnswers({});
        dlg->OnOk();
        QCOMPARE(dlg->m_result, 0);
        QCOMPARE(m_data->doc.title, QString("From template"));
        QCOMPARE(argb(m_data->doc.icon), argb(icon));
        QCOMPARE(dlg->m_resultPath, m_folder + "fromtemplate.qvd/fromtemplate.qvd");
    }

    void templateWithoutIconShowsFallback()
    {
        QByteArray bytes = templateBytes(1, QImage());
        QScopedPointer<CNewFileDlgWin> win(newWizard(1, &bytes));
        CNewFileDlg *dlg = win->m_content;
        // The row for the template exists even without a picture; noimage.png takes its place only
        // when the list is rebuilt by slotShowAllIcon.
        QVERIFY(dlg->m_iconList->item(0)->icon().isNull());
        dlg->slotShowAllIcon();
        // The picture at its own size (an icon never scales a picture up).
        const QImage shown = dlg->m_iconList->item(0)->icon().pixmap(1024, 1024).toImage();
        QCOMPARE(argb(shown), argb(QImage(m_images + "noimage.png")));
    }

    // The combo box offers 1 to 3, and a stored count outside that range is brought to the nearer
    // end: 7 shows as 3 and -5 as 1.
    void templatePreviewCount_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("3") << 3 << "3";
        QTest::newRow("0 clamped") << 0 << "1";
        QTest::newRow("7 clamped") << 7 << "3";
        QTest::newRow("-5 clamped") << -5 << "1";
        QTest::newRow("127 clamped") << 127 << "3";
    }

    void templatePreviewCount()
    {
        QFETCH(int, stored);
        QFETCH(QString, shown);
        QByteArray bytes = templateBytes(stored, QImage());
        QScopedPointer<CNewFileDlgWin> win(newWizard(1, &bytes));
        QCOMPARE(win->m_content->m_previewCountCombo->currentText(), shown);
    }

    // Unreadable bytes must not stop the wizard: it opens with one row without an icon and a
    // preview count of 1. After "Show All" the first row stays empty, unlike that of a readable
    // template without an icon, which gets noimage.png.
    void templateBytesNotACollection()
    {
        QByteArray bytes("this is no collection file at all");
        QScopedPointer<CNewFileDlgWin> win(newWizard(1, &bytes));
        CNewFileDlg *dlg = win->m_content;
        QCOMPARE(dlg->m_iconList->count(), 1);
        QVERIFY(dlg->m_iconList->item(0)->icon().isNull());
        QCOMPARE(dlg->m_previewCountCombo->currentText(), QString("1"));
        dlg->slotShowAllIcon();
        QCOMPARE(dlg->m_iconList->count(), 17);
        QVERIFY(dlg->m_iconList->item(0)->icon().isNull());
    }

    void browse()
    {
        QScopedPointer<CNewFileDlgWin> win(newWizard(0));
        CNewFileDlg *dlg = win->m_content;
        const QString other = m_folder + "other";
        QVERIFY(QDir().mkpath(other));
        // A cancelled dialog, a folder that exists, and a path that was not created on disk.
        CUiSeam::setScriptedPaths({{}, {other}, {m_folder + "untitled"}});
        dlg->OnBrowse();
        QCOMPARE(dlg->m_folderEdit->text(), m_folder);
        dlg->OnBrowse();
        // The dialog returns the folder without a closing slash; the wizard adds it, because names
        // are appended directly to this text.
        QCOMPARE(dlg->m_folderEdit->text(), other + "/");
        dlg->OnBrowse();
        // "untitled" does not exist, and the field ends up at the folder that would contain it, no
        // longer at "other/".
        QCOMPARE(dlg->m_folderEdit->text(), m_folder);
        QCOMPARE(CUiSeam::calls().value(0).caption, QString("Add DataBase"));
        QCOMPARE(CUiSeam::calls().value(0).function, QString("getExistingDirectory"));
    }

    void defaultFolderCreated()
    {
        const QString docFolder = CAppSettings::getDefaultDocFolder(QString());
        // Removed before the window is made, because the constructor is what must create it again.
        // The whole folder goes, so it has to be one the test may lose.
        QDir(docFolder).removeRecursively();
        // Built without newWizard, which would replace the very folder and name that are checked
        // here.
        CNewFileDlgWin win(m_data.data(), m_settings.data(), nullptr, 0, nullptr);
        QVERIFY(QFileInfo(docFolder).isDir());
        QCOMPARE(win.m_content->m_folderEdit->text(), docFolder);
        QVERIFY(win.m_content->m_folderEdit->isReadOnly());
        QCOMPARE(win.m_content->m_fileNameEdit->text(), QString("mybookcollection"));
    }

    void keysDropped()
    {
        QScopedPointer<CNewFileDlgWin> win(newWizard(0));
        CNewFileDlg *dlg = win->m_content;
        // Name and title are valid on purpose: if one of the keys worked as Create, it would
        // succeed, and the result and the document's fields would give it away.
        dlg->m_fileNameEdit->setText("abc");
        dlg->m_titleEdit->setText("Books");
        CInfoDlgWin::setScriptedAnswers({});
        bool stillOpen = false;
        CModalDriver driver;
        // With the focus on the Create button, Return and Enter would normally press it; the later
        // steps repeat the keys from the title field.
        driver.act([dlg](QWidget *) { dlg->m_createButton->setFocus(); }, "New Collection")
            .key(Qt::Key_Escape, "New Collection")
            .key(Qt::Key_Return, "New Collection")
            .key(Qt::Key_Enter, "New Collection")
            .act([dlg](QWidget *) { dlg->m_titleEdit->setFocus(); }, "New Collection")
            .key(Qt::Key_Return, "New Collection")
            .key(Qt::Key_Escape, "New Collection")
            .act([&stillOpen, &win](QWidget *w) { stillOpen = w == win.data() && w->isVisible(); },
                 "New Collection")
            .click("Cancel", "New Collection");
        // Started before exec(), which returns only when the window closes; the steps run inside
        // its event loop.
        driver.start();
        win->exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        // Recorded just before Cancel is clicked, so it shows that the keys had not closed the
        // window.
        QVERIFY(stillOpen);
        QCOMPARE(dlg->m_result, -1);
        QVERIFY(m_data->doc.fields.isEmpty());
        QVERIFY(CInfoDlgWin::askedBoxes().isEmpty());
    }

    void createInModalRun()
    {
        QScopedPointer<CNewFileDlgWin> win(newWizard(0));
        CModalDriver driver;
        // Field 1 is the file name and field 2 the title. The emptied name makes the first Create
        // fail with a real "Error" box, as no answers are scripted. Once that is closed, the same
        // window takes corrected values and the second Create ends the run.
        driver.type(1, "", "New Collection")
            .click("Create", "New Collection")
            .act([](QWidget *) {}, "Error")
            .click("Ok", "Error")
            .type(1, "mine", "New Collection")
            .type(2, "Mine", "New Collection")
            .click("Create", "New Collection");
        driver.start();
        win->exec();
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join("; ")));
        QCOMPARE(win->m_content->m_result, 0);
        QCOMPARE(win->m_content->m_resultPath, m_folder + "mine.qvd/mine.qvd");
        QCOMPARE(m_data->doc.title, QString("Mine"));
    }
};

PK_TEST_MAIN(TestNewCollectionWizard)
#include "tst_newcollectionwizard.moc"
