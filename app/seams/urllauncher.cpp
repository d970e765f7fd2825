#include "seams/urllauncher.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Calls done later through the event loop, unless its context is gone.
void answerLater(QObject *context, const std::function<void(CUrlLauncher::Outcome)> &done,
                 CUrlLauncher::Outcome outcome)
{
    if (!done)
        return;
    const bool hasContext = context != nullptr;
    const QPointer<QObject> guard(context);
    QObject *anchor = QCoreApplication::instance();
    if (!anchor) {
        done(outcome);
        return;
    }
    QMetaObject::invokeMethod(
        anchor,
        [hasContext, guard, done, outcome]() {
            if (!hasContext || guard)
                done(outcome);
        },
        Qt::QueuedConnection);
}
} // namespace

QString CUrlLauncher::argumentFor(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return QString();
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    }
    if (url.isRelative())
        return QString();
    return QString::fromLatin1(url.toEncoded());
}

void CUrlLauncher::start(const QUrl &url, QObject *context, const std::function<void(Outcome)> &done)
{
    const QString argument = argumentFor(url);
    if (argument.isEmpty()) {
        answerLater(context, done, Outcome::NotHandedOn);
        return;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty() || !QCoreApplication::instance()) {
        // A desktop without xdg-open: the toolkit knows the others (and
        // answers whether it could start one).
        answerLater(context, done, QDesktopServices::openUrl(url) ? Outcome::Taken : Outcome::NoProgram);
        return;
    }
    // Owned by the application object: the launcher may outlive the window
    // that asked; the run deletes itself when the launcher ends.
    CUrlLauncher *run = new CUrlLauncher(context, done);
    run->m_process.setProgram(program);
    run->m_process.setArguments({argument});
    run->m_process.start(QIODevice::ReadOnly);
}

CUrlLauncher::CUrlLauncher(QObject *context, const std::function<void(Outcome)> &done)
    : QObject(QCoreApplication::instance()), m_context(context), m_hasContext(context != nullptr), m_done(done)
{
    // What the launcher prints goes where this program's output goes; it
    // reads nothing.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &CUrlLauncher::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, &CUrlLauncher::onError);
    m_bound.setSingleShot(true);
    connect(&m_bound, &QTimer::timeout, this, [this]() {
        // The window's thread may have been busy past the bound while the
        // launcher had already ended: its end, when there is one, decides.
        if (m_process.state() != QProcess::NotRunning && m_process.waitForFinished(0))
            return;
        report(Outcome::Taken);
    });
    m_bound.start(kBoundMs);
}

CUrlLauncher::~CUrlLauncher()
{
    m_bound.stop();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

CUrlLauncher::Outcome CUrlLauncher::outcomeOf(int code, QProcess::ExitStatus status)
{
    if (status != QProcess::NormalExit)
        return Outcome::NotHandedOn;
    switch (code) {
    case 0:
        return Outcome::Taken;
    case 3:
        return Outcome::NoProgram;
    case 4:
        return Outcome::ProgramFailed;
    default:
        return Outcome::NotHandedOn;
    }
}

void CUrlLauncher::report(Outcome outcome)
{
    m_bound.stop();
    if (m_reported)
        return;
    m_reported = true;
    // Out of the process's own signal: the box a refusal shows runs an
    // event loop of its own.
    if (!m_hasContext || m_context)
        answerLater(m_context.data(), m_done, outcome);
}

void CUrlLauncher::goAfterTheAnswer()
{
    // Queued behind the answer posted by report(): whoever waits for the run
    // to be gone finds its answer given.
    QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
}

void CUrlLauncher::onFinished(int code, QProcess::ExitStatus status)
{
    report(outcomeOf(code, status));
    goAfterTheAnswer();
}

void CUrlLauncher::onError(QProcess::ProcessError error)
{
    // A crash or a failed wait ends with finished() as well.
    if (error != QProcess::FailedToStart)
        return;
    report(Outcome::NotHandedOn);
    goAfterTheAnswer();
}
