// Saving a large collection through the main window: the Save command and
// the template designer's Ok (apply, save, read back, views rebuilt), each
// with the longest pause of the event loop, beside same-run baselines.
//
//   bench_save [items] [--covers] [--unnamed-note] [--save-as] [--runs N] [--dir FOLDER]
//   bench_save --step bare|save|apply|designer|fill FILE HOME   (one run in this process)
//   bench_save --step saveas FILE HOME TARGET
//   bench_save --step cp PICTURES HOME COPY
//
// items defaults to 20000 (the reference collection); --covers gives every
// item a ~100 KB cover file (so the clean-up after a save has a full picture
// folder to look through); --unnamed-note puts a crafted 168 MB note of when
// pictures were first found unnamed (a picture no item names, then two
// million names the folder does not hold) and that picture into the
// picture folder before each Save run. Each run is a fresh process; medians
// of N runs (default 3) are printed:
//   writer + sync   the collection's writer into a file and its sync alone
//                   (the collection read without the window first)
//   Save command    from the command until the window answers again
//   apply alone     the template change applied in memory
//   designer Ok     from Ok until the collection is read back and shown
// With --save-as (and --covers): "Save as" of the collection over another
// collection of as many items whose covers differ from its own under the
// same numbers (so every picture is brought in under a new number), made
// afresh before each run, beside copying the collection's picture folder
// with cp and syncing it (a save puts its pictures on the disk before the
// file that names them):
//   Save as over a collection   from the command until the window answers
//   baseline: cp -r + sync      the picture folder copied by cp, then synced
// The home's thumbnail cache is completed once before the runs (the step
// "fill"), so no thumbnail work runs beside the measured ones.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

#include "benchwindow.h"
#include "browse/itemtable.h"
#include "childruns.h"
#include "browse/listwidget.h"
#include "collection/datafile.h"
#include "collection/storage.h"
#include "collection/templateapplier.h"
#include "collection/unnamedpictures.h"
#include "designer/tmpleditor.h"
#include "designer/tmpleditorwin.h"
#include "dialogs/infodlgwin.h"
#include "measure.h"
#include "pausemeter.h"
#include "plaincollection.h"
#include "referencecollection.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"

namespace {

// The field the designer runs rename, back and forth.
const char kRenamed[] = "pages";

int runBare(const QString &path)
{
    const double seconds = pkbench::timePlainSave(path);
    std::printf("time=%.4f ok=%d\n", qMax(0.0, seconds), seconds >= 0 ? 1 : 0);
    return seconds >= 0 ? 0 : 1;
}

QVector<CDataFile::sdtype> renamedFields(const QVector<CDataFile::sdtype> &fields)
{
    QVector<CDataFile::sdtype> edited = fields;
    for (CDataFile::sdtype &field : edited) {
        if (field.fieldId == QLatin1String(kRenamed))
            field.title = field.title.endsWith(QLatin1Char('*')) ? field.title.chopped(1)
                                                                 : field.title + QLatin1Char('*');
    }
    return edited;
}

int runApply(const QString &path)
{
    CDataFile data(nullptr, nullptr);
    if (!pkbench::readPlain(path, data))
        return 1;
    const QVector<CDataFile::sdtype> edited = renamedFields(data.doc.fields);
    const QVector<CDataFile::sentryform> pages = data.doc.pages;
    CMeasure m;
    CTemplateApplier::apply(&data, edited, pages);
    std::printf("time=%.4f\n", m.seconds());
    return 0;
}

int runWindow(const QString &kind, const QString &path)
{
    PK window;
    window.resize(1200, 800);
    CVuzerized *c = pkbench::openInWindow(window, path);
    pkbench::settle(c);
    const int rows = c->m_listWidget->m_table->rowCount();
    if (kind == QLatin1String("fill")) {
        CMeasure m;
        while (c->m_storage->thumbnailsPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::printf("time=%.4f rows=%d\n", m.seconds(), rows);
        return rows > 0 ? 0 : 1;
    }

    CPauseMeter meter;
    double seconds = 0;
    if (kind == QLatin1String("save")) {
        c->m_localRes->modified = true;
        meter.start();
        CMeasure m;
        const bool saved = c->OnSaveDoc();
        pkbench::settle(c);
        seconds = m.seconds();
        if (!saved)
            return 1;
    } else {
        // Both questions ("change the template?", "apply?") answered yes.
        CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
        QElapsedTimer sinceOk;
        CUiSeam::setDialogHandler([&](QDialog *dialog) {
            CTmplEditorWin *designer = qobject_cast<CTmplEditorWin *>(dialog);
            if (!designer)
                return false;
            designer->m_content->m_fields = renamedFields(designer->m_content->m_fields);
            meter.start();
            sinceOk.start();
            designer->m_content->OnOk();
            return true;
        });
        c->OnEditTemplate(false);
        pkbench::settle(c);
        seconds = sinceOk.nsecsElapsed() / 1e9;
        CUiSeam::clear();
    }
    const double pause = meter.stop();
    std::printf("time=%.4f pause=%.4f rows=%d modified=%d\n", seconds, pause,
                c->m_listWidget->m_table->rowCount(), c->m_localRes->modified ? 1 : 0);
    return c->m_localRes->modified ? 1 : 0;
}

// "Save as" over an existing collection, through the controller as the menu
// command does it (its questions answered Yes).
int runSaveAs(const QString &path, const QString &target)
{
    PK window;
    window.resize(1200, 800);
    CVuzerized *c = pkbench::openInWindow(window, path);
    pkbench::settle(c);
    CInfoDlgWin::setScriptedAnswers({CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0), CInfoDlgWin::sAnswer(0)});
    CPauseMeter meter;
    meter.start();
    CMeasure m;
    const bool saved = c->saveCopy(target, false);
    pkbench::settle(c);
    const double seconds = m.seconds();
    const double pause = meter.stop();
    std::printf("time=%.4f pause=%.4f saved=%d\n", seconds, pause, saved ? 1 : 0);
    return saved ? 0 : 1;
}

// The baseline of runSaveAs: the picture folder copied with cp, then synced.
int runCopy(const QString &pictures, const QString &copy)
{
    CMeasure m;
    const int copied = QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), pictures, copy});
    const int synced = QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-f"), copy});
    std::printf("time=%.4f\n", m.seconds());
    return copied == 0 && synced == 0 ? 0 : 1;
}

