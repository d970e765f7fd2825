#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages listed in
# packages.txt that are missing. Sourced, not run.
pk_install_packages() {
    local list="$1/packages.txt" missing=()
    local pkg
    while read -r pkg; do
        pkg="${pkg%%#*}"; pkg="${pkg//[[:space:]]/}"
        [ -z "$pkg" ] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < "$list"
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -q || return 1
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
    fi
}

pk_jobs() {
    nproc 2>/dev/null || echo 2
}

# The csv-spectrum cases (npm), the oracle of the CSV record splitter's test:
# installed below the build folder, where the test looks for them.
pk_install_csv_spectrum() {
    local build="$1"
    [ -d "$build/npm/node_modules/csv-spectrum/csvs" ] && return 0
    command -v npm >/dev/null || { echo "npm missing: the csv-spectrum cases are skipped"; return 0; }
    mkdir -p "$build/npm"
    npm install --no-audit --no-fund --prefix "$build/npm" csv-spectrum@2.0.0 \
        || echo "csv-spectrum could not be installed: its cases are skipped"
}
