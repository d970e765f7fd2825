// The layout manager: construction, showing a layout in the zones, rebuilding
// it from the zones, and OK.
#include "layouts/layoutmanagerdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "layouts/lmcontainer.h"
#include "layouts/lmcontainerwidget.h"
#include "layouts/lmitem.h"
#include "itempane/templatemenu.h"
#include "settings/translate.h"

// The index is the zone number kept in every layoutBlock, so reordering the entries would move the
// blocks of existing layouts to other places.
const QRect CLayoutManagerDlg::kZoneRects[6] = {
    QRect(215, 165, 180, 190), // centre
    QRect(415, 165, 180, 190), // right
    QRect(15, 380, 180, 160),  // bottom
    QRect(15, 165, 180, 190),  // left
    QRect(15, 40, 180, 100),   // header
    QRect(415, 40, 180, 100),  // header right
};

namespace {
// The absolute positions in the constructor and in kZoneRects are laid out for this size, which
// initStyle also makes the window's fixed size.
const int kWidth = 800;
const int kHeight = 590;

QPushButton *newButton(const QString &text, const QRect &place, QWidget *parent)
{
    QPushButton *button = new QPushButton(text, parent);
    // Return must not click a focused button: the window ignores it.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(place);
    return button;
}

QCheckBox *newCheck(const QString &text, const QRect &place, QWidget *parent)
{
    QCheckBox *box = new QCheckBox(text, parent);
    box->setGeometry(place);
    return box;
}

QComboBox *newChoice(const QRect &place, QWidget *parent)
{
    QComboBox *box = new QComboBox(parent);
    box->setGeometry(place);
    return box;
}
}

