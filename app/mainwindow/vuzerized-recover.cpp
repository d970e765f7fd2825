// Recovery at opening: a swap of the collection's pair that a stopped program
// left half done is settled, a collection file that a stopped save left
// missing is restored from its ".tmp" or ".000" file, and a ".000" file opened
// directly is offered for restoring in place of its collection.

#include "mainwindow/vuzerized.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "collection/collectionpaths.h"
#include "collection/collectionswap.h"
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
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
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What a swap left standing beside a collection tells at its open: what it
// is, who made it, where each pair's pictures are, and what the user can do.
QString leftSwapText(const CCollectionSwap::sLeftSwap &swap)
{
    const QString line = QStringLiteral("\r\n");
    const QString pictures = CCollectionPaths::pictureFolder(swap.target);
    QString text;
    switch (swap.kind) {
    case CCollectionSwap::sLeftSwap::kUnderWay:
        text = tr_("Another program is replacing this collection now (Save as or a restore).");
        break;
    case CCollectionSwap::sLeftSwap::kElsewhere:
        text = tr_("A save or restore of this collection was stopped by another account or computer, or its record "
                   "cannot be locked here, so it is not settled here. Its record says what follows; nothing was "
                   "changed.");
        break;
    case CCollectionSwap::sLeftSwap::kPicturesLost:
        text = tr_("A save or restore of this collection was stopped and has been settled: the collection was kept "
                   "as it was, but the hidden folder that held its pictures was removed before, so its pictures "
                   "are missing.");
        break;
    case CCollectionSwap::sLeftSwap::kWithoutRecord:
        text = tr_("A save or restore of this collection was stopped and left hidden names beside it without "
                   "a record, so which pictures belong to which collection cannot be proven. Nothing was "
                   "changed.");
        break;
    default:
        text = tr_("A save or restore of this collection was stopped, and what it left cannot be told apart "
                   "safely. Nothing was changed.");
        break;
    }
    text += line + native(swap.target);
    const QString who = CCollectionSwap::madeByText(swap);
    if (!who.isEmpty())
        text += line + who;
    if (swap.kind == CCollectionSwap::sLeftSwap::kPicturesLost) {
        text += line + tr_("The pictures were in the hidden folder:") + line + native(swap.ownPictures) + line
                + tr_("If you have a backup of the collection, restore it to get its pictures back.");
        return text;
    }
    if (!swap.ownPictures.isEmpty())
        text += line + tr_("The collection's own pictures are in the hidden folder:") + line + native(swap.ownPictures);
    if (!swap.otherPictures.isEmpty()) {
        const bool inPlace = QDir::cleanPath(swap.otherPictures) == QDir::cleanPath(pictures);
        text += line
                + (inPlace ? tr_("The collection's picture folder holds the pictures of the collection that was "
                                 "to replace it:")
                           : tr_("The pictures of the collection that was to replace it are in the hidden folder:"))
                + line + native(swap.otherPictures);
    }
    // The other hidden names (those holding pictures are named above).
    QStringList others = swap.found;
    others.removeAll(swap.ownPictures);
    others.removeAll(swap.otherPictures);
    if (!others.isEmpty())
        text += line + tr_("Also found beside it:") + line + native(others.join(line));
    if (!swap.record.isEmpty() && swap.kind != CCollectionSwap::sLeftSwap::kUnderWay) {
        text += line + tr_("Its record is kept in:") + line + native(swap.record);
        if (!swap.besideRecord.isEmpty())
            text += line + native(swap.besideRecord);
    }
    if (swap.blocksSaves)
        text += line + tr_("Until this is settled, nothing is saved over the collection.");
    if (swap.kind == CCollectionSwap::sLeftSwap::kUnderWay)
        text += line + tr_("Open the collection again once that program has ended.");
    else if (swap.kind == CCollectionSwap::sLeftSwap::kElsewhere)
        text += line
                + tr_("Open the collection from the account and computer that started it to settle it. Meanwhile "
                      "Save as under another name keeps your changes.");
    else if (!swap.ownPictures.isEmpty() && !swap.record.isEmpty())
        text += line
                + tr_("To keep the collection as it was: close it in every program, give the hidden folder with "
                      "its own pictures back the name %1 (moving aside what has that name now), then remove the "
                      "other hidden names found and the record.")
                      .arg(native(QDir::cleanPath(pictures)));
    else if (!swap.ownPictures.isEmpty())
        text += line
                + tr_("To keep the collection as it was: close it in every program, give the hidden folder with "
                      "its own pictures back the name %1 (moving aside what has that name now), then remove the "
                      "other hidden names found.")
                      .arg(native(QDir::cleanPath(pictures)));
    else if (!swap.record.isEmpty())
        text += line + tr_("When you no longer need them, remove the hidden names found and the record.");
    else
        text += line + tr_("When you no longer need them, remove the hidden names found.");
    return text;
}
} // namespace

bool CVuzerized::settleStoppedSwaps()
{
    const QString name = m_dataFile->fileName;
    if (name.isEmpty() || m_dataFile->folder.isEmpty())
        return true;
    // A ".000" file opened is its collection's kept version: the swap to
    // settle is that collection's.
    QString collection = m_dataFile->folder + QLatin1Char('/') + name;
    if (collection.endsWith(QLatin1String(".qvd") + kPrevious))
        collection.chop(kPrevious.size());
    QList<CCollectionSwap::sLeftSwap> left;
    CCollectionSwap::recover(collection, &left);
    bool opens = true;
    for (const CCollectionSwap::sLeftSwap &swap : qAsConst(left)) {
        QString text = leftSwapText(swap);
        // Its items would show the other collection's pictures.
        if (swap.blocksSaves && !swap.otherPictures.isEmpty()
            && QDir::cleanPath(swap.otherPictures) == QDir::cleanPath(CCollectionPaths::pictureFolder(swap.target))) {
            text += QStringLiteral("\r\n")
                    + tr_("The collection is not opened while its picture folder holds the other collection's "
                          "pictures.");
            opens = false;
        }
        CInfoDlgWin::showInfoMessageBox(tr_("Warning"), text, m_settings, this);
    }
    return opens;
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
