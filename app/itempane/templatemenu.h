#ifndef TEMPLATEMENU_H
#define TEMPLATEMENU_H

#include <QMenu>
#include <QPointer>
#include <QString>

#include "itempane/itempreview.h"

class CAppSettings;
class CDataFile;
class QActionGroup;

// The "Style" menu: chooses the page (the built-in one or an HTML template of
// the user's template folder) that the collection's current layout fills.
// The controller owns it and shows it below the item pane's Layout menu.
// It rebuilds itself whenever the pane applies a layout.
class CTemplateMenu : public QMenu
{
    Q_OBJECT
public:
    CTemplateMenu(CDataFile *collection, CItemPreview *pane, QWidget *parent = nullptr);

    CDataFile *m_collection; // not owned
    QPointer<CItemPreview> m_pane; // not owned; may be null
    QActionGroup *m_group;   // exclusive; every entry is in it

    // The user's template folder: per-user folder + "/OstrelPK/templatePreview.qvd/".
    static QString templateFolder(const CAppSettings *settings);
    // The hidden note in that folder of the pages and pictures the program
    // put there itself (CSiteManifest), so that an update replaces those
    // without a question while they are as it left them.
    static const QString kWrittenNote;
    // Whether a name can be a template: one plain file name ending in ".html"
    // with something before it, free of "/", "\", control characters and of
    // "&", "#" and "|", which separate the parts of a stored layout; the name
    // before ".html" (the picture folder's) is not "." or "..".
    static bool isTemplateName(const QString &name);
    // The path of the template file name in the folder, or an empty text when
    // the name is no template name or no regular file of that name lies
    // inside the folder (links leading out of it count as missing).
    static QString templateFilePath(const CAppSettings *settings, const QString &name);

public slots:
    // Lists "Default" and the folder's templates, the current layout's page checked.
    void OnUpdateTemplatesSet();
    // Stores the checked entry as the current layout's page and applies it.
    void OnTemplateSelected();
};

#endif // TEMPLATEMENU_H