// The order matters: widgets and zones come first, then the list and the choices are filled, then
// the signals are connected, and only then is a row selected. That selection fills the zones
// through slotSelectSetting, which needs all the earlier parts. The layouts are copied from the
// collection, so edits stay in m_layouts until OnOk.
CLayoutManagerDlg::CLayoutManagerDlg(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_file(file),
      m_result(0),
      m_hideEmptyAtOpen(file ? file->hideEmptyFields : false)
{
    setMouseTracking(true);

    m_okButton = newButton(CTranslate::t("Ok"), QRect(410, 560, 80, 20), this);
    m_cancelButton = newButton(CTranslate::t("Cancel"), QRect(310, 560, 80, 20), this);
    m_separatorBox = newChoice(QRect(610, 271, 170, 25), this);
    m_templateBox = newChoice(QRect(610, 339, 170, 25), this);
    m_alignBox = newChoice(QRect(610, 160, 170, 25), this);
    m_imagePosBox = newChoice(QRect(610, 196, 170, 25), this);
    m_hiddenTitle = newCheck(CTranslate::t("Hidden"), QRect(720, 10, 80, 25), this);
    m_hiddenValue = newCheck(CTranslate::t("Hidden"), QRect(720, 70, 80, 25), this);
    m_hideEmpty = newCheck(CTranslate::t("Hide Empty Fields"), QRect(15, 550, 280, 25), this);
    // Set before toggled is connected, so showing the opening state does not run slotHiddenEF.
    m_hideEmpty->setChecked(m_hideEmptyAtOpen);
    m_fontTitle = newButton(CTranslate::t("Font"), QRect(610, 39, 80, 25), this);
    m_fontValue = newButton(CTranslate::t("Font"), QRect(610, 100, 80, 25), this);
    m_colorTitle = newButton(CTranslate::t("Color"), QRect(700, 39, 80, 25), this);
    m_colorValue = newButton(CTranslate::t("Color"), QRect(700, 100, 80, 25), this);
    m_previewLabel = new QLabel(this);
    m_previewLabel->setGeometry(260, 400, 300, 120);
    m_previewLabel->setTextFormat(Qt::RichText);
    m_previewLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_previewLabel->setWordWrap(true);
    m_newButton = newButton(CTranslate::t("New"), QRect(610, 520, 80, 20), this);
    m_delButton = newButton(CTranslate::t("Delete"), QRect(702, 520, 80, 20), this);

    createZones();

    // The manager always has a layout to show: a collection without any
    // starts with "Default".
    if (m_file)
        m_layouts = m_file->layouts;
    if (m_layouts.isEmpty())
        m_layouts.append(defaultLayout(m_file));
    m_layoutList = new QListWidget(this);
    m_layoutList->setGeometry(611, 409, 170, 100);
    for (const CDataFile::layoutType &layout : qAsConst(m_layouts))
        m_layoutList->addItem(layout.name);

    // Must run before the connections below: the first item added to an empty combo box becomes
    // current and emits currentIndexChanged, which would start the edit slots while the dialog is
    // still being built.
    fillChoices();

    connect(m_layoutList, &QListWidget::currentRowChanged, this, &CLayoutManagerDlg::slotSelectSetting);
    connect(m_separatorBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentIndex5Changed);
    connect(m_alignBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentAlignChanged);
    connect(m_imagePosBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::OnCurrentAlignNameImage);
    connect(m_templateBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CLayoutManagerDlg::slotDroped);
    connect(m_okButton, &QPushButton::clicked, this, &CLayoutManagerDlg::OnOk);
    connect(m_cancelButton, &QPushButton::clicked, this, &CLayoutManagerDlg::OnExit);
    connect(m_newButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotAddSetting);
    connect(m_delButton, &QPushButton::clicked, this, &CLayoutManagerDlg::slotDelSetting);
    connect(m_fontTitle, &QPushButton::clicked, this, &CLayoutManagerDlg::slotFontTitle);
    connect(m_fontValue, &QPushButton::clicked, this, &CLayoutManagerDlg::slotFontValue);
    connect(m_colorTitle, &QPushButton::clicked, this, &CLayoutManagerDlg::slotColor);
    connect(m_colorValue, &QPushButton::clicked, this, &CLayoutManagerDlg::slotColorVal);
    connect(m_hiddenTitle, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenTitle);
    connect(m_hiddenValue, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenValue);
    connect(m_hideEmpty, &QCheckBox::toggled, this, &CLayoutManagerDlg::slotHiddenEF);

    // The flags belong to the enclosing dialog, not to this child widget. They are set here,
    // before the window is shown, because changing the flags of a visible window hides it.
    if (QWidget *window = parentWidget())
        window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                               | Qt::WindowCloseButtonHint);
    initStyle();

    // A stored index outside the list falls back to the first layout: with 2 layouts,
    // currentLayout 3 or -1 gives row 0. Row 0 exists, as m_layouts got at least one entry above.
    int row = 0;
    if (m_file && m_file->doc.currentLayout >= 0 && m_file->doc.currentLayout < m_layouts.size())
        row = m_file->doc.currentLayout;
    // setCurrentRow emits nothing when the row is already current, so in that case the slot is
    // called directly; otherwise the zones would stay empty.
    if (m_layoutList->currentRow() == row)
        slotSelectSetting(row);
    else
        m_layoutList->setCurrentRow(row);

    // Needs the size set by initStyle: at 800 x 590 OK lands at (410, 560) and Cancel at (310,
    // 560).
    m_okButton->move(width() / 2 + 10, height() - 30);
    m_cancelButton->move(width() / 2 - 90, height() - 30);
    updateFields();
}

// The collection must outlive this widget, because every way out other than OK writes the flag
// back here.
CLayoutManagerDlg::~CLayoutManagerDlg()
{
    // The switch acted on the collection at once, for the live preview.
    if (m_result != 1 && m_file)
        m_file->hideEmptyFields = m_hideEmptyAtOpen;
}

