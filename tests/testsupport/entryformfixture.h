#ifndef ENTRYFORMFIXTURE_H
#define ENTRYFORMFIXTURE_H

#include <QIcon>
#include <QListWidget>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "collection/datafile.h"
#include "entryform/entrydlg.h"

class CAppSettings;
class CEntryDlgWin;
class CStorage;

// A collection in memory for the entry form tests: a temporary collection
// folder ("<dir>/Coins.qvd" with its companion folder "<dir>/Coins/"), the
// settings, the picture store and the collection object.
class CEntryFormFixture
{
public:
    CEntryFormFixture();
    ~CEntryFormFixture();

    QTemporaryDir dir;
    CAppSettings *settings = nullptr;
    CStorage *storage = nullptr;
    CDataFile *data = nullptr;

    void addPage(const QString &title, const QIcon &icon = QIcon());
    // A field with its editor at cell (x, y) of size w x h cells and its
    // title two cells above; returns its position.
    int addField(const QString &id, int type, int page, QPoint cell = QPoint(1, 3),
                 QSize cells = QSize(20, 3), const QStringList &values = QStringList());
    // Gives every field a value holder in the default-values item.
    void finish();
    // A new item appended to the collection (one default value per field).
    CDataFile::slinedata *addItem();
    // A new item that is not in the collection.
    CDataFile::slinedata *newItem();
    // A picture of the given colour stored in the store.
    idNameImg storePicture(QColor colour, const QString &name = QString());
    // The form of win, built for this collection.
    CEntryDlg *buildForm(CEntryDlgWin &win);
    // buildForm, then item shown for editing on its own.
    CEntryDlg *editItem(CEntryDlgWin &win, CDataFile::slinedata *item);

    // The collection with one field of every type (and fields that get no
    // editor), on the pages "Main" and "Details". Positions below.
    void buildAllTypes();
    enum {
        FTitle = 0, FThumb, FImages, FNumber, FInteger, FDate, FNotes, FCategory, FFixed, FTags,
        FRating, FAuthors, FFormula, FLocation, FTime, FNone5, FReserved12, FUnplaced, FBeyond,
        FId, FOnWeb, FOnCamera, FNegative, FCount
    };
};

// The editor of field on the form as a T; null when it has none or another class.
template <typename T>
T *editor(CEntryDlg *dlg, int field)
{
    return qobject_cast<T *>(dlg->editorOf(field));
}

// editor, with the form's page that holds it shown (buttons and keys reach it).
template <typename T>
T *shownEditor(CEntryDlg *dlg, int field)
{
    T *found = dlg ? editor<T>(dlg, field) : nullptr;
    if (!found)
        return nullptr;
    for (int row = 0; row < dlg->m_pageList->count() && !found->isVisible(); ++row)
        dlg->m_pageList->setCurrentRow(row);
    return found;
}

#endif // ENTRYFORMFIXTURE_H
