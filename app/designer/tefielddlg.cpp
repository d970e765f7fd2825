/*
 * Edits one field definition of a collection, with a sample that follows its style and type.
 * m_field and m_typeCodes must be filled before init(), which copies them into the widgets. Fonts,
 * colours, alignments, an edited formula and a chosen predefined field go straight into m_field;
 * title, ID, type, value list and currency tick wait in their widgets until OnOk() checks and
 * stores them. m_field can therefore have changed even after Cancel, and m_result tells the
 * outcomes apart: 0 after Ok, -1 otherwise.
 */
#include "designer/tefielddlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>

#include "collection/predefinedfields.h"
#include "designer/tepageitem.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/formuladlg.h"
#include "dialogs/formuladlgwin.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "dialogs/colordialog.h"
#include "dialogs/textdlg.h"
#include "dialogs/textdlgwin.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/fonttext.h"
#include "settings/translate.h"

namespace {
const DialogsID kDialog = 1;
const int kWidth = 440;
const int kHeight = 525;
// Longer input is cut to these lengths, not refused: the title in OnOk, the ID in filterId.
const int kMaxTitle = 128;
const int kMaxId = 32;

// Keys into m_field.props. The Title ones style the field's name, the Edit ones its value; a
// missing key reads as an empty text, which the helpers below turn into a default.
const QString kTitleFont = QStringLiteral("Title/Font");
const QString kTitleColor = QStringLiteral("Title/Color");
const QString kTitleAlign = QStringLiteral("Title/Align");
const QString kEditFont = QStringLiteral("Edit/Font");
const QString kEditColor = QStringLiteral("Edit/Color");
const QString kEditAlign = QStringLiteral("Edit/Align");

// Alignment choices: index = position in the combo, text = the stored word.
const char *const kAlignWords[] = {"none", "left", "right", "center"};

// The loop starts at 1 because 0 is also the fallback: "none", an empty text and an unknown word
// all give 0. The comparison is case-sensitive.
int alignIndex(const QString &word)
{
    for (int i = 1; i < 4; ++i) {
        if (word == QLatin1String(kAlignWords[i]))
            return i;
    }
    return 0;
}

// Horizontal flags only, in the order of kAlignWords: "center" has index 3 and gives
// Qt::AlignHCenter, "none" gives 0. Callers add the vertical part themselves where they need it.
int alignFlags(const QString &word)
{
    static const int flags[] = {0, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    return flags[alignIndex(word)];
}

// An empty description gives the application's default font.
QFont fontOf(const QString &description)
{
    QFont font;
    if (!description.isEmpty())
        font.fromString(description);
    return font;
}

// An empty name gives an invalid QColor, which stands for "no colour chosen".
QColor colorOf(const QString &name)
{
    QColor color;
    if (!name.isEmpty())
        color.setNamedColor(name);
    return color;
}

// What the editor side of the dialog offers for a field type.
struct sTypeControls
{
    bool values;
    bool align;
    bool currency;
    bool formula;
    bool font;
    bool color;
    int sampleHeight;
};

// The braces follow the member order of sTypeControls: values, align, currency, formula, font,
// color, sampleHeight. DT_RATING, for one, offers only a colour and a sample 24 high. The default
// also serves type -1, when the type combo has no current entry.
sTypeControls controlsOf(int type)
{
    switch (type) {
    case CDataFile::DT_NUMBER:
    case CDataFile::DT_INTEGER:
        return {false, true, true, false, true, true, 24};
    case CDataFile::DT_DATE:
    case CDataFile::DT_STRING:
    case CDataFile::DT_TIME:
        return {false, true, false, false, true, true, 24};
    case CDataFile::DT_TEXT:
    case CDataFile::DT_TAGS:
    case CDataFile::DT_AUTHORS:
        return {false, false, false, false, true, true, 145};
    case CDataFile::DT_IMAGELIST:
        return {false, false, false, false, false, false, 145};
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
        return {true, true, false, false, true, true, 24};
    case CDataFile::DT_RATING:
        return {false, false, false, false, false, true, 24};
    case CDataFile::DT_FORMULA:
        return {false, true, true, true, true, true, 24};
    case CDataFile::DT_LOCATION:
        return {false, false, false, false, true, true, 24};
    default:
        return {true, false, false, false, true, true, 24};
    }
}

// Must name the same types as the currency member in controlsOf: one decides whether the tick is
// loaded and stored, the other whether the box can be used.
bool hasCurrency(int type)
{
    return type == CDataFile::DT_NUMBER || type == CDataFile::DT_INTEGER
           || type == CDataFile::DT_FORMULA;
}

// Types whose value list the values box does not edit: a formula keeps its
// text, and Tags values are indexes that items point into.
bool keepsValues(int type)
{
    return type == CDataFile::DT_FORMULA || type == CDataFile::DT_TAGS;
}
} // namespace

CTEFieldDlg::CTEFieldDlg(CDataFile *dataFile, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_dataFile(dataFile),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_result(-1),
      m_designFields(nullptr)
{
    // settings may be null; the widgets then stay unstyled, and the later uses of the style test
    // for it again.
    CAppStyle *style = settings ? settings->style : nullptr;
    auto styled = [style](QWidget *widget, int role) {
        if (style)
            style->setWidgetStyle(widget, kDialog, role);
    };
    // Each caption adds one entry to m_captions and one to m_captionPos, so that resizeEvent can
    // pair them by index. The position is only remembered here and applied there.
    auto caption = [&](const QString &word, int x, int y, bool sized) {
        QLabel *label = new QLabel(CTranslate::t(word) + QStringLiteral(":"), this);
        if (sized)
            label->resize(140, 20);
        styled(label, 9);
        m_captions.append(label);
        m_captionPos.append(QPoint(x, y));
        return label;
    };
    auto button = [&](const QString &word, int w, int h, int role) {
        QPushButton *b = new QPushButton(CTranslate::t(word), this);
        // In a QDialog, Return clicks an auto-default button; without these two lines, Return in a
        // line edit could press one of the dialog's buttons.
        b->setAutoDefault(false);
        b->setDefault(false);
        b->resize(w, h);
        styled(b, role);
        return b;
    };

    caption(QStringLiteral("Title"), 10, 10, true);
    m_titleEdit = new QLineEdit(this);
    m_titleEdit->resize(190, 28);
    styled(m_titleEdit, 10);
    caption(QStringLiteral("ID"), 10, 60, true);
    m_idEdit = new QLineEdit(this);
    m_idEdit->resize(190, 28);
    styled(m_idEdit, 10);
    caption(QStringLiteral("Field Name"), 10, 115, false);
    caption(QStringLiteral("Field Value"), 111, 115, false);
    m_titleFontButton = button(QStringLiteral("Font"), 44, 20, 1);
    m_titleColorButton = button(QStringLiteral("Color"), 44, 20, 1);
    m_editFontButton = button(QStringLiteral("Font"), 44, 20, 1);
    m_editColorButton = button(QStringLiteral("Color"), 44, 20, 1);
    caption(QStringLiteral("Alignment"), 10, 155, true);
    caption(QStringLiteral("Alignment"), 110, 155, true);
    m_titleAlignCombo = new QComboBox(this);
    m_titleAlignCombo->resize(92, 23);
    styled(m_titleAlignCombo, 14);
    m_editAlignCombo = new QComboBox(this);
    m_editAlignCombo->resize(92, 23);
    styled(m_editAlignCombo, 14);
    caption(QStringLiteral("Values"), 10, 200, true);
    m_valuesEdit = new QPlainTextEdit(this);
    m_valuesEdit->resize(190, 255);
    styled(m_valuesEdit, 10);
    caption(QStringLiteral("Type"), 215, 10, true);
    m_typeCombo = new QComboBox(this);
    m_typeCombo->resize(212, 28);
    styled(m_typeCombo, 14);
    m_currencyCheck = new QCheckBox(CTranslate::t("is Currency"), this);
    m_currencyCheck->resize(190, 25);
    styled(m_currencyCheck, 18);
    m_formulaButton = button(QStringLiteral("Edit Formula"), 120, 30, 1);
    initFields();
    m_previewCaption = new QLabel(CTranslate::t("Preview") + QStringLiteral(":"), this);
    m_previewCaption->resize(212, 20);
    styled(m_previewCaption, 9);
    m_previewLabel = new QLabel(this);
    m_previewLabel->resize(212, 150);
    // The sample is usually lower than this label (24 against 150), so it is pinned to the top
    // left corner instead of being centred vertically.
    m_previewLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    styled(m_previewLabel, 9);
    caption(QStringLiteral("Predefined"), 215, 260, true);
    m_predefinedList = new QListWidget(this);
    m_predefinedList->setMovement(QListView::Static);
    m_predefinedList->setFlow(QListView::TopToBottom);
    m_predefinedList->setViewMode(QListView::ListMode);
    m_predefinedList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_predefinedList->resize(212, 195);
    styled(m_predefinedList, 17);
    // Row 0 stands for "no predefined field", so record i of m_predefinedFields sits on row i + 1.
    // initFields() must have run before the list is filled.
    m_predefinedList->addItem(CTranslate::t("Custom"));
    for (const CDataFile::sdtype &field : qAsConst(m_predefinedFields))
        m_predefinedList->addItem(field.longName);
    m_predefinedList->setCurrentRow(0);
    m_cancelButton = button(QStringLiteral("Cancel"), 80, 20, 24);
    m_okButton = button(QStringLiteral("Ok"), 80, 20, 23);

    // The entries must stay in the order of kAlignWords: init() selects them by alignIndex(), and
    // storeAlign() turns the row back into a word.
    for (QComboBox *combo : {m_titleAlignCombo, m_editAlignCombo}) {
        combo->addItem(CTranslate::t("None"), QStringLiteral("none"));
        combo->addItem(CTranslate::t("Left"), QStringLiteral("left"));
        combo->addItem(CTranslate::t("Right"), QStringLiteral("right"));
        combo->addItem(CTranslate::t("Center"), QStringLiteral("center"));
    }
    styled(this, 0);

    // Connected after the widgets are filled, so that selecting row 0 above runs no slot. The two
    // alignment combos are left out here, since init() connects them.
    connect(m_okButton, &QPushButton::clicked, this, &CTEFieldDlg::OnOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CTEFieldDlg::OnCancel);
    connect(m_typeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::updateStyle);
    connect(m_formulaButton, &QPushButton::clicked, this, &CTEFieldDlg::OnEditFormula);
    connect(m_predefinedList, &QListWidget::itemSelectionChanged, this,
            &CTEFieldDlg::OnFieldChanged);
    connect(m_titleFontButton, &QPushButton::clicked, this, &CTEFieldDlg::onTitleFont);
    connect(m_titleColorButton, &QPushButton::clicked, this, &CTEFieldDlg::onTitleColor);
    connect(m_editFontButton, &QPushButton::clicked, this, &CTEFieldDlg::onEditFont);
    connect(m_editColorButton, &QPushButton::clicked, this, &CTEFieldDlg::onEditColor);

    resize(kWidth, kHeight);
    if (QWidget *window = parentWidget()) {
        fixDialogWindow(window, CTranslate::t("Edit"), kWidth, kHeight);
        CSettingsDlg::placeWindow(window, kWidth, kHeight);
    }
    // The ID starts locked. Its enabled state also serves as a switch: while it is off, OnOk and a
    // chosen predefined field leave m_field.fieldId alone.
    m_idEdit->setEnabled(false);
}

// Appends, so a second call would list each predefined field twice.
void CTEFieldDlg::initFields()
{
    m_predefinedFields += predefinedFields();
}

// Places everything at fixed positions except Cancel and Ok, which keep to the bottom and the
// middle: at 440 by 525, Cancel covers x 130 to 210 and Ok x 230 to 310, both at y 495.
void CTEFieldDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    const int w = event->size().width();
    const int h = event->size().height();
    for (int i = 0; i < m_captions.size(); ++i)
        m_captions.at(i)->move(m_captionPos.at(i));
    m_titleEdit->move(10, 30);
    m_idEdit->move(10, 80);
    m_titleFontButton->move(10, 135);
    m_titleColorButton->move(57, 135);
    m_editFontButton->move(109, 135);
    m_editColorButton->move(156, 135);
    m_titleAlignCombo->move(10, 175);
    m_editAlignCombo->move(107, 175);
    m_valuesEdit->move(10, 222);
    // Lies on top of the values box, which starts at (10, 222); that is why the button is raised
    // whenever it is shown.
    m_formulaButton->move(40, 275);
    m_typeCombo->move(215, 30);
    m_currencyCheck->move(215, 58);
    m_previewCaption->move(215, 85);
    m_previewLabel->move(215, 105);
    m_predefinedList->move(215, 280);
    m_cancelButton->move(w / 2 - 90, h - 30);
    m_okButton->move(w / 2 + 10, h - 30);
}

void CTEFieldDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, kDialog, false);
}

