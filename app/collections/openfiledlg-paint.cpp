// Drawing of the open-collection chooser: white grid area under a dark
// header bar, the details strip below the grid, the grey right panel with its
// separators, the corner picture, and the details of the current entry.
#include "collections/openfiledlg.h"

#include <QIcon>
#include <QLinearGradient>
#include <QListWidgetItem>
#include <QPainter>

#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "widgets/elistwidget.h"
#include "settings/translate.h"

namespace {
const QColor kHeaderTop(79, 81, 92);
const QColor kHeaderBottom(32, 33, 45);
const QColor kStripTop(31, 32, 44);
const QColor kPanel(70, 72, 83);
const QColor kDarkLine(33, 34, 41);
const QColor kLightLine(98, 101, 116);
const QColor kStripLine(126, 129, 142);

// A pair of lines across the right panel from x right to x left: dark at y,
// light one pixel below.
void drawSeparator(QPainter &painter, int right, int left, int y)
{
    painter.setPen(kDarkLine);
    painter.drawLine(right, y, left, y);
    painter.setPen(kLightLine);
    painter.drawLine(right, y + 1, left, y + 1);
}
}

void COpenFileDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The texts use the painter's first font, not the ones the style sets.
    QFont font = painter.font();
    if (m_pSettings && m_pSettings->style) {
        m_pSettings->style->drawMainDlg(painter, this, 1, true);
        m_pSettings->style->setTitleStyle(painter, 3);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Laid out at scale 1: every length at the chooser's scale.
    const int w = width();
    const int h = height();
    const int panel = scaled(150);
    const int strip = scaled(95);
    painter.fillRect(QRect(0, 0, w, h), Qt::white);

    const int header = scaled(32);
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, header));
    gradient.setColorAt(0, kHeaderTop);
    gradient.setColorAt(1, kHeaderBottom);
    painter.fillRect(QRect(0, 0, w - panel, header), gradient);

    gradient.setStart(QPointF(0, h - scaled(100)));
    gradient.setFinalStop(QPointF(0, h));
    gradient.setStops({{0.0, kStripTop}, {1.0, kHeaderTop}});
    painter.fillRect(QRect(0, h - strip, w - panel, h), gradient);

    painter.fillRect(QRect(w - panel, 0, panel, h), kPanel);

    if (!m_background.isNull())
        painter.drawImage(QPoint(w - panel - m_background.width(), h - strip - m_background.height()),
                          m_background);

    painter.setPen(kDarkLine);
    painter.drawLine(w - panel, 0, w - panel, h);
    painter.setPen(kLightLine);
    painter.drawLine(w - panel + 1, 0, w - panel + 1, h);
    painter.setPen(kStripLine);
    painter.drawLine(0, h - strip, w - panel - 1, h - strip);

    // The separators go with the right panel's buttons when it scrolls.
    const int offset = rightPanelOffset();
    drawSeparator(painter, w - scaled(10), w - scaled(140), scaled(228) + offset);
    drawSeparator(painter, w - scaled(10), w - scaled(140), scaled(359) + offset);

    if (m_dbFiles.isEmpty())
        return;

    const int row = m_pList->currentRow();
    QListWidgetItem *current = m_pList->currentItem();
    const int top = h - scaled(79);
    if (current && row >= 0 && stripTextLeft() == scaled(95)) {
        const int side = scaled(64);
        const QPixmap icon = current->icon().pixmap(side, side, QIcon::Normal);
        if (!icon.isNull())
            painter.drawPixmap(scaled(15), top, icon);
    }
    painter.setPen(Qt::white);
    if (current && row >= 0 && row < m_dbFiles.size()) {
        const CDataFile::sDBFile &entry = m_dbFiles.at(row);
        font.setPixelSize(scaled(14));
        painter.setFont(font);
        const QRect title = titleRect();
        const QString lines = cutToLength(entry.title, title.width(), font) + QLatin1Char('\n')
                              + CTranslate::t(QStringLiteral("Items")) + QStringLiteral(": ")
                              + QString::number(entry.itemCount) + QLatin1Char('\n') + m_details;
        painter.drawText(title, Qt::AlignLeft, lines);
    }

    if (m_pSettings && m_pSettings->hideDatabasePath)
        return;
    painter.setFont(pathLineFont());
    // Shortened in its folders: the file name, and the folder that tells
    // collections of one name apart, stay whole.
    const QRect line = pathLineRect();
    painter.drawText(QRect(line.x(), line.y(), line.width(), scaled(74)), Qt::AlignLeft, pathLine(row));
}
