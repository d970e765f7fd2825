// Styling widgets and painting window backgrounds in the current colour style.
#include "settings/appstyle.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QWidget>

namespace {
const char kStyleMod[] = "/*STYLE_MOD*/";

// A font family pasted into a style sheet: it comes from a collection file,
// so it is kept from closing the rule or the string.
QString sheetFontFamily(QString family)
{
    QString clean;
    clean.reserve(family.size());
    for (const QChar c : qAsConst(family)) {
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}')
            || c == QLatin1Char('"') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            continue;
        clean.append(c);
    }
    return QLatin1Char('"') + clean + QLatin1Char('"');
}

QFont fontFromProperty(const QString &text)
{
    QFont font;
    if (!text.isEmpty()) {
        QFont parsed;
        if (parsed.fromString(text))
            font = parsed;
    }
    return font;
}

QColor colorFromProperty(const QString &text)
{
    QColor color;
    if (!text.isEmpty() && QColor::isValidColor(text))
        color.setNamedColor(text);
    return color;
}
}

QString CAppStyle::widgetSheet(WidgetType type)
{
    int slot;
    switch (type) {
    case 3:
        return QString();
    case 0:
    case 10:
        slot = PanelSlot;
        break;
    case 6:
        slot = EmptySlotA;
        break;
    case 7:
        slot = EmptySlotB;
        break;
    case 8:
        slot = EmptySlotC;
        break;
    case 9:
        slot = TransparentSlot;
        break;
    case 15:
    case 16:
    case 17:
        slot = PaneSlot;
        break;
    case 19:
        slot = RoundButtonSlot;
        break;
    case 20:
        slot = TransparentModSlot;
        break;
    case 22:
        slot = FlatButtonSlot;
        break;
    case 23:
        slot = AcceptButtonSlot;
        break;
    case 24:
        slot = CancelButtonSlot;
        break;
    case 25:
        slot = TreeSlot;
        break;
    case 26:
        slot = GoldTextButtonSlot;
        break;
    case 27:
        slot = GreyTextButtonSlot;
        break;
    case 28:
        slot = TabBarSlot;
        break;
    case 29:
        slot = EmptySlotD;
        break;
    case 30:
        slot = TitleLabelSlot;
        break;
    default:
        slot = GeneralSlot;
        break;
    }
    return currentSheet(slot);
}

QString CAppStyle::widgetSheet(WidgetType type, double scale)
{
    const QString sheet = widgetSheet(type);
    if (sheet.isEmpty())
        return sheet;
    // Widgets whose rules name no size (check boxes, spin boxes, painted
    // texts) take the window's ordinary size, not the desktop's; the boxes
    // of check boxes and radio buttons grow with the text beside them.
    QString rules = QStringLiteral("QWidget { ") + fontSizeRule(scale > 0 ? scale : 1) + QStringLiteral(" }\n");
    QString buttons;
    if (scale > 1) {
        const QString side = QString::number(qRound(13 * scale));
        rules += QStringLiteral("QCheckBox::indicator, QRadioButton::indicator { width: ") + side
                 + QStringLiteral("px; height: ") + side + QStringLiteral("px; }\n");
        // So do the arrow buttons of spin, date and time boxes (their arrows
        // are drawn to the button's width). After the sheet: these rules
        // replace its own button heights.
        buttons = QStringLiteral("QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { width: ")
                  + QString::number(qRound(16 * scale)) + QStringLiteral("px; height: ")
                  + QString::number(qRound(13 * scale)) + QStringLiteral("px; }\n");
    }
    return rules + scaleSheet(sheet, scale) + buttons;
}

QString CAppStyle::scaledNumber(double size, double scale)
{
    return QString::number(size * scale, 'g', 6);
}

QString CAppStyle::fontSizeRule(double scale)
{
    return QStringLiteral("font-size: ") + scaledNumber(12, scale) + QStringLiteral("px;");
}

