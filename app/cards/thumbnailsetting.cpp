/*
 * Turns chosen fields, sizes and a background into a one-page card, shown as a live preview and
 * then handed to the card designer. The constructor builds the controls and chip lists, fills them
 * and draws the first preview; after that, changed sizes, a changed background or a chip drop run
 * slotLoadPreview. Preview and OnOk share one path: readParameters copies the spin boxes and chips
 * into members, then buildCard sizes the page and places the fields from those members. That order
 * matters, as buildCard would otherwise lay out stale values.
 */
#include "cards/thumbnailsetting.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "cards/tscontainer.h"
#include "cards/tscontainerwidget.h"
#include "cards/tsitem.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "report/carddrawing.h"
#include "report/repage.h"
#include "report/repageitem.h"
#include "report/reportpe.h"
#include "report/reporttext.h"
#include "reports/reportcreator.h"
#include "reports/reportcreatorwin.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 765;
const int kHeight = 560;
const int kDefaultIcon = 70;
const int kDefaultCard = 200;
// The right column needs at least one grid step beside the icon.
const int kIconGap = 8;
const int kMinIcon = 20;
const int kMaxIcon = 200;

// Decides which fields are offered as chips in the pool. Icon fields are left out because
// addFields places the first of them on its own, apart from the two field lists.
bool isChipField(int type)
{
    return type != 5 && type != CDataFile::DT_IMAGELIST && type != CDataFile::DT_ICON && type != 12;
}
} // namespace

CThumbnailSetting::CThumbnailSetting(CDataFile *file, CAppSettings *settings, int previewItem, QWidget *parent)
    : QWidget(parent),
      m_file(file),
      m_settings(settings),
      m_previewItem(previewItem),
      m_gridStep(7.5),
      m_result(0),
      m_iconSize(kDefaultIcon),
      m_cardSize(kDefaultCard),
      m_currentChip(nullptr)
{
    m_okButton = newDialogButton(CTranslate::t("Ok"), this);
    m_okButton->resize(80, 20);
    connect(m_okButton, &QPushButton::clicked, this, &CThumbnailSetting::OnOk);
    m_cancelButton = newDialogButton(CTranslate::t("Cancel"), this);
    m_cancelButton->resize(80, 20);
    // The widget is only the content of its window, so the window is what gets closed. m_result
    // keeps its initial 0.
    connect(m_cancelButton, &QPushButton::clicked, this, [this]() {
        if (QWidget *window = parentWidget())
            window->close();
    });

    m_preview = new QLabel(this);
    m_preview->setGeometry(15, 245, 555, 266);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(QStringLiteral("QLabel { background-color : white;}"));

    m_cardSpin = new QSpinBox(this);
    m_cardSpin->setRange(20, 400);
    m_cardSpin->setGeometry(585, 24, 170, 25);
    m_iconSpin = new QSpinBox(this);
    m_iconSpin->setRange(kMinIcon, kMaxIcon);
    m_iconSpin->setGeometry(585, 70, 170, 25);
    m_backgroundCombo = new QComboBox(this);
    m_backgroundCombo->setGeometry(585, 116, 170, 25);
    // The backgrounds are loaded before the signal is connected. The first item added to an empty
    // combo box changes the current index and would run slotLoadPreview, which reads m_containers
    // while that list is still empty.
    loadBackgrounds();
    connect(m_backgroundCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CThumbnailSetting::slotLoadPreview);

    // The starting values are also set before the spin boxes are connected, for the same reason.
    // With card size 200 the icon maximum becomes 192, so the initial icon size 70 is kept.
    const itemViewParam initial = loadSettings(file);
    m_cardSpin->setValue(initial.cardSize);
    m_iconSpin->setValue(initial.iconSize);
    updateIconRange();
    connect(m_cardSpin, qOverload<int>(&QSpinBox::valueChanged), this, [this]() {
        // Lowering the maximum can clamp the icon size: with icon 150, a card size of 100 gives
        // 92. That change already redraws through the icon spin box; the direct call below covers
        // the cases where the icon size stays as it was.
        updateIconRange();
        slotLoadPreview();
    });
    connect(m_iconSpin, qOverload<int>(&QSpinBox::valueChanged), this,
            &CThumbnailSetting::slotLoadPreview);

    const int xs[3] = {15, 205, 395};
    for (int i = 0; i < 3; ++i) {
        // The first two lists keep what is dropped on them and report selections; the third is the
        // pool and does neither.
        CTSContainer *list = new CTSContainer(settings, this, i < 2);
        list->setGeometry(xs[i], 25, 180, 190);
        if (i < 2)
            connect(list->m_area, &CChipContainerWidget::itemSel, this,
                    &CThumbnailSetting::OnItemSelected);
        QLabel *frame = new QLabel(this);
        frame->setGeometry(list->geometry());
        frame->setStyleSheet(QStringLiteral("QWidget, QLabel { background: transparent; border: none; }"));
        frame->setAlignment(Qt::AlignCenter);
        if (settings && settings->style)
            frame->setPixmap(settings->style->chipListPixmapFor(frame->height()));
        // The frame was created after the list and therefore lies above it. Without lowering it,
        // it would sit between the mouse and the chips.
        frame->lower();
        // The frame has already taken the full rectangle, so shrinking the list by one pixel on
        // each side leaves the frame's border visible: 180 x 190 becomes 178 x 188.
        list->setGeometry(list->geometry().adjusted(1, 1, -1, -1));
        connect(list, &CChipContainer::signalPress, this, &CThumbnailSetting::slotLoadPreview);
        if (settings && settings->style)
            settings->style->setWidgetStyle(list, 1, 29);
        // loadField and readParameters find the lists by their index here, so the creation order
        // must stay bottom, right, pool.
        m_containers.append(list);
    }

    // appendChip emits no signal, so the first preview is requested explicitly once the starting
    // chips are in place.
    loadField();
    slotLoadPreview();

    if (settings && settings->style) {
        CAppStyle *style = settings->style;
        style->setWidgetStyle(this, 1, 0);
        style->setWidgetStyle(m_okButton, 1, 23);
        style->setWidgetStyle(m_cancelButton, 1, 24);
        style->setWidgetStyle(m_backgroundCombo, 1, 14);
    }
    resize(kWidth, kHeight);
    if (QWidget *window = parentWidget()) {
        fixDialogWindow(window, CTranslate::t("Quick cards creator"), kWidth, kHeight);
        centreDialogWindow(window, kWidth, kHeight);
    }
}

