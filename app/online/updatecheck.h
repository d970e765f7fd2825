#ifndef UPDATECHECK_H
#define UPDATECHECK_H

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The rules of the version check: reading the update server's reply, when the
// automatic check is due, and how the installer command is built.
class CUpdateCheck
{
public:
    // The program's own version: major, minor and patch in one byte each.
    static constexpr int kOwnVersion = 0x050C0B;
    // The update script below the update server's root.
    static const char kScript[];
    // The update package below the maker's site.
    static const char kPackagePath[];
    // The name the package is stored under in its private folder.
    static const char kPackageName[];

    enum Answer {
        Ignored,  // not a version reply: the last check time stays
        UpToDate, // no newer version
        Newer     // a newer version is offered
    };
    // Reads the reply body: text up to the first NUL, fields split at ";",
    // at least two fields, the first the newest version in hexadecimal (a
    // first field that is no number says nothing about the version).
    static Answer readReply(const QByteArray &body, int *version = nullptr);

    // Days between automatic checks for the Preferences' code; 0 means off.
    static int intervalDays(int code);
    // Whether the automatic check is due at now.
    static bool isDue(int code, const QDateTime &lastCheck, const QDateTime &now);

    // Splits the installer setting into its program and arguments, and adds
    // the package path as the last argument. False for an empty setting.
    static bool installerCommand(const QString &setting, const QString &package,
                                 QString &program, QStringList &arguments);
};

#endif // UPDATECHECK_H
