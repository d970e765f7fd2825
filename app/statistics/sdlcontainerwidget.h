#ifndef SDLCONTAINERWIDGET_H
#define SDLCONTAINERWIDGET_H

#include <QList>

#include "widgets/chipcontainerwidget.h"

class CSDLItem;

// A chip list of the statistic manager: rows of 48 pixels, chips of
// 150 x 44. A list made without drops (the catalogue) never takes a drag and
// never opens a gap; every other list keeps the chips dropped on it and
// reports each drop with signalRel().
class CSDLContainerWidget : public CChipContainerWidget
{
    Q_OBJECT
public:
    CSDLContainerWidget(CAppSettings *settings, bool acceptsDrops, QWidget *parent);

    // The chips in display order (the gap left out).
    QList<CSDLItem *> sdlItems() const;
    // A new chip of this list (not yet in m_items), sized and shown.
    CSDLItem *newChip();

protected:
    CChipItem *createItem() override;
};

#endif // SDLCONTAINERWIDGET_H
