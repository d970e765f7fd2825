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

// A pair of lines across the right panel: dark at y, light one pixel below.
void drawSeparator(QPainter &painter, int w, int y)
{
    painter.setPen(kDarkLine);
    painter.drawLine(w - 10, y, w - 140, y);
    painter.setPen(kLightLine);
    painter.drawLine(w - 10, y + 1, w - 140, y + 1);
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

    const int w = width();
    const int h = height();
    painter.fillRect(QRect(0, 0, w, h), Qt::white);

    QLinearGradient gradient(QPointF(0, 0), QPointF(0, 32));
    gradient.setColorAt(0, kHeaderTop);
    gradient.setColorAt(1, kHeaderBottom);
    painter.fillRect(QRect(0, 0, w - 150, 32), gradient);

    gradient.setStart(QPointF(0, h - 100));
    gradient.setFinalStop(QPointF(0, h));
    gradient.setStops({{0.0, kStripTop}, {1.0, kHeaderTop}});
    painter.fillRect(QRect(0, h - 95, w - 150, h), gradient);

    painter.fillRect(QRect(w - 150, 0, 150, h), kPanel);

    if (!m_background.isNull())
        painter.drawImage(QPoint(w - 150 - m_background.width(), h - 95 - m_background.height()),
                          m_background);

    painter.setPen(kDarkLine);
    painter.drawLine(w - 150, 0, w - 150, h);
    painter.setPen(kLightLine);
    painter.drawLine(w - 149, 0, w - 149, h);
    painter.setPen(kStripLine);
    painter.drawLine(0, h - 95, w - 151, h - 95);

    drawSeparator(painter, w, 228);
    drawSeparator(painter, w, 359);

    if (m_dbFiles.isEmpty())
        return;

    const int row = m_pList->currentRow();
    QListWidgetItem *current = m_pList->currentItem();
    if (current && row >= 0) {
        const QPixmap icon = current->icon().pixmap(64, 64, QIcon::Normal);
        if (!icon.isNull())
            painter.drawPixmap(15, h - 79, icon);
    }
    painter.setPen(Qt::white);
    if (current && row >= 0 && row < m_dbFiles.size()) {
        const CDataFile::sDBFile &entry = m_dbFiles.at(row);
        font.setPixelSize(14);
        painter.setFont(font);
        const QString text = cutToLength(entry.title, w - 420, font) + QLatin1Char('\n')
                             + CTranslate::t(QStringLiteral("Items")) + QStringLiteral(": ")
                             + QString::number(entry.itemCount) + QLatin1Char('\n') + m_details;
        painter.drawText(QRect(95, h - 79, w - 420, 74), Qt::AlignLeft, text);
    }

    if (m_pSettings && m_pSettings->hideDatabasePath)
        return;
    font.setPointSize(10);
    painter.setFont(font);
    // Shortened in its folders: the file name, and the folder that tells
    // collections of one name apart, stay whole.
    painter.drawText(QRect(95, h - 24, w - 410, 74), Qt::AlignLeft, pathLine(row));
}
