/*
 * Edits a position as two free-text lines and builds the web map address for it. The base address
 * is one value shared by the whole program: setMapBaseAddress() stores it and both
 * genLocationURL() forms read it on each call, so a change takes effect at once. Each line marks
 * itself when edited, and its signal reaches slotEditedEvent(), which gives the editor and both
 * lines the same mark.
 */
#include "fieldeditors/locationwidget.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "dialogs/infodlgwin.h"
#include "dialogs/desktophandoff.h"
#include "widgets/lineedit.h"
#include "widgets/massedit.h"
#include "settings/serviceaddresses.h"
#include "settings/translate.h"

namespace {
// The web map's address, a setting (empty until configured) that the main
// window hands over after loading the settings and after the Preferences.
QString g_mapBaseAddress;

CLineEdit *newEdit(QWidget *parent, bool *ctrlFlag)
{
    CLineEdit *edit = new CLineEdit(parent);
    edit->m_ctrlFlag = ctrlFlag;
    edit->m_owner = edit;
    // QLineEdit sends textEdited for the user's typing but not for setText().
    QObject::connect(edit, &QLineEdit::textEdited, edit, &CLineEdit::slotEditText);
    return edit;
}
}

QString CLocationWidget::genLocationURL(double latitude, double longitude)
{
    // Six digits in total, not after the point: 48.858370 becomes 48.8584 and 151.20930 becomes
    // 151.209. The decimal separator is a point in every locale.
    return genLocationURL(QString::number(latitude, 'g', 6), QString::number(longitude, 'g', 6));
}

QString CLocationWidget::genLocationURL(const QString &latitude, const QString &longitude)
{
    if (g_mapBaseAddress.isEmpty())
        return QString();
    // The texts go in unencoded, so 48.8584 and 2.2945 end the address with "q=48.8584,2.2945".
    return g_mapBaseAddress + QStringLiteral("maps?f=q&q=") + latitude + QLatin1Char(',') + longitude;
}

QString CLocationWidget::mapBaseAddress()
{
    return g_mapBaseAddress;
}

void CLocationWidget::setMapBaseAddress(const QString &address)
{
    g_mapBaseAddress = address;
    // genLocationURL() appends its path directly and needs the slash. An empty address must stay
    // empty, as a lone slash would count as configured.
    if (!g_mapBaseAddress.isEmpty() && !g_mapBaseAddress.endsWith(QLatin1Char('/')))
        g_mapBaseAddress += QLatin1Char('/');
}

CLocationWidget::CLocationWidget(bool *ctrlFlag, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_mapButton(nullptr),
      m_latitudeEdit(nullptr),
      m_longitudeEdit(nullptr),
      m_ctrlFlag(nullptr),
      m_ownCtrlFlag(false)
{
    m_ctrlFlag = ctrlFlag ? ctrlFlag : &m_ownCtrlFlag;

    m_mapButton = new QPushButton(QStringLiteral("m"), this);
    m_mapButton->setToolTip(CTranslate::t("Show Map"));
    connect(m_mapButton, &QPushButton::clicked, this, &CLocationWidget::OnViewLocation);

    m_latitudeEdit = newEdit(this, m_ctrlFlag);
    m_longitudeEdit = newEdit(this, m_ctrlFlag);
    // Both lines report to the same slot, so a position is marked as a whole and never by half.
    connect(m_latitudeEdit, &CLineEdit::signalMouseClickEv, this, &CLocationWidget::slotEditedEvent);
    connect(m_longitudeEdit, &CLineEdit::signalMouseClickEv, this, &CLocationWidget::slotEditedEvent);

    if (m_settings && m_settings->style) {
        m_settings->style->setWidgetStyle(m_mapButton, 5, 1);
        m_settings->style->setWidgetStyle(m_latitudeEdit, 5, 10);
        m_settings->style->setWidgetStyle(m_longitudeEdit, 5, 10);
    }
}

void CLocationWidget::setLocation(double latitude, double longitude)
{
    m_latitudeEdit->setNumber(latitude);
    m_longitudeEdit->setNumber(longitude);
}

double CLocationWidget::latitude() const
{
    return m_latitudeEdit->number();
}

double CLocationWidget::longitude() const
{
    return m_longitudeEdit->number();
}

void CLocationWidget::OnViewLocation()
{
    // Checked before building the address, which would be empty and open nothing useful.
    if (mapBaseAddress().isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Message"),
                                        CServiceAddresses::notConfiguredText(CTranslate::t("The web map")),
                                        m_settings, this);
        return;
    }
    // Uses the typed texts rather than latitude() and longitude(), which would turn text that is
    // not a number into 0.
    CDesktopHandOff::open(QUrl(genLocationURL(m_latitudeEdit->text(), m_longitudeEdit->text()), QUrl::TolerantMode),
                          CTranslate::t("Message"), m_settings, this);
}

void CLocationWidget::ready()
{
    const QString value = isSeveralItemEdit(this) ? massEditTrue() : massEditFalse();
    setMassEdit(m_latitudeEdit, value);
    setMassEdit(m_longitudeEdit, value);
}

void CLocationWidget::slotEditedEvent()
{
    if (!isSeveralItemEdit(this))
        return;
    // The flag can be read without a null check because the constructor supplies its own when none
    // is given.
    const QString value = *m_ctrlFlag ? massEditTrue() : massEditEdited();
    // The editor shows its mark through its edits; only they are re-styled.
    setProperty(kMassEditProperty, value);
    setMassEdit(m_latitudeEdit, value);
    setMassEdit(m_longitudeEdit, value);
}

void CLocationWidget::resizeEvent(QResizeEvent *event)
{
    const int w = event->size().width();
    const int h = event->size().height();
    // The 22 pixels are the 16 of the button and two gaps of 3. At width 200 each line gets 89:
    // latitude from 0, longitude from 92, the button from 184. Below 22 the lines shrink to
    // nothing.
    const int half = qMax(0, (w - 22) / 2);
    m_latitudeEdit->setGeometry(0, 0, half, h);
    m_longitudeEdit->setGeometry(half + 3, 0, half, h);
    m_mapButton->setGeometry(w - 16, 0, 16, h);
}
