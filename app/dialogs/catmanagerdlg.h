#ifndef CATMANAGERDLG_H
#define CATMANAGERDLG_H

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class CAppSettings;
class CDataFile;
class CTranslate;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// Content of the "Category Manager" window: edits the value list of a Tags
// field (add, rename, delete, move, sort). Every change goes into the
// collection at once: into the field definition and, where positions shift,
// into the position list of every item, of the default-values item and of
// checkedPositions. There is no cancel and no result; the opener marks the
// collection modified.
class CCatManagerDlg : public QWidget
{
    Q_OBJECT
public:
    CCatManagerDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);

    // A value and the position it had before a move or sort.
    struct conformitySN
    {
        QString name;
        int oldPos = 0;
    };

    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    // One entry per Tags field; user-role data: the field's position.
    QComboBox *fieldCombo;
    // Entries "name(count)", tool tip the bare name, checkable.
    QListWidget *valueList;
    QLineEdit *nameBox;
    QPushButton *m_addButton;
    QPushButton *m_delButton;
    QPushButton *m_upButton;
    QPushButton *m_downButton;
    QPushButton *m_renameButton;
    QPushButton *m_azButton;
    QPushButton *m_zaButton;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    // Positions an opener hands over; kept in step with the value list.
    QList<int> checkedPositions;

    // Longest value name accepted.
    enum { MaxNameLength = 22 };

    void setCurrentCat(int field);
    void setCategories(int field);
    void initStyle();

    // The Tags field the combo names, -1 when there is none.
    int currentField() const;
    // Name rule of Add and Rename: not empty, at most 22 characters, unlike
    // every value name of the current field.
    bool isNameAccepted(const QString &name) const;

    static bool strCompareABC(const conformitySN &a, const conformitySN &b);
    static bool strCompareCBA(const conformitySN &a, const conformitySN &b);

public slots:
    void OnCurrentIndexChanged(int index);
    void slotUpdateButtons();
    void OnAddCat();
    void OnDelCat();
    void OnUpSelCat(bool down = false);
    void OnDownSelCat();
    void OnReplaceSelCat();
    void OnAZSelCat(bool descending = false);
    void OnZASelCat();
    void OnOk();
    void OnCancel();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Asks until an accepted name is confirmed; false when cancelled.
    bool askName(QString &name, bool typed);
    // The bare name of the current entry, or a null text.
    QString currentName() const;
    // Rewrites every position list of field (items, default-values item,
    // checkedPositions): each position p becomes map(p), or is dropped when
    // map gives a negative number.
    void remapPositions(int field, const std::function<int(int)> &map);
    // Applies a new value order given as records (name, old position).
    void applyOrder(int field, const QList<conformitySN> &records);
    QList<conformitySN> records(int field) const;
    void closeWindow();
};

#endif // CATMANAGERDLG_H
