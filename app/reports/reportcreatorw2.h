#ifndef REPORTCREATORW2_H
#define REPORTCREATORW2_H

#include <QWidget>

// Pane 2 of the report designer (the tool row, the page editor, Save and Close): tells the designer when it was
// resized, and the designer places the pane's children.
class CReportCreatorW2 : public QWidget
{
    Q_OBJECT
public:
    explicit CReportCreatorW2(QWidget *parent = nullptr) : QWidget(parent) {}

signals:
    void updateWidgetGeometry();

protected:
    void resizeEvent(QResizeEvent *) override { emit updateWidgetGeometry(); }
};

#endif // REPORTCREATORW2_H
