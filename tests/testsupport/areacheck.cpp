#include "areacheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

const QStringList kLibraries = {QStringLiteral("app"), QStringLiteral("common")};

// A folder deeper than this in the CMake files' add_subdirectory chain is
// taken for a loop.
constexpr int kMaxCMakeDepth = 16;

bool isIdentifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A directive that reads another file, with the line it starts on and what
// follows its keyword.
struct SDirective
{
    int line = 0;
    QString keyword; // include, include_next or import
    QString rest;
};

// The length of a backslash that joins its line to the next one at i, or 0.
int spliceAt(const QString &text, int i)
{
    const int n = text.size();
    if (i + 1 >= n || text.at(i) != QLatin1Char('\\'))
        return 0;
    if (text.at(i + 1) == QLatin1Char('\n'))
        return 2;
    if (text.at(i + 1) == QLatin1Char('\r') && i + 2 < n && text.at(i + 2) == QLatin1Char('\n'))
        return 3;
    return 0;
}

// The identifier or number just written (letters, digits, "_", "." and
// digit separators), which decides what a quote after it opens.
QStringRef lastToken(const QString &written)
{
    int start = written.size();
    while (start > 0 && (isIdentifierChar(written.at(start - 1)) || written.at(start - 1) == QLatin1Char('.')
                         || written.at(start - 1) == QLatin1Char('\'')))
        --start;
    return written.midRef(start);
}

