#ifndef CATEGORYMANAGER_H
#define CATEGORYMANAGER_H

#include <QList>
#include <QString>
#include <QWidget>

#include "collection/datafile.h"

class CAppSettings;
class CEListWidget;
class CTranslate;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// Editor of Tags fields: the field's value list as check boxes (the checked
// ones are the item's tags, stored as positions in the value list), with
// Select All, Select None and Manager buttons below. Manager opens the
// category manager on this field; afterwards the editor shows the value list
// again with check marks that still point at the same values.
//
// The marking lives on the editor (not copied to the list). Every action
// first marks the field (edited, or untouched with Ctrl held, which then
// stops the action).
class CCategoryManager : public QWidget
{
    Q_OBJECT
public:
    // ctrlFlag null: no edit marking; field: position of the Tags field
    // (-1 for the template designer's picture).
    CCategoryManager(bool *ctrlFlag, CDataFile *file, CAppSettings *settings, int field,
                     QWidget *parent, double scale);

    // The item whose Tags value is shown; set by the form before filling.
    CDataFile::slinedata *m_item;
    double m_scale;
    QPushButton *m_addButton;
    QPushButton *m_managerButton;
    QPushButton *m_selAllButton;
    QPushButton *m_selNoneButton;
    CEListWidget *m_list;
    // Positions of the checked entries as of the last setCategories or
    // updateCatList.
    QList<int> m_checked;
    int m_field;
    CDataFile *m_file;
    CAppSettings *m_settings;
    CTranslate *m_translate;
    // The entry form's Ctrl flag, or m_ownCtrlFlag when none was given.
    bool *m_ctrlFlag;
    bool m_ownCtrlFlag;

    // Fills the list with values, checking the rows named in checked (others
    // are ignored).
    void setCategories(const QList<QString> &values, const QList<int> &checked);
    // m_checked from the check boxes, in row order.
    void updateCatList();
    void clearAll();

public slots:
    void OnSelAll();
    void OnSelNone();
    void OnAddCat();
    void OnDeleteCat();
    void slotEditedEvent();
    void ready();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setAllChecked(bool checked);
};

#endif // CATEGORYMANAGER_H
