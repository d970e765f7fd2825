#ifndef REPORTCREATORW3_H
#define REPORTCREATORW3_H

#include <QWidget>

// Pane 3 of the report designer (the field tree and the property grid): tells the designer when it was
// resized, and the designer places the pane's children.
class CReportCreatorW3 : public QWidget
{
    Q_OBJECT
public:
    explicit CReportCreatorW3(QWidget *parent = nullptr) : QWidget(parent) {}

signals:
    void updateWidgetGeometry();

protected:
    void resizeEvent(QResizeEvent *) override { emit updateWidgetGeometry(); }
};

#endif // REPORTCREATORW3_H
