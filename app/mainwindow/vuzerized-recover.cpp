// Recovery at opening: what earlier versions left beside the collection
// is told, a collection file that a stopped save left
// missing is restored from its ".tmp" or ".000" file, and a ".000" file opened
// directly is offered for restoring in place of its collection.

#include "mainwindow/vuzerized.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QPair>
#include <QSet>
#include <QVector>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/collectionpaths.h"
#include "platform/diskutils.h"
#include "settings/shownpaths.h"
#include "collection/storage.h"
#include "platform/partfile.h"
#include "settings/appsettings.h"
#include "collection/datafile.h"
#include "dialogs/infodlgwin.h"
#include "mainwindow/statuswidget.h"
#include "platform/filereplace.h"
#include "settings/translate.h"

namespace {
QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

const QLatin1String kPrevious(".000");
const QLatin1String kTemporary(".tmp");

// A plain file that reads as a whole collection.
bool readsWhole(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return false;
    // Opened without following a link or waiting: a pipe put there since
    // the look holds nothing up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
        return false;
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_6);
    CDataFile scratch(nullptr, nullptr);
    return scratch.load(in, QString(), QString(), nullptr) == CDataFile::kLoadOk;
}

// The newest of "x.qvd.tmp" and "x.qvd.000" that reads whole; empty for none.
QString newestReadableVersion(const QString &target)
{
    QString best;
    QDateTime bestTime;
    for (const QLatin1String &suffix : {kTemporary, kPrevious}) {
        const QString candidate = target + suffix;
        if (!readsWhole(candidate))
            continue;
        const QDateTime time = QFileInfo(candidate).lastModified();
        if (best.isEmpty() || time > bestTime) {
            best = candidate;
            bestTime = time;
        }
    }
    return best;
}

// Puts a copy of version in target's place; the present target (if any) is
// kept as keep. version itself stays.
bool restoreCopy(const QString &version, const QString &target, const QString &keep)
{
    const QString work = target + QStringLiteral(".restore");
    if (duExistsOrLink(work) && !QFile::remove(work))
        return false;
    if (!QFile::copy(version, work))
        return false;
    if (!duKeepAndReplace(work, target, keep)) {
        QFile::remove(work);
        return false;
    }
    return true;
}
} // namespace

