/*
 * Keeps a short ordered list of names: text typed in the combo box becomes a row, and buttons
 * remove, reorder or empty the rows. Add, Update and Enter change the list directly, while Del,
 * Move to First and Clear go through m_rowCommands, which is given the list, the questions to ask
 * and a refresh. The direct actions pass massEditActionStep first and finish with updateStates,
 * which sets the buttons by the row count, and a repaint, in which paintEvent hands the marking on
 * to the children.
 */
#include "dialogs/slmanager.h"

#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

#include "settings/appsettings.h"
#include "widgets/combobox.h"
#include "widgets/elistwidget.h"
#include "dialogs/infodlgwin.h"
#include "widgets/lineedit.h"
#include "widgets/massedit.h"
#include "settings/translate.h"

namespace {
// The folder and the icon name are joined as they stand, so the folder must end with its own
// separator. Position and side are final pixels: the caller applies the scale.
QPushButton *iconButton(QWidget *parent, const QString &images, const QString &icon,
                        const QString &tip, int x, int y, int side)
{
    QPushButton *button = new QPushButton(parent);
    button->setIcon(QIcon(images + icon));
    button->setToolTip(tip);
    button->setGeometry(x, y, side, side);
    return button;
}

// The question of Del and Clear: "Are You sure?" and the command's own
// (translated); true for Yes.
bool askSure(const QString &question, CAppSettings *settings, QWidget *parent)
{
    const QString text = CTranslate::t("Are You sure?") + QStringLiteral("\r\n") + question;
    return CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), text, settings, parent, nullptr)
           == 0;
}
}

CSLManager::CSLManager(bool *ctrlFlag, QWidget *parent, int maxCount, CStorage *storage,
                       CAppSettings *settings, QWidget *messageParent, double scale)
    : QWidget(parent),
      m_scale(scale),
      m_messageParent(messageParent),
      m_maxCount(maxCount),
      m_storage(storage),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_ctrlFlag(ctrlFlag),
      m_rowCommands(this, ctrlFlag)
{
    const QString images = settings ? settings->imagesFolder : QString();
    const int side = int(20 * scale);
    // The step from one button to the next: at scale 1 the tops are 4, 29, 54 and 79 with sides of
    // 20; at 1.5 the step is 37 and the side 30.
    const int f = int(25 * scale);
    m_addButton = iconButton(this, images, "edit-add12.png", CTranslate::t("Add"), 4, 4, side);
    m_delButton = iconButton(this, images, "remove12.png", CTranslate::t("Del"), 4, f + 4, side);
    m_clearButton =
        iconButton(this, images, "delete-all12.png", CTranslate::t("Clear"), 4, 2 * f + 4, side);
    m_moveFirstButton = iconButton(this, images, "nav-left12.png", CTranslate::t("Move to First"),
                                   4, 3 * f + 4, side);
    m_updateButton = new QPushButton(CTranslate::t("Update"), this);
    m_updateButton->setGeometry(4, 3 * f + 4, 60, 20);
    m_updateButton->hide();
    // With room for a single entry there is nothing to reorder, and Del does what Clear would.
    if (maxCount == 1) {
        m_clearButton->hide();
        m_moveFirstButton->hide();
    }

    m_combo = new CComboBox(ctrlFlag, this, this);
    m_combo->m_line->setReadOnly(false);
    // Enter adds the name to the list, not to the names offered.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    connect(m_combo->m_line, &QLineEdit::returnPressed, this, &CSLManager::OnReturnInBox);
    m_combo->move(int(26 * scale + 4), 4);

    m_list = new CEListWidget(this);
    m_list->ctrlFlag = ctrlFlag;
    m_list->owner = this;
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setViewMode(QListView::ListMode);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setResizeMode(QListView::Adjust);
    m_list->move(int(26 * scale + 4), int(25 * scale + 4));
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CSLManager::OnItemDoubleClicked);
    m_rowCommands.list = m_list;
    m_rowCommands.firstBecomesCurrent = true;
    // The row commands change the list without going through the slots here, so they need this to
    // bring the button states and the painted marking up to date.
    m_rowCommands.refresh = [this] {
        updateStates();
        repaint();
    };

    connect(m_addButton, &QPushButton::clicked, this, &CSLManager::OnAdd);
    connect(m_updateButton, &QPushButton::clicked, this, &CSLManager::OnChange);
    connect(m_delButton, &QPushButton::clicked, this, &CSLManager::OnDelete);
    connect(m_moveFirstButton, &QPushButton::clicked, this, &CSLManager::OnMoveFirst);
    connect(m_clearButton, &QPushButton::clicked, this, &CSLManager::OnClearAll);

    updateStates();
}

