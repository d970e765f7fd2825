#include "settings/indicatorstyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>


CIndicatorStyle::CIndicatorStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void CIndicatorStyle::install()
{
    QApplication::setStyle(new CIndicatorStyle);
}

void CIndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const
{
    const bool indicator = element == PE_IndicatorCheckBox
                           || element == PE_IndicatorItemViewItemCheck
                           || element == PE_IndicatorRadioButton;
    if (!indicator || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The option is copied as its own type, so the state and geometry the
    // base style reads stay as they were; only the colours are replaced. The
    // copies live on the stack: the options have no virtual destructor, so
    // one may not be deleted through a pointer to the base type.
    const auto draw = [&](auto copy) {
        copy.palette = QApplication::palette();
        QProxyStyle::drawPrimitive(element, &copy, painter, widget);
    };
    if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
        draw(QStyleOptionButton(*button));
    else if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option))
        draw(QStyleOptionViewItem(*item));
    else
        draw(QStyleOption(*option));
}
