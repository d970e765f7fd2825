#!/usr/bin/env bash
# Installs what is missing, builds every target (program, tests, benchmarks) in
# Release, the optimised configuration benchmarks are built in, with warnings as
# errors, and runs every test through ctest, headless. Release compiles faster
# than Debug or RelWithDebInfo and, like the program's RelWithDebInfo, without
# the toolkit's debug checks. The sanitizer run (README) uses Debug.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
. "$top/scripts/setup.sh"
pk_install_packages "$top"
build="${PK_TEST_BUILD_DIR:-$top/build-test}"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE="${PK_TEST_BUILD_TYPE:-Release}" -DPK_WERROR=ON
pk_install_csv_spectrum "$build"
cmake --build "$build" -j "$(pk_jobs)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home/tmp"
mkdir -p "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen TZ=UTC LANG=C.UTF-8 LC_ALL=C.UTF-8
cd "$build"
# How long one test program may run: the build's time-out (PK_TEST_TIMEOUT),
# which ctest gives each test and each test function takes as its ceiling.
seconds="$(cat "$build/tests/timeout-seconds")"
# The tests that need the window system's own machinery (real drag and drop,
# the web engine's dialogs) run on a virtual X display, before the suite, so
# that ctest's summary closes the output. Each kind, named by how its
# programs' names end, has its own flag; under ctest they run headless.
run_on_display() { # name ending, flag
    local test log
    for test in "$build"/bin/tst_*"$1"; do
        [ -x "$test" ] || continue
        log="$TMPDIR/$(basename "$test").log"
        if ! env "$2=1" QT_QPA_PLATFORM=xcb timeout "$seconds" \
            xvfb-run -a -s "-screen 0 1280x1024x24" "$test" > "$log" 2>&1; then
            cat "$log"
            echo "$(basename "$test") failed on the virtual display"
            exit 1
        fi
        echo "$(basename "$test") passed on the virtual display"
    done
}
run_on_display drag PK_XVFB_DRAG_TEST
run_on_display display PK_XVFB_DISPLAY_TEST
# Most test programs spend half their time waiting on the disk's syncs and on
# the child programs they start: two at once per core keep the cores busy.
# Each test's time-out is the build's own.
ctest --output-on-failure -j "$(( 2 * $(pk_jobs) ))"
