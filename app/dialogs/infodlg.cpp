/*
 * Builds the content widget that the message and input boxes share, and turns clicks on its
 * buttons into a result code. The constructor makes the message label and two buttons and lays
 * them out for a box 230 units high; the code that opens a box then sets the text, may grow the
 * box with fitToText, and moves, hides or adds controls. The parent given to the constructor is
 * the box's own window, and that window's parent is the opener. An answering click stores m_result
 * and then closes the window, so the result is in place before the box goes away.
 */
#include "dialogs/infodlg.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QUrl>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/appwindow.h"
#include "settings/serviceaddresses.h"
#include "dialogs/dialogwindow.h"
#include "dialogs/desktophandoff.h"
#include "platform/diskutils.h"
#include "dialogs/infodlgwin.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
// One address for all boxes, empty until setChangeLogAddress is called; OnWhatNes reads it at the
// time of the click.
QString g_changeLogAddress;

// Set on the box's window: a sheet cascades from the opener into the box, and
// a box opened from one of the main window's panes would take the panes'
// white text onto its light grey panel. The window's rule lies nearer to the
// box's widgets than any opener's, and the box's own sheets still win.
const char kBoxTextSheet[] = "QWidget { color: #000000; }";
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
    // The answer Return gives.
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(CTranslate::t("Cancel"), this);
    m_cancelButton->resize(int(80 * s), int(20 * s));
    connect(m_cancelButton, &QPushButton::clicked, this, &CInfoDlg::OnCancel);

    // Texts come from files and the web: never interpret them as markup.
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);

    // Needs the label and both buttons to exist, as it sets a style on each of them.
    initStyle();

    const int W = int(m_width * s);
    const int H = int(230 * s);
    // At scale 1 and width 400 the label covers y 20 to 170 and the buttons sit at y 200: Cancel
    // at x 110 to 190, Ok at 210 to 290, so the pair is centred on 200. The label's offsets of 16
    // and 20 are pixels and do not scale.
    m_label->setGeometry(16, 20, W - 32, H - 80);
    m_okButton->move(int(W / 2 + 10 * s), int(H - 30 * s));
    m_cancelButton->move(int(W / 2 - 90 * s), int(H - 30 * s));
}

QString CInfoDlg::fontSizeText(double scale)
{
    return CAppStyle::scaledNumber(12, scale);
}

QString CInfoDlg::fontSizeSheet(double scale)
{
    return CAppStyle::fontSizeRule(scale);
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
        // The box's sheets at its scale: the buttons' labels grow with its text.
        m_settings->style->setWidgetStyle(this, 2, 0, m_scale);
        m_settings->style->setWidgetStyle(m_okButton, 2, 23, m_scale);
        m_settings->style->setWidgetStyle(m_cancelButton, 2, 24, m_scale);
    }
    m_label->setStyleSheet(fontSizeSheet(m_scale));

    QWidget *window = parentWidget();
    if (window)
        window->setStyleSheet(QString::fromLatin1(kBoxTextSheet));
    const int W = int(m_width * m_scale);
    const int H = int(230 * m_scale);
    resize(W, H);
    // Without a parent there is no window to title, size or centre; the widget only gets its own
    // size.
    if (!window)
        return;
    fixDialogWindow(window, CTranslate::t("Information"), W, H);
    centreWindow();
}

void CInfoDlg::centreWindow()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // The opener may be a widget deep inside a window: its own position says
    // nothing about where that window is.
    QWidget *opener = window->parentWidget();
    QRect over;
    if (opener)
        over = opener->window()->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    else
        return;
    // An opener at x 100 and 800 wide puts a 400 wide box at 100 + (800 - 400) / 2 = 300. A box
    // larger than its opener could come out negative, so both coordinates stop at 0.
    const int x = qMax(0, over.x() + (over.width() - window->width()) / 2);
    const int y = qMax(0, over.y() + (over.height() - window->height()) / 2);
    window->move(x, y);
    ASCheckScreenBoundary(window);
}

