/*
 * Edits the persons of a collection through a list and a form that are tied together by the
 * current row: row r stands for doc.persons[r - 1]. A row change runs OnChangeTab, which refills
 * the countries and then either loads the person or empties the form. Add and Apply go the other
 * way and read the form into a record. updateList sorts the collection itself and rebuilds the
 * rows, so both stay in step. Changes go to the collection object and set its modified flag;
 * nothing here writes a file.
 */
#include "persons/personsdlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "collection/constructbasefile.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "widgets/elistwidget.h"
#include "pictures/imagemanager.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"
#include "widgets/dateedit.h"

namespace {
const int kWidth = 800;
const int kHeight = 600;

QString rowText(const CDataFile::sPersonInfo &person)
{
    return person.lastName + QStringLiteral(", ") + person.firstName;
}

// A part marked unknown is stored as 0, whatever the editor's date holds there. May 1950 with an
// unknown day gives 1950 * 65536 + 5 * 256 + 0 = 127796480.
int packEditor(const CDateEdit *edit)
{
    const QDate date = edit->date();
    return CPersonsDlg::packDate(edit->yearUnknown ? 0 : date.year(),
                                 edit->monthUnknown ? 0 : date.month(),
                                 edit->dayUnknown ? 0 : date.day());
}

// A packed 0 reaches the editor as 0, 0, 0, the same call emptyForm makes for a blank date.
void showPacked(CDateEdit *edit, int packed)
{
    int year = 0, month = 0, day = 0;
    if (packed != 0)
        CPersonsDlg::unpackDate(packed, &year, &month, &day);
    edit->setDate(year, month, day);
}
}

CPersonsDlg::CPersonsDlg(QWidget *parent, CStorage *storage, CAppSettings *settings,
                         CDataFile *file)
    : QWidget(parent),
      m_file(file),
      m_storage(storage),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      result(-1)
{
    closeButton = newDialogButton(CTranslate::t("Close"), this);
    addButton = newDialogButton(CTranslate::t("Add"), this);
    applyButton = newDialogButton(CTranslate::t("Apply"), this);
    deleteButton = newDialogButton(CTranslate::t("Delete"), this);
    clearButton = newDialogButton(CTranslate::t("Clear"), this);
    connect(closeButton, &QPushButton::clicked, this, &CPersonsDlg::OnOk);
    connect(addButton, &QPushButton::clicked, this, &CPersonsDlg::OnAdd);
    connect(applyButton, &QPushButton::clicked, this, &CPersonsDlg::OnApply);
    connect(deleteButton, &QPushButton::clicked, this, &CPersonsDlg::OnDelete);
    connect(clearButton, &QPushButton::clicked, this, &CPersonsDlg::OnClear);

    formPanel = new QWidget(this);
    personList = new QListWidget(this);
    const QString folder = settings ? settings->dataFolder : QString();
    const QString dateFormat = file ? file->doc.docSettings.dateFormat : QString("MM/dd/yyyy");

    // Puts a label at (x, y) and its control 25 pixels lower, in formPanel coordinates. The label
    // is returned so that a caller can hide it together with its control.
    auto place = [this](QWidget *control, const QString &label, int x, int y, int lw, int cw,
                        int ch) {
        QLabel *title = newLabel(label);
        title->setGeometry(x, y, lw, 25);
        control->setGeometry(x, y + 25, cw, ch);
        return title;
    };
    firstNameEdit = new QLineEdit(formPanel);
    place(firstNameEdit, CTranslate::t("First Name"), 0, 0, 180, 180, 25);
    lastNameEdit = new QLineEdit(formPanel);
    place(lastNameEdit, CTranslate::t("Last Name"), 190, 0, 180, 180, 25);
    pseudonymEdit = new QLineEdit(formPanel);
    QLabel *pseudonymLabel = place(pseudonymEdit, CTranslate::t("Pseudonym"), 380, 0, 190, 190, 25);
    // Hidden, but still filled by showPerson and read by readForm, so a stored pseudonym survives
    // Apply.
    pseudonymEdit->hide();
    pseudonymLabel->hide();
    linksEdit = new QPlainTextEdit(formPanel);
    place(linksEdit, CTranslate::t("Links"), 0, 300, 570, 570, 50);
    bioEdit = new QPlainTextEdit(formPanel);
    place(bioEdit, CTranslate::t("Bio"), 0, 100, 570, 570, 75);
    additionalInfoEdit = new QPlainTextEdit(formPanel);
    place(additionalInfoEdit, CTranslate::t("Additional Info"), 0, 200, 570, 570, 75);
    bornEdit = new CDateEdit(folder, formPanel);
    bornEdit->setDisplayFormat(dateFormat);
    place(bornEdit, CTranslate::t("Born"), 0, 50, 120, 120, 25);
    diedEdit = new CDateEdit(folder, formPanel);
    diedEdit->setDisplayFormat(dateFormat);
    place(diedEdit, CTranslate::t("Died"), 130, 50, 120, 120, 25);
    genderCombo = new QComboBox(formPanel);
    genderCombo->addItems({QStringLiteral("-"), CTranslate::t("Female"), CTranslate::t("Male")});
    place(genderCombo, CTranslate::t("Gender"), 260, 50, 120, 120, 25);
    countryCombo = new QComboBox(formPanel);
    countryCombo->setEditable(true);
    place(countryCombo, CTranslate::t("Country"), 390, 50, 120, 160, 25);
    photoManager = new CImageManager(nullptr, formPanel, MaxPhotos, storage, settings, this, 1.0);
    photoManager->collection = file;
    place(photoManager, CTranslate::t("Photos"), 0, 375, 570, 570, 130);

    connect(personList, &QListWidget::currentItemChanged, this, &CPersonsDlg::OnChangeTab);
    // Must follow the building of all controls, since it styles each of them and every label
    // collected so far.
    initStyle();
    updateList();
    // No person is loaded yet; OnChangeTab enables both buttons once a row with a person becomes
    // current.
    applyButton->setEnabled(false);
    deleteButton->setEnabled(false);
}

