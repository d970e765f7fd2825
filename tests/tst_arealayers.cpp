// The areas of app/ and common/ include each other only the way the README's
// area list says: every area's line ends with "Uses a, b and c.", naming the
// areas its files may include, and neither those uses nor the includes
// themselves form a cycle. Every include form counts: quoted or in angle
// brackets, through the area's name or a relative path; there is no
// exception.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include "testenv.h"

namespace {

const QStringList kLibraries = {QStringLiteral("app"), QStringLiteral("common")};

// The README's area table and what the tree's includes do against it.
class CAreaCheck
{
public:
    explicit CAreaCheck(const QString &root) : m_root(root) {}

    // Every fault found, one readable line each; empty when the tree keeps
    // to its README.
    QStringList faults()
    {
        findAreas();
        readTable();
        checkIncludes();
        checkUnusedAllowances();
        checkCycles();
        return m_faults;
    }

private:
    void findAreas()
    {
        for (const QString &lib : kLibraries) {
            const QDir dir(m_root + QLatin1Char('/') + lib);
            // As the build's glob: every sub-folder without a dot is an area.
            for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
                if (name.contains(QLatin1Char('.')))
                    continue;
                const QString path = lib + QLatin1Char('/') + name;
                m_areas << path;
                m_pathsByName[name] << path;
            }
        }
        for (auto it = m_pathsByName.cbegin(); it != m_pathsByName.cend(); ++it) {
            if (it.value().size() > 1)
                m_faults << QStringLiteral("area name \"%1\" is both %2: an include of \"%1/...\" "
                                           "picks one by file name only")
                                .arg(it.key(), it.value().join(QStringLiteral(" and ")));
        }
    }

