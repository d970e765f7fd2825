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
# The real drag-and-drop tests go through the window system's own drag
# machinery: they run on a virtual X display, before the suite, so that
# ctest's summary closes the output.
for drag in "$build"/bin/tst_*drag; do
    [ -x "$drag" ] || continue
    log="$TMPDIR/$(basename "$drag").log"
    if ! PK_XVFB_DRAG_TEST=1 QT_QPA_PLATFORM=xcb timeout 300 \
        xvfb-run -a -s "-screen 0 1280x1024x24" "$drag" > "$log" 2>&1; then
        cat "$log"
        echo "$(basename "$drag") failed on the virtual display"
        exit 1
    fi
    echo "$(basename "$drag") passed on the virtual display"
done
ctest --output-on-failure -j "$(pk_jobs)" --timeout 600