void CSLManager::updateStates()
{
    const int count = m_list->count();
    m_addButton->setEnabled(count < m_maxCount);
    if (count == 0) {
        m_updateButton->setEnabled(false);
        m_delButton->setEnabled(false);
        m_clearButton->setEnabled(false);
        m_moveFirstButton->setEnabled(false);
        return;
    }
    m_delButton->setEnabled(true);
    m_clearButton->setEnabled(true);
    m_moveFirstButton->setEnabled(true);
    m_updateButton->setEnabled(!m_combo->currentText().isEmpty());
}

void CSLManager::slotEditedEvent()
{
    markMassEdit(this, m_ctrlFlag);
}

void CSLManager::ready()
{
    resetMassEdit(this);
}

void CSLManager::OnAdd()
{
    // Has to come before any change: false means the click was only about the marking, and the
    // list must stay as it is.
    if (!massEditActionStep(this, m_ctrlFlag))
        return;
    if (m_list->count() < m_maxCount) {
        // "  two   words " is added as "two words"; a name made of blanks alone becomes empty and
        // is ignored.
        const QString text = m_combo->currentText().simplified();
        if (!text.isEmpty()) {
            m_list->addItem(text);
            m_list->setCurrentRow(m_list->count() - 1);
        }
    } else {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                        CTranslate::t("You have added max number of strings!"),
                                        m_settings, m_messageParent);
    }
    updateStates();
    repaint();
}

QString CSLManager::typedName() const
{
    return m_combo->currentText().simplified();
}

// Makes no marking step itself: OnReturnInBox does that before the call, and another caller that
// wants the change marked must do the same. True also comes back for an empty box or a name
// already listed, so it means that no name is left waiting, not that a row was added.
bool CSLManager::addTypedName()
{
    const QString text = typedName();
    if (text.isEmpty())
        return true;
    bool listed = false;
    for (int row = 0; row < m_list->count() && !listed; ++row)
        listed = m_list->item(row)->text() == text;
    if (!listed) {
        if (m_list->count() >= m_maxCount) {
            CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                            CTranslate::t("You have added max number of strings!"),
                                            m_settings, m_messageParent);
            return false;
        }
        m_list->addItem(text);
        m_list->setCurrentRow(m_list->count() - 1);
    }
    m_combo->setEditText(QString());
    updateStates();
    repaint();
    return true;
}

void CSLManager::OnReturnInBox()
{
    // Ctrl+Enter is the form's Ok, which takes the name itself.
    if ((m_ctrlFlag && *m_ctrlFlag) || typedName().isEmpty())
        return;
    // Reached only with a name to add, so Enter in an empty box does not mark the field.
    if (!massEditActionStep(this, m_ctrlFlag))
        return;
    addTypedName();
}

void CSLManager::OnChange()
{
    if (!massEditActionStep(this, m_ctrlFlag))
        return;
    // Without a current row, or with a blank name, the row texts stay as they are although the
    // marking step has already run.
    if (QListWidgetItem *item = m_list->currentItem()) {
        const QString text = m_combo->currentText().simplified();
        if (!text.isEmpty())
            item->setText(text);
    }
    updateStates();
    repaint();
}

void CSLManager::OnDelete()
{
    m_rowCommands.removeCurrent([this] {
        return askSure(CTranslate::t("Do You want to Delete selected string?"), m_settings,
                       m_messageParent);
    });
}

void CSLManager::OnMoveFirst()
{
    m_rowCommands.moveCurrentFirst();
}

void CSLManager::OnClearAll()
{
    // The first callback only asks; the second does the emptying and makes the marking step
    // itself.
    m_rowCommands.clear(
        [this] {
            return askSure(CTranslate::t("Do You want to Clear List?"), m_settings, m_messageParent);
        },
        [this] { clearAll(); });
}

void CSLManager::clearAll()
{
    if (!massEditActionStep(this, m_ctrlFlag))
        return;
    m_list->clear();
    updateStates();
    repaint();
}

void CSLManager::OnItemDoubleClicked(QListWidgetItem *)
{
}

void CSLManager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        slotEditedEvent();
}

void CSLManager::paintEvent(QPaintEvent *)
{
    // The values are compared first so that a child whose marking already matches is not set again
    // at each paint.
    const QString value = massEditValue(this);
    if (massEditValue(m_combo) != value)
        setMassEdit(m_combo, value);
    if (massEditValue(m_list) != value)
        setMassEdit(m_list, value);

    // A QWidget subclass with its own paintEvent gets no style sheet background unless it draws
    // PE_Widget itself.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CSLManager::resizeEvent(QResizeEvent *)
{
    // At scale 1 the 36 is 30 left of the box plus 6 at the right, and the 35 is 29 above the list
    // plus 6 below. An editor of 200 x 150 gets a box of 164 x 22 and a list of 164 x 115; qMax
    // stops a tiny editor from giving negative sizes.
    const int w = qMax(0, int(width() - 36 * m_scale));
    m_combo->resize(w, int(22 * m_scale));
    m_list->resize(w, qMax(0, int(height() - 35 * m_scale)));
}