// Gives -1 while the combo has no current entry, as when m_field.type is not among m_typeCodes.
// OnOk then keeps the field's type as it is.
int CTEFieldDlg::currentType() const
{
    const int index = m_typeCombo->currentIndex();
    return index >= 0 && index < m_typeCodes.size() ? m_typeCodes.at(index) : -1;
}

void CTEFieldDlg::init()
{
    // Selecting the stored alignments below must not count as the user's choice: storeAlign would
    // otherwise write "none" into a field that has no alignment stored. Disconnecting first also
    // keeps a repeated init() from connecting the slots twice.
    disconnect(m_titleAlignCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &CTEFieldDlg::OnCurrentAlignTitle);
    disconnect(m_editAlignCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &CTEFieldDlg::OnCurrentAlignField);
    // Adding the first entry makes it current and already runs updateStyle for that type, which
    // may clear the values box. initVal must therefore come after the loop, to select the field's
    // own type and fill the box.
    m_typeCombo->clear();
    for (int code : qAsConst(m_typeCodes))
        m_typeCombo->addItem(CDataFile::dtypeName(code));
    initVal();
    // Needed although a change of type runs it too: when the field's type is already the current
    // entry, the combo sends no signal.
    updateStyle();
    m_titleAlignCombo->setCurrentIndex(alignIndex(m_field.props.value(kTitleAlign)));
    m_editAlignCombo->setCurrentIndex(alignIndex(m_field.props.value(kEditAlign)));
    connect(m_titleAlignCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::OnCurrentAlignTitle);
    connect(m_editAlignCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CTEFieldDlg::OnCurrentAlignField);
}

