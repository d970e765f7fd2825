/*
 * Edits which values of a category field are marked, as a list of rows with check boxes. A mark is
 * a row number, which is also the value's position in the field's value list. setCategories()
 * fills the rows, and updateCatList() reads the boxes back into m_checked. The button slots first
 * ask massEditActionStep() and stop when it says no. The manager button opens a dialog that can
 * change the value list itself, after which the rows are built anew.
 */
#include "dialogs/categorymanager.h"

#include <QComboBox>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

#include "settings/appsettings.h"
#include "dialogs/catmanagerdlg.h"
#include "dialogs/catmanagerdlgwin.h"
#include "widgets/elistwidget.h"
#include "widgets/massedit.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
QPushButton *iconButton(QWidget *parent, const QString &images, const QString &icon,
                        const QString &tip, int side)
{
    QPushButton *button = new QPushButton(parent);
    // Folder and file name are joined without a separator, so the images folder has to end with
    // one.
    button->setIcon(QIcon(images + icon));
    button->setToolTip(tip);
    button->resize(side, side);
    return button;
}
}

CCategoryManager::CCategoryManager(bool *ctrlFlag, CDataFile *file, CAppSettings *settings,
                                   int field, QWidget *parent, double scale)
    : QWidget(parent),
      m_item(nullptr),
      m_scale(scale),
      m_field(field),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_ctrlFlag(nullptr),
      m_ownCtrlFlag(false)
{
    // Without a flag from the caller the widget's own is used, so m_ctrlFlag is not null, and the
    // list below shares the same flag. A caller's flag must outlive this widget.
    m_ctrlFlag = ctrlFlag ? ctrlFlag : &m_ownCtrlFlag;
    const QString images = settings ? settings->imagesFolder : QString();
    const int side = int(18 * scale);

    m_list = new CEListWidget(this);
    m_list->ctrlFlag = m_ctrlFlag;
    m_list->owner = this;
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setViewMode(QListView::ListMode);

    m_selAllButton = iconButton(this, images, "edit-add12.png", CTranslate::t("Select All"), side);
    m_selNoneButton =
        iconButton(this, images, "remove12.png", CTranslate::t("Select None"), side);
    m_managerButton = iconButton(this, images, "gear12.png", CTranslate::t("Manager"), side);
    m_addButton = new QPushButton(CTranslate::t("Add"), this);
    m_addButton->resize(42, 18);
    m_addButton->hide();

    connect(m_selAllButton, &QPushButton::clicked, this, &CCategoryManager::OnSelAll);
    connect(m_selNoneButton, &QPushButton::clicked, this, &CCategoryManager::OnSelNone);
    connect(m_addButton, &QPushButton::clicked, this, &CCategoryManager::OnAddCat);
    connect(m_managerButton, &QPushButton::clicked, this, &CCategoryManager::OnDeleteCat);
}

void CCategoryManager::setCategories(const QList<QString> &values, const QList<int> &checked)
{
    m_list->clear();
    m_checked = checked;
    QFont font = m_list->font();
    // A pixel size must be above zero; a very small scale such as 0.05 would give int(0.6) = 0.
    font.setPixelSize(qMax(1, int(12 * m_scale)));
    for (int row = 0; row < values.size(); ++row) {
        QListWidgetItem *entry = new QListWidgetItem(values.at(row));
        // The flags leave out selection: a row can be checked but not selected.
        entry->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        entry->setCheckState(m_checked.contains(row) ? Qt::Checked : Qt::Unchecked);
        entry->setFont(font);
        m_list->addItem(entry);
    }
}

void CCategoryManager::updateCatList()
{
    // m_checked is a snapshot that setAllChecked() does not update, so call this before relying on
    // it.
    m_checked.clear();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() == Qt::Checked)
            m_checked.append(row);
    }
}

void CCategoryManager::slotEditedEvent()
{
    markMassEdit(this, m_ctrlFlag);
}

void CCategoryManager::ready()
{
    resetMassEdit(this);
}

void CCategoryManager::setAllChecked(bool checked)
{
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void CCategoryManager::OnSelAll()
{
    if (!massEditActionStep(this, m_ctrlFlag))
        return;
    setAllChecked(true);
}

void CCategoryManager::OnSelNone()
{
    if (!massEditActionStep(this, m_ctrlFlag))
        return;
    setAllChecked(false);
}

void CCategoryManager::clearAll()
{
    // Goes through the button's slot, so massEditActionStep() can stop this as well.
    OnSelNone();
}

void CCategoryManager::OnAddCat()
{
    if (!massEditActionStep(this, m_ctrlFlag))
        return;
    if (m_file)
        m_file->local.modified = true;
}

void CCategoryManager::OnDeleteCat()
{
    if (!massEditActionStep(this, m_ctrlFlag))
        return;
    // Only a Tags field of the collection has a value list to manage (the
    // template designer's picture has none).
    if (!m_file || m_field < 0 || m_field >= m_file->doc.fields.size()
        || m_file->doc.fields.at(m_field).type != CDataFile::DT_TAGS)
        return;

    // Takes the boxes as they are now, so that the manager receives the current marks.
    updateCatList();
    CCatManagerDlgWin *window = new CCatManagerDlgWin(m_file, m_settings, parentWidget());
    CCatManagerDlg *dlg = window->m_dlg;
    dlg->checkedPositions = m_checked;
    dlg->setCurrentCat(m_field);
    // Holds the manager to this field, because the marks handed over and the values read
    // afterwards belong to m_field.
    dlg->fieldCombo->setEnabled(false);
    pkExecDialog(window);
    // Set after every run of the manager, without checking whether something was changed.
    m_file->local.modified = true;
    // The manager kept the handed-over marks in step with the value list.
    const QList<int> remapped = dlg->checkedPositions;
    // The marks were copied before this, as the dialog holding them belongs to the window.
    delete window;

    // Read again because the manager may have changed the list. If it removes the second of three
    // values, the marks {0, 2} have to become {0, 1} to mean the same values.
    const QList<QString> values = m_file->doc.fields.at(m_field).values.toList();
    const QList<int> *stored = nullptr;
    // An item may hold fewer values than there are fields, and its value may be no category set;
    // in both cases the editor's own marks are used.
    if (m_item && m_field < m_item->values.size()) {
        if (const CDataFile::SDTCategorySet *set = m_item->values.at(m_field).categorySet())
            stored = &set->indexes;
    }
    // The item's stored marks, remapped by the manager; without an item the
    // editor's own marks, remapped the same way, so that every row still
    // stands for the value it showed.
    setCategories(values, stored ? *stored : remapped);
    // Reading the boxes back drops positions that have no row.
    updateCatList();
}

void CCategoryManager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        slotEditedEvent();
}

void CCategoryManager::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    // A plain QWidget subclass does not paint a style sheet background by itself; this call does
    // it.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CCategoryManager::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    // The height of the button strip: a button plus 6. At scale 1 and a size of 200 x 150 it is
    // 24, so the list gets 192 x 120 and the buttons stand at y = 126, with x = 6, 28 and 176.
    const int c = int(18 * m_scale + 6);
    m_list->setGeometry(4, 4, qMax(0, w - 8), qMax(0, h - 6 - c));
    m_selAllButton->move(6, h - c);
    m_selNoneButton->move(int(18 * m_scale + 4) + 6, h - c);
    m_managerButton->move(w - m_managerButton->width() - 6, h - c);
}
