#include "dialogs/desktophandoff.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <memory>

#include "dialogs/infodlgwin.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/translate.h"

namespace {

// Hands url on; when no program took it, shows the box with text (unless
// told says it was shown already). The box comes when the launcher has
// ended: the window that asked may be gone by then (the box stands alone),
// and so may the program's settings (the program is closing: no box).
void handOff(const QUrl &url, const QString &text, const QString &title, CAppSettings *settings,
             QWidget *parent, const std::shared_ptr<bool> &told, const std::function<void(bool)> &done)
{
    const QPointer<QWidget> window(parent);
    const QPointer<CAppSettings> liveSettings(settings);
    const bool hadSettings = settings != nullptr;
    pkOpenUrl(url, nullptr, [=](bool taken) {
        if (!taken && !(hadSettings && !liveSettings) && !(told && *told)) {
            if (told)
                *told = true;
            CInfoDlgWin::showInfoMessageBox(title.isEmpty() ? CTranslate::t(QStringLiteral("Information")) : title,
                                            text, liveSettings.data(), window.data());
        }
        if (done)
            done(taken);
    });
}

} // namespace

void CDesktopHandOff::open(const QUrl &url, const QString &title, CAppSettings *settings, QWidget *parent,
                           const std::function<void(bool taken)> &done)
{
    handOff(url, refusedText(url), title, settings, parent, nullptr, done);
}

void CDesktopHandOff::openEach(const QList<QUrl> &urls, const QString &title, CAppSettings *settings,
                               QWidget *parent)
{
    const std::shared_ptr<bool> told = std::make_shared<bool>(false);
    for (const QUrl &url : urls)
        handOff(url, refusedText(url), title, settings, parent, told, nullptr);
}

void CDesktopHandOff::showWrittenFile(const QString &path, CAppSettings *settings, QWidget *parent)
{
    handOff(QUrl::fromLocalFile(path),
            CTranslate::t(QStringLiteral("No program to show this file was found.")) + QStringLiteral("\r\n")
                + CTranslate::t(QStringLiteral("The file is saved as:")) + QLatin1Char(' ')
                + QDir::toNativeSeparators(path),
            QString(), settings, parent, nullptr, nullptr);
}

QString CDesktopHandOff::refusedText(const QUrl &url)
{
    const QString next = QStringLiteral("\r\n");
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        const QString shown = QDir::toNativeSeparators(path);
        if (QFileInfo(path).isDir())
            return CTranslate::t(QStringLiteral("No program to show folders was found.")) + next
                   + CTranslate::t(QStringLiteral("The files are in:")) + QLatin1Char(' ') + shown;
        return CTranslate::t(QStringLiteral("No program to show this file was found.")) + next
               + CTranslate::t(QStringLiteral("The file is:")) + QLatin1Char(' ') + shown;
    }
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return CTranslate::t(QStringLiteral("No mail program was found.")) + next
               + CTranslate::t(QStringLiteral("Please write to:")) + QLatin1Char(' ') + url.path();
    return CTranslate::t(QStringLiteral("No web browser was found.")) + next
           + CTranslate::t(QStringLiteral("The address is:")) + QLatin1Char(' ')
           + url.toString(QUrl::FullyDecoded);
}