// The text of a source file as the preprocessor reads it: a backslash at a
// line's end joins the next line, every comment is one space (one that spans
// lines too), and literals stay whole, so that a "/*" in a string starts no
// comment and a digit separator opens no character literal. lines gets the
// number of the first physical line of each line of the result.
QString preprocessed(const QString &text, QVector<int> *lines)
{
    static const QStringList rawPrefixes = {QStringLiteral("R"), QStringLiteral("u8R"), QStringLiteral("uR"),
                                            QStringLiteral("UR"), QStringLiteral("LR")};
    QString out;
    out.reserve(text.size());
    int number = 1;
    lines->append(1);
    const int n = text.size();
    int i = 0;
    while (i < n) {
        // Plain text up to the next character that may start something.
        int run = i;
        while (run < n) {
            const ushort u = text.at(run).unicode();
            if (u == '\\' || u == '\n' || u == '/' || u == '"' || u == '\'')
                break;
            ++run;
        }
        out.append(text.constData() + i, run - i);
        i = run;
        if (i >= n)
            break;
        if (const int splice = spliceAt(text, i)) {
            i += splice;
            ++number;
            continue;
        }
        const QChar c = text.at(i);
        const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
        if (c == QLatin1Char('\n')) {
            out += c;
            lines->append(++number);
            ++i;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && text.at(i) != QLatin1Char('\n')) {
                const int splice = spliceAt(text, i);
                number += splice ? 1 : 0;
                i += splice ? splice : 1;
            }
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = text.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            number += text.midRef(i, stop - i).count(QLatin1Char('\n'));
            i = stop;
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('\'') && !lastToken(out).isEmpty() && lastToken(out).at(0).isDigit()) {
            out += c; // a digit separator
            ++i;
        } else if (c == QLatin1Char('"') && rawPrefixes.contains(lastToken(out).toString())) {
            // R"delimiter( ... )delimiter", over any number of lines.
            const int open = text.indexOf(QLatin1Char('('), i + 1);
            const int delimiter = open - i - 1;
            if (open < 0 || delimiter > 16) {
                out += c;
                ++i;
                continue;
            }
            const QString close = QLatin1Char(')') + text.mid(i + 1, delimiter) + QLatin1Char('"');
            const int end = text.indexOf(close, open + 1);
            const int stop = end < 0 ? n : end + close.size();
            number += text.midRef(i, stop - i).count(QLatin1Char('\n'));
            i = stop;
            out += QLatin1String("\"\"");
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            out += c;
            ++i;
            while (i < n && text.at(i) != QLatin1Char('\n') && text.at(i) != c) {
                if (const int splice = spliceAt(text, i)) {
                    i += splice;
                    ++number;
                    continue;
                }
                if (text.at(i) == QLatin1Char('\\') && i + 1 < n && text.at(i + 1) != QLatin1Char('\n'))
                    out += text.at(i++);
                out += text.at(i++);
            }
            if (i < n && text.at(i) == c)
                out += text.at(i++);
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Every directive that reads a file: #include, #include_next and #import,
// also through the digraph "%:". The preprocessed text decides; a line that
// reads as a directive only in the plain text counts as well, so that a slip
// of that reading (a literal it takes wrongly) can report too much, never
// too little.
QList<SDirective> fileDirectives(const QString &text)
{
    static const QRegularExpression directive(
        QStringLiteral("^[ \\t\\f\\x0B]*(?:#|%:)[ \\t\\f\\x0B]*(include_next|include|import)(?![A-Za-z0-9_])(.*)$"),
        QRegularExpression::MultilineOption);
    QMap<int, SDirective> byLine;
    const auto scan = [&](const QString &lines, const QVector<int> *numbers) {
        int line = 0;
        int counted = 0;
        QRegularExpressionMatchIterator it = directive.globalMatch(lines);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            line += lines.midRef(counted, m.capturedStart() - counted).count(QLatin1Char('\n'));
            counted = m.capturedStart();
            const int number = numbers ? numbers->value(line) : line + 1;
            if (!numbers && byLine.contains(number))
                continue;
            byLine.insert(number, SDirective{number, m.captured(1), m.captured(2).trimmed()});
        }
    };
    QVector<int> numbers;
    scan(preprocessed(text, &numbers), &numbers);
    scan(text, nullptr);
    return byLine.values();
}

// The commands of a CMake file with their arguments (quotes taken off, lists
// split), comments left out.
struct SCMakeCommand
{
    int line = 0;
    QString name; // in lower case
    QStringList args;
};

QList<SCMakeCommand> cmakeCommands(const QString &text)
{
    QList<SCMakeCommand> commands;
    const int n = text.size();
    int line = 1;
    int i = 0;
    const auto skipComment = [&]() {
        // "#[[ ... ]]" (with any number of "=" between the brackets) or to the line's end.
        static const QRegularExpression bracket(QStringLiteral("\\G#\\[(=*)\\["));
        const QRegularExpressionMatch m = bracket.match(text, i);
        int stop = text.indexOf(QLatin1Char('\n'), i);
        if (m.hasMatch()) {
            const QString close = QLatin1Char(']') + m.captured(1) + QLatin1Char(']');
            const int end = text.indexOf(close, i);
            stop = end < 0 ? n : end + close.size();
        }
        if (stop < 0)
            stop = n;
        line += text.midRef(i, stop - i).count(QLatin1Char('\n'));
        i = stop;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('#')) {
            skipComment();
            continue;
        }
        if (!c.isLetter() && c != QLatin1Char('_')) {
            line += c == QLatin1Char('\n') ? 1 : 0;
            ++i;
            continue;
        }
        SCMakeCommand command;
        command.line = line;
        const int nameStart = i;
        while (i < n && isIdentifierChar(text.at(i)))
            ++i;
        command.name = text.mid(nameStart, i - nameStart).toLower();
        while (i < n && text.at(i).isSpace() && text.at(i) != QLatin1Char('\n'))
            ++i;
        if (i >= n || text.at(i) != QLatin1Char('('))
            continue;
        ++i;
        int depth = 0;
        QString arg;
        bool inArg = false;
        const auto endArg = [&]() {
            if (inArg)
                command.args << arg;
            arg.clear();
            inArg = false;
        };
        while (i < n) {
            const QChar d = text.at(i);
            if (d == QLatin1Char('"')) {
                inArg = true;
                ++i;
                while (i < n && text.at(i) != QLatin1Char('"')) {
                    if (text.at(i) == QLatin1Char('\\') && i + 1 < n)
                        ++i;
                    line += text.at(i) == QLatin1Char('\n') ? 1 : 0;
                    arg += text.at(i++);
                }
                ++i;
            } else if (d == QLatin1Char('#')) {
                endArg();
                skipComment();
            } else if (d.isSpace() || d == QLatin1Char(';')) {
                endArg();
                line += d == QLatin1Char('\n') ? 1 : 0;
                ++i;
            } else if (d == QLatin1Char(')') && depth == 0) {
                endArg();
                ++i;
                break;
            } else {
                depth += d == QLatin1Char('(') ? 1 : d == QLatin1Char(')') ? -1 : 0;
                arg += d;
                inArg = true;
                ++i;
            }
        }
        commands << command;
    }
    return commands;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path without symbolic links, "." or "..", or empty when it names nothing.
QString realPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return QString();
    return QFile::decodeName(resolved);
}

} // namespace

