/*
 * Asks for the folder, file name, title and icon of a new collection and prepares its data. The
 * constructor builds the widgets, initStyle sets the size, and OnColTypeChanged fills the icon
 * list by m_mode: 1 takes icon and preview count from the template bytes, other modes show the
 * stock icons, and 2 also hides the icon controls. OnOk runs validateDB, which stores
 * m_resultPath, and then constructBaseFile, which fills m_dataFile from the title and the selected
 * icon. m_result becomes 0 only after both; it stays -1 when the dialog is cancelled.
 */
#include "collections/newfiledlg.h"

#include <QByteArray>
#include <QComboBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "collection/collectionpaths.h"
#include "collection/constructbasefile.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "platform/diskutils.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "collection/storage.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
const int kWidth = 800;
const int kHeight = 580;
const int kHeightReceived = 150; // mode 2: only the name rows are inside the window
const int kIconSize = 96;
const int kStockIcons = 16;
const QString kSuffix = QStringLiteral(".qvd");
const QString kProposedName = QStringLiteral("mybookcollection");

// Something (file, folder or link, even a dangling one) is at the path.
bool taken(const QString &path)
{
    // exists() follows a link and is false when the target is gone, hence the second test.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString withSlash(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

QString withSuffix(const QString &name)
{
    // "books" and "books.qvd" both end up as "books.qvd".
    return name.endsWith(kSuffix) ? name : name + kSuffix;
}

QIcon iconOf(const QImage &image)
{
    if (image.isNull())
        return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

// The decoration of a list item as an icon: the icon it holds, a picture
// made into one, or an empty icon.
QIcon decorationIcon(const QVariant &decoration)
{
    switch (decoration.userType()) {
    case QMetaType::QIcon:
        return decoration.value<QIcon>();
    case QMetaType::QPixmap:
        return QIcon(decoration.value<QPixmap>());
    case QMetaType::QImage:
        return iconOf(decoration.value<QImage>());
    // Also reached by an item without any decoration, whose variant is invalid.
    default:
        return QIcon();
    }
}
} // namespace

CNewFileDlg::CNewFileDlg(CDataFile *dataFile, CAppSettings *settings, int mode,
                         QByteArray *templateBytes, QWidget *parent)
    : QWidget(parent),
      m_templateBytes(templateBytes),
      m_dataFile(dataFile),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_mode(mode),
      m_result(-1),
      m_resultPath(QString(""))
{
    // Must come before OnColTypeChanged, which lays this mask over the stock icons. If the picture
    // cannot be read the mask is null and the icons keep their own transparency.
    m_iconMask = alphaMask(QImage(imagesFolder() + QStringLiteral("aimg.png")));

    m_stepOnePage = new QWidget(this);
    m_stepOnePage->setGeometry(16, 15, 768, 540);
    // Transparent, because the captions are painted by paintEvent on the dialog underneath this
    // page.
    m_stepOnePage->setStyleSheet(
        QStringLiteral("QWidget { background: transparent; border: none; }"));

    m_createButton = new QPushButton(CTranslate::t("Create"), this);
    m_createButton->resize(80, 20);
    connect(m_createButton, &QPushButton::clicked, this, &CNewFileDlg::OnOk);
    m_cancelButton = new QPushButton(CTranslate::t("Cancel"), this);
    m_cancelButton->resize(80, 20);
    connect(m_cancelButton, &QPushButton::clicked, this, &CNewFileDlg::OnCancel);

    m_browseButton = new QPushButton(QStringLiteral("..."), m_stepOnePage);
    m_browseButton->resize(40, 20);
    connect(m_browseButton, &QPushButton::clicked, this, &CNewFileDlg::OnBrowse);

    const QString docFolder = CAppSettings::getDefaultDocFolder(QString());
    if (!QFileInfo(docFolder).isDir())
        QDir().mkpath(docFolder); // a failure shows in the write test of "Create"
    m_folderEdit = new QLineEdit(docFolder, m_stepOnePage);
    m_folderEdit->resize(500, 22);
    // Typing is blocked, so the folder changes only through OnBrowse and, on success, through
    // validateDB.
    m_folderEdit->setReadOnly(true);

    m_fileNameEdit = new QLineEdit(m_stepOnePage);
    m_fileNameEdit->resize(200, 22);
    // Needs both edits to exist: it reads the folder from one and writes its proposal into the
    // other.
    initDBName();

    m_titleEdit = new QLineEdit(m_stepOnePage);
    m_titleEdit->resize(760, 22);

    m_iconList = new QListWidget(m_stepOnePage);
    m_iconList->resize(760, 300);
    m_iconList->setViewMode(QListView::IconMode);
    m_iconList->setIconSize(QSize(kIconSize, kIconSize));
    m_iconList->setMovement(QListView::Static);
    m_iconList->setFlow(QListView::LeftToRight);
    m_iconList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_iconList->setSpacing(2);

    m_customIconButton = new QPushButton(CTranslate::t("Custom Icon"), m_stepOnePage);
    m_customIconButton->resize(180, 20);
    connect(m_customIconButton, &QPushButton::clicked, this, &CNewFileDlg::OnCustomIcon);

    m_showAllButton = new QPushButton(CTranslate::t("Show All"), m_stepOnePage);
    m_showAllButton->resize(180, 20);
    connect(m_showAllButton, &QPushButton::clicked, this, &CNewFileDlg::slotShowAllIcon);
    m_showAllButton->hide();

    m_previewCountCombo = new QComboBox(m_stepOnePage);
    m_previewCountCombo->resize(50, 22);
    m_previewCountCombo->addItems(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    m_previewCountCombo->setCurrentIndex(0);

    m_previewQualityCombo = new QComboBox(m_stepOnePage);
    m_previewQualityCombo->resize(75, 22);
    m_previewQualityCombo->addItems(
        {CTranslate::t("Low"), CTranslate::t("Medium"), CTranslate::t("High")});
    m_previewQualityCombo->setCurrentIndex(1);

    // The hidden list is still filled further down, and its first stock icon is what
    // constructBaseFile then takes in this mode.
    if (m_mode == 2) {
        m_iconList->hide();
        m_customIconButton->hide();
        m_previewCountCombo->hide();
    }

    initStyle();

    m_fileNameEdit->move(0, 20);
    m_folderEdit->move(210, 20);
    m_browseButton->move(720, 20);
    m_titleEdit->move(0, 70);
    m_iconList->move(0, 163);
    m_customIconButton->move(0, 490);
    m_showAllButton->move(190, 490);
    m_previewCountCombo->move(710, 470);
    m_previewQualityCombo->move(685, 500);
    // Read only after initStyle, which has set the size for the mode. At 800 by 580 Cancel lands
    // at 210, 550 and Create at 410, 550; in mode 2 the height is 150 and both stand at 120, below
    // the title row that ends at 15 + 70 + 22 = 107.
    const int W = width();
    const int H = height();
    m_cancelButton->move(W / 2 - 190, H - 30);
    m_createButton->move(W / 2 + 10, H - 30);

    OnColTypeChanged(0);
    if (m_mode == 1)
        m_showAllButton->show();
}

CNewFileDlg::~CNewFileDlg() = default;

QString CNewFileDlg::imagesFolder() const
{
    return m_settings ? m_settings->imagesFolder : QString();
}

QString CNewFileDlg::stockIconName(int number)
{
    // Two digits with a leading zero: 3 gives "ctbook03.png".
    return QStringLiteral("ctbook%1.png").arg(number, 2, 10, QLatin1Char('0'));
}

QImage CNewFileDlg::alphaMask(const QImage &picture)
{
    if (picture.isNull())
        return QImage();
    // In this format each pixel can be read as a QRgb with its alpha not multiplied into the
    // colours. A picture without an alpha channel comes out fully opaque, so its mask is 255
    // throughout.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        uchar *out = mask.scanLine(y);
        for (int x = 0; x < argb.width(); ++x)
            out[x] = uchar(qAlpha(in[x]));
    }
    return mask;
}

QImage CNewFileDlg::maskedIcon(const QImage &picture, const QImage &mask)
{
    if (picture.isNull())
        return QImage();
    const QSize size(kIconSize, kIconSize);
    // The proportions are not kept: a picture of 200 by 100 is squeezed to 96 by 96, the size the
    // mask has to match.
    QImage icon = picture.size() == size
                      ? picture
                      : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    icon = icon.convertToFormat(QImage::Format_ARGB32);
    // A mask of another size would not line up with the icon: left off then.
    if (mask.isNull() || mask.size() != icon.size())
        return icon;
    const QImage grey = mask.format() == QImage::Format_Grayscale8
                            ? mask
                            : mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < icon.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(icon.scanLine(y));
        const uchar *alpha = grey.constScanLine(y);
        // The mask replaces the picture's own alpha and leaves the colours alone: mask value 128
        // on pixel 0xff102030 gives 0x80102030.
        for (int x = 0; x < icon.width(); ++x)
            line[x] = (uint(alpha[x]) << 24) | (line[x] & 0x00ffffffu);
    }
    return icon;
}