// Creates a background picture and a chip container for each zone. Creation order differs from
// zone order, so both vectors start with six null entries and are filled by index; m_zones.at(n)
// is then the place kZoneRects[n].
void CLayoutManagerDlg::createZones()
{
    QVector<CLMContainer *> zones(6, nullptr);
    QVector<QLabel *> pictures(6, nullptr);
    // Created header, header right, left, centre, right, bottom; kept in zone order.
    static const int order[6] = {4, 5, 3, 0, 1, 2};
    for (int zone : order) {
        const QRect place = kZoneRects[zone];
        // The picture is created before its container, since later siblings are stacked on top;
        // the other way round it would cover the chips.
        QLabel *picture = new QLabel(this);
        picture->setGeometry(place);
        picture->setStyleSheet(QStringLiteral("QWidget, QLabel { background: transparent; border: none; }"));
        picture->setAlignment(Qt::AlignCenter);
        if (m_settings && m_settings->style)
            picture->setPixmap(m_settings->style->chipListPixmapFor(place.height()));
        pictures[zone] = picture;

        CLMContainer *container = new CLMContainer(m_settings, this);
        // One pixel is left free on each side so the picture's edge stays visible: the centre zone
        // of 180 x 190 at (215, 165) gets a container of 178 x 188 at (216, 166).
        container->setGeometry(place.adjusted(1, 1, -1, -1));
        connect(container->m_area, &CChipContainerWidget::itemSel, this, &CLayoutManagerDlg::OnItemSelected);
        // The end of a drag rebuilds the selected layout from all zones, so a move between two
        // zones needs no handling of its own.
        connect(container, &CChipContainer::signalDroped, this, &CLayoutManagerDlg::slotDroped);
        zones[zone] = container;
    }
    m_zones = zones.toList();
    m_zonePictures = pictures.toList();
}

// Fills the choice boxes. Apart from the separator box, items carry an untranslated keyword or
// file name as data, so the values do not depend on the interface language. The separator box has
// no data: its choices differ only by row, 0 none, 1 above, 2 below, and must keep this order.
void CLayoutManagerDlg::fillChoices()
{
    m_separatorBox->addItem(CTranslate::t("None"));
    m_separatorBox->addItem(CTranslate::t("Above"));
    m_separatorBox->addItem(CTranslate::t("Below"));

    m_alignBox->addItem(CTranslate::t("None"), QStringLiteral("none"));
    m_alignBox->addItem(CTranslate::t("Left"), QStringLiteral("left"));
    m_alignBox->addItem(CTranslate::t("Right"), QStringLiteral("right"));
    m_alignBox->addItem(CTranslate::t("Center"), QStringLiteral("center"));

    m_imagePosBox->addItem(CTranslate::t("Hide"), QStringLiteral("hide"));
    m_imagePosBox->addItem(CTranslate::t("Top"), QStringLiteral("top"));
    m_imagePosBox->addItem(CTranslate::t("Bottom"), QStringLiteral("bottom"));

    // Must stay row 0: slotSelectSetting falls back to that row for a template it cannot find.
    // Without a template folder it is the only choice.
    m_templateBox->addItem(CTranslate::t("Default"), QStringLiteral("default"));
    const QString folder = CTemplateMenu::templateFolder(m_settings);
    if (folder.isEmpty())
        return;
    const QStringList pages = QDir(folder).entryList(QStringList(QStringLiteral("*.html")), QDir::Files,
                                                     QDir::Name | QDir::IgnoreCase);
    // The text drops the five characters of the extension while the data keeps the whole file
    // name: "Card.html" is shown as "Card", and slotDroped stores "Card.html".
    for (const QString &page : pages) {
        // A name with a layout-string separator would break the stored layouts.
        if (CTemplateMenu::isTemplateName(page))
            m_templateBox->addItem(page.left(page.length() - 5), page);
    }
}

// Styles the controls if a style is available, then sizes this widget and, when there is one, its
// window. The sizes are set even without settings, because the constructor places OK and Cancel by
// them.
void CLayoutManagerDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 5, 0);
        for (QCheckBox *box : {m_hiddenTitle, m_hiddenValue})
            style->setWidgetStyle(box, 5, 18);
        for (QPushButton *button : {m_fontTitle, m_colorTitle, m_fontValue, m_colorValue, m_newButton, m_delButton})
            style->setWidgetStyle(button, 5, 1);
        for (QComboBox *box : {m_alignBox, m_imagePosBox, m_separatorBox, m_templateBox})
            style->setWidgetStyle(box, 5, 14);
        style->setWidgetStyle(m_layoutList, 5, 17);
        style->setWidgetStyle(m_cancelButton, 5, 24);
        style->setWidgetStyle(m_okButton, 5, 23);
    }
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    window->setWindowTitle(CTranslate::t("Layout Manager"));
    window->resize(kWidth, kHeight);
    window->setFixedSize(kWidth, kHeight);

    // Stays invalid when there is neither an opener nor a screen; the window is then not moved.
    QRect over;
    QWidget *opener = window->parentWidget();
    if (opener) {
        over = opener->window()->geometry();
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    }
    // Centres the window over that area and keeps its corner from going negative: an opener at x
    // 100, 1000 wide, gives 100 + (1000 - 800) / 2 = 200, while one at x 0, 600 wide, gives -100
    // and so 0.
    if (over.isValid())
        window->move(qMax(0, over.x() + (over.width() - kWidth) / 2),
                     qMax(0, over.y() + (over.height() - kHeight) / 2));
}

