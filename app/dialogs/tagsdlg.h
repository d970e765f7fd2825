#ifndef TAGSDLG_H
#define TAGSDLG_H

#include <QWidget>

class CAppSettings;
class CDataFile;
class QPaintEvent;
class QPushButton;
class QResizeEvent;
class QTreeWidget;

// Content of the "Show items with Tags" window: one tristate node per
// Category, Fixed Category or Tags field, under it the values some item
// holds with their counts. "Done" writes the check marks into the
// collection's tag filter; closing the window otherwise changes nothing.
class CTagsDlg : public QWidget
{
    Q_OBJECT
public:
    CTagsDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);

    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    // Field nodes hold the field index, value entries the stored text
    // (the untranslated "Uncategorized" for items without a value).
    QTreeWidget *tagTree;
    QPushButton *m_clearButton;
    QPushButton *m_doneButton;

    void updateList();
    // A field is filtered only when its node is partly checked; the
    // collection's switch is on when any field is.
    void applyTagsToDB();

public slots:
    void OnAll();
    void OnNone();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void initStyle();
};

#endif // TAGSDLG_H
