// Swapping collection pairs so that a stop at any moment leaves one whole
// pair under the target's names, and settling what a stopped swap left.
#include "collection/collectionswap.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include "collection/collectionpaths.h"
#include "collection/keptaside.h"
#include "collection/picturefolderuse.h"
#include "collection/swaprecord.h"
#include "platform/diskutils.h"
#include "platform/filereplace.h"
#include "platform/partfile.h"
#include "platform/runhost.h"
#include "settings/failurereason.h"
#include "settings/translate.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>

namespace {

const QLatin1String kExt = CSwapRecord::kExt;
const QLatin1String kMark = CSwapRecord::kMark;
const QLatin1String kOldSuffix = CSwapRecord::kOldSuffix;
const QLatin1String kPreviousSuffix = CSwapRecord::kPreviousSuffix;
const QLatin1String kRecordSuffix = CSwapRecord::kRecordSuffix;
// A record is written under this name first and renamed when whole: a
// record under its own name is always complete.
const QLatin1String kUnfinishedSuffix(".swap-new");
// Characters of the target's name kept in the work names.
const int kStemChars = 60;
// Bounds of what a recovery reads.
const qint64 kMaxRecordBytes = 64 * 1024;
const int kMaxRecords = 1024;
// Entries of a collection's folder looked at for a swap's hidden names.
const int kMaxFolderEntries = 100000;

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

bool exists(const QString &path)
{
    return duExistsOrLink(path);
}

QString cleanAbsolute(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The target's name cut to what work names keep of it.
QString cutStemOf(const QString &target)
{
    QString stem = CCollectionPaths::baseName(target).left(kStemChars);
    if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate())
        stem.chop(1);
    return stem;
}

// The target's part of its work names: its whole name, or a longer one cut,
// with a digest of the whole name after it, so that names sharing their
// start never share their leftovers (a stem of that form is longer than any
// whole name kept as it is).
QString stemOf(const QString &target)
{
    const QString base = CCollectionPaths::baseName(target);
    if (base.size() <= kStemChars)
        return base;
    const QByteArray digest = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha256).toHex();
    return cutStemOf(target) + QLatin1Char('~') + QString::fromLatin1(digest.left(8));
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

// The user this run works for, as the record names who made a swap.
QString userName()
{
    return CSwapRecord::accountName(CSwapRecord::runningAccount());
}

// Opens a record of this home's folder by name, its lock taken: only this
// account's own.
CSwapRecord::ELock openHomeRecord(const QString &path, QFile &file)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadWrite))
        return CSwapRecord::kFailed;
    if (!CSwapRecord::isOwnCopy(file)) {
        file.close();
        return CSwapRecord::kFailed;
    }
    return CSwapRecord::lockOpen(file);
}

// Opens a record of this home's folder by name to read it.
CSwapRecord::ELock openToRead(const QString &path, QFile &file)
{
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly) ? CSwapRecord::kNoLocks : CSwapRecord::kFailed;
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

// A swap's hidden names beside a target, by the swap they belong to
// ("<token>-<id>"): what the folder itself says of the swaps of the target,
// whatever home made them.
struct sBeside
{
    QString record;     // the record's copy (".swap")
    QString unfinished; // a copy never finished (".swap-new")
    QStringList names;  // the work and old names
    // Names an earlier version cut from a long target name: another
    // collection's whose name starts alike, unless a record says whose.
    bool cut = false;
};

QMap<QString, sBeside> swapsBeside(const QString &target)
{
    QMap<QString, sBeside> swaps;
    const QString folder = QFileInfo(target).absolutePath();
    const QString prefix = QLatin1Char('.') + stemOf(target) + kMark;
    const QString cutPrefix = QLatin1Char('.') + cutStemOf(target) + kMark;
    static const QRegularExpression rest(QStringLiteral(
        "^([0-9]+-[0-9]+-[0-9a-f]+-[0-9a-f]+)(\\.qvd|-old|-old\\.qvd\\.000|\\.swap|\\.swap-new)?$"));
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (int seen = 0; it.hasNext() && seen < kMaxFolderEntries; ++seen) {
        it.next();
        const QString name = it.fileName();
        const bool whole = name.startsWith(prefix);
        if (!whole && (cutPrefix == prefix || !name.startsWith(cutPrefix)))
            continue;
        const QRegularExpressionMatch match = rest.match(name.mid(whole ? prefix.size() : cutPrefix.size()));
        if (!match.hasMatch())
            continue;
        sBeside &swap = swaps[match.captured(1)];
        swap.cut = !whole;
        if (swaps.size() > kMaxRecords) {
            swaps.remove(match.captured(1));
            break;
        }
        const QString path = folder + QLatin1Char('/') + name;
        if (match.captured(2) == kRecordSuffix)
            swap.record = path;
        else if (match.captured(2) == kUnfinishedSuffix)
            swap.unfinished = path;
        else
            swap.names << path;
    }
    return swaps;
}

