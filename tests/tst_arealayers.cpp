// The areas of app/ and common/ include each other only the way the README's
// area list says (see CAreaCheck): the program's own tree, and the check
// itself on small crafted trees, each with a fault of its own.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "areacheck.h"
#include "testenv.h"

namespace {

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
// one bullet on two lines, includes in quotes and in angle brackets, system
// headers and a generated one, which reach no file of the tree, and CMake
// files that give the include paths as the program's do. The build tree is
// its folder "build".
QVariantMap keptTree()
{
    QVariantMap files;
    files[QStringLiteral("CMakeLists.txt")] = QStringLiteral(
        "cmake_minimum_required(VERSION 3.16)\nproject(Tree LANGUAGES CXX)\n"
        "set(CMAKE_AUTOMOC ON)\nset(CMAKE_INCLUDE_CURRENT_DIR ON)\n"
        "add_subdirectory(common)\nadd_subdirectory(app)\n");
    files[QStringLiteral("common/CMakeLists.txt")] = QStringLiteral(
        "# Includes name the area: #include \"base/base.h\".\n"
        "add_library(pkcommon SHARED ${PK_COMMON_SOURCES})\n"
        "target_include_directories(pkcommon PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n");
    files[QStringLiteral("app/CMakeLists.txt")] = QStringLiteral(
        "add_library(pkapp SHARED ${PK_APP_SOURCES})\n"
        "target_include_directories(pkapp PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n"
        "target_link_libraries(pkapp PUBLIC pkcommon Qt5::Widgets)\n"
        "add_executable(tree main.cpp)\n");
    files[QStringLiteral("build/app/pkapp_autogen/include/moc_low.cpp")] = QStringLiteral("// generated\n");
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

QString keptAppCMake()
{
    return keptTree().value(QStringLiteral("app/CMakeLists.txt")).toString();
}

// The faults of an include in app/low that reaches app/high, which the README
// does not allow and which closes a cycle (high uses low).
QStringList lowReachesHigh(const QString &file, int line, const QString &directive)
{
    return {QStringLiteral("app/low/%1:%2: %3: the README does not let app/low use app/high")
                .arg(file).arg(line).arg(directive),
            QStringLiteral("cycle: app/high -> app/low -> app/high")};
}

} // namespace

class TestAreaLayers : public QObject
{
    Q_OBJECT

private slots:
    // The program's own tree: every include allowed, every allowance used,
    // no cycle. The compiler looks in this build's tree as well.
    void programTree()
    {
        const QString root = QDir(QStringLiteral(PK_TESTS_SOURCE_DIR "/..")).absolutePath();
        const QString build = QDir(QStringLiteral(PK_TESTS_BINARY_DIR "/..")).absolutePath();
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/app/mainwindow")));
        QVERIFY(QFileInfo::exists(build + QStringLiteral("/CMakeCache.txt")));
        const QStringList faults = CAreaCheck(root, build).faults();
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
            << QStringList{QStringLiteral("app/high/extra.cpp:1: #include \"../../tests/helper.h\" reaches "
                                          "tests/helper.h, which is in no area")};

        // Spellings that reach another area than their first folder names,
        // or that look like no area at all: each is judged by the file the
        // compiler opens.
        const QString spelled = QStringLiteral("app/low/spelled.cpp");
        QTest::newRow("quoted name through another folder")
            << QVariantMap{{spelled, QStringLiteral("#include \"low/../high/high.h\"\n")}}
            << lowReachesHigh(QStringLiteral("spelled.cpp"), 1, QStringLiteral("#include \"low/../high/high.h\""));
        QTest::newRow("angle brackets up and back into the library")
            << QVariantMap{{spelled, QStringLiteral("#include <../app/high/high.h>\n")}}
            << lowReachesHigh(QStringLiteral("spelled.cpp"), 1, QStringLiteral("#include <../app/high/high.h>"));
        QTest::newRow("angle brackets through the current folder")
            << QVariantMap{{spelled, QStringLiteral("#include <./high/high.h>\n")}}
            << lowReachesHigh(QStringLiteral("spelled.cpp"), 1, QStringLiteral("#include <./high/high.h>"));
        QTest::newRow("up from the build tree's folder")
            << QVariantMap{{spelled, QStringLiteral("#include <../../app/high/high.h>\n")}}
            << lowReachesHigh(QStringLiteral("spelled.cpp"), 1, QStringLiteral("#include <../../app/high/high.h>"));
        QTest::newRow("common header that only reaches an app area")
            << QVariantMap{{QStringLiteral("common/top/top.h"),
                            QStringLiteral("#include \"base/base.h\"\n#include <low/low.h>\n")}}
            << QStringList{QStringLiteral("common/top/top.h:2: #include <low/low.h>: the README does not let "
                                          "common/top use app/low")};

        // The directive itself in every form the preprocessor takes; a "/*"
        // in a string starts no comment.
        QTest::newRow("directive spelled in other ways")
            << QVariantMap{{spelled, QStringLiteral(
                   "%:include \"high/high.h\"\n"
                   "#/* a comment */include \"high/high.h\"\n"
                   "/* before */ # include <high/high.h> // after\n"
                   "#include_next <high/high.h>\n"
                   "#import \"high/high.h\"\n"
                   "# /* a comment over\n   two lines */ include \"high/high.h\"\n"
                   "const char *open = \"/*\"; int n = 1'000; char c = '\"';\n"
                   "#include \"high/high.h\"\n")}}
            << (QStringList{QStringLiteral("spelled.cpp:1: #include \"high/high.h\""),
                            QStringLiteral("spelled.cpp:2: #include \"high/high.h\""),
                            QStringLiteral("spelled.cpp:3: #include <high/high.h>"),
                            QStringLiteral("spelled.cpp:4: #include_next <high/high.h>"),
                            QStringLiteral("spelled.cpp:5: #import \"high/high.h\""),
                            QStringLiteral("spelled.cpp:6: #include \"high/high.h\""),
                            QStringLiteral("spelled.cpp:9: #include \"high/high.h\""),
                            QStringLiteral("cycle: app/high -> app/low -> app/high")});

        // A file the build does not compile by itself is read where an
        // area's file includes it.
        QTest::newRow("included file of another kind")
            << QVariantMap{{QStringLiteral("app/low/parts.inc"), QStringLiteral("\n#include \"high/high.h\"\n")},
                           {QStringLiteral("app/low/low.cpp"),
                            QStringLiteral("#include \"low/low.h\"\n#include \"base/base.h\"\n#include \"parts.inc\"\n")}}
            << lowReachesHigh(QStringLiteral("parts.inc"), 2, QStringLiteral("#include \"high/high.h\""));

        // The include paths are the CMake files': one more lets a name from
        // the tree's top reach an area; one the check cannot follow is a
        // fault of its own.
        QTest::newRow("include path a CMake file adds")
            << QVariantMap{{QStringLiteral("app/CMakeLists.txt"),
                            keptAppCMake() + QStringLiteral("target_include_directories(pkapp PRIVATE\n"
                                                            "    \"${PROJECT_SOURCE_DIR}\")\n")},
                           {spelled, QStringLiteral("#include \"app/high/high.h\"\n")}}
            << lowReachesHigh(QStringLiteral("spelled.cpp"), 1, QStringLiteral("#include \"app/high/high.h\""));
        QTest::newRow("include paths the check cannot follow")
            << QVariantMap{{QStringLiteral("app/CMakeLists.txt"),
                            keptAppCMake() + QStringLiteral("target_include_directories(pkapp PRIVATE ${PK_EXTRA})\n"
                                                            "target_compile_options(pkapp PRIVATE -Wall -I/opt/x)\n"
                                                            "set_property(TARGET pkapp APPEND PROPERTY\n"
                                                            "    INCLUDE_DIRECTORIES /opt/y)\n")}}
            << QStringList{QStringLiteral("app/CMakeLists.txt:5: target_include_directories gives the include path "
                                          "\"${PK_EXTRA}\", which the check cannot follow"),
                           QStringLiteral("app/CMakeLists.txt:6: target_compile_options gives the compiler \"-I/opt/x\""),
                           QStringLiteral("app/CMakeLists.txt:7: set_property gives the compiler \"INCLUDE_DIRECTORIES\"")};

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

        // What reaches no file of the tree is a system or toolkit header, or
        // no header at all: the compiler stops there, not the check.
        QVariantMap nowhere;
        nowhere[QStringLiteral("app/high/extra.cpp")] =
            QStringLiteral("\n#include \"nowhere/x.h\"\n#include \"app/high/high.h\"\n#include <high/../high.h>\n");
        QTest::newRow("names that reach no file of the tree") << nowhere << QStringList();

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

        const QStringList faults = CAreaCheck(dir.path(), dir.filePath(QStringLiteral("build"))).faults();
        const QString all = faults.join(QLatin1Char('\n'));
        for (const QString &part : expected)
            QVERIFY2(all.contains(part), qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(part, all)));
        // Nothing else is reported: each crafted fault is found once.
        QVERIFY2(faults.size() == expected.size(), qPrintable(all));
    }
};

PK_TEST_MAIN(TestAreaLayers)
#include "tst_arealayers.moc"
