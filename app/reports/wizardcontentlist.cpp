/*
 * Collects the choices for a report on one form. The constructor creates the controls and both
 * chip lists at scale 1, fills the pool from the collection's fields, and only then styles and
 * scales everything, so whatever must grow with the text has to exist before initStyle. Painting
 * applies the same factor to the captions. The slots keep the highlighted chip, the page name and
 * size and the result code in members, and closing goes through the parent window.
 */
#include "reports/wizardcontentlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "reports/papersizedlg.h"
#include "reports/papersizedlgwin.h"
#include "reports/wclcontainer.h"
#include "reports/wclcontainerwidget.h"
#include "reports/wclitem.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
// The dialog identifier of the wizard's widget and text styles.
const int kStyleId = 5;
const int kWidth = 580;
const int kChecklistHeight = 285;
const int kCardsHeight = 385;

// The range is set before the value because a spin box clamps a value to the range it has at that
// moment.
QSpinBox *newSpin(QWidget *parent, int x, int y, int w, int minimum, int maximum, int value)
{
    QSpinBox *spin = new QSpinBox(parent);
    spin->setGeometry(x, y, w, 25);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}
}

// Any mode but 1 becomes 0, so later tests against 1 or 0 cover every case. m_result starts at -1,
// so a window closed by its frame reads as cancelled. The default page is 215.9 x 279.4 mm, US
// Letter. A text scale that is not positive counts as 1.
CWizardContentList::CWizardContentList(CDataFile *file, CAppSettings *settings, int mode,
                                       QWidget *parent)
    : QWidget(parent),
      m_mode(mode == 1 ? 1 : 0),
      m_rowsSpin(nullptr),
      m_current(nullptr),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_file(file),
      m_result(-1),
      m_imageField(-1),
      m_gridX(10),
      m_gridY(10),
      m_stepX(7.5),
      m_stepY(7.5),
      m_pageWidth(863.6),
      m_pageHeight(1117.6),
      m_reportName(CTranslate::t("Untitled")),
      m_scale(settings && settings->textScale > 0 ? settings->textScale : 1.0)
{
    buildControls();
    buildLists();
    loadField();
    // Laid out at scale 1; initStyle scales the whole window.
    const int h = m_mode == 1 ? kCardsHeight : kChecklistHeight;
    m_btnOk->setGeometry(kWidth / 2 + 10, h - 30, 80, 20);
    m_btnCancel->setGeometry(kWidth / 2 - 90, h - 30, 80, 20);
    initStyle();
}

// The layout and image controls are created in both modes and merely hidden in the checklist, so
// their pointers are valid there; m_rowsSpin stays null in the checklist.
void CWizardContentList::buildControls()
{
    const bool cards = m_mode == 1;
    m_titleCombo = new QComboBox(this);
    m_titleCombo->setGeometry(400, 24, 170, 25);
    m_titleCombo->addItems({CTranslate::t("Hide"), CTranslate::t("Top"), CTranslate::t("Bottom")});

    // Columns, rows and line height divide the page: none may be 0.
    m_columnsSpin = newSpin(this, 400, 70, cards ? 80 : 170, 1, 10, 2);
    if (cards)
        m_rowsSpin = newSpin(this, 490, 70, 80, 1, 20, 5);

    m_dateCheck = new QCheckBox(CTranslate::t("Date"), this);
    m_dateCheck->setGeometry(400, 103, 170, 25);
    m_dateCheck->setEnabled(false);
    m_pageNumberCheck = new QCheckBox(CTranslate::t("Page Numbers"), this);
    m_pageNumberCheck->setGeometry(400, 129, 170, 25);
    m_pageNumberCheck->setEnabled(false);

    m_pageSettingsButton = newDialogButton(CTranslate::t("Page settings"), this);
    m_pageSettingsButton->setGeometry(400, 162, 170, 25);

    m_lineHeightSpin = newSpin(this, 400, 208, 170, 3, 10, cards ? 4 : 3);

    m_layoutCombo = new QComboBox(this);
    m_layoutCombo->setGeometry(400, 254, 170, 25);
    m_layoutCombo->addItems({CTranslate::t("Vertical"), CTranslate::t("Horizontal")});
    m_imagesSpin = newSpin(this, 400, 300, 170, 1, 10, 1);
    m_layoutCombo->setVisible(cards);
    m_imagesSpin->setVisible(cards);

    m_btnOk = newDialogButton(CTranslate::t("Ok"), this);
    m_btnCancel = newDialogButton(CTranslate::t("Cancel"), this);

    connect(m_btnOk, &QPushButton::clicked, this, &CWizardContentList::OnOk);
    connect(m_btnCancel, &QPushButton::clicked, this, &CWizardContentList::OnExit);
    // Connected after addItems, since the first item added to an empty combo changes the current
    // index and would call the slot during construction.
    connect(m_titleCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CWizardContentList::slotOnTitle);
    connect(m_pageSettingsButton, &QPushButton::clicked, this,
            &CWizardContentList::slotOnListSetting);
}

