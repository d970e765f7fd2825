// Saving the entry form: every field type and its length limit, saving only
// what changed (over-long texts, unknown Fixed Category values, rounded
// numbers stay as they are; nothing at all for an unchanged quick edit), new
// items from the default values, the default-values dialog, the Icon
// following the "images" list, several items at once, and the formula
// preview working on a copy.
#include <QComboBox>
#include <QDir>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>

#include "settings/appsettings.h"
#include "pictures/camwidget.h"
#include "pictures/capturebridge.h"
#include "dialogs/categorymanager.h"
#include "widgets/combobox.h"
#include "collection/constructbasefile.h"
#include "widgets/dateedit.h"
#include "widgets/elistwidget.h"
#include "entryform/entrydlg.h"
#include "entryform/entrydlgwin.h"
#include "entryformfixture.h"
#include "fakeframesource.h"
#include "fieldeditors/formulawidget.h"
#include "pictures/imagemanager.h"
#include "dialogs/infodlgwin.h"
#include "widgets/lineedit.h"
#include "fieldeditors/locationwidget.h"
#include "widgets/massedit.h"
#include "seams/modaldriver.h"
#include "fieldeditors/ratingwidget.h"
#include "dialogs/slmanager.h"
#include "collection/storage.h"
#include "platform/systemsources.h"
#include "testenv.h"
#include "fieldeditors/textedit.h"
#include "fieldeditors/timeedit.h"
#include "entryform/websearchsites.h"
#include "entryform/wview.h"

namespace {

typedef CEntryFormFixture F;

// A value as something QCOMPARE can show.
QVariant asVariant(const CFieldValue &value)
{
    // The dereferences below depend on the kind matched here, as each accessor is called only for
    // its own kind. A null field becomes the text "<null>", so a failed comparison says what was
    // found.
    switch (value.kind()) {
    case CFieldValue::Null:
        return QStringLiteral("<null>");
    case CFieldValue::Number:
        return *value.number();
    case CFieldValue::Integer:
        return *value.integer();
    case CFieldValue::Text:
        return *value.text();
    case CFieldValue::ImageList: {
        QVariantList list;
        // Only the ids are compared, in list order; the other parts of a picture reference play no
        // role in the result.
        for (const idNameImg &ref : value.imageList()->images)
            list << ref.id;
        return list;
    }
    case CFieldValue::CategorySet: {
        QVariantList list;
        for (int index : value.categorySet()->indexes)
            list << index;
        return list;
    }
    case CFieldValue::StringList:
        return value.stringList()->names;
    case CFieldValue::Icon:
        return value.icon()->pictureId;
    case CFieldValue::Formula:
        return value.formula()->formula;
    case CFieldValue::Location:
        // Latitude comes first, so the expected pairs in the table must be written in that order.
        return QVariantList{value.location()->latitude, value.location()->longitude};
    }
    // A kind not handled above ends as an invalid QVariant, which does not equal any of the
    // expected values.
    return QVariant();
}

} // namespace
// Each test builds its own fixture, window and form, and reads the results straight from the item
// after OnOk. What the tests share is m_camera and the process-wide overrides of CInfoDlgWin and
// CSystemSources, which cleanup() takes back.
class TestEntryFormSave : public QObject
{
    Q_OBJECT
private:
    // Registered by address in initTestCase(), so it has to be a member that lives as long as the
    // whole run.
    CFakeFrameSource m_camera;

private slots:
    void initTestCase()
    {
        // No real camera is asked for anything.
        setCaptureSource(&m_camera);
    }
    void cleanupTestCase()
    {
        // Must happen before the test object goes, or the registered pointer would outlive
        // m_camera.
        setCaptureSource(nullptr);
    }
    // Qt runs this after each test and each data row, failed ones too, so a fixed time or random
    // source set by one test cannot reach the next.
    void cleanup()
    {
        CInfoDlgWin::clearScript();
        CSystemSources::reset();
    }

    // ---- Construction ----

