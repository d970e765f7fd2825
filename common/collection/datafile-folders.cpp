// Folder copy and removal: backups, restores, collection copies, exports and
// cloud sync all copy and remove whole folder trees. These machines run the
// program as root, so every operation first makes sure it only touches the
// places the program itself writes to, and never walks through a link.
#include "collection/datafile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <sys/stat.h>

#include "settings/appsettings.h"
#include "platform/diskutils.h"
#include "settings/translate.h"


namespace {
// These three are shared by the whole program. The settings object is only borrowed and is read
// anew at each check, so it must stay alive while it is set here.
const CAppSettings *g_folderSettings = nullptr;
QStringList g_folderRoots;
CDataFile::FolderProgressFactory g_progressFactory = nullptr;

const QLatin1String kCollectionExt(".qvd");

bool isInside(const QString &path, const QString &folder)
{
    // The root needs its own case, because appending a slash would give "//". In the other case
    // the slash keeps "/data/books2" from counting as inside "/data/books".
    if (folder == QLatin1String("/"))
        return path != folder;
    return path.startsWith(folder + QLatin1Char('/'));
}

bool isSameOrInside(const QString &path, const QString &folder)
{
    return path == folder || isInside(path, folder);
}

QString realPath(const QString &path)
{
    return duRealPath(path);
}

QString homeFolder()
{
    return realPath(QDir::homePath());
}

// "/", the home folder and every folder that holds it.
bool isProtected(const QString &real)
{
    // An empty path counts as protected, so a path that could not be resolved is refused and not
    // taken for an ordinary folder.
    if (real.isEmpty() || real == QLatin1String("/"))
        return true;
    // Asks whether home lies at or below real, not the reverse. With home at /home/ann, both /home
    // and /home/ann are protected, while /home/ann/books is not.
    return isSameOrInside(homeFolder(), real);
}

QStringList rootFolders()
{
    // Built anew for each check, so a changed backup folder or a link that now leads elsewhere
    // takes effect at once.
    QStringList roots;
    const QString tmp = getTmpPath();
    if (!tmp.isEmpty())
        roots << realPath(tmp);
    if (g_folderSettings && !g_folderSettings->backupFolder.isEmpty())
        roots << realPath(g_folderSettings->backupFolder);
    for (const QString &root : qAsConst(g_folderRoots))
        roots << realPath(root);
    return roots;
}

// A folder named like a collection, or the companion folder beside a
// collection file, at real or above it (below the protected folders).
bool isInCollectionFolder(const QString &real)
{
    QString folder = real;
    // Climbs one level per round and ends at the latest at "/", which is protected.
    // /data/books/img is accepted when the regular file /data/books.qvd exists, and so is anything
    // below a folder named books.qvd.
    while (!isProtected(folder)) {
        const QFileInfo info(folder);
        if (info.fileName().endsWith(kCollectionExt))
            return true;
        const QFileInfo collection(folder + kCollectionExt);
        if (collection.isFile() && !collection.isSymLink())
            return true;
        folder = info.path();
    }
    return false;
}

// The progress window of one call; deleted on every way out.
class CFolderProgress
{
public:
    CFolderProgress(const char *label, CAppSettings *settings, QWidget *parent)
    {
        // Without settings or a factory there is no window; start and step then only do
        // arithmetic, so callers need no test of their own.
        if (!settings || !g_progressFactory)
            return;
        const QString text = CTranslate::t(QString::fromLatin1(label)) + QStringLiteral("...");
        m_window = g_progressFactory(text, settings, parent);
        if (m_window) {
            m_window->show();
            // Runs the event loop briefly so that the new window can appear before the blocking
            // file work begins.
            CDataFile::pause(100);
        }
    }
    ~CFolderProgress() { delete m_window.data(); }
    CFolderProgress(const CFolderProgress &) = delete;
    CFolderProgress &operator=(const CFolderProgress &) = delete;

    void start(int entries)
    {
        // Shares 100 among the entries: 8 entries give 12.5 per step. An empty folder gets step 0
        // and avoids the division by zero.
        m_step = entries > 0 ? 100.0 / entries : 0.0;
        m_value = 0.0;
        setValue();
    }
    void step()
    {
        m_value += m_step;
        setValue();
        // Keeps the window responsive. Other handlers can run here in the middle of a copy or
        // removal.
        if (m_window)
            QCoreApplication::processEvents();
    }

private:
    void setValue()
    {
        // Calls setValue by name, so the factory's window must offer it as a slot or invokable
        // method taking a double.
        if (m_window)
            QMetaObject::invokeMethod(m_window.data(), "setValue", Qt::DirectConnection,
                                      Q_ARG(double, m_value));
    }

