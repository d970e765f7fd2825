#ifndef CREATIONHOST_H
#define CREATIONHOST_H

#include <QByteArray>
#include <QList>
#include <QString>

// One picture that travels with a template collection. It stays on disk until
// the new collection is made and is then copied file to file into the new
// picture folder (CDBCreatorManager::copyTemplatePictures).
struct sTemplatePicture
{
    QString fileName;   // plain file name, kept in the new collection
    QString sourcePath; // the picture in the template's picture folder
};

// One file downloaded with a template from the on-line gallery: a picture
// name (checked again before it becomes a file) and its bytes.
struct sTemplateDownload
{
    QString fileName;
    QByteArray data;
};

// The commands of the main window's controller that the creation chooser
// hands over to. The controller implements it; tests give a stand-in.
class CCreationHost
{
public:
    virtual ~CCreationHost() = default;

    // The save command on the open collection; false when saving failed
    // (the command has told the user).
    virtual bool saveCollection() = 0;
    // Replaces the template store with a template collection file's bytes and
    // the pictures that go with it.
    virtual void setTemplateStore(const QByteArray &data,
                                  const QList<sTemplatePicture> &pictures) = 0;
    // The new-collection command: false the standard book collection, true a
    // collection made from the template store.
    virtual void OnNewDoc(bool fromTemplate) = 0;
    // The template store from the on-line gallery: the collection file's
    // bytes and the pictures downloaded with it.
    virtual void setDownloadedTemplate(const QByteArray &data, const QList<sTemplateDownload> &pictures) = 0;
    // The on-line template gallery.
    virtual void OnLoadTemplate() = 0;
};

#endif // CREATIONHOST_H
