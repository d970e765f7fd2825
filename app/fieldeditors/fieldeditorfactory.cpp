/*
 * Turns a field type into an input widget: create() asks hasEditor() first, then builds the widget
 * for that type and passes it through style() with its role. The caller sets the public members
 * beforehand, since create() reads them while building and later changes do not reach widgets
 * already made. Editors such as CTextEdit keep the Ctrl flag's address, so the flag must outlive
 * them. The parent passed in becomes the Qt parent and then owns the widget.
 */
#include "fieldeditors/fieldeditorfactory.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>

#include "collection/datafile.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "dialogs/categorymanager.h"
#include "dialogs/slmanager.h"
#include "widgets/combobox.h"
#include "fieldeditors/formulawidget.h"
#include "widgets/lineedit.h"
#include "fieldeditors/locationwidget.h"
#include "fieldeditors/ratingwidget.h"
#include "fieldeditors/textedit.h"
#include "fieldeditors/timeedit.h"
#include "widgets/elistwidget.h"
#include "pictures/imagemanager.h"
#include "widgets/dateedit.h"

namespace {
// The dialog id for the styles set here; the sub-widgets of the formula and location editors are
// styled under id 5 by their own constructors.
const DialogsID kDialog = 1;
}

CFieldEditorFactory::CFieldEditorFactory(CDataFile *file, CAppSettings *settings, CStorage *storage)
    : m_file(file), m_settings(settings), m_storage(storage)
{
}

bool CFieldEditorFactory::hasEditor(int type) const
{
    // The range test relies on DT_NUMBER being the lowest type and DT_TIME the highest; a type
    // added after DT_TIME is refused until this bound moves.
    if (type < CDataFile::DT_NUMBER || type > CDataFile::DT_TIME)
        return false;
    if (type == CDataFile::DT_NONE || type == CDataFile::DT_RESERVED)
        return false;
    return !(m_samples && type == CDataFile::DT_ICON);
}

void CFieldEditorFactory::style(QWidget *widget, int role) const
{
    // Without settings or a style the widget just keeps its default look.
    if (m_settings && m_settings->style && widget)
        m_settings->style->setWidgetStyle(widget, kDialog, role);
}

QWidget *CFieldEditorFactory::create(int type, int fieldIndex, Qt::Alignment align,
                                     const QColor &color, QWidget *parent) const
{
    // This check also guards the switch below: with the types it refuses gone, DT_TIME is the one
    // left for the default branch.
    if (!hasEditor(type))
        return nullptr;
    switch (type) {
    case CDataFile::DT_NUMBER:
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_STRING: {
        QLineEdit *edit = nullptr;
        if (m_samples) {
            edit = new QLineEdit(parent);
        } else {
            CLineEdit *line = new CLineEdit(parent);
            line->m_ctrlFlag = m_ctrlFlag;
            // The line is its own owner here, unlike the lines inside the formula and time
            // editors, which name the surrounding editor.
            line->m_owner = line;
            QObject::connect(line, &QLineEdit::textEdited, line, &CLineEdit::slotEditText);
            // QLineEdit cuts longer text to this length, also when it is set by code, so a value
            // of 2500 characters would keep its first 2000.
            line->setMaxLength(kLineEditLimit);
            edit = line;
        }
        edit->setAlignment(align);
        style(edit, RoleEdit);
        return edit;
    }
    case CDataFile::DT_DATE: {
        const QString folder = m_settings ? m_settings->dataFolder : QString();
        CDateEdit *edit = m_samples ? new CDateEdit(folder, parent)
                                    : new CDateEdit(folder, m_ctrlFlag, parent, nullptr);
        edit->setAlignment(align);
        // Dates follow the collection's own format; with no collection the editor keeps its
        // built-in one.
        if (m_file)
            edit->setDisplayFormat(m_file->doc.docSettings.dateFormat);
        style(edit, RoleEdit);
        return edit;
    }
    case CDataFile::DT_TEXT: {
        QPlainTextEdit *edit =
            m_samples ? new QPlainTextEdit(parent) : new CTextEdit(m_ctrlFlag, parent, m_file);
        style(edit, RoleEdit);
        return edit;
    }
    case CDataFile::DT_IMAGELIST:
    case CDataFile::DT_ICON: {
        const bool icon = type == CDataFile::DT_ICON;
        // Picture lists mark no edits: they never take the Ctrl flag.
        CImageManager *editor = new CImageManager(nullptr, parent, icon ? 1 : 50, m_storage,
                                                  m_settings, m_messageParent, m_scale);
        if (!m_samples)
            editor->collection = m_file;
        // Icon fields differ from picture lists in the limit of 1 instead of 50 passed above and
        // in this 64 by 64 box for new pictures.
        if (icon) {
            editor->fitNewPictures = true;
            editor->newPictureBox = QSize(64, 64);
        }
        style(editor, RoleListEditor);
        style(editor->listWidget, RoleThumbList);
        return editor;
    }
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY: {
        CComboBox *box = new CComboBox(m_ctrlFlag, parent, nullptr);
        box->m_line->setAlignment(align);
        // Typing a new value is allowed for Category on the entry form; Fixed Category and samples
        // leave the line as CComboBox made it.
        if (type == CDataFile::DT_CATEGORY && !m_samples)
            box->m_line->setReadOnly(false);
        style(box, RoleChoice);
        return box;
    }
    case CDataFile::DT_TAGS: {
        CCategoryManager *editor =
            new CCategoryManager(m_ctrlFlag, m_file, m_settings, fieldIndex, parent, m_scale);
        style(editor, RoleTags);
        style(editor->m_list, RoleTagsList);
        return editor;
    }
    case CDataFile::DT_RATING: {
        CRatingWidget *editor = new CRatingWidget(m_ctrlFlag, parent);
        style(editor, RoleRating);
        // A sample must not react to the mouse: CRatingWidget ignores moves and presses while this
        // is false.
        editor->m_editable = !m_samples;
        if (color.isValid()) {
            editor->m_starColor = color;
            // Both members have to change together, because the stars are painted in m_starColor
            // only while m_fixedGreen is false.
            editor->m_fixedGreen = false;
        }
        return editor;
    }
    case CDataFile::DT_AUTHORS: {
        CSLManager *editor = new CSLManager(m_ctrlFlag, parent, 16, m_storage, m_settings,
                                            m_messageParent, m_scale);
        style(editor, RoleListEditor);
        style(editor->m_list, RoleThumbList);
        return editor;
    }
    case CDataFile::DT_FORMULA: {
        CFormulaWidget *editor = new CFormulaWidget(m_ctrlFlag, m_file, m_settings, parent, fieldIndex);
        // The alignment goes to the inner line, the part that shows the text.
        editor->m_resultLine->setAlignment(align);
        style(editor, RoleEdit);
        return editor;
    }
    case CDataFile::DT_LOCATION: {
        CLocationWidget *editor = new CLocationWidget(m_ctrlFlag, m_settings, parent);
        style(editor, RoleEdit);
        return editor;
    }
    // Reached for DT_TIME; the time is shown as 24-hour hours and minutes.
    default: {
        QTimeEdit *edit = m_samples ? new QTimeEdit(parent) : new CTimeEdit(m_ctrlFlag, parent);
        edit->setAlignment(align);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        style(edit, RoleEdit);
        return edit;
    }
    }
}
