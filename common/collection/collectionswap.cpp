// Swapping collection pairs so that a stop at any moment leaves one whole
// pair under the target's names.
#include "collection/collectionswap.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include "collection/collectionpaths.h"
#include "collection/collectionsavelock.h"
#include "collection/datafile.h"
#include "platform/diskutils.h"
#include "platform/fileidentity.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "platform/runhost.h"
#include "platform/runrecord.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>

namespace {

const QLatin1String kExt(".qvd");
const QLatin1String kMark("~swap-");
const QLatin1String kOldSuffix("-old");
// A collection file's kept previous version, and the name it has aside
// (after the replaced pictures' name).
const QLatin1String kPreviousSuffix(".000");
const QLatin1String kOldPreviousSuffix(".qvd.000");
const QLatin1String kRecordSuffix(".swap");
// A record is written under this name first and renamed when whole: a
// record under its own name is always complete.
const QLatin1String kUnfinishedSuffix(".swap-new");
// Characters of the target's name kept in the work names.
const int kStemChars = 60;
// Bounds of what a recovery reads.
const qint64 kMaxRecordBytes = 64 * 1024;
const int kMaxRecords = 1024;
// The state line comes first with a fixed width, so that a new state is
// written over the old one in place (one small write in the first block).
const int kStateWidth = 8;

const QString kBuild = QStringLiteral("build");     // the work pair is being made
const QString kSwap = QStringLiteral("swap");       // renames may have begun
const QString kForward = QStringLiteral("forward"); // a recovery finishes it
const QString kBack = QStringLiteral("back");       // a recovery rolls it back
const QString kUndone = QStringLiteral("undone");   // rolled back; work names remain

void (*g_hook)(int) = nullptr;

void reached(int step)
{
    if (g_hook)
        g_hook(step);
}

bool exists(const QString &path)
{
    return duExistsOrLink(path);
}

// An identity as the record keeps it: "<device>:<inode>:<size>:<time>", or
// "-" for nothing.
QString identityText(const CFileIdentity &id)
{
    if (!id.exists)
        return QStringLiteral("-");
    return QStringLiteral("%1:%2:%3:%4").arg(id.device).arg(id.inode).arg(id.size).arg(id.modifiedNs);
}

bool identityFromText(const QString &text, CFileIdentity &id)
{
    id = CFileIdentity();
    if (text == QLatin1String("-"))
        return true;
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 4)
        return false;
    bool ok[4];
    id.device = parts.at(0).toULongLong(&ok[0]);
    id.inode = parts.at(1).toULongLong(&ok[1]);
    id.size = parts.at(2).toLongLong(&ok[2]);
    id.modifiedNs = parts.at(3).toLongLong(&ok[3]);
    id.exists = true;
    return ok[0] && ok[1] && ok[2] && ok[3];
}

bool sameEntry(const CFileIdentity &a, const CFileIdentity &b)
{
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// What a name holds measured against the entry the record proves it held:
// nothing, that entry, or another. A folder is the same entry by device and
// inode (pictures may come and go in it), a file by its whole identity.
enum EEntry { kNothing, kProven, kOther };

EEntry entryAt(const QString &path, const CFileIdentity &proven, bool folder)
{
    const CFileIdentity now = CFileIdentity::ofEntry(path);
    if (!now.exists)
        return exists(path) ? kOther : kNothing;
    if (!sameEntry(now, proven))
        return kOther;
    if (!folder && (now.size != proven.size || now.modifiedNs != proven.modifiedNs))
        return kOther;
    return kProven;
}

// What the target's picture name holds.
enum EPictures { kPicturesNone, kPicturesNew, kPicturesOwn, kPicturesOther };

QString cleanAbsolute(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The picture folder that belongs to a collection file, without its "/".
QString pictureFolderOf(const QString &collectionFile)
{
    QString folder = CCollectionPaths::pictureFolder(collectionFile);
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return cleanAbsolute(folder);
}

// The run token in a record's file name ("<token>-<id>.swap", the token
// "<pid>-<start>-<mark>"); empty when the name has another form.
QString tokenOfRecordName(const QString &name)
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9]+-[0-9]+-[0-9a-f]+)-[0-9a-f]+\\.swap(-new)?$"));
    const QRegularExpressionMatch match = form.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool isToken(const QString &token)
{
    return CRunRecord::isMarkedToken(token);
}

