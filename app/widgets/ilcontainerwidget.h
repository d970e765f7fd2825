#ifndef ILCONTAINERWIDGET_H
#define ILCONTAINERWIDGET_H

#include <QWidget>

// The column inside an icon list's scroll area that holds the tiles.
class CILContainerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CILContainerWidget(QWidget *parent = nullptr) : QWidget(parent) {}
};

#endif // ILCONTAINERWIDGET_H