itemViewParam CThumbnailSetting::loadSettings(const CDataFile *file)
{
    // A null file also gets position 0 here; loadField, which looks the positions up, returns
    // earlier when there is no file.
    itemViewParam params;
    // A collection without fields has no first field to show.
    if (!file || !file->doc.fields.isEmpty())
        params.bottomFields << 0;
    params.iconSize = kDefaultIcon;
    params.cardSize = kDefaultCard;
    return params;
}

// The result ends in a slash so that a file name can be appended directly. Without settings it is
// empty, but then loadBackgrounds lists no pictures and buildCard has none to load.
QString CThumbnailSetting::cardsFolder() const
{
    return m_settings ? QDir(m_settings->dataFolder).filePath(QStringLiteral("cards")) + '/' : QString();
}

// Keeps the combo box and m_backgrounds in step, with "None" ahead of the pictures: the first file
// is combo index 1 but m_backgrounds index 0. buildCard relies on this shift by one.
void CThumbnailSetting::loadBackgrounds()
{
    m_backgroundCombo->addItem(CTranslate::t("None"));
    if (!m_settings)
        return;
    QDir dir(cardsFolder());
    const QStringList names = dir.entryList({QStringLiteral("*.png")}, QDir::Files,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        m_backgrounds.append(name);
        // Cuts off the four characters of ".png" for display; m_backgrounds keeps the full name
        // for loading.
        m_backgroundCombo->addItem(name.left(name.size() - 4));
    }
}

// kMinIcon wins when the card is very small: card size 20 gives 12, which is raised to 20. The
// right column then has no width, and addFields leaves it out.
void CThumbnailSetting::updateIconRange()
{
    // An icon as wide as the card would leave the right column no width.
    m_iconSpin->setMaximum(std::max(kMinIcon, std::min(kMaxIcon, m_cardSpin->value() - kIconGap)));
}

// Chips carry a field's position in the collection, not its id. The pool gets a chip for each
// field that isChipField accepts, and the two layout lists get the initial parameters, with
// positions outside the collection skipped.
void CThumbnailSetting::loadField()
{
    if (!m_file)
        return;
    const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
    CTSContainerWidget *pool = m_containers.at(2)->m_area;
    for (int i = 0; i < fields.size(); ++i) {
        if (isChipField(fields.at(i).type))
            pool->appendChip(i, fields.at(i).title, fields.at(i).type, true);
    }
    const itemViewParam initial = loadSettings(m_file);
    for (int f : initial.bottomFields) {
        if (f >= 0 && f < fields.size())
            m_containers.at(0)->m_area->appendChip(f, fields.at(f).title, 0, false);
    }
    for (int f : initial.rightFields) {
        if (f >= 0 && f < fields.size())
            m_containers.at(1)->m_area->appendChip(f, fields.at(f).title, 0, false);
    }
}

