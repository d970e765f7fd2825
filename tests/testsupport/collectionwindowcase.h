// What the tests of one collection seen by several programs share: a main
// window whose start-up timers are held, a folder of their own for each
// case, and the real open command.
#ifndef COLLECTIONWINDOWCASE_H
#define COLLECTIONWINDOWCASE_H

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CVuzerized;
class PK;

class CCollectionWindowCase
{
public:
    CCollectionWindowCase();
    ~CCollectionWindowCase();

    CVuzerized *c() const;
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    // Opens file through the open command; true when it is the open one.
    bool open(const QString &file);
    // A new main window in place of the old one (a program started again).
    void newWindow();
    // Each case: no scripted answers, choosers closed, no settings file, an
    // empty folder and a new window; and all of it gone after the case.
    bool startEach();
    void endEach();

    std::unique_ptr<PK> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;
};

#endif // COLLECTIONWINDOWCASE_H