// Renames a picture folder without ever replacing what has the new name.
bool moveNoReplace(const QString &from, const QString &to)
{
    if (exists(to))
        return false;
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Removes a name a swap made: a folder with all it holds (through the
// folder guard, which is told this name is the program's own), a file, or
// a link itself, never what it points at.
bool removeOwn(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    CDataFile::addFolderRoot(path);
    const bool removed = CDataFile::removeDir(path);
    CDataFile::removeFolderRoot(path);
    return removed;
}

bool syncHandle(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    return true;
#endif
}

// Takes the lock of an open record without waiting; a live run holds the
// lock of its record as long as it works on it. Where the file system keeps
// no locks the swap goes on without one (a record is then judged by its
// run alone), and the user is told once.
bool lockHandle(QFile &file)
{
#ifdef Q_OS_UNIX
    if (duFlock(file.handle(), LOCK_EX | LOCK_NB) == 0)
        return true;
    if (!duLockUnsupported(errno))
        return false;
    CCollectionSaveLock::noteNoLocking();
    return true;
#else
    Q_UNUSED(file);
    return true;
#endif
}

// Whether the open record is still the file under its name (a run that
// finished removed it while this one opened it).
bool isStillNamed(QFile &file, const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat open {}, named {};
    if (::fstat(file.handle(), &open) != 0 || ::lstat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    return S_ISREG(named.st_mode) && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
#else
    Q_UNUSED(file);
    return QFileInfo(path).isFile();
#endif
}

} // namespace

struct CCollectionSwap::sRecord
{
    QString path; // the record's name
    QFile file;   // open (and locked) while this run works on the record
    QString state, run, host, boot;
    QString target, pictures, work, workPictures, old;
    bool madeFolder = false;
    // What the names held before the first rename; a record without them
    // (written by an earlier version, or before its work pair was whole)
    // proves nothing but its names.
    bool proven = false;
    CFileIdentity targetId, picturesId, workId, workPicturesId, previousId;

    QString folder() const { return QFileInfo(target).absolutePath(); }
    // The target's kept previous version, and its name while it is aside.
    QString previous() const { return target + kPreviousSuffix; }
    QString oldPrevious() const { return old + kOldPreviousSuffix; }

    QByteArray stateLine(const QString &value) const
    {
        return "state=" + value.toLatin1().leftJustified(kStateWidth, ' ') + '\n';
    }

    QByteArray bytes() const
    {
        QByteArray out = stateLine(state);
        auto add = [&out](const char *key, const QString &value) {
            out += QByteArray(key) + '=' + QUrl::toPercentEncoding(value) + '\n';
        };
        add("run", run);
        add("host", host);
        add("boot", boot);
        add("target", target);
        add("pictures", pictures);
        add("work", work);
        add("workPictures", workPictures);
        add("old", old);
        add("madeFolder", madeFolder ? QStringLiteral("1") : QStringLiteral("0"));
        out += "end=1\n";
        return out;
    }

    bool parse(const QByteArray &bytes)
    {
        QMap<QByteArray, QString> values;
        for (const QByteArray &line : bytes.split('\n')) {
            const int equals = line.indexOf('=');
            if (equals > 0)
                values.insert(line.left(equals), QUrl::fromPercentEncoding(line.mid(equals + 1)));
        }
        if (values.value("end") != QLatin1String("1"))
            return false;
        state = values.value("state").trimmed();
        run = values.value("run");
        host = values.value("host");
        boot = values.value("boot");
        target = values.value("target");
        pictures = values.value("pictures");
        work = values.value("work");
        workPictures = values.value("workPictures");
        old = values.value("old");
        madeFolder = values.value("madeFolder") == QLatin1String("1");
        proven = false;
        // The proof is one line after the rest: cut short, it is not there.
        const QStringList proof = values.value("proof").split(QLatin1Char(';'));
        if (proof.size() == 6 && proof.at(5) == QLatin1String("end")) {
            proven = identityFromText(proof.at(0), targetId) && identityFromText(proof.at(1), picturesId)
                     && identityFromText(proof.at(2), workId)
                     && identityFromText(proof.at(3), workPicturesId)
                     && identityFromText(proof.at(4), previousId);
        }
        return true;
    }

    QByteArray proofLine() const
    {
        const QStringList ids{identityText(targetId), identityText(picturesId), identityText(workId),
                              identityText(workPicturesId), identityText(previousId),
                              QStringLiteral("end")};
        return "proof=" + ids.join(QLatin1Char(';')).toLatin1() + '\n';
    }

    // Notes what the names hold now and adds it to the record on the disk.
    bool writeProof()
    {
        targetId = CFileIdentity::ofEntry(target);
        picturesId = CFileIdentity::ofEntry(pictures);
        workId = CFileIdentity::ofEntry(work);
        workPicturesId = CFileIdentity::ofEntry(workPictures);
        // A folder under that name is no collection's kept version.
        const QFileInfo previousInfo(previous());
        previousId = previousInfo.isDir() && !previousInfo.isSymLink() ? CFileIdentity()
                                                                       : CFileIdentity::ofEntry(previous());
        const QByteArray line = proofLine();
        if (!workId.exists || !workPicturesId.exists || !file.isOpen() || !file.seek(file.size())
            || file.write(line) != line.size() || !syncHandle(file))
            return false;
        proven = true;
        return true;
    }

    // A name of this swap: hidden, beside the target, carrying its run.
    bool isOwnName(const QString &path) const
    {
        const QFileInfo info(path);
        return cleanAbsolute(path) == path && info.absolutePath() == folder()
               && info.fileName().startsWith(QLatin1Char('.'))
               && info.fileName().contains(kMark + run + QLatin1Char('-'));
    }

    // Whether the record names a swap's own names beside a collection file
    // and a state this program writes: a recovery acts on nothing else.
    bool isSound() const
    {
        static const QStringList states{kBuild, kSwap, kForward, kBack, kUndone};
        const QString name = QFileInfo(target).fileName();
        return states.contains(state) && isToken(run) && !name.isEmpty()
               && QDir::isAbsolutePath(target) && cleanAbsolute(target) == target
               && folder() != QLatin1String("/") && pictures == pictureFolderOf(target)
               && pictures != target && !isOwnName(target) && isOwnName(workPictures)
               && work == workPictures + kExt && old == workPictures + kOldSuffix
               && (!proven
                   || (workId.exists && workPicturesId.exists && !sameEntry(workId, targetId)
                       && !sameEntry(workPicturesId, picturesId) && !sameEntry(workId, previousId)));
    }

    // Writes the new state over the old one, on the disk before any step
    // that depends on it.
    bool writeState(const QString &value)
    {
        state = value;
        const QByteArray line = stateLine(value);
        return file.isOpen() && file.seek(0) && file.write(line) == line.size() && syncHandle(file);
    }

    void remove()
    {
        QFile::remove(path);
        file.close();
    }

    EPictures picturesAt() const
    {
        if (entryAt(pictures, workPicturesId, true) == kProven)
            return kPicturesNew;
        switch (entryAt(pictures, picturesId, true)) {
        case kNothing:
            return kPicturesNone;
        case kProven:
            return kPicturesOwn;
        default:
            return kPicturesOther;
        }
    }

    // Whether the work file was renamed into place: 1 yes (the target's name
    // holds it), -1 no (it is still under its work name, or the target's name
    // holds what it held before), 0 when the record cannot tell.
    int fileDirection() const
    {
        if (entryAt(target, workId, false) == kProven)
            return 1;
        if (entryAt(work, workId, false) == kProven)
            return -1;
        const EEntry now = entryAt(target, targetId, false);
        if (now == kProven || (now == kNothing && !targetId.exists))
            return -1;
        return 0;
    }

    // Whether a roll-back can put every entry back: each of the swap's names
    // holds nothing or what the record proves, and the target's names are
    // free where something goes back.
    bool backIsClear() const
    {
        const EPictures now = picturesAt();
        const EEntry workFolder = entryAt(workPictures, workPicturesId, true);
        const EEntry replaced = entryAt(old, picturesId, true);
        const EEntry replacedPrevious = entryAt(oldPrevious(), previousId, false);
        if (workFolder == kOther || replaced == kOther || replacedPrevious == kOther
            || entryAt(work, workId, false) == kOther)
            return false;
        if (now == kPicturesNew && workFolder != kNothing)
            return false;
        if (replaced == kProven && now != kPicturesNew && now != kPicturesNone)
            return false;
        return replacedPrevious != kProven || !exists(previous());
    }

    // Rolls back: the target's names get the old pair again, then the work
    // names go. Each step looks at what is there, so it can be run again
    // after a stop. False (nothing changed, the record stays) when the
    // names hold what the record does not prove.
    bool rollBack()
    {
        if (!proven || !backIsClear())
            return false;
        const QString where = folder();
        if (picturesAt() == kPicturesNew) {
            if (!moveNoReplace(pictures, workPictures))
                return false;
            duSyncFolder(where);
        }
        if (entryAt(old, picturesId, true) == kProven) {
            if (!moveNoReplace(old, pictures))
                return false;
            duSyncFolder(where);
        }
        if (entryAt(oldPrevious(), previousId, false) == kProven) {
            if (!moveNoReplace(oldPrevious(), previous()))
                return false;
            duSyncFolder(where);
        }
        reached(kRecoveryPlaced);
        if (!writeState(kUndone))
            return false;
        return clearWork();
    }

    // The work names go (the work pair, the folder the swap made while it is
    // empty), then the record. With its proof only the entries it proves
    // go; before it (a run stopped while building) the work names are the
    // run's own hidden names and nothing else was moved yet.
    bool clearWork()
    {
        if (proven) {
            const EEntry workFolder = entryAt(workPictures, workPicturesId, true);
            const EEntry workFile = entryAt(work, workId, false);
            if (workFolder == kOther || workFile == kOther || exists(old) || exists(oldPrevious()))
                return false;
            if ((workFolder == kProven && !removeOwn(workPictures))
                || (workFile == kProven && !removeOwn(work)))
                return false;
        } else if (!removeOwn(workPictures) || !removeOwn(work)) {
            return false;
        }
        if (madeFolder)
            QDir().rmdir(folder());
        reached(kRecoveryCleared);
        remove();
        return true;
    }

    bool forwardIsClear() const
    {
        const EPictures now = picturesAt();
        if (now == kPicturesOwn || now == kPicturesOther || exists(work))
            return false;
        return entryAt(workPictures, workPicturesId, true) != kOther
               && entryAt(old, picturesId, true) != kOther
               && entryAt(oldPrevious(), previousId, false) != kOther;
    }

    // Finishes: the new pair is in place (the file was renamed, and the
    // pictures before it), the replaced pictures and previous version go,
    // then the record. False (nothing changed, the record stays) when the
    // names hold what the record does not prove.
    bool rollForward()
    {
        if (!proven || !forwardIsClear())
            return false;
        if (picturesAt() == kPicturesNone && entryAt(workPictures, workPicturesId, true) == kProven) {
            if (!moveNoReplace(workPictures, pictures))
                return false;
            duSyncFolder(folder());
        }
        reached(kRecoveryPlaced);
        // The replaced pair's previous version names the replaced pictures.
        if ((entryAt(old, picturesId, true) == kProven && !removeOwn(old))
            || (entryAt(oldPrevious(), previousId, false) == kProven && !removeOwn(oldPrevious()))
            || (entryAt(previous(), previousId, false) == kProven && !QFile::remove(previous())))
            return false;
        reached(kRecoveryCleared);
        remove();
        return true;
    }

    // A recovery's decision: past the file's rename the new pair stays. A
    // record without its proof only says which names were meant: acting on
    // which of them happen to exist could give the target another's
    // pictures, so it is kept.
    bool settle()
    {
        if (state == kBuild || state == kUndone)
            return clearWork();
        if (!proven)
            return false;
        if (state == kSwap) {
            const int direction = fileDirection();
            if (direction == 0 || !(direction > 0 ? forwardIsClear() : backIsClear()))
                return false;
            if (!writeState(direction > 0 ? kForward : kBack))
                return false;
            reached(kRecoveryMarked);
        }
        if (state == kForward)
            return rollForward();
        if (state == kBack)
            return rollBack();
        return false;
    }

    // What a kept record tells the user.
    sLeftSwap leftOver() const
    {
        sLeftSwap left;
        left.target = target;
        left.record = path;
        for (const QString &name : {work, workPictures, old, oldPrevious()}) {
            if (exists(name))
                left.found << name;
        }
        return left;
    }
};

CCollectionSwap::CCollectionSwap(const QString &targetFile, const QString &targetPictures)
    : m_record(new sRecord)
{
    m_record->target = cleanAbsolute(targetFile);
    QString pictures = targetPictures;
    while (pictures.size() > 1 && pictures.endsWith(QLatin1Char('/')))
        pictures.chop(1);
    m_record->pictures = cleanAbsolute(pictures);
}

CCollectionSwap::~CCollectionSwap()
{
    abandon();
}

QString CCollectionSwap::workFile() const
{
    return m_record->work;
}

QString CCollectionSwap::workPictures() const
{
    return m_record->workPictures;
}

bool CCollectionSwap::begin()
{
    sRecord &r = *m_record;
    if (m_begun || r.target.isEmpty() || r.pictures.isEmpty())
        return false;
    const QString folder = r.folder();
    r.run = CPartFile::runToken();
    r.host = CRunHost::hostName();
    r.boot = CRunHost::bootId();
    r.state = kBuild;
    r.madeFolder = !exists(folder);

    const QString records = CPartFile::recordFolderPath();
    if (!duMakePrivateFolder(records))
        return false;
    QString stem = CCollectionPaths::baseName(r.target).left(kStemChars);
    if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
        stem.chop(1);
    QString recordName;
    for (int attempt = 0; attempt < 16 && recordName.isEmpty(); ++attempt) {
        const QString id = QString::number(QRandomGenerator::global()->generate(), 16);
        r.workPictures = folder + QStringLiteral("/.") + stem + kMark + r.run + QLatin1Char('-') + id;
        r.work = r.workPictures + kExt;
        r.old = r.workPictures + kOldSuffix;
        const QString name = r.run + QLatin1Char('-') + id + kRecordSuffix;
        if (!exists(r.work) && !exists(r.workPictures) && !exists(r.old) && !exists(r.oldPrevious())
            && !exists(records + QLatin1Char('/') + name))
            recordName = name;
    }
    if (recordName.isEmpty() || !r.isSound())
        return false;

    // Written whole under a name of its own, then given the record's name.
    const QString path = records + QLatin1Char('/') + recordName;
    r.path = path + QStringLiteral("-new");
    r.file.setFileName(r.path);
    const QByteArray bytes = r.bytes();
    if (!r.file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return false;
    if (!lockHandle(r.file) || r.file.write(bytes) != bytes.size() || !syncHandle(r.file)
        || std::rename(QFile::encodeName(r.path).constData(), QFile::encodeName(path).constData()) != 0) {
        r.remove();
        return false;
    }
    r.path = path;
    if (!duSyncFolder(records)) {
        r.remove();
        return false;
    }
    reached(kRecorded);
    if (r.madeFolder) {
        if (!QDir().mkpath(folder)) {
            r.remove();
            return false;
        }
        duSyncFolder(QFileInfo(folder).absolutePath());
    }
    m_begun = true;
    return true;
}

bool CCollectionSwap::commit()
{
    if (!m_begun)
        return false;
    sRecord &r = *m_record;
    const QString folder = r.folder();
    reached(kBuilt);
    const QFileInfo work(r.work);
    const QFileInfo workPictures(r.workPictures);
    // The work pair reaches the disk before any name points at it.
    if (!work.isFile() || work.isSymLink() || !workPictures.isDir() || workPictures.isSymLink()
        || !duSyncFileSystem(folder) || !r.writeProof() || !r.writeState(kSwap)) {
        // Nothing was renamed: only the work names go.
        r.state = kBuild;
        abandon();
        return false;
    }
    reached(kSwapping);

    bool ok = true;
    if (r.picturesId.exists) {
        ok = moveNoReplace(r.pictures, r.old) && duSyncFolder(folder);
        if (ok)
            reached(kOldAside);
    }
    // The previous version goes with the pictures it names.
    if (ok && r.previousId.exists) {
        ok = moveNoReplace(r.previous(), r.oldPrevious()) && duSyncFolder(folder);
        if (ok)
            reached(kPreviousAside);
    }
    ok = ok && moveNoReplace(r.workPictures, r.pictures) && duSyncFolder(folder);
    if (ok)
        reached(kNewPictures);
    // rename() replaces the target's file in one step.
    ok = ok
         && std::rename(QFile::encodeName(r.work).constData(), QFile::encodeName(r.target).constData())
                == 0;
    m_begun = false;
    if (!ok) {
        // The record says so before the renames are undone; should the
        // undo not get through, a later run finishes it.
        r.writeState(kBack);
        r.rollBack();
        r.file.close();
        return false;
    }
    // The new pair is in place even should the folder's sync fail.
    duSyncFolder(folder);
    reached(kNewFile);
    if (removeOwn(r.old) && removeOwn(r.oldPrevious())) {
        reached(kOldRemoved);
        r.remove();
    }
    // Otherwise the record stays: a later run removes the replaced pair.
    r.file.close();
    return true;
}

void CCollectionSwap::abandon()
{
    if (!m_begun)
        return;
    m_begun = false;
    sRecord &r = *m_record;
    // Before the renames only the work names exist.
    if (r.state == kBuild)
        r.clearWork();
    r.file.close();
}

int CCollectionSwap::recover(const QString &targetFile, QList<sLeftSwap> *left)
{
    const QString records = CPartFile::recordFolderPath();
    const QFileInfo recordsInfo(records);
    if (!recordsInfo.isDir() || recordsInfo.isSymLink())
        return 0;
    const QString wanted = cleanAbsolute(targetFile);
    const QString wantedReal = duRealPath(targetFile);
    const QStringList names =
        QDir(records).entryList({QStringLiteral("*") + kRecordSuffix, QStringLiteral("*") + kUnfinishedSuffix},
                                QDir::Files | QDir::NoSymLinks, QDir::Name);
    int settled = 0;
    for (int i = 0; i < names.size() && i < kMaxRecords; ++i) {
        const QString name = names.at(i);
        const QString token = tokenOfRecordName(name);
        if (token.isEmpty())
            continue;
        sRecord r;
        r.path = records + QLatin1Char('/') + name;
        r.file.setFileName(r.path);
        if (!r.file.open(QIODevice::ReadWrite))
            continue;
        // A live run holds its record's lock; the record of one that just
        // finished is no longer there under its name.
        if (!lockHandle(r.file) || !isStillNamed(r.file, r.path) || r.file.size() > kMaxRecordBytes)
            continue;
        if (name.endsWith(kUnfinishedSuffix)) {
            // Its run stopped before the record was whole, so before
            // anything else of the swap was made.
            if (CPartFile::isRunGone(token))
                r.remove();
            continue;
        }
        if (!r.parse(r.file.read(kMaxRecordBytes)) || r.run != token || !r.isSound())
            continue;
        if (!CRunHost::isThisHost(r.host))
            continue;
        if (CRunHost::isThisBoot(r.host, r.boot) && !CPartFile::isRunGone(r.run))
            continue;
        if (!wanted.isEmpty() && r.target != wanted && duRealPath(r.target) != wantedReal)
            continue;
        if (r.settle())
            ++settled;
        else if (left)
            left->append(r.leftOver());
    }
    return settled;
}

QStringList CCollectionSwap::sharingCollections(const QString &targetFile)
{
    const QFileInfo info(targetFile);
    const QString name = info.fileName();
    QStringList others;
    for (const QString &sharing : CCollectionPaths::filesSharingPictures(targetFile)) {
        if (sharing != name && sharing != name + kPreviousSuffix)
            others << info.absolutePath() + QLatin1Char('/') + sharing;
    }
    return others;
}

void CCollectionSwap::setStepHook(void (*hook)(int step))
{
    g_hook = hook;
}