// One look at the records of a target (or of every target): a recovery
// acts, an inquiry (unsettled) only reads.
struct sLook
{
    QString wanted;
    bool act = true;
    QList<CCollectionSwap::sLeftSwap> left;
    int settled = 0;
    // The hidden names some record names, and the copies beside the target
    // already looked at, by their names in the target's folder (reached by
    // any path): the look at the target's folder passes them over.
    QSet<QString> named;
    QSet<QString> handled;

    // The same collection file: its name in the same folder on disk,
    // whatever path reaches that folder.
    bool isWanted(const QString &target) const
    {
        if (wanted.isEmpty() || target == wanted)
            return true;
        const QFileInfo one(target), other(wanted);
        return one.fileName() == other.fileName() && CSwapRecord::sameFolder(one.absolutePath(), other.absolutePath());
    }
    void noteNames(const CSwapRecord &r)
    {
        for (const QString &name : {r.work, r.workPictures, r.old, r.oldPrevious(), r.besidePath(),
                                    r.besidePath() + QStringLiteral("-new")})
            named.insert(QFileInfo(name).fileName());
    }
    bool isNamed(const QString &path) const { return named.contains(QFileInfo(path).fileName()); }
};

// A swap settled whose kept pair's pictures had been removed by hand.
CCollectionSwap::sLeftSwap lostPictures(const CSwapRecord &r)
{
    CCollectionSwap::sLeftSwap left;
    left.kind = CCollectionSwap::sLeftSwap::kPicturesLost;
    left.target = r.target;
    left.user = r.user;
    left.host = r.host;
    left.ownPictures = r.old;
    return left;
}

CCollectionSwap::sLeftSwap underWay(const CSwapRecord &r)
{
    CCollectionSwap::sLeftSwap left;
    left.kind = CCollectionSwap::sLeftSwap::kUnderWay;
    left.target = r.target;
    left.record = r.beside.path.isEmpty() ? r.home.path : r.beside.path;
    left.found = r.namesFound();
    left.user = r.user;
    left.host = r.host;
    left.blocksSaves = true;
    return left;
}

