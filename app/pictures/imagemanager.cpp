/*
 * Edits an ordered set of named pictures shown as thumbnails. Row i of the list and entry i of
 * pictureRefs describe the same picture, with its storage id in the row's Qt::UserRole, so
 * whatever adds, removes, moves or renames one must change the other. Pictures from the file
 * dialog or from a drop are stored first and get their id there; ready references are just
 * appended. After a drag inside the list the two differ for a moment, and OnMoved() works out the
 * new order and rewrites the rows from pictureRefs.
 */
#include "pictures/imagemanager.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidgetItem>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScopedPointer>
#include <QStyleOption>
#include <QUrl>

#include "settings/appinfo.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "collection/datafile.h"
#include "widgets/elistwidget.h"
#include "pictures/imgadj.h"
#include "pictures/imgadjwin.h"
#include "dialogs/infodlgwin.h"
#include "widgets/massedit.h"
#include "collection/storage.h"
#include "settings/translate.h"
#include "seams/uiseam.h"

namespace {
const char kOpenImageKey[] = "openImage";
// Looked up in the properties of the collection's document, so the choice to skip the question
// belongs to that collection.
const char kAskDeleteKey[] = "askDeleteImage";
const char kSkipAsk[] = "skip_ask";

// The wait cursor for the length of a scope.
class CWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each one set needs its own restore; the destructor
    // gives it on every return path.
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Dropped files that are taken as pictures (by ending, case ignored).
bool hasPictureEnding(const QString &path)
{
    static const char *const endings[] = {"bmp", "gif", "png", "jpg", "jpeg", "tif", "tiff"};
    for (const char *ending : endings)
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    return false;
}

// Paths of the form "/.file/id=..." are macOS file references; this platform
// has no resolver for them, so they stay as they are.
QString resolveFileReference(const QString &path)
{
    return path;
}
}

// Sizes grow with the scale and are cut to whole pixels: at 1.5 a thumbnail is 120 pixels wide and
// a button 30. newPictureBox starts out invalid, so new pictures keep their size until a box is
// set and fitNewPictures is on.
CImageManager::CImageManager(bool *ctrlFlag_, QWidget *parent, int maxImages_, CStorage *storage_,
                             CAppSettings *settings_, QWidget *messageParent_, double scale_)
    : QWidget(parent),
      scale(scale_),
      messageParent(messageParent_),
      maxImages(maxImages_),
      thumbWidth(int(80 * scale_)),
      thumbHeight(int(80 * scale_)),
      fitNewPictures(false),
      newPictureBox(-1, -1),
      storage(storage_),
      settings(settings_),
      translate(settings_ ? settings_->translate : nullptr),
      collection(nullptr),
      pressedRow(-1),
      ctrlFlag(ctrlFlag_),
      rowCommands(this, ctrlFlag_)
{
    const QString images = settings ? settings->imagesFolder : QString();
    const int side = int(20 * scale);
    // The folder and the icon name are joined as they are, so imagesFolder has to end with a
    // separator.
    auto makeButton = [&](const char *tip, const char *icon) {
        QPushButton *button = new QPushButton(this);
        button->resize(side, side);
        button->setToolTip(CTranslate::t(QLatin1String(tip)));
        button->setIcon(QIcon(images + QLatin1String(icon)));
        return button;
    };
    addButton = makeButton("Add", "edit-add12.png");
    delButton = makeButton("Del", "remove12.png");
    clearButton = makeButton("Clear", "delete-all12.png");
    editButton = makeButton("Edit Image", "edit12.png");
    firstButton = makeButton("Move to First", "nav-left12.png");
    // With a single picture, clearing equals deleting and there is no order to change.
    if (maxImages == 1) {
        clearButton->hide();
        firstButton->hide();
    }

    listWidget = new CEListWidget(this);
    listWidget->ctrlFlag = ctrlFlag;
    listWidget->owner = this;
    listWidget->setIconSize(QSize(thumbWidth, thumbHeight));
    listWidget->setEditTriggers(QAbstractItemView::SelectedClicked);
    listWidget->setViewMode(QListView::IconMode);
    listWidget->setMovement(QListView::Snap);
    listWidget->setFlow(QListView::LeftToRight);
    listWidget->setWrapping(true);
    listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    listWidget->setSpacing(2);
    listWidget->setResizeMode(QListView::Adjust);
    // Each cell is larger than the thumbnail to leave room for the name: 80 x 80 gives a cell of
    // 88 x 112.
    listWidget->setGridSize(QSize(thumbWidth + 8, thumbHeight + 32));

    separator = new QLabel(this);

    // rowCommands reaches pictureRefs through these functions, by row number. Moving row 2 of A,
    // B, C to the front gives C, A, B, so the others keep their order.
    rowCommands.list = listWidget;
    rowCommands.recordCount = [this] { return pictureRefs.size(); };
    rowCommands.removeRecord = [this](int row) { pictureRefs.removeAt(row); };
    rowCommands.moveRecordFirst = [this](int row) { pictureRefs.move(row, 0); };
    rowCommands.refresh = [this] {
        updateStates();
        update();
    };

    connect(addButton, &QPushButton::clicked, this, &CImageManager::OnAddImage);
    connect(editButton, &QPushButton::clicked, this, &CImageManager::OnChangeImage);
    connect(delButton, &QPushButton::clicked, this, &CImageManager::OnDeleteImage);
    connect(firstButton, &QPushButton::clicked, this, &CImageManager::OnMoveFirst);
    connect(clearButton, &QPushButton::clicked, this, &CImageManager::OnClearAll);
    connect(listWidget, &QListWidget::itemDoubleClicked, this,
            &CImageManager::OnItemDoubleClicked);
    connect(listWidget, &CEListWidget::signalEdited, this, &CImageManager::OnEditImageName);
    connect(listWidget, &CEListWidget::signalMoved, this, &CImageManager::OnMoved);
    connect(listWidget, &QListWidget::itemPressed, this, &CImageManager::OnSelected);

    updateStates();
    setAcceptDrops(true);
}

