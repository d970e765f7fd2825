// The files of one HTML site export, with what a cancelled run must remove.
#include "reports/sitewriter.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTextCodec>
#include <QTextStream>
#include <QThread>

#include <atomic>

#include "collection/datafile.h"
#include "platform/diskutils.h"

CSiteWriter::CSiteWriter(const QString &siteFolder)
    : m_folder(QDir::cleanPath(siteFolder))
{
}

CSiteWriter::~CSiteWriter() = default;

QString CSiteWriter::path(const QString &relative) const
{
    return relative.isEmpty() ? m_folder : m_folder + QLatin1Char('/') + relative;
}

bool CSiteWriter::makeFolder(const QString &relative)
{
    const QString target = path(relative);
    // The missing parents, outermost first, so that a rollback can remove
    // them innermost first.
    QStringList missing;
    for (QString at = target; !at.isEmpty() && !QFileInfo::exists(at); at = QFileInfo(at).path()) {
        missing.prepend(at);
        if (QFileInfo(at).path() == at)
            break;
    }
    for (const QString &folder : qAsConst(missing)) {
        if (!QDir().mkdir(folder)) {
            ++m_failures;
            return false;
        }
        m_created.append(folder);
    }
    if (!QFileInfo(target).isDir()) {
        ++m_failures;
        return false;
    }
    return true;
}

void CSiteWriter::noteWritten(const QString &absolute)
{
    if (!m_known.contains(absolute)) {
        m_known.insert(absolute, true);
        m_written.append(absolute);
    }
}

bool CSiteWriter::writeText(const QString &relative, const QString &text)
{
    const QString target = path(relative);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        ++m_failures;
        return false;
    }
    noteWritten(target);
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));
    stream.setGenerateByteOrderMark(false);
    stream << text;
    stream.flush();
    bool ok = stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
    ok = file.flush() && ok;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok)
        ++m_failures;
    return ok;
}

bool CSiteWriter::writeImage(const QString &relative, const QImage &image, const char *format)
{
    const QString target = path(relative);
    QFile file(target);
    if (image.isNull() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ++m_failures;
        return false;
    }
    noteWritten(target);
    QImageWriter writer(&file, format);
    bool ok = writer.write(image) && file.flush();
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok)
        ++m_failures;
    return ok;
}

bool CSiteWriter::sameContent(const QString &a, const QString &b)
{
    QFile first(a), second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly)
        || !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        if (first.read(1 << 16) != second.read(1 << 16))
            return false;
    }
    return true;
}

QString CSiteWriter::freeCopyName(const QString &source, const QString &folder)
{
    const QFileInfo info(source);
    QString name = info.fileName();
    for (int n = 1; QFileInfo::exists(folder + name) && !sameContent(source, folder + name); ++n)
        name = info.completeBaseName() + QStringLiteral("_%1.").arg(n) + info.suffix();
    return name;
}

QString CSiteWriter::copyPicture(const QString &source, const QString &relative)
{
    const QString folder = path(relative) + QLatin1Char('/');
    if (!QFileInfo(source).isFile()) {
        ++m_failures;
        return QString();
    }
    const QString name = freeCopyName(source, folder);
    const QString target = folder + name;
    if (QFileInfo::exists(target))
        return name; // the same picture, already there
    // Without a sync per file: the run syncs once when it ends (finish()).
    if (!duCopyFileContents(source, target)) {
        ++m_failures;
        return QString();
    }
    noteWritten(target);
    return name;
}

bool CSiteWriter::finish()
{
    if (m_written.isEmpty() && m_trees.isEmpty())
        return true;
    // The sync waits for everything the disk still has to write, other
    // programs' writes too: it runs on a thread of its own while the
    // window goes on answering.
    std::atomic<bool> synced(false);
    QEventLoop loop;
    QThread *thread = QThread::create([&synced, this]() { synced = duSyncFileSystem(m_folder); });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
    delete thread;
    if (synced)
        return true;
    ++m_failures;
    return false;
}

void CSiteWriter::addCreatedTree(const QString &absolute)
{
    m_trees.append(absolute);
}

void CSiteWriter::rollback()
{
    for (const QString &file : qAsConst(m_written))
        QFile::remove(file);
    m_written.clear();
    m_known.clear();
    for (const QString &tree : qAsConst(m_trees))
        CDataFile::removeDir(tree);
    m_trees.clear();
    // Innermost first; a folder that holds anything else stays.
    for (int i = m_created.size() - 1; i >= 0; --i)
        QDir().rmdir(m_created.at(i));
    m_created.clear();
}
