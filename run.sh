#!/usr/bin/env bash
# Installs what is missing, builds the program in build/ and starts it.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
. "$top/scripts/setup.sh"
pk_install_packages "$top"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j "$(pk_jobs)" --target pellinorkavest
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # The inner shell prints its own id and then becomes the program, so the
    # id printed is the program's: kill ends exactly this run.
    exec xvfb-run -a -s "-screen 0 1600x1000x24" sh -c \
        'echo "No display: the program runs under Xvfb as process $$; stop it with Ctrl+C or: kill $$"; exec "$0" "$@"' \
        "$top/build/bin/pellinorkavest" "$@"
fi
exec "$top/build/bin/pellinorkavest" "$@"