QString CAppStyle::scaleSheet(const QString &sheet, double scale)
{
    if (!(scale > 0))
        scale = 1;
    QString scaled;
    if (scale == 1) {
        scaled = sheet;
    } else {
        // The sizes the sheet names first, then the markers (already sized).
        static const QRegularExpression size(QStringLiteral("font-size:\\s*(\\d+(?:\\.\\d+)?)px"));
        scaled.reserve(sheet.size() + 32);
        int from = 0;
        QRegularExpressionMatchIterator it = size.globalMatch(sheet);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            scaled += sheet.midRef(from, match.capturedStart(1) - from);
            scaled += scaledNumber(match.captured(1).toDouble(), scale);
            from = match.capturedEnd(1);
        }
        scaled += sheet.midRef(from);
    }
    scaled.replace(QStringLiteral("/*FONT_SCALE_12PX*/"), fontSizeRule(scale));
    scaled.replace(QStringLiteral("/*TREE_ITEM_HEIGHT_22PX*/"),
                   QStringLiteral("height: ") + scaledNumber(22, scale) + QStringLiteral("px;"));
    return scaled;
}

void CAppStyle::setWidgetStyle(QWidget *widget, DialogsID, WidgetType type)
{
    applyWidgetStyle(widget, type, widgetSheet(type));
}

void CAppStyle::setWidgetStyle(QWidget *widget, DialogsID, WidgetType type, double scale)
{
    applyWidgetStyle(widget, type, widgetSheet(type, scale));
}