// The collection Save as goes over: another reference collection whose
// covers differ from the source's under the same numbers.
QString writeSaveAsTarget(const QString &folder, int items)
{
    const QString pristine =
        reference::write(folder + QStringLiteral("/saveas-target"), QStringLiteral("saveastarget%1").arg(items), items, true);
    if (pristine.isEmpty())
        return QString();
    const QByteArray cover = reference::coverBytes() + QByteArray("\xff\xd9", 2);
    const QString pictures = QFileInfo(pristine).absolutePath() + QLatin1Char('/')
                             + QFileInfo(pristine).completeBaseName() + QLatin1Char('/');
    for (const QString &name : QDir(pictures).entryList({QStringLiteral("img*.jpg")}, QDir::Files)) {
        QFile picture(pictures + name);
        if (!picture.open(QIODevice::WriteOnly | QIODevice::Truncate) || picture.write(cover) != cover.size())
            return QString();
    }
    return pristine;
}

} // namespace

using pkbench::fieldOf;
using pkbench::runStep;

// The crafted note of unnamed pictures and a picture no item names, in the
// picture folder of the collection at path.
bool writeCraftedUnnamedNote(const QString &path)
{
    const QFileInfo info(path);
    const QString pictures = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('/');
    QDir().mkpath(pictures);
    // The picture no item names is noted first, long ago.
    const char *const times = "0000000000000001 0000000000000001 0000000000000001 0000000000000001";
    const int lines = 2000000;
    QByteArray note = "unnamed-since 2\n";
    note.reserve(lines * 84 + 128);
    char line[96];
    std::snprintf(line, sizeof line, "img3fffffff.jpg %s\n", times);
    note += line;
    for (int i = 0; i < lines; ++i) {
        std::snprintf(line, sizeof line, "img%08x.jpg %s\n", 0x40000000 + i, times);
        note += line;
    }
    QFile noteFile(pictures + CUnnamedPictures::fileName());
    QFile unnamed(pictures + QStringLiteral("img3fffffff.jpg"));
    return noteFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && noteFile.write(note) == note.size()
           && noteFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
           && unnamed.open(QIODevice::WriteOnly | QIODevice::Truncate) && unnamed.write("jpg") == 3;
}