// Copies m_field into the widgets, for init() and again after a predefined field was chosen. The
// type is selected first, because that can run updateStyle, which clears the values box or the
// currency tick for types without them.
void CTEFieldDlg::initVal()
{
    m_titleEdit->setText(m_field.title);
    m_typeCombo->setCurrentIndex(m_typeCodes.indexOf(m_field.type));
    // These fields must keep their type, so both ways of changing it are locked: the combo and the
    // predefined list.
    if (m_field.type == CDataFile::DT_IMAGELIST || m_field.type == CDataFile::DT_AUTHORS
        || m_field.fieldId == QLatin1String("title")) {
        m_typeCombo->setEnabled(false);
        m_predefinedList->setEnabled(false);
    }
    // One value per line; valuesFromText turns the text back into a list on Ok.
    QString values;
    for (const QString &value : qAsConst(m_field.values))
        values += value + QStringLiteral("\r\n");
    m_valuesEdit->setPlainText(values);
    m_idEdit->setText(m_field.fieldId);
    // Bit 1 of the flags marks a currency.
    if (hasCurrency(m_field.type))
        m_currencyCheck->setChecked(m_field.flags & 1);
    if (m_field.type == CDataFile::DT_FORMULA) {
        m_formulaButton->show();
        m_formulaButton->raise();
    } else {
        m_formulaButton->hide();
    }
}