    void saveTable_data()
    {
        // The field column is an index into the item's values and selects the case in saveTable().
        // The action is either the text to enter or just a key word for that case; expected has
        // the form asVariant() returns.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("String cut at 1000") << int(F::FTitle) << "long" << QVariant(QString(1000, 'x'));
        QTest::newRow("String") << int(F::FTitle) << "Aureus" << QVariant(QStringLiteral("Aureus"));
        // A decimal comma is not understood and the whole text counts as 0, not 12 or 12.5. The
        // item starts with 2.5, so the 0 must have been written by the save.
        QTest::newRow("Number comma") << int(F::FNumber) << "12,5" << QVariant(0.0);
        QTest::newRow("Number exponent") << int(F::FNumber) << "1e3" << QVariant(1000.0);
        QTest::newRow("Number text") << int(F::FNumber) << "abc" << QVariant(0.0);
        QTest::newRow("Integer") << int(F::FInteger) << "17" << QVariant(17);
        QTest::newRow("Integer text") << int(F::FInteger) << "x7" << QVariant(0);
        // Dates are packed as year, month and day from the high bits down: 2015 * 65536 + 3 * 256
        // + 4 = 132055812.
        QTest::newRow("Date full") << int(F::FDate) << "2015-03-04" << QVariant(2015 << 16 | 3 << 8 | 4);
        // An unknown month and day are stored as zero in their bytes, which leaves the year alone
        // in the high bits.
        QTest::newRow("Date year only") << int(F::FDate) << "2015" << QVariant(2015 << 16);
        QTest::newRow("Date unknown") << int(F::FDate) << "none" << QVariant(0);
        QTest::newRow("Text cut at 4000") << int(F::FNotes) << "long" << QVariant(QString(4000, 'x'));
        QTest::newRow("Category cut at 200") << int(F::FCategory) << "long" << QVariant(QString(200, 'x'));
        QTest::newRow("Fixed Category") << int(F::FFixed) << "Three" << QVariant(QStringLiteral("Three"));
        // The action text is not parsed; the Tags case ticks rows 0 and 2 itself, so a change here
        // needs one there too.
        QTest::newRow("Tags") << int(F::FTags) << "check 0 2" << QVariant(QVariantList{0, 2});
        QTest::newRow("Rating") << int(F::FRating) << "4" << QVariant(4);
        // The leading blank is dropped and the double blank becomes one before the name is stored.
        QTest::newRow("Authors") << int(F::FAuthors) << " John  Smith" << QVariant(QStringList{"John Smith"});
        QTest::newRow("Formula cut at 2000") << int(F::FFormula) << "long" << QVariant(QString(2000, 'x'));
        QTest::newRow("Location") << int(F::FLocation) << "1.5;-2.25" << QVariant(QVariantList{1.5, -2.25});
        // A coordinate that is not a number becomes 0.0 and does not spoil the other one, which is
        // still saved as 2.0.
        QTest::newRow("Location text") << int(F::FLocation) << "north;2" << QVariant(QVariantList{0.0, 2.0});
        // Packed like a date, with the hour above the minute and a low byte of 0: 13 * 65536 + 45
        // * 256 = 863488.
        QTest::newRow("Time") << int(F::FTime) << "13:45" << QVariant(13 * 65536 + 45 * 256);
    }
    // Changes one field through its editor, saves, and checks both the new value and that the
    // title and number set beforehand survive when another field is the one edited.
    void saveTable()
    {
        QFETCH(int, field);
        QFETCH(QString, action);
        QFETCH(QVariant, expected);
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        *item->values[F::FTitle].text() = QStringLiteral("keep");
        *item->values[F::FNumber].number() = 2.5;
        // Declared after the fixture and therefore destroyed before it, since the window was given
        // the fixture's storage and settings.
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        // The casts in the switch are not checked, so each field has to keep the editor class
        // named in its case.
        QWidget *w = dlg->editorOf(field);
        // Longer than the limits of both fields that use it, 4000 for the notes and 2000 for the
        // formula.
        const QString longText(5000, QLatin1Char('x'));

        switch (field) {
        case F::FTitle:
        case F::FNumber:
        case F::FInteger: {
            QLineEdit *edit = qobject_cast<QLineEdit *>(w);
            edit->setText(action == QLatin1String("long") ? QString(1500, 'x') : action);
            // The editor takes 1500 characters; the save keeps 1000.
            if (action == QLatin1String("long"))
                QCOMPARE(edit->text().size(), 1500);
            break;
        }
        case F::FDate: {
            // Any action other than the two key words means 4 March 2015; the date in the table is
            // not parsed.
            CDateEdit *edit = qobject_cast<CDateEdit *>(w);
            if (action == QLatin1String("none"))
                edit->setDate(0, 0, 0);
            else if (action == QLatin1String("2015"))
                edit->setDate(2015, 0, 0);
            else
                edit->setDate(2015, 3, 4);
            break;
        }
        case F::FNotes:
            qobject_cast<CTextEdit *>(w)->setPlainText(longText);
            break;
        case F::FCategory:
            // Typed as free text, not picked from the list, and 50 characters over the limit of
            // 200.
            qobject_cast<CComboBox *>(w)->setEditText(QString(250, 'x'));
            break;
        case F::FFixed:
            qobject_cast<CComboBox *>(w)->setCurrentIndex(2);
            break;
        case F::FTags: {
            CCategoryManager *tags = qobject_cast<CCategoryManager *>(w);
            tags->m_list->item(0)->setCheckState(Qt::Checked);
            tags->m_list->item(2)->setCheckState(Qt::Checked);
            break;
        }
        case F::FRating:
            // A plain assignment without a click, so isChanged() below has to find the new rating
            // by looking at the editor's state.
            qobject_cast<CRatingWidget *>(w)->m_starCount = 4;
            break;
        case F::FAuthors:
            // The name goes into the list widget directly, past the editor's own commands, which
            // leaves the tidying of blanks to the save.
            qobject_cast<CSLManager *>(w)->m_list->addItem(action);
            break;
        case F::FFormula:
            qobject_cast<CFormulaWidget *>(w)->m_formula = longText;
            break;
        case F::FLocation: {
            CLocationWidget *location = qobject_cast<CLocationWidget *>(w);
            location->m_latitudeEdit->setText(action.section(';', 0, 0));
            location->m_longitudeEdit->setText(action.section(';', 1, 1));
            break;
        }
        case F::FTime:
            qobject_cast<CTimeEdit *>(w)->setTime(QTime::fromString(action, QStringLiteral("HH:mm")));
            break;
        }

        // Must be checked before OnOk, because a successful save makes the form count as unchanged
        // again.
        QVERIFY(dlg->isChanged());
        dlg->OnOk(true);
        QCOMPARE(dlg->m_result, 0);
        QCOMPARE(asVariant(item->values.at(field)), expected);
        // The guard leaves out the field under test, whose own value was compared just above.
        if (field != F::FTitle)
            QCOMPARE(*item->values.at(F::FTitle).text(), QStringLiteral("keep"));
        if (field != F::FNumber)
            QCOMPARE(*item->values.at(F::FNumber).number(), 2.5);
        // Saving an author also enters the name among the collection's persons, once.
        if (field == F::FAuthors)
            QCOMPARE(fx.data->doc.persons.size(), 1);
        // The form stays with the item.
        QCOMPARE(dlg->m_item, item);
        // This holds for the rows with cut texts too: the shortened value in the item is not taken
        // for another pending change.
        QVERIFY(!dlg->isChanged());
    }