// The lists are rebuilt from scratch on each call, and the chips' display order becomes the order
// of the rows on the card.
void CThumbnailSetting::readParameters()
{
    m_iconSize = m_iconSpin->value();
    m_cardSize = m_cardSpin->value();
    m_bottomFields.clear();
    m_rightFields.clear();
    for (CTSItem *chip : m_containers.at(0)->m_area->tsItems())
        m_bottomFields << chip->m_fieldIndex;
    for (CTSItem *chip : m_containers.at(1)->m_area->tsItems())
        m_rightFields << chip->m_fieldIndex;
}

int CThumbnailSetting::iconField() const
{
    if (!m_file)
        return -1;
    const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).type == CDataFile::DT_ICON)
            return i;
    }
    return -1;
}

// The page is 1.18 times the card size wide, in a ratio of about 4:3. Card size 200 gives 236 by
// roughly 177.
QSizeF CThumbnailSetting::cardPageSize(int cardSize)
{
    const double w = cardSize * 1.18;
    return QSizeF(w, w / 1.3333);
}

void CThumbnailSetting::buildCard(CReportPE *editor)
{
    CREPage *page = editor->currentPage;
    if (!page)
        return;
    page->setPageSize(cardPageSize(m_cardSize));
    const int choice = m_backgroundCombo->currentIndex();
    // Index 0 is "None" and -1 means no selection; both leave the page's background as it is.
    // Index 3 loads m_backgrounds.at(2).
    if (choice > 0 && choice <= m_backgrounds.size()) {
        page->backgroundImage = QImage(cardsFolder() + m_backgrounds.at(choice - 1));
        page->backgroundMode = 2;
    }
    addFields(editor, iconField());
}

void CThumbnailSetting::slotLoadPreview()
{
    readParameters();
    if (!m_file || m_file->doc.items.isEmpty())
        return;
    // Each preview starts from a new document that lives only for this call, so fields from an
    // earlier layout cannot pile up on the page.
    CReportPE editor(m_file, m_settings);
    buildCard(&editor);
    m_preview->setPixmap(QPixmap::fromImage(CCardDrawing::drawCard(m_previewItem, m_file, &editor, 1.0, false)));
}

// Lays the fields out on a grid of m_gridStep, counting whole steps only. With icon 70, card 200
// and step 7.5, n is 9, so the bottom rows start 75 below the offset and follow at intervals of
// 15. The right column starts 75 to the right, and its rows begin at the top with the same
// interval.
void CThumbnailSetting::addFields(CReportPE *editor, int iconField)
{
    const QPointF offset = editor->calcDocViewTranslate();
    const int tx = int(offset.x());
    const int ty = int(offset.y());
    const double g = m_gridStep;
    const int n = int(m_iconSize / g);
    const reourtParamSet params;
    if (iconField != -1) {
        // Nine grid steps give 8 * 9 * 1.27 = 91.44, cut to a side of 91.
        const int side = int(8 * n * 1.27);
        addField(QPoint(0, 0), iconField, editor->currentPage, editor, m_file, QSize(side, side),
                 params);
    }
    // A row holds one line of the fields' 12-point font as the engine lays
    // it out: 24 units hold it for the usual fonts, a taller one grows the row.
    QFont font = CREPageItem(m_file).font;
    font.setPointSize(12);
    const double line = std::ceil(CReportText::lineHeight(font));
    // A line height of 18.4 keeps the row at 24, while 27.2 is rounded up and gives 28. A height
    // that is not finite or reaches 10000 falls back to 24 before the conversion to int, which is
    // undefined for values int cannot hold.
    const int rowHeight = std::isfinite(line) && line > 24 && line < 1e4 ? int(line) : 24;
    for (int i = 0; i < m_bottomFields.size(); ++i)
        addField(QPoint(tx, ty + int((n + 1 + 2 * i) * g)), m_bottomFields.at(i),
                 editor->currentPage, editor, m_file, QSize(8 * int(m_cardSize / g), rowHeight), params);
    // Card 200 and icon 70 leave 130, which is 17 whole steps and a width of 136. Less than one
    // step gives 0, and the right fields are then skipped.
    const int rightWidth = 8 * int((m_cardSize - m_iconSize) / g);
    if (rightWidth <= 0)
        return;
    for (int i = 0; i < m_rightFields.size(); ++i)
        addField(QPoint(tx + int((n + 1) * g), ty + int(2 * i * g)), m_rightFields.at(i),
                 editor->currentPage, editor, m_file, QSize(rightWidth, rowHeight), params);
}