// Collects each label for initStyle, which runs once; a label made after that would stay unstyled.
QLabel *CPersonsDlg::newLabel(const QString &text)
{
    QLabel *label = new QLabel(text, formPanel);
    labels << label;
    return label;
}

// Styles the controls when there is a style, then sets up the list and sizes. Without a parent
// only this widget is resized, and no window is titled or centred.
void CPersonsDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        for (QPushButton *b : {addButton, applyButton, deleteButton, clearButton, closeButton})
            style->setWidgetStyle(b, 1, 1);
        style->setWidgetStyle(personList, 1, 4);
        for (QLabel *label : qAsConst(labels))
            style->setWidgetStyle(label, 1, 9);
        for (QWidget *w : std::initializer_list<QWidget *>{firstNameEdit, lastNameEdit,
                                                           pseudonymEdit, linksEdit, bioEdit,
                                                           additionalInfoEdit, bornEdit, diedEdit})
            style->setWidgetStyle(w, 1, 10);
        style->setWidgetStyle(genderCombo, 1, 14);
        style->setWidgetStyle(countryCombo, 1, 14);
        style->setWidgetStyle(photoManager, 1, 13);
        style->setWidgetStyle(photoManager->listWidget, 1, 4);
    }
    // A style sheet also applies to the child widgets; a child's own sheet takes precedence over
    // it.
    formPanel->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; } "));
    personList->setMovement(QListView::Static);
    personList->setFlow(QListView::TopToBottom);
    personList->setViewMode(QListView::ListMode);
    personList->setSelectionMode(QAbstractItemView::SingleSelection);
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Authors Manager"), kWidth, kHeight);
    centreDialogWindow(window, kWidth, kHeight);
}

// Looks at the last name only, ignoring case. Persons who share it count as equal, so their order
// rests on the stable sort in updateList. OnAdd searches with the same comparison and depends on
// the list being sorted by it.
bool CPersonsDlg::strCompareABC(const CDataFile::sPersonInfo &a, const CDataFile::sPersonInfo &b)
{
    return a.lastName.toLower() < b.lastName.toLower();
}

// Month and day must fit in 8 bits each, or they spill into the next part and unpackDate returns
// something else.
int CPersonsDlg::packDate(int year, int month, int day)
{
    return year * 65536 + month * 256 + day;
}

