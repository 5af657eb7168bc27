#!/bin/sh
# Installs what is missing, builds in Release and starts the program.
set -eu
cd "$(dirname "$0")/.."

# A path as one shell word, quoted only when it needs it, as the program quotes its own.
pasteable() {
    case $1 in
        *[!A-Za-z0-9_./+,:@%=-]*) printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
        *) printf '%s' "$1" ;;
    esac
}

# The program needs a graphical session: say so before spending minutes on a build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM+set}" ]; then
    root=$(pwd -P)
    as_root=""
    [ "$(id -u)" -eq 0 ] || as_root="sudo "
    cat >&2 <<MESSAGE
run.sh: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
kseries is a desktop program and needs a graphical session. To build and run it on a
machine without one, under a virtual X server, paste:
    ${as_root}apt-get install -y xvfb xauth && xvfb-run -a $(pasteable "$root/tools/run.sh")
Once built, the program itself starts the same way:
    xvfb-run -a $(pasteable "$root/build-release/src/app/kseries")
MESSAGE
    exit 2
fi

tools/install-deps.sh
cmake --preset release
cmake --build --preset release
exec build-release/src/app/kseries "$@"