CImageManager::~CImageManager()
{
    // The list reports removed children while it goes: not to a half-gone editor.
    disconnect(listWidget, nullptr, this, nullptr);
}

// ---- Look ----

void CImageManager::resizeEvent(QResizeEvent *)
{
    const double s = scale;
    const int v = int(25 * s);
    const int W = width();
    const int H = height();
    QPushButton *const strip[5] = {addButton, delButton, clearButton, editButton, firstButton};
    // A wide widget gets the buttons as a column on the left, any other gets them as a row on top.
    // At scale 1, 300 x 100 counts as wide (260 > 100): the list starts at x 39 and is 257 wide,
    // which leaves a margin of 4 on the right.
    if (W - 40 * s > H) {
        for (int p = 0; p < 5; ++p)
            strip[p]->move(4, p * v + 4);
        separator->setGeometry(int(28 * s), 4, 1, H - 9);
        listWidget->setGeometry(int((4 * s + 35) * s), 4, int(W - 43 * s), H - 10);
    } else {
        for (int p = 0; p < 5; ++p)
            strip[p]->move(p * v + 4, 4);
        separator->setGeometry(4, int(28 * s), W - 9, 1);
        listWidget->setGeometry(4, int(39 * s), W - 8, int(H - 43 * s));
    }
    QColor line(190, 190, 190);
    if (settings && settings->style)
        line = settings->style->updateColor(line);
    // Each channel is padded to two hex digits, so 5 becomes 05 and the colour keeps its six
    // digits; the default grey gives #bebebe.
    separator->setStyleSheet(QStringLiteral("background: #%1%2%3;")
                                 .arg(line.red(), 2, 16, QLatin1Char('0'))
                                 .arg(line.green(), 2, 16, QLatin1Char('0'))
                                 .arg(line.blue(), 2, 16, QLatin1Char('0')));
}