    // The bullets "- `app/x/`: ..." of the README (continued on lines that
    // start with two spaces), each ending with its "Uses ..." sentence.
    void readTable()
    {
        QFile file(m_root + QStringLiteral("/README.md"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            m_faults << QStringLiteral("README.md cannot be read");
            return;
        }
        QList<QString> bullets;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        bool inBullet = false;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("- "))) {
                bullets << line.mid(2).trimmed();
                inBullet = true;
            } else if (inBullet && line.startsWith(QLatin1String("  ")) && !line.trimmed().isEmpty()) {
                bullets.last() += QLatin1Char(' ') + line.trimmed();
            } else {
                inBullet = false;
            }
        }

        static const QRegularExpression areaHead(QStringLiteral("^`((?:app|common)/[a-z0-9_]+)/`"));
        static const QRegularExpression usesTail(QStringLiteral("(?:^|[.:] )Uses ([^.]*)\\.$"));
        QSet<QString> described;
        for (const QString &bullet : qAsConst(bullets)) {
            const QRegularExpressionMatch head = areaHead.match(bullet);
            if (!head.hasMatch())
                continue;
            const QString area = head.captured(1);
            if (!m_areas.contains(area)) {
                m_faults << QStringLiteral("README describes %1, which is no area folder").arg(area);
                continue;
            }
            described << area;
            const QRegularExpressionMatch uses = usesTail.match(bullet);
            if (!uses.hasMatch()) {
                m_faults << QStringLiteral("README: the line of %1 does not end with a \"Uses ...\" "
                                           "sentence")
                                .arg(area);
                continue;
            }
            m_allowed[area] = usedAreas(area, uses.captured(1));
        }
        for (const QString &area : qAsConst(m_areas)) {
            if (!described.contains(area))
                m_faults << QStringLiteral("README has no line for the area %1").arg(area);
        }
    }

    QSet<QString> usedAreas(const QString &area, const QString &list)
    {
        QSet<QString> used;
        if (list == QLatin1String("no other area"))
            return used;
        QString names = list;
        names.replace(QLatin1String(" and "), QLatin1String(", "));
        const bool fromCommon = area.startsWith(QLatin1String("common/"));
        for (const QString &raw : names.split(QStringLiteral(", "))) {
            const QString name = raw.trimmed();
            const QString target = resolve(name, fromCommon);
            if (target.isEmpty()) {
                m_faults << QStringLiteral("README: %1 uses \"%2\", which is no area%3")
                                .arg(area, name,
                                     fromCommon ? QStringLiteral(" of common/") : QString());
                continue;
            }
            if (target == area) {
                m_faults << QStringLiteral("README: %1 names itself among its uses").arg(area);
                continue;
            }
            used << target;
        }
        return used;
    }

    // The area an include's first folder names as the including library sees
    // it: the app sees both libraries' areas, common only its own.
    QString resolve(const QString &name, bool fromCommon) const
    {
        const QStringList paths = m_pathsByName.value(name);
        for (const QString &path : paths) {
            if (!fromCommon || path.startsWith(QLatin1String("common/")))
                return path;
        }
        return QString();
    }

    // The lines of a source file as the preprocessor joins them: a line
    // ending in a backslash goes on on the next one. Each joined line keeps
    // the number of its first.
    static QList<QPair<int, QString>> joinedLines(const QString &text)
    {
        QList<QPair<int, QString>> joined;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines.at(i);
            const int first = i + 1;
            while (line.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                line.chop(1);
                line += lines.at(++i);
            }
            joined << qMakePair(first, line);
        }
        return joined;
    }

    // The area (lib/area) a header lies in, as the compiler finds it: a quoted
    // name first beside the including file, then, like a name in angle
    // brackets, below the library roots by the area its first folder names.
    // Empty with *system true for a header in angle brackets that names no
    // area (a system or Qt header); empty with *system false when a quoted
    // name or a relative path reaches no area the including library sees.
    QString targetArea(const QString &path, const QString &header, bool angled, bool fromCommon,
                       bool *system) const
    {
        *system = false;
        if (!angled) {
            const QString beside = QDir::cleanPath(QFileInfo(path).path() + QLatin1Char('/') + header);
            if (QFileInfo::exists(m_root + QLatin1Char('/') + beside)) {
                const QStringList parts = beside.split(QLatin1Char('/'));
                if (parts.size() < 3 || !kLibraries.contains(parts.at(0)))
                    return QString();
                const QString area = parts.at(0) + QLatin1Char('/') + parts.at(1);
                if (!m_areas.contains(area) || (fromCommon && parts.at(0) != QLatin1String("common")))
                    return QString();
                return area;
            }
        }
        const int slash = header.indexOf(QLatin1Char('/'));
        const QString first = slash < 0 ? QString() : header.left(slash);
        if (angled && !m_pathsByName.contains(first)) {
            *system = true;
            return QString();
        }
        return resolve(first, fromCommon);
    }

    void checkIncludes()
    {
        // Any "#include" directive; what follows it is the header's name in
        // quotes or angle brackets, or something the check cannot follow.
        static const QRegularExpression directive(QStringLiteral("^\\s*#\\s*include\\b\\s*(.*)$"));
        static const QRegularExpression named(QStringLiteral("^(?:\"([^\"]+)\"|<([^>]+)>)"));
        for (const QString &area : qAsConst(m_areas)) {
            const bool fromCommon = area.startsWith(QLatin1String("common/"));
            const QDir dir(m_root + QLatin1Char('/') + area);
            const QStringList files = dir.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                                                    QDir::Files, QDir::Name);
            for (const QString &name : files) {
                const QString path = area + QLatin1Char('/') + name;
                QFile file(dir.filePath(name));
                if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                    m_faults << QStringLiteral("%1 cannot be read").arg(path);
                    continue;
                }
                const auto lines = joinedLines(QString::fromUtf8(file.readAll()));
                for (const auto &line : lines) {
                    const QRegularExpressionMatch d = directive.match(line.second);
                    if (!d.hasMatch())
                        continue;
                    const QRegularExpressionMatch m = named.match(d.captured(1).trimmed());
                    if (!m.hasMatch()) {
                        m_faults << QStringLiteral("%1:%2: #include %3 names its header in a way the "
                                                   "check cannot follow")
                                        .arg(path).arg(line.first).arg(d.captured(1).trimmed());
                        continue;
                    }
                    const bool angled = m.captured(1).isEmpty();
                    const QString header = angled ? m.captured(2) : m.captured(1);
                    const QString where = angled
                        ? QStringLiteral("%1:%2: #include <%3>").arg(path).arg(line.first).arg(header)
                        : QStringLiteral("%1:%2: #include \"%3\"").arg(path).arg(line.first).arg(header);
                    if (!angled && !header.contains(QLatin1Char('/')))
                        continue; // beside the including file, or made by the build
                    bool system = false;
                    const QString target = targetArea(path, header, angled, fromCommon, &system);
                    if (system)
                        continue;
                    if (target.isEmpty()) {
                        m_faults << QStringLiteral("%1 names no area").arg(where);
                        continue;
                    }
                    if (target == area)
                        continue;
                    // Every include is an edge of the cycle walk, allowed or not.
                    m_includeEdges[area] << target;
                    if (!m_allowed.value(area).contains(target)) {
                        m_faults << QStringLiteral("%1: the README does not let %2 use %3")
                                        .arg(where, area, target);
                        continue;
                    }
                    m_usedEdges[area] << target;
                }
            }
        }
    }

    void checkUnusedAllowances()
    {
        for (auto it = m_allowed.cbegin(); it != m_allowed.cend(); ++it) {
            QStringList unused;
            for (const QString &target : it.value()) {
                if (!m_usedEdges.value(it.key()).contains(target))
                    unused << target;
            }
            unused.sort();
            for (const QString &target : qAsConst(unused))
                m_faults << QStringLiteral("README lets %1 use %2, but no file of %1 includes it")
                                .arg(it.key(), target);
        }
    }

    // Depth-first walk over every edge, the README's uses and every include
    // (an include the table forbids too); an edge back into the walk's own
    // path closes a cycle.
    void checkCycles()
    {
        for (auto it = m_allowed.cbegin(); it != m_allowed.cend(); ++it)
            m_edges[it.key()] += it.value();
        for (auto it = m_includeEdges.cbegin(); it != m_includeEdges.cend(); ++it)
            m_edges[it.key()] += it.value();
        QMap<QString, int> state; // 0 unseen, 1 on the path, 2 done
        QStringList path;
        for (auto it = m_edges.cbegin(); it != m_edges.cend(); ++it)
            walk(it.key(), state, path);
    }

    void walk(const QString &area, QMap<QString, int> &state, QStringList &path)
    {
        if (state.value(area) == 2)
            return;
        if (state.value(area) == 1) {
            const QStringList cycle = path.mid(path.indexOf(area)) << area;
            m_faults << QStringLiteral("the areas' uses make a cycle: %1")
                            .arg(cycle.join(QStringLiteral(" -> ")));
            return;
        }
        state[area] = 1;
        path << area;
        QStringList targets = m_edges.value(area).values();
        targets.sort();
        for (const QString &target : qAsConst(targets))
            walk(target, state, path);
        path.removeLast();
        state[area] = 2;
    }

    QString m_root;
    QStringList m_areas;                        // "app/browse", in folder order
    QMap<QString, QStringList> m_pathsByName;   // "browse" -> {"app/browse"}
    QMap<QString, QSet<QString>> m_allowed;     // area -> areas the README lets it use
    QMap<QString, QSet<QString>> m_usedEdges;   // area -> allowed areas its files include
    QMap<QString, QSet<QString>> m_includeEdges; // area -> every area its files include
    QMap<QString, QSet<QString>> m_edges;       // both, walked for cycles
    QStringList m_faults;
};