// Returns the candidate if it is free, else strips all its digits and tries the numbers from 2 up.
// With "year" and "year2" in use, "year2" has the stem "year"; "year2" is taken, so the result is
// "year3". When 2 to 999 are all taken, the candidate comes back unchanged.
QString CTEFieldDlg::uniqueId(const QString &candidate, const QList<QString> &used)
{
    if (!used.contains(candidate))
        return candidate;
    QString stem = candidate;
    stem.remove(QRegularExpression(QStringLiteral("\\d")));
    for (int n = 2; n <= 999; ++n) {
        const QString id = stem + QString::number(n);
        if (!used.contains(id))
            return id;
    }
    return candidate;
}

void CTEFieldDlg::setFieldsData()
{
    const int row = m_predefinedList->currentRow();
    // The list has one row more than there are records, so a row equal to size() is still valid:
    // with 3 records the rows run from 0 to 3, and row 3 is record 2.
    if (row < 0 || row > m_predefinedFields.size())
        return;
    if (row == 0) {
        m_field.fieldId = uniqueId(m_field.fieldId, m_usedIds);
    } else {
        // A predefined field replaces all that makes up the definition, style included. The ID
        // follows only while it may be edited, since otherwise the field must keep the one it has.
        const CDataFile::sdtype &record = m_predefinedFields.at(row - 1);
        m_field.title = record.title;
        m_field.type = record.type;
        m_field.values = record.values;
        m_field.flags = record.flags;
        m_field.reservedText = record.reservedText;
        m_field.props = record.props;
        if (m_idEdit->isEnabled())
            m_field.fieldId = uniqueId(record.fieldId, m_usedIds);
    }
    initVal();
}