void CImageManager::paintEvent(QPaintEvent *)
{
    // The mass edit mark is set on this widget, and the list needs the same value for its own
    // style. Comparing first keeps the restyling to real changes instead of every paint.
    const QVariant mark = property(kMassEditProperty);
    if (listWidget->property(kMassEditProperty).toString() != mark.toString()) {
        listWidget->setProperty(kMassEditProperty, mark);
        restyleWidget(listWidget);
    }
    // A QWidget subclass with its own paintEvent has to draw PE_Widget itself, or a style sheet's
    // background and border don't show.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

// Has to run after every change in the number of rows, because the buttons are enabled from the
// row count alone.
void CImageManager::updateStates()
{
    const int rows = listWidget->count();
    addButton->setEnabled(rows < maxImages);
    const bool any = rows > 0;
    editButton->setEnabled(any);
    delButton->setEnabled(any);
    clearButton->setEnabled(any);
    firstButton->setEnabled(any);
}

// ---- Edit marking ----

void CImageManager::slotEditedEvent()
{
    if (ctrlFlag)
        markMassEdit(this, ctrlFlag);
}

void CImageManager::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        slotEditedEvent();
    QWidget::mousePressEvent(event);
}

void CImageManager::keyReleaseEvent(QKeyEvent *event)
{
    // The flag is shared with the list and rowCommands through the pointer; the release of any key
    // clears it, not just of one certain key.
    if (ctrlFlag)
        *ctrlFlag = false;
    QWidget::keyReleaseEvent(event);
}

// ---- Rows ----

QIcon CImageManager::thumbIcon(const QImage &picture) const
{
    if (picture.isNull())
        return QIcon();
    // The proportions are kept, so 400 x 200 becomes 80 x 40 at scale 1.
    return QIcon(QPixmap::fromImage(picture.scaled(thumbWidth, thumbHeight, Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation)));
}

// Adds the row only; the caller appends the matching reference. The new row becomes the current
// one, so Edit and Delete act on it next.
QListWidgetItem *CImageManager::newRow(const idNameImg &picture, const QIcon &icon)
{
    QListWidgetItem *row = new QListWidgetItem(icon, picture.name);
    row->setData(Qt::UserRole, picture.id);
    // Editable lets the name be changed in place. Drop enabled lets a dragged row land on another
    // one, a case that OnMoved() has to undo.
    row->setFlags(row->flags() | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    listWidget->addItem(row);
    listWidget->setCurrentItem(row);
    row->setSelected(true);
    return row;
}

void CImageManager::rewriteRows()
{
    // Stops at the shorter of the two, so it can run while their lengths differ. The icons are
    // made from the stored pictures again, one read per row.
    for (int j = 0; j < pictureRefs.size() && j < listWidget->count(); ++j) {
        QListWidgetItem *row = listWidget->item(j);
        const idNameImg &ref = pictureRefs.at(j);
        row->setText(ref.name);
        row->setIcon(storage ? thumbIcon(storage->getImage(ref.id)) : QIcon());
        row->setData(Qt::UserRole, ref.id);
    }
}

void CImageManager::showCorrupted(const QString &path)
{
    CInfoDlgWin::showInfoMessageBox(
        QStringLiteral(PK_APP_DISPLAY_NAME),
        CTranslate::t(QStringLiteral("The file %1 corrupted or is too large!").arg(path)),
        settings, this);
}

void CImageManager::showNotStored(const QString &path)
{
    // The storage can give its own reason for the refusal; with no storage or no reason the
    // general message is shown.
    const QString text = storage ? storage->notStoredMessage(path) : QString();
    if (text.isEmpty()) {
        showCorrupted(path);
        return;
    }
    CInfoDlgWin::showInfoMessageBox(QStringLiteral(PK_APP_DISPLAY_NAME), text, settings, this);
}

// ---- Adding ----

bool CImageManager::addImage(QString path)
{
    CWaitCursor wait;
    // False tells the callers that loop over several files to stop; true lets them go on.
    if (listWidget->count() >= maxImages) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                        CTranslate::t("You have added max number of images!"),
                                        settings, messageParent);
        updateStates();
        return false;
    }
    // Paths this short, the empty one included, add nothing but count as success, so a batch goes
    // on.
    if (path.length() <= 3) {
        updateStates();
        update();
        return true;
    }
    QImage picture = CStorage::readPictureFile(path);
    if (picture.isNull()) {
        showCorrupted(path);
        return false;
    }
    // This also enlarges: a 100 x 50 picture in a 400 x 400 box becomes 400 x 200.
    if (fitNewPictures && newPictureBox.isValid())
        picture = picture.scaled(newPictureBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The code below uses storage without a check, so the default idNameImg must have a negative
    // id to leave at the test that follows.
    const idNameImg stored = storage ? storage->addImage(&picture, QString()) : idNameImg();
    if (stored.id < 0) {
        showNotStored(path);
        return false;
    }
    // The name is the file name up to its first dot: "coin.front.jpg" gives "coin". The storage is
    // given an empty name; the visible one is kept in the reference and the row.
    const idNameImg ref(stored.id, QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0));
    pictureRefs.append(ref);
    newRow(ref, thumbIcon(storage->getImage(ref.id)));
    updateStates();
    update();
    return true;
}