// Only ever grows the box, and leaves width, height and positions alone if the text already fits.
// Set the text before calling it, and read the positions of controls afterwards, since they may
// have moved.
void CInfoDlg::fitToText()
{
    m_label->setWordWrap(true);
    QRect area(0, 0, 1600, 1000);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int margin = m_label->x() * 2;

    // Words do not break: the box widens to the longest one.
    const QFontMetrics metrics(m_label->font());
    int longest = 0;
    const QStringList words = m_label->text().split(QRegularExpression(QStringLiteral("\\s+")),
                                                    Qt::SkipEmptyParts);
    for (const QString &word : words)
        longest = qMax(longest, metrics.horizontalAdvance(word) + 8);
    const int maxWidth = qMax(width(), int(area.width() * 0.9));
    // The upper limit is never below the present width, which keeps the bounds in order even on a
    // very small screen. In a 400 wide box, a longest word measuring 500 with its 8 pixels of
    // slack needs 500 + 32 = 532, so dx is 132 and the controls move right by 66.
    const int newWidth = qBound(width(), longest + margin, maxWidth);
    const int dx = newWidth - width();

    const int labelWidth = m_label->width() + dx;
    // Measured at the widened width, since a wider label wraps into fewer lines.
    const int needed = m_label->heightForWidth(labelWidth) + 4;
    const int maxHeight = qMax(height(), int(area.height() * 0.9));
    const int dy = qBound(0, needed - m_label->height(), maxHeight - height());
    if (dx == 0 && dy == 0)
        return;

    // Everything below the message moves down; everything moves right by
    // half the widening, so that centred rows stay centred.
    const int labelBottom = m_label->y() + m_label->height();
    for (QObject *child : children()) {
        QWidget *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget == m_label)
            continue;
        // Compared with the label's old bottom edge, so the label itself is resized only after
        // this loop. Controls beside or above the message keep their height and just follow the
        // widening.
        const int down = widget->y() >= labelBottom - 1 ? dy : 0;
        widget->move(widget->x() + dx / 2, widget->y() + down);
    }
    m_label->resize(labelWidth, m_label->height() + dy);
    resize(width() + dx, height() + dy);
    if (QWidget *window = parentWidget())
        fixDialogWindow(window, window->windowTitle(), width(), height());
    centreWindow();
}

void CInfoDlg::closeWindow()
{
    if (QWidget *window = parentWidget())
        window->close();
}

void CInfoDlg::OnOk()
{
    // A refusal leaves m_result as it was and the window open. Only this slot asks the check; the
    // other answers close the box without it.
    if (m_acceptCheck && !m_acceptCheck())
        return;
    m_result = 0;
    closeWindow();
}

void CInfoDlg::OnCancel()
{
    // Written even though -1 is also the starting value: some boxes preset another value to tell a
    // closed window from this answer.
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

// Gives no answer: m_result stays untouched and the box stays open, so the user can read the page
// and then choose.
void CInfoDlg::OnWhatNes()
{
    const QString address = changeLogAddress();
    if (address.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Information"),
                                        CServiceAddresses::notConfiguredText(CTranslate::t("The change-log page")),
                                        m_settings, parentWidget());
        return;
    }
    CDesktopHandOff::open(QUrl(address), QString(), m_settings, parentWidget());
}

void CInfoDlg::OnBrowseBackUp()
{
    if (!m_folderEdit)
        return;
    QString folder = pkGetExistingDirectory(
        this, CTranslate::t("Backup folder"), m_folderEdit->text(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    folder = duCheckDir(folder);
    // Nothing chosen, or a folder that duCheckDir turned into an empty string, keeps the text
    // already in the field. The test has to come before the slash is added, or an empty string
    // would become "/".
    if (folder.isEmpty())
        return;
    // "D:\Save" becomes "D:/Save/", the same form that CInfoDlgWin::normaliseFolder gives.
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
