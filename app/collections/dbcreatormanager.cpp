/*
 * Puts three choice buttons in a fixed-size panel and turns each click into a command of the host.
 * The on-line and standard choices close the parent window and then call the host. The template
 * choice reads and checks the chosen file, asks about unsaved changes, fills the host's template
 * store, and then closes and starts the new collection; leaving at an earlier point keeps the
 * window open. Two static helpers need no chooser: one lists the pictures of a collection file by
 * path, the other copies such a list into a folder.
 */
#include "collections/dbcreatormanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QToolButton>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "collection/collectionpaths.h"
#include "collection/datafile.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/settingsdlg.h"
#include "platform/plainname.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
const int kButtonWidth = 180;
const int kButtonHeight = 128;
// The buttons start at x 16, 212 and 408 and the last ends at 588, so the total width of 16 + 3 *
// 196 = 604 leaves 16 at the right as well.
const int kButtonStep = 196; // button width + gap
const int kLeft = 16;
const int kHeight = 180;
} // namespace

CDBCreatorManager::CDBCreatorManager(CDataFile *dataFile, CAppSettings *settings,
                                     CCreationHost *host, QWidget *parent)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_dataFile(dataFile),
      m_host(host)
{
    m_onlineButton = newChoice(CTranslate::t("Browse On-line Templates"), QStringLiteral("new-web.png"));
    connect(m_onlineButton, &QToolButton::clicked, this, &CDBCreatorManager::OnLoadTemplate);
    m_standardButton = newChoice(CTranslate::t("Generate standard Template"),
                                 QStringLiteral("new-gen.png"));
    connect(m_standardButton, &QToolButton::clicked, this, &CDBCreatorManager::OnNewDoc);
    m_existingButton = newChoice(CTranslate::t("Use existing DB as Template"),
                                 QStringLiteral("new-db.png"));
    connect(m_existingButton, &QToolButton::clicked, this,
            &CDBCreatorManager::slotOpenTemplate);

    initStyle();

    int x = kLeft;
    for (QToolButton *button : {m_onlineButton, m_standardButton, m_existingButton}) {
        button->move(x, 35);
        x += kButtonStep;
    }
}

QToolButton *CDBCreatorManager::newChoice(const QString &text, const QString &picture)
{
    QToolButton *button = new QToolButton(this);
    button->setText(text);
    button->resize(kButtonWidth, kButtonHeight);
    // Folder and file name are joined without a separator, so imagesFolder has to end with one.
    const QString folder = m_settings ? m_settings->imagesFolder : QString();
    button->setIcon(QIcon(folder + picture));
    button->setIconSize(QSize(64, 64));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

void CDBCreatorManager::initStyle()
{
    if (m_settings && m_settings->style) {
        CAppStyle *style = m_settings->style;
        style->setWidgetStyle(this, 1, 0);
        style->setWidgetStyle(m_onlineButton, 1, 1);
        style->setWidgetStyle(m_standardButton, 1, 1);
        style->setWidgetStyle(m_existingButton, 1, 1);
    }
    const int width = kLeft + 3 * kButtonStep;
    resize(width, kHeight);
    QWidget *window = parentWidget();
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Create New"), width, kHeight);
    CSettingsDlg::placeWindow(window, width, kHeight);
}

void CDBCreatorManager::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CDBCreatorManager::showError(const QString &text)
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"), text, m_settings, this);
}

void CDBCreatorManager::OnLoadTemplate()
{
    // m_host is read after the window has closed, so closing must not delete the chooser.
    closeWindow();
    if (m_host)
        m_host->OnLoadTemplate();
}

void CDBCreatorManager::OnNewDoc()
{
    closeWindow();
    if (m_host)
        m_host->OnNewDoc(false);
}