    // Guarded, because the window may be destroyed while events are processed. The pointer is then
    // null, and both the updates and the delete in the destructor do nothing.
    QPointer<QWidget> m_window;
    double m_step = 0.0;
    double m_value = 0.0;
};

bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

bool removeEmptyFolder(const QString &folder)
{
    const QFileInfo info(folder);
    // rmdir succeeds only on an empty folder, so an entry that was not listed, such as a hidden
    // file, makes the removal fail instead of being lost.
    return QDir(info.path()).rmdir(info.fileName());
}

// The unguarded work of rmDir on a real folder (never a link).
bool removeVisibleTree(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        bool ok;
        // The link test has to come first: isDir follows links, and a linked folder would be
        // walked and emptied.
        if (entry.isSymLink())
            ok = QFile::remove(path); // the link, never what it points to
        else if (entry.isDir())
            ok = removeVisibleTree(path);
        else
            ok = QFile::remove(path);
        // Stops at the first failure; what was removed before stays removed.
        if (!ok)
            return false;
    }
    return removeEmptyFolder(folder);
}

// Adds hidden entries and, through System, special files and dangling links, so that a folder can
// be emptied completely.
const QDir::Filters kAllEntries =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Declared ahead because removeEntry and removeWholeTree call each other.
bool removeEntry(const QFileInfo &entry);

bool removeWholeTree(const QString &folder)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(kAllEntries, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        if (!removeEntry(entry))
            return false;
    }
    return removeEmptyFolder(folder);
}

bool removeEntry(const QFileInfo &entry)
{
    const QString path = entry.absoluteFilePath();
    if (!entry.isSymLink() && entry.isDir())
        return removeWholeTree(path);
    return QFile::remove(path);
}

bool copyEntry(const QFileInfo &entry, const QString &target, int *error);

// Makes one new folder; a failure's error number goes to error.
bool makeOneFolder(const QString &path, int *error)
{
    // Creates just the last level, so the parent must exist, and fails if the path is already
    // there. The mode is narrowed by the process umask.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    *error = errno;
    return false;
}

// Makes destination as one new folder and copies the visible entries of
// source into it.
bool copyVisibleTree(const QString &source, const QString &destination, int *error)
{
    // The folder must be new, so files of an existing folder never mix with the copy. After a
    // failure the part copied so far stays in place.
    if (!makeOneFolder(destination, error))
        return false;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (!copyEntry(entry, destination + QLatin1Char('/') + entry.fileName(), error))
            return false;
    }
    return true;
}

bool copyEntry(const QFileInfo &entry, const QString &target, int *error)
{
    // A link could lead anywhere, even back into the tree: it is left out.
    if (entry.isSymLink())
        return true;
    if (entry.isDir())
        return copyVisibleTree(entry.absoluteFilePath(), target, error);
    if (entry.isFile())
        return duCopyFileContents(entry.absoluteFilePath(), target, error);
    // Anything that is neither folder nor regular file, such as a pipe, is skipped and counts as
    // success.
    return true;
}

}

void CDataFile::setFolderSettings(const CAppSettings *settings)
{
    g_folderSettings = settings;
}

void CDataFile::addFolderRoot(const QString &folder)
{
    // A protected folder is not accepted as a root, since that would open everything below it to
    // copying and removal.
    if (folder.isEmpty() || isProtected(realPath(folder)))
        return;
    // Stored cleaned but not resolved; rootFolders follows links at each check. removeFolderRoot
    // cleans in the same way, so "/data/books/" and "/data/books" are one entry.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!g_folderRoots.contains(clean))
        g_folderRoots << clean;
}