int benchMain(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    const int step = args.indexOf(QStringLiteral("--step"));
    if (step >= 0 && args.size() >= step + 4) {
        const QString kind = args.at(step + 1);
        const QString path = args.at(step + 2);
        qputenv("HOME", args.at(step + 3).toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CACHE_HOME");
        QApplication app(argc, argv);
        CInfoDlgWin::setScriptedAnswers({});
        CUiSeam::setScriptedPaths({});
        if (kind == QLatin1String("bare"))
            return runBare(path);
        if (kind == QLatin1String("apply"))
            return runApply(path);
        if (kind == QLatin1String("saveas") && args.size() >= step + 5)
            return runSaveAs(path, args.at(step + 4));
        if (kind == QLatin1String("cp") && args.size() >= step + 5)
            return runCopy(path, args.at(step + 4));
        return runWindow(kind, path);
    }

    QCoreApplication app(argc, argv);
    int items = 20000;
    int runs = 3;
    bool covers = false;
    bool unnamedNote = false;
    bool saveAs = false;
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--covers"))
            covers = true;
        else if (args.at(i) == QLatin1String("--unnamed-note"))
            unnamedNote = true;
        else if (args.at(i) == QLatin1String("--save-as"))
            saveAs = true;
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--dir") && i + 1 < args.size())
            folder = args.at(++i);
        else if (args.at(i).toInt() > 0)
            items = args.at(i).toInt();
    }
    QTemporaryDir temporary;
    if (folder.isEmpty())
        folder = temporary.path();
    const QString home = folder + QStringLiteral("/home-save");
    QDir().mkpath(home);
    const QString name = QStringLiteral("savebench%1%2").arg(items).arg(covers ? "c" : "");
    QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qvd");
    if (!QFileInfo::exists(path))
        path = reference::write(folder, name, items, covers);
    if (path.isEmpty()) {
        std::printf("could not write the reference collection\n");
        return 1;
    }
    std::printf("items %d, fields %d, covers %s%s, file %.1f MB, %d runs (medians)\n", items,
                reference::kFields, covers ? "yes" : "no", unnamedNote ? ", crafted note of unnamed pictures" : "",
                QFileInfo(path).size() / 1048576.0, runs);
    const QByteArray filled = runStep({"--step", "fill", path, home});
    std::printf("thumbnail cache complete after %.1f s\n", fieldOf(filled, "time="));

    QVector<double> bare, save, savePause, apply, designer, designerPause;
    for (int r = 0; r < runs; ++r) {
        bare << fieldOf(runStep({"--step", "bare", path, home}), "time=");
        if (unnamedNote && !writeCraftedUnnamedNote(path)) {
            std::printf("could not write the note of unnamed pictures\n");
            return 1;
        }
        const QByteArray s = runStep({"--step", "save", path, home});
        save << fieldOf(s, "time=");
        savePause << fieldOf(s, "pause=");
        apply << fieldOf(runStep({"--step", "apply", path, home}), "time=");
        const QByteArray d = runStep({"--step", "designer", path, home});
        designer << fieldOf(d, "time=");
        designerPause << fieldOf(d, "pause=");
    }
    const double writer = pkbench::median(bare);
    std::printf("%-36s %8.3f s\n", "baseline: writer + file sync", writer);
    std::printf("%-36s %8.3f s  (%.2f x writer + sync)  longest pause %.3f s\n", "Save command",
                pkbench::median(save), writer > 0 ? pkbench::median(save) / writer : 0.0, pkbench::median(savePause));
    std::printf("%-36s %8.3f s\n", "baseline: template apply alone", pkbench::median(apply));
    std::printf("%-36s %8.3f s  longest pause %.3f s\n", "designer Ok: apply, save, read back",
                pkbench::median(designer), pkbench::median(designerPause));
    if (!saveAs || !covers)
        return 0;

    // Save as over a collection of as many covers, made afresh each run.
    const QString pristine = writeSaveAsTarget(folder, items);
    if (pristine.isEmpty()) {
        std::printf("could not write the collection Save as goes over\n");
        return 1;
    }
    const QString pristineFolder = QFileInfo(pristine).absolutePath();
    const QString pictures = QFileInfo(path).absolutePath() + QLatin1Char('/') + QFileInfo(path).completeBaseName();
    QVector<double> copied, savedAs, savedAsPause;
    for (int r = 0; r < runs; ++r) {
        const QString copy = folder + QStringLiteral("/cp-copy");
        QDir(copy).removeRecursively();
        copied << fieldOf(runStep({"--step", "cp", pictures, home, copy}), "time=");
        QDir(copy).removeRecursively();
        const QString run = folder + QStringLiteral("/saveas-run");
        QDir(run).removeRecursively();
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), pristineFolder, run}) != 0) {
            std::printf("could not copy the collection Save as goes over\n");
            return 1;
        }
        const QByteArray a = runStep({"--step", "saveas", path, home, run + QLatin1Char('/') + QFileInfo(pristine).fileName()});
        savedAs << fieldOf(a, "time=");
        savedAsPause << fieldOf(a, "pause=");
        QDir(run).removeRecursively();
    }
    const double cp = pkbench::median(copied);
    std::printf("%-36s %8.3f s\n", "baseline: cp -r + sync of pictures", cp);
    std::printf("%-36s %8.3f s  (%.2f x cp + sync)  longest pause %.3f s\n", "Save as over a collection",
                pkbench::median(savedAs), cp > 0 ? pkbench::median(savedAs) / cp : 0.0, pkbench::median(savedAsPause));
    return 0;
}

int main(int argc, char *argv[])
{
    return pkbench::runParent([&] { return benchMain(argc, argv); });
}
