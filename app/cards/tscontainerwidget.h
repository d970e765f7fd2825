#ifndef TSCONTAINERWIDGET_H
#define TSCONTAINERWIDGET_H

#include <QList>

#include "widgets/chipcontainerwidget.h"

class CTSItem;

// A chip list of the quick cards creator: rows of 24 pixels, chips of
// 150 x 22. A keeping list keeps the chips dropped on it; a pool list takes a
// drop and discards it. Every drop is reported with signalRel().
class CTSContainerWidget : public CChipContainerWidget
{
    Q_OBJECT
public:
    CTSContainerWidget(CAppSettings *settings, bool keep, QWidget *parent);

    // The chips in display order (the gap left out).
    QList<CTSItem *> tsItems() const;
    // Appends a chip for a field, sized and shown.
    CTSItem *appendChip(int fieldIndex, const QString &text, int type, bool pool);

protected:
    CChipItem *createItem() override;
};

#endif // TSCONTAINERWIDGET_H
