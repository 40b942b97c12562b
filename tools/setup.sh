#!/usr/bin/env bash
# Installs the packages Vellumet needs on Debian, when any is missing.
# Sourced by run.sh and test.sh.
vellumet_packages="cmake ninja-build g++ qt6-base-dev qt6-base-private-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth python3"

vellumet_setup() {
    vellumet_install $vellumet_packages
}

# Installs the named Debian packages that are missing.
vellumet_install() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "Missing packages (${missing[*]}); run as root or install them first." >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq || true
    $sudo apt-get install -y -qq "${missing[@]}"
}

vellumet_jobs() {
    nproc 2>/dev/null || echo 2
}
