#ifndef CHIPCONTAINER_H
#define CHIPCONTAINER_H

#include <QScrollArea>

class CChipContainerWidget;
class QResizeEvent;

// The scroll area around one chip list: dark background, no horizontal
// scroll bar, the vertical one always shown. It takes over the list (created
// without a parent by the family's scroll area) and relays its signals:
// signalDroped() as signalDroped(), signalRel() as signalPress().
class CChipContainer : public QScrollArea
{
    Q_OBJECT
public:
    CChipContainer(CChipContainerWidget *area, QWidget *parent);

    CChipContainerWidget *chipArea() const { return m_chipArea; }

signals:
    void signalDroped();
    void signalPress();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    CChipContainerWidget *m_chipArea;
};

#endif // CHIPCONTAINER_H
