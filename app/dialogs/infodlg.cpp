#include "dialogs/infodlg.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "dialogs/dialogwindow.h"
#include "platform/diskutils.h"
#include "dialogs/infodlgwin.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
QString g_changeLogAddress;
}

CInfoDlg::CInfoDlg(CAppSettings *settings, QWidget *parent, double scale, int width)
    : QWidget(parent),
      m_okButton(nullptr),
      m_cancelButton(nullptr),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_folderEdit(nullptr),
      m_label(nullptr),
      m_result(-1),
      m_scale(settings ? settings->textScale : 1.0),
      m_width(width)
{
    if (scale != 0)
        m_scale = scale;
    const double s = m_scale;

    m_okButton = new QPushButton(CTranslate::t("Ok"), this);
    m_okButton->resize(int(80 * s), int(20 * s));
    connect(m_okButton, &QPushButton::clicked, this, &CInfoDlg::OnOk);
    m_cancelButton = new QPushButton(CTranslate::t("Cancel"), this);
    m_cancelButton->resize(int(80 * s), int(20 * s));
    connect(m_cancelButton, &QPushButton::clicked, this, &CInfoDlg::OnCancel);

    // Texts come from files and the web: never interpret them as markup.
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);

    initStyle();

    const int W = int(m_width * s);
    const int H = int(230 * s);
    m_label->setGeometry(16, 20, W - 32, H - 80);
    m_okButton->move(int(W / 2 + 10 * s), int(H - 30 * s));
    m_cancelButton->move(int(W / 2 - 90 * s), int(H - 30 * s));
}

QString CInfoDlg::fontSizeText(double scale)
{
    return QString::number(12 * scale, 'g', 6);
}

QString CInfoDlg::fontSizeSheet(double scale)
{
    return QStringLiteral("font-size: ") + fontSizeText(scale) + QStringLiteral("px;");
}

QString CInfoDlg::changeLogAddress()
{
    return g_changeLogAddress;
}

void CInfoDlg::setChangeLogAddress(const QString &address)
{
    g_changeLogAddress = address;
}

void CInfoDlg::initStyle()
{
    if (m_settings && m_settings->style) {
        m_settings->style->setWidgetStyle(this, 2, 0);
        m_settings->style->setWidgetStyle(m_okButton, 2, 23);
        m_settings->style->setWidgetStyle(m_cancelButton, 2, 24);
    }
    m_label->setStyleSheet(fontSizeSheet(m_scale));

    QWidget *window = parentWidget();
    const int W = int(m_width * m_scale);
    const int H = int(230 * m_scale);
    resize(W, H);
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Information"), W, H);

    QWidget *opener = window->parentWidget();
    if (!opener)
        return;
    QWidget *over = opener->parentWidget() ? opener->parentWidget() : opener;
    int x = over->x() + (over->width() - W) / 2;
    int y = over->y() + (over->height() - H) / 2;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    window->move(x, y);
    ASCheckScreenBoundary(window);
}

void CInfoDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CInfoDlg::OnOk()
{
    if (m_acceptCheck && !m_acceptCheck())
        return;
    m_result = 0;
    closeWindow();
}

void CInfoDlg::OnCancel()
{
    m_result = -1;
    closeWindow();
}

void CInfoDlg::OnMidle()
{
    m_result = 1;
    closeWindow();
}

void CInfoDlg::OnDownload()
{
    m_result = 1;
    closeWindow();
}

void CInfoDlg::OnWhatNes()
{
    const QString address = changeLogAddress();
    if (address.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Information"),
                                        CTranslate::t("The change-log page is not configured."),
                                        m_settings, parentWidget());
        return;
    }
    pkOpenUrl(QUrl(address));
}

void CInfoDlg::OnBrowseBackUp()
{
    if (!m_folderEdit)
        return;
    QString folder = pkGetExistingDirectory(
        this, CTranslate::t("Backup folder"), m_folderEdit->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    folder = duCheckDir(folder);
    if (folder.isEmpty())
        return;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    m_folderEdit->setText(folder);
}

void CInfoDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_settings && m_settings->style)
        m_settings->style->drawMainDlg(painter, this, 2, false);
}

void CInfoDlg::resizeEvent(QResizeEvent *event)
{
    ASProcessResizeEvent(this, event);
}