CAreaCheck::CAreaCheck(const QString &root, const QString &build)
    : m_root(QDir::cleanPath(root)), m_build(build.isEmpty() ? QString() : QDir::cleanPath(build))
{
    m_realRoot = realPath(m_root);
    m_realBuild = m_build.isEmpty() ? QString() : realPath(m_build);
}

QStringList CAreaCheck::faults()
{
    findAreas();
    readTable();
    readBuild();
    checkIncludes();
    checkUnusedAllowances();
    checkCycles();
    return m_faults;
}

void CAreaCheck::findAreas()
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

// The bullets "- `app/x/`: ..." of the README (continued on lines that start
// with two spaces), each ending with its "Uses ..." sentence.
void CAreaCheck::readTable()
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
            m_faults << QStringLiteral("README: the line of %1 does not end with a \"Uses ...\" sentence")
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

QSet<QString> CAreaCheck::usedAreas(const QString &area, const QString &list)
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
                            .arg(area, name, fromCommon ? QStringLiteral(" of common/") : QString());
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

// The area a name of the README's uses stands for, as the naming library
// sees it: the app sees both libraries' areas, common only its own.
QString CAreaCheck::resolve(const QString &name, bool fromCommon) const
{
    const QStringList paths = m_pathsByName.value(name);
    for (const QString &path : paths) {
        if (!fromCommon || path.startsWith(QLatin1String("common/")))
            return path;
    }
    return QString();
}

