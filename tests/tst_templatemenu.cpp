// The "Style" menu of item-view templates: listing the user's template
// folder, checking the current layout's page, storing a choice and applying it.
#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "itempane/itempreview.h"
#include "collection/storage.h"
#include "itempane/templatemenu.h"
#include "testenv.h"
#include "testbuilders.h"

namespace {

// Checks the menu that offers the user's HTML templates for the item pane. Tests with a Fixture
// write files into a temporary folder, have the menu rebuilt through OnUpdateTemplatesSet or the
// pane's loadMenuTemplates, and read the entries back by text, data and check mark. A choice
// travels from an entry's trigger into the current layout's templateName, then into
// doc.layoutStrings and the pane, and returns as the check mark of the rebuilt menu. The name
// rules are tested apart, from a table and without a fixture.
struct Fixture
{
    // Members are destroyed from the last to the first, so the menu and pane go before the data
    // file they point to, and that before the storage and settings. Keep each member below what it
    // uses.
    QTemporaryDir dir;
    CAppSettings settings;
    std::unique_ptr<CStorage> storage;
    std::unique_ptr<CDataFile> data;
    std::unique_ptr<CItemPreview> pane;
    std::unique_ptr<CTemplateMenu> menu;

    Fixture()
    {
        // Must be set before folder() is called, which builds its path from it.
        settings.userFolder = dir.path() + QStringLiteral("/user");
        QDir().mkpath(folder());
        storage.reset(new CStorage(nullptr, CStorageSettings()));
        data.reset(new CDataFile(storage.get(), &settings));
        data->doc.fields.append(makeTitledField(3, QStringLiteral("Title"), QStringLiteral("title")));
        const QList<CDataFile::layoutBlock> blocks = {makeBlock(0, QStringLiteral("title"))};
        // Two layouts with the same block, so that a test can see a choice change the current
        // layout and leave the other alone.
        data->layouts = {makeLayout(QStringLiteral("Default"), blocks),
                         makeLayout(QStringLiteral("Other"), blocks)};
        pane.reset(new CItemPreview(data.get(), nullptr));
        menu.reset(new CTemplateMenu(data.get(), pane.get(), nullptr));
    }

    QString folder() const
    {
        // The closing slash lets callers append a file name directly.
        return settings.userFolder + QStringLiteral("/OstrelPK/templatePreview.qvd/");
    }

    void write(const QString &name, const QByteArray &bytes = "<p>user %%POS0%%</p>")
    {
        QFile f(folder() + name);
        // A failure here returns from write() only: the test is marked as failed but its body goes
        // on. The file is flushed and closed when f goes out of scope.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QStringList texts() const
    {
        QStringList list;
        const QList<QAction *> actions = menu->actions();
        for (const QAction *a : actions)
            list.append(a->text());
        return list;
    }

    QStringList checked() const
    {
        QStringList list;
        const QList<QAction *> actions = menu->actions();
        for (const QAction *a : actions) {
            // Collects the data and not the text, so a test sees the stored page name: "Book
            // Card.html" where texts() has "Book Card".
            if (a->isChecked())
                list.append(a->data().toString());
        }
        return list;
    }

    QAction *entry(const QString &text) const
    {
        const QList<QAction *> actions = menu->actions();
        for (QAction *a : actions) {
            // Gives the first match, or nullptr when there is none. Callers look the entry up
            // again after a rebuild instead of keeping the pointer.
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }
};

} // namespace

class TestTemplateMenu : public QObject
{
    Q_OBJECT
private slots:
    void defaultAlone()
    {
        Fixture fx;
        QCOMPARE(fx.menu->title(), QStringLiteral("Style"));
        fx.menu->OnUpdateTemplatesSet();
        QCOMPARE(fx.texts(), QStringList(QStringLiteral("Default")));
        QCOMPARE(fx.checked(), QStringList(QStringLiteral("default")));
        QCOMPARE(fx.menu->m_group->actions().size(), 1);
        QVERIFY(fx.menu->m_group->isExclusive());

        // A page that is not there leaves every entry unchecked.
        fx.data->layouts[0].templateName = QStringLiteral("Gone.html");
        fx.menu->OnUpdateTemplatesSet();
        QCOMPARE(fx.texts(), QStringList(QStringLiteral("Default")));
        QCOMPARE(fx.checked(), QStringList());

        // No template folder at all: still "Default".
        QDir(fx.folder()).removeRecursively();
        // Undoes the missing page set above, so that only the missing folder is new in this step.
        fx.data->layouts[0].templateName = QStringLiteral("default");
        fx.menu->OnUpdateTemplatesSet();
        QCOMPARE(fx.texts(), QStringList(QStringLiteral("Default")));
    }

