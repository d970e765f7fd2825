/*
 * Lays out a two-page settings wizard by fixed coordinates, fills it from the open collection and
 * writes it back on Finish. Until OnOk runs, the choices live only in the widgets. OnOk lets
 * updateBaseFile check and write the name, icon and picture size, and goes on to the author order
 * and the field titles only when that succeeds. The table is filled and read back by position, so
 * genTableList and updateDataFromTable have to skip the same fields. The captions of step one are
 * painted by the dialog itself, behind the transparent page.
 */
#include "collections/dbstructuredlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>

#include "collection/datafile.h"
#include "collection/storage.h"
#include "collections/newfiledlg.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/translate.h"

namespace {
const int kWidth = 700;
const int kHeight = 600;
const int kIconSide = 96;
// Style kind of this dialog's widgets.
const int kStyleKind = 4;
const QString kAuthorOrderKey = QStringLiteral("rew_author_name");
const QString kLocalizedKey = QStringLiteral("localized");
const QString kTrue = QStringLiteral("true");

QIcon iconOf(const QImage &image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

// Push buttons in a dialog are auto-default unless told otherwise, and Return in the name field
// could then press one of them.
QPushButton *wizardButton(const QString &text, QWidget *parent)
{
    QPushButton *button = new QPushButton(text, parent);
    button->resize(80, 20);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}
} // namespace

// 4096 stands first although it is the largest, because the constructor falls back to the first
// entry when the stored size is not in the list.
QList<int> CDBStructureDlg::maxImageSides()
{
    return {4096, 320, 640, 800, 1024, 1280, 1600, 2048, 3072};
}

// file is used without a check and must not be null; settings may be null, which leaves out the
// style, the pictures folder and the language.
CDBStructureDlg::CDBStructureDlg(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_result(-1),
      m_authorOrderChanged(false),
      m_dataFile(file)
{
    // The pages cover the area where paintEvent draws the captions, so they have to be transparent
    // for the text to show.
    const QString transparent = QStringLiteral("QWidget { background: transparent; border: none; }");
    m_stepOnePage = new QWidget(this);
    m_stepOnePage->setGeometry(16, 10, 768, 540);
    m_stepOnePage->setStyleSheet(transparent);
    m_stepOnePage->hide();
    m_stepTwoPage = new QWidget(this);
    m_stepTwoPage->setGeometry(6, 10, 788, 540);
    m_stepTwoPage->setStyleSheet(transparent);
    m_stepTwoPage->hide();

    m_finishButton = wizardButton(CTranslate::t("Finish"), this);
    connect(m_finishButton, &QPushButton::clicked, this, &CDBStructureDlg::OnOk);
    m_cancelButton = wizardButton(CTranslate::t("Cancel"), this);
    connect(m_cancelButton, &QPushButton::clicked, this, &CDBStructureDlg::OnCancel);
    m_backButton = wizardButton(CTranslate::t("Back"), this);
    connect(m_backButton, &QPushButton::clicked, this, &CDBStructureDlg::OnStep1);
    m_backButton->hide();
    m_nextButton = wizardButton(CTranslate::t("Next"), this);
    connect(m_nextButton, &QPushButton::clicked, this, &CDBStructureDlg::OnStep2);

    m_titleEdit = new QLineEdit(m_stepOnePage);
    m_titleEdit->setGeometry(0, 30, 450, 22);

    m_maxImageSizeCombo = new QComboBox(m_stepOnePage);
    m_maxImageSizeCombo->setGeometry(480, 30, 150, 22);

    const QMap<QString, QString> &props = m_dataFile->doc.properties;
    m_authorOrderCheck =
        new QCheckBox(CTranslate::t("Change first name to last name"), m_stepOnePage);
    m_authorOrderCheck->setGeometry(0, 520, 250, 22);
    m_authorOrderCheck->setChecked(props.value(kAuthorOrderKey) == kTrue);

    m_localizeCheck = new QCheckBox(CTranslate::t("Localize to Current Language ?"), m_stepOnePage);
    m_localizeCheck->setGeometry(350, 520, 250, 22);
    connect(m_localizeCheck, &QCheckBox::toggled, this, &CDBStructureDlg::OnCurLang);
    m_localizeCheck->setVisible(localizeOffered());

    m_previewCountCombo = new QComboBox(m_stepOnePage);
    m_previewCountCombo->setGeometry(620, 490, 50, 22);
    m_previewCountCombo->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // The stored count is held within 1 to 3 and then turned into an index: 0 gives entry 0, 2
    // gives entry 1, 7 gives entry 2.
    m_previewCountCombo->setCurrentIndex(qBound(1, int(m_dataFile->doc.previewImages), 3) - 1);

    m_previewQualityCombo = new QComboBox(m_stepOnePage);
    m_previewQualityCombo->setGeometry(590, 520, 80, 22);
    const QStringList qualities = {QStringLiteral("Low"), QStringLiteral("Medium"),
                                   QStringLiteral("High")};
    for (int i = 0; i < qualities.size(); ++i) {
        const int side = 256 + 128 * i;
        m_previewQualityCombo->addItem(CTranslate::t(qualities.at(i)), QSize(side, side));
    }
    m_previewQualityCombo->setCurrentIndex(qBound(1, int(m_dataFile->doc.previewQuality), 3) - 1);

    m_iconList = new QListWidget(m_stepOnePage);
    m_iconList->setGeometry(0, 80, 668, 400);
    m_iconList->setViewMode(QListView::IconMode);
    m_iconList->setIconSize(QSize(128, 128));
    m_iconList->setMovement(QListView::Static);
    m_iconList->setFlow(QListView::LeftToRight);
    m_iconList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_iconList->setSpacing(2);

    m_customIconButton = new QPushButton(CTranslate::t("Custom Icon"), m_stepOnePage);
    m_customIconButton->setGeometry(0, 490, 180, 20);
    m_customIconButton->setAutoDefault(false);
    connect(m_customIconButton, &QPushButton::clicked, this, &CDBStructureDlg::OnCustomIcon);
    m_showAllButton = new QPushButton(CTranslate::t("Show All"), m_stepOnePage);
    m_showAllButton->setGeometry(200, 490, 100, 20);
    m_showAllButton->setAutoDefault(false);
    connect(m_showAllButton, &QPushButton::clicked, this, &CDBStructureDlg::OnShowAll);

    m_fieldTable = new QTableWidget(m_stepTwoPage);
    m_fieldTable->setGeometry(10, 5, 670, 500);

    // Has to come after the widgets it styles and before the button row is placed, which takes
    // width() and height() from the size set here.
    initStyle();

    const int w = width();
    const int y = height() - 30;
    // With 700 by 600 the row sits at y 570: Cancel at x 215, Back at 310, Next and Finish both at
    // 400. Those two can share the place because one is hidden whenever the other is shown.
    m_cancelButton->move(w / 2 - 135, y);
    m_backButton->move(w / 2 - 40, y);
    m_nextButton->move(w / 2 + 50, y);
    m_finishButton->move(w / 2 + 50, y);

    for (const int side : maxImageSides())
        m_maxImageSizeCombo->addItem(QStringLiteral("%1x%1").arg(side), QSize(side, side));
    // An unset size, or one no entry offers, opens on the first entry.
    const int stored = m_maxImageSizeCombo->findData(m_dataFile->doc.maxPictureSize);
    m_maxImageSizeCombo->setCurrentIndex(stored >= 0 ? stored : 0);

    // The collection's own icon is the first entry and is selected, so Finish without another
    // choice writes it back.
    new QListWidgetItem(iconOf(m_dataFile->doc.icon), QString(), m_iconList);
    m_iconList->setCurrentRow(0);

    m_titleEdit->setText(m_dataFile->doc.title);
    genTableList();

    m_stepOnePage->show();
    m_nextButton->show();
    m_stepTwoPage->hide();
    m_backButton->hide();
    m_finishButton->hide();
}

QString CDBStructureDlg::imagesFolder() const
{
    return m_settings ? m_settings->imagesFolder : QString();
}

// The box is offered for a set language other than English until the "localized" property is
// "true". "German" with no such key offers it; "English" does not, whatever the key says.
bool CDBStructureDlg::localizeOffered()
{
    // Read without adding the key: looking must not change the collection.
    const QString language = m_settings ? m_settings->language : QString();
    if (language.isEmpty() || language == QLatin1String("English"))
        return false;
    return m_dataFile->doc.properties.value(kLocalizedKey) != kTrue;
}

void CDBStructureDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, kStyleKind, 0);
        for (QPushButton *button : {m_finishButton, m_backButton, m_nextButton})
            style->setWidgetStyle(button, kStyleKind, 23);
        style->setWidgetStyle(m_cancelButton, kStyleKind, 24);
        for (QPushButton *button : {m_customIconButton, m_showAllButton})
            style->setWidgetStyle(button, kStyleKind, 1);
        style->setWidgetStyle(m_titleEdit, kStyleKind, 10);
        for (QComboBox *combo : {m_maxImageSizeCombo, m_previewCountCombo, m_previewQualityCombo})
            style->setWidgetStyle(combo, kStyleKind, 14);
        style->setWidgetStyle(m_iconList, kStyleKind, 4);
    }
    // The page's transparent style also reaches the line edit that opens in a cell; this rule
    // gives that editor a solid background.
    m_fieldTable->setStyleSheet(QStringLiteral("QLineEdit { color: black; background-color: white; }"));
    resize(kWidth, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Database Settings"), kWidth, kHeight);
    CSettingsDlg::placeWindow(window, kWidth, kHeight);
}