void CNewFileDlg::appendStockIcons(QListWidget *list, const QString &folder, const QImage &mask,
                                   bool customTexts)
{
    for (int n = 1; n <= kStockIcons; ++n) {
        const QImage picture(folder + stockIconName(n));
        if (picture.isNull())
            continue; // missing pictures close up the numbering
        // Counts what the list already holds, so after the template icon in slotShowAllIcon the
        // first stock icon gets number 2.
        const QString number = QString::number(list->count() + 1);
        const QString text = customTexts ? QStringLiteral("Custom ") + number
                                         : CTranslate::t("Veruz") + QLatin1Char(' ') + number;
        // Passing the list to the constructor appends the item and gives the list ownership of it.
        new QListWidgetItem(iconOf(maskedIcon(picture, mask)), text, list);
    }
}

void CNewFileDlg::OnColTypeChanged(int)
{
    if (m_mode != 1) {
        m_iconList->clear();
        appendStockIcons(m_iconList, imagesFolder(), m_iconMask, false);
    } else {
        CDataFile header(nullptr, nullptr, true);
        if (m_templateBytes) {
            QDataStream in(*m_templateBytes);
            // Must be set before load: the byte layout of Qt's own types depends on the stream
            // version.
            in.setVersion(QDataStream::Qt_4_6);
            header.load(in, QString(), QString(), nullptr);
        }
        // A damaged or foreign count must not leave the choice empty: the
        // opener stores the combo's index + 1 in the new collection.
        const int count = qBound(1, int(header.doc.previewImages), 3);
        // The bound turns a count of 0 into 1, index 0, and a count of 7 into 3, index 2.
        m_previewCountCombo->setCurrentIndex(count - 1);
        new QListWidgetItem(iconOf(header.doc.icon), QString(), m_iconList);
    }
    // Gives constructBaseFile a current item without a click. The list can be empty here when no
    // stock picture could be read.
    if (m_iconList->count() > 0)
        m_iconList->setCurrentRow(0);
}

