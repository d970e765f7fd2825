// CSV export and import: two header rows (field IDs, field titles), then one
// row per item; pictures travel as files beside the CSV file.

#include "mainwindow/vuzerized.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QPushButton>
#include <QTextCodec>
#include <QTextStream>

#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include "browse/listwidget.h"
#include "collection/collectionpair.h"
#include "collection/datafile.h"
#include "collection/personindex.h"
#include "collection/storage.h"
#include "csv/csvcells.h"
#include "csv/csvheader.h"
#include "csv/csvleftvalues.h"
#include "csv/csvsplitter.h"
#include "platform/partfile.h"
#include "dialogs/csvtransferdlg.h"
#include "dialogs/csvtransferdlgwin.h"
#include "dialogs/infodlg.h"
#include "dialogs/infodlgwin.h"
#include "platform/diskutils.h"
#include "platform/workertask.h"
#include "reports/sitewriter.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/appstyle.h"
#include "settings/failurereason.h"
#include "settings/translate.h"
#include "widgets/progressdialog.h"

namespace {

QString tr_(const char *text)
{
    return CTranslate::t(QString::fromUtf8(text));
}

// Pictures an Image List may hold after an import.
const int kMaxPictures = 50;
// Longest first line the delimiter detection looks at.
const qint64 kDetectionBytes = 16375;
// Longest pause between two looks at the event loop while importing.
const int kEventSliceMs = 50;
// A record is kept whole until it ends: bounds on one record of a file that
// is no table (one huge line) so that it cannot take the memory. The first
// record may name fields twice over, and unknown columns besides.
const int kMaxRecordChars = 4000000;
const int kMinFirstRecordCells = 256;

// The closing message names at most this many columns that were not
// imported, each cut to this many characters: the head is outside content.
const int kMaxNamedColumns = 20;
const int kMaxColumnName = 40;
// ... and at most this many of the collection's fields that columns may name.
const int kMaxNamedFields = 60;

// The columns of the first record that fill no field, as the closing
// message names them: the cell text in quotes, a nameless one by its number.
QStringList unmatchedColumns(const QStringList &cells, const QList<int> &columns)
{
    QStringList names;
    int count = 0;
    for (int column = 0; column < cells.size() && column < columns.size(); ++column) {
        if (columns.at(column) >= 0)
            continue;
        if (++count > kMaxNamedColumns)
            continue;
        QString name = cells.at(column).simplified();
        if (name.size() > kMaxColumnName)
            name = name.left(kMaxColumnName) + QChar(0x2026);
        names << (name.isEmpty() ? tr_("column %1").arg(column + 1)
                                 : QLatin1Char('"') + name + QLatin1Char('"'));
    }
    if (count > kMaxNamedColumns)
        names << tr_("%1 more").arg(count - kMaxNamedColumns);
    return names;
}

// The values the fields did not take, one row per field as the closing
// message names them: the field's title, in how many items, the first
// values.
QList<CInfoDlg::sNamedValues> leftValueRows(const CDataFile *data, const CCsvLeftValues &left)
{
    QList<CInfoDlg::sNamedValues> rows;
    const QList<CCsvLeftValues::SField> fields = left.fields();
    for (int i = 0; i < fields.size() && i < kMaxNamedColumns; ++i) {
        const CCsvLeftValues::SField &field = fields.at(i);
        CInfoDlg::sNamedValues row;
        for (const QString &value : field.shown)
            row.values << QLatin1Char('"') + value + QLatin1Char('"');
        const int more = field.different - field.shown.size();
        if (field.atLeast)
            row.values << tr_("more than %1 more").arg(more);
        else if (more > 0)
            row.values << tr_("%1 more").arg(more);
        row.name = field.field < data->doc.fields.size()
                       ? data->doc.fields.at(field.field).title.simplified().left(kMaxColumnName)
                       : QString();
        row.lead = tr_("in %1 items:").arg(field.items);
        rows << row;
    }
    if (fields.size() > kMaxNamedColumns)
        rows << CInfoDlg::sNamedValues{tr_("%1 more").arg(fields.size() - kMaxNamedColumns), QString(), {}};
    return rows;
}

// Runs the options dialog; false when it was not accepted.
bool askCsvOptions(CDataFile *data, CAppSettings *settings, QWidget *parent, int mode,
                   QString &delimiter, QString &encoding)
{
    CCSVTransferDlgWin *window = new CCSVTransferDlgWin(data, settings, parent, mode);
    pkExecDialog(window);
    const bool accepted = window->m_dlg->m_accepted == 1;
    delimiter = window->m_dlg->delimiter();
    encoding = window->m_dlg->encoding();
    delete window;
    return accepted && !delimiter.isEmpty();
}

// A fresh change stamp for an Icon value, so that its thumbnails are made anew.
qint64 newIconStamp()
{
    return QDateTime::currentMSecsSinceEpoch() + (qint64(rand()) << 24);
}

// Registers the thumbnails of the items from firstNew on (the others are
// unchanged) as an open registers its items: the cache files still to be
// made go to the thumbnail maker, after what it makes already, and the list
// shows stand-ins until they are there. Making them here would hold the
// window for minutes at 20,000 pictures.
void registerImportedThumbnails(CDataFile *data, CStorage *storage, int firstNew)
{
    CStorage::OpenScan scan;
    scan.imageFolder = storage->settings.imageFolder;
    scan.thumbFolder = storage->settings.thumbFolder;
    storage->beginOpenScan(scan);
    const QVector<CDataFile::slinedata *> &items = data->doc.items;
    const int iconField = data->indexByFieldType(CDataFile::DT_ICON);
    const int picturesField = data->indexByFieldType(CDataFile::DT_IMAGELIST);
    for (int position = firstNew; position < items.size(); ++position) {
        CDataFile::slinedata *item = items.at(position);
        if (!item || iconField < 0 || iconField >= item->values.size())
            continue;
        SDTIcon *icon = item->values[iconField].icon();
        if (icon)
            icon->changeKey = newIconStamp();
        if (picturesField < 0 || picturesField >= item->values.size())
            continue;
        const SDTImageList *pictures = item->values.at(picturesField).imageList();
        storage->loadThumbIcon(position, icon ? icon->thumbnails : QList<QImage>(),
                               icon ? icon->changeKey : 0,
                               pictures ? pictures->images : QList<idNameImg>(), false, true);
    }
    storage->endOpenScan();
}

// The test hook called after each picture copied into its part.
std::atomic<void (*)(int)> g_pictureHook{nullptr};

bool isPictureName(const QString &name)
{
    for (const char *suffix : {"bmp", "gif", "png", "jpg", "jpeg"}) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}

// The pictures an export copies beside its file: each in a part of its own
// (CPartFile), which a stop leaves for the next start to remove, until the
// export is whole; then they are synced and named, before the file that
// names them.
struct SCsvPictureParts
{
    // The names this run gives: target -> source.
    QHash<QString, QString> sources;
    std::vector<std::unique_ptr<CPartFile>> parts; // in the order copied
    QStringList placed;                            // targets named so far
};

void CVuzerized::setCsvPictureHook(void (*hook)(int copied))
{
    g_pictureHook = hook;
}

void CVuzerized::onStopReport()
{
    m_stopReport = true;
}

void CVuzerized::OnExportCSV()
{
    exportCsvItems(true, false);
}

void CVuzerized::OnExportCSVSel(bool isVisible)
{
    exportCsvItems(false, isVisible);
}

void CVuzerized::OnExportCSVVisible()
{
    OnExportCSVSel(true);
}

void CVuzerized::startCsvProgress(const QString &title)
{
    m_progress->setWindowTitle(title);
    m_progress->setLabelText(title);
    m_progress->setRange(0, 100);
    if (m_progressCancel) {
        disconnect(m_progressCancel, &QPushButton::clicked, this, &CVuzerized::onStopReport);
        connect(m_progressCancel, &QPushButton::clicked, this, &CVuzerized::onStopReport);
    }
    disconnect(m_progress, &CProgressDialog::canceled, this, &CVuzerized::onStopReport);
    connect(m_progress, &CProgressDialog::canceled, this, &CVuzerized::onStopReport);
    m_progress->m_canceled = false;
    m_progress->show();
    m_progress->setValue(0);
    m_stopReport = false;
}

QString CVuzerized::exportCsvPictures(const CDataFile::slinedata *item, int field, const QString &folder,
                                      SCsvPictureParts &pictures, QString &failure)
{
    const SDTImageList *list = item->values.at(field).imageList();
    if (!list || !failure.isEmpty())
        return QString();
    QString cell;
    for (const idNameImg &picture : list->images) {
        const QString source = m_storage->getNamebyID(picture.id, false);
        // A picture the collection names but no longer has cannot go
        // anywhere: the cell leaves it out and the end of the export says
        // how many there were.
        if (!QFileInfo(source).isFile()) {
            ++m_csvMissingPictures;
            continue;
        }
        // A file of that name with other content (an earlier export of
        // another collection) is kept; this picture goes under a fresh name.
        // A name this run took already is that picture's, or the same bytes.
        bool there = false;
        const QString name = CSiteWriter::freeCopyName(
            source, folder,
            [&pictures, &source](const QString &target) {
                const auto taken = pictures.sources.constFind(target);
                return taken != pictures.sources.constEnd() && *taken != source
                       && !CSiteWriter::sameContent(*taken, source);
            },
            &there);
        const QString target = folder + name;
        // A CSV that names a picture not beside it is no export: the first
        // picture that cannot be copied fails the whole export.
        if (!there && !pictures.sources.contains(target)) {
            // Copied into a part, through the descriptor that made it: a
            // stop on the way leaves no picture of an unfinished export under
            // a name. On its way to the disk at once, so that the sync before
            // the pictures are named waits for little more than the last.
            auto part = std::make_unique<CPartFile>(target, true);
            const int error = part->error();
            bool copied = part->isReady() && part->handle() >= 0 && duCopyFileInto(source, part->handle());
            if (copied)
                duStartWriteBack(part->handle());
            copied = part->closeHandle() && copied;
            if (!copied) {
                const QString title = m_doc->fields.isEmpty() ? QString()
                                                              : m_dataFile->fieldToText(item, 0, false).simplified();
                failure = CFailureReason::withReason(
                    tr_("The picture %1 of \"%2\" could not be put beside the file:").arg(name, title.left(kMaxColumnName))
                        + QLatin1Char(' ') + tr_("it could not be written."),
                    CFailureReason::ofWrite(target, error));
                return QString();
            }
            pictures.sources.insert(target, source);
            pictures.parts.push_back(std::move(part));
            if (void (*hook)(int) = g_pictureHook.load())
                hook(int(pictures.parts.size()));
        }
        cell += name + QStringLiteral("\r\n");
    }
    return cell;
}

bool CVuzerized::placeCsvExport(CPartFile &part, SCsvPictureParts &pictures, QString &failure)
{
    // Putting the files on disk waits for the disk, for most of them at
    // once: on a worker, the window painting meanwhile behind its progress
    // window. Nothing is left to cancel.
    if (m_progressCancel)
        m_progressCancel->hide();
    m_progress->setValue(100);
    const QString folder = QFileInfo(part.target()).absolutePath();
    bool synced = true;
    QString refused; // the picture that could not take its name
    int refusal = 0; // and why
    bool placed = false;
    CWorkerTask::run(
        [&](CProgressSink &) {
            // The pictures reach the disk before any has a name, and all
            // have their names before the file that names them.
            if (!pictures.parts.empty() && !duSyncFileSystem(folder)) {
                synced = false;
                return;
            }
            for (std::unique_ptr<CPartFile> &picture : pictures.parts) {
                const QString target = picture->target();
                if (picture->commitNew()) {
                    pictures.placed.append(target);
                    continue;
                }
                // Another program put the same picture there meanwhile.
                if (picture->error() == EEXIST && CSiteWriter::sameContent(pictures.sources.value(target), target))
                    continue;
                refused = target;
                refusal = picture->error();
                return;
            }
            placed = part.commit();
        },
        nullptr, [this] { return m_progress->isVisible(); }, QStringLiteral("CSV export"));
    pictures.parts.clear();
    if (m_progressCancel)
        m_progressCancel->show();
    if (!synced) {
        failure = CFailureReason::withReason(tr_("The pictures could not be put on the disk."),
                                             CFailureReason::ofWrite(part.target()));
    } else if (!refused.isEmpty()) {
        failure = CFailureReason::withReason(
            tr_("The picture %1 could not be put beside the file.").arg(QFileInfo(refused).fileName()),
            refusal == EEXIST ? tr_("Another file took its name meanwhile.") : CFailureReason::text(refusal));
    }
    return placed;
}

void CVuzerized::exportCsvItems(bool allItems, bool isVisible)
{
    if (m_dataFile->isDocEmpty())
        return;
    QString delimiter, encoding;
    if (!askCsvOptions(m_dataFile, m_settings, this, 0, delimiter, encoding))
        return;
    const QString filter = allItems ? QStringLiteral("CSV ") + tr_("Files") + QStringLiteral(" (*.csv);;")
                                          + tr_("Text files") + QStringLiteral("(*.txt)")
                                    : QStringLiteral("CSV ") + tr_("Files") + QStringLiteral(" (*.csv)");
    const QString caption = allItems ? tr_("Export to file") : tr_("Export to") + QStringLiteral(" .CSV");
    QString path = pkGetSaveFileName(this, caption, CAppSettings::getDefaultDocFolder(QString()), filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");

    const QList<int> positions = allItems ? QList<int>() : chosenItemPositions(isVisible);
    const int rows = allItems ? m_doc->items.size() : positions.size();

    const bool wasBusy = m_busy;
    m_busy = true;
    stopTmr();
    startCsvProgress(tr_("Export") + QStringLiteral("..."));

    // Written beside and put in place at the end, so that a failed, stopped
    // or cancelled export never leaves half a file under the chosen name.
    // Through the descriptor that made the part: opened again with a
    // truncation, the file would be written out whole at its close (ext4
    // does that for a file truncated to nothing), on the window's thread.
    CPartFile part(path, true);
    QFile file;
    bool ok = part.isReady() && part.handle() >= 0
              && file.open(part.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    bool canceled = false;
    // The pictures this run copies beside the file, and why one could not go.
    SCsvPictureParts pictures;
    QString pictureFailure;
    // Why the file itself could not be written.
    QString failure;
    m_csvMissingPictures = 0;
    if (ok) {
        const QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');
        QTextStream stream(&file);
        if (QTextCodec *codec = QTextCodec::codecForName(encoding.toLatin1()))
            stream.setCodec(codec);
        stream.setGenerateByteOrderMark(false);
        const QVector<CDataFile::sdtype> &fields = m_doc->fields;
        const QString end = QStringLiteral("\r\n");

        QStringList ids, titles;
        for (const CDataFile::sdtype &field : fields) {
            ids << CCsvCells::quoted(field.fieldId);
            titles << CCsvCells::quoted(field.title);
        }
        stream << ids.join(delimiter) << end << titles.join(delimiter) << end;

        const CCsvCells::RatingMarks marks = allItems ? CCsvCells::Asterisks : CCsvCells::Stars;
        QElapsedTimer slice;
        slice.start();
        for (int row = 0; row < rows && ok; ++row) {
            const int position = allItems ? row : positions.at(row);
            const CDataFile::slinedata *item = m_doc->items.value(position);
            if (item) {
                QString line;
                for (int field = 0; field < fields.size(); ++field) {
                    if (field > 0)
                        line += delimiter;
                    const QString text = fields.at(field).type == CDataFile::DT_IMAGELIST
                                                 && field < item->values.size()
                                             ? exportCsvPictures(item, field, folder, pictures, pictureFailure)
                                             : CCsvCells::cellText(m_dataFile, item, field, marks);
                    line += CCsvCells::quoted(text);
                }
                stream << line << end;
            }
            ok = stream.status() == QTextStream::Ok && pictureFailure.isEmpty();
            // The bar and the event loop once per slice: painting the bar
            // for every row costs more than writing it.
            if (slice.elapsed() >= kEventSliceMs) {
                m_progress->setValue(100.0 * (row + 1) / rows);
                QApplication::processEvents();
                slice.restart();
            }
            if (m_stopReport) {
                canceled = true;
                break;
            }
        }
        stream.flush();
        file.close();
        ok = ok && stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
        // Why the text could not be written, found while the part still
        // holds its room on the disk.
        if (!ok && !canceled && pictureFailure.isEmpty())
            failure = CFailureReason::textOf(file);
        if (!ok && !canceled && failure.isEmpty() && pictureFailure.isEmpty())
            failure = CFailureReason::ofWrite(path);
        ok = ok && !canceled && placeCsvExport(part, pictures, pictureFailure);
        if (!ok && !canceled && failure.isEmpty() && pictureFailure.isEmpty())
            failure = CFailureReason::ofWrite(path, part.error());
    } else {
        failure = part.isReady() && part.handle() >= 0 ? CFailureReason::textOf(file)
                                                       : CFailureReason::ofWrite(path, part.error());
    }
    part.discard();
    // Pictures of an export that did not go through: those not named yet go
    // with their parts; those named already are named by no file.
    pictures.parts.clear();
    if (!ok)
        for (const QString &picture : qAsConst(pictures.placed))
            QFile::remove(picture);
    m_progress->hide();
    startTmr();
    m_busy = wasBusy;
    if (!ok && !canceled)
        CInfoDlgWin::showInfoMessageBox(
            tr_("Error"), CFailureReason::withReason(tr_("Can't create file!"), pictureFailure.isEmpty() ? failure : pictureFailure),
            m_settings, this);
    if (ok && m_csvMissingPictures > 0)
        CInfoDlgWin::showInfoMessageBox(
            tr_("Export"),
            tr_("The file is written without the pictures that are missing from the collection's picture folder:")
                + QLatin1Char(' ') + QString::number(m_csvMissingPictures),
            m_settings, this);
}

CDataFile::slinedata *CVuzerized::importCSVLine(const QStringList &cells, const QList<int> &columns,
                                                QString &folder)
{
    if (cells.isEmpty() || cells.size() != columns.size())
        return nullptr;
    CDataFile::slinedata *item = new CDataFile::slinedata;
    m_dataFile->construcDataLine(item);
    if (m_doc->defaultLine)
        m_dataFile->copyDataLine(m_doc->defaultLine, item);
    QString base; // the CSV file's real folder, found at the first picture name
    // Values the fields did not take, by field: the closing message names them.
    QMap<int, QStringList> left;

    for (int column = 0; column < cells.size(); ++column) {
        const int field = columns.at(column);
        if (field < 0 || field >= m_doc->fields.size() || field >= item->values.size())
            continue;
        if (m_doc->fields.at(field).type != CDataFile::DT_IMAGELIST) {
            QStringList notTaken;
            CCsvCells::setFromText(m_dataFile, item, field, cells.at(column), m_csvPersons,
                                   m_csvLeftValues ? &notTaken : nullptr);
            if (!notTaken.isEmpty())
                left[field] += notTaken;
            continue;
        }
        SDTImageList *pictures = item->values[field].imageList();
        if (!pictures)
            continue;
        for (QString part : cells.at(column).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (pictures->images.size() >= kMaxPictures)
                break;
            part.remove(QLatin1Char('\r'));
            if (!isPictureName(part))
                continue;
            // Only names of files in the CSV file's folder or below are read:
            // a cell must not make the import read anywhere else on the disk.
            if (base.isEmpty())
                base = CCollectionPair::realPath(folder);
            const QString path = CCollectionPair::realPath(folder + part);
            if (QDir::isAbsolutePath(part) || !CCollectionPair::sameOrInside(path, base)) {
                ++m_csvOutsidePictures;
                continue;
            }
            const idNameImg stored = m_storage->addImage(path);
            if (stored.id < 0) {
                CInfoDlgWin::showInfoMessageBox(QApplication::applicationName(),
                                                m_storage->notStoredMessage(part), m_settings, this);
                continue;
            }
            pictures->images.append(stored);
        }
        if (!pictures->images.isEmpty() && m_doc->fields.size() > 1
            && m_doc->fields.at(1).type == CDataFile::DT_ICON && item->values.size() > 1) {
            if (SDTIcon *icon = item->values[1].icon()) {
                icon->pictureId = pictures->images.first().id;
                icon->changeKey = newIconStamp();
            }
        }
    }
    if (m_csvLeftValues) {
        for (auto it = left.cbegin(); it != left.cend(); ++it)
            m_csvLeftValues->add(it.key(), it.value());
    }
    return item;
}

void CVuzerized::OnImportCSV()
{
    if (m_dataFile->isDocEmpty())
        return;
    QString delimiterText, encoding;
    if (!askCsvOptions(m_dataFile, m_settings, this, 1, delimiterText, encoding))
        return;
    const QString path = pkGetOpenFileName(this, tr_("Import from file"),
                                           CAppSettings::getDefaultDocFolder(QString()),
                                           QStringLiteral("CSV ") + tr_("Files") + QStringLiteral(" (*.csv);;")
                                               + tr_("Text files") + QStringLiteral("(*.txt)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), tr_("Can't open file!"), m_settings, this);
        return;
    }
    const qint64 size = file.size();
    if (size == 0)
        return;
    QString folder = QFileInfo(path).absolutePath() + QLatin1Char('/');

    QChar delimiter = delimiterText.at(0);
    if (delimiterText == QLatin1String("Auto"))
        delimiter = CCsvSplitter::detectDelimiter(file.readLine(kDetectionBytes));
    file.seek(0);

    const bool wasBusy = m_busy;
    m_busy = true;
    stopTmr();
    startCsvProgress(tr_("Import") + QStringLiteral("..."));
    m_csvOutsidePictures = 0;
    // Author names are looked up in an index for the run; the persons as
    // they were come back if the file turns out unreadable.
    const QVector<CDataFile::sPersonInfo> personsBefore = m_doc->persons;
    CPersonIndex persons(m_doc->persons);
    m_csvPersons = &persons;
    CCsvLeftValues leftValues;
    m_csvLeftValues = &leftValues;

    QTextStream stream(&file);
    if (QTextCodec *codec = QTextCodec::codecForName(encoding.toLatin1()))
        stream.setCodec(codec);
    stream.setAutoDetectUnicode(true);

    QList<int> columns;
    QStringList headCells;
    bool refused = false;
    int record = 0;
    int dropped = 0;
    int titleRows = 0;
    const int firstNew = m_doc->items.size();
    // The new items join the collection when the whole file was read.
    QVector<CDataFile::slinedata *> imported;
    CCsvSplitter *limits = nullptr;
    QElapsedTimer slice;
    slice.start();
    CCsvSplitter splitter(delimiter, [&](const QStringList &cells) {
        if (record == 0) {
            columns = CCsvHeader::columns(m_dataFile, cells);
            headCells = cells;
            refused = !std::any_of(columns.cbegin(), columns.cend(), [](int f) { return f >= 0; });
            // Later records may be longer than the first (they are skipped
            // and counted), within reason.
            limits->setMaxCells(2 * qMax(1, cells.size()));
        } else if (record == 1 && CCsvHeader::isTitlesRow(m_dataFile, cells, columns)) {
            // The titles row under the IDs of the program's own export.
            ++titleRows;
        } else if (CDataFile::slinedata *item = importCSVLine(cells, columns, folder)) {
            // Formula cells are not read: the new item computes its own.
            m_dataFile->calcFormula(item, firstNew + imported.size());
            imported.append(item);
        } else {
            ++dropped;
        }
        ++record;
        if (slice.elapsed() >= kEventSliceMs) {
            m_progress->setValue(100.0 * file.pos() / size);
            QApplication::processEvents();
            slice.restart();
        }
        return !refused && !m_stopReport;
    });
    limits = &splitter;
    splitter.setMaxCells(qMax(2 * m_doc->fields.size(), kMinFirstRecordCells));
    splitter.setMaxChars(kMaxRecordChars);
    while (!stream.atEnd() && splitter.feed(stream.read(1 << 16))) {
    }
    splitter.finish();
    file.close();
    m_progress->hide();
    m_csvPersons = nullptr;
    m_csvLeftValues = nullptr;

    QString unreadable;
    if (splitter.error() == CCsvSplitter::TooLong) {
        unreadable = tr_("The file is not a table this program can read: line %1 has more than %2 characters.")
                         .arg(splitter.errorLine())
                         .arg(kMaxRecordChars);
    } else if (splitter.error() == CCsvSplitter::TooManyCells && record == 0) {
        unreadable = tr_("The file is not a table this program can read: line %1 has more than %2 cells.")
                         .arg(splitter.errorLine())
                         .arg(qMax(2 * m_doc->fields.size(), kMinFirstRecordCells));
    } else if (splitter.error() == CCsvSplitter::TooManyCells) {
        unreadable = tr_("The file is not a table this program can read: line %1 has more than %2 cells "
                         "(its first line has %3).")
                         .arg(splitter.errorLine())
                         .arg(2 * qMax(1, columns.size()))
                         .arg(columns.size());
    }
    // Cancel takes back the whole import, as a refused file does: half a
    // file's items would be left for the user to find and delete.
    const bool cancelled = m_stopReport && !refused && unreadable.isEmpty();
    if (refused || cancelled || !unreadable.isEmpty()) {
        // Nothing of the file is kept.
        discardImportedItems(imported);
        m_doc->persons = personsBefore;
    }

    if (cancelled) {
        // The user asked for it: no box to close.
    } else if (!unreadable.isEmpty()) {
        CInfoDlgWin::showInfoMessageBox(tr_("Error"), unreadable, m_settings, this);
    } else if (refused) {
        CInfoDlgWin::showInfoMessageBox(
            tr_("Error"),
            tr_("The first row of the file names no field of this collection.") + QStringLiteral("\r\n")
                + tr_("It should name the fields by their IDs or titles, such as:") + QLatin1Char(' ')
                + CCsvHeader::fieldIds(m_dataFile, 12),
            m_settings, this);
    } else {
        // What the file held that the collection did not take, each kind
        // under its own line: the values a field does not take (so that
        // the value list or the file can be put right), the columns that
        // name no field (and what they could have named), the records and
        // pictures skipped.
        QList<CInfoDlg::sNamedValues> left;
        const auto line = [&left](const QString &text) { left << CInfoDlg::sNamedValues{text, QString(), {}}; };
        if (!leftValues.isEmpty()) {
            line(tr_("Values not imported (not in the field's value list):"));
            left += leftValueRows(m_dataFile, leftValues);
        }
        const QStringList unmatched = unmatchedColumns(headCells, columns);
        if (!unmatched.isEmpty()) {
            line(tr_("Columns not imported (no field of that ID or title):"));
            left << CInfoDlg::sNamedValues{QString(), QString(), unmatched};
            line(tr_("This collection's fields take these titles (IDs):"));
            left << CInfoDlg::sNamedValues{QString(), QString(),
                                           CCsvHeader::importedFieldNameList(m_dataFile, kMaxNamedFields)};
        }
        if (dropped > 0)
            line(tr_("Records skipped (wrong number of cells):") + QLatin1Char(' ') + QString::number(dropped));
        if (m_csvOutsidePictures > 0)
            line(tr_("Pictures skipped (outside the file's folder):") + QLatin1Char(' ')
                 + QString::number(m_csvOutsidePictures));
        const QString titles = tr_("Records skipped (field titles):") + QLatin1Char(' ') + QString::number(titleRows);
        if (left.isEmpty()) {
            QString text = QString::number(imported.size()) + QLatin1Char(' ') + tr_("items successfully imported");
            if (titleRows > 0)
                text += QStringLiteral("\r\n") + titles;
            CInfoDlgWin::showInfoMessageBox(tr_("Import"), text, m_settings, this);
        } else {
            // The first line says that not all of the file came in.
            if (titleRows > 0)
                line(titles);
            CInfoDlgWin::showNamedValuesBox(
                tr_("Import"),
                tr_("%1 items imported; some of the file's values were left out:").arg(imported.size()), left,
                m_settings, this);
        }
    }

    // An import that added nothing changed nothing.
    if (!imported.isEmpty()) {
        m_doc->items += imported;
        m_localRes->modified = true;
        // Before the views follow, so that their first paint of the new
        // rows shows the stand-ins of the thumbnails on their way.
        registerImportedThumbnails(m_dataFile, m_storage, firstNew);
        // The views follow with the progress window up (nothing is left to
        // cancel): with many items each step takes a while, and the window
        // answers during the list's sort and between the steps.
        if (m_progressCancel)
            m_progressCancel->hide();
        m_progress->setValue(100);
        m_progress->show();
        UpdateListAnswering();
        if (cardsShown())
            OnThumb();
        updateControlStatus(false);
        // A turn runs the tree's rebuild, the next one what came due meanwhile.
        QApplication::processEvents();
        QApplication::processEvents();
        OnChectDBToUStaticID();
        QApplication::processEvents();
        m_progress->hide();
        if (m_progressCancel)
            m_progressCancel->show();
    }
    startTmr();
    m_busy = wasBusy;
}

void CVuzerized::discardImportedItems(QVector<CDataFile::slinedata *> &items)
{
    // Their pictures were stored for them alone (the default values' ones
    // are stored again for every item).
    for (CDataFile::slinedata *item : qAsConst(items)) {
        for (int field = 0; field < m_doc->fields.size() && field < item->values.size(); ++field) {
            if (m_doc->fields.at(field).type != CDataFile::DT_IMAGELIST)
                continue;
            if (const SDTImageList *pictures = item->values.at(field).imageList()) {
                for (const idNameImg &picture : pictures->images) {
                    if (picture.id >= 0)
                        QFile::remove(m_storage->getNamebyID(picture.id, false));
                }
            }
        }
        delete item;
    }
    items.clear();
}