void CDBStructureDlg::genTableList()
{
    m_fieldTable->setColumnCount(3);
    m_fieldTable->clear();
    m_fieldTable->setRowCount(0);
    m_fieldTable->setColumnWidth(0, 120);
    m_fieldTable->setColumnWidth(1, 380);
    m_fieldTable->setColumnWidth(2, 120);
    m_fieldTable->setHorizontalHeaderLabels(
        {CTranslate::t("ID"), CTranslate::t("Name"), CTranslate::t("Type")});
    m_fieldTable->clearSelection();

    const Qt::ItemFlags fixed = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Rows follow the order of doc.fields. Sorting the table would break the match that
    // updateDataFromTable relies on.
    for (const CDataFile::sdtype &field : qAsConst(m_dataFile->doc.fields)) {
        if (field.page == 0)
            continue; // on no entry-form page: not offered
        const int row = m_fieldTable->rowCount();
        m_fieldTable->insertRow(row);
        QTableWidgetItem *id = new QTableWidgetItem(field.fieldId);
        id->setFlags(fixed);
        m_fieldTable->setItem(row, 0, id);
        QTableWidgetItem *title = new QTableWidgetItem(field.title);
        title->setFlags(fixed | Qt::ItemIsEditable);
        m_fieldTable->setItem(row, 1, title);
        QTableWidgetItem *type = new QTableWidgetItem(CDataFile::dtypeName(field.type));
        type->setFlags(fixed);
        m_fieldTable->setItem(row, 2, type);
    }
}

void CDBStructureDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_settings || !m_settings->style)
        return;
    CAppStyle *style = m_settings->style;
    style->drawMainDlg(painter, this, 1, false);
    if (!m_stepOnePage->isVisible())
        return;
    style->setTextStyle(painter, 3);
    // Captions are placed relative to the page, so they line up with its widgets: the size caption
    // starts at x 16 + 480 = 496 and ends at y 40, where its combo box begins.
    const int px = m_stepOnePage->x();
    const int py = m_stepOnePage->y();
    const int w = width();
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    painter.drawText(QRect(px, py + 10, w, 20), left, CTranslate::t("Collection Name"));
    painter.drawText(QRect(px + 480, py + 10, w, 20), left, CTranslate::t("Max Image Size"));
    painter.drawText(QRect(px, py + 60, w, 20), left, CTranslate::t("Choose Icon"));
    painter.drawText(QRect(px + 410, py + 490, 200, 20), right, CTranslate::t("Images for preview:"));
    painter.drawText(QRect(px + 385, py + 520, 200, 20), right, CTranslate::t("Preview quality:"));
}

void CDBStructureDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}

// Back is shown on step two, and Next leads there only while the localize box is unticked, so Next
// is the right button to bring back here.
void CDBStructureDlg::OnStep1()
{
    m_stepTwoPage->hide();
    m_stepOnePage->show();
    m_backButton->hide();
    m_finishButton->hide();
    m_nextButton->show();
    update();
}

// The table is not refilled on the way, so titles typed earlier survive going back and forth.
void CDBStructureDlg::OnStep2()
{
    m_stepOnePage->hide();
    m_stepTwoPage->show();
    m_nextButton->hide();
    m_backButton->show();
    m_finishButton->show();
    // The captions depend on which page is visible, so a change of page needs a repaint.
    update();
}

// A ticked box lets the wizard end on step one and hides the way to step two. OnOk still reads the
// table, so titles edited before the tick count.
void CDBStructureDlg::OnCurLang(bool isChecked)
{
    m_finishButton->setVisible(isChecked);
    m_nextButton->setVisible(!isChecked);
}