void CWizardContentList::buildLists()
{
    m_fieldOrder = new CWCLContainer(m_settings, this, true);
    m_available = new CWCLContainer(m_settings, this, false);
    const QRect places[2] = {QRect(15, 25, 180, 190), QRect(205, 25, 180, 190)};
    CWCLContainer *lists[2] = {m_fieldOrder, m_available};
    for (int i = 0; i < 2; ++i) {
        QLabel *picture = new QLabel(this);
        picture->setGeometry(places[i]);
        picture->setStyleSheet(QStringLiteral("QWidget, QLabel { background: transparent; border: none; }"));
        picture->setAlignment(Qt::AlignCenter);
        // The list's frame grows with the window at a text scale.
        picture->setScaledContents(true);
        if (m_settings && m_settings->style)
            picture->setPixmap(m_settings->style->chipListPixmapFor(places[i].height()));
        // The frame picture is created after the lists and would cover them, so it goes to the
        // bottom of the stack. The list is inset by 1 on each side: the first gets 178 x 188 at
        // (16, 26).
        picture->lower();
        lists[i]->setGeometry(places[i].adjusted(1, 1, -1, -1));
    }
    connect(m_fieldOrder->chipArea(), &CChipContainerWidget::itemSel, this,
            &CWizardContentList::OnItemSelected);
}

// Types not named here are refused, so a new field type stays out of the wizard until it is added.
bool CWizardContentList::isEligibleType(int type) const
{
    switch (type) {
    case CDataFile::DT_NUMBER:
    case CDataFile::DT_INTEGER:
    case CDataFile::DT_DATE:
    case CDataFile::DT_STRING:
    case CDataFile::DT_TEXT:
    case CDataFile::DT_CATEGORY:
    case CDataFile::DT_FIXEDCATEGORY:
    case CDataFile::DT_TAGS:
    case CDataFile::DT_RATING:
    case CDataFile::DT_FORMULA:
    case CDataFile::DT_LOCATION:
    case CDataFile::DT_TIME:
        return true;
    case CDataFile::DT_IMAGELIST:
        // The cards show the pictures through their own picture slots.
        return m_mode == 0;
    default:
        return false;
    }
}

// Each chip carries the index of its field in the document, not its place in the list, so skipped
// fields leave gaps. In the cards, a text, an Image List and a number field give chips 0 and 2 and
// m_imageField 1. With several Image List fields the last one is kept.
void CWizardContentList::loadField()
{
    if (!m_file)
        return;
    const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
    for (int i = 0; i < fields.size(); ++i) {
        const CDataFile::sdtype &field = fields.at(i);
        if (m_mode == 1 && field.type == CDataFile::DT_IMAGELIST)
            m_imageField = i;
        if (!isEligibleType(field.type))
            continue;
        CWCLItem *chip = m_available->m_area->appendChip(i, field.title, field.type);
        chip->m_pool = true;
    }
}

