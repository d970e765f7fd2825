#ifndef AREACHECK_H
#define AREACHECK_H

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

// The areas of app/ and common/ include each other only the way the README's
// area list says: every area's line ends with "Uses a, b and c.", naming the
// areas its files may include, and neither those uses nor the includes
// themselves form a cycle.
//
// An include is judged by the file it reaches, the way the compiler finds
// it, whatever its spelling: a quoted name first beside the including file,
// then (like a name in angle brackets) from every include path the build
// gives its targets, read from the CMake files. A name that reaches a file
// of the tree counts for that file's area; one that reaches none is a
// system, toolkit or generated header. The files an area's files reach are
// read as well, whatever their names end with.
class CAreaCheck
{
public:
    // root: the source tree. build: the build tree of a configured build,
    // whose folders the compiler looks in too; empty when there is none.
    explicit CAreaCheck(const QString &root, const QString &build = QString());

    // Every fault found, one readable line each; empty when the tree keeps
    // to its README.
    QStringList faults();

private:
    void findAreas();
    void readTable();
    QSet<QString> usedAreas(const QString &area, const QString &list);
    QString resolve(const QString &name, bool fromCommon) const;
    void readBuild();
    void readCMakeFile(const QString &file, const QString &folder, bool *includeCurrent, int depth);
    QString cmakeFolder(QString arg, const QString &folder, bool *known) const;
    void addIncludePath(const QString &path);
    QStringList reachedFiles(const QString &fromFolder, const QString &header, bool besideFirst);
    QString treeFile(const QString &path);
    QString areaOf(const QString &treePath) const;
    void checkIncludes();
    void checkUnusedAllowances();
    void checkCycles();
    void walk(const QString &area, QMap<QString, int> &state, QStringList &path);

    QString m_root;
    QString m_build;
    QString m_realRoot;                          // both without symbolic links
    QString m_realBuild;
    QStringList m_areas;                         // "app/browse", in folder order
    QMap<QString, QStringList> m_pathsByName;    // "browse" -> {"app/browse"}
    QMap<QString, QSet<QString>> m_allowed;      // area -> areas the README lets it use
    QMap<QString, QSet<QString>> m_usedEdges;    // area -> allowed areas its files include
    QMap<QString, QSet<QString>> m_includeEdges; // area -> every area its files include
    QMap<QString, QSet<QString>> m_edges;        // both, walked for cycles
    QStringList m_includePaths;                  // absolute, as the build gives them
    QStringList m_targetBuildFolders;            // build folders of folders that make targets
    QHash<QString, QStringList> m_reachedFromPaths; // header name -> tree files it reaches
    QStringList m_faults;
};

#endif // AREACHECK_H
