/*
 * Passes addresses to pkOpenUrl and turns a refusal into a message box. open and showWrittenFile
 * go through handOne, which deals with a single answer; openEach gathers the answers of all its
 * addresses in a shared record and speaks once, after the last. refusalOf picks the wording by the
 * kind of address, and the two refusedText overloads put the text together. An sAsker copied into
 * the callbacks carries title, settings and window until the answer comes.
 */
#include "dialogs/desktophandoff.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <memory>

#include "dialogs/infodlgwin.h"
#include "seams/uiseam.h"
#include "settings/appsettings.h"
#include "settings/translate.h"

namespace {
typedef CDesktopHandOff::Outcome Outcome;

QString nextLine()
{
    return QStringLiteral("\r\n");
}

// What a box says of one hand-off that no program took: what happened, and
// where the user finds the file or which address to use.
struct sRefusal
{
    QString happened;
    QString where;     // before one place
    QString whereMany; // before several places of the kind
    QString place;
};

// The sentence that fits outcome: the program found failed, or none took
// it (a launcher that failed on its own is told as no program, as ever).
QString happened(Outcome outcome, const char *noProgram, const char *programFailed)
{
    return CTranslate::t(QString::fromLatin1(outcome == Outcome::ProgramFailed ? programFailed : noProgram));
}

// Tests for a local file first, then for mailto; whatever is left counts as a web address. outcome
// only chooses between two sentences, so callers must have ruled out Taken before. written matters
// only for a local path that is not a folder.
sRefusal refusalOf(const QUrl &url, Outcome outcome, bool written)
{
    sRefusal refusal;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        refusal.place = QDir::toNativeSeparators(path);
        // The disk is asked when the refusal is worded, so a path that no longer exists gets the
        // wording for a file.
        if (QFileInfo(path).isDir()) {
            refusal.happened = happened(outcome, "No program to show folders was found.",
                                        "A program to show folders was found, but it failed.");
            refusal.where = CTranslate::t(QStringLiteral("The files are in:"));
            refusal.whereMany = CTranslate::t(QStringLiteral("The folders are:"));
            return refusal;
        }
        refusal.happened = happened(outcome, "No program to show this file was found.",
                                    "A program for this file was found, but it failed.");
        refusal.where = written ? CTranslate::t(QStringLiteral("The file is saved as:"))
                                : CTranslate::t(QStringLiteral("The file is:"));
        refusal.whereMany = CTranslate::t(QStringLiteral("The files are:"));
        return refusal;
    }
    if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
        refusal.happened = happened(outcome, "No mail program was found.", "A mail program was found, but it failed.");
        refusal.where = CTranslate::t(QStringLiteral("Please write to:"));
        // One sentence serves both cases, so several mail addresses are listed below the same
        // words.
        refusal.whereMany = refusal.where;
        // The path of a mailto link is the bare address; a query such as a subject is left out of
        // the box.
        refusal.place = url.path();
        return refusal;
    }
    refusal.happened = happened(outcome, "No web browser was found.", "A web browser was found, but it failed.");
    refusal.where = CTranslate::t(QStringLiteral("The address is:"));
    refusal.whereMany = CTranslate::t(QStringLiteral("The addresses are:"));
    // Readable, and still the same address when copied into a browser.
    refusal.place = url.toString(QUrl::PrettyDecoded);
    return refusal;
}

// Who asked for a hand-off, for the box that may follow when the launcher
// has ended: the window that asked may be gone by then (the box stands
// alone), and so may the program's settings (the program is closing: no
// box).
struct sAsker
{
    sAsker(const QString &title, CAppSettings *settings, QWidget *parent)
        : title(title), settings(settings), hadSettings(settings != nullptr), window(parent)
    {
    }
    void tell(const QString &text) const
    {
        // Settings that were null from the start still get their box; only settings deleted since
        // the hand-off keep it from showing.
        if (hadSettings && !settings)
            return;
        CInfoDlgWin::showInfoMessageBox(title.isEmpty() ? CTranslate::t(QStringLiteral("Information")) : title, text,
                                        settings.data(), window.data());
    }

    QString title;
    QPointer<CAppSettings> settings;
    // A null QPointer cannot tell "never given" from "deleted meanwhile", so this is noted at
    // construction.
    bool hadSettings;
    QPointer<QWidget> window;
};

void handOne(const QUrl &url, bool written, const sAsker &asker, const std::function<void(bool)> &done)
{
    // Everything is captured by value, because the answer may come after this function and its
    // caller have returned.
    pkOpenUrl(url, nullptr, [=](Outcome outcome) {
        if (outcome != Outcome::Taken)
            asker.tell(CDesktopHandOff::refusedText(url, outcome, written));
        // Runs for either result, and after a refusal only once tell has returned.
        if (done)
            done(outcome == Outcome::Taken);
    });
}

} // namespace