bool writeFile(const QString &root, const QString &path, const QString &text)
{
    const QString full = root + QLatin1Char('/') + path;
    if (!QDir().mkpath(QFileInfo(full).path()))
        return false;
    QFile file(full);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) == text.toUtf8().size();
}

// A small tree that keeps to its README: two common areas, two app areas,
// one bullet on two lines, includes in quotes and in angle brackets, and
// system headers, which name no area.
QVariantMap keptTree()
{
    QVariantMap files;
    files[QStringLiteral("README.md")] = QStringLiteral(
        "# Tree\n\n## Where things are\n\n"
        "- `common/base/`: the ground. Uses no other area.\n"
        "- `common/top/`: above it. Uses base.\n"
        "- `app/low/`: the lower windows. Uses base.\n"
        "- `app/high/`: the upper windows,\n"
        "  described on two lines. Uses low, top and base.\n"
        "- Areas include what their line names.\n\n"
        "Elsewhere:\n- `tests/`: not an area.\n");
    files[QStringLiteral("common/base/base.h")] = QStringLiteral("#pragma once\n");
    files[QStringLiteral("common/top/top.h")] = QStringLiteral("#include \"base/base.h\"\n");
    files[QStringLiteral("app/low/low.h")] = QStringLiteral("#include <QString>\n#include <sys/types.h>\n");
    files[QStringLiteral("app/low/low.cpp")] =
        QStringLiteral("#include \"low/low.h\"\n#include <base/base.h>\n#include \"moc_low.cpp\"\n");
    files[QStringLiteral("app/high/high.h")] = QStringLiteral(
        "#include \"low/low.h\"\n#include \"top/top.h\"\n  #  include \"base/base.h\"\n"
        "// #include \"nowhere/commented.h\"\n");
    return files;
}

