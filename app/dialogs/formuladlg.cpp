/*
 * Lets the user edit one formula as text and, on request, store it as the default of the Formula
 * field it belongs to. Double-clicks in the lists write into the edit box, and the buttons act on
 * that box or on the field that formulaField() looks up anew each time. OK and Cancel both just
 * close the window, so m_result is what tells them apart. The constructor makes the widgets first,
 * then fills, styles and sizes them, and places them last.
 */
#include "dialogs/formuladlg.h"

#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "settings/translate.h"

namespace {
const int kWidth = 500;
const int kHeight = 380;
}

CFormulaDlg::CFormulaDlg(CDataFile *file, CAppSettings *settings, int field, QWidget *parent)
    : QWidget(parent),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_field(field),
      m_result(0)
{
    m_instructionLabel = new QLabel(
        CTranslate::t("Type formula (double click on lists to insert fields/functions):"), this);
    m_formulaEdit = new QPlainTextEdit(this);
    m_formulaEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    m_clearButton = newDialogButton(CTranslate::t("Clear"), this);
    connect(m_clearButton, &QPushButton::clicked, this, &CFormulaDlg::OnClear);
    m_defaultButton = newDialogButton(CTranslate::t("Default"), this);
    m_defaultButton->setToolTip(CTranslate::t("Use default DB formula"));
    connect(m_defaultButton, &QPushButton::clicked, this, &CFormulaDlg::OnDefaultBut);
    m_setDefaultButton = newDialogButton(CTranslate::t("Set Default"), this);
    m_setDefaultButton->setToolTip(CTranslate::t("Set current formula as Default for this DB field"));
    connect(m_setDefaultButton, &QPushButton::clicked, this, &CFormulaDlg::OnApplyToDB);

    m_lists.create(this, m_formulaEdit, false);

    m_cancelButton = newDialogButton(CTranslate::t("Cancel"), this);
    connect(m_cancelButton, &QPushButton::clicked, this, &CFormulaDlg::OnExit);
    m_okButton = newDialogButton(CTranslate::t("Ok"), this);
    connect(m_okButton, &QPushButton::clicked, this, &CFormulaDlg::OnOk);

    // Without a file the list still gets its blank entry and the item id.
    if (m_file)
        updateFieldsList(m_file->doc.fields);
    else
        updateFieldsList(QVector<CDataFile::sdtype>());

    // Has to follow the creation of all widgets, which it styles, and precede the layout, which
    // reads the width and height it sets.
    initStyle();

    const int w = width();
    const int h = height();
    m_instructionLabel->setGeometry(10, 10, w - 20, 20);
    m_formulaEdit->setGeometry(10, 30, w - 20, 80);
    m_clearButton->setGeometry(10, 115, 100, 25);
    m_defaultButton->setGeometry(120, 115, 100, 25);
    m_setDefaultButton->setGeometry(w - 160, 115, 150, 25);
    // The labels start at y = 150 and the lists cover 170 to 340, ending 10 pixels above the
    // buttons at 380 - 30 = 350.
    m_lists.place(150, 170);
    m_cancelButton->setGeometry(w / 2 - 90, h - 30, 80, 20);
    m_okButton->setGeometry(w / 2 + 10, h - 30, 80, 20);
}

void CFormulaDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        style->setWidgetStyle(m_instructionLabel, 1, 9);
        for (QPushButton *button : {m_clearButton, m_defaultButton, m_setDefaultButton})
            style->setWidgetStyle(button, 1, 1);
        m_lists.applyStyle(style);
        style->setWidgetStyle(m_cancelButton, 1, 24);
        style->setWidgetStyle(m_okButton, 1, 23);
    }
    // Done with or without a style, since the constructor's layout depends on this size.
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Edit Formula"), kWidth, kHeight);
    centreDialogWindow(window, kWidth, kHeight);
}

// Needs the lists to exist already. It can run again at any time: clear() deletes the old items,
// which the list owns.
void CFormulaDlg::updateFieldsList(const QVector<CDataFile::sdtype> &fields)
{
    m_lists.fieldsList->clear();
    for (const CDataFile::sdtype &field : fields) {
        switch (field.type) {
        case CDataFile::DT_NUMBER:
        case CDataFile::DT_INTEGER:
        case CDataFile::DT_DATE:
        case CDataFile::DT_STRING:
        case CDataFile::DT_CATEGORY:
        case CDataFile::DT_RATING: {
            QListWidgetItem *item = new QListWidgetItem(CTranslate::t(field.title), m_lists.fieldsList);
            // The entry shows the translated title but carries the reference: a field with the id
            // 7 inserts f_7.
            item->setData(Qt::UserRole, QStringLiteral("f_") + field.fieldId);
            break;
        }
        // Other types are not offered, DT_FORMULA among them, so a formula cannot pick another
        // formula field here.
        default:
            break;
        }
    }
    new QListWidgetItem(QString(), m_lists.fieldsList);
    QListWidgetItem *itemId = new QListWidgetItem(CTranslate::t("Item ID"), m_lists.fieldsList);
    itemId->setData(Qt::UserRole, QStringLiteral("item_id"));
}

// The pointer leads into the file's own field list, so writes through it change the collection's
// definition. It holds only until that list changes, so fetch it again rather than keep it.
CDataFile::sdtype *CFormulaDlg::formulaField() const
{
    if (!m_file || m_field < 0 || m_field >= m_file->doc.fields.size())
        return nullptr;
    CDataFile::sdtype *field = &m_file->doc.fields[m_field];
    return field->type == CDataFile::DT_FORMULA ? field : nullptr;
}

void CFormulaDlg::OnClear()
{
    m_formulaEdit->clear();
}

void CFormulaDlg::OnDefaultBut()
{
    // A formula that belongs to no field has no default, and the box keeps its text.
    CDataFile::sdtype *field = formulaField();
    if (!field)
        return;
    if (field->values.isEmpty())
        m_formulaEdit->clear();
    else
        m_formulaEdit->setPlainText(field->values.first());
}

void CFormulaDlg::OnApplyToDB()
{
    const int answer = CInfoDlgWin::showAskMessageBox(
        CTranslate::t("Warning"), CTranslate::t("Set this formula as Default?"), m_settings,
        this, nullptr);
    // Only the answer 0 goes on to store the formula.
    if (answer != 0)
        return;
    CDataFile::sdtype *field = formulaField();
    if (!field)
        return;
    // Replaces the whole list of values with the one trimmed text. This takes effect at once, and
    // a later Cancel does not take it back.
    field->values = QVector<QString>{m_formulaEdit->toPlainText().trimmed()};
    m_file->doc.refreshAll = true;
}

void CFormulaDlg::OnOk()
{
    const CDataFile::sdtype *field = formulaField();
    // Text equal to the default is handed back as an empty box. With the default a+b, the text "
    // a+b " is trimmed, matches and is cleared, while "a + b" differs and stays.
    if (field && !field->values.isEmpty()
        && m_formulaEdit->toPlainText().trimmed() == field->values.first())
        m_formulaEdit->clear();
    m_result = 1;
    closeWindow();
}

void CFormulaDlg::OnExit()
{
    closeWindow();
}

void CFormulaDlg::closeWindow()
{
    // Closing a QDialog this way ends it as rejected even after OK, so its return code does not
    // show the choice.
    if (QWidget *window = parentWidget())
        window->close();
}

void CFormulaDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 1, false);
}

void CFormulaDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
