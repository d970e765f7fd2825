// Files and links dropped on the Text editors of the entry form. A local
// file is copied into the collection's "custom-files" folder and written as
// a "custom-files:///" link, or linked where it lies; any other URL is
// written as it is. Each dropped URL becomes one more line of the text.
#include "entryform/entrydlg.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTextCursor>

#include "settings/appsettings.h"
#include "collection/collectionpaths.h"
#include "dialogs/infodlgwin.h"
#include "fieldeditors/textedit.h"
#include "platform/plainname.h"
#include "settings/translate.h"

// The result ends in a slash, so a file name can be put straight behind it; this relies on
// pictureFolder() ending in a slash as well. An empty string means that the collection has no
// usable file name yet, and dropOnText() then copies nothing.
QString CEntryDlg::attachmentFolder(const CDataFile *file)
{
    if (!file || file->fileName.isEmpty() || CCollectionPaths::baseName(file->fileName).isEmpty())
        return QString();
    return CCollectionPaths::pictureFolder(file->folder + QLatin1Char('/') + file->fileName)
           + QStringLiteral("custom-files/");
}

QString CEntryDlg::customFileLink(const QString &fileName)
{
    // Everything but the unreserved characters is escaped, so "#", "?" and
    // "%" in a name never end or change the link.
    return QStringLiteral("custom-files:///") + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

void CEntryDlg::showDropError(const QString &text, const QString &fileName)
{
    CInfoDlgWin::showInfoMessageBox(CTranslate::t("Error"),
                                    text + QLatin1Char('\n') + QLatin1Char('"') + fileName
                                        + QLatin1Char('"'),
                                    m_settings, nullptr);
}

// True means copy, false means link. False also comes back on a cancel, so the caller has to look
// at cancelled before it takes false for a link. The flag is set here but not cleared, so it must
// start as false.
bool CEntryDlg::qIsCopy(bool &cancelled)
{
    // Without settings the mode counts as 0: the question comes up for each file and no answer can
    // be remembered.
    const qint8 mode = m_settings ? m_settings->dropFileMode : 0;
    if (mode == 1)
        return true;
    if (mode == 2)
        return false;
    const int answer = CInfoDlgWin::showAskAddUserFiles(
        CTranslate::t("Question"),
        CTranslate::t("Copy file inside database") + QLatin1Char('\n') + CTranslate::t("or add shortcut?"),
        m_settings, nullptr);
    // 1 and 0 hold for this one file. 101 and 100 also store the mode, so the next file of the
    // same drop is handled without a question.
    switch (answer) {
    case 1:
        return true;
    case 101:
        if (m_settings)
            m_settings->dropFileMode = 1;
        return true;
    case 0:
        return false;
    case 100:
        if (m_settings)
            m_settings->dropFileMode = 2;
        return false;
    default:
        cancelled = true;
        return false;
    }
}

void CEntryDlg::dropOnText(CTextEdit *edit, const QList<QUrl> &urls)
{
    if (!edit)
        return;
    const QString folder = attachmentFolder(m_file);
    // A missing folder is not reported yet, because only a copy needs it; links are still written.
    const bool folderReady = !folder.isEmpty() && QDir().mkpath(folder);

    // The links go below the line that holds the cursor, not where the drop landed.
    QTextCursor cursor = edit->textCursor();
    // Moving the cursor also drops a selection, which insertPlainText() would otherwise replace.
    // Each insertion leaves the cursor behind the new text, so the lines keep the order of the
    // URLs.
    cursor.movePosition(QTextCursor::EndOfBlock);
    edit->setTextCursor(cursor);
    bool cancelled = false;

    for (const QUrl &url : urls) {
        const bool local = url.toString().startsWith(QLatin1String("file:///"));
        const bool copy = local && (!m_settings || m_settings->dropFileMode != 2) && qIsCopy(cancelled);
        if (!copy) {
            // Cancel ends the whole drop, but files already copied and lines already inserted
            // stay.
            if (cancelled)
                return;
            edit->insertPlainText(QLatin1Char('\n') + QString::fromLatin1(url.toEncoded()));
            continue;
        }

        const QFileInfo source(url.toLocalFile());
        const QString name = source.fileName();
        if (!isPlainFileName(name)) {
            showDropError(CTranslate::t("Can't copy file"), name);
            continue;
        }
        const QString target = folder + name;
        const QFileInfo targetInfo(target);
        // exists() follows a symbolic link and is false when its target is gone, so a dangling
        // link of that name has to be caught by isSymLink().
        if (targetInfo.exists() || targetInfo.isSymLink()) {
            showDropError(CTranslate::t("File already exist"), name);
            continue;
        }
        // isFile() turns down folders, which can be linked but not copied.
        if (!folderReady || !source.isFile() || !QFile::copy(source.absoluteFilePath(), target)) {
            showDropError(CTranslate::t("Can't copy file"), name);
            continue;
        }
        edit->insertPlainText(QLatin1Char('\n') + customFileLink(name));
    }
}

bool CEntryDlg::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave
        && type != QEvent::Drop)
        return QWidget::eventFilter(watched, event);
    // Drag events of a text editor arrive at its viewport, whose parent is the editor. Other
    // children of the editor have the same parent, hence the second check.
    CTextEdit *edit = watched ? qobject_cast<CTextEdit *>(watched->parent()) : nullptr;
    if (!edit || edit->viewport() != watched)
        return QWidget::eventFilter(watched, event);

    // Each branch returns true, which keeps the event from the editor's own drop handling;
    // otherwise the URLs could be inserted a second time.
    switch (type) {
    case QEvent::DragEnter: {
        QDragEnterEvent *enter = static_cast<QDragEnterEvent *>(event);
        // Only URLs: plain text or pictures cannot be dropped here.
        if (enter->mimeData() && enter->mimeData()->hasUrls())
            enter->acceptProposedAction();
        else
            enter->ignore();
        return true;
    }
    case QEvent::DragMove:
        static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
        return true;
    case QEvent::DragLeave:
        event->accept();
        return true;
    default: {
        QDropEvent *drop = static_cast<QDropEvent *>(event);
        if (!drop->mimeData() || !drop->mimeData()->hasUrls()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        dropOnText(edit, drop->mimeData()->urls());
        return true;
    }
    }
}
