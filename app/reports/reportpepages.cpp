/*
 * Stacks two icon lists, each above its own row of three small buttons, and drives both from one
 * timer. The constructor makes the child widgets and starts the timer, a resize places them by
 * halves of the height, and each tick hands both lists the widget that dragged tiles float over.
 */
#include "reports/reportpepages.h"

#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTimerEvent>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/translate.h"
#include "widgets/iconlist.h"

namespace {
const int kPollMs = 30;
const QChar kGear(0x2699);
} // namespace

CReportPEPages::CReportPEPages(CDataFile *file, CAppSettings *settings, QWidget *parent)
    : QWidget(parent),
      m_file(file),
      m_settings(settings),
      m_translate(settings ? settings->translate : nullptr),
      m_top(nullptr)
{
    m_pagesList = new CIconList(file, settings, this);
    m_blocksList = new CIconList(file, settings, this);
    m_addBlock = newButton(QStringLiteral("+"), CTranslate::t("Add Block"));
    m_delBlock = newButton(QStringLiteral("x"), CTranslate::t("Delete Block"));
    m_blockProps = newButton(QString(kGear), CTranslate::t("Block Properties"));
    m_addPage = newButton(QStringLiteral("+"), CTranslate::t("Add Pages"));
    m_delPage = newButton(QStringLiteral("x"), CTranslate::t("Delete Pages"));
    m_pageProps = newButton(QString(kGear), CTranslate::t("Pages Properties"));
    m_timerId = startTimer(kPollMs);
}

QString CReportPEPages::sequenceText(int sequence)
{
    return sequence == 0 ? QString(QChar(0x221E)) : QString::number(sequence);
}

CReportPEPages::~CReportPEPages()
{
    killTimer(m_timerId);
}

QPushButton *CReportPEPages::newButton(const QString &text, const QString &tip)
{
    QPushButton *button = new QPushButton(text, this);
    button->setToolTip(tip);
    button->resize(20, 20);
    button->setFocusPolicy(Qt::NoFocus);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    if (m_settings && m_settings->style)
        m_settings->style->setWidgetStyle(button, 1, 1);
    return button;
}

void CReportPEPages::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // Until m_top is set, the window holding the panel stands in for it.
    QWidget *top = m_top ? m_top : window();
    m_pagesList->processItems(top);
    m_blocksList->processItems(top);
}

void CReportPEPages::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int a = height() / 2;
    // At height 400, a is 200: the list ends at 165, its 20-pixel buttons span 170 to 190, and the
    // lower half starts at 200. Below height 70, a - 35 is negative, hence the clamp.
    m_pagesList->setGeometry(0, 0, w, qMax(0, a - 35));
    m_addPage->move(0, a - 30);
    m_delPage->move(25, a - 30);
    m_pageProps->move(50, a - 30);
    m_blocksList->setGeometry(0, a, w, qMax(0, a - 35));
    m_addBlock->move(0, 2 * a - 30);
    m_delBlock->move(25, 2 * a - 30);
    m_blockProps->move(50, 2 * a - 30);
}

void CReportPEPages::paintEvent(QPaintEvent *)
{
    // A QWidget subclass shows no style sheet background unless its paintEvent draws it through
    // the style.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
