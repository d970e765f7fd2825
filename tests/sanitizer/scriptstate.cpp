// Built into every test program and the sample generator of the sanitizer
// build (PK_SANITIZE=ON). The first script engine, and the first garbage
// collection, set up QtScript's process-wide locks, which it never frees; the
// leak checker reports them at exit, from inside the library where no name
// tells them apart from a leak of a script-called slot. They are made here,
// as the application object starts and while the checker looks away, so
// that everything the program makes later is checked.
#include <QCoreApplication>
#include <QScriptEngine>

#include <sanitizer/lsan_interface.h>

namespace {
void setUpScriptState()
{
    __lsan::ScopedDisabler checkerAway;
    QScriptEngine engine;
    engine.collectGarbage();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(setUpScriptState)