void CDBCreatorManager::slotOpenTemplate()
{
    const QString path = pkGetOpenFileName(
        this, CTranslate::t("Add DataBase"), CAppSettings::getDefaultDocFolder(QString()),
        CTranslate::t("Veruz Pellinor Kavest Files") + QStringLiteral("(*.qvd)"));
    // An empty path has size 0. The extension alone, ".qvd", has 4 and is turned away too; "a.qvd"
    // has 5 and passes.
    if (path.size() <= 4)
        return; // cancelled: the chooser stays open

    // Everything is checked before anything changes: the new-collection
    // command rebuilds the open collection.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(CTranslate::t("Can't open file!"));
        return;
    }
    // readAll gives back whatever it got, even after a failure, so error() decides; it is asked
    // before close(), which can reset it.
    const QByteArray data = file.readAll();
    const bool readOk = file.error() == QFileDevice::NoError;
    file.close();
    if (!readOk) {
        showError(CTranslate::t("Can't open file!"));
        return;
    }
    // The header is filled for the check alone. The bytes checked are the ones that later go to
    // the template store; the file is not read a second time.
    CDataFile::sDBFile header;
    if (!CDataFile::loadDBPreview(QString(), header, QString(), &data)) {
        showError(CTranslate::t("The file is not a collection database!"));
        return;
    }

    // Answer 0 saves first and -1 goes on without saving. An empty or unmodified collection is
    // replaced without a question.
    if (m_dataFile && !m_dataFile->isDocEmpty() && m_dataFile->local.modified) {
        const int answer = CInfoDlgWin::showAskSaveChanges(
            CTranslate::t("Warning"), CTranslate::t("Would you like to save changes?"), m_settings,
            this);
        // A box closed without an answer cancels; so does a failed save.
        if (answer != 0 && answer != -1)
            return;
        if (answer == 0 && m_host && !m_host->saveCollection())
            return; // keep the chooser: the unsaved collection must not be replaced
    }

    // The store is filled before OnNewDoc(true), which makes the new collection from it. Pictures
    // are passed as paths, so their files must still be there when they are copied.
    if (m_host)
        m_host->setTemplateStore(data, templatePictures(path));
    closeWindow();
    if (m_host)
        m_host->OnNewDoc(true);
}

QList<sTemplatePicture> CDBCreatorManager::templatePictures(const QString &collectionFile)
{
    QList<sTemplatePicture> pictures;
    const QString folder = CCollectionPaths::pictureFolder(collectionFile);
    // An empty path would make QDir list the program's current folder.
    if (folder.isEmpty())
        return pictures;
    const QDir dir(folder);
    // Name filters ignore case unless QDir::CaseSensitive is given, so "A.JPG" is found too;
    // hidden files stay out because QDir::Hidden is not set.
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("*.jpg")}, QDir::Files | QDir::NoSymLinks,
                          QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        if (!entry.isReadable())
            continue;
        sTemplatePicture picture;
        picture.fileName = entry.fileName();
        picture.sourcePath = entry.filePath();
        pictures.append(picture);
    }
    return pictures;
}

int CDBCreatorManager::copyTemplatePictures(const QList<sTemplatePicture> &pictures,
                                            const QString &folder)
{
    if (folder.isEmpty() || pictures.isEmpty())
        return 0;
    QString target = folder;
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    if (!QFileInfo(target).isDir() && !QDir().mkpath(target))
        return 0;
    int copied = 0;
    for (const sTemplatePicture &picture : pictures) {
        // The name becomes part of a path here: one like "../a.jpg" would lead out of the target
        // folder.
        if (!isPlainFileName(picture.fileName) || QFileInfo(picture.sourcePath).isSymLink())
            continue;
        const QString destination = target + picture.fileName;
        // exists() follows a link and is false for a broken one, so isSymLink() is asked as well.
        // A name listed twice finds its first copy here and counts once.
        const QFileInfo existing(destination);
        if (existing.exists() || existing.isSymLink())
            continue;
        // QFile::copy streams the file; it never overwrites.
        if (QFile::copy(picture.sourcePath, destination))
            ++copied;
    }
    return copied;
}

void CDBCreatorManager::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style) {
        m_settings->style->drawMainDlg(painter, this, 1, false);
        m_settings->style->setTextStyle(painter, 5);
    }
    painter.drawText(QRect(16, 5, 300, 25), Qt::AlignLeft | Qt::AlignVCenter,
                     CTranslate::t("Choose Template for New Database:"));
}

void CDBCreatorManager::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