// Reverses packDate. For year -1, month 5, day 3 the packed value is -65536 + 1280 + 3 = -64253,
// and the shifts and masks give -1, 5 and 3 again. The three pointers are written without a check
// and must not be null.
void CPersonsDlg::unpackDate(int packed, int *year, int *month, int *day)
{
    // Arithmetic shifts, so that a negative year comes back.
    *year = packed >> 16;
    *month = (packed >> 8) & 0xFF;
    *day = packed & 0xFF;
}

// Clearing the list drops the current row, and OnChangeTab then empties the form. Callers must
// therefore read the form and the row number before calling this. No row is selected again here.
void CPersonsDlg::updateList()
{
    personList->clear();
    new QListWidgetItem(QString(), personList);
    if (!m_file)
        return;
    QVector<CDataFile::sPersonInfo> &persons = m_file->doc.persons;
    // Reorders the collection's own vector, so an index or pointer taken earlier may mean another
    // person afterwards.
    std::stable_sort(persons.begin(), persons.end(), strCompareABC);
    for (const CDataFile::sPersonInfo &person : qAsConst(persons))
        new QListWidgetItem(rowText(person), personList);
}

// Offers the standard names together with the countries already used in the collection. It runs on
// every row change, so a country typed and applied for one person can be picked for the next.
void CPersonsDlg::fillCountries()
{
    QStringList names = standardCountryNames();
    if (m_file) {
        for (const CDataFile::sPersonInfo &person : qAsConst(m_file->doc.persons)) {
            if (!person.country.isEmpty())
                names << person.country;
        }
    }
    // Names that differ only in case stay separate entries, which suits the case-sensitive lookup
    // in showPerson.
    names.sort(Qt::CaseSensitive);
    names.removeDuplicates();
    countryCombo->clear();
    countryCombo->addItems(names);
    // Filling an empty combo box selects its first entry. Blanking the text keeps that name from
    // being read as the person's country.
    countryCombo->setEditText(QString());
}

// With three persons, rows 1 to 3 give persons 0 to 2, while row 0 and -1 (no current row) give
// null. The pointer leads into the vector and must not be used after a person is added or removed
// or the list is sorted.
CDataFile::sPersonInfo *CPersonsDlg::currentPerson()
{
    const int row = personList->currentRow();
    if (!m_file || row <= 0 || row > m_file->doc.persons.size())
        return nullptr;
    return &m_file->doc.persons[row - 1];
}

// Changes the form only, not the collection. With Apply off, a form emptied by Clear cannot
// overwrite the person still selected; choosing another row brings the button back.
void CPersonsDlg::emptyForm()
{
    for (QLineEdit *edit : {firstNameEdit, lastNameEdit, pseudonymEdit})
        edit->setText(QString());
    for (QPlainTextEdit *edit : {linksEdit, bioEdit, additionalInfoEdit})
        edit->setPlainText(QString());
    genderCombo->setCurrentIndex(0);
    bornEdit->setDate(0, 0, 0);
    diedEdit->setDate(0, 0, 0);
    applyButton->setEnabled(false);
    deleteButton->setEnabled(false);
    photoManager->clearAll();
}

