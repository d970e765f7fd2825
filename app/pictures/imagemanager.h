#ifndef IMAGEMANAGER_H
#define IMAGEMANAGER_H

#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include "collection/idnameimg.h"
#include "widgets/listrowcommands.h"

class CAppSettings;
class CDataFile;
class CEListWidget;
class CStorage;
class CTranslate;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QImage;
class QKeyEvent;
class QLabel;
class QListWidgetItem;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QPushButton;
class QResizeEvent;

// The picture list editor of Image List and Icon fields and of person photos:
// a grid of thumbnails beside five tool buttons. The editor keeps only
// references {id, name} into the picture store; every new or adjusted picture
// is stored at once under a new id, and no stored picture is ever deleted
// here (the collection's save removes pictures nothing refers to).
//
// Owners fill it with clearAll() and addImage(idNameImg, bool), call
// updateStates(), and read pictureRefs back when they save. Row i of
// listWidget always shows pictureRefs[i] (id under Qt::UserRole, name as
// text) once a list signal has been handled.
class CImageManager : public QWidget
{
    Q_OBJECT
public:
    // ctrlFlag: the entry form's Ctrl flag (null: no edit marking);
    // messageParent: parent of the full-list message and the Clear question.
    CImageManager(bool *ctrlFlag, QWidget *parent, int maxImages, CStorage *storage,
                  CAppSettings *settings, QWidget *messageParent, double scale);
    ~CImageManager() override;

    double scale;
    QWidget *messageParent;
    int maxImages;
    QPushButton *addButton;
    QPushButton *delButton;
    QPushButton *editButton;
    QPushButton *clearButton;
    QPushButton *firstButton;
    CEListWidget *listWidget;
    QList<idNameImg> pictureRefs;
    QLabel *separator;
    int thumbWidth;
    int thumbHeight;
    // When set, a picture loaded from a file is fitted into newPictureBox
    // before it is stored (Icon fields: 64 x 64).
    bool fitNewPictures;
    QSize newPictureBox;
    CStorage *storage;
    CAppSettings *settings;
    CTranslate *translate;
    // Set by the owner; its property "askDeleteImage" remembers "skip_ask".
    CDataFile *collection;
    // The current row at the last item press; -1 otherwise.
    int pressedRow;
    bool *ctrlFlag;
    // Del, Move to First and Clear, pictureRefs kept in step with the rows.
    CListRowCommands rowCommands;

    // Loads a picture file, stores it and appends it. False when the list is
    // full or the file can't be read or stored.
    bool addImage(QString path);
    // Shows a picture already in the store; no count check. The flag has no effect.
    void addImage(idNameImg picture, bool unused);
    void clearAll();
    void updateStates();

    // Handles dropped data as a drop of files on the editor does (also
    // callable without a drag).
    void dropFiles(const QMimeData *data);

public slots:
    void OnAddImage();
    void OnDeleteImage();
    void OnChangeImage();
    void OnClearAll();
    void OnMoveFirst();
    void OnEditImageName();
    void OnMoved();
    void OnSelected();
    void OnItemDoubleClicked(QListWidgetItem *item);
    void slotEditedEvent();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QIcon thumbIcon(const QImage &picture) const;
    QListWidgetItem *newRow(const idNameImg &picture, const QIcon &icon);
    void rewriteRows();
    void showCorrupted(const QString &path);
    // Why the store did not take the picture of path (may be empty).
    void showNotStored(const QString &path);
};

#endif // IMAGEMANAGER_H