// Takes a picture that already has an id: nothing is stored and maxImages isn't checked, so the
// caller has to keep to the limit. Without a thumbnail the row is still added, with an empty icon,
// so that rows and references stay paired.
void CImageManager::addImage(idNameImg picture, bool)
{
    CWaitCursor wait;
    pictureRefs.append(picture);
    QIcon icon;
    if (storage) {
        const QImage thumb = storage->getScaledThumbImage(picture.id, 0, thumbWidth, thumbHeight);
        if (!thumb.isNull())
            icon = QIcon(QPixmap::fromImage(thumb));
    }
    newRow(picture, icon);
    updateStates();
    update();
}

// Doesn't ask and makes no call to the storage; the question is put in OnClearAll().
void CImageManager::clearAll()
{
    listWidget->clear();
    pictureRefs.clear();
    updateStates();
    update();
}

void CImageManager::OnAddImage()
{
    if (!massEditActionStep(this, ctrlFlag))
        return;
    if (listWidget->count() >= maxImages) {
        CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                        CTranslate::t("You have added max number of images!"),
                                        settings, this);
        updateStates();
        return;
    }
    QString folder;
    if (settings)
        folder = settings->lastFolders.value(QLatin1String(kOpenImageKey));
    folder = pkChooserStartFolder(folder);
    const QStringList files = pkGetOpenFileNames(
        this, CTranslate::t("Open Image"), folder,
        CTranslate::t("Image Files") + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff)"));
    if (files.isEmpty())
        return;
    if (settings) {
        const QString &first = files.first();
        // The separator stays in the remembered folder: "C:/coins/a.png" gives "C:/coins/". If
        // there is none, cut is -1 and the folder becomes empty.
        int cut = first.lastIndexOf(QLatin1Char('\\'));
        if (cut < 0)
            cut = first.lastIndexOf(QLatin1Char('/'));
        settings->lastFolders[QLatin1String(kOpenImageKey)] = first.left(cut + 1);
    }
    // addImage() checks the limit for each file. With room for 5, 3 rows and 4 chosen files, two
    // are added, the third brings the message and the loop ends.
    for (const QString &file : files)
        if (!addImage(file))
            break;
}

// ---- Editing ----