// The records of this home's folder: those of gone runs of this host are
// settled (with their copy beside the target, when one stands there and no
// run holds it).
void lookAtHome(sLook &look)
{
    const QString records = CPartFile::recordFolderPath();
    const QFileInfo recordsInfo(records);
    if (!recordsInfo.isDir() || recordsInfo.isSymLink())
        return;
    const QStringList names =
        QDir(records).entryList({QStringLiteral("*") + kRecordSuffix, QStringLiteral("*") + kUnfinishedSuffix},
                                QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (int i = 0; i < names.size() && i < kMaxRecords; ++i) {
        const QString name = names.at(i);
        const QString token = tokenOfRecordName(name);
        if (token.isEmpty())
            continue;
        CSwapRecord r;
        r.home.path = records + QLatin1Char('/') + name;
        // An inquiry only reads: it takes no lock another look could meet.
        const CSwapRecord::ELock lock = look.act ? openHomeRecord(r.home.path, r.home.file)
                                      : openToRead(r.home.path, r.home.file);
        if (lock == CSwapRecord::kFailed || !isStillNamed(r.home.file, r.home.path)
            || r.home.file.size() > kMaxRecordBytes)
            continue;
        if (name.endsWith(kUnfinishedSuffix)) {
            // Its run stopped before the record was whole, so before
            // anything else of the swap was made.
            if (look.act && lock != CSwapRecord::kBusy && CPartFile::isRunGone(token))
                r.remove();
            continue;
        }
        if (!r.parse(r.home.file.read(kMaxRecordBytes)) || r.run != token || !r.isSound()
            || !look.isWanted(r.target))
            continue;
        look.noteNames(r);
        // A live run holds its record's lock as long as it works on it.
        const bool gone = CRunHost::isThisHost(r.host)
                          && (!CRunHost::isThisBoot(r.host, r.boot) || CPartFile::isRunGone(r.run));
        if (r.besideKept) {
            // The copy beside the target tells the rest (the folder's look);
            // without it (deleted by hand), this home's copy tells it.
            if (!look.act) {
                if (!exists(r.besidePath()))
                    look.left.append(gone ? r.leftOver() : underWay(r));
                continue;
            }
            if (!gone || lock == CSwapRecord::kBusy)
                continue;
            look.handled.insert(QFileInfo(r.besidePath()).fileName());
            if (exists(r.besidePath())) {
                r.beside.path = r.besidePath();
                const CSwapRecord::ELock besideLock =
                    CSwapRecord::openAndLock(r.besidePath(), r.beside.file, kMaxRecordBytes);
                // Another program settles it from the target's folder now.
                if (besideLock == CSwapRecord::kBusy)
                    continue;
                CSwapRecord copy;
                // A copy another account put under its name is not this swap's.
                if (besideLock != CSwapRecord::kFailed && CSwapRecord::isOwnCopy(r.beside.file)
                    && copy.parse(r.beside.file.read(kMaxRecordBytes))
                    && copy.run == r.run && copy.workPictures == r.workPictures
                    && copy.target == r.target)
                    r.state = copy.state; // the copy may be further on
                else
                    r.beside.file.close();
            }
        } else if (lock == CSwapRecord::kBusy || !gone) {
            // An earlier version's swap, still under way.
            if (!look.act)
                look.left.append(underWay(r));
            continue;
        } else if (!look.act) {
            look.left.append(r.leftOver());
            continue;
        }
        if (r.settle()) {
            ++look.settled;
            if (r.picturesLost)
                look.left.append(lostPictures(r));
        } else if (r.besideKept && r.made && !exists(r.besidePath()) && r.namesFound().isEmpty()) {
            // Its copy stood beside the target before the work names were
            // made (noted in both): settled from the target's folder by
            // another program, nothing of it is left to do.
            r.remove();
            ++look.settled;
        } else {
            look.left.append(r.leftOver());
        }
    }
}

// What hidden names without a record (or with one that cannot be read)
// suggest: where the collection's own pictures may be, and whether saves
// wait.
CCollectionSwap::sLeftSwap fromNames(const QString &target, const QStringList &names)
{
    CCollectionSwap::sLeftSwap left;
    left.kind = CCollectionSwap::sLeftSwap::kWithoutRecord;
    left.target = target;
    left.found = names;
    for (const QString &name : names) {
        if (name.endsWith(kOldSuffix) || name.endsWith(kOldSuffix + kExt + kPreviousSuffix))
            left.blocksSaves = true;
        if (name.endsWith(kOldSuffix) && QFileInfo(name).isDir())
            left.ownPictures = name;
        else if (!name.endsWith(kExt) && !name.endsWith(kPreviousSuffix) && !name.endsWith(kRecordSuffix)
                 && QFileInfo(name).isDir())
            left.otherPictures = name;
    }
    return left;
}

// The account that owns a file (never followed); empty when not known.
QString ownerOf(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return CSwapRecord::accountName(uint(st.st_uid));
#else
    Q_UNUSED(path);
#endif
    return QString();
}

// The copy beside the target of one swap: settled once its lock proves
// that no run works on it, and only when the running account owns it.
// Another account's record (or one this account cannot write) tells what it
// says, and saves wait while it says the target's names may hold parts of
// two pairs: only its own account can settle it.
void lookAtBesideRecord(sLook &look, const QString &key, const sBeside &found)
{
    CSwapRecord r;
    r.beside.path = found.record;
    const CSwapRecord::ELock lock = CSwapRecord::openAndLock(found.record, r.beside.file, kMaxRecordBytes);
    const bool read = lock != CSwapRecord::kFailed && r.parse(r.beside.file.read(kMaxRecordBytes));
    const QString token = key.section(QLatin1Char('-'), 0, 2);
    // Its names are taken in the folder it stands in, reached by any path.
    const bool sound = read && r.isSound() && r.besideKept && r.run == token
                       && QFileInfo(r.besidePath()).fileName() == QFileInfo(found.record).fileName()
                       && r.rebase(QFileInfo(found.record).absolutePath());
    if (sound)
        look.noteNames(r);
    // Another collection's swap (a name with the same start).
    if (sound && !look.isWanted(r.target))
        return;
    if (!sound) {
        // A name an earlier version cut is another collection's as well as
        // this one's: without a record that says whose, it is not told here.
        if (found.cut)
            return;
        // Not a record this program wrote for this target: told as names
        // without a record. One this account cannot read is another's swap
        // whose state is not known: saves wait.
        QStringList names = found.names;
        names << found.record;
        CCollectionSwap::sLeftSwap left = fromNames(look.wanted, names);
        if (lock == CSwapRecord::kFailed && QFileInfo(found.record).isFile()
            && !QFileInfo(found.record).isReadable()) {
            left.kind = CCollectionSwap::sLeftSwap::kElsewhere;
            left.user = ownerOf(found.record);
            left.record = found.record;
            left.found = found.names;
            left.blocksSaves = true;
        }
        look.left.append(left);
        return;
    }
    if (lock == CSwapRecord::kBusy) {
        look.left.append(underWay(r));
        return;
    }
    uint owner = 0;
    if (!CSwapRecord::isOwnCopy(r.beside.file, &owner)) {
        CCollectionSwap::sLeftSwap left = r.leftOver();
        left.kind = CCollectionSwap::sLeftSwap::kElsewhere;
        left.user = CSwapRecord::accountName(owner);
        left.record = found.record;
        left.besideRecord.clear();
        look.left.append(left);
        return;
    }
    // Where the file system keeps no locks, nothing proves that no run works
    // on it: it is left as it is.
    if (!look.act || lock == CSwapRecord::kNoLocks) {
        look.left.append(r.leftOver());
        return;
    }
    // This home's copy goes with it.
    const QString home = CPartFile::recordFolderPath() + QLatin1Char('/') + key + kRecordSuffix;
    if (exists(home)) {
        r.home.path = home;
        if (openHomeRecord(home, r.home.file) != CSwapRecord::kLocked || !isStillNamed(r.home.file, home))
            r.home.file.close();
    }
    if (r.settle()) {
        ++look.settled;
        if (r.picturesLost)
            look.left.append(lostPictures(r));
    } else {
        look.left.append(r.leftOver());
    }
}

// The target's folder: the copies of the records beside it, and the swap
// names no record names.
void lookBeside(sLook &look)
{
    const QMap<QString, sBeside> swaps = swapsBeside(look.wanted);
    for (auto it = swaps.cbegin(); it != swaps.cend(); ++it) {
        const sBeside &found = it.value();
        if (!found.record.isEmpty()) {
            if (!look.handled.contains(QFileInfo(found.record).fileName()))
                lookAtBesideRecord(look, it.key(), found);
            continue;
        }
        // Names an earlier version cut from a long name, without a record:
        // whose they are cannot be told.
        if (found.cut)
            continue;
        QStringList names;
        for (const QString &name : found.names) {
            if (!look.isNamed(name))
                names << name;
        }
        if (!found.unfinished.isEmpty() && !look.isNamed(found.unfinished)) {
            // A copy its run never finished: no work name was made after it.
            QFile unfinished;
            if (names.isEmpty() && look.act
                && CSwapRecord::openAndLock(found.unfinished, unfinished, kMaxRecordBytes)
                       == CSwapRecord::kLocked
                && CSwapRecord::isOwnCopy(unfinished)) {
                QFile::remove(found.unfinished);
                continue;
            }
            names << found.unfinished;
        }
        if (names.isEmpty())
            continue;
        // Hidden names of a swap without any record: which pair they belong
        // to cannot be proven, so nothing of them is taken or removed.
        look.left.append(fromNames(look.wanted, names));
    }
}

} // namespace

