#ifndef TAGSDLG_H
#define TAGSDLG_H

#include <QVector>
#include <QWidget>

#include <atomic>

#include "dialogs/tagcounts.h"
#include "platform/pooltask.h"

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
// The counts are made on a worker thread while the window shows; until
// they are shown "Clear" and "Done" wait. Nothing may change the
// collection while the window is open (it is modal).
class CTagsDlg : public QWidget
{
    Q_OBJECT
public:
    CTagsDlg(CDataFile *file, CAppSettings *settings, QWidget *parent);
    ~CTagsDlg() override;

    CDataFile *m_file;          // not owned
    CAppSettings *m_settings;   // not owned
    // Field nodes hold the field index, value entries the stored text
    // (the untranslated "Uncategorized" for items without a value).
    QTreeWidget *tagTree;
    QPushButton *m_clearButton;
    QPushButton *m_doneButton;

    // Counts again and shows the tree when the counts are made.
    void updateList();
    // Whether the value nodes with their counts are shown.
    bool countsShown() const;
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
    void stopCounting();
    void showCounts();

    CPoolTask m_counter;
    std::atomic<bool> m_stopCounting{false};
    QVector<CTagCounts::SField> m_counts; // the worker's result
    bool m_countsShown = false;
    int m_countRun = 0;
};

#endif // TAGSDLG_H
