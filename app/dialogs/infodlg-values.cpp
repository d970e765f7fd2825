// The layout of a box that names values: a head, then rows of a bold name
// and its values, broken into lines between values only.
#include "dialogs/infodlg.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "dialogs/dialogwindow.h"

namespace {

QLabel *newLabel(QWidget *parent, const QString &text, const QString &sheet, bool wrap)
{
    QLabel *label = new QLabel(parent);
    // Names and values come from files: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(wrap);
    label->setStyleSheet(sheet);
    label->setText(text);
    // The sheet's font, for measuring.
    label->ensurePolished();
    label->show();
    return label;
}

// lead and values in lines no wider than width, broken only between them;
// a value wider than the whole width is cut at its end, on a line of its
// own.
QString valueLines(const QString &lead, const QStringList &values, int width, const QFontMetrics &metrics)
{
    QStringList pieces;
    if (!lead.isEmpty())
        pieces.append(lead);
    for (int i = 0; i < values.size(); ++i)
        pieces.append(i + 1 < values.size() ? values.at(i) + QLatin1Char(',') : values.at(i));
    QStringList lines;
    QString line;
    for (const QString &piece : qAsConst(pieces)) {
        const QString longer = line.isEmpty() ? piece : line + QLatin1Char(' ') + piece;
        if (metrics.horizontalAdvance(longer) <= width) {
            line = longer;
            continue;
        }
        if (!line.isEmpty())
            lines.append(line);
        line = metrics.horizontalAdvance(piece) <= width ? piece : metrics.elidedText(piece, Qt::ElideRight, width);
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void CInfoDlg::setNamedValues(const QString &head, const QList<sNamedValues> &rows)
{
    const double s = m_scale;
    QRect area(0, 0, 1600, 1000);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    const int margin = m_label->x();
    const int gap = int(12 * s);
    const int rowGap = int(3 * s);
    const int maxWidth = qMax(int(m_width * s), int(area.width() * 0.9));
    // Long lists break into lines at about this width, short ones stay on one.
    const int comfortable = qMin(maxWidth, int(640 * s));
    const QString sheet = fontSizeSheet(s);

    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setWordWrap(true);
    m_label->setText(head);

    // What the rows hold, measured with the fonts that draw them.
    QList<QLabel *> names;
    QList<QLabel *> values;
    int nameWidth = 0;
    int widestPiece = 0;
    int widestRow = 0;
    for (const sNamedValues &row : rows) {
        const bool spans = row.values.isEmpty() && row.lead.isEmpty();
        QLabel *name = nullptr;
        if (!row.name.isEmpty())
            name = newLabel(this, row.name, spans ? sheet : sheet + QStringLiteral("font-weight: bold;"), spans);
        QLabel *list = spans ? nullptr : newLabel(this, QString(), sheet, false);
        names.append(name);
        values.append(list);
        if (spans)
            continue;
        if (name)
            nameWidth = qMax(nameWidth, QFontMetrics(name->font()).horizontalAdvance(row.name));
        const QFontMetrics metrics(list->font());
        QString whole = row.lead;
        for (const QString &value : row.values) {
            widestPiece = qMax(widestPiece, metrics.horizontalAdvance(value + QLatin1Char(',')));
            whole += (whole.isEmpty() ? QString() : QStringLiteral(", ")) + value;
        }
        widestPiece = qMax(widestPiece, metrics.horizontalAdvance(row.lead));
        widestRow = qMax(widestRow, metrics.horizontalAdvance(whole));
    }
    nameWidth = qMin(nameWidth + 2, int(maxWidth * 0.4));
    // Values without a name stand in the values' column all the same.
    const int indent = nameWidth > 0 ? nameWidth + gap : gap;
    int boxWidth = qBound(width(), 2 * margin + indent + widestRow + 4, qMax(width(), comfortable));
    boxWidth = qBound(boxWidth, 2 * margin + indent + widestPiece + 4, maxWidth);
    const int inner = boxWidth - 2 * margin;
    const int valuesWidth = inner - indent;

    int y = m_label->y();
    m_label->setGeometry(margin, y, inner, m_label->heightForWidth(inner));
    y += m_label->height() + gap;
    for (int i = 0; i < rows.size(); ++i) {
        const sNamedValues &row = rows.at(i);
        QLabel *name = names.at(i);
        QLabel *list = values.at(i);
        if (!list) {
            // A line of its own after values begins a group of its own.
            if (i > 0 && values.at(i - 1))
                y += 2 * rowGap;
            name->setGeometry(margin, y, inner, name->heightForWidth(inner));
            y += name->height() + rowGap;
            continue;
        }
        int height = 0;
        if (name) {
            name->setText(QFontMetrics(name->font()).elidedText(row.name, Qt::ElideRight, nameWidth));
            name->setGeometry(margin, y, nameWidth, name->sizeHint().height());
            height = name->height();
        }
        list->setText(valueLines(row.lead, row.values, valuesWidth, QFontMetrics(list->font())));
        list->setGeometry(margin + indent, y, valuesWidth, list->sizeHint().height());
        height = qMax(height, list->height());
        y += height + rowGap;
    }

    const int buttonHeight = m_okButton->height();
    const int boxHeight = qBound(int(100 * s), y + gap + buttonHeight + int(10 * s),
                                 qMax(height(), int(area.height() * 0.9)));
    const int buttonsY = boxHeight - buttonHeight - int(10 * s);
    m_okButton->move((boxWidth - m_okButton->width()) / 2, buttonsY);
    m_cancelButton->move(m_cancelButton->x(), buttonsY);
    resize(boxWidth, boxHeight);
    if (QWidget *window = parentWidget())
        fixDialogWindow(window, window->windowTitle(), width(), height());
    centreWindow();
}