void CAppStyle::applyWidgetStyle(QWidget *widget, WidgetType type, const QString &sheet)
{
    if (!widget)
        return;
    if (type != 0)
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    if (type == 3)
        return;
    // A styled combo box draws its pop-up rows as menu entries, and those
    // come out black on black under the colour styles' sheets; the item
    // delegate draws them with the sheet's selection colours instead.
    // That holds for the combo boxes inside a styled window too. The pop-up
    // list (which the delegate needs) is made before the sheet is set: made
    // under a sheet that is not yet polished, it leaves the sheets of the
    // window around it parsed in the toolkit's caches for the rest of the
    // program, and every entry form built anew added to them.
    QList<QComboBox *> combos = widget->findChildren<QComboBox *>();
    if (QComboBox *combo = qobject_cast<QComboBox *>(widget))
        combos.append(combo);
    for (QComboBox *combo : qAsConst(combos)) {
        if (!qobject_cast<QStyledItemDelegate *>(combo->itemDelegate()))
            combo->setItemDelegate(new QStyledItemDelegate(combo));
    }
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

void CAppStyle::setTitleStyle(QPainter &painter, DialogsID)
{
    painter.setFont(QFont(QStringLiteral("Arial"), 14, 50));
    painter.setPen(QPen(QColor(40, 40, 40), 1));
}

void CAppStyle::setTextStyle(QPainter &painter, DialogsID id)
{
    setTextStyle(painter, id, 1);
}

void CAppStyle::setTextStyle(QPainter &painter, DialogsID, double scale)
{
    QFont font(QStringLiteral("Arial"), 12, 50);
    font.setPixelSize(qMax(1, qRound(15 * (scale > 0 ? scale : 1))));
    painter.setFont(font);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
}

QColor CAppStyle::updateColor(QColor color)
{
    if (currentStyle < 0 || currentStyle >= styles.size())
        return color;
    const sStyleInfo &info = styles.at(currentStyle);
    if (info.keepColors)
        return color;
    const int hue = info.baseColor.hslHue();
    const int saturation = info.baseColor.hsvSaturation();
    const int grey = (color.red() + color.green() + color.blue()) / 3;
    const QColor result = info.darkenPercent != 0
                              ? QColor::fromHsv(hue, saturation, grey * info.darkenPercent / 100, 255)
                              : QColor::fromHsl(hue, saturation, grey, 255);
    // Plain 8-bit RGB, so it compares equal to what is painted.
    return QColor(result.red(), result.green(), result.blue(), 255);
}

QString CAppStyle::updateColor(QString sheet)
{
    if (currentStyle < 0 || currentStyle >= styles.size())
        return sheet;
    const sStyleInfo &info = styles.at(currentStyle);
    if (info.keepColors)
        return sheet;
    return genStyle(sheet, info.baseColor, info.darkenPercent);
}

void CAppStyle::drawMainDlg(QPainter &painter, QWidget *widget, DialogsID id, bool grip)
{
    if (!widget)
        return;
    const int w = widget->width();
    const int h = widget->height();
    if (id == 0) {
        painter.fillRect(QRect(0, 0, w, h), updateColor(QColor(128, 128, 128)));
        painter.setPen(updateColor(QColor(242, 242, 242)));
        painter.setRenderHint(QPainter::Antialiasing, true);
        grip = true;
    } else {
        // Lets a plain widget subclass show the background of its sheet.
        QStyleOption option;
        option.initFrom(widget);
        widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
        if (!grip)
            return;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(updateColor(QColor(242, 242, 242)));
    }
    if (!grip)
        return;
    // Three dots in the bottom-right corner: outlines, then one filled path.
    painter.drawEllipse(QRect(w - 6, h - 6, 2, 2));
    painter.drawEllipse(QRect(w - 10, h - 6, 2, 2));
    painter.drawEllipse(QRect(w - 6, h - 10, 2, 2));
    QPainterPath dots;
    dots.addEllipse(QRectF(w - 6.5, h - 6.5, 2, 2));
    dots.addEllipse(QRectF(w - 10.5, h - 6.5, 2, 2));
    dots.addEllipse(QRectF(w - 6.5, h - 10.5, 2, 2));
    painter.fillPath(dots, QBrush(updateColor(QColor(104, 104, 104)), Qt::SolidPattern));
}

QString CAppStyle::genStyleToItem(QFont font, QColor color, double scale)
{
    double size;
    if (font.family().isEmpty()) {
        font.setFamily(QStringLiteral("Arial"));
        size = 12 * scale;
    } else {
        // A font sized in pixels has no point size: its pixel size is taken.
        double points = font.pointSizeF();
        if (points <= 0)
            points = font.pixelSize() > 0 ? font.pixelSize() : 12;
        size = points * scale;
    }
    const int pointSize = int(size);
    if (pointSize > 0)
        font.setPointSize(pointSize);

    QString fragment = QStringLiteral("color:")
                       + (color.isValid() ? color.name() : QStringLiteral("#000000"))
                       + QStringLiteral("; font-size:") + QString::number(pointSize)
                       + QStringLiteral("px; font-family:") + sheetFontFamily(font.family())
                       + QLatin1Char(';');
    if (font.weight() > 50)
        fragment += QStringLiteral(" font-weight: bold;");
    if (font.style() != QFont::StyleNormal)
        fragment += QStringLiteral(" font-style: italic;");
    if (font.underline())
        fragment += QStringLiteral(" text-decoration: underline;");
    return fragment;
}

void CAppStyle::genStyleToItem(QWidget *title, QWidget *editor, QMap<QString, QString> properties,
                               double scale)
{
    if (title) {
        const QFont font = fontFromProperty(properties.value(QStringLiteral("Title/Font")));
        const QColor color = colorFromProperty(properties.value(QStringLiteral("Title/Color")));
        title->setStyleSheet(genStyleToItem(font, color, scale));
    }
    if (!editor)
        return;
    const QFont font = fontFromProperty(properties.value(QStringLiteral("Edit/Font")));
    const QColor color = colorFromProperty(properties.value(QStringLiteral("Edit/Color")));
    const QString fragment = genStyleToItem(font, color, scale);
    QString sheet = editor->styleSheet();
    sheet.replace(QLatin1String(kStyleMod), fragment, Qt::CaseSensitive);
    editor->setStyleSheet(sheet);
}

Qt::Alignment CAppStyle::getAlignment(QMap<QString, QString> properties, bool title)
{
    const QString key = (title ? QStringLiteral("Title") : QStringLiteral("Edit")) + QStringLiteral("/Align");
    const QString value = properties.value(key);
    if (value == QLatin1String("left"))
        return Qt::AlignLeft;
    if (value == QLatin1String("right"))
        return Qt::AlignRight;
    if (value == QLatin1String("center"))
        return Qt::AlignHCenter;
    return Qt::Alignment();
}