// Proposes a free file name in the chosen folder. In mode 2 it starts from the name already in the
// field and may change it; in the other modes a name that is already there is left alone.
void CNewFileDlg::initDBName()
{
    QString base;
    if (m_mode == 2) {
        base = m_fileNameEdit->text();
    } else {
        if (!m_fileNameEdit->text().isEmpty())
            return;
        base = kProposedName;
    }
    const QString folder = withSlash(m_folderEdit->text());
    if (!taken(folder + base + kSuffix)) {
        m_fileNameEdit->setText(base);
        return;
    }
    for (int i = 1; i <= 999999; ++i) {
        const QString candidate = base + QString::number(i);
        // With "mybookcollection.qvd" taken, the first candidate is "mybookcollection1". The bare
        // name is tested as well, because the picture folder uses it.
        if (!taken(folder + candidate + kSuffix) && !taken(folder + candidate)) {
            m_fileNameEdit->setText(candidate);
            return;
        }
    }
    // This last name is not tested; validateDB looks at the path again on Create.
    m_fileNameEdit->setText(base + QStringLiteral("1000000"));
}

void CNewFileDlg::showError(const QString &text)
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), text, m_settings, this);
}

// Checks the input from the cheapest test to the one that touches the disk, and stops with a
// message at the first failure. m_resultPath and the folder field change only when everything has
// passed.
bool CNewFileDlg::validateDB()
{
    const QString name = m_fileNameEdit->text();
    // The name becomes a folder, a file and, without ".qvd", the picture
    // folder: it must stay one plain path component with a single suffix.
    if (!CCollectionPaths::isPlainName(name)) {
        showError(CTranslate::t("Wrong database file name!"));
        return false;
    }
    // Works on a copy: a title of spaces alone is refused, while an accepted one is later passed
    // on with its spaces.
    QString title = m_titleEdit->text();
    title.remove(QLatin1Char(' '));
    // A received collection brings its own title, blank or not.
    if (title.isEmpty() && m_mode != 2) {
        showError(CTranslate::t("Wrong collection name!"));
        return false;
    }
    const QString folder = withSlash(m_folderEdit->text());
    const QString fileName = withSuffix(name);
    const QString target = folder + fileName;
    if (taken(target)) {
        showError(CTranslate::t("Files or folders for new collection already exists!")
                  + QStringLiteral("\r\n") + CTranslate::t("Use another file name!"));
        return false;
    }
    // Tests write access by creating a file where the collection's folder will be. NewOnly makes
    // the open fail instead of overwriting something that appeared after the check above.
    QFile probe(target);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        showError(CTranslate::t("Bad DB name or destination folder is write-protected!")
                  + QStringLiteral("\r\n") + CTranslate::t("Use another file name!"));
        return false;
    }
    probe.close();
    // The trial file must go again, or it would block the folder of the same name.
    probe.remove();

    // The collection file lies in a folder of the same name: folder "/docs/" and name "books" give
    // "/docs/books.qvd/books.qvd".
    m_resultPath = target + QLatin1Char('/') + fileName;
    // From here on the field holds the collection's own folder; in mode 2 it keeps the parent
    // folder.
    if (m_mode != 2)
        m_folderEdit->setText(target + QLatin1Char('/'));
    return true;
}