// Every folder the build gives the compiler to look for headers in, for any
// of its targets: the include directories of the CMake files and, while
// CMAKE_INCLUDE_CURRENT_DIR is on, the source and build folder of each
// folder that makes a target. A header of an area is compiled by every
// target that includes it, each looking in its own folders, so the check
// looks in all of them. The CMake files are read as CMake reads them: the
// top one, then each add_subdirectory and included file in turn.
void CAreaCheck::readBuild()
{
    bool includeCurrent = false;
    readCMakeFile(QStringLiteral("CMakeLists.txt"), QString(), &includeCurrent, 0);
    // The moc's folder of each target below a target's build folder holds
    // generated files only; a relative name that climbs out of one reaches
    // the same folders from all of them, so one stands for all.
    for (const QString &folder : qAsConst(m_targetBuildFolders)) {
        const QStringList generated = QDir(folder).entryList({QStringLiteral("*_autogen")},
                                                             QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        if (!generated.isEmpty())
            addIncludePath(folder + QLatin1Char('/') + generated.first() + QStringLiteral("/include"));
    }
}

void CAreaCheck::readCMakeFile(const QString &file, const QString &folder, bool *includeCurrent, int depth)
{
    if (depth > kMaxCMakeDepth) {
        m_faults << QStringLiteral("%1 is read through more than %2 CMake files; the check stops there")
                        .arg(file).arg(kMaxCMakeDepth);
        return;
    }
    QFile in(m_root + QLatin1Char('/') + file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_faults << QStringLiteral("%1 cannot be read").arg(file);
        return;
    }
    const QString source = folder.isEmpty() ? m_root : m_root + QLatin1Char('/') + folder;
    const QString built = m_build.isEmpty() ? QString()
                          : folder.isEmpty() ? m_build : m_build + QLatin1Char('/') + folder;
    // What gives the compiler folders or files outside the two commands below.
    static const QRegularExpression compilerPaths(QStringLiteral(
        "(?:^|[\\s:])(?:-I|-iquote|-isystem|-idirafter|-iprefix|-iwithprefix|-isysroot|--?include|-imacros)"
        "|INCLUDE_DIRECTORIES\\b|\\bC(?:PLUS_INCLUDE_|)PATH\\b"));
    static const QStringList keywords = {QStringLiteral("PUBLIC"), QStringLiteral("PRIVATE"),
                                         QStringLiteral("INTERFACE"), QStringLiteral("SYSTEM"),
                                         QStringLiteral("BEFORE"), QStringLiteral("AFTER")};
    const QList<SCMakeCommand> commands = cmakeCommands(QString::fromUtf8(in.readAll()));
    for (const SCMakeCommand &command : commands) {
        const QString where = QStringLiteral("%1:%2: %3").arg(file).arg(command.line).arg(command.name);
        const QString first = command.args.value(0);
        if (command.name == QLatin1String("add_subdirectory") || command.name == QLatin1String("include")) {
            const bool sub = command.name == QLatin1String("add_subdirectory");
            if (first.contains(QLatin1Char('$'))) {
                m_faults << QStringLiteral("%1 names \"%2\", which the check cannot follow").arg(where, first);
                continue;
            }
            const QString path = QDir::cleanPath(folder.isEmpty() ? first : folder + QLatin1Char('/') + first);
            if (sub) {
                bool inherited = *includeCurrent;
                readCMakeFile(path + QStringLiteral("/CMakeLists.txt"), path, &inherited, depth + 1);
            } else if (QFileInfo(m_root + QLatin1Char('/') + path).isFile()) {
                readCMakeFile(path, folder, includeCurrent, depth + 1);
            } // else one of CMake's own modules
        } else if (command.name == QLatin1String("set") && first == QLatin1String("CMAKE_INCLUDE_CURRENT_DIR")) {
            static const QStringList off = {QStringLiteral("OFF"), QStringLiteral("FALSE"), QStringLiteral("0"),
                                            QStringLiteral("NO"), QStringLiteral("N"), QString()};
            *includeCurrent = !off.contains(command.args.value(1).toUpper());
        } else if (command.name == QLatin1String("add_library") || command.name == QLatin1String("add_executable")) {
            if (command.args.contains(QLatin1String("IMPORTED")) || command.args.contains(QLatin1String("ALIAS"))
                || !*includeCurrent)
                continue;
            addIncludePath(source);
            if (!built.isEmpty()) {
                addIncludePath(built);
                if (!m_targetBuildFolders.contains(built))
                    m_targetBuildFolders << built;
            }
        } else if (command.name == QLatin1String("target_include_directories")
                   || command.name == QLatin1String("include_directories")) {
            const bool targeted = command.name.startsWith(QLatin1String("target_"));
            for (int a = targeted ? 1 : 0; a < command.args.size(); ++a) {
                if (keywords.contains(command.args.at(a)))
                    continue;
                bool known = true;
                const QString path = cmakeFolder(command.args.at(a), folder, &known);
                if (!known)
                    m_faults << QStringLiteral("%1 gives the include path \"%2\", which the check cannot "
                                               "follow")
                                    .arg(where, command.args.at(a));
                else if (!path.isEmpty())
                    addIncludePath(path);
            }
        } else {
            for (const QString &arg : command.args) {
                if (compilerPaths.match(arg).hasMatch()) {
                    m_faults << QStringLiteral("%1 gives the compiler \"%2\", which the check cannot follow")
                                    .arg(where, arg);
                }
            }
        }
    }
}

// The folder an include directory of a CMake file in folder names; empty
// for one of an installed copy or of a build tree the check has not got.
// *known is false when it is named through what the check cannot follow.
QString CAreaCheck::cmakeFolder(QString arg, const QString &folder, bool *known) const
{
    *known = true;
    if (arg.startsWith(QLatin1String("$<INSTALL_INTERFACE:")))
        return QString();
    static const QRegularExpression buildInterface(QStringLiteral("^\\$<BUILD_INTERFACE:(.*)>$"));
    const QRegularExpressionMatch inner = buildInterface.match(arg);
    if (inner.hasMatch())
        arg = inner.captured(1);
    const QString source = folder.isEmpty() ? m_root : m_root + QLatin1Char('/') + folder;
    arg.replace(QLatin1String("${CMAKE_CURRENT_SOURCE_DIR}"), source);
    arg.replace(QLatin1String("${CMAKE_CURRENT_LIST_DIR}"), source);
    arg.replace(QLatin1String("${PROJECT_SOURCE_DIR}"), m_root);
    arg.replace(QLatin1String("${CMAKE_SOURCE_DIR}"), m_root);
    static const QRegularExpression built(
        QStringLiteral("\\$\\{(?:CMAKE_CURRENT_BINARY_DIR|CMAKE_BINARY_DIR|PROJECT_BINARY_DIR)\\}"));
    if (arg.contains(built)) {
        if (m_build.isEmpty())
            return QString();
        const QString here = folder.isEmpty() ? m_build : m_build + QLatin1Char('/') + folder;
        arg.replace(QLatin1String("${CMAKE_CURRENT_BINARY_DIR}"), here);
        arg.replace(QLatin1String("${CMAKE_BINARY_DIR}"), m_build);
        arg.replace(QLatin1String("${PROJECT_BINARY_DIR}"), m_build);
    }
    if (arg.contains(QLatin1Char('$'))) {
        *known = false;
        return QString();
    }
    return QDir::isAbsolutePath(arg) ? arg : source + QLatin1Char('/') + arg;
}

void CAreaCheck::addIncludePath(const QString &path)
{
    if (!m_includePaths.contains(path))
        m_includePaths << path;
}

// The files of the tree a header name reaches from fromFolder: with
// besideFirst (a quoted #include) the file beside the including one when it
// is there, which the compiler takes alone; otherwise what the name reaches
// from each include path. Each path is opened as the system opens it (a
// missing folder before a ".." fails), then named without "." or "..".
QStringList CAreaCheck::reachedFiles(const QString &fromFolder, const QString &header, bool besideFirst)
{
    if (besideFirst) {
        const QString beside = fromFolder + QLatin1Char('/') + header;
        if (isRegularFile(beside)) {
            const QString file = treeFile(beside);
            return file.isEmpty() ? QStringList() : QStringList{file};
        }
    }
    const auto known = m_reachedFromPaths.constFind(header);
    if (known != m_reachedFromPaths.cend())
        return known.value();
    QStringList files;
    for (const QString &path : qAsConst(m_includePaths)) {
        const QString candidate = path + QLatin1Char('/') + header;
        const QString file = isRegularFile(candidate) ? treeFile(candidate) : QString();
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
    m_reachedFromPaths.insert(header, files);
    return files;
}

// The path below the source tree of an existing file, or empty for one
// outside it or in the build tree (the toolkit's, the system's, generated).
QString CAreaCheck::treeFile(const QString &path)
{
    const QString real = realPath(path);
    if (real.isEmpty() || !real.startsWith(m_realRoot + QLatin1Char('/')))
        return QString();
    if (!m_realBuild.isEmpty() && real.startsWith(m_realBuild + QLatin1Char('/')))
        return QString();
    return real.mid(m_realRoot.size() + 1);
}

QString CAreaCheck::areaOf(const QString &treePath) const
{
    const QStringList parts = treePath.split(QLatin1Char('/'));
    if (parts.size() < 3)
        return QString();
    const QString area = parts.at(0) + QLatin1Char('/') + parts.at(1);
    return m_areas.contains(area) ? area : QString();
}

void CAreaCheck::checkIncludes()
{
    static const QRegularExpression named(QStringLiteral("^(?:\"([^\"]+)\"|<([^>]+)>)"));
    // The build compiles every .cpp of an area and runs the moc over its
    // headers; whatever those reach is read in turn.
    QStringList queue;
    for (const QString &area : qAsConst(m_areas)) {
        const QStringList files = QDir(m_root + QLatin1Char('/') + area)
                                      .entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                                                 QDir::Files, QDir::Name);
        for (const QString &name : files)
            queue << area + QLatin1Char('/') + name;
    }
    QSet<QString> read(queue.cbegin(), queue.cend());
    for (int q = 0; q < queue.size(); ++q) {
        const QString path = queue.at(q);
        const QString area = areaOf(path);
        QFile file(m_root + QLatin1Char('/') + path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            m_faults << QStringLiteral("%1 cannot be read").arg(path);
            continue;
        }
        const QString folder = QFileInfo(file.fileName()).path();
        const QList<SDirective> directives = fileDirectives(QString::fromUtf8(file.readAll()));
        for (const SDirective &d : directives) {
            const QRegularExpressionMatch m = named.match(d.rest);
            if (!m.hasMatch()) {
                m_faults << QStringLiteral("%1:%2: #%3 %4 names its header in a way the check cannot follow")
                                .arg(path).arg(d.line).arg(d.keyword, d.rest);
                continue;
            }
            const bool angled = m.captured(1).isEmpty();
            const QString header = angled ? m.captured(2) : m.captured(1);
            const QString where = QStringLiteral("%1:%2: #%3 %4").arg(path).arg(d.line).arg(d.keyword,
                angled ? QLatin1Char('<') + header + QLatin1Char('>') : QLatin1Char('"') + header + QLatin1Char('"'));
            // #include_next goes on after the path the including file was
            // found in: any path may come next.
            const bool besideFirst = !angled && d.keyword != QLatin1String("include_next");
            QStringList targets;
            for (const QString &reached : reachedFiles(folder, header, besideFirst)) {
                const QString target = areaOf(reached);
                if (target.isEmpty()) {
                    m_faults << QStringLiteral("%1 reaches %2, which is in no area").arg(where, reached);
                    continue;
                }
                if (!read.contains(reached)) {
                    read << reached;
                    queue << reached;
                }
                if (!targets.contains(target))
                    targets << target;
            }
            for (const QString &target : qAsConst(targets)) {
                if (target == area)
                    continue;
                // Every include is an edge of the cycle walk, allowed or not.
                m_includeEdges[area] << target;
                if (!m_allowed.value(area).contains(target)) {
                    m_faults << QStringLiteral("%1: the README does not let %2 use %3").arg(where, area, target);
                    continue;
                }
                m_usedEdges[area] << target;
            }
        }
    }
}

void CAreaCheck::checkUnusedAllowances()
{
    for (auto it = m_allowed.cbegin(); it != m_allowed.cend(); ++it) {
        QStringList unused;
        for (const QString &target : it.value()) {
            if (!m_usedEdges.value(it.key()).contains(target))
                unused << target;
        }
        unused.sort();
        for (const QString &target : qAsConst(unused))
            m_faults << QStringLiteral("README lets %1 use %2, but no file of %1 includes it").arg(it.key(), target);
    }
}

// Depth-first walk over every edge, the README's uses and every include (an
// include the table forbids too); an edge back into the walk's own path
// closes a cycle.
void CAreaCheck::checkCycles()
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

void CAreaCheck::walk(const QString &area, QMap<QString, int> &state, QStringList &path)
{
    if (state.value(area) == 2)
        return;
    if (state.value(area) == 1) {
        const QStringList cycle = path.mid(path.indexOf(area)) << area;
        m_faults << QStringLiteral("the areas' uses make a cycle: %1").arg(cycle.join(QStringLiteral(" -> ")));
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