CDataFile::layoutType CLayoutManagerDlg::defaultLayout(const CDataFile *file)
{
    // Built the way the reader gives an old collection its "Default" layout,
    // on a scratch copy of the field definitions: the collection itself
    // changes only on OK.
    CDataFile scratch(nullptr, nullptr, true);
    if (file)
        scratch.doc.fields = file->doc.fields;
    scratch.convertOldLaySet();
    scratch.convertAndSyncLaySet(false);
    QList<CDataFile::layoutType> layouts;
    CDataFile::loadLayTemplList(&scratch, &layouts);
    CDataFile::layoutType layout;
    // If the conversion yields no layout, a default-constructed one goes on, so the caller gets a
    // usable entry either way.
    if (!layouts.isEmpty())
        layout = layouts.first();
    layout.name = QStringLiteral("Default");
    if (layout.templateName.isEmpty())
        layout.templateName = QStringLiteral("default");
    return layout;
}

// Relies on list rows and m_layouts matching index for index, so both must be added to and removed
// from together. The pointer leads into m_layouts; do not keep it across such a change.
CDataFile::layoutType *CLayoutManagerDlg::currentLayout()
{
    const int row = m_layoutList ? m_layoutList->currentRow() : -1;
    if (row < 0 || row >= m_layouts.size())
        return nullptr;
    return &m_layouts[row];
}

QList<CLMItem *> CLayoutManagerDlg::allChips() const
{
    QList<CLMItem *> chips;
    for (CLMContainer *zone : m_zones)
        chips += zone->m_area->lmItems();
    return chips;
}

// Deletes the chips of all zones at once. Each list is emptied before its chips are destroyed, so
// nothing that runs during the deletion finds a dead chip in m_items. The QPointer m_curItem turns
// null by itself if its chip was among them.
void CLayoutManagerDlg::emptyZones()
{
    for (CLMContainer *zone : qAsConst(m_zones)) {
        QList<CChipItem *> &items = zone->m_area->m_items;
        const QList<CChipItem *> chips = items;
        items.clear();
        qDeleteAll(chips);
    }
}

// Shows the current layout: old chips go, one chip is made per usable block, then slotDroped
// rebuilds the layout from the zones. The row argument is ignored in favour of currentLayout().
// Because of the rebuild, whatever is not turned into a chip here also disappears from the working
// copy.
void CLayoutManagerDlg::slotSelectSetting(int)
{
    // Comes before emptyZones, while the selected chip still exists.
    clearSel();
    emptyZones();

    const CDataFile::layoutType *layout = currentLayout();
    if (layout && m_file) {
        const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
        for (const CDataFile::layoutBlock &block : layout->blocks) {
            // Blocks name their field by ID, chips by position in the field definitions. A block
            // whose field is gone, or whose zone is not 0 to 5, gets no chip.
            const int field = m_file->indexByFieldID(block.fieldId);
            if (field < 0 || block.zone < 0 || block.zone > 5)
                continue;
            CLMContainerWidget *area = m_zones.at(block.zone)->m_area;
            CLMItem *chip = new CLMItem(m_settings, area);
            chip->m_fieldIndex = field;
            // The title comes from the field definition, not from the block, so a renamed field
            // appears under its present name.
            chip->m_text = fields.at(field).title;
            chip->resize(150, 22);
            chip->m_titleFont = block.titleFont;
            chip->m_valueFont = block.valueFont;
            chip->m_titleColor = block.titleColor;
            chip->m_valueColor = block.valueColor;
            chip->m_titleVisible = block.titleVisible;
            chip->m_valueVisible = block.valueVisible;
            chip->m_separator = block.separator;
            chip->m_alignment = block.alignment;
            chip->m_picturePos = block.picturePos;
            chip->m_carried = block.carried;
            connect(chip, &CChipItem::itemSel, this, &CLayoutManagerDlg::OnItemSelected);
            area->m_items.append(chip);
            // Qt does not show a child added to an already visible parent by itself.
            chip->show();
        }
        // A page missing from the box gives -1, so "default" in row 0 is selected, and the rebuild
        // then writes that name into the layout.
        const int page = m_templateBox->findData(layout->templateName);
        // The rebuild below takes the page over; no rebuild from here.
        const QSignalBlocker blocker(m_templateBox);
        m_templateBox->setCurrentIndex(page >= 0 ? page : 0);
    }

    for (CLMContainer *zone : qAsConst(m_zones)) {
        if (m_settings && m_settings->style)
            m_settings->style->setWidgetStyle(zone, 5, 29);
        zone->m_area->updateContainer();
    }
    updateFields();
    // Also emits previewData, so selecting a row is enough to preview its layout.
    slotDroped();
}

