// The record of a swap of collection pairs, its two copies on disk, and the
// recovery that settles a swap from what the record proves.
#include "collection/swaprecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include "collection/collectionpaths.h"
#include "collection/collectionsavelock.h"
#include "collection/datafile.h"
#include "collection/keptaside.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "platform/runrecord.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>

namespace {

const QLatin1String kOldPreviousSuffix(".qvd.000");
// The state line comes first with a fixed width, so that a new state is
// written over the old one in place (one small write in the first block).
const int kStateWidth = 8;

const QString kBuild = QStringLiteral("build");     // the work pair is being made
const QString kSwap = QStringLiteral("swap");       // renames may have begun
const QString kForward = QStringLiteral("forward"); // a recovery finishes it
const QString kBack = QStringLiteral("back");       // a recovery rolls it back
const QString kUndone = QStringLiteral("undone");   // rolled back; work names remain

void (*g_hook)(int) = nullptr;

bool exists(const QString &path)
{
    return duExistsOrLink(path);
}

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

// An identity as the record keeps it: "<device>:<inode>:<size>:<time>", or
// "-" for nothing. A rename changes an entry's change time: the record
// compares what a rename keeps.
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

// The identities of a "made=" or "proof=" line; false unless the line is
// whole (its last field "end") and each identity reads.
bool identitiesFromText(const QString &text, const QList<CFileIdentity *> &into)
{
    const QStringList fields = text.split(QLatin1Char(';'));
    if (fields.size() != into.size() + 1 || fields.last() != QLatin1String("end"))
        return false;
    for (int i = 0; i < into.size(); ++i) {
        if (!identityFromText(fields.at(i), *into.at(i)))
            return false;
    }
    return true;
}

QByteArray identitiesLine(const char *key, const QList<CFileIdentity> &ids)
{
    QStringList fields;
    for (const CFileIdentity &id : ids)
        fields << identityText(id);
    fields << QStringLiteral("end");
    return QByteArray(key) + '=' + fields.join(QLatin1Char(';')).toLatin1() + '\n';
}

// When the entry path names (never followed) was made, in nanoseconds; -1
// where the file system does not keep it.
qint64 birthOf(const QString &path)
{
#if defined(Q_OS_LINUX) && defined(STATX_BTIME)
    struct statx st;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) == 0
        && (st.stx_mask & STATX_BTIME))
        return qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
#else
    Q_UNUSED(path);
#endif
    return -1;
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

} // namespace

bool CSwapRecord::moveNoReplace(const QString &from, const QString &to)
{
    if (exists(to)) {
        errno = EEXIST;
        return false;
    }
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

// A folder goes through the folder guard, which is told this name is the
// program's own.
bool CSwapRecord::removeOwn(const QString &path)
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

namespace {

// An entry that holds nothing: a plain empty file, or a real folder without
// any entry. Removing it loses nothing, whoever made it.
bool isEmptyEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    if (info.isDir())
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
    return info.isFile() && info.size() == 0;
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

} // namespace

QString CSwapRecord::buildState()
{
    return kBuild;
}

QString CSwapRecord::swapState()
{
    return kSwap;
}

QString CSwapRecord::forwardState()
{
    return kForward;
}

QString CSwapRecord::backState()
{
    return kBack;
}

QString CSwapRecord::folder() const
{
    return QFileInfo(target).absolutePath();
}

QString CSwapRecord::previous() const
{
    return target + kPreviousSuffix;
}

QString CSwapRecord::oldPrevious() const
{
    return old + kOldPreviousSuffix;
}

QString CSwapRecord::besidePath() const
{
    return besideOf(workPictures);
}

QString CSwapRecord::besideOf(const QString &workPictures)
{
    return workPictures + kRecordSuffix;
}

QByteArray CSwapRecord::bytes() const
{
    QByteArray out = "state=" + state.toLatin1().leftJustified(kStateWidth, ' ') + '\n';
    auto add = [&out](const char *key, const QString &value) {
        out += QByteArray(key) + '=' + QUrl::toPercentEncoding(value) + '\n';
    };
    add("run", run);
    add("host", host);
    add("boot", boot);
    add("user", user);
    add("target", target);
    add("pictures", pictures);
    add("work", work);
    add("workPictures", workPictures);
    add("old", old);
    add("madeFolder", madeFolder ? QStringLiteral("1") : QStringLiteral("0"));
    add("beside", besideKept ? QStringLiteral("1") : QStringLiteral("0"));
    if (!markDigest.isEmpty())
        add("mark", markDigest);
    out += "end=1\n";
    return out;
}

bool CSwapRecord::parse(const QByteArray &bytes)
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
    user = values.value("user");
    target = values.value("target");
    pictures = values.value("pictures");
    work = values.value("work");
    workPictures = values.value("workPictures");
    old = values.value("old");
    madeFolder = values.value("madeFolder") == QLatin1String("1");
    besideKept = values.value("beside") == QLatin1String("1");
    markDigest = values.value("mark");
    // Each later line is whole only with its closing "end": cut short, it
    // is not there.
    // "made=<file>;<folder>;<file's birth>;<folder's birth>;end".
    const QStringList madeFields = values.value("made").split(QLatin1Char(';'));
    made = madeFields.size() == 5
           && identitiesFromText(madeFields.mid(0, 2).join(QLatin1Char(';')) + QStringLiteral(";end"),
                                 {&madeWorkId, &madeWorkPicturesId});
    bool births[2] = {false, false};
    madeWorkBirth = madeFields.value(2).toLongLong(&births[0]);
    madeWorkPicturesBirth = madeFields.value(3).toLongLong(&births[1]);
    made = made && births[0] && births[1] && madeFields.value(4) == QLatin1String("end");
    if (!made) {
        madeWorkId = madeWorkPicturesId = CFileIdentity();
        madeWorkBirth = madeWorkPicturesBirth = -1;
    }
    proven = identitiesFromText(values.value("proof"),
                                {&targetId, &picturesId, &workId, &workPicturesId, &previousId});
    return true;
}

