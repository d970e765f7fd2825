#ifndef REPORTCREATORW1_H
#define REPORTCREATORW1_H

#include <QWidget>

// Pane 1 of the report designer (the pages and blocks panel): tells the designer when it was
// resized, and the designer places the pane's children.
class CReportCreatorW1 : public QWidget
{
    Q_OBJECT
public:
    explicit CReportCreatorW1(QWidget *parent = nullptr) : QWidget(parent) {}

signals:
    void updateWidgetGeometry();

protected:
    void resizeEvent(QResizeEvent *) override { emit updateWidgetGeometry(); }
};

#endif // REPORTCREATORW1_H