// Turns the zones back into the blocks of the current layout and announces the result. It runs
// after a drag, after a template change and at the end of slotSelectSetting. Without a layout or a
// collection only the controls are refreshed and nothing is emitted.
void CLayoutManagerDlg::slotDroped()
{
    checkCurItem();
    CDataFile::layoutType *layout = currentLayout();
    if (!layout || !m_file) {
        updateFields();
        return;
    }
    const QVector<CDataFile::sdtype> &fields = m_file->doc.fields;
    // Only the blocks and the template name are replaced; the layout keeps its name.
    layout->blocks.clear();
    // Blocks come out grouped by zone, and within a zone in list order: a layout stored with zones
    // 3, 0, 3 is rebuilt as 0, 3, 3.
    for (int zone = 0; zone < m_zones.size(); ++zone) {
        const QList<CLMItem *> chips = m_zones.at(zone)->m_area->lmItems();
        for (const CLMItem *chip : chips) {
            if (chip->m_fieldIndex < 0 || chip->m_fieldIndex >= fields.size())
                continue;
            // Mirror of the copying in slotSelectSetting. A new block setting has to be added in
            // both places, and in the CLMItem payload, or it is lost on the next rebuild.
            CDataFile::layoutBlock block;
            block.zone = zone;
            block.fieldId = fields.at(chip->m_fieldIndex).fieldId;
            block.titleColor = chip->m_titleColor;
            block.valueColor = chip->m_valueColor;
            block.carried = chip->m_carried;
            block.titleFont = chip->m_titleFont;
            block.valueFont = chip->m_valueFont;
            block.titleVisible = chip->m_titleVisible;
            block.valueVisible = chip->m_valueVisible;
            block.separator = chip->m_separator;
            block.alignment = chip->m_alignment;
            block.picturePos = chip->m_picturePos;
            layout->blocks.append(block);
        }
    }
    const QString page = m_templateBox->currentData().toString();
    // The data is empty when the box has no current item; the layout then names the default
    // template.
    layout->templateName = page.isEmpty() ? QStringLiteral("default") : page;
    updateFields();
    // The receiver gets a pointer into m_layouts, not a copy of its own.
    emit previewData(layout);
}

// Writes the working copy and the selected row to the collection; with no row current (-1), index
// 0 is stored. Without a collection nothing is written, but the result is still 1.
void CLayoutManagerDlg::OnOk()
{
    if (m_file) {
        CDataFile::saveLayTemplList(m_file, &m_layouts);
        m_file->doc.currentLayout = qMax(0, m_layoutList->currentRow());
    }
    // Set before closing, so that the destructor keeps the "Hide Empty Fields" value now in the
    // collection.
    m_result = 1;
    closeWindow();
}

// Leaves m_result at 0, which makes the destructor restore the flag; the working copy is simply
// dropped.
void CLayoutManagerDlg::OnExit()
{
    closeWindow();
}

// Closes the enclosing dialog when there is one, since closing only this child would leave an
// empty window open.
void CLayoutManagerDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
    else
        close();
}
