#include "dialogs/desktophandoff.h"

#include <QDir>
#include <QFileInfo>

#include "dialogs/infodlgwin.h"
#include "seams/uiseam.h"
#include "settings/translate.h"

namespace {

bool handOff(const QUrl &url, const QString &text, const QString &title, CAppSettings *settings,
             QWidget *parent)
{
    if (pkOpenUrl(url))
        return true;
    CInfoDlgWin::showInfoMessageBox(title.isEmpty() ? CTranslate::t(QStringLiteral("Information")) : title,
                                    text, settings, parent);
    return false;
}

} // namespace

bool CDesktopHandOff::open(const QUrl &url, const QString &title, CAppSettings *settings, QWidget *parent)
{
    return handOff(url, refusedText(url), title, settings, parent);
}

bool CDesktopHandOff::showWrittenFile(const QString &path, CAppSettings *settings, QWidget *parent)
{
    return handOff(QUrl::fromLocalFile(path),
                   CTranslate::t(QStringLiteral("No program to show this file was found."))
                       + QStringLiteral("\r\n") + CTranslate::t(QStringLiteral("The file is saved as:"))
                       + QLatin1Char(' ') + QDir::toNativeSeparators(path),
                   QString(), settings, parent);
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