QString keptReadme()
{
    return keptTree().value(QStringLiteral("README.md")).toString();
}

} // namespace

class TestAreaLayers : public QObject
{
    Q_OBJECT

private slots:
    // The program's own tree: every include allowed, every allowance used,
    // no cycle.
    void programTree()
    {
        const QString root = QDir(QStringLiteral(PK_TESTS_SOURCE_DIR "/..")).absolutePath();
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/app/mainwindow")));
        const QStringList faults = CAreaCheck(root).faults();
        // One line each: a failure message would cut a long list short.
        for (const QString &fault : faults)
            qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults, listed above").arg(faults.size())));
    }

    // The check itself, on small trees each with one fault (or none).
    void craftedTrees_data()
    {
        QTest::addColumn<QVariantMap>("changes"); // path -> new text, or empty to remove
        QTest::addColumn<QStringList>("expected"); // each must be in one fault

        QTest::newRow("kept") << QVariantMap() << QStringList();

        QVariantMap against;
        against[QStringLiteral("app/low/low.cpp")] =
            QStringLiteral("#include \"low/low.h\"\n#include \"base/base.h\"\n#include \"top/top.h\"\n");
        QTest::newRow("include the table does not allow")
            << against
            << QStringList{QStringLiteral("app/low/low.cpp:3: #include \"top/top.h\": the README does "
                                          "not let app/low use common/top")};

        QVariantMap angled;
        angled[QStringLiteral("app/low/low.cpp")] =
            QStringLiteral("#include \"low/low.h\"\n#include \"base/base.h\"\n#include <top/top.h>\n");
        QTest::newRow("angle brackets against the table")
            << angled
            << QStringList{QStringLiteral("app/low/low.cpp:3: #include <top/top.h>: the README does "
                                          "not let app/low use common/top")};

        QVariantMap continued;
        continued[QStringLiteral("app/low/low.cpp")] =
            QStringLiteral("#include \"low/low.h\"\n#include \"base/base.h\"\n#include \\\n  \"top/top.h\"\n");
        QTest::newRow("directive continued on the next line")
            << continued
            << QStringList{QStringLiteral("app/low/low.cpp:3: #include \"top/top.h\": the README does "
                                          "not let app/low use common/top")};

        QVariantMap macro;
        macro[QStringLiteral("app/high/extra.cpp")] = QStringLiteral("#include PK_HEADER\n");
        QTest::newRow("header named through a macro")
            << macro
            << QStringList{QStringLiteral("app/high/extra.cpp:1: #include PK_HEADER names its header "
                                          "in a way the check cannot follow")};

        // An include the table forbids still counts as an edge: the way back
        // up is a cycle as well as a fault of its own.
        QVariantMap relativeUp;
        relativeUp[QStringLiteral("app/low/up.cpp")] = QStringLiteral("#include \"../high/high.h\"\n");
        QTest::newRow("relative path back up")
            << relativeUp
            << QStringList{QStringLiteral("app/low/up.cpp:1: #include \"../high/high.h\": the README does "
                                          "not let app/low use app/high"),
                           QStringLiteral("cycle: app/high -> app/low -> app/high")};

        QVariantMap angledUp;
        angledUp[QStringLiteral("common/base/base.h")] = QStringLiteral("#pragma once\n#include <top/top.h>\n");
        QTest::newRow("angle brackets back up")
            << angledUp
            << QStringList{QStringLiteral("common/base/base.h:2: #include <top/top.h>: the README does not "
                                          "let common/base use common/top"),
                           QStringLiteral("cycle: common/base -> common/top -> common/base")};

        QVariantMap outside;
        outside[QStringLiteral("app/high/extra.cpp")] = QStringLiteral("#include \"../../tests/helper.h\"\n");
        outside[QStringLiteral("tests/helper.h")] = QStringLiteral("#pragma once\n");
        QTest::newRow("relative path out of the areas")
            << outside
            << QStringList{QStringLiteral("app/high/extra.cpp:1: #include \"../../tests/helper.h\" names no area")};

        QVariantMap cycle;
        cycle[QStringLiteral("README.md")] = QString(keptReadme()).replace(
            QStringLiteral("lower windows. Uses base."), QStringLiteral("lower windows. Uses high and base."));
        cycle[QStringLiteral("app/low/up.cpp")] = QStringLiteral("#include \"high/high.h\"\n");
        QTest::newRow("cycle in the table")
            << cycle << QStringList{QStringLiteral("cycle: app/high -> app/low -> app/high")};

        QVariantMap unlisted;
        unlisted[QStringLiteral("app/stray/stray.h")] = QStringLiteral("#include \"base/base.h\"\n");
        QTest::newRow("area without a line")
            << unlisted
            << QStringList{QStringLiteral("no line for the area app/stray"),
                           QStringLiteral("app/stray/stray.h:1: #include \"base/base.h\": the README "
                                          "does not let app/stray use common/base")};

        QVariantMap noUses;
        noUses[QStringLiteral("README.md")] = QString(keptReadme()).replace(
            QStringLiteral(" Uses low, top and base."), QString());
        QTest::newRow("line without its uses")
            << noUses
            << QStringList{QStringLiteral("the line of app/high does not end with a \"Uses ...\""),
                           QStringLiteral("app/high/high.h:1"), QStringLiteral("app/high/high.h:2"),
                           QStringLiteral("app/high/high.h:3")};

        QVariantMap unknown;
        unknown[QStringLiteral("README.md")] = QString(keptReadme()).replace(
            QStringLiteral("lower windows. Uses base."), QStringLiteral("lower windows. Uses base and nowhere."));
        QTest::newRow("unknown area named")
            << unknown << QStringList{QStringLiteral("app/low uses \"nowhere\", which is no area")};

        QVariantMap commonUp;
        commonUp[QStringLiteral("README.md")] = QString(keptReadme()).replace(
            QStringLiteral("above it. Uses base."), QStringLiteral("above it. Uses base and low."));
        QTest::newRow("common area naming an app area")
            << commonUp << QStringList{QStringLiteral("common/top uses \"low\", which is no area of common/")};

        QVariantMap unused;
        unused[QStringLiteral("common/top/top.h")] = QStringLiteral("#pragma once\n");
        QTest::newRow("allowance no file needs")
            << unused
            << QStringList{QStringLiteral("README lets common/top use common/base, but no file of "
                                          "common/top includes it")};

        QVariantMap twice;
        twice[QStringLiteral("common/low/low2.h")] = QStringLiteral("#pragma once\n");
        twice[QStringLiteral("README.md")] =
            keptReadme() + QStringLiteral("\n- `common/low/`: a namesake. Uses no other area.\n");
        QTest::newRow("one name in both libraries")
            << twice << QStringList{QStringLiteral("area name \"low\" is both app/low and common/low")};

        QVariantMap nowhere;
        nowhere[QStringLiteral("app/high/extra.cpp")] = QStringLiteral("\n#include \"nowhere/x.h\"\n");
        QTest::newRow("include of no area")
            << nowhere << QStringList{QStringLiteral("app/high/extra.cpp:2: #include \"nowhere/x.h\" names no area")};

        QVariantMap gone;
        gone[QStringLiteral("README.md")] =
            keptReadme() + QStringLiteral("- `app/gone/`: moved away. Uses base.\n");
        QTest::newRow("line for a missing folder")
            << gone << QStringList{QStringLiteral("README describes app/gone, which is no area folder")};
    }

    void craftedTrees()
    {
        QFETCH(QVariantMap, changes);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVariantMap files = keptTree();
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            files[it.key()] = it.value();
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(writeFile(dir.path(), it.key(), it.value().toString()));

        const QStringList faults = CAreaCheck(dir.path()).faults();
        const QString all = faults.join(QLatin1Char('\n'));
        for (const QString &part : expected)
            QVERIFY2(all.contains(part), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(part, all)));
        // Nothing else is reported: each crafted fault is found once.
        QVERIFY2(faults.size() == expected.size(), qPrintable(all));
    }
};

PK_TEST_MAIN(TestAreaLayers)
#include "tst_arealayers.moc"
