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
