/*
 * Builds the checkable menu that picks the page the current layout fills, and decides which file
 * names may be offered and stored for it. Each time the pane applies a layout, the entries are
 * made anew from the built-in choice and the HTML files of the user's folder. Choosing an entry
 * writes its data into the current layout, saves the layouts and has the pane apply them. That
 * brings on the next rebuild while the chosen entry's signal is still being delivered, so old
 * entries are never deleted on the spot.
 */
#include "itempane/templatemenu.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>

#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "itempane/itempreview.h"
#include "settings/translate.h"

namespace {
const char kHtmlSuffix[] = ".html";
// Must stay the length of kHtmlSuffix: it is what gets cut off a file name to leave the page name.
const int kHtmlSuffixLength = 5;
}

const QString CTemplateMenu::kWrittenNote = QStringLiteral(".pktemplate-files");

CTemplateMenu::CTemplateMenu(CDataFile *collection, CItemPreview *pane, QWidget *parent)
    : QMenu(parent)
    , m_collection(collection)
    , m_pane(pane)
    , m_group(new QActionGroup(this))
{
    setTitle(CTranslate::t(QStringLiteral("Style")));
    m_group->setExclusive(true);
    if (m_pane)
        connect(m_pane, &CItemPreview::signalLoadTemplate, this, &CTemplateMenu::OnUpdateTemplatesSet);
}

QString CTemplateMenu::templateFolder(const CAppSettings *settings)
{
    if (!settings || settings->userFolder.isEmpty())
        return QString();
    return settings->userFolder + QStringLiteral("/OstrelPK/templatePreview") + QStringLiteral(".qvd")
           + QLatin1Char('/');
}

bool CTemplateMenu::isTemplateName(const QString &name)
{
    // At least one character must precede the suffix: ".html" has 5 characters and is refused,
    // "a.html" has 6 and goes on.
    if (name.size() <= kHtmlSuffixLength || !name.endsWith(QLatin1String(kHtmlSuffix), Qt::CaseInsensitive))
        return false;
    // The page name names the template's picture folder: "..html" or
    // "...html" would make it the template folder itself or the one above.
    const QString page = name.left(name.size() - kHtmlSuffixLength);
    if (page == QLatin1String(".") || page == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('&')
            || c == QLatin1Char('#') || c == QLatin1Char('|'))
            return false;
    }
    return true;
}

QString CTemplateMenu::templateFilePath(const CAppSettings *settings, const QString &name)
{
    const QString folder = templateFolder(settings);
    if (folder.isEmpty() || !isTemplateName(name))
        return QString();
    const QString path = folder + name;
    const QFileInfo info(path);
    if (!info.isFile())
        return QString();
    // Both paths are compared with their links resolved, so a link leading out of the folder fails
    // the test. The added slash keeps a neighbour such as "templatePreview.qvd2" from matching. A
    // folder that cannot be resolved gives an empty text, and the prefix would then be a bare "/"
    // that fits any absolute path, hence the check for empty.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = info.canonicalFilePath();
    if (canonicalFolder.isEmpty() || !canonicalFile.startsWith(canonicalFolder + QLatin1Char('/')))
        return QString();
    return path;
}

void CTemplateMenu::OnUpdateTemplatesSet()
{
    // This runs inside the triggered() of an entry (a choice re-applies the
    // layout, which rebuilds the menu): take the entries out now and let the
    // event loop delete them.
    const QList<QAction *> old = m_group->actions();
    for (QAction *action : old) {
        m_group->removeAction(action);
        // Has to happen before clear(), which deletes at once the actions still in the menu that
        // belong to it.
        removeAction(action);
        action->disconnect(this);
        action->deleteLater();
    }
    clear();

    if (!m_collection)
        return;
    CDataFile::sdoc &doc = m_collection->doc;
    QList<CDataFile::layoutType> &layouts = m_collection->layouts;
    // An index out of range is corrected in the document itself, not just for this menu.
    if (doc.currentLayout < 0 || doc.currentLayout >= layouts.size())
        doc.currentLayout = 0;
    if (layouts.isEmpty())
        return;
    const QString current = layouts.at(doc.currentLayout).templateName;

    QAction *def = new QAction(CTranslate::t(QStringLiteral("Default")), this);
    def->setCheckable(true);
    // The data is the untranslated word that goes into the layout, so a stored choice does not
    // depend on the language.
    def->setData(QStringLiteral("default"));
    def->setChecked(current == QLatin1String("default"));
    m_group->addAction(def);
    addAction(def);
    connect(def, &QAction::triggered, this, &CTemplateMenu::OnTemplateSelected);

    const QString folder = templateFolder(m_collection->settings);
    if (folder.isEmpty())
        return;
    const QStringList names = QDir(folder).entryList(QStringList(QStringLiteral("*.html")),
                                                     QDir::Files | QDir::Readable,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        // A name the stored layout could not keep, or a file outside the
        // folder, is not offered.
        if (templateFilePath(m_collection->settings, name).isEmpty())
            continue;
        QAction *entry = new QAction(name.left(name.size() - kHtmlSuffixLength), this);
        entry->setCheckable(true);
        entry->setData(name);
        // When the layout names a file that is gone, no entry ends up checked.
        entry->setChecked(name == current);
        m_group->addAction(entry);
        addAction(entry);
        connect(entry, &QAction::triggered, this, &CTemplateMenu::OnTemplateSelected);
    }
}

void CTemplateMenu::OnTemplateSelected()
{
    if (!m_collection)
        return;
    QString name;
    const QList<QAction *> entries = m_group->actions();
    for (QAction *action : entries) {
        // The choice is read from the exclusive group, not from the sender; Qt checks an entry
        // before it emits triggered().
        if (action->isChecked()) {
            name = action->data().toString();
            break;
        }
    }
    CDataFile::sdoc &doc = m_collection->doc;
    QList<CDataFile::layoutType> &layouts = m_collection->layouts;
    if (name.isEmpty() || doc.currentLayout < 0 || doc.currentLayout >= layouts.size())
        return;
    // Stored before the pane is told, because the rebuild reads templateName again to decide which
    // entry is checked.
    layouts[doc.currentLayout].templateName = name;
    CDataFile::saveLayTemplList(m_collection, &layouts);
    if (m_pane)
        m_pane->OnTemplateChange();
}