void CWizardContentList::initStyle()
{
    // The wizard follows the text scale: its sheets size the text, its
    // widgets and chip lists grow by the same factor.
    const double s = m_scale;
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, kStyleId, 0, s);
        style->setWidgetStyle(m_btnOk, kStyleId, 23, s);
        style->setWidgetStyle(m_btnCancel, kStyleId, 24, s);
        style->setWidgetStyle(m_pageSettingsButton, kStyleId, 1, s);
        style->setWidgetStyle(m_titleCombo, kStyleId, 14, s);
        style->setWidgetStyle(m_layoutCombo, kStyleId, 14, s);
    }
    scaleDialogChildren(this, s);
    m_fieldOrder->m_area->scaleChips(s);
    m_available->m_area->scaleChips(s);
    // The size comes from the unscaled constants: the cards at scale 1.5 become 870 x 578, the
    // height of 577.5 being rounded up.
    const int w = qRound(kWidth * s);
    const int h = qRound((m_mode == 1 ? kCardsHeight : kChecklistHeight) * s);
    resize(w, h);
    if (QWidget *window = parentWidget())
        fixDialogWindow(window, CTranslate::t(m_mode == 1 ? "Cards Wizard" : "Checklist Wizard"), w, h);
}

// The background is drawn before the painter is scaled, so it works in window pixels. After that a
// caption at (400, 51) lands at (600, 76.5) for a factor of 1.5. Without a style the captions are
// left out too.
void CWizardContentList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_settings || !m_settings->style)
        return;
    CAppStyle *style = m_settings->style;
    style->drawMainDlg(painter, this, 1, false);
    // The captions are placed at scale 1, like the widgets before initStyle.
    painter.scale(m_scale, m_scale);
    style->setTextStyle(painter, kStyleId);
    painter.drawText(QRect(20, 5, 160, 20), Qt::AlignCenter, CTranslate::t("Field order"));
    painter.drawText(QRect(205, 5, 160, 20), Qt::AlignCenter, CTranslate::t("Available fields"));
    const auto left = [&](int x, int y, const char *text) {
        painter.drawText(QRect(x, y, 150, 20), Qt::AlignLeft | Qt::AlignVCenter, CTranslate::t(text));
    };
    left(400, 5, "Title");
    left(400, 51, "Columns");
    left(400, 189, "Line Height");
    if (m_mode == 1) {
        left(490, 51, "Rows");
        left(400, 235, "Layout");
        left(400, 281, "Images");
    }
}

void CWizardContentList::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

// Index 1 is Top and 2 is Bottom; Hide, or the -1 of an empty combo, disables both boxes. They
// keep their check marks while disabled, so the marks alone do not tell whether a title line is
// wanted.
void CWizardContentList::slotOnTitle(int index)
{
    const bool shown = index == 1 || index == 2;
    m_dateCheck->setEnabled(shown);
    m_pageNumberCheck->setEnabled(shown);
}

// The item is compared by address and never dereferenced, so null or a pointer found in neither
// list just clears the highlight. Both lists are walked to the end, which leaves at most one chip
// selected.
void CWizardContentList::OnItemSelected(void *item)
{
    m_current = nullptr;
    for (CWCLContainer *list : {m_fieldOrder, m_available}) {
        for (CWCLItem *chip : list->m_area->wclItems()) {
            if (chip->m_selected) {
                chip->m_selected = false;
                chip->update();
            }
            if (chip == item)
                m_current = chip;
        }
    }
    if (m_current) {
        m_current->m_selected = true;
        m_current->update();
    }
}

// The page dialog starts from the wizard's name and size, and they are written back only when its
// result is 0, so cancelling changes nothing. The values are read while sizeWin is still in scope,
// because dlg is reached through it.
void CWizardContentList::slotOnListSetting()
{
    CPaperSizeDlgWin sizeWin(m_settings, this, false, -5);
    CPaperSizeDlg *dlg = sizeWin.m_dlg;
    dlg->m_nameEdit->setText(m_reportName);
    dlg->setPageSize(m_pageWidth, m_pageHeight);
    dlg->selPaperCombo();
    pkExecDialog(&sizeWin);
    if (dlg->m_result != 0)
        return;
    m_reportName = dlg->m_nameEdit->text();
    m_pageWidth = dlg->pageWidthQmm();
    m_pageHeight = dlg->pageHeightQmm();
}

// The result is set before the window closes, so code waiting on the dialog finds it in place.
void CWizardContentList::OnExit()
{
    m_result = -1;
    closeWindow();
}

void CWizardContentList::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CWizardContentList::showError(const QString &text)
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), text, m_settings, this);
}