    void listing()
    {
        Fixture fx;
        fx.write(QStringLiteral("b.html"));
        fx.write(QStringLiteral("Book Card.html"));
        fx.write(QStringLiteral("a.html"));
        fx.write(QStringLiteral("A.html"));
        fx.write(QStringLiteral("zeta.HTML"));
        fx.write(QStringLiteral("notes.txt"));
        fx.write(QStringLiteral("page.html.bak"));
        // Names the stored layout string cannot keep are not offered.
        fx.write(QStringLiteral("x&y.html"));
        fx.write(QStringLiteral("h#1.html"));
        fx.write(QStringLiteral("p|q.html"));
        // Neither folders nor links leading out of the folder.
        QDir(fx.folder()).mkdir(QStringLiteral("dir.html"));
        // A folder named like a page without its suffix must not add a second "Book Card".
        QDir(fx.folder()).mkdir(QStringLiteral("Book Card"));
        // Lands one level above the template folder, as the target for the link that leads out.
        fx.write(QStringLiteral("../outside.html"));
        QVERIFY(QFile::link(fx.folder() + QStringLiteral("../outside.html"), fx.folder() + QStringLiteral("out.html")));
        // A link whose target lies inside the folder is offered under its own name, "same".
        QVERIFY(QFile::link(fx.folder() + QStringLiteral("b.html"), fx.folder() + QStringLiteral("same.html")));

        fx.menu->OnUpdateTemplatesSet();
        const QStringList texts = fx.texts();
        // "Default" and six pages: A, a, b, Book Card, same and zeta. This needs a file system
        // that keeps a.html and A.html apart; otherwise the second write replaces the first file.
        QCOMPARE(texts.size(), 7);
        QCOMPARE(texts.at(0), QStringLiteral("Default"));
        // Ordered ignoring case; names differing only in case side by side.
        QCOMPARE(QSet<QString>({texts.at(1), texts.at(2)}), QSet<QString>({"A", "a"}));
        // Starts at 3 to skip "Default" and the A/a pair, whose own order is left open.
        QCOMPARE(texts.mid(3), (QStringList{"b", "Book Card", "same", "zeta"}));
        QCOMPARE(fx.entry(QStringLiteral("Book Card"))->data().toString(), QStringLiteral("Book Card.html"));
        // The text loses the suffix, but the data keeps it with its case, since it has to name the
        // file.
        QCOMPARE(fx.entry(QStringLiteral("zeta"))->data().toString(), QStringLiteral("zeta.HTML"));
        for (QAction *a : fx.menu->actions())
            QVERIFY(a->isCheckable());
        QCOMPARE(fx.menu->m_group->actions().size(), 7);
    }