// Hands title, icon and images folder to the free function of the same name; the leading "::" is
// needed, as the member would hide it.
void CNewFileDlg::constructBaseFile()
{
    QImage icon;
    if (QListWidgetItem *item = m_iconList->currentItem()) {
        const QIcon decoration = decorationIcon(item->data(Qt::DecorationRole));
        // The icon is not enlarged, so a smaller one from a template keeps its size. An item with
        // an empty icon yields a null image.
        icon = decoration.pixmap(kIconSize, kIconSize, QIcon::Normal, QIcon::Off).toImage();
    } else {
        // With no item selected the first stock picture is read directly, without the mask the
        // list icons carry.
        icon = QImage(imagesFolder() + stockIconName(1));
    }
    ::constructBaseFile(m_dataFile, m_titleEdit->text(), icon, imagesFolder());
}

void CNewFileDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 3, 0);
        style->setWidgetStyle(m_createButton, 3, 23);
        style->setWidgetStyle(m_cancelButton, 3, 24);
        for (QPushButton *button : {m_browseButton, m_customIconButton, m_showAllButton})
            style->setWidgetStyle(button, 3, 1);
        for (QComboBox *combo : {m_previewCountCombo, m_previewQualityCombo})
            style->setWidgetStyle(combo, 3, 14);
        for (QLineEdit *edit : {m_folderEdit, m_fileNameEdit, m_titleEdit})
            style->setWidgetStyle(edit, 3, 10);
        style->setWidgetStyle(m_iconList, 3, 4);
    }
    const int h = m_mode == 2 ? kHeightReceived : kHeight;
    resize(kWidth, h);
    QWidget *window = parentWidget();
    // Without a parent window only this widget gets its size; title and placement need the window.
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("New Collection"), kWidth, h);
    CSettingsDlg::placeWindow(window, kWidth, h);
}

void CNewFileDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

// A refused input leaves the window open for correction. The result is set before closing, so it
// is in place once the window has closed.
void CNewFileDlg::OnOk()
{
    if (!validateDB())
        return;
    constructBaseFile();
    m_result = 0;
    closeWindow();
}

void CNewFileDlg::OnCancel()
{
    // Nothing to undo: m_result is still -1 and validateDB has stored no path.
    closeWindow();
}

void CNewFileDlg::OnBrowse()
{
    QString folder = duCheckDir(pkGetExistingDirectory(this, CTranslate::t("Add DataBase"),
                                                       QString(), QFileDialog::ShowDirsOnly));
    if (folder.isEmpty())
        return;
    // The file name is not proposed anew for this folder; a clash shows up in validateDB.
    m_folderEdit->setText(withSlash(folder));
}

void CNewFileDlg::OnCustomIcon()
{
    const QString path = pkGetOpenFileName(
        this, CTranslate::t("Open Image"), pkChooserStartFolder(QString()),
        CTranslate::t("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    // Also covers the empty path of a cancelled chooser.
    if (path.size() < 4)
        return;
    const QImage picture = CStorage::readPictureFile(path);
    if (picture.isNull())
        return;
    // The number is taken before the item is added: after 16 stock icons the first own picture is
    // "Custom 17". It becomes the current item, which is the one constructBaseFile uses.
    QListWidgetItem *item =
        new QListWidgetItem(iconOf(maskedIcon(picture, m_iconMask)),
                            QStringLiteral("Custom ") + QString::number(m_iconList->count() + 1),
                            m_iconList);
    m_iconList->setCurrentItem(item);
}

// Expands the single template icon of mode 1 into the full choice. The button disables itself, so
// this runs once per dialog. The template icon is read again and goes first and selected, so it
// stays the choice until the user picks another.
void CNewFileDlg::slotShowAllIcon()
{
    m_showAllButton->setEnabled(false);
    const QImage mask = alphaMask(QImage(imagesFolder() + QStringLiteral("aimg.png")));
    m_iconList->clear();
    CDataFile::sDBFile header;
    if (m_templateBytes)
        CDataFile::loadDBPreview(QString(), header, imagesFolder() + QStringLiteral("noimage.png"),
                                 m_templateBytes);
    new QListWidgetItem(iconOf(header.icon), QString(), m_iconList);
    appendStockIcons(m_iconList, imagesFolder(), mask, true);
    m_iconList->setCurrentRow(0);
}

void CNewFileDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style) {
        m_settings->style->drawMainDlg(painter, this, 1, false);
        m_settings->style->setTextStyle(painter, 3);
    }
    // Each caption sits just above its field on the page, which is offset by 15: the first spans
    // 15 to 35 and the name field starts at 15 + 20 = 35, the second ends at 85 where the title
    // field starts. Moving a field in the constructor means moving its caption here.
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    painter.drawText(QRect(16, 15, width(), 20), flags, CTranslate::t("Choose database location"));
    painter.drawText(QRect(16, 65, width(), 20), flags, CTranslate::t("Enter Collection Name"));
    if (m_mode != 2)
        painter.drawText(QRect(16, 155, width(), 20), flags, CTranslate::t("Choose Icon"));
}

void CNewFileDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