void CDataFile::removeFolderRoot(const QString &folder)
{
    g_folderRoots.removeAll(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

void CDataFile::setFolderProgressFactory(FolderProgressFactory factory)
{
    g_progressFactory = factory;
}

bool CDataFile::isFolderOpAllowed(const QString &path)
{
    // Refuses a path that is itself a link. Links further up are resolved by realPath, so the
    // checks below judge the true location.
    if (path.isEmpty() || isLink(path))
        return false;
    const QString real = realPath(path);
    if (isProtected(real))
        return false;
    const QStringList roots = rootFolders();
    for (const QString &root : roots) {
        // Roots are tested again here, as the backup folder from the settings may be the home
        // folder or "/", and such a root must grant nothing.
        if (!isProtected(root) && isSameOrInside(real, root))
            return true;
    }
    return isInCollectionFolder(real);
}

bool CDataFile::rmDir(const QString &folder)
{
    if (isLink(folder))
        return false;
    const QFileInfo info(folder);
    // Nothing to remove counts as success. This also holds for a path that is a plain file, which
    // is left alone.
    if (!info.isDir())
        return true;
    if (!isFolderOpAllowed(folder))
        return false;
    return removeVisibleTree(info.absoluteFilePath());
}

bool CDataFile::removeDir(const QString &folder, CAppSettings *settings, QWidget *parent)
{
    const QFileInfo info(folder);
    // exists() follows links and is false for a dangling one, so isSymLink is asked too; the link
    // is then refused by isFolderOpAllowed.
    const bool exists = info.exists() || info.isSymLink();
    if (exists && !isFolderOpAllowed(folder))
        return false;

    CFolderProgress progress("Remove", settings, parent);
    if (!exists)
        return true;

    const QString path = info.absoluteFilePath();
    // Unlike rmDir, this takes hidden and special entries as well. The top level is walked here
    // rather than in removeWholeTree so that progress can advance once per entry.
    const QFileInfoList entries =
        QDir(path).entryInfoList(kAllEntries, QDir::Name | QDir::DirsFirst);
    progress.start(entries.size());
    for (const QFileInfo &entry : entries) {
        if (!removeEntry(entry))
            return false;
        progress.step();
    }
    return removeEmptyFolder(path);
}

namespace {
// The guards of a folder copy: a real source folder, a destination the
// program may write, neither inside the other.
bool mayCopyFolder(const QString &source, const QString &destination)
{
    // A missing source would leave an emptied destination behind a success.
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return false;
    if (!CDataFile::isFolderOpAllowed(destination))
        return false;
    const QString from = realPath(source);
    const QString to = realPath(destination);
    // cpDir removes the destination first, so a source inside it would be deleted before being
    // copied. A destination inside the source would become part of what is being copied.
    return !isSameOrInside(to, from) && !isInside(from, to);
}

// Copies the visible entries of source into the folder target, then syncs.
bool copyEntriesInto(const QString &source, const QString &target, CFolderProgress &progress, int *error)
{
    const QString sourcePath = QFileInfo(source).absoluteFilePath();
    const QFileInfoList entries = QDir(sourcePath).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    progress.start(entries.size());
    for (const QFileInfo &entry : entries) {
        if (!copyEntry(entry, target + QLatin1Char('/') + entry.fileName(), error))
            return false;
        progress.step();
    }
    if (duSyncFileSystem(target))
        return true;
    *error = errno;
    return false;
}
} // namespace

bool CDataFile::cpDir(const QString &source, const QString &destination, CAppSettings *settings,
                      QWidget *parent, int *error)
{
    // Gives the helpers a place to write when the caller wants no error number. If the guards
    // below refuse, the caller's variable keeps its old value.
    int ignored = 0;
    if (!error)
        error = &ignored;
    if (!mayCopyFolder(source, destination))
        return false;

    CFolderProgress progress("Copying", settings, parent);

    const QString target = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
    // The result needs no check: if the old folder is still there, making the new one fails on the
    // existing path and the copy ends.
    rmDir(target);
    if (!makeOneFolder(target, error))
        return false;
    return copyEntriesInto(source, target, progress, error);
}

void CDataFile::pause(int milliseconds)
{
    // A local event loop waits without freezing the window, so other events are handled during the
    // pause. Negative times count as 0.
    QEventLoop loop;
    QTimer::singleShot(qMax(0, milliseconds), &loop, &QEventLoop::quit);
    loop.exec();
}

QString CDataFile::getFreePath(const QString &base)
{
    // A name is taken if either the plain path or the path with the collection extension exists,
    // dangling links included. With books.qvd present, "books" is taken and "books1" is tried
    // next.
    auto taken = [](const QString &path) {
        const QFileInfo plain(path);
        const QFileInfo collection(path + kCollectionExt);
        return plain.exists() || plain.isSymLink() || collection.exists() || collection.isSymLink();
    };
    if (!taken(base))
        return base;
    for (int n = 1; n <= 999999; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
    return base + QStringLiteral("1000000");
}
