#ifndef PROPERTIESWIDGET_H
#define PROPERTIESWIDGET_H

#include <QVector>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CPWItem;
class CTranslate;
class QPaintEvent;
class QResizeEvent;
class QTableWidget;
class QTableWidgetItem;

// A two-column table of property rows. A text is edited in its cell, a
// colour or a font through its dialog, an alignment or a choice in a box;
// after every change dataChanged() tells the owner to read the rows back.
class CPropertiesWidget : public QWidget
{
    Q_OBJECT
public:
    CPropertiesWidget(CDataFile *file, CAppSettings *settings, QWidget *parent);
    ~CPropertiesWidget() override;

    // Empties the table and deletes the rows.
    void clear();
    // Shows rows and takes them over; showing emits nothing.
    void setList(QVector<CPWItem *> rows);

    CDataFile *m_file;          // not owned; handed to the text-style dialog
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    QVector<CPWItem *> m_rows;  // owned
    QTableWidget *m_table;

signals:
    void dataChanged();

public slots:
    void OnItemsActions(CPWItem *item);
    void OnItemsChanged(QTableWidgetItem *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_actionDepth = 0; // > 0 while a row's button or box is being handled
    void chooseColor(CPWItem *row);
    void chooseFont(CPWItem *row);
};

#endif // PROPERTIESWIDGET_H
