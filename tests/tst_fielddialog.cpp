// The field definition dialog and its catalogue of predefined book fields:
// the catalogue against the standard collection, unique and typed IDs,
// titles, values, the currency bit, the enabled controls per type, stored
// fonts and colours, and the catalogue's "Genre" taken over on OK.
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "collection/constructbasefile.h"
#include "collection/predefinedfields.h"
#include "designer/tefielddlg.h"
#include "designer/tefielddlgwin.h"
#include "dialogs/formuladlg.h"
#include "dialogs/formuladlgwin.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/colordialog.h"
#include "dialogs/textdlg.h"
#include "dialogs/textdlgwin.h"
#include "collectionfiles.h"
#include "entryformfixture.h"
#include "screenshot.h"
#include "testbuilders.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"

namespace {
typedef CEntryFormFixture E;

// These are type codes and not positions, and they are not in numeric order. Code 13, Authors, is
// absent because sRun adds it only for a field that already has that type.
const QList<int> kDesignerTypes = {0, 1, 2, 3, 4, 7, 8, 9, 10, 15, 16, 14, 6};

// One run of the dialog as the designer's openers prepare it.
struct sRun
{
    // Declared before d, because members are initialised in this order and d is taken from win.
    CTEFieldDlgWin win;
    CTEFieldDlg *d;

    sRun(E &f, const CDataFile::sdtype &field, const QList<QString> &usedIds, bool newField)
        : win(f.data, f.settings, nullptr), d(win.m_content)
    {
        d->m_typeCodes = kDesignerTypes;
        if (field.type == CDataFile::DT_AUTHORS)
            d->m_typeCodes << CDataFile::DT_AUTHORS;
        // The dialog edits its own copy. Tests read results from d->m_field, and the field passed
        // in stays as it was.
        d->m_field = field;
        d->m_designFields = &f.data->doc.fields;
        d->m_usedIds = usedIds;
        // The types, the field, the design fields and the used IDs are set before init(), which
        // prepares the dialog from them.
        d->init();
        if (newField) {
            // Only a new field may have its ID typed. Without this step the ID line stays
            // disabled, which editKeepsTheId() relies on.
            d->m_idEdit->setEnabled(true);
            d->setFieldsData();
        }
        // The window must really be shown, because isVisible() on a child such as the formula
        // button is false as long as its parent is hidden.
        win.show();
    }
    // Chooses the catalogue row with this long name.
    void choose(const QString &longName)
    {
        // An exact match is needed: the list holds both "Custom" and "Custom Field", and a looser
        // search could pick the wrong one.
        const QList<QListWidgetItem *> rows = d->m_predefinedList->findItems(longName, Qt::MatchExactly);
        // A failure here is recorded but leaves only this helper; the calling test carries on.
        QVERIFY(!rows.isEmpty());
        // Making the row current is what sets off the dialog's own handling, as a click by the
        // user would.
        d->m_predefinedList->setCurrentItem(rows.first());
    }
    // OK with the message box (if any) answered; the message shown or "".
    QString ok()
    {
        // The answer is there for a possible error message. If the input is accepted no box
        // appears, and clearScript() below removes the unused answer.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0)});
        d->m_okButton->click();
        // Copied before the script is cleared, so the message can still be returned afterwards.
        const QStringList asked = askedTexts();
        CInfoDlgWin::clearScript();
        return asked.isEmpty() ? QString() : asked.first();
    }
};

CDataFile::sdtype newField()
{
    CDataFile::sdtype field;
    // The title is left empty on purpose of the title tests: a caller that wants OK to succeed
    // must type one or choose a catalogue row.
    field.type = CDataFile::DT_STRING;
    field.fieldId = QStringLiteral("custom");
    return field;
}

CDataFile::sdtype fieldOf(int type, const QString &id, const QVector<QString> &values = {})
{
    // The ID also serves as the title, so a field made here passes the title check on OK without
    // further input.
    return makeTitledField(type, id, id, values);
}
} // namespace

class TestFieldDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Runs after each test and data row, failed ones included. The dialog handlers capture
        // local variables by reference, so none may stay installed once its test function has
        // returned.
        CInfoDlgWin::clearScript();
        CUiSeam::clear();
    }

    // ---- The catalogue ----

    void catalogueRecords()
    {
        // long name | short title | ID | type | values | currency
        const QStringList table = {
            "Publisher|Publisher|publ|7|0|0", "R.Year|R.Year|date|7|150|0",
            "ISBN / ID|ISBN / ID|id|3|0|0", "Status|Status|stat|8|7|0", "LoC|LoC|code1|3|0|0",
            "Dewey|Dewey|code2|3|0|0", "Quantity|Quantity|quantity|1|0|0", "Price|Price|price|0|0|1",
            "Est.Value|Est.Value|value|0|0|1", "Rating|Rating|rating|10|0|0",
            "My Rating|My Rating|myrating|10|0|0", "Time|Time|time|16|0|0",
            "Geo Location|Geo Location|gloc|15|0|0", "Formula|Formula|formula|14|0|0",
            "Format|Format|format|7|10|0", "Subject|Subject|subj|7|60|0", "Genre|Genre|genre|9|26|0",
            "Series|Series|series|7|6|0", "Volume|Volume|vol|3|0|0", "Location|Location|loc|3|0|0",
            "Virtual Location|Virt.Loc.|vloc|4|0|0", "Edition|Edition|edition|3|0|0",
            "Pages|Pages|pages|1|0|0", "Language|Language|lang|7|129|0",
            "Country|Country|country|7|281|0", "Paper Size|Paper Size|psize|7|11|0",
            "Rarity|Rarity|rar|7|6|0", "Length|Length|length|0|0|0",
            "Condition|Condition|condition|7|7|0", "Plot|Plot|plot|4|0|0", "Notes|Notes|notes|4|0|0",
            "Comments|Comments|comments|4|0|0", "Links|Links|links|4|0|0",
            "Custom Field|Custom field|custom|3|0|0"};
        const QVector<CDataFile::sdtype> fields = predefinedFields();
        // The size is checked before the loop, which also keeps table.at(i) within the 34 rows
        // above.
        QCOMPARE(fields.size(), 34);
        for (int i = 0; i < fields.size(); ++i) {
            const CDataFile::sdtype &f = fields.at(i);
            // Builds the same form as the table, for example "Price|Price|price|0|0|1". The flags
            // are compared as a whole number, so 1 means that the currency bit is set and no
            // other.
            const QString row = QStringList({f.longName, f.title, f.fieldId, QString::number(f.type),
                                             QString::number(f.values.size()),
                                             QString::number(f.flags)})
                                    .join('|');
            QCOMPARE(row, table.at(i));
            // From here on come the settings that every catalogue entry shares: no style keys,
            // list column width 120, available in the list, and position and page 0.
            QVERIFY(f.props.isEmpty());
            QCOMPARE(f.reservedText, QString(""));
            QCOMPARE(f.listPos, 0);
            QCOMPARE(f.listWidth, 120);
            QCOMPARE(f.listAvailable, 1);
            QCOMPARE(f.page, 0);
        }
        const CDataFile::sdtype &year = fields.at(1);
        // Both ends together with the 150 values in the table fit one value per year: 2049 - 1900
        // + 1 = 150.
        QCOMPARE(year.values.first(), QStringLiteral("1900"));
        QCOMPARE(year.values.last(), QStringLiteral("2049"));
        const CDataFile::sdtype &country = fields.at(24);
        // The country list contains repeated names, and these count towards its 281 values.
        // Removing duplicates from the list would fail both this check and the table row.
        QCOMPARE(country.values.count(QStringLiteral("Angola")), 3);
        QCOMPARE(country.values.count(QStringLiteral("American Samoa")), 2);
    }

    // The catalogue and the standard collection share their lists: the only
    // differences are the stated ones.
    void catalogueAgainstTheStandardCollection()
    {
        CDataFile standard(nullptr, nullptr, false);
        constructBaseFile(&standard, QStringLiteral("Books"), QImage(), QString());
        QStringList onlyCatalogue;
        QStringList differences;
        QSet<QString> catalogueIds;
        for (const CDataFile::sdtype &f : predefinedFields()) {
            catalogueIds << f.fieldId;
            // A negative index means that the standard collection has no field with this ID. Such
            // an entry is noted and skipped, as there is nothing to compare it with.
            const int s = standard.indexByFieldID(f.fieldId);
            if (s < 0) {
                onlyCatalogue << f.fieldId;
                continue;
            }
            const CDataFile::sdtype &g = standard.doc.fields.at(s);
            QCOMPARE(f.title, g.title);
            // Long names belong to the catalogue alone; the fields of the standard collection
            // carry just the title.
            QVERIFY(g.longName.isEmpty());
            // The catalogue's type comes first in the note: "subj type 7/9" means Category in the
            // catalogue and Tags in the collection.
            if (f.type != g.type)
                differences << QStringLiteral("%1 type %2/%3").arg(f.fieldId).arg(f.type).arg(g.type);
            // The lists are compared entry by entry, but the note gives only their sizes. Lists of
            // equal length with different content would appear with the same number twice.
            if (f.values != g.values)
                differences << QStringLiteral("%1 values %2/%3")
                                   .arg(f.fieldId)
                                   .arg(f.values.size())
                                   .arg(g.values.size());
        }
        QStringList onlyStandard;
        // The opposite direction: fields of the collection that no catalogue entry has claimed.
        for (const CDataFile::sdtype &g : standard.doc.fields) {
            if (!catalogueIds.contains(g.fieldId))
                onlyStandard << g.fieldId;
        }
        QCOMPARE(onlyCatalogue, QStringList({"myrating", "time", "gloc", "formula", "comments", "custom"}));
        // Sorted so that the comparison does not depend on the field order of the collection. The
        // other two lists stay in catalogue order, so moving a catalogue entry can change them.
        onlyStandard.sort();
        QCOMPARE(onlyStandard, QStringList({"authors", "custom1", "custom2", "images", "thumb", "title"}));
        QCOMPARE(differences, QStringList({"stat values 7/6", "subj type 7/9", "subj values 60/59",
                                           "vloc type 4/3"}));
        // Entry for entry, apart from the added "Sold" and the second "History".
        QVector<QString> status = standardValueList(QStringLiteral("stat"));
        status << QStringLiteral("Sold");
        // Index 3 is "Status" and index 15 below is "Subject"; both follow the row order checked
        // in catalogueRecords().
        QCOMPARE(predefinedFields().at(3).values, status);
        QVector<QString> subject = predefinedFields().at(15).values;
        // The search runs from the end to find the added entry. It follows "Geography", and taking
        // it out brings the 60 catalogue subjects back to the 59 of the collection.
        const int second = subject.lastIndexOf(QStringLiteral("History"));
        QCOMPARE(subject.at(second - 1), QStringLiteral("Geography"));
        subject.remove(second);
        QCOMPARE(subject, standardValueList(QStringLiteral("subj")));
    }

    void predefinedList()
    {
        E f;
        f.buildAllTypes();
        sRun run(f, newField(), {}, true);
        QListWidget *list = run.d->m_predefinedList;
        // The 34 catalogue entries follow a leading "Custom" row, so catalogue entry i stands in
        // row i + 1.
        QCOMPARE(list->count(), 35);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Custom"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Publisher"));
        QCOMPARE(list->item(34)->text(), QStringLiteral("Custom Field"));
        QCOMPARE(list->currentRow(), 0);
        run.choose(QStringLiteral("Virtual Location"));
        // The row is found by its long name, but the field receives the short title.
        QCOMPARE(run.d->m_field.title, QStringLiteral("Virt.Loc."));
        QCOMPARE(run.d->m_field.type, int(CDataFile::DT_TEXT));
        QCOMPARE(run.d->m_idEdit->text(), QStringLiteral("vloc"));
        run.choose(QStringLiteral("Price"));
        QVERIFY(run.d->m_currencyCheck->isChecked());
        // Chosen straight after "Price" so that leftovers would show: the currency bit set by that
        // row must be gone again from both the field and the check box.
        run.choose(QStringLiteral("Quantity"));
        QCOMPARE(run.d->m_field.flags, 0);
        QVERIFY(run.d->m_field.values.isEmpty());
        QVERIFY(!run.d->m_currencyCheck->isChecked());
        pkSaveShot(&run.win, QStringLiteral("fielddlg.png"));
    }

    // ---- IDs ----

    void uniqueIds_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("id");
        // An empty record means that no row is chosen and the new field keeps its own ID "custom"
        // as the starting point.
        QTest::newRow("custom free") << QString() << QStringList() << "custom";
        QTest::newRow("custom taken") << QString() << QStringList({"custom"}) << "custom2";
        QTest::newRow("custom2 taken") << QString() << QStringList({"custom", "custom2"}) << "custom3";
        QTest::newRow("id taken") << "ISBN / ID" << QStringList({"id"}) << "id2";
        // A number at the end is counted up, not extended: a taken "code1" becomes "code2" and not
        // "code12". An ID without a number continues with 2, as in "id2".
        QTest::newRow("code1 taken") << "LoC" << QStringList({"code1"}) << "code2";
        QTest::newRow("code2 taken") << "LoC" << QStringList({"code1", "code2"}) << "code3";
        // "Dewey" has the ID "code2" itself. It is free here, so it is used unchanged.
        QTest::newRow("free record") << "Dewey" << QStringList({"code1"}) << "code2";
    }
    void uniqueIds()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, used);
        QFETCH(QString, id);
        E f;
        f.buildAllTypes();
        sRun run(f, newField(), used, true);
        if (!record.isEmpty())
            run.choose(record);
        QCOMPARE(run.d->m_idEdit->text(), id);
        // OK refuses an empty title, and in the rows without a record nothing else has filled it.
        run.d->m_titleEdit->setText(QStringLiteral("Field"));
        QCOMPARE(run.ok(), QString());
        QCOMPARE(run.d->m_field.fieldId, id);
    }

    void typedIds_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("id");
        // Accepted IDs are lower-cased and lose blanks, punctuation and non-ASCII letters. For
        // refused input the last column shows the ID the field still has, "custom".
        QTest::newRow("upper case") << "Price" << "" << "price";
        QTest::newRow("blank and mark") << "my field!" << "" << "myfield";
        // A leading digit is allowed as long as the ID does not consist of digits alone.
        QTest::newRow("digit first") << "1a" << "" << "1a";
        QTest::newRow("number in blanks") << " 12 " << "Error: ID should not be a number!" << "custom";
        QTest::newRow("leading zeros") << "007" << "Error: ID should not be a number!" << "custom";
        QTest::newRow("signed") << "-5" << "Error: ID should not be a number!" << "custom";
        // Signs and blanks do not help a number through: "1-2" is refused just like "007".
        QTest::newRow("digits apart") << "1-2" << "Error: ID should not be a number!" << "custom";
        QTest::newRow("digits with blank") << "1 2" << "Error: ID should not be a number!" << "custom";
        QTest::newRow("underscores") << "__" << "Error: Wrong ID!" << "custom";
        QTest::newRow("non-ASCII letters") << QString::fromUtf8("éü") << "Error: Wrong ID!" << "custom";
        // These digits are not ASCII, so the answer is the wrong ID message and not the one about
        // numbers.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("٣٤") << "Error: Wrong ID!" << "custom";
        // Only the two non-ASCII letters are dropped; what is left, "gre", is enough for an ID.
        QTest::newRow("mixed non-ASCII") << QString::fromUtf8("größe") << "" << "gre";
        QTest::newRow("taken") << "notes" << "Error: ID already exists!" << "custom";
        // IDs longer than 32 characters are cut without a message.
        QTest::newRow("40 letters") << QString(40, 'x') << "" << QString(32, 'x');
    }
    void typedIds()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, id);
        E f;
        f.buildAllTypes();
        sRun run(f, newField(), {"notes", "title"}, true);
        run.d->m_titleEdit->setText(QStringLiteral("A field"));
        run.d->m_idEdit->setText(typed);
        QCOMPARE(run.ok(), message);
        // The result starts at -1 and becomes 0 only when OK accepts the input. After an error the
        // window stays open, so the user can correct the ID.
        QCOMPARE(run.d->m_result, message.isEmpty() ? 0 : -1);
        QCOMPARE(run.win.isVisible(), !message.isEmpty());
        QCOMPARE(run.d->m_field.fieldId, id);
    }

    // Editing an existing field: the ID is shown, not checked, not changed.
    void editKeepsTheId()
    {
        E f;
        f.buildAllTypes();
        // The ID "12" would be refused if it were typed for a new field. That OK succeeds here
        // shows that the ID of an existing field is not checked.
        sRun run(f, fieldOf(CDataFile::DT_STRING, QStringLiteral("12")), {}, false);
        QVERIFY(!run.d->m_idEdit->isEnabled());
        run.choose(QStringLiteral("ISBN / ID"));
        QCOMPARE(run.ok(), QString());
        QCOMPARE(run.d->m_field.fieldId, QStringLiteral("12"));
        // Choosing a catalogue row replaces the title of an existing field, while its ID stays
        // "12".
        QCOMPARE(run.d->m_field.title, QStringLiteral("ISBN / ID"));
    }

    // ---- Title and values ----

    void titles_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // After a refusal the field keeps its former title, which is empty for a new field.
        QTest::newRow("blanks") << "   " << "Error: Wrong name!" << "";
        QTest::newRow("simplified") << "  Two   words " << "" << "Two words";
        // Titles are cut at 128 characters, again without a message.
        QTest::newRow("130 characters") << QString(130, 'T') << "" << QString(128, 'T');
    }
    void titles()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, title);
        E f;
        f.buildAllTypes();
        sRun run(f, newField(), {}, true);
        run.d->m_titleEdit->setText(typed);
        QCOMPARE(run.ok(), message);
        QCOMPARE(run.d->m_field.title, title);
        if (!message.isEmpty())
            QVERIFY(run.win.isVisible());
    }

    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("lines") << "Red\n\n Blue \n" << QStringList({"Red", "Blue"});
        QTest::newRow("as shown") << "Red\r\nBlue\r\n" << QStringList({"Red", "Blue"});
        // An empty line is dropped, but a line of blanks is kept as an empty value. The test for
        // emptiness thus applies to the line before it is trimmed.
        QTest::newRow("blank line") << "Red\n  \nBlue" << QStringList({"Red", "", "Blue"});
        QTest::newRow("empty") << "" << QStringList();
    }
    void values()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        E f;
        f.buildAllTypes();
        sRun run(f, fieldOf(CDataFile::DT_CATEGORY, QStringLiteral("cat"), {"old"}), {}, false);
        // The editor shows each value with a line break after it, so unedited text ends in one;
        // reading it back must not add an empty value.
        QCOMPARE(run.d->m_valuesEdit->toPlainText(), QStringLiteral("old\n"));
        run.d->m_valuesEdit->setPlainText(text);
        QCOMPARE(run.ok(), QString());
        QCOMPARE(run.d->m_field.values, values.toVector());
    }

    void formulaKeepsItsFormula()
    {
        E f;
        f.buildAllTypes();
        // A formula field keeps its formula as the single entry of its value list.
        sRun run(f, fieldOf(CDataFile::DT_FORMULA, QStringLiteral("total"), {"f_price*2"}), {}, false);
        QVERIFY(run.d->m_formulaButton->isVisible());
        // The value editor is empty for this type, so OK must not rebuild the values from it, or
        // the formula would be lost.
        QVERIFY(run.d->m_valuesEdit->toPlainText().isEmpty());
        run.d->m_currencyCheck->setChecked(true);
        QCOMPARE(run.ok(), QString());
        QCOMPARE(run.d->m_field.values, QVector<QString>({"f_price*2"}));
        // Bit 1 of the flags is the currency bit; the mask leaves any other bit out of the check.
        QCOMPARE(run.d->m_field.flags & 1, 1);
    }

    void formulaDialog()
    {
        E f;
        f.buildAllTypes();
        sRun run(f, fieldOf(CDataFile::DT_FORMULA, QStringLiteral("total"), {"f_price*2"}), {}, false);
        QString shown;
        bool defaultsHidden = false;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CFormulaDlgWin *win = qobject_cast<CFormulaDlgWin *>(dialog);
            // Returning false tells the seam that this handler does not deal with the dialog; true
            // means that it has been answered.
            if (!win)
                return false;
            shown = win->m_dlg->m_formulaEdit->toPlainText();
            // isHidden() is used because it reports whether the button itself was hidden, whatever
            // the state of the window around it.
            defaultsHidden = win->m_dlg->m_defaultButton->isHidden()
                             && win->m_dlg->m_setDefaultButton->isHidden();
            win->m_dlg->m_formulaEdit->setPlainText(QStringLiteral("  f_price*3 \n"));
            // The formula dialog reports acceptance with 1, unlike the text dialog further down,
            // where 0 stands for it.
            win->m_dlg->m_result = 1;
            return true;
        });
        run.d->m_formulaButton->click();
        QCOMPARE(shown, QStringLiteral("f_price*2"));
        QVERIFY(defaultsHidden);
        // Blanks and line breaks around the formula are trimmed before it is stored, and the new
        // text replaces the old entry.
        QCOMPARE(run.d->m_field.values, QVector<QString>({"f_price*3"}));
    }

    // Tags values are indexes the items point into: OK keeps the list.
    void catalogueGenreKeepsItsValues()
    {
        E f;
        f.buildAllTypes();
        sRun run(f, newField(), {}, true);
        run.choose(QStringLiteral("Genre"));
        // With the editor disabled, the 26 values cannot be changed by hand, and OK must pass them
        // on in full and in the same order.
        QVERIFY(!run.d->m_valuesEdit->isEnabled());
        QCOMPARE(run.ok(), QString());
        QCOMPARE(run.d->m_field.type, int(CDataFile::DT_TAGS));
        QCOMPARE(run.d->m_field.values.size(), 26);
        QCOMPARE(run.d->m_field.values, standardValueList(QStringLiteral("genre")));
    }

    // ---- Controls per type ----

    void enabledControls_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("id");
        // values, editor align, currency, formula shown, editor font, editor colour,
        // type choice and catalogue
        QTest::addColumn<QString>("states");
        // Read by position, "0110111" says that a Number has no value list and no formula button,
        // while alignment, currency, font, colour and the type choice are available.
        QTest::newRow("Number") << 0 << "n" << "0110111";
        QTest::newRow("String") << 3 << "s" << "0100111";
        QTest::newRow("Text") << 4 << "t" << "0000111";
        // An image list has every one of these controls off; just the title's font and colour
        // remain, as checked at the end of the test.
        QTest::newRow("Image List") << 6 << "im" << "0000000";
        QTest::newRow("Category") << 7 << "c" << "1100111";
        QTest::newRow("Tags") << 9 << "g" << "0000111";
        QTest::newRow("Rating") << 10 << "r" << "0000011";
        QTest::newRow("Authors") << 13 << "a" << "0000110";
        QTest::newRow("Formula") << 14 << "fo" << "0111111";
        QTest::newRow("Location") << 15 << "l" << "0000111";
        // The same type as the "String" row, but the ID "title" locks the type choice and the
        // catalogue: only the last digit differs.
        QTest::newRow("title") << 3 << "title" << "0100110";
    }
    void enabledControls()
    {
        QFETCH(int, type);
        QFETCH(QString, id);
        QFETCH(QString, states);
        E f;
        f.buildAllTypes();
        sRun run(f, fieldOf(type, id), {}, false);
        const CTEFieldDlg *d = run.d;
        // The last digit joins two controls and is 1 only if both the type choice and the
        // catalogue are enabled. The formula button is judged by visibility, the others by being
        // enabled.
        const QString got = QString("%1%2%3%4%5%6%7")
                                .arg(int(d->m_valuesEdit->isEnabled()))
                                .arg(int(d->m_editAlignCombo->isEnabled()))
                                .arg(int(d->m_currencyCheck->isEnabled()))
                                .arg(int(d->m_formulaButton->isVisible()))
                                .arg(int(d->m_editFontButton->isEnabled()))
                                .arg(int(d->m_editColorButton->isEnabled()))
                                .arg(int(d->m_typeCombo->isEnabled() && d->m_predefinedList->isEnabled()));
        QCOMPARE(got, states);
        QVERIFY(d->m_titleFontButton->isEnabled() && d->m_titleColorButton->isEnabled());
        // Each type has a preview picture except the image list, type 6, for which an empty one is
        // accepted.
        QVERIFY(!d->m_previewLabel->pixmap(Qt::ReturnByValue).isNull() || type == 6);
    }

    // ---- Style keys ----

    void fontsAreStoredInTenFields_data()
    {
        QTest::addColumn<QString>("styleName");
        QTest::newRow("plain") << QString();
        // QFont::toString() can append a style name as a further field. The stored text must keep
        // to ten fields even then.
        QTest::newRow("style name") << "Bold Italic";
    }
    void fontsAreStoredInTenFields()
    {
        QFETCH(QString, styleName);
        E f;
        f.buildAllTypes();
        sRun run(f, fieldOf(CDataFile::DT_STRING, QStringLiteral("s")), {}, false);
        QFont chosen(QStringLiteral("Liberation Serif"), 15);
        chosen.setBold(true);
        if (!styleName.isEmpty())
            chosen.setStyleName(styleName);
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CTextDlgWin *win = qobject_cast<CTextDlgWin *>(dialog);
            if (!win)
                return false;
            win->m_dlg->SetFont(chosen);
            // 0 is the text dialog's result for OK. The same handler serves both font buttons
            // clicked below.
            win->m_dlg->m_result = 0;
            return true;
        });
        run.d->m_editFontButton->click();
        run.d->m_titleFontButton->click();
        for (const QString &key : {QStringLiteral("Edit/Font"), QStringLiteral("Title/Font")}) {
            const QString stored = run.d->m_field.props.value(key);
            QCOMPARE(stored.split(',').size(), 10);
            QFont back;
            // The shortened text must still be readable by QFont itself, with family, size and
            // weight intact.
            QVERIFY(back.fromString(stored));
            QCOMPARE(back.family(), QStringLiteral("Liberation Serif"));
            QCOMPARE(back.pointSize(), 15);
            QVERIFY(back.bold());
        }
        // A cancelled text dialog changes nothing.
        const QString before = run.d->m_field.props.value(QStringLiteral("Edit/Font"));
        // This handler closes the text dialog without setting a result, which the field dialog
        // must take as a cancel.
        CUiSeam::setDialogHandler([](QDialog *dialog) { return qobject_cast<CTextDlgWin *>(dialog) != nullptr; });
        run.d->m_editFontButton->click();
        QCOMPARE(run.d->m_field.props.value(QStringLiteral("Edit/Font")), before);
    }

    void colorsAndAlignment()
    {
        E f;
        f.buildAllTypes();
        sRun run(f, fieldOf(CDataFile::DT_RATING, QStringLiteral("r")), {}, false);
        QCOMPARE(run.d->m_titleAlignCombo->currentIndex(), 0);
        // Captured by reference, so changing it later alters what the same handler answers at the
        // next click.
        int mode = 1;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CColorDialog *picker = qobject_cast<CColorDialog *>(dialog);
            if (!picker)
                return false;
            picker->m_background.mode = mode;
            picker->m_background.color = QColor(0xAB, 0x12, 0xCD);
            return true;
        });
        run.d->m_editColorButton->click();
        QCOMPARE(run.d->m_field.props.value(QStringLiteral("Edit/Color")), QStringLiteral("#ab12cd"));
        // Mode 255 stands for no colour of its own: the key is left out altogether and not stored
        // with an empty value.
        mode = 255;
        run.d->m_titleColorButton->click();
        QVERIFY(!run.d->m_field.props.contains(QStringLiteral("Title/Color")));
        run.d->m_titleAlignCombo->setCurrentIndex(3);
        // The style key holds a word, not the index of the combo box: index 3 is stored as
        // "center", and "right" below leads back to index 2.
        QCOMPARE(run.d->m_field.props.value(QStringLiteral("Title/Align")), QStringLiteral("center"));
        QCOMPARE(run.ok(), QString());
        QCOMPARE(run.d->m_field.props.value(QStringLiteral("Edit/Color")), QStringLiteral("#ab12cd"));

        // Opened again, the stored keys set the choices without writing.
        CDataFile::sdtype field = run.d->m_field;
        field.props[QStringLiteral("Edit/Align")] = QStringLiteral("right");
        sRun again(f, field, {}, false);
        QCOMPARE(again.d->m_titleAlignCombo->currentIndex(), 3);
        // The stored alignment is shown even though a Rating field has this combo box disabled.
        QCOMPARE(again.d->m_editAlignCombo->currentIndex(), 2);
    }

    void keysDoNothing()
    {
        E f;
        f.buildAllTypes();
        sRun run(f, newField(), {}, true);
        // A QDialog normally closes on Escape and presses its default button on Enter. Here these
        // keys must neither close the window nor set a result.
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(&run.win, Qt::Key(key));
        QVERIFY(run.win.isVisible());
        QCOMPARE(run.d->m_result, -1);
        run.d->m_cancelButton->click();
        QVERIFY(!run.win.isVisible());
        // Cancel leaves the result at its starting value, so -1 means not accepted, whether the
        // dialog is still open or has been closed.
        QCOMPARE(run.d->m_result, -1);
    }
};

PK_TEST_MAIN(TestFieldDialog)
#include "tst_fielddialog.moc"