    void choosing()
    {
        Fixture fx;
        fx.write(QStringLiteral("Book Card.html"));
        fx.data->doc.currentLayout = 1;
        fx.pane->loadMenuTemplates();
        // Applying a layout rebuilds the menu.
        QCOMPARE(fx.texts(), (QStringList{"Default", "Book Card"}));
        QCOMPARE(fx.checked(), QStringList(QStringLiteral("default")));
        // Cleared so that the check after the choice shows whether choosing a page marks the file
        // as modified; it must not.
        fx.data->local.modified = false;

        fx.entry(QStringLiteral("Book Card"))->trigger();
        QCOMPARE(fx.data->layouts.at(1).templateName, QStringLiteral("Book Card.html"));
        QCOMPARE(fx.data->layouts.at(0).templateName, QStringLiteral("default"));
        // One choice writes the strings of both layouts, not just that of the changed one.
        QCOMPARE(fx.data->doc.layoutStrings.size(), 2);
        // The page name is the last part, after an "&", which is why a name with that character
        // cannot be stored.
        QVERIFY(fx.data->doc.layoutStrings.at(1).endsWith(QStringLiteral("&Book Card.html")));
        QVERIFY(fx.data->doc.layoutStrings.at(0).startsWith(QStringLiteral("Default&")));
        // The pane shows the chosen page, and the rebuilt menu checks it.
        QVERIFY(fx.pane->m_template.startsWith(QStringLiteral("<p>user <div")));
        QCOMPARE(fx.checked(), QStringList(QStringLiteral("Book Card.html")));
        QVERIFY(!fx.data->local.modified);
        // Objects given to deleteLater wait for an event loop, and none runs inside this test.
        // Their deletion is forced here, after which the group must hold only the two current
        // entries.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(fx.menu->m_group->actions().size(), 2);

        // The stored strings read back with the chosen page.
        QList<CDataFile::layoutType> reread;
        // Read into a list of its own, so that the names cannot come from data->layouts.
        QVERIFY(CDataFile::loadLayTemplList(fx.data.get(), &reread));
        QCOMPARE(reread.size(), 2);
        QCOMPARE(reread.at(1).templateName, QStringLiteral("Book Card.html"));

        // Back to the built-in page.
        fx.entry(QStringLiteral("Default"))->trigger();
        QCOMPARE(fx.data->layouts.at(1).templateName, QStringLiteral("default"));
        QVERIFY(fx.pane->m_template.startsWith(QStringLiteral("<!DOCTYPE")));
        QCOMPARE(fx.checked(), QStringList(QStringLiteral("default")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void currentLayoutOutOfRange()
    {
        Fixture fx;
        fx.write(QStringLiteral("Card.html"));
        fx.data->layouts[0].templateName = QStringLiteral("Card.html");
        fx.data->doc.currentLayout = 9;
        fx.menu->OnUpdateTemplatesSet();
        // With two layouts the valid indexes are 0 and 1. An index of 9 goes to 0, not to the
        // nearest valid one, and the check mark then follows the page of layout 0.
        QCOMPARE(fx.data->doc.currentLayout, 0);
        QCOMPARE(fx.checked(), QStringList(QStringLiteral("Card.html")));
        fx.data->doc.currentLayout = -3;
        fx.menu->OnUpdateTemplatesSet();
        QCOMPARE(fx.data->doc.currentLayout, 0);
    }

    void noLayouts()
    {
        Fixture fx;
        fx.write(QStringLiteral("Card.html"));
        fx.data->layouts.clear();
        fx.menu->OnUpdateTemplatesSet();
        // Without a layout not even "Default" is offered.
        QVERIFY(fx.menu->actions().isEmpty());
        // Nothing to store the choice in.
        fx.menu->OnTemplateSelected();
        QVERIFY(fx.data->doc.layoutStrings.isEmpty());
    }

    void templateNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Card.html" << true;
        QTest::newRow("spaces") << "Book Card.html" << true;
        QTest::newRow("upper suffix") << "A.HTML" << true;
        QTest::newRow("non-ascii") << QString::fromUtf8("Küche.html") << true;
        // Nothing is left as page name once the suffix is taken off.
        QTest::newRow("suffix only") << ".html" << false;
        // The page name names the picture folder: not this folder or the one above.
        QTest::newRow("page name is a dot") << "..html" << false;
        QTest::newRow("page name is two dots") << "...html" << false;
        // Three dots are an ordinary name; only one or two have a meaning in a path.
        QTest::newRow("page name of three dots") << "....html" << true;
        QTest::newRow("parent") << "../x.html" << false;
        QTest::newRow("folder") << "sub/x.html" << false;
        QTest::newRow("backslash") << "sub\\x.html" << false;
        QTest::newRow("ampersand") << "a&b.html" << false;
        QTest::newRow("hash") << "a#b.html" << false;
        QTest::newRow("bar") << "a|b.html" << false;
        QTest::newRow("line feed") << "a\nb.html" << false;
        QTest::newRow("htm") << "a.htm" << false;
        // This word in templateName stands for the built-in page, so it does not count as a file
        // name.
        QTest::newRow("default") << "default" << false;
        QTest::newRow("empty") << "" << false;
    }

    void templateNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(CTemplateMenu::isTemplateName(name), accepted);
    }
};

PK_TEST_MAIN(TestTemplateMenu)
#include "tst_templatemenu.moc"