// Row 0, "Custom", changes nothing: the field stays as the last choice left it.
void CTEFieldDlg::OnFieldChanged()
{
    const int row = m_predefinedList->currentRow();
    if (row < 1 || row > m_predefinedFields.size())
        return;
    setFieldsData();
    // Run after initVal has filled the widgets, because the new fonts and colours must show even
    // when the type stayed the same.
    updateStyle();
}

// Shows the title style on the preview caption, then has OnItemTypeChanged redraw the value
// sample. Every change of style or type ends here, so the sample and the enabled controls follow
// m_field.props and the type combo.
void CTEFieldDlg::updateStyle()
{
    const QFont font = fontOf(m_field.props.value(kTitleFont));
    const QColor color = colorOf(m_field.props.value(kTitleColor));
    if (m_settings && m_settings->style)
        m_previewCaption->setStyleSheet(m_settings->style->genStyleToItem(font, color, 1.0));
    OnItemTypeChanged(m_typeCombo->currentIndex());
    m_previewCaption->setAlignment(Qt::Alignment(alignFlags(m_field.props.value(kTitleAlign)))
                                   | Qt::AlignVCenter);
}

void CTEFieldDlg::OnItemTypeChanged(int)
{
    const int type = currentType();
    const QString colorName = m_field.props.value(kEditColor);
    const sTypeControls c = controlsOf(type);

    // A hidden page item made only to draw the sample. Its alignment, style, colour, text and size
    // are set before setType, and its m_preview is read after that; the pixmap is a copy, so the
    // item can go at once.
    CTEPageItem *item = new CTEPageItem(this, m_settings, m_dataFile, false);
    item->hide();
    item->m_align = alignFlags(m_field.props.value(kEditAlign));
    item->m_styleMod = m_settings && m_settings->style
                           ? m_settings->style->genStyleToItem(fontOf(m_field.props.value(kEditFont)),
                                                               colorOf(colorName), 1.0)
                           : QString();
    item->setStyleSheet(item->m_styleMod);
    // Tells a field without a stored colour from one that has one; m_color is invalid in the first
    // case.
    item->m_defaultColor = colorName.isEmpty();
    item->m_color = colorOf(colorName);
    item->m_text = m_field.title;
    item->resize(210, c.sampleHeight);
    item->setType(type);
    m_previewLabel->setPixmap(QPixmap::fromImage(item->m_preview));
    delete item;

    m_editFontButton->setEnabled(c.font);
    m_editColorButton->setEnabled(c.color);
    m_valuesEdit->setEnabled(c.values);
    // Clears only the box. Formula and Tags fields get no values box either, but their list
    // survives in m_field.values because OnOk skips them through keepsValues.
    if (!c.values)
        m_valuesEdit->clear();
    m_formulaButton->setVisible(c.formula);
    if (c.formula)
        m_formulaButton->raise();
    m_editAlignCombo->setEnabled(c.align);
    m_currencyCheck->setEnabled(c.currency);
    // The tick does not come back when the user switches to a type without currency and then
    // returns to a number.
    if (!c.currency)
        m_currencyCheck->setChecked(false);
}