void CImageManager::OnChangeImage()
{
    if (!massEditActionStep(this, ctrlFlag))
        return;
    // currentRow() is -1 when nothing is current.
    const int row = listWidget->currentRow();
    if (row < 0 || row >= pictureRefs.size() || !storage)
        return;
    QImage picture = storage->getImage(listWidget->item(row)->data(Qt::UserRole).toInt());
    if (picture.isNull())
        return;

    QScopedPointer<CImgAdjWin> window(new CImgAdjWin(parentWidget(), storage, settings));
    window->m_dlg->setImage(&picture);
    window->m_dlg->changePage(window->m_dlg->cropItem, window->m_dlg->cropItem);
    if (window->m_dlg->m_result == -1 && !window->m_dlg->resultImage.pixels) {
        // Loading failed and was reported.
        updateStates();
        update();
        return;
    }
    pkExecDialog(window.data());

    // Any result other than 0 leaves the row and its reference as they were.
    if (window->m_dlg->m_result == 0) {
        QScopedPointer<QImage> adjusted(window->m_dlg->resultImage.toQImage());
        // The adjusted picture refers to the dialog's buffer: the store gets its own copy.
        const QImage owned = adjusted ? adjusted->copy() : QImage();
        // The adjusted picture is stored as a new one with a new id, and the entry is pointed at
        // it. The name stays, and the earlier picture isn't removed here.
        const idNameImg stored = owned.isNull() ? idNameImg() : storage->addImage(&owned, QString());
        if (stored.id < 0) {
            showNotStored(QString());
        } else if (row < pictureRefs.size() && row < listWidget->count()) {
            // The row was tested again because the dialog ran an event loop, in which the list
            // could have changed.
            pictureRefs[row].id = stored.id;
            QListWidgetItem *item = listWidget->item(row);
            item->setData(Qt::UserRole, stored.id);
            item->setIcon(thumbIcon(owned));
            listWidget->setGridSize(QSize(thumbWidth + 8, thumbHeight + 32));
        }
    }
    // The picture that refers to the dialog's buffer went with the block above, so the dialog can
    // go now.
    window.reset();
    updateStates();
    update();
}

void CImageManager::OnItemDoubleClicked(QListWidgetItem *)
{
    // Read first, because making an item from outside the list current leaves the list without a
    // current row.
    const int row = listWidget->currentRow();
    // Leaves any in-place edit the double-click may have started.
    QListWidgetItem detached;
    listWidget->setCurrentItem(&detached);
    listWidget->setCurrentRow(row);
    OnChangeImage();
}

void CImageManager::OnDeleteImage()
{
    // The function's result decides whether the row goes: true means delete.
    rowCommands.removeCurrent([this] {
        const QString question = CTranslate::t("Are You sure?") + QStringLiteral("\r\n")
                                 + CTranslate::t("Do You want to Delete selected Image?");
        // Without a collection there is nowhere to keep the choice, so the box gets no flag for
        // it.
        if (!collection)
            return CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), question, settings,
                                                  nullptr, nullptr)
                   == 0;
        if (collection->doc.properties[QLatin1String(kAskDeleteKey)] == QLatin1String(kSkipAsk))
            return true;
        bool dontAsk = false;
        // 0 is the confirming answer. On any other the method leaves before the flag is saved, so
        // a refusal never turns the question off.
        if (CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), question, settings, nullptr,
                                           &dontAsk)
            != 0)
            return false;
        // The box ran an event loop: look the key up again.
        collection->doc.properties[QLatin1String(kAskDeleteKey)] =
            dontAsk ? QString::fromLatin1(kSkipAsk) : QString("");
        return true;
    });
}

void CImageManager::OnMoveFirst()
{
    rowCommands.moveCurrentFirst();
}

void CImageManager::OnClearAll()
{
    // The question comes first, then the action. The delete question's skip setting isn't read
    // here.
    rowCommands.clear(
        [this] {
            const QString question = CTranslate::t("Are You sure?") + QStringLiteral("\r\n")
                                     + CTranslate::t("Do You want to Delete All Images?");
            return CInfoDlgWin::showAskMessageBox(CTranslate::t("Question"), question, settings,
                                                  messageParent, nullptr)
                   == 0;
        },
        [this] { clearAll(); });
}

void CImageManager::OnEditImageName()
{
    // While a drag has left an extra row, row i and reference i may be different pictures, and
    // copying names by index would rename the wrong ones.
    if (listWidget->count() != pictureRefs.size())
        return;
    for (int i = 0; i < pictureRefs.size(); ++i) {
        const QString text = listWidget->item(i)->data(Qt::DisplayRole).toString();
        // The slot isn't told which row was edited, so it looks for the first name that differs
        // from its reference and takes over that one.
        if (text != pictureRefs.at(i).name) {
            pictureRefs[i].name = text;
            listWidget->reset();
            break;
        }
    }
}

void CImageManager::OnSelected()
{
    // Remembers where a drag would start; by the time OnMoved() runs, the list has already
    // changed.
    pressedRow = listWidget->currentRow();
}