namespace {
// How many entries of a folder are looked at for what it holds, and how
// much of the note of leftovers already told is read.
const int kMaxListed = 200000;
const qint64 kMaxToldBytes = 256 * 1024;

// The most of a leftover file read for its header.
const int kMaxHeaderBytes = 1 << 20;

// What a leftover of an earlier version holds, in a few words; st is what
// lstat said of it (a plain file or a folder of the running account's).
// A file is read only through a descriptor that follows no link and waits
// on nothing, and only while it is still that plain file.
QString holdingsOf(const QFileInfo &entry, const struct stat &st)
{
    if (S_ISDIR(st.st_mode)) {
        int files = 0;
        int pictures = 0;
        QDirIterator it(entry.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        while (it.hasNext() && files < kMaxListed) {
            it.next();
            ++files;
            quint32 id = 0;
            if (CStorage::pictureIdOfName(it.fileName(), &id))
                ++pictures;
        }
        return tr_("a folder of %1 files, %2 of them pictures").arg(files).arg(pictures);
    }
    if (entry.fileName() == QLatin1String(".pkkept"))
        return tr_("a note of the pictures kept for other programs");
    const QString size = tr_("a file of %1 bytes").arg(qint64(st.st_size));
    const int fd = ::open(QFile::encodeName(entry.absoluteFilePath()).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return size;
    struct stat now;
    QByteArray bytes;
    if (::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == st.st_dev && now.st_ino == st.st_ino)
        bytes = duReadUpTo(fd, kMaxHeaderBytes);
    ::close(fd);
    CDataFile::sDBFile header;
    if (!bytes.isEmpty() && CDataFile::loadDBPreview(entry.absoluteFilePath(), header, QString(), &bytes))
        return tr_("a collection file: %1, %2 items")
            .arg(CShownPaths::path(header.title.left(200)))
            .arg(header.itemCount);
    return size;
}

// Whether a hidden name in a collection's folder is what an earlier
// version's swap of that collection's pair left (its work and replaced
// names, its record, the folder it kept aside): ".<name>~swap-…" or
// ".<name>~kept-…", a long name cut, a digest of it added.
bool isSwapLeftover(const QString &name, const QString &base)
{
    if (!name.startsWith(QLatin1Char('.')) || base.isEmpty())
        return false;
    int mark = name.indexOf(QLatin1String("~swap-"));
    if (mark < 0)
        mark = name.indexOf(QLatin1String("~kept-"));
    if (mark < 2)
        return false;
    QString stem = name.mid(1, mark - 1);
    static const QRegularExpression digest(QStringLiteral("~[0-9a-f]{8}$"));
    stem.remove(digest);
    return !stem.isEmpty() && base.startsWith(stem);
}
} // namespace

void CVuzerized::tellEarlierLeftovers()
{
    const QString name = m_dataFile->fileName;
    if (name.isEmpty() || m_dataFile->folder.isEmpty())
        return;
    QString collection = m_dataFile->folder + QLatin1Char('/') + name;
    if (collection.endsWith(QLatin1String(".qvd") + kPrevious))
        collection.chop(kPrevious.size());
    const QString folder = QFileInfo(collection).absolutePath();
    const QString base = CCollectionPaths::baseName(collection);
    // Only what the running account owns, plain files and folders, each
    // once however many names it has: another account's files beside the
    // collection are none of this program's, and a link, a pipe or a
    // device is no leftover (nor ever opened).
    struct SFound
    {
        QFileInfo entry;
        struct stat st;
    };
    QVector<SFound> found;
    QSet<QPair<quint64, quint64>> seen;
    const auto consider = [&](const QFileInfo &entry) {
        struct stat st;
        if (::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &st) != 0
            || st.st_uid != ::geteuid() || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            return;
        const QPair<quint64, quint64> key(quint64(st.st_dev), quint64(st.st_ino));
        if (seen.contains(key))
            return;
        seen.insert(key);
        found.append({entry, st});
    };
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (int looked = 0; it.hasNext() && looked < kMaxListed; ++looked) {
        it.next();
        if (isSwapLeftover(it.fileName(), base))
            consider(it.fileInfo());
    }
    consider(QFileInfo(CCollectionPaths::pictureFolder(collection) + QStringLiteral(".pkkept")));
    if (found.isEmpty())
        return;
    std::sort(found.begin(), found.end(), [](const SFound &a, const SFound &b) {
        return a.entry.absoluteFilePath() < b.entry.absoluteFilePath();
    });

    // Each is told once, whatever home or account meets it later again; the
    // note keeps each path as shown (no line break of a name splits it).
    const QString toldPath = m_settings->userFolder + QStringLiteral("/OstrelPK/leftovers-told");
    QSet<QString> told;
    {
        QFile note(toldPath);
        if (note.open(QIODevice::ReadOnly)) {
            const QStringList lines =
                QString::fromUtf8(note.read(kMaxToldBytes)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            told = QSet<QString>(lines.begin(), lines.end());
        }
    }
    QStringList lines;
    QStringList newlyTold;
    int untold = 0;
    for (const SFound &one : qAsConst(found)) {
        const QString path = CShownPaths::path(QDir::cleanPath(one.entry.absoluteFilePath()));
        if (told.contains(path))
            continue;
        newlyTold << path;
        // A bounded box: the first lines, and how many more there are.
        if (lines.size() < CShownPaths::kMaxLines)
            lines << path + QStringLiteral(" \u2014 ") + holdingsOf(one.entry, one.st);
        else
            ++untold;
    }
    if (lines.isEmpty())
        return;
    if (untold > 0)
        lines << tr_("and %1 more").arg(untold);
    const QString line = QStringLiteral("\r\n");
    CInfoDlgWin::showInfoMessageBox(
        tr_("Message"),
        tr_("An earlier version of this program left these beside the collection:") + line + lines.join(line)
            + line
            + tr_("This version no longer uses them, and nothing of them was changed. A folder may hold the "
                  "pictures of a collection that was replaced or restored then: look at them before you remove "
                  "them."),
        m_settings, this);
    QDir().mkpath(QFileInfo(toldPath).absolutePath());
    CPartFile part(toldPath);
    QFile out(part.path());
    if (part.isReady() && out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        const QStringList all = QStringList(told.begin(), told.end()) + newlyTold;
        out.write((all.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        out.close();
        part.commit(false);
    }
}

void CVuzerized::offerPreviousVersions()
{
    const QString name = m_dataFile->fileName;
    if (name.isEmpty() || m_dataFile->folder.isEmpty())
        return;
    const QString path = m_dataFile->folder + QLatin1Char('/') + name;

    // A missing collection file whose save stopped between its steps.
    if (!duExistsOrLink(path)) {
        const QString version = newestReadableVersion(path);
        if (version.isEmpty())
            return;
        const QString text = tr_("The collection file is missing, but a previous version was found:")
                             + QStringLiteral("\r\n") + QFileInfo(version).fileName()
                             + QStringLiteral("\r\n") + tr_("Would you like to restore it?");
        if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), text, m_settings, this, nullptr) != 0)
            return;
        const bool restored = version.endsWith(kTemporary)
                                  ? duKeepAndReplace(version, path, QString())
                                  : restoreCopy(version, path, QString());
        if (!restored) {
            CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Can't restore the previous version!"),
                                            m_settings, this);
            return;
        }
        m_statusWidget->addStatus(tr_("Restored from") + QLatin1Char(' ')
                                  + QFileInfo(version).fileName());
        return;
    }

    // "x.qvd.000" opened directly: the previous version of "x.qvd".
    if (!name.endsWith(kPrevious))
        return;
    const QString current = path.left(path.size() - kPrevious.size());
    const QFileInfo currentInfo(current);
    if (!currentInfo.isFile())
        return;
    const QString text = tr_("This file is the previous version of") + QLatin1Char(' ')
                         + currentInfo.fileName() + QStringLiteral(".\r\n")
                         + tr_("Would you like to restore it in place of that collection?");
    if (CInfoDlgWin::showAskMessageBox(tr_("Warning"), text, m_settings, this, nullptr) != 0)
        return;
    if (!readsWhole(path)) {
        // The refusal comes from the open that follows, naming the damage.
        return;
    }
    // The two change places: the collection becomes the previous version.
    if (!restoreCopy(path, current, path)) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Can't restore the previous version!"),
                                        m_settings, this);
        return;
    }
    m_dataFile->fileName = currentInfo.fileName();
    m_statusWidget->addStatus(tr_("Restored from") + QLatin1Char(' ') + name);
}
