#ifndef WCLCONTAINERWIDGET_H
#define WCLCONTAINERWIDGET_H

#include <QList>

#include "widgets/chipcontainerwidget.h"

class CWCLItem;

// A field list of the report wizard: rows of 24 pixels, chips of 150 x 22.
// A keeping list keeps the chips dropped on it; a pool list (keep false)
// takes a drop and discards it, so that a chip dragged from a keeping list
// onto the pool disappears. No drop is reported to the dialog.
class CWCLContainerWidget : public CChipContainerWidget
{
    Q_OBJECT
public:
    CWCLContainerWidget(CAppSettings *settings, bool keep, QWidget *parent);

    // The chips in display order (the gap left out).
    QList<CWCLItem *> wclItems() const;
    // A new chip appended to the list, sized and shown; connected to
    // OnItemSel like the chips that arrive by a drop.
    CWCLItem *appendChip(int fieldIndex, const QString &text, int type);

protected:
    CChipItem *createItem() override;
};

#endif // WCLCONTAINERWIDGET_H