// Works out from the changed list where the dragged row went, makes the same move in pictureRefs
// and then rebuilds the rows from it. The row count tells the cases apart: one more than the
// references means dropped between rows, the same number means dropped onto a row.
void CImageManager::OnMoved()
{
    const int n = pictureRefs.size();
    const int from = pressedRow;
    // Used up at once, so a later call without a new press can't repeat the move.
    pressedRow = -1;
    auto rowIs = [this](int row, const idNameImg &ref) {
        const QListWidgetItem *item = listWidget->item(row);
        return item && item->data(Qt::UserRole).toInt() == ref.id && item->text() == ref.name;
    };

    bool changed = false;
    if (from >= 0 && from < n && listWidget->count() == n + 1) {
        // A copy of the dragged row was inserted: the first row that no longer
        // matches its reference is the copy (or it went to the end).
        int inserted = n;
        // Dragging A in A, B, C, D to before D gives A, B, C, A, D. Row 3 is the first mismatch,
        // so inserted is 3; as A leaves from before it, the target is 2 and the order becomes B,
        // C, A, D.
        for (int i = 0; i < n; ++i) {
            if (!rowIs(i, pictureRefs.at(i))) {
                inserted = i;
                break;
            }
        }
        // Next to the dragged row both readings give the same order.
        pictureRefs.move(from, inserted > from ? inserted - 1 : inserted);
        changed = true;
    } else if (from >= 0 && from < n && listWidget->count() == n) {
        // The dragged row was copied onto row i.
        const int id = listWidget->item(from)->data(Qt::UserRole).toInt();
        int target = -1;
        // Dropping A onto C gives A, B, A, D: row 2 has A's id but not its own reference, so A
        // moves to 2 and the order is B, C, A, D. C isn't lost, since its reference was never
        // overwritten.
        for (int i = 0; i < n && target < 0; ++i)
            if (i != from && !rowIs(i, pictureRefs.at(i))
                && listWidget->item(i)->data(Qt::UserRole).toInt() == id)
                target = i;
        // If two references share both id and name, the row dropped onto still matches its own, so
        // any other row with that id is accepted.
        for (int i = 0; i < n && target < 0; ++i)
            if (i != from && listWidget->item(i)->data(Qt::UserRole).toInt() == id)
                target = i;
        if (target >= 0) {
            pictureRefs.move(from, target);
            changed = true;
        }
    }
    // Rows beyond the references (and rows that don't match them) come from
    // the references again.
    while (listWidget->count() > n) {
        // takeItem() hands the item over to the caller, who has to delete it.
        delete listWidget->takeItem(listWidget->count() - 1);
        changed = true;
    }
    // Covers calls where no move was recognised, for instance without a remembered row. At most n
    // rows are left here, so each index is valid in pictureRefs.
    if (!changed) {
        for (int i = 0; i < listWidget->count(); ++i) {
            if (!rowIs(i, pictureRefs.at(i))) {
                changed = true;
                break;
            }
        }
    }
    if (changed) {
        rewriteRows();
        listWidget->reset();
    }
}

// ---- Dropped files ----

void CImageManager::dragEnterEvent(QDragEnterEvent *event)
{
    // Unless the enter event is accepted, Qt sends no move or drop events for this drag. File
    // endings are looked at only in dropFiles().
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CImageManager::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

void CImageManager::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void CImageManager::dropEvent(QDropEvent *event)
{
    if (!massEditActionStep(this, ctrlFlag))
        return;
    event->acceptProposedAction();
    dropFiles(event->mimeData());
}

void CImageManager::dropFiles(const QMimeData *data)
{
    if (!data)
        return;
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        // toLocalFile() is empty for a URL that isn't a local file; such a path has no picture
        // ending and is skipped below.
        QString path = url.toLocalFile();
        if (path.startsWith(QLatin1String("/.file/id=")))
            path = resolveFileReference(path);
        if (!hasPictureEnding(path))
            continue;
        // Files of another kind are passed over, but a picture that can't be added ends the whole
        // drop, so a full list brings one message and not one per file.
        if (!addImage(path))
            break;
    }
}