bool CSwapRecord::isOwnName(const QString &path) const
{
    const QFileInfo info(path);
    return cleanAbsolute(path) == path && info.absolutePath() == folder()
           && info.fileName().startsWith(QLatin1Char('.'))
           && info.fileName().contains(kMark + run + QLatin1Char('-'));
}

bool CSwapRecord::isSound() const
{
    static const QStringList states{kBuild, kSwap, kForward, kBack, kUndone};
    const QString name = QFileInfo(target).fileName();
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    return states.contains(state) && CRunRecord::isMarkedToken(run) && !name.isEmpty()
           && (markDigest.isEmpty() || digest.match(markDigest).hasMatch())
           && QDir::isAbsolutePath(target) && cleanAbsolute(target) == target
           && folder() != QLatin1String("/") && pictures == pictureFolderOf(target)
           && pictures != target && !isOwnName(target) && isOwnName(workPictures)
           && work == workPictures + kExt && old == workPictures + kOldSuffix
           && (!made || (madeWorkId.exists && madeWorkPicturesId.exists))
           && (!proven
               || (workId.exists && workPicturesId.exists && !sameEntry(workId, targetId)
                   && !sameEntry(workPicturesId, picturesId) && !sameEntry(workId, previousId)));
}

bool CSwapRecord::rebase(const QString &here)
{
    const QString was = folder();
    if (here.isEmpty() || was == here)
        return !here.isEmpty();
    // Its own folder by another path: the same folder on disk. A folder of
    // that path that is not this one holds the swap the record is of.
    if (exists(was) && !sameFolder(was, here))
        return false;
    for (QString *name : {&target, &pictures, &work, &workPictures, &old})
        *name = here + name->mid(was.size());
    return isSound();
}

QString CSwapRecord::key() const
{
    const QString name = QFileInfo(workPictures).fileName();
    const int at = name.lastIndexOf(kMark);
    return at < 0 ? QString() : name.mid(at + kMark.size());
}

namespace {
QString digestOf(const QByteArray &mark)
{
    return QString::fromLatin1(QCryptographicHash::hash(mark, QCryptographicHash::Sha256).toHex());
}

QString markPath(const CSwapRecord &r, const QString &folderPath, bool replaced)
{
    return folderPath + QLatin1Char('/') + CSwapRecord::kMarkPrefix + r.key()
           + (replaced ? QStringLiteral("-old") : QStringLiteral("-new"));
}

// The longest mark file read.
const qint64 kMaxMarkBytes = 256;
} // namespace