void CThumbnailSetting::addField(QPoint viewPoint, int field, CREPage *page, CReportPE *editor,
                                 CDataFile *file, QSize size, reourtParamSet params)
{
    // addDataItem takes no page argument, so a page other than the editor's current one is refused
    // instead of placing the object elsewhere.
    if (!file || !editor || !page || page != editor->currentPage || field < 0
        || field >= file->doc.fields.size() || size.width() <= 0 || size.height() <= 0)
        return;
    const CDataFile::sdtype &def = file->doc.fields.at(field);
    CREPageItem *content = editor->addDataItem(def.title, viewPoint, size);
    if (!content)
        return;
    // The chips name a field by position, but the placed object refers to it by id.
    content->fieldId = def.fieldId;
    content->font.setPointSize(12);
    content->alignment = params.alignment;
    content->staticText = false;
    // Pictures are centred whatever params.alignment says; for the other types its default of 1 is
    // Qt::AlignLeft.
    if (def.type == CDataFile::DT_IMAGELIST) {
        content->kind = CREPageItem::KindImageList;
        content->slot = params.slot;
        content->alignment = Qt::AlignHCenter;
    } else if (def.type == CDataFile::DT_ICON) {
        content->kind = CREPageItem::KindIcon;
        content->alignment = Qt::AlignHCenter;
    }
}

// Unlike the preview, this also works for a collection without items. The inner scope destroys the
// designer before the enclosing window closes, and its result has to be read inside that scope.
// The window closes whether or not the designer saved.
void CThumbnailSetting::OnOk()
{
    // The chips count as they stand now, also when no preview read them.
    readParameters();
    {
        CReportCreatorWin creator(m_file, m_settings, this, 1);
        CReportPE *doc = creator.m_dlg->m_pageEditor;
        doc->reportName = QStringLiteral("Cards");
        buildCard(doc);
        creator.m_dlg->m_cardIndex = -1;
        creator.m_dlg->updateStates();
        pkExecDialog(&creator);
        if (creator.m_dlg->m_result == 0)
            m_result = 1;
    }
    if (QWidget *window = parentWidget())
        window->close();
}

// Keeps at most one chip selected across all three lists. The pointer is only compared with the
// existing chips, never dereferenced, so one that matches none simply clears the selection.
void CThumbnailSetting::OnItemSelected(void *chip)
{
    m_currentChip = nullptr;
    for (CTSContainer *list : qAsConst(m_containers)) {
        for (CTSItem *item : list->m_area->tsItems()) {
            if (item->m_selected) {
                item->m_selected = false;
                item->update();
            }
            if (item == chip)
                m_currentChip = item;
        }
    }
    if (m_currentChip) {
        m_currentChip->m_selected = true;
        m_currentChip->update();
    }
}

// The captions are painted, not widgets, and their coordinates match the geometry set in the
// constructor. Moving a control there means moving its caption here. Without a style no captions
// appear.
void CThumbnailSetting::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_settings || !m_settings->style)
        return;
    CAppStyle *style = m_settings->style;
    style->drawMainDlg(painter, this, 1, false);
    style->setTextStyle(painter, 5);
    const int centred = Qt::AlignCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawText(QRect(20, 5, 160, 20), centred, CTranslate::t("Field Bottom"));
    painter.drawText(QRect(205, 5, 160, 20), centred, CTranslate::t("Field Right"));
    painter.drawText(QRect(395, 5, 160, 20), centred, CTranslate::t("Available fields"));
    painter.drawText(QRect(585, 5, 150, 20), left, CTranslate::t("Card Size"));
    painter.drawText(QRect(585, 51, 150, 20), left, CTranslate::t("Icon Size"));
    painter.drawText(QRect(585, 97, 150, 20), left, CTranslate::t("Background"));
    painter.drawText(QRect(20, 225, 150, 20), left, CTranslate::t("Preview"));
}

void CThumbnailSetting::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
    // Puts the buttons on either side of the centre, 10 pixels from it. At width 765, half is 382,
    // so Cancel covers 292 to 372 and Ok starts at 392.
    const int half = width() / 2;
    m_okButton->move(half + 10, height() - 30);
    m_cancelButton->move(half - 90, height() - 30);
}
