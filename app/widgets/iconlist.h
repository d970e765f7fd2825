#ifndef ICONLIST_H
#define ICONLIST_H

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class CAppSettings;
class CDataFile;
class CILContainer;
class CILItem;
class CREPage;
class CTranslate;
class QPaintEvent;
class QResizeEvent;

// A vertical list of picture tiles with a drag and drop of its own: the
// owner's timer calls processItems about every 30 ms, which reads the cursor
// and the buttons and moves the state on. A click selects a tile, a drag
// inside the list moves it, a drag out of the list puts it back and reports
// the drop point.
class CIconList : public QWidget
{
    Q_OBJECT
public:
    // What the list reads of the pointer on every step.
    struct SPointer
    {
        QPoint globalPos;
        Qt::MouseButtons buttons;
    };
    typedef std::function<SPointer()> PointerSource;
    // Tests drive the list through their own source; an empty one restores
    // the real cursor and buttons.
    static void setPointerSource(const PointerSource &source);
    static SPointer pointer();

    CIconList(CDataFile *file, CAppSettings *settings, QWidget *parent);

    // A new tile at the end of the first container; the caller sets its
    // user pointer and corner text.
    CILItem *addItem(QString text, int value, CREPage *page);
    void clear();
    void clearSel();
    void setCurrentItemByPData(void *data, bool select);
    CILItem *getSelectedItem();
    // Every tile in container and list order (no gaps).
    QList<CILItem *> items() const;
    // One polling step; top is where the dragged tile floats.
    void processItems(QWidget *top);

    QList<CILContainer *> m_containers;
    CILItem *m_currentItem;     // pressed last; null when none
    CILItem *m_floating;        // the tile following the cursor while dragging
    QPoint m_pressPos;          // global
    bool m_dragging;
    bool m_pressed;
    CILContainer *m_sourceContainer;
    int m_sourceIndex;
    QImage m_itemPicture;
    QImage m_listPicture;
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    CDataFile *m_file;          // not owned

signals:
    void itemSelected(CILItem *item);
    void itemDropped(CILItem *item, QPoint globalPos);
    void signalItemDrop();

public slots:
    void OnStartDD(void *item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startDrag(QWidget *top);
    void followCursor(QWidget *top, const QPoint &globalPos);
    void drop(const QPoint &globalPos);
    void layoutAll(const QPoint &gapPoint);
};

#endif // ICONLIST_H