void CDBStructureDlg::OnCustomIcon()
{
    const QString path = pkGetOpenFileName(
        this, CTranslate::t("Open Image"), pkChooserStartFolder(QString()),
        CTranslate::t("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    if (path.size() <= 4)
        return;
    const QImage picture = CStorage::readPictureFile(path);
    if (picture.isNull())
        return;
    const QImage mask = CNewFileDlg::alphaMask(QImage(imagesFolder() + QStringLiteral("aimg.png")));
    QListWidgetItem *item =
        new QListWidgetItem(iconOf(CNewFileDlg::maskedIcon(picture, mask)), QString(), m_iconList);
    // updateBaseFile takes the icon of the current entry, so the new one has to be made current.
    m_iconList->setCurrentItem(item);
}

void CDBStructureDlg::OnShowAll()
{
    const QImage mask = CNewFileDlg::alphaMask(QImage(imagesFolder() + QStringLiteral("aimg.png")));
    qDebug() << "imgPath: " << imagesFolder();
    // Clearing also drops custom icons loaded before, and the collection's icon goes in again as
    // row 0. The button is disabled at the end, so icons added later are not cleared by a second
    // click.
    m_iconList->clear();
    new QListWidgetItem(iconOf(m_dataFile->doc.icon), QString(), m_iconList);
    CNewFileDlg::appendStockIcons(m_iconList, imagesFolder(), mask, true);
    if (m_iconList->count() > 0)
        m_iconList->setCurrentRow(0);
    m_showAllButton->setEnabled(false);
}

void CDBStructureDlg::OnOk()
{
    // The name comes first: a refused name leaves the dialog open and the
    // collection as it was.
    if (!updateBaseFile())
        return;
    m_result = 0;
    // Read before the assignment below overwrites it. A missing key gives empty text, which
    // differs from "false", so storing the key for the first time counts as a change.
    const QString before = m_dataFile->doc.properties.value(kAuthorOrderKey);
    const QString after = m_authorOrderCheck->isChecked() ? kTrue : QStringLiteral("false");
    m_dataFile->doc.properties[kAuthorOrderKey] = after;
    m_authorOrderChanged = before != after;
    updateDataFromTable();
    closeWindow();
}

// Only the check ignores spaces: "My Coins" is tested as "MyCoins" but stored as typed. The check
// stands before the first write, so false means that nothing was changed.
bool CDBStructureDlg::updateBaseFile()
{
    QString name = m_titleEdit->text();
    name.remove(QLatin1Char(' '));
    if (name.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), CTranslate::t("Wrong collection name!"),
                                        m_settings, this);
        return false;
    }
    if (const QListWidgetItem *current = m_iconList->currentItem()) {
        // The icon is asked for at 96 by 96 with its proportions kept, so at normal screen scale a
        // 256 by 128 picture is stored as 96 by 48.
        const QPixmap pixmap = current->icon().pixmap(kIconSide, kIconSide, QIcon::Normal, QIcon::Off);
        m_dataFile->doc.icon = pixmap.toImage();
    }
    const int index = m_maxImageSizeCombo->currentIndex();
    if (index >= 0) {
        const QSize size = m_maxImageSizeCombo->itemData(index).toSize();
        m_dataFile->doc.maxPictureSize = size;
        // The storage keeps its own copy of the limit, which has to follow the document's; there
        // may be no storage.
        if (m_dataFile->storage)
            m_dataFile->storage->settings.maxPictureSize = size;
    }
    m_dataFile->doc.title = m_titleEdit->text();
    return true;
}

// Walks the fields in step with the table rows: with pages 1, 0 and 2 the first field reads row 0,
// the second is passed over and the third reads row 1.
void CDBStructureDlg::updateDataFromTable()
{
    int row = 0;
    for (CDataFile::sdtype &field : m_dataFile->doc.fields) {
        if (field.page == 0)
            continue;
        // The row is counted even when the cell is missing, so the following fields stay matched.
        const QTableWidgetItem *cell = m_fieldTable->item(row++, 1);
        if (!cell)
            continue;
        // The field dialog refuses blank titles: a blank cell keeps the old one.
        const QString title = cell->text().simplified().left(kMaxTitleLength);
        // Runs of blanks have become one and the ends are trimmed before the cut at 128
        // characters. Unedited cells take the same path.
        if (!title.isEmpty())
            field.title = title;
    }
}

// Nothing has been written to the collection at this point and m_result is still -1, which tells
// this end from Finish.
void CDBStructureDlg::OnCancel()
{
    closeWindow();
}

void CDBStructureDlg::OnExit()
{
    closeWindow();
}

void CDBStructureDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}
