#ifndef SLMANAGER_H
#define SLMANAGER_H

#include <QWidget>

#include "widgets/listrowcommands.h"

class CAppSettings;
class CComboBox;
class CEListWidget;
class CStorage;
class CTranslate;
class QListWidgetItem;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// Editor of an ordered list of short strings (the names of an Authors
// field): icon buttons Add, Del, Clear and Move to First at the left, a
// combo box for the name to add at the top and the list below it. At most
// m_maxCount entries; added names are trimmed with inner blanks joined.
//
// The marking lives on the editor; paint copies it to the combo box and the
// list. Every action first marks the field (edited, or untouched with Ctrl
// held, which then stops the action).
class CSLManager : public QWidget
{
    Q_OBJECT
public:
    // ctrlFlag null: no edit marking (template designer's sample).
    // messageParent: parent of the message boxes.
    CSLManager(bool *ctrlFlag, QWidget *parent, int maxCount, CStorage *storage,
               CAppSettings *settings, QWidget *messageParent, double scale);

    double m_scale;
    QWidget *m_messageParent;
    int m_maxCount;
    QPushButton *m_addButton;
    QPushButton *m_delButton;
    QPushButton *m_updateButton;
    QPushButton *m_clearButton;
    QPushButton *m_moveFirstButton;
    CEListWidget *m_list;
    CComboBox *m_combo;
    CStorage *m_storage;        // not used here
    CAppSettings *m_settings;
    CTranslate *m_translate;
    bool *m_ctrlFlag;
    CListRowCommands m_rowCommands; // Del, Move to First, Clear

    void updateStates();
    // The name standing in the box, trimmed and with inner blanks joined
    // (empty when there is none).
    QString typedName() const;
    // Puts the name standing in the box into the list as Add does, then
    // empties the box; a name the list already holds (Add leaves the name in
    // the box) is not added twice. False, after the "Error" box, when the
    // list is full: the name stays in the box.
    bool addTypedName();
    // Empties the list (after the marking step).
    void clearAll();
    // After the form filled the editor: back to untouched while several
    // items are edited.
    void ready();

public slots:
    void OnAdd();
    void OnChange();
    void OnDelete();
    void OnMoveFirst();
    void OnClearAll();
    void slotEditedEvent();
    void OnItemDoubleClicked(QListWidgetItem *item);
    // Enter in the box adds the name standing there.
    void OnReturnInBox();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

#endif // SLMANAGER_H
