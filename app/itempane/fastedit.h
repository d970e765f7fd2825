#ifndef FASTEDIT_H
#define FASTEDIT_H

#include <QLabel>

// The quick-edit holder of the item pane: the label inside the quick-edit
// scroll area that hosts the entry form and shows a picture of it.
class CFastEdit : public QLabel
{
    Q_OBJECT
public:
    explicit CFastEdit(QWidget *parent = nullptr);

protected:
    // Never starts right of the scroll area's left edge: a move to a positive
    // x is taken back to x 0; y is kept.
    void moveEvent(QMoveEvent *event) override;
};

#endif // FASTEDIT_H