CCollectionSwap::CCollectionSwap(const QString &targetFile, const QString &targetPictures)
    : m_record(new CSwapRecord)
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

bool CCollectionSwap::fail(const QString &where, int error)
{
    m_error = error;
    m_failedAt = where;
    return false;
}

QString CCollectionSwap::failureReason() const
{
    if (m_recordsFolderFailed) {
        const QFileInfo info(m_failedAt);
        const QString where = QStringLiteral("\r\n") + QDir::toNativeSeparators(m_failedAt);
        // A file (or a link) under the folder's name.
        if ((info.exists() || info.isSymLink()) && (!info.isDir() || info.isSymLink()))
            return tr_("The folder of the program's records is not a folder:") + where;
        return CFailureReason::withReason(tr_("The folder of the program's records cannot be used:") + where,
                                          m_error);
    }
    if (m_error != 0)
        return CFailureReason::text(m_error);
    return m_failedAt.isEmpty() ? QString() : CFailureReason::ofWrite(m_failedAt);
}

bool CCollectionSwap::begin()
{
    CSwapRecord &r = *m_record;
    m_error = 0;
    m_failedAt.clear();
    m_recordsFolderFailed = false;
    if (m_begun || r.target.isEmpty() || r.pictures.isEmpty())
        return fail(r.target, EINVAL);
    const QString folder = r.folder();
    r.run = CPartFile::runToken();
    r.host = CRunHost::hostName();
    r.boot = CRunHost::bootId();
    r.user = userName();
    r.state = CSwapRecord::buildState();
    r.madeFolder = !exists(folder);
    r.besideKept = true;
    r.makeMark();

    const QString records = CPartFile::recordFolderPath();
    if (!duMakePrivateFolder(records)) {
        m_recordsFolderFailed = true;
        const QFileInfo info(records);
        return fail(records, info.exists() && !info.isDir() ? ENOTDIR : errno != 0 ? errno : EACCES);
    }
    const QString stem = stemOf(r.target);
    QString recordName;
    for (int attempt = 0; attempt < 16 && recordName.isEmpty(); ++attempt) {
        const QString id = QString::number(QRandomGenerator::global()->generate(), 16);
        r.workPictures = folder + QStringLiteral("/.") + stem + kMark + r.run + QLatin1Char('-') + id;
        r.work = r.workPictures + kExt;
        r.old = r.workPictures + kOldSuffix;
        const QString name = r.run + QLatin1Char('-') + id + kRecordSuffix;
        if (!exists(r.work) && !exists(r.workPictures) && !exists(r.old) && !exists(r.oldPrevious())
            && !exists(r.besidePath()) && !exists(r.besidePath() + QStringLiteral("-new"))
            && !exists(records + QLatin1Char('/') + name))
            recordName = name;
    }
    if (recordName.isEmpty() || !r.isSound())
        return fail(r.target, EEXIST);

    // Each copy is written whole under a name of its own, then given the
    // record's name, its lock held from the start.
    // The copy beside the target is readable by every account that meets the
    // collection (it tells them whose swap stands there), written by this
    // one alone; the home's copy stays in its private folder.
    auto writeCopy = [&r](CSwapRecord::sCopy &copy, const QString &path, bool shared) {
        copy.path = path + QStringLiteral("-new");
        copy.file.setFileName(copy.path);
        const QByteArray bytes = r.bytes();
        if (!copy.file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
            return errno != 0 ? errno : EACCES;
        int error = 0;
        if (shared && ::fchmod(copy.file.handle(), 0644) != 0)
            error = errno != 0 ? errno : EACCES;
        else if (CSwapRecord::lockOpen(copy.file) == CSwapRecord::kBusy)
            error = EAGAIN;
        else if (copy.file.write(bytes) != bytes.size() || !copy.file.flush() || ::fsync(copy.file.handle()) != 0
                 || std::rename(QFile::encodeName(copy.path).constData(), QFile::encodeName(path).constData())
                        != 0)
            error = errno != 0 ? errno : EIO;
        if (error != 0) {
            QFile::remove(copy.path);
            copy.file.close();
            return error;
        }
        copy.path = path;
        return duSyncFolder(QFileInfo(path).absolutePath()) ? 0 : (errno != 0 ? errno : EIO);
    };
    errno = 0;
    if (const int error = writeCopy(r.home, records + QLatin1Char('/') + recordName, false)) {
        r.remove();
        m_recordsFolderFailed = true;
        return fail(records, error);
    }
    CSwapRecord::reached(kRecorded);
    if (r.madeFolder) {
        if (!QDir().mkpath(folder)) {
            const int error = errno != 0 ? errno : EACCES;
            r.remove();
            return fail(folder, error);
        }
        duSyncFolder(QFileInfo(folder).absolutePath());
    }
    int error = writeCopy(r.beside, r.besidePath(), true);
    // The work names are made here and their identities noted at once, the
    // folder with the swap's mark in it: the record proves them its own
    // from their first moment.
    if (error == 0 && ::mkdir(QFile::encodeName(r.workPictures).constData(), 0777) != 0)
        error = errno;
    if (error == 0 && !r.writeMark(r.workPictures, false))
        error = r.error != 0 ? r.error : EIO;
    if (error == 0) {
        const int fd = ::open(QFile::encodeName(r.work).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || ::close(fd) != 0)
            error = errno;
    }
    if (error == 0 && (!duSyncFolder(folder) || !r.noteMade()))
        error = r.error != 0 ? r.error : (errno != 0 ? errno : EIO);
    if (error != 0) {
        // Nothing was renamed: what was made goes (the work names hold
        // nothing yet), the record last.
        if (!r.clearWork())
            r.close();
        if (exists(r.besidePath() + QStringLiteral("-new")))
            QFile::remove(r.besidePath() + QStringLiteral("-new"));
        return fail(folder, error);
    }
    CSwapRecord::reached(kWorkNamed);
    m_begun = true;
    return true;
}

bool CCollectionSwap::commit()
{
    if (!m_begun)
        return fail(m_record->target, EINVAL);
    CSwapRecord &r = *m_record;
    const QString folder = r.folder();
    CSwapRecord::reached(kBuilt);
    const QFileInfo work(r.work);
    const QFileInfo workPictures(r.workPictures);
    // The new folder's note of the numbers goes on from the highest number
    // either folder gave: no number of the replaced pictures comes back.
    // Where the new pictures go higher, they say so themselves.
    const int replacedGiven = CPictureFolderUse::highestGiven(r.pictures);
    const int workGiven = CPictureFolderUse::highestGiven(r.workPictures);
    const int given = qMax(replacedGiven, workGiven);
    // The work pair reaches the disk before any name points at it. The
    // target's picture folder gets the swap's mark before it is moved aside:
    // a later recovery moves or removes no folder without it.
    int error = 0;
    const QFileInfo replaced(r.pictures);
    if (!work.isFile() || work.isSymLink() || !workPictures.isDir() || workPictures.isSymLink())
        error = ENOENT;
    else if (replaced.isDir() && !replaced.isSymLink() && !r.writeMark(r.pictures, true))
        error = r.error != 0 ? r.error : EIO;
    else if (replacedGiven > workGiven && !CPictureFolderUse::noteGiven(r.workPictures, given))
        error = errno != 0 ? errno : EIO;
    else if (!duSyncFileSystem(folder))
        error = errno != 0 ? errno : EIO;
    else if (!r.writeProof() || !r.writeState(CSwapRecord::swapState()))
        error = r.error != 0 ? r.error : EIO;
    if (error != 0) {
        // Nothing was renamed: only the work names go.
        r.state = CSwapRecord::buildState();
        abandon();
        return fail(folder, error);
    }
    CSwapRecord::reached(kSwapping);

    bool ok = true;
    if (r.picturesId.exists) {
        ok = CSwapRecord::moveNoReplace(r.pictures, r.old) && duSyncFolder(folder);
        if (ok)
            CSwapRecord::reached(kOldAside);
    }
    // The previous version goes with the pictures it names.
    if (ok && r.previousId.exists) {
        ok = CSwapRecord::moveNoReplace(r.previous(), r.oldPrevious()) && duSyncFolder(folder);
        if (ok)
            CSwapRecord::reached(kPreviousAside);
    }
    ok = ok && CSwapRecord::moveNoReplace(r.workPictures, r.pictures) && duSyncFolder(folder);
    if (ok)
        CSwapRecord::reached(kNewPictures);
    // rename() replaces the target's file in one step.
    ok = ok
         && std::rename(QFile::encodeName(r.work).constData(), QFile::encodeName(r.target).constData())
                == 0;
    m_begun = false;
    if (!ok) {
        const int failed = errno != 0 ? errno : EIO;
        // The record says so before the renames are undone; should the
        // undo not get through, a later run finishes it.
        r.writeState(CSwapRecord::backState());
        r.rollBack();
        r.close();
        return fail(folder, failed);
    }
    // The new pair is in place even should the folder's sync fail.
    duSyncFolder(folder);
    CSwapRecord::reached(kNewFile);
    // A program that may still show the replaced pictures (the pair was
    // swapped under it) keeps them: they step aside under a name no
    // recovery takes, before the record says what a recovery finishes.
    QString replacedNow = r.old;
    const bool keep = r.picturesId.exists && exists(r.old)
                      && CPictureFolderUse::othersUse(r.old) != CPictureFolderUse::kAlone;
    if (keep) {
        const QString aside = CKeptAside::pathFor(r.workPictures);
        if (!aside.isEmpty() && CSwapRecord::moveNoReplace(r.old, aside)) {
            duSyncFolder(folder);
            replacedNow = m_kept = aside;
            CSwapRecord::reached(kOldKept);
        }
    }
    // From here on a recovery only finishes it.
    r.writeState(CSwapRecord::forwardState());
    // Numbers another program gave in the replaced folder meanwhile.
    const int later = CPictureFolderUse::highestGiven(replacedNow);
    if (later > given)
        CPictureFolderUse::noteGiven(r.pictures, later);
    // Pictures that could not be kept aside stay with the record.
    if ((keep ? !exists(r.old) : CSwapRecord::removeOwn(r.old)) && CSwapRecord::removeOwn(r.oldPrevious())) {
        r.removeMark(r.pictures, false);
        // The kept folder is no longer the swap's: it goes by its use alone.
        if (!m_kept.isEmpty())
            r.removeMark(m_kept, true);
        CSwapRecord::reached(kOldRemoved);
        r.remove();
    }
    // Otherwise the record stays: a later run removes the replaced pair.
    r.close();
    CKeptAside::dropUnused(folder);
    return true;
}

void CCollectionSwap::abandon()
{
    if (!m_begun)
        return;
    m_begun = false;
    CSwapRecord &r = *m_record;
    // Before the renames only the work names exist.
    if (r.state == CSwapRecord::buildState())
        r.clearWork();
    r.close();
}

namespace {
// What a recovery settled that the user must still hear of (pictures found
// removed), kept when its caller takes no report (the start), until the
// collection's next open asks.
QMutex g_toTellLock;
QList<CCollectionSwap::sLeftSwap> g_toTell;
} // namespace

int CCollectionSwap::recover(const QString &targetFile, QList<sLeftSwap> *left)
{
    sLook look;
    look.wanted = cleanAbsolute(targetFile);
    lookAtHome(look);
    if (!look.wanted.isEmpty())
        lookBeside(look);
    QMutexLocker locker(&g_toTellLock);
    if (left) {
        *left = look.left;
        for (auto it = g_toTell.begin(); !look.wanted.isEmpty() && it != g_toTell.end();) {
            if (look.isWanted(it->target)) {
                left->prepend(*it);
                it = g_toTell.erase(it);
            } else {
                ++it;
            }
        }
    } else {
        for (const sLeftSwap &swap : qAsConst(look.left)) {
            if (swap.kind == sLeftSwap::kPicturesLost)
                g_toTell.append(swap);
        }
    }
    return look.settled;
}

QList<CCollectionSwap::sLeftSwap> CCollectionSwap::unsettled(const QString &targetFile)
{
    sLook look;
    look.act = false;
    look.wanted = cleanAbsolute(targetFile);
    if (look.wanted.isEmpty())
        return {};
    lookAtHome(look);
    lookBeside(look);
    return look.left;
}

QString CCollectionSwap::blockedReason(const QString &targetFile)
{
    for (const sLeftSwap &swap : unsettled(targetFile)) {
        if (!swap.blocksSaves)
            continue;
        QString reason;
        if (swap.kind == sLeftSwap::kUnderWay)
            reason = tr_("Another program is replacing this collection now (Save as or a restore); nothing is "
                         "saved over it until that has ended.");
        else if (swap.kind == sLeftSwap::kElsewhere)
            reason = tr_("A save as or restore that replaces this collection was stopped by another account or "
                         "computer and is not settled; nothing is saved over it until it is settled from there. "
                         "Save as under another name keeps your changes.");
        else
            reason = tr_("A save as or restore that replaces this collection was stopped and is not settled; "
                         "nothing is saved over it until it is. Open the collection again to see what was "
                         "found.");
        const QString who = madeByText(swap);
        if (!who.isEmpty())
            reason += QStringLiteral("\r\n") + who;
        return reason;
    }
    return QString();
}

QString CCollectionSwap::madeByText(const sLeftSwap &swap)
{
    if (swap.host.isEmpty())
        return swap.user.isEmpty() ? QString() : tr_("Started by the account %1.").arg(swap.user);
    if (swap.user.isEmpty())
        return tr_("Started on the computer %1.").arg(swap.host);
    return tr_("Started by the account %1 on the computer %2.").arg(swap.user, swap.host);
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
    CSwapRecord::setStepHook(hook);
}