void CTEFieldDlg::storeAlign(const QString &key, int index)
{
    // An index outside 1 to 3, such as the -1 of an empty combo, is stored as "none"; index 2 is
    // stored as "right".
    m_field.props[key] = QLatin1String(index >= 1 && index <= 3 ? kAlignWords[index] : kAlignWords[0]);
    updateStyle();
}

void CTEFieldDlg::OnCurrentAlignTitle(int val)
{
    storeAlign(kTitleAlign, val);
}

void CTEFieldDlg::OnCurrentAlignField(int val)
{
    storeAlign(kEditAlign, val);
}

void CTEFieldDlg::chooseFont(const QString &key)
{
    CTextDlgWin *window = new CTextDlgWin(m_dataFile, m_settings, this);
    // Without a stored font the text dialog starts from Arial, 12 points.
    const QString stored = m_field.props.value(key);
    QFont font = fontOf(stored);
    if (stored.isEmpty() || font.family().isEmpty()) {
        font.setFamily(QStringLiteral("Arial"));
        font.setPointSize(12);
    }
    window->m_dlg->SetFont(font);
    window->m_dlg->SetText(CTranslate::t("Example Text"));
    pkExecDialog(window);
    // Here 0 means accepted. The font is read after the window has closed, so the window must live
    // until the delete below.
    if (window->m_dlg->m_result == 0)
        m_field.props[key] = fontText(window->m_dlg->GetFont());
    delete window;
    updateStyle();
}

void CTEFieldDlg::chooseColor(const QString &key)
{
    CColorDialog *picker = new CColorDialog(m_settings, true, nullptr);
    // Without a stored colour the picker is handed an invalid QColor.
    picker->slotSetColor(colorOf(m_field.props.value(key)));
    picker->slotUpdate();
    pkExecDialog(picker);
    // The picker keeps mode 255 after Cancel or its close button.
    if (picker->m_background.mode != 255)
        m_field.props[key] = picker->m_background.color.name();
    // name() stored the colour as "#rrggbb", without its alpha, and colorOf reads that form back.
    delete picker;
    updateStyle();
}

void CTEFieldDlg::onTitleFont()
{
    chooseFont(kTitleFont);
}

void CTEFieldDlg::onEditFont()
{
    chooseFont(kEditFont);
}

void CTEFieldDlg::onTitleColor()
{
    chooseColor(kTitleColor);
}

void CTEFieldDlg::onEditColor()
{
    chooseColor(kEditColor);
}

// A formula is kept as the only entry of m_field.values. It is stored as soon as the formula
// dialog is accepted, not on Ok, and OnOk leaves it alone because keepsValues holds for formulas.
void CTEFieldDlg::OnEditFormula()
{
    const QString formula = m_field.values.isEmpty() ? QString() : m_field.values.first();
    CFormulaDlgWin *window = new CFormulaDlgWin(m_dataFile, m_settings, -1, this);
    CFormulaDlg *dialog = window->m_dlg;
    dialog->m_formulaEdit->setPlainText(formula);
    dialog->m_setDefaultButton->hide();
    dialog->m_defaultButton->hide();
    // When set, m_designFields replaces the dialog's list of fields with those of the design being
    // edited.
    if (m_designFields)
        dialog->updateFieldsList(*m_designFields);
    pkExecDialog(window);
    // This dialog reports acceptance as 1, unlike the text dialog's 0.
    if (dialog->m_result == 1)
        m_field.values = {dialog->m_formulaEdit->toPlainText().trimmed()};
    delete window;
}

