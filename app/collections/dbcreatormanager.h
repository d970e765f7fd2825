#ifndef DBCREATORMANAGER_H
#define DBCREATORMANAGER_H

#include <QList>
#include <QString>
#include <QWidget>

#include "collections/creationhost.h"

class CAppSettings;
class CDataFile;
class CTranslate;
class QPaintEvent;
class QResizeEvent;
class QToolButton;

// The creation chooser "Create New", content of CDBCreatorManagerWin: how a
// new collection is made. Each choice closes the chooser and hands over to
// the controller (CCreationHost) inside the chooser's modal run; it sets no
// result.
//
// "Use existing DB as Template" reads a chosen collection file before
// anything changes: a file that cannot be read, or is no collection (or one
// of a newer version), is refused with an "Error" box and the chooser stays
// open. A modified collection is offered for saving before the template
// takes its place. The template's pictures ("*.jpg" of its picture folder)
// are handed over by path, never read into memory.
class CDBCreatorManager : public QWidget
{
    Q_OBJECT
public:
    CDBCreatorManager(CDataFile *dataFile, CAppSettings *settings, CCreationHost *host,
                      QWidget *parent);

    QToolButton *m_onlineButton;
    QToolButton *m_standardButton;
    QToolButton *m_existingButton;
    CAppSettings *m_settings;   // not owned
    CTranslate *m_translate;    // not owned
    CDataFile *m_dataFile;      // not owned; the open collection
    CCreationHost *m_host;      // not owned; may be null

    void initStyle();

    // The pictures that travel with a collection file: the readable files
    // "*.jpg" (any case, no links, no hidden files) of its picture folder,
    // sorted by name without regard to case. Empty without a picture folder.
    static QList<sTemplatePicture> templatePictures(const QString &collectionFile);
    // Copies pictures file to file into folder (ending with "/" or not; made
    // when missing). A picture whose name is no plain file name, whose source
    // cannot be read or whose name is already taken in folder is skipped.
    // Returns the number copied.
    static int copyTemplatePictures(const QList<sTemplatePicture> &pictures, const QString &folder);

private slots:
    void slotOpenTemplate();
    void OnLoadTemplate();
    void OnNewDoc();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *newChoice(const QString &text, const QString &picture);
    void showError(const QString &text);
    void closeWindow();
};

#endif // DBCREATORMANAGER_H