// Expects fillCountries to have run just before, as OnChangeTab does.
void CPersonsDlg::showPerson(const CDataFile::sPersonInfo &person)
{
    firstNameEdit->setText(person.firstName);
    lastNameEdit->setText(person.lastName);
    pseudonymEdit->setText(person.pseudonym);
    linksEdit->setPlainText(person.links);
    bioEdit->setPlainText(person.bio);
    additionalInfoEdit->setPlainText(person.additionalInfo);
    showPacked(bornEdit, person.born);
    showPacked(diedEdit, person.died);
    // Stored 0 is Female at index 1, stored 1 is Male at index 2, and other values show "-".
    // readForm undoes this by subtracting 1, so "-" is stored as -1.
    genderCombo->setCurrentIndex(person.gender == 0 ? 1 : person.gender == 1 ? 2 : 0);
    // A country that is not in the list leaves the text blank, as fillCountries set it.
    const int country = countryCombo->findText(person.country, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (country >= 0)
        countryCombo->setCurrentIndex(country);
    photoManager->clearAll();
    for (const idNameImg &photo : person.photos.images) {
        if (photo.id != 0)
            photoManager->addImage(photo, false);
    }
    if (photoManager->listWidget->count() > 0)
        photoManager->listWidget->setCurrentRow(0);
    photoManager->updateStates();
}

// Overwrites the fields named here and leaves the rest of the record alone, so OnApply can pass
// the stored person itself.
void CPersonsDlg::readForm(CDataFile::sPersonInfo &person) const
{
    person.firstName = firstNameEdit->text();
    person.lastName = lastNameEdit->text();
    person.pseudonym = pseudonymEdit->text();
    person.links = linksEdit->toPlainText();
    person.bio = bioEdit->toPlainText();
    person.additionalInfo = additionalInfoEdit->toPlainText();
    person.born = packEditor(bornEdit);
    person.died = packEditor(diedEdit);
    person.gender = genderCombo->currentIndex() - 1;
    person.country = countryCombo->currentText();
    person.photos.images = photoManager->pictureRefs;
}

void CPersonsDlg::markModified()
{
    if (m_file)
        m_file->local.modified = true;
}

// Ignores its arguments and asks currentPerson, which also covers a cleared list with no current
// row.
void CPersonsDlg::OnChangeTab(QListWidgetItem *, QListWidgetItem *)
{
    fillCountries();
    CDataFile::sPersonInfo *person = currentPerson();
    if (!person) {
        emptyForm();
        return;
    }
    applyButton->setEnabled(true);
    deleteButton->setEnabled(true);
    showPerson(*person);
}

// Stores the form as a new person, even when it was loaded from an existing one; that one stays
// unchanged.
void CPersonsDlg::OnAdd()
{
    if (!m_file)
        return;
    CDataFile::sPersonInfo person;
    // Read before updateList, which can empty the form.
    readForm(person);
    m_file->doc.persons.append(person);
    updateList();
    // The sort is stable, so the new person follows every person of the
    // same last name.
    const QVector<CDataFile::sPersonInfo> &persons = m_file->doc.persons;
    // The index just past the last equal name is also the new person's row, because the blank row
    // shifts rows by one. With Adams, Brown, the new Brown and Clark, the search gives 3: the new
    // Brown is person 2 in row 3.
    const int place =
        int(std::upper_bound(persons.begin(), persons.end(), person, strCompareABC) - persons.begin());
    // Runs OnChangeTab, which loads the form again from the stored record.
    personList->setCurrentRow(place);
    markModified();
}

// Writes the form into the selected person without sorting, so the row still matches the person's
// index. A changed last name moves to its sorted place at the next updateList.
void CPersonsDlg::OnApply()
{
    CDataFile::sPersonInfo *person = currentPerson();
    if (!person)
        return;
    personList->currentItem()->setText(lastNameEdit->text() + QStringLiteral(", ")
                                       + firstNameEdit->text());
    readForm(*person);
    markModified();
}

void CPersonsDlg::OnDelete()
{
    const int answer = CInfoDlgWin::showAskMessageBox(
        CTranslate::t("Question"),
        CTranslate::t("Are You sure?") + QStringLiteral("\r\n")
            + CTranslate::t("Do You want to DELETE selected person?"),
        m_settings, this, nullptr);
    // Only the answer 0 goes ahead with deleting.
    if (answer != 0 || !m_file)
        return;
    // Taken before updateList clears the list. The range check keeps the blank row and a missing
    // selection from removing anyone.
    const int row = personList->currentRow();
    if (row >= 1 && row <= m_file->doc.persons.size())
        m_file->doc.persons.remove(row - 1);
    updateList();
    markModified();
}

void CPersonsDlg::OnClear()
{
    emptyForm();
    markModified();
}

// Closing does not read the form, so edits without Apply or Add are dropped. The result stays -1
// when the window is closed in another way.
void CPersonsDlg::OnOk()
{
    result = 0;
    if (QWidget *window = parentWidget())
        window->close();
}

void CPersonsDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CPersonsDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    const int w = width();
    const int h = height();
    personList->setGeometry(10, 10, 200, h - 70);
    // At 800 x 600 the panel is 580 x 540. The form needs 570 x 530, as the photos end at 375 + 25
    // + 130, so a smaller window cuts it off.
    formPanel->setGeometry(220, 5, w - 220, h - 60);
    applyButton->setGeometry(10, h - 30, 120, 20);
    addButton->setGeometry(160, h - 30, 80, 20);
    deleteButton->setGeometry(250, h - 30, 80, 20);
    clearButton->setGeometry(360, h - 30, 80, 20);
    closeButton->setGeometry(w - 90, h - 30, 80, 20);
}