    // Saving rewrites nothing the user did not change.
    void untouchedFieldsKept()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        // A reference, not a copy, so the checks after OnOk read what the save left in the item.
        QVector<CFieldValue> &v = item->values;
        // This and the next two texts exceed the save limits of 1000, 4000 and 200, so a needless
        // rewrite would show as a shorter text.
        const QString title(1500, QLatin1Char('t'));
        const QString notes(5000, QLatin1Char('n'));
        const QString category(250, QLatin1Char('c'));
        *v[F::FTitle].text() = title;
        *v[F::FNotes].text() = notes;
        *v[F::FCategory].text() = category;
        *v[F::FFixed].text() = QStringLiteral("Gone");
        *v[F::FNumber].number() = 1e-7;
        // Eleven decimals, so a trip through the editor's text and back could show up as a rounded
        // value.
        v[F::FLocation].location()->latitude = 51.50735091234;
        *v[F::FDate].integer() = 2015 << 16 | 13 << 8 | 40; // damaged month and day
        *v[F::FRating].integer() = 1;
        // Makes the stamp predictable; in milliseconds since 1970 this is 13 September 2020,
        // 12:26:40 UTC.
        CSystemSources::setFixedTime(1600000000000);

        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        // Shown as the form shows them...
        QCOMPARE(editor<QLineEdit>(dlg, F::FNumber)->text(), QStringLiteral("1e-07"));
        // "Gone" is not among the field's categories, so the box falls back to its first entry
        // without that being a choice of the user.
        QCOMPARE(editor<QComboBox>(dlg, F::FFixed)->currentText(), QStringLiteral("One"));
        // ...but only the rating is changed.
        editor<CRatingWidget>(dlg, F::FRating)->m_starCount = 5;
        dlg->OnOk(true);