void CSwapRecord::makeMark()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    mark = bytes.toHex();
    markDigest = digestOf(mark);
}

bool CSwapRecord::writeMark(const QString &folderPath, bool replaced)
{
#ifdef Q_OS_UNIX
    if (mark.isEmpty() || key().isEmpty()) {
        error = EINVAL;
        return false;
    }
    // Readable by this account alone: another cannot copy it into a folder.
    const QString path = markPath(*this, folderPath, replaced);
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    const bool written = ::write(fd, mark.constData(), size_t(mark.size())) == mark.size() && ::fsync(fd) == 0;
    const int failed = errno;
    if (::close(fd) != 0 || !written) {
        error = written ? errno : failed;
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    return true;
#else
    Q_UNUSED(folderPath);
    Q_UNUSED(replaced);
    error = ENOSYS;
    return false;
#endif
}

bool CSwapRecord::carriesMark(const QString &folderPath, bool replaced) const
{
#ifdef Q_OS_UNIX
    if (markDigest.isEmpty() || key().isEmpty())
        return false;
    struct stat st;
    if (::lstat(QFile::encodeName(folderPath).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const int fd = ::open(QFile::encodeName(markPath(*this, folderPath, replaced)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == runningAccount()
        && st.st_size <= kMaxMarkBytes) {
        bytes.resize(int(kMaxMarkBytes));
        const ssize_t got = ::read(fd, bytes.data(), size_t(bytes.size()));
        bytes.resize(got > 0 ? int(got) : 0);
    }
    ::close(fd);
    return !bytes.isEmpty() && digestOf(bytes) == markDigest;
#else
    Q_UNUSED(folderPath);
    Q_UNUSED(replaced);
    return false;
#endif
}

bool CSwapRecord::holdsOnlyMarks(const QString &folderPath)
{
    const QStringList names =
        QDir(folderPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(kMarkPrefix))
            return false;
    }
    return true;
}

void CSwapRecord::removeMark(const QString &folderPath, bool replaced)
{
    if (carriesMark(folderPath, replaced))
        QFile::remove(markPath(*this, folderPath, replaced));
}

bool CSwapRecord::append(const QByteArray &line)
{
    bool written = false;
    for (sCopy *copy : {&home, &beside}) {
        QFile &file = copy->file;
        if (!file.isOpen())
            continue;
        if (!file.seek(file.size()) || file.write(line) != line.size() || !syncHandle(file)) {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        written = true;
    }
    return written;
}

bool CSwapRecord::writeState(const QString &value)
{
    state = value;
    const QByteArray line = "state=" + value.toLatin1().leftJustified(kStateWidth, ' ') + '\n';
    bool written = false;
    for (sCopy *copy : {&home, &beside}) {
        QFile &file = copy->file;
        if (!file.isOpen())
            continue;
        if (!file.seek(0) || file.write(line) != line.size() || !syncHandle(file)) {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        written = true;
    }
    return written;
}

bool CSwapRecord::noteMade()
{
    madeWorkId = CFileIdentity::ofEntry(work);
    madeWorkPicturesId = CFileIdentity::ofEntry(workPictures);
    if (!madeWorkId.exists || !madeWorkPicturesId.exists) {
        error = ENOENT;
        return false;
    }
    madeWorkBirth = birthOf(work);
    madeWorkPicturesBirth = birthOf(workPictures);
    const QByteArray line = "made=" + identityText(madeWorkId).toLatin1() + ';'
                            + identityText(madeWorkPicturesId).toLatin1() + ';' + QByteArray::number(madeWorkBirth)
                            + ';' + QByteArray::number(madeWorkPicturesBirth) + ";end\n";
    if (!append(line))
        return false;
    made = true;
    return true;
}

bool CSwapRecord::writeProof()
{
    targetId = CFileIdentity::ofEntry(target);
    picturesId = CFileIdentity::ofEntry(pictures);
    workId = CFileIdentity::ofEntry(work);
    workPicturesId = CFileIdentity::ofEntry(workPictures);
    // A folder under that name is no collection's kept version.
    const QFileInfo previousInfo(previous());
    previousId = previousInfo.isDir() && !previousInfo.isSymLink() ? CFileIdentity()
                                                                   : CFileIdentity::ofEntry(previous());
    // The work pair is what was made under the work names (filled since).
    if (!workId.exists || !workPicturesId.exists
        || (made && (!sameEntry(workId, madeWorkId) || !sameEntry(workPicturesId, madeWorkPicturesId)))) {
        error = ENOENT;
        return false;
    }
    if (!append(identitiesLine("proof", {targetId, picturesId, workId, workPicturesId, previousId})))
        return false;
    proven = true;
    return true;
}

void CSwapRecord::close()
{
    home.file.close();
    beside.file.close();
}

void CSwapRecord::remove()
{
    // The copy beside the target goes first: a stop before the other goes
    // leaves the home's copy, which then finds nothing left to do.
    for (sCopy *copy : {&beside, &home}) {
        if (copy->file.isOpen()) {
            QFile::remove(copy->path);
            copy->file.close();
        }
    }
}

namespace {
// The target's picture name, once it does not hold the new pictures: empty,
// the target's own (replaced) pictures, or something else.
EPictures replacedPictures(EEntry replaced)
{
    switch (replaced) {
    case kNothing:
        return kPicturesNone;
    case kProven:
        return kPicturesOwn;
    default:
        return kPicturesOther;
    }
}

// What the target's picture name holds as the record's identities say: to
// tell the user, never to act on.
EPictures picturesByIdentity(const CSwapRecord &r)
{
    if (entryAt(r.pictures, r.workPicturesId, true) == kProven)
        return kPicturesNew;
    return replacedPictures(entryAt(r.pictures, r.picturesId, true));
}

// A folder of the work pictures: the swap's own only with its mark.
EEntry workFolderAt(const CSwapRecord &r, const QString &path)
{
    if (!exists(path))
        return kNothing;
    return r.carriesMark(path, false) ? kProven : kOther;
}

// The target's pictures the swap replaces: a folder with the mark put in
// before it was moved aside; a link (no folder, nothing of the user's goes
// with it) by its own whole identity.
EEntry replacedAt(const CSwapRecord &r, const QString &path)
{
    if (!exists(path))
        return kNothing;
    if (QFileInfo(path).isSymLink())
        return entryAt(path, r.picturesId, false);
    return r.carriesMark(path, true) ? kProven : kOther;
}

// What the target's picture name holds, as the swap's marks prove it.
EPictures picturesAt(const CSwapRecord &r)
{
    if (workFolderAt(r, r.pictures) == kProven)
        return kPicturesNew;
    return replacedPictures(replacedAt(r, r.pictures));
}

// Whether a file the swap made is still the one it made: the running
// account's plain file (never a link) of that inode.
bool isOwnFile(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
           && st.st_uid == CSwapRecord::runningAccount();
#else
    return QFileInfo(path).isFile();
#endif
}
} // namespace

// Whether the work file was renamed into place: 1 yes (the target's name
// holds it), -1 no (it is still under its work name, or the target's name
// holds what it held before), 0 when the record cannot tell.
int CSwapRecord::fileDirection() const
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
// holds nothing or what the record proves, and the target's names are free
// where something goes back.
bool CSwapRecord::backIsClear() const
{
    const EPictures now = picturesAt(*this);
    const EEntry workFolder = workFolderAt(*this, workPictures);
    const EEntry replaced = replacedAt(*this, old);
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
// names go. Each step looks at what is there, so it can be run again after a
// stop. False (nothing changed, the record stays) when the names hold what
// the record does not prove.
bool CSwapRecord::rollBack()
{
    if (!proven || markDigest.isEmpty() || !backIsClear())
        return false;
    const QString where = folder();
    // The target had pictures, and neither their hidden name nor the
    // target's holds them: removed by hand since the stop.
    const EPictures now = picturesAt(*this);
    if (picturesId.exists && !exists(old) && (now == kPicturesNone || now == kPicturesNew))
        picturesLost = true;
    if (now == kPicturesNew) {
        if (!moveNoReplace(pictures, workPictures))
            return false;
        duSyncFolder(where);
    }
    if (replacedAt(*this, old) == kProven) {
        if (!moveNoReplace(old, pictures))
            return false;
        duSyncFolder(where);
    }
    if (entryAt(oldPrevious(), previousId, false) == kProven) {
        if (!moveNoReplace(oldPrevious(), previous()))
            return false;
        duSyncFolder(where);
    }
    removeMark(pictures, true);
    reached(CCollectionSwap::kRecoveryPlaced);
    if (!writeState(kUndone))
        return false;
    return clearWork();
}

// The work names go (the work pair, the folder the swap made while it is
// empty), then the record. Only the entries the record proves its own go:
// the work folder by its mark, the work file by the proof or by the
// identity noted as it was made (filled since), and entries that hold
// nothing. A folder someone put under a work name stays, and so does the
// record.
bool CSwapRecord::clearWork()
{
    auto clearFile = [this](const QString &name) {
        EEntry entry = kOther;
        if (!exists(name)) {
            entry = kNothing;
        } else if (!isOwnFile(name)) {
            entry = kOther;
        } else if (proven) {
            entry = entryAt(name, workId, false);
        } else if (made) {
            // The file made then (filled since), not one made anew with
            // its inode.
            entry = entryAt(name, madeWorkId, true);
            const qint64 now = entry == kProven ? birthOf(name) : -1;
            if (entry == kProven && madeWorkBirth >= 0 && now >= 0 && now != madeWorkBirth)
                entry = kOther;
        }
        if (entry == kNothing)
            return true;
        if (entry == kProven || isEmptyEntry(name))
            return removeOwn(name);
        return false;
    };
    if (exists(old) || exists(oldPrevious()))
        return false;
    const EEntry workFolder = workFolderAt(*this, workPictures);
    if (workFolder == kOther && !isEmptyEntry(workPictures))
        return false;
    if ((workFolder != kNothing && !removeOwn(workPictures)) || !clearFile(work))
        return false;
    // The mark put into the target's pictures before a stop or a roll-back.
    removeMark(pictures, true);
    reached(CCollectionSwap::kRecoveryCleared);
    if (madeFolder) {
        // The folder the swap made goes while it is empty: its copy of the
        // record first.
        if (beside.file.isOpen()) {
            QFile::remove(beside.path);
            beside.file.close();
        }
        QDir().rmdir(folder());
    }
    remove();
    return true;
}

bool CSwapRecord::forwardIsClear() const
{
    // The new pictures' mark goes once the rest is done: a picture folder
    // without it is still the one the swap put in place when no work folder
    // is left and its identity agrees (nothing is done to it).
    const EPictures now = picturesAt(*this);
    if (now == kPicturesOwn || exists(work)
        || (now == kPicturesOther
            && (exists(workPictures) || !sameEntry(CFileIdentity::ofEntry(pictures), workPicturesId))))
        return false;
    return workFolderAt(*this, workPictures) != kOther && replacedAt(*this, old) != kOther
           && entryAt(oldPrevious(), previousId, false) != kOther;
}

// Finishes: the new pair is in place (the file was renamed, and the pictures
// before it), the replaced pictures and previous version go, then the
// record. False (nothing changed, the record stays) when the names hold what
// the record does not prove.
bool CSwapRecord::rollForward()
{
    if (!proven || markDigest.isEmpty() || !forwardIsClear())
        return false;
    if (picturesAt(*this) == kPicturesNone && workFolderAt(*this, workPictures) == kProven) {
        if (!moveNoReplace(workPictures, pictures))
            return false;
        duSyncFolder(folder());
    }
    reached(CCollectionSwap::kRecoveryPlaced);
    // The replaced pair's previous version names the replaced pictures. The
    // target's own names are never removed.
    if ((replacedAt(*this, old) == kProven && !removeOwn(old))
        || (entryAt(oldPrevious(), previousId, false) == kProven && !removeOwn(oldPrevious())))
        return false;
    removeMark(pictures, false);
    // Replaced pictures a program still used were kept aside (see
    // CKeptAside): the swap's mark leaves them, they stay.
    const QString kept = CKeptAside::pathFor(workPictures);
    if (!kept.isEmpty())
        removeMark(kept, true);
    reached(CCollectionSwap::kRecoveryCleared);
    remove();
    return true;
}

bool CSwapRecord::settle()
{
    if (state == kBuild || state == kUndone)
        return clearWork();
    // A record without its proof only says which names were meant: acting
    // on which of them happen to exist could give the target another's
    // pictures, so it is kept. So is one without a mark (an earlier
    // version's): no folder is proven the swap's own.
    if (!proven || markDigest.isEmpty())
        return false;
    if (state == kSwap) {
        const int direction = fileDirection();
        if (direction == 0 || !(direction > 0 ? forwardIsClear() : backIsClear()))
            return false;
        if (!writeState(direction > 0 ? kForward : kBack))
            return false;
        reached(CCollectionSwap::kRecoveryMarked);
    }
    if (state == kForward)
        return rollForward();
    if (state == kBack)
        return rollBack();
    return false;
}

bool CSwapRecord::mayHoldMixedPair() const
{
    return state != kBuild && state != kUndone && state != kForward;
}

QStringList CSwapRecord::namesFound() const
{
    QStringList found;
    for (const QString &name : {work, workPictures, old, oldPrevious()}) {
        if (exists(name))
            found << name;
    }
    return found;
}

CCollectionSwap::sLeftSwap CSwapRecord::leftOver() const
{
    CCollectionSwap::sLeftSwap left;
    left.target = target;
    left.record = home.file.isOpen() ? home.path : beside.path;
    if (home.file.isOpen() && beside.file.isOpen())
        left.besideRecord = beside.path;
    left.found = namesFound();
    left.user = user;
    left.host = host;
    left.blocksSaves = mayHoldMixedPair();
    // Where each pair's pictures are, as far as the record proves it (an
    // earlier version's record: by the names alone). Once the target's name
    // holds the new file, the new pictures are the collection's own.
    const bool newFileIn = proven && entryAt(target, workId, false) == kProven;
    if (newFileIn) {
        if (picturesByIdentity(*this) != kPicturesNew && exists(workPictures))
            left.ownPictures = workPictures;
        return left;
    }
    if (proven ? entryAt(old, picturesId, true) == kProven : exists(old))
        left.ownPictures = old;
    if (proven && picturesByIdentity(*this) == kPicturesNew)
        left.otherPictures = pictures;
    else if (exists(workPictures))
        left.otherPictures = workPictures;
    return left;
}

CSwapRecord::ELock CSwapRecord::lockOpen(QFile &file)
{
#ifdef Q_OS_UNIX
    if (duFlock(file.handle(), LOCK_EX | LOCK_NB) == 0)
        return kLocked;
    if (duLockUnsupported(errno)) {
        CCollectionSaveLock::noteNoLocking();
        return kNoLocks;
    }
    return kBusy;
#else
    Q_UNUSED(file);
    return kNoLocks;
#endif
}

CSwapRecord::ELock CSwapRecord::openAndLock(const QString &path, QFile &file, qint64 maxBytes)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    QIODevice::OpenMode mode = QIODevice::ReadWrite;
    int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    // Another account's copy: read to tell what it says, never written.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        mode = QIODevice::ReadOnly;
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0)
        return kFailed;
    struct stat st;
    // Written in place later: never a name that is a second link of a file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size > maxBytes
        || !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return kFailed;
    }
    return lockOpen(file);
#else
    Q_UNUSED(path);
    Q_UNUSED(file);
    Q_UNUSED(maxBytes);
    return kFailed;
#endif
}

bool CSwapRecord::isOwnCopy(QFile &file, uint *owner)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (!file.isOpen() || ::fstat(file.handle(), &st) != 0)
        return false;
    if (owner)
        *owner = uint(st.st_uid);
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == runningAccount()
           && file.openMode().testFlag(QIODevice::WriteOnly);
#else
    Q_UNUSED(owner);
    return file.isOpen();
#endif
}

bool CSwapRecord::sameFolder(const QString &a, const QString &b)
{
    const CFileIdentity first = CFileIdentity::of(a);
    const CFileIdentity second = CFileIdentity::of(b);
    return first.exists && second.exists && first.device == second.device && first.inode == second.inode;
}

uint CSwapRecord::runningAccount()
{
#ifdef Q_OS_UNIX
    return uint(::geteuid());
#else
    return 0;
#endif
}

QString CSwapRecord::accountName(uint account)
{
#ifdef Q_OS_UNIX
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid_t(account), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(account);
#else
    Q_UNUSED(account);
    return qEnvironmentVariable("USERNAME");
#endif
}

void CSwapRecord::setStepHook(void (*hook)(int step))
{
    g_hook = hook;
}

void CSwapRecord::reached(int step)
{
    if (g_hook)
        g_hook(step);
}
