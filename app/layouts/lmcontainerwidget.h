#ifndef LMCONTAINERWIDGET_H
#define LMCONTAINERWIDGET_H

#include <QList>

#include "widgets/chipcontainerwidget.h"

class CLMItem;

// A zone list of the layout manager: rows of 24 pixels, chips of 150 x 22;
// it keeps every chip dropped on it and reports the end of each drag that
// started in it with signalDroped().
class CLMContainerWidget : public CChipContainerWidget
{
    Q_OBJECT
public:
    CLMContainerWidget(CAppSettings *settings, QWidget *parent);

    // The chips in display order (the gap left out).
    QList<CLMItem *> lmItems() const;

protected:
    CChipItem *createItem() override;
};

#endif // LMCONTAINERWIDGET_H