        // The rating goes from 1 to 5, which makes this a real save; the fields compared next went
        // through the same OnOk.
        QCOMPARE(*v[F::FRating].integer(), 5);
        QCOMPARE(*v[F::FTitle].text(), title);
        QCOMPARE(*v[F::FNotes].text(), notes);
        QCOMPARE(*v[F::FCategory].text(), category);
        QCOMPARE(*v[F::FFixed].text(), QStringLiteral("Gone"));
        QCOMPARE(*v[F::FNumber].number(), 1e-7);
        QCOMPARE(v[F::FLocation].location()->latitude, 51.50735091234);
        QCOMPARE(*v[F::FDate].integer(), 2015 << 16 | 13 << 8 | 40);
        // One changed field is enough for the item to get a new stamp.
        QCOMPARE(item->stamp, QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC));
    }

    void fixedCategoryUnknownValue()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        *item->values[F::FFixed].text() = QStringLiteral("Gone");
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        CComboBox *box = editor<CComboBox>(dlg, F::FFixed);
        QCOMPARE(box->currentText(), QStringLiteral("One"));
        // The box shows "One" while the item holds "Gone"; saving now must not copy the shown text
        // into the item.
        dlg->OnOk(true);
        QCOMPARE(*item->values[F::FFixed].text(), QStringLiteral("Gone"));
        // Picking the entry that is shown is a choice too.
        emit box->activated(0);
        // The index was 0 already and stays 0, so the activated signal is the only sign of a
        // choice that the form gets.
        QVERIFY(dlg->isChanged());
        dlg->OnOk(true);
        QCOMPARE(*item->values[F::FFixed].text(), QStringLiteral("One"));
    }

    void quickEditSavesOnlyChanges()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        *item->values[F::FTitle].text() = QStringLiteral("Denarius");
        // Far from the fixed time set below, so an unwanted save would be visible in the stamp.
        const QDateTime before = QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC);
        item->stamp = before;
        CSystemSources::setFixedTime(1600000000000);

        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        // The final false sets this quick edit apart from the updateLayout calls of the tests
        // below, which pass true there.
        dlg->updateLayout(fx.data, item, false, 0, false, false);
        QVERIFY(!dlg->isChanged());
        // Switching pages, moving the cursor: still nothing to save.
        dlg->m_pageList->setCurrentRow(1);
        QVERIFY(!dlg->isChanged());
        dlg->OnOk(true);
        // OnOk with nothing changed leaves even the stamp alone, although the clock has a
        // different time to offer.
        QCOMPARE(item->stamp, before);

        editor<QLineEdit>(dlg, F::FTitle)->setText(QStringLiteral("Aureus"));
        QVERIFY(dlg->isChanged());
        dlg->OnOk(true);
        QCOMPARE(*item->values[F::FTitle].text(), QStringLiteral("Aureus"));
        QCOMPARE(item->stamp, QDateTime::fromMSecsSinceEpoch(1600000000000, Qt::UTC));
        QVERIFY(!dlg->isChanged());
        // The window was not shown in this test, and neither loading nor saving may bring it up.
        QVERIFY(win.isHidden());
    }

    void newItemTakesDefaults()
    {
        F fx;
        fx.buildAllTypes();
        // Added first so that the default author set below names a person the collection knows.
        fx.data->addPerson(QStringLiteral("Ann Lee"));
        const idNameImg picture = fx.storePicture(Qt::green, QStringLiteral("g"));
        // Refers to the collection's own default values, so the assignments below change what a
        // new item starts with.
        QVector<CFieldValue> &d = fx.data->doc.defaultLine->values;
        const QString title(1500, QLatin1Char('d'));
        *d[F::FTitle].text() = title;
        *d[F::FFixed].text() = QStringLiteral("Gone");
        *d[F::FDate].integer() = -1;
        *d[F::FNumber].number() = 2.5;
        *d[F::FRating].integer() = 3;
        d[F::FImages].imageList()->images = {picture};
        d[F::FAuthors].stringList()->names = QStringList{QStringLiteral("Ann Lee")};
        // 15 June 2021, 10:00 UTC.
        CSystemSources::setFixedTime(QDateTime(QDate(2021, 6, 15), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch());

        CDataFile::slinedata *item = fx.newItem();
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        // The row passed is the number of items, one past the last existing one.
        dlg->updateLayout(fx.data, item, true, fx.data->doc.items.size(), false, true);
        QCOMPARE(editor<QLineEdit>(dlg, F::FNumber)->text(), QStringLiteral("2.5"));
        // A default of "today" is shown as a plain date in a new item.
        QVERIFY(!editor<CDateEdit>(dlg, F::FDate)->offerCurrentDate);
        // A new item counts as changed before anything is typed, so it can be saved with nothing
        // but its defaults.
        QVERIFY(dlg->isChanged());
        editor<QLineEdit>(dlg, F::FInteger)->setText(QStringLiteral("9"));
        // Without showing the window, the check that OnOk hides it would hold from the start.
        win.show();
        dlg->OnOk();
        QCOMPARE(dlg->m_result, 0);

        QVector<CFieldValue> &v = item->values;
        QCOMPARE(*v[F::FTitle].text(), title);                 // not cut: not edited
        QCOMPARE(*v[F::FFixed].text(), QStringLiteral("Gone")); // kept as the default says
        // The default of -1 is resolved to a real date on saving. At 10:00 UTC it is 15 June in
        // local zones from UTC-10 to just below UTC+14 as well.
        QCOMPARE(*v[F::FDate].integer(), 2021 << 16 | 6 << 8 | 15);
        QCOMPARE(*v[F::FNumber].number(), 2.5);
        QCOMPARE(*v[F::FInteger].integer(), 9);
        QCOMPARE(*v[F::FRating].integer(), 3);
        QCOMPARE(asVariant(v[F::FImages]), QVariant(QVariantList{picture.id}));
        QCOMPARE(v[F::FAuthors].stringList()->names, QStringList{"Ann Lee"});
        QCOMPARE(item->stamp.toMSecsSinceEpoch(),
                 QDateTime(QDate(2021, 6, 15), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch());
        QVERIFY(!win.isVisible());
        // The test frees the item itself, after the last read through the reference to its values.
        delete item;
    }

    void defaultValuesDate()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *defaults = fx.data->doc.defaultLine;
        *defaults->values[F::FDate].integer() = -1;
        // This flag, not the -1 in the field, decides whether the editor offers the current date;
        // it is cleared further down to show the difference.
        defaults->isDefaultLine = true;
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        dlg->updateLayout(fx.data, defaults, false, 0, false, true);
        CDateEdit *date = editor<CDateEdit>(dlg, F::FDate);
        QVERIFY(date->offerCurrentDate);
        QVERIFY(date->currentDateChecked);
        QCOMPARE(date->currentDateText, QStringLiteral("Current date"));
        // Although -1 holds no year, month or day, the editor has a complete date, so there is
        // something to save once the tick is removed.
        QVERIFY(!date->yearUnknown && !date->monthUnknown && !date->dayUnknown);
        // Ticked: -1 whatever date it shows.
        date->setDate(1999, 1, 2);
        dlg->OnOk(true);
        QCOMPARE(*defaults->values[F::FDate].integer(), -1);
        date->currentDateChecked = false;
        dlg->OnOk(true);
        // Removing the tick brings out the date set earlier, with no need to enter it again.
        QCOMPARE(*defaults->values[F::FDate].integer(), 1999 << 16 | 1 << 8 | 2);

        // In any other form the tick has no effect.
        defaults->isDefaultLine = false;
        CDataFile::slinedata *item = fx.addItem();
        // The same form is loaded again with an ordinary item; the editor is reused, so the date
        // pointer stays valid.
        dlg->updateLayout(fx.data, item, false, 0, false, true);
        QVERIFY(!date->offerCurrentDate);
        // Set by hand although the choice is not offered, to prove that the save looks at more
        // than the tick: it must store the date, not -1.
        date->currentDateChecked = true;
        date->setDate(2001, 2, 3);
        dlg->OnOk(true);
        QCOMPARE(*item->values[F::FDate].integer(), 2001 << 16 | 2 << 8 | 3);
    }

    void iconFollowsImages()
    {
        F fx;
        fx.buildAllTypes();
        const idNameImg a = fx.storePicture(Qt::red, QStringLiteral("a"));
        const idNameImg b = fx.storePicture(Qt::blue, QStringLiteral("b"));
        CDataFile::slinedata *item = fx.addItem();
        item->values[F::FImages].imageList()->images = {a, b};
        // The Icon starts with a picture and a thumbnail, so the checks below can tell that both
        // were cleared.
        item->values[F::FThumb].icon()->pictureId = a.id;
        item->values[F::FThumb].icon()->thumbnails = {QImage(4, 4, QImage::Format_RGB32)};
        CSystemSources::setFixedTime(1600000000000);
        // A fixed random part makes changeKey predictable, together with the fixed time.
        CSystemSources::setRandomSource([] { return 3; });

        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        CImageManager *images = editor<CImageManager>(dlg, F::FImages);
        images->clearAll();
        dlg->OnOk(true);
        // An empty picture list resets the Icon to id 0, and the old thumbnails must go with it.
        QCOMPARE(item->values[F::FThumb].icon()->pictureId, 0);
        QVERIFY(item->values[F::FThumb].icon()->thumbnails.isEmpty());

        images->addImage(b, false);
        dlg->OnOk(true);
        QCOMPARE(item->values[F::FThumb].icon()->pictureId, b.id);
        // The key is the time plus the random number times 16777216: 1600000000000 + 50331648 =
        // 1600050331648. The LL suffixes keep the sum in 64 bits.
        QCOMPARE(item->values[F::FThumb].icon()->changeKey, 1600000000000LL + 3LL * 16777216);

        // An Image List with another ID leaves the Icon alone.
        fx.data->doc.fields[F::FImages].fieldId = QStringLiteral("pictures");
        // The list is emptied just as in the first step, but with the ID changed the Icon has to
        // keep the second picture.
        images->clearAll();
        dlg->OnOk(true);
        QCOMPARE(item->values[F::FThumb].icon()->pictureId, b.id);
        QVERIFY(item->values[F::FImages].imageList()->images.isEmpty());
    }

    void severalItems()
    {
        F fx;
        fx.buildAllTypes();
        // A temporary item stands in for the selection; after OnOk it holds the values to apply,
        // with null for the editors that were not marked.
        CDataFile::slinedata *temp = fx.newItem();
        *temp->values[F::FNumber].number() = 7;
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.buildForm(win);
        dlg->updateLayout(fx.data, temp, false, 0, true, true);
        win.show();
        // The key presses and the click below go to real widgets, so the window has to be on the
        // screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));

        QVERIFY(dlg->m_severalItems);
        QVERIFY(dlg->m_pageList->item(2)->isHidden());
        QVERIFY(dlg->m_pageList->item(3)->isHidden());
        QVERIFY(!dlg->m_pageList->item(1)->isHidden());
        for (const CEntryDlg::sfwidgets &entry : qAsConst(dlg->m_fieldWidgets))
            QCOMPARE(massEditValue(entry.widgets.at(1)), QStringLiteral("true"));
        // Pictures cannot be changed for several items at once, which is why this field comes back
        // null in any case.
        QVERIFY(!editor<CImageManager>(dlg, F::FImages)->isEnabled());
        QVERIFY(dlg->m_applyButton->isHidden());
        QVERIFY(dlg->m_prevButton->isHidden());
        QVERIFY(dlg->m_nextButton->isHidden());
        QVERIFY(dlg->m_editTemplateButton->isHidden());
        QVERIFY(!dlg->m_okButton->isHidden());
        // The number 7 in the temporary item does not count as a change; what counts here is the
        // marks on the fields.
        QVERIFY(!dlg->isChanged());

        // Typing marks a field edited; a Ctrl-click takes the mark back.
        QLineEdit *title = editor<QLineEdit>(dlg, F::FTitle);
        // Real key events are sent instead of calling setText, because it is the typing that has
        // to set the mark.
        QTest::keyClicks(title, QStringLiteral("Solidus"));
        QCOMPARE(massEditValue(title), QStringLiteral("true|edited"));
        QLineEdit *number = editor<QLineEdit>(dlg, F::FNumber);
        QTest::keyClicks(number, QStringLiteral("5"));
        QCOMPARE(massEditValue(number), QStringLiteral("true|edited"));
        // The simulated click carries no Ctrl modifier, so the form's own flag is set by hand and
        // must be cleared again before anything else is clicked.
        dlg->m_ctrlFlag = true;
        QTest::mouseClick(number, Qt::LeftButton);
        QCOMPARE(massEditValue(number), QStringLiteral("true"));
        dlg->m_ctrlFlag = false;
        // The number has lost its mark, but the title still has one, so there is something to
        // save.
        QVERIFY(dlg->isChanged());

        dlg->OnOk(true);
        QCOMPARE(dlg->m_result, 0);
        QCOMPARE(*temp->values[F::FTitle].text(), QStringLiteral("Solidus"));
        // Every untouched field comes back null, the Image List always.
        for (const CEntryDlg::sfwidgets &entry : qAsConst(dlg->m_fieldWidgets)) {
            // The number is covered here too: its editor was typed in, but without the mark the
            // text is dropped and the value is null.
            if (entry.fieldIndex != F::FTitle)
                QVERIFY2(temp->values.at(entry.fieldIndex).isNull(),
                         qPrintable(QString::number(entry.fieldIndex)));
        }
        // Fields without an editor are left as they are.
        QVERIFY(!temp->values.at(F::FUnplaced).isNull());

        // One item again: the fixed pages and the buttons come back.
        win.close();
        dlg->updateLayout(fx.data, fx.addItem(), false, 0, false, true);
        QVERIFY(!dlg->m_pageList->item(2)->isHidden());
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win, kPkEventCeilingMs));
        // Lets events still waiting after the window is shown run before the buttons are checked.
        QCoreApplication::processEvents();
        QVERIFY(!dlg->m_applyButton->isHidden());
        QVERIFY(!dlg->m_editTemplateButton->isHidden());
        // "false" means the field is not in the several-items mode at all, unlike "true", which
        // means it is but without a change.
        QCOMPARE(massEditValue(title), QStringLiteral("false"));
        // Freed only after updateLayout has moved the form on to another item.
        delete temp;
    }

    // ---- Window, results, keys ----

    void formulaPreviewOnCopy()
    {
        F fx;
        fx.buildAllTypes();
        CDataFile::slinedata *item = fx.addItem();
        *item->values[F::FNumber].number() = 5;
        fx.data->calcFormula(item, 0);
        // The item has no formula of its own yet, and still the number 5 gives 10; this is the
        // result the preview must not overwrite.
        QCOMPARE(item->values[F::FFormula].formula()->number, 10.0);
        CEntryDlgWin win(nullptr, fx.storage, fx.settings);
        CEntryDlg *dlg = fx.editItem(win, item);
        CFormulaWidget *formula = editor<CFormulaWidget>(dlg, F::FFormula);
        QCOMPARE(formula->m_resultLine->text(), QStringLiteral("10"));

        formula->m_formula = QStringLiteral("f_num+1");
        // Assigning the member does not start a calculation; the signal tells the form to work out
        // the new formula, here 5 + 1 = 6.
        emit formula->formulaUpdated();
        QCOMPARE(formula->m_resultLine->text(), QStringLiteral("6"));
        // The item is untouched until it is saved.
        QCOMPARE(item->values[F::FFormula].formula()->formula, QString(""));
        // The preview already shows 6 while the item keeps 10, so the calculation did not touch
        // the item's values.
        QCOMPARE(item->values[F::FFormula].formula()->number, 10.0);

        dlg->OnOk(true);
        QCOMPARE(item->values[F::FFormula].formula()->formula, QStringLiteral("f_num+1"));
        // Saving stores the formula and its new result together, so the item does not keep the old
        // 10.
        QCOMPARE(item->values[F::FFormula].formula()->number, 6.0);
    }

};

PK_TEST_MAIN(TestEntryFormSave)
#include "tst_entryformsave.moc"