// Keeps ASCII letters and digits, lower-cased, and drops the rest, accented letters included: "Año
// 2-B" becomes "ao2b". The cut to kMaxId comes last, so dropped characters do not count towards
// it.
QString CTEFieldDlg::filterId(const QString &text)
{
    QString id;
    for (const QChar c : text.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            id += c;
    }
    return id.left(kMaxId);
}

// Returns the untranslated message for the first rule the ID breaks, or an empty text when it can
// be used. id may be null; otherwise it receives the filtered ID even when that is refused.
QString CTEFieldDlg::idProblem(const QString &text, const QList<QString> &used, QString *id)
{
    // Filtered first: "1-2" or "1 2" would otherwise slip through as "12".
    const QString filtered = filterId(text);
    if (id)
        *id = filtered;
    // Must come before the digit test, which an empty text would pass as "all digits".
    if (filtered.isEmpty())
        return QStringLiteral("Wrong ID!");
    bool allDigits = true;
    for (const QChar c : filtered)
        allDigits = allDigits && c.isDigit();
    if (allDigits)
        return QStringLiteral("ID should not be a number!");
    // Compares the filtered form: with "price1" in use, "Price 1" is refused as well.
    if (used.contains(filtered))
        return QStringLiteral("ID already exists!");
    return QString();
}

// Trimming also removes a '\r' left at the end of a line: "a\r\nb \n" splits into "a\r" and "b "
// and gives "a" and "b". The order of the lines is kept.
QVector<QString> CTEFieldDlg::valuesFromText(const QString &text)
{
    QVector<QString> values;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        values.append(line.trimmed());
    return values;
}

// Sets the focus before the message opens, so that the user returns to the input to correct. It
// does not end the dialog; OnOk returns after it with m_result unchanged.
void CTEFieldDlg::refuse(const QString &message, QWidget *focus)
{
    focus->setFocus();
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), CTranslate::t(message), m_settings, this);
}

// Takes over the inputs that wait in their widgets. The type is stored first, because keepsValues
// and hasCurrency below judge by m_field.type. A refused title or ID ends the method early, with
// the type and title already written to m_field.
void CTEFieldDlg::OnOk()
{
    const int type = currentType();
    if (type >= 0)
        m_field.type = type;
    // simplified() also joins inner runs of spaces: "  Release   date " becomes "Release date". A
    // title of spaces only becomes empty and is refused.
    m_field.title = m_titleEdit->text().simplified().left(kMaxTitle);
    if (m_field.title.isEmpty()) {
        refuse(QStringLiteral("Wrong name!"), m_titleEdit);
        return;
    }
    if (m_idEdit->isEnabled()) {
        QString id;
        const QString problem = idProblem(m_idEdit->text(), m_usedIds, &id);
        if (!problem.isEmpty()) {
            refuse(problem, m_idEdit);
            return;
        }
        m_field.fieldId = id;
    }
    if (!keepsValues(m_field.type))
        m_field.values = valuesFromText(m_valuesEdit->toPlainText());
    // Only bit 1 changes and the other flags stay: unticking turns 5 into 4. Types without
    // currency keep their flags untouched.
    if (hasCurrency(m_field.type)) {
        if (m_currencyCheck->isChecked())
            m_field.flags |= 1;
        else
            m_field.flags &= ~1;
    }
    // Set before closing, since the opener's modal call can return as soon as the window closes.
    m_result = 0;
    closeWindow();
}

void CTEFieldDlg::OnCancel()
{
    m_result = -1;
    closeWindow();
}

// The dialog is the content of its parent window, so closing means closing that one; without a
// parent nothing happens.
void CTEFieldDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}