void CDesktopHandOff::open(const QUrl &url, const QString &title, CAppSettings *settings, QWidget *parent,
                           const std::function<void(bool taken)> &done)
{
    handOne(url, false, sAsker(title, settings, parent), done);
}

void CDesktopHandOff::openEach(const QList<QUrl> &urls, const QString &title, CAppSettings *settings,
                               QWidget *parent, const QString &untold)
{
    struct sAnswers
    {
        QVector<Outcome> outcomes;
        int pending = 0;
    };
    // The callbacks share this record and keep it alive after openEach has returned; it goes with
    // the last of them.
    const std::shared_ptr<sAnswers> answers = std::make_shared<sAnswers>();
    answers->outcomes.fill(Outcome::Taken, urls.size());
    // The full count is set before the first hand-off, so an answer that comes while the loop
    // still runs cannot bring it to zero early: with three addresses the first answer leaves 2 and
    // returns.
    answers->pending = urls.size();
    const sAsker asker(title, settings, parent);
    // Without addresses no callback will ever run, so what was left out has to be told here.
    if (urls.isEmpty() && !untold.isEmpty())
        asker.tell(untold);
    for (int i = 0; i < urls.size(); ++i) {
        pkOpenUrl(urls.at(i), nullptr, [=](Outcome outcome) {
            // Stored by index, so the box keeps the order of urls in whatever order the answers
            // arrive.
            answers->outcomes[i] = outcome;
            if (--answers->pending > 0)
                return;
            // The first text is empty when every address was taken, and untold may be empty too.
            // Dropping empty entries avoids stray blank lines, and when nothing is left no box
            // appears.
            QStringList told{refusedText(urls, answers->outcomes), untold};
            told.removeAll(QString());
            if (!told.isEmpty())
                asker.tell(told.join(nextLine() + nextLine()));
        });
    }
}

void CDesktopHandOff::showWrittenFile(const QString &path, CAppSettings *settings, QWidget *parent)
{
    handOne(QUrl::fromLocalFile(path), true, sAsker(QString(), settings, parent), nullptr);
}

QString CDesktopHandOff::refusedText(const QUrl &url, Outcome outcome, bool written)
{
    const sRefusal refusal = refusalOf(url, outcome, written);
    return refusal.happened + nextLine() + refusal.where + QLatin1Char(' ') + refusal.place;
}

// Puts refusals with the same sentence and the same plural heading into one group. Groups stand in
// the order of their first refusal, and places within a group in the order of urls.
QString CDesktopHandOff::refusedText(const QList<QUrl> &urls, const QVector<Outcome> &outcomes)
{
    struct sGroup
    {
        sRefusal refusal;
        QStringList places;
    };
    QList<sGroup> groups;
    // Lists of different length are read only as far as both reach.
    for (int i = 0; i < urls.size() && i < outcomes.size(); ++i) {
        if (outcomes.at(i) == Outcome::Taken)
            continue;
        const sRefusal refusal = refusalOf(urls.at(i), outcomes.at(i), false);
        auto group = std::find_if(groups.begin(), groups.end(), [&refusal](const sGroup &told) {
            return told.refusal.happened == refusal.happened && told.refusal.whereMany == refusal.whereMany;
        });
        // insert returns an iterator to the new group, which the append below needs; the iterator
        // from the search only marked the end of the list.
        if (group == groups.end())
            group = groups.insert(groups.end(), sGroup{refusal, QStringList()});
        group->places.append(refusal.place);
    }
    QStringList told;
    for (const sGroup &group : qAsConst(groups)) {
        // A lone place follows its singular wording on the same line; several stand one per line
        // under the plural heading.
        if (group.places.size() == 1) {
            told.append(group.refusal.happened + nextLine() + group.refusal.where + QLatin1Char(' ')
                        + group.places.first());
            continue;
        }
        QStringList lines{group.refusal.happened, group.refusal.whereMany};
        lines += group.places.mid(0, kNamedAtMost);
        // With 13 places the first ten are named and the last line says "and 3 more".
        if (group.places.size() > kNamedAtMost)
            lines.append(CTranslate::t(QStringLiteral("and %1 more")).arg(group.places.size() - kNamedAtMost));
        told.append(lines.join(nextLine()));
    }
    // Kinds of failure apart by an empty line.
    return told.join(nextLine() + nextLine());
}
